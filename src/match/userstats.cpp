/*
 * Keeps running totals for the local users in a match. Loading maps each of the twelve slots to an
 * index in a table of distinct records; event calls reach the records through that map, change
 * counters in place by byte offset and are skipped during replay playback. The end-of-game step
 * turns the final score and clock into results, streaks, minutes and shutouts through the same
 * calls, then writes the records out. Loading has to come first, because it clears the table and
 * an unmapped slot has no record to count into.
 */
#include "match/userstats.h"

#include <array>
#include <cstring>

#include "arena/replay.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/userlog.h"

// Counters are reached by raw byte offset, so the struct must have exactly the size of the stored
// record; a changed size stops the build here.
static_assert(sizeof(UserLogRecord) == kULRecordSize);

namespace {

// Counter offsets of the user record.
enum : int {
  // Each value is the start of a four-byte signed counter, so the last one ends at byte 196. The
  // series offsets do not follow number order: 2 lies at 180, after 3 at 172 and 4 at 176.
  kGoals = 28, kTeamGoals = 32, kTeamAssists = 36, kShots = 40, kTeamShots = 44,
  kSetupPlays = 48, kTeamSetupPlays = 52, kOneTimerGoals = 56, kTeamOneTimerGoals = 60,
  kFaceoffs = 64, kFaceoffWins = 68, kHits = 72, kTeamHits = 76, kPenaltyMinutes = 80,
  kPlusMinus = 84, kPPGoals = 88, kTeamPPGoals = 92, kPPGoalsAgainst = 96, kSHGoals = 100,
  kTeamSHGoals = 104, kSHGoalsAgainst = 108, kPowerPlays = 112, kShortHanded = 116,
  kWins = 120, kLosses = 124, kTies = 128, kBestWinStreak = 132, kBestUnbeaten = 136,
  kWinStreak = 140, kUnbeaten = 144, kSaves = 148, kTeamSaves = 152, kShotsFaced = 156,
  kTeamShotsFaced = 160, kMinutes = 164, kShutouts = 168, kSeriesWin3 = 172,
  kSeriesWin4 = 176, kSeriesWin2 = 180, kSeriesWin6 = 184, kSeriesLoss5 = 188,
  kSeriesWin5 = 192,
};

// The distinct records and the record each slot counts into (-1 none).
std::array<UserLogRecord, kSrecSlots> records{};
int recordcount = 0;
// All twelve entries are spelled out because a shorter list would fill the rest with 0, which is a
// valid record index.
std::array<int, kSrecSlots> slotrecord{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool counting() { return !RPInPlayback(); }

// Goes through memcpy because the offset names bytes, not a typed field. The sum is made unsigned
// so that overflow wraps instead of being undefined. The offset is not checked here, so callers
// pass only the constants above.
void add(UserLogRecord& r, int offset, int32_t amount) {
  uint8_t* p = reinterpret_cast<uint8_t*>(&r) + offset;
  int32_t value;
  std::memcpy(&value, p, sizeof value);
  value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
  std::memcpy(p, &value, sizeof value);
}

void set(UserLogRecord& r, int offset, int32_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&r) + offset, &value, sizeof value);
}

// Every distinct record of a side, once.
template <class F>
void eachofside(int side, F f) {
  if (side != 0 && side != 1) return;
  // Indexed by record, not by slot: if slots 0 and 3 both map to record 0, the second one is
  // skipped and a side event counts once for that user.
  bool done[kSrecSlots] = {};
  for (int slot = side * 6; slot < side * 6 + 6; ++slot) {
    const int r = slotrecord[slot];
    if (r < 0 || done[r]) continue;
    done[r] = true;
    f(records[r]);
  }
}

void sidecount(int side, int offset, int32_t amount = 1) {
  if (!counting()) return;
  eachofside(side, [&](UserLogRecord& r) { add(r, offset, amount); });
}

// A slot counter for the acting slot's user and the side counter for the
// whole side.
void slotcount(int slot, int slotoffset, int sideoffset) {
  if (!counting()) return;
  // The side comes from the slot number: -1 gives home, -2 away, and slot 7 gives 7 / 6 = 1, away.
  // Other values count nothing.
  int side;
  if (slot == -1) side = 0;
  else if (slot == -2) side = 1;
  else if (slot >= 0 && slot < kSrecSlots) side = slot / 6;
  else return;
  // The acting user gets both counters, this one and the side's below. A slot without a record
  // still counts for its side.
  if (slot >= 0 && slotrecord[slot] >= 0) add(records[slotrecord[slot]], slotoffset, 1);
  sidecount(side, sideoffset);
}

