// Stat cards: the descriptor table and the texts its kinds draw, every
// builder's card record, the frames' rules (mask, number box), the
// fallback, the penalty shooter's card, hostile token words, and that every
// text a card can reach exists in the four string files.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "test_paths.h"
#include "arena/hud.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "mkdata/shape_writer.h"
#include "statcard_fixture.h"
#include "fixtures/string_tables.h"

namespace {

using cardtest::CardTest;
using cardtest::drawn;

// ---- the descriptor table ----------------------------------------------------------------

TEST(CardTable, HoldsTheNineteenKindsInTheStoredLayout) {
  std::vector<int> kinds;
  for (const OVCardDescriptor& d : OVCardDescriptors()) kinds.push_back(d.kind);
  // Comparing whole lists pins the order and the count as well as the members, so a row added,
  // dropped or moved fails here.
  EXPECT_EQ(kinds, (std::vector<int>{2, 3, 6, 7, 22, 23, 24, 25, 26, 27, 28, 42, 43, 44, 45, 46, 47, 48, 49}));
  // Kind 42 byte for byte: S; R, C, Q, U; columns; texts; pairs; formats.
  const auto* d = reinterpret_cast<const uint8_t*>(OVCardDescriptorOf(42));
  ASSERT_NE(d, nullptr);
  // The record is compared as raw bytes, so padding between its fields would fail the test. The
  // seven single bytes are followed by the texts at offset 7, the pairs at 31 and the formats at
  // 43.
  const uint8_t head[7] = {42, 2, 12, 1, 255, 13, 3};
  EXPECT_EQ(std::memcmp(d, head, 7), 0);
  // Six numbers of four bytes each, in the byte order of the machine.
  const int32_t texts[6] = {86, 87, 88, 89, 90, 91};
  EXPECT_EQ(std::memcmp(d + 7, texts, 24), 0);
  // Two token word indices for each of the six texts, with 255 where there is no second word. With
  // the token of the goalie_vitals case below, word 4 gives "25 GP", word 6 "2.45 GAA", words 8
  // and 9 begin "14-8-3", and words 5, 7 and 3 give "60 GA", "91.5% SV" and "1500 min".
  const uint8_t pairs[12] = {4, 255, 6, 255, 8, 9, 5, 255, 7, 255, 3, 255};
  EXPECT_EQ(std::memcmp(d + 31, pairs, 12), 0);
  // One format for each text, in the same order: 0 prints the number as it is, 7 turns 245 into
  // 2.45, 3 turns 915 into 91.5%, and 4 makes the dashed record.
  const uint8_t formats[6] = {0, 7, 4, 0, 3, 0};
  EXPECT_EQ(std::memcmp(d + 43, formats, 6), 0);
  // Texts beyond the last listed are text 63 without values.
  const OVCardDescriptor* k24 = OVCardDescriptorOf(24);
  ASSERT_NE(k24, nullptr);
  for (int i = 1; i < 6; ++i) {
    int32_t n = 0;
    // Copied out with memcpy because the texts start at offset 7 of the record and so need not be
    // aligned for an int32_t.
    std::memcpy(&n, &k24->text[i], 4);
    EXPECT_EQ(n, 63) << i;
    EXPECT_EQ(k24->pair[i][0], kOVNoWord);
  }
  // Kind 4 makes a card through a builder of its own, so having no descriptor is not the same as
  // having no card.
  EXPECT_EQ(OVCardDescriptorOf(4), nullptr);
}

TEST(CardTable, TextNumberTableAndKindNames) {
  // A number may stand at two indices, such as 226 at 16 and at 31, so a text number does not lead
  // back to a single index.
  const int32_t want[57] = {188, 189, 190, 179, 180, 181, 182, 183, 184, 214, 215, 216, 217, 218, 219,
                            220, 226, 227, 228, 230, 229, 231, 232, 233, 234, 235, 236, 237, 238, 581,
                            582, 226, 227, 228, 230, 232, 233, 229, 231, 234, 235, 237, 236, 238, 582,
                            581, 84,  579, 263, 487, 265, 264, 260, 261, 258, 259, 580};
  for (int i = 0; i < 57; ++i) EXPECT_EQ(OVCardTextT(i), want[i]) << i;
  // Both ends are checked: just below and just above the table the answer is -1, and for the names
  // further down it is an empty string.
  EXPECT_EQ(OVCardTextT(-1), -1);
  EXPECT_EQ(OVCardTextT(57), -1);
  EXPECT_STREQ(OVStatKindName(0), "ST_Tonight_Powerplay");
  // The exclamation marks belong to the stored name and have to stay, since the name is compared
  // character for character.
  EXPECT_STREQ(OVStatKindName(8), "!!!!!!ST_Replay_Of_Goal_Summary!!!!!!!");
  EXPECT_STREQ(OVStatKindName(56), "ST_Goalie_HomeRoad_Record");
  EXPECT_STREQ(OVStatKindName(57), "");
  EXPECT_STREQ(OVStatKindName(-1), "");
  // These eight have no builder and get the fallback card. The count after it shows that the other
  // 49 kinds have one, a number that EveryKindSurvivesHostileWords relies on.
  for (int kind : {1, 5, 8, 15, 17, 40, 41, 53}) EXPECT_FALSE(OVCardHasBuilder(kind)) << kind;
  int with = 0;
  for (int kind = 0; kind < 57; ++kind) with += OVCardHasBuilder(kind) ? 1 : 0;
  EXPECT_EQ(with, 57 - 8);
}

// ---- texts ------------------------------------------------------------------------------------

TEST_F(CardTest, NameNumberPictureTimeAndDateTexts) {
  // First name, last name and position letter, with the names in capitals. OVFullName() leaves out
  // the position, and OVLastName() keeps the name as it is stored.
  EXPECT_EQ(OVCardName(0, 2), "CID COLE - R");
  EXPECT_EQ(OVCardName(1, 18), "TIM TODD - G");
  EXPECT_EQ(OVFullName(1, 19), "VAL VALE");
  EXPECT_EQ(OVLastName(0, 3), "Dunn");
  // By the fixture's rule slot 2 wears 2 * 2 + 3 = 7.
  EXPECT_EQ(OVShirtNumber(0, 2), 7);
  // A skater's picture is the number of his side. A goalie's is 100 + 2 * side + (slot - 18), so
  // the away goalie in slot 19 has 100 + 2 + 1 = 103.
  EXPECT_EQ(OVCardPicture(0, 2), 0);
  EXPECT_EQ(OVCardPicture(1, 7), 1);
  EXPECT_EQ(OVCardPicture(0, 18), 100);
  EXPECT_EQ(OVCardPicture(0, 19), 101);
  EXPECT_EQ(OVCardPicture(1, 18), 102);
  EXPECT_EQ(OVCardPicture(1, 19), 103);
  EXPECT_EQ(OVTimeText(605), "10:05");
  EXPECT_EQ(OVDateText(35832), "February 7th, 1998");
  // A day that cannot be shown gives an empty text, both below the range and at 65535.
  EXPECT_EQ(OVDateText(-1), "");
  EXPECT_EQ(OVDateText(65535), "");
  // Capitals of a-z only: a Latin-1 letter stays as it is.
  cardtest::setname(game()->game.side[0].player[2].lastName, 16, "C\xf6le");
  EXPECT_EQ(OVCardName(0, 2), "CID C\xf6LE - R");
  // A bad side or slot names nobody.
  EXPECT_EQ(OVCardName(2, 2), "");
  // Slot 20 is the first past the dressed players. A name then comes back empty, a shirt number as
  // 0 and a picture as -1.
  EXPECT_EQ(OVCardName(0, 20), "");
  EXPECT_EQ(OVShirtNumber(-1, 2), 0);
  EXPECT_EQ(OVCardPicture(0, 20), -1);
  // The fixed team texts of the team card.
  game()->game.side[1].team = 26;
  EXPECT_EQ(OVTeamCardText(1), "EASTERN");
  game()->game.side[1].team = 27;
  EXPECT_EQ(OVTeamCardText(1), "WESTERN");
  game()->game.side[1].team = 42;
  EXPECT_EQ(OVTeamCardText(1), "RUSSIA");
  // The home side keeps its own name, so the fixed texts depend on the team number of the side
  // asked for.
  EXPECT_EQ(OVTeamCardText(0), "Harbour Ravens");
}

// ---- descriptor kinds: the texts drawn ---------------------------------------------------------

struct Drawn {
  // The position must match exactly, since at() compares both coordinates for equality.
  int32_t x, y;
  const char* text;
};
struct DescriptorCase {
  const char* name;
  // Copied to the token from word 0, so the first value is the kind. Words that are not listed
  // stay 0.
  std::vector<int32_t> words;
  // The texts to look for, not a complete list: a text drawn at a position that is not named here
  // goes unnoticed.
  std::vector<Drawn> texts;
};

class Descriptors : public CardTest, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(Descriptors, DrawTheirSubtitleAndTexts) {
  const DescriptorCase& c = GetParam();
  StatToken t{};
  for (size_t i = 0; i < c.words.size(); ++i) t.words[i] = c.words[i];
  WIND* w = draw(t);
  ASSERT_NE(w, nullptr);
  for (const Drawn& d : c.texts) EXPECT_EQ(at(d.x, d.y), d.text) << "at " << d.x << ", " << d.y;
  freewindow(w);
}

// Player frame without a mask: title (124, 20), subtitle (104, 49), lines
// (104, 73) and (104, 97); two columns at x 228 and 388, three at 188, 308
// and 428 (labels y 62, values y 84).
INSTANTIATE_TEST_SUITE_P(
    Kinds, Descriptors,
    ::testing::Values(
        DescriptorCase{"saves_tonight", {2, 0, 2, 3, 31},
                       {{124, 20, "CID COLE - R"}, {86, 18, "7"}, {104, 49, "Tonight"}, {228, 62, "Shots"},
                        {388, 62, "Goals against"}, {228, 84, "31"}, {388, 84, "3"}}},
        DescriptorCase{"scoring_two_values", {3, 0, 2, 2, 1, 1, 0},
                       {{104, 73, "2 goals, 1 assists"}, {104, 97, "1 on the power play, 0 short-handed"}}},
        DescriptorCase{"shutout_time_of_match", {6, 0, 2, 25, 2530},
                       {{104, 73, "25 saves"}, {104, 97, "Shutout alive at 2:10 of period 3"}}},
        // The goalie's shutout token in the third of three 20-minute periods
        // with 2:30 left writes 2 x 1200 + 1050 seconds.
        DescriptorCase{"shutout_late_in_twenty_minutes", {6, 0, 2, 30, 3450},
                       {{104, 73, "30 saves"}, {104, 97, "Shutout alive at 17:30 of period 3"}}},
        DescriptorCase{"hat_trick_three_times", {7, 0, 2, 130, 1325, 3000},
                       {{188, 62, "Goal 1"}, {308, 62, "Goal 2"}, {428, 62, "Goal 3"},
                        {188, 84, "2:10 P1"}, {308, 84, "2:05 P2"}, {428, 84, "10:00 P3"}}},
        DescriptorCase{"career_sum_of_two", {22, 0, 2, 10, 15, 40, 5, 0, 0, 1, 0, 3},
                       {{104, 49, "Career"}, {228, 62, "25 points"}, {388, 62, "10 G, 15 A"},
                        {228, 84, "40 games"}, {388, 84, "5 plus/minus"}}},
        DescriptorCase{"career_playoffs", {22, 0, 2, 10, 15, 40, 5, 0, 1, 1, 0, 3}, {{104, 49, "Career playoffs"}}},
        DescriptorCase{"league_exhibition_playoffs", {22, 0, 2, 1, 1, 1, 1, 0, 1, 2, 1, 3},
                       {{104, 49, "Last playoffs"}}},
        DescriptorCase{"league_season_percentage", {23, 0, 2, 10, 4, 0, 0, 2, 0, 3},
                       {{104, 49, "This season"}, {188, 62, "PP goals"}, {308, 62, "Goals"},
                        {428, 62, "Share on PP"}, {188, 84, "4"}, {308, 84, "10"}, {428, 84, "40.00%"}}},
        DescriptorCase{"percentage_of_nothing_stays_empty", {23, 0, 2, 0, 0, 0, 0, 2, 0, 3},
                       {{188, 84, "0"}, {428, 84, ""}}},
        DescriptorCase{"no_power_play_goals_is_zero_percent", {23, 0, 2, 5, 0, 0, 0, 2, 0, 3}, {{428, 84, "0.00%"}}},
        DescriptorCase{"team_played_for_playoffs", {24, 0, 2, 3, 0, 1, 0, 0, 7},
                       {{104, 49, "Playoffs with Place 7"}, {104, 73, "3 short-handed goals"}, {104, 97, " "}}},
        DescriptorCase{"own_team_place", {25, 1, 2, 4, 0, 0, 0, 0, -1},
                       {{124, 20, "CAL CRANE - R"}, {104, 49, "With Place 1"}, {104, 73, "4 game-winning goals"}}},
        DescriptorCase{"no_subtitle", {26, 0, 2, 1, 0, 0, 0, 0, 200},
                       {{104, 49, ""}, {104, 73, "1 game-tying goals"}}},
        DescriptorCase{"goalie_vitals", {42, 0, 18, 1500, 25, 60, 245, 915, 14, 8, 3, 0, 0, 0},
                       {{124, 20, "TOVE SAND - G"}, {86, 18, "39"}, {104, 49, "This season"},
                        {188, 62, "25 GP"}, {308, 62, "2.45 GAA"}, {428, 62, "14-8-3"},
                        {188, 84, "60 GA"}, {308, 84, "91.5% SV"}, {428, 84, "1500 min"}}},
        DescriptorCase{"saves_a_game", {43, 0, 18, 610, 20, 0, 1, 0},
                       {{104, 49, "These playoffs"}, {188, 84, "20"}, {308, 84, "610"}, {428, 84, "30.50"}}},
        DescriptorCase{"saves_no_games", {43, 0, 18, 610, 0, 0, 1, 0}, {{428, 84, ""}}},
        DescriptorCase{"goals_against_average", {47, 0, 19, 245, 30, 0, 0, 1, 0, 9},
                       {{124, 20, "ULF TARN - G"}, {104, 49, "With Place 9"}, {228, 84, "30"}, {388, 84, "2.45"}}},
        DescriptorCase{"save_percentage_tenths", {49, 0, 19, 915, 30, 2, 0, 1, 0, 9},
                       {{104, 49, "Last season"}, {228, 62, "Games"}, {388, 62, "Save %"}, {388, 84, "91.5"}}},
        DescriptorCase{"shutouts_playoffs", {46, 0, 18, 4, 30, 0, 0, 1},
                       {{104, 49, "These playoffs"}, {228, 84, "30"}, {388, 84, "4"}}},
        DescriptorCase{"percentage_in_64_bits", {27, 0, 2, INT32_MIN, -1, 0, 0, 2, 0, 0},
                       {{104, 49, "This season"}, {188, 84, "-2147483648"}, {308, 84, "-1"},
                        {428, 84, "214748364800.00%"}}}),
    [](const ::testing::TestParamInfo<DescriptorCase>& i) { return std::string(i.param.name); });

// ---- builder kinds: the card records ---------------------------------------------------------

struct BuilderCase {
  const char* name;
  std::vector<int32_t> words;
  // Null means that the title is not checked.
  const char* title;
  const char* subtitle;
  // A null entry stands for an empty text and is still checked. On a card with columns the first
  // three are the labels and the last three the values, so a card of two columns leaves the third
  // and sixth empty.
  std::array<const char*, 6> texts;
  int32_t columns = 0;
  // 0 is a card of plain lines; 2 and 3 are the column layouts.
  int32_t picture = 0;
  int32_t number = -1;  // -1: not checked
  bool shootout = false;
};

class Builders : public CardTest, public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(Builders, MakeTheirCard) {
  const BuilderCase& c = GetParam();
  // Set before the card is built, because in a shootout the builder of kind 4 leaves the lines for
  // the assists and the time empty.
  if (c.shootout) playsettings.currentmode = kModeShootout;
  StatToken t{};
  for (size_t i = 0; i < c.words.size(); ++i) t.words[i] = c.words[i];
  const OVCard card = OVBuildCard(t);
  // Guarded because the comparison would otherwise be made with a null pointer.
  if (c.title != nullptr) {
    EXPECT_EQ(card.title, c.title);
  }
  EXPECT_EQ(card.subtitle, c.subtitle);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(card.texts[i], c.texts[i] ? c.texts[i] : "") << "text " << i;
  EXPECT_EQ(card.columns, c.columns);
  // The expected picture serves two fields: the picture on a player frame and the side on a team
  // frame, where -1 stands for both sides. A fallback card is compared with neither.
  if (card.frame == OVFrame::kPlayer) {
    EXPECT_EQ(card.picture, c.picture);
  }
  if (card.frame == OVFrame::kTeam) {
    EXPECT_EQ(card.teamside, c.picture);
  }
  if (c.number >= 0) {
    EXPECT_EQ(card.number, c.number);
  }
}

constexpr const char* kDay = "February 7th, 1998";  // day 35832

// Kind 4 holds the time left: 1190 of 1200 seconds give "0:10". In kind 9 a later bit replaces the
// text of an earlier one, so 1 is a minor, 5 a major and 7 a double minor, while 16 beside a minor
// adds a second line. Kind 20 counts ranks from 0, so 2 is "3rd", and holds the goals let in: 9 on
// 40 leaves 31 of 40, and 77.5 is cut to 77%. Rates are held between 0 and 100, as 3 of 2 and -10
// of 40 show.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Builders,
    ::testing::Values(
        BuilderCase{"k0_capped_at_100", {0, 0, 1, 3, 2, 0, 0}, "Power play tonight", "", {"3 of 2 (100%)"}, 0, 0},
        BuilderCase{"k0_away_no_chances", {0, 1, 0, 0, 0}, "Power play tonight", "", {}, 0, 1},
        BuilderCase{"k4_two_assists", {4, 0, 2, 3, 5, 0, 1, 600, 2, 2, 12}, "CID COLE - R",
                    "Power-play goal (12)", {"Assists: Dunn, Frost", "10:00"}, 0, 0, 7},
        BuilderCase{"k4_one_assist", {4, 0, 2, 3, -1, 0, 2, 1190, 2, 2, 3}, nullptr, "Short-handed goal (3)",
                    {"Assist: Dunn", "0:10"}},
        BuilderCase{"k4_unassisted", {4, 0, 2, -1, -1, 0, 0, 0, 2, 2, 1}, nullptr, "Goal (1)",
                    {"Unassisted", "20:00"}},
        BuilderCase{"k4_shootout_lines_empty", {4, 0, 2, 3, 5, 0, 1, 600, 2, 2, 12}, nullptr,
                    "Power-play goal (12)", {}, 0, 0, -1, true},
        BuilderCase{"k9_minor", {9, 0, 2, 0, 14, 1}, nullptr, "Harbour Ravens", {"Tripping (minor)"}},
        BuilderCase{"k9_major_replaces_minor", {9, 0, 2, 0, 15, 5}, nullptr, "Harbour Ravens", {"Hooking (major)"}},
        BuilderCase{"k9_double_minor_bit_comes_last", {9, 0, 2, 0, 15, 7}, nullptr, "Harbour Ravens",
                    {"Hooking (double minor)"}},
        BuilderCase{"k9_misconduct_alone", {9, 0, 2, 0, 14, 16}, nullptr, "Harbour Ravens",
                    {"Tripping (misconduct)"}},
        BuilderCase{"k9_minor_and_misconduct", {9, 0, 2, 0, 14, 17}, nullptr, "Harbour Ravens",
                    {"Tripping (minor)", "Plus a misconduct"}},
        BuilderCase{"k10_injury", {10, 1, 0, 3}, "DOT DRAKE - D", "Northfield Elks", {"Injured on the play"}, 0, 1},
        BuilderCase{"k11_season", {11, 0, 1, 10, 5, 2, 8, 7, 4, 0, 0}, "Head to head", "This season",
                    {"Harbour Ravens Regular season 10-5-2", "Northfield Elks Regular season 8-7-4"}, 0, 0, 0},
        BuilderCase{"k11_lead_after_one_exhibition", {11, 0, 1, 3, 0, 1, 0, 4, 1, 4, 1}, "Head to head",
                    "Last season",
                    {"Harbour Ravens Leading after one 3-0-1", "Northfield Elks Trailing after one 0-4-1"}},
        BuilderCase{"k12_at_home", {12, 1, 9, 6, 3, 13, 0}, "Northfield Elks", "Record: At home",
                    {"Wins", "Losses", "Ties", "9", "6", "3"}, 3, 1, 0},
        BuilderCase{"k13_weekday", {13, 0, 4, 2, 1, 0, 0, 9}, "Harbour Ravens", "Record: Sundays",
                    {"Wins", "Losses", "Ties", "4", "2", "1"}, 3, 0},
        // 18 and 19 wins are counts, not the goalies' roster slots: the
        // picture stays the side's logo.
        BuilderCase{"k13_eighteen_wins_home", {13, 0, 18, 2, 1, 0, 0, 9}, "Harbour Ravens", "Record: Sundays",
                    {"Wins", "Losses", "Ties", "18", "2", "1"}, 3, 0},
        BuilderCase{"k13_nineteen_wins_away", {13, 1, 19, 2, 1, 0, 0, 9}, "Northfield Elks", "Record: Sundays",
                    {"Wins", "Losses", "Ties", "19", "2", "1"}, 3, 1},
        BuilderCase{"k14_last_ten", {14, 0, 200, 150, 2, 0}, "Harbour Ravens", "Goals: Last ten games",
                    {"Goals for", "Goals against", "", "200", "150"}, 2, 0},
        BuilderCase{"k16_streak", {16, 1, 0, 7, 11}, "Northfield Elks", "Winning streak",
                    {"This season", "Longest", "", "7", "11"}, 2, 1},
        BuilderCase{"k18_score_record", {18, 0, 11, 2}, "Harbour Ravens", "Scoring record",
                    {"Harbour Ravens: 11 goals in a game, 2 times"}},
        BuilderCase{"k19_recap", {19, 1, 4, 3, 5, 2, 35832}, "Northfield Elks", "Recap: Last overtime",
                    {"Against Place 4", "Played February 7th, 1998"}, 0, 1},
        BuilderCase{"k20_away_on_the_power_play", {20, 1, 0, 5, 20, 0, 2, 0, 9, 40, 0}, "Power play",
                    "Penalty kill",
                    {"5 of 20 (25%)", "3rd in the league", "31 of 40 (77%)", "1st in the league"}, 0, -1},
        BuilderCase{"k20_home_halves_swapped", {20, 0, 1, 5, 20, 0, 2, 0, 9, 40, 0}, "Penalty kill", "Power play",
                    {"31 of 40 (77%)", "1st in the league", "5 of 20 (25%)", "3rd in the league"}, 0, -1},
        BuilderCase{"k20_kill_rate_floor_and_no_rank", {20, 1, 0, 0, 0, 0, 26, 0, 50, 40, 30}, "Power play",
                    "Penalty kill", {"", "", "-10 of 40 (0%)", ""}, 0, -1},
        BuilderCase{"k21_team_hat_trick", {21, 0, 6, 35832}, "Harbour Ravens", "Last hat trick",
                    {"February 7th, 1998 against Place 6"}},
        BuilderCase{"k29_fewer_than_three", {29, 0, 2, 6, 2, 0, 0, 1, 0, 0, 0, 0, 0, 35832}, nullptr,
                    "Last game: February 7th, 1998", {"Goals", "+/-", "", "2", "1", ""}, 2},
        BuilderCase{"k29_first_three_in_order", {29, 0, 2, 6, 2, 3, 0, 1, 1, 0, 1, 0, 0, 35832}, nullptr,
                    "Last game: February 7th, 1998", {"GWG", "PP", "Goals", "1", "1", "2"}, 3},
        BuilderCase{"k30_goals", {30, 0, 2, 0, 100, 250}, nullptr, "Milestone", {"100 career goals in 250 games"}},
        BuilderCase{"k30_games", {30, 0, 2, 6, 500, 500}, nullptr, "Milestone", {"Career game number 500"}},
        BuilderCase{"k31_player_hat_trick", {31, 0, 2, 7, 35832}, nullptr, "Last hat trick",
                    {"February 7th, 1998 against Place 7"}},
        BuilderCase{"k32_game_winner", {32, 0, 2, 7, 35832}, nullptr, "Last game-winning goal",
                    {"February 7th, 1998 against Place 7"}},
        BuilderCase{"k33_goals", {33, 0, 2, 0, 4, 3, 35832}, nullptr, "Personal best",
                    {"4 goals in a game, February 7th, 1998"}},
        BuilderCase{"k33_points", {33, 0, 2, 1, 5, 3, 35832}, nullptr, "Personal best", {"5 points"}},
        BuilderCase{"k34_hat_tricks", {34, 0, 2, 2, 3}, nullptr, "Career", {"3 hat tricks"}},
        BuilderCase{"k35_team", {35, 0, 2, 1, 0, 2, 4, 31, 60}, nullptr, "Season leaders",
                    {"5th on the Harbour Ravens", "31 Assists"}},
        BuilderCase{"k35_league_playoffs", {35, 0, 2, 0, 1, 10, 0, 9, 60}, nullptr, "Playoff leaders",
                    {"1st in the league", "9 Shots"}},
        BuilderCase{"k36_first_goal", {36, 0, 2, 35832}, nullptr, "First career goal", {"Scored February 7th, 1998"}},
        BuilderCase{"k37_point_streak", {37, 0, 2, 2, 6}, nullptr, "This season", {"6-game point streak"}},
        BuilderCase{"k38_home_road", {38, 0, 2, 0, 5, 7, 2, 3}, nullptr, "This season",
                    {"Home: 12 points (5 G, 7 A)", "Road: 5 points (2 G, 3 A)"}},
        BuilderCase{"k39_fastest", {39, 0, 2, 35832, 9}, nullptr, "Fastest goal",
                    {"9 seconds into the game, February 7th, 1998"}},
        BuilderCase{"k50_goalie_last_game", {50, 0, 18, 1, 3, 28, 0, 35832}, "TOVE SAND - G", "Last game: a loss",
                    {"3 goals on 28 shots", "Played February 7th, 1998"}, 0, 100, 39},
        BuilderCase{"k51_last_shutout", {51, 1, 19, 35832, 0, 3, 30}, "VAL VALE - G", "Last shutout",
                    {"February 7th, 1998", "30 saves against Place 3"}, 0, 103, 41},
        BuilderCase{"k52_streak", {52, 0, 18, 3, 8}, nullptr, "This season", {"8 straight starts"}, 0, 0},
        BuilderCase{"k54_first_assist", {54, 1, 18, 1, 35832}, nullptr, "Northfield Elks",
                    {"First career assist: February 7th, 1998"}, 0, 102},
        BuilderCase{"k55_relief", {55, 0, 18, 2, 4}, nullptr, "This season", {"4 games in relief"}, 0, 0},
        BuilderCase{"k56_home", {56, 0, 18, 0, 5, 3, 1, 0}, nullptr, "This season at home",
                    {"Wins", "Losses", "Ties", "5", "3", "1"}, 3, 100},
        BuilderCase{"k56_road", {56, 0, 18, 1, 5, 3, 1, 0}, nullptr, "This season on the road",
                    {"Wins", "Losses", "Ties", "5", "3", "1"}, 3, 100},
        BuilderCase{"k56_last_season_home", {56, 0, 18, 0, 5, 3, 1, 1}, nullptr, "Last season at home",
                    {"Wins", "Losses", "Ties", "5", "3", "1"}, 3, 100},
        BuilderCase{"k56_last_season_road", {56, 0, 18, 1, 5, 3, 1, 1}, nullptr, "Last season on the road",
                    {"Wins", "Losses", "Ties", "5", "3", "1"}, 3, 100}),
    [](const ::testing::TestParamInfo<BuilderCase>& i) { return std::string(i.param.name); });

