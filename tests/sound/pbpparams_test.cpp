// The commentary parameters: the current player and the random time points
// of the clock commentary, which recompute its thresholds when below 60.
#include <gtest/gtest.h>

#include "match/cues.h"
#include "match/objects.h"
#include "sound/commentary.h"
#include "sound/talk.h"
#include "talk_fixture.h"

namespace {

// Sets parameters through PBPSetParam and reads them back through PBPParams; the match clock and
// the clock thresholds are globals, so teardown zeroes them after each test.
class PbpParamsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    matchstate.secondsleft = 0;
    evclockthresholds = {};
  }
};

TEST_F(PbpParamsTest, KindThreeRemembersTheCurrentPlayer) {
  PBPSetParam(3, 17);
  EXPECT_EQ(PBPParams().currentplayer, 17);
  PBPSetParam(3, -1);
  EXPECT_EQ(PBPParams().currentplayer, -1);
  PBPSetParam(9, 5);
  EXPECT_EQ(PBPParams().currentplayer, -1) << "other kinds are ignored";
}

TEST_F(PbpParamsTest, TimePointsAreSecondsLeftLessSeventyFiveToOneHundredAndFour) {
  for (int32_t kind : {4, 5}) {
    for (int32_t seed : {1, 2, 3}) {
      spchseed(seed);
      // Takes the draw in advance: start(seed) seeds the generator again, so PBPSetParam meets the
      // same number. A draw of 10 gives 1000 - 75 - 10 = 915.
      const int32_t draw = spchrandom(30);
      talkfx::start(seed);
      matchstate.secondsleft = 1000;
      // The -7 is a marker that shows whether the call rewrote the thresholds.
      evclockthresholds = {-7, -7};
      PBPSetParam(kind, 0);
      EXPECT_EQ(PBPParams().timepoint[kind - 4], 1000 - 75 - draw);
      EXPECT_EQ(evclockthresholds.first, -7) << "a point of 60 or more leaves the thresholds";

      matchstate.secondsleft = 120;  // a point of 16 to 45
      // The generator is not reseeded here, so the draw differs and only the bound is checked.
      PBPSetParam(kind, 0);
      EXPECT_LT(PBPParams().timepoint[kind - 4], 60);
      EXPECT_NE(evclockthresholds.first, -7) << "recomputed";
    }
  }
}

}  // namespace