// Period length in seconds. Codes other than 0 and 1 take the 1200 second length, and demo mode
// ignores the rules.
int regulationlength() {
  if (PGGameMode() == kModeDemo) return 120;
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: return 300;
    case 1: return 600;
    default: return 1200;
  }
}

}  // namespace

void SRECResetState() {
  recordcount = 0;
  slotrecord.fill(-1);
  records = {};
}

void SRECLoadUsers(const int32_t users[kSrecSlots]) {
  SRECResetState();
  if (!users) return;
  for (int slot = 0; slot < kSrecSlots; ++slot) {
    if (users[slot] < 0) continue;
    UserLogRecord r{};
    // User 1 is tried only after the slot's own user fails; if both reads fail, the slot keeps -1.
    if (!ULReadEntry(static_cast<uint32_t>(users[slot]), &r) && !ULReadEntry(1, &r)) continue;
    // One record per user number.
    int found = -1;
    // Compares the number in the record that was read, not the one asked for, so a slot that fell
    // back to user 1 shares the record of a slot that really is user 1.
    for (int i = 0; i < recordcount; ++i)
      if (records[i].number == r.number) found = i;
    if (found < 0) {
      found = recordcount++;
      records[found] = r;
    }
    slotrecord[slot] = found;
  }
}

const UserLogRecord* SRECRecord(int slot) {
  if (slot < 0 || slot >= kSrecSlots || slotrecord[slot] < 0) return nullptr;
  return &records[slotrecord[slot]];
}

int32_t SRECCounter(const UserLogRecord& record, int offset) {
  int32_t value = 0;
  // Keeps the four-byte read inside the record; an offset outside it reads as 0.
  if (offset < 0 || offset + 4 > static_cast<int>(sizeof record)) return 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
  return value;
}

void SRECGoal(int slot) { slotcount(slot, kGoals, kTeamGoals); }
void SRECTeamAssist(int side) { sidecount(side, kTeamAssists); }
void SRECShot(int slot) { slotcount(slot, kShots, kTeamShots); }
void SRECSetupPlay(int slot) { slotcount(slot, kSetupPlays, kTeamSetupPlays); }
void SRECOneTimerGoal(int slot) { slotcount(slot, kOneTimerGoals, kTeamOneTimerGoals); }
void SRECFaceoff(int side) { sidecount(side, kFaceoffs); }
void SRECFaceoffWin(int side) { sidecount(side, kFaceoffWins); }
void SRECHit(int slot) { slotcount(slot, kHits, kTeamHits); }
void SRECPenaltyMinutes(int side, int minutes) { sidecount(side, kPenaltyMinutes, minutes); }
// There is no side counter for this value, so -1 and -2 count nothing. The value is added as given
// and may be negative.
void SRECPlusMinus(int slot, int value) {
  if (!counting() || slot < 0 || slot >= kSrecSlots || slotrecord[slot] < 0) return;
  add(records[slotrecord[slot]], kPlusMinus, value);
}
void SRECPowerPlayGoal(int slot) { slotcount(slot, kPPGoals, kTeamPPGoals); }
void SRECPowerPlayGoalAgainst(int side) { sidecount(side, kPPGoalsAgainst); }
void SRECShortHandedGoal(int slot) { slotcount(slot, kSHGoals, kTeamSHGoals); }
void SRECShortHandedGoalAgainst(int side) { sidecount(side, kSHGoalsAgainst); }
void SRECPowerPlay(int side) { sidecount(side, kPowerPlays); }
void SRECShortHanded(int side) { sidecount(side, kShortHanded); }
void SRECSave(int slot) { slotcount(slot, kSaves, kTeamSaves); }
// Skipped in playback like every other counter: each replay would count
// the shots again.
void SRECShotFaced(int slot) { slotcount(slot, kShotsFaced, kTeamShotsFaced); }
void SRECMinutes(int side, int minutes) { sidecount(side, kMinutes, minutes); }
void SRECShutout(int side) { sidecount(side, kShutouts); }
void SRECSeriesWin2(int side) { sidecount(side, kSeriesWin2); }
void SRECSeriesWin3(int side) { sidecount(side, kSeriesWin3); }
void SRECSeriesWin4(int side) { sidecount(side, kSeriesWin4); }
void SRECSeriesWin5(int side) { sidecount(side, kSeriesWin5); }
void SRECSeriesWin6(int side) { sidecount(side, kSeriesWin6); }
void SRECSeriesLoss5(int side) { sidecount(side, kSeriesLoss5); }

