#include "match/hotkeys.h"

#include <cstdio>

#include "cmn/files.h"
#include "graphics/primitives.h"
#include "arena/cameras.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "arena/sceneparts.h"
#include "match/devkeys.h"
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

}  // namespace

void KEYBindGameKeys() {
  for (int n = 1; n <= 8; ++n) bind(KeyCtrlF(n), KEYCameraKey);
  bind(kKeyTab, KEYReverseCamera);
  if (developerswitch) KEYBindDeveloperKeys();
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
    // Below 100000 the number has at most five digits, so the name fits
    // (the path, "ZEB", five digits, ".TGA"); one that did not would name
    // another file.
    const auto number = static_cast<unsigned>(capturecounter) % 100000u;
    char name[kRFPathSize + 16];
    const int length = std::snprintf(name, sizeof name, "%sZEB%03u.TGA", dir, number);
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) return {};
    if (fileexistsh(name)) continue;
    ++capturecounter;
    if (savescreen(name) <= 0) return {};
    return name;
  }
  return {};
}

int32_t KEYCaptureCounter() { return capturecounter; }
void KEYResetCaptureCounter() { capturecounter = 0; }
