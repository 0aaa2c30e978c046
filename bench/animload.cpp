// Loading the animation banks at match set-up: the 16 banks of "ANIMS.VIV"
// read, checked and relocated, and every derived table built (AnimInfo, cue
// and contact frames, the 46 goalie catch points, the property table).
// The banks are the data set's own, generated once into a scratch directory.
#include <benchmark/benchmark.h>

#include "ai/animload.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "graphics/skeleton.h"
#include "match_data.h"
#include "platform/files.h"

namespace {

void BM_ANLLoadAll(benchmark::State& state) {
  static benchdata::MatchData data;
  if (!data.good()) {
    state.SkipWithError("no animation data");
    return;
  }
  initthreads();
  if (lowmemadr == nullptr) initmemman(700, 4 << 20, 0);
  plat::files_reset();
  plat::files_set_default_root(data.gamedata().string());
  setbigfile("PLYRCOMN.VIV");
  Skeleton* skeleton = loadskeleton("player", MEM_VMM);
  setbigfile(nullptr);
  if (!skeleton) {
    state.SkipWithError("no skeleton");
    return;
  }
  for (auto _ : state) {
    if (!ANLLoadFrom(skeleton, "ANIMS.VIV")) {
      state.SkipWithError(ANLLoadError());
      break;
    }
    state.PauseTiming();
    ANLFreeBanks();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.bankbytes()));
  freeskeleton(skeleton);
  plat::files_reset();
}
BENCHMARK(BM_ANLLoadAll)->Unit(benchmark::kMillisecond);

}  // namespace
