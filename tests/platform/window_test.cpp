/*
 * Checks the platform layer on its headless backend, where key, mouse and joystick input comes
 * from calls and not from devices. The window tests feed input or post messages, then read the
 * queue back and compare message numbers and packed parameters. The scripted tests start a stepped
 * clock and move it with clock_sleep, so that events fall due at known times. Backend, clock and
 * script conditions are reached through free functions and outlive a single test, which is why
 * tests put back what they changed. The last tests cover scan codes, the instance lock and lock
 * keys without a window.
 */
#include "platform/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/inputscript.h"

namespace {

class HeadlessWindow : public ::testing::Test {
 protected:
  // The backend is forced before the window is made, so that window_create already runs on the
  // headless one.
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::WindowParams p;
    hwnd = plat::window_create(p);
    ASSERT_NE(hwnd, 0u);
  }
  // Joystick slots and lock key states do not belong to the window, so releasing it would leave
  // them set for the next test.
  void TearDown() override {
    plat::window_release(hwnd);
    plat::headless_joystick_clear();
    plat::set_lock_key_state(1, false);
  }
  // A timeout of 0 takes what is queued now and does not wait for more; the loop ends at the first
  // call that finds nothing. Scheduled events that are not yet due are therefore not in the
  // result.
  std::vector<plat::WindowMsg> drain() {
    std::vector<plat::WindowMsg> out;
    plat::WindowMsg m;
    while (plat::window_get_message_timeout(hwnd, m, 0)) out.push_back(m);
    return out;
  }
  plat::WindowHandle hwnd = 0;
};

// Destroying a window and releasing its handle are two steps. After window_destroy the window
// takes no more posts and no longer exists, yet its queue can still be read through the handle,
// with the destroy message behind the two posts. The release comes in TearDown.
TEST_F(HeadlessWindow, MessagesComeOutInOrderAndDestroyIsLast) {
  ASSERT_TRUE(plat::window_post(hwnd, 1124, 5, 6));
  ASSERT_TRUE(plat::window_post(hwnd, 1125, 7, 8));
  ASSERT_TRUE(plat::window_destroy(hwnd));
  EXPECT_FALSE(plat::window_post(hwnd, 1126, 0, 0));
  EXPECT_FALSE(plat::window_exists(hwnd));
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].message, 1124u);
  EXPECT_EQ(msgs[0].wparam, 5u);
  EXPECT_EQ(msgs[0].lparam, 6u);
  EXPECT_EQ(msgs[1].message, 1125u);
  EXPECT_EQ(msgs[2].message, plat::wm::destroy);
  EXPECT_EQ(msgs[2].hwnd, hwnd);
}

// Hiding must not stop posts or drop what is queued: the message posted while hidden is still
// there after the window is shown again. Handle 0 names no window, so both calls refuse it.
TEST_F(HeadlessWindow, ShowAndHideKeepTheQueue) {
  EXPECT_TRUE(plat::window_visible(hwnd)) << "windows start shown";
  ASSERT_TRUE(plat::window_show(hwnd, false));
  EXPECT_FALSE(plat::window_visible(hwnd));
  ASSERT_TRUE(plat::window_post(hwnd, 1124, 1, 2));
  ASSERT_TRUE(plat::window_show(hwnd, true));
  EXPECT_TRUE(plat::window_visible(hwnd));
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_FALSE(plat::window_show(0, true));
  EXPECT_FALSE(plat::window_visible(0));
}

// The packed lparam holds the repeat count in bits 0 to 15, the scan code from bit 16, the
// extended flag in bit 24, the previous state in bit 30 and the release flag in bit 31. The first
// press of A thus has 0x1E << 16 | 1 = 0x1E0001 in its count and scan fields. The second press,
// with no release between, differs by bit 30.
TEST_F(HeadlessWindow, KeyMessagesCarryScanCodeExtendedFlagAndVirtualKey) {
  ASSERT_TRUE(plat::headless_key(0x1E, false, true));   // A down
  ASSERT_TRUE(plat::headless_key(0x1E, false, true));   // auto-repeat
  ASSERT_TRUE(plat::headless_key(0x48, true, true));    // Up arrow
  ASSERT_TRUE(plat::headless_key(0x1E, false, false));  // A up
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].message, plat::wm::keydown);
  EXPECT_EQ(msgs[0].wparam, 'A');
  EXPECT_EQ((msgs[0].lparam >> 16) & 0x7F, 0x1Eu);
  EXPECT_EQ(msgs[0].lparam & 0xFFFF, 1u);
  EXPECT_EQ(msgs[0].lparam & (1u << 30), 0u);
  EXPECT_NE(msgs[1].lparam & (1u << 30), 0u) << "repeat carries the previous-state bit";
  EXPECT_EQ(msgs[2].wparam, 0x26u);
  EXPECT_NE(msgs[2].lparam & (1u << 24), 0u);
  EXPECT_EQ(msgs[3].message, plat::wm::keyup);
  EXPECT_NE(msgs[3].lparam & (1u << 31), 0u);
}

