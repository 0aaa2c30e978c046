// The replay menu's generated shape file: it passes the game's shape checks
// and holds the strip background and the 33 icon shapes the menu looks up
// (the two tags ending in a digit count 0 to 2), at the strip's and the
// icons' sizes, with the three states of an icon drawn apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "graphics/shapes.h"
#include "mkdata/replay_writer.h"

namespace {

// Builds the generated shape file in memory for each test, loads it into a block from the game's
// memory manager and looks shapes up in it by tag. SetUp records the validity check's result in
// valid_, and each test asserts it before the first lookup, so a rejected file stops the test
// there. The first test checks tags and sizes, the second compares pixel bytes.
class ReplayShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    const std::vector<uint8_t> bytes = mkdata::mk_shape_file(mkdata::mk_replay_shapes());
    block_ = static_cast<uint8_t*>(allocblock("replayfsh", static_cast<int32_t>(bytes.size()), MEM_VMM));
    ASSERT_NE(block_, nullptr);
    std::memcpy(block_, bytes.data(), bytes.size());
    valid_ = shapefilevalid(block_, static_cast<int32_t>(bytes.size())) != 0;
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp fails, so block_ can still be null here. The
    // block goes back before the manager that owns it is shut down.
    if (block_ != nullptr) freeblock(block_);
    restorememman();
  }
  // The pixels of a shape as rows of its width.
  static std::vector<uint8_t> pixels(const uint8_t* s) {
    // Pixels are read from 16 bytes past the shape's start, one byte each, with no padding between
    // rows: a 640 by 64 shape gives 40960 bytes. The shape must not be null.
    const int32_t w = shapewidth(s), h = shapeheight(s);
    std::vector<uint8_t> out;
    const uint8_t* p = s + 16;
    for (int32_t y = 0; y < h; ++y) out.insert(out.end(), p + y * w, p + y * w + w);
    return out;
  }
  uint8_t* block_ = nullptr;
  bool valid_ = false;
};

TEST_F(ReplayShapes, EveryTagTheMenuLooksUpIsThereAtItsSize) {
  ASSERT_TRUE(valid_);
  const uint8_t* strip = findshape(block_, "RPLA");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(shapewidth(strip), 640);
  EXPECT_EQ(shapeheight(strip), 64);
  const std::vector<std::string> expected = {"RW10", "RW11", "RW12", "REW1", "REW2", "REW3", "PBK1", "PBK2", "PBK3",
                                             "PFW1", "PFW2", "PFW3", "SLO1", "SLO2", "SLO3", "PLA1", "PLA2", "PLA3",
                                             "FFW1", "FFW2", "FFW3", "FF10", "FF11", "FF12", "TAR1", "TAR2", "TAR3",
                                             "ZUM1", "ZUM2", "ZUM3", "ORB1", "ORB2", "ORB3"};
  for (const std::string& tag : expected) {
    const uint8_t* s = findshape(block_, tag.c_str());
    ASSERT_NE(s, nullptr) << tag;
    // The first three characters are the icon's base and the fourth its state, so "RW12" is
    // measured as "RW1" and "PLA2" as "PLA".
    EXPECT_EQ(shapewidth(s), mkdata::mk_replay_icon_width(tag.substr(0, 3))) << tag;
    EXPECT_EQ(shapeheight(s), mkdata::kReplayIconHeight) << tag;
  }
  // Numbering this base from 1 to 3 like "REW" would produce an "RW13", which must not exist.
  EXPECT_EQ(findshape(block_, "RW11") != nullptr && findshape(block_, "RW13") == nullptr, true);
  EXPECT_NE(findshape(block_, "!pal"), nullptr) << "the file brings its own palette";
}

TEST_F(ReplayShapes, TheThreeStatesAndTheSymbolsDiffer) {
  ASSERT_TRUE(valid_);
  for (const char* base : mkdata::kReplayIconBases) {
    const std::string b = base;
    const std::vector<uint8_t> s1 = pixels(findshape(block_, mkdata::mk_replay_icon_tag(b, 1).c_str()));
    const std::vector<uint8_t> s2 = pixels(findshape(block_, mkdata::mk_replay_icon_tag(b, 2).c_str()));
    const std::vector<uint8_t> s3 = pixels(findshape(block_, mkdata::mk_replay_icon_tag(b, 3).c_str()));
    EXPECT_NE(s1, s2) << base;
    EXPECT_NE(s1, s3) << base;
    EXPECT_NE(s2, s3) << base;
  }
  std::vector<std::vector<uint8_t>> normal;
  for (const char* base : mkdata::kReplayIconBases)
    normal.push_back(pixels(findshape(block_, mkdata::mk_replay_icon_tag(base, 1).c_str())));
  // Starting at i + 1 compares each pair once and no icon with itself. Vectors of different length
  // also count as different, so icons of unequal size pass whatever their pixels.
  for (size_t i = 0; i < normal.size(); ++i)
    for (size_t j = i + 1; j < normal.size(); ++j)
      EXPECT_NE(normal[i], normal[j]) << mkdata::kReplayIconBases[i] << " and " << mkdata::kReplayIconBases[j];
}

}  // namespace
