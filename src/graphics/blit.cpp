/*
 * Draws a shape into the current window, or grabs window pixels into a shape, through one core,
 * shapeblit, steered by a RowOps record. An entry point works out the position, picks a record and
 * calls the core. The core settles how pixels are converted (straight into the window, through a
 * small buffer, or as a temporary whole shape), clips, then walks the rows. Row functions receive
 * just two pointers and a count, so the remap table and the palettes for 8-bit shapes on 16-bit
 * windows are shared state that must be filled before the core runs.
 */
#include "graphics/blit.h"

#include <cstring>

#include "cmn/cpu.h"
#include "cmn/memory.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

namespace {

// Bytes a copy row moves for count pixels at a depth (count / 2 rounded
// down at 4 bits).
template <int Bits>
constexpr int32_t copybytes(int32_t count) {
  return Bits == 4 ? count / 2 : count * (Bits / 8);
}

// ---- opaque rows: the same bytes through three copy primitives ----------------
template <int Bits>
void dwordrow(const uint8_t* s, uint8_t* d, int32_t n) {
  fastcopydword(d, s, copybytes<Bits>(n));
}
template <int Bits>
void alignedrow(const uint8_t* s, uint8_t* d, int32_t n) {
  rowcopyaligned(s, d, copybytes<Bits>(n));
}
template <int Bits>
void mmxrow(const uint8_t* s, uint8_t* d, int32_t n) {
  rowcopymmx(s, d, copybytes<Bits>(n));
}

// ---- transparent rows ------------------------------------------------------------
inline uint8_t nibble(const uint8_t* s, int32_t i) { return (i & 1) ? s[i >> 1] >> 4 : s[i >> 1] & 15; }
// Even pixels sit in the low nibble and odd ones in the high nibble; the neighbour in the same
// byte is kept. Writing 5 to pixel 3 when its byte holds 0xA2 gives 0x52.
inline void putnibble(uint8_t* d, int32_t i, uint8_t v) {
  uint8_t& b = d[i >> 1];
  b = (i & 1) ? static_cast<uint8_t>((b & 0x0F) | (v & 15) << 4) : static_cast<uint8_t>((b & 0xF0) | (v & 15));
}

void trans4(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (const uint8_t v = nibble(s, i)) putnibble(d, i, v);
  }
}
// The key is the index 255, not a colour, so a black palette entry is still drawn.
void trans8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (s[i] != 255) d[i] = s[i];
  }
}
void trans16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t v = ld16(s + 2 * i);
    if (v != 0) st16(d + 2 * i, v);
  }
}
void trans24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if ((s[3 * i] | s[3 * i + 1] | s[3 * i + 2]) != 0) std::memcpy(d + 3 * i, s + 3 * i, 3);
  }
}
// Skips alpha 0 only. Any other alpha, even 1, copies the pixel whole with no blending.
void trans32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (ld32(s + 4 * i) >= 0x01000000u) std::memcpy(d + 4 * i, s + 4 * i, 4);
  }
}

// ---- remapped rows ---------------------------------------------------------------
void remap4(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (const uint8_t r = shaperemaptable[nibble(s, i)]) putnibble(d, i, r);
  }
}
// The key is tested after the lookup: an index mapped to 255 disappears, while a source 255 mapped
// to something else is drawn.
void remap8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t r = shaperemaptable[s[i]];
    if (r != 255) d[i] = r;
  }
}

// ---- grab rows: from the window (d) into the shape (s) ----------------------------
template <int Bits>
void grabrow(const uint8_t* s, uint8_t* d, int32_t n) {
  // The core passes shape and window in their usual places, but here the shape is the side written
  // to, hence the const_cast. grabshape takes a non-const shape for that reason.
  fastmemmove(d, const_cast<uint8_t*>(s), copybytes<Bits>(n));
}

// ---- 8-bit shapes on 16-bit windows: override rows and their palettes ----------
uint32_t transclut16a[256];  // 16-bit colours with alpha of the shape's palette
// Indexed by the remapped index, not by the shape's own. putshaperemap refills it for each 8-on-16
// blit.
uint16_t remapclut16[256];   // keyed 16-bit colours of the shape's palette

