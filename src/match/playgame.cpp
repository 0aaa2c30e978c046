#include "match/playgame.h"

#include <cstdio>
#include <cstring>

#include "ai/anim.h"
#include "arena/arena.h"
#include "arena/replay.h"
#include "arena/scene.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "frontend/frontend.h"
#include "graphics/palblend.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/control.h"
#include "match/cues.h"
#include "match/gameloop.h"
#include "match/gamestats.h"
#include "match/hotkeys.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/tickinput.h"
#include "net/netclient.h"
#include "shell/dbfile.h"
#include "sound/audio.h"

db::GameInfo* pggame = nullptr;
PlaySettings playsettings;
bool pgheadless = false;

namespace {

// Objectives pushed at the end of a period or game.
constexpr int kObjScore = 24;
constexpr int kObjBenchWait = 21;
constexpr int kObjNothing = 64;
constexpr int kObjPuckNormal = 65;
constexpr int kObjPuckCupControl = 68;

// Stoppage types of the whistle.
constexpr int kStopPeriodEnd = 1;
constexpr int kStopGameEnd = 2;

// The series situation that makes a win decide the cup.
constexpr uint32_t kSeriesCupDecider = 2;

// The settings kept aside while a highlight plays.
int32_t savedmode = 0;
int32_t savedleague = 0;
bool highlightplaying = false;
bool netwaiting = false;
bool framelooprunning = false;
bool endrequested = false;
char loadfilename[16] = "";

// Demo camera process state.
int32_t democameranext = 0;
size_t democameraindex = 0;

int loadrequest() {
  if (!pggame) return kLoadNone;
  const int request = pggame->game.source;
  return request == kLoadSavedGame || request == kLoadHighlight ? request : kLoadNone;
}

bool hashighlightsignature() { return pggame && pggame->game.leagueIdentity == kHighlightSignature; }

// A highlight or saved game that cannot be loaded must not be played on as
// if it were: the match ends before its first frame.
void loadfailed(const char* name) {
  monoprint("%s could not be loaded: the match ends\n", name);
  std::fprintf(stderr, "zebor: %s could not be loaded\n", name);
  matchstate.abort = 1;
}

void settopobjective(GameObject& o, int code) { o.objcodes[o.objindex & 7] = static_cast<int8_t>(code); }

void releasecontrollers() {
  for (int16_t& object : matchstate.ctrlobject) object = -1;
  for (int n = 0; n < 12; ++n) matchparts.PCTLSetSlot(&gameobjects[n], -1);
}

// Brings an object that is off the ice back from the side's waiting list:
// the first of the side plays position 5, later ones 3.
void bringback(GameObject& o, int side, bool first) {
  TeamInGame& team = teamingame[side];
  uint8_t* list = &team.linework104;  // 20 bytes from offset 104
  const int8_t head = static_cast<int8_t>(list[0]);
  // The list holds roster slots 0-19 and ends at a negative byte; anything
  // else is no player to bring back.
  if (head < 0 || head >= 20) return;
  o.position = static_cast<int16_t>(first ? 5 : 3);
  matchparts.LUAssignRosterPlayer(&o, head);
  std::memmove(list, list + 1, 19);
  list[19] = 255;
}

void waitforintro() {
  if (!playsettings.rush || pgheadless) return;
  // The front end reports its pre-game intro done; a report that never
  // comes must not hold the match forever.
  const int32_t start = timerticks.load(std::memory_order_acquire);
  while (!FEIntroDone && !endrequested && tickdiff(timerticks.load(std::memory_order_acquire), start) < kPGIntroWaitLimit) {
    servicesystemtasks(0);
    timeridle();
  }
}

// The scene parameter block from its template and the match's choices:
// uniforms, arena (0-28), no goalie masks chosen, the accelerator, and the
// main view from "Window Size" (tenths of the screen, 40 to 100 percent):
// full screen with an accelerator, otherwise centred; interlaced, the view
// is zoomed (drawn at half height), line-doubled for alternate lines.
void buildsceneblock(int32_t* w) {
  std::memcpy(w, RMSceneTemplate(), sizeof(int32_t) * RM_PARAMWORDS);
  const db::ConstructedGame& g = pggame->game;
  w[RMP_UNIFORM0] = PGChooseUniform(0, g.homeTeam);
  w[RMP_UNIFORM1] = PGChooseUniform(1, g.awayTeam);
  w[RMP_ARENA] = g.arena > 28 ? 28 : g.arena;
  w[RMP_MASK0] = w[RMP_MASK1] = -1;
  w[RMP_DEVICE] = playsettings.accelerator;
  if (playsettings.accelerator) return;
  const int32_t interlace =
      playsettings.interlacing < 0 || playsettings.interlacing > 2 ? 0 : playsettings.interlacing;
  int32_t percent = playsettings.windowsize * 10;
  if (percent < 40) percent = 40;
  if (percent >= 99) percent = 100;
  const int32_t width = 640 * percent / 100, height = 480 * percent / 100;
  w[RMP_VIEWX] = (640 - width) / 2;
  w[RMP_VIEWY] = (480 - height) / 2;
  w[RMP_VISIBLEW] = width;
  w[RMP_VISIBLEH] = height;
  w[RMP_ZOOM] = interlace ? 1 : 0;
  w[RMP_SHOW] = interlace == 2 ? 1 : 0;
}

int32_t sceneblock[RM_PARAMWORDS] = {};


}  // namespace

