// Face-offs (faceoff.cpp): the players' places around the dot, the
// objectives that take them there and the centres through their draws, and
// the resolution of the draw at the drop. AIFaceoffSpot, AIPlayersSettled,
// AISendToFaceoffOrBench and AIFaceoffDrop are declared in ai/aiservices.h.
#pragma once

#include <cstdint>

#include "match/objects.h"

// Object, second flag byte: parked (waiting out a penalty shot or a
// stoppage; the whistle aftermath skips him) and taking part in a stoppage.
inline constexpr uint8_t kObjStoppage = 0x08;
inline constexpr uint8_t kObjParked = 0x40;
static_assert((kObjStoppage & kObjParked) == 0);

// The placement row of a side (players on the ice, one more while the
// goalie is pulled), kept to the rows 4-6 that exist.
int32_t AIFaceoffRow(int side);
// Skaters of a side: the on-ice count less the goalie (all while pulled).
int32_t AISkaterCount(int side);
// A skater's face-off place for the dot (f, g).
void AIFaceoffTarget(const GameObject* skater, int32_t f, int32_t g, int32_t* tx, int32_t* tz);
// The draw index of a centre for the draw octant c.
int32_t AIDrawIndex(const GameObject* centre, int32_t c);
// Quality 0-16 of a centre's draw: how close its frame is to the hit frame
// (9 for 516 and 517, 13 for 518); 0 for any other animation.
int32_t AIDrawQuality(int32_t animid, int32_t frame);
// 1 when the away centre wins the draw (one random draw of 33).
int AIFaceoffAwayWins(int32_t qhome, int32_t qaway, int32_t ratinghome, int32_t ratingaway);
// The winner's team-mate in octant o, o - 1, o + 1, o - 2, o + 2 of him
// (not the goalie), or null.
GameObject* AIFaceoffReceiver(const GameObject* winner, int32_t o);

// Objectives 6 "gotofo", 7 "faceoff", 8 "faceoffpl".
void AIObjGotoFaceoff(GameObject* player);
void AIObjFaceoff(GameObject* player);
void AIObjFaceoffPlayer(GameObject* centre);

// Face-offs won by a side (0 home, 1 away) since the reset.
int32_t AIFaceoffsWon(int side);
void AIFaceoffResetState();
