// WAV images of captured device bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio.h"

namespace {

// Reads little-endian. The top byte is widened to unsigned before its shift, because a value of
// 0x80 or more would otherwise land in the sign bit of an int. There is no bounds check, so a
// caller must assert the buffer's size first.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
std::string tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

TEST(Wav, TheHeaderDescribesEachLayout) {
  struct Case {
    int32_t layout, rate;
    uint32_t channels, bits, align;
  };
  // Each align is channels * bits / 8, and the 16 data bytes make whole frames in each case:
  // layout 8 has 2 * 16 / 8 = 4 bytes a frame, so 4 frames.
  const Case cases[] = {{1, 11025, 1, 8, 1}, {2, 22050, 2, 8, 2}, {4, 32000, 1, 16, 2}, {8, 44100, 2, 16, 4}};
  const std::vector<uint8_t> data(16, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::vector<uint8_t> w = plat::audio_wav_image(c.layout, c.rate, data);
    ASSERT_EQ(w.size(), 44u + 16u);
    EXPECT_EQ(tag(w, 0), "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 60 - 8 = 52.
    EXPECT_EQ(get32(w, 4), 52u);
    EXPECT_EQ(tag(w, 8), "WAVE");
    EXPECT_EQ(tag(w, 12), "fmt ");
    EXPECT_EQ(get32(w, 16), 16u);
    EXPECT_EQ(get16(w, 20), 1u);
    EXPECT_EQ(get16(w, 22), c.channels);
    EXPECT_EQ(get32(w, 24), static_cast<uint32_t>(c.rate));
    // Bytes per second; for layout 8 that is 44100 * 4 = 176400.
    EXPECT_EQ(get32(w, 28), static_cast<uint32_t>(c.rate) * c.align);
    EXPECT_EQ(get16(w, 32), c.align);
    EXPECT_EQ(get16(w, 34), c.bits);
    EXPECT_EQ(tag(w, 36), "data");
    EXPECT_EQ(get32(w, 40), 16u);
    EXPECT_EQ(std::vector<uint8_t>(w.begin() + 44, w.end()), data);
  }
}

TEST(Wav, BadLayoutsRatesAndPartFramesGiveNothing) {
  const std::vector<uint8_t> three(3, 0);
  EXPECT_TRUE(plat::audio_wav_image(3, 22050, three).empty());
  EXPECT_TRUE(plat::audio_wav_image(8, 0, three).empty());
  EXPECT_TRUE(plat::audio_wav_image(8, 22050, three).empty());  // not whole 4-byte frames
  EXPECT_EQ(plat::audio_wav_image(8, 22050, {}).size(), 44u);   // an empty capture is a valid file
}

TEST(Wav, AFileIsWrittenWholeAndAnUnwritableOneFails) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zebor-wav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  const std::string path = (dir / "out.wav").string();
  ASSERT_TRUE(plat::audio_write_wav(path, 8, 22050, data));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses stop this line from being parsed as a function declaration.
  const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, plat::audio_wav_image(8, 22050, data));
  EXPECT_FALSE(plat::audio_write_wav((dir / "missing" / "out.wav").string(), 8, 22050, data));
  // The path was writable a moment ago, so this refusal comes from the layout.
  EXPECT_FALSE(plat::audio_write_wav(path, 5, 22050, data));
  std::filesystem::remove_all(dir);
}

}  // namespace
