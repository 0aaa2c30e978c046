// The sample chain's throughput: frames per second through one channel's
// chain (decode, resample, mix into the mix buffer, output conversion and
// clear of each piece) per set, sample layout, resampler quality and step;
// and the reverb per 256-frame piece.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "mkdata/testsignal.h"
#include "mmx_probe.h"
#include "sound/soundmath.h"
#include "sound/stages.h"

namespace {

// Arguments: set (0 float, 1 integer), layout flag, quality bias, step.
void BM_ChannelChain(benchmark::State& state) {
  g_benchmmx = static_cast<int32_t>(state.range(0));
  const auto layout = static_cast<int32_t>(state.range(1));
  const auto bias = static_cast<int32_t>(state.range(2));
  const auto step = static_cast<uint32_t>(state.range(3));
  cpusetprobe(&kBenchMmxProbe);
  StageTable table;
  auto buffers = std::make_unique<StageBuffers>();
  sndstagesstart(table, *buffers);
  cpusetprobe(nullptr);

  // A second of a looped 16-bit or 8-bit sound.
  const bool stereo = layout == kLayout8Stereo || layout == kLayout16Stereo;
  const std::vector<int16_t> mono = mkdata::mk_sine(44100, 100, 20000);
  const std::vector<int16_t> samples16 = stereo ? mkdata::mk_stereo(mono, mkdata::mk_noise(44100, 5, 8000)) : mono;
  const std::vector<int8_t> samples8 = mkdata::mk_to8bit(samples16);
  const void* data = layout >= kLayout16Mono ? static_cast<const void*>(samples16.data())
                                             : static_cast<const void*>(samples8.data());
  ChainSound sound{layout, kCodecPlain, kPlayMemory, data, 44100, 0, 44099};
  ChannelStages channel;
  if (sndopenchain(table, channel, sound, bias, step, 100, 80, 0, 0) != 0) {
    state.SkipWithError("the chain did not open");
    return;
  }
  std::vector<int16_t> device(2 * kPieceFrames);
  for (auto _ : state) {
    sndrenderpiece(table, channel, kPieceFrames, 0, nullptr);
    table.converters[3](kPieceFrames, table.mixbuffer, device.data());
    table.clear(table.mixbuffer, 2 * kPieceFrames);
    benchmark::DoNotOptimize(device.data());
  }
  state.SetItemsProcessed(state.iterations() * kPieceFrames);
  state.SetLabel(std::string(g_benchmmx ? "integer" : "float") + (bias > 25 ? " interpolating" : " nearest"));
}

void chainargs(benchmark::internal::Benchmark* b) {
  for (int64_t set : {0, 1}) {
    for (int64_t layout : {1, 2, 4, 8}) {
      for (int64_t bias : {0, 50}) {
        if (set == 1 && bias == 0) continue;  // the integer set has one resampler for both
        for (int64_t step : {0x10000, 0xB000, 0x18000}) b->Args({set, layout, bias, step});
      }
    }
  }
  b->ArgNames({"set", "layout", "bias", "step"});
}
BENCHMARK(BM_ChannelChain)->Apply(chainargs);

void BM_ReverbPiece(benchmark::State& state) {
  // Lines for 22050 Hz: the smallest primes not below rate x 0.1, 0.07,
  // 0.049 and 0.0343.
  sndreverblines({2207, 1543, 1087, 757});
  const std::vector<int16_t> noise = mkdata::mk_noise(kPieceFrames, 9, 10000);
  std::vector<float> piece(kPieceFrames);
  for (auto _ : state) {
    for (int32_t i = 0; i < kPieceFrames; ++i) piece[static_cast<size_t>(i)] = noise[static_cast<size_t>(i)];
    sndreverbprocess(kPieceFrames, piece.data());
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetItemsProcessed(state.iterations() * kPieceFrames);
  sndreverbreset();
}
BENCHMARK(BM_ReverbPiece);

}  // namespace
