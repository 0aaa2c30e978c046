/*
 * Checks bitmap fonts, makes one current and draws or measures strings with it on the current
 * window. The functions share the global textstate: setfont fills it from a checked font and picks
 * a character fetcher and a glyph writer, and printat then passes the string through walk, which
 * hands glyph records to that writer. 4-bit glyphs also need the glyph buffer, whose level colours
 * and 8-bit tables are derived from the text colour or a custom ramp. So code that changes the
 * colours, the ramp or the buffer has to call buildblendtables before antialiased text is drawn
 * again.
 */
#include "graphics/fonts.h"

#include <algorithm>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

TextState textstate;

namespace {

// Words are put together byte by byte because glyph records are 11 bytes long, so their fields
// fall on odd addresses; this also fixes the byte order as little-endian.
uint32_t rd16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Glyph record fields.
uint32_t gcode(const uint8_t* g) { return rd16(g); }
int32_t gwidth(const uint8_t* g) { return g[2]; }
int32_t gheight(const uint8_t* g) { return g[3]; }
int32_t gsx(const uint8_t* g) { return static_cast<int32_t>(rd16(g + 4)); }
int32_t gsy(const uint8_t* g) { return static_cast<int32_t>(rd16(g + 6)); }
// Advance and offsets are signed bytes: 0xFF reads as -1, so a glyph can start left of the pen or
// move it back.
int32_t gadvance(const uint8_t* g) { return static_cast<int8_t>(g[8]); }
int32_t gxoff(const uint8_t* g) { return static_cast<int8_t>(g[9]); }
int32_t gyoff(const uint8_t* g) { return static_cast<int8_t>(g[10]); }

// A result of 0 marks a sheet type the writers cannot read; fontvalid refuses the font on it.
int32_t sheetbits(uint8_t type) {
  switch (type) {
    case SHAPE_1: return 1;
    case SHAPE_4: return 4;
    default: return 0;
  }
}
// Rows are rounded up to whole bytes: 13 pixels take 2 bytes at 1 bit and 7 bytes at 4 bits.
int32_t sheetrowbytes(int32_t width, int32_t bits) { return (width * bits + 7) / 8; }

inline uint32_t chan(uint32_t c, int s) { return (c >> s) & 255; }

// Level n of the current glyph buffer.
uint32_t* levelcolours() { return reinterpret_cast<uint32_t*>(textstate.glyphbuffer); }
// The first 64 bytes are the 16 level colours of 4 bytes each. Table 15 starts at 3904 and ends at
// 4160, exactly GLYPH_BUFFER.
uint8_t* leveltable(int32_t n) { return textstate.glyphbuffer + 64 + 256 * n; }

// Uses the inverse table when one exists and otherwise searches for the closest colour; the alpha
// byte plays no part in either.
uint8_t nearestindex(uint32_t c) {
  if (inversetable != nullptr) return inversetable[inversecell(chan(c, 16), chan(c, 8), chan(c, 0))];
  return static_cast<uint8_t>(closestcolour(c & 0xFFFFFF));
}

// The level colours and, at 8 bits or fewer, the 16 x 256 tables.
void buildblendtables() {
  if (textstate.glyphbuffer == nullptr) return;
  uint32_t* level = levelcolours();
  const uint32_t fg = pixeltocolour(textstate.foreground);
  for (uint32_t n = 0; n < 16; ++n) {
    // Once installramp has set a custom ramp it takes the place of the text colour here, also
    // after later settextcolour calls.
    if (textstate.customramp != 0) {
      level[n] = textstate.customcolours[n];
    } else {
      // Alpha and colour are both scaled by n / 15, which makes the level premultiplied. A red of
      // 200 at level 6 gives alpha 102 and red 80.
      level[n] = (255 * n / 15) << 24 | (chan(fg, 16) * n / 15) << 16 | (chan(fg, 8) * n / 15) << 8 | chan(fg, 0) * n / 15;
    }
  }
  // Deeper windows blend from the level colours directly and need no tables.
  if (currentwindow.depth > 8) return;
  for (int32_t n = 0; n < 16; ++n) {
    uint8_t* t = leveltable(n);
    const uint32_t c = level[n];
    const uint32_t a = c >> 24;
    for (int32_t p = 0; p < 256; ++p) {
      // A transparent level maps each index to itself. Going through nearestindex could swap it
      // for another index of the same or a similar colour.
      if (a == 0) {
        t[p] = static_cast<uint8_t>(p);
        continue;
      }
      const uint32_t d = currentpalette[p];
      uint32_t out = 0;
      // The level colour is already premultiplied, so only the palette colour is weighted: 80 at
      // alpha 102 over 100 gives 80 + 100 * 153 / 255 = 140. The clamp matters for custom ramps,
      // whose channels may exceed their alpha.
      for (int s = 0; s < 24; s += 8) out |= std::min<uint32_t>(255, chan(c, s) + chan(d, s) * (255 - a) / 255) << s;
      t[p] = nearestindex(out);
    }
  }
}

// Has to run after font, bits or antialias change, since printat calls whatever writer is stored
// here. A 1-bit font gets glyph1bit whatever the antialias flag says.
void choosewriter() {
  if (textstate.font == nullptr) {
    textstate.glyphdraw = nullptr;
    return;
  }
  if (textstate.bits == 1) {
    textstate.glyphdraw = glyph1bit;
  } else {
    textstate.glyphdraw = textstate.antialias != 0 ? glyphaa : glyphramp;
    // The buffer must exist before the build, which returns at once without it.
    glyphbuffer();
    buildblendtables();
  }
}

// The glyph record of a code in a font whose table has count records.
const uint8_t* findglyph(const uint8_t* table, int32_t count, bool direct, uint32_t code) {
  if (table == nullptr) return nullptr;
  if (direct) {
    // Code 32 is record 0, so with 111 records the codes 32 to 142 are accepted.
    if (code < 32 || code - 32 >= static_cast<uint32_t>(count)) return nullptr;
    return table + FONT_GLYPH * (code - 32);
  }
  // Binary search, correct only for strictly ascending codes, which fontvalid enforces. An empty
  // table gives hi = -1 and so no glyph.
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t c = gcode(table + FONT_GLYPH * mid);
    if (c == code) return table + FONT_GLYPH * mid;
    if (c < code) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// ---- pixel composition of one antialiasing level, the same on both paths --------

inline uint32_t pack16(uint32_t c, bool five) {
  const uint32_t r = chan(c, 16), g = chan(c, 8), b = chan(c, 0);
  return five ? (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) : (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}
// The inverse of pack16 without refilling the dropped bits: a full 5-bit channel of 31 comes back
// as 248, not 255.
inline uint32_t unpack16(uint32_t p, bool five) {
  if (five) return ((p >> 10) & 31) * 8 << 16 | ((p >> 5) & 31) * 8 << 8 | (p & 31) * 8;
  return ((p >> 11) & 31) * 8 << 16 | ((p >> 5) & 63) * 4 << 8 | (p & 31) * 8;
}

// Level n over pixel (x, y), which lies inside the clip rectangle.
void compositelevel(int32_t x, int32_t y, int32_t n) {
  const WIND& w = currentwindow;
  uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
  const uint32_t c = levelcolours()[n];
  const uint32_t a = c >> 24;
  switch (w.depth) {
    case 15:
    case 16: {
      // Nearly transparent levels leave the pixel alone, and from alpha 240 the colour is written
      // without reading the window. In the ramp made from the text colour, level 1 has alpha 17
      // and level 14 has 238, so both still blend and 15 is written outright.
      if (a < 16) return;
      const bool five = w.depth == 15;
      uint32_t out = c;
      if (a < 240) {
        const uint32_t d = unpack16(ld16(p), five);
        out = 0;
        for (int s = 0; s < 24; s += 8) out |= ((chan(c, s) + chan(d, s) * (255 - a) / 256) & 255) << s;
      }
      // At depth 15 the unused top bit is set in each pixel written here.
      st16(p, pack16(out, five) | (five ? 0x8000u : 0u));
      return;
    }
    // The table already holds the blended index for this level over each possible old index.
    case 8: *p = leveltable(n)[*p]; return;
    default: blendpixel(x, y, c); return;
  }
}

}  // namespace

// ---- fonts ----------------------------------------------------------------------

int32_t fontvalid(const uint8_t* d, int32_t size) {
  // The size test comes before the magic is read, so a short buffer is never read past its end.
  if (d == nullptr || size < FONT_HEADER || rd32(d) != FONT_MAGIC) return 0;
  const uint32_t filesize = rd32(d + 4);
  if (filesize < FONT_HEADER || filesize > static_cast<uint32_t>(size)) return 0;
  const uint32_t count = rd16(d + 10);
  const uint32_t table = rd32(d + 20), sheet = rd32(d + 28);
  // Comparing with filesize - table avoids a sum that could wrap for a huge offset; the first test
  // keeps the subtraction from going below zero. The sheet offset is tested the same way.
  if (table > filesize || count * FONT_GLYPH > filesize - table) return 0;
  if (sheet > filesize || filesize - sheet < static_cast<uint32_t>(SHAPE_HEADER)) return 0;
  const uint8_t* s = d + sheet;
  const int32_t bits = sheetbits(s[0]);
  if (bits == 0) return 0;
  const int32_t sw = static_cast<int32_t>(rd16(s + 4)), sh = static_cast<int32_t>(rd16(s + 6));
  // The pixels follow the sheet's header directly and have to end within the file.
  if (static_cast<uint64_t>(sheetrowbytes(sw, bits)) * static_cast<uint64_t>(sh) > filesize - sheet - SHAPE_HEADER) return 0;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* g = d + table + FONT_GLYPH * i;
    if (i > 0 && gcode(g) <= previous) return 0;  // sorted, no repeats: the search relies on it
    previous = gcode(g);
    // The glyph writers read the sheet without bounds tests and rely on this check. A glyph may
    // touch the right or bottom edge.
    if (gsx(g) + gwidth(g) > sw || gsy(g) + gheight(g) > sh) return 0;
  }
  return 1;
}

int32_t setfont(const uint8_t* font) {
  if (font == nullptr) return 0;
  // A font in a memory block may use no more than the block holds from it on.
  int64_t room = INT32_MAX;
  if (MemBlock* node = findblockanywhere(font)) {
    const auto* base = static_cast<const uint8_t*>(blockaddress(node));
    // Bytes from the font to the end of its block: a font 100 bytes into a 1000-byte block has
    // 900.
    room = base + blocknodesize(node) - font;
  }
  if (room < FONT_HEADER || rd32(font) != FONT_MAGIC) return 0;
  // If the header claims more than the room, size becomes the room and fontvalid then refuses the
  // font, because its file size exceeds size.
  const int64_t size = std::min<int64_t>(rd32(font + 4), room);
  if (size < FONT_HEADER || size > INT32_MAX || fontvalid(font, static_cast<int32_t>(size)) == 0) return 0;
  // Nothing in the state is written before this point, which is how a refused font leaves the
  // previous one in place.
  TextState& t = textstate;
  t.font = font;
  t.xbias = static_cast<int8_t>(font[16]);
  t.ybias = static_cast<int8_t>(font[17]);
  t.spacing[0] = static_cast<int8_t>(font[18]);
  t.spacing[1] = static_cast<int8_t>(font[19]);
  t.lineheight = t.lineheight2 = t.spacing[0] + t.spacing[1];
  t.glyphcount = static_cast<int32_t>(rd16(font + 10));
  t.glyphs = font + rd32(font + 20);
  t.sheet = font + rd32(font + 28);
  t.bits = sheetbits(t.sheet[0]);
  t.sheetwidth = static_cast<int32_t>(rd16(t.sheet + 4));
  t.sheetheight = static_cast<int32_t>(rd16(t.sheet + 6));
  t.sheetrowbytes = sheetrowbytes(t.sheetwidth, t.bits);
  t.version = 100;
  t.antialias = 1;
  t.foreground = t.background = 0;
  t.direct = 1;
  // One code out of step switches findglyph to the binary search. A font without glyphs stays
  // direct, and the count test there turns down its lookups.
  for (int32_t i = 0; i < t.glyphcount; ++i) {
    if (gcode(t.glyphs + FONT_GLYPH * i) != static_cast<uint32_t>(32 + i)) {
      t.direct = 0;
      break;
    }
  }
  // Double-byte strings for double-byte fonts, fonts of more than 255
  // glyphs and fonts whose first code is above 255.
  const bool wide = ((rd32(font + 12) >> 16) & 3) == 2 || t.glyphcount > 255 ||
                    (t.glyphcount > 0 && gcode(t.glyphs) > 255);
  t.fetch = wide ? getcharjis : getchar8;
  // Comes last because it reads the font, bits, antialias flag and foreground set above.
  choosewriter();
  return 1;
}

void setfontservice(const void* font) { setfont(static_cast<const uint8_t*>(font)); }
const uint8_t* getfont() { return textstate.font; }

const uint8_t* fontglyph(uint32_t code) {
  return findglyph(textstate.glyphs, textstate.glyphcount, textstate.direct != 0, code);
}

// New memory is zeroed, so the levels start out transparent. When the allocation fails,
// buildblendtables and glyphaa return without doing anything, and antialiased text is not drawn.
uint8_t* glyphbuffer() {
  if (textstate.glyphbuffer == nullptr) {
    textstate.glyphbuffer = static_cast<uint8_t*>(galloc(GLYPH_BUFFER));
    if (textstate.glyphbuffer != nullptr) std::memset(textstate.glyphbuffer, 0, GLYPH_BUFFER);
  }
  return textstate.glyphbuffer;
}

// With glyphdraw null, printat still moves the cursor but draws nothing until setfont or
// setantialias chooses a writer again.
void freeglyphrender() {
  if (textstate.glyphbuffer != nullptr) gfree(textstate.glyphbuffer);
  textstate.glyphbuffer = nullptr;
  textstate.glyphdraw = nullptr;
}

void cleartextstate() {
  // The buffer is freed first, since the assignment below overwrites the only pointer to it held
  // here.
  freeglyphrender();
  textstate = TextState{};
}

// ---- colours ------------------------------------------------------------------------

void settextcolour(uint32_t foreground, uint32_t background) {
  TextState& t = textstate;
  // coloursset lets the first call after a clear build the ramp even when both colours are 0, the
  // values a cleared state already holds.
  if (t.coloursset != 0 && foreground == t.foreground && background == t.background) return;
  t.coloursset = 1;
  t.foreground = foreground;
  t.background = background;
  const uint32_t fg = pixeltocolour(foreground), bg = pixeltocolour(background);
  for (uint32_t n = 0; n < 16; ++n) {
    uint32_t c = n << 28;
    // Mixes background to foreground for glyphramp, which does not read the window. The weights
    // add up to 15 but the shift divides by 16, so a foreground channel of 255 reaches 239 at n =
    // 15.
    for (int s = 0; s < 24; s += 8) c |= ((chan(bg, s) * (15 - n) + chan(fg, s) * n) >> 4) << s;
    t.ramp[n] = rgbtopixel(c);
  }
  if (t.bits == 4) glyphbuffer();
  buildblendtables();
}

namespace {

// a x num / den on all four bytes, truncated.
uint32_t scale(uint32_t a, uint32_t num, uint32_t den) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= std::min<uint32_t>(255, chan(a, s) * num / den) << s;
  return out;
}
// a moved num / den of the way to b on all four bytes, clamped and truncated.
uint32_t mix(uint32_t a, uint32_t b, int32_t num, int32_t den) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int32_t x = static_cast<int32_t>(chan(a, s)), y = static_cast<int32_t>(chan(b, s));
    out |= static_cast<uint32_t>(std::clamp(x + (y - x) * num / den, 0, 255)) << s;
  }
  return out;
}

