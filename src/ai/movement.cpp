// Movement states: each tick the steering target becomes steering angles
// and distances (PASteerAngles, with board avoidance and the follow point)
// and one of the movement states (PADecideState).
#include "ai/movement.h"

#include <algorithm>
#include <cmath>

#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "match/matchparts.h"

using namespace movement;

namespace {

constexpr float kNear = 48.0f;        // arrived
constexpr float kClose = 240.0f;      // a short way
constexpr float kMiddle = 384.0f;
constexpr float kGlideFar = 720.0f;   // far enough to glide
constexpr float kFollowNear = 240.0f;
constexpr float kFollowFar = 960.0f;
constexpr float kFollowFarther = 1920.0f;

constexpr int32_t kQuarter = 0x4000;
constexpr int32_t kEighth = 8192;
constexpr int32_t kWide = 0x6000;

// Speed above which the moves are "at speed", and a slow skater's speed.
constexpr float kFast = 12.0f;
constexpr float kSlow = 6.0f;

bool beyondlimit(const GameObject* o, float d) { return d > steerof(o).speedlimit; }

// The head is a locomotion animation that the window table would let go.
bool interruptible(const GameObject* o) {
  const ANIMSTAT* head = headof(o);
  if (!head || !PAIsLocomotionAnim(head->animid)) return false;
  return (head->flags & kAnimFinished) || PAWindowAllows(o, head->animid, head->frame);
}

// The facing the heading error is measured from: reversed while skating
// backward.
int16_t errorbase(const GameObject* o) { return backward(o) ? angle16(o->facing + 0x8000) : o->facing; }

// Heading, move and turn errors from the motion record's heading target,
// with board avoidance between the first and the others.
void errors(GameObject* o, int16_t totarget) {
  MotionRecord& m = motionof(o);
  m.headingerror = angle16(m.headingtarget - errorbase(o));
  PAAvoidBoards(o);
  m.moveerror = angle16(totarget - o->facing);
  m.turnerror = angle16(m.headingtarget - o->direction);
}

// The nominal speed of the hard turn.
float nominalspeed() { return ANInfoNominalSpeed(ANMakeId(ANCAT_SKATE, 42)); }

int32_t byturn(const GameObject* o) { return PAStateByTurn(o); }

int32_t glideorskate(float d, float v) { return d > kGlideFar && v < kSlow ? kMoveGlide : kMoveSkate; }

// The hard-turn test shared by the follow and the free cases: 3 only when
// the speed lies in the band of the hard turn, for a skater out of motion
// kind 4 with room on the ice; else the hockey stop.
int32_t turnorstop(const GameObject* o, float v) {
  const float nominal = nominalspeed();
  const bool band = v >= nominal && v <= nominal + 10.0f;
  return band && isskater(o) && motionof(o).motionkind != 4 && PANearBoards(o) ? kMoveTurn : kMoveHockeyStop;
}

// Step 2: the hold bit set while skating forward.
int32_t heldforward(GameObject* o, float d, float v) {
  MotionRecord& m = motionof(o);
  if (v < kFast) {
    if (interruptible(o) && absangle(m.headingerror) > kEighth) {
      o->speed = 0.0f;
      steerof(o).flags33 |= kSteerBackward;
      PASteerAngles(o);
    }
    if (m.targetdistance < kClose) return byturn(o);
    return m.targetdistance <= kGlideFar ? kMoveSkate : kMoveGlide;
  }
  const int32_t e = absangle(m.headingerror), t = absangle(m.turnerror), mv = absangle(m.moveerror);
  if (e < kEighth && t < kEighth && mv < kEighth) return kMoveToBackward;
  if (d < 960.0f) return kMoveHockeyStop;
  if (e < kQuarter && t < kQuarter && mv < kQuarter) return kMoveTurn;
  const bool onewide = e <= kWide || t <= kWide || mv <= kWide;
  const bool wanted = absangle(o->wantheading - o->facing) <= kQuarter;
  if ((onewide || (v >= 20.0f && PANearBoards(o))) && wanted) return kMoveBackwardTurn;
  return kMoveHockeyStop;
}

// Step 3: skating backward with the hold bit clear.
int32_t freebackward(GameObject* o, float d, float v) {
  MotionRecord& m = motionof(o);
  if (AIFacingCarrier(o)) {
    if (v < kFast && humanplayer >= 0 && humanplayer < 12) matchparts.PLYTurnReact(o, &gameobjects[humanplayer]);
    return kMoveHockeyStop;
  }
  if (v < kFast) {
    if (interruptible(o)) {
      o->speed = 0.0f;
      steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerBackward);
      PASteerAngles(o);
    }
    d = m.targetdistance;
    if (desiredspeed(o) - v > kFast) return kMoveGlide;
    if (d < kClose) return byturn(o);
    return d > kGlideFar ? kMoveGlide : kMoveSkate;
  }
  const int32_t e = absangle(m.headingerror), t = absangle(m.turnerror), mv = absangle(m.moveerror);
  if (e < kQuarter && t < kQuarter && mv < kQuarter) return kMoveToForward;
  if (d <= 576.0f) return kMoveHockeyStop;
  const bool onewide = e <= kWide || t <= kWide || mv <= kWide;
  if (onewide || (v >= 20.0f && e <= 29127 && d >= 1200.0f && PANearBoards(o))) return kMoveBackToForwardFast;
  return kMoveHockeyStop;
}

