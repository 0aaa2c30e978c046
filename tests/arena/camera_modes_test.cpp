// Camera modes, targets and the per-frame update: where each mode puts the
// eye and how it aims after a cut, and the placement, constraint, aim and
// limit rules at their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "arena/arena_testseam.h"
#include "camera_fixture.h"

namespace {

using camtest::CameraTest;
using camtest::degrees;
using camtest::kPi;

// The table gives three puck places per mode, in the same order for each. The test names are built
// from that order, so a single row added in the middle would misname the rows after it.
struct ModeCase {
  int32_t mode;
  float puck[3];
  float eye[3];
  // Radians. Pitch is negative looking down; heading is 0 along +z and grows toward -x. In mode 17
  // with the puck at (1000, 0, 3000) the eye stands at (0, 6000, 675), so the heading is
  // -atan(1000 / 2325), about -0.406.
  float pitch, heading, fov;
};

// Hand-computed: each camera cut in from "High Center 1" on the puck.
const ModeCase kModeCases[] = {
    {2, {0, 0, 0}, {0.000, 6000.000, -2300.000}, -1.20590, 0.00000, 0.3521},
    {2, {1000, 0, 3000}, {0.000, 6000.000, 675.000}, -1.20590, 0.00000, 0.3521},
    {2, {-1500, 20, -3000}, {0.000, 6000.000, -5300.000}, -1.20590, 0.00000, 0.3521},
    {3, {0, 0, 0}, {0.000, 3000.000, -2850.000}, -0.81103, 0.00000, 0.4290},
    {3, {1000, 0, 3000}, {600.000, 3000.000, -150.000}, -0.75702, 0.00000, 0.4290},
    {3, {-1500, 20, -3000}, {-600.000, 3000.000, -5500.000}, -0.84262, 0.00000, 0.4290},
    {4, {0, 0, 0}, {0.000, 2500.000, -2000.000}, -0.89606, 0.00000, 0.4290},
    {4, {1000, 0, 3000}, {980.000, 2500.000, 1200.000}, -0.94674, 0.00000, 0.4290},
    {4, {-1500, 20, -3000}, {-980.000, 2500.000, -5000.000}, -0.87610, 0.00000, 0.4290},
    {5, {0, 0, 0}, {0.000, 2250.000, -100.000}, -1.52638, -0.00000, 0.5236},
    {5, {1000, 0, 3000}, {200.000, 2250.000, -100.000}, -0.61259, -0.25255, 0.5236},
    {5, {-1500, 20, -3000}, {-200.000, 2250.000, -200.000}, -0.62558, 2.70692, 0.5236},
    {6, {0, 0, 0}, {0.000, 700.000, -536.904}, -0.91650, -0.00000, 0.6845},
    {6, {1000, 0, 3000}, {769.655, 700.000, 2464.447}, -0.87635, -0.40619, 0.6845},
    {6, {-1500, 20, -3000}, {-1158.071, 700.000, -3524.292}, -0.82677, 0.57790, 0.6845},
    {7, {0, 0, 0}, {0.000, 800.000, -2142.857}, -0.35731, 0.00000, 0.5236},
    {7, {1000, 0, 3000}, {1000.000, 800.000, 640.000}, -0.32683, 0.12823, 0.5236},
    {7, {-1500, 20, -3000}, {-1500.000, 800.000, -5318.182}, -0.32457, -0.19234, 0.5236},
    {8, {0, 0, 0}, {-4000.000, 4500.000, 0.000}, -0.90000, -1.57080, 0.3887},
    {8, {1000, 0, 3000}, {-4000.000, 4500.000, 3000.000}, -0.90000, -1.57080, 0.3887},
    {8, {-1500, 20, -3000}, {-4000.000, 4500.000, -3000.000}, -0.90000, -1.57080, 0.3887},
    {9, {0, 0, 0}, {-3500.000, 1550.000, 0.000}, -0.47124, -1.83260, 0.3521},
    {9, {1000, 0, 3000}, {-3500.000, 1550.000, 2300.000}, -0.47124, -1.83260, 0.3521},
    {9, {-1500, 20, -3000}, {-3500.000, 1550.000, -2300.000}, -0.57596, -1.83260, 0.3521},
    {10, {0, 0, 0}, {0.000, 0.000, -1941.509}, -0.43640, -0.08725, 0.5236},
    {10, {1000, 0, 3000}, {1010.000, 0.000, 1000.000}, -0.78543, -0.08725, 0.5236},
    {10, {-1500, 20, -3000}, {-1050.000, 20.000, -4600.000}, -0.43640, -0.08725, 0.5236},
    {15, {0, 0, 0}, {1040.000, 700.000, -500.000}, -0.38328, -1.31604, 0.3521},
    {15, {1000, 0, 3000}, {1040.000, 700.000, -500.000}, -0.38328, -1.31604, 0.3521},
    {15, {-1500, 20, -3000}, {1040.000, 700.000, -500.000}, -0.38328, -1.31604, 0.3521},
    {16, {0, 0, 0}, {1040.000, 700.000, 500.000}, -0.38328, -1.82555, 0.3521},
    {16, {1000, 0, 3000}, {1040.000, 700.000, 500.000}, -0.38328, -1.82555, 0.3521},
    {16, {-1500, 20, -3000}, {1040.000, 700.000, 500.000}, -0.38328, -1.82555, 0.3521},
    {17, {0, 0, 0}, {0.000, 6000.000, -2300.000}, -1.20474, -0.00000, 0.3521},
    {17, {1000, 0, 3000}, {0.000, 6000.000, 675.000}, -1.17162, -0.40619, 0.3521},
    {17, {-1500, 20, -3000}, {0.000, 6000.000, -5300.000}, -1.14033, 0.57790, 0.3521},
    {18, {0, 0, 0}, {700.000, 400.000, 200.000}, -0.50241, 1.84910, 0.3521},
    {18, {1000, 0, 3000}, {1700.000, 400.000, 3200.000}, -0.50241, 1.84910, 0.3521},
    {18, {-1500, 20, -3000}, {-800.000, 420.000, -2800.000}, -0.50241, 1.84910, 0.3521},
    {19, {0, 0, 0}, {1000.000, 2500.000, 1000.000}, -1.05599, 2.35619, 0.3521},
    {19, {1000, 0, 3000}, {2000.000, 2500.000, 4000.000}, -1.05599, 2.35619, 0.3521},
    {19, {-1500, 20, -3000}, {-500.000, 2520.000, -2000.000}, -1.05599, 2.35619, 0.3521},
};

class CameraModeCut : public CameraTest, public ::testing::WithParamInterface<ModeCase> {};

// The cut starts from "High Center 1" because cutto keeps the shown camera's targets, and
// showhighcentre is what puts the puck there. The puck is set before both cuts, since they place
// the eye from it and no tick follows.
TEST_P(CameraModeCut, PlacesAndAims) {
  const ModeCase& c = GetParam();
  setpuck(c.puck[0], c.puck[1], c.puck[2]);
  showhighcentre();
  cutto(c.mode);
  float eye[3], pitch, heading, roll, fov;
  CAMGetViewParams(0, eye, &pitch, &heading, &roll, &fov);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], c.eye[i], 0.05f) << i;
  EXPECT_NEAR(pitch, c.pitch, 2e-4f);
  EXPECT_NEAR(heading, c.heading, 2e-4f);
  EXPECT_NEAR(fov, c.fov, 1e-6f);
  EXPECT_EQ(roll, 0.0f);
  EXPECT_EQ(shown().transitionstate, CAMS_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Modes, CameraModeCut, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                           // The index modulo 3 is the puck place: the row at index 4, the second
                           // of mode 3, becomes mode3_puck1.
                           return "mode" + std::to_string(i.param.mode) + "_puck" + std::to_string(i.index % 3);
                         });

