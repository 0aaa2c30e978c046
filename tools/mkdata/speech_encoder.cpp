#include "mkdata/speech_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "sound/speech.h"

namespace mkdata {

void SpeechBitString::put(uint32_t value, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (count % 8 == 0) bytes.push_back(0);
    if (i < 32 && ((value >> i) & 1u) != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (1u << (count % 8)));
    ++count;
  }
}

void SpeechBitString::append(const SpeechBitString& other) {
  for (int64_t i = 0; i < other.count; ++i) put((other.bytes[static_cast<size_t>(i / 8)] >> (i % 8)) & 1u, 1);
}

namespace {

constexpr int32_t kOrder = kSpeechOrder;
constexpr int32_t kFrame = kSpeechFrame;
constexpr int32_t kSub = kSpeechSubframe;
// Samples of analysis before and after a frame.
constexpr int32_t kLookaround = 54;
// Excitation gain over the rms of the excitation still to code: mode 1 steps
// by the gain, mode 0 by twice the gain.
constexpr double kGainMode1 = 1.0;
constexpr double kGainMode0 = 0.55;
constexpr int32_t kLargestValue = 40;

// ---------------------------------------------------------------- analysis

// Reflection coefficients of samples [from, from + length) (zeros outside
// the input), Hamming-windowed, with a lag window and a little white noise
// so that the recursion stays well inside the unit circle.
std::array<double, kOrder> reflection(const std::vector<float>& input, int64_t from, int32_t length) {
  std::vector<double> w(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    const int64_t at = from + i;
    const double s = at >= 0 && at < static_cast<int64_t>(input.size()) ? input[static_cast<size_t>(at)] : 0.0;
    w[static_cast<size_t>(i)] = s * (0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (length - 1)));
  }
  std::array<double, kOrder + 1> r{};
  for (int32_t lag = 0; lag <= kOrder; ++lag) {
    double sum = 0;
    for (int32_t i = lag; i < length; ++i) sum += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i - lag)];
    // Gaussian lag window of about 80 Hz at 22050 Hz.
    const double g = 2.0 * std::numbers::pi * 80.0 / 22050.0 * lag;
    r[static_cast<size_t>(lag)] = sum * std::exp(-0.5 * g * g);
  }
  r[0] *= 1.0001;
  std::array<double, kOrder> k{};
  if (r[0] <= 1e-3) return k;
  std::array<double, kOrder> a{};
  double error = r[0];
  for (int32_t m = 0; m < kOrder; ++m) {
    double acc = r[static_cast<size_t>(m + 1)];
    for (int32_t i = 0; i < m; ++i) acc += a[static_cast<size_t>(i)] * r[static_cast<size_t>(m - i)];
    const double km = std::clamp(-acc / error, -0.999, 0.999);
    std::array<double, kOrder> before = a;
    for (int32_t i = 0; i < m; ++i) a[static_cast<size_t>(i)] = before[static_cast<size_t>(i)] + km * before[static_cast<size_t>(m - 1 - i)];
    a[static_cast<size_t>(m)] = km;
    k[static_cast<size_t>(m)] = km;
    error *= 1.0 - km * km;
    if (error <= 0) break;
  }
  return k;
}

// The index the decoder reads for coefficient j: 0..63 into the table for
// j < 4, 0..31 into its entries 16..47 for the rest. For the first, a
// coefficient of 0 takes index 0 when it is negative (the prefix code) and
// 32 otherwise.
uint32_t quantise(int32_t j, double k) {
  const int32_t lo = j < 4 ? 0 : 16;
  const int32_t hi = j < 4 ? 63 : 47;
  int32_t best = lo;
  double bestd = 1e9;
  for (int32_t i = lo; i <= hi; ++i) {
    const double d = std::fabs(spchquant[static_cast<size_t>(i)] - k);
    if (d < bestd - 1e-12) {
      best = i;
      bestd = d;
    }
  }
  if (j == 0 && (best == 0 || best == 32)) best = k < 0 ? 0 : 32;
  return static_cast<uint32_t>(best - lo);
}

struct FrameIndices {
  std::array<uint32_t, kOrder> index{};
  std::array<float, kOrder> target{};
};

FrameIndices analyse(const std::vector<float>& input, int32_t frame) {
  const int64_t from = int64_t{frame} * kFrame - kLookaround;
  const std::array<double, kOrder> k = reflection(input, from, kFrame + 2 * kLookaround);
  // A quiet frame codes mostly zeros, which the prefix code's runs make
  // cheap: it keeps mode 1 whatever its first coefficient.
  double energy = 0;
  for (int32_t i = 0; i < kFrame; ++i) energy += static_cast<double>(input[static_cast<size_t>(frame * kFrame + i)]) * input[static_cast<size_t>(frame * kFrame + i)];
  const bool quiet = energy < 64.0 * kFrame;
  FrameIndices f;
  for (int32_t j = 0; j < kOrder; ++j) {
    f.index[static_cast<size_t>(j)] = quantise(j, j == 0 && quiet ? std::min(k[0], -0.0) - 1e-9 : k[static_cast<size_t>(j)]);
    f.target[static_cast<size_t>(j)] = spchquant[f.index[static_cast<size_t>(j)] + (j < 4 ? 0u : 16u)];
  }
  return f;
}