const PlayGameOps playgamedefaultops = {
    .DB_loadConstructedGame = DB_loadConstructedGame,
    .PGReadUser = PGReadUser,
    .PGFreeLeague = PGFreeLeague,
    .DB_shutdown = DB_shutdown,
    .PGLeagueFlags = PGLeagueFlags,
    .PGSaveSettings = PGSaveSettings,
};
PlayGameOps playgameops = playgamedefaultops;

const std::array<UniformRow, kUniformTeams> pguniformtable = [] {
  std::array<UniformRow, kUniformTeams> t{};
  int16_t first = 165;
  for (int team = 0; team < kUniformTeams; ++team) {
    int16_t count = 2;
    if (team == 0) count = 4;
    else if (team == 1 || team == 5 || team == 11 || team == 15 || team == 22 || team == 23) count = 3;
    else if (team >= 45) count = 1;
    if (team == 46) first = 265;
    if (team == 47) first = 267;
    t[static_cast<size_t>(team)] = UniformRow{first, count};
    first = static_cast<int16_t>(first + count);
  }
  return t;
}();

void PGResetState() {
  savedmode = 0;
  savedleague = 0;
  highlightplaying = false;
  netwaiting = false;
  framelooprunning = false;
  loadfilename[0] = 0;
  democameranext = 0;
  democameraindex = 0;
  std::memset(sceneblock, 0, sizeof sceneblock);
}

void PGResetSettings() {
  pggame = nullptr;
  playsettings = PlaySettings{};
  pgheadless = false;
  endrequested = false;
  playgameops = playgamedefaultops;
}

int PGGameMode() { return playsettings.currentmode; }

void PGRequestEnd() {
  endrequested = true;
  if (framelooprunning) matchstate.abort = 1;
}

bool PGEndRequested() { return endrequested; }

const char* PGLoadFileName() { return loadfilename; }
bool PGHighlightPlaying() { return highlightplaying; }

int PGChooseUniform(int side, int team) {
  // Team numbers come from the game block; only 0-47 have uniforms.
  if (team < 0 || team >= kUniformTeams) return 1 + side;
  const UniformRow row = pguniformtable[static_cast<size_t>(team)];
  const int b = row.first;
  if (row.count <= 2) return b - 164 + side;
  if (GMRandom(100) >= 25) return b - 164 + side;
  if (side == 1 && row.count == 4) return b - 161;
  return b - 162;
}

bool PGIsPlayoffGame() {
  const int mode = PGGameMode();
  if (mode < kModeSeason || mode > kModeTournamentPair) return false;
  const int flags = playgameops.PGLeagueFlags();
  if (flags >= 0) return (flags & 0x10) != 0;
  return pggame && pggame->game.gameKind >= 2;
}

int PGPeriodLength() {
  if (PGGameMode() == kModeDemo) return 120;
  if (matchstate.period > 2 && !PGIsPlayoffGame()) return 300;
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: return 300;
    case 1: return 600;
    default: return 1200;
  }
}

int PGCupDecider(int side) {
  if (!pggame || side < 0 || side > 1) return -1;
  const uint32_t series = (pggame->game.side[side].strategy >> 14) & 0xF;
  return series == kSeriesCupDecider ? side : -1;
}

