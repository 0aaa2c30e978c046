/*
 * Binds each tick's controller words to players and turns a slot's word into direction, button and
 * edge values. CMAPAssignControllers compares the slots' active bits with the stored slot states,
 * assigns or frees players through matchparts.PCTLAssign and runs a hook when a side's human count
 * changes. CMAPReadController decodes one slot into the shared cmapinput, which the next call
 * overwrites. Slots and player indices both run 0-11 with the away side from 6, and the bindings,
 * locks, hold records and previous inputs live in matchstate.
 */
#include "match/controllermap.h"

#include <cstring>

#include "ai/aizones.h"
#include "match/calltrace.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/tickinput.h"

DecodedInput cmapinput{};

namespace {

bool isplayer(int n) { return n >= 0 && n < 12; }
int sideofslot(int slot) { return slot >= 6 ? 1 : 0; }
// The match state is packed: its words are read and written by value.
int sidecount(int side) { return side ? matchstate.awayctrls : matchstate.homectrls; }
int firstslot(int side) { return side ? matchstate.firstawayslot : matchstate.firsthomeslot; }
// Needs rising slot numbers, since the first slot seen for a side is kept as its first;
// CMAPAssignControllers sets both to -1 beforehand.
void countslot(int side, int slot) {
  if (side) {
    ++matchstate.awayctrls;
    if (matchstate.firstawayslot < 0) matchstate.firstawayslot = static_cast<int16_t>(slot);
  } else {
    ++matchstate.homectrls;
    if (matchstate.firsthomeslot < 0) matchstate.firsthomeslot = static_cast<int16_t>(slot);
  }
}

// The side's player at a locked position, or null.
GameObject* lockedplayer(int slot) {
  // Lock 0x83 gives side 1, position 2: the low bits hold position + 1 so that 0 can mean no lock.
  const int lock = CMAPSlotLock(slot);
  if ((lock & 0x7F) == 0) return nullptr;
  return AIFindByPosition((lock & 0x80) ? 1 : 0, (lock & 0x7F) - 1);
}

bool carrieronside(int side) {
  const int c = gameobjects[kPuck].carrier;
  return isplayer(c) && c / 6 == side;
}

}  // namespace

// The record is a copy, so a change takes effect only once CMAPSetHoldRecord stores it. A bad slot
// reads as zeros and its store is dropped.
CtrlHoldRecord CMAPHoldRecord(int slot) {
  CtrlHoldRecord r{};
  if (slot >= 0 && slot < 12) std::memcpy(&r, matchstate.ctrlhold[slot], sizeof r);
  return r;
}

void CMAPSetHoldRecord(int slot, const CtrlHoldRecord& r) {
  if (slot >= 0 && slot < 12) std::memcpy(matchstate.ctrlhold[slot], &r, sizeof r);
}

int CMAPSlotLock(int slot) { return slot >= 0 && slot < 12 ? matchstate.slotlock[slot] : 0; }
int CMAPPositionLock(int side, int position) {
  if (side < 0 || side > 1 || position < 0 || position > 5) return 0;
  return matchstate.poslock[side * 6 + position];
}

uint16_t CMAPControllerWord(int slot) { return slot >= 0 && slot < 12 ? glinput.ctrl[slot] : 0; }

