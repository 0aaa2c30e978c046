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

// SDL and the X libraries keep a few allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libX11\nleak:libdbus\nleak:libxcb\n";
}

namespace {

// An Xvfb started for this test, on a display number it picks itself.
class VirtualDisplay {
 public:
  bool start() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::close(fds[0]);
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      std::string fd = std::to_string(fds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      stop();
      return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~VirtualDisplay() { stop(); }

 private:
  pid_t pid_ = -1;
};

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
