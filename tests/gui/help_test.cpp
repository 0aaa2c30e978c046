// Help texts, the help dialog and the help button's animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "gui/cornerbtn.h"
#include "gui/help.h"
#include "gui/slider.h"
#include "gui_fixture.h"
#include "mkdata/help_writer.h"
#include "shell/config.h"

namespace {

using guitest::FrontEndTest;

// Sets help texts, splits them into lines and reads the lines back, then opens the dialog that
// shows them, both directly and through the animated button. A text passes through HelpSetText and
// HelpTextSplit before its lines are read. The loaded text and the menu stack are shared state, so
// the screen fixtures pop open dialogs and leave the screen after each test. The button tests run
// one frame, read the button's frame number and then advance the clock. The last tests cover the
// writer of the text format and the texts loaded by language.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class HelpSplit : public FrontEndTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(HelpSplit, LinesEndAtCarriageReturnsAndTheTextAtTheAtPair) {
  const SplitCase& c = GetParam();
  ASSERT_EQ(HelpSetText(c.text.data(), static_cast<int32_t>(c.text.size())), 0);
  ASSERT_EQ(HelpTextSplit(), 0);
  ASSERT_EQ(HelpLineCount(), static_cast<int32_t>(c.lines.size()));
  for (int32_t i = 0; i < HelpLineCount(); ++i) EXPECT_EQ(HelpLine(i), c.lines[static_cast<size_t>(i)]) << "line " << i;
  HelpFreeText();
}

// The pair "@@" ends the text even in the middle of a line, so "two@@ignored" still gives the line
// "two". A break directly before the pair adds no empty line, while a pair at the very start still
// leaves one empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, HelpSplit,
    ::testing::Values(
        SplitCase{"crlfLines", "Pick a team.\r\nThen press go.\r\n@@", {"Pick a team.", "Then press go."}},
        SplitCase{"lastLineBeforeTheEnd", "one\r\ntwo@@ignored\r\nthree", {"one", "two"}},
        SplitCase{"carriageReturnAlone", "one\rtwo\r\n@@", {"one", "two"}},
        SplitCase{"tabIsASpace", "a\tb\r\n@@", {"a b"}},
        SplitCase{"emptyLinesKept", "a\r\n\r\nb\r\n@@", {"a", "", "b"}},
        SplitCase{"noEndPairShortFile", "one\r\ntwo", {"one", "two"}},
        SplitCase{"singleAtIsText", "mail@home\r\n@@", {"mail@home"}},
        SplitCase{"atPairFirst", "@@text", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text without its end pair and longer than the search: it ends at the
// 20000th character. One shorter than its block ends at its own length
// (the sanitizers watch for reads and writes past it).
TEST_F(HelpSplit, WithoutTheEndPairTheTextEndsAtTheLimitOrItsLength) {
  // This test takes no parameter although its fixture has one, so GetParam must not be called
  // here.
  std::string longtext(25000, 'x');
  ASSERT_EQ(HelpSetText(longtext.data(), static_cast<int32_t>(longtext.size())), 0);
  ASSERT_EQ(HelpTextSplit(), 0);
  EXPECT_EQ(std::string(HelpLine(0)).size(), 20000u);
  const std::string shorttext = "abc\r\nde";
  // Set over the previous text without a free between them; the lines read next must come from the
  // new text.
  ASSERT_EQ(HelpSetText(shorttext.data(), static_cast<int32_t>(shorttext.size())), 0);
  ASSERT_EQ(HelpTextSplit(), 0);
  EXPECT_STREQ(HelpLine(1), "de");
  const std::string lonely = "x@";
  ASSERT_EQ(HelpSetText(lonely.data(), 2), 0);
  ASSERT_EQ(HelpTextSplit(), 0);
  EXPECT_STREQ(HelpLine(0), "x@") << "a lone '@' at the end is text";
  HelpFreeText();
}

std::string numbered(int32_t lines) {
  std::string t;
  for (int32_t i = 0; i < lines; ++i) t += "Line " + std::to_string(i) + "\r\n";
  return t + "@@";
}

class HelpScreen : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    screen_ = GUIAllocObjects("test screen", 1);
    ASSERT_EQ(HelpButtonCreate(&screen_[0], nullptr), 0);
    ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
  }
  // Dialogs lie on top of the screen, so they are popped until GUIPopDialog reports failure, and
  // then the screen is left. The base fixture goes last because the calls before it still need the
  // front end.
  void TearDown() override {
    while (GUIPopDialog(0) == 0) {
    }
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // A failed ASSERT here returns from load alone; the calling test carries on.
  void load(int32_t lines) {
    const std::string t = numbered(lines);
    ASSERT_EQ(HelpSetText(t.data(), static_cast<int32_t>(t.size())), 0);
    ASSERT_EQ(HelpTextSplit(), 0);
  }
  // The level is looked up at each call, so this gives the screen's objects at depth 1 and the
  // dialog's at depth 2. A pointer kept from before an open or a close belongs to another level.
  GUIObject* top() { return GUIGetMenu()->levels[GUIGetMenuDepth() - 1].children; }
  GUIObject* screen_ = nullptr;
};

TEST_F(HelpScreen, FortyLinesShowSixteenAndASliderToScrollThem) {
  load(40);
  ASSERT_EQ(HelpDialogOpen(), 0);
  ASSERT_EQ(GUIGetMenuDepth(), 2);
  EXPECT_EQ(GUIGetMenu()->levels[1].childcount, 3);
  GUIObject* o = top();
  // Sixteen rows of 16 plus 60 give 316, so the dialog, centred on 240, starts at 82 and its last
  // row is 397. The button at 358 is 40 above the dialog's end at 398.
  const int32_t h = 16 * 16 + 60;
  EXPECT_EQ(o[0].x, 65);
  EXPECT_EQ(o[0].y, 240 - h / 2);
  EXPECT_EQ(o[1].x, 505);
  EXPECT_EQ(o[1].y, 16 * 8 + 230);
  EXPECT_EQ(GUIGetFocus(), &o[1]);
  GUIObject* slider = &o[2];
  EXPECT_EQ(SliderTotal(slider), 40);
  EXPECT_EQ(SliderRange(slider), 24) << "visible 16";
  GUIDrawItem* text = HelpDialogText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->value, 0);
  EXPECT_EQ(text->cycles, 16);
  SliderSetPos(slider, 24);
  // No pointer drags the slider here, so its callback is called by hand. At position 24, the
  // largest for 40 lines with 16 visible, the last visible line is 24 + 16 - 1 = 39.
  slider->callback(slider, GUI_EV_HELD);
  EXPECT_EQ(text->value, 24);
  EXPECT_STREQ(HelpLine(text->value), "Line 24");
  EXPECT_STREQ(HelpLine(text->value + text->cycles - 1), "Line 39");
  EXPECT_EQ(PTRLimitStack().entries[PTRLimitStack().top], (PointerLimit{65, 240 - h / 2, 65 + 509, 240 - h / 2 + h - 1}));
}