// Token words out of range: the card is made with the text (or picture)
// left empty.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, Builders,
    ::testing::Values(
        BuilderCase{"penalty_name_past_the_table", {9, 0, 2, 0, 500, 1}, nullptr, "Harbour Ravens", {" (minor)"}},
        BuilderCase{"penalty_name_below_the_table", {9, 0, 2, 0, 13, 1}, nullptr, "Harbour Ravens", {" (minor)"}},
        BuilderCase{"side_outside", {10, 7, 0, 3}, "", "", {"Injured on the play"}, 0, -1, 0},
        BuilderCase{"roster_index_outside", {4, 0, 25, 30, -1, 0, 0, 0, 0, 0, 1}, "", "Goal (1)",
                    {"Assist: ", "20:00"}, 0, 0, 0},
        BuilderCase{"situation_table_index", {11, 0, 1, 1, 2, 3, 4, 5, 6, 99, 0}, "Head to head", "This season",
                    {"Harbour Ravens  1-2-3", "Northfield Elks  4-5-6"}},
        BuilderCase{"month_table_index", {13, 0, 4, 2, 1, 0, 0, -3}, "Harbour Ravens", "Record: ",
                    {"Wins", "Losses", "Ties", "4", "2", "1"}, 3, 0},
        BuilderCase{"goals_mode", {14, 0, 2, 1, 7, 0}, "Harbour Ravens", "Goals: ",
                    {"Goals for", "Goals against", "", "2", "1"}, 2, 0},
        BuilderCase{"streak_text", {16, 0, 4, 7, 11}, "Harbour Ravens", "", {"This season", "Longest", "", "7", "11"},
                    2, 0},
        BuilderCase{"recap_text_zero", {19, 0, 300, 0, 5, 2, 70000}, "Harbour Ravens", "Recap: ",
                    {"Against ", "Played "}},
        BuilderCase{"milestone_text", {30, 0, 2, 9, 100, 250}, nullptr, "Milestone", {"100 career  in 250 games"}},
        BuilderCase{"good_games_text", {34, 0, 2, 4, 3}, nullptr, "Career", {""}},
        BuilderCase{"rank_and_category", {35, 0, 2, 0, 0, 50, 31, 9, 60}, nullptr, "Season leaders",
                    {" in the league", "9 "}},
        BuilderCase{"goalie_streak_text", {52, 0, 18, -1, 8}, nullptr, "This season", {""}, 0, 0},
        BuilderCase{"date_and_place", {51, 0, 18, -5, 0, 999, 30}, nullptr, "Last shutout", {"", "30 saves against "},
                    0, 100},
        BuilderCase{"unknown_kind", {99, 0, 2}, "", "", {}, 0, -1}),
    [](const ::testing::TestParamInfo<BuilderCase>& i) { return std::string(i.param.name); });

