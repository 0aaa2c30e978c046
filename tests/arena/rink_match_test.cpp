// A headless match drawn with the rink ends on the same stored blocks as the
// same match not drawn at all: loading the arena and drawing the ice, its
// markings and the shadows change nothing of the match. The drawn frames
// show the ice.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "matchprocess_fixture.h"

namespace {

namespace fs = std::filesystem;
using matchprocess::hashline;
using matchprocess::runmatch;
using matchprocess::slurp;

// Pixels of an 8-bit colour-mapped image file whose value lies in [lo, hi];
// -1 when the file is not such an image.
int64_t mappedcount(const std::vector<uint8_t>& f, uint8_t lo, uint8_t hi) {
  if (f.size() < 18 || f[1] != 1 || f[2] != 1 || f[16] != 8) return -1;
  const size_t maplength = f[5] | (f[6] << 8);
  const size_t entrybytes = (f[7] + 7) / 8;
  const size_t width = f[12] | (f[13] << 8), height = f[14] | (f[15] << 8);
  const size_t start = 18 + f[0] + maplength * entrybytes;
  if (f.size() < start + width * height) return -1;
  int64_t n = 0;
  for (size_t i = start; i < start + width * height; ++i) n += f[i] >= lo && f[i] <= hi;
  return n;
}

TEST(RinkInAMatch, DrawingTheRinkChangesNothingAndTheFramesShowTheIce) {
  testutil::TempDir tmp;
  ASSERT_EQ(runmatch(tmp.path(), "--seed 47", "plain.txt"), 0) << slurp(tmp.path() / "plain.txt.err");
  const std::string plain = hashline(slurp(tmp.path() / "plain.txt"));
  ASSERT_FALSE(plain.empty());
  fs::create_directories(tmp.path() / "frames");
  ASSERT_EQ(runmatch(tmp.path(), "--seed 47 --frames frames --every 4000", "drawn.txt"), 0)
      << slurp(tmp.path() / "drawn.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "drawn.txt")), plain);
  // The ice (flat or textured) draws in the "ice" palette range, 232-239,
  // and covers a good part of the broadcast view.
  const std::vector<uint8_t> frame = testutil::read_bytes(tmp.path() / "frames" / "frame004000.tga");
  const int64_t ice = mappedcount(frame, 232, 239);
  ASSERT_GE(ice, 0) << "frame004000.tga is no 8-bit colour-mapped image";
  EXPECT_GT(ice, 640 * 480 / 5);
}

}  // namespace
