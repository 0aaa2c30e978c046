// The team logo cache and the team colour table.
#include "frontend/logos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "cmn/packed.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "shell/resfile.h"

namespace {

// A palette is 256 triples of one byte each for R, G and B: 256 * 3 = 768 bytes.
constexpr int32_t kPaletteBytes = 768;
constexpr int32_t kPaletteSkip = 16;

// A non-null packed[n] holds the packed bytes of logo n until LOGOFreeAll, with its length in
// packedbytes[n]. The buffer is shared and holds only the logo unpacked last; buffersize stays 0
// while buffer is null.
struct LogoCache {
  std::array<uint8_t*, LOGO_COUNT> packed{};   // named blocks, null when refused
  std::array<int32_t, LOGO_COUNT> packedbytes{};
  uint8_t* buffer = nullptr;                   // "Logo Buffer"
  int32_t buffersize = 0;
  uint8_t* last = nullptr;
};
LogoCache cache;

// Unpacks logo n into the buffer; the unpacked size, or 0.
int32_t unpacklogo(int32_t n) {
  // n indexes the arrays unchecked, so callers must keep it within 0..LOGO_COUNT - 1. A refused
  // logo gives 0 here, the same as a failed unpack.
  if (cache.buffer == nullptr || cache.packed[static_cast<size_t>(n)] == nullptr) return 0;
  const std::span<const uint8_t> in(cache.packed[static_cast<size_t>(n)],
                                    static_cast<size_t>(cache.packedbytes[static_cast<size_t>(n)]));
  const int32_t size = unpack(in, std::span<uint8_t>(cache.buffer, static_cast<size_t>(cache.buffersize)));
  return size > 0 ? size : 0;
}

// Joins four bytes, lowest first, so neither the host's byte order nor the alignment of p matters.
// Bytes 00 04 00 00 give 0x400.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const std::array<std::array<uint8_t, 3>, 48> TeamColourTable = {{
    {0x03, 0x4E, 0x45}, {0xFF, 0xB2, 0x01}, {0x9A, 0x9A, 0x9A}, {0xE1, 0x00, 0x00}, {0xCE, 0x00, 0x29},
    {0xC4, 0x00, 0x07}, {0x6B, 0x00, 0x09}, {0x0E, 0x43, 0x17}, {0xC2, 0x00, 0x00}, {0x0A, 0x03, 0x45},
    {0x65, 0x00, 0x14}, {0x9C, 0x9C, 0x9C}, {0xD7, 0x00, 0x00}, {0xEB, 0x0D, 0x00}, {0xF8, 0x7F, 0x00},
    {0x0B, 0x39, 0x86}, {0xDD, 0x00, 0x10}, {0xF3, 0x33, 0x01}, {0x03, 0x2D, 0x11}, {0xFF, 0xA6, 0x00},
    {0x15, 0x19, 0x76}, {0x05, 0x64, 0x7B}, {0xA4, 0xA4, 0xA4}, {0x00, 0x05, 0x6D}, {0x10, 0x21, 0x6B},
    {0xCF, 0x63, 0x23}, {0x00, 0x54, 0x81}, {0x3F, 0x21, 0x63}, {0xC8, 0x05, 0x0D}, {0x14, 0x83, 0x24},
    {0xC4, 0x05, 0x0E}, {0x9A, 0x04, 0x0C}, {0x01, 0x2C, 0xE4}, {0x27, 0x6A, 0x9D}, {0x02, 0x5C, 0xFF},
    {0xBE, 0xBF, 0x13}, {0x00, 0xB5, 0x27}, {0xF2, 0x06, 0x0C}, {0x06, 0x8A, 0x92}, {0xBE, 0x03, 0x04},
    {0xB8, 0x00, 0x00}, {0xB0, 0x04, 0x09}, {0xB0, 0x04, 0x09}, {0xE1, 0xE0, 0x27}, {0xB1, 0x00, 0x04},
    {0x02, 0x79, 0xFE}, {0x0C, 0x18, 0x49}, {0xBC, 0x00, 0x00},
}};

// The table has 48 rows for 49 logos, so number 48 has a logo but takes the fallback colour. Team
// 1, {0xFF, 0xB2, 0x01}, gives 0xFFFFB201.
uint32_t FETeamColour(int32_t team) {
  if (team < 0 || team >= static_cast<int32_t>(TeamColourTable.size())) return FE_FALLBACK_COLOUR;
  const auto& c = TeamColourTable[static_cast<size_t>(team)];
  return 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

int32_t LOGOPaletteOffset(const uint8_t* file, int32_t size) {
  // The order matters: numshapes and getshape read the file's own fields, so they run only once
  // shapefilevalid has accepted it.
  if (file == nullptr || shapefilevalid(file, size) == 0 || numshapes(file) < 1) return -1;
  uint8_t* shape = getshape(const_cast<uint8_t*>(file), 0);
  if (shape == nullptr) return -1;
  const int64_t shapeat = shape - file;
  // The block behind the shape: its offset is the header's first word
  // shifted right by 8, and the palette starts 16 bytes into it.
  const int64_t link = le32(shape) >> 8;
  // An offset of 0 would put the palette 16 bytes into the shape itself, so it counts as having
  // none.
  if (link == 0) return -1;
  // With the shape at 32 and a first word of 0x00040000, link is 0x400 = 1024 and the palette
  // starts at 32 + 1024 + 16 = 1072; the file must then be at least 1072 + 768 = 1840 bytes long.
  const int64_t palette = shapeat + link + kPaletteSkip;
  if (palette < 0 || palette + kPaletteBytes > size) return -1;
  return static_cast<int32_t>(palette);
}

void LOGOFixPalette(uint8_t* palette) {
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t* c = palette + 3 * i;
    // All three components must be dark: (3, 0, 7) becomes (8, 8, 8), but (3, 0, 20) stays as it
    // is.
    if (c[0] < 8 && c[1] < 8 && c[2] < 8) c[0] = c[1] = c[2] = 8;
  }
  // This has to follow the loop, which would otherwise raise entry 255 to 8 as well.
  palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 0;
}

