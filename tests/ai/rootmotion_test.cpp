// Animation-driven motion: the root step of the frame, the motion category
// dispatch, the speed rules and the physics step; and the skating formulas.
#include <cmath>
#include <string>
#include <vector>

#include "ai/animcallbacks.h"
#include "ai/goaliestate.h"
#include "ai/rootmotion.h"
#include "ai/skating.h"
#include "match/matchparts.h"
#include "match/reactions.h"
#include "player_fixture.h"
#include "sound/audio_testseam.h"

namespace animfx {
namespace {

// Category "puckh" entry c (1..30) has motion category c; entry 31 is a
// kind-43 animation of category 19. Every frame steps 8, turns 10/1024 of
// a turn and heads 0.
std::vector<Entry> motionbank() {
  std::vector<Entry> e;
  // Builds 61 entries, so an entry's index equals its motion category up to 30. The rest get
  // category 0, apart from entry 31, which is changed after the loop.
  for (int c = 0; c < 61; ++c) {
    Entry x = countingentry("m", 30, 6, kAnimDescLoops);
    // Every frame gets the same motion, so expected values do not depend on which frame is
    // current.
    for (Frame& f : x.frames) {
      f.step = 8;
      f.turn = 10;
      f.direction = 0;
    }
    x.motion = static_cast<uint8_t>(c <= 30 ? c : 0);
    e.push_back(x);
  }
  // Entries 19 and 31 share category 19 and differ only in kind, which lets the dispatch table
  // test the kind check on its own.
  e[31].motion = 19;
  return e;
}

// The index in the bank doubles as the category for 1 to 30; 31 is the special entry and does not
// mean a category 31.
constexpr int32_t motionid(int32_t category) { return ANMakeId(ANCAT_PUCKH, category); }

// Sets up player 2 as a skater at the origin with a target 2000 straight ahead, and an animation
// bank in which each motion category can be played by number.
class Motion : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    banks.install(ANCAT_PUCKH, motionbank());
    // The kind sits in the global info table rather than in the bank entry, so it has to be
    // patched there.
    AnimInfoTable[static_cast<size_t>(ANGlobalIndex(motionid(31)))].kind = 43;
    makepool(62);
    // The models belong to the fixture and the global table only points at them, so they live as
    // long as the test does.
    for (int n = 0; n < kNumAnimated; ++n) playermodels[n] = &models[n];
    LUInitObjects();
    o = &gameobjects[2];
    // Any position other than 0 makes him a skater; the goalie cases set it to 0 themselves.
    o->position = 3;
    o->x = 0.0f;
    o->z = 0.0f;
    o->ratings[2] = 10;
    objsteering[2].tx = 0;
    objsteering[2].tz = 2000;
    // The referee and the puck out of the way, the puck on the ice.
    gameobjects[kReferee].x = 1500.0f;
    gameobjects[kReferee].z = 3000.0f;
    gameobjects[kPuck].y = 0.0f;
    gameobjects[kPuck].vy = 0.0f;
  }
  // Starts an animation directly on player 2's chain, passing over the player-level play routine.
  // Call it before changing the animation state, which a new play replaces.
  void play(int32_t id, float timefactor = 1.0f) {
    // The request is a global, so it is emptied first to keep fields of an earlier play out of
    // this one.
    animrequest = AnimRequest{};
    animrequest.animid = id;
    animrequest.object = o;
    animrequest.descriptor = ANDescriptor(id);
    animrequest.timefactor = timefactor;
    animrequest.flags = 0x0020;
    ANPlay(&animchaincells[2], &animrequest);
    // The motion record keeps its own copy of the factor, and both must agree for the root step to
    // match the pace at which the frames play.
    objmotion[2].timefactor = timefactor;
  }

  PlayerModel models[kNumAnimated];
  GameObject* o = nullptr;
};

