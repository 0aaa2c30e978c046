// Stand-ins for the statistics recorder (SREC*, match/matchparts.h): the end
// of the game is traced; no user record is kept yet.
#include "match/calltrace.h"
#include "match/matchparts.h"

void SRECEndOfGame() { CallTrace("SRECEndOfGame"); }
void SRECPenaltyMinutes(int, int) {}
void SRECPowerPlay(int) {}
void SRECShortHanded(int) {}
void SRECSetupPlay(int) {}
void SRECHit(int) {}
