// The four camera slots: cuts, holds and blends, the edit record, the
// parameters, mirroring, backups around the replay menu and the
// interactive camera.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/arena_testseam.h"
#include "arena/framedraw.h"
#include "camera_fixture.h"

namespace {

using camtest::CameraTest;
using camtest::degrees;
using camtest::kPi;

// Drives the camera slots through the CAM calls and reads the result back as eye, angles and field
// of view. CAMSelect prepares a pending record, CAMSetParam edits it, and CAMTransition brings it
// into view: with 2 as a cut, held first if a length is given, with 3 as a blend. CAMTick then
// moves the springs and counts a hold or blend down. While no change is waiting, parameters go to
// the shown record instead, so the order select, set, transition matters.
struct View {
  float eye[3], pitch, heading, roll, fov;
};
View view(int32_t slot = 0) {
  View v{};
  CAMGetViewParams(slot, v.eye, &v.pitch, &v.heading, &v.roll, &v.fov);
  return v;
}

// A cut of length 0 finishes inside CAMTransition, so the view is read without a tick. The eye
// takes its z from the puck (1000) while x stays at -4000 despite the puck's 500. The heading of
// -1.5708, a quarter turn, looks toward +x.
TEST_F(CameraTest, CutShowsTheNewCameraInTheSameFrame) {
  setpuck(500, 0, 1000);
  showhighcentre();
  CAMSelect(0, 8);
  EXPECT_EQ(shown().transitionstate, CAMS_SELECTED);
  CAMTransition(2, 0);
  const View v = view();
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
  EXPECT_EQ(v.eye[0], -4000.0f);
  EXPECT_EQ(v.eye[1], 4500.0f);
  EXPECT_EQ(v.eye[2], 1000.0f);
  EXPECT_FLOAT_EQ(v.pitch, -0.9f);
  EXPECT_FLOAT_EQ(v.heading, -1.5708f);
  EXPECT_FLOAT_EQ(v.fov, 0.3887f);
}

// Selecting does not change the view: the shown camera keeps running until CAMTransition is
// called. Its eye starts at z -2300 and moves up as the puck goes to 600. The spring does not
// arrive at once, hence a bound and not an exact place.
TEST_F(CameraTest, SelectedCameraWaitsWhileTheShownOneRuns) {
  setpuck(0, 0, 0);
  showhighcentre();
  CAMSelect(0, 8);
  setpuck(0, 0, 600);
  CAMTick(0, 12);
  // The shown camera followed the puck; the pending one was updated too.
  EXPECT_GT(view().eye[2], -2300.0f);
  EXPECT_GT(CAMSlot(0).pending.currentpos[2], -2300.0f);
  EXPECT_EQ(shown().transitionstate, CAMS_SELECTED);
}

TEST_F(CameraTest, HoldFreezesThenCuts) {
  setpuck(0, 0, 0);
  showhighcentre();
  const View before = view();
  CAMSelect(0, 8);
  // Mode 2 with a length holds the old picture for that many ticks before it cuts.
  CAMTransition(2, 100);
  const float pendingz = CAMSlot(0).pending.currentpos[2];
  setpuck(500, 0, 1000);
  CAMTick(0, 40);
  CAMTick(0, -20);  // a replay's negative time counts as 0
  // 40 + 0 + 59 = 99 of the 100 ticks are used up, which leaves a countdown of 1.
  CAMTick(0, 59);
  const View held = view();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(held.eye[i], before.eye[i]);
  EXPECT_EQ(held.heading, before.heading);
  EXPECT_EQ(CAMSlot(0).pending.currentpos[2], pendingz);  // did not move meanwhile
  EXPECT_EQ(shown().countdown, 1);
  // The tick that brings the countdown to 0 also makes the cut. The new camera is placed for the
  // puck as it is now, so z is 1000 although the pending record stood still during the hold.
  CAMTick(0, 1);
  const View after = view();
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
  EXPECT_EQ(shown().countdown, 0);
  EXPECT_EQ(after.eye[0], -4000.0f);
  EXPECT_EQ(after.eye[2], 1000.0f);
}

// Two fixed cameras looking at the user point U: the shown one with a
// heading of 350 degrees, the pending one with 10.
class CameraBlend : public CameraTest {
 protected:
  // U is (173.6, 500, 984.8). The first eye at x 0 sees it 10 degrees toward +x, the second at x
  // 347.3 sees it 10 degrees toward -x, and headings grow toward -x, hence 350 and 10. The equal
  // heights keep the pitch at 0. The first camera is cut in before CAMSelect, so that the target
  // and position set afterwards land in the pending record.
  void SetUp() override {
    CameraTest::SetUp();
    const float s = std::sin(degrees(10)), c = std::cos(degrees(10));
    float* u = CAMUserPoint();
    u[0] = 1000 * s;
    u[1] = 500;
    u[2] = 1000 * c;
    const float first[3] = {0, 500, 0};
    second_[0] = 2000 * s;
    second_[1] = 500;
    second_[2] = 0;
    cutfixed(first, CAMT_USER);
    CAMSelect(0, 1);
    CAMSetSingleTarget(0, CAMT_USER);
    CAMSetParam(PARM_POSITION, second_);
    CAMTransition(3, 300);
  }
  // The pending camera's eye, kept so the tests can work out the expected places along the blend.
  float second_[3];
};

TEST_F(CameraBlend, StartsOnTheOldView) {
  EXPECT_EQ(shown().transitionstate, CAMS_BLEND);
  EXPECT_EQ(shown().countdown, 300);
  // The countdown falls while blendlength keeps the full length; their quotient gives the blend
  // its progress t.
  EXPECT_EQ(shown().blendlength, 300);
  const View v = view();
  EXPECT_NEAR(v.eye[0], 0.0f, 1e-3f);
  EXPECT_NEAR(v.heading, degrees(350), 1e-4f);
  EXPECT_NEAR(CAMSlot(0).pending.heading, degrees(10), 1e-4f);  // snapped into place
}

TEST_F(CameraBlend, HalfwayPassesZeroDegrees) {
  // t = 150/300 = 0.5 gives s = 3/4 - 2/8 = 0.5, so the eye is midway, at x 173.6.
  CAMTick(0, 150);
  const View v = view();
  EXPECT_NEAR(v.eye[0], second_[0] * 0.5f, 0.01f);
  EXPECT_NEAR(v.eye[1], 500.0f, 0.01f);
  // 370 and 350 meet at 360, a full turn: straight along +z, not 180.
  EXPECT_NEAR(v.heading, 2 * kPi, 1e-4f);
  EXPECT_NEAR(v.pitch, 0.0f, 1e-4f);
  EXPECT_EQ(v.roll, 0.0f);
}

TEST_F(CameraBlend, QuarterFollowsTheSmoothStep) {
  // The countdown is 75 of 300. s = 3t² - 2t³ is the share of the old view, so the eye has gone
  // 0.84375 of the way, to x 293.0.
  CAMTick(0, 225);  // t = 0.25: s = 3/16 - 2/64 = 0.15625
  const View v = view();
  EXPECT_NEAR(v.eye[0], second_[0] * (1.0f - 0.15625f), 0.01f);
}

TEST_F(CameraBlend, EndsOnTheNewCamera) {
  CAMTick(0, 150);
  CAMTick(0, 150);
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
  const View v = view();
  EXPECT_NEAR(v.eye[0], second_[0], 0.01f);
  // At the end the heading is the new camera's own 10 degrees, not the 370 used while blending.
  EXPECT_NEAR(v.heading, degrees(10), 1e-4f);
}

TEST_F(CameraTest, BlendOfNoLengthCuts) {
  setpuck(0, 0, 0);
  showhighcentre();
  CAMSelect(0, 8);
  // With a length of -1 there is nothing to blend over, so the call ends idle on the new camera.
  CAMTransition(3, -1);
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
  EXPECT_EQ(view().eye[0], -4000.0f);
}

// Mirroring changes the sign of z in the offset: high centre's -2300 becomes 2300. A box mirrored
// in z also has to swap its ends, or its minimum would lie above its maximum.
TEST_F(CameraTest, ReverseCamMirrorsEveryModeButOneOnce) {
  playsettings.reversecam = 1;
  setpuck(0, 0, 0);
  showhighcentre();
  EXPECT_EQ(shown().reversed, 1);
  EXPECT_EQ(shown().offset[2], 2300.0f);
  CAMSelect(0, 3);
  EXPECT_EQ(CAMSlot(0).pending.reversed, 1);
  EXPECT_EQ(CAMSlot(0).pending.offset[2], 2850.0f);
  EXPECT_EQ(CAMSlot(0).pending.boxmin[2], 150.0f);
  CAMSelect(0, 1);  // a built camera is not mirrored again (the flag clears)
  EXPECT_EQ(CAMSlot(0).pending.reversed, 0);
  // This equals the shown record's offset, which is already mirrored; a second mirroring would
  // give -2300.
  EXPECT_EQ(CAMSlot(0).pending.offset[2], 2300.0f);
  CAMToggleReverse(0);  // the reverse key, on the pending record
  EXPECT_EQ(CAMSlot(0).pending.reversed, 1);
  EXPECT_EQ(CAMSlot(0).pending.offset[2], -2300.0f);
  EXPECT_EQ(shown().offset[2], 2300.0f);
}

TEST_F(CameraTest, ParametersGoToTheEditRecord) {
  setpuck(0, 0, 0);
  showhighcentre();
  CAMSetParam(PARM_POS_MODE, 13);  // idle: the shown record
  EXPECT_EQ(shown().posmode, 13);
  CAMSelect(0, 2);
  CAMSetParam(PARM_POS_MODE, 14);
  CAMSetParam(PARM_AIM_MODE, 4);
  CAMSetParam(PARM_UPDATE_MODE, 4);
  CAMSetParam(PARM_TARGET_COUNT, 5);
  // A reference, so the checks below read the live record after each call; the later comparison
  // needs a real copy for the same reason.
  const CameraRecord& p = CAMSlot(0).pending;
  EXPECT_EQ(shown().posmode, 13);
  EXPECT_EQ(p.posmode, 14);
  EXPECT_EQ(p.aimmode, 4);
  EXPECT_EQ(p.updatemode, 4);
  // A count of 5 is not taken.
  EXPECT_EQ(p.targetcount, 2);
  // Giving a target id replaces the list by that one target and puts the aim mode back from 4 to
  // 1.
  CAMSetParam(PARM_TARGET_ID, 9);
  EXPECT_EQ(p.targets[0], 9);
  EXPECT_EQ(p.targetcount, 1);
  EXPECT_EQ(p.aimmode, 1);
  const float fov = 0.2f;
  CAMSetParam(PARM_FOV, &fov);
  EXPECT_EQ(p.fov, 0.2f);
  const float at[3] = {100, 700, -900};
  CAMSetParam(PARM_POSITION, at);
  EXPECT_EQ(p.desiredpos[1], 700.0f);
  EXPECT_EQ(p.currentpos[2], -900.0f);
  // A new position goes into the spring block as well, otherwise the spring would pull the eye
  // back toward its old target.
  EXPECT_EQ(p.block.parm[CM_EYEY].target, 700.0f);
  EXPECT_EQ(p.block.parm[CM_FOV].current, 0.2f);
  EXPECT_EQ(p.block.parm[CM_HEADING].target, p.heading);
  // The obsolete target pointer and unknown ids change nothing.
  const CameraRecord before = p;
  CAMSetParam(PARM_TARGET_PTR, at);
  CAMSetParam(12, at);
  CAMSetParam(static_cast<CameraParamId>(2), 7);
  CAMSetParam(PARM_POSITION, static_cast<const float*>(nullptr));
  EXPECT_EQ(p.posmode, before.posmode);
  EXPECT_EQ(p.desiredpos[0], before.desiredpos[0]);
  EXPECT_EQ(p.targets[0], before.targets[0]);
}

TEST_F(CameraTest, TargetNoneAimsAtTheOrigin) {
  setpuck(900, 0, 900);
  showhighcentre();
  CAMSelect(0, 5);
  CAMSetParam(PARM_TARGET_ID, CAMT_NONE);
  CAMTransition(2, 0);
  EXPECT_EQ(CAMGetTargetPoint(0)[0], 0.0f);
  EXPECT_EQ(CAMGetTargetPoint(0)[2], 0.0f);
  // Unlike the parameter, this call also switches aiming off, and it records the choice as the
  // user's target.
  CAMSetSingleTarget(0, CAMT_NONE);
  EXPECT_EQ(shown().aimmode, 0);
  EXPECT_EQ(CAMUserTargetId(), CAMT_NONE);
}

TEST_F(CameraTest, BackupBlendKeepsItCutFreesIt) {
  setpuck(0, 0, 0);
  showhighcentre();
  CAMBackup(0);
  ASSERT_TRUE(CAMHasBackup());
  cutto(8);
  // Set beforehand, so that the 0 below shows that the restore cleared it.
  camanglesnap = 1;
  CAMRestoreBlend(0);
  EXPECT_EQ(shown().transitionstate, CAMS_BLEND);
  EXPECT_EQ(shown().countdown, 300);
  EXPECT_EQ(camanglesnap, 0);
  EXPECT_TRUE(CAMHasBackup());
  CAMTick(0, 300);
  EXPECT_EQ(view().eye[0], 0.0f);
  EXPECT_EQ(view().eye[1], 6000.0f);
  cutto(8);
  CAMRestoreCut(0);
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
  EXPECT_EQ(view().eye[1], 6000.0f);
  EXPECT_FALSE(CAMHasBackup());
  cutto(8);
  CAMRestoreCut(0);  // nothing to restore: the view stays
  EXPECT_EQ(view().eye[0], -4000.0f);
}

// The radius is measured on the ground: from (300, -400) to the puck at the origin is 500, and the
// height of 800 does not count. The speed is the angle divided by the ticks, 1.5 / 300 = 0.005,
// and a length of 0 divides by 1.
TEST_F(CameraTest, OrbitStartLengthAndRadius) {
  setpuck(0, 0, 0);
  const float eye[3] = {300, 800, -400};
  cutfixed(eye, CAMT_PUCK);
  CAMStartOrbit(0, 1.5f, 0, 0.0f);  // no length: one tick; radius from the eye
  EXPECT_EQ(shown().posmode, 10);
  EXPECT_EQ(shown().orbitspeed, 1.5f);
  EXPECT_FLOAT_EQ(shown().distance, 500.0f);
  EXPECT_EQ(shown().orbitangle, shown().heading);
  CAMStartOrbit(0, 1.5f, 300, 1200.0f);
  EXPECT_FLOAT_EQ(shown().orbitspeed, 0.005f);
  EXPECT_EQ(shown().distance, 1200.0f);
  EXPECT_EQ(shown().orbitticks, 300);
}

class CameraInteractive : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ARENASetNetPos(0, 0, 0, -4000);
    ARENASetNetPos(1, 0, 0, 4000);
  }
};

