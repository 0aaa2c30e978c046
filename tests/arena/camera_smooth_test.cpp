// The seven-parameter spring block: follow, snap, the short way round for
// angles, the tick limits, and values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arena/cameras.h"

namespace {

// Checks the springs that smooth a camera's eye, angles and field of view. CMInit puts a block at
// rest, and CMUpdateParm then moves one parameter toward a target or snaps it there; the position,
// angle and field of view calls do the same for their own parameters. The block is left unset
// before CMInit, which therefore has to fill whatever a test reads. Tests work on their own blocks
// and share just camcurrentfov.
CameraParamBlock restingblock() {
  CameraParamBlock b;
  CMInit(b);
  return b;
}

TEST(CameraSmoothing, InitSetsSpringsAndFieldOfView) {
  const CameraParamBlock b = restingblock();
  // Limits for the three eye coordinates, then the three angles (4.5 degrees) and the field of
  // view (1.8 degrees).
  const float limits[CM_PARAMS] = {100.0f, 100.0f, 100.0f, 0.0785398f, 0.0785398f, 0.0785398f, 0.0314159f};
  for (int i = 0; i < CM_PARAMS; ++i) {
    EXPECT_EQ(b.parm[i].kind, CM_SPRING);
    EXPECT_EQ(b.parm[i].damping, 7.0f);
    EXPECT_EQ(b.parm[i].stiffness, 0.2f);
    EXPECT_EQ(b.parm[i].speedlimit, limits[i]) << i;
    EXPECT_EQ(b.parm[i].velocity, 0.0f);
  }
  EXPECT_EQ(b.parm[CM_EYEX].current, 0.0f);
  // 30 degrees, in both current and target, so a new block has nothing to move toward.
  EXPECT_EQ(b.parm[CM_FOV].current, 0.5235988f);
  EXPECT_EQ(b.parm[CM_FOV].target, 0.5235988f);
}

// The ticks passed in, and where one call leaves the value and its speed.
struct FollowCase {
  int32_t ticks;
  float current;
  float velocity;
};

class CameraFollowFromRest : public ::testing::TestWithParam<FollowCase> {};

// An eye coordinate at rest on 0 asked to go to 1000: ten sub-steps a tick,
// at most twelve ticks' worth however long the frame.
TEST_P(CameraFollowFromRest, MovesByTheSpring) {
  CameraParamBlock b = restingblock();
  CMUpdateParm(b, GetParam().ticks, CM_EYEX, 1000.0f, CM_FOLLOW);
  EXPECT_FLOAT_EQ(b.parm[CM_EYEX].current, GetParam().current);
  EXPECT_FLOAT_EQ(b.parm[CM_EYEX].velocity, GetParam().velocity);
  // The target is stored in full even though the value has covered just a part of the way.
  EXPECT_EQ(b.parm[CM_EYEX].target, 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(Ticks, CameraFollowFromRest,
                         ::testing::Values(FollowCase{1, 24.3062744f, 27.9915009f},
                                           FollowCase{12, 288.684631f, 20.4069347f},
                                           FollowCase{1200, 288.684631f, 20.4069347f},  // a 10-second pause
                                           FollowCase{0, 24.3062744f, 27.9915009f},     // counts as 1
                                           FollowCase{-5, 24.3062744f, 27.9915009f}),
                         [](const ::testing::TestParamInfo<FollowCase>& i) {
                           // Test names may not contain a minus sign, so -5 becomes "ticksminus5",
                           // which also keeps the names distinct.
                           return "ticks" + std::string(i.param.ticks < 0 ? "minus" : "") +
                                  std::to_string(std::abs(i.param.ticks));
                         });

// From 3.0 down to -3.0 is 6 radians, but only 0.283 the other way round. The current value is
// shifted by a turn, not the target, so the result may lie outside -pi to pi.
TEST(CameraSmoothing, HeadingTurnsTheShortWay) {
  CameraParamBlock b = restingblock();
  CMUpdateParm(b, 0, CM_HEADING, 3.0f, CM_SNAP);
  CMUpdateParm(b, 1, CM_HEADING, -3.0f, CM_FOLLOW);
  // First moved a full turn down to 3.0 - 2 pi, then up toward -3.0.
  EXPECT_FLOAT_EQ(b.parm[CM_HEADING].current, -3.27630234f);
  EXPECT_FLOAT_EQ(b.parm[CM_HEADING].velocity, 0.00792678725f);
  CMUpdateParm(b, 11, CM_HEADING, -3.0f, CM_FOLLOW);
  // After 12 ticks in total the heading has neither fallen back below its shifted start nor passed
  // the target.
  EXPECT_GT(b.parm[CM_HEADING].current, -3.283f);
  EXPECT_LT(b.parm[CM_HEADING].current, -3.0f);
}

TEST(CameraSmoothing, FollowAtRestOnTheValueStays) {
  CameraParamBlock b = restingblock();
  CMUpdateParm(b, 0, CM_EYEY, 250.0f, CM_SNAP);
  CMUpdateParm(b, 12, CM_EYEY, 250.0f, CM_FOLLOW);
  EXPECT_EQ(b.parm[CM_EYEY].current, 250.0f);
  EXPECT_EQ(b.parm[CM_EYEY].velocity, 0.0f);
}

// A bad value is dropped but the tick still counts: the second step goes from 24.3 to 51.9. Once
// stored as a target, a NaN would spread to the position and speed and stay there.
TEST(CameraSmoothing, ValueThatIsNotANumberKeepsTheTarget) {
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    CameraParamBlock b = restingblock();
    CMUpdateParm(b, 1, CM_EYEX, 1000.0f, CM_FOLLOW);
    CMUpdateParm(b, 1, CM_EYEX, bad, CM_FOLLOW);
    EXPECT_EQ(b.parm[CM_EYEX].target, 1000.0f);
    EXPECT_FLOAT_EQ(b.parm[CM_EYEX].current, 51.9393311f);  // still moving toward 1000
  }
}

// The speed has to go to 0 too, or the next follow would carry on with the old motion.
TEST(CameraSmoothing, SnapJumpsAndStops) {
  CameraParamBlock b = restingblock();
  CMUpdateParm(b, 3, CM_EYEZ, 1000.0f, CM_FOLLOW);
  CMUpdateParm(b, 0, CM_EYEZ, -700.0f, CM_SNAP);
  EXPECT_EQ(b.parm[CM_EYEZ].current, -700.0f);
  EXPECT_EQ(b.parm[CM_EYEZ].target, -700.0f);
  EXPECT_EQ(b.parm[CM_EYEZ].velocity, 0.0f);
}

TEST(CameraSmoothing, OtherModesChangeNothing) {
  CameraParamBlock b = restingblock();
  CMUpdateParm(b, 0, CM_HEADING, 3.0f, CM_SNAP);
  // Leaves the eye in motion, so a mode that merely ran the spring on would show up as well.
  CMUpdateParm(b, 1, CM_EYEX, 1000.0f, CM_FOLLOW);
  const CameraParamBlock before = b;
  for (const int32_t mode : {1, 2, 3, 5, 255, -1}) {
    CMUpdateParm(b, 4, CM_HEADING, -3.0f, mode);
    CMUpdateParm(b, 4, CM_EYEX, 0.0f, mode);
  }
  EXPECT_EQ(b.parm[CM_HEADING].current, before.parm[CM_HEADING].current);
  EXPECT_EQ(b.parm[CM_EYEX].current, before.parm[CM_EYEX].current);
  EXPECT_EQ(b.parm[CM_EYEX].velocity, before.parm[CM_EYEX].velocity);
  EXPECT_EQ(b.parm[CM_EYEX].target, 1000.0f);
}

TEST(CameraSmoothing, FieldOfViewLimitAndProjection) {
  CameraParamBlock b = restingblock();
  CMUpdateFov(b, 1, 0.3521f, CM_FOLLOW);
  EXPECT_FLOAT_EQ(b.parm[CM_FOV].current, 0.51943028f);
  // The field of view is also copied to the global camcurrentfov, on a follow and on a snap alike.
  EXPECT_EQ(camcurrentfov, b.parm[CM_FOV].current);
  CMUpdateFov(b, 0, 0.25f, CM_SNAP);
  EXPECT_EQ(camcurrentfov, 0.25f);
}

TEST(CameraSmoothing, GroupsDriveTheirParametersOnly) {
  CameraParamBlock b = restingblock();
  // Three different values, so that mixed-up axes would be noticed.
  const float p[3] = {10.0f, 20.0f, 30.0f};
  CMUpdatePos(b, 0, p, CM_SNAP);
  CMUpdateAngles(b, 0, -0.5f, 1.5f, CM_SNAP);
  EXPECT_EQ(b.parm[CM_EYEX].current, 10.0f);
  EXPECT_EQ(b.parm[CM_EYEY].current, 20.0f);
  EXPECT_EQ(b.parm[CM_EYEZ].current, 30.0f);
  EXPECT_EQ(b.parm[CM_PITCH].current, -0.5f);
  EXPECT_EQ(b.parm[CM_HEADING].current, 1.5f);
  EXPECT_EQ(b.parm[CM_ROLL].current, 0.0f);  // the roll is never driven
  EXPECT_EQ(b.parm[CM_FOV].current, 0.5235988f);
}

}  // namespace
