#include "cmn/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "cmn/keyboard.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"
#include "platform/clock.h"
#include "platform/window.h"

std::atomic<int32_t> repaintcount{0};
const char* const nodisplayanswer = "no display";
std::atomic<int32_t> displayrequeststate{0};
std::atomic<const char*> displayrequestanswer{nullptr};

namespace {

struct HandlerEntry {
  uint32_t message;
  MsgHandler handler;
};

// The handler table, kept in ascending message order. Changed only under the
// window mutex; read by the window procedure on the window thread, which
// holds the mutex while it dispatches.
std::array<HandlerEntry, msghandlermax> g_table{};
int32_t g_count = 0;

std::atomic<Mutex> g_winmutex{nullptr};
bool g_registered = false;

// Window thread state.
ThreadRecord* g_thread = nullptr;  // the published window's thread
std::atomic<int32_t> g_threadsrunning{0};
std::atomic<plat::WindowHandle> g_threadwindow{0};  // the newest thread's window, before publication
std::atomic<EventHandle> g_startup{nullptr};
std::atomic<int32_t> g_startupfailed{0};
std::atomic<int32_t> g_destroyrequested{0};
plat::WindowParams g_pending;

std::atomic<ActivateHook> g_activatehook{nullptr};
std::atomic<RepaintHook> g_repainthook{repaintnotify};

KeyHookState g_keyhook;

// Screen saver switched off by a full-screen window: 1 when it must be
// switched on again.
std::atomic<int32_t> g_savedscreensaver{0};

std::string g_classname;
int32_t g_instancelock = 0;

bool onmainthread() { return isthread(nullptr) == 1; }

// One step of a wait loop: system tasks on the main thread, then a short
// sleep. The window thread runs in real time: on the stepped clock the
// wait for it takes real time only, so that how long the window thread
// takes (a busy machine, the sanitizers) never moves the engine's time and
// a scripted run sees the same ticks every time.
void waitstep() {
  if (onmainthread()) servicesystemtasks(0);
  if (plat::clock_mode() == plat::ClockMode::stepped) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  } else {
    sleepms(1);
  }
}

bool ismainwindow(plat::WindowHandle hwnd) { return hwnd != 0 && hwnd == displayrecord.window.load(); }

void readclientcorner(plat::WindowHandle hwnd) {
  int32_t x, y, w, h;
  if (plat::window_client_rect(hwnd, x, y, w, h)) {
    displayrecord.clientx = x;
    displayrecord.clienty = y;
  }
}

void switchscreensaveroff() {
  if (plat::screensaver_enabled()) {
    g_savedscreensaver = 1;
    plat::screensaver_enable(false);
  }
}

// ---- Default handlers --------------------------------------------------------

int32_t onactivateapp(DisplayRecord* d, plat::WindowHandle, uint32_t, uint32_t wp, uint32_t, int32_t*) {
  d->active = static_cast<int32_t>(wp);
  return 0;
}

int32_t onsetfocus(DisplayRecord* d, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  if (!ismainwindow(hwnd)) return 0;
  if (ActivateHook h = g_activatehook.load()) h(1);
  if (d->fullscreen.load()) plat::cursor_show(false);
  if (!d->active.load()) d->active = 1;
  return 0;
}

int32_t onkillfocus(DisplayRecord*, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  if (!ismainwindow(hwnd)) return 0;
  if (ActivateHook h = g_activatehook.load()) h(0);
  plat::cursor_show(true);
  clearkeystate();
  return 0;
}

int32_t onsizemove(DisplayRecord* d, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  if (d->fullscreen.load()) return 0;
  readclientcorner(hwnd);
  if (RepaintHook h = g_repainthook.load()) h();
  return 0;
}

int32_t onclose(DisplayRecord*, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  // The window is not destroyed here: the quit message ends the program on
  // the main thread.
  plat::window_post_quit(hwnd);
  return 1;
}

int32_t ondestroy(DisplayRecord* d, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  plat::WindowHandle expected = hwnd;
  d->window.compare_exchange_strong(expected, 0);
  return 0;
}

