// Trades and free-agent signings (see trade.h).
#include "league/trade.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "match/lineup.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using db::TeamRecord;

namespace {

// Clearing these three bits is how takeOutgoing empties a slot: position 0 is neither skater nor
// goalie.
constexpr uint32_t kPositionMask = 7u << 13;
constexpr uint32_t kNumberMask = 0x7Fu << 21;
constexpr uint32_t kInjuredBit = 1u << 17;
// A team's slots 0 to 24 hold skaters and 25 to 27 goalies; pools make no such split.
constexpr int kFirstGoalieSlot = 25;

bool isGoalie(uint32_t w) { return db::rosterPosition(w) == 5; }
bool isSkater(uint32_t w) {
  const uint32_t p = db::rosterPosition(w);
  return p >= 1 && p <= 4;
}
bool healthy(uint32_t w) { return (w & kInjuredBit) == 0; }
bool isPool(int team) { return team == db::kPoolZero || team == db::kPoolOne; }

// A pool's words begin at the start of its record, a team's at the roster member, so a team number
// of the wrong kind would address the wrong bytes.
size_t slotOffset(int team, int slot) {
  return isPool(team) ? 4u * static_cast<size_t>(slot)
                      : offsetof(TeamRecord, roster) + 4u * static_cast<size_t>(slot);
}

// Roster words are read and written as bytes so that one helper serves team
// records and pool records alike.
uint32_t wordAt(const void* rec, int team, int slot) {
  // An invalid slot reads as 0, which the position tests count as nobody.
  if (slot < 0 || slot >= TPSlotCount(team)) return 0;
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const unsigned char*>(rec) + slotOffset(team, slot), 4);
  return w;
}

void setWordAt(void* rec, int team, int slot, uint32_t w) {
  if (slot < 0 || slot >= TPSlotCount(team)) return;
  std::memcpy(static_cast<unsigned char*>(rec) + slotOffset(team, slot), &w, 4);
}

// Swaps in the jersey number and keeps all other bits of the word, the player and position among
// them.
uint32_t withNumber(uint32_t w, uint32_t number) {
  return (w & ~kNumberMask) | ((number & 0x7Fu) << 21);
}

// Tallies of roster words by kind; a word that is neither skater nor goalie adds nothing.
struct Counts {
  int skaters = 0, healthySkaters = 0, goalies = 0, healthyGoalies = 0;
  void add(uint32_t w) {
    if (isSkater(w)) {
      ++skaters;
      if (healthy(w)) ++healthySkaters;
    } else if (isGoalie(w)) {
      ++goalies;
      if (healthy(w)) ++healthyGoalies;
    }
  }
};

uint32_t sideWord(const TPState& s, int side, int slot) {
  return TPSlotWord(s.teams[s.side[side].team], s.side[side].team, slot);
}

// Counts the listed rows, not the record itself, so TPListRoster must have run since the roster
// last changed.
Counts rosterCounts(const TPState& s, int side) {
  Counts c;
  const TPSide& d = s.side[side];
  for (int r = 0; r < d.rowCount; ++r) c.add(sideWord(s, side, d.rows[r]));
  return c;
}

Counts tradeCounts(const TPState& s, int side) {
  Counts c;
  const TPSide& d = s.side[side];
  for (int e = 0; e < d.tradeCount; ++e) c.add(sideWord(s, side, d.trade[e]));
  return c;
}

bool sidePresent(const TPState& s, int side) { return s.side[side].state != kTPSideAbsent; }

// Clashes and chosen numbers refer to places in the trade lists, so whatever changes a list has to
// drop them. The jersey table is left alone because TPFindClashes rebuilds it.
void resetClashes(TPState& s) {
  s.clashCount = s.clashNext = 0;
  for (TPSide& d : s.side) std::fill(std::begin(d.newNumber), std::end(d.newNumber), uint8_t{0});
}

// The first empty slot for the word's kind (goalies 25..27, skaters 0..24;
// a pool's 45 slots take anyone), -1 when full.
int firstEmptySlot(const void* rec, int team, uint32_t w) {
  int from = 0, to = db::kPoolSlots;
  if (!isPool(team)) {
    from = isGoalie(w) ? kFirstGoalieSlot : 0;
    to = isGoalie(w) ? db::kRosterSlots : kFirstGoalieSlot;
  }
  for (int i = from; i < to; ++i)
    if (!db::rosterUsed(wordAt(rec, team, i))) return i;
  return -1;
}

