// Synthesis toolkit (see synth.h).
#include "mkdata/synth.h"

#include <algorithm>

#include "cmn/maths.h"

namespace mkdata {

namespace {

Signal sized(int32_t count) { return Signal(static_cast<size_t>(std::max(count, 0))); }

}  // namespace

// Adds a constant step to the phase for each sample; the phase wraps at 2^32, one full turn, and
// its top 16 bits choose the place in the wave. At rate 8000, 1000000 millihertz give a step of
// 2^29, so turn16 runs 0, 8192, 16384 and repeats after eight samples. A rate of 0 or less gives
// silence of the requested length.
Signal syn_osc(Wave wave, int32_t count, int32_t rate, int64_t millihertz, int32_t amplitude) {
  Signal out = sized(count);
  if (rate <= 0) return out;
  // The phase is a 32-bit turn; the step is exact to 1 / 2^32 of a turn.
  const uint64_t step = static_cast<uint64_t>((static_cast<__int128>(std::max<int64_t>(millihertz, 0)) << 32) /
                                              (static_cast<int64_t>(rate) * 1000));
  uint32_t phase = 0;
  for (int32_t& s : out) {
    const int32_t turn16 = static_cast<int32_t>(phase >> 16);  // 0..65535
    int64_t v = 0;
    switch (wave) {
      case Wave::sine: v = (static_cast<int64_t>(fixsin(turn16)) * amplitude) >> 16; break;
      case Wave::square: v = turn16 < 32768 ? amplitude : -static_cast<int64_t>(amplitude); break;
      // Rises from -amplitude to just below amplitude: for 1000, the top is 32767 * 1000 >> 15 =
      // 999.
      case Wave::saw: v = (static_cast<int64_t>(turn16 - 32768) * amplitude) >> 15; break;
      case Wave::triangle: {
        const int64_t t = turn16 < 32768 ? turn16 : 65535 - turn16;  // 0..32767
        // The factor runs from -32767 to 32767, so both peaks are reached exactly and the wave
        // starts at -amplitude.
        v = ((t * 2 - 32767) * amplitude) / 32767;
        break;
      }
    }
    s = static_cast<int32_t>(v);
    // The cast drops whole turns only, which do not change the place in the wave.
    phase += static_cast<uint32_t>(step);
  }
  return out;
}

Signal syn_noise(int32_t count, uint32_t seed, int32_t amplitude) {
  Signal out = sized(count);
  // A xorshift state of 0 would stay 0 and give a constant instead of noise.
  uint32_t x = seed != 0 ? seed : 1;
  const int64_t a = std::max(amplitude, 0);
  for (int32_t& s : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // For amplitude 2 the modulus is 5, and the remainders 0..4 become -2..2.
    s = static_cast<int32_t>(static_cast<int64_t>(x % static_cast<uint64_t>(2 * a + 1)) - a);
  }
  return out;
}

// Both terms carry the factor 113, which keeps pi in integers. Rate 22050 and cutoff 1000 give
// (710000 << 16) / 3201650 = 14533. The divisor stays positive, and a cutoff of 0 gives 0.
int32_t syn_pole(int32_t rate, int32_t cutoffhz) {
  const int64_t w = 2 * 355 * static_cast<int64_t>(std::max(cutoffhz, 0));  // 2 pi fc x 113
  const int64_t r = 113 * static_cast<int64_t>(std::max(rate, 1));
  return static_cast<int32_t>((w << 16) / (r + w));
}

Signal syn_lowpass(const Signal& in, int32_t rate, int32_t cutoffhz) {
  const int64_t a = syn_pole(rate, cutoffhz);
  Signal out(in.size());
  int64_t y = 0;  // 16.16
  for (size_t i = 0; i < in.size(); ++i) {
    // The shift applies to the whole product. Keeping 16 fraction bits in y lets small differences
    // still move the output; with a = 32768, a steady input of 100 gives 50, then 75.
    y += ((static_cast<int64_t>(in[i]) << 16) - y) * a >> 16;
    out[i] = static_cast<int32_t>(y >> 16);
  }
  return out;
}

Signal syn_highpass(const Signal& in, int32_t rate, int32_t cutoffhz) {
  Signal out = syn_lowpass(in, rate, cutoffhz);
  for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] - out[i];
  return out;
}

Signal syn_adsr(int32_t count, int32_t attack, int32_t decay, int32_t sustain16, int32_t release) {
  Signal out = sized(count);
  const int64_t full = 65536;
  const int64_t sustain = std::clamp<int64_t>(sustain16, 0, full);
  const int64_t n = static_cast<int64_t>(out.size());
  const int64_t releasestart = std::max<int64_t>(n - std::max(release, 0), 0);
  for (int64_t i = 0; i < n; ++i) {
    int64_t level;
    if (i < attack) {
      // Counting from i + 1 makes the last attack sample full: attack 4 gives 16384, 32768, 49152,
      // 65536. With attack 0 this branch is not entered, so nothing is divided by zero; the same
      // holds for decay.
      level = full * (i + 1) / attack;
    } else if (i < static_cast<int64_t>(attack) + decay) {
      level = full - (full - sustain) * (i - attack + 1) / decay;
    } else {
      level = sustain;
    }
    // Release scales the level reached so far, so it may overlap attack or decay. With 10 samples
    // and release 4, the last four are scaled by 3/4, 2/4, 1/4 and 0.
    if (i >= releasestart) level = level * (n - i - 1) / std::max<int64_t>(n - releasestart, 1);
    out[static_cast<size_t>(i)] = static_cast<int32_t>(level);
  }
  return out;
}

Signal syn_apply(const Signal& in, const Signal& envelope) {
  Signal out(std::min(in.size(), envelope.size()));
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int32_t>((static_cast<int64_t>(in[i]) * envelope[i]) >> 16);
  return out;
}

Signal syn_mix(const std::vector<std::pair<const Signal*, int32_t>>& parts) {
  size_t n = 0;
  for (const auto& [signal, gain] : parts) n = std::max(n, signal->size());
  std::vector<int64_t> sum(n, 0);
  for (const auto& [signal, gain] : parts) {
    // A gain of 65536 leaves a signal unchanged and a negative one inverts it. Summing in 64 bits
    // means only the final total is clamped, so loud parts can still cancel out.
    for (size_t i = 0; i < signal->size(); ++i) sum[i] += (static_cast<int64_t>((*signal)[i]) * gain) >> 16;
  }
  Signal out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int32_t>(std::clamp<int64_t>(sum[i], INT32_MIN, INT32_MAX));
  return out;
}

std::vector<int16_t> syn_to16(const Signal& in) {
  std::vector<int16_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(in[i], -32768, 32767));
  return out;
}

}  // namespace mkdata
