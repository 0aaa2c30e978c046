// Front-end pieces without a screen: music choice and watch, team classes
// and arena values, team colours, logo palettes and damaged logo files,
// date texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cmn/random.h"
#include "cmn/timer.h"
#include "frontend/dates.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/matchup.h"
#include "mkdata/frontend_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/shape_writer.h"
#include "mkdata/strings_writer.h"
#include "mkdata/writers.h"
#include "shell/config.h"
#include "shell/dbdate.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace {

// ---- music -----------------------------------------------------------------------

std::vector<std::string> streamcalls;
// What the faked AUDStreamGetPos reports. SetUp leaves both values as the last test set them, so a
// test that depends on them has to assign both itself.
int32_t queuedcount = 0, queuedposition = 0;

// Swaps four audio services for fakes that write their arguments into streamcalls, so that a test
// can check which calls were made and in what order without playing sound.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    streamcalls.clear();
    // Starting from the default table keeps every service that is not replaced below filled in.
    FEServiceTable t = FEDefaultServices();
    t.AUDStreamPlay = [](int32_t row, int32_t) {
      streamcalls.push_back("play " + std::to_string(row));
      return 0;
    };
    t.AUDStreamPlayNoVol = [](int32_t row, int32_t) {
      streamcalls.push_back("queue " + std::to_string(row));
      return 0;
    };
    // Both arguments go into the text, percent first, so a call with 70 and 100 is recorded as
    // "volume 70 100".
    t.AUDStreamSetVolume = [](int32_t percent, int32_t steps) {
      streamcalls.push_back("volume " + std::to_string(percent) + " " + std::to_string(steps));
      return 0;
    };
    t.AUDStreamGetPos = [](int32_t* count, int32_t* position) {
      *count = queuedcount;
      *position = queuedposition;
      return 0;
    };
    FESetServices(&t);
    savedvolume_ = gSettings.music_volume;
  }
  // gSettings and the service table are global, so what SetUp and the test changed is undone here,
  // even when an ASSERT ended the test early.
  void TearDown() override {
    FESetServices(nullptr);
    gSettings.music_volume = savedvolume_;
  }
  int32_t savedvolume_ = 0;
};

// With the volume at 0 the test expects exactly two queue calls from each FEPlayMusic(0), and no
// play or volume call. Tracks 76 to 78 give 3 * 2 = 6 ordered pairs, all of which have to turn up
// within the 2000 rounds.
TEST_F(MusicTest, TheTwoQueuedTracksAlwaysDiffer) {
  gSettings.music_volume = 0;
  std::set<std::pair<int32_t, int32_t>> seen;
  for (uint32_t n = 0; n < 2000; ++n) {
    // Fifty seeds, forty choices from each.
    if (n % 40 == 0) seedrandom(n / 40 * 7919u);
    // This is the round number shown in failure messages. The value given to seedrandom is n / 40
    // * 7919, so round 85 belongs to seed 2 * 7919 = 15838.
    const uint32_t seed = n;
    // Cleared in each round, so that the size check below counts the calls of one FEPlayMusic
    // only.
    streamcalls.clear();
    FEPlayMusic(0);
    // An ASSERT, because the lines below index entries 0 and 1.
    ASSERT_EQ(streamcalls.size(), 2u) << seed;
    int32_t a = 0, b = 0;
    // sscanf returns 1 only if the text starts with "queue" and a number follows, so a "play"
    // entry would fail here too.
    ASSERT_EQ(std::sscanf(streamcalls[0].c_str(), "queue %d", &a), 1);
    ASSERT_EQ(std::sscanf(streamcalls[1].c_str(), "queue %d", &b), 1);
    EXPECT_NE(a, b) << "seed " << seed;
    EXPECT_TRUE(a >= 76 && a <= 78 && b >= 76 && b <= 78) << a << " " << b;
    seen.insert({a, b});
  }
  // Every ordered pair of two different tracks comes up.
  EXPECT_EQ(seen.size(), 6u);
}

// With a volume set, the argument 1 starts one track at once, sets the volume and queues a second
// track, in that order.
TEST_F(MusicTest, TheFirstCallPlaysAtOnceAndSetsTheVolume) {
  gSettings.music_volume = 70;
  seedrandom(7);
  FEPlayMusic(1);
  ASSERT_EQ(streamcalls.size(), 3u);
  // rfind with position 0 can match only at the start, which makes it a prefix test. The seed
  // decides the track, so just the leading 7 shared by 76 to 78 is compared.
  EXPECT_EQ(streamcalls[0].rfind("play 7", 0), 0u);
  EXPECT_EQ(streamcalls[1], "volume 70 100");
  EXPECT_EQ(streamcalls[2].rfind("queue 7", 0), 0u);
  // System tasks outlive the test, so the watch is taken out before the fake services go away.
  delsystemtask(FEMusicWatch);
}