// Empty slots left for each kind once 'out' have left and 'in' arrived.
bool hasRoom(const void* rec, int team, const uint32_t* out, int nOut, const uint32_t* in,
             int nIn) {
  // Present players are counted by the slot they sit in, moving ones by their position. A team
  // with 25 skaters that gives 2 and gets 3 ends at 26 and is refused, even with a goalie slot
  // open; a pool only has to stay within its total.
  int skaters = 0, goalies = 0, used = 0;
  for (int i = 0; i < TPSlotCount(team); ++i) {
    if (!db::rosterUsed(wordAt(rec, team, i))) continue;
    ++used;
    if (i >= kFirstGoalieSlot) ++goalies; else ++skaters;
  }
  for (int i = 0; i < nOut; ++i) {
    --used;
    if (isGoalie(out[i])) --goalies; else --skaters;
  }
  for (int i = 0; i < nIn; ++i) {
    ++used;
    if (isGoalie(in[i])) ++goalies; else ++skaters;
  }
  if (isPool(team)) return used <= db::kPoolSlots;
  return skaters <= kFirstGoalieSlot && goalies <= db::kRosterSlots - kFirstGoalieSlot;
}

void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Records one moved player's trade in his career record.
void recordCareer(TPState& s, uint32_t word, uint8_t left, uint8_t joined, const uint32_t* with,
                  int nWith, const uint32_t* received, int nReceived) {
  const uint32_t player = db::rosterPlayer(word);
  // A player number outside the career table is skipped without notice; the trade itself still
  // stands.
  if (!s.careers || player >= s.careerCount) return;
  uint8_t* c = s.careers[player].bytes;
  if (isGoalie(word)) {
    // The two cleared blocks lie at different offsets and have different sizes for goalies and
    // skaters, so the position in the word must still be intact here.
    std::memset(c + 84, 0, 32);
    std::memset(c + 116, 0, 32);
  } else {
    std::memset(c + 68, 0, 24);
    std::memset(c + 92, 0, 24);
  }
  put16(c + db::kCareerTradeNumber, s.tradeCounter);
  c[6] = left;
  c[7] = joined;
  // Marks five 16-bit player fields as unused: two for players who left with him, from byte 8, and
  // three for those received, from byte 12. When A and B go for C, A's record gets B at 8 and C at
  // 12, and the other three stay 0xFFFF.
  std::memset(c + 8, 0xFF, 10);
  // The list includes the player himself, who is skipped by comparing whole words, so word has to
  // come from the same array as with.
  int k = 0;
  for (int i = 0; i < nWith && k < 2; ++i)
    if (with[i] != word) put16(c + 8 + 2 * k++, static_cast<uint16_t>(db::rosterPlayer(with[i])));
  for (int i = 0; i < nReceived && i < 3; ++i)
    put16(c + 12 + 2 * i, static_cast<uint16_t>(db::rosterPlayer(received[i])));
}

// Copies a side's outgoing words (with their chosen numbers) and empties
// their slots in 'rec'.
int takeOutgoing(const TPSide& d, void* rec, uint32_t* out) {
  for (int e = 0; e < d.tradeCount; ++e) {
    uint32_t w = wordAt(rec, d.team, d.trade[e]);
    // The slot loses its position, while w, read beforehand, keeps it for the receiving team.
    setWordAt(rec, d.team, d.trade[e], w & ~kPositionMask);
    // 0 means no new number was chosen, so the player keeps the one he wears.
    if (d.newNumber[e]) w = withNumber(w, d.newNumber[e]);
    out[e] = w;
  }
  return d.tradeCount;
}

void place(void* rec, int team, const uint32_t* words, int n) {
  for (int i = 0; i < n; ++i) {
    // A word without a slot would be dropped, so callers check hasRoom before they take anyone
    // out.
    const int slot = firstEmptySlot(rec, team, words[i]);
    if (slot >= 0) setWordAt(rec, team, slot, words[i]);
  }
}

// The trade lists hold slot numbers that mean other players after a move, so they are emptied and
// the rows listed again from s.teams.
void finishSides(TPState& s) {
  for (int side = 0; side < 2; ++side) {
    TPClearTradeList(s, side);
    if (sidePresent(s, side)) TPListRoster(s, side);
  }
  resetClashes(s);
}

