// Fonts and text.
//
// A font ("FNTF", little-endian) is a header, a table of 11-byte glyph
// records sorted by code and one glyph sheet, a shape of 1-bit or 4-bit
// pixels from which each glyph is cut (1-bit: most significant bit left;
// 4-bit: high nibble left). Header:
//   0 "FNTF"  4 u32 file size  8 u16 100  10 u16 glyph count
//   12 u32 flags (bits 16-17: encoding, 2 = double-byte)
//   16 i8 x bias  17 i8 y bias  18 i8, 19 i8 the two line-spacing parts
//   20 u32 glyph table offset  24 u32 0  28 u32 glyph sheet offset
// Glyph record: u16 code, u8 width, u8 height, u16 sheet x, u16 sheet y,
// i8 advance, i8 x offset, i8 y offset. A font whose codes run from 32
// without gaps is indexed directly; any other is searched by code.
//
// Fonts are outside input: setfont checks the header, the glyph table and
// every glyph's rectangle against the file and its sheet, and refuses a bad
// font whole (the previous font stays).
//
// One text state (TextState) holds the font, cursor, colours, the 16-entry
// colour ramp and the callbacks. 4-bit sheets are antialiased: each of the
// 16 levels is a premultiplied colour composited over the window, through
// 16 x 256 tables at 8 bits. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "cmn/engine.h"

inline constexpr uint32_t FONT_MAGIC = 0x46544E46;  // "FNTF" as one little-endian word
inline constexpr int32_t FONT_HEADER = 32;
inline constexpr int32_t FONT_GLYPH = 11;
inline constexpr int32_t GLYPH_BUFFER = 4160;  // 16 level colours, 16 x 256 tables

// (position, sheet pixels, sheet x, sheet y, width, height, sheet row bytes)
using GlyphDraw = void (*)(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h,
                           int32_t rowbytes);
using TextHook = void (*)();
// Returns the next character code and moves the cursor past it (0 ends).
using CharFetch = uint32_t (*)(const uint8_t** cursor);

struct TextState {
  int32_t cursorx = 0;
  int32_t cursory = 0;
  int32_t xbias = 0;
  int32_t ybias = 0;
  int32_t bits = 0;       // sheet bits per pixel, 1 or 4
  int32_t antialias = 0;  // 1 after setfont
  int32_t spacing[2] = {0, 0};
  int32_t lineheight = 0;
  int32_t lineheight2 = 0;
  uint32_t foreground = 0;  // pixel values of the window's depth
  uint32_t background = 0;
  uint32_t ramp[16] = {};  // pixel values of the ramp writer
  int32_t glyphcount = 0;
  int32_t sheetrowbytes = 0;
  int32_t version = 100;
  const uint8_t* font = nullptr;
  const uint8_t* glyphs = nullptr;  // the glyph table
  const uint8_t* sheet = nullptr;   // the sheet's shape header
  uint8_t* glyphbuffer = nullptr;
  GlyphDraw glyphdraw = nullptr;
  TextHook begin = nullptr;
  TextHook end = nullptr;
  CharFetch fetch = nullptr;
  int32_t customramp = 0;
  uint32_t customcolours[16] = {};  // 0xAARRGGBB of the custom ramp
  int32_t direct = 0;               // glyph n is code 32 + n
  int32_t sheetwidth = 0;
  int32_t sheetheight = 0;
  int32_t coloursset = 0;  // settextcolour has run since the state was cleared
};
extern TextState textstate;

// 1 when size bytes at data hold a sound font (see the header above).
int32_t fontvalid(const uint8_t* data, int32_t size);
// Makes the font current: 1, or 0 when it is refused (the current font
// stays). The size checked is the header's file size, and for a font that
// lies in a memory block no more than the block holds from the font on.
int32_t setfont(const uint8_t* font);
// The form the engine's services take.
void setfontservice(const void* font);
const uint8_t* getfont();

void settextcolour(uint32_t foreground, uint32_t background);
void makeblendramp(uint32_t first, uint32_t second);
void makeshadowramp(uint32_t first, uint32_t second);
void setcursor(int32_t x, int32_t y);
int32_t fontheight();
void setantialias(int32_t flag);
int32_t getantialias();
void savetextstate(TextState* buffer);
void restoretextstate(const TextState* buffer);
// Frees the glyph buffer and forgets the glyph renderer.
void freeglyphrender();
// The text state back to empty (no font), the glyph buffer freed.
void cleartextstate();
// The glyph buffer (made on first need), none when memory is short.
uint8_t* glyphbuffer();

// Glyph record i of the current font, or the record of a code; none when
// there is none.
const uint8_t* fontglyph(uint32_t code);

void printat(const char* text, int32_t x, int32_t y);
void printatbox(const char* text, int32_t x, int32_t y);
void printfat(int32_t x, int32_t y, const char* format, ...);
void printfatbox(int32_t x, int32_t y, const char* format, ...);
int32_t textwidth(const char* text, int32_t n);
int32_t textwidth256(const char* text);
void textextent256(const char* text, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

uint32_t getchar8(const uint8_t** cursor);
// Double-byte aware: a byte with bit 7 set starts a two-byte code, unless
// the next byte ends the string (then the string ends); single bytes 32..127
// become their full-width double-byte forms.
uint32_t getcharjis(const uint8_t** cursor);

// The engine's formatter into out (size bytes, always terminated when size
// is at least 1; longer output is cut). Returns the end of the output (its
// terminating 0).
char* vtextformat(char* out, int32_t size, const char* format, va_list args);
char* textformat(char* out, int32_t size, const char* format, ...);

// The glyph writers (chosen by setfont and setantialias).
void glyph1bit(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t rowbytes);
void glyphramp(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t rowbytes);
void glyphaa(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t rowbytes);

// The built-in font (111 glyphs, codes 32..142, 8 x 8 on a 1-bit sheet).
const uint8_t* builtinfont();

// The interactive memory display (cmn/memdspi.h) on the debug screen or,
// in the built-in font, on the current window.
struct MemDisplayDevice;
extern const MemDisplayDevice textmemdevice;
void memsizedisplaymono();
void memsizedisplaytext();

// Fills the engine start-up's text services: the built-in font, setfont,
// settextcolour, the text-state clear and freeglyphrender.
void textengineservices(EngineServices& services);
