// A person-controlled goalie: where he may go, his steering from the
// controller and his buttons, and the hand-over of the controller.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/goalieai.h"
#include "ai/goaliemove.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "cmn/maths.h"
#include "match/objects.h"

using namespace movement;

namespace {

// Turns the controller's state into a goalie's steering and actions, or leaves him to the
// automatic positioning when the person may not steer him. GKControlTickWith settles this each
// tick: first manual control and the allowed area, then whether he has the puck, and without it
// save, loose puck or plain movement, in that order. GKControlledMoveWith asks GKForbiddenPoint
// how far he may step and writes target, speeds and heading to his steering record.
constexpr float kLine = 4272.0f;

// Multiplied by a z coordinate it gives a positive value in his own half, whichever goal he
// defends.
int32_t goalsign(const GameObject* g) { return (g->flags1 & kObjDefendsMinusZ) ? -1 : 1; }
int32_t roundi(float v) { return static_cast<int32_t>(std::lround(v)); }
const GameObject* carrierof() {
  const int32_t c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? &gameobjects[c] : nullptr;
}
bool carries(const GameObject* g) { return gameobjects[kPuck].carrier == g->index; }
bool inpass(int32_t id) { return id >= 1540 && id <= 1546; }

// In his crease area: in front of the line (or just behind it near the
// posts), within 864 of the centre of his goal line, not returning.
bool increasearea(const GameObject* g) {
  const float az = std::abs(g->z), ax = std::abs(g->x);
  const float s = static_cast<float>(goalsign(g));
  return (az <= kLine || (az <= 4448.0f && ax <= 384.0f)) && std::hypot(g->x, g->z - s * kLine) <= 864.0f &&
         !(g->flags3 & kGoalieReturning);
}

}  // namespace

int32_t GKForbiddenPoint(const GameObject* g, float x, float z) {
  if (!g) return 1;
  const float az = std::abs(z);
  // Points near centre ice are refused first, whoever has the puck; beyond them, a puck without a
  // carrier lifts all other limits.
  if (az < 1412.0f) return 1;
  const GameObject& puck = gameobjects[kPuck];
  if (!carrierof()) return 0;
  const float line = z < 0.0f ? -kLine : kLine;
  if (std::hypot(x, z - line) <= 864.0f && az < 4320.0f) return 0;
  const float s = static_cast<float>(goalsign(g));
  // The strip behind the net opens only while the puck is level with or behind his own goal line:
  // at the -z goal a puck at z = -4300 gives 4300 >= 4272.
  const bool puckbehindhis = s * puck.z >= kLine;
  if (az >= kLine && std::abs(x) <= 864.0f && puckbehindhis) return 0;
  return 1;
}

void GKControlledMoveWith(GameObject* g, int32_t lookangle, const GKInput& in) {
  if (!hasrecords(g) || busy(g)) return;
  ObjSteering& st = steerof(g);
  const bool direction = in.octant >= 0 && in.octant < 8;
  if (direction) {
    // One octant is an eighth of a turn, so octant 2 is 16384, a quarter turn. Angle 0 points
    // along +z.
    const int32_t a = 8192 * in.octant;
    int32_t si, ci;
    fixsincos(a, si, ci);
    const float sx = static_cast<float>(si) / 65536.0f, cz = static_cast<float>(ci) / 65536.0f;
    // Halving runs 576, 288, 144, 72, 36, 18, 9, 4, 2, 1, 0, and at 0 his own place is the target.
    // Short of 1412 every nearby point would be refused, so the search is skipped and the full
    // step lets him move.
    float step = 576.0f;
    // Deep in his half the step shrinks until it ends where he may go.
    if (std::abs(g->z) > 1412.0f)
      while (step >= 1.0f && GKForbiddenPoint(g, g->x + step * sx, g->z + step * cz)) step = std::floor(step / 2.0f);
    if (step < 1.0f) step = 0.0f;
    st.tx = roundi(g->x + step * sx);
    st.tz = roundi(g->z + step * cz);
    st.targetspeed = 0.0f;
    st.approachspeed = 150.0f;
    int32_t heading = a;
    if (!carries(g) && increasearea(g)) {
      // Without the puck he keeps facing up ice, within 4187 (about 23 degrees) to either side. At
      // the -z goal up ice is 0, so octant 2 (16384) is held to 4187.
      const int32_t up = goalsign(g) < 0 ? 0 : 0x8000;
      heading = up + std::clamp(static_cast<int32_t>(angle16(a - up)), -4187, 4187);
    }
    st.headingtarget = angle16(heading);
    ACTSetLookAngle(g, angle16(lookangle));
    return;
  }
  // With no direction held he stops on the spot if slow. Otherwise the target moves halfway
  // towards him at each call, so he glides to a halt: at x = 100 a target of 500 becomes 300.
  if (g->speed <= 24.0f) {
    st.tx = roundi(g->x);
    st.tz = roundi(g->z);
    st.approachspeed = 0.0f;
  } else {
    st.tx = roundi((static_cast<float>(st.tx) + g->x) / 2.0f);
    st.tz = roundi((static_cast<float>(st.tz) + g->z) / 2.0f);
    st.approachspeed = 100.0f;
  }
  st.headingtarget = g->facing;
  st.lookoffset = 0;
}