int32_t onpaint(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t* result) {
  if (RepaintHook h = g_repainthook.load()) h();
  *result = 1;
  return 1;
}

int32_t onncpaint(DisplayRecord* d, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t, int32_t*) {
  return (d->fullscreen.load() && ismainwindow(hwnd)) ? 1 : 0;
}

int32_t onsettingchange(DisplayRecord* d, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  if (d->fullscreen.load()) switchscreensaveroff();
  return 0;
}

int32_t onsyscommand(DisplayRecord* d, plat::WindowHandle, uint32_t, uint32_t wp, uint32_t, int32_t*) {
  switch (wp & 0xFFF0) {
    case 0xF020:
    case 0xF030:
    case 0xF060:
    case 0xF120: return 0;
    default: return d->fullscreen.load() ? 1 : 0;
  }
}

int32_t ondestroyrequest(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  g_destroyrequested = 1;
  return 1;
}

int32_t onkey(DisplayRecord*, plat::WindowHandle, uint32_t msg, uint32_t wp, uint32_t lp, int32_t*) {
  return keymessage(msg, wp, lp);
}

int32_t onmouse(DisplayRecord*, plat::WindowHandle, uint32_t msg, uint32_t wp, uint32_t lp, int32_t*) {
  return mousemessage(msg, wp, lp);
}

// Display requests while no display is built: answered at once.
int32_t onnodisplay(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  displayrequestanswer = nodisplayanswer;
  displayrequeststate = 0;
  return 1;
}

void installdefaulthandlers() {
  struct Default {
    uint32_t message;
    MsgHandler handler;
  };
  static constexpr Default kDefaults[] = {
      {plat::wm::activateapp, onactivateapp}, {plat::wm::setfocus, onsetfocus},
      {plat::wm::killfocus, onkillfocus},     {plat::wm::size, onsizemove},
      {plat::wm::move, onsizemove},           {plat::wm::close, onclose},
      {plat::wm::destroy, ondestroy},         {plat::wm::paint, onpaint},
      {plat::wm::ncpaint, onncpaint},         {plat::wm::settingchange, onsettingchange},
      {plat::wm::syscommand, onsyscommand},   {WM_DESTROYREQUEST, ondestroyrequest},
      {plat::wm::character, onkey},           {plat::wm::keydown, onkey},
      {plat::wm::syskeydown, onkey},          {plat::wm::keyup, onkey},
      {plat::wm::syskeyup, onkey},            {plat::wm::mousemove, onmouse},
      {plat::wm::lbuttondown, onmouse},       {plat::wm::lbuttonup, onmouse},
      {plat::wm::lbuttondblclk, onmouse},     {plat::wm::rbuttondown, onmouse},
      {plat::wm::rbuttonup, onmouse},         {plat::wm::rbuttondblclk, onmouse},
      {plat::wm::mbuttondown, onmouse},       {plat::wm::mbuttonup, onmouse},
      {plat::wm::mbuttondblclk, onmouse},     {WM_OPENDISPLAY, onnodisplay},
      {WM_SETDISPLAYMODE, onnodisplay},       {WM_RELEASEPOWERVR, onnodisplay},
  };
  for (const Default& d : kDefaults) setmsghandler(d.message, d.handler);
}

// ---- The window thread ---------------------------------------------------------

// Stops the window thread for the end of the program: asks it to destroy
// its window and waits for it to leave, in real time only (the program is
// ending; its clock need not move).
void stopwindowthread() {
  plat::WindowHandle hwnd = displayrecord.window.load();
  if (hwnd == 0 || g_thread == nullptr || isthread(g_thread) == 1) return;
  if (!postwindowmsg(WM_DESTROYREQUEST, 0, 0, 0)) return;
  jointhread(g_thread);
  delete g_thread;
  g_thread = nullptr;
}

int32_t quittask(int32_t, int32_t) {
  delsystemtask(quittask);
  // Exit handlers and static destructors must not run while the window
  // thread still uses their state.
  stopwindowthread();
  quit();
}

