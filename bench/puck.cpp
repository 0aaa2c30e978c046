// Game ticks per second with the puck's collisions and the players against
// the boards: a whole headless match of two plain rosters on the stepped
// clock (the match set-up, the animation banks generated for the run), and
// the collision work alone, a loose puck ricocheting round the rink while
// the 13 animated objects press into the boards and the nets.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ai/anim.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "match/boards.h"
#include "match/gameloop.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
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

void BM_HeadlessMatchTicks(benchmark::State& state) {
  static MatchData data;
  if (!data.good()) {
    state.SkipWithError("no animation data");
    return;
  }
  initthreads();
  if (lowmemadr == nullptr) initmemman(700, 4 << 20, 0);
  auto block = std::make_unique<db::GameInfo>();
  int64_t ticks = 0;
  for (auto _ : state) {
    benchdata::startplainmatch(data, *block, 2, 3, 0, 12345);
    PGPlayGame();
    ticks += glticks;
    benchdata::endplainmatch();
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessMatchTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

// The collision work of one tick without the rest of the match.
void BM_PuckAndBoardsTick(benchmark::State& state) {
  MatchResetAll();
  LUInitObjects();
  for (int n = 0; n < kNumAnimated; ++n) {
    GameObject& o = gameobjects[n];
    o.position = n == kReferee ? -1 : static_cast<int16_t>(1 + n % 6);
    o.radius = 72.0f;
    o.speed = 20.0f;
  }
  GameObject& puck = gameobjects[kPuck];
  puck.radius = 12.0f;
  puck.carrier = -1;
  int64_t ticks = 0;
  for (auto _ : state) {
    // A puck that never slows, skaters pushed into the boards, the corners
    // and the nets by turns.
    puck.speed = 60.0f;
    PAPhysicsStep(&puck);
    PKUpdate();
    for (int n = 0; n < kNumAnimated; ++n) {
      GameObject& o = gameobjects[n];
      const int32_t k = static_cast<int32_t>((ticks + n) % 64);
      const float a = static_cast<float>(k) * 0.0982f;
      o.startx = 1900.0f * std::sin(a);
      o.startz = 4600.0f * std::cos(a);
      o.x = o.startx * 1.05f;
      o.z = o.startz * 1.05f;
      o.vx = o.x - o.startx;
      o.vz = o.z - o.startz;
      o.ix = static_cast<int32_t>(o.x);
      o.iz = static_cast<int32_t>(o.z);
      matchparts.COLBoards(&o);
      COLBoardProximity(&o);
      COLNetProximity(&o);
      COLCornerZone(&o);
    }
    COLDepthSort();
    ++ticks;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  MatchResetAll();
}
BENCHMARK(BM_PuckAndBoardsTick);

}  // namespace
