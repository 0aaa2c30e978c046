// The scoreboard in a headless match's frames: zebor-match's own arena
// carries the board, the scene shows it, and a view aimed at the board's
// camera target finds its face there in every written frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "matchprocess_fixture.h"

namespace {

namespace fs = std::filesystem;
using matchprocess::runmatch;
using matchprocess::slurp;

// Pixels of an 8-bit colour-mapped image file with 24-bit map entries,
// inside x0 <= x < x1, y0 <= y < y1 (rows from the top), whose colour lies
// within 40 of rgb in every channel; -1 when the file is not such an image.
int64_t nearcolour(const std::vector<uint8_t>& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  if (f.size() < 18 || f[1] != 1 || f[2] != 1 || f[16] != 8 || f[7] != 24) return -1;
  const size_t first = f[3] | (f[4] << 8), maplength = f[5] | (f[6] << 8);
  const int32_t width = f[12] | (f[13] << 8), height = f[14] | (f[15] << 8);
  const bool topdown = (f[17] & 0x20) != 0;
  const size_t map = 18 + f[0], start = map + 3 * maplength;
  if (f.size() < start + static_cast<size_t>(width) * static_cast<size_t>(height)) return -1;
  const int32_t want[3] = {static_cast<int32_t>(rgb >> 16 & 0xFF), static_cast<int32_t>(rgb >> 8 & 0xFF),
                           static_cast<int32_t>(rgb & 0xFF)};
  int64_t n = 0;
  for (int32_t y = y0; y < y1 && y < height; ++y)
    for (int32_t x = x0; x < x1 && x < width; ++x) {
      const int32_t row = topdown ? y : height - 1 - y;
      const size_t index = f[start + static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (index < first || index - first >= maplength) continue;
      const uint8_t* bgr = f.data() + map + 3 * (index - first);
      const int32_t got[3] = {bgr[2], bgr[1], bgr[0]};
      bool close = true;
      for (int32_t k = 0; k < 3; ++k) close = close && std::abs(got[k] - want[k]) <= 40;
      n += close;
    }
  return n;
}

TEST(ScoreboardInAMatch, AViewAimedAtTheBoardShowsItsFace) {
  testutil::TempDir tmp;
  fs::create_directories(tmp.path() / "frames");
  // The budget stops the match early (exit 1) after the frames were written.
  ASSERT_EQ(runmatch(tmp.path(), "--seed 5 --frames frames --every 4000 --shot scoreboard --tick-budget 5000",
                     "board.txt"),
            1)
      << slurp(tmp.path() / "board.txt.err");
  int32_t frames = 0;
  for (const char* name : {"frame004000.tga", "frame012000.tga", "frame020000.tga"}) {
    const fs::path path = tmp.path() / "frames" / name;
    if (!fs::exists(path)) continue;
    ++frames;
    const std::vector<uint8_t> f = testutil::read_bytes(path);
    // The board hangs in the middle of the 640 x 480 view: its amber digits
    // and its blue frame are there, and no amber anywhere else.
    const int64_t amber = nearcolour(f, 240, 190, 400, 290, 0xFFB020);
    ASSERT_GE(amber, 0) << name << " is no 8-bit colour-mapped image";
    EXPECT_GT(amber, 40) << name;
    EXPECT_GT(nearcolour(f, 240, 190, 400, 290, 0x3050C0), 40) << name;
    EXPECT_EQ(nearcolour(f, 0, 0, 640, 480, 0xFFB020), amber) << name;
  }
  EXPECT_EQ(frames, 3);
}

}  // namespace
