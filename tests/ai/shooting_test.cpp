// Shooting: the start of a shot, the aim slot, the error, the power and the
// launch speed, the wind-up left alone, the fake, the screen-play shot
// onto the deflector's stick and the breakaway test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aiservices.h"
#include "ai/animtables.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/playerai.h"
#include "ai/shooting.h"
#include "ai/teamai.h"
#include "fixtures/random_seed.h"
#include "match/calltrace.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

// The draws the next calls of GMRandom will give for the ranges asked.
std::vector<int32_t> nextdraws(std::initializer_list<int32_t> ranges) {
  uint32_t s = matchstate.randomstate;
  std::vector<int32_t> out;
  for (int32_t n : ranges) {
    s = GMRandomStep(s);
    out.push_back(GMRandomDraw(s, n));
  }
  return out;
}

// The home player 2 carries the puck toward the away goal at +z, guarded
// by the away goalie (object 6) in front of it.
class Shooting : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides(false);
    shooter = &gameobjects[2];
    goalie = &gameobjects[6];
    place(*goalie, 0.0f, 4100.0f, 0x8000);
    place(*shooter, 600.0f, 3000.0f, 0);
    teamingame[0].goalie = 0;
    teamingame[1].goalie = 6;
    teamingame[0].onice = teamingame[1].onice = 6;
    teamingame[0].linestate = teamingame[1].linestate = 0;
    teamingame[0].nearest = teamingame[1].nearest = -1;
    matchstate.playflags = 0;
    matchstate.stoppagetype = 0;
    carry(*shooter);
    shooter->ratings[kRatingAccuracy] = 14;
    shooter->ratings[kRatingPower] = 10;
    AIPassWork().deflector = -1;
    matchstate.randomstate = 12345;
  }
  void TearDown() override {
    CallTraceResetState();
    MovementTest::TearDown();
  }
  static void carry(GameObject& p) {
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = static_cast<int8_t>(p.index);
    puck.x = p.x;
    puck.z = p.z + 40.0f;
  }
  void settick(int32_t ticks = 1) { tick(&animchaincells[shooter->index], ticks); }

  GameObject* shooter = nullptr;
  GameObject* goalie = nullptr;
};

// ---- the start of a shot -------------------------------------------------------------

struct StartCase {
  const char* name;
  float puckz;        // mirrored for the shooter
  int objective;      // top objective before the start
  bool far;           // rand(4) drawn
  int16_t longshot;
};

