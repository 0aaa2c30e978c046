// What a season of post-game updates costs now that every league write goes
// through a whole-file image and an atomic replace: 1066 games on 82 game
// days, each game adding its record (SGD) to the league file and its
// statistics to the loaded records, and each day storing the statistics.
//
// SeasonGroupedByDay stores a day's game records and statistics as one group
// (one file written per day); SeasonGamePerWrite writes every game record
// on its own and the day's statistics as one group afterwards. The counters
// give the files written and the bytes written over the season.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mkdata/league_writer.h"
#include "mkdata/writers.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/leaguestats.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTeams = 26;
constexpr int kDays = 82;
constexpr int kGamesPerDay = 13;

int32_t g_mode = 0;
int32_t g_league = 0;

// The data set's league files in a scratch directory, one league made.
struct SeasonFiles {
  fs::path root;
  int league = 0;
  bool ok = false;

  SeasonFiles() {
    root = fs::temp_directory_path() / ("zebor_bench_season_" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::string why;
    if (!mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), (root / "game").string(),
                                      (root / "cd").string(), &why))
      return;
    DB_setDirectories((root / "game").string() + "/", (root / "cd").string() + "/");
    DB_bindSettings(&g_mode, &g_league);
    if (DB_init() != DB_OK) return;
    db::LeagueHeader h{};
    h.flags = 3;
    h.teams = kTeams;
    for (int i = 0; i < kTeams; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
    if (DB_createLeague("Bench season", &league, &h) != DB_OK) return;
    g_mode = 3;
    g_league = league;
    ok = DB_setCurrentFile(nullptr, league) == DB_OK && DB_loadLeague() == DB_OK &&
         DB_LoadLeagueStats() == DB_OK;
  }
  ~SeasonFiles() {
    DB_FreeLeagueStats();
    DB_freeLeague();
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Game g of the season: a fixed pairing, a score and twenty dressed players
// a side taken from the teams' roster ranges.
db::SGD gameRecord(int g) {
  db::SGD s{};
  s.present = 1;
  s.homeTeam = static_cast<uint8_t>(g % kTeams);
  s.awayTeam = static_cast<uint8_t>((g * 7 + 3) % kTeams == s.homeTeam ? (g + 1) % kTeams : (g * 7 + 3) % kTeams);
  s.day = static_cast<uint16_t>(280 + g / kGamesPerDay);
  s.stars[0] = s.stars[1] = s.stars[2] = 255;
  const int team[2] = {s.homeTeam, s.awayTeam};
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < db::kDressed; ++i)
      s.playerNumber[side][i] = static_cast<int16_t>(team[side] * 28 + i);
  return s;
}

void runSeason(benchmark::State& state, bool groupDays) {
  int64_t files = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SeasonFiles season;
    if (!season.ok) {
      state.SkipWithError("the league files could not be made");
      return;
    }
    state.ResumeTiming();
    for (int day = 0; day < kDays; ++day) {
      if (groupDays) DB_beginWrites();
      for (int k = 0; k < kGamesPerDay; ++k) {
        const int g = day * kGamesPerDay + k;
        const db::SGD s = gameRecord(g);
        DB_UpdateSGD(&s, 0);
        if (DB_writeGameRecord(0, &s, static_cast<uint32_t>(g)) != DB_OK) state.SkipWithError("game record");
        if (!groupDays) {
          ++files;
          bytes += DB_headerOf(season.league)->fileSize;
        }
      }
      if (DB_SaveLeagueStats() != DB_OK) state.SkipWithError("statistics");
      if (groupDays && DB_endWrites(true) != DB_OK) state.SkipWithError("day");
      ++files;
      bytes += DB_headerOf(season.league)->fileSize;
    }
  }
  state.counters["files_per_season"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kAvgIterations);
  state.counters["MB_per_season"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kAvgIterations);
}

void SeasonGroupedByDay(benchmark::State& state) { runSeason(state, true); }
void SeasonGamePerWrite(benchmark::State& state) { runSeason(state, false); }

BENCHMARK(SeasonGroupedByDay)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(SeasonGamePerWrite)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
