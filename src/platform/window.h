// The main window and its event stream.
//
// A window is a drawing target that delivers its input as window messages
// (numbered as the engine's handler table expects: key messages with PC
// set-1 scan codes in the lparam, mouse messages with the position in the
// lparam and the buttons in the wparam, focus, close and destroy). Each
// window has its own message queue; the engine's window thread takes the
// messages out with window_get_message() and dispatches them itself.
//
// Two backends share this interface:
//  - headless: the window exists only in memory; tests and scripted runs
//    inject key, mouse and window events at once or at a clock time;
//  - sdl: a real SDL2 window scaled from the client size; a private video
//    thread owns every SDL video call and routes SDL events to the windows.
//
// Every function may be called from any thread unless it says otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Window message numbers.
namespace wm {
inline constexpr uint32_t destroy = 2;
inline constexpr uint32_t move = 3;
inline constexpr uint32_t size = 5;
inline constexpr uint32_t setfocus = 7;
inline constexpr uint32_t killfocus = 8;
inline constexpr uint32_t paint = 15;
inline constexpr uint32_t close = 16;
inline constexpr uint32_t quit = 18;
inline constexpr uint32_t settingchange = 26;
inline constexpr uint32_t activateapp = 28;
inline constexpr uint32_t ncpaint = 133;
inline constexpr uint32_t keydown = 256;
inline constexpr uint32_t keyup = 257;
inline constexpr uint32_t character = 258;
inline constexpr uint32_t syskeydown = 260;
inline constexpr uint32_t syskeyup = 261;
inline constexpr uint32_t syscommand = 274;
inline constexpr uint32_t mousemove = 512;
inline constexpr uint32_t lbuttondown = 513;
inline constexpr uint32_t lbuttonup = 514;
inline constexpr uint32_t lbuttondblclk = 515;
inline constexpr uint32_t rbuttondown = 516;
inline constexpr uint32_t rbuttonup = 517;
inline constexpr uint32_t rbuttondblclk = 518;
inline constexpr uint32_t mbuttondown = 519;
inline constexpr uint32_t mbuttonup = 520;
inline constexpr uint32_t mbuttondblclk = 521;
}  // namespace wm

// Mouse button bits of a mouse message's wparam.
inline constexpr uint32_t mk_lbutton = 0x01;
inline constexpr uint32_t mk_rbutton = 0x02;
inline constexpr uint32_t mk_mbutton = 0x10;

using WindowHandle = uint32_t;  // 0 = no window

