// Movement states and the choice of locomotion: each tick the steering
// target becomes steering angles and distances and one of 14 movement
// states, and, when the current animation may be interrupted, the
// locomotion animation that suits the state starts.
//
// This header is permanent. Until the movement states are built the bodies
// are stand-ins (movement_standin.cpp) that skate a player to his steering
// target with a forward stride and stand him still on arrival.
#pragma once

#include <cstdint>

struct GameObject;

// Timers and the movement state: first step of PATick.
void PAUpdateState(GameObject* object);
// Interrupts or re-chooses the locomotion animation when the movement
// state asks for it: second step of PATick.
void PAInterruptCheck(GameObject* object);
// Starts the locomotion animation of the movement state; 1 when the state
// has a chooser (which may keep the current animation), else 0.
int32_t PAChooseLocomotion(GameObject* object);
// Whether PAChooseLocomotion started an animation (the head changed).
bool PAChooseStarts(GameObject* object);
// Target point, distance, heading target and errors; the movement state.
void PASteerAngles(GameObject* object);
void PADecideState(GameObject* object);
// The stand or stop animation PAStop plays.
int32_t PAStopAnim(GameObject* object);
// The skater action code's stick-handling layer for the human-controlled
// player (a stand-in that adds nothing until the skater actions land).
void ACTStickHandleLayer(GameObject* object);
