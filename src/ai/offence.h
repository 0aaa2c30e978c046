// Where computer skaters stand while their team has the puck: the
// offensive positional objectives (11 defo, 12 wingo, 13 centero) and the
// pass receiver's objective (14 prec), declared in ai/objectives.h; the
// formations of the offence and power-play strategies; a defenceman
// joining the rush (a forward covers the point for him); the swap of a
// defence pair that has crossed.
//
// Formation points are computed in the player's mirrored frame (a mirrored
// z grows toward the goal he attacks) and handed out un-mirrored.
#pragma once

#include <array>
#include <cstdint>

struct GameObject;

// Forward spots by band 0..4 (x centre, x spread, z centre, z spread):
// [0] wingers, [1] the centre and the extra attacker.
struct ForwardSpot {
  int16_t xc, xs, zc, zs;
};
extern const ForwardSpot ForwardSpotTable[2][5];
// By shooting level 1..5 (index level - 1).
extern const std::array<int16_t, 5> ShootingDepthTable;
extern const std::array<int16_t, 5> PointGapTable;
// The LW's three power-play corner points (mirrored); the RW negates x.
extern const int16_t PowerPlayCornerPoints[3][2];

void AIDefenceAttackTarget(GameObject* object);
void AIForwardAttackTarget(GameObject* object);

// Formation helpers: 1 with the point (un-mirrored) when the rule applies.
int AIOffence0Point(GameObject* object, int32_t* x, int32_t* z);
int AIOffence1Point(GameObject* object, int32_t* x, int32_t* z);
int AIOffence2Point(GameObject* object, int32_t* x, int32_t* z);
int AIPowerPlay0Point(GameObject* object, int32_t* x, int32_t* z);
// With null outputs only the test is made: no draw, no corner bit.
int32_t AIPowerPlay1Point(GameObject* object, int32_t* x, int32_t* z);
int AIPowerPlay2Point(GameObject* object, int32_t* x, int32_t* z);

// A carrier or chaser takes a forward role (a defenceman deep in the zone
// hands his role to the forward on that side, who covers the point).
void AIJoinRush(GameObject* object);
// The other defenceman of the pair, or null.
GameObject* AIDefencePartner(const GameObject* object);
// 1 when the pair had crossed and swapped roles.
int AIDefencePairSwap(GameObject* object);
// Pass bookkeeping for the player who now has the puck (declared also in
// ai/playerai.h): AIPassDone.

// The power-play corner bits (match state 891; bit 1 LW, bit 0 RW).
int16_t AICornerBits();
void AISetCornerBits(int16_t bits);
