/*
 * Turns pixel rows, palettes and whole shapes from one pixel type into another. A fixed table
 * names the type that one step towards a target produces; from it a pair of converter tables
 * (plain and keyed) is built once, on first use. convshp walks that route step by step, making a
 * new block each time, while convertshapetype hands a caller the bare row converter when a single
 * step is enough. Steps that leave palette indices read static palettes, so these must be filled
 * for the right shape just before the rows are run, and a later conversion may overwrite them.
 */
#include "graphics/convert.h"

#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/shapes.h"

namespace {

// The conversion palettes: the source palette as 32-bit colours (the
// converters read it through conv32palette) and as 15- or 16-bit colours.
uint32_t conv32buffer[256];
// May point at conv32buffer, at currentpalette or straight into a shape's own palette, depending
// on what getclutptr returned. In the last case it is valid only as long as that shape.
const uint32_t* conv32palette = conv32buffer;
uint16_t conv16palette[256];

// Row is the source index, column the index of the final target, and the entry the type the next
// step produces. From 15 bits to 4, for example, the route is 0x78 (16), 0x7B (8), then 0x7A (4).
// The diagonal holds the row's own type, which selects a plain copy. A changed entry needs a
// matching case in stepconverter, or that route ends without a converter.
constexpr uint8_t kNext[8][8] = {
    {0x7A, 0x7B, 0x7E, 0x78, 0x7B, 0x7B, 0x7B, 0x7E},  // from 4
    {0x7A, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x7D, 0x7E},  // from 8
    {0x78, 0x78, 0x7E, 0x78, 0x78, 0x7D, 0x7D, 0x42},  // from 15
    {0x7B, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x7D, 0x7E},  // from 16
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7F, 0x7D, 0x7D, 0x7D},  // from 24
    {0x78, 0x78, 0x7E, 0x78, 0x7F, 0x7D, 0x6D, 0x7E},  // from 32
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x6D, 0x7D},  // from 0x6D
    {0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x42},  // from 0x42
};

// The value 0 is the transparent one and becomes 0, alpha included; other values become opaque.
// Components are only shifted up, so 31 gives 248, not 255. Black with bit 15 set (0x8000) is not
// 0 and gives opaque black 0xFF000000.
uint32_t expand15(uint32_t v) {
  if ((v & 0xFFFF) == 0) return 0;
  return 0xFF000000u | ((v >> 10) & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8;
}
// Here too 0 becomes fully transparent, so opaque black cannot be expressed at 16 bits; that is
// why keyed argbto16 yields 1 instead. The six green bits are scaled by 4, so 63 gives 252.
uint32_t expand16(uint32_t v) {
  if ((v & 0xFFFF) == 0) return 0;
  return 0xFF000000u | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
}
// Bit 15 and green stay in place while the outer fields change sides. The swap is its own inverse,
// so one converter serves both directions.
uint32_t swapredblue15(uint32_t v) { return (v & 0x83E0) | (v & 0x1F) << 10 | ((v >> 10) & 0x1F); }
uint32_t channels15(uint32_t c) { return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }

// ---- row converters -----------------------------------------------------------

void cp4(const uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, static_cast<size_t>((n + 1) / 2)); }
void cp8(const uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, static_cast<size_t>(n)); }
void cp16(const uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, static_cast<size_t>(n) * 2); }
void cp24(const uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, static_cast<size_t>(n) * 3); }
void cp32(const uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, static_cast<size_t>(n) * 4); }

// The even pixel sits in the low half of the byte, the odd one in the high half; c8to4 packs in
// the same order.
inline uint8_t nibble(const uint8_t* s, int32_t i) { return (i & 1) ? s[i >> 1] >> 4 : s[i >> 1] & 15; }

