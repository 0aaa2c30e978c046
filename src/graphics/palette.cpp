#include "graphics/palette.h"

#include <cstring>

#include "cmn/memory.h"
#include "graphics/defaultpalette.h"
#include "graphics/display.h"
#include "graphics/windows.h"

uint32_t currentpalette[256];
uint8_t paletteinuse[256];
uint8_t shaperemaptable[256];
uint8_t* inversetable = nullptr;

namespace {

// Larger than any squared distance of 8-bit components (3 x 255^2).
constexpr uint32_t kFarther = 3u * 255u * 255u + 1u;

bool cliprange(int32_t& first, int32_t& count) {
  if (first < 0) {
    count += first;
    first = 0;
  }
  if (count > 256 - first) count = 256 - first;
  return count > 0;
}

uint32_t argb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }
uint32_t widen6(uint8_t c) { return static_cast<uint32_t>((c & 63) << 2 | (c & 63) >> 4); }


// Squared distance of two 8-bit colours given as 0x..RRGGBB.
uint32_t distance(uint32_t a, uint32_t b) {
  const int32_t dr = static_cast<int32_t>((a >> 16) & 255) - static_cast<int32_t>((b >> 16) & 255);
  const int32_t dg = static_cast<int32_t>((a >> 8) & 255) - static_cast<int32_t>((b >> 8) & 255);
  const int32_t db = static_cast<int32_t>(a & 255) - static_cast<int32_t>(b & 255);
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

struct PaletteInit {
  PaletteInit() { resetpalette(); }
} paletteinit;

}  // namespace

void pushpalette(void*, int32_t first, int32_t count) {
  if (!cliprange(first, count)) return;
  // A locked surface keeps the device from changing its palette.
  const bool locked = currentwindow.surface != nullptr;
  WindowState state;
  if (locked) {
    savewindowstate(&state);
    releasewindow();
  }
  windowsurfaceops().pushpaletterange(first, count);
  if (locked) restorewindowstate(&state);
}

void setpalette(int32_t first, int32_t count, const uint8_t* rgb) {
  const int32_t skip = first < 0 ? -first : 0;
  if (rgb == nullptr || !cliprange(first, count)) return;
  rgb += 3 * skip;
  for (int32_t i = 0; i < count; ++i) currentpalette[first + i] = argb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  pushpalette(&displayrecord, first, count);
}

void setpalette6(int32_t first, int32_t count, const uint8_t* rgb) {
  const int32_t skip = first < 0 ? -first : 0;
  if (rgb == nullptr || !cliprange(first, count)) return;
  rgb += 3 * skip;
  for (int32_t i = 0; i < count; ++i) {
    currentpalette[first + i] = argb(widen6(rgb[3 * i]), widen6(rgb[3 * i + 1]), widen6(rgb[3 * i + 2]));
  }
  pushpalette(&displayrecord, first, count);
}

void setpalettewords(int32_t first, int32_t count, const uint32_t* words) {
  const int32_t skip = first < 0 ? -first : 0;
  if (words == nullptr || !cliprange(first, count)) return;
  std::memcpy(currentpalette + first, words + skip, sizeof(uint32_t) * count);
  pushpalette(&displayrecord, first, count);
}

void getpalettergb(int32_t first, int32_t count, uint8_t* out) {
  if (out == nullptr || first < 0 || !cliprange(first, count)) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = currentpalette[first + i];
    out[3 * i] = static_cast<uint8_t>(c >> 16);
    out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(c);
  }
}

void getpalettewords(int32_t first, int32_t count, uint32_t* out) {
  if (out == nullptr || first < 0 || !cliprange(first, count)) return;
  std::memcpy(out, currentpalette + first, sizeof(uint32_t) * count);
}

void getpalette6(int32_t first, int32_t count, uint8_t* out) {
  if (out == nullptr || first < 0 || !cliprange(first, count)) return;
  getpalettergb(first, count, out);
  for (int32_t i = 0; i < 3 * count; ++i) out[i] = static_cast<uint8_t>(out[i] >> 2);
}

