// The goalie objective (objective 2): his per-goal flags, the rolls made as
// the puck enters his zone, the chase of a loose puck, the watch for a
// dump-in and the trip behind the net, the return to his crease, covering,
// holding and freezing the puck, and his place between the puck and the
// net; a person-controlled goalie's steering and buttons.
//
// goalieai.cpp holds the objective (AIObjGoalie, GKCreaseFlags and its
// steps), goalieposition.cpp the positioning (GKPositionTarget,
// GKAvoidNet), goaliecontrol.cpp the controlled goalie (GKForbiddenPoint,
// GKControlledMove, GKControlTick). The state they keep is the goalie
// record of his end (ai/goaliestate.h).
//
// Rink units and 16-bit angles; "his goal line" is z = -4272 when he
// defends the -z goal (end flag set), else +4272, and coordinates written
// +-4176 take the sign of his goal. Times are the animation clock (333
// units a tick).
#pragma once

#include <cstdint>
#include <functional>

#include "ai/goalieservices.h"

struct GameObject;
struct ObjSteering;

// Third flag byte of a goalie: bit 5 set by other code when he is pulled
// out of position (and while he goes behind the net), bit 6 returning to
// his net.
inline constexpr uint8_t kGoaliePulled = 0x20;
inline constexpr uint8_t kGoalieReturning = 0x40;

// Handler of objective 2, once per tick.
void AIObjGoalie(GameObject* goalie);

// The save logic of a goalie without the puck: his place for the point the
// reaction looks at (GKReactTarget), then the shot reaction.
void GKPositionAndReact(GameObject* goalie);

// Recomputes bits 4 (near his goal) and 5 (in his crease) of goal-flag byte
// 0 and clears bit 7 (go out for a loose puck).
void GKCreaseFlags(GameObject* goalie);

// The rolls made once per visit of the puck to his zone (the puck in his
// half beyond 1412 of centre ice): challenger when draw(44) + 6 < rating 11;
// at skill levels 0 and 1 weak when draw(200) < 40 - 2 x rating 4. Cleared
// while the puck is elsewhere. draw(n) gives 0..n-1.
void GKZoneEntryRolls(GameObject* goalie, const std::function<int32_t(int32_t)>& draw);

// The dump-in watch's decision for a predicted crossing x at his goal
// line: whether his own rearmost skater, or the opponents' most advanced
// one, stands deep in his zone (beyond 1412 on his side), and whether a
// deflection play is on. Returns the new goal-flag byte 0 bits 0 (behind
// the net) and 1 (wide) with *behind set when he goes behind the net.
struct GKDumpIn {
  bool behind = false;  // he goes behind the net (bit 0 set, crossing x stored)
  bool wide = false;    // flagged wide (bit 1 set, bit 0 cleared)
  bool stay = false;    // bit 0 cleared (too wide, or an opponent deep)
};
GKDumpIn GKDumpInChoice(float crossingx, bool owndeep, bool opponentdeep, bool deflection);

// 1 when a person-controlled goalie may not go to (x, z).
int32_t GKForbiddenPoint(const GameObject* goalie, float x, float z);
// A controlled goalie's steering from the held direction octant (0-7, 8
// none), looking along lookangle. Nothing while he is busy.
void GKControlledMove(GameObject* goalie, int32_t lookangle);
void GKControlledMoveWith(GameObject* goalie, int32_t lookangle, const GKInput& input);
// Every tick for a person-controlled goalie (from the objective).
void GKControlTick(GameObject* goalie);
void GKControlTickWith(GameObject* goalie, const GKInput& input);

// Steers him to his spot for the point (px, pz): the puck, or a point in
// its place. Returns his steering record.
ObjSteering* GKPositionTarget(GameObject* goalie, int32_t px, int32_t pz);
// The spot alone, before the net avoidance: where he stands for the point
// (step 5 of the positioning); the reference point is (0, +-4248).
void GKSpotFor(const GameObject* goalie, int32_t px, int32_t pz, int32_t* x, int32_t* z);
// Moves a target (x, z) lying in or behind the net so that he goes around
// it; 1 or 2 when it changed the target.
int32_t GKAvoidNet(const GameObject* goalie, int32_t* x, int32_t* z);
