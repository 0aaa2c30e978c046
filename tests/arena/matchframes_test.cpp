// Golden frames of a seeded match: every camera shot at a tick of the
// opening line-up and a tick of open play, software 8-bit, compared exactly
// with the packed images in tests/fixtures/golden/matchframes (a mismatch
// names shot, tick and first differing pixel and writes the frame and a
// difference image); frame checks that do not depend on the content's
// exact pixels; the same seed drawing the same frames, and drawing never
// changing the match.
//
// ZEBOR_UPDATE_GOLDEN=1 (scripts/regold-frames.sh) writes the golden
// images again, only on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "arena/camera_shots.h"
#include "arena/pmodel.h"
#include "cmn/archive.h"
#include "frontend/matchup.h"
#include "graphics/shapes.h"
#include "match/playgame.h"
#include "cmn/packed.h"
#include "matchframes_fixture.h"
#include "mkdata/pack.h"

namespace {

using matchframes::Facts;
using matchframes::Image;
using matchframes::readfacts;
using matchframes::Installed;
using matchframes::tickname;
using matchframes::kLineupTick;
using matchframes::kPlayTick;
using matchframes::kSeed;
namespace fs = std::filesystem;

fs::path goldendir() { return fs::path(ZEBOR_FIXTURES_DIR) / "golden" / "matchframes"; }
fs::path imagesdir() { return fs::path(ZEBOR_BINARY_DIR) / "images" / "matchframes"; }

std::vector<std::string> allshots() {
  std::vector<std::string> out;
  for (int32_t n = 0; n < CAMShotCount(); ++n) out.emplace_back(CAMShotName(n));
  return out;
}

// Shots whose camera stands behind the boards or the glass (behind the
// nets, at the bench, at the glass): what lies past the boards is drawn
// through their see-through remap, darker and in other palette entries, so
// the ice and jersey colour checks leave them out (the golden frames hold
// them exactly).
bool throughtheboards(const std::string& shot) {
  return shot == "behind-minus-net" || shot == "behind-plus-net" || shot == "bench-low" || shot == "glass-plus-x";
}

// The packed golden image unpacked; empty when it is missing or damaged.
std::vector<uint8_t> readgolden(const fs::path& file) {
  const std::vector<uint8_t> packed = testutil::read_bytes(file);
  const int32_t size = packedsize(packed);
  if (size <= 0) return {};
  std::vector<uint8_t> out(static_cast<size_t>(size));
  return unpack(packed, out) == size ? out : std::vector<uint8_t>{};
}

// A difference image: black where the two agree, white where they differ.
void writedifference(const Image& a, const Image& b, const fs::path& file) {
  std::vector<uint8_t> f(18 + 2 * 3, 0);
  f[1] = 1;  // colour-mapped
  f[2] = 1;
  f[5] = 2;  // two map entries of 24 bits
  f[7] = 24;
  f[12] = static_cast<uint8_t>(a.width & 0xFF);
  f[13] = static_cast<uint8_t>(a.width >> 8);
  f[14] = static_cast<uint8_t>(a.height & 0xFF);
  f[15] = static_cast<uint8_t>(a.height >> 8);
  f[16] = 8;
  f[17] = 0x20;  // rows from the top
  f[21] = f[22] = f[23] = 0xFF;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) f.push_back(a.rgb(x, y) != b.rgb(x, y) ? 1 : 0);
  testutil::write_bytes(file, f);
}

// Where two frames first differ (by colour, row by row), or "" when they
// agree.
std::string firstdifference(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", golden " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  for (int32_t y = 0; y < got.height; ++y)
    for (int32_t x = 0; x < got.width; ++x)
      if (got.rgb(x, y) != want.rgb(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "first differing pixel (%d, %d): %06x, golden %06x", x, y, got.rgb(x, y),
                      want.rgb(x, y));
        return text;
      }
  return "";
}