TEST_F(CameraTest, ModeNamesAndKeptFields) {
  const struct {
    int32_t mode;
    const char* name;
  } names[] = {{0, "ZINGER-CAM (tm)"}, {2, "High Center 1"}, {3, "High Center 2"}, {4, "High Center 3"},
               {5, "Chase"},           {6, "Close Chase"},   {7, "Aligned Chase"}, {8, "High Sideline"},
               {9, "Low Sideline"},    {10, "KV Cam"},       {15, "PENALTY CAM"},  {16, "PENALTY CAM"},
               {17, "INTERACTIVE CAM"}, {18, "Isolation Cam"}, {19, "Injury Cam"}};
  for (const auto& n : names) {
    CameraRecord r;
    r.reversed = 1;
    CAMSetMode(r, n.mode);
    EXPECT_STREQ(r.name, n.name) << n.mode;
    EXPECT_EQ(r.reversed, 0) << n.mode;
  }
  // Modes 1 and 11-14 keep the name and everything else but the reversed flag.
  for (const int32_t mode : {1, 11, 12, 13, 14, 20, -1}) {
    CameraRecord r;
    // Mode 9 fills the record first, and the values expected below are its own, so a checked field
    // that the second call wrote would show. 20 and -1 lie outside the named modes and must behave
    // the same.
    CAMSetMode(r, 9);
    r.reversed = 1;
    CAMSetMode(r, mode);
    EXPECT_STREQ(r.name, "Low Sideline") << mode;
    EXPECT_EQ(r.reversed, 0) << mode;
    EXPECT_EQ(r.posmode, 2) << mode;
    EXPECT_EQ(r.aimmode, 3) << mode;
    EXPECT_EQ(r.boxmin[0], -3500.0f) << mode;
    EXPECT_EQ(r.headingrange, 0.5236f) << mode;
    EXPECT_EQ(r.basefov, 0.3521f) << mode;
  }
  // "Chase" names no offset: the one it had stays.
  CameraRecord r;
  // The 3500 is mode 2's and outlasts the change to mode 5, so what CAMSetMode leaves in a record
  // depends on the mode it had before.
  CAMSetMode(r, 2);
  CAMSetMode(r, 5);
  EXPECT_EQ(r.offset[1], 3500.0f);
  EXPECT_EQ(r.distance, 200.0f);
}