void c4to8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = nibble(s, i);
}
// Serves 15 and 16 bits alike, because preparepalette has already put colours of the wanted format
// into conv16palette.
void c4to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, conv16palette[nibble(s, i)]);
}
// Keeps only the low four bits of an index, with no colour matching: index 0x1F becomes 15. With
// an odd count the last byte's high half is written as 0.
void c8to4(const uint8_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 1 < n; i += 2) d[i >> 1] = static_cast<uint8_t>((s[i] & 15) | (s[i + 1] & 15) << 4);
  if (i < n) d[i >> 1] = s[i] & 15;
}
void c8to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, conv16palette[s[i]]);
}
// Bytes go out blue, green, red; the alpha of the palette colour is lost.
void c8to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = conv32palette[s[i]];
    d[3 * i] = static_cast<uint8_t>(c);
    d[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    d[3 * i + 2] = static_cast<uint8_t>(c >> 16);
  }
}
void c8to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st32(d + 4 * i, conv32palette[s[i]]);
}
// Red and green move up one bit and the new lowest green bit is 0, so 0x7FFF becomes 0xFFDF.
void c15to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st16(d + 2 * i, (v & 0x7FE0) << 1 | (v & 0x1F));
  }
}
void c15to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st32(d + 4 * i, expand15(ld16(s + 2 * i)));
}
void cswap15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, swapredblue15(ld16(s + 2 * i)));
}
void c16to8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // The table is indexed by a 15-bit colour, so green loses its lowest bit: 0xFFFF looks up
    // entry 32767. The table therefore has to cover 32768 entries.
    if (inversetable != nullptr) {
      d[i] = inversetable[r << 10 | (g >> 1) << 5 | b];
    } else {
      // The nearest palette entry, whatever the current window's depth.
      d[i] = static_cast<uint8_t>(closestcolour((r * 8) << 16 | (g * 4) << 8 | b * 8));
    }
  }
}
// The reverse of c15to16: the lowest green bit is dropped and bit 15 is left clear, so 0xFFFF
// becomes 0x7FFF.
void c16to15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st16(d + 2 * i, ((v >> 1) & 0x7FE0) | (v & 0x1F));
  }
}
void c16to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    d[3 * i] = static_cast<uint8_t>((v & 31) * 8);
    d[3 * i + 1] = static_cast<uint8_t>(((v >> 5) & 63) * 4);
    d[3 * i + 2] = static_cast<uint8_t>(((v >> 11) & 31) * 8);
  }
}
void c16to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st32(d + 4 * i, expand16(ld16(s + 2 * i)));
}
// Three-byte pixels carry no alpha, so each result is opaque, black included.
void c24to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    st32(d + 4 * i, 0xFF000000u | s[3 * i] | s[3 * i + 1] << 8 | s[3 * i + 2] << 16);
  }
}
void c32to16plain(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argbto16(ld32(s + 4 * i), false));
}
void c32to16keyed(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argbto16(ld32(s + 4 * i), true));
}
void c32to15plain(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argbto15(ld32(s + 4 * i), false));
}
void c32to15keyed(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argbto15(ld32(s + 4 * i), true));
}
// Copies the first three bytes of each pixel and skips the fourth.
void c32to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) std::memmove(d + 3 * i, s + 4 * i, 3);
}
// Keeps the top four bits of each component, alpha included: 0x80FF4010 becomes 0x8F41.
void c32to16a(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    st16(d + 2 * i, (c >> 28) << 12 | ((c >> 20) & 15) << 8 | ((c >> 12) & 15) << 4 | ((c >> 4) & 15));
  }
}
// Multiplying by 17 repeats the four bits, so 15 reaches the full 255 and 0x8F41 becomes
// 0x88FF4411.
void c16ato32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st32(d + 4 * i, ((v >> 12) & 15) * 17 << 24 | ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 |
                        (v & 15) * 17);
  }
}

