/*
 * Adds finished games to the season, career and team statistics held in T. DB_LoadLeagueStats
 * fills the set, DB_UpdateSGD spreads one game record over both teams and their dressed players,
 * and DB_SaveLeagueStats works out ranks and last-ten figures before it writes the three chunks.
 * Games are added to running totals, so passing the same record twice counts it twice. The
 * last-ten figures come from the cached league header and schedules, so the league caches have to
 * be loaded and up to date before a save.
 */
#include "shell/leaguestats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "cmn/bytes.h"
#include "shell/dbdate.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using namespace db;

namespace {

// Marks a "first" date that is not set yet, so that the first goal, assist or shutout is stored
// once and later ones leave it alone.
constexpr uint16_t kNoDay = 0xFFFF;
constexpr int kSkaters = 18;
constexpr int kLeagueSlots = 26;

// The three pointers own their blocks and are filled or dropped together. The counts come from the
// file and bound the player and team numbers used as indexes.
struct StatsState {
  bool loaded = false;
  CareerStats* career = nullptr;
  uint32_t careerCount = 0;
  SeasonStats* season = nullptr;
  uint32_t seasonCount = 0;
  TeamStatsRecord* teams = nullptr;
  uint32_t teamCount = 0;
};

StatsState T;

// Counters never wrap: a long career keeps the largest value the field can
// hold rather than turning negative.
void add16(int16_t& field, int v) {
  // The sum is made in int and then limited, so 32760 + 10 is stored as 32767.
  const int r = std::clamp(static_cast<int>(field) + v, static_cast<int>(INT16_MIN),
                           static_cast<int>(INT16_MAX));
  field = static_cast<int16_t>(r);
}
void addU16(uint16_t& field, int v) {
  field = static_cast<uint16_t>(std::clamp(static_cast<int>(field) + v, 0, 0xFFFF));
}
void add8(uint8_t& field, int v) {
  field = static_cast<uint8_t>(std::clamp(static_cast<int>(field) + v, 0, 255));
}
uint8_t byteOf(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
int16_t int16Of(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// Game entries and stored records hold little-endian numbers.
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(getmle(p, 2)); }
uint32_t le32(const uint8_t* p) { return getmle(p, 4); }

// A skater's game entry.
struct SkaterEntry {
  int goals, assists, pim, plusMinus, ppGoals, shGoals, shots;
  bool goAhead, tying;
};
// Bytes 2 to 7 are single counts, with byte 5 signed: 0xFE there means a plus/minus of -2. The
// word at byte 8 packs the shots into its low 14 bits (0x3FFF) and keeps flags above them.
SkaterEntry skaterEntry(const uint8_t* e) {
  const uint32_t w = le32(e + 8);
  return SkaterEntry{e[2],
                     e[3],
                     e[4],
                     static_cast<int8_t>(e[5]),
                     e[6],
                     e[7],
                     static_cast<int>(w & 0x3FFF),
                     (w & (1u << 27)) != 0,
                     (w & (1u << 28)) != 0};
}

void addSkaterBlock(SkaterStatBlock& b, const SkaterEntry& e) {
  add16(b.games, 1);
  add16(b.goals, e.goals);
  add16(b.assists, e.assists);
  add16(b.points, e.goals + e.assists);
  add16(b.plusMinus, e.plusMinus);
  add16(b.ppGoals, e.ppGoals);
  add16(b.shGoals, e.shGoals);
  add16(b.gwGoals, e.goAhead ? 1 : 0);
  add16(b.gtGoals, e.tying ? 1 : 0);
  add16(b.shots, e.shots);
  add16(b.pim, e.pim);
}

// A goalie's game entry.
struct GoalieEntry {
  int seconds, shotsAgainst, goals, assists, goalsAgainst, emptyNet, extra;
  bool ofRecord, played;
};
// Goalie and skater entries sit in the same table but differ in meaning: byte 4 is goals here and
// penalty minutes there. The caller has to choose the decoder by the player's place.
GoalieEntry goalieEntry(const uint8_t* e) {
  return GoalieEntry{le16(e), le16(e + 2), e[4], e[5], e[6], e[7], le16(e + 10), e[8] != 0,
                     e[9] != 0};
}

// outcome: 1 win, -1 loss, 0 tie, 2 not the goalie of record.
void addGoalieBlock(GoalieStatBlock& b, const GoalieEntry& e, int outcome, bool shutout) {
  if (e.seconds != 0) add16(b.games, 1);
  // Whole minutes are added per game, so 3599 seconds add 59 and the odd seconds are not carried
  // over. A negative time counts as 0.
  add16(b.minutes, std::max(e.seconds, 0) / 60);
  add16(b.goalsAgainst, e.goalsAgainst);
  // Goals against per 60 minutes, times 100, from the totals that already include this game: 5
  // goals in 120 minutes give 5 * 6000 / 120 = 250, or 2.50. With no minutes it is 0, which avoids
  // a division by zero.
  b.gaa100 = b.minutes > 0 ? int16Of(int64_t{b.goalsAgainst} * 6000 / b.minutes) : int16_t{0};
  if (outcome == 1) add16(b.wins, 1);
  if (outcome == -1) add16(b.losses, 1);
  if (outcome == 0) add16(b.ties, 1);
  add16(b.shotsAgainst, e.shotsAgainst);
  // Saves per 1000 shots, worked out after the shots were added: 3 goals on 30 shots give 1000 -
  // 100 = 900. A goalie who has faced no shots gets 1000.
  b.saveRate = b.shotsAgainst > 0
                   ? int16Of(1000 - int64_t{b.goalsAgainst} * 1000 / b.shotsAgainst)
                   : int16_t{1000};
  add16(b.goals, e.goals);
  add16(b.assists, e.assists);
  add16(b.points, e.goals + e.assists);
  add16(b.pim, e.extra);
  add16(b.emptyNetAgainst, e.emptyNet);
  if (shutout) add16(b.shutouts, 1);
}

int outcomeOf(int own, int opp) { return own > opp ? 1 : own < opp ? -1 : 0; }

void careerRank(CareerStats& c, int index, int16_t v) {
  // index counts 16-bit numbers from the start of the record, not bytes.
  putmle(c.bytes + 2 * index, static_cast<uint16_t>(v), 2);
}

int16_t seasonColumn(const SeasonStats& s, int column) {
  // Columns below kRankColumns are season values starting at byte 6; the rest are playoff values
  // starting at byte 30. The offsets depend on the layout of SeasonStats and must change with it.
  const int off = column < kRankColumns ? 6 + 2 * column : 30 + 2 * (column - kRankColumns);
  return le16(reinterpret_cast<const uint8_t*>(&s) + off);
}

// Position codes of every player number (from the raw players cache, or
// read for the occasion).
std::vector<uint8_t> positions() {
  std::vector<uint8_t> pos(kPlayerNumbers, 0);
  const RawPlayer* raw = DB_cachedRawPlayers();
  // Set only for a block read here, so the cached one is not freed. If neither is available every
  // code stays 0, and ranking goes on with those codes.
  RawPlayer* own = nullptr;
  if (!raw) raw = own = DB_loadRawPlayers(nullptr);
  if (raw)
    for (int i = 0; i < kPlayerNumbers; ++i) pos[i] = static_cast<uint8_t>(rawPosition(raw[i].word1));
  void* v = own;
  DB_freeBlock(&v);
  return pos;
}

// Player numbers sorted by a column, largest first; goalies count as 0 and
// equal values keep player-number order, so that they get adjacent ranks.
std::vector<uint32_t> sortedBy(const SeasonStats* season, uint32_t count, int column,
                               const std::vector<uint8_t>& pos) {
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  auto value = [&](uint32_t p) -> int {
    if (p < pos.size() && pos[p] == kPosGoalie) return 0;
    return seasonColumn(season[p], column);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return value(a) > value(b); });
  return order;
}

bool isGoalie(const std::vector<uint8_t>& pos, uint32_t p) {
  return p < pos.size() && pos[p] == kPosGoalie;
}

// p is the team's own summary and q the opponent's. The opponent's power plays are this team's
// times short-handed, and his power-play goals are goals against it.
void addTotals(TeamTotals& t, const TeamSummary& p, const TeamSummary& q, int outcome) {
  add16(t.games, 1);
  if (outcome == 1) add16(t.wins, 1);
  if (outcome == -1) add16(t.losses, 1);
  if (outcome == 0) add16(t.ties, 1);
  add16(t.goalsFor, p.goals);
  add16(t.goalsAgainst, q.goals);
  add16(t.ppOpportunities, p.ppOpportunities);
  add16(t.ppGoals, p.ppGoals);
  add16(t.ppGoalsAgainst, q.ppGoals);
  // Goals per 1000 power plays, from the totals just updated: 2 goals in 8 give 250. The result is
  // capped at 1000 should the goals exceed the opportunities.
  t.ppRate = t.ppOpportunities > 0
                 ? int16Of(std::min<int64_t>(1000, int64_t{t.ppGoals} * 1000 / t.ppOpportunities))
                 : int16_t{0};
  add16(t.shGoals, p.shGoals);
  add16(t.shGoalsAgainst, q.shGoals);
  add16(t.timesShortHanded, q.ppOpportunities);
  // The counterpart for penalty killing: 1 goal against in 5 times short-handed gives 1000 - 200 =
  // 800. It does not drop below 0, and a team with no times short-handed shows 1000.
  t.pkRate = t.timesShortHanded > 0
                 ? int16Of(std::max<int64_t>(
                       0, 1000 - int64_t{t.ppGoalsAgainst} * 1000 / t.timesShortHanded))
                 : int16_t{1000};
}

void addWLT(WLT& c, int outcome) {
  if (outcome == 1) add8(c.wins, 1);
  if (outcome == -1) add8(c.losses, 1);
  if (outcome == 0) add8(c.ties, 1);
}

// The split of a comparison: 0 more/leading, 1 fewer/trailing, 2 equal.
int splitOf(int own, int opp) { return own > opp ? 0 : own < opp ? 1 : 2; }

// The high four bits of the opponent's table entry choose the cell. -1 tells DB_addTeamGame to
// leave the division records alone, and the range test keeps the table index in bounds.
int divisionCell(uint8_t opponent) {
  if (opponent >= kLeagueSlots) return -1;
  switch (kDivisionGroup[opponent] & 0xF0) {
    case 0x40: return 0;
    case 0x80: return 1;
    case 0x10: return 2;
    case 0x20: return 3;
    default: return -1;
  }
}

template <typename T>
void freeBlock(T*& p) {
  void* v = p;
  DB_freeBlock(&v);
  p = nullptr;
}

}  // namespace

