/*
 * Keeps a record for each window, holding its message queue and its last known geometry, and
 * passes window operations on to a backend's table of functions. A handle is looked up under the
 * registry lock, which is then dropped; the work goes on under the record's own lock. Messages
 * enter through queue_post or window_post and leave through get_message, with the record's
 * condition variable waking both readers and window_wait_idle. Destroying a window keeps its
 * record so that the last messages can be read; only window_release removes it. Joystick slots,
 * key translation and the single-instance lock stand beside this and have their own state.
 */
#include "platform/window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend.h"
#include "platform/window_backend.h"

namespace plat {
namespace detail {
namespace {

// The fields change under mu, apart from ops, which is set before the record is shared. Records
// are held by shared_ptr, so a thread still blocked on cv keeps its record valid after
// window_release has taken it out of the registry.
struct WindowRecord {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<WindowMsg> queue;
  bool alive = true;       // platform window exists
  bool released = false;   // taken out of the registry: no more messages
  bool reading = false;    // a message has been handed out and not yet finished
  bool waiting = false;    // the reader is blocked in window_get_message
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t cursor_x = 0, cursor_y = 0;
  bool visible = true;
  // Fixed at creation, so a window keeps the backend that made it whatever ops() would choose
  // later.
  const WindowBackendOps* ops = nullptr;
};

struct Registry {
  std::mutex mu;
  std::map<WindowHandle, std::shared_ptr<WindowRecord>> windows;
  // Never 0, because window_create returns 0 for failure.
  WindowHandle next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The returned pointer outlives the registry lock. The window may be destroyed or released
// meanwhile, so callers that care test alive again under the record's lock.
std::shared_ptr<WindowRecord> find(WindowHandle hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return nullptr;
  return it->second;
}

const WindowBackendOps& ops() {
#ifdef ZEBOR_HAVE_SDL
  if (backend_current() == Backend::sdl) return sdl_window_ops();
#endif
  return headless_window_ops();
}

struct JoystickSlot {
  bool connected = false;
  JoystickInfo info;
  JoystickState state;
};

struct JoystickStore {
  std::mutex mu;
  std::array<JoystickSlot, joystick_max> slots;
};

JoystickStore& joysticks() {
  static JoystickStore s;
  return s;
}

std::array<std::atomic<bool>, 3> g_lock_keys{};
std::atomic<bool> g_cursor_shown{true};
std::atomic<bool> g_screensaver{true};

std::mutex g_lockdir_mu;
std::string g_lockdir;

}  // namespace

// Does not look at alive, unlike window_post: a destroyed window still takes messages here until
// it is released.
bool queue_post(WindowHandle hwnd, const WindowMsg& msg, bool at_head) {
  auto rec = find(hwnd);
  if (!rec) return false;
  {
    std::lock_guard lock(rec->mu);
    WindowMsg m = msg;
    m.hwnd = hwnd;
    if (at_head) {
      rec->queue.push_front(m);
    } else {
      rec->queue.push_back(m);
    }
  }
  // Notified after the lock is dropped, so the woken thread can take it at once. notify_all is
  // needed because a reader and window_wait_idle may both wait on the same cv.
  rec->cv.notify_all();
  return true;
}

void record_set_rect(WindowHandle hwnd, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto rec = find(hwnd);
  if (!rec) return;
  std::lock_guard lock(rec->mu);
  rec->x = x;
  rec->y = y;
  rec->width = width;
  rec->height = height;
}

bool record_rect(WindowHandle hwnd, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::lock_guard lock(rec->mu);
  x = rec->x;
  y = rec->y;
  width = rec->width;
  height = rec->height;
  return true;
}

void record_set_cursor(WindowHandle hwnd, int32_t x, int32_t y) {
  auto rec = find(hwnd);
  if (!rec) return;
  std::lock_guard lock(rec->mu);
  rec->cursor_x = x;
  rec->cursor_y = y;
}

WindowHandle newest_window() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  // Handles are given out in rising order, so walking the map backwards meets the newest first.
  // Destroyed windows that are not yet released are passed over.
  for (auto it = r.windows.rbegin(); it != r.windows.rend(); ++it) {
    std::lock_guard wl(it->second->mu);
    if (it->second->alive) return it->first;
  }
  return 0;
}

void joystick_store_set(int id, const JoystickInfo& info, const JoystickState& state) {
  if (id < 0 || id >= joystick_max) return;
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  s.slots[id] = JoystickSlot{true, info, state};
}

void joystick_store_update(int id, const JoystickState& state) {
  if (id < 0 || id >= joystick_max) return;
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  // A state for an unplugged slot is dropped; only joystick_store_set connects one.
  if (s.slots[id].connected) s.slots[id].state = state;
}

void joystick_store_unplug(int id) {
  if (id < 0 || id >= joystick_max) return;
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  // The old info and state stay in the slot, but the readers test connected first and so do not
  // return them.
  s.slots[id].connected = false;
}

void joystick_store_clear() {
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  s.slots = {};
}

}  // namespace detail

using namespace detail;

WindowHandle window_create(const WindowParams& params) {
  const WindowBackendOps& o = ops();
  auto rec = std::make_shared<WindowRecord>();
  rec->ops = &o;
  rec->x = params.x;
  rec->y = params.y;
  rec->width = params.width;
  rec->height = params.height;
  WindowHandle h = 0;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    h = r.next++;
    if (r.next == 0) r.next = 1;
    // Registered before the backend creates the window, so that messages or rectangles it reports
    // from inside create already find a record.
    r.windows.emplace(h, rec);
  }
  // Called with no lock held: queue_post and record_set_rect take the registry lock through find,
  // and a std::mutex cannot be taken twice by one thread.
  if (!o.create(h, params)) {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    r.windows.erase(h);
    return 0;
  }
  return h;
}