void windowthread() {
  g_threadsrunning.fetch_add(1);
  plat::WindowParams params = g_pending;
  plat::WindowHandle hwnd = plat::window_create(params);
  if (hwnd == 0) {
    g_startupfailed = 1;
    g_threadsrunning.fetch_sub(1);
    return;
  }
  g_threadwindow = hwnd;
  if (params.fullscreen) plat::cursor_show(false);
  capsflag = 0;
  if (!scantranslation()) {
    for (int32_t k = 0; k < 3; ++k) setlockkey(k, 0);
  }

  // Hand-shake with initwindow: make the start-up event, wait for it.
  EventHandle ev = newevent();
  g_startup = ev;
  waitevent(ev);
  closeevent(ev);
  displayrecord.window = hwnd;
  g_destroyrequested = 0;
  g_startup = nullptr;
  if (params.fullscreen) {
    displayrecord.clientx = 0;
    displayrecord.clienty = 0;
  } else {
    readclientcorner(hwnd);
  }
  plat::window_raise(hwnd);

  while (displayrecord.window.load() == hwnd) {
    plat::WindowMsg m;
    if (!plat::window_get_message(hwnd, m)) break;
    if (m.message == plat::wm::quit) {
      // The program ends on the main thread, from its system tasks.
      addsystemtask(quittask, 1, 10);
      continue;
    }
    lockwindowmutex();
    bool selftranslated = (m.message == plat::wm::keydown || m.message == plat::wm::syskeydown) &&
                          virtualkeycode(m.wparam) != 0;
    if (!rawkeymode.load() && !selftranslated) plat::window_translate(m);
    windowproc(m.hwnd, m.message, m.wparam, m.lparam);
    unlockwindowmutex();
    if (g_destroyrequested.exchange(0)) plat::window_destroy(hwnd);
  }
  plat::window_release(hwnd);
  // However the loop ended, nobody may wait for this window any more.
  plat::WindowHandle expected = hwnd;
  displayrecord.window.compare_exchange_strong(expected, 0);
  expected = hwnd;
  g_threadwindow.compare_exchange_strong(expected, 0);
  g_threadsrunning.fetch_sub(1);
}

}  // namespace

// ---- Mutex and table -------------------------------------------------------------

void makewindowmutex() {
  if (g_winmutex.load()) return;
  Mutex m = allocmutex();
  Mutex expected = nullptr;
  if (!g_winmutex.compare_exchange_strong(expected, m)) freemutex(m);
}

bool windowmutexexists() { return g_winmutex.load() != nullptr; }
void lockwindowmutex() { lockmutex(g_winmutex.load()); }
void unlockwindowmutex() { unlockmutex(g_winmutex.load()); }

int32_t setmsghandler(uint32_t message, MsgHandler handler) {
  makewindowmutex();
  MutexLock lock(g_winmutex.load());
  auto begin = g_table.begin(), end = g_table.begin() + g_count;
  auto it = std::lower_bound(begin, end, message,
                             [](const HandlerEntry& e, uint32_t m) { return e.message < m; });
  if (it != end && it->message == message) {
    if (handler) {
      it->handler = handler;
    } else {
      std::move(it + 1, end, it);
      --g_count;
    }
    return 1;
  }
  if (!handler || g_count >= msghandlermax) return 0;
  std::move_backward(it, end, end + 1);
  *it = HandlerEntry{message, handler};
  ++g_count;
  return 1;
}

MsgHandler getmsghandler(uint32_t message) {
  auto begin = g_table.begin(), end = g_table.begin() + g_count;
  auto it = std::lower_bound(begin, end, message,
                             [](const HandlerEntry& e, uint32_t m) { return e.message < m; });
  return (it != end && it->message == message) ? it->handler : nullptr;
}

int32_t msghandlercount() { return g_count; }

int32_t windowproc(plat::WindowHandle hwnd, uint32_t message, uint32_t wparam, uint32_t lparam) {
  MsgHandler h = getmsghandler(message);
  int32_t result = 0;
  if (h && h(&displayrecord, hwnd, message, wparam, lparam, &result)) return result;
  return 0;  // the system's default handling has nothing to do here
}

