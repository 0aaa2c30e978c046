// Animation-driven motion: the root step of the head animation's frame,
// combined by motion category with steering and the skating model, and the
// physics step that moves an object.
#include "ai/rootmotion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "ai/animbank.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/goaliestate.h"
#include "ai/movement.h"
#include "ai/skating.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/referee.h"
#include "sound/audio.h"

// While non-zero, skaters in motion category 1 are not moved unless their wait counter runs, and
// goalies are steered by the goalie routines even away from their goal.
int32_t pastandstill = 0;

namespace {

// Speeds are distance per tick, so these are changes of speed per tick. kBrakeStep is the rate
// PABrakeDistance assumes, slightly above kDecel.
constexpr float kAccel = 2.5f;
constexpr float kDecel = 3.75f;
constexpr float kBrakeStep = 3.95f;
constexpr int32_t kObjPassReceiver = 14;
constexpr int32_t kObjDeflector = 34;

// Holds pointers, not copies, so names passed to note must outlive the call, as string literals
// do.
std::array<const char*, kNumObjects> lastmotion{};

void note(const GameObject* o, const char* what) {
  if (o && o->index < kNumObjects) lastmotion[o->index] = what;
}

// Angles use 65536 units to the turn and wrap: 0x9000 becomes -0x7000. Differences must pass
// through here before a clamp or a sign test, or the turn could go the long way round.
int16_t angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }
int32_t clampangle(int32_t a, int32_t limit) { return std::clamp(a, -limit, limit); }
// The fixed-point sine has 16 fraction bits, so 65536 stands for 1.0.
float sine(int32_t a) { return static_cast<float>(fixsin(a)) / 65536.0f; }
float cosine(int32_t a) { return static_cast<float>(fixcos(a)) / 65536.0f; }

// Dereferences without a test. PAApplyRootMotion returns early for objects without motion or
// steering records, and other entry points must check for themselves.
MotionRecord& motionof(const GameObject* o) { return *GOMotion(*o); }
ObjSteering& steerof(const GameObject* o) { return *GOSteering(*o); }
bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }
int topobjective(const GameObject* o) { return o->objcodes[o->objindex & 7]; }
bool following(const GameObject* o) { return (steerof(o).flags29 & kSteerFollow) != 0; }
bool backward(const GameObject* o) { return (steerof(o).flags33 & kSteerBackward) != 0; }
bool human(const GameObject* o) { return (o->flags1 & kObjHuman) != 0; }
// The index test keeps the referee and the puck from passing as goalies if their position is 0.
bool isgoalie(const GameObject* o) { return o->index < 12 && o->position == 0; }
float desiredspeed(const GameObject* o) { return steerof(o).aiwork8; }

// x goes first into the arctangent, so 0 points along +z, matching the sine for x and cosine for z
// in physicsstep. Offsets are cut to whole units first.
int16_t directiontotarget(const GameObject* o) {
  const ObjSteering& st = steerof(o);
  const float dx = static_cast<float>(st.tx) - o->x;
  const float dz = static_cast<float>(st.tz) - o->z;
  return angle16(fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)));
}

ANIMSTAT* headof(const GameObject* o) {
  const AnimChainCell* cell = objectlinks[o->index].chainhead;
  return cell ? ANState(*cell) : nullptr;
}

// The root step keeping the current move direction, no turn, current speed.
void keepdirection(const GameObject* o, AnimRootStep* step) {
  // A step's direction is relative to facing, since PAApplySpeedTurn adds the new facing back.
  // With no turn per tick the object keeps its exact course.
  step->direction = angle16(o->direction - o->facing);
  step->turn = 0;
  step->speed = o->speed;
}

void zerostep(AnimRootStep* step) { *step = AnimRootStep{0, 0, 0.0f}; }

void frame(const GameObject* o, AnimRootStep* step) {
  PARootFromFrame(headof(o), step);
  (void)o;
}

bool goaliesteers(const GameObject* o) {
  return (GKControlByte(*o) & kGoalieNearGoal) != 0 || pastandstill != 0;
}

// Needs both a human-controlled goalie and the manual option of his own side.
bool manualgoalie(const GameObject* o) {
  const uint32_t option = GOSide(*o) ? kRulesManualGoalieAway : kRulesManualGoalieHome;
  return human(o) && (rulesoptions & option) != 0;
}

// GKManualSteer or GKAutoSteer, then the move.
void goaliesteer(GameObject* o, AnimRootStep* step) {
  if (manualgoalie(o)) {
    note(o, "GKManualSteer");
    GKManualSteer(o, step);
  } else {
    note(o, "GKAutoSteer");
    GKAutoSteer(o, step);
  }
  PAMoveAndCollide(o, step);
}

void skate(GameObject* o, AnimRootStep* step) {
  note(o, "PAMotionSkate");
  PAMotionSkate(o, step);
  PAMoveAndCollide(o, step);
}

