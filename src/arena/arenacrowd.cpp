// The crowd: its model and pictures ("crowd" and "crowd00.fsh", with a back
// end "crowdx" and "crowdx00.fsh"), its three tiers drawn round the rink,
// and the camera flashes that start on its corner faces at the flash rate
// the game sets. Flash positions come from the engine's own generator
// (presentation only): a drawn frame never moves the match.
#include <array>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/scene.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/draw2d.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"

namespace {

struct CrowdFlash {
  float pos[3] = {};
  int32_t frames = 0;  // frames drawn so far
  bool live = false;
};

std::array<CrowdFlash, kArenaFlashes> flashes{};

bool cornermaterial(int32_t material) {
  for (int32_t m : arena.crowdcorners)
    if (m >= 0 && m == material) return true;
  return false;
}

// A 16-bit random number divided by 65535: 0.0 to 1.0.
float unit() { return static_cast<float>(random32() & 0xFFFF) / 65535.0f; }

void lerp(const float* a, const float* b, float t, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

// The world position of corner k of a face of the crowd instance.
bool crowdcorner(const int32_t* v, int32_t k, float* out) {
  const OriInstance* i = arena.crowd;
  if (v[k] < 0 || v[k] >= i->pointcount) return false;
  const float* p = i->worldpoints != nullptr ? i->worldpoints + 3 * v[k] : origetpoint(i->object, v[k]);
  std::memcpy(out, p, 3 * sizeof(float));
  return true;
}

// A face not wholly clipped away: every corner beyond the near plane and
// its screen box meeting the window.
bool faceshown(const int32_t* v, int32_t n) {
  const OriInstance* i = arena.crowd;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (v[k] < 0 || v[k] >= i->pointcount || !(i->viewpoints[3 * v[k] + 2] > view.nearz)) return false;
    const int32_t x = i->screenpoints[2 * v[k]], y = i->screenpoints[2 * v[k] + 1];
    if (k == 0 || x < x0) x0 = x;
    if (k == 0 || x > x1) x1 = x;
    if (k == 0 || y < y0) y0 = y;
    if (k == 0 || y > y1) y1 = y;
  }
  return x1 >= 0 && y1 >= 0 && x0 < 640 && y0 < 480;
}

// Maybe a flash on this face: a fresh 16-bit number below the rate (with a
// back end not above it) takes a free slot; the flash stands at a random
// point of the face, along two opposite edges at r1 x 0.6 + 0.2 and then
// between those points at r2 x 0.6 + 0.2.
void maybeflash(const int32_t* v, int32_t n, int32_t rate) {
  const int32_t r = static_cast<int32_t>(random32() & 0xFFFF);
  if (active3d != nullptr ? r > rate : r >= rate) return;
  CrowdFlash* slot = nullptr;
  for (CrowdFlash& f : flashes)
    if (!f.live) {
      slot = &f;
      break;
    }
  if (slot == nullptr) return;
  float c[4][3];
  for (int32_t k = 0; k < n && k < 4; ++k)
    if (!crowdcorner(v, k, c[k])) return;
  // A triangle's opposite edges: 0-1 and 0-2 (they meet at corner 0).
  const float* a0 = c[0];
  const float* a1 = c[1];
  const float* b0 = n >= 4 ? c[3] : c[0];
  const float* b1 = n >= 4 ? c[2] : c[2];
  const float r1 = unit() * 0.6f + 0.2f, r2 = unit() * 0.6f + 0.2f;
  float p[3], q[3];
  lerp(a0, a1, r1, p);
  lerp(b0, b1, r1, q);
  lerp(p, q, r2, slot->pos);
  slot->frames = 0;
  slot->live = true;
}

// Spawning over the faces of a part (all of them, or only the corner
// materials').
void spawnover(int32_t part, bool cornersonly) {
  const int32_t rate = ARENAFlashRate();
  if (rate == 0 || scene.crowdstill || part < 0 || arena.crowd == nullptr) return;
  const int32_t* faces = nullptr;
  int32_t count = 0;
  if (!origetpartpoints(arena.crowdobject, part, &count, &faces) || faces == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t f = faces[k];
    if (f < 0 || f >= arena.crowdobject->facecount) continue;
    const OriFace* face = origetface(arena.crowdobject, f);
    if (cornersonly && !cornermaterial(facematerial(face->flags))) continue;
    const int32_t* v = orifacevertices(arena.crowdobject, face);
    const int32_t n = facevertexcount(face->flags);
    if (n < 3 || !faceshown(v, n)) continue;
    maybeflash(v, n, rate);
  }
}

void drawpart(int32_t part, const char* name) {
  if (part < 0) return;
  CallTrace(std::string("ARENACrowd ") + name);
  drawinstancepart(arena.crowd, part);
}

}  // namespace

