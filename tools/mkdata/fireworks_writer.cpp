// The flash pictures of a firework burst.
#include "mkdata/fireworks_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mkdata {

namespace {

constexpr uint8_t kType8 = 0x7B;
constexpr uint8_t kPaletteRGB8 = 0x24;
// White to yellow to orange to a dark red: the ramp a flash fades along.
constexpr uint32_t kRamp[8] = {0xFFFFFF, 0xFFF8C0, 0xFFE060, 0xFFC020, 0xFF9010, 0xE06008, 0xA03004, 0x601802};
constexpr int32_t kRays = 12;

// Picture f (0-11): rays grow out to a radius of 3 + 1.1 f pixels while
// the core shrinks and everything darkens along the ramp.
std::vector<uint8_t> picture(int32_t f) {
  std::vector<uint8_t> px(static_cast<size_t>(kFlashSize * kFlashSize), kFlashClear);
  const double c = (kFlashSize - 1) / 2.0;
  const double radius = 3.0 + 1.1 * f;
  const double core = std::max(0.0, 4.0 - f / 3.0);
  for (int32_t y = 0; y < kFlashSize; ++y) {
    for (int32_t x = 0; x < kFlashSize; ++x) {
      const double dx = x - c, dy = y - c;
      const double r = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx) / (2 * std::numbers::pi) * kRays + f * 0.15;
      a -= std::floor(a);
      const bool onray = (a < 0.18 || a > 0.82) && r <= radius && r >= radius * 0.35;
      const bool incore = r <= core;
      if (!onray && !incore) continue;
      const int32_t shade = std::min(7, f / 2 + static_cast<int32_t>(r / std::max(radius, 1.0) * 3.0));
      px[static_cast<size_t>(y * kFlashSize + x)] = static_cast<uint8_t>(incore ? std::min(7, f / 3) : shade);
    }
  }
  return px;
}

}  // namespace

std::vector<MkShape> fireworks_flash_shapes() {
  std::vector<MkShape> shapes;
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = 8;
  pal.height = 1;
  pal.centrex = 8;
  for (uint32_t c : kRamp) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  shapes.push_back(pal);
  for (int32_t f = 0; f < kFlashFrames; ++f) {
    MkShape s;
    s.tag = "X" + std::to_string(f + 1);
    s.type = kType8;
    s.width = s.height = kFlashSize;
    s.centrex = s.centrey = kFlashSize / 2;
    // Side by side on the page, 32 columns apart.
    s.posx = (f % 8) * kFlashSize;
    s.posy = (f / 8) * kFlashSize;
    const std::vector<uint8_t> px = picture(f);
    s.rows = mk_shape_rows(kType8, kFlashSize, kFlashSize,
                           [&px](int32_t x, int32_t y) { return px[static_cast<size_t>(y * kFlashSize + x)]; });
    shapes.push_back(s);
  }
  return shapes;
}

bool fireworks_archive_entries(std::vector<ArchiveEntry>* out, std::string*) {
  out->push_back({"explo.fsh", mk_shape_file(fireworks_flash_shapes())});
  return true;
}

}  // namespace mkdata
