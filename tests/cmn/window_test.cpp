/*
 * Drives the engine's window, keyboard, mouse and joystick code through the headless backend.
 * Scripted events go to the window thread, the test waits until that thread is idle, and only then
 * reads the result through the engine's calls. The tick timer runs on a stepped clock, while the
 * wait for the window thread uses real time. Most state is global, so the fixture resets it around
 * each test and closes the window before it stops the timer and the clock.
 */
#include "cmn/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmn/joystick.h"
#include "cmn/keyboard.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// The window thread runs in real time: a wait for it to go idle gives up
// only after a minute, a bound for a broken thread that no busy machine
// reaches.
constexpr uint32_t kIdleLimitMs = 60000;

// The engine's window in the headless backend, with the tick timer running
// on the stepped clock.
class EngineWindow : public ::testing::Test {
 protected:
  // The backend and the clock are chosen first, since the threads, the timer and the window are
  // started on top of them.
  void SetUp() override {
    // Other threads are running by the time a death test starts. This style runs the test binary
    // anew for the child and does not carry on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    // Key state is global, so leftovers of an earlier test are cleared before the window can
    // deliver keys.
    resetkeyboard();
    initkeyboard();
    setkeyreader(keyreader);
    hwnd = initwindow(640, 480, 0);
    ASSERT_NE(hwnd, 0u);
  }
  // Closing must both clear the window handle and end its thread, and it works as well when a test
  // has already closed the window.
  void TearDown() override {
    closemainwindow();
    EXPECT_EQ(displayrecord.window.load(), 0u);
    EXPECT_FALSE(windowthreadrunning());
    resetkeyboard();
    resetmouse();
    plat::headless_joystick_clear();
    stoptimer();
    plat::clock_shutdown();
  }
  // Presses and releases a key, then waits until the window thread has handled it; without the
  // wait a read could come too early. A failed ASSERT here leaves only this helper, though the
  // test still counts as failed.
  void tap(uint8_t scan, bool ext = false) {
    ASSERT_TRUE(plat::headless_key_tap(scan, ext));
    ASSERT_TRUE(windowidle(kIdleLimitMs));
  }
  // Sends one half of a key press, so that a modifier can be held while another key is tapped.
  void key(uint8_t scan, bool down) {
    ASSERT_TRUE(plat::headless_key(scan, false, down));
    ASSERT_TRUE(windowidle(kIdleLimitMs));
  }
  // The window made in SetUp. It goes stale once a test closes or replaces that window.
  plat::WindowHandle hwnd = 0;
};

TEST_F(EngineWindow, ScriptedKeysGiveTheKeyCodes) {
  struct Case {
    std::vector<uint8_t> mods;
    uint8_t scan;
    bool ext;
    int32_t code;
  };
  // Each row holds the modifiers, the scan code, the extended flag and the expected code. Scan
  // code 0x1E alone gives 0x61, 'a'; with shift (0x2A) 0x41, 'A'; with control (0x1D) 0x01; with
  // alt (0x38) 0x1E00, the scan code in the high byte.
  const Case cases[] = {
      {{}, 0x1E, false, 0x61},          {{0x2A}, 0x1E, false, 0x41},
      {{0x1D}, 0x1E, false, 0x01},      {{0x38}, 0x1E, false, 0x1E00},
      {{}, 0x3B, false, 0x3B00},        {{0x2A}, 0x3C, false, 0x5500},
      {{0x1D}, 0x3D, false, 0x6000},    {{0x38}, 0x3E, false, 0x7B00},
      {{}, 0x57, false, 0x8700},        {{0x38}, 0x58, false, 0x8E00},
      {{}, 0x47, false, 0x4700},        {{}, 0x4C, false, 0x4C00},
      {{}, 0x4E, false, 0x2B},          {{}, 0x4D, true, 0x4D00},
      {{}, 0x1C, true, 0x0D},           {{0x36}, 0x02, false, 0x21},
  };
  for (const Case& c : cases) {
    for (uint8_t m : c.mods) key(m, true);
    tap(c.scan, c.ext);
    EXPECT_EQ(readkey(), c.code) << "scan " << std::hex << int(c.scan);
    for (uint8_t m : c.mods) key(m, false);
    // Neither the modifiers nor their release may leave a key behind, or the next row would read
    // it.
    EXPECT_EQ(readkey(), 0);
  }
}

