// The heads-up overlay manager: five slots, the request queue, the update
// that ages, redraws and carries out requests, and the panel painters.
#include <array>

#include "arena/hud.h"
#include "cmn/timer.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "match/objects.h"
#include "match/playgame.h"

namespace {

struct Manager {
  bool enabled = false;
  uint8_t count = 0;
  std::array<uint8_t, kOVQueueSize> queue{};
  int32_t lastupdate = 0;
  std::array<OverlaySlot, kOVSlots> slots{};
  int summarypage = 0;
};
Manager ov;

constexpr uint32_t kShowFlags = OVF_TRANSPARENT | OVF_SHADOW;                     // 24
constexpr uint32_t kPageFlags = OVF_TRANSPARENT | OVF_SHADOW | OVF_TRANSLUCENT;  // 88

int32_t now() { return timerticks.load(std::memory_order_acquire); }

bool fighting() { return (gameobjects[kPuck].flags2 & 0x01) != 0; }
bool scoreclockrule() { return (rulesoptions & kRulesScoreClock) != 0; }
// 1 when the home side has more players on the ice than the away side.
int homeadvantage() { return teamingame[0].onice > teamingame[1].onice ? 1 : 0; }

void kill(int s) {
  OverlaySlot& slot = ov.slots[s];
  if (slot.bitmap != nullptr) {
    DMRemoveOverlay(slot.bitmap->pixelbase);
    freewindow(slot.bitmap);
  }
  slot = OverlaySlot{};
}

void killall() {
  for (int s = 0; s < kOVSlots; ++s) kill(s);
}

uint8_t refreshmodeof(int kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 25: return 5;
    case 26: return 6;
    default: return 0;
  }
}

// A fresh bitmap for the kind in the slot, all transparent. False when no
// window could be made (the slot stays empty).
bool create(int s, int kind, int lifetime) {
  kill(s);
  const OverlayKind& k = OVKindOf(kind);
  WIND* w = createwindowsimple(k.w, k.h, 8, kOVAllocFlags);
  if (w == nullptr) return false;
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(w)) clearwindow(kOVTransparent);
  restorewindowstate(&saved);
  OverlaySlot& slot = ov.slots[s];
  slot.bitmap = w;
  slot.kind = static_cast<int8_t>(kind);
  slot.x = k.x;
  slot.y = k.y;
  slot.ticksleft = static_cast<int16_t>(lifetime);
  slot.lastrefresh = 0;
  slot.refreshmode = refreshmodeof(kind);
  return true;
}

void draw(int s, int a, int b) {
  OverlaySlot& slot = ov.slots[s];
  if (slot.bitmap == nullptr) return;
  OVDrawKind(slot.bitmap, slot.kind, a, b);
  DMUpdateOverlay(slot.bitmap->pixelbase);
}

void show(int s, uint32_t flags) {
  OverlaySlot& slot = ov.slots[s];
  if (slot.bitmap == nullptr) return;
  DMAddOverlay(slot.x, slot.y, slot.bitmap->pixelbase, flags);
}

// Create, draw and show: the common shape of most requests.
void put(int s, int kind, int lifetime, int a = 0, int b = 0, uint32_t flags = kShowFlags) {
  if (!create(s, kind, lifetime)) return;
  draw(s, a, b);
  show(s, flags);
}

void carryout(int code) {
  switch (code) {
    case 0:
      if (playsettings.currentmode == kModeShootout || fighting()) return;
      put(0, 1, 0);
      return;
    case 1: put(1, 0, 1000); return;
    case 3: put(1, 2, 1000, 0, homeadvantage()); return;
    case 9: put(1, 8, 200); return;
    case 10: put(0, 9, 200); return;
    case 11:
      kill(1);
      put(3, 10, 2000);
      return;
    case 12: put(2, 11, 0); return;
    case 14: put(2, 11, 400); return;
    case 15: put(2, 13, 400); return;
    case 17: put(2, 12, 400); return;
    case 18: put(2, 15, 400); return;
    case 19: put(2, 16, 400); return;
    case 20: kill(2); return;
    case 24: put(3, 19, 1500); return;
    case 25:
      kill(4);
      kill(3);
      kill(2);
      if (scoreclockrule()) OVRequest(0);
      return;
    case 26: put(2, 20, 0); return;
    case 27: put(2, 20, 400); return;
    case 28:
    case 29:
    case 30:
    case 31: {
      const int side = (code - 28) & 1;
      const int forwards = code < 30 ? 1 : 0;
      killall();
      put(4, 21, 1500, side, forwards, kPageFlags);
      return;
    }
    case 40: put(3, 22, 1500); return;
    case 41: killall(); return;
    case 42:
      killall();
      put(4, 23, 0);
      return;
    case 43:
      killall();
      put(4, 24, 0, ov.summarypage);
      return;
    case 64: put(0, 25, 0, 0); return;
    case 65: put(1, 26, 0, 1); return;
    case 68: put(3, 27, 0); return;
    case 76: put(4, 28, 1500); return;
    default: return;  // codes the system does not use
  }
}