TEST_F(CameraTest, ZingerCamHoldsItsView) {
  setpuck(300, 0, 1000);
  showhighcentre();
  CAMSelect(0, 0);
  CAMTransition(2, 0);
  const CameraRecord& r = shown();
  EXPECT_EQ(r.posmode, 0);
  EXPECT_EQ(r.constraintmode, 0);
  EXPECT_EQ(r.aimmode, 0);
  EXPECT_EQ(r.anglelimitmode, 0);
  EXPECT_EQ(r.targets[0], CAMT_NONE);
  // Copies, since r refers to the live slot: after the tick it would already show the new values,
  // and the check would compare them with themselves.
  const float eye[3] = {r.currentpos[0], r.currentpos[1], r.currentpos[2]};
  const float pitch = r.pitch, heading = r.heading;
  setpuck(-1500, 0, -3000);
  CAMTick(0, 12);
  EXPECT_EQ(shown().currentpos[2], eye[2]);
  EXPECT_EQ(shown().currentpos[1], eye[1]);
  EXPECT_EQ(shown().pitch, pitch);
  EXPECT_EQ(shown().heading, heading);
}

TEST_F(CameraTest, TargetPositions) {
  ARENASetNetPos(0, 0, 0, -4000);
  ARENASetNetPos(1, 0, 0, 4000);
  PMSetPosition(PMModel(12), 100, 0, 200);
  setpuck(5, 6, 7);
  CAMUserPoint()[0] = 11;
  const struct {
    CameraTargetId id;
    float p[3];
  } cases[] = {{-1, {0, 0, 0}},          {0, {5, 6, 7}},          {1, {0, 0, -4000}},       {2, {0, 0, 4000}},
               {3, {0, 2700, 0}},        {4, {11, 0, 0}},         {5, {0, 0, 0}},           {8, {2000, 300, 250}},
               {9, {-4000, 0, -750}},    {13, {0, 0, 0}},         {17, {-1084, 0, 1135}},   {19, {1084, 0, -1135}},
               {20, {0, 3000, -4000}},   {21, {0, 4300, 0}},      {34, {100, 0, 200}},      {35, {0, 0, 0}},
               {-2, {0, 0, 0}},          {1 << 30, {0, 0, 0}}};
  for (const auto& c : cases) {
    // Filled with 9, so the origin expected for ids such as -1, 35 and 1 << 30 must have been
    // written and cannot be left over.
    float out[3] = {9, 9, 9};
    CAMTargetPosition(out, c.id);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.p[i]) << c.id << " " << i;
  }
  float out[3] = {9, 8, 7};
  CAMTargetPosition(out, CAMT_MULTI);  // writes nothing
  EXPECT_EQ(out[0], 9.0f);
  EXPECT_EQ(out[2], 7.0f);
}