// Loads the step and records the name but moves nothing. The caller adjusts the step and then has
// to move the object itself. Calling it again would wipe the adjustments.
void framemove(GameObject* o, AnimRootStep* step, const char* what) {
  frame(o, step);
  note(o, what);
}

// The speed of movement states 1 and 5 comes to rest at the target.
bool atrest(const GameObject* o, float speed) {
  return desiredspeed(o) == 0.0f && motionof(o).targetdistance < 48.0f && speed < 12.0f;
}

// Adds at most 655 units, about 3.6 degrees, on top of the turn already in the step.
void turntowardheading(const GameObject* o, AnimRootStep* step) {
  const int32_t error = angle16(steerof(o).headingtarget - o->facing);
  step->turn = angle16(step->turn + clampangle(error, 655));
}

// Sine and cosine of the move direction, as the physics step uses them.
void physicsstep(GameObject* o);

}  // namespace

// Gives an empty string instead of null for an index out of range or an object with no motion
// recorded.
const char* PALastMotion(int32_t object) {
  if (object < 0 || object >= kNumObjects || !lastmotion[static_cast<size_t>(object)]) return "";
  return lastmotion[static_cast<size_t>(object)];
}

// ---- puck spin ------------------------------------------------------------------------

namespace {
// The puck's spin rate and angle live at fixed byte offsets inside its motion record, so clearing
// or rewriting that record also changes the spin.
uint8_t* puckmotion() { return reinterpret_cast<uint8_t*>(&objmotion[kPuck]); }
int32_t getword(size_t at) {
  int32_t v;
  std::memcpy(&v, puckmotion() + at, sizeof v);
  return v;
}
void putword(size_t at, int32_t v) { std::memcpy(puckmotion() + at, &v, sizeof v); }
static_assert(kPuckSpinValueAt + 4 <= sizeof(MotionRecord));
}  // namespace

int32_t PAPuckSpinRate() { return getword(kPuckSpinRateAt); }
int32_t PAPuckSpinAngle() { return getword(kPuckSpinValueAt); }
void PASetPuckSpinRate(int32_t rate) { putword(kPuckSpinRateAt, rate); }
void PASetPuckSpinAngle(int32_t angle) { putword(kPuckSpinValueAt, angle); }

// ---- the step routines ---------------------------------------------------------------

void PARootFromFrame(const ANIMSTAT* state, AnimRootStep* step) {
  // Zeroed first, so a missing state or descriptor leaves a step that stands still rather than old
  // values.
  zerostep(step);
  if (!state || !state->descriptor) return;
  AnimRoot root;
  ANCurrentRoot(state, &root);
  int32_t turn = static_cast<int32_t>(std::lround(root.turn));
  const GameObject* o = state->object;
  if (o && GOMotion(*o)) {
    // A time factor of 2 halves a turn of 400 to 200. Direction and speed are left alone here, and
    // a factor of 0 or less is ignored to avoid dividing by it.
    const float factor = GOMotion(*o)->timefactor;
    if (factor != 1.0f && factor > 0.0f) turn = static_cast<int32_t>(static_cast<float>(turn) / factor);
  }
  step->direction = angle16(static_cast<int32_t>(std::lround(root.direction)));
  step->turn = angle16(turn);
  step->speed = root.step;
}

// Only an object that follows looks at approachspeed, where exactly 200 selects the higher limit.
// All others use the throttle speed.
float PAMaxSpeed(const GameObject* o) {
  const ObjSteering* st = GOSteering(*o);
  if (!st || !(st->flags29 & kSteerFollow)) return AIThrottleSpeed(o);
  return st->approachspeed == 200.0f ? AIMaxSpeed(o) : AIBaseSpeed(o);
}

// n is the number of ticks needed to lose the surplus at 3.95 a tick. From 39.5 down to 0, n is 10
// and the result is 177.75 + 395 = 572.75. An object already at or below the wanted speed needs no
// more than 0.
float PABrakeDistance(const GameObject* o) {
  const float n = (o->speed - desiredspeed(o)) / kBrakeStep;
  if (n < 0.0f) return 0.0f;
  // Kept as the approach tuning has it: the n (n - 1) / 2 term is added.
  return kBrakeStep * n * (n - 1.0f) * 0.5f + o->speed * n;
}

// Turns the step into the object's facing, direction and speed. Facing is updated first because
// the step's direction is relative to the new facing.
void PAApplySpeedTurn(GameObject* o, AnimRootStep* step) {
  MotionRecord& m = motionof(o);
  float maximum = PAMaxSpeed(o);
  step->turn = angle16(step->turn + m.turnpertick);
  float speed = step->speed;
  // With the flag set the offset is a plain addition to speed. With it clear, PAGlide adds it
  // later as a vector, so it is not counted twice.
  if (m.speedoffset != 0.0f && (m.flags4 & kMotion4OffsetAdds)) speed = std::clamp(speed + m.speedoffset, 0.0f, maximum);
  if (m.rootscale != 1.0f) speed *= m.rootscale;
  o->facing = angle16(o->facing + step->turn);
  o->direction = angle16(o->facing + step->direction);
  if (playstopped()) {
    maximum = maximum * 3.0f * 0.25f;
    // After the whistle the limit is three quarters. With a maximum of 40 the cap is 30, and a
    // step of 35 for an object moving at 33 gives 33: it gains nothing but is not cut down
    // abruptly.
    if (speed > maximum) speed = std::min(speed, float{o->speed});
  } else if (speed > maximum) {
    speed = maximum;
  }
  o->speed = speed;
}

