/*
 * Moves the loaded league forward: open schedule games are simulated into stored game records, and
 * a processing pass turns those records into statistics, scores and bracket positions. Both stages
 * run inside batches that can nest; the outermost one opens the write group, keeps the statistics
 * loaded, and either commits or puts the league in memory back. Records written in an open batch
 * are also kept in pending, so that processing finds them before they reach the file. Once the
 * regular games are complete a bracket is seeded, and finished rounds then fill later bracket
 * positions, from which the next games are written.
 */
#include "league/season.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "league/gamerecord.h"
#include "league/leaguerecords.h"
#include "league/simulator.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/leaguecache.h"
#include "shell/leaguestats.h"

using namespace db;

uint8_t SNSimulating = 0;
std::array<uint8_t, 48> EditableTeamMask{};

namespace {

// State that outlives a single call. The batch fields belong to the outermost open batch:
// beginBatch sets them at depth 0 and a nested batch shares them.
struct SeasonState {
  uint8_t hubMode = 0;
  // Game records stored by the open batch: readers of the files inside a
  // write group see the stored files, so processing inside the batch reads
  // these first. Key: playoffs x 10000 + index.
  std::map<int, SGD> pending;
  // Nesting count: SNProcessResults opens a batch of its own even when simulateRecord calls it
  // inside one. The step from 0 to 1 begins the write group and the step back to 0 ends it.
  int batchDepth = 0;
  // Stays set until the next outermost beginBatch, so one failed step at a nested level makes the
  // whole group fail.
  bool batchFailed = false;
  // True when the batch itself loaded the statistics and so has to save and free them; statistics
  // that were loaded before it stay loaded.
  bool batchLoadedStats = false;
  bool batchPrepared = false;
  // The league in memory when the batch began, put back when the batch
  // cannot be stored.
  std::vector<uint8_t> snapshot;
};
SeasonState g_sn;

// Season game 3 gets key 3 and playoff game 3 key 10003. In the ordered map the two schedules form
// separate runs, as long as an index stays below 10000.
int pendingKey(int playoffs, int index) { return (playoffs ? 10000 : 0) + index; }

// ---------------------------------------------------------------------------
// Batches: one group of writes around simulated games and their processing.

// The parts of the loaded league a batch changes: the header, both
// schedules, the team records and the injuries.
struct CachePart {
  void* data;
  size_t size;
};
// Lists the loaded blocks in a fixed order and leaves out those not in memory. The snapshot holds
// neither names nor sizes, so the same blocks with the same sizes must be loaded when it is taken
// and when it is put back.
std::vector<CachePart> cacheParts() {
  std::vector<CachePart> parts;
  if (g_dbCaches.header) parts.push_back({g_dbCaches.header, sizeof(LeagueHeader)});
  for (int playoffs = 0; playoffs < 2; ++playoffs) {
    uint32_t count = 0;
    if (SchedGame* s = DB_cachedSchedule(playoffs, &count)) parts.push_back({s, count * sizeof(SchedGame)});
  }
  if (g_dbCaches.teams) parts.push_back({g_dbCaches.teams, kTeamRecords * sizeof(TeamRecord)});
  if (g_dbCaches.injuries) parts.push_back({g_dbCaches.injuries, sizeof(InjuryChunk)});
  return parts;
}

std::vector<uint8_t> takeSnapshot() {
  std::vector<uint8_t> out;
  for (const CachePart& p : cacheParts())
    out.insert(out.end(), static_cast<const uint8_t*>(p.data), static_cast<const uint8_t*>(p.data) + p.size);
  return out;
}

// Copies the bytes back in place, so pointers to the header and schedules stay valid. A part that
// would run past the end of the snapshot stops the copy, with the parts before it already
// restored.
void restoreSnapshot(const std::vector<uint8_t>& snap) {
  size_t at = 0;
  for (const CachePart& p : cacheParts()) {
    if (at + p.size > snap.size()) return;
    std::memcpy(p.data, snap.data() + at, p.size);
    at += p.size;
  }
}

// Needs a matching endBatch on every path that follows, which is why the callers check their
// arguments and return early before calling it.
void beginBatch(bool simulate) {
  if (g_sn.batchDepth++ > 0) return;
  g_sn.batchFailed = false;
  g_sn.pending.clear();
  // Taken before the batch changes anything. The header part holds the processed bitmaps, so
  // putting it back also makes the games of a refused batch count as unprocessed again.
  g_sn.snapshot = takeSnapshot();
  // Before the group: the simulator switches files for its one read.
  g_sn.batchPrepared = simulate && !SIMPrepared();
  if (g_sn.batchPrepared) SIMPrepare();
  DB_beginWrites();
  // The statistics stay loaded for the whole batch, so that every
  // processing inside it adds to the same records.
  g_sn.batchLoadedStats = !DB_statsLoaded() && DB_LoadLeagueStats() == DB_OK;
}

// Ends a batch: saves the league into the group and commits it; when the
// group cannot be stored the league in memory is put back as it was.
int endBatch() {
  // A nested end stores nothing and reports whether the batch has failed so far; DB_OK here does
  // not yet mean that the data is in the file.
  if (--g_sn.batchDepth > 0) return g_sn.batchFailed ? DB_ERROR : DB_OK;
  if (g_sn.batchLoadedStats) {
    if (DB_SaveLeagueStats() != DB_OK) g_sn.batchFailed = true;
  }
  // Statistics and league are saved before DB_endWrites so that they join the group that already
  // holds the game records.
  if (DB_saveLeague() != DB_OK) g_sn.batchFailed = true;
  const bool ok = DB_endWrites(!g_sn.batchFailed) == DB_OK && !g_sn.batchFailed;
  if (g_sn.batchLoadedStats) DB_FreeLeagueStats();
  g_sn.batchLoadedStats = false;
  // Readers go back to the file from here. After a refused group the copies must go as well, or a
  // later pass would count games that were not stored.
  g_sn.pending.clear();
  if (g_sn.batchPrepared) SIMRelease();
  g_sn.batchPrepared = false;
  // Memory must not hold what the file refused.
  if (!ok) restoreSnapshot(g_sn.snapshot);
  g_sn.snapshot.clear();
  return ok ? DB_OK : DB_ERROR;
}

// Stored count of game records of a schedule, pending ones included.
int storedCount(int playoffs) {
  // The result is an upper limit for loops, not a promise that each index below it has a record:
  // with 100 stored season records and a pending record 104 it is 105. A negative chunk count is
  // taken as 0.
  const int32_t n = DB_chunkRecordCount(playoffs ? kChunkPlayoffGames : kChunkSeasonGames);
  int count = n > 0 ? n : 0;
  const int base = pendingKey(playoffs, 0);
  // Stops at the end of this schedule's run of keys, so a season count does not pick up the
  // playoff keys from 10000 on.
  for (auto it = g_sn.pending.lower_bound(base); it != g_sn.pending.end() && it->first < base + 10000; ++it)
    count = std::max(count, it->first - base + 1);
  return count;
}

// Reads game record i (the batch's pending copy first); false when absent.
bool readGameRecord(int playoffs, int index, SGD* out) {
  auto it = g_sn.pending.find(pendingKey(playoffs, index));
  if (it != g_sn.pending.end()) {
    *out = it->second;
    return true;
  }
  void* rec = DB_readRecord(playoffs ? kChunkPlayoffGames : kChunkSeasonGames,
                            static_cast<uint32_t>(index), nullptr);
  if (!rec) return false;
  std::memcpy(out, rec, sizeof(SGD));
  DB_freeBlock(&rec);
  return true;
}

int writeGameRecord(int playoffs, const SGD& record, int index) {
  if (DB_writeGameRecord(playoffs, &record, static_cast<uint32_t>(index)) != DB_OK) {
    g_sn.batchFailed = true;
    return DB_ERROR;
  }
  if (g_sn.batchDepth > 0) g_sn.pending[pendingKey(playoffs, index)] = record;
  return DB_OK;
}

bool involvesHuman(const LeagueHeader& h, const SchedGame& g) {
  return LHSlotHuman(h, g.home) || LHSlotHuman(h, g.away);
}

// Clears the paired mark that SNNextGame sets on both teams. The slot check keeps a value such as
// 255 from indexing past the team array.
void unpair(LeagueHeader& h, const SchedGame& g) {
  for (uint8_t slot : {g.home, g.away})
    if (slot < kLeagueSlots) h.team[slot].flags &= static_cast<uint8_t>(~kLTPaired);
}

// Simulates schedule record i of the current schedule and stores it; in the
// playoffs it is processed at once. The caller holds a batch.
int simulateRecord(GameInfo* work, int index) {
  // The steps are construct, play, post-game update, write. A regular-season game keeps its
  // processed bit clear here; a later SNProcessResults applies the record and sets it.
  LeagueHeader* h = LHLoaded();
  std::span<SchedGame> sched = LHCurrentSchedule(*h);
  if (index < 0 || static_cast<size_t>(index) >= sched.size()) return DB_ERROR;
  const int playoffs = LHPlayoffsStarted(*h) ? 1 : 0;
  const SchedGame game = sched[static_cast<size_t>(index)];
  // A record naming slots outside the league (the schedule is file input)
  // is left alone; it does not spoil the rest of the batch.
  const bool allStar = game.home == kAllStarHomeSlot && game.away == kAllStarHomeSlot - 1;
  if (!allStar && (game.home >= LHTeams(*h) || game.away >= LHTeams(*h))) return DB_ERROR;
  // Callers reuse one block for many games, so without clearing it values of the previous game
  // would carry over.
  std::memset(work, 0, sizeof(GameInfo));
  if (!DB_constructGameFor(work, game)) {
    g_sn.batchFailed = true;
    return DB_ERROR;
  }
  // League seed plus record index: different games of a schedule get different seeds, and playing
  // the same record again gets the same one.
  SIMPlayGame(work, playoffs, h->seed + static_cast<uint32_t>(index));
  SGD record{};
  if (DB_postGameUpdate(work, &record) != DB_OK) {
    g_sn.batchFailed = true;
    return DB_ERROR;
  }
  if (writeGameRecord(playoffs, record, index) != DB_OK) return DB_ERROR;
  if (LHHeldHere(*h)) unpair(*h, game);
  // Processing at once lets a win that decides a series cancel its remaining games before the
  // calling loop reaches them.
  if (playoffs) SNProcessResults();
  return DB_OK;
}

// One GameInfo on the heap, shared by the games of a call and freed on whichever path the call
// returns.
struct WorkBlock {
  std::unique_ptr<GameInfo> block = std::make_unique<GameInfo>();
};

// Statistics of a team for the standings: the loaded statistics when they
// are loaded, else the stored chunk.
std::vector<TeamTotals> standingsTotals(const LeagueHeader& h) {
  // Results are indexed by slot while statistics are kept by team id, so slotTeam translates. A
  // team without a record, or past the end of a short chunk, keeps zero totals.
  std::vector<TeamTotals> out(kLeagueSlots, TeamTotals{});
  void* chunk = nullptr;
  uint32_t size = 0;
  if (!DB_statsLoaded()) chunk = DB_readChunk(kChunkTeamStats, &size, nullptr);
  for (int slot = 0; slot < LHTeams(h); ++slot) {
    const uint8_t team = h.slotTeam[slot];
    if (DB_statsLoaded()) {
      if (const TeamStatsRecord* r = DB_teamStats(team)) out[static_cast<size_t>(slot)] = r->season;
    } else if (chunk && (team + 1u) * sizeof(TeamStats) <= size) {
      // Copies the front of the team's TeamStats record, so the season totals must stay first in
      // that type.
      std::memcpy(&out[static_cast<size_t>(slot)],
                  static_cast<const uint8_t*>(chunk) + team * sizeof(TeamStats), sizeof(TeamTotals));
    }
  }
  if (chunk) DB_freeBlock(&chunk);
  return out;
}

std::vector<uint8_t> sortedSlots(const LeagueHeader& h) {
  std::vector<uint8_t> slots(static_cast<size_t>(LHTeams(h)));
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i);
  const std::vector<TeamTotals> totals = standingsTotals(h);
  SNSortStandings(slots, totals);
  return slots;
}

