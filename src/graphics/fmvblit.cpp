// Movie frames: the packed YUV frame converted into the current 15- or
// 16-bit window, at normal size or doubled.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/window.h"
#include "graphics/fmv.h"
#include "graphics/windows.h"

namespace {

// The colour tables. A component entry adds to three 9-bit accumulators of
// one 32-bit sum (red bits 23-31, green 11-19, blue 0-8; negative parts as
// 9-bit two's complement whose carries fall into the spare bits between).
// An output entry turns one accumulator into its channel for both pixels of
// a pair: the rounded value in the low half-word (the left pixel), the
// truncated one in the high half-word (the right pixel).
struct ColourTables {
  int32_t depth = 0;
  std::array<uint32_t, 128> y{}, cr{}, cb{};
  std::array<uint32_t, 512> red{}, green{}, blue{};
};
ColourTables g_tables;

uint32_t field(int32_t value, int32_t shift) { return (static_cast<uint32_t>(value) & 511u) << shift; }

int32_t chromapart(int32_t s, double factor) { return static_cast<int32_t>(std::round((s + 0.5) * factor)); }

// Output entries of one channel: centre, bit position, and bits (5 or 6).
void buildchannel(std::array<uint32_t, 512>& table, int32_t centre, int32_t shift, int32_t bits) {
  const int32_t top = (1 << bits) - 1;
  const int32_t half = 1 << (7 - bits);  // half a step of the channel's precision
  for (int32_t n = 0; n < 512; ++n) {
    const int32_t level = std::clamp(2 * (n - centre) + 129, 0, 255);
    const uint32_t rounded = static_cast<uint32_t>(std::min(top, (level + half) >> (8 - bits)));
    const uint32_t truncated = static_cast<uint32_t>(level >> (8 - bits));
    table[static_cast<size_t>(n)] = rounded << shift | (truncated << shift) << 16;
  }
}

void buildtables(int32_t depth) {
  ColourTables& t = g_tables;
  t.depth = depth;
  for (int32_t v = 0; v < 128; ++v) {
    const int32_t s = v - 64;
    t.y[static_cast<size_t>(v)] = field(89 + v, 23) | field(67 + v, 11) | field(113 + v, 0);
    t.cr[static_cast<size_t>(v)] = field(chromapart(s, 1.402), 23) + field(chromapart(s, -0.7141), 11);
    t.cb[static_cast<size_t>(v)] = field(chromapart(s, -0.3441), 11) + field(chromapart(s, 1.772), 0);
  }
  if (depth == 16) {
    buildchannel(t.red, 153, 11, 5);
    buildchannel(t.green, 131, 5, 6);
  } else {
    buildchannel(t.red, 153, 10, 5);
    buildchannel(t.green, 131, 5, 5);
  }
  buildchannel(t.blue, 177, 0, 5);
}

// Both output halves of an accumulator.
uint32_t channels(uint32_t acc) {
  const ColourTables& t = g_tables;
  return t.red[acc >> 23] + t.green[(acc >> 11) & 511] + t.blue[acc & 511];
}

uint32_t chromasum(uint32_t word) { return g_tables.cr[word & 127] + g_tables.cb[(word >> 8) & 127]; }
uint32_t leftluma(uint32_t word) { return g_tables.y[(word >> 24) & 127]; }
uint32_t rightluma(uint32_t word) { return g_tables.y[(word >> 16) & 127]; }

// Byte-wise (a + b) / 2, truncated.
uint32_t average(uint32_t a, uint32_t b) { return ((a & 0xFEFEFEFEu) >> 1) + ((b & 0xFEFEFEFEu) >> 1) + (a & b & 0x01010101u); }

void store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Each word to one pixel pair: the left pixel rounded, the right truncated.
void convertpairs(const uint32_t* words, int32_t count, uint8_t* out) {
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t c = chromasum(words[k]);
    const uint32_t left = channels(c + leftluma(words[k])) & 0xFFFFu;
    const uint32_t right = channels(c + rightluma(words[k])) & 0xFFFF0000u;
    store(out + 4 * k, left | right);
  }
}

// Each word to four pixels: each pixel twice, rounded then truncated.
void convertdoubled(const uint32_t* words, int32_t count, uint8_t* out) {
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t c = chromasum(words[k]);
    store(out + 8 * k, channels(c + leftluma(words[k])));
    store(out + 8 * k + 4, channels(c + rightluma(words[k])));
  }
}

