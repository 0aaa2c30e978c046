// Engine start-up: brings the engine's services up in one fixed order once
// the game has started the memory manager and the tick timer.
//
// Where the engine core (cmn/) keeps what. Names are lowercase run-together
// words; their stem says the file (header, and .cpp unless noted):
//   engine.h     initengine, inittextstate, EngineServices and its stand-ins
//   memory.h     init*mem*, *block*, galloc/gfree, regions and caches
//   memdspi.h    memdisplay*, memdump, memsizedisplay (the memory display)
//   monomem.h    mono* (the debug screen, monoprint)
//   cpu.h        cpu*, getcputype, getcpuspeed; the memory figures
//                (*physmem, availpagefile) and the fills and copies
//                (memclear, memfill*, fastcopy*, rowcopy*, fastmemmove), which
//                the processor's words choose, live here too
//   threads.h    *thread*, *event*, *mutex*, sleep*, atexitfunc, nullcallback
//   timer.h      the tick timer and the secondary timer (inittimer, win*timer:
//                inittmr.cpp), ticks and deadlines, *systemtask* (timer.cpp)
//   window.h     initwindow, *msghandler, *keyhook, singleinstance
//   keyboard.h   key state, ring, readers and bindings (*key*)
//   mouse.h      *mouse*;  joystick.h  joystick*
//   files.h      *winfile (the open-file table), *handle*, the disk-access wait
//   wholefile.h  loadfile*, savefile*, the post-load hook; crcf* checks in
//                crcfcheck.cpp;  crc.h  crc16*, crcf*bytes
//   archive.h    *big* (".viv" archives);  asyncio.h  async*, initasync
//   packed.h     packed*, unpack* (the dispatch); unpack.h *decode;
//                pack.h *encode, packimage;  skwosh.h  SKW*
//   maths.h      fix*, i*, *64, vec*, float conversions
//   random.h     random32, seedrandom, shellsort;  queue.h  queue*
//   abort.h      abort*;  bytes.h  getm*, putm*, strupper
#pragma once

#include <cstdint>

#include "cmn/wholefile.h"

// What the start-up needs of the graphics engine, each field named after
// the function it holds. Where no graphics engine provides one, the stand-in
// of the same name in enginestandin (below) is there: a mode that never
// opens, operations that do nothing, colours passed through unchanged. So a
// default-made table is complete, and a caller replaces only what it has.
namespace enginestandin {
int32_t setmode(int32_t width, int32_t height, int32_t depth);  // 0: no display
void setpalette(int32_t first, int32_t count, const uint32_t* table);
void setfont(const void* font);
uint32_t rgbtopixel(uint32_t argb);  // argb itself
void settextcolour(uint32_t foreground, uint32_t background);
void cleartextstate();
void freeglyphrender();
void setviewdegrees(int32_t horizontal, int32_t vertical, int32_t width, int32_t height);
void setview(int32_t x, int32_t y);
// 256 black entries.
extern const uint32_t defaultpalette[256];
}  // namespace enginestandin

struct EngineServices {
  int32_t (*setmode)(int32_t width, int32_t height, int32_t depth) = enginestandin::setmode;
  void (*setpalette)(int32_t first, int32_t count, const uint32_t* table) = enginestandin::setpalette;
  // The 256 entries setpalette gets at start-up.
  const uint32_t* defaultpalette = enginestandin::defaultpalette;
  void (*setfont)(const void* font) = enginestandin::setfont;
  // The font setfont gets at start-up; null while there is no built-in font.
  const void* builtinfont = nullptr;
  uint32_t (*rgbtopixel)(uint32_t argb) = enginestandin::rgbtopixel;
  void (*settextcolour)(uint32_t foreground, uint32_t background) = enginestandin::settextcolour;
  void (*cleartextstate)() = enginestandin::cleartextstate;    // clears the text state
  void (*freeglyphrender)() = enginestandin::freeglyphrender;  // frees the glyph buffer
  // The "CRCF" trailer check of the file loaders (cmn/wholefile.h).
  void (*installcrcfcheck)() = ::installcrcfcheck;
  void (*setviewdegrees)(int32_t horizontal, int32_t vertical, int32_t width,
                         int32_t height) = enginestandin::setviewdegrees;
  void (*setview)(int32_t x, int32_t y) = enginestandin::setview;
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