TEST_F(EngineWindow, RingOverflowKeepsTheNewestKeys) {
  // Letters q..p, a..l, z..m: 26 keys, then 14 more digits and symbols.
  const uint8_t scans[40] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                             0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C,
                             0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x02, 0x03, 0x04, 0x05,
                             0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B};
  // Nothing is read between the taps, so the ring has to overflow.
  for (uint8_t s : scans) ASSERT_TRUE(plat::headless_key_tap(s));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  std::vector<int32_t> got;
  while (int32_t k = readkey()) got.push_back(k);
  // 40 keys go in and 31 stay, so the nine oldest, scans[0] to scans[8], are lost and scans[9]
  // comes out first.
  ASSERT_EQ(got.size(), 31u);
  EXPECT_EQ(got.front(), scantokey(scans[9]));
  EXPECT_EQ(got.back(), scantokey(scans[39]));
}

int g_bound = 0;
void boundkey() { ++g_bound; }

TEST_F(EngineWindow, BoundKeyRunsOnceAndIsNotRead) {
  g_bound = 0;
  setkeyhandler(0x3C00, boundkey);  // F2
  tap(0x3C);
  tap(0x1E);
  // The bound key takes up this read: it gives 0 although 'a' is still waiting. A 0 therefore does
  // not prove that the ring is empty.
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_bound, 1);
  EXPECT_EQ(readkey(), 'a');
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_bound, 1);
}

TEST_F(EngineWindow, FocusLossClearsTheKeyStateTable) {
  key(0x11, true);
  EXPECT_EQ(keydown(0x11), 1);
  // The key is still held and no release is sent, so only the loss of focus can clear its entry.
  ASSERT_TRUE(plat::headless_window_event(plat::wm::killfocus));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  EXPECT_EQ(keydown(0x11), 0);
  ASSERT_TRUE(plat::headless_window_event(plat::wm::activateapp, 0));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  EXPECT_EQ(windowthreadready(), 0);
  ASSERT_TRUE(plat::headless_window_event(plat::wm::activateapp, 1));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  EXPECT_EQ(windowthreadready(), 1);
}

// Reports the message as handled and gives 42 as its result, which windowproc must pass on.
int32_t fake_handler(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t* r) {
  *r = 42;
  return 1;
}
// Does not handle the message. It serves as a second, different address, so that a replaced entry
// can be told from the first.
int32_t other_handler(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  return 0;
}

TEST_F(EngineWindow, HandlerTableHoldsAtMost128SortedEntries) {
  int32_t base = msghandlercount();
  ASSERT_GT(base, 0) << "the default handlers are installed";
  EXPECT_EQ(setmsghandler(5000, fake_handler), 1);
  EXPECT_EQ(setmsghandler(5000, other_handler), 1) << "replaces";
  EXPECT_EQ(msghandlercount(), base + 1);
  EXPECT_EQ(getmsghandler(5000), other_handler);
  // Fill from high message numbers downwards so that every insert sorts.
  uint32_t m = 60000;
  while (msghandlercount() < msghandlermax) ASSERT_EQ(setmsghandler(m--, fake_handler), 1);
  // The fill loop has stepped m down to the first number that was not installed, so this is a new
  // message for a full table.
  EXPECT_EQ(setmsghandler(m, fake_handler), 0) << "the 129th message is refused";
  EXPECT_EQ(setmsghandler(5000, fake_handler), 1) << "replacing still works when full";
  EXPECT_EQ(windowproc(hwnd, 5000, 0, 0), 42);
  // A message without an entry gives 0.
  EXPECT_EQ(windowproc(hwnd, 4999, 0, 0), 0);
  EXPECT_EQ(setmsghandler(4999, nullptr), 0) << "removing a missing message";
  EXPECT_EQ(setmsghandler(5000, nullptr), 1);
  EXPECT_EQ(getmsghandler(5000), nullptr);
  // Removing 5000 freed one slot, so the number refused above now fits.
  EXPECT_EQ(setmsghandler(m, fake_handler), 1);
  // Removes the whole filled range, m included, which leaves just the default handlers.
  for (uint32_t k = m; k <= 60000; ++k) setmsghandler(k, nullptr);
  EXPECT_EQ(msghandlercount(), base);
  // The default entries must have survived all the sorting and removing.
  EXPECT_NE(getmsghandler(plat::wm::keydown), nullptr);
}

TEST_F(EngineWindow, DisplayRequestsAreAnsweredNoDisplay) {
  // Cleared first, so that the text found below can come only from this request.
  displayrequestanswer = nullptr;
  EXPECT_EQ(windowrequest(displayrequeststate, WM_OPENDISPLAY, 0, 600), 0);
  EXPECT_STREQ(displayrequestanswer.load(), nodisplayanswer);
  EXPECT_EQ(windowrequest(displayrequeststate, WM_SETDISPLAYMODE, 0, 600), 0);
  EXPECT_EQ(windowrequest(displayrequeststate, WM_RELEASEPOWERVR, 0, 600), 0);
}

