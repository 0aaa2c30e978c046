// Players on and off the ice: the bench change, the step onto the ice, the
// ejected player's way off, the way to the penalty box, serving and the way
// back; the pre-game row and the pulled goalie at a stoppage.
#include "ai/benchbox.h"

#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aiservices.h"
#include "ai/goalieai.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/stoppage.h"
#include "arena/arena.h"
#include "arena/doors.h"
#include "match/cues.h"
#include "match/matchparts.h"
#include "match/penaltybox.h"
#include "match/playercontrol.h"
#include "match/playgame.h"

using namespace movement;

namespace {

constexpr int16_t kFacingPlusX = 0x4000;
constexpr int16_t kFacingMinusX = static_cast<int16_t>(0xC000);

bool entered(const GameObject* o) { return (o->flags1 & kObjEntered) != 0; }
void clearentered(GameObject* o) { clearbits(o->flags1, kObjEntered); }
bool carries(const GameObject* o) { return gameobjects[kPuck].carrier == static_cast<int8_t>(o->index); }
bool shootout() { return PGGameMode() == kModeShootout; }
bool gameover() { return (matchstate.playflags & kPlayGameOver) != 0; }

// Roster slots 18 and 19 hold goalies and take only position 0; the others
// take any skater position.
bool positionfits(int slot, int position) {
  if (position < 0 || position > 6) return false;
  const bool goalieslot = slot == 18 || slot == 19;
  return goalieslot ? position == 0 : position != 0;
}

// The player stands on a point at once (integer fields and start-of-tick
// copy too).
void putat(GameObject* o, float x, float z) {
  o->x = x;
  o->z = z;
  o->startx = x;
  o->startz = z;
  o->speed = 0.0f;
  ACTSyncIntPos(o);
}

bool near(const GameObject* o, float x, float z, float dx, float dz) {
  return std::abs(o->x - x) <= dx && std::abs(o->z - z) <= dz;
}

// The steering target and the speeds the bench and box walks set.
void steerto(GameObject* o, int32_t x, int32_t z, int16_t heading, float third, int16_t input, float target,
             float approach) {
  ObjSteering& st = steerof(o);
  st.tx = x;
  st.tz = z;
  clearbits(st.flags28, kSteerHold);
  st.headingtarget = heading;
  st.aiwork8 = third;
  st.inputheading = input;
  st.targetspeed = target;
  st.approachspeed = approach;
  PASetSkateSpeed(o);
}

// Sits down at the bench door (bench and ejection).
void sitonbench(GameObject* o) {
  setbits(o->flags1, kObjFlags1OffIce);
  setbits(o->flags3, kObjFlags3Benched);
  putat(o, kAIBenchSeatX, static_cast<float>(steerof(o).tz));
  o->facing = kFacingMinusX;
  ACTSitOnBench(o);
}

bool arrivedatdoor(const GameObject* o, float dx, float dz) {
  const ObjSteering& st = steerof(o);
  return near(o, static_cast<float>(st.tx), static_cast<float>(st.tz), dx, dz);
}

int controllersof(int side) { return side ? matchstate.awayctrls : matchstate.homectrls; }
bool manualgoalie(int side) {
  return (rulesoptions & (side ? kRulesManualGoalieAway : kRulesManualGoalieHome)) != 0;
}
bool goodslot(int slot) { return slot >= 0 && slot < 12; }

// Skaters of a side on the ice (position codes 1-6), the player who steps
// on counted.
int skatersonice(int side) {
  int n = 0;
  for (int k = side * 6; k < side * 6 + 6; ++k)
    if (gameobjects[k].position >= 1 && gameobjects[k].position <= 6) ++n;
  return n;
}

// A goalie whose side has pulled him (the line state's high byte 255).
bool goaliepulled(int side) {
  const uint16_t word = static_cast<uint16_t>(teamingame[side].linestate);
  return word >= 0xFF00 && word <= 0xFF0F;
}

// The controller hand-off of a player entering the ice from the bench.
void bindonentry(GameObject* o) {
  const int side = GOSide(*o);
  if (controllersof(side) <= 0 || human(o)) return;
  if (shootout()) {
    // The side's shooter is played by its first controller.
    const int first = side ? matchstate.firstawayslot : matchstate.firsthomeslot;
    if (matchstate.penshooter == o->index && goodslot(first)) matchparts.PCTLAssign(first, o->index);
    return;
  }
  const bool wanted = o->position == 0 ? manualgoalie(side) : controllersof(side) < skatersonice(side);
  if (!wanted) return;
  const int slot = AIFreeControllerSlot(side);
  if (slot >= 0) matchparts.PCTLAssign(slot, o->index);
}

// The goalie back to his net at a stoppage (his side no longer pulls him).
void goalieback(GameObject* o) {
  o->inslot = -1;
  o->inposition = -1;
  AISetObjective(o, kObjGoalie);
  AIPushObjective(o, kObjGotoFaceoff);
}

// The seated player leaves the object to the incoming one.
void benchexchange(GameObject* o) {
  const int side = GOSide(*o);
  TeamInGame& team = teamingame[side];
  if (o->rosterslot < 20) {
    int16_t& state = team.rosterstate[o->rosterslot];
    if (state == 0 || state == kRosterOnIce) state = kRosterBench;
  }
  const int incoming = o->inslot;
  if (positionfits(incoming, o->inposition)) o->position = o->inposition;
  AIResetToPosition(o);
  if (playstopped()) AIPushObjective(o, kObjGotoFaceoff);
  if (incoming >= 0 && incoming < 20) matchparts.LUAssignRosterPlayer(o, incoming);
  o->inslot = -1;
  o->inposition = -1;
  clearbits(o->flags3, kObjFlags3ChangeBits);
}

// The shootout's benched shooter waits seated: nothing comes on for him.
void shootoutseat(GameObject* o) {
  o->inslot = -1;
  o->inposition = -1;
  AIPushObjective(o, kObjNothing);
  setbits(motionof(o).flags1, kMotion1Settled);
  o->arrival = -100;
  setbits(o->flags2, kObjFlags2Leaving);
}

}  // namespace

