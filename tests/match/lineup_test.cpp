// Team line-ups: validity rules, dressing 18 skaters and 2 goalies, and the
// automatic line-up's choices by position and rating, on record fixtures.
#include "match/lineup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "shell/dbfile.h"

namespace {

using db::makeRosterWord;

// Skater fixture: 4 centres, 4 left wings, 4 right wings, 6 defencemen
// dressed; a centre and a left wing scratched; slots 20-24 unused; two
// goalies dressed and a third scratched. Ratings are what LINEUPRating gives.
struct Slot {
  uint32_t position;
  uint32_t status;
  int rating;
};
constexpr std::array<Slot, db::kRosterSlots> kRoster = {{
    {1, 0, 10}, {1, 0, 8},  {1, 0, 6},  {1, 0, 4},                            // 0-3 C
    {2, 0, 11}, {2, 0, 9},  {2, 0, 7},  {2, 0, 5},                            // 4-7 LW
    {3, 0, 12}, {3, 0, 9},  {3, 0, 7},  {3, 0, 3},                            // 8-11 RW
    {4, 0, 13}, {4, 0, 12}, {4, 0, 11}, {4, 0, 10}, {4, 0, 9}, {4, 0, 8},   // 12-17 D
    {1, 4, 2},  {2, 4, 1},                                                    // 18-19 scratched
    {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},                // 20-24 unused
    {5, 0, 14}, {5, 0, 10}, {5, 4, 6},                                        // 25-27 G
}};

constexpr uint32_t playerOf(int slot) { return 100 + static_cast<uint32_t>(slot); }

class Lineup : public ::testing::Test {
 protected:
  void SetUp() override {
    ratings.assign(db::kPlayerNumbers, db::AIRec{});
    for (int s = 0; s < db::kRosterSlots; ++s) {
      if (kRoster[s].rating > 0) db::aiSetRating(ratings[playerOf(s)], 0, kRoster[s].rating - 1);
      // Bits 20-31 are kept by every operation: give them a value to watch.
      team.roster[s] = kRoster[s].position == 0
                           ? 0
                           : makeRosterWord(playerOf(s), kRoster[s].position, kRoster[s].status, 1, 40 + s);
    }
    saved = g_dbCaches.aiRecs;
    g_dbCaches.aiRecs = ratings.data();
    LINEUPClear(&team);
  }
  void TearDown() override {
    g_dbCaches.aiRecs = saved;
    LINEUPSetCompareTeam(nullptr);
  }
  uint32_t status(int slot) const { return db::rosterStatus(team.roster[slot]); }
  bool names(int slot) const {
    for (int e = 0; e < 54; ++e) {
      if (team.lines[e] == slot) return true;
    }
    return false;
  }