void PGPrepareGame() {
  // Nothing of an earlier match is carried into this one.
  MatchReset();
  if (!pggame) return;
  db::ConstructedGame& g = pggame->game;
  matchstate.randomstate = g.seed;
  gamestats = &pggame->stats;
  const int request = loadrequest();
  if (request == kLoadNone) {
    playgameops.DB_loadConstructedGame(pggame);
    for (int side = 0; side < 2; ++side) {
      for (int slot = 0; slot < 6; ++slot) {
        matchstate.ctrlslotstate[side * 6 + slot] = 0;
        if (g.users[side][slot] == 0) continue;
        matchstate.ctrlslotstate[side * 6 + slot] = static_cast<int16_t>(side + 1);
        if (static_cast<uint16_t>(g.owner[side][slot]) != static_cast<uint16_t>(g.localMachine)) continue;
        if (!playgameops.PGReadUser(g.users[side][slot])) g.users[side][slot] = 1;
      }
    }
  } else if (hashighlightsignature()) {
    savedmode = playsettings.currentmode;
    savedleague = playsettings.currentleague;
    playsettings.currentmode = g.mode;
    playsettings.currentleague = g.leagueFile;
  }
  playgameops.PGFreeLeague();
  playgameops.DB_shutdown();
}

int PGPlayGame() {
  if (!pggame) return 1;
  const db::ConstructedGame& g = pggame->game;
  const int request = loadrequest();
  const bool highlight = request == kLoadHighlight;
  highlightplaying = false;
  glticks = 0;

  // Set-up.
  RMSetSceneWord(playsettings.accelerator);
  rulesoptions = g.rules;
  RPInit();
  ANInit(62, 768);
  ANSetClock(0);
  PMClearModelWords();
  waitforintro();
  buildsceneblock(sceneblock);
  RMInit3DScene(sceneblock);
  ANLLoadAll();
  RPRegisterGameState();
  RPAllocRing(80000);
  RMOpenMainView();
  arenashadefactor = 38010;
  ARENACrowdPalettes();
  PAFadeTo(255, 0x10000, 1);  // every range back to normal
  RMSetViewMode(1);
  loadfilename[0] = 0;
  if (request != kLoadNone)
    std::snprintf(loadfilename, sizeof loadfilename, "ZEBOR%03u.%s", static_cast<unsigned>(g.savedGame % 1000),
                  highlight ? "HLT" : "GAM");
  AUDGameStart();
  CTRLSetCameraKey(RPCameraKey);
  if (!highlight) FLScanSavedGames();
  playsettings.reversecam = 0;
  MUFreeScreen();

  matchparts.GFInitGame(request);
  if (request == kLoadHighlight) {
    highlightplaying = true;
    // A watched highlight file: the replay menu shows no save and its
    // close ends the match.
    if (RPLoadHighlight(loadfilename)) {
      KEYSetFilePlayback(1);
    } else {
      loadfailed(loadfilename);
    }
  } else if (request == kLoadSavedGame) {
    if (RPResumeGame(loadfilename)) {
      // A goal call pending when the game was saved is queued again.
      EVTakeGoalCallFromBlock();
      matchparts.GFStartPresentation(1);
    } else {
      loadfailed(loadfilename);
    }
  } else if (PGGameMode() == kModeShootout) {
    matchparts.LUShootoutPositions();
  } else {
    matchparts.GFStartPresentation(0);
  }

  UGIInit();
  PGResetDemoCamera();
  if (PGGameMode() == kModeDemo) UGIAddProcess(PGDemoCameraProcess, 0);
  framelooprunning = true;
  if (g.netRole == 3) NGCStart();
  else netwaiting = false;

  matchparts.GFUpdate();
  ctlops.start();
  if (request == kLoadHighlight) CTRLPushEvent(0, 7, kCmdReplay);
  else if (request == kLoadSavedGame) CTRLPushEvent(0, 7, kCmdPause);
  else if (PGGameMode() == kModeShootout) UGIAddProcess(SOScreen, 0);

  // An end requested while the match was being set up: no frame is played.
  if (endrequested) matchstate.abort = 1;
  GLPlay();
  framelooprunning = false;
  endrequested = false;

  // Tear-down.
  CTLRemoveTimer();
  if (g.netRole == 3 || g.netRole == 4) NGCStop();
  netwaiting = false;
  matchparts.GFFreeMatch();
  RPFree();
  AUDGameStop();
  ANShutdown();
  for (AnimChainCell& cell : animchaincells) cell = 0;
  ANLFreeAll();
  // A network match's waiting box goes before the display it lies over.
  PAUSEHideWaitBox();
  // The details menu may have changed the view's interlacing meanwhile.
  sceneblock[RMP_ZOOM] = scene.params[RMP_ZOOM];
  sceneblock[RMP_SHOW] = scene.params[RMP_SHOW];
  RMShutdown3DScene();
  CTLHalt();
  UGIClearProcesses();
  CTRLShutdown();

  // Display settings changed during the match go back to the settings
  // (interlacing only where the match did not force it off).
  if (!sceneblock[RMP_DEVICE])
    playsettings.interlacing = sceneblock[RMP_ZOOM] == 0 ? 0 : (sceneblock[RMP_SHOW] != 0 ? 2 : 1);

  if (hashighlightsignature()) {
    playsettings.currentmode = savedmode;
    playsettings.currentleague = savedleague;
    playgameops.PGSaveSettings();
  } else if (request == kLoadNone) {
    matchparts.SRECEndOfGame();
  }
  highlightplaying = false;
  KEYSetFilePlayback(0);
  return 1;
}