void PAMoveAndCollide(GameObject* o, AnimRootStep* step) {
  PAApplySpeedTurn(o, step);
  physicsstep(o);
}

// Replaces the frame's speed but leaves its turn and direction. A target distance of 0 keeps the
// present speed.
void PASpeedApproach(GameObject* o, AnimRootStep* step) {
  const MotionRecord& m = motionof(o);
  const float dist = m.targetdistance;
  const float speed = o->speed;
  step->speed = speed;
  if (dist == 0.0f) return;
  const float maximum = PAMaxSpeed(o);
  const float brake = PABrakeDistance(o);
  const ObjSteering& st = steerof(o);
  // Speeds up when far off and below the limit, when more than 6 under the wanted speed, or when
  // the braking distance plus this tick's travel still fits before the target. State 5 blocks the
  // first and third reasons, state 3 only the third.
  const bool accelerate = (dist > 240.0f && speed < maximum && m.movementstate != 5) ||
                          desiredspeed(o) - speed > 6.0f ||
                          (dist > 48.0f && dist > st.speedlimit && brake + speed + kAccel < dist &&
                           m.movementstate != 3 && m.movementstate != 5);
  if (accelerate) {
    step->speed = std::min(speed + kAccel, maximum);
    return;
  }
  float decel = kDecel;
  // Doubles the braking in state 3 when the object is within 240 and would overrun at the normal
  // rate.
  if (m.movementstate == 3 && dist <= 240.0f && brake + speed + kDecel > dist) decel = 7.5f;
  if (desiredspeed(o) == 0.0f && dist < 48.0f && speed < 12.0f) step->speed = 0.0f;
  else step->speed = std::max(speed - decel, 0.0f);
}

// The turn already in the step is subtracted, so the total aims at the heading error. With an
// error of 1000, a step turn of 300 and a rate of 655, 700 is wanted, 655 is added and the total
// is 955.
void PATurnToward(GameObject* o, AnimRootStep* step) {
  const int32_t rate = PATurnRate(655, o);
  const int32_t wanted = motionof(o).headingerror - step->turn;
  step->turn = angle16(step->turn + clampangle(wanted, rate));
}

void PAMotionSkate(GameObject* o, const void* rootstep) {
  if (!o) return;
  if (ANRecordingCalls()) ANRecordCall("PAMotionSkate " + std::to_string(static_cast<int>(o->index)));
  if (!rootstep || !GOMotion(*o) || !GOSteering(*o)) return;
  // The step belongs to the caller's root motion; this routine rewrites it.
  AnimRootStep* step = static_cast<AnimRootStep*>(const_cast<void*>(rootstep));
  MotionRecord& m = motionof(o);
  // Skating backward means moving half a turn away from the facing.
  step->direction = backward(o) ? angle16(0x8000) : int16_t{0};
  step->turn = 0;
  float speed = o->speed;
  const float dist = m.targetdistance;
  const float limit = steerof(o).speedlimit;
  // In states other than 1 and 5 the speed passes through unchanged, and friction in physicsstep
  // does the slowing.
  if (m.movementstate == 1) {
    if (following(o) && steerof(o).approachspeed == 0.0f) {
      // Loses 4 percent a tick, so 25 becomes 24 before friction.
      speed = std::max(speed - speed * 0.04f, 0.0f);
    } else if (atrest(o, speed)) {
      speed = 0.0f;
      if (playstopped()) turntowardheading(o, step);
    } else if (topobjective(o) == kObjDeflector && !following(o) && dist > 48.0f) {
      turntowardheading(o, step);
      // Friction takes 0.2 a tick from a skater without the puck, so a start at 0.2 or less would
      // be wiped out. At 0.4 he still has some speed left for the next tick.
      if (speed <= 0.2f) speed = 0.4f;
      if (dist <= limit) step->direction = angle16(directiontotarget(o) - o->facing);
    } else if (!following(o) && dist > 48.0f && dist > limit && speed <= 0.2f) {
      speed = 0.4f;
      step->direction = angle16(directiontotarget(o) - o->facing);
    }
  } else if (m.movementstate == 5) {
    if (atrest(o, speed)) speed = 0.0f;
    else if (PABrakeDistance(o) + speed > dist) speed = std::max(speed - kBrakeStep, 0.0f);
    else speed += 0.2f;
    if (dist >= 48.0f && dist > limit && speed <= 0.2f) {
      speed = 0.4f;
      step->direction = angle16(directiontotarget(o) - o->facing);
    }
    step->speed = speed;
    PATurnToward(o, step);
  }
  step->speed = speed;
}

