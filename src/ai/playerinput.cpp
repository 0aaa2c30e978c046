/*
 * Turns one controller's decoded state in cmapinput into what its player does this tick.
 * CTRLPlayerInput drops out early for stoppages, face-offs and fights, runs the A button's
 * give-and-go step, then picks one of three paths: busy in an animation, free without the puck, or
 * carrying it. Passes and shots take two stages: a request sets a bit in matchstate.pendingaction
 * and an aim in matchstate.passaim, and later ticks finish it from there. The button helpers read
 * the shared cmapinput without a slot, so it must already hold this slot's input when the entry is
 * called.
 */
#include "ai/playerinput.h"

#include "ai/ai.h"
#include "ai/aizones.h"
#include "ai/carrier.h"
#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/animload.h"
#include "ai/checking.h"
#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/playerai.h"
#include "ai/shooting.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/controllermap.h"
#include "match/fight.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playercontrol.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/reactions.h"

#include <cmath>
#include <cstdlib>

namespace {

// Situation flag bit 0: a face-off is being set up or drawn.
constexpr uint8_t kSitFaceoff = 0x01;
// Second flag byte: bit 0 fighting, bit 1 (goalies) the goalie AI keeps the
// puck, bit 2 leaving the ice.
constexpr uint8_t kFlag2Fighting = 0x01;
constexpr uint8_t kFlag2GoalieKeeps = 0x02;
// Objective of a player watching a fight.
constexpr int kObjWatchFight = 29;
// Animation kind of a goalie holding the puck.
constexpr int32_t kKindGoalieHold = 55;
// Zone bit 0: the player is in his attacking zone.
constexpr uint8_t kZoneAttacking = 0x01;
// The deflection request: the screen play's "requested" state.
constexpr int16_t kScreenRequested = 2;

constexpr int32_t kA = kInputA;
constexpr int32_t kB = kInputB;
constexpr int32_t kC = kInputBothSelect;
constexpr int32_t kD = kInputD;

bool isgoalie(const GameObject* o) { return o->position == 0; }
// A negative position is neither goalie nor skater, so !isgoalie and isskater are not the same
// test.
bool isskater(const GameObject* o) { return o->position > 0; }
bool human(const GameObject* o) { return (o->flags1 & kObjHuman) != 0; }
bool busy(const GameObject* o) { return (o->flags1 & kObjBusy) != 0; }
bool leaving(const GameObject* o) { return AILeaving(o); }
bool puckloose() { return gameobjects[kPuck].carrier < 0; }
int carrier() { return AICarrier(); }
bool carries(const GameObject* o) { return carrier() == o->index; }

bool pressed(int32_t b) { return (cmapinput.pressed & b) != 0; }
bool changed(int32_t b) { return (cmapinput.changed & b) != 0; }
bool held(int32_t b) { return (cmapinput.held & b) != 0; }
// True only on the tick the button comes up, so a release has to be handled on that tick.
bool released(int32_t b) { return changed(b) && !held(b); }
int direction() { return cmapinput.input & 0x0F; }
bool hasdirection() { return (cmapinput.input & 8) == 0; }
// Sets the no-direction bit but keeps the octant: input 5 becomes 13. CTRLSteer then sees no
// direction, while a reader that masks with 7 still gets 5.
void consumedirection() { cmapinput.input |= 8; }

bool penaltyshot() { return matchstate.penshotsetup != 0 || matchstate.penshotlive != 0; }
bool stopped() { return (matchstate.playflags & kPlayStopped) != 0; }
bool manualgoalie(int side) {
  return (rulesoptions & (side ? kRulesManualGoalieAway : kRulesManualGoalieHome)) != 0;
}
int topobjectiveof(const GameObject* o) { return o->objcodes[o->objindex & 7]; }
int32_t goalline(const GameObject* o) { return AIAttacksPlus(o) ? 4272 : -4272; }

// The kind of the animation at the head of the object's chain (-1 none).
int32_t headkind(const GameObject* o) {
  const AnimChainCell* cell = o->index < kNumAnimated ? objectlinks[o->index].chainhead : nullptr;
  const ANIMSTAT* head = cell ? ANState(*cell) : nullptr;
  const AnimInfo* info = head ? ANInfo(head->animid) : nullptr;
  return info ? info->kind : -1;
}

void bodycheck(GameObject* o) { PLYTryChecks(o); }

// Step 9a and the loose-puck half of 10e: a pass is on its way to a
// computer team-mate T; B takes control of him and asks for a one-timer.
bool takereceiver(GameObject* o, int slot, int target, bool skateronly) {
  if (target < 0 || target >= 12) return false;
  GameObject* t = &gameobjects[target];
  if ((skateronly && !isskater(t)) || t->position < 0) return false;
  if (GOSide(*t) != GOSide(*o) || human(t) || leaving(t)) return false;
  matchparts.PCTLAssign(slot, target);
  ACTSetOneTimerPending(1);
  return true;
}

// Step 8: button A, the give-and-go and the hold that takes the goalie.
void buttona(GameObject* o, int slot) {
  const int side = GOSide(*o);
  int32_t g = AIGiveAndGoState(side);
  // Updates the local copy along with the stored word, because the tests further down in the same
  // call look at g.
  const auto setg = [&](int32_t v) {
    g = v;
    AISetGiveAndGo(side, v, AIGiveAndGoTarget(side), AIGiveAndGoHuman(side));
  };
  if (held(kA)) {
    if (pressed(kA)) {
      if ((g == 1 || g == 2) && AIGiveAndGoHuman(side)) setg(0);
      PCTLSetAHoldCounter(slot, 0);
      if (!(changed(kC) && !held(kC))) PCTLSetGoalieSwitchDone(slot, 0);
    } else if (isskater(o) && manualgoalie(side) && g == 0) {
      if (!PCTLGoalieSwitchDone(slot)) {
        PCTLSetAHoldCounter(slot, PCTLAHoldCounter(slot) + 1);
        if (!carries(o) && PCTLAHoldCounter(slot) > kTakeGoalieHold) {
          PCTLTakeGoalie(o, slot);
          PCTLSetGoalieSwitchDone(slot, 1);
        }
      }
    } else if (isskater(o) && g != 2) {
      PCTLSetAHoldCounter(slot, PCTLAHoldCounter(slot) + 1);
    }
    // CTRLHumanPass zeroes the count when it starts the give-and-go, so the return falls due on
    // the ninth held tick after the pass.
    if (PCTLAHoldCounter(slot) > kGiveAndGoHold && g == 1) {
      setg(2);
      PCTLSetAHoldCounter(slot, 0);
    }
    return;
  }
  if (g == 1) {
    setg(0);
    const int c = carrier();
    // Indices 0-5 are side 0 and 6-11 side 1. An index of 12 divides to 2 and matches neither
    // side.
    if (c >= 0 && c / 6 == side) matchparts.PCTLAssign(slot, c);
  }
}

// Step 9: the player is busy in an action animation.
void busyinput(GameObject* o, int slot) {
  const int target = matchstate.passreceiver;
  if (!carries(o)) {
    // A picks another player on its release. The press tick only ends the step, so B is not looked
    // at on a tick where A changes.
    if (changed(kA)) {
      if (!held(kA)) PCTLPickPlayer(o, slot);
      return;
    }
    if (target == o->index) {
      if (pressed(kB) && !leaving(o) && puckloose()) ACTSetOneTimerPending(1);
      // While the one-timer is pending the aim follows the stick each tick; a value of 8 or more
      // means no direction.
      if (ACTOneTimerPending()) matchstate.passaim = static_cast<int16_t>(direction());
      return;
    }
    if (target >= 0 && puckloose() && pressed(kB)) takereceiver(o, slot, target, true);
    return;
  }
  if (PKInReleaseWindow(o)) {
    if (!changed(kC) && released(kA)) {
      AISetPassState(kPassClear);
      matchstate.passaim = static_cast<int16_t>(direction() & 7);
      AIReleasePass(o, nullptr);
    } else if (released(kB)) {
      AISetPassState(kPassClear);
      const int32_t r = GMRandom(288) - 144;
      const int32_t dx = o->ix - r, dz = o->iz - goalline(o);
      matchstate.passaim = static_cast<int16_t>(fixatan2(dx, dz));
      AISetQuickShot(true);
      AIReleasePass(o, nullptr);
    }
    if (matchstate.pendingaction & kPendingShot) AIShotTick(o, slot);
    return;
  }
  // The first change of A stops the holding animation and raises the request; a later change with
  // the request pending goes to CTRLHumanPass.
  if (isgoalie(o) && headkind(o) == kKindGoalieHold && changed(kA) && !pressed(kC)) {
    if (matchstate.pendingaction & kPendingPass) {
      CTRLHumanPass(o, slot);
    } else {
      PAStop(o);
      CTRLPassRequest(o);
    }
  }
}

// Step 10b: one stick check per possession, to the side of the puck.
bool stickcheck(GameObject* o) {
  const int c = carrier();
  if (!pressed(kD) || !isskater(o) || CTRLStickCheckUsed() || c < 0 || c / 6 == GOSide(*o)) return false;
  CTRLSetStickCheckUsed(true);
  teamanalysis.blockflag = 1;
  const float dx = o->x - gameobjects[kPuck].x;
  const bool s1 = o->ratings[14] != 0;
  // The x test flips with the attacking direction because left and right swap. Attacking plus z at
  // x 100 with the puck at x 40, dx is 60 and p is true, so a nonzero ratings[14] starts reaction
  // 1 and a zero one reaction 0.
  const bool p = AIAttacksPlus(o) ? dx > 0.0f : dx < 0.0f;
  PLYStartReaction(o, s1 == p ? 1 : 0);
  return true;
}

void skateorburst(GameObject* o, int slot) {
  // CTRLTryBurst steers the player itself when it returns 1, so steering again here would
  // overwrite its heading with the stick's.
  if (!CTRLTryBurst(o, slot)) CTRLSteer(o, direction());
}

// Step 10: not busy, without the puck.
void freeinput(GameObject* o, int slot) {
  // Restarts the shot count at -1, so a B already down when he gains the puck is counted from the
  // gain and not from the press.
  PCTLSetShotHold(slot, -1);
  if (stickcheck(o)) return;
  const int side = GOSide(*o);
  const int c = carrier();
  if (pressed(kB) && isskater(o)) {
    // B is a body check unless a team-mate has the puck or a pass is coming to this side. In those
    // two cases it falls through to the one-timer and receiver steps below.
    const bool matecarries = c >= 0 && c / 6 == side;
    const bool passtous = puckloose() && AIPassToSide(side);
    if (!matecarries && !passtous) {
      bodycheck(o);
      return;
    }
  }
  if (changed(kA)) {
    if (!held(kA)) PCTLPickPlayer(o, slot);
    return;
  }
  if (!isskater(o)) {
    CTRLSteer(o, direction());
    return;
  }
  const int target = matchstate.passreceiver;
  if (target == o->index) {
    if (leaving(o) || !puckloose()) {
      if (pressed(kB)) bodycheck(o);
    } else if (pressed(kB)) {
      ACTSetOneTimerPending(1);
    }
    if (ACTOneTimerPending()) {
      matchstate.passaim = static_cast<int16_t>(direction());
      // Returns without skating: while a one-timer is pending the stick aims the shot and does not
      // steer.
      return;
    }
    skateorburst(o, slot);
    return;
  }
  if (target >= 0 && pressed(kB)) {
    if (puckloose() && takereceiver(o, slot, target, false)) return;
    bodycheck(o);
    return;
  }
  skateorburst(o, slot);
}

// Step 11e: the D button of a carrier.
void carrierd(GameObject* o) {
  if (isgoalie(o)) return;
  // Depth past the line at z 1412 towards the attacked goal. Attacking plus z, iz 2000 gives 588
  // and asks for a deflection, iz 2500 gives 1088 and goes on to shoot or deke, and iz 1000 is
  // short of the line and makes an evading turn.
  const int32_t depth = AIAttacksPlus(o) ? o->iz - 1412 : -1412 - o->iz;
  if (depth > 0 && depth < 960 && (o->zonebits & kZoneAttacking)) {
    PassWork& pw = AIPassWork();
    if (pw.screenstate != kScreenRequested) {
      pw.screenpasser = o->index;
      pw.screenstate = kScreenRequested;
      AIChooseDeflector(GOSide(*o));
    }
    return;
  }
  const bool ownhalf = AIAttacksPlus(o) ? o->iz < 0 : o->iz > 0;
  if (std::abs(o->iz) < 1412 || ownhalf) {
    PLYEvadeTurn(o);
    return;
  }
  ACTSetAim(0, 0, static_cast<int16_t>(goalline(o)));
  ACTShootOrDeke(o, 1);
}

// Step 11: not busy, with the puck.
void carrierinput(GameObject* o, int slot) {
  AIDelayedOffsideCheck(o);
  if (isgoalie(o) && (o->flags2 & kFlag2GoalieKeeps)) return;
  // A pending request owns the buttons until its handler clears the bit, which is why both pending
  // tests come before any new press is read.
  if (matchstate.pendingaction & kPendingPass) {
    CTRLHumanPass(o, slot);
    return;
  }
  if (matchstate.pendingaction & kPendingShot) {
    if (isskater(o)) AIShotTick(o, slot);
    else CTRLGoalieShot(o);
    return;
  }
  if (pressed(kA) && !changed(kC)) {
    CTRLPassRequest(o);
    return;
  }
  if (pressed(kD)) {
    carrierd(o);
    return;
  }
  if (isgoalie(o)) {
    if (pressed(kB)) CTRLShotRequest(o);
    else CTRLSteer(o, direction());
    return;
  }
  // A press sets the count to 0 and each held tick adds one. Reaching 9 starts the slap shot;
  // letting go at 5 gives a wrist shot.
  const int32_t hold = PCTLShotHold(slot);
  if (pressed(kB)) {
    PCTLSetShotHold(slot, 0);
    return;
  }
  if (held(kB)) {
    PCTLSetShotHold(slot, hold + 1);
    if (hold + 1 > kSlapShotHold) {
      AISetShotType(kShotSlap);
      AIStartWindUp(o);
      PCTLSetShotHold(slot, -1);
    }
    return;
  }
  // The count of -1 left behind by a started slap shot keeps the release that follows it from
  // starting a wrist shot as well.
  if (released(kB) && hold >= 0) {
    AISetShotType(kShotWrist);
    AIStartWindUp(o);
    PCTLSetShotHold(slot, -1);
    return;
  }
  PCTLSetShotHold(slot, -1);
  skateorburst(o, slot);
}

}  // namespace

