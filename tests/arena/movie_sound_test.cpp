// Movies with their sound tracks through the real sound system: the stream
// voice on the mixer and the capture device, on the stepped clock. The
// track's samples reach the mixer's output, the pictures follow the blocks
// the voice has played, and broken "SC" chunks are refused without harming
// the pictures or what plays next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "movie_fixture.h"
#include "platform/audio.h"
#include "platform/module.h"
#include "sound/driver.h"
#include "sound/driver_fixture.h"
#include "sound/mixer.h"
#include "sound/stages.h"
#include "sound/streamplay.h"

namespace movietest {
namespace {

constexpr int32_t kRow = 308;  // "GOAL01.DCT", rewritten by each test
constexpr int32_t kLabelMovie = 155;

class MovieSound : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    plat::module_reset();
    plat::audio_select(plat::AudioBackend::capture);
    sndresetdriver();
    sndresetvoices();
    setstreamblocks(15);
    // The float stages, whose output is the source's samples at full volume.
    sndtest::usestageset(false);
    // 16-bit stereo at 22050 Hz: the tracks' own rate, so nothing is resampled.
    ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
    MOVSetServices(MOVRealServices());
  }
  void TearDown() override {
    MOVResetState();
    sndstreamhalt();
    sndstreamreset();
    sndexit();
    sndresetdriver();
    sndresetvoices();
    sndmixerstages().mmxenable = 1;
    cpusetprobe(nullptr);
    plat::audio_close();
    plat::audio_select(plat::AudioBackend::none);
    plat::module_reset();
    MovieTest::TearDown();
  }
};

// The left channel of everything captured (mono sources: both sides equal).
std::vector<int32_t> capturedleft() {
  std::vector<int32_t> out;
  const std::vector<uint8_t>& b = plat::audio_captured();
  for (size_t at = 0; at + 4 <= b.size(); at += 4) {
    out.push_back(static_cast<int16_t>(b[at] | (b[at + 1] << 8)));
  }
  return out;
}

// Where the track starts in the capture: the offset from which the
// captured samples equal the track's, past the voice's start ramp; -1 when
// there is none.
int64_t trackorigin(const std::vector<int32_t>& got, const std::vector<int16_t>& track, size_t count) {
  constexpr size_t kRamp = 127;
  for (size_t o = 0; o + count <= got.size(); ++o) {
    bool same = true;
    for (size_t k = kRamp; k < count && same; ++k) same = got[o + k] == track[k];
    if (same) return static_cast<int64_t>(o);
  }
  return -1;
}

std::vector<mkdata::MovieImage> testframes(int32_t n) {
  std::vector<mkdata::MovieImage> frames;
  for (int32_t i = 0; i < n; ++i) frames.push_back(testframe(64, 48, i));
  return frames;
}

// The ticks of the presented movie frames, from the first, when every tick
// noted one present (frames frames after the cleared page's flip; the
// sound track primes between the flip and the first frame).
std::vector<int32_t> frameticks(uint32_t before, int32_t frames) {
  std::vector<int32_t> out;
  const auto& p = script().presented;
  EXPECT_EQ(p.back().frame - before, static_cast<uint32_t>(frames + 1)) << "the flip, then one present a frame";
  const size_t first = p.size() - static_cast<size_t>(frames);
  for (size_t i = first; i < p.size(); ++i) out.push_back(tickdiff(p[i].tick, p[first].tick));
  return out;
}

// The offset of the n-th chunk with this tag in a file.
size_t nthchunk(const std::vector<uint8_t>& f, const char tag[4], int32_t n) {
  size_t at = 0;
  while (at + 8 <= f.size()) {
    if (std::memcmp(f.data() + at, tag, 4) == 0 && n-- == 0) return at;
    at += static_cast<size_t>(f[at + 4] | f[at + 5] << 8 | f[at + 6] << 16 | f[at + 7] << 24);
  }
  ADD_FAILURE() << "no such chunk";
  return 0;
}

TEST_F(MovieSound, TheGeneratedLabelMoviesTrackReachesTheMixerSampleForSample) {
  const size_t before = plat::audio_captured().size() / 4;
  EXPECT_EQ(MOVPlay(kLabelMovie, 1, 0, -1, -1), 0);
  notepresented();
  const MovieView v = MOVView();
  EXPECT_TRUE(v.soundplays);
  EXPECT_EQ(v.framesshown, mkdata::kMovieFrames);
  EXPECT_EQ(v.framesdropped, 0);
  EXPECT_EQ(v.blocksplayed, mkdata::kMovieFrames);
  const std::vector<int16_t> track = mkdata::movie_clip_sound("VOLTARO");
  ASSERT_EQ(track.size(), static_cast<size_t>(mkdata::kMovieFrames * 1470));
  const std::vector<int32_t> got = capturedleft();
  const int64_t origin = trackorigin(got, track, track.size());
  ASSERT_GE(origin, 0) << "the whole track is in the mixer's output";
  EXPECT_GE(static_cast<size_t>(origin), before);
  // The voice ended after the last block: silence follows.
  for (size_t k = static_cast<size_t>(origin) + track.size(); k < got.size(); ++k) ASSERT_EQ(got[k], 0) << k;
}

struct PaceCase {
  const char* name;
  int32_t blockspersecond;
};

class MoviePace : public MovieSound, public ::testing::WithParamInterface<PaceCase> {};