// While Alt is held, other keys make system messages too, with bit 29 set. F4 is released before
// Alt, so its release still counts as a system key, and so does the release of Alt itself.
TEST_F(HeadlessWindow, AltMakesSystemKeyMessages) {
  plat::headless_key(0x38, false, true);
  plat::headless_key(0x3E, false, true);  // F4
  plat::headless_key(0x3E, false, false);
  plat::headless_key(0x38, false, false);
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].message, plat::wm::syskeydown) << "Alt itself goes down as a system key";
  EXPECT_EQ(msgs[1].message, plat::wm::syskeydown);
  EXPECT_NE(msgs[1].lparam & (1u << 29), 0u);
  EXPECT_EQ(msgs[2].message, plat::wm::syskeyup);
  EXPECT_EQ(msgs[3].message, plat::wm::syskeyup);
}

// Each call gives the whole button state, and messages come from the difference to the state
// before. No change gives a move; a changed button gives its own message and no move. The last
// call drops two buttons at once and makes two messages, left before middle, so four calls make 1
// + 1 + 1 + 2 = 5. Positions are packed with y in the high half: (13, 23) is 0x17000D.
TEST_F(HeadlessWindow, MouseButtonChangesMakeDownAndUpMessages) {
  plat::headless_mouse(10, 20, 0);
  plat::headless_mouse(11, 21, plat::mk_lbutton);
  plat::headless_mouse(12, 22, plat::mk_lbutton | plat::mk_mbutton, true);
  plat::headless_mouse(13, 23, 0);
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[0].message, plat::wm::mousemove);
  EXPECT_EQ(msgs[0].lparam, (20u << 16) | 10u);
  EXPECT_EQ(msgs[1].message, plat::wm::lbuttondown);
  EXPECT_EQ(msgs[1].wparam, plat::mk_lbutton);
  EXPECT_EQ(msgs[2].message, plat::wm::mbuttondblclk);
  EXPECT_EQ(msgs[3].message, plat::wm::lbuttonup);
  EXPECT_EQ(msgs[4].message, plat::wm::mbuttonup);
  EXPECT_EQ(msgs[4].lparam, (23u << 16) | 13u);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(plat::window_cursor_pos(hwnd, x, y));
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 23);
}

// B is already queued when A is translated, and the character must still come out before it, or
// typed text would fall behind later keys. The third read is the key message for B, whose virtual
// key is the capital letter whatever the Shift state.
TEST_F(HeadlessWindow, TranslateQueuesTheCharacterNext) {
  plat::headless_key(0x1E, false, true);
  plat::headless_key(0x30, false, true);  // B
  plat::WindowMsg m;
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  ASSERT_TRUE(plat::window_translate(m));
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.message, plat::wm::character);
  EXPECT_EQ(m.wparam, static_cast<uint32_t>('a'));
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.wparam, static_cast<uint32_t>('B'));
  // Shift gives capitals; function keys give no character.
  plat::WindowMsg shift{hwnd, plat::wm::keydown, 0x10, plat::key_lparam(0x2A, false, true)};
  // This Shift press is built by hand and never queued, so translation can learn of it just from
  // this call. That is why the release goes through window_translate as well: it ends the Shift
  // state again.
  plat::window_translate(shift);
  plat::WindowMsg c{hwnd, plat::wm::keydown, 'C', plat::key_lparam(0x2E, false, true)};
  ASSERT_TRUE(plat::window_translate(c));
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.wparam, static_cast<uint32_t>('C'));
  plat::WindowMsg shift_up{hwnd, plat::wm::keyup, 0x10, plat::key_lparam(0x2A, false, false)};
  plat::window_translate(shift_up);
  plat::WindowMsg f1{hwnd, plat::wm::keydown, 0x70, plat::key_lparam(0x3B, false, true)};
  EXPECT_FALSE(plat::window_translate(f1));
}

