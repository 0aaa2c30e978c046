// Internal: what the headless and SDL window backends provide to the shared
// window layer (window.cpp), and the shared services they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat::detail {

// One table per backend (headless_window_ops, sdl_window_ops), each entry set
// from the backend's function of the same name with its prefix (hl_create,
// sdl_create, ...). Every entry is filled: the table is built with designated
// initialisers, so a missing one fails the build.
struct WindowBackendOps {
  // Makes the platform side of a window whose record exists already.
  bool (*create)(WindowHandle hwnd, const WindowParams& params);
  void (*destroy)(WindowHandle hwnd);
  bool (*set_rect)(WindowHandle hwnd, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*raise)(WindowHandle hwnd);
  void (*show)(WindowHandle hwnd, bool shown);
  void (*screen_size)(int32_t& width, int32_t& height);
  bool (*set_cursor_pos)(WindowHandle hwnd, int32_t x, int32_t y);
  void (*cursor_show)(bool shown);
  void (*screensaver_enable)(bool enabled);
  // Brings the joystick snapshots up to date when nobody else does.
  void (*joystick_refresh)();
};

const WindowBackendOps& headless_window_ops();
#ifdef ZEBOR_HAVE_SDL
const WindowBackendOps& sdl_window_ops();
// Hands a presented frame (0xRRGGBB words, width x height) to the newest
// window; the video thread draws it through a streaming texture scaled to
// the window. Returns at once: a newer frame replaces one not drawn yet.
void sdl_present_frame(std::vector<uint32_t> rgb, int32_t width, int32_t height);
// The video displays SDL knows, in its order: name and desktop refresh rate
// in Hz (0 when unknown). Empty when SDL's video cannot start.
struct VideoDisplay {
  std::string name;
  int32_t refresh = 0;
};
std::vector<VideoDisplay> sdl_video_displays();
#endif

// Queue access for the backends.
bool queue_post(WindowHandle hwnd, const WindowMsg& msg, bool at_head = false);
// Client rectangle bookkeeping of a window record.
void record_set_rect(WindowHandle hwnd, int32_t x, int32_t y, int32_t width, int32_t height);
bool record_rect(WindowHandle hwnd, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
void record_set_cursor(WindowHandle hwnd, int32_t x, int32_t y);
// The newest live window.
WindowHandle newest_window();

// Joystick snapshots, written by the backend, read by joystick_* functions.
void joystick_store_set(int id, const JoystickInfo& info, const JoystickState& state);
void joystick_store_update(int id, const JoystickState& state);
void joystick_store_unplug(int id);
void joystick_store_clear();

}  // namespace plat::detail