std::vector<uint32_t> outgoingWords(const TPState& s, int side) {
  std::vector<uint32_t> w;
  for (int e = 0; e < s.side[side].tradeCount; ++e) w.push_back(sideWord(s, side, s.side[side].trade[e]));
  return w;
}

}  // namespace

int TPSlotCount(int team) { return isPool(team) ? db::kPoolSlots : db::kRosterSlots; }

uint32_t TPSlotWord(const TeamRecord& record, int team, int slot) { return wordAt(&record, team, slot); }

void TPSetSlotWord(TeamRecord& record, int team, int slot, uint32_t word) {
  setWordAt(&record, team, slot, word);
}

// Accepts a null table or a team out of range and reports zeros; either output pointer may be
// null.
int TPCountRoster(const TeamRecord* teams, int team, int* skaters, int* goalies) {
  int sk = 0, gk = 0;
  if (teams && team >= 0 && team < db::kTeamRecords) {
    for (int i = 0; i < TPSlotCount(team); ++i) {
      const uint32_t w = TPSlotWord(teams[team], team, i);
      if (isGoalie(w)) ++gk;
      else if (db::rosterUsed(w)) ++sk;
    }
  }
  if (skaters) *skaters = sk;
  if (goalies) *goalies = gk;
  return sk + gk;
}

void TPListRoster(TPState& s, int side) {
  TPSide& d = s.side[side];
  d.rowCount = 0;
  int goalies = 0;
  // Leaves the list empty for an invalid team, but keeps the earlier freeGoalies.
  if (!s.teams || d.team < 0 || d.team >= db::kTeamRecords) return;
  for (int i = 0; i < TPSlotCount(d.team); ++i) {
    const uint32_t w = TPSlotWord(s.teams[d.team], d.team, i);
    if (!db::rosterUsed(w)) continue;
    d.rows[d.rowCount++] = i;
    if (isGoalie(w)) ++goalies;
  }
  // Can go negative for a pool, which may hold more than three goalies.
  d.freeGoalies = 3 - goalies;
}

int TPPlayerValue(const TPState& s, uint32_t rosterWord) {
  const uint32_t player = db::rosterPlayer(rosterWord);
  const int a = (s.ai && player < s.aiCount) ? static_cast<int>(db::aiRating(s.ai[player], 0)) : 0;
  // Squaring makes one strong player outweigh several average ones: a rating of 50 is worth 56 and
  // a rating of 90 is worth 156. A player without ratings still counts 1.
  return ((a + 10) * (a + 10)) >> 6;
}

// Adds the player to the side's trade list or, if he is already there, takes him off. Returns 1
// when added, -1 when removed and 0 when nothing was done. The list stores roster slots, not
// screen rows.
int TPTogglePlayer(TPState& s, int row, int side) {
  if (side < 0 || side > 1 || !sidePresent(s, side)) return 0;
  TPSide& d = s.side[side];
  if (row < 0 || row >= d.rowCount) return 0;
  const int slot = d.rows[row];
  const int value = TPPlayerValue(s, sideWord(s, side, slot));
  resetClashes(s);
  for (int e = 0; e < d.tradeCount; ++e) {
    if (d.trade[e] != slot) continue;
    // Closes the gap so that entries 0 to tradeCount - 1 stay in use and in order.
    for (int k = e; k + 1 < d.tradeCount; ++k) d.trade[k] = d.trade[k + 1];
    d.trade[--d.tradeCount] = -1;
    // The value depends on ratings alone, so this takes off exactly what adding him put on the
    // meter.
    d.meter -= value;
    return -1;
  }
  if (d.tradeCount >= kTPMaxTrade) return 0;
  d.trade[d.tradeCount++] = slot;
  d.meter += value;
  return 1;
}

// Empties one side's list, chosen numbers and meter. It does not drop the shared clash list, so
// callers pair it with resetClashes.
void TPClearTradeList(TPState& s, int side) {
  TPSide& d = s.side[side];
  std::fill(std::begin(d.trade), std::end(d.trade), -1);
  std::fill(std::begin(d.newNumber), std::end(d.newNumber), uint8_t{0});
  d.tradeCount = 0;
  d.meter = 0;
}

