// The roof: its model and pictures ("roof_%02d", "roof_%02d.fsh"), the two
// team flags bound to its flag materials, and its drawing: the ceiling and,
// for a camera below them, the rafters before everything else; for a camera
// above them the rafters, and the hanging banner and flags, after the scene
// objects.
#include <cstdio>
#include <string>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/framedraw.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"

namespace {

// Cameras higher than this see the rafters from above.
constexpr float kAboveRafters = 5759.99f;

void drawpart(int32_t part, const char* name) {
  if (part < 0) return;
  CallTrace(std::string("ARENARoof ") + name);
  drawinstancepart(arena.roof, part);
}

bool roofshown() { return arena.roof != nullptr && roofflag != 0 && GraphicDetails[GD_CROWD] != 0; }

// The roof pictures the sides' flags replace: side 0's, side 1's.
constexpr const char* kFlagTags[2] = {"FCAN", "FUSA"};

// With a back end, while the page "roof" is current: each side's flag
// picture takes the place of its flag material's picture on that page, so
// that it is drawn there and its texture coordinates point there. A flag
// larger than the picture it replaces would overwrite its neighbours and
// stays off the page.
void placeteamflags() {
  for (int32_t side = 0; side < 2; ++side) {
    arena.roofflagplaced[side] = 0;
    uint8_t* flag = arena.teamflag[side];
    const uint8_t* spot = findshape(arena.roofshapes, kFlagTags[side]);
    if (flag == nullptr || spot == nullptr) continue;
    if (shapewidth(flag) > shapewidth(spot) || shapeheight(flag) > shapeheight(spot)) continue;
    setshapeposition(flag, shapeposx(spot), shapeposy(spot));
    TXPCopyShape(flag);
    arena.roofflagplaced[side] = 1;
  }
}

}  // namespace

void ARENALoadRoof(int32_t type) {
  const bool hw = active3d != nullptr;
  char name[24];
  std::snprintf(name, sizeof name, "roof_%02d", type);
  arena.roofobject = oriload(name, MEM_VMM);
  std::snprintf(name, sizeof name, "roof_%02d.fsh", type);
  arena.roofshapes = loadshapefile(name, MEM_VMM);
  // With a back end the pictures go into the page "roof", current while
  // the instance takes its texture coordinates.
  int32_t selected = -1;
  if (arena.roofshapes != nullptr) {
    if (hw) {
      arena.roofpage = arenaaddpage("roof", arena.roofshapes, &selected);
      if (arena.roofpage >= 0) placeteamflags();
    } else {
      PAAddBank(arena.roofshapes);
    }
  }
  if (arena.roofobject != nullptr)
    arena.roof = orinewinstance(arena.roofobject, MEM_VMM, hw ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST);
  if (arena.roof != nullptr) {
    if (arena.roofshapes != nullptr) orisetdefaultmaterialtextures(arena.roof, arena.roofshapes);
    const char* parts[3] = {"rafters", "bnnr", "roof"};
    for (int32_t k = 0; k < 3; ++k) arena.roofparts[k] = orifindpart(arena.roofobject, parts[k]);
    // A side's team flag takes the place of its flag material's picture
    // (with a back end while the page "roof" is current, where the flag
    // now stands).
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t m = orifindmaterial(arena.roofobject, kFlagTags[side]);
      arena.roofflagmaterial[side] = m;
      if (m < 0 || m >= arena.roof->materialcount || arena.teamflag[side] == nullptr) continue;
      if (hw && arena.roofflagplaced[side] == 0) continue;
      orisetmaterialshape(arena.roof, m, arena.teamflag[side]);
    }
  }
  if (hw && arena.roofpage >= 0) arenarestorepage(selected);
}

void ARENAFreeRoof() {
  if (arena.roof != nullptr) orifreeinstance(arena.roof);
  if (arena.roofobject != nullptr) oripurge(arena.roofobject);
  if (arena.roofshapes != nullptr) freeblock(arena.roofshapes);
  if (arena.roofpage >= 0) TXPFreePage(arena.roofpage);
  arena.roofpage = -1;
  arena.roof = nullptr;
  arena.roofobject = nullptr;
  arena.roofshapes = nullptr;
}

void ARENADrawRoof() {
  SCNPassScope timed(SCNP_CROWD);
  if (!roofshown()) return;
  CallTrace("ARENADrawRoof");
  instancetransform(arena.roof);
  if (instanceproject(arena.roof) & 1) arena.roof->options |= OPT_NEARTEST;
  else arena.roof->options &= ~OPT_NEARTEST;
  if (active3d != nullptr) {
    // The whole roof from its own page.
    CallTrace("ARENARoof all");
    if (arena.roofpage >= 0) TXPBindPage(arena.roofpage);
    drawinstance(arena.roof);
    return;
  }
  drawpart(arena.roofparts[2], "roof");
  if (!(view.camerapos[1] > kAboveRafters)) drawpart(arena.roofparts[0], "rafters");
}

void ARENADrawRoofNear() {
  if (!roofshown() || active3d != nullptr) return;
  if (view.camerapos[1] > kAboveRafters) drawpart(arena.roofparts[0], "rafters");
  drawpart(arena.roofparts[1], "bnnr");
}