TEST_F(CameraTest, TargetSixKeepsTheLastPoint) {
  setpuck(400, 0, 900);
  // The puck shot comes first to leave (400, 0, 900) as the target point. CAMT_MULTI writes no
  // position, so that point must outlast both the cut and the puck's move.
  showhighcentre();
  CAMSelect(0, 1);
  CAMSetSingleTarget(0, CAMT_MULTI);
  CAMTransition(2, 0);
  setpuck(-900, 0, -900);
  CAMTick(0, 3);
  EXPECT_EQ(CAMGetTargetPoint(0)[0], 400.0f);
  EXPECT_EQ(CAMGetTargetPoint(0)[2], 900.0f);
  // A pair with target 6 keeps its point and direction too.
  CameraRecord r = shown();
  // The second target, the puck now at (-900, 0, -900), must not pull the point to a midpoint, and
  // the 55 shows whether the direction was computed anew.
  r.targetcount = 2;
  r.targets[1] = CAMT_PUCK;
  r.targetdir[0] = 55.0f;
  CAMUpdate(r, 1);
  EXPECT_EQ(r.targetpoint[0], 400.0f);
  EXPECT_EQ(r.targetdir[0], 55.0f);
}

// A record placed by one position mode, snapped, with the target on the
// user point.
CameraRecord placed(uint8_t posmode, const float* offset, const float* target) {
  CameraRecord r;
  CMInit(r.block);
  r.posmode = posmode;
  std::memcpy(r.offset, offset, sizeof r.offset);
  r.targets[0] = CAMT_USER;
  r.targetcount = 1;
  r.updatemode = CM_SNAP;
  // The user point is shared and not part of the record: the next call moves the target of records
  // placed earlier too, so update one record before placing another.
  std::memcpy(CAMUserPoint(), target, 3 * sizeof(float));
  return r;
}