void trans8on16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (s[i] != 255) st16(d + 2 * i, transclut16a[s[i]]);
  }
}
void remap8on16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t r = shaperemaptable[s[i]];
    if (r != 255) st16(d + 2 * i, remapclut16[r]);
  }
}

// A null result, from an unlisted depth or an empty slot, makes shapeblit draw nothing.
RowOp rowfordepth(const RowOps& ops, int32_t depth) {
  switch (depth) {
    case 4: return ops.row4;
    case 8: return ops.row8;
    case 15: return ops.row15;
    case 16: return ops.row16;
    case 24: return ops.row24;
    case 32: return ops.row32;
    default: return nullptr;
  }
}

// 15-bit pixels occupy two bytes. Ten of them span 20 bytes; counting 15 bits each would give 18
// and misplace the later pieces of a row.
int32_t windowbits(int32_t depth) { return depth == 15 ? 16 : depth; }

// Frees the temporary converted copy on every way out of the core.
struct TempShape {
  uint8_t* block = nullptr;
  ~TempShape() {
    if (block != nullptr) freeblock(block);
  }
};

// Converts a row into the buffer in pieces and hands each to the row
// operation: a row wider than the buffer holds is drawn piece by piece.
void bufferedrow(RowConverter conv, RowOp op, const uint8_t* src, uint8_t* dst, int32_t count, int32_t srcbits,
                 int32_t bufbits, int32_t dstbits) {
  alignas(8) uint8_t buffer[BLIT_BUFFER];
  // An even piece keeps 4-bit sources and destinations on byte boundaries.
  const int32_t piece = (BLIT_BUFFER * 8 / bufbits) & ~1;
  for (int32_t done = 0; done < count; done += piece) {
    const int32_t n = count - done < piece ? count - done : piece;
    // The even piece size makes these divisions exact: after 6 pixels the offset is 3 bytes at 4
    // bits and 18 bytes at 24 bits.
    conv(src + static_cast<int64_t>(done) * srcbits / 8, buffer, n);
    op(buffer, dst + static_cast<int64_t>(done) * dstbits / 8, n);
  }
}

}  // namespace

// The last two fields are the conversion mode and the wanted type, where 0 means the window's own
// type. With mode 2 a direct converter replaces the copy row, so these rows run when the types
// already match or after a whole-shape conversion. The 15-bit slot reuses the 16-bit copy because
// both pixels are two bytes.
const RowOps blitshapeops = {dwordrow<4>,  dwordrow<8>, dwordrow<16>, dwordrow<16>, dwordrow<24>,
                             dwordrow<32>, nullptr,     2,            0};
const RowOps copyshapeops = {alignedrow<4>,  alignedrow<8>, alignedrow<16>, alignedrow<16>, alignedrow<24>,
                             alignedrow<32>, nullptr,       2,              0};
const RowOps drawshapeops = {mmxrow<4>, mmxrow<8>, mmxrow<16>, mmxrow<16>, mmxrow<24>, mmxrow<32>, nullptr, 2, 0};
const RowOps transshapeops = {trans4, trans8, trans16, trans16, trans24, trans32, nullptr, 0, 0};
// Only the 4- and 8-bit rows look up the remap table; deeper windows get the plain transparent
// rows.
const RowOps remapshapeops = {remap4, remap8, trans16, trans16, trans24, trans32, nullptr, 1, 0};
const RowOps grabshapeops = {grabrow<4>,  grabrow<8>, grabrow<16>, grabrow<16>, grabrow<24>,
                             grabrow<32>, nullptr,    0,           0};

