// The fight meters: each fighter's strength as a bar, the first fighter's
// on the left (kind 25, slot 0), the second's on the right (kind 26,
// slot 1). A blow makes the lost part flash red and shrink over the next
// updates; the overlay manager redraws a meter every update while its
// animation counter runs.
#include <algorithm>
#include <array>

#include "ai/fights.h"
#include "arena/hud.h"
#include "arena/hudtexts.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/gamefonts.h"

namespace {

struct Meters {
  std::array<int, 2> fighter{-1, -1};
  std::array<OVMeterSide, 2> side{};
};
Meters meters;

constexpr int32_t kMeterWidth = 300;
constexpr int32_t kBarHeight = 30;

bool isfighter(int object) { return object >= 0 && object < kNumAnimated - 1; }
int32_t strengthof(int object) { return FIGHTStrength(&gameobjects[object]); }

}  // namespace

// A call without a fighter (or with an object that is no player) changes
// nothing.
void OVFightMeterStart(int fighter) {
  if (!isfighter(fighter)) return;
  meters.side[0].counter = 1;
  meters.side[1].counter = 1;
  if (meters.fighter[0] < 0) {
    meters.fighter[0] = fighter;
    meters.side[0].start = meters.side[0].shown = strengthof(fighter);
    OVRequest(41);
    OVRequest(64);
    return;
  }
  if (fighter == meters.fighter[0]) return;
  meters.fighter[1] = fighter;
  meters.side[1].start = meters.side[1].shown = strengthof(fighter);
  OVRequest(65);
}

void OVFightMeterHit(int fighter) {
  const int side = fighter == meters.fighter[0] ? 0 : 1;
  OVRequest(64 + side);
  meters.side[static_cast<size_t>(side)].counter = playsettings.accelerator ? 3 : 15;
}

void OVFightMeterEnd() {
  OVRequest(41);
  meters.fighter = {-1, -1};
}

void OVFightMeterReset() {
  meters.side[0].counter = 3;
  meters.side[1].counter = 3;
  OVRequest(64);
  OVRequest(65);
}

void OVMeterResetState() { meters = Meters{}; }
OVMeterSide OVMeterState(int side) { return meters.side[static_cast<size_t>(side & 1)]; }
int OVFighter(int side) { return meters.fighter[static_cast<size_t>(side & 1)]; }

// A strength outside 0..start (a fighter beaten below zero, or one who
// gained) would draw outside the bitmap: percentages are clamped, and a
// start of 0 shows an empty bar.
int32_t OVMeterPercent(int32_t strength, int32_t start) {
  if (start <= 0) return 0;
  const int64_t p = static_cast<int64_t>(strength) * 100 / start;
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 100));
}

uint32_t OVMeterColour(int32_t strength) {
  if (strength <= 9) return 0xCA0C07;
  if (strength <= 19) return 0xFF4F02;
  if (strength <= 29) return 0xFFE502;
  return 0x01A905;
}

int32_t OVMeterRedWidth(int32_t shownpercent, int32_t percent, int32_t counter) {
  if (counter <= 3 || shownpercent <= percent) return 0;
  return (shownpercent - percent) * 3 * counter / 15;
}

// Handler of kinds 25 and 26 (side 0 left, 1 right), drawn into the
// selected bitmap. Nothing is drawn at rest: the overlay keeps its picture.
void OVDrawMeter(WIND* bitmap, int side) {
  side &= 1;
  OVMeterSide& m = meters.side[static_cast<size_t>(side)];
  const int f = meters.fighter[static_cast<size_t>(side)];
  if (meters.fighter[0] < 0 || m.counter == 0 || !isfighter(f)) return;
  const int32_t strength = strengthof(f);
  const int32_t b = OVMeterPercent(strength, m.start);
  const int32_t c = OVMeterPercent(m.shown, m.start);
  const int32_t w = bitmap->width;
  const int32_t bar = 3 * b;
  clearwindow(kOVTransparent);
  const uint32_t black = rgbtopixel(0);
  drawbox(0, 0, w - 1, bitmap->height - 1, black);
  const int32_t barx = side == 0 ? 0 : kMeterWidth - bar;
  if (bar > 0) {
    fillrect(barx, 0, bar, kBarHeight, rgbtopixel(OVMeterColour(strength)));
    drawbox(barx, 0, barx + bar - 1, kBarHeight - 1, 0);
  }
  if (b != c) {
    const int32_t u = OVMeterRedWidth(c, b, m.counter);
    if (u > 0) fillrect(side == 0 ? bar : kMeterWidth - bar - u, 0, u, kBarHeight, rgbtopixel(0xFF0000));
  }
  if (--m.counter == 0) m.shown = strength;
  if (pggame != nullptr) {
    const int slot = gameobjects[f].rosterslot;
    const int team = GOSide(gameobjects[f]);
    if (slot >= 0 && slot < 20) {
      FONTSelect(2);
      FONTSetColours(0xFFFFFFFF, 0xFF000000);
      const std::string name = OVFieldText(pggame->game.side[team].player[slot].lastName);
      FONTDrawString(side == 0 ? 0 : FONT_RIGHT, side == 0 ? 5 : 295, 2, name.c_str());
    }
  }
}
