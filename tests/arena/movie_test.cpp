// The movie player on the stepped clock: frames paced by the timer and by a
// scripted sound track, skipping, placement and scaling mode, background
// play with its end handler, the music hand-over, and movie files that are
// broken in the ways a hostile file can be.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "graphics/fmv.h"
#include "gui/guiobj.h"
#include "movie_fixture.h"

namespace movietest {
namespace {

constexpr int32_t kRow = 307;  // "GOAL00.DCT", rewritten by each test
constexpr int32_t kEscape = 27;

// The pixels a frame of the test movie shows at mode 0, decoded here the
// way the player must: 16-bit words of a w x h window.
std::vector<uint16_t> expectedframe(int32_t w, int32_t h, int32_t n) {
  const std::vector<uint8_t> bits = mkdata::encode_movie_frame(testframe(w, h, n), 4);
  std::vector<uint16_t> words(static_cast<size_t>(w * h / 2));
  const int32_t used = fmvdecodevlc(bits.data(), static_cast<int32_t>(bits.size()), words.data(),
                                    static_cast<int32_t>(words.size()));
  EXPECT_GT(used, 0);
  std::vector<uint32_t> frame(static_cast<size_t>(w / 2 * h));
  fmvsetquant(4);
  EXPECT_EQ(fmvdecodeframe(std::span(words).first(static_cast<size_t>(used)), frame, w, h), 0);
  WIND* win = createwindowsimple(w, h, 16, MEM_VMM);
  EXPECT_EQ(setwindow(win), 1);
  EXPECT_EQ(fmvblitframe(0, 0, frame, w, h, FMV_NORMAL), 0);
  std::vector<uint16_t> out;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.columntable[x];
      out.push_back(static_cast<uint16_t>(p[0] | p[1] << 8));
    }
  }
  releasewindow();
  freewindow(win);
  return out;
}

// The presented screen's w x h pixels from (x, y).
std::vector<uint16_t> presentedarea(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  const plat::PresentedFrame f = plat::display_presented();
  std::vector<uint16_t> out;
  for (int32_t y = y0; y < y0 + h; ++y) {
    for (int32_t x = x0; x < x0 + w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x) * 2;
      out.push_back(static_cast<uint16_t>(f.pixels[at] | f.pixels[at + 1] << 8));
    }
  }
  return out;
}

TEST_F(MovieTest, ASilentMovieShowsEveryFrameOnceAnEighthOfTheTickRateApart) {
  writerow(kRow, testmovie(64, 48, 6));
  const uint32_t before = script().lastcount;
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 0, 100, 50), 0);
  notepresented();
  const MovieView v = MOVView();
  EXPECT_EQ(v.framesshown, 6);
  EXPECT_EQ(v.framesdropped, 0);
  EXPECT_FALSE(v.playing);
  // The cleared back page flipped and the first frame in the same tick, then
  // one present per frame, 120 / 15 ticks apart.
  ASSERT_EQ(script().presented.size(), 6u);
  EXPECT_EQ(script().presented.front().frame, before + 2);
  EXPECT_EQ(script().presented.back().frame, before + 7);
  EXPECT_EQ(gaps(), std::vector<int32_t>(5, 8));
  // The last frame, decoded column by column, at its place; black around it.
  EXPECT_EQ(presentedarea(100, 50, 64, 48), expectedframe(64, 48, 5));
  EXPECT_EQ(presentedarea(99, 50, 1, 1), std::vector<uint16_t>{0});
  EXPECT_EQ(presentedarea(164, 97, 1, 1), std::vector<uint16_t>{0});
  // No sound asked for: the sound track is never started.
  EXPECT_TRUE(sound().calls.empty());
}

TEST_F(MovieTest, WithoutASoundTrackAMovieWithSoundRunsOnTheTimer) {
  writerow(kRow, testmovie(64, 48, 4));
  sound().primed = 2;  // two blocks are not a sound track
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  EXPECT_EQ(MOVView().framesshown, 4);
  EXPECT_FALSE(MOVView().soundplays);
  EXPECT_EQ(sound().calls, (std::vector<std::string>{"sndstreamstart 15 240", "sndstreamdetach"}));
  EXPECT_EQ(gaps(), std::vector<int32_t>(3, 8));
}

