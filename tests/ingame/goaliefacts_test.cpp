// Goalie facts: grades from small record fixtures and the family tokens.
#include "st_fixture.h"

namespace {

// Checks each goalie fact three ways from one table row: the grade it earns, the token words it
// emits and the commentary lines it posts. A row pokes 16-bit values into the career or season
// record of side 0, slot 18, then fills tonight's line and the match clock. The single test body
// applies these in order, asks for the grade, turns colour commentary on, emits the fact and reads
// back the posts. Emission does not depend on the grade, so rows graded 0 still expect a full
// token. The four groups at the end supply the rows.
struct Put {
  char record;  // 'c' career, 's' season record of the home goalie (slot 18)
  int offset;
  // Written as 16 bits, so one entry can fill two neighbouring byte fields: 5 | (2 << 8) puts 5 in
  // the low byte and 2 in the high byte, which come out as the separate words 5 and 2 in the home
  // record token.
  int value;
};
// Rows fill this by position and leave the rest 0: {24, 3} is 24 shots and 3 goals against. A
// field inserted in the middle would silently shift the existing rows.
struct Tonight {
  int shotsagainst = 0, goalsagainst = 0, goals = 0, assists = 0, seconds = 0, finished = 0;
};
struct Clock {
  // Goes into the match's period count; 2 puts the clock in the third period and 3 in overtime.
  int logged = 0;
  int secondsleft = 600;
  bool league = false;
  // Enough on its own to make the game a league game, since the test calls league() when either
  // flag is set and passes this one as its argument.
  bool playoffs = false;
  int periodfield = 0;  // the rules word's period-length field (0: 300 s)
};

struct GoalieCase {
  const char* name;
  int fact;
  std::vector<Put> puts;
  Tonight tonight;
  Clock clock;
  int grade;
  // Starts with the token number, then side 0 and slot 18; the words after that depend on the
  // family.
  std::vector<int32_t> words;      // the fact's token
  std::vector<std::string> posts;  // with colour commentary on
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoalieCase; without it a failing row would be printed as raw bytes.
void PrintTo(const GoalieCase& c, std::ostream* os) { *os << c.name; }

class GoalieFacts : public STTest, public ::testing::WithParamInterface<GoalieCase> {};

TEST_P(GoalieFacts, GradeTokenAndCommentary) {
  const GoalieCase& c = GetParam();
  // The two records have different types, so one arm is cast to void* to give the conditional a
  // common pointer type.
  for (const Put& p : c.puts)
    put16(p.record == 'c' ? static_cast<void*>(&career(0, 18)) : &season(0, 18), p.offset, p.value);
  // Comes back as the closing 9 in the tokens numbered 41, 47, 48 and 49. It is written after the
  // row's own values, so a row cannot change it.
  put8(&career(0, 18), 6, 9);  // the team byte
  PlayerGameStats& e = line(0, 18);
  e.shotsagainst = static_cast<int16_t>(c.tonight.shotsagainst);
  e.goalsagainst = static_cast<uint8_t>(c.tonight.goalsagainst);
  // A goalie's goals are kept in the pim field of his line; first_goal_tonight relies on this to
  // get 2 where first_goal_earlier gets 1.
  e.pim = static_cast<uint8_t>(c.tonight.goals);
  e.goalieassists = static_cast<uint8_t>(c.tonight.assists);
  e.seconds = static_cast<int16_t>(c.tonight.seconds);
  e.goalie.played = static_cast<uint8_t>(c.tonight.finished);
  matchstate.periodcount = static_cast<int16_t>(c.clock.logged);
  matchstate.secondsleft = static_cast<int16_t>(c.clock.secondsleft);
  // Replaces the whole rules word, leaving its other bits 0. The field sets the period length from
  // which the time played is worked out: with 2 (1200 s), 150 s left in the third gives 2 x 1200 +
  // 1050 = 3450.
  game->game.rules = static_cast<uint32_t>(c.clock.periodfield) << 16;
  if (c.clock.league || c.clock.playoffs) league(c.clock.playoffs);
  // Fixed so that tokens carrying today's date can be spelled out, as in the 997, 1000 pair of
  // last_game_tie_and_win.
  game->game.day = 1000;
  EXPECT_EQ(goaliegrade(c.fact), c.grade);
  // Must be set before the emit, because the posts compared below come from that call.
  gSettings.colour = 1;
  EXPECT_EQ(goalieemit(c.fact), c.words);
  EXPECT_EQ(posts(), c.posts);
}

// Goalie line offsets: + 2 x field (GP 0, MIN 1, GAA 2, GA 3, SV 4, W 5,
// L 6, T 7, SA 8, G 9, A 10, PTS 11, PIM 12, count 13, SO 14).
constexpr int L(int f) { return kGoSeasonReg + 2 * f; }
constexpr int LP(int f) { return kGoSeasonPO + 2 * f; }
constexpr int C(int f) { return kGoCareerReg + 2 * f; }
// The team lines sit in the career record, so these offsets go with 'c', as do those of C and LG;
// L and LP go with 's'.
constexpr int T(int f) { return kGoTeamReg + 2 * f; }
constexpr int LG(int f) { return kGoLastGame + 2 * f; }
const Clock kLeague{0, 600, true, false};
const Clock kPo{0, 600, false, true};

// Pairs of rows pin the limits: 24 - 3 = 21 saves grade 2 but 20 grade 0, and a shutout counts
// with 299 s left in the third but not with 300, nor in overtime.
INSTANTIATE_TEST_SUITE_P(
    Tonight, GoalieFacts,
    ::testing::Values(
        GoalieCase{"saves_21", 0, {}, {24, 3}, {}, 2, {2, 0, 18, 3, 24}, {"PBPPost237 1 -1"}},
        GoalieCase{"saves_20", 0, {}, {23, 3}, {}, 0, {2, 0, 18, 3, 23}, {"PBPPost237 1 -1"}},
        // The time word is a time of the match (period x 1200 + seconds
        // played in it), as the card's time format reads it.
        GoalieCase{"shutout_late_third", 1, {}, {12, 0}, {2, 299}, 2, {6, 0, 18, 12, 2401}, {"PBPPost258 1 -1"}},
        GoalieCase{"shutout_late_third_of_20_minutes", 1, {}, {12, 0}, {2, 150, false, false, 2}, 2,
                   {6, 0, 18, 12, 3450}, {"PBPPost258 1 -1"}},
        GoalieCase{"shutout_late_third_of_10_minutes", 1, {}, {12, 0}, {2, 1, false, false, 1}, 2,
                   {6, 0, 18, 12, 2999}, {"PBPPost258 1 -1"}},
        GoalieCase{"shutout_overtime", 1, {}, {12, 0}, {3, 100}, 0, {6, 0, 18, 12, 3800}, {"PBPPost258 1 -1"}},
        GoalieCase{"shutout_300_left", 1, {}, {12, 0}, {2, 300}, 0, {6, 0, 18, 12, 2400}, {"PBPPost258 1 -1"}}),
    stcasename<GoalieCase>);

// Season saves are judged per game: 54 - 1 = 53 over 2 games grades 2, 44 - 2 = 42 over 2 grades
// 1. Shutouts are weighed against games played, and the row with no games covers a zero divisor.
// Rows outside a league game expect no post.
INSTANTIATE_TEST_SUITE_P(
    Season, GoalieFacts,
    ::testing::Values(
        GoalieCase{"vitals_always",
                   2,
                   {{'s', L(0), 10}, {'s', L(1), 600}, {'s', L(3), 25}, {'s', L(2), 250}, {'s', L(4), 905},
                    {'s', L(5), 6}, {'s', L(6), 3}, {'s', L(7), 1}},
                   {},
                   {},
                   1,
                   {42, 0, 18, 600, 10, 25, 250, 905, 6, 3, 1, 0, 0, 1},
                   {}},
        GoalieCase{"season_saves_26_a_game", 3, {{'s', L(0), 2}, {'s', L(8), 54}, {'s', L(3), 1}}, {}, kLeague, 2,
                   {43, 0, 18, 53, 2, 0, 0, 0}, {}},
        GoalieCase{"season_saves_21_a_game", 3, {{'s', L(0), 2}, {'s', L(8), 44}, {'s', L(3), 2}}, {}, kLeague, 1,
                   {43, 0, 18, 42, 2, 0, 0, 0}, {}},
        GoalieCase{"scorer", 4, {{'s', L(9), 1}}, {}, kLeague, 2, {44, 0, 18, 1, 0, 0, 0, 0}, {"PBPPost239"}},
        GoalieCase{"playmaker", 4, {{'s', LP(10), 5}}, {}, kPo, 1, {44, 0, 18, 0, 5, 0, 1, 0}, {"PBPPost239"}},
        GoalieCase{"goon", 5, {{'s', L(12), 11}}, {}, {}, 2, {45, 0, 18, 11, 0, 0, 1}, {}},
        GoalieCase{"shutouts_rare", 6, {{'s', L(14), 1}, {'s', L(0), 20}}, {}, kLeague, 1, {46, 0, 18, 1, 20, 0, 0, 0},
                   {"PBPPost241 2"}},
        GoalieCase{"shutouts_often", 6, {{'s', L(14), 3}, {'s', L(0), 20}}, {}, kLeague, 2, {46, 0, 18, 3, 20, 0, 0, 0},
                   {"PBPPost241 1"}},
        GoalieCase{"shutouts_no_games", 6, {{'s', L(14), 2}}, {}, kLeague, 2, {46, 0, 18, 2, 0, 0, 0, 0},
                   {"PBPPost241 2"}}),
    stcasename<GoalieCase>);

// The same fact is asked about career, team and league, told apart in the token by 1, 0 and 2. The
// save percentage grade does not rest on the stored percentage: the playoff row leaves that at 0
// and still expects 1 from 44 shots and 2 against, while its token carries the stored 0. An
// average of 0 grades 0 although it lies below both bounds.
INSTANTIATE_TEST_SUITE_P(
    Focus, GoalieFacts,
    ::testing::Values(
        // The average's bounds are kept as 2500 and 4000.
        GoalieCase{"career_gaa_2499", 7, {{'c', C(2), 2499}, {'c', C(0), 40}}, {}, kLeague, 2,
                   {47, 0, 18, 2499, 40, 1, 0, 0, 0, 9}, {"PBPPost250 1 1 -1"}},
        GoalieCase{"career_gaa_3999", 7, {{'c', C(2), 3999}}, {}, {}, 1, {47, 0, 18, 3999, 0, 1, 0, 1, 0, 9}, {}},
        GoalieCase{"career_gaa_zero", 7, {}, {}, {}, 0, {47, 0, 18, 0, 0, 1, 0, 1, 0, 9}, {}},
        GoalieCase{"team_gaa_never", 8, {{'c', T(2), 150}}, {}, kLeague, 0, {47, 0, 18, 150, 0, 0, 0, 0, 0, 9},
                   {"PBPPost250 2 1 -1"}},
        GoalieCase{"league_gaa_4000", 9, {{'s', L(2), 4000}}, {}, {}, 0, {47, 0, 18, 4000, 0, 2, 0, 1, 0, 9}, {}},
        GoalieCase{"career_record_class_4", 10, {{'c', C(5), 10}, {'c', C(6), 2}, {'c', C(7), 1}, {'c', C(0), 13}}, {},
                   kLeague, 1, {48, 0, 18, 10, 2, 1, 13, 1, 0, 0, 0, 9}, {"PBPPost245 4 1 -1"}},
        GoalieCase{"league_record_losses_only", 12, {{'s', L(6), 3}}, {}, kLeague, 1,
                   {48, 0, 18, 0, 3, 0, 0, 2, 0, 0, 0, 9}, {"PBPPost245 2 1 -1"}},
        GoalieCase{"league_record_ties_only", 12, {{'s', L(7), 3}}, {}, {}, 0, {48, 0, 18, 0, 0, 3, 0, 2, 0, 1, 0, 9}, {}},
        GoalieCase{"team_record_never", 11, {{'c', T(5), 4}}, {}, kLeague, 0, {48, 0, 18, 4, 0, 0, 0, 0, 0, 0, 0, 9},
                   {"PBPPost245 4 1 -1"}},
        GoalieCase{"career_save_pct_no_shots", 13, {{'c', C(0), 30}}, {}, {}, 0, {49, 0, 18, 0, 30, 1, 0, 1, 0, 9}, {}},
        GoalieCase{"career_save_pct", 13, {{'c', C(0), 2}, {'c', C(8), 60}, {'c', C(3), 5}, {'c', C(4), 917}}, {},
                   kLeague, 2, {49, 0, 18, 917, 2, 1, 0, 0, 0, 9}, {"PBPPost237 1 -1"}},
        GoalieCase{"league_save_pct_playoffs", 15, {{'s', LP(0), 2}, {'s', LP(8), 44}, {'s', LP(3), 2}}, {}, kPo, 1,
                   {49, 0, 18, 0, 2, 2, 0, 0, 1, 9}, {"PBPPost237 1 -1"}}),
    stcasename<GoalieCase>);

// Dates, streaks and split records are poked at plain career offsets. A last game with neither win
// nor tie marked reads as a loss, and -1 at offset 180 means there was no earlier shutout. The
// road rows fill the home bytes at 336 as well as the road bytes at 340, but the token carries
// just the road pair.
INSTANTIATE_TEST_SUITE_P(
    Records, GoalieFacts,
    ::testing::Values(
        // A tie shows as a tie even when the line also records a win.
        GoalieCase{"last_game_tie_and_win", 16,
                   {{'c', LG(0), 1}, {'c', LG(5), 1}, {'c', LG(7), 1}, {'c', LG(3), 2}, {'c', LG(8), 30}, {'c', 324, 997}},
                   {}, kLeague, 2, {50, 0, 18, 2, 2, 30, 0, 997, 1000}, {"PBPPost232 8 1 -1"}},
        GoalieCase{"last_game_loss", 16, {{'c', LG(0), 1}}, {}, kLeague, 2, {50, 0, 18, 1, 0, 0, 0, 0, 1000},
                   {"PBPPost232 2 1 -1"}},
        GoalieCase{"last_shutout_third_period", 17, {{'c', 180, 900}, {'c', 182, 3 << 8}, {'c', 184, 14}}, {}, {2, 500, true},
                   2, {51, 0, 18, 900, 1000, 14, 3}, {"PBPPost234 1 1 -1"}},
        GoalieCase{"last_shutout_none", 17, {{'c', 180, -1}}, {}, {2, 500}, 0, {51, 0, 18, -1, 1000, 0, 0}, {}},
        GoalieCase{"winning_streak", 18, {{'c', 188, 3}}, {}, {}, 2, {52, 0, 18, 0, 3, 3}, {}},
        GoalieCase{"losing_streak_2", 19, {{'c', 190, 2}}, {}, {}, 0, {52, 0, 18, 1, 2, 2}, {}},
        GoalieCase{"third_streak_7", 20, {{'c', 192, 7}}, {}, {}, 2, {52, 0, 18, 3, 7, 7}, {}},
        GoalieCase{"top_ten_never", 23, {{'c', C(2), 220}}, {}, {}, 0, {53, 0, 18, 2, 0, 220, 0, 0, 1}, {}},
        GoalieCase{"first_goal_tonight", 28, {{'c', 326, 990}}, {0, 0, 1}, {}, 2, {54, 0, 18, 0, 990, 1000}, {}},
        GoalieCase{"first_goal_earlier", 28, {{'c', 326, 990}}, {}, {}, 1, {54, 0, 18, 0, 990, 1000}, {}},
        GoalieCase{"first_assist_none_tonight", 29, {{'c', 328, 990}}, {}, {}, 0, {54, 0, 18, 1, 990, 1000}, {}},
        GoalieCase{"first_shutout", 30, {{'c', 330, 990}}, {}, {}, 2, {54, 0, 18, 2, 990, 1000}, {}},
        GoalieCase{"relief_five_against", 31, {{'c', 332, 2}}, {30, 5}, {}, 2, {55, 0, 18, 0, 2, 0}, {}},
        GoalieCase{"not_finished", 32, {{'c', 332, 4 << 8}}, {0, 0, 0, 0, 0, 0}, {}, 2, {55, 0, 18, 1, 4, 0}, {}},
        GoalieCase{"finished", 32, {{'c', 332, 4 << 8}}, {0, 0, 0, 0, 0, 1}, {}, 0, {55, 0, 18, 1, 4, 0}, {}},
        GoalieCase{"other_games_long_night", 33, {{'c', 334, 1}}, {0, 0, 0, 0, 3501}, {}, 2, {55, 0, 18, 2, 1, 0}, {}},
        GoalieCase{"home_record_class_4", 34, {{'c', 336, 5 | (2 << 8)}}, {}, kLeague, 2, {56, 0, 18, 0, 5, 2, 0, 0, 0},
                   {"PBPPost230 4 1 -1"}},
        GoalieCase{"road_record_class_8", 35, {{'c', 336, 2 | (1 << 8)}, {'c', 340, 5 | (2 << 8)}}, {}, kLeague, 2,
                   {56, 0, 18, 1, 5, 2, 0, 0, 0}, {"PBPPost230 8 1 -1"}},
        GoalieCase{"road_record_class_32", 35, {{'c', 336, 1 | (3 << 8)}, {'c', 340, 1 | (3 << 8)}}, {}, kLeague, 2,
                   {56, 0, 18, 1, 1, 3, 0, 0, 0}, {"PBPPost230 32 1 -1"}},
        GoalieCase{"acquisition_never", 36, {{'c', 8, 5}}, {}, {}, 0, {41, 0, 18, 5, 0, 0, 0, 0, 9}, {}}),
    stcasename<GoalieCase>);

}  // namespace