void ARENALoadCrowd() {
  const bool hw = active3d != nullptr;
  arena.crowdobject = oriload(hw ? "crowdx" : "crowd", MEM_VMM);
  arena.crowdshapes = loadshapefile(hw ? "crowdx00.fsh" : "crowd00.fsh", MEM_VMM);
  // With a back end the pictures go into the page "crowd", current while
  // the instance takes its texture coordinates.
  int32_t selected = -1;
  if (arena.crowdshapes != nullptr) {
    if (hw) arena.crowdpage = arenaaddpage("crowd", arena.crowdshapes, &selected);
    else PAAddBank(arena.crowdshapes);
    arena.flashshapes[0] = findshape(arena.crowdshapes, "fla0");
    arena.flashshapes[1] = findshape(arena.crowdshapes, "fla1");
  }
  if (arena.crowdobject != nullptr)
    arena.crowd = orinewinstance(arena.crowdobject, MEM_VMM, hw ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST);
  if (arena.crowd != nullptr && arena.crowdshapes != nullptr)
    orisetdefaultmaterialtextures(arena.crowd, arena.crowdshapes);
  if (hw && arena.crowdpage >= 0) arenarestorepage(selected);
  if (arena.crowd == nullptr) return;
  const char* parts[5] = {"lowercrd", "uppercrd", "highcrd", "flashy", "spotty"};
  for (int32_t k = 0; k < 5; ++k) arena.crowdparts[k] = orifindpart(arena.crowdobject, parts[k]);
  const char* corners[9] = {"trca", "trcb", "tlca", "tlcb", "brca", "brcb", "blca", "blcb", "uprc"};
  for (int32_t k = 0; k < 9; ++k) arena.crowdcorners[k] = orifindmaterial(arena.crowdobject, corners[k]);
}

void ARENAFreeCrowd() {
  if (arena.crowd != nullptr) orifreeinstance(arena.crowd);
  if (arena.crowdobject != nullptr) oripurge(arena.crowdobject);
  if (arena.crowdshapes != nullptr) freeblock(arena.crowdshapes);
  if (arena.crowdpage >= 0) TXPFreePage(arena.crowdpage);
  arena.crowdpage = -1;
  arena.crowd = nullptr;
  arena.crowdobject = nullptr;
  arena.crowdshapes = nullptr;
  ARENAFlashesResetState();
}

void ARENAFlashesResetState() { flashes.fill(CrowdFlash{}); }

void ARENAProjectCrowd() {
  if (arena.crowd == nullptr || !GraphicDetails[GD_CROWD]) return;
  instancetransform(arena.crowd);
  if (instanceproject(arena.crowd) & 1) arena.crowd->options |= OPT_NEARTEST;
  else arena.crowd->options &= ~OPT_NEARTEST;
}

void ARENADrawCrowdModel() {
  if (arena.crowd == nullptr) return;
  if (active3d != nullptr) {
    // The whole crowd from its own page; flashes start over "flashy".
    if (!GraphicDetails[GD_CROWD]) return;
    CallTrace("ARENACrowd all");
    if (arena.crowdpage >= 0) TXPBindPage(arena.crowdpage);
    drawinstance(arena.crowd);
    spawnover(arena.crowdparts[3], false);
    // The light spots come from the page "lites"; the flashes drawn next
    // from the crowd's page again.
    ARENADrawLightSpots();
    if (arena.crowdpage >= 0) TXPBindPage(arena.crowdpage);
  } else {
    if (!GraphicDetails[GD_CROWD]) return;
    // Under the spotlights the crowd is drawn through the bright table.
    uint8_t kept[256];
    getremaptable(kept);
    if (arena.lightmode != 0 && arena.loaded) setremaptable(arenaremaps[ARENA_BRIGHT]);
    drawpart(arena.crowdparts[0], "lowercrd");
    if (GraphicDetails[GD_CROWD2]) {
      drawpart(arena.crowdparts[1], "uppercrd");
      drawpart(arena.crowdparts[2], "highcrd");
    }
    // The corner faces drawn above may start flashes.
    spawnover(arena.crowdparts[0], true);
    if (GraphicDetails[GD_CROWD2]) {
      spawnover(arena.crowdparts[1], true);
      spawnover(arena.crowdparts[2], true);
    }
    setremaptable(kept);
  }
  ARENADrawFlashes();
}

void ARENADrawFlashes() {
  if (active3d != nullptr) hwops.hwsetstate(HWSTATE_DEPTH, 0);
  for (CrowdFlash& f : flashes) {
    if (!f.live) continue;
    const uint8_t* shape = arena.flashshapes[f.frames == 0 ? 0 : 1];
    float cam[3];
    int32_t screen[2];
    if (shape != nullptr && RMPointInFront(f.pos, cam, screen)) {
      const float scale = projectscale(cam[2]);
      const float w = static_cast<float>(shapewidth(shape)) * scale, h = static_cast<float>(shapeheight(shape)) * scale;
      const float x = static_cast<float>(screen[0]) - static_cast<float>(shapecentrex(shape)) * scale;
      const float y = static_cast<float>(screen[1]) - static_cast<float>(shapecentrey(shape)) * scale;
      HW2DSprite(shape, x, y, w, h, cam[2]);
    }
    // Two frames, then the slot is free again.
    if (++f.frames >= 2) f.live = false;
  }
  if (active3d != nullptr) hwops.hwsetstate(HWSTATE_DEPTH, 1);
}

int32_t ARENALiveFlashes() {
  int32_t n = 0;
  for (const CrowdFlash& f : flashes) n += f.live ? 1 : 0;
  return n;
}

const float* ARENAFlashPosition(int32_t n) {
  if (n < 0 || n >= kArenaFlashes || !flashes[static_cast<size_t>(n)].live) return nullptr;
  return flashes[static_cast<size_t>(n)].pos;
}
