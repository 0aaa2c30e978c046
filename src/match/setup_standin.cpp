// Stand-ins for the match set-up on the ice (LU*, match/matchparts.h): a
// period starts with a fixed line of six a side in the objects' starting
// places and the period clock set; a roster player only takes his slot.
#include "match/calltrace.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"

void LUStartPeriod() {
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

void LUShootoutPositions() { CallTrace("LUShootoutPositions"); }

void LUAssignRosterPlayer(GameObject* o, int slot) {
  CallTrace("LUAssignRosterPlayer", o);
  if (o) o->rosterslot = static_cast<uint8_t>(slot);
}

void LUSetPeriodProgress(int) {}