// The streaks are raised before they are compared with the bests: a streak of 4 with a best of 4
// becomes 5, and the best follows to 5.
void SRECWin(int side) {
  if (!counting()) return;
  eachofside(side, [](UserLogRecord& r) {
    add(r, kWins, 1);
    add(r, kWinStreak, 1);
    add(r, kUnbeaten, 1);
    if (SRECCounter(r, kWinStreak) > SRECCounter(r, kBestWinStreak))
      set(r, kBestWinStreak, SRECCounter(r, kWinStreak));
    if (SRECCounter(r, kUnbeaten) > SRECCounter(r, kBestUnbeaten))
      set(r, kBestUnbeaten, SRECCounter(r, kUnbeaten));
  });
}

// Ends both running streaks but leaves the bests, which were already brought up to date when the
// streaks grew.
void SRECLoss(int side) {
  if (!counting()) return;
  eachofside(side, [](UserLogRecord& r) {
    add(r, kLosses, 1);
    set(r, kWinStreak, 0);
    set(r, kUnbeaten, 0);
  });
}

// A tie ends the winning streak but extends the unbeaten one: two wins and then a tie leave 0 and
// 3.
void SRECTie(int side) {
  if (!counting()) return;
  eachofside(side, [](UserLogRecord& r) {
    set(r, kWinStreak, 0);
    add(r, kTies, 1);
    add(r, kUnbeaten, 1);
    if (SRECCounter(r, kUnbeaten) > SRECCounter(r, kBestUnbeaten))
      set(r, kBestUnbeaten, SRECCounter(r, kUnbeaten));
  });
}

void SRECEndOfGame() {
  if (!gamestats || !counting()) return;
  const TeamGameStats& home = gamestats->teams[0];
  const int gf = home.goalsfor;
  const int ga = home.goalsagainst;
  if (gf != ga) {
    const int winner = gf > ga ? 0 : 1;
    SRECWin(winner);
    SRECLoss(1 - winner);
    // Takes bits 14 to 17 of the home side's strategy word: 0x14000 gives 5, which credits the
    // winner and also the loser. Without a game the kind is 0 and no series counter moves.
    const int kind = pggame ? static_cast<int>((pggame->game.side[0].strategy >> 14) & 0xF) : 0;
    switch (kind) {
      case 2: SRECSeriesWin2(winner); break;
      case 3: SRECSeriesWin3(winner); break;
      case 4: SRECSeriesWin4(winner); break;
      case 5:
        SRECSeriesWin5(winner);
        SRECSeriesLoss5(1 - winner);
        break;
      case 6: SRECSeriesWin6(winner); break;
      default: break;
    }
  } else {
    SRECTie(0);
    SRECTie(1);
  }

  // Regulation minutes from the rules' period length, whatever period the
  // match ended in; overtime adds what was played of it.
  const int length = regulationlength();
  // Three periods in whole minutes: a length of 300 gives 15, 1200 gives 60.
  int minutes = 3 * length / 60;
  if (matchstate.periodcount >= 3) {
    // Playoff overtime uses full periods, other games five minutes. With a length of 1200, a
    // period count of 3 and 300 seconds left, a playoff game adds 20 - 5 for 75 in all. The
    // division drops part minutes, so 90 seconds left takes off 1.
    const int m = PGIsPlayoffGame() ? (matchstate.periodcount - 2) * length / 60 : 5;
    minutes += m - matchstate.secondsleft / 60;
  }
  SRECMinutes(0, minutes);
  SRECMinutes(1, minutes);
  for (int side = 0; side < 2; ++side) {
    const int16_t against = gamestats->teams[side].goalsagainst;
    // Tested for both sides whoever won, so a scoreless tie credits both.
    if (against == 0) SRECShutout(side);
  }
  // Written last, after every counter above has changed, and by record so that a shared one is
  // written once.
  for (int i = 0; i < recordcount; ++i) ULWriteEntry(&records[i]);
}
