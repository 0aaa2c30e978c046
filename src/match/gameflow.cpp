// The game-flow state machine: GFUpdate and its 37 states.
#include <cstdint>
#include <cstdlib>

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "ai/objectives.h"
#include "arena/arenaparts.h"
#include "arena/cameras.h"
#include "arena/present.h"
#include "arena/sceneparts.h"
#include "cmn/timer.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/tokens.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/rules.h"
#include "match/tickinput.h"
#include "net/netclient.h"
#include "sound/audio.h"
#include "sound/commentary.h"

namespace {

// Camera modes and targets the flow passes to the presentation.
constexpr int kCamFaceoff = 0;
constexpr int kCamPlayer = 18;
constexpr int kCamCheck = 4;
constexpr int kCamPresenting = 11;
constexpr int kTargetNone = -1;
constexpr int kTargetPuckArea = 0x50e;
constexpr int kTargetResurfacer = 5;
constexpr int kTargetHomeBench = 9;
// The face-off preparation's still camera and its field of view.
constexpr float kFaceoffCameraPoint[3] = {1800.0f, 700.0f, 0.0f};
constexpr float kFaceoffCameraFov = 0.429f;

// Organ ditties.
constexpr int kDittyIntermission = 5;
constexpr int kDittyStoppage = 8;
constexpr int kDittyHomeWins = 10;
constexpr int kDittyAwayLevel = 11;

int32_t now() { return ANGetClock(); }
bool passed(int32_t deadline) { return now() - deadline >= 0; }
bool shootout() { return PGGameMode() == kModeShootout; }
bool rulesbit(uint32_t bit) { return (rulesoptions & bit) != 0; }
bool clockatzero() { return matchstate.secondsleft == 0 && matchstate.tickcountdown == 0; }
bool firststep() { return gfwork.steps == 0; }
bool netplay() { return pggame && (pggame->game.netRole == 3 || pggame->game.netRole == 4); }
int homegoals() { return teamingame[0].score; }
int awaygoals() { return teamingame[1].score; }
bool trophyceremony() { return AITopObjective(&gameobjects[kPuck]) == kObjPCupControl; }

// Camera target of a player object: 22 + slot for home, 28 + slot for away.
int playertarget(int object) { return 22 + object; }

void go(int state) { gfvars.state = state; }

void gamecamera() {
  GFSelectCamera(0, playsettings.camera, kTargetNone, 2, 0);
  gfvars.cameramode = playsettings.camera;
}

// Starts a camera transition on slot 0 whose end makes the presentation
// done: at once for a cut, else after its ticks (in animation units).
void presentation(int mode, int target, int transition, int ticks) {
  GFSelectCamera(0, mode, target, transition, ticks);
  gfwork.presentationend = now() + ticks * kAnimUnitsPerTick;
  gfwork.presentationstarted = true;
  gfvars.presentationdone = ticks <= 0 ? 1 : 0;
}

void checkpresentation() {
  if (gfwork.presentationstarted && !gfvars.presentationdone && passed(gfwork.presentationend))
    gfvars.presentationdone = 1;
}

// A fade of the flow: started on the state's first step; true once its
// deadline has passed.
bool fade(int toblack) {
  if (firststep()) {
    GFFade(toblack);
    return false;
  }
  if (!passed(gfvars.fadedeadline)) return false;
  gfvars.faderunning = 0;
  return true;
}

// The flow closes the pop-ups for good: a request still pending would get
// no answer and must not hold a later wait.
void closepopups() {
  LCHGCloseBoth();
  LCHGPendingPopups &= static_cast<uint8_t>(~3u);
}

void lightsplay() {
  ARENASetLights(0);
  ARENASetLightLevel(0.95f);
}

void clearflags() {
  gfvars.anthem = 0;
  gfvars.faceoffallowed = 0;
  gfvars.clockshown = 0;
  gfvars.puckdropready = 0;
  gfvars.periodend = 0;
  gfvars.penshotcamera = 0;
  gfvars.penshotwait = 0;
  gfvars.faceoffready = 0;
  gfvars.skip = 0;
  gfvars.presentationdone = 0;
  gfwork.presentationstarted = false;
}

// ---- the states ---------------------------------------------------------------------

void stateintro() {
  if (firststep()) {
    if (pggame) ARENAShowFlag(GFIntroFlag(pggame->game.homeTeam));
    SBAnimation(1, 8);
    ARENASetLights(1);
    ARENASetLightLevel(0.75f);
    gfvars.introdeadline = now() + kFlow20s;
    GFCameraPath(GFRandom(2) ? 41 : 0);
    GFCameraPathTarget(kTargetNone);
  }
  if (!gfwork.introcue && now() - (gfvars.introdeadline - kFlow6s) >= 0) {
    gfwork.introcue = true;
    matchparts.EVIntermissionStats();
    CDMRequest(1);
  }
  if (passed(gfvars.introdeadline)) go(2);
}

void stateopening() {
  if (firststep()) {
    gfvars.faderunning = 0;
    lightsplay();
    ARENASetFlashRate(0);
    gamecamera();
    GFLineChangePopups();
    CDMRequest(1);
  }
  if (shootout()) {
    go(19);
  } else if (gfvars.faceoffready) {
    gfvars.dropcamera = 0;
    go(23);
  }
}

// A state that waits on the match (the face-off getting ready, the puck
// going live) must not wait forever once the match has ended under it: the
// game-end state takes over.
bool endedwhilewaiting() {
  if (gfvars.stoppage != kStopGameEnd) return false;
  go(30);
  return true;
}

// The same for the end of a period: a stoppage at 0:00 that was no period
// end (the end of a penalty shot taken at 0:00, a goal in it) has its
// face-off replaced by the period's end while the flow prepares it; no
// face-off follows, so the period-end state takes over.
bool periodendedwhilewaiting() {
  if (endedwhilewaiting()) return true;
  if (gfvars.stoppage != kStopPeriodEnd || !clockatzero()) return false;
  go(4);
  return true;
}

void statestoppagewait() {
  if (endedwhilewaiting()) return;
  if (firststep()) {
    gfvars.stopdeadline = now() + (shootout() ? kFlow3s : kFlow6s);
    CAMSetParam(PARM_AIM_MODE, 0);
  }
  if (!shootout() && gfvars.stoppage != kStopPeriodEnd && !gfvars.dittyflag &&
      gfvars.stopdeadline - now() < kFlow5s) {
    gfvars.dittyflag = 1;
    DITPlay(kDittyStoppage);
  }
  if (!passed(gfvars.stopdeadline)) return;
  if (gfvars.stoppage == kStopPenaltyShot) go(8);
  else if (gfvars.stoppage == kStopPeriodEnd) go(4);
  else go(18);
}

void stategoal() {
  if (gfvars.cameramode != kCamPresenting) {
    const int scorer = STScorerObject();
    presentation(kCamPlayer, scorer >= 0 && scorer < 12 ? playertarget(scorer) : kTargetNone, 2, 100);
    gfvars.cameramode = kCamPresenting;
    OVRequest(24);
  }
  if (gfvars.presentationdone) {
    gfwork.replays = 0;
    go(31);
  }
}

// The object of the first penalty in the queue (-1 none).
int penalised() {
  for (const WhistleEntry& e : matchstate.whistlequeue) {
    if (e.type == 0) break;
    if (e.severity != 0 && RULEntryHasPlayer(e.object)) return RULEntryObject(e.object);
  }
  return -1;
}

void statepenalty() {
  if (!gfvars.presentationdone) {
    if (gfvars.cameramode != kCamPresenting) {
      const int who = penalised();
      presentation(kCamPlayer, who >= 0 ? playertarget(who) : kTargetNone, 2, 240);
      gfvars.cameramode = kCamPresenting;
      OVRequest(24);
    }
    return;
  }
  if (clockatzero()) {
    go(4);
    return;
  }
  if (gfvars.faceoffdeadline == 0) {
    gfvars.faceoffdeadline = now() + kFlow2s;
    const int who = penalised();
    static constexpr int kNear[3] = {14, 15, 19};
    static constexpr int kFar[3] = {18, 17, 20};
    const int pick = GFRandom(3);
    GFCameraPath(who >= 0 && playertarget(who) < 20 ? kNear[pick] : kFar[pick]);
  }
  if (gfvars.camerareturn) {
    gfvars.camerareturn = 0;
    GFSelectCamera(0, kCamPlayer, CAMT_LAST, 2, 0);  // the referee
  }
  if (passed(gfvars.faceoffdeadline)) {
    gfvars.faceoffdeadline = 0;
    go(18);
  }
}

void statepenaltyshot() {
  if (endedwhilewaiting()) return;
  const int shooter = matchstate.penshooteraway;
  if (!gfvars.penshotcamera || (shootout() && gfwork.shooter != matchstate.penshooter)) {
    gfvars.penshotcamera = 1;
    gfwork.shooter = matchstate.penshooter;
    const bool switched = (matchstate.playflags & kPlayEndsSwitched) != 0;
    GFCameraPath((shooter != 0) != switched ? 12 : 11);
    OVRequest(68);
  }
  // The puck's set-up gives up waiting for players who never arrive and
  // starts the shot without the face-off-ready report: a shot already
  // under way counts as ready, or the flow would sit on this presentation
  // through the whole shot and miss its end.
  const bool underway = matchstate.penshotlive != 0 && gfvars.playlive;
  if (gfvars.faceoffready || underway) {
    ARENADetailSwitch(8, 0);
    ARENADetailSwitch(9, 0);
    gfwork.shooter = matchstate.penshooter;
    OVRequest(25);
    gamecamera();
    go(9);
  }
}

void statepenaltyshotrunning() {
  if (!gfvars.penshotwait) {
    if (!gfvars.playlive) gfvars.penshotwait = 1;
    return;
  }
  if (gfvars.stoppage == kStopPenaltyShot) return;
  gfvars.penshotwait = 0;
  gfvars.skip = 0;
  gfvars.faceoffready = 0;
  gfvars.presentationdone = 0;
  go(17);
}

int stateintermission() {
  closepopups();
  DITPlay(kDittyIntermission);
  if (PGGameMode() == kModeDemo) {
    matchstate.endstate = 2;
    return -1;
  }
  SBAnimation(0, 8);
  ARENAResurfacerStart();
  ARENANetsVisible(0);
  AIAnthemLineup();
  GFCameraPath(39);
  GFCameraPathTarget(kTargetNone);
  OVRequest(41);
  OVRequest(42);
  go(12);
  return 0;
}

void stateresurfacing() {
  if (firststep()) gfvars.pagedeadline = now() + kFlow5s;
  if (passed(gfvars.pagedeadline) || gfvars.skip) {
    gfvars.skip = 0;
    gfvars.summarypage = 0;
    go(28);
  }
}

void stateendofintermission() {
  if (firststep()) {
    CDMRequest(1);
    gfwork.periodendstats = true;
    gfvars.carddeadline = now() + kFlow5s;
  }
  if (fade(1)) go(15);
}

void statenextperiod() {
  AUDSwapCrowdBanks();
  ARENAResurfacerFree();
  ARENANetsVisible(1);
  ARENASetIceShade(0);
  PGNextPeriod();
  GFCameraPath(39);
  OVRequest(41);
  go(16);
}

void stateperiodstart() {
  if (rulesbit(kRulesAnthems) || RulesLineChanges(rulesoptions) == 1) {
    if (firststep()) CDMRequest(1);
    if (!fade(0)) return;
  }
  go(18);
}

void statedispatch() {
  closepopups();
  lightsplay();
  switch (gfvars.stoppage) {
    case kStopGameEnd: go(30); return;
    case kStopGoal: go(6); return;
    case 12:
    case kStopInjury: go(36); return;
    default: break;
  }
  if (GFPenaltyQueued()) {
    go(7);
    return;
  }
  if (gfvars.stoppage == kStopGoalDisallowed) OVRequest(76);
  go(5);
}

void statefaceoffprep() {
  if (periodendedwhilewaiting()) return;
  if (GFLineChangePopups() == 1) {
    go(19);
    return;
  }
  if (gfvars.cameramode != kCamFaceoff) {
    // A still camera high on the far side, looking at the home bench while
    // the lines change, blended in.
    CAMSelect(0, kCamFaceoff);
    CAMSetParam(PARM_FOV, &kFaceoffCameraFov);
    CAMSetParam(PARM_POSITION, kFaceoffCameraPoint);
    CAMSetParam(PARM_TARGET_ID, kTargetHomeBench);
    CAMTransition(3, 100);
    gfvars.cameramode = kCamFaceoff;
  }
}

// The subject of the goalie defending the end where the puck lies (36 + 2t
// for roster slot 18, 37 + 2t for slot 19; -1 when his net is empty).
int coveringgoalie() {
  const bool plusz = gameobjects[kPuck].iz > 0;
  const bool switched = (matchstate.playflags & kPlayEndsSwitched) != 0;
  const int side = plusz == switched ? 0 : 1;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const int slot = gameobjects[n].rosterslot;
    if (slot == 18 || slot == 19) return 36 + 2 * side + (slot - 18);
  }
  return -1;
}

