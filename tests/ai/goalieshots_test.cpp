// The shot harness on the generated banks: the same seed gives the same
// shots and the same outcomes; every shot ends one way; a goalie of the
// highest skill level saves no smaller a share than one of the lowest.
#include <cmath>
#include <cstdint>
#include <string>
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

}  // namespace
}  // namespace animfx
