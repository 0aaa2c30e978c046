// Lines during a match (see match/matchlines.h).
#include "match/matchlines.h"

#include <cstring>

#include "cmn/random.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "shell/attributes.h"
#include "shell/gameinfo.h"

// Static zeroing puts slot 0 in every list place, and an empty list needs -1, so LINEResetState or
// LINEBuildLists has to run before a list is read.
LineBuildLists linebuild{};

namespace {

constexpr int kSkaters = 18;
constexpr int kRosterSlotsInMatch = 20;

// Entries of the groups of the line table.
constexpr int kFiveMan = 18;
constexpr int kFourManPP = 28;
constexpr int kExtraFirst = 36;
constexpr int kExtraSecond = 37;
constexpr int kFourManPK = 38;
constexpr int kThreeMan = 46;
constexpr int kGoalie = 52;
constexpr int kBackupGoalie = 53;
constexpr int kLastEntry = 53;

db::TeamBlock* teamblock(int side) {
  if (side < 0 || side > 1) return nullptr;
  return reinterpret_cast<db::TeamBlock*>(teamlinks[side].teamblock);
}

// The side's line table; null without a team block.
uint8_t* lines(int side) {
  db::TeamBlock* block = teamblock(side);
  return block ? block->lines : nullptr;
}

// Roster slot named by an entry (-1 for an empty entry or a bad byte).
int entryslot(const uint8_t* table, int entry) {
  // Every byte from 20 up, the empty mark 255 included, becomes -1, which LINEAvailable and
  // clearspare accept.
  const uint8_t v = table[entry];
  return v < kRosterSlotsInMatch ? v : -1;
}

int8_t* list(int side, int which) { return linebuild.lists[side][which]; }

bool isdefenceman(int side, int slot) { return LINEPositionCode(side, slot) == kLinePosDefence; }

// Available players in one of the side's lists.
int16_t countavailable(int side, int which) {
  // The lists keep the order made at set-up, so a player lost since then still stands in them and
  // simply adds 0 here.
  const int8_t* l = list(side, which);
  int16_t n = 0;
  for (int i = 0; i < kSkaters && l[i] >= 0; ++i) n = static_cast<int16_t>(n + LINEAvailable(side, l[i]));
  return n;
}

// Recounts the group of one player (LINERemovePlayer) or both groups.
void countdefence(int side) { linebuild.defencecount[side] = countavailable(side, kListDefenceByDefence); }
void countforwards(int side) { linebuild.forwardcount[side] = countavailable(side, kListForwardsByAttack); }

// Goalie slots 18 and 19 and the -1 of an empty entry pass through without touching the array.
void clearspare(int side, int slot) {
  if (slot >= 0 && slot < kSkaters) linebuild.spare[side][slot] = 0;
}

// Sorts 18 keys (skater slot order) best first and writes the list.
void sortintolist(int8_t* target, const int32_t* keysin) {
  // Sorting works on copies, so the caller's sums stay in slot order and can serve the next list.
  int32_t keys[kSkaters];
  int32_t slots[kSkaters];
  for (int i = 0; i < kSkaters; ++i) {
    keys[i] = keysin[i];
    slots[i] = i;
  }
  shellsort(kSkaters, keys, slots);
  // Negative keys sort to the end and become -1, which also ends the list: sums of 40, -1 and 55
  // for slots 0 to 2, with -1 for the rest, give 2, 0, -1.
  for (int i = 0; i < kSkaters; ++i) target[i] = static_cast<int8_t>(keys[i] < 0 ? -1 : slots[i]);
  target[kSkaters] = -1;
}

// Bits 16-19 of word 1 start the sum with 0 to 15 points, then each listed attribute is added with
// equal weight.
int32_t attrsum(const db::AIRec& ai, std::initializer_list<int> attributes) {
  int32_t sum = static_cast<int32_t>((ai.word[1] >> 16) & 0xF);
  for (int a : attributes) sum += AttrAccessors.skaterGet[a](&ai);
  return sum;
}

const db::DressedPlayer* skater(int side, int slot) {
  db::TeamBlock* block = teamblock(side);
  if (!block || slot < 0 || slot >= kSkaters) return nullptr;
  return &block->player[slot];
}

bool hurtinmatch(const db::DressedPlayer& p) { return (p.injury & db::kInjuryInMatch) != 0; }

// Group of an entry: its first entry, the units' size and how many units.
struct EntryGroup {
  int first;
  int size;
};
// The limits are tested upward, so the first one above the entry decides: entry 25 gets {18, 5},
// which makes it place 2 of unit 1.
EntryGroup groupof(int entry) {
  if (entry < 12) return {0, 3};
  if (entry < kFiveMan) return {12, 2};
  if (entry < kFourManPP) return {kFiveMan, 5};
  if (entry < kExtraFirst) return {kFourManPP, 4};
  if (entry < kFourManPK) return {kExtraFirst, 2};
  if (entry < kThreeMan) return {kFourManPK, 4};
  if (entry < kGoalie) return {kThreeMan, 3};
  return {kGoalie, 2};
}

// How often the candidate stands among the forward lines (or the defence
// pairs), counting every place of the other positions and the entry's own
// position in the units above the entry's unit.
int countabove(const uint8_t* table, int entry, int candidate, int first, int last, int size) {
  const int position = (entry - first) % size;
  const int unit = (entry - first) / size;
  int count = 0;
  for (int j = first; j <= last; ++j) {
    const bool ownposition = (j - first) % size == position;
    // For entry 7 this counts entries 1 and 4 but passes over 7 and 10. A man moving up from 10
    // must not be refused for the place he is leaving, which LINERefillSeries fills next.
    if (ownposition && (j - first) / size >= unit) continue;
    if (table[j] == candidate) ++count;
  }
  return count;
}

// First available player of the forwards-by-attack list other than 'not'.
int firstavailableforward(int side, int skip) {
  const int8_t* f = list(side, kListForwardsByAttack);
  for (int i = 0; i < kSkaters && f[i] >= 0; ++i)
    if (f[i] != skip && LINEAvailable(side, f[i])) return f[i];
  return -1;
}

// The attack lists serve the entry unless it is a penalty-kill place (or a
// defenceman's place outside the power-play units).
bool attacklists(int d, int entry) {
  if (d == kLinePosDefence) return entry >= kFiveMan && entry < kExtraFirst;
  return entry < kFourManPK;
}

// Unlike LINEPickSpare this ignores the spare flag, so it can return a man who already plays in
// another unit.
int fromlist(const int8_t* l, int side, int entry) {
  for (int i = 0; i < kSkaters && l[i] >= 0; ++i)
    if (LINECanFill(side, entry, l[i])) return l[i];
  return -1;
}

}  // namespace