bool CTRLStickCheckUsed() { return matchstate.inputwork636 != 0; }
void CTRLSetStickCheckUsed(bool used) { matchstate.inputwork636 = used ? 1 : 0; }
int CTRLSkipRequest() { return matchstate.work921[2]; }

void ACTSteerTargetAhead(GameObject* o) {
  if (!o || o->index >= kNumAnimated) return;
  ObjSteering& st = objsteering[o->index];
  float s = 0.0f, c = 0.0f;
  fixsincosf(static_cast<uint16_t>(st.inputheading), s, c);
  // The sine goes to x and the cosine to z, so heading 0 points along plus z. Heading 0x2000, 45
  // degrees, puts the target about 339 away on both axes.
  st.tx = o->ix + static_cast<int32_t>(std::lround(s * kSteerAheadDistance));
  st.tz = o->iz + static_cast<int32_t>(std::lround(c * kSteerAheadDistance));
}

void CTRLSteer(GameObject* o, int d) {
  if (!o || o->index >= 12 || isgoalie(o)) return;
  ObjSteering& st = objsteering[o->index];
  if (d >= 0 && d < 8) {
    // One octant is 0x2000. Octant 7 gives 0xE000, which is stored as a negative number and cast
    // back to unsigned before the sine is taken.
    st.inputheading = static_cast<int16_t>(d * 0x2000);
    // During a burst's cooldown the approach speed is left alone; otherwise the next steering call
    // would pull the burst's 200 down to 100.
    if (o->shortcountdown == 0) st.approachspeed = 100.0f;
  } else if (o->shortcountdown == 0) {
    st.approachspeed = 0.0f;
  }
  if (st.flags29 & 0x01) ACTSteerTargetAhead(o);
  AISetHoldFlag(o);
}