// ---- frames ---------------------------------------------------------------------------------

// A 90-pixel-wide mask of colour 10 for the home goalie in slot 18.
std::vector<uint8_t>& maskfile() {
  // Static because homemask() is a plain function without access to the fixture, and because the
  // shape pointer it returns points into these bytes. The file must not be replaced while a card
  // is being drawn.
  static std::vector<uint8_t> file;
  return file;
}
const uint8_t* homemask(int side, int goalie) {
  // The goalie is counted from 0, so 0 is slot 18 and 1 would be slot 19. Null means no mask, and
  // the card then shows the side's logo.
  if (side != 0 || goalie != 0) return nullptr;
  return getshape(maskfile().data(), 0);
}

TEST_F(CardTest, AGoalieShowsHisMaskAndTheTextAreaMovesByItsWidthMinus68) {
  mkdata::MkShape m;
  m.tag = "MASK";
  m.width = 90;
  m.height = 108;
  // One byte for each pixel, 90 * 108 of them, all of one colour so that a single pixel can tell
  // the mask from the logo.
  m.rows.assign(90 * 108, 10);
  const std::vector<mkdata::MkShape> shapes = {m};
  maskfile() = mkdata::mk_shape_file(shapes);
  const StatToken t = token({3, 0, 18, 1, 2, 0, 0});
  // Without the mask: the logo, text area at l = 0.
  WIND* w = draw(t);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(at(124, 20), "TOVE SAND - G");
  EXPECT_EQ(at(104, 49), "Tonight");
  EXPECT_EQ(at(86, 18), "39");
  EXPECT_EQ(at(104, 73), "1 goals, 2 assists");
  setwindow(w);
  // The point (80, 50) lies inside the 90 pixels the mask will cover. Checking it here first shows
  // that the logo does not have colour 10 there by chance.
  EXPECT_NE(getpixel(80, 50), 10u);
  releasewindow();
  freewindow(w);
  // With it: l = 90 - 68 = 22.
  OVSetMaskSource(homemask);
  w = draw(t);
  ASSERT_NE(w, nullptr);
  // The title, subtitle, number and lines all move by the same 22 pixels: 124 becomes 146, 104
  // becomes 126 and 86 becomes 108.
  EXPECT_EQ(at(146, 20), "TOVE SAND - G");
  EXPECT_EQ(at(126, 49), "Tonight");
  EXPECT_EQ(at(108, 18), "39");
  EXPECT_EQ(at(126, 73), "1 goals, 2 assists");
  // draw() emptied the list first, so this shows that the title left its old place and was not
  // drawn twice.
  EXPECT_EQ(at(124, 20), "<none>");
  setwindow(w);
  EXPECT_EQ(getpixel(80, 50), 10u);
  releasewindow();
  freewindow(w);
  // The away goalie has no mask loaded: his logo, l = 0.
  w = draw(token({3, 1, 18, 1, 2, 0, 0}));
  EXPECT_EQ(at(124, 20), "TIM TODD - G");
  freewindow(w);
}

