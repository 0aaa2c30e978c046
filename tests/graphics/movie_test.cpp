// The data set's movies through the frame decoder: every clip of every
// movie row decodes frame by frame close to the image it was made from, and
// one frame in each scaling mode is kept as a golden image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/files.h"
#include "graphics/fmv.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "graphics_fixture.h"
#include "mkdata/movie_writer.h"
#include "platform/files.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int32_t rd16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

struct VideoChunk {
  int32_t width, height, quant;
  size_t stream, length;  // the bit stream's offset and size in the file
};

// The file's chunks: the video chunks in order; false unless the chunks
// tile the file and the last is the end chunk.
bool videochunks(const std::vector<uint8_t>& file, std::vector<VideoChunk>& out) {
  size_t at = 0;
  bool ended = false;
  while (at + 8 <= file.size() && !ended) {
    const uint32_t tag = rd32(file, at), size = rd32(file, at + 4);
    if (size < 8 || size > file.size() - at) return false;
    if (tag == mkdata::kMovieVideoTag) {
      if (size < 24) return false;
      out.push_back({rd16(file, at + 12), rd16(file, at + 14), rd16(file, at + 20), at + 24, size - 24});
    }
    ended = tag == mkdata::kMovieEndTag;
    at += size;
  }
  return ended && at == file.size();
}

// 16-bit 5:6:5 to 8-bit channels, widened.
void channels(uint16_t p, int32_t out[3]) {
  out[0] = ((p >> 11) & 31) * 255 / 31;
  out[1] = ((p >> 5) & 63) * 255 / 63;
  out[2] = (p & 31) * 255 / 31;
}

class Movies : public gfxtest::GraphicsTest {
 protected:
  // The file layer's handle table lives in the memory manager, which the
  // fixture takes down after each test.
  void TearDown() override {
    closefilehandles();
    GraphicsTest::TearDown();
  }
  // Decodes one chunk into the packed frame with the player's word buffer
  // (width x height bytes).
  static bool decode(const std::vector<uint8_t>& file, const VideoChunk& c, std::vector<uint32_t>& frame) {
    std::vector<uint16_t> words(static_cast<size_t>(c.width * c.height / 2));
    fmvsetquant(c.quant);
    const int32_t n = fmvdecodevlc(file.data() + c.stream, static_cast<int32_t>(c.length), words.data(),
                                   static_cast<int32_t>(words.size()));
    if (n <= 0) return false;
    frame.assign(static_cast<size_t>(c.width / 2 * c.height), 0);
    return fmvdecodeframe(std::span(words).first(static_cast<size_t>(n)), frame, c.width, c.height) == 0;
  }
  static fs::path imagedir() {
    const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images";
    fs::create_directories(dir);
    plat::files_add_root(dir.string());
    return dir;
  }
  static std::vector<uint8_t> readfile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// Mean absolute error per channel (8-bit levels) over a frame, and the
// share of pixels off by more than 48 in any channel (edges of the block
// letters ring; the rest of a clip is flat or smooth).
constexpr double kMeanError = 5.0;
constexpr double kFarShare = 0.001;

TEST_F(Movies, EveryMovieRowDecodesCloseToItsSource) {
  WIND* w = createwindowsimple(mkdata::kMovieWidth, mkdata::kMovieHeight, 16, MEM_VMM);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  int32_t movies = 0;
  for (const FileEntry& row : kRFFiles) {
    const std::string name = row.name;
    if (!name.ends_with(".DCT")) continue;
    ++movies;
    const std::string title = name.substr(0, name.size() - 4);
    SCOPED_TRACE(title);
    const std::vector<uint8_t> file = mkdata::build_movie(title);
    std::vector<VideoChunk> chunks;
    ASSERT_TRUE(videochunks(file, chunks));
    ASSERT_EQ(static_cast<int32_t>(chunks.size()), mkdata::kMovieFrames);
    double worstmean = 0, worstfar = 0;
    for (size_t f = 0; f < chunks.size(); ++f) {
      const VideoChunk& c = chunks[f];
      ASSERT_EQ(c.width, mkdata::kMovieWidth);
      ASSERT_EQ(c.height, mkdata::kMovieHeight);
      std::vector<uint32_t> frame;
      ASSERT_TRUE(decode(file, c, frame)) << "frame " << f;
      ASSERT_EQ(fmvblitframe(0, 0, frame, c.width, c.height, FMV_NORMAL), 0);
      const mkdata::MovieImage source = mkdata::movie_clip_frame(title, static_cast<int32_t>(f));
      int64_t total = 0;
      int32_t far = 0;
      for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
          int32_t got[3];
          channels(static_cast<uint16_t>(gfxtest::windowpixel(x, y)), got);
          const uint32_t want = source.rgb[static_cast<size_t>(y * c.width + x)];
          bool isfar = false;
          for (int32_t ch = 0; ch < 3; ++ch) {
            const int32_t d = std::abs(got[ch] - static_cast<int32_t>((want >> (16 - 8 * ch)) & 0xFF));
            total += d;
            isfar = isfar || d > 48;
          }
          far += isfar ? 1 : 0;
        }
      }
      const double pixels = static_cast<double>(c.width) * c.height;
      worstmean = std::max(worstmean, static_cast<double>(total) / (3 * pixels));
      worstfar = std::max(worstfar, far / pixels);
    }
    EXPECT_LT(worstmean, kMeanError);
    EXPECT_LT(worstfar, kFarShare);
    std::printf("%s: mean error %.2f, far share %.4f\n", title.c_str(), worstmean, worstfar);
  }
  EXPECT_EQ(movies, 44) << "ZEBINT, DOLBY08, VOLTARO, VOLTAROS, GOAL00..38, TROPHEL";
  releasewindow();
}

class MovieGolden : public Movies, public ::testing::WithParamInterface<int32_t> {};

// Part of frame 15 of one clip in a 160 x 120 window (clipped by whole pairs
// and rows on every side): at normal size the lower middle with the title
// and the bottom bars, doubled a part of the bottom bars.
TEST_P(MovieGolden, FrameMatchesItsImage) {
  const int32_t mode = GetParam();
  const std::vector<uint8_t> file = mkdata::build_movie("GOAL07");
  std::vector<VideoChunk> chunks;
  ASSERT_TRUE(videochunks(file, chunks));
  std::vector<uint32_t> frame;
  ASSERT_TRUE(decode(file, chunks[15], frame));
  WIND* w = createwindowsimple(160, 120, 16, MEM_VMM);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  clearwindow(0);
  const int32_t x = mode == FMV_NORMAL ? -80 : -240, y = mode == FMV_NORMAL ? -110 : -300;
  ASSERT_EQ(fmvblitframe(x, y, frame, 320, 240, mode), 0);
  const std::string name = "movie_mode" + std::to_string(mode) + ".tga";
  const fs::path image = imagedir() / name;
  ASSERT_GT(savescreen(image.c_str()), 0);
  const std::vector<uint8_t> got = readfile(image);
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "graphics" / "golden" / name;
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  EXPECT_TRUE(got == readfile(golden)) << image << " differs from " << golden;
  releasewindow();
}

INSTANTIATE_TEST_SUITE_P(Modes, MovieGolden, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Mode" + std::to_string(i.param); });

}  // namespace