bool window_destroy(WindowHandle hwnd) {
  auto rec = find(hwnd);
  if (!rec) return false;
  {
    std::lock_guard lock(rec->mu);
    if (!rec->alive) return false;
    // Cleared under the same lock as the test, so of two threads destroying the window only one
    // gets to the backend; the other returns false.
    rec->alive = false;
  }
  rec->ops->destroy(hwnd);
  {
    std::lock_guard lock(rec->mu);
    // Pushed directly because window_post refuses once alive is false. It lands behind the
    // messages already queued, so the reader handles those first.
    rec->queue.push_back(WindowMsg{hwnd, wm::destroy, 0, 0});
  }
  rec->cv.notify_all();
  return true;
}

void window_release(WindowHandle hwnd) {
  std::shared_ptr<WindowRecord> rec;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return;
    rec = it->second;
    // With the handle gone, new look-ups fail; from here only threads that already hold the record
    // can reach it.
    r.windows.erase(it);
  }
  if (rec->alive) rec->ops->destroy(hwnd);
  {
    std::lock_guard lock(rec->mu);
    rec->alive = false;
    // A reader blocked in get_message sees the empty queue together with this flag and returns
    // false instead of waiting on.
    rec->released = true;
    rec->reading = false;
    rec->queue.clear();
  }
  rec->cv.notify_all();
}

bool window_exists(WindowHandle hwnd) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::lock_guard lock(rec->mu);
  return rec->alive;
}

bool window_post(WindowHandle hwnd, uint32_t message, uint32_t wparam, uint32_t lparam) {
  auto rec = find(hwnd);
  if (!rec) return false;
  {
    std::lock_guard lock(rec->mu);
    if (!rec->alive) return false;
    rec->queue.push_back(WindowMsg{hwnd, message, wparam, lparam});
  }
  rec->cv.notify_all();
  return true;
}

bool window_post_quit(WindowHandle hwnd) {
  // Goes through queue_post so that the quit message still reaches a window that has been
  // destroyed but not released.
  return queue_post(hwnd, WindowMsg{hwnd, wm::quit, 0, 0});
}

