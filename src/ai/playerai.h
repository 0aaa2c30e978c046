// Services of the player AI, the team AI, the skater actions and the goalie
// that the movement states, the steering hold rule and the pass-reception
// helpers call.
//
// This header is permanent. Until those modules land the bodies are
// stand-ins (playerai_standin.cpp) doing the least the callers rely on:
// the three steering tests follow their one-line rules; the power-play
// point never applies;
// the reference opponent is the opposing skater nearest the object's own
// goal; the shot's abort only stops the animation (the wind-up is
// ai/shooting.cpp's).
#pragma once

#include <cstdint>

struct GameObject;

// 1 when the steering heading target lies in the left half-turn of the
// object's integer heading, else 0.
int32_t AITurnSide(const GameObject* object);
// 1 when the person-controlled player is an opponent, faces the object
// within 91 angle units, the object lies within 91 units of that facing,
// and the object's tick counter is at most 288.
int32_t AIFacingCarrier(const GameObject* object);
// Moves a steering target lying inside a goal net's area (beyond 4272 and
// within 4448 along the rink, within 180 across, widened by the radius for
// skaters) out of it, and routes it round the net from where the object
// stands; 1 or 2 when it moved it. It is the goalie's GKAvoidNet
// (goalieposition.cpp).
int32_t AIAdjustTarget(const GameObject* object, int32_t* x, int32_t* z);

// The power-play point of strategy 1 for the player; 1 when it applies
// (ai/offence.h).
int32_t AIPowerPlay1Point(GameObject* object, int32_t* x = nullptr, int32_t* z = nullptr);
// 1 when the player stands in the shooting area of the goal he attacks.
int32_t AIInShootingArea(const GameObject* object);
// The reference opponent of a side (0 home, 1 away): null when none.
GameObject* AIReferenceOpponent(int32_t side);
// The side's power-play strategy (team AI record, 0..3).
int32_t AIPowerPlayStrategy(int32_t side);
// The shot wind-up of a player; pass completion bookkeeping.
void AIStartWindUp(GameObject* object);
void AIPassDone(GameObject* object);
// Stops a wound-up shot (the shot animation ends in a stop).
void ACTAbortShot(GameObject* object);

// The goalie's stance (his stop) and shuffle (his backward or sideways move)
// animations are GKStanceAnim and GKMoveAnim (goaliemove.h).
