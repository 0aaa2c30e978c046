// Controller-to-player assignment: binding a controller slot to a player
// and the rules that move it (switching, following the carrier, the goalie
// hand-off, position locks, the human centre's face-off draw).
#include "match/playercontrol.h"

#include <cmath>

#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/aizones.h"
#include "ai/carrier.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/animtables.h"
#include "match/calltrace.h"
#include "match/controllermap.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/reactions.h"

namespace {

using movement::headid;
using movement::kindof;
using movement::topobjective;

// On his way to the penalty box.
constexpr int kObjToPenaltyBox = 18;

// Indices 0-5 are side 0 and 6-11 side 1; -1 and the puck fail this test, so it guards every use
// of a stored index.
bool isplayer(int n) { return n >= 0 && n < 12; }
int sideofslot(int slot) { return slot >= 6 ? 1 : 0; }
bool goodslot(int slot) { return slot >= 0 && slot < 12; }
bool leaving(const GameObject& o) { return (o.flags2 & 0x04) != 0; }
bool busyanim(const GameObject& o) { return (o.flags1 & kObjBusy) != 0; }
bool stopped() { return (matchstate.playflags & kPlayStopped) != 0; }
bool shootout() { return PGGameMode() == kModeShootout; }
bool manualgoalie(int side) {
  return (rulesoptions & (side ? kRulesManualGoalieAway : kRulesManualGoalieHome)) != 0;
}
int16_t firstslotof(int side) { return side ? matchstate.firstawayslot : matchstate.firsthomeslot; }
int16_t controllersof(int side) { return side ? matchstate.awayctrls : matchstate.homectrls; }
// Goalie hand-off times live with the goalie states: 0 for the side
// attacking +z, 1 for the side attacking -z.
int handoffend(int side) {
  // The first of the side's six with a position tells which way it attacks: defending -z gives 0,
  // otherwise 1. With nobody on the ice the side number itself is used.
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position >= 0) return (gameobjects[n].flags1 & kObjDefendsMinusZ) ? 0 : 1;
  return side;
}
void sethandoff(int side, int32_t time) { matchstate.goaliestate[handoffend(side)].handover = time; }

// The player at the position a slot is locked to (null when the slot has
// no lock or the position has nobody on the ice).
GameObject* lockedplayer(int slot) {
  // The top bit of a lock is the side and the low seven bits are the position plus one, 0 meaning
  // no lock. For example, 0x83 locks to position 2 of side 1.
  const int lock = CMAPSlotLock(slot);
  if ((lock & 0x7F) == 0) return nullptr;
  GameObject* p = AIFindByPosition((lock & 0x80) ? 1 : 0, (lock & 0x7F) - 1);
  return p && p->position >= 0 ? p : nullptr;
}

// Whether any slot is locked to the player's position.
bool positionlocked(const GameObject& o) {
  if (o.position < 0) return false;
  const int side = GOSide(o);
  for (int s = 0; s < 12; ++s) {
    const int lock = CMAPSlotLock(s);
    if ((lock & 0x7F) != 0 && ((lock & 0x80) ? 1 : 0) == side && (lock & 0x7F) - 1 == o.position) return true;
  }
  return false;
}

}  // namespace

// The match state is packed: its words are read and written by value.
int32_t PCTLGoalieSwitchDone(int slot) { return goodslot(slot) ? matchstate.inputwork640[slot] : 0; }
void PCTLSetGoalieSwitchDone(int slot, int32_t v) {
  if (goodslot(slot)) matchstate.inputwork640[slot] = v;
}
int32_t PCTLAHoldCounter(int slot) { return goodslot(slot) ? matchstate.inputwork688[slot] : 0; }
void PCTLSetAHoldCounter(int slot, int32_t v) {
  if (goodslot(slot)) matchstate.inputwork688[slot] = v;
}
int32_t PCTLShotHold(int slot) { return goodslot(slot) ? matchstate.inputwork564[slot] : 0; }
void PCTLSetShotHold(int slot, int32_t v) {
  if (goodslot(slot)) matchstate.inputwork564[slot] = v;
}
// The time is filed by attacking end, not by side, so it is looked up through the direction the
// side's players have now.
int32_t PCTLHandoffTime(int side) { return matchstate.goaliestate[handoffend(side & 1)].handover; }
void PCTLSetHandoffTime(int side, int32_t time) { sethandoff(side & 1, time); }
int PCTLSentOffSlot(int side) { return matchstate.ctrlpenwork[side & 1]; }