// Puts the months in season order: month 10 gives 0, month 1 gives 3 and month 7 gives 9. Months 8
// and 9 give -1, and DB_addTeamGame then skips the monthly cells.
int db::DB_monthIndex(uint16_t day) {
  int month = 0;
  DB_splitDate(day, nullptr, &month, nullptr);
  if (month >= 10) return month - 10;
  if (month <= 7) return month + 2;
  return -1;
}

// ---------------------------------------------------------------------------
// Loading and saving.

int DB_LoadLeagueStats() {
  // Loading again discards changes that were not saved. Each chunk is read only when the one
  // before it succeeded, and a failure frees what was read, so the set is not left half filled.
  DB_FreeLeagueStats();
  uint32_t size = 0;
  uint32_t count = 0;
  void* career = DB_readChunk(kChunkCareerStats, &size, &count);
  void* season = career ? DB_readChunk(kChunkSeasonStats, nullptr, &T.seasonCount) : nullptr;
  void* teams = season ? DB_readChunk(kChunkTeamStats, nullptr, &T.teamCount) : nullptr;
  if (!teams) {
    DB_freeBlock(&career);
    DB_freeBlock(&season);
    T = StatsState{};
    return DB_ERROR;
  }
  T.career = static_cast<CareerStats*>(career);
  T.careerCount = count;
  T.season = static_cast<SeasonStats*>(season);
  T.teams = static_cast<TeamStatsRecord*>(teams);
  T.loaded = true;
  return DB_OK;
}

