// The slider and the scroll list: knob placement, clamping, the drag and
// the list's window over its objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/buttons.h"
#include "gui/scrolllist.h"
#include "gui/slider.h"
#include "sound/fesfx_testseam.h"
#include "widget_helpers.h"

namespace {

using guitest::FrontEndTest;

// Arrows of the generated bank are 20 x 20 and the knob highlight 12 high
// (vertical) or wide (horizontal): travel = length - 52.
constexpr int32_t kArrow = 20;
constexpr int32_t kKnob = 12;
// Gives the slider length for a wanted knob travel: 100 needs 152, and 0 needs 52, where the track
// is just as long as the knob.
int32_t lengthfortravel(int32_t travel) { return travel + 2 * kArrow + kKnob; }

struct KnobCase {
  const char* name;
  int32_t total, visible, travel, value;
  // range is total - visible, at least 0; stored is the value clamped to 0..range; knob is stored
  // * travel / range to the nearest pixel, or 0 when the range is 0.
  int32_t range, stored, knob;
};
void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.name; }

class SliderKnob : public FrontEndTest, public ::testing::WithParamInterface<KnobCase> {
 protected:
  void TearDown() override {
    GUIFreeObjects(slider_, 1);
    FrontEndTest::TearDown();
  }
  GUIObject* slider_ = nullptr;
};

TEST_P(SliderKnob, PlacesTheKnobByValue) {
  const KnobCase& c = GetParam();
  for (int32_t vertical : {1, 0}) {
    SCOPED_TRACE(vertical != 0 ? "vertical" : "horizontal");
    slider_ = GUIAllocObjects("test slider", 1);
    const int32_t length = lengthfortravel(c.travel);
    ASSERT_EQ(SliderCreate(slider_, vertical, 0, 0, length, c.total, c.visible, nullptr), 0);
    EXPECT_EQ(SliderTravel(slider_), c.travel);
    EXPECT_EQ(SliderRange(slider_), c.range);
    EXPECT_EQ(SliderSetPos(slider_, c.value), 0);
    EXPECT_EQ(SliderValue(slider_), c.stored);
    const GUIDrawItem* items = slider_->children[0].items;
    // The track is travel + 12 long, and the knob's position splits it into the filled and the
    // empty part: for twelveOf24, 50 and 62 of 112.
    const int32_t track = length - 2 * kArrow;
    if (vertical != 0) {
      EXPECT_EQ(items[SLIDER_KNOB].y, c.knob);
      EXPECT_EQ(items[SLIDER_FILLED].height, c.knob);
      EXPECT_EQ(items[SLIDER_EMPTY].height, track - c.knob);
    } else {
      EXPECT_EQ(items[SLIDER_KNOB].x, c.knob);
      EXPECT_EQ(items[SLIDER_FILLED].width, c.knob);
      EXPECT_EQ(items[SLIDER_EMPTY].width, track - c.knob);
    }
    GUIFreeObjects(slider_, 1);
    // Cleared so that TearDown does not free the same slider a second time.
    slider_ = nullptr;
  }
}

// twelveOf24 has range 40 - 16 = 24 and puts the knob at 12 * 100 / 24 = 50. With travel0 the
// value 12 is still stored, but the knob has nowhere to go and stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Values, SliderKnob,
    ::testing::Values(KnobCase{"range0", 10, 10, 100, 5, 0, 0, 0}, KnobCase{"visibleAboveTotal", 4, 10, 100, 3, 0, 0, 0},
                      KnobCase{"twelveOf24", 40, 16, 100, 12, 24, 12, 50},
                      KnobCase{"rounding", 25, 5, 100, 7, 20, 7, 35}, KnobCase{"roundsUp", 7, 4, 100, 1, 3, 1, 33},
                      KnobCase{"negative", 40, 16, 100, -3, 24, 0, 0}, KnobCase{"aboveRange", 40, 16, 100, 99, 24, 24, 100},
                      KnobCase{"travel0", 40, 16, 0, 12, 24, 12, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Slider : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    slider_ = GUIAllocObjects("test slider", 1);
  }
  void TearDown() override {
    GUIFreeObjects(slider_, 1);
    FrontEndTest::TearDown();
  }
  GUIObject* slider_ = nullptr;
};

