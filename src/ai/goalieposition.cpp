// The goalie's place between the puck and his net (GKPositionTarget, with
// the spot GKSpotFor) and his way around the net (GKAvoidNet).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/goalieai.h"
#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "cmn/maths.h"
#include "match/objects.h"

using namespace movement;

namespace {

constexpr int32_t kLine = 4272;
constexpr int32_t kReference = 4248;  // 24 inside his goal line

int32_t goalsign(const GameObject* g) { return (g->flags1 & kObjDefendsMinusZ) ? -1 : 1; }
int32_t roundi(float v) { return static_cast<int32_t>(std::lround(v)); }
int32_t angleof(float dx, float dz) {
  return angle16(fixatan2(static_cast<int32_t>(std::lround(dx)), static_cast<int32_t>(std::lround(dz))));
}

const GameObject* carrierof() {
  const int32_t c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? &gameobjects[c] : nullptr;
}

bool challenger(const GameObject* g) { return (GKStateOf(*g)[kGoalieFlags1] & kGoalieChallenge) != 0; }
bool shootoutorpenaltyshot() { return matchstate.shootoutcounter >= 0 || matchstate.penshotlive != 0; }

// Straight up the ice from his goal.
int32_t upice(const GameObject* g) { return goalsign(g) < 0 ? 0 : 0x8000; }

// The distance out from (0, b) along the line toward a point in his half
// (before the 144..840 clamp's callers apply it).
float distanceout(const GameObject* g, int32_t pz, int32_t b) {
  const bool chall = challenger(g);
  const GameObject& puck = gameobjects[kPuck];
  float w;
  if (puck.passstate != 0 || AIScreenPlayState() != 0)
    w = std::min(static_cast<float>(std::abs(pz - b)) / (chall ? 4.0f : 8.0f), 456.0f);
  else
    w = std::hypot(g->x, g->z - static_cast<float>(b));
  float u = 2.0f * w;
  const int32_t apz = std::abs(pz);
  if (!shootoutorpenaltyshot() || apz < 707) {
    const GameObject* c = carrierof();
    if (apz < 707 || apz >= 3984 || !c || GOSide(*c) == GOSide(*g)) {
      u = w;
    } else {
      const GameObject* rear = AIRearmostSkater(GOSide(*g));
      const bool level = rear && (rear->z < 0.0f) == (pz < 0) && std::abs(rear->z) + 144.0f >= static_cast<float>(apz);
      if (level && topobjective(c) != 27)
        u = w;
      else
        u = chall ? 1.5f * w : 2.0f * w;
    }
  }
  return std::clamp(u, 144.0f, 840.0f);
}

}  // namespace

void GKSpotFor(const GameObject* g, int32_t px, int32_t pz, int32_t* x, int32_t* z) {
  const int32_t s = goalsign(g);
  const int32_t b = s * kReference;
  int32_t tx = 0, tz = b;
  if (s * pz > kLine) {
    tx = px < 0 ? -144 : 144;
  } else {
    // The centre line counts as the other half for both goalies.
    const float u = s * pz <= 0 ? 384.0f : distanceout(g, pz, b);
    int32_t si, ci;
    fixsincos(angleof(static_cast<float>(px), static_cast<float>(pz - b)), si, ci);
    tx = roundi(u * static_cast<float>(si) / 65536.0f);
    tz = b + roundi(u * static_cast<float>(ci) / 65536.0f);
  }
  if (x) *x = tx;
  if (z) *z = tz;
}

int32_t GKAvoidNet(const GameObject* g, int32_t* x, int32_t* z) {
  if (!g || !x || !z) return 0;
  const int32_t e = roundi(g->radius);
  const int32_t c = isgoalie(g) ? 0 : e;
  const int32_t front = kLine - c, back = e + 4448, width = e + 180;
  int32_t result = 0;
  // A target inside the net's box moves out through the nearest face.
  {
    const int32_t ax = std::abs(*x), az = std::abs(*z);
    const int32_t zs = *z < 0 ? -1 : 1;
    if (az > front && az < back && ax < width) {
      const int32_t toside = width - ax, tofront = az - front, toback = back - az;
      if (toside < tofront && toside < toback)
        *x = (*x < 0 ? -1 : 1) * (e + 188);
      else if (2 * az > front + back)
        *z = zs * (e + 4456);
      else
        *z = zs * (isgoalie(g) ? kLine : 4264 - e);
      result = 1;
    }
  }
  // Around the net at his end of the rink from where he stands (a goalie's
  // own, a skater's the one he is near).
  const int32_t s = g->z < 0.0f ? -1 : 1;
  const int32_t gx = roundi(g->x), gz = s * roundi(g->z);  // gz: depth toward his goal
  const int32_t tz = s * *z;
  if (gz >= 4448 && std::abs(gx) < width) {
    // Behind the net within its width: out by the corner on the target's
    // side before anything else.
    if (tz < 4448) {
      *x = (*x < 0 ? -1 : 1) * (e + 188);
      *z = s * (e + 4448);
      result = 2;
    }
  } else if (gz < kLine && std::abs(gx) < width) {
    if (tz > kLine) {
      *z = s * 4176;
      result = 2;
    }
  } else if (gz >= kLine && std::abs(gx) > 144) {
    const bool otherside = (*x < 0) != (gx < 0) && std::abs(*x) > 0;
    if (otherside) {
      *x = gx;
      *z = s * 4176;
      result = 2;
    } else if (std::abs(*x) < width && std::abs(*x) < std::abs(gx)) {
      *x = gx;
      *z = s * (tz <= kLine ? 4176 : 4608);
      result = 2;
    }
  }
  return result;
}

