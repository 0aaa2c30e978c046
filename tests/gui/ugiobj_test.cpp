// The in-game draw items and widgets: what they draw into a panel surface,
// numbers, selectors, bars and the scroll list's window over its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/scrolllist.h"
#include "gui/ugi_fixture.h"

namespace {

using ugitest::pixelof;
using ugitest::UgiTest;

// A cleared 8-bit window selected for drawing.
class UgiItems : public UgiTest {
 protected:
  // Leaves the new window selected, so a test draws into it without further steps and releases it
  // at the end. Clearing to 0 means that anything else was drawn.
  WIND* canvas(int32_t w, int32_t h) {
    WIND* win = createwindowsimple(w, h, 8, MEM_VMM);
    EXPECT_NE(win, nullptr);
    setwindow(win);
    clearwindow(0);
    return win;
  }
  // The rows of the window as '.' for 0 and '#' for anything else.
  static std::vector<std::string> picture(const WIND* w) {
    // Shows the shape only; where the colour matters, a test reads the pixel itself.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < w->height; ++y) {
      std::string r;
      for (int32_t x = 0; x < w->width; ++x) r += pixelof(w, x, y) != 0 ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
};

TEST_F(UgiItems, InitRefusesUnknownTypesAndLeavesTheItemAlone) {
  GUIDrawItem item;
  item.x = 7;
  // A refused type returns 1 before anything is written, so the 7 in x survives each try.
  for (int32_t type : {8, 11, 12, 14, 40, -1}) {
    EXPECT_EQ(UGPInit(&item, type, 1, 0), 1) << type;
    EXPECT_EQ(item.x, 7);
  }
  for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 13}) EXPECT_EQ(UGPInit(&item, type, 2, 0), 0) << type;
  EXPECT_EQ(item.type, 13);
  // An accepted type resets the item, which is why the 7 is gone now.
  EXPECT_EQ(item.x, 0);
  EXPECT_EQ(UGPInit(nullptr, 6, 1, 0), 1);
  EXPECT_EQ(UGPBox(nullptr, 0, 1, 1, 1, 0, 0), 1);
}

TEST_F(UgiItems, BoxesAreFramedOnlyWhenTheFrameFits) {
  WIND* w = canvas(8, 6);
  GUIDrawItem items[2];
  // With a frame of 1, twice the frame is 2, which is below both 6 and 5, so only the outline is
  // drawn and the inside keeps its 0.
  UGPBox(&items[0], 0, 6, 5, 9, 1, 0);
  items[0].x = 1;
  EXPECT_EQ(UGPDrawList(0, 0, items, 1, 2), 0);
  EXPECT_EQ(picture(w), (std::vector<std::string>{".######.", ".#....#.", ".#....#.", ".#....#.", ".######.",
                                                  "........"}));
  clearwindow(0);
  // Twice 2 is 4, equal to the sides, so no inside would be left and the box is filled.
  UGPBox(&items[1], 0, 4, 4, 9, 2, 0);  // 2f is not below the sides: filled
  UGPDrawList(2, 1, &items[1], 1, 2);
  EXPECT_EQ(picture(w), (std::vector<std::string>{"........", "..####..", "..####..", "..####..", "..####..",
                                                  "........"}));
  EXPECT_EQ(pixelof(w, 3, 2), 9);
  releasewindow();
}