// The offset is scaled by the target's z: by 1 at 500, about 1.2 just below it and 0.5 at 3400. An
// offset of -1500 thus puts the eye at -1000, about -1300 and 2650. The pitch range narrows toward
// the far end as well.
TEST_F(CameraTest, EndZoomJumpsAtFiveHundred) {
  const float offset[3] = {0, 0, -1500};
  const float at500[3] = {0, 0, 500}, below[3] = {0, 0, 499.9f}, far[3] = {0, 0, 3400};
  CameraRecord r = placed(12, offset, at500);
  CAMUpdate(r, 0);
  EXPECT_FLOAT_EQ(r.desiredpos[2], 500.0f - 1500.0f);  // s = 1
  r = placed(12, offset, below);
  CAMUpdate(r, 0);
  EXPECT_NEAR(r.desiredpos[2], 499.9f - 1500.0f * 1.2000189f, 0.01f);  // s about 1.2
  EXPECT_EQ(r.pitchrange, 0.4363f);
  r = placed(12, offset, far);
  CAMUpdate(r, 0);
  EXPECT_NEAR(r.desiredpos[2], 3400.0f - 1500.0f * 0.5f, 0.01f);
  EXPECT_EQ(r.pitchrange, 0.08727f);
  // The eye drifts 10 toward the target's side once more than 20 off it.
  const float side[3] = {600, 0, 1000};
  r = placed(12, offset, side);
  // The target's x is 600. An eye at 0 is sent to 610, ten past the target; one at 900 to 590; one
  // at 615, within 20, to 600 itself.
  r.currentpos[0] = 0.0f;
  CAMUpdate(r, 0);
  EXPECT_EQ(r.desiredpos[0], 610.0f);
  r = placed(12, offset, side);
  r.currentpos[0] = 900.0f;
  CAMUpdate(r, 0);
  EXPECT_EQ(r.desiredpos[0], 590.0f);
  r = placed(12, offset, side);
  r.currentpos[0] = 615.0f;
  CAMUpdate(r, 0);
  EXPECT_EQ(r.desiredpos[0], 600.0f);
}

TEST_F(CameraTest, AlignedScaleAroundMinus1800) {
  const float offset[3] = {0, 100, 0};
  const struct {
    float z, height;
  } cases[] = {{-1800.0f, 220.0f}, {-1799.0f, 219.957f}, {-1801.0f, 219.945f}, {1000.0f, 100.0f},
               {3000.0f, 100.0f},  {-4000.0f, 100.0f},   {-4500.0f, 100.0f},   {-3000.0f, 154.545f}};
  for (const auto& c : cases) {
    const float t[3] = {0, 0, c.z};
    CameraRecord r = placed(13, offset, t);
    CAMUpdate(r, 0);
    EXPECT_NEAR(r.desiredpos[1], c.height, 0.01f) << c.z;
  }
}

TEST_F(CameraTest, HighCentreShrinksTowardTheFarEndBySetting) {
  const float offset[3] = {0, 0, -1000};
  const float plus[3] = {0, 0, 3000}, minus[3] = {0, 0, -3000};
  // About 0.571. It puts the eye at 3000 - 571 = 2429 where the full offset would give 2000. With
  // reversecam set, the end at -3000 shrinks instead and the eye stands at -3571.
  const float s = 1.0f - 1500.0f / 3500.0f;
  const struct {
    int32_t reverse;
    const float* t;
    float z;
  } cases[] = {{0, plus, 3000.0f - 1000.0f * s}, {0, minus, -4000.0f}, {1, plus, 2000.0f}, {1, minus, -3000.0f - 1000.0f * s}};
  for (const auto& c : cases) {
    playsettings.reversecam = c.reverse;
    CameraRecord r = placed(15, offset, c.t);
    r.reversed = static_cast<uint8_t>(1 - c.reverse);  // the flag plays no part
    CAMUpdate(r, 0);
    EXPECT_NEAR(r.desiredpos[2], c.z, 0.01f) << c.reverse << " " << c.t[2];
  }
}

