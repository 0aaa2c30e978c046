// The line-change and coach pop-ups: two small panels per match, one per
// side at a time, over the match picture. A pop-up never changes the match
// itself: the choice becomes a team command pushed onto the side's team
// event queue, which the match executes in its next tick. The entry points
// the match and the pause menu call are in ingame/ingame.h; this header
// holds what the pop-ups compute, for the game flow and the tests.
#pragma once

#include <cstdint>

struct GUIObject;

// Game situation of a side: 2 power play (more skaters on the ice than the
// other side), 3 short-handed (fewer), at equal strength 0 when the puck
// carrier (object 0-5 home, 6-11 away, negative none) is the side's, else 1.
int LCHGSituation(int side);
int LCHGSituationOf(int ownonice, int otheronice, int carrier, int side);

// What the line-change pop-up offers in a situation: the title text, the
// number of rows, the unit of row 0 (row n sends out unit first + n) and
// the row the focus starts on for the side's current unit.
struct LCHGRows {
  int32_t text;
  int32_t rows;
  int32_t firstunit;
  int32_t initial;
};
LCHGRows LCHGPlanRows(int situation, int currentunit);

// The energy bar of a row: width 0-88 for an energy of 0-4096 (clamped)
// and its colour (0xAARRGGBB).
int32_t LCHGEnergyWidth(int32_t energy);
uint32_t LCHGEnergyColour(int32_t energy);

// The coach pop-up's team command base of a category 0-3 (offence,
// defence, power play, penalty kill) and the option of the category in a
// strategy word.
int32_t LCHGCoachBase(int category);
int32_t LCHGCoachOption(uint32_t strategyword, int category);

// The teams' logo files the pop-ups take their "LOGO" shape from (null:
// no logo drawn). The game flow hands them over with the match images.
void LCHGSetLogoFiles(uint8_t* home, uint8_t* away);

// Panel fields kept in the panel's kind data.
inline constexpr int kLCHGChoice = 0;   // signed; -1 none
inline constexpr int kLCHGRowCount = 1;
inline constexpr int kLCHGSide = 2;
inline constexpr int kLCHGInitial = 3;  // initial row (line change) or category (coach)
inline constexpr int kLCHGKind = 4;     // 0 line change, 1 coach
inline constexpr int kLCHGCategoryStep = 5;  // coach: category step waiting for its process

// Tests: the side's open panel (null when closed), its deadline in timer
// ticks, and the state before any match (the match-wide reset calls it:
// panels are forgotten, not freed).
GUIObject* LCHGPanel(int side);
int32_t LCHGDeadline(int side);
void LCHGResetState();