// The chain from index 23 runs 18, 23, 28, 32 and then 0, 3, 6, 9, so a power-play place looks to
// the other special units before it takes a man from the forward lines.
const std::array<int8_t, 155> LineSubstChains = {
    0,  3,  6,  9,  -1, 1,  4,  7,  10, -1, 2,  5,  8,  11, -1, 12, 14, 16, -1, 13, 15, 17, -1, 18, 23, 28,
    32, 0,  3,  6,  9,  -1, 19, 24, 29, 33, 1,  4,  7,  10, -1, 20, 25, 2,  5,  8,  11, -1, 21, 26, 30, 34,
    12, 14, 16, -1, 22, 27, 31, 35, 13, 15, 17, -1, 28, 32, 18, 23, 0,  3,  6,  9,  -1, 29, 33, 19, 24, 1,
    4,  7,  10, -1, 30, 34, 21, 26, 12, 14, 16, -1, 31, 35, 22, 27, 13, 15, 17, -1, 38, 42, 0,  3,  6,  9,
    -1, 39, 43, 46, 49, 1,  4,  7,  10, -1, 40, 44, 47, 50, 12, 14, 16, -1, 41, 45, 48, 51, 13, 15, 17, -1,
    46, 49, 39, 43, 1,  4,  7,  10, -1, 47, 50, 40, 44, 12, 14, 16, -1, 48, 51, 41, 45, 13, 15, 17, -1};

