#include "match/devkeys.h"

#include <cstring>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/anim.h"
#include "ai/teamai.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "cmn/monomem.h"
#include "cmn/threads.h"
#include "graphics/fonts.h"
#include "match/contact.h"
#include "match/cues.h"
#include "match/fight.h"
#include "match/gameloop.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/rinkangles.h"
#include "match/rules.h"
#include "match/tickinput.h"
#include "shell/dbug.h"
#include "shell/resfile.h"

const int32_t keytestshots[kTestShots] = {312, 313, 314, 285, 285, 282, 283, 306, 307, 310, 311, 305, 308, 309};

namespace {

int32_t testshot = 0;
int32_t detailswitches = 0;
constexpr char kToggleKeys[] = "z=BLS";
int32_t toggles[sizeof kToggleKeys - 1] = {};

void bind(int32_t key, CtrlKeyHandler handler) { CTRLSetKeyHandler(key, handler, 0); }

// The puck's carrier when a player carries it; null when it is loose or the
// referee holds it.
GameObject* carrier() {
  const int c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? &gameobjects[c] : nullptr;
}
bool isaway(const GameObject& o) { return o.index >= 6; }
// The first skater on the ice of the side opposing a player.
GameObject* opponentof(const GameObject& o) { return KEYFirstSkater(isaway(o) ? 0 : 1); }

void nothing(int32_t) {}

// ---- the puck and the clock ----

// "w": a loose puck dropped from high over the right boards.
void dropthepuck(int32_t) {
  GameObject& p = gameobjects[kPuck];
  p.carrier = -1;
  p.x = p.startx = 2036.0f;
  p.y = p.starty = 960.0f;
  p.z = p.startz = 192.0f;
  p.ix = 2036, p.iy = 960, p.iz = 192;
  p.speed = 200.0f;
  p.direction = 0x4000;
}

// "h" and "v": the puck at one end or the other, as the players see them.
void placepuckkey(int32_t key) {
  const int32_t end = key == 'h' ? 1 : -1;
  KEYPlacePuck((matchstate.playflags & kPlayEndsSwitched) ? -end : end);
}

// "P" and "o": the period ends now.
void endperiod(int32_t) {
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 0;
}

// "g": the game ends now; tied goals go to the overtime period index.
void endgame(int32_t) {
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 0;
  const bool tied = teamingame[0].score == teamingame[1].score;
  matchstate.period = matchstate.periodcount = static_cast<int16_t>(tied ? 3 : 2);
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayGameOver);
}

// "F": a test shot. Everyone waits 30 ticks, the players deep in either zone
// step back to their blue line side (keeping the side of the rink they are
// on), and a loose puck slides from a fixed point of the +z zone toward the
// middle of the +z goal.
constexpr float kTestShotX = 480.0f;
constexpr float kTestShotZ = 2400.0f;
constexpr float kGoalLineZ = 4272.0f;
void testshotsetup(int32_t) {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    o.countdown = 30;
    const float z = o.z;
    if (z > 1412.0f || z < -1412.0f) {
      const float moved = z > 0.0f ? 1440.0f : -1440.0f;
      o.z = o.startz = moved;
      o.iz = static_cast<int32_t>(moved);
    }
  }
  GameObject& p = gameobjects[kPuck];
  p.carrier = -1;
  p.x = p.startx = kTestShotX;
  p.y = p.starty = 0.0f;
  p.z = p.startz = kTestShotZ;
  p.ix = static_cast<int32_t>(kTestShotX), p.iy = 0, p.iz = static_cast<int32_t>(kTestShotZ);
  p.speed = 100.0f;
  p.direction = rinkangles::fangle(0.0f - kTestShotX, kGoalLineZ - kTestShotZ);
}

// ";": every skater on the ice not human-run starts over from objective 0.
void resetobjectives(int32_t) {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position > 0 && !(o.flags1 & kObjHuman)) AIPushObjective(&o, 0);
  }
}

// ---- whistles and penalties ----

constexpr int kWhistleFrozen = 10;
constexpr int kWhistleType18 = 18;
constexpr int kWhistleType19 = 19;
constexpr int kPenaltyType15 = 15;
constexpr int kPenaltyType24 = 24;