// Copies the colours, so the caller's array may be a local one. The flag has to be set before the
// build, which otherwise would use the text colour.
void installramp(const uint32_t* colours) {
  std::memcpy(textstate.customcolours, colours, sizeof textstate.customcolours);
  textstate.customramp = 1;
  glyphbuffer();
  buildblendtables();
}

}  // namespace

// Levels 1 to 4 fade b from full to a quarter, 5 to 8 raise a in fifths, 9 is a, 10 to 13 move
// from a towards b, and 14 and 15 are a again. A byte of 200 in b gives 200, 150, 100, 50. Alpha
// is scaled along with the colour, so premultiplied inputs stay premultiplied, apart from
// rounding.
void makeblendramp(uint32_t a, uint32_t b) {
  uint32_t r[16];
  r[0] = 0;
  r[1] = b;
  r[2] = scale(b, 3, 4);
  r[3] = scale(b, 1, 2);
  r[4] = scale(b, 1, 4);
  for (uint32_t k = 1; k <= 4; ++k) r[4 + k] = scale(a, k, 5);
  r[9] = a;
  for (int32_t k = 1; k <= 4; ++k) r[9 + k] = mix(a, b, k, 5);
  r[14] = r[15] = a;
  installramp(r);
}

// The lower half raises b in eighths from transparent and the upper half moves from b to a in
// sevenths, so level 8 is exactly b and level 15 exactly a.
void makeshadowramp(uint32_t a, uint32_t b) {
  uint32_t r[16];
  for (uint32_t k = 0; k < 8; ++k) r[k] = scale(b, k, 8);
  for (int32_t k = 0; k < 8; ++k) r[8 + k] = mix(b, a, k, 7);
  installramp(r);
}