// Returns -1 when nobody is offered, 0 when the trade may go ahead, and otherwise the text number
// of the first rule broken.
int TPCheckTrade(const TPState& s) {
  if (s.side[0].tradeCount == 0 && s.side[1].tradeCount == 0) return -1;
  const bool fa = s.mode == TPMode::FreeAgents;
  Counts own[2], give[2];
  for (int side = 0; side < 2; ++side) {
    // An absent side keeps zero counts, so it neither gives nor receives anyone.
    if (!sidePresent(s, side)) continue;
    own[side] = rosterCounts(s, side);
    give[side] = tradeCounts(s, side);
  }
  Counts after[2];
  for (int side = 0; side < 2; ++side) {
    const Counts &o = own[side], &g = give[side], &r = give[1 - side];
    // Own roster less what leaves plus what arrives: 20 healthy skaters, giving 3 and getting 1,
    // come to 18 and just pass.
    after[side] = {o.skaters - g.skaters + r.skaters, o.healthySkaters - g.healthySkaters + r.healthySkaters,
                   o.goalies - g.goalies + r.goalies, o.healthyGoalies - g.healthyGoalies + r.healthyGoalies};
  }
  // In free-agent mode the pool (side 1) has no roster rules.
  const int sides = fa ? 1 : 2;
  struct Rule {
    bool (*ok)(const Counts&);
    int text;
  };
  static constexpr Rule kRules[] = {
      {[](const Counts& c) { return c.healthySkaters >= 18; }, kTPTextHealthySkaters},
      {[](const Counts& c) { return c.healthyGoalies >= 2; }, kTPTextHealthyGoalies},
      {[](const Counts& c) { return c.skaters <= 25; }, kTPTextTooManySkaters},
      {[](const Counts& c) { return c.goalies <= 3; }, kTPTextTooManyGoalies},
  };
  // Rules are the outer loop, so an earlier rule broken by side 1 is reported before a later one
  // broken by side 0.
  for (const Rule& rule : kRules)
    for (int side = 0; side < sides; ++side)
      if (!rule.ok(after[side])) return rule.text;
  if (fa) {
    const int poolAfter = s.side[1].rowCount - s.side[1].tradeCount + s.side[0].tradeCount;
    if (poolAfter > db::kPoolSlots) return kTPTextPoolFull;
  }
  // Checked last, so roster problems are reported ahead of the deadline, and outside league play
  // it does not apply.
  if (s.league && !s.tradesAllowed) return kTPTextDeadline;
  return 0;
}

int TPFindClashes(TPState& s) {
  resetClashes(s);
  std::memset(s.jersey, 0, sizeof s.jersey);
  const bool fa = s.mode == TPMode::FreeAgents;
  for (int side = 0; side < 2; ++side) {
    if (!sidePresent(s, side) || (fa && side == 1)) continue;
    const TPSide& d = s.side[side];
    // The number field is 7 bits wide and can hold up to 127; the remainder keeps the index below
    // 100.
    for (int r = 0; r < d.rowCount; ++r) s.jersey[side][db::rosterNumber(sideWord(s, side, d.rows[r])) % 100] = 1;
    // Leaving players give up their numbers before any arrival is checked, so two players who wear
    // the same number can be traded for each other without a clash.
    for (int e = 0; e < d.tradeCount; ++e) s.jersey[side][db::rosterNumber(sideWord(s, side, d.trade[e])) % 100] = 0;
  }
  for (int side = 0; side < 2; ++side) {
    if (fa && side == 0) continue;  // released players keep their numbers
    const TPSide& d = s.side[side];
    const int receiver = 1 - side;
    for (int e = 0; e < d.tradeCount; ++e) {
      const uint32_t n = db::rosterNumber(sideWord(s, side, d.trade[e])) % 100;
      // The first arrival to find a number free takes it, so a second arrival wearing the same one
      // clashes even if nobody on the old roster had it.
      if (s.jersey[receiver][n])
        s.clashes[s.clashCount++] = {static_cast<int8_t>(side), static_cast<int8_t>(e)};
      else
        s.jersey[receiver][n] = 1;
    }
  }
  return s.clashCount;
}

const TPClash* TPOpenClash(const TPState& s) {
  return s.clashNext < s.clashCount ? &s.clashes[s.clashNext] : nullptr;
}

// Tests against the receiving team, which is the side opposite the clash. 0 is refused because
// newNumber uses it for no change.
bool TPNumberFree(const TPState& s, int number) {
  const TPClash* c = TPOpenClash(s);
  return c && number >= 1 && number <= 99 && !s.jersey[1 - c->side][number];
}

