// Services of the player and team AI that the goalie's movement, his
// handlers and his objective call: the state of the deflection play, the
// puck's possession when he covers or drops it, the dejected flag.
//
// This header is permanent. Until those AI modules land the bodies are
// stand-ins (goalieservices_standin.cpp) doing the least the goalie relies
// on: no deflection play ever runs; taking possession makes him the carrier
// of a still puck; a released puck is loose at his "puck" point with the
// given velocity (the puck-contact delay and the ignore-puck flag have no
// home yet and are dropped); nobody is dejected.
#pragma once

#include <cstdint>

// The deflection play's state (0 none running).
int32_t AIDeflectionPlayState();

struct GameObject;

// He takes possession of the puck (covering it).
void AIGoalieTakesPuck(GameObject* goalie);
// He lets go of the puck he carries: loose at his "puck" point, moving at
// speed along direction (16-bit angle); nobody touches it for delay ticks.
void AIGoalieReleasesPuck(GameObject* goalie, float speed, int32_t direction, int32_t delay);
// The player's dejected flag (set after a goal against).
bool AIPlayerDejected(const GameObject* player);
