/*
 * Holds the window slots and composes them into each frame. DMInit sets up the shared state in
 * displaymanager, DMCreateWindow and DMSizeWindow fill the slots, and later changes of size, place
 * or zoom raise the bordersdirty and spansstale flags. DMPresent then shows the frame: on the
 * software path presentsoftware repaints the borders, rebuilds the spans if needed and draws slot
 * 0, while the 3-D path hands over to the back end. resetdisplaymanager gives back what the state
 * holds, at shutdown as well as when DMInit starts or cannot get its back window.
 */
#include "graphics/dispmgr.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/cpu.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/view.h"

DisplayManagerState displaymanager;

namespace {
void noforget() {}
}  // namespace
void (*dmforgetspritecache)() = noforget;

namespace {

DMWindow* slotof(int32_t slot) {
  if (displaymanager.slots == nullptr || slot < 0 || slot >= displaymanager.slotcount) return nullptr;
  DMWindow* w = &displaymanager.slots[slot];
  return (w->flags & DMW_USED) ? w : nullptr;
}

// The index depends on the palette of the moment, so DMsetdisplay runs this again after it has put
// the palette back.
void makeborder() {
  displaymanager.bordercolour = dmpaletteindex(0xFF111111);
  std::memset(displaymanager.borderrow, displaymanager.bordercolour, sizeof displaymanager.borderrow);
}

// 1.0 stands for a 4:3 screen: 640 x 480 gives 1920 / 1920, 320 x 200 gives 800 / 960, about 0.83.
// With no width yet it stays 1.0 and divides nothing.
void makeaspect() {
  const int32_t w = displayrecord.width.load(), h = displayrecord.height.load();
  displaymanager.aspect = w > 0 ? static_cast<float>(h) * 4.0f / (static_cast<float>(w) * 3.0f) : 1.0f;
}

void layoutchanged() {
  displaymanager.bordersdirty = 1;
  displaymanager.spansstale = 1;
}

// Each used slot owns its window, so the windows go first and the block that points to them last.
void freeslots() {
  if (displaymanager.slots == nullptr) return;
  for (int32_t i = 0; i < displaymanager.slotcount; ++i) {
    DMWindow& w = displaymanager.slots[i];
    if ((w.flags & DMW_USED) && w.window != nullptr) freewindow(w.window);
    w = DMWindow{};
  }
  freeblock(displaymanager.slots);
  displaymanager.slots = nullptr;
  displaymanager.slotcount = 0;
}

// Fills rows y0..y1 - 1, columns x0..x1 - 1 of the current window with the
// border colour, kept inside the window.
void borderfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, currentwindow.width);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, currentwindow.height);
  if (x1 > x0 && y1 > y0) fillrect(x0, y0, x1 - x0, y1 - y0, displaymanager.bordercolour);
}

void presentsoftware() {
  // Must come before the span test: DMDrawBorders marks the spans stale, so overlay pixels it
  // painted over are drawn again.
  if (displaymanager.bordersdirty) DMDrawBorders();
  const DMWindow* view = slotof(0);
  const bool zoomed = view != nullptr && (view->flags & DMW_ZOOMED);
  // A zoomed view holds half the rows it covers on the screen, so it takes the span path even with
  // no overlays. The shadow table is the remap table just for that run, and the earlier one comes
  // back after it.
  if (overlaystate.count > 0 || zoomed) {
    if (displaymanager.spansstale) DMBuildSpans();
    uint8_t saved[256];
    getremaptable(saved);
    setremaptable(overlaystate.shadowtable);
    DMSelectScreen();
    DMRunSpans();
    setremaptable(saved);
  } else {
    DMSelectScreen();
    if (view != nullptr) blitshape(view->window->pixelbase, view->x, view->y);
  }
  releasewindow();
  if (displaymanager.doublebuffered && displaymanager.backwindow != nullptr) {
    // The 8-bit composition onto the 16-bit front page, converted on the way.
    setfrontpage();
    blitshape(displaymanager.backwindow->pixelbase, 0, 0);
    releasewindow();
  }
}

}  // namespace

uint8_t dmpaletteindex(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  if (inversetable != nullptr) return inversetable[inversecell(r, g, b)];
  return static_cast<uint8_t>(closestcolour(colour & 0xFFFFFF));
}

void DMSelectScreen() {
  if (displaymanager.doublebuffered && displaymanager.backwindow != nullptr) {
    setwindow(displaymanager.backwindow);
  } else {
    setfrontpage();
  }
}