TEST_F(UgiItems, DrawListFollowsStateMasksAndChildren) {
  WIND* w = canvas(6, 3);
  GUIDrawItem* items = GPAllocList("t", 3);
  UGPBox(&items[0], 0, 1, 1, 5, 0, 0);  // mask 1: every state
  UGPBox(&items[1], 0, 1, 1, 6, 0, 0);
  items[1].statemask = GUI_STATE_FOCUSED;
  items[1].x = 2;
  // Type 0 draws nothing itself and serves as a holder: its child appears only when the holder's
  // own mask matches the state.
  UGPInit(&items[2], 0, GUI_STATE_PRESSED, 0);
  items[2].x = 4;
  items[2].children = GPAllocList("t", 1);
  items[2].childcount = 1;
  UGPBox(&items[2].children[0], 0, 1, 1, 7, 0, 0);
  items[2].children[0].y = 1;
  UGPDrawList(0, 0, items, 3, GUI_STATE_NORMAL);
  EXPECT_EQ(picture(w), (std::vector<std::string>{"#.....", "......", "......"}));
  UGPDrawList(0, 0, items, 3, GUI_STATE_PRESSED);
  // The child's place adds to its parent's: (4, 0) and (0, 1) give (4, 1).
  EXPECT_EQ(pixelof(w, 4, 1), 7);
  // The window is not cleared between the draws, so this 0 also shows that the normal draw left
  // the focused item out.
  EXPECT_EQ(pixelof(w, 2, 0), 0);
  UGPDrawList(0, 0, items, 3, GUI_STATE_FOCUSED);
  EXPECT_EQ(pixelof(w, 2, 0), 6);
  EXPECT_EQ(UGPDrawList(0, 0, nullptr, 0, 2), 1);
  EXPECT_EQ(UGPFindByType(items, 3, GP_BOX, 2), 1);
  // The list holds a third box, but as a child of item 2, and the search looks at the top level
  // only.
  EXPECT_EQ(UGPFindByType(items, 3, GP_BOX, 3), -1);
  UGPFreeList(items, 3);
  releasewindow();
}

TEST_F(UgiItems, ASurfaceItemWithoutAWindowDrawsNothingAndSaysSo) {
  WIND* w = canvas(4, 4);
  GUIDrawItem item;
  UGPShape2(&item, 0, nullptr, 0, 0);
  // Without a window the draw reports 1 and leaves the canvas as it was.
  EXPECT_EQ(UGPDrawList(0, 0, &item, 1, 2), 1);
  EXPECT_EQ(picture(w), (std::vector<std::string>{"....", "....", "....", "...."}));
  // With a window it draws the window's pixels, and the window is the item's.
  WIND* src = createwindowsimple(2, 2, 8, MEM_VMM);
  // Clearing works on the selected window, so the source is selected for it and the canvas is
  // selected again before the draw.
  setwindow(src);
  clearwindow(3);
  setwindow(w);
  UGPShape2(&item, 0, src, 0, GP_JUST_RIGHT);
  // Right justification moves the item left by its width: 3 - 2 = 1, so columns 1 and 2 are
  // filled.
  EXPECT_EQ(UGPDrawList(3, 1, &item, 1, 2), 0);
  EXPECT_EQ(picture(w), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));
  // This releases the source window along with the item, so the test must not free src itself.
  UGPFree(&item);
  EXPECT_EQ(item.window, nullptr);
  releasewindow();
}

TEST_F(UgiItems, PolygonsAreOffsetByTheirPosition) {
  WIND* w = canvas(6, 6);
  // Four corners as x, y pairs. Drawn at (2, 1), the square starts at that pixel, and the two zero
  // checks below look one pixel to its left and one above it.
  static const int32_t square[8] = {0, 0, 3, 0, 3, 3, 0, 3};
  GUIDrawItem item;
  EXPECT_EQ(UGPPoly(&item, 0, 9, 4, square), 0);
  UGPDrawList(2, 1, &item, 1, 2);
  EXPECT_EQ(pixelof(w, 2, 1), 9);
  EXPECT_EQ(pixelof(w, 4, 3), 9);
  EXPECT_EQ(pixelof(w, 1, 1), 0);
  EXPECT_EQ(pixelof(w, 2, 0), 0);
  static const int32_t many[40] = {};
  // Twenty points are more than an item takes, and the call refuses them.
  EXPECT_EQ(UGPPoly(&item, 0, 9, 20, many), 1);
  releasewindow();
}