// The converter from index i to index k (the next type's index).
RowConverter stepconverter(int32_t i, int32_t k, bool keyed) {
  // Only the steps from 32 to 15 or 16 bits have separate keyed routines. For steps out of a
  // palette, keying has already been applied to the entries of conv16palette, so the same
  // converter serves both tables.
  switch (i * 8 + k) {
    case 0 * 8 + 0: return cp4;
    case 0 * 8 + 1: return c4to8;
    case 0 * 8 + 2:
    case 0 * 8 + 3: return c4to16;
    case 1 * 8 + 0: return c8to4;
    case 1 * 8 + 1: return cp8;
    case 1 * 8 + 2:
    case 1 * 8 + 3: return c8to16;
    case 1 * 8 + 4: return c8to24;
    case 1 * 8 + 5: return c8to32;
    case 2 * 8 + 2: return cp16;
    case 2 * 8 + 3: return c15to16;
    case 2 * 8 + 5: return c15to32;
    case 2 * 8 + 7: return cswap15;
    case 3 * 8 + 1: return c16to8;
    case 3 * 8 + 2: return c16to15;
    case 3 * 8 + 3: return cp16;
    case 3 * 8 + 4: return c16to24;
    case 3 * 8 + 5: return c16to32;
    case 4 * 8 + 4: return cp24;
    case 4 * 8 + 5: return c24to32;
    case 5 * 8 + 2: return keyed ? c32to15keyed : c32to15plain;
    case 5 * 8 + 3: return keyed ? c32to16keyed : c32to16plain;
    case 5 * 8 + 4: return c32to24;
    case 5 * 8 + 5: return cp32;
    case 5 * 8 + 6: return c32to16a;
    case 6 * 8 + 5: return c16ato32;
    case 6 * 8 + 6: return cp16;
    case 7 * 8 + 2: return cswap15;
    case 7 * 8 + 7: return cp16;
    default: return nullptr;
  }
}

struct ConverterTables {
  // Both tables are indexed by source and final target, not by the type the step yields: [0][5]
  // holds c4to8, the first step on the way from 4 to 32 bits.
  RowConverter plain[8][8];
  RowConverter keyed[8][8];
  ConverterTables() {
    for (int32_t i = 0; i < 8; ++i) {
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t k = convindex(kNext[i][j]);
        plain[i][j] = stepconverter(i, k, false);
        keyed[i][j] = stepconverter(i, k, true);
      }
    }
  }
};
const ConverterTables& tables() {
  static const ConverterTables t;
  return t;
}

// Fills the conversion palettes for a step from an indexed type of the
// given bits to a type of more than 8 bits: 32-bit colours from the palette
// source (the shape's palette, or the current palette through the shape
// remap table), then 15- or 16-bit colours for those targets.
void preparepalette(const uint8_t* palettesource, bool remap, int32_t bits, uint8_t next, bool keyed) {
  // 16 entries at 4 bits, 256 at 8; a converter cannot index beyond that.
  const int32_t entries = 1 << bits;
  if (remap) {
    for (int32_t i = 0; i < entries; ++i) conv32buffer[i] = currentpalette[shaperemaptable[i]];
    // The pointer has to be set back here, since an earlier call may have left it on another
    // palette.
    conv32palette = conv32buffer;
  } else {
    conv32palette = getclutptr(palettesource, conv32buffer);
  }
  // Targets of 24 and 32 bits read conv32palette directly and need nothing more.
  if (next == SHAPE_15) {
    for (int32_t i = 0; i < entries; ++i) conv16palette[i] = argbto15(conv32palette[i], keyed);
  } else if (next == SHAPE_16) {
    for (int32_t i = 0; i < entries; ++i) conv16palette[i] = argbto16(conv32palette[i], keyed);
  }
}

// Width or height 0 passes; such a shape simply has no pixels to convert.
bool unpackedimage(const uint8_t* shape) {
  return shape != nullptr && (shapetype(shape) & SHAPE_PACKED) == 0 && shapewidth(shape) >= 0 &&
         shapeheight(shape) >= 0;
}

