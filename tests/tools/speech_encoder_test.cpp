// The speech encoder, decoded back through the game's speech decoder:
// generated signals (pulse trains through a fixed all-pole filter at
// several pitches, silence, noise) keep their energy and spectral envelope
// within the bounds stated here, every stream parses without the decoder's
// guard cases, stream buffers decode as the once form, and the same input
// gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "mkdata/speech_encoder.h"
#include "mkdata/testsignal.h"
#include "sound/speech.h"

namespace {

// ---------------------------------------------------------------- decoding

struct Area {
  alignas(16) std::array<std::byte, kSpeechArea> bytes{};
};

// The float set's once decoder over the bytes, length samples.
std::vector<float> decodeonce(const std::vector<uint8_t>& bytes, int32_t length) {
  auto area = std::make_unique<Area>();
  const SpeechSource source{bytes.data(), static_cast<int32_t>(bytes.size())};
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;
  spchoncef(area->bytes.data(), &source, length, 0, 0, &read, &position);
  std::vector<float> out(static_cast<size_t>(length) + 256);
  for (int32_t at = 0; at < length; at += 256) {
    void* buffer = out.data() + at;
    EXPECT_EQ(read(area->bytes.data(), 256, &buffer), 0);
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

std::vector<mkdata::SpeechBuffer> g_buffers;
size_t g_next = 0;
int32_t buffers(const void** data, int32_t* samples, int32_t* bytes) {
  if (g_next >= g_buffers.size()) {
    *data = nullptr;
    *samples = *bytes = 0;
    return 1;
  }
  const mkdata::SpeechBuffer& b = g_buffers[g_next++];
  *data = b.bytes.data();
  *samples = b.samples;
  *bytes = static_cast<int32_t>(b.bytes.size());
  return 0;
}

std::vector<float> decodestream(const std::vector<mkdata::SpeechBuffer>& stream, int32_t length) {
  g_buffers = stream;
  g_next = 0;
  sndsetspeechsupplier(buffers);
  auto area = std::make_unique<Area>();
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;
  spchstreamf(area->bytes.data(), nullptr, 0, 0, 0, &read, &position);
  std::vector<float> out(static_cast<size_t>(length) + 300);
  for (int32_t at = 0; at < length; at += 300) {
    void* buffer = out.data() + at;
    EXPECT_EQ(read(area->bytes.data(), 300, &buffer), 0);
  }
  sndsetspeechsupplier(nullptr);
  out.resize(static_cast<size_t>(length));
  return out;
}

// Walks a once stream field by field as the decoder reads it, checking that
// no sub-frame 0 reaches before the history and that the frames end within
// the data. The number of frames walked.
int32_t walk(const std::vector<uint8_t>& bytes, int32_t frames) {
  auto state = std::make_unique<SpeechState>();
  spcheader(bytes.data(), bytes.data() + bytes.size(), *state);
  SpeechBits& b = state->bits;
  for (int32_t f = 0; f < frames; ++f) {
    const uint32_t i0 = spchtake(b, 6);
    const int32_t mode = static_cast<int32_t>(i0) < state->threshold ? 1 : 0;
    for (int32_t j = 0; j < 3; ++j) spchtake(b, 6);
    for (int32_t j = 0; j < 8; ++j) spchtake(b, 5);
    for (int32_t s = 0; s < 4; ++s) {
      const uint32_t lagbits = spchtake(b, 8);
      if (s == 0) {
        EXPECT_LE(lagbits, 216u) << "frame " << f << ": a lag before the history";
      }
      spchtake(b, 4);
      spchtake(b, 6);
      std::array<float, 118> e{};
      spchexcite(*state, mode, e.data() + 5, 1);
    }
  }
  // Bits consumed: whole bytes taken minus the valid bits still held.
  const int64_t consumed = (b.next - bytes.data()) * 8 - b.valid;
  EXPECT_LE(consumed, static_cast<int64_t>(bytes.size()) * 8) << "the frames run past the data";
  return frames;
}

// ---------------------------------------------------------------- measures

double energy(const std::vector<float>& v) {
  double e = 0;
  for (float x : v) e += static_cast<double>(x) * x;
  return e;
}
double energy(const std::vector<int16_t>& v) {
  double e = 0;
  for (int16_t x : v) e += static_cast<double>(x) * x;
  return e;
}

// Energy of 8 bands of 1378 Hz each, averaged over 256-sample blocks (a
// Hann-windowed DFT).
std::array<double, 8> bands(const std::vector<double>& v) {
  std::array<double, 8> out{};
  constexpr int32_t kN = 256;
  for (size_t at = 0; at + kN <= v.size(); at += kN) {
    for (int32_t bin = 1; bin < kN / 2; ++bin) {
      std::complex<double> sum = 0;
      for (int32_t i = 0; i < kN; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kN);
        sum += w * v[at + static_cast<size_t>(i)] * std::polar(1.0, -2 * std::numbers::pi * bin * i / kN);
      }
      out[static_cast<size_t>(bin * 8 / (kN / 2))] += std::norm(sum);
    }
  }
  return out;
}

std::vector<double> todouble(const std::vector<int16_t>& v) { return {v.begin(), v.end()}; }
std::vector<double> todouble(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// ---------------------------------------------------------------- signals

// A pulse train of a period through a fixed all-pole filter (two resonances
// near 700 Hz and 1900 Hz, like a vowel).
std::vector<int16_t> vowel(int32_t count, int32_t period, double amplitude) {
  const double r1 = 0.97, f1 = 700.0 / 22050.0, r2 = 0.94, f2 = 1900.0 / 22050.0;
  const std::array<double, 4> a = {-2 * r1 * std::cos(2 * std::numbers::pi * f1) - 2 * r2 * std::cos(2 * std::numbers::pi * f2),
                                   r1 * r1 + r2 * r2 + 4 * r1 * r2 * std::cos(2 * std::numbers::pi * f1) * std::cos(2 * std::numbers::pi * f2),
                                   -2 * r1 * r2 * (r1 * std::cos(2 * std::numbers::pi * f2) + r2 * std::cos(2 * std::numbers::pi * f1)),
                                   r1 * r1 * r2 * r2};
  std::vector<double> y(static_cast<size_t>(count) + 4, 0.0);
  for (int32_t n = 0; n < count; ++n) {
    const double x = n % period == 0 ? 1.0 : 0.0;
    double v = x;
    for (size_t j = 0; j < 4; ++j) v -= a[j] * y[static_cast<size_t>(n) + 3 - j];
    y[static_cast<size_t>(n) + 4] = v;
  }
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; ++n) out[static_cast<size_t>(n)] = static_cast<int16_t>(std::lround(y[static_cast<size_t>(n) + 4] / peak * amplitude));
  return out;
}

struct RoundTrip {
  std::vector<int16_t> input;
  mkdata::SpeechEncoding encoding;
  std::vector<uint8_t> bytes;
  std::vector<float> output;
};

RoundTrip roundtrip(const std::vector<int16_t>& input) {
  RoundTrip r;
  r.input = input;
  r.encoding = mkdata::mk_speech_encode(input);
  r.bytes = mkdata::mk_speech_bytes(r.encoding);
  r.output = decodeonce(r.bytes, static_cast<int32_t>(input.size()));
  return r;
}

// The bounds every voiced and noisy round trip keeps: decoded energy within
// 2 dB of the input's, and in every band that holds at least 1/1000 of the
// input's strongest band, the band energy within 4 dB.
void expectfollows(const RoundTrip& r, double banddb) {
  const double in = energy(r.input), out = energy(r.output);
  const double db = 10 * std::log10(out / in);
  EXPECT_LT(std::fabs(db), 2.0) << "energy " << db << " dB";
  const std::array<double, 8> bi = bands(todouble(r.input));
  const std::array<double, 8> bo = bands(todouble(r.output));
  const double strongest = *std::max_element(bi.begin(), bi.end());
  for (size_t k = 0; k < 8; ++k) {
    if (bi[k] < strongest * 1e-3) continue;
    const double d = 10 * std::log10(bo[k] / bi[k]);
    EXPECT_LT(std::fabs(d), banddb) << "band " << k << ": " << d << " dB";
  }
}

// ---------------------------------------------------------------- round trips

class SpeechVowel : public ::testing::TestWithParam<int32_t> {};
INSTANTIATE_TEST_SUITE_P(Periods, SpeechVowel, ::testing::Values(110, 150, 201, 290, 360),
                         [](const auto& info) { return "period_" + std::to_string(info.param); });

TEST_P(SpeechVowel, PulseTrainThroughAFilterKeepsEnergyAndEnvelope) {
  const RoundTrip r = roundtrip(vowel(22050, GetParam(), 12000));
  expectfollows(r, 4.0);
  // The waveform itself follows: at least 10 dB signal to noise.
  double noise = 0;
  for (size_t i = 0; i < r.input.size(); ++i) {
    const double d = r.output[i] - r.input[i];
    noise += d * d;
  }
  EXPECT_GT(10 * std::log10(energy(r.input) / noise), 10.0);
  walk(r.bytes, static_cast<int32_t>(r.encoding.frames.size()));
}

TEST(SpeechEncoder, NoiseKeepsEnergyAndEnvelope) {
  const RoundTrip r = roundtrip(mkdata::mk_noise(11025, 77, 6000));
  expectfollows(r, 4.0);
  walk(r.bytes, static_cast<int32_t>(r.encoding.frames.size()));
}

TEST(SpeechEncoder, SilenceStaysSilentAndCheap) {
  const RoundTrip r = roundtrip(std::vector<int16_t>(22050, 0));
  for (float v : r.output) ASSERT_EQ(v, 0.0f);
  // Zero runs: a second of silence takes well under 2 bits a sample.
  EXPECT_LT(r.bytes.size(), 22050u / 8);
  walk(r.bytes, static_cast<int32_t>(r.encoding.frames.size()));
}

TEST(SpeechEncoder, TheSameInputGivesTheSameBytes) {
  const std::vector<int16_t> input = vowel(5000, 170, 9000);
  EXPECT_EQ(mkdata::mk_speech_bytes(mkdata::mk_speech_encode(input)), mkdata::mk_speech_bytes(mkdata::mk_speech_encode(input)));
  EXPECT_NE(mkdata::mk_speech_bytes(mkdata::mk_speech_encode(input)),
            mkdata::mk_speech_bytes(mkdata::mk_speech_encode(vowel(5000, 171, 9000))));
}

TEST(SpeechEncoder, FramesAndLengths) {
  EXPECT_EQ(mkdata::mk_speech_encode({}).frames.size(), 0u);
  EXPECT_EQ(mkdata::mk_speech_encode(std::vector<int16_t>(432, 5)).frames.size(), 1u);
  EXPECT_EQ(mkdata::mk_speech_encode(std::vector<int16_t>(433, 5)).frames.size(), 2u);
  const mkdata::BankSample s = mkdata::mk_speech_sample(std::vector<int16_t>(1000, 0));
  EXPECT_EQ(s.codec, 8);
  EXPECT_EQ(s.bits, 16);
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.length, 1000);
  EXPECT_EQ(s.data, mkdata::mk_speech_bytes(mkdata::mk_speech_encode(std::vector<int16_t>(1000, 0))));
}

TEST(SpeechEncoder, StreamBuffersDecodeAsTheOnceForm) {
  const std::vector<int16_t> input = vowel(6000, 133, 10000);
  const mkdata::SpeechEncoding e = mkdata::mk_speech_encode(input);
  const std::vector<float> once = decodeonce(mkdata::mk_speech_bytes(e), 6000);
  for (int32_t per : {1470, 432, 500, 7000}) {
    const std::vector<mkdata::SpeechBuffer> stream = mkdata::mk_speech_buffers(e, per);
    ASSERT_EQ(stream.front().bytes.front(), 1);
    int32_t total = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(stream[i].bytes.front(), 0) << i;
      }
      total += stream[i].samples;
    }
    EXPECT_EQ(total, 6000);
    EXPECT_EQ(decodestream(stream, 6000), once) << per << " samples a buffer";
  }
}

}  // namespace