void CMAPAssignControllers() {
  CallTrace("CMAPAssignControllers");
  // Saved before the states are overwritten: the comparison tells a slot that has just come up
  // from one already bound.
  int16_t before[12];
  std::memcpy(before, matchstate.ctrlslotstate, sizeof before);
  const int16_t counts[2] = {matchstate.homectrls, matchstate.awayctrls};
  matchstate.homectrls = matchstate.awayctrls = 0;
  matchstate.firsthomeslot = matchstate.firstawayslot = -1;
  for (int slot = 0; slot < 12; ++slot) {
    if (!(glinput.ctrl[slot] & kCtrlActive)) {
      matchstate.ctrlslotstate[slot] = 0;
      if (before[slot] != 0) matchparts.PCTLAssign(slot, -1);
      continue;
    }
    const int side = sideofslot(slot);
    matchstate.ctrlslotstate[slot] = static_cast<int16_t>(side + 1);
    countslot(side, slot);
  }
  // Players are picked after the first loop has made the releases and rebuilt the counts. A -1
  // from CMAPNearestPlayer goes to PCTLAssign as it is.
  for (int slot = 0; slot < 12; ++slot)
    if (matchstate.ctrlslotstate[slot] != 0 && matchstate.ctrlslotstate[slot] != before[slot])
      matchparts.PCTLAssign(slot, matchparts.CMAPNearestPlayer(sideofslot(slot)));
  for (int side = 0; side < 2; ++side) {
    const int now = sidecount(side);
    if (now == counts[side]) continue;
    // A change from 2 to 1 also runs the present hook; a fall to 0 takes the other branch.
    if (counts[side] == 0 || now != 0) CMAPHumansPresent(side);
    else CMAPHumansGone(side);
  }
}

// Undoes the mark CMAPHumansPresent sets in a negative line state: 0xFFF3 becomes 0xFF03 and,
// unless a case below keeps it, 0x0003 followed by a line change.
void CMAPHumansGone(int side) {
  TeamInGame& t = teamingame[side];
  const uint16_t state = static_cast<uint16_t>(t.linestate);
  if (t.linestate >= 0 || (state & 0xFF) <= 15) return;
  t.linestate = static_cast<int16_t>((state & 0xFF00) | (state & 0x0F));
  // The computer keeps the goalie pulled when it would pull him itself
  // (trailing by one or two late in the third), and while a delayed call
  // runs for its own puck.
  const int trail = teamingame[1 - side].score - t.score;
  const bool late = matchstate.period == 2 && matchstate.secondsleft <= 60 && (trail == 1 || trail == 2);
  const bool delayed = !(matchstate.playflags & kPlayStopped) && (matchstate.playflags & kPlayDelayedCall) &&
                       carrieronside(side);
  if (late || delayed) return;
  t.linestate = static_cast<int16_t>(t.linestate & 0x00FF);
  matchparts.LUMakeLineChange(side);
}

// Marks a negative line state whose low byte is under 16, so 0xFF03 becomes 0xFFF3. It stays
// unmarked in live play with a delayed call while this side carries the puck.
void CMAPHumansPresent(int side) {
  TeamInGame& t = teamingame[side];
  const uint16_t state = static_cast<uint16_t>(t.linestate);
  if (t.linestate >= 0 || (state & 0xFF) >= 16) return;
  const int c = gameobjects[kPuck].carrier;
  const bool stopped = (matchstate.playflags & kPlayStopped) != 0;
  const bool loose = !isplayer(c);
  const bool other = isplayer(c) && c / 6 != side;
  const bool nodelayed = !(matchstate.playflags & kPlayDelayedCall);
  if (stopped || loose || other || nodelayed) t.linestate = static_cast<int16_t>(state | 0xFFF0);
}