void DB_FreeLeagueStats() {
  freeBlock(T.career);
  freeBlock(T.season);
  freeBlock(T.teams);
  T = StatsState{};
}

// Changes the flag alone. 0 hides the blocks from the accessors without freeing them; 1 has no
// effect unless all three pointers are there, since DB_statsLoaded tests them as well.
void DB_setStatsLoaded(int flag) { T.loaded = flag != 0; }

bool DB_statsLoaded() { return T.loaded && T.career && T.season && T.teams; }

// Points into the loaded block, so changes made through it are written by DB_SaveLeagueStats. The
// pointer is no longer valid after a reload or DB_FreeLeagueStats.
SeasonStats* DB_seasonStats(uint32_t player) {
  return DB_statsLoaded() && player < T.seasonCount ? &T.season[player] : nullptr;
}
CareerStats* DB_careerStats(uint32_t player) {
  return DB_statsLoaded() && player < T.careerCount ? &T.career[player] : nullptr;
}
TeamStatsRecord* DB_teamStats(uint32_t team) {
  return DB_statsLoaded() && team < T.teamCount ? &T.teams[team] : nullptr;
}

void DB_clearPlayerStats(uint32_t player) {
  if (SeasonStats* s = DB_seasonStats(player)) *s = SeasonStats{};
  if (CareerStats* c = DB_careerStats(player)) *c = CareerStats{};
}

