// The shootout line-up screen (shootoutlineup.cpp): SOScreen, SOClose and
// SOGetState are the match's entry points (ingame/ingame.h); here are the
// steps the screen is built from, which the tests drive one by one.
//
// The five shooters are the side's first five-skater power-play unit (line
// places 18-22) and the goalie its starting goalie place (52); the picks are
// written straight into those places, which the shootout reads when play
// starts. A place holding 20 or more is empty and shows "Screw up".
#pragma once

#include <cstdint>

#include "gui/ugi.h"
#include "shell/gameinfo.h"

// Closes the screen: the away side's showing follows the home side's when
// both have players; after the last one play starts (both teams on unit 4).
int SOClose(intptr_t argument);

void SOFillShooters();
void SOFillGoalie();
void SOFillLists();
void SOFillGoalies();
void SOPickShooter();
void SOFinishPick();
void SOSetHeadingColours(int shooters, int players, int ratings);
void SOSetSelectorTitle(GUIObject* selector, int lit);
void SOSetCategoryTitle(GUIObject* selector, int goalie);
void SOSetArrowColours(GUIObject* selector, int leftlit, int rightlit);

// The side's roster entry (null for 20 or more), its five shooter bytes, and
// its goalie byte (set only to a roster index 0-19).
db::DressedPlayer* SOPlayer(int side, int index);
uint8_t* SOShooters(int side);
int SOGetGoalie(int side);
void SOSetGoalie(int side, int index);

int32_t SOShooterRowEvent(GUIObject* object, int32_t code);
int32_t SOGoalieRowEvent(GUIObject* object, int32_t code);
int32_t SOSkaterListEvent(GUIObject* object, int32_t code);
int32_t SOGoalieListEvent(GUIObject* object, int32_t code);
int32_t SODoneEvent(GUIObject* object, int32_t code);

// Tests: the side being set, the rebuild flag and the two categories.
struct SOView {
  int side, rebuild, skatercategory, goaliecategory;
};
SOView SOCurrentView();
// Back to no screen (INGAMEResetState calls it).
void SOResetState();
