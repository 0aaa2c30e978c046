// Engine start-up: brings the engine's services up in one fixed order once
// the game has started the memory manager and the tick timer.
#pragma once

#include <cstdint>

// What the start-up needs of the display and the file loaders. Each entry
// may be null while the service that provides it is missing; a missing
// `setmode` means no display can be opened.
struct EngineServices {
  int32_t (*setmode)(int32_t width, int32_t height, int32_t depth) = nullptr;
  void (*setpalette)(int32_t first, int32_t count, const uint32_t* table) = nullptr;
  const uint32_t* defaultpalette = nullptr;
  void (*setfont)(const void* font) = nullptr;
  const void* builtinfont = nullptr;
  uint32_t (*rgbtopixel)(uint32_t argb) = nullptr;
  void (*settextcolour)(uint32_t foreground, uint32_t background) = nullptr;
  void (*cleartextstate)() = nullptr;   // clears the text state
  void (*freeglyphrender)() = nullptr;  // frees the glyph buffer
  void (*installpostloadcheck)() = nullptr;  // the "CRCF" trailer check of the loaders
  void (*setviewdegrees)(int32_t horizontal, int32_t vertical, int32_t width, int32_t height) = nullptr;
  void (*setview)(int32_t x, int32_t y) = nullptr;
};

void setengineservices(const EngineServices& services);
const EngineServices& engineservices();

// Display mode the start-up asks for (0 = the defaults 640 x 480 x 16).
extern int32_t displaymodewidth;
extern int32_t displaymodeheight;
extern int32_t displaymodedepth;

void initengine();
void inittextstate(int64_t ignored);

// Tests: called with the name of every step as the start-up reaches it.
using EngineTrace = void (*)(const char* step);
void setenginetrace(EngineTrace trace);
// Tests: the default services and no trace.
void resetengine();
