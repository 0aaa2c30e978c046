// A fight in a headless match: forced after a hit once play is live, it
// stops play, runs to its end within its time, queues its penalties, and
// play goes on to the end of the match; a second fight ends fighting for
// the game.
#include "play_fixture.h"

#include "ai/anim.h"
#include "match/fight.h"
#include "match/gameflow.h"
#include "match/objects.h"

#include <string>
#include <vector>

namespace {

struct FightWatch {
  int fights = 0;
  int32_t start = -1, end = -1;
  bool liveafter = false;
  std::vector<int> types;
};
FightWatch watch;

bool fighting() {
  return (gameobjects[kPuck].flags2 & 0x01) || (gameobjects[fightstate.fightera].flags2 & 0x01);
}

// After the team AI of every tick: force a fight between two skaters on
// the ice a while after play went live, twice, one after the other.
void teamthink() {
  matchpartsdefaults.AITeamThink();
  const bool live = !(matchstate.playflags & kPlayStopped) && matchstate.stoppagetype == 0;
  if (watch.start >= 0 && watch.end < 0 && !fighting()) watch.end = ANGetClock();
  if (watch.end >= 0 && live && watch.fights == 1) watch.liveafter = true;
  if (!live || watch.fights >= 2 || (watch.fights == 1 && !watch.liveafter)) return;
  if (matchstate.secondsleft > 250) return;
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  for (int n = 1; n < 6 && !a; ++n)
    if (gameobjects[n].position > 0) a = &gameobjects[n];
  for (int n = 7; n < 12 && !b; ++n)
    if (gameobjects[n].position > 0) b = &gameobjects[n];
  if (!a || !b) return;
  FIGHTForce();
  if (FIGHTAfterHit(a, b, 60)) {
    if (watch.fights == 0) watch.start = ANGetClock();
    ++watch.fights;
  }
}

void whistle(GameObject* p, int type, int severity) {
  if (type == 16 || type == 28) watch.types.push_back(type);
  matchpartsdefaults.RULWhistle(p, type, severity);
}

class FightMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    PGBuildPlainGame(*block, 2, 3, kShortRules | kRulesFights, 12345);
    watch = FightWatch{};
    starttimer();
  }
};

TEST_F(FightMatch, AForcedFightEndsItsPenaltiesQueueAndPlayGoesOn) {
  PGPrepareGame();
  matchparts.AITeamThink = teamthink;
  matchparts.RULWhistle = whistle;
  EXPECT_EQ(PGPlayGame(), 1);
  EXPECT_EQ(v(matchstate.endstate), 2);
  ASSERT_GE(watch.fights, 1);
  ASSERT_GE(watch.end, 0);
  // 15 s at most, and the last animation of the fighters.
  EXPECT_LE(watch.end - watch.start, 150000 + 20000);
  // The instigator (who landed nothing, or landed a punch) is called.
  EXPECT_FALSE(watch.types.empty());
  EXPECT_TRUE(watch.liveafter);
  EXPECT_EQ(watch.fights, 2);
  EXPECT_EQ(v(matchstate.fightwork274), 2);
  EXPECT_EQ(v(matchstate.fightwork282), -1);
}

}  // namespace