// Keeps both halves of the binding in step: the slot's object index, and the player's controller
// number with his human bit. An invalid slot number, normally -1, releases the player.
void PCTLSetSlot(GameObject* o, int slot) {
  CallTrace("PCTLSetSlot", o);
  if (!o) return;
  // The old slot is emptied only if it still names this player; it may already have been given to
  // someone else.
  if (goodslot(o->controller) && matchstate.ctrlobject[o->controller] == o->index)
    matchstate.ctrlobject[o->controller] = -1;
  if (goodslot(slot)) {
    const int held = matchstate.ctrlobject[slot];
    // The slot's former holder is unbound too, or two players would carry the same controller
    // number.
    if (isplayer(held) && held != o->index && gameobjects[held].controller == slot) {
      gameobjects[held].controller = -1;
      gameobjects[held].flags1 = static_cast<uint8_t>(gameobjects[held].flags1 & ~kObjHuman);
    }
    o->flags1 = static_cast<uint8_t>(o->flags1 | kObjHuman);
    matchstate.ctrlobject[slot] = o->index;
    o->controller = static_cast<int16_t>(slot);
  } else {
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjHuman);
    o->controller = -1;
  }
}

// Lets go of the slot's present player before binding the new one. It does not look at position
// locks; PCTLAssignSlot checks those first.
int PCTLSwitch(int a, int slot) {
  const int c = goodslot(slot) ? matchstate.ctrlobject[slot] : -1;
  // This comes before any release, so asking for a player who is already bound leaves the slot
  // with whoever it had.
  if (isplayer(a) && gameobjects[a].controller >= 0) return c;
  bool fighting = false;
  if (isplayer(c)) {
    GameObject& g = gameobjects[c];
    fighting = (g.flags2 & 0x08) != 0;
    if (g.position == 0) {
      // A goalie let go away from his crease is sent back to it.
      const float goalz = (g.flags1 & kObjDefendsMinusZ) ? -4272.0f : 4272.0f;
      const float dx = g.x, dz = g.z - goalz;
      // Away from his crease means on the bench objective, beyond the goal line at 4272, or more
      // than 288 from the goal's centre. At z 4000 and x 100 the squared distance is 73984 + 10000
      // = 83984, above 82944, so he is sent back.
      if (topobjective(&g) == kObjBench || std::abs(g.z) > 4272.0f || dx * dx + dz * dz > 288.0f * 288.0f)
        g.flags3 = static_cast<uint8_t>((g.flags3 | 0x40) & ~0x20);
    }
    g.flags1 = static_cast<uint8_t>(g.flags1 | kObjEntered);
    PCTLSetSlot(&g, -1);
  }
  if (!isplayer(a)) return a;
  // The new player inherits the flag read from the old one before the release.
  if (fighting) gameobjects[a].flags2 = static_cast<uint8_t>(gameobjects[a].flags2 | 0x08);
  PCTLSetSlot(&gameobjects[a], slot);
  return a;
}

// Applies the position lock, then leaves the move to PCTLSwitch. A lock whose position has nobody
// on the ice does not hold the slot back.
int PCTLAssignSlot(int slot, int a) {
  CallTrace("PCTLAssign", slot);
  if (!goodslot(slot)) return -1;
  const int current = matchstate.ctrlobject[slot];
  if ((CMAPSlotLock(slot) & 0x7F) != 0) {
    GameObject* locked = lockedplayer(slot);
    if (!isplayer(a) && locked && current == locked->index) return slot + 1;
    if (isplayer(a) && locked && locked->index != a) return locked->index;
  }
  if (a == current) return current;
  // PCTLSwitch may refuse and return the present holder, so its result is stored rather than a.
  matchstate.ctrlobject[slot] = static_cast<int16_t>(PCTLSwitch(a, slot));
  return matchstate.ctrlobject[slot];
}

void PCTLAssign(int slot, int a) { PCTLAssignSlot(slot, a); }

