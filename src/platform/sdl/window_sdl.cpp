// SDL2 windows. One private video thread makes every SDL video call: it
// creates and destroys the windows on request, waits for SDL events and turns
// them into window messages on the queue of the window they belong to, and
// keeps the joystick snapshots current.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/window.h"
#include "platform/window_backend.h"

namespace plat {
namespace {

// One SDL window as the video thread keeps it. The renderer and texture stay null until
// draw_pending_frame first needs them. client_w and client_h are the size the program asked for,
// which may differ from the real window size. A 640x480 client may be shown in a 1280x960 window,
// and mouse positions are converted between the two.
struct SdlWin {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t texture_w = 0;
  int32_t texture_h = 0;
  int32_t client_w = 640;
  int32_t client_h = 480;
};

// A job for the video thread. It lives on the stack of the on_video caller, so the video thread
// must not touch it once done is set: the caller may then return at any moment.
struct Request {
  std::function<void()> fn;
  bool done = false;
};

// State shared by the video thread and its callers. mu guards the flags, the request queue and the
// pending frame; cv reports both the end of start-up and finished requests.
struct SdlState {
  std::mutex mu;
  std::condition_variable cv;
  std::thread thread;
  bool started = false;
  bool ready = false;   // the thread finished its start-up
  bool ok = false;      // SDL video is up
  bool stop = false;
  std::deque<Request*> requests;
  // The SDL event type registered for wake-ups; 0 while there is none, which turns wake into a
  // no-op.
  uint32_t wake_type = 0;
  // Video-thread data (touched only there, or under mu for look-ups).
  std::map<WindowHandle, SdlWin> wins;
  // The index is the joystick id used by the joystick store, and null marks a free slot.
  std::array<SDL_Joystick*, joystick_max> joys{};
  // The newest presented frame not drawn yet (under mu).
  std::vector<uint32_t> frame;
  int32_t frame_w = 0;
  int32_t frame_h = 0;
  bool frame_pending = false;