void PAMotionStopTurn(GameObject* o, AnimRootStep* step) {
  const MotionRecord& m = motionof(o);
  int32_t e = m.headingerror;
  const int8_t sense = 0;  // the turn-sense byte has no home in the steering record yet
  if ((sense == 1 && e > 0) || (sense == -1 && e < 0)) e = angle16(e - 0x8000);
  // Replaces the step's turn instead of adding to it, because category 5 loads no frame before
  // this call.
  step->turn = angle16(clampangle(e, PATurnRate(1310, o)));
  step->direction = backward(o) ? angle16(0x8000) : int16_t{0};
  const float speed = o->speed;
  step->speed = speed;
  const int32_t id = headof(o) ? headof(o)->animid : 0;
  if (id == 559 || id == 560) {
    step->speed = speed + 0.2f;
    return;
  }
  const float desired = desiredspeed(o);
  // Slowing down applies only when the wanted speed is below 12 and below the present one; all
  // others coast.
  if (!(desired < 12.0f && desired < speed)) return;
  const float dist = m.targetdistance;
  const float slowed = std::max(speed - kDecel, 0.0f);
  if (dist <= 240.0f) {
    step->speed = slowed;
  } else if (!human(o) && std::abs(e) > 0x2000) {
    if (speed > 2.0f * dist * cosine(m.headingerror)) step->speed = slowed;
  } else if (isgoalie(o) && dist <= 960.0f) {
    step->speed = slowed;
  }
}

void PAMotionCrossover(GameObject* o, AnimRootStep* step) {
  const float s = o->speed;
  // Kept aside because the turn scaling needs the animation's own speed, while the step ends up
  // with the computed one.
  const float framespeed = step->speed;
  float speed = s;
  const float dist = motionof(o).targetdistance;
  if (dist != 0.0f) {
    const float maximum = PAMaxSpeed(o);
    if (dist > 960.0f && s < maximum) speed = std::min(s + kAccel, maximum);
    else if (dist > 240.0f) speed = s + 0.2f;
    else speed = std::max(s - kDecel, 0.0f);
  }
  if (framespeed > 0.0f) {
    // A slower object turns more sharply than the animation. At 10 against a frame speed of 20 the
    // factor is 1.5, at equal speeds 1, and at 40 the raw 0 is raised to 0.9.
    const float r = std::clamp(2.0f - s / framespeed, 0.9f, 2.0f);
    step->turn = angle16(static_cast<int32_t>(static_cast<float>(step->turn) * r));
  }
  step->speed = speed;
  PATurnToward(o, step);
}

void PAMotionStop(GameObject* o, AnimRootStep* step) {
  MotionRecord& m = motionof(o);
  const int32_t id = headof(o) ? headof(o)->animid : 0;
  if (id == 1300 || id == 1554) step->speed *= 0.2f;
  // The scale shrinks again each tick, to about 0.35 after ten, and PAApplySpeedTurn applies it to
  // the speed.
  if (!playstopped() && backward(o)) m.rootscale *= 0.9f;
  if (backward(o) && (m.flags2 & kMotion2SharpTurn)) {
    // PATurnToward reads headingerror, so the error towards the heading target is put there for
    // one call and the stored value then restored for other readers.
    const int16_t stored = m.headingerror;
    m.headingerror = angle16(m.headingtarget - o->facing);
    PATurnToward(o, step);
    m.headingerror = stored;
  }
}

// Discards the frame's turn and turns at most 1311 units, about 7.2 degrees, towards the heading.
void PAMotionPivot(GameObject* o, AnimRootStep* step) {
  step->turn = angle16(clampangle(motionof(o).headingerror, 1311));
}

// Ends the extra turn per tick before it can overshoot. It is dropped after frame 9 or when it no
// longer points towards the heading. With 500 per tick and 200 left, the step takes 200 and the
// extra turn ends. An extra turn that survives is added later by PAApplySpeedTurn.
void PAMotionGlideTurn(GameObject* o, AnimRootStep* step) {
  MotionRecord& m = motionof(o);
  const ANIMSTAT* head = headof(o);
  const int32_t id = head ? head->animid : 0;
  if (id == 25 || id == 279) step->turn = 0;
  if (head && head->frame > 9) {
    m.turnpertick = 0;
  } else if (m.turnpertick != 0) {
    const int32_t error = m.headingerror;
    const bool sameway = (m.turnpertick > 0 && error > 0) || (m.turnpertick < 0 && error < 0);
    if (!sameway) {
      m.turnpertick = 0;
    } else if (std::abs(static_cast<int32_t>(m.turnpertick)) > std::abs(error)) {
      step->turn = angle16(step->turn + error);
      m.turnpertick = 0;
    }
  }
  PATurnToward(o, step);
}

