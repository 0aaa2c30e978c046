// ADPCM throughput: frames per second through the XA and IMA block routines
// of each set (mono and stereo), and of the two encoders that write the
// data set's compressed sounds (they set its generation time).
#include <benchmark/benchmark.h>

#include <vector>

#include "mkdata/adpcm_encoder.h"
#include "mkdata/testsignal.h"
#include "sound/adpcmdecode.h"

namespace {

// 28 * 800 = 22400 frames, or 1.016 seconds at 22050 Hz.
constexpr int32_t kFrames = 28 * 800;  // about one second at 22050 Hz

std::vector<int16_t> signal(int32_t channels) {
  const auto tone = mkdata::mk_sine(kFrames, 73, 12000);
  // In stereo the tone is paired with noise, so the two channels carry different material; the
  // result then holds kFrames * 2 values, 44800 instead of 22400.
  return channels == 2 ? mkdata::mk_stereo(tone, mkdata::mk_noise(kFrames, 11, 6000)) : tone;
}

// Arguments: set (0 float, 1 integer), channels.
void BM_XaDecode(benchmark::State& state) {
  const bool integer = state.range(0) == 1;
  const auto channels = static_cast<int32_t>(state.range(1));
  mkdata::XaEncoderState st;
  // Encoding happens before the loop, so only decoding is timed. The channel count used here must
  // also pick the decoder below, since mono and stereo data go to separate routines.
  const std::vector<uint8_t> data = mkdata::mk_xa_encode(signal(channels), channels, st);
  std::vector<float> f(static_cast<size_t>(kFrames * channels));
  std::vector<int16_t> m(static_cast<size_t>(kFrames * channels));
  for (auto _ : state) {
    if (integer) {
      // A new run for each pass makes every pass decode the same data from its start, with nothing
      // carried over from the last one.
      XaBlockRun<int16_t> run;
      run.count = kFrames;
      run.input = data.data();
      run.output = m.data();
      channels == 2 ? xablockmmx16s(run) : xablockmmx16m(run);
    } else {
      XaBlockRun<float> run;
      run.count = kFrames;
      run.input = data.data();
      run.output = f.data();
      channels == 2 ? xablockf16s(run) : xablockf16m(run);
    }
    benchmark::DoNotOptimize(m.data());
    benchmark::DoNotOptimize(f.data());
  }
  // Items are frames, not single values: a stereo pass writes 44800 values but still counts 22400.
  state.SetItemsProcessed(state.iterations() * kFrames);
}
// The product gives four runs, each set once in mono and once in stereo.
BENCHMARK(BM_XaDecode)->ArgsProduct({{0, 1}, {1, 2}});

void BM_ImaDecode(benchmark::State& state) {
  const bool integer = state.range(0) == 1;
  const auto channels = static_cast<int32_t>(state.range(1));
  mkdata::ImaEncoderState st;
  const std::vector<uint8_t> data = mkdata::mk_ima_encode(signal(channels), channels, st);
  std::vector<float> f(static_cast<size_t>(kFrames * channels));
  std::vector<int16_t> m(static_cast<size_t>(kFrames * channels));
  for (auto _ : state) {
    ImaRun run;
    run.count = kFrames;
    run.data = data.data();
    // One run type serves both sets through an untyped output, so the buffer chosen here must
    // match the routine called below: 16-bit for the integer set, float for the other. The casts
    // give both arms of the conditional a common type.
    run.output = integer ? static_cast<void*>(m.data()) : static_cast<void*>(f.data());
    if (integer) {
      channels == 2 ? imadecmmx16s(run) : imadecmmx16m(run);
    } else {
      channels == 2 ? imadecf16s(run) : imadecf16m(run);
    }
    benchmark::DoNotOptimize(m.data());
    benchmark::DoNotOptimize(f.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ImaDecode)->ArgsProduct({{0, 1}, {1, 2}});

void BM_XaEncode(benchmark::State& state) {
  const auto channels = static_cast<int32_t>(state.range(0));
  const std::vector<int16_t> samples = signal(channels);
  for (auto _ : state) {
    // The state is passed to the encoder by name, so it is made anew inside the loop; each pass
    // then encodes the same input from the same starting point.
    mkdata::XaEncoderState st;
    benchmark::DoNotOptimize(mkdata::mk_xa_encode(samples, channels, st));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_XaEncode)->Arg(1)->Arg(2);

void BM_ImaEncode(benchmark::State& state) {
  const auto channels = static_cast<int32_t>(state.range(0));
  const std::vector<int16_t> samples = signal(channels);
  for (auto _ : state) {
    mkdata::ImaEncoderState st;
    benchmark::DoNotOptimize(mkdata::mk_ima_encode(samples, channels, st));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ImaEncode)->Arg(1)->Arg(2);

}  // namespace
