// The ladder's pop-up geometry, arrows, pop-up and cancel, the spinner, and
// the dialog and box frames the pop-up stands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/ladder.h"
#include "gui/scrolllist.h"
#include "gui_fixture.h"

namespace {

using guitest::FrontEndTest;

// Checks where a ladder's pop-up opens, how its arrows and its pop-up change the choice, and which
// codes reach the user callback. The geometry cases call a pure calculation, while the other tests
// build objects on a one-object screen and send events to the handlers directly. A recording
// callback writes each report to a shared list that the fixture clears before each test. Choosing
// or cancelling in the pop-up takes effect after the driver has run frames, so those tests run it
// before they look at the menu depth. The spinner and the dialog and box frames follow.
struct GeometryCase {
  const char* name;
  int32_t ax, ay, side;
  int32_t x, y;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class LadderGeometry : public ::testing::TestWithParam<GeometryCase> {};

// Four choices, 5 visible rows, main button 160 x 34, widest text 40 x 14:
// rows 52 x 19, list 95 high, pop-up 122 x 148.
TEST_P(LadderGeometry, OpensBesideTheButtonInsideTheBand) {
  const GeometryCase& c = GetParam();
  // The list is five rows of 19. The pop-up is 70 wider than a row and 53 higher than the list,
  // with the list 30 in and 38 down from its corner.
  const LadderPopup p = LadderPopupGeometry(c.ax, c.ay, 160, 34, 40, 14, 5, c.side);
  EXPECT_EQ(p.rowwidth, 52);
  EXPECT_EQ(p.rowheight, 19);
  EXPECT_EQ(p.listheight, 95);
  EXPECT_EQ(p.width, 122);
  EXPECT_EQ(p.height, 148);
  EXPECT_EQ(p.x, c.x);
  EXPECT_EQ(p.y, c.y);
  EXPECT_EQ(p.listx, c.x + 30);
  EXPECT_EQ(p.listy, c.y + 38);
}

// Above and below centre the pop-up on the button: 100 + 80 - 61 = 119. Above a button at 200 it
// would start at 200 - 148 = 52 and is moved to 70; below one at 400 it would end at 582 and is
// moved up to 434 - 148 = 286. The left side has no such limit across: 10 - 122 = -112. Side 6
// counts as 6 % 4 = 2, below.
INSTANTIATE_TEST_SUITE_P(Sides, LadderGeometry,
                         ::testing::Values(GeometryCase{"aboveClampedTo70", 100, 200, 0, 119, 70},
                                           GeometryCase{"above", 100, 300, 0, 119, 152},
                                           GeometryCase{"right", 100, 200, 1, 260, 200},
                                           GeometryCase{"below", 100, 200, 2, 119, 234},
                                           GeometryCase{"belowClampedTo434", 100, 400, 2, 119, 286},
                                           GeometryCase{"leftGoesNegative", 10, 200, 3, -112, 200},
                                           GeometryCase{"sideModulo4", 100, 200, 6, 119, 234}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Writes the kind of the object it is handed and the code, as in "6:12". The kind tells whether
// the ladder itself or one of its children was passed on to the user.
int32_t record(GUIObject* o, int32_t code) {
  events().push_back(std::to_string(o->kind) + ":" + std::to_string(code));
  return 0;
}

const char* kChoices[] = {"ONE", "TWO", "THREE", "FOUR"};

// The main button's last item is a group whose first child carries the text. A null text becomes
// an empty string, since a std::string must not be built from null.
std::string shown(GUIObject* ladder) {
  const GUIObject& main = ladder->children[0];
  const GUIDrawItem& group = main.items[main.itemcount - 1];
  return group.children[0].text != nullptr ? group.children[0].text : "";
}

class Ladder : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    events().clear();
    screen_ = GUIAllocObjects("test screen", 1);
  }
  // Once a menu has been made from the objects, leaving the screen takes the place of freeing them
  // here. A test that never opens the menu must free them itself.
  void TearDown() override {
    if (menu_ != nullptr) {
      GUILeaveScreen();
    } else {
      GUIFreeObjects(screen_, 1);
    }
    FrontEndTest::TearDown();
  }
  // If the menu cannot be made, menu_ stays null and TearDown still frees the objects.
  void openmenu() {
    menu_ = GUICreateMenu(screen_, 1);
    ASSERT_NE(menu_, nullptr);
    GUIAddInputFilter(MENUInputFilter);
  }
  GUIObject* screen_ = nullptr;
  MainMenu* menu_ = nullptr;
};

TEST_F(Ladder, ArrowsWrapBothWaysAndReportTheNewChoice) {
  GUIObject* l = &screen_[0];
  ASSERT_EQ(LadderCreate(l, kChoices, "PICK", 4, 100, 200, 1, 5, 0, 1, record), 0);
  ASSERT_EQ(l->childcount, 3);
  EXPECT_EQ(l->kind, GUI_KIND_LADDER);
  EXPECT_EQ(shown(l), "ONE");
  GUIObject* left = &l->children[1];
  GUIObject* right = &l->children[2];
  EXPECT_EQ(left->identifier, 1);
  EXPECT_EQ(right->x, shapewidth(FEBtnShape(FEBTN_LADDER + 1)) - 24);
  EXPECT_EQ(left->items[2].x, 1);
  EXPECT_FALSE(l->children[0].items[3].flags & GP_HITTEST) << "the arrows take the clicks at the frame's ends";
  // Left from choice 0 wraps to 3, and right from 3 wraps back to 0.
  EXPECT_EQ(LadderArrowEvent(left, GUI_EV_PRESS), 1);
  EXPECT_EQ(LadderCurrent(l), 3);
  EXPECT_EQ(shown(l), "FOUR");
  EXPECT_EQ(LadderArrowEvent(right, GUI_EV_PRESS), 1);
  EXPECT_EQ(LadderCurrent(l), 0);
  // An event other than the press is not taken: it returns 0, leaves the choice and adds no
  // report.
  EXPECT_EQ(LadderArrowEvent(right, GUI_EV_DOWN), 0);
  EXPECT_EQ(LadderCurrent(l), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"6:12", "6:12"}));
  LadderSetCurrent(l, 2);
  EXPECT_EQ(shown(l), "THREE");
  // An index past the last choice is ignored and 2 stays, where the spinner would move to its
  // nearest end.
  LadderSetCurrent(l, 9);
  EXPECT_EQ(LadderCurrent(l), 2);
}