void CTRLBurst(GameObject* o, int direction) {
  if (!o || o->index >= 12 || o->shortcountdown != 0) return;
  ObjSteering& st = objsteering[o->index];
  st.inputheading = static_cast<int16_t>((direction & 7) * 0x2000);
  st.approachspeed = 200.0f;
  // Despite its name this is three times the speed, and a quarter of it is added. With a maximum
  // of 60, speed 20 becomes 35 and 40 is cut from 70 to 60. Only a result below 1 is replaced by
  // half the maximum, so 10 becomes 17.5.
  const float quarter = o->speed * 3.0f;
  float speed = o->speed + quarter * 0.25f;
  const float most = AIMaxSpeed(o);
  if (speed < 1.0f) speed = most * 0.5f;
  if (speed > most) speed = most;
  o->speed = speed;
  o->shortcountdown = kBurstCooldown;
}

void CTRLBurstFree(GameObject* o) {
  if (!o || o->index >= 12) return;
  const int d = human(o) && hasdirection() ? direction() : FacingOctant(o->facing);
  CTRLBurst(o, d);
  // Must follow CTRLBurst: the cooldown it sets makes the steering keep the burst's approach
  // speed. If the burst was refused, the steering and the check search still run.
  CTRLSteer(o, d);
  AILookForCheck(o);
}

