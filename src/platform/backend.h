// Choice of the platform backend: a real window with sound (SDL2) or the
// deterministic in-memory headless backend.
//
// Where the platform layer (platform/, namespace plat, snake_case) keeps
// what, by name prefix:
//   backend_*          backend.h: which backend runs
//   clock_*            clock.h: the monotonic clock, the stepped mode, timers
//   window_*, cursor_*, screen*, instance_lock*, joystick_*, lock_key*, key
//   codes (vk_*, key_lparam), headless_* input   window.h; shared window code
//                      in window.cpp, the backends in headless/ and sdl/
//                      behind window_backend.h (hl_*, sdl_*)
//   files_*, file_*, translate_path, path_drive_letter, free_space_kb,
//   wildcard_match, search_directory, AtomicWriter, replace_file
//                      files.h: paths, queries, open files, atomic replace
//   settings_*         settings.h: the settings store
//   message_box*       msgbox.h;  sys_*  sysmem.h: whole-page memory
//   audio_*            audio.h: the audio device (none, capture, sdl in
//                      sdl/audio_sdl.cpp behind audio_backend.h)
//   module_*           module.h: the registry of run-time loaded modules
//   display_*, surface_*, headless_display_*   display.h: display modes,
//                      memory surfaces, the presented frame, fault injection
//   soundlib_*         soundlib.h: the sound library "kvqsnd.dll" over the
//                      audio device
#pragma once

#include <cstdint>

namespace plat {

enum class Backend : uint8_t { headless, sdl };

// ZEBOR_PLATFORM=headless|sdl decides; otherwise sdl when the program was
// built with SDL2 and a display exists (DISPLAY or WAYLAND_DISPLAY set),
// else headless. Asking for sdl where it cannot work gives headless.
Backend backend_select();

// The backend chosen by the first call of backend_select() (or forced).
Backend backend_current();
// Forces the backend (tests); later backend_current() calls return it.
void backend_force(Backend b);

bool backend_sdl_built();
// Whether a display is named for windows to open on (DISPLAY or
// WAYLAND_DISPLAY set and not empty).
bool backend_has_display();

}  // namespace plat