TEST_F(Ladder, RefusesMissingChoicesAndEmptyCounts) {
  EXPECT_EQ(LadderCreate(nullptr, kChoices, "T", 4, 0, 0, 0, 5, 0, 1, nullptr), 1);
  EXPECT_EQ(LadderCreate(&screen_[0], nullptr, "T", 4, 0, 0, 0, 5, 0, 1, nullptr), 1);
  EXPECT_EQ(LadderCreate(&screen_[0], kChoices, "T", 0, 0, 0, 0, 5, 0, 1, nullptr), 1);
}

TEST_F(Ladder, ThePopupChoosesAndTheCloseButtonCancelsWith43Only) {
  GUIObject* l = &screen_[0];
  ASSERT_EQ(LadderCreate(l, kChoices, "PICK", 4, 100, 200, 0, 5, 2, 0, record), 0);
  EXPECT_EQ(shown(l), "PICK");
  openmenu();
  // The pop-up pushes a pointer limit of its own; both ways of closing it must bring the stack
  // back to this height.
  const int32_t limits = PTRLimitStack().top;
  EXPECT_EQ(LadderEvent(&l->children[0], GUI_EV_PRESS), 1);
  ASSERT_EQ(GUIGetMenuDepth(), 2);
  EXPECT_EQ(PTRLimitStack().top, limits + 1);
  GUIObject* popup = menu_->levels[1].children;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(ScrollListTotal(&popup[1]), 4);
  // Five rows were asked for, but four choices need no more than four.
  EXPECT_EQ(ScrollListVisible(&popup[1]), 4);
  EXPECT_EQ(GUIGetFocus(), &popup[2]) << "the close button";
  EXPECT_EQ(popup[1].neighbours[3], &popup[2]);
  // Cancel: 43 to the user callback, the pop-up closes on the next frame.
  LadderCancelEvent(&popup[2], GUI_EV_PRESS);
  driver_.run(2);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(PTRLimitStack().top, limits);
  EXPECT_EQ(LadderCurrent(l), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"6:12", "6:43"}));
  // Again, and a row is chosen.
  EXPECT_EQ(LadderEvent(&l->children[0], GUI_EV_PRESS), 1);
  // Each opening makes new objects, so the pointer from the first pop-up must not be used again.
  popup = menu_->levels[1].children;
  GUIObject* row2 = &ScrollListContainer(&popup[1])->children[2];
  // The list event carries no row number: the row that has the focus is the one chosen.
  GUISetFocus(menu_, row2);
  LadderListEvent(&popup[1], GUI_EV_PRESS);
  driver_.run(2);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(LadderCurrent(l), 2);
  EXPECT_EQ(shown(l), "PICK") << "a ladder without arrows keeps its title";
  EXPECT_EQ(events().back(), "6:17");
  EXPECT_EQ(PTRLimitStack().top, limits);
}