void PAMotionTurnAround(GameObject* o, AnimRootStep* step) {
  const MotionRecord& m = motionof(o);
  const int32_t a = clampangle(angle16(steerof(o).headingtarget - o->facing), 655);
  step->turn = angle16(step->turn + a);
  // Subtracts the turn that is about to be applied, so the course stays on the target while the
  // body rotates. Facing 1000, turn 300 and target 5000 give 3700; the new facing 1300 plus 3700
  // is 5000 again.
  step->direction = angle16(m.targetdirection - o->facing - step->turn);
}

// A backward skater keeps the turn of the animation frame. A forward one has it replaced by a
// limited turn to the heading target.
void PAMotionHoldTurn(GameObject* o, AnimRootStep* step) {
  if (backward(o)) return;
  const int32_t error = angle16(motionof(o).headingtarget - o->facing);
  step->turn = angle16(clampangle(error, PATurnRate(655, o)));
}

// Adds the offset to the velocity as a vector: 30 along +z with 40 along +x becomes 50. It changes
// the speed and direction set by PAApplySpeedTurn, so it must run after that and before
// physicsstep.
void PAGlide(GameObject* o) {
  const MotionRecord& m = motionof(o);
  if (m.speedoffset == 0.0f || (m.flags4 & kMotion4OffsetAdds)) return;
  int32_t s1, c1, s2, c2;
  fixsincos(o->direction, s1, c1);
  fixsincos(m.glideheading, s2, c2);
  const float x = o->speed * static_cast<float>(s1) / 65536.0f + m.speedoffset * static_cast<float>(s2) / 65536.0f;
  const float z = o->speed * static_cast<float>(c1) / 65536.0f + m.speedoffset * static_cast<float>(c2) / 65536.0f;
  // Scaled by 65536 so that fractions survive the conversion to integers, which leaves room for
  // components below 32768.
  o->direction = angle16(fixatan2(static_cast<int32_t>(x * 65536.0f), static_cast<int32_t>(z * 65536.0f)));
  o->speed = std::sqrt(x * x + z * z);
}

void PAGlideDecay(GameObject* o) {
  MotionRecord& m = motionof(o);
  if (m.speedoffset == 0.0f || (m.flags4 & kMotion4OffsetAdds)) return;
  const float g = m.speedoffset;
  // Splits the offset into a part across the heading target, p, and a part along it, q, so each
  // can fade at its own rate.
  const int32_t a = angle16(m.glideheading - m.headingtarget);
  float p = g * sine(a);
  float q = g * cosine(a);
  p *= 0.5f;
  if (p < 3.0f) p = 0.0f;
  // A part that pushes against the heading is halved, while one that helps it is kept whole.
  if (q < 0.0f) q *= 0.5f;
  m.glideheading = angle16(m.headingtarget +
                           fixatan2(static_cast<int32_t>(p * 65536.0f), static_cast<int32_t>(q * 65536.0f)));
  float length = std::sqrt(p * p + q * q);
  // An offset of 8 straight across goes to 4 and, on the next tick, to 2, which counts as 0. The
  // flag set here then makes PAGlide and this routine skip the object.
  if (length < 3.0f) {
    length = 0.0f;
    m.flags4 |= kMotion4OffsetAdds;
  }
  m.speedoffset = length;
}

// ---- the physics step ------------------------------------------------------------------

