// The week summary's weeks over fixture schedules, its trade map and the
// checks on values read from the league file.
#include "frontend/weeksummary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

db::SchedGame game(int home, int away, uint16_t day, int hg = -1) {
  db::SchedGame g{};
  g.home = static_cast<uint8_t>(home);
  g.away = static_cast<uint8_t>(away);
  g.homeGoals = static_cast<int8_t>(hg);
  g.awayGoals = static_cast<int8_t>(hg);
  g.day = day;
  return g;
}

constexpr uint16_t F = 35700;

// Season: week 0 three games (one a placeholder record), week 1 none,
// week 2 one game, week 3 a cancelled record only. Playoffs: two games in
// week 4.
struct Fixture {
  std::vector<db::SchedGame> season = {
      game(0, 1, F), game(2, 3, F + 2), game(4, 4, F + 3), game(1, 2, F + 6),
      game(3, 0, F + 15), game(255, 255, F + 22),
  };
  std::vector<db::SchedGame> playoffs = {game(0, 1, F + 29), game(5, 5, F + 30), game(1, 0, F + 31)};
  WKSchedules s() const {
    WKSchedules w;
    w.season = season;
    w.playoffs = playoffs;
    w.gameCount = 6;
    return w;
  }
};

TEST(WeekSummary, WeeksOfASeasonBeforeThePlayoffs) {
  Fixture f;
  const WKSchedules s = f.s();
  EXPECT_EQ(WKWeekCount(s), 3);  // latest real game F + 15
  EXPECT_EQ(WKGamesInWeek(s, 0), 3);
  EXPECT_EQ(WKGamesInWeek(s, 1), 1);  // empty week: one position
  EXPECT_EQ(WKGamesInWeek(s, 2), 1);
  EXPECT_EQ(WKWeekGame(s, 0, 0), 0);
  EXPECT_EQ(WKWeekGame(s, 0, 1), 1);
  EXPECT_EQ(WKWeekGame(s, 0, 2), 3);   // the placeholder record is skipped
  EXPECT_EQ(WKWeekGame(s, 0, 3), -1);
  EXPECT_EQ(WKWeekGame(s, 1, 0), -1);  // the empty week's one position
  EXPECT_EQ(WKWeekGame(s, 2, 0), 4);
  EXPECT_EQ(WKWeekGame(s, 4, 0), -1);  // playoffs not started
}

TEST(WeekSummary, PlayoffGamesFollowTheSeasonOnceStarted) {
  Fixture f;
  WKSchedules s = f.s();
  s.playoffsStarted = true;
  EXPECT_EQ(WKWeekCount(s), 5);
  EXPECT_EQ(WKGamesInWeek(s, 4), 2);
  EXPECT_EQ(WKWeekGame(s, 4, 0), 6);  // game count + playoff index 0
  EXPECT_EQ(WKWeekGame(s, 4, 1), 8);
  ASSERT_NE(WKGameRecord(s, 8), nullptr);
  EXPECT_EQ(WKGameRecord(s, 8)->home, 1);
  EXPECT_EQ(WKGameRecord(s, 4)->day, F + 15);
}

TEST(WeekSummary, PlayoffsOnlyLeagueCountsFromTheFirstPlayoffDay) {
  Fixture f;
  WKSchedules s = f.s();
  s.playoffsOnly = true;
  s.playoffsStarted = true;
  s.gameCount = 0;
  s.season = {};
  EXPECT_EQ(WKWeekCount(s), 1);
  EXPECT_EQ(WKGamesInWeek(s, 0), 2);
  EXPECT_EQ(WKWeekGame(s, 0, 0), 0);
  EXPECT_EQ(WKWeekGame(s, 0, 1), 2);
}

TEST(WeekSummary, EmptySchedulesOfferOneWeekAndOnePosition) {
  const WKSchedules s;
  EXPECT_EQ(WKWeekCount(s), 1);
  EXPECT_EQ(WKGamesInWeek(s, 0), 1);
  EXPECT_EQ(WKWeekGame(s, 0, 0), -1);
}

TEST(WeekSummary, GameRecordRejectsIndexesOutsideTheSchedules) {
  Fixture f;
  WKSchedules s = f.s();
  s.gameCount = 10;  // header claims more season games than are loaded
  EXPECT_EQ(WKGameRecord(s, -1), nullptr);
  EXPECT_EQ(WKGameRecord(s, 7), nullptr);
  EXPECT_NE(WKGameRecord(s, 12), nullptr);
  EXPECT_EQ(WKGameRecord(s, 13), nullptr);
}

std::vector<uint8_t> careers(size_t players) { return std::vector<uint8_t>(players * 344, 0); }
void put16(std::vector<uint8_t>& c, size_t player, size_t at, int16_t v) {
  std::memcpy(c.data() + player * 344 + at, &v, sizeof v);
}

