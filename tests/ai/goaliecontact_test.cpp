// The contact test: reaches by skill, joint, rating and hurry; the order in
// which joints are tried; and on the generated banks a puck path through a
// joint touching it, a covering goalie taking possession.
#include <cstring>
#include <string>
#include <vector>

#include "ai/animtables.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/puckphysics.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// A row gives the arguments of GKJointReach in order and the reach they must yield. Joints are
// numbered 0 to 14.
struct ReachCase {
  const char* name;
  int32_t joint, skill, rating;
  bool hurry;
  int32_t want;
};

// The function under test works on plain numbers, so no players or animation banks are set up.
class GoalieReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(GoalieReach, BySkillJointRatingAndHurry) {
  const ReachCase& c = GetParam();
  EXPECT_EQ(GKJointReach(c.joint, c.skill, c.rating, c.hurry), c.want);
}

// Joint 5 at level 1 with rating 10 reaches 71. Level 0 takes 8 off and level 3 adds 8, while
// level 4 wraps round to level 0 and gives 63. The elbows, 11 and 12, reach 8 less at the same
// level: 63 at level 1 and 71 at level 3. Rating 15 in place of 10 gives 76, and hurry adds 40 for
// 111.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieReach,
    ::testing::Values(ReachCase{"LevelZero", 5, 0, 10, false, 63}, ReachCase{"LevelOne", 5, 1, 10, false, 71},
                      ReachCase{"LevelTwo", 5, 2, 10, false, 71}, ReachCase{"LevelThree", 5, 3, 10, false, 79},
                      ReachCase{"LevelFourWraps", 5, 4, 10, false, 63},
                      ReachCase{"LeftElbow", 11, 1, 10, false, 63}, ReachCase{"RightElbow", 12, 3, 10, false, 71},
                      ReachCase{"Rated", 3, 1, 15, false, 76}, ReachCase{"Hurry", 5, 1, 10, true, 111}),
    [](const auto& info) { return std::string(info.param.name); });

// The halving is done in integers: 11 gives 5, and 5 + 52 is 57.
TEST(GoalieReachFirst, HalfTheRatingPlus52) {
  EXPECT_EQ(GKFirstReach(0), 52);
  EXPECT_EQ(GKFirstReach(11), 57);
  EXPECT_EQ(GKFirstReach(20), 62);
}

// The wanted number is an index into the player's ratings, not a rating value.
struct RatingCase {
  int32_t joint;
  bool mirrored;
  int32_t want;
};

// Mirroring swaps the ratings of the two wrists: joint 0 reads entry 7 and joint 1 entry 12, or
// the other way round. The remaining joints are listed with one setting or the other and read
// entry 8 or 10.
TEST(GoalieJointRating, PerJoint) {
  for (const RatingCase& c : std::vector<RatingCase>{{0, false, 7}, {0, true, 12}, {1, false, 12}, {1, true, 7},
                                                     {2, false, 8}, {3, true, 8}, {4, false, 10}, {14, true, 10}})
    EXPECT_EQ(GKJointRating(c.joint, c.mirrored), c.want) << c.joint << " " << c.mirrored;
}

// A rising puck moves joints 0 to 3 behind the rest for a skater, while any other puck is tried in
// plain order. The goalie call keeps the plain order even for a rising puck. Its second argument,
// 1, leaves that joint out, so 14 remain and the list starts 0, 2, 3. With -1 none is left out.
TEST(GoalieContactOrder, SkatersTakeTheLegsFirstForARisingPuck) {
  int32_t order[15];
  ASSERT_EQ(GKContactOrder(false, -1, true, order), 15);
  EXPECT_EQ(std::vector<int32_t>(order, order + 15),
            (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3}));
  ASSERT_EQ(GKContactOrder(false, -1, false, order), 15);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[14], 14);
  ASSERT_EQ(GKContactOrder(true, 1, true, order), 14);
  EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{0, 2, 3}));
}

// Players at their made-up places; the puck's path of the tick set through
// a point.
class GoalieContact : public MovementTest {
 protected:
  GameObject& g = gameobjects[0];
  GameObject& puck = gameobjects[kPuck];
  void SetUp() override {
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4200.0f, 0);
    PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    puck.carrier = -1;
    puck.vx = puck.vy = puck.vz = 0.0f;
    // Equal ratings make the reaches known. The loop also writes entry 14, which is the mirror
    // flag, so that is set back to 0 afterwards.
    for (uint8_t& r : g.ratings) r = 10;
    g.ratings[14] = 0;
  }
  // The path from 'across' beside the point to 'across' beyond it, along x.
  void through(const float at[3], float across = 30.0f) {
    // The path runs along x at constant height and depth with the point at its middle. The default
    // of 30 makes it 60 long and leaves the puck 30 beyond the point.
    puck.startx = at[0] - across;
    puck.starty = at[1];
    puck.startz = at[2];
    puck.x = at[0] + across;
    puck.y = at[1];
    puck.z = at[2];
  }
  static void point(GameObject& p, int32_t joint, float out[3]) { PKPlayerPoint(&p, ANPT_CATCH0 + joint, out); }
};