void shapeblit(const uint8_t* shape, int32_t x, int32_t y, const RowOps& ops) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  const WIND& w = currentwindow;
  if (w.pixelbase == nullptr || w.rowtable == nullptr || w.columntable == nullptr) return;
  // A record can ask for another row format than the window's, as the blend records do with 32-bit
  // rows.
  const uint8_t target = ops.wantedtype != 0 ? static_cast<uint8_t>(ops.wantedtype) : w.shapetype;

  RowOp op = ops.override;
  RowConverter buffered = nullptr;
  TempShape temp;
  const uint8_t* src = shape;
  // An override row reads the shape's own pixels, so no conversion is set up for it.
  if (ops.override == nullptr && shapetype(shape) != target) {
    const int32_t keyed = ops.conversionmode != 2 ? 1 : 0;
    if (RowConverter conv = convertshapetype(shape, target, keyed)) {
      if (ops.conversionmode == 2) {
        op = conv;  // writes converted pixels straight into the window
      } else {
        buffered = conv;
      }
    } else {
      // With no row converter for this pair of types, the whole shape is converted first. From
      // here on src, not shape, supplies the size, row step and pixels, and temp must outlive the
      // drawing.
      temp.block = convshp(shape, target, ops.conversionmode == 1 ? 1 : 0, keyed);
      if (temp.block == nullptr) return;
      src = temp.block;
    }
  }
  // op is already set when an override or a direct converter does the writing.
  if (op == nullptr) op = rowfordepth(ops, w.depth);
  if (op == nullptr) return;

  int32_t width = shapewidth(src);
  int32_t height = shapeheight(src);
  const int32_t srcbits = shapestoredbits(shapetype(src));
  const int32_t step = shaperowbytes(src);
  const int32_t dstbits = windowbits(w.depth);
  if (srcbits == 0) return;
  const uint8_t* pixels = shapepixels(src);

  // Clipping moves the source along with the destination. With y = -5, a clip top of 0 and 20
  // rows, the first 5 source rows are skipped and 15 are drawn from y = 0.
  if (y < w.clipy0) {
    pixels += static_cast<int64_t>(w.clipy0 - y) * step;
    height -= w.clipy0 - y;
    y = w.clipy0;
  }
  // The sum is taken in 64 bits so that a y near the int32 limit cannot overflow.
  if (static_cast<int64_t>(y) + height > w.clipy1) height = w.clipy1 - y;
  if (x < w.clipx0) {
    pixels += static_cast<int64_t>(w.clipx0 - x) * srcbits / 8;
    width -= w.clipx0 - x;
    x = w.clipx0;
  }
  if (static_cast<int64_t>(x) + width > w.clipx1) width = w.clipx1 - x;
  // A shape wholly outside the clip rectangle ends with a size of zero or less. Stop before x and
  // y index the window tables, since they may lie outside the window.
  if (width <= 0 || height <= 0) return;

  const int32_t bufbits = buffered != nullptr ? shapestoredbits(target) : 0;
  auto drawrow = [&](const uint8_t* s, uint8_t* d, int32_t count) {
    if (buffered != nullptr) {
      bufferedrow(buffered, op, s, d, count, srcbits, bufbits, dstbits);
    } else {
      op(s, d, count);
    }
  };

  if (w.surface != nullptr) {
    // Video window: one call per row; every 40000 pixels the surface is
    // re-locked so the display thread can run, and the rows are addressed
    // again from wherever the surface now lies.
    int32_t drawn = 0;
    for (int32_t r = 0; r < height; ++r) {
      const WIND& cw = currentwindow;
      drawrow(pixels + static_cast<int64_t>(r) * step, cw.pixelbase + cw.rowtable[y + r] + cw.columntable[x], width);
      drawn += width;
      // The test runs after a whole row, so a row is never split by a re-lock. At 40000 pixels and
      // a width of 640, 62 rows give 39680 and the 63rd, at 40320, triggers it.
      if (drawn > BLIT_RELOCK_PIXELS) {
        drawn = 0;
        // Without the surface there is nowhere to draw, so the remaining rows are dropped.
        if (relocksurface() == 0) break;
      }
    }
    return;
  }

  // Without a surface, rows are reached by adding the pitch to the first row's address, so the row
  // table must be evenly spaced by that pitch.
  uint8_t* dst = w.pixelbase + w.rowtable[y] + w.columntable[x];
  const int64_t srcrowbits = static_cast<int64_t>(width) * srcbits;
  const int64_t dstrowbits = static_cast<int64_t>(width) * dstbits;
  // When neither side has padding or clipped columns, all rows form one run. An 8-bit 640 x 480
  // shape with a step and pitch of 640 becomes one call for 307200 pixels. Buffered drawing stays
  // row by row.
  if (buffered == nullptr && srcrowbits == static_cast<int64_t>(step) * 8 &&
      dstrowbits == static_cast<int64_t>(w.pitch) * 8) {
    const int64_t total = static_cast<int64_t>(width) * height;
    // Row operations take a 32-bit count; a larger total falls through to the row loop.
    if (total <= INT32_MAX) {
      op(pixels, dst, static_cast<int32_t>(total));
      return;
    }
  }
  for (int32_t r = 0; r < height; ++r) {
    drawrow(pixels + static_cast<int64_t>(r) * step, dst + static_cast<int64_t>(r) * w.pitch, width);
  }
}

