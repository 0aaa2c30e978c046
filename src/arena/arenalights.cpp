// The arena's lights: the light mode (full light, or dimmed with the
// spotlights on), the light sets "lite_%02d.fsh" (set 28 for the dimmed
// mode 2), and the light level that greys the crowd and the roof by their
// distance from the rink centre with a back end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/palblend.h"
#include "graphics/shapes.h"
#include "shell/resfile.h"

namespace {

constexpr int32_t kDimmedSet = 28;
constexpr int32_t kDimLevel = 0xC000;   // 0.75 in 16.16
constexpr int32_t kFullLevel = 0x10000;
constexpr int32_t kFadeTicks = 100;

}  // namespace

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
}

void ARENAFreeLightSet() {
  if (arena.lightset != nullptr) freeblock(arena.lightset);
  arena.lightset = nullptr;
  arena.lightsetnumber = -1;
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

void ARENASetLightLevel(float level) {
  arena.lightlevel = level;
  // The crowd and roof models are what this greys; the arena loads neither
  // yet, so the level is only kept for them.
}

float ARENALightLevel() { return arena.lightlevel; }