TEST(UgiJustify, MovesByTheJustificationBits) {
  struct Case {
    int32_t justify, x, y;
  };
  // A 5 x 4 item placed at (10, 20).
  const Case cases[] = {{0, 10, 20}, {GP_JUST_CENTRE, 8, 20}, {GP_JUST_RIGHT, 5, 20}, {GP_JUST_MIDDLE, 10, 18},
                        {GP_JUST_BOTTOM, 10, 16}, {GP_JUST_CENTRE | GP_JUST_MIDDLE, 8, 18}};
  for (const Case& c : cases) {
    int32_t x = 10, y = 20;
    // Centring halves with integer division, so a width of 5 moves x by 2, from 10 to 8. Right and
    // bottom take off the whole size, and the two axes are handled separately.
    UGPJustify(&x, &y, 5, 4, c.justify);
    EXPECT_EQ(x, c.x) << c.justify;
    EXPECT_EQ(y, c.y) << c.justify;
  }
}

// The value is a whole number whose last digits, as many as decimals says, stand behind the point.
struct NumberCase {
  const char* name;
  int32_t value, decimals;
  const char* text;
};
class UgiNumbers : public UgiItems, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(UgiNumbers, PrintWithTheirDecimals) {
  GUIDrawItem item;
  ASSERT_EQ(UGPNumber(&item, 0, GetParam().value, GetParam().decimals, 1, UGP_WHITE, 0, 0, 0), 0);
  EXPECT_STREQ(item.text, GetParam().text);
  EXPECT_EQ(item.type, GP_NUMBER);
}