// ---- Window life ------------------------------------------------------------------

plat::WindowHandle initwindow(int32_t width, int32_t height, int32_t fullscreen) {
  makewindowmutex();
  if (!g_registered) {
    g_registered = true;
    if (g_classname.empty()) g_classname = "ZEBOR";
    setkeyqueuesize(32);
    installdefaulthandlers();
  }
  uint8_t fs = fullscreen ? 1 : 0;
  if (displayrecord.window.load() != 0 && displayrecord.fullscreen.load() != fs) {
    centrewindow(width, height);
    return 1;
  }
  displayrecord.width = width;
  displayrecord.height = height;
  displayrecord.fullscreen = fs;
  displayrecord.active = 1;

  plat::WindowParams p;
  p.width = width;
  p.height = height;
  p.fullscreen = fs != 0;
  p.sizing_frame = (displayconfig.load() & 0x20) != 0;
  p.title = g_classname;
  if (fs) {
    int32_t sw, sh;
    plat::screen_size(sw, sh);
    p.x = 0;
    p.y = 0;
  } else if (displayrecord.window.load() != 0) {
    p.x = displayrecord.clientx.load();
    p.y = displayrecord.clienty.load();
  } else {
    p.x = -8192;  // off screen until centred below
    p.y = -8192;
  }
  g_pending = p;
  g_startupfailed = 0;
  g_startup = nullptr;
  auto* rec = new ThreadRecord;
  if (!createthread(windowthread, 0, 1, rec)) {
    delete rec;
    return 0;
  }
  while (!g_startup.load()) {
    if (g_startupfailed.load()) {
      jointhread(rec);
      delete rec;
      return 0;
    }
    waitstep();
  }
  if (displayrecord.window.load() != 0) closemainwindow();
  setevent(g_startup.load());
  while (g_startup.load()) waitstep();
  g_thread = rec;

  if (fs) {
    switchscreensaveroff();
  } else {
    centrewindow(width, height);
    g_savedscreensaver = 0;
  }
  return displayrecord.window.load();
}

void closemainwindow() {
  if (g_savedscreensaver.exchange(0)) plat::screensaver_enable(true);
  plat::WindowHandle hwnd = displayrecord.window.load();
  if (hwnd != 0 && postwindowmsg(WM_DESTROYREQUEST, 0, 0, 0)) {
    // A window thread that has gone clears the handle on its way out, and
    // with no window thread left there is nobody to wait for.
    while (displayrecord.window.load() == hwnd && windowthreadrunning()) waitstep();
  }
  // Once its window is gone the thread leaves its loop: collect it.
  if (g_thread && (hwnd == 0 || displayrecord.window.load() != hwnd) && isthread(g_thread) != 1) {
    jointhread(g_thread);
    delete g_thread;
    g_thread = nullptr;
  }
}

int32_t postwindowmsg(uint32_t message, uint32_t lparam, uint32_t wparam, int32_t send) {
  plat::WindowHandle hwnd = displayrecord.window.load();
  if (hwnd == 0) hwnd = g_threadwindow.load();
  if (hwnd == 0) return 0;
  (void)send;  // a sent message is queued too: the caller never waits for the answer here
  return plat::window_post(hwnd, message, wparam, lparam) ? 1 : 0;
}

bool windowthreadrunning() { return g_threadsrunning.load() > 0; }

bool windowidle(uint32_t timeout_ms) {
  plat::WindowHandle hwnd = displayrecord.window.load();
  if (hwnd == 0) return true;
  return plat::window_wait_idle(hwnd, timeout_ms);
}

