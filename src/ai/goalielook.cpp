// The goalie's idle head turns and stick movements (ai/goaliemove.h).
#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/objects.h"
#include "match/random.h"

using namespace movement;

namespace {

// Runs the goalie's idle movement as a small state machine kept in his look flags. When he may
// idle and nothing is under way, a call draws new flags and returns; later calls step the reach
// angle and look offset toward the pose those flags ask for, hold it until the look timer passes,
// then drop the moving flags. If idling stops being allowed, a movement under way becomes a fast
// return to centre.
constexpr int32_t kReachOut = 9102;
constexpr int32_t kReachIn = -8192;
constexpr int32_t kLookSide = 12379;

// One step of value toward target; lands exactly on the target.
int32_t stepto(int32_t value, int32_t target, int32_t step) {
  if (value < target) return std::min(value + step, target);
  if (value > target) return std::max(value - step, target);
  return value;
}

// Idle movement is allowed: play is dead, or the puck lies in the half his
// side attacks at least 1412 from centre ice; and he plays a plain stance.
bool idleallowed(const GameObject* goalie) {
  const float pz = gameobjects[kPuck].z;
  const float attacking = (goalie->flags1 & kObjDefendsMinusZ) ? pz : -pz;
  const bool quiet = playstopped() || (attacking > 0.0f && std::abs(pz) >= 1412.0f);
  return quiet && kindof(headid(goalie)) == 51;
}

}  // namespace

int32_t GKIdleLookWith(GameObject* goalie, const std::function<int32_t(int32_t)>& draw) {
  if (!hasrecords(goalie)) return 0;
  uint8_t* state = GKStateOf(*goalie);
  uint8_t look = state[kGoalieFlags1];
  if (!idleallowed(goalie)) {
    if (!(look & kLookMoving)) return 0;
    // Break off whatever he was doing: back to centre, fast.
    look = static_cast<uint8_t>((look & kGoalieChallenge) | kLookCentre | kLookFast);
    state[kGoalieFlags1] = look;
  } else if (!(look & kLookMoving)) {
    // A head turn comes 60 times in 100 and a stick movement 30 in 100; a speed is drawn only when
    // no stick movement was.
    if (draw(100) < 60) look |= draw(2) == 0 ? kLookRight : kLookLeft;
    if (draw(100) < 30) {
      if (draw(100) >= 30) look |= kLookStickOut;
      else look |= draw(2) == 0 ? kLookStickOut : kLookStickIn;
    } else if (draw(100) < 50) {
      look |= draw(100) < 30 ? kLookFast : kLookSlow;
    }
    state[kGoalieFlags1] = look;
    return (look & kLookMoving) ? 1 : 0;
  }

  MotionRecord& m = motionof(goalie);
  ObjSteering& st = steerof(goalie);
  int32_t step = (look & kLookFast) ? 1456 : 364;
  if (look & kLookSlow) step /= 2;
  const int32_t reachtarget = (look & kLookStickOut) ? kReachOut : (look & kLookStickIn) ? kReachIn : 0;
  const int32_t looktarget = (look & kLookRight) ? -kLookSide : (look & kLookLeft) ? kLookSide : 0;
  const int32_t reach = stepto(m.reachangle, reachtarget, step);
  const int32_t offset = stepto(st.lookoffset, looktarget, step);
  // Compared before the new values are stored, since afterwards both tests would be false.
  const bool moved = reach != m.reachangle || offset != st.lookoffset;
  m.reachangle = static_cast<int16_t>(reach);
  st.lookoffset = static_cast<int16_t>(offset);

  const int32_t clock = ANGetClock();
  if (moved) {
    // Each moving tick pushes the timer on, so the hold runs from the last step: 1000 clock units,
    // or 1000 to 15000 when no speed flag is set.
    int32_t hold = clock + 1000;
    if (!(look & (kLookFast | kLookSlow))) hold += draw(15) * 1000;
    GKSetLong(state, kGoalieLookTimer, hold);
  } else if (clock > GKLong(state, kGoalieLookTimer)) {
    look = static_cast<uint8_t>(look & ~kLookMoving);
    GKSetLong(state, kGoalieLookTimer, 0);
    // Half the time an off-centre pose gets a return to centre. Otherwise the angles stay as they
    // are and 0 is returned, on which GKPositionTarget halves the reach angle and sets the look
    // angle itself.
    if ((reach != 0 || offset != 0) && draw(2) == 0) look |= kLookCentre;
  }
  state[kGoalieFlags1] = look;
  m.flags1 = static_cast<uint8_t>(reach != 0 ? (m.flags1 | kMotion1ReachActive) : (m.flags1 & ~kMotion1ReachActive));
  return (look & kLookMoving) ? 1 : 0;
}

int32_t GKIdleLook(GameObject* goalie) { return GKIdleLookWith(goalie, GMRandom); }
