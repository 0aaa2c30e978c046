// Corner buttons, the swap button and the screens' clean-up, on the
// stepped clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cmn/timer.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/help.h"
#include "gui_fixture.h"
#include "sound/fesfx_testseam.h"

namespace {

using guitest::FrontEndDriver;
using guitest::FrontEndTest;

// Shared by both callbacks and kept between tests, so SetUp clears it. The tick lets a test
// measure how long a press took to be reported.
std::vector<std::pair<int32_t, int32_t>>& chosen() {  // (tick, code)
  static std::vector<std::pair<int32_t, int32_t>> c;
  return c;
}
// Code 17 only (the press itself reaches the callback too).
int32_t record(GUIObject*, int32_t code) {
  if (code == GUI_EV_CHOSEN) chosen().emplace_back(timerticks.load(), code);
  return 0;
}
// Every code.
int32_t recordany(GUIObject*, int32_t code) {
  chosen().emplace_back(timerticks.load(), code);
  return 0;
}

// Looks at the current layer's table alone. It counts the slots instead of stopping at the first,
// so a task added twice would give 2.
int32_t tasksof(GUITaskFn fn) {
  const GUILayer* layer = GUIGetLayer(GUICurrentLayer());
  int32_t n = 0;
  for (int32_t i = 0; i < GUI_TASKS; ++i) n += layer->tasks.fn[i] == fn ? 1 : 0;
  return n;
}

class Corner : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    chosen().clear();
    screen_ = GUIAllocObjects("test screen", 4);
  }
  void TearDown() override {
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // Makes the menu from the first count objects, then redraws each one, which gives the widgets
  // their chance to start their tasks. Widgets must already be created in those objects.
  void open(int32_t count) {
    ASSERT_NE(GUICreateMenu(screen_, count), nullptr);
    for (int32_t i = 0; i < count; ++i) GUIRedrawObject(&screen_[i]);
  }
  // Runs one frame a tick for ticks ticks; the frames the button showed,
  // each with the tick it first showed it.
  std::vector<std::pair<int32_t, int32_t>> watch(GUIObject* b, int32_t ticks, int32_t start) {
    std::vector<std::pair<int32_t, int32_t>> seen;
    // Starting from the present frame keeps it out of the result; only changes are listed.
    int32_t last = CornerFrame(b);
    for (int32_t t = 0; t < ticks; ++t) {
      // The first pass runs without moving the clock, so a change that is due at once is listed at
      // tick 0.
      if (t > 0) FrontEndDriver::advance(1);
      driver_.run(1);
      if (CornerFrame(b) != last) {
        last = CornerFrame(b);
        seen.emplace_back(timerticks.load() - start, last);
      }
    }
    return seen;
  }
  GUIObject* screen_ = nullptr;
};

// One corner button: its create function, the place it must take, and first, which serves as both
// the resting frame number and the picture number.
struct MemberCase {
  const char* name;
  int32_t (*create)(GUIObject*, GUIHandler);
  int32_t x, y, first;
};
void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class CornerMembers : public Corner, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(CornerMembers, PlaceAndFirstFrame) {
  const MemberCase& c = GetParam();
  ASSERT_EQ(c.create(&screen_[0], record), 0);
  EXPECT_EQ(screen_[0].x, c.x);
  EXPECT_EQ(screen_[0].y, c.y);
  EXPECT_EQ(screen_[0].items[0].shape, FEBtnShape(c.first));
  EXPECT_EQ(screen_[0].presssound, -1);
  EXPECT_EQ(screen_[0].focussound, 3);
  open(1);
  EXPECT_EQ(CornerFrame(&screen_[0]), c.first);
  // A null object must be turned down with 1, where a normal create gives 0.
  EXPECT_EQ(c.create(nullptr, record), 1);
}

