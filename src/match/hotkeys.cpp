#include "match/hotkeys.h"

#include <cstdio>
#include <cstring>

#include "cmn/files.h"
#include "graphics/primitives.h"
#include "match/objects.h"
#include "shell/resfile.h"

namespace {

// Counts up through the run; every capture starts its search from here.
int32_t capturecounter = 0;

}  // namespace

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