// More than half of the series: length 7 needs 4 wins and length 5 needs 3. A stored length of 0
// is raised to 1 and needs 1.
int neededWins(const LeagueHeader& h) {
  const int length = std::clamp<int>(h.seriesLength, 1, 7);
  return length / 2 + 1;
}

bool realUnplayedRemain(std::span<const SchedGame> sched, size_t count) {
  for (size_t i = 0; i < std::min(count, sched.size()); ++i)
    if (SGReal(sched[i]) && SGUnplayed(sched[i])) return true;
  return false;
}

// Recounts the series from the schedule on each call instead of adding to the stored wins, so
// repeated calls give the same result. Two teams share at most one series of a knockout, so the
// pair of slots is enough to find its games.
void updateSeasonBracket(LeagueHeader& h, std::span<SchedGame> sched) {
  const int needed = neededWins(h);
  for (int k = 0; k < 15; ++k) {
    const int pa = PlayoffPairTable.first[k], pb = PlayoffPairTable.second[k];
    const uint8_t a = h.bracket[pa], b = h.bracket[pb];
    // Equal slots mean a pair that has no teams yet, with both positions still at 255.
    if (a == b) continue;
    int wins[2] = {0, 0};
    for (const SchedGame& g : sched) {
      if (!SGReal(g) || SGUnplayed(g)) continue;
      if (!((g.home == a && g.away == b) || (g.home == b && g.away == a))) continue;
      const uint8_t winner = g.awayGoals < g.homeGoals ? g.home : g.away;
      ++wins[winner == a ? 0 : 1];
    }
    h.seriesWins[pa] = static_cast<uint8_t>(wins[0]);
    h.seriesWins[pb] = static_cast<uint8_t>(wins[1]);
    // Without the cancelling, leftover games of a short series would still count as open in
    // realUnplayedRemain and the round could not end.
    if (wins[0] >= needed || wins[1] >= needed) {
      // A decided series cancels its remaining games.
      for (SchedGame& g : sched)
        if (SGReal(g) && SGUnplayed(g) &&
            ((g.home == a && g.away == b) || (g.home == b && g.away == a)))
          g.home = g.away = 255;
    }
  }
  const int round = h.round;
  // A round ends when no real game is open. While SNSimToDay has SNSimulating set the finished
  // round stays current, and a later call with the flag clear makes the next one. Round 3 has no
  // successor.
  if (!realUnplayedRemain(sched, sched.size()) && round < 3 && SNSimulating == 0) {
    const int from = PlayoffPairTable.roundFirst[round];
    const int to = PlayoffPairTable.winnersFirst[round];
    // Winners are copied in position order, which keeps better seeds in front. If positions 0, 6,
    // 5 and 3 win in round 0, position 16 takes the slot from 0, 17 from 3, 18 from 5 and 19 from
    // 6; positions 8 to 15 fill 20 to 23 the same way.
    int next = to;
    for (int pos = from; pos < to; ++pos)
      if (h.seriesWins[pos] >= needed && next < 30) h.bracket[next++] = h.bracket[pos];
    h.round = static_cast<uint8_t>(round + 1);
    SNMakePlayoffRound(round + 1);
  }
  // Positions 28 and 29 are the finalists and 30 takes the champion. The last round has no advance
  // step, so the champion is written here.
  for (int pos : {28, 29})
    if (h.seriesWins[pos] >= needed && h.bracket[28] != h.bracket[29]) h.bracket[30] = h.bracket[pos];
}

