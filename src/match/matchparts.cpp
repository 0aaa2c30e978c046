#include "match/matchparts.h"

#include <cstring>

#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameloop.h"
#include "match/objects.h"
#include "match/playgame.h"

DecodedInput cmapinput{};
int32_t evannouncehold = -1;

namespace {

// The stand-in game flow's memory of the last whistle and of the end.
int32_t stoppage = 0;
bool endscreenstarted = false;

int objectnumber(const GameObject* o) { return o ? static_cast<int>(o->index) : -1; }

void sAssignControllers() { CallTrace("CMAPAssignControllers"); }
void sReadController(int slot) { CallTrace("CMAPReadController", slot); }
void sPlayerInput(GameObject* o, int) { CallTrace("CTRLPlayerInput", objectnumber(o)); }
void sSetSlot(GameObject* o, int slot) {
  CallTrace("PCTLSetSlot", objectnumber(o));
  if (o) o->controller = static_cast<int16_t>(slot);
}

void sPenaltyTick() { CallTrace("RULPenaltyTick"); }

void sWhistle(GameObject*, int type, int) {
  CallTrace("RULWhistle", type);
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitDead);
  stoppage = type;
}

void sGoaliePullTick() { CallTrace("LINEGoaliePullTick"); }
void sBenchRecover() { CallTrace("LINEBenchRecover"); }
void sEnergyDrain(GameObject* o) { CallTrace("LINEEnergyDrain", objectnumber(o)); }
void sToggleGoalie(int side) { CallTrace("LINEToggleGoalie", side); }
int sRequestChange(int side, int unit) {
  CallTrace("LINERequestChange", side * 10 + unit);
  return 0;
}

void sTeamThink() { CallTrace("AITeamThink"); }
void sDeflectionPlayTick() { CallTrace("AIDeflectionPlayTick"); }
void sTeamPlayReact(GameObject* o) { CallTrace("AITeamPlayReact", objectnumber(o)); }
void sPuckGoalMouthTest(GameObject*) { CallTrace("AIPuckGoalMouthTest"); }
int sCreaseTest(GameObject* o, int) {
  CallTrace("AICreaseTest", objectnumber(o));
  return 0;
}
void sUpdateCreaseFlag(GameObject* o) { CallTrace("AIUpdateCreaseFlag", objectnumber(o)); }
void sUpdateZoneBits(GameObject* o) { CallTrace("AIUpdateZoneBits", objectnumber(o)); }
void sObjective(GameObject* o, int) { CallTrace("Objective", objectnumber(o)); }

void sPushObjective(GameObject* o, int code) {
  CallTrace("AIPushObjective", objectnumber(o));
  if (!o) return;
  // A code already on top is not pushed again, only restarted.
  if (o->objcodes[o->objindex & 7] != code) o->objindex = static_cast<uint8_t>((o->objindex - 1) & 7);
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  o->flags1 = static_cast<uint8_t>(o->flags1 | kObjEntered);
}

void sDepthSort() { CallTrace("COLDepthSort"); }
void sBoardProximity(GameObject* o) { CallTrace("COLBoardProximity", objectnumber(o)); }
void sNetProximity(GameObject* o) { CallTrace("COLNetProximity", objectnumber(o)); }
void sCornerZone(GameObject* o) { CallTrace("COLCornerZone", objectnumber(o)); }
void sNetSlide(GameObject* o) { CallTrace("COLNetSlide", objectnumber(o)); }
void sAttachToStick() { CallTrace("PKAttachToStick"); }
void sPuckContacts(GameObject*) { CallTrace("AIPuckContacts"); }
void sPuckUpdate() { CallTrace("PKUpdate"); }
void sPuckLoose() {
  CallTrace("PuckLoose");
  gameobjects[kPuck].carrier = -1;
}

void sStartPeriod() {
  CallTrace("LUStartPeriod");
  LUInitObjects();
  // A fixed line of six: object 6s + k plays position k (0 the goalie).
  for (int n = 0; n < 12; ++n) {
    gameobjects[n].position = static_cast<int16_t>(n % 6);
    gameobjects[n].rosterslot = static_cast<uint8_t>(n % 6);
  }
  for (GameObject& o : gameobjects) o.controller = -1;
  for (int16_t& o : matchstate.ctrlobject) o = -1;
  const int16_t length = static_cast<int16_t>(PGPeriodLength());
  matchstate.secondsleft = length;
  matchstate.periodlength = length;
  matchstate.tickcountdown = 0;
  matchstate.secondpulse = 15;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitDead);
  glrebaserequest = 1;
}

