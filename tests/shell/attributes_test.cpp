/*
 * Checks how nineteen four-bit attributes are packed into a three-word record, and how team
 * ratings are computed and then scaled for display. The attribute tests drive the getter and
 * setter tables against a separate map of bit positions. The fixture tests write player and team
 * stats into a made league, run DB_computeTeamRatings on a copy of a team record and compare the
 * result with sums worked out here. The ranking tests fill plain records, which
 * DB_rankTeamRatingsAll rewrites in place; one of them also needs the league header to choose the
 * teams.
 */
#include "shell/attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "shell/leaguefixture.h"

using namespace leaguetest;

namespace {

// Where each attribute lives (word, first bit), skaters and goalies.
struct Place {
  int word, bit;
};
// Entry 2 is {2, 20}, so skater attribute 2 sits in bits 20 to 23 of word 2. Eight entries fill
// word 0 and eight fill word 2; the other three take bits 20 to 31 of word 1.
constexpr Place kSkaterPlace[19] = {{0, 0},  {0, 12}, {2, 20}, {0, 16}, {0, 28}, {1, 20}, {1, 24},
                                    {1, 28}, {2, 0},  {0, 24}, {2, 24}, {2, 16}, {2, 4},  {0, 20},
                                    {2, 28}, {0, 8},  {0, 4},  {2, 8},  {2, 12}};
// Goalies fill words 0 and 2 as well, but their three nibbles in word 1 start at bits 16, 20 and
// 24, which leaves both ends of that word free.
constexpr Place kGoaliePlace[19] = {{0, 0},  {0, 12}, {2, 24}, {0, 16}, {0, 28}, {1, 16}, {2, 4},
                                    {2, 28}, {2, 16}, {0, 24}, {2, 0},  {2, 20}, {0, 20}, {1, 20},
                                    {0, 8},  {1, 24}, {0, 4},  {2, 8},  {2, 12}};

// Neighbouring nibbles all differ, so a write that lands one place off or clears too much is
// likely to show.
constexpr db::AIRec kPattern{{0x89ABCDEFu, 0x13579BDFu, 0x2468ACE0u}};

TEST(Attributes, EverySetterChangesOnlyItsNibble) {
  for (int goalie = 0; goalie < 2; ++goalie) {
    const Place* place = goalie ? kGoaliePlace : kSkaterPlace;
    for (int a = 0; a < kAttributes; ++a) {
      for (int v = 0; v < 16; ++v) {
        // A new copy for each value keeps an earlier write from hiding a stray change made by this
        // one.
        db::AIRec r = kPattern;
        (goalie ? AttrAccessors.goalieSet : AttrAccessors.skaterSet)[a](&r, v);
        EXPECT_EQ((goalie ? AttrAccessors.goalieGet : AttrAccessors.skaterGet)[a](&r), v);
        for (int w = 0; w < 3; ++w) {
          uint32_t expect = kPattern.word[w];
          // Skater attribute 2 with v = 5 turns word 2 from 0x2468ACE0 into 0x2458ACE0; the other
          // two words must equal the pattern.
          if (w == place[a].word)
            expect = (expect & ~(0xFu << place[a].bit)) | (static_cast<uint32_t>(v) << place[a].bit);
          EXPECT_EQ(r.word[w], expect) << "goalie " << goalie << " attribute " << a;
        }
      }
    }
  }
}

TEST(Attributes, AllNineteenRoundTripTogether) {
  for (int goalie = 0; goalie < 2; ++goalie) {
    const AttrSetter* set = goalie ? AttrAccessors.goalieSet : AttrAccessors.skaterSet;
    const AttrGetter* get = goalie ? AttrAccessors.goalieGet : AttrAccessors.skaterGet;
    // Over the sixteen shifts each attribute takes each value from 0 to 15. Attributes 16 apart,
    // such as 0 and 16, hold equal values in every round, so a mix-up between those two is left to
    // the test above.
    for (int shift = 0; shift < 16; ++shift) {
      db::AIRec r = kPattern;
      for (int a = 0; a < kAttributes; ++a) set[a](&r, (a + shift) % 16);
      for (int a = 0; a < kAttributes; ++a) EXPECT_EQ(get[a](&r), (a + shift) % 16);
      // Bits that belong to no attribute are left alone.
      const uint32_t freeMask = goalie ? 0xF000FFFFu : 0x000FFFFFu;
      // Only word 1 has such bits, because the attributes cover words 0 and 2 completely.
      EXPECT_EQ(r.word[1] & freeMask, kPattern.word[1] & freeMask);
    }
  }
}

TEST(Attributes, SetterKeepsTheLowFourBits) {
  // Starting from all ones shows that the old nibble is cleared before the new one goes in: 17 is
  // 0x11, its low four bits are 1, and a plain OR would leave 0xF.
  db::AIRec r{{0, 0, 0xFFFFFFFFu}};
  AttrAccessors.skaterSet[2](&r, 17);
  EXPECT_EQ((r.word[2] >> 20) & 0xF, 1u);
  EXPECT_EQ((r.word[2] >> 24) & 0xF, 0xFu);
  db::AIRec g{{0, 0, 0xFFFFFFFFu}};
  AttrAccessors.goalieSet[2](&g, 17);
  EXPECT_EQ((g.word[2] >> 24) & 0xF, 1u);
  EXPECT_EQ((g.word[2] >> 20) & 0xF, 0xFu);
}

// ---------------------------------------------------------------------------
// Team categories of a fixture team.

class RatingsTest : public LeagueTest {
 protected:
  // Mode 0 has the season rates used; the tests that need a league's rules set mode 3 themselves.
  void SetUp() override {
    LeagueTest::SetUp();
    makeLeague();
    dir.mode = 0;
  }
  // A failed ASSERT here leaves only this helper; the calling test runs on and is reported as
  // failed.
  void writeSeason(uint32_t player, const db::SeasonStats& s) {
    ASSERT_EQ(DB_writeRecord(db::kChunkSeasonStats, player, &s), DB_OK);
  }
};

// 3 x the five best, 2 x the next five, 'rest' x the others.
int64_t weighted(std::vector<std::pair<int, int>> keyValue, int rest) {
  // Pairs sort by key first and by value second, both descending, so among equal keys the larger
  // value gets the heavier weight. With 25 entries the weights add up to 15 + 10 + 15 = 40 for
  // rest 1, and to 15 + 10 + 45 = 70 for rest 3.
  std::sort(keyValue.begin(), keyValue.end(), std::greater<>());
  int64_t sum = 0;
  for (size_t i = 0; i < keyValue.size(); ++i) sum += (i < 5 ? 3 : i < 10 ? 2 : rest) * keyValue[i].second;
  return sum;
}

TEST_F(RatingsTest, CategoriesOfAFixtureTeam) {
  const int team = 1;
  std::vector<std::pair<int, int>> points, skill1, skill2, pp;
  for (int s = 0; s < 25; ++s) {
    const uint32_t p = playerOf(team, s);
    db::SeasonStats st{};
    st.skater.season.points = static_cast<int16_t>((s * 37) % 61);
    st.skater.season.ppGoals = static_cast<int16_t>((s * 11) % 7);
    writeSeason(p, st);
    points.push_back({st.skater.season.points, st.skater.season.points});
    pp.push_back({st.skater.season.ppGoals, st.skater.season.ppGoals});
    // Attribute keys 3 + 18 + 5 are all different, so the order is fixed.
    db::AIRec& ai = g_dbCaches.aiRecs[p];
    // This replaces the whole record, so it must come before the setters. The product stays below
    // bit 20, and attribute 5 starts at bit 20, so setting it leaves the bits read for k2
    // untouched.
    ai = db::AIRec{{0, static_cast<uint32_t>(s) * 0x1357u, 0}};
    // One nibble ends at 15, so the key is split over two attributes and always adds up to s: for
    // s = 20 it is 15 + 5.
    AttrAccessors.skaterSet[3](&ai, std::min(s, 15));
    AttrAccessors.skaterSet[18](&ai, std::max(0, s - 15));
    AttrAccessors.skaterSet[5](&ai, 0);
    AttrAccessors.skaterSet[1](&ai, (s * 7) % 16);
    const int key = std::min(s, 15) + std::max(0, s - 15);
    // The key alone decides the place, while the value adds attribute 1: s = 20 has key 20 and
    // value 20 + 140 % 16 = 32.
    skill1.push_back({key, key + (s * 7) % 16});
    // Bits 9 to 12 of word 1 belong to no skater attribute of the table. For s = 20 the word is
    // 99020, the four bits give 1, and k2 is 1 + 5 = 6.
    const int k2 = static_cast<int>((ai.word[1] >> 9) & 0xF) + std::max(0, s - 15);
    skill2.push_back({k2, k2});
  }
  // Goalies: 30 games at 2.50, 10 games at 3.00, one who never played.
  const int games[3] = {10, 30, 0};
  const int gaa[3] = {300, 250, 0};
  for (int g = 0; g < 3; ++g) {
    db::SeasonStats st{};
    st.goalie.season.games = static_cast<int16_t>(games[g]);
    st.goalie.season.gaa100 = static_cast<int16_t>(gaa[g]);
    writeSeason(playerOf(team, 25 + g), st);
  }
  // Season and playoff rates differ, so the result tells which set was read.
  db::TeamStats ts{};
  ts.season.pkRate = 850;
  ts.season.ppRate = 190;
  ts.playoffs.pkRate = 700;
  ts.playoffs.ppRate = 300;
  ASSERT_EQ(DB_writeRecord(db::kChunkTeamStats, team, &ts), DB_OK);

  db::TeamRecord r = g_dbCaches.teams[team];
  DB_computeTeamRatings(&r);
  const int64_t c0 = weighted(points, 1);
  const int64_t c1 = weighted(skill1, 1);
  const int64_t c2 = weighted(skill2, 3);
  // Goals against count as 1000 minus the average in hundredths, so 2.50 gives 750. The goalie
  // with 30 games weighs double although he is stored second, and the one without games adds
  // nothing: 52000 / 70 = 742.
  const int64_t c3 = (2 * 30 * 750 + 10 * 700) / (2 * 30 + 10);
  // The best five add 3 * 28, the next five 2 * 22 and the rest 23, which makes 151.
  const int64_t c4 = weighted(pp, 1);
  EXPECT_EQ(r.ratingCategory[0], c0);
  EXPECT_EQ(r.ratingCategory[1], c1);
  EXPECT_EQ(r.ratingCategory[2], c2);
  EXPECT_EQ(r.ratingCategory[3], c3);
  EXPECT_EQ(r.ratingCategory[4], c4);
  EXPECT_EQ(r.ratingCategory[5], (c0 + c1 + c2 + c3 + c4) / 5);
  EXPECT_EQ(r.ratingCategory[6], 850);
  EXPECT_EQ(r.ratingCategory[7], 190);

  // In a league's playoffs the playoff rates count.
  dir.mode = 3;
  g_dbCaches.header->flags |= db::kLeagueFlagPlayoffs;
  DB_computeTeamRatings(&r);
  EXPECT_EQ(r.ratingCategory[6], 700);
  EXPECT_EQ(r.ratingCategory[7], 300);
  // Without a header, the game block's kind tells.
  g_dbCaches.header = nullptr;
  db::GameInfo game{};
  game.game.gameKind = 1;
  DB_setRatingsGame(&game);
  DB_computeTeamRatings(&r);
  EXPECT_EQ(r.ratingCategory[6], 850);
  // The block is changed without another DB_setRatingsGame call, so the ratings must read it
  // through the kept pointer at each computation.
  game.game.gameKind = 3;
  DB_computeTeamRatings(&r);
  EXPECT_EQ(r.ratingCategory[6], 700);
  // The kept pointer names a local variable, so it has to be dropped before the test returns.
  DB_setRatingsGame(nullptr);
}

TEST_F(RatingsTest, GoaliesWithoutGamesGiveNoGoaltending) {
  db::TeamRecord r = g_dbCaches.teams[2];
  // The games would be the divisor of the goaltending average; with none played the category must
  // come out as 0.
  DB_computeTeamRatings(&r);
  EXPECT_EQ(r.ratingCategory[3], 0);
  EXPECT_EQ(r.ratingCategory[0], 0);
}

TEST_F(RatingsTest, TeamsFromTwentySixTakeTheFixedTable) {
  db::TeamRecord r = g_dbCaches.teams[30];
  db::TeamStats ts{};
  ts.season.pkRate = 812;
  ASSERT_EQ(DB_writeRecord(db::kChunkTeamStats, 30, &ts), DB_OK);
  DB_computeTeamRatings(&r);
  // The sixth number is part of the table and not the mean, which would be 5535 / 5 = 1107. Only
  // the rates still come from the team's stats.
  const int16_t expect[6] = {1920, 1337, 1223, 755, 300, 1000};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(r.ratingCategory[c], expect[c]);
  EXPECT_EQ(r.ratingCategory[6], 812);
}

// ---------------------------------------------------------------------------
// Display values and the overall rating.

std::vector<db::TeamRecord> spreadTeams() {
  std::vector<db::TeamRecord> t(db::kTeamRecords);
  for (int i = 0; i < 48; ++i) {
    t[i].word0 = static_cast<uint32_t>(i);
    // 47 is prime, so teams 0 to 46 take each value from 100 to 146 once per category, and team 47
    // repeats team 0, which holds the minimum everywhere.
    for (int c = 0; c < 8; ++c) t[i].ratingCategory[c] = static_cast<int16_t>(100 + (i * (c + 3)) % 47);
  }
  return t;
}

TEST(TeamRatingRanks, DisplayValuesAndOverall) {
  std::vector<db::TeamRecord> t = spreadTeams();
  const std::vector<db::TeamRecord> before = t;
  DB_rankTeamRatingsAll(t.data());
  int lo[6], hi[6];
  for (int c = 0; c < 5; ++c) {
    lo[c] = 1 << 20;
    hi[c] = -(1 << 20);
    for (int i = 0; i <= 45; ++i) {
      // Teams 26 and 27 do not help to set the scale, yet they are displayed on it like the
      // others.
      if (i == 26 || i == 27) continue;
      lo[c] = std::min<int>(lo[c], before[i].ratingCategory[c]);
      hi[c] = std::max<int>(hi[c], before[i].ratingCategory[c]);
    }
  }
  const int weight[5] = {22, 22, 19, 22, 15};
  for (int i = 0; i <= 45; ++i) {
    for (int c = 0; c < 5; ++c) {
      const int range = hi[c] - lo[c];
      // The lowest value shows as 10 and the highest as 46, rounded to nearest. Team 2 has 106 in
      // category 0: (6 * 36 + 23) / 46 + 10 = 15.
      const int d = ((before[i].ratingCategory[c] - lo[c]) * 36 + range / 2) / range + 10;
      EXPECT_EQ(t[i].ratingDisplay[c], std::clamp(d, 0, 255)) << "team " << i << " category " << c;
    }
    if (i <= 25) {
      int overall = 0;
      for (int c = 0; c < 5; ++c) {
        const int range = hi[c] - lo[c];
        const int n = ((before[i].ratingCategory[c] - lo[c]) * 1000 + range / 2) / range;
        // The weights add up to 100, so five parts of 1000 give exactly 1000. Each part is cut to
        // a whole number before it is added; dividing the total once could give a different
        // result.
        overall += weight[c] * n / 100;
      }
      EXPECT_EQ(t[i].ratingCategory[5], overall) << "team " << i;
      EXPECT_GE(overall, 0);
      EXPECT_LE(overall, 1000);
    } else {
      EXPECT_EQ(t[i].ratingCategory[5], before[i].ratingCategory[5]);
    }
  }
  // Teams 46 and 47 are listed only with the flag.
  EXPECT_EQ(t[46].ratingDisplay[0], 0);
  std::vector<db::TeamRecord> all = spreadTeams();
  DB_rankTeamRatings(all.data(), 1);
  EXPECT_NE(all[46].ratingDisplay[0], 0);
}

TEST(TeamRatingRanks, EqualValuesGiveTenAndNoOverallPart) {
  std::vector<db::TeamRecord> t = spreadTeams();
  // The range of this category becomes 0, which would be the divisor in the scaling.
  for (auto& r : t) r.ratingCategory[2] = 500;
  DB_rankTeamRatingsAll(t.data());
  for (int i = 0; i <= 45; ++i) EXPECT_EQ(t[i].ratingDisplay[2], 10);
  // Team 0 is the minimum of categories 0, 1, 3 and 4 as well: overall 0.
  EXPECT_EQ(t[0].ratingCategory[5], 0);
}

TEST(TeamRatingRanks, AllStarTeamsDoNotMoveTheScaleAndSaturate) {
  std::vector<db::TeamRecord> t = spreadTeams();
  // Unclamped, 2565 would give 1939 and -3000 would give -2415, both outside the 0 to 255 that the
  // display may hold.
  t[26].ratingCategory[0] = 2565;
  t[27].ratingCategory[0] = -3000;
  std::vector<db::TeamRecord> plain = spreadTeams();
  DB_rankTeamRatingsAll(t.data());
  DB_rankTeamRatingsAll(plain.data());
  for (int i = 0; i <= 45; ++i) {
    if (i != 26 && i != 27) {
      EXPECT_EQ(t[i].ratingDisplay[0], plain[i].ratingDisplay[0]);
    }
  }
  EXPECT_EQ(t[26].ratingDisplay[0], 255);
  EXPECT_EQ(t[27].ratingDisplay[0], 0);
  // Slightly outside the scale stays exact.
  std::vector<db::TeamRecord> near = spreadTeams();
  near[26].ratingCategory[0] = 150;  // the others lie in 100..146
  DB_rankTeamRatingsAll(near.data());
  // This is 1823 / 46 + 10 = 49, above the 46 of the best team on the scale.
  EXPECT_EQ(near[26].ratingDisplay[0], ((150 - 100) * 36 + 23) / 46 + 10);
}

TEST(TeamRatingRanks, RatesRankWithSharedPlaces) {
  std::vector<db::TeamRecord> t = spreadTeams();
  for (int i = 0; i < 48; ++i) t[i].ratingCategory[7] = 100;
  t[3].ratingCategory[7] = 900;
  t[9].ratingCategory[7] = 800;
  t[4].ratingCategory[7] = 800;
  t[7].ratingCategory[7] = 700;
  t[12].ratingCategory[7] = 0;  // no power-play opportunities
  DB_rankTeamRatingsAll(t.data());
  EXPECT_EQ(t[3].ratingDisplay[7], 0);
  EXPECT_EQ(t[4].ratingDisplay[7], 1);
  EXPECT_EQ(t[9].ratingDisplay[7], 1);
  EXPECT_EQ(t[7].ratingDisplay[7], 3);
  EXPECT_EQ(t[0].ratingDisplay[7], 4);
  // The place is the number of listed teams with a higher rate. All 46 teams from 0 to 45 are
  // ranked here, 26 and 27 included, so the last one has 45 ahead of it.
  EXPECT_EQ(t[12].ratingDisplay[7], 45);
  // All equal: everyone 0.
  for (auto& r : t) r.ratingCategory[6] = 333;
  DB_rankTeamRatingsAll(t.data());
  for (int i = 0; i <= 45; ++i) EXPECT_EQ(t[i].ratingDisplay[6], 0);
}

TEST_F(RatingsTest, LeagueModeListsTheSlotsTeams) {
  dir.mode = 3;
  g_dbCaches.header->teams = 3;
  g_dbCaches.header->slotTeam[0] = 5;
  g_dbCaches.header->slotTeam[1] = 9;
  g_dbCaches.header->slotTeam[2] = 200;  // names no team: skipped
  std::vector<db::TeamRecord> t = spreadTeams();
  t[5].ratingCategory[0] = 10;
  t[9].ratingCategory[0] = 30;
  DB_rankTeamRatingsAll(t.data());
  EXPECT_EQ(t[5].ratingDisplay[0], 10);
  // Only teams 5 and 9 set the scale, so they take its two ends, 10 and 46.
  EXPECT_EQ(t[9].ratingDisplay[0], 46);
  EXPECT_EQ(t[0].ratingDisplay[0], 0);  // not listed
}

}  // namespace
