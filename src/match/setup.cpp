/*
 * Sets up a match's state and decides who stands where: game and period start, line choice,
 * placement, the opening line-up, the shootout and the team strategy word. A line change is in two
 * halves. LUMakeLineChange has chooseline fill luscratch, then marks the side's objects with
 * inslot and inposition; LUPlaceTeam turns those marks into positions and roster states and clears
 * them, so the two must be called in that order for each side. LUInitGame runs the full chain,
 * from resetting the record through the first period to players placed for the opening face-off.
 */
#include "match/setup.h"

#include <cstring>

#include "ai/aiservices.h"
#include "ai/objectives.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/hotkeys.h"
#include "match/objects.h"
#include "match/playercontrol.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/rules.h"
#include "shell/gameinfo.h"

// Places 0-5 hold the chosen roster slots and 6-11 the position codes of the same places, so place
// 2 has its position at index 8. -1 means empty. Both sides share it, so one side's choice must be
// used up before the other side's is made.
std::array<int8_t, 12> luscratch{};

namespace {

// Ends each list in lufallback, and is also LULineEntry's answer for a position or unit out of
// range.
constexpr uint8_t kNoEntry = 255;

// Line-table entries of the goalie, the backup goalie and the extra
// attacker.
constexpr int kEntryGoalie = 52;
constexpr int kEntryBackupGoalie = 53;
constexpr int kEntryExtraAttacker = 36;

// The side's team block of the game block, or null before a game block is
// linked (tests of the records alone).
const db::TeamBlock* teamblock(int side) {
  return reinterpret_cast<const db::TeamBlock*>(teamlinks[side].teamblock);
}

// Roster slot (0-19) a line-table entry names; -1 for an empty entry, one
// outside the table, or a slot outside the 20 roster states (a peer's or a
// file's bad byte).
int entryslot(int side, int entry) {
  const db::TeamBlock* block = teamblock(side);
  if (!block || entry < 0 || entry >= static_cast<int>(sizeof block->lines)) return -1;
  const uint8_t slot = block->lines[entry];
  return slot < 20 ? slot : -1;
}

bool playlive() { return (matchstate.playflags & kPlayStopped) == 0; }

// The position map of a side: position code 0-6 to object index (the line
// code's working bytes 105-111 of the team record).
uint8_t* positionmap(int side) { return teamingame[side].linework; }

// A roster slot may be chosen: on the ice or on the bench (or a served
// penalty's state with bit 15), not held by another place.
bool canchoose(int side, int slot, int place, int places) {
  if (slot < 0 || slot >= 20) return false;
  const uint16_t state = static_cast<uint16_t>(teamingame[side].rosterstate[slot]);
  // Bit 15 must be set and the low four bits must be below 3; every other state is refused.
  if (!(state & 0x8000) || (state & 0x0F) >= 3) return false;
  // Bit 11 bars a player only while play is live, so the same player can be chosen at a stoppage.
  if (playlive() && (state & 0x0800)) return false;
  // Places not settled yet count too, so their first choices are reserved. If places 4 and 2 both
  // name slot 7, place 4 is settled first, sees slot 7 at place 2 and looks elsewhere; place 2
  // then keeps slot 7.
  for (int other = 0; other < places; ++other)
    if (other != place && luscratch[static_cast<size_t>(other)] == slot) return false;
  return true;
}

// Side 0 owns objects 0-5 and side 1 objects 6-11: side 1, k = 2 is object 8.
GameObject& object(int side, int k) { return gameobjects[side * 6 + k]; }

// The list a place searches after its fallback entries.
int positionlistfor(int position, int unit) {
  // Units 6 and 7 search the lists sorted by defence, except for the extra attacker (position 6),
  // who comes from the attack list whatever the unit. A goalie's place falls through to a forwards
  // list as well.
  const bool bydefence = unit >= 6 && position != 6;
  if (position == 1 || position == 2) return bydefence ? kListDefenceByDefence : kListDefenceByAttack;
  return bydefence ? kListForwardsByDefence : kListForwardsByAttack;
}

// Tries the player already in the place, then the position's fallback entries, then the position
// list, then slots 17 down to 0. The first one canchoose accepts is kept, so the order of these
// steps is the order of preference.
void settlesplace(int side, int place, int places, int position, int unit) {
  auto take = [&](int slot) {
    if (!canchoose(side, slot, place, places)) return false;
    luscratch[static_cast<size_t>(place)] = static_cast<int8_t>(slot);
    return true;
  };
  if (take(luscratch[static_cast<size_t>(place)])) return;
  for (uint8_t entry : lufallback[static_cast<size_t>(position)]) {
    if (entry == kNoEntry) break;
    if (take(entryslot(side, entry))) return;
  }
  const int8_t* list = matchparts.LINEPositionList(side, positionlistfor(position, unit));
  for (int i = 0; i < 18 && list[i] >= 0; ++i)
    if (take(list[i])) return;
  // Anyone at all, so a skater plays in goal when neither goalie can.
  for (int slot = 17; slot >= 0; --slot)
    if (take(slot)) return;
  // Nobody could be chosen. LUMakeLineChange skips a negative slot, so the side plays without this
  // place.
  luscratch[static_cast<size_t>(place)] = -1;
}

// Works in two passes: first each place gets the player the line table names, then each is settled
// against the others. Merging the passes would let a fallback take a player whom a later place
// names as its first choice.
void chooseline(int side) {
  TeamInGame& team = teamingame[side];
  // onice counts the goalie as well as the skaters. It is held to 0-6 because luscratch has room
  // for six places.
  int places = team.onice;
  if (places < 0) places = 0;
  if (places > 6) places = 6;
  const bool shooterside = matchstate.penshooteraway == side;
  // A negative linestate takes the goalie off, but not while a penalty shot is set up against this
  // side: the side facing the shot keeps its goalie.
  const bool pulled = team.linestate < 0 && !(matchstate.penshotsetup != 0 && !shooterside);
  if (!pulled) team.extraattacker = -1;
  const int unit = team.unit & 7;
  // With the goalie off every place is a skater, so six places give 6 skaters instead of 5. The
  // number selects the column in LULineEntry.
  const int skaters = pulled ? places : places - 1;
  for (int k = 0; k < 6; ++k) {
    luscratch[static_cast<size_t>(k)] = -1;
    luscratch[static_cast<size_t>(6 + k)] = -1;
  }
  for (int n = places - 1; n >= 0; --n) {
    // With the goalie off the order is read one entry further on: six places use entries 1-6
    // instead of 0-5.
    const int position = kLinePositionOrder[static_cast<size_t>(pulled ? n + 1 : n)];
    int entry;
    if (position == 0) entry = (team.linestate & 1) ? kEntryBackupGoalie : kEntryGoalie;
    else if (position == 6) entry = kEntryExtraAttacker;
    else entry = LULineEntry(position, unit, team.defpair, skaters);
    luscratch[static_cast<size_t>(n)] = static_cast<int8_t>(entryslot(side, entry));
    luscratch[static_cast<size_t>(6 + n)] = static_cast<int8_t>(position);
  }
  for (int n = places - 1; n >= 0; --n) {
    const int position = luscratch[static_cast<size_t>(6 + n)];
    settlesplace(side, n, places, position, unit);
    // Recorded after settling, since the extra attacker may have come from a fallback rather than
    // from his own entry.
    if (position == 6) team.extraattacker = luscratch[static_cast<size_t>(n)];
  }
}

void settopobjective(GameObject& o, int code) { AISetObjective(&o, code); }

// The position is kept both as integers and as floats; writing both here stops them from
// disagreeing. The height is not touched.
void setfloatpos(GameObject& o, int32_t x, int32_t z) {
  o.ix = x;
  o.iz = z;
  o.x = static_cast<float>(x);
  o.z = static_cast<float>(z);
}

// bits(0x1234, 8, 4) is 2. count must stay below 32, as a full-width shift is undefined.
uint32_t bits(uint32_t w, int first, int count) { return (w >> first) & ((1u << count) - 1u); }

// Copied bytewise because the offsets in use, such as 22 and 26, are not multiples of 4.
int32_t teamaiword(int side, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, &matchstate.teamai[side][offset], sizeof v);
  return v;
}
void setteamaiword(int side, size_t offset, int32_t value) {
  std::memcpy(&matchstate.teamai[side][offset], &value, sizeof value);
}