namespace {

// Compares squares, not circles: radii of 40 and 40 meet when both x and z differ by less than 80,
// even at a corner.
bool collides(const GameObject& a, const GameObject& b) {
  const float reach = a.radius + b.radius;
  return std::abs(a.x - b.x) < reach && std::abs(a.z - b.z) < reach;
}

// Contacts of a player or the referee with the boards and the others.
void contacts(GameObject* o) {
  matchparts.COLBoards(o);
  const MotionRecord& m = motionof(o);
  // A locked or waiting partner may overlap the object, so the pair is not pushed apart each tick.
  const bool partnerheld = (m.flags1 & kMotion1PartnerLock) || m.waitcounter > 0;
  for (int n = 0; n < kNumAnimated; ++n) {
    GameObject& other = gameobjects[n];
    // Empty places are skipped by their negative position, but the referee is tested whatever his
    // position holds.
    if (n == o->index || (other.position < 0 && n != kReferee)) continue;
    if (partnerheld && n == o->partner) continue;
    if (collides(*o, other)) matchparts.COLPlayers(o, &other);
  }
}

// The rate loses 91 a tick and stops at 0 without changing sign: 200, 109, 18, 0. A puck that
// stops spinning in the air keeps its angle until it is below 1.
void spin(GameObject* puck) {
  int32_t rate = PAPuckSpinRate();
  if (rate > 0) rate = std::max(rate - 91, 0);
  else if (rate < 0) rate = std::min(rate + 91, 0);
  PASetPuckSpinRate(rate);
  int32_t a = PAPuckSpinAngle();
  if (rate == 0) {
    if (puck->y < 1.0f) {
      // Lying flat: the nearer of 0 and -32768.
      const int32_t folded = angle16(a);
      a = std::abs(folded) < 0x4000 ? 0 : -32768;
    }
  } else {
    a = angle16(a + rate);
  }
  PASetPuckSpinAngle(a);
}

void physicsstep(GameObject* o) {
  const bool puck = o->index == kPuck;
  // The place before the move is saved first, so later code can tell where this tick began.
  o->startx = o->x;
  o->startz = o->z;
  int32_t s16, c16;
  fixsincos(o->direction, s16, c16);
  const float s = static_cast<float>(s16) / 65536.0f;
  const float c = static_cast<float>(c16) / 65536.0f;
  if (o->speed < 0.0f) o->speed = 0.0f;
  if (puck) {
    // The puck travels at its speed less one tick's friction, and its speed is reduced again below
    // for the next tick.
    const float effective = std::max(o->speed - 0.1f, 0.0f);
    // A puck that is practically on the ice and has not risen above its start height loses its
    // downward speed, so it slides instead of being treated as landing.
    if (o->vy < 0.0f && o->y < 1.0f && !(o->y > o->starty)) o->vy = 0.0f;
    o->vx = effective * s;
    o->vz = effective * c;
    spin(o);
  } else {
    o->vx = o->speed * s;
    o->vz = o->speed * c;
  }
  if (o->vy != 0.0f || o->y > 0.0f) {
    // Gravity takes 1.6 a tick and a quarter of the landing speed comes back. Landing at -20
    // bounces at 5; landing at -13.6 gives 3.4, which is under 4 and ends the bounce.
    o->vy -= 1.6f;
    o->y += o->vy;
    if (o->y <= 0.0f) {
      // Tested before the speed is reversed, since it depends on how hard the object lands.
      if (o->vy < -10.0f) AUDSFXPlayAux(11, 100, 0, 0, o->x, o->z);
      o->vy = -o->vy * 0.25f;
      o->y = 0.0f;
      if (o->vy < 4.0f) o->vy = 0.0f;
    }
    // Offsets the puck's friction of 0.1, so it does not slow down while in the air.
    if (o->y > 0.0f) o->speed += 0.1f;
  }
  const float friction = puck ? 0.1f : ((o->flags1 & kObjPuckOrReceiving) ? 0.05f : 0.2f);
  // Takes effect next tick, because this tick's velocity was worked out above. A player with the
  // puck or receiving it loses a quarter of what others lose.
  o->speed = std::max(o->speed - friction, 0.0f);
  o->x += o->vx;
  o->z += o->vz;
  // Tested after the move, against the new position. The puck and objects numbered above it are
  // left out.
  if (o->index < kPuck) contacts(o);
  // Must precede ACTSyncIntPos, which overwrites iz. The penalty shot watch compares prevz with
  // the new z to see a line being crossed.
  o->prevz = static_cast<int16_t>(o->iz & 0xFFFF);
  ACTSyncIntPos(o);
}

}  // namespace

void PAPhysicsStep(GameObject* object) {
  if (!object) return;
  CallTrace("PAPhysicsStep", static_cast<int>(object->index));
  physicsstep(object);
}

// Positions are rounded to whole units and velocities kept with 16 fraction bits, so a slow drift
// still shows in the integer velocity.
void ACTSyncIntPos(GameObject* o) {
  if (!o) return;
  o->ix = static_cast<int32_t>(std::lround(o->x));
  o->iy = static_cast<int32_t>(std::lround(o->y));
  o->iz = static_cast<int32_t>(std::lround(o->z));
  o->ivx = static_cast<int32_t>(o->vx * 65536.0f);
  o->ivy = static_cast<int32_t>(o->vy * 65536.0f);
  o->ivz = static_cast<int32_t>(o->vz * 65536.0f);
  o->ifacing = o->facing;
}

// ---- dispatch --------------------------------------------------------------------------

