// Skater facts: grades from small record fixtures (thresholds, regular and
// playoff halves, the power-play, late-game and go-ahead conditions), and
// each family's token words and commentary.
#include "st_fixture.h"

namespace {

// A record write: 'c' career, 's' season record of home slot 0.
struct Put {
  // Only 'c' is tested for in apply(), so another letter here would write to the season record as
  // well.
  char record;
  // Byte offset from the start of the chosen record. The constants and the helpers T() to LG()
  // below give the offsets of the stat lines; the remaining cases spell theirs out as numbers.
  int offset;
  // Cut to 16 bits by put16, so day 35000 is stored as the bit pattern 0x88B8. Two neighbouring
  // byte fields can be set by one write: with low byte first, 4 << 8 at offset 148 leaves byte 148
  // at 0 and puts 4 in byte 149.
  int value;
};
// The player's line for the game being played. Cases fill it by position, so the order of the
// fields matters: {1, 0, 0, 0, 1} is one goal that also counts as a short-handed goal, and {0, 0,
// 5} is five penalty minutes.
struct Tonight {
  int g = 0, a = 0, pim = 0, ppg = 0, shg = 0;
  // Replaces the whole packed word, so a case that gives only kAhead or kTying has no shots
  // tonight.
  uint32_t packed = 0;  // shots and the goal flags
};
// State of the match around the player, also filled by position. A default Match is an exhibition
// game in the first period with no power play.
struct Match {
  bool pp = false;
  // Counted from 0: 1 is the second period, 2 the third and 3 overtime.
  int period = 0;
  bool league = false;
  // Implies a league game by itself, because apply() calls league() when either flag is set. That
  // is why kPo leaves the league flag false.
  bool playoffs = false;
};

struct GradeCase {
  const char* name;
  // Index into stskaterpredicates, the same number that STGetGrade takes as its fact.
  int fact;
  std::vector<Put> puts;
  Tonight tonight;
  Match match;
  // Expected result: 0 is nothing to say, and 2 is preferred to 1 when a card is chosen.
  int grade;
};
// Found by GoogleTest through the namespace of the type, so a failing case is reported by its name
// and not as a dump of bytes.
void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class SkaterTest : public STTest {
 protected:
  // Turns a case into game state. It only adds to what SetUp left: records start at zero, the
  // situation flags are clear and the mode is 0. Everything goes to home slot 0, which is also the
  // default player of skatergrade() and skateremit().
  void apply(const std::vector<Put>& puts, const Tonight& t, const Match& m) {
    // The cast to void* gives both branches of the conditional one type, as the career and season
    // records are different structs.
    for (const Put& p : puts) put16(p.record == 'c' ? static_cast<void*>(&career(0, 0)) : &season(0, 0), p.offset, p.value);
    PlayerGameStats& e = line(0, 0);
    e.skater.goals = static_cast<uint8_t>(t.g);
    e.skater.assists = static_cast<uint8_t>(t.a);
    e.pim = static_cast<uint8_t>(t.pim);
    e.ppgoals = static_cast<uint8_t>(t.ppg);
    e.shgoals = static_cast<uint8_t>(t.shg);
    e.packed = t.packed;
    // The flag is only set here. A case without pp relies on SetUp having replaced matchstate with
    // a fresh one.
    if (m.pp) matchstate.situationflags |= kSitPowerPlay;
    matchstate.period = static_cast<int16_t>(m.period);
    // Without this call the mode bytes stay 0. The milestone cases depend on that: the same 100th
    // goal grades 2 in a league game and 0 in an exhibition.
    if (m.league || m.playoffs) league(m.playoffs);
  }
};

class SkaterGrades : public SkaterTest, public ::testing::WithParamInterface<GradeCase> {};

// Each case gets its own fixture, so records written for one cannot leak into the next. Only the
// predicate runs here; no grade block is built and no card is chosen.
TEST_P(SkaterGrades, Grade) {
  const GradeCase& c = GetParam();
  apply(c.puts, c.tonight, c.match);
  // skatergrade() gives 0 for a fact whose predicate is empty, which is how the "never" cases for
  // facts 39, 50 and 70 pass without a call.
  EXPECT_EQ(skatergrade(c.fact), c.grade);
}

// Offsets: line + 2 x field (GP 0, G 1, A 2, PTS 3, PM 4, PPG 5, SHG 6,
// GWG 7, GTG 8, SOG 9, PIM 10).
constexpr int T(int f) { return kTeamReg + 2 * f; }
// Playoff line with the team. A line holds 11 fields of 2 bytes, 22 in all, while the career
// record's lines start 24 bytes apart, so a field number above 11 would land in the next line:
// T(12) is the same offset as TP(0), 92.
constexpr int TP(int f) { return kTeamPO + 2 * f; }
// Regular-season career line, for example C(1) = 20 + 2 = 22 for goals.
constexpr int C(int f) { return kCareerReg + 2 * f; }
// Playoff career line, for example CP(1) = 44 + 2 = 46 for goals.
constexpr int CP(int f) { return kCareerPO + 2 * f; }
// Offset within the season record, not the career record, so it belongs with 's'. L(1) is 6, and a
// 'c' write there would hit the bytes that hold the team.
constexpr int L(int f) { return kSeasonReg + 2 * f; }
// Playoff half of the season record; like L(), it goes with 's'.
constexpr int LP(int f) { return kSeasonPO + 2 * f; }
// Line of the player's last game, kept in the career record and so written with 'c'.
constexpr int LG(int f) { return kLastGame + 2 * f; }
// The go-ahead flag opens the game-winning facts and the tying flag the game-tying ones. They do
// not stand in for each other: career_gwg_without_flag sets kTying and fact 12 stays 0.
constexpr uint32_t kAhead = kPGSGoAheadGoal, kTying = kPGSTyingGoal;
// A power play in an exhibition game; the power-play and short-handed grades below need no league
// game.
const Match kPP{true, 0, false, false};
const Match kPPpo{true, 0, false, true};
// Period 2 is the third period, late enough for the go-ahead and tying facts. The same record in
// period 1 grades 0.
const Match kLate{false, 2, false, false};
const Match kLatePo{false, 2, false, true};
// A regular-season league game, needed by the milestone facts and by much of the commentary.
const Match kLeague{false, 0, true, false};
const Match kPo{false, 0, false, true};

// Fact 0 takes two goals or three points: a goal and an assist make two points and grade 0, while
// a goal and two assists grade 2. Fact 1 needs the third goal.
INSTANTIATE_TEST_SUITE_P(
    Tonight, SkaterGrades,
    ::testing::Values(GradeCase{"two_goals", 0, {}, {2}, {}, 2}, GradeCase{"goal_and_assist", 0, {}, {1, 1}, {}, 0},
                      GradeCase{"three_points", 0, {}, {1, 2}, {}, 2}, GradeCase{"hat_trick", 1, {}, {3}, {}, 2},
                      GradeCase{"two_goals_no_hat_trick", 1, {}, {2}, {}, 0}),
    stcasename<GradeCase>);

// Facts 2 to 22, mostly in pairs on either side of a limit. The comparisons are strict: 31 team
// points grade 2 and 30 grade 1, 101 career points grade 1 and 100 grade 0. A team line equal to
// the league line gives 0, whatever its size: 10 goals in both stay at 0 despite 40 points. Ratios
// are worked from two fields: 5 goals on 20 shots (25%) grade 2, 5 on 40 (12.5%) grade 1. Playoff
// cases fill the playoff line, which has lower limits, such as 11 team points for grade 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, SkaterGrades,
    ::testing::Values(
        GradeCase{"team_goals_equal_league_never", 2, {{'c', T(1), 10}, {'c', T(3), 40}, {'s', L(1), 10}}, {}, {}, 0},
        GradeCase{"team_points_31", 2, {{'c', T(1), 10}, {'c', T(3), 31}, {'s', L(1), 12}}, {}, {}, 2},
        GradeCase{"team_points_30", 2, {{'c', T(1), 10}, {'c', T(3), 30}, {'s', L(1), 12}}, {}, {}, 1},
        GradeCase{"team_playoff_points_11", 2, {{'c', TP(1), 3}, {'c', TP(3), 11}}, {}, kPo, 2},
        GradeCase{"career_goals_251", 3, {{'c', C(1), 251}}, {}, {}, 2},
        GradeCase{"career_points_501", 3, {{'c', C(3), 501}}, {}, {}, 2},
        GradeCase{"career_points_101", 3, {{'c', C(3), 101}}, {}, {}, 1},
        GradeCase{"career_points_100", 3, {{'c', C(3), 100}}, {}, {}, 0},
        GradeCase{"career_playoff_goals_21", 3, {{'c', CP(1), 21}}, {}, kPo, 2},
        GradeCase{"career_playoff_points_11", 3, {{'c', CP(3), 11}}, {}, kPo, 1},
        GradeCase{"league_points_above_games", 4, {{'s', L(3), 11}, {'s', L(0), 10}}, {}, {}, 2},
        GradeCase{"league_points_equal_games", 4, {{'s', L(3), 10}, {'s', L(0), 10}}, {}, {}, 1},
        GradeCase{"league_playoff_points_above_half", 4, {{'s', LP(3), 3}, {'s', LP(0), 5}}, {}, kPo, 2},
        GradeCase{"league_playoff_no_games", 4, {{'s', LP(3), 3}}, {}, kPo, 0},
        GradeCase{"team_pp_needs_power_play", 5, {{'c', T(5), 21}, {'s', L(5), 22}}, {}, {}, 0},
        GradeCase{"team_pp_21", 5, {{'c', T(5), 21}, {'s', L(5), 22}}, {}, kPP, 2},
        GradeCase{"team_pp_3", 5, {{'c', T(5), 3}, {'s', L(5), 4}}, {}, kPP, 1},
        GradeCase{"team_pp_playoffs_6", 5, {{'c', TP(5), 6}}, {}, kPPpo, 2},
        GradeCase{"league_pp_share", 7, {{'s', L(5), 2}, {'s', L(1), 15}}, {}, kPP, 2},
        GradeCase{"league_pp_small_share", 7, {{'s', L(5), 2}, {'s', L(1), 20}}, {}, kPP, 1},
        GradeCase{"league_pp_playoffs", 7, {{'s', LP(5), 1}, {'s', LP(1), 30}}, {}, kPPpo, 2},
        GradeCase{"team_sh_6", 8, {{'c', T(6), 6}}, {}, kPP, 2},
        GradeCase{"team_sh_2", 8, {{'c', T(6), 2}}, {}, kPP, 1},
        GradeCase{"career_sh_11", 9, {{'c', C(6), 11}}, {}, kPP, 2},
        GradeCase{"career_sh_4", 9, {{'c', C(6), 4}}, {}, kPP, 1},
        GradeCase{"career_sh_3", 9, {{'c', C(6), 3}}, {}, kPP, 0},
        GradeCase{"career_sh_playoffs_1", 9, {{'c', CP(6), 1}}, {}, kPPpo, 2},
        GradeCase{"league_sh_4", 10, {{'s', L(6), 4}}, {}, kPP, 2},
        GradeCase{"league_sh_no_power_play", 10, {{'s', L(6), 4}}, {}, {}, 0},
        GradeCase{"team_gwg_late_ahead", 11, {{'c', T(7), 2}, {'s', L(7), 3}}, {0, 0, 0, 0, 0, kAhead}, kLate, 2},
        GradeCase{"team_gwg_second_period", 11, {{'c', T(7), 2}, {'s', L(7), 3}}, {0, 0, 0, 0, 0, kAhead}, {false, 1}, 0},
        GradeCase{"career_gwg_above_20_per_game", 12, {{'c', C(7), 21}, {'c', C(0), 1}}, {0, 0, 0, 0, 0, kAhead}, kLate, 2},
        GradeCase{"career_gwg_11", 12, {{'c', C(7), 11}, {'c', C(0), 5}}, {0, 0, 0, 0, 0, kAhead}, kLate, 1},
        GradeCase{"career_gwg_without_flag", 12, {{'c', C(7), 21}}, {0, 0, 0, 0, 0, kTying}, kLate, 0},
        GradeCase{"career_gwg_playoffs", 12, {{'c', CP(7), 1}}, {0, 0, 0, 0, 0, kAhead}, kLatePo, 2},
        GradeCase{"league_gwg_4_overtime", 13, {{'s', L(7), 4}}, {0, 0, 0, 0, 0, kAhead}, {false, 3}, 2},
        GradeCase{"career_gtg_tying", 15, {{'c', C(8), 11}, {'c', C(0), 5}}, {0, 0, 0, 0, 0, kTying}, kLate, 1},
        GradeCase{"league_gtg_playoffs", 16, {{'s', LP(8), 1}}, {0, 0, 0, 0, 0, kTying}, kLatePo, 2},
        GradeCase{"team_no_shots", 17, {{'c', T(1), 5}}, {}, {}, 0},
        GradeCase{"team_sharp_shooter", 17, {{'c', T(1), 5}, {'c', T(9), 20}, {'s', L(9), 30}}, {}, {}, 2},
        GradeCase{"team_shooter", 17, {{'c', T(1), 5}, {'c', T(9), 40}, {'s', L(9), 30}}, {}, {}, 1},
        GradeCase{"team_shots_equal_league", 17, {{'c', T(1), 5}, {'c', T(9), 20}, {'s', L(9), 20}}, {}, {}, 0},
        GradeCase{"career_shooter_50", 18, {{'c', C(1), 5}, {'c', C(9), 50}}, {}, {}, 0},
        GradeCase{"league_pim_ten_times", 22, {{'s', L(10), 1}, {'s', L(0), 4}}, {}, {}, 1},
        GradeCase{"league_pim_17_in_4", 22, {{'s', L(10), 17}, {'s', L(0), 4}}, {}, {}, 2},
        GradeCase{"career_pim_9_in_4", 21, {{'c', C(10), 9}, {'c', C(0), 4}}, {}, {}, 1},
        GradeCase{"team_pim_equal_league", 20, {{'c', T(10), 40}, {'s', L(10), 40}}, {}, {}, 0}),
    stcasename<GradeCase>);

