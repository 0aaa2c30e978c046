// Two computer-run teams play whole matches: the carriers pass and shoot,
// the goalies save and let some in, the skaters hit, and the shots come
// mostly from inside the zone being attacked.
#include "play_fixture.h"

#include "ai/aizones.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"

#include <array>
#include <string>

namespace {

// Where the shots came from: at the tick a shot is released (the shot-in-
// flight flag rises) the shooter is the last to have touched the puck, and
// his place then is mirrored so that positive depth runs toward the goal he
// attacks.
struct ShotOrigins {
  bool inflight = false;
  int32_t inzone = 0;  // released inside the attacked zone
  int32_t total = 0;
};
ShotOrigins origins;
void (*thinknext)() = nullptr;

// The blue line is 1412 from centre ice: beyond it toward the goal lies the
// zone being attacked.
constexpr int32_t kBlueLine = 1412;

void watchshots() {
  thinknext();
  const bool inflight = (matchstate.situationflags & kSitShotInFlight) != 0;
  if (inflight && !origins.inflight) {
    const int shooter = matchstate.lastholder;
    if (shooter >= 0 && shooter < 12) {
      ++origins.total;
      if (AIMirror(&gameobjects[shooter], matchstate.holderz) > kBlueLine) ++origins.inzone;
    }
  }
  origins.inflight = inflight;
}

struct Played {
  TeamGameStats home, away;
  int32_t homegoals, awaygoals;
};

class ComputerPlay : public PlayTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    origins = ShotOrigins{};
  }

  Played play(uint32_t seed) {
    PGBuildPlainGame(*block, 2, 3, kShortRules, seed);
    PGPrepareGame();
    if (matchparts.AITeamThink != watchshots) thinknext = matchparts.AITeamThink;
    matchparts.AITeamThink = watchshots;
    EXPECT_EQ(PGPlayGame(), 1);
    return {block->stats.teams[0], block->stats.teams[1], teamingame[0].score, teamingame[1].score};
  }
};

TEST_P(ComputerPlay, BothSidesPassShootScoreAndHit) {
  const Played p = play(GetParam());
  const std::string score = std::to_string(p.homegoals) + " - " + std::to_string(p.awaygoals);
  for (const TeamGameStats* t : {&p.home, &p.away}) {
    EXPECT_GT(v(t->shots), 0) << score;
    EXPECT_GT(v(t->passattempts), 0) << score;
    EXPECT_LE(v(t->passescompleted), v(t->passattempts)) << score;
  }
  EXPECT_GT(v(p.home.passescompleted) + v(p.away.passescompleted), 0) << score;
  EXPECT_GT(v(p.home.hits) + v(p.away.hits), 0) << score;
  // Goals are scored, and the goalies stop some: fewer goals than shots.
  const int32_t goals = p.homegoals + p.awaygoals;
  EXPECT_GT(goals, 0);
  EXPECT_LT(p.homegoals, v(p.home.shots)) << score;
  EXPECT_LT(p.awaygoals, v(p.away.shots)) << score;
  EXPECT_EQ(v(p.home.goalsfor), p.homegoals);
  EXPECT_EQ(v(p.away.goalsfor), p.awaygoals);
  // Every shot on goal was released in flight; most from inside the zone.
  EXPECT_GE(origins.total, v(p.home.shots) + v(p.away.shots));
  EXPECT_GE(origins.inzone * 10, origins.total * 6) << origins.inzone << " of " << origins.total;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComputerPlay, ::testing::Values(1u, 7u, 12345u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