// Step 4: a skater following an object with an approach speed.
int32_t followstate(GameObject* o, float d, float v) {
  const MotionRecord& m = motionof(o);
  const bool kind4 = m.motionkind == 4;
  const int32_t g = absangle(kind4 && v > kSlow ? m.moveerror : m.headingerror);
  int32_t state;
  if (g > kWide) {
    const bool ontarget = kind4 && absangle(directiontotarget(o) - m.headingtarget) <= 0x2000;
    if (m.flags1 & kMotion1Bounced) state = v <= kFast ? kMoveGlide : kMoveTurn;
    else if (g <= 29491 && !ontarget) state = kMoveTurn;
    else if (backward(o) || v <= kFast) state = kMoveTurn;
    else state = turnorstop(o, v);
  } else if (g >= 4096 && !sharpturn(o)) {
    state = kMoveTurn;
  } else if (d < kClose && (v < kFast || headkind13(o))) {
    state = byturn(o);
  } else if (g > kEighth) {
    state = kMoveTurn;
  } else {
    state = glideorskate(d, v);
  }
  if (state == kMoveTurn && (v < kFast || sharpturn(o))) state = kMoveGlide;
  return state;
}

// Step 5: any other skater (the referee and goalies too).
int32_t freestate(GameObject* o, float d, float v) {
  const MotionRecord& m = motionof(o);
  const float want = desiredspeed(o);
  if (d < kClose && (v < kSlow || headkind13(o)) && want < kSlow && d > kNear && beyondlimit(o, d)) return byturn(o);
  const int32_t e = absangle(m.headingerror);
  if (e > kWide) {
    if (d > kMiddle && v > kFast) return e <= 29491 || backward(o) ? kMoveTurn : turnorstop(o, v);
    if (d <= kMiddle || v >= kFast) return kMoveTurn;
    return glideorskate(d, v);
  }
  if (e > kEighth) return d <= kMiddle || v >= kFast ? kMoveTurn : glideorskate(d, v);
  const float gap = want - v;
  if (want > kFast && gap >= -kFast && gap <= 0.0f && d < 960.0f) return kMoveSlowDown;
  if (d > kMiddle && want < kFast && gap <= -kFast && PAAnimRatioDistance(o) >= d) return kMoveHockeyStop;
  if (d > kMiddle) return glideorskate(d, v);
  if (d > kNear && beyondlimit(o, d) && (v == 0.0f || v * 30.0f < d)) {
    if (d < kClose && (v < kFast || headkind13(o))) return byturn(o);
    return glideorskate(d, v);
  }
  if (want < v) return kMoveSlowDown;
  if (want == v) return kMoveStop;
  return kMoveSkate;
}

int32_t decide(GameObject* o) {
  const MotionRecord& m = motionof(o);
  const float d = m.targetdistance;
  const float v = o->speed;
  // Close and slow, with the target beyond one tick's travel: turn on the
  // spot or shuffle.
  if (!(d >= kClose || (v >= kSlow && !headkind13(o)) || d <= kNear || !beyondlimit(o, d))) return byturn(o);
  if (holding(o) && !backward(o)) return heldforward(o, d, v);
  if (backward(o) && !holding(o)) return freebackward(o, d, v);
  if (isskater(o) && following(o)) {
    if (approachspeed(o) == 0.0f) return kMoveStop;
    return followstate(o, d, v);
  }
  return freestate(o, d, v);
}