TEST_F(CameraInteractive, ZoomStepsAndStopsAt300) {
  setpuck(0, 0, 0);
  const float eye[3] = {0, 1000, -1000};
  cutfixed(eye, CAMT_PUCK);
  // Taking the camera over freezes it first, which drops its target: the
  // first zoom does nothing until the menu targets it again.
  CAMInteractive(7, 1, 0);
  EXPECT_STREQ(shown().name, "INTERACTIVE CAM");
  EXPECT_EQ(shown().targets[0], CAMT_NONE);
  EXPECT_EQ(shown().distance, 0.0f);
  CAMSetSingleTarget(0, CAMT_PUCK);
  CAMInteractive(7, 1, 0);
  // The eye is 1414.2 from the puck and one zoom step takes off 5.
  EXPECT_NEAR(shown().distance, std::sqrt(2.0f) * 1000.0f - 5.0f, 0.01f);
  EXPECT_EQ(shown().posmode, 1);
  EXPECT_EQ(shown().aimmode, 1);
  // A thousand steps would take off 5000; the distance stops at 300.
  CAMInteractive(7, 1000, 0);
  EXPECT_EQ(shown().distance, 300.0f);
  CAMSetSingleTarget(0, CAMT_NONE);
  CAMInteractive(7, -50, 0);  // without a target nothing happens
  EXPECT_EQ(shown().distance, 300.0f);
}