void PGPeriodOver() {
  GameObject& puck = gameobjects[kPuck];
  matchparts.AIPushObjective(&puck, kObjPuckNormal);

  const int index = matchstate.period;
  const bool equal = teamingame[0].score == teamingame[1].score;
  const bool playoff = PGIsPlayoffGame();

  if (index < 2 || (equal && index != 3) || (equal && index == 3 && playoff)) {
    matchparts.RULWhistle(nullptr, kStopPeriodEnd, 0);
    matchparts.EVPeriodEnd(index);
    return;
  }

  if (equal && index == 3) {
    // A regular-season game tied after overtime.
    matchparts.PUCKMakeLoose();
    releasecontrollers();
    matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayGameOver);
    matchparts.RULWhistle(nullptr, kStopGameEnd, 0);
    matchparts.EVIntermission();
    return;
  }

  // The game ends with a winner.
  settopobjective(puck, kObjNothing);
  evannouncehold = 1000;
  matchparts.PUCKMakeLoose();
  releasecontrollers();
  matchstate.lastshooter = -1;
  const int winner = teamingame[1].score > teamingame[0].score ? 1 : 0;
  for (int side = 0; side < 2; ++side) {
    bool first = true;
    for (int n = side * 6; n < side * 6 + 6; ++n) {
      GameObject& o = gameobjects[n];
      if (o.position == -1) {
        bringback(o, side, first);
        first = false;
      }
      matchparts.AIPushObjective(&o, side == winner ? kObjScore : kObjBenchWait);
    }
  }
  if (PGCupDecider(winner) >= 0) {
    ANLLoadCup();
    settopobjective(puck, kObjPuckCupControl);
    matchstate.lastshooter = -2;
  }
  matchparts.EVGameEnd();
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayGameOver);
  matchparts.RULWhistle(nullptr, kStopGameEnd, 0);
}

void PGNextPeriod() {
  if (matchstate.commandhold != -1) {
    const bool playoff = PGIsPlayoffGame();
    matchstate.playflags = static_cast<uint8_t>(matchstate.playflags ^ kPlayEndsSwitched);
    matchstate.period = static_cast<int16_t>(matchstate.period + 1);
    matchstate.periodcount = static_cast<int16_t>(matchstate.periodcount + 1);
    // No change of ends before a regular-season overtime.
    if (matchstate.period == 3 && !playoff)
      matchstate.playflags = static_cast<uint8_t>(matchstate.playflags ^ kPlayEndsSwitched);
    if (matchstate.period > 3) matchstate.period = playoff ? 3 : 4;
    if (matchstate.period >= 3 && teamingame[0].score != teamingame[1].score) matchstate.period = 4;
  }
  matchparts.LUStartPeriod();
}

void PGResetDemoCamera() {
  democameranext = timerticks.load(std::memory_order_acquire);
  democameraindex = 0;
}

int PGDemoCameraProcess(intptr_t) {
  const int32_t now = timerticks.load(std::memory_order_acquire);
  if (tickdiff(now, democameranext) <= 0) return 1;
  const bool playlive = matchparts.GFIsPlayLive() != 0;
  if (playlive) {
    matchparts.KEYCameraKey(kDemoCameraCycle[democameraindex]);
    democameraindex = (democameraindex + 1) % kDemoCameraCycle.size();
    democameranext = now + 960;
  } else {
    democameranext = now + 360;
  }
  return 1;
}
