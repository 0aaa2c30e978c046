// The bracket answers and what the trees show, over small header fixtures.
#include "frontend/playofftree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "shell/dbfile.h"

namespace {

// A header whose bracket entry e holds slot e % 26; slot s plays team s.
db::LeagueHeader header(int16_t length, uint8_t round, uint8_t user) {
  // The braces zero the whole header, so no entry has wins and no team has flags until a test sets
  // them.
  db::LeagueHeader h{};
  h.seriesLength = length;
  h.round = round;
  h.userSlot = user;
  h.teams = 26;
  for (int s = 0; s < 26; ++s) h.slotTeam[s] = static_cast<uint8_t>(s);
  // Entries 26 to 31 wrap round to slots 0 to 5, so every entry names a valid slot.
  for (int e = 0; e < 32; ++e) h.bracket[e] = static_cast<uint8_t>(e % 26);
  return h;
}

// ---- the three answers -----------------------------------------------------------

struct WinsCase {
  const char* name;
  int16_t length;
  int32_t needed;
};
class PTWinsTest : public ::testing::TestWithParam<WinsCase> {};
// A length of 7 needs 7 / 2 + 1 = 4 wins. Lengths 0 and -5 still need 1, because a need of 0 or
// less would make an entry without wins count as decided.
TEST_P(PTWinsTest, SeriesIsTakenAtHalfTheLengthPlusOne) {
  db::LeagueHeader h = header(GetParam().length, 0, 255);
  EXPECT_EQ(PTWinsNeeded(h), GetParam().needed);
  // Entry 28 is one side of the season's final. One win short leaves the league open, and the next
  // win ends it, which pins the exact threshold.
  h.seriesWins[28] = static_cast<uint8_t>(GetParam().needed - 1);
  EXPECT_FALSE(PTEntryDecided(h, 28));
  EXPECT_EQ(PTLeagueOverIn(h, FEMODE_SEASON), 0);
  h.seriesWins[28] = static_cast<uint8_t>(GetParam().needed);
  EXPECT_TRUE(PTEntryDecided(h, 28));
  EXPECT_EQ(PTLeagueOverIn(h, FEMODE_SEASON), 1);
}
INSTANTIATE_TEST_SUITE_P(Lengths, PTWinsTest,
                         ::testing::Values(WinsCase{"One", 1, 1}, WinsCase{"Three", 3, 2}, WinsCase{"Five", 5, 3},
                                           WinsCase{"Seven", 7, 4}, WinsCase{"Zero", 0, 1},
                                           WinsCase{"Negative", -5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// medals is a bit mask: 1 when entry 12 or 13 has won the gold game, 2 when entry 14 or 15 has won
// the bronze game, 3 for both.
struct AnswerCase {
  const char* name;
  std::vector<int> decided;  // entries given the wins needed (length 7)
  int32_t medals, third, overSeason, overTournament;
};
class PTAnswerTest : public ::testing::TestWithParam<AnswerCase> {};
TEST_P(PTAnswerTest, Answers) {
  const AnswerCase& c = GetParam();
  db::LeagueHeader h = header(7, 3, 255);
  // Three wins of the four needed, so an answer that merely looked for any wins would fail.
  for (int e = 0; e < 32; ++e) h.seriesWins[e] = 3;  // one short everywhere
  for (int e : c.decided) h.seriesWins[e] = 4;
  EXPECT_EQ(PTMedalGamesDecidedIn(h), c.medals);
  EXPECT_EQ(PTThirdRoundDecidedIn(h), c.third);
  // The season and playoff modes end with the final at entries 28 and 29. The modes tested below
  // it end once both medal games are decided.
  EXPECT_EQ(PTLeagueOverIn(h, FEMODE_SEASON), c.overSeason);
  EXPECT_EQ(PTLeagueOverIn(h, FEMODE_PLAYOFFS), c.overSeason);
  EXPECT_EQ(PTLeagueOverIn(h, 5), c.overTournament);
  EXPECT_EQ(PTLeagueOverIn(h, FEMODE_GROUPLEAGUE), c.overTournament);
  EXPECT_EQ(PTLeagueOverIn(h, 7), c.overTournament);
}
// Neighbouring entries are the two sides of one series. Entries 24 and 25 therefore settle one
// third-round series, and the answer stays 0 until 26 or 27 has won as well.
INSTANTIATE_TEST_SUITE_P(
    Brackets, PTAnswerTest,
    ::testing::Values(AnswerCase{"Nothing", {}, 0, 0, 0, 0}, AnswerCase{"GoldByFirst", {12}, 1, 0, 0, 0},
                      AnswerCase{"GoldBySecond", {13}, 1, 0, 0, 0}, AnswerCase{"BronzeOnly", {15}, 2, 0, 0, 0},
                      AnswerCase{"BothMedals", {13, 14}, 3, 0, 0, 1},
                      AnswerCase{"OneThirdRoundSeries", {24}, 0, 0, 0, 0},
                      AnswerCase{"UpperPairOnly", {24, 25}, 0, 0, 0, 0},
                      AnswerCase{"BothThirdRoundSeries", {25, 26}, 0, 1, 0, 0},
                      AnswerCase{"FinalByEntry28", {28}, 0, 0, 1, 0}, AnswerCase{"FinalByEntry29", {29}, 0, 0, 1, 0},
                      AnswerCase{"SemiFinalsDoNotCount", {8, 9, 10, 11, 16, 17}, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The variants without a header argument read g_dbCaches.header and answer 0 when it is null. With
// a header in place they give the same answers as the In variants.
TEST(PTAnswers, NoLoadedLeagueAnswersNothing) {
  db::LeagueHeader* saved = g_dbCaches.header;
  g_dbCaches.header = nullptr;
  EXPECT_EQ(PTLeagueOver(), 0);
  EXPECT_EQ(PTMedalGamesDecided(), 0);
  EXPECT_EQ(PTThirdRoundDecided(), 0);
  // In a series of length 1 a single win decides. Entry 12 alone gives medals 1, and entries 24
  // and 27 settle both third-round series.
  db::LeagueHeader h = header(1, 0, 255);
  h.seriesWins[12] = 1;
  h.seriesWins[24] = 1;
  h.seriesWins[27] = 1;
  g_dbCaches.header = &h;
  EXPECT_EQ(PTMedalGamesDecided(), 1);
  EXPECT_EQ(PTThirdRoundDecided(), 1);
  // h is local, so the global pointer must be put back before it goes out of scope. Only EXPECT is
  // used above, so a failed check cannot skip this line.
  g_dbCaches.header = saved;
}

// ---- the tree header table: names shown, final box, initial scroll -----------------

struct TreeCase {
  const char* name;
  bool tournament;
  uint8_t round;
  int16_t length;
  uint8_t user;
  std::vector<int> decided;
  int32_t visible;  // entries (from 0) showing names
  bool finalBox;    // playoffs: both third-round series decided
  int32_t scroll;
};
class PTTreeTest : public ::testing::TestWithParam<TreeCase> {};
TEST_P(PTTreeTest, VisibleNamesFinalBoxAndScroll) {
  const TreeCase& c = GetParam();
  db::LeagueHeader h = header(c.length, c.round, c.user);
  // The need depends on the case's length, for example 3 wins for length 5 and 1 for length 1.
  for (int e : c.decided) h.seriesWins[e] = static_cast<uint8_t>(PTWinsNeeded(h));
  EXPECT_EQ(PTVisibleEntries(c.tournament, c.round), c.visible);
  // The third-round answer concerns playoff entries 24 to 27, so it is not compared for
  // tournaments.
  if (!c.tournament) {
    EXPECT_EQ(PTThirdRoundDecidedIn(h) != 0, c.finalBox);
  }
  EXPECT_EQ(c.tournament ? PTInitialScrollTournament(h) : PTInitialScrollPlayoffs(h), c.scroll);
}
// Playoffs open at 0 for an even user slot and at -608 for an odd one, or halfway at -304 once
// both third-round series are decided. Tournaments open at 0 or -494 by the user's half, or at
// -247 once a medal game is decided. A user slot of 255 gives 0 in each case here. Names shown
// grow by round: 16, 24, 28, 30, 31 in playoffs and 8, 12, 16, 31 in tournaments.
INSTANTIATE_TEST_SUITE_P(
    Headers, PTTreeTest,
    ::testing::Values(
        TreeCase{"PlayoffRound0NoUser", false, 0, 7, 255, {}, 16, false, 0},
        TreeCase{"PlayoffRound0EvenUser", false, 0, 7, 4, {}, 16, false, 0},
        TreeCase{"PlayoffRound0OddUser", false, 0, 7, 5, {}, 16, false, -608},
        TreeCase{"PlayoffRound1", false, 1, 5, 3, {}, 24, false, -608},
        TreeCase{"PlayoffRound2OneSideDecided", false, 2, 7, 2, {24}, 28, false, 0},
        TreeCase{"PlayoffRound3FinalBox", false, 3, 7, 3, {24, 27}, 30, true, -304},
        TreeCase{"PlayoffFinalBoxNoUser", false, 3, 1, 255, {25, 26}, 30, true, 0},
        TreeCase{"PlayoffAfterFinal", false, 4, 1, 0, {25, 26, 28}, 31, true, -304},
        TreeCase{"TournamentRound0UserInFirstHalf", true, 0, 1, 3, {}, 8, false, 0},
        TreeCase{"TournamentRound0UserInSecondHalf", true, 0, 1, 4, {}, 8, false, -494},
        TreeCase{"TournamentUserNotInBracket", true, 0, 1, 20, {}, 8, false, 0},
        TreeCase{"TournamentRound1", true, 1, 3, 7, {}, 12, false, -494},
        TreeCase{"TournamentRound2BronzeDecided", true, 2, 3, 7, {15}, 16, false, -247},
        TreeCase{"TournamentRound3GoldDecided", true, 3, 1, 1, {12}, 31, false, -247},
        TreeCase{"TournamentMedalNoUser", true, 3, 1, 255, {12, 14}, 31, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The search covers the first eight entries: 0 to 3 are the left half, 4 to 7 the right. With the
// user at both 2 and 6, entry 2 wins and the scroll is 0; with 6 alone it is -494.
TEST(PTTree, TournamentScrollFindsTheFirstEntryHoldingTheUser) {
  db::LeagueHeader h = header(1, 0, 9);
  for (int e = 0; e < 8; ++e) h.bracket[e] = 20;
  h.bracket[6] = 9;
  h.bracket[2] = 9;  // the earlier entry decides
  EXPECT_EQ(PTInitialScrollTournament(h), 0);
  h.bracket[2] = 20;
  EXPECT_EQ(PTInitialScrollTournament(h), -494);
}

// The argument counts from 1, not 0. Numbers run 1 to 8 twice, then 1 to 4 twice, then 1 to 2
// three times, so 16 gives 8 and 17 starts again at 1.
TEST(PTTree, SeedNumbersRestartPerRoundGroup) {
  const std::vector<int32_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8,  // 1..16
                                     1, 2, 3, 4, 1, 2, 3, 4,                          // 17..24
                                     1, 2, 1, 2, 1, 2};                               // 25..30
  for (int32_t n = 1; n <= 30; ++n) EXPECT_EQ(PTSeed(n), want[static_cast<size_t>(n - 1)]) << n;
}

TEST(PTTree, BoxTextNamesTheTeamAndItsWinsAndToleratesABadHeader) {
  // Room for 48 teams, so the team number 200 used below would lie far outside this array.
  std::vector<db::RawTeam> teams(48);
  std::strcpy(teams[7].textName, "Harbour");
  // Fills the whole field, so the reader has to stop at the field's size. The expected name is
  // therefore 20 letters long.
  std::memset(teams[9].textName, 'Q', sizeof teams[9].textName);  // no terminator
  db::RawTeam* saved = g_dbCaches.rawTeams;
  g_dbCaches.rawTeams = teams.data();
  db::LeagueHeader h = header(7, 0, 255);
  // The name is found in two steps: entry 3 holds slot 5, and slot 5 plays team 7, Harbour. The
  // wins come from the entry, the human flag from the slot.
  h.bracket[3] = 5;
  h.slotTeam[5] = 7;
  h.seriesWins[3] = 2;
  h.team[5].flags = 1;
  EXPECT_EQ(PTEntryText(h, 3), "Harbour  2 ");
  EXPECT_TRUE(PTEntryHuman(h, 3));
  h.slotTeam[5] = 9;
  EXPECT_EQ(PTEntryName(h, 3), std::string(20, 'Q'));
  // 255 marks an entry without a slot. Its name is empty, but the win count is still written, and
  // the slot's flag must not be looked up.
  h.bracket[4] = 255;  // empty entry
  h.seriesWins[4] = 0;
  EXPECT_EQ(PTEntryText(h, 4), "  0 ");
  EXPECT_FALSE(PTEntryHuman(h, 4));
  h.bracket[4] = 5;
  h.slotTeam[5] = 200;  // a team the league does not have
  EXPECT_EQ(PTEntryName(h, 4), "");
  // Valid entries are 0 to 31, so these two lie just outside on either side.
  EXPECT_EQ(PTEntryName(h, 32), "");
  EXPECT_EQ(PTEntryName(h, -1), "");
  // teams is local, so the global pointer has to go back before the vector is destroyed.
  g_dbCaches.rawTeams = saved;
}

// ---- edge scrolling -----------------------------------------------------------------

struct ScrollCase {
  // o is the tree's current offset, from 0 at the left end down to -limit at the right, and delta
  // is what gets added to it. Scrolling right is therefore negative.
  const char* name;
  int32_t limit, o, x, y, delta;
};
class PTEdgeTest : public ::testing::TestWithParam<ScrollCase> {};
TEST_P(PTEdgeTest, Delta) {
  const ScrollCase& c = GetParam();
  EXPECT_EQ(PTEdgeScrollDelta(c.limit, c.o, c.x, c.y), c.delta);
}
// Steps are 2 in the outer band and 8 close to the edge, shortened when less room is left: at -603
// of 608 the fast step is 608 - 603 = 5. Within 2 of either end nothing moves, so -606 and -2 both
// give 0. The pairs 610 and 611, 29 and 30, and 435 and 436 pin the band limits exactly.
INSTANTIATE_TEST_SUITE_P(
    Pointer, PTEdgeTest,
    ::testing::Values(ScrollCase{"Middle", 608, -100, 320, 200, 0},
                      ScrollCase{"RightSlow", 608, 0, 611, 200, -2},
                      ScrollCase{"RightEdgeOfSlowBand", 608, 0, 610, 200, 0},
                      ScrollCase{"RightFast", 608, 0, 633, 200, -8},
                      ScrollCase{"RightFastNearEnd", 608, -603, 639, 200, -5},
                      ScrollCase{"RightAtEnd", 608, -606, 639, 200, 0},
                      ScrollCase{"RightSlowLastStep", 608, -605, 620, 200, -2},
                      ScrollCase{"RightAboveBand", 608, 0, 620, 78, 0},
                      ScrollCase{"RightBottomOfBand", 608, 0, 620, 435, -2},
                      ScrollCase{"RightBelowBand", 608, 0, 620, 436, 0},
                      ScrollCase{"TournamentRightNearEnd", 494, -490, 639, 200, -4},
                      ScrollCase{"LeftSlow", 608, -100, 29, 200, 2},
                      ScrollCase{"LeftOutsideBand", 608, -100, 30, 200, 0},
                      ScrollCase{"LeftFast", 608, -100, 7, 200, 8},
                      ScrollCase{"LeftFastNearStart", 608, -5, 0, 200, 5},
                      ScrollCase{"LeftFastExactlyEight", 608, -8, 0, 200, 8},
                      ScrollCase{"LeftAtStart", 608, -2, 0, 200, 0},
                      ScrollCase{"LeftTopOfBand", 608, -100, 10, 70, 2},
                      ScrollCase{"LeftBelowBand", 608, -100, 10, 420, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