// The scorer's subject from the goal card in the token slot (-1 when the
// slot holds no goal card or a bad side or skater slot).
int goalsubject() {
  const int32_t* w = stattokenslot.words;
  if (w[0] != kSTGoalSummary || w[1] < 0 || w[1] > 1 || w[2] < 0 || w[2] > 17) return -1;
  return 18 * w[1] + w[2];
}

// A statistics card for the stat-token engine's subject: -1 chooses among
// everyone on the ice. The card's subject, 255 a team, -1 none.
int choosetoken(int subject, const uint8_t* onice) {
  STSetSituation(subject, onice);
  return STChooseToken(&stattokenslot);
}

// The statistics card of a face-off (-1 none).
int choosecard() {
  // A power-play card written when the power play began is shown now.
  const int kind = stattokenslot.words[0];
  if (stpowerplaypending && (kind == kSTTonightPowerplay || kind == kSTTeamSeasonPPCompare)) {
    stpowerplaypending = 0;
    return kSTTeamSubject;
  }
  stcommentaryposted = 0;
  uint8_t situations[10];
  int n = 0;
  for (int slot = 0; slot < 18 && n < 10; ++slot)
    for (int side = 0; side < 2 && n < 10; ++side)
      if (teamingame[side].rosterstate[slot] == kRosterOnIce)
        situations[n++] = static_cast<uint8_t>(slot + 18 * side);
  for (int i = n; i < 10; ++i) situations[i] = 255;
  if (gfvars.stoppage == kStopGoalieCover && gfvars.faceoffcount > 4) {
    ++gfvars.faceoffcount;
    const int goalie = coveringgoalie();
    return goalie < 0 ? -1 : choosetoken(goalie, situations);
  }
  if (gfvars.stoppage == kStopGoal) {
    const int scorer = goalsubject();
    return scorer < 0 ? -1 : choosetoken(scorer, situations);
  }
  if (gfvars.faceoffcount == 0) {
    OVRequest(28);
    return -1;
  }
  if (gfvars.faceoffcount == 1) {
    OVRequest(29);
    gfvars.carddeadline = now() + kFlow3s;
    return -1;
  }
  gfvars.carddeadline = now() + kFlow3s;
  return choosetoken(-1, situations);
}