TEST_F(CardTest, ShirtNumberZeroHasNoNumberBox) {
  // Slot 4 is the fixture's player with number 0. The card is otherwise the same as the one for
  // slot 2 below.
  WIND* w = draw(token({36, 0, 4, 35832}));
  ASSERT_NE(w, nullptr);
  // The number is left out altogether, not drawn as "0" or as an empty text.
  EXPECT_EQ(at(86, 18), "<none>");
  setwindow(w);
  // The light panel starts right of the picture: row 18 is one colour
  // at x 75 and x 540.
  const uint32_t light = getpixel(540, 18);
  EXPECT_EQ(getpixel(75, 18), light);
  releasewindow();
  freewindow(w);
  w = draw(token({36, 0, 2, 35832}));
  EXPECT_EQ(at(86, 18), "7");
  setwindow(w);
  // With a number, x 75 falls inside the box and differs from the panel, while x 115 is already to
  // the right of it. The light colour still comes from the first window, so the panel must be the
  // same on both cards.
  EXPECT_NE(getpixel(75, 18), getpixel(540, 18));
  EXPECT_EQ(getpixel(115, 18), light);
  releasewindow();
  freewindow(w);
}

TEST_F(CardTest, TeamFramesForOneSideAndForBoth) {
  // Word 1 picks the away side. A frame for one side draws its texts at x 78, and the unused
  // second line is still drawn, as an empty text.
  WIND* w = draw(token({0, 1, 0, 2, 8}));
  EXPECT_EQ(at(78, 4), "Northfield Elks");
  EXPECT_EQ(at(78, 38), "Power play tonight");
  EXPECT_EQ(at(78, 73), "2 of 8 (25%)");
  EXPECT_EQ(at(78, 97), "");
  freewindow(w);
  // The away side stands on the left and the home side at x 353, whoever has the power play. Here
  // it is the home side, so the left half is the penalty kill.
  w = draw(token({20, 0, 1, 5, 20, 0, 2, 0, 9, 40, 0}));
  EXPECT_EQ(at(78, 4), "Northfield Elks");
  EXPECT_EQ(at(353, 4), "Harbour Ravens");
  EXPECT_EQ(at(78, 38), "Penalty kill");
  EXPECT_EQ(at(353, 38), "Power play");
  EXPECT_EQ(at(78, 73), "31 of 40 (77%)");
  EXPECT_EQ(at(353, 97), "3rd in the league");
  freewindow(w);
}