// The events are scheduled out of order, and their times decide: nothing is due at the start, 15
// ms is past the close at 10 but short of the key at 30, and the second sleep reaches exactly 30,
// which counts as due.
TEST_F(HeadlessWindow, ScriptedEventsArriveWhenTheClockReachesThem) {
  plat::clock_init(plat::ClockMode::stepped);
  plat::headless_key_at(30, 0x1C, false, true);
  plat::headless_at(10, plat::wm::close, 0, 0);
  plat::WindowMsg m;
  EXPECT_FALSE(plat::window_get_message_timeout(hwnd, m, 0));
  plat::clock_sleep(15);
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.message, plat::wm::close);
  EXPECT_FALSE(plat::window_get_message_timeout(hwnd, m, 0));
  plat::clock_sleep(15);
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.message, plat::wm::keydown);
  EXPECT_EQ(m.wparam, 0x0Du);
  plat::clock_shutdown();
}

// A game run's script whose end falls before the game has made its window:
// the close reaches the window once it exists, instead of being dropped.
TEST(ScriptedGameRun, AnEndBeforeTheWindowExistsClosesItOnceItIs) {
  plat::backend_force(plat::Backend::headless);
  plat::clock_init(plat::ClockMode::stepped);
  std::vector<plat::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(plat::parse_input_script("0 end\n", &events, &error)) << error;
  plat::schedule_input_script(events, ::testing::TempDir());
  // The end at tick 0 falls due during this sleep, while there is no window to close; the check
  // below makes sure of that.
  plat::clock_sleep(100);
  ASSERT_EQ(plat::headless_target(), 0u);
  plat::WindowParams p;
  const plat::WindowHandle hwnd = plat::window_create(p);
  ASSERT_NE(hwnd, 0u);
  plat::clock_sleep(20);
  plat::WindowMsg m;
  ASSERT_TRUE(plat::window_get_message_timeout(hwnd, m, 0));
  EXPECT_EQ(m.message, plat::wm::close);
  // Once delivered, it is not repeated.
  plat::clock_sleep(100);
  EXPECT_FALSE(plat::window_get_message_timeout(hwnd, m, 0));
  plat::window_release(hwnd);
  plat::clock_shutdown();
}

// A game run's script has somebody at the controls until its last event
// has run (the pause menu asks): shots and ends count too, an end that
// waits for its window only once.
TEST(ScriptedGameRun, AGameScriptIsPendingUntilItsLastEventRan) {
  plat::backend_force(plat::Backend::headless);
  plat::clock_init(plat::ClockMode::stepped);
  std::vector<plat::ScriptEvent> events;
  std::string error;
  // The two sleeps below are chosen around these ticks: 150 ms must pass tick 12 but not tick 24,
  // and 250 ms in total must pass tick 24. A change of tick length can break the test.
  ASSERT_TRUE(plat::parse_input_script("0 end\n12 tap 1\n24 shot pending\n", &events, &error)) << error;
  plat::schedule_input_script(events, ::testing::TempDir());
  EXPECT_TRUE(plat::script_events_pending());
  // No window: the end waits, the key goes nowhere; both have run.
  plat::clock_sleep(150);
  EXPECT_TRUE(plat::script_events_pending()) << "the shot at tick 24 is still to come";
  plat::clock_sleep(100);
  EXPECT_FALSE(plat::script_events_pending());
  // The waiting end keeps retrying without counting again.
  plat::clock_sleep(100);
  EXPECT_FALSE(plat::script_events_pending());
  plat::clock_shutdown();
}

// A wait holds the events after it until its condition holds; they then
// fall due as many ticks after that moment as they were after the wait.
// Meanwhile the stepped clock runs no faster than real time.
std::atomic<bool> gateopen{false};
// Clock times in ms of the first moment the gate held and the first time the probe was asked, with
// -1 for not yet. They are atomic, so the conditions may run on another thread than the test body.
std::atomic<int64_t> gateheld{-1}, probeasked{-1};