int CTRLTryBurst(GameObject* o, int slot) {
  if (!o || o->index >= 12) return 0;
  const CtrlHoldRecord r = CMAPHoldRecord(slot);
  if (r.state != 4 || r.direction < 0 || r.direction >= 8) return 0;
  if (carries(o)) {
    CTRLBurst(o, r.direction);
    CTRLSteer(o, r.direction);
  } else {
    CTRLBurstFree(o);
  }
  // Means the record asked for a burst and the steering was done, even when the cooldown refused
  // the extra speed.
  return 1;
}

void CTRLPassRequest(GameObject* o) {
  if (!o) return;
  // The facing is the default aim, used when A comes up without a direction having been pushed.
  matchstate.passaim = static_cast<int16_t>(FacingOctant(o->facing));
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction | kPendingPass);
}

void CTRLShotRequest(GameObject* o) {
  if (!o) return;
  matchstate.passaim = static_cast<int16_t>(FacingOctant(o->facing));
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction | kPendingShot);
}

// Runs on each tick the pass is pending. Letting go of A passes along the stored aim, a push with
// A down passes that way at once, and A neither down nor just released drops the request.
void CTRLHumanPass(GameObject* o, int slot) {
  if (!o || o->index >= 12) return;
  bool givego = false;
  if (!released(kA)) {
    if (!held(kA)) {
      matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~kPendingPass);
      return;
    }
    if (!hasdirection()) return;
    matchstate.passaim = static_cast<int16_t>(direction());
    consumedirection();
    if (isskater(o)) {
      givego = true;
      // Marks the goalie switch as done, so the same long hold of A cannot also hand the
      // controller to the goalie in buttona.
      PCTLSetGoalieSwitchDone(slot, 1);
      PCTLSetAHoldCounter(slot, 0);
    }
  }
  int32_t distance = 0;
  const int r = CTRLPickReceiver(o, &distance);
  GameObject* receiver = r >= 0 ? &gameobjects[r] : nullptr;
  int16_t kind = kPassClear;
  if (receiver) {
    // A drop pass goes straight back: the reverse of his travel octant or
    // the octant clockwise of it.
    const int back = (FacingOctant(o->direction) + 4) & 7;
    const int aim = matchstate.passaim & 7;
    const bool drop = isskater(receiver) && AIPassLineClear(o, receiver) && (aim == back || aim == ((back + 1) & 7));
    kind = drop ? kPassDrop : kPassToReceiver;
  }
  AISetPassState(kind);
  AIReleasePass(o, receiver);
  // The dispatcher clears the give-and-go of a human passer; the one he
  // starts by keeping A down runs until A comes up.
  if (givego) AISetGiveAndGo(GOSide(*o), 1, o->index, 1);
}

