// The cards of goals, penalties, injuries and power plays.
#include "st_fixture.h"

#include "ingame/ingame.h"

namespace {

// Each test sets counters in the game block, calls one STEmit function and compares the whole run
// of words it wrote with an expected list. The first word tells the cards apart: 4 for a goal, 9
// for a penalty, 10 for an injury, and 0 or 20 for a power play. An empty list means the call was
// refused or had nothing to show. After mark(), written() returns only later words, so one test
// can check several calls. The penalty test also counts commentary posts over many seeds.
struct GoalCase {
  const char* name;
  int side, scorer, assist1, assist2, situation;
  int tonightgoals, seasongoals, playoffgoals;
  int mode;      // game block mode byte and front-end mode
  int gamekind;  // 2 playoffs
  int hometeam;
  std::vector<int32_t> words;
};
// The test framework finds this overload and prints a failing case by its name instead of its raw
// bytes.
void PrintTo(const GoalCase& c, std::ostream* os) { *os << c.name; }

class GoalSummary : public STTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalSummary, Words) {
  const GoalCase& c = GetParam();
  // Some cases pass a bad side or no scorer on purpose; those must not be used to index the player
  // tables.
  if (c.side >= 0 && c.side < 2 && c.scorer >= 0 && c.scorer < 20) {
    line(c.side, c.scorer).skater.goals = static_cast<uint8_t>(c.tonightgoals);
    put16(&season(c.side, c.scorer), kSeasonReg + 2, c.seasongoals);
    put16(&season(c.side, c.scorer), kSeasonPO + 2, c.playoffgoals);
  }
  game->game.mode = static_cast<uint8_t>(c.mode);
  // The mode is kept both in the game block and in the front-end settings, and the two are set
  // alike.
  playsettings.currentmode = c.mode;
  game->game.gameKind = static_cast<uint8_t>(c.gamekind);
  game->game.homeTeam = static_cast<uint8_t>(c.hometeam);
  STEmitGoalSummary(125, 1, c.side, c.scorer, c.assist1, c.assist2, c.situation, 0, 2, 3);
  EXPECT_EQ(written(), c.words);
}

// The last word is the scorer's goal count. In mode 3 the season's 20 and tonight's 1 give 21; in
// mode 4 with game kind 2 the playoffs' 7 and 1 give 8. The shootout, the exhibition and home team
// 27 count tonight alone. An absent scorer or assist stays -1 in the card.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoalSummary,
    ::testing::Values(
        GoalCase{"unassisted_exhibition", 1, 4, -1, -1, 0, 1, 20, 0, 0, 0, 3, {4, 1, 4, -1, -1, 0, 0, 125, 3, 3, 1}},
        GoalCase{"one_assist_home", 0, 7, 9, -1, 1, 2, 0, 0, 0, 0, 3, {4, 0, 7, 9, -1, 0, 1, 125, 2, 2, 2}},
        GoalCase{"empty_net_power_play", 0, 7, 9, 3, 5, 1, 0, 0, 0, 0, 3, {4, 0, 7, 9, 3, 0, 5, 125, 2, 2, 1}},
        GoalCase{"season_goals_added", 1, 4, 2, -1, 0, 1, 20, 7, 3, 1, 3, {4, 1, 4, 2, -1, 0, 0, 125, 3, 3, 21}},
        GoalCase{"playoff_goals_added", 1, 4, 2, -1, 0, 1, 20, 7, 4, 2, 3, {4, 1, 4, 2, -1, 0, 0, 125, 3, 3, 8}},
        GoalCase{"shootout_tonight_only", 1, 4, -1, -1, 0, 1, 20, 7, 2, 1, 3, {4, 1, 4, -1, -1, 0, 0, 125, 3, 3, 1}},
        GoalCase{"all_star_game_tonight_only", 1, 4, -1, -1, 0, 1, 20, 7, 3, 1, 27,
                 {4, 1, 4, -1, -1, 0, 0, 125, 3, 3, 1}},
        GoalCase{"no_scorer_credited", 0, -1, -1, -1, 0, 0, 0, 0, 3, 1, 3, {4, 0, -1, -1, -1, 0, 0, 125, 2, 2, 0}},
        GoalCase{"bad_side_writes_nothing", 2, 4, -1, -1, 0, 1, 0, 0, 0, 0, 3, {}}),
    stcasename<GoalCase>);

