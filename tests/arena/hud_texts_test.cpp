// The heads-up display's computed texts and widths: the clock, line bars,
// unit names, the checked text formatter, summary page counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena/hud.h"
#include "arena/hudtexts.h"
#include "hud_fixture.h"
#include "mkdata/strings_writer.h"
#include "shell/strings.h"

namespace {

using hudtest::HudTest;

// Tables of rows drive the clock, bar and format tests: a case struct carries the input and the
// wanted result, a parameterised class hands it to one test body, and the row's name becomes the
// test's name. The tests on stored texts and summary pages stand on the HudTest fixture instead,
// since they work on the string table and on the globals gamestats and matchstate.
struct ClockCase {
  const char* name;
  int seconds;
  int sixteenths;
  const char* text;
};

class Clock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(Clock, ShowsMinutesOrTenths) {
  EXPECT_EQ(OVClockText(GetParam().seconds, GetParam().sixteenths), GetParam().text);
}

// From 60 seconds up the sixteenths are dropped, so 60 and 15/16 still reads 1:00. Below that the
// tenths are sixteenths * 10 / 16 rounded down: 15 gives 9, 8 gives 5, 10 gives 6. The last second
// is the exception: 1/16 would round down to 0.0, but 0.1 has to stay until no time is left, while
// 1 and 1/16 does read 1.0.
INSTANTIATE_TEST_SUITE_P(
    Times, Clock,
    ::testing::Values(ClockCase{"twenty_minutes", 1200, 0, "20:00"}, ClockCase{"one_minute_one", 61, 15, "1:01"},
                      ClockCase{"one_minute", 60, 0, "1:00"}, ClockCase{"one_minute_and_a_bit", 60, 15, "1:00"},
                      ClockCase{"fifty_nine_point_nine", 59, 15, "59.9"},
                      ClockCase{"fifty_nine_point_five", 59, 8, "59.5"},
                      ClockCase{"ten_point_zero", 10, 0, "10.0"}, ClockCase{"one_point_six", 1, 10, "1.6"},
                      ClockCase{"zero_point_nine", 0, 15, "0.9"}, ClockCase{"zero_point_one_of_three", 0, 3, "0.1"},
                      ClockCase{"zero_point_one_of_two", 0, 2, "0.1"},
                      ClockCase{"zero_point_one_of_one", 0, 1, "0.1"}, ClockCase{"zero", 0, 0, "0.0"},
                      ClockCase{"one_second_one_sixteenth", 1, 1, "1.0"}),
    [](const ::testing::TestParamInfo<ClockCase>& i) { return std::string(i.param.name); });

struct BarCase {
  const char* name;
  int32_t energy;
  int32_t width;
  uint32_t colour;
};

class LineBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(LineBar, WidthAndColourByEnergy) {
  const int32_t w = OVLineBarWidth(GetParam().energy);
  EXPECT_EQ(w, GetParam().width);
  // The colour is asked for by the computed width and not by the energy, so a change of rounding
  // in OVLineBarWidth moves the colour steps too.
  EXPECT_EQ(OVLineBarColour(w), GetParam().colour);
}

constexpr uint32_t kRed = 0xCA0C07, kOrange = 0xFF4F02, kYellow = 0xFFE502, kGreen = 0x01A905;

// The width is energy * 88 / 4096 rounded down, with the energy held to 0..4096. The rows stand in
// pairs around each colour step: 3072 gives 66 and green, 3071 gives 65.98, cut to 65 and yellow.
// The other steps lie at 44 and 22.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, LineBar,
    ::testing::Values(BarCase{"fresh", 4096, 88, kGreen}, BarCase{"width_66", 3072, 66, kGreen},
                      BarCase{"width_65", 3071, 65, kYellow}, BarCase{"width_44", 2048, 44, kYellow},
                      BarCase{"width_43", 2047, 43, kOrange}, BarCase{"width_22", 1024, 22, kOrange},
                      BarCase{"width_21", 1023, 21, kRed}, BarCase{"empty", 0, 0, kRed},
                      BarCase{"below_zero_is_empty", -50, 0, kRed}, BarCase{"above_full_is_full", 9000, 88, kGreen}),
    [](const ::testing::TestParamInfo<BarCase>& i) { return std::string(i.param.name); });