bool defendsminusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

}  // namespace

// Fallback entries by position code (G, LD, RD, LW, C, RW, X).
const std::array<std::array<uint8_t, 31>, 7> lufallback = {{
    {52, 53, 255},
    {12, 14, 16, 12, 21, 26, 30, 34, 40, 44, 47, 50, 13, 15, 17, 13, 22, 27, 31, 35, 41, 45, 48, 51, 255},
    {13, 15, 17, 13, 22, 27, 31, 35, 41, 45, 48, 51, 12, 14, 16, 12, 21, 26, 30, 34, 40, 44, 47, 50, 255},
    {0, 3, 6, 9, 18, 23, 28, 32, 38, 42, 2, 5, 8, 11, 20, 25, 1, 4, 7, 10, 19, 24, 29, 33, 39, 43, 46, 49, 36, 37, 255},
    {1, 4, 7, 10, 19, 24, 29, 33, 39, 43, 46, 49, 0, 3, 6, 9, 18, 23, 28, 32, 38, 42, 2, 5, 8, 11, 20, 25, 36, 37, 255},
    {2, 5, 8, 11, 20, 25, 36, 37, 0, 3, 6, 9, 18, 23, 28, 32, 38, 42, 1, 4, 7, 10, 19, 24, 29, 33, 39, 43, 46, 49, 255},
    {36, 37, 1, 4, 7, 10, 19, 24, 29, 33, 39, 43, 46, 49, 0, 3, 6, 9, 18, 23, 28, 32, 38, 42, 2, 5, 8, 11, 20, 25, 255},
}};