// ---- kind 19's fallback and status word -------------------------------------------------------

TEST_F(CardTest, AKindWithoutCardShowsItsNameAndSmallWords) {
  // The words 250, -1 and 200 lie outside the range that is shown, and 199 is its last value.
  WIND* w = draw(token({5, 0, 3, 250, -1, 199, 200}));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(at(0, 0), "ST_Ice_Time_Compare");
  EXPECT_EQ(drawn().front().flags, 16);
  // Word i stands at x = 20 * i, and a word that is left out leaves a gap: 199 is word 6 and stays
  // at x 120 - 20 = 100 as word 5.
  EXPECT_EQ(at(0, 30), "5");
  EXPECT_EQ(at(20, 30), "0");
  EXPECT_EQ(at(40, 30), "3");
  EXPECT_EQ(at(60, 30), "<none>");
  EXPECT_EQ(at(80, 30), "<none>");
  EXPECT_EQ(at(100, 30), "199");
  EXPECT_EQ(at(120, 30), "<none>");
  // Word 19, the last one, at 20 * 19. It was not given and is drawn as 0.
  EXPECT_EQ(at(380, 30), "0");
  // One text for the name and 20 - 3 = 17 for the words that are shown.
  EXPECT_EQ(drawn().size(), 1u + 17u);
  freewindow(w);
  // A kind outside 0-56 has no name.
  w = draw(token({77, 1}));
  EXPECT_EQ(at(0, 0), "");
  EXPECT_EQ(at(0, 30), "77");
  freewindow(w);
}

