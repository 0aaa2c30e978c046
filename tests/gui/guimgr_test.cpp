// The GUI manager: the event ring, task tables, filters, background
// functions, layers, and input polling on the stepped clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui_fixture.h"

namespace {

// ---- without a display ------------------------------------------------------------

std::vector<std::string> g_log;
// Raised by frames() just before each dispatch, so the first frame logs as 1. Manager::SetUp puts
// it and g_log back, which keeps the tests independent of their order.
int32_t g_frame = 0;

// Builds entries such as "a:5@1" for argument 5 in frame 1, so one comparison of the log checks
// the order, the arguments and the frame of the calls.
void logcall(const char* name, int32_t arg) {
  g_log.push_back(std::string(name) + ":" + std::to_string(arg) + "@" + std::to_string(g_frame));
}

int32_t taska(int32_t arg) {
  logcall("a", arg);
  return 0;
}
int32_t taskb(int32_t arg) {
  logcall("b", arg);
  return 0;
}
// Changes the task table while the manager is walking it: its own pair goes and a new one comes
// in. The table row expects "self:3@1" and then "a:99@2", so the new task must not run in the walk
// that added it.
int32_t selfremover(int32_t arg) {
  logcall("self", arg);
  RemoveProcessCallback(selfremover, arg);
  AddProcessCallback(taska, 99);  // runs from the next frame on
  return 0;
}
int32_t readder(int32_t arg) {
  logcall("readd", arg);
  AddProcessCallback(readder, arg);  // already there: nothing changes
  return 0;
}
// The pair it removes is fixed, whatever its own argument is, so a case must add taskb with
// exactly 1 for the removal to find it.
int32_t removesb(int32_t arg) {
  logcall("rmb", arg);
  RemoveProcessCallback(taskb, 1);
  return 0;
}
// Runs when an event is dispatched, before the tasks of that frame are walked, so taskb already
// logs in the same frame.
int32_t filteradds(GUIEvent*) {
  AddProcessCallback(taskb, 7);
  return 0;
}

// Gives the manager tests memory and an empty GUI manager but no display. The tear-down goes in
// the reverse order: the manager is reset while the memory it was used with still exists.
class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    GUIResetManager();
    resetkeyboard();
    g_log.clear();
    g_frame = 0;
  }
  void TearDown() override {
    GUIResetManager();
    restorememman();
  }
  static void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      ++g_frame;
      GUIDispatch();
    }
  }
};

// Events must come back in the order they were posted, and the refused one, number 63, must not
// turn up after the others.
TEST_F(Manager, RingHoldsSixtyThreeUnreadEvents) {
  for (int32_t i = 0; i < 63; ++i) ASSERT_EQ(GUIPostEvent(1, 16, i, 0, 0), 1) << i;
  EXPECT_EQ(GUIPostEvent(1, 16, 63, 0, 0), 0) << "a full ring drops the event";
  GUIEvent* e = nullptr;
  for (int32_t i = 0; i < 63; ++i) {
    ASSERT_EQ(GUIGetEvent(&e), 1);
    EXPECT_EQ(e->a, i);
  }
  EXPECT_EQ(GUIGetEvent(&e), 0);
  // Posting again after the ring was filled and drained shows that its places are reused. The
  // first argument comes back as kind, the third as a and the fourth as b.
  EXPECT_EQ(GUIPostEvent(2, 32, 4, 1, 0), 1);
  ASSERT_EQ(GUIGetEvent(&e), 1);
  EXPECT_EQ(e->kind, 2);
  EXPECT_EQ(e->b, 1);
}

// One row of the task table: setup fills the manager before the first frame, and log is the exact
// content of g_log after two frames.
struct TaskCase {
  const char* name;
  std::function<void()> setup;
  int32_t count;  // task count after the setup
  std::vector<std::string> log;
};

class Tasks : public Manager, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(Tasks, RunAsTheTableSays) {
  const TaskCase& c = GetParam();
  c.setup();
  // The count is read before the first dispatch, so it leaves out what tasks or filters change
  // later. The filter row therefore has 0 here, although taskb runs in frame 1.
  EXPECT_EQ(GUIGetLayer(0)->tasks.count, c.count);
  frames(2);
  EXPECT_EQ(g_log, c.log);
}

