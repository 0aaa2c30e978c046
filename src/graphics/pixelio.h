// Little-endian loads and stores of 16- and 32-bit pixels. Rows of shapes
// and windows are not aligned, so pixels are moved through memcpy; the
// engine runs on little-endian machines only, so the bytes are taken as
// they lie.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are stored little-endian");

inline uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void st16(uint8_t* p, uint32_t v) {
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