// "D" and "n": a frozen-puck whistle on the first skater of the carrier's
// side (home when nobody carries); "D" also ends the period's clock on the
// next game second.
void frozenwhistle(int32_t key) {
  const GameObject* c = carrier();
  GameObject* s = KEYFirstSkater(c && isaway(*c) ? 1 : 0);
  if (!s) return;
  if (key == 'D') {
    matchstate.secondsleft = 0;
    matchstate.tickcountdown = 2;
  }
  matchparts.RULWhistle(s, kWhistleFrozen, 0);
}

// "e", "E" and "X": whistles with a carrier, on the other side's first
// skater or on the carrier himself.
void carrierwhistle(int32_t key) {
  GameObject* c = carrier();
  if (!c) return;
  if (key == 'X') {
    matchparts.RULWhistle(c, kWhistleType19, 1);
    return;
  }
  GameObject* s = opponentof(*c);
  if (!s) return;
  if (key == 'e') matchparts.RULWhistle(s, kWhistleType18, 1);
  else matchparts.RULWhistle(s, kWhistleType19, 2);
}

// "U": a called penalty on the other side's first skater.
void callpenalty(int32_t) {
  GameObject* c = carrier();
  GameObject* s = c ? opponentof(*c) : nullptr;
  if (!s) return;
  RULCallPenalty(s, kPenaltyType15, 20);
}

// "u": the referee's contact counter moves to its next step (3, 6, 9, 10)
// and a penalty of the step's severity is called on the other side's first
// skater.
void contactstep(int32_t) {
  GameObject* c = carrier();
  GameObject* s = c ? opponentof(*c) : nullptr;
  if (!s) return;
  GameObject& referee = gameobjects[kReferee];
  const int n = referee.condition;
  int step = 10, severity = 20;
  if (n < 3) step = 3, severity = 1;
  else if (n < 6) step = 6, severity = 4;
  else if (n < 9) step = 9, severity = 16;
  referee.condition = static_cast<uint8_t>(step);
  RULCallPenalty(s, kPenaltyType24, severity);
}

// "I": a penalty shot for a carrying skater, fouled by the other side's
// first skater. The carrier is the taker (the shooter fields and his
// controller slot, as a judged breakaway foul records them), the whistle
// names the fouler, both wait 32 ticks and the puck is loose.
void penaltyshot(int32_t) {
  GameObject* c = carrier();
  if (!c || c->position <= 0) return;
  GameObject* fouler = opponentof(*c);
  if (!fouler) return;
  MatchState& ms = matchstate;
  const int side = isaway(*c) ? 1 : 0;
  ms.penshooter = c->index;
  ms.penshooterslot = c->rosterslot;
  ms.penshooteraway = static_cast<int16_t>(side);
  ms.ctrlpenwork[side] = c->controller;
  matchparts.RULWhistle(fouler, kStopPenaltyShot, 0);
  c->countdown = 32;
  fouler->countdown = 32;
  gameobjects[kPuck].carrier = -1;
}

// ---- the replay player ----

// "!": in and out of replay playback; leaving re-bases the frame loop so the
// watching time is not taken as lateness.
void replaytoggle(int32_t) {
  if (RPInPlayback()) {
    RPLeavePlayback();
    glrebaserequest = 1;
  } else {
    RPEnterPlayback();
  }
}

// The playback keys act only while a replay plays.
void playbackkey(int32_t key) {
  if (!RPInPlayback()) return;
  switch (key) {
    case '#': RPPlay(); break;
    case '$': RPSlow(); break;
    case '%': RPFast(); break;
    case '&': RPToEnd(); break;
    case '(': RPBackTick(); break;
    case '*': RPBackSecond(); break;
    case '@': RPTogglePause(); break;
    case '^': RPToStart(); break;
    case ')': {
      const int32_t k = RPKeyframeBefore(RPPlaybackTime());
      if (k >= 0) RPSeek(k);
      break;
    }
    default: break;
  }
}