  // Joins the thread when the static state is destroyed; destroying a std::thread that is still
  // joinable would end the process.
  ~SdlState() { shutdown(); }
  // Stops the video thread and returns the flags to their first state, so a later start_video can
  // start a new thread. It must not run on the video thread, which would then try to join itself.
  void shutdown() {
    {
      std::lock_guard lock(mu);
      if (!started) return;
      stop = true;
    }
    // Called with mu released, because the video thread needs mu to see stop and to finish its
    // last requests.
    wake();
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mu);
    started = ready = ok = stop = false;
    wake_type = 0;
  }
  // Cuts short the video thread's wait for events. The event carries no data: handle_event ignores
  // its type, and the loop then looks at the requests and the pending frame. A lost wake-up costs
  // at most the loop's 10 ms timeout.
  void wake() {
    if (wake_type == 0) return;
    SDL_Event ev{};
    ev.type = wake_type;
    SDL_PushEvent(&ev);
  }
};

// Built on first use; the language makes this initialisation safe when several threads arrive
// together.
SdlState& st() {
  static SdlState s;
  return s;
}

// ---- Scan codes ------------------------------------------------------------

struct ScanMap {
  uint8_t scan;
  bool extended;
};

// Translates SDL's key positions to PC set 1 scan codes. The extended flag separates keys that
// share a code: 0x1C is Return without it and keypad Enter with it. Scan 0 means no mapping, and
// handle_event drops such keys.
ScanMap set1_from_sdl(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // Set 1 numbers the keys by their rows on the keyboard and not by the alphabet, so letters
    // need a table indexed from A. For example, B has index 1 and gives 0x30.
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return {letters[sc - SDL_SCANCODE_A], false};
  }
  // SDL orders the digits 1 to 9 and then 0, as set 1 does. Key 1 gives 0x02, and key 0, at offset
  // 9, gives 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    return {static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false};
  }
  // F1 to F10 are contiguous, 0x3B to 0x44. F11 and F12 lie elsewhere in set 1 and have their own
  // cases below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    return {static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false};
  }
  switch (sc) {
    case SDL_SCANCODE_RETURN: return {0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
    case SDL_SCANCODE_TAB: return {0x0F, false};
    case SDL_SCANCODE_SPACE: return {0x39, false};
    case SDL_SCANCODE_MINUS: return {0x0C, false};
    case SDL_SCANCODE_EQUALS: return {0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {0x2B, false};
    case SDL_SCANCODE_NONUSHASH: return {0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
    case SDL_SCANCODE_GRAVE: return {0x29, false};
    case SDL_SCANCODE_COMMA: return {0x33, false};
    case SDL_SCANCODE_PERIOD: return {0x34, false};
    case SDL_SCANCODE_SLASH: return {0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
    case SDL_SCANCODE_F11: return {0x57, false};
    case SDL_SCANCODE_F12: return {0x58, false};
    case SDL_SCANCODE_PRINTSCREEN: return {0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
    // Pause and Num Lock share 0x45; only the extended flag tells them apart.
    case SDL_SCANCODE_PAUSE: return {0x45, false};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, true};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    case SDL_SCANCODE_KP_1: return {0x4F, false};
    case SDL_SCANCODE_KP_2: return {0x50, false};
    case SDL_SCANCODE_KP_3: return {0x51, false};
    case SDL_SCANCODE_KP_4: return {0x4B, false};
    case SDL_SCANCODE_KP_5: return {0x4C, false};
    case SDL_SCANCODE_KP_6: return {0x4D, false};
    case SDL_SCANCODE_KP_7: return {0x47, false};
    case SDL_SCANCODE_KP_8: return {0x48, false};
    case SDL_SCANCODE_KP_9: return {0x49, false};
    case SDL_SCANCODE_KP_0: return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false};
    case SDL_SCANCODE_APPLICATION: return {0x5D, true};
    case SDL_SCANCODE_LCTRL: return {0x1D, false};
    case SDL_SCANCODE_LSHIFT: return {0x2A, false};
    case SDL_SCANCODE_LALT: return {0x38, false};
    case SDL_SCANCODE_LGUI: return {0x5B, true};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_RSHIFT: return {0x36, false};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_RGUI: return {0x5C, true};
    default: return {0, false};
  }
}

// ---- Video thread ----------------------------------------------------------

WindowHandle handle_of(SdlState& s, uint32_t window_id) {
  // Returns 0 when no window has the id, for instance when an event arrives after its window was
  // destroyed. post drops messages for handle 0.
  for (auto& [h, w] : s.wins) {
    if (w.window && SDL_GetWindowID(w.window) == window_id) return h;
  }
  return 0;
}

void post(WindowHandle h, uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (h != 0) detail::queue_post(h, WindowMsg{h, message, wparam, lparam});
}

// Window pixels to client pixels (the window may be scaled or resized).
void to_client(SdlState& s, WindowHandle h, int32_t& x, int32_t& y) {
  auto it = s.wins.find(h);
  if (it == s.wins.end() || !it->second.window) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(it->second.window, &ww, &wh);
  // Scales by client size over window size. With a 640-wide client in a 1280-wide window, x = 500
  // becomes 500 * 640 / 1280 = 250. The product is taken in 64 bits so that it cannot overflow,
  // and a zero window size leaves the coordinate as it is.
  if (ww > 0) x = static_cast<int32_t>(static_cast<int64_t>(x) * it->second.client_w / ww);
  if (wh > 0) y = static_cast<int32_t>(static_cast<int64_t>(y) * it->second.client_h / wh);
}

uint32_t mouse_buttons(uint32_t sdl_state) {
  uint32_t b = 0;
  if (sdl_state & SDL_BUTTON_LMASK) b |= mk_lbutton;
  if (sdl_state & SDL_BUTTON_RMASK) b |= mk_rbutton;
  if (sdl_state & SDL_BUTTON_MMASK) b |= mk_mbutton;
  return b;
}

// Hat directions become hundredths of a degree, clockwise from up: right is 90 degrees, so 9000.
// Centred, or any other combination, gives the centred value.
uint32_t pov_from_hat(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return joystick_pov_centred;
  }
}

// Takes a snapshot of one joystick. Buttons stop at 32, the bits of the mask, and axes stop at 6.
JoystickState read_joystick(SDL_Joystick* j) {
  JoystickState js;
  int nb = std::min(SDL_JoystickNumButtons(j), 32);
  for (int b = 0; b < nb; ++b) {
    if (SDL_JoystickGetButton(j, b)) js.buttons |= 1u << b;
  }
  int na = std::min(SDL_JoystickNumAxes(j), 6);
  for (int a = 0; a < na; ++a) {
    // Shifts SDL's signed range of -32768..32767 to 0..65535, so a centred axis reads 32768. The
    // sum is made in 32 bits because it does not fit in 16.
    js.axis[a] = static_cast<uint32_t>(static_cast<int32_t>(SDL_JoystickGetAxis(j, a)) + 32768);
  }
  if (SDL_JoystickNumHats(j) > 0) js.pov = pov_from_hat(SDL_JoystickGetHat(j, 0));
  return js;
}

// Opens the device and gives it the first free slot, whose index becomes its id. When every slot
// is taken the device is closed again. The argument is SDL's device index, whereas
// joystick_removed receives an instance id.
void joystick_added(SdlState& s, int device) {
  SDL_Joystick* j = SDL_JoystickOpen(device);
  if (!j) return;
  for (int id = 0; id < joystick_max; ++id) {
    if (s.joys[id] == j) return;
  }
  for (int id = 0; id < joystick_max; ++id) {
    if (s.joys[id]) continue;
    s.joys[id] = j;
    JoystickInfo info;
    const char* name = SDL_JoystickName(j);
    info.name = name ? name : "Joystick";
    info.buttons = SDL_JoystickNumButtons(j);
    int na = SDL_JoystickNumAxes(j);
    for (int a = 0; a < std::min(na, 6); ++a) info.axes |= 1u << a;
    // Bits 0 to 5 stand for the axes and bit 6 for a hat. Four axes and a hat give 0x0F | 0x40 =
    // 0x4F.
    if (SDL_JoystickNumHats(j) > 0) info.axes |= 0x40;
    detail::joystick_store_set(id, info, read_joystick(j));
    return;
  }
  SDL_JoystickClose(j);
}

// Finds the slot by instance id, which stays with an opened joystick while device indexes can
// shift. The other joysticks keep their slots, so their ids do not change.
void joystick_removed(SdlState& s, SDL_JoystickID instance) {
  for (int id = 0; id < joystick_max; ++id) {
    if (s.joys[id] && SDL_JoystickInstanceID(s.joys[id]) == instance) {
      SDL_JoystickClose(s.joys[id]);
      s.joys[id] = nullptr;
      detail::joystick_store_unplug(id);
    }
  }
}

// Turns one SDL event into window messages or joystick changes. It runs on the video thread and
// may read wins and joys without a lock.
void handle_event(SdlState& s, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowHandle h = handle_of(s, ev.key.windowID);
      // A key event that names none of our windows goes to the newest window instead of being
      // lost.
      if (h == 0) h = detail::newest_window();
      ScanMap m = set1_from_sdl(ev.key.keysym.scancode);
      if (m.scan == 0) break;
      bool down = ev.type == SDL_KEYDOWN;
      bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
      uint8_t vk = vk_from_scan(m.scan, m.extended, lock_key_state(1));
      // Keys pressed or released while Alt is held use the system variants of the messages.
      uint32_t msg = down ? (alt ? wm::syskeydown : wm::keydown) : (alt ? wm::syskeyup : wm::keyup);
      post(h, msg, vk, key_lparam(m.scan, m.extended, down, 1, ev.key.repeat != 0, alt));
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowHandle h = handle_of(s, ev.motion.windowID);
      int32_t x = ev.motion.x, y = ev.motion.y;
      to_client(s, h, x, y);
      // The recorded cursor uses client coordinates, so it must follow to_client.
      detail::record_set_cursor(h, x, y);
      // Packs y into the high and x into the low 16 bits: x = 100, y = 50 gives 0x00320064. The
      // masks keep a negative coordinate from spilling into the other half; -1 becomes 0xFFFF.
      post(h, wm::mousemove, mouse_buttons(ev.motion.state),
           (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      WindowHandle h = handle_of(s, ev.button.windowID);
      int32_t x = ev.button.x, y = ev.button.y;
      to_client(s, h, x, y);
      bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      // A repeated press sends the double-click message in place of the plain press, not in
      // addition to it. Releases have one form only.
      bool dbl = down && ev.button.clicks >= 2;
      uint32_t msg = 0;
      switch (ev.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? (dbl ? wm::lbuttondblclk : wm::lbuttondown) : wm::lbuttonup; break;
        case SDL_BUTTON_RIGHT: msg = down ? (dbl ? wm::rbuttondblclk : wm::rbuttondown) : wm::rbuttonup; break;
        case SDL_BUTTON_MIDDLE: msg = down ? (dbl ? wm::mbuttondblclk : wm::mbuttondown) : wm::mbuttonup; break;
        default: break;
      }
      if (msg == 0) break;
      // The button mask is SDL's state at the time of handling; the two null pointers decline the
      // cursor position.
      post(h, msg, mouse_buttons(SDL_GetMouseState(nullptr, nullptr)),
           (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
      break;
    }
    case SDL_WINDOWEVENT: {
      WindowHandle h = handle_of(s, ev.window.windowID);
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // On gaining focus the application is activated before the window gets the focus; on
          // losing it the two messages come in the reverse order.
          post(h, wm::activateapp, 1, 0);
          post(h, wm::setfocus, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          post(h, wm::killfocus, 0, 0);
          post(h, wm::activateapp, 0, 0);
          break;
        case SDL_WINDOWEVENT_CLOSE: post(h, wm::close, 0, 0); break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          auto it = s.wins.find(h);
          if (it != s.wins.end() && it->second.window) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(it->second.window, &x, &y);
            int32_t cx, cy, cw, ch;
            // Only the position comes from SDL. The recorded client size is written back
            // unchanged, because the real window size may be a scaled multiple of it.
            if (detail::record_rect(h, cx, cy, cw, ch)) detail::record_set_rect(h, x, y, cw, ch);
          }
          post(h, ev.window.event == SDL_WINDOWEVENT_MOVED ? wm::move : wm::size, 0, 0);
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED: post(h, wm::paint, 0, 0); break;
        default: break;
      }
      break;
    }
    case SDL_JOYDEVICEADDED: joystick_added(s, ev.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: joystick_removed(s, ev.jdevice.which); break;
    default: break;
  }
}

// The texture goes first, since destroying a renderer also frees its textures. Clearing the
// pointers makes a second call harmless.
void release_texture(SdlWin& w) {
  if (w.texture) SDL_DestroyTexture(w.texture);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  w.texture = nullptr;
  w.renderer = nullptr;
}

// Draws the pending frame, if any, into the newest window (video thread).
void draw_pending_frame(SdlState& s) {
  std::vector<uint32_t> frame;
  int32_t fw = 0, fh = 0;
  {
    // The pixels are swapped out under the lock and drawn after it is released, so
    // sdl_present_frame never waits for SDL to draw.
    std::lock_guard lock(s.mu);
    if (!s.frame_pending) return;
    s.frame_pending = false;
    frame.swap(s.frame);
    fw = s.frame_w;
    fh = s.frame_h;
  }
  // A frame without a window, or with fewer than width * height pixels, is dropped here; the size
  // check keeps SDL_UpdateTexture from reading past the buffer.
  if (s.wins.empty() || fw <= 0 || fh <= 0 || frame.size() < static_cast<size_t>(fw) * static_cast<size_t>(fh)) return;
  // The map is ordered by handle, so its last entry has the highest handle.
  SdlWin& w = s.wins.rbegin()->second;
  if (!w.window) return;
  if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (!w.renderer) return;
  // The texture is kept from frame to frame and rebuilt only when the frame size changes.
  if (!w.texture || w.texture_w != fw || w.texture_h != fh) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fw, fh);
    w.texture_w = fw;
    w.texture_h = fh;
  }
  if (!w.texture) return;
  // The pitch is in bytes at 4 per pixel: a 640-wide frame has rows of 2560 bytes.
  SDL_UpdateTexture(w.texture, nullptr, frame.data(), fw * 4);
  SDL_RenderClear(w.renderer);
  // Null rectangles stretch the whole frame over the whole window, whatever its size.
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

// The body of the video thread: it starts SDL, reports the result, then loops over events,
// joysticks, requests and the pending frame until stop. Windows and joysticks are released here
// too, so SDL video is used from this one thread throughout.
void video_thread() {
  SdlState& s = st();
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (ok) {
    // The result does not affect ok: windows can work without joysticks.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_JoystickEventState(SDL_ENABLE);
  }
  uint32_t wake = ok ? SDL_RegisterEvents(1) : 0;
  {
    std::lock_guard lock(s.mu);
    // SDL_RegisterEvents answers -1 when it has no event types left; that counts as a failed
    // start, since wake would have nothing to send.
    s.ok = ok && wake != static_cast<uint32_t>(-1);
    s.wake_type = s.ok ? wake : 0;
    s.ready = true;
  }
  s.cv.notify_all();
  if (!s.ok) return;
  for (;;) {
    SDL_Event ev;
    // The 10 ms limit keeps the joystick snapshots fresh even when no events arrive.
    if (SDL_WaitEventTimeout(&ev, 10)) {
      handle_event(s, ev);
      while (SDL_PollEvent(&ev)) handle_event(s, ev);
    }
    for (int id = 0; id < joystick_max; ++id) {
      if (s.joys[id]) detail::joystick_store_update(id, read_joystick(s.joys[id]));
    }
    std::deque<Request*> todo;
    bool stop;
    {
      // Requests and stop are read under one lock. on_video queues nothing once stop is set, so
      // every request accepted before it is in this or an earlier batch and gets run; no caller is
      // left waiting.
      std::lock_guard lock(s.mu);
      todo.swap(s.requests);
      stop = s.stop;
    }
    for (Request* r : todo) {
      // Runs without mu, so other threads can queue requests meanwhile and fn may take the lock
      // itself.
      r->fn();
      std::lock_guard lock(s.mu);
      r->done = true;
    }
    if (!todo.empty()) s.cv.notify_all();
    if (stop) break;
    draw_pending_frame(s);
  }
  // Windows and joysticks must be released before the SDL subsystems are shut down.
  for (auto& [h, w] : s.wins) {
    release_texture(w);
    if (w.window) SDL_DestroyWindow(w.window);
  }
  s.wins.clear();
  for (SDL_Joystick*& j : s.joys) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
}

// Starts the video thread on the first call and waits until its start-up has ended, well or badly.
// A failed start is remembered: later calls return false at once until shutdown has reset the
// flags.
bool start_video() {
  SdlState& s = st();
  std::unique_lock lock(s.mu);
  if (!s.started) {
    s.started = true;
    s.thread = std::thread(video_thread);
  }
  // The wait releases mu, which the new thread needs to set ready.
  s.cv.wait(lock, [&] { return s.ready; });
  return s.ok;
}

// Runs fn on the video thread and waits for it.
bool on_video(const std::function<void()>& fn) {
  // Must not be called from the video thread, which would wait for a request that only it can run.
  // Since the call returns after fn has run, fn may capture the caller's locals by reference.
  if (!start_video()) return false;
  SdlState& s = st();
  Request r{fn, false};
  {
    std::lock_guard lock(s.mu);
    if (s.stop) return false;
    s.requests.push_back(&r);
  }
  s.wake();
  std::unique_lock lock(s.mu);
  s.cv.wait(lock, [&] { return r.done; });
  return true;
}

// Picks a whole-number enlargement for small client sizes. A setting of 1 to 8 in the environment
// wins; text that is no number reads as 0 and is ignored.
int window_scale(int32_t w, int32_t h) {
  if (const char* env = std::getenv("ZEBOR_WINDOW_SCALE")) {
    int v = std::atoi(env);
    if (v >= 1 && v <= 8) return v;
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || w <= 0 || h <= 0) return 1;
  // At most nine tenths of the usable area is filled. With 2560x1400 usable and a 640x480 client,
  // 2304 / 640 = 3 and 1260 / 480 = 2, so the scale is 2. A client larger than that gives 0, which
  // the clamp raises to 1.
  int sx = usable.w * 9 / 10 / w, sy = usable.h * 9 / 10 / h;
  return std::clamp(std::min(sx, sy), 1, 3);
}

// Creates the window on the video thread. The result is false when video is unavailable or SDL
// refuses the window, and in neither case is an entry added to wins.
bool sdl_create(WindowHandle h, const WindowParams& p) {
  bool made = false;
  bool ran = on_video([&] {
    SdlState& s = st();
    uint32_t flags = SDL_WINDOW_SHOWN;
    int scale = 1;
    if (p.fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
      scale = window_scale(p.width, p.height);
      if (p.sizing_frame) flags |= SDL_WINDOW_RESIZABLE;
    }
    // A first window placed far off screen is centred by the caller later.
    int x = (p.x <= -8192 || p.y <= -8192) ? SDL_WINDOWPOS_CENTERED : p.x;
    // Either coordinate at or below -8192 centres the window on both axes.
    int y = (p.x <= -8192 || p.y <= -8192) ? SDL_WINDOWPOS_CENTERED : p.y;
    SDL_Window* w = SDL_CreateWindow(p.title.c_str(), x, y, p.width * scale, p.height * scale, flags);
    if (!w) return;
    SdlWin sw;
    sw.window = w;
    sw.client_w = p.width;
    sw.client_h = p.height;
    s.wins[h] = sw;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    // Records where SDL really put the window, together with the unscaled client size.
    detail::record_set_rect(h, wx, wy, p.width, p.height);
    made = true;
  });
  return ran && made;
}

void sdl_destroy(WindowHandle h) {
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(h);
    if (it == s.wins.end()) return;
    release_texture(it->second);
    if (it->second.window) SDL_DestroyWindow(it->second.window);
    s.wins.erase(it);
  });
}