INSTANTIATE_TEST_SUITE_P(Members, CornerMembers,
                         ::testing::Values(MemberCase{"CK", IconButtonCK, 580, 438, 132},
                                           MemberCase{"FC", IconButtonFC, 572, 438, 120},
                                           MemberCase{"IX", IconButtonIX, 30, 432, 140},
                                           MemberCase{"OT", IconButtonOT, 30, 439, 148},
                                           MemberCase{"JO", IconButtonJO, 450, 436, 179}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Corner, FocusStepsThroughTheOpeningFramesEveryEightTicksAndBack) {
  ASSERT_EQ(IconButtonCK(&screen_[0], record), 0);
  open(1);
  screen_[0].state = GUI_STATE_FOCUSED;
  const int32_t start = timerticks.load();
  const auto opening = watch(&screen_[0], 48, start);
  // The first step is due at once, then one comes every 8 ticks: 133 at 0 up to 136 at 24. The
  // remaining ticks of the 48 must add nothing, so the button holds at 136.
  EXPECT_EQ(opening, (std::vector<std::pair<int32_t, int32_t>>{{0, 133}, {8, 134}, {16, 135}, {24, 136}}));
  screen_[0].state = GUI_STATE_NORMAL;
  const int32_t back = timerticks.load();
  const auto closing = watch(&screen_[0], 48, back);
  // The way back from 136 is also four steps, 135 down to 132. Only the spacing is checked, not
  // the tick of the first step.
  ASSERT_EQ(closing.size(), 4u);
  EXPECT_EQ(closing[0].second, 135);
  EXPECT_EQ(closing[3].second, 132);
  for (size_t i = 1; i < closing.size(); ++i) EXPECT_EQ(closing[i].first - closing[i - 1].first, 8);
  EXPECT_TRUE(chosen().empty());
}

TEST_F(Corner, APressBurstsThenReportsOnceAndDropsPressesUntilTheCoolDownEnds) {
  ASSERT_EQ(IconButtonCK(&screen_[0], record), 0);
  open(1);
  GUIObject* b = &screen_[0];
  b->state = GUI_STATE_FOCUSED;
  // Opening takes 24 ticks, so 40 leave the button resting at 136 before the press. The returned
  // list is not needed.
  watch(b, 40, 0);  // fully open
  // Empties the sound record, so that its first entry afterwards comes from the press and not from
  // the opening.
  resetfesfx();
  GUISendEvent(b, GUI_EV_PRESS);
  std::vector<int32_t> burst;
  int32_t pressed = -1;
  // Long enough for the burst, the cool-down and all three extra presses, whose latch must be
  // clear by the end.
  for (int32_t t = 0; t < 300; ++t) {
    if (t > 0) FrontEndDriver::advance(1);
    if (t == 5 || t == 20 || t == 100) GUISendEvent(b, GUI_EV_PRESS);  // during the animation and the pause
    driver_.run(1);
    // Phase 2 is the burst. A frame is noted only when it differs from the last one noted, as each
    // is shown for several ticks.
    if (CornerPhase(b) == 2 && (burst.empty() || burst.back() != CornerFrame(b))) burst.push_back(CornerFrame(b));
    if (pressed < 0 && CornerPhase(b) == 2) {
      pressed = timerticks.load();
      EXPECT_EQ(b->items[0].shape, FEBtnShape(134)) << "the pressed picture";
      EXPECT_EQ(b->items[1].statemask, 1) << "the burst shows";
      EXPECT_EQ(b->items[1].shape, FEBtnShape(CORNER_BURST));
    }
  }
  EXPECT_EQ(burst, (std::vector<int32_t>{176, 177, 178}));
  ASSERT_EQ(chosen().size(), 1u) << "exactly one code 17";
  EXPECT_EQ(chosen()[0].second, GUI_EV_CHOSEN);
  // Three burst frames of 8 ticks each: the report comes when the third one ends, 3 * 8 = 24 ticks
  // after the burst was first seen.
  EXPECT_EQ(chosen()[0].first - pressed, 24) << "at the step past the third burst frame";
  // The button is still focused, so it returns to the fully open frame and not to 132.
  EXPECT_EQ(CornerFrame(b), 136);
  EXPECT_EQ(b->items[1].statemask, 0);
  EXPECT_EQ(CornerLatch(b), 0) << "the cool-down cleared the later presses";
  ASSERT_FALSE(fesfxplayed().empty());
  EXPECT_EQ(fesfxplayed()[0], 0);
  // A press after the cool-down is taken again.
  GUISendEvent(b, GUI_EV_PRESS);
  // 40 ticks cover the 24 of a second burst, so the second report must have arrived by then.
  for (int32_t t = 0; t < 40; ++t) {
    FrontEndDriver::advance(1);
    driver_.run(1);
  }
  EXPECT_EQ(chosen().size(), 2u);
}

TEST_F(Corner, TwoCheckButtonsShareOneStepTime) {
  ASSERT_EQ(IconButtonCK(&screen_[0], record), 0);
  ASSERT_EQ(IconButtonCK(&screen_[1], record), 0);
  // Both were created at the same place, x 580; this one is moved aside.
  screen_[1].x = 500;
  open(2);
  screen_[0].state = GUI_STATE_FOCUSED;
  screen_[1].state = GUI_STATE_FOCUSED;
  driver_.run(1);
  // The sum is 265 whichever of the two moved, so the check does not depend on the order in which
  // they are run.
  EXPECT_EQ(CornerFrame(&screen_[0]) + CornerFrame(&screen_[1]), 132 + 133) << "one step per time";
}

TEST_F(Corner, TheFCButtonSendsItsPuckAcross) {
  ASSERT_EQ(IconButtonFC(&screen_[0], record), 0);
  open(1);
  GUIObject* b = &screen_[0];
  EXPECT_EQ(b->items[1].statemask, 1) << "the puck always shows";
  EXPECT_EQ(b->items[1].x, 26);
  GUISendEvent(b, GUI_EV_PRESS);
  const int32_t start = timerticks.load();
  std::vector<int32_t> xs;
  // Stops on the frame that reports the press, so the last position and frame seen are the final
  // ones. 60 ticks bound the wait.
  for (int32_t t = 0; t < 60 && chosen().empty(); ++t) {
    if (t > 0) FrontEndDriver::advance(1);
    driver_.run(1);
    if (xs.empty() || xs.back() != b->items[1].x) xs.push_back(b->items[1].x);
  }
  ASSERT_EQ(chosen().size(), 1u);
  // Five frames of 8 ticks make 40.
  EXPECT_EQ(chosen()[0].first - start, 40) << "frames 124 to 128, then past it";
  // The puck moves 20 pixels at a time: 26 + 3 * 20 = 86. Equal neighbours are dropped, so a frame
  // that leaves it in place adds no entry.
  EXPECT_EQ(xs, (std::vector<int32_t>{26, 46, 66, 86}));
  EXPECT_EQ(CornerFrame(b), 128);
}

TEST_F(Corner, ScreenCleanupLeavesNoWidgetTaskAndFreesTheHelp) {
  ASSERT_EQ(IconButtonCK(&screen_[0], record), 0);
  ASSERT_EQ(IconButtonFC(&screen_[1], record), 0);
  ASSERT_EQ(HelpButtonCreate(&screen_[2], nullptr), 0);
  ASSERT_EQ(SwapButtonCreate(&screen_[3], 200, 200, "Swap", record), 0);
  open(4);
  screen_[3].state = GUI_STATE_FOCUSED;
  GUIRedrawObject(&screen_[3]);  // its starter draws only when focused
  // Each task must be seen running first; otherwise the zeros after ScreenCleanup would prove
  // nothing.
  EXPECT_EQ(tasksof(IconTaskCK), 1);
  EXPECT_EQ(tasksof(IconTaskFC), 1);
  EXPECT_EQ(tasksof(HelpAnimTask), 1);
  EXPECT_EQ(tasksof(SwapTask), 1);
  // The length is 5 without the terminator: 'a', the two line-end characters and "@@".
  ASSERT_EQ(HelpSetText("a\r\n@@", 5), 0);
  ASSERT_EQ(HelpTextSplit(), 0);
  ScreenCleanup();
  EXPECT_EQ(tasksof(IconTaskCK), 0);
  EXPECT_EQ(tasksof(IconTaskFC), 0);
  EXPECT_EQ(tasksof(HelpAnimTask), 0);
  EXPECT_EQ(tasksof(SwapTask), 0);
  EXPECT_EQ(HelpTextLoaded(), 0);
  EXPECT_EQ(HelpLineCount(), 0);
  EXPECT_EQ(HelpIsOpen(), 0);
}

TEST_F(Corner, FreeingAButtonEndsItsTask) {
  GUIObject* dialog = GUIAllocObjects("test dialog", 1);
  ASSERT_EQ(IconButtonJO(&dialog[0], record), 0);
  // The menu is made from the test screen, whose object holds no widget here. It provides the
  // current layer, and the button itself lives in the separate dialog array.
  open(1);
  GUIResetBounds(dialog, 1, 0, 0);
  GUIRedrawObject(&dialog[0]);
  EXPECT_EQ(tasksof(IconTaskJO), 1);
  GUIFreeObjects(dialog, 1);
  EXPECT_EQ(tasksof(IconTaskJO), 0) << "no task is left with a freed button";
  // Runs frames after the free, when a task still listed would be called for a button that is
  // gone.
  driver_.run(3);
}

TEST_F(Corner, SwapButtonAnimatesItsPressAndReturnsToItsArrows) {
  // Uses recordany because this test checks that the callback hears the press itself, which record
  // would filter out.
  ASSERT_EQ(SwapButtonCreate(&screen_[0], 100, 100, "Home", recordany), 0);
  GUIObject* b = &screen_[0];
  EXPECT_EQ(b->focussound, 10);
  EXPECT_EQ(b->presssound, 7);
  EXPECT_EQ(b->items[0].fade, 160);
  open(1);
  b->state = GUI_STATE_FOCUSED;
  // The event is sent by hand after the state is set, as setting the field alone does not tell the
  // widget.
  GUISendEvent(b, GUI_EV_FOCUS);
  EXPECT_EQ(SwapState(b), 1);
  EXPECT_EQ(b->items[1].shape, FEBtnShape(60));
  EXPECT_EQ(b->items[2].shape, FEBtnShape(76));
  EXPECT_EQ(b->items[0].fade, 256);
  GUIRedrawObject(b);
  std::vector<int32_t> arrows;
  // The arrows run through eight frames, 60 to 67, one every 8 ticks. Nine steps from 60 therefore
  // pass the wrap and end at 61, and the second arrow stays 16 pictures ahead, at 77.
  for (int32_t i = 0; i < 9; ++i) {
    FrontEndDriver::advance(8);
    driver_.run(1);
    arrows.push_back(SwapFrame(b));
  }
  EXPECT_EQ(arrows, (std::vector<int32_t>{61, 62, 63, 64, 65, 66, 67, 60, 61}));
  EXPECT_EQ(b->items[2].shape, FEBtnShape(77));
  // Drops the codes recorded for the focus and the redraw, so the count below belongs to the
  // press.
  chosen().clear();
  GUISendEvent(b, GUI_EV_PRESS);
  EXPECT_EQ(chosen().size(), 1u) << "the screen's callback first";
  EXPECT_EQ(SwapState(b), 2);
  EXPECT_EQ(b->items[0].shape, FEBtnShape(173));
  EXPECT_EQ(b->items[1].statemask, 0);
  // Only the event is sent; the state field stays focused. That is why the button goes back to
  // state 1 when the press animation ends.
  GUISendEvent(b, GUI_EV_UNFOCUS);
  EXPECT_EQ(SwapState(b), 2) << "nothing more while the press animates";
  std::vector<int32_t> faces;
  // The press moves every 10 ticks, slower than the arrows. From 173 it shows 174 and 175, and the
  // third step restarts the arrows at 60 with the face back at 172.
  for (int32_t i = 0; i < 3; ++i) {
    FrontEndDriver::advance(10);
    driver_.run(1);
    faces.push_back(SwapFrame(b));
  }
  EXPECT_EQ(faces, (std::vector<int32_t>{174, 175, 60}));
  EXPECT_EQ(SwapState(b), 1) << "still focused";
  EXPECT_EQ(b->items[0].shape, FEBtnShape(172));
  EXPECT_EQ(b->items[4].statemask, 12);
}

}  // namespace
