// The breakaway (objective 27, AIObjBreakaway in ai/objectives.h): the
// carrier alone on the goalie. Phases: -10 or -20 skating in (-20 never
// dekes), 1 the deke starts, 2 and 3 its counts, 4 the deke back and the
// shot. Stored in the carrier's steering record.
#pragma once

#include <cstdint>

#include "match/objects.h"

int8_t& AIBreakawayPhase(GameObject* carrier);
int8_t& AIBreakawayCount(GameObject* carrier);
float AIBreakawayOffset(const GameObject* carrier);
void AISetBreakawayOffset(GameObject* carrier, float offset);
