// The heads-up display's generated shapes: the common overlay file and
// every team's logo file load through the game's shape checks and hold
// every tag the overlay kinds look up, at the sizes the kinds lay out; the
// logo palette gives the translucent colours of the team's colours; the
// logo stripes use only the translucent values of their side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena/hud.h"
#include "cmn/memory.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/writers.h"

namespace {

// A generated file as the game holds it: in a memory block, checked.
class LoadedFile {
 public:
  explicit LoadedFile(const std::vector<mkdata::MkShape>& shapes) {
    const std::vector<uint8_t> bytes = mkdata::mk_shape_file(shapes);
    block_ = static_cast<uint8_t*>(allocblock("hudshape", static_cast<int32_t>(bytes.size()), MEM_VMM));
    if (block_ != nullptr) std::memcpy(block_, bytes.data(), bytes.size());
    valid_ = block_ != nullptr && shapefilevalid(block_, static_cast<int32_t>(bytes.size())) != 0;
  }
  ~LoadedFile() {
    if (block_ != nullptr) freeblock(block_);
  }
  LoadedFile(const LoadedFile&) = delete;
  LoadedFile& operator=(const LoadedFile&) = delete;
  uint8_t* data() const { return block_; }
  bool valid() const { return valid_; }

 private:
  uint8_t* block_ = nullptr;
  bool valid_ = false;
};

class HudShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    std::string error;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
  }
  void TearDown() override { restorememman(); }

  mkdata::LeagueSources league;
};

struct Size {
  const char* tag;
  int32_t w, h;
};

// The places the kinds give the shapes: beside a panel, in a band or in a
// corner of the bitmap, so a shape larger than its place would cover text.
constexpr Size kCommonSizes[] = {{"kvsm", 64, 20},   {"kvbg", 96, 18},  {"ZEB1", 100, 108}, {"ZEB2", 100, 108},
                                 {"ZEB3", 100, 108}, {"VOLT", 100, 108}, {"SUME", 280, 72}, {"SUMS", 280, 72},
                                 {"SUMG", 280, 72},  {"SUMF", 280, 72}};
constexpr Size kTeamSizes[] = {{"LOGO", 68, 108}, {"STP1", 68, 1}, {"STP2", 68, 1}, {"TINY", 32, 48}, {"TEAM", 400, 56}};

TEST_F(HudShapes, TheCommonFileHoldsEveryTagTheKindsLookUp) {
  std::string error;
  LoadedFile file(mkdata::mk_hud_common_shapes(&error));
  ASSERT_TRUE(file.valid()) << error;
  for (const char* tag : OVCommonShapeTags()) EXPECT_NE(findshape(file.data(), tag), nullptr) << tag;
  for (const Size& s : kCommonSizes) {
    const uint8_t* shape = findshape(file.data(), s.tag);
    ASSERT_NE(shape, nullptr) << s.tag;
    EXPECT_EQ(shapetype(shape), SHAPE_8) << s.tag;
    EXPECT_EQ(shapewidth(shape), s.w) << s.tag;
    EXPECT_EQ(shapeheight(shape), s.h) << s.tag;
  }
  // The three stars' shape lives in the same file.
  EXPECT_NE(findshape(file.data(), "STR2"), nullptr);
  EXPECT_NE(findshape(file.data(), "!pal"), nullptr);
}

TEST_F(HudShapes, EveryTeamsLogoFileHoldsEveryTagTheKindsLookUp) {
  ASSERT_EQ(league.teams.size(), 48u);
  for (const mkdata::TeamSource& team : league.teams) {
    std::string error;
    LoadedFile file(mkdata::mk_hud_logo_shapes(team, &error));
    ASSERT_TRUE(file.valid()) << team.id << ": " << error;
    for (const char* tag : OVTeamShapeTags()) EXPECT_NE(findshape(file.data(), tag), nullptr) << team.id << " " << tag;
    for (const Size& s : kTeamSizes) {
      const uint8_t* shape = findshape(file.data(), s.tag);
      ASSERT_NE(shape, nullptr) << team.id << " " << s.tag;
      EXPECT_EQ(shapewidth(shape), s.w) << team.id << " " << s.tag;
      EXPECT_EQ(shapeheight(shape), s.h) << team.id << " " << s.tag;
    }
  }
}

// Entries 253-255 of the logo palette are the side's translucent colours:
// the first colour darkened to three fifths, the second, the first.
TEST_F(HudShapes, TheLogoPaletteEndsWithTheTeamsTranslucentColours) {
  mkdata::TeamSource team = league.teams[3];
  team.colours[0] = 0x5A3C14;
  team.colours[1] = 0xD9262B;
  std::string error;
  LoadedFile file(mkdata::mk_hud_logo_shapes(team, &error));
  ASSERT_TRUE(file.valid()) << error;
  uint8_t palette[768];
  PAGetShapefilePal(file.data(), palette);
  const uint8_t expected[9] = {0x36, 0x24, 0x0C, 0xD9, 0x26, 0x2B, 0x5A, 0x3C, 0x14};
  EXPECT_EQ(std::vector<uint8_t>(palette + 3 * 253, palette + 768), std::vector<uint8_t>(expected, expected + 9));
}

// The stripes are drawn in the overlay's translucent values only: home
// 251-253, away 248-250, so the line-up page shows them in the team's
// colours over the view.
TEST_F(HudShapes, StripesUseOnlyTheirSidesTranslucentValues) {
  std::string error;
  LoadedFile file(mkdata::mk_hud_logo_shapes(league.teams[0], &error));
  ASSERT_TRUE(file.valid()) << error;
  struct Stripe {
    const char* tag;
    uint8_t low, high;
  };
  for (const Stripe& s : {Stripe{"STP1", 251, 253}, Stripe{"STP2", 248, 250}}) {
    const uint8_t* shape = findshape(file.data(), s.tag);
    ASSERT_NE(shape, nullptr);
    std::vector<int> seen(256, 0);
    for (int32_t x = 0; x < shapewidth(shape); ++x) ++seen[shapepixels(shape)[x]];
    for (int v = 0; v < 256; ++v) {
      if (v < s.low || v > s.high) EXPECT_EQ(seen[static_cast<size_t>(v)], 0) << s.tag << " " << v;
      else EXPECT_GT(seen[static_cast<size_t>(v)], 0) << s.tag << " " << v;
    }
  }
}

// Every team of the content has both colours given.
TEST_F(HudShapes, EveryTeamOfTheContentHasItsTwoColours) {
  for (const mkdata::TeamSource& team : league.teams) EXPECT_TRUE(team.coloured) << team.id;
}

}  // namespace
