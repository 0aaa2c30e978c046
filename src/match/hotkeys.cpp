#include "match/hotkeys.h"

#include <cstdio>
#include <cstring>

#include "cmn/files.h"
#include "graphics/primitives.h"
#include "ai/ai.h"
#include "ai/teamai.h"
#include "arena/cameras.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "arena/sceneparts.h"
#include "match/keypoll.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/resfile.h"

namespace {

// Counts up through the run; every capture starts its search from here.
int32_t capturecounter = 0;
int32_t developerswitch = 0;
int32_t fileplayback = 0;

// The second flag byte of the puck: bit 0 while a fight runs.
bool fightrunning() { return (gameobjects[kPuck].flags2 & 0x01) != 0; }

void bind(int32_t key, CtrlKeyHandler handler) { CTRLSetKeyHandler(key, handler, 0); }

// ---- the developer set ----
void nothing(int32_t) {}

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

// ";": every skater on the ice not human-run starts over from objective 0.
void resetobjectives(int32_t) {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position > 0 && !(o.flags1 & kObjHuman)) AIPushObjective(&o, 0);
  }
}

void capturekey(int32_t) { KEYScreenCapture(); }

void binddeveloperkeys() {
  bind(KeyCtrlF(9), KEYCameraKey);
  bind(KeyCtrlF(10), KEYCameraKey);
  bind(kKeyCtrlF11, KEYCameraKey);
  for (const char c : {'\\', '-', 'a', 'q', 'C', 'd'}) bind(c, nothing);
  bind('w', dropthepuck);
  for (const char c : {'{', '[', ',', '<', '}', ']', '.', '>'}) bind(c, strategykey);
  bind('h', placepuckkey);
  bind('v', placepuckkey);
  bind('P', endperiod);
  bind('o', endperiod);
  bind('g', endgame);
  for (int n = 1; n <= 10; ++n) bind(KeyShiftF(n), steerbitkey);
  bind(kKeyShiftF11, steerbitkey);
  bind(kKeyShiftF12, steerbitkey);
  bind(kKeyF12, steerbitkey);
  bind(';', resetobjectives);
  bind('s', capturekey);
}

}  // namespace

void KEYBindGameKeys() {
  for (int n = 1; n <= 8; ++n) bind(KeyCtrlF(n), KEYCameraKey);
  bind(kKeyTab, KEYReverseCamera);
  if (developerswitch) binddeveloperkeys();
}

void KEYCameraKey(int32_t key) {
  if (key == kKeyCtrlF11 || fightrunning()) return;
  const int32_t mode = ((key - kKeyCtrlF1) >> 8) + 2;
  if (RPMIsOpen()) {
    RPMRefreshView(mode);
    return;
  }
  playsettings.camera = mode;
  // The mode on the main camera, following the puck, cut in at once.
  CAMSelect(0, mode);
  CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
  CAMTransition(2, 0);
}

void KEYReverseCamera(int32_t) {
  CAMToggleReverse(0);
  playsettings.reversecam = playsettings.reversecam ? 0 : 1;
}

int32_t KEYFilePlayback() { return fileplayback; }
void KEYSetFilePlayback(int32_t on) { fileplayback = on ? 1 : 0; }
int32_t KEYDeveloperSwitch() { return developerswitch; }
void KEYSetDeveloperSwitch(int32_t on) { developerswitch = on ? 1 : 0; }

GameObject* KEYFirstSkater(int away) {
  const int first = away ? 6 : 0;
  for (int n = first; n < first + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position > 0 && !(o.flags2 & 0x04)) return &o;
  }
  return nullptr;
}

void KEYPlacePuck(int32_t end) {
  for (int n = 0; n < 12; ++n) gameobjects[n].countdown = 10;
  GameObject& p = gameobjects[kPuck];
  p.carrier = -1;
  p.y = 0.0f;
  p.x = 0.0f;
  p.startx = 0.0f;
  p.vx = 0.0f;
  p.ix = 0;
  p.iy = 0;
  const float z = end > 0 ? 4260.0f : -4260.0f;
  p.iz = static_cast<int32_t>(z);
  p.z = z;
  p.startz = z;
  p.speed = 120.0f;
  p.vz = 120.0f;
  p.direction = static_cast<int16_t>(end > 0 ? 0 : -0x8000);  // a half turn
}

std::string KEYScreenCapture() {
  char dir[kRFPathSize];
  if (RFBuildDirPath(dir, RFDIR_USER, 0) != 0) return {};
  // The first free name from the counter on; the counter stops below
  // 100000 names so that a full directory cannot loop for ever.
  for (; capturecounter < 100000; ++capturecounter) {
    char name[kRFPathSize + 16];
    std::snprintf(name, sizeof name, "%sZEB%03d.TGA", dir, static_cast<int>(capturecounter));
    if (fileexistsh(name)) continue;
    ++capturecounter;
    if (savescreen(name) <= 0) return {};
    return name;
  }
  return {};
}

int32_t KEYCaptureCounter() { return capturecounter; }
void KEYResetCaptureCounter() { capturecounter = 0; }