void updateMedalBracket(LeagueHeader& h, std::span<SchedGame> sched) {
  struct Move {
    int winnerTo, loserTo;
  };
  // Entry k says where game k sends its teams, with -1 for a loser who is out. Games 0 to 3 fill 8
  // to 11; games 4 and 5 send winners to 12 and 13 and losers to 14 and 15. Game 6 then decides
  // first and second place (16, 17), and game 7, between the losers, third place (18).
  static constexpr Move kMoves[8] = {{8, -1},  {9, -1},  {10, -1}, {11, -1},
                                     {12, 14}, {13, 15}, {16, 17}, {18, -1}};
  static constexpr int kFirstPos[8] = {0, 2, 4, 6, 8, 10, 12, 14};
  for (size_t k = 0; k < 8 && k < sched.size(); ++k) {
    const SchedGame& g = sched[k];
    if (!SGReal(g) || SGUnplayed(g)) continue;
    const bool homeWins = g.awayGoals < g.homeGoals;
    const uint8_t winner = homeWins ? g.home : g.away;
    const uint8_t loser = homeWins ? g.away : g.home;
    const int pos = kFirstPos[k];
    // Finds which of the game's two neighbouring positions holds the winner, so the bracket must
    // still contain the slots the game was made from.
    const int winnerPos = h.bracket[pos] == winner ? pos : pos + 1;
    // Set rather than counted up: finished games are visited again on each call, and one game
    // decides a pairing.
    h.seriesWins[winnerPos] = 1;
    h.bracket[kMoves[k].winnerTo] = winner;
    if (kMoves[k].loserTo >= 0) h.bracket[kMoves[k].loserTo] = loser;
  }
  // The rounds are 0, 1 and 2, so nothing follows round 2. SNSimulating delays the step here as it
  // does for series.
  if (!realUnplayedRemain(sched, 8) && h.round < 2 && SNSimulating == 0) {
    h.round = static_cast<uint8_t>(h.round + 1);
    SNMakeMedalRound(h.round);
  }
}

