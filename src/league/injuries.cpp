/*
 * Draws a league's injuries in advance and later picks out those to show for a team on a given
 * day. INJGenerateSeason fills the cached injury chunk with numbered records and, through
 * listInjury, a list of those numbers per player, then writes the chunk out. INJCollectReport goes
 * the other way, from a team's roster through the player's list to the records, and INJReportLines
 * sizes the result. Number 0 means none throughout, for lists and injuries alike.
 */
#include "league/injuries.h"

#include <algorithm>
#include <vector>

#include "cmn/timer.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using db::InjuryChunk;
using db::LeagueHeader;
using db::SchedGame;

// Indexed by injury kind, the text number less kInjuryFirstText, so the order must follow the
// texts. The pairs bound the length drawn in INJGenerateSeason; the longest any of them allows is
// 107, from {4, 16}, which fits the record's byte.
const std::array<INJDuration, kInjuryKinds> INJDurations = {{
    {1, 2},  {1, 3},   {4, 6},   {2, 3},   {4, 8},   {4, 12},  {4, 16},  {0, 1},  {0, 1},
    {0, 1},  {2, 3},   {1, 3},   {1, 3},   {0, 1},   {1, 3},   {1, 3},   {1, 3},  {1, 2},
    {1, 2},  {2, 3},   {1, 2},   {1, 2},   {1, 4},   {4, 6},   {3, 6},   {4, 6},  {6, 8},
    {2, 4},  {6, 8},   {0, 1},   {4, 12},  {4, 12},  {2, 4},   {1, 4},   {5, 9},  {4, 6},
    {0, 1},  {1, 4},   {1, 3},   {1, 2},   {1, 3},   {1, 2},   {1, 8},   {2, 6},  {3, 4},
    {1, 8},  {1, 10},  {0, 1},   {1, 3},   {1, 3},   {1, 2},   {1, 2},   {0, 1},  {1, 6},
    {1, 10}, {8, 14},  {2, 5},   {0, 1},   {2, 4},   {0, 1},   {0, 2},   {0, 2},  {1, 2},
    {0, 1},  {2, 4},   {1, 4},   {1, 4},   {1, 4},   {8, 12},  {4, 10},  {4, 10}, {4, 6},
    {4, 6},  {1, 2},   {2, 4},   {1, 2},   {1, 2},   {4, 12},  {5, 7},   {4, 6},  {12, 14},
    {2, 3},  {8, 16},  {12, 16}, {16, 20}, {16, 20}, {16, 20},
}};

namespace {

// Upper limit on redraws for one injury, in case eligible players are very rare.
constexpr int kMaxDrawsPerInjury = 100000;
constexpr int kNoTeam = -1;

// The first team record (0-49) whose roster holds the player in a used slot.
int teamOfPlayer(const db::TeamRecord* teams, int player) {
  for (int t = 0; t < db::kTeamRecords; ++t)
    for (uint32_t w : teams[t].roster)
      if (db::rosterUsed(w) && static_cast<int>(db::rosterPlayer(w)) == player) return t;
  return kNoTeam;
}

struct LeagueView {
  const LeagueHeader& h;
  std::span<const SchedGame> season;  // the records in use
  int type;
  bool seasonGames;  // false in a playoffs-only league
};

int slotOfTeam(const LeagueHeader& h, int team) {
  for (int s = 0; s < LHTeams(h); ++s)
    if (h.slotTeam[s] == team) return s;
  return -1;
}

int gamesOfSlot(const LeagueView& v, int slot) {
  int n = 0;
  for (const SchedGame& g : v.season)
    if (SGReal(g) && (g.home == slot || g.away == slot)) ++n;
  return n;
}

// The slot a player's injury counts against, or -1 when this league may not
// injure him: the index range of the league type, no goalie (position 5),
// on a team's roster, and that team plays a game of the league.
int eligibleSlot(const LeagueView& v, const db::RawPlayer* players, const db::TeamRecord* teams,
                 int player) {
  if ((v.type == kLeagueSeason || v.type == kLeaguePlayoffsOnly) && player > kINJLastClubPlayer)
    return -1;
  if (v.type == kLeagueGroup && player < kINJLastClubPlayer) return -1;
  if (db::rawPosition(players[player].word1) == db::kPosGoalie) return -1;
  const int team = teamOfPlayer(teams, player);
  if (team == kNoTeam) return -1;
  const int slot = slotOfTeam(v.h, team);
  if (slot < 0) return -1;
  if (v.seasonGames && gamesOfSlot(v, slot) == 0) return -1;
  return slot;
}

// Day of the slot's n-th real game (1-based) in schedule order; its last
// game when it has fewer.
uint16_t nthGameDay(const LeagueView& v, int slot, int n) {
  uint16_t day = 0;
  for (const SchedGame& g : v.season) {
    if (!SGReal(g) || (g.home != slot && g.away != slot)) continue;
    day = g.day;
    if (--n == 0) break;
  }
  return day;
}

// Files injury number 'injury' in the player's list (a new list when he has
// none); a full list leaves it unlisted.
void listInjury(InjuryChunk& chunk, int player, int injury, int& nextList) {
  uint8_t list = chunk.listOf[player];
  if (list == 0) {
    if (nextList > 255) return;
    list = static_cast<uint8_t>(nextList++);
    chunk.listOf[player] = list;
  }
  for (uint8_t& place : chunk.lists[list])
    if (place == 0) {
      place = static_cast<uint8_t>(injury);
      return;
    }
}

}  // namespace

