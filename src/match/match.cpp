#include "match/match.h"

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "arena/present.h"
#include "arena/arena.h"
#include "arena/replay.h"
#include "frontend/frontend.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/tokens.h"
#include "match/boards.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/control.h"
#include "match/devkeys.h"
#include "match/fight.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/gamestats.h"
#include "match/goalcredit.h"
#include "match/matchlines.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/setup.h"
#include "match/tickinput.h"
#include "match/userstats.h"
#include "net/netclient.h"
#include "sound/audio.h"
#include "sound/commentary.h"

void MatchReset() {
  // The control timer first: its callback stops before anything it reads
  // is reset.
  CTLResetState();
  CTRLResetState();
  KEYResetDeveloperKeys();
  GLResetState();
  PGResetState();
  GFResetState();
  LUResetState();
  LINEResetState();
  RULResetState();
  EVCueResetState();
  EVResetState();
  GoalCueResetState();
  SRECResetState();
  MatchRecordsResetState();
  PKResetState();
  COLResetState();
  COLContactResetState();
  FIGHTResetState();

  ANResetState();
  ARENAResetState();
  RPResetState();
  INGAMEResetState();
  UGIResetState();
  NGCResetState();
  AUDResetState();
  CDMResetState();
  STResetState();
  PRResetState();
  AIServicesResetState();
  // The team AI's analysis values live outside the stored blocks; a stale
  // shot-block flag from the last match refused a block the same seed
  // makes in a fresh process.
  AITeamResetState();
}

void MatchResetAll() {
  MatchReset();
  CallTraceResetState();
  PGResetSettings();
  FEResetState();
  matchparts = matchpartsdefaults;
  AIObjectivesResetState();
  ctrldevices = ctrlnodevices;
}