TEST_F(CameraTest, TwoPlayerViewAndItsSnap) {
  PMSetPosition(PMModel(0), -600, 0, 1000);
  PMSetPosition(PMModel(1), 600, 0, 1000);
  CAMTwoPlayerShot(0, 1);
  const CameraRecord& r = shown();
  EXPECT_EQ(r.posmode, 14);
  EXPECT_EQ(r.targetcount, 2);
  EXPECT_EQ(r.constraintmode, 6);
  EXPECT_EQ(r.distance, 1500.0f);
  // 1200 apart: r = 900 + 1.5 x 525 at height 400, square to the pair.
  EXPECT_NEAR(r.currentpos[0], 0.0f, 0.01f);
  EXPECT_NEAR(r.currentpos[2], 1000.0f - 1687.5f, 0.01f);
  EXPECT_EQ(r.currentpos[1], 400.0f);
  CameraRecord c = r;
  CAMUpdate(c, 1);
  EXPECT_EQ(c.updatemode, CM_FOLLOW);  // same bearing
  // The fighters turn a quarter: the bearing jumps by 90 degrees.
  PMSetPosition(PMModel(0), 0, 0, 400);
  // The pair is still 1200 apart, so the radius stays 1687.5 and only the bearing changes, from
  // the -z side to the +x side. The snap brings the current position there in the same update; the
  // next one finds no new jump and follows again.
  PMSetPosition(PMModel(1), 0, 0, 1600);
  CAMUpdate(c, 1);
  EXPECT_EQ(c.updatemode, CM_SNAP);
  EXPECT_NEAR(c.currentpos[0], 1687.5f, 0.01f);
  CAMUpdate(c, 1);
  EXPECT_EQ(c.updatemode, CM_FOLLOW);
  // Farther apart than 1200: the eye rises, and being beyond the side
  // boards (r = 900 + 1.5 x 925 = 2287.5) it is lifted by the excess.
  PMSetPosition(PMModel(1), 0, 0, 2000);
  // The pair is now 1600 apart, and the height comes to 400 + 200 + 247.5 = 847.5. The desired
  // place is compared, because an eye that follows need not have reached it yet.
  CAMUpdate(c, 1);
  EXPECT_NEAR(c.desiredpos[0], 2287.5f, 0.01f);
  EXPECT_NEAR(c.desiredpos[1], 400.0f + 0.5f * (1600.0f - 1200.0f) + (2287.5f - 2040.0f), 0.01f);
}

// The lowest height allowed is 200 inside the boards and rises by half the distance beyond them: x
// 2140 is 100 past 2040 and gives 250. Corners are rounded with radius 700 about (1340, 4100), so
// (2040, 4800) is 989.949 from that centre and counts as outside. Farther out the rise steepens:
// 2200 past the end gives 3020. An eye already higher, at 900, is not lowered.
TEST_F(CameraTest, StandsConstraint) {
  const struct {
    const char* where;
    float x, z, y, minimum;
  } cases[] = {{"inside", 0, 0, 0, 200},
               {"side", 2140, 0, 0, 250},
               {"corner", 2040, 4800, 0, 200 + 0.5f * (989.949f - 700)},
               {"corner_inside_rounding", 1500, 4300, 0, 200},
               {"end", 0, 4900, 0, 250},
               {"far_end", 0, 7000, 0, 200 + 0.5f * 2200 + 3 * 400 + 0.65f * 800},
               {"high_enough", 2140, 0, 900, 900}};
  for (const auto& c : cases) {
    CameraRecord r;
    CMInit(r.block);
    r.constraintmode = 3;
    r.updatemode = CM_SNAP;
    r.desiredpos[0] = c.x;
    r.desiredpos[1] = c.y;
    r.desiredpos[2] = c.z;
    CAMUpdate(r, 0);
    EXPECT_NEAR(r.desiredpos[1], c.minimum, 0.01f) << c.where;
  }
  // Above 6000 the eye stays where it is.
  CameraRecord r;
  CMInit(r.block);
  r.constraintmode = 3;
  r.currentpos[0] = 10;
  r.currentpos[1] = 3000;
  r.currentpos[2] = 30;
  // Too great a height discards the whole desired place, x and z with it, in favour of the current
  // one. The three current values differ so that a mixed-up coordinate would show.
  r.desiredpos[1] = 6500;
  CAMUpdate(r, 0);
  EXPECT_EQ(r.desiredpos[0], 10.0f);
  EXPECT_EQ(r.desiredpos[1], 3000.0f);
  EXPECT_EQ(r.desiredpos[2], 30.0f);
}

