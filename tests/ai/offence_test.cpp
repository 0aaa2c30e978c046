// Offensive positioning: the forward's band and kept target, the power-play
// corner hops, a defenceman joining the rush, the crossed pair, the pass
// receiver's offside abandon and the pass bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ai/aizones.h"
#include "ai/defence.h"
#include "ai/objectives.h"
#include "ai/offence.h"
#include "ai/playerai.h"
#include "ai/teamai.h"
#include "match/matchparts.h"
#include "rink_fixture.h"

namespace {

using rinkfx::put;
using rinkfx::RinkTest;
using rinkfx::v;

class OffenceTest : public RinkTest {
 protected:
  void SetUp() override {
    RinkTest::SetUp();
    AIPassWork().handoverspeed = -100.0f;
  }
  static int32_t tx(int n) { return objsteering[n].tx; }
  static int32_t tz(int n) { return objsteering[n].tz; }
};

TEST_F(OffenceTest, AForwardNearHisTargetKeepsIt) {
  AITeamRecord(0).offence = 3;  // no formation: the bands
  put(gameobjects[2], 0.0f, 0.0f);
  put(gameobjects[kPuck], 0.0f, 0.0f);
  carry(2);
  GameObject& c = gameobjects[4];
  put(c, 0.0f, -1000.0f);
  c.aiwork184 = -1;
  AIForwardAttackTarget(&c);
  EXPECT_EQ(v(c.aiwork184), 2);
  const int32_t x = tx(4), z = tz(4);
  EXPECT_GE(x, -1020);
  EXPECT_LT(x, 1020);
  EXPECT_GE(z, 932 - 480);
  EXPECT_LT(z, 932 + 480);
  // Within 192 in x and z, same band: nothing changes and nothing is drawn.
  put(c, static_cast<float>(x + 150), static_cast<float>(z - 150));
  const uint32_t state = matchstate.randomstate;
  AIForwardAttackTarget(&c);
  EXPECT_EQ(tx(4), x);
  EXPECT_EQ(tz(4), z);
  EXPECT_EQ(v(matchstate.randomstate), state);
  // Farther off: a new draw.
  put(c, static_cast<float>(x + 300), static_cast<float>(z));
  AIForwardAttackTarget(&c);
  EXPECT_NE(v(matchstate.randomstate), state);
}

TEST_F(OffenceTest, PowerPlayOneWingerHopsAmongTheCorners) {
  AITeamRecord(0).powerplay = 1;
  gameobjects[11].position = -1;  // the away RW in the box
  carry(2);
  AITeamThink();
  GameObject& lw = gameobjects[3];
  put(lw, -1000.0f, 1000.0f);
  put(gameobjects[4], 800.0f, 3000.0f);  // the C on the other side
  AISetCornerBits(0);
  int32_t x = 0, z = 0;
  ASSERT_EQ(AIPowerPlay1Point(&lw, &x, &z), 1);
  EXPECT_EQ(x, -1800);
  EXPECT_EQ(z, 3792);
  EXPECT_EQ(AICornerBits() & 2, 2);
  objsteering[3].tx = x;
  objsteering[3].tz = z;
  // On his way: he keeps his point.
  AIPowerPlay1Point(&lw, &x, &z);
  EXPECT_EQ(x, -1800);
  EXPECT_EQ(z, 3792);
  // There: one of the three at random, each reached in turn.
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (int k = 0; k < 24; ++k) {
    put(lw, static_cast<float>(objsteering[3].tx + 100), static_cast<float>(objsteering[3].tz - 100));
    AIPowerPlay1Point(&lw, &x, &z);
    const bool corner = (x == -1800 && z == 3792) || (x == -1080 && z == 3312) || (x == -1800 && z == 2842);
    EXPECT_TRUE(corner) << x << " " << z;
    objsteering[3].tx = x;
    objsteering[3].tz = z;
    if (std::find(seen.begin(), seen.end(), std::make_pair(x, z)) == seen.end()) seen.emplace_back(x, z);
  }
  EXPECT_EQ(seen.size(), 3u);
  // The RW uses them mirrored across.
  AISetCornerBits(0);
  ASSERT_EQ(AIPowerPlay1Point(&gameobjects[5], &x, &z), 1);
  EXPECT_EQ(x, 1800);
  EXPECT_EQ(AICornerBits() & 1, 1);
}

TEST_F(OffenceTest, TheTestFormOfPowerPlayOneDrawsNothing) {
  AITeamRecord(0).powerplay = 1;
  gameobjects[11].position = -1;
  carry(2);
  AISetCornerBits(0);
  const uint32_t state = matchstate.randomstate;
  EXPECT_EQ(AIPowerPlay1Point(&gameobjects[3]), 1);
  EXPECT_EQ(AICornerBits(), 0);
  EXPECT_EQ(v(matchstate.randomstate), state);
  AITeamRecord(0).powerplay = 2;
  EXPECT_EQ(AIPowerPlay1Point(&gameobjects[3]), 0);
}

TEST_F(OffenceTest, ADefencemanDeepOnTheRushTakesTheForwardsRole) {
  GameObject& ld = gameobjects[1];
  GameObject& rw = gameobjects[5];
  AISetObjective(&rw, kObjWingO);
  put(ld, 1500.0f, 2000.0f);
  AIJoinRush(&ld);
  EXPECT_EQ(v(ld.acting), 1);  // not deep enough yet
  put(ld, 1500.0f, 2200.0f);
  AIJoinRush(&ld);
  EXPECT_EQ(v(ld.acting), 5);
  EXPECT_EQ(v(rw.acting), 1);
  EXPECT_EQ(AITopObjective(&rw), kObjCoverO);
  EXPECT_EQ(v(ld.covered), 5);
  EXPECT_EQ(v(rw.covered), 1);
  EXPECT_EQ(AITeamRecord(0).rolemap[5], 1);
  EXPECT_EQ(AITeamRecord(0).rolemap[1], 5);
}

TEST_F(OffenceTest, ARushingDefencemanSwapsBackFromAForwardLeaving) {
  GameObject& ld = gameobjects[1];
  GameObject& rw = gameobjects[5];
  rw.flags2 = 0x04;
  put(ld, 1500.0f, 2200.0f);
  AIJoinRush(&ld);
  EXPECT_EQ(v(ld.acting), 1);
  EXPECT_EQ(v(rw.acting), 5);
  EXPECT_EQ(v(ld.covered), -1);
}

TEST_F(OffenceTest, ACrossedPairSwaps) {
  put(gameobjects[1], 500.0f, -500.0f);   // home LD on the right
  put(gameobjects[2], -500.0f, -500.0f);  // home RD on the left
  EXPECT_EQ(AIDefencePartner(&gameobjects[1]), &gameobjects[2]);
  EXPECT_EQ(AIDefencePairSwap(&gameobjects[1]), 1);
  EXPECT_EQ(v(gameobjects[1].acting), 2);
  EXPECT_EQ(v(gameobjects[2].acting), 1);
  // Now in place: no swap back.
  EXPECT_EQ(AIDefencePairSwap(&gameobjects[1]), 0);
  EXPECT_EQ(AIDefencePairSwap(&gameobjects[2]), 0);
  // The away side attacks -z: its left is +x.
  put(gameobjects[7], -500.0f, 500.0f);
  put(gameobjects[8], 500.0f, 500.0f);
  EXPECT_EQ(AIDefencePairSwap(&gameobjects[7]), 1);
  // Object 7 now plays RD: on the away side's right (-x) he is in place.
  EXPECT_EQ(v(gameobjects[7].acting), 2);
  put(gameobjects[7], -900.0f, 500.0f);
  put(gameobjects[8], 900.0f, 500.0f);
  EXPECT_EQ(AIDefencePairSwap(&gameobjects[7]), 0);
}

TEST_F(OffenceTest, AnOffsideReceptionIsAbandoned) {
  rulesoptions |= kRulesOffside;
  GameObject& r = gameobjects[3];
  AISetObjective(&r, kObjWingO);
  AIPushObjective(&r, kObjPRec);
  put(r, 0.0f, 1300.0f);
  r.ivz = 200 * 1024;  // in the zone in 64 ticks
  put(gameobjects[kPuck], 0.0f, 0.0f);
  matchstate.passreceiver = 3;
  AIObjPRec(&r);
  EXPECT_EQ(AITopObjective(&r), kObjWingO);
  EXPECT_EQ(v(matchstate.passreceiver), -1);
  EXPECT_EQ(r.flags1 & 0x01, 0);
  // Onside he waits for it.
  AIPushObjective(&r, kObjPRec);
  r.ivz = 0;
  matchstate.passreceiver = 3;
  AIObjPRec(&r);
  EXPECT_EQ(AITopObjective(&r), kObjPRec);
  EXPECT_EQ(r.flags1 & 0x01, 0x01);
  rulesoptions &= ~kRulesOffside;
}

TEST_F(OffenceTest, TheReceptionCountRunsOutOnlyWhenHeCannotTakeIt) {
  GameObject& r = gameobjects[3];
  AISetObjective(&r, kObjWingO);
  AIPushObjective(&r, kObjPRec);
  put(r, 0.0f, 0.0f);
  put(gameobjects[kPuck], 100.0f, 100.0f);
  gameobjects[kPuck].arrival = -20;
  gameobjects[kPuck].direction = 0x4000;
  r.direction = 0;
  matchstate.passreceiver = 3;
  AIObjPRec(&r);
  // Near the puck: the count comes up to -5, falls to -6 and is held at -5.
  EXPECT_EQ(v(gameobjects[kPuck].arrival), -5);
  EXPECT_EQ(AITopObjective(&r), kObjPRec);
  // Heading the puck's way: the reception ends.
  r.direction = 0x4000;
  AIObjPRec(&r);
  EXPECT_EQ(AITopObjective(&r), kObjWingO);
}

std::vector<std::string> passcalls;
void passreceived(GameObject* passer, GameObject* receiver) {
  passcalls.push_back("received " + std::to_string(passer->index) + " " + std::to_string(receiver->index));
}
void passintercepted(GameObject* player) { passcalls.push_back("intercepted " + std::to_string(player->index)); }

TEST_F(OffenceTest, PassDoneTellsCompletionFromInterception) {
  matchparts.EVPassReceived = passreceived;
  matchparts.EVPassIntercepted = passintercepted;
  passcalls.clear();
  gameobjects[kPuck].passstate = 1;
  matchstate.lastholder = 2;
  matchstate.passreceiver = 3;
  matchstate.onetimerrequest = 1;
  AIPassDone(&gameobjects[3]);
  EXPECT_EQ(v(matchstate.passreceiver), -1);
  EXPECT_EQ(v(matchstate.onetimerrequest), 0);
  matchstate.passreceiver = 3;
  AIPassDone(&gameobjects[9]);
  matchstate.passreceiver = 3;
  gameobjects[kPuck].passstate = 0;  // no pass in the air: no event
  AIPassDone(&gameobjects[3]);
  EXPECT_EQ(passcalls, (std::vector<std::string>{"received 2 3", "intercepted 9"}));
}

TEST_F(OffenceTest, TheOnsideRuleHoldsTargetsOutsideTheZone) {
  rulesoptions |= kRulesOffside;
  AITeamRecord(0).offence = 2;
  carry(2);
  put(gameobjects[2], -600.0f, 0.0f);
  put(gameobjects[kPuck], -600.0f, 1500.0f);  // in the attacking zone: no hold
  int32_t x = 0, z = 0;
  ASSERT_EQ(AIOffence2Point(&gameobjects[3], &x, &z), 1);
  EXPECT_EQ(x, -1560);
  EXPECT_EQ(z, 4272);
  put(gameobjects[kPuck], -600.0f, 0.0f);
  ASSERT_EQ(AIOffence2Point(&gameobjects[3], &x, &z), 1);
  EXPECT_EQ(z, 1220);
  // The away side mirrors it.
  AITeamRecord(1).offence = 2;
  carry(8);
  ASSERT_EQ(AIOffence2Point(&gameobjects[9], &x, &z), 1);
  EXPECT_EQ(z, -1220);
  rulesoptions &= ~kRulesOffside;
}

}  // namespace
