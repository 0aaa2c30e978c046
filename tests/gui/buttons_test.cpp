// The button bank from the generated "MENUIO.FSH", its composed frames and
// the plain buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/buttons.h"
#include "gui/drawitem.h"
#include "gui/statictext.h"
#include "sound/fesfx_testseam.h"
#include "widget_helpers.h"

namespace {

using guitest::FrontEndTest;
using widgettest::pixel32;
using widgettest::Shape8;

// Checks the button bank from its slots up to whole buttons under a moving pointer. A slot number
// gives a tag and a shape; the lowest slots have no tag and are composed on request from a left,
// middle and right piece. The constructors turn shapes and texts into draw items, whose state
// masks pick what shows when normal, focused or pressed and whose hit flags pick what the pointer
// can touch. Tests that build a bare object free its items with GPFreeList. The session tests put
// two buttons on a screen and compare back-page pixels and callback codes.
std::string slottag(int32_t n) {
  // Four characters and the terminator; an unnamed slot gives an empty string.
  char tag[5];
  FEBtnSlotTag(n, tag);
  return tag;
}

// ---- the bank ---------------------------------------------------------------

struct TagCase {
  int32_t slot;
  const char* tag;
};
void PrintTo(const TagCase& c, std::ostream* os) { *os << "slot" << c.slot; }

class SlotTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(SlotTag, SeriesAndFormatsExpand) { EXPECT_EQ(slottag(GetParam().slot), GetParam().tag); }

// Cases at both ends of a series pin its start and length: slots 20 to 27 run from ANN1 to ANN8,
// and 28 opens the next with ANH1. Numbers need not rise with the slot, as 115 is CN02 and 117 is
// CN01. The slot also names the test, so it must not occur twice here.
INSTANTIATE_TEST_SUITE_P(Bank, SlotTag,
                         ::testing::Values(TagCase{16, "ARLN"}, TagCase{19, "ARRH"}, TagCase{20, "ANN1"},
                                           TagCase{27, "ANN8"}, TagCase{28, "ANH1"}, TagCase{51, "ASH8"},
                                           TagCase{60, "AWH1"}, TagCase{83, "AEH8"}, TagCase{105, "DB01"},
                                           TagCase{108, "DB04"}, TagCase{111, "XXX3"}, TagCase{115, "CN02"},
                                           TagCase{117, "CN01"}, TagCase{120, "FC01"}, TagCase{128, "FC09"},
                                           TagCase{136, "CK05"}, TagCase{152, "ot05"}, TagCase{153, "IC01"},
                                           TagCase{163, "IC11"}, TagCase{171, "PK08"}, TagCase{172, "sw1b"},
                                           TagCase{175, "sw4b"}, TagCase{178, "BRS3"}, TagCase{183, "JO05"},
                                           TagCase{188, "SX03"}, TagCase{0, ""}, TagCase{15, ""}, TagCase{88, "KEYB"}, TagCase{90, "PADS"}, TagCase{91, ""},
                                           TagCase{104, ""}, TagCase{131, ""}, TagCase{147, ""}),
                         [](const auto& info) { return "slot" + std::to_string(info.param.slot); });

class Bank : public FrontEndTest {};

TEST_F(Bank, EveryNamedSlotIsFilledAndTheGapsStayEmpty) {
  ASSERT_EQ(FEBtnLoaded(), 1);
  const std::vector<int32_t> empty{15, 91, 92, 93, 94, 103, 104, 129, 130, 131, 137, 138, 139, 145, 146, 147};
  // The loop skips the composed frames, which break the rule checked here: slot 0 has no tag and
  // yet has a shape.
  for (int32_t n = FEBTN_FRAMES; n < FEBTN_SLOTS; ++n) {
    const bool gap = std::find(empty.begin(), empty.end(), n) != empty.end();
    EXPECT_EQ(slottag(n).empty(), gap) << "slot " << n;
    EXPECT_EQ(FEBtnShape(n) == nullptr, gap) << "slot " << n;
  }
  EXPECT_EQ(FEBtnShape(-1), nullptr);
  EXPECT_EQ(FEBtnShape(FEBTN_SLOTS), nullptr);
  // Slots hold the shapes of their tags: the knobs differ in shape.
  EXPECT_EQ(shapewidth(FEBtnShape(FEBTN_VKNOB)), 16);
  EXPECT_EQ(shapeheight(FEBtnShape(FEBTN_VKNOB)), 12);
  EXPECT_EQ(shapewidth(FEBtnShape(FEBTN_HKNOB)), 12);
  EXPECT_EQ(shapeheight(FEBtnShape(FEBTN_HKNOB)), 16);
}

struct FrameCase {
  int32_t kind;
  int32_t widthclass;
  int32_t width;
  int32_t height;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.kind << "/" << c.widthclass; }

class FrameSize : public FrontEndTest, public ::testing::WithParamInterface<FrameCase> {};

// Pieces of the generated bank: ends 12 wide; width = ends + base + 20 x
// class, height the left end's.
TEST_P(FrameSize, WidthIsEndsPlusBasePlusTwentyPerClass) {
  const FrameCase& c = GetParam();
  // A kind is the slot of its class 0 frame, so adding the width class gives the slot.
  const uint8_t* frame = FEBtnShape(c.kind + c.widthclass);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(shapetype(frame), SHAPE_32);
  EXPECT_EQ(shapewidth(frame), c.width);
  EXPECT_EQ(shapeheight(frame), c.height);
}

// With 24 columns of ends, a class 0 button is 24 + 42 = 66 wide and class 2 is 66 + 40 = 106. The
// ladder's 108 is 24 + 64 + 20, so the base differs by kind.
INSTANTIATE_TEST_SUITE_P(Bank, FrameSize,
                         ::testing::Values(FrameCase{FEBTN_BUTTON, 0, 66, 34}, FrameCase{FEBTN_BUTTON, 2, 106, 34},
                                           FrameCase{FEBTN_LADDER, 1, 108, 34}, FrameCase{FEBTN_TOGGLE, 0, 70, 34},
                                           FrameCase{FEBTN_BOX, 2, 100, 30}, FrameCase{FEBTN_WIDE, 1, 80, 40}),
                         [](const auto& info) {
                           return "kind" + std::to_string(info.param.kind) + "class" +
                                  std::to_string(info.param.widthclass);
                         });

TEST_F(Bank, AFrameIsComposedOnceAndAgainAfterTheFramesAreFreed) {
  uint8_t* frame = FEBtnShape(1);
  ASSERT_NE(frame, nullptr);
  // Inside the rim the frame is see-through, the rim itself opaque.
  EXPECT_EQ(pixel32(frame, 30, 17) >> 24, 0u);
  EXPECT_EQ(pixel32(frame, 4, 17) >> 24, 0xFFu);
  EXPECT_EQ(pixel32(frame, 30, 1) >> 24, 0xFFu);
  const uint32_t rim = pixel32(frame, 4, 17);
  // A mark in the composed frame survives a second request: no new frame.
  uint8_t* p = shapepixels(frame) + 17 * shaperowbytes(frame) + 4 * 4;
  // Flipping one byte of the pixel at column 4, row 17 is enough to tell this frame from a newly
  // composed one.
  p[0] ^= 0xFF;
  EXPECT_EQ(FEBtnShape(1), frame);
  EXPECT_NE(pixel32(FEBtnShape(1), 4, 17), rim);
  // The old frame pointer must not be read after this. The saved rim colour is compared instead of
  // the address, since a new frame could land in the same place.
  FEBtnFreeFrames();
  uint8_t* again = FEBtnShape(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pixel32(again, 4, 17), rim) << "composed afresh";
}

TEST_F(Bank, WithoutTheFileEverySlotIsEmptyAndButtonsFail) {
  FEBtnFree();
  testutil::TempDir nothing;
  // The bank is freed first and the settings then point at an empty directory, so the requests
  // below find no file to load.
  guitest::pointsettingsat(nothing.path());
  EXPECT_EQ(FEBtnShape(20), nullptr);
  EXPECT_EQ(FEBtnShape(0), nullptr);
  GUIObject o;
  EXPECT_EQ(ButtonCreate(&o, FEBTN_BUTTON, "OK", 10, 10, 0, nullptr), 1);
  EXPECT_EQ(o.items, nullptr);
}

// ---- composition -----------------------------------------------------------------

class Compose : public FrontEndTest {};

TEST_F(Compose, MiddlePiecesTileUnderTheEnds) {
  Shape8 left(2, 3, 10), middle(4, 3, 20), right(2, 3, 30);
  // The middle starts at column 2 and repeats at 6, 10 and 14, filling 2..17; the right end takes
  // 18 and 19. The result is a window whose pixelbase holds a 32-bit shape, and the caller frees
  // it.
  WIND* w = FEBtnCompose(left.data(), middle.data(), right.data(), 20);
  ASSERT_NE(w, nullptr);
  const uint8_t* s = w->pixelbase;
  EXPECT_EQ(shapewidth(s), 20);
  EXPECT_EQ(shapeheight(s), 3);
  const uint32_t l = pixel32(s, 0, 1), m = pixel32(s, 2, 1), r = pixel32(s, 19, 1);
  EXPECT_NE(l, m);
  EXPECT_NE(m, r);
  for (int32_t x = 2; x < 18; ++x) EXPECT_EQ(pixel32(s, x, 1), m) << x;
  EXPECT_EQ(pixel32(s, 18, 1), r);
  freewindow(w);
}

TEST_F(Compose, AWideMiddleIsDrawnOnceAndCoveredByTheRightEnd) {
  Shape8 left(2, 2, 10), middle(10, 2, 20), right(2, 2, 30);
  // The middle would reach column 11 in a shape 8 wide. The right end goes over it at 6 and 7,
  // leaving the middle visible in 2..5.
  WIND* w = FEBtnCompose(left.data(), middle.data(), right.data(), 8);
  ASSERT_NE(w, nullptr);
  const uint8_t* s = w->pixelbase;
  const uint32_t m = pixel32(s, 2, 0), r = pixel32(s, 7, 0);
  EXPECT_NE(m, r);
  EXPECT_EQ(pixel32(s, 5, 0), m);
  EXPECT_EQ(pixel32(s, 6, 0), r);
  freewindow(w);
}

TEST_F(Compose, RefusesNoWidthAndPiecesThatAreNotEightBit) {
  Shape8 piece(2, 2, 10);
  EXPECT_EQ(FEBtnCompose(piece.data(), piece.data(), piece.data(), 0), nullptr);
  EXPECT_EQ(FEBtnCompose(piece.data(), piece.data(), piece.data(), -5), nullptr);
  Shape8 other(2, 2, 0);
  // The first byte of a shape is its type, so this alone makes the piece unacceptable.
  other.bytes[0] = SHAPE_16;
  EXPECT_EQ(FEBtnCompose(other.data(), piece.data(), piece.data(), 10), nullptr);
  EXPECT_EQ(FEBtnCompose(nullptr, piece.data(), piece.data(), 10), nullptr);
}

// ---- constructors ------------------------------------------------------------------

class Buttons : public FrontEndTest {};

TEST_F(Buttons, ShapeButtonItemsFollowTheirStatesAndOnlyTheFirstPresentShapeIsHit) {
  GUIObject o;
  uint8_t* a = FEBtnShape(16);
  uint8_t* b = FEBtnShape(17);
  ASSERT_EQ(ShapeButtonCreate(&o, nullptr, a, b, 40, 50, 1, nullptr), 0);
  ASSERT_EQ(o.itemcount, 3);
  EXPECT_EQ(o.kind, GUI_KIND_BUTTON);
  EXPECT_EQ(o.state, GUI_STATE_NORMAL);
  EXPECT_EQ(o.flags, GUI_VISIBLE | GUI_SELECTABLE);
  EXPECT_EQ(o.presssound, 1);
  EXPECT_EQ(o.focussound, 0);
  // A missing normal shape becomes an empty group with mask 0 instead of being left out, so the
  // focused and pressed items keep indices 1 and 2. The hit flag moves on to the first shape that
  // exists.
  EXPECT_EQ(o.items[0].type, GP_GROUP);
  EXPECT_EQ(o.items[0].statemask, 0);
  EXPECT_EQ(o.items[1].shape, a);
  EXPECT_EQ(o.items[1].statemask, GUI_STATE_FOCUSED);
  EXPECT_EQ(o.items[1].fade, 256);
  EXPECT_TRUE(o.items[1].flags & GP_HITTEST);
  EXPECT_TRUE(o.items[1].flags & GP_FADED);
  EXPECT_EQ(o.items[2].statemask, GUI_STATE_PRESSED);
  EXPECT_FALSE(o.items[2].flags & GP_HITTEST);
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, ShapeButtonTakesTheShapesOwnPositionWhenXHasBit15) {
  GUIObject o;
  uint8_t* a = FEBtnShape(16);
  setshapeposition(a, 123, -45);
  // Bit 15 in x replaces both coordinates, so the 7 passed for y is ignored.
  ASSERT_EQ(ShapeButtonCreate(&o, a, a, a, 0x8000, 7, 0, nullptr), 0);
  EXPECT_EQ(o.x, 123);
  EXPECT_EQ(o.y, -45);
  EXPECT_EQ(o.items[0].fade, 160);
  EXPECT_EQ(o.items[0].flags, GP_NODRAWNFLAG | GP_HITTEST) << "unfaded";
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, NullArgumentsFail) {
  GUIObject o;
  EXPECT_EQ(ShapeButtonCreate(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(TextButtonCreate(&o, nullptr, 1, 2, 3, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(TextButtonCreate(nullptr, "x", 1, 2, 3, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(ButtonCreate(nullptr, 0, "x", 0, 0, 0, nullptr), 1);
  EXPECT_EQ(TitleCreate(&o, "a", nullptr, 0, 0), 1);
  EXPECT_EQ(PopupCloseButtonCreate(nullptr, 0, 0, 0, nullptr), 1);
  // These two give 0 for a null object, unlike the constructors above, which give 1.
  EXPECT_EQ(AcceptButtonCreate(nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(CancelButtonCreate(nullptr, 0, 0, nullptr), 0);
}

TEST_F(Buttons, StandardButtonHasStateBoxesInsideTheFrameEdge) {
  GUIObject o;
  ASSERT_EQ(ButtonCreate(&o, FEBTN_BUTTON, "PLAY", 100, 200, 3, nullptr), 0);
  ASSERT_EQ(o.itemcount, 6);
  const uint8_t* frame = FEBtnShape(0);
  int32_t u = 0, t = 0;
  FEBtnInnerEdge(frame, &u, &t);
  EXPECT_EQ(u, 8) << "the generated frame's rim is 8 columns";
  EXPECT_EQ(t, 5) << "and 5 rows";
  const uint32_t colours[3] = {0x80000000, 0x80AA0000, 0xFFAA0000};
  const uint8_t masks[3] = {2, 4, 8};
  // The boxes for normal, focused and pressed are half-transparent black, half-transparent dark
  // red and opaque dark red. Each starts at the first see-through column and row, 8 and 5, and
  // measures 52 by 26, two more than the opening between the rims.
  for (int32_t i = 0; i < 3; ++i) {
    const GUIDrawItem& box = o.items[i];
    EXPECT_EQ(box.type, GP_BOX);
    EXPECT_EQ(box.colour, colours[i]);
    EXPECT_EQ(box.statemask, masks[i]);
    EXPECT_EQ(box.x, 8);
    EXPECT_EQ(box.y, 5);
    EXPECT_EQ(box.width, 66 - 16 + 2);
    EXPECT_EQ(box.height, 34 - 10 + 2);
    EXPECT_EQ(box.framewidth, -1);
    // Only the first box takes hits, so the touch area stays the same whichever state is showing.
    EXPECT_EQ((box.flags & GP_HITTEST) != 0, i == 0);
  }
  EXPECT_EQ(o.items[3].shape, frame);
  EXPECT_EQ(o.items[3].statemask, 2);
  EXPECT_EQ(o.items[4].statemask, 4);
  const GUIDrawItem& group = o.items[5];
  // The text group sits at half the frame, 66 / 2 = 33 across and 34 / 2 + 1 = 18 down.
  EXPECT_EQ(group.statemask, 1 | 8);
  EXPECT_EQ(group.x, 33);
  EXPECT_EQ(group.y, 18);
  ASSERT_EQ(group.childcount, 3);
  EXPECT_EQ(group.children[0].colour, 0xFFAAAAAAu);
  EXPECT_EQ(group.children[1].colour, 0xFFFFFF50u);
  EXPECT_EQ(group.children[2].colour, 0xFFFFFFFFu);
  EXPECT_FALSE(group.children[0].flags & GP_HITTEST);
  EXPECT_STREQ(group.children[2].text, "PLAY");
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, InnerEdgeOfEightBitFramesByPaletteOrValue255) {
  // 20 x 12: the middle row's first see-through pixel from column 6 on.
  Shape8 plain(20, 12, 1);
  uint8_t* px = shapepixels(plain.data());
  px[6 * 20 + 7] = 255;  // row h / 2 = 6, column 7
  int32_t u = 0, t = 0;
  FEBtnInnerEdge(plain.data(), &u, &t);
  EXPECT_EQ(u, 7);
  EXPECT_EQ(t, 5) << "none see-through in the middle column: h / 2 - 1";
  // With the see-through pixel painted over again, the search along the middle row finds nothing
  // and falls back to 20 / 2 - 1 = 9.
  px[6 * 20 + 7] = 1;
  FEBtnInnerEdge(plain.data(), &u, &t);
  EXPECT_EQ(u, 9) << "none see-through: w / 2 - 1";
  Shape8 narrow(14, 6, 255);
  // Both results have a lower bound: a height of 6 would give 6 / 2 - 1 = 2 rows, yet 3 comes
  // back.
  FEBtnInnerEdge(narrow.data(), &u, &t);
  EXPECT_EQ(u, 6) << "w / 2 - 1 not above 6";
  EXPECT_EQ(t, 3);
}

TEST_F(Buttons, WideButtonTextSitsThreeLower) {
  GUIObject o;
  ASSERT_EQ(WideButtonCreate(&o, "GO", 0, 0, 1, nullptr), 0);
  // The item order matches the standard button, with the frame at 3 and the text group at 5; the
  // group lands at row 24 instead of 21.
  EXPECT_EQ(o.items[5].y, 40 / 2 + 1 + 3);
  EXPECT_EQ(o.items[3].shape, FEBtnShape(FEBTN_WIDE + 1));
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, FrameTextButtonIsABoxAndACentredGroup) {
  GUIObject o;
  ASSERT_EQ(FrameTextButtonCreate(&o, "T", 1, 2, 3, 0xFF102030, 5, 6, 80, 20, nullptr), 0);
  ASSERT_EQ(o.itemcount, 2);
  // An opaque frame colour, alpha 0xFF, sets the extra 0x20 flag; the same call with alpha 0x80
  // below leaves it out. The group is centred at 80 / 2 = 40 and 20 / 2 + 1 = 11, and its text
  // takes no hits.
  EXPECT_EQ(o.items[0].flags, 0x21);
  EXPECT_EQ(o.items[0].width, 80);
  EXPECT_EQ(o.items[1].x, 40);
  EXPECT_EQ(o.items[1].y, 11);
  EXPECT_EQ(o.items[1].children[0].flags, GP_NODRAWNFLAG);
  GPFreeList(o.items, o.itemcount);
  ASSERT_EQ(FrameTextButtonCreate(&o, "T", 1, 2, 3, 0x80102030, 5, 6, 80, 20, nullptr), 0);
  EXPECT_EQ(o.items[0].flags, 0x01) << "a translucent frame colour";
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, TitleAtSixteenTwelveForBit15) {
  GUIObject o;
  ASSERT_EQ(TitleCreate(&o, "", "LEAGUE", 0x8000, 0), 0);
  EXPECT_EQ(o.x, 16);
  EXPECT_EQ(o.y, 12);
  EXPECT_EQ(o.kind, GUI_KIND_STATIC);
  EXPECT_EQ(o.state, 0);
  EXPECT_EQ(o.items[0].type, GP_TITLE);
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Buttons, SmallDialogButtons) {
  GUIObject o;
  ASSERT_EQ(AcceptButtonCreate(&o, 10, 20, nullptr), 0);
  EXPECT_EQ(o.items[0].shape, FEBtnShape(112));
  EXPECT_EQ(o.items[2].shape, FEBtnShape(114));
  EXPECT_EQ(o.items[0].fade, 256);
  EXPECT_FALSE(o.items[0].flags & GP_PIXELHIT);
  EXPECT_EQ(o.presssound, 0);
  GPFreeList(o.items, o.itemcount);
  ASSERT_EQ(CancelButtonCreate(&o, 10, 20, nullptr), 0);
  EXPECT_EQ(o.items[1].shape, FEBtnShape(110));
  GPFreeList(o.items, o.itemcount);
  // The close button's strip: as wide as the shape, bar tall, ending at the
  // button's bottom edge.
  ASSERT_EQ(PopupCloseButtonCreate(&o, 10, 20, 50, nullptr), 0);
  const uint8_t* shape = FEBtnShape(186);
  ASSERT_EQ(o.items[0].childcount, 1);
  // The strip hangs from the button's bottom edge, so a bar taller than the shape gives a negative
  // y: a shape 30 rows tall would put a 50-row strip at -20.
  const GUIDrawItem& strip = o.items[0].children[0];
  EXPECT_EQ(strip.width, shapewidth(shape));
  EXPECT_EQ(strip.height, 50);
  EXPECT_EQ(strip.y, shapeheight(shape) - 50);
  EXPECT_EQ(strip.colour, 0u);
  // The first probe is the strip's top row, the second the row just above it, so the pair pins
  // where the touch area begins.
  EXPECT_EQ(GPHitTest(o.items, o.itemcount, 15, 20 + shapeheight(shape) - 50, 10, 20), 1) << "above the button";
  EXPECT_EQ(GPHitTest(o.items, o.itemcount, 15, 20 - 50 + shapeheight(shape) - 1, 10, 20), 0);
  GPFreeList(o.items, o.itemcount);
}

// ---- driven by the pointer ------------------------------------------------------

class ButtonSession : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    widgettest::clearback();
    // Every repaint starts from a black background.
    GUISetRedrawHooks([] { fillrect(0, 0, 640, 480, 0); });
    screen_ = GUIAllocObjects("test screen", 2);
    ASSERT_EQ(ButtonCreate(&screen_[0], FEBTN_BUTTON, "OK", 100, 100, 0, record), 0);
    ASSERT_EQ(QuitButtonCreate(&screen_[1], record), 0);
    screen_[0].identifier = 1;
    screen_[1].identifier = 2;
    ASSERT_NE(GUICreateMenu(screen_, 2), nullptr);
    GUIAddInputFilter(MENUInputFilter);
    GUIRedrawList(screen_, 2);
    t_ = timerticks.load();
    // The list is static and outlives each test, so it is emptied here, which also drops whatever
    // building the screen recorded.
    events().clear();
  }
  void TearDown() override {
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // The callback is a plain function with no fixture pointer, so it reaches its list through this
  // static function.
  static std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
  }
  static int32_t record(GUIObject* o, int32_t code) {
    events().push_back(std::to_string(o->identifier) + ":" + std::to_string(code));
    return 0;
  }
  void runto(int32_t ticks) {
    // The extra frame makes the target tick itself run: straight after SetUp the clock reads t_,
    // so runto(6) asks for 7 frames. A target already passed gives zero or less and runs nothing.
    const int32_t frames = t_ + ticks - timerticks.load() + 1;
    if (frames > 0) driver_.run(frames);
  }
  GUIObject* screen_ = nullptr;
  int32_t t_ = 0;
};

// Normal, focused and pressed each have their look: the frame rim in the
// normal and focused states, none when pressed; the dark red box only
// when pressed. The digests pin the whole button per state.
TEST_F(ButtonSession, LooksOfNormalFocusedAndPressed) {
  // Column 2, row 17 of the button at 100,100, well inside its 8-column rim.
  const uint32_t rim = guitest::backpixel(102, 117);
  const uint32_t normal = widgettest::backdigest(100, 100, 66, 34);
  EXPECT_NE(rim, 0u) << "the frame's rim is drawn when normal";
  // The pointer is first placed off the button, so the next move is the one that brings focus.
  driver_.mouse(t_ + 1, 300, 300);
  driver_.mouse(t_ + 3, 130, 117);
  runto(6);
  ASSERT_EQ(screen_[0].state, GUI_STATE_FOCUSED);
  const uint32_t focused = widgettest::backdigest(100, 100, 66, 34);
  EXPECT_NE(focused, normal);
  driver_.mouse(t_ + 7, 130, 117, plat::mk_lbutton);
  runto(9);
  ASSERT_EQ(screen_[0].state, GUI_STATE_PRESSED);
  const uint32_t pressed = widgettest::backdigest(100, 100, 66, 34);
  EXPECT_EQ(guitest::backpixel(102, 117), 0u) << "no frame when pressed";
  // Column 10, row 7 lies just inside the box, past the rim. Red 0xAA keeps its top five bits, 21,
  // and 21 << 11 is 0xA800.
  EXPECT_EQ(guitest::backpixel(110, 107), 0xA800u) << "the opaque dark red box (0xAA0000 in 5-6-5)";
  EXPECT_NE(pressed, focused);
  EXPECT_EQ(events(), (std::vector<std::string>{"1:14", "1:12"}));
  // Golden images of the three states (the generated bank and font 0).
  EXPECT_EQ(normal, 0xed50ec5au);
  EXPECT_EQ(focused, 0xcddb24e5u);
  EXPECT_EQ(pressed, 0xd6496699u);
}

TEST_F(ButtonSession, TheQuitZoneIsNeverDrawnButTakesPresses) {
  for (int32_t y = 0; y < 70; y += 23) EXPECT_EQ(guitest::backpixel(560, y), 0u);
  // The bottom right pixel of the screen's top 70 rows is used, so a zone one column or row short
  // would miss these events. The release adds code 13 after focus 14 and press 12.
  driver_.mouse(t_ + 1, 639, 69);
  driver_.mouse(t_ + 4, 639, 69, plat::mk_lbutton);
  driver_.mouse(t_ + 6, 639, 69, 0);
  runto(8);
  EXPECT_EQ(events(), (std::vector<std::string>{"2:14", "2:12", "2:13"}));
  EXPECT_EQ(guitest::backpixel(600, 30), 0u);
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{10, 0})) << "press sound 0 plays effect 0";
}

}  // namespace