TEST_F(MovieTest, EscapeBeforeTheStartReturnsOneWithoutOpeningTheFile) {
  writerow(kRow, testmovie(64, 48, 4));
  script().keys = {{0, kEscape}, {0, 'a'}};
  const uint32_t before = plat::display_presented().count;
  EXPECT_EQ(MOVPlaySkippable(kRow, 1, 0, 0, 0), 1);
  EXPECT_EQ(plat::display_presented().count, before) << "not even the page flip";
  EXPECT_TRUE(sound().calls.empty());
  EXPECT_EQ(MOVView().width, 0) << "never opened";
  EXPECT_TRUE(script().keys.empty()) << "the key buffer is drained";
}

struct SkipCase {
  const char* name;
  bool key;  // Escape, else a mouse button
};

class MovieSkip : public MovieTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(MovieSkip, EndsTheMovieMidwayWithOne) {
  writerow(kRow, testmovie(64, 48, 10));
  const int32_t start = timerticks.load();
  // Frames come at start, +8, +16, +24: the key due at +20 is seen after
  // the frame at +24, the fourth.
  if (GetParam().key) {
    script().keys = {{start + 20, kEscape}};
  } else {
    script().mousefrom = start + 20;
    script().mouseto = start + 1000;
  }
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 0, 0, 0), 1);
  EXPECT_EQ(MOVView().framesshown, 4);
  EXPECT_TRUE(MOVView().done);
}

TEST_P(MovieSkip, IsIgnoredWhenTheMovieIsNotSkippable) {
  writerow(kRow, testmovie(64, 48, 5));
  const int32_t start = timerticks.load();
  script().keys = {{start + 20, kEscape}};
  script().mousefrom = start + 20;
  script().mouseto = start + 1000;
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  EXPECT_EQ(MOVView().framesshown, 5);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MovieSkip, ::testing::Values(SkipCase{"Escape", true}, SkipCase{"Click", false}),
                         [](const ::testing::TestParamInfo<SkipCase>& i) { return std::string(i.param.name); });

struct PlaceCase {
  const char* name;
  int32_t width, height, x, y;
  int32_t wantx, wanty;
};

