/*
 * Draws a mouse pointer by saving the pixels beneath it and blending the shape on top, later puts
 * those pixels back, and keeps a stack of rectangles that confine the mouse. Everything works on
 * one shared state, which PTRInit must fill first. While the state is inactive the drawing, query
 * and limit calls return at once. Each PTRDraw is meant to be followed by a PTRRestore before the
 * pointer is drawn elsewhere.
 */
#include "gui/pointer.h"

#include <cstring>

#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "graphics/zones.h"
#include "shell/rfload.h"

namespace {

// When active is 1, shape and saveunder are both non-null. drawnx and drawny remember where the
// pixels were saved, because x and y change with each position read.
struct PointerState {
  int32_t active = 0;
  uint8_t* shape = nullptr;     // converted to 32 bits; our own block
  WIND* saveunder = nullptr;    // at the screen's depth
  int32_t x = 0, y = 0, buttons = 0;
  int32_t drawn = 0;
  int32_t drawnx = 0, drawny = 0;
  int32_t nosaveunder = 0;
  PointerLimitStack limits;
};

PointerState g_ptr;

void apply(const PointerLimit& l) { setmouselimits(l.x0, l.y0, l.x1, l.y1); }

// Limits are inclusive corners: x 100 with w 200 gives 100 to 299.
PointerLimit limitof(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w - 1, y + h - 1}; }

void screensize(int32_t* w, int32_t* h) {
  const WIND* front = getfrontpage();
  *w = front != nullptr && front->width > 0 ? front->width : 640;
  *h = front != nullptr && front->height > 0 ? front->height : 480;
}

// A copy of the shape at 32 bits in a block of its own (the conversion
// makes none for a shape that is 32 bits already).
uint8_t* to32bits(const uint8_t* shape) {
  if ((shapetype(shape) & 0x7F) != SHAPE_32) return convshpdepth(shape, 32);
  const int32_t size = SHAPE_HEADER + shaperowbytes(shape) * shapeheight(shape);
  auto* copy = static_cast<uint8_t*>(allocblock("pointer", size, memdefaultflags));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, shape, static_cast<size_t>(size));
  copy[1] = copy[2] = copy[3] = 0;  // no attachments follow the copy
  return copy;
}

// The pointer file's shape 0, checked whole before any shape is read.
uint8_t* loadpointershape() {
  auto* file = static_cast<uint8_t*>(RFLoadById(PTR_FILE_ROW, memdefaultflags));
  if (file == nullptr) return nullptr;
  uint8_t* converted = nullptr;
  if (shapefilevalid(file, blocksize(file)) && numshapes(file) > 0) {
    if (const uint8_t* shape = getshape(file, 0)) converted = to32bits(shape);
  }
  freeblock(file);
  return converted;
}

}  // namespace

int32_t PTRInit() {
  // Frees what an earlier call left behind and clears active, so a failure below leaves the
  // pointer off.
  PTRShutdown();
  int32_t w = 0, h = 0;
  screensize(&w, &h);
  g_ptr.limits = PointerLimitStack{};
  // On a 640 by 480 page the base limit is 0 to 636 by 0 to 476, and the mouse starts at 160, 240.
  g_ptr.limits.entries[0] = PointerLimit{0, 0, w - 4, h - 4};
  apply(g_ptr.limits.entries[0]);
  setmousepos(w / 4, h / 2);
  g_ptr.shape = loadpointershape();
  PTRReadPosition();
  g_ptr.drawn = 0;
  if (g_ptr.shape == nullptr) return 1;
  g_ptr.saveunder = createwindowsimple(shapewidth(g_ptr.shape), shapeheight(g_ptr.shape), 0, memdefaultflags);
  if (g_ptr.saveunder == nullptr) {
    freeblock(g_ptr.shape);
    g_ptr.shape = nullptr;
    return 1;
  }
  g_ptr.active = 1;
  return 0;
}

void PTRShutdown() {
  if (g_ptr.shape != nullptr) freeblock(g_ptr.shape);
  if (g_ptr.saveunder != nullptr) freewindow(g_ptr.saveunder);
  g_ptr.shape = nullptr;
  g_ptr.saveunder = nullptr;
  g_ptr.active = 0;
  g_ptr.drawn = 0;
  g_ptr.nosaveunder = 0;
}

void PTRReadPosition() { getmouse(&g_ptr.buttons, &g_ptr.x, &g_ptr.y); }

void PTRDraw() {
  if (!g_ptr.active) return;
  PTRReadPosition();
  const int32_t w = shapewidth(g_ptr.shape), h = shapeheight(g_ptr.shape);
  // Only the first draw after a restore saves pixels; saving again would capture the pointer
  // itself.
  if (!g_ptr.drawn) {
    if (!g_ptr.nosaveunder) putshapeflip(g_ptr.saveunder->pixelbase, g_ptr.x, g_ptr.y);
    g_ptr.drawnx = g_ptr.x;
    g_ptr.drawny = g_ptr.y;
    g_ptr.drawn = 1;
  }
  putshapeblend(g_ptr.shape, g_ptr.x, g_ptr.y);
  zoneadd(g_ptr.x, g_ptr.y, w, h);
}

void PTRRestore() {
  if (!g_ptr.active || !g_ptr.drawn) return;
  g_ptr.drawn = 0;
  if (g_ptr.nosaveunder) return;
  blitshapexy(g_ptr.saveunder->pixelbase, g_ptr.drawnx, g_ptr.drawny);
  zoneadd(g_ptr.drawnx, g_ptr.drawny, g_ptr.saveunder->width, g_ptr.saveunder->height);
}

void PTRSetNoSaveUnder(int32_t flag) { g_ptr.nosaveunder = flag; }

// When inactive the outputs stay untouched, so callers preset them. The position is the one stored
// by the last PTRReadPosition.
void PTRGetState(int32_t* buttons, int32_t* x, int32_t* y) {
  if (!g_ptr.active) return;
  const int32_t b = mousecallback();
  if (buttons != nullptr) *buttons = b;
  if (x != nullptr) *x = g_ptr.x;
  if (y != nullptr) *y = g_ptr.y;
}

void PTRGetSize(int32_t* width, int32_t* height) {
  if (!g_ptr.active) return;
  if (width != nullptr) *width = shapewidth(g_ptr.shape);
  if (height != nullptr) *height = shapeheight(g_ptr.shape);
}

void PTRPushLimits(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_ptr.active) return;
  PointerLimitStack& s = g_ptr.limits;
  // On a full stack the top entry is overwritten, so that push has no entry of its own to pop.
  if (s.top < PTR_LIMITS - 1) ++s.top;
  s.entries[s.top] = limitof(x, y, w, h);
  apply(s.entries[s.top]);
}

void PTRPopLimits() {
  if (!g_ptr.active) return;
  PointerLimitStack& s = g_ptr.limits;
  // The base entry stays: a pop at top 0 just applies it again, so surplus pops such as
  // GUILeaveScreen's do not underflow.
  if (s.top > 0) --s.top;
  apply(s.entries[s.top]);
}

void PTRSetLimits(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_ptr.active) return;
  PointerLimitStack& s = g_ptr.limits;
  // Replaces the top entry, so no matching pop is due; with nothing pushed, this changes the base
  // limit itself.
  s.entries[s.top] = limitof(x, y, w, h);
  apply(s.entries[s.top]);
}

int32_t PTRActive() { return g_ptr.active; }
const PointerLimitStack& PTRLimitStack() { return g_ptr.limits; }
int32_t PTRDrawn() { return g_ptr.drawn; }