// Units 0-3 take forwards by unit and defencemen by defpair; units 4-7 take all five from one
// column chosen by skater count and the unit's low bit. Position 3 in unit 2 gives forwards[0][2]
// = 6; position 1 in unit 5 with 4 skaters gives units45[1][0][1] = 34.
int LULineEntry(int position, int unit, int defpair, int skaters) {
  if (position < 1 || position > 5 || unit < 0 || unit > 7) return kNoEntry;
  const int k = position - 1;  // LD, RD, LW, C, RW
  if (unit < 4) {
    static constexpr int defence[2][3] = {{12, 14, 16}, {13, 15, 17}};
    // LW, C, RW of the forward lines.
    static constexpr int forwards[3][4] = {{0, 3, 6, 9}, {1, 4, 7, 10}, {2, 5, 8, 11}};
    // The pair is clamped to 0-2, so an out-of-range defpair still names a real entry.
    if (k < 2) return defence[k][defpair < 0 ? 0 : (defpair > 2 ? 2 : defpair)];
    return forwards[k - 2][unit];
  }
  // Columns: units 4-5 with 5 or 4 skaters, units 6-7 with 4 or 3. A
  // strength the table has no column for takes the nearest one.
  static constexpr int units45[2][5][2] = {
      {{21, 26}, {22, 27}, {18, 23}, {19, 24}, {20, 25}},   // s = 5
      {{30, 34}, {31, 35}, {28, 32}, {29, 33}, {20, 25}}};  // s = 4
  static constexpr int units67[2][5][2] = {
      {{40, 44}, {41, 45}, {38, 42}, {39, 43}, {36, 37}},   // s = 4
      {{47, 50}, {48, 51}, {38, 42}, {46, 49}, {36, 37}}};  // s = 3
  const int second = unit & 1;
  if (unit < 6) return units45[skaters >= 5 ? 0 : 1][k][second];
  return units67[skaters >= 4 ? 0 : 1][k][second];
}

// Filled with -1 because 0 is both a valid roster slot and a valid position code.
void LUResetState() { luscratch.fill(-1); }

// A zero type marks an entry as empty, and readers of the queue stop there. The severity can
// therefore stay: RULWhistle writes it afresh when it fills the entry.
void LUClearPenaltyQueue() {
  for (WhistleEntry& e : matchstate.whistlequeue) {
    e.type = 0;
    e.object = 0;
  }
}

int LUPeriodLength() { return PGPeriodLength(); }
bool LUIsPlayoffGame() { return PGIsPlayoffGame(); }

void LUStartPeriodClock() {
  const int16_t length = static_cast<int16_t>(LUPeriodLength());
  matchstate.secondsleft = length;
  matchstate.periodlength = length;
  matchstate.tickcountdown = 0;
  // RULPenaltyClock subtracts one per live tick and pulses when the value drops below 0, so
  // starting at 15 puts the first game second on the 16th live tick.
  matchstate.secondpulse = 15;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
}

// The share of the period played, in 16.16 fixed point: 300 seconds left of 1200 gives (900 << 16)
// / 1200 = 49152, or 0.75. A zero length gives 0 instead of a division by zero. With forced set, a
// clock at 0:00 also gives 0, where it would otherwise give the full 65536.
void LUSetPeriodProgress(int forced) {
  const int length = matchstate.periodlength;
  int32_t fraction = 0;
  if (length > 0 && !(forced && matchstate.secondsleft == 0 && matchstate.tickcountdown == 0))
    fraction = static_cast<int32_t>((static_cast<int64_t>(length - matchstate.secondsleft) << 16) / length);
  ARENASetIceShade(fraction);
}

void LUStartPeriod() {
  CallTrace("LUStartPeriod");
  MatchState& ms = matchstate;
  ms.linechangereq[0] = 0;
  ms.linechangereq[1] = 0;
  ms.anthemwork[0] = 0;
  ms.anthemwork[1] = 0;
  matchparts.LINECoachReset();
  if (PGGameMode() == kModeShootout)
    for (TeamInGame& team : teamingame) team.unit = 4;

  LUInitObjects();
  // Both directions of the controller link, slot to object and object to slot, are wiped before
  // the loop below hands out new ones; a link left on one side only would make them disagree.
  for (int16_t& o : ms.ctrlobject) o = -1;
  for (GameObject& o : gameobjects) o.controller = -1;

  LUStartPeriodClock();
  matchparts.EVPeriodStart(ms.periodcount);

  // A side without controllers gets -1 and is skipped below, so none of its objects is handed to a
  // controller here.
  const int16_t firstslot[2] = {ms.homectrls > 0 ? ms.firsthomeslot : int16_t{-1},
                                ms.awayctrls > 0 ? ms.firstawayslot : int16_t{-1}};
  for (int side = 0; side < 2; ++side) {
    const int slot = firstslot[side];
    if (slot < 0 || slot >= 12) continue;
    // The third object of each side, 2 or 8, starts under the side's first controller.
    GameObject& o = gameobjects[side == 0 ? 2 : 8];
    ms.ctrlobject[slot] = static_cast<int16_t>(o.index);
    matchparts.PCTLSetSlot(&o, slot);
  }

  ms.breakawaycopy = 0;
  ms.breakaway = 0;
  ms.penshotsetup = 0;
  ms.penshottaken = 0;
  ms.penshotlive = 0;
  ms.penshotcountdown = 0;
  // -1 for nobody, as 0 is a real player.
  ms.penshooter = -1;
  ms.faceoffx = 0;
  ms.faceoffz = 0;

  // The first period leaves the puck idle, later ones go straight to the face-off objective.
  // LUStartGame replaces the idle objective once this method returns.
  settopobjective(gameobjects[kPuck], ms.period == 0 ? kObjPuckNothing : kObjPFaceof);
  ms.playflags = static_cast<uint8_t>(ms.playflags | kPlayStopped);
  ms.situationflags = static_cast<uint8_t>(ms.situationflags | kSitReplayPaused);
  glrebaserequest = 1;
}