int DB_SaveLeagueStats() {
  if (!DB_statsLoaded()) return DB_ERROR;
  // Ranking needs both records of a player, so the shorter table sets the limit. Ranks and
  // last-ten figures go into the loaded blocks and must be there before the writes below.
  const uint32_t players = std::min(T.careerCount, T.seasonCount);
  DB_rankLeague(T.career, T.season, players);
  DB_rankTeams(T.career, T.season, players);
  DB_lastTenGames();
  // The three chunks describe the same games: they are stored together or
  // not at all.
  DB_beginWrites();
  int result = DB_writeChunk(kChunkSeasonStats, T.season, T.seasonCount * sizeof(SeasonStats),
                             T.seasonCount);
  result |= DB_writeChunk(kChunkCareerStats, T.career, T.careerCount * sizeof(CareerStats),
                          T.careerCount);
  result |= DB_writeChunk(kChunkTeamStats, T.teams, T.teamCount * sizeof(TeamStatsRecord),
                          T.teamCount);
  const int stored = DB_endWrites(result == DB_OK);
  return result != DB_OK ? result : stored;
}

// ---------------------------------------------------------------------------
// One game.

void DB_addSkaterGame(const uint8_t* entry, SeasonStats* season, CareerStats* career, int playoff,
                      int side, uint16_t day, uint8_t opponent, int ownGoals, int opponentGoals) {
  if (!entry) return;
  const SkaterEntry e = skaterEntry(entry);
  if (season) addSkaterBlock(playoff ? season->skater.playoffs : season->skater.season, e);
  if (!career) return;
  CareerSkater& c = career->skater;
  addSkaterBlock(playoff ? c.careerPlayoffs : c.career, e);
  addSkaterBlock(playoff ? c.secondPlayoffs : c.second, e);
  c.lastGame = SkaterStatBlock{};
  addSkaterBlock(c.lastGame, e);
  c.lastGameDay = day;
  c.lastOpponent = opponent;

  const int points = e.goals + e.assists;
  if (e.goals == 2) add8(c.twoGoalGames, 1);
  // The goal counters do not overlap: a game of five goals raises fourGoalGames and is not counted
  // as a three-goal game too.
  if (e.goals == 3) {
    add8(c.threeGoalGames, 1);
    c.hatTrickOpponent = opponent;
    c.hatTrickDay = day;
  }
  if (e.goals >= 4) {
    add8(c.fourGoalGames, 1);
    c.fourGoalDay = day;
    c.fourGoalOpponent = opponent;
  }
  if (e.goals >= 5) c.fiveGoals = byteOf(e.goals);
  if (points >= 2) add8(c.multiPointGames, 1);
  // The strict comparison keeps the earlier game on equal points: after a game of 2 goals and 1
  // assist, one of 1 and 2 changes nothing.
  if (points > c.bestGoals + c.bestAssists) {
    c.bestGoals = byteOf(e.goals);
    c.bestAssists = byteOf(e.assists);
    c.bestDay = day;
    c.bestOpponent = opponent;
  }
  if (e.goals > 0 && c.firstGoalDay == kNoDay) c.firstGoalDay = day;

  // longest is null where no maximum is passed, as for pointStreak. It is compared after the
  // increment, so the current game is included.
  auto streak = [](int16_t& current, int16_t* longest, bool extend) {
    if (extend) {
      add16(current, 1);
      if (longest && current > *longest) *longest = current;
    } else {
      current = 0;
    }
  };
  streak(c.goalStreak, &c.longestGoalStreak, e.goals > 0);
  streak(c.assistStreak, &c.longestAssistStreak, e.assists > 0);
  streak(c.pointStreak, nullptr, points > 0);
  streak(c.pointlessStreak, &c.longestPointless, points == 0);
  // The longest run is taken before the run grows.
  if (c.gamesInRow > c.longestGamesRun) c.longestGamesRun = c.gamesInRow;
  add16(c.gamesInRow, 1);

  int16_t* split = side == 0 ? c.home : c.away;
  add16(split[0], e.goals);
  add16(split[1], e.assists);
  add16(split[2], points);
  if (e.goAhead) {
    c.goAheadDay = day;
    c.goAhead[0] = opponent;
    c.goAhead[1] = byteOf(ownGoals);
    c.goAhead[2] = byteOf(opponentGoals);
  }
}

