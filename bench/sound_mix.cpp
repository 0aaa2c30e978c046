// The mixer's cost: the time to mix one second of output through
// sndmixcallback with N looping voices, per stage set, resampler quality,
// output rate, source layout (mono or stereo, 22050 Hz, played a semitone
// up so that no voice runs at a step of 1.0) and with the reverb fed or idle.
// Output is 16-bit stereo; the update side (100 Hz) is not part of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "mkdata/testsignal.h"
#include "mmx_probe.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

// Arguments: voices, set (0 float, 1 integer), quality (0 low, 1 high),
// output rate, source (0 mono, 1 stereo), reverb (0 idle, 1 fed).
void BM_MixOneSecond(benchmark::State& state) {
  const auto voices = static_cast<int32_t>(state.range(0));
  g_benchmmx = static_cast<int32_t>(state.range(1));
  const bool high = state.range(2) != 0;
  const auto rate = static_cast<int32_t>(state.range(3));
  const bool stereo = state.range(4) != 0;
  const bool reverb = state.range(5) != 0;
  const int32_t format = kLayout16Stereo | (rate == 44100 ? 0x2000 : 0x800);

  sndresetvoices();
  sndsetqualitybias(high ? 100 : -100);
  cpusetprobe(&kBenchMmxProbe);
  const int32_t started = sndmixerstart(format, sndvoicereleased);
  cpusetprobe(nullptr);
  if (started != 0) {
    state.SkipWithError("mixer start refused");
    return;
  }
  sndsetoutputrate(rate);
  // The reverb has lines only up to 22050 Hz; above, it stays idle.
  if (reverb && sndreverbsetup(rate) != 0) {
    state.SkipWithError("no reverb lines at this rate");
    return;
  }

  const std::vector<int16_t> mono = mkdata::mk_sine(22050, 220, 6000);
  const std::vector<int16_t> samples = stereo ? mkdata::mk_stereo(mono, mkdata::mk_noise(22050, 5, 3000)) : mono;
  ChainSound sound{stereo ? kLayout16Stereo : kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 22050, 0,
                   22049};
  const uint32_t step = sndpitchstep(100, 22050, rate);
  for (int32_t i = 0; i < voices; ++i) {
    if (sndchannelopen(i, sound, 22050, step, 100, 90, reverb ? 100 : 0) != 0) {
      state.SkipWithError("channel open refused");
      return;
    }
  }
  std::vector<int16_t> out(static_cast<size_t>(rate) * 2);
  // Past the start ramps, so that the measured second mixes whole blocks.
  sndmixcallback(out.data(), 256);
  for (auto _ : state) {
    sndmixcallback(out.data(), rate);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = voices;
  state.SetItemsProcessed(state.iterations() * rate);
  sndresetvoices();
}

void MixArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"voices", "integer", "high", "rate", "stereo", "reverb"});
  for (int64_t voices : {1, 4, 8, 16}) {
    for (int64_t set : {0, 1}) {
      for (int64_t high : {0, 1}) {
        for (int64_t rate : {22050, 44100}) {
          for (int64_t stereo : {0, 1}) {
            b->Args({voices, set, high, rate, stereo, 0});
            if (rate == 22050) b->Args({voices, set, high, rate, stereo, 1});
          }
        }
      }
    }
  }
}

BENCHMARK(BM_MixOneSecond)->Apply(MixArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