int32_t windowrequest(std::atomic<int32_t>& state, uint32_t message, uint32_t lparam, int32_t timeout_ticks) {
  state = 1;
  if (!postwindowmsg(message, lparam, 0, 0)) return -1;
  int32_t start = timerticks.load();
  // The window thread runs in real time even when the engine's clock is
  // stepped: a request times out only when its ticks have passed on both
  // (on the stepped clock the wait does not move the ticks: real time
  // alone counts).
  const auto realstart = std::chrono::steady_clock::now();
  const auto realtimeout = std::chrono::milliseconds(tickstoms(timeout_ticks));
  const bool stepped = plat::clock_mode() == plat::ClockMode::stepped;
  while (state.load() != 0) {
    if (!windowthreadrunning()) return -2;
    if (timeout_ticks > 0 && (stepped || tickdiff(timerticks.load(), start) >= timeout_ticks) &&
        std::chrono::steady_clock::now() - realstart >= realtimeout)
      return -3;
    if (state.load() == -1) {
      // The window is not active yet: give it time, then ask again.
      for (int i = 0; i < 100; ++i) waitstep();
      if (!windowthreadready()) continue;
      state = 1;
      plat::window_raise(displayrecord.window.load());
      if (!postwindowmsg(message, lparam, 0, 0)) return -1;
      continue;
    }
    waitstep();
  }
  return 0;
}

// ---- Hooks and small operations ------------------------------------------------------

void setactivatehook(ActivateHook hook) { g_activatehook = hook; }
void setrepainthook(RepaintHook hook) { g_repainthook = hook ? hook : repaintnotify; }
void repaintnotify() { repaintcount.fetch_add(1); }
void callrepainthook() {
  if (RepaintHook h = g_repainthook.load()) h();
}

void setwindowrect(int32_t x, int32_t y, int32_t width, int32_t height) {
  plat::WindowHandle hwnd = displayrecord.window.load();
  if (hwnd == 0) hwnd = g_threadwindow.load();
  if (hwnd == 0) return;
  plat::window_set_rect(hwnd, x, y, width, height);
  int32_t cx, cy, cw, ch;
  if (plat::window_client_rect(hwnd, cx, cy, cw, ch)) {
    displayrecord.width = cw;
    displayrecord.height = ch;
    displayrecord.clientx = cx;
    displayrecord.clienty = cy;
  }
}

void centrewindow(int32_t width, int32_t height) {
  int32_t sw, sh;
  plat::screen_size(sw, sh);
  setwindowrect((sw - width) / 2, (sh - height) / 2, width, height);
}

void fullscreenwindow() {
  int32_t sw, sh;
  plat::screen_size(sw, sh);
  setwindowrect(0, 0, sw, sh);
}

// The task-switch keys never reach this program's window on this platform,
// so there is nothing to hook: the state words are kept for the callers.
void installkeyhook(int32_t altmode, KeyHookCallback callback) {
  g_keyhook.altmode = altmode;
  g_keyhook.callback = callback;
  g_keyhook.active = 1;
  g_keyhook.installed = 1;
}

void removekeyhook() {
  g_keyhook.active = 0;
  if (displayrecord.fullscreen.load()) g_keyhook.installed = 0;
}

KeyHookState keyhookstate() { return g_keyhook; }

int32_t singleinstance(const char* name) {
  if (g_classname.empty()) g_classname = (name && *name) ? name : "ZEBOR";
  int32_t h = plat::instance_lock(g_classname);
  if (h == 0) {
    // Another copy runs: it keeps the screen; this one ends.
    quit();
  }
  if (h > 0) {
    g_instancelock = h;
    displayrecord.instancelock = h;
  }
  return 0;
}

void releasesingleinstance() {
  plat::instance_unlock(g_instancelock);
  g_instancelock = 0;
  displayrecord.instancelock = 0;
}

int32_t windowthreadready() {
  return (displayrecord.active.load() && displayrecord.window.load() != 0) ? 1 : 0;
}

int32_t windowexists() { return displayrecord.palette ? 1 : 0; }

// Long blits pause here between rows: the display layer releases the
// current surface lock and takes it again, so the window thread can run.
int32_t relockwindow() {
  if (displayrecord.lockedsurface != 0) return ddrelocksurface(&displayrecord);
  return relocksurface();
}

void screensize(int32_t* out) {
  if (!out) return;
  int32_t w, h;
  plat::screen_size(w, h);
  out[0] = w;
  out[1] = h;
  out[2] = 0;
}

int32_t alwaystrue() { return 1; }
