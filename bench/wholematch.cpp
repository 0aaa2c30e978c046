// Whole-match speed in game ticks per second: one headless match of two
// plain rosters from the opening face-off to the result, on the stepped
// clock, for a few rules words (300-second periods with line changes off;
// 600-second periods with penalties called and automatic line changes).
// The counter "ticks_per_s" is the rate of game ticks run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "match/gameloop.h"
#include "match/match.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "platform/clock.h"
#include "match_data.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

namespace {

using benchdata::MatchData;

void BM_WholeMatch(benchmark::State& state) {
  static MatchData data;
  if (!data.good()) {
    state.SkipWithError("no animation data");
    return;
  }
  initthreads();
  if (lowmemadr == nullptr) initmemman(700, 4 << 20, 0);
  auto block = std::make_unique<db::GameInfo>();
  const uint32_t rules = static_cast<uint32_t>(state.range(0));
  int64_t ticks = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    benchdata::startplainmatch(data, *block, 2, 3, rules, seed++);
    PGPlayGame();
    ticks += glticks;
    benchdata::endplainmatch();
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
// 300-second periods, line changes off; 600-second periods (rules bits
// 16-17 = 1), penalty frequency 3 and automatic line changes (bits 9-10 = 2).
BENCHMARK(BM_WholeMatch)->Arg(0)->Arg(0x10403)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