void faceoffditty() {
  const int count = gfvars.faceoffcount;
  const int period = matchstate.period;
  const bool playoff = PGIsPlayoffGame();
  if (count % 2 == 1) {
    DITPlay(kDittyStoppage);
  } else if (playoff && period >= 2) {
    if (GFRandom(2) == 0) DITPlay(4);
  } else if (period < 3) {
    const bool quiet = !(matchstate.situationflags & kSitPowerPlay) && (!playoff || period < 2);
    DITPlay(quiet ? kDittyStoppage : 2);
  } else {
    DITPlay(2);
  }
}

void faceoffcamera(int card) {
  const GameObject& puck = gameobjects[kPuck];
  const bool outside = std::abs(puck.ix) > 2040 || std::abs(puck.iz) > 4800;
  if (outside || AITopObjective(&gameobjects[kReferee]) == kObjRefGetNewPuck ||
      matchstate.stoppagetype == kStopPuckOut)
    GFCameraPathTarget(kTargetPuckArea);
  gfvars.cameramode = kCamPlayer;
  if (card >= 0) {
    OVRequest(24);
    int target;
    if (card < 18) target = 22 + card % 6;
    else if (card < 36) target = 28 + card % 6;
    else target = card < 38 ? 22 : 28;
    GFSelectCamera(0, kCamPlayer, target, gfvars.faceoffcount > 4 ? 2 : 3, gfvars.faceoffcount > 4 ? 0 : 100);
  } else {
    GFCameraPath(21 + gfvars.faceoffcount % 12);
    static constexpr int kAnims[6] = {0, 2, 3, 4, 6, 7};
    if (GFRandom(7) == 0) {
      ARENAShowFlag(GFRandom(12));
      SBAnimation(1, 8);
    } else {
      SBAnimation(kAnims[GFRandom(6)], 8);
    }
    if (gfvars.faceoffcount > 4 && !rulesbit(kRulesScoreClock) && rulesbit(kRulesAnthems)) OVRequest(11);
  }
}

