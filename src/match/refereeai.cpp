#include "match/refereeai.h"

#include <cmath>
#include <cstdlib>

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "ai/objectives.h"
#include "arena/arena.h"
#include "cmn/maths.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/referee.h"
#include "match/rules.h"

namespace {

// First flag byte bit 2, second flag byte bit 5, third flag byte bits 1
// (arm raised) and 4 (signalled or sent the players away in this stoppage).
constexpr uint8_t kFlags1Bit2 = 0x04;
constexpr uint8_t kFlags2Bit5 = 0x20;
constexpr uint8_t kArmRaised = 0x02;
constexpr uint8_t kActedOut = 0x10;

constexpr int32_t kArrived = 96;

bool busy(const GameObject& r) { return (r.flags1 & kObjBusy) != 0; }

// True on the objective's first tick; clears the entered flag.
bool enter(GameObject& r) {
  if (!(r.flags1 & kObjEntered)) return false;
  r.flags1 = static_cast<uint8_t>(r.flags1 & ~kObjEntered);
  return true;
}

ObjSteering& steering(const GameObject& r) { return objsteering[r.index & 15]; }

// Target point, speed, heading target and turn rate of the steering record
// (the turn rate is kept in its float at offset 20, the steering speed
// factor in the one at offset 8).
void target(GameObject& r, int32_t x, int32_t z, float speed, int32_t heading, float turnrate) {
  ObjSteering& st = steering(r);
  st.tx = x;
  st.tz = z;
  st.targetspeed = speed;
  st.headingtarget = static_cast<int16_t>(heading);
  st.aiwork20 = turnrate;
  PASetSkateSpeed(&r);
}

bool arrived(const GameObject& r) {
  const ObjSteering& st = steering(r);
  return std::abs(r.ix - st.tx) < kArrived && std::abs(r.iz - st.tz) < kArrived;
}

void armdown(GameObject& r) { r.flags3 = static_cast<uint8_t>(r.flags3 & ~kArmRaised); }

// The announcer's goal call the referee owes (his object byte 159, which
// only shooters use otherwise): set when he starts pointing at the goal,
// cleared when the call is queued. Kept in his stored object so a replay
// keyframe or a saved game carries it.
constexpr uint8_t kGoalCallOwed = 1;

uint8_t& goalcallowed(GameObject& r) { return r.unused159; }

void queueowedcall(GameObject& r) {
  if (goalcallowed(r) != kGoalCallOwed) return;
  goalcallowed(r) = 0;
  matchparts.EVScheduleGoalCall();
}

bool clockatzero() { return matchstate.secondsleft == 0 && matchstate.tickcountdown == 0; }

// The stoppage needs no referee sequence: an injury stoppage runs, the
// clock shows 0:00, or a decided overtime. The puck goes to its face-off
// set-up and the referee waits for the drop. A penalty shot set up at 0:00
// still needs him: he fetches the puck and runs the shot (the clock stands
// still during it, and the period ends after it).
bool nosequence() {
  const bool decidedovertime = matchstate.period == 3 && teamingame[0].score != teamingame[1].score;
  const bool horn = clockatzero() && !matchstate.penshotsetup;
  return matchstate.injurystoppage != 0 || horn || decidedovertime;
}

void skipsequence(GameObject& r) {
  AISetObjective(&gameobjects[kPuck], kObjPFaceof);
  AISetObjective(&r, kObjRefFaceoff);
  matchstate.stoppagework = -1;
}

void sendplayers() {
  if (PGGameMode() == kModeShootout) matchparts.LUShootoutNext();
  else AISendToFaceoffOrBench();
}

bool morepending() { return matchstate.penaltywork243 != 0; }

GameObject& puck() { return gameobjects[kPuck]; }

// The puck lies in a goal: behind a goal line between the posts.
bool puckinsidenet(const GameObject& p) { return std::abs(p.ix) <= 192 && std::abs(p.iz) > 4272; }

// The referee can reach the puck: within his reach in x and z, low enough.
bool canreach(const GameObject& r, const GameObject& p) {
  return std::abs(r.ix - p.ix) < kArrived && std::abs(r.iz - p.iz) < kArrived && p.iy < 96;
}

void takepuck(GameObject& r) {
  GameObject& p = puck();
  p.carrier = kReferee;
  p.speed = 0.0f;
  p.iy = 192;
  p.y = 192.0f;
  ARENAFlareOff();
  AISetObjective(&r, kObjRefGotoFaceoffCode);
}

}  // namespace

