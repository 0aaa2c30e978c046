// Stand-ins for the movement states and the locomotion choice
// (ai/movement.h), the goalie's steering and root motion, the drag of a
// grapple partner and the stick-handling layer (ai/rootmotion.h): a player
// skates a forward stride toward his steering target and stands on
// arrival; the goalie steers like a skater; nothing is dragged.
#include <algorithm>
#include <cmath>

#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "cmn/maths.h"
#include "match/objects.h"

namespace {

// Reduces movement to two states, 1 for arrived and 2 for travelling, and keeps the running
// animation in step with them. PAUpdateState refreshes distance and angles before it decides the
// state, because the state is read from the new distance. PAInterruptCheck then compares the state
// with motionkind and calls PAChooseLocomotion when they disagree. The motion record carries the
// values between these steps, and each of these functions returns early without one.
constexpr int32_t kStride = 7;           // skate: forward stride
constexpr int32_t kRefStride = 3337;     // refskate: forward stride
constexpr int32_t kGoalieStride = 1296;  // g_skate: forward move
constexpr float kArrived = 48.0f;

int16_t angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

int32_t strideof(const GameObject* o) {
  if (o->index == kReferee) return kRefStride;
  return o->position == 0 ? kGoalieStride : kStride;
}

const ANIMSTAT* headof(const GameObject* o) {
  const AnimChainCell* cell = objectlinks[o->index].chainhead;
  return cell ? ANState(*cell) : nullptr;
}

}  // namespace

void PASteerAngles(GameObject* o) {
  MotionRecord* m = GOMotion(*o);
  const ObjSteering* st = GOSteering(*o);
  if (!m || !st) return;
  const float dx = static_cast<float>(st->tx) - o->x;
  const float dz = static_cast<float>(st->tz) - o->z;
  m->targetdistance = std::sqrt(dx * dx + dz * dz);
  m->targetdirection = angle16(fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)));
  // Beyond 48 units he heads where he travels; from there inward the heading asked for by the
  // steering record takes over.
  m->headingtarget = m->targetdistance > kArrived ? m->targetdirection : st->headingtarget;
  // Wrapping to 16 bits gives the short way round: 28672 - (-28672) = 57344 becomes -8192.
  m->headingerror = angle16(m->headingtarget - o->facing);
  m->turnerror = angle16(m->headingtarget - o->direction);
  m->moveerror = angle16(m->targetdirection - o->facing);
}

void PADecideState(GameObject* o) {
  MotionRecord* m = GOMotion(*o);
  if (!m) return;
  m->movementstate = m->targetdistance > kArrived ? 2 : 1;
}

void PAUpdateState(GameObject* o) {
  MotionRecord* m = GOMotion(*o);
  if (!m) return;
  if (m->waitcounter > 0) --m->waitcounter;
  if (m->countdown > 0.0f) m->countdown = std::max(m->countdown - 1.0f, 0.0f);
  PASteerAngles(o);
  PADecideState(o);
}

int32_t PAChooseLocomotion(GameObject* o) {
  MotionRecord* m = GOMotion(*o);
  if (!m) return 0;
  if (m->movementstate <= 1) {
    PAStop(o);
    return 1;
  }
  const ANIMSTAT* head = headof(o);
  // A stride still running is left alone, so repeated calls don't restart it; a finished one is
  // started again.
  if (head && head->animid == strideof(o) && !(head->flags & kAnimFinished)) return 1;
  PAResetRootMotion(m);
  m->flags3 = static_cast<uint8_t>(m->flags3 | 0x40);
  PAPlayAnim(o, strideof(o), kAnimLoop, 1.0f, 0, 0, 0);
  // PAInterruptCheck reads 2 as skating, so without this it would choose again on every call.
  m->motionkind = 2;
  return 1;
}

bool PAChooseStarts(GameObject* o) {
  const ANIMSTAT* before = headof(o);
  // Id and time are copied before the call, since the same head record may be refilled in place
  // and the pointer alone would show no change.
  const int32_t id = before ? before->animid : -1;
  const int32_t due = before ? before->nexttime : 0;
  PAChooseLocomotion(o);
  const ANIMSTAT* after = headof(o);
  return after != before || (after && (after->animid != id || after->nexttime != due));
}

void PAInterruptCheck(GameObject* o) {
  MotionRecord* m = GOMotion(*o);
  if (!m || m->motionkind == 14) return;
  const bool skating = m->motionkind == 2;
  // Acts only on a mismatch: state 2 without the stride, or the stride in another state.
  if ((m->movementstate == 2) != skating) PAChooseLocomotion(o);
}

int32_t PAStopAnim(GameObject* o) {
  if (o->index == kReferee) return 3331;  // refskate 3
  if (o->position == 0) return 2575;      // g_ambi 15
  return o->position == 4 ? 3 : 4;        // skate 3, 4
}

void ACTStickHandleLayer(GameObject*) {}

void GKManualSteer(GameObject* goalie, AnimRootStep* step) { PAMotionSkate(goalie, step); }
void GKAutoSteer(GameObject* goalie, AnimRootStep* step) { PAMotionSkate(goalie, step); }
void GKRootMotion(GameObject* goalie, AnimRootStep* step) { PAMoveAndCollide(goalie, step); }
void FALLDragPartner(GameObject*, int32_t) {}