void statefaceoffpresentation() {
  gfwork.linepopups = false;
  if (endedwhilewaiting()) return;
  if (shootout()) {
    go(8);
    return;
  }
  if (gfvars.cameramode != kCamPlayer && rulesbit(kRulesAnthems)) {
    GFScoreRecord();
    gfvars.faceoffdeadline = now() + (RulesLineChanges(rulesoptions) == 1 ? kFlow10s : kFlow5s);
    gfwork.card = gfwork.cardpending ? gfwork.card : choosecard();
    gfwork.cardpending = false;
    stattokenslot.subject = gfwork.card;
    if (gfwork.card >= 0) STCheckAgain(gfwork.card);
    bool taken = false;
    if (!PBPQueued()) taken = pbpdispatch() != 0;
    if (gfwork.card >= 0 && taken) CDMRequest(2);
    faceoffditty();
    faceoffcamera(gfwork.card);
    ++gfvars.faceoffcount;
    gfwork.pathwatched = gfvars.pathtarget;
  } else if (gfvars.cameramode == kCamPlayer) {
    if (gfvars.pathtarget != gfwork.pathwatched) {
      gfwork.pathwatched = gfvars.pathtarget;
      GFCameraPath(1);
    }
    if (gfwork.periodendrequest) {
      gfwork.periodendrequest = false;
      GFCameraPath(24);
      OVRequest(41);
      OVRequest(11);
      gfvars.faceoffcount += 10;
    }
  }
  const bool ready = gfvars.faceoffready || passed(gfvars.faceoffdeadline);
  if (GFLineChangesAnswered() && (!rulesbit(kRulesAnthems) || gfvars.skip || (ready && passed(gfvars.carddeadline))))
    go(20);
}