// Each frame waits for its block: a track of b blocks a second shows a frame
// every 120 / b ticks, whatever the timer's 15 frames a second would do.
TEST_P(MoviePace, FramesFollowTheBlocksPlayed) {
  const int32_t b = GetParam().blockspersecond;
  constexpr int32_t kFrames = 20;
  // Whole blocks: the writer cuts the track into blocks of rate / b frames.
  const int32_t blockframes = 22050 / b;
  std::vector<int16_t> samples(static_cast<size_t>(kFrames * blockframes));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
  writerow(kRow, mkdata::build_movie_file(testframes(kFrames), 4, samples, b));
  const uint32_t before = script().lastcount;
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  const MovieView v = MOVView();
  EXPECT_TRUE(v.soundplays);
  EXPECT_EQ(v.framesshown, kFrames);
  EXPECT_EQ(v.framesdropped, 0);
  EXPECT_EQ(v.blocksplayed, kFrames);
  ASSERT_GE(script().presented.size(), static_cast<size_t>(kFrames));
  const std::vector<int32_t> ticks = frameticks(before, kFrames);
  // Frame 0 as the voice starts; then frame n as soon as n blocks count as
  // played, which the stream service counts when it hands a block to the
  // decoder: at the start of block n - 1, (n - 1) blocks of the track's
  // length after the first, give or take the mixer's 100 Hz updates.
  EXPECT_EQ(ticks[0], 0);
  const double blockticks = 120.0 * blockframes / 22050;
  for (int32_t n = 1; n < kFrames; ++n) {
    EXPECT_NEAR(ticks[static_cast<size_t>(n)], (n - 1) * blockticks, 1.5) << "frame " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, MoviePace,
                         ::testing::Values(PaceCase{"FifteenBlocksASecond", 15}, PaceCase{"TenBlocksASecond", 10},
                                           PaceCase{"TwentyBlocksASecond", 20}),
                         [](const ::testing::TestParamInfo<PaceCase>& i) { return std::string(i.param.name); });

// Six blocks are fewer than the fifteen the player primes: priming ends
// with the track's end chunk instead of waiting out its limit, and the
// movie plays them all.
TEST_F(MovieSound, ATrackShorterThanThePrimingCountStartsAtOnce) {
  constexpr int32_t kFrames = 6;
  writerow(kRow, mkdata::build_movie_file(testframes(kFrames), 4, std::vector<int16_t>(kFrames * 1470, 300)));
  const uint32_t before = script().lastcount;
  const int32_t t = timerticks.load();
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  EXPECT_TRUE(MOVView().soundplays);
  EXPECT_EQ(MOVView().framesshown, kFrames);
  EXPECT_EQ(MOVView().blocksplayed, kFrames);
  ASSERT_GE(script().presented.size(), 2u);
  EXPECT_EQ(script().presented.back().frame - before, static_cast<uint32_t>(kFrames + 1));
  const PresentedAt& first = script().presented[script().presented.size() - kFrames];
  EXPECT_LE(tickdiff(first.tick, t), 4) << "the first frame does not wait for blocks that never come";
}

TEST_F(MovieSound, ARefusedTrackHeaderLeavesASilentMovieOnTheTimer) {
  std::vector<int16_t> samples(static_cast<size_t>(12 * 1470), 1200);
  std::vector<uint8_t> f = mkdata::build_movie_file(testframes(12), 4, samples);
  // "PT" becomes "XT": not a playable header.
  f[nthchunk(f, "SCHl", 0) + 8] = 'X';
  writerow(kRow, f);
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  EXPECT_FALSE(MOVView().soundplays);
  EXPECT_EQ(MOVView().framesshown, 12);
  // The flip, the wait for a track that never primes (2 x 120 mixer
  // updates), then frames on the timer.
  const std::vector<int32_t> g = gaps();
  ASSERT_EQ(g.size(), 12u);
  EXPECT_GE(g[0], 240);
  EXPECT_EQ(std::vector<int32_t>(g.begin() + 1, g.end()), std::vector<int32_t>(11, 8));
  const std::vector<int32_t> got = capturedleft();
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int32_t s) { return s == 0; })) << "nothing played";
}

TEST_F(MovieSound, ADataBlockLongerThanItsChunkStopsTheTrackAndTheStallEndsTheMovie) {
  constexpr int32_t kFrames = 30;
  constexpr int32_t kBroken = 20;
  std::vector<int16_t> samples(static_cast<size_t>(kFrames * 1470));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(500 + i % 700);
  std::vector<uint8_t> f = mkdata::build_movie_file(testframes(kFrames), 4, samples);
  // Block 20 claims more samples than its chunk holds.
  put32(f, nthchunk(f, "SCDl", kBroken) + 8, 0x7FFFFFF0u);
  writerow(kRow, f);
  const int32_t t = timerticks.load();
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 1) << "ended by the stall, as if skipped";
  const MovieView v = MOVView();
  EXPECT_EQ(v.blocksplayed, kBroken) << "nothing from the refused block on";
  EXPECT_EQ(v.framesshown, kBroken + 1);
  EXPECT_FALSE(v.playing);
  // About 20 blocks of 8 ticks, then the stall of 2 x 120.
  EXPECT_NEAR(tickdiff(timerticks.load(), t), kBroken * 8 + 240, 6);
  // The good blocks were played as written; after them only silence.
  const std::vector<int32_t> got = capturedleft();
  const int64_t origin = trackorigin(got, samples, static_cast<size_t>(kBroken * 1470));
  ASSERT_GE(origin, 0);
  for (size_t k = static_cast<size_t>(origin) + kBroken * 1470; k < got.size(); ++k) ASSERT_EQ(got[k], 0) << k;
  // Nothing is left behind: a good movie with its track plays next.
  script().presented.clear();
  writerow(kRow, mkdata::build_movie_file(testframes(6), 4, std::vector<int16_t>(6 * 1470, 300)));
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  EXPECT_TRUE(MOVView().soundplays);
  EXPECT_EQ(MOVView().framesshown, 6);
  EXPECT_EQ(MOVView().blocksplayed, 6);
}

}  // namespace
}  // namespace movietest
