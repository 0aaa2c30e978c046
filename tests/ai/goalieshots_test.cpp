// The shot harness on the generated banks: the same seed gives the same
// shots and the same outcomes; every shot ends one way; a goalie of the
// highest skill level saves no smaller a share than one of the lowest.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "ai/goalieshots.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

class GoalieShots : public MovementTest {};

bool same(const GKShotTally& a, const GKShotTally& b) {
  return a.shots == b.shots && a.saves == b.saves && a.goals == b.goals && a.misses == b.misses;
}

TEST_F(GoalieShots, TheSameSeedGivesTheSameShotsAndOutcomes) {
  const std::vector<GKShot> a = GKShotList(40, 1234), b = GKShotList(40, 1234), c = GKShotList(40, 1235);
  ASSERT_EQ(a.size(), 40u);
  bool differs = false;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].z, b[i].z);
    EXPECT_EQ(a[i].aimx, b[i].aimx);
    EXPECT_EQ(a[i].aimy, b[i].aimy);
    EXPECT_EQ(a[i].speed, b[i].speed);
    differs = differs || a[i].x != c[i].x;
    // The spread the harness promises.
    EXPECT_LE(std::abs(a[i].x), 1200.0f);
    EXPECT_LE(a[i].z, -2100.0f);
    EXPECT_GE(a[i].z, -3600.0f);
    EXPECT_LE(std::abs(a[i].aimx), 200.0f);
    EXPECT_GE(a[i].speed, 20.0f);
    EXPECT_LE(a[i].speed, 60.0f);
  }
  EXPECT_TRUE(differs);
  GameObject* g = GKShotPlace();
  const GKShotTally first = GKShotRun(g, a, 1, 99);
  const GKShotTally again = GKShotRun(g, a, 1, 99);
  EXPECT_TRUE(same(first, again)) << GKShotReport({first, again});
  EXPECT_EQ(first.shots, 40);
  EXPECT_EQ(first.saves + first.goals + first.misses, first.shots);
}

TEST_F(GoalieShots, TheBestSkillSavesNoLessThanTheLowest) {
  const std::vector<GKShot> shots = GKShotList(240, 20261215);
  GameObject* g = GKShotPlace();
  const GKShotTally low = GKShotRun(g, shots, 0, 7);
  const GKShotTally high = GKShotRun(g, shots, 2, 7);
  const std::string report = GKShotReport({low, high});
  EXPECT_GT(low.saves, 0) << report;
  EXPECT_GT(high.saves + high.goals, 0) << report;
  // Shares of the shots on target, compared without division.
  EXPECT_GE(static_cast<int64_t>(high.saves) * (low.saves + low.goals),
            static_cast<int64_t>(low.saves) * (high.saves + high.goals))
      << report;
}

// Shots as fast as a match's: a computer skater's shot leaves the stick at
// 130 units a tick or more (136 at the short wind-up computer shooters
// use), two to seven times the default spread. The points and aims are
// drawn exactly as for the default spread.
TEST_F(GoalieShots, ASpeedRangeGivesTheSamePointsAtThatSpeed) {
  const std::vector<GKShot> fast = GKShotList(120, 20261217, 136, 136);
  const std::vector<GKShot> slow = GKShotList(120, 20261217);
  const std::vector<GKShot> swapped = GKShotList(120, 20261217, 200, 130);
  ASSERT_EQ(fast.size(), 120u);
  ASSERT_EQ(swapped.size(), 120u);
  for (size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].speed, 136.0f);
    EXPECT_EQ(fast[i].x, slow[i].x);
    EXPECT_EQ(fast[i].z, slow[i].z);
    EXPECT_EQ(fast[i].aimx, slow[i].aimx);
    EXPECT_EQ(fast[i].aimy, slow[i].aimy);
    EXPECT_GE(swapped[i].speed, 130.0f);
    EXPECT_LE(swapped[i].speed, 200.0f);
  }
  GameObject* g = GKShotPlace();
  const GKShotTally low = GKShotRun(g, fast, 0, 11);
  const GKShotTally mid = GKShotRun(g, fast, 1, 11);
  const std::string report = GKShotReport({low, mid});
  EXPECT_EQ(std::make_tuple(low.saves, low.goals, low.misses), std::make_tuple(120, 0, 0)) << report;
  EXPECT_EQ(std::make_tuple(mid.saves, mid.goals, mid.misses), std::make_tuple(119, 1, 0)) << report;
}

