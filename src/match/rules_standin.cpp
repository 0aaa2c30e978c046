// Stand-ins for the rules (RUL*, match/matchparts.h): the whistle stops play
// at once and records its stoppage type where the game flow reads it.
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"

void RULPenaltyTick() { CallTrace("RULPenaltyTick"); }

void RULWhistle(GameObject*, int type, int) {
  CallTrace("RULWhistle", type);
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitDead);
  matchstate.stoppagetype = static_cast<int16_t>(type);
}

void RULPenaltyShotEnd() {}
