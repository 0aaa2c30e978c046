// The injury report screen: for one team of the loaded league, the players
// out on the day of its next game (the day of the last result when it has
// none) with the injuries in effect then. A team ladder chooses the team, a
// menu ladder opens edit lines or the coach screen, continue goes on to the
// next-game screen. What is listed is injuries.h's (INJCollectReport); this
// file draws it.
#pragma once

#include <cstdint>

#include "league/injuries.h"

// Enter task (argument ignored).
int32_t INJOpen(int32_t arg);
// The exit task: leaves the screen, frees its lists and logo, backdrop 1.
int32_t INJClose(int32_t arg);
// Recomputes the day, the logo and the report of the current team.
void INJCollect();
// The screen's paint hook.
void INJPaint();

// Where the screen's controls lead: the menu ladder's two entries (edit
// lines, coach) and continue (the next-game screen). Tests put their own
// tasks in; an entry without a task shows text 1201 and stays.
struct INJTargets {
  int32_t (*editLines)(int32_t) = nullptr;
  int32_t (*coach)(int32_t) = nullptr;
  int32_t (*nextGame)(int32_t) = nullptr;
};
// The targets in use; INJSetTargets(nullptr) restores the defaults.
void INJSetTargets(const INJTargets* targets);

// Layout of the painted list.
inline constexpr int32_t kINJLineHeight = 15;
inline constexpr int32_t kINJListTop = 175;

// What the open screen shows (tests): the team list (team ids in order),
// the current position, the report, the painted lines and the scroll.
struct INJView {
  bool open = false;
  int teamCount = 0;
  uint8_t teams[48] = {};
  int position = 0;
  INJReport report;
  int lines = 0;
  int scroll = 0;
  bool sliderShown = false;
};
INJView INJCurrentView();
// The screen's objects (tests): title, team ladder, menu ladder, continue,
// slider. Null when closed.
struct GUIObject;
GUIObject* INJObjects();
inline constexpr int kINJObjTitle = 0, kINJObjTeams = 1, kINJObjMenu = 2, kINJObjContinue = 3,
                     kINJObjSlider = 4, kINJObjects = 5;
// Forgets the screen (tests, after the GUI is torn down under it).
void INJResetScreen();