// ---- entry points -------------------------------------------------------------------

namespace {

void atpos(const uint8_t* shape, void (*draw)(const uint8_t*, int32_t, int32_t)) {
  if (shape != nullptr) draw(shape, shapeposx(shape), shapeposy(shape));
}
void centred(const uint8_t* shape, int32_t x, int32_t y, void (*draw)(const uint8_t*, int32_t, int32_t)) {
  if (shape != nullptr) draw(shape, x - shapecentrex(shape), y - shapecentrey(shape));
}

// Patches palette entry i to transparent black for one call.
struct TransparentEntry {
  // Must stay declared before saved, whose initialiser reads the palette through index.
  int32_t index;
  uint32_t saved;
  explicit TransparentEntry(const uint8_t* shape)
      : index(shapebits(shapetype(shape)) == 4 ? 0 : 255), saved(currentpalette[index]) {
    currentpalette[index] = 0;
  }
  // Restores the shared palette on every return from the caller, so the patch never outlasts the
  // blit.
  ~TransparentEntry() { currentpalette[index] = saved; }
};

}  // namespace

void blitshape(const uint8_t* shape, int32_t x, int32_t y) { shapeblit(shape, x, y, blitshapeops); }
void blitshapexy(const uint8_t* shape, int32_t x, int32_t y) { blitshape(shape, x, y); }
void blitshapepos(const uint8_t* shape) { atpos(shape, blitshape); }
void blitshapexypos(const uint8_t* shape) { blitshapepos(shape); }
void blitshapecentre(const uint8_t* shape, int32_t x, int32_t y) { centred(shape, x, y, blitshape); }
void blitshapexycentre(const uint8_t* shape, int32_t x, int32_t y) { blitshapecentre(shape, x, y); }

void copyshape(const uint8_t* shape, int32_t x, int32_t y) { shapeblit(shape, x, y, copyshapeops); }
void copyshapepos(const uint8_t* shape) { atpos(shape, copyshape); }
void copyshapecentre(const uint8_t* shape, int32_t x, int32_t y) { centred(shape, x, y, copyshape); }

void drawshape(const uint8_t* shape, int32_t x, int32_t y) { shapeblit(shape, x, y, drawshapeops); }
void drawshapepos(const uint8_t* shape) { atpos(shape, drawshape); }
void drawshapecentre(const uint8_t* shape, int32_t x, int32_t y) { centred(shape, x, y, drawshape); }