void DB_addGoalieGame(const uint8_t* entry, SeasonStats* season, CareerStats* career, int playoff,
                      int side, uint16_t day, uint8_t opponent, int ownGoals, int opponentGoals) {
  if (!entry) return;
  const GoalieEntry e = goalieEntry(entry);
  // A goalie who is not the one of record gets 2, which matches none of the win, loss and tie
  // tests. His time and shots still count, but the result does not.
  const int outcome = e.ofRecord ? outcomeOf(ownGoals, opponentGoals) : 2;
  const bool shutout = e.ofRecord && opponentGoals == 0;
  if (season) addGoalieBlock(playoff ? season->goalie.playoffs : season->goalie.season, e, outcome, shutout);
  if (!career) return;
  CareerGoalie& c = career->goalie;
  addGoalieBlock(playoff ? c.careerPlayoffs : c.career, e, outcome, shutout);
  addGoalieBlock(playoff ? c.secondPlayoffs : c.second, e, outcome, shutout);
  // A dressed goalie without ice time keeps the details of his previous game.
  if (e.seconds != 0) {
    c.lastGame = GoalieStatBlock{};
    addGoalieBlock(c.lastGame, e, outcome, shutout);
    c.lastGameDay = day;
    c.lastOpponent = opponent;
    c.lastScore[0] = byteOf(ownGoals);
    c.lastScore[1] = byteOf(opponentGoals);
    if (e.goalsAgainst == 0) c.lastShutoutShots = byteOf(e.shotsAgainst);
  }
  if (shutout) {
    c.lastShutoutDay = day;
    c.lastShutoutGoals = byteOf(ownGoals);
    c.lastShutoutOpponent = opponent;
    if (c.firstShutoutDay == kNoDay) c.firstShutoutDay = day;
  }
  if (e.goals > 0 && c.firstGoalDay == kNoDay) c.firstGoalDay = day;
  if (e.assists > 0 && c.firstAssistDay == kNoDay) c.firstAssistDay = day;
  // Whole minutes decide: with the flag set, 3599 seconds are 59 minutes and a short game, while
  // 3600 are not. Ice time without the flag counts as a relief game.
  if (e.played && e.seconds / 60 < 60)
    add8(c.shortGames, 1);
  else if (e.seconds != 0 && !e.played)
    add8(c.reliefGames, 1);
  else
    add8(c.otherGames, 1);
  if (outcome != 2) {
    uint8_t* record = side == 0 ? c.homeRecord : c.awayRecord;
    add8(record[outcome == 1 ? 0 : outcome == -1 ? 1 : 2], 1);
    if (outcome == 1) {
      add16(c.winStreak, 1);
      c.lossStreak = 0;
    } else if (outcome == -1) {
      add16(c.lossStreak, 1);
      c.winStreak = 0;
    } else {
      c.winStreak = 0;
      c.lossStreak = 0;
    }
  }
}