struct WatchCase {
  std::string name;
  int32_t count, position;
  bool refills;
};

// MusicTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class MusicWatchTest : public MusicTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(MusicWatchTest, RefillsOnlyANearlyEmptyQueue) {
  gSettings.music_volume = 0;
  queuedcount = GetParam().count;
  queuedposition = GetParam().position;
  FEMusicWatch(0, 0);
  // A refill shows up as two queued tracks. With the volume at 0 no volume call adds to the count.
  EXPECT_EQ(streamcalls.size(), GetParam().refills ? 2u : 0u);
}

// A refill needs both fewer than two queued tracks and a position below 60000. One track at 59999
// refills and at 60000 does not; an empty queue at 90000 does not either.
INSTANTIATE_TEST_SUITE_P(Queue, MusicWatchTest,
                         ::testing::Values(WatchCase{"Empty", 0, 0, true}, WatchCase{"OneNearItsEnd", 1, 59999, true},
                                           WatchCase{"OneAtTheLimit", 1, 60000, false},
                                           WatchCase{"TwoQueued", 2, 10, false},
                                           WatchCase{"EmptyButLongPosition", 0, 90000, false}),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

// ---- team classes, arena values, colours ----------------------------------------

struct PairCase {
  std::string name;
  int32_t home, road, homevalue, roadvalue;
};

class ArenaValueTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(ArenaValueTest, ValuesOfBothSides) {
  // The values come back in the order home, road, whichever side the national team is on.
  const PairCase& c = GetParam();
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(MUArenaValues(c.home, c.road), (std::array<int32_t, 2>{c.homevalue, c.roadvalue}));
}

// Without a class 2 team both values are 0. Otherwise the class 2 side gives its own team number,
// and the other side gives 30 for a class 0 team or 45 for team 5. So 40 against 5 gives 40 and
// 45, while 28 against 12 gives 28 and 30.
INSTANTIATE_TEST_SUITE_P(Pairs, ArenaValueTest,
                         ::testing::Values(PairCase{"TwoClubs", 0, 1, 0, 0}, PairCase{"ClassZeroClubs", 3, 24, 0, 0},
                                           PairCase{"AllStars", 26, 27, 0, 0},
                                           PairCase{"ClubAgainstNational", 24, 30, 30, 30},
                                           PairCase{"NationalAgainstClassOne", 40, 5, 40, 45},
                                           PairCase{"FirstNational", 28, 12, 28, 30},
                                           PairCase{"LeagueAllStarsAgainstNational", 46, 33, 30, 33},
                                           PairCase{"TwoNationals", 45, 29, 45, 29}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// Teams 46 and 47 are class 0 although their neighbours 45 and 48 are class 2, so the class cannot
// be decided by one comparison with 28. Numbers as high as 200 still count as class 2.
TEST(TeamClass, ClassesOfTheListedTeams) {
  for (int32_t t : {3, 9, 12, 16, 23, 24, 26, 27, 46, 47}) EXPECT_EQ(MUTeamClass(t), 0) << t;
  for (int32_t t : {0, 1, 2, 4, 25}) EXPECT_EQ(MUTeamClass(t), 1) << t;
  for (int32_t t : {28, 35, 45, 48, 200}) EXPECT_EQ(MUTeamClass(t), 2) << t;
}

// The table covers teams 0 to 47. Checking 48 and -1 covers both sides of the range, and the top
// byte FF makes each colour opaque.
TEST(TeamColour, OpaqueColoursAndAFallbackOutsideTheTable) {
  EXPECT_EQ(FETeamColour(0), 0xFF034E45u);
  EXPECT_EQ(FETeamColour(14), 0xFFF87F00u);
  EXPECT_EQ(FETeamColour(47), 0xFFBC0000u);
  EXPECT_EQ(FETeamColour(48), FE_FALLBACK_COLOUR);
  EXPECT_EQ(FETeamColour(-1), FE_FALLBACK_COLOUR);
  EXPECT_EQ(FETeamColour(255), FE_FALLBACK_COLOUR);
}

// ---- logo files -----------------------------------------------------------------

std::vector<uint8_t> logofile(int32_t team) {
  mkdata::LeagueSources league;
  std::string error;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
  return mkdata::mk_shape_file(mkdata::mk_frontend_logo(league, team, &error));
}

TEST(LogoPalette, FoundBehindTheFirstShape) {
  const std::vector<uint8_t> file = logofile(1);
  const int32_t at = LOGOPaletteOffset(file.data(), static_cast<int32_t>(file.size()));
  ASSERT_GT(at, 0);
  // Team 1's first colour 1E5631 is entry 0, its second C8A24A entry 1;
  // entry 3 is the near-black 030200.
  const uint8_t* p = file.data() + at;
  // The twelve bytes are four entries of red, green and blue, one byte each; entry 2 is white.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12),
            (std::vector<uint8_t>{0x1E, 0x56, 0x31, 0xC8, 0xA2, 0x4A, 0xFF, 0xFF, 0xFF, 0x03, 0x02, 0x00}));
}

// An entry whose three channels are all below 8 becomes 8, 8, 8, true black included, while one
// channel of 8 or more leaves it alone. Entry 255 is set to black whatever it held, here 200, 100,
// 50, and so stays the only black.
TEST(LogoPalette, FixRaisesNearBlacksAndKeepsTheOneBlack) {
  // 256 entries of three bytes. The filler 100 lets entry 9 show that ordinary colours are not
  // touched.
  std::vector<uint8_t> palette(768, 100);
  const std::vector<std::pair<int, std::array<uint8_t, 3>>> before = {
      {0, {3, 2, 0}}, {1, {7, 7, 7}}, {2, {8, 0, 0}}, {3, {0, 0, 9}}, {4, {0, 0, 0}}, {255, {200, 100, 50}}};
  for (const auto& [i, c] : before) std::memcpy(&palette[static_cast<size_t>(3 * i)], c.data(), 3);
  LOGOFixPalette(palette.data());
  const std::vector<std::pair<int, std::array<uint8_t, 3>>> after = {
      {0, {8, 8, 8}}, {1, {8, 8, 8}}, {2, {8, 0, 0}}, {3, {0, 0, 9}}, {4, {8, 8, 8}}, {255, {0, 0, 0}}, {9, {100, 100, 100}}};
  for (const auto& [i, c] : after) {
    const uint8_t* p = &palette[static_cast<size_t>(3 * i)];
    EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), c) << "entry " << i;
  }
}

