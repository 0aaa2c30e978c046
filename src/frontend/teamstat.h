// The team statistics screen (prefix TM; TMOpen, TMClose) and the
// standings order and clinch marks (TMCompareStandings, TMStandingsMark).
// The teams' statistics records (TeamStatRecord, 558 bytes each) are read
// by byte offset; every read is checked against the chunk, so a short or
// damaged chunk reads zeros. As in the player screen, TMData holds what was
// read and TMState the rows, filters and view, so the rules are tested
// without a screen.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"
#include "frontend/statcols.h"
#include "shell/dbrecords.h"

inline constexpr int32_t TM_RECORDSIZE = 558;
inline constexpr int32_t TM_TEAMS = 48;
inline constexpr int32_t TM_COLUMNS = 20;
inline constexpr int32_t TM_CONFERENCE = 15;
inline constexpr int32_t TM_STANDINGSCOLUMNS = 9;  // 8 outside a season league

struct TMData {
  const uint8_t* stats = nullptr;  // 'statcount' records of 558 bytes
  int32_t statcount = 0;
  const db::RawTeam* rawteams = nullptr;  // 48
  const db::LeagueHeader* header = nullptr;
  int32_t mode = 0;  // "Current Mode" when the screen opened
};

struct TMState {
  TMData data;
  StatScreen st;
  int16_t rows[TM_TEAMS] = {};
  int32_t filter = 0;      // 0 all, 1 conference or group, 2 division
  int32_t conference = 0;  // 0, 1
  int32_t division = 0;    // 0..3
  int32_t group = 0;       // 0, 1
  int32_t season = 1;      // 1 season, 0 playoffs
  // Standings: the two conference arrays (team ids) and the marks.
  int32_t conf[2][TM_CONFERENCE] = {};
  int32_t confcount[2] = {};
  uint8_t marks[TM_TEAMS] = {};
};

// The signed 16-bit field at n of a team's season (+0) or playoff (+28)
// block as the view reads it; WholeRecord reads the record's own offset.
int32_t TMField(const TMState* s, int32_t team, int32_t n);
int32_t TMRecordByte(const TMState* s, int32_t team, int32_t at);
// The rows of the mode and view that pass the filter.
void TMSelectRows(TMState* s);
void TMSelectTables(TMState* s);
// Standings order of two team ids (negative: a first).
int32_t TMCompareStandings(const TMState* s, int32_t a, int32_t b);
// Builds the two conference arrays from the league's slots, sorts them with
// the marks clear, then sets every team's mark ('y', 'x', ' ', 'z'; 0 for a
// team in no league slot).
void TMBuildStandings(TMState* s);
uint8_t TMStandingsMark(const TMState* s, int32_t team);
// The display function of statistics column c (1..20).
StatDisplayFn TMColumnDisplay(int32_t c);
// The standings' column tables (9 columns in mode 3, else 8; display
// functions and captions only) and their row labels: "%c  %2d %s" with the
// team's mark, its row number and its name, ordered by TMCompareStandings.
void TMSelectStandingsTables(TMState* s);

int32_t TMOpen(int32_t arg);
// The standings screen, reached from the week summary screen. Its check
// button leaves for TMStandingsReturn: the week summary screen (WKOpen),
// which tests may replace; the front end's return screen when null.
int32_t TMStandingsOpen(int32_t arg);
extern FETask TMStandingsReturn;
int32_t TMClose(int32_t arg);
TMState* TMCurrent();
