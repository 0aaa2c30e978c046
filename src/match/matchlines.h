// Lines during a match: each side's skaters rated twice (an attack sum and
// a defence sum), sorted position lists, the order of the units by strength
// (the unit map of TeamInGame), and the repair of the line table when a
// player drops out: the players behind him in the same place move up a
// unit and the last place goes to the best spare who may play there.
//
// The line table worked on is the one in each side's team block of the game
// block (dressed indices 0-17 skaters, 18-19 goalies; 255 empty), reached
// through teamlinks[side].teamblock; without a team block every operation
// does nothing and the lists stay empty. Every byte read from the table or
// the records is checked before it indexes anything: saved games and peers
// hand them in. Runs on the main thread only.
//
// Calling order: the match set-up calls LINEBuildLists and then
// LINEDropAbsent for home and away after both team records are reset;
// LINERemovePlayer runs when a player is injured or an ejected player
// reaches the bench (after his roster state has made him unavailable). The
// position lists are read through LINEPositionList (match/matchparts.h) by
// the penalty rules and by the line change's fallbacks.
#pragma once

#include <array>
#include <cstdint>

// One record for the match; rebuilt at the start of every match, never
// stored. Each position list holds up to 18 roster slots, best first, then
// -1; the 19th byte is always -1, so every list is terminated.
struct LineBuildLists {
  int8_t lists[2][10][19];
  uint8_t spare[2][18];       // 1: available and in none of the entries 0-17
  int16_t forwardcount[2];    // available forwards (forwards by attack sum)
  int16_t defencecount[2];    // available defencemen (defencemen by defence sum)
};
extern LineBuildLists linebuild;

// Position list numbers (also in match/matchparts.h for the lists' readers).
inline constexpr int kListCentresByDefence = 1;
inline constexpr int kListLeftWingsByAttack = 2;
inline constexpr int kListLeftWingsByDefence = 3;
inline constexpr int kListRightWingsByAttack = 4;
inline constexpr int kListRightWingsByDefence = 5;

// Skater position codes of a dressed player's word 1 (bits 0-2).
inline constexpr int kLinePosCentre = 1;
inline constexpr int kLinePosLeftWing = 2;
inline constexpr int kLinePosRightWing = 3;
inline constexpr int kLinePosDefence = 4;

// Substitution chains: the same place in different units, best unit first,
// each chain ended by -1 (21 chains in one array); LineChainStart gives the
// index where an entry's own chain begins (-1 for entries 36, 37, 52-55).
extern const std::array<int8_t, 155> LineSubstChains;
extern const std::array<int16_t, 56> LineChainStart;

// Availability of a roster state for a line: LINEStateCode gives its code,
// LineAvailTable the answer (on the ice, on the bench, a served penalty).
int LINEStateCode(int16_t state);
extern const std::array<uint8_t, 8> LineAvailTable;
// 1 when the side's roster slot (0-19) is available, else 0 (also for a
// slot outside the roster).
int LINEAvailable(int side, int slot);

// Attack and defence sums of one dressed skater of a side (-1 for one hurt
// in the match, for a slot outside 0-17 and without a team block).
int LINEAttackSum(int side, int slot);
int LINEDefenceSum(int side, int slot);
// Position code (bits 0-2 of word 1) of a dressed player; 0 outside 0-19.
int LINEPositionCode(int side, int slot);

// Builds one position list into target (19 bytes) from the 18 sums: the
// skaters of position code p (LINESortPosition) or every skater who is not
// a defenceman (LINESortForwards), best first by shellsort.
void LINESortPosition(int side, int8_t* target, const int32_t* sums, int position);
void LINESortForwards(int side, int8_t* target, const int32_t* sums);
// Writes the side's unit map from the units' strengths.
void LINEOrderUnits(int side, const int32_t* attack, const int32_t* defence);

// 1 when the candidate roster slot may take line-table entry r (0-35,
// 38-51), else 0.
int LINECanFill(int side, int entry, int candidate);
// First spare of the list who may take the entry, or -1.
int LINEPickSpare(const int8_t* list, int side, int entry);
// The roster slot that takes the entry (roster slot 0 when nobody may).
int LINEChooseReplacement(int side, int entry);
// Refills the entry and the same entry of each following unit of its group
// (unit index k of n units, step entries apart).
void LINERefillSeries(int side, int entry, int k, int n, int step);
void LINERefillExtra(int side, int entry);
void LINERefillGoalie(int side, int entry);
// Takes the roster slot out of every entry of the side's line table and
// refills them.
void LINERemovePlayer(int side, int slot);

// Back to the state before any match: empty lists, no spares, counts 0
// (the match-wide reset calls it).
void LINEResetState();