namespace {

// Shared by the blocking and the timed read. Queued messages are handed out first; false comes
// only with an empty queue, when the record is released or the time is up, and out is then
// unchanged.
bool get_message(WindowHandle hwnd, WindowMsg& out, bool timed, uint32_t timeout_ms) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::unique_lock lock(rec->mu);
  // Coming back for a message means the previous one has been handled.
  rec->reading = false;
  rec->waiting = true;
  // Wakes window_wait_idle, whose condition may have just become true through the two flags above.
  rec->cv.notify_all();
  // One fixed deadline for the whole loop, so wake-ups that bring no message do not lengthen the
  // wait. A timeout of 0 works as a plain check of the queue.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (rec->queue.empty()) {
    // The record's own flag, not a registry look-up: the registry lock is
    // never taken while a record's lock is held (newest_window takes them in
    // the other order).
    if (rec->released) {
      rec->waiting = false;
      return false;
    }
    if (timed) {
      // The queue is tested again because a message can arrive just as the time runs out; it is
      // then delivered rather than reported as a timeout.
      if (rec->cv.wait_until(lock, deadline) == std::cv_status::timeout && rec->queue.empty()) {
        rec->waiting = false;
        return false;
      }
    } else {
      rec->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
  }
  out = rec->queue.front();
  rec->queue.pop_front();
  rec->waiting = false;
  // Stays set until this window's next read, which is what tells window_wait_idle that the message
  // is still being handled.
  rec->reading = true;
  return true;
}

}  // namespace

bool window_get_message(WindowHandle hwnd, WindowMsg& out) {
  return get_message(hwnd, out, false, 0);
}

bool window_get_message_timeout(WindowHandle hwnd, WindowMsg& out, uint32_t timeout_ms) {
  return get_message(hwnd, out, true, timeout_ms);
}

bool window_wait_idle(WindowHandle hwnd, uint32_t timeout_ms) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::unique_lock lock(rec->mu);
  // An empty queue is not enough: the last message may still be in work and may post more. Idle
  // means that the reader has come back and is blocked with nothing to read. False when that does
  // not happen in time.
  return rec->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return rec->queue.empty() && !rec->reading && rec->waiting;
  });
}