const TaskCase kTaskCases[] = {
    {"SamePairOnce",
     [] {
       // A task is identified by its function and argument together, so the second call finds the
       // pair already there and adds nothing.
       AddProcessCallback(taska, 5);
       AddProcessCallback(taska, 5);
     },
     1,
     {"a:5@1", "a:5@2"}},
    {"OtherArgumentTwice",
     [] {
       AddProcessCallback(taska, 5);
       AddProcessCallback(taska, 6);
     },
     2,
     {"a:5@1", "a:6@1", "a:5@2", "a:6@2"}},
    {"RunningTaskRemovingItselfIsNotCalledAgain_TaskAddedByATaskRunsNextFrame",
     [] { AddProcessCallback(selfremover, 3); },
     1,
     {"self:3@1", "a:99@2"}},
    {"TaskAddingItselfAgainRunsOnce", [] { AddProcessCallback(readder, 4); }, 1, {"readd:4@1", "readd:4@2"}},
    {"TaskRemovedEarlierInTheWalkIsSkipped",
     [] {
       // The order matters: removesb gets the earlier slot and takes taskb out before the walk
       // reaches it. Added the other way round, taskb would log "b:1@1" first. In frame 2 the
       // removal finds nothing and has no effect.
       AddProcessCallback(removesb, 0);
       AddProcessCallback(taskb, 1);
     },
     2,
     {"rmb:0@1", "rmb:0@2"}},
    {"TaskAddedByAFilterRunsTheSameFrame", [] { GUIAddInputFilter(filteradds); GUIPostEvent(1, 16, 0, 0, 0); }, 0,
     {"b:7@1", "b:7@2"}},
    {"RemoveByFunction",
     [] {
       // GUIRemoveProcessFn goes by the function alone, so both taska pairs go in one call, while
       // RemoveProcessCallback is given the argument too.
       AddProcessCallback(taska, 1);
       AddProcessCallback(taska, 2);
       AddProcessCallback(taskb, 3);
       GUIRemoveProcessFn(taska);
     },
     1,
     {"b:3@1", "b:3@2"}},
};

INSTANTIATE_TEST_SUITE_P(Table, Tasks, ::testing::ValuesIn(kTaskCases),
                         [](const ::testing::TestParamInfo<TaskCase>& i) { return std::string(i.param.name); });

// Of the 40 adds, arguments 0 to 31 fill the 32 slots and 32 to 39 are dropped, so the last entry
// of the frame is "a:31@1".
TEST_F(Manager, AFullTaskTableIgnoresMore) {
  for (int32_t i = 0; i < 40; ++i) AddProcessCallback(taska, i);
  EXPECT_EQ(GUIGetLayer(0)->tasks.count, 32);
  frames(1);
  ASSERT_EQ(g_log.size(), 32u);
  EXPECT_EQ(g_log.back(), "a:31@1");
  // Removing a task leaves its slot empty instead of moving the others down. The next add takes
  // slot 0, so a later task can run before earlier ones.
  RemoveProcessCallback(taska, 0);
  AddProcessCallback(taska, 40);
  EXPECT_EQ(GUIGetLayer(0)->tasks.fn[0], taska);
  EXPECT_EQ(GUIGetLayer(0)->tasks.arg[0], 40) << "the freed slot is used again";
}

TEST_F(Manager, AddingATaskOffTheMainThreadIsRefusedInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is a debug assertion";
#else
  // With this style the child process starts the test program afresh instead of going on from a
  // bare fork, which matters because the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The add runs only in the child process, so this process's task table stays as it was. The text
  // "owner" must appear in the child's error output.
  EXPECT_DEATH(
      {
        std::thread t([] { AddProcessCallback(taska, 1); });
        t.join();
      },
      "owner");
#endif
}

// Manager::SetUp does not clear this log, so a test that compares it has to clear it first.
std::vector<std::string> g_filterlog;
int32_t filter0(GUIEvent* e) {
  g_filterlog.push_back("f0:" + std::to_string(e->a));
  return 0;
}
int32_t filter1(GUIEvent* e) {
  g_filterlog.push_back("f1:" + std::to_string(e->a));
  return 1;  // ignored
}
// Pushes a layer in the middle of an event's walk through the filters and fills its slots 0 and 1
// with filters that log differently, so the log tells which layer and slot were read next.
int32_t pushingfilter(GUIEvent* e) {
  g_filterlog.push_back("push:" + std::to_string(e->a));
  GUIPushLayer();
  GUIAddInputFilter(filter0);
  GUIAddInputFilter(filter1);
  return 0;
}

