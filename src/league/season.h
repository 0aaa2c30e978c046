// Season progression: moves the loaded league forward in time.
//
// Simulates the games of computer teams (and on request of every team) with
// the statistical simulator, turns stored game records into statistics and
// schedule scores exactly once (the processed bitmaps of the league header),
// closes trading after the deadline, orders the standings, seeds the
// playoffs or the medal round, writes each playoff round into the playoff
// schedule, follows series to their winners and names the champion or the
// medallists.
//
// Saving: every batch (the games simulated by one call, and their
// processing) is one group of database writes, committed whole: the game
// records, the statistics and the league (header, schedules, team records,
// injuries) are stored together or not at all. When a group cannot be
// stored the league in memory is put back as it was before the batch, so
// memory and file never disagree, and the call reports 2.
//
// Works on the loaded league (leaguecache.h); the schedule is the playoff
// schedule once flag 0x10 is set, else the season schedule.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

// Series positions of the season-playoff bracket: first positions of the 15
// series, their second positions, by round the first position that takes
// the round's winners, and by round the first position of its own teams.
struct PlayoffPairs {
  uint8_t first[15];
  uint8_t second[15];
  uint8_t winnersFirst[4];
  uint8_t roundFirst[4];
};
inline constexpr PlayoffPairs PlayoffPairTable = {
    {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 20, 21, 24, 26, 28},
    {7, 6, 5, 4, 15, 14, 13, 12, 19, 18, 23, 22, 25, 27, 29},
    {16, 24, 28, 29},
    {0, 16, 24, 28}};

// Division and conference of club teams 0..25: bits 4-7 the division (0x10,
// 0x20 first conference; 0x40, 0x80 second), bits 2-3 the conference (8
// first, 4 second).
inline constexpr std::array<uint8_t, 26> TeamDivisionTable = {
    0x1A, 0x46, 0x46, 0x19, 0x46, 0x2A, 0x1A, 0x2A, 0x2A, 0x19, 0x86, 0x1A, 0x45,
    0x86, 0x86, 0x86, 0x45, 0x86, 0x2A, 0x46, 0x2A, 0x1A, 0x86, 0x29, 0x19, 0x86};

inline constexpr uint16_t kPlayoffKind = 1822;
inline constexpr uint16_t kDayMedalRound = 35901;  // 17 April 1998
inline constexpr int kBitmapWords = 39;
inline constexpr int kPlayoffBitmapWord = 35;
inline constexpr int kPlayoffIndexBase = 2000;

// 1 while SNSimToDay runs: rounds of the playoffs do not advance then.
extern uint8_t SNSimulating;
// One byte per team id: 1 where the team-management screens may edit it.
extern std::array<uint8_t, 48> EditableTeamMask;

// Simulate and store every unplayed real game dated on or before the day
// (human teams' games included); with no human game left unprocessed in
// the season, the rest of the season too. 0, or 2 when nothing could be
// stored.
int SNSimToDay(uint16_t day);
// Simulate and store the computer-only games dated on or before the day
// that no human team's unplayed game holds back. 0 or 2.
int SNSimCPUGames(uint16_t day);
// Simulate the game already constructed in 'live' as schedule record i,
// store it and write its score into the schedule at once. 0 or 2.
int SNSimGame(const db::GameInfo* live, int index);
// Apply every stored game record not yet processed, seed the playoffs when
// the regular games are complete, update the bracket. 0 or 2.
int SNProcessResults();
// In the playoffs, once no human team has an unplayed game, simulate the
// computer playoff games round by round. 0; 2 when a pass stored nothing
// (the caller reports the failure).
int SNSimPlayoffCPU();
// 1 when the slot's next game can be played now (after simulating the
// computer games that must come first); with 'pair' set also marks both
// teams paired.
int SNNextGame(int slot, int pair);

// Processed bitmaps: season game i is bit i mod 32 of word i / 32, playoff
// game i the same from word 35.
int SNFirstMissingGame(uint32_t* local, const uint32_t* other);
int SNGameProcessed(int index, int playoffs, const uint32_t* bitmaps);
void SNMarkGameProcessed(int index, int playoffs, uint32_t* bitmaps);

// Standings order of two league slots (negative: a ranks first), from the
// teams' season statistics.
int SNCompareStandings(int slotA, int slotB);
// The same order on given statistics (the keys: points, wins, goal
// difference, fewer games, higher slot).
int SNCompareTotals(const db::TeamTotals& a, int slotA, const db::TeamTotals& b, int slotB);
// Sorts slots by the standings (a stable sort); totals[slot] are the slots'
// statistics.
void SNSortStandings(std::span<uint8_t> slots, std::span<const db::TeamTotals> totals);

void SNSeedSeasonPlayoffs();
void SNSeedMedalRound();
void SNMakePlayoffRound(int round);
void SNMakeMedalRound(int round);
void SNUpdateBracket();

uint16_t SNDayBeforeNextGame();
uint16_t SNLastResultDay();

void SNSetHubMode();
void SNClearHubMode();
int SNIsHubMode();
void SNUserTeamMask();
void SNClearTeamMarks();

// Resets the module's state (hub mode, the simulating flag, the mask).
void SNReset();