TEST_F(CameraTest, LiftOverTheBoards) {
  const struct {
    float x, z, y;
  } cases[] = {{2100, 5000, 160}, {-2040, 0, 100}, {0, -4900, 200}, {0, 0, 100}};
  // Constraint 6 adds the full distance beyond the boards: z -4900 is 100 past 4800 and lifts 100
  // to 200. At (2100, 5000) the side's excess of 60 is added and the end's 200 is not. Exactly on
  // the boards, at -2040, nothing is added.
  for (const auto& c : cases) {
    CameraRecord r;
    CMInit(r.block);
    r.constraintmode = 6;
    r.desiredpos[0] = c.x;
    r.desiredpos[1] = 100;
    r.desiredpos[2] = c.z;
    CAMUpdate(r, 0);
    EXPECT_EQ(r.desiredpos[1], c.y) << c.x << " " << c.z;
  }
}

TEST_F(CameraTest, PanWithoutBoxWidthGivesTheLeftEdge) {
  for (const uint8_t aim : {3, 4}) {
    CameraRecord r;
    CMInit(r.block);
    r.aimmode = aim;
    r.headingcentre = 1.0f;
    r.headingrange = 0.5f;
    // A box without width has no share of the way across to compute, so the heading is the left
    // edge, 1.0 - 0.5 / 2 = 0.75. Mode 9 has such a box in x, which is why its rows in kModeCases
    // all show -1.5708 - 0.2618 = -1.8326.
    r.boxmin[0] = r.boxmax[0] = 300.0f;
    r.boxmin[2] = r.boxmax[2] = -200.0f;
    r.updatemode = CM_SNAP;
    CAMUpdate(r, 0);
    EXPECT_EQ(r.desiredheading, 0.75f) << int(aim);
  }
  // With width the heading follows the eye across the box.
  CameraRecord r;
  CMInit(r.block);
  r.aimmode = 4;
  r.posmode = 0;
  r.headingrange = 1.0f;
  r.boxmin[2] = -1000;
  r.boxmax[2] = 1000;
  // 500 lies three quarters of the way from -1000 to 1000, a quarter past the middle, and with a
  // range of 1.0 that is a heading of 0.25.
  r.desiredpos[2] = 500;
  r.updatemode = CM_SNAP;
  CAMUpdate(r, 0);
  EXPECT_FLOAT_EQ(r.desiredheading, 0.25f);
}

TEST_F(CameraTest, AngleLimitsWrapOnce) {
  // 350 degrees counts as -10, or -0.1745 radians. Inside a range of 0.2 the angle stays as given
  // and is not rewritten as -10; outside a range of 0.1 it becomes -0.1. Negative ranges do occur:
  // CAMMirror turns the sign of headingrange.
  const struct {
    float angle, range, limited;
  } cases[] = {{degrees(350), 0.2f, degrees(350)},  // 10 degrees the other way: inside
               {degrees(350), 0.1f, -0.1f},          // limited on that side
               {degrees(10), 0.1f, 0.1f},
               {degrees(-350), 0.1f, 0.1f},
               {0.3f, -0.5f, 0.3f},                  // the range counts by its size
               {0.3f, 0.0f, 0.0f}};                  // a range of 0 pins
  for (const auto& c : cases) {
    CameraRecord r;
    CMInit(r.block);
    r.anglelimitmode = 2;
    r.headingrange = c.range;
    r.desiredheading = c.angle;
    r.updatemode = CM_SNAP;
    CAMUpdate(r, 0);
    EXPECT_FLOAT_EQ(r.desiredheading, c.limited) << c.angle << " " << c.range;
  }
}

