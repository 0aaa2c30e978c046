// The steering harness: one skater alone on the ice is given a script of
// steering targets and skates them one after another on the headless
// clock, through the real movement states, locomotion choice, root motion
// and physics step. Tests and `zebor-match --skate-test` run it; each leg
// reports the ticks it took, the motion kinds it went through and the
// fastest speed it reached.
//
// The caller provides the match records (MatchResetAll), the loaded banks
// and a pool (ANInit); SkateTestPlace then puts the skater on the ice.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GameObject;

struct SkateLeg {
  const char* name;
  int32_t x, z;           // steering target
  int16_t heading;        // steering heading target
  float targetspeed;      // feet per second (the speed limit follows it)
  float desiredspeed;     // the steering record's desired speed
  float approachspeed;
  bool hold;              // the hold bit (a retreat skated backward)
  bool settle;            // reached only once he has (nearly) stopped
  int32_t budget;         // ticks allowed
};

struct SkateLegResult {
  std::string name;
  int32_t ticks = 0;
  bool reached = false;
  std::vector<int32_t> kinds;  // motion kinds in order, each change once
  float topspeed = 0.0f;
  float speedcap = 0.0f;       // the skater's maximum speed for the leg (PAMaxSpeed)
  bool finite = true;          // no position, speed or heading went NaN
  int32_t backwardticks = 0;   // ticks skated with the steering backward bit
};

// Straight run, U-turn, hockey stop, backward run and glide.
std::span<const SkateLeg> SkateTestScript();
// Puts the skater (object 1, a left wing of the home side) at (0, -3000)
// facing +z, standing, with his first animation.
GameObject* SkateTestPlace();
// Skates the legs; positions (when given) receive x and z of every tick.
std::vector<SkateLegResult> SkateTestRun(GameObject* skater, std::span<const SkateLeg> legs,
                                         std::vector<float>* positions = nullptr);
// One line per leg: name, reached or not, ticks, top speed, motion kinds.
std::string SkateTestReport(const std::vector<SkateLegResult>& results);