// SmallNegative needs its sign handled apart from the division: -5 / 100 is 0 and would lose the
// minus. The digits behind the point are padded with zeros, giving -0.05. CutToTheBuffer has
// eleven characters, of which the first nine are kept.
INSTANTIATE_TEST_SUITE_P(Cases, UgiNumbers,
                         ::testing::Values(NumberCase{"Whole", 1234, 0, "1234"}, NumberCase{"Tenths", 1234, 1, "123.4"},
                                           NumberCase{"Hundredths", 1234, 2, "12.34"},
                                           NumberCase{"Thousandths", 1234, 3, "1.234"},
                                           NumberCase{"SmallNegative", -5, 2, "-0.05"},
                                           NumberCase{"LeadingZeros", 7, 3, "0.007"},
                                           NumberCase{"Negative", -1234, 1, "-123.4"},
                                           NumberCase{"CutToTheBuffer", -2000000000, 0, "-20000000"}),
                         [](const ::testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

TEST_F(UgiItems, ANumberIsReprintedOnlyWhenItsValueChanged) {
  canvas(60, 20);
  GUIDrawItem item;
  UGPNumber(&item, 0, 250, 2, 1, UGP_WHITE, 0, 0, 0);
  // The text points into this buffer, so the change is visible through item.text and stays until
  // the item is printed again.
  item.numbertext[0] = '9';  // what a reprint would overwrite
  UGPDrawList(0, 0, &item, 1, 2);
  EXPECT_STREQ(item.text, "9.50");
  // Only the new value makes the draw print again, which also wipes out the altered digit.
  item.value = 375;
  UGPDrawList(0, 0, &item, 1, 2);
  EXPECT_STREQ(item.text, "3.75");
  releasewindow();
}

TEST_F(UgiItems, TextDrawsInItsColourAndANegativeFontIsResolved) {
  WIND* w = canvas(60, 20);
  GUIDrawItem item;
  ASSERT_EQ(UGPText(&item, 0, "HI", -1, 0xFFFF0000, 0, 0, 0), 0);
  // The negative font number is replaced when the item is made, so drawing always finds a usable
  // one.
  EXPECT_GE(item.font, 0);
  UGPDrawList(2, 2, &item, 1, 2);
  int32_t lit = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 60; ++x) lit += pixelof(w, x, y) != 0 ? 1 : 0;
  // Asks only for more than a few lit pixels, so the test does not depend on the exact shape of
  // the glyphs.
  EXPECT_GT(lit, 4);
  releasewindow();
}

// ---- widgets ----------------------------------------------------------------------

TEST_F(UgiItems, TextButtonsCarryABoxAndThreeStateTexts) {
  GUIObject b;
  ASSERT_EQ(UGPCreateTextButton(&b, "OK", 5, 6, 40, 16, nullptr), 0);
  EXPECT_EQ(b.kind, GUI_KIND_BUTTON);
  EXPECT_EQ(b.flags, GUI_VISIBLE | GUI_SELECTABLE);
  EXPECT_EQ(b.kindflags, UGI_KF_REFRESH);
  ASSERT_EQ(b.itemcount, 4);
  EXPECT_EQ(b.items[0].colour, UGP_PANELFILL);
  const uint32_t colours[3] = {UGP_WHITE, UGP_YELLOW, UGP_RED};
  for (int32_t i = 1; i < 4; ++i) {
    // The states are neighbouring bits, so shifting the first by 0, 1 and 2 gives each text its
    // own state and only one of them shows at a time.
    EXPECT_EQ(b.items[i].statemask, GUI_STATE_NORMAL << (i - 1));
    EXPECT_EQ(b.items[i].colour, colours[i - 1]);
    EXPECT_EQ(b.items[i].x, 21);
    EXPECT_EQ(b.items[i].y, 10);
    EXPECT_EQ(b.items[i].justify, 5);
  }
  UGPTextButtonSetText(&b, "NO");
  // Looks at the last of the three texts, which would keep "OK" if only the first had been
  // changed.
  EXPECT_STREQ(b.items[3].text, "NO");
  EXPECT_NE(UGPCreateTextButton(&b, nullptr, 0, 0, 1, 1, nullptr), 0);
  EXPECT_NE(UGPCreateTextButton(nullptr, "x", 0, 0, 1, 1, nullptr), 0);
  UGPFreeList(b.items, b.itemcount);
}

std::vector<int32_t> changes;
// Returns 1 on purpose: the selector's event function still answers 0 below, so this result is not
// passed on.
int32_t onchange(GUIObject*, int32_t code) {
  changes.push_back(code);
  return 1;
}

TEST_F(UgiItems, SelectorsWrapOnPressAndPassEveryCode) {
  static const char* const kChoices[3] = {"ONE", "TWO", "SIX"};
  GUIObject s;
  // The starting choice 7 is past the end of three, so it becomes index 2.
  ASSERT_EQ(UGPCreateSelector(&s, kChoices, 3, 7, 0, 0, 60, 20, onchange), 0);
  EXPECT_STREQ(s.items[1].text, "SIX");  // clamped to the last
  EXPECT_EQ(s.items[5].x, 52);
  changes.clear();
  // A press steps forward from index 2 and wraps to 0. The checks in this test read items 1, 2 and
  // 3 in turn, so all three state texts are covered.
  EXPECT_EQ(UGPSelectorEvent(&s, GUI_EV_PRESS), 0);
  EXPECT_STREQ(s.items[2].text, "ONE");
  // A direction leaves the choice alone but still reaches the callback, as the 3 in the log shows.
  EXPECT_EQ(UGPSelectorEvent(&s, GUI_EV_LEFT), 0);
  EXPECT_EQ(changes, (std::vector<int32_t>{12, 3}));
  EXPECT_EQ(UGPSelectorSet(&s, 0), 0);
  // -4 is clamped to 0, which is already the choice, so the answer is 0; only a real change gives
  // 1.
  EXPECT_EQ(UGPSelectorSet(&s, -4), 0);
  EXPECT_EQ(UGPSelectorSet(&s, 1), 1);
  EXPECT_STREQ(s.items[3].text, "TWO");
  UGPSetArrowColours(&s, 1, 0);
  EXPECT_EQ(s.items[4].colour, UGP_RED);
  EXPECT_EQ(s.items[5].colour, UGP_WHITE);
  UGPFreeList(s.items, s.itemcount);

  static const char* const kOne[1] = {"ONLY"};
  ASSERT_EQ(UGPCreateSelector(&s, kOne, 1, 0, 0, 0, 60, 20, nullptr), 0);
  // With a single choice the step wraps onto itself, and the missing callback must not be called.
  UGPSelectorEvent(&s, GUI_EV_PRESS);
  EXPECT_STREQ(s.items[1].text, "ONLY");
  UGPFreeList(s.items, s.itemcount);
  EXPECT_NE(UGPCreateSelector(&s, nullptr, 2, 0, 0, 0, 60, 20, nullptr), 0);
}

// The first five numbers go into the bar; the rest are what its fill item must hold.
struct BarCase {
  const char* name;
  int32_t width, height, maximum, value, fillflags;
  int32_t fillw, fillh, justify, dx, dy;
};
class UgiBars : public UgiItems, public ::testing::WithParamInterface<BarCase> {};

TEST_P(UgiBars, FillShowsTheClampedValue) {
  const BarCase& c = GetParam();
  GUIObject bar;
  ASSERT_EQ(UGPCreateBar(&bar, 0, 0, c.width, c.height, c.maximum, c.value, c.fillflags), 0);
  // Item 0 is the bar's background and item 2 the fill, the only part that follows the value.
  const GUIDrawItem& fill = bar.items[2];
  EXPECT_EQ(fill.width, c.fillw);
  EXPECT_EQ(fill.height, c.fillh);
  EXPECT_EQ(fill.justify, c.justify);
  EXPECT_EQ(fill.x, c.dx);
  EXPECT_EQ(fill.y, c.dy);
  EXPECT_EQ(bar.items[0].type, UGP_PANELBG);
  UGPFreeList(bar.items, bar.itemcount);
}

// The border takes 3 pixels on each side, so 106 leaves 100 and 5 of 10 fills 50. A bar taller
// than wide runs vertically: 56 leaves 50, and 1 of 4 gives 12, rounded down. Filling from the
// right or the bottom turns that offset to -3, and a maximum of 0 gives an empty bar with no
// division by it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UgiBars,
    ::testing::Values(BarCase{"HalfHorizontal", 106, 12, 10, 5, 0, 50, 6, 0, 3, 3},
                      BarCase{"AboveMaximumIsFull", 106, 12, 10, 99, 0, 100, 6, 0, 3, 3},
                      BarCase{"NegativeIsEmpty", 106, 12, 10, -3, 0, 0, 6, 0, 3, 3},
                      BarCase{"FromTheRight", 106, 12, 10, 3, 2, 30, 6, 2, -3, 3},
                      BarCase{"VerticalFromTheBottom", 12, 56, 4, 1, 8, 6, 12, 8, 3, -3},
                      BarCase{"VerticalIgnoresRightFill", 12, 56, 4, 4, 2, 6, 50, 0, 3, 3},
                      BarCase{"ZeroMaximumIsEmpty", 106, 12, 0, 5, 0, 0, 6, 0, 3, 3}),
    [](const ::testing::TestParamInfo<BarCase>& i) { return std::string(i.param.name); });