// Stores the new client size in every case, as mouse scaling and later conversions depend on it. A
// full-screen window keeps its real size and place; the flag test covers desktop full screen too,
// since that mode includes the full-screen bit.
bool sdl_set_rect(WindowHandle h, int32_t x, int32_t y, int32_t width, int32_t height) {
  bool ok = false;
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(h);
    if (it == s.wins.end() || !it->second.window) return;
    it->second.client_w = width;
    it->second.client_h = height;
    if ((SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_FULLSCREEN) == 0) {
      int scale = window_scale(width, height);
      SDL_SetWindowSize(it->second.window, width * scale, height * scale);
      SDL_SetWindowPosition(it->second.window, x, y);
    }
    ok = true;
  });
  return ok;
}

void sdl_raise(WindowHandle h) {
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(h);
    if (it != s.wins.end() && it->second.window) {
      // Restoring comes first so that a minimised window is visible again before it is raised.
      SDL_RestoreWindow(it->second.window);
      SDL_RaiseWindow(it->second.window);
    }
  });
}

void sdl_show(WindowHandle h, bool shown) {
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(h);
    if (it == s.wins.end() || !it->second.window) return;
    if (shown) {
      SDL_ShowWindow(it->second.window);
    } else {
      SDL_HideWindow(it->second.window);
    }
  });
}

