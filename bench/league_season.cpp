// What a whole simulated season costs: the generated league's 1066 games
// simulated and stored by one SNSimToDay, then applied to the statistics by
// SNProcessResults, in a temporary directory with every file write included.
// Goal: at most 0.5 s on one core.
//
// SeasonSimToDay times the simulation batch alone, SeasonProcessResults the
// processing alone, SeasonWhole both.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "mkdata/league_writer.h"
#include "mkdata/writers.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

namespace fs = std::filesystem;

int32_t g_mode = 0;
int32_t g_league = 0;

// The data set's league files in a scratch directory and a season league of
// the 26 clubs on the master schedule, loaded.
struct SeasonLeague {
  fs::path root;
  bool ok = false;

  SeasonLeague() {
    root = fs::temp_directory_path() / ("zebor_bench_league_" + std::to_string(::getpid()));
    fs::remove_all(root);
    if (!mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), (root / "game").string(),
                                      (root / "cd").string(), nullptr))
      return;
    DB_setDirectories((root / "game").string() + "/", (root / "cd").string() + "/");
    DB_bindSettings(&g_mode, &g_league);
    LINEUPInstallLeagueOps();
    if (DB_init() != DB_OK || DB_setCurrentFile(nullptr, 1) != DB_OK || DB_loadLeague() != DB_OK) return;
    uint32_t size = 0, count = 0;
    void* master = DB_readChunk(db::kChunkSeasonSchedule, &size, &count);
    if (!master) return;
    std::vector<db::SchedGame> schedule(count);
    std::memcpy(schedule.data(), master, count * sizeof(db::SchedGame));
    DB_freeBlock(&master);

    db::LeagueHeader h{};
    h.rules = 0x20003;
    h.seed = 4242;
    h.flags = kLeagueSeason | kLHCreated | kLHTrades | kLHHeldHere;
    h.games = static_cast<int16_t>(count);
    h.seriesLength = 7;
    h.teams = 26;
    h.userSlot = kNoSlot;
    std::memset(h.bracket, 255, sizeof h.bracket);
    for (int i = 0; i < 26; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
    int number = 0;
    if (DB_createLeague("Bench league", &number, &h) != DB_OK) return;
    g_mode = kLeagueSeason;
    g_league = number;
    if (DB_setCurrentFile(nullptr, number) != DB_OK) return;
    DB_freeLeague();
    if (DB_loadLeague() != DB_OK) return;
    uint32_t cached = 0;
    db::SchedGame* s = DB_cachedSchedule(0, &cached);
    if (!s || cached < count) return;
    std::memcpy(s, schedule.data(), count * sizeof(db::SchedGame));
    ok = DB_saveLeague() == DB_OK;
  }
  ~SeasonLeague() {
    SNReset();
    DB_freeLeague();
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void runSeason(benchmark::State& state, bool simulate, bool process) {
  for (auto _ : state) {
    state.PauseTiming();
    SeasonLeague league;
    if (!league.ok) {
      state.SkipWithError("the league could not be made");
      return;
    }
    const uint16_t firstDay = LHSeasonSchedule(*LHLoaded())[0].day;
    if (!simulate && SNSimToDay(firstDay) != DB_OK) state.SkipWithError("simulation");
    state.ResumeTiming();
    if (simulate && SNSimToDay(firstDay) != DB_OK) state.SkipWithError("simulation");
    if (process && SNProcessResults() != DB_OK) state.SkipWithError("processing");
    state.PauseTiming();
    if (process && !LHPlayoffsStarted(*LHLoaded())) state.SkipWithError("the season did not end");
    state.ResumeTiming();
  }
}

void SeasonWhole(benchmark::State& state) { runSeason(state, true, true); }
void SeasonSimToDay(benchmark::State& state) { runSeason(state, true, false); }
void SeasonProcessResults(benchmark::State& state) { runSeason(state, false, true); }

BENCHMARK(SeasonWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SeasonSimToDay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SeasonProcessResults)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
