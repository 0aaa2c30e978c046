// The league hub, the screen the league teams screen continues to. Its
// body is a stand-in (hub_standin.cpp) until the hub itself is built: the
// stand-in counts its openings and opens nothing.
#pragma once

#include <cstdint>

// Enter task of the league hub (argument ignored).
int32_t LCOpen(int32_t arg);