namespace {

// Characters of a US keyboard for the virtual keys that give one.
char vk_char(uint8_t vk, bool shift, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and Caps Lock cancel each other out: with both on, 'A' (65) gives 65 + 32 = 97, 'a'.
    // Caps Lock affects letters only.
    bool upper = shift != caps;
    return static_cast<char>(upper ? vk : vk + 32);
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, so '0' comes first: Shift with '2' picks the third character, '@'.
    static constexpr char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : static_cast<char>(vk);
  }
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char>('0' + vk - 0x60);
  struct Punct {
    uint8_t vk;
    char plain, shifted;
  };
  static constexpr Punct punct[] = {
      {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
      {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
      {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0x20, ' ', ' '},
      {0x08, 8, 8}, {0x09, 9, 9}, {0x0D, 13, 13}, {0x1B, 27, 27},
      {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'}, {0x6E, '.', '.'}, {0x6F, '/', '/'},
  };
  for (const Punct& p : punct) {
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  }
  return 0;
}

// Shift state for window_translate: the backends' key messages pass through
// here in order on the window thread.
std::atomic<int> g_shift_down{0};

}  // namespace

// Turns a key press into a character message and keeps track of Shift on the way. It has to see
// each key message, releases included, in the order of the queue, or the Shift state goes stale.
// True only when a character was queued.
bool window_translate(const WindowMsg& msg) {
  if (msg.message == wm::keyup || msg.message == wm::syskeyup) {
    if (msg.wparam == 0x10) g_shift_down.store(0);
    return false;
  }
  if (msg.message != wm::keydown && msg.message != wm::syskeydown) return false;
  if (msg.wparam == 0x10) {
    g_shift_down.store(1);
    return false;
  }
  char c = vk_char(static_cast<uint8_t>(msg.wparam), g_shift_down.load() != 0, lock_key_state(0));
  if (c == 0) return false;
  WindowMsg ch{msg.hwnd, wm::character, static_cast<uint8_t>(c), msg.lparam};
  // Put at the head so that the character is read right after its key press, before keys that were
  // typed ahead.
  return queue_post(msg.hwnd, ch, true);
}

bool window_set_rect(WindowHandle hwnd, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto rec = find(hwnd);
  if (!rec || !rec->ops->set_rect(hwnd, x, y, width, height)) return false;
  // Recorded only once the backend has accepted the change, so a refused one leaves the old
  // rectangle.
  record_set_rect(hwnd, x, y, width, height);
  return true;
}

bool window_client_rect(WindowHandle hwnd, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  return record_rect(hwnd, x, y, width, height);
}

void window_raise(WindowHandle hwnd) {
  auto rec = find(hwnd);
  if (rec) rec->ops->raise(hwnd);
}

bool window_show(WindowHandle hwnd, bool shown) {
  auto rec = find(hwnd);
  if (!rec) return false;
  // The backend is called before the record is locked, since it may call back into functions that
  // take this lock.
  rec->ops->show(hwnd, shown);
  std::lock_guard lock(rec->mu);
  rec->visible = shown;
  return true;
}

bool window_visible(WindowHandle hwnd) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::lock_guard lock(rec->mu);
  return rec->visible;
}

void screen_size(int32_t& width, int32_t& height) { ops().screen_size(width, height); }

bool window_set_cursor_pos(WindowHandle hwnd, int32_t x, int32_t y) {
  auto rec = find(hwnd);
  if (!rec) return false;
  record_set_cursor(hwnd, x, y);
  return rec->ops->set_cursor_pos(hwnd, x, y);
}

bool window_cursor_pos(WindowHandle hwnd, int32_t& x, int32_t& y) {
  auto rec = find(hwnd);
  if (!rec) return false;
  std::lock_guard lock(rec->mu);
  x = rec->cursor_x;
  y = rec->cursor_y;
  return true;
}

void cursor_show(bool shown) {
  g_cursor_shown.store(shown);
  ops().cursor_show(shown);
}

bool cursor_shown() { return g_cursor_shown.load(); }

void screensaver_enable(bool enabled) {
  g_screensaver.store(enabled);
  ops().screensaver_enable(enabled);
}

bool screensaver_enabled() { return g_screensaver.load(); }

bool lock_key_state(int which) {
  if (which < 0 || which > 2) return false;
  return g_lock_keys[which].load();
}

void set_lock_key_state(int which, bool on) {
  if (which < 0 || which > 2) return;
  g_lock_keys[which].store(on);
}

void instance_lock_dir(const std::string& dir) {
  std::lock_guard lock(g_lockdir_mu);
  g_lockdir = dir;
}

int instance_lock(const std::string& name) {
  std::string dir;
  {
    std::lock_guard lock(g_lockdir_mu);
    // Copied so that the file work below runs without the lock.
    dir = g_lockdir;
  }
  if (dir.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    dir = (run && *run) ? run : "/tmp";
  }
  // Only plain characters of the name reach the file system.
  std::string safe;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    safe += ok ? c : '_';
    // Bounds the length of the file name.
    if (safe.size() >= 64) break;
  }
  if (safe.empty()) safe = "zebor";
  // The user id keeps users apart in a shared directory such as /tmp: "zebor" for user 1000 gives
  // /tmp/zebor-1000.lock.
  std::string path = dir + "/" + safe + "-" + std::to_string(getuid()) + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // flock() locks belong to the open file description: a second open of the
  // same file, in this process or another, cannot take it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // 0 says that the lock was not obtained, -1 above that the file could not be opened.
    return 0;
  }
  // Shifted by one because descriptor 0 is valid but 0 already means refused; instance_unlock
  // takes the one off again.
  return fd + 1;
}

void instance_unlock(int handle) {
  if (handle <= 0) return;
  ::flock(handle - 1, LOCK_UN);
  ::close(handle - 1);
}

int joystick_count() {
  // Runs before the lock is taken, because the joystick_store functions, through which a backend
  // reports devices, lock the same mutex.
  ops().joystick_refresh();
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  int count = 0;
  for (int i = 0; i < joystick_max; ++i) {
    // The highest connected slot plus one, not the number of devices: slots 0 and 2 give 3. A
    // caller can loop over all ids below it but must expect joystick_info to fail for gaps.
    if (s.slots[i].connected) count = i + 1;
  }
  return count;
}

