// Team line-ups and the automatic line-up (see match/lineup.h).
#include "match/lineup.h"

#include <algorithm>
#include <array>
#include <span>

#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using db::TeamRecord;

namespace {

constexpr int kSkaterSlots = 25;  // roster slots 0..24; 25..27 are goalies
constexpr int kWorkEntries = db::kRosterSlots;
// Both markers lie above the last roster slot, 27, so a single test against 100 catches either.
constexpr int16_t kNoDressInjured = 100;
constexpr int16_t kNoDressUnused = 101;

// The record whose roster the comparators read.
const TeamRecord* g_cmpTeam = nullptr;

uint32_t position(uint32_t w) { return db::rosterPosition(w); }
uint32_t status(uint32_t w) { return db::rosterStatus(w); }
bool hurtOrScratched(uint32_t w) { return (status(w) & (kStatusInjured | kStatusScratched)) != 0; }
bool dressed(uint32_t w) { return db::rosterDressable(w); }

// Status occupies the roster word from bit 16 up, so the scratched bit 4 is stored as 0x40000.
void setStatusBits(TeamRecord* t, int slot, uint32_t bits) { t->roster[slot] |= bits << 16; }
void clearStatusBits(TeamRecord* t, int slot, uint32_t bits) { t->roster[slot] &= ~(bits << 16); }

// Yields 0 when no team is set or the slot is out of range; the slot comparators then charge the
// highest penalty, 15.
uint32_t cmpPosition(const LineWorkEntry& e) {
  if (!g_cmpTeam || e.rosterSlot < 0 || e.rosterSlot >= db::kRosterSlots) return 0;
  return position(g_cmpTeam->roster[e.rosterSlot]);
}

// Position penalty of a player with position code 'code' in a slot of kind
// 'kind' (0 centre, 1 left wing, 2 right wing, 3 defenceman).
enum SlotKind { kCentreSlot, kLeftWingSlot, kRightWingSlot, kDefenceSlot };
// Rows are slot kinds, columns position code minus 1. A centre rated 12 counts as 12 - 7 = 5 on
// the left wing and loses to a natural left wing rated 6, while a right wing rated 9 counts as 7
// and beats both.
constexpr std::array<std::array<int, 5>, 4> kPenalty = {{
    // centre, left wing, right wing, defenceman, any other code
    {0, 6, 6, 14, 15},
    {7, 0, 2, 14, 15},
    {7, 2, 0, 14, 15},
    {12, 9, 9, 0, 15},
}};
int penalty(SlotKind kind, uint32_t code) {
  return code >= 1 && code <= 4 ? kPenalty[kind][code - 1] : kPenalty[kind][4];
}

// Selectable first, then fewer uses; 0 when both agree.
int cmpSelectUses(const LineWorkEntry& a, const LineWorkEntry& b) {
  if (a.selectable != b.selectable) return a.selectable ? -1 : 1;
  // Uses outrank rating, so a weak unused player comes before a strong one already placed. This
  // spreads the places over the dressed skaters.
  if (a.uses != b.uses) return a.uses < b.uses ? -1 : 1;
  return 0;
}

int cmpSlotKind(SlotKind kind, const LineWorkEntry& a, const LineWorkEntry& b) {
  if (int c = cmpSelectUses(a, b)) return c;
  // Adjusted ratings may go negative; only their order matters.
  const int va = a.rating - penalty(kind, cmpPosition(a));
  const int vb = b.rating - penalty(kind, cmpPosition(b));
  if (va != vb) return va > vb ? -1 : 1;
  return 0;  // the stable sort keeps the earlier entry first
}

using Comparator = int (*)(const LineWorkEntry&, const LineWorkEntry&);

// Stable, so that equal entries keep their order on every machine.
void sortWork(std::span<LineWorkEntry> work, Comparator cmp) {
  std::stable_sort(work.begin(), work.end(),
                   [cmp](const LineWorkEntry& a, const LineWorkEntry& b) { return cmp(a, b) < 0; });
}

std::span<LineWorkEntry> skaters(LineWorkEntry* work) { return {work, kSkaterSlots}; }

// Starts the use count anew for one inclusive range of entries, so places held in other units do
// not count against a player. The first 25 work entries must be the skaters in any order; empty
// entries and goalie slots are passed over.
void countUses(const TeamRecord* t, LineWorkEntry* work, int first, int last) {
  sortWork(skaters(work), LINEUPCmpSlot);
  for (int i = 0; i < kSkaterSlots; ++i) work[i].uses = 0;
  if (!t) return;
  for (int e = first; e <= last; ++e) {
    // After the slot sort, work entry i is roster slot i (skaters only).
    if (t->lines[e] < kSkaterSlots) ++work[t->lines[e]].uses;
  }
}

bool emptyEntry(const TeamRecord* t, int e) { return t->lines[e] >= db::kRosterSlots; }

// Fills the empty entries among 'entries' from successive work entries of
// one sort (each filled entry takes the next one).
void fillGroup(TeamRecord* t, LineWorkEntry* work, Comparator cmp, std::initializer_list<int> entries) {
  // One sort serves the whole group. Its order is not refreshed between entries, so successive
  // picks must come from successive positions.
  sortWork(skaters(work), cmp);
  int next = 0;
  for (int e : entries) {
    // A filled entry uses up no candidate: if 19 is filled and 24 empty, 24 gets the best
    // candidate.
    if (!emptyEntry(t, e)) continue;
    LineWorkEntry& w = work[std::min(next++, kSkaterSlots - 1)];
    t->lines[e] = static_cast<uint8_t>(w.rosterSlot);
    // Recorded so that the next group's sort, for another position in the same units, puts this
    // player behind the unused ones.
    ++w.uses;
  }
}

// Fills one entry, when empty, from the first work entry of a fresh sort.
void fillOne(TeamRecord* t, LineWorkEntry* work, Comparator cmp, int e) {
  // Sorts even when the entry is already filled. The sort is stable, so the order left here
  // settles ties in later sorts, and skipping it could change later picks.
  sortWork(skaters(work), cmp);
  if (!emptyEntry(t, e)) return;
  t->lines[e] = static_cast<uint8_t>(work[0].rosterSlot);
  ++work[0].uses;
}

// Dressing: count dressed slots among [first, first+count) towards 'target'
// using the flagged work entries; stops at the first flagged entry.
void dress(TeamRecord* t, std::span<LineWorkEntry> work, int n, int target) {
  // Moves the dressed count to the target by changing scratched bits only. With 20 skaters dressed
  // and a target of 18, the two lowest rated are scratched; with 16, the two best of those not
  // selectable are brought in.
  if (n > target) {
    sortWork(work, LINEUPCmpUndress);
    for (const LineWorkEntry& e : work) {
      // Stopping at the first marked entry works because marked entries rate 0 and real ones at
      // least 1, so the sort puts the marked ones last.
      if (n <= target || e.rosterSlot >= kNoDressInjured) break;
      setStatusBits(t, e.rosterSlot, kStatusScratched);
      --n;
    }
  } else if (n < target) {
    sortWork(work, LINEUPCmpDress);
    for (const LineWorkEntry& e : work) {
      if (n >= target || e.rosterSlot >= kNoDressInjured) break;
      clearStatusBits(t, e.rosterSlot, kStatusScratched);
      ++n;
    }
  }
}

}  // namespace