// ---------------------------------------------------------------- the gain ladder

struct Ladder {
  uint32_t g = 0;
  uint32_t r = 0;
};

// The open-loop excitation rms of every sub-frame (through the quantised
// filters, no pitch), scaled as the search will scale it; the ladder starts
// at or below the quiet end and reaches the loud end.
Ladder fitladder(const std::vector<float>& input, const std::vector<FrameIndices>& frames) {
  std::vector<double> wanted;
  for (size_t f = 0; f < frames.size(); ++f) {
    std::array<float, kOrder> a{};
    spchlpc(frames[f].target.data(), a.data());
    const bool mode1 = frames[f].index[0] < 32;
    for (int32_t s = 0; s < 4; ++s) {
      double energy = 0;
      for (int32_t i = 0; i < kSub; ++i) {
        const int64_t n = static_cast<int64_t>(f) * kFrame + s * kSub + i;
        double e = input[static_cast<size_t>(n)];
        for (int32_t j = 0; j < kOrder; ++j) {
          if (n - 1 - j >= 0) e += a[static_cast<size_t>(j)] * input[static_cast<size_t>(n - 1 - j)];
        }
        energy += e * e;
      }
      const double rms = std::sqrt(energy / kSub);
      if (rms > 4.0) wanted.push_back(rms * (mode1 ? kGainMode1 : kGainMode0) * 0.7);
    }
  }
  Ladder l;
  if (wanted.empty()) return l;
  std::sort(wanted.begin(), wanted.end());
  const double quiet = wanted[wanted.size() / 20];
  const double loud = wanted.back();
  l.g = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(std::floor(quiet / 8.0)) - 1, 0, 15));
  const double gain0 = (l.g + 1.0) * 8.0;
  const double ratio = std::pow(std::max(loud / gain0, 1.0), 1.0 / 63.0);
  l.r = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(std::ceil((ratio - 1.04) / 0.001)), 0, 63));
  return l;
}

// ---------------------------------------------------------------- writing codes

// One value of the prefix code in a context; the context after it.
int32_t putvalue(SpeechBitString& b, int32_t context, int32_t v) {
  const int32_t n = std::abs(v);
  const uint32_t sign = v > 0 ? 1u : 0u;
  auto ones = [&b](int32_t count) {
    for (int32_t i = 0; i < count; ++i) b.put(1, 1);
  };
  if (n == 0) {
    b.put(0, 2);
    return 0;
  }
  if (context == 0 && n == 1) {
    b.put(v < 0 ? 0 : 1, 1);  // 01 is -1, 10 is 1 (in reading order)
    b.put(v < 0 ? 1 : 0, 1);
    return 0;
  }
  if (context == 1 && n <= 2) {
    b.put(n == 1 ? 0 : 1, 1);
    b.put(n == 1 ? 1 : 0, 1);
    b.put(sign, 1);
    return n == 1 ? 0 : 1;
  }
  if (n <= 6) {
    ones(context == 0 ? n : n - 1);
    b.put(0, 1);
    b.put(sign, 1);
    return 1;
  }
  ones(context == 0 ? 7 : 6);  // a large value
  b.put(0, 1);
  ones(n - 7);
  b.put(0, 1);
  b.put(sign, 1);
  return 1;
}

void putexcitation(SpeechBitString& b, int32_t mode, const std::array<int32_t, kSub>& e) {
  if (mode == 0) {
    for (int32_t v : e) {
      if (v == 0) {
        b.put(0, 1);
      } else {
        b.put(1, 1);
        b.put(v > 0 ? 1 : 0, 1);
      }
    }
    return;
  }
  int32_t context = 0;
  for (int32_t i = 0; i < kSub;) {
    int32_t zeros = 0;
    while (i + zeros < kSub && e[static_cast<size_t>(i + zeros)] == 0) ++zeros;
    if (zeros >= 7) {
      const int32_t run = std::min(zeros, 70);
      for (int32_t k = 0; k < (context == 0 ? 8 : 7); ++k) b.put(1, 1);
      b.put(static_cast<uint32_t>(run - 7), 6);
      context = 0;
      i += run;
      continue;
    }
    context = putvalue(b, context, e[static_cast<size_t>(i)]);
    ++i;
  }
}