TEST_F(HelpScreen, AShortTextHasNoSlider) {
  load(5);
  ASSERT_EQ(HelpDialogOpen(), 0);
  EXPECT_EQ(GUIGetMenu()->levels[1].childcount, 2);
  // Five lines give a height of 140 and so a top of 170: the dialog shrinks with its text.
  EXPECT_EQ(top()[0].y, 240 - (5 * 16 + 60) / 2);
  EXPECT_EQ(HelpDialogText()->cycles, 5);
}

TEST_F(HelpScreen, NoTextOpensNothing) {
  EXPECT_EQ(HelpDialogOpen(), 16);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
}

// The list outlives a single test, so press empties it before use.
std::vector<int32_t>& calls() {
  static std::vector<int32_t> c;
  return c;
}
// A result other than 0 for GUI_EV_CHOSEN keeps the help from opening; other codes are recorded
// and let through.
int32_t refuse17(GUIObject*, int32_t code) {
  calls().push_back(code);
  return code == GUI_EV_CHOSEN ? 1 : 0;
}
int32_t allow(GUIObject*, int32_t code) {
  calls().push_back(code);
  return 0;
}

// The button's frames after each 8-tick step from the press: 157 then
// 158 .. 163, and the step past 163 reports code 17.
class HelpButton : public HelpScreen {
 protected:
  void press(GUIHandler callback) {
    calls().clear();
    screen_[0].callback = callback;
    GUIRedrawObject(&screen_[0]);  // the first draw starts the task
    EXPECT_EQ(HelpFrame(&screen_[0]), HELP_FIRSTFRAME);
    GUISendEvent(&screen_[0], GUI_EV_PRESS);
    // Codes sent during the draw and the press are dropped, so the tests compare just what the
    // animation reports.
    calls().clear();
    EXPECT_EQ(HelpLatch(&screen_[0]), 12);
    // The frame is read before the clock advances, so the first entry is the frame at the press
    // itself. The eighth run is the one that steps past 163.
    for (int32_t step = 0; step < 8; ++step) {
      driver_.run(1);
      frames_.push_back(HelpFrame(&screen_[0]));
      guitest::FrontEndDriver::advance(HELP_STEPTICKS);
    }
  }
  std::vector<int32_t> frames_;
};

TEST_F(HelpButton, ACallbackRefusingCodeSeventeenKeepsTheDialogShut) {
  load(3);
  press(refuse17);
  EXPECT_EQ(frames_, (std::vector<int32_t>{157, 158, 159, 160, 161, 162, 163, 157}));
  EXPECT_EQ(calls(), std::vector<int32_t>{GUI_EV_CHOSEN});
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(HelpIsOpen(), 0);
  EXPECT_EQ(HelpPhase(&screen_[0]), 3);
}