// Scans the side's slots from its first one, preferring the slot whose player is the last holder
// and otherwise taking the first that qualifies.
int PCTLPickSlotFor(int a) {
  if (!isplayer(a)) return -1;
  const int side = a / 6;
  if (controllersof(side) <= 0 || firstslotof(side) < 0) return -1;
  int first = -1;
  for (int s = firstslotof(side); s < 12; ++s) {
    if (matchstate.ctrlslotstate[s] != side + 1) continue;
    const int obj = matchstate.ctrlobject[s];
    const bool locked = (CMAPSlotLock(s) & 0x7F) != 0;
    const bool goalie = isplayer(obj) && gameobjects[obj].position == 0;
    // A slot qualifies when it has no player, when it is unlocked and not on a goalie, or when its
    // locked position is empty and it is not on a goalie.
    const bool qualifies = !isplayer(obj) || (!locked && !goalie) || (locked && !lockedplayer(s) && !goalie);
    if (!qualifies) continue;
    if (obj == matchstate.lastholder) return s;
    if (first < 0) first = s;
  }
  return first;
}

// Gives a controller to a player who is not yet human-run. With manual goalie control and the puck
// outside the attacking half, it uses PCTLPickSlotFor so that a slot on the goalie stays there;
// otherwise the controller map names the slot.
void PCTLFollowPlayer(int a) {
  CallTrace("PCTLFollowPlayer", a);
  if (!isplayer(a)) return;
  GameObject& o = gameobjects[a];
  if (o.flags1 & kObjHuman) return;
  const int side = a / 6;
  const GameObject& puck = gameobjects[kPuck];
  const bool attacksplus = (o.flags1 & kObjDefendsMinusZ) != 0;
  const bool inattackhalf = attacksplus ? puck.z >= 0.0f : puck.z < 0.0f;
  const int last = teamingame[side].carrierchain[0];
  const bool goaliepass = puck.passstate == 1 && isplayer(last) && last / 6 == side && gameobjects[last].position == 0;
  if (manualgoalie(side) && !inattackhalf && !(o.flags2 & 0x01) && !goaliepass) {
    const int slot = PCTLPickSlotFor(a);
    if (slot >= 0) {
      matchparts.PCTLAssign(slot, a);
      sethandoff(side, -1);
    } else {
      // No slot could take him, so a hand-off time is set 20000 ahead on the animation clock; the
      // other paths clear it to -1.
      sethandoff(side, ANGetClock() + 20000);
    }
    return;
  }
  sethandoff(side, -1);
  const int slot = CMAPNextPlayer(side * 6);
  if (slot >= 0) matchparts.PCTLAssign(slot, a);
}

void PCTLTakeGoalie(GameObject*, int slot) {
  if (!goodslot(slot)) return;
  const int side = sideofslot(slot);
  const int g = teamingame[side].goalie;
  if (!isplayer(g)) return;
  const GameObject& goalie = gameobjects[g];
  if ((goalie.flags1 & kObjHuman) || leaving(goalie)) return;
  matchparts.PCTLAssign(slot, g);
  sethandoff(side, -1);
}

