// Two overlays standing in for the heads-up display in the presentation
// benchmarks: a score bar of 200 x 24 (opaque body, transparent corners,
// four shadow rows below) at (20, 20) and a translucent panel of 150 x 90
// (an opaque frame, a transparent band) at (460, 360).
#pragma once

#include <cstdint>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/overlays.h"
#include "graphics/shapes.h"

namespace benchhud {

// An 8-bit shape of w x h whose pixel (x, y) is pixel(x, y); freed with
// freeblock; null when no memory.
template <typename F>
uint8_t* overlaybitmap(int32_t w, int32_t h, F pixel) {
  auto* s = static_cast<uint8_t*>(allocblock("benchhud", SHAPE_HEADER + w * h, MEM_VMM));
  if (s == nullptr) return nullptr;
  std::memset(s, 0, SHAPE_HEADER);
  s[0] = SHAPE_8;
  s[4] = static_cast<uint8_t>(w);
  s[5] = static_cast<uint8_t>(w >> 8);
  s[6] = static_cast<uint8_t>(h);
  s[7] = static_cast<uint8_t>(h >> 8);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s[SHAPE_HEADER + y * w + x] = pixel(x, y);
  return s;
}

inline uint8_t* scorebar() {
  return overlaybitmap(200, 24, [](int32_t x, int32_t y) -> uint8_t {
    if (y >= 20) return 254;
    return (x < 2 || x >= 198) && (y < 2 || y >= 18) ? 255 : 100;
  });
}

inline uint8_t* panel() {
  return overlaybitmap(150, 90, [](int32_t x, int32_t y) -> uint8_t {
    if (x == 0 || y == 0 || x == 149 || y == 89) return 5;
    return y >= 30 && y < 40 ? 255 : 250;
  });
}

// Lays both over the view (the panel's colour 250 a translucent blue).
inline void addoverlays(const uint8_t* bar, const uint8_t* panelbitmap) {
  const uint8_t blue[3] = {40, 60, 220};
  DMSetOverlayColour(250, 0x6000, blue);
  if (bar != nullptr) DMAddOverlay(20, 20, bar, OVF_TRANSPARENT | OVF_SHADOW);
  if (panelbitmap != nullptr) DMAddOverlay(460, 360, panelbitmap, OVF_TRANSLUCENT | OVF_TRANSPARENT);
}

}  // namespace benchhud