void DB_addTeamGame(const TeamSummary* own, const TeamSummary* opponent, TeamStatsRecord* r,
                    int playoff, int side, uint16_t day, uint8_t opponentTeam) {
  if (!own || !opponent || !r) return;
  const TeamSummary& p = *own;
  const TeamSummary& q = *opponent;
  const int outcome = outcomeOf(p.goals, q.goals);
  const int s = side ? 1 : 0;
  const int po = playoff ? 1 : 0;

  // Each game goes into two blocks, the overall one and the one for home or away, from the same
  // data so that they stay in step.
  addTotals(po ? r->playoffs : r->season, p, q, outcome);
  addTotals(r->side[s][po], p, q, outcome);

  if (outcome == 1) {
    r->lastWinDay[s] = day;
    r->lastWin[s][0] = opponentTeam;
    r->lastWin[s][1] = p.goals;
    r->lastWin[s][2] = q.goals;
  }
  // A shutout and a tie are separate records: a 0-0 game is both, once each.
  if (q.goals == 0) {
    r->shutoutOpponent = opponentTeam;
    r->shutoutGoals = p.goals;
    r->shutoutDay = day;
  }
  if (outcome == 0) {
    r->tieOpponent = opponentTeam;
    r->tieGoals = p.goals;
    r->tieDay = day;
  }
  // If the record is 7, another game of 7 goals raises the number of such games, while a game of 8
  // sets the record to 8 and the number to 1.
  if (p.goals == r->mostGoals) {
    addU16(r->mostGoalsGames, 1);
  } else if (p.goals > r->mostGoals) {
    r->mostGoals = p.goals;
    r->mostGoalsGames = 1;
  }

  // Streaks: wins, games without a loss, games without a win, losses.
  const bool extend[4] = {outcome == 1, outcome != -1, outcome != 1, outcome == -1};
  for (int k = 0; k < 4; ++k) {
    if (extend[k]) {
      add8(r->streak[k], 1);
      if (r->streak[k] > r->longest[k]) r->longest[k] = r->streak[k];
    } else {
      r->streak[k] = 0;
    }
  }

  if (p.overtimeEvents != 0) {
    // The three overtime bytes pass through a WLT so that addWLT can count them with its limit of
    // 255. The fourth field is not copied back.
    WLT ot{r->overtime[0], r->overtime[1], r->overtime[2], 0};
    addWLT(ot, outcome);
    r->overtime[0] = ot.wins;
    r->overtime[1] = ot.losses;
    r->overtime[2] = ot.ties;
  }
  addWLT(r->afterFirst[splitOf(p.periodGoals[0], q.periodGoals[0])], outcome);
  // The sums of two periods are compared: 1 + 1 against 2 + 0 is level and picks cell 2, though
  // the first period alone was behind and picked cell 1.
  addWLT(r->afterSecond[splitOf(p.periodGoals[0] + p.periodGoals[1],
                                q.periodGoals[0] + q.periodGoals[1])],
         outcome);
  addWLT(r->shots[splitOf(p.shots, q.shots)], outcome);
  const int div = divisionCell(opponentTeam);
  if (div >= 0) addWLT(r->division[div], outcome);
  if (p.scoredFirst) addWLT(r->scoredFirst, outcome);
  if (q.scoredFirst) addWLT(r->opponentFirst, outcome);

  // Four groups of four periods: own goals from 0, the opponent's goals from 4, own shots from 8
  // and the opponent's shots from 12. Overtime is the last cell of a group, so own overtime goals
  // are in per[3].
  int16_t* per = r->periods[po];
  for (int k = 0; k < 4; ++k) {
    add16(per[k], p.periodGoals[k]);
    add16(per[4 + k], q.periodGoals[k]);
    add16(per[8 + k], p.periodShots[k]);
    add16(per[12 + k], q.periodShots[k]);
  }

  const int wd = DB_weekday(day);
  addWLT(r->weekday[wd], outcome);
  add16(r->weekdayGoalsFor[wd], p.goals);
  add16(r->weekdayGoalsAgainst[wd], q.goals);
  const int month = DB_monthIndex(day);
  if (month >= 0) {
    addWLT(r->month[month], outcome);
    add16(r->monthGoalsFor[month], p.goals);
    add16(r->monthGoalsAgainst[month], q.goals);
  }
}