// The same place in both units of a kind shares one start. Entries 28 and 32 begin at 64, where
// their own kind comes first, although both also stand in the chain from 23.
const std::array<int16_t, 56> LineChainStart = {
    0,  5,  10, 0,  5,  10, 0,  5,   10,  0,   5,   10,  15,  19,  15,  19,  15,  19, 23,
    32, 41, 48, 56, 23, 32, 41, 48,  56,  64,  73,  82,  90,  64,  73,  82,  90,  -1, -1,
    98, 105, 114, 122, 98, 105, 114, 122, 130, 139, 147, 130, 139, 147, -1, -1, -1, -1};

// On the ice, on the bench, injured, out, ejected, a served penalty, a
// penalty being served, anything else.
const std::array<uint8_t, 8> LineAvailTable = {1, 1, 0, 0, 0, 1, 0, 0};

int LINEStateCode(int16_t state) {
  // Read as unsigned so that the range test works on the raw bits: -32767 is 0x8001 and gives code
  // 0.
  const uint16_t s = static_cast<uint16_t>(state);
  if (s >= 0x8001 && s <= 0x8005) return s - 0x8001;
  // Without the top bit the state belongs to a penalty, and bit 0x0800 separates a served one (5,
  // available) from one still being served (6, not available).
  if (!(s & 0x8000)) return (s & 0x0800) ? 5 : 6;
  return 7;
}

int LINEAvailable(int side, int slot) {
  if (side < 0 || side > 1 || slot < 0 || slot >= kRosterSlotsInMatch) return 0;
  return LineAvailTable[static_cast<size_t>(LINEStateCode(teamingame[side].rosterstate[slot]))];
}

int LINEAttackSum(int side, int slot) {
  const db::DressedPlayer* p = skater(side, slot);
  // The answer is -1 and not 0 because sortintolist drops only negative keys; a fit skater with a
  // sum of 0 would still be listed.
  if (!p || hurtinmatch(*p)) return -1;
  return attrsum(p->ai, {1, 3, 8, 9, 15, 16, 17});
}

// Nine attributes are added here against seven in the attack sum, so the two are on different
// scales. LINEOrderUnits compares units only by the same kind of sum.
int LINEDefenceSum(int side, int slot) {
  const db::DressedPlayer* p = skater(side, slot);
  if (!p || hurtinmatch(*p)) return -1;
  return attrsum(p->ai, {1, 3, 5, 8, 9, 13, 15, 16, 18});
}

int LINEPositionCode(int side, int slot) {
  db::TeamBlock* block = teamblock(side);
  if (!block || slot < 0 || slot >= kRosterSlotsInMatch) return 0;
  return static_cast<int>(block->player[slot].word1 & 7u);
}

void LINESortPosition(int side, int8_t* target, const int32_t* sums, int position) {
  int32_t keys[kSkaters];
  for (int i = 0; i < kSkaters; ++i) keys[i] = LINEPositionCode(side, i) == position ? sums[i] : -1;
  sortintolist(target, keys);
}

void LINESortForwards(int side, int8_t* target, const int32_t* sums) {
  int32_t keys[kSkaters];
  for (int i = 0; i < kSkaters; ++i) keys[i] = isdefenceman(side, i) ? -1 : sums[i];
  sortintolist(target, keys);
}

// Ranks units only within their kind: map places 0-3 hold the forward lines, 4-5 the units of five
// and 6-7 the penalty-kill units of four, best first. The other groups get no ranking.
void LINEOrderUnits(int side, const int32_t* attack, const int32_t* defence) {
  const uint8_t* table = lines(side);
  if (!table) return;
  // A place that names nobody counts as a skater with a sum of -1.
  auto sumof = [&](const int32_t* sums, int first, int count) {
    int32_t total = 0;
    for (int e = first; e < first + count; ++e) {
      const int slot = entryslot(table, e);
      total += slot >= 0 && slot < kSkaters ? sums[slot] : -1;
    }
    return total;
  };
  int32_t strength[8];
  for (int u = 0; u < 4; ++u) strength[u] = sumof(attack, 3 * u, 3);
  for (int u = 4; u < 6; ++u) strength[u] = sumof(attack, kFiveMan + 5 * (u - 4), 5);
  for (int u = 6; u < 8; ++u) strength[u] = sumof(defence, kFourManPK + 4 * (u - 6), 4);
  uint8_t* map = teamingame[side].unitmap;
  for (int u = 0; u < 8; ++u) map[u] = static_cast<uint8_t>(u);
  // Only a strictly greater sum swaps the two units, so equal ones keep their table order.
  if (strength[7] > strength[6]) {
    map[6] = 7;
    map[7] = 6;
  }
  if (strength[5] > strength[4]) {
    map[4] = 5;
    map[5] = 4;
  }
  // Line strengths of 150, 180, 120 and 160 give the map 1, 3, 0, 2.
  int32_t keys[4] = {strength[0], strength[1], strength[2], strength[3]};
  int32_t units[4] = {0, 1, 2, 3};
  shellsort(4, keys, units);
  for (int u = 0; u < 4; ++u) map[u] = static_cast<uint8_t>(units[u]);
}