// Adding 1 keeps the result above 0, the rating the work lists give to empty slots. Missing
// records or a player number out of range give 1.
int LINEUPRating(uint32_t rosterWord) {
  const uint32_t player = db::rosterPlayer(rosterWord);
  const db::AIRec* recs = g_dbCaches.aiRecs;
  if (!recs || player >= db::kPlayerNumbers) return 1;
  return static_cast<int>(db::aiRating(recs[player], 0)) + 1;
}

// Empty is 255, which fails every test against the 28 roster slots. Here 0 means success.
int LINEUPClear(TeamRecord* t) {
  if (!t) return 1;
  std::fill(std::begin(t->lines), std::end(t->lines), uint8_t{kLUEmpty});
  return 0;
}

int LINEUPCountSkaters(const TeamRecord* t) {
  if (!t) return 0;
  return static_cast<int>(std::count_if(t->roster, t->roster + kSkaterSlots, dressed));
}

int LINEUPCountGoalies(const TeamRecord* t) {
  if (!t) return 0;
  return static_cast<int>(std::count_if(t->roster + kSkaterSlots, t->roster + db::kRosterSlots, dressed));
}

// Bad means outside the roster or pointing at a slot without a position. An entry that is already
// empty counts too, so an incomplete line-up returns 1.
int LINEUPHasBadSlot(TeamRecord* t) {
  if (!t) return 0;
  for (int e = 0; e <= kLUGoalies + 1; ++e) {
    const uint8_t v = t->lines[e];
    if (v >= db::kRosterSlots || position(t->roster[v]) == 0) {
      t->lines[e] = kLUEmpty;
      return 1;
    }
  }
  return 0;
}