// Settles the open clash and returns how many remain, so with two clashes the answers are 1 and
// then 0. A number that is taken or out of range, or a call with no clash open, returns -1 and
// changes nothing.
int TPJerseyChoose(TPState& s, int number) {
  if (!TPNumberFree(s, number)) return -1;
  const TPClash& c = s.clashes[s.clashNext++];
  s.side[c.side].newNumber[c.entry] = static_cast<uint8_t>(number);
  // Marked at once so that the next clash for the same team cannot choose it too.
  s.jersey[1 - c.side][number] = 1;
  return s.clashCount - s.clashNext;
}

void TPJerseyCancel(TPState& s) { resetClashes(s); }

// Both sides are emptied before either is filled, so two full rosters can swap one for one. The
// calls to hasRoom come before the first write, so a refused trade leaves both records as they
// were.
void TPExecuteTrade(TPState& s) {
  // A jersey menu still open: two players could end up wearing one number.
  if (!sidePresent(s, 0) || !sidePresent(s, 1) || TPOpenClash(s)) return;
  const int t0 = s.side[0].team, t1 = s.side[1].team;
  if (t0 == t1) return;
  const std::vector<uint32_t> w0 = outgoingWords(s, 0), w1 = outgoingWords(s, 1);
  // Never drop a player for want of a slot.
  if (!hasRoom(&s.teams[t0], t0, w0.data(), static_cast<int>(w0.size()), w1.data(), static_cast<int>(w1.size())) ||
      !hasRoom(&s.teams[t1], t1, w1.data(), static_cast<int>(w1.size()), w0.data(), static_cast<int>(w0.size())))
    return;
  uint32_t out[2][kTPMaxTrade] = {};
  const int n0 = takeOutgoing(s.side[0], &s.teams[t0], out[0]);
  // Called while the vacated slots still read as empty; once place has run, a newcomer may sit in
  // a departed player's slot.
  LINEUPDropIneligible(&s.teams[t0]);
  const int n1 = takeOutgoing(s.side[1], &s.teams[t1], out[1]);
  LINEUPDropIneligible(&s.teams[t1]);
  place(&s.teams[t1], t1, out[0], n0);
  place(&s.teams[t0], t0, out[1], n1);
  if (s.league) {
    // One number covers the whole deal, so all players moved in it share it in their career
    // records.
    ++s.tradeCounter;
    for (int i = 0; i < n0; ++i)
      recordCareer(s, out[0][i], static_cast<uint8_t>(t0), static_cast<uint8_t>(t1), out[0], n0, out[1], n1);
    for (int i = 0; i < n1; ++i)
      recordCareer(s, out[1][i], static_cast<uint8_t>(t1), static_cast<uint8_t>(t0), out[1], n1, out[0], n0);
  }
  // Both lineups are built afresh from the new rosters, and the flags tell TPSaveChanges which
  // teams to write.
  for (int t : {t0, t1}) {
    LINEUPClear(&s.teams[t]);
    LINEUPAuto(&s.teams[t]);
    s.changed[t] = 1;
  }
  finishSides(s);
}

void FARefreshTable(TPState& s, const TeamRecord* live, const db::PoolRecord* pools) {
  if (!s.teams) return;
  if (live) std::copy(live, live + 46, s.teams);
  // Pools are copied byte for byte into team-sized entries, which slotOffset then reads from byte
  // 0.
  if (pools)
    for (int p = 0; p < 2; ++p) std::memcpy(&s.teams[db::kPoolZero + p], &pools[p], sizeof(TeamRecord));
}