int AIGoalieClearDir(GameObject* g) {
  if (!g) return 8;
  // A goalie defending minus z clears towards plus z, octants 1 and 7; the other goalie uses 3 and
  // 5.
  const bool plus = (g->flags1 & kObjDefendsMinusZ) != 0;
  bool hand = g->ratings[14] != 0;
  // The stored rule tests the facing copy itself against octant ranges, so
  // only facings within a few units of +z take these turns.
  const int f = g->ifacing;
  int d;
  if (f >= 1 && f <= 3) {
    d = plus ? 1 : 3;
  } else if (f >= 5 && f <= 7) {
    d = plus ? 7 : 5;
  } else {
    if (f == 0) hand = !hand;
    d = plus ? (hand ? 7 : 1) : (hand ? 5 : 3);
  }
  matchstate.passaim = static_cast<int16_t>(d);
  return d;
}

void CTRLGoalieClear(GameObject* g) {
  if (!g || g->index >= 12) return;
  // Offsets in x and z by octant, each about 200 long. A goalie at (0, -4100) aiming at octant 1
  // flips towards (141, -3959).
  static constexpr int16_t kFlip[8][2] = {{0, 200},  {141, 141},   {200, 0},  {141, -141},
                                          {0, -200}, {-141, -141}, {-200, 0}, {-141, 141}};
  if (!human(g)) AIGoalieClearDir(g);
  AISetPassState(kPassToPoint);
  matchstate.passpower = static_cast<int16_t>(std::lround(AISkillFactor() * 60.0f));
  const int oct = matchstate.passaim & 7;
  matchstate.passtargetx = static_cast<int16_t>(g->ix + kFlip[oct][0]);
  matchstate.passtargetz = static_cast<int16_t>(g->iz + kFlip[oct][1]);
  AIReleasePass(g, nullptr);
  // Left set, this bit would keep sending a goalie with the puck back to CTRLGoalieShot.
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~kPendingShot);
}

