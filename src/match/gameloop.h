// The frame loop and the game tick.
//
// The match runs in display frames on the main thread. A frame services the
// system tasks and the in-game GUI, runs every game tick that is due (one
// per tick input delivered by the control-timer operations), then poses and
// places the models, measures how late the display is and draws and
// presents. A game tick binds controllers to players, advances the clock and
// the rules, updates the sixteen objects in index order and executes the two
// sides' team commands carried in its input.
#pragma once

#include <cstdint>

#include "match/tickinput.h"

// The tick input of the tick being run.
extern TickInput glinput;
// Timer-tick count at which the animation clock was 0.
extern int32_t glclockbase;
// How far the display frame is behind the simulation (timer ticks).
extern int32_t gllateness;
// Consecutive frames with positive lateness.
extern int32_t gllateframes;
// Set by the match set-up, a period start and the replay toggle: the next
// frame takes lateness 0.
extern int32_t glrebaserequest;
// 1 while play is stopped and nothing is pending for the referee.
extern int32_t glrefereeidle;
// The puck carrier when the object update began.
extern int32_t glcarrierstart;

void GLPlay();
void GLRunFrame();
int GLNextTick();
void GLTick();
void GLClearTickFlags();
void GLTickRules();
// The clock has run out: the organ stops, the period-end ditty plays and the
// period (or the game) ends.
void GLPeriodHorn();
void GLUpdateObjects();
void GLTickCommand();
void GLDoCommand(uint16_t word0);
void GLResetClock();
void GLNullHook();

// Ticks run since the match set-up (for the runner and tests).
extern int32_t glticks;

// Back to the state before any match (the match-wide reset calls it).
void GLResetState();
