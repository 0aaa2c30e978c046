// Pre-season injuries of a new league.
//
// INJGenerateSeason draws the injuries a league starts with into the loaded
// league's injury chunk (the live copy that DB_saveLeague writes back) and
// writes the chunk once. Each injury names a kind (0-86, its text 365 +
// kind), a start day on one of the player's team's games (the league's first
// playoff day in a playoffs-only league) and a length in days.
#pragma once

#include <array>
#include <cstdint>

#include "shell/dbrecords.h"

inline constexpr int kInjuryKinds = 87;
inline constexpr int kInjuryFirstText = 365;

// The nine groups of kinds as text ranges (first, last, inclusive).
struct INJGroup {
  int first, last;
};
inline constexpr std::array<INJGroup, 9> INJGroups = {{{365, 371},
                                                       {372, 400},
                                                       {401, 411},
                                                       {412, 416},
                                                       {417, 420},
                                                       {421, 423},
                                                       {424, 438},
                                                       {439, 441},
                                                       {442, 451}}};

// Durations (b0, b1) of each kind; an injury of the kind lasts
// b1 + 1 + rand mod (7 x (b1 - b0 + 1)) days.
struct INJDuration {
  uint8_t b0, b1;
};
extern const std::array<INJDuration, kInjuryKinds> INJDurations;

// Length bounds of a kind's injuries, in days (inclusive).
inline int INJMinLength(int kind) { return INJDurations[static_cast<size_t>(kind)].b1 + 1; }
inline int INJMaxLength(int kind) {
  const INJDuration d = INJDurations[static_cast<size_t>(kind)];
  return d.b1 + 7 * (d.b1 - d.b0 + 1);
}

// Last player index a season or playoffs-only league injures, and the first
// a group league does: club players come first in the player table.
inline constexpr int kINJLastClubPlayer = 699;

// Number of injuries a league with 'games' season games starts with.
inline int INJSeasonCount(int games) { return games * 240 / 1066 + 4; }

// What the injury report shows for one team: the day (its next unplayed
// game's, else the day of the last result), the players out (roster words
// in use with status bit 0 or 1 set, in roster order, at most 8) and for
// each the injuries of his list in effect on the day that have begun.
struct INJReportPlayer {
  uint32_t playerStatus = 0;  // player index x 16 + status bits
  int shownCount = 0;
  uint8_t shown[3] = {};      // injury numbers
};
struct INJReport {
  uint16_t day = 0;
  int count = 0;
  INJReportPlayer players[8];
};
inline constexpr int kINJReportPlayers = 8;
inline constexpr int kINJLinesShown = 15;

// The day the report of a league slot is for.
uint16_t INJReportDay(int slot);
// Fills the report of team record 'team' (of the loaded league) for 'day'.
void INJCollectReport(int team, uint16_t day, INJReport& out);
// Lines the report paints: per player with a shown injury his name, two
// lines per injury and an empty line. More than 15 need the slider.
int INJReportLines(const INJReport& report);

// Draws the loaded league's pre-season injuries with the league creation's
// generator (seeded from the tick counter) into the live injury chunk,
// replacing what it held, and writes chunk 13 once. A player is drawn again
// until he may be injured in this league and his team plays in it; when no
// player of the league may be injured at all, no injury is drawn. 0, or 2
// when no league is loaded or the chunk could not be written.
int INJGenerateSeason();