void sShootoutPositions() { CallTrace("LUShootoutPositions"); }
void sAssignRoster(GameObject* o, int slot) {
  CallTrace("LUAssignRosterPlayer", objectnumber(o));
  if (o) o->rosterslot = static_cast<uint8_t>(slot);
}

void sZoneCue() { CallTrace("EVZoneCue"); }
void sPeriodEndCue(int period) { CallTrace("EVPeriodEnd", period); }
void sIntermissionCue() { CallTrace("EVIntermission"); }
void sGameEndCue() { CallTrace("EVGameEnd"); }

void sGFInitGame(int loadrequest) {
  CallTrace("GFInitGame", loadrequest);
  StandinResetFlow();
  CTRLInit();
  // The controller slots set up by the match preparation survive the reset
  // of the match state.
  int16_t slotstates[12];
  std::memcpy(slotstates, matchstate.ctrlslotstate, sizeof slotstates);
  MatchStateReset();
  std::memcpy(matchstate.ctrlslotstate, slotstates, sizeof slotstates);
  uint8_t* blocks[2] = {nullptr, nullptr};
  if (pggame)
    for (int side = 0; side < 2; ++side)
      blocks[side] = reinterpret_cast<uint8_t*>(&pggame->game.side[side]);
  TeamInGameReset(blocks[0], blocks[1]);
  for (TeamInGame& team : teamingame) {
    team.onice = 6;
    for (int16_t& e : team.energy) e = 4096;
  }
  matchparts.startperiod();
}

void sGFStartPresentation(int resumed) { CallTrace("GFStartPresentation", resumed); }

int sGFUpdate() {
  CallTrace("GFUpdate");
  if (matchstate.abort) return -1;
  if (!(matchstate.playflags & kPlayStopped)) return 0;
  if (stoppage == 1 || stoppage == 2) {
    // The attract demo ends at its first intermission or at its end.
    if (PGGameMode() == kModeDemo) {
      matchstate.endstate = 2;
      return -1;
    }
  }
  if (stoppage == 2) {
    if (!endscreenstarted) {
      endscreenstarted = true;
      UGIAddProcess(PAUSEPeriodEndTask, 0);
    }
    return 0;
  }
  if (stoppage == 1) PGNextPeriod();
  // Face-off: play is live again.
  stoppage = 0;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags & ~kSitDead);
  return 0;
}

void sGFFreeMatch() { CallTrace("GFFreeMatch"); }
int sGFIsPlayLive() { return (matchstate.playflags & kPlayStopped) ? 0 : 1; }

void sCameraKey(int32_t key) { CallTrace("KEYCameraKey", key); }
void sSrecEndOfGame() { CallTrace("SRECEndOfGame"); }

}  // namespace

const MatchParts matchpartsstandins = {
    sAssignControllers, sReadController, sPlayerInput, sSetSlot,
    sPenaltyTick, sWhistle, sGoaliePullTick, sBenchRecover, sEnergyDrain, sToggleGoalie,
    sRequestChange,
    sTeamThink, sDeflectionPlayTick, sTeamPlayReact, sPuckGoalMouthTest, sCreaseTest,
    sUpdateCreaseFlag, sUpdateZoneBits, sObjective, sPushObjective,
    sDepthSort, sBoardProximity, sNetProximity, sCornerZone, sNetSlide, sAttachToStick,
    sPuckContacts, sPuckUpdate, sPuckLoose,
    sStartPeriod, sShootoutPositions, sAssignRoster,
    sZoneCue, sPeriodEndCue, sIntermissionCue, sGameEndCue,
    sGFInitGame, sGFStartPresentation, sGFUpdate, sGFFreeMatch, sGFIsPlayLive,
    sCameraKey, sSrecEndOfGame,
};

MatchParts matchparts = matchpartsstandins;

int32_t StandinStoppage() { return stoppage; }

void StandinResetFlow() {
  stoppage = 0;
  endscreenstarted = false;
}