int32_t AIAdjustTarget(const GameObject* object, int32_t* x, int32_t* z) { return GKAvoidNet(object, x, z); }

ObjSteering* GKPositionTarget(GameObject* g, int32_t px, int32_t pz) {
  if (!hasrecords(g)) return nullptr;
  ObjSteering& st = steerof(g);
  uint8_t* gk = GKStateOf(*g);
  const GameObject& puck = gameobjects[kPuck];
  const int32_t s = goalsign(g);
  GKSetWord(gk, kGoalieChaseWord, 0);
  const int32_t current = headid(g);
  // A clear or pass: he stays where he was, looking at the puck.
  if (current >= 1540 && current <= 1546) {
    if (const GameObject* c = carrierof(); c && GOSide(*c) != GOSide(*g))
      g->flags1 = static_cast<uint8_t>(g->flags1 & ~kObjBusy);
    st.tx = roundi(g->startx);
    st.tz = roundi(g->startz);
    st.targetspeed = 0.0f;
    st.approachspeed = 100.0f;
    ACTSetLookAngle(g, directionto(g, puck.x, puck.z));
    st.headingtarget = g->facing;
    return &st;
  }
  int32_t tx = 0, tz = s * 4176;
  bool chase = false;
  if (puck.carrier == g->index) {
    // He carries it: to the front of his crease.
  } else {
    const float reach = challenger(g) ? 864.0f : 480.0f;
    const float d = std::hypot(puck.x - g->x, puck.z - g->z);
    chase = (gk[kGoalieFlags0] & kGoalieLooseOut) && puck.speed <= 12.0f && s * puck.z > 0.0f &&
            std::abs(puck.x) < reach && std::abs(puck.z) > static_cast<float>(kLine) - reach &&
            d < AINearestOpponentDistance(g);
    if (chase) {
      GKSetWord(gk, kGoalieChaseWord, 1);
      // By value: the records are packed, so no reference to their floats.
      const float gx = g->x, gz = g->z, px2 = puck.x, pz2 = puck.z;
      tx = roundi(d <= 48.0f ? gx : px2);
      tz = roundi(d <= 48.0f ? gz : pz2);
    } else {
      GKSpotFor(g, px, pz, &tx, &tz);
    }
  }
  GKAvoidNet(g, &tx, &tz);
  if (std::hypot(static_cast<float>(tx) - g->x, static_cast<float>(tz) - g->z) <= 32.0f) {
    tx = roundi(g->x);
    tz = roundi(g->z);
  }
  st.tx = tx;
  st.tz = tz;
  st.flags28 = static_cast<uint8_t>(st.flags28 & ~kSteerHold);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  st.targetspeed = 0.0f;
  st.approachspeed = 100.0f;
  // He looks from his spot toward the point.
  int32_t heading = angleof(static_cast<float>(px - tx), static_cast<float>(pz - tz));
  if (!GKIdleLook(g)) {
    MotionRecord& m = motionof(g);
    m.reachangle = static_cast<int16_t>(m.reachangle / 2);
    m.flags1 = static_cast<uint8_t>(m.reachangle != 0 ? (m.flags1 | kMotion1ReachActive)
                                                       : (m.flags1 & ~kMotion1ReachActive));
    ACTSetLookAngle(g, angle16(heading));
  }
  if (!chase && s * tz < kLine) {
    const int32_t limit = (gk[kGoalieFlags0] & kGoalieInCrease) ? 4187 : 6007;
    const int32_t off = std::clamp(static_cast<int32_t>(angle16(heading - upice(g))), -limit, limit);
    heading = upice(g) + off;
  }
  st.headingtarget = angle16(heading);
  return &st;
}
