// The penalty box's seat queue: players sitting down and leaving, the three
// visible seats and the far point, sitter models where a player's object
// was handed on, and a full queue.
#include "match/penaltybox.h"

#include "ai/objectives.h"
#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "match/setup.h"

#include "match_fixture.h"

#include <string>
#include <vector>

namespace {

class PenaltyBox : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LUInitObjects();
    for (int n = 0; n < 12; ++n) gameobjects[n].rosterslot = static_cast<uint8_t>(n % 6 + 1);
    PBOXClear();
  }
  static ArenaPoint seat(int side, int place) {
    ArenaPoint p{};
    PBOXSeatPos(side, place, &p);
    return p;
  }
  static std::vector<int> objects(int side) {
    std::vector<int> out;
    for (int i = 0; i < kBoxSeats; ++i) {
      const BoxSeat s = PBOXEntry(side, i);
      if (s.object == kBoxNone && s.slot == kBoxNone) break;
      EXPECT_EQ(s.place, i);
      out.push_back(s.object == kBoxNone ? -s.slot : s.object);
    }
    return out;
  }
  static bool atseat(int n, const ArenaPoint& p) {
    return gameobjects[n].x == p.x && gameobjects[n].z == p.z;
  }
  // Sitter models in use.
  static int models() {
    int made = 0;
    for (int i = 0; i < PM_SITTERSLOTS; ++i) made += PMSitterSlots()[i].free == 0 ? 1 : 0;
    return made;
  }
};

TEST_F(PenaltyBox, SeatsAreTheArenasAndTheFarPointBeyond) {
  for (int side = 0; side < 2; ++side) {
    for (int place = 0; place < 3; ++place) {
      const ArenaPoint want = ARENAItemPos(side, 2 - place);
      EXPECT_EQ(seat(side, place).x, want.x);
      EXPECT_EQ(seat(side, place).z, want.z);
    }
    EXPECT_EQ(seat(side, 3).x, -2280.0f);
    EXPECT_EQ(seat(side, 31).z, 19200.0f);
  }
}

TEST_F(PenaltyBox, FourPlayersTakeTheSeatsNewestNearestTheDoor) {
  for (int n : {1, 2, 3, 4}) PBOXAdd(&gameobjects[n]);
  EXPECT_EQ(objects(0), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_TRUE(atseat(4, seat(0, 0)));
  EXPECT_TRUE(atseat(3, seat(0, 1)));
  EXPECT_TRUE(atseat(2, seat(0, 2)));
  EXPECT_EQ(v(gameobjects[1].x), 19200.0f);  // out of sight on place 3
  EXPECT_EQ(PBOXFind(0, gameobjects[2].rosterslot), 2);
  EXPECT_EQ(PBOXFind(1, gameobjects[2].rosterslot), -1);

  // The player nearest the door leaves: the hidden one comes to seat 2.
  PBOXRemove(&gameobjects[4]);
  EXPECT_EQ(objects(0), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(atseat(3, seat(0, 0)));
  EXPECT_TRUE(atseat(2, seat(0, 1)));
  EXPECT_TRUE(atseat(1, seat(0, 2)));
  EXPECT_EQ(models(), 0);
}

TEST_F(PenaltyBox, ASitterTakesTheSeatOfAPlayerWhoseObjectLeaves) {
  PBOXAdd(&gameobjects[7]);
  PBOXAdd(&gameobjects[8]);
  // Object 8 is handed to another roster slot: his seat gets a sitter.
  PBOXReplace(&gameobjects[8], 5);
  EXPECT_EQ(PBOXEntry(1, 0).object, kBoxNone);
  EXPECT_EQ(PBOXEntry(1, 0).slot, gameobjects[8].rosterslot);
  EXPECT_NE(PBOXEntry(1, 0).model, kBoxNone);
  EXPECT_EQ(models(), 1);
  // More sit down: the sitter moves back with his seat, then out of sight,
  // where his model goes.
  PBOXAdd(&gameobjects[9]);
  PBOXAdd(&gameobjects[10]);
  EXPECT_NE(PBOXEntry(1, 2).model, kBoxNone);
  EXPECT_EQ(v(gameobjects[7].x), 19200.0f);
  EXPECT_EQ(models(), 1);
  PBOXAdd(&gameobjects[11]);
  EXPECT_EQ(PBOXEntry(1, 3).model, kBoxNone);
  EXPECT_EQ(models(), 0);
  // He comes back to a visible seat as a model when someone leaves.
  PBOXRemove(&gameobjects[11]);
  EXPECT_NE(PBOXEntry(1, 2).model, kBoxNone);
  EXPECT_EQ(models(), 1);
  PBOXRemoveById(1, gameobjects[8].rosterslot);
  EXPECT_EQ(objects(1), (std::vector<int>{10, 9, 7}));
  EXPECT_TRUE(atseat(7, seat(1, 2)));
  EXPECT_EQ(models(), 0);
}

TEST_F(PenaltyBox, AFullQueueDropsItsLastEntryAndNothingIsWrittenPastIt) {
  for (int i = 0; i < kBoxSeats; ++i)
    PBOXSetEntry(0, i, BoxSeat{kBoxNone, static_cast<uint8_t>(100 + i), kBoxNone,
                               static_cast<uint8_t>(i)});
  matchstate.penaltybox[1][0] = 0x77;
  PBOXAdd(&gameobjects[1]);
  EXPECT_EQ(PBOXEntry(0, 0).object, 1);
  EXPECT_EQ(PBOXEntry(0, 31).slot, 130);
  EXPECT_EQ(matchstate.penaltybox[1][0], 0x77);
  EXPECT_EQ(PBOXEntry(0, 32).slot, kBoxNone);  // out of range reads as empty
}

TEST_F(PenaltyBox, RemovingSomeoneNotListedChangesNothing) {
  PBOXAdd(&gameobjects[1]);
  PBOXRemove(&gameobjects[2]);
  PBOXRemoveById(0, 200);
  PBOXRemoveById(5, 1);
  // No player, or an object that is not one, is never seated or moved.
  PBOXAdd(nullptr);
  PBOXRemove(nullptr);
  PBOXReplace(nullptr, 1);
  PBOXAdd(&gameobjects[kPuck]);
  PBOXReplace(&gameobjects[kReferee], 1);
  EXPECT_EQ(objects(0), (std::vector<int>{1}));
  EXPECT_TRUE(objects(1).empty());
  EXPECT_EQ(models(), 0);
}

TEST_F(PenaltyBox, ClearAllRemovesTheSitters) {
  PBOXAdd(&gameobjects[1]);
  PBOXReplace(&gameobjects[1], 6);
  ASSERT_EQ(models(), 1);
  PBOXClearAll();
  EXPECT_EQ(models(), 0);
  EXPECT_TRUE(objects(0).empty());
}

}  // namespace
