// The all-star teams: the comparators' order, the name key, and teams
// built from a fixture of season statistics on the generated season.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "league/allstars.h"
#include "league/creationfixture.h"
#include "league/leaguerecords.h"

namespace {

using db::SeasonStats;
using leaguetest::CreationTest;

// Builds a sort entry for either comparator. For goalies the same three keys hold the
// goals-against average times 100, a second key and the games played. Members not set here are
// zero.
ASEntry skater(int cls, int points, int goals, int third, uint16_t name) {
  ASEntry e{};
  e.posClass = static_cast<uint8_t>(cls);
  e.key1 = static_cast<int16_t>(points);
  e.key2 = static_cast<int16_t>(goals);
  e.key3 = static_cast<int16_t>(third);
  e.nameKey = name;
  return e;
}

// A pair whose order is known; the flag picks the goalie comparator instead of the skater one.
struct OrderCase {
  const char* name;
  ASEntry first, second;  // first sorts before second
  bool goalies;
};

class ComparatorOrder : public ::testing::TestWithParam<OrderCase> {};

// Checks both directions and an entry against itself, since a sort needs the comparator to agree
// with itself when its arguments are swapped.
TEST_P(ComparatorOrder, PutsTheFirstBeforeTheSecond) {
  const OrderCase& c = GetParam();
  auto compare = c.goalies ? ASCompareGoalies : ASCompareSkaters;
  EXPECT_LT(compare(&c.first, &c.second), 0);
  EXPECT_GT(compare(&c.second, &c.first), 0);
  EXPECT_EQ(compare(&c.first, &c.first), 0);
}

// Most rows settle the order on one key and set later keys the other way, so a comparator that
// read them too early would fail. Classes 1 to 3 count as one group of forwards: class 3 with 39
// points sorts after class 2 with 40. Goalies run the other way on the first key, 250 before 251,
// then higher second key, more games and lower name key.
INSTANTIATE_TEST_SUITE_P(
    Keys, ComparatorOrder,
    ::testing::Values(
        OrderCase{"forward_before_better_defenceman", skater(1, 1, 0, 0, 0), skater(4, 90, 50, 9, 0), false},
        OrderCase{"more_points", skater(2, 40, 0, 0, 9), skater(3, 39, 30, 30, 0), false},
        OrderCase{"more_goals", skater(2, 40, 21, -5, 9), skater(1, 40, 20, 30, 0), false},
        OrderCase{"higher_plus_minus", skater(1, 40, 20, -1, 9), skater(1, 40, 20, -2, 0), false},
        OrderCase{"name_key", skater(1, 40, 20, 3, 96), skater(1, 40, 20, 3, 97), false},
        OrderCase{"defencemen_by_points", skater(4, 30, 0, 0, 0), skater(4, 29, 9, 9, 0), false},
        OrderCase{"lower_goals_against", skater(5, 250, 0, 1, 9), skater(5, 251, 1, 60, 0), true},
        OrderCase{"goalie_without_games_last", skater(5, 900, 0, 1, 0), skater(5, 32767, 0, 0, 0), true},
        OrderCase{"goalie_second_key", skater(5, 250, 1, 1, 9), skater(5, 250, 0, 60, 0), true},
        OrderCase{"goalie_more_games", skater(5, 250, 0, 61, 9), skater(5, 250, 0, 60, 0), true},
        OrderCase{"goalie_name_key", skater(5, 250, 0, 60, 1), skater(5, 250, 0, 60, 2), true},
        OrderCase{"goalie_class_first", skater(5, 900, 0, 0, 0), skater(1, 100, 0, 0, 0), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Five bits a letter, A as 0, first letter highest, so comparing keys compares names. "Adams"
// gives 3 << 5 = 96, and "Baker" gives 1024 + 10 = 1034, just under "Bal" at 1035. A missing
// letter counts as 0, the same as an A.
TEST(AllStarNameKey, PacksTheFirstThreeLettersUpperCased) {
  EXPECT_EQ(ASNameKey("Adams"), (0 << 10) | (3 << 5) | 0);
  EXPECT_EQ(ASNameKey("adams"), ASNameKey("ADAMS"));
  EXPECT_EQ(ASNameKey("Zyx"), (25 << 10) | (24 << 5) | 23);
  EXPECT_EQ(ASNameKey("Li"), (11 << 10) | (8 << 5));
  EXPECT_EQ(ASNameKey(""), 0);
  EXPECT_LT(ASNameKey("Adams"), ASNameKey("Baker"));
  EXPECT_LT(ASNameKey("Baker"), ASNameKey("Bal"));
  EXPECT_EQ(ASNameKey("Baker"), ASNameKey("Bakr")) << "only three letters count";
}

// The 26 clubs split 13 and 13. Record 26 is not a club and gives -1.
TEST(AllStarSides, FollowTheConferenceBits) {
  for (int t : {0, 3, 5, 6, 7, 8, 9, 11, 18, 20, 21, 23, 24}) EXPECT_EQ(ASSideOfTeam(t), 1) << t;
  for (int t : {1, 2, 4, 10, 12, 13, 14, 15, 16, 17, 19, 22, 25}) EXPECT_EQ(ASSideOfTeam(t), 0) << t;
  EXPECT_EQ(ASSideOfTeam(26), -1);
}

// Expects a list already sorted with forwards first. With no defenceman in it the result is the
// list's length, one past the last entry.
TEST(AllStarFirstDefender, IsTheCountWithoutDefencemen) {
  const ASEntry list[3] = {skater(1, 0, 0, 0, 0), skater(4, 0, 0, 0, 0), skater(4, 0, 0, 0, 0)};
  EXPECT_EQ(ASFirstDefender(std::span(list, 3)), 1);
  EXPECT_EQ(ASFirstDefender(std::span(list, 1)), 1);
}

// A fixture player: roster class, statistics and last name.
struct Fixture {
  // For a goalie, points holds the average times 100, goals the shots against and third the games
  // played.
  int player, cls, points, goals, third;
  const char* name;
};

class AllStarTeams : public CreationTest {
 protected:
  // Empties the rosters of the 26 clubs and zeroes all statistics, so only players a test adds can
  // be chosen. Records 26 and 27, the all-star teams, are left as created.
  void SetUp() override {
    CreationTest::SetUp();
    ASSERT_EQ(create(3, 0, 0), kSEASCreated);
    stats.assign(db::kPlayerNumbers, SeasonStats{});
    for (int t = 0; t < 26; ++t) std::memset(g_dbCaches.teams[t].roster, 0, sizeof g_dbCaches.teams[t].roster);
  }
  // Puts the players on a club's roster (skaters from slot 0, goalies from 25).
  void rosterOf(int team, const std::vector<Fixture>& players) {
    // Slots restart on each call, so a second call for the same club would overwrite the first.
    int skaterSlot = 0, goalieSlot = 25;
    for (const Fixture& f : players) {
      const int slot = f.cls == 5 ? goalieSlot++ : skaterSlot++;
      // The jersey number is the player number plus 10, which lets the test check that it is
      // carried over with the player.
      g_dbCaches.teams[team].roster[slot] = db::makeRosterWord(
          static_cast<uint32_t>(f.player), static_cast<uint32_t>(f.cls), f.player % 3 == 0 ? 2 : 0, 0,
          static_cast<uint32_t>(f.player + 10));
      std::strncpy(DB_cachedRawPlayers()[f.player].lastName, f.name, 15);
      SeasonStats& s = stats[static_cast<size_t>(f.player)];
      if (f.cls == 5) {
        s.goalie.season.games = static_cast<int16_t>(f.third);
        s.goalie.season.gaa100 = static_cast<int16_t>(f.points);
        s.goalie.season.shotsAgainst = static_cast<int16_t>(f.goals);
        s.goalie.season.goalsAgainst = 0;
      } else {
        s.skater.season.points = static_cast<int16_t>(f.points);
        s.skater.season.goals = static_cast<int16_t>(f.goals);
        s.skater.season.plusMinus = static_cast<int16_t>(f.third);
      }
    }
  }
  // ASBuildTeams takes no arguments, so the statistics have to be in the database before it runs.
  // A failed ASSERT here ends only this helper, not the calling test.
  void writeStats() {
    ASSERT_EQ(DB_writeChunk(db::kChunkSeasonStats, stats.data(),
                            static_cast<uint32_t>(stats.size() * sizeof(SeasonStats)),
                            static_cast<uint32_t>(stats.size())),
              DB_OK);
  }
  // Indexed by player number, with an entry for every number the database allows.
  std::vector<SeasonStats> stats;
};

TEST_F(AllStarTeams, TakeTheBestOfEachConferenceInComparatorOrder) {
  // Side 1 (team record 27): clubs 0 and 3. Side 0 (26): club 1.
  rosterOf(0, {{1, 1, 50, 20, 5, "Young"},  {2, 2, 50, 25, 0, "Xavier"}, {3, 3, 50, 25, 3, "Zed"},
               {4, 1, 40, 10, 0, "Baker"},  {5, 1, 40, 10, 0, "Adams"},  {6, 2, 30, 1, 0, "F6"},
               {7, 3, 29, 1, 0, "F7"},      {8, 1, 28, 1, 0, "F8"},      {15, 4, 60, 30, 9, "Dee"},
               {16, 4, 10, 1, 0, "Dfour"},  {20, 5, 0, 0, 0, "Nogames"}, {21, 5, 250, 0, 10, "Backup"}});
  rosterOf(3, {{9, 2, 27, 1, 0, "F9"},     {10, 3, 26, 1, 0, "F10"},     {11, 1, 25, 1, 0, "F11"},
               {12, 2, 24, 1, 0, "F12"},   {13, 3, 23, 1, 0, "F13"},     {14, 1, 22, 1, 0, "F14"},
               {17, 4, 9, 1, 0, "Dthree"}, {18, 4, 8, 1, 0, "Dtwo"},     {19, 4, 7, 1, 0, "Done"},
               {22, 5, 250, 0, 12, "Starter"}});
  rosterOf(1, {{30, 1, 5, 1, 0, "Aa"}, {31, 4, 4, 1, 0, "Bb"}, {32, 5, 300, 0, 3, "Cc"}});
  writeStats();
  db::TeamRecord& side1 = g_dbCaches.teams[27];
  // Fills the slots with old contents first, so the checks can tell bits that are kept from bits
  // that are replaced or cleared.
  for (uint32_t& w : side1.roster) w = 0xF0100000u | (7u << 16) | 1234u;  // bits kept or overwritten
  ASBuildTeams();

  // Players 3, 2 and 1 tie on 50 points: 1 has fewer goals, and 3 beats 2 on plus-minus. Adams (5)
  // and Baker (4) tie on all three keys, so the name decides. Fourteen forwards compete for 12
  // places, which leaves out 13 and 14 with the fewest points.
  const int forwards[12] = {3, 2, 1, 5, 4, 6, 7, 8, 9, 10, 11, 12};
  for (int s = 0; s < 12; ++s) {
    const uint32_t w = side1.roster[s];
    EXPECT_EQ(db::rosterPlayer(w), static_cast<uint32_t>(forwards[s])) << s;
    EXPECT_EQ(db::rosterNumber(w), static_cast<uint32_t>(forwards[s] + 10)) << s;
    EXPECT_EQ(w & 0xF0100000u, 0xF0100000u) << "bit 20 and bits 28-31 kept";
  }
  // Player 15 has 60 points, more than any forward, but still goes to the defence places from slot
  // 12.
  const int defence[5] = {15, 16, 17, 18, 19};
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(db::rosterPlayer(side1.roster[12 + s]), static_cast<uint32_t>(defence[s])) << s;
    EXPECT_EQ(db::rosterPosition(side1.roster[12 + s]), 4u);
  }
  EXPECT_EQ(db::rosterPosition(side1.roster[17]), 0u) << "five defencemen leave slot 17 empty";
  for (int s = 18; s < 25; ++s) EXPECT_EQ(db::rosterPosition(side1.roster[s]), 0u) << s;
  // The goalie without games sorts last and is left out.
  EXPECT_EQ(db::rosterPlayer(side1.roster[25]), 22u);
  // Both goalies average 250, so 12 games put player 22 ahead of player 21 with 10.
  EXPECT_EQ(db::rosterPlayer(side1.roster[26]), 21u);
  EXPECT_EQ(db::rosterPosition(side1.roster[25]), 5u);
  EXPECT_EQ(db::rosterPosition(side1.roster[27]), 0u);

  const db::TeamRecord& side0 = g_dbCaches.teams[26];
  EXPECT_EQ(db::rosterPlayer(side0.roster[0]), 30u);
  EXPECT_EQ(db::rosterPlayer(side0.roster[1]), 31u) << "a defenceman fills the forward places left";
  EXPECT_EQ(db::rosterPosition(side0.roster[2]), 0u);
  // The same defenceman also takes the first defence place, so player 31 stands in two slots.
  EXPECT_EQ(db::rosterPlayer(side0.roster[12]), 31u);
  EXPECT_EQ(db::rosterPosition(side0.roster[13]), 0u);
  EXPECT_EQ(db::rosterPlayer(side0.roster[25]), 32u);
  EXPECT_EQ(db::rosterPosition(side0.roster[26]), 0u);
  // Automatic lines: the starting goalie entry names a goalie's slot.
  const int starter = side1.lines[db::kStartingGoalieEntry];
  EXPECT_TRUE(starter == 25 || starter == 26) << starter;
}

}  // namespace
