// Choice of the platform backend: a real window with sound (SDL2) or the
// deterministic in-memory headless backend.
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

}  // namespace plat
