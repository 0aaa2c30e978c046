// The goalie's skating model: steering toward his target, the per-axis
// velocity step, his root motion and the recovery test of his saves
// (ai/rootmotion.h, ai/goaliemove.h).
//
// A goalie does not skate like a skater: every tick his velocity is moved a
// bounded step toward where he should stand, axis by axis, so that he
// shuffles across the crease and settles without overshooting. How large
// that step is (his acceleration A) depends on his rating and the skill
// level, which is how the skill level makes computer goalies quicker.
#include <algorithm>
#include <cmath>

#include "ai/goaliemove.h"
#include "ai/goalieservices.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/skating.h"
#include "match/objects.h"
#include "match/random.h"

using namespace movement;

namespace {

constexpr float kSpeedCap = 32.0f;

int32_t skill() { return RulesSkill(rulesoptions); }

bool opponentshuman(const GameObject* goalie) {
  return (GOSide(*goalie) == 0 ? matchstate.awayctrls : matchstate.homectrls) > 0;
}

// Holding his place: the steering record's stand flag set with approach
// speed exactly 0, and braking allowed.
bool holdingplace(const GameObject* goalie) {
  const ObjSteering& st = steerof(goalie);
  return (st.flags28 & kSteerHold) && st.approachspeed == 0.0f && !(GKControlByte(*goalie) & kGoalieNoBrake);
}

// 32.0, or the skater's speed scale while he hurries or challenges.
float speedcap(const GameObject* goalie) {
  const uint8_t* state = GKStateOf(*goalie);
  const bool fast = (state[kGoalieFlags0] & kGoalieHurry) || (state[kGoalieFlags1] & kGoalieChallenge);
  return fast ? AISpeedScale() : kSpeedCap;
}

int32_t atan2scaled(float x, float z) {
  return fixatan2(static_cast<int32_t>(x * 65536.0f), static_cast<int32_t>(z * 65536.0f));
}

// The turn toward the heading target and the travel direction toward the
// steering target, common to both steerings.
void steerdirection(const GameObject* goalie, AnimRootStep* step) {
  const ObjSteering& st = steerof(goalie);
  const int32_t limit = std::abs(PATurnRate(655, goalie));
  step->turn = angle16(std::clamp<int32_t>(angle16(st.headingtarget - goalie->facing), -limit, limit));
  const float dx = static_cast<float>(st.tx) - goalie->x;
  const float dz = static_cast<float>(st.tz) - goalie->z;
  step->direction = angle16(atan2scaled(dx, dz) - step->turn - goalie->facing);
}

}  // namespace

float GKAcceleration(int32_t rating2) { return static_cast<float>(rating2 + 20) / 35.0f + 2.5f; }

float GKSkillAcceleration(float a, int32_t level, bool humans) {
  if (level >= 2 && !humans) return a * 2.0f / 3.0f;
  if (level == 0) return a * 0.5f;
  return a;
}

float GKAxisStep(float v, float d, float a) {
  if ((v > 0.0f) == (d > 0.0f) && v != 0.0f && d != 0.0f && std::abs(v) > 4.0f * a && std::abs(d) < 32.0f)
    v *= 0.8f;
  const float c = std::min(std::abs(v - d), a);
  return 4.0f * v >= d ? v - c : v + c;
}

void GKManualSteer(GameObject* goalie, AnimRootStep* step) {
  if (!hasrecords(goalie) || !step) return;
  const float a = GKAcceleration(goalie->ratings[2]);
  const float s = goalie->speed;
  const float d = motionof(goalie).targetdistance;
  steerdirection(goalie, step);
  float speed = d >= 48.0f ? s : 0.0f;
  if (holdingplace(goalie)) {
    speed = s * 0.8f;
  } else if (d <= s) {
    speed = d;
  } else if (d > s + a) {
    speed = s + a;
    steerof(goalie).lookoffset = step->direction;
  } else {
    speed = s + 2.5f;
  }
  step->speed = std::min(speed, speedcap(goalie));
  GKSteerVelocity(goalie, step);
}

