// Objective 27: the carrier alone on the goalie skates in, dekes one way
// and the other, and shoots.
//
// The phase and its count are the steering record's bytes 35 and 36 and
// the deke offset its float at 20 (stored with the steering block), so a
// replay restored during a breakaway carries on exactly.
#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/aizones.h"
#include "ai/breakaway.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/shooting.h"
#include "match/playgame.h"
#include "match/random.h"

using namespace movement;

namespace {

bool carries(const GameObject* o) { return gameobjects[kPuck].carrier == static_cast<int8_t>(o->index); }

// Returns null when the other side has no goalie index or the object at that index is not in
// position 0, so each use of the result tests it first.
GameObject* opposinggoalie(const GameObject* o) {
  const TeamInGame* other = GOOtherTeam(*o);
  if (!other || other->goalie < 0 || other->goalie >= 12) return nullptr;
  GameObject* g = &gameobjects[other->goalie];
  return g->position == 0 ? g : nullptr;
}

}  // namespace

// The phase is a signed byte of the record itself, which lets -10 and -20 fit; writing through the
// reference changes the stored state directly.
int8_t& AIBreakawayPhase(GameObject* o) { return reinterpret_cast<int8_t&>(steerof(o).aiwork34[1]); }
int8_t& AIBreakawayCount(GameObject* o) { return reinterpret_cast<int8_t&>(steerof(o).aiwork34[2]); }
float AIBreakawayOffset(const GameObject* o) { return steerof(o).aiwork20; }
void AISetBreakawayOffset(GameObject* o, float v) { steerof(o).aiwork20 = v; }

void AIObjBreakaway(GameObject* o) {
  if (!o || o->index >= 12 || !hasrecords(o)) return;
  if (!carries(o) || human(o)) {
    AIPopObjective(o);
    return;
  }
  if (busy(o)) return;
  if (playstopped()) {
    o->countdown = 64;
    AIDeadPlayIdle(o);
    return;
  }
  const bool shootout = PGGameMode() == kModeShootout;
  GameObject* g = opposinggoalie(o);
  // Outside a shootout the gates below are fixed depths: 4272 - 1440 = 2832, 3312 and 3552. In a
  // shootout they move with the goalie.
  const int32_t c = shootout && g ? AIMirror(o, g->iz) : 4272;
  const int32_t d = AIMirror(o, o->iz);
  ObjSteering& st = steerof(o);
  int8_t& phase = AIBreakawayPhase(o);
  int8_t& count = AIBreakawayCount(o);
  if (o->flags1 & kObjEntered) {
    clearbits(o->flags1, kObjEntered);
    if (shootout) {
      const int hand = lefthanded(o) ? -1 : 1;
      st.tx = AIMirror(o, 500 * hand);
    } else {
      st.tx = o->x > 0.0f ? -140 : 140;
    }
    st.tz = AIMirror(o, 3888);
    clearbits(st.flags28, kSteerHold);
    st.approachspeed = 150.0f;
    st.aiwork8 = GMRandom(2) ? 16384.0f : -16384.0f;
    st.inputheading = 0;
    st.targetspeed = 0.0f;
    // Only -10 matches the deke branch below, so a start at -20 stays negative and ends in the
    // plain shot.
    phase = static_cast<int8_t>(GMRandom(100) > (shootout ? 90 : 70) ? -20 : -10);
    count = 0;
    AISetBreakawayOffset(o, 0.0f);
  }
  if (d <= c - 1440) return;
  st.approachspeed = 100.0f;
  if (phase == -10 && std::abs(o->ix) < 720) {
    phase = 1;
  } else if (phase == 1) {
    float offset = (shootout ? 3840.0f : 720.0f) * (o->vx > 0.0f ? -1.0f : 1.0f);
    if (shootout && (GMRandom(100) & 1)) offset = -offset;
    AISetBreakawayOffset(o, offset);
    phase = 2;
    count = 3;
    st.tx = o->ix + static_cast<int32_t>(offset);
  } else if (phase == 2) {
    // A count of 3 runs 2, 1, 0, -1, so the fourth call in this phase moves on.
    if (--count < 0) {
      phase = 3;
      count = 3;
    }
  } else if (phase == 3) {
    if (--count < 0) {
      // The deke back reverses the stored offset but measures it from where he is now, not from
      // where the first move began.
      const float offset = -AIBreakawayOffset(o);
      AISetBreakawayOffset(o, offset);
      st.tx = o->ix + static_cast<int32_t>(offset);
      phase = 4;
      count = 2;
    }
  }
  if (matchstate.penshotlive && GMRandom(100) > 50) {
    ACTShootOrDeke(o, 1);
    return;
  }
  if (phase < 0 && d > c - 960) {
    AIStartShot(o);
    return;
  }
  if (phase <= 0 || d <= c - 720) {
    // The call that enters phase 4 also reaches this line, so its count of 2 drops to 1 at once
    // and the shot comes two calls later, unless a gate or the goalie brings it sooner.
    if (phase == 4 && --count < 0) {
      AIStartShot(o);
      return;
    }
    if (g && g->puckdist < 720) AIStartShot(o);
    return;
  }
  AIStartShot(o);
}