// Entry i of a palette attachment as a 32-bit colour.
uint32_t clutentry32(uint8_t type, const uint8_t* e) {
  switch (type) {
    case CLUT_RGB6: {
      // Scales 0..63 to 0..255 with rounding: 63 gives 255 and 32 gives (8160 + 32) / 63 = 130.
      // The mask drops stray upper bits first.
      auto w = [](uint8_t c) { return static_cast<uint32_t>(((c & 63) * 255 + 32) / 63); };
      return 0xFF000000u | w(e[0]) << 16 | w(e[1]) << 8 | w(e[2]);
    }
    case CLUT_RGB8: return 0xFF000000u | e[0] << 16 | e[1] << 8 | e[2];
    case CLUT_BGR15: return expand15(swapredblue15(ld16(e)));
    case CLUT_565: return expand16(ld16(e));
    case CLUT_ARGB: return ld32(e);
    // The colour is the entry's first word and the alpha its fourth byte, which replaces the alpha
    // expand16 would have given.
    case CLUT_565A: return (expand16(ld16(e)) & 0x00FFFFFFu) | static_cast<uint32_t>(e[3]) << 24;
    case CLUT_555: return expand15(ld16(e));
    default: return 0;
  }
}

int32_t clutentrybytes(uint8_t type) { return shapestoredbits(type) / 8; }

// The palette's entries as 32-bit colours into buffer: entry 255 (and every
// entry the palette does not hold) 0, then the stored entries; 0x22 and 0x24
// give entry 255 alpha 0.
void expandclut(const uint8_t* clut, uint32_t* buffer) {
  const uint8_t type = clut[0];
  int32_t count = clutcount(clut);
  // The buffer holds 256 colours, so further stored entries are ignored.
  if (count > 256) count = 256;
  std::memset(buffer, 0, sizeof(uint32_t) * 256);
  const int32_t bytes = clutentrybytes(type);
  for (int32_t i = 0; i < count; ++i) buffer[i] = clutentry32(type, clut + SHAPE_HEADER + i * bytes);
  // Only the alpha is cleared and the colour bits stay. A shorter palette leaves entry 255 at the
  // 0 set by the memset.
  if ((type == CLUT_RGB6 || type == CLUT_RGB8) && count == 256) buffer[255] &= 0x00FFFFFFu;
}

// Palette entries may be read in place through a wider pointer only when their address suits that
// type; otherwise the callers expand into a buffer.
template <typename T>
bool aligned(const uint8_t* p) {
  return reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
}

}  // namespace

// Two types can share an index, while each column of kNext names just one of them. Comparing
// indices is therefore not enough to know that a target was reached, and the conversions compare
// the types themselves.
int32_t convindex(uint8_t type) {
  switch (type) {
    case SHAPE_4:
    case SHAPE_4W: return 0;
    case SHAPE_8:
    case SHAPE_8W: return 1;
    case SHAPE_15: return 2;
    case SHAPE_16: return 3;
    case SHAPE_24:
    case SHAPE_24W: return 4;
    case SHAPE_32: return 5;
    case SHAPE_16A: return 6;
    case SHAPE_15BGR: return 7;
    default: return -1;
  }
}

// Any depth not listed, 4 included, is taken as index 0.
int32_t convindexfordepth(int32_t depth) {
  switch (depth) {
    case 8: return 1;
    case 15: return 2;
    case 16: return 3;
    case 24: return 4;
    case 32: return 5;
    default: return 0;
  }
}

uint8_t convnexttype(int32_t i, int32_t j) { return (i < 0 || i > 7 || j < 0 || j > 7) ? 0 : kNext[i][j]; }

// The caller must have the conversion palettes filled before running a converter that reads them;
// this lookup does not do it.
RowConverter convrowconverter(int32_t i, int32_t j, bool keyed) {
  if (i < 0 || i > 7 || j < 0 || j > 7) return nullptr;
  return keyed ? tables().keyed[i][j] : tables().plain[i][j];
}

