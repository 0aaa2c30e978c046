// The announcer's speech writer: synthesis (espeak-ng), the arena colour and
// the speech encoder over a few rink clips. The items are samples of speech
// written; the counter "speech_s_per_s" is the seconds of speech written
// per second of work (60 divided by it: the seconds of work per minute of
// speech).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mkdata/announcer_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/speech_encoder.h"

namespace {

const std::vector<std::string> kLines = {"Harbour Haven goal, scored by", "number 17,", "Aaron Berglund,",
                                         "two minutes for tripping.", "One minute remaining in the second period."};

// Arguments: 0 synthesis only, 1 synthesis, colour and encoding.
void BM_AnnouncerWriter(benchmark::State& state) {
  if (!mkdata::mk_espeak_available()) {
    state.SkipWithError("espeak-ng is not installed");
    return;
  }
  const bool encode = state.range(0) == 1;
  int64_t samples = 0;
  for (auto _ : state) {
    for (const std::string& line : kLines) {
      std::vector<int16_t> s;
      mkdata::mk_espeak_say(line, "en", &s);
      if (encode) {
        s = mkdata::mk_arena_voice(s);
        benchmark::DoNotOptimize(mkdata::mk_clip_patch(mkdata::mk_speech_sample(s)));
      }
      samples += static_cast<int64_t>(s.size());
    }
  }
  state.SetItemsProcessed(samples);
  state.counters["speech_s_per_s"] = benchmark::Counter(static_cast<double>(samples) / 22050.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnnouncerWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