TEST_F(CameraInteractive, OrbitNeverTakesTheEyeBelow200) {
  setpuck(0, 0, 0);
  const float eye[3] = {0, 1000, -1000};
  cutfixed(eye, CAMT_PUCK);
  CAMInteractive(1, 0, -2000);
  EXPECT_EQ(shown().desiredpos[1], 200.0f);
  EXPECT_EQ(camanglesnap, 1);
  EXPECT_EQ(shown().posmode, 0);
  // No tick runs between the two calls: the height asked for is the starting 1000 again, not the
  // 200 of the call before.
  CAMInteractive(1, 10, 0);  // sideways: the height stays
  EXPECT_EQ(shown().desiredpos[1], 1000.0f);
  EXPECT_NEAR(std::hypot(shown().desiredpos[0], shown().desiredpos[1], shown().desiredpos[2]),
              std::sqrt(2.0f) * 1000.0f, 0.5f);
}

TEST_F(CameraInteractive, LookPointLocksOntoThePuckWithin60) {
  float* u = CAMUserPoint();
  u[0] = 300;
  u[2] = 2000;
  const float eye[3] = {0, 1000, 0};
  cutfixed(eye, CAMT_USER);
  setpuck(420, 0, 2000);  // 120 away: no lock
  CAMInteractive(6, 0, 0);
  EXPECT_EQ(shown().targets[0], CAMT_USER);
  EXPECT_EQ(CAMUserTargetId(), CAMT_USER);
  setpuck(340, 0, 2000);
  CAMInteractive(6, 0, 0);
  EXPECT_EQ(shown().targets[0], CAMT_PUCK);
  EXPECT_EQ(CAMUserTargetId(), CAMT_PUCK);
  // The distance is still measured to the look point at x 300 (2256.1), not to the puck at 340
  // (2261.8).
  EXPECT_NEAR(shown().distance, std::sqrt(300.0f * 300 + 1000 * 1000 + 2000 * 2000), 0.5f);
}