void statefadeoutforfaceoff() {
  if (!fade(1)) return;
  gfvars.faceoffallowed = 1;
  gfvars.clockshown = 1;
  go(21);
}

void statefaceoffcut() {
  if (periodendedwhilewaiting()) return;
  ARENADetailSwitch(8, 0);
  ARENADetailSwitch(9, 0);
  GFCameraPathStop();
  if (gfvars.faderunning) {
    if (passed(gfvars.fadedeadline)) {
      gfvars.faderunning = 0;
      go(22);
    }
    return;
  }
  if (gfvars.faceoffready) {
    gfvars.fadedeadline = now() + 5;
    gfvars.faderunning = 1;
    OVRequest(25);
    gamecamera();
  }
}

void statefadeinforfaceoff() {
  if (!fade(0)) return;
  gfvars.dropcamera = 0;
  gfvars.faceoffallowed = 1;
  gfvars.clockshown = 1;
  go(23);
}

void statebacktothegame() {
  gfwork.linepopups = false;
  lightsplay();
  OVRequest(25);
  gfvars.puckdropready = 1;
  ARENADetailSwitch(8, 0);
  ARENADetailSwitch(9, 0);
  go(24);
}

// Once per game second of live play: the clock overlay at 0:05 of every
// minute (re-armed at 0:30) and every five seconds of the last minute;
// during a power play its time left every 30 seconds and its end.
void clockcues() {
  const int seconds = matchstate.secondsleft;
  if (!rulesbit(kRulesScoreClock)) {
    if (seconds % 60 == 30) gfwork.clockarmed = true;
    if (seconds % 60 == 5 && gfwork.clockarmed) {
      gfwork.clockarmed = false;
      OVRequest(1);
    } else if (seconds < 60 && seconds % 5 == 0) {
      OVRequest(1);
    }
  }
  if (matchstate.situationflags & kSitPowerPlay) {
    const int left = AIPowerPlayTimeLeft();
    if (left % 30 == 15) gfwork.powerplayarmed = true;
    if (left > 0 && left % 30 == 0 && gfwork.powerplayarmed) {
      gfwork.powerplayarmed = false;
      OVRequest(3);
    }
    if (left == 0 && gfwork.powerplayarmed) {
      gfwork.powerplayarmed = false;
      OVRequest(41);
    }
  }
}

void statelive() {
  if (gfvars.playlive) {
    if (matchstate.tickflags & kTickSecond) clockcues();
    return;
  }
  clearflags();
  GFScoreRecord();
  ARENASetFlashRate(6);
  go(17);
}

