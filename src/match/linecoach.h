// Line changes, energy and the line coach.
//
// Every roster slot of a side has an energy of 0-4096 in its TeamInGame
// record: it drains while the player skates and recovers on the bench
// (only while fatigue is on, that is while the rules' line-change option is
// not 0). The computer's line coach picks the next unit (0-3 the forward
// lines, 4-5 the power-play units, 6-7 the penalty-kill units) and defence
// pair by energy against a threshold and by a rotation table chosen by the
// score and the clock; a human side asks for a unit by command; a side
// pulls its goalie for an extra attacker on a delayed penalty, late in a
// game it trails, or by a human command. The change itself is
// LUMakeLineChange (match/setup.h).
//
// Every byte of the records used as an index here (coach mode, unit, pair,
// unit map, line entries) comes back from saved games and replays: a value
// outside its range counts as 0. Runs on the main thread, inside the tick.
//
// LINEEnergyDrain, LINEBenchRecover, LINEGoaliePullTick, LINEToggleGoalie,
// LINERequestChange, LINECoachByClock and LINECoachReset are reached through
// the match table (match/matchparts.h), where they are declared.
#pragma once

#include <array>
#include <cstdint>

struct GameObject;
struct TeamInGame;

// Coach flag bits (TeamInGame::coachflags).
inline constexpr uint8_t kCoachRotate = 0x01;       // rotate by the table (clear: match the other side)
inline constexpr uint8_t kCoachChooseAgain = 0x40;  // the mode changed or a player came out of the box
inline constexpr uint8_t kCoachAlternate = 0x80;    // mode 1 uses rows 4-7

// Side flag bits (TeamInGame::sideflags).
inline constexpr uint8_t kSideChangePending = 0x01;
inline constexpr uint8_t kSideChangeRequested = 0x02;

// Energy thresholds of the coach: 80 %, 85 % and 70 % of 4096.
inline constexpr int32_t kCoachThreshold80 = 3276;
inline constexpr int32_t kCoachThreshold85 = 3482;
inline constexpr int32_t kCoachThreshold70 = 2867;
inline constexpr int kEnergyFull = 4096;

// Rotation codes (0-7, through the unit map) to try after unit r, best
// first; a row ends at -1 or after its fourth code. Mode 1 has 8 rows
// (rows 4-7 while the alternation bit is set); the other modes 4.
inline constexpr int kCoachModes = 11;
using LineRotationRows = std::array<std::array<int8_t, 4>, 8>;
extern const std::array<LineRotationRows, kCoachModes> LineRotationTable;

// Average energies (sum over the places that name a roster slot, divided
// by their count, toward zero; 0 with no such place): a defence pair, a
// unit (its places depend on the side's skaters on the ice), the same by
// side for the pop-up and the HUD, and the side's skaters on the ice.
int LINEPairEnergy(const TeamInGame& team, int pair);
int LINEUnitEnergy(const TeamInGame& team, int unit);
int LINEAverageEnergy(int side, int unit);
int LINEOnIceEnergy(const TeamInGame& team);

// The computer's choice of the team's next unit and defence pair against
// the other team; the caller makes the change. Called by the face-off
// set-up and the puck carrier's change on the fly.
void LINEChooseUnit(TeamInGame& other, TeamInGame& team);

// The coach's settings by the score for one side (0 home, 1 away).
void LINECoachByScore(int side);

// Opens the side's line-change window naming the player (object).
void LINEStartChangeWindow(const GameObject* player);

// The computer's late pull: the team trailing by 1 or 2 in the last minute
// of the third period pulls its goalie while z (the puck's or the face-off
// spot's) lies in the half it attacks.
void LINEPullGoalieLate(TeamInGame& team, TeamInGame& other, int32_t z);
// At the face-off set-up: a goalie the computer pulled comes back, and may
// be pulled again at once (sides without human controllers).
void LINEFaceoffGoalie();

// The roster slot of each side's pulled goalie (MatchState offset 286).
int LINEPulledGoalieSlot(int side);