TEST(ScriptedGameRun, AWaitHoldsTheRestUntilItsConditionHolds) {
  plat::backend_force(plat::Backend::headless);
  plat::clock_init(plat::ClockMode::stepped);
  gateopen = false;
  gateheld = probeasked = -1;
  // A condition may be asked many times, so the first time it holds is stored and later calls
  // leave it alone.
  plat::script_set_condition("gate", [] {
    if (!gateopen.load()) return false;
    if (gateheld.load() < 0) gateheld = plat::clock_ms();
    return true;
  });
  plat::script_set_condition("probe", [] {
    if (probeasked.load() < 0) probeasked = plat::clock_ms();
    return true;
  });
  std::vector<plat::ScriptEvent> events;
  std::string error;
  // The probe is due 10 ticks after the gate and so must be asked 10 ticks after the gate held,
  // however late that is. The bound of 600 real seconds is far beyond what the test needs.
  ASSERT_TRUE(plat::parse_input_script("12 wait gate 600\n22 wait probe 600\n", &events, &error)) << error;
  plat::schedule_input_script(events, ::testing::TempDir());
  const auto real0 = std::chrono::steady_clock::now();
  plat::clock_sleep(600);
  // The bound is 400 and not 600 ms because the 12 ticks before the wait are not held to real
  // time.
  EXPECT_GE(std::chrono::steady_clock::now() - real0, std::chrono::milliseconds(400))
      << "the stepped clock ran ahead of real time during the wait";
  EXPECT_TRUE(plat::script_waiting());
  EXPECT_EQ(probeasked.load(), -1) << "an event after the wait ran before its condition held";
  EXPECT_TRUE(plat::script_events_pending());
  gateopen = true;
  plat::clock_sleep(200);
  // The gate was opened after the clock had already slept 600 ms, so an earlier time would mean
  // that it held too soon.
  ASSERT_GE(gateheld.load(), 600);
  EXPECT_EQ(probeasked.load() - gateheld.load(), plat::script_tick_ms(10));
  EXPECT_FALSE(plat::script_waiting());
  EXPECT_FALSE(plat::script_events_pending());
  // Takes the conditions back, so that a later script cannot find them by name.
  plat::script_set_condition("gate", nullptr);
  plat::script_set_condition("probe", nullptr);
  plat::clock_shutdown();
}

// A wait whose condition never holds, or names no condition, ends the run
// once its real-time bound has passed (at once for an unknown name): the
// window is closed and the events it held never run.
TEST(ScriptedGameRun, AWaitThatNeverHoldsEndsTheRun) {
  plat::backend_force(plat::Backend::headless);
  plat::clock_init(plat::ClockMode::stepped);
  plat::script_set_condition("never", [] { return false; });
  plat::WindowParams p;
  const plat::WindowHandle hwnd = plat::window_create(p);
  ASSERT_NE(hwnd, 0u);
  // The same window serves both scripts, which works because the end of a run sends it a close
  // message and does not destroy it.
  for (const char* script : {"0 wait nosuch 3600\n5 tap 2\n", "0 wait never 1\n5 tap 2\n"}) {
    SCOPED_TRACE(script);
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::parse_input_script(script, &events, &error)) << error;
    plat::schedule_input_script(events, ::testing::TempDir());
    // Paced to real time, the one-second bound passes within some 30
    // stepped seconds even on the busiest machine.
    for (int i = 0; i < 300 && (plat::script_waiting() || plat::script_events_pending()); ++i) plat::clock_sleep(100);
    EXPECT_FALSE(plat::script_waiting());
    EXPECT_FALSE(plat::script_events_pending());
    plat::WindowMsg m;
    // The loop reads to the end of the queue and does not stop at the close, so that the second
    // script cannot pass on a message left by the first.
    bool closed = false;
    while (plat::window_get_message_timeout(hwnd, m, 0)) closed |= m.message == plat::wm::close;
    EXPECT_TRUE(closed);
  }
  plat::window_release(hwnd);
  plat::script_set_condition("never", nullptr);
  plat::clock_shutdown();
}

