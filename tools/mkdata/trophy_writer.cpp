#include "mkdata/trophy_writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kType16 = 0x78;

uint32_t rgb565(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  const auto v = static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  return v == 0 ? 0x0821 : v;  // never the transparent black
}

struct Metal {
  int32_t r, g, b;
};
constexpr Metal kMetals[3] = {{230, 190, 60}, {200, 205, 215}, {190, 120, 70}};

// Trophy n: the form (cup with handles, tall bowl, plaque on a column or
// wide dish) and the metal follow from n, sizes vary a little.
MkShape trophy(int32_t n) {
  const int32_t form = n % 4;
  const Metal m = kMetals[n % 3];
  const int32_t w = 70 + (n * 7) % 30;
  const int32_t h = 100 + (n * 13) % 40;
  const int32_t base = 14, stem = h / 5;
  const int32_t cx = w / 2;
  MkShape s;
  char tag[8];
  std::snprintf(tag, sizeof tag, "tr%02d", static_cast<int>(n + 1));
  s.tag = tag;
  s.type = kType16;
  s.width = w;
  s.height = h;
  s.rows = mk_shape_rows(kType16, w, h, [&](int32_t x, int32_t y) -> uint32_t {
    const int32_t dx = x - cx;
    // Shading across the metal: lighter on the left.
    const int32_t shade = 40 - (x * 80) / std::max(w, 1);
    const auto metal = [&](int32_t extra) { return rgb565(m.r + shade + extra, m.g + shade + extra, m.b + shade + extra); };
    if (y >= h - base) return std::abs(dx) < w / 2 - 2 ? rgb565(50, 35, 25) : 0u;       // the base
    if (y >= h - base - stem) return std::abs(dx) < 5 + (y - (h - base - stem)) / 3 ? metal(-20) : 0u;  // the stem
    const int32_t top = h - base - stem;  // the body stands above the stem
    const int32_t half = w / 2 - 10;
    switch (form) {
      case 0: {  // cup with handles
        const int32_t r = half * (top - y) / std::max(top, 1) + half / 3;
        if (std::abs(dx) < std::min(r, half)) return metal(0);
        if (y > top / 5 && y < top * 3 / 5 && std::abs(dx) >= half && std::abs(dx) < half + 8 &&
            (std::abs(dx) >= half + 4 || y < top / 5 + 4 || y > top * 3 / 5 - 4))
          return metal(-30);
        return 0u;
      }
      case 1: {  // tall bowl, narrow at the stem
        const int32_t r = half * y / std::max(top, 1);
        const int32_t rr = half - r / 2;
        return std::abs(dx) < std::max(rr, 6) ? metal(10) : 0u;
      }
      case 2: {  // plaque on a column, with a star
        if (y < top * 2 / 3 && std::abs(dx) < half) {
          const int32_t sy = y - top / 3;
          return std::abs(dx) + std::abs(sy) < half / 2 ? rgb565(250, 250, 250) : metal(-10);
        }
        return std::abs(dx) < 6 ? metal(-20) : 0u;
      }
      default: {  // wide dish
        const int32_t dy = y - top / 2;
        return dx * dx * 4 / 9 + dy * dy * 4 < half * half ? metal(5) : 0u;
      }
    }
  });
  return s;
}

}  // namespace

std::vector<MkShape> mk_trophies() {
  std::vector<MkShape> out;
  for (int32_t n = 0; n < kTrophyCount; ++n) out.push_back(trophy(n));
  return out;
}

bool write_trophies(const MkContext& ctx) {
  const FileEntry& entry = kRFFiles[static_cast<size_t>(kTrophyRow)];
  const int32_t big = RFRowArchive(kTrophyRow);
  const fs::path target =
      big != 0 ? mk_archive_staging(ctx, big) / entry.name : mk_dir_path(ctx, entry.location) / entry.name;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  const std::vector<MkShape> shapes = mk_trophies();
  return mk_write_shape_file(target, shapes, MkPack::none);
}

}  // namespace mkdata