class MoviePlacement : public MovieTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MoviePlacement, PlacesThePicture) {
  const PlaceCase& c = GetParam();
  writerow(kRow, testmovie(c.width, c.height, 1));
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 1, c.x, c.y), 0);
  EXPECT_EQ(MOVView().x, c.wantx);
  EXPECT_EQ(MOVView().y, c.wanty);
  EXPECT_EQ(MOVView().width, c.width);
  EXPECT_EQ(MOVView().height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MoviePlacement,
    ::testing::Values(PlaceCase{"FullScreenDoubledAtMinusOne", 320, 240, -1, -1, 0, 0},
                      PlaceCase{"SmallCentredWhenDoubled", 160, 112, -1, -1, 160, 128},
                      PlaceCase{"OnlyXCentred", 64, 48, -5, 20, 256, 20},
                      PlaceCase{"ClampedAtTheRightAndBottom", 64, 48, 600, 470, 576, 432},
                      PlaceCase{"KeptWhereGiven", 64, 48, 10, 20, 10, 20},
                      PlaceCase{"LargestAllowed", 640, 480, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

struct ModeCase {
  const char* name;
  int32_t mode;
  int64_t hz;
  int32_t want;
};

class MovieMode : public MovieTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MovieMode, FollowsTheProcessorSpeed) {
  const ModeCase& c = GetParam();
  cpuspeed = c.hz;
  writerow(kRow, testmovie(32, 32, 1));
  EXPECT_EQ(MOVPlaySilent(kRow, 1, c.mode, 0, 0), 0);
  EXPECT_EQ(MOVView().mode, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, MovieMode,
    ::testing::Values(ModeCase{"Mode3At200MHz", 3, 200000000, 3}, ModeCase{"Mode3At150MHz", 3, 150000000, 2},
                      ModeCase{"Mode3At120MHz", 3, 120000000, 1}, ModeCase{"Mode2At150MHz", 2, 150000000, 2},
                      ModeCase{"Mode2At166MHz", 2, 166000000, 2}, ModeCase{"Mode3At133MHz", 3, 133000000, 2},
                      ModeCase{"Mode1At120MHzStays", 1, 120000000, 1},
                      ModeCase{"Mode0At120MHzStays", 0, 120000000, 0}, ModeCase{"ModeAbove3IsNormal", 7, 200000000, 0},
                      ModeCase{"NegativeModeIsNormal", -2, 200000000, 0},
                      ModeCase{"UnknownSpeedKeepsTheMode", 3, 0, 3}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST_F(MovieTest, FramesMoreThanOneBlockBehindTheSoundAreDroppedAndCounted) {
  writerow(kRow, testmovie(64, 48, 6, true));
  const int32_t t = timerticks.load();
  sound().primed = 15;
  sound().played = {{t, 0}, {t + 10, 1}, {t + 20, 4}, {t + 30, 6}};
  sound().finishat = t + 40;
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  const MovieView v = MOVView();
  EXPECT_TRUE(v.soundplays);
  EXPECT_EQ(v.framesshown, 6);
  EXPECT_EQ(v.framesdropped, 1) << "frame 2 came when 4 blocks had played";
  EXPECT_EQ(v.blocksplayed, 6);
  // The flip and five decoded frames reached the screen, each when its
  // block had played: with frame 0 at once, frame 1 at t + 10, frames 3 and
  // 4 at t + 20 (2 dropped), frame 5 at t + 30.
  const uint32_t b = script().presented.front().frame - 2;
  std::vector<std::pair<uint32_t, int32_t>> got;
  for (const PresentedAt& p : script().presented) got.emplace_back(p.frame - b, tickdiff(p.tick, t));
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int32_t>>{{2, 0}, {3, 10}, {5, 20}, {6, 30}}));
  EXPECT_EQ(sound().calls,
            (std::vector<std::string>{"sndstreamstart 15 240", "sndstreamset 15 255", "sndstreamdetach"}));
  EXPECT_EQ(presentedarea(0, 0, 64, 48), expectedframe(64, 48, 5));
}

TEST_F(MovieTest, ASoundTrackThatStopsMovingEndsTheMovieAsSkippedAfterTwoSeconds) {
  writerow(kRow, testmovie(64, 48, 6, true));
  const int32_t t = timerticks.load();
  sound().primed = 15;
  sound().played = {{t, 0}, {t + 10, 1}};
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 1);
  EXPECT_EQ(MOVView().framesshown, 2);
  // Progress last at t + 10 (seen by the first step at or after it); the
  // stall ends it once more than 2 x 120 ticks have passed.
  EXPECT_GE(tickdiff(timerticks.load(), t + 10), 241);
  EXPECT_LE(tickdiff(timerticks.load(), t + 10), 242);
}

// Priming may take its whole limit of 2 x 120 ticks; the stall timer starts
// with the voice, so a slow prime is not taken for a stall.
TEST_F(MovieTest, ASlowPrimeIsNotAStall) {
  writerow(kRow, testmovie(64, 48, 3, true));
  sound().primed = 15;
  sound().primeticks = 250;
  const int32_t t = timerticks.load();
  sound().played = {{t, 0}, {t + 260, 1}, {t + 268, 2}, {t + 276, 3}};
  sound().finishat = t + 284;
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  EXPECT_EQ(MOVView().framesshown, 3);
  EXPECT_FALSE(MOVView().done);
}

TEST_F(MovieTest, MusicIsFadedBeforeAndRestartedAfter) {
  writerow(kRow, testmovie(32, 32, 2));
  sound().musicplaying = true;
  const int32_t t = timerticks.load();
  EXPECT_EQ(MOVPlay(kRow, 1, 0, 0, 0), 0);
  notepresented();
  EXPECT_EQ(sound().calls, (std::vector<std::string>{"AUDStreamSetVolume 0 +60", "AUDStreamStop",
                                                     "AUDStreamShutdown", "sndstreamstart 15 240", "sndstreamdetach",
                                                     "AUDStreamInit", "FEPlayMusic 0"}));
  ASSERT_FALSE(script().presented.empty());
  EXPECT_GE(tickdiff(script().presented.front().tick, t), 60) << "the picture waits for the fade";
}

TEST_F(MovieTest, NoMusicMeansNoFadeAndNoNewTrack) {
  writerow(kRow, testmovie(32, 32, 1));
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 0, 0, 0), 0);
  EXPECT_TRUE(sound().calls.empty());
}