void sdl_screen_size(int32_t& width, int32_t& height) {
  // These values stand when video is unavailable or the desktop mode cannot be read.
  width = 640;
  height = 480;
  on_video([&] {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      width = mode.w;
      height = mode.h;
    }
  });
}

}  // namespace

namespace detail {
std::vector<VideoDisplay> sdl_video_displays() {
  std::vector<VideoDisplay> out;
  on_video([&] {
    // A negative count, SDL's answer on failure, skips the loop and leaves the list empty.
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      VideoDisplay d;
      const char* name = SDL_GetDisplayName(i);
      d.name = name != nullptr ? name : "";
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(i, &mode) == 0) d.refresh = mode.refresh_rate;
      out.push_back(std::move(d));
    }
  });
  return out;
}
}  // namespace detail

namespace {

bool sdl_set_cursor_pos(WindowHandle h, int32_t x, int32_t y) {
  bool ok = false;
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(h);
    if (it == s.wins.end() || !it->second.window) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(it->second.window, &ww, &wh);
    // The reverse of to_client: x = 320 in a 640-wide client shown 1280 wide becomes 640. A client
    // size of zero passes the coordinate through and avoids a division by zero.
    int px = it->second.client_w > 0 ? static_cast<int>(static_cast<int64_t>(x) * ww / it->second.client_w) : x;
    int py = it->second.client_h > 0 ? static_cast<int>(static_cast<int64_t>(y) * wh / it->second.client_h) : y;
    SDL_WarpMouseInWindow(it->second.window, px, py);
    ok = true;
  });
  return ok;
}