// ---- the scroll list -------------------------------------------------------------

// 18 rows of 20 pixels (or 50 across), 6 visible, inside a panel that is
// the home menu.
class UgiScroll : public UgiTest {
 protected:
  // Builds the rows first, hands them to the list, and only then makes the menu, so the first
  // redraw finds the whole tree. In the vertical form six rows of 20 fill the list's height of 120
  // exactly.
  void build(bool vertical) {
    GUIObject* frame = GUIAllocObjects("ugi frame", 1);
    ASSERT_EQ(UGPCreatePanel(frame, 0, 0, vertical ? 120 : 320, vertical ? 140 : 40, 0), 0);
    frame->children = GUIAllocObjects("ugi list", 1);
    frame->childcount = 1;
    list = frame->children;
    GUIObject* rows = GUIAllocObjects("ugi rows", 18);
    for (int32_t i = 0; i < 18; ++i) {
      ASSERT_EQ(UGPCreateTextButton(&rows[i], "ROW", vertical ? 0 : 50 * i, vertical ? 20 * i : 0, 48, 18, nullptr),
                0);
      rows[i].identifier = i;
    }
    ASSERT_EQ(UGPCreateScrollList(list, rows, 18, 4, 4, 100, 120, vertical ? SCROLLLIST_VERTICAL : 0, 6, nullptr),
              0);
    list->parent = frame;  // the constructor cleared the object
    // The local pointer hides the member of the same name, so the member has to be named through
    // this.
    this->rows = rows;
    menu = UGICreateMenu(frame, 1);
    UGISetHomeMenu(menu, &rows[0]);
    UGIRedrawHomeMenu();
  }
  // Closes the menu while the windows and memory behind the panel still exist.
  void TearDown() override {
    UGICloseHomeMenu();
    UgiTest::TearDown();
  }
  // Rows that are visible and selectable.
  std::string shown() const {
    // Lists the rows with both low flag bits set. Rows scrolled out of the window lose at least
    // one of them, so they drop out of the list.
    std::string s;
    for (int32_t i = 0; i < 18; ++i)
      if ((rows[i].flags & 3) == 3) s += std::to_string(i) + " ";
    return s;
  }
  // The list keeps the index of its first visible row in this word of its kind data.
  int32_t first() const { return list->kinddata.word[3]; }

