/*
 * Starts the referee's animations and carries out what their frame events call for, mainly moving
 * the puck into and out of his hand. A starter resets the root motion and then requests the
 * animation; the event hooks later act on single frames of it. The four event hooks test for the
 * finish first and give him back to locomotion, so a finishing call does no event work. Taking the
 * puck also replaces his top objective, which sends him on to the face-off, and the arena flare
 * goes off with the puck in hand and on again at the drop.
 */
#include "match/referee.h"

#include "ai/anim.h"
#include "arena/arena.h"
#include "match/objects.h"

namespace {

constexpr std::array<int16_t, 35> makesignaltable() {
  std::array<int16_t, 35> t{};
  // Types without a signal must hold -1, since ACTRefSignal skips only negative entries and would
  // play a zero as animation 0.
  for (int16_t& v : t) v = -1;
  t[4] = 3586;
  t[11] = 3587;
  t[14] = 3589;
  t[15] = 3598;
  t[16] = 3599;
  t[17] = 3592;
  t[18] = 3595;
  t[19] = 3600;
  t[20] = 3596;
  t[21] = 3594;
  t[22] = 3593;
  t[23] = 3591;
  t[24] = 3597;
  t[25] = 3590;
  t[26] = 3590;
  t[28] = 3599;
  t[30] = 3602;
  t[32] = 3595;
  t[33] = 3601;
  t[34] = 3603;
  return t;
}

void resetroot(GameObject* referee) { PAResetRootMotion(GOMotion(*referee)); }

void start(GameObject* referee, int32_t anim, uint32_t requestflags, int busy, int immediate) {
  PAPlayAnim(referee, anim, requestflags, 1.0f, 0, busy, immediate);
}

void gloves(GameObject* referee, int hand, int state) {
  PMSetGloveState(GOModel(*referee), hand, state);
}

// Replaces the top objective and marks it entered.
void settopobjective(GameObject& o, int8_t code) {
  o.objcodes[o.objindex & 7] = code;
  // The entered flag makes the objective's handler run its first-tick set-up; without it he would
  // keep his old steering target.
  o.flags1 = static_cast<uint8_t>(o.flags1 | kObjEntered);
}

// The referee takes the puck into his hand.
void holdpuck(GameObject* referee) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = kReferee;
  puck.speed = 0.0f;
  puck.iy = 192;
  puck.y = 192.0f;
  settopobjective(*referee, kObjRefGotoFaceoff);
  gloves(referee, kGloveLeft, kGloveHolding);
  ARENAFlareOff();
}

void clearlasttouch() {
  puckinnet = -1;
  matchstate.lasttouch = -1;
}

bool finished(const ANIMSTAT* state) { return (state->flags & kAnimFinished) != 0; }

}  // namespace

const std::array<int16_t, 35> refsignaltable = makesignaltable();

void ACTRefSignal(GameObject* referee, int stoppagetype) {
  if (!referee || stoppagetype < 0 || stoppagetype >= static_cast<int>(refsignaltable.size()))
    return;
  const int16_t anim = refsignaltable[stoppagetype];
  if (anim < 0) return;
  resetroot(referee);
  start(referee, anim, 0, 0, 0);
}

void ACTRefFaceoffAnim(GameObject* referee) {
  resetroot(referee);
  start(referee, kAnimRefFaceoff, 32, 0, 1);
}

void ACTRefHoldPuck(GameObject* referee) {
  resetroot(referee);
  start(referee, kAnimRefHoldPuck, 0, 1, 0);
  gloves(referee, kGloveLeft, kGloveClosed);
  gloves(referee, kGloveRight, kGloveHolding);
}

void ACTRefPickupAnim(GameObject* referee) {
  resetroot(referee);
  start(referee, kAnimRefPickup, 0, 1, 0);
}

void ACTRefNewPuckAnim(GameObject* referee) {
  resetroot(referee);
  // Turn towards 0x4000 over about ten ticks, at least one unit a tick.
  const int16_t diff = static_cast<int16_t>(0x4000 - referee->facing);
  // The division truncates, so a facing of 0x3000 (4096 to go) turns 409 a tick, while a
  // difference of 7 would give 0 and needs the minimum below. The 16-bit difference above already
  // picks the shorter way round.
  int16_t turn = static_cast<int16_t>(diff / 10);
  if (turn == 0 && diff != 0) turn = diff > 0 ? 1 : -1;
  if (MotionRecord* motion = GOMotion(*referee)) motion->turnpertick = turn;
  start(referee, kAnimRefNewPuck, 0, 1, 0);
  ARENAFlareOff();
  clearlasttouch();
}

void ACTRefPointGoalAnim(GameObject* referee) {
  resetroot(referee);
  start(referee, kAnimRefPointGoal, kAnimCallEveryFrame, 1, 0);
}

void ACTRefPuckHandEvent(ANIMSTAT* state) {
  if (!state || !state->object) return;
  if (finished(state)) {
    PAResumeLocomotion(state);
    return;
  }
  if (state->frame == 5) gloves(state->object, kGloveRight, kGloveOpen);
  else if (state->frame == 40) gloves(state->object, kGloveRight, kGloveClosed);
}

void ACTRefDropPuckEvent(ANIMSTAT* state) {
  if (!state || !state->object) return;
  if (finished(state)) {
    PAResumeLocomotion(state);
    return;
  }
  if (!(ANFrameEvents(state) & 1)) return;
  GameObject* referee = state->object;
  gloves(referee, kGloveRight, kGloveClosed);
  // Raises the countdown to at least 30 and leaves a longer one alone.
  if (referee->countdown < 30) referee->countdown = 30;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  puck.vy = -10.0f;
  ARENAFlareOn();
}

void ACTRefPickupEvent(ANIMSTAT* state) {
  if (!state || !state->object) return;
  GameObject* referee = state->object;
  if (finished(state)) {
    referee->flags1 = static_cast<uint8_t>(referee->flags1 & ~0x04);
    PAResumeLocomotion(state);
    return;
  }
  const uint16_t events = ANFrameEvents(state);
  if (referee->facing == 0x4000 || (events & 4)) {
    if (MotionRecord* motion = GOMotion(*referee)) motion->turnpertick = 0;
  }
  // The puck and the new objective change hands in mid-animation. The objective handlers return
  // while he is busy, so he sets off for the face-off spot only once that flag is gone.
  if (events & 1) holdpuck(referee);
}

void ACTRefNewPuckEvent(ANIMSTAT* state) {
  if (!state || !state->object) return;
  if (finished(state)) {
    PAResumeLocomotion(state);
    return;
  }
  if (!(ANFrameEvents(state) & 1)) return;
  holdpuck(state->object);
  clearlasttouch();
}

// The 16-bit cast wraps the difference: a heading of -32000 against a facing of 32000 gives 1536,
// not -64000. AIObjRefGetNewPuck reads the result and starts the fetch only when it lies within
// 2729 either way.
void ACTMotionTurnHook(GameObject* object, const void* rootstep) {
  if (!object) return;
  // The turn of this tick: the physics heading against the facing at the
  // start of the tick.
  const int16_t previous = static_cast<int16_t>(static_cast<int32_t>(object->startfacing));
  if (MotionRecord* motion = GOMotion(*object))
    motion->moveerror = static_cast<int16_t>(object->wantheading - previous);
  PAMotionSkate(object, rootstep);
}

void ACTMotionSkateHook(GameObject* object, const void* rootstep) {
  if (!object) return;
  PAMotionSkate(object, rootstep);
}
