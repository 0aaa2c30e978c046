/*
 * Shows an error box through SDL when that backend is current, and writes to standard error
 * otherwise or when SDL fails. A mutex guards the shared capture pointer and the appends to it.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/backend.h"

#ifdef ZEBOR_HAVE_SDL
#include <SDL.h>
#endif

namespace plat {
namespace {

std::mutex g_mu;
std::string* g_sink = nullptr;

}  // namespace

void message_box_capture(std::string* sink) {
  std::lock_guard lock(g_mu);
  g_sink = sink;
}

void message_box(std::string_view title, std::string_view text) {
  {
    // Released before the dialog opens, so a waiting box does not block other threads.
    std::lock_guard lock(g_mu);
    if (g_sink) {
      g_sink->append(title).append("\n").append(text).append("\n");
    }
  }
  std::string t(title), m(text);
#ifdef ZEBOR_HAVE_SDL
  if (backend_current() == Backend::sdl &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr) == 0) {
    return;
  }
#endif
  std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
}

}  // namespace plat