void LUStartGame() {
  MatchState& ms = matchstate;
  CTRLCountControllers();
  ms.faceoffx = 0;
  ms.faceoffz = 0;
  ms.playflags = 0;
  ms.situationflags = 0;
  ms.tickflags = 0;
  LUClearPenaltyQueue();
  matchparts.FIGHTReset();
  // Without a game block both pointers stay null, and that is what TeamInGameReset is given.
  uint8_t* blocks[2] = {nullptr, nullptr};
  if (pggame)
    for (int side = 0; side < 2; ++side) blocks[side] = reinterpret_cast<uint8_t*>(&pggame->game.side[side]);
  TeamInGameReset(blocks[0], blocks[1]);
  ms.period = 0;
  ms.periodcount = 0;
  matchparts.LINEBuildLists();
  matchparts.LINEDropAbsent(0);
  matchparts.LINEDropAbsent(1);
  gameobjects[kReferee].objwork2 = -1;
  // The reset left the line states, units and defence pairs at 0.
  for (TeamInGame& team : teamingame)
    for (int16_t& e : team.energy) e = 4096;
  for (int n = 0; n <= kReferee; ++n) gameobjects[n].x = -4080.0f;
  LUStartPeriod();
  for (int side = 0; side < 2; ++side) {
    // Each roster slot with neither bit 15 nor bit 12 set costs the side one player, down to a
    // floor of 4: two such slots leave 4, and three would leave 3 but are raised to 4. The goalie
    // is included in the count.
    int skaters = 6;
    for (int slot = 0; slot < 20; ++slot) {
      const uint16_t state = static_cast<uint16_t>(teamingame[side].rosterstate[slot]);
      if (!(state & 0x8000) && !(state & 0x1000)) --skaters;
    }
    teamingame[side].onice = static_cast<int16_t>(skaters < 4 ? 4 : skaters);
  }
  gameobjects[kReferee].condition = 0;
  // Overrides the idle objective that LUStartPeriod gives the puck while period is 0.
  settopobjective(gameobjects[kPuck], kObjPFaceof);
}

// The controller slot states are carried over the reset by a local copy; they belong to the
// attached controllers rather than to the game being restarted.
void LUResetGameRecord() {
  int16_t slotstates[12];
  std::memcpy(slotstates, matchstate.ctrlslotstate, sizeof slotstates);
  MatchStateReset();
  std::memcpy(matchstate.ctrlslotstate, slotstates, sizeof slotstates);
  LUStartGame();
  // Taken before LUInitGame places the teams, so the condition rolls in LUAssignRosterPlayer come
  // after this point. Moving the line past the placement would store a different state.
  matchstate.startseed = matchstate.randomstate;
  luscratch.fill(-1);
  matchparts.PBOXClear();
}

// The order matters: the record is reset before the teams are placed, and the strategy is unpacked
// last because it writes into the match state that LUResetGameRecord resets.
void LUInitGame() {
  CallTrace("LUInitGame");
  CTRLInit();
  KEYBindGameKeys();
  LUResetGameRecord();
  LUSetPeriodProgress(1);
  LUResetForFaceoff();
  LUUnpackStrategy();
}

// Chooses and places each side in turn, then moves everybody straight to a centre face-off without
// any skating. The face-off spot is zeroed before AIFaceoffSpot is asked for the players' places.
void LUResetForFaceoff() {
  for (int side = 0; side < 2; ++side) {
    matchparts.LUMakeLineChange(side);
    matchparts.LUPlaceTeam(side);
  }
  matchstate.faceoffx = 0;
  matchstate.faceoffz = 0;
  GameObject& puck = gameobjects[kPuck];
  puck.ix = 0;
  puck.iy = 192;
  puck.iz = 0;
  puck.x = 0.0f;
  puck.y = 192.0f;
  puck.z = 0.0f;
  // The referee holds the puck, 192 above the ice, until the drop.
  puck.carrier = kReferee;
  puck.speed = 0.0f;
  puck.vy = 0.0f;
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    matchparts.AIPushObjective(&o, o.position == 4 ? kObjFaceoffPlayer : kObjFaceoff);
    // An object without a position has nobody on the ice, so it is not moved.
    if (o.position >= 0) {
      AIFaceoffSpot(&o);
      // Jumps to the steering target, so the player already stands where he would otherwise have
      // to skate to.
      setfloatpos(o, objsteering[n].tx, objsteering[n].tz);
      o.speed = 0.0f;
    }
    o.flags2 = static_cast<uint8_t>(o.flags2 & ~0x04);
    o.flags3 = static_cast<uint8_t>(o.flags3 & ~0x01);
    o.flags1 = static_cast<uint8_t>(o.flags1 & ~kObjBusy);
  }
}

