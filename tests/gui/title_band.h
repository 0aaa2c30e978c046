// Screen captures without the title band. The band's letters shimmer on
// the wall clock, not on the stepped one, so its pixels differ between two
// runs of the same input on a busy machine; comparisons of whole screens
// leave it out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace guitest {

// The capture with the band's rows (above y 68) blackened. The capture is
// a 640 x 480, 24-bit, bottom-up image behind an 18-byte header; others
// come back as they are. Bytes is a byte string or vector.
template <typename Bytes>
Bytes withouttitleband(Bytes tga) {
  constexpr size_t kHeader = 18, kWidth = 640, kHeight = 480, kBand = 68;
  if (tga.size() < kHeader + kWidth * kHeight * 3 || tga[0] != 0) return tga;
  for (size_t y = 0; y < kBand; ++y) {
    const size_t row = kHeight - 1 - y;
    std::fill_n(tga.begin() + static_cast<std::ptrdiff_t>(kHeader + row * kWidth * 3), kWidth * 3,
                typename Bytes::value_type{0});
  }
  return tga;
}

}  // namespace guitest
