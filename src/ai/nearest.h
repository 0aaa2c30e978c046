// The nearest player (objective 10): the one player of a side nearest the
// puck hands the role on to a better-placed team-mate, chases a loose puck
// or pressures the carrier when he may, otherwise takes a support point
// between the puck and his own goal, and becomes the carrier (objective 9)
// when he gets the puck.
//
// State: the chase counter is his arrival word (92; 10 every tick he does
// not carry the puck, 300 after a chase draw, 1000 after a dump-in), his
// decision timer the word at 82, his side's chase distance the side
// record's int32 at 18 and the side's nearest player its byte 23.
#pragma once

#include <array>
#include <cstdint>

struct GameObject;

// By checking level 1..5 (index level - 1).
extern const std::array<int16_t, 5> PenaltyKillChaseTable;
extern const std::array<int16_t, 5> PenaltyKillReachTable;

// 1 when the player may go for the puck (projected puck x; dumpin: the
// chase follows a dump-in). May swap the defence pair.
int AINearestMayChase(GameObject* player, int32_t puckx, int dumpin);
// Steers him at the puck or its carrier, 8 ticks ahead.
void AIChaseTarget(GameObject* player);
// 1 when the player stands in the middle of the zone he attacks (|x| < 960,
// mirrored z > 1412).
int AICarrierInSlot(const GameObject* player);
// The chase draw's range: 20 - checking rating, halved when n < 0 (only
// the sign of n counts), at least 1.
int32_t AIChaseRange(int checking, int32_t n);
// 1 while a loose puck follows a dump-in: the deflection play's countdown
// after a long shot is running.
bool AIDumpInLoose();