SchedGame playoffRecord(uint8_t home, uint8_t away, uint16_t day) {
  SchedGame g{};
  g.home = home;
  g.away = away;
  // Goals of -1 mark the game as not yet played, since 0 is a valid score.
  g.homeGoals = -1;
  g.awayGoals = -1;
  g.day = day;
  g.kind = kPlayoffKind;
  return g;
}

// First real unplayed record of the slot (from 'from'); -1 none. 'latest'
// receives the latest day seen.
int firstUnplayedOf(std::span<const SchedGame> sched, int slot, uint16_t* latest = nullptr) {
  // The scan ends at the first match, so 'latest' covers the whole schedule only when the result
  // is -1.
  for (size_t i = 0; i < sched.size(); ++i) {
    const SchedGame& g = sched[i];
    if (latest) *latest = std::max(*latest, g.day);
    if (SGReal(g) && SGUnplayed(g) && (g.home == slot || g.away == slot)) return static_cast<int>(i);
  }
  return -1;
}

// A fingerprint of the league's progress, to see whether a pass moved it.
std::vector<uint8_t> progressOf(const LeagueHeader& h) {
  // Compares raw bytes: a new processed bit, score, round or cancelled game changes at least one
  // of them, so equal results mean that a pass achieved nothing.
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&h),
                           reinterpret_cast<const uint8_t*>(&h) + sizeof(LeagueHeader));
  for (const SchedGame& g : LHCurrentSchedule(h))
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&g),
               reinterpret_cast<const uint8_t*>(&g) + sizeof g);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bitmaps.

int SNGameProcessed(int index, int playoffs, const uint32_t* bitmaps) {
  if (!bitmaps || index < 0) return 0;
  // The limit keeps an index inside its own part of the bitmap, so a large season index cannot
  // reach the playoff words.
  const int limit = playoffs ? kPlayoffSchedule : kSeasonSchedule;
  if (index >= limit) return 0;
  // Season game 70 is bit 6 of word 2; playoff game 40 is bit 8 of word 36.
  const int word = (playoffs ? kPlayoffBitmapWord : 0) + index / 32;
  return (bitmaps[word] >> (index % 32)) & 1u;
}

void SNMarkGameProcessed(int index, int playoffs, uint32_t* bitmaps) {
  if (!bitmaps || index < 0) return;
  const int limit = playoffs ? kPlayoffSchedule : kSeasonSchedule;
  if (index >= limit) return;
  const int word = (playoffs ? kPlayoffBitmapWord : 0) + index / 32;
  bitmaps[word] |= 1u << (index % 32);
}

