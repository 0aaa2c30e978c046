// Twiddled texture conversion of the PowerVR back end (see twiddle.h).
#include "graphics/powervr/twiddle.h"

#include <array>
#include <cstddef>
#include <utility>

#include "graphics/backend.h"

namespace {

// One 16-bit texel split into its channels, by layout.
struct Channels {
  // Alpha sits at index 0, then red, green and blue. The fields are wider than a texel needs so
  // that halve can add four texels before dividing: the largest sum is 4 * 31 = 124.
  std::array<uint32_t, 4> c{};
};

// In 1:5:5:5, 0x7C1F splits into {0, 31, 0, 31}.
Channels split(uint16_t t, bool is4444) {
  if (is4444) return {{{uint32_t{t} >> 12, (uint32_t{t} >> 8) & 15, (uint32_t{t} >> 4) & 15, uint32_t{t} & 15}}};
  return {{{uint32_t{t} >> 15, (uint32_t{t} >> 10) & 31, (uint32_t{t} >> 5) & 31, uint32_t{t} & 31}}};
}

uint16_t join(const Channels& ch, bool is4444) {
  if (is4444) return static_cast<uint16_t>(ch.c[0] << 12 | ch.c[1] << 8 | ch.c[2] << 4 | ch.c[3]);
  return static_cast<uint16_t>(ch.c[0] << 15 | ch.c[1] << 10 | ch.c[2] << 5 | ch.c[3]);
}

// The next smaller level of a side x side image.
std::vector<uint16_t> halve(const std::vector<uint16_t>& level, int32_t side, bool is4444) {
  const int32_t half = side / 2;
  std::vector<uint16_t> out(static_cast<std::size_t>(half * half));
  for (int32_t y = 0; y < half; ++y) {
    for (int32_t x = 0; x < half; ++x) {
      Channels sum;
      for (int32_t k = 0; k < 4; ++k) {
        // k / 2 picks the row and k % 2 the column of the 2 x 2 block. With side 4, x = 1 and y =
        // 0 this reads texels 2, 3, 6 and 7.
        const uint16_t t = level[static_cast<std::size_t>((2 * y + k / 2) * side + 2 * x + k % 2)];
        const Channels ch = split(t, is4444);
        for (std::size_t i = 0; i < 4; ++i) sum.c[i] += ch.c[i];
      }
      // The + 2 rounds to nearest, so a one-bit alpha becomes 1 when at least two of the four
      // texels have it set. The average never exceeds the field's maximum, which is why join needs
      // no masks.
      for (uint32_t& v : sum.c) v = (v + 2) / 4;
      out[static_cast<std::size_t>(y * half + x)] = join(sum, is4444);
    }
  }
  return out;
}

void twiddle(const std::vector<uint16_t>& level, int32_t side, std::vector<uint16_t>& out) {
  // Levels are appended, so each twiddled index counts from the end of the level before. For a
  // power-of-two side the indices cover 0 to side * side - 1 exactly once, leaving no gaps.
  const std::size_t base = out.size();
  out.resize(base + level.size());
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      out[base + PVRtwiddleindex(static_cast<uint32_t>(x), static_cast<uint32_t>(y))] =
          level[static_cast<std::size_t>(y * side + x)];
    }
  }
}

}  // namespace

// For x = 3 and y = 1, x gives bits 1 and 3 (10) and y gives bit 0 (1), so the index is 11.
uint32_t PVRtwiddleindex(uint32_t x, uint32_t y) {
  uint32_t index = 0;
  for (uint32_t bit = 0; bit < 16; ++bit) {
    index |= ((x >> bit) & 1u) << (2 * bit + 1);
    index |= ((y >> bit) & 1u) << (2 * bit);
  }
  return index;
}

bool PVRconverttexture(const uint16_t* pixels, int32_t side, int32_t format, bool mipmap,
                       std::vector<uint16_t>& out) {
  if (pixels == nullptr || (side != 32 && side != 64 && side != 128 && side != 256)) return false;
  if (format != HWFMT_1555 && format != HWFMT_565 && format != HWFMT_4444) return false;
  const bool is4444 = format == HWFMT_4444;
  std::vector<uint16_t> level(pixels, pixels + static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (uint16_t& t : level) {
    if (format == HWFMT_4444) t ^= 0xF000;
    // The top bit ends up 0 for every texel: 0xFFFF becomes 0x7FFF.
    if (format == HWFMT_565) t = static_cast<uint16_t>((t >> 11) << 10 | ((t >> 6) & 31) << 5 | (t & 31));
  }
  std::vector<uint16_t> result;
  twiddle(level, side, result);
  // s is the side of the level being halved, not of the one produced. Side 32 yields 16, 8, 4, 2
  // and 1, in all 1365 texels with the first level.
  for (int32_t s = side; mipmap && s > 1; s /= 2) {
    level = halve(level, s, is4444);
    twiddle(level, s / 2, result);
  }
  out = std::move(result);
  return true;
}
