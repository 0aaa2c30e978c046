// Standings order, the processed bitmaps and the bracket tables: plain
// functions over given values.
#include <gtest/gtest.h>

#include <vector>

#include "league/season.h"

namespace {

// Pins the league's ordering and bookkeeping rules with small hand-made values and no league file.
// Standings cases build team totals here and compare or sort them. Bitmap cases mark games in
// plain word arrays and read back exact bits, and the bracket case checks sums and counts over the
// constant tables.
db::TeamTotals totals(int games, int wins, int losses, int ties, int gf, int ga) {
  db::TeamTotals t{};
  t.games = static_cast<int16_t>(games);
  t.wins = static_cast<int16_t>(wins);
  t.losses = static_cast<int16_t>(losses);
  t.ties = static_cast<int16_t>(ties);
  t.goalsFor = static_cast<int16_t>(gf);
  t.goalsAgainst = static_cast<int16_t>(ga);
  return t;
}

TEST(Standings, KeysInOrder) {
  struct Case {
    const char* name;
    db::TeamTotals a;
    int slotA;
    db::TeamTotals b;
    int slotB;
    bool aFirst;
  };
  // Points are 2 x wins + ties, so the first row is 12 against 11 and goal difference does not
  // matter. Each later key decides only when those before it are equal: wins, goal difference,
  // fewer games, then the higher slot.
  const Case cases[] = {
      {"more_points", totals(10, 6, 4, 0, 30, 30), 0, totals(10, 5, 3, 1, 40, 20), 1, true},
      {"ties_count_one_point", totals(10, 4, 2, 4, 20, 20), 0, totals(10, 5, 4, 1, 30, 20), 1, true},
      {"equal_points_more_wins", totals(10, 5, 5, 0, 20, 30), 3, totals(10, 4, 4, 2, 30, 20), 2, true},
      {"equal_wins_better_difference", totals(10, 5, 5, 0, 31, 30), 0, totals(10, 5, 5, 0, 40, 40), 5, true},
      {"fewer_games_first", totals(9, 5, 4, 0, 30, 30), 0, totals(10, 5, 5, 0, 30, 30), 1, true},
      {"all_equal_higher_slot_first", totals(10, 5, 5, 0, 30, 30), 7, totals(10, 5, 5, 0, 30, 30), 4, true},
      {"all_equal_lower_slot_second", totals(10, 5, 5, 0, 30, 30), 4, totals(10, 5, 5, 0, 30, 30), 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int r = SNCompareTotals(c.a, c.slotA, c.b, c.slotB);
    EXPECT_EQ(r < 0, c.aFirst);
    // Swapping the arguments must flip the answer; sorting relies on that.
    EXPECT_EQ(SNCompareTotals(c.b, c.slotB, c.a, c.slotA) < 0, !c.aFirst);
  }
}

TEST(Standings, SortPutsTheTableInOrder) {
  std::vector<db::TeamTotals> t = {
      totals(4, 1, 3, 0, 8, 12), totals(4, 3, 1, 0, 12, 8), totals(4, 1, 3, 0, 8, 12),
      totals(4, 2, 1, 1, 9, 9),
  };
  std::vector<uint8_t> slots = {0, 1, 2, 3};
  SNSortStandings(slots, t);
  // Points are 2, 6, 2 and 5. Slots 0 and 2 are equal on every key, so the higher slot, 2, comes
  // first.
  EXPECT_EQ(slots, (std::vector<uint8_t>{1, 3, 2, 0}));
}

TEST(Bitmaps, SeasonAndPlayoffBits) {
  uint32_t bits[kBitmapWords] = {};
  SNMarkGameProcessed(0, 0, bits);
  SNMarkGameProcessed(33, 0, bits);
  SNMarkGameProcessed(1065, 0, bits);
  SNMarkGameProcessed(104, 1, bits);
  SNMarkGameProcessed(1066, 0, bits);  // outside the schedule: nothing
  SNMarkGameProcessed(105, 1, bits);
  SNMarkGameProcessed(-1, 0, bits);
  EXPECT_EQ(bits[0], 1u);
  EXPECT_EQ(bits[1], 2u);
  // 1065 = 33 x 32 + 9. Had 1066 been accepted, bit 10 would be set here too.
  EXPECT_EQ(bits[33], 1u << 9);
  EXPECT_EQ(bits[34], 0u);
  // Playoff bits start at word 35: game 104 = 3 x 32 + 8 lands in word 38, bit 8.
  EXPECT_EQ(bits[38], 1u << 8);
  EXPECT_EQ(SNGameProcessed(33, 0, bits), 1);
  EXPECT_EQ(SNGameProcessed(33, 1, bits), 0);
  EXPECT_EQ(SNGameProcessed(104, 1, bits), 1);
  EXPECT_EQ(SNGameProcessed(5000, 0, bits), 0);
}

TEST(Bitmaps, FirstMissingGameWalksTheDifference) {
  uint32_t local[kBitmapWords] = {};
  uint32_t other[kBitmapWords] = {};
  SNMarkGameProcessed(40, 0, other);
  SNMarkGameProcessed(7, 0, other);
  SNMarkGameProcessed(7, 0, local);
  SNMarkGameProcessed(3, 1, other);
  // Game 7 is set in both maps and is skipped. Each call also marks the game it returns in local,
  // so repeated calls walk the list and end at -1.
  EXPECT_EQ(SNFirstMissingGame(local, other), 40);
  // Playoff games come after season games and are returned as 2000 + number.
  EXPECT_EQ(SNFirstMissingGame(local, other), 2003);
  EXPECT_EQ(SNFirstMissingGame(local, other), -1);
  EXPECT_EQ(SNGameProcessed(3, 1, local), 1);
}

TEST(Bracket, PairTable) {
  // Every series pairs seeds that add up the same within a round.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(PlayoffPairTable.first[k] + PlayoffPairTable.second[k], 7);
  for (int k = 4; k < 8; ++k) EXPECT_EQ(PlayoffPairTable.first[k] + PlayoffPairTable.second[k], 23);
  EXPECT_EQ(PlayoffPairTable.first[14], 28);
  EXPECT_EQ(PlayoffPairTable.second[14], 29);
  const int conferences[2] = {8, 4};
  int perDivision[4] = {};
  for (int t = 0; t < 26; ++t) {
    const uint8_t d = TeamDivisionTable[static_cast<size_t>(t)];
    const int conf = (d & 0x0C);
    EXPECT_TRUE(conf == conferences[0] || conf == conferences[1]);
    // Conference 8 goes with division bits 0x10 and 0x20, and conference 4 with the rest.
    EXPECT_EQ(conf == 8, (d & 0x30) != 0) << t;
    perDivision[d >> 4 == 1 ? 0 : d >> 4 == 2 ? 1 : d >> 4 == 4 ? 2 : 3]++;
  }
  // Divisions may differ in size, but each conference must hold 13 of the 26 teams.
  EXPECT_EQ(perDivision[0] + perDivision[1], 13);
  EXPECT_EQ(perDivision[2] + perDivision[3], 13);
}

}  // namespace
