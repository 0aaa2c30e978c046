/*
 * Answers the animation player's calls without decoding any bank data. Requests are written as
 * text to one log, several clock and tick calls go to CallTrace instead, and starting or ticking
 * an animation is passed on to the AnimStandIn functions. The log, the clock and the pool flag are
 * the state kept here, and ANResetState clears them together.
 */
#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "ai/animload.h"

#include "match/calltrace.h"
#include "match/objects.h"

#include <cstring>

// The running of animations and the movement of the stand-in
// (animrun_standin.cpp).
void AnimStandInStart(GameObject* object, int32_t animid, int busy);
void AnimStandInTick(GameObject* object);
void AnimStandInReset();

namespace {

std::vector<std::string> calls;

int objectnumber(const GameObject* object) {
  return object ? static_cast<int>(object->index) : -1;
}

}  // namespace

std::vector<std::string>& animcalls() { return calls; }

uint16_t ANFrameEvents(const ANIMSTAT* state) { return state ? state->eventword : 0; }

void PAResetRootMotion(MotionRecord* motion) {
  if (!motion) return;
  motion->rootscale = 1.0f;
  motion->speedoffset = 0.0f;
  motion->turnpertick = 0;
  // The other bits of both flag bytes survive; ANLInitPlayerAnim gets them to zero by wiping the
  // record first.
  motion->flags4 = static_cast<uint8_t>(motion->flags4 | 0x08);
  motion->flags3 = static_cast<uint8_t>(motion->flags3 & ~0x40);
}

void PAPlayAnim(GameObject* object, int32_t animid, uint32_t requestflags, float timefactor,
                int32_t startframe, int busy, int immediate) {
  // The time factor is logged truncated toward zero, so 1.5 reads as 1, and a negative start frame
  // reads as 0. Request flags, time factor, start frame and immediate go no further than this
  // text.
  calls.push_back("PAPlayAnim " + std::to_string(objectnumber(object)) + " " +
                  std::to_string(animid) + " " + std::to_string(requestflags) + " " +
                  std::to_string(static_cast<int>(timefactor)) + " " +
                  std::to_string(startframe < 0 ? 0 : startframe) + " " + std::to_string(busy) +
                  " " + std::to_string(immediate));
  // A busy of 0 leaves a flag from an earlier request standing. The bit is set before
  // AnimStandInStart runs, so that code already sees it.
  if (object && busy) object->flags1 = static_cast<uint8_t>(object->flags1 | kObjBusy);
  AnimStandInStart(object, animid, busy);
}

void PAResumeLocomotion(ANIMSTAT* state) {
  calls.push_back("PAResumeLocomotion " + std::to_string(state ? state->animid : -1));
}

void PAMotionSkate(GameObject* object, const void*) {
  calls.push_back("PAMotionSkate " + std::to_string(objectnumber(object)));
}

void ANLInitPlayerAnim(GameObject* object) {
  calls.push_back("ANLInitPlayerAnim " + std::to_string(objectnumber(object)));
  if (!object) return;
  MotionRecord* motion = GOMotion(*object);
  if (!motion) return;
  // The wipe must come first: it would undo the root scale and flag bit that PAResetRootMotion
  // sets.
  std::memset(motion, 0, sizeof *motion);
  PAResetRootMotion(motion);
  motion->timefactor = 1.0f;
}

namespace {
int32_t animclock = 0;
bool poolready = false;
}  // namespace

void ANInit(int32_t states, int32_t statesize) {
  calls.push_back("ANInit " + std::to_string(states) + " " + std::to_string(statesize));
  poolready = true;
}

void ANShutdown() {
  calls.push_back("ANShutdown");
  poolready = false;
}

bool ANPoolReady() { return poolready; }

void ANSetClock(int32_t value) { animclock = value; }
void ANAdvanceClock(int32_t units) {
  CallTrace("ANAdvanceClock", units);
  animclock += units;
}
int32_t ANGetClock() { return animclock; }

void ANResetState() {
  calls.clear();
  animclock = 0;
  poolready = false;
  AnimStandInReset();
  // The banks are the loader's (animload.cpp): freed with their tables.
  ANLFreeBanks();
}

void ANApplyToModel(ANIMSTAT**, PlayerModel*) {}

void PATick(GameObject* object) {
  // Traced first, so this entry precedes whatever the tick itself traces.
  CallTrace("PATick", objectnumber(object));
  AnimStandInTick(object);
}

void PAPhysicsStep(GameObject* object) { CallTrace("PAPhysicsStep", objectnumber(object)); }

void PAPlaceModels(int32_t lateness) { CallTrace("PAPlaceModels", lateness); }