// Stricter than the slot check: all 52 skater entries must name a slot below 25 whose player has
// position code 1 to 4 and is neither injured nor scratched.
int LINEUPHasBadLine(const TeamRecord* t) {
  if (!t) return 0;
  for (int e = 0; e < kLUGoalies; ++e) {
    const uint8_t v = t->lines[e];
    if (v >= kSkaterSlots) return 1;
    const uint32_t w = t->roster[v];
    if (position(w) == 0 || position(w) > kPosDefence || hurtOrScratched(w)) return 1;
  }
  return 0;
}

// Both goalie entries must name slots 25 to 27, with a healthy, unscratched goalie in each.
int LINEUPHasBadGoalie(const TeamRecord* t) {
  if (!t) return 0;
  for (int e = kLUGoalies; e <= kLUGoalies + 1; ++e) {
    const uint8_t v = t->lines[e];
    if (v < kSkaterSlots || v >= db::kRosterSlots) return 1;
    const uint32_t w = t->roster[v];
    if (position(w) != kPosGoalie || hurtOrScratched(w)) return 1;
  }
  return 0;
}

// The counts must match exactly, so a nineteenth dressed skater makes the line-up invalid even if
// every entry is good. A null record gives 0, the same as an invalid one.
int LINEUPValidate(TeamRecord* t) {
  if (!t) return 0;
  if (LINEUPHasBadSlot(t)) return 0;
  if (LINEUPCountSkaters(t) != 18) return 0;
  if (LINEUPCountGoalies(t) != 2) return 0;
  if (LINEUPHasBadLine(t)) return 0;
  if (LINEUPHasBadGoalie(t)) return 0;
  return 1;
}

// Clears each ineligible entry in a single pass, where LINEUPHasBadSlot stops after one. Entries
// past the roster are left, since the filling steps already treat them as empty.
void LINEUPDropIneligible(TeamRecord* t) {
  if (!t) return;
  for (int e = 0; e < kLUGoalies; ++e) {
    const uint8_t v = t->lines[e];
    if (v >= db::kRosterSlots) continue;
    const uint32_t w = t->roster[v];
    const bool keep = v < kSkaterSlots && position(w) >= kPosCentre && position(w) <= kPosDefence &&
                      !hurtOrScratched(w);
    if (!keep) t->lines[e] = kLUEmpty;
  }
  for (int e = kLUGoalies; e <= kLUGoalies + 1; ++e) {
    const uint8_t v = t->lines[e];
    if (v >= db::kRosterSlots) continue;
    const uint32_t w = t->roster[v];
    if (v < kSkaterSlots || position(w) != kPosGoalie || hurtOrScratched(w)) t->lines[e] = kLUEmpty;
  }
}

