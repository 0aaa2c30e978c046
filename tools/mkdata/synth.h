// A small synthesis toolkit for the data set's effect and crowd sounds:
// oscillators, seeded noise, one-pole filters, envelopes and a mixer down to
// 16 bits. Everything is integer arithmetic (the sine is the engine's
// fixed-point one), so the same arguments give the same samples on every
// machine and the data set stays byte-for-byte reproducible.
//
// A Signal holds samples in 16-bit units with headroom (int32), so that
// sums may pass full scale before the final mix clamps them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace mkdata {

using Signal = std::vector<int32_t>;

enum class Wave { sine, square, saw, triangle };

// count samples of a wave at frequency millihertz for a sample rate, peak
// amplitude, starting at phase 0.
Signal syn_osc(Wave wave, int32_t count, int32_t rate, int64_t millihertz, int32_t amplitude);
// Uniform noise in -amplitude..amplitude from a 32-bit xorshift (seed 0
// counts as 1).
Signal syn_noise(int32_t count, uint32_t seed, int32_t amplitude);

// The one-pole coefficient (16.16) of a cutoff for a rate:
// 2 pi fc / (rate + 2 pi fc), with pi as 355/113.
int32_t syn_pole(int32_t rate, int32_t cutoffhz);
// One-pole low-pass and its complement, the high-pass (x - low-pass).
Signal syn_lowpass(const Signal& in, int32_t rate, int32_t cutoffhz);
Signal syn_highpass(const Signal& in, int32_t rate, int32_t cutoffhz);

// A linear attack-decay-sustain-release envelope of count samples in 16.16
// (65536 = full): attack to full, decay to sustain, held, then release to 0
// over the last release samples.
Signal syn_adsr(int32_t count, int32_t attack, int32_t decay, int32_t sustain16, int32_t release);
// Each sample scaled by the envelope (16.16); the shorter length wins.
Signal syn_apply(const Signal& in, const Signal& envelope);

// The sum of each signal times its gain (16.16), as long as the longest.
Signal syn_mix(const std::vector<std::pair<const Signal*, int32_t>>& parts);
// Clamped to 16 bits.
std::vector<int16_t> syn_to16(const Signal& in);

}  // namespace mkdata