TEST_F(CameraTest, OrbitStopsWhenItsTicksRunOut) {
  const float offset[3] = {};
  const float t[3] = {100, 0, 200};
  CameraRecord r = placed(10, offset, t);
  r.updatemode = CM_FOLLOW;
  r.distance = 1000.0f;
  r.orbitspeed = 0.1f;
  // Five ticks at 0.1 radians, used three at a time. The second update still turns by all three
  // although two remain, so the angle reaches 0.6 and not 0.5. The counter is then below 0, and
  // the third update turns nothing.
  r.orbitticks = 5;
  CAMUpdate(r, 3);
  EXPECT_FLOAT_EQ(r.orbitangle, 0.3f);
  EXPECT_EQ(r.orbitticks, 2);
  CAMUpdate(r, 3);
  EXPECT_FLOAT_EQ(r.orbitangle, 0.6f);
  EXPECT_EQ(r.orbitticks, -1);
  CAMUpdate(r, 3);
  EXPECT_FLOAT_EQ(r.orbitangle, 0.6f);
  EXPECT_EQ(r.orbitticks, -3);
  EXPECT_NEAR(r.desiredpos[0], 100.0f + 1000.0f * std::sin(0.6f), 0.01f);
  EXPECT_NEAR(r.desiredpos[2], 200.0f + 1000.0f * std::cos(0.6f), 0.01f);
  EXPECT_EQ(r.desiredpos[1], r.block.parm[CM_EYEY].current);
}

TEST_F(CameraTest, ChaseOnItsTargetKeepsItsPlace) {
  const float offset[3] = {};
  const float t[3] = {0, 0, 0};
  CameraRecord r = placed(1, offset, t);
  r.distance = 500.0f;
  // A marker. Eye and target coincide, so the distance between them is 0 and a direction made by
  // dividing by it would be NaN; the desired place has to stay as it was.
  r.desiredpos[0] = 42.0f;
  CAMUpdate(r, 0);  // the eye stands on the target: no bearing to keep
  EXPECT_EQ(r.desiredpos[0], 42.0f);
  EXPECT_FALSE(std::isnan(r.currentpos[0]));
  r.currentpos[0] = 0.0f;
  r.currentpos[1] = 0.0f;
  // Now there is a bearing, along +z, and the chase keeps it while moving the eye from 100 out to
  // its distance of 500.
  r.currentpos[2] = 100.0f;
  CAMUpdate(r, 0);
  EXPECT_FLOAT_EQ(r.desiredpos[2], 500.0f);
}

// A half turn about the vertical axis: x and z change sign and the heading centre moves by pi. The
// negated z edges of the box also swap, so the minimum stays the smaller: mode 4's -5425 to 1200
// becomes -1200 to 5425. The heading range changes sign, so the pan runs the other way across the
// turned box.
TEST_F(CameraTest, MirrorTurnsTheSetUpEndForEnd) {
  CameraRecord r;
  CAMSetMode(r, 9);
  r.offset[0] = 100.0f;
  r.offset[2] = -250.0f;
  CAMMirror(r);
  EXPECT_EQ(r.offset[0], -100.0f);
  EXPECT_EQ(r.offset[2], 250.0f);
  EXPECT_FLOAT_EQ(r.headingcentre, -1.5708f + kPi);
  EXPECT_EQ(r.headingrange, -0.5236f);
  EXPECT_EQ(r.boxmin[0], 3500.0f);
  EXPECT_EQ(r.boxmax[0], 3500.0f);
  EXPECT_EQ(r.boxmin[2], -2300.0f);
  EXPECT_EQ(r.boxmax[2], 2300.0f);
  CameraRecord h;
  CAMSetMode(h, 4);
  CAMMirror(h);
  EXPECT_EQ(h.boxmin[2], -1200.0f);
  EXPECT_EQ(h.boxmax[2], 5425.0f);
  // Above pi the half turn is taken off instead of added, giving about 0.858 and not 7.142.
  h.headingcentre = 4.0f;  // above pi: moves down
  CAMMirror(h);
  EXPECT_FLOAT_EQ(h.headingcentre, 4.0f - kPi);
}

}  // namespace