void PAApplyRootMotion(GameObject* o) {
  // These tests let the step routines below use motionof and steerof without checking again.
  if (!o || !GOMotion(*o) || !GOSteering(*o)) return;
  ANIMSTAT* head = headof(o);
  if (!head || !head->descriptor) return;
  MotionRecord& m = motionof(o);
  AnimRootStep step{0, 0, 0.0f};
  const int32_t category = head->descriptor->motion;
  const bool goalie = isgoalie(o);
  const bool nearowngoal = goalie && (GKControlByte(*o) & kGoalieNearGoal);
  // Cases that break share the move at the end. Cases that return have either moved the object in
  // their own way or leave it where it is, so changing one to the other would move it twice or not
  // at all.
  switch (category) {
    case 1:
      if (goalie && goaliesteers(o)) {
        goaliesteer(o, &step);
      } else if (m.waitcounter > 0) {
        keepdirection(o, &step);
        note(o, "keep");
        PAMoveAndCollide(o, &step);
      } else if (pastandstill) {
        note(o, "none");
      } else {
        skate(o, &step);
      }
      return;
    case 2:
      skate(o, &step);
      return;
    case 3:
      if (!goalie) {
        skate(o, &step);
      } else if (nearowngoal) {
        goaliesteer(o, &step);
      } else {
        note(o, "zero");
        // The zero step stops a goalie who is away from his goal, but contacts and any turn per
        // tick are still handled.
        PAMoveAndCollide(o, &step);
      }
      return;
    case 4:
      // A pass receiver in state 0 skates freely. Otherwise the frame comes first, because the
      // turn builds on it and the approach replaces only its speed.
      if (topobjective(o) != kObjPassReceiver || m.movementstate != 0) {
        framemove(o, &step, "PASpeedApproach");
        PATurnToward(o, &step);
        PASpeedApproach(o, &step);
        PAMoveAndCollide(o, &step);
      } else {
        skate(o, &step);
      }
      return;
    case 5:
      note(o, "PAMotionStopTurn");
      PAMotionStopTurn(o, &step);
      break;
    case 6:
      framemove(o, &step, "PAMotionCrossover");
      PAMotionCrossover(o, &step);
      break;
    case 7:
      framemove(o, &step, "PAMotionStop");
      PAMotionStop(o, &step);
      break;
    case 8:
      framemove(o, &step, "PAMotionGlideTurn");
      PAMotionGlideTurn(o, &step);
      // The move is taken apart here because the glide has to come between setting the speed and
      // the physics step. The decay prepares the offset for the next tick.
      PAApplySpeedTurn(o, &step);
      PAGlide(o);
      PAGlideDecay(o);
      physicsstep(o);
      return;
    case 9:
      framemove(o, &step, "PAMotionPivot");
      PAMotionPivot(o, &step);
      break;
    case 10:
      framemove(o, &step, "PAMotionTurnAround");
      PAMotionTurnAround(o, &step);
      break;
    case 13:
      framemove(o, &step, "PAMotionHoldTurn");
      PAMotionHoldTurn(o, &step);
      break;
    case 15:
      if (head->frame >= 21) m.turnpertick = 0;
      framemove(o, &step, "frame");
      // The added 0.2 balances ordinary friction, so the object holds its speed through the
      // animation.
      step.speed = o->speed + 0.2f;
      break;
    case 16:
      // Once the pass has been received, the receiver carries on with his present speed and
      // direction, and the frame's step is not used.
      if (topobjective(o) == kObjPassReceiver && matchstate.passreceived != 0) {
        note(o, "PAPhysicsStep");
        physicsstep(o);
        return;
      }
      framemove(o, &step, "frame");
      break;
    case 17:
      // The offset fades by 3 a tick here in place of PAGlideDecay, so its heading stays fixed.
      if (m.speedoffset > 0.0f) m.speedoffset = std::max(m.speedoffset - 3.0f, 0.0f);
      framemove(o, &step, "PAGlide");
      PAApplySpeedTurn(o, &step);
      PAGlide(o);
      physicsstep(o);
      return;
    case 18:
      if (m.flags2 & kMotion2Grapple) {
        framemove(o, &step, "FALLDragPartner");
        // Overwrites the whole frame step, so the pair keeps its course. The partner is dragged
        // after the move, when the object's new place is known.
        keepdirection(o, &step);
        PAMoveAndCollide(o, &step);
        FALLDragPartner(o, m.grapplepartner);
        return;
      }
      if (m.waitcounter > 0) {
        framemove(o, &step, "keep");
        keepdirection(o, &step);
        break;
      }
      // Leftover extra turn and offset are cleared so they cannot bend or speed up ordinary
      // skating.
      m.turnpertick = 0;
      m.speedoffset = 0.0f;
      skate(o, &step);
      return;
    case 19: {
      const AnimInfo* info = ANInfo(head->animid);
      if (info && info->kind == 43 && !(m.flags2 & kMotion2Grapple)) {
        m.movementstate = 0;
        skate(o, &step);
      } else {
        note(o, "none");
      }
      return;
    }
    case 20:
      framemove(o, &step, "GKRootMotion");
      GKRootMotion(o, &step);
      return;
    case 21:
      note(o, "keep");
      keepdirection(o, &step);
      // Cuts the speed by two fifths each tick: 30 becomes 18, then friction takes its share.
      step.speed = o->speed * 0.6f;
      break;
    case 22:
      if (goalie && goaliesteers(o)) goaliesteer(o, &step);
      else skate(o, &step);
      return;
    case 23:
      goaliesteer(o, &step);
      return;
    case 24:
      // State 0 makes PAMotionSkate leave the speed alone, so the object just coasts.
      m.movementstate = 0;
      skate(o, &step);
      return;
    case 25:
      // While the puck is above 48 the object is not moved at all, not even by the physics step.
      if (gameobjects[kPuck].y > 48.0f) {
        note(o, "none");
        return;
      }
      framemove(o, &step, "frame");
      break;
    case 26:
      m.movementstate = 0;
      note(o, "PAMotionSkate");
      PAMotionSkate(o, &step);
      // Capped after PAMotionSkate has set the speed; before it, the cap would be overwritten.
      step.speed = std::min(float{step.speed}, 12.0f);
      break;
    case 27:
      framemove(o, &step, "ACTMotionTurnHook");
      ACTMotionTurnHook(o, &step);
      break;
    case 28:
      framemove(o, &step, "ACTMotionSkateHook");
      ACTMotionSkateHook(o, &step);
      break;
    case 30:
      note(o, "PAPhysicsStep");
      physicsstep(o);
      return;
    default:
      framemove(o, &step, "frame");
      break;
  }
  PAMoveAndCollide(o, &step);
}

