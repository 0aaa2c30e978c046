// Speech codec throughput: seconds of speech the decoder delivers per
// second, once and streamed, in each set (the items are samples: divide the
// items per second by 22050), and the speed of the encoder that writes the
// data set's phrases (the same measure: samples of speech encoded a second).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "mkdata/speech_encoder.h"
#include "mkdata/testsignal.h"
#include "sound/speech.h"

namespace {

constexpr int32_t kSamples = 22050;  // one second

// A voiced-like test signal: a buzz through the decoder-independent
// generator's square and noise.
std::vector<int16_t> material() {
  std::vector<int16_t> s = mkdata::mk_square(kSamples, 147, 6000);
  const std::vector<int16_t> n = mkdata::mk_noise(kSamples, 5, 1500);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(s[i] / 2 + n[i]);
  return s;
}

const mkdata::SpeechEncoding& encoded() {
  static const mkdata::SpeechEncoding e = mkdata::mk_speech_encode(material());
  return e;
}

struct Area {
  alignas(16) std::array<std::byte, kSpeechArea> bytes{};
};

std::vector<mkdata::SpeechBuffer> g_buffers;
size_t g_next = 0;
int32_t supplier(const void** data, int32_t* samples, int32_t* bytes) {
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

// Arguments: set (0 float, 1 integer), kind (0 once, 1 streamed).
void BM_SpeechDecode(benchmark::State& state) {
  const bool integer = state.range(0) == 1;
  const bool streamed = state.range(1) == 1;
  const std::vector<uint8_t> bytes = mkdata::mk_speech_bytes(encoded());
  g_buffers = mkdata::mk_speech_buffers(encoded(), 1470);
  sndsetspeechsupplier(supplier);
  auto area = std::make_unique<Area>();
  std::vector<float> out(256);
  const SpeechSource source{bytes.data(), static_cast<int32_t>(bytes.size())};
  for (auto _ : state) {
    DecodeReadFn read = nullptr;
    DecodePositionFn position = nullptr;
    g_next = 0;
    if (streamed) {
      (integer ? spchstreammmx : spchstreamf)(area->bytes.data(), nullptr, 0, 0, 0, &read, &position);
    } else {
      (integer ? spchoncemmx : spchoncef)(area->bytes.data(), &source, kSamples, 0, 0, &read, &position);
    }
    for (int32_t at = 0; at < kSamples; at += 256) {
      void* buffer = out.data();
      read(area->bytes.data(), 256, &buffer);
      benchmark::DoNotOptimize(buffer);
    }
  }
  sndsetspeechsupplier(nullptr);
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SpeechDecode)->ArgsProduct({{0, 1}, {0, 1}});

void BM_SpeechEncode(benchmark::State& state) {
  const std::vector<int16_t> samples = material();
  for (auto _ : state) benchmark::DoNotOptimize(mkdata::mk_speech_encode(samples));
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SpeechEncode)->Unit(benchmark::kMillisecond);

}  // namespace