TEST(WeekSummary, TradeMapNumbersTradesByTheirCareerRecords) {
  auto c = careers(20);
  put16(c, 4, 4, 2);
  put16(c, 11, 4, 1);
  put16(c, 7, 4, 5);
  put16(c, 9, 4, -3);  // hostile: ignored
  const WKTrades t = WKBuildTrades(c);
  EXPECT_EQ(t.count, 5);
  const std::vector<int16_t> want = {-1, 11, 4, -1, -1, 7};
  EXPECT_EQ(t.player, want);
  // A chunk cut inside a record reads only the whole records.
  const WKTrades cut = WKBuildTrades(std::span(c).first(344 * 7 + 100));
  EXPECT_EQ(cut.count, 2);
}

TEST(WeekSummary, TradeFieldsAreCheckedBeforeUse) {
  auto c = careers(3);
  c[2 * 344 + 6] = 12;   // team left
  c[2 * 344 + 7] = 48;   // joined: a free-agent pool, not a team
  put16(c, 2, 8, 100);
  put16(c, 2, 10, 5000);  // beyond the player numbers
  put16(c, 2, 12, -1);
  put16(c, 2, 14, 1293);
  put16(c, 2, 16, 1294);
  const WKTradeInfo info = WKReadTrade(c, 2);
  EXPECT_EQ(info.teamLeft, 12);
  EXPECT_EQ(info.teamJoined, -1);
  EXPECT_EQ(info.tradedWith[0], 100);
  EXPECT_EQ(info.tradedWith[1], -1);
  EXPECT_EQ(info.received[0], -1);
  EXPECT_EQ(info.received[1], 1293);
  EXPECT_EQ(info.received[2], -1);
  // A player beyond the chunk reads as no trade.
  EXPECT_EQ(WKReadTrade(c, 3).teamLeft, -1);
  EXPECT_EQ(WKReadTrade(c, -1).teamLeft, -1);
}

TEST(WeekSummary, ScorerLinesTwoToALine) {
  db::SGD g{};
  auto scorer = [&](int side, int k, int player, int goals) {
    g.playerNumber[side][k] = static_cast<int16_t>(player);
    g.playerStats[side][k][2] = static_cast<uint8_t>(goals);
  };
  scorer(0, 0, 10, 1);
  scorer(0, 3, 11, 2);
  scorer(0, 4, 12, 0);      // no goal
  scorer(0, 9, 13, 3);
  scorer(0, 12, 5000, 1);   // names no player: skipped
  scorer(0, 18, 14, 1);     // a goalie entry, not among the 18 skaters
  scorer(1, 17, 15, 1);
  const auto name = [](int32_t p) { return "P" + std::to_string(p); };
  EXPECT_EQ(WKScorerLines(g, 0, name), (std::vector<std::string>{"P10, P11(2)", "P13(3)"}));
  EXPECT_EQ(WKScorerLines(g, 1, name), (std::vector<std::string>{"P15"}));
  EXPECT_TRUE(WKScorerLines(g, 2, name).empty());
}

TEST(WeekSummary, InjuryLinesOfAWeekByDayThenPlayer) {
  auto chunk = std::make_unique<db::InjuryChunk>();
  *chunk = {};
  auto injure = [&](int player, int list, int slot, int n, uint16_t day, uint8_t kind, uint8_t length) {
    chunk->listOf[player] = static_cast<uint8_t>(list);
    chunk->lists[list][slot] = static_cast<uint8_t>(n);
    chunk->injuries[n] = {day, kind, length};
  };
  injure(900, 1, 0, 1, F + 3, 0x80 | 4, 10);
  injure(20, 2, 0, 2, F + 3, 0x80 | 7, 5);
  injure(20, 2, 1, 3, F + 1, 0x80 | 0, 2);
  injure(30, 3, 0, 4, F + 2, 0x05, 3);         // not to be shown (bit 7 clear)
  injure(31, 4, 0, 5, F + 2, 0x80 | 120, 3);   // kind names no text
  injure(32, 5, 0, 6, F + 7, 0x80 | 1, 3);     // next week
  const auto lines = WKInjuryLines(*chunk, F);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].player, 20);
  EXPECT_EQ(lines[0].kindText, 365);
  EXPECT_EQ(lines[1].player, 20);
  EXPECT_EQ(lines[1].day, F + 3);
  EXPECT_EQ(lines[1].kindText, 372);
  EXPECT_EQ(lines[2].player, 900);
  EXPECT_EQ(lines[2].length, 10);
  // Never more than nine lines.
  for (int p = 0; p < 12; ++p) injure(100 + p, 10 + p, 0, 10 + p, F, 0x81, 1);
  EXPECT_EQ(WKInjuryLines(*chunk, F).size(), 9u);
}

TEST(WeekSummary, InjuryKindsOutsideTheTextsAreRejected) {
  EXPECT_EQ(WKInjuryText(0x80), 365);
  EXPECT_EQ(WKInjuryText(0x80 | 86), 365 + 86);
  EXPECT_EQ(WKInjuryText(87), -1);
  EXPECT_EQ(WKInjuryText(0xFF), -1);
}

}  // namespace
