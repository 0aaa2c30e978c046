// Players and the referee against the boards and the nets; proximity flags,
// the net slide and the depth order.
#include "ai/anim_testseam.h"
#include "ai/animtables.h"
#include "ai/rootmotion.h"
#include "match/rules.h"
#include "puck_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Drives the collision code for the boards, the corners and the nets, then checks the position,
// velocity, flags and recorded calls it leaves behind. Most tests place an object as if it had
// just moved, call one COL function and read the global object, motion and steering arrays. Sounds
// and animations are checked by matching prefixes in logs of calls, so exact counts need those
// logs empty when a test starts. Angles are 16-bit with 65536 to a turn: 0 faces +z and 0x4000
// faces +x. The boards stand at |x| 2040 and |z| 4800, with corner arcs of radius 960.
int count(const std::string& prefix) {
  return static_cast<int>(std::count_if(sfxcalls().begin(), sfxcalls().end(),
                                        [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// A skater (object 2) who moved this tick.
GameObject& skater(float x0, float z0, float vx, float vz, int16_t facing = 0) {
  // Slot 2 is reused by each call, so a second call moves the same object and references taken
  // earlier still refer to it. State in objmotion[2] and objsteering[2] is not reset here.
  GameObject& o = gameobjects[2];
  PuckTest::moved(o, x0, 0, z0, vx, 0, vz);
  o.facing = facing;
  return o;
}

// ---- the boards ---------------------------------------------------------------------

struct WallCase {
  const char* name;
  float x0, z0, vx, vz;
  float ex, ez;    // position after
  float evx, evz;  // velocity after
};

class SkaterIntoBoards : public PuckTest, public ::testing::WithParamInterface<WallCase> {};

// The first hit must clamp, reflect, thud and start a countdown of 12. The same hit is then
// repeated with the countdown running and again with it cleared, which separates the collision
// result, 1 each time, from the sound, which the countdown limits.
TEST_P(SkaterIntoBoards, ClampReflectAndThudOnce) {
  const WallCase& k = GetParam();
  GameObject& o = skater(k.x0, k.z0, k.vx, k.vz);
  EXPECT_EQ(COLBoards(&o), 1);
  // The corner's normal comes from the engine's 16.16 sine table.
  EXPECT_NEAR(o.x, k.ex, 0.1f);
  EXPECT_NEAR(o.z, k.ez, 0.1f);
  EXPECT_NEAR(o.vx, k.evx, 0.05f);
  EXPECT_NEAR(o.vz, k.evz, 0.05f);
  EXPECT_TRUE(objmotion[2].flags1 & kMotionBoardContact);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 1);
  EXPECT_EQ(v(objmotion[2].countdown), 12.0f);
  EXPECT_EQ(v(o.ix), static_cast<int32_t>(std::lround(o.x)));
  // Into the boards again while the countdown runs: no new thud.
  PuckTest::moved(o, k.x0, 0, k.z0, k.vx, 0, k.vz);
  EXPECT_EQ(COLBoards(&o), 1);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 1);
  // Clearing the countdown by hand stands for the ticks that would run it down; without this the
  // third hit would stay silent like the second.
  objmotion[2].countdown = 0.0f;
  PuckTest::moved(o, k.x0, 0, k.z0, k.vx, 0, k.vz);
  COLBoards(&o);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 2);
}

// A skater's radius is 72, so his centre stops at 2040 - 72 = 1968 or 4800 - 72 = 4728. In the
// first row 1960 + 20 = 1980 is past that, so x returns to 1968 and the speed of 20 into the wall
// becomes 20 / 5 = 4 away from it. In the corner the limit is 960 - 72 = 888 from (1080, 3840),
// and 888 / sqrt(2) = 627.91 on each axis.
INSTANTIATE_TEST_SUITE_P(
    Table, SkaterIntoBoards,
    ::testing::Values(WallCase{"SideBoards", 1960, 0, 20, 0, 1968, 0, -4, 0},
                      WallCase{"OtherSideBoards", -1960, 100, -20, 0, -1968, 100, 4, 0},
                      WallCase{"EndBoards", 0, 4720, 0, 20, 0, 4728, 0, -4},
                      // 45 degrees into the corner: 888 from the centre along
                      // the diagonal, the normal part kept at a fifth.
                      WallCase{"CornerBoards", 1080 + 622.3f, 3840 + 622.3f, 14.14f, 14.14f, 1080 + 627.91f,
                               3840 + 627.91f, -2.83f, -2.83f}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

// Both skaters are still clamped and reported as touching; only the thud is withheld, once for
// speed and once for angle.
TEST_F(PuckTest, SlowOrGlancingSkaterDoesNotThud) {
  // Slower than 12.
  GameObject& o = skater(1960, 0, 11, 0);
  EXPECT_EQ(COLBoards(&o), 1);
  EXPECT_EQ(v(o.x), 1968.0f);
  // Along the boards, more than 5461 off the wall's normal.
  skater(1960, 0, 10, 40);
  // The speed here is about 41, well over 12, so only the angle keeps it quiet: the path is about
  // 76 degrees off the wall's normal, and 5461 is 30 degrees. The part of the velocity along the
  // boards keeps 95 percent, so 40 becomes 38.
  EXPECT_EQ(COLBoards(&o), 1);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 0);
  EXPECT_NEAR(o.vz, 40.0f * 0.95f, 0.05f);
}

TEST_F(PuckTest, PlayerDeepInACornerGoesBackOntoTheArc) {
  // 900 from the corner centre, radius 72: back to 888.
  const float d = 900.0f / std::sqrt(2.0f);
  // The start is 10 short on each axis, so the move ends exactly 900 from the corner centre.
  // Facing 0xA000 puts his back to the corner, which must not change the clamp.
  GameObject& o = skater(1080 + d - 10, 3840 + d - 10, 10, 10, static_cast<int16_t>(0xA000));
  EXPECT_EQ(COLBoards(&o), 1);
  EXPECT_NEAR(std::hypot(o.x - 1080.0f, o.z - 3840.0f), 888.0f, 0.05f);
}

struct CrashCase {
  const char* name;
  float speed;
  const char* effect;
  int crowd;
};

class HumanCrash : public PuckTest, public ::testing::WithParamInterface<CrashCase> {};

// A fast human hit replaces the ordinary thud with a crash: a louder path of effects, an
// animation, a loose puck and a countdown of 50 on the object itself, which is separate from the
// thud countdown in objmotion.
TEST_P(HumanCrash, CrashAnimationEffectsAndLostPuck) {
  const CrashCase& k = GetParam();
  // Subtracting the speed makes each case end at 1978, 10 past the limit, so the rows differ in
  // speed alone.
  GameObject& o = skater(1968 - k.speed + 10, 0, k.speed, 0, 0x4000);
  o.flags1 = kObjHuman;
  gameobjects[kPuck].carrier = 2;
  // Values other than the defaults are planted so that the checks below can tell a reset from a
  // field that was never touched.
  objmotion[2].rootscale = 2.0f;
  objmotion[2].speedoffset = 5.0f;
  EXPECT_EQ(COLBoards(&o), 1);
  // His motion modifiers are reset for the crash animation.
  EXPECT_EQ(v(objmotion[2].rootscale), 1.0f);
  EXPECT_EQ(v(objmotion[2].speedoffset), 0.0f);
  EXPECT_EQ(count(k.effect), 1);
  EXPECT_EQ(count("AUDSFXPlay 58 0"), k.crowd);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 0);
  ASSERT_FALSE(animcalls().empty());
  // Animation 787 is the face-first crash: he faces 0x4000, straight at the +x boards.
  EXPECT_EQ(animcalls().back(), "PAPlayAnim 2 787 0 1 0 1 0");
  EXPECT_EQ(v(gameobjects[kPuck].carrier), -1);
  EXPECT_EQ(v(o.countdown), 50);
  EXPECT_TRUE(objmotion[2].flags2 & kMotion2BodyContact);
}

INSTANTIATE_TEST_SUITE_P(Table, HumanCrash,
                         ::testing::Values(CrashCase{"Speed55", 55, "AUDSFXPlayAux 24 ", 0},
                                           CrashCase{"Speed56", 56, "AUDSFXPlayAux 24 ", 0},
                                           CrashCase{"Speed60", 60, "AUDSFXPlayAux 25 ", 1}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// Speed 50 is still a thud, and a player who is down gets one even at 60, a speed that crashes a
// human on his feet.
TEST_F(PuckTest, HumanAtFiftyOrDownOnlyThuds) {
  GameObject& o = skater(1940, 0, 50, 0, 0x4000);
  o.flags1 = kObjHuman;
  COLBoards(&o);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 1);
  // The first thud started the countdown, which would otherwise mute the second.
  objmotion[2].countdown = 0.0f;
  skater(1910, 0, 60, 0, 0x4000);
  objsteering[2].flags33 = kSteerDown;
  COLBoards(&o);
  EXPECT_EQ(count("AUDSFXPlayAux 23 "), 2);
  EXPECT_EQ(count("AUDSFXPlayAux 25 "), 0);
}

// The move ends at 2200, far past the boards, and must stay there unclamped because of the flag.
TEST_F(PuckTest, OutOfRinkObjectsAreNotTested) {
  GameObject& o = skater(2100, 0, 100, 0);
  o.flags1 = kObjOutOfRink;
  EXPECT_EQ(COLBoards(&o), 0);
  EXPECT_EQ(v(o.x), 2200.0f);
}

TEST_F(PuckTest, PlayerFarFromTheBoardsIsNotTestedAgainstThem) {
  GameObject& o = skater(1690, 0, 10, 0);
  EXPECT_EQ(COLBoards(&o), 0);
  COLBoardProximity(&o);
  EXPECT_FALSE(objmotion[2].flags4 & kProxNearBoards);
}

// ---- the stick against the boards ----------------------------------------------------

struct StickCase {
  const char* name;
  // The expected push is measured from this starting x.
  float bodyx;
  float reach;   // the blade this far along +x from the body
  int position;  // position code
  int carries;   // goalie with the puck
  int16_t want;  // steering heading target
  int32_t turn;  // expected change of facing
  float push;    // expected change of x
};

class StickOffBoards : public PuckTest, public ::testing::WithParamInterface<StickCase> {};

// He faces +x with the blade past the boards at 2040. The function returns 1 in every row, even
// where neither facing nor position changes, so the return value reports the blade being outside
// and not that a turn was made.
TEST_P(StickOffBoards, RotationSizes) {
  const StickCase& k = GetParam();
  GameObject& o = gameobjects[2];
  o.x = k.bodyx;
  o.z = 0;
  o.facing = 0x4000;
  o.position = static_cast<int16_t>(k.position);
  objsteering[2].headingtarget = k.want;
  gameobjects[kPuck].carrier = static_cast<int8_t>(k.carries ? 2 : -1);
  EXPECT_EQ(COLStickOffBoards(&o, k.bodyx + k.reach, 0.0f), 1);
  EXPECT_EQ(static_cast<int16_t>(o.facing - 0x4000), k.turn);
  EXPECT_NEAR(o.x - k.bodyx, k.push, 0.01f);
}

// The turns grow in steps of 1820 from 655: 655, 2475, 4295, 6115. With the body at 2000 and a
// reach of 41, turning 655 leaves the blade at about 2040.9, still out, while 2475 brings it to
// about 2039.9. A reach of 40.5 needs only 655, which gives about 2040.4, inside when taken to
// whole units. In the last row the body is 60 outside with a reach of 10, so no angle can help and
// he is not pushed either.
INSTANTIATE_TEST_SUITE_P(
    Table, StickOffBoards,
    ::testing::Values(StickCase{"Turn655", 2000, 40.5f, 1, 0, 0, -655, -12},
                      StickCase{"Turn2475", 2000, 41, 1, 0, 0, -2475, -12},
                      StickCase{"Turn4295", 1950, 95, 1, 0, 0, -4295, -12},
                      StickCase{"Turn6115", 1950, 100, 1, 0, 0, -6115, -12},
                      StickCase{"GoalieWithoutPuckIsLeftAlone", 2000, 41, 0, 0, 0, 0, 0},
                      StickCase{"GoalieWithPuckTurnsTowardHisTarget", 2000, 41, 0, 1, 0x5000, 2475, 0},
                      StickCase{"NoFreeAngleLeavesFacing", 2100, 10, 1, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<StickCase>& info) { return std::string(info.param.name); });

TEST_F(PuckTest, BladeInsideTheBoardsTurnsNothing) {
  GameObject& o = gameobjects[2];
  o.x = 1900;
  o.facing = 0x4000;
  EXPECT_EQ(COLStickOffBoards(&o, 1990, 0), 0);
  EXPECT_EQ(v(o.facing), 0x4000);
}

// ---- the nets -------------------------------------------------------------------------

TEST_F(PuckTest, GoalieCannotBackIntoHisNet) {
  GameObject& g = gameobjects[0];
  g.position = 0;
  // The move ends at 4280, past the goal line at 4272. He is put back to 4268 and his speed is
  // stopped, not reflected as it is at the boards.
  PuckTest::moved(g, 30, 0, 4250, 0, 0, 30);
  EXPECT_EQ(COLBoards(&g), 1);
  EXPECT_EQ(v(g.z), 4268.0f);
  EXPECT_EQ(v(g.vz), 0.0f);
  EXPECT_TRUE(objmotion[0].flags1 & kMotionNetContact);
  // In his crease, away from the goal line, nothing touches him.
  PuckTest::moved(g, 30, 0, 4150, 0, 0, -1);
  EXPECT_EQ(COLBoards(&g), 0);
  EXPECT_EQ(v(g.z), 4149.0f);
}

// The knock is random, so the test counts it over many identical charges and also requires one
// whistle for each knock.
TEST_F(PuckTest, NetKnockedLooseThreeTimesInTenWithWhistle10) {
  GameObject& o = gameobjects[2];
  o.ratings[0] = 5;  // threshold 67
  int knocks = 0;
  constexpr int kTrials = 1000;
  for (int i = 0; i < kTrials; ++i) {
    GameObject& net = gameobjects[kNetMinusZ];
    // A knock is recognised by a nonzero net speed, so it must be cleared before each trial.
    net.speed = 0.0f;
    PuckTest::moved(o, 0, 0, -4570, 0, 0, 70);
    ASSERT_EQ(COLBoards(&o), 1);
    EXPECT_LT(v(o.z), -4272.0f - 88.0f - 160.0f) << "pushed out behind the box";
    // The charge of 70 comes back at under 20 in the other direction, whether or not the net was
    // knocked.
    EXPECT_GT(v(o.vz), -20.0f);
    EXPECT_LT(v(o.vz), 0.0f);
    if (net.speed > 0.0f) {
      ++knocks;
      // The net takes a fifth of the charge: 70 / 5 = 14, in the charge's own direction, +z.
      EXPECT_NEAR(net.speed, 14.0f, 0.001f);
      EXPECT_EQ(v(net.direction), 0);
    }
  }
  // About 300 knocks are expected with a standard deviation near 14.5, so the limits of 240 and
  // 360 lie about four deviations away and chance failures are rare.
  EXPECT_GT(knocks, 240);
  EXPECT_LT(knocks, 360);
  ASSERT_EQ(static_cast<int>(puckcalls.whistles.size()), knocks);
  for (const auto& w : puckcalls.whistles) EXPECT_EQ(w, std::make_pair(2, 10));
}

TEST_F(PuckTest, SlowChargeOrGoalieNeverKnocksTheNet) {
  GameObject& o = gameobjects[2];
  o.ratings[0] = 5;
  for (int i = 0; i < 50; ++i) {
    // 66 is one below the threshold of 67 that a rating of 5 gives.
    PuckTest::moved(o, 0, 0, -4570, 0, 0, 66);
    COLBoards(&o);
  }
  EXPECT_EQ(v(gameobjects[kNetMinusZ].speed), 0.0f);
  EXPECT_TRUE(puckcalls.whistles.empty());
  // A knock turns the net when the charge meets it at an angle.
  PuckTest::moved(o, 0, 0, -4570, 0, 0, 70);
  o.direction = 0x0F00;
  int turned = 0;
  // The knock is random, so it is tried until one turns the net. At three in ten, 50 misses in a
  // row are practically impossible.
  for (int i = 0; i < 50 && !turned; ++i) {
    GameObject& net = gameobjects[kNetMinusZ];
    if (COLKnockNet(&o, &net, 0)) turned = objmotion[kNetMinusZ].turnpertick;
  }
  EXPECT_EQ(turned, -546);
}

// Speed falls by 0.2 a tick, so 14 lasts 70 ticks and the distance is 0.2 * 70 * 71 / 2 = 497. The
// turn falls by 46 a tick and stops at 0 instead of going negative, so 100 ticks outlast both.
TEST_F(PuckTest, KnockedNetSlidesAndWindsDown) {
  matchstate.playflags = kPlayStopped;
  GameObject& net = gameobjects[kNetMinusZ];
  net.speed = 14.0f;
  net.direction = 0x4000;
  objmotion[kNetMinusZ].turnpertick = 546;
  int16_t lastturn = 546;
  for (int tick = 0; tick < 100; ++tick) {
    COLNetSlide(&net);
    const int16_t turn = objmotion[kNetMinusZ].turnpertick;
    EXPECT_EQ(turn, std::max(lastturn - 46, 0));
    lastturn = turn;
  }
  EXPECT_EQ(v(net.speed), 0.0f);
  EXPECT_EQ(lastturn, 0);
  // Travelled 14 + 13.8 + ... down to 0: about 490 along +x.
  EXPECT_NEAR(net.x, 497.0f, 10.0f);
  EXPECT_EQ(v(net.z), -4272.0f);
  // Turned by 546 + 500 + ... + 40.
  EXPECT_EQ(v(net.facing), 546 + 500 + 454 + 408 + 362 + 316 + 270 + 224 + 178 + 132 + 86 + 40);
  // The sum starts at the full 546, so each tick turns the net before reducing the turn. The last
  // term is 546 - 11 * 46 = 40.
  const float x = net.x;
  COLNetSlide(&net);
  EXPECT_EQ(v(net.x), x);
}

// ---- tables of points -----------------------------------------------------------------

TEST(ColRinkCode, PointsInsideBeyondBoardsAndBeyondCorners) {
  struct P {
    int32_t x, z;
    int code;
  };
  // Code 0 is inside, 1 is beyond a straight board and 2 is beyond a corner arc. The arc applies
  // only past both |x| 1080 and |z| 3840, so (-2041, 3840) gives 1. An offset of 680 on both axes
  // is about 962 from the arc's centre and gives 2, while 670 is about 948 and gives 0. The INT32
  // extremes would overflow a 32-bit absolute value or square.
  for (const P& p : {P{0, 0, 0}, P{2040, 0, 0}, P{2041, 0, 1}, P{-2041, 3840, 1}, P{0, 4800, 0}, P{1080, -4801, 1},
                     P{1081, 3841, 0}, P{1080 + 680, 3840 + 680, 2}, P{-1080 - 670, -3840 - 670, 0},
                     P{1080 + 961, 3841, 2}, P{INT32_MIN, INT32_MAX, 2}}) {
    EXPECT_EQ(COLRinkCode(p.x, p.z), v(p.code)) << p.x << " " << p.z;
  }
}

TEST_F(PuckTest, BoardCrashAnimationsByTheWallAndFacing) {
  struct C {
    int16_t facing;
    int32_t n;
    int mirrored;
    int32_t anim;
  };
  // d = wall - facing: within 8192 face first, beyond 0x6000 back first,
  // between them 789 when (d <= 0) equals the mirror flag, else 788.
  for (const C& c : {C{0x4000, 0x4000, 0, 787}, C{0x4000 + 8191, 0x4000, 0, 787}, C{0x4000 + 8192, 0x4000, 0, 788},
                     C{0x4000 - 8192, 0x4000, 0, 789}, C{0x4000 - 8192, 0x4000, 1, 788}, C{0x4000 + 8192, 0x4000, 1, 789},
                     C{static_cast<int16_t>(0xC000), 0x4000, 0, 786}, C{0x4000 - 0x6001, 0x4000, 0, 786},
                     C{0x4000 - 0x6000, 0x4000, 0, 789}}) {
    GameObject& o = gameobjects[3];
    o.facing = c.facing;
    // The mirror flag is read from ratings[14]. With it clear, d = 8192 gives 789 and d = -8192
    // gives 788; setting it swaps the two.
    o.ratings[14] = static_cast<uint8_t>(c.mirrored);
    EXPECT_EQ(COLBoardCrashAnim(&o, c.n), c.anim) << c.facing << " " << c.mirrored;
  }
}

TEST_F(PuckTest, ProximityFlagsByPointAndAngle) {
  struct C {
    int32_t x, z;
    int16_t facing;
    uint8_t flags;      // proximity bits expected
    int16_t boardangle;
  };
  // The near rows lie within 240 of the boards, such as 2040 - 1800, and the corner row at 721 is
  // 239 from its arc, while 707 is too far. An angle of 0x8000 marks no board angle, and 13653,
  // about 75 degrees, is the widest that still counts as near.
  const C cases[] = {
      {1700, 0, 0x4000, 0, static_cast<int16_t>(0x8000)},
      {1800, 0, 0x4000, kProxNearBoards, 0},
      {-1800, 0, 0x4000, 0, static_cast<int16_t>(0x8000)},  // facing away from the -x boards
      {1800, 0, 0x4000 - 13653, kProxNearBoards, 13653},
      {1800, 0, 0x4000 - 13654, 0, 13654},
      {0, -4560, static_cast<int16_t>(0x8000), kProxNearBoards, 0},
      // 721 from the corner centre at 45 degrees (also deep in the corner).
      {1080 + 510, 3840 + 510, 0x2000, kProxNearBoards | kProxDeepCorner, 0},
      {1080 + 500, 3840 + 500, 0x2000, kProxDeepCorner, static_cast<int16_t>(0x8000)},
      {400, 4100, 0, kProxDeepCorner | kProxBesideNet, static_cast<int16_t>(0x8000)},
      {287, 4100, 0, 0, static_cast<int16_t>(0x8000)},
      {400, 4300, 0, kProxDeepCorner | kProxBesideNet, static_cast<int16_t>(0x8000)},
      {-390, -4000, 0, kProxBesideNet, static_cast<int16_t>(0x8000)},  // 476 from the net
      {-420, -4000, 0, 0, static_cast<int16_t>(0x8000)},                // 500 from the net
      {500, -3900, 0, 0, static_cast<int16_t>(0x8000)},
  };
  for (const C& c : cases) {
    GameObject& o = gameobjects[4];
    o.ix = c.x;
    o.iz = c.z;
    o.facing = c.facing;
    objmotion[4].flags4 = 0xF8;  // bits that are not the flags' own stay
    COLBoardProximity(&o);
    COLNetProximity(&o);
    COLCornerZone(&o);
    EXPECT_EQ(objmotion[4].flags4 & 0x07, c.flags) << c.x << " " << c.z;
    EXPECT_EQ(objmotion[4].flags4 & 0xF8, 0xF8);
    // The angle is compared only when the boards are near or 0x8000 is expected, so the row at
    // 13654 pins its flags alone.
    if (c.flags & kProxNearBoards || c.boardangle == static_cast<int16_t>(0x8000)) {
      EXPECT_EQ(v(objmotion[4].boardangle), c.boardangle) << c.x << " " << c.z;
    }
  }
}

// His facing of 0xC000 points away from the +x boards, which would hide them. While he moves, his
// direction of 0x4000 is used; at rest, his facing plus a half turn gives the same 0x4000.
TEST_F(PuckTest, BackwardSkaterMeasuresBoardsFromHisHeading) {
  GameObject& o = gameobjects[4];
  o.ix = 1900;
  o.iz = 0;
  o.facing = static_cast<int16_t>(0xC000);
  o.direction = 0x4000;
  o.speed = 10.0f;
  objsteering[4].flags33 = kSteerBackward;
  COLBoardProximity(&o);
  EXPECT_TRUE(objmotion[4].flags4 & kProxNearBoards);
  o.speed = 0.0f;  // standing still: his facing reversed
  COLBoardProximity(&o);
  EXPECT_TRUE(objmotion[4].flags4 & kProxNearBoards);
}

// coldepthorder is indexed by object and holds its rank, with 0 for the largest z. The equal
// depths, 300 twice and 2 twice, may rank in either order.
TEST_F(PuckTest, DepthOrderRanksByDepthLargestFirst) {
  const int32_t z[13] = {5, -100, 300, 300, 0, 7, -7, 1000, 2, 2, -5000, 4, 6};
  for (int n = 0; n < 13; ++n) gameobjects[n].iz = z[n];
  COLDepthSort();
  for (int a = 0; a < 13; ++a)
    for (int b = 0; b < 13; ++b)
      if (z[a] > z[b]) {
        EXPECT_LT(coldepthorder[a], coldepthorder[b]) << a << " " << b;
      }
  EXPECT_EQ(coldepthorder[7], 0);
  EXPECT_EQ(coldepthorder[10], 12);
  // Ties must still get different ranks: the 13 values have to be a permutation of 0 to 12.
  bool seen[13] = {};
  for (int n = 0; n < 13; ++n) seen[coldepthorder[n]] = true;
  EXPECT_TRUE(std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; }));
}

// With no velocity there is no direction of travel, so dividing by its length would give NaN. The
// points cover the boards themselves and the limit 72 inside them, and the push back must not
// create any speed.
TEST_F(PuckTest, StandingPlayersAgainstTheBoardsStayFinite) {
  // Exactly at the boundary and standing still, everywhere along the rink.
  for (float x : {-2040.0f, -1968.0f, 0.0f, 1968.0f, 2040.0f}) {
    for (float z : {-4800.0f, -4728.0f, -3840.0f, 0.0f, 4728.0f}) {
      GameObject& o = skater(x, z, 0, 0);
      COLBoards(&o);
      EXPECT_TRUE(finite(o)) << x << " " << z;
      EXPECT_EQ(v(o.vx), 0.0f);
      EXPECT_EQ(v(o.vz), 0.0f);
    }
  }
}

}  // namespace

