// Trades and free-agent signings: the checks with every failure text in
// order, the trade lists and meter, jersey clashes held with the pending
// trade, executed moves (roster words, line-ups, career records) and the
// save, reload and discard of a league's team table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "league/creationfixture.h"
#include "league/leaguefixture.h"
#include "league/trade.h"
#include "match/lineup.h"
#include "shell/dbfile.h"
#include "shell/attributes.h"
#include "shell/dbio.h"

namespace {

using db::TeamRecord;

// Passed as the status argument of makeRosterWord, not ORed into a finished word. The argument is
// relative to the status field, so the value 2 ends up as bit 17 of the roster word.
constexpr uint32_t kInjured = 2;  // status bit 17

// A team record with 'skaters' skaters in slots 0.. and 'goalies' goalies in
// slots 25..; the last 'hurtSkaters' skaters and 'hurtGoalies' goalies are
// injured. Player numbers (id % 12) * 100 + slot; jerseys firstNumber + slot.
TeamRecord makeTeam(int id, int skaters, int goalies, int hurtSkaters = 0, int hurtGoalies = 0,
                    int firstNumber = 1) {
  // Ids twelve apart produce the same player numbers: teams 0 and 12 both start at 0. Id 7 starts
  // at 700 and id 30 at 600 (30 % 12 = 6), which is why a later test looks for team 30's slot 2 in
  // career record 602.
  const int base = (id % 12) * 100;
  TeamRecord t{};
  t.word0 = static_cast<uint32_t>(id);
  std::memset(t.lines, 255, sizeof t.lines);
  // Injuries are counted back from the last skater. With 20 skaters and one hurt, only i = 19
  // satisfies i >= 19, so a test that wants to trade the injured man must name slot 19. Positions
  // cycle through 1 to 4; 5 is kept for goalies.
  for (int i = 0; i < skaters; ++i) {
    const uint32_t status = i >= skaters - hurtSkaters ? kInjured : 0;
    t.roster[i] = db::makeRosterWord(base + i, 1 + i % 4, status, 0, firstNumber + i);
  }
  // Goalie numbers continue from the slot and not from the last skater, so with firstNumber 1 the
  // goalies wear 26, 27 and 28 however few skaters there are. firstNumber must leave room for
  // this: 70 gives 95 to 97.
  for (int k = 0; k < goalies; ++k) {
    const uint32_t status = k >= goalies - hurtGoalies ? kInjured : 0;
    t.roster[25 + k] = db::makeRosterWord(base + 25 + k, 5, status, 0, firstNumber + 25 + k);
  }
  return t;
}

// Every seventh entry is a goalie (i = 6, 13, 20 and so on), so a test that signs a goalie picks
// pool slot 6. Numbers wrap at 100 to stay in two digits; from 50, even a full pool of 45 ends at
// 94 and has no duplicates.
db::PoolRecord makePool(int players, int firstPlayer, int firstNumber = 50) {
  db::PoolRecord p{};
  for (int i = 0; i < players; ++i)
    p.entry[i] = db::makeRosterWord(firstPlayer + i, i % 7 == 6 ? 5 : 1 + i % 4, 0, 1, (firstNumber + i) % 100);
  return p;
}

// TPTogglePlayer takes a row of the displayed list, while the cases name roster slots. The two
// differ as soon as an empty slot precedes the player: the first goalie of a 20-skater team is
// slot 25 but row 20. A slot that is not listed gives -1.
int rowOfSlot(const TPState& s, int side, int slot) {
  for (int r = 0; r < s.side[side].rowCount; ++r)
    if (s.side[side].rows[r] == slot) return r;
  return -1;
}

// Two teams 0 and 1 in a working table, both sides fixed.
struct TradeBench {
  // The state's team pointer refers to this vector's storage, so the vector must not be resized,
  // and a copied bench would still work on the first bench's teams. Records other than 0 and 1
  // stay zeroed.
  std::vector<TeamRecord> teams = std::vector<TeamRecord>(db::kTeamRecords);
  TPState s;
  // Both records have to be in the table before TPListRoster runs, since the rows are built from
  // the roster words found there. A test that later replaces a record or a side's team must list
  // that side again.
  TradeBench(const TeamRecord& a, const TeamRecord& b) {
    teams[0] = a;
    teams[1] = b;
    s.teams = teams.data();
    for (int side = 0; side < 2; ++side) {
      s.side[side].state = kTPSideFixed;
      s.side[side].team = side;
      TPListRoster(s, side);
    }
  }
  // Looks the row up again for each slot and expects 1, the result for a player added. A failed
  // ASSERT here leaves only this helper and not the calling test, which goes on with an incomplete
  // trade list.
  void give(int side, std::initializer_list<int> slots) {
    for (int slot : slots) ASSERT_EQ(TPTogglePlayer(s, rowOfSlot(s, side, slot), side), 1) << slot;
  }
};

// ---------------------------------------------------------------------------
// Checks.

struct CheckCase {
  const char* name;
  TeamRecord a, b;
  std::vector<int> giveA, giveB;  // roster slots
  bool league, tradesAllowed;
  // Result of TPCheckTrade: 0 lets the trade go ahead, -1 means that neither side lists a player,
  // and the other values are the numbers of the failure texts.
  int expected;
};

class TradeCheck : public ::testing::TestWithParam<CheckCase> {};

// The lists are filled through the same toggle calls the screen rules use, so a case can name at
// most three slots per side. The league and deadline flags are set first, but only TPCheckTrade's
// result is compared.
TEST_P(TradeCheck, ReportsTheFirstRuleBroken) {
  const CheckCase& c = GetParam();
  TradeBench b(c.a, c.b);
  b.s.league = c.league;
  b.s.tradesAllowed = c.tradesAllowed;
  for (int slot : c.giveA) b.give(0, {slot});
  for (int slot : c.giveB) b.give(1, {slot});
  EXPECT_EQ(TPCheckTrade(b.s), c.expected);
}

// The cases fix the limits a roster must meet after the trade: 18 healthy skaters (328), two
// healthy goalies (329), at most 25 skaters (330) and at most three goalies (331). In
// three_for_one, 24 - 1 + 3 = 26 skaters breaks 330. Jersey clashes play no part here:
// even_swap_passes sends number 2 to a team that still wears it and the check returns 0, because
// TPFindClashes deals with numbers separately.
INSTANTIATE_TEST_SUITE_P(
    Rules, TradeCheck,
    ::testing::Values(
        CheckCase{"one_sided_passes", makeTeam(0, 20, 2), makeTeam(1, 20, 2), {0}, {}, true, true, 0},
        CheckCase{"even_swap_passes", makeTeam(0, 18, 2), makeTeam(1, 18, 2), {0, 25}, {1, 26}, true, true, 0},
        CheckCase{"left_short_of_healthy_skaters", makeTeam(0, 18, 2), makeTeam(1, 20, 2), {0}, {}, false, true, 328},
        CheckCase{"injured_skater_arrival_does_not_count", makeTeam(0, 18, 2), makeTeam(1, 20, 2, 1), {0}, {19}, false, true, 328},
        CheckCase{"right_short_of_healthy_skaters", makeTeam(0, 20, 2), makeTeam(1, 18, 2), {}, {0}, false, true, 328},
        CheckCase{"second_healthy_goalie_with_injured_third", makeTeam(0, 20, 3, 0, 1), makeTeam(1, 20, 2), {25}, {}, false, true, 329},
        CheckCase{"three_for_one_leaves_26_skaters", makeTeam(0, 24, 2), makeTeam(1, 21, 2), {0}, {0, 1, 2}, false, true, 330},
        CheckCase{"fourth_goalie", makeTeam(0, 20, 3), makeTeam(1, 20, 3), {0}, {25}, false, true, 331},
        CheckCase{"deadline_in_a_league", makeTeam(0, 20, 2), makeTeam(1, 20, 2), {0}, {}, true, false, 332},
        CheckCase{"deadline_ignored_in_exhibition", makeTeam(0, 20, 2), makeTeam(1, 20, 2), {0}, {}, false, false, 0},
        // Each rule is applied to both sides before the next rule.
        CheckCase{"healthy_rule_before_size_rule", makeTeam(0, 25, 2), makeTeam(1, 18, 2), {}, {0}, false, true, 328},
        CheckCase{"roster_rules_before_deadline", makeTeam(0, 24, 2), makeTeam(1, 21, 2), {0}, {0, 1, 2}, true, false, 330},
        CheckCase{"nothing_listed", makeTeam(0, 20, 2), makeTeam(1, 20, 2), {}, {}, true, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct PoolCheckCase {
  const char* name;
  TeamRecord team;
  // Number of entries filled out of the pool's 45, which decides how many released players still
  // fit.
  int poolPlayers;
  std::vector<int> release, sign;  // team slots, pool slots
  bool league, tradesAllowed;
  int expected;
};

class SigningCheck : public ::testing::TestWithParam<PoolCheckCase> {};

// Side 0 is the team and side 1 the pool, so toggling on side 0 releases a player and toggling on
// side 1 signs one. The same TPCheckTrade serves both modes.
TEST_P(SigningCheck, ReportsTheFirstRuleBroken) {
  const PoolCheckCase& c = GetParam();
  std::vector<TeamRecord> teams(db::kTeamRecords);
  teams[3] = c.team;
  db::PoolRecord pool = makePool(c.poolPlayers, 1204);
  // A pool shares the table with the teams but has its own layout: its 45 words begin at offset 0
  // instead of at the roster array. It is therefore copied over the record as bytes and must not
  // be reached through the roster field.
  std::memcpy(&teams[db::kPoolZero], &pool, sizeof pool);
  TPState s;
  s.mode = TPMode::FreeAgents;
  s.teams = teams.data();
  s.league = c.league;
  s.tradesAllowed = c.tradesAllowed;
  s.side[0] = {};
  s.side[0].state = kTPSideFixed;
  s.side[0].team = 3;
  s.side[1].state = kTPSideFixed;
  s.side[1].team = db::kPoolZero;
  TPListRoster(s, 0);
  TPListRoster(s, 1);
  for (int slot : c.release) ASSERT_EQ(TPTogglePlayer(s, rowOfSlot(s, 0, slot), 0), 1);
  for (int slot : c.sign) ASSERT_EQ(TPTogglePlayer(s, rowOfSlot(s, 1, slot), 1), 1);
  EXPECT_EQ(TPCheckTrade(s), c.expected);
}

// The pool limit is tested on the size after the move. Three releases into 44 make 47, more than
// 45, and give 343, while a swap in a full pool stays at 45 - 1 + 1 = 45 and passes. Pool slot 6
// is a goalie, so signing him with three goalies on the team makes four and gives 331, unless one
// is released in exchange.
INSTANTIATE_TEST_SUITE_P(
    Rules, SigningCheck,
    ::testing::Values(
        PoolCheckCase{"signing_passes", makeTeam(3, 20, 2), 40, {}, {0}, true, true, 0},
        PoolCheckCase{"release_below_18", makeTeam(3, 18, 2), 10, {0}, {}, false, true, 328},
        PoolCheckCase{"signed_goalie_at_three_goalies", makeTeam(3, 20, 3), 10, {}, {6}, false, true, 331},
        PoolCheckCase{"goalie_for_goalie_passes", makeTeam(3, 20, 3), 10, {25}, {6}, false, true, 0},
        PoolCheckCase{"three_released_into_44", makeTeam(3, 23, 2), 44, {0, 1, 2}, {}, false, true, 343},
        PoolCheckCase{"pool_full_before_deadline", makeTeam(3, 23, 2), 44, {0, 1, 2}, {}, true, false, 343},
        PoolCheckCase{"swap_in_a_full_pool_passes", makeTeam(3, 20, 2), 45, {0}, {0}, false, true, 0},
        PoolCheckCase{"deadline", makeTeam(3, 20, 2), 10, {}, {0}, true, false, 332}),
    [](const auto& info) { return std::string(info.param.name); });

// The border lies between 27 and 28, so both ids are tested. Ids 26 and 27 still map to pool 0.
TEST(FreeAgentPool, FollowsTheTeamId) {
  for (int t : {0, 25, 26, 27}) EXPECT_EQ(FAPoolOfTeam(t), 0) << t;
  for (int t : {28, 40, 45}) EXPECT_EQ(FAPoolOfTeam(t), 1) << t;
}

// ---------------------------------------------------------------------------
// Lists, counts and the meter.

TEST(TradeLists, CountRosterByPositionIncludingInjured) {
  std::vector<TeamRecord> teams(db::kTeamRecords);
  teams[5] = makeTeam(5, 22, 3, 4, 1);
  // Clearing only the position bits (13 to 15) is enough to empty a slot, even though the player
  // and jersey bits remain. Code that tests the whole word against zero would still count him: 22
  // skaters instead of the 21 expected below.
  teams[5].roster[7] &= ~(7u << 13);  // an emptied slot does not count
  db::PoolRecord pool = makePool(45, 1204);
  std::memcpy(&teams[db::kPoolOne], &pool, sizeof pool);
  // Starting at -1 makes a count that was never written stand out from a true zero.
  int sk = -1, gk = -1;
  EXPECT_EQ(TPCountRoster(teams.data(), 5, &sk, &gk), 24);
  EXPECT_EQ(sk, 21);
  EXPECT_EQ(gk, 3);
  EXPECT_EQ(TPCountRoster(teams.data(), db::kPoolOne, &sk, &gk), 45) << "a pool has 45 slots from +0";
  // The 45 entries have goalies at 6, 13, 20, 27, 34 and 41.
  EXPECT_EQ(gk, 6);
}

TEST(TradeLists, RowsFollowSlotOrderAndCountFreeGoalieSlots) {
  // Slot 1 is emptied and slot 20 filled, so row numbers and slots part: row 1 is slot 2 and row 2
  // is slot 20. One goalie in the three slots 25 to 27 leaves two free.
  TeamRecord a = makeTeam(0, 3, 1);
  a.roster[1] = 0;
  a.roster[20] = db::makeRosterWord(77, 4, 0, 0, 77);
  TradeBench b(a, makeTeam(1, 0, 0));
  ASSERT_EQ(b.s.side[0].rowCount, 4);
  EXPECT_EQ((std::vector<int>(b.s.side[0].rows, b.s.side[0].rows + 4)), (std::vector<int>{0, 2, 20, 25}));
  EXPECT_EQ(b.s.side[0].freeGoalies, 2);
  EXPECT_EQ(b.s.side[1].rowCount, 0);
  EXPECT_EQ(b.s.side[1].freeGoalies, 3);
}

TEST(TradeLists, MeterAddsThePlayersValueAndAtMostThreeAreListed) {
  // Team 0's player numbers equal its slots, so the ratings of players 0 to 3 belong to its first
  // four rows. The value is the square of 10 plus the stored rating, shifted right by six: rating
  // 6 gives 16 * 16 = 256, and 256 >> 6 = 4.
  std::vector<db::AIRec> ai(300);
  // Overall ratings 0, 6, 15 and 9 for players 0..3 of team 0.
  const int rating[4] = {0, 6, 15, 9};
  for (int p = 0; p < 4; ++p) db::aiSetRating(ai[p], 0, rating[p]);
  TradeBench b(makeTeam(0, 20, 2), makeTeam(1, 20, 2));
  b.s.ai = ai.data();
  b.s.aiCount = static_cast<uint32_t>(ai.size());
  EXPECT_EQ(TPPlayerValue(b.s, b.teams[0].roster[0]), 1);  // 100 >> 6
  EXPECT_EQ(TPPlayerValue(b.s, b.teams[0].roster[1]), 4);  // 256 >> 6
  EXPECT_EQ(TPPlayerValue(b.s, b.teams[0].roster[2]), 9);  // 625 >> 6
  EXPECT_EQ(TPPlayerValue(b.s, b.teams[0].roster[3]), 5);  // 361 >> 6

  // Traces the meter as a running sum of the listed values: 1 + 4 + 9 = 14, then 10 once the
  // player worth 4 leaves, then 15 with the player worth 5. The refused fourth player must change
  // nothing. After a removal the later entries move up and the free end is -1, so the list has no
  // gaps.
  b.give(0, {0, 1, 2});
  EXPECT_EQ(b.s.side[0].meter, 14);
  EXPECT_EQ(TPTogglePlayer(b.s, 3, 0), 0) << "a fourth player is refused";
  EXPECT_EQ(b.s.side[0].meter, 14);
  EXPECT_EQ(TPTogglePlayer(b.s, 1, 0), -1) << "a marked player leaves the list";
  EXPECT_EQ(b.s.side[0].meter, 10);
  EXPECT_EQ(b.s.side[0].tradeCount, 2);
  EXPECT_EQ((std::array<int, 3>{b.s.side[0].trade[0], b.s.side[0].trade[1], b.s.side[0].trade[2]}),
            (std::array<int, 3>{0, 2, -1}));
  EXPECT_EQ(TPTogglePlayer(b.s, 3, 0), 1);
  EXPECT_EQ(b.s.side[0].meter, 15);
  EXPECT_EQ(b.s.side[1].meter, 0);
  TPClearTradeList(b.s, 0);
  EXPECT_EQ(b.s.side[0].tradeCount, 0);
  EXPECT_EQ(b.s.side[0].meter, 0);
  EXPECT_EQ(b.s.side[0].trade[0], -1);
}

// ---------------------------------------------------------------------------
// Jersey numbers.

TEST(TradeJerseys, FreeNumbersAreKeptAndTakenOnesOpenMenusInOrder) {
  TeamRecord a = makeTeam(0, 20, 2);
  // Team 1 wears 70 and up, which keeps the other numbers out of the way and leaves exactly two
  // clashes.
  TeamRecord b = makeTeam(1, 20, 2, 0, 0, 70);
  // Team 1 gives two players both wearing 60 (a number team 0 does not
  // use) and one wearing 5 (team 0's slot 4 wears it).
  b.roster[0] = db::makeRosterWord(100, 1, 0, 0, 60);
  b.roster[1] = db::makeRosterWord(101, 2, 0, 0, 60);
  b.roster[4] = db::makeRosterWord(104, 1, 0, 0, 5);
  TradeBench t(a, b);
  t.give(1, {0, 1, 4});
  t.give(0, {10});
  // Numbers are tested against the rosters as they will be after the trade. Team 0's number 11
  // leaves with slot 10 and is no longer taken there, while the two 60s clash only with each
  // other.
  ASSERT_EQ(TPFindClashes(t.s), 2);
  const TPClash* c = TPOpenClash(t.s);
  ASSERT_NE(c, nullptr);
  // The side is the one the player comes from, and the entry is his place in that side's trade
  // list. The number itself has to be free on the opposite team, here team 0.
  EXPECT_EQ(c->side, 1);
  EXPECT_EQ(c->entry, 1) << "the first 60 keeps it, the second is asked";
  EXPECT_TRUE(t.s.jersey[0][60]);
  EXPECT_FALSE(t.s.jersey[0][11]) << "team 0's outgoing number is free";
  EXPECT_TRUE(t.s.jersey[1][11]) << "and taken by its arrival on team 1";
  // Taken numbers, 0 and 100 cannot be chosen.
  for (int n : {0, 60, 1, 100}) EXPECT_FALSE(TPNumberFree(t.s, n)) << n;
  EXPECT_TRUE(TPNumberFree(t.s, 11));
  // TPJerseyChoose returns -1 for a number it refuses, leaving the menu open, 1 when another menu
  // follows and 0 when the last one has been answered. Here 60 is refused, 61 leads to the player
  // wearing 5, and 99 completes the questions.
  EXPECT_EQ(TPJerseyChoose(t.s, 60), -1);
  EXPECT_EQ(TPJerseyChoose(t.s, 61), 1);
  c = TPOpenClash(t.s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->entry, 2);
  EXPECT_FALSE(TPNumberFree(t.s, 61)) << "a number chosen in an earlier menu is taken";
  EXPECT_EQ(TPJerseyChoose(t.s, 99), 0);

  TPExecuteTrade(t.s);
  // Team 0's own players are numbered below 100 and team 1's start at 100, so this filter picks
  // out the arrivals. They are collected in slot order, which here matches the order of the trade
  // list.
  std::vector<int> numbersOn0;
  for (uint32_t w : t.teams[0].roster)
    if (db::rosterUsed(w) && db::rosterPlayer(w) >= 100) numbersOn0.push_back(static_cast<int>(db::rosterNumber(w)));
  EXPECT_EQ(numbersOn0, (std::vector<int>{60, 61, 99}));
  EXPECT_EQ(db::rosterNumber(t.teams[1].roster[0]), 11u) << "a free number travels unchanged";
}

TEST(TradeJerseys, CancellingALaterMenuLeavesEveryNumberAsBefore) {
  TeamRecord a = makeTeam(0, 20, 2);
  TradeBench t(a, makeTeam(1, 20, 2));  // both teams wear 1..20
  t.give(1, {0, 1});
  // A copy of the whole table, compared after the refused trade and again after the cancel. It
  // shows that a chosen number stays in the state and reaches no roster word before the trade is
  // executed.
  const std::vector<TeamRecord> before = t.teams;
  ASSERT_EQ(TPFindClashes(t.s), 2);
  ASSERT_EQ(TPJerseyChoose(t.s, 40), 1);
  TPExecuteTrade(t.s);  // refused while a menu is open
  EXPECT_EQ(std::memcmp(before.data(), t.teams.data(), before.size() * sizeof(TeamRecord)), 0);
  EXPECT_FALSE(t.s.changed[1]);
  TPJerseyCancel(t.s);
  EXPECT_EQ(TPOpenClash(t.s), nullptr);
  EXPECT_EQ(std::memcmp(before.data(), t.teams.data(), before.size() * sizeof(TeamRecord)), 0);
  EXPECT_EQ(t.s.side[1].tradeCount, 2) << "the trade lists stay";
  // Asked again, both clashes are open: the number chosen before is gone.
  ASSERT_EQ(TPFindClashes(t.s), 2);
  EXPECT_TRUE(TPNumberFree(t.s, 40));
  // A list change forgets answered menus too.
  ASSERT_EQ(TPJerseyChoose(t.s, 40), 1);
  // Row 0 of team 0 wears number 1, the number the first arrival clashed over. Listing him frees
  // it, so an answer given earlier would rest on a clash that is no longer there. A newNumber of 0
  // means that none has been chosen.
  ASSERT_EQ(TPTogglePlayer(t.s, 0, 0), 1);
  EXPECT_EQ(t.s.side[1].newNumber[0], 0);
}

// Only the arrivals on the team are asked for a number. The released player wearing 2 joins a pool
// where another entry also wears 2, and this is not a clash. Of the two signed players, the one
// wearing 1 takes a number that is just leaving, so a single menu remains.
TEST(TradeJerseys, FreeAgentClashesOnlyForSignedPlayers) {
  std::vector<TeamRecord> teams(db::kTeamRecords);
  teams[2] = makeTeam(2, 20, 2);
  db::PoolRecord pool{};
  pool.entry[0] = db::makeRosterWord(1204, 1, 0, 1, 3);   // team 2 wears 3
  pool.entry[1] = db::makeRosterWord(1205, 1, 0, 1, 1);   // 1 leaves with the released player
  pool.entry[2] = db::makeRosterWord(1206, 1, 0, 1, 2);   // the released player wears 2
  std::memcpy(&teams[db::kPoolZero], &pool, sizeof pool);
  TPState s;
  s.mode = TPMode::FreeAgents;
  s.teams = teams.data();
  s.side[0].state = kTPSideFixed;
  s.side[0].team = 2;
  s.side[1].state = kTPSideFixed;
  s.side[1].team = db::kPoolZero;
  TPListRoster(s, 0);
  TPListRoster(s, 1);
  ASSERT_EQ(TPTogglePlayer(s, 0, 0), 1);  // releases number 1
  ASSERT_EQ(TPTogglePlayer(s, 1, 0), 1);  // releases number 2
  ASSERT_EQ(TPTogglePlayer(s, 0, 1), 1);
  ASSERT_EQ(TPTogglePlayer(s, 1, 1), 1);
  ASSERT_EQ(TPFindClashes(s), 1);
  EXPECT_EQ(TPOpenClash(s)->side, 1);
  EXPECT_EQ(TPOpenClash(s)->entry, 0) << "only the signed player wearing 3 is asked";
}

// ---------------------------------------------------------------------------
// Executing.

TEST(TradeExecute, MovesRosterWordsUnchangedIntoTheFirstEmptySlotByKind) {
  // After the trade team 1 has exactly 18 healthy skaters: 20, less the hole, less the one it
  // gives. The injured arrival adds none, so the check passes right at its limit.
  TeamRecord a = makeTeam(0, 22, 3);
  TeamRecord b = makeTeam(1, 20, 2, 0, 0, 40);
  b.roster[5] = 0;  // a hole before the end
  b.roster[6] |= 0xA0000000u;
  a.roster[3] = db::makeRosterWord(3, 2, kInjured, 1, 90) | 0x50000000u;
  TradeBench t(a, b);
  // The words are copied before the move because their slots are cleared or refilled by it.
  const uint32_t skater = t.teams[0].roster[3], goalie = t.teams[0].roster[26];
  const uint32_t theirs = t.teams[1].roster[6];
  t.give(0, {3, 26});
  t.give(1, {6});
  ASSERT_EQ(TPCheckTrade(t.s), 0);
  ASSERT_EQ(TPFindClashes(t.s), 0);
  TPExecuteTrade(t.s);

  // The automatic line-up then marks who is dressed (status bit 18); every
  // other bit travels as it was.
  constexpr uint32_t kDressBit = 1u << 18;
  // Slots 5 and 6 are both empty on team 1 by the time the skater arrives, and the lower one is
  // used. The goalie looks only among slots 25 to 27 and finds 27, as 25 and 26 are occupied. On
  // team 0 the arrival takes slot 3, which the departing skater has just vacated.
  EXPECT_EQ(t.teams[1].roster[5] & ~kDressBit, skater) << "first empty skater slot, bits 28-31, injury and number kept";
  EXPECT_EQ(t.teams[1].roster[27] & ~kDressBit, goalie);
  EXPECT_EQ(t.teams[0].roster[3] & ~kDressBit, theirs);
  EXPECT_FALSE(db::rosterUsed(t.teams[1].roster[6]));
  EXPECT_FALSE(db::rosterUsed(t.teams[0].roster[26]));
  EXPECT_EQ(TPCountRoster(t.teams.data(), 0, nullptr, nullptr), 24);
  EXPECT_EQ(TPCountRoster(t.teams.data(), 1, nullptr, nullptr), 22);
  for (int team : {0, 1}) {
    EXPECT_EQ(LINEUPValidate(&t.teams[team]), 1) << team;
    EXPECT_TRUE(t.s.changed[team]);
  }
  // The changed flags are indexed by table record, pools included, so a trade between two teams
  // must leave all the others unset.
  for (int team = 2; team < db::kTeamRecords; ++team) EXPECT_FALSE(t.s.changed[team]) << team;
  EXPECT_EQ(t.s.side[0].tradeCount, 0);
  EXPECT_EQ(t.s.side[1].tradeCount, 0);
  EXPECT_EQ(t.s.side[0].rowCount, 24) << "lists rebuilt";
  EXPECT_EQ(t.s.side[1].rowCount, 22);
  EXPECT_EQ(t.s.side[0].freeGoalies, 1);
  EXPECT_EQ(t.s.side[1].freeGoalies, 0);
}

TEST(TradeExecute, NeverDropsAPlayerForWantOfASlot) {
  // Called without the check: team 1 cannot take a fourth goalie.
  TradeBench t(makeTeam(0, 20, 3), makeTeam(1, 20, 3));
  t.give(0, {25});
  const std::vector<TeamRecord> before = t.teams;
  // All three of team 1's goalie slots are occupied. The move has to be given up as a whole:
  // removing the goalie from team 0 first and then finding no place would lose him, which the
  // comparison of the full table would show.
  TPExecuteTrade(t.s);
  EXPECT_EQ(std::memcmp(before.data(), t.teams.data(), before.size() * sizeof(TeamRecord)), 0);
  EXPECT_FALSE(t.s.changed[0]);
}

// Expected career record of a moved player, built field by field.
std::vector<uint8_t> expectedCareer(uint8_t fill, bool goalie, uint16_t trade, uint8_t left, uint8_t joined,
                                    std::vector<uint16_t> with, std::vector<uint16_t> received) {
  // Starts from the fill value, so bytes that the trade must not touch are compared too. The
  // cleared range depends on the kind of player: bytes 84 to 147 for a goalie, 68 to 115 for a
  // skater.
  std::vector<uint8_t> c(sizeof(db::CareerStats), fill);
  if (goalie)
    std::fill(c.begin() + 84, c.begin() + 148, 0);
  else
    std::fill(c.begin() + 68, c.begin() + 116, 0);
  // The trade number is stored low byte first: 0x200 becomes 0x00 in byte 4 and 0x02 in byte 5.
  // Bytes 6 and 7 are the teams left and joined.
  c[4] = static_cast<uint8_t>(trade);
  c[5] = static_cast<uint8_t>(trade >> 8);
  c[6] = left;
  c[7] = joined;
  // Five 16-bit places, with 0xFFFF for an unused one. Bytes 8 to 11 hold up to two players who
  // moved along and bytes 12 to 17 up to three received in return, which matches the limit of
  // three listed players a side.
  std::fill(c.begin() + 8, c.begin() + 18, 0xFF);
  for (size_t i = 0; i < with.size(); ++i) {
    c[8 + 2 * i] = static_cast<uint8_t>(with[i]);
    c[9 + 2 * i] = static_cast<uint8_t>(with[i] >> 8);
  }
  for (size_t i = 0; i < received.size(); ++i) {
    c[12 + 2 * i] = static_cast<uint8_t>(received[i]);
    c[13 + 2 * i] = static_cast<uint8_t>(received[i] >> 8);
  }
  return c;
}

std::vector<uint8_t> careerBytes(const db::CareerStats& c) { return {c.bytes, c.bytes + sizeof c.bytes}; }

TEST(TradeExecute, RecordsATwoForOneInTheCareersByteExact) {
  TradeBench t(makeTeam(3, 20, 3), makeTeam(7, 21, 2, 0, 0, 40));
  // Team ids 3 and 7 in table slots 0 and 1 would confuse the record's id
  // with its index: put them where they belong.
  t.teams[3] = t.teams[0];
  t.teams[7] = t.teams[1];
  t.s.side[0].team = 3;
  t.s.side[1].team = 7;
  TPListRoster(t.s, 0);
  TPListRoster(t.s, 1);
  std::vector<db::CareerStats> careers(800);
  // 0x5A differs from both values the trade writes in bulk, 0 for cleared statistics and 0xFF for
  // unused player places, so a byte wrongly cleared or wrongly left alone shows up.
  for (auto& c : careers) std::memset(c.bytes, 0x5A, sizeof c.bytes);
  t.s.careers = careers.data();
  t.s.careerCount = static_cast<uint32_t>(careers.size());
  t.s.league = true;
  // The next number, 0x200, carries into the high byte, so a counter or record that handled only
  // the low byte would fail.
  t.s.tradeCounter = 0x1FF;
  t.give(0, {4, 25});  // skater 304 and goalie 325
  t.give(1, {2});      // skater 702
  ASSERT_EQ(TPCheckTrade(t.s), 0);
  ASSERT_EQ(TPFindClashes(t.s), 0);
  TPExecuteTrade(t.s);

  EXPECT_EQ(t.s.tradeCounter, 0x200);
  // Each record is written from its player's point of view. Skater 304 left 3 for 7 together with
  // 325 in return for 702; player 702 went the other way alone, so his companion places stay empty
  // and he has two players in return.
  EXPECT_EQ(careerBytes(careers[304]), expectedCareer(0x5A, false, 0x200, 3, 7, {325}, {702}));
  EXPECT_EQ(careerBytes(careers[325]), expectedCareer(0x5A, true, 0x200, 3, 7, {304}, {702}));
  EXPECT_EQ(careerBytes(careers[702]), expectedCareer(0x5A, false, 0x200, 7, 3, {}, {304, 325}));
  const std::vector<uint8_t> untouched(sizeof(db::CareerStats), 0x5A);
  // Neighbours of the traded players, to catch a record written one place off.
  for (int p : {303, 305, 326, 701, 703}) EXPECT_EQ(careerBytes(careers[p]), untouched) << p;
}

TEST(TradeExecute, LastTradeNumberIsTheGreatestInTheChunk) {
  std::vector<db::CareerStats> careers(5);
  for (auto& c : careers) std::memset(c.bytes, 0, sizeof c.bytes);
  // The greatest value is neither first nor last, and its low byte 0x34 is smaller than the 0xFF
  // of 0x0FFF. A comparison by low byte alone would pick the wrong one.
  const uint16_t values[5] = {3, 0x1234, 9, 0x0FFF, 1};
  for (int i = 0; i < 5; ++i) std::memcpy(careers[i].bytes + 4, &values[i], 2);
  EXPECT_EQ(TPLastTradeNumber(careers.data(), 5), 0x1234);
  EXPECT_EQ(TPLastTradeNumber(nullptr, 5), 0);
}

TEST(FreeAgentExecute, SignsAndReleasesThroughThePoolWithCareerValues) {
  std::vector<TeamRecord> live(db::kTeamRecords);
  live[30] = makeTeam(30, 20, 2);
  // Two copies of the rosters are in play: the live teams and pools, and the private table that
  // the screen works on. FARefreshTable fills the private one, the lists are built from it, and
  // FAExecute has to bring the move into both.
  db::PoolRecord pools[2] = {makePool(5, 1204), makePool(44, 1210)};
  pools[1].entry[3] = 0;  // a hole in pool '1'
  std::vector<TeamRecord> work(db::kTeamRecords);
  std::vector<db::CareerStats> careers(db::kPlayerNumbers);
  for (auto& c : careers) std::memset(c.bytes, 0, sizeof c.bytes);
  TPState s;
  s.mode = TPMode::FreeAgents;
  s.teams = work.data();
  s.league = true;
  s.careers = careers.data();
  s.careerCount = static_cast<uint32_t>(careers.size());
  s.tradeCounter = 4;
  FARefreshTable(s, live.data(), pools);
  s.side[0].state = kTPSideFixed;
  s.side[0].team = 30;
  s.side[1].state = kTPSideFixed;
  s.side[1].team = db::kPoolZero + FAPoolOfTeam(30);
  TPListRoster(s, 0);
  TPListRoster(s, 1);
  // 44 entries less the hole at entry 3.
  ASSERT_EQ(s.side[1].rowCount, 43);
  const uint32_t released = live[30].roster[2];
  const uint32_t signedUp = pools[1].entry[0];  // player 1210, skater, number 50
  ASSERT_EQ(TPTogglePlayer(s, 2, 0), 1);
  ASSERT_EQ(TPTogglePlayer(s, 0, 1), 1);
  ASSERT_EQ(TPCheckTrade(s), 0);
  ASSERT_EQ(TPFindClashes(s), 0);
  FAExecute(s, live.data(), pools);

  // Entry 0 was vacated by the signed player and comes before the hole at entry 3, so the released
  // player goes there.
  EXPECT_EQ(pools[1].entry[0], released) << "first empty pool slot";
  EXPECT_EQ(live[30].roster[2], signedUp);
  EXPECT_EQ(std::memcmp(&work[db::kPoolOne], &pools[1], sizeof pools[1]), 0) << "private table refreshed";
  EXPECT_EQ(std::memcmp(&work[30], &live[30], sizeof(TeamRecord)), 0);
  EXPECT_TRUE(s.changed[30]);
  EXPECT_TRUE(s.changed[db::kPoolOne]);
  EXPECT_FALSE(s.changed[db::kPoolZero]);
  EXPECT_TRUE(TPHasChanges(s));
  EXPECT_EQ(LINEUPValidate(&live[30]), 1);
  // Both records carry the same trade number, 4 + 1 = 5. The pool is recorded differently in each
  // direction: a released player joins 49, the pool's place in the table, while a signed player
  // has 255 as the team he left.
  EXPECT_EQ(careerBytes(careers[602]), expectedCareer(0, false, 5, 30, 49, {}, {1210}));
  EXPECT_EQ(careerBytes(careers[1210]), expectedCareer(0, false, 5, 255, 30, {}, {602}));
}

// ---------------------------------------------------------------------------
// Screen rules.

TEST(TradeScreenRules, TeamListByModeAndMask) {
  // The mask is used for first arguments 3 and 7, but not for 1, where all 26 teams 0 to 25 come
  // back although only two of them are marked. Entry 46 lies past the last team, 45, and is
  // ignored even when set.
  std::array<uint8_t, 48> mask{};
  mask[2] = mask[26] = mask[40] = mask[46] = 1;
  uint8_t list[46];
  ASSERT_EQ(TPTeamList(3, TPMode::Trade, mask.data(), list), 3);
  EXPECT_EQ((std::vector<int>(list, list + 3)), (std::vector<int>{2, 26, 40})) << "46 is never offered";
  EXPECT_EQ(TPTeamList(7, TPMode::FreeAgents, mask.data(), list), 3);
  ASSERT_EQ(TPTeamList(1, TPMode::Trade, mask.data(), list), 26);
  EXPECT_EQ(list[25], 25);
  // Teams 0 to 25 and 28 to 45 make 26 + 18 = 44, so from index 26 on the list runs two ahead of
  // its index.
  ASSERT_EQ(TPTeamList(2, TPMode::FreeAgents, nullptr, list), 44) << "exhibition: 26 and 27 left out";
  EXPECT_EQ(list[25], 25);
  EXPECT_EQ(list[26], 28);
  EXPECT_EQ(list[43], 45);
}

struct SidesCase {
  const char* name;
  TPMode mode;
  std::vector<uint8_t> list;
  // The team values count only for sides that are present; for an absent side the 0 is a filler
  // and is not compared.
  int state0, team0, state1, team1;
};

class TradeSides : public ::testing::TestWithParam<SidesCase> {};

TEST_P(TradeSides, FollowTheNumberOfTeams) {
  const SidesCase& c = GetParam();
  std::vector<TeamRecord> teams(db::kTeamRecords);
  // Gives every team 22 players, so a rowCount of 22 shows that TPSetSides also built the list of
  // side 0. The pools stay empty, which is why side 1's rows are not checked.
  for (int t = 0; t < 46; ++t) teams[t] = makeTeam(t, 20, 2);
  TPState s;
  s.mode = c.mode;
  s.teams = teams.data();
  TPSetSides(s, c.list.data(), static_cast<int>(c.list.size()));
  EXPECT_EQ(s.side[0].state, c.state0);
  EXPECT_EQ(s.side[1].state, c.state1);
  if (c.state0 != kTPSideAbsent) {
    EXPECT_EQ(s.side[0].team, c.team0);
    EXPECT_EQ(s.side[0].rowCount, 22);
  }
  if (c.state1 != kTPSideAbsent) {
    EXPECT_EQ(s.side[1].team, c.team1);
  }
}

// In a trade the first two teams of the list open the two sides, and they become choosable from
// three teams up. With free agents, side 1 is the pool belonging to side 0's team (48 for team 3,
// 49 for team 30) and stays fixed even when side 0 can be changed.
INSTANTIATE_TEST_SUITE_P(
    Counts, TradeSides,
    ::testing::Values(SidesCase{"trade_none", TPMode::Trade, {}, kTPSideAbsent, 0, kTPSideAbsent, 0},
                      SidesCase{"trade_one", TPMode::Trade, {7}, kTPSideFixed, 7, kTPSideAbsent, 0},
                      SidesCase{"trade_two", TPMode::Trade, {7, 9}, kTPSideFixed, 7, kTPSideFixed, 9},
                      SidesCase{"trade_more", TPMode::Trade, {7, 9, 11}, kTPSideChoosable, 7, kTPSideChoosable, 9},
                      SidesCase{"agents_none", TPMode::FreeAgents, {}, kTPSideAbsent, 0, kTPSideAbsent, 0},
                      SidesCase{"agents_one_national", TPMode::FreeAgents, {30}, kTPSideFixed, 30, kTPSideFixed, 49},
                      SidesCase{"agents_more", TPMode::FreeAgents, {3, 30}, kTPSideChoosable, 3, kTPSideFixed, 48}),
    [](const auto& info) { return std::string(info.param.name); });

// The third argument and the result are positions in the list, while the last argument is a team
// id. From position 3 a step forward wraps to 0, finds team 2, which the other side has, and moves
// on to 1. With just two teams the search comes back to where it began.
TEST(TradeScreenRules, ArrowsSkipTheOtherSidesTeamAndWrap) {
  const uint8_t list[4] = {2, 5, 9, 12};
  EXPECT_EQ(TPStepTeam(list, 4, 0, +1, 5), 2);
  EXPECT_EQ(TPStepTeam(list, 4, 0, +1, 9), 1);
  EXPECT_EQ(TPStepTeam(list, 4, 3, +1, 2), 1) << "wraps past the end and skips";
  EXPECT_EQ(TPStepTeam(list, 4, 1, -1, 2), 3) << "wraps past the start and skips";
  EXPECT_EQ(TPStepTeam(list, 4, 2, -1, 12), 1);
  const uint8_t two[2] = {4, 6};
  EXPECT_EQ(TPStepTeam(two, 2, 0, +1, 6), 0) << "nowhere else to go";
}

TEST(TradeScreenRules, ChoosingATeamOfTheOtherPoolSwitchesThePool) {
  std::vector<TeamRecord> teams(db::kTeamRecords);
  teams[3] = makeTeam(3, 20, 2);
  teams[4] = makeTeam(4, 21, 2);
  teams[30] = makeTeam(30, 22, 2);
  db::PoolRecord p0 = makePool(10, 1204), p1 = makePool(4, 1250);
  std::memcpy(&teams[db::kPoolZero], &p0, sizeof p0);
  std::memcpy(&teams[db::kPoolOne], &p1, sizeof p1);
  TPState s;
  s.mode = TPMode::FreeAgents;
  s.teams = teams.data();
  const uint8_t list[3] = {3, 4, 30};
  TPSetSides(s, list, 3);
  ASSERT_EQ(s.side[1].rowCount, 10);
  ASSERT_EQ(TPTogglePlayer(s, 0, 0), 1);
  ASSERT_EQ(TPTogglePlayer(s, 0, 1), 1);
  // Teams 3 and 4 share pool 0, so only side 0 is cleared and listed again, with 21 + 2 = 23 rows.
  // Going on to team 30 changes the pool, and the player marked in the old pool must be dropped,
  // since his entry would mean someone else in the new one.
  TPChooseTeam(s, 0, 4);
  EXPECT_EQ(s.side[0].tradeCount, 0);
  EXPECT_EQ(s.side[0].rowCount, 23);
  EXPECT_EQ(s.side[1].team, db::kPoolZero);
  EXPECT_EQ(s.side[1].tradeCount, 1) << "same pool: its list stays";
  TPChooseTeam(s, 0, 30);
  EXPECT_EQ(s.side[1].team, db::kPoolOne);
  EXPECT_EQ(s.side[1].tradeCount, 0);
  EXPECT_EQ(s.side[1].rowCount, 4);
  EXPECT_EQ(s.side[0].rowCount, 24);
}

TEST(TradeScreenRules, AttributeBarsShowTheListedKindOnly) {
  std::vector<db::AIRec> ai(200);
  db::AIRec& skater = ai[100];
  db::AIRec& goalie = ai[101];
  // Skater values rise with the attribute index and goalie values fall, so reading the wrong kind
  // or the wrong index gives a different bar.
  for (int k = 0; k < kAttributes; ++k) {
    AttrAccessors.skaterSet[k](&skater, k % 16);
    AttrAccessors.goalieSet[k](&goalie, 15 - k % 16);
  }
  TPState s;
  s.ai = ai.data();
  s.aiCount = 200;
  const uint32_t sw = db::makeRosterWord(100, 4, 0, 0, 4), gw = db::makeRosterWord(101, 5, 0, 0, 1);
  // Entry 0 of the menu is the swap, so entry n shows attribute n - 1 and the bar is 10 plus the
  // stored value. Entry 1 gives 10 + 0, entry 6 gives 10 + 5 = 15. A player of the kind not shown
  // gets 0. After the swap, entry 19 reads goalie attribute 18: 10 + 15 - 2 = 23.
  EXPECT_EQ(TPAttributeValue(s, sw), 10);
  EXPECT_EQ(TPAttributeValue(s, gw), 0);
  EXPECT_FALSE(TPSelectAttribute(s, 6));
  EXPECT_EQ(TPAttributeValue(s, sw), 15);
  EXPECT_TRUE(TPSelectAttribute(s, 0)) << "entry 0 swaps to the goalie list";
  EXPECT_EQ(s.attributeEntry, 1);
  EXPECT_EQ(TPAttributeValue(s, sw), 0);
  EXPECT_EQ(TPAttributeValue(s, gw), 25);
  TPSelectAttribute(s, 19);
  EXPECT_EQ(TPAttributeValue(s, gw), 10 + 15 - 18 % 16);
  EXPECT_FALSE(TPSelectAttribute(s, 0));
  EXPECT_EQ(kTPSkaterLabels[9], 753);
  EXPECT_EQ(kTPGoalieLabels[3], 242);
}

// ---------------------------------------------------------------------------
// Saving, reloading and discarding a league's table.

class TradeSave : public ::testing::Test {
 protected:
  // The state is assembled by hand on the cached table itself, so a trade changes the cache
  // directly. The career chunk is a separate block owned by the fixture and released in TearDown.
  void SetUp() override {
    ASSERT_TRUE(files.createSeason());
    live = g_dbCaches.teams;
    ASSERT_NE(live, nullptr);
    uint32_t size = 0;
    careerBlock = DB_readChunk(db::kChunkCareerStats, &size, &careerCount);
    ASSERT_NE(careerBlock, nullptr);
    s.teams = live;
    s.league = true;
    s.careers = static_cast<db::CareerStats*>(careerBlock);
    s.careerCount = careerCount;
    s.tradeCounter = TPLastTradeNumber(s.careers, careerCount);
    s.ai = g_dbCaches.aiRecs;
    s.aiCount = db::kPlayerNumbers;
    for (int side = 0; side < 2; ++side) {
      s.side[side].state = kTPSideChoosable;
      s.side[side].team = side;
      TPListRoster(s, side);
    }
    // Taken before any trade, as the reference for what a discard must bring back.
    std::memcpy(original.data(), live, sizeof(TeamRecord) * db::kTeamRecords);
  }
  void TearDown() override {
    // Runs even when a test stops at a failed ASSERT, so a simulated disk failure cannot spill
    // over into the next test.
    dbio::failAfter(-1);
    DB_freeBlock(&careerBlock);
  }
  // Trades each team's first skater for the other's.
  void tradeFirstSkaters() {
    ASSERT_EQ(TPTogglePlayer(s, 0, 0), 1);
    ASSERT_EQ(TPTogglePlayer(s, 0, 1), 1);
    ASSERT_EQ(TPCheckTrade(s), 0);
    while (TPFindClashes(s) > 0) {
      // Takes the lowest free number. The search is certain to end, as a roster has 28 slots and
      // there are 99 numbers to choose from.
      int n = 1;
      while (!TPNumberFree(s, n)) ++n;
      TPJerseyChoose(s, n);
      if (!TPOpenClash(s)) break;
    }
    TPExecuteTrade(s);
    ASSERT_TRUE(s.changed[0]);
  }

  leaguetest::LeagueFiles files;
  TeamRecord* live = nullptr;
  void* careerBlock = nullptr;
  uint32_t careerCount = 0;
  TPState s;
  std::array<TeamRecord, db::kTeamRecords> original{};
};

TEST_F(TradeSave, SavedTradeReadsBackAfterReload) {
  tradeFirstSkaters();
  std::array<uint32_t, 28> rosters[2];
  std::memcpy(rosters[0].data(), live[0].roster, sizeof live[0].roster);
  std::memcpy(rosters[1].data(), live[1].roster, sizeof live[1].roster);
  // Kept apart from the block so that the stored chunk can be compared with the careers as they
  // stood when the save began.
  const std::vector<uint8_t> careers(static_cast<uint8_t*>(careerBlock),
                                     static_cast<uint8_t*>(careerBlock) + careerCount * sizeof(db::CareerStats));
  ASSERT_EQ(TPSaveChanges(s, live, nullptr), DB_OK);
  EXPECT_FALSE(TPHasChanges(s));

  // Freeing and loading again forces the rosters to come from the file. From here on the table has
  // to be read through g_dbCaches, as the fixture's live pointer belongs to the freed league. The
  // career block is the fixture's own and can still be used.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(std::memcmp(g_dbCaches.teams[0].roster, rosters[0].data(), sizeof rosters[0]), 0);
  EXPECT_EQ(std::memcmp(g_dbCaches.teams[1].roster, rosters[1].data(), sizeof rosters[1]), 0);
  // Without this, a trade that had changed nothing would pass the two comparisons above.
  EXPECT_NE(std::memcmp(g_dbCaches.teams[0].roster, original[0].roster, sizeof rosters[0]), 0);
  uint32_t size = 0, count = 0;
  void* stored = DB_readChunk(db::kChunkCareerStats, &size, &count);
  ASSERT_NE(stored, nullptr);
  // Must hold before the comparison below, which reads size bytes from both buffers.
  ASSERT_EQ(size, careers.size());
  EXPECT_EQ(std::memcmp(stored, careers.data(), size), 0);
  DB_freeBlock(&stored);
  EXPECT_EQ(TPLastTradeNumber(s.careers, careerCount), s.tradeCounter);
}

TEST_F(TradeSave, OpeningALeagueScreenTakesTheTradeCounterAndDeadline) {
  TPState opened;
  ASSERT_EQ(TPOpenState(opened, TPMode::Trade, 3, live, nullptr, nullptr), DB_OK);
  EXPECT_EQ(opened.tradeCounter, s.tradeCounter);
  EXPECT_EQ(opened.careerCount, careerCount);
  EXPECT_TRUE(opened.tradesAllowed);
  TPCloseState(opened);
  // With bit 0x20 of the header flags cleared, the next TPOpenState reports that trades are no
  // longer allowed. The flag is read on opening, so the state has to be closed and opened again to
  // see it.
  g_dbCaches.header->flags &= static_cast<uint8_t>(~0x20);
  std::vector<TeamRecord> priv(db::kTeamRecords);
  db::PoolRecord pools[2];
  // In free-agent mode the state works on the private table, not on live. Opening it also fills
  // that table with the teams and both pools.
  ASSERT_EQ(TPOpenState(opened, TPMode::FreeAgents, 3, live, priv.data(), pools), DB_OK);
  EXPECT_FALSE(opened.tradesAllowed);
  EXPECT_EQ(opened.teams, priv.data());
  EXPECT_EQ(std::memcmp(&priv[5], &live[5], sizeof(TeamRecord)), 0);
  EXPECT_EQ(std::memcmp(&priv[db::kPoolOne], &pools[1], sizeof(TeamRecord)), 0);
  TPCloseState(opened);
  ASSERT_EQ(TPOpenState(opened, TPMode::Trade, 1, live, nullptr, nullptr), DB_OK);
  EXPECT_EQ(opened.careers, nullptr) << "no careers outside leagues";
  EXPECT_EQ(opened.tradeCounter, 0);
}

// The trade exists only in memory at this point. TPDiscardChanges receives just the table, so it
// is the records that are compared, all of them, and not the changed flags of the state.
TEST_F(TradeSave, DiscardRestoresTheTable) {
  tradeFirstSkaters();
  ASSERT_EQ(TPDiscardChanges(live), DB_OK);
  EXPECT_EQ(std::memcmp(live, original.data(), sizeof original), 0);
}

TEST_F(TradeSave, FailedSaveStoresNothingAndKeepsTheChanges) {
  tradeFirstSkaters();
  // The save must be all or nothing: the file is compared byte for byte after the failure, and the
  // traded rosters must still be in memory, so that the same changes can be saved again.
  const std::vector<uint8_t> before = files.fileBytes();
  std::vector<TeamRecord> moved(live, live + db::kTeamRecords);
  dbio::failAfter(3);
  EXPECT_EQ(TPSaveChanges(s, live, nullptr), DB_ERROR);
  // Turned off before the second save, which has to be able to write.
  dbio::failAfter(-1);
  EXPECT_EQ(files.fileBytes(), before);
  EXPECT_TRUE(TPHasChanges(s)) << "the screen stays with its changes";
  EXPECT_EQ(std::memcmp(live[0].roster, moved[0].roster, sizeof live[0].roster), 0);
  ASSERT_EQ(TPSaveChanges(s, live, nullptr), DB_OK) << "and can save once the disk works";
}

}  // namespace

// The reset button in an exhibition: the exhibition file's rosters come back
// from the CD's copy and the moves made on the screen are gone.
class TradeReset : public leaguetest::CreationTest {};

TEST_F(TradeReset, RestoresTheRostersFromTheCDCopy) {
  // The file is selected before the league is freed and loaded, so the caches are filled from it.
  // The live pointer is fetched only afterwards, because the reload replaces the table.
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  TeamRecord* live = g_dbCaches.teams;
  ASSERT_NE(live, nullptr);
  const std::vector<TeamRecord> original(live, live + db::kTeamRecords);
  TPState s;
  ASSERT_EQ(TPOpenState(s, TPMode::Trade, 1, live, nullptr, nullptr), DB_OK);
  const uint8_t list[3] = {0, 1, 2};
  TPSetSides(s, list, 3);
  // A one-sided trade: only team 0 gives a player, and this is enough to make both records differ
  // from the originals.
  ASSERT_EQ(TPTogglePlayer(s, 0, 0), 1);
  ASSERT_EQ(TPCheckTrade(s), 0);
  while (TPFindClashes(s) > 0 && TPOpenClash(s)) {
    int n = 1;
    while (!TPNumberFree(s, n)) ++n;
    TPJerseyChoose(s, n);
  }
  TPExecuteTrade(s);
  ASSERT_TRUE(TPHasChanges(s));
  ASSERT_NE(std::memcmp(live, original.data(), 2 * sizeof(TeamRecord)), 0);
  // Leaves a player marked on side 1 after the trade, so the reset also has to clear a pending
  // list and not just the rosters.
  ASSERT_EQ(TPTogglePlayer(s, 0, 1), 1);

  ASSERT_EQ(TPResetRosters(s, live, nullptr), DB_OK);
  // Compares the 46 teams only; the records after them, among them the pools, are not part of this
  // check.
  EXPECT_EQ(std::memcmp(live, original.data(), 46 * sizeof(TeamRecord)), 0);
  EXPECT_FALSE(TPHasChanges(s));
  EXPECT_EQ(s.side[1].tradeCount, 0);
  int skaters = 0, goalies = 0;
  TPCountRoster(live, 0, &skaters, &goalies);
  // The row count must agree with the restored roster, which shows that the reset listed the side
  // again and did not keep the rows from after the trade.
  EXPECT_EQ(s.side[0].rowCount, skaters + goalies);
  TPCloseState(s);

  s.league = true;
  EXPECT_EQ(TPResetRosters(s, live, nullptr), DB_ERROR) << "never in a league";
}
