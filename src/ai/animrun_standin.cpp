// Stand-in of the animation player's running of animations, until the
// player lands: an animation started on a player or the referee lasts a
// fixed number of ticks; halfway its frame carries event bit 0, at the end
// it is finished; the referee's hooks are called on both, and the end
// clears the busy bit. Each tick the object also moves towards its steering
// target, so that arrivals and the settled test come true. (The face-off
// animation's drop is left to the face-off set-up's stand-in, which drops
// the puck when its countdown runs out.)
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ai/anim.h"
#include "match/objects.h"
#include "match/referee.h"

namespace {

constexpr int kAnimTicks = 30;
constexpr int32_t kStepPerTick = 48;  // about 30 feet a second

struct Running {
  int32_t animid = 0;
  int ticks = 0;  // 0 none running
  bool busy = false;
};
Running running[kNumAnimated];

using Hook = void (*)(ANIMSTAT*);

Hook hookof(int32_t animid) {
  switch (animid) {
    case kAnimRefPointGoal: return ACTRefPuckHandEvent;
    case kAnimRefNewPuck: return ACTRefNewPuckEvent;
    case kAnimRefPickup: return ACTRefPickupEvent;
    default: return nullptr;
  }
}

void callhook(GameObject* object, const Running& r, int16_t frame, uint16_t flags, uint16_t events) {
  Hook hook = hookof(r.animid);
  if (!hook) return;
  ANIMSTAT state{};
  state.object = object;
  state.animid = r.animid;
  state.frame = frame;
  state.flags = flags;
  state.eventword = events;
  hook(&state);
}

int32_t stepto(int32_t from, int32_t to) {
  const int32_t d = to - from;
  if (std::abs(d) <= kStepPerTick) return to;
  return from + (d > 0 ? kStepPerTick : -kStepPerTick);
}

}  // namespace

void AnimStandInStart(GameObject* object, int32_t animid, int busy) {
  if (!object || object->index >= kNumAnimated) return;
  running[object->index] = Running{animid, kAnimTicks, busy != 0};
}

void AnimStandInTick(GameObject* object) {
  if (!object || object->index >= kNumAnimated) return;
  const int n = object->index;
  // Movement towards the steering target.
  const ObjSteering& st = objsteering[n];
  if (object->ix != st.tx || object->iz != st.tz) {
    object->ix = stepto(object->ix, st.tx);
    object->iz = stepto(object->iz, st.tz);
    object->x = static_cast<float>(object->ix);
    object->z = static_cast<float>(object->iz);
  }

  Running& r = running[n];
  if (r.ticks <= 0) return;
  --r.ticks;
  if (r.ticks == kAnimTicks / 2) callhook(object, r, kAnimTicks / 2, 0, 1);
  if (r.ticks > 0) return;
  const Running ended = r;
  r = Running{};
  if (ended.busy) object->flags1 = static_cast<uint8_t>(object->flags1 & ~kObjBusy);
  callhook(object, ended, kAnimTicks, kAnimFinished, 0);
}

void AnimStandInReset() {
  for (Running& r : running) r = Running{};
}
