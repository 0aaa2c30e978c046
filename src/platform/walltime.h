// The calendar clock the game reads (start-up seeds, today's date): the
// system's, or a fixed time for scripted runs, which must see the same
// seeds and dates every time they run.
#pragma once

#include <cstdint>

namespace plat {

// Seconds since 1970-01-01 00:00 UTC: the fixed time when one is set, else
// the system's calendar clock.
int64_t wall_time();

// From now on wall_time() returns seconds (a negative value goes back to the
// system's clock).
void wall_time_fix(int64_t seconds);

}  // namespace plat
