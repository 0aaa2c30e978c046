// Deterministic test signals as signed 16-bit samples: the sound tests build
// sample arrays from them, and the sound encoders and content generators use
// them for their material. The same arguments give the same samples on every
// machine: everything is integer arithmetic or the engine's fixed-point sine.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata {

// amplitude x sin(2 pi i / period), from the engine's 16.16 sine (period > 0).
std::vector<int16_t> mk_sine(int32_t count, int32_t period, int32_t amplitude);
// +amplitude for the first half of each period, -amplitude for the second.
std::vector<int16_t> mk_square(int32_t count, int32_t period, int32_t amplitude);
// start, start + slope, start + 2 slope, ... clamped to 16 bits.
std::vector<int16_t> mk_ramp(int32_t count, int32_t start, int32_t slope);
// Uniform noise in -amplitude..amplitude from a 32-bit xorshift seeded by seed
// (a seed of 0 counts as 1).
std::vector<int16_t> mk_noise(int32_t count, uint32_t seed, int32_t amplitude);
// amplitude at index at, zero elsewhere.
std::vector<int16_t> mk_impulse(int32_t count, int32_t at, int32_t amplitude);

// Interleaves two channels into stereo frames (left, right); the shorter
// channel is padded with zeros.
std::vector<int16_t> mk_stereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right);
// The upper bytes of 16-bit samples: the same signal as signed 8-bit data.
std::vector<int8_t> mk_to8bit(const std::vector<int16_t>& samples);

}  // namespace mkdata
