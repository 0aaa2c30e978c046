#include "match/match.h"

#include "ai/anim.h"
#include "arena/arena.h"
#include "arena/replay.h"
#include "frontend/frontend.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameloop.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "net/netclient.h"
#include "sound/audio.h"

void MatchReset() {
  // The control timer first: its callback stops before anything it reads
  // is reset.
  CTLResetState();
  CTRLResetState();
  GLResetState();
  PGResetState();
  GFResetState();
  EVCueResetState();
  EVResetState();
  MatchRecordsResetState();

  ANResetState();
  ARENAResetState();
  RPResetState();
  INGAMEResetState();
  UGIResetState();
  NGCResetState();
  AUDResetState();
}

void MatchResetAll() {
  MatchReset();
  CallTraceResetState();
  PGResetSettings();
  FEResetState();
  matchparts = matchpartsdefaults;
  ctrldevices = ctrlnodevices;
}