// Works through the cases in order of priority, and most of them return. The nearest-player search
// is reached only when no shootout rule, pending goalie switch, give-and-go, position lock or
// spare controller has settled the matter.
void PCTLPickPlayer(GameObject* o, int slot) {
  if (!o || !goodslot(slot)) return;
  const int side = sideofslot(slot);
  // 1. In a shootout only the side's first slot plays.
  if (shootout() && slot != firstslotof(side)) {
    matchparts.PCTLAssign(slot, -1);
    return;
  }
  // 2-4. A stoppage clears the goalie switch and the give-and-go; the A
  // release after a goalie switch does not switch again; the passer of a
  // give-and-go asks for the return pass.
  if (stopped()) {
    PCTLSetGoalieSwitchDone(slot, 0);
    AISetGiveAndGo(side, 0, AIGiveAndGoTarget(side), AIGiveAndGoHuman(side));
  }
  // The mark is used up here, so it swallows just one release.
  if (PCTLGoalieSwitchDone(slot)) {
    PCTLSetGoalieSwitchDone(slot, 0);
    return;
  }
  if (AIGiveAndGoState(side) != 0 && AIGiveAndGoTarget(side) == o->index) {
    AISetGiveAndGo(side, 2, AIGiveAndGoTarget(side), AIGiveAndGoHuman(side));
    return;
  }
  // 5. A locked slot goes back to its position's player.
  if (GameObject* locked = lockedplayer(slot); locked && locked->index / 6 == side) {
    matchparts.PCTLAssign(slot, locked->index);
    return;
  }
  // 6. A spare controller after penalties.
  const int goalie = teamingame[side].goalie;
  // Counts the skaters left to control: the goalie is taken off, and so is this player if he is
  // heading for the box. With five on the ice including a goalie, n is 4, so a side with five
  // controllers has one to spare.
  int n = teamingame[side].onice - (isplayer(goalie) && gameobjects[goalie].position == 0 ? 1 : 0);
  if (topobjective(o) == kObjToPenaltyBox) --n;
  if (((o->flags1 & kObjHuman) || stopped()) && n < controllersof(side) && slot == PCTLSentOffSlot(side)) {
    // Exactly one controller too many can take the goalie; with more than one spare, the slot is
    // emptied instead.
    if (manualgoalie(side) && n + 1 == controllersof(side)) {
      for (int k = side * 6; k < side * 6 + 6; ++k)
        if (gameobjects[k].position == 0) {
          matchparts.PCTLAssign(slot, k);
          return;
        }
    }
    const int held = matchstate.ctrlobject[slot];
    // Emptied directly rather than through PCTLAssign, so neither a position lock nor PCTLSwitch's
    // extra flag changes come into play.
    matchstate.ctrlobject[slot] = -1;
    if (isplayer(held)) PCTLSetSlot(&gameobjects[held], -1);
    return;
  }
  // 7. The candidate nearest where the puck will be in eight ticks.
  const GameObject& puck = gameobjects[kPuck];
  // Shifting by 13 is eight ticks of a 16.16 velocity: 65536, one unit a tick, adds 8. The sum is
  // cut to 16 bits, and the 64-bit type keeps the squared distances below from overflowing.
  const int64_t px = static_cast<int16_t>(static_cast<int32_t>(puck.x) + (puck.ivx >> 13));
  const int64_t pz = static_cast<int16_t>(static_cast<int32_t>(puck.z) + (puck.ivz >> 13));
  int choice = -1, rememberedgoalie = -1;
  int64_t best = 0;
  for (int k = side * 6; k < side * 6 + 6; ++k) {
    const GameObject& c = gameobjects[k];
    if (c.position == 0) rememberedgoalie = k;
    // Position 0 is the goalie and a negative one is off the ice, so neither can be the nearest
    // skater.
    if (c.position < 1 || leaving(c)) continue;
    if (busyanim(c) && kindof(headid(&c)) != 43) continue;
    // The slot's own player remains a candidate; if he is still the nearest, the slot stays and he
    // reaches for the puck.
    if (!(c.controller < 0 || c.controller == slot) || positionlocked(c)) continue;
    const int64_t dx = px - static_cast<int32_t>(c.x), dz = pz - static_cast<int32_t>(c.z);
    const int64_t d = dx * dx + dz * dz;
    // On equal distances the higher index wins.
    if (choice < 0 || d <= best) choice = k, best = d;
  }
  // 8. The centre taking a face-off draw.
  if ((matchstate.situationflags & 0x01) && (CMAPSlotLock(slot) & 0x7F) == 0)
    for (int k = side * 6; k < side * 6 + 6; ++k)
      if (topobjective(&gameobjects[k]) == kObjFaceoffPlayer && gameobjects[k].controller < 0) choice = k;
  // 9. Nobody: stay, or (stopped, not a shootout) nobody, then the goalie
  // with manual goalie control.
  if (choice < 0) {
    // The default is to stay with the player passed in; only a stoppage outside a shootout
    // replaces it with nobody or the goalie.
    choice = o->index;
    if (!shootout() && stopped()) {
      choice = -1;
      if (manualgoalie(side) && isplayer(rememberedgoalie) &&
          (gameobjects[rememberedgoalie].controller < 0 || gameobjects[rememberedgoalie].controller == slot))
        choice = rememberedgoalie;
    }
  }
  // 10. Move the slot, or reach for the puck when it stays.
  const int current = matchstate.ctrlobject[slot];
  if (choice != current) {
    // A choice who already has a controller, when the calling player is not on this slot, turns
    // into a release.
    if ((choice < 0 && !shootout()) ||
        (isplayer(choice) && gameobjects[choice].controller >= 0 && o->controller != slot))
      choice = -1;
    matchparts.PCTLAssign(slot, choice);
  } else if (o->position != 0) {
    matchparts.PCTLReachB(o);
  }
}