bool joystick_info(int id, JoystickInfo& out) {
  if (id < 0 || id >= joystick_max) return false;
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  if (!s.slots[id].connected) return false;
  out = s.slots[id].info;
  return true;
}

bool joystick_poll(int id, JoystickState& out) {
  if (id < 0 || id >= joystick_max) return false;
  JoystickStore& s = joysticks();
  std::lock_guard lock(s.mu);
  if (!s.slots[id].connected) return false;
  // The state last stored by the backend; no device is asked here.
  out = s.slots[id].state;
  return true;
}

// ---- Keyboard layout -------------------------------------------------------

uint8_t vk_from_scan(uint8_t scan, bool extended, bool numlock) {
  // Extended keys reuse the scan codes of other keys, so they need their own table: 0x48 is the up
  // arrow (0x26) here, whatever Num Lock says, but keypad 8 without the flag. 0 means no virtual
  // key.
  if (extended) {
    switch (scan) {
      case 0x1C: return 0x0D;  // keypad Enter
      case 0x1D: return 0x11;  // right Ctrl
      case 0x35: return 0x6F;  // keypad /
      case 0x37: return 0x2C;  // Print Screen
      case 0x38: return 0x12;  // right Alt
      case 0x45: return 0x90;  // Num Lock
      case 0x47: return 0x24;
      case 0x48: return 0x26;
      case 0x49: return 0x21;
      case 0x4B: return 0x25;
      case 0x4D: return 0x27;
      case 0x4F: return 0x23;
      case 0x50: return 0x28;
      case 0x51: return 0x22;
      case 0x52: return 0x2D;
      case 0x53: return 0x2E;
      case 0x5B: return 0x5B;
      case 0x5C: return 0x5C;
      case 0x5D: return 0x5D;
      default: return 0;
    }
  }
  // Keypad 7 8 9 - 4 5 6 + 1 2 3 0 . (scan codes 0x47..0x53).
  static constexpr uint8_t pad_digits[13] = {0x67, 0x68, 0x69, 0x6D, 0x64, 0x65, 0x66,
                                             0x6B, 0x61, 0x62, 0x63, 0x60, 0x6E};
  static constexpr uint8_t pad_nav[13] = {0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27,
                                          0x6B, 0x23, 0x28, 0x22, 0x2D, 0x2E};
  // Both tables start at scan code 0x47. 0x48 is entry 1: 0x68 (keypad 8) with Num Lock, 0x26 (up)
  // without. Minus and plus are the same in both.
  if (scan >= 0x47 && scan <= 0x53) return numlock ? pad_digits[scan - 0x47] : pad_nav[scan - 0x47];
  // Indexed by scan code: 0x1E, entry 30, is 'A'. The entries for 0x47 to 0x53 are 0 because the
  // keypad line above has already returned for them.
  static constexpr uint8_t main_keys[0x59] = {
      0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09,
      'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',
      'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',
      'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,
      0x75, 0x76, 0x77, 0x78, 0x79, 0x13, 0x91, 0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0xE2, 0x7A, 0x7B,
  };
  if (scan < sizeof(main_keys)) return main_keys[scan];
  return 0;
}

// Packs the key data as Win32 key messages carry it: repeat count in bits 0 to 15, scan code from
// 16, flags above. Scan 0x1E with repeat 1 gives 0x001E0001 when first pressed and 0xC01E0001 when
// released.
uint32_t key_lparam(uint8_t scan, bool extended, bool down, uint16_t repeat, bool was_down, bool alt) {
  uint32_t lp = repeat;
  lp |= static_cast<uint32_t>(scan & 0x7F) << 16;
  if (extended) lp |= 1u << 24;
  if (alt) lp |= 1u << 29;
  // A key being released must have been down, so this bit is set on release whatever was_down
  // says.
  if (was_down || !down) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  return lp;
}

}  // namespace plat