// Child 0 is the track, 1 the arrow above it and 2 the arrow below, placed relative to the slider.
// Other tests index them directly, so they depend on this order. In neighbours, index 0 leads up
// and index 2 leads down.
TEST_F(Slider, ChildrenGeometryAndLinks) {
  ASSERT_EQ(SliderCreate(slider_, 1, 50, 60, 152, 40, 16, nullptr), 0);
  EXPECT_EQ(slider_->kind, GUI_KIND_SLIDER);
  EXPECT_EQ(slider_->flags, 0x0B);
  EXPECT_EQ(slider_->kindflags, 1);
  ASSERT_EQ(slider_->childcount, 3);
  GUIObject* c = slider_->children;
  EXPECT_EQ(c[0].y, kArrow);
  EXPECT_EQ(c[1].y, 0);
  EXPECT_EQ(c[2].y, 152 - kArrow);
  EXPECT_EQ(c[0].behaviour, SliderTrackEvent);
  EXPECT_EQ(c[1].behaviour, SliderArrowEvent);
  EXPECT_EQ(c[0].neighbours[0], &c[1]);
  EXPECT_EQ(c[0].neighbours[2], &c[2]);
  EXPECT_EQ(c[1].neighbours[2], &c[0]);
  EXPECT_EQ(c[2].neighbours[0], &c[0]);
  const GUIDrawItem& area = c[0].items[SLIDER_HITAREA];
  EXPECT_EQ(area.width, kArrow);
  EXPECT_EQ(area.height, 112);
  EXPECT_EQ(area.statemask, 0);
  EXPECT_EQ(c[0].items[1].x, kArrow - 5);
  EXPECT_EQ(c[0].items[SLIDER_EMPTY].justify, GP_JUST_BOTTOM);
  EXPECT_EQ(c[0].items[SLIDER_EMPTY].y, 112);
  // The arrow: its frames animate while focused (first set) and pressed
  // (highlighted set).
  const GUIDrawItem* a = c[2].items;
  EXPECT_EQ(a[0].shape, FEBtnShape(FEBTN_DOWN));
  EXPECT_EQ(a[2].type, GP_ANIM);
  EXPECT_EQ(a[2].childcount, 8);
  EXPECT_EQ(a[2].children[7].shape, FEBtnShape(FEBTN_DOWN + 7));
  EXPECT_EQ(a[4].children[0].shape, FEBtnShape(FEBTN_DOWN + 8));
  EXPECT_EQ(a[4].statemask, GUI_STATE_PRESSED);
  EXPECT_EQ(a[1].draw, SliderAnimReset);
}

// The reset item works on the item right after it in the list. Step 5 with a mask on frame 5
// stands for a sequence stopped midway; the reset clears that mask and sets the step to -1.
TEST_F(Slider, AnimResetRestartsTheFollowingSequence) {
  ASSERT_EQ(SliderCreate(slider_, 1, 0, 0, 152, 40, 16, nullptr), 0);
  GUIDrawItem* a = slider_->children[1].items;
  a[2].step = 5;
  a[2].children[5].statemask = 1;
  EXPECT_EQ(SliderAnimReset(0, 0, &a[1]), 0);
  EXPECT_EQ(a[2].step, -1);
  EXPECT_EQ(a[2].children[5].statemask, 0);
  EXPECT_EQ(SliderAnimReset(0, 0, &a[0]), 1) << "followed by a group, not a sequence";
}

