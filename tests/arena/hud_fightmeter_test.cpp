// The fight meters: who opens which meter, what a blow and the reset post,
// and the bar and its red part at every update of a blow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/fights.h"
#include "graphics/primitives.h"
#include "hud_fixture.h"

namespace {

using hudtest::HudTest;

// Drives the two fight meters through start, blow, end and reset, and checks the fighter, counter
// and strengths kept for each side as well as the request codes posted. The start records a
// fighter's strength from objwork1, a blow sets a counter, and drawing the meter counts it down
// while it paints the bar and the red part. State tests read the request queue through a helper
// that copies it without emptying it, so codes add up over a test. Drawing tests skip the queue
// and call OVDrawKind on a window of their own.
std::vector<int> queued() {
  std::vector<int> q;
  for (int i = 0; i < OVQueueCount(); ++i) q.push_back(OVQueueCode(i));
  return q;
}

class Meter : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The two strengths differ so that a meter that took the other fighter's value would be
    // noticed. They must be in place before a start call, which copies them.
    gameobjects[2].objwork1 = 40;
    gameobjects[8].objwork1 = 25;
    OVInit();
  }
};

TEST_F(Meter, TheFirstFighterOpensTheLeftMeterAndTheSecondTheRight) {
  OVFightMeterStart(2);
  EXPECT_EQ(OVFighter(0), 2);
  EXPECT_EQ(OVFighter(1), -1);
  EXPECT_EQ(OVMeterState(0).start, 40);
  EXPECT_EQ(OVMeterState(0).shown, 40);
  // Opening the left meter posts 41 ahead of its own code 64. The right meter below adds just 65,
  // since another 41 would take the left one down again.
  EXPECT_EQ(queued(), (std::vector<int>{41, 64}));
  OVFightMeterStart(2);  // the same fighter again: no right meter
  EXPECT_EQ(OVFighter(1), -1);
  EXPECT_EQ(queued(), (std::vector<int>{41, 64}));
  OVFightMeterStart(8);
  EXPECT_EQ(OVFighter(1), 8);
  EXPECT_EQ(OVMeterState(1).start, 25);
  EXPECT_EQ(OVMeterState(1).shown, 25);
  // A start leaves the counter at 1, enough for a single drawing of the new meter.
  EXPECT_EQ(OVMeterState(0).counter, 1);
  EXPECT_EQ(OVMeterState(1).counter, 1);
  EXPECT_EQ(queued(), (std::vector<int>{41, 64, 65}));
  gameobjects[9].objwork1 = 33;
  OVFightMeterStart(9);  // a later second fighter replaces the first one
  EXPECT_EQ(OVFighter(1), 9);
  EXPECT_EQ(OVMeterState(1).start, 33);
}

TEST_F(Meter, NoFighterChangesNothing) {
  OVFightMeterStart(-1);
  OVFightMeterStart(13);  // the puck is no fighter
  EXPECT_EQ(OVFighter(0), -1);
  EXPECT_EQ(OVMeterState(0).counter, 0);
  EXPECT_EQ(OVQueueCount(), 0);
}

struct HitCase {
  const char* name;
  int accelerator;
  int fighter;
  int side;
  int counter;
  int request;
};

// Expected counters are 15 with accelerator 0 and 3 with accelerator 1. Fighter 2 was started
// first and so belongs to side 0, fighter 8 to side 1.
class Hit : public Meter, public ::testing::WithParamInterface<HitCase> {};

TEST_P(Hit, ABlowSetsTheSidesCounterAndPostsItsMeter) {
  const HitCase& c = GetParam();
  playsettings.accelerator = c.accelerator;
  OVFightMeterStart(2);
  OVFightMeterStart(8);
  OVFightMeterHit(c.fighter);
  EXPECT_EQ(OVMeterState(c.side).counter, c.counter);
  // The side that was not hit still has the 1 from its start.
  EXPECT_EQ(OVMeterState(1 - c.side).counter, 1);
  EXPECT_EQ(queued().back(), c.request);
}

