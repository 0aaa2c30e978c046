// The game clock: counts down the seconds left in the period, sixteen game
// ticks to a game second, while play is live.
#pragma once

inline constexpr int kTicksPerGameSecond = 16;

// One live game tick of the clock: a running penalty shot's countdown, the
// period clock, and the cues it drives (per-second commentary, time-left
// calls, period progress, the coach's checks by the clock). Called by the
// game tick while play is not stopped.
void GameClockTick();

// True when the period clock stands at 0:00 (seconds left and the tick
// countdown both 0): the period end may act.
bool GameClockPeriodOver();
