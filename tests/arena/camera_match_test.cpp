// A headless match drawn through a game camera, or through the cameras the
// game flow drives, ends on the same stored blocks as the same match not
// drawn at all: the cameras tick every frame but draw no match random
// numbers and change nothing of the match.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"
#include "matchprocess_fixture.h"

namespace {

namespace fs = std::filesystem;
using matchprocess::hashline;
using matchprocess::runmatch;
using matchprocess::slurp;

// The hash line of seed 31 played without drawing anything.
std::string plainhash(const fs::path& dir) {
  EXPECT_EQ(runmatch(dir, "--seed 31", "plain.txt"), 0) << slurp(dir / "plain.txt.err");
  return hashline(slurp(dir / "plain.txt"));
}

// Each drawn run is a test of its own: a whole match drawn every frame with
// every detail on is slow under the sanitizers, and two in one test would
// come near the suite's time limit on a busy machine.
TEST(CamerasInAMatch, DrawingThroughAGameCameraChangesNothing) {
  testutil::TempDir tmp;
  const std::string plain = plainhash(tmp.path());
  ASSERT_FALSE(plain.empty());
  fs::create_directories(tmp.path() / "frames");
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --frames frames --every 4000 --shot cam6", "drawn.txt"), 0)
      << slurp(tmp.path() / "drawn.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "drawn.txt")), plain);
  EXPECT_TRUE(fs::exists(tmp.path() / "frames" / "frame004000.tga"));
  // An unknown shot is refused before the match.
  EXPECT_NE(runmatch(tmp.path(), "--seed 31 --frames frames --shot cam10", "bad.txt"), 0);
}

// Drawn through the cameras the game flow drives (every view's default):
// presentation shots, paths, cut sets, the fight view, the goal replays.
TEST(CamerasInAMatch, DrawingThroughTheFlowsCamerasChangesNothing) {
  testutil::TempDir tmp;
  const std::string plain = plainhash(tmp.path());
  ASSERT_FALSE(plain.empty());
  fs::create_directories(tmp.path() / "flow");
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --frames flow --every 4000", "flow.txt"), 0)
      << slurp(tmp.path() / "flow.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "flow.txt")), plain);
  EXPECT_TRUE(fs::exists(tmp.path() / "flow" / "frame004000.tga"));
}

}  // namespace
