// Player reactions: the handlers of the check, checked, recover, empty and
// turn animation classes (27-31 of the animation callback table), the reach
// and poke towards the puck, the shot-block reactions, the evasive turn
// away from crowding opponents and the turn-and-brace towards a point.
//
// Every starter resets the player's root-motion modifiers and plays through
// PAPlayAnim; the handlers are reached only through the callback table.
// PLYTurnReact is declared with the match's table (match/matchparts.h).
#pragma once

#include <array>
#include <cstdint>

struct ANIMSTAT;
struct GameObject;

// Callback classes 27-31.
void PLYCheckAnimEvent(ANIMSTAT* state);
void PLYCheckedAnimEvent(ANIMSTAT* state);
void PLYRecoverAnimEvent(ANIMSTAT* state);
void PLYNullAnimEvent(ANIMSTAT* state);
void PLYTurnAnimEvent(ANIMSTAT* state);

// Reach or poke towards the puck; the fast variant plays at twice the
// speed. Returns the animation started.
int32_t PLYReachAnim(GameObject* player);
int32_t PLYReachAnimFast(GameObject* player);

// The shot-block reaction kind 0-3 for the puck's predicted arrival, -1 for
// none; PLYStartReaction starts it.
int PLYReactKind(GameObject* player);
void PLYStartReaction(GameObject* player, int kind);

// The distance to the nearest opponent on the ice in each direction octant
// around the player (octant k: the angle k x 0x2000, +-0x1000; 65535 when
// the octant is empty).
std::array<int32_t, 8> PLYOctantDistances(const GameObject* player);
// 1 when a turn away from crowding opponents started.
int PLYEvadeTurn(GameObject* player);