// The damage is a plain function pointer, so the lambdas below must not capture anything. The
// palette's offset is passed in for the cases that cut or change the file relative to it.
struct DamageCase {
  std::string name;
  void (*damage)(std::vector<uint8_t>& file, int32_t palette);
};

class DamagedLogoTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLogoTest, IsRefused) {
  std::vector<uint8_t> file = logofile(2);
  const int32_t at = LOGOPaletteOffset(file.data(), static_cast<int32_t>(file.size()));
  // The undamaged file must be accepted first; otherwise the -1 below would not prove that the
  // damage caused it.
  ASSERT_GT(at, 0);
  GetParam().damage(file, at);
  EXPECT_EQ(LOGOPaletteOffset(file.data(), static_cast<int32_t>(file.size())), -1);
}

// A palette takes 768 bytes, so keeping 700 of them leaves it 68 short. Cutting to 12 bytes
// removes even the first shape's offset, which sits at bytes 20 to 23.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLogoTest,
    ::testing::Values(
        DamageCase{"CutInsideThePalette", [](std::vector<uint8_t>& f, int32_t at) { f.resize(static_cast<size_t>(at + 700)); }},
        DamageCase{"CutInsideTheHeader", [](std::vector<uint8_t>& f, int32_t) { f.resize(12); }},
        DamageCase{"ShapeOffsetPastTheEnd",
                   [](std::vector<uint8_t>& f, int32_t) {
                     // The offset is stored low byte first, so it now reads 0x70707000: far too
                     // large, yet still positive as a signed 32-bit number.
                     f[20] = 0;
                     f[21] = f[22] = f[23] = 0x70;
                   }},
        DamageCase{"NoPaletteBlock",
                   [](std::vector<uint8_t>& f, int32_t) {
                     // The first shape's link (its header's top three bytes) cleared.
                     const uint32_t shape = static_cast<uint32_t>(f[20] | f[21] << 8 | f[22] << 16 | f[23] << 24);
                     // The byte at f[shape] keeps its value, so the shape itself still looks
                     // intact and only the way to the next block is gone.
                     f[shape + 1] = f[shape + 2] = f[shape + 3] = 0;
                   }},
        DamageCase{"LinkPastTheEnd",
                   [](std::vector<uint8_t>& f, int32_t) {
                     const uint32_t shape = static_cast<uint32_t>(f[20] | f[21] << 8 | f[22] << 16 | f[23] << 24);
                     // The 24-bit link becomes 0x7F7F7F, more than eight million bytes, with its
                     // top bit clear so that it is not negative under a signed reading.
                     f[shape + 1] = f[shape + 2] = f[shape + 3] = 0x7F;
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(LogoCache, NothingLoadedGivesNoShapeForAnyNumber) {
  // Drops logos that earlier tests in the same process may have loaded.
  LOGOFreeAll();
  for (int32_t t : {-1, 0, 48, 49, 255}) EXPECT_EQ(LOGOGet(t), nullptr) << t;
}

// ---- dates ------------------------------------------------------------------------

std::vector<uint8_t> frontstrings(const char* language) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(testutil::build_string_table(std::string("front-") + language + ".txt", image, &error)) << error;
  return image;
}

// The string file and the language number are separate, so a case can pair the German texts with
// the unknown language 9.
struct DateCase {
  std::string name;
  const char* file;
  int32_t language;
  int32_t year, month, day;
  std::string text;
};

class DateTest : public ::testing::TestWithParam<DateCase> {
 protected:
  void TearDown() override {
    STRFreeTable(0);
    gSettings.language = 0;
  }
};

TEST_P(DateTest, FormatOfTheLanguage) {
  const DateCase& c = GetParam();
  const std::vector<uint8_t> image = frontstrings(c.file);
  ASSERT_EQ(STRSetTable(0, image), 0);
  gSettings.language = c.language;
  char text[64];
  DATEFormat(text, sizeof text, c.year, c.month, c.day);
  EXPECT_EQ(std::string(text), c.text);
  // The same date goes through a day number here and has to come back as the same text.
  DATEFormatDay(text, sizeof text, DB_makeDate(c.year, c.month, c.day));
  EXPECT_EQ(std::string(text), c.text);
}

// The order of the parts follows the language: month, day, year in English; year, month, day in
// Swedish; day, month, year in German and Finnish. Days have no leading zero. In "M\xE4rz" the
// escape ends by itself, because r is not a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Languages, DateTest,
    ::testing::Values(DateCase{"English", "english", 0, 1997, 10, 30, "October 30, 1997"},
                      DateCase{"EnglishJanuary", "english", 0, 2000, 1, 1, "January 1, 2000"},
                      DateCase{"Swedish", "swedish", 1, 1997, 10, 30, "1997 oktober 30"},
                      DateCase{"SwedishDecember", "swedish", 1, 1999, 12, 31, "1999 december 31"},
                      DateCase{"German", "german", 2, 1997, 10, 30, "30 Oktober 1997"},
                      DateCase{"GermanMarch", "german", 2, 1998, 3, 2, "2 M\xE4rz 1998"},
                      DateCase{"Finnish", "finnish", 3, 1997, 10, 30, "30 lokakuuta 1997"},
                      DateCase{"UnknownLanguageAsGerman", "german", 9, 1998, 2, 28, "28 Februar 1998"}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

// Months 13 and 0 lie just outside 1 to 12. The placeholder takes the month's place, and the day
// and year are still written.
TEST(DateFormat, AMonthOutsideTheYearReadsNoNeighbouringText) {
  const std::vector<uint8_t> image = frontstrings("english");
  ASSERT_EQ(STRSetTable(0, image), 0);
  gSettings.language = 0;
  char text[64];
  DATEFormat(text, sizeof text, 1997, 13, 1);
  EXPECT_EQ(std::string(text), std::string(kSTRPlaceholder) + " 1, 1997");
  DATEFormat(text, sizeof text, 1997, 0, 1);
  EXPECT_EQ(std::string(text), std::string(kSTRPlaceholder) + " 1, 1997");
  // A short buffer holds the start of the text, terminated.
  char shortbuffer[6];
  // Six bytes hold five characters and the terminator, hence "Octob".
  DATEFormat(shortbuffer, sizeof shortbuffer, 1997, 10, 30);
  EXPECT_EQ(std::string(shortbuffer), "Octob");
  // This test has no fixture, so it frees the table itself.
  STRFreeTable(0);
}

}  // namespace

namespace {

// The statistics screens' title by mode: the tournament's text serves mode
// 7 too, and modes outside the table read the exhibition's.
TEST(ModeTitle, ModesOutsideTheTableReadTheExhibitionsText) {
  // The text number is not simply the mode plus 155: that holds for modes 0 and 2 to 6, but mode 1
  // gives 155 and mode 7 gives 160.
  const std::pair<int32_t, int32_t> cases[] = {{0, 155}, {1, 155}, {2, 157}, {3, 158}, {4, 159},
                                               {5, 160}, {6, 161}, {7, 160}, {8, 155}, {-1, 155}};
  for (const auto& [mode, text] : cases) EXPECT_EQ(FEModeTitleText(mode), text) << mode;
}

}  // namespace
