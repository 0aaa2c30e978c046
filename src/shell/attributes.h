// Player attributes and team ratings.
//
// Every player has 19 attribute ratings 0..15 kept as four-bit fields of his
// AIRec; skaters and goalies keep the same attribute in different fields, so
// all code reaches them through the accessor table. From the ratings, the
// season records and the team statistics each team record gets eight rating
// categories; across a league's teams these become display values and an
// overall rating.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

inline constexpr int kAttributes = 19;

using AttrGetter = int (*)(const db::AIRec*);
using AttrSetter = void (*)(db::AIRec*, int);

// Four rows of 19 accessors: skater getters, goalie getters, skater setters,
// goalie setters, indexed by attribute. A setter stores the value's low four
// bits and leaves the rest of the word alone.
struct AttrAccessorTable {
  AttrGetter skaterGet[kAttributes];
  AttrGetter goalieGet[kAttributes];
  AttrSetter skaterSet[kAttributes];
  AttrSetter goalieSet[kAttributes];
};
extern const AttrAccessorTable AttrAccessors;

// Where an attribute lives: word 0..2 and the lowest bit of its nibble.
struct AttrField {
  uint8_t word;
  uint8_t shift;
};
inline constexpr AttrField kSkaterAttrField[kAttributes] = {
    {0, 0},  {0, 12}, {2, 20}, {0, 16}, {0, 28}, {1, 20}, {1, 24}, {1, 28}, {2, 0},  {0, 24},
    {2, 24}, {2, 16}, {2, 4},  {0, 20}, {2, 28}, {0, 8},  {0, 4},  {2, 8},  {2, 12}};
inline constexpr AttrField kGoalieAttrField[kAttributes] = {
    {0, 0},  {0, 12}, {2, 24}, {0, 16}, {0, 28}, {1, 16}, {2, 4},  {2, 28}, {2, 16}, {0, 24},
    {2, 0},  {2, 20}, {0, 20}, {1, 20}, {0, 8},  {1, 24}, {0, 4},  {2, 8},  {2, 12}};

// Rating categories (TeamRecord offset 68) and their display values (60).
enum TeamRatingCategory {
  kRateScoring = 0,
  kRateSkaters1 = 1,
  kRateSkaters2 = 2,
  kRateGoaltending = 3,
  kRatePowerPlayScoring = 4,
  kRateOverall = 5,
  kRatePenaltyKill = 6,
  kRatePowerPlay = 7,
};

// Categories 0..5 of the teams numbered 26..47, which are not built from
// their rosters.
extern const int16_t kFixedTeamRatings[22][6];

// The game block whose game kind tells whether playoffs are under way when
// no league header is cached (null: none).
void DB_setRatingsGame(const db::GameInfo* game);

// Fills the eight rating categories of a team record.
void DB_computeTeamRatings(db::TeamRecord* team);
// Display values and overall ratings of the listed teams: the league slots'
// teams in league modes, else teams 0..45 (0..47 with allTeams). 'teams' is
// the array of team records indexed by team number (at least 48).
void DB_rankTeamRatings(db::TeamRecord* teams, int allTeams);
void DB_rankTeamRatingsAll(db::TeamRecord* teams);
