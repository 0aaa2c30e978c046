// Services of the player and team AI, the human input and the controller
// assignment that the goalie's movement, his handlers and his objective
// call: the state of the deflection and screen plays, the puck's possession
// when he covers or drops it, the dejected flag, the pre-check every
// positional objective runs first, the side's rearmost and most advanced
// skaters, the nearest opponent, the carrier's pass-or-clear decision, the
// controlled goalie's input and the hand-over of his controller.
//
// This header is permanent. Until those AI modules land the bodies are
// stand-ins (goalieservices_standin.cpp) doing the least the goalie relies
// on: no deflection or screen play ever runs; taking possession makes him
// the carrier of a still puck; a released puck is loose at his "puck" point
// with the given velocity (the puck-contact delay and the ignore-puck flag
// have no home yet and are dropped); nobody is dejected; the pre-check never
// takes over; the rearmost and most advanced skaters are found by their
// depth along the rink; the nearest opponent by plain distance; the
// pass-or-clear decision passes to the nearest team-mate on the ice; a
// controlled goalie holds no direction and presses nothing; the controller
// moves to the team-mate by its slot's object word.
#pragma once

#include <cstdint>

// The deflection play's state (0 none running).
int32_t AIDeflectionPlayState();
// The side (0 home, 1 away) running a deflection play, -1 none; and the
// play's countdown in ticks.
int32_t AIDeflectionPlaySide();
int32_t AIDeflectionPlayCountdown();
// The screen play's state (0 none running).
int32_t AIScreenPlayState();

struct GameObject;

// He takes possession of the puck (covering it).
void AIGoalieTakesPuck(GameObject* goalie);
// He lets go of the puck he carries: loose at his "puck" point, moving at
// speed along direction (16-bit angle); nobody touches it for delay ticks.
void AIGoalieReleasesPuck(GameObject* goalie, float speed, int32_t direction, int32_t delay);
// The player's dejected flag (set after a goal against).
bool AIPlayerDejected(const GameObject* player);

// The side's skater deepest in his own end (rearmost) and the one farthest
// toward the goal the side attacks (most advanced), as the team AI keeps
// them; null when the side has no skater on the ice.
GameObject* AIRearmostSkater(int32_t side);
GameObject* AIMostAdvancedSkater(int32_t side);
// Distance from the player to his nearest opponent skater on the ice
// (a large value when there is none).
float AINearestOpponentDistance(const GameObject* player);
// The puck carrier's pass-or-clear decision; 1 when it started a pass or a
// clear.
int32_t AICarrierPassOrClear(GameObject* carrier);

// What the person controlling the goalie holds this tick: the direction
// octant (0-7, 8 none) and the buttons.
struct GKInput {
  int32_t octant = 8;
  bool action = false;   // the action button (cover, go for a loose puck)
  bool second = false;   // the second button (play the puck)
  bool save = false;     // the save button
};
GKInput AIGoalieInput(const GameObject* goalie);
// The goalie's controller passes to the team-mate; or to another player of
// his side picked by the controller code (the side has no manual goalie).
void AIGoalieControllerTo(GameObject* goalie, GameObject* mate);
void AIGoalieControllerAway(GameObject* goalie);