void LINEUPNormalizeFlags(TeamRecord* t) {
  if (!t) return;
  for (int s = 0; s < db::kRosterSlots; ++s) {
    // Injury implies scratched, but nothing here lifts a scratch: a recovered player stays out
    // until a dressing step picks him.
    if (status(t->roster[s]) & kStatusInjured) setStatusBits(t, s, kStatusScratched);
  }
  LINEUPDropIneligible(t);
}

void LINEUPDressSkaters(TeamRecord* t) {
  if (!t) return;
  const int n = LINEUPCountSkaters(t);
  // An exact count leaves the existing scratches alone, whatever the ratings.
  if (n == 18) return;
  std::array<LineWorkEntry, kSkaterSlots> work{};
  for (int s = 0; s < kSkaterSlots; ++s) {
    const uint32_t w = t->roster[s];
    LineWorkEntry& e = work[s];
    if (position(w) == 0) {
      e = {0, kNoDressUnused, 0, 0};
      continue;
    }
    // A status of 0 or 1 has neither the injured nor the scratched bit set.
    e.selectable = status(w) <= 1 ? 1 : 0;
    if (status(w) & kStatusInjured) {
      e.rating = 0;
      // Dropping the real slot number keeps an injured skater from being dressed, however short
      // the team is.
      e.rosterSlot = kNoDressInjured;
    } else {
      e.rating = LINEUPRating(w);
      e.rosterSlot = static_cast<int16_t>(s);
    }
  }
  dress(t, work, n, 18);
}

void LINEUPDressGoalies(TeamRecord* t) {
  if (!t) return;
  const int n = LINEUPCountGoalies(t);
  if (n == 2) return;
  std::array<LineWorkEntry, db::kRosterSlots - kSkaterSlots> work{};
  for (int i = 0; i < static_cast<int>(work.size()); ++i) {
    const int s = kSkaterSlots + i;
    const uint32_t w = t->roster[s];
    LineWorkEntry& e = work[i];
    if (position(w) == 0) {
      // Marker 100 serves for an empty slot here; the dressing step only tests for 100 or more.
      e = {0, kNoDressInjured, 0, 0};
      continue;
    }
    // An injured goalie keeps his slot and rating; not being selectable
    // already keeps him from being counted as dressed.
    e = {LINEUPRating(w), static_cast<int16_t>(s), 0, static_cast<uint8_t>(status(w) <= 1 ? 1 : 0)};
  }
  dress(t, work, n, 2);
}

void LINEUPSetCompareTeam(const TeamRecord* t) { g_cmpTeam = t; }

// Lowest rated selectable player first, as he is the next to be scratched. Once a marked entry is
// involved, the order turns to highest rating first, which sends the marked ones to the back.
int LINEUPCmpUndress(const LineWorkEntry& a, const LineWorkEntry& b) {
  if (a.rosterSlot >= kNoDressInjured || b.rosterSlot >= kNoDressInjured) {
    return a.rating == b.rating ? 0 : (a.rating > b.rating ? -1 : 1);
  }
  if (a.selectable != b.selectable) return a.selectable ? -1 : 1;
  return a.rating == b.rating ? 0 : (a.rating < b.rating ? -1 : 1);
}

// The reverse of undressing: players who are not selectable come first, best rated leading,
// because they are the ones who can be brought in.
int LINEUPCmpDress(const LineWorkEntry& a, const LineWorkEntry& b) {
  if (a.rosterSlot < kNoDressInjured && b.rosterSlot < kNoDressInjured && a.selectable != b.selectable) {
    return a.selectable ? 1 : -1;
  }
  return a.rating == b.rating ? 0 : (a.rating > b.rating ? -1 : 1);
}

int LINEUPCmpSlot(const LineWorkEntry& a, const LineWorkEntry& b) {
  return a.rosterSlot == b.rosterSlot ? 0 : (a.rosterSlot < b.rosterSlot ? -1 : 1);
}

