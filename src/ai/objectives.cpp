#include "ai/objectives.h"

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/faceoff.h"
#include "ai/skating.h"
#include "ai/stoppage.h"
#include "ai/teamai.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/refereeai.h"

namespace {

// Flag bits of the line-change code.
constexpr uint8_t kFlags1Changing = 0x04;    // first flag byte bit 2
constexpr uint8_t kFlags2Leaving = 0x04;     // second flag byte bit 2: leaving for the bench
constexpr uint8_t kFlags2Penalised = 0x10;   // second flag byte bit 4: called for a penalty
constexpr uint8_t kFlags3ChangeBits = 0x18;  // third flag byte bits 3 and 4

constexpr bool slotused(int code) {
  return (code >= 0 && code <= 30) || (code >= 32 && code <= 34) || (code >= 48 && code <= 56) ||
         (code >= 64 && code <= 69);
}

constexpr std::array<AIObjectiveHandler, kObjectiveSlots> makedefaults() {
  std::array<AIObjectiveHandler, kObjectiveSlots> t{};
  // Empty slots keep a handler that does nothing; the dispatch never
  // reaches them (AIObjectiveSlotUsed).
  for (AIObjectiveHandler& h : t) h = AIObjStandIn;
  t[0] = AIObjNothing;
  t[1] = AIObjInitPer;
  t[2] = AIObjGoalie;
  t[3] = AIObjDefD;
  t[4] = AIObjWingD;
  t[5] = AIObjCenterD;
  t[6] = AIObjGotoFaceoff;
  t[7] = AIObjFaceoff;
  t[8] = AIObjFaceoffPlayer;
  t[9] = AIObjPuckC;
  t[10] = AIObjNearest;
  t[11] = AIObjDefO;
  t[12] = AIObjWingO;
  t[13] = AIObjCenterO;
  t[14] = AIObjPRec;
  t[15] = AIObjCoverO;
  t[16] = AIObjCoverD;
  t[17] = AIObjShoot;
  t[18] = AIObjPenalty;
  t[19] = AIObjDoPen;
  t[20] = AIObjEPen;
  t[21] = AIObjBenchWait;
  t[22] = AIObjEBen;
  t[23] = AIObjBench;
  t[24] = AIObjScore;
  t[25] = AIObjPenShotWait;
  t[26] = AIObjGameMiscon;
  t[27] = AIObjBreakaway;
  t[28] = AIObjFight;
  t[29] = AIObjFightWatch;
  t[30] = AIObjAnthem;
  t[32] = AIObjCupBearer;
  t[33] = AIObjCupFollow;
  t[34] = AIObjDeflector;
  t[48] = AIObjNothing;
  t[49] = AIObjRefNorm;
  t[50] = AIObjRefGotoFaceoff;
  t[51] = AIObjRefFaceoff;
  t[52] = AIObjRefPickup;
  t[53] = AIObjRefGetNewPuck;
  t[54] = AIObjRefCallPenalty;
  t[55] = AIObjRefPointGoal;
  t[56] = AIObjRefPenShot;
  t[64] = AIObjNothing;
  t[65] = AIObjPNorm;
  t[66] = AIObjPFaceof;
  t[67] = AIObjPFaceof2;
  t[68] = AIObjPCupControl;
  t[69] = AIObjPOffPlay;
  return t;
}

void setentered(GameObject* o) { o->flags1 = static_cast<uint8_t>(o->flags1 | kObjEntered); }
bool entered(const GameObject* o) { return (o->flags1 & kObjEntered) != 0; }
bool human(const GameObject* o) { return (o->flags1 & kObjHuman) != 0; }
bool busy(const GameObject* o) { return (o->flags1 & kObjBusy) != 0; }
bool playdead() { return (matchstate.playflags & kPlayStopped) != 0; }
int sideof(const GameObject* o) { return GOSide(*o); }
bool carriespuck(const GameObject* o) { return gameobjects[kPuck].carrier == static_cast<int8_t>(o->index); }

// The period clock has not started: its full length left and no tick of
// the first second gone.
bool periodnotstarted() {
  return matchstate.secondsleft == matchstate.periodlength && matchstate.tickcountdown == 0;
}

int16_t lineuphold(const GameObject* o) { return matchstate.anthemwork[sideof(o) & 1]; }

// A goalie slot (18, 19) takes only position 0; any other slot only a
// skater's position.
bool positionfits(int slot, int position) {
  const bool goalieslot = slot == 18 || slot == 19;
  return goalieslot ? position == 0 : position != 0;
}

// Hands the person's controller of a skater who is leaving to the team-mate
// the controller mapping picks; when he still holds it, the slot lets him go.
void handovercontroller(GameObject* o) {
  const int slot = o->controller;
  if (slot < 0 || slot >= 12) return;
  const int side = slot > 5 ? 1 : 0;
  matchparts.PCTLAssign(slot, matchparts.CMAPNearestPlayer(side));
  if (o->controller >= 0) matchparts.PCTLAssign(slot, -1);
}

// A computer skater told to stop: no steering input, the hold rule; the
// burst cooldown keeps his approach speed.
void steerstop(GameObject* o) {
  if (o->position == 0 || !GOSteering(*o)) return;
  ObjSteering& st = *GOSteering(*o);
  if (o->shortcountdown <= 0) st.approachspeed = 0.0f;
  AISetHoldFlag(o);
}

}  // namespace