TEST_F(CardTest, NothingButShadowWhenTheStatusWordIsMinusOne) {
  // The words would make a good card of kind 3, so it is the -1 in subject that keeps it from
  // being drawn.
  WIND* w = draw(token({3, 0, 2, 1, 1, 0, 0}, -1));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(drawn().empty());
  // ASSERT stops at the first wrong pixel, where EXPECT could report up to 550 * 108 = 59400 of
  // them.
  for (int y = 0; y < 108; ++y)
    for (int x = 0; x < 550; ++x) ASSERT_EQ(pixel(w, x, y), kOVShadow) << x << ", " << y;
  freewindow(w);
}

TEST_F(CardTest, Kind19DrawsTheGameFlowsSlot) {
  // The token goes through the global slot here, not through draw(), so the list has to be emptied
  // by hand below.
  stattokenslot = token({10, 0, 0, 3});
  WIND* w = createwindowsimple(550, 108, 8, MEM_VMM);
  drawn().clear();
  OVDrawKind(w, 19, 0, 0);
  EXPECT_EQ(at(124, 20), "DAG DUNN - D");
  EXPECT_EQ(at(104, 73), "Injured on the play");
  freewindow(w);
  // Emptied again so that a later test does not find this token in the slot.
  stattokenslot = StatToken{};
}