TEST_F(Manager, LayersHideFiltersUntilPopped) {
  g_filterlog.clear();
  GUIAddInputFilter(filter0);
  GUIPostEvent(1, 16, 1, 0, 0);
  frames(1);
  EXPECT_EQ(GUIPushLayer(), 0);
  // Layer 1 has no filters yet, but the event is still used up by this frame. Were it kept, "f1:2"
  // would be logged once filter1 is added.
  GUIPostEvent(1, 16, 2, 0, 0);
  frames(1);
  GUIAddInputFilter(filter1);
  GUIPostEvent(1, 16, 3, 0, 0);
  frames(1);
  EXPECT_EQ(GUIPopLayer(), 0);
  GUIPostEvent(1, 16, 4, 0, 0);
  frames(1);
  EXPECT_EQ(g_filterlog, (std::vector<std::string>{"f0:1", "f1:3", "f0:4"}));
  EXPECT_EQ(GUIPopLayer(), 1) << "layer 0 cannot be popped";
  EXPECT_EQ(GUICurrentLayer(), 0);
}

TEST_F(Manager, AFifthLayerIsRefused) {
  // Layer 0 exists from the reset, so the loop starts at 1 and each of its pushes must succeed.
  // The refused push leaves the current layer at index 3.
  for (int32_t i = 1; i < GUI_LAYERS; ++i) EXPECT_EQ(GUIPushLayer(), 0);
  EXPECT_EQ(GUIPushLayer(), 1);
  EXPECT_EQ(GUICurrentLayer(), 3);
}

// Layer 1 is filled, popped and pushed again, since its state is cleared by the push. Tasks,
// filters and depth start over, while the focus pointer survives.
TEST_F(Manager, PushingALayerEmptiesItButKeepsItsFocusAndMenu) {
  GUIPushLayer();
  AddProcessCallback(taska, 1);
  GUIAddInputFilter(filter0);
  GUIObject dummy;
  GUIGetLayer(1)->focus = &dummy;
  GUIGetLayer(1)->depth = 2;
  GUIPopLayer();
  GUIPushLayer();
  GUILayer* l = GUIGetLayer(1);
  EXPECT_EQ(l->tasks.count, 0);
  EXPECT_EQ(l->tasks.fn[0], nullptr);
  EXPECT_EQ(l->filters[0], nullptr);
  EXPECT_EQ(l->depth, 0);
  EXPECT_EQ(l->focus, &dummy);
  // The dummy is a local object and TearDown runs after it is gone, so the layer must not be left
  // pointing at it.
  l->focus = nullptr;
}

// The walk keeps its index but reads the current layer each time. After slot 0 of layer 0 has
// pushed, slot 1 comes from layer 1 and gives "f1:5". Neither layer's filter0 is called, so no
// "f0:5" appears.
TEST_F(Manager, AFilterThatPushesALayerSendsTheRestOfTheEventThere) {
  g_filterlog.clear();
  GUIAddInputFilter(pushingfilter);
  GUIAddInputFilter(filter0);
  GUIPostEvent(1, 16, 5, 0, 0);
  frames(1);
  EXPECT_EQ(g_filterlog, (std::vector<std::string>{"push:5", "f1:5"}))
      << "slot 1 is read from the new layer, whose slot 0 never sees the event";
}

TEST_F(Manager, FiltersStayPackedAndUnique) {
  // Static, because lambdas that are to become plain function pointers cannot capture a local. It
  // outlives the test and so is cleared before use.
  static std::vector<int32_t> order;
  order.clear();
  static const GUIFilterFn fns[9] = {
      [](GUIEvent*) { order.push_back(0); return 0; }, [](GUIEvent*) { order.push_back(1); return 0; },
      [](GUIEvent*) { order.push_back(2); return 0; }, [](GUIEvent*) { order.push_back(3); return 0; },
      [](GUIEvent*) { order.push_back(4); return 0; }, [](GUIEvent*) { order.push_back(5); return 0; },
      [](GUIEvent*) { order.push_back(6); return 0; }, [](GUIEvent*) { order.push_back(7); return 0; },
      [](GUIEvent*) { order.push_back(8); return 0; },
  };
  for (GUIFilterFn f : fns) GUIAddInputFilter(f);
  GUIAddInputFilter(fns[0]);
  // Filters 3 to 7 move down from slots 3 to 7 into 2 to 6, which leaves slot 7 null.
  GUIRemoveInputFilter(fns[2]);
  GUIPostEvent(1, 16, 0, 0, 0);
  frames(1);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7})) << "the ninth was ignored, the rest moved down";
  EXPECT_EQ(GUIGetLayer(0)->filters[7], nullptr);
  EXPECT_EQ(GUIGetLayer(0)->filters[8], nullptr);
}