// Only decides who goes where; positions of players already on the ice change in LUPlaceTeam. If
// the objects hold slots 18, 3, 4, 7, 8 and the line wants 18, 3, 4, 9, 8, the first pass marks
// four of them, and the object holding 7 is left free and takes slot 9.
void LUMakeLineChange(int side) {
  CallTrace("LUMakeLineChange", side);
  if (side < 0 || side > 1) return;
  uint8_t* map = positionmap(side);
  for (int k = 0; k < 6; ++k) {
    object(side, k).inslot = -1;
    object(side, k).inposition = -1;
  }
  // 255 marks a position code that no object fills.
  for (int i = 0; i < 7; ++i) map[i] = 255;

  chooseline(side);

  // A chosen player already on the ice stays in his object.
  bool placed[6] = {};
  for (int n = 0; n < 6; ++n) {
    const int slot = luscratch[static_cast<size_t>(n)];
    if (slot < 0) continue;
    for (int k = 0; k < 6; ++k) {
      GameObject& o = object(side, k);
      // The inslot test keeps one object from being claimed for two places.
      if (o.position >= 0 && o.rosterslot == slot && o.inslot < 0) {
        o.inslot = static_cast<int8_t>(slot);
        o.inposition = luscratch[static_cast<size_t>(6 + n)];
        map[o.inposition % 7] = o.index;
        placed[n] = true;
        break;
      }
    }
  }
  // Every other chosen player takes a free object: the first free one on
  // the ice, else the last free one of the six.
  for (int n = 5; n >= 0; --n) {
    const int slot = luscratch[static_cast<size_t>(n)];
    if (slot < 0 || placed[n]) continue;
    // Reusing the object of a leaving player comes first; an off-ice object is brought in only
    // when none is left, as when a side regains a man.
    GameObject* target = nullptr;
    for (int k = 0; k < 6 && !target; ++k)
      if (object(side, k).inslot < 0 && object(side, k).position >= 0) target = &object(side, k);
    for (int k = 5; k >= 0 && !target; --k)
      if (object(side, k).inslot < 0) target = &object(side, k);
    if (!target) break;
    GameObject& o = *target;
    if (o.position < 0) {
      matchparts.PBOXReplace(&o, slot);
      if (matchstate.penshotsetup != 0) {
        // During a penalty shot set-up the newcomer waits at centre ice instead of entering from
        // beyond the side at x = -4440.
        setfloatpos(o, 0, 0);
        settopobjective(o, kObjPenShotWait);
        AIPenShotWaitStart(&o);
      } else {
        o.x = -4440.0f;
        o.ix = -4440;
        settopobjective(o, kObjInitPer);
        AIAnthemPlace(&o);
      }
      // Marks the object as being on the ice until LUPlaceTeam copies inposition over it.
      o.position = 5;
    }
    o.inslot = static_cast<int8_t>(slot);
    o.inposition = luscratch[static_cast<size_t>(6 + n)];
    map[o.inposition % 7] = o.index;
  }
}

namespace {

// The players a placement takes off the ice: each object's player who is
// not among the players placed on the ice. One still marked on the ice goes
// to the bench; the placement itself only marks the incoming players, so
// without this a player changed at a face-off stayed "on the ice" for good
// and never recovered on the bench. Penalty, injury and ejection states
// stay as they are.
void benchleavingplayers(int side) {
  TeamInGame& team = teamingame[side];
  bool staying[20] = {};
  for (int k = 0; k < 6; ++k) {
    const GameObject& o = object(side, k);
    if (o.inposition >= 0 && o.inslot >= 0 && o.inslot < 20) staying[o.inslot] = true;
  }
  for (int k = 0; k < 6; ++k) {
    const int slot = object(side, k).rosterslot;
    // The range test also covers 255, the slot of an object without a player.
    if (slot < 20 && !staying[slot] && team.rosterstate[slot] == kRosterOnIce) team.rosterstate[slot] = kRosterBench;
  }
}

}  // namespace

// Applies the marks LUMakeLineChange left. They are cleared at the end, so a second call without a
// new line change would read -1 for each object and take the whole side off the ice.
void LUPlaceTeam(int side) {
  CallTrace("LUPlaceTeam", side);
  if (side < 0 || side > 1) return;
  TeamInGame& team = teamingame[side];
  // Must come first: it needs rosterslot to still name the outgoing players, and
  // LUAssignRosterPlayer overwrites it below.
  benchleavingplayers(side);
  for (int k = 0; k < 6; ++k) {
    GameObject& o = object(side, k);
    o.position = o.inposition;
    if (o.position >= 0) {
      AIResetToPosition(&o);
      if (o.position == 4) matchparts.AIPushObjective(&o, kObjNearest);
      // Marked before the assignment, so LUAssignRosterPlayer no longer reads a bench state and
      // does not push kObjEBen onto a player placed here.
      if (o.inslot >= 0 && o.inslot < 20) team.rosterstate[o.inslot] = kRosterOnIce;
      matchparts.LUAssignRosterPlayer(&o, o.inslot);
      o.flags3 = static_cast<uint8_t>(o.flags3 & ~0x01);
    } else if (AITopObjective(&o) != kObjDoPen) {
      // An object left without a place goes back to its off-ice objective, unless kObjDoPen is on
      // top, which is kept.
      settopobjective(o, kObjInitPer);
      AIAnthemPlace(&o);
    }
    o.inslot = -1;
    o.inposition = -1;
  }
}

