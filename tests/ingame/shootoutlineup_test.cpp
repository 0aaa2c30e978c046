// The shootout line-up: who gets a screen (no users, away only, both sides
// shown twice), the two-press pick with its swap, same-place and cancel
// cases, the goalie pick, category wrap, empty places shown as "Screw up",
// and the screen as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "ingame/lineuprows.h"
#include "ingame/shootoutlineup.h"
#include "match/objects.h"
#include "lineup_fixture.h"
#include "shell/strings.h"

namespace {

// Commands of the home menu.
constexpr int kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kPress = 12, kCancel = 18;
// Indices into the screen's object array. The five shooter rows are 4 to 8, directly followed by
// the goalie row and the done button, so moving up or down by one steps the index by one.
constexpr int kShooterRow0 = 4, kGoalieRow = 9, kDone = 10, kSkaterSelector = 13, kGoalieSelector = 14;

class ShootoutLineup : public lineuptest::LineupTest {
 protected:
  // Bytes 18 to 22 of a side's lines are its five shooters as roster slots. Both sides start with
  // slots 0 to 4 in order, which the expected lists below build on.
  void SetUp() override {
    LineupTest::SetUp();
    for (int s = 0; s < 2; ++s) {
      uint8_t* lines = block->game.side[s].lines;
      for (int i = 0; i < 5; ++i) lines[18 + i] = static_cast<uint8_t>(i);
    }
  }
  // Marks the first home and away places as local users and zeroes the rest, so that nothing set
  // earlier counts.
  void users(int home, int away) {
    for (int i = 0; i < 6; ++i) {
      block->game.users[0][i] = static_cast<int16_t>(i < home ? 1 : 0);
      block->game.users[1][i] = static_cast<int16_t>(i < away ? 1 : 0);
    }
  }
  // The users must be in place before the process runs, since they decide which sides get a
  // showing.
  void open(int home = 1, int away = 0) {
    users(home, away);
    UGIAddProcess(SOScreen, 0);
    frame();
  }
  std::vector<int> shooters(int side = 0) {
    const uint8_t* s = SOShooters(side);
    return {s[0], s[1], s[2], s[3], s[4]};
  }
  GUIObject* object(int n) {
    GUIObject* o = screenobjects();
    return o ? &o[n] : nullptr;
  }
  // Gives an empty string when the screen, the row or its text is missing, so a test fails on the
  // comparison instead of reading through a null pointer.
  std::string rowname(int n) {
    GUIObject* o = object(n);
    return o && o->items && o->items[3].text ? o->items[3].text : "";
  }
  // From the done button up to shooter row r (0-4).
  void toshooter(int r) {
    // The focus must be on the done button, object 10. Row 0 takes six steps up, through 9 and
    // down to 4, and row 3 takes three, to object 7. A failed ASSERT here leaves only this helper,
    // not the test that called it.
    for (int i = 0; i < 6 - r; ++i) frame(kUp);
    ASSERT_EQ(UGIGetHomeFocus(), object(kShooterRow0 + r));
  }
  // Picks list row n for shooter row r.
  void pick(int r, int n) {
    // The first press opens the list at its top row and the second takes the row reached. In the
    // starting category, list row n is roster slot n, so n also names the skater expected.
    toshooter(r);
    frame(kPress);
    for (int i = 0; i < n; ++i) frame(kDown);
    frame(kPress);
  }
};

TEST_F(ShootoutLineup, NoLocalUsersShowsNothing) {
  open(0, 0);
  EXPECT_EQ(SOGetState(), 0);
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
}

TEST_F(ShootoutLineup, AwayUsersOnlyGetOneShowingForTheAwaySide) {
  // Slot 7 differs from the home side's first shooter, so the row's name proves that the away
  // lines are being read.
  block->game.side[1].lines[18] = 7;
  open(0, 2);
  ASSERT_EQ(SOGetState(), 1);
  EXPECT_EQ(SOCurrentView().side, 1);
  EXPECT_EQ(SOCurrentView().rebuild, 0);
  EXPECT_EQ(rowname(kShooterRow0), "H.PLAYER07");  // the away roster
  EXPECT_EQ(UGIGetHomeFocus(), object(kDone));
}

// rebuild is 1 while another showing is to follow and 0 on the last one. The away name is changed
// while the home screen is still up, and the new title shows that it is read when the second
// showing is built.
TEST_F(ShootoutLineup, BothSidesAreShownHomeFirstThenAway) {
  open(1, 1);
  ASSERT_EQ(SOGetState(), 1);
  EXPECT_EQ(SOCurrentView().side, 0);
  EXPECT_EQ(SOCurrentView().rebuild, 1);
  std::strcpy(block->game.side[1].name, "AWAY");
  frame(kPress);  // done: the close is queued
  frame();        // ... and runs, queueing the away showing
  frame();
  ASSERT_EQ(SOGetState(), 1);
  EXPECT_EQ(SOCurrentView().side, 1);
  EXPECT_EQ(SOCurrentView().rebuild, 0);
  GUIObject* title = object(0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->items[4].text, "AWAY");
  EXPECT_EQ(UGIGetHomeFocus(), object(kDone));
}

// Skater 2 already holds the third place, so the skater he displaces moves there. A plain
// overwrite would give 2, 1, 2, 3, 4, with the same skater shooting twice.
TEST_F(ShootoutLineup, PickingTheThirdShooterForTheFirstPlaceSwapsThem) {
  open();
  pick(0, 2);
  EXPECT_EQ(shooters(), (std::vector<int>{2, 1, 0, 3, 4}));
  EXPECT_EQ(rowname(kShooterRow0), "C.PLAYER02");
  EXPECT_EQ(rowname(kShooterRow0 + 2), "A.PLAYER00");
  EXPECT_EQ(UGIGetHomeFocus(), object(kShooterRow0));
  EXPECT_EQ(object(kShooterRow0)->flags & GUI_DRAWFOCUSED, 0);
}

// Skater 7 is not among the five, so there is no place to swap with and skater 1 simply drops out.
TEST_F(ShootoutLineup, PickingANewSkaterReplacesTheShooter) {
  open();
  pick(1, 7);
  EXPECT_EQ(shooters(), (std::vector<int>{0, 7, 2, 3, 4}));
}

TEST_F(ShootoutLineup, PickingTheSkaterAlreadyInThePlaceChangesNothing) {
  open();
  pick(3, 3);
  EXPECT_EQ(shooters(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// While the focus is in the list, the row being filled keeps its focused look so the player sees
// which place is meant. Cancel here steps back only one level, without closing the screen.
TEST_F(ShootoutLineup, CancelInTheListKeepsTheShootersAndReturnsTheFocus) {
  open();
  toshooter(1);
  frame(kPress);
  EXPECT_NE(UGIGetHomeFocus(), object(kShooterRow0 + 1));
  EXPECT_NE(object(kShooterRow0 + 1)->flags & GUI_DRAWFOCUSED, 0);
  frame(kDown);
  frame(kCancel);
  EXPECT_EQ(shooters(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(UGIGetHomeFocus(), object(kShooterRow0 + 1));
  EXPECT_EQ(SOGetState(), 1);  // the screen stays up
}

// One step down in the goalie list reaches its second row, roster slot 19.
TEST_F(ShootoutLineup, TheGoalieIsPickedFromTheTwoGoalieRows) {
  open();
  frame(kUp);
  ASSERT_EQ(UGIGetHomeFocus(), object(kGoalieRow));
  frame(kPress);
  frame(kDown);
  frame(kPress);
  EXPECT_EQ(SOGetGoalie(0), 19);
  EXPECT_EQ(rowname(kGoalieRow), "T.PLAYER19");
  EXPECT_EQ(UGIGetHomeFocus(), object(kGoalieRow));
}

// Categories run from 0 to 18: Left from 0 gives 18, and two steps Right give 0 and then 1. The
// selectors keep separate values, so the skaters stay at 1 while the goalies move.
TEST_F(ShootoutLineup, CategoriesWrapBothWaysOnBothSelectors) {
  open();
  toshooter(0);
  frame(kPress);
  frame(kLeft);
  EXPECT_EQ(SOCurrentView().skatercategory, 18);
  EXPECT_STREQ(object(kSkaterSelector)->items[1].text, STRGet(0, 302));
  frame(kRight);
  frame(kRight);
  EXPECT_EQ(SOCurrentView().skatercategory, 1);
  frame(kCancel);
  frame(kDown);
  frame(kDown);
  frame(kDown);
  frame(kDown);
  frame(kDown);
  ASSERT_EQ(UGIGetHomeFocus(), object(kGoalieRow));
  frame(kPress);
  frame(kLeft);
  EXPECT_EQ(SOCurrentView().goaliecategory, 18);
  EXPECT_EQ(SOCurrentView().skatercategory, 1);
  EXPECT_STREQ(object(kGoalieSelector)->items[1].text, STRGet(0, 302));
  frame(kLeft);
  EXPECT_STREQ(object(kGoalieSelector)->items[1].text, STRGet(0, 301));
}

// Bytes from a saved game or a peer: 20 or more is an empty place.
struct EmptyCase {
  const char* name;
  int place;  // 0-4 shooters, 5 the goalie
  uint8_t value;
};
const EmptyCase kEmpty[] = {{"Shooter20", 2, 20}, {"Shooter255", 0, 255}, {"Goalie20", 5, 20}, {"Goalie200", 5, 200}};

class EmptyPlaces : public ShootoutLineup, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyPlaces, ShowScrewUp) {
  const EmptyCase& c = GetParam();
  // Shooters sit at bytes 18 to 22, but the goalie is apart from them at byte 52. The byte is set
  // before opening so that the screen is built from it.
  block->game.side[0].lines[c.place < 5 ? 18 + c.place : 52] = c.value;
  open();
  EXPECT_EQ(rowname(c.place < 5 ? kShooterRow0 + c.place : kGoalieRow), "Screw up");
  // One bad byte must not disturb its neighbours. Row 1 is the one checked, or row 3 when place 1
  // is itself the empty one.
  EXPECT_EQ(rowname(kShooterRow0 + (c.place == 1 ? 3 : 1)), c.place == 1 ? "D.PLAYER03" : "B.PLAYER01");
}

INSTANTIATE_TEST_SUITE_P(Bytes, EmptyPlaces, ::testing::ValuesIn(kEmpty),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShootoutLineup, AnEmptyPlaceCanBeFilled) {
  // Byte 19 is the second shooter's place. With nobody there to move elsewhere, the pick only
  // fills it.
  block->game.side[0].lines[19] = 255;
  open();
  pick(1, 9);
  EXPECT_EQ(shooters(), (std::vector<int>{0, 9, 2, 3, 4}));
  EXPECT_EQ(rowname(kShooterRow0 + 1), "J.PLAYER09");
}

// Without a terminator, copying has to stop at the field's 16 characters or it would run into the
// next field. The small buffer tests the other limit: 8 bytes hold the initial, the dot, five
// letters and the terminator.
TEST_F(ShootoutLineup, LongNamesAreCutToTheirField) {
  db::DressedPlayer& p = block->game.side[0].player[0];
  std::memset(p.lastName, 'X', sizeof p.lastName);  // no terminator in the record
  p.number = 255;
  open();
  const std::string name = rowname(kShooterRow0);
  EXPECT_EQ(name, "A." + std::string(16, 'X'));
  char small[8];
  LUROWFormatName(small, sizeof small, p);
  EXPECT_STREQ(small, "A.XXXXX");
  EXPECT_STREQ(object(kShooterRow0)->items[2].text, "255");
}

// Cancel on a place, unlike cancel inside the list, closes the whole screen. The close is queued,
// so one more frame is needed before it takes effect.
TEST_F(ShootoutLineup, CancelOnAPlaceClosesTheScreen) {
  open(1, 0);
  frame(kUp);
  frame(kCancel);
  frame();
  // The final close puts play back: both teams on the shooters' unit.
  EXPECT_EQ(SOGetState(), 0);
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
}

TEST_F(ShootoutLineup, PlayStartsWithTheChosenShootersAndGoalie) {
  // Sets up both teams' in-game state first, because closing the last showing puts players on the
  // ice.
  TeamInGameReset(reinterpret_cast<uint8_t*>(&block->game.side[0]), reinterpret_cast<uint8_t*>(&block->game.side[1]));
  open(1, 0);
  pick(0, 7);
  commands({kDown, kDown, kDown, kDown, kDown});
  ASSERT_EQ(UGIGetHomeFocus(), object(kGoalieRow));
  commands({kPress, kDown, kPress, kDown, kPress});  // goalie 19, then done
  frame();
  ASSERT_EQ(SOGetState(), 0);
  // The first six objects are the home side's skaters and goalie. Slot 7 has replaced 0 and goalie
  // 19 is in; the slots are sorted because only who is on the ice matters here, not the order.
  std::vector<int> onice;
  for (int n = 0; n < 6; ++n) onice.push_back(gameobjects[n].rosterslot);
  std::sort(onice.begin(), onice.end());
  EXPECT_EQ(onice, (std::vector<int>{1, 2, 3, 4, 7, 19}));
  EXPECT_EQ(teamingame[0].unit, 4);
  EXPECT_EQ(teamingame[1].unit, 4);
  MatchRecordsResetState();
}

// With nobody attending, each showing closes by itself without a command. Both sides still get
// their turn, one frame to open and one to close, and the shooters stay as they were set.
TEST_F(ShootoutLineup, AScreenNobodyCanAnswerLetsPlayStartAsSetUp) {
  PAUSESetAttendedForTests(0);
  open(1, 1);
  EXPECT_EQ(SOGetState(), 1);
  frame();  // home showing closed
  frame();  // away showing opened
  EXPECT_EQ(SOCurrentView().side, 1);
  EXPECT_EQ(SOGetState(), 1);
  frame();
  EXPECT_EQ(SOGetState(), 0);
  EXPECT_EQ(shooters(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ShootoutLineup, DrawnAsItsImageShows) {
  // Byte 21 is the fourth shooter, so the image includes an empty place along with an open list, a
  // marked row and a changed category.
  block->game.side[0].lines[21] = 20;
  open();
  toshooter(1);
  frame(kPress);
  frame(kDown);
  frame(kRight);
  golden("shootout_lineup.tga");
}

}  // namespace