// ---- the penalty shooter --------------------------------------------------------------------

class Shooter : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Objects 0 to 5 are the home side and 6 to 11 the away side. With slots 0 to 5 on both there
    // is no goalie on the ice until a test puts one there.
    for (int n = 0; n < 12; ++n) gameobjects[n].rosterslot = static_cast<uint8_t>(n % 6);
    matchstate.penshooteraway = 0;
    matchstate.penshooterslot = 2;
  }
  // Draws the shooter's card and returns its first line. The other texts stay in drawn(), so a
  // test can go on asking at() for the name, team and number after this call.
  std::string facing() {
    WIND* w = createwindowsimple(500, 108, 8, MEM_VMM);
    drawn().clear();
    OVDrawKind(w, 27, 0, 0);
    freewindow(w);
    return at(104, 73);
  }
};

TEST_F(Shooter, FacesTheOtherSidesGoalie) {
  // Object 8 belongs to the away side, the one a home shooter faces.
  gameobjects[8].rosterslot = 18;
  EXPECT_EQ(facing(), "Facing TIM TODD");
  EXPECT_EQ(at(124, 20), "CID COLE - R");
  EXPECT_EQ(at(104, 49), "Harbour Ravens");
  EXPECT_EQ(at(86, 18), "7");
}

TEST_F(Shooter, TheLaterOfTwoGoaliesOnTheIce) {
  // The objects are gone through in order and the last goalie found is named. Swapping the two
  // slots changes the answer, which shows that the place in the array decides and not the roster
  // slot.
  gameobjects[7].rosterslot = 19;
  gameobjects[10].rosterslot = 18;
  EXPECT_EQ(facing(), "Facing TIM TODD");
  gameobjects[7].rosterslot = 18;
  gameobjects[10].rosterslot = 19;
  EXPECT_EQ(facing(), "Facing VAL VALE");
}