// Leaves forwardcount and defencecount alone. LINEDropAbsent takes them from the finished lists,
// so it has to follow before LINECanFill can judge by them.
void LINEBuildLists() {
  for (int side = 0; side < 2; ++side) {
    for (auto& l : linebuild.lists[side]) std::memset(l, 0xFF, sizeof l);
    std::memset(linebuild.spare[side], 0, sizeof linebuild.spare[side]);
    const uint8_t* table = lines(side);
    if (!table) continue;
    int32_t attack[kSkaters];
    int32_t defence[kSkaters];
    for (int i = 0; i < kSkaters; ++i) {
      attack[i] = LINEAttackSum(side, i);
      defence[i] = LINEDefenceSum(side, i);
    }
    for (int p = kLinePosDefence; p >= kLinePosCentre; --p) {
      // Each position owns two neighbouring lists, by attack and then by defence: code 3, the
      // right wings, fills lists 4 and 5.
      LINESortPosition(side, list(side, 2 * (p - 1)), attack, p);
      LINESortPosition(side, list(side, 2 * (p - 1) + 1), defence, p);
    }
    LINESortForwards(side, list(side, kListForwardsByAttack), attack);
    LINESortForwards(side, list(side, kListForwardsByDefence), defence);
    for (int i = 0; i < kSkaters; ++i) linebuild.spare[side][i] = static_cast<uint8_t>(LINEAvailable(side, i));
    // Only the lines and pairs in entries 0-17 cost a skater his spare flag; one named just in a
    // special unit remains a spare.
    for (int e = 0; e < kFiveMan; ++e) clearspare(side, entryslot(table, e));
    LINEOrderUnits(side, attack, defence);
  }
}

const int8_t* LINEPositionList(int side, int which) {
  // Callers always get a terminated list, so a bad side or number reads as an empty list and needs
  // no null check.
  static const int8_t none[19] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  if (side < 0 || side > 1 || which < 0 || which > 9) return none;
  return list(side, which);
}

// Refuses a candidate who is unavailable or would clash with himself in the table. The limits
// depend on how many of his kind are left, so that a short bench can still fill its units.
int LINECanFill(int side, int entry, int candidate) {
  if (!LINEAvailable(side, candidate)) return 0;
  const uint8_t* table = lines(side);
  if (!table || entry < 0 || entry > 51 || entry == kExtraFirst || entry == kExtraSecond) return 0;
  const bool defenceman = isdefenceman(side, candidate);
  const int forwards = linebuild.forwardcount[side];
  const int defencemen = linebuild.defencecount[side];
  const EntryGroup g = groupof(entry);
  const int unit = (entry - g.first) / g.size;
  int first = g.first + unit * g.size;  // the entry's own unit
  int last = first + g.size - 1;
  int further = -1;  // the same place one unit on, which is no clash
  if (entry < 12) {
    // With more than 6 forwards available, two counted places are the limit. With 6 or fewer he
    // may be used more often, though still only once in the same line.
    if (countabove(table, entry, candidate, 0, 11, 3) >= 2 && forwards > 6) return 0;
  } else if (entry < kFiveMan) {
    if (defencemen >= 3 && countabove(table, entry, candidate, 12, 17, 2) >= 2) return 0;
  } else {
    // Two units of five need 6 forwards and 4 defencemen. With fewer of his kind left the
    // candidate may play in both, and only the entry's own unit is searched; in the smaller units
    // just defencemen get this leave.
    const bool ownunit = entry < kFourManPP ? (defenceman ? defencemen < 4 : forwards < 6)
                                            : (defenceman && defencemen < 4);
    if (!ownunit) {
      first = g.first;
      last = g.first + 2 * g.size - 1;
    }
    // For entry 18 this is 23, whose man may move up because his old place is refilled next. From
    // the second unit it lies past the searched range and has no effect.
    further = entry + g.size;
  }
  for (int j = first; j <= last; ++j) {
    if (j == entry || j == further) continue;
    if (table[j] == candidate) return 0;
  }
  return 1;
}