extern constexpr std::array<AIObjectiveHandler, kObjectiveSlots> objectivetabledefaults = makedefaults();
constinit std::array<AIObjectiveHandler, kObjectiveSlots> objectivetable = objectivetabledefaults;

// The team AI's analysis values go back with the table: both are the AI's
// per-match state outside the stored blocks.
void AIObjectivesResetState() {
  objectivetable = objectivetabledefaults;
  AITeamResetState();
}

bool AIObjectiveSlotUsed(int code) { return slotused(code); }

int AITopObjective(const GameObject* o) { return o ? o->objcodes[o->objindex & 7] : 0; }

void AIRunObjective(GameObject* o, int code) {
  CallTrace("Objective", o ? static_cast<int>(o->index) : -1);
  // Codes come from the stored objects: code 0, an empty slot or a value
  // outside the table runs nothing.
  if (!o || code == 0 || !slotused(code)) return;
  objectivetable[static_cast<size_t>(code)](o);
}

void AISetObjective(GameObject* o, int code) {
  if (!o) return;
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  setentered(o);
}

void AIPushObjective(GameObject* o, int code) {
  CallTrace("AIPushObjective", o ? static_cast<int>(o->index) : -1);
  if (!o) return;
  // A code already on top is not pushed again, only restarted.
  if (o->objcodes[o->objindex & 7] != static_cast<int8_t>(code))
    o->objindex = static_cast<uint8_t>((o->objindex - 1) & 7);
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  setentered(o);
}

void AIPopObjective(GameObject* o) {
  if (!o) return;
  o->objindex = static_cast<uint8_t>((o->objindex + 1) & 7);
  setentered(o);
}

int AISwapRole(GameObject* o, int role) {
  if (!o) return -1;
  const int self = o->index;
  if (o->acting == role) return self;
  if (self >= 12) return self;
  const int side = self >= kAwayFirst ? 1 : 0;
  const int first = side * 6;
  const int old = o->acting;
  TeamAIRecord& rec = AITeamRecord(side);
  // The map has six entries (roles 0-5): the extra attacker's role 6 and a
  // negative acting position have none.
  auto setmap = [&rec](int r, int object) {
    if (r >= 0 && r < 6) rec.rolemap[static_cast<size_t>(r)] = static_cast<uint8_t>(object);
  };
  int swapped = self;
  for (int n = first; n < first + 6; ++n) {
    GameObject& mate = gameobjects[n];
    if (n == self || mate.acting != role) continue;
    mate.acting = static_cast<int16_t>(old);
    setmap(old, n);
    swapped = n;
    break;
  }
  o->acting = static_cast<int16_t>(role);
  setmap(role, self);
  return swapped;
}

void AIResetToPosition(GameObject* o) {
  if (!o || o->position < 0 || o->position > 6) return;
  const int covered = o->covered;
  if (covered >= 0) {
    AISwapRole(o, o->position);
    if (covered < 12) gameobjects[covered].covered = -1;
    o->covered = -1;
  }
  AISwapRole(o, o->position);
  AISetObjective(o, defaultobjectivebyposition[static_cast<size_t>(o->position)]);
}