// ---- shared steps --------------------------------------------------------------------

void AIBenchDoorTarget(GameObject* o, float approach) {
  if (!hasrecords(o)) return;
  steerto(o, kAIBenchDoorX, AIBenchDoorZ(GOSide(*o)), kFacingMinusX, 0.0f, 0, 0.0f, approach);
}

int AIFreeControllerSlot(int side) {
  for (int s = 0; s < 12; ++s)
    if (matchstate.ctrlslotstate[s] == side + 1 && matchstate.ctrlobject[s] < 0) return s;
  const int sent = PCTLSentOffSlot(side);
  return goodslot(sent) && matchstate.ctrlslotstate[sent] == side + 1 ? sent : -1;
}

int AIKeepGoaliePulled(int side) {
  if (side < 0 || side > 1) return 0;
  if (matchstate.period != 2 || matchstate.secondsleft > 60) return 0;
  if (controllersof(side) > 0) return 0;
  const int behind = teamingame[1 - side].score - teamingame[side].score;
  if (behind < 1 || behind > 2) return 0;
  const bool attacksplusz = (gameobjects[side * 6].flags1 & kObjDefendsMinusZ) != 0;
  const int32_t z = attacksplusz ? matchstate.faceoffz : -matchstate.faceoffz;
  return z >= 0 ? 1 : 0;
}

void AIAnthemPlace(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  setbits(o->flags1, kObjFlags1OffIce);
  setbits(o->flags2, kObjFlags2AwayFromPlay);
  PAResetRootMotion(&motionof(o));
  PAPlayAnim(o, 539, kAnimLoop, 1.0f, 0, 0, 0);
  putat(o, -3000.0f, static_cast<float>(o->index) * 480.0f - 2880.0f);
  PASteerHold(o);
  PASteerAngles(o);
}

// ---- the bench -----------------------------------------------------------------------