// Milestones add tonight to the stored total and must hit the number exactly: 99 + 1 goals is 100
// and grades 2, 99 + 2 steps over it and grades 0. Rank rows use the field order of T(), from 160
// for the regular season, 184 for the playoffs and 208 for the team, so playoff assists are at 184
// + 2 x 2 = 188. A stored rank of 0 is a real rank (team_rank_goals), so it is the season value of
// 0 that silences rank_goals_no_goals. A best game of 2 | (1 << 8) is 2 + 1 = 3 points.
INSTANTIATE_TEST_SUITE_P(
    Records, SkaterGrades,
    ::testing::Values(
        GradeCase{"last_game_goal_and_assist", 23, {{'c', LG(1), 1}, {'c', LG(2), 1}}, {}, {}, 2},
        GradeCase{"last_game_goal_and_plus", 23, {{'c', LG(1), 1}, {'c', LG(4), 2}}, {}, {}, 0},
        GradeCase{"goal_100_tonight", 24, {{'c', C(1), 99}}, {1}, kLeague, 2},
        GradeCase{"goal_101_tonight", 24, {{'c', C(1), 99}}, {2}, kLeague, 0},
        GradeCase{"goal_100_exhibition", 24, {{'c', C(1), 99}}, {1}, {}, 0},
        GradeCase{"no_goals_no_milestone", 24, {}, {}, kLeague, 0},
        GradeCase{"points_200", 26, {{'c', C(3), 197}}, {2, 1}, kLeague, 2},
        GradeCase{"pim_500", 27, {{'c', C(10), 495}}, {0, 0, 5}, kLeague, 2},
        GradeCase{"sh_50", 29, {{'c', C(6), 49}}, {1, 0, 0, 0, 1}, kLeague, 2},
        GradeCase{"game_100", 30, {{'c', C(0), 99}}, {}, kLeague, 2},
        GradeCase{"hat_trick_chance", 31, {{'c', 144, 35000}}, {2}, {}, 2},
        GradeCase{"hat_trick_day_none", 31, {{'c', 144, -1}}, {2}, {}, 0},
        GradeCase{"go_ahead_last_gwg", 32, {{'c', 282, 35000}}, {1, 0, 0, 0, 0, kAhead}, {}, 2},
        GradeCase{"five_goals_record", 33, {{'c', 148, 4 << 8}, {'c', 146, 35000}}, {5}, {}, 2},
        GradeCase{"five_goals_record_not_reached", 33, {{'c', 148, 5 << 8}, {'c', 146, 35000}}, {4}, {}, 0},
        GradeCase{"best_game_matched", 34, {{'c', 150, 2 | (1 << 8)}, {'c', 152, 35000}}, {1, 2}, {}, 2},
        GradeCase{"best_game_not_matched", 34, {{'c', 150, 2 | (1 << 8)}, {'c', 152, 35000}}, {1, 1}, {}, 0},
        GradeCase{"multi_point_games", 35, {{'c', 154, 3 << 8}}, {1, 1}, {}, 2},
        GradeCase{"two_goal_games", 36, {{'c', 156, 4}}, {2}, {}, 2},
        GradeCase{"hat_tricks", 37, {{'c', 156, 1 << 8}}, {3}, {}, 2},
        GradeCase{"four_goal_games", 38, {{'c', 158, 1}}, {4}, {}, 2},
        GradeCase{"rank_goals_3", 40, {{'c', 162, 3}, {'s', L(1), 5}}, {}, {}, 2},
        GradeCase{"rank_goals_10", 40, {{'c', 162, 10}, {'s', L(1), 5}}, {}, {}, 0},
        GradeCase{"rank_goals_no_goals", 40, {{'c', 162, 0}}, {}, {}, 0},
        GradeCase{"rank_playoff_assists", 41, {{'c', 188, 2}, {'s', LP(2), 4}}, {}, kPo, 2},
        GradeCase{"rank_pim", 44, {{'c', 180, 1}, {'s', L(10), 9}}, {}, {}, 2},
        GradeCase{"rank_ppg_needs_power_play", 45, {{'c', 170, 1}, {'s', L(5), 3}}, {}, {}, 0},
        GradeCase{"rank_ppg_power_play", 45, {{'c', 170, 1}, {'s', L(5), 3}}, {}, kPP, 2},
        GradeCase{"rank_games_never", 39, {{'s', L(0), 10}}, {}, {}, 0},
        GradeCase{"team_rank_goals", 51, {{'c', 210, 0}, {'s', L(1), 5}}, {}, {}, 1},
        GradeCase{"team_rank_shg_needs_power_play", 57, {{'c', 220, 0}, {'s', L(6), 2}}, {}, {}, 0},
        GradeCase{"team_rank_games_never", 50, {{'s', L(0), 10}}, {}, {}, 0},
        GradeCase{"first_goal", 61, {{'c', C(1), 5}, {'c', CP(1), 4}, {'c', 256, 35000}}, {1}, {}, 1},
        GradeCase{"first_goal_ten_career", 61, {{'c', C(1), 6}, {'c', CP(1), 4}, {'c', 256, 35000}}, {1}, {}, 0},
        GradeCase{"goal_streak_5", 62, {{'c', 258, 5}}, {}, {}, 2},
        GradeCase{"goal_streak_3", 62, {{'c', 258, 3}}, {}, {}, 1},
        GradeCase{"goal_streak_2", 62, {{'c', 258, 2}}, {}, {}, 0},
        GradeCase{"games_101", 65, {{'c', 264, 101}}, {}, {}, 2},
        GradeCase{"games_51", 65, {{'c', 264, 51}}, {}, {}, 1},
        GradeCase{"games_50", 65, {{'c', 264, 50}}, {}, {}, 0},
        GradeCase{"home_points", 66, {{'c', 274, 1}}, {}, {}, 1},
        GradeCase{"road_points", 67, {{'c', 280, 1}}, {}, {}, 1},
        GradeCase{"fastest_99", 68, {{'c', 290, 99}}, {}, {}, 1},
        GradeCase{"fastest_100", 68, {{'c', 290, 100}}, {}, {}, 0},
        GradeCase{"award_bits", 69, {{'c', 296, 0x400}}, {}, {}, 1},
        GradeCase{"acquisition_never", 70, {{'c', 4, 3}, {'c', 8, 1}}, {}, {}, 0}),
    stcasename<GradeCase>);