int AIPreObjective(GameObject* o) {
  if (!o) return 0;
  MatchState& ms = matchstate;
  // 1. A player called for a penalty waits for the whistle's work.
  if (o->flags2 & kFlags2Penalised) return 0;
  // 2. A person's skater with a change pending hands his controller over
  //    and then goes like any other; with none pending he plays on.
  if (!playdead() && o->position > 0 && human(o)) {
    if (o->inslot < 0 && o->inposition < 0) return 0;
    handovercontroller(o);
  }
  // 3-4. The penalty shot's shooter, and the celebration or the step onto
  //      the ice after a penalty shot, are left alone.
  if (ms.penshooter == o->index) return 0;
  const int top = AITopObjective(o);
  if (ms.penshottaken != 0 && (top == kObjScore || top == kObjEBen)) return 0;
  // 5. No change pending.
  if (o->inslot < 0 && o->inposition < 0) return 0;
  // 6. Before the period clock runs, the players already placed for the
  //    opening and a line-up held by the anthem stay.
  if (periodnotstarted()) {
    if (o->inposition == o->position && o->inslot == static_cast<int8_t>(o->rosterslot) &&
        top == kObjGotoFaceoff)
      return 0;
    if (lineuphold(o) != 0 && top == kObjInitPer) return 0;
  }
  // 7. The same person, at most a new position.
  const bool penshotwait = ms.penshottaken != 0 && (top == kObjInitPer || top == kObjPenShotWait);
  if (o->inslot == static_cast<int8_t>(o->rosterslot) && !penshotwait) {
    o->flags2 = static_cast<uint8_t>(o->flags2 & ~kFlags2Leaving);
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kFlags1Changing);
    if (o->inposition >= 0 && positionfits(o->rosterslot, o->inposition)) o->position = o->inposition;
    AIResetToPosition(o);
    if (playdead() && !periodnotstarted()) {
      o->flags3 = static_cast<uint8_t>(o->flags3 & ~kFlags3ChangeBits);
      AIPushObjective(o, o->position > 0 && lineuphold(o) != 0 ? kObjBenchWait : kObjGotoFaceoff);
    }
    o->inslot = -1;
    o->inposition = -1;
    return 1;
  }
  // 8. A new person takes the object: the player goes to the bench, except
  //    a carrier, who plays on until he loses the puck.
  if (top == kObjBench || carriespuck(o)) return 0;
  o->flags2 = static_cast<uint8_t>(o->flags2 | kFlags2Leaving);
  o->flags3 = static_cast<uint8_t>(o->flags3 & ~kFlags3ChangeBits);
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kFlags1Changing);
  AISetObjective(o, kObjBench);
  return 1;
}

void AIDeadPlayIdle(GameObject* o) {
  if (!o || o->index >= kNumAnimated) return;
  ObjSteering* st = GOSteering(*o);
  if (entered(o)) {
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjEntered);
    if (st) st->lookoffset = 0;
  }
  if (busy(o) || human(o)) return;
  steerstop(o);
  if (st) {
    st->aiwork8 = 0.0f;
    st->inputheading = 0;
  }
  if (o->flags2 & kFlags2Penalised) {
    const GameObject& ref = gameobjects[kReferee];
    const int16_t toward = static_cast<int16_t>(
        fixatan2(static_cast<int32_t>(ref.x - o->x), static_cast<int32_t>(ref.z - o->z)));
    if (st) st->headingtarget = toward;
    ACTSetLookAngle(o, toward);
  }
  if (carriespuck(o)) return;
  if (PGGameMode() == kModeShootout && AITopObjective(o) == kObjBreakaway) return;
  const GameObject& puck = gameobjects[kPuck];
  if (AITopObjective(&puck) == kObjPFaceof2 && entered(&puck)) {
    const MotionRecord* m = GOMotion(*o);
    if (o->speed != 0.0f || (m && m->moveerror != 0)) return;
  }
  if (GMRandom(60) == 0) ACTStartStoppageIdle(o);
}

void AIObjNothing(GameObject* o) {
  if (o && o->index == kPuck) PKStopSpin(o);
}