  GUIObject* list = nullptr;
  GUIObject* rows = nullptr;
  MainMenu* menu = nullptr;
};

struct ScrollCase {
  const char* name;
  bool vertical;
  std::vector<int> moves;  // directions
  int focus, first;
  std::string shown;
};
class UgiScrolling : public UgiScroll, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(UgiScrolling, TheWindowFollowsTheFocus) {
  build(GetParam().vertical);
  // The directions 0 to 3 are the home side's own command codes, so they go straight to the menu
  // handler.
  for (int d : GetParam().moves) UGIMenuInput(static_cast<uint32_t>(d));
  EXPECT_EQ(UGIGetHomeFocus()->identifier, GetParam().focus);
  EXPECT_EQ(first(), GetParam().first);
  EXPECT_EQ(shown(), GetParam().shown);
  const int16_t offset = GetParam().vertical ? list->children->y : list->children->x;
  // The whole block of rows is moved, not the single rows: with row 12 first, a vertical list
  // stands at -20 * 12 = -240.
  EXPECT_EQ(offset, -(GetParam().vertical ? 20 : 50) * GetParam().first);
}

std::vector<int> repeat(int d, int n) { return std::vector<int>(static_cast<size_t>(n), d); }

// The window moves only when the focus would leave it. In the case that goes back up, eight steps
// down put the focus on 8 with rows 3 to 8 showing. Five steps up reach row 3 without scrolling,
// and the sixth moves to row 2 and makes it the first. The other axis's directions do nothing, so
// HorizontalIgnoresDown stays on row 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UgiScrolling,
    ::testing::Values(ScrollCase{"InsideTheWindowNoScroll", true, repeat(2, 5), 5, 0, "0 1 2 3 4 5 "},
                      ScrollCase{"PastTheLastVisibleRowScrollsOne", true, repeat(2, 6), 6, 1, "1 2 3 4 5 6 "},
                      ScrollCase{"UpAtTheTopDoesNothing", true, {0}, 0, 0, "0 1 2 3 4 5 "},
                      ScrollCase{"DownToTheLastRow", true, repeat(2, 17), 17, 12, "12 13 14 15 16 17 "},
                      ScrollCase{"NoMoveAtTheLastRow", true, repeat(2, 20), 17, 12, "12 13 14 15 16 17 "},
                      ScrollCase{"BackUpScrollsAtTheTopOfTheWindow",
                                 true,
                                 [] {
                                   auto m = repeat(2, 8);
                                   auto up = repeat(0, 6);
                                   m.insert(m.end(), up.begin(), up.end());
                                   return m;
                                 }(),
                                 2, 2, "2 3 4 5 6 7 "},
                      ScrollCase{"HorizontalUsesRight", false, repeat(1, 7), 7, 2, "2 3 4 5 6 7 "},
                      ScrollCase{"HorizontalIgnoresDown", false, repeat(2, 7), 0, 0, "0 1 2 3 4 5 "},
                      ScrollCase{"HorizontalLeftScrollsBack", false,
                                 [] {
                                   auto m = repeat(1, 7);
                                   auto l = repeat(3, 6);
                                   m.insert(m.end(), l.begin(), l.end());
                                   return m;
                                 }(),
                                 1, 1, "1 2 3 4 5 6 "}),
    [](const ::testing::TestParamInfo<ScrollCase>& i) { return std::string(i.param.name); });

