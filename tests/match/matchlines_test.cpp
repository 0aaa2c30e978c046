// Lines during a match: the skaters' sums and position lists, the unit map
// by strength, who may take a place, and the refills when a player drops
// out (the cascade up the lines, extra attackers, goalies, the counts that
// relax the rules when few players are left).
#include "match/matchlines.h"

#include "match/plaingame.h"
#include "shell/attributes.h"
#include "shell/gameinfo.h"

#include "match_fixture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// A regular side: forward line u holds LW 3u, C 3u + 1, RW 3u + 2 (position
// codes 2, 1, 3), defence pair p holds 12 + 2p and 13 + 2p, the goalies 18
// and 19. The attack sum of a skater is his attribute 1 (15 - slot for
// forwards, 21 - slot for defencemen: the lower slot is the better player),
// the defence sum the same plus attribute 5.
class MatchLines : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    for (int side = 0; side < 2; ++side) {
      teamlinks[side].teamblock = reinterpret_cast<uint8_t*>(&team(side));
      for (int16_t& s : teamingame[side].rosterstate) s = kRosterBench;
    }
    std::memset(team().lines, 255, sizeof team().lines);
    for (int e = 0; e < 18; ++e) team().lines[e] = static_cast<uint8_t>(e);
    team().lines[52] = 18;
    team().lines[53] = 19;
    for (int slot = 0; slot < 20; ++slot) {
      const int position = slot < 12 ? kForwardCodes[slot % 3] : (slot < 18 ? 4 : 5);
      team().player[slot].word1 = static_cast<uint32_t>(position);
      if (slot < 18) setattack(slot, slot < 12 ? 15 - slot : 21 - slot);
    }
  }

  db::TeamBlock& team(int side = 0) { return block->game.side[side]; }
  uint8_t* lines() { return team().lines; }
  void setattack(int slot, int value) { AttrAccessors.skaterSet[1](&team().player[slot].ai, value); }
  void setdefenceextra(int slot, int value) { AttrAccessors.skaterSet[5](&team().player[slot].ai, value); }
  void setposition(int slot, int code) { team().player[slot].word1 = static_cast<uint32_t>(code); }
  std::vector<int> list(int which) {
    std::vector<int> out;
    const int8_t* l = LINEPositionList(0, which);
    for (int i = 0; i < 18 && l[i] >= 0; ++i) out.push_back(l[i]);
    return out;
  }
  std::array<int, 8> unitmap() {
    std::array<int, 8> out{};
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = teamingame[0].unitmap[i];
    return out;
  }
  // The player drops out of the side's lines (his state first).
  void remove(int slot, int16_t state) {
    teamingame[0].rosterstate[slot] = state;
    LINERemovePlayer(0, slot);
  }

  static constexpr int kForwardCodes[3] = {2, 1, 3};
  std::unique_ptr<db::GameInfo> block;
};

TEST_F(MatchLines, SumsAddTheirAttributesAndTheFreeNibbleOfWordOne) {
  db::AIRec& ai = team().player[4].ai;
  ai = {};
  for (int a = 0; a < kAttributes; ++a) AttrAccessors.skaterSet[a](&ai, a % 7 + 1);
  ai.word[1] |= 5u << 16;
  // Attributes 1, 3, 8, 9, 15, 16, 17: 2 + 4 + 2 + 3 + 2 + 3 + 4, and 5.
  EXPECT_EQ(LINEAttackSum(0, 4), 25);
  // Attributes 1, 3, 5, 8, 9, 13, 15, 16, 18: 2 + 4 + 6 + 2 + 3 + 7 + 2 + 3 + 5, and 5.
  EXPECT_EQ(LINEDefenceSum(0, 4), 39);
  // Hurt in the match (either flag bit), outside the skaters, no team block.
  for (uint8_t flag : {uint8_t{0x40}, uint8_t{0x80}}) {
    team().player[4].injury = flag;
    EXPECT_EQ(LINEAttackSum(0, 4), -1);
    EXPECT_EQ(LINEDefenceSum(0, 4), -1);
  }
  EXPECT_EQ(LINEAttackSum(0, 18), -1);
  teamlinks[1].teamblock = nullptr;
  EXPECT_EQ(LINEAttackSum(1, 4), -1);
}