// The anthem of one side: a statistics card and a camera path on each of
// its goalies.
void anthem(int side) {
  static constexpr int kPaths[2][4] = {{7, 34, 35, 38}, {6, 33, 36, 37}};
  gfvars.anthemdeadline = now() + kFlow4s;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.rosterslot != 18 && o.rosterslot != 19) continue;
    STEmitGoalie(side, o.rosterslot - 18, 2);
    stattokenslot.subject = 36 + 2 * side + o.rosterslot - 18;
    GFCameraPath(kPaths[side][GFRandom(4)]);
    GFCameraPathTarget(playertarget(n));
    if (side == 0) matchparts.EVStartingGoaliesCall();
  }
  OVRequest(24);
}

void stateanthem(int side) {
  if (firststep()) anthem(side);
  if (!passed(gfvars.anthemdeadline) && !gfvars.skip) return;
  gfvars.skip = 0;
  if (side == 0) {
    go(27);
  } else {
    go(3);
  }
}

void statepages() {
  if (firststep() || passed(gfvars.pagedeadline) || gfvars.skip) {
    if (!firststep()) ++gfvars.summarypage;
    gfvars.skip = 0;
    if (gfvars.summarypage >= OVSummaryPageCount()) {
      go(29);
      return;
    }
    OVShowSummaryPage(gfvars.summarypage);
    gfvars.pagedeadline = now() + kFlow5s;
    OVRequest(43);
  }
}

void stateintermissionscreen() {
  if (firststep()) {
    GFSelectCamera(0, 6, kTargetResurfacer, 2, 0);
    CTRLPushEvent(0, 7, kCmdPause);
  }
  if (gfwork.steps >= 11 && !PAUSEIsActive()) go(14);
}

// The end's shots are paced by the stoppage-wait deadline, which the
// stoppage wait no longer needs once the game is over: it lies in the
// stored snapshot, so a game saved during the end resumes with the shots
// (and the game over) on the ticks of the uninterrupted match.
void stategameend() {
  const bool ceremony = trophyceremony();
  if (firststep()) {
    gfvars.stopdeadline = now();
    if (ceremony) {
      ARENASetLights(awaygoals() < homegoals() ? 1 : 2);
      ARENASetLightLevel(0.95f);
      ARENASetFlashRate(13107);
      SBAnimation(awaygoals() < homegoals() ? 0 : 2, 8);
    }
  }
  if (ceremony && GFRandom(50) == 0) ARENAFireworks();
  if (!passed(gfvars.stopdeadline)) return;
  const int last = ceremony ? 15 : 3;
  if (gfvars.endshots >= last) {
    DITPlay(awaygoals() >= homegoals() ? kDittyAwayLevel : kDittyHomeWins);
    if (netplay()) {
      NGCReset();
      UGIAddProcess(PAUSENetRequestTask, 4);
    }
    UGIAddProcess(PAUSEPeriodEndTask, 0);
    go(kFlowGameOver);
    return;
  }
  gfvars.stopdeadline = now() + kFlow6s;
  ++gfvars.endshots;
  const int shot = gfvars.endshots;
  if (GFRandom(3) < 2 && shot != 3 && shot != 15) {
    const int winner = awaygoals() > homegoals() ? 1 : 0;
    const int target = ceremony && GFRandom(4) != 0 ? 22 : 22 + winner * 6 + GFRandom(6);
    GFSelectCamera(0, kCamPlayer, target, 2, 0);
  } else {
    static constexpr int kPaths[6] = {24, 25, 26, 28, 29, 31};
    GFCameraPath(kPaths[GFRandom(6)]);
  }
}

// The goal replay's watch, an in-game process (argument: the replay shown,
// 0 the first): once less than a second of the replay is left, the second
// replay or back to the game. It ends by returning 0.
int replaywatch(intptr_t replay) {
  if (RPVTimeLeft() >= 10000) return 1;
  if (RulesGoalReplays(rulesoptions) == 2 && replay == 0) {
    ARENAFade(1, 0);
    const int scorer = STScorerObject();
    GFSelectCamera(0, 9, scorer >= 0 && scorer < 12 ? 28 + scorer - (scorer < 6 ? 6 : 0) : kTargetNone, 2, 0);
    RPVSeekFromEnd(kFlow5s);
    ARENAFade(0, 100);
    RPVHalfSpeed();
    UGIAddProcess(replaywatch, 1);
    return 0;
  }
  RPVLeave();
  go(18);
  return 0;
}