void setcursor(int32_t x, int32_t y) {
  textstate.cursorx = x;
  textstate.cursory = y;
}
int32_t fontheight() { return textstate.lineheight; }
void setantialias(int32_t flag) {
  textstate.antialias = flag != 0 ? 1 : 0;
  choosewriter();
}
int32_t getantialias() { return textstate.antialias; }

void savetextstate(TextState* buffer) {
  if (buffer != nullptr) *buffer = textstate;
}
void restoretextstate(const TextState* buffer) {
  if (buffer == nullptr) return;
  // The glyph buffer belongs to the engine, not to the saved copy.
  uint8_t* keep = textstate.glyphbuffer;
  textstate = *buffer;
  // The saved pointer may refer to a buffer freed since the save, so the live one is kept.
  textstate.glyphbuffer = keep;
  // A 4-bit writer may come back after the buffer was freed, so one is made if needed. The rebuild
  // then replaces levels that still belong to the state just overwritten.
  if (textstate.font != nullptr && textstate.glyphdraw != nullptr && textstate.bits == 4) glyphbuffer();
  buildblendtables();
}

// ---- glyph writers --------------------------------------------------------------------

void glyph1bit(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t rowbytes) {
  const WIND& win = currentwindow;
  const int32_t depth = win.depth;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return;
  if (win.pixelbase == nullptr || win.rowtable == nullptr || win.columntable == nullptr) return;
  const uint32_t v = textstate.foreground;
  // Clips once into glyph-relative ranges, so the loops need no tests. With x = -3, w = 8 and a
  // clip from 0, columns 3 to 7 remain. The right and bottom edges are summed in 64 bits so that x
  // + w cannot overflow.
  const int32_t x0 = std::max(x, win.clipx0) - x, x1 = std::min<int64_t>(static_cast<int64_t>(x) + w, win.clipx1) - x;
  const int32_t y0 = std::max(y, win.clipy0) - y, y1 = std::min<int64_t>(static_cast<int64_t>(y) + h, win.clipy1) - y;
  for (int32_t r = y0; r < y1; ++r) {
    const uint8_t* row = sheet + static_cast<int64_t>(sy + r) * rowbytes;
    for (int32_t c = x0; c < x1; ++c) {
      const int32_t bit = sx + c;
      // The leftmost pixel is the top bit: sheet column 10 is byte 1, mask 0x20.
      if ((row[bit >> 3] & (0x80 >> (bit & 7))) == 0) continue;
      uint8_t* p = win.pixelbase + win.rowtable[y + r] + win.columntable[x + c];
      switch (depth) {
        case 8: *p = static_cast<uint8_t>(v); break;
        case 15:
        case 16: st16(p, v); break;
        case 24:
          p[0] = static_cast<uint8_t>(v);
          p[1] = static_cast<uint8_t>(v >> 8);
          p[2] = static_cast<uint8_t>(v >> 16);
          break;
        default: st32(p, v); break;
      }
    }
  }
}