TEST_F(MatchLines, PositionListsHoldTheirPositionBestFirstAndDropTheHurt) {
  setattack(0, 1);                 // the first line's left wing becomes the worst
  team().player[3].injury = 0x80;  // hurt in the match: off the lists
  LINEBuildLists();
  EXPECT_EQ(list(kListLeftWingsByAttack), (std::vector<int>{6, 9, 0}));
  EXPECT_EQ(list(kListCentresByAttack), (std::vector<int>{1, 4, 7, 10}));
  EXPECT_EQ(list(kListRightWingsByAttack), (std::vector<int>{2, 5, 8, 11}));
  EXPECT_EQ(list(kListDefenceByAttack), (std::vector<int>{12, 13, 14, 15, 16, 17}));
  // Attribute 5 counts for defence only.
  setdefenceextra(17, 15);
  LINEBuildLists();
  EXPECT_EQ(list(kListDefenceByDefence), (std::vector<int>{17, 12, 13, 14, 15, 16}));
  EXPECT_EQ(list(kListDefenceByAttack), (std::vector<int>{12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(list(kListForwardsByAttack), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
  // Every list ends with -1 after its last player.
  EXPECT_EQ(LINEPositionList(0, kListDefenceByDefence)[6], -1);
  EXPECT_EQ(LINEPositionList(0, 10)[0], -1);
}

TEST_F(MatchLines, SparesAreTheAvailableSkatersOutsideTheLinesAndPairs) {
  lines()[11] = 8;  // the third line's right wing plays twice: slot 11 is spare
  teamingame[0].rosterstate[17] = kRosterInjured;
  lines()[17] = 5;  // and the injured defenceman is out of the pairs
  LINEBuildLists();
  for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(linebuild.spare[0][slot], slot == 11 ? 1 : 0) << slot;
}

struct UnitMapCase {
  const char* name;
  // Attack (or, for 'defence', the extra defence) given to slots.
  std::vector<std::pair<int, int>> attack;
  std::vector<std::pair<int, int>> defence;
  std::array<int, 8> map;
};

class UnitMap : public MatchLines, public ::testing::WithParamInterface<UnitMapCase> {};

TEST_P(UnitMap, OrdersTheUnitsByStrength) {
  const UnitMapCase& c = GetParam();
  // Every skater equal, so that only the case's changes tell the units apart.
  for (int slot = 0; slot < 18; ++slot) setattack(slot, 5);
  for (auto [slot, value] : c.attack) setattack(slot, value);
  for (auto [slot, value] : c.defence) setdefenceextra(slot, value);
  // Five-man units (LW C RW D D) 0 1 2 12 13 and 3 4 5 14 15; four-man
  // penalty-kill units (LW C D D) 0 1 12 13 and 3 4 14 15.
  const uint8_t five[10] = {0, 1, 2, 12, 13, 3, 4, 5, 14, 15};
  const uint8_t four[8] = {0, 1, 12, 13, 3, 4, 14, 15};
  std::memcpy(lines() + 18, five, sizeof five);
  std::memcpy(lines() + 38, four, sizeof four);
  teamingame[0].unitmap[3] = 99;  // the old map does not matter
  LINEBuildLists();
  EXPECT_EQ(unitmap(), c.map);
}

INSTANTIATE_TEST_SUITE_P(
    MatchLines, UnitMap,
    ::testing::Values(
        UnitMapCase{"EqualStrengthsKeepTheirOrder", {}, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        UnitMapCase{"AStrongerThirdLineComesFirst", {{7, 9}}, {}, {2, 0, 1, 3, 4, 5, 6, 7}},
        UnitMapCase{"TheFourthLineAheadOfTheSecond", {{9, 6}, {3, 4}}, {}, {3, 0, 2, 1, 4, 5, 6, 7}},
        // Slot 14 plays only on the second units: the second power play
        // and penalty kill both grow stronger.
        UnitMapCase{"SecondPowerPlayAndPenaltyKillStronger", {{14, 9}}, {}, {0, 1, 2, 3, 5, 4, 7, 6}},
        // Attribute 5 adds to the defence sum only: the power play stays.
        UnitMapCase{"SecondPenaltyKillStronger", {}, {{15, 3}}, {0, 1, 2, 3, 4, 5, 7, 6}}),
    [](const ::testing::TestParamInfo<UnitMapCase>& info) { return std::string(info.param.name); });

TEST_F(MatchLines, AnEmptyPlaceCountsAgainstItsLine) {
  for (int slot = 0; slot < 18; ++slot) setattack(slot, 5);
  lines()[1] = 255;  // the first line's centre place is empty
  lines()[3] = 200;  // and the second line's left wing a bad byte
  lines()[4] = 255;
  LINEBuildLists();
  EXPECT_EQ(unitmap(), (std::array<int, 8>{2, 3, 0, 1, 4, 5, 6, 7}));
}

TEST_F(MatchLines, AnInjuredWingerIsReplacedFromTheLineBelowAllTheWayDown) {
  setposition(11, 2);  // a spare left wing ...
  lines()[11] = 8;     // ... because the third line's right wing plays twice
  LINEBuildLists();
  remove(0, kRosterInjured);
  EXPECT_EQ(lines()[0], 3);
  EXPECT_EQ(lines()[3], 6);
  EXPECT_EQ(lines()[6], 9);
  EXPECT_EQ(lines()[9], 11);
  EXPECT_EQ(linebuild.spare[0][11], 0);
  // Nothing else moved.
  for (int e : {1, 2, 4, 5, 7, 8, 10, 11}) EXPECT_EQ(lines()[e], e == 11 ? 8 : e) << e;
  EXPECT_EQ(linebuild.forwardcount[0], 11);
}

TEST_F(MatchLines, ACentresLastPlaceTakesASpareLeftWingBeforeARightWing) {
  // Slots 10 and 11 are spare (line 4's centre and right wing places name
  // line 3's players): 10 a left wing, 11 a right wing.
  setposition(10, 2);
  setposition(11, 3);
  lines()[10] = 7;
  lines()[11] = 8;
  LINEBuildLists();
  remove(1, kRosterInjured);
  EXPECT_EQ(lines()[1], 4);
  EXPECT_EQ(lines()[4], 7);
  // Line 3's centre already plays line 4 too: he stays, and line 4's place
  // goes to a spare, a left wing first for a centre's place.
  EXPECT_EQ(lines()[7], 7);
  EXPECT_EQ(lines()[10], 10);
  EXPECT_EQ(linebuild.spare[0][11], 1);
}

TEST_F(MatchLines, WithoutSparesTheLastPlaceGoesToTheBestOfTheChainAbove) {
  LINEBuildLists();
  remove(9, kRosterEjected);
  // No spare left wing: the first line's left wing doubles on the fourth.
  EXPECT_EQ(lines()[9], 0);
}

TEST_F(MatchLines, ADefencemanDroppedFromEveryUnitIsReplacedInEach) {
  const uint8_t five[10] = {0, 1, 2, 12, 13, 3, 4, 5, 14, 15};
  std::memcpy(lines() + 18, five, sizeof five);
  LINEBuildLists();
  remove(12, kRosterInjured);
  // The pairs move up: pair 1 takes 14, pair 2 takes 16, pair 3 the best
  // available defenceman allowed there.
  EXPECT_EQ(lines()[12], 14);
  EXPECT_EQ(lines()[14], 16);
  EXPECT_NE(lines()[16], 12);
  // The first five-man unit takes the second unit's first defenceman, and
  // the second unit someone who stands on neither unit's defence.
  EXPECT_EQ(lines()[21], 14);
  EXPECT_NE(lines()[26], 12);
  EXPECT_NE(lines()[26], 14);
  EXPECT_EQ(linebuild.defencecount[0], 5);
  for (int e = 0; e < 54; ++e) EXPECT_NE(lines()[e], 12) << e;
}

TEST_F(MatchLines, TheExtraAttackersMoveUpAndTheBestForwardFillsIn) {
  lines()[36] = 5;
  lines()[37] = 4;
  LINEBuildLists();
  remove(5, kRosterEjected);
  EXPECT_EQ(lines()[36], 4);
  // The best available forward by attack sum who is not in entry 36.
  EXPECT_EQ(lines()[37], 0);
  // Entry 37's own player gone: entry 36 keeps its player.
  remove(0, kRosterInjured);
  EXPECT_EQ(lines()[36], 4);
  EXPECT_EQ(lines()[37], 1);
}

TEST_F(MatchLines, TheFirstExtraAttackerWithoutAnAvailableSecondTakesTheBestForward) {
  lines()[36] = 5;
  lines()[37] = 7;
  teamingame[0].rosterstate[7] = kRosterOut;
  LINEBuildLists();
  remove(5, kRosterEjected);
  EXPECT_EQ(lines()[36], 0);
  EXPECT_EQ(lines()[37], 1);
}

TEST_F(MatchLines, AnInjuredStartingGoalieLeavesBothEntriesToTheBackup) {
  LINEBuildLists();
  remove(18, kRosterInjured);
  EXPECT_EQ(lines()[52], 19);
  EXPECT_EQ(lines()[53], 19);
}

TEST_F(MatchLines, AForwardInTwoLinesIsRefusedAThirdWhileMoreThanSixAreLeft) {
  lines()[4] = 0;  // slot 0 plays left wing on line 1 and centre on line 2
  LINEBuildLists();
  LINEDropAbsent(0);
  EXPECT_EQ(linebuild.forwardcount[0], 12);
  EXPECT_EQ(LINECanFill(0, 6, 0), 0);  // the third line's left wing
  // One line's use is not enough to refuse.
  EXPECT_EQ(LINECanFill(0, 6, 1), 1);
  // Six forwards left: he may play a third line.
  for (int slot : {6, 7, 8, 9, 10, 11}) teamingame[0].rosterstate[slot] = kRosterInjured;
  LINEDropAbsent(0);
  EXPECT_EQ(linebuild.forwardcount[0], 6);
  EXPECT_EQ(LINECanFill(0, 6, 0), 1);
  // Never twice in the same line (wherever he stands in it), nor when he
  // cannot play.
  EXPECT_EQ(LINECanFill(0, 5, 0), 0);
  EXPECT_EQ(LINECanFill(0, 3, 5), 0);
  EXPECT_EQ(LINECanFill(0, 0, 2), 0);
  EXPECT_EQ(LINECanFill(0, 6, 7), 0);
  EXPECT_EQ(LINECanFill(0, 6, 25), 0);
}

TEST_F(MatchLines, ADefencemanOnTheFirstFiveManUnitOnlyTakesTheSamePlaceOnTheSecond) {
  const uint8_t five[10] = {0, 1, 2, 12, 13, 3, 4, 5, 14, 15};
  std::memcpy(lines() + 18, five, sizeof five);
  LINEBuildLists();
  LINEDropAbsent(0);
  EXPECT_EQ(linebuild.defencecount[0], 6);
  EXPECT_EQ(LINECanFill(0, 27, 12), 0);  // the other defence place of unit 2
  EXPECT_EQ(LINECanFill(0, 26, 12), 0);  // and the same place of unit 2
  // Unit 2's first defenceman may move up to the same place of unit 1 (the
  // place one unit on is no clash), so that the units can refill in turn.
  EXPECT_EQ(LINECanFill(0, 21, 14), 1);
  // Three defencemen left: only his own unit counts.
  for (int slot : {15, 16, 17}) teamingame[0].rosterstate[slot] = kRosterInjured;
  LINEDropAbsent(0);
  EXPECT_EQ(LINECanFill(0, 27, 12), 1);
  EXPECT_EQ(LINECanFill(0, 22, 12), 0);  // never twice in one unit
}

TEST_F(MatchLines, APairPlayerInTwoPairsIsRefusedAThirdWithThreeDefencemenLeft) {
  lines()[15] = 12;  // slot 12 plays in pairs 1 and 2
  LINEBuildLists();
  LINEDropAbsent(0);
  EXPECT_EQ(LINECanFill(0, 16, 12), 0);
  for (int slot : {13, 14, 15, 16}) teamingame[0].rosterstate[slot] = kRosterInjured;
  LINEDropAbsent(0);
  EXPECT_EQ(linebuild.defencecount[0], 2);
  EXPECT_EQ(LINECanFill(0, 16, 12), 1);
}

TEST_F(MatchLines, NobodyQualifiedGivesRosterSlotZero) {
  LINEBuildLists();
  for (int slot = 0; slot < 20; ++slot) teamingame[0].rosterstate[slot] = kRosterOut;
  EXPECT_EQ(LINEChooseReplacement(0, 7), 0);
  EXPECT_EQ(LINEPickSpare(LINEPositionList(0, kListCentresByAttack), 0, 7), -1);
}

TEST_F(MatchLines, AbsentSkatersLeaveTheLinesAtTheStart) {
  setposition(11, 1);  // a spare centre
  lines()[11] = 8;
  teamingame[0].rosterstate[4] = kRosterOut;     // the second line's centre
  teamingame[0].rosterstate[16] = kRosterInjured;  // injured but not out: stays
  LINEBuildLists();
  LINEDropAbsent(0);
  EXPECT_EQ(lines()[4], 7);
  EXPECT_EQ(lines()[7], 10);
  EXPECT_EQ(lines()[10], 11);
  EXPECT_EQ(lines()[16], 16);
}

TEST_F(MatchLines, AvailabilityByRosterState) {
  struct Case {
    uint16_t state;
    int available;
  } const cases[] = {{0x8001, 1}, {0x8002, 1}, {0x8003, 0}, {0x8004, 0}, {0x8005, 0},
                     {0x0802, 1}, {0x0002, 0}, {0x8000, 0}, {0x8006, 0}, {0xFFFF, 0}};
  for (const Case& c : cases) {
    teamingame[0].rosterstate[3] = static_cast<int16_t>(c.state);
    EXPECT_EQ(LINEAvailable(0, 3), c.available) << std::hex << c.state;
  }
  EXPECT_EQ(LINEAvailable(0, 20), 0);
  EXPECT_EQ(LINEAvailable(2, 0), 0);
}

TEST_F(MatchLines, BadBytesInTheTableIndexNothing) {
  for (int e = 0; e < 56; ++e) lines()[e] = static_cast<uint8_t>(20 + e * 4);
  LINEBuildLists();
  LINEDropAbsent(0);
  for (int slot = 0; slot < 18; ++slot) remove(slot, kRosterOut);
  // Without a team block nothing happens at all.
  teamlinks[0].teamblock = nullptr;
  LINEBuildLists();
  LINERemovePlayer(0, 3);
  EXPECT_EQ(LINEPositionList(0, kListForwardsByAttack)[0], -1);
  EXPECT_EQ(LINEChooseReplacement(0, 3), 0);
}

TEST_F(MatchLines, EveryEntryUpToFiftyOneHasAChainThatHoldsIt) {
  for (int e = 0; e < 56; ++e) {
    const int start = LineChainStart[static_cast<size_t>(e)];
    if (e == 36 || e == 37 || e >= 52) {
      EXPECT_EQ(start, -1) << e;
      continue;
    }
    ASSERT_GE(start, 0) << e;
    bool found = false;
    for (int i = start; LineSubstChains[static_cast<size_t>(i)] >= 0; ++i)
      found = found || LineSubstChains[static_cast<size_t>(i)] == e;
    EXPECT_TRUE(found) << e;
  }
}

TEST(PlainRosters, EveryUnitIsFilledByPositionWithoutRepeats) {
  auto block = std::make_unique<db::GameInfo>();
  PGBuildPlainGame(*block, 4, 9, 0, 1);
  for (const db::TeamBlock& t : block->game.side) {
    // Lines and pairs as they were; the goalies 18 and 19.
    for (int e = 0; e < 18; ++e) EXPECT_EQ(t.lines[e], e);
    EXPECT_EQ(t.lines[52], 18);
    EXPECT_EQ(t.lines[53], 19);
    EXPECT_EQ(t.lines[54], 255);
    // Every other place holds a skater of its kind, once per unit.
    const std::vector<std::vector<int>> units = {{18, 19, 20, 21, 22}, {23, 24, 25, 26, 27}, {28, 29, 30, 31},
                                                 {32, 33, 34, 35},     {36, 37},             {38, 39, 40, 41},
                                                 {42, 43, 44, 45},     {46, 47, 48},         {49, 50, 51}};
    const std::vector<int> defence = {21, 22, 26, 27, 30, 31, 34, 35, 40, 41, 44, 45, 47, 48, 50, 51};
    for (const std::vector<int>& unit : units) {
      std::vector<int> seen;
      for (int e : unit) {
        const int slot = t.lines[e];
        const bool defenceplace = std::find(defence.begin(), defence.end(), e) != defence.end();
        EXPECT_TRUE(defenceplace ? slot >= 12 && slot < 18 : slot < 12) << "entry " << e << " slot " << slot;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), slot), 0) << "entry " << e;
        seen.push_back(slot);
      }
    }
  }
}

}  // namespace
