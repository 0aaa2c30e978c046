/*
 * Turns a league's type and settings into its list of games and writes that list to the season
 * schedule chunk. Season leagues take their games from the cached master schedule, rewritten from
 * team numbers to league slots, while group stages are generated round by round. A playoffs-only
 * league gets no games here, just its bracket slots. SEASBuildSchedule reads the shared
 * SEASTemplate and SEASState, so slotTeam, games, teams and the meetings choice must be set before
 * it runs.
 */
#include "league/schedule.h"

#include <algorithm>
#include <array>

#include "league/creation.h"
#include "league/leaguerecords.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using db::SchedGame;

namespace {

constexpr int kMasterTeams = 26;

SchedGame groupGame(int home, int away, int day) {
  SchedGame g{};
  g.home = static_cast<uint8_t>(home);
  g.away = static_cast<uint8_t>(away);
  g.homeGoals = -1;
  g.awayGoals = -1;
  g.day = static_cast<uint16_t>(day);
  g.kind = kGroupGameKind;
  return g;
}

}  // namespace

// Inverts slotTeam into a team-to-slot table, then walks the master list in order. With allGames
// every record is kept, so out[i] still matches master[i]; otherwise the first meeting of each
// pair of league teams is kept, whichever side is at home.
std::vector<SchedGame> SEASSeasonRecords(std::span<const SchedGame> master,
                                         std::span<const uint8_t> slotTeam, bool allGames) {
  std::array<uint8_t, kMasterTeams> slotOf;
  slotOf.fill(kNoSlot);
  for (size_t s = 0; s < slotTeam.size() && s < kLeagueSlots; ++s)
    if (slotTeam[s] < kMasterTeams) slotOf[slotTeam[s]] = static_cast<uint8_t>(s);

  std::array<std::array<bool, kMasterTeams>, kMasterTeams> met{};
  std::vector<SchedGame> out;
  for (const SchedGame& m : master) {
    const bool known = m.home < kMasterTeams && m.away < kMasterTeams && slotOf[m.home] != kNoSlot &&
                       slotOf[m.away] != kNoSlot;
    if (!allGames) {
      if (!known || met[m.home][m.away]) continue;
      met[m.home][m.away] = met[m.away][m.home] = true;
    }
    SchedGame g = m;
    // A game with either team outside the league loses both slots, not just the unknown one.
    g.home = known ? slotOf[m.home] : kNoSlot;
    g.away = known ? slotOf[m.away] : kNoSlot;
    out.push_back(g);
  }
  return out;
}

// Returns an empty list for sizes other than 8, 12 and 16. Member i of the two groups sits in
// slots 2i and 2i + 1.
std::vector<SchedGame> SEASGroupRecords(int teams, int meetings, uint16_t firstDay) {
  std::vector<SchedGame> out;
  if (teams != 16 && teams != 12 && teams != 8) return out;
  meetings = std::clamp(meetings, 1, 4);
  // The greedy pairing below completes every round for four or eight members, but not for six:
  // after 0-1, 2-3, 4-5 the next round takes 0-2 and 1-3, leaving 4 and 5, who have already met.
  // Twelve teams are therefore built as sixteen and trimmed.
  const int built = teams == 12 ? 16 : teams;
  const int h = built / 2;  // members of each group

  int round = 0;
  for (int rep = 0; rep < meetings; ++rep) {
    // A fresh table of met pairs each time round; a member has met itself.
    std::array<std::array<bool, 8>, 8> met{};
    for (int i = 0; i < h; ++i) met[i][i] = true;
    for (int k = 0; k < h - 1; ++k, ++round) {
      std::array<bool, 8> used{};
      std::vector<std::pair<int, int>> pairs;
      for (int i = 0; i < h; ++i) {
        if (used[i]) continue;
        for (int j = i + 1; j < h; ++j) {
          if (used[j] || met[i][j]) continue;
          used[i] = used[j] = true;
          met[i][j] = met[j][i] = true;
          pairs.emplace_back(i, j);
          break;
        }
      }
      // The groups play on alternate days: round 3 falls on firstDay + 6 and firstDay + 7.
      for (auto [i, j] : pairs) out.push_back(groupGame(2 * i, 2 * j, firstDay + 2 * round));
      for (auto [i, j] : pairs) out.push_back(groupGame(2 * i + 1, 2 * j + 1, firstDay + 2 * round + 1));
    }
  }
  if (teams == 12)
    std::erase_if(out, [](const SchedGame& g) { return g.home >= 12 || g.away >= 12; });
  return out;
}

int SEASBuildSchedule(int type) {
  db::LeagueHeader& t = SEASTemplate;
  std::vector<SchedGame> games;
  switch (type) {
    case kLeaguePlayoffsOnly:
      // Each conference's seeds 1 to 8 are its pairing-screen positions in order.
      for (int i = 0; i < 8; ++i) {
        t.bracket[i] = static_cast<uint8_t>(2 * i);
        t.bracket[i + 8] = static_cast<uint8_t>(2 * i + 1);
      }
      return DB_OK;
    case kLeagueSeason: {
      uint32_t count = 0;
      const SchedGame* master = DB_cachedSchedule(0, &count);
      if (!master || count == 0) return DB_ERROR;
      games = SEASSeasonRecords(std::span(master, std::min<uint32_t>(count, db::kSeasonSchedule)),
                                std::span(t.slotTeam, kLeagueSlots), t.games >= db::kSeasonSchedule);
      break;
    }
    case kLeagueTournament:
    case kLeagueGroup:
    case kLeagueGroupsOnly: {
      const uint16_t first = type == kLeagueGroupsOnly ? kDayGroupsOnlyStart : kDayTournamentStart;
      // Choice 0 gives four meetings, choice 3 gives one.
      const int meetings = type == kLeagueGroup ? 4 - SEASState.meetingsChoice : 1;
      games = SEASGroupRecords(type == kLeagueGroup ? t.teams : 8, meetings, first);
      break;
    }
    default:
      return DB_ERROR;
  }
  // The chunk always holds 1066 records; those past the count are zero.
  std::vector<SchedGame> chunk(db::kSeasonSchedule, SchedGame{});
  std::copy_n(games.begin(), std::min<size_t>(games.size(), chunk.size()), chunk.begin());
  return DB_writeChunk(db::kChunkSeasonSchedule, chunk.data(),
                       static_cast<uint32_t>(chunk.size() * sizeof(SchedGame)),
                       static_cast<uint32_t>(chunk.size())) == DB_OK
             ? DB_OK
             : DB_ERROR;
}