// ---- background play ----------------------------------------------------------------

std::vector<GUIEvent>& redraws() {
  static std::vector<GUIEvent> e;
  return e;
}
int32_t catchredraw(GUIEvent* e) {
  if (e->kind == GUI_EVK_REDRAW) redraws().push_back(*e);
  return 0;
}

// One front-end frame: the GUI's dispatch, then a tick.
void frame() {
  GUIDispatch();
  timeridle();
}

TEST_F(MovieTest, ABackgroundMovieIsPlayingUntilItsEndHandlerWhichAsksForARedraw) {
  writerow(kRow, testmovie(64, 48, 3));
  redraws().clear();
  GUIAddInputFilter(catchredraw);
  EXPECT_EQ(MOVPlaySilent(kRow, 0, 0, 160, 98), 0);
  EXPECT_EQ(MOVIsPlaying(), 1);
  int32_t frames = 0;
  while (MOVIsPlaying() != 0 && frames < 2000) {
    frame();
    ++frames;
  }
  EXPECT_EQ(MOVIsPlaying(), 0);
  EXPECT_EQ(MOVView().framesshown, 3);
  frame();  // the posted event reaches the filters
  ASSERT_FALSE(redraws().empty());
  const GUIEvent& e = redraws().back();
  EXPECT_EQ((std::vector<int32_t>{e.code, e.a, e.b, e.c}), (std::vector<int32_t>{160, 98, 64, 48}));
  EXPECT_EQ(presentedarea(160, 98, 64, 48), expectedframe(64, 48, 2));
}

TEST_F(MovieTest, MOVServiceEndsABackgroundMovieAtOnce) {
  writerow(kRow, testmovie(64, 48, 30));
  EXPECT_EQ(MOVPlaySilent(kRow, 0, 0, 0, 0), 0);
  for (int i = 0; i < 20; ++i) frame();
  const int32_t shown = MOVView().framesshown;
  EXPECT_GT(shown, 0);
  MOVService(0);
  EXPECT_EQ(MOVIsPlaying(), 0);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(MOVView().framesshown, shown) << "the task is gone";
  MOVService(0);  // nothing left to end
}

TEST_F(MovieTest, APausedBackgroundMovieStandsStillWithoutStalling) {
  writerow(kRow, testmovie(64, 48, 6));
  EXPECT_EQ(MOVPlaySilent(kRow, 0, 0, 0, 0), 0);
  // Each front-end frame waits for the movie's next frame.
  for (int i = 0; i < 2; ++i) frame();
  MOVPause();
  const int32_t shown = MOVView().framesshown;
  for (int i = 0; i < 400; ++i) frame();  // longer than the stall limit
  EXPECT_EQ(MOVView().framesshown, shown);
  EXPECT_EQ(MOVIsPlaying(), 1);
  MOVResume();
  for (int i = 0; i < 200 && MOVIsPlaying() != 0; ++i) frame();
  EXPECT_EQ(MOVView().framesshown, 6);
  EXPECT_FALSE(MOVView().done) << "it played to its end";
}

// ---- broken files -------------------------------------------------------------------

struct CorruptCase {
  const char* name;
  std::vector<uint8_t> (*file)();
  int32_t result;
  int32_t shown;  // frames that reached the screen
};