void goaliestate(GameObject* o) {
  MotionRecord& m = motionof(o);
  const uint8_t control = GKControlByte(*o);
  const uint8_t second = GKSecondControlByte(*o);
  if ((control & kGoalieBehindNet) && !(second & kGoalieArrived)) {
    m.movementstate = kMoveBackward;
  } else if (!(control & kGoalieNearGoal)) {
    PADecideState(o);
  } else {
    m.movementstate = kMoveStop;
    const float d = m.targetdistance;
    const bool standing = inlist(headid(o), {1807, 1808, 2058, 2064});
    const bool idlefollow = following(o) && approachspeed(o) == 0.0f;
    if (o->speed > kSlow && !standing && d > kNear && beyondlimit(o, d) && !idlefollow) m.movementstate = kMoveBackward;
  }
}

}  // namespace

void PAUpdateState(GameObject* o) {
  if (!hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  o->startfacing = static_cast<float>(o->facing);
  if (m.waitcounter > 0) --m.waitcounter;
  if (m.countdown > 0.0f) m.countdown = std::max(m.countdown - 1.0f, 0.0f);
  const int top = topobjective(o);
  const bool entered = (o->flags1 & kObjEntered) != 0;
  const bool controlled = o->index == humanplayer && top != kObjShooter && entered;
  if (!following(o) && (top == kObjPassReceiver || controlled)) {
    m.movementstate = kMoveIdle;
    m.flags3 |= kMotion3ForcedIdle;
    o->speed += 0.2f;
    return;
  }
  if (top == 1 || top == 19) {
    m.movementstate = kMoveIdle;
    o->speed = 0.0f;
    return;
  }
  m.flags3 = static_cast<uint8_t>(m.flags3 & ~kMotion3ForcedIdle);
  PASteerAngles(o);
  if (notsteered(o)) return;
  if (trophyceremony()) {
    m.movementstate = m.targetdistance <= kMiddle ? kMoveStop : kMoveSkate;
  } else if (isgoalie(o)) {
    goaliestate(o);
  } else {
    PADecideState(o);
  }
}

void PAFollowPoint(GameObject* o, float* x, float* z) {
  if (!hasrecords(o) || !x || !z) return;
  const ObjSteering& st = steerof(o);
  const GameObject& followed = gameobjects[st.targetobj < kNumObjects ? st.targetobj : o->index];
  // Along the rink the point lies farther off than across it; a diagonal
  // octant takes three quarters of each.
  const bool far = st.approachspeed == 200.0f || sharpturn(o);
  const float across = far ? kFollowFar : kFollowNear;
  const float along = far ? kFollowFarther : kFollowFar;
  static constexpr int8_t sx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int8_t sz[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  const int octant = ((static_cast<uint16_t>(motionof(o).headingtarget) + 0x1000) >> 13) & 7;
  const float share = (octant & 1) ? 0.75f : 1.0f;
  *x = followed.x + static_cast<float>(sx[octant]) * across * share;
  *z = followed.z + static_cast<float>(sz[octant]) * along * share;
}

void PASteerAngles(GameObject* o) {
  if (!hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  float tx = static_cast<float>(st.tx);
  float tz = static_cast<float>(st.tz);
  if (following(o) && isskater(o)) {
    m.headingtarget = st.headingtarget;
    if (st.approachspeed == 0.0f) {
      PAFollowPoint(o, &tx, &tz);
      m.headingerror = m.turnerror = m.moveerror = 0;
      m.targetdistance = kFollowNear;
      return;
    }
    errors(o, directionto(o, tx, tz));
    const bool far = st.approachspeed == 200.0f || sharpturn(o);
    m.targetdistance = far ? kFollowFarther : kFollowFar;
    if (far && st.aiwork8 < kFast) st.aiwork8 = 13.0f;
    return;
  }
  int32_t ix = st.tx, iz = st.tz;
  if (AIAdjustTarget(o, &ix, &iz)) {
    st.tx = ix;
    st.tz = iz;
    tx = static_cast<float>(ix);
    tz = static_cast<float>(iz);
  }
  o->wantheading = st.headingtarget;
  const float d = std::hypot(tx - o->x, tz - o->z);
  m.targetdistance = d;
  const int16_t totarget = directionto(o, tx, tz);
  if (d > kNear && !(d < st.speedlimit) && (d > kClose || o->speed > kSlow)) {
    m.headingtarget = totarget;
  } else {
    m.headingtarget = backward(o) ? angle16(st.headingtarget + 0x8000) : st.headingtarget;
  }
  errors(o, totarget);
}

void PAAvoidBoards(GameObject* o) {
  if (!hasrecords(o) || notsteered(o)) return;
  if (isreferee(o) && topobjective(o) == kObjRefNewPuck) return;
  MotionRecord& m = motionof(o);
  const float ax = std::abs(o->x), az = std::abs(o->z);
  int32_t wall;
  float distance;
  if (ax > 1080.0f && az > 3840.0f) {
    const float cx = o->x < 0.0f ? -1080.0f : 1080.0f;
    const float cz = o->z < 0.0f ? -3840.0f : 3840.0f;
    wall = fixatan2(static_cast<int32_t>(o->x - cx), static_cast<int32_t>(o->z - cz));
    distance = 960.0f - std::hypot(o->x - cx, o->z - cz);
  } else if (ax > 1080.0f) {
    wall = o->x > 0.0f ? 0x4000 : 0xC000;
    distance = std::abs(2040.0f - ax);
  } else {
    wall = o->z > 0.0f ? 0 : 0x8000;
    distance = std::abs(4800.0f - az);
  }
  if (distance > 144.0f && !sharpturn(o)) return;
  const int32_t d = angle16(wall - o->facing);
  const int32_t e = angle16(m.headingerror - d);
  if (std::abs(e) < kEighth) {
    // Heading into the wall: hold the heading and stop pressing on.
    m.headingerror = 0;
    m.headingtarget = o->facing;
    steerof(o).approachspeed = 0.0f;
  } else if (std::abs(e) < kQuarter) {
    m.headingerror = angle16(d + (e > 0 ? kQuarter : -kQuarter));
  } else if (d != 0 && (d > 0) == (m.headingerror > 0) && std::abs(d) < std::abs(static_cast<int32_t>(m.headingerror))) {
    // The turn would sweep through the wall: nearly a half turn the other way.
    m.headingerror = m.headingerror > 0 ? angle16(32951) : int16_t{32585};
  }
}

int32_t PANearBoards(const GameObject* o) {
  if (!o) return 0;
  const float ax = std::abs(o->x), az = std::abs(o->z);
  if (ax < 1080.0f && az < 3840.0f) return 1;
  if (ax >= 1080.0f && az >= 3840.0f) return 0;
  if (ax <= 1271.0f && az < 4032.0f) return 1;
  // Near one wall: only while running along it and not pressing into it.
  const int32_t fromz = absangle(o->facing);  // 0 along +z, 0x8000 along -z
  if (ax > 1271.0f) {
    if (fromz < 10923 || fromz > 21844) return 0;
    const float toward = o->x > 0.0f ? o->vx : -o->vx;
    return toward < std::abs(o->vz) || toward < 0.0f ? 1 : 0;
  }
  if (fromz > 5460 && fromz < 27306) return 0;
  const float toward = o->z > 0.0f ? o->vz : -o->vz;
  return toward < std::abs(o->vx) || toward < 0.0f ? 1 : 0;
}

int32_t PAStateByTurn(const GameObject* o) {
  if (!o || !GOMotion(*o)) return kMoveBackward;
  const int32_t d = absangle(o->wantheading - o->facing);
  const int32_t kind = GOMotion(*o)->motionkind;
  // Hysteresis: a turn goes on down to 3640, a shuffle up to 10922; from
  // any other motion the line is 8192.
  if (kind == 3) return d >= 3640 ? kMoveTurn : kMoveBackward;
  if (kind == 10) return d > 10922 ? kMoveTurn : kMoveBackward;
  return d > kEighth ? kMoveTurn : kMoveBackward;
}

void PADecideState(GameObject* o) {
  if (!hasrecords(o)) return;
  motionof(o).movementstate = decide(o);
}

float PAAnimRatioDistance(const GameObject* o) {
  if (!hasrecords(o)) return 0.0f;
  const int32_t id = PAHockeyStopAnim(o);
  const AnimInfo* info = ANInfo(id);
  if (!info) return 0.0f;
  if (info->nominalspeed < 0.0001f) return info->summedstep;
  return info->summedstep * o->speed / info->nominalspeed;
}