int DB_UpdateSGD(const SGD* g, int playoff) {
  // Both checks come before the first change, so a refused record leaves the statistics as they
  // were. The results stay in memory until DB_SaveLeagueStats.
  if (!DB_statsLoaded() || !g || !g->present) return DB_ERROR;
  const uint32_t team[2] = {g->homeTeam, g->awayTeam};
  // Team numbers index the team statistics: refuse a record naming others.
  if (team[0] >= T.teamCount || team[1] >= T.teamCount) return DB_ERROR;
  const int po = playoff ? 1 : 0;
  const int goals[2] = {g->summary[0].goals, g->summary[1].goals};

  DB_addTeamGame(&g->summary[0], &g->summary[1], &T.teams[team[0]], po, 0, g->day,
                 static_cast<uint8_t>(team[1]));
  DB_addTeamGame(&g->summary[1], &g->summary[0], &T.teams[team[1]], po, 1, g->day,
                 static_cast<uint8_t>(team[0]));

  auto starsOf = [&](int s, int i) {
    // Star codes put the away side 32 higher: place 5 is code 5 at home and 37 away.
    const int code = s == 0 ? i : 32 + i;
    int n = 0;
    for (uint8_t star : g->stars)
      if (star == code) ++n;
    return n;
  };
  // Player numbers index the records: an empty place (-1) or a number
  // outside the records is skipped.
  auto playerOf = [&](int s, int i, uint32_t* pn) {
    const int16_t v = g->playerNumber[s][i];
    if (v < 0 || static_cast<uint32_t>(v) >= T.seasonCount ||
        static_cast<uint32_t>(v) >= T.careerCount)
      return false;
    *pn = static_cast<uint32_t>(v);
    return true;
  };

  for (int i = 0; i < kSkaters; ++i) {
    for (int s = 0; s < 2; ++s) {
      uint32_t pn = 0;
      if (!playerOf(s, i, &pn)) continue;
      const uint8_t* entry = g->playerStats[s][i];
      SeasonStats& season = T.season[pn];
      // Stars are added here because DB_addSkaterGame gets only the player's entry, not the
      // record's star list. They go to the season record alone.
      add8((po ? season.skater.playoffs : season.skater.season).stars, starsOf(s, i));
      if (s == 1 && entry[2] >= 3) {
        TeamStatsRecord& r = T.teams[team[1]];
        r.hatTrickOpponent = static_cast<uint8_t>(team[0]);
        r.hatTrickPlayer = static_cast<uint16_t>(pn);
        r.hatTrickDay = g->day;
      }
      DB_addSkaterGame(entry, &season, &T.career[pn], po, s, g->day,
                       static_cast<uint8_t>(team[1 - s]), goals[s], goals[1 - s]);
      // The bit DB_postGameUpdate sets for a player hurt in the match. If that function has
      // already marked the injury, marking it again changes nothing.
      if (entry[11] & 0x20) DB_markInjuriesHappened(pn, g->day);
    }
  }
  for (int s = 0; s < 2; ++s) {
    for (int i = kSkaters; i < kDressed; ++i) {
      uint32_t pn = 0;
      if (!playerOf(s, i, &pn)) continue;
      const uint8_t* entry = g->playerStats[s][i];
      SeasonStats& season = T.season[pn];
      add8((po ? season.goalie.playoffs : season.goalie.season).stars, starsOf(s, i));
      // Byte 8 is the goalie-of-record flag, so another goalie who played does not take the team's
      // shutout.
      if (entry[8] && goals[1 - s] == 0) T.teams[team[s]].shutoutGoalie = static_cast<uint16_t>(pn);
      DB_addGoalieGame(entry, &season, &T.career[pn], po, s, g->day,
                       static_cast<uint8_t>(team[1 - s]), goals[s], goals[1 - s]);
    }
  }
  return DB_OK;
}

// ---------------------------------------------------------------------------
// Ranks and the last ten games.

void DB_rankLeague(CareerStats* career, const SeasonStats* season, uint32_t count) {
  if (!career || !season) return;
  const std::vector<uint8_t> pos = positions();
  for (int column = 0; column < 2 * kRankColumns; ++column) {
    // The first kRankColumns passes rank season values and the others playoff values; index sends
    // each half to its own group of ranks.
    const int index = column < kRankColumns ? kCareerLeagueRank + column
                                            : kCareerLeaguePlayoffRank + column - kRankColumns;
    const std::vector<uint32_t> order = sortedBy(season, count, column, pos);
    // Rank 0 is the best: values 50, 50 and 40 give ranks 0, 1 and 2. A goalie takes up a place in
    // the order but gets no rank, so skaters sorted after him skip that place.
    for (uint32_t place = 0; place < order.size(); ++place)
      if (!isGoalie(pos, order[place]))
        careerRank(career[order[place]], index, int16Of(place));
  }
}