// "y" and "Y": the match saved to, and resumed from, one file.
void savegame(int32_t) {
  const std::string path = KEYSaveGamePath();
  if (path.empty()) return;
  EVPutGoalCallInBlock();
  RPSaveGame(path.c_str());
  EVClearGoalCallInBlock();
}
void resumegame(int32_t) {
  const std::string path = KEYSaveGamePath();
  if (!path.empty() && RPResumeGame(path.c_str())) EVTakeGoalCallFromBlock();
}

// ---- the control timer and the developer pages ----

// "p": the control timer started when it is stopped, else halted.
void timertoggle(int32_t) {
  if (CTLIsStopped()) ctlops.start();
  else ctlops.halt();
}

// "m": the memory display in the game's window, with sampling halted while
// it is open so no input piles up behind it; a timer that was already
// stopped (the "p" key) stays stopped afterwards.
void memorydisplay(int32_t) {
  const bool running = !CTLIsStopped();
  ctlops.halt();
  memsizedisplaytext();
  if (running) ctlops.start();
}

void profilepage(int32_t) { DBShowProfile(); }
void forcefight(int32_t) { FIGHTForce(); }

// "j": the next test shot animation on the carrier.
void testshotanim(int32_t) {
  GameObject* c = carrier();
  if (!c) return;
  ACTStartShotAnim(c, keytestshots[testshot]);
  testshot = (testshot + 1) % kTestShots;
}

// "t" and "T": the player render scale one step up or down.
void renderscalekey(int32_t key) { CTRLAddRenderScale(key == 't' ? 1 : -1); }

// ---- toggles ----

// "k": the debug output level between 0 and 3.
void debuglevelkey(int32_t) { debuglevel.store(debuglevel.load() == 0 ? 3 : 0); }
void hardhitskey(int32_t) { COLSetHardHits(colhardhits ? 0 : 1); }
void injurykey(int32_t) { RULForceInjury(!RULInjuryForced()); }
// "/": bit 0 of the detail options lets the flow open its extra viewport.
void viewoptionkey(int32_t) { playsettings.detail ^= 1; }
void glassbreakkey(int32_t) { pkforceglassbreak = pkforceglassbreak ? 0 : 1; }
void celebrationkey(int32_t) { actforcecheer = actforcecheer ? 0 : 1; }
// "b": the display extrapolation of the model placement, on at match start.
void extrapolationkey(int32_t) { paextrapolate = paextrapolate ? 0 : 1; }

void plaintoggle(int32_t key) {
  for (size_t i = 0; i < sizeof toggles / sizeof toggles[0]; ++i)
    if (kToggleKeys[i] == key) toggles[i] ^= 1;
}

void quitkey(int32_t) { quit(); }

// Alt+F1..Alt+F10: engine detail switches 0-9. Switch 1 and 2 go together:
// Alt+F2 turns 1 off (the ice shade takes the forced period progress) or
// both on; Alt+F3 turns both off when 2 is on, else turns 2 on. Every other
// key toggles its own switch.
void setdetail(int n, bool on) {
  if (on) detailswitches |= 1 << n;
  else detailswitches &= ~(1 << n);
  ARENADetailSwitch(n, on ? 1 : 0);
}
bool detailon(int n) { return (detailswitches >> n) & 1; }
void detailkey(int32_t key) {
  const int n = (key - kKeyAltF1) >> 8;
  if (n < 0 || n > 9) return;
  if (n == 1) {
    if (detailon(1)) {
      setdetail(1, false);
      matchparts.LUSetPeriodProgress(1);
    } else {
      setdetail(1, true);
      setdetail(2, true);
    }
  } else if (n == 2) {
    if (detailon(2)) {
      setdetail(1, false);
      setdetail(2, false);
    } else {
      setdetail(2, true);
    }
  } else {
    setdetail(n, !detailon(n));
  }
}

// Shift+F1..Shift+F12 and F12: bit 0 of steering byte 44 of object 0..12.
void steerbitkey(int32_t key) {
  int n = -1;
  if (key >= KeyShiftF(1) && key <= KeyShiftF(10)) n = (key - kKeyShiftF1) >> 8;
  else if (key == kKeyShiftF11) n = 10;
  else if (key == kKeyShiftF12) n = 11;
  else if (key == kKeyF12) n = 12;
  if (n < 0) return;
  objsteering[n].aiwork44 = static_cast<uint8_t>(objsteering[n].aiwork44 ^ 0x01);
}

