// The generated league's records of earlier games let the fact families
// fire: two clubs of the league that zebor-mkdata writes, dressed into a
// game block as the database would fill it, graded before any play.
#include "st_fixture.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "shell/dbdate.h"

#include "mkdata/league_generator.h"
#include "mkdata/league_histories.h"
#include "mkdata/league_sources.h"
#include "mkdata/writers.h"

namespace {

class LeagueHistories : public STTest {
 protected:
  void SetUp() override {
    STTest::SetUp();
    mkdata::LeagueSources src;
    std::string error;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &src, &error)) << error;
    lg = mkdata::generateLeague(src);
    int lastday = 0;
    for (const db::SchedGame& g : lg.schedule) lastday = std::max<int>(lastday, g.day);
    for (int side = 0; side < 2; ++side) {
      int skaters = 0, goalies = 18;
      for (const mkdata::Player& p : lg.players) {
        if (p.club != side) continue;
        const int slot = p.pos == db::kPosGoalie ? goalies++ : skaters++;
        if (slot >= 20 || (p.pos != db::kPosGoalie && slot >= 18)) continue;
        game->career[side][slot] = p.career;
        game->season[side][slot] = p.season;
      }
      game->teamStats[side] = lg.teamStats[side];
    }
    game->game.day = static_cast<uint16_t>(lastday + 1);
    league();
  }

  // The facts of a family that grade above 0 for some subject.
  std::set<int> skaterfacts() {
    std::set<int> out;
    for (int side = 0; side < 2; ++side)
      for (int s = 0; s < 18; ++s)
        for (int k = 0; k < kSTSkaterFacts; ++k)
          if (skatergrade(k, side, s) > 0) out.insert(k);
    return out;
  }
  std::set<int> goaliefacts() {
    std::set<int> out;
    for (int side = 0; side < 2; ++side)
      for (int s = 18; s < 20; ++s)
        for (int k = 0; k < kSTGoalieFacts; ++k)
          if (goaliegrade(k, side, s) > 0) out.insert(k);
    return out;
  }
  std::set<int> teamfacts() {
    std::set<int> out;
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < kSTTeamFacts; ++k)
        if (teamgrade(k, side) > 0) out.insert(k);
    return out;
  }
  static bool hasall(const std::set<int>& have, std::initializer_list<int> want) {
    for (int k : want)
      if (!have.count(k)) return false;
    return true;
  }

  mkdata::League lg;
};

TEST_F(LeagueHistories, FamiliesFireBeforeThePuckDrops) {
  const std::set<int> sk = skaterfacts();
  // Career and league lines, the last game, streaks, splits and the fastest
  // goal need no play tonight. (The team-season facts stay 0 while a
  // player's team season is his league season, that is until he is traded.)
  EXPECT_TRUE(hasall(sk, {3, 4, 23, 62, 63, 64, 65, 66, 67, 68})) << ::testing::PrintToString(sk);
  EXPECT_TRUE(sk.count(20) || sk.count(21) || sk.count(22)) << ::testing::PrintToString(sk);
  EXPECT_TRUE(sk.count(17) || sk.count(18) || sk.count(19)) << ::testing::PrintToString(sk);

  const std::set<int> go = goaliefacts();
  EXPECT_TRUE(hasall(go, {2, 3, 7, 9, 10, 12, 13, 15, 16, 34, 35})) << ::testing::PrintToString(go);

  const std::set<int> tm = teamfacts();
  EXPECT_TRUE(hasall(tm, {0, 1, 12, 13, 14, 15, 26, 27, 44, 45, 50, 51, 61, 62})) << ::testing::PrintToString(tm);
  // The game day's month and weekday.
  int month = 0;
  DB_splitDate(game->game.day, nullptr, &month, nullptr);
  const int m = month >= 10 ? month - 10 : month + 2;
  EXPECT_TRUE(tm.count(28 + m)) << "month " << month << ": " << ::testing::PrintToString(tm);
  EXPECT_TRUE(tm.count(37 + game->game.day % 7)) << ::testing::PrintToString(tm);
}

TEST_F(LeagueHistories, TonightsPlayWakesTheRest) {
  // Two goals and an assist for everyone, the go-ahead flag, a power play in
  // the third period: the multi-goal records, the go-ahead and power-play
  // lines and rankings come in.
  for (int side = 0; side < 2; ++side)
    for (int s = 0; s < 18; ++s) {
      line(side, s).skater.goals = 2;
      line(side, s).skater.assists = 1;
      line(side, s).packed = kPGSGoAheadGoal | 4;
    }
  matchstate.situationflags |= kSitPowerPlay;
  matchstate.period = 2;
  matchstate.periodcount = 2;
  const std::set<int> sk = skaterfacts();
  EXPECT_TRUE(hasall(sk, {0, 6, 7, 31, 32, 34, 35, 36, 40, 41, 42, 51})) << ::testing::PrintToString(sk);
  EXPECT_TRUE(sk.count(11) || sk.count(12) || sk.count(13)) << ::testing::PrintToString(sk);
  const std::set<int> go = goaliefacts();
  EXPECT_TRUE(hasall(go, {1, 17})) << ::testing::PrintToString(go);
}

TEST_F(LeagueHistories, SameSourcesSameHistories) {
  mkdata::LeagueSources src;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &src, &error)) << error;
  const mkdata::League again = mkdata::generateLeague(src);
  ASSERT_EQ(again.players.size(), lg.players.size());
  for (size_t i = 0; i < again.players.size(); ++i)
    ASSERT_EQ(0, std::memcmp(&again.players[i].career, &lg.players[i].career, sizeof(db::CareerStats))) << i;
  for (size_t t = 0; t < again.teamStats.size(); ++t)
    ASSERT_EQ(0, std::memcmp(&again.teamStats[t], &lg.teamStats[t], sizeof(db::TeamStats))) << t;
}

}  // namespace