int32_t DMInit(int32_t slots, int32_t threed, int32_t doublebuffered, uint32_t allocflags) {
  resetdisplaymanager();
  if (slots <= 0) return 0;
  const auto bytes = static_cast<int32_t>(sizeof(DMWindow)) * slots;
  auto* block = static_cast<DMWindow*>(allocblock("DMAN", bytes, allocflags));
  if (block == nullptr) return 0;
  // allocblock returns plain memory, so each slot is constructed to get its default values, above
  // all the cleared DMW_USED flag.
  for (int32_t i = 0; i < slots; ++i) new (&block[i]) DMWindow{};
  displaymanager.slots = block;
  displaymanager.slotcount = slots;
  displaymanager.threed = threed;
  displaymanager.doublebuffered = doublebuffered;
  memdefaultflags = 0x300;
  if (doublebuffered) {
    displaymanager.backwindow = createwindowsimple(640, 480, 8, allocflags);
    // The slots are already recorded in displaymanager, so the reset frees them too.
    if (displaymanager.backwindow == nullptr) {
      resetdisplaymanager();
      return 0;
    }
  }
  if (threed && active3d != nullptr) hwops.hwselectbuffer(2);
  makeborder();
  makeaspect();
  layoutchanged();
  return 1;
}

void DMShutdown() {
  // Read before the reset, which sets threed back to 0.
  const bool threed = displaymanager.threed && active3d != nullptr;
  resetdisplaymanager();
  if (threed) hwops.hwshutdown();
}

void resetdisplaymanager() {
  resetoverlays();
  freeslots();
  if (displaymanager.backwindow != nullptr) freewindow(displaymanager.backwindow);
  displaymanager = DisplayManagerState{};
}

int32_t DMCreateWindow(int32_t width, int32_t height, uint32_t allocflags) {
  if (displaymanager.slots == nullptr) return -1;
  for (int32_t slot = 0; slot < displaymanager.slotcount; ++slot) {
    DMWindow& w = displaymanager.slots[slot];
    if (w.flags & DMW_USED) continue;
    WIND* window = createwindowsimple(width, height, 8, allocflags);
    if (window == nullptr) return -1;
    w = DMWindow{};
    w.window = window;
    w.flags = DMW_USED;
    w.width = width;
    w.height = height;
    // Needs DMW_USED and the created size set above: slotof rejects an unused slot, and the new
    // size is clamped to the created one.
    DMSizeWindow(slot, width, height);
    return slot;
  }
  return -1;
}

void DMDestroyWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  freewindow(w->window);
  *w = DMWindow{};
  // Otherwise a later window in the same slot would count as selected.
  if (displaymanager.selected == slot) displaymanager.selected = -1;
  layoutchanged();
}

void DMSizeWindow(int32_t slot, int32_t width, int32_t height) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  // Never more than the window was made with: its pixels and row table end there.
  const int32_t visible = std::clamp(width, 0, w->width) & ~3;
  height = std::clamp(height, 0, w->height);
  // Row tables are shared by windows of equal pitch and height, so the
  // window takes a table of its own rows (one per row it was made with)
  // instead of rewriting the one it has.
  int32_t* rows = getrowtable(16, visible, 0, std::max(w->height, 1));
  if (rows == nullptr) return;
  // Released once the new table is in hand, so a failed request leaves the window as it was.
  releaserowtable(w->window->rowtable);
  w->window->rowtable = rows;
  w->visiblewidth = visible;
  w->visibleheight = height;
  WIND& win = *w->window;
  win.width = visible;
  win.height = height;
  win.pitch = visible;
  // The shape header keeps the size in little-endian pairs: 320 is 0x140, stored as 0x40 and 0x01.
  uint8_t* header = win.pixelbase;
  header[4] = static_cast<uint8_t>(visible);
  header[5] = static_cast<uint8_t>(visible >> 8);
  header[6] = static_cast<uint8_t>(height);
  header[7] = static_cast<uint8_t>(height >> 8);
  win.clipx0 = win.clipy0 = 0;
  win.clipx1 = visible;
  win.clipy1 = height;
  if (selectedwindow() == w->window) setwindow(w->window);
  layoutchanged();
}

// 480 rows become 240, which DMDrawBorders counts as 480 on the screen. The flag test keeps a
// second call from halving again.
void DMZoomWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr || (w->flags & DMW_ZOOMED)) return;
  w->flags |= DMW_ZOOMED;
  DMSizeWindow(slot, w->visiblewidth, w->visibleheight / 2);
  dmforgetspritecache();
}

void DMUnzoomWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr || !(w->flags & DMW_ZOOMED)) return;
  w->flags &= ~DMW_ZOOMED;
  DMSizeWindow(slot, w->visiblewidth, w->visibleheight * 2);
  dmforgetspritecache();
}

void DMShowWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  w->flags |= DMW_DOUBLED;
  displaymanager.spansstale = 1;
}

void DMHideWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  w->flags &= ~DMW_DOUBLED;
  displaymanager.spansstale = 1;
  // The odd rows now show the border colour, which DMDrawBorders paints; turning doubling on needs
  // new spans alone.
  if (w->flags & DMW_ZOOMED) displaymanager.bordersdirty = 1;
}

void DMMoveWindow(int32_t slot, int32_t x, int32_t y) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  w->x = x;
  w->y = y;
  setshapeposition(w->window->pixelbase, x, y);
  layoutchanged();
}

void DMSelectWindow(int32_t slot) {
  DMWindow* w = slotof(slot);
  if (w == nullptr) return;
  setwindow(w->window);
  displaymanager.selected = slot;
  // Size, zoom and aspect are read here once, so select the window again after changing them. A
  // 640 x 480 window puts the centre 320, 240 from the view's origin.
  setaspect((w->flags & DMW_ZOOMED) ? displaymanager.aspect * 0.5f : displaymanager.aspect);
  view.halfwidth = w->visiblewidth >> 1;
  view.halfheight = w->visibleheight >> 1;
  view.centrex = view.originx + view.halfwidth;
  view.centrey = view.originy + view.halfheight;
}

void DMsetdisplay(int32_t width, int32_t height) {
  const DMWindow* sel = slotof(displaymanager.selected);
  if (sel != nullptr && width == sel->visiblewidth && height == sel->visibleheight) return;
  uint8_t palette[768];
  getpalettergb(0, 256, palette);
  if (!displaymanager.threed) {
    makeborder();
    DMSelectScreen();
    clearwindow(displaymanager.bordercolour);
    releasewindow();
    setmode(width, height, displaymanager.doublebuffered ? 16 : 8);
  }
  setpalette(0, 256, palette);
  makeborder();
  makeaspect();
  layoutchanged();
}

void DMPresent() {
  if (displaymanager.threed && active3d != nullptr) {
    DMDrawOverlaysHW();
    hwops.hwflushwindow();
    hwops.hwswapbuffers();
    return;
  }
  presentsoftware();
}

void DMComposeInto(WIND* window) {
  if (window == nullptr || window->depth != 8) return;
  if (displaymanager.spansstale) DMBuildSpans();
  uint8_t saved[256];
  getremaptable(saved);
  setremaptable(overlaystate.shadowtable);
  // The window state and remap table are both put back, even when setwindow refuses the window and
  // no span is run.
  WindowState state;
  savewindowstate(&state);
  if (setwindow(window)) DMRunSpans();
  restorewindowstate(&state);
  setremaptable(saved);
}

void DMDrawBorders() {
  DMSelectScreen();
  const int32_t screenw = currentwindow.width, screenh = currentwindow.height;
  const DMWindow* view = slotof(0);
  if (view == nullptr) {
    borderfill(0, 0, screenw, screenh);
  } else {
    const bool zoomed = (view->flags & DMW_ZOOMED) != 0;
    // With a 512 x 384 view at (64, 48) on 640 x 480, rows 0 to 47 and 432 to 479 are filled
    // whole, the rows between in columns 0 to 63 and 576 to 639. Gap rows count from the view's
    // top, so with top 48 rows 49, 51 and so on are filled right across.
    const bool gaps = zoomed && !(view->flags & DMW_DOUBLED);
    const int32_t rows = zoomed ? 2 * view->visibleheight : view->visibleheight;
    const int32_t top = view->y, bottom = view->y + rows;
    const int32_t left = view->x, right = view->x + view->visiblewidth;
    borderfill(0, 0, screenw, top);
    for (int32_t y = std::max(top, 0); y < std::min(bottom, screenh); ++y) {
      if (gaps && ((y - top) & 1)) {
        borderfill(0, y, screenw, y + 1);
      } else {
        borderfill(0, y, left, y + 1);
        borderfill(right, y, screenw, y + 1);
      }
    }
    borderfill(0, std::max(bottom, 0), screenw, screenh);
  }
  releasewindow();
  displaymanager.bordersdirty = 0;
  // The borders may have covered overlay pixels outside the view.
  displaymanager.spansstale = 1;
}

uint64_t DMReadTimeStamp() { return cputsc ? cpuinstr::readtsc() : 0; }
