// Message boxes and the static pop-up: line splitting, geometry, answers
// and what a refused level leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "gui/dialog.h"
#include "gui/powerbar.h"
#include "gui_fixture.h"
#include "shell/gamefonts.h"

namespace {

using guitest::FrontEndTest;

struct SplitCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, BreaksAtCaretAndNewline) {
  const SplitCase& c = GetParam();
  // The split takes a writable buffer, so the literal is copied; the + 1 brings its terminating
  // zero along.
  std::vector<char> copy(c.text, c.text + std::strlen(c.text) + 1);
  char* lines[MENUDIALOG_LINES] = {};
  const int32_t n = MenuDialogSplit(copy.data(), lines, MENUDIALOG_LINES);
  ASSERT_EQ(n, static_cast<int32_t>(c.lines.size()));
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(lines[i], c.lines[static_cast<size_t>(i)]) << "line " << i;
}

// In these cases each caret starts a new line, even an empty one, while a newline directly after
// another separator adds nothing: "one^\ntwo" and "one\n\ntwo" give two lines, "one^^two" gives
// three. An empty text still counts as one line.
INSTANTIATE_TEST_SUITE_P(
    Texts, Split,
    ::testing::Values(SplitCase{"caretThenNewline", "Save the game?^Slot 3\nis free", {"Save the game?", "Slot 3", "is free"}},
                      SplitCase{"caretNewlineIsOneBreak", "one^\ntwo", {"one", "two"}},
                      SplitCase{"twoCaretsMakeAnEmptyLine", "one^^two", {"one", "", "two"}},
                      SplitCase{"newlineNewlineIsOneBreak", "one\n\ntwo", {"one", "two"}},
                      SplitCase{"trailingCaret", "one^", {"one", ""}},
                      SplitCase{"empty", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each of the thirty pieces ends in a caret, so the text would split into 31 lines, the last one
// empty; the limit keeps L0 to L23.
TEST(SplitLimit, ATextOfThirtyLinesIsCutAtTheTwentyFourth) {
  std::string text;
  for (int32_t i = 0; i < 30; ++i) text += "L" + std::to_string(i) + "^";
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  // One slot more than the limit passed to the split serves as a guard: it starts null and must
  // still be null afterwards.
  char* lines[MENUDIALOG_LINES + 1] = {};
  lines[MENUDIALOG_LINES] = nullptr;
  EXPECT_EQ(MenuDialogSplit(copy.data(), lines, MENUDIALOG_LINES), MENUDIALOG_LINES);
  EXPECT_STREQ(lines[23], "L23");
  EXPECT_EQ(lines[MENUDIALOG_LINES], nullptr) << "the table is never written past";
}

// The dialog callback is a plain function, so its calls are collected in this shared list. The
// list outlives a test, and SetUp has to empty it or answers of an earlier test would be counted.
std::vector<std::pair<void*, int32_t>>& answers() {
  static std::vector<std::pair<void*, int32_t>> a;
  return a;
}
void answered(void* userdata, int32_t identifier) { answers().emplace_back(userdata, identifier); }

// A screen with one plain object, so that message boxes open over a menu.
class MessageBox : public FrontEndTest {
 protected:
  // The test screen has to be open first, so that a box becomes level 1 over it and the depth goes
  // from 1 to 2. L_ is measured from font 4, which lets the geometry checks follow the loaded
  // font.
  void SetUp() override {
    FrontEndTest::SetUp();
    answers().clear();
    screen_ = GUIAllocObjects("test screen", 1);
    guitest::makebutton(screen_[0], 10, 10, 20, 20, 7);
    ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
    int32_t w = 0;
    ASSERT_EQ(DialogTextSize(4, "Ag", &w, &L_), 0);
  }
  // Dialog levels that a test left open are popped until GUIPopDialog returns non-zero; only then
  // is the test screen left, and the base fixture goes last.
  void TearDown() override {
    while (GUIPopDialog(0) == 0) {
    }
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // The depth is a count, so the top level sits at depth - 1. The result belongs to the level on
  // top at the time of the call; fetch it again after a push or pop.
  GUIObject* top() {
    MainMenu* menu = GUIGetMenu();
    return menu->levels[GUIGetMenuDepth() - 1].children;
  }
  GUIObject* screen_ = nullptr;
  int32_t L_ = 0;
};

// The objects field counts the frame as well: 2 is a frame with one button or a progress bar, 3 a
// frame with two buttons.
struct BoxCase {
  const char* name;
  const char* text;
  int32_t flags;
  int32_t lines;
  int32_t objects;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxGeometry : public MessageBox, public ::testing::WithParamInterface<BoxCase> {};

// Every text here is narrower than 100 pixels in font 4, so W is 100 and
// the frame is 160 wide, centred; its height is 120 + lines x (L + 2).
TEST_P(MessageBoxGeometry, FrameButtonsAndLinesAreCentred) {
  const BoxCase& c = GetParam();
  ASSERT_EQ(MenuDialog(c.text, 5, 5, c.flags, nullptr, answered), 0);
  EXPECT_EQ(GUIGetMenuDepth(), 2);
  MainMenu* menu = GUIGetMenu();
  EXPECT_EQ(menu->levels[1].childcount, c.objects);
  GUIObject* o = top();
  // With L_ = 14 and three lines H is 48, so fy = 240 - 168 / 2 = 156; fx is 320 - 160 / 2. The 5,
  // 5 passed above has no part in either.
  const int32_t H = c.lines * (L_ + 2);
  const int32_t fx = 240, fy = 240 - (H + 120) / 2;
  EXPECT_EQ(o[0].x, fx);
  EXPECT_EQ(o[0].y, fy);
  EXPECT_EQ(o[0].items[0].width, 160 - 46) << "body of the 160-wide frame";
  EXPECT_EQ(o[0].items[0].height, H + 120 - 19);
  ASSERT_EQ(o[0].items[1].childcount, c.lines);
  for (int32_t i = 0; i < c.lines; ++i) {
    const GUIDrawItem& t = o[0].items[1].children[i];
    // Line positions are relative to the frame: 80 is half of its 160, which with GP_JUST_CENTRE
    // centres each line. With L_ = 14 three lines lie at 20, 36 and 52.
    EXPECT_EQ(t.x, 80);
    EXPECT_EQ(t.y, i * (L_ + 2) + 20);
    EXPECT_EQ(t.font, 4);
    EXPECT_EQ(t.colour, MENUDIALOG_TEXT);
    EXPECT_EQ(t.justify, GP_JUST_CENTRE);
  }
  const int32_t by = fy + H + 50;
  if (c.flags == MENUDIALOG_ACCEPT) {
    EXPECT_EQ(o[1].identifier, 1);
    EXPECT_EQ(o[1].x, fx + 50);
    EXPECT_EQ(o[1].y, by);
    EXPECT_EQ(GUIGetFocus(), &o[1]);
  } else if (c.flags == (MENUDIALOG_CANCEL | MENUDIALOG_ACCEPT)) {
    EXPECT_EQ(o[1].identifier, 0);
    EXPECT_EQ(o[1].x, fx + 40);
    EXPECT_EQ(o[2].identifier, 1);
    EXPECT_EQ(o[2].x, fx + 80);
    EXPECT_EQ(o[2].y, by);
    EXPECT_EQ(GUIGetFocus(), &o[2]) << "the last button";
  } else if (c.flags == MENUDIALOG_PROGRESS) {
    EXPECT_EQ(o[1].identifier, 2);
    // The bar is 100 wide, so an offset of 30 leaves 30 on each side of the 160-wide frame.
    EXPECT_EQ(o[1].x, fx + 30);
    EXPECT_EQ(o[1].y, by);
    EXPECT_EQ(PowerBarMaximum(&o[1]), 100);
    EXPECT_EQ(PowerBarValue(&o[1]), 0);
    EXPECT_EQ(PowerBarWidth(&o[1]), 100);
    EXPECT_EQ(PowerBarHeight(&o[1]), 10);
    EXPECT_EQ(GUIGetFocus(), &o[0]) << "the frame";
    EXPECT_EQ(PTRLimitStack().top, 0) << "no buttons: the pointer stays free";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxGeometry,
    ::testing::Values(BoxCase{"threeLinesAccept", "Save?^Slot 3\nfree", MENUDIALOG_ACCEPT, 3, 2},
                      BoxCase{"caretNewline", "one^\ntwo", MENUDIALOG_ACCEPT, 2, 2},
                      BoxCase{"twoCarets", "one^^two", MENUDIALOG_ACCEPT, 3, 2},
                      BoxCase{"trailingCaret", "one^", MENUDIALOG_ACCEPT, 2, 2},
                      BoxCase{"emptyText", "", MENUDIALOG_ACCEPT, 1, 2},
                      BoxCase{"cancelAndAccept", "Quit?", MENUDIALOG_CANCEL | MENUDIALOG_ACCEPT, 1, 3},
                      BoxCase{"progress", "Loading", MENUDIALOG_PROGRESS, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBox, TheThreeLineExampleAtLineHeightFourteen) {
  ASSERT_EQ(MenuDialog("Save?^Slot 3\nfree", 0, 0, MENUDIALOG_ACCEPT, nullptr, answered), 0);
  GUIObject* o = top();
  // These numbers hold only for this line height: the button lies at 240 + 50 = 290 and 156 + 48 +
  // 50 = 254. With another height only the relative checks below apply.
  if (L_ == 14) {
    EXPECT_EQ(o[0].x, 240);
    EXPECT_EQ(o[0].y, 156);
    EXPECT_EQ(o[1].x, 290);
    EXPECT_EQ(o[1].y, 254);
  }
  // Whatever the font's height, the button lies 50 below the lines.
  EXPECT_EQ(o[1].y - o[0].y, 3 * (L_ + 2) + 50);
  // Here top is the index of the limit in force, not a count. The limit's right and bottom are
  // inclusive, hence 159 for a width of 160 and 119 for a height of 120 plus the lines.
  EXPECT_EQ(PTRLimitStack().entries[PTRLimitStack().top], (PointerLimit{o[0].x, o[0].y, o[0].x + 159, o[0].y + 3 * (L_ + 2) + 119}));
}

TEST_F(MessageBox, APressAnswersOnceOnTheNextFrameAndTheLevelIsGone) {
  int marker = 0;
  const int32_t limits = PTRLimitStack().top;
  ASSERT_EQ(MenuDialog("Quit?", 0, 0, MENUDIALOG_CANCEL | MENUDIALOG_ACCEPT, &marker, answered), 0);
  EXPECT_EQ(PTRLimitStack().top, limits + 1);
  GUIObject* cancel = &top()[1];
  // A press works in two stages: the pointer limit is released at once, while the callback waits
  // for the next frame. The checks on either side of run(1) pin down that order.
  GUISendEvent(cancel, GUI_EV_PRESS);
  EXPECT_TRUE(answers().empty()) << "not before the next frame";
  EXPECT_EQ(PTRLimitStack().top, limits);
  driver_.run(1);
  ASSERT_EQ(answers().size(), 1u);
  EXPECT_EQ(answers()[0].first, &marker);
  EXPECT_EQ(answers()[0].second, 0);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  driver_.run(2);
  EXPECT_EQ(answers().size(), 1u) << "once";
  EXPECT_EQ(findblockbyname("dialog info", memdefaultflags), nullptr) << "the answer record is freed";
}

TEST_F(MessageBox, TheAcceptButtonAnswersOne) {
  ASSERT_EQ(MenuDialog("Quit?", 0, 0, MENUDIALOG_CANCEL | MENUDIALOG_ACCEPT, nullptr, answered), 0);
  GUISendEvent(&top()[2], GUI_EV_PRESS);
  driver_.run(1);
  ASSERT_EQ(answers().size(), 1u);
  EXPECT_EQ(answers()[0].second, 1);
}

TEST_F(MessageBox, AnOwnerPopOfAButtonlessBoxAnswersNothing) {
  ASSERT_EQ(MenuDialog("Wait", 0, 0, 0, nullptr, answered), 0);
  EXPECT_EQ(GUIPopDialog(0), 0);
  EXPECT_TRUE(answers().empty());
}

TEST_F(MessageBox, ProgressIsSetOnTheTopLevelsBar) {
  ASSERT_EQ(MenuDialog("Loading", 0, 0, MENUDIALOG_PROGRESS, nullptr, nullptr), 0);
  GUIObject* bar = &top()[1];
  MenuDialogSetProgress(50);
  EXPECT_EQ(PowerBarValue(bar), 50);
  EXPECT_EQ(*PowerBarCoverLength(bar), PowerBarLength(bar) / 2) << "half filled";
  // A value above the bar's maximum of 100 is clamped to it.
  MenuDialogSetProgress(140);
  EXPECT_EQ(PowerBarValue(bar), 100);
}

TEST_F(MessageBox, ProgressWithoutADialogLevelDoesNothing) {
  MenuDialogSetProgress(50);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
}

TEST_F(MessageBox, NullTextIsRefused) {
  EXPECT_EQ(MenuDialog(nullptr, 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr), 1);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
}

TEST_F(MessageBox, ARefusedLevelFreesItsBlockAndReleasesThePointer) {
  // Four dialog levels are the most a menu holds.
  for (int32_t i = 0; i < 4; ++i) {
    GUIObject* d = GUIAllocObjects("test dialog", 1);
    guitest::makebutton(d[0], 0, 0, 10, 10, i);
    ASSERT_EQ(GUIPushDialog(d, 1, &d[0], nullptr, nullptr), 0);
  }
  // Read after the four pushes, so the comparison covers only what the refused box does to the
  // pointer limits.
  const int32_t limits = PTRLimitStack().top;
  EXPECT_EQ(MenuDialog("Quit?", 0, 0, MENUDIALOG_ACCEPT, nullptr, answered), 1);
  EXPECT_EQ(PTRLimitStack().top, limits);
  EXPECT_EQ(findblockbyname("Menu dialog", memdefaultflags), nullptr);
  EXPECT_EQ(findblockbyname("GUI strings", memdefaultflags), nullptr);
  // A progress box has a bar in place of buttons, so its refusal is checked separately.
  EXPECT_EQ(MenuDialog("Wait", 0, 0, MENUDIALOG_PROGRESS, nullptr, nullptr), 1);
  EXPECT_EQ(findblockbyname("Menu dialog", memdefaultflags), nullptr);
}

TEST_F(MessageBox, AMessageOfThirtyLinesShowsTwentyFour) {
  std::string text;
  for (int32_t i = 0; i < 30; ++i) text += "x^";
  // The text makes 31 lines, the last one empty. Both the child count and the frame height follow
  // the 24 lines kept, not the text.
  ASSERT_EQ(MenuDialog(text.c_str(), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr), 0);
  EXPECT_EQ(top()[0].items[1].childcount, MENUDIALOG_LINES);
  EXPECT_EQ(top()[0].items[0].height, MENUDIALOG_LINES * (L_ + 2) + 120 - 19);
}

class Popup : public FrontEndTest {};

// The pop-up's repaint rectangle gives its size: W = 100 + 24 for narrow
// lines, H = lines x (L + 2) + 20.
TEST_F(Popup, ALongTextIsCutAtItsLimits) {
  int32_t w = 0, L = 0;
  ASSERT_EQ(DialogTextSize(4, "Ag", &w, &L), 0);
  struct Case {
    std::string text;
    int32_t lines;
  };
  std::string twenty;
  for (int32_t i = 0; i < 20; ++i) twenty += "a^";
  // Twenty carets would make 21 lines and 400 carets 401 empty ones, so both are cut to
  // STATICPOPUP_LINES.
  const std::vector<Case> cases{{"Saving", 1}, {twenty, STATICPOPUP_LINES}, {std::string(400, '^'), STATICPOPUP_LINES}};
  for (const Case& c : cases) {
    EXPECT_EQ(StaticPopup(c.text.c_str()), 1);
    GUIEvent* e = nullptr;
    ASSERT_EQ(GUIGetEvent(&e), 1);
    const int32_t H = c.lines * (L + 2) + 20;
    EXPECT_EQ(e->kind, GUI_EVK_REDRAW);
    // The redraw event carries its rectangle as code = x, a = y, b = width and c = height. The x
    // is 320 - 124 / 2 = 258; with L = 14 a single line gives H = 36 and y = 222.
    EXPECT_EQ(e->code, 320 - 62);
    EXPECT_EQ(e->a, 240 - H / 2);
    EXPECT_EQ(e->b, 124);
    EXPECT_EQ(e->c, H) << c.lines << " lines";
  }
}

}  // namespace
