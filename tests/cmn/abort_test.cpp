/*
 * Checks the fatal-error path in two ways. The in-process tests replace the program's ending with
 * a recorder and capture the message box in a string, so abortmsg returns and its effects can be
 * asserted. The death tests let a child process really end, then match its exit code and stderr.
 * Abort state and hooks are global, so the in-process fixture resets them around each test, and
 * hook results travel through file-level variables.
 */
#include "cmn/abort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/msgbox.h"

namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// In-process tests: the exit hook stands in for ending the program and the
// message box is captured.
std::vector<int32_t> g_exit_codes;
// Returns normally, which lets abortmsg come back to the test instead of ending it.
void record_exit(int32_t code) { g_exit_codes.push_back(code); }

class AbortInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    abortresetall();
    g_exit_codes.clear();
    abortexithook = record_exit;
    plat::message_box_capture(&boxes_);
  }
  void TearDown() override {
    // Capture stops before boxes_ is destroyed, so the message box code is not left holding a
    // dangling pointer.
    plat::message_box_capture(nullptr);
    abortresetall();
  }
  std::string boxes_;
};

TEST_F(AbortInProcess, ShowsTheMessageWithTheRecordedPositions) {
  struct Case {
    const char* file;
    int32_t line;
    const char* caller;
    int32_t caller_line;
    int32_t showfile;
    std::string want;
  };
  // The rows go from no position, to a file, to a file with its caller. The last sets both
  // positions but has showfile 0, so neither is printed.
  const Case cases[] = {
      {nullptr, 0, nullptr, 0, 1, "Abort message:\nbad 7 of x\n\n"},
      {"inittmr", 424, nullptr, 0, 1, "Abort message:\nbad 7 of x\nFILE inittmr LINE 424\n\n"},
      {"cmn\\monomem", 111, "game", 9, 1,
       "Abort message:\nbad 7 of x\nFILE cmn\\monomem LINE 111\nCALLED FROM FILE game LINE 9\n\n"},
      {"inittmr", 424, "game", 9, 0, "Abort message:\nbad 7 of x\n\n"},
  };
  for (const Case& c : cases) {
    // An abort stays under way after abortmsg returns, so without this reset the next row's call
    // would return at once and show nothing. The exit hook stays installed across it.
    abortreset();
    boxes_.clear();
    g_exit_codes.clear();
    abortfile = c.file;
    abortline = c.line;
    abortcallerfile = c.caller;
    abortcallerline = c.caller_line;
    abortshowfile = c.showfile;
    abortmsg("bad %d of %s\n", 7, "x");
    EXPECT_EQ(boxes_, c.want);
    // Comparing the whole vector checks the code and also that the exit hook ran exactly once.
    EXPECT_EQ(g_exit_codes, std::vector<int32_t>{abortexitcode});
    EXPECT_TRUE(abortunderway());
  }
}

// Each hook stores the incremented counter, so positions start at 1 and 0 means the hook did not
// run.
int g_order = 0;
int g_lock_at = 0, g_prebox_at = 0, g_unlock_at = 0;
void* g_unlocked = nullptr;
int g_token = 0;
std::string* g_boxes_seen_by_prebox = nullptr;
size_t g_box_size_at_prebox = 0;
size_t g_box_size_at_unlock = 0;

void* lock_hook() {
  g_lock_at = ++g_order;
  // Only the address matters: the test checks that the unlock hook is handed this same pointer.
  return &g_token;
}
void unlock_hook(void* lock) {
  g_unlock_at = ++g_order;
  g_unlocked = lock;
  g_box_size_at_unlock = g_boxes_seen_by_prebox->size();
}
void prebox_hook() {
  g_prebox_at = ++g_order;
  g_box_size_at_prebox = g_boxes_seen_by_prebox->size();
  // A second fatal error while the first is being shown returns at once.
  abortmsg("second %d\n", 2);
}

TEST_F(AbortInProcess, HooksRunAroundTheBoxAndASecondAbortReturnsAtOnce) {
  g_order = g_lock_at = g_prebox_at = g_unlock_at = 0;
  // Must be set before abortmsg, because the pre-box and unlock hooks dereference it.
  g_boxes_seen_by_prebox = &boxes_;
  aborthook = lock_hook;
  abortunlockhook = unlock_hook;
  abortpreboxhook = prebox_hook;
  abortmsg("first\n");
  EXPECT_EQ(g_lock_at, 1);
  EXPECT_EQ(g_prebox_at, 2);
  EXPECT_EQ(g_unlock_at, 3);
  EXPECT_EQ(g_unlocked, &g_token);
  EXPECT_EQ(g_box_size_at_prebox, 0u);  // hooks before the box...
  EXPECT_GT(g_box_size_at_unlock, 0u);  // ...the lock left after it
  // Only the first message was shown, and the program was ended once.
  EXPECT_EQ(boxes_, "Abort message:\nfirst\n\n");
  EXPECT_EQ(g_exit_codes.size(), 1u);
  // Still under way: later calls return at once too.
  abortmsg("third\n");
  EXPECT_EQ(g_exit_codes.size(), 1u);
}

TEST_F(AbortInProcess, ConcurrentAbortsShowOneBox) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([i] { abortmsg("thread %d\n", i); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_exit_codes.size(), 1u);
  // The heading "Abort message:" holds the only colon in a box, since "thread 3" has none, so
  // counting colons counts boxes.
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), ':'), 1);
}

// Death tests: the real ending of the program.
class AbortDeath : public ::testing::Test {
 protected:
  // The threadsafe style re-executes the test binary for the child, which suits tests that involve
  // threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AbortDeath, EndsTheProgramNonZeroAfterRunningExitFunctions) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit functions ran\n", stderr); });
        abortfile = "inittmr";
        abortline = 424;
        abortmsg("inittimer - FAILED TO INITIALIZE MULTIMEDIA TIMER.\n");
      },
      ::testing::ExitedWithCode(abortexitcode),
      AllOf(HasSubstr("Abort message:"),
            HasSubstr("inittimer - FAILED TO INITIALIZE MULTIMEDIA TIMER.\nFILE inittmr LINE 424"),
            ContainsRegex("LINE 424(.|\n)*exit functions ran")));
}

// Ending from a worker skips the atexit functions, unlike the main-thread case above. The join
// never completes in the child, so the line after it must be absent from stderr.
TEST_F(AbortDeath, OnAnotherThreadEndsAtOnce) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit functions ran\n", stderr); });
        std::thread t([] { abortmsg("from a worker\n"); });
        t.join();
        std::fputs("main thread went on\n", stderr);
      },
      ::testing::ExitedWithCode(abortexitcode),
      AllOf(HasSubstr("from a worker"), Not(HasSubstr("exit functions ran")),
            Not(HasSubstr("main thread went on"))));
}

// The order in stderr is the proof: "second returned" comes before the first message, so the
// nested call came back before the box was shown.
TEST_F(AbortDeath, ReentryFromAHookReturnsAndTheFirstStillEnds) {
  EXPECT_EXIT(
      {
        abortpreboxhook = [] {
          abortmsg("second\n");
          std::fputs("second returned\n", stderr);
        };
        abortmsg("first\n");
      },
      ::testing::ExitedWithCode(abortexitcode),
      AllOf(ContainsRegex("second returned(.|\n)*Abort message:(.|\n)*first"), Not(ContainsRegex("Abort message:+ second"))));
}

}  // namespace
