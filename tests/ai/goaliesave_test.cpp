// The goalie's shot prediction and save trigger, the save lists, the
// puck's closest approach and the segment distance of the contact test.
#include <cmath>
#include <string>

#include "ai/animtables.h"
#include "ai/goaliesave.h"
#include "gtest/gtest.h"

namespace {

// The goalie of the -z end on his goal line's middle, 100 out, facing up the
// rink; the puck 1000 out from the line, bound for it.
GKShotView shot(float px, float vx, float vz) {
  // The goalie is 100 in front of the line, so the puck has 1000 to travel to the line but only
  // 900 to him. With vz -20 that is 50 and 45 ticks. The cases below count on both distances: the
  // 100-tick limit is measured to the line, the returned time to the goalie.
  GKShotView v;
  v.goalline = -4272.0f;
  v.gx = 0.0f;
  v.gz = -4172.0f;
  v.facing = 0;
  v.px = px;
  v.pz = -3272.0f;
  v.vx = vx;
  v.vz = vz;
  return v;
}

// One shot and the expected answer. The name becomes the gtest suffix, so it must be unique and
// hold only letters, digits or underscores.
struct PredictCase {
  const char* name;
  GKShotView v;
  float t;  // -1 none
  int32_t side;
  // Signed offset at the moment the puck reaches the goalie's own line, not the goal line: from
  // -200 at 1 a tick for 90 ticks it is -110.
  float lateral;
};

class GoaliePredict : public ::testing::TestWithParam<PredictCase> {};

TEST_P(GoaliePredict, TicksToHisLateralLine) {
  const PredictCase& c = GetParam();
  // Neither preset can pass for an expected result, so a hit that leaves an output unwritten
  // fails.
  int32_t side = 12345;
  float lateral = 1.0f;
  const float t = GKPredictShotFrom(c.v, &side, &lateral);
  EXPECT_NEAR(t, c.t, 0.01f);
  // A rejected shot is judged by its -1 alone; what it leaves in side and lateral is not part of
  // the test.
  if (c.t >= 0.0f) {
    EXPECT_EQ(side, c.side);
    EXPECT_NEAR(lateral, c.lateral, 0.5f);
  }
}

// Takes the view by value, so one float can be changed inside a parameter list without touching
// the view it came from.
GKShotView with(GKShotView v, float GKShotView::*field, float value) {
  v.*field = value;
  return v;
}

// Several rows come in pairs that pin a limit from both sides: 100 ticks passes and 101 fails, a
// crossing at 240 passes and 241 fails. The side code is 0 below 72 and 8192 from 72 on, then
// 16384 farther out, with the sign of the lateral offset.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoaliePredict,
    ::testing::Values(
        // Reaches the line in 100 ticks, crosses his line 100 out at 90.
        PredictCase{"StraightAtHim", shot(0.0f, 0.0f, -20.0f), 45.0f, 0, 0.0f},
        PredictCase{"Within100Ticks", shot(0.0f, 0.0f, -10.0f), 90.0f, 0, 0.0f},
        PredictCase{"In101Ticks", shot(0.0f, 0.0f, -9.9f), -1.0f, 0, 0.0f},
        PredictCase{"CrossesAt240", shot(240.0f, 0.0f, -10.0f), 90.0f, 16384, 240.0f},
        PredictCase{"CrossesAt241", shot(241.0f, 0.0f, -10.0f), -1.0f, 0, 0.0f},
        PredictCase{"AngledToTheLeft", shot(-200.0f, 1.0f, -10.0f), 90.0f, -8192, -110.0f},
        PredictCase{"JustWithin72", shot(71.0f, 0.0f, -20.0f), 45.0f, 0, 71.0f},
        PredictCase{"At72IsTheNextCode", shot(72.0f, 0.0f, -20.0f), 45.0f, 8192, 72.0f},
        PredictCase{"DriftsToTheMiddle", shot(100.0f, -1.0f, -10.0f), 90.0f, 0, 10.0f},
        PredictCase{"MovingAway", shot(0.0f, 0.0f, 10.0f), -1.0f, 0, 0.0f},
        PredictCase{"NoSpeedAlongTheRink", shot(0.0f, 10.0f, 0.0f), -1.0f, 0, 0.0f},
        PredictCase{"InTheOtherHalf", with(shot(0.0f, 0.0f, -40.0f), &GKShotView::pz, 100.0f), -1.0f, 0, 0.0f},
        PredictCase{"AlreadyPastHim", with(shot(0.0f, 0.0f, -10.0f), &GKShotView::gz, -3000.0f), -1.0f, 0, 0.0f},
        PredictCase{"PlusEndGoalie",
                    [] {
                      // The mirror image of the default view: line, puck and goalie change sign,
                      // the goalie faces half a turn round and the puck moves toward +z. The
                      // distances stay 1000 and 900, so the time is again 90.
                      GKShotView v = shot(0.0f, 0.0f, 10.0f);
                      v.goalline = 4272.0f, v.pz = 3272.0f, v.gz = 4172.0f, v.facing = 0x8000;
                      return v;
                    }(),
                    90.0f, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoaliePredictDead, NothingWhilePlayIsDead) {
  GKShotView v = shot(0.0f, 0.0f, -10.0f);
  // The same shot is a hit after 90 ticks when play is live, so the flag alone accounts for the
  // -1.
  v.playdead = true;
  EXPECT_EQ(GKPredictShotFrom(v, nullptr, nullptr), -1.0f);
}

TEST(GoaliePredictSides, TheFarCodesAndTheirSigns) {
  int32_t side = 0;
  float l = 0.0f;
  // Facing up the rink (f = 0) the across offset x' is simply x.
  EXPECT_GE(GKPredictShotFrom(shot(-150.0f, 0.0f, -10.0f), &side, &l), 0.0f);
  // At 150 across the outer code applies, while 143 below still gets the inner one.
  EXPECT_EQ(side, -16384);
  EXPECT_GE(GKPredictShotFrom(shot(143.0f, 0.0f, -10.0f), &side, &l), 0.0f);
  EXPECT_EQ(side, 8192);
}

// The trigger: the goalie of the -z end; the puck 1000 out.
GKTriggerView trigger(float px, float vx, float vz) {
  // Speed is derived from the velocity, but distance and alongz stay at 1000 whatever px is. The
  // crossing point is px plus vx times the ticks to the line: 92 + 2 * 50 = 192 is still due, 93 +
  // 2 * 50 = 193 is not.
  GKTriggerView v;
  v.goalline = -4272.0f;
  v.px = px;
  v.pz = -3272.0f;
  v.vx = vx;
  v.vz = vz;
  v.speed = std::hypot(vx, vz);
  v.distance = 1000.0f;
  v.alongz = 1000.0f;
  return v;
}

// A puck moving purely along the goal line, so no crossing time exists and the decision rests on
// position, speed and the two distances. These are passed in separately and not computed from pz,
// which lets a case move one limit at a time.
GKTriggerView slide(float pz, float speed, float distance, float alongz) {
  GKTriggerView v;
  v.goalline = -4272.0f;
  v.px = 100.0f;
  v.pz = pz;
  v.vx = speed;
  v.vz = 0.0f;
  v.speed = speed;
  v.distance = distance;
  v.alongz = alongz;
  return v;
}

struct TriggerCase {
  const char* name;
  GKTriggerView v;
  bool due;
};

class GoalieTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(GoalieTrigger, StartsASaveWhenDue) { EXPECT_EQ(GKSaveDue(GetParam().v), GetParam().due); }

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieTrigger,
    ::testing::Values(TriggerCase{"Middle", trigger(0.0f, 0.0f, -20.0f), true},
                      TriggerCase{"Crosses192Out", trigger(92.0f, 2.0f, -20.0f), true},
                      TriggerCase{"Crosses193Out", trigger(93.0f, 2.0f, -20.0f), false},
                      TriggerCase{"CrossesMinus192", trigger(-192.0f, 0.0f, -20.0f), true},
                      TriggerCase{"In100Ticks", trigger(0.0f, 0.0f, -10.0f), true},
                      TriggerCase{"In101Ticks", trigger(0.0f, 0.0f, -9.9f), false},
                      TriggerCase{"MovingAway", trigger(0.0f, 0.0f, 20.0f), false},
                      TriggerCase{"SlowAlongTheLine", slide(-4200.0f, 2.0f, 479.0f, 30.0f), true},
                      TriggerCase{"SlowAt480", slide(-4200.0f, 2.0f, 480.0f, 30.0f), true},
                      TriggerCase{"SlowBeyond480", slide(-4200.0f, 2.0f, 481.0f, 30.0f), false},
                      TriggerCase{"SlowBehindTheLine", slide(-4273.0f, 2.0f, 100.0f, 30.0f), false},
                      TriggerCase{"SlowOnTheLine", slide(-4272.0f, 2.0f, 100.0f, 30.0f), true},
                      TriggerCase{"FastAndFarAlong", slide(-4000.0f, 12.5f, 300.0f, 145.0f), false},
                      TriggerCase{"FastButClose", slide(-4000.0f, 12.5f, 300.0f, 144.0f), true},
                      TriggerCase{"TinyVzCountsAsSliding",
                                  [] {
                                    // At this vz the 72 left to the line would take 720000 ticks,
                                    // far over the limit, yet a save is due: so small a speed
                                    // toward the goal is handled as none.
                                    GKTriggerView v = slide(-4200.0f, 2.0f, 300.0f, 10.0f);
                                    v.vz = -0.0001f;
                                    return v;
                                  }(),
                                  true},
                      TriggerCase{"TinyVzAwayIsMovingAway",
                                  [] {
                                    // The tolerance is one-sided. The same tiny speed with the
                                    // opposite sign already counts as leaving, although the puck
                                    // is only 300 away.
                                    GKTriggerView v = slide(-4200.0f, 2.0f, 300.0f, 10.0f);
                                    v.vz = 0.0001f;
                                    return v;
                                  }(),
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
  const char* name;
  // The rows fill these five integers by position, so a swapped pair would still compile and test
  // something else.
  int32_t id, kind, frame, frames, list;
};

class GoalieSaveList : public ::testing::TestWithParam<ListCase> {};

TEST_P(GoalieSaveList, ForHisAnimation) {
  const ListCase& c = GetParam();
  EXPECT_EQ(GKSaveCandidatesFor(c.id, c.kind, c.frame, c.frames), c.list);
}

// Kind alone does not settle the list: within kind 71 the ids 1807, 1808 and 2064 give 0, 1 and 2.
// For 2058 the frame counts too: of 20 frames, 14 still gives list 3 and 15, the first of the last
// five, gives 2.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieSaveList,
    ::testing::Values(ListCase{"Recovery", 1801, 58, 0, 20, 99}, ListCase{"ButterflyEarly", 2058, 59, 14, 20, 3},
                      ListCase{"ButterflyLastFive", 2058, 59, 15, 20, 2}, ListCase{"Butterfly", 2061, 59, 0, 20, 2},
                      ListCase{"LeftStance", 1807, 71, 0, 20, 0}, ListCase{"RightStance", 1808, 71, 0, 20, 1},
                      ListCase{"LeftSave", 1803, 57, 0, 20, 0}, ListCase{"RightSave", 1806, 57, 0, 20, 1},
                      ListCase{"ButterflyStance", 2064, 71, 0, 20, 2}, ListCase{"GetUp", 2306, 60, 0, 20, 99},
                      ListCase{"Crease", 1294, 51, 0, 20, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties list numbers to table positions. Inserting or reordering records within a group shifts
// these offsets and fails here.
TEST(GoalieSaveLists, AreTheSaveRecords) {
  EXPECT_EQ(SaveAnimTable[ANSaveGroupStart(3) + 11].id, 1817);
  EXPECT_EQ(SaveAnimTable[ANSaveGroupStart(3) + 11].joint, 9);
  EXPECT_EQ(SaveAnimTable[ANSaveGroupStart(2) + 10].id, 2056);
  EXPECT_EQ(SaveAnimTable[ANSaveGroupStart(1)].id, 1800);
}

TEST(GoaliePuckApproach, ClosestApproachAndOffset) {
  // The point 100 ahead along z and 30 across; the puck at 10 a tick.
  const float p[3] = {30.0f, 0.0f, 100.0f};
  const float v[3] = {0.0f, 0.0f, 10.0f};
  float m[3];
  // The time is p·v / v·v = 1000 / 100 = 10, and the offset is the puck's position then minus the
  // point: (0, 0, 100) - (30, 0, 100).
  EXPECT_FLOAT_EQ(GKPuckApproachFrom(p, v, m), 10.0f);
  EXPECT_FLOAT_EQ(m[0], -30.0f);
  EXPECT_FLOAT_EQ(m[2], 0.0f);
  // Behind the puck: t negative, offset v - p.
  const float behind[3] = {0.0f, 5.0f, -50.0f};
  // Here p·v / v·v = -500 / 100 = -5. The offset is not taken at that past time but one tick
  // ahead, hence 10 + 50 = 60 along z.
  EXPECT_FLOAT_EQ(GKPuckApproachFrom(behind, v, m), -5.0f);
  EXPECT_FLOAT_EQ(m[1], -5.0f);
  EXPECT_FLOAT_EQ(m[2], 60.0f);
  // A nearly still puck.
  const float slow[3] = {0.5f, 0.0f, 0.5f};
  // The plain formula would give 65 / 0.5 = 130 ticks; a puck this slow gets -1 instead, with the
  // one-tick offset 0.5 - 30 = -29.5.
  EXPECT_FLOAT_EQ(GKPuckApproachFrom(p, slow, m), -1.0f);
  EXPECT_FLOAT_EQ(m[0], -29.5f);
}

// The segment starts at the origin, so point is relative to the puck's position and segment is its
// travel. The foot is the nearest point on that path.
struct SegmentCase {
  const char* name;
  float point[3], segment[3];
  float want;
  float foot[3];
};

class GoalieSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(GoalieSegment, DistanceToThePucksPath) {
  const SegmentCase& c = GetParam();
  // The squared length is the caller's to supply and must belong to the same segment, as the
  // projection is divided by it.
  const float s2 = c.segment[0] * c.segment[0] + c.segment[1] * c.segment[1] + c.segment[2] * c.segment[2];
  float foot[3] = {-1.0f, -1.0f, -1.0f};
  EXPECT_FLOAT_EQ(GKSegmentDistance(c.point, c.segment, s2, foot), c.want);
  // Without contact there is no foot to compare, which is why those rows leave it empty.
  if (c.want != kGKNoContact) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(foot[i], c.foot[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieSegment,
    ::testing::Values(SegmentCase{"Beside", {3.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 10.0f}, 3.0f, {0.0f, 0.0f, 5.0f}},
                      SegmentCase{"AtTheStart", {0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 4.0f, {0.0f, 0.0f, 0.0f}},
                      SegmentCase{"AtTheEnd", {0.0f, 4.0f, 10.0f}, {0.0f, 0.0f, 10.0f}, 4.0f, {0.0f, 0.0f, 10.0f}},
                      SegmentCase{"BeforeTheStart", {0.0f, 1.0f, -0.5f}, {0.0f, 0.0f, 10.0f}, kGKNoContact, {}},
                      SegmentCase{"BeyondTheEnd", {0.0f, 1.0f, 10.5f}, {0.0f, 0.0f, 10.0f}, kGKNoContact, {}},
                      SegmentCase{"StillPuck", {3.0f, 4.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, 5.0f, {0.5f, 0.0f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
