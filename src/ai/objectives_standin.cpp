// Stand-ins for the objective handlers of the players and the puck
// (ai/objectives.h) until their modules land. The players' objectives do
// nothing. The puck's face-off objectives do the least of the sequence from
// the whistle to the next drop: pfaceof hands over to pfaceof2, which waits
// for the flow or the settled players, resets the match for the drop (the
// sides' line changes placed, the players at their face-off places, the
// referee beside the spot), reports the face-off ready to the flow, counts
// the drop down while the flow allows it and drops the puck.
#include "ai/objectives.h"

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "ai/teamai.h"
#include "match/gameflow.h"
#include "match/linecoach.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/referee.h"
#include "match/rules.h"
#include "match/setup.h"

namespace {

// The face-off settle flag (match state offset 760).
uint8_t& settleflag() { return matchstate.carriertrack[24]; }

bool entered(const GameObject& o) { return (o.flags1 & kObjEntered) != 0; }
void clearentered(GameObject& o) { o.flags1 = static_cast<uint8_t>(o.flags1 & ~kObjEntered); }

void resetforthedrop(GameObject& puck) {
  MatchState& ms = matchstate;
  clearentered(puck);
  ms.lasttouch = -1;
  ms.penshottaken = 0;
  ms.pendingaction = static_cast<uint8_t>(ms.pendingaction & ~0x0C);
  ms.onetimerrequest = 0;
  ms.passreceived = 0;
  ms.breakawaycopy = 0;
  ms.breakaway = 0;
  ms.situationflags = static_cast<uint8_t>((ms.situationflags & ~0x90) | 0x05);
  ms.passreceiver = -1;
  // No hand-over pending for the next receiver (a cleared match state
  // would read as a pending speed of 0).
  AIPassWork().handoverspeed = -100.0f;
  AIPassWork().allowedtaker = -1;
  ms.injurystoppage = 0;
  ms.penaltystoppage = 0;
  ms.icingstate = 0;
  ms.stoppagetype = 0;
  ms.stoppagework = -1;
  ms.holderx = ms.faceoffx;
  ms.holderz = ms.faceoffz;
  ms.touchpuckx = ms.faceoffx;
  ms.touchpuckz = ms.faceoffz;

  puck.ix = ms.faceoffx;
  puck.iz = ms.faceoffz;
  puck.iy = 192;
  puck.x = static_cast<float>(puck.ix);
  puck.y = 192.0f;
  puck.z = static_cast<float>(puck.iz);
  puck.carrier = kReferee;
  puck.speed = 0.0f;
  puck.vx = puck.vy = puck.vz = 0.0f;
}

void placeplayers() {
  for (int side = 0; side < 2; ++side) {
    matchparts.LUMakeLineChange(side);
    matchparts.LUPlaceTeam(side);
  }
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    o.flags2 = static_cast<uint8_t>(o.flags2 & ~0x80);
    if (o.position < 0) continue;
    AISetObjective(&o, o.position == 4 ? kObjFaceoffPlayer : kObjFaceoff);
    AIFaceoffSpot(&o);
    o.ix = objsteering[n].tx;
    o.iz = objsteering[n].tz;
    o.x = static_cast<float>(o.ix);
    o.z = static_cast<float>(o.iz);
    PAResetStand(&o);
    o.flags1 = static_cast<uint8_t>(o.flags1 & ~0x24);
    o.flags2 = static_cast<uint8_t>(o.flags2 & ~0x24);
  }
  GameObject& referee = gameobjects[kReferee];
  const bool left = matchstate.faceoffx < 1;
  referee.ix = matchstate.faceoffx + (left ? -144 : 144);
  referee.iz = matchstate.faceoffz;
  referee.x = static_cast<float>(referee.ix);
  referee.z = static_cast<float>(referee.iz);
  referee.facing = static_cast<int16_t>(left ? 0x4000 : 0xC000);
  objsteering[kReferee].tx = referee.ix;
  objsteering[kReferee].tz = referee.iz;
  AISetObjective(&referee, kObjRefFaceoff);
}

// The line steps of the face-off set-up: a goalie the computer pulled
// comes back (or is pulled again), the change windows and last requests are
// cleared, and the coach chooses the next unit of each side it runs (with
// line changes off, both sides go back to their first unit and pair). The
// human change windows are not opened here.
void chooselines() {
  MatchState& ms = matchstate;
  if (ms.penshotsetup != 0) return;
  LINEFaceoffGoalie();
  const int option = RulesLineChanges(rulesoptions);
  if (option == 0) {
    for (int side = 0; side < 2; ++side) {
      matchparts.LUMakeLineChange(side);
      teamingame[side].unit = 0;
      teamingame[side].defpair = 0;
    }
    return;
  }
  ms.linechangewin[0] = ms.linechangewin[2] = -1;
  ms.linechangewin[4] = ms.linechangewin[5] = -1;
  for (TeamInGame& t : teamingame) t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideChangeRequested);
  if (option == 2 || ms.awayctrls == 0) {
    LINEChooseUnit(teamingame[0], teamingame[1]);
    matchparts.LUMakeLineChange(1);
  }
  if (option == 2 || ms.homectrls == 0) {
    LINEChooseUnit(teamingame[1], teamingame[0]);
    matchparts.LUMakeLineChange(0);
  }
}

}  // namespace

void AIObjStandIn(GameObject*) {}
// Objectives whose modules are not built yet: nothing.
void AIObjPuckC(GameObject*) {}
void AIObjNearest(GameObject*) {}
void AIObjShoot(GameObject*) {}
void AIObjPenalty(GameObject*) {}
void AIObjDoPen(GameObject*) {}
void AIObjEPen(GameObject*) {}
void AIObjEBen(GameObject*) {}
void AIObjBench(GameObject*) {}
void AIObjGameMiscon(GameObject*) {}
void AIObjBreakaway(GameObject*) {}
// The puck's live objective has none of its own work yet; the line rules'
// three watches run after it, in their order.
void AIObjPNorm(GameObject*) {
  RULIcingWatch();
  RULBlueLineWatch();
  RULTwoLineWatch();
}

void AIObjPFaceof(GameObject* puck) {
  if (!puck || (matchstate.playflags & kPlayGameOver)) return;
  if (entered(*puck)) {
    if (puck->carrier != kReferee) puck->carrier = -1;
    clearentered(*puck);
    puck->passstate = -1;
  }
  if (matchstate.period == 3 && teamingame[0].score != teamingame[1].score) {
    PGPeriodOver();
    return;
  }
  if (matchstate.playflags & kPlayDelayedCall) {
    RULSetFaceoffSpot(0);
    return;
  }
  chooselines();
  settleflag() = 0;
  AISetObjective(puck, kObjPFaceof2);
  puck->arrival = 400;
}

void AIObjPFaceof2(GameObject* puck) {
  if (!puck) return;
  if (!settleflag() && matchstate.stoppagework == -1 && AIPlayersSettled()) {
    settleflag() = 1;
    GFSetFaceoffReady();
  }
  if (entered(*puck)) {
    const int32_t was = puck->arrival;
    puck->arrival -= 1;
    if (was >= 2 && !GFCanFaceoff() && !settleflag()) return;
    resetforthedrop(*puck);
    placeplayers();
    puck->arrival = (GMRandom(120) + 180) / 2;
    return;
  }
  if (!GFPuckDropReady()) return;
  const int32_t was = puck->arrival;
  puck->arrival -= 1;
  if (was >= 25) return;
  if (was == 24) ACTRefHoldPuck(&gameobjects[kReferee]);
  if (puck->arrival <= 0) AIFaceoffDrop();
}