TEST_F(CameraInteractive, LookPointStaysInsideTheBoards) {
  float* u = CAMUserPoint();
  u[0] = 1900;
  const float eye[3] = {0, 1000, 0};
  cutfixed(eye, CAMT_USER);
  scenecamera.position[1] = 1000.0f;
  CAMInteractive(6, 0, 10);  // forward, toward +x
  EXPECT_EQ(CAMUserPoint()[0], 1940.0f);
  EXPECT_EQ(shown().targets[0], CAMT_USER);
}

TEST_F(CameraTest, FourSlotsRunApart) {
  setpuck(0, 0, 0);
  for (int32_t slot = 0; slot < CAM_SLOTS; ++slot) {
    CAMSelect(slot, slot == 2 ? 8 : 2);
    // Neither this call nor CAMTransition names a slot: both work on the one CAMSelect chose last,
    // so the three calls must stay together.
    CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
    CAMTransition(2, 0);
  }
  EXPECT_EQ(view(2).eye[0], -4000.0f);
  EXPECT_EQ(view(1).eye[1], 6000.0f);
  EXPECT_EQ(CAMActiveSlot(), 3);
  CAMSelect(7, 2);  // no such slot
  EXPECT_EQ(CAMActiveSlot(), 3);
}

}  // namespace
