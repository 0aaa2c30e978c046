// Custom teams and the hidden team (see customteam.h).
#include "league/customteam.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "league/trade.h"
#include "match/lineup.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// Bits 13-15 of a roster word hold the player's position. Clearing just these is how CTRemoveRule
// empties a slot, so the player number and the other fields stay behind in a word that no longer
// counts as used.
constexpr uint32_t kPositionMask = 7u << 13;
// The top four bits of a slot's word. CTBuildHiddenRoster leaves them as they were while it
// replaces everything below them.
constexpr uint32_t kKeptBits = 0xF0000000u;
// Slots 0-24 take skaters, the slots from 25 up take goalies. The limits in CTAddRule follow from
// this split: 25 skaters and, with 28 roster slots, 28 - 25 = 3 goalies.
constexpr int kFirstGoalieSlot = 25;

bool isGoalie(uint32_t w) { return db::rosterPosition(w) == db::kPosGoalie; }
bool validCustom(int custom) { return custom == kCTFirstCustom || custom == kCTFirstCustom + 1; }
// Teams 26 to 47 are refused as sources, so the two custom teams can't be copied from each other
// or from themselves.
bool validSource(int source) { return (source >= 0 && source <= 25) || source == db::kPoolZero || source == db::kPoolOne; }

struct Counts {
  int skaters = 0, goalies = 0;
};

Counts counts(const db::TeamRecord* teams, int team) {
  Counts c;
  TPCountRoster(teams, team, &c.skaters, &c.goalies);
  return c;
}

bool ready(const Counts& c) { return c.skaters >= kCTReadySkaters && c.goalies >= kCTReadyGoalies; }

// The used test has to come before the number: a slot emptied by CTRemoveRule still carries its
// old player number, and without the test a removed player could not be added again.
bool onTeam(const db::TeamRecord& team, uint32_t player) {
  for (uint32_t w : team.roster)
    if (db::rosterUsed(w) && db::rosterPlayer(w) == player) return true;
  return false;
}

// Replaces the team's lines completely, including any that were set before. Callers run
// LINEUPDropIneligible first and call this only once the roster is in its final state.
void rebuildLines(db::TeamRecord& team) {
  LINEUPClear(&team);
  LINEUPAuto(&team);
}

}  // namespace

bool CTTeamReady(const db::TeamRecord* teams, int team) {
  // The bound is the 48 real teams; the pool records 48 and 49 are never ready.
  if (!teams || team < 0 || team >= db::kRawTeams) return false;
  return ready(counts(teams, team));
}

int32_t TPTeamComplete(int32_t team) { return CTTeamReady(g_dbCaches.teams, team) ? 1 : 0; }

int CTSourceTeam(int entry) {
  if (entry >= 0 && entry <= 25) return entry;
  // Entry 27, for example, gives 48 + 27 - 26 = 49, the second pool.
  if (entry == 26 || entry == 27) return db::kPoolZero + entry - 26;
  return -1;
}

