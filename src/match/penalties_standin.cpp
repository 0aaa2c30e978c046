// Stand-ins for the penalties, the power plays and the fights (RUL*,
// FIGHT*, match/matchparts.h) until they are built: a served penalty only
// records its stoppage so that the referee acts it out; the strengths stay
// as they are; a penalty shot neither starts nor ends.
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/rules.h"

void RULPenaltySecond() {}
void RULRecountStrengths() {}

void RULServePenalty(int index) {
  if (index < 0 || index >= kWhistleQueueSize) return;
  const int type = matchstate.whistlequeue[index].type;
  for (int i = index; i < kWhistleQueueSize - 1; ++i)
    matchstate.whistlequeue[i] = matchstate.whistlequeue[i + 1];
  matchstate.whistlequeue[kWhistleQueueSize - 1] = WhistleEntry{};
  RULRecordStoppage(type);
}

void RULPenaltyShotStart() {}
void RULPenaltyShotEnd() {}
void FIGHTReset() {}