TEST_F(HelpButton, OtherwiseTheHelpOpensAndTheButtonRests) {
  load(3);
  press(allow);
  EXPECT_EQ(calls(), std::vector<int32_t>{GUI_EV_CHOSEN});
  EXPECT_EQ(GUIGetMenuDepth(), 2);
  EXPECT_EQ(HelpIsOpen(), 1);
  EXPECT_EQ(HelpOpenButton(), &screen_[0]);
  const int32_t frame = HelpFrame(&screen_[0]);
  // Five more steps would move a running animation, so an unchanged frame shows that the button
  // stands still under the dialog.
  driver_.run(5, HELP_STEPTICKS);
  EXPECT_EQ(HelpFrame(&screen_[0]), frame) << "resting while open";
  // The dialog's accept button closes it and resets the button.
  top()[1].callback(&top()[1], GUI_EV_PRESS);
  driver_.run(1);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(HelpIsOpen(), 0);
  EXPECT_EQ(HelpFrame(&screen_[0]), HELP_FIRSTFRAME);
  EXPECT_EQ(HelpTextLoaded(), 1) << "kept until the screen is left";
}

// The callback is the one that lets the help open in the test above, so a refusal cannot be what
// keeps it shut here.
TEST_F(HelpButton, ABrokenHelpFileLeavesTheButtonWorking) {
  // Row 0 holds no help text: nothing opens, and the button is not left
  // waiting for a dialog that never came.
  press(allow);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(HelpIsOpen(), 0);
}

TEST_F(HelpButton, FocusOpensFrameByFrameAndLeavingClosesIt) {
  GUIRedrawObject(&screen_[0]);
  screen_[0].state = GUI_STATE_FOCUSED;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 6; ++i) {
    driver_.run(1);
    seen.push_back(HelpFrame(&screen_[0]));
    guitest::FrontEndDriver::advance(HELP_STEPTICKS);
  }
  screen_[0].state = GUI_STATE_NORMAL;
  for (int32_t i = 0; i < 5; ++i) {
    driver_.run(1);
    seen.push_back(HelpFrame(&screen_[0]));
    guitest::FrontEndDriver::advance(HELP_STEPTICKS);
  }
  // Six focused steps climb from 154 and hold at 157; five unfocused ones go back down and hold at
  // 153.
  EXPECT_EQ(seen, (std::vector<int32_t>{154, 155, 156, 157, 157, 157, 156, 155, 154, 153, 153}));
}

}  // namespace

namespace {

// Lone line feeds and existing "\r\n" pairs both come out as "\r\n", and an unended last line gets
// its break before the "@@". The two UTF-8 bytes of the umlaut become the single byte E4.
TEST(HelpWriter, LinesEndInCarriageReturnLineFeedAndTheTextInTheAtPair) {
  std::string out;
  ASSERT_TRUE(mkdata::help_file_text("TITLE\n\nLäs mig\r\nslut", out));
  EXPECT_EQ(out, "TITLE\r\n\r\nL\xe4s mig\r\nslut\r\n@@");
  std::string error;
  // A pair inside the text would end it early when it is split, so the writer refuses it and fills
  // in the error.
  EXPECT_FALSE(mkdata::help_file_text("mail@@home\n", out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(mkdata::help_file_text("\xe2\x82\xac\n", out, &error)) << "outside the 8-bit set";
}

class HelpFiles : public guitest::FrontEndTest {
 protected:
  void TearDown() override {
    while (GUIPopDialog(0) == 0) {
    }
    GUILeaveScreen();
    // The language is a global setting; left at 3 it would carry over into later tests.
    gSettings.language = 0;
    FrontEndTest::TearDown();
  }
};

// Every language's help of a screen loads through the resource table and
// opens as the help of a button that names its row.
TEST_F(HelpFiles, TheExhibitionHelpOpensInEveryLanguage) {
  // Indexed by language, in the 8-bit set the loaded lines use. The escape \xc4 ends at the N,
  // which is no hex digit.
  const char* const titles[] = {"EXHIBITION", "TR\xc4NINGSMATCH", "FREUNDSCHAFTSSPIEL", "HARJOITUSOTTELU"};
  for (int32_t language = 0; language < 4; ++language) {
    gSettings.language = language;
    GUIObject* screen = GUIAllocObjects("test screen", 1);
    ASSERT_EQ(HelpButtonCreateId(&screen[0], nullptr, 98), 0);  // "EXHIB$.TXT"
    ASSERT_NE(GUICreateMenu(screen, 1), nullptr);
    GUIRedrawObject(&screen[0]);
    ASSERT_EQ(HelpOpenFor(&screen[0]), 0) << "language " << language;
    EXPECT_STREQ(HelpLine(0), titles[language]);
    EXPECT_STREQ(HelpLine(1), "");
    EXPECT_EQ(HelpLineCount(), 4);
    EXPECT_EQ(GUIGetMenuDepth(), 2);
    GUIPopDialog(0);
    GUILeaveScreen();
    // Leaving the screen drops the text, so the next language has to load its own.
    EXPECT_EQ(HelpTextLoaded(), 0);
  }
}

}  // namespace
