// A seeded match's frames around its first goal: the scoreboard's score
// window shows the digits of the match's score and period before and after
// the goal, and the goal lamp of the scored end is lit from the goal's timer
// tick for 600 ticks and out after that, the other end's out throughout.
// The digits and the fields' places are read from the data set, so the
// check holds whatever they look like; the seed is one whose first goal
// falls between the first two written ticks.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena/scoreboard.h"
#include "graphics/shapes.h"
#include "matchframes_fixture.h"

namespace {

using matchframes::Facts;
using matchframes::Image;
using matchframes::tickname;
namespace fs = std::filesystem;

// The board's digits and its face's fields, from the data set's score
// shape file of an arena; every colour by its RGB through the file's own
// palette.
class BoardDigits {
 public:
  explicit BoardDigits(int32_t arena) {
    char name[24];
    std::snprintf(name, sizeof name, "score_%02d.fsh", static_cast<int>(arena));
    file_ = matchframes::archiveentry(matchframes::datasetarchive("ARENA.VIV"), name);
    if (file_.empty() || shapefilevalid(file_.data(), static_cast<int32_t>(file_.size())) == 0) return;
    const uint8_t* pal = findshape(file_.data(), "!pal");
    if (pal == nullptr) return;
    const int32_t count = shapecentrex(pal), first = shapecentrey(pal);
    for (int32_t i = 0; i < count && first + i < 256; ++i) {
      const uint8_t* c = shapepixels(pal) + 3 * i;
      palette_[static_cast<size_t>(first + i)] = static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
    }
    SBReadSpots(file_.data(), findshape(file_.data(), "SCOR"), SB_FIELDS, &spots_);
    for (int32_t d = 0; d < 10; ++d) {
      char tag[8];
      std::snprintf(tag, sizeof tag, "NUM%d", static_cast<int>(d));
      digits_[static_cast<size_t>(d)] = findshape(file_.data(), tag);
      if (digits_[static_cast<size_t>(d)] == nullptr) return;
    }
    good_ = true;
  }
  bool good() const { return good_; }
  const ScoreboardSpots& spots() const { return spots_; }

  // Whether digit d's every pixel is in the window at (x, y), each colour
  // within a small tolerance (the palette manager maps the board's colours
  // into the arena's palette range).
  bool shows(const Image& im, int32_t d, int32_t x, int32_t y) const {
    const uint8_t* shape = digits_[static_cast<size_t>(d)];
    const int32_t w = shapewidth(shape), h = shapeheight(shape), row = shaperowbytes(shape);
    if (x < 0 || y < 0 || x + w > im.width || y + h > im.height) return false;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t want = palette_[shapepixels(shape)[j * row + i]], got = im.rgb(x + i, y + j);
        for (int shift : {16, 8, 0})
          if (std::abs(static_cast<int>(want >> shift & 0xFF) - static_cast<int>(got >> shift & 0xFF)) > 16)
            return false;
      }
    return true;
  }

  // What the field shows: the number whose digits are all there, drawn as
  // the board draws goals (the units digit alone below 10, else the tens
  // digit and the units digit five pixels to its right); -1 for none. Two
  // digits are tried first: a one-digit number is the left half of many.
  int32_t number(const Image& im, int32_t field) const {
    if (!spots_.present[field]) return -1;
    const int32_t x = spots_.x[field], y = spots_.y[field];
    for (int32_t v = 99; v >= 0; --v) {
      if (v >= 10 ? shows(im, v / 10, x, y) && shows(im, v % 10, x + SB_DIGITSTEP, y) : shows(im, v, x, y)) return v;
    }
    return -1;
  }

 private:
  std::vector<uint8_t> file_;
  std::array<uint32_t, 256> palette_{};
  std::array<const uint8_t*, 10> digits_{};
  ScoreboardSpots spots_;
  bool good_ = false;
};

