// The player statistics screen (prefix PS) and the table of the statistics
// screens (StatsScreenTable). The players of the league (or of the
// exhibition file) are listed with their season or playoff figures in the
// stat table, filtered by team, position and rookie status; two views
// (skaters, 18 columns; goalies, 21 columns) use the column mechanism of
// statcols.h.
//
// The state is split in two: PSData holds what the screen reads from the
// database (copied or pointed at when the screen opens), PSState the
// lists, filters and views. The list building and the column functions work
// on these records alone, so they are tested without a screen.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"
#include "frontend/statcols.h"
#include "shell/dbrecords.h"

inline constexpr int32_t PS_PLAYERS = db::kPlayerNumbers;  // 1294
inline constexpr int32_t PS_STATRECSIZE = 68;
inline constexpr int32_t PS_TEAMLIST = 27;
inline constexpr int32_t PS_ALLTEAMS = 100;
inline constexpr int32_t PS_SKATERCOLUMNS = 18;
inline constexpr int32_t PS_GOALIECOLUMNS = 21;
inline constexpr int32_t PS_NOTEAM = -1;

// What the screen reads. Pointers may be null (nothing read): every reader
// then sees zeros or empty names.
struct PSData {
  const uint8_t* stats = nullptr;   // StatRec chunk, 'statcount' records of 68 bytes
  int32_t statcount = 0;
  const db::RawPlayer* raw = nullptr;  // 1294
  const db::AIRec* ai = nullptr;       // 1294
  const db::TeamRecord* teams = nullptr;  // at least 48
  db::PoolRecord pools[2] = {};        // free-agent pools 48 and 49
  const db::RawTeam* rawteams = nullptr;  // 48
  const db::LeagueHeader* header = nullptr;
  int32_t mode = 0;       // "Current Mode"
  int32_t language = 0;   // "Language": 0 feet and pounds, else metric
};

// Where each player number is found: the first roster holding it (teams
// 0..47, then pool 48, then pool 49).
struct PSPlace {
  int16_t team = PS_NOTEAM;
  uint8_t uniform = 0;
  uint8_t rookie = 0;
};

struct PSState {
  PSData data;
  StatScreen st;
  PSPlace place[PS_PLAYERS];
  int32_t teamlist[PS_TEAMLIST] = {};
  int32_t teamcount = 0;
  int32_t teamchoice = 0;   // 0 all teams, else an entry of the team list
  int32_t position = 0;     // 0 all skaters, 1 defence, 2 forwards, 3 goalies
  int32_t rookie = 0;
  int32_t season = 1;       // 1 season, 0 playoffs
  int32_t goalies = 0;      // goalie view
  int32_t keptsort[2] = {};  // kept sort column of skaters, goalies
  int16_t candidates[PS_PLAYERS] = {};
  int16_t candidateteam[PS_PLAYERS] = {};
  int32_t candidatecount = 0;
  int16_t filtered[PS_PLAYERS] = {};
};

// Finds each player's team, uniform number and rookie bit.
void PSLocatePlayers(PSState* s);
// The team count of a mode before the league is looked at.
int32_t PSModeTeamCount(int32_t mode);
// Entry 0 = 100 (all teams), then the teams of the mode and view in
// team-number order.
void PSBuildTeamList(PSState* s);
// Candidates of the team choice (with all teams: the pools of the mode and
// view), then the filtered list by position and rookie filter. Player
// numbers outside 0..1293 are skipped.
void PSBuildCandidates(PSState* s);
void PSFilter(PSState* s);
// Sets the position filter and switches to the goalie or skater view,
// keeping each view's own sort column.
void PSSetPosition(PSState* s, int32_t position);
// Selects the view's column tables (and nothing else).
void PSSelectTables(PSState* s);
// Switches between season (1) and playoffs (0): the team choice is found
// again in the other view's team list (0 when it is not there). Rebuilds
// the team list, the candidates and the filtered list.
void PSSwitchSeason(PSState* s, int32_t season);
// The signed 16-bit field at n of player p's block of the current view.
int32_t PSField(const PSState* s, int32_t p, int32_t n);
// Height and weight cells in the units of "Language".
void PSFormatHeight(char* out, int32_t size, int32_t inches, int32_t language);
void PSFormatWeight(char* out, int32_t size, int32_t pounds, int32_t language);

// The four entries of the statistics screens (0 team statistics, 1 player
// statistics, 2 goalie masks, 3 user statistics), a fifth empty.
extern FETask StatsScreenTable[5];

// Enter and exit tasks.
int32_t PSOpen(int32_t arg);
int32_t PSClose(int32_t arg);
// The screen's state while it is up (tests), null otherwise.
PSState* PSCurrent();