TEST(HudUnits, UnitTextsByUnit) {
  // Units 0 to 3 have a text each; 4 and 5, and again 6 and 7, share the first two.
  const int want[8] = {104, 105, 106, 107, 104, 105, 104, 105};
  for (int u = 0; u < 8; ++u) EXPECT_EQ(OVUnitText(u), want[u]) << "unit " << u;
}

struct FormatCase {
  const char* name;
  int32_t number;
  const char* text;
  bool matches;
};

class FormatCheck : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCheck, ATextMatchesOnlyItsDeclaredArguments) {
  EXPECT_EQ(OVTextMatches(GetParam().number, GetParam().text), GetParam().matches);
}

// Text 115 is declared with two strings, 121 and 130 with one. Too few conversions, too many or
// another type fail, while %% takes no argument and passes. A lone % at the end, %n and a * width,
// which would take an argument of its own, fail as well. Number 114 is not declared, so even a
// text without conversions is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatCheck,
    ::testing::Values(FormatCase{"plain", 131, "POWER PLAY", true}, FormatCase{"plain_with_percent", 131, "100%% ICE", true},
                      FormatCase{"two_names", 115, "%s at %s", true},
                      FormatCase{"two_names_with_width", 115, "%-12s at %12s", true},
                      FormatCase{"one_name_missing", 115, "%s tonight", false},
                      FormatCase{"number_for_name", 121, "End of period %d", false},
                      FormatCase{"extra_conversion", 130, "%s %s", false},
                      FormatCase{"plain_text_with_conversion", 589, "Paused %s", false},
                      FormatCase{"pointer_conversion", 121, "%n", false}, FormatCase{"unfinished", 121, "%s %", false},
                      FormatCase{"star_width", 121, "%*s", false},
                      FormatCase{"undeclared_number", 114, "anything", false}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST(HudFill, FillsNumbersAndTextsWithWidths) {
  const OVArg clock[] = {OVNum(7), OVNum(5)};
  EXPECT_EQ(OVFill("%d:%02d", clock), "7:05");
  const OVArg neg[] = {OVNum(-3)};
  // The width of 4 includes the sign, and the zeros go between sign and digit.
  EXPECT_EQ(OVFill("[%04d]", neg), "[-003]");
  const OVArg names[] = {OVStr("Ab"), OVStr("Cd")};
  EXPECT_EQ(OVFill("%-4s|%4s|%%", names), "Ab  |  Cd|%");
  // A template asking for more than it was given stops there.
  EXPECT_EQ(OVFill("%s and %s", std::span<const OVArg>(names, 1)), "Ab and ");
}

// Slot 0 with a few texts: a well-formed one and a hostile one.
class Format : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    mkdata::StringSource src;
    src[115] = "%s at %s";
    src[121] = "End of %s %n%n%s";
    src[130] = "%s";
    src[131] = "PP";
    std::vector<uint8_t> image;
    ASSERT_TRUE(mkdata::build_string_file(src, image));
    ASSERT_EQ(STRSetTable(0, image), 0);
  }
  void TearDown() override {
    // The table goes before the base fixture's own teardown, the reverse of the order in SetUp.
    STRFreeTable(0);
    HudTest::TearDown();
  }
};

TEST_F(Format, DeclaredArgumentsFillAMatchingTextAndAMismatchedOneIsShownAsItStands) {
  const OVArg names[] = {OVStr("Away"), OVStr("Home")};
  EXPECT_EQ(OVFormat(115, names), "Away at Home");
  const OVArg period[] = {OVStr("1st")};
  // The text is refused as a whole: even the leading %s, which has its argument, stays unfilled.
  EXPECT_EQ(OVFormat(121, period), "End of %s %n%n%s");
  EXPECT_EQ(OVFormat(130, period), "1st");
  // A caller passing other arguments than the declared ones gets the text.
  EXPECT_EQ(OVFormat(130, names), "%s");
  EXPECT_EQ(OVText(131), "PP");
}