TEST_F(EngineWindow, RequestWithoutAnAnswerEndsWhenTheWindowThreadIsGone) {
  std::atomic<int32_t> state{0};
  // Nobody handles the sound device here: the time limit ends the wait.
  EXPECT_EQ(windowrequest(state, WM_SOUNDDEVICE, 0, 30), -3);
  closemainwindow();
  EXPECT_FALSE(windowthreadrunning());
  EXPECT_EQ(windowrequest(state, WM_SOUNDDEVICE, 0), -1) << "nothing to post to";
}

TEST_F(EngineWindow, DestroyRequestEndsTheWindowThreadAndANewWindowCanFollow) {
  closemainwindow();
  EXPECT_FALSE(windowthreadrunning());
  EXPECT_FALSE(plat::window_exists(hwnd));
  plat::WindowHandle again = initwindow(640, 480, 0);
  ASSERT_NE(again, 0u);
  // The new window must not reuse the old handle, or the check that the old window is gone would
  // mean little.
  EXPECT_NE(again, hwnd);
  // Keys must reach the new window's thread without the keyboard being set up again.
  tap(0x1E);
  EXPECT_EQ(readkey(), 'a');
  // A new window while one exists replaces it.
  plat::WindowHandle third = initwindow(320, 240, 0);
  ASSERT_NE(third, 0u);
  EXPECT_NE(third, again);
  EXPECT_FALSE(plat::window_exists(again));
  EXPECT_EQ(displayrecord.width.load(), 320);
}

