// Draw items on the headless 16-bit back page: state masks, boxes,
// numbers, texts, hit tests, drawn rectangles and the animated sequence on
// the stepped clock.
#include "gui/drawitem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "graphics/graphics_fixture.h"
#include "graphics/primitives.h"
#include "gui/gui_fixture.h"
#include "shell/gamefonts.h"

namespace {

using guitest::backpixel;
using guitest::FrontEndTest;

// Clears the back page to black, runs fn on it and releases it.
template <typename Fn>
void onback(Fn fn) {
  // fn draws over whatever the back page already holds, as nothing is wiped here; a test that
  // needs a black start calls clearback first.
  setbackpage();
  fn();
  releasewindow();
}

void clearback() {
  onback([] { clearwindow(0); });
}

// Returns a list of one item, to be released with GPFreeList. When such a box hangs below another
// item, the tests free only the parent.
GUIDrawItem* onebox(int32_t w, int32_t h, uint32_t colour, int32_t frame = 0, int32_t flags = 0) {
  GUIDrawItem* item = GPAllocList("test item", 1);
  GPBox(item, flags, w, h, colour, frame, 0);
  return item;
}

// ---- state masks ------------------------------------------------------------

struct MaskCase {
  std::string name;
  uint8_t mask;
  int32_t state;
  bool drawn;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// FrontEndTest already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add a second copy of that base.
class StateMask : public FrontEndTest, public ::testing::WithParamInterface<MaskCase> {};

// The item and its child are drawn together or not at all.
TEST_P(StateMask, DrawsItemAndChildrenOnlyInMatchingStates) {
  const MaskCase& c = GetParam();
  clearback();
  // The item starts at 100 + 10, 50 + 10 and covers 110 to 113 across and 60 to 63 down, so pixel
  // 111, 61 is inside it. The child starts at 110 + 20 = 130, 60, and its full red reads back as
  // F800 in 16 bits.
  GUIDrawItem* item = onebox(4, 4, 0xFFFFFFFF);
  item->statemask = c.mask;
  item->x = 10;
  item->y = 10;
  item->children = onebox(2, 2, 0xFFFF0000);
  item->childcount = 1;
  item->children->x = 20;
  onback([&] { GPDrawList(100, 50, item, 1, c.state); });
  EXPECT_EQ(backpixel(111, 61), c.drawn ? 0xFFFFu : 0u);
  EXPECT_EQ(backpixel(130, 60), c.drawn ? 0xF800u : 0u) << "the child, at the item's position plus its own";
  GPFreeList(item, 1);
}

// Mask 1 draws in the states tried here even without a common bit (1 & 2 is 0, and so is 1 & 0),
// and mask 0 draws in none. Masks 4 and 8 need a bit in common with the state: 4 & 4 draws, 4 & 2
// and 8 & 4 do not.
INSTANTIATE_TEST_SUITE_P(Gui, StateMask,
                         ::testing::Values(MaskCase{"mask 0 normal", 0, 2, false},
                                           MaskCase{"mask 0 every state", 0, 15, false},
                                           MaskCase{"mask 1 normal", 1, 2, true},
                                           MaskCase{"mask 1 pressed", 1, 8, true},
                                           MaskCase{"mask 1 state 0", 1, 0, true},
                                           MaskCase{"focused item focused", 4, 4, true},
                                           MaskCase{"focused item normal", 4, 2, false},
                                           MaskCase{"pressed item focused", 8, 4, false}),
                         [](const ::testing::TestParamInfo<MaskCase>& i) { return testutil::case_name(i.param.name); });

// ---- boxes -------------------------------------------------------------------

struct BoxCase {
  std::string name;
  int32_t w, h, frame;
  uint32_t colour;
  uint16_t centre, edge;  // pixels at the box's centre and on its top edge
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxDraw : public FrontEndTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxDraw, FrameRuleAndOpacity) {
  const BoxCase& c = GetParam();
  clearback();
  GUIDrawItem* item = onebox(c.w, c.h, c.colour, c.frame);
  onback([&] { EXPECT_EQ(GPDrawList(200, 200, item, 1, 2), 0); });
  // A width of 30 covers 200 to 229, so the pixel at 230 is the first one outside. The centre,
  // 215, 215, tells a filled box from four bars, because the top edge is lit in both.
  EXPECT_EQ(backpixel(200 + c.w / 2, 200 + c.h / 2), c.centre);
  EXPECT_EQ(backpixel(200 + c.w / 2, 200), c.edge);
  EXPECT_EQ(backpixel(200 + c.w, 200), 0u) << "nothing right of the box";
  EXPECT_EQ(backpixel(200, 200 + c.h), 0u) << "nothing below the box";
  GPFreeList(item, 1);
}

// The cases fit one rule: bars are drawn only when both sides are longer than twice the frame.
// With 5 that is 10, so a height of 8 and a width of exactly 10 are filled, and 30 by 30 is
// hollow. White at opacity 80 over black gives 15, 31 and 15 in the 5, 6 and 5 colour bits, which
// is 7BEF, so the result depends on the cleared page.
INSTANTIATE_TEST_SUITE_P(
    Gui, BoxDraw,
    ::testing::Values(BoxCase{"frame 5 on height 8 is filled", 30, 8, 5, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
                      BoxCase{"frame 5 on width 10 is filled", 10, 30, 5, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
                      BoxCase{"frame 5 on 30 by 30 is four bars", 30, 30, 5, 0xFFFFFFFF, 0x0000, 0xFFFF},
                      BoxCase{"frame 0 is filled", 30, 30, 0, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
                      BoxCase{"negative frame is filled", 30, 30, -3, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
                      BoxCase{"opacity 0 draws nothing", 30, 30, 0, 0x00FFFFFF, 0x0000, 0x0000},
                      BoxCase{"opacity FF is opaque", 30, 30, 0, 0xFF00FF00, 0x07E0, 0x07E0},
                      BoxCase{"opacity 80 is half", 30, 30, 0, 0x80FFFFFF, 0x7BEF, 0x7BEF}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return testutil::case_name(i.param.name); });

// The drawn rectangle is the part inside the clip window; GP_DRAWN marks
// a visible draw unless GP_NODRAWNFLAG; an item wholly outside is not
// drawn and not marked.
TEST_F(FrontEndTest, DrawnRectangleIsClippedAndFlagged) {
  GUIDrawItem* items = GPAllocList("test items", 3);
  GPBox(&items[0], 0, 40, 40, 0xFFFFFFFF, 0, 0);
  GPBox(&items[1], GP_NODRAWNFLAG, 40, 40, 0xFFFFFFFF, 0, 0);
  GPBox(&items[2], 0, 10, 10, 0xFFFFFFFF, 0, 0);
  items[2].x = 300;
  onback([&] {
    // The right and bottom of the clip window are exclusive. A 40 by 40 box at 100, 100 would
    // reach 140, 140 and keeps 100 to 119 across and 100 to 109 down; the third box starts at 100
    // + 300 = 400, wholly outside.
    setcliprect(0, 0, 120, 110);
    GPDrawList(100, 100, items, 3, 2);
  });
  EXPECT_EQ(items[0].drawn, (GUIRect{100, 100, 120, 110}));
  EXPECT_NE(items[0].flags & GP_DRAWN, 0);
  // GP_NODRAWNFLAG holds back only the mark: the second box still gets its drawn rectangle.
  EXPECT_EQ(items[1].drawn, (GUIRect{100, 100, 120, 110}));
  EXPECT_EQ(items[1].flags & GP_DRAWN, 0);
  EXPECT_TRUE(GUIRectEmpty(items[2].drawn));
  EXPECT_EQ(items[2].flags & GP_DRAWN, 0);
  EXPECT_EQ(backpixel(119, 105), 0xFFFFu);
  EXPECT_EQ(backpixel(121, 105), 0u);
  GPFreeList(items, 3);
}

// ---- numbers ------------------------------------------------------------------

struct NumberCase {
  std::string name;
  int32_t value, decimals;
  const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberPrint : public FrontEndTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberPrint, PrintsWithDecimals) {
  const NumberCase& c = GetParam();
  GUIDrawItem item;
  // GPNumber prints into the item's own numbertext at once, so these cases need neither a draw nor
  // a back page.
  ASSERT_EQ(GPNumber(&item, 0, c.value, c.decimals, 0, 0xFFFFFFFF, 0, 0, 0), 0);
  EXPECT_STREQ(item.numbertext, c.text);
}

// The value is an integer with its last digits taken as decimals: 57 with 1 is 5.7, and 5 with 2
// is padded to 0.05. The minus sign has to survive a whole part of zero, as in -0.05. The lowest
// 32-bit value, -2147483648, has eleven characters and loses its last two.
INSTANTIATE_TEST_SUITE_P(
    Gui, NumberPrint,
    ::testing::Values(NumberCase{"57 with 1 decimal", 57, 1, "5.7"}, NumberCase{"5 with 2 decimals", 5, 2, "0.05"},
                      NumberCase{"1234 with 3 decimals", 1234, 3, "1.234"}, NumberCase{"42 plain", 42, 0, "42"},
                      NumberCase{"100 with 2 decimals", 100, 2, "1.00"}, NumberCase{"minus 57 with 1", -57, 1, "-5.7"},
                      NumberCase{"minus 5 with 2", -5, 2, "-0.05"}, NumberCase{"minus 7 plain", -7, 0, "-7"},
                      NumberCase{"cut to nine characters", -2147483647 - 1, 0, "-21474836"},
                      NumberCase{"decimals above 3 print as 3", 12345, 7, "12.345"}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return testutil::case_name(i.param.name); });

// The text is printed again at a draw only when the value changed; until
// its first draw the number is never hit.
TEST_F(FrontEndTest, NumberReprintsOnChangeAndHitsOnlyOnceDrawn) {
  GUIDrawItem* item = GPAllocList("test item", 1);
  GPNumber(item, GP_HITTEST, 57, 1, 0, 0xFFFFFFFF, 0, 0, 0);
  // The arguments after the count are the tested point and then the origin of the list. The point
  // lies two pixels inside the origin, so the miss comes from the number not having been drawn
  // yet.
  EXPECT_EQ(GPHitTest(item, 1, 302, 302, 300, 300), 0);
  item->value = 123;
  EXPECT_STREQ(item->numbertext, "5.7") << "not before the draw";
  onback([&] { GPDrawList(300, 300, item, 1, 2); });
  EXPECT_STREQ(item->numbertext, "12.3");
  EXPECT_FALSE(GUIRectEmpty(item->drawn));
  EXPECT_EQ(item->drawn.x0, 300);
  EXPECT_EQ(GPHitTest(item, 1, item->drawn.x0, item->drawn.y0, 300, 300), 1);
  // The right edge of a drawn rectangle is exclusive: x0 is hit and x1 is not.
  EXPECT_EQ(GPHitTest(item, 1, item->drawn.x1, item->drawn.y0, 300, 300), 0);
  GPFreeList(item, 1);
}

// ---- texts --------------------------------------------------------------------

TEST_F(FrontEndTest, TextIsHitOnlyInsideItsLastDraw) {
  GUIDrawItem* item = GPAllocList("test item", 1);
  ASSERT_EQ(GPText(item, GP_HITTEST, "HELLO", -1, 0xFFFFFFFF, 0, 0, 0), 0);
  // A font of -1 leaves the choice to GPText. The item holds a usable font index before its first
  // draw, and the width check below measures with it.
  EXPECT_GE(item->font, 0) << "chosen at once";
  EXPECT_EQ(GPHitTest(item, 1, 52, 52, 50, 50), 0) << "never before the first draw";
  clearback();
  onback([&] { GPDrawList(50, 50, item, 1, 2); });
  const GUIRect r = item->textrect;
  ASSERT_FALSE(GUIRectEmpty(r));
  int32_t w = 0, h = 0;
  ASSERT_EQ(FONTStringWidthIn(item->font, &w, &h, "HELLO"), 0);
  EXPECT_EQ(r.x1 - r.x0, w + 2) << "two pixels wider than the text";
  EXPECT_EQ(GPHitTest(item, 1, r.x0, r.y0, 50, 50), 1);
  EXPECT_EQ(GPHitTest(item, 1, r.x1, r.y0, 50, 50), 0);
  // The page was cleared before the draw, so a pixel that is not black inside the rectangle comes
  // from the text.
  int32_t lit = 0;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) lit += backpixel(x, y) != 0;
  EXPECT_GT(lit, 0);
  GPFreeList(item, 1);
}

TEST_F(FrontEndTest, MultiTextSplitsIntoChainedLines) {
  const char* one = "NO SEPARATORS";
  GUIDrawItem* single = GPAllocList("test item", 1);
  ASSERT_EQ(GPMultiText(single, 0, one, 0, 0xFFFFFFFF, 0, 0, 0), 0);
  EXPECT_EQ(single->type, GP_TEXT);
  // Pointers are compared here, not characters: a single line is not copied, so the caller's
  // string has to live as long as the item uses it.
  EXPECT_EQ(single->text, one) << "one line is the caller's text";
  EXPECT_EQ(single->childcount, 0);
  GPFreeList(single, 1);

  int32_t h = 0;
  ASSERT_EQ(FONTStringWidthIn(0, nullptr, &h, "UP^DOWN"), 0);
  GUIDrawItem* two = GPAllocList("test item", 1);
  ASSERT_EQ(GPMultiText(two, 0, "UP^DOWN", 0, 0xFFFFFFFF, 0, 0, 0), 0);
  EXPECT_EQ(two->type, GP_TEXTLINE);
  EXPECT_STREQ(two->text, "UP");
  EXPECT_EQ(two->y, 0);
  ASSERT_EQ(two->childcount, 1);
  EXPECT_EQ(two->children->type, GP_TEXTLINE);
  EXPECT_STREQ(two->children->text, "DOWN");
  // The step to the next line is one less than the measured height h.
  EXPECT_EQ(two->children->y, h - 1);
  EXPECT_EQ(two->children->childcount, 0);
  GPFreeList(two, 1);
}

// Ten lines make a chain of eight; the rest is dropped.
TEST_F(FrontEndTest, MultiTextStopsAtEightLines) {
  GUIDrawItem* item = GPAllocList("test item", 1);
  ASSERT_EQ(GPMultiText(item, 0, "A\nB^C^D^E^F^G^H^I^J", 0, 0xFFFFFFFF, 0, 0, 0), 0);
  std::string seen;
  int32_t lines = 0;
  // Each further line is the child of the line before it, so the walk goes down the chain and not
  // along an array; childcount decides whether another line follows.
  for (const GUIDrawItem* p = item; p != nullptr; p = p->childcount > 0 ? p->children : nullptr) {
    seen += p->text;
    ++lines;
  }
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(seen, "ABCDEFGH");
  GPFreeList(item, 1);
}

// ---- shapes and hit tests -------------------------------------------------------

struct PixelHitCase {
  std::string name;
  uint8_t type;
  std::vector<uint8_t> pixels;  // a 2 x 1 shape: the left pixel transparent, the right solid
};
void PrintTo(const PixelHitCase& c, std::ostream* os) { *os << c.name; }

class PixelHit : public FrontEndTest, public ::testing::WithParamInterface<PixelHitCase> {};

TEST_P(PixelHit, TransparentPixelsAreNotHit) {
  const PixelHitCase& c = GetParam();
  uint8_t* shape = gfxtest::makeshape(c.type, 2, 1, c.pixels);
  GUIDrawItem* items = GPAllocList("test items", 2);
  // GP_FADED makes GPShape add GP_PIXELHIT by itself. The second item shares the shape but lacks
  // the flag, so the two differ only in how they are tested.
  GPShape(&items[0], GP_HITTEST | GP_FADED, shape, 256, 0);  // faded: pixel-exact
  EXPECT_NE(items[0].flags & GP_PIXELHIT, 0);
  GPShape(&items[1], GP_HITTEST, shape, 0, 0);
  items[1].y = 10;
  EXPECT_EQ(GPHitTest(&items[0], 1, 40, 30, 40, 30), 0) << "transparent pixel";
  EXPECT_EQ(GPHitTest(&items[0], 1, 41, 30, 40, 30), 1) << "solid pixel";
  EXPECT_EQ(GPHitTest(&items[0], 1, 42, 30, 40, 30), 0) << "outside";
  // With its y of 10 the second item starts at 40, 40, so this point is its transparent left
  // pixel. It is hit all the same, because the whole rectangle counts.
  EXPECT_EQ(GPHitTest(&items[1], 1, 40, 40, 40, 30), 1) << "rectangle test without 0x40";
  GPFreeList(items, 2);
}

// The same two pixels are given in four shape formats, at one, two, two and four bytes a pixel.
// The byte lists differ, the expected hits do not.
INSTANTIATE_TEST_SUITE_P(
    Gui, PixelHit,
    ::testing::Values(PixelHitCase{"8 bit", SHAPE_8, {255, 0}},
                      PixelHitCase{"16 bit", SHAPE_16, {0, 0, 1, 0}},
                      PixelHitCase{"15 bit", SHAPE_15, {0, 0, 0, 0x40}},
                      PixelHitCase{"32 bit", SHAPE_32, {0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0x01}}),
    [](const ::testing::TestParamInfo<PixelHitCase>& i) { return testutil::case_name(i.param.name); });

// Only hit-testable items and their children are tested, whatever their
// state mask; the children of an item lie at its position.
TEST_F(FrontEndTest, HitTestFollowsFlagsNotStateMasks) {
  GUIDrawItem* items = GPAllocList("test items", 2);
  GPBox(&items[0], 0, 10, 10, 0xFFFFFFFF, 0, 0);
  GPBox(&items[1], GP_HITTEST, 10, 10, 0xFFFFFFFF, 0, 0);
  items[1].statemask = 0;
  items[1].x = 50;
  // The parent covers 50 to 59 and the child starts at 50 + 100 = 150, 5 wide. So x = 55 can meet
  // only the parent and x = 152 only the child.
  items[1].children = onebox(5, 5, 0xFFFFFFFF, 0, GP_HITTEST);
  items[1].childcount = 1;
  items[1].children->x = 100;
  EXPECT_EQ(GPHitTest(items, 2, 5, 5, 0, 0), 0) << "not hit-testable";
  EXPECT_EQ(GPHitTest(items, 2, 55, 5, 0, 0), 1) << "mask 0 is still tested";
  EXPECT_EQ(GPHitTest(items, 2, 152, 2, 0, 0), 1) << "child at the item's position";
  // The child keeps its own GP_HITTEST. Clearing the parent's flags is enough to hide it, since
  // the search does not go below a parent that is not hit-testable.
  items[1].flags = 0;
  EXPECT_EQ(GPHitTest(items, 2, 152, 2, 0, 0), 0) << "children only of hit-testable items";
  GPFreeList(items, 2);
}

TEST_F(FrontEndTest, ShapeDrawsAtItsJustifiedPosition) {
  uint8_t* shape = gfxtest::makeshape(SHAPE_16, 4, 2, std::vector<uint8_t>(16, 0xFF));
  GUIDrawItem* item = GPAllocList("test item", 1);
  // Right and bottom put the shape before the given point: 100 - 4 = 96 and 100 - 2 = 98. The
  // rectangle ends at 100, exclusive, so pixel 100, 100 stays black.
  GPShape(item, 0, shape, 0, GP_JUST_RIGHT | GP_JUST_BOTTOM);
  clearback();
  onback([&] { GPDrawList(100, 100, item, 1, 2); });
  EXPECT_EQ(item->drawn, (GUIRect{96, 98, 100, 100}));
  EXPECT_EQ(backpixel(96, 98), 0xFFFFu);
  EXPECT_EQ(backpixel(100, 100), 0u);
  GUIRect r;
  // The bounds are worked out without a draw and must agree with the rectangle that the draw
  // recorded.
  GPBounds(100, 100, item, 1, 15, &r);
  EXPECT_EQ(r, (GUIRect{96, 98, 100, 100}));
  GPFreeList(item, 1);
}

// ---- queries -------------------------------------------------------------------

TEST(DrawItemQueries, JustifyTable) {
  struct Row {
    int32_t justify, w, h, x, y;
  };
  // Every row starts from 100, 50. Bit 1 moves x back by half the width, 2 by the whole width, 4
  // and 8 do the same for y and the height; with 1 and 2 both set, half wins. Halves round down:
  // 11 gives 5, so x is 95, and -3 gives -2, so x is 102, where a plain division by 2 would give
  // 101.
  const Row rows[] = {{0, 10, 7, 100, 50},      {0x01, 10, 7, 95, 50},  {0x01, 11, 7, 95, 50},
                      {0x02, 10, 7, 90, 50},    {0x04, 10, 7, 100, 47}, {0x08, 10, 7, 100, 43},
                      {0x03, 10, 7, 95, 50},    {0x05, -3, -3, 102, 52}};
  for (const Row& r : rows) {
    int32_t x = 100, y = 50;
    GPJustify(&x, &y, r.w, r.h, r.justify);
    EXPECT_EQ(x, r.x) << r.justify << " " << r.w;
    EXPECT_EQ(y, r.y) << r.justify << " " << r.h;
  }
}

// The last argument picks the nth item of the type, counted from 1, while the result is an index
// from 0: the second shape is at index 2. Too high an n gives -1, and so does 0.
TEST(DrawItemQueries, FindByTypeCountsFromOne) {
  GUIDrawItem items[4];
  GPInit(&items[0], GP_SHAPE, 1, 0);
  GPInit(&items[1], GP_BOX, 1, 0);
  GPInit(&items[2], GP_SHAPE, 1, 0);
  GPInit(&items[3], GP_TEXT, 1, 0);
  EXPECT_EQ(GPFindByType(items, 4, GP_SHAPE, 1), 0);
  EXPECT_EQ(GPFindByType(items, 4, GP_SHAPE, 2), 2);
  EXPECT_EQ(GPFindByType(items, 4, GP_SHAPE, 3), -1);
  EXPECT_EQ(GPFindByType(items, 4, GP_BOX, 2), -1);
  EXPECT_EQ(GPFindByType(items, 4, GP_BOX, 0), -1);
}

TEST(DrawItemQueries, InitRefusesUnknownTypesAndNull) {
  GUIDrawItem item;
  EXPECT_EQ(GPInit(&item, 12, 1, 0), 1);
  EXPECT_EQ(GPInit(&item, -1, 1, 0), 1);
  EXPECT_EQ(GPInit(nullptr, 2, 1, 0), 1);
  EXPECT_EQ(GPBox(nullptr, 0, 1, 1, 0, 0, 0), 1);
  // Forty values are enough for twenty points of two coordinates, so the refusal of 20 comes from
  // the limit on the count and not from a short array.
  int32_t points[40] = {};
  EXPECT_EQ(GPPoly(&item, 0, 0, 20, points), 1);
  EXPECT_EQ(GPPoly(&item, 0, 0, 19, points), 0);
  // A draw function given an item of another type refuses it.
  GPInit(&item, GP_BOX, 1, 0);
  GUIDrawItem other;
  GPInit(&other, GP_SHAPE, 1, 0);
  // Both functions come from a box item but are handed a shape. The draw reports the refusal as 1,
  // whereas the hit test returns 0, which a caller cannot tell from a miss.
  EXPECT_EQ(item.draw(0, 0, &other), 1);
  EXPECT_EQ(item.hittest(0, 0, 0, 0, &other), 0);
}

// ---- animated sequence -------------------------------------------------------------

std::vector<int32_t> g_ended;

class AnimTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    g_ended.clear();
  }
};

// Three steps, a period of 5 ticks and a cycle limit of 2: the steps run
// 0, 1, 2, 0, 1, 2, 0 (the first step as drawn, each change posting a
// redraw of the old and new step), then at the next step time the end
// callback runs, every step hides and the task goes, posting nothing.
TEST_F(AnimTest, ThreeStepsTwoCyclesThenEnds) {
  GUIDrawItem* anim = GPAllocList("test anim", 1);
  GUIDrawItem* steps = GPAllocList("test steps", 3);
  for (int32_t i = 0; i < 3; ++i) {
    // The widths are 10, 20 and 30, so the size of a redraw rectangle shows which steps it covers.
    GPBox(&steps[i], 0, 10 + 10 * i, 10, 0xFFFFFFFF, 0, 0);
    steps[i].statemask = 1;
  }
  ASSERT_EQ(GPAnimList(anim, GP_HITTEST, steps, 3, 5, 2, [](GUIDrawItem* item) { g_ended.push_back(item->step); }),
            0);
  // The sequence does not keep the GP_HITTEST it was given: GP_NODRAWNFLAG is its only flag. The
  // steps' own masks of 1 are overwritten with 0 as well, and the draw then shows step 0 alone.
  EXPECT_EQ(anim->flags, GP_NODRAWNFLAG);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(steps[i].statemask, 0);
  anim->x = 20;
  anim->y = 30;
  const int32_t start = timerticks.load();
  onback([&] { GPDrawList(100, 100, anim, 1, 2); });
  EXPECT_EQ(anim->step, 0);
  EXPECT_EQ(steps[0].statemask, 1);

  struct Seen {
    int32_t tick, step;
    GUIEvent redraw;
  };
  std::vector<Seen> seen;
  int32_t last = 0;
  int32_t endtick = -1;
  // Each pass runs one frame, reads its event and then advances the clock by one tick, so ticks
  // are counted before the advance. The bound of 40 lies above the expected end at 30 and keeps a
  // sequence that never ends from hanging the test.
  for (int32_t frame = 0; frame < 40 && endtick < 0; ++frame) {
    driver_.run(1);
    GUIEvent* e = nullptr;
    const bool posted = GUIGetEvent(&e) != 0;
    // The end is looked for before the step is compared, since the final frame may set the step
    // back to 0 without posting a redraw.
    if (!g_ended.empty()) {
      endtick = timerticks.load() - start;
      EXPECT_FALSE(posted) << "the end posts no redraw";
      break;
    }
    if (anim->step != last) {
      ASSERT_TRUE(posted);
      // The event is copied by value, so the later checks do not depend on what the queue does
      // with its record.
      seen.push_back(Seen{timerticks.load() - start, anim->step, *e});
      last = anim->step;
    } else {
      EXPECT_FALSE(posted);
    }
    driver_.advance(1);
  }
  std::vector<int32_t> steps_seen, ticks_seen;
  for (const Seen& s : seen) {
    steps_seen.push_back(s.step);
    ticks_seen.push_back(s.tick);
  }
  EXPECT_EQ(steps_seen, (std::vector<int32_t>{1, 2, 0, 1, 2, 0}));
  // The first change comes in the first frame after the draw, at tick 0, and the others follow 5
  // ticks apart up to 25. The change due at 30 would begin a third cycle, and there the sequence
  // ends instead.
  EXPECT_EQ(ticks_seen, (std::vector<int32_t>{0, 5, 10, 15, 20, 25}));
  EXPECT_EQ(endtick, 30);
  ASSERT_EQ(g_ended.size(), 1u);
  // The first change repaints step 0 as drawn and step 1 where it goes.
  ASSERT_FALSE(seen.empty());
  // Both steps start at 100 + 20 = 120, 100 + 30 = 130. Step 0 is 10 wide and step 1 is 20, so the
  // rectangle around both is 20 by 10, held in code, a, b and c as x, y, width and height.
  const GUIEvent& first = seen.front().redraw;
  EXPECT_EQ(first.kind, 3);
  EXPECT_EQ(first.code, 120);
  EXPECT_EQ(first.a, 130);
  EXPECT_EQ(first.b, 20);
  EXPECT_EQ(first.c, 10);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(steps[i].statemask, 0);
  EXPECT_EQ(anim->step, 0);
  EXPECT_EQ(GUIGetLayer(GUICurrentLayer())->tasks.count, 0) << "the task removed itself";
  GPFreeList(anim, 1);
}

// Freeing a running sequence removes its task.
TEST_F(AnimTest, FreeingARunningSequenceRemovesItsTask) {
  GUIDrawItem* anim = GPAllocList("test anim", 1);
  GUIDrawItem* steps = GPAllocList("test steps", 2);
  GPBox(&steps[0], 0, 4, 4, 0xFFFFFFFF, 0, 0);
  GPBox(&steps[1], 0, 4, 4, 0xFFFFFFFF, 0, 0);
  GPAnimList(anim, 0, steps, 2, 3, 0, nullptr);
  onback([&] { GPDrawList(0, 0, anim, 1, 2); });
  // After its first draw the sequence has one task in the current layer, and that task works on
  // the item until it ends or the item is freed.
  EXPECT_EQ(GUIGetLayer(GUICurrentLayer())->tasks.count, 1);
  GPFreeList(anim, 1);
  EXPECT_EQ(GUIGetLayer(GUICurrentLayer())->tasks.count, 0);
  // These frames come after the free: a task left behind would now step an item that no longer
  // exists.
  driver_.run(3, 3);  // nothing left to step
}

}  // namespace
