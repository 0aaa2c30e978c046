// Schedules of new leagues: the two-group round robin of group leagues and
// tournaments for every size and number of meetings, and the season taken
// from the generated master schedule (all games, or each pair's first
// meeting).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/schedule.h"
#include "shell/dbfile.h"
#include "shell/league_testdb.h"

namespace {

using db::SchedGame;

// The record count follows from the sizes: a group of n = teams / 2 has n * (n - 1) / 2 pairs,
// times two groups, times the meetings. Sixteen teams meeting four times give 28 * 2 * 4 = 224.
struct GroupCase {
  const char* name;
  int teams, meetings;
  size_t records;
  int lastDay;  // offset of the last game from the first day
};

class GroupSchedules : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupSchedules, EveryPairOfAGroupMeetsTheChosenNumberOfTimes) {
  const GroupCase& c = GetParam();
  const uint16_t D = kDayTournamentStart;
  const std::vector<SchedGame> games = SEASGroupRecords(c.teams, c.meetings, D);
  ASSERT_EQ(games.size(), c.records);

  std::map<std::pair<int, int>, int> meetings;
  // Holds every slot and day already used; an insert that reports false means the slot plays twice
  // on that day.
  std::set<std::pair<int, int>> slotDays;
  int first = 0xFFFF, last = 0;
  for (const SchedGame& g : games) {
    ASSERT_LT(g.home, c.teams);
    ASSERT_LT(g.away, c.teams);
    ASSERT_NE(g.home, g.away);
    EXPECT_EQ(g.home % 2, g.away % 2) << "both teams of a game are in one group";
    EXPECT_EQ(g.kind, kGroupGameKind);
    EXPECT_EQ(g.homeGoals, -1);
    EXPECT_EQ(g.awayGoals, -1);
    // The first group plays on even days from D, the second on odd days.
    EXPECT_EQ((g.day - D) % 2, g.home % 2);
    EXPECT_TRUE(slotDays.insert({g.home, g.day}).second) << "slot " << int(g.home) << " twice on " << g.day;
    EXPECT_TRUE(slotDays.insert({g.away, g.day}).second) << "slot " << int(g.away) << " twice on " << g.day;
    // The smaller slot goes first in the key, so home and away games of a pair count together.
    ++meetings[{std::min(g.home, g.away), std::max(g.home, g.away)}];
    first = std::min<int>(first, g.day);
    last = std::max<int>(last, g.day);
  }
  EXPECT_EQ(first, D);
  EXPECT_EQ(last, D + c.lastDay);
  // Stepping b by two from a + 2 visits the pairs of equal parity, which are the pairs within a
  // group. A pair that never met reads as 0 from the map and fails.
  for (int a = 0; a < c.teams; ++a)
    for (int b = a + 2; b < c.teams; b += 2) EXPECT_EQ((meetings[{a, b}]), c.meetings) << a << "-" << b;
}

// Twelve teams need as many days as sixteen. Pairing the first free partners leaves two of the six
// members idle in most rounds, so one meeting takes seven rounds instead of five: 7 * 2 - 1 = 13.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GroupSchedules,
    ::testing::Values(GroupCase{"sixteen_four", 16, 4, 224, 55}, GroupCase{"sixteen_one", 16, 1, 56, 13},
                      GroupCase{"twelve_four", 12, 4, 120, 55}, GroupCase{"twelve_two", 12, 2, 60, 27},
                      GroupCase{"twelve_one", 12, 1, 30, 13}, GroupCase{"eight_three", 8, 3, 36, 17},
                      GroupCase{"eight_one", 8, 1, 12, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupSchedule, RoundsFollowTheFirstFreePartnerRule) {
  // Eight teams, one meeting: members pair with the first unused member they
  // have not met, so the rounds of group A (slots 0, 2, 4, 6) are 0-2 4-6,
  // 0-4 2-6, 0-6 2-4, each followed by the same pairs of group B.
  const std::vector<SchedGame> g = SEASGroupRecords(8, 1, 100);
  // Each row is home, away and day. In the second round slot 0 has already met 2 and takes 4,
  // which leaves 2 and 6 for each other.
  const int expected[12][3] = {{0, 2, 100}, {4, 6, 100}, {1, 3, 101}, {5, 7, 101},
                               {0, 4, 102}, {2, 6, 102}, {1, 5, 103}, {3, 7, 103},
                               {0, 6, 104}, {2, 4, 104}, {1, 7, 105}, {3, 5, 105}};
  ASSERT_EQ(g.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(g[i].home, expected[i][0]) << i;
    EXPECT_EQ(g[i].away, expected[i][1]) << i;
    EXPECT_EQ(g[i].day, expected[i][2]) << i;
  }
}

// A refused size gives an empty list. Ten is refused although it splits into two equal groups, and
// so is 26, the number of slots in a full season.
TEST(GroupSchedule, RefusesSizesThatAreNoLeague) {
  EXPECT_TRUE(SEASGroupRecords(10, 1, 100).empty());
  EXPECT_TRUE(SEASGroupRecords(0, 1, 100).empty());
  EXPECT_TRUE(SEASGroupRecords(26, 1, 100).empty());
}

class MasterSchedule : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on a complete
  // master schedule.
  void SetUp() override {
    ASSERT_TRUE(dbtest::writeGeneratedLeague(dir));
    ASSERT_EQ(DB_init(), DB_OK);
    ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
    uint32_t size = 0, count = 0;
    void* chunk = DB_readChunk(db::kChunkSeasonSchedule, &size, &count);
    ASSERT_NE(chunk, nullptr);
    // The records are copied out because the block goes back to the database layer on the next
    // line.
    master.assign(static_cast<SchedGame*>(chunk), static_cast<SchedGame*>(chunk) + count);
    DB_freeBlock(&chunk);
    ASSERT_EQ(master.size(), 1066u);
  }
  dbtest::DBDir dir;
  std::vector<SchedGame> master;
};