// The value is kept where the new range allows: 12 fits 40 - 16 = 24, while 20 - 16 = 4 cuts it to
// 4. A total or visible count of 0 is refused with 1 and leaves the range at 4, and an object of
// another kind keeps its data untouched.
TEST_F(Slider, ResizeKeepsOrClampsTheValueAndRefusesOtherKinds) {
  ASSERT_EQ(SliderCreate(slider_, 1, 0, 0, 152, 100, 10, nullptr), 0);
  SliderSetPos(slider_, 12);
  EXPECT_EQ(SliderResize(slider_, 40, 16), 0);
  EXPECT_EQ(SliderRange(slider_), 24);
  EXPECT_EQ(SliderValue(slider_), 12);
  EXPECT_EQ(slider_->children[0].items[SLIDER_KNOB].y, 50);
  EXPECT_EQ(SliderResize(slider_, 20, 16), 0);
  EXPECT_EQ(SliderValue(slider_), 4);
  EXPECT_EQ(SliderResize(slider_, 0, 16), 1);
  EXPECT_EQ(SliderResize(slider_, 20, 0), 1);
  EXPECT_EQ(SliderRange(slider_), 4);
  GUIObject other;
  other.kind = GUI_KIND_BUTTON;
  EXPECT_EQ(SliderResize(&other, 40, 16), 1);
  EXPECT_EQ(other.kinddata.word[0], 0);
}

// One log shared by the tests, so a test that reads it has to clear it first.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Logs the kind of the reporting object and the event code. This shows that the slider (5) or the
// list (9) reports, not the arrow or row that was hit: "5:12" is a press reported by a slider.
int32_t record(GUIObject* o, int32_t code) {
  events().push_back(std::to_string(o->kind) + ":" + std::to_string(code));
  return 0;
}

// The first press is on the upper arrow at value 0: the value stays, but the press is still
// reported, hence two "5:12" entries. An arrow without a parent returns 1.
TEST_F(Slider, ArrowsStepAndReportEvenAtTheEnds) {
  events().clear();
  ASSERT_EQ(SliderCreate(slider_, 1, 0, 0, 152, 40, 16, record), 0);
  EXPECT_EQ(SliderArrowEvent(&slider_->children[1], GUI_EV_PRESS), 0);
  EXPECT_EQ(SliderValue(slider_), 0);
  EXPECT_EQ(SliderArrowEvent(&slider_->children[2], GUI_EV_PRESS), 0);
  EXPECT_EQ(SliderValue(slider_), 1);
  SliderArrowEvent(&slider_->children[2], GUI_EV_FOCUS);
  EXPECT_EQ(events(), (std::vector<std::string>{"5:12", "5:12", "5:14"}));
  EXPECT_EQ(SliderArrowEvent(nullptr, GUI_EV_PRESS), 1);
  GUIObject orphan;
  EXPECT_EQ(SliderArrowEvent(&orphan, GUI_EV_PRESS), 1);
}

// A vertical slider at (200, 100), travel 100, range 24, dragged by the
// scripted pointer; the track starts at y 120 and the knob's centre at 126.
class SliderDrag : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    events().clear();
    screen_ = GUIAllocObjects("test screen", 1);
    ASSERT_EQ(SliderCreate(&screen_[0], 1, 200, 100, 152, 40, 16, record), 0);
    // From here on the screen is taken down by GUILeaveScreen, so TearDown does not free the
    // objects itself.
    ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
    GUIAddInputFilter(MENUInputFilter);
    t_ = timerticks.load();
  }
  void TearDown() override {
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // Takes a tick counted from t_, not from the previous call, and runs the frames still missing:
  // with the clock at t_, runto(6) runs 7. Nothing runs if that tick is already past.
  void runto(int32_t ticks) {
    const int32_t frames = t_ + ticks - timerticks.load() + 1;
    if (frames > 0) driver_.run(frames);
  }
  GUIObject* screen_ = nullptr;
  int32_t t_ = 0;
};