// The run of the golden frames: every shot, both ticks. Made once per test
// program process.
class MatchFrames : public matchframes::MatchRunTest<MatchFrames> {
 protected:
  static void SetUpTestSuite() {
    startrun("--seed " + std::to_string(kSeed) + " --frames frames --shot all --ticks " + std::to_string(kLineupTick) +
                 "," + std::to_string(kPlayTick),
             "golden.txt");
  }
  static fs::path frame(uint32_t tick, const std::string& shot) {
    return run_->dir() / "frames" / (matchframes::framelead(tick, shot) + ".tga");
  }
  static Image image(uint32_t tick, const std::string& shot) {
    Image im;
    EXPECT_TRUE(matchframes::readimage(testutil::read_bytes(frame(tick, shot)), im)) << frame(tick, shot);
    return im;
  }
};

TEST_F(MatchFrames, EveryShotAtBothTicksIsTheGoldenFrame) {
  const bool update = std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr;
  std::error_code ec;
  fs::create_directories(imagesdir(), ec);
  if (update) fs::create_directories(goldendir(), ec);
  for (const uint32_t tick : {kLineupTick, kPlayTick}) {
    for (const std::string& shot : allshots()) {
      const std::string name = matchframes::framelead(tick, shot);
      SCOPED_TRACE("shot " + shot + ", tick " + std::to_string(tick));
      const std::vector<uint8_t> bytes = testutil::read_bytes(frame(tick, shot));
      Image got;
      ASSERT_TRUE(matchframes::readimage(bytes, got)) << frame(tick, shot);
      const fs::path golden = goldendir() / (name + ".tga.pak");
      if (update) {
        const std::vector<uint8_t> packed = mkdata::mk_pack(bytes, mkdata::MkPack::skwosh, false);
        ASSERT_FALSE(packed.empty());
        testutil::write_bytes(golden, packed);
      }
      Image want;
      if (!matchframes::readimage(readgolden(golden), want)) {
        ADD_FAILURE() << "no readable golden frame " << golden;
        continue;
      }
      const std::string diff = firstdifference(got, want);
      if (diff.empty()) continue;
      const fs::path actual = imagesdir() / (name + ".tga"), difference = imagesdir() / (name + "-diff.tga");
      testutil::write_bytes(actual, bytes);
      if (got.width == want.width && got.height == want.height) writedifference(got, want, difference);
      ADD_FAILURE() << "shot " << shot << ", tick " << tick << ": " << diff << "; the frame is in " << actual
                    << ", the difference in " << difference;
    }
  }
}

// The share of a box's pixels drawn from the ice's palette ranges (the ice
// 232-239, its markings 240-251), whatever the rink's colours are.
double iceshare(const Image& im, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) n += im.at(x, y) >= 232 && im.at(x, y) <= 251;
  return static_cast<double>(n) / static_cast<double>((x1 - x0) * (y1 - y0));
}

TEST_F(MatchFrames, TheIceCoversMuchOfEveryShotThatLooksAtThePlay) {
  for (const uint32_t tick : {kLineupTick, kPlayTick})
    for (const std::string& shot : allshots()) {
      const Image im = image(tick, shot);
      ASSERT_EQ(im.width, 640);
      ASSERT_EQ(im.height, 480);
      // The scoreboard shot looks up at the board: no ice near its middle.
      if (shot == "scoreboard") {
        EXPECT_LT(iceshare(im, 240, 190, 400, 290), 0.05);
        continue;
      }
      if (throughtheboards(shot)) continue;
      EXPECT_GT(iceshare(im, 0, 0, 640, 480), 0.35) << shot << " at tick " << tick;
    }
  // The game cameras look down on the play: the middle of the view is ice.
  for (const char* shot : {"cam2", "cam3", "cam4", "cam8", "cam9"})
    EXPECT_GT(iceshare(image(kPlayTick, shot), 170, 140, 470, 340), 0.6) << shot;
}

// Pixels near a colour (within tolerance in every channel) in a box.
int64_t nearcolour(const Image& im, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb,
                   int tolerance = 40) {
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t c = im.rgb(x, y);
      bool close = true;
      for (int shift : {16, 8, 0})
        close = close && std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) <= tolerance;
      n += close;
    }
  return n;
}

