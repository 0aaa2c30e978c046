// The replay recorder's and player's costs: recording one tick (keyframes
// every 450 ticks included), writing one keyframe, a seek across one
// keyframe interval (450 ticks re-run), and resuming a saved game whose
// ring is full (every tick of the ring re-run, then the saved blocks put
// back). The match is a plain game's records with no animation banks, so a
// re-run tick costs the match logic without animation; the numbers compare
// the replay code with itself across changes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ai/anim.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "match/match.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

namespace {

db::GameInfo game;

// A fresh match: the plain game's blocks registered, an empty ring.
bool freshmatch() {
  static const bool memory = initmemman(700, 16 << 20, 0) > 0;
  if (!memory) return false;
  static const std::filesystem::path dir = [] {
    const auto d = std::filesystem::temp_directory_path() / "zebor-bench-replay";
    std::filesystem::create_directories(d / "USER");
    return d;
  }();
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", dir.c_str());
  gSettings.install_type = 0;
  plat::files_reset();
  RFSetupRoots();
  MatchResetAll();
  PGBuildPlainGame(game, 2, 3, 0, 77);
  pggame = &game;
  pgheadless = true;
  RPInit();
  ANInit(62, 0);
  ANSetClock(0);
  RPRegisterGameState();
  RPAllocRing(80000);
  MatchLinkRecords();
  LUInitObjects();
  return true;
}

int32_t clock = 0;

// One tick's input event with one controller, recorded.
void recordtick() {
  clock += kAnimUnitsPerTick;
  ANSetClock(clock);
  uint8_t* e = RPRecordBuffer();
  putmle(e, kRPTickInput | (10u << 16), 4);
  putmle(e + 4, 1, 2);
  putmle(e + 6, 4, 2);
  putmle(e + 8, kCtrlActive | (1u << kCtrlSlotShift) | static_cast<uint32_t>(clock & 15), 2);
  RPRecordTick();
}

void BM_RecordTick(benchmark::State& state) {
  if (!freshmatch()) return state.SkipWithError("no memory");
  clock = 0;
  RPStartRecording();
  for (auto _ : state) recordtick();
  RPFree();
}
BENCHMARK(BM_RecordTick);

void BM_WriteKeyframe(benchmark::State& state) {
  if (!freshmatch()) return state.SkipWithError("no memory");
  for (auto _ : state) RPWriteKeyframe();
  state.SetBytesProcessed(state.iterations() * (4 + RPRegisteredBytes()));
  RPFree();
}
BENCHMARK(BM_WriteKeyframe);

void BM_SeekOneKeyframeInterval(benchmark::State& state) {
  if (!freshmatch()) return state.SkipWithError("no memory");
  clock = 0;
  RPStartRecording();
  for (int i = 0; i < 1000; ++i) recordtick();
  RPSetPlayback(1);
  const int32_t target = RPRing().slots[0].time + kRPKeyframeStep - kAnimUnitsPerTick;
  for (auto _ : state) benchmark::DoNotOptimize(RPSeek(target));
  RPSetPlayback(0);
  RPFree();
}
BENCHMARK(BM_SeekOneKeyframeInterval)->Unit(benchmark::kMillisecond);

void BM_ResumeOverAFullRing(benchmark::State& state) {
  if (!freshmatch()) return state.SkipWithError("no memory");
  clock = 0;
  RPStartRecording();
  // Long enough for the ring to wrap: it then holds as many ticks as it can.
  for (int i = 0; i < 8000; ++i) recordtick();
  if (RPSaveFileNumbered(1, 1, "BENCH") != 1) return state.SkipWithError("cannot save");
  char dir[260] = "";
  RFBuildDirPath(dir, 2, 0);
  const std::string path = std::string(dir) + "ZEBOR001.GAM";
  for (auto _ : state) {
    if (RPResumeGame(path.c_str()) != 1) return state.SkipWithError("not resumed");
  }
  RPFree();
}
BENCHMARK(BM_ResumeOverAFullRing)->Unit(benchmark::kMillisecond);

}  // namespace
