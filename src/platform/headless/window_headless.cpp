// Headless windows: records in memory, input injected by tests and scripts.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_backend.h"

namespace plat {
namespace {

// Stands in for a real window system: the window operations do nothing and those that return a
// result report success, while input arrives through calls that turn key, mouse and window events
// into messages for the newest window. Key and button state is kept between calls, so a message
// can reflect what changed since the last one. Timed events are stored under a serial number and
// handed to the clock, whose callback replays them through the immediate functions, so the target
// window and held state are those of the due time.
std::atomic<int32_t> g_screen_w{640};
std::atomic<int32_t> g_screen_h{480};

// Modifier and button state of the injected input, so that the messages
// carry what a real keyboard and mouse would report.
std::mutex g_input_mu;
// The first index is the extended flag and the second the 7-bit scan code, so the two Alt keys,
// both 0x38, stay apart. Guarded by g_input_mu, as is g_buttons.
bool g_keys[2][128] = {};
uint32_t g_buttons = 0;

bool hl_create(WindowHandle, const WindowParams&) { return true; }
void hl_destroy(WindowHandle) {}
bool hl_set_rect(WindowHandle, int32_t, int32_t, int32_t, int32_t) { return true; }
void hl_raise(WindowHandle) {}
void hl_show(WindowHandle, bool) {}
void hl_screen_size(int32_t& w, int32_t& h) {
  w = g_screen_w.load();
  h = g_screen_h.load();
}
bool hl_set_cursor_pos(WindowHandle, int32_t, int32_t) { return true; }
void hl_cursor_show(bool) {}
void hl_screensaver_enable(bool) {}
void hl_joystick_refresh() {}

constexpr detail::WindowBackendOps kOps{
    .create = hl_create,
    .destroy = hl_destroy,
    .set_rect = hl_set_rect,
    .raise = hl_raise,
    .show = hl_show,
    .screen_size = hl_screen_size,
    .set_cursor_pos = hl_set_cursor_pos,
    .cursor_show = hl_cursor_show,
    .screensaver_enable = hl_screensaver_enable,
    .joystick_refresh = hl_joystick_refresh,
};

struct Scripted {
  uint32_t message, wparam, lparam;
  bool is_key;
  uint8_t scan;
  bool extended, down;
  // A pointer move with the buttons then held (headless_mouse at its time).
  bool is_mouse = false;
  int32_t x = 0, y = 0;
  uint32_t buttons = 0;
};

// Scripted events wait here, keyed by a serial passed as the callback's
// user word; a clock restart that drops the callbacks leaves them behind
// harmlessly.
std::mutex g_script_mu;
std::map<uintptr_t, Scripted> g_script;
uintptr_t g_script_next = 1;

void run_scripted(void* user) {
  Scripted s{};
  {
    // The entry is copied out and erased under the lock, then replayed after it is released, so a
    // serial runs at most once.
    std::lock_guard lock(g_script_mu);
    auto it = g_script.find(reinterpret_cast<uintptr_t>(user));
    if (it == g_script.end()) return;
    s = it->second;
    g_script.erase(it);
  }
  if (s.is_mouse) {
    headless_mouse(s.x, s.y, s.buttons);
  } else if (s.is_key) {
    headless_key(s.scan, s.extended, s.down);
  } else {
    headless_window_event(s.message, s.wparam, s.lparam);
  }
}

void schedule(uint32_t due_ms, const Scripted& s) {
  uintptr_t key;
  {
    // The entry goes into the map before the clock learns its key, so the callback finds it
    // however soon it fires.
    std::lock_guard lock(g_script_mu);
    key = g_script_next++;
    g_script.emplace(key, s);
  }
  clock_schedule(due_ms, run_scripted, reinterpret_cast<void*>(key));
}

}  // namespace

namespace detail {
const WindowBackendOps& headless_window_ops() { return kOps; }
}  // namespace detail

// A zero handle means there is no window; the input calls then return false and leave the key and
// button state alone.
WindowHandle headless_target() { return detail::newest_window(); }

bool headless_key(uint8_t scan, bool extended, bool down) {
  WindowHandle h = headless_target();
  if (h == 0) return false;
  // Keeps the index within the 128 columns: 0x9E becomes 0x1E, and only the down argument tells
  // press from release.
  scan &= 0x7F;
  bool was_down, alt;
  {
    std::lock_guard lock(g_input_mu);
    was_down = g_keys[extended][scan];
    g_keys[extended][scan] = down;
    alt = g_keys[0][0x38] || g_keys[1][0x38];
  }
  uint8_t vk = vk_from_scan(scan, extended, lock_key_state(1));
  // With Alt held (and for Alt itself) a PC reports system-key messages.
  uint32_t msg = down ? (alt ? wm::syskeydown : wm::keydown) : (alt || vk == 0x12 ? wm::syskeyup : wm::keyup);
  return detail::queue_post(h, WindowMsg{h, msg, vk, key_lparam(scan, extended, down, 1, was_down, alt)});
}

bool headless_key_tap(uint8_t scan, bool extended) {
  return headless_key(scan, extended, true) && headless_key(scan, extended, false);
}

bool headless_mouse(int32_t x, int32_t y, uint32_t buttons, bool double_click) {
  WindowHandle h = headless_target();
  if (h == 0) return false;
  uint32_t old;
  {
    std::lock_guard lock(g_input_mu);
    old = g_buttons;
    g_buttons = buttons;
  }
  detail::record_set_cursor(h, x, y);
  // y fills the high half and x the low; the masks keep a negative x out of y's half, so x = -1, y
  // = 2 gives 0x0002FFFF.
  uint32_t lp = (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
  struct Button {
    uint32_t bit, down, up, dbl;
  };
  static constexpr Button kButtons[] = {
      {mk_lbutton, wm::lbuttondown, wm::lbuttonup, wm::lbuttondblclk},
      {mk_rbutton, wm::rbuttondown, wm::rbuttonup, wm::rbuttondblclk},
      {mk_mbutton, wm::mbuttondown, wm::mbuttonup, wm::mbuttondblclk},
  };
  bool any = false;
  for (const Button& b : kButtons) {
    bool was = old & b.bit, now = buttons & b.bit;
    // buttons is the whole held set, so only differences post: going from left to right held sends
    // left up, then right down, both carrying the new set. With no difference the call becomes a
    // move.
    if (was == now) continue;
    any = true;
    uint32_t msg = now ? (double_click ? b.dbl : b.down) : b.up;
    if (!detail::queue_post(h, WindowMsg{h, msg, buttons, lp})) return false;
  }
  if (!any) return detail::queue_post(h, WindowMsg{h, wm::mousemove, buttons, lp});
  return true;
}

bool headless_window_event(uint32_t message, uint32_t wparam, uint32_t lparam) {
  WindowHandle h = headless_target();
  if (h == 0) return false;
  if (message == wm::killfocus) {
    // Keys held when the focus goes are not reported released; forget them.
    std::lock_guard lock(g_input_mu);
    for (auto& row : g_keys) {
      for (bool& k : row) k = false;
    }
  }
  return detail::queue_post(h, WindowMsg{h, message, wparam, lparam});
}

void headless_at(uint32_t due_ms, uint32_t message, uint32_t wparam, uint32_t lparam) {
  schedule(due_ms, Scripted{message, wparam, lparam, false, 0, false, false});
}

void headless_key_at(uint32_t due_ms, uint8_t scan, bool extended, bool down) {
  schedule(due_ms, Scripted{0, 0, 0, true, scan, extended, down});
}

void headless_mouse_at(uint32_t due_ms, int32_t x, int32_t y, uint32_t buttons) {
  Scripted s{0, 0, 0, false, 0, false, false};
  s.is_mouse = true;
  s.x = x;
  s.y = y;
  s.buttons = buttons;
  schedule(due_ms, s);
}

bool headless_script_pending() {
  std::lock_guard lock(g_script_mu);
  // An entry leaves the map before its replay, so this can turn false just before the last message
  // is posted. Entries whose callbacks were dropped keep it true.
  return !g_script.empty();
}

void headless_joystick_set(int id, const JoystickInfo& info, const JoystickState& state) {
  detail::joystick_store_set(id, info, state);
}

void headless_joystick_unplug(int id) { detail::joystick_store_unplug(id); }

void headless_joystick_clear() { detail::joystick_store_clear(); }

void headless_screen_size(int32_t width, int32_t height) {
  g_screen_w.store(width);
  g_screen_h.store(height);
}

}  // namespace plat