void putshapetrans(const uint8_t* shape, int32_t x, int32_t y) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  // The patch has to precede the palette fetch and last through shapeblit, so that a conversion
  // reading currentpalette finds the key entry with alpha 0.
  TransparentEntry patch(shape);
  if (shapebits(shapetype(shape)) == 8 && currentwindow.depth == 16) {
    uint32_t buffer[256];
    // Copied to file scope because the row function has no parameter for a palette, and buffer is
    // gone once this block ends.
    std::memcpy(transclut16a, getclut16aptr(shape, buffer), sizeof transclut16a);
    shapeblit(shape, x, y, RowOps{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, trans8on16, 0, SHAPE_8});
    return;
  }
  shapeblit(shape, x, y, transshapeops);
}
void putshapetranspos(const uint8_t* shape) { atpos(shape, putshapetrans); }
void putshapetransown(const uint8_t* shape) { putshapetranspos(shape); }
void putshapetranscentre(const uint8_t* shape, int32_t x, int32_t y) { centred(shape, x, y, putshapetrans); }
void putshapetranscentre2(const uint8_t* shape, int32_t x, int32_t y) { putshapetranscentre(shape, x, y); }

void putshaperemap(const uint8_t* shape, int32_t x, int32_t y) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  TransparentEntry patch(shape);
  if (shapebits(shapetype(shape)) == 8 && currentwindow.depth == 16) {
    uint32_t buffer[256];
    const uint32_t* clut = getclutptr(shape, buffer);
    // All 256 entries are needed, since the remap table may yield any index whatever the shape
    // uses.
    for (int32_t i = 0; i < 256; ++i) remapclut16[i] = argbto16(clut[i], true);
    shapeblit(shape, x, y, RowOps{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, remap8on16, 1, SHAPE_8});
    return;
  }
  shapeblit(shape, x, y, remapshapeops);
}
void putshaperemappos(const uint8_t* shape) { atpos(shape, putshaperemap); }
void putshaperemappos2(const uint8_t* shape) { putshaperemappos(shape); }
void putshaperemapcentre(const uint8_t* shape, int32_t x, int32_t y) { centred(shape, x, y, putshaperemap); }
void putshaperemapcentre2(const uint8_t* shape, int32_t x, int32_t y) { putshaperemapcentre(shape, x, y); }

void grabshape(uint8_t* shape, int32_t x, int32_t y) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  shapeblit(shape, x, y, grabshapeops);
  // Records the requested position, not the clipped one, so a later blit by stored position puts
  // the shape back where it was grabbed.
  setshapeposition(shape, x, y);
}
void grabshapepos(uint8_t* shape) {
  if (shape != nullptr) grabshape(shape, shapeposx(shape), shapeposy(shape));
}
void grabshapepos2(uint8_t* shape) { grabshapepos(shape); }
void grabshapecentre(uint8_t* shape, int32_t x, int32_t y) {
  if (shape != nullptr) grabshape(shape, x - shapecentrex(shape), y - shapecentrey(shape));
}
void grabshapecentre2(uint8_t* shape, int32_t x, int32_t y) { grabshapecentre(shape, x, y); }
// Mirrors nothing: it is a plain grab, so it overwrites the shape and its position.
void putshapeflip(uint8_t* shape, int32_t x, int32_t y) { grabshape(shape, x, y); }

// Widens a window pixel to 0xAARRGGBB by the current depth. At 15 bits the alpha comes from bit
// 15; at 16 bits just the pixel value 0 is transparent. The low bits of widened channels stay 0,
// so 0xFFFF at 16 bits gives 0xFFF8FCF8, not full white. At 24 and 32 bits the pixel is returned
// as passed, and at 4 and 8 bits the current palette decides, alpha included.
uint32_t pixeltocolour(uint32_t pixel) {
  switch (currentwindow.depth) {
    case 15:
      return ((pixel & 0x8000) != 0 ? 0xFF000000u : 0u) | ((pixel >> 10) & 31) * 8 << 16 | ((pixel >> 5) & 31) * 8 << 8 |
             (pixel & 31) * 8;
    case 16:
      return (pixel != 0 ? 0xFF000000u : 0u) | ((pixel >> 11) & 31) * 8 << 16 | ((pixel >> 5) & 63) * 4 << 8 |
             (pixel & 31) * 8;
    case 24:
    case 32: return pixel;
    case 4:
    case 8: return currentpalette[pixel & 255];
    default: return 0;
  }
}