// Binds a roster player to an object: objective by his old roster state, then ratings, condition
// and model from his entry in the team block. An invalid slot empties the object, and without a
// team block the method stops after the roster state, leaving ratings and model as they were.
void LUAssignRosterPlayer(GameObject* o, int slot) {
  CallTrace("LUAssignRosterPlayer", o);
  if (!o || o->index >= 12) return;
  o->flags2 = static_cast<uint8_t>(o->flags2 & ~0x41);
  o->zonebits = 0;
  o->lateral = 0;
  matchparts.PBOXRemove(o);
  if (slot < 0 || slot >= 20) {
    o->rosterslot = 255;
    return;
  }
  o->rosterslot = static_cast<uint8_t>(slot);
  TeamInGame& team = teamingame[GOSide(*o)];
  // Read before the slot is marked on the ice below, since the old state decides which objective
  // he enters with.
  const int16_t state = team.rosterstate[slot];
  if (!(static_cast<uint16_t>(state) & 0x8000)) {
    matchparts.AIPushObjective(o, kObjEPen);
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  } else if (state == kRosterBench) {
    matchparts.AIPushObjective(o, kObjEBen);
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  }
  team.rosterstate[slot] = kRosterOnIce;

  const db::TeamBlock* block = teamblock(GOSide(*o));
  if (!block) return;
  const uint8_t* entry = reinterpret_cast<const uint8_t*>(&block->player[slot]);
  // The ratings are packed as small bit fields in three 32-bit words at bytes 44, 48 and 52 of the
  // entry.
  uint32_t w0 = 0, w1 = 0, w2 = 0;
  std::memcpy(&w0, entry + 44, 4);
  std::memcpy(&w1, entry + 48, 4);
  std::memcpy(&w2, entry + 52, 4);
  const bool goalie = slot >= 18;
  uint8_t* r = o->ratings;  // rating byte n at r[n - 190]
  r[14] = (w1 & (1u << 13)) ? 0 : 1;
  r[0] = static_cast<uint8_t>(bits(w1, 9, 4));
  r[1] = static_cast<uint8_t>(bits(w0, 16, 4));
  r[2] = static_cast<uint8_t>(bits(w0, 12, 4));
  // Stored the other way round: 0 becomes 15 and 15 becomes 7, so a larger stored value gives a
  // lower rating.
  r[3] = static_cast<uint8_t>((30 - bits(w2, 8, 4)) / 2);
  r[4] = static_cast<uint8_t>((30 - bits(w2, 12, 4)) / 2);
  // Skaters and goalies read the same words with different layouts, so a field moved in one branch
  // says nothing about the other.
  if (!goalie) {
    r[5] = static_cast<uint8_t>(bits(w1, 16, 4));
    r[6] = static_cast<uint8_t>(bits(w2, 4, 4));
    r[7] = static_cast<uint8_t>(bits(w0, 24, 4));
    r[8] = static_cast<uint8_t>(bits(w2, 16, 4));
    r[9] = static_cast<uint8_t>(bits(w2, 0, 4));
    r[10] = static_cast<uint8_t>(bits(w0, 8, 4));
    r[11] = static_cast<uint8_t>(bits(w0, 20, 4));
    r[12] = static_cast<uint8_t>(bits(w1, 24, 4));
    r[13] = static_cast<uint8_t>(bits(w1, 20, 4));
    r[15] = static_cast<uint8_t>(bits(w2, 20, 4));
  } else {
    r[5] = static_cast<uint8_t>(bits(w2, 16, 4));
    r[7] = static_cast<uint8_t>(bits(w1, 24, 4));
    // The mean of two fields, rounded down: 9 and 14 give 11.
    r[8] = static_cast<uint8_t>((bits(w1, 28, 4) + bits(w2, 0, 4)) / 2);
    r[9] = static_cast<uint8_t>(bits(w2, 16, 4));
    r[10] = static_cast<uint8_t>(bits(w2, 4, 4));
    r[11] = static_cast<uint8_t>(bits(w0, 20, 4));
    r[12] = static_cast<uint8_t>(bits(w1, 20, 4));
  }
  if (entry[42] != 0) {
    o->condition = 100;
  } else if (!goalie) {
    const int32_t n = static_cast<int32_t>(bits(w1, 28, 4));
    // Squaring makes a high value weigh much more: n = 5 rolls on 25 and n = 10 on 100, and the
    // result is quartered. Each such skater uses up a roll, so changing the order of assignments
    // changes who gets which one.
    o->condition = static_cast<uint8_t>(GMRandom(n * n) / 4);
  } else {
    o->condition = 0;
  }
  LUApplyModel(o, entry, static_cast<int>(w1 & 31));
}