namespace {
inline int32_t level4(const uint8_t* sheet, int32_t rowbytes, int32_t px, int32_t py) {
  // Two pixels share a byte: column 5 is the low nibble of byte 2.
  const uint8_t b = sheet[static_cast<int64_t>(py) * rowbytes + (px >> 1)];
  return (px & 1) != 0 ? b & 15 : b >> 4;  // high nibble left
}
}  // namespace

void glyphramp(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t rowbytes) {
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      // Level 0 is skipped, so the background shows through. Other levels are written as
      // ready-made pixel values without clipping here; each coordinate goes to putpixel as it is.
      if (const int32_t n = level4(sheet, rowbytes, sx + c, sy + r)) putpixel(x + c, y + r, textstate.ramp[n]);
    }
  }
}

void glyphaa(int32_t x, int32_t y, const uint8_t* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h,
             int32_t rowbytes) {
  const WIND& win = currentwindow;
  if (textstate.glyphbuffer == nullptr || win.pixelbase == nullptr || win.rowtable == nullptr ||
      win.columntable == nullptr || win.depth < 8) {
    return;
  }
  const bool inside = win.videoflag == 0 && x >= win.clipx0 && y >= win.clipy0 &&
                      static_cast<int64_t>(x) + w <= win.clipx1 && static_cast<int64_t>(y) + h <= win.clipy1;
  // The fast path (a memory window, the glyph wholly inside) and the clipped
  // path compose each pixel alike, so a glyph looks the same either way.
  for (int32_t r = 0; r < h; ++r) {
    const int32_t py = y + r;
    if (!inside && (py < win.clipy0 || py >= win.clipy1)) continue;
    for (int32_t c = 0; c < w; ++c) {
      const int32_t px = x + c;
      if (!inside && (px < win.clipx0 || px >= win.clipx1)) continue;
      if (const int32_t n = level4(sheet, rowbytes, sx + c, sy + r)) compositelevel(px, py, n);
    }
  }
}

