/*
 * Turns window mouse messages into a clamped position and button bits, and hands them on in two
 * stages. mousemessage decodes a message and mouseevent stores the result in g_mouse; later
 * mousecallback runs the poll hook, which by default copies g_mouse into the plain public words.
 * initmouse has to come first, because mouseevent drops its input until the mouse is marked
 * present.
 */
#include "cmn/mouse.h"

#include <algorithm>

#include "cmn/window.h"
#include "platform/window.h"

int32_t mousex = 0;
int32_t mousey = 0;
int32_t mousebuttons = 0;

namespace {

// Written on the window thread under the window mutex, read on the main
// thread without it: each word is atomic.
struct MouseState {
  std::atomic<int32_t> x{0}, y{0}, buttons{0};
  std::atomic<int32_t> minx{0}, miny{0}, maxx{0}, maxy{0};
  std::atomic<int32_t> present{0};
  std::atomic<MousePollHook> poll{nullptr};
  std::atomic<MouseButtonCallback> button{nullptr};
};

MouseState g_mouse;

int32_t defaultpoll() {
  mousex = g_mouse.x.load();
  mousey = g_mouse.y.load();
  mousebuttons = g_mouse.buttons.load();
  return mousebuttons;
}

// std::clamp requires a low bound no greater than the high one, so the upper limit is raised to at
// least the lower. With limits 100 and 50 the result is 100 for any x.
int32_t clampx(int32_t x) { return std::clamp(x, g_mouse.minx.load(), std::max(g_mouse.minx.load(), g_mouse.maxx.load())); }
int32_t clampy(int32_t y) { return std::clamp(y, g_mouse.miny.load(), std::max(g_mouse.miny.load(), g_mouse.maxy.load())); }

}  // namespace

int32_t initmouse() {
  g_mouse.minx = 0;
  g_mouse.miny = 0;
  g_mouse.maxx = displayrecord.width.load();
  g_mouse.maxy = displayrecord.height.load();
  g_mouse.x = 0;
  g_mouse.y = 0;
  g_mouse.present = 1;
  g_mouse.poll = defaultpoll;
  return 1;
}

int32_t mousepresent() { return g_mouse.present.load(); }

void resetmouse() {
  g_mouse.present = 0;
  g_mouse.poll = nullptr;
  g_mouse.button = nullptr;
  g_mouse.x = g_mouse.y = g_mouse.buttons = 0;
  mousex = mousey = mousebuttons = 0;
}

void setmouselimits(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy) {
  g_mouse.minx = minx;
  g_mouse.miny = miny;
  g_mouse.maxx = maxx;
  g_mouse.maxy = maxy;
  // The new limits must be stored before this, since clampx and clampy read them from g_mouse. The
  // public words and the pointer itself are not touched here.
  g_mouse.x = clampx(g_mouse.x.load());
  g_mouse.y = clampy(g_mouse.y.load());
}

void getmouselimits(int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  if (minx) *minx = g_mouse.minx.load();
  if (miny) *miny = g_mouse.miny.load();
  if (maxx) *maxx = g_mouse.maxx.load();
  if (maxy) *maxy = g_mouse.maxy.load();
}

void mouseevent(int32_t x, int32_t y, int32_t buttons, int32_t pressed) {
  if (!g_mouse.present.load() || !windowmutexexists()) return;
  int32_t cx = clampx(x), cy = clampy(y);
  lockwindowmutex();
  g_mouse.buttons = buttons;
  // Put the pointer back inside the limits so that it cannot leave them.
  if (cx != x || cy != y) setcursorpos(&displayrecord, cx, cy);
  g_mouse.x = cx;
  g_mouse.y = cy;
  unlockwindowmutex();
  // The callback is called after the unlock, so this function's hold on the window mutex does not
  // extend over it.
  MouseButtonCallback cb = g_mouse.button.load();
  if (pressed && cb) cb(buttons);
}

void getmouse(int32_t* buttons, int32_t* x, int32_t* y) {
  if (buttons) *buttons = g_mouse.buttons.load();
  if (x) *x = g_mouse.x.load();
  if (y) *y = g_mouse.y.load();
}

int32_t mousecallback() {
  // One load serves both the test and the call, so clearing the hook in between cannot cause a
  // call through null.
  MousePollHook h = g_mouse.poll.load();
  return h ? h() : 0;
}

void setmousepollhook(MousePollHook hook) { g_mouse.poll = hook; }

void setmousebuttoncallback(MouseButtonCallback cb) { g_mouse.button = cb; }

void setmousepos(int32_t x, int32_t y) {
  int32_t cx = clampx(x), cy = clampy(y);
  g_mouse.x = cx;
  g_mouse.y = cy;
  // The public words are set as well, so the new position can be read without waiting for a poll.
  mousex = cx;
  mousey = cy;
  setcursorpos(&displayrecord, cx, cy);
}

void setcursorpos(DisplayRecord* display, int32_t x, int32_t y) {
  if (!display) return;
  // The platform takes client coordinates; the cursor image stays hidden.
  plat::window_set_cursor_pos(display->window.load(), x, y);
}

int32_t mousemessage(uint32_t message, uint32_t wparam, uint32_t lparam) {
  // Each half is a signed 16-bit coordinate: 0xFFFF becomes -1, a point left of the client area,
  // which mouseevent then clamps.
  auto x = static_cast<int16_t>(lparam & 0xFFFF);
  auto y = static_cast<int16_t>(lparam >> 16);
  int32_t buttons = 0;
  if (wparam & plat::mk_lbutton) buttons |= 1;
  if (wparam & plat::mk_rbutton) buttons |= 2;
  if (wparam & plat::mk_mbutton) buttons |= 4;
  int32_t pressed = 0;
  switch (message) {
    case plat::wm::lbuttondown:
    case plat::wm::lbuttondblclk:
    case plat::wm::rbuttondown:
    case plat::wm::rbuttondblclk:
    case plat::wm::mbuttondown:
    case plat::wm::mbuttondblclk: pressed = 1; break;
    default: break;
  }
  mouseevent(x, y, buttons, pressed);
  return 0;
}