int32_t closestcolour(uint32_t colour) {
  uint32_t best = kFarther;
  int32_t index = 0;
  for (int32_t i = 0; i < 256; ++i) {
    if (paletteinuse[i] == 0) continue;
    const uint32_t d = distance(colour, currentpalette[i]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

uint32_t rgbtopixel(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  switch (currentwindow.depth) {
    case 15:
      if ((colour & 0xFFFFFF) == 0) return 0;
      return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case 16: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case 24:
    case 32: return colour;
    default:
      if (currentwindow.depth > 8) return 0;
      if (inversetable != nullptr) return inversetable[inversecell(r, g, b)];
      return static_cast<uint32_t>(closestcolour(colour));
  }
}

void rgbtoremap(int32_t first, int32_t count, const uint8_t* rgb) {
  const int32_t skip = first < 0 ? -first : 0;
  if (rgb == nullptr || !cliprange(first, count)) return;
  rgb += 3 * skip;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    shaperemaptable[first + i] = static_cast<uint8_t>(
        inversetable != nullptr ? inversetable[inversecell(r, g, b)] : closestcolour(r << 16 | g << 8 | b));
  }
}

void remapbytes(uint8_t* bytes, const uint8_t* table, int32_t n) {
  if (bytes == nullptr || table == nullptr) return;
  for (int32_t i = 0; i < n; ++i) bytes[i] = table[bytes[i]];
}

// ---- inverse colour map -------------------------------------------------------
//
// Entries are laid into the map in index order, each over every cell where
// it is strictly nearer than what the cell holds, so equal distances keep the
// lower index. The squared distance to the cell centres (4 + 8 x cell) moves
// incrementally along each axis. Along one blue line the cells an entry wins
// are contiguous (they are the lattice points of an intersection of
// half-spaces, which is convex), so each line is walked outward from the
// entry's own cell and left as soon as a won stretch ends.

namespace {

// Squared distance increment from centre c to centre c + 1 for component v:
// (v - (c + 8))^2 - (v - c)^2 = 64 - 16 (v - c), c the current centre.
inline int32_t stepup(int32_t v, int32_t centre) { return 64 - 16 * (v - centre); }

void layentry(uint8_t* table, uint32_t* dist, uint8_t index, uint32_t colour) {
  const int32_t r = static_cast<int32_t>((colour >> 16) & 255);
  const int32_t g = static_cast<int32_t>((colour >> 8) & 255);
  const int32_t b = static_cast<int32_t>(colour & 255);
  const int32_t home = b >> 3;
  for (int32_t rc = 0; rc < 32; ++rc) {
    const int32_t dr = r - (4 + 8 * rc);
    for (int32_t gc = 0; gc < 32; ++gc) {
      const int32_t dg = g - (4 + 8 * gc);
      const int32_t base = dr * dr + dg * dg;
      uint32_t* line = dist + (rc << 10 | gc << 5);
      uint8_t* cells = table + (rc << 10 | gc << 5);
      // Upward from the home cell, then downward from the one below it.
      const int32_t dbhome = b - (4 + 8 * home);
      bool won = false;
      int32_t d = base + dbhome * dbhome;
      for (int32_t bc = home; bc < 32; ++bc) {
        if (static_cast<uint32_t>(d) < line[bc]) {
          line[bc] = static_cast<uint32_t>(d);
          cells[bc] = index;
          won = true;
        } else if (won) {
          break;
        }
        d += stepup(b, 4 + 8 * bc);
      }
      bool wonbelow = false;
      d = base + dbhome * dbhome;
      for (int32_t bc = home - 1; bc >= 0; --bc) {
        d -= stepup(b, 4 + 8 * bc);
        if (static_cast<uint32_t>(d) < line[bc]) {
          line[bc] = static_cast<uint32_t>(d);
          cells[bc] = index;
          wonbelow = true;
        } else if (wonbelow || won) {
          // The won cells of a line are contiguous: once the home side won,
          // a loss next to it ends the line on this side too.
          break;
        }
      }
    }
  }
}

uint8_t* buildfromwords(const uint32_t* palette) {
  auto* table = static_cast<uint8_t*>(allocblock("inversetbl", 32768, memdefaultflags));
  if (table == nullptr) return nullptr;
  auto* dist = static_cast<uint32_t*>(allocblock("inversetmp", 32768 * 4, memdefaultflags));
  if (dist == nullptr) {
    freeblock(table);
    return nullptr;
  }
  std::memset(dist, 0xFF, 32768 * 4);
  std::memset(table, 0, 32768);
  for (int32_t i = 0; i < 256; ++i) {
    if (paletteinuse[i] != 0) layentry(table, dist, static_cast<uint8_t>(i), palette[i]);
  }
  freeblock(dist);
  return table;
}

}  // namespace

uint8_t* buildinversetable(const uint32_t* palette) {
  return palette != nullptr ? buildfromwords(palette) : nullptr;
}

uint8_t* buildinversetable6(const uint8_t* rgb6) {
  if (rgb6 == nullptr) return nullptr;
  uint32_t words[256];
  auto widen = [](uint8_t c) { return static_cast<uint32_t>((c * 255 + 32) / 63); };
  for (int32_t i = 0; i < 256; ++i) words[i] = argb(widen(rgb6[3 * i]), widen(rgb6[3 * i + 1]), widen(rgb6[3 * i + 2]));
  return buildfromwords(words);
}

uint8_t* buildinversetablergb(const uint8_t* rgb) {
  if (rgb == nullptr) return nullptr;
  uint32_t words[256];
  for (int32_t i = 0; i < 256; ++i) words[i] = argb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return buildfromwords(words);
}

uint8_t* buildinversetablecurrent() {
  freeinversetable();
  inversetable = buildfromwords(currentpalette);
  return inversetable;
}

void freeinversetable() {
  if (inversetable != nullptr) freeblock(inversetable);
  inversetable = nullptr;
}

void loaddefaultpalette() {
  for (int32_t i = 0; i < 256; ++i) {
    currentpalette[i] = argb(defaultpalette[3 * i], defaultpalette[3 * i + 1], defaultpalette[3 * i + 2]);
  }
  pushpalette(&displayrecord, 0, 256);
}

void resetpalette() {
  freeinversetable();
  for (int32_t i = 0; i < 256; ++i) {
    currentpalette[i] = argb(defaultpalette[3 * i], defaultpalette[3 * i + 1], defaultpalette[3 * i + 2]);
    paletteinuse[i] = i < 254 ? 1 : 0;
    shaperemaptable[i] = static_cast<uint8_t>(i);
  }
}