// Changes the live team and pool records, while the selection is read from the private table. The
// two must agree on entry, which FARefreshTable sees to after opening, after a reset and at the
// end here.
void FAExecute(TPState& s, TeamRecord* live, db::PoolRecord* pools) {
  if (!live || !pools || !sidePresent(s, 0) || TPOpenClash(s)) return;
  const int team = s.side[0].team;
  const int poolTeam = s.side[1].team;
  if (team < 0 || team > 45 || !isPool(poolTeam)) return;
  db::PoolRecord* poolRec = &pools[poolTeam - db::kPoolZero];
  const std::vector<uint32_t> released = outgoingWords(s, 0), signedUp = outgoingWords(s, 1);
  if (!hasRoom(&live[team], team, released.data(), static_cast<int>(released.size()), signedUp.data(),
               static_cast<int>(signedUp.size())) ||
      !hasRoom(poolRec, poolTeam, signedUp.data(), static_cast<int>(signedUp.size()), released.data(),
               static_cast<int>(released.size())))
    return;
  uint32_t rel[kTPMaxTrade] = {}, sig[kTPMaxTrade] = {};
  const int nr = takeOutgoing(s.side[0], &live[team], rel);
  LINEUPDropIneligible(&live[team]);
  const int ns = takeOutgoing(s.side[1], poolRec, sig);
  place(poolRec, poolTeam, rel, nr);
  place(&live[team], team, sig, ns);
  if (s.league) {
    ++s.tradeCounter;
    for (int i = 0; i < nr; ++i)
      recordCareer(s, rel[i], static_cast<uint8_t>(team), static_cast<uint8_t>(poolTeam), rel, nr, sig, ns);
    // A signed player has no former team, so that field gets 255, whereas a released one names the
    // pool he joins.
    for (int i = 0; i < ns; ++i) recordCareer(s, sig[i], 255, static_cast<uint8_t>(team), sig, ns, rel, nr);
  }
  LINEUPClear(&live[team]);
  LINEUPAuto(&live[team]);
  s.changed[team] = 1;
  s.changed[poolTeam] = 1;
  // Must come before finishSides, which lists the rows from the private table and would otherwise
  // show the old rosters.
  FARefreshTable(s, live, pools);
  finishSides(s);
}

bool TPHasChanges(const TPState& s) {
  const int last = s.mode == TPMode::FreeAgents ? db::kPoolOne : 45;
  // The table has entries between the last team and the pools; the test in the loop keeps their
  // flags from counting.
  for (int t = 0; t <= last; ++t)
    if (s.changed[t] && (t <= 45 || isPool(t))) return true;
  return false;
}

// Writes the changed teams, careers and pools in one bracket, then ranks the teams and writes the
// whole table. The live table and the changed flags are updated only once all of it has succeeded,
// so a failed save can be tried again.
int TPSaveChanges(TPState& s, TeamRecord* live, const db::PoolRecord* pools) {
  if (!live) return DB_ERROR;
  std::vector<TeamRecord> table(db::kTeamRecords);
  // Starts from the table on file, so teams not marked as changed go back as they were stored,
  // apart from what the ranking updates.
  if (!DB_readChunkInto(db::kChunkTeamRecords, nullptr, nullptr, table.data(),
                        static_cast<uint32_t>(table.size() * sizeof(TeamRecord))))
    return DB_ERROR;
  if (DB_beginWrites() != DB_OK) return DB_ERROR;
  int result = DB_OK;
  for (int t = 0; t <= 45 && result == DB_OK; ++t) {
    if (!s.changed[t]) continue;
    DB_computeTeamRatings(&live[t]);
    // The place in the file comes from the record's own low bits, not from its position t, and a
    // value past the last team stops the save.
    const uint32_t index = live[t].word0 & 0x7Fu;
    if (index > 45) {
      result = DB_ERROR;
      break;
    }
    table[index] = live[t];
    result |= DB_writeRecord(db::kChunkTeamRecords, index, &live[t]);
  }
  if (result == DB_OK && s.league && s.careers)
    result |= DB_writeChunk(db::kChunkCareerStats, s.careers,
                            s.careerCount * static_cast<uint32_t>(sizeof(db::CareerStats)), s.careerCount);
  if (pools)
    for (int p = 0; p < 2 && result == DB_OK; ++p) {
      if (!s.changed[db::kPoolZero + p]) continue;
      std::memcpy(&table[db::kPoolZero + p], &pools[p], sizeof(TeamRecord));
      result |= DB_writeFreeAgents(static_cast<char>('0' + p), &pools[p]);
    }
  if (result == DB_OK) {
    // Needs every changed record in place first, since a new rating for one team can shift the
    // ranks of others; hence the full rewrite.
    DB_rankTeamRatingsAll(table.data());
    result |= DB_writeChunk(db::kChunkTeamRecords, table.data(),
                            static_cast<uint32_t>(table.size() * sizeof(TeamRecord)), db::kTeamRecords);
  }
  // Reached on the failure paths after DB_beginWrites too, so the bracket is closed whether or not
  // the writes worked.
  const int ended = DB_endWrites(result == DB_OK);
  if (result != DB_OK || ended != DB_OK) return DB_ERROR;
  // Fills all kTeamRecords entries of live, not just the 46 teams, so the caller's array has to be
  // that long.
  std::copy(table.begin(), table.end(), live);
  std::memset(s.changed, 0, sizeof s.changed);
  return DB_OK;
}