class StartShot : public Shooting, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartShot, KindLongShotAndDeflectionPlay) {
  const StartCase& c = GetParam();
  gameobjects[kPuck].z = c.puckz;
  AISetObjective(shooter, c.objective);
  const std::vector<int32_t> d = c.far ? nextdraws({4, 12}) : nextdraws({12});
  const int32_t kind = c.far && d[0] != 0 ? 2 : 0;
  const int32_t r12 = d.back();
  AIStartShot(shooter);
  EXPECT_EQ(AIShotType(), kind);
  EXPECT_EQ(AILongShotFlag(), c.longshot);
  const bool deflection = r12 * 48 + 2880 < 4272 - c.puckz;
  EXPECT_EQ(AIDeflectionPlay().flag, deflection ? 1 : 0);
  if (deflection) {
    EXPECT_EQ(AIDeflectionPlay().countdown, 150);
    EXPECT_EQ(AIDeflectionPlay().shooter, 2);
  }
  EXPECT_EQ(AITopObjective(shooter), 17);
  // Exactly the draws named, in that order.
  EXPECT_EQ(animfx::v(matchstate.randomstate), [&] {
    uint32_t s = 12345;
    for (size_t i = 0; i < d.size(); ++i) s = GMRandomStep(s);
    return s;
  }());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartShot,
                         ::testing::Values(StartCase{"CloseIn", 3800.0f, 9, false, 1},
                                           StartCase{"AtTheEdgeOfFar", 3312.0f, 9, true, 0},
                                           StartCase{"JustInsideNear", 3313.0f, 9, false, 1},
                                           StartCase{"FromCentre", 0.0f, 9, true, 0},
                                           StartCase{"FarOnABreakaway", 0.0f, 27, true, 1},
                                           StartCase{"FarFromTheBlueLine", 1000.0f, 9, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shooting, NoStartWhileAShotIsInProgress) {
  matchstate.pendingaction = kPendingShot;
  AISetObjective(shooter, 9);
  AISetShotType(0);
  const uint32_t before = matchstate.randomstate;
  AIStartShot(shooter);
  AIStartLongShot(shooter);
  EXPECT_EQ(AITopObjective(shooter), 9);
  EXPECT_EQ(AIShotType(), 0);
  EXPECT_EQ(animfx::v(matchstate.randomstate), before);
}

TEST_F(Shooting, LongShotIsASlapShotWithTheLongShotFlag) {
  gameobjects[kPuck].z = -3000.0f;  // deep in his own end: the deflection play follows
  AIStartLongShot(shooter);
  EXPECT_EQ(AIShotType(), 2);
  EXPECT_EQ(AILongShotFlag(), 1);
  EXPECT_EQ(AIDeflectionPlay().flag, 1);
  EXPECT_EQ(AITopObjective(shooter), 17);
}

// ---- the aim slot ----------------------------------------------------------------------

struct AimCase {
  const char* name;
  float puckx, puckz;  // in the frame of a shooter attacking +z
  int accuracy;
  bool attacksminus;   // the same play mirrored: shooter attacking -z
  int slot;
};

class AimSlotChoice : public Shooting, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimSlotChoice, BySideAndHeightClass) {
  const AimCase& c = GetParam();
  GameObject* s = shooter;
  GameObject* g = goalie;
  float sign = 1.0f;
  if (c.attacksminus) {
    // The away side's player 8 shoots at the home goalie in front of -z.
    s = &gameobjects[8];
    g = &gameobjects[0];
    sign = -1.0f;
    teamingame[0].goalie = 0;
    place(*g, 0.0f, -4100.0f, 0);
  }
  s->ratings[kRatingAccuracy] = static_cast<uint8_t>(c.accuracy);
  place(*s, sign * c.puckx, sign * (c.puckz - 40.0f), 0);
  gameobjects[kPuck].carrier = static_cast<int8_t>(s->index);
  gameobjects[kPuck].x = sign * c.puckx;
  gameobjects[kPuck].z = sign * c.puckz;
  AIChooseAimSlot(s);
  EXPECT_EQ(animfx::v(matchstate.passaim), c.slot);
}

// Seen from a goalie at (0, 4100): a puck at (600, 3000) is nearer in angle
// to the far post's line (A = 2), one at (-600, 3000) to the near one
// (A = 0); within 1441 the class C is 2, to 2161 it is 1, beyond 0; a
// weaker accuracy lowers it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AimSlotChoice,
    ::testing::Values(AimCase{"RightCloseAccurate", 600, 3000, 14, false, 1},
                      AimCase{"RightCloseMiddling", 600, 3000, 10, false, 2},
                      AimCase{"RightCloseWeak", 600, 3000, 5, false, 3},
                      AimCase{"LeftCloseAccurate", -600, 3000, 14, false, 7},
                      AimCase{"LeftCloseWeak", -600, 3000, 5, false, 5},
                      AimCase{"RightMiddleDistance", 600, 2300, 14, false, 2},
                      AimCase{"RightFar", 600, 1500, 14, false, 3},
                      AimCase{"MirroredRightClose", 600, 3000, 14, true, 7},
                      AimCase{"MirroredLeftClose", -600, 3000, 14, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shooting, GoalieDownRaisesTheShot) {
  PAPlayAnim(goalie, 1801, 0, 1.0f, 0, 0, 1);
  ASSERT_EQ(movement::headid(goalie), 1801);
  shooter->ratings[kRatingAccuracy] = 14;
  place(*shooter, 600.0f, 1460.0f, 0);  // far: C would be 0
  carry(*shooter);
  AIChooseAimSlot(shooter);
  EXPECT_EQ(animfx::v(matchstate.passaim), 1);  // A = 2, D = 2
  shooter->ratings[kRatingAccuracy] = 11;
  AIChooseAimSlot(shooter);
  EXPECT_EQ(animfx::v(matchstate.passaim), 2);  // D = 1
}

// An empty net, or a goalie out of his net: the middle of the net, and the
// release adds no error.
struct OpenNetCase {
  const char* name;
  int16_t linestate;
  float goaliex;
};

class OpenNet : public Shooting, public ::testing::WithParamInterface<OpenNetCase> {};

TEST_P(OpenNet, MiddleSlotWithoutError) {
  const OpenNetCase& c = GetParam();
  teamingame[1].linestate = c.linestate;
  place(*goalie, c.goaliex, 4100.0f, 0x8000);
  shooter->ratings[kRatingAccuracy] = 0;  // the widest error there is
  AISetShotType(2);
  AIStartWindUp(shooter);
  matchstate.passpower = 100;
  AIReleaseShot(shooter);
  EXPECT_EQ(animfx::v(matchstate.passaim), 8);
  EXPECT_EQ(ACTAimX(), 0);
  EXPECT_EQ(ACTAimHeight(), 90);
  EXPECT_EQ(ACTAimZ(), 4272);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenNet,
                         ::testing::Values(OpenNetCase{"GoaliePulled", static_cast<int16_t>(0xFF00), 0.0f},
                                           OpenNetCase{"GoalieWideRight", 0, 241.0f},
                                           OpenNetCase{"GoalieWideLeft", 0, -300.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- error, power and launch speed --------------------------------------------------

struct PowerCase {
  const char* name;
  int32_t count;
  bool deflection;
  int kind;
  int rating;
  int skill;
  int16_t power;
  float speed;
};

class ShotPower : public ::testing::TestWithParam<PowerCase> {};

TEST_P(ShotPower, ScaledPowerAndLaunchSpeed) {
  const PowerCase& c = GetParam();
  const int16_t p = AIShotPower(c.count, c.deflection, c.kind, c.rating);
  EXPECT_EQ(p, c.power);
  EXPECT_FLOAT_EQ(AIShotLaunchSpeed(p, c.deflection, c.skill), c.speed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShotPower,
    ::testing::Values(PowerCase{"FullSlapStrongCapped", 128, false, 2, 15, 0, 78, 200.0f},
                      PowerCase{"FullWristStrong", 128, false, 0, 15, 0, 36, 166.0f},
                      PowerCase{"FullWristStrongSkill2", 128, false, 0, 15, 2, 36, 186.0f},
                      PowerCase{"FullWristStrongSkill1", 128, false, 0, 15, 1, 36, 176.0f},
                      PowerCase{"QuickSlapMiddling", 30, false, 2, 10, 1, 21, 161.0f},
                      PowerCase{"WristOddRatingHalvedDown", 30, false, 0, 9, 0, 8, 138.0f},
                      PowerCase{"DeflectionNoBonusNoSkill", 40, true, 2, 12, 2, 15, 120.0f},
                      PowerCase{"NoPowerRating", 128, false, 2, 0, 0, 0, 130.0f},
                      PowerCase{"SkillAboveTwoCountsAsTwo", 10, false, 0, 8, 5, 6, 156.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The release through to the puck's steering speed and the aim point: the
// error is rand(2e) - e, quartered (floor) on the power play and again for
// a computer shooter at skill 2; the height takes it within -48..48.
struct ErrorCase {
  const char* name;
  int accuracy;
  int kind;
  int ownonice, otheronice;
  int skill;
  int shift;  // how far the error is shifted right
};

class ShotError : public Shooting, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ShotError, AimPointAndSpeed) {
  const ErrorCase& c = GetParam();
  shooter->ratings[kRatingAccuracy] = static_cast<uint8_t>(c.accuracy);
  teamingame[0].onice = static_cast<int16_t>(c.ownonice);
  teamingame[1].onice = static_cast<int16_t>(c.otheronice);
  rulesoptions = static_cast<uint32_t>(c.skill) << 25;
  AISetShotType(c.kind);
  AIStartWindUp(shooter);
  ASSERT_EQ(movement::kindof(movement::headid(shooter)), 23);
  matchstate.passpower = 100;
  AIChooseAimSlot(shooter);
  const int slot = matchstate.passaim;
  int32_t e = 20 - c.accuracy;
  if (c.kind == 2) e *= 2;
  if (movement::inlist(movement::headid(shooter), {265, 267, 301})) e *= 2;
  const int32_t r = nextdraws({2 * e})[0];
  const int32_t m = (r - e) >> c.shift;
  AIReleaseShot(shooter);
  EXPECT_EQ(animfx::v(matchstate.passaim), slot);
  EXPECT_EQ(ACTAimX(), AimSlotTable[static_cast<size_t>(slot)].x + m);
  EXPECT_EQ(ACTAimHeight(), std::max(0, AimSlotTable[static_cast<size_t>(slot)].height + std::clamp(m, -48, 48)));
  const int16_t power = AIShotPower(100, false, c.kind, 10);
  EXPECT_EQ(animfx::v(matchstate.passpower), power);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[kPuck].aiwork20), AIShotLaunchSpeed(power, false, c.skill));
  EXPECT_EQ(matchstate.pendingaction & kPendingShot, 0);
  EXPECT_EQ(animfx::v(matchstate.passreceiver), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShotError,
                         ::testing::Values(ErrorCase{"EvenStrengthWrist", 12, 0, 6, 6, 0, 0},
                                           ErrorCase{"EvenStrengthSlapWeak", 2, 2, 6, 6, 0, 0},
                                           ErrorCase{"PowerPlay", 4, 2, 6, 5, 0, 2},
                                           ErrorCase{"PowerPlaySkill2", 4, 2, 6, 4, 2, 4},
                                           ErrorCase{"ShortHandedNoShift", 4, 2, 5, 6, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the wind-up ------------------------------------------------------------------------

// A human shooter who neither releases nor cancels: the shot goes by itself
// on the tick after the count has reached 126 (the count is then 128).
TEST_F(Shooting, AWindUpLeftAloneReleasesAt126) {
  shooter->flags1 |= kObjHuman;
  AISetShotType(2);
  AIStartWindUp(shooter);
  ASSERT_TRUE(AIShotInProgress());
  shooter->arrival = 122;
  AIShotTick(shooter, 0);
  AIShotTick(shooter, 0);
  EXPECT_TRUE(AIShotInProgress()) << "the count was 124 before this tick";
  EXPECT_EQ(animfx::v(shooter->arrival), 126);
  AIShotTick(shooter, 0);
  EXPECT_FALSE(AIShotInProgress());
  EXPECT_EQ(animfx::v(shooter->arrival), 128);
  EXPECT_EQ(animfx::v(matchstate.passpower), AIShotPower(128, false, 2, 10));
}

// The shoot objective releases at the first frame of the release window.
TEST_F(Shooting, ObjectiveReleasesAtTheWindow) {
  AISetShotType(2);
  matchstate.work244[0] = 0;
  AISetObjective(shooter, 4);
  AIPushObjective(shooter, 17);
  AIObjShoot(shooter);  // entered: the wind-up starts
  ASSERT_TRUE(AIShotInProgress());
  const int32_t id = movement::headid(shooter);
  int32_t first = 0, last = 0;
  ACTShotReleaseFrames(id, &first, &last);
  ASSERT_GT(first, 0);
  int ticks = 0;
  int32_t framewhenreleased = -1;
  while (AIShotInProgress() && ticks < 200) {
    settick();
    const ANIMSTAT* head = movement::headof(shooter);
    framewhenreleased = head ? head->frame : -1;
    AIObjShoot(shooter);
    ++ticks;
  }
  EXPECT_EQ(framewhenreleased, first);
  EXPECT_LT(animfx::v(shooter->arrival), 128);
  EXPECT_EQ(AITopObjective(shooter), 4) << "the objective popped";
}

// With an opponent close by and the rand(20) draw at 0, the shooter fakes:
// the fake counter is 300, the wind-up is cancelled, the commentary notes
// it, and the next tick the objective ends.
TEST_F(Shooting, AFake) {
  calltraceon = true;
  AISetShotType(2);
  AISetObjective(shooter, 4);
  AIPushObjective(shooter, 17);
  AIObjShoot(shooter);
  ASSERT_TRUE(AIShotInProgress());
  teamingame[1].nearest = 7;
  teamingame[1].nearestqdist = 479;
  matchstate.randomstate = testutil::seedfor(20, 0);
  settick();
  AIObjShoot(shooter);
  EXPECT_EQ(AIFakeCounter(shooter), 300);
  EXPECT_NE(AIShotRequests(shooter) & kShotCancelRequest, 0);
  EXPECT_FALSE(AIShotInProgress());
  const auto& t = calltrace();
  EXPECT_NE(std::find(t.begin(), t.end(), "EVSlapShotCall 2"), t.end());
  settick();
  AIObjShoot(shooter);
  EXPECT_EQ(AITopObjective(shooter), 4);
  EXPECT_EQ(AIFakeCounter(shooter), 300) << "the counter only runs while the shot does";
}

TEST_F(Shooting, NoFakeWithTheNearestOpponentFar) {
  AISetShotType(2);
  AISetObjective(shooter, 17);
  AIObjShoot(shooter);
  teamingame[1].nearest = 7;
  teamingame[1].nearestqdist = 480;
  const uint32_t before = matchstate.randomstate;
  settick();
  AIObjShoot(shooter);
  EXPECT_EQ(AIFakeCounter(shooter), 0);
  EXPECT_TRUE(AIShotInProgress());
  EXPECT_EQ(animfx::v(matchstate.randomstate), before) << "no rand(20) when nobody is near";
}

// A wind-up whose animation is no longer a wind-up ends the shot at once.
TEST_F(Shooting, TickWithoutAWindUpAnimationEndsTheShot) {
  matchstate.pendingaction = kPendingShot;
  shooter->arrival = 10;
  AIShotTick(shooter, -1);
  EXPECT_FALSE(AIShotInProgress());
  EXPECT_EQ(animfx::v(shooter->arrival), 10);
}

// The one-timer call at a count of exactly 24 for a computer slap shot
// without a long-shot flag or deflection play.
TEST_F(Shooting, OneTimerCallAtTwentyFour) {
  calltraceon = true;
  AISetShotType(2);
  AIStartWindUp(shooter);
  AIDeflectionPlay().flag = 0;
  matchstate.work244[0] = 0;
  shooter->arrival = 22;
  AIShotTick(shooter, -1);
  const auto& t = calltrace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "EVOneTimerCall 2"), 1);
  AIShotTick(shooter, -1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "EVOneTimerCall 2"), 1);
}

// ---- the screen play ------------------------------------------------------------------

TEST_F(Shooting, AScreenPlayShotAimsAtTheDeflectorsStick) {
  GameObject& d = gameobjects[4];
  place(d, 100.0f, 3900.0f, 0x8000);
  d.vx = 3.7f;
  PassWork& pw = AIPassWork();
  pw.screenstate = 3;
  pw.screenpasser = 2;
  pw.deflector = 4;
  AISetShotType(0);
  AIStartWindUp(shooter);
  matchstate.passpower = 60;
  AIReleaseShot(shooter);
  float stick[3] = {0, 0, 0};
  PKPlayerPoint(&d, ANPT_STIKHEEL, stick);
  EXPECT_EQ(animfx::v(pw.screenstate), 4);
  EXPECT_EQ(animfx::v(pw.screencountdown), 60);
  EXPECT_EQ(ACTAimX(), static_cast<int32_t>(stick[0]) + 3);
  EXPECT_EQ(ACTAimHeight(), 0);
  EXPECT_EQ(ACTAimZ(), static_cast<int32_t>(stick[2]));
}

TEST_F(Shooting, AScreenPlayWithADeflectorOutsideThePlayersAimsAtTheGoal) {
  PassWork& pw = AIPassWork();
  pw.screenstate = 3;
  pw.screenpasser = 2;
  pw.deflector = 40;
  teamingame[1].linestate = static_cast<int16_t>(0xFF00);  // empty net: no error
  AIStartWindUp(shooter);
  matchstate.passpower = 60;
  AIReleaseShot(shooter);
  EXPECT_EQ(ACTAimX(), 0);
  EXPECT_EQ(ACTAimHeight(), 90);
  EXPECT_EQ(ACTAimZ(), 4272);
}

// ---- the breakaway test -----------------------------------------------------------------

struct BreakawayCase {
  const char* name;
  float carrierz;
  float rearmostz;
  int carrier;  // -1 loose
  bool stopped;
  bool penaltyshot;
  int result;
};

class Breakaway : public Shooting, public ::testing::WithParamInterface<BreakawayCase> {};

TEST_P(Breakaway, Result) {
  const BreakawayCase& c = GetParam();
  place(*shooter, 0.0f, c.carrierz - 40.0f, 0);
  carry(*shooter);
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier);
  place(gameobjects[7], 0.0f, c.rearmostz, 0x8000);
  teamanalysis.rearmost[1] = 7;
  matchstate.playflags = c.stopped ? kPlayStopped : 0;
  matchstate.penshotlive = c.penaltyshot ? 1 : 0;
  matchstate.breakaway = 0;
  EXPECT_EQ(AIBreakawayTest(), c.result);
  EXPECT_EQ(animfx::v(matchstate.breakaway), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Breakaway,
                         ::testing::Values(BreakawayCase{"BeyondTheLastDefender", 2500, 2000, 2, false, false, 1},
                                           BreakawayCase{"BehindTheLastDefender", 2500, 3000, 2, false, false, 0},
                                           BreakawayCase{"InTheNeutralZone", 1412, 0, 2, false, false, 0},
                                           BreakawayCase{"LoosePuck", 2500, 2000, -1, false, false, 0},
                                           BreakawayCase{"PlayStopped", 2500, 2000, 2, true, false, 0},
                                           BreakawayCase{"PenaltyShot", 2500, 2000, 2, false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
