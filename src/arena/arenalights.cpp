// The arena's lights: the light mode (full light, or dimmed with the
// spotlights on), the light sets "lite_%02d.fsh" (set 28 for the dimmed
// mode 2), and the light level that greys the crowd and the roof by their
// distance from the rink centre with a back end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/scene.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/palblend.h"
#include "graphics/display.h"
#include "graphics/hwprims.h"
#include "graphics/object.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/vantage.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

namespace {

constexpr int32_t kDimmedSet = 28;
constexpr int32_t kDimLevel = 0xC000;   // 0.75 in 16.16
constexpr int32_t kFullLevel = 0x10000;
constexpr int32_t kFadeTicks = 100;

// The spotlights high above the rink's four quarters; the sweep's angle
// steps per swept view for the pitch (A) and the heading (B).
constexpr float kSpotPosition[4][3] = {
    {1585.0f, 7000.0f, 1585.0f}, {1585.0f, 7000.0f, -1585.0f}, {-1585.0f, 7000.0f, 1585.0f}, {-1585.0f, 7000.0f, -1585.0f}};
constexpr int32_t kSweepA[4] = {1100, 850, 1000, 900};
constexpr int32_t kSweepB[4] = {600, 500, 500, 700};
constexpr int32_t kSpotTip = 0x200;
constexpr int32_t kSweepPitch = 0x1999;

Vantage* spots[4] = {};
Lite* spotlites[4] = {};
int32_t restheading[4] = {}, restpitch[4] = {};
uint32_t sweepcount = 0;

// fixsin of a 16-bit angle given as any whole number (taken modulo a turn).
int32_t sin16(uint32_t angle) { return fixsin(static_cast<int32_t>(angle & 0xFFFFu)); }

}  // namespace

void ARENACreateSpotlights() {
  for (Vantage*& v : spots) v = nullptr;
  for (Lite*& l : spotlites) l = nullptr;
  sweepcount = 0;
  const int32_t side = displayrecord.width.load() / 4;
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 4; ++i) {
    Vantage* v = NewVantage();
    if (v == nullptr) break;
    setvantagepos(v, kSpotPosition[i]);
    aimvantage(v, centre);
    setvantageangles(v, v->heading, v->pitch + kSpotTip);
    restheading[i] = v->heading;
    restpitch[i] = v->pitch;
    Lite* light = NewLite(v);
    if (light != nullptr) setlitesize(light, side, side);
    spots[i] = v;
    spotlites[i] = light;
  }
}

void ARENAFreeSpotlights() {
  freeallvantages();
  for (Vantage*& v : spots) v = nullptr;
  for (Lite*& l : spotlites) l = nullptr;
  sweepcount = 0;
}

// With the spotlights on (light mode not 0): swept while the crowd moves,
// then every light's vantage taken into the camera's frame.
void ARENASweepSpotlights() {
  if (arena.lightmode == 0 || spots[0] == nullptr) return;
  if (!scene.crowdstill) {
    ++sweepcount;
    for (int32_t i = 0; i < 4; ++i) {
      if (spots[i] == nullptr) continue;
      const int32_t pitch = restpitch[i] + kSweepPitch + sin16(sweepcount * static_cast<uint32_t>(kSweepA[i])) / 30;
      const int32_t heading = restheading[i] + sin16(sweepcount * static_cast<uint32_t>(kSweepB[i])) / 6;
      setvantageangles(spots[i], heading, pitch);
    }
  }
  vantagelookat(view.camerapos, view.camera);
}

Vantage* ARENASpotlight(int32_t i) { return i >= 0 && i < 4 ? spots[i] : nullptr; }

void ARENASpotlightRest(int32_t i, int32_t* heading, int32_t* pitch) {
  const bool valid = i >= 0 && i < 4 && spots[i] != nullptr;
  if (heading != nullptr) *heading = valid ? restheading[i] : 0;
  if (pitch != nullptr) *pitch = valid ? restpitch[i] : 0;
}

void ARENALoadLightSet(int32_t set) {
  ARENAFreeLightSet();
  char name[24];
  std::snprintf(name, sizeof name, "lite_%02d.fsh", set);
  // The light modes change during play: whatever archive was current stays
  // current afterwards.
  const char* current = getbigfilename();
  const std::string kept = current != nullptr ? current : "";
  const bool opened = RFSetBigByNameChecked("ARENA.VIV") != nullptr;
  arena.lightset = opened ? loadshapefile(name, MEM_VMM) : nullptr;
  arena.lightsetnumber = arena.lightset != nullptr ? set : -1;
  setbigfile(kept.empty() ? nullptr : kept.c_str());
  // With a back end the spot pictures go into the page "lites"; the page
  // selected before stays selected.
  if (arena.lightset != nullptr && active3d != nullptr) {
    int32_t selected = -1;
    // 1:5:5:5: the spot's see-through rim is keyed out; on a 5:6:5 page
    // it would show the page's empty texels round the light.
    arena.lightpage = arenaaddpage("lites", arena.lightset, &selected, TXPC_1555);
    arenarestorepage(selected);
  }
}

