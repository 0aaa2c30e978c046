// Fuzz target for adding a game record into the statistics records. The
// input is a game record (608 bytes, as stored in a league file) followed by
// starting bytes for the records it is added into and a team's counters and
// event log; every field may hold any value. Nothing may read or write out
// of bounds, and no counter may overflow.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "match/gamestats.h"
#include "shell/leaguecache.h"
#include "shell/leaguestats.h"

namespace {

// Copies as many input bytes as there are into the object, zero-filling.
template <typename T>
void take(const uint8_t*& data, size_t& size, T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const size_t n = std::min(size, sizeof(T));
  if (n != 0) std::memcpy(static_cast<void*>(out), data, n);
  data += n;
  size -= n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  db::SGD game;
  take(data, size, &game);
  db::SeasonStats season;
  db::CareerStats career;
  db::TeamStatsRecord team[2];
  take(data, size, &season);
  take(data, size, &career);
  take(data, size, &team[0]);
  team[1] = team[0];
  TeamGameStats counters;
  take(data, size, &counters);
  std::vector<GameEvent> log(kEventLogCapacity);
  for (GameEvent& e : log) take(data, size, &e);

  const int playoff = game.present & 1;
  for (int s = 0; s < 2; ++s) {
    DB_addTeamGame(&game.summary[s], &game.summary[1 - s], &team[s], playoff, s, game.day,
                   s ? game.homeTeam : game.awayTeam);
    for (int i = 0; i < db::kDressed; ++i) {
      db::SeasonStats ps = season;
      db::CareerStats pc = career;
      if (i < 18)
        DB_addSkaterGame(game.playerStats[s][i], &ps, &pc, playoff, s, game.day, game.awayTeam,
                         game.summary[s].goals, game.summary[1 - s].goals);
      else
        DB_addGoalieGame(game.playerStats[s][i], &ps, &pc, playoff, s, game.day, game.awayTeam,
                         game.summary[s].goals, game.summary[1 - s].goals);
    }
    db::TeamSummary summary;
    DB_buildTeamSummary(&counters, &summary, log.data(), game.playerNumber[s][0], s);
  }
  return 0;
}