// ---- emitters -----------------------------------------------------------------------------------

struct EmitCase {
  const char* name;
  // Index into stskateremitters. The emitter is called whatever the fact's grade, so facts 39 and
  // 70, which have no predicate, can be tested here too.
  int fact;
  std::vector<Put> puts;
  Tonight tonight;
  Match match;
  // The full expected token: its kind, side and slot, then the values. written() stops at the
  // first marker, so a missing or an extra word fails the comparison as well.
  std::vector<int32_t> words;
  // An empty list means that the emitter stays silent even with colour on.
  std::vector<std::string> posts;  // with colour commentary on
};
void PrintTo(const EmitCase& c, std::ostream* os) { *os << c.name; }

class SkaterTokens : public SkaterTest, public ::testing::WithParamInterface<EmitCase> {};

// Emits each fact twice, first with colour off and then on. The words must be the same both times,
// so commentary can only add posts and never change the card.
TEST_P(SkaterTokens, WordsAndCommentary) {
  const EmitCase& c = GetParam();
  apply(c.puts, c.tonight, c.match);
  // Has to follow apply(), which may write offset 6 itself. Only the low byte is replaced, so the
  // 3 that the acquisition case puts in byte 7 survives. The 7 is the last word of many expected
  // tokens.
  put8(&career(0, 0), 6, 7);  // the team byte
  // Today's date for the facts that report a day. It appears as the last word of those tokens and
  // sets the gap in days: a goal on day 980 is 20 days old, one on day 998 is 2 days old.
  game->game.day = 1000;
  EXPECT_EQ(skateremit(c.fact), c.words);
  // posts() also empties the recorded list, so the check after the second pass sees that pass
  // alone.
  EXPECT_TRUE(posts().empty()) << "no commentary without colour";
  gSettings.colour = 1;
  // skateremit() sets the slot back to the marker first, so these words cannot be left over from
  // the first pass.
  EXPECT_EQ(skateremit(c.fact), c.words);
  EXPECT_EQ(posts(), c.posts);
}

