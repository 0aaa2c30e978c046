// The AI's skating formulas: the skill factor of the match's skill level and
// the speeds a player (or the referee) can reach, scaled by his speed rating
// and, with manual line changes, by his energy. Every intermediate product
// is rounded to a float before the next operation.
#pragma once

struct GameObject;

// K: 0.8 at skill level 0, 0.85 at 1, 0.9 above.
float AISkillFactor();
// K x 60.0 and K x 53.0.
float AISpeedScale();
float AIAccelScale();
// K x 0.8 x the speed rating (rating byte 192; 10.0 for the referee).
float AIRatingTerm(const GameObject* object);
// 1.0 for the referee and unless line changes are manual (option 1);
// otherwise 0.3 x energy / 4096 + 0.7.
float AIEnergyFactor(const GameObject* object);
// E x (R + K x 60.0 x 1.2 - 8.0).
float AIMaxSpeed(const GameObject* object);
// E x (R + K x 53.0 - 8.0).
float AIBaseSpeed(const GameObject* object);
// AIBaseSpeed x 0.01 x (0.5 x approach speed + 50.0).
float AIThrottleSpeed(const GameObject* object);