TEST(HudDeclared, EveryDeclaredTextIsUniqueAndHasValidArguments) {
  std::vector<int32_t> seen;
  for (const HUDText& t : OVDeclaredTexts()) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), t.number), 0) << t.number;
    seen.push_back(t.number);
    // strspn counts the leading run of d and s, so equal lengths mean no other letter; an empty
    // list passes as 0 == 0.
    EXPECT_EQ(std::strspn(t.args, "ds"), std::strlen(t.args)) << t.number;
  }
  EXPECT_STREQ(OVDeclaredArgs(115), "ss");
  EXPECT_STREQ(OVDeclaredArgs(121), "s");
  // An empty string means declared without arguments, null means not declared at all.
  EXPECT_STREQ(OVDeclaredArgs(589), "");
  EXPECT_EQ(OVDeclaredArgs(114), nullptr);
}

// Summary pages: g goals of the current period make (g - 1) / 3 + 1 pages.
class SummaryPages : public HudTest, public ::testing::WithParamInterface<int> {};

TEST_P(SummaryPages, ThreeGoalsAPage) {
  static GameStatsPart stats;
  // Static storage keeps gamestats pointing at live memory after the test returns, but it also
  // carries events from one case into the next, hence the reset.
  stats = GameStatsPart{};
  gamestats = &stats;
  matchstate.period = 1;
  const int goals = GetParam();
  int n = 0;
  auto add = [&](uint8_t period, uint8_t kind) {
    GameEvent& e = stats.eventlog.events[n++];
    e.period = period;
    e.kind = kind;
    e.who.side = 0;
  };
  add(0, kEventGoal);                     // another period's goal
  add(1, kEventPeriod);                   // the period's start
  add(1, kEventPenalty);                  // a penalty
  // The goals differ in the low three bits of kind, so the count has to recognise a goal whatever
  // these bits hold.
  for (int g = 0; g < goals; ++g) add(1, static_cast<uint8_t>(kEventGoal | (g & 7)));
  add(2, kEventGoal);
  stats.eventlog.count = static_cast<int16_t>(n);
  // No goals still make one page; 4 goals make 3 / 3 + 1 = 2, and 7 make 6 / 3 + 1 = 3.
  const int want[8] = {1, 1, 1, 1, 2, 2, 2, 3};
  EXPECT_EQ(OVSummaryPageCount(), want[goals]);
}

INSTANTIATE_TEST_SUITE_P(Goals, SummaryPages, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "_goals"; });

TEST_F(HudTest, OvertimeCountsAsPeriod3AndAHostileLogCountIsBounded) {
  static GameStatsPart stats;
  stats = GameStatsPart{};
  gamestats = &stats;
  for (int i = 0; i < 7; ++i) {
    stats.eventlog.events[i].kind = kEventGoal;
    // The periods run from 3 to 9 and all seven goals must count together: 6 / 3 + 1 = 3 pages.
    stats.eventlog.events[i].period = static_cast<uint8_t>(3 + i);  // every overtime period
  }
  stats.eventlog.count = 7;
  matchstate.period = 3;
  EXPECT_EQ(OVSummaryPageCount(), 3);
  matchstate.period = 4;  // no further play: still overtime's page
  EXPECT_EQ(OVSummaryPageCount(), 3);
  // A count past the log's capacity reads only the log: the 256 entries
  // all overtime goals make 86 pages, not a read past the end.
  for (auto& e : stats.eventlog.events) {
    e.kind = kEventGoal;
    e.period = 3;
  }
  stats.eventlog.count = 30000;
  EXPECT_EQ(OVSummaryPageCount(), 86);
  stats.eventlog.count = -5;
  // A negative count reads as an empty log, which still has its one page.
  EXPECT_EQ(OVSummaryPageCount(), 1);
}

}  // namespace