void AIObjRefNorm(GameObject* r) {
  if (!r || busy(*r)) return;
  enter(*r);
  if (clockatzero()) return;
  const GameObject& p = puck();
  ObjSteering& st = steering(*r);
  float speed = 0.0f;
  int32_t heading = st.headingtarget;
  if (std::fabs(p.vz) >= 0.0001f) {
    speed = std::fabs(p.vz);
    heading = p.vz > 0 ? 0 : 0x8000;
  }
  int32_t tx = r->x > 0 ? 1944 : -1944;
  const bool forward = p.vz > 0;
  int32_t tz = forward ? p.iz - 720 : p.iz + 720;
  // Already that far behind the play: he holds his line.
  if ((forward && r->iz <= tz) || (!forward && r->iz >= tz)) {
    tz = r->iz;
    speed = 0.0f;
  }
  if (r->countdown > 0) {
    tx = r->ix;
    tz = r->iz;
  }
  if (tz > 3840) tz = 3840;
  if (tz < -3840) tz = -3840;
  target(*r, tx, tz, speed, heading, 100.0f);
  st.aiwork8 = 10.0f;
  RULRefereeEyes();
  ACTDodgePuck(r);
  st.headingtarget = static_cast<int16_t>(fixatan2(p.ix - r->ix, p.iz - r->iz));
}

void AIObjRefGotoFaceoff(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    RULRefereeEyes();
    const int32_t fx = matchstate.faceoffx;
    target(*r, fx <= 0 ? fx - 144 : fx + 144, matchstate.faceoffz, 0.0f, fx <= 0 ? 0x4000 : 0xC000, 125.0f);
    armdown(*r);
    puck().carrier = kReferee;
  }
  if (PGGameMode() == kModeShootout && matchstate.shootoutcounter <= -20) return;
  if (matchstate.penshotsetup) {
    AISetObjective(r, kObjRefPenShot);
    return;
  }
  if (GFCanFaceoff()) {
    const ObjSteering& st = steering(*r);
    r->ix = st.tx;
    r->iz = st.tz;
    r->x = static_cast<float>(st.tx);
    r->z = static_cast<float>(st.tz);
  }
  if (arrived(*r)) {
    AISetObjective(r, kObjRefFaceoff);
    matchstate.stoppagework = -1;
  }
}

void AIObjRefFaceoff(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    ACTRefFaceoffAnim(r);
    armdown(*r);
    ARENAFlareOff();
    RULRefereeEyes();
    r->flags1 = static_cast<uint8_t>(r->flags1 & ~kFlags1Bit2);
    r->flags2 = static_cast<uint8_t>(r->flags2 & ~kFlags2Bit5);
    r->flags3 = static_cast<uint8_t>(r->flags3 & ~kActedOut);
    r->countdown = GMRandom(1000) / 2;
  }
  if (matchstate.injurystoppage != 0 || clockatzero()) return;
  r->countdown -= 1;
  if (r->countdown < 0) {
    // The draw keeps the random sequence of the referee's idle fidgets.
    (void)GMRandom(3);
    r->countdown = GMRandom(1000) / 2;
  }
}

void AIObjRefPickup(GameObject* r) {
  if (!r || busy(*r)) return;
  if (evannouncehold >= 0) return;
  GameObject& p = puck();
  if (std::abs(p.ix) > 2040 || std::abs(p.iz) > 4800) {
    AISetObjective(r, kObjRefGetNewPuck);
    return;
  }
  if (enter(*r)) {
    if (nosequence()) {
      skipsequence(*r);
      return;
    }
    matchparts.EVFlashFaceoff();
    r->countdown = 0;
    matchstate.stoppagework = 1;
    sendplayers();
    armdown(*r);
    r->flags3 = static_cast<uint8_t>(r->flags3 | kActedOut);
  }
  if (p.carrier >= 0 && p.carrier < 12) {
    GameObject& holder = gameobjects[p.carrier];
    if (holder.position == 0) {
      p.speed = 0.0f;
      p.vx = p.vy = p.vz = 0.0f;
    }
    p.carrier = -1;
    if (AITopObjective(&p) == kObjPNorm) AISetObjective(&p, kObjPuckNothing);
  }
  if (r->countdown >= kRefPickupGiveUp) {
    takepuck(*r);
    return;
  }
  int32_t tx;
  int32_t tz;
  if (puckinsidenet(p)) {
    tx = p.ix;
    tz = p.iz < 0 ? -4224 : 4224;
  } else {
    tx = p.ix + p.ivx / 4096;
    tz = p.iz + p.ivz / 4096;
  }
  if (canreach(*r, p)) {
    p.speed = 0.0f;
    p.carrier = -1;
    r->speed = 0.0f;
    ACTRefPickupAnim(r);
    return;
  }
  r->countdown += 2;
  // The new target only when it lies nearer the puck than the referee.
  const int64_t topuck = std::llabs(static_cast<int64_t>(tx) - p.ix) + std::llabs(static_cast<int64_t>(tz) - p.iz);
  const int64_t toref = std::llabs(static_cast<int64_t>(tx) - r->ix) + std::llabs(static_cast<int64_t>(tz) - r->iz);
  if (topuck <= toref) target(*r, tx, tz, p.speed, p.direction, 125.0f);
  AIFacePuckCarrier(r);
}

