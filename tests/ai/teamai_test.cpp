// The team AI: the play calls, the shooting area and the shot lane, the
// rearmost, most advanced and weak-side skaters, the set plays' timers and
// the record's clamped readings.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/objectives.h"
#include "ai/playerai.h"
#include "ai/teamai.h"
#include "rink_fixture.h"

namespace {

using rinkfx::put;
using rinkfx::RinkTest;
using rinkfx::v;

// The tests share one pattern: put places objects on the rink, carry hands one of them the puck, a
// single think or tick runs the team code, and the global records are then read back. Objects 0 to
// 5 are the home side attacking +z and 6 to 11 the away side attacking -z.
class TeamAITest : public RinkTest {};

// ---- play calls --------------------------------------------------------------------------

TEST_F(TeamAITest, TwoOnOneNamesTheOtherAttackerAsTheCarriersReceiver) {
  put(gameobjects[3], 0.0f, 0.0f);
  put(gameobjects[4], 500.0f, 200.0f);
  put(gameobjects[7], 300.0f, 600.0f);  // the lone defender
  carry(3);
  // Starting from -1 shows whether a reaction wrote the receiver. The mate's reaction has to be
  // tried before the carrier's, because the carrier's leaves 4 behind.
  ACTShotRecord().receiver = -1;
  AITeamThink();
  const TeamAIRecord& rec = AITeamRecord(0);
  EXPECT_EQ(rec.playcall, kPlayTwoOnOne);
  EXPECT_EQ(rec.playarg[0], 3);
  EXPECT_EQ(rec.playarg[1], 4);
  EXPECT_EQ(rec.playarg[2], 7);
  EXPECT_EQ(AITeamRecord(1).playcall, 0);  // only the side with the puck calls
  AITeamPlayReact(&gameobjects[4]);
  EXPECT_EQ(v(ACTShotRecord().receiver), -1);
  AITeamPlayReact(&gameobjects[3]);
  EXPECT_EQ(v(ACTShotRecord().receiver), 4);
}

TEST_F(TeamAITest, NoTwoOnOneWhenAThirdAttackerIsNearTheDefender) {
  put(gameobjects[3], 0.0f, 0.0f);
  put(gameobjects[4], 500.0f, 200.0f);
  // Object 5 stands about 671 units from the defender but about 1273 from the carrier. It is the
  // only change from the two-on-one layout above, and it is enough to stop the call.
  put(gameobjects[5], 900.0f, 900.0f);
  put(gameobjects[7], 300.0f, 600.0f);
  carry(3);
  AITeamThink();
  EXPECT_EQ(AITeamRecord(0).playcall, 0);
}

TEST_F(TeamAITest, DoubleTeamMakesTheCarrierDecideAndPass) {
  put(gameobjects[3], 0.0f, 0.0f);
  put(gameobjects[7], 300.0f, 300.0f);
  put(gameobjects[8], -300.0f, 300.0f);
  carry(3);
  AISetObjective(&gameobjects[3], kObjPuckC);
  // The work value starts nonzero and the forced pass at 0, the opposite of what is expected at
  // the end, so neither check can pass on untouched state.
  gameobjects[3].objwork1 = 40;
  ACTShotRecord().forcedpass = 0;
  AITeamThink();
  const TeamAIRecord& rec = AITeamRecord(0);
  EXPECT_EQ(rec.playcall, kPlayDoubleTeam);
  EXPECT_EQ(rec.playarg[0], 3);
  EXPECT_EQ(rec.playarg[1], 7);
  EXPECT_EQ(rec.playarg[2], 8);
  AITeamPlayReact(&gameobjects[3]);
  EXPECT_EQ(v(gameobjects[3].objwork1), 0);
  EXPECT_EQ(ACTShotRecord().forcedpass, 1);
}

TEST_F(TeamAITest, NoDoubleTeamWhenAMateIsNearADefender) {
  put(gameobjects[3], 0.0f, 0.0f);
  put(gameobjects[7], 300.0f, 300.0f);
  put(gameobjects[8], -300.0f, 300.0f);
  // The offset from object 8 is 600 by 500, about 781 units, while the carrier is about 1204 away.
  put(gameobjects[4], -900.0f, 800.0f);  // within 960 of object 8, not of the carrier
  carry(3);
  AITeamThink();
  EXPECT_EQ(AITeamRecord(0).playcall, 0);
}

TEST_F(TeamAITest, TheRefereesPuckIsNoCarrier) {
  // This spot counts as shooting area in the table below, so the zero expected here comes from who
  // holds the puck, not from where the skater stands.
  put(gameobjects[3], 0.0f, 3400.0f);
  put(gameobjects[7], 300.0f, 300.0f);
  carry(kReferee);
  AITeamThink();
  AIDeflectionPlayTick();
  EXPECT_EQ(AITeamRecord(0).playcall, 0);
  EXPECT_EQ(AITeamRecord(1).playcall, 0);
  EXPECT_EQ(teamanalysis.shootingarea, 0);
  EXPECT_EQ(teamanalysis.shotlane, 0);
  EXPECT_EQ(teamanalysis.weakside, -1);
}

// ---- shooting area and lane --------------------------------------------------------------

struct AreaCase {
  // The z is written as for a side attacking +z; the test negates it for the other side and leaves
  // x alone.
  const char* name;
  float x, mirroredz;
  int32_t want;
};

class ShootingAreaTest : public TeamAITest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(ShootingAreaTest, BothDirections) {
  const AreaCase c = GetParam();
  GameObject& home = gameobjects[3];  // attacks +z
  GameObject& away = gameobjects[9];  // attacks -z
  put(home, c.x, c.mirroredz);
  put(away, c.x, -c.mirroredz);
  EXPECT_EQ(AIInShootingArea(&home), c.want);
  EXPECT_EQ(AIInShootingArea(&away), c.want);
}

// Rows sit in pairs on either side of a limit: at z 3000 an x of 1055 counts and 1056 does not,
// and a z of 2353 counts while 2352 is too shallow. The area narrows toward the goal, since at z
// 4000 an x of 400 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Slots, ShootingAreaTest,
    ::testing::Values(AreaCase{"deadcentre", 0.0f, 3400.0f, 1}, AreaCase{"deadcentreclose", 0.0f, 4200.0f, 1},
                      AreaCase{"leftofaxis", -300.0f, 4000.0f, 1}, AreaCase{"rightofaxis", 300.0f, 4000.0f, 1},
                      AreaCase{"wideleft", -400.0f, 4000.0f, 0}, AreaCase{"wideright", 400.0f, 4000.0f, 0},
                      AreaCase{"goalline", 0.0f, 4272.0f, 0}, AreaCase{"slotedge", 1055.0f, 3000.0f, 1},
                      AreaCase{"slotoutside", 1056.0f, 3000.0f, 0}, AreaCase{"slotleft", -1055.0f, 2353.0f, 1},
                      AreaCase{"tooshallow", 0.0f, 2352.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TeamAITest, ShotLaneIsOpenWithOnlyTheGoalieInIt) {
  put(gameobjects[3], 0.0f, 3000.0f);
  put(gameobjects[6], 0.0f, 4200.0f);  // the away goalie straight ahead
  // The away skaters go far behind the shooter, at z -2000 against his 3000, so that only the
  // goalie is ahead of him.
  for (int n = 7; n < 12; ++n) put(gameobjects[n], 1800.0f, -2000.0f);
  carry(3);
  AITeamThink();
  EXPECT_EQ(teamanalysis.shotlane, 1);
  EXPECT_EQ(teamanalysis.shootingarea, 1);
  // Seen from the shooter this is 100 across and 600 ahead, close to the straight line at the
  // goal.
  put(gameobjects[8], 100.0f, 3600.0f);  // a skater in the lane
  AITeamThink();
  EXPECT_EQ(teamanalysis.shotlane, 0);
  put(gameobjects[8], 1500.0f, 3000.0f);  // beside him, another octant
  AITeamThink();
  EXPECT_EQ(teamanalysis.shotlane, 1);
}

TEST_F(TeamAITest, LooseReadsNoLaneAndTheBlockFlagClears) {
  // Nobody is given the puck here, so a skater standing in the shooting area must still leave both
  // readings at 0.
  put(gameobjects[3], 0.0f, 3400.0f);
  teamanalysis.blockflag = 1;
  AITeamThink();
  EXPECT_EQ(teamanalysis.shotlane, 0);
  EXPECT_EQ(teamanalysis.shootingarea, 0);
  EXPECT_EQ(teamanalysis.blockflag, 0);
}

// ---- rearmost, most advanced, weak side --------------------------------------------------

TEST_F(TeamAITest, RearmostAndMostAdvancedWithTheProjection) {
  // The goalie has the lowest z of all, so a search that included him would report 0 as the
  // rearmost instead of 1.
  const float zs[6] = {-4100.0f, -2000.0f, -1000.0f, 500.0f, 1500.0f, 2500.0f};
  for (int n = 0; n < 6; ++n) put(gameobjects[n], 0.0f, zs[n]);
  AIDeflectionPlayTick();
  EXPECT_EQ(teamanalysis.rearmost[0], 1);  // the goalie is no skater
  EXPECT_EQ(teamanalysis.mostadvanced[0], 5);
  EXPECT_EQ(teamanalysis.advancedz[0], 2500.0f);
  // Skating toward the goal he attacks, he counts 32 ticks ahead.
  gameobjects[4].ivz = 1200 * 2048;
  // The speed is 16.16 fixed point: 1200 * 2048 over 32 ticks is 1200 units, so object 4 counts as
  // 1500 + 1200 = 2700 and passes object 5 at 2500.
  AIDeflectionPlayTick();
  EXPECT_EQ(teamanalysis.mostadvanced[0], 4);
  EXPECT_EQ(teamanalysis.advancedz[0], 2700.0f);
  // The away side attacks -z: its most advanced has the smallest z.
  put(gameobjects[9], 0.0f, -3500.0f);
  AIDeflectionPlayTick();
  EXPECT_EQ(teamanalysis.mostadvanced[1], 9);
  EXPECT_EQ(teamanalysis.advancedz[1], -3500.0f);
  // Leaving players are passed over.
  gameobjects[9].flags2 = 0x04;
  AIDeflectionPlayTick();
  EXPECT_NE(teamanalysis.mostadvanced[1], 9);
}

// The digits in the field names are the object numbers of the mates being placed; a want of -1
// means no weak-side mate.
struct WeakCase {
  const char* name;
  float x2, z2, x4, z4, x5, z5;
  int want;
};

class WeakSideTest : public TeamAITest, public ::testing::WithParamInterface<WeakCase> {};

TEST_P(WeakSideTest, Mate) {
  const WeakCase c = GetParam();
  // The carrier is on the negative x side, so only mates with positive x are across from him.
  // Object 1 at -800 is never a candidate.
  put(gameobjects[3], -500.0f, 0.0f);
  put(gameobjects[1], -800.0f, -2000.0f);
  put(gameobjects[2], c.x2, c.z2);
  put(gameobjects[4], c.x4, c.z4);
  put(gameobjects[5], c.x5, c.z5);
  carry(3);
  AIDeflectionPlayTick();
  EXPECT_EQ(teamanalysis.weakside, c.want);
}

// Mates are taken in object order. In the second row object 4 at z 3000 gives way to object 5 at
// 2000, but in the third object 4 at 1500 is kept over the deeper object 5 at 2500.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeakSideTest,
    ::testing::Values(WeakCase{"firstfoundstays", 300, -1000, 600, 1500, 900, 2500, 2},
                      WeakCase{"laterinzonenearerblueline", -300, -1000, 600, 3000, 900, 2000, 5},
                      WeakCase{"laterdeeperdoesnotreplace", -300, -1000, 600, 1500, 900, 2500, 4},
                      WeakCase{"nomatesacross", -300, -1000, -600, 1500, -900, 2500, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- set plays ---------------------------------------------------------------------------

TEST_F(TeamAITest, DeflectionPlayRunsOutOrEndsWithALoosePuckFollowed) {
  DeflectionPlay& dp = AIDeflectionPlay();
  dp.flag = 1;
  dp.follow = 0;
  // A countdown of 1 lasts two ticks: the first brings it to 0 with the flag still set, and the
  // second clears the flag.
  dp.countdown = 1;
  carry(3);
  AIDeflectionPlayTick();
  EXPECT_EQ(v(dp.flag), 1);
  EXPECT_EQ(v(dp.countdown), 0);
  AIDeflectionPlayTick();
  EXPECT_EQ(v(dp.flag), 0);
  dp.flag = 1;
  dp.follow = 1;
  // With 100 ticks left the countdown cannot be what ends the play, so the loose puck must be.
  dp.countdown = 100;
  carry(-1);
  AIDeflectionPlayTick();
  EXPECT_EQ(v(dp.flag), 0);
  EXPECT_EQ(v(dp.follow), 0);
}

TEST_F(TeamAITest, ScreenPlayDeflectorTakesHisSpotThenIsInPlace) {
  PassWork& pw = AIPassWork();
  put(gameobjects[3], -400.0f, 3000.0f);  // nearest the +z goal line's centre
  put(gameobjects[1], 0.0f, 1500.0f);
  carry(1);
  pw.screenstate = 2;
  pw.screenpasser = 1;
  // This must run before AIObjDeflector, as it records the deflector and gives him the objective
  // that the later calls carry out.
  AIChooseDeflector(0);
  EXPECT_EQ(v(pw.deflector), 3);
  GameObject& d = gameobjects[3];
  EXPECT_EQ(AITopObjective(&d), kObjDeflectorCode);
  AIObjDeflector(&d);
  EXPECT_EQ(v(pw.spotx), -576);
  EXPECT_EQ(v(pw.spotz), 4080);
  EXPECT_EQ(v(objsteering[3].tx), -576);
  EXPECT_EQ(v(objsteering[3].headingtarget), 0x4000);
  // Placed is already 1 while he is still far from the spot and the state is still 2, so it does
  // not mean that he has arrived.
  EXPECT_EQ(v(pw.placed), 1);
  EXPECT_EQ(v(pw.screenstate), 2);
  // He is 76 by 80 units off the spot, so being near it with the right facing is enough; an exact
  // match is not needed.
  put(d, -500.0f, 4000.0f);
  d.facing = 0x4000;
  AIObjDeflector(&d);
  EXPECT_EQ(v(pw.screenstate), 3);
  EXPECT_EQ(v(pw.screencountdown), 60);
  // Another carrier ends the play.
  carry(4);
  AIObjDeflector(&d);
  EXPECT_EQ(v(pw.screenstate), 0);
  EXPECT_NE(AITopObjective(&d), kObjDeflectorCode);
}

TEST_F(TeamAITest, ScreenShotCheckWindsUpUntilTheCountdownRunsOut) {
  PassWork& pw = AIPassWork();
  pw.screenstate = 3;
  pw.screenpasser = 1;
  pw.screencountdown = 1;
  AIScreenShotCheck(&gameobjects[1]);
  EXPECT_EQ(v(pw.screenstate), 3);
  AIScreenShotCheck(&gameobjects[1]);
  EXPECT_EQ(v(pw.screenstate), 0);
  pw.screenstate = 3;
  AIScreenShotCheck(&gameobjects[2]);  // not the passer
  EXPECT_EQ(v(pw.screenstate), 0);
}

// ---- record --------------------------------------------------------------------------------

TEST_F(TeamAITest, LevelsClampAndStrategiesWrap) {
  TeamAIRecord& r = AITeamRecord(1);
  r.shootlevel = 0;
  r.checklevel = 7;
  // Strategies wrap within four values, so 5 becomes 1 and -1 becomes 3. A plain C++ remainder
  // would leave -1 negative.
  r.offence = 5;
  r.defence = -1;
  EXPECT_EQ(AIShootingLevel(1), 1);
  EXPECT_EQ(AICheckingLevel(1), 5);
  EXPECT_EQ(AIOffenceStrategy(1), 1);
  EXPECT_EQ(AIDefenceStrategy(1), 3);
}

TEST_F(TeamAITest, RoleMapFollowsActingPositionsOnTheIce) {
  gameobjects[9].position = -1;  // the away LW off the ice
  // Objects 2 and 5 trade acting positions, and the map, indexed by acting position, must name the
  // player now filling each one.
  gameobjects[2].acting = 5;
  gameobjects[5].acting = 2;
  AITeamThink();
  EXPECT_EQ(AITeamRecord(0).rolemap[2], 5);
  EXPECT_EQ(AITeamRecord(0).rolemap[5], 2);
  // 255 marks a position that nobody on the ice fills; object 9 is the away side's index 3.
  EXPECT_EQ(AITeamRecord(1).rolemap[3], 255);
  EXPECT_EQ(v(AITeamRecord(1).team), 1);
}

}  // namespace