// A milestone token holds totals with tonight included: 99 goals and 300 games become 100 and 301.
// Commentary can depend on the match as well as the record: league_scoring_no_games_class_8 posts
// in a league game, while the same record in an exhibition posts nothing and turns the word before
// the team byte from 0 to 1. The last-winner posts differ by age, class 1 for 20 days and class 8
// for 2. Of several award bits the lowest is reported, so 0x0C gives 2.
INSTANTIATE_TEST_SUITE_P(
    Families, SkaterTokens,
    ::testing::Values(
        EmitCase{"tonight", 0, {}, {2, 1, 0, 1, 0}, {}, {3, 0, 0, 2, 1, 1, 0}, {"PBPPost255 1 -1"}},
        EmitCase{"team_scoring_scope_0",
                 2,
                 {{'c', T(0), 20}, {'c', T(1), 10}, {'c', T(2), 5}, {'c', T(4), -3}},
                 {},
                 kLeague,
                 {22, 0, 0, 10, 5, 20, -3, 0, 0, 0, 0, 7},
                 {"PBPPost265 4 1 -1"}},
        EmitCase{"career_playoff_scoring_scope_1",
                 3,
                 {{'c', CP(0), 4}, {'c', CP(1), 4}},
                 {},
                 kPo,
                 {22, 0, 0, 4, 0, 4, 0, 0, 1, 1, 0, 7},
                 {"PBPPost265 1 1 -1"}},
        EmitCase{"league_scoring_no_games_class_8", 4, {{'s', L(1), 3}}, {}, kLeague,
                 {22, 0, 0, 3, 0, 0, 0, 0, 0, 2, 0, 7}, {"PBPPost265 8 1 -1"}},
        EmitCase{"exhibition_scoring_silent", 4, {{'s', L(1), 3}}, {}, {},
                 {22, 0, 0, 3, 0, 0, 0, 0, 0, 2, 1, 7}, {}},
        EmitCase{"power_play_scope_2", 7, {{'s', L(1), 9}, {'s', L(5), 4}}, {}, kLeague,
                 {23, 0, 0, 9, 4, 0, 0, 2, 0, 7}, {"PBPPost266 1 -1"}},
        EmitCase{"short_handed_scope_1", 9, {{'c', C(6), 12}}, {}, kLeague, {24, 0, 0, 12, 0, 0, 1, 0, 7},
                 {"PBPPost268 1 1 -1"}},
        EmitCase{"gwg_class_2", 12, {{'c', C(7), 3}, {'c', C(0), 100}}, {}, kLeague,
                 {25, 0, 0, 3, 0, 0, 1, 0, 7}, {"PBPPost270 2 1 -1"}},
        EmitCase{"gtg_no_games_class_4", 16, {{'s', L(8), 2}}, {}, kLeague, {26, 0, 0, 2, 0, 0, 2, 0, 7},
                 {"PBPPost270 4 1 -1"}},
        EmitCase{"team_shooting_cold_colour_only", 17, {{'c', T(1), 1}, {'c', T(9), 20}, {'c', T(0), 10}}, {}, {},
                 {27, 0, 0, 1, 20, 0, 1, 0, 0, 7}, {"PBPPost253 2 1 -1"}},
        EmitCase{"career_shooting_cold_needs_league", 18, {{'c', C(1), 1}, {'c', C(9), 20}, {'c', C(0), 10}}, {}, {},
                 {27, 0, 0, 1, 20, 0, 1, 1, 0, 7}, {}},
        EmitCase{"league_shooting_hot_class_1", 19, {{'s', L(1), 5}, {'s', L(9), 25}, {'s', L(0), 10}}, {}, kLeague,
                 {27, 0, 0, 5, 25, 0, 0, 2, 0, 7}, {"PBPPost249 1 -1"}},
        EmitCase{"career_shooting_hot_class_1_silent", 18, {{'c', C(1), 5}, {'c', C(9), 25}, {'c', C(0), 10}}, {},
                 kLeague, {27, 0, 0, 5, 25, 0, 0, 1, 0, 7}, {}},
        EmitCase{"pim_scope_0", 20, {{'c', T(10), 30}, {'c', T(0), 6}}, {}, kLeague, {28, 0, 0, 30, 6, 0, 0, 0, 0, 7}, {}},
        EmitCase{"last_game",
                 23,
                 {{'c', LG(1), 1}, {'c', LG(2), 2}, {'c', LG(10), 4}, {'c', LG(4), -1}, {'c', LG(5), 1}, {'c', 140, 998},
                  {'c', 142, 12}},
                 {},
                 {},
                 {29, 0, 0, 12, 1, 2, 4, -1, 0, 0, 1, 0, 0, 998, 1000},
                 {}},
        EmitCase{"goal_milestone", 24, {{'c', C(1), 99}, {'c', C(0), 300}}, {1}, kLeague, {30, 0, 0, 0, 100, 301},
                 {"PBPPost272 1"}},
        EmitCase{"games_milestone", 30, {{'c', C(0), 399}}, {}, kLeague, {30, 0, 0, 6, 400, 400}, {"PBPPost272 4"}},
        EmitCase{"last_hat_trick", 31, {{'c', 142, 9 << 8}, {'c', 144, 900}}, {}, {}, {31, 0, 0, 9, 900, 1000}, {}},
        EmitCase{"last_gwg_20_days_class_1", 32, {{'c', 282, 980}, {'c', 284, 5}}, {}, kLeague,
                 {32, 0, 0, 5, 980, 1000}, {"PBPPost276 1 1 -1"}},
        EmitCase{"last_gwg_2_days_class_8", 32, {{'c', 282, 998}}, {}, kLeague, {32, 0, 0, 0, 998, 1000},
                 {"PBPPost276 8 1 -1"}},
        EmitCase{"four_goal_record", 33, {{'c', 148, 3 | (5 << 8)}, {'c', 146, 700}}, {}, {},
                 {33, 0, 0, 0, 5, 3, 700, 1000}, {}},
        EmitCase{"best_game", 34, {{'c', 150, 2 | (3 << 8)}, {'c', 152, 800}, {'c', 154, 11}}, {}, {},
                 {33, 0, 0, 1, 5, 11, 800, 1000}, {}},
        EmitCase{"hat_trick_games", 37, {{'c', 156, 6 << 8}}, {}, {}, {34, 0, 0, 2, 6, 0}, {}},
        EmitCase{"rank_playoff_gtg", 48, {{'c', 184 + 16, 4}, {'s', LP(8), 2}, {'s', LP(0), 9}}, {}, {true, 0, true, true},
                 {35, 0, 0, 0, 1, 9, 4, 2, 9}, {"PBPPost247 1 1 -1"}},
        EmitCase{"team_rank_shots", 60, {{'c', 208 + 18, 1}, {'s', L(9), 40}, {'s', L(0), 9}}, {}, kLeague,
                 {35, 0, 0, 1, 0, 10, 1, 40, 9}, {"PBPPost253 1 1 -1"}},
        EmitCase{"rank_games_twice", 39, {{'s', L(0), 12}}, {}, {}, {35, 0, 0, 0, 0, 0, 0, 12, 12}, {}},
        EmitCase{"first_goal", 61, {{'c', 256, 950}}, {}, {}, {36, 0, 0, 950}, {}},
        EmitCase{"point_streak_twice", 64, {{'c', 262, 6}}, {}, {}, {37, 0, 0, 2, 6, 6, 0}, {}},
        EmitCase{"games_in_a_row", 65, {{'c', 264, 120}, {'c', 302, 300}}, {}, {}, {37, 0, 0, 3, 120, 300, 0},
                 {"PBPPost283"}},
        EmitCase{"road_split_class_2", 67, {{'c', 270, 1}, {'c', 272, 1}, {'c', 276, 3}, {'c', 278, 0}}, {}, kLeague,
                 {38, 0, 0, 1, 1, 1, 3, 0}, {"PBPPost295 2 1 -1"}},
        EmitCase{"fastest_goal", 68, {{'c', 288, 2}, {'c', 290, 14}}, {}, {}, {39, 0, 0, 2, 14}, {"PBPPost297 1"}},
        EmitCase{"awards_lowest_bit", 69, {{'c', 296, 0x0C}}, {}, {}, {40, 0, 0, 2}, {}},
        EmitCase{"awards_above_bit_9", 69, {{'c', 296, 0x400}}, {}, {}, {40, 0, 0, 10}, {}},
        EmitCase{"acquisition", 70, {{'c', 6, 7 | (3 << 8)}, {'c', 8, 11}, {'c', 10, 12}, {'c', 12, 13}, {'c', 14, 14}, {'c', 16, 15}},
                 {}, {}, {41, 0, 0, 11, 12, 13, 14, 15, 7 | (3 << 8)}, {}}),
    stcasename<EmitCase>);