// Reads rosterslot and ratings[14] from the object, so both must be set before the call, as
// LUAssignRosterPlayer does.
void LUApplyModel(GameObject* o, const uint8_t* entry, int face) {
  if (!o || !entry) return;
  uint32_t w0 = 0;
  std::memcpy(&w0, entry + 44, 4);
  PMPlayerLook look{};
  const bool goalie = o->rosterslot >= 18 && o->rosterslot < 20;
  look.kind = goalie ? kModelGoalie : kModelSkater;
  // The flag counts in opposite senses: ratings[14] of 1 gives a skater body 1 but a goalie body
  // 0.
  look.altbody = goalie ? (o->ratings[14] ? 0 : 1) : o->ratings[14];
  look.number = entry[40];
  look.face = goalie ? 0 : face;
  look.hand = goalie ? 0 : static_cast<int>((w0 >> 24) & 1);
  look.scale = 1.0f;
  std::memcpy(look.name, entry + 24, sizeof look.name);
  PMSetPlayerLook(GOModel(*o), look);
}

void LUOpeningPositions() {
  matchparts.EVAnthemCue();
  for (int n = 11; n >= 0; --n) {
    GameObject& o = gameobjects[n];
    const bool minusz = defendsminusz(o);
    int32_t x;
    int32_t z;
    if (o.position == 0) {
      x = 0;
      z = minusz ? -4080 : 4080;
    } else {
      // Players stand 480 apart with a random shift. The 2880 (6 * 480) lines the sides up
      // opposite each other when side 0 defends -z: objects 0 and 6 then both start from -1008,
      // before the shift.
      x = GMRandom(96) + n * 480 + (minusz ? 2880 : 0) - 3888;
      z = minusz ? -1412 : 1412;
    }
    setfloatpos(o, x, z);
    // The target equals the position, so nobody skates off during the ceremony.
    objsteering[n].tx = x;
    objsteering[n].tz = z;
    settopobjective(o, kObjAnthem);
  }
  GameObject& referee = gameobjects[kReferee];
  setfloatpos(referee, 1896, 0);
  objsteering[kReferee].tx = 1896;
  objsteering[kReferee].tz = 0;
  settopobjective(referee, kObjAnthem);
  settopobjective(gameobjects[kPuck], kObjPuckNothing);
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitReplayPaused);
  ARENAOpeningHook();
  glrebaserequest = 1;
}

// ---- the shootout -------------------------------------------------------------------

void LUShootoutPositions() {
  CallTrace("LUShootoutPositions");
  std::memcpy(matchstate.shootoutorder, kShootoutOrder.data(), kShootoutOrder.size());
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    // Spreads the six along the boards, from 2 * 1412 / 8 = 353 to 7 * 1412 / 8 = 1235, on their
    // own half. Multiplying first keeps the rounding to the last step.
    int32_t z = (n % 6 + 2) * 1412 / 8;
    if (defendsminusz(o)) z = -z;
    setfloatpos(o, -2184, z);
    o.facing = 0x4000;
    objsteering[n].tx = -2184;
    objsteering[n].tz = z;
    objsteering[n].targetspeed = 25.0f;
    objsteering[n].approachspeed = 100.0f;
    settopobjective(o, kObjNothing);
    o.flags2 = static_cast<uint8_t>(o.flags2 | 0x04);
    PAPlayAnim(&o, 539, 0, 1.0f, 0, 0, 1);
  }
  GameObject& referee = gameobjects[kReferee];
  setfloatpos(referee, 2136, 0);
  referee.facing = static_cast<int16_t>(0xC000);
  gameobjects[kPuck].carrier = kReferee;
  settopobjective(referee, kObjRefPenShot);
  matchstate.penshooter = 6;
  settopobjective(gameobjects[kPuck], kObjPFaceof);
  // LUShootoutNext adds one before use, so the first shot is number 0.
  matchstate.shootoutcounter = -1;
  LUShootoutNext();
}

void LUShootoutNext() {
  MatchState& ms = matchstate;
  // LUShootoutDecide leaves -20 here once there is a winner, so later calls do nothing.
  if (ms.shootoutcounter < -19) return;
  int counter = ms.shootoutcounter + 1;
  // The counter is a signed byte: keep it well away from its wrap, so that
  // a long shootout keeps going and can still be decided.
  if (counter > 109) counter -= 100;
  // After the wrap 110 becomes 10: the same shooter in the order, still even and still past the
  // first ten shots.
  ms.shootoutcounter = static_cast<int8_t>(counter);
  // No decision before ten shots (0-9) are taken. From then on it is tested at even counts only,
  // so both shooters of a pair have had their turn.
  if (counter >= 10 && counter % 2 == 0 && LUShootoutDecide()) return;
  const int shooter = ms.shootoutorder[counter % 10] % 12;
  const int side = shooter >= 6 ? 1 : 0;
  ms.penshooter = static_cast<int16_t>(shooter);
  ms.penshooteraway = static_cast<int16_t>(side);
  ms.penshotsetup = 1;
  ms.savedfaceoffx = 0;
  ms.savedfaceoffz = 0;
  GameObject& s = gameobjects[shooter];
  const bool plusz = defendsminusz(s);
  // The shooter attacks the end he does not defend; this is the same z at which the opposing
  // goalie is placed below.
  ms.penwork127 = static_cast<int16_t>(plusz ? 4272 : -4272);
  for (int n = 0; n < 12; ++n) {
    // Everyone is sent to the bench objective first; the shooter and the goalie then get theirs
    // pushed on top of it.
    matchparts.AIPushObjective(&gameobjects[n], kObjBench);
    gameobjects[n].work100 = 0;
  }
  s.position = 4;
  setfloatpos(s, -2184, s.iz);
  s.facing = static_cast<int16_t>(plusz ? 0 : 0x8000);
  matchparts.AIPushObjective(&s, kObjEBen);
  matchparts.AIPushObjective(&s, kObjGotoFaceoff);
  matchparts.AIPushObjective(&s, kObjCentreO);
  // Runs over the other side's six objects, 6-11 when side 0 shoots, and brings out only the one
  // in goal.
  for (int n = (1 - side) * 6; n < (1 - side) * 6 + 6; ++n) {
    GameObject& g = gameobjects[n];
    if (g.position != 0) continue;
    setfloatpos(g, 0, defendsminusz(g) ? -4272 : 4272);
    matchparts.AIPushObjective(&g, kObjEBen);
    matchparts.AIPushObjective(&g, kObjGotoFaceoff);
    matchparts.AIPushObjective(&g, kObjGoalie);
  }
}