void stategoalreplay() {
  if (RulesGoalReplays(rulesoptions) == 0 || trophyceremony()) {
    go(18);
    return;
  }
  if (netplay()) {
    UGIAddProcess(PAUSENetRequestTask, 2);
    go(32);
    return;
  }
  ARENAFade(1, 0);
  go(32);
  RPVEnter();
  GFSelectCamera(0, kCamCheck, kTargetNone, 2, 0);
  RPVSeekFromEnd(kFlow5s);
  ARENAFade(0, 100);
  RPVHalfSpeed();
  UGIAddProcess(replaywatch, 0);
}

void stateaftercheck() {
  if (gfvars.cameramode != kCamPresenting) {
    const int who = matchstate.injurystoppage > 16 ? matchstate.injurystoppage - 16 : -1;
    presentation(kCamCheck, who >= 0 && who < 12 ? playertarget(who) : kTargetNone, 2, 0);
    gfvars.cameramode = kCamPresenting;
    OVRequest(24);
  }
  if (gfvars.presentationdone) go(18);
}

int runstate() {
  switch (gfvars.state) {
    case 0:
      if (firststep()) {
        GFFade(0);
        gfwork.periodendstats = false;
        gamecamera();
        OVRequest(40);
        ARENASetFlashRate(655);
      }
      if (!shootout() && rulesbit(kRulesIntro)) {
        go(1);
      } else {
        if (shootout()) AUDMuteCommentary(1);
        gfvars.faceoffallowed = 1;
        go(3);
      }
      return 0;
    case 1: stateintro(); return 0;
    case 2:
      if (rulesbit(kRulesAnthems)) {
        gfvars.anthem = 1;
        go(26);
      } else {
        gfvars.faceoffallowed = 1;
        go(3);
      }
      return 0;
    case 3: stateopening(); return 0;
    case 4:
      gfvars.periodend = 1;
      go(10);
      return 0;
    case 5: statestoppagewait(); return 0;
    case 6: stategoal(); return 0;
    case 7: statepenalty(); return 0;
    case 8: statepenaltyshot(); return 0;
    case 9: statepenaltyshotrunning(); return 0;
    case 10:
      if (fade(1)) go(11);
      return 0;
    case 11: return stateintermission();
    case 12:
      if (fade(0)) go(13);
      return 0;
    case 13: stateresurfacing(); return 0;
    case 14: stateendofintermission(); return 0;
    case 15: statenextperiod(); return 0;
    case 16: stateperiodstart(); return 0;
    case 17: statedispatch(); return 0;
    case 18: statefaceoffprep(); return 0;
    case 19: statefaceoffpresentation(); return 0;
    case 20: statefadeoutforfaceoff(); return 0;
    case 21: statefaceoffcut(); return 0;
    case 22: statefadeinforfaceoff(); return 0;
    case 23: statebacktothegame(); return 0;
    case 24:
      if (periodendedwhilewaiting()) return 0;
      if (gfvars.playlive) {
        CDMRequest(1);
        gamecamera();
        go(25);
      }
      return 0;
    case 25: statelive(); return 0;
    case 26: stateanthem(0); return 0;
    case 27: stateanthem(1); return 0;
    case 28: statepages(); return 0;
    case 29: stateintermissionscreen(); return 0;
    case 30: stategameend(); return 0;
    case 31: stategoalreplay(); return 0;
    case 36: stateaftercheck(); return 0;
    default: return 0;  // 32 and 35: in-game processes move the flow on
  }
}

}  // namespace

int GFUpdate() {
  CallTrace("GFUpdate");
  if (matchstate.abort) return -1;
  if (gfwork.suspended) return 0;

  PRSetPlayRunning((matchstate.playflags & kPlayStopped) ? 0 : 1);
  GFRunCameraPath();
  OVUpdate();
  if (gfvars.extraviewport &&
      tickdiff(timerticks.load(std::memory_order_acquire), gfvars.extraclose) >= 0) {
    gfvars.extraviewport = 0;
    RMCloseAllViewports();
    if (rulesbit(kRulesScoreClock)) OVRequest(0);
  }
  PRSetFlowState(gfvars.state);
  checkpresentation();

  if (gfvars.state != gfwork.laststate) {
    gfwork.laststate = gfvars.state;
    gfwork.steps = 0;
  }
  const int state = gfvars.state;
  const int result = runstate();
  if (gfvars.state == state) ++gfwork.steps;
  return result;
}