int LINEPickSpare(const int8_t* l, int side, int entry) {
  if (!l || side < 0 || side > 1) return -1;
  for (int i = 0; i < kSkaters && l[i] >= 0; ++i) {
    const int c = l[i];
    // The flag dates from set-up or the last refill, so LINECanFill must still ask whether the man
    // is available now. The list is sorted, so the first to pass is the best.
    if (c < kSkaters && linebuild.spare[side][c] == 1 && LINECanFill(side, entry, c)) return c;
  }
  return -1;
}

// The search widens step by step. For entry 4, with the chain 1, 4, 7, 10, it tries the men at 7
// and 10, then the spares, then the man at 1, and last anyone who may play there.
int LINEChooseReplacement(int side, int entry) {
  const uint8_t* table = lines(side);
  if (!table || entry < 0 || entry > 51) return 0;
  // The man being replaced must still stand in the entry, since his position selects the lists. An
  // empty entry gives code 0, which skips the spares and tries the forwards first.
  const int d = LINEPositionCode(side, entryslot(table, entry));
  const int start = LineChainStart[static_cast<size_t>(entry)];
  // The chain: entries after this one, then the spares, then those before.
  int at = -1;
  if (start >= 0) {
    for (int i = start; at < 0 && LineSubstChains[static_cast<size_t>(i)] >= 0; ++i)
      if (LineSubstChains[static_cast<size_t>(i)] == entry) at = i;
  }
  if (at >= 0) {
    for (int i = at + 1; LineSubstChains[static_cast<size_t>(i)] >= 0; ++i) {
      const int c = entryslot(table, LineSubstChains[static_cast<size_t>(i)]);
      if (LINECanFill(side, entry, c)) return c;
    }
  }
  // Adding 1 moves from a list sorted by attack to its partner sorted by defence, such as left
  // wings from 2 to 3.
  const int bydefence = attacklists(d, entry) ? 0 : 1;
  const int c = kListCentresByAttack + bydefence;
  const int lw = kListLeftWingsByAttack + bydefence;
  const int rw = kListRightWingsByAttack + bydefence;
  // A winger is replaced from the other wing before a centre is tried, while a defenceman's spares
  // come from the defence list alone.
  int order[3] = {-1, -1, -1};
  switch (d) {
    case kLinePosDefence:
      order[0] = kListDefenceByAttack + bydefence;
      break;
    case kLinePosCentre:
      order[0] = c;
      order[1] = lw;
      order[2] = rw;
      break;
    case kLinePosLeftWing:
      order[0] = lw;
      order[1] = rw;
      order[2] = c;
      break;
    case kLinePosRightWing:
      order[0] = rw;
      order[1] = lw;
      order[2] = c;
      break;
    default:
      break;
  }
  for (int which : order) {
    if (which < 0) continue;
    const int spare = LINEPickSpare(list(side, which), side, entry);
    if (spare >= 0) return spare;
  }
  if (at >= 0) {
    for (int i = start; i < at; ++i) {
      const int before = entryslot(table, LineSubstChains[static_cast<size_t>(i)]);
      if (LINECanFill(side, entry, before)) return before;
    }
  }
  const int defencelist = kListDefenceByAttack + bydefence;
  const int forwardlist = kListForwardsByAttack + bydefence;
  const bool d4 = d == kLinePosDefence;
  // Spare or not no longer matters here. The man's own kind is tried first, and only then may a
  // forward fill in on defence or the reverse.
  int found = fromlist(list(side, d4 ? defencelist : forwardlist), side, entry);
  if (found >= 0) return found;
  found = fromlist(list(side, d4 ? forwardlist : defencelist), side, entry);
  if (found >= 0) return found;
  return 0;
}