void ARENAFreeLightSet() {
  if (arena.lightpage >= 0) TXPFreePage(arena.lightpage);
  arena.lightpage = -1;
  if (arena.lightset != nullptr) freeblock(arena.lightset);
  arena.lightset = nullptr;
  arena.lightsetnumber = -1;
}

void ARENADrawLightSpots() {
  if (active3d == nullptr || arena.lightmode == 0 || arena.crowd == nullptr || arena.lightpage < 0) return;
  const int32_t part = arena.crowdparts[4];
  const uint8_t* spot = findshape(arena.lightset, "LITE");
  const int32_t* faces = nullptr;
  int32_t count = 0;
  if (part < 0 || spot == nullptr || arena.crowd->viewpoints == nullptr) return;
  if (!origetpartpoints(arena.crowdobject, part, &count, &faces) || faces == nullptr) return;
  CallTrace("ARENACrowd spotty");
  TXPBindPage(arena.lightpage);
  hwops.hwsetstate(HWSTATE_CULL, 0);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t f = faces[k];
    if (f < 0 || f >= arena.crowdobject->facecount) continue;
    const OriFace* face = origetface(arena.crowdobject, f);
    const int32_t* v = orifacevertices(arena.crowdobject, face);
    const int32_t n = facevertexcount(face->flags);
    constexpr int32_t kMaxCorners = 8;
    if (n < 3 || n > kMaxCorners) continue;
    float points[3 * kMaxCorners];
    bool valid = true;
    for (int32_t c = 0; c < n && valid; ++c) {
      valid = v[c] >= 0 && v[c] < arena.crowd->pointcount;
      if (valid) std::memcpy(points + 3 * c, arena.crowd->viewpoints + 3 * v[c], 3 * sizeof(float));
    }
    if (!valid) continue;
    for (Lite* light : spotlites)
      if (light != nullptr) drawobjectclipped(spot, light, n, points);
  }
  hwops.hwsetstate(HWSTATE_CULL, 1);
}

int32_t ARENALightSet() { return arena.lightsetnumber; }

int32_t ARENALightMode() { return arena.lightmode; }

void ARENASetLights(int32_t mode) {
  if (mode == arena.lightmode) return;
  arena.lightmode = mode;
  // The dimmed mode 2 takes the dimmed light set; leaving it brings the
  // arena's own set back.
  if (mode == 2) ARENALoadLightSet(kDimmedSet);
  else if (arena.lightsetnumber == kDimmedSet) ARENALoadLightSet(arena.type);
  if (active3d != nullptr) {
    ARENASetLightLevel(mode != 0 ? 0.75f : 1.0f);
  } else {
    PAFadeTo(0xFFFFFFFFu, mode != 0 ? kDimLevel : kFullLevel, kFadeTicks);
  }
}

float ARENALightFactor(float distance, float level, float maxx) {
  const float floor = std::max(0.1f, level - 2.0f * (1.0f - level));
  if (!(maxx > 0.0f) || distance <= maxx) return level;
  if (distance >= 3.0f * maxx) return floor;
  // Smoothstep between maxx and three times maxx: the full level at the
  // inner end, the floor at the outer, level at both ends.
  const float t = (distance - maxx) / (2.0f * maxx);
  const float s = t * t * (3.0f - 2.0f * t);
  return level + (floor - level) * s;
}

uint32_t ARENALightGrey(float distance, float level, float maxx) {
  const float f = std::clamp(ARENALightFactor(distance, level, maxx), 0.0f, 1.0f);
  const uint32_t c = static_cast<uint32_t>(std::lround(255.0f * f));
  return 0xFF000000u | (c << 16) | (c << 8) | c;
}

namespace {

// Every point of an instance's hardware list from point `first` on takes
// the grey of its distance from the rink centre; its clones (the same point
// with another material or coordinate pair) take it too.
void greypoints(OriInstance* instance, int32_t first, float level) {
  if (instance == nullptr || instance->hardlist == nullptr) return;
  auto* list = static_cast<HWPrimList*>(instance->hardlist);
  OriHeader* object = instance->object;
  const int32_t points = std::min(list->pointcount, object->basepoints);
  int32_t clone = 0;
  for (int32_t p = 0; p < list->pointcount; ++p) {
    const int32_t clones = list->clonecounts != nullptr ? list->clonecounts[p] : 0;
    if (p >= first && p < points) {
      const float* at = origetpoint(object, p);
      const float d = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
      const uint32_t grey = ARENALightGrey(d, level, arena.maxx);
      list->vertices[p].colour = grey;
      for (int32_t c = 0; c < clones && clone + c < list->vertexcount - list->pointcount; ++c)
        list->clones[clone + c].colour = grey;
    }
    clone += clones;
  }
}

// The roof's first eight points keep their colour.
constexpr int32_t kRoofKeptPoints = 8;

}  // namespace

void ARENASetLightLevel(float level) {
  arena.lightlevel = level;
  if (active3d == nullptr) return;
  greypoints(arena.crowd, 0, level);
  greypoints(arena.roof, kRoofKeptPoints, level);
}

float ARENALightLevel() { return arena.lightlevel; }
