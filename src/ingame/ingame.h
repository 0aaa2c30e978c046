// The in-game menus and statistics services the match calls: the pause menu
// and its period-end screen, the line-change and coach pop-ups and the
// shootout line-up screen.
//
// This header is permanent. Until the in-game menus are built their bodies
// are stand-ins (ingame_standin.cpp): calls are recorded for tests
// (ingame/ingame_testseam.h), and the period-end screen, which in the game
// waits for the players to leave the match, ends the match at once (end
// state 2), so that a match runs to its end without anyone at the controls.
#pragma once

#include <cstdint>

// True while the pause menu or a screen opened from it is up.
bool PAUSEIsActive();
// In-game processes (return nonzero to stay in the list).
int PAUSEOpen(intptr_t argument);
int PAUSEPeriodEndTask(intptr_t argument);
int PAUSENetRequestTask(intptr_t argument);

// Line-change pop-ups: the pending-request byte (bit 0 home, bit 1 away).
extern uint8_t LCHGPendingPopups;
void LCHGCloseHome();
void LCHGCloseAway();
void LCHGCloseBoth();
bool LCHGHomeOpen();
bool LCHGAwayOpen();
bool LCHGNonePending();
int LCHGLineChangePopup(intptr_t argument);
int LCHGCoachPopup(intptr_t argument);

// Shootout line-up screen.
int32_t SOGetState();
int SOScreen(intptr_t argument);