TEST_F(Motion, TimeFactorTwoHalvesTheTurnAndKeepsTheSpeed) {
  play(motionid(11), 2.0f);  // category 11: the frame as it is
  AnimRootStep step;
  PARootFromFrame(ANState(animchaincells[2]), &step);
  EXPECT_EQ(step.turn, 320);  // 10 x 64 / 2
  // Only the turn is divided by the factor; the frame's step of 8 comes through as speed 8.
  EXPECT_FLOAT_EQ(step.speed, 8.0f);
  // Over four ticks the animation plays two frames and turns as far as they do.
  for (int t = 0; t < 4; ++t) {
    // The clock has to move before the chain, which advances by it, and the root motion comes last
    // so that it reads the frame now showing.
    ANAdvanceClock(kAnimUnitsPerTick);
    ANAdvanceChain(&animchaincells[2]);
    PAApplyRootMotion(o);
  }
  // Four ticks of 320 make 1280, the same as the two frames played at 640 each. Without the
  // halving he would turn twice as far as the animation shows.
  EXPECT_EQ(v(o->facing), 4 * 320);
  EXPECT_EQ(ANState(animchaincells[2])->frame, 2);
}

TEST_F(Motion, MirroredFrameTurnsTheOtherWay) {
  play(motionid(11));
  ANSetFlags(ANState(animchaincells[2]), kAnimMirrored);
  AnimRootStep step;
  PARootFromFrame(ANState(animchaincells[2]), &step);
  // At factor 1 the turn is the full 10 x 64 = 640, with the sign reversed by the mirror flag.
  EXPECT_EQ(step.turn, -640);
}

// The speed before the step and the one wanted after it; the animation itself asks for 50 in every
// case.
struct CapCase {
  const char* name;
  bool stopped;
  float current;
  float want;
};
class SpeedCap : public Motion, public ::testing::WithParamInterface<CapCase> {};

TEST_P(SpeedCap, WhilePlayIsStopped) {
  const CapCase& c = GetParam();
  // Skill 0, speed rating 10, free skating at approach speed 0: the
  // throttle speed (6.4 + 42.4 - 8) x 0.5 = 20.4.
  ASSERT_NEAR(PAMaxSpeed(o), 20.4f, 1e-4f);
  if (c.stopped) matchstate.playflags |= kPlayStopped;
  o->speed = c.current;
  // Far above the maximum, so the limit must act in every case.
  AnimRootStep step{0, 0, 50.0f};
  PAApplySpeedTurn(o, &step);
  EXPECT_NEAR(v(o->speed), c.want, 1e-4f);
}