TEST_F(Shooter, AnAwayShooterFacesTheHomeGoalie) {
  matchstate.penshooteraway = 1;
  matchstate.penshooterslot = 3;
  // Object 0 lies in the home half, which is searched when the shooter is from the away side.
  gameobjects[0].rosterslot = 19;
  EXPECT_EQ(facing(), "Facing ULF TARN");
  EXPECT_EQ(at(124, 20), "DOT DRAKE - D");
  EXPECT_EQ(at(104, 49), "Northfield Elks");
}

// The card is still drawn, with the fixed part of the line and no name after it.
TEST_F(Shooter, NoGoalieOnTheIceNamesNobody) { EXPECT_EQ(facing(), "Facing "); }

// ---- hostile words and reachable texts -----------------------------------------------------------

constexpr int32_t kHostile[] = {INT32_MIN, INT32_MIN + 1, -200, -1, 0, 1, 19, 20, 26, 255, 65535, 70000, INT32_MAX};

TEST_F(CardTest, EveryKindSurvivesHostileWords) {
  int made = 0;
  // Kinds from -3 to -1 and from 57 to 59 are included to show that they end in the fallback card.
  for (int kind = -3; kind < 60; ++kind) {
    // Starts at 1 because word 0 is the kind. One word at a time turns hostile while the others
    // stay small, so a failure points at a single word.
    for (int i = 1; i < 20; ++i) {
      for (int32_t v : kHostile) {
        StatToken t = token({kind, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        t.words[i] = v;
        const OVCard c = OVBuildCard(t);
        made += c.frame != OVFrame::kFallback ? 1 : 0;
      }
    }
  }
  // 49 kinds with a builder, 19 word positions and 13 hostile values. A good kind that fell back,
  // or a bad one that made a card, would change the sum.
  EXPECT_EQ(made, 49 * 19 * 13);
  // Drawn whole with every word at each end.
  for (int kind = -1; kind < 58; ++kind) {
    // The first part built records without painting them. This one also runs the painters, with
    // the side and the slot out of range together with the other words.
    for (int32_t v : {INT32_MIN, INT32_MAX}) {
      StatToken t{};
      t.words[0] = kind;
      for (int i = 1; i < 20; ++i) t.words[i] = v;
      WIND* w = draw(t);
      ASSERT_NE(w, nullptr);
      freewindow(w);
    }
  }
}

// Static because OVSetTextNumberWatch() takes a plain function. A set keeps one entry for a number
// however often the loops below ask for it.
std::set<int32_t>& reached() {
  static std::set<int32_t> numbers;
  return numbers;
}
void reach(int32_t n) { reached().insert(n); }

mkdata::StringSource source(const std::string& language) {
  mkdata::StringSource s;
  std::string error;
  // A failed read is reported here, and the source is returned as it stands; the lookups in the
  // test then fail on the missing numbers.
  EXPECT_TRUE(testutil::read_string_source("game-" + language + ".txt", s, &error)) << language << ": " << error;
  return s;
}

TEST_F(CardTest, EveryTextACardCanReachExistsInEveryLanguage) {
  reached().clear();
  OVSetTextNumberWatch(reach);
  std::vector<int32_t> values;
  // Reaches a little below 0 and well past the short tables, so that their first and last entries
  // are both asked for.
  for (int32_t v = -2; v <= 40; ++v) values.push_back(v);
  for (int32_t m = 0; m < 12; ++m) values.push_back(35832 + 30 * m);  // a day in every month
  for (int kind = 0; kind < 57; ++kind) {
    for (int i = 1; i < 20; ++i) {
      for (int32_t v : values) {
        // The rest of the words are all 0 in one round and all 1 in the other, which takes the
        // branches that depend on a second word both ways.
        for (int32_t base : {0, 1}) {
          StatToken t = token({kind, 0, 2});
          for (int j = 3; j < 20; ++j) t.words[j] = base;
          // Comes after the loop that fills in the base value, which would otherwise overwrite it.
          // For i of 1 or 2 it replaces the side or the slot.
          t.words[i] = v;
          // The card itself is not needed, as the watch collects the text numbers while it is
          // built.
          OVBuildCard(t);
        }
      }
    }
  }
  playsettings.currentmode = 0;
  // A goalie in all twelve places, so the shooter's card finds one to name whichever side is
  // shooting.
  for (int n = 0; n < 12; ++n) gameobjects[n].rosterslot = 18;
  WIND* w = createwindowsimple(500, 108, 8, MEM_VMM);
  OVDrawKind(w, 27, 0, 0);
  freewindow(w);
  // Taken off before the checks, so that texts they ask for themselves are not counted as reached
  // by a card.
  OVSetTextNumberWatch(nullptr);
  // Every number of the tables is among them.
  for (int i = 0; i < 57; ++i) EXPECT_TRUE(reached().count(OVCardTextT(i))) << "T " << i;
  // These ranges guard the loops above: if the chosen values stopped reaching part of a table, the
  // language check below would pass without having looked at it.
  for (int32_t n = 144; n <= 174; ++n) EXPECT_TRUE(reached().count(n)) << n;
  for (int32_t n = 179; n <= 190; ++n) EXPECT_TRUE(reached().count(n)) << n;
  for (int32_t n = 1; n <= 19; ++n) EXPECT_TRUE(reached().count(n)) << n;
  EXPECT_TRUE(reached().count(550));
  for (const std::string language : {"english", "swedish", "german", "finnish"}) {
    const mkdata::StringSource s = source(language);
    for (int32_t n : reached()) {
      // A number that cards can reach must also have its arguments declared, or its wording could
      // not be checked.
      ASSERT_NE(OVDeclaredArgs(n), nullptr) << n;
      // ASSERT, because at() on the next line throws for a number that the source does not hold. A
      // wording that does not match is an EXPECT, so the remaining texts are still checked.
      ASSERT_TRUE(s.count(n)) << language << " text " << n;
      EXPECT_TRUE(OVTextMatches(n, s.at(n))) << language << " text " << n << ": " << s.at(n);
    }
  }
}

}  // namespace