// ---- strings ---------------------------------------------------------------------------

uint32_t getchar8(const uint8_t** cursor) {
  const uint8_t c = **cursor;
  // The cursor stays on the terminator, so a further call returns 0 again instead of running past
  // the string.
  if (c != 0) ++*cursor;
  return c;
}

uint32_t getcharjis(const uint8_t** cursor) {
  const uint8_t* p = *cursor;
  const uint8_t c = p[0];
  if (c == 0) return 0;
  if ((c & 0x80) != 0) {
    // A lead byte whose second byte is the terminator ends the string.
    if (p[1] == 0) {
      *cursor = p + 1;
      return 0;
    }
    *cursor = p + 2;
    return static_cast<uint32_t>(c) << 8 | p[1];
  }
  *cursor = p + 1;
  // Control codes pass through unchanged, which lets walk still recognise a newline as 10.
  if (c < 32 || c > 127) return c;
  // Digits and letters lie in consecutive runs, so '7' becomes 0x8256.
  if (c >= '0' && c <= '9') return 0x824F + (c - '0');
  if (c >= 'A' && c <= 'Z') return 0x8260 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 0x8281 + (c - 'a');
  switch (c) {
    // A space turns into an ordinary double-byte code, so walk looks up its glyph instead of using
    // the advance of code 32.
    case ' ': return 0x8140;
    case '!': return 0x8149;
    case '"': return 0x8167;
    case '#': return 0x8194;
    case '$': return 0x8190;
    case '%': return 0x8193;
    case '&': return 0x8195;
    case '\'': return 0x8166;
    case '(': return 0x8169;
    case ')': return 0x816A;
    case '*': return 0x8196;
    case '+': return 0x817B;
    case ',': return 0x8143;
    case '-': return 0x817C;
    case '.': return 0x8144;
    case '/': return 0x815E;
    case ':': return 0x8146;
    case ';': return 0x8147;
    case '<': return 0x8183;
    case '=': return 0x8181;
    case '>': return 0x8184;
    case '?': return 0x8148;
    case '@': return 0x8197;
    case '[': return 0x816D;
    case '\\': return 0x815F;
    case ']': return 0x816E;
    case '^': return 0x81AA;
    case '_': return 0x8151;
    case '`': return 0x8165;
    case '{': return 0x816F;
    case '|': return 0x8162;
    case '}': return 0x8170;
    case '~': return 0x8160;
    default: return 0x81A6;  // 127
  }
}

