// Stand-ins for the commentary and crowd cues (EV* cues,
// match/matchparts.h): the tick's cues are traced; nothing is said; the
// announcement hold is kept.
#include "ai/anim.h"
#include "arena/replay.h"
#include "ingame/tokens.h"
#include "match/calltrace.h"
#include "match/gamestats.h"
#include "match/goalcredit.h"
#include "match/userstats.h"
#include "match/matchparts.h"
#include "match/objects.h"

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
// The power-play and injury cues hand their cards to the stat tokens.
void EVPowerPlayCall() { STEmitPowerplay((matchstate.situationflags & kSitAwayAdvantage) ? 1 : 0); }
void EVStoppageDone() {}
void EVGoalAnnounce() { evannouncehold = 800; }
void EVScorerCue() {}
void EVPickupCue() {}
// The completed pass still counts in the statistics.
void EVPassReceived(GameObject*, GameObject* receiver) { EVCountPassCompleted(receiver); }
void EVPassIntercepted(GameObject*) {}
void EVLoosePuckCall() {}
void EVPenaltyShotCue() {}
void EVPeriodStart(int) {}
void EVAnthemCue() {}
void EVIntermissionStats() {}
void EVStartingGoaliesCall() {}
// The post's time is kept: a goal soon after it is a quick goal.
void EVPostCall() {
  CallTrace("EVPostCall");
  goalcue.lastpost = ANGetClock();
}
void EVInjuryCall(GameObject* player) {
  if (player) STEmitInjury(player->rosterslot, GOSide(*player));
}
void EVPenaltyExpiringCall(TeamInGame*, int, int) {}
void EVBoxCameraCue(TeamInGame*) {}
void EVFullStrengthCall(TeamInGame*) {}
void EVIcingCall(GameObject*) {}
void EVBreakawayCall(GameObject*) {}
void EVTagHide() {}

// The puck contacts' and the puck objective's cues: traced, nothing is
// said. The first possession after a drop counts the face-off won for the
// taker's side (and, on a spot in the zone that side attacks, the zone
// face-offs won): the statistics keep that count even while the commentary
// is not built.
void EVCrowdShotReact(GameObject* o) { CallTrace("EVCrowdShotReact", o); }
void EVDeflectionCall(GameObject* o) { CallTrace("EVDeflectionCall", o); }
void EVPokeCheckCall(GameObject* o) { CallTrace("EVPokeCheckCall", o); }
void EVSaveCallA(GameObject* o) { CallTrace("EVSaveCallA", o); }
void EVSaveCallB(GameObject* o) { CallTrace("EVSaveCallB", o); }
void EVSaveCall(GameObject*, int code) { CallTrace("EVSaveCall", code); }
void EVTurnoverCall(GameObject* o) { CallTrace("EVTurnoverCall", o); }
void EVPickupCall(GameObject* o) { CallTrace("EVPickupCall", o); }
void EVPuckRecovered(GameObject* o) {
  CallTrace("EVPuckRecovered", o);
  if (!o || o->index >= 12 || !gamestats || RPInPlayback()) return;
  SRECFaceoffWin(GOSide(*o));
  TeamGameStats& t = gamestats->teams[GOSide(*o)];
  t.faceoffswon = static_cast<int16_t>(t.faceoffswon + 1);
  const bool plusz = (o->flags1 & kObjDefendsMinusZ) != 0;
  const int z = matchstate.faceoffz;
  if (plusz ? z > 1412 : z < -1412) t.faceoffswonzone = static_cast<int16_t>(t.faceoffswonzone + 1);
}
void EVBreakoutCall(GameObject* o) { CallTrace("EVBreakoutCall", o); }
void EVOddManRushCall(int attackers, int defenders) { CallTrace("EVOddManRushCall", attackers * 10 + defenders); }
void EVUnattendedPuckCall() { CallTrace("EVUnattendedPuckCall"); }
void EVDumpInCall(GameObject* o, int) { CallTrace("EVDumpInCall", o); }
void EVClearingCall(GameObject* o, int) { CallTrace("EVClearingCall", o); }
void EVCrowdFollowPlay() {}
void EVFaceoffCall(GameObject* home, GameObject*) { CallTrace("EVFaceoffCall", home); }
// The carrier's cues: nothing is said; the shot calls are traced.
void EVCarrierCall(GameObject*) {}
void EVOneTimerCall(GameObject* shooter) { CallTrace("EVOneTimerCall", shooter); }
void EVSlapShotCall(GameObject* shooter) { CallTrace("EVSlapShotCall", shooter); }
void EVPassMade(GameObject*, GameObject*) {}
void EVShotSpeedCall(GameObject*) {}
void EVLineChangeCall(GameObject*) {}
void EVTagShow() {}