// ---------------------------------------------------------------- one frame

struct Encoder {
  std::vector<float> input;  // padded to whole frames
  std::unique_ptr<SpeechState> decoder = std::make_unique<SpeechState>();

  // The output of one sample through the filter a from the outputs before it
  // (past[-1] the latest), as the decoder computes it.
  static float filter(const std::array<float, kOrder>& a, float x, const float* past) {
    float sum = a[0] * past[-1];
    for (int32_t j = 1; j < kOrder; ++j) sum += a[static_cast<size_t>(j)] * past[-1 - j];
    return std::fmin(std::fmax(x - sum, -kSpeechLimit), kSpeechLimit);
  }

  SpeechBitString encodeframe(int32_t f, const FrameIndices& target) {
    SpeechState& d = *decoder;
    const int32_t mode = target.index[0] < static_cast<uint32_t>(d.threshold) ? 1 : 0;
    // The coefficients of the four groups, as the decoder will step them.
    std::array<std::array<float, kOrder>, 4> a{};
    std::array<float, kOrder> k = d.k;
    std::array<float, kOrder> step{};
    for (size_t j = 0; j < kOrder; ++j) step[j] = (target.target[j] - d.k[j]) * 0.25f;
    for (size_t g = 0; g < 4; ++g) {
      for (size_t j = 0; j < kOrder; ++j) k[j] += step[j];
      spchlpc(k.data(), a[g].data());
    }
    auto groupof = [](int32_t n) { return static_cast<size_t>(n < 36 ? n / 12 : 3); };

    // Outputs: the decoder's memory (oldest first), then this frame's.
    std::array<float, kOrder + kFrame> y{};
    for (int32_t j = 0; j < kOrder; ++j) y[static_cast<size_t>(j)] = d.memory[static_cast<size_t>(kOrder - 1 - j)];
    std::array<float, kFrame> x{};  // the frame's excitation
    const float* s = input.data() + static_cast<ptrdiff_t>(f) * kFrame;

    SpeechBitString b;
    b.put(target.index[0], 6);
    for (size_t j = 1; j < 4; ++j) b.put(target.index[j], 6);
    for (size_t j = 4; j < kOrder; ++j) b.put(target.index[j], 5);

    for (int32_t sub = 0; sub < 4; ++sub) {
      const int32_t base = sub * kSub;
      // The ideal excitation: what would make the output the input, with
      // the outputs before this sub-frame as they are and the input after.
      std::array<float, kSub> ideal{};
      {
        std::array<float, kOrder + kSub> past{};
        for (int32_t j = 0; j < kOrder; ++j) past[static_cast<size_t>(j)] = y[static_cast<size_t>(base + j)];
        for (int32_t i = 0; i < kSub; ++i) {
          const auto& ai = a[groupof(base + i)];
          const float* p = past.data() + kOrder + i;
          float sum = ai[0] * p[-1];
          for (int32_t j = 1; j < kOrder; ++j) sum += ai[static_cast<size_t>(j)] * p[-1 - j];
          ideal[static_cast<size_t>(i)] = s[base + i] + sum;
          past[static_cast<size_t>(kOrder + i)] = s[base + i];
        }
      }
      auto source = [&](int32_t at) -> float {
        if (at >= kSpeechHistory) return x[static_cast<size_t>(at - kSpeechHistory)];
        return at >= 0 ? d.history[static_cast<size_t>(at)] : 0.0f;
      };
      // Pitch: the lag (never before the history) and gain that best
      // predict the ideal excitation from the past excitation.
      uint32_t bestbits = 0;
      double bestscore = 0, bestgain = 0;
      const int32_t maxbits = std::min(255, 216 + kSub * sub);
      for (int32_t lagbits = 0; lagbits <= maxbits; ++lagbits) {
        const int32_t lag = 216 + kSub * sub - lagbits;
        double corr = 0, energy = 0;
        for (int32_t i = 0; i < kSub; ++i) {
          const double p = source(lag + i);
          corr += p * ideal[static_cast<size_t>(i)];
          energy += p * p;
        }
        if (corr > 0 && energy > 1e-6 && corr * corr / energy > bestscore) {
          bestscore = corr * corr / energy;
          bestbits = static_cast<uint32_t>(lagbits);
          bestgain = corr / energy;
        }
      }
      const auto pitchindex = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(std::lround(bestgain * 15.0)), 0, 15));
      const float pitchgain = static_cast<float>(pitchindex) / 15.0f;
      const int32_t lag = 216 + kSub * sub - static_cast<int32_t>(bestbits);
      // Excitation gain from what the pitch leaves.
      double rest = 0;
      for (int32_t i = 0; i < kSub; ++i) {
        const double v = ideal[static_cast<size_t>(i)] - pitchgain * source(lag + i);
        rest += v * v;
      }
      const double wanted = std::sqrt(rest / kSub) * (mode == 1 ? kGainMode1 : kGainMode0);
      uint32_t gainindex = 0;
      double bestdistance = 1e30;
      for (uint32_t gi = 0; gi < 64; ++gi) {
        const double distance = std::fabs(std::log(d.gains[gi]) - std::log(std::max(wanted, 1e-3)));
        if (distance < bestdistance) {
          bestdistance = distance;
          gainindex = gi;
        }
      }
      const float gain = d.gains[gainindex];
      // The values, sample by sample: each makes the output as near the
      // input as its code allows.
      std::array<int32_t, kSub> e{};
      for (int32_t i = 0; i < kSub; ++i) {
        const int32_t n = base + i;
        const auto& an = a[groupof(n)];
        const float* past = y.data() + kOrder + n;
        float predicted = an[0] * past[-1];
        for (int32_t j = 1; j < kOrder; ++j) predicted += an[static_cast<size_t>(j)] * past[-1 - j];
        const float pitch = pitchgain * source(lag + i);
        const double u = (static_cast<double>(s[n]) + predicted - pitch) / gain;
        int32_t v;
        if (mode == 1) {
          v = static_cast<int32_t>(std::clamp<double>(std::nearbyint(u), -kLargestValue, kLargestValue));
        } else {
          v = u >= 1.0 ? 2 : (u <= -1.0 ? -2 : 0);
        }
        e[static_cast<size_t>(i)] = v;
        x[static_cast<size_t>(n)] = pitch + gain * static_cast<float>(v);
        y[static_cast<size_t>(kOrder + n)] = filter(an, x[static_cast<size_t>(n)], past);
      }
      b.put(bestbits, 8);
      b.put(pitchindex, 4);
      b.put(gainindex, 6);
      putexcitation(b, mode, e);
    }
    // Closed loop: the game's decoder reads the frame back, and its state is
    // the state the next frame starts from.
    spchstart(d.bits, b.bytes.data(), b.bytes.data() + b.bytes.size());
    spchframe(d, 0);
    return b;
  }
};

}  // namespace