// ---- callbacks of classes 0-5 -----------------------------------------------------------

namespace {

GameObject* objectof(ANIMSTAT* state) { return state ? state->object : nullptr; }
// Needs a state that is not null, so callers test the object first.
bool finished(const ANIMSTAT* state) { return (state->flags & kAnimFinished) != 0; }

void playat(const GameObject* o, int32_t effect, int32_t volume) { AUDSFXPlayAux(effect, volume, 0, 0, o->x, o->z); }

bool hashumanfocus(const GameObject* o) { return o->index == humanplayer; }

}  // namespace

// Acts only when the animation has finished. The down flag is cleared before locomotion resumes,
// so the next choice of animation does not see the object as lying down.
void PADefaultCallback(ANIMSTAT* state) {
  GameObject* o = objectof(state);
  if (!o || !finished(state)) return;
  if (ObjSteering* st = GOSteering(*o)) st->flags33 = static_cast<uint8_t>(st->flags33 & ~kSteerDown);
  PAResumeLocomotion(state);
}

void PASkateSoundCallback(ANIMSTAT* state) {
  PADefaultCallback(state);
  GameObject* o = objectof(state);
  if (o && (ANFrameEvents(state) & 0x02)) playat(o, 44, 100);
}

void PAStopCallback(ANIMSTAT* state) {
  PADefaultCallback(state);
  GameObject* o = objectof(state);
  if (!o) return;
  const uint16_t events = ANFrameEvents(state);
  if ((events & 0x04) && GOMotion(*o)) GOMotion(*o)->turnpertick = 0;
  if (!(events & 0x02)) return;
  if (state->animid == 1554) {
    playat(o, 33, 100);
  } else if (state->animid == 1300) {
    playat(o, 32, 100);
  } else {
    // The controlled player and the referee are heard clearly, others faintly. The draw from
    // GMRandom below is made even at the faint volume, so skipping quiet sounds would shift the
    // random sequence.
    const int32_t volume = hashumanfocus(o) || o->index == kReferee ? 85 : 12;
    if (isgoalie(o)) playat(o, 31, volume);
    else playat(o, 32 + GMRandom(3), volume);
  }
}

void PASkidCallback(ANIMSTAT* state) {
  PADefaultCallback(state);
  GameObject* o = objectof(state);
  if (!o) return;
  const uint16_t events = ANFrameEvents(state);
  if (state->animid == 1551) {
    if ((events & 0x02) && hashumanfocus(o)) playat(o, 46, 100);
    if (events & 0x04) playat(o, 44, 100);
  } else if (state->animid == 1298 && (events & 0x02)) {
    playat(o, 44, 100);
  }
}

void PABackwardCallback(ANIMSTAT* state) {
  GameObject* o = objectof(state);
  if (!o || !GOMotion(*o) || !GOSteering(*o)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  const uint16_t events = ANFrameEvents(state);
  if (events & 0x04) m.turnpertick = 0;
  if (events & 0x01) {
    // The flag is set before the angles and the state are worked out again, so both already use
    // the new way of skating.
    st.flags33 |= kSteerBackward;
    PASteerAngles(o);
    PADecideState(o);
    if (state->animid == 50 || state->animid == 51) m.turnpertick = 0;
  }
  if (!finished(state)) return;
  PASteerAngles(o);
  PADecideState(o);
  // A start chosen here has its own animation, so the backward loop below is played only when none
  // was chosen.
  if (PAChooseStarts(o)) return;
  const bool slow = hashumanfocus(o) || topobjective(o) == kObjPassReceiver;
  PAPlayAnim(o, slow ? 276 : 52, kAnimLoop, 1.0f, 0, 0, 0);
}

void PAForwardCallback(ANIMSTAT* state) {
  GameObject* o = objectof(state);
  if (!o || !GOMotion(*o) || !GOSteering(*o)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  const uint16_t events = ANFrameEvents(state);
  if (events & 0x04) m.turnpertick = 0;
  if (events & 0x01) {
    // Mirrors PABackwardCallback: the flag is cleared at the event frame, partway through the
    // animation, and steering is recalculated from it at once.
    st.flags33 = static_cast<uint8_t>(st.flags33 & ~kSteerBackward);
    PASteerAngles(o);
    PADecideState(o);
    const int32_t id = state->animid;
    if (id == 48 || id == 49 || id == 286 || id == 287) m.turnpertick = 0;
  }
  if (!finished(state)) return;
  PASteerAngles(o);
  PADecideState(o);
  // With no start to play, the object goes to a stop instead of a loop.
  if (!PAChooseStarts(o)) PAStop(o);
}