TEST_F(Manager, BackgroundFunctionsRunAfterTheTasksAndSkipHoles) {
  static std::vector<std::string>* log = &g_log;
  static const GUIBackgroundFn bg[3] = {[] { log->push_back("bg0"); }, [] { log->push_back("bg1"); },
                                        [] { log->push_back("bg2"); }};
  for (GUIBackgroundFn f : bg) GUIAddBackgroundFn(f);
  // The duplicate must be ignored: if it took a second slot, the single removal below would leave
  // one copy and "bg1" would be logged.
  GUIAddBackgroundFn(bg[1]);
  GUIRemoveBackgroundFn(bg[1]);
  // Added last on purpose, to show that tasks run before background functions whatever the order
  // of adding.
  AddProcessCallback(taska, 1);
  frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:1@1", "bg0", "bg2"}));
  GUIClearTasks();
  g_log.clear();
  frames(1);
  EXPECT_TRUE(g_log.empty()) << "cleared tasks, filters and background functions";
}

TEST_F(Manager, ARepaintOfTheWindowPostsAFullRedraw) {
  std::vector<GUIEvent> seen;
  // Lets the captureless filter reach the local vector. The pointer is good only while this test
  // body is running.
  static std::vector<GUIEvent>* out = &seen;
  GUIAddInputFilter([](GUIEvent* e) {
    out->push_back(*e);
    return 0;
  });
  frames(1);  // a counter moved by earlier programs' repaints is seen here
  seen.clear();
  repaintnotify();
  // Two frames but one event: a repaint is reported once and not again while the counter stands
  // still.
  frames(2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, GUI_EVK_REDRAW);
  EXPECT_EQ(seen[0].b, 640);
  EXPECT_EQ(seen[0].c, 480);
}

// ---- polling on the stepped clock ------------------------------------------------

struct Seen {
  int32_t tick;
  GUIEvent event;
};

std::vector<Seen> g_seen;
// Copies the event together with the tick at which it was dispatched, so the tests can check times
// after the run.
int32_t recordfilter(GUIEvent* e) {
  g_seen.push_back(Seen{timerticks.load(), *e});
  return 0;
}

class Polling : public guitest::FrontEndTest {
 protected:
  // The filter is added after the base set-up, which resets the manager and would drop it. The
  // start tick is read last, so times count from the first frame a test runs.
  void SetUp() override {
    FrontEndTest::SetUp();
    g_seen.clear();
    GUIAddInputFilter(recordfilter);
    start_ = timerticks.load();
  }
  // Ticks after the start of the presses of that kind and key or button.
  std::vector<int32_t> presses(int32_t kind, int32_t which) const {
    std::vector<int32_t> out;
    for (const Seen& s : g_seen) {
      if (s.event.kind == kind && s.event.code == GUI_EVC_PRESS && s.event.a == which) out.push_back(s.tick - start_);
    }
    return out;
  }
  int32_t start_ = 0;
};

TEST_F(Polling, TheFirstPollAfterInitPostsNothing) {
  GUIPollInput();
  GUIEvent* e = nullptr;
  EXPECT_EQ(GUIGetEvent(&e), 0);
  int32_t x = 0, y = 0;
  getmouse(nullptr, &x, &y);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 240);
}

TEST_F(Polling, HoldingTheFirstButtonRepeatsAfterThirtyThenEveryTenTicks) {
  // The position is the one the pointer has after the start, so no move event mixes with the
  // presses.
  driver_.mouse(start_, 160, 240, plat::mk_lbutton);
  driver_.mouse(start_ + 61, 160, 240, 0);
  driver_.run(70);
  EXPECT_EQ(presses(GUI_EVK_MOUSE, 1), (std::vector<int32_t>{0, 30, 40, 50, 60}));
  int32_t releases = 0;
  for (const Seen& s : g_seen) {
    if (s.event.kind == GUI_EVK_MOUSE && s.event.code == GUI_EVC_RELEASE) {
      ++releases;
      EXPECT_EQ(s.tick - start_, 61);
      EXPECT_EQ(s.event.b, 160);
      EXPECT_EQ(s.event.c, 240);
    }
  }
  EXPECT_EQ(releases, 1);
}