// The path passes exactly through joint 0, whose rating of 10 gives a first reach of 57.
TEST_F(GoalieContact, TheCatchingWristIsTriedFirstAndCatchesCleanly) {
  float wrist[3];
  point(g, 0, wrist);
  through(wrist);
  g.ratings[5] = 20;  // distance 0 + 15 - 20 is within the reach
  EXPECT_EQ(GKChooseCatchPoint(&g), 0);
  EXPECT_NE(objmotion[0].flags2 & kMotion2CleanCatch, 0);
  // The path ended 30 past the wrist, so this shows that the puck was put back to where it was
  // caught. The catch only reports the joint and leaves the carrier at -1.
  EXPECT_NEAR(puck.x, wrist[0], 0.5f);
  EXPECT_NEAR(puck.z, wrist[2], 0.5f);
  EXPECT_EQ(puck.carrier, -1);
}

TEST_F(GoalieContact, ACoveringGoalieTakesPossession) {
  PAPlayAnim(&g, 1549, 0, 1.0f, 0, 1, 1);
  // The flag is cleared after the change of animation, so that the points read below belong to the
  // smother and not to the earlier stance.
  objmotion[0].flags2 = static_cast<uint8_t>(objmotion[0].flags2 & ~kMotion2PoseValid);
  g.ratings[7] = 0;  // the catching wrist reaches only 52
  float pelvis[3], wrist[3];
  point(g, 8, pelvis);
  point(g, 0, wrist);
  const float apart = std::hypot(pelvis[0] - wrist[0], pelvis[1] - wrist[1], pelvis[2] - wrist[2]);
  // This checks the set-up. The path reaches only 5 to each side of the pelvis, so a wrist more
  // than 60 from the pelvis is more than 55 from the path, beyond its reach of 52. Some other
  // joint has to make the contact.
  ASSERT_GT(apart, 60.0f) << "the wrist lies on the path";
  through(pelvis, 5.0f);
  // Covering the puck also returns -1, so that value alone does not mean that nothing was touched.
  // The carrier tells the two apart.
  EXPECT_EQ(GKChooseCatchPoint(&g), -1);
  EXPECT_EQ(puck.carrier, 0);
}

TEST_F(GoalieContact, ASkaterGetsTheJointNumber) {
  GameObject& s = gameobjects[2];
  float knee[3];
  point(s, 4, knee);
  through(knee, 5.0f);
  // The path goes through joint 4, but a nearby joint may be in reach and come earlier in the
  // order. Any joint number is therefore accepted, and only -1 would mean a failure.
  const int32_t j = GKChooseCatchPoint(&s);
  EXPECT_GE(j, 0);
  EXPECT_LE(j, 14);
  EXPECT_EQ(puck.carrier, -1);
}

TEST_F(GoalieContact, NothingOutOfRange) {
  float wrist[3];
  point(g, 0, wrist);
  through(wrist);
  puck.y = 673.0f;
  EXPECT_EQ(GKChooseCatchPoint(&g), -1);
  // The path is set afresh, so that the height from the first check cannot cause the second
  // refusal. Moving both ends by 600 keeps the path's length and takes it out of reach sideways.
  through(wrist);
  puck.startx += 600.0f;
  puck.x += 600.0f;
  EXPECT_EQ(GKChooseCatchPoint(&g), -1);
}

TEST_F(GoalieContact, APathThatStopsShortTouchesNothing) {
  // From 400 in front of him to 300 in front: every joint lies beyond the
  // end of the tick's path.
  puck.startx = g.x;
  puck.starty = 50.0f;
  puck.startz = g.z + 400.0f;
  puck.x = g.x;
  puck.y = 50.0f;
  puck.z = g.z + 300.0f;
  EXPECT_EQ(GKChooseCatchPoint(&g), -1);
  // Without a contact the puck must stay at the end of its path.
  EXPECT_FLOAT_EQ(puck.z, g.z + 300.0f);
}

}  // namespace
}  // namespace animfx