std::vector<uint8_t> good(int32_t n) { return testmovie(32, 32, n); }
std::vector<uint8_t> goodprefix(int32_t n) {
  std::vector<uint8_t> f = good(n);
  f.resize(f.size() - 8);  // without the closing chunk
  return f;
}
std::vector<uint8_t> bits32() { return mkdata::encode_movie_frame(testframe(32, 32, 0), 4); }

const CorruptCase kCorrupt[] = {
    {"TinyFirstChunk",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", videopayload(32, 32, bits32()), 4);
       return f;
     },
     1, 0},
    {"TinyChunkAfterTwoFrames",
     [] {
       std::vector<uint8_t> f = goodprefix(2);
       chunk(f, "mTCD", {}, 5);
       return f;
     },
     0, 2},
    {"SizePastTheEndAfterTwoFrames",
     [] {
       std::vector<uint8_t> f = goodprefix(2);
       chunk(f, "mTCD", videopayload(32, 32, bits32()), 100000);
       return f;
     },
     0, 2},
    {"WidthZero",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", videopayload(0, 32, bits32()));
       return f;
     },
     1, 0},
    {"Width17",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", videopayload(17, 32, bits32()));
       return f;
     },
     1, 0},
    {"NegativeHeight",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", videopayload(32, -32, bits32()));
       return f;
     },
     1, 0},
    {"WiderThanTheScreen",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", videopayload(656, 32, bits32()));
       return f;
     },
     1, 0},
    {"NoVideoChunk",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "SCDl", std::vector<uint8_t>(32, 0));
       chunk(f, "SCEl", {});
       return f;
     },
     1, 0},
    {"EmptyFile", [] { return std::vector<uint8_t>{}; }, 1, 0},
    {"FirstVideoChunkWithoutItsHeader",
     [] {
       std::vector<uint8_t> f;
       chunk(f, "mTCD", std::vector<uint8_t>(8, 0x10));
       return f;
     },
     1, 0},
    {"ShortVideoChunkPassedOver",
     [] {
       std::vector<uint8_t> f = goodprefix(2);
       chunk(f, "mTCD", std::vector<uint8_t>(10, 0x7F));
       chunk(f, "mTCD", videopayload(32, 32, bits32()));
       chunk(f, "SCEl", {});
       return f;
     },
     0, 3},
    {"GarbledBitStreamKeepsThePicture",
     [] {
       std::vector<uint8_t> f = goodprefix(1);
       chunk(f, "mTCD", videopayload(32, 32, std::vector<uint8_t>(40, 0xFF)));
       chunk(f, "SCEl", {});
       return f;
     },
     0, 2},
    {"LaterSizeFieldsAreIgnored",
     [] {
       std::vector<uint8_t> f = goodprefix(1);
       chunk(f, "mTCD", videopayload(640, 480, bits32()));
       chunk(f, "SCEl", {});
       return f;
     },
     0, 2},
};

class MovieCorrupt : public MovieTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(MovieCorrupt, EndsOrRefusesCleanly) {
  const CorruptCase& c = GetParam();
  writerow(kRow, c.file());
  const uint32_t before = plat::display_presented().count;
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 3, -1, -1), c.result);
  // The flip of the cleared back page, then the frames.
  EXPECT_EQ(plat::display_presented().count - before, static_cast<uint32_t>(1 + c.shown));
  EXPECT_EQ(MOVIsPlaying(), 0);
  // Nothing is left behind: a good movie plays after it.
  writerow(kRow, good(2));
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 0, 0, 0), 0);
  EXPECT_EQ(MOVView().framesshown, 2);
}

INSTANTIATE_TEST_SUITE_P(Files, MovieCorrupt, ::testing::ValuesIn(kCorrupt),
                         [](const ::testing::TestParamInfo<CorruptCase>& i) { return std::string(i.param.name); });

TEST_F(MovieTest, AMissingFileIsNotPlayed) {
  std::filesystem::remove(rowpath(kRow));
  EXPECT_EQ(MOVPlaySilent(kRow, 1, 0, 0, 0), 1);
  EXPECT_EQ(MOVIsPlaying(), 0);
}

}  // namespace
}  // namespace movietest
