// The built-in 256-colour palette, loaded when the display first opens and
// by the engine start-up; the data set's writer uses the same table for the
// shapes it draws in palette indices.
//
//   0-15    the sixteen classic text-mode colours (components 0, 84, 168, 252)
//   16-31   a grey ramp falling from 252 to 32
//   32-223  twelve ramps of sixteen, light to dark: red, orange, yellow,
//           yellow-green, green, cyan, azure, blue, violet, magenta, brown, tan
//   224-255 a grey ramp 0, 8, 16, ..., 240, then 255
#pragma once

#include <array>
#include <cstdint>

namespace defaultpal {

struct Rgb {
  uint8_t r, g, b;
};

constexpr std::array<Rgb, 16> kTextColours = {{{0, 0, 0},       {0, 0, 168},     {0, 168, 0},     {0, 168, 168},
                                               {168, 0, 0},     {168, 0, 168},   {168, 84, 0},    {168, 168, 168},
                                               {84, 84, 84},    {84, 84, 252},   {84, 252, 84},   {84, 252, 252},
                                               {252, 84, 84},   {252, 84, 252},  {252, 252, 84},  {252, 252, 252}}};

// The full colour of each ramp; a ramp runs from a light tint of it down to
// a dark shade.
constexpr std::array<Rgb, 12> kRampColours = {{{255, 0, 0},     {255, 128, 0},  {255, 255, 0},  {160, 255, 0},
                                               {0, 255, 0},     {0, 255, 255},  {0, 128, 255},  {0, 0, 255},
                                               {128, 0, 255},   {255, 0, 255},  {150, 90, 40},  {210, 180, 140}}};

constexpr uint8_t rampcomponent(uint8_t full, int step) {
  // Steps 0-3 lighten towards white, 4 is the full colour, 5-15 darken.
  if (step < 4) return static_cast<uint8_t>(full + (255 - full) * (4 - step) / 5);
  return static_cast<uint8_t>(full * (20 - step) / 16);
}

constexpr std::array<uint8_t, 768> make() {
  std::array<uint8_t, 768> t{};
  auto put = [&t](int i, int r, int g, int b) {
    t[3 * i] = static_cast<uint8_t>(r);
    t[3 * i + 1] = static_cast<uint8_t>(g);
    t[3 * i + 2] = static_cast<uint8_t>(b);
  };
  for (int i = 0; i < 16; ++i) put(i, kTextColours[i].r, kTextColours[i].g, kTextColours[i].b);
  for (int i = 0; i < 16; ++i) {
    const int v = 252 - (i * 220 + 7) / 15;  // 252 down to 32
    put(16 + i, v, v, v);
  }
  for (int ramp = 0; ramp < 12; ++ramp) {
    const Rgb c = kRampColours[ramp];
    for (int s = 0; s < 16; ++s) {
      put(32 + ramp * 16 + s, rampcomponent(c.r, s), rampcomponent(c.g, s), rampcomponent(c.b, s));
    }
  }
  for (int i = 0; i < 31; ++i) put(224 + i, 8 * i, 8 * i, 8 * i);
  put(255, 255, 255, 255);
  return t;
}

}  // namespace defaultpal

// Red, green, blue of entries 0..255, 8 bits a component.
inline constexpr std::array<uint8_t, 768> defaultpalette = defaultpal::make();