// The periodic redraw of one slot by its refresh mode.
void refresh(int s) {
  OverlaySlot& slot = ov.slots[s];
  switch (slot.refreshmode) {
    case 1: draw(s, 1, 0); break;
    case 2: draw(s, 1, homeadvantage()); break;
    case 3: draw(s, 1, 0); break;
    case 5:
      if (OVMeterState(0).counter != 0) draw(s, 0, 0);
      break;
    case 6:
      if (OVMeterState(1).counter != 0) draw(s, 1, 0);
      break;
    default: break;
  }
}

}  // namespace

void OVInit() {
  if (ov.enabled) return;
  // A manager left disabled with overlays up (OVDisable without
  // OVShutdown) still owns their windows: give them back first.
  killall();
  ov.count = 0;
  ov.lastupdate = now();
  ov.enabled = true;
}

void OVShutdown() {
  if (!ov.enabled) return;
  killall();
  ov.enabled = false;
}

void OVFree() { OVShutdown(); }
void OVDisable() { ov.enabled = false; }
void OVEnable() { ov.enabled = true; }

void OVRequest(int code) {
  if (ov.count >= kOVQueueSize) return;
  ov.queue[ov.count++] = static_cast<uint8_t>(code);
}

void OVUpdate() {
  if (!ov.enabled) return;
  const int32_t t = now();
  const int32_t elapsed = t - ov.lastupdate;
  const bool lastminute = matchstate.secondsleft / 60 == 0;
  for (int s = 0; s < kOVSlots; ++s) {
    OverlaySlot& slot = ov.slots[s];
    if (slot.ticksleft > 0) {
      if (slot.ticksleft <= elapsed) {
        kill(s);
        if (s == 0 && scoreclockrule() && !fighting()) OVRequest(0);
      } else {
        slot.ticksleft = static_cast<int16_t>(slot.ticksleft - elapsed);
      }
    }
    if (slot.bitmap == nullptr) continue;
    if (t >= slot.lastrefresh + 60 || slot.refreshmode == 5 || slot.refreshmode == 6 ||
        (lastminute && t >= slot.lastrefresh + 6)) {
      slot.lastrefresh = t;
      refresh(s);
    }
  }
  // Codes posted while the queue runs (request 25 posts 0) join its end
  // and run in the same pass; the queue's bound ends the loop.
  for (int i = 0; i < ov.count; ++i) carryout(ov.queue[static_cast<size_t>(i)]);
  ov.count = 0;
  ov.lastupdate = t;
}

void OVSetSummaryPage(int page) { ov.summarypage = page; }
void OVShowSummaryPage(int page) { OVSetSummaryPage(page); }
int OVSummaryPage() { return ov.summarypage; }

const OverlaySlot& OVSlot(int slot) { return ov.slots[static_cast<size_t>(slot)]; }
int OVQueueCount() { return ov.count; }
int OVQueueCode(int index) { return ov.queue[static_cast<size_t>(index)]; }
bool OVEnabled() { return ov.enabled; }

// The match-wide reset runs beside the memory manager's own: the slots'
// windows may already be gone with it, so they are forgotten, not freed.
void OVResetState() {
  ov = Manager{};
  OVMeterResetState();
}

// ---- panels ---------------------------------------------------------------------------

namespace {

uint32_t grey(int32_t n) { return rgbtopixel(static_cast<uint32_t>(n) * 0x010101u); }

// The gradient of rows y + 2 to y + h - 3 between x + 2 and x + w - 3:
// level base + (g >> 4), g growing by 2032 / h a row.
void gradient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t base) {
  if (h <= 0) return;
  const int32_t step = 2032 / h;
  int32_t g = 0;
  for (int32_t r = y + 2; r <= y + h - 3; ++r) {
    fillrect(x + 2, r, w - 4, 1, grey(base + (g >> 4)));
    g += step;
  }
}

void bands(int32_t x, int32_t y, int32_t w, int32_t h, int32_t topbottom, int32_t left, int32_t right) {
  fillrect(x, y, w, 2, grey(topbottom));
  fillrect(x, y + h - 2, w, 2, grey(topbottom));
  fillrect(x, y, 2, h, grey(left));
  fillrect(x + w - 2, y, 2, h, grey(right));
}

}  // namespace

// A panel of no width or height paints nothing (its bands would spill
// outside it).
void OVPanelLight(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  gradient(x, y, w, h, 128);
  bands(x, y, w, h, 191, 255, 128);
}

void OVPanelDark(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  gradient(x, y, w, h, 0);
  bands(x, y, w, h, 95, 127, 64);
  fillrect(x, y + h - 1, w, 1, grey(0));
}