// The shots that scored in three whole matches (described below).
std::vector<GKShot> matchgoals() {
  return {
    {592.0f, -3745.0f, 146.0f, 84.0f, 136.0f},
    {-434.0f, -3700.0f, -146.0f, 96.0f, 136.0f},
    {-344.0f, -3407.0f, -141.0f, 91.0f, 136.0f},
    {23.0f, -3620.0f, 134.0f, 96.0f, 136.0f},
    {-440.0f, -3967.0f, -148.0f, 82.0f, 136.0f},
    {-1142.0f, -3475.0f, -152.0f, 78.0f, 136.0f},
    {-33.0f, -3555.0f, 133.0f, 97.0f, 138.0f},
    {-395.0f, -3581.0f, -156.0f, 74.0f, 142.0f},
    {-354.0f, -3832.0f, -156.0f, 74.0f, 136.0f},
    {405.0f, -3838.0f, 127.0f, 77.0f, 146.0f},
    {743.0f, -3710.0f, 142.0f, 88.0f, 138.0f},
    {34.0f, -3735.0f, -133.0f, 83.0f, 136.0f},
    {-713.0f, -3649.0f, -124.0f, 106.0f, 146.0f},
    {-345.0f, -3733.0f, -146.0f, 96.0f, 136.0f},
    {-638.0f, -3853.0f, -139.0f, 89.0f, 136.0f},
    {-572.0f, -3118.0f, -135.0f, 95.0f, 137.0f},
    {-465.0f, -3584.0f, -159.0f, 109.0f, 142.0f},
    {-471.0f, -3597.0f, -156.0f, 106.0f, 142.0f},
    {539.0f, -3551.0f, 150.0f, 100.0f, 136.0f},
    {-591.0f, -3689.0f, -138.0f, 88.0f, 148.0f},
    {-361.0f, -3582.0f, -147.0f, 83.0f, 142.0f},
    {965.0f, -3702.0f, 152.0f, 78.0f, 136.0f},
    {345.0f, -3361.0f, 142.0f, 92.0f, 146.0f},
    {-243.0f, -3554.0f, -129.0f, 101.0f, 142.0f},
    {642.0f, -3841.0f, 148.0f, 98.0f, 136.0f},
    {-142.0f, -3545.0f, 135.0f, 95.0f, 138.0f},
    {-710.0f, -3726.0f, -146.0f, 96.0f, 136.0f},
    {-599.0f, -3472.0f, -122.0f, 108.0f, 136.0f},
    {-400.0f, -2662.0f, 120.0f, 20.0f, 145.0f},
    {-223.0f, -3511.0f, -136.0f, 94.0f, 142.0f},
    {-258.0f, -4081.0f, -143.0f, 93.0f, 136.0f},
  };
}

// The 31 shots that went in during three whole matches at the lowest skill
// level (seeds 100-102, teams 2 v 3, rules 0x403), as they left the stick:
// point, aim on the goal line, height there, speed; those at the +z goal
// turned half a turn onto the harness's -z goal. Nearly all were taken
// from 350-1000 units out at 136 units a tick. A goalie set in his crease
// stops nearly every one of them, so the goals of those matches come from
// the goalie's state when the shot is released (where he stands, what he is
// doing), not from the shots' speed, height or angle.
TEST_F(GoalieShots, ASetGoalieStopsTheShotsThatScoredInMatches) {
  const std::vector<GKShot> scored = matchgoals();
  ASSERT_EQ(scored.size(), 31u);
  GameObject* g = GKShotPlace();
  const GKShotTally low = GKShotRun(g, scored, 0, 11);
  const GKShotTally mid = GKShotRun(g, scored, 1, 11);
  const std::string report = GKShotReport({low, mid});
  EXPECT_EQ(std::make_tuple(low.saves, low.goals, low.misses), std::make_tuple(27, 1, 3)) << report;
  EXPECT_EQ(std::make_tuple(mid.saves, mid.goals, mid.misses), std::make_tuple(31, 0, 0)) << report;
}

// The same shots at a goalie given only 8 ticks to take his place: the
// lowest level now stops about three in five, the middle level still nearly
// all; with 4 ticks both let in more. A goalie not yet set when a quick
// shot leaves is what costs the lowest level its saves.
TEST_F(GoalieShots, AGoalieNotYetSetLetsInMoreAtTheLowestLevel) {
  const std::vector<GKShot> scored = matchgoals();
  GameObject* g = GKShotPlace();
  const GKShotTally low8 = GKShotRun(g, scored, 0, 11, 8);
  const GKShotTally mid8 = GKShotRun(g, scored, 1, 11, 8);
  const GKShotTally low4 = GKShotRun(g, scored, 0, 11, 4);
  const GKShotTally mid4 = GKShotRun(g, scored, 1, 11, 4);
  const std::string report = GKShotReport({low8, mid8, low4, mid4});
  EXPECT_EQ(std::make_tuple(low8.saves, low8.goals, low8.misses), std::make_tuple(11, 7, 13)) << report;
  EXPECT_EQ(std::make_tuple(mid8.saves, mid8.goals, mid8.misses), std::make_tuple(29, 1, 1)) << report;
  EXPECT_EQ(std::make_tuple(low4.saves, low4.goals, low4.misses), std::make_tuple(6, 11, 14)) << report;
  EXPECT_EQ(std::make_tuple(mid4.saves, mid4.goals, mid4.misses), std::make_tuple(21, 4, 6)) << report;
}

}  // namespace
}  // namespace animfx