// The first part checks the card with no commentary posted, then that slot 20 and side -1 write
// nothing.
TEST_F(STTest, PenaltyCardAndItsCommentaryDraws) {
  STEmitPenaltySummary(300, 1, 1, 12, 21, 0x03);
  EXPECT_EQ(written(), (std::vector<int32_t>{9, 1, 12, 1, 21, 3, 0}));
  EXPECT_TRUE(posts().empty());
  mark();
  STEmitPenaltySummary(300, 1, 0, 20, 21, 0);
  STEmitPenaltySummary(300, 1, -1, 2, 21, 0);
  EXPECT_TRUE(written().empty()) << "bad slot or side";

  // Commentary has to be switched on before the loop, or there would be no posts to count.
  gSettings.colour = 1;
  std::map<std::string, int> seen;
  for (int flags : {0x00, 0x10}) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
      // The seed is set before STInit in each round, so the draws differ between rounds but repeat
      // from run to run.
      game->game.seed = seed;
      STInit();
      STEmitPenaltySummary(300, 1, 0, 3, 21, flags);
      for (const std::string& p : posts()) seen[p + (flags ? " major" : "")]++;
    }
  }
  // Class 2 one draw in three; class 8 one in three of the others and
  // never for a flag byte with 0x10.
  EXPECT_GT(seen["PBPPost262 2"], 10);
  // Of 120 seeds about 40 go to class 2; a third of the other 80 is about 27, so 10 is a loose
  // lower limit.
  EXPECT_GT(seen["PBPPost262 8"], 10);
  EXPECT_GT(seen["PBPPost262 2 major"], 20);
  // count() does not insert a missing key. Using [] here would add a fourth entry and break the
  // size check below.
  EXPECT_EQ(seen.count("PBPPost262 8 major"), 0u);
  EXPECT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
}

TEST_F(STTest, InjuryCard) {
  // The call takes the player before the side, while the card holds the side first: 10, 1, 0, 14.
  STEmitInjury(14, 1);
  EXPECT_EQ(written(), (std::vector<int32_t>{10, 1, 0, 14, 0, 0}));
  mark();
  STEmitInjury(20, 0);
  STEmitInjury(3, 2);
  EXPECT_TRUE(written().empty());
}

// The tonight fields go to the game's own counters, and seasonppo and othertsh to the season or
// playoff totals, as playoffs selects.
struct PPCase {
  const char* name;
  int side;
  int tonightppo, tonightppg, otherppga;
  int seasonppo, othertsh;  // the half of the playoff flag
  bool playoffs;
  bool exhibition;
  std::vector<int32_t> words;
};
void PrintTo(const PPCase& c, std::ostream* os) { *os << c.name; }

class PowerPlay : public STTest, public ::testing::WithParamInterface<PPCase> {};

TEST_P(PowerPlay, CardAndPendingFlag) {
  const PPCase& c = GetParam();
  // The other team, 0 for 1 and 1 for 0, whose short-handed figures stand against this side's
  // power play.
  const int o = c.side ^ 1;
  game->stats.teams[c.side].ppopps = static_cast<int16_t>(c.tonightppo);
  game->stats.teams[c.side].ppgoalsfor = static_cast<int16_t>(c.tonightppg);
  game->stats.teams[o].ppgoalsagainst = static_cast<int16_t>(c.otherppga);
  if (!c.exhibition) league(c.playoffs);
  // Only the chosen half is filled, so a card read from the wrong half would not show these
  // numbers.
  db::TeamTotals& p = c.playoffs ? game->teamStats[c.side].playoffs : game->teamStats[c.side].season;
  db::TeamTotals& q = c.playoffs ? game->teamStats[o].playoffs : game->teamStats[o].season;
  p.ppOpportunities = static_cast<int16_t>(c.seasonppo);
  p.ppGoals = 11;
  p.shGoalsAgainst = 2;
  q.timesShortHanded = static_cast<int16_t>(c.othertsh);
  q.shGoals = 3;
  q.ppGoalsAgainst = 9;
  // Every used rating differs, which shows where each comes from: the card takes entry 7 of its
  // own side and entry 6 of the other, so side 0 gives 70 and 61.
  const uint8_t ratings[2][8] = {{0, 0, 0, 0, 0, 0, 60, 70}, {0, 0, 0, 0, 0, 0, 61, 71}};
  STSetTeamRatings(0, ratings[0]);
  STSetTeamRatings(1, ratings[1]);
  stpowerplaypending = 0;
  STEmitPowerplay(c.side);
  // The flag is raised even in the cases that write no card.
  EXPECT_EQ(stpowerplaypending, 1);
  EXPECT_EQ(written(), c.words);
}

// With 2 chances tonight the short card 0 reports 1 goal in 2. With none tonight, card 20 compares
// the totals, such as 11 of 40 against 9 of 30; its third word is 1 for the season and 0 for the
// playoffs, and its last is 1 in an exhibition. If either total of chances is zero, no card is
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerPlay,
    ::testing::Values(
        PPCase{"tonight", 1, 2, 1, 1, 0, 0, false, true, {0, 1, 0, 1, 2, 0, 1}},
        PPCase{"season_compare", 0, 0, 0, 0, 40, 30, false, false, {20, 0, 1, 11, 40, 2, 70, 3, 9, 30, 61, 0}},
        PPCase{"playoff_half", 1, 0, 0, 0, 8, 5, true, false, {20, 1, 0, 11, 8, 2, 71, 3, 9, 5, 60, 0}},
        PPCase{"season_compare_exhibition", 0, 0, 0, 0, 4, 3, false, true, {20, 0, 1, 11, 4, 2, 70, 3, 9, 3, 61, 1}},
        PPCase{"no_record_no_card", 0, 0, 0, 0, 0, 30, false, false, {}},
        PPCase{"other_never_short", 0, 0, 0, 0, 40, 0, false, false, {}}),
    stcasename<PPCase>);

}  // namespace