// Both buttons share one repeat timer. The press at 15 moves the next repeat from 30 to 15 + 30 =
// 45, and from there both repeat together every 10 ticks. The 60 frames end at tick 59, before the
// repeat at 65.
TEST_F(Polling, TheSecondButtonRestartsTheSharedDelay) {
  driver_.mouse(start_, 160, 240, plat::mk_lbutton);
  driver_.mouse(start_ + 15, 160, 240, plat::mk_lbutton | plat::mk_rbutton);
  driver_.run(60);
  EXPECT_EQ(presses(GUI_EVK_MOUSE, 1), (std::vector<int32_t>{0, 45, 55}));
  EXPECT_EQ(presses(GUI_EVK_MOUSE, 2), (std::vector<int32_t>{15, 45, 55}));
}

// Each key has its own timer: Enter repeats at 30 and 40 and is released at 42, before 50, while
// Escape counts from its own press at 5 and goes on to 35, 45 and 55.
TEST_F(Polling, EnterAndEscapeRepeatIndependently) {
  driver_.key(start_, 28, true);
  driver_.key(start_ + 5, 1, true);
  driver_.key(start_ + 42, 28, false);
  driver_.run(60);
  EXPECT_EQ(presses(GUI_EVK_KEY, GUI_KEY_ENTER), (std::vector<int32_t>{0, 30, 40}));
  EXPECT_EQ(presses(GUI_EVK_KEY, GUI_KEY_ESCAPE), (std::vector<int32_t>{5, 35, 45, 55}));
  // Key events carry the Enter key's held state.
  for (const Seen& s : g_seen) {
    if (s.event.kind != GUI_EVK_KEY) continue;
    // This holds for Escape's events too: its presses at 5 and 35 carry 1, those at 45 and 55
    // carry 0.
    EXPECT_EQ(s.event.b, s.tick - start_ < 42 ? 1 : 0) << s.tick - start_;
  }
}

TEST_F(Polling, AMoveIsPolledAfterThePointerWasDrawn) {
  driver_.mouse(start_ + 2, 300, 100, 0);
  driver_.run(5);
  // One event in five frames: polls that find the position unchanged post nothing.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].tick - start_, 3) << "the pointer's draw at the end of a frame reads the position";
  EXPECT_EQ(g_seen[0].event.code, GUI_EVC_MOVE);
  EXPECT_EQ(g_seen[0].event.b, 300);
  EXPECT_EQ(g_seen[0].event.c, 100);
}

}  // namespace

namespace {

TEST_F(Polling, StopRepeatEndsTheMouseRepeat) {
  driver_.mouse(start_, 160, 240, plat::mk_lbutton);
  driver_.run(60, 1, [this] {
    // Called after the frame at tick 35, between the repeats at 30 and 40. The button stays down,
    // so without this call presses at 40 and 50 would follow.
    if (timerticks.load() - start_ == 35) GUIStopRepeat();
  });
  EXPECT_EQ(presses(GUI_EVK_MOUSE, 1), (std::vector<int32_t>{0, 30}));
}

TEST_F(Polling, AScriptedMoveAtAClockTimeReachesTheMouse) {
  const uint32_t due = plat::clock_ms() + 50;
  plat::headless_mouse_at(due, 500, 470, plat::mk_rbutton);
  while (plat::clock_before(plat::clock_ms(), due)) timeridle();
  // The window thread takes the input in real time, so the mouse may be read only after it has
  // gone idle.
  ASSERT_TRUE(windowidle(guitest::kIdleLimitMs));
  int32_t b = 0, x = 0, y = 0;
  getmouse(&b, &x, &y);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 470) << "inside the pointer's limits";
  plat::headless_mouse_at(plat::clock_ms() + 10, 639, 479, 0);
  // The clock is stepped, so it has to be moved past the due time before waiting for the window
  // thread can be of use.
  guitest::FrontEndDriver::advance(3);
  ASSERT_TRUE(windowidle(guitest::kIdleLimitMs));
  getmouse(&b, &x, &y);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x, 636) << "clamped to the limits";
  EXPECT_EQ(y, 476);
}

}  // namespace