// Keeps the top 5, 6 and 5 bits: 0xFFFF8000 becomes 0xFC00. When keyed, alpha below 64 gives 0,
// and a visible colour that would come out as 0 gives 1 so that it is not taken for transparent.
// This also catches near-blacks such as 0xFF070307. Plain conversion ignores alpha and lets black
// be 0.
uint16_t argbto16(uint32_t c, bool keyed) {
  if (keyed && c < 0x40000000u) return 0;
  const auto v = static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
  return (keyed && v == 0) ? 1 : v;
}

// Bit 15 marks a visible pixel, so black becomes 0x8000 and needs no substitute value. Plain
// conversion gives 0 only for a colour that is 0 in all 32 bits.
uint16_t argbto15(uint32_t c, bool keyed) {
  if (keyed ? c < 0x40000000u : c == 0) return 0;
  return static_cast<uint16_t>(0x8000u | channels15(c));
}

// ---- palettes of a shape ----------------------------------------------------------

const uint32_t* getclutptr(const uint8_t* shape, uint32_t* buffer) {
  const uint8_t* clut = getshapeclut(shape);
  if (clut == nullptr) return currentpalette;
  // A palette is used in place only with a full 256 entries, because an 8-bit pixel can index any
  // of them.
  if (clut[0] == CLUT_ARGB && clutcount(clut) >= 256 && aligned<uint32_t>(clut + SHAPE_HEADER)) {
    return reinterpret_cast<const uint32_t*>(clut + SHAPE_HEADER);
  }
  expandclut(clut, buffer);
  return buffer;
}

const uint16_t* getclut16ptr(const uint8_t* shape, uint16_t* buffer) {
  const uint8_t* clut = getshapeclut(shape);
  if (clut == nullptr) {
    for (int32_t i = 0; i < 256; ++i) buffer[i] = argbto16(currentpalette[i], true);
    return buffer;
  }
  // Stored words are used as they are. An unaligned or shorter palette goes through the 32-bit
  // expansion below, which gives the same words back, since the bits added by expand16 are cut off
  // again.
  if (clut[0] == CLUT_565 && clutcount(clut) >= 256 && aligned<uint16_t>(clut + SHAPE_HEADER)) {
    return reinterpret_cast<const uint16_t*>(clut + SHAPE_HEADER);
  }
  // Each entry takes four bytes; the colour word is copied as stored, and the alpha byte plays no
  // part in the result.
  if (clut[0] == CLUT_565A) {
    int32_t count = clutcount(clut);
    if (count > 256) count = 256;
    std::memset(buffer, 0, sizeof(uint16_t) * 256);
    for (int32_t i = 0; i < count; ++i) buffer[i] = ld16(clut + SHAPE_HEADER + 4 * i);
    return buffer;
  }
  uint32_t wide[256];
  expandclut(clut, wide);
  for (int32_t i = 0; i < 256; ++i) buffer[i] = argbto16(wide[i], true);
  return buffer;
}

const uint32_t* getclut16aptr(const uint8_t* shape, uint32_t* buffer) {
  const uint8_t* clut = getshapeclut(shape);
  const uint32_t* wide = currentpalette;
  uint32_t expanded[256];
  if (clut != nullptr) {
    if (clut[0] == CLUT_565A && clutcount(clut) >= 256 && aligned<uint32_t>(clut + SHAPE_HEADER)) {
      return reinterpret_cast<const uint32_t*>(clut + SHAPE_HEADER);
    }
    expandclut(clut, expanded);
    wide = expanded;
  }
  // Plain conversion is right here: the alpha travels beside the colour, so no colour value has to
  // stand for transparent.
  for (int32_t i = 0; i < 256; ++i) buffer[i] = argbto16(wide[i], false) | (wide[i] & 0xFF000000u);
  return buffer;
}