int SNFirstMissingGame(uint32_t* local, const uint32_t* other) {
  // Marks the game it returns in 'local', so repeated calls hand out the missing games one at a
  // time until the result is -1. Season games come before playoff games, and lower indices come
  // first.
  if (!local || !other) return -1;
  for (int word = 0; word < kBitmapWords; ++word) {
    const uint32_t missing = other[word] & ~local[word];
    // A zero word has to be skipped: countr_zero would give 32, and shifting a 32-bit value by 32
    // is undefined.
    if (!missing) continue;
    const int bit = std::countr_zero(missing);
    local[word] |= 1u << bit;
    if (word < kPlayoffBitmapWord) return word * 32 + bit;
    // Word 36, bit 3 gives 2000 + 32 + 3 = 2035, so a result from 2000 on names a playoff game.
    return kPlayoffIndexBase + (word - kPlayoffBitmapWord) * 32 + bit;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Standings.

int SNCompareTotals(const TeamTotals& a, int slotA, const TeamTotals& b, int slotB) {
  // A win counts 2 and a tie 1: 40 wins and 5 ties make 85 points. Where more is better the
  // difference is b minus a, and for games played a minus b, so a negative result puts a first.
  const int pointsA = 2 * a.wins + a.ties, pointsB = 2 * b.wins + b.ties;
  if (pointsA != pointsB) return pointsB - pointsA;
  if (a.wins != b.wins) return b.wins - a.wins;
  const int diffA = a.goalsFor - a.goalsAgainst, diffB = b.goalsFor - b.goalsAgainst;
  if (diffA != diffB) return diffB - diffA;
  if (a.games != b.games) return a.games - b.games;
  // The slot number settles a full tie, so two different slots never compare equal and the order
  // does not depend on the input order.
  return slotB - slotA;
}

void SNSortStandings(std::span<uint8_t> slots, std::span<const TeamTotals> totals) {
  // A slot without an entry in totals is ranked with zero statistics instead of being read past
  // the end.
  auto total = [&](uint8_t slot) { return slot < totals.size() ? totals[slot] : TeamTotals{}; };
  std::stable_sort(slots.begin(), slots.end(), [&](uint8_t a, uint8_t b) {
    return SNCompareTotals(total(a), a, total(b), b) < 0;
  });
}

int SNCompareStandings(int slotA, int slotB) {
  const LeagueHeader* h = LHLoaded();
  if (!h) return 0;
  // Gathers the whole league's totals for a single comparison, with a chunk read when the
  // statistics are not loaded. To order many slots, gather them once and use SNSortStandings.
  const std::vector<TeamTotals> totals = standingsTotals(*h);
  auto at = [&](int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < totals.size() ? totals[static_cast<size_t>(slot)]
                                                                    : TeamTotals{};
  };
  return SNCompareTotals(at(slotA), slotA, at(slotB), slotB);
}

// ---------------------------------------------------------------------------
// Seeding and rounds.

void SNSeedSeasonPlayoffs() {
  LeagueHeader* h = LHLoaded();
  if (!h) return;
  // Division winners go to the front of a list, the others follow in standings order, and each
  // conference takes its first eight: positions 0 to 7 for the first, 8 to 15 for the second. A
  // division winner placed fifth in its conference is therefore still seeded first or second.
  const std::vector<uint8_t> order = sortedSlots(*h);
  auto divisionOf = [&](uint8_t slot) -> uint8_t {
    // A team id past the table gets division 0, which belongs to neither conference, so its slot
    // is passed over when the bracket is filled.
    const uint8_t team = h->slotTeam[slot];
    return team < TeamDivisionTable.size() ? TeamDivisionTable[team] : 0;
  };
  // The best-placed team of each division, in standings order.
  const uint8_t divisions[4] = {0x10, 0x20, 0x40, 0x80};
  // Stays -1 for a division that has no team in the league.
  int winner[4] = {-1, -1, -1, -1};
  for (int d = 0; d < 4; ++d)
    for (uint8_t slot : order)
      if ((divisionOf(slot) & 0xF0) == divisions[d]) {
        winner[d] = slot;
        break;
      }
  std::vector<int> list;
  auto rankOf = [&](int slot) {
    return static_cast<int>(std::find(order.begin(), order.end(), slot) - order.begin());
  };
  // Entries 0 and 1 are the divisions of the first conference, 2 and 3 those of the second. The
  // swap puts the better placed of two winners first.
  for (int c = 0; c < 2; ++c) {
    int a = winner[2 * c], b = winner[2 * c + 1];
    if (a >= 0 && b >= 0 && rankOf(b) < rankOf(a)) std::swap(a, b);
    for (int w : {a, b})
      if (w >= 0) list.push_back(w);
  }
  for (uint8_t slot : order)
    if (std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);

  // Positions left unfilled must read 255 on both sides, because updateSeasonBracket skips a pair
  // by its equal slots.
  std::memset(h->bracket, 255, sizeof h->bracket);
  std::memset(h->seriesWins, 0, sizeof h->seriesWins);
  int filled[2] = {0, 0};
  for (int slot : list) {
    const uint8_t div = divisionOf(static_cast<uint8_t>(slot));
    const int conf = (div & 0x08) ? 0 : (div & 0x04) ? 1 : -1;
    if (conf < 0 || filled[conf] >= 8) continue;
    h->bracket[conf * 8 + filled[conf]++] = static_cast<uint8_t>(slot);
  }
  h->round = 0;
  // From here on LHCurrentSchedule gives the playoff schedule; a span of the season schedule has
  // to be fetched before this.
  LHSetFlag(*h, kLHPlayoffs, true);
  SNMakePlayoffRound(0);
}

void SNSeedMedalRound() {
  LeagueHeader* h = LHLoaded();
  if (!h) return;
  const std::vector<uint8_t> order = sortedSlots(*h);
  // Positions by placing, even slots in group A and odd slots in B. Since 0-1, 2-3, 4-5 and 6-7
  // meet first, first of A plays fourth of B, third of A second of B, first of B fourth of A, and
  // third of B second of A. The two group winners sit in different halves and cannot meet before
  // the last round.
  static constexpr int kGroupA[4] = {0, 7, 2, 5};
  static constexpr int kGroupB[4] = {4, 3, 6, 1};
  std::memset(h->bracket, 255, sizeof h->bracket);
  std::memset(h->seriesWins, 0, sizeof h->seriesWins);
  int taken[2] = {0, 0};
  for (uint8_t slot : order) {
    const int group = slot % 2;
    if (taken[group] >= 4) continue;
    h->bracket[(group == 0 ? kGroupA : kGroupB)[taken[group]++]] = slot;
  }
  h->round = 0;
  LHSetFlag(*h, kLHPlayoffs, true);
  SNMakeMedalRound(0);
}

void SNMakePlayoffRound(int round) {
  LeagueHeader* h = LHLoaded();
  if (!h || round < 0 || round > 3) return;
  std::span<SchedGame> sched = LHPlayoffSchedule();
  const int L = std::clamp<int>(h->seriesLength, 1, 7);
  static constexpr int kPairs[4] = {4, 2, 1, 1};
  static constexpr int kLastFirst[4] = {7, 19, 25, 29};
  const int n = kPairs[round];
  const int a = PlayoffPairTable.roundFirst[round];
  const int b = kLastFirst[round];
  // Each round has its own block of records, sized for full series. With L = 7 the rounds begin at
  // 0, 56, 84 and 98, and the final ends at 104.
  const int base = round == 0 ? 0 : round == 1 ? 8 * L : round == 2 ? 12 * L : 14 * L;
  auto put = [&](int index, int better, int other, int g, uint16_t day) {
    if (index < 0 || static_cast<size_t>(index) >= sched.size()) return;
    // The better seed is at home in games 1, 2, 5 and 7.
    const bool betterHome = !(g == 2 || g == 3 || g == 5);
    const uint8_t hs = h->bracket[betterHome ? better : other];
    const uint8_t as = h->bracket[betterHome ? other : better];
    sched[static_cast<size_t>(index)] = playoffRecord(hs, as, day);
  };
  for (int g = 0; g < L; ++g) {
    // Game g of a round takes two days, the second conference playing a day after the first, so a
    // round spans 2L days: with L = 7, round 1 begins 14 days after the first playoff day.
    const uint16_t day = static_cast<uint16_t>(kDayFirstPlayoff + 2 * round * L + 2 * g);
    if (round == 3) {
      put(14 * L + g, 28, 29, g, day);
      continue;
    }
    // Pairs run from the outside in: 0-7, 1-6, 2-5 and 3-4 in round 0. The second conference lies
    // 2n positions higher, here 8-15 to 11-12.
    for (int j = 0; j < n; ++j) {
      put(base + 2 * n * g + j, a + j, b - j, g, day);
      put(base + 2 * n * g + n + j, a + 2 * n + j, b + 2 * n - j, g, static_cast<uint16_t>(day + 1));
    }
  }
}

void SNMakeMedalRound(int round) {
  std::span<SchedGame> sched = LHPlayoffSchedule();
  LeagueHeader* h = LHLoaded();
  if (!h || sched.size() < 8) return;
  auto put = [&](int index, int home, int away, uint16_t day) {
    sched[static_cast<size_t>(index)] = playoffRecord(h->bracket[home], h->bracket[away], day);
  };
  // The record numbers must match the games updateMedalBracket expects: 0 to 3 in round 0, 4 and 5
  // in round 1, 6 and 7 in round 2.
  if (round == 0)
    for (int k = 0; k < 4; ++k) put(k, 2 * k, 2 * k + 1, kDayMedalRound);
  if (round == 1) {
    put(4, 8, 9, kDayMedalRound + 1);
    put(5, 10, 11, kDayMedalRound + 1);
  }
  if (round == 2) {
    put(6, 12, 13, kDayMedalRound + 2);
    put(7, 14, 15, kDayMedalRound + 2);
  }
}

void SNUpdateBracket() {
  LeagueHeader* h = LHLoaded();
  if (!h || !LHPlayoffsStarted(*h)) return;
  std::span<SchedGame> sched = LHPlayoffSchedule();
  switch (LHType(*h)) {
    case kLeagueSeason:
    case kLeaguePlayoffsOnly:
      updateSeasonBracket(*h, sched);
      break;
    case kLeagueTournament:
    case kLeagueGroup:
      updateMedalBracket(*h, sched);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Processing.

int SNProcessResults() {
  LeagueHeader* h = LHLoaded();
  if (!h) return DB_ERROR;
  beginBatch(false);
  // If the statistics could not be loaded, the loop below does nothing and the batch is refused,
  // so no game is marked processed without being counted.
  if (!DB_statsLoaded()) g_sn.batchFailed = true;
  const int playoffs = LHPlayoffsStarted(*h) ? 1 : 0;
  std::span<SchedGame> sched = LHCurrentSchedule(*h);
  const int expected = playoffs ? h->seriesLength : h->games;
  // The minimum keeps the loop inside the schedule when the file holds more records than it.
  const int stored = std::min<int>(storedCount(playoffs), static_cast<int>(sched.size()));
  bool missing = false;
  for (int i = 0; i < stored && DB_statsLoaded(); ++i) {
    // This bit keeps a record from being added to the statistics twice, however often the pass
    // runs.
    if (SNGameProcessed(i, playoffs, h->processed)) continue;
    SchedGame& game = sched[static_cast<size_t>(i)];
    SGD record{};
    // A missing, empty or implausible record waits for the next pass.
    if (!readGameRecord(playoffs, i, &record) ||
        DB_validateGameRecord(&record, &game, h) != DB_OK ||
        DB_UpdateSGD(&record, playoffs) != DB_OK) {
      missing = true;
      continue;
    }
    game.homeGoals = static_cast<int8_t>(record.summary[0].goals);
    game.awayGoals = static_cast<int8_t>(record.summary[1].goals);
    if (!playoffs && game.day > kDayTradeDeadline) LHSetFlag(*h, kLHTrades, false);
    // Marked only after the record has been applied; the skipped ones above keep a clear bit and
    // are tried again.
    SNMarkGameProcessed(i, playoffs, h->processed);
  }
  // Seeding reads the standings from the statistics still loaded.
  if (!missing && stored == expected && !playoffs && DB_statsLoaded()) {
    const int type = LHType(*h);
    if (type == kLeagueSeason) SNSeedSeasonPlayoffs();
    if (type == kLeagueTournament || type == kLeagueGroup) SNSeedMedalRound();
  }
  // Runs even when no new record was applied, so a round held back by SNSimulating can advance on
  // a later pass.
  SNUpdateBracket();
  return endBatch();
}

// ---------------------------------------------------------------------------
// Simulating.

int SNSimToDay(uint16_t day) {
  LeagueHeader* h = LHLoaded();
  if (!h) return DB_ERROR;
  // Set before the first game: playoff games are processed as they are simulated, and without the
  // flag a finished round would write new games into the schedule during the loop.
  SNSimulating = 1;
  beginBatch(true);
  WorkBlock work;
  bool humanNoted = false;
  {
    const size_t count = LHCurrentSchedule(*h).size();
    for (size_t i = 0; i < count; ++i) {
      // Read again at each step, since processing the previous playoff game may have cancelled
      // this record.
      std::span<SchedGame> sched = LHCurrentSchedule(*h);
      if (i >= sched.size()) break;
      const SchedGame g = sched[i];
      if (SGReal(g) && SGUnplayed(g) && g.day <= day) simulateRecord(work.block.get(), static_cast<int>(i));
      // Looks at the record after its turn: a human team's game that is still open, whatever its
      // day, keeps the rest of the season from being simulated below.
      const SchedGame& after = LHCurrentSchedule(*h)[i];
      if (SGReal(after) && SGUnplayed(after) && involvesHuman(*h, after)) humanNoted = true;
    }
  }
  if (!humanNoted && !LHPlayoffsStarted(*h)) {
    std::span<SchedGame> sched = LHCurrentSchedule(*h);
    for (size_t i = 0; i < sched.size(); ++i)
      if (SGReal(sched[i]) && SGUnplayed(sched[i])) simulateRecord(work.block.get(), static_cast<int>(i));
  }
  const int result = endBatch();
  SNSimulating = 0;
  return result;
}

int SNSimCPUGames(uint16_t day) {
  LeagueHeader* h = LHLoaded();
  if (!h) return DB_ERROR;
  beginBatch(true);
  WorkBlock work;
  // Slots that have to wait for a human team's game. Going past that game would play a team's
  // schedule out of order.
  bool blocked[kLeagueSlots] = {};
  auto isBlocked = [&](uint8_t slot) { return slot < kLeagueSlots && blocked[slot]; };
  auto block = [&](const SchedGame& g) {
    for (uint8_t slot : {g.home, g.away})
      if (slot < kLeagueSlots) blocked[slot] = true;
  };
  bool humanNoted = false;
  const size_t count = LHCurrentSchedule(*h).size();
  for (size_t i = 0; i < count; ++i) {
    std::span<SchedGame> sched = LHCurrentSchedule(*h);
    if (i >= sched.size()) break;
    const SchedGame g = sched[i];
    const bool open = SGReal(g) && SGUnplayed(g);
    if (open && involvesHuman(*h, g)) {
      block(g);
      humanNoted = true;
    }
    // A blocked team passes the block on to its next opponent. If human slot 3 has an open game
    // with 5, and 5 later meets 8, then 8 is blocked too, and so is whoever 8 meets after that.
    // This applies to games beyond 'day' as well.
    if (isBlocked(g.home) || isBlocked(g.away)) block(g);
    if (open && !involvesHuman(*h, g) && !isBlocked(g.home) && !isBlocked(g.away) && g.day <= day)
      simulateRecord(work.block.get(), static_cast<int>(i));
  }
  // Blocks start from an open human game, so with none noted nobody is held back, and the rest of
  // the season is simulated without regard to 'day'.
  if (!humanNoted && !LHPlayoffsStarted(*h)) {
    std::span<SchedGame> sched = LHCurrentSchedule(*h);
    for (size_t i = 0; i < sched.size(); ++i)
      if (SGReal(sched[i]) && SGUnplayed(sched[i])) simulateRecord(work.block.get(), static_cast<int>(i));
  }
  return endBatch();
}

int SNSimGame(const GameInfo* live, int index) {
  LeagueHeader* h = LHLoaded();
  if (!h || !live) return DB_ERROR;
  std::span<SchedGame> sched = LHCurrentSchedule(*h);
  // Checked before beginBatch, so a bad index leaves no batch open.
  if (index < 0 || static_cast<size_t>(index) >= sched.size()) return DB_ERROR;
  beginBatch(true);
  const int playoffs = LHPlayoffsStarted(*h) ? 1 : 0;
  WorkBlock work;
  // Plays on a copy, so the caller's game stays as it was constructed.
  std::memcpy(work.block.get(), live, sizeof(GameInfo));
  SIMPlayGame(work.block.get(), playoffs, h->seed + static_cast<uint32_t>(index));
  SGD record{};
  if (DB_postGameUpdate(work.block.get(), &record) != DB_OK) {
    g_sn.batchFailed = true;
  } else if (writeGameRecord(playoffs, record, index) == DB_OK) {
    SchedGame& g = LHCurrentSchedule(*h)[static_cast<size_t>(index)];
    // The score is visible at once, but the processed bit stays clear, so SNProcessResults still
    // applies the record.
    g.homeGoals = static_cast<int8_t>(record.summary[0].goals);
    g.awayGoals = static_cast<int8_t>(record.summary[1].goals);
  }
  return endBatch();
}

int SNSimPlayoffCPU() {
  LeagueHeader* h = LHLoaded();
  if (!h || !LHPlayoffsStarted(*h)) return DB_OK;
  for (const SchedGame& g : LHPlayoffSchedule())
    if (SGReal(g) && SGUnplayed(g) && involvesHuman(*h, g)) return DB_OK;
  for (;;) {
    const SchedGame* next = nullptr;
    for (const SchedGame& g : LHPlayoffSchedule())
      if (SGReal(g) && g.homeGoals == -1 && !involvesHuman(*h, g)) {
        next = &g;
        break;
      }
    if (!next) return DB_OK;
    const std::vector<uint8_t> before = progressOf(*h);
    // Simulates up to the day of the first open game, then processes. When that completes a round,
    // processing writes the next round's games, and the next pass of the loop finds them.
    const int simulated = SNSimCPUGames(next->day);
    const int processed = SNProcessResults();
    h = LHLoaded();
    if (!h) return DB_ERROR;
    // A pass that moved nothing (a failed write) would repeat for ever.
    if (progressOf(*h) == before) return DB_ERROR;
    if (simulated != DB_OK || processed != DB_OK) return DB_ERROR;
  }
}

int SNNextGame(int slot, int pair) {
  LeagueHeader* h = LHLoaded();
  if (!h || slot < 0 || slot >= LHTeams(*h)) return 0;
  uint16_t latest = 0;
  const int mine = firstUnplayedOf(LHCurrentSchedule(*h), slot, &latest);
  // The slot has no game left: computer games are simulated up to the last day of the schedule,
  // and the answer is 0 because there is nothing to play.
  if (mine < 0) {
    for (const SchedGame& g : LHCurrentSchedule(*h)) latest = std::max(latest, g.day);
    SNSimCPUGames(latest);
    return 0;
  }
  const SchedGame meeting = LHCurrentSchedule(*h)[static_cast<size_t>(mine)];
  const int opponent = meeting.home == slot ? meeting.away : meeting.home;
  if (LHSlotHuman(*h, opponent)) {
    // Two human teams can play only when this game is the next one for both, as neither side's
    // earlier game is simulated here.
    if (firstUnplayedOf(LHCurrentSchedule(*h), opponent) != mine) return 0;
  } else {
    // The opponent's first game against a human team must be this one.
    std::span<SchedGame> sched = LHCurrentSchedule(*h);
    int humanGame = -1;
    for (size_t i = 0; i < sched.size() && humanGame < 0; ++i) {
      const SchedGame& g = sched[i];
      if (!SGReal(g) || !SGUnplayed(g) || (g.home != opponent && g.away != opponent)) continue;
      const int other = g.home == opponent ? g.away : g.home;
      if (LHSlotHuman(*h, other)) humanGame = static_cast<int>(i);
    }
    if (humanGame < 0) return 0;
    const SchedGame hg = sched[static_cast<size_t>(humanGame)];
    // If slot 2 is to meet computer slot 5, but 5 has an earlier open game with human slot 8, the
    // answer is 0 until that game has been played.
    if (hg.home != slot && hg.away != slot) return 0;
    SNSimCPUGames(hg.day);
    SNProcessResults();
    h = LHLoaded();
    if (!h) return 0;
    // Some computer games may still be held back, so the opponent's first open game is looked up
    // again and must now be the one against this slot.
    const int next = firstUnplayedOf(LHCurrentSchedule(*h), opponent);
    if (next < 0) return 0;
    const SchedGame& ng = LHCurrentSchedule(*h)[static_cast<size_t>(next)];
    if (ng.home != slot && ng.away != slot) return 0;
  }
  if (pair) {
    h->team[slot].flags |= kLTPaired;
    if (opponent < kLeagueSlots) h->team[opponent].flags |= kLTPaired;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Days, hub mode and the editable teams.

uint16_t SNDayBeforeNextGame() {
  const LeagueHeader* h = LHLoaded();
  if (!h) return 0;
  std::span<SchedGame> sched = LHCurrentSchedule(*h);
  // Takes the first open record in schedule order, which is the earliest day as long as the
  // records stand in date order.
  for (const SchedGame& g : sched)
    if (SGReal(g) && SGUnplayed(g)) return static_cast<uint16_t>(g.day - 1);
  // No unplayed game: the day of the last record.
  return sched.empty() ? 0 : sched.back().day;
}

uint16_t SNLastResultDay() {
  const LeagueHeader* h = LHLoaded();
  if (!h) return 0;
  std::span<SchedGame> sched = LHCurrentSchedule(*h);
  // The test comes before the decrement, so the body sees the last index down to 0 and an empty
  // schedule skips the loop.
  for (size_t i = sched.size(); i-- > 0;)
    if (SGReal(sched[i]) && !SGUnplayed(sched[i])) return sched[i].day;
  return 0;
}

void SNSetHubMode() { g_sn.hubMode = 1; }
void SNClearHubMode() { g_sn.hubMode = 0; }
int SNIsHubMode() { return g_sn.hubMode; }

void SNUserTeamMask() {
  const LeagueHeader* h = LHLoaded();
  // Modes below 3, or no league in memory, set no limit: all entries become 1.
  if (DB_currentMode() < 3 || !h) {
    EditableTeamMask.fill(1);
    return;
  }
  EditableTeamMask.fill(0);
  // Hub mode opens the teams that are not checked out. The mask is indexed by team id, not by
  // slot, hence slotTeam.
  if (g_sn.hubMode) {
    for (int slot = 0; slot < LHTeams(*h); ++slot)
      if (!LTCheckedOut(h->team[slot]) && h->slotTeam[slot] < EditableTeamMask.size())
        EditableTeamMask[h->slotTeam[slot]] = 1;
    return;
  }
  // Otherwise just the team of the user's slot is opened; an id past the end of the mask leaves no
  // team editable.
  const uint8_t team = LHSlotTeam(*h, h->userSlot);
  if (team < EditableTeamMask.size()) EditableTeamMask[team] = 1;
}

void SNClearTeamMarks() {
  LeagueHeader* h = LHLoaded();
  if (!h) return;
  for (int slot = 0; slot < LHTeams(*h); ++slot) h->team[slot].spareFlag = 0;
}

void SNReset() {
  // Also clears the batch depth, pending records and snapshot, so it must not run while a batch is
  // open. Afterwards no team is editable until SNUserTeamMask runs.
  g_sn = SeasonState{};
  SNSimulating = 0;
  EditableTeamMask.fill(0);
}