void sdl_cursor_show(bool shown) {
  on_video([&] { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); });
}

void sdl_screensaver_enable(bool enabled) {
  on_video([&] {
    if (enabled) {
      SDL_EnableScreenSaver();
    } else {
      SDL_DisableScreenSaver();
    }
  });
}

// The video thread keeps the snapshots current; starting it is enough.
void sdl_joystick_refresh() { start_video(); }

// C++ requires designated initialisers in the order in which the struct declares its members, so
// keep both in step.
constexpr detail::WindowBackendOps kOps{
    .create = sdl_create,
    .destroy = sdl_destroy,
    .set_rect = sdl_set_rect,
    .raise = sdl_raise,
    .show = sdl_show,
    .screen_size = sdl_screen_size,
    .set_cursor_pos = sdl_set_cursor_pos,
    .cursor_show = sdl_cursor_show,
    .screensaver_enable = sdl_screensaver_enable,
    .joystick_refresh = sdl_joystick_refresh,
};

}  // namespace

namespace detail {
const WindowBackendOps& sdl_window_ops() { return kOps; }
}  // namespace detail

// Answers 0, which SDL does not use as a window id, when the handle has no window or video is
// unavailable.
uint32_t sdl_window_id(WindowHandle hwnd) {
  uint32_t id = 0;
  on_video([&] {
    SdlState& s = st();
    auto it = s.wins.find(hwnd);
    if (it != s.wins.end() && it->second.window) id = SDL_GetWindowID(it->second.window);
  });
  return id;
}

// Not a mere query: the first call starts the video thread.
bool sdl_video_available() { return start_video(); }

namespace detail {
// Hands over a frame and returns without waiting for it to be drawn. A frame still pending is
// replaced, so a fast producer loses old frames and does not build up a queue. Video is not
// started here; without it the frame is dropped.
void sdl_present_frame(std::vector<uint32_t> rgb, int32_t width, int32_t height) {
  SdlState& s = st();
  {
    std::lock_guard lock(s.mu);
    if (!s.ok || s.stop) return;
    s.frame = std::move(rgb);
    s.frame_w = width;
    s.frame_h = height;
    s.frame_pending = true;
  }
  s.wake();
}
}  // namespace detail

void sdl_shutdown() { st().shutdown(); }

}  // namespace plat