// Works in two passes: the first keeps the packed files and finds the largest unpacked size, the
// second unpacks each one on trial in a buffer of that size.
uint8_t* LOGOLoadAll() {
  // Drops the blocks of an earlier load, which would be lost when their pointers are overwritten
  // below.
  LOGOFreeAll();
  int32_t largest = 0;
  std::vector<uint8_t> bytes;
  for (int32_t n = 0; n < LOGO_COUNT; ++n) {
    bytes.clear();
    // A skipped row leaves its slot null, so the logos after it keep their numbers. The limit of 1
    // << 24 bytes also keeps the casts to int32_t in range.
    if (!RFReadRow(LOGO_FIRST_ROW + n, bytes) || bytes.empty() || bytes.size() > (1u << 24)) continue;
    const int32_t unpacked = packedsize(bytes);
    if (unpacked <= 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "Logo %02d", n);
    auto* block = static_cast<uint8_t*>(allocblock(name, static_cast<int32_t>(bytes.size()), 0));
    if (block == nullptr) continue;
    std::memcpy(block, bytes.data(), bytes.size());
    cache.packed[static_cast<size_t>(n)] = block;
    cache.packedbytes[static_cast<size_t>(n)] = static_cast<int32_t>(bytes.size());
    largest = std::max(largest, unpacked);
  }
  if (largest > 0) cache.buffer = static_cast<uint8_t*>(allocblock("Logo Buffer", largest, 0));
  // If the buffer could not be allocated, unpacklogo returns 0 for each logo and the pass below
  // frees them all.
  cache.buffersize = cache.buffer != nullptr ? largest : 0;
  // A logo that does not unpack whole into a valid shape with its palette
  // is refused now, so that LOGOGet never hands out a damaged one.
  for (int32_t n = 0; n < LOGO_COUNT; ++n) {
    if (cache.packed[static_cast<size_t>(n)] == nullptr) continue;
    const int32_t size = unpacklogo(n);
    if (size == 0 || LOGOPaletteOffset(cache.buffer, size) < 0) {
      freeblock(cache.packed[static_cast<size_t>(n)]);
      cache.packed[static_cast<size_t>(n)] = nullptr;
      cache.packedbytes[static_cast<size_t>(n)] = 0;
    }
  }
  return cache.buffer;
}

void LOGOFreeAll() {
  for (uint8_t*& p : cache.packed) {
    if (p != nullptr) freeblock(p);
    p = nullptr;
  }
  if (cache.buffer != nullptr) freeblock(cache.buffer);
  cache = LogoCache{};
}

int32_t LOGOLoaded(int32_t n) {
  return n >= 0 && n < LOGO_COUNT && cache.packed[static_cast<size_t>(n)] != nullptr ? 1 : 0;
}

uint8_t* LOGOGet(int32_t team) {
  int32_t n = team;
  // Logo 0 is not tested here: if it was refused too, unpacklogo returns 0 and the result is null.
  if (n < 0 || n >= LOGO_COUNT || cache.packed[static_cast<size_t>(n)] == nullptr) n = 0;
  const int32_t size = unpacklogo(n);
  const int32_t palette = size > 0 ? LOGOPaletteOffset(cache.buffer, size) : -1;
  if (palette < 0) {
    cache.last = nullptr;
    return nullptr;
  }
  // Needed on each call, because unpacking has just overwritten the buffer with the file's own
  // palette.
  LOGOFixPalette(cache.buffer + palette);
  cache.last = getshape(cache.buffer, 0);
  return cache.last;
}

// Draws the logo into a window of its own, so the image outlasts the next LOGOGet, unlike the
// shape it is made from.
WIND* LOGOImage(int32_t team, float scale) {
  const uint8_t* shape = LOGOGet(team);
  if (shape == nullptr) return nullptr;
  const auto w = static_cast<int32_t>(scale * static_cast<float>(shapewidth(shape)));
  const auto h = static_cast<int32_t>(scale * static_cast<float>(shapeheight(shape)));
  // Truncation can bring a small size down to 0: a width of 9 at scale 0.1 gives 0, and no window
  // is made.
  if (w <= 0 || h <= 0) return nullptr;
  WIND* window = createwindowsimple(w, h, 0, 0);
  if (window == nullptr) return nullptr;
  WindowState saved;
  savewindowstate(&saved);
  setwindow(window);
  // Colour 255 is the transparent one in the fixed palette, so it serves as the background at 8
  // bits.
  clearwindow(window->depth == 8 ? 255 : 0);
  putshapesmooth(shape, 0, 0, w, h);
  restorewindowstate(&saved);
  return window;
}