TEST_F(Ladder, APopupRefusedForWantOfLevelsLeavesNothingBehind) {
  GUIObject* l = &screen_[0];
  ASSERT_EQ(LadderCreate(l, kChoices, "PICK", 4, 100, 200, 0, 5, 2, 0, record), 0);
  openmenu();
  // Four dialogs on top of the screen bring the depth to 5, which leaves no level for the pop-up.
  for (int32_t i = 0; i < 4; ++i) {
    GUIObject* d = GUIAllocObjects("test dialog", 1);
    guitest::makebutton(d[0], 10, 10 + 40 * i, 20, 20, 50 + i);
    ASSERT_EQ(GUIPushDialog(d, 1, d, nullptr, nullptr), 0);
  }
  const int32_t limits = PTRLimitStack().top;
  EXPECT_EQ(LadderEvent(&l->children[0], GUI_EV_PRESS), 1);  // the font caches its first measures
  // Counted after one refused attempt, so blocks the font keeps from its first measuring do not
  // show up as a difference.
  const int32_t blocks = memfreenodes();
  EXPECT_EQ(LadderEvent(&l->children[0], GUI_EV_PRESS), 1);
  EXPECT_EQ(GUIGetMenuDepth(), 5);
  EXPECT_EQ(PTRLimitStack().top, limits);
  EXPECT_EQ(memfreenodes(), blocks) << "the pop-up's objects are freed";
}

TEST_F(Ladder, SpinnerWrapsAndClamps) {
  GUIObject* s = &screen_[0];
  ASSERT_EQ(SpinnerCreate(s, kChoices, 3, 10, 20, 4, record), 0);
  EXPECT_EQ(s->kind, GUI_KIND_SPINNER);
  EXPECT_EQ(s->items[3].shape, FEBtnShape(FEBTN_TOGGLE + 1));
  SpinnerSetIndex(s, 2);
  // One step on from the last of three choices, index 2, comes round to 0.
  EXPECT_EQ(SpinnerEvent(s, GUI_EV_PRESS), 0);
  EXPECT_EQ(SpinnerCurrent(s), 0);
  EXPECT_STREQ(s->items[5].children[0].text, "ONE");
  // Setting an index clamps instead of wrapping: 7 becomes 2 and -4 becomes 0. It sends no report,
  // so the list below holds the press alone.
  EXPECT_EQ(SpinnerSetIndex(s, 7), 0);
  EXPECT_EQ(SpinnerCurrent(s), 2);
  EXPECT_STREQ(s->items[5].children[1].text, "THREE");
  SpinnerSetIndex(s, -4);
  EXPECT_EQ(SpinnerCurrent(s), 0);
  EXPECT_EQ(SpinnerSetIndex(nullptr, 1), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"4:12"}));
  EXPECT_EQ(SpinnerCreate(s, kChoices, 0, 0, 0, 0, nullptr), 1);
}

