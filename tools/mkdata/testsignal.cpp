// Deterministic test signals (see testsignal.h).
#include "mkdata/testsignal.h"

#include <algorithm>

#include "cmn/maths.h"

namespace mkdata {

namespace {

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

std::vector<int16_t> sized(int32_t count) { return std::vector<int16_t>(static_cast<size_t>(std::max(count, 0))); }

}  // namespace

// Taking i modulo the period first makes each period repeat exactly, without drift. With period
// 100, sample 25 gives (25 << 16) / 100 = 16384, a quarter turn.
std::vector<int16_t> mk_sine(int32_t count, int32_t period, int32_t amplitude) {
  std::vector<int16_t> out = sized(count);
  if (period <= 0) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    // The angle as a 16-bit turn, exact to the sample.
    const int64_t angle = (static_cast<int64_t>(i % static_cast<size_t>(period)) << 16) / period;
    out[i] = clamp16((static_cast<int64_t>(fixsin(static_cast<int32_t>(angle))) * amplitude) >> 16);
  }
  return out;
}

std::vector<int16_t> mk_square(int32_t count, int32_t period, int32_t amplitude) {
  std::vector<int16_t> out = sized(count);
  if (period <= 0) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    // Doubling the position avoids halving an odd period: period 5 gives three high samples and
    // two low ones.
    const bool high = static_cast<int64_t>(i % static_cast<size_t>(period)) * 2 < period;
    // Negating in 64 bits also works for the lowest int32 value. Amplitude 32768 clamps to 32767
    // when high but fits as -32768 when low.
    out[i] = clamp16(high ? amplitude : -static_cast<int64_t>(amplitude));
  }
  return out;
}

std::vector<int16_t> mk_ramp(int32_t count, int32_t start, int32_t slope) {
  std::vector<int16_t> out = sized(count);
  // The ramp stops at the 16-bit limit instead of wrapping: start 32000 and slope 500 give 32000,
  // 32500, 32767 and then stay there.
  for (size_t i = 0; i < out.size(); ++i) out[i] = clamp16(start + static_cast<int64_t>(slope) * static_cast<int64_t>(i));
  return out;
}

// The generator steps are those of syn_noise, so equal arguments give equal samples up to
// amplitude 32767. Beyond that, values over the 16-bit range are held at its limits.
std::vector<int16_t> mk_noise(int32_t count, uint32_t seed, int32_t amplitude) {
  std::vector<int16_t> out = sized(count);
  uint32_t x = seed != 0 ? seed : 1;
  const int64_t span = 2 * static_cast<int64_t>(std::max(amplitude, 0)) + 1;
  for (int16_t& sample : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    sample = clamp16(static_cast<int64_t>(x % static_cast<uint64_t>(span)) - std::max(amplitude, 0));
  }
  return out;
}

std::vector<int16_t> mk_impulse(int32_t count, int32_t at, int32_t amplitude) {
  std::vector<int16_t> out = sized(count);
  // A position outside the signal is no error; the result is then silent.
  if (at >= 0 && static_cast<size_t>(at) < out.size()) out[static_cast<size_t>(at)] = clamp16(amplitude);
  return out;
}

std::vector<int16_t> mk_stereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  // The longer side sets the length, and the shorter one is filled up with silence.
  const size_t frames = std::max(left.size(), right.size());
  std::vector<int16_t> out(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = i < left.size() ? left[i] : 0;
    out[2 * i + 1] = i < right.size() ? right[i] : 0;
  }
  return out;
}

std::vector<int8_t> mk_to8bit(const std::vector<int16_t>& samples) {
  std::vector<int8_t> out(samples.size());
  // The shift rounds down, not toward zero: 255 gives 0, but -1 gives -1.
  for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<int8_t>(samples[i] >> 8);
  return out;
}

}  // namespace mkdata