void AIObjBench(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  if (busy(o)) return;
  // A shootout's goalie sent off from his net keeps his goal flags current
  // on the way: the flags his objective left set (near his goal) hold his
  // skating to a stop, and he stood there for good while the next shot's
  // set-up waited for him to arrive.
  if (o->position == 0 && shootout()) GKCreaseFlags(o);
  if (carries(o)) {
    matchparts.PUCKMakeLoose();
    o->countdown = 120;
    setbits(motionof(o).flags1, kMotion1IgnorePuck);
  }
  if (o->flags3 & kObjFlags3Benched) {
    if (shootout()) shootoutseat(o);
    else benchexchange(o);
    return;
  }
  if (AIPreObjective(o)) return;
  const float approach = playstopped() ? 50.0f : 120.0f;
  if ((o->flags2 & kObjFlags2Penalised) || (matchstate.situationflags & 0x01)) {
    if (entered(o)) AIBenchDoorTarget(o, approach);
    AIDeadPlayIdle(o);
    return;
  }
  if (o->position == 0 && playstopped() && goaliepulled(GOSide(*o)) && !AIKeepGoaliePulled(GOSide(*o))) {
    goalieback(o);
    return;
  }
  if (entered(o)) {
    clearentered(o);
    AIBenchDoorTarget(o, approach);
  }
  if (o->inslot >= 0 && o->inslot == static_cast<int8_t>(o->rosterslot)) {
    // The change was called off: he plays on.
    clearbits(o->flags2, kObjFlags2Leaving);
    if (positionfits(o->rosterslot, o->inposition)) o->position = o->inposition;
    AIResetToPosition(o);
    o->inslot = -1;
    o->inposition = -1;
    return;
  }
  if (arrivedatdoor(o, 144.0f, 96.0f)) sitonbench(o);
}

void AIObjEBen(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  if (entered(o)) {
    clearentered(o);
    const int32_t z = GOSide(*o) ? 144 * (o->index - 5) : 144 * (-o->index - 1);
    putat(o, kAIBenchStepOutX, static_cast<float>(z));
    o->facing = kFacingPlusX;
    steerto(o, kAIBenchFirstTargetX, z, kFacingPlusX, 12.0f, kFacingPlusX, 50.0f, 100.0f);
    clearbits(o->flags1, kObjFlags1Bit4);
    ACTStepOntoIce(o);
    return;
  }
  clearbits(o->flags1, kObjFlags1OffIce);
  if (!playstopped()) clearbits(o->flags2, kObjFlags2AwayFromPlay);
  clearbits(o->flags2, kObjFlags2Leaving);
  AIPopObjective(o);
  if (o->position == 6) EVExtraAttackerOn(o);
  bindonentry(o);
}

void AIObjGameMiscon(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  if (entered(o)) {
    clearentered(o);
    clearbits(o->flags3, kObjFlags3Benched);
    setbits(o->flags2, kObjFlags2Leaving);
    AIBenchDoorTarget(o, 50.0f);
  }
  if (o->flags3 & kObjFlags3Benched) {
    // Off the ice: out of every unit for the rest of the game.
    if (matchstate.period >= 0 && matchstate.period <= 3 && !gameover() && o->rosterslot < 20)
      matchparts.LINERemovePlayer(GOSide(*o), o->rosterslot);
    clearbits(o->flags2, kObjFlags2Penalised);
    AISetObjective(o, kObjInitPer);
    AIAnthemPlace(o);
    return;
  }
  if (human(o) && goodslot(o->controller)) PCTLPickPlayer(o, o->controller);
  if (arrivedatdoor(o, 96.0f, 96.0f)) sitonbench(o);
}

// ---- the penalty box -----------------------------------------------------------------

void AIEnterBox(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  const int side = GOSide(*o);
  setbits(o->flags1, kObjFlags1OffIce);
  matchparts.PCTLSetSlot(o, -1);
  clearbits(o->flags2, kObjFlags2Penalised);
  TeamInGame& team = teamingame[side];
  if (team.onice > 4) --team.onice;
  AISetObjective(o, kObjDoPen);
  // He takes his seat in the queue once, however he got here.
  if (o->rosterslot == kBoxNone || PBOXFind(side, o->rosterslot) < 0) PBOXAdd(o);
  ARENASetDoor(ARENABoxDoor(side), 1);
  effect(o, kAIDoorOpenEffect);
  putat(o, static_cast<float>(kAIBoxSeatX), static_cast<float>(AIBoxZ(side)));
  o->facing = kFacingPlusX;
  ACTSitInBox(o);
}