// Returns 0 on a level score and changes nothing. Otherwise it closes the shootout, gives the
// players their closing objectives and calls the end of the game.
int LUShootoutDecide() {
  if (teamingame[0].score == teamingame[1].score) return 0;
  matchstate.shootoutcounter = -20;
  const int winner = teamingame[1].score > teamingame[0].score ? 1 : 0;
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    const bool won = (n >= 6 ? 1 : 0) == winner;
    // Idle means still standing in the row. Idle winners celebrate there, winners who are busy get
    // kObjEBen, busy losers go to the bench, and idle losers are left alone.
    const bool idle = AITopObjective(&o) == kObjNothing;
    if (won && idle) {
      int32_t z = (n % 6 + 2) * 1412 / 8;
      if (defendsminusz(o)) z = -z;
      objsteering[n].tx = -2184;
      objsteering[n].tz = z;
      matchparts.AIPushObjective(&o, kObjScore);
    } else if (won) {
      matchparts.AIPushObjective(&o, kObjEBen);
    } else if (!idle) {
      matchparts.AIPushObjective(&o, kObjBench);
    }
  }
  AISetObjective(&gameobjects[kReferee], kObjNothing);
  matchstate.period = 4;
  matchstate.periodcount = 4;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayGameOver);
  matchparts.RULWhistle(nullptr, kStopGameEnd, 0);
  return 1;
}

void LUShootoutRestart(int unit) {
  // With no slot matching, LUMakeLineChange keeps nobody in place, and each chosen player is
  // assigned to an object afresh.
  for (int n = 0; n < 12; ++n) gameobjects[n].rosterslot = 255;
  for (TeamInGame& team : teamingame) {
    team.unit = static_cast<int16_t>(unit);
    team.onice = 6;
  }
  for (int side = 0; side < 2; ++side) {
    matchparts.LUMakeLineChange(side);
    matchparts.LUPlaceTeam(side);
  }
  LUShootoutPositions();
}

// ---- strategies ---------------------------------------------------------------------

void LUUnpackStrategy() {
  for (int side = 0; side < 2; ++side) {
    const db::TeamBlock* block = teamblock(side);
    // Without a team block the word is 0, so all six settings become 0.
    const uint32_t w = block ? block->strategy : 0;
    setteamaiword(side, 22, static_cast<int32_t>(bits(w, 0, 2)));
    setteamaiword(side, 26, static_cast<int32_t>(bits(w, 2, 2)));
    setteamaiword(side, 30, static_cast<int32_t>(bits(w, 4, 2)));
    setteamaiword(side, 34, static_cast<int32_t>(bits(w, 6, 2)));
    // The low 14 bits hold four 2-bit fields and then two 3-bit ones, with offset 12 below offset
    // 8. LUPackStrategy mirrors this layout, so change both together.
    setteamaiword(side, 12, static_cast<int32_t>(bits(w, 8, 3)));
    setteamaiword(side, 8, static_cast<int32_t>(bits(w, 11, 3)));
  }
}

void LUPackStrategy() {
  for (int side = 0; side < 2; ++side) {
    uint8_t* raw = teamlinks[side].teamblock;
    if (!raw) continue;
    auto* block = reinterpret_cast<db::TeamBlock*>(raw);
    // Only the 14 strategy bits are replaced; the upper 18 bits of the word are kept.
    uint32_t w = block->strategy & ~0x3FFFu;
    w |= static_cast<uint32_t>(teamaiword(side, 22) & 3);
    w |= static_cast<uint32_t>(teamaiword(side, 26) & 3) << 2;
    w |= static_cast<uint32_t>(teamaiword(side, 30) & 3) << 4;
    w |= static_cast<uint32_t>(teamaiword(side, 34) & 3) << 6;
    // Masked to its width so that a large value cannot spill into the next field: 5 becomes 0x500.
    w |= static_cast<uint32_t>(teamaiword(side, 12) & 7) << 8;
    w |= static_cast<uint32_t>(teamaiword(side, 8) & 7) << 11;
    block->strategy = w;
  }
}