int TPDiscardChanges(TeamRecord* live) {
  if (!live) return DB_ERROR;
  return DB_readChunkInto(db::kChunkTeamRecords, nullptr, nullptr, live,
                          db::kTeamRecords * static_cast<uint32_t>(sizeof(TeamRecord)))
             ? DB_OK
             : DB_ERROR;
}

// The highest number in any career record, or 0 without records; the next deal takes one more.
uint16_t TPLastTradeNumber(const db::CareerStats* careers, uint32_t count) {
  uint16_t best = 0;
  for (uint32_t i = 0; careers && i < count; ++i) {
    uint16_t v = 0;
    std::memcpy(&v, careers[i].bytes + db::kCareerTradeNumber, 2);
    best = std::max(best, v);
  }
  return best;
}

// ---------------------------------------------------------------------------
// Screen rules.

const int16_t kTPSkaterLabels[20] = {273, 179, 217, 218, 219, 220, 222, 223, 224, 753,
                                     226, 227, 228, 230, 183, 231, 232, 233, 236, 235};
const int16_t kTPGoalieLabels[20] = {272, 179, 217, 242, 219, 220, 243, 244, 245, 246,
                                     226, 227, 247, 248, 230, 249, 231, 233, 236, 235};

namespace {
bool leagueMode(int feMode) { return feMode >= 3 && feMode <= 7; }
}  // namespace

// Fills out with the teams on offer and returns their count, so out needs room for 46. League
// modes go by the mask and offer nobody without one; other modes offer 0 to 25, plus 28 to 45 for
// free agents.
int TPTeamList(int feMode, TPMode mode, const uint8_t* editableMask, uint8_t* out) {
  int n = 0;
  for (int t = 0; t <= 45; ++t) {
    bool offered;
    if (leagueMode(feMode))
      offered = editableMask && editableMask[t];
    else
      offered = t <= 25 || (mode == TPMode::FreeAgents && t >= 28);
    if (offered) out[n++] = static_cast<uint8_t>(t);
  }
  return n;
}

void TPSetSides(TPState& s, const uint8_t* list, int count) {
  for (int side = 0; side < 2; ++side) {
    TPClearTradeList(s, side);
    s.side[side].state = kTPSideAbsent;
    s.side[side].rowCount = 0;
  }
  resetClashes(s);
  if (count <= 0) return;
  // In trade mode a single team leaves side 1 absent, exactly two fix both sides since there is
  // nothing to step to, and three or more make both choosable.
  s.side[0].state = count == 1 ? kTPSideFixed : kTPSideChoosable;
  s.side[0].team = list[0];
  if (s.mode == TPMode::FreeAgents) {
    s.side[1].state = kTPSideFixed;
    s.side[1].team = db::kPoolZero + FAPoolOfTeam(list[0]);
  } else if (count >= 2) {
    s.side[0].state = count == 2 ? kTPSideFixed : kTPSideChoosable;
    s.side[1].state = s.side[0].state;
    s.side[1].team = list[1];
  }
  for (int side = 0; side < 2; ++side)
    if (sidePresent(s, side)) TPListRoster(s, side);
}

int TPStepTeam(const uint8_t* list, int count, int position, int direction, int other) {
  if (count <= 0) return 0;
  int p = position;
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps a backward step in range: from position 0 of 5, a step of -1 gives 4.
    p = ((p + direction) % count + count) % count;
    // The value other is a team number, not a position; when the list holds no other team, the old
    // position is returned.
    if (list[p] != other) return p;
  }
  return position;
}

