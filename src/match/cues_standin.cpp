// Stand-ins for the commentary and crowd cues (EV* cues,
// match/matchparts.h): the tick's cues are traced; nothing is said; the
// announcement hold is kept.
#include "match/calltrace.h"
#include "match/matchparts.h"

int32_t evannouncehold = -1;

void EVCueResetState() { evannouncehold = -1; }

void EVZoneCue() { CallTrace("EVZoneCue"); }
void EVPeriodEnd(int period) { CallTrace("EVPeriodEnd", period); }
void EVIntermission() { CallTrace("EVIntermission"); }
void EVGameEnd() { CallTrace("EVGameEnd"); }
void EVClockCommentary(int, int) {}
void EVTimeLeftCall(int, int) {}
void EVSetAnnouncementHold(int32_t ticks) { evannouncehold = ticks; }
void EVPenaltyAnnounce(GameObject*, int) { evannouncehold = 800; }

// The whistle's, the referee's and the flow's cues: nothing is said; the
// goal announcement holds the referee like a spoken one would.
void EVWhistleReact(int) {}
void EVStoppageCall(int) {}
void EVPenaltyCall(GameObject*, int) {}
void EVDelayedCall(GameObject*) {}
void EVPowerPlayCall() {}
void EVStoppageDone() {}
void EVGoalAnnounce() { evannouncehold = 800; }
void EVScorerCue() {}
void EVPickupCue() {}
void EVPassReceived(GameObject*, GameObject*) {}
void EVPassIntercepted(GameObject*) {}
void EVLoosePuckCall() {}
void EVPenaltyShotCue() {}
void EVPeriodStart(int) {}
void EVAnthemCue() {}
void EVIntermissionStats() {}
void EVStartingGoaliesCall() {}
void EVPostCall() { CallTrace("EVPostCall"); }
void EVInjuryCall(GameObject*) {}
void EVPenaltyExpiringCall(TeamInGame*, int, int) {}
void EVBoxCameraCue(TeamInGame*) {}
void EVFullStrengthCall(TeamInGame*) {}
void EVIcingCall(GameObject*) {}
void EVBreakawayCall(GameObject*) {}
void EVTagHide() {}
