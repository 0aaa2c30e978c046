// The replay menu's strip and clock box as the display manager composes
// them over a plain view, with the generated "REPLAY.FSH", the English game
// texts and the data set's fonts, compared with checked-in images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_paths.h"
#include "arena/replay.h"
#include "arena/replaymenu.h"
#include "arena/replaymenu_testseam.h"
#include "gui/guiobj.h"
#include "gui/ugi_fixture.h"
#include "graphics/golden_image.h"
#include "graphics/palmanager.h"
#include "match/objects.h"
#include "mkdata/replay_writer.h"
#include "mkdata/strings_writer.h"
#include "platform/files.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace {

class ReplayStripGolden : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    if (HasFatalFailure()) return;
    plat::files_reset();  // the images go to the build tree's images/
    std::string error;
    ASSERT_TRUE(testutil::set_string_table(0, "game-english.txt", &error)) << error;
    PAInit();
    matchstate = MatchState{};
    matchstate.secondsleft = 754;
  }
  void TearDown() override {
    RPMHideStrip();
    RPMResetState();
    STRFreeTable(0);
    PAInit();
    matchstate = MatchState{};
    plat::files_reset();
    UgiTest::TearDown();
  }
  static uint8_t* shapefile() {
    const std::vector<uint8_t> bytes = mkdata::mk_shape_file(mkdata::mk_replay_shapes());
    auto* block = static_cast<uint8_t*>(allocblock("replayfsh", static_cast<int32_t>(bytes.size()), MEM_VMM));
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  void golden(const std::string& name) {
    WIND* w = compose();
    ASSERT_EQ(setwindow(w), 1);
    gfxtest::expectgolden(name, "arena");
    releasewindow();
  }
};

// Camera mode 4, target the puck, the clock at 12:34, the exit button in
// focus: the strip along the bottom, the clock box at the top right.
TEST_F(ReplayStripGolden, StripAndClockOverTheView) {
  uint8_t* shapes = shapefile();
  ASSERT_NE(shapes, nullptr);
  RPMShowStrip(shapes, 4);
  ASSERT_NE(RPMButton(RPM_EXIT), nullptr);
  EXPECT_STREQ(RPMClockText(), "12:34");
  // The strip covers the bottom 64 rows; the view shows above it.
  WIND* w = compose();
  EXPECT_EQ(ugitest::pixelof(w, 320, 200), kView);
  int32_t changed = 0;
  for (int32_t x = 0; x < 640; ++x) changed += ugitest::pixelof(w, x, 470) != kView ? 1 : 0;
  EXPECT_GT(changed, 600) << "the strip's background is drawn";
  golden("replay_strip.tga");
}

// The icon buttons along their row neither overlap nor reach past the
// strip, and each is as wide as its normal shape.
TEST_F(ReplayStripGolden, IconButtonsDoNotOverlap) {
  uint8_t* shapes = shapefile();
  ASSERT_NE(shapes, nullptr);
  RPMShowStrip(shapes, 2);
  int32_t right = 0;
  for (int32_t id = RPM_RW1; id <= RPM_ORB; ++id) {
    GUIObject* b = RPMButton(id);
    ASSERT_NE(b, nullptr);
    GUIComputeBoundsTree(b, 1, 0, 0);
    const std::string base = mkdata::kReplayIconBases[id - RPM_RW1];
    EXPECT_EQ(b->bounds.x1 - b->bounds.x0, mkdata::mk_replay_icon_width(base)) << base;
    EXPECT_GE(b->bounds.x0, right) << base << " starts inside the button before it";
    right = b->bounds.x1;
  }
  EXPECT_LE(right, 640);
}

}  // namespace