TEST_F(UgiScroll, ScrollToClampsAndReportsChange) {
  build(true);
  EXPECT_EQ(UGPScrollTo(list, 0, 1), 0);
  // The last possible first row is 18 - 6 = 12, so 40 ends there. The result is 1 because the
  // first row changed, and asking for 12 again below gives 0.
  EXPECT_EQ(UGPScrollTo(list, 40, 1), 1);
  EXPECT_EQ(first(), 12);
  EXPECT_EQ(list->children->y, -240);
  EXPECT_EQ(shown(), "12 13 14 15 16 17 ");
  EXPECT_EQ(UGPScrollTo(list, 12, 0), 0);
  // A negative row is clamped to 0, and coming from 12 that is a change.
  EXPECT_EQ(UGPScrollTo(list, -3, 0), 1);
  EXPECT_EQ(first(), 0);
}

TEST_F(UgiScroll, ARowOutsideAListConsumesTheCodeWithoutLookingFurther) {
  GUIObject row;
  // The row has no parent, so no list can be found. 999 is not 0 and so counts as consumed.
  EXPECT_EQ(UGPScrollRowEvent(&row, GUI_EV_DOWN), 999);
  GUIObject inner;
  row.parent = &inner;  // an inner group without its list
  EXPECT_EQ(UGPScrollRowEvent(&row, GUI_EV_DOWN), 999);
  EXPECT_EQ(UGPScrollRowEvent(nullptr, GUI_EV_DOWN), 999);
  row.behaviour = UGPScrollRowEvent;
  // Without the consumed answer the manager would go on to look for a neighbour in that direction.
  EXPECT_EQ(UGIMoveFocus(&row, GUI_EV_DOWN), &row);  // consumed: the focus stays
}

TEST_F(UgiScroll, ScrollingRedrawsTheRowsIntoThePanel) {
  build(true);
  WIND* surface = menu->levels[0].children[0].surface;
  rows[6].items[0].colour = 33;  // the seventh row's box, hidden until the scroll
  UGIRedrawHomeMenu();
  // Pixel (6, 106) is 2 pixels into the sixth place of the window, as the list starts at (4, 4).
  // Row 5 is there now, so the marked colour must not show.
  EXPECT_NE(pixelof(surface, 6, 4 + 5 * 20 + 2), 33);
  // Five steps reach row 5, the last one showing; the sixth scrolls by one row.
  for (int i = 0; i < 6; ++i) UGIMenuInput(2);
  // Row 6 now sits where row 5 was: the bottom of the window.
  EXPECT_EQ(pixelof(surface, 6, 4 + 5 * 20 + 2), 33);
  EXPECT_EQ(UGPScrollTo(list, 2, 1), 1);
  // With row 2 first, row 6 is in the fifth place, 20 pixels higher. No menu redraw is called in
  // between, so the scroll itself has drawn the rows again.
  EXPECT_EQ(pixelof(surface, 6, 4 + 4 * 20 + 2), 33);
}

}  // namespace