// ---- palette converters --------------------------------------------------------------

void pal6to8(int32_t count, const uint8_t* src, uint8_t* dst) {
  for (int32_t i = 0; i < 3 * count; ++i) dst[i] = static_cast<uint8_t>((src[i] * 255 + 32) / 63);
}
// Rounds to nearest, so a value widened by pal6to8 comes back unchanged: 32 becomes 130 and then
// 32 again.
void pal8to6(int32_t count, const uint8_t* src, uint8_t* dst) {
  for (int32_t i = 0; i < 3 * count; ++i) dst[i] = static_cast<uint8_t>((src[i] * 63 + 128) / 255);
}
void pal6toargb(int32_t count, const uint8_t* src, uint32_t* dst) {
  for (int32_t i = 0; i < count; ++i) {
    auto w = [](uint8_t c) { return static_cast<uint32_t>((c * 255 + 32) / 63); };
    // Entry 255 keeps its colour but gets alpha 0, which the keyed converters turn into the
    // transparent value.
    dst[i] = (i == 255 ? 0u : 0xFF000000u) | w(src[3 * i]) << 16 | w(src[3 * i + 1]) << 8 | w(src[3 * i + 2]);
  }
}
void palrgbtoargb(int32_t count, const uint8_t* src, uint32_t* dst) {
  for (int32_t i = 0; i < count; ++i) {
    dst[i] = (i == 255 ? 0u : 0xFF000000u) | src[3 * i] << 16 | src[3 * i + 1] << 8 | src[3 * i + 2];
  }
}
// For palettes in which entry 255 is an ordinary visible colour.
void palrgbtoargbopaque(int32_t count, const uint8_t* src, uint32_t* dst) {
  for (int32_t i = 0; i < count; ++i) dst[i] = 0xFF000000u | src[3 * i] << 16 | src[3 * i + 1] << 8 | src[3 * i + 2];
}
// Cuts off the low two bits instead of rounding as pal8to6 does: 7 becomes 1 here and 2 there. The
// alpha is dropped.
void palargbto6(int32_t count, const uint32_t* src, uint8_t* dst) {
  for (int32_t i = 0; i < count; ++i) {
    dst[3 * i] = static_cast<uint8_t>(((src[i] >> 16) & 255) >> 2);
    dst[3 * i + 1] = static_cast<uint8_t>(((src[i] >> 8) & 255) >> 2);
    dst[3 * i + 2] = static_cast<uint8_t>((src[i] & 255) >> 2);
  }
}
void palargbtorgb(int32_t count, const uint32_t* src, uint8_t* dst) {
  for (int32_t i = 0; i < count; ++i) {
    dst[3 * i] = static_cast<uint8_t>(src[i] >> 16);
    dst[3 * i + 1] = static_cast<uint8_t>(src[i] >> 8);
    dst[3 * i + 2] = static_cast<uint8_t>(src[i]);
  }
}

// ---- conversion of shapes ----------------------------------------------------------------

RowConverter convertshapetype(const uint8_t* shape, uint8_t target, int32_t keyed) {
  if (!unpackedimage(shape)) return nullptr;
  const uint8_t type = shapetype(shape);
  const int32_t i = convindex(type);
  const int32_t j = convindex(target);
  // A target needing more than one step is refused; convshp handles those. A shape already of the
  // target type may pass, because the table's diagonal yields a copy converter.
  if (i < 0 || j < 0 || kNext[i][j] != target) return nullptr;
  const RowConverter conv = convrowconverter(i, j, keyed != 0);
  // Fills the shared palettes for this shape, so the caller should run the converter before
  // anything else converts a shape.
  if (shapebits(type) <= 8 && shapebits(target) > 8) preparepalette(shape, false, shapebits(type), target, keyed != 0);
  return conv;
}

