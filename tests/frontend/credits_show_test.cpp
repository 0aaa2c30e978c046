// The credits show over the generated data set: the files it loads, its
// photo steps over the stepped clock and the mouse rule with a real pointer.
#include <gtest/gtest.h>

#include <string>

#include "cmn/mouse.h"
#include "cmn/timer.h"
#include "frontend/credits.h"
#include "frontend/credits_testseam.h"
#include "frontend/fe_fixture.h"
#include "mkdata/credits_writer.h"
#include "platform/window.h"

namespace {

class CreditsShowTest : public fetest::FrontEndVisitTest {
 protected:
  // Runs n loop passes one tick apart; false when the show ended.
  static bool frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (!CREDFrame()) return false;
      waittickstasks(1);
    }
    return true;
  }
  void mouse(uint32_t buttons) {
    EXPECT_TRUE(plat::headless_mouse(320, 240, buttons));
    EXPECT_TRUE(windowidle(guitest::kIdleLimitMs));
  }
};

TEST_F(CreditsShowTest, LoadsTheGeneratedFilesAndMovesThroughThePhotoCredits) {
  ASSERT_TRUE(CREDStart());
  EXPECT_EQ(CREDCurrentCredits().bank1, 24);
  EXPECT_EQ(CREDCurrentCredits().bank2, 18);
  const std::string text = mkdata::mk_credits_text();
  EXPECT_EQ(CREDLineCount(), CREDParseText(text.data(), text.size()).size());
  EXPECT_GT(CREDLineCount(), 16u);
  // One entry takes 34 steps of 3 ticks each.
  ASSERT_TRUE(frames(3 * 34 + 4));
  EXPECT_EQ(CREDCurrentShow().mode, 0);
  EXPECT_EQ(CREDCurrentShow().entry, 1);
  ASSERT_TRUE(frames(3 * 17));
  EXPECT_EQ(CREDCurrentShow().entry, 1);
  EXPECT_FALSE(CREDCurrentShow().rising);
  CREDFinish();
}

TEST_F(CreditsShowTest, AButtonHeldAtTheStartEndsItOnlyAfterARelease) {
  mouse(plat::mk_lbutton);
  ASSERT_TRUE(CREDStart());
  EXPECT_TRUE(frames(30));
  mouse(0);
  EXPECT_TRUE(frames(5));
  mouse(plat::mk_lbutton);
  EXPECT_FALSE(frames(5));
  CREDFinish();
  mouse(0);
}

}  // namespace
