// The SDL2 backend under a real (or virtual) X display. Skipped when SDL2 was
// not built in, or when there is neither a display nor Xvfb to make one.
#include <gtest/gtest.h>

#ifdef ZEBOR_HAVE_SDL
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/window.h"
#include "fixtures/virtual_display.h"

// SDL and the X libraries keep a few allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libX11\nleak:libdbus\nleak:libxcb\n";
}

namespace {

using testutil::VirtualDisplay;

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
      if (!xvfb_.start()) GTEST_SKIP() << "no display and no Xvfb";
    }
    plat::backend_force(plat::Backend::sdl);
    if (!plat::sdl_video_available()) {
      plat::backend_force(plat::Backend::headless);
      GTEST_SKIP() << "SDL video cannot start";
    }
  }
  void TearDown() override {
    plat::sdl_shutdown();
    plat::backend_force(plat::Backend::headless);
    xvfb_.stop();
  }
  // Waits for the first message of a kind, skipping the window's own
  // notifications (focus, paint, move). The display and the window thread
  // run in real time: the wait gives up only after a minute, a bound for a
  // message that never comes, not for a busy machine.
  bool wait_for(plat::WindowHandle h, uint32_t message, plat::WindowMsg& out) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
      if (!plat::window_get_message_timeout(h, out, 50)) continue;
      if (out.message == message) return true;
    }
    return false;
  }
  VirtualDisplay xvfb_;
};

TEST_F(SdlWindow, InjectedSdlKeyArrivesAsKeyMessageWithSet1ScanCode) {
  plat::WindowParams p;
  p.width = 640;
  p.height = 480;
  plat::WindowHandle h = plat::window_create(p);
  ASSERT_NE(h, 0u);
  uint32_t id = plat::sdl_window_id(h);
  ASSERT_NE(id, 0u);

  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = id;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.scancode = SDL_SCANCODE_LEFT;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
  ev.key.keysym.scancode = SDL_SCANCODE_Q;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);

  plat::WindowMsg m;
  ASSERT_TRUE(wait_for(h, plat::wm::keydown, m));
  EXPECT_EQ((m.lparam >> 16) & 0x7F, 0x4Bu);
  EXPECT_NE(m.lparam & (1u << 24), 0u) << "arrow keys are extended keys";
  EXPECT_EQ(m.wparam, 0x25u);
  ASSERT_TRUE(wait_for(h, plat::wm::keydown, m));
  EXPECT_EQ((m.lparam >> 16) & 0x7F, 0x10u);
  EXPECT_EQ(m.lparam & (1u << 24), 0u);
  EXPECT_EQ(m.wparam, static_cast<uint32_t>('Q'));

  ev = SDL_Event{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = id;
  ev.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
  ASSERT_TRUE(wait_for(h, plat::wm::close, m));

  EXPECT_TRUE(plat::window_destroy(h));
  ASSERT_TRUE(wait_for(h, plat::wm::destroy, m));
  plat::window_release(h);
}

TEST_F(SdlWindow, MouseMotionIsScaledToClientPixels) {
  ::setenv("ZEBOR_WINDOW_SCALE", "2", 1);
  plat::WindowParams p;
  plat::WindowHandle h = plat::window_create(p);
  ::unsetenv("ZEBOR_WINDOW_SCALE");
  ASSERT_NE(h, 0u);
  uint32_t id = plat::sdl_window_id(h);
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = id;
  ev.motion.x = 301;
  ev.motion.y = 151;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
  // The display's own pointer may report motion too; look for ours, which
  // lands on client pixel (150, 75) of a window shown at twice the size.
  plat::WindowMsg m;
  bool found = false;
  for (int i = 0; i < 20 && !found; ++i) {
    if (!wait_for(h, plat::wm::mousemove, m)) break;
    found = m.lparam == ((75u << 16) | 150u);
  }
  EXPECT_TRUE(found);
  plat::window_release(h);
}

}  // namespace

#else

TEST(SdlWindow, NotBuilt) { GTEST_SKIP() << "built without SDL2"; }

#endif
