// Whole-match speed with and without the sound system: one headless match
// from an installed data set's league (its exhibition teams, 300-second
// periods, line changes off), on the stepped clock, played silent (Arg 0)
// and with the full audio on the capture device, the play-by-play
// commentary at full volume included (Arg 1): the effects, the crowd, the
// announcer, the organ and the commentary's phrases and stream. The
// counter "ticks_per_s" is the rate of game ticks run; "phrases" the
// commentary's phrases said (0 for the silent match).
//
// The data set is the one zebor-mkdata writes (zebor_generate_data):
// $ZEBOR_BENCH_DATA, else mkdata-full/data under the working directory (the
// build tree the tests use). Its game part is copied to a scratch
// directory, since a match may write there; the CD part is read in place.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "match/gameloop.h"
#include "match/lineup.h"
#include "match/match.h"
#include "match/playgame.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/gamemain.h"
#include "shell/resfile.h"
#include "shell/rfasync.h"
#include "sound/commentary_testseam.h"
#include "sound/driver.h"

namespace {

namespace fs = std::filesystem;

// The installed game: the data set's CD part in place, its game part
// copied to a scratch directory (removed at the end).
class Installed {
 public:
  Installed() {
    const char* env = std::getenv("ZEBOR_BENCH_DATA");
    data_ = env && *env ? fs::path(env) : fs::current_path() / "mkdata-full" / "data";
    std::error_code ec;
    if (!fs::is_directory(data_ / "game", ec) || !fs::is_directory(data_ / "cd", ec)) return;
    std::string tmpl = (fs::temp_directory_path() / "zebor-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    scratch_ = tmpl;
    fs::copy(data_ / "game", scratch_ / "game", fs::copy_options::recursive, ec);
    good_ = !ec;
  }
  ~Installed() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  bool good() const { return good_; }
  fs::path game() const { return scratch_ / "game"; }
  fs::path cd() const { return data_ / "cd"; }

 private:
  fs::path data_, scratch_;
  bool good_ = false;
};

// The game block of the league's exhibition settings, and the resource
// table pointed at the installed directories. False when there is none.
bool buildgame(const Installed& home, db::GameInfo& block, uint32_t seed) {
  if (!plat::files_use_install(home.game().string(), home.cd().string())) return false;
  LINEUPInstallLeagueOps();
  DB_setDirectories(home.game().string(), home.cd().string());
  if (DB_init() != 0) return false;
  db::GameInfo* built = DB_constructGame(&block);
  DB_shutdown();
  if (!built) return false;
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "C:\\");
  std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "D:\\");
  gSettings.install_type = 1;
  for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
  block.game.seed = seed;
  block.game.rules = 0x8000;  // 300-second periods, line changes off
  return true;
}

// The sound system on a headless window and the capture device, the
// asynchronous reads started, everything at full volume.
bool opensound(uint32_t seed) {
  plat::backend_force(plat::Backend::headless);
  if (initwindow(640, 480, 0) == 0) return false;
  plat::audio_select(plat::AudioBackend::capture);
  if (sndinit(-1, -1) != 0) {
    closemainwindow();
    return false;
  }
  if (RFAsyncInit(kMainAsyncSlots) == 0) {
    sndexit();
    closemainwindow();
    return false;
  }
  gSettings.pbp_seed = static_cast<int32_t>(seed);
  gSettings.pbp_volume = 100;
  gSettings.rink_speech_volume = 100;
  return true;
}

void closesound() {
  RFAsyncShutdown();
  sndexit();
  closemainwindow();
}

int64_t phrasessaid() {
  int64_t n = 0;
  for (const std::string& c : commentarycalls()) n += c.rfind("say ", 0) == 0;
  return n;
}

void BM_MatchWithCommentary(benchmark::State& state) {
  static Installed home;
  if (!home.good()) {
    state.SkipWithError("no data set: run zebor_generate_data, or set ZEBOR_BENCH_DATA to a zebor-mkdata output");
    return;
  }
  initthreads();
  if (lowmemadr == nullptr) initmemdefault(kMainMemNodes, kMainMemLimit);
  memdefaultflags = MEM_VMM;
  const bool sound = state.range(0) != 0;
  auto block = std::make_unique<db::GameInfo>();
  int64_t ticks = 0, phrases = 0;
  uint32_t seed = 5;
  for (auto _ : state) {
    MatchResetAll();
    *block = db::GameInfo{};
    if (!buildgame(home, *block, seed++)) {
      state.SkipWithError("the installed league built no game");
      return;
    }
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    pggame = block.get();
    pgheadless = true;
    playsettings.currentmode = block->game.mode;
    PGPrepareGame();
    if (sound && !opensound(block->game.seed)) {
      state.SkipWithError("the sound system did not open");
      return;
    }
    commentarycalls().clear();
    PGPlayGame();
    ticks += glticks;
    if (sound) {
      phrases += phrasessaid();
      closesound();
    }
    MatchResetAll();
    stoptimer();
    plat::clock_shutdown();
  }
  if (sound && phrases == 0) state.SkipWithError("the commentary said nothing: the timing would not include it");
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["phrases"] = static_cast<double>(phrases);
}
BENCHMARK(BM_MatchWithCommentary)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