// The strategy keys: offence, defence, power play, penalty kill of a side,
// each the next of four.
void nextstrategy(int side, int which) {
  TeamAIRecord& r = AITeamRecord(side);
  int32_t* fields[4] = {&r.offence, &r.defence, &r.powerplay, &r.penaltykill};
  int32_t v = 0;
  std::memcpy(&v, fields[which], sizeof v);
  v = v >= 3 ? 0 : v + 1;
  std::memcpy(fields[which], &v, sizeof v);
}
void strategykey(int32_t key) {
  static constexpr char kHome[] = "{[,<";
  static constexpr char kAway[] = "}].>";
  for (int i = 0; i < 4; ++i) {
    if (key == kHome[i]) nextstrategy(0, i);
    if (key == kAway[i]) nextstrategy(1, i);
  }
}

void capturekey(int32_t) { KEYScreenCapture(); }

}  // namespace

void KEYBindDeveloperKeys() {
  bind(KeyCtrlF(9), KEYCameraKey);
  bind(KeyCtrlF(10), KEYCameraKey);
  bind(kKeyCtrlF11, KEYCameraKey);
  bind(kKeyAltF12, quitkey);
  for (int n = 1; n <= 10; ++n) bind(KeyAltF(n), detailkey);
  for (const char c : {'\\', '-', 'a', 'q', 'C', 'd'}) bind(c, nothing);
  bind('!', replaytoggle);
  for (const char c : {'#', '$', '%', '&', '(', ')', '*', '@', '^'}) bind(c, playbackkey);
  for (int n = 1; n <= 10; ++n) bind(KeyShiftF(n), steerbitkey);
  bind(kKeyShiftF11, steerbitkey);
  bind(kKeyShiftF12, steerbitkey);
  bind(kKeyF12, steerbitkey);
  bind('p', timertoggle);
  bind('m', memorydisplay);
  bind('w', dropthepuck);
  bind('y', savegame);
  bind('Y', resumegame);
  for (const char c : {'{', '[', ',', '<', '}', ']', '.', '>'}) bind(c, strategykey);
  bind('s', capturekey);
  bind('j', testshotanim);
  bind('x', profilepage);
  bind('f', forcefight);
  bind('t', renderscalekey);
  bind('T', renderscalekey);
  bind('h', placepuckkey);
  bind('v', placepuckkey);
  bind('P', endperiod);
  bind('o', endperiod);
  bind('D', frozenwhistle);
  bind('n', frozenwhistle);
  bind('g', endgame);
  bind('e', carrierwhistle);
  bind('E', carrierwhistle);
  bind('X', carrierwhistle);
  bind('U', callpenalty);
  bind('u', contactstep);
  bind('I', penaltyshot);
  bind('F', testshotsetup);
  bind(';', resetobjectives);
  bind('k', debuglevelkey);
  bind('`', hardhitskey);
  bind('i', injurykey);
  bind('/', viewoptionkey);
  bind('G', glassbreakkey);
  bind('A', celebrationkey);
  bind('b', extrapolationkey);
  for (const char c : {'z', '=', 'B', 'L', 'S'}) bind(c, plaintoggle);
}

int32_t KEYTestShotIndex() { return testshot; }
int32_t KEYDetailSwitches() { return detailswitches; }

int32_t KEYDeveloperToggle(int32_t key) {
  for (size_t i = 0; i < sizeof toggles / sizeof toggles[0]; ++i)
    if (kToggleKeys[i] == key) return toggles[i];
  return 0;
}

std::string KEYSaveGamePath() {
  char dir[kRFPathSize];
  if (RFBuildDirPath(dir, RFDIR_USER, 0) != 0) return {};
  return std::string(dir) + "save1.dat";
}

void KEYResetDeveloperKeys() {
  testshot = 0;
  detailswitches = 0;
  for (int32_t& t : toggles) t = 0;
}