int CTAddRule(db::TeamRecord* teams, int custom, int source, int sourceSlot) {
  if (!teams || !validCustom(custom) || !validSource(source)) return -1;
  if (sourceSlot < 0 || sourceSlot >= kCTSourceSlots) return -1;
  const uint32_t word = TPSlotWord(teams[source], source, sourceSlot);
  if (!db::rosterUsed(word) || db::rosterPosition(word) > db::kPosGoalie) return -1;
  db::TeamRecord& team = teams[custom];
  // Checked before the limits, so a player who is already on a full team gives -1 and not a "too
  // many" text.
  if (onTeam(team, db::rosterPlayer(word))) return -1;
  const Counts before = counts(teams, custom);
  const bool goalie = isGoalie(word);
  // Only the limit of the added player's own kind matters: a team with 25 skaters still accepts a
  // goalie.
  if (goalie && before.goalies >= db::kRosterSlots - kFirstGoalieSlot) return kTPTextTooManyGoalies;
  if (!goalie && before.skaters >= kFirstGoalieSlot) return kTPTextTooManySkaters;
  const int from = goalie ? kFirstGoalieSlot : 0, to = goalie ? db::kRosterSlots : kFirstGoalieSlot;
  int slot = -1;
  for (int i = from; i < to && slot < 0; ++i)
    if (!db::rosterUsed(team.roster[i])) slot = i;
  // The counts go by position but the search goes by slot range, so the range can be full while
  // the count is below its limit, for instance when a goalie's word sits in one of the slots 0-24.
  if (slot < 0) return goalie ? kTPTextTooManyGoalies : kTPTextTooManySkaters;
  team.roster[slot] = word;
  const Counts after = counts(teams, custom);
  const bool nowReady = ready(after);
  // True only for the addition that brings its own kind to exactly the minimum while the other
  // kind is sufficient. With 2 goalies, the 18th skater reports ready and the 19th does not; with
  // 17 skaters, a second goalie reports nothing.
  const bool madeReady = nowReady && (goalie ? after.goalies == kCTReadyGoalies : after.skaters == kCTReadySkaters);
  if (nowReady) {
    LINEUPDropIneligible(&team);
    rebuildLines(team);
  }
  return madeReady ? kCTTextReady : 0;
}

int CTRemoveRule(db::TeamRecord* teams, int custom, int slot, bool nextGame) {
  if (!teams || !validCustom(custom) || slot < 0 || slot >= db::kRosterSlots) return -1;
  db::TeamRecord& team = teams[custom];
  const uint32_t word = team.roster[slot];
  if (!db::rosterUsed(word)) return -1;
  const Counts before = counts(teams, custom);
  const bool goalie = isGoalie(word);
  if (nextGame) {
    // Only the removed player's kind is compared. With 18 skaters and 3 goalies a goalie may go
    // but a skater may not.
    if (goalie && before.goalies == kCTReadyGoalies) return kCTTextKeepGoalies;
    if (!goalie && before.skaters == kCTReadySkaters) return kCTTextKeepSkaters;
  }
  // Matters only outside the next game: there a ready team can't fall below the minimum, because
  // removal at exactly 18 or 2 was refused above.
  const bool wasReady = !nextGame && ready(before);
  team.roster[slot] = word & ~kPositionMask;
  // Done even when the team is now too small for new lines, so that the removed player doesn't
  // keep a place in the old ones.
  LINEUPDropIneligible(&team);
  const Counts after = counts(teams, custom);
  if (ready(after)) {
    rebuildLines(team);
    return 0;
  }
  if (!wasReady) return 0;
  // One player left a team that was ready, so only his own kind can be short and testing the
  // goalies decides it.
  return after.goalies < kCTReadyGoalies ? kCTTextNoLongerGoalies : kCTTextNoLongerSkaters;
}

bool CTInNextGame(const db::ExhibSettings& settings, int custom) {
  return settings.homeTeam == custom || settings.awayTeam == custom;
}

void CTFillNeeds(const db::TeamRecord* teams, int custom, char (&skaters)[20], char (&goalies)[20]) {
  const Counts c = counts(teams, custom);
  // With 15 skaters and 3 goalies the two numbers are 3 and 0; the surplus goalie would give -1
  // without the clamp.
  STRFormat(skaters, sizeof skaters, STRGet(0, kCTTextNeedSkaters), {std::max(kCTReadySkaters - c.skaters, 0)});
  STRFormat(goalies, sizeof goalies, STRGet(0, kCTTextNeedGoalies), {std::max(kCTReadyGoalies - c.goalies, 0)});
}

int CTRateCustomTeams(db::TeamRecord* live, bool changed) {
  if (!live || !changed) return 0;
  int rated = 0;
  for (int t = kCTFirstCustom; t <= kCTFirstCustom + 1; ++t) {
    // A team that isn't ready is passed over and keeps the ratings its record already holds.
    if (!CTTeamReady(live, t)) continue;
    DB_computeTeamRatings(&live[t]);
    ++rated;
  }
  // Ranking compares the teams with each other, so it waits until both custom teams have their new
  // ratings.
  if (rated > 0) DB_rankTeamRatings(live, 1);
  return rated;
}