// Widens count pairs (each with its successor in row[k + 1]) into two words
// each: {chroma, L, (L + R) / 2} and {chroma averaged with the next pair's,
// R, (R + L') / 2}.
void widen(const uint32_t* row, int32_t count, uint32_t* out) {
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t p = row[k], next = row[k + 1];
    const uint32_t l = p >> 24, r = (p >> 16) & 0xFF, l2 = next >> 24;
    out[2 * k] = (p & 0xFFFFu) | (l << 24) | (((l + r) / 2) << 16);
    out[2 * k + 1] = (average(p, next) & 0xFFFFu) | (r << 24) | (((r + l2) / 2) << 16);
  }
}

}  // namespace

void fmvreset() { g_tables = ColourTables{}; }

int32_t fmvblitframe(int32_t x, int32_t y, std::span<const uint32_t> frame, int32_t width, int32_t height,
                     int32_t mode) {
  if (mode < 0 || mode > 3) return -1;
  const WIND& w = currentwindow;
  if (w.depth != 15 && w.depth != 16) return -2;
  if (width < 0 || height < 0) return 0;
  const int32_t stride = width / 2;
  if (frame.size() < static_cast<size_t>(stride) * static_cast<size_t>(height)) return -3;
  if (g_tables.depth != w.depth) buildtables(w.depth);
  if (w.pixelbase == nullptr || w.rowtable == nullptr) return 0;

  // Pixel pairs land on aligned 32-bit words of the window's memory.
  const uintptr_t origin = reinterpret_cast<uintptr_t>(w.pixelbase) + static_cast<uintptr_t>(w.rowtable[0]);
  if (((origin >> 1) + static_cast<uintptr_t>(x)) & 1) x -= 1;

  const int32_t d = mode == FMV_NORMAL ? 1 : 2;
  const int32_t pairpixels = 2 * d;
  // Whole source pairs and rows are skipped on the left and the top.
  int32_t firstpair = 0, firstrow = 0;
  if (x < w.clipx0) {
    firstpair = (w.clipx0 - x + pairpixels - 1) / pairpixels;
    x += firstpair * pairpixels;
  }
  if (y < w.clipy0) {
    firstrow = (w.clipy0 - y + d - 1) / d;
    y += firstrow * d;
  }
  // Mode 3 widens each pair with its successor: the row's last has none.
  const int32_t available = stride - firstpair - (mode == FMV_DOUBLESMOOTH ? 1 : 0);
  const int32_t pairs = std::min(available, w.clipx1 > x ? (w.clipx1 - x) / pairpixels : 0);
  const int32_t rows = std::min(height - firstrow, w.clipy1 > y ? (w.clipy1 - y + d - 1) / d : 0);
  if (pairs < 2 || rows <= 0) return 0;

  auto rowaddress = [&](int32_t wy) { return currentwindow.pixelbase + currentwindow.rowtable[wy] + 2 * x; };
  auto source = [&](int32_t r) { return frame.data() + static_cast<size_t>(r) * static_cast<size_t>(stride); };
  std::vector<uint32_t> scratch(static_cast<size_t>(2 * stride + 2));
  std::vector<uint32_t> widened(static_cast<size_t>(4 * stride + 4));

  // One source row (or an averaged one) into window row wy.
  auto drawrow = [&](const uint32_t* src, int32_t wy) {
    uint8_t* out = rowaddress(wy);
    switch (mode) {
      case FMV_NORMAL:
        convertpairs(src + firstpair, pairs, out);
        break;
      case FMV_DOUBLELINES:
      case FMV_DOUBLEROWS:
        convertdoubled(src + firstpair, pairs, out);
        break;
      default:
        widen(src + firstpair, pairs, widened.data());
        convertpairs(widened.data(), 2 * pairs, out);
        break;
    }
  };

  for (int32_t r = 0; r < rows; ++r) drawrow(source(firstrow + r), y + r * d);
  if (mode == FMV_NORMAL || mode == FMV_DOUBLELINES) return 0;

  // In-between rows: the average of the rows above and below (the last row
  // has none below and is repeated). Long work pauses for the window thread
  // first; when the window is gone meanwhile, these rows are left out.
  if (4 * static_cast<int64_t>(width) * height > FMV_RELOCKAREA && relockwindow() == 0) return 0;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t wy = y + r * d + 1;
    if (wy >= currentwindow.clipy1) break;
    const int32_t sr = firstrow + r;
    const uint32_t* above = source(sr);
    const uint32_t* below = sr + 1 < height ? source(sr + 1) : above;
    // Only the pairs drawn (and mode 3's successor) are averaged.
    const int32_t count = std::min(stride, firstpair + pairs + 1);
    for (int32_t k = 0; k < count; ++k) scratch[static_cast<size_t>(k)] = average(above[k], below[k]);
    drawrow(scratch.data(), wy);
  }
  return 0;
}