void CTRLGoalieShot(GameObject* g) {
  if (!g) return;
  if (changed(kB)) CTRLGoalieClear(g);
  else consumedirection();
}

int CTRLPickReceiver(GameObject* passer, int32_t* distance) {
  if (distance) *distance = 0;
  if (!passer || passer->index >= 12) return -1;
  const int side = GOSide(*passer);
  const bool human = passer->controller >= 0;
  const GameObject& puck = gameobjects[kPuck];
  int best = -1;
  bool bestexact = false;
  int32_t bestd = 0;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const GameObject& c = gameobjects[n];
    if (n == passer->index || c.position < 1 || (c.flags2 & 0x04) || (c.flags1 & kObjBusy)) continue;
    if (objsteering[n].flags33 & 0x01) continue;
    // The octant is measured from the puck and not from the passer's own position.
    const int octant = GMOctant(c.ix - puck.ix, c.iz - puck.iz);
    const int r = (octant - matchstate.passaim) & 7;
    // The mask wraps the difference: with aim 0, octants 7, 0 and 1 pass and octant 2 does not.
    if (r != 0 && r != 1 && r != 7) continue;
    const bool exact = r == 0;
    const int32_t d = c.puckdist;
    bool take;
    if (best < 0) take = true;
    else if (human && exact != bestexact) take = exact;
    else take = d <= bestd;
    if (take) best = n, bestd = d, bestexact = exact;
  }
  if (distance && best >= 0) *distance = bestd;
  return best;
}

void CTRLPlayerInput(GameObject* o, int slot) {
  CallTrace("CTRLPlayerInput", o ? static_cast<int>(o->index) : -1);
  if (!o || o->index >= 12 || slot < 0 || slot >= 12) return;
  // 1-4: penalty shot, skip request, face-off draw, the second face-off
  // puck state.
  if (penaltyshot() && stopped()) return;
  if (pressed(kC)) GFSkip();
  if (matchstate.situationflags & kSitFaceoff) {
    PCTLFaceoffDraw(o);
    return;
  }
  if (topobjectiveof(&gameobjects[kPuck]) == kObjPFaceof2 && !penaltyshot()) {
    if (pressed(kC)) {
      matchstate.work921[2] = 1;
      GFSkip();
    }
    return;
  }
  // 5-7: human steering, fights, the deflection request.
  if (!human(o)) return;
  // Has to be set before any steering, because CTRLSteer places the target ahead only while this
  // bit is on.
  objsteering[o->index].flags29 = static_cast<uint8_t>(objsteering[o->index].flags29 | 0x01);
  if (o->flags2 & kFlag2Fighting) {
    FIGHTHumanInput(o, slot);
    return;
  }
  if (topobjectiveof(o) == kObjWatchFight) return;
  PassWork& pw = AIPassWork();
  // Any new button press withdraws the side's open request. This comes before the carrier step, so
  // a second D press clears the request and can raise it afresh in the same tick.
  if (pw.screenstate == kScreenRequested && pw.screenpasser >= 0 && pw.screenpasser < 12 &&
      pw.screenpasser / 6 == GOSide(*o) && cmapinput.pressed != 0)
    pw.screenstate = 0;
  // May assign the slot to another player, yet the steps below still act for o on this tick.
  buttona(o, slot);
  if (busy(o)) busyinput(o, slot);
  else if (!carries(o)) freeinput(o, slot);
  else carrierinput(o, slot);
}