void DB_rankTeams(CareerStats* career, const SeasonStats* season, uint32_t count) {
  if (!career || !season) return;
  const std::vector<uint8_t> pos = positions();
  const TeamRecord* teams = g_dbCaches.teams;
  std::vector<TeamRecord> own;
  if (!teams) {
    own.resize(kTeamRecords);
    if (!DB_readChunkInto(kChunkTeamRecords, nullptr, nullptr, own.data(),
                          static_cast<uint32_t>(own.size() * sizeof(TeamRecord))))
      return;
    teams = own.data();
  }
  const int slots = g_dbCaches.header ? std::min<int>(g_dbCaches.header->teams, kRawTeams)
                                      : kLeagueSlots;
  std::vector<int> teamOf(count, -1);
  // Goes from the last slot down, so a player found on two rosters ends up with the lower-numbered
  // team.
  for (int t = slots - 1; t >= 0; --t)
    for (uint32_t w : teams[t].roster)
      if (rosterUsed(w) && rosterPlayer(w) < count) teamOf[rosterPlayer(w)] = t;

  for (int column = 0; column < 2 * kRankColumns; ++column) {
    const int index = column < kRankColumns ? kCareerTeamRank + column
                                            : kCareerTeamPlayoffRank + column - kRankColumns;
    const std::vector<uint32_t> order = sortedBy(season, count, column, pos);
    // The counters start again for each column. Walking the league order and counting per team
    // gives team ranks without another sort: two players of team 3 with one of team 5 between them
    // get 0, 0 and 1. Goalies are passed over before counting, so these ranks have no gaps.
    std::vector<int> running(kRawTeams, 0);
    for (uint32_t p : order) {
      if (isGoalie(pos, p) || teamOf[p] < 0) continue;
      careerRank(career[p], index, int16Of(running[teamOf[p]]++));
    }
  }
}

// Works the figures out afresh from the schedules instead of adding to the old ones, so it can be
// run repeatedly. The scores must already be in the cached schedules.
void DB_lastTenGames() {
  const LeagueHeader* h = g_dbCaches.header;
  if (!DB_statsLoaded() || !h) return;
  struct Game {
    uint8_t w, l, t;
    int gf, ga;
  };
  const int slots = std::min<int>(h->teams, kLeagueSlots);
  std::vector<std::vector<Game>> window(kLeagueSlots);

  auto walk = [&](const SchedGame* games, uint32_t n) {
    for (uint32_t i = 0; games && i < n; ++i) {
      const SchedGame& g = games[i];
      // Slots index the league's teams: games naming others are skipped, as
      // are games not played (-1) or carrying impossible scores.
      if (g.home == g.away || g.home >= slots || g.away >= slots) continue;
      if (g.homeGoals < 0 || g.awayGoals < 0) continue;
      const int o = outcomeOf(g.homeGoals, g.awayGoals);
      auto push = [&](int slot, int outcome, int gf, int ga) {
        std::vector<Game>& win = window[slot];
        // The oldest of ten games leaves before a new one enters, which relies on the schedule
        // standing in order of play.
        if (win.size() == 10) win.erase(win.begin());
        win.push_back(Game{uint8_t(outcome == 1), uint8_t(outcome == -1), uint8_t(outcome == 0),
                           gf, ga});
      };
      push(g.home, o, g.homeGoals, g.awayGoals);
      // The away side sees the result reversed: -o turns a home win (1) into a loss (-1) and
      // leaves a tie at 0.
      push(g.away, -o, g.awayGoals, g.homeGoals);
    }
  };
  uint32_t seasonCount = 0;
  const SchedGame* season = DB_cachedSchedule(0, &seasonCount);
  // The header's game count limits the walk, with a negative count taken as 0. The playoffs are
  // walked second, so their games push season games out of the window.
  walk(season, std::min<uint32_t>(seasonCount, static_cast<uint32_t>(std::max<int>(h->games, 0))));
  uint32_t playoffCount = 0;
  const SchedGame* playoff = DB_cachedSchedule(1, &playoffCount);
  walk(playoff, playoffCount);

  for (int slot = 0; slot < slots; ++slot) {
    // slotTeam turns the schedule's slot into the team number that indexes the statistics. A slot
    // without games gets zeros.
    TeamStatsRecord* r = DB_teamStats(h->slotTeam[slot]);
    if (!r) continue;
    int w = 0, l = 0, t = 0, gf = 0, ga = 0;
    for (const Game& g : window[slot]) {
      w += g.w;
      l += g.l;
      t += g.t;
      gf += g.gf;
      ga += g.ga;
    }
    r->lastTen[0] = static_cast<uint8_t>(w);
    r->lastTen[1] = static_cast<uint8_t>(l);
    r->lastTen[2] = static_cast<uint8_t>(t);
    r->lastTenGoalsFor = static_cast<uint16_t>(gf);
    r->lastTenGoalsAgainst = static_cast<uint16_t>(ga);
  }
}