INSTANTIATE_TEST_SUITE_P(Blows, Hit,
                         ::testing::Values(HitCase{"first_fighter", 0, 2, 0, 15, 64},
                                           HitCase{"second_fighter", 0, 8, 1, 15, 65},
                                           HitCase{"first_fighter_3d", 1, 2, 0, 3, 64},
                                           HitCase{"second_fighter_3d", 1, 8, 1, 3, 65}),
                         [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST_F(Meter, EndTakesTheMetersDownAndResetReplaysBoth) {
  OVFightMeterStart(2);
  OVFightMeterStart(8);
  OVFightMeterEnd();
  EXPECT_EQ(OVFighter(0), -1);
  EXPECT_EQ(OVFighter(1), -1);
  EXPECT_EQ(queued().back(), 41);
  // The reset works without fighters: both are -1 after the end, yet both counters become 3 and
  // both meter codes are posted again.
  OVFightMeterReset();
  EXPECT_EQ(OVMeterState(0).counter, 3);
  EXPECT_EQ(OVMeterState(1).counter, 3);
  EXPECT_EQ(queued(), (std::vector<int>{41, 64, 65, 41, 64, 65}));
}

struct PercentCase {
  const char* name;
  int32_t strength, start, percent;
};

// The percentage is strength * 100 / start without its fraction, so 10 of 30 gives 33, held
// between 0 and 100. A start of zero or less gives 0 whatever the strength, which also keeps the
// division from meeting a zero.
class Percent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percent, ClampedToTheBitmap) {
  EXPECT_EQ(OVMeterPercent(GetParam().strength, GetParam().start), GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Strengths, Percent,
    ::testing::Values(PercentCase{"full", 40, 40, 100}, PercentCase{"half", 20, 40, 50},
                      PercentCase{"a_third", 10, 30, 33}, PercentCase{"nothing_left", 0, 40, 0},
                      PercentCase{"beaten_below_zero", -12, 40, 0}, PercentCase{"stronger_than_at_start", 60, 40, 100},
                      PercentCase{"start_of_zero", 10, 0, 0}, PercentCase{"negative_start", 10, -5, 0}),
    [](const ::testing::TestParamInfo<PercentCase>& i) { return std::string(i.param.name); });

// The values sit on both sides of each change of colour, which happens at 10, 20 and 30; a
// negative strength shares the lowest colour.
TEST(MeterColour, ByStrength) {
  const struct {
    int32_t strength;
    uint32_t colour;
  } cases[] = {{-3, 0xCA0C07}, {9, 0xCA0C07}, {10, 0xFF4F02}, {19, 0xFF4F02},
               {20, 0xFFE502}, {29, 0xFFE502}, {30, 0x01A905}, {200, 0x01A905}};
  for (const auto& c : cases) EXPECT_EQ(OVMeterColour(c.strength), c.colour) << c.strength;
}

// The meters drawn into their bitmaps, row 15 measured: the bar's colour
// run, the red run beside it.
struct Row {
  int32_t bar = 0;  // pixels of the bar's colour
  int32_t red = 0;
  // Leftmost red pixel, -1 when the row has none.
  int32_t redfirst = -1;
};

class MeterDrawing : public Meter {
 protected:
  Row measure(WIND* w, uint32_t barcolour) {
    Row r;
    // getpixel reads the current window, so the window is set before the scan and released after
    // it.
    setwindow(w);
    const uint32_t bar = rgbtopixel(barcolour), red = rgbtopixel(0xFF0000);
    for (int x = 0; x < 300; ++x) {
      const uint32_t p = getpixel(x, 15);
      if (p == bar) ++r.bar;
      if (p == red) {
        if (r.redfirst < 0) r.redfirst = x;
        ++r.red;
      }
    }
    releasewindow();
    return r;
  }
};

struct BlowCase {
  const char* name;
  int side;
  int accelerator;
  std::vector<int32_t> red;  // red width at each update
};

class Blow : public MeterDrawing, public ::testing::WithParamInterface<BlowCase> {};

// The numbers follow from a 300 pixel meter: 32 of 40 is 80 %, or 240 pixels, less 2 for the
// frame. The lost 60 pixels start out red. The shown strength stays at 40 until the last update of
// the blow and then jumps to 32.
TEST_P(Blow, TheRedPartShrinksAndTheShownStrengthCatchesUp) {
  const BlowCase& c = GetParam();
  playsettings.accelerator = c.accelerator;
  const int fighter = c.side == 0 ? 2 : 8;
  // Replaces the 25 of the set-up so that both sides share one set of numbers. Both 40 and 32 are
  // at least 30, so the bar keeps the colour that is measured.
  gameobjects[8].objwork1 = 40;
  OVFightMeterStart(2);
  OVFightMeterStart(8);
  WIND* w = createwindowsimple(300, 31, 8, MEM_VMM);
  ASSERT_NE(w, nullptr);
  // Uses up the counter of 1 left by the start, so the updates counted below belong to the blow
  // alone.
  OVDrawKind(w, 25 + c.side, c.side, 0);
  EXPECT_EQ(OVMeterState(c.side).counter, 0);
  EXPECT_EQ(measure(w, 0x01A905).bar, 300 - 2);  // full, inside the bar's frame
  OVFightMeterHit(fighter);
  gameobjects[fighter].objwork1 = 32;  // 80 %
  for (size_t i = 0; i < c.red.size(); ++i) {
    OVDrawKind(w, 25 + c.side, c.side, 0);
    const Row r = measure(w, 0x01A905);
    EXPECT_EQ(r.bar, 240 - 2) << "update " << i;
    EXPECT_EQ(r.red, c.red[i]) << "update " << i;
    if (c.red[i] > 0) {
      // The right meter mirrors the left. Left, the red begins where the bar ends, at 240; right,
      // the bar begins at 60 and the red lies against it, so a width of 56 starts at 4.
      EXPECT_EQ(r.redfirst, c.side == 0 ? 240 : 60 - c.red[i]) << "update " << i;
    }
    EXPECT_EQ(OVMeterState(c.side).shown, i + 1 < c.red.size() ? 40 : 32) << "update " << i;
  }
  EXPECT_EQ(OVMeterState(c.side).counter, 0);
  // At rest the meter keeps its last picture.
  gameobjects[fighter].objwork1 = 4;
  OVDrawKind(w, 25 + c.side, c.side, 0);
  // A redraw would show 4 of 40, a tenth of the width in another colour. With the counter at 0 the
  // drawing call leaves the old 238 pixels alone.
  EXPECT_EQ(measure(w, 0x01A905).bar, 240 - 2);
  freewindow(w);
}

// One entry for each count from 15 down to 1. The widths equal four times the counter, from 15 * 4
// = 60 to 4 * 4 = 16, and the last three counts show no red. A blow with accelerator 1 starts at 3
// and so has none at all.
const std::vector<int32_t> kSoftware = {60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20, 16, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(Updates, Blow,
                         ::testing::Values(BlowCase{"left", 0, 0, kSoftware}, BlowCase{"right", 1, 0, kSoftware},
                                           BlowCase{"left_3d", 0, 1, {0, 0, 0}},
                                           BlowCase{"right_3d", 1, 1, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<BlowCase>& i) { return std::string(i.param.name); });

TEST_F(MeterDrawing, AStartOfZeroShowsAnEmptyBarAndAGainFillsNoMoreThanTheMeter) {
  gameobjects[2].objwork1 = 0;
  OVFightMeterStart(2);
  WIND* w = createwindowsimple(300, 31, 8, MEM_VMM);
  ASSERT_NE(w, nullptr);
  gameobjects[2].objwork1 = 50;  // stronger than the start of 0
  OVDrawKind(w, 25, 0, 0);
  Row r = measure(w, 0x01A905);
  EXPECT_EQ(r.bar, 0);
  EXPECT_EQ(r.red, 0);
  // Without the end, fighter 2 would still hold the left meter and the next start would not count
  // as a new one with a start of 20.
  OVFightMeterEnd();
  gameobjects[2].objwork1 = 20;
  OVFightMeterStart(2);
  gameobjects[2].objwork1 = 90;  // gained: clamped to the full meter
  // 90 of 20 would be 450 %; the clamp to 100 gives 300 pixels, 298 of them inside the frame.
  OVDrawKind(w, 25, 0, 0);
  r = measure(w, 0x01A905);
  EXPECT_EQ(r.bar, 298);
  freewindow(w);
}

}  // namespace