// Returns DB_ERROR before changing anything when the league or one of the caches is missing.
// Otherwise the old chunk is replaced completely, and it is written even when no injury was drawn.
int INJGenerateSeason() {
  LeagueHeader* h = LHLoaded();
  InjuryChunk* chunk = g_dbCaches.injuries;
  const db::TeamRecord* teams = g_dbCaches.teams;
  const db::RawPlayer* players = DB_cachedRawPlayers();
  if (!h || !chunk || !teams || !players) return DB_ERROR;

  SEASSeedRandom(static_cast<uint32_t>(getticks()));
  const int type = LHType(*h);
  const LeagueView view{*h, LHSeasonSchedule(*h), type, type != kLeaguePlayoffsOnly};
  const int N = db::kPlayerNumbers;

  // Who may be injured at all: without anyone the draws below would never end.
  bool anyEligible = false;
  for (int p = 0; p < N && !anyEligible; ++p) anyEligible = eligibleSlot(view, players, teams, p) >= 0;

  *chunk = InjuryChunk{};
  // Capped at 255 because the lists store injury numbers in bytes, with 0 kept for an empty place.
  const int count = anyEligible ? std::min(INJSeasonCount(std::max<int>(h->games, 0)), 255) : 0;
  const int teamsInLeague = std::max(LHTeams(*h), 2);
  // Two teams share each game: 400 games among 20 teams make 400 / 10 = 40 per team. The lower
  // limits keep both this divisor and the modulo below from being zero.
  const int perTeam = std::max(1, h->games / (teamsInLeague / 2));
  int nextList = 1;
  for (int injury = 1; injury <= count; ++injury) {
    // The group is drawn first and a text inside it second, so a text in a small group comes up
    // more often than one in a large group.
    const INJGroup group = INJGroups[static_cast<size_t>(SEASRand() % 9)];
    const int text = group.first + SEASRand() % (group.last - group.first + 1);
    const int kind = text - kInjuryFirstText;
    const INJDuration d = INJDurations[static_cast<size_t>(kind)];
    // For {4, 6} this is 7 plus 0 to 20, so 7 to 27.
    const int length = d.b1 + 1 + SEASRand() % (7 * (d.b1 - d.b0 + 1));

    int player = -1, slot = -1;
    for (int draw = 0; draw < kMaxDrawsPerInjury && slot < 0; ++draw) {
      player = SEASRand() % N;
      slot = eligibleSlot(view, players, teams, player);
    }
    // Gives up on the remaining injuries too; those already filed are kept and written.
    if (slot < 0) break;

    uint16_t start = kDayFirstPlayoff;
    if (view.seasonGames) start = nthGameDay(view, slot, 1 + SEASRand() % perTeam);

    db::Injury& rec = chunk->injuries[injury];
    rec.startDay = start;
    rec.kind = static_cast<uint8_t>(kind);
    rec.length = static_cast<uint8_t>(length);
    listInjury(*chunk, player, injury, nextList);
  }
  return DB_writeChunk(db::kChunkInjuries, chunk, sizeof(InjuryChunk), 1) == DB_OK ? DB_OK : DB_ERROR;
}

// The day of the slot's first unplayed real game in the current schedule, or the last result's day
// when it has none left or no league is loaded.
uint16_t INJReportDay(int slot) {
  const LeagueHeader* h = LHLoaded();
  if (h)
    for (const SchedGame& g : LHCurrentSchedule(*h))
      if (SGReal(g) && SGUnplayed(g) && (g.home == slot || g.away == slot)) return g.day;
  return SNLastResultDay();
}

void INJCollectReport(int team, uint16_t day, INJReport& out) {
  out = INJReport{};
  out.day = day;
  const db::TeamRecord* teams = g_dbCaches.teams;
  const InjuryChunk* chunk = g_dbCaches.injuries;
  if (!teams || team < 0 || team >= db::kTeamRecords) return;
  for (uint32_t w : teams[team].roster) {
    if (out.count == kINJReportPlayers) break;
    if (!db::rosterUsed(w) || (db::rosterStatus(w) & 3u) == 0) continue;
    INJReportPlayer& p = out.players[out.count++];
    const uint32_t player = db::rosterPlayer(w);
    // Player 100 with status 1 is stored as 1601.
    p.playerStatus = player * 16 + db::rosterStatus(w);
    // The player is already counted here, so one without a list stays in the report with nothing
    // shown.
    if (!chunk || player >= static_cast<uint32_t>(db::kPlayerNumbers)) continue;
    const uint8_t list = chunk->listOf[player];
    if (list == 0) continue;
    for (uint8_t n : chunk->lists[list]) {
      if (n == 0) continue;
      const db::Injury& inj = chunk->injuries[n];
      // Generated kinds are plain table indexes below 128, so a record stays out of the report
      // until its top bit has been set.
      if ((inj.kind & 0x80) != 0 && INJInEffect(inj, day)) p.shown[p.shownCount++] = n;
    }
  }
}

// Players with 1, 3 and 0 injuries shown take 4 + 8 + 0 = 12 lines.
int INJReportLines(const INJReport& report) {
  int lines = 0;
  for (int i = 0; i < report.count; ++i)
    if (report.players[i].shownCount > 0) lines += 2 + 2 * report.players[i].shownCount;
  return lines;
}