// ---- frames ----------------------------------------------------------------------

class Frames : public FrontEndTest {};

TEST_F(Frames, DialogFrameCornersAndTiledEdges) {
  GUIObject o;
  ASSERT_EQ(DialogCreate(&o, 50, 60, 200, 100), 0);
  // One body, four corners and four edges. The count is asserted first because items 5 and 6 are
  // read below.
  ASSERT_EQ(o.itemcount, 9);
  EXPECT_EQ(o.items[0].width, 154);
  EXPECT_EQ(o.items[0].height, 81);
  EXPECT_EQ(o.items[0].colour, DIALOG_BODY);
  EXPECT_EQ(o.items[2].x, 200 - 24) << "NE";
  EXPECT_EQ(o.items[3].y, 100 - 24) << "SE";
  const GUIDrawItem& top = o.items[5];
  EXPECT_EQ(top.type, GP_SURFACE);
  // The edges fill what two corners of 24 leave free: 200 - 48 = 152 across and 100 - 48 = 52
  // down.
  EXPECT_EQ(top.window->width, 200 - 48);
  EXPECT_EQ(top.window->height, 6);
  EXPECT_EQ(top.x, 24);
  const GUIDrawItem& right = o.items[6];
  EXPECT_EQ(right.window->height, 100 - 48);
  EXPECT_EQ(right.x, 200 - 6);
  // The object lives on the stack and joins no menu, so the test frees its items itself.
  GPFreeList(o.items, o.itemcount);
}

TEST_F(Frames, ASmallDialogGrowsAndMovesUpBelowTwoHundred) {
  GUIObject o;
  // Two corners of 24 make 48 the least size both ways. At 300 the bottom edge stays at 320 and
  // the top moves up to 272; at 100 the top stays and the dialog grows downwards.
  ASSERT_EQ(DialogCreate(&o, 50, 300, 30, 20), 0);
  EXPECT_EQ(o.itemcount, 5) << "no room for edges";
  EXPECT_EQ(o.items[0].width, 48 - 46);
  EXPECT_EQ(o.items[0].height, 48 - 19);
  EXPECT_EQ(o.y, 300 + 20 - 48);
  GPFreeList(o.items, o.itemcount);
  ASSERT_EQ(DialogCreate(&o, 50, 100, 30, 20), 0);
  EXPECT_EQ(o.y, 100);
  GPFreeList(o.items, o.itemcount);
  EXPECT_EQ(DialogCreate(nullptr, 0, 0, 10, 10), 1);
}

TEST_F(Frames, BoxCornersAndBlueLines) {
  GUIObject o;
  ASSERT_EQ(BoxCreate(&o, 0, 0, 100, 50), 0);
  ASSERT_EQ(o.itemcount, 9);
  EXPECT_EQ(o.items[0].width, 94);
  EXPECT_EQ(o.items[3].x, 100 - 12);
  EXPECT_EQ(o.items[5].width, 100 - 24);
  EXPECT_EQ(o.items[5].colour, DIALOG_BOXLINE);
  EXPECT_EQ(o.items[6].x, 97);
  EXPECT_EQ(o.items[6].height, 50 - 24);
  GPFreeList(o.items, o.itemcount);
  // The box has corners of 12, so 10 x 10 grows to 24 x 24: the body is 24 - 6 = 18 wide and there
  // is no length left for lines.
  ASSERT_EQ(BoxCreate(&o, 0, 0, 10, 10), 0);
  EXPECT_EQ(o.itemcount, 5);
  EXPECT_EQ(o.items[0].width, 18);
  GPFreeList(o.items, o.itemcount);
}

}  // namespace