TEST_F(SliderDrag, DraggingToTheEndGivesTheRangeAndPitch127) {
  GUIObject* s = &screen_[0];
  const int32_t depth = PTRLimitStack().top;
  driver_.mouse(t_ + 1, 210, 150);
  driver_.mouse(t_ + 4, 210, 150, plat::mk_lbutton);
  runto(6);
  ASSERT_EQ(SliderDragging(s), 1);
  // 24 * 24 / 100 = 5.76 is rounded to 6, which gives the pitch 6 * 128 / 24 = 32. At the full
  // range the same sum would be 128, so the pitch is capped at 127 below.
  EXPECT_EQ(SliderValue(s), (24 * 24 + 50) / 100) << "p = 150 - 126";
  EXPECT_EQ(SliderPitch(s), 6 * 128 / 24);
  // The drag pushes a limit that holds the pointer to the path of the knob's centre: 126 to 226 is
  // the travel of 100, across the slider's width of 20. The release has to pop it, or the pointer
  // would stay confined.
  EXPECT_EQ(PTRLimitStack().top, depth + 1);
  EXPECT_EQ(PTRLimitStack().entries[PTRLimitStack().top], (PointerLimit{200, 126, 219, 226}));
  driver_.mouse(t_ + 7, 210, 470, plat::mk_lbutton);  // held inside the track's limits
  runto(10);
  EXPECT_EQ(SliderValue(s), 24);
  EXPECT_EQ(SliderPitch(s), 127);
  EXPECT_EQ(s->children[0].items[SLIDER_KNOB].y, 100);
  driver_.mouse(t_ + 11, 210, 470, 0);
  runto(13);
  EXPECT_EQ(SliderDragging(s), 0);
  EXPECT_EQ(SliderValue(s), 24);
  EXPECT_EQ(PTRLimitStack().top, depth);
  ASSERT_GE(events().size(), 3u);
  EXPECT_EQ(events().front(), "5:14") << "the track's focus";
  EXPECT_EQ(events()[1], "5:12");
  EXPECT_EQ(events().back(), "5:13");
  const std::vector<int32_t>& played = fesfxplayed();
  EXPECT_NE(std::find(played.begin(), played.end(), 6), played.end());
}

// The pointer sent to y 0 is held at the limit of 126, so p is 0 and the value falls to 0 from its
// start at 20.
TEST_F(SliderDrag, DraggingToTheTopGivesZeroAndPitchZero) {
  GUIObject* s = &screen_[0];
  SliderSetPos(s, 20);
  driver_.mouse(t_ + 1, 210, 200);
  driver_.mouse(t_ + 4, 210, 200, plat::mk_lbutton);
  driver_.mouse(t_ + 7, 210, 0, plat::mk_lbutton);
  runto(10);
  EXPECT_EQ(SliderValue(s), 0);
  EXPECT_EQ(SliderPitch(s), 0);
  driver_.mouse(t_ + 11, 210, 0, 0);
  runto(13);
}

// Replaces the screen from SetUp with a slider 52 long. Its travel is 0, so there is no distance
// to divide by: the drag takes the value from 9 to 0 and leaves the knob in place.
TEST_F(SliderDrag, ATrackNoLongerThanTheKnobDragsToZero) {
  GUILeaveScreen();
  screen_ = GUIAllocObjects("test screen", 1);
  ASSERT_EQ(SliderCreate(&screen_[0], 1, 200, 100, lengthfortravel(0), 40, 16, record), 0);
  ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
  GUIObject* s = &screen_[0];
  SliderSetPos(s, 9);
  driver_.mouse(t_ + 1, 210, 125);
  driver_.mouse(t_ + 4, 210, 125, plat::mk_lbutton);
  driver_.mouse(t_ + 7, 210, 300, plat::mk_lbutton);
  runto(10);
  EXPECT_EQ(SliderDragging(s), 1);
  EXPECT_EQ(SliderValue(s), 0);
  EXPECT_EQ(s->children[0].items[SLIDER_KNOB].y, 0);
  driver_.mouse(t_ + 11, 210, 300, 0);
  runto(13);
}

// ---- the scroll list ----------------------------------------------------------