namespace {

// Walks a string as printat draws it, calling glyph for each glyph drawn;
// returns the final pen position (bias included).
template <typename Glyph>
void walk(const char* text, int32_t limit, int32_t& x, int32_t& y, Glyph glyph) {
  const TextState& t = textstate;
  const uint8_t* space = fontglyph(32);
  const int32_t spaceadvance = space != nullptr ? gadvance(space) : 0;
  const int32_t startx = x - t.xbias;
  CharFetch fetch = t.fetch != nullptr ? t.fetch : getchar8;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < limit; ++i) {
    const uint32_t c = fetch(&p);
    if (c == 0) break;
    if (c == 10) {
      y += t.lineheight;
      x = startx;
    } else if (c < 33) {
      x += spaceadvance;
    } else if (const uint8_t* g = fontglyph(c)) {
      glyph(x, y, g);
      x += gadvance(g);
    }
  }
}

}  // namespace

void printat(const char* text, int32_t x, int32_t y) {
  TextState& t = textstate;
  // The cursor is set before the early return, so it moves even when there is no text or font.
  t.cursorx = x;
  t.cursory = y;
  if (text == nullptr || t.font == nullptr) return;
  // The begin and end hooks enclose the drawing of the whole string; neither runs on the early
  // return above.
  if (t.begin != nullptr) t.begin();
  int32_t px = x + t.xbias, py = y + t.ybias;
  const uint8_t* sheetpixels = shapepixels(t.sheet);
  GlyphDraw draw = t.glyphdraw;
  walk(text, INT32_MAX, px, py, [&](int32_t gx, int32_t gy, const uint8_t* g) {
    if (draw != nullptr) {
      draw(gx + gxoff(g), gy + gyoff(g), sheetpixels, gsx(g), gsy(g), gwidth(g), gheight(g), t.sheetrowbytes);
    }
  });
  if (t.end != nullptr) t.end();
  // The bias is taken off again, so printing at the stored cursor continues the text without
  // adding the bias twice.
  t.cursorx = px - t.xbias;
  t.cursory = py - t.ybias;
}

