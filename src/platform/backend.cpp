/*
 * Picks the platform backend from the environment and the build, and keeps the choice in one
 * atomic, where -1 means none made yet.
 */
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

std::atomic<int> g_current{-1};

}  // namespace

bool backend_has_display() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool backend_sdl_built() {
#ifdef ZEBOR_HAVE_SDL
  return true;
#else
  return false;
#endif
}

Backend backend_select() {
  const char* env = std::getenv("ZEBOR_PLATFORM");
  Backend b = Backend::headless;
  if (env && std::strcmp(env, "headless") == 0) {
    b = Backend::headless;
  } else if (backend_sdl_built() && backend_has_display()) {
    b = Backend::sdl;
  }
  int expected = -1;
  // Stores only over -1; a later call leaves g_current alone but still returns its own fresh
  // result, which can differ from backend_current() after a force.
  g_current.compare_exchange_strong(expected, static_cast<int>(b));
  return b;
}

Backend backend_current() {
  int v = g_current.load();
  if (v < 0) return backend_select();
  return static_cast<Backend>(v);
}

void backend_force(Backend b) { g_current.store(static_cast<int>(b)); }

}  // namespace plat