// The emitter of fact 1 walks the event log and keeps the goals of one player, matched by side and
// slot together. Events hold the time left on the clock, while the token holds time played, so
// each value is turned round.
TEST_F(SkaterTest, GoalTimesComeFromThePlayersGoalsInTheLog) {
  game->game.rules = 1u << 16;  // 600-second periods
  GameEventLog& log = game->stats.eventlog;
  // Appends at log.count with no check against the capacity, which is fine for the four events
  // added here.
  const auto add = [&](int kind, int side, int player, int period, int minutes, int seconds) {
    GameEvent& e = log.events[log.count++];
    e.kind = static_cast<uint8_t>(kind);
    e.who.side = static_cast<uint8_t>(side);
    e.who.player = static_cast<uint8_t>(player);
    e.period = static_cast<uint8_t>(period);
    e.minutes = static_cast<uint8_t>(minutes);
    e.seconds = static_cast<uint8_t>(seconds);
  };
  // Same slot number but the away side, so a match on the slot alone would add a third time to the
  // token. The extra low bit in the kind does not stop an event being a goal, as the later goal
  // with 4 added shows.
  add(kEventGoal | 1, 1, 2, 0, 9, 0);    // the other side's slot 2
  add(kEventGoal, 0, 2, 0, 8, 20);       // 100 s into the first period
  // A penalty of the right player, which must be passed over by its kind.
  add(kEventPenalty, 0, 2, 0, 7, 0);
  add(kEventGoal | 4, 0, 2, 1, 0, 30);   // 570 s into the second
  // 8:20 left of 10:00 is 600 - 500 = 100 seconds. In the second period 0:30 left is 570 seconds,
  // and the period adds 1200 although periods last 600 here, so the word is 1200 + 570 = 1770. The
  // unused third time stays 0.
  EXPECT_EQ(skateremit(1, 0, 2), (std::vector<int32_t>{7, 0, 2, 100, 1770, 0}));
  // The records past the four added ones are zero and do not belong to slot 2, so the token keeps
  // its six words as long as the walk stays inside the log.
  log.count = 300;  // a count past the log's records is cut to its capacity
  EXPECT_EQ(skateremit(1, 0, 2).size(), 6u);
}

}  // namespace