// n rows of 100 x 20 at y = 20 i, selectable unless listed as headings.
GUIObject* rows(int32_t n, std::vector<int32_t> headings = {}) {
  GUIObject* r = GUIAllocObjects("test rows", n);
  for (int32_t i = 0; i < n; ++i) {
    guitest::makebutton(r[i], 0, 20 * i, 100, 20, i);
    // Overwrites the flags set by makebutton, leaving the row visible but not selectable, which
    // makes it a heading.
    if (std::find(headings.begin(), headings.end(), i) != headings.end()) r[i].flags = GUI_VISIBLE;
  }
  return r;
}

class ScrollList : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    list_ = GUIAllocObjects("test list", 1);
  }
  void TearDown() override {
    // Once a menu has been made from the list, leaving the screen takes the list down; until then
    // the fixture frees it. A test that calls GUICreateMenu must therefore store the result in
    // menu_.
    if (menu_ == nullptr) GUIFreeObjects(list_, 1);
    else GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  GUIObject* list_ = nullptr;
  MainMenu* menu_ = nullptr;
};

TEST_F(ScrollList, TwentyRowsEightVisible) {
  GUIObject* r = rows(20);
  ASSERT_EQ(ScrollListCreate(list_, r, 20, 50, 60, 100, 160, SCROLLLIST_VERTICAL, 8, 1, nullptr), 0);
  EXPECT_EQ(list_->kind, GUI_KIND_SCROLLLIST);
  EXPECT_EQ(ScrollListRange(list_), 12);
  GUIObject* slider = ScrollListSlider(list_);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(SliderTotal(slider), 20);
  EXPECT_EQ(SliderRange(slider), 12);
  EXPECT_EQ(slider->x, 120);
  for (int32_t i = 0; i < 20; ++i) {
    // Rows 0 to 7 are inside the window and selectable; the rows below it lose both low bits, so
    // they are neither shown nor selectable.
    EXPECT_EQ((r[i].flags & 0x83) == 0x83, i < 8) << i;
    EXPECT_EQ(r[i].flags & 0x03, i < 8 ? 0x03 : 0) << i;
    EXPECT_EQ(r[i].behaviour, ScrollListRowEvent);
  }
  EXPECT_EQ(r[3].neighbours[2], &r[4]);
  EXPECT_EQ(r[4].neighbours[0], &r[3]);
  EXPECT_EQ(ScrollListContainer(list_)->neighbours[1], slider);
}

// All five rows fit, so the visible count drops from 8 to 5, the range is 0 and no slider is made.
// Code using ScrollListSlider has to expect null.
TEST_F(ScrollList, FewerRowsThanVisibleMakeNoSlider) {
  GUIObject* r = rows(5);
  ASSERT_EQ(ScrollListCreate(list_, r, 5, 0, 0, 100, 160, SCROLLLIST_VERTICAL, 8, 1, nullptr), 0);
  EXPECT_EQ(ScrollListSlider(list_), nullptr);
  EXPECT_EQ(ScrollListVisible(list_), 5);
  EXPECT_EQ(ScrollListRange(list_), 0);
  EXPECT_EQ(ScrollListCreate(nullptr, r, 5, 0, 0, 1, 1, 0, 1, 0, nullptr), 1);
}

TEST_F(ScrollList, SetPosClampsMovesTheContainerAndKeepsHeadingsUnselectable) {
  GUIObject* r = rows(20, {0, 13});
  ASSERT_EQ(ScrollListCreate(list_, r, 20, 0, 0, 100, 160, SCROLLLIST_VERTICAL, 8, 1, nullptr), 0);
  EXPECT_EQ(r[0].flags & 0x07, 0x05) << "a heading: visible, kept unselectable";
  EXPECT_EQ(r[1].neighbours[0], nullptr) << "headings are left out of the chain";
  EXPECT_EQ(r[12].neighbours[2], &r[14]);
  // 50 is cut to 20 - 8 = 12, and the container moves up by 12 rows of 20, to -240. Row 12 then
  // starts at 240 - 240 = 0, and the slider follows to 12.
  EXPECT_EQ(ScrollListSetPos(list_, 50, 0), 0);
  EXPECT_EQ(ScrollListFirst(list_), 12);
  EXPECT_EQ(ScrollListContainer(list_)->y, -240);
  EXPECT_EQ(SliderValue(ScrollListSlider(list_)), 12);
  EXPECT_EQ(r[13].flags & 0x07, 0x05) << "the heading scrolled in stays unselectable";
  EXPECT_EQ(r[14].flags & 0x03, 0x03);
  EXPECT_EQ(r[11].flags & 0x03, 0);
  EXPECT_EQ(r[0].flags & 0x03, 0);
  // Bounds follow the container.
  EXPECT_EQ(r[12].bounds.y0, 0);
  EXPECT_EQ(ScrollListSetPos(list_, -4, 0), 0);
  EXPECT_EQ(ScrollListFirst(list_), 0);
  EXPECT_EQ(ScrollListContainer(list_)->y, 0);
}

