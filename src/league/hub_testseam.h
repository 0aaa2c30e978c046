// Test seam of the league hub's stand-in: how often the hub was opened.
#pragma once

#include <cstdint>

int32_t LCStandinOpenings();
void LCStandinReset();