struct WindowMsg {
  WindowHandle hwnd = 0;
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

struct WindowParams {
  int32_t x = 0;           // client area's top-left corner on the screen
  int32_t y = 0;
  int32_t width = 640;     // client size in the engine's pixels
  int32_t height = 480;
  bool fullscreen = false;
  bool sizing_frame = false;
  std::string title = "ZEBOR";
};

// Creates a window; its queue starts empty. 0 when the backend cannot make
// one (for sdl: no display, or SDL refused).
WindowHandle window_create(const WindowParams& params);
// Destroys the window: the platform window goes away at once and a destroy
// message is queued as the last message of its queue.
bool window_destroy(WindowHandle hwnd);
// Frees the queue of a destroyed window (after its last message was read).
void window_release(WindowHandle hwnd);
bool window_exists(WindowHandle hwnd);

// Queues a message at the tail of the window's queue. false when the window
// does not exist (or was destroyed).
bool window_post(WindowHandle hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);
// Queues the quit message for the window's thread.
bool window_post_quit(WindowHandle hwnd);
// Waits for the next message of the window's queue (window thread only).
// Returns false when the window's queue no longer exists.
bool window_get_message(WindowHandle hwnd, WindowMsg& out);
// As window_get_message, but gives up after timeout_ms of real time.
bool window_get_message_timeout(WindowHandle hwnd, WindowMsg& out, uint32_t timeout_ms);
// Makes a character message from a key-down message (a US keyboard layout)
// and queues it at the head of the queue, so it is the next message read.
// false when the key gives no character.
bool window_translate(const WindowMsg& msg);
// Waits (real time, at most timeout_ms) until every message queued so far has
// been read and its reader has come back for the next one. Tests use it to
// know that injected input has been handled.
bool window_wait_idle(WindowHandle hwnd, uint32_t timeout_ms = 5000);

// Client rectangle placement and read-back (screen coordinates).
bool window_set_rect(WindowHandle hwnd, int32_t x, int32_t y, int32_t width, int32_t height);
bool window_client_rect(WindowHandle hwnd, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
void window_raise(WindowHandle hwnd);
// Shows or hides the window (a hidden window keeps its queue and its input
// focus state). Windows start shown. false when the window does not exist.
bool window_show(WindowHandle hwnd, bool shown);
bool window_visible(WindowHandle hwnd);
void screen_size(int32_t& width, int32_t& height);

// Pointer: position in client pixels; a null window moves nothing.
bool window_set_cursor_pos(WindowHandle hwnd, int32_t x, int32_t y);
bool window_cursor_pos(WindowHandle hwnd, int32_t& x, int32_t& y);
void cursor_show(bool shown);
bool cursor_shown();

// Screen saver and display power-off; only a state word on this platform's
// headless side, SDL's screen-saver switch on the sdl side.
void screensaver_enable(bool enabled);
bool screensaver_enabled();

// Caps Lock (0), Num Lock (1), Scroll Lock (2): the platform keeps a state
// word for each; setting it changes nothing else. Num Lock decides whether
// the keypad gives digits or navigation keys as virtual keys.
bool lock_key_state(int which);
void set_lock_key_state(int which, bool on);

// Single instance: takes an exclusive lock file named after `name` in the
// lock directory. Returns a handle > 0, 0 when another process (or another
// holder in this one) has it, -1 when the file cannot be made.
int instance_lock(const std::string& name);
void instance_unlock(int handle);
// Tests: directory for the lock files (default $XDG_RUNTIME_DIR, else /tmp).
void instance_lock_dir(const std::string& dir);

// ---- Joysticks ----------------------------------------------------------

inline constexpr int joystick_max = 16;
inline constexpr uint32_t joystick_pov_centred = 0xFFFF;

struct JoystickInfo {
  std::string name;
  int32_t buttons = 0;
  uint32_t axes = 0;   // 1 x, 2 y, 4 z, 8 r, 0x10 u, 0x20 v, 0x40 point of view
};

struct JoystickState {
  uint32_t buttons = 0;                 // bit n = button n down
  uint32_t axis[6] = {32768, 32768, 32768, 32768, 32768, 32768};  // x y z r u v, 0..65535
  uint32_t pov = joystick_pov_centred;  // hundredths of a degree, clockwise from up
};

// Number of joysticks (ids 0..count-1).
int joystick_count();
bool joystick_info(int id, JoystickInfo& out);
// The latest state of a joystick; false when it is not connected.
bool joystick_poll(int id, JoystickState& out);

// ---- Keyboard layout helpers (both backends) -----------------------------

// Virtual key of a set-1 scan code (extended flag as on a PC keyboard); 0
// when none. The keypad gives digits or navigation keys by Num Lock.
uint8_t vk_from_scan(uint8_t scan, bool extended, bool numlock);
// Key-message lparam: repeat count, scan code, extended flag, Alt context,
// previous state and transition bits.
uint32_t key_lparam(uint8_t scan, bool extended, bool down, uint16_t repeat = 1,
                    bool was_down = false, bool alt = false);

// ---- Headless backend: scripted input ------------------------------------

// The window that headless input goes to (the newest live window), 0 when none.
WindowHandle headless_target();
// A key press or release with its set-1 scan code. Alt makes the system-key
// messages, as on a PC. Returns false when no window exists.
bool headless_key(uint8_t scan, bool extended, bool down);
// Press then release.
bool headless_key_tap(uint8_t scan, bool extended = false);
// Mouse: move to (x, y) with the buttons (mk_* bits); a button change makes
// the matching down/up message.
bool headless_mouse(int32_t x, int32_t y, uint32_t buttons, bool double_click = false);
// Window events: focus gained/lost, close button, move/size notifications.
bool headless_window_event(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0);
// Any of the above at clock time due_ms (plat/clock.h), in order of time.
void headless_at(uint32_t due_ms, uint32_t message, uint32_t wparam, uint32_t lparam);
void headless_key_at(uint32_t due_ms, uint8_t scan, bool extended, bool down);
// headless_mouse(x, y, buttons) at clock time due_ms: the button changes
// are worked out when it runs, against the buttons then held.
void headless_mouse_at(uint32_t due_ms, int32_t x, int32_t y, uint32_t buttons);
// True while scripted input given to the three calls above waits for its
// time (a headless run driven by a script still has a user).
bool headless_script_pending();
// Joysticks that exist only in memory.
void headless_joystick_set(int id, const JoystickInfo& info, const JoystickState& state);
void headless_joystick_unplug(int id);
void headless_joystick_clear();
// Screen size reported by screen_size() (default 640 x 480).
void headless_screen_size(int32_t width, int32_t height);

#ifdef ZEBOR_HAVE_SDL
// SDL backend: the SDL window id of a window (0 when none), so that tests
// can push SDL events at it.
uint32_t sdl_window_id(WindowHandle hwnd);
// True when SDL's video could be started (a display exists).
bool sdl_video_available();
// Stops the video thread: closes every SDL window and joystick and shuts
// SDL's video down (before the display server goes away). A later call that
// needs SDL starts it again.
void sdl_shutdown();
#endif

}  // namespace plat
