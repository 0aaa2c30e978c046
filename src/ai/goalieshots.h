// The shot harness: a computer goalie alone in his net faces shots from a
// spread of points, heights and speeds on the headless clock, through his
// real objective, reaction, save choice, animations and contact test. Tests
// and `zebor-match --shots N` run it; it counts saves, goals and misses.
//
// The shots are drawn from the match generator seeded with the given seed
// before the first shot, so a seed always gives the same shots; the goalie's
// own draws follow. Each shot: an opposing skater holds the puck at the
// shot's point while the goalie takes his place (30 ticks unless told otherwise), then the puck
// flies in a straight line at the aim point on the goal line; the shot ends
// when a joint of the goalie touches it or he takes it (a save), when it
// crosses the goal line inside the mouth (a goal) or outside it, or after
// 200 ticks (a miss).
//
// The caller provides the match records (MatchResetAll), the loaded banks
// and a pool (ANInit), as for the steering harness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameObject;

struct GKShot {
  float x = 0.0f, z = 0.0f;        // where it is shot from (toward the goal at -4272)
  float aimx = 0.0f, aimy = 0.0f;  // where it would cross the goal line
  float speed = 0.0f;              // units per tick
};

struct GKShotTally {
  int32_t skill = 0;
  int32_t shots = 0, saves = 0, goals = 0, misses = 0;
};

// The harness's own speed spread (units per tick).
inline constexpr int32_t kGKShotSlowest = 20;
inline constexpr int32_t kGKShotFastest = 60;

// N shots drawn from the seed, their speeds spread evenly over
// slowest..fastest (whole units per tick; the bounds are put in order and
// kept at 1 or more). A computer skater's shot leaves the stick at 130 to
// 200 units a tick, two to ten times the default spread: pass those bounds
// to face the goalie with shots as fast as a match's.
std::vector<GKShot> GKShotList(int32_t count, uint32_t seed, int32_t slowest = kGKShotSlowest,
                               int32_t fastest = kGKShotFastest);
// Puts the goalie (object 0, defending the -z goal, computer-controlled)
// and the shooter (object 9) on the ice; moves every other player away.
GameObject* GKShotPlace();
// Ticks the goalie has to take his place before each shot flies.
inline constexpr int32_t kGKSettleTicks = 30;

// Runs the shots at skill level skill (the rules word's level); the
// generator is seeded again with seed first. Before each shot the goalie
// starts in his stance at the middle of his crease and has settleticks
// ticks (0 or more) to move to his place for the puck; fewer ticks face
// him with the shot before he is set, as a quick release in a match does.
GKShotTally GKShotRun(GameObject* goalie, const std::vector<GKShot>& shots, int32_t skill, uint32_t seed,
                      int32_t settleticks = kGKSettleTicks);
// One line per tally.
std::string GKShotReport(const std::vector<GKShotTally>& tallies);
