// The player input's helpers: bursts, pass and shot requests, the goalie's
// clearing direction and the pass receiver.
#include <gtest/gtest.h>

#include "ai/playerinput.h"
#include "match/match.h"
#include "match/objects.h"

namespace {

template <class T>
T v(T x) {
  return x;
}

class PlayerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchResetAll();
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.position = static_cast<int16_t>(n % 6);
      o.flags1 = n >= 6 ? kObjAway : kObjDefendsMinusZ;
      o.controller = -1;
      o.ratings[2] = 10;  // speed rating
    }
  }
  void TearDown() override { MatchResetAll(); }
};

TEST_F(PlayerInputTest, ABurstMultipliesTheSpeedWithinHalfAndTheMaximum) {
  // Skill 0, fatigue off, speed rating 10: the maximum is 56 a tick.
  struct Case {
    float before, after;
  };
  for (const Case c : {Case{0.0f, 28.0f}, Case{-3.0f, 28.0f}, Case{0.5f, 28.0f}, Case{20.0f, 35.0f},
                       Case{32.0f, 56.0f}, Case{40.0f, 56.0f}}) {
    GameObject& o = gameobjects[3];
    o.speed = c.before;
    o.shortcountdown = 0;
    CTRLBurst(&o, 2);
    EXPECT_FLOAT_EQ(v(o.speed), c.after) << c.before;
    EXPECT_EQ(v(o.shortcountdown), kBurstCooldown);
    EXPECT_EQ(v(objsteering[3].inputheading), 0x4000);
    EXPECT_FLOAT_EQ(v(objsteering[3].approachspeed), 200.0f);
  }
}

TEST_F(PlayerInputTest, NoBurstDuringTheCooldown) {
  GameObject& o = gameobjects[4];
  o.speed = 10.0f;
  o.shortcountdown = 1;
  objsteering[4].inputheading = 0x2000;
  CTRLBurst(&o, 6);
  EXPECT_FLOAT_EQ(v(o.speed), 10.0f);
  EXPECT_EQ(v(o.shortcountdown), 1);
  EXPECT_EQ(v(objsteering[4].inputheading), 0x2000);
}

TEST_F(PlayerInputTest, RequestsTakeTheFacingOctant) {
  struct Case {
    int16_t facing;
    int octant;
  };
  for (const Case c : {Case{0, 0}, Case{0x0FFF, 0}, Case{0x1000, 1}, Case{0x4000, 2}, Case{-0x1001, 7},
                       Case{-0x8000, 4}}) {
    matchstate.pendingaction = 0;
    gameobjects[2].facing = c.facing;
    CTRLPassRequest(&gameobjects[2]);
    EXPECT_EQ(v(matchstate.passaim), c.octant) << c.facing;
    EXPECT_EQ(matchstate.pendingaction, kPendingPass);
  }
  matchstate.pendingaction = 0;
  CTRLShotRequest(&gameobjects[2]);
  EXPECT_EQ(matchstate.pendingaction, kPendingShot);
}

TEST_F(PlayerInputTest, TheGoalieClearsUpTheIceOnHisStickSide) {
  struct Case {
    bool plus;
    uint8_t hand;
    int16_t facing;
    int octant;
  };
  for (const Case c : {Case{true, 1, 0x4000, 7}, Case{true, 0, 0x4000, 1}, Case{false, 1, 0x4000, 5},
                       Case{false, 0, -0x4000, 3}, Case{true, 0, 2, 1}, Case{false, 0, 2, 3},
                       Case{true, 1, 6, 7}, Case{false, 1, 6, 5}, Case{true, 0, 0, 7}, Case{false, 1, 0, 3}}) {
    GameObject& g = gameobjects[0];
    g.flags1 = c.plus ? kObjDefendsMinusZ : 0;
    g.ratings[14] = c.hand;
    g.ifacing = c.facing;
    EXPECT_EQ(AIGoalieClearDir(&g), c.octant) << c.plus << " " << int(c.hand) << " " << c.facing;
    EXPECT_EQ(v(matchstate.passaim), c.octant);
  }
}

TEST_F(PlayerInputTest, TheReceiverIsInThePassOctantAndNearestThePuck) {
  // Passing straight up the ice (octant 0) from the puck at the origin.
  matchstate.passaim = 0;
  auto put = [](int n, int32_t x, int32_t z, int32_t d) {
    gameobjects[n].ix = x, gameobjects[n].iz = z, gameobjects[n].puckdist = d;
  };
  for (int n = 0; n < 6; ++n) put(n, 0, -1000, 1000);  // behind: never
  put(1, 0, 900, 900);   // exact octant
  put(4, 300, 400, 500); // octant 1, nearer
  put(5, 0, 900, 900);   // exact, tied with 1
  int32_t d = -1;
  // The computer takes the nearest of the cone.
  EXPECT_EQ(CTRLPickReceiver(&gameobjects[3], &d), 4);
  EXPECT_EQ(d, 500);
  // A human prefers the exact octant; the later of a tie.
  gameobjects[3].controller = 2;
  EXPECT_EQ(CTRLPickReceiver(&gameobjects[3], &d), 5);
  EXPECT_EQ(d, 900);
  // Busy, leaving, crouched and off-ice players are passed over.
  gameobjects[5].flags1 |= kObjBusy;
  gameobjects[1].flags2 = 0x04;
  objsteering[4].flags33 = 0x01;
  EXPECT_EQ(CTRLPickReceiver(&gameobjects[3], &d), -1);
  gameobjects[5].flags1 = kObjDefendsMinusZ;
  gameobjects[5].position = -1;
  EXPECT_EQ(CTRLPickReceiver(&gameobjects[3], &d), -1);
}

}  // namespace
