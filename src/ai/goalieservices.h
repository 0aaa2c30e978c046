// Services of the player and team AI that the goalie's movement and his
// objective read: the state of the deflection play.
//
// This header is permanent. Until those AI modules land the bodies are
// stand-ins (goalieservices_standin.cpp) doing the least the goalie relies
// on: no deflection play ever runs.
#pragma once

#include <cstdint>

// The deflection play's state (0 none running).
int32_t AIDeflectionPlayState();