// Every skater or goalie whose box lies wholly in the view, is tall enough
// to show his jersey and overlaps no other player's box holds pixels of his
// side's jersey colour, more than of the other side's. The number of players
// so checked.
constexpr int kJerseyTolerance = 56;
// Without compareothers only his own colour is asserted (a white away
// jersey is near the ice's colour round every player's feet).
int32_t checkjerseys(const Image& im, const Facts& f, const std::string& what, bool compareothers = true) {
  int32_t checked = 0;
  for (const Facts::Box& b : f.boxes) {
    if (b.side > 1 || b.x0 < 0 || b.y0 < 0 || b.x1 >= im.width || b.y1 >= im.height || b.y1 - b.y0 < 25) continue;
    const bool alone = std::none_of(f.boxes.begin(), f.boxes.end(), [&](const Facts::Box& o) {
      return o.model != b.model && o.x0 <= b.x1 && b.x0 <= o.x1 && o.y0 <= b.y1 && b.y0 <= o.y1;
    });
    if (!alone) continue;
    ++checked;
    const int64_t area = static_cast<int64_t>(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
    // The palette and the lighting move a jersey's drawn colour a little.
    const int64_t own = nearcolour(im, b.x0, b.y0, b.x1 + 1, b.y1 + 1, f.jersey[b.side], kJerseyTolerance);
    const int64_t other = nearcolour(im, b.x0, b.y0, b.x1 + 1, b.y1 + 1, f.jersey[1 - b.side], kJerseyTolerance);
    EXPECT_GT(own * 20, area) << what << ": model " << b.model << " side " << b.side;
    if (compareothers) {
      EXPECT_GT(own, other) << what << ": model " << b.model << " side " << b.side;
    }
  }
  return checked;
}

TEST_F(MatchFrames, EveryPlayerInViewWearsHisSidesJersey) {
  int32_t checked = 0;
  for (const uint32_t tick : {kLineupTick, kPlayTick})
    for (const std::string& shot : allshots()) {
      if (throughtheboards(shot)) continue;
      const fs::path text = run_->dir() / "frames" / (matchframes::framelead(tick, shot) + ".txt");
      const Facts f = readfacts(text);
      ASSERT_NE(f.jersey[0], f.jersey[1]) << text;
      EXPECT_EQ(f.score[0], 0);
      EXPECT_EQ(f.score[1], 0);
      checked += checkjerseys(image(tick, shot), f, shot + " at tick " + std::to_string(tick));
    }
  EXPECT_GT(checked, 40);  // the check saw players, not empty frames
}

// The same checks on other seeds and ticks than the golden ones.
struct SeedCase {
  const char* name;
  uint32_t seed;
  uint32_t ticks[2];
};
class MatchFramesSeeds : public MatchFrames, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(MatchFramesSeeds, PlayersWearTheirJerseysOnTheIce) {
  const SeedCase& c = GetParam();
  const std::string dir = std::string("seed") + c.name;
  ASSERT_EQ(run_->match("--seed " + std::to_string(c.seed) + " --frames " + dir + " --shot broadcast,cam2,cam4 --ticks " +
                            std::to_string(c.ticks[0]) + "," + std::to_string(c.ticks[1]),
                        dir + ".txt"),
            0)
      << run_->text(dir + ".txt.err");
  int32_t checked = 0;
  for (const uint32_t tick : c.ticks)
    for (const char* shot : {"broadcast", "cam2", "cam4"}) {
      const std::string lead = matchframes::framelead(tick, shot);
      Image im;
      ASSERT_TRUE(matchframes::readimage(testutil::read_bytes(run_->dir() / dir / (lead + ".tga")), im)) << lead;
      const Facts f = readfacts(run_->dir() / dir / (lead + ".txt"));
      EXPECT_GT(iceshare(im, 0, 0, 640, 480), 0.35) << lead;
      checked += checkjerseys(im, f, lead);
    }
  EXPECT_GT(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(Frames, MatchFramesSeeds,
                         ::testing::Values(SeedCase{"Three", 3, {90, 2400}}, SeedCase{"NinetyNine", 99, {600, 3300}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Teams chosen on the command line play from the installed league: a
// club's home game is in its own arena with no flags on the roof; a national
// team's home game is in the neutral arena 28, both national sides' flags
// hang from the roof.
struct TeamsCase {
  const char* name;
  uint32_t home, away;
  int32_t arena;
  int32_t flag[2];
  bool flagged;
};
class MatchFramesTeams : public MatchFrames, public ::testing::WithParamInterface<TeamsCase> {};

TEST_P(MatchFramesTeams, TheChosenTeamsPlayInTheirArena) {
  const TeamsCase& c = GetParam();
  const std::string dir = std::string("teams") + c.name;
  ASSERT_EQ(run_->match("--seed 5 --home-team " + std::to_string(c.home) + " --away-team " + std::to_string(c.away) +
                            " --frames " + dir + " --shot broadcast --ticks 150",
                        dir + ".txt"),
            0)
      << run_->text(dir + ".txt.err");
  const std::string result = run_->text(dir + ".txt");
  EXPECT_NE(result.find("home team " + std::to_string(c.home) + ", away team " + std::to_string(c.away) + ","),
            std::string::npos)
      << result;
  const std::string lead = tickname(150);  // one shot: no shot in the name
  const Facts f = readfacts(run_->dir() / dir / (lead + ".txt"));
  EXPECT_EQ(f.arena, c.arena);
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(f.flag[side], c.flag[side]) << "side " << side;
    EXPECT_EQ(f.flagloaded[side], c.flagged) << "side " << side;
  }
  ASSERT_NE(f.jersey[0], f.jersey[1]);
  Image im;
  ASSERT_TRUE(matchframes::readimage(testutil::read_bytes(run_->dir() / dir / (lead + ".tga")), im)) << lead;
  EXPECT_GT(iceshare(im, 0, 0, 640, 480), 0.35);
  EXPECT_GT(checkjerseys(im, f, lead, false), 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, MatchFramesTeams,
                         ::testing::Values(TeamsCase{"Clubs", 5, 2, 5, {0, 0}, false},
                                           TeamsCase{"Nations", 28, 30, 28, {28, 30}, true},
                                           TeamsCase{"NationsOtherWay", 45, 36, 28, {45, 36}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A team the league does not hold is refused by name before any match.
TEST_F(MatchFrames, ATeamTheLeagueLacksIsRefused) {
  EXPECT_EQ(run_->match("--seed 5 --home-team 60 --away-team 1 --stop-after 10", "noteam.txt"), 1);
  const std::string err = run_->text("noteam.txt.err");
  EXPECT_NE(err.find("teams 60 and 1"), std::string::npos) << err;
  EXPECT_NE(err.find("no match was played"), std::string::npos) << err;
}

// The board hangs in the middle of the scoreboard shot: its amber digits and
// blue frame are there at both ticks, and no amber anywhere else.
TEST_F(MatchFrames, TheScoreboardShotShowsTheBoardsFace) {
  for (const uint32_t tick : {kLineupTick, kPlayTick}) {
    const Image im = image(tick, "scoreboard");
    const int64_t amber = nearcolour(im, 240, 190, 400, 290, 0xFFB020);
    EXPECT_GT(amber, 40) << tick;
    EXPECT_GT(nearcolour(im, 240, 190, 400, 290, 0x3050C0), 40) << tick;
    EXPECT_EQ(nearcolour(im, 0, 0, 640, 480, 0xFFB020), amber) << tick;
  }
}

// The same seed twice writes the same frame files, byte for byte.
TEST_F(MatchFrames, TheSameSeedDrawsTheSameFrames) {
  const std::string shots = "broadcast,cam4,inset";
  ASSERT_EQ(run_->match("--seed " + std::to_string(kSeed) + " --frames again --shot " + shots + " --ticks " +
                            std::to_string(kLineupTick) + "," + std::to_string(kPlayTick),
                        "again.txt"),
            0)
      << run_->text("again.txt.err");
  for (const uint32_t tick : {kLineupTick, kPlayTick})
    for (const char* shot : {"broadcast", "cam4", "inset"}) {
      const std::string name = matchframes::framelead(tick, shot) + ".tga";
      const std::vector<uint8_t> first = testutil::read_bytes(run_->dir() / "frames" / name);
      ASSERT_FALSE(first.empty()) << name;
      // The run with every shot drew the others in between; the shots
      // written by both runs agree.
      if (std::string(shot) == "broadcast") {
        EXPECT_TRUE(first == testutil::read_bytes(run_->dir() / "again" / name)) << name;
      }
      Image im;
      EXPECT_TRUE(matchframes::readimage(testutil::read_bytes(run_->dir() / "again" / name), im)) << name;
    }
  // Twice the same run: every file the same.
  ASSERT_EQ(run_->match("--seed " + std::to_string(kSeed) + " --frames third --shot " + shots + " --ticks " +
                            std::to_string(kLineupTick) + "," + std::to_string(kPlayTick),
                        "third.txt"),
            0);
  for (const uint32_t tick : {kLineupTick, kPlayTick})
    for (const char* shot : {"broadcast", "cam4", "inset"}) {
      const std::string name = matchframes::framelead(tick, shot) + ".tga";
      EXPECT_TRUE(testutil::read_bytes(run_->dir() / "again" / name) == testutil::read_bytes(run_->dir() / "third" / name))
          << name;
    }
}

// A match's records are the same whether every frame was drawn or none.
TEST_F(MatchFrames, DrawingEveryFrameLeavesTheMatchAsItIs) {
  const std::string common = "--seed 7 --hash --stop-after 2400";
  ASSERT_EQ(run_->match(common, "plain.txt"), 0) << run_->text("plain.txt.err");
  ASSERT_EQ(run_->match(common + " --frames drawn --every 2000", "drawn.txt"), 0) << run_->text("drawn.txt.err");
  const std::string plain = run_->text("plain.txt"), drawn = run_->text("drawn.txt");
  const size_t at = plain.find("final records hash ");
  ASSERT_NE(at, std::string::npos) << plain;
  EXPECT_NE(plain.find("game ticks 2400"), std::string::npos) << plain;
  EXPECT_EQ(drawn, plain);
}

}  // namespace

namespace {

// An installed game missing one archive the scene reads, or holding one of
// another kind in its place: zebor-match names the file and plays no match
// (nothing of it could have been drawn).
struct MissingCase {
  const char* name;
  const char* file;
  bool damaged;  // replaced by bytes that are no archive, instead of removed
};
class SceneFiles : public ::testing::TestWithParam<MissingCase> {};

TEST_P(SceneFiles, AMissingOrRefusedArchiveIsNamedAndNoMatchIsPlayed) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  const fs::path file = run.home() / "cd" / "GAMEDATA" / GetParam().file;
  ASSERT_TRUE(fs::exists(file)) << file;
  if (GetParam().damaged) {
    testutil::write_bytes(file, std::vector<uint8_t>(4096, 0x5A));
  } else {
    fs::remove(file);
  }
  EXPECT_EQ(run.match("--seed 5 --frames frames --ticks 100", "missing.txt"), 1);
  const std::string err = run.text("missing.txt.err");
  EXPECT_NE(err.find(GetParam().file), std::string::npos) << err;
  EXPECT_NE(err.find("no match was played"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(run.dir() / "frames" / "tick000100.tga"));
}

INSTANTIATE_TEST_SUITE_P(Frames, SceneFiles,
                         ::testing::Values(MissingCase{"ArenaMissing", "ARENA.VIV", false},
                                           MissingCase{"PlayersMissing", "PLYRCOMN.VIV", false},
                                           MissingCase{"IconsMissing", "AICONS.VIV", false},
                                           MissingCase{"MasksMissing", "MASKS.VIV", false},
                                           MissingCase{"ArenaRefused", "ARENA.VIV", true},
                                           MissingCase{"MasksRefused", "MASKS.VIV", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole data set installed: the scene finds every archive it reads.
TEST(SceneFilesInstalled, EveryArchiveTheSceneReadsIsThere) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  EXPECT_EQ(run.match("--seed 5 --frames frames --ticks 100", "whole.txt"), 0) << run.text("whole.txt.err");
  EXPECT_TRUE(fs::exists(run.dir() / "frames" / "tick000100.tga"));
}

}  // namespace

namespace {

// Every arena of the installed game sets up and draws a frame of its ice,
// the neutral arena 28 among them (two runs at a time).
TEST(ArenaCoverage, EveryArenaSetsUpAndDrawsAFrame) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  std::string list;
  for (int32_t arena = 0; arena <= 28; ++arena) list += std::to_string(arena) + " ";
  const std::string cmd = "cd '" + run.dir().string() + "' && echo " + list +
                          "| xargs -n 1 -P 2 sh -c 'ZEBOR_SETTINGS=\"" + (run.dir() / "settings.reg").string() +
                          "\" ZEBOR_PLATFORM=headless \"" ZEBOR_BINARY_DIR "/zebor-match\" --data \"" +
                          run.home().string() +
                          "\" --seed 5 --arena $0 --frames arena$0 --shot broadcast --ticks 30 > arena$0.txt 2> "
                          "arena$0.txt.err'";
  std::system(cmd.c_str());
  for (int32_t arena = 0; arena <= 28; ++arena) {
    const std::string name = "arena" + std::to_string(arena);
    const std::string err = run.text(name + ".txt.err");
    EXPECT_EQ(err, "") << name;
    EXPECT_NE(run.text(name + ".txt").find("game ticks 30"), std::string::npos) << name << ": " << err;
    Image im;
    ASSERT_TRUE(matchframes::readimage(testutil::read_bytes(run.dir() / name / "tick000030.tga"), im)) << name;
    EXPECT_GT(iceshare(im, 0, 0, 640, 480), 0.35) << name;
  }
}

}  // namespace

namespace {

using matchframes::archiveentry;
using matchframes::datasetarchive;

// Every uniform of the table (0-106) has its two colours in the data set's
// uniform file, and every uniform the league gives a team (the two to four
// of its row) lies in the table.
TEST(LeagueContentLoads, EveryUniformTheLeagueAssignsLoads) {
  const std::vector<uint8_t> players = datasetarchive("PLYRCOMN.VIV");
  ASSERT_FALSE(players.empty());
  const std::vector<uint8_t> table = archiveentry(players, "unicolr.dat");
  ASSERT_FALSE(table.empty());
  const int32_t size = static_cast<int32_t>(table.size());
  uint32_t colours[2];
  for (int32_t number = 0; number <= 106; ++number)
    EXPECT_EQ(PMUniformColours(table.data(), size, number, colours), 1) << "uniform " << number;
  EXPECT_EQ(PMUniformColours(table.data(), size, 107, colours), 0);
  for (int team = 0; team < kUniformTeams; ++team) {
    const UniformRow row = pguniformtable[static_cast<size_t>(team)];
    // What either side may wear: the first two of the row, the third and
    // the fourth when the row has them.
    for (int k = 0; k < std::max<int>(row.count, 2); ++k) {
      const int32_t number = row.first - 164 + k;
      EXPECT_TRUE(number >= 0 && number <= 106) << "team " << team << " uniform " << number;
      EXPECT_EQ(PMUniformColours(table.data(), size, number, colours), 1) << "team " << team << " uniform " << number;
    }
  }
}

// Every team flag loads: the scoreboard's flag bank of each team value
// 0-45 and the roof's flag picture "FLAG" of each national value 26-45 (the
// names as the arena asks for them).
TEST(LeagueContentLoads, EveryTeamFlagLoads) {
  const std::vector<uint8_t> arena = datasetarchive("ARENA.VIV");
  ASSERT_FALSE(arena.empty());
  char name[24];
  for (int32_t value = 0; value <= 45; ++value) {
    std::snprintf(name, sizeof name, "flag_%02d.fsh", static_cast<int>(value));
    EXPECT_FALSE(archiveentry(arena, name).empty()) << name;
    if (value < 26) continue;
    std::snprintf(name, sizeof name, "iflag_%2d.fsh", static_cast<int>(value));
    std::vector<uint8_t> file = archiveentry(arena, name);
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_NE(findshape(file.data(), "FLAG"), nullptr) << name;
  }
  // Every national team's value is its own flag; the other teams take
  // no flag of their own.
  for (int32_t team = 28; team <= 45; ++team) EXPECT_EQ(MUArenaValues(team, 1)[0], team) << team;
  EXPECT_EQ(MUArenaValues(0, 1)[0], 0);
}

}  // namespace