int CTSaveCustomTeams(db::TeamRecord* live, const db::TeamRecord* privateTable, bool changed) {
  if (!live || !privateTable) return DB_ERROR;
  // The pools are kept as stored: the chunk is the live teams 0..47 over
  // the stored pool records.
  std::vector<db::TeamRecord> table(db::kTeamRecords);
  // Read before anything is changed, so a failed read needs no undoing.
  if (!DB_readChunkInto(db::kChunkTeamRecords, nullptr, nullptr, table.data(),
                        static_cast<uint32_t>(table.size() * sizeof(db::TeamRecord))))
    return DB_ERROR;
  // The live table as it was, put back when the write fails.
  const std::vector<db::TeamRecord> before(live, live + db::kRawTeams);
  // Both records are copied even when 'changed' is false; the flag only controls the rating and
  // ranking.
  for (int t = kCTFirstCustom; t <= kCTFirstCustom + 1; ++t) live[t] = privateTable[t];
  CTRateCustomTeams(live, changed);
  // Taken from the live table after rating, so the file receives the new ratings and ranks, and
  // the clubs as they stand in memory.
  std::copy(live, live + db::kRawTeams, table.begin());
  if (DB_writeChunk(db::kChunkTeamRecords, table.data(), static_cast<uint32_t>(table.size() * sizeof(db::TeamRecord)),
                    db::kTeamRecords) != DB_OK) {
    // All 48 teams go back, not just the two custom ones, because the ranking covers the clubs
    // too.
    std::copy(before.begin(), before.end(), live);
    return DB_ERROR;
  }
  // After a successful write the live pools are set to the stored ones, so memory and file agree
  // on all 50 records.
  std::copy(table.begin() + db::kRawTeams, table.end(), live + db::kRawTeams);
  return DB_OK;
}

// ---------------------------------------------------------------------------
// The hidden team.

const uint8_t kCTHiddenJersey[kCTHiddenCount] = {3,  96, 12, 91, 16, 77, 6,  9,  69, 66, 40, 27, 17, 13,
                                                 19, 37, 7,  65, 74, 18, 42, 67, 98, 29, 11, 88, 23, 91};
// One flag per place in the list, passed on to makeRosterWord for player 1176 + place.
const uint8_t kCTHiddenRookie[kCTHiddenCount] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1,
                                                 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};

namespace {

// Ratings raised before the lines are built, by roster slot: the two best
// goalies and eight skaters.
struct SlotRating {
  int8_t slot;
  uint8_t value;
};
// Slots are only known once the roster is filled; rateSlot skips an entry whose slot stayed empty.
constexpr SlotRating kRaised[] = {{25, 15}, {26, 13}, {8, 15}, {12, 15}, {19, 15},
                                  {20, 15}, {23, 15}, {24, 15}, {1, 13},  {11, 13}};
// Ratings set afterwards, so that the lines are chosen on the raised ones.
constexpr SlotRating kSetAfter[] = {{1, 14}, {26, 14}, {24, 14}};

// All 19 attributes of the player in the slot: raised to 'value' (never
// lowered), or set to it.
void rateSlot(const db::TeamRecord& team, db::AIRec* ai, const SlotRating& r, bool raiseOnly) {
  // The player is looked up through the slot, and his position, not the slot number, decides
  // between the goalie and the skater accessors.
  const uint32_t w = team.roster[r.slot];
  if (!db::rosterUsed(w)) return;
  const uint32_t player = db::rosterPlayer(w);
  if (player >= db::kPlayerNumbers) return;
  db::AIRec& rec = ai[player];
  const bool goalie = isGoalie(w);
  for (int k = 0; k < kAttributes; ++k) {
    const int now = goalie ? AttrAccessors.goalieGet[k](&rec) : AttrAccessors.skaterGet[k](&rec);
    // Raising to 15 turns a 12 into 15 and leaves a 17 alone; setting to 14 turns both into 14.
    const int v = raiseOnly ? std::max<int>(now, r.value) : r.value;
    if (goalie)
      AttrAccessors.goalieSet[k](&rec, v);
    else
      AttrAccessors.skaterSet[k](&rec, v);
  }
}

}  // namespace

