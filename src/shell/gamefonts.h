// The game's fonts (prefix FONT).
//
// Five fonts, loaded on demand from their rows of the resource-file table
// into a few slots; one is current and is installed in the engine's text
// state (graphics/fonts.h). Each slot keeps the glyph writer its font was
// given and a cache of colour tables: every entry holds the engine's whole
// glyph buffer (the 16 level colours and the 16 x 256 tables that 8-bit
// windows need) and the text colours it was built for, so that switching
// text colours does not rebuild them each time. Caches move with their
// fonts when slots are emptied.
//
// Every operation returns 0 on success and 1 on failure (also while the
// module is not started). Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

inline constexpr int32_t FONT_COUNT = 5;
inline constexpr int32_t FONT_SLOTS = 6;
inline constexpr int32_t FONT_CACHE = 10;
inline constexpr int32_t kFontRows[FONT_COUNT] = {1, 2, 3, 271, 272};
inline constexpr uint32_t FONT_DEFAULT_FOREGROUND = 0xFF00AA00;
inline constexpr uint32_t FONT_DEFAULT_BACKGROUND = 0xFF000000;
inline constexpr uint32_t FONT_BACKGROUND = 0x000005;  // the background every table is built for

// FONTDrawString flags.
inline constexpr int32_t FONT_CENTRE = 1;
inline constexpr int32_t FONT_RIGHT = 2;
inline constexpr int32_t FONT_MIDDLE = 4;
inline constexpr int32_t FONT_BOTTOM = 8;
inline constexpr int32_t FONT_SHADOW = 0x10;

int32_t FONTInit();
int32_t FONTShutdown();
int32_t FONTSelect(int32_t font);
int32_t FONTGetCurrent(int32_t* font);
int32_t FONTUnload(int32_t font);
int32_t FONTSetSlotCount(int32_t count);
int32_t FONTGetSlotCount(int32_t* count);
int32_t FONTSetCacheSize(int32_t count);
int32_t FONTGetCacheSize(int32_t* count);
// Colours are 0xAARRGGBB. A foreground of 0 means 5 (1 on 8-bit displays);
// the background argument is not used: tables are built over 0x000005.
// The current window's depth chooses between the two.
int32_t FONTSetColours(uint32_t foreground, uint32_t background);
int32_t FONTSetColours8(uint32_t foreground, uint32_t background);
int32_t FONTGetColours(uint32_t* foreground, uint32_t* state);
// The current slot's font made the engine's: its font, its own glyph
// writer and its current colour table.
int32_t FONTActivate(int32_t slot);
int32_t FONTDrawString(int32_t flags, int32_t x, int32_t y, const char* text);
int32_t FONTPrintf(int32_t flags, int32_t x, int32_t y, const char* format, ...);
int32_t FONTStringWidth(int32_t* width, int32_t* height, const char* text);
int32_t FONTMeasuref(int32_t* width, int32_t* height, const char* format, ...);
int32_t FONTStringWidthIn(int32_t font, int32_t* width, int32_t* height, const char* text);
int32_t FONTBestFit(int32_t* font, int32_t maxwidth, int32_t maxheight, const char* text);
int32_t FONTGetLastBox(int32_t* left, int32_t* top, int32_t* width, int32_t* height);

// Where fonts come from: the loader gets a font number's row and returns a
// block (freed with freeblock), none when the row cannot be read. The
// default reads the row into region 3. Null restores the default.
using FontLoader = void* (*)(int32_t row);
void FONTSetLoader(FontLoader loader);
// Tests: files loaded and colour tables built since the start.
int32_t FONTLoadCount();
int32_t FONTBuildCount();