TEST_F(EngineWindow, CloseEndsTheProgramFromASystemTaskOnTheMainThread) {
  // The block runs in a child process. It ends with 3 if the window thread does not go idle and
  // with 5 if the close never ends the program; both fail the test. The exit function reports its
  // thread and the ticks since the close was handled, and 10 to 12 are accepted. closedat is
  // static because a lambda without captures must reach it.
  EXPECT_EXIT(
      {
        static int32_t closedat = 0;
        atexitfunc([] {
          std::fprintf(stderr, "exit on %s thread after %d ticks\n", isthread(nullptr) == 1 ? "main" : "other",
                       tickdiff(taskticks.load(), closedat));
        });
        plat::headless_window_event(plat::wm::close);
        if (!windowidle(kIdleLimitMs)) std::exit(3);  // the close and the quit message it posts are handled
        closedat = taskticks.load();
        for (int i = 0; i < 100000; ++i) waitsystemtasks(1);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "exit on main thread after 1[0-2] ticks");
}

TEST_F(EngineWindow, MouseIsClampedToItsLimits) {
  initmouse();
  // Both corners belong to the allowed range, so 639 and 479 are the last positions of a 640 by
  // 480 window.
  setmouselimits(0, 0, 639, 479);
  static int32_t pressed = 0;
  // Static, so that the lambda can set it without a capture; the assignment resets it if the test
  // is run again in the same process.
  pressed = 0;
  setmousebuttoncallback([](int32_t b) { pressed = b; });
  ASSERT_TRUE(plat::headless_mouse(700, 500, 0));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  int32_t b = -1, x = -1, y = -1;
  getmouse(&b, &x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  int32_t cx, cy;
  ASSERT_TRUE(plat::window_cursor_pos(hwnd, cx, cy));
  EXPECT_EQ(cx, 639) << "the pointer is put back inside the limits";
  EXPECT_EQ(cy, 479);
  EXPECT_EQ(mousex, 0) << "public words change only when polled";
  // Polling copies the position to the public words and returns the buttons, none of them pressed
  // here.
  EXPECT_EQ(mousecallback(), 0);
  EXPECT_EQ(mousex, 639);
  ASSERT_TRUE(plat::headless_mouse(-5, 100, plat::mk_rbutton));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  // The callback has already run when the event is handled, before the poll. The right button
  // counts as 2, the middle one as 4.
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(mousecallback(), 2);
  EXPECT_EQ(mousex, 0);
  EXPECT_EQ(mousey, 100);
  ASSERT_TRUE(plat::headless_mouse(10, 10, plat::mk_mbutton));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  EXPECT_EQ(pressed, 4);
  // Each output may be null if the caller does not want it.
  getmouse(nullptr, nullptr, nullptr);
  setmouselimits(100, 100, 200, 200);
  getmouse(nullptr, &x, &y);
  EXPECT_EQ(x, 100) << "new limits apply to the current position at once";
  // 500 is pulled back to the limit of 200, while 150 lies inside and stays. The public words
  // follow at once, without a poll.
  setmousepos(500, 150);
  EXPECT_EQ(mousex, 200);
  EXPECT_EQ(mousey, 150);
  setmousebuttoncallback(nullptr);
}

// The window exists but the mouse was not started, so the move to 50, 60 leaves the position at 0.
TEST_F(EngineWindow, MouseEventsBeforeInitmouseAreIgnored) {
  ASSERT_TRUE(plat::headless_mouse(50, 60, 0));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  int32_t x = -1;
  getmouse(nullptr, &x, nullptr);
  EXPECT_EQ(x, 0);
}

TEST_F(EngineWindow, JoysticksAbsentAndPresent) {
  EXPECT_EQ(joystickcount(), 0);
  std::string name = "untouched";
  // With no joystick the calls give 0 and leave the caller's variables alone, as the values set
  // beforehand show.
  EXPECT_EQ(joystickname(0, &name, nullptr, nullptr), 0);
  EXPECT_EQ(name, "untouched");
  uint32_t bx = 7;
  EXPECT_EQ(readjoystick(0, &bx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(bx, 7u);

  plat::JoystickInfo info{"Stick", 6, 0x47};
  plat::JoystickState st;
  // 33768 is close enough to the centre to be read as exactly 32768, while the full 65535 on the
  // next axis comes through unchanged.
  st.axis[0] = 32768 + 1000;  // inside the dead zone
  st.axis[1] = 65535;
  st.buttons = 0x21;
  st.pov = 9000;
  plat::headless_joystick_set(0, info, st);
  EXPECT_EQ(joystickcount(), 1);
  int32_t buttons = 0, axes = 0;
  ASSERT_EQ(joystickname(0, &name, &buttons, &axes), 1);
  EXPECT_EQ(name, "Stick");
  EXPECT_EQ(buttons, 6);
  EXPECT_EQ(axes, 0x47);
  uint32_t x = 0, y = 0, pov = 0;
  ASSERT_EQ(readjoystick(0, &bx, &x, &y, nullptr, nullptr, nullptr, nullptr, &pov), 1);
  EXPECT_EQ(x, 32768u);
  EXPECT_EQ(y, 65535u);
  EXPECT_EQ(bx, 0x21u);
  EXPECT_EQ(pov, 9000u);
  plat::headless_joystick_unplug(0);
  EXPECT_EQ(joystickname(0, &name, nullptr, nullptr), 0) << "a joystick plugged out answers no poll";
  EXPECT_EQ(readjoystick(0, &bx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(EngineWindow, KeyHookAndLockKeysKeepTheirStateWords) {
  installkeyhook(1, nullptr);
  EXPECT_EQ(keyhookstate().active, 1);
  EXPECT_EQ(keyhookstate().altmode, 1);
  removekeyhook();
  EXPECT_EQ(keyhookstate().active, 0);
  EXPECT_EQ(keyhookstate().installed, 1) << "windowed: stays installed";
  // Creating the window switched the three lock keys off.
  EXPECT_FALSE(plat::lock_key_state(0));
  EXPECT_FALSE(plat::lock_key_state(1));
  EXPECT_FALSE(plat::lock_key_state(2));
  // Filled with -1, so that a 0 in the last place must have been written by the call.
  int32_t s[3] = {-1, -1, -1};
  screensize(s);
  EXPECT_EQ(s[0], 640);
  EXPECT_EQ(s[1], 480);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(alwaystrue(), 1);
}

TEST_F(EngineWindow, PaintAndMoveRaiseTheRepaintCounter) {
  // Creating the window may already have raised the counter, so only the difference counts: one
  // for the paint and one for the move.
  int32_t before = repaintcount.load();
  ASSERT_TRUE(plat::headless_window_event(plat::wm::paint));
  ASSERT_TRUE(plat::headless_window_event(plat::wm::move));
  ASSERT_TRUE(windowidle(kIdleLimitMs));
  EXPECT_EQ(repaintcount.load(), before + 2);
  EXPECT_EQ(windowproc(hwnd, plat::wm::paint, 0, 0), 1);
}

// Needs no window, so it runs without the fixture.
TEST(EngineInstance, SecondCopyEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  plat::instance_lock_dir(::testing::TempDir());
  // The process id keeps test runs at the same time from taking each other's name.
  std::string name = "zebor_window_" + std::to_string(::getpid());
  EXPECT_EQ(singleinstance(name.c_str()), 0);
  // The second call must not return. If it did, the child would end with 5 and not with the 0
  // expected here.
  EXPECT_EXIT(
      {
        // The lock file is held by the parent: this copy must end.
        singleinstance(name.c_str());
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  releasesingleinstance();
  plat::instance_lock_dir("");
}

}  // namespace