void PCTLFaceoffDraw(GameObject* o) {
  if (!o || topobjective(o) != kObjFaceoffPlayer || busyanim(*o)) return;
  if (!(cmapinput.pressed & kInputA)) return;
  // Values 0-7 are directions; 8 and above leave the draw at kind 0.
  int d = cmapinput.input & 0x0F;
  int kind = 0;
  if (d < 8) {
    // Flipping bit 2 turns the direction half round, so both ends read the stick alike. Direction
    // 6 becomes 2 for a player defending +z, which gives -1 if ratings[14] is set and 1 if not.
    if (!(o->flags1 & kObjDefendsMinusZ)) d ^= 4;
    const bool hand = o->ratings[14] != 0;
    if (d == 4) kind = 0;
    else if (d < 4) kind = hand ? -1 : 1;
    else kind = hand ? 1 : -1;
  }
  if (gameobjects[kPuck].arrival >= 17) ACTFaceoffDrawB(o, kind);
  else ACTFaceoffDrawA(o, kind);
}

// Recounts from the slot states, where 1 is home and 2 away. A side without controllers keeps -1
// as its first slot, which callers must test before using it as an index.
void CTRLCountControllers() {
  matchstate.homectrls = matchstate.awayctrls = 0;
  matchstate.firsthomeslot = matchstate.firstawayslot = -1;
  for (int s = 0; s < 12; ++s) {
    const int state = matchstate.ctrlslotstate[s];
    if (state == 1) {
      ++matchstate.homectrls;
      if (matchstate.firsthomeslot < 0) matchstate.firsthomeslot = static_cast<int16_t>(s);
    } else if (state == 2) {
      ++matchstate.awayctrls;
      if (matchstate.firstawayslot < 0) matchstate.firstawayslot = static_cast<int16_t>(s);
    }
  }
  matchstate.ctrlpenwork[0] = matchstate.ctrlpenwork[1] = -1;
}

void PCTLResetHoldTable() {
  for (int s = 0; s < 12; ++s) CMAPSetHoldRecord(s, CtrlHoldRecord{8, 8, 0, 0});
}

namespace {

// A shot, deke or pass animation keeps the stick busy: no reach.
bool stickbusy(const GameObject* o) {
  const int32_t id = headid(o);
  return (id >= 257 && id <= 269) || (id >= 301 && id <= 304) || id == 290;
}

// The reach for the puck when his stick blade is within 240 of it.
bool reachable(GameObject* o) {
  // The cheap tests come first and also protect the blade lookup from a null object, a non-player
  // or someone off the ice.
  if (!o || o->index >= 12 || o->position < 0 || stickbusy(o)) return false;
  float blade[3] = {0.0f, 0.0f, 0.0f};
  PKPlayerPoint(o, ANPT_STIKHEEL, blade);
  const GameObject& puck = gameobjects[kPuck];
  const float dx = blade[0] - puck.x, dy = blade[1] - puck.y, dz = blade[2] - puck.z;
  // Compares squares, so no root is needed. Height counts as well: a puck 240 or more above the
  // blade is out of reach even directly over it.
  return dx * dx + dy * dy + dz * dz < 240.0f * 240.0f;
}

}  // namespace

void PCTLReachA(GameObject* o) {
  CallTrace("PCTLReachA", o);
  if (reachable(o)) PLYReachAnim(o);
}

// Uses the same test as PCTLReachA but starts the fast animation; PCTLPickPlayer calls it when the
// slot stays on a skater.
void PCTLReachB(GameObject* o) {
  CallTrace("PCTLReachB", o);
  if (reachable(o)) PLYReachAnimFast(o);
}
