// Season calendar (CAL*): one team's games of one month of the season,
// October 1997 to June 1998, laid out as a month grid of 5 rows x 7 columns.
//
// This header holds the calendar's computations, which work on plain league
// records so that tests can feed them fixtures: the month table, the day
// grid (with the rotation that keeps every month inside five rows), the
// collection of a month's games for one league slot, the result and record
// texts. They read the league and never write it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shell/dbrecords.h"

inline constexpr int kCalMonths = 9;        // October 1997 .. June 1998
inline constexpr int kCalFebruary = 4;      // month index of February 1998
inline constexpr int kCalJanuary = 3;       // month index of January 1998
inline constexpr int kCalRows = 5;
inline constexpr int kCalColumns = 7;
inline constexpr int kCalCellWidth = 78;
inline constexpr int kCalCellHeight = 59;
inline constexpr int kCalLogoWindows = 24;  // logo windows, one per shown game
inline constexpr int kCalAllStarDay = 18;   // January cell of the all-star game

// One row of the month table.
struct CALMonth {
  int32_t year;         // 1997 or 1998
  int32_t month;        // 1..12
  int32_t nameText;     // front-end text of the month's name
  int32_t firstWeekday; // weekday of the 1st, 0 = Sunday
  int32_t days;
};
extern const std::array<CALMonth, kCalMonths> CALMonthTable;

// Where a month's days stand: the column shift of the weekday labels (label
// k stands in column (k + shift) mod 7), and for each day 1..31 its cell
// index row x 7 + column (-1 for days beyond the month's length).
struct CALGrid {
  int32_t shift = 0;
  std::array<int32_t, 32> cell{};  // [day], day 0 unused
  int32_t rowsUsed = 0;
};
// Lays out month index 0..8 (anything else: an empty grid, every cell -1).
CALGrid CALLayoutDays(int month);
inline int CALCellRow(int cell) { return cell / kCalColumns; }
inline int CALCellColumn(int cell) { return cell % kCalColumns; }

// Month index (0..8) of a day number, -1 when the day lies outside the season.
int CALMonthOfDay(uint16_t day);

// The month index of the slot's first unplayed game in schedule order;
// February 1998 when the slot has none (or it lies outside the season).
int CALFirstOpenMonth(std::span<const db::SchedGame> schedule, int slot);

// The month's games of 'slot' in schedule order, at most the windows left:
// 24, or 23 in January where one window holds the all-star game. Games past
// that limit are not shown.
struct CALGames {
  std::array<db::SchedGame, kCalLogoWindows> game{};
  int32_t count = 0;
};
CALGames CALCollectGames(std::span<const db::SchedGame> schedule, int slot, int month);

// Text id of the result word for the chosen slot of a played game: the win,
// loss or tie word.
inline constexpr int32_t kCalTextWin = 538;
inline constexpr int32_t kCalTextLoss = 559;
inline constexpr int32_t kCalTextTie = 541;
int32_t CALResultWord(const db::SchedGame& g, int slot);
// "%s %d-%d" of the word's text and the score, winner's goals first.
std::string CALResultText(const db::SchedGame& g, const char* word);

// True when January shows the all-star cell: a season league whose all-star
// byte is not 100.
bool CALShowAllStar(const db::LeagueHeader& h);
// True when the all-star game has a result to print (byte neither 255 nor 100).
bool CALAllStarPlayed(const db::LeagueHeader& h);

// A team's record of one month: wins, losses, ties bytes from its team
// statistics (one 4-byte entry per month from byte 262, October first).
struct CALRecord {
  int32_t wins, losses, ties;
};
CALRecord CALMonthRecord(const db::TeamStats& stats, int month);

// ---- the screen (calendar_screen.cpp) -------------------------------------------

struct GUIObject;

// Enter task (queued by the next-game screen; removes itself) and exit task.
int32_t CALOpen(int32_t arg);
int32_t CALClose(int32_t arg);
// The accept corner button: on event 17 the screen's exit and the front
// end's return screen are queued.
int32_t CALDone(GUIObject* object, int32_t event);
// The month ladder (events 12 and 17) and the team ladder (events 13 and 17).
int32_t CALMonthChanged(GUIObject* object, int32_t event);
int32_t CALTeamChanged(GUIObject* object, int32_t event);
// Paint hook: cells, logos, result bars, record lines and legends.
void CALDraw();

// What the open screen shows (null while it is closed), for tests.
struct CALView {
  int32_t slot;            // the chosen league slot
  int32_t month;           // month index 0..8
  CALGrid grid;
  CALGames games;
  int32_t results;         // result texts shown
  std::array<std::string, kCalLogoWindows> result;
  std::array<int32_t, kCalLogoWindows> resultCell;  // day cell of each shown result
  std::string seasonLine, monthLine;
};
const CALView* CALCurrent();