// In LINEUPAuto goalies are never selectable, so uses and then rating decide.
int LINEUPCmpGoalie(const LineWorkEntry& a, const LineWorkEntry& b) {
  if (int c = cmpSelectUses(a, b)) return c;
  return a.rating == b.rating ? 0 : (a.rating > b.rating ? -1 : 1);
}

int LINEUPCmpForward3(const LineWorkEntry& a, const LineWorkEntry& b) {
  if (int c = cmpSelectUses(a, b)) return c;
  const uint32_t pa = cmpPosition(a), pb = cmpPosition(b);
  // Forward codes 1 to 3 are below the defence code 4, so forwards go ahead of a defenceman of any
  // rating. Among forwards the exact position costs nothing.
  if ((pa == kPosDefence) != (pb == kPosDefence)) return pa < pb ? -1 : 1;
  return a.rating == b.rating ? 0 : (a.rating > b.rating ? -1 : 1);
}

int LINEUPCmpCentre(const LineWorkEntry& a, const LineWorkEntry& b) { return cmpSlotKind(kCentreSlot, a, b); }
int LINEUPCmpLeftWing(const LineWorkEntry& a, const LineWorkEntry& b) { return cmpSlotKind(kLeftWingSlot, a, b); }
int LINEUPCmpRightWing(const LineWorkEntry& a, const LineWorkEntry& b) {
  return cmpSlotKind(kRightWingSlot, a, b);
}
int LINEUPCmpDefence(const LineWorkEntry& a, const LineWorkEntry& b) { return cmpSlotKind(kDefenceSlot, a, b); }

// The ranges are inclusive and match the unit offsets: 28 to 35 is two units of four. Each call
// wipes the skaters' previous counts.
void LINEUPCountUsesLines(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 0, 17); }
void LINEUPCountUsesFiveMan(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 18, 27); }
void LINEUPCountUsesFourManPP(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 28, 35); }
void LINEUPCountUsesFourManPK(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 38, 45); }
void LINEUPCountUsesThreeMan(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 46, 51); }
void LINEUPCountUsesExtra(const TeamRecord* t, LineWorkEntry* w) { countUses(t, w, 36, 37); }
// Indexes the work list by roster slot without sorting it, so it has to run while the goalie
// entries are still in slot order.
void LINEUPCountUsesGoalies(const TeamRecord* t, LineWorkEntry* w) {
  for (int i = kSkaterSlots; i < kWorkEntries; ++i) w[i].uses = 0;
  if (!t) return;
  for (int e = kLUGoalies; e <= kLUGoalies + 1; ++e) {
    const uint8_t v = t->lines[e];
    if (v >= kSkaterSlots && v < db::kRosterSlots) ++w[v].uses;
  }
}

