// The in-game line editor: the assignment rule (swap, no change), the kind
// change moving the focus, the legend of a player in several units,
// unavailable players refused, browsing only in a network game, the goalie
// kind's own list and attribute, the attribute bar widths, leaving to the
// pause menu, and the screen as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/lineslots.h"
#include "ingame/editlines.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "ingame/lineuprows.h"
#include "lineup_fixture.h"
#include "shell/strings.h"

namespace {

// Each test edits the line bytes in the game block, opens the editor as a process, feeds it one
// menu command per frame, and then checks the focused object, the current view and the bytes
// written back. The first group of helpers depends on order: torow counts its steps from the done
// button, where the focus starts, and assign builds on torow. Changes to the block come before
// open, so the screen is built from them. Two tests skip the screen and call the assignment and
// legend rules directly. The four direction numbers double as indexes into an object's neighbours.
constexpr int kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kPress = 12, kCancel = 18;
// Indexes into the array from EDObjects. Place row r is object 6 + r, which leaves room for five
// rows before the done button at 11.
constexpr int kLegend = 2, kSlotRow0 = 6, kDone = 11, kAttrSelector = 13;

class EditLines : public lineuptest::LineupTest {
 protected:
  void SetUp() override {
    LineupTest::SetUp();
    uint8_t* l = block->game.side[0].lines;
    for (int e = 0; e < 52; ++e) l[e] = 17;  // every unit held by player 17 ...
    l[0] = 0;                                // ... but line 1: players 0, 1, 2
    l[1] = 1;
    l[2] = 2;
  }
  // The frame after adding the process lets the screen build its objects; before that there may be
  // nothing for object() to return.
  void open(int side = 0) {
    UGIAddProcess(EDLinesScreen, side);
    frame();
  }
  // Null while the screen has no objects; n itself is not checked against the array's length.
  GUIObject* object(int n) {
    GUIObject* o = EDObjects();
    return o ? &o[n] : nullptr;
  }
  // Reads the game block rather than the screen, so it shows what was really stored.
  std::vector<int> line1() {
    const uint8_t* l = block->game.side[0].lines;
    return {l[0], l[1], l[2]};
  }
  // From the done button up to place row r of line 1.
  void torow(int r) {
    // Valid only for a unit of three places with the focus on the done button: row 2 is one step
    // up, row 0 is three.
    for (int i = 0; i < 3 - r; ++i) frame(kUp);
    ASSERT_EQ(UGIGetHomeFocus(), object(kSlotRow0 + r));
  }
  // The first press picks the place and moves the focus to the top of the roster list, the downs
  // walk to the wanted row, and the second press assigns. Roster row and player number are the
  // same here, so rosterrow 5 means player 5.
  void assign(int r, int rosterrow) {
    torow(r);
    frame(kPress);
    for (int i = 0; i < rosterrow; ++i) frame(kDown);
    frame(kPress);
  }
};

struct AssignCase {
  const char* name;
  int row, player;
  std::vector<int> after;
};
const AssignCase kAssign[] = {
    {"PlayerFromAnotherPlaceSwaps", 0, 2, {2, 1, 0}},
    {"PlayerAlreadyThereChangesNothing", 1, 1, {0, 1, 2}},
    {"PlayerOutsideTheUnitReplaces", 2, 5, {0, 1, 5}},
};

class Assign : public EditLines, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(Assign, WritesTheLinePlaces) {
  open();
  assign(GetParam().row, GetParam().player);
  EXPECT_EQ(line1(), GetParam().after);
  EXPECT_FALSE(EDCurrentView().holding);
  // A finished assignment gives the focus back to the place it started from.
  EXPECT_EQ(UGIGetHomeFocus(), object(kSlotRow0 + GetParam().row));
  EXPECT_EQ(block->game.side[0].lines[3], 17);  // other units untouched
}

INSTANTIATE_TEST_SUITE_P(Cases, Assign, ::testing::ValuesIn(kAssign),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the rule on a bare array, with the number of places, the place and the player as arguments.
// Player 4 already sits in place 3, so the empty mark 20 from place 0 moves there; player 9 is
// nowhere in the unit and just overwrites 255.
TEST_F(EditLines, AssignRuleOnAnEmptyPlace) {
  uint8_t places[5] = {20, 3, 255, 4, 5};
  EDAssignPlayer(places, 5, 0, 4);
  EXPECT_EQ(std::vector<int>(places, places + 5), (std::vector<int>{4, 3, 255, 20, 5}));
  EDAssignPlayer(places, 5, 2, 9);
  EXPECT_EQ(places[2], 9);
  EDAssignPlayer(places, 5, 5, 9);  // no such place
  EDAssignPlayer(places, 5, 1, 20);  // no such player
  // Place 5 and player 20 are each one past the end, and both calls must leave the array as it
  // was.
  EXPECT_EQ(std::vector<int>(places, places + 5), (std::vector<int>{4, 3, 9, 20, 5}));
}

TEST_F(EditLines, ChangingToAShorterKindMovesTheFocusToItsLastRow) {
  open();
  torow(2);
  commands({kRight, kRight, kRight});  // lines 2-4: three places each
  EXPECT_EQ(EDCurrentView().kind, 3);
  EXPECT_EQ(UGIGetHomeFocus(), object(kSlotRow0 + 2));
  // The focus was on row 2, which this kind lacks, so it must drop to row 1 instead of staying on
  // a hidden object.
  frame(kRight);  // defence pair 1: two places
  EXPECT_EQ(EDCurrentView().kind, 4);
  EXPECT_EQ(UGIGetHomeFocus(), object(kSlotRow0 + 1));
  EXPECT_EQ(object(kSlotRow0 + 2)->flags & GUI_VISIBLE, 0);
  // The links are checked both ways: if either still led to hidden row 2, the focus could land on
  // something not drawn.
  EXPECT_EQ(object(kSlotRow0 + 1)->neighbours[kDown], object(kDone));
  EXPECT_EQ(object(kDone)->neighbours[kUp], object(kSlotRow0 + 1));
  EXPECT_STREQ(object(kSlotRow0)->items[1].text, "Def");
}

TEST_F(EditLines, KindsWrapAndTheGoalieKindListsOnlyTheGoalies) {
  open();
  torow(0);
  // Left from kind 0 wraps round to the goalie kind.
  frame(kLeft);
  ASSERT_EQ(EDCurrentView().kind, kEDGoalieKind);
  GUIObject* rows = EDRosterRows();
  for (int i = 0; i < 20; ++i) EXPECT_EQ((rows[i].flags & GUI_VISIBLE) != 0, i >= 18) << i;
  EXPECT_STREQ(object(kAttrSelector)->items[1].text, STRGet(0, 284));
  frame(kPress);
  EXPECT_EQ(UGIGetHomeFocus(), &rows[18]);
  // With a place held, left and right change the attribute, not the kind. Two steps left from
  // index 0 wrap to 17, whose label is string 284 + 17 = 301.
  commands({kLeft, kLeft});  // goalie attribute 17
  EXPECT_STREQ(object(kAttrSelector)->items[1].text, STRGet(0, 301));
  frame(kDown);
  frame(kPress);  // the backup goalie becomes the starter: the two swap
  EXPECT_EQ(block->game.side[0].lines[52], 19);
  EXPECT_EQ(block->game.side[0].lines[53], 18);
  frame(kRight);  // back to line 1: the skaters again, each mode its own index
  EXPECT_EQ(EDCurrentView().kind, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ((rows[i].flags & GUI_VISIBLE) != 0, i < 6) << i;
  EXPECT_STREQ(object(kAttrSelector)->items[1].text, STRGet(0, 284));
  // Moving the goalie index to 17 must leave the skater index at 0.
  EXPECT_EQ(EDCurrentView().skaterattribute, 0);
  EXPECT_EQ(EDCurrentView().goalieattribute, 17);
}

TEST_F(EditLines, TheLegendShowsEveryUnitOfThePlayer) {
  uint8_t* l = block->game.side[0].lines;
  l[1] = 9;   // line 1, centre
  l[20] = 9;  // first five-man unit
  l[36] = 9;  // extra attackers (after the four-man units in the record)
  l[51] = 9;  // second three-man unit
  open();
  torow(1);
  // Bits do not follow the order of the record: place 36 sets bit 7 while the earlier place 20
  // sets bit 8.
  const uint32_t want = (1u << 0) | (1u << 8) | (1u << 7) | (1u << 15);
  EXPECT_EQ(EDCurrentView().legend, want);
  GUIObject* legend = object(kLegend);
  // Item 1 + k of the legend belongs to bit k; item 0 is not one of the unit labels.
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(legend->items[1 + k].colour, (want >> k) & 1u ? UGP_YELLOW : UGP_WHITE) << k;
  frame(kDown);
  frame(kDown);
  frame(kDown);
  ASSERT_EQ(UGIGetHomeFocus(), object(kDone));
  EXPECT_EQ(EDCurrentView().legend, 0u);
}

TEST_F(EditLines, LegendMaskIgnoresEmptyAndDamagedPlaces) {
  db::TeamBlock& t = block->game.side[0];
  for (uint8_t& e : t.lines) e = 255;
  // Four lines of three fill places 0 to 11, so place 12 opens the first defence pair, kind 4.
  t.lines[12] = 4;
  EXPECT_EQ(EDLegendMask(&t.strategy, 4), 1u << 4);
  // Nearly every place holds 255 here, yet asking for 255 gives no bits, because an empty mark is
  // not a player.
  EXPECT_EQ(EDLegendMask(&t.strategy, 255), 0u);
  EXPECT_EQ(EDLegendMask(&t.strategy, 20), 0u);
  t.lines[52] = 4;  // the goalie kind is not in the legend
  EXPECT_EQ(EDLegendMask(&t.strategy, 4), 1u << 4);
}

// Either injury value, 0x40 or 0x80, is enough for a refusal.
TEST_F(EditLines, UnavailablePlayersAreDrawnRedAndRefused) {
  block->game.side[0].player[3].injury = 0x40;
  block->game.side[0].player[4].injury = 0x80;
  open();
  GUIObject* rows = EDRosterRows();
  EXPECT_EQ(rows[3].items[3].colour, UGP_RED);
  EXPECT_EQ(rows[3].items[6].colour, UGP_BLACK);
  EXPECT_EQ(rows[5].items[3].colour, UGP_WHITE);
  torow(0);
  frame(kPress);
  commands({kDown, kDown, kDown, kPress});
  EXPECT_EQ(line1(), (std::vector<int>{0, 1, 2}));
  // A refused press keeps the place held and the focus on the refused row, so the walk can go on
  // down to player 5 without picking the place again.
  EXPECT_TRUE(EDCurrentView().holding);
  EXPECT_EQ(UGIGetHomeFocus(), &rows[3]);
  commands({kDown, kPress});
  EXPECT_EQ(line1(), (std::vector<int>{0, 1, 2}));
  commands({kDown, kPress});
  EXPECT_EQ(line1(), (std::vector<int>{5, 1, 2}));
}

TEST_F(EditLines, ANetworkGameOnlyBrowses) {
  block->game.netRole = 3;
  open();
  torow(0);
  frame(kPress);
  // The press does not take hold of the place, but changing the kind still works.
  EXPECT_FALSE(EDCurrentView().holding);
  EXPECT_EQ(UGIGetHomeFocus(), object(kSlotRow0));
  frame(kRight);
  EXPECT_EQ(EDCurrentView().kind, 1);
}

// Both 20 and 255 count as empty, and focusing such a row lights nothing in the legend.
TEST_F(EditLines, AnEmptyPlaceShowsThePlaceholder) {
  block->game.side[0].lines[1] = 20;
  block->game.side[0].lines[2] = 255;
  open();
  EXPECT_STREQ(object(kSlotRow0 + 1)->items[3].text, kEmptyPlaceName);
  EXPECT_STREQ(object(kSlotRow0 + 2)->items[3].text, kEmptyPlaceName);
  EXPECT_STREQ(object(kSlotRow0)->items[3].text, "A.PLAYER00");
  torow(1);
  EXPECT_EQ(EDCurrentView().legend, 0u);
}

TEST_F(EditLines, CancelInTheListReturnsAndCancelOnAPlaceLeavesToThePauseMenu) {
  open(1);
  EXPECT_EQ(EDCurrentView().side, 1);
  torow(0);
  // Cancelling in the list drops the held place and only steps back to it; the second cancel, on
  // the place itself, closes the screen.
  commands({kPress, kDown, kCancel});
  EXPECT_FALSE(EDCurrentView().holding);
  EXPECT_EQ(UGIGetHomeFocus(), object(kSlotRow0));
  // Forgets the calls recorded so far, so the pause menu found below was opened by this cancel.
  ingamecalls().clear();
  frame(kCancel);
  frame();
  EXPECT_FALSE(EDCurrentView().open);
  frame();
  const std::vector<std::string>& calls = ingamecalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PAUSEOpen 2"), calls.end());
}

struct BarCase {
  int value, fill;
};
TEST_F(EditLines, BarWidths) {
  const BarCase cases[] = {{0, 37}, {7, 63}, {15, 92}};
  for (const BarCase& c : cases) {
    // Of the width of 100, 4 pixels on either side are left out, so the full value 15 fills 92;
    // value 0 still shows 37.
    EXPECT_EQ(LUROWBarFill(100, c.value), c.fill) << c.value;
    WIND* w = createwindowsimple(100, 15, 8, MEM_VMM);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(setwindow(w), 1);
    LUROWDrawBar(0, 0, 100, 15, c.value);
    const uint32_t red = rgbtopixel(0xAA0000);
    int32_t run = 0;
    // Counts red pixels from the bar's left inside edge at x = 4 and stops at 96, so the run
    // cannot exceed 92.
    for (int32_t x = 4; x < 96 && ugitest::pixelof(w, x, 7) == red; ++x) ++run;
    EXPECT_EQ(run, c.fill) << c.value;
    // The pixel just after the fill is panel colour only for a shorter bar; a fill of 92 ends at x
    // = 96, already past the inside.
    EXPECT_EQ(ugitest::pixelof(w, 4 + c.fill, 7), c.fill < 92 ? UGP_PANELFILL : ugitest::pixelof(w, 96, 7));
    // The window stops being the drawing target before it is freed.
    releasewindow();
    freewindow(w);
  }
}

// The image combines an unavailable player, an empty place, a held place with the focus in the
// roster, and an attribute moved one step.
TEST_F(EditLines, DrawnAsItsImageShows) {
  block->game.side[0].player[4].injury = 0x40;
  block->game.side[0].lines[2] = 20;
  open();
  torow(1);
  commands({kPress, kDown, kRight});
  golden("edit_lines.tga");
}

}  // namespace