void GKAutoSteer(GameObject* goalie, AnimRootStep* step) {
  if (!hasrecords(goalie) || !step) return;
  const float a = GKSkillAcceleration(GKAcceleration(goalie->ratings[2]), skill(), opponentshuman(goalie));
  const float s = goalie->speed;
  const float d = motionof(goalie).targetdistance;
  steerdirection(goalie, step);
  float speed = d >= 48.0f ? s : 0.0f;
  if (holdingplace(goalie)) {
    speed = s * 0.8f;
  } else if (d > s) {
    if (d > s + a) speed = s + a;
    else if (s < 2.5f) speed = std::max(d, 2.5f);
  }
  step->speed = std::min(speed, speedcap(goalie));
  GKSteerVelocity(goalie, step);
}

void GKSteerVelocity(GameObject* goalie, AnimRootStep* step) {
  if (!hasrecords(goalie) || !step) return;
  if (motionof(goalie).countdown > 0.0f) return;
  float a = GKAcceleration(goalie->ratings[2]);
  const int32_t level = skill();
  // Against a person at the higher levels the steering's own values stand.
  if (level >= 2 && opponentshuman(goalie)) return;
  a = GKSkillAcceleration(a, level, false);
  if (holdingplace(goalie)) {
    step->direction = 0;
    step->speed = goalie->speed * 0.8f;
    return;
  }
  if ((GKControlByte(*goalie) & kGoalieHurry) || AIDeflectionPlayState() != 0) a *= 2.0f;
  const ObjSteering& st = steerof(goalie);
  const float vx = GKAxisStep(goalie->vx, static_cast<float>(st.tx) - goalie->x, a);
  const float vz = GKAxisStep(goalie->vz, static_cast<float>(st.tz) - goalie->z, a);
  step->direction = angle16(atan2scaled(vx, vz) - goalie->facing - step->turn);
  const float length = std::sqrt(vx * vx + vz * vz);
  step->speed = std::max(std::min(length, speedcap(goalie)) - 0.2f, 0.0f);
}

void GKRootMotion(GameObject* goalie, AnimRootStep* step) {
  if (!hasrecords(goalie) || !step) return;
  MotionRecord& m = motionof(goalie);
  ANIMSTAT* head = headof(goalie);
  // Standing up in the butterfly (2058) he steers again.
  if (head && head->animid == 2058 && !busy(goalie)) {
    m.speedoffset = 0.0f;
    m.flags4 |= kMotion4OffsetAdds;
    const uint32_t option = GOSide(*goalie) ? kRulesManualGoalieAway : kRulesManualGoalieHome;
    if (human(goalie) && (rulesoptions & option)) GKManualSteer(goalie, step);
    else GKAutoSteer(goalie, step);
  }
  PAApplySpeedTurn(goalie, step);
  PAGlide(goalie);
  if (head && !(m.flags4 & kMotion4OffsetAdds)) GKSaveEvents(head, goalie);
  PAPhysicsStep(goalie);
}

void GKSaveEventsWith(ANIMSTAT* state, GameObject* goalie, const std::function<int32_t(int32_t)>& draw) {
  if (!state || !hasrecords(goalie)) return;
  MotionRecord& m = motionof(goalie);
  uint8_t* gk = GKStateOf(*goalie);
  const uint16_t events = state->eventword;
  if (events & 0x01) {
    if (m.timefactor > 1.0f) {
      ANSetTimeFactor(state, 1.0f);
      m.timefactor = 1.0f;
    }
    m.speedoffset = 0.0f;
    m.flags4 |= kMotion4OffsetAdds;
  }
  if (events & 0x30) gk[kGoalieFlags2] |= kGoalieRecovery;
  if (!(gk[kGoalieFlags2] & kGoalieRecovery)) return;
  if (skill() >= 2 || draw(100) < 4 * goalie->ratings[1] + 35) {
    goalie->flags1 = static_cast<uint8_t>(goalie->flags1 & ~kObjBusy);
    gk[kGoalieFlags2] = static_cast<uint8_t>(gk[kGoalieFlags2] & ~kGoalieRecovery);
  }
}

void GKSaveEvents(ANIMSTAT* state, GameObject* goalie) { GKSaveEventsWith(state, goalie, GMRandom); }