void AIObjRefGetNewPuck(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    if (nosequence()) {
      skipsequence(*r);
      return;
    }
    target(*r, 2040, 0, 0.0f, 0x4000, 125.0f);
    matchstate.stoppagework = 1;
    if (!(r->flags3 & kActedOut)) {
      sendplayers();
      armdown(*r);
    }
  }
  const MotionRecord* motion = GOMotion(*r);
  const int moveangle = motion ? motion->moveerror : 0;
  if (arrived(*r) && moveangle >= -2729 && moveangle <= 2729) {
    r->speed = 0.0f;
    ACTRefNewPuckAnim(r);
  }
}

void AIObjRefCallPenalty(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    if (matchstate.stoppagetype < kStopFirstPenalty) {
      AISetObjective(r, kObjRefPickup);
      return;
    }
    target(*r, 1896, 0, 0.0f, 0xC000, 125.0f);
    armdown(*r);
    r->flags3 = static_cast<uint8_t>(r->flags3 & ~kActedOut);
  }
  if ((matchstate.playflags & kPlayGameOver) && matchstate.stoppagetype == kStopGameEnd) return;
  if (!arrived(*r)) return;
  r->speed = 0.0f;
  if (!(r->flags3 & kActedOut)) {
    r->flags3 = static_cast<uint8_t>(r->flags3 | kActedOut);
    ACTRefSignal(r, matchstate.stoppagetype);
    return;
  }
  if (!morepending()) AISetObjective(r, kObjRefPickup);
}

void AIObjRefPointGoal(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    matchparts.EVGoalAnnouncement();
    r->flags2 = static_cast<uint8_t>(r->flags2 | kFlags2Bit5);
    const int32_t tx = r->x > 0 ? 384 : -384;
    target(*r, tx, puck().z > 0 ? 4272 : -4272, 0.0f, fixatan2(-tx, 0), 125.0f);
    goalcallowed(*r) = kGoalCallOwed;
  }
  if (!arrived(*r)) return;
  r->speed = 0.0f;
  ACTRefPointGoalAnim(r);
  if (!morepending()) AISetObjective(r, kObjRefPickup);
  // Once per goal: while more calls are pending he stays here and points
  // again after the animation, without a second call.
  queueowedcall(*r);
}

void AIRefQueueOwedGoalCall(GameObject* r) {
  if (r) queueowedcall(*r);
}

void AIRefSettleGoalCall(GameObject* r) {
  if (r && AITopObjective(r) != kObjRefPointGoalCode) queueowedcall(*r);
}

bool AIRefOwesGoalCall(const GameObject* r) { return r && r->unused159 == kGoalCallOwed; }

void AIObjRefPenShot(GameObject* r) {
  if (!r || busy(*r)) return;
  if (enter(*r)) {
    RULRefereeEyes();
    r->flags2 = static_cast<uint8_t>(r->flags2 | kFlags2Bit5);
    target(*r, 0, 0, 0.0f, r->ix >= 0 ? 0xC000 : 0x4000, 100.0f);
    steering(*r).aiwork8 = 0.0f;
    r->countdown = 0;
  }
  if (matchstate.penshooter == -1) {
    AISetObjective(r, kObjRefPickup);
    return;
  }
  if (r->countdown == 100) return;
  if (r->countdown == 1) {
    r->countdown = 2;
    GameObject& p = puck();
    p.carrier = -1;
    p.ix = p.iy = p.iz = 0;
    p.x = p.y = p.z = 0.0f;
    p.speed = 0.0f;
    ARENAFlareOn();
    target(*r, 1944, 0, 0.0f, 0xC000, 100.0f);
    return;
  }
  if (!arrived(*r)) return;
  if (r->countdown == 0) {
    r->countdown = 1;
    matchstate.stoppagework = 0;
    r->speed = 0.0f;
    return;
  }
  if (AIPlayersSettled()) {
    matchparts.EVWhistleLive();
    r->countdown = 100;
    matchstate.stoppagework = -1;
    r->flags3 = static_cast<uint8_t>(r->flags3 & ~kActedOut);
  }
}