void TPChooseTeam(TPState& s, int side, int team) {
  if (side < 0 || side > 1 || team < 0 || team >= db::kTeamRecords) return;
  resetClashes(s);
  TPSide& d = s.side[side];
  if (d.tradeCount) TPClearTradeList(s, side);
  d.team = team;
  TPListRoster(s, side);
  if (s.mode == TPMode::FreeAgents && side == 0) {
    const int pool = db::kPoolZero + FAPoolOfTeam(team);
    // The pool follows the chosen team. When both teams share a pool, the players already picked
    // from it stay selected.
    if (s.side[1].team != pool) {
      TPClearTradeList(s, 1);
      s.side[1].team = pool;
      TPListRoster(s, 1);
    }
  }
}

bool TPSelectAttribute(TPState& s, int entry) {
  // Entry 0 switches between skater and goalie columns and lands on entry 1; the other entries
  // just select a column, limited to 1 to 19.
  if (entry == 0) {
    s.goalieList = !s.goalieList;
    entry = 1;
  }
  s.attributeEntry = std::clamp(entry, 1, 19);
  return s.goalieList;
}

int TPAttributeValue(const TPState& s, uint32_t rosterWord) {
  const bool goalie = isGoalie(rosterWord);
  // A player of the kind not on show gets 0, which differs from the 10 given below to one without
  // ratings.
  if (goalie != s.goalieList || !db::rosterUsed(rosterWord)) return 0;
  const uint32_t player = db::rosterPlayer(rosterWord);
  if (!s.ai || player >= s.aiCount) return 10;
  const int k = std::clamp(s.attributeEntry, 1, 19) - 1;
  const db::AIRec& r = s.ai[player];
  return 10 + (goalie ? AttrAccessors.goalieGet[k](&r) : AttrAccessors.skaterGet[k](&r));
}

int TPOpenState(TPState& s, TPMode mode, int feMode, TeamRecord* live, TeamRecord* privateTable,
                db::PoolRecord* pools) {
  // Overwrites the careers pointer without freeing it, so a state already open has to go through
  // TPCloseState first.
  s = TPState{};
  s.mode = mode;
  s.league = leagueMode(feMode);
  s.ai = g_dbCaches.aiRecs;
  s.aiCount = s.ai ? db::kPlayerNumbers : 0;
  if (!live) return DB_ERROR;
  s.teams = live;
  if (mode == TPMode::FreeAgents) {
    if (!privateTable || !pools || !DB_readFreeAgents('0', &pools[0]) || !DB_readFreeAgents('1', &pools[1]))
      return DB_ERROR;
    // Free-agent mode shows a private copy because the pools are laid over entries of the team
    // table; the live table stays clear of them until a save.
    s.teams = privateTable;
    std::fill(privateTable, privateTable + db::kTeamRecords, TeamRecord{});
    FARefreshTable(s, live, pools);
  }
  if (s.league) {
    const db::LeagueHeader* h = g_dbCaches.header;
    s.tradesAllowed = h && (h->flags & 0x20) != 0;
    uint32_t size = 0, count = 0;
    void* block = DB_readChunk(db::kChunkCareerStats, &size, &count);
    // The stated count has to fit the bytes read, since later code walks careerCount records.
    if (!block || size < count * sizeof(db::CareerStats)) {
      DB_freeBlock(&block);
      return DB_ERROR;
    }
    // The state now owns the block, and TPCloseState gives it back.
    s.careers = static_cast<db::CareerStats*>(block);
    s.careerCount = count;
    s.tradeCounter = TPLastTradeNumber(s.careers, count);
  }
  return DB_OK;
}

void TPCloseState(TPState& s) {
  void* block = s.careers;
  DB_freeBlock(&block);
  s.careers = nullptr;
  s.careerCount = 0;
}

int TPResetRosters(TPState& s, TeamRecord* live, db::PoolRecord* pools) {
  for (int side = 0; side < 2; ++side) TPClearTradeList(s, side);
  resetClashes(s);
  // League rosters are not reset, but by this point the trade lists have been cleared in any case.
  if (s.league || !live) return DB_ERROR;
  if (DB_restoreAllStarTeams() != DB_OK) return DB_ERROR;
  std::memset(s.changed, 0, sizeof s.changed);
  if (s.mode == TPMode::FreeAgents) {
    if (!pools || !DB_readFreeAgents('0', &pools[0]) || !DB_readFreeAgents('1', &pools[1])) return DB_ERROR;
    // Brings the private table up to date before the rows are listed from it.
    FARefreshTable(s, live, pools);
  }
  for (int side = 0; side < 2; ++side)
    if (sidePresent(s, side)) TPListRoster(s, side);
  return DB_OK;
}