int LINEUPAuto(TeamRecord* t) {
  if (!t) return 0;
  // Must come before any sort by position, since the comparators look up positions in this record.
  LINEUPSetCompareTeam(t);
  LINEUPNormalizeFlags(t);
  if (LINEUPValidate(t) == 1) return 0;
  LINEUPDressSkaters(t);
  LINEUPDressGoalies(t);
  // Dressing may just have scratched players who hold entries, so these are emptied once more
  // before the filling starts.
  LINEUPDropIneligible(t);

  std::array<LineWorkEntry, kWorkEntries> work{};
  // Work index equals roster slot only until the first sort, so this count and the set-up below
  // use it directly.
  for (int e = 0; e <= kLUGoalies + 1; ++e) {
    if (t->lines[e] < db::kRosterSlots) ++work[t->lines[e]].uses;
  }
  for (int s = 0; s < kWorkEntries; ++s) {
    const uint32_t w = t->roster[s];
    work[s].rosterSlot = static_cast<int16_t>(s);
    // Undressed players rate 0, below every dressed one. This is what holds back an injured or
    // scratched goalie, as no goalie is marked selectable.
    work[s].rating = dressed(w) ? LINEUPRating(w) : 0;
    work[s].selectable = s < kSkaterSlots && dressed(w) ? 1 : 0;
  }
  LineWorkEntry* wl = work.data();

  // Goalies: the first empty goalie entry takes the first sorted goalie.
  LINEUPCountUsesGoalies(t, wl);
  // Uses come first: if the starter entry already names slot 26, that goalie sorts behind the
  // unused ones and an empty backup entry goes to the best of those.
  sortWork({wl + kSkaterSlots, wl + kWorkEntries}, LINEUPCmpGoalie);
  int nextGoalie = kSkaterSlots;
  for (int e = kLUGoalies; e <= kLUGoalies + 1; ++e) {
    if (!emptyEntry(t, e)) continue;
    LineWorkEntry& g = work[std::min(nextGoalie++, kWorkEntries - 1)];
    t->lines[e] = static_cast<uint8_t>(g.rosterSlot);
    ++g.uses;
  }

  // Forward lines, re-sorted before every slot.
  LINEUPCountUsesLines(t, wl);
  // Each line picks left wing, right wing, then centre, so the wings have first choice. The first
  // line is completed before the second starts and so gets the better players.
  for (int line = 0; line < 4; ++line) {
    const int base = kLUForwardLines + 3 * line;
    fillOne(t, wl, LINEUPCmpLeftWing, base);
    fillOne(t, wl, LINEUPCmpRightWing, base + 2);
    fillOne(t, wl, LINEUPCmpCentre, base + 1);
  }
  // Uses from the forward lines still count here, so skaters without a place come first, natural
  // defencemen ahead of forwards by the penalty table.
  fillGroup(t, wl, LINEUPCmpDefence, {12, 13, 14, 15, 16, 17});

  LINEUPCountUsesFiveMan(t, wl);
  // Entries 19 and 24 are the centres of the two units; one sort gives the first unit the best
  // centre and the second unit the next.
  fillGroup(t, wl, LINEUPCmpCentre, {19, 24});
  fillGroup(t, wl, LINEUPCmpLeftWing, {18, 23});
  fillGroup(t, wl, LINEUPCmpRightWing, {20, 25});
  fillGroup(t, wl, LINEUPCmpDefence, {21, 22, 26, 27});

  LINEUPCountUsesFourManPP(t, wl);
  fillGroup(t, wl, LINEUPCmpCentre, {29, 33});
  fillGroup(t, wl, LINEUPCmpLeftWing, {28, 32});
  fillGroup(t, wl, LINEUPCmpDefence, {30, 31, 34, 35});

  LINEUPCountUsesFourManPK(t, wl);
  // Here the left wing is chosen before the centre, the other way round from the units above, so a
  // player suited to both goes to the wing.
  fillGroup(t, wl, LINEUPCmpLeftWing, {38, 42});
  fillGroup(t, wl, LINEUPCmpCentre, {39, 43});
  fillGroup(t, wl, LINEUPCmpDefence, {40, 41, 44, 45});

  LINEUPCountUsesThreeMan(t, wl);
  fillGroup(t, wl, LINEUPCmpForward3, {46, 49});
  fillGroup(t, wl, LINEUPCmpDefence, {47, 48, 50, 51});

  LINEUPCountUsesExtra(t, wl);
  // Both extra attackers are ranked as centres, so a winger needs a rating more than 6 higher to
  // go ahead of a natural centre.
  fillGroup(t, wl, LINEUPCmpCentre, {36, 37});

  LINEUPValidate(t);
  return 0;
}

// LINEUPAuto normalises the flags itself, so a user of the auto operation need not run the
// normalising one first.
void LINEUPInstallLeagueOps() {
  DBLineupOps ops;
  ops.LINEUPClear = ::LINEUPClear;
  ops.LINEUPNormalizeFlags = ::LINEUPNormalizeFlags;
  ops.LINEUPAuto = ::LINEUPAuto;
  DB_setLineupOps(ops);
}