  std::vector<db::AIRec> ratings;
  db::AIRec* saved = nullptr;
  db::TeamRecord team{};
};

TEST_F(Lineup, ClearedTableIsFilledByRatingMinusPenaltyAndValid) {
  EXPECT_EQ(LINEUPAuto(&team), 0);
  ASSERT_EQ(LINEUPValidate(&team), 1);
  // Line 1 takes the best left wing, right wing and centre; later lines the
  // best not yet used in the lines; pairs by defence rating.
  const uint8_t expected[18] = {4, 0, 8, 5, 1, 9, 6, 2, 10, 7, 3, 11, 12, 13, 14, 15, 16, 17};
  for (int e = 0; e < 18; ++e) EXPECT_EQ(team.lines[e], expected[e]) << "entry " << e;
  EXPECT_EQ(team.lines[52], 25);
  EXPECT_EQ(team.lines[53], 26);
  // Power-play centres: the best centre and the next one by uses.
  EXPECT_EQ(team.lines[19], 0);
  EXPECT_EQ(team.lines[24], 1);
  EXPECT_EQ(team.lines[54], 255);
  EXPECT_EQ(team.lines[55], 255);
  EXPECT_EQ(LINEUPCountSkaters(&team), 18);
  EXPECT_EQ(LINEUPCountGoalies(&team), 2);
}

TEST_F(Lineup, ValidLineupComesOutUnchanged) {
  LINEUPAuto(&team);
  const db::TeamRecord before = team;
  LINEUPAuto(&team);
  EXPECT_EQ(std::memcmp(&before, &team, sizeof team), 0);
}

TEST_F(Lineup, InjuredForwardIsScratchedRefilledAndAnotherSkaterDressed) {
  LINEUPAuto(&team);
  ASSERT_EQ(team.lines[4], 1);  // line 2's centre
  team.roster[1] |= kStatusInjured << 16;
  LINEUPAuto(&team);
  EXPECT_EQ(status(1), kStatusInjured | kStatusScratched);
  EXPECT_FALSE(names(1));
  EXPECT_EQ(status(18), 0u) << "the better scratched skater is dressed";
  EXPECT_EQ(status(19), kStatusScratched);
  EXPECT_EQ(team.lines[4], 18);
  EXPECT_EQ(LINEUPValidate(&team), 1);
  EXPECT_EQ(db::rosterNumber(team.roster[1]), 41u);
  EXPECT_EQ(team.roster[1] >> 20 & 1u, 1u);
}

TEST_F(Lineup, NineteenDressedScratchesTheWeakest) {
  team.roster[18] &= ~(kStatusScratched << 16);
  ASSERT_EQ(LINEUPCountSkaters(&team), 19);
  LINEUPDressSkaters(&team);
  EXPECT_EQ(LINEUPCountSkaters(&team), 18);
  EXPECT_EQ(status(18), kStatusScratched);
  EXPECT_EQ(status(11), 0u);
}

TEST_F(Lineup, ThreeDressedGoaliesScratchTheWeakest) {
  team.roster[27] &= ~(kStatusScratched << 16);
  LINEUPDressGoalies(&team);
  EXPECT_EQ(LINEUPCountGoalies(&team), 2);
  EXPECT_EQ(status(27), kStatusScratched);
}

TEST_F(Lineup, CentreSlotPenaltyAndTieKeepListOrder) {
  db::TeamRecord t{};
  t.roster[0] = makeRosterWord(1, kPosDefence, 0, 0, 0);
  t.roster[1] = makeRosterWord(2, kPosCentre, 0, 0, 0);
  LINEUPSetCompareTeam(&t);
  const LineWorkEntry defence{16, 0, 0, 1};
  EXPECT_GT(LINEUPCmpCentre(defence, LineWorkEntry{3, 1, 0, 1}), 0) << "16 - 14 loses to 3";
  EXPECT_EQ(LINEUPCmpCentre(defence, LineWorkEntry{2, 1, 0, 1}), 0) << "16 - 14 ties with 2";
  // Selectable and fewer uses come before any rating.
  EXPECT_LT(LINEUPCmpCentre(LineWorkEntry{1, 1, 0, 1}, LineWorkEntry{16, 1, 0, 0}), 0);
  EXPECT_LT(LINEUPCmpCentre(LineWorkEntry{1, 1, 0, 1}, LineWorkEntry{16, 1, 1, 1}), 0);
}

TEST_F(Lineup, PositionPenaltyTable) {
  struct Case {
    int (*cmp)(const LineWorkEntry&, const LineWorkEntry&);
    uint32_t position;
    int penalty;
  };
  const Case cases[] = {
      {LINEUPCmpCentre, 1, 0},     {LINEUPCmpCentre, 2, 6},     {LINEUPCmpCentre, 3, 6},
      {LINEUPCmpCentre, 4, 14},    {LINEUPCmpCentre, 5, 15},    {LINEUPCmpLeftWing, 1, 7},
      {LINEUPCmpLeftWing, 2, 0},   {LINEUPCmpLeftWing, 3, 2},   {LINEUPCmpLeftWing, 4, 14},
      {LINEUPCmpRightWing, 1, 7},  {LINEUPCmpRightWing, 2, 2},  {LINEUPCmpRightWing, 3, 0},
      {LINEUPCmpRightWing, 4, 14}, {LINEUPCmpDefence, 1, 12},   {LINEUPCmpDefence, 2, 9},
      {LINEUPCmpDefence, 3, 9},    {LINEUPCmpDefence, 4, 0},    {LINEUPCmpDefence, 0, 15},
  };
  for (const Case& c : cases) {
    db::TeamRecord t{};
    t.roster[0] = makeRosterWord(1, c.position, 0, 0, 0);
    // Reference: a player of position code 7, whose penalty is 15 in every row.
    t.roster[1] = makeRosterWord(2, 7, 0, 0, 0);
    LINEUPSetCompareTeam(&t);
    const LineWorkEntry probe{20, 0, 0, 1};
    // Equal when the reference's r - 15 equals the probe's 20 - penalty.
    EXPECT_EQ(c.cmp(probe, LineWorkEntry{35 - c.penalty, 1, 0, 1}), 0)
        << "position " << c.position << " penalty " << c.penalty;
    EXPECT_LT(c.cmp(probe, LineWorkEntry{34 - c.penalty, 1, 0, 1}), 0);
  }
}

TEST_F(Lineup, HasBadSlotEmptiesTheFirstBadEntry) {
  LINEUPAuto(&team);
  team.lines[7] = 22;   // an unused roster slot
  team.lines[30] = 23;  // a later bad entry stays for the next call
  EXPECT_EQ(LINEUPHasBadSlot(&team), 1);
  EXPECT_EQ(team.lines[7], 255);
  EXPECT_EQ(team.lines[30], 23);
  EXPECT_EQ(LINEUPValidate(&team), 0);
}

TEST_F(Lineup, ValidateRejectsAnyEmptyEntry) {
  LINEUPAuto(&team);
  ASSERT_EQ(LINEUPValidate(&team), 1);
  team.lines[40] = 255;
  EXPECT_EQ(LINEUPValidate(&team), 0);
}

TEST_F(Lineup, BadLineAndBadGoalieRules) {
  LINEUPAuto(&team);
  db::TeamRecord t = team;
  t.lines[0] = 25;  // a goalie in a forward line
  EXPECT_EQ(LINEUPHasBadLine(&t), 1);
  t = team;
  t.roster[t.lines[13]] |= kStatusScratched << 16;
  EXPECT_EQ(LINEUPHasBadLine(&t), 1);
  t = team;
  t.lines[53] = 12;  // a defenceman in goal
  EXPECT_EQ(LINEUPHasBadGoalie(&t), 1);
  t = team;
  t.roster[26] |= kStatusInjured << 16;
  EXPECT_EQ(LINEUPHasBadGoalie(&t), 1);
  EXPECT_EQ(LINEUPHasBadLine(&team), 0);
  EXPECT_EQ(LINEUPHasBadGoalie(&team), 0);
}

TEST_F(Lineup, DropIneligibleEmptiesOnlyUnplayableEntries) {
  LINEUPAuto(&team);
  team.roster[5] |= kStatusInjured << 16;
  team.lines[20] = 27;  // a goalie in a power-play unit
  team.lines[52] = 3;   // a centre in goal
  team.lines[30] = 200; // out of range entries are left to the validity check
  LINEUPDropIneligible(&team);
  EXPECT_FALSE(names(5));
  EXPECT_EQ(team.lines[20], 255);
  EXPECT_EQ(team.lines[52], 255);
  EXPECT_EQ(team.lines[30], 200);
  EXPECT_EQ(team.lines[0], 4);
}

TEST_F(Lineup, TooFewPlayersStayInvalidAndTouchOnlyTheRoster) {
  // Ten skaters and one goalie who can play, the rest injured or unused.
  for (int s = 10; s < 20; ++s) team.roster[s] = makeRosterWord(playerOf(s), 4, kStatusInjured, 0, 0);
  team.roster[26] = 0;
  team.roster[27] = makeRosterWord(playerOf(27), 5, kStatusInjured, 0, 0);
  struct Guarded {
    db::TeamRecord t;
    uint32_t after[4];
  } g{team, {0xA5A5A5A5u, 0xA5A5A5A5u, 0xA5A5A5A5u, 0xA5A5A5A5u}};
  LINEUPAuto(&g.t);
  EXPECT_EQ(LINEUPValidate(&g.t), 0);
  EXPECT_EQ(LINEUPCountSkaters(&g.t), 10);
  EXPECT_EQ(LINEUPCountGoalies(&g.t), 1);
  for (uint32_t w : g.after) EXPECT_EQ(w, 0xA5A5A5A5u);
  for (int s = 20; s < 25; ++s) EXPECT_EQ(g.t.roster[s], 0u);
  EXPECT_EQ(g.t.roster[26], 0u);
}

TEST_F(Lineup, NullRecords) {
  EXPECT_EQ(LINEUPClear(nullptr), 1);
  EXPECT_EQ(LINEUPValidate(nullptr), 0);
  EXPECT_EQ(LINEUPAuto(nullptr), 0);
  EXPECT_EQ(LINEUPCountSkaters(nullptr), 0);
}

}  // namespace