// Seed 37: the away side scores between game ticks 2100 and 2120; the
// frames are read before the goal and at ticks after it. A game tick is
// four timer ticks, so the lamp goes out some 150 game ticks after the goal.
constexpr uint32_t kGoalSeed = 37;
constexpr int32_t kScorer = 1;
constexpr uint32_t kGoalTicks[] = {2100, 2140, 2200, 2240, 2280, 2320};

class GoalFrames : public matchframes::MatchRunTest<GoalFrames> {
 protected:
  static void SetUpTestSuite() {
    std::string ticks;
    for (const uint32_t t : kGoalTicks) ticks += (ticks.empty() ? "" : ",") + std::to_string(t);
    startrun("--seed " + std::to_string(kGoalSeed) + " --frames frames --shot broadcast --ticks " + ticks, "goal.txt");
    if (code_ != 0) return;
    for (const uint32_t t : kGoalTicks)
      facts_.push_back(matchframes::readfacts(run_->dir() / "frames" / (tickname(t) + ".txt")));
  }
  static void TearDownTestSuite() {
    MatchRunTest::TearDownTestSuite();
    facts_.clear();
  }
  void SetUp() override {
    MatchRunTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(facts_.size(), std::size(kGoalTicks));
    // The seed's first goal lies between the first two ticks.
    ASSERT_EQ(facts_.front().score[0] + facts_.front().score[1], 0) << "a goal before tick " << kGoalTicks[0];
    ASSERT_EQ(facts_[1].score[kScorer], 1) << "no goal by tick " << kGoalTicks[1];
  }
  static inline std::vector<Facts> facts_;
};

TEST_F(GoalFrames, TheScoreWindowShowsTheDigitsOfTheMatchsScoreAndPeriod) {
  const BoardDigits board(facts_.front().arena);
  ASSERT_TRUE(board.good()) << "arena " << facts_.front().arena;
  for (const int32_t field : {SBF_PERIOD, SBF_HOMEGOALS, SBF_AWAYGOALS}) ASSERT_TRUE(board.spots().present[field]);
  for (size_t n = 0; n < facts_.size(); ++n) {
    const Facts& f = facts_[n];
    SCOPED_TRACE("tick " + std::to_string(kGoalTicks[n]));
    Image window;
    ASSERT_TRUE(matchframes::readimage(
        testutil::read_bytes(run_->dir() / "frames" / (tickname(kGoalTicks[n]) + "-scorewindow.tga")), window));
    EXPECT_EQ(board.number(window, SBF_HOMEGOALS), f.score[0]);
    EXPECT_EQ(board.number(window, SBF_AWAYGOALS), f.score[1]);
    ASSERT_GE(f.period, 0);
    EXPECT_EQ(board.number(window, SBF_PERIOD), f.period + 1);
  }
}

TEST_F(GoalFrames, TheScoredEndsLampIsLitFor600TimerTicks) {
  ASSERT_EQ(facts_[1].litside, kScorer) << "no lamp lit at tick " << kGoalTicks[1];
  const int32_t lit = facts_[1].littick;
  EXPECT_GT(lit, facts_.front().timer);
  EXPECT_LE(lit, facts_[1].timer);
  // The away side scores at the -z end (lamp 0), the home side at +z (lamp 1).
  const int32_t scoredend = kScorer == 0 ? 1 : 0;
  int32_t litframes = 0, outframes = 0;
  for (size_t n = 0; n < facts_.size(); ++n) {
    const Facts& f = facts_[n];
    SCOPED_TRACE("tick " + std::to_string(kGoalTicks[n]) + ", timer " + std::to_string(f.timer));
    if (n == 0) {
      EXPECT_EQ(f.lamp[0] + f.lamp[1], 0);
      continue;
    }
    EXPECT_EQ(f.lamp[1 - scoredend], 0);
    const bool shouldbelit = f.timer - lit <= 600;
    EXPECT_EQ(f.lamp[scoredend], shouldbelit ? 1 : 0);
    (shouldbelit ? litframes : outframes) += 1;
  }
  // The ticks saw the lamp both lit and put out again.
  EXPECT_GT(litframes, 0);
  EXPECT_GT(outframes, 0);
}

}  // namespace