namespace {

TEST_F(PuckTest, StickIsTurnedClearOfTheNetFrame) {
  // Beside the +z net's side, the blade reaching into the frame.
  GameObject& o = gameobjects[3];
  // z 4360 is 4272 + 88, level with the middle of the frame, so he reaches straight in from the
  // side.
  o.x = 250.0f;
  o.z = 4360.0f;
  o.facing = static_cast<int16_t>(0xC000);  // facing -x, at the net
  // The sign of moveerror picks the way he turns: positive raises the facing, negative lowers it.
  objmotion[3].moveerror = 1;
  COLStickOffNet(&o);
  float p[3];
  PKPlayerPoint(&o, ANPT_STIKHEEL, p);
  // In the frame around the point 88 behind the goal line: |x| 216, |z| 124.
  const float bx = -p[0], bz = -(p[2] - 4272.0f) + 88.0f;
  // One unit of slack is allowed inside the frame's 216 and 124. Being past either limit is enough
  // to be clear.
  EXPECT_TRUE(std::abs(bx) >= 215.0f || std::abs(bz) >= 123.0f) << bx << " " << bz;
  // Narrowing the difference to 16 bits keeps the sign of the turn right even if the facing wraps
  // past 0x8000.
  const int16_t turn = static_cast<int16_t>(o.facing - static_cast<int16_t>(0xC000));
  EXPECT_GE(turn, 0);
  EXPECT_LT(turn, 8192);
  // The other way when his move angle is negative.
  o.facing = static_cast<int16_t>(0xC000);
  objmotion[3].moveerror = -1;
  COLStickOffNet(&o);
  const int16_t back = static_cast<int16_t>(o.facing - static_cast<int16_t>(0xC000));
  EXPECT_LE(back, 0);
  EXPECT_GT(back, -8192);
  // Down on the ice nothing turns.
  o.facing = static_cast<int16_t>(0xC000);
  objsteering[3].flags33 = kSteerDown;
  COLStickOffNet(&o);
  EXPECT_EQ(v(o.facing), static_cast<int16_t>(0xC000));
}

}  // namespace
