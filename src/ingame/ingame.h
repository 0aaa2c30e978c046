// The in-game menus and statistics services the match calls: the pause menu
// and its period-end screen, the line-change and coach pop-ups and the
// shootout line-up screen.
//
// Where each prefix lives (files of src/ingame/):
//   PAUSE*     the pause menu and its period-end pause: this header and
//              ingame/pause.h; pausemenu.cpp, pauseheader.cpp, pausesave.cpp,
//              pausesub.cpp (coach, details, rules), pausenet.cpp (network
//              forms, waiting box)
//   GSTAT*     statistics screens: ingame/gamestat.h; gamestat.cpp,
//              threestars.cpp, scoresummary.cpp, playerstats.cpp,
//              shootoutstats.cpp
//   ED*        the line editor: this header (EDLinesScreen), ingame/editlines.h;
//              editlines.cpp
//   LCHG*      line-change and coach pop-ups: this header and
//              ingame/linepopup.h; linepopup.cpp
//   SO*        the shootout line-up screen: this header (SOScreen,
//              SOGetState), ingame/shootoutlineup.h; shootoutlineup.cpp
//   LUROW*     what the two line-up screens share: ingame/lineuprows.h;
//              lineuprows.cpp
//   ST*        the stat-token engine: ingame/tokens.h (its penalty card,
//              STEmitPenaltySummary, here); stattoken.cpp and the fact files
//   Tests follow the menus through ingame_testseam.h.
//
// This header is permanent. The pause menu's entry points leave a trace
// line for tests (ingame/ingame_testseam.h; the trace and the in-game
// menus' reset live in ingame_standin.cpp). A pause nobody can leave (no local user, or
// a headless run whose input script is spent) resumes by itself, and at
// the game's end quits, so a match runs to its end unattended.
#pragma once

#include <cstdint>

// True while the pause menu or a screen opened from it is up.
bool PAUSEIsActive();
// In-game processes (return nonzero to stay in the list).
int PAUSEOpen(intptr_t argument);
int PAUSEPeriodEndTask(intptr_t argument);
int PAUSENetRequestTask(intptr_t argument);
int PAUSENetResumeTask(intptr_t argument);
int PAUSESendRequestsTask(intptr_t argument);

// Screens the pause menu opens (processes). Each queues PAUSEOpen with form
// 2 (or 4 for the statistics screens) when it is left. Argument: the side
// (0 home, 1 away) for the line editor and the coach screen.
int GSTATOpenFromPause(intptr_t argument);
int GSTATOpenAtPeriodEnd(intptr_t argument);
int EDLinesScreen(intptr_t side);
int PAUSECoachScreen(intptr_t side);
int PAUSEDetailsMenu(intptr_t argument);
int PAUSERulesMenu(intptr_t argument);

// Network play: the lost-link word the pause menu shows its lost-link
// state by (1 when frames were lost, the last remote player left or the
// link timed out; 2 once the in-game GUI has reopened the pause menu in
// its lost-link form), the
// waiting box shown while a network match waits for its players (kind 0
// text 595, others 596), and the pause-active flag's clear.
void PAUSESetLostLink(int lost);
int PAUSELostLink();
void PAUSEShowWaitBox(int kind);
void PAUSEHideWaitBox();
void PAUSEClearFlag();
// The network client's opener for the host's pause of kind 0: queues the
// pause menu as the pause command of a local game does.
void PAUSENetOpenMenu();
// Closes the pause menu at once (and any screen opened from it).
void PAUSEClose();
// The match's shape files the pause header and the screens opened from it
// draw from: the common overlay file (kvbg, STR2, VOLT, ZEB3, SUME..SUMF)
// and each team's logo file (LOGO, STP1 home, STP2 away). The game flow
// hands them over when it loads the match's images and takes them back
// before it frees them; null: drawn without them.
void PAUSESetShapeFiles(uint8_t* common, uint8_t* home, uint8_t* away);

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

// Back to the state before any match: no menu or pop-up up or pending (the
// match-wide reset calls it).
void INGAMEResetState();

// Stat-token engine: the penalty summary card of a penalty just called
// (clock seconds left, period count, side, roster slot, stoppage type byte,
// severity byte, which the card shows as the penalty's flag byte). The
// match calls it through its table (match/matchparts.h); eventtokens.cpp.
void STEmitPenaltySummary(int secondsleft, int periodcount, int side, int slot, int type,
                          int severity);