TEST_F(MasterSchedule, AFullSeasonTakesEveryGameUnderTheSlotsOfItsTeams) {
  const auto& table = SEASSeasonSlotTable;
  const std::vector<SchedGame> games = SEASSeasonRecords(master, table, true);
  // 26 teams with 82 games each share 26 * 82 / 2 = 1066 games.
  ASSERT_EQ(games.size(), 1066u);
  std::map<int, int> perSlot;
  for (size_t i = 0; i < games.size(); ++i) {
    // Must hold before the lookups below, because a cancelled game carries 255, which is no slot
    // to look up in the table.
    ASSERT_TRUE(SGReal(games[i])) << i;
    EXPECT_EQ(table[games[i].home], master[i].home) << i;
    EXPECT_EQ(table[games[i].away], master[i].away) << i;
    EXPECT_EQ(games[i].day, master[i].day);
    EXPECT_EQ(games[i].kind, master[i].kind);
    ++perSlot[games[i].home];
    ++perSlot[games[i].away];
  }
  for (int s = 0; s < 26; ++s) EXPECT_EQ(perSlot[s], 82) << s;
}

TEST_F(MasterSchedule, AShortSeasonKeepsTheFirstMeetingOfEveryPair) {
  const auto& table = SEASSeasonSlotTable;
  const std::vector<SchedGame> games = SEASSeasonRecords(master, table, false);
  // One game for each pair of 26 teams: 26 * 25 / 2 = 325.
  ASSERT_EQ(games.size(), 325u);
  // The expected records: the master's first meeting of each pair, in order.
  std::set<std::pair<int, int>> seen;
  std::vector<const SchedGame*> firsts;
  // The key ignores who is at home, so a return game counts as a repeat and is left out.
  for (const SchedGame& m : master)
    if (seen.insert({std::min(m.home, m.away), std::max(m.home, m.away)}).second) firsts.push_back(&m);
  ASSERT_EQ(firsts.size(), 325u);
  std::map<int, int> perSlot;
  for (size_t i = 0; i < games.size(); ++i) {
    EXPECT_EQ(table[games[i].home], firsts[i]->home) << i;
    EXPECT_EQ(table[games[i].away], firsts[i]->away) << i;
    EXPECT_EQ(games[i].day, firsts[i]->day) << i;
    ++perSlot[games[i].home];
    ++perSlot[games[i].away];
  }
  for (int s = 0; s < 26; ++s) EXPECT_EQ(perSlot[s], 25) << s;
  EXPECT_EQ(games.front().day, master.front().day);
}

TEST(SeasonSchedule, AGameOfATeamWithoutASlotIsCancelledOrDropped) {
  std::vector<SchedGame> master(3);
  master[0] = {0, 1, -1, -1, 10, 7};
  master[1] = {30, 1, -1, -1, 11, 7};  // a team id past the clubs
  master[2] = {1, 0, -1, -1, 12, 7};
  const uint8_t slots[2] = {1, 0};  // team 0 in slot 1, team 1 in slot 0
  // The full season keeps the unusable game as a cancelled record, so every later record stays at
  // its index in the master.
  const std::vector<SchedGame> full = SEASSeasonRecords(master, slots, true);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0].home, 1);
  EXPECT_EQ(full[0].away, 0);
  EXPECT_EQ(full[1].home, 255);
  EXPECT_EQ(full[1].away, 255);
  EXPECT_FALSE(SGReal(full[1]));
  // Record 1 is dropped for its missing slot and record 2 as the return game of record 0, which
  // leaves only the game on day 10.
  const std::vector<SchedGame> once = SEASSeasonRecords(master, slots, false);
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].day, 10);
}

}  // namespace
