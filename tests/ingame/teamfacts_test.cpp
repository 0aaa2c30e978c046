// Team facts: grades from small team-record fixtures (tonight's period,
// score and shots, the calendar) and the family tokens.
#include "st_fixture.h"

#include "shell/dbdate.h"

namespace {

// One write into a side's team record before grading: a 16-bit word at a byte offset, or a single
// byte when the last member is set. Rows may leave that member out, since words are the default.
struct Put {
  int side;
  int offset;
  int value;
  bool byte = false;
};
// Tonight's score and shots from the tested side's point of view. A row may stop early: {2, 1} is
// a 2-1 lead with no shots on either side.
struct Tonight {
  int goalsfor = 0, goalsagainst = 0, shots = 0, othershots = 0;
};

// One row of the tables below. The grade and the words are checked separately because a fact that
// grades 0 still emits its full words.
struct TeamCase {
  const char* name;
  int fact;
  int side;
  std::vector<Put> puts;
  Tonight tonight;
  int logged;  // the event log's period (3 overtime)
  // When set, the test calls league() before grading. In the record and goals rows the word before
  // the closing 0 is then 0 instead of 1.
  bool league;
  int grade;
  std::vector<int32_t> words;
  std::vector<std::string> posts;  // with colour commentary on
};
// gtest prints a failing parameter through this, so a failure shows the row's name and not a dump
// of its bytes.
void PrintTo(const TeamCase& c, std::ostream* os) { *os << c.name; }

class TeamFacts : public STTest, public ::testing::WithParamInterface<TeamCase> {};

// Fills both records, then tonight's state, then the calendar day, and only then grades, because a
// grade can depend on all three.
TEST_P(TeamFacts, GradeTokenAndCommentary) {
  const TeamCase& c = GetParam();
  for (const Put& p : c.puts) {
    if (p.byte) put8(&team(p.side), p.offset, p.value);
    else put16(&team(p.side), p.offset, p.value);
  }
  TeamGameStats& own = game->stats.teams[c.side];
  // side ^ 1 turns 0 into 1 and 1 into 0, which gives the opponent.
  TeamGameStats& other = game->stats.teams[c.side ^ 1];
  // Both halves of the score go into the tested side's own block, while shots are split between
  // the two sides' blocks.
  own.goalsfor = static_cast<int16_t>(c.tonight.goalsfor);
  own.goalsagainst = static_cast<int16_t>(c.tonight.goalsagainst);
  own.shots = static_cast<int16_t>(c.tonight.shots);
  other.shots = static_cast<int16_t>(c.tonight.othershots);
  matchstate.periodcount = static_cast<int16_t>(c.logged);
  matchstate.period = static_cast<int16_t>(c.logged);
  if (c.league) league();
  game->game.day = DB_makeDate(1998, 2, 7);  // day 35832, in February
  EXPECT_EQ(teamgrade(c.fact, c.side), c.grade);
  // Colour commentary goes on just before the emit, so the posts compared below belong to this
  // fact.
  gSettings.colour = 1;
  EXPECT_EQ(teamemit(c.fact, c.side), c.words);
  EXPECT_EQ(posts(), c.posts);
}

// Triples as bytes: W at the offset, L + 1, T + 2.
std::vector<Put> triple(int side, int at, int w, int l, int t) {
  return {{side, at, w, true}, {side, at + 1, l, true}, {side, at + 2, t, true}};
}
// Lets one row mix W-L-T triples with single words. The order is kept, so if two parts touched the
// same offset the later one would win.
std::vector<Put> join(std::initializer_list<std::vector<Put>> parts) {
  std::vector<Put> all;
  for (const std::vector<Put>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// W-L-T records. Facts 0 to 12 here compare both sides and emit 11, the side, the other side, both
// triples and a kind; facts 14 to 27 cover one side and emit 12, the side, its triple and a kind.
// A one-side fact is its two-side partner plus 14: 3 and 17 both give kind 4. A record grades only
// when it fits the moment: last ten needs 10 games played (9 grades 0), overtime needs period 3,
// "leading after one" needs both period 1 and a lead, and the home record needs side 0.
INSTANTIATE_TEST_SUITE_P(
    Records, TeamFacts,
    ::testing::Values(
        TeamCase{"season_record_against_other", 0, 0, {{0, 2, 5}, {0, 4, 3}, {1, 2, 2}, {1, 6, 1}}, {}, 0, true, 2,
                 {11, 0, 1, 5, 3, 0, 2, 0, 1, 0, 0, 0}, {}},
        TeamCase{"season_record_alone_class_8", 14, 1, {{1, 2, 2}, {1, 4, 5}}, {}, 0, true, 2,
                 {12, 1, 2, 5, 0, 0, 0, 0}, {"PBPPost285 8"}},
        TeamCase{"season_record_alone_class_4", 14, 0, {{0, 2, 4}, {0, 4, 3}}, {}, 0, true, 2,
                 {12, 0, 4, 3, 0, 0, 0, 0}, {"PBPPost285 4"}},
        TeamCase{"empty_record", 0, 0, {}, {}, 0, false, 0, {11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {}},
        TeamCase{"last_ten_needs_ten_games", 15, 0, join({{{0, 0, 9}}, triple(0, 224, 6, 3, 1)}), {}, 0, false, 0,
                 {12, 0, 6, 3, 1, 2, 1, 0}, {}},
        TeamCase{"last_ten", 1, 0, join({{{0, 0, 10}}, triple(0, 224, 6, 3, 1), triple(1, 224, 2, 8, 0)}), {}, 0, false, 2,
                 {11, 0, 1, 6, 3, 1, 2, 8, 0, 2, 1, 0}, {}},
        TeamCase{"overtime_record_in_overtime", 2, 0, triple(0, 422, 1, 2, 3), {}, 3, false, 2,
                 {11, 0, 1, 1, 2, 3, 0, 0, 0, 3, 1, 0}, {}},
        TeamCase{"overtime_record_in_third", 16, 0, triple(0, 422, 1, 2, 3), {}, 2, false, 0,
                 {12, 0, 1, 2, 3, 3, 1, 0}, {}},
        TeamCase{"leading_after_one", 3, 0, join({triple(0, 442, 7, 1, 0), triple(1, 446, 2, 4, 1)}), {2, 1}, 1, false, 2,
                 {11, 0, 1, 7, 1, 0, 2, 4, 1, 4, 1, 0}, {}},
        TeamCase{"leading_after_one_but_level", 17, 0, triple(0, 442, 7, 1, 0), {1, 1}, 1, false, 0,
                 {12, 0, 7, 1, 0, 4, 1, 0}, {}},
        TeamCase{"leading_after_one_in_third", 3, 0, triple(0, 442, 7, 1, 0), {2, 1}, 2, false, 0,
                 {11, 0, 1, 7, 1, 0, 0, 0, 0, 4, 1, 0}, {}},
        TeamCase{"trailing_after_two", 6, 1, join({triple(1, 458, 1, 5, 0), triple(0, 454, 4, 0, 0)}), {0, 2}, 2, false, 2,
                 {11, 1, 0, 1, 5, 0, 4, 0, 0, 7, 1, 0}, {}},
        TeamCase{"tied_after_two", 22, 0, triple(0, 462, 2, 2, 2), {3, 3}, 2, false, 2, {12, 0, 2, 2, 2, 9, 1, 0}, {}},
        TeamCase{"outshot", 9, 0, join({triple(0, 470, 3, 3, 0), triple(1, 466, 4, 1, 0)}), {0, 0, 10, 20}, 2, false, 2,
                 {11, 0, 1, 3, 3, 0, 4, 1, 0, 10, 1, 0}, {}},
        TeamCase{"outshooting_but_outshot", 10, 0, triple(0, 466, 3, 3, 0), {0, 0, 10, 20}, 2, false, 0,
                 {11, 0, 1, 3, 3, 0, 0, 0, 0, 11, 1, 0}, {}},
        TeamCase{"even_shots", 25, 1, triple(1, 474, 1, 1, 1), {0, 0, 15, 15}, 2, false, 2, {12, 1, 1, 1, 1, 12, 1, 0}, {}},
        TeamCase{"home_record_home_side", 12, 0, {{0, 114, 9}, {0, 116, 4}, {1, 170, 3}, {1, 174, 2}}, {}, 0, false, 2,
                 {11, 0, 1, 9, 4, 0, 3, 0, 2, 13, 1, 0}, {}},
        TeamCase{"home_record_away_side", 26, 1, {{1, 114, 9}}, {}, 0, false, 0, {12, 1, 9, 0, 0, 13, 1, 0}, {}},
        TeamCase{"road_record_away_side", 27, 1, {{1, 170, 2}, {1, 172, 7}}, {}, 0, false, 2, {12, 1, 2, 7, 0, 14, 1, 0},
                 {}}),
    stcasename<TeamCase>);

// Monthly and weekday records. The kind word is the fact less 28, so fact 32 gives month 4 and
// fact 43 gives 15. Triples lie 4 bytes apart and goal words 2 apart, so month 4 reads 262 + 16,
// 302 + 8 and 322 + 8. A record for another month or weekday, or an empty one, grades 0.
INSTANTIATE_TEST_SUITE_P(
    Calendar, TeamFacts,
    ::testing::Values(
        // February is month index 4; day 35832 % 7 is weekday 6.
        TeamCase{"february", 32, 0, join({triple(0, 262 + 16, 3, 2, 1), {{0, 302 + 8, 14}, {0, 322 + 8, 9}}}),
                 {}, 0, false, 2, {13, 0, 3, 2, 1, 14, 9, 4, 0}, {}},
        TeamCase{"january_record_in_february", 31, 0, triple(0, 262 + 12, 3, 2, 1), {}, 0, false, 0,
                 {13, 0, 3, 2, 1, 0, 0, 3, 0}, {}},
        TeamCase{"empty_february", 32, 0, {}, {}, 0, false, 0, {13, 0, 0, 0, 0, 0, 0, 4, 0}, {}},
        TeamCase{"weekday_6", 43, 1, join({triple(1, 342 + 24, 1, 0, 0), {{1, 382 + 12, 4}, {1, 402 + 12, 2}}}),
                 {}, 0, false, 2, {13, 1, 1, 0, 0, 4, 2, 15, 0}, {}},
        TeamCase{"weekday_5_record_on_day_6", 42, 1, triple(1, 342 + 20, 1, 0, 0), {}, 0, false, 0,
                 {13, 1, 1, 0, 0, 0, 0, 14, 0}, {}}),
    stcasename<TeamCase>);

// Goals for and against. The class in the post follows the true ratio: 27 to 20 gives 1 but 26 to
// 20 gives 2, though whole-number division makes both 1. On the low side 30 to 40 gives 2 and 30
// to 41 gives 4. Period goals sit at 494 and 502 plus twice the period, so overtime, period 3,
// reads 500 and 508, and they grade only during that period.
INSTANTIATE_TEST_SUITE_P(
    Goals, TeamFacts,
    ::testing::Values(
        TeamCase{"goals_class_1", 44, 0, {{0, 8, 40}, {0, 10, 29}}, {}, 0, true, 2, {14, 0, 40, 29, 0, 0, 0},
                 {"PBPPost287 1"}},
        TeamCase{"goals_class_4_repeat", 50, 0, {{0, 8, 30}, {0, 10, 41}}, {}, 0, true, 2, {14, 0, 30, 41, 0, 0, 0},
                 {"PBPPost287 4"}},
        TeamCase{"goals_class_2", 44, 0, {{0, 8, 30}, {0, 10, 40}}, {}, 0, true, 2, {14, 0, 30, 40, 0, 0, 0},
                 {"PBPPost287 2"}},
        TeamCase{"last_ten_goals_real_ratio", 45, 0, {{0, 0, 10}, {0, 228, 27}, {0, 230, 20}}, {}, 0, true, 2,
                 {14, 0, 27, 20, 2, 0, 0}, {"PBPPost287 1"}},
        TeamCase{"last_ten_goals_even", 51, 0, {{0, 0, 12}, {0, 228, 26}, {0, 230, 20}}, {}, 0, true, 2,
                 {14, 0, 26, 20, 2, 0, 0}, {"PBPPost287 2"}},
        TeamCase{"first_period_goals", 46, 1, {{1, 494, 7}, {1, 502, 5}}, {}, 0, false, 2, {14, 1, 7, 5, 3, 1, 0}, {}},
        TeamCase{"first_period_goals_in_second", 52, 1, {{1, 494, 7}}, {}, 1, false, 0, {14, 1, 7, 0, 3, 1, 0}, {}},
        TeamCase{"third_period_goals", 48, 0, {{0, 498, 1}, {0, 506, 2}}, {}, 2, false, 2, {14, 0, 1, 2, 5, 1, 0}, {}},
        TeamCase{"overtime_goals", 55, 0, {{0, 500, 2}, {0, 508, 1}}, {}, 3, false, 2, {14, 0, 2, 1, 6, 1, 0}, {}}),
    stcasename<TeamCase>);

// Streaks, the scoring record and the last hat trick. A streak's kind is the fact less 56, and it
// picks the bytes at 426 and 430 plus the kind. The scoring record of 9 grades with 8 goals
// tonight but not with 7. Day 35800 is 32 days before 35832 and gets post 1, day 35822 is 10 days
// before and gets post 2, and -1 means no such day and grades 0.
INSTANTIATE_TEST_SUITE_P(
    Others, TeamFacts,
    ::testing::Values(
        TeamCase{"winning_streak_11", 56, 0, {{0, 426, 11, true}, {0, 430, 14, true}}, {}, 0, true, 2,
                 {16, 0, 0, 11, 14, 0}, {"PBPPost289 1 1 -1"}},
        TeamCase{"winless_streak_6", 58, 1, {{1, 428, 6, true}, {1, 432, 9, true}}, {}, 0, true, 1,
                 {16, 1, 2, 6, 9, 0}, {"PBPPost289 2 1 -1"}},
        TeamCase{"losing_streak_5", 59, 1, {{1, 429, 5, true}}, {}, 0, false, 0, {16, 1, 3, 5, 0, 0}, {}},
        TeamCase{"scoring_record_near", 60, 0, {{0, 258, 9}, {0, 260, 3}}, {8}, 0, false, 2, {18, 0, 9, 3, 0}, {}},
        TeamCase{"scoring_record_far", 60, 0, {{0, 258, 9}}, {7}, 0, false, 0, {18, 0, 9, 0, 0}, {}},
        TeamCase{"last_hat_trick_long_ago", 62, 0, {{0, 252, 4, true}, {0, 256, 35800}}, {}, 0, true, 1,
                 {21, 0, 4, 35800, 35832, 0}, {"PBPPost294 1"}},
        TeamCase{"last_hat_trick_recent", 62, 0, {{0, 256, 35822}}, {}, 0, true, 1, {21, 0, 0, 35822, 35832, 0},
                 {"PBPPost294 2"}},
        TeamCase{"last_hat_trick_none", 62, 0, {{0, 256, -1}}, {}, 0, false, 0, {21, 0, 0, -1, 35832, 0}, {}}),
    stcasename<TeamCase>);

// ---- the recap --------------------------------------------------------------------------------

class TeamRecap : public STTest {};

TEST_F(TeamRecap, VariantsByDrawAndSide) {
  put16(&team(0), 0, 3);
  put16(&team(0), 232, 700);
  put16(&team(0), 250, 800);
  // Bytes 236 to 249 hold 10 to 23, each different, so an emitted value tells which byte it came
  // from. The words 700 and 800 do the same for the two days.
  for (int i = 0; i < 14; ++i) put8(&team(0), 236 + i, 10 + i);
  // With equal records, any difference between the sides' variants comes from the side alone.
  team(1) = team(0);
  game->game.day = 900;
  EXPECT_EQ(teamgrade(61, 0), 2);
  int home[4] = {}, away[4] = {};
  // STInit runs after each new seed so that the draw starts from it; 300 seeds give enough draws
  // to compare counts.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    game->game.seed = seed;
    STInit();
    for (int side = 0; side < 2; ++side) {
      const std::vector<int32_t> w = teamemit(61, side);
      // Stops the test before w[3] is read from a list that is too short.
      ASSERT_EQ(w.size(), 10u);
      const int v = w[3];
      ASSERT_GE(v, 1);
      ASSERT_LE(v, 3);
      (side == 0 ? home : away)[v]++;
      // Variants 1, 2 and 3 show bytes 0-2, 3-5 and 12, 13, 13.
      const std::vector<int32_t> expect =
          v == 1 ? std::vector<int32_t>{19, side, 10, 1, 11, 12, 700, 900, 0, 0}
          : v == 2 ? std::vector<int32_t>{19, side, 13, 2, 14, 15, 700, 900, 0, 0}
                   : std::vector<int32_t>{19, side, 22, 3, 23, 23, 800, 900, 0, 0};
      EXPECT_EQ(w, expect);
    }
  }
  // The home side never draws variant 2, so its 300 draws fall on 1 and 3, and 1 must take more
  // than half. The away side draws all three.
  EXPECT_EQ(home[2], 0);
  EXPECT_GT(home[1], 150);
  EXPECT_GT(home[3], 70);
  for (int v = 1; v <= 3; ++v) EXPECT_GT(away[v], 70) << v;
}

// The playoff half starts at offset 28 with games played first and wins 2 bytes on, as in the
// season half at 0. The 20 season games must therefore count for nothing here.
TEST_F(TeamRecap, PlayoffGamesGradeOnThePlayoffHalf) {
  league(true);
  put16(&team(0), 0, 20);
  EXPECT_EQ(teamgrade(61, 0), 0);
  EXPECT_EQ(teamgrade(0, 0), 0);
  put16(&team(0), 28, 1);  // playoff GP
  EXPECT_EQ(teamgrade(61, 0), 2);
  put16(&team(0), 28 + 2, 1);  // a playoff win
  EXPECT_EQ(teamgrade(0, 0), 2);
  // The 1 after the triple is the kind for a playoff record; the season rows for this fact have 0
  // there.
  EXPECT_EQ(teamemit(14, 0), (std::vector<int32_t>{12, 0, 1, 0, 0, 1, 0, 0}));
}

// Runs through every fact for both sides with nothing written to the records, so a fact whose
// condition holds on zeros, such as a level score, must still grade 0.
TEST_F(TeamRecap, ZeroRecordGradesNothing) {
  for (int k = 0; k < kSTTeamFacts; ++k) {
    EXPECT_EQ(teamgrade(k, 0), 0) << k;
    EXPECT_EQ(teamgrade(k, 1), 0) << k;
  }
}

}  // namespace