SpeechEncoding mk_speech_encode(const std::vector<int16_t>& samples) {
  SpeechEncoding out;
  out.samples = static_cast<int32_t>(samples.size());
  const int32_t frames = static_cast<int32_t>((samples.size() + kFrame - 1) / kFrame);
  Encoder enc;
  enc.input.assign(static_cast<size_t>(frames) * kFrame, 0.0f);
  std::transform(samples.begin(), samples.end(), enc.input.begin(), [](int16_t v) { return static_cast<float>(v); });
  std::vector<FrameIndices> targets;
  for (int32_t f = 0; f < frames; ++f) targets.push_back(analyse(enc.input, f));
  const Ladder ladder = fitladder(enc.input, targets);
  out.header.put(0, 1);   // full rate
  out.header.put(0, 4);   // threshold 32
  out.header.put(ladder.g, 4);
  out.header.put(ladder.r, 6);
  spcheader(out.header.bytes.data(), out.header.bytes.data() + out.header.bytes.size(), *enc.decoder);
  for (int32_t f = 0; f < frames; ++f) out.frames.push_back(enc.encodeframe(f, targets[static_cast<size_t>(f)]));
  return out;
}

std::vector<uint8_t> mk_speech_bytes(const SpeechEncoding& encoding) {
  SpeechBitString all = encoding.header;
  for (const SpeechBitString& f : encoding.frames) all.append(f);
  return all.bytes;
}

std::vector<SpeechBuffer> mk_speech_buffers(const SpeechEncoding& encoding, int32_t samplesperbuffer) {
  std::vector<SpeechBuffer> out;
  const int32_t per = std::max(samplesperbuffer, 1);
  size_t frame = 0;
  for (int32_t first = 0; first < encoding.samples; first += per) {
    const int32_t count = std::min(per, encoding.samples - first);
    SpeechBitString b;
    b.put(first == 0 ? 1 : 0, 8);
    if (first == 0) b.append(encoding.header);
    while (frame < encoding.frames.size() && static_cast<int64_t>(frame) * kFrame < int64_t{first} + count) {
      b.append(encoding.frames[frame++]);
    }
    out.push_back({b.bytes, count});
  }
  return out;
}

BankSample mk_speech_sample(const std::vector<int16_t>& samples) {
  BankSample s;
  s.bits = 16;
  s.channels = 1;
  s.codec = kCodecSpeech;
  s.samplerate = 22050;
  s.length = static_cast<int32_t>(samples.size());
  s.data = mk_speech_bytes(mk_speech_encode(samples));
  return s;
}

}  // namespace mkdata