void GKControlledMove(GameObject* g, int32_t lookangle) {
  if (g) GKControlledMoveWith(g, lookangle, AIGoalieInput(g));
}

void GKControlTickWith(GameObject* g, const GKInput& in) {
  if (!hasrecords(g)) return;
  // Cleared before any steering, because increasearea reads the returning bit.
  g->flags3 = static_cast<uint8_t>(g->flags3 & ~(kGoaliePulled | kGoalieReturning));
  uint8_t* gk = GKStateOf(*g);
  const uint32_t manual = GOSide(*g) == 0 ? kRulesManualGoalieHome : kRulesManualGoalieAway;
  const GameObject& puck = gameobjects[kPuck];
  // A goalie who has the puck stays with the controller even when manual control is off for his
  // side.
  if (!(rulesoptions & manual) && !carries(g)) {
    AIGoalieControllerAway(g);
    GKPositionAndReact(g);
    return;
  }
  const bool outside = GKForbiddenPoint(g, g->x, g->z) != 0;
  gk[kGoalieFlags0] = static_cast<uint8_t>(outside ? (gk[kGoalieFlags0] | kGoalieOutside)
                                                   : (gk[kGoalieFlags0] & ~kGoalieOutside));
  // Outside the allowed area the buttons and the held direction are ignored for this tick.
  if (outside) {
    GKPositionAndReact(g);
    return;
  }
  const int32_t current = headid(g);
  const bool direction = in.octant >= 0 && in.octant < 8;
  if (carries(g)) {
    GKControlledMoveWith(g, g->facing, in);
    // Covering must not cut into a pass animation.
    if (inpass(current)) return;
    const float d = AINearestOpponentDistance(g);
    if (current == 1560 || current == 2066) {
      if (in.second) GKReleaseHold(g);
    } else if (kindof(current) != 55) {
      // An opponent within 288 starts the covering only if no direction is held; the action button
      // starts it at any distance.
      if ((d <= 288.0f && !direction) || in.action) GKStartSmother(g);
    } else if (d > 576.0f) {
      GKReleaseHold(g);
    }
    return;
  }
  const int32_t handover = GKLong(gk, kGoalieHandOver);
  // A stored 0 is the reset value: no hand-over is due at time 0.
  if (handover > 0) {
    const GameObject* c = carrierof();
    // An opponent's puck, or a loose one not in pass state 1, cancels the waiting hand-over.
    if ((c && GOSide(*c) != GOSide(*g)) || (!c && puck.passstate != 1)) {
      GKSetLong(gk, kGoalieHandOver, -1);
    } else if (c && !human(c) && GOSide(*c) == GOSide(*g)) {
      const bool otherhalf = static_cast<float>(goalsign(g)) * puck.z <= 0.0f;
      // Due at the stored time or once the puck is at or past centre ice, whichever comes first.
      // Setting -1 afterwards keeps it from happening again next tick.
      if (ANGetClock() >= handover || otherhalf) {
        AIGoalieControllerTo(g, &gameobjects[c->index]);
        GKSetLong(gk, kGoalieHandOver, -1);
      }
    }
  }
  // Save outranks the action button. During a pass animation the action button has no effect and
  // he is steered as usual, looking at the puck.
  if (in.save) {
    GKStartSave(g, 1);
  } else if (in.action && !inpass(current)) {
    GKLoosePuck(g);
  } else {
    GKControlledMoveWith(g, directionto(g, puck.x, puck.z), in);
  }
}

void GKControlTick(GameObject* g) {
  if (g) GKControlTickWith(g, AIGoalieInput(g));
}