// Moves the men behind up one unit at a time. After a loss at entry 3, the man at 6 goes to 3, the
// man at 9 goes to 6, and a spare takes 9, provided each may play there.
void LINERefillSeries(int side, int entry, int k, int n, int step) {
  uint8_t* table = lines(side);
  if (!table || entry < 0 || step <= 0) return;
  // This has to come before the loop, whose first write erases the leaving man's slot from the
  // entry.
  clearspare(side, entryslot(table, entry));
  while (k < n && entry <= 51) {
    const int c = LINEChooseReplacement(side, entry);
    table[entry] = static_cast<uint8_t>(c);
    // Special units leave the flag set, as LINEBuildLists does, so a man placed there can still be
    // called into the lines.
    if (entry < kFiveMan) clearspare(side, c);
    ++k;
    entry += step;
  }
}

void LINERefillExtra(int side, int entry) {
  uint8_t* table = lines(side);
  if (!table) return;
  if (entry == kExtraFirst) {
    const int second = entryslot(table, kExtraSecond);
    if (LINEAvailable(side, second)) {
      table[kExtraFirst] = static_cast<uint8_t>(second);
    } else {
      // No listed slot equals -1, so nobody is left out of this search.
      const int f = firstavailableforward(side, -1);
      if (f >= 0) table[kExtraFirst] = static_cast<uint8_t>(f);
    }
  }
  // This runs for either entry, because a man moved up from 37 leaves that place to fill. Whoever
  // now holds 36 is skipped.
  const int f = firstavailableforward(side, table[kExtraFirst]);
  if (f >= 0) table[kExtraSecond] = static_cast<uint8_t>(f);
}

// Only two goalies are dressed, so the lost one's entry copies the other and both then name the
// same man.
void LINERefillGoalie(int side, int entry) {
  uint8_t* table = lines(side);
  if (!table) return;
  if (entry == kGoalie) table[kGoalie] = table[kBackupGoalie];
  else table[kBackupGoalie] = table[kGoalie];
}

void LINERemovePlayer(int side, int slot) {
  uint8_t* table = lines(side);
  if (!table || slot < 0 || slot >= kRosterSlotsInMatch) return;
  // The recount comes before any refill because LINECanFill sets its limits by these counts. The
  // player must already be unavailable, or he would still be counted and could be chosen again.
  if (isdefenceman(side, slot)) countdefence(side);
  else countforwards(side);
  // Going upward repairs the lines and pairs first, so the special units, whose chains reach down
  // into them, draw on entries already refilled.
  for (int e = 0; e <= kLastEntry; ++e) {
    if (table[e] != slot) continue;
    const EntryGroup g = groupof(e);
    // The unit index tells how many units remain: entry 7 gives 2, so of four lines the refill
    // covers entries 7 and 10.
    const int k = (e - g.first) / g.size;
    if (e < 12) LINERefillSeries(side, e, k, 4, 3);
    else if (e < kFiveMan) LINERefillSeries(side, e, k, 3, 2);
    else if (e < kExtraFirst) LINERefillSeries(side, e, k, 2, g.size);
    else if (e < kFourManPK) LINERefillExtra(side, e);
    else if (e < kGoalie) LINERefillSeries(side, e, k, 2, g.size);
    else LINERefillGoalie(side, e);
  }
}

void LINEDropAbsent(int side) {
  const uint8_t* table = lines(side);
  if (!table) return;
  // Both counts are needed before the first removal, since LINERemovePlayer renews only the one
  // for the lost player's group.
  countdefence(side);
  countforwards(side);
  for (int slot = 0; slot < kSkaters; ++slot) {
    if (teamingame[side].rosterstate[slot] != kRosterOut) continue;
    bool named = false;
    for (int e = 0; e < kExtraFirst && !named; ++e) named = table[e] == slot;
    if (named) LINERemovePlayer(side, slot);
  }
}

void LINEResetState() {
  // Zero suits the spares and counts, but in a list it would name roster slot 0, so the lists are
  // filled with -1 afterwards.
  std::memset(&linebuild, 0, sizeof linebuild);
  for (auto& sidelists : linebuild.lists)
    for (auto& l : sidelists) std::memset(l, 0xFF, sizeof l);
}