void AIObjPenalty(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  const GameObject& ref = gameobjects[kReferee];
  ACTSetLookAngle(o, directionto(o, ref.x, ref.z));
  const int side = GOSide(*o);
  const int32_t boxz = AIBoxZ(side);
  if (entered(o)) {
    clearbits(o->flags1, kObjEntered | kObjFlags1OffIce);
    setbits(o->flags2, kObjFlags2Leaving | kObjFlags2AwayFromPlay);
    if (human(o)) matchparts.PCTLSetSlot(o, -1);
    ACTStartPenaltyReaction(o);
    steerto(o, kAIBoxApproachX, boxz, kFacingPlusX, 0.0f, 0, 0.0f, 50.0f);
    face(o, 1, 1, 0);
    o->objwork1 = 0;
    return;
  }
  // The box counter: seated at the latest when it reaches the limit, so a
  // player who cannot reach the box is not left on the ice. A counter
  // restored from stored bytes beyond the limit seats him at once.
  o->objwork1 = o->objwork1 < kAIBoxEntryTicks ? o->objwork1 + 1 : kAIBoxEntryTicks;
  if (o->objwork1 >= kAIBoxEntryTicks) {
    AIEnterBox(o);
    return;
  }
  if (busy(o)) return;
  if (near(o, static_cast<float>(kAIBoxSeatX), static_cast<float>(boxz), 96.0f, 96.0f)) {
    AIEnterBox(o);
    return;
  }
  ObjSteering& st = steerof(o);
  if (st.tx == kAIBoxApproachX &&
      near(o, static_cast<float>(kAIBoxApproachX), static_cast<float>(boxz), 144.0f, 96.0f)) {
    setbits(o->flags1, kObjFlags1OffIce);
    st.tx = kAIBoxSeatX;
    st.tz = boxz;
  }
}

void AIObjDoPen(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  if (busy(o) || !entered(o)) return;
  // Once, when the sit-down is over.
  clearentered(o);
  const int side = GOSide(*o);
  ARENASetDoor(ARENABoxDoor(side), 0);
  effect(o, kAIDoorCloseEffect);
  uint8_t& count = matchstate.boxcount[side];
  if (count < kBoxSeats) ++count;
  PASteerHold(o);
  o->position = -1;
}

void AIObjEPen(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  const int side = GOSide(*o);
  if (entered(o)) {
    clearbits(o->flags1, kObjEntered | kObjFlags1OffIce);
    setbits(o->flags1, kObjFlags1OffIce);
    setbits(o->flags2, kObjFlags2Leaving | kObjFlags2AwayFromPlay);
    clearbits(o->flags1, kObjFlags1Bit4);
    const ArenaPoint exit = ARENAItemPos(side, 2);
    putat(o, exit.x + 40.0f, exit.z);
    steerto(o, kAIBoxLeaveTargetX, o->iz, kFacingMinusX, 24.0f, kFacingMinusX, 50.0f, 100.0f);
    matchparts.PBOXRemove(o);
    uint8_t& count = matchstate.boxcount[side];
    if (count > kBoxSeats) count = kBoxSeats;
    if (count > 0) --count;
    ARENASetDoor(ARENABoxDoor(side), 1);
    effect(o, kAIDoorOpenEffect);
    o->facing = kFacingMinusX;
    ACTLeaveBox(o);
    return;
  }
  o->inslot = -1;
  o->inposition = -1;
  matchparts.PCTLSetSlot(o, -1);
  clearbits(o->flags1, kObjFlags1OffIce);
  clearbits(o->flags2, kObjFlags2Leaving | kObjFlags2AwayFromPlay);
  AIPopObjective(o);
  ARENASetDoor(ARENABoxDoor(side), 0);
  effect(o, kAIDoorCloseEffect);
  // A side that has a controller for every player on the ice again gives
  // him the spare one; back at full strength it forgets the sent-off slot.
  TeamInGame& team = teamingame[side];
  const int onice = team.onice - (manualgoalie(side) ? 0 : 1);
  if (controllersof(side) > 0 && controllersof(side) >= onice) {
    const int slot = AIFreeControllerSlot(side);
    if (slot >= 0) PCTLPickPlayer(o, slot);
  }
  if (team.onice > 5) matchstate.ctrlpenwork[side] = -1;
}