int CMAPNearestPlayer(int side) {
  if (side < 0 || side > 1) return -1;
  // A slot locked to a position of this side takes that player.
  for (int slot = 0; slot < 12; ++slot) {
    // This pass does not ask whether the player is busy or already controlled. A lock on a
    // position without a player falls through to the next slot.
    const int lock = CMAPSlotLock(slot);
    if ((lock & 0x7F) == 0 || ((lock & 0x80) ? 1 : 0) != side) continue;
    if (GameObject* p = lockedplayer(slot)) return p->index;
  }
  const int c = gameobjects[kPuck].carrier;
  if (carrieronside(side)) {
    const GameObject& o = gameobjects[c];
    if (o.controller < 0 && !(o.flags1 & kObjHuman) && !(o.flags2 & 0x04) && !(o.flags1 & kObjBusy)) return c;
  }
  // The cost: the squared distance to where the puck will be in eight
  // ticks, in x and z, with the goalie, a busy player and one leaving the
  // ice pushed back; a cost above 0x40000000 is never taken.
  const GameObject& puck = gameobjects[kPuck];
  // Shifting by 13 is times 8 over 65536, so a velocity of 131072 moves the aim point 16 units.
  const int64_t px = static_cast<int16_t>(static_cast<int32_t>(puck.x) + (puck.ivx >> 13));
  const int64_t pz = static_cast<int16_t>(static_cast<int32_t>(puck.z) + (puck.ivz >> 13));
  int best = -1;
  int64_t bestcost = 0;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position < 0 || o.controller >= 0 || (o.flags1 & kObjHuman)) continue;
    const int64_t dx = px - static_cast<int32_t>(o.x), dz = pz - static_cast<int32_t>(o.z);
    int64_t cost = dx * dx + dz * dz;
    // Goalie and leaving together add 0x40000000, which passes the limit below only at distance
    // zero; busy and leaving add 0x50000000 and rule the player out.
    if (o.position == 0) cost += 0x10000000;
    if (o.flags1 & kObjBusy) cost += 0x20000000;
    if (o.flags2 & 0x04) cost += 0x30000000;
    if (cost > 0x40000000) continue;
    // An equal cost replaces the earlier choice, so a tie goes to the higher index.
    if (best < 0 || cost <= bestcost) best = n, bestcost = cost;
  }
  return best;
}

int CMAPNextPlayer(int slot) {
  const int side = sideofslot(slot);
  if (sidecount(side) <= 0 || firstslot(side) < 0) return -1;
  const int first = firstslot(side);
  int chosen = -1;
  for (int s = first; s < 12; ++s) {
    if (matchstate.ctrlslotstate[s] != side + 1) continue;
    if (matchstate.ctrlobject[s] != matchstate.lastholder) continue;
    if ((CMAPSlotLock(s) & 0x7F) == 0 || !lockedplayer(s)) {
      chosen = s;
      break;
    }
  }
  if (chosen < 0) chosen = first;
  if ((CMAPSlotLock(chosen) & 0x7F) != 0 && lockedplayer(chosen)) return -1;
  return chosen;
}

int32_t CMAPDecode(int slot) {
  const uint16_t w = CMAPControllerWord(slot);
  const int32_t direction = ctldirectiontable[w & kCtrlDirMask];
  int32_t button = 0;
  // The pair is tested before the single buttons, since either of those would match it too. Bits 5
  // and 7 together give 0x20 alone.
  if ((w & (kCtrlButton4 | kCtrlButton5)) == (kCtrlButton4 | kCtrlButton5)) button = kInputBothSelect;
  else if (w & kCtrlButton5) button = kInputB;
  else if (w & kCtrlButton4) button = kInputA;
  else if (w & kCtrlButton7) button = kInputD;
  else if (w & kCtrlButton6) button = kInputE;
  CtrlHoldRecord r = CMAPHoldRecord(slot);
  // The hold looks at the raw bits, so it is on even when bit 7 wins the button code over bit 6.
  // On release the state is cleared but the last direction stays.
  if (w & (kCtrlButton6 | kCtrlDoubleTap)) {
    r.direction = direction;
    r.state = 4;
  } else {
    r.state = 0;
  }
  CMAPSetHoldRecord(slot, r);
  return direction | button;
}

void CMAPReadController(int slot) {
  CallTrace("CMAPReadController", slot);
  if (slot < 0 || slot >= 12) {
    cmapinput = DecodedInput{};
    return;
  }
  const int32_t input = CMAPDecode(slot);
  const int32_t held = input & kInputButtons;
  // Read before the new input is stored below. Going from A (0x10) to B (0x20) gives pressed 0x20
  // and changed 0x30; a second read of the same word would show no press.
  const int32_t previous = matchstate.previnput[slot] & kInputButtons;
  cmapinput.input = input;
  cmapinput.held = held;
  cmapinput.pressed = held & ~previous;
  cmapinput.changed = held ^ previous;
  matchstate.previnput[slot] = static_cast<int16_t>(input);
}