uint8_t* convshp(const uint8_t* shape, uint8_t target, int32_t remap, int32_t keyed) {
  if (!unpackedimage(shape)) return nullptr;
  const int32_t j = convindex(target);
  if (j < 0 || convindex(shapetype(shape)) < 0) return nullptr;
  const int32_t width = shapewidth(shape);
  const int32_t height = shapeheight(shape);
  const uint8_t* current = shape;
  uint8_t* made = nullptr;
  // While the pixels are still the caller's palette indices (steps between
  // 4 and 8 bits keep them), the caller's palette is the one to expand.
  bool indices = true;
  // A shape already of the target type never enters the loop, and the result is then none; callers
  // must tell this apart from a failure by comparing types first. The step limit ends a route that
  // would never arrive at the target type.
  for (int32_t step = 0; step < 10 && shapetype(current) != target; ++step) {
    const uint8_t type = shapetype(current);
    const int32_t i = convindex(type);
    if (i < 0) break;
    const uint8_t next = kNext[i][j];
    const RowConverter conv = convrowconverter(i, j, keyed != 0);
    if (conv == nullptr) break;
    const int32_t bits = shapebits(type);
    const int32_t nextbits = shapebits(next);
    if (bits <= 8 && nextbits > 8) {
      // A step block carries no palette of its own. Going from 4 to 32 bits, the first step only
      // widens indices to 8 bits, and the second has to look them up in the caller's shape.
      preparepalette(indices ? shape : current, indices && remap != 0, bits, next, keyed != 0);
    }
    if (nextbits > 8) indices = false;
    // Rows are rounded up to whole bytes: five 4-bit pixels take (20 + 7) / 8 = 3.
    const int32_t rowbytes = static_cast<int32_t>((static_cast<int64_t>(width) * shapestoredbits(next) + 7) / 8);
    // Computed in 64 bits so that an oversized shape is noticed before the size is narrowed for
    // allocblock. The extra 4 bytes hold the end mark.
    const int64_t size = static_cast<int64_t>(rowbytes) * height + SHAPE_HEADER + 4;
    char name[16];
    std::snprintf(name, sizeof name, "%dto%d", bits, nextbits);
    auto* block = size <= INT32_MAX ? static_cast<uint8_t*>(allocblock(name, static_cast<int32_t>(size), memdefaultflags))
                                    : nullptr;
    // An earlier step's block may still be held in made; the type check after the loop frees it.
    if (block == nullptr) break;
    // Only the header is cleared, as the converters write the rows.
    std::memset(block, 0, SHAPE_HEADER);
    block[0] = next;
    std::memcpy(block + 4, shape + 4, 8);  // width, height, centre
    setshapeposition(block, shapeposx(shape), shapeposy(shape));
    // Source and destination rows differ in length, so each side advances by its own step.
    const int32_t srcstep = shaperowbytes(current);
    for (int32_t y = 0; y < height; ++y) {
      conv(shapepixels(current) + static_cast<int64_t>(y) * srcstep, shapepixels(block) + static_cast<int64_t>(y) * rowbytes,
           width);
    }
    std::memcpy(block + size - 4, "CSHP", 4);
    // The previous step's block was the source of the rows just converted, so it can go only now.
    // The caller's shape is never stored in made and so is never freed here.
    if (made != nullptr) freeblock(made);
    made = block;
    current = block;
  }
  // Reached when a step had no converter, memory ran out or the step limit was hit; a half-way
  // type is not handed out.
  if (made != nullptr && shapetype(made) != target) {
    freeblock(made);
    made = nullptr;
  }
  return made;
}

uint8_t* convshptype(const uint8_t* shape, uint8_t target) { return convshp(shape, target, 0, 1); }

// Keyed and without remapping, as in convshptype; a shape that already has the depth's type gives
// none.
uint8_t* convshpdepth(const uint8_t* shape, int32_t depth) {
  return convshp(shape, shapetypefordepth(depth), 0, 1);
}
