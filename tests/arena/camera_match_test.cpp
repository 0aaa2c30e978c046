// A headless match drawn through a game camera ends on the same stored
// blocks as the same match not drawn at all: the cameras tick every frame
// but draw no match random numbers and change nothing of the match.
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

TEST(CamerasInAMatch, DrawingThroughAGameCameraChangesNothing) {
  testutil::TempDir tmp;
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31", "plain.txt"), 0) << slurp(tmp.path() / "plain.txt.err");
  const std::string plain = hashline(slurp(tmp.path() / "plain.txt"));
  ASSERT_FALSE(plain.empty());
  fs::create_directories(tmp.path() / "frames");
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --frames frames --every 4000 --shot cam6", "drawn.txt"), 0)
      << slurp(tmp.path() / "drawn.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "drawn.txt")), plain);
  EXPECT_TRUE(fs::exists(tmp.path() / "frames" / "frame004000.tga"));
  // An unknown shot is refused before the match.
  EXPECT_NE(runmatch(tmp.path(), "--seed 31 --frames frames --shot cam10", "bad.txt"), 0);
}

}  // namespace
