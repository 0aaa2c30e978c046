// The match set-up on the ice: a new match's records from the game block,
// the start of every period, the line changes that fill a side's six
// objects from its line table and roster (each player's ratings copied into
// his object), the reset for a face-off at centre ice, the opening line-up,
// the shootout and the coach strategies.
//
// LUStartPeriod, LUShootoutPositions, LUAssignRosterPlayer,
// LUSetPeriodProgress, LUMakeLineChange, LUPlaceTeam and LUShootoutNext are
// reached through the match table (match/matchparts.h); the rest is called
// directly. Everything runs on the main thread; all the state it writes
// lies in the stored match records, so a re-run from the same seed places
// the same players.
#pragma once

#include <array>
#include <cstdint>

struct GameObject;

// New match: the control layer, the hot keys, the match state and team
// records, forced period progress, the reset for a face-off and the
// strategies unpacked.
void LUInitGame();
// Clears the match state except the random state and the 12 controller
// slot states the match preparation wrote; starts the game; the reset
// values; the starting seed; the line selection scratch 255.
void LUResetGameRecord();
// Controllers counted, flags and the whistle queue cleared, team records
// and roster states reset, period 0, lines built, the objects set up, the
// first period started, the skater counts, the puck's face-off objective.
void LUStartGame();
// The whistle queue emptied (the first two bytes of every entry).
void LUClearPenaltyQueue();
void LUStartPeriodClock();
// Seconds of a period.
int LUPeriodLength();
void LUResetForFaceoff();
void LUOpeningPositions();
void LUShootoutNext();
int LUShootoutDecide();
void LUShootoutRestart(int unit);
void LUUnpackStrategy();
void LUPackStrategy();
bool LUIsPlayoffGame();
// The player model of an object from its roster entry (face number).
void LUApplyModel(GameObject* object, const uint8_t* entry, int face);

void LUMakeLineChange(int side);
void LUPlaceTeam(int side);

// The line-table entry a place of a position starts from: position code
// 0-6, unit 0-7, defence pair 0-2, skater count s (goalie not counted).
// 255 when the position has no entry for that unit.
int LULineEntry(int position, int unit, int defpair, int skaters);
// Fallback lists of line-table entries by position code 0-6 (ended by 255).
extern const std::array<std::array<uint8_t, 31>, 7> lufallback;
// The order in which the places take their positions.
inline constexpr std::array<int, 7> kLinePositionOrder = {0, 1, 2, 4, 3, 5, 6};
// The shootout's order of shooters.
inline constexpr std::array<uint8_t, 12> kShootoutOrder = {7, 1, 8, 2, 6, 0, 10, 4, 9, 3, 11, 5};

// The line selection scratch (not stored): the chosen roster slot of each
// on-ice place (-1 none), then the position code each will play.
extern std::array<int8_t, 12> luscratch;

// Back to the state before any match (the match-wide reset calls it).
void LUResetState();