int CTBuildHiddenRoster(db::TeamRecord* live, const db::RawPlayer* raw, db::AIRec* ai) {
  if (!live || !raw || !ai) return 0;
  db::TeamRecord& team = live[kCTFirstCustom];
  // Empties every slot, since the position bits go, but keeps the top four bits of each.
  for (uint32_t& w : team.roster) w &= kKeptBits;
  int nextSkater = 0, nextGoalie = kFirstGoalieSlot, placed = 0;
  // 'place' counts players and not slots. A skipped player uses up no slot, and the jersey and
  // rookie entries of those after him still match.
  for (int place = 0; place < kCTHiddenCount; ++place) {
    const uint32_t player = static_cast<uint32_t>(kCTHiddenFirst + place);
    const uint32_t position = db::rawPosition(raw[player].word1);
    if (position < db::kPosCentre || position > db::kPosGoalie) continue;
    int slot;
    if (position == db::kPosGoalie) {
      if (nextGoalie >= db::kRosterSlots) continue;
      slot = nextGoalie++;
    } else {
      if (nextSkater >= kFirstGoalieSlot) continue;
      slot = nextSkater++;
    }
    const uint32_t number = place == 13 ? 13u : kCTHiddenJersey[place];
    team.roster[slot] = (team.roster[slot] & kKeptBits) |
                        db::makeRosterWord(player, position, 0, kCTHiddenRookie[place], number);
    ++placed;
  }
  // The order is essential: raise, build the lines on the raised values, then set the final ones.
  // Slot 24 is lined up with at least 15 in every attribute and afterwards plays with 14.
  for (const SlotRating& r : kRaised) rateSlot(team, ai, r, true);
  LINEUPDropIneligible(&team);
  rebuildLines(team);
  for (const SlotRating& r : kSetAfter) rateSlot(team, ai, r, false);
  return placed;
}

int32_t CTHiddenTeam() {
  db::TeamRecord* live = g_dbCaches.teams;
  db::AIRec* ai = g_dbCaches.aiRecs;
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  if (!live || !ai || !raw) return DB_ERROR;
  // Team 46 and the ratings of the 28 players are all that the build changes, so these two copies
  // are enough to undo it.
  const db::TeamRecord before = live[kCTFirstCustom];
  std::array<db::AIRec, kCTHiddenCount> ratings{};
  std::copy(ai + kCTHiddenFirst, ai + kCTHiddenFirst + kCTHiddenCount, ratings.begin());
  CTBuildHiddenRoster(live, raw, ai);
  // The team is stored with the lines it plays with, and exactly the 28
  // players' ratings as they stand now, so that it plays the same after a
  // restart.
  int result = DB_beginWrites();
  // When the group can't be opened the roster is already built in memory, so this case also runs
  // into the restore below.
  if (result == DB_OK) {
    result |= DB_writeRecord(db::kChunkTeamRecords, kCTFirstCustom, &live[kCTFirstCustom]);
    for (int i = 0; i < kCTHiddenCount && result == DB_OK; ++i)
      result |= DB_writeRecord(db::kChunkAIRecs, static_cast<uint32_t>(kCTHiddenFirst + i), &ai[kCTHiddenFirst + i]);
    // The group is closed after a failed write as well, with false passed in; a failure while
    // closing counts as a failed write.
    if (DB_endWrites(result == DB_OK) != DB_OK) result = DB_ERROR;
  }
  if (result != DB_OK) {
    live[kCTFirstCustom] = before;
    std::copy(ratings.begin(), ratings.end(), ai + kCTHiddenFirst);
    return DB_ERROR;
  }
  return DB_OK;
}

// Drops the result: after a failure the team and the ratings are simply as they were.
void CTBuildHiddenTeam() { CTHiddenTeam(); }