// A slot with nothing in it can lie below a plugged one: with slot 1 set, the count is 2, one past
// the highest slot in use, while polling slot 0 still fails. Callers must therefore check each
// poll and not rely on the count.
TEST_F(HeadlessWindow, JoysticksExistOnlyWhenScripted) {
  EXPECT_EQ(plat::joystick_count(), 0);
  plat::JoystickInfo info;
  EXPECT_FALSE(plat::joystick_info(0, info));
  info.name = "Pad";
  info.buttons = 4;
  info.axes = 0x43;
  plat::JoystickState st;
  st.buttons = 5;
  st.axis[0] = 0;
  plat::headless_joystick_set(1, info, st);
  EXPECT_EQ(plat::joystick_count(), 2);
  plat::JoystickState got;
  EXPECT_FALSE(plat::joystick_poll(0, got));
  ASSERT_TRUE(plat::joystick_poll(1, got));
  EXPECT_EQ(got.buttons, 5u);
  EXPECT_EQ(got.axis[0], 0u);
  // This axis was not set above, so it shows the default, the middle of the range 0 to 65535.
  EXPECT_EQ(got.axis[1], 32768u);
  EXPECT_EQ(got.pov, plat::joystick_pov_centred);
  plat::headless_joystick_unplug(1);
  EXPECT_FALSE(plat::joystick_poll(1, got));
  EXPECT_EQ(plat::joystick_count(), 0);
  EXPECT_FALSE(plat::joystick_poll(-1, got));
  EXPECT_FALSE(plat::joystick_poll(plat::joystick_max, got));
}

TEST(PlatformKeys, VirtualKeysOfScanCodes) {
  struct Case {
    uint8_t scan;
    bool ext, numlock;
    uint8_t vk;
  };
  // Num Lock matters just for plain keypad codes: 0x52 gives 0x60 (keypad 0) with it on, while the
  // extended 0x52 stays 0x2D (Insert). Both Shift keys give the common 0x10, and an unknown code
  // gives 0.
  const Case cases[] = {
      {0x01, false, false, 0x1B}, {0x02, false, false, '1'}, {0x1E, false, false, 'A'},
      {0x2C, false, false, 'Z'},  {0x1C, false, false, 0x0D}, {0x1C, true, false, 0x0D},
      {0x3B, false, false, 0x70}, {0x44, false, false, 0x79}, {0x57, false, false, 0x7A},
      {0x58, false, false, 0x7B}, {0x48, true, false, 0x26},  {0x48, false, false, 0x26},
      {0x48, false, true, 0x68},  {0x52, false, true, 0x60},  {0x52, true, true, 0x2D},
      {0x4C, false, false, 0x0C}, {0x45, true, false, 0x90},  {0x46, false, false, 0x91},
      {0x3A, false, false, 0x14}, {0x2A, false, false, 0x10}, {0x36, false, false, 0x10},
      {0x1D, true, false, 0x11},  {0x5B, true, false, 0x5B},  {0x7F, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::vk_from_scan(c.scan, c.ext, c.numlock), c.vk)
        << "scan " << int(c.scan) << " ext " << c.ext << " numlock " << c.numlock;
  }
}

// A held name is refused with 0 even to the same process, so the lock is not merely one between
// processes. Handles are positive, and unlocking makes the name free at once.
TEST(PlatformInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  std::string dir = ::testing::TempDir();
  plat::instance_lock_dir(dir);
  std::string name = "zebor_test_" + std::to_string(::getpid());
  int a = plat::instance_lock(name);
  ASSERT_GT(a, 0);
  EXPECT_EQ(plat::instance_lock(name), 0);
  plat::instance_unlock(a);
  int b = plat::instance_lock(name);
  EXPECT_GT(b, 0);
  plat::instance_unlock(b);
  // Names cannot lead outside the lock directory.
  int c = plat::instance_lock("../../x/../" + name);
  EXPECT_GT(c, 0);
  plat::instance_unlock(c);
  plat::instance_lock_dir("");
}

// Valid indices are 0 to 2; index 3 reads as off. Each key is left off, so no state passes to
// other tests.
TEST(PlatformLockKeys, StateWordsKeepWhatWasSet) {
  for (int k = 0; k < 3; ++k) {
    plat::set_lock_key_state(k, true);
    EXPECT_TRUE(plat::lock_key_state(k));
    plat::set_lock_key_state(k, false);
    EXPECT_FALSE(plat::lock_key_state(k));
  }
  EXPECT_FALSE(plat::lock_key_state(3));
}

}  // namespace