// Adds up advances without walk's handling of control codes: a newline neither starts a line nor
// resets the width, and counts only if the font has a glyph for it.
int32_t textwidth(const char* text, int32_t n) {
  if (text == nullptr || textstate.font == nullptr) return 0;
  CharFetch fetch = textstate.fetch != nullptr ? textstate.fetch : getchar8;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  int32_t width = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = fetch(&p);
    if (c == 0) break;
    if (const uint8_t* g = fontglyph(c)) width += gadvance(g);
  }
  return width;
}
int32_t textwidth256(const char* text) { return textwidth(text, 256); }

// Walks the string as if printed at (0, 0), so the box is relative to the position later given to
// printat. Each output pointer may be null.
void textextent256(const char* text, int32_t* ox, int32_t* oy, int32_t* ow, int32_t* oh) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  int32_t px = textstate.xbias, py = textstate.ybias;
  if (text != nullptr && textstate.font != nullptr) {
    walk(text, 256, px, py, [&](int32_t gx, int32_t gy, const uint8_t* g) {
      const int32_t left = gx + gxoff(g), top = gy + gyoff(g);
      const int32_t right = left + gwidth(g), bottom = top + gheight(g);
      // The first glyph sets the box outright; merging it with the zero start values would wrongly
      // include the origin.
      if (!any) {
        x0 = left;
        y0 = top;
        x1 = right;
        y1 = bottom;
        any = true;
      } else {
        x0 = std::min(x0, left);
        y0 = std::min(y0, top);
        x1 = std::max(x1, right);
        y1 = std::max(y1, bottom);
      }
    });
  }
  const int32_t finalx = any || px != textstate.xbias ? px - textstate.xbias : 0;
  if (ox != nullptr) *ox = x0;
  if (oy != nullptr) *oy = y0;
  // The width is at least the pen's travel, so trailing spaces count: a glyph 6 wide with advance
  // 8, then a space of 8, gives 16. Spaces alone have a width but height 0.
  if (ow != nullptr) *ow = std::max(x1 - x0, finalx);
  if (oh != nullptr) *oh = y1 - y0;
}

void printatbox(const char* text, int32_t x, int32_t y) {
  int32_t bx = 0, by = 0, bw = 0, bh = 0;
  textextent256(text, &bx, &by, &bw, &bh);
  // The fill comes first, or it would cover the text. Text with no drawn glyph has height 0 and
  // gets no box.
  if (bw > 0 && bh > 0) fillrect(x + bx, y + by, bw, bh, textstate.background);
  printat(text, x, y);
}

// Output is cut to 255 bytes plus the terminator. If the cut splits a double-byte character,
// getcharjis ends the string at the lone lead byte.
void printfat(int32_t x, int32_t y, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vtextformat(buffer, sizeof buffer, format, args);
  va_end(args);
  printat(buffer, x, y);
}

void printfatbox(int32_t x, int32_t y, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vtextformat(buffer, sizeof buffer, format, args);
  va_end(args);
  printatbox(buffer, x, y);
}

void textengineservices(EngineServices& s) {
  // The font pointer is fetched now, while the other services are stored as functions to call
  // later.
  s.builtinfont = builtinfont();
  s.setfont = setfontservice;
  s.settextcolour = settextcolour;
  s.cleartextstate = cleartextstate;
  s.freeglyphrender = freeglyphrender;
}