TEST_F(ScrollList, DraggingTheSliderToThreeMovesTheContainer) {
  GUIObject* r = rows(20);
  ASSERT_EQ(ScrollListCreate(list_, r, 20, 0, 0, 100, 160, SCROLLLIST_VERTICAL, 8, 1, nullptr), 0);
  menu_ = GUICreateMenu(list_, 1);
  ASSERT_NE(menu_, nullptr);
  GUIObject* slider = ScrollListSlider(list_);
  // SliderValue gives a reference, so writing to it and then sending GUI_EV_HELD stands in for a
  // pointer drag. The window is then rows 3 to 10.
  SliderValue(slider) = 3;
  ScrollListScrollEvent(slider, GUI_EV_HELD);
  EXPECT_EQ(ScrollListFirst(list_), 3);
  EXPECT_EQ(ScrollListContainer(list_)->y, -60);
  EXPECT_EQ(r[3].flags & 0x03, 0x03);
  EXPECT_EQ(r[11].flags & 0x03, 0);
  EXPECT_EQ(r[10].flags & 0x03, 0x03);
}

// Without SCROLLLIST_VERTICAL the slider lies below the rows, at 20 + 20 = 40, just as the
// vertical one stood at 100 + 20 = 120. Rows are 30 wide, so position 2 puts the container at -60.
TEST_F(ScrollList, HorizontalListMovesAlongX) {
  GUIObject* r = GUIAllocObjects("test rows", 6);
  for (int32_t i = 0; i < 6; ++i) guitest::makebutton(r[i], 30 * i, 0, 30, 20, i);
  ASSERT_EQ(ScrollListCreate(list_, r, 6, 0, 0, 90, 20, 0, 3, 1, nullptr), 0);
  GUIObject* slider = ScrollListSlider(list_);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->kindflags, 0);
  EXPECT_EQ(slider->y, 40);
  EXPECT_EQ(r[0].neighbours[1], &r[1]);
  ScrollListSetPos(list_, 2, 0);
  EXPECT_EQ(ScrollListContainer(list_)->x, -60);
}

// Rows pass their events to the list, which reports them under its own kind 9. Down on row 7, the
// last visible, scrolls to 1; up on row 1, by then the first visible, scrolls back to 0. A row
// without a parent list returns 999.
TEST_F(ScrollList, RowEventsReachTheListAndKeysScrollAtTheEnds) {
  events().clear();
  GUIObject* r = rows(20);
  ASSERT_EQ(ScrollListCreate(list_, r, 20, 0, 0, 100, 160, SCROLLLIST_VERTICAL, 8, 1, record), 0);
  EXPECT_EQ(ScrollListRowEvent(&r[2], GUI_EV_PRESS), 0);
  EXPECT_EQ(ScrollListRowEvent(&r[7], GUI_EV_DOWN), 0);
  EXPECT_EQ(ScrollListFirst(list_), 1);
  EXPECT_EQ(ScrollListRowEvent(&r[1], GUI_EV_UP), 0);
  EXPECT_EQ(ScrollListFirst(list_), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"9:12", "9:2", "9:0"}));
  GUIObject loose;
  EXPECT_EQ(ScrollListRowEvent(&loose, 12), 999);
}

}  // namespace