// While play runs, 50 is cut to 20.4. While it is stopped he keeps his current speed instead,
// whether that is 10, below the maximum, or 30, above it.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedCap,
                         ::testing::Values(CapCase{"RunningCutsToTheMaximum", false, 10.0f, 20.4f},
                                           CapCase{"StoppedTakesTheSlowerCurrent", true, 10.0f, 10.0f},
                                           CapCase{"StoppedKeepsAFasterOne", true, 30.0f, 30.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, StoppedPlayKeepsSpeedsBelowThreeQuartersOfTheMaximum) {
  matchstate.playflags |= kPlayStopped;
  o->speed = 5.0f;
  AnimRootStep step{0, 0, 15.0f};  // below 0.75 x 20.4 = 15.3
  PAApplySpeedTurn(o, &step);
  // The step's 15 is taken although he was only doing 5. Compare the stopped cases above, where a
  // step of 50 lies over the threshold and the current speed wins.
  EXPECT_FLOAT_EQ(v(o->speed), 15.0f);
}

TEST_F(Motion, SpeedOffsetAndScale) {
  objmotion[2].speedoffset = 4.0f;
  objmotion[2].rootscale = 0.5f;
  // The first field is the heading relative to the facing, the second the turn and the third the
  // speed.
  AnimRootStep step{0x100, 0, 6.0f};
  o->facing = 0x1000;
  PAApplySpeedTurn(o, &step);
  EXPECT_FLOAT_EQ(v(o->speed), 5.0f);  // (6 + 4) x 0.5
  // The direction of travel is the facing plus the step's heading, 0x1000 + 0x100. The turn is 0
  // here, so it adds nothing.
  EXPECT_EQ(v(o->direction), 0x1100);
}

// ---- the puck -------------------------------------------------------------------------

struct FallCase {
  const char* name;
  float y, vy;
  bool sound;
  float bounce;
};
class PuckFall : public Motion, public ::testing::WithParamInterface<FallCase> {};

TEST_P(PuckFall, LandsAndBounces) {
  const FallCase& c = GetParam();
  GameObject& puck = gameobjects[kPuck];
  puck.y = c.y;
  puck.vy = c.vy;
  // Two different coordinates, one negative, so that the sound call shows both are passed on, in
  // the right order and with their signs.
  puck.x = 96.0f;
  puck.z = -48.0f;
  PAPhysicsStep(&puck);
  EXPECT_EQ(AUDSFXCount(), c.sound ? 1 : 0);
  if (c.sound) {
    EXPECT_EQ(sfxcalls()[0], "AUDSFXPlayAux 11 100 96 -48");
  }
  // The 5.4 is a quarter of 21.6, so the puck gains 1.6 in the step before it lands at -20. By the
  // same sum -12 would rebound at 3.4, which is dropped to 0.
  EXPECT_FLOAT_EQ(v(puck.vy), c.bounce);
  // The puck is put exactly on the ice whether it bounces or not; a rebound shows only in vy and
  // lifts it from the next step on.
  EXPECT_EQ(v(puck.y), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PuckFall,
                         ::testing::Values(FallCase{"FastFallBouncesAQuarter", 5.0f, -20.0f, true, 5.4f},
                                           FallCase{"SlowBounceEnds", 5.0f, -12.0f, true, 0.0f},
                                           FallCase{"GentleLandingIsSilent", 2.0f, -5.0f, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, PuckSlidesWithLowFrictionAndItsSpinSettles) {
  GameObject& puck = gameobjects[kPuck];
  puck.speed = 10.0f;
  puck.direction = 0x4000;  // along +x
  PASetPuckSpinRate(100);
  PASetPuckSpinAngle(1000);
  PAPhysicsStep(&puck);
  EXPECT_NEAR(v(puck.vx), 9.9f, 1e-4f);
  // The puck moves by the speed after friction, 9.9. A player moves by the speed before it, as the
  // player friction test shows, so the two orders must not be swapped.
  EXPECT_NEAR(v(puck.x), 9.9f, 1e-4f);
  EXPECT_FLOAT_EQ(v(puck.speed), 9.9f);
  EXPECT_EQ(PAPuckSpinRate(), 9);
  // The rate falls from 100 to 9 before it is added to the angle, giving 1000 + 9. Adding first
  // would have given 1100.
  EXPECT_EQ(PAPuckSpinAngle(), 1009);
  PAPhysicsStep(&puck);
  EXPECT_EQ(PAPuckSpinRate(), 0);
  EXPECT_EQ(PAPuckSpinAngle(), 0);  // lying flat: the nearer of 0 and -32768
  PASetPuckSpinAngle(0x7000);
  PAPhysicsStep(&puck);
  // Angles wrap at 32768, so 0x7000 (28672) is 4096 from the flipped position but 28672 from 0,
  // and the puck settles on the nearer one.
  EXPECT_EQ(PAPuckSpinAngle(), -32768);
  // The whole-number copy of the position must follow the moved x, rounded rather than cut off.
  EXPECT_EQ(v(puck.ix), static_cast<int32_t>(std::lround(puck.x)));
}

TEST_F(Motion, PlayerFrictionAndLowFriction) {
  o->speed = 10.0f;
  o->direction = 0;
  PAPhysicsStep(o);
  EXPECT_FLOAT_EQ(v(o->speed), 9.8f);
  // He has moved the full 10 although his speed is already down to 9.8: friction is taken off
  // after the move.
  EXPECT_FLOAT_EQ(v(o->z), 10.0f);
  o->flags1 |= kObjPuckOrReceiving;
  PAPhysicsStep(o);
  // With the puck or a pass on its way, a step costs 0.05 instead of 0.2, so 9.8 becomes 9.75.
  EXPECT_FLOAT_EQ(v(o->speed), 9.75f);
}

// ---- contacts -------------------------------------------------------------------------

std::vector<std::pair<int, int>> contacts;
// The hook is a plain function pointer, so the pairs are gathered in a global list. It outlives
// each test and has to be cleared before use.
void recordcontact(GameObject* a, GameObject* b) { contacts.emplace_back(a->index, b->index); }

TEST_F(Motion, PlayersCollideExceptHeldFightPartners) {
  contacts.clear();
  matchparts.COLPlayers = recordcontact;
  GameObject& other = gameobjects[8];
  other.position = 3;
  // Contact is tested on each axis against the sum of the radii, 144; 100 and 50 both lie inside.
  other.x = 100.0f;  // within 72 + 72 in both axes
  other.z = 50.0f;
  PAPhysicsStep(o);
  EXPECT_EQ(contacts, (std::vector<std::pair<int, int>>{{2, 8}}));
  o->partner = 8;
  // The lock counts together with the partner number: player 8 is still within reach, but the held
  // pair no longer collides.
  objmotion[2].flags1 = kMotion1PartnerLock;
  contacts.clear();
  PAPhysicsStep(o);
  EXPECT_TRUE(contacts.empty());
  objmotion[2].flags1 = 0;
  // A running wait counter holds contacts back as well, with the lock already gone.
  objmotion[2].waitcounter = 3;
  PAPhysicsStep(o);
  EXPECT_TRUE(contacts.empty());
  objmotion[2].waitcounter = 0;
  PAPhysicsStep(o);
  // The partner number is still 8, so being partners is not enough to stop a collision; the lock
  // or the wait counter has to be there. The list was empty before this step.
  EXPECT_EQ(contacts.size(), 1u);
  // Now 150 is over 144 on the x axis. The z distance is still 50, so one axis out of reach is
  // enough to rule out contact.
  other.x = 150.0f;  // 150 apart across: no contact
  contacts.clear();
  PAPhysicsStep(o);
  EXPECT_TRUE(contacts.empty());
}

TEST_F(Motion, BoardsKeepPlayersOnTheIce) {
  // Skating from inside into the side boards: held his radius inside them.
  // (One who was already beyond them, coming from the bench, is let in.)
  o->x = 1960.0f;
  o->ix = 1960;
  o->direction = 0x4000;
  o->speed = 20.0f;
  PAPhysicsStep(o);
  // Without the boards he would reach 1960 + 20 = 1980. He is stopped at 2040 - 72 = 1968, so his
  // edge and not his centre touches them.
  EXPECT_FLOAT_EQ(v(o->x), 2040.0f - 72.0f);
}

// ---- dispatch by motion category ------------------------------------------------------

struct RowCase {
  const char* name;
  int32_t entry;
  void (*setup)(GameObject*);
  const char* routine;
};
class Category : public Motion, public ::testing::WithParamInterface<RowCase> {};

TEST_P(Category, RunsItsRoutine) {
  const RowCase& c = GetParam();
  play(motionid(c.entry));
  // Runs after play() and before the motion step, so the dispatch sees the changed state with the
  // right animation already on.
  if (c.setup) c.setup(o);
  PAApplyRootMotion(o);
  EXPECT_STREQ(PALastMotion(2), c.routine);
}

void waiting(GameObject* g) { objmotion[g->index].waitcounter = 5; }
// Position 0 alone makes him a goalie, which is not yet a goalie near his goal; the next helper
// adds that bit.
void goalie(GameObject* g) { g->position = 0; }
void goalienear(GameObject* g) {
  g->position = 0;
  GKSetControlBits(*g, kGoalieNearGoal, true);
}
void grappling(GameObject* g) { objmotion[g->index].flags2 |= kMotion2Grapple; }
// Lifts the puck from the 0 set by the fixture, so that category 25 can be tried with a high and a
// low puck.
void puckhigh(GameObject*) { gameobjects[kPuck].y = 60.0f; }
void standstill(GameObject*) { matchstate.standstill |= kMatchStandStill; }

// The same category can lead to different routines, so several appear more than once. Category 1
// skates by default, but is kept while waiting, does nothing at a standstill and steers
// automatically for a goalie near his goal. The results keep, none, zero and frame are outcomes
// without a routine of their own.
INSTANTIATE_TEST_SUITE_P(
    Rows, Category,
    ::testing::Values(RowCase{"SkaterStands1", 1, nullptr, "PAMotionSkate"},
                      RowCase{"WaitKeeps1", 1, waiting, "keep"},
                      RowCase{"StandStill1", 1, standstill, "none"},
                      RowCase{"GoalieNearGoal1", 1, goalienear, "GKAutoSteer"},
                      RowCase{"Skate2", 2, nullptr, "PAMotionSkate"},
                      RowCase{"Skater3", 3, nullptr, "PAMotionSkate"},
                      RowCase{"GoalieAway3", 3, goalie, "zero"},
                      RowCase{"GoalieNear3", 3, goalienear, "GKAutoSteer"},
                      RowCase{"Stride4", 4, nullptr, "PASpeedApproach"},
                      RowCase{"StopTurn5", 5, nullptr, "PAMotionStopTurn"},
                      RowCase{"Crossover6", 6, nullptr, "PAMotionCrossover"},
                      RowCase{"Stop7", 7, nullptr, "PAMotionStop"},
                      RowCase{"GlideTurn8", 8, nullptr, "PAMotionGlideTurn"},
                      RowCase{"Pivot9", 9, nullptr, "PAMotionPivot"},
                      RowCase{"TurnAround10", 10, nullptr, "PAMotionTurnAround"},
                      RowCase{"Frame11", 11, nullptr, "frame"},
                      RowCase{"HoldTurn13", 13, nullptr, "PAMotionHoldTurn"},
                      RowCase{"Frame15", 15, nullptr, "frame"},
                      RowCase{"Frame16", 16, nullptr, "frame"},
                      RowCase{"Glide17", 17, nullptr, "PAGlide"},
                      RowCase{"Grapple18", 18, grappling, "FALLDragPartner"},
                      RowCase{"Free18", 18, nullptr, "PAMotionSkate"},
                      RowCase{"NotKind43Is19", 19, nullptr, "none"},
                      RowCase{"Kind43Is19", 31, nullptr, "PAMotionSkate"},
                      RowCase{"GoalieRoot20", 20, nullptr, "GKRootMotion"},
                      RowCase{"Keep21", 21, nullptr, "keep"},
                      RowCase{"Skater22", 22, nullptr, "PAMotionSkate"},
                      RowCase{"Goalie23", 23, nullptr, "GKAutoSteer"},
                      RowCase{"Skate24", 24, nullptr, "PAMotionSkate"},
                      RowCase{"PuckHigh25", 25, puckhigh, "none"},
                      RowCase{"PuckLow25", 25, nullptr, "frame"},
                      RowCase{"Capped26", 26, nullptr, "PAMotionSkate"},
                      RowCase{"TurnHook27", 27, nullptr, "ACTMotionTurnHook"},
                      RowCase{"SkateHook28", 28, nullptr, "ACTMotionSkateHook"},
                      RowCase{"Physics30", 30, nullptr, "PAPhysicsStep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, HumanGoalieWithManualOptionSteersByHand) {
  play(motionid(23));
  o->position = 0;
  o->flags1 |= kObjHuman;
  // Category 23 steers the goalie automatically in the table above. Here the human flag and this
  // option are added, and the same animation is steered by hand.
  rulesoptions |= kRulesManualGoalieHome;
  PAApplyRootMotion(o);
  EXPECT_STREQ(PALastMotion(2), "GKManualSteer");
}

// ---- the step routines --------------------------------------------------------------

TEST_F(Motion, TurnTowardIsLimitedByTheTurnRate) {
  objmotion[2].headingerror = 0x4000;
  AnimRootStep step{0, 100, 0.0f};
  PATurnToward(o, &step);
  // An error of a quarter turn is far beyond the limit, so he gets the animation's own 100 plus
  // the most that may be added, 1637, about 9 degrees.
  EXPECT_EQ(step.turn, 100 + 1637);
  objmotion[2].headingerror = 50;
  step.turn = 100;
  PATurnToward(o, &step);
  // A small error replaces the turn instead of adding to it. With 100 + 50 he would swing past the
  // target heading.
  EXPECT_EQ(step.turn, 50);
}

TEST_F(Motion, BrakeDistanceAddsTheSumAsTuned) {
  o->speed = 11.85f;  // n = 3 at desired speed 0
  // The sum is 3.95 x 3 + 11.85 x 3 = 11.85 + 35.55 = 47.4.
  EXPECT_NEAR(PABrakeDistance(o), 3.95f * 3.0f * 2.0f * 0.5f + 11.85f * 3.0f, 1e-3f);
  objsteering[2].aiwork8 = 20.0f;
  // The wanted speed of 20 is above his 11.85, so there is nothing to brake for.
  EXPECT_EQ(PABrakeDistance(o), 0.0f);
}

// The state goes into the movement state and desired into aiwork8, the speed he should have on
// arrival.
struct ApproachCase {
  const char* name;
  float distance, speed, desired;
  int32_t state;
  float want;
};
class Approach : public Motion, public ::testing::WithParamInterface<ApproachCase> {};

TEST_P(Approach, Speed) {
  const ApproachCase& c = GetParam();
  objmotion[2].targetdistance = c.distance;
  objmotion[2].movementstate = c.state;
  objsteering[2].aiwork8 = c.desired;
  o->speed = c.speed;
  // A value no case expects, so a routine that leaves the step's speed untouched fails.
  AnimRootStep step{0, 0, 99.0f};
  PASpeedApproach(o, &step);
  EXPECT_NEAR(step.speed, c.want, 1e-4f);
}

// Speeding up adds 2.5, braking takes 3.75 and sharp braking 7.5. At distance 200 and speed 10,
// state 5 slows to 6.25 while state 2 still speeds up to 12.5. In state 3 at speed 20, 150 calls
// for the sharp brake and 200 for the mild one. A distance of 0 means no target, not arrival, so
// the speed stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Approach,
    ::testing::Values(ApproachCase{"NoTargetKeeps", 0.0f, 7.0f, 0.0f, 2, 7.0f},
                      ApproachCase{"FarAccelerates", 1000.0f, 7.0f, 0.0f, 2, 9.5f},
                      ApproachCase{"FarCapsAtTheMaximum", 1000.0f, 19.0f, 0.0f, 2, 20.4f},
                      ApproachCase{"DesiredPulls", 100.0f, 2.0f, 10.0f, 5, 4.5f},
                      ApproachCase{"NearSlows", 200.0f, 10.0f, 0.0f, 5, 6.25f},
                      ApproachCase{"FarEnoughToAccelerate", 200.0f, 10.0f, 0.0f, 2, 12.5f},
                      ApproachCase{"SharpBrakeInATurn", 150.0f, 20.0f, 0.0f, 3, 12.5f},
                      ApproachCase{"TurnBrakeWhenTheRoomIsThere", 200.0f, 20.0f, 0.0f, 3, 16.25f},
                      ApproachCase{"ArrivedStops", 40.0f, 11.0f, 0.0f, 2, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, GlideAddsItsVectorAndDecays) {
  MotionRecord& m = objmotion[2];
  // With the flags cleared below, this is the length of a separate glide vector instead of an
  // amount added to the speed.
  m.speedoffset = 8.0f;
  m.flags4 = 0;  // a glide
  m.glideheading = 0x4000;
  m.headingtarget = 0;
  o->speed = 6.0f;
  o->direction = 0;
  PAGlide(o);
  // The skating speed 6 along +z and the glide 8 along +x are at right angles, so they combine to
  // the square root of 36 + 64, which is 10.
  EXPECT_NEAR(v(o->speed), 10.0f, 1e-3f);
  // The direction leans towards the glide by atan(8 / 6), 53.1 degrees or about 9672 units. The
  // tolerance allows for rounding in the angle.
  EXPECT_NEAR(v(o->direction), 0x4000 * std::atan2(8.0, 6.0) / (M_PI / 2), 16.0);
  PAGlideDecay(o);
  // Sideways 8 halved to 4, forward 0: G = 4 along +x.
  EXPECT_NEAR(v(m.speedoffset), 4.0f, 1e-3f);
  EXPECT_NEAR(v(m.glideheading), 0x4000, 2);
  PAGlideDecay(o);  // 2 is below 3: the glide ends
  EXPECT_EQ(v(m.speedoffset), 0.0f);
  // Ending the glide also turns the offset back into a plain addition, so a later speedoffset is
  // not taken for a glide vector.
  EXPECT_TRUE(m.flags4 & kMotion4OffsetAdds);
}

// ---- callbacks ------------------------------------------------------------------------

TEST_F(Motion, CallbackTableSlots) {
  EXPECT_EQ(AnimCallbackTable[0], PADefaultCallback);
  EXPECT_EQ(AnimCallbackTable[1], PAStopCallback);
  EXPECT_EQ(AnimCallbackTable[2], PABackwardCallback);
  EXPECT_EQ(AnimCallbackTable[3], PAForwardCallback);
  EXPECT_EQ(AnimCallbackTable[4], PASkateSoundCallback);
  EXPECT_EQ(AnimCallbackTable[5], PASkidCallback);
  EXPECT_EQ(AnimCallbackTable[27], PLYCheckAnimEvent);
  EXPECT_EQ(AnimCallbackTable[31], PLYTurnAnimEvent);
  // A class without a handler gives null, so a caller has to check before calling through it.
  EXPECT_EQ(ANCallbackOfClass(54), nullptr);
  // The reverse lookup must agree with the table, where the skid handler sits in slot 5.
  EXPECT_EQ(ANClassOfCallback(PASkidCallback), 5);
}

TEST_F(Motion, StopScrapeVolumeByWhoHearsIt) {
  ANIMSTAT state{};
  state.object = o;
  state.animid = 17;
  state.eventword = 0x02;
  PAStopCallback(&state);
  ASSERT_EQ(sfxcalls().size(), 1u);
  EXPECT_EQ(sfxcalls()[0].substr(0, 19).rfind("AUDSFXPlayAux 3", 0), 0u);
  // The spaces on both sides make sure 12 is a whole argument and not part of a longer number.
  EXPECT_NE(sfxcalls()[0].find(" 12 "), std::string::npos);
  // Makes the same skater the human's own player, and the same scrape rises from volume 12 to 85.
  humanplayer = 2;
  PAStopCallback(&state);
  EXPECT_NE(sfxcalls()[1].find(" 85 "), std::string::npos);
  // Another animation, with the player and event unchanged, gives sound 33 at full volume 100.
  state.animid = 1554;
  PAStopCallback(&state);
  EXPECT_EQ(sfxcalls()[2].rfind("AUDSFXPlayAux 33 100 ", 0), 0u);
  objmotion[2].turnpertick = 40;
  // Event bit 0x04 is separate from the scrape bit 0x02: it stops the turning that was set to 40
  // just before.
  state.eventword = 0x04;
  PAStopCallback(&state);
  EXPECT_EQ(v(objmotion[2].turnpertick), 0);
}

TEST_F(Motion, DefaultCallbackClearsTheDownBitWhenFinished) {
  ANIMSTAT state{};
  state.object = o;
  objsteering[2].flags33 = kSteerDown;
  PADefaultCallback(&state);
  // An animation still running must leave the bit alone, or he would count as up again while still
  // lying on the ice.
  EXPECT_EQ(v(objsteering[2].flags33), kSteerDown);
  state.flags = kAnimFinished;
  PADefaultCallback(&state);
  EXPECT_EQ(v(objsteering[2].flags33), 0);
}

// ---- skating formulas ------------------------------------------------------------------

struct SkateCase {
  const char* name;
  uint32_t rules;
  int object;
  uint8_t rating;
  int16_t energy;
  float maxspeed;
};
class Skating : public Motion, public ::testing::WithParamInterface<SkateCase> {};

TEST_P(Skating, MaxSpeed) {
  const SkateCase& c = GetParam();
  rulesoptions = c.rules;
  GameObject& g = gameobjects[c.object];
  g.ratings[2] = c.rating;
  // The slot picks the energy entry, so it has to match the index 4 written on the next line.
  g.rosterslot = 4;
  teamingame[GOSide(g)].energy[4] = c.energy;
  EXPECT_NEAR(AIMaxSpeed(&g), c.maxspeed, 1e-4f);
}

constexpr uint32_t kManualLines = 1u << 9;
// The skill level starts at bit 25 of the options word, clear of the manual lines bit 9.
constexpr uint32_t kSkill(uint32_t s) { return s << 25; }

// Fresh at skill 0 is 0.8 x 8 + 0.8 x 72 - 8 = 56, and no energy leaves 70 percent of it, 39.2.
// Tiredness counts only with manual lines, so the skill cases run at full speed on energy 0. The
// referee reaches 56 with rating 0 and no energy.
INSTANTIATE_TEST_SUITE_P(
    Cases, Skating,
    ::testing::Values(SkateCase{"FreshAtSkillZero", kManualLines, 2, 10, 4096, 56.0f},
                      SkateCase{"TiredAtSkillZero", kManualLines, 2, 10, 0, 39.2f},
                      SkateCase{"NoFatigueWithoutManualLines", 0, 2, 10, 0, 56.0f},
                      SkateCase{"SkillOne", kSkill(1), 2, 10, 0, 0.85f * 8.0f + 0.85f * 72.0f - 8.0f},
                      SkateCase{"SkillFour", kSkill(4), 2, 0, 0, 0.9f * 72.0f - 8.0f},
                      SkateCase{"RefereeNeverTires", kManualLines, kReferee, 0, 0, 56.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, ThrottleMapsTheApproachSpeed) {
  rulesoptions = 0;
  o->ratings[2] = 10;
  const float base = AIBaseSpeed(o);
  EXPECT_NEAR(base, 6.4f + 42.4f - 8.0f, 1e-4f);
  objsteering[2].approachspeed = 100.0f;
  // The throttle runs in a straight line: half the base at approach speed 0, as in the speed cap
  // cases, the base itself at 100 and one and a half times it at 200.
  EXPECT_NEAR(AIThrottleSpeed(o), base, 1e-4f);
  objsteering[2].approachspeed = 200.0f;
  EXPECT_NEAR(AIThrottleSpeed(o), 1.5f * base, 1e-4f);
  // Following at approach speed 200 skates at the top speed, other following
  // at the base speed.
  objsteering[2].flags29 = kSteerFollow;
  // While following, the throttle line is not used: at 200 it would give 1.5 x 40.8 = 61.2, above
  // the top speed of 56.
  EXPECT_NEAR(PAMaxSpeed(o), AIMaxSpeed(o), 1e-6f);
  objsteering[2].approachspeed = 120.0f;
  // At 120 the throttle would give 1.1 times the base, so getting exactly the base shows that
  // following passes it by here too.
  EXPECT_NEAR(PAMaxSpeed(o), base, 1e-6f);
}

}  // namespace
}  // namespace animfx
