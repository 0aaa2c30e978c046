/*
 * Turns the match's skill level, a player's speed rating and his energy into skating speeds. The
 * maximum and base speeds have the same shape: the rating term plus a skill-scaled constant, less
 * 8, all times the energy factor; the throttle speed is then a share of the base speed. Nothing is
 * cached, so a change of rules or energy shows in the next call. A null object is rated like the
 * referee and never tires.
 */
#include "ai/skating.h"

#include "match/objects.h"

namespace {

constexpr float kSpeedBase = 60.0f;
constexpr float kAccelBase = 53.0f;
constexpr float kRatingWeight = 0.8f;
constexpr float kFatigueWeight = 0.3f;
constexpr float kTopSpeed = 1.2f;
constexpr float kSpeedOffset = -8.0f;
constexpr float kRefereeRating = 10.0f;
constexpr float kEnergyScale = 1.0f / 4096.0f;
constexpr int kSpeedRating = 2;  // rating byte 192

bool isreferee(const GameObject* o) { return o->index == kReferee; }

// Without a team or a roster slot below 20 he counts as fully rested, 4096, which makes the energy
// factor 1.0.
float energyof(const GameObject* o) {
  const TeamInGame* team = GOOwnTeam(*o);
  if (!team || o->rosterslot >= 20) return 4096.0f;
  return static_cast<float>(team->energy[o->rosterslot]);
}

}  // namespace

float AISkillFactor() {
  switch (RulesSkill(rulesoptions)) {
    case 0: return 0.8f;
    case 1: return 0.85f;
    default: return 0.9f;
  }
}

float AISpeedScale() { return AISkillFactor() * kSpeedBase; }
float AIAccelScale() { return AISkillFactor() * kAccelBase; }

float AIRatingTerm(const GameObject* object) {
  const float k = AISkillFactor() * kRatingWeight;
  if (!object || isreferee(object)) return k * kRefereeRating;
  return k * static_cast<float>(object->ratings[kSpeedRating]);
}

// Energy costs at most 30 percent: 4096 gives 1.0, 2048 gives 0.85 and 0 gives 0.7.
float AIEnergyFactor(const GameObject* object) {
  if (!object || isreferee(object) || RulesLineChanges(rulesoptions) != 1) return 1.0f;
  const float share = kFatigueWeight * energyof(object);
  return share * kEnergyScale + (1.0f - kFatigueWeight);
}

// For the referee at skill level 2: 7.2 + 64.8 - 8 = 64.
float AIMaxSpeed(const GameObject* object) {
  const float top = AISpeedScale() * kTopSpeed;
  const float sum = AIRatingTerm(object) + top;
  return AIEnergyFactor(object) * (sum + kSpeedOffset);
}

float AIBaseSpeed(const GameObject* object) {
  const float sum = AIRatingTerm(object) + AIAccelScale();
  return AIEnergyFactor(object) * (sum + kSpeedOffset);
}

// An approach speed of 100 gives the full base speed, 50 gives three quarters and 0, or no
// steering record, gives half.
float AIThrottleSpeed(const GameObject* object) {
  const float approach = object ? GOSteering(*object) ? GOSteering(*object)->approachspeed : 0.0f : 0.0f;
  const float throttle = 0.5f * approach + 50.0f;
  return AIBaseSpeed(object) * 0.01f * throttle;
}
