// The edit lines screen's rules on a hand-made team record: moving players
// into unit positions, dressing and scratching, the line-up check's first
// message, the team list and the menu ladder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "league/editlines_screen.h"
#include "league/hubrules.h"
#include "match/lineup.h"

namespace {

// Runs the edit lines rules on a team record built in memory. A packed roster word holds the
// player from bit 0, the position from bit 13, the status from bit 16 and a number from bit 21,
// while the line table holds roster slots, not player numbers. The rule tests start from a fresh
// valid record, break or change it, call the rule and compare its code and the record afterwards.
// Code 0 accepts, a text id names a refusal, fault or question, and -1 marks arguments out of
// range. Dressing and unit membership are stored apart, so both are checked.
uint32_t word(int player, uint32_t pos, uint32_t status = 0) {
  return static_cast<uint32_t>(player) | pos << 13 | status << 16 | static_cast<uint32_t>(player % 90 + 1) << 21;
}

// Slots 0-3 centres, 4-7 left wings, 8-11 right wings, 12-17 defence, all
// dressed; 18 a centre and 19 a defenceman scratched; goalies 25 and 26
// dressed, 27 scratched; 20-24 unused. Every unit filled by hand.
db::TeamRecord team() {
  // Zeroing the record first is what leaves slots 20-24 unused; the line-up check later treats a
  // position naming slot 22 as empty.
  db::TeamRecord t{};
  t.word0 = 7;
  for (int s = 0; s <= 3; ++s) t.roster[s] = word(100 + s, kPosCentre);
  for (int s = 4; s <= 7; ++s) t.roster[s] = word(100 + s, kPosLeftWing);
  for (int s = 8; s <= 11; ++s) t.roster[s] = word(100 + s, kPosRightWing);
  for (int s = 12; s <= 17; ++s) t.roster[s] = word(100 + s, kPosDefence);
  // Scratched but healthy, and in no unit. Dressing 18 therefore gives nineteen skaters without
  // touching any line, which the dress and line-up cases rely on.
  t.roster[18] = word(118, kPosCentre, kStatusScratched);
  t.roster[19] = word(119, kPosDefence, kStatusScratched);
  // The goalies fill the last three roster slots, so 28 is the first slot past the roster.
  t.roster[25] = word(125, kPosGoalie);
  t.roster[26] = word(126, kPosGoalie);
  t.roster[27] = word(127, kPosGoalie, kStatusScratched);
  const uint8_t lines[db::kLineEntries] = {
      4, 0, 8, 5, 1, 9, 6, 2, 10, 7, 3, 11,  // forward lines (LW, C, RW)
      12, 13, 14, 15, 16, 17,                // defence pairs
      4, 0, 8, 12, 13, 5, 1, 9, 14, 15,      // five-man units
      4, 0, 12, 13, 5, 1, 14, 15,            // four-man power play
      6, 2,                                  // extra attackers
      6, 2, 16, 17, 7, 3, 12, 13,            // four-man penalty killing
      3, 14, 15, 2, 16, 17,                  // three-man units
      25, 26};                               // goalies
  // The table is copied whole, so its order must match the record's. It starts at byte 4: entry 18
  // is byte 22, the first place of unit 8.
  std::memcpy(t.lines, lines, sizeof lines);
  return t;
}

// Reads the status bit straight from the roster word, so the expectation does not depend on the
// rules being tested. Status starts at bit 16, which makes bit 18 its third bit.
bool scratchedBit(const db::TeamRecord& t, int slot) { return (t.roster[slot] >> 18) & 1u; }

// Lists a unit's slots in position order, such as "4,0,8" for the first forward line; an empty
// position shows as 255. The record is taken by plain reference because ELUnitPlaces hands back a
// pointer into it.
std::string unitOf(db::TeamRecord& t, int unit) {
  std::string s;
  const uint8_t* p = ELUnitPlaces(&t, unit);
  for (int i = 0; i < ELUnitSize(unit); ++i) s += (i ? "," : "") + std::to_string(p[i]);
  return s;
}

// The other tests only mean something if this one holds: the untouched record must pass the check,
// or a fault found later could come from the fixture.
TEST(EditLinesRules, TheFixtureIsAValidLineUpAndTheUnitsAreTheRecordsBytes) {
  db::TeamRecord t = team();
  EXPECT_EQ(ELLineupProblem(t), 0);
  // Units by their first byte in the record and their size.
  const int first[kELUnits] = {4, 7, 10, 13, 16, 18, 20, 40, 22, 27, 32, 36, 42, 46, 50, 53, 56};
  // Units do not follow byte order everywhere. Unit 7, the extra attackers, sits at byte 40,
  // behind units 8 to 11, so a unit's start cannot be found by adding up the sizes before it.
  const int size[kELUnits] = {3, 3, 3, 3, 2, 2, 2, 2, 5, 5, 4, 4, 4, 4, 3, 3, 2};
  for (int u = 0; u < kELUnits; ++u) {
    // Subtracting the record's address turns the pointer into a byte offset, which also proves
    // that it points into the record and not at a copy.
    EXPECT_EQ(ELUnitPlaces(&t, u) - reinterpret_cast<uint8_t*>(&t), first[u]) << u;
    EXPECT_EQ(ELUnitSize(u), size[u]) << u;
  }
  // Units run from 0 to 16. Outside that range there are no places and the size is 0, so a loop
  // over the size does nothing.
  EXPECT_EQ(ELUnitPlaces(&t, 17), nullptr);
  EXPECT_EQ(ELUnitSize(-1), 0);
  // Slot 2 plays in line 3, the extra attackers, the first penalty-killing
  // four and the second three.
  EXPECT_EQ(ELLegendMask(t, 2), (1u << 2) | (1u << 7) | (1u << 12) | (1u << 15));
  // Slot 18 is in the roster but in no unit, and 28 is past the roster; both give an empty mask,
  // so the mask alone cannot tell them apart.
  EXPECT_EQ(ELLegendMask(t, 18), 0u);
  EXPECT_EQ(ELLegendMask(t, 28), 0u);
}

// A player already in the unit swaps places, a new one replaces the old. Putting slot 0 first in
// "4,0,8" gives "0,4,8", while slot 18 in the middle gives "4,18,8" and slot 0 stays dressed
// through his other units. Slot 11 plays only on the fourth line, so replacing him with 19
// scratches him.
TEST(EditLinesRules, AssigningExchangesInsideAUnitRefusesTheInjuredAndScratchesWhoPlaysNowhere) {
  struct Case {
    const char* name;
    int injure;  // slot made injured first, -1 none
    int unit, position, slot;
    int32_t result;
    const char* unitAfter;
    int scratchedSlot;  // its scratched bit afterwards
    bool scratched;
  };
  const Case cases[] = {
      {"exchange inside the unit", -1, 0, 0, 0, 0, "0,4,8", 4, false},
      {"an injured player already in the unit is exchanged", 0, 0, 0, 0, 0, "0,4,8", 0, false},
      {"new player, the old one still plays elsewhere", -1, 0, 1, 18, 0, "4,18,8", 0, false},
      {"the new player is dressed", -1, 0, 1, 18, 0, "4,18,8", 18, false},
      {"the old player plays nowhere else and is scratched", -1, 3, 2, 19, 0, "7,3,19", 11, true},
      {"an injured player is refused", 19, 3, 2, 19, kELTextInjuredRefused, "7,3,11", 11, false},
      {"a goalie into the goalie unit", -1, 16, 1, 27, 0, "25,27", 26, true},
      {"a position past the unit", -1, 4, 2, 0, -1, "12,13", 12, false},
      {"a slot past the roster", -1, 0, 0, 28, -1, "4,0,8", 4, false},
      {"a unit past the table", -1, 17, 0, 0, -1, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::TeamRecord t = team();
    // The bit is added to the existing status, so slot 19 is both scratched and injured in the
    // refusal case.
    if (c.injure >= 0) t.roster[c.injure] |= kStatusInjured << 16;
    // Taken after the injury is set, so the later comparison sees only what ELAssignSlot itself
    // changed.
    const db::TeamRecord before = t;
    EXPECT_EQ(ELAssignSlot(t, c.unit, c.position, c.slot), c.result);
    // Unit 17 has no places to read, so only its result and the unchanged record are checked.
    if (c.unit < kELUnits) {
      EXPECT_EQ(unitOf(t, c.unit), c.unitAfter);
    }
    EXPECT_EQ(scratchedBit(t, c.scratchedSlot), c.scratched);
    // Covers the refusal text as well as -1: an assignment that fails must not leave the record
    // half changed.
    if (c.result != 0) {
      EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "nothing changes";
    }
  }
}

// The limits are tested before unit membership. At exactly eighteen skaters or two goalies the
// answer is to keep them; with one to spare, a player in a unit brings a question and one in no
// unit may go at once.
TEST(EditLinesRules, TheDressSpinnerKeepsEighteenSkatersAndTwoGoaliesAndAsksForPlayersInUnits) {
  struct Case {
    const char* name;
    std::function<void(db::TeamRecord&)> setup;
    int slot;
    bool goalies;
    int32_t result;
  };
  // Clears only the scratched bit and leaves the rest of the status alone. The slot is captured by
  // value because the returned function runs after this call has ended.
  const auto dress = [](int slot) { return [slot](db::TeamRecord& t) { t.roster[slot] &= ~(kStatusScratched << 16); }; };
  const Case cases[] = {
      {"a skater of eighteen", [](db::TeamRecord&) {}, 0, false, kELTextKeepSkaters},
      {"a skater in units, nineteen dressed", dress(18), 0, false, kELTextAskSkater},
      {"a skater in no unit, nineteen dressed", dress(18), 18, false, 0},
      {"a goalie of two", [](db::TeamRecord&) {}, 25, true, kELTextKeepGoalies},
      {"a goalie in the unit, three dressed", dress(27), 25, true, kELTextAskGoalie},
      {"a goalie in no unit, three dressed", dress(27), 27, true, 0},
      {"a scratched healthy player is dressed", [](db::TeamRecord&) {}, 19, false, 0},
      {"a scratched injured player is refused",
       [](db::TeamRecord& t) { t.roster[19] |= kStatusInjured << 16; }, 19, false, kELTextInjuredDress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::TeamRecord t = team();
    c.setup(t);
    // The goalie flag comes from the caller, so each case has to pass the one that fits its slot.
    EXPECT_EQ(ELDressCheck(t, c.slot, c.goalies), c.result);
  }
  // Toggling: a scratched healthy player dressed, a dressed one scratched,
  // an injured scratched one left alone.
  db::TeamRecord t = team();
  // These calls share one record and build on each other: slot 19 must be scratched again before
  // he is injured, or the last toggle would start from a dressed player.
  ELToggleDress(t, 19);
  EXPECT_FALSE(scratchedBit(t, 19));
  ELToggleDress(t, 19);
  EXPECT_TRUE(scratchedBit(t, 19));
  t.roster[19] |= kStatusInjured << 16;
  ELToggleDress(t, 19);
  EXPECT_TRUE(scratchedBit(t, 19));
  // Scratching from the question takes him out of every position.
  ELScratch(t, 0);
  EXPECT_TRUE(scratchedBit(t, 0));
  EXPECT_EQ(ELLegendMask(t, 0), 0u);
  EXPECT_FALSE(ELPlaysAnywhere(t, 0));
  // His place is marked 255 and the others stay where they are; nobody moves up and no substitute
  // is put in.
  EXPECT_EQ(unitOf(t, 0), "4,255,8");
}

// Empty positions come first, then the player counts, then players in the wrong place. Scratching
// slot 17 leaves him in his defence pair, yet the text is about too few skaters, because the
// counts are looked at before the places.
TEST(EditLinesRules, TheLineupCheckNamesTheFirstFaultInOrder) {
  struct Case {
    const char* name;
    std::function<void(db::TeamRecord&)> breakIt;
    int32_t text;
  };
  // Returns a change that sets or clears status bits on one slot. Capturing by value keeps the
  // slot and bits alive until the case runs.
  const auto status = [](int slot, uint32_t bits, bool set) {
    return [=](db::TeamRecord& t) {
      if (set)
        t.roster[slot] |= bits << 16;
      else
        t.roster[slot] &= ~(bits << 16);
    };
  };
  const Case cases[] = {
      {"valid", [](db::TeamRecord&) {}, 0},
      {"an empty position", [](db::TeamRecord& t) { t.lines[20] = 255; }, kELTextLineupEmpty},
      {"an empty goalie position", [](db::TeamRecord& t) { t.lines[53] = 255; }, kELTextLineupEmpty},
      {"a position naming an unused slot", [](db::TeamRecord& t) { t.lines[5] = 22; }, kELTextLineupEmpty},
      {"a position past the roster", [](db::TeamRecord& t) { t.lines[5] = 40; }, kELTextLineupEmpty},
      {"an empty position before too few skaters",
       [](db::TeamRecord& t) {
         // Two faults at once, an empty place and only seventeen skaters; the empty place must be
         // the one reported.
         t.lines[0] = 255;
         t.roster[17] |= kStatusScratched << 16;
       },
       kELTextLineupEmpty},
      {"seventeen skaters", status(17, kStatusScratched, true), kELTextTooFewSkaters},
      {"an injured skater leaves seventeen", status(3, kStatusInjured, true), kELTextTooFewSkaters},
      {"nineteen skaters", status(18, kStatusScratched, false), kELTextTooManySkaters},
      {"one goalie", status(26, kStatusScratched, true), kELTextTooFewGoalies},
      {"three goalies", status(27, kStatusScratched, false), kELTextTooManyGoalies},
      {"a skater in goal", [](db::TeamRecord& t) { t.lines[52] = 0; }, kELTextWrongPlace},
      {"a goalie on a forward line", [](db::TeamRecord& t) { t.lines[0] = 25; }, kELTextWrongPlace},
      {"a scratched player in a line",
       [](db::TeamRecord& t) {
         // Slot 4 keeps his dressed status, so the count stays at eighteen and the misplaced
         // player is the only fault left to report.
         t.lines[0] = 18;  // 18 scratched; 4 still dressed in other units
       },
       kELTextWrongPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::TeamRecord t = team();
    c.breakIt(t);
    const db::TeamRecord before = t;
    EXPECT_EQ(ELLineupProblem(t), c.text);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "the check changes nothing";
  }
}

TEST(EditLinesRules, ClearingAUnitEmptiesItAndAutomaticLinesMakeAValidLineUp) {
  db::TeamRecord t = team();
  ELClearUnit(t, 8);
  EXPECT_EQ(unitOf(t, 8), "255,255,255,255,255");
  EXPECT_EQ(unitOf(t, 9), "5,1,9,14,15") << "only the unit";
  EXPECT_EQ(ELLineupProblem(t), kELTextLineupEmpty);
  // Broken in several ways at once: automatic lines mend all of them.
  t.roster[27] &= ~(kStatusScratched << 16);
  // A skater in goal on top of a third dressed goalie and an emptied unit, so places, dressing and
  // gaps all need mending.
  t.lines[52] = 3;
  ELAutoLines(t);
  EXPECT_EQ(ELLineupProblem(t), 0);
  EXPECT_EQ(LINEUPCountSkaters(&t), 18);
  EXPECT_EQ(LINEUPCountGoalies(&t), 2);
}

// League modes list the teams in slot order, and the current row is the user slot if it lies
// within the league, else row 0. Exhibition lists team numbers and finds the home team's row.
TEST(EditLinesRules, TeamListsByModeWithTheCurrentTeam) {
  db::LeagueHeader h{};
  h.teams = 4;
  const uint8_t slots[4] = {9, 3, 30, 12};
  std::memcpy(h.slotTeam, slots, sizeof slots);
  static db::TeamRecord teams[50];
  // The array is static and outlives a run of the test, so it is cleared before the two teams are
  // filled.
  for (db::TeamRecord& r : teams) r = db::TeamRecord{};
  // Complete counts healthy players, dressed or not: 47 has 20 skaters
  // with two injured (18 left) and three goalies with one injured; 46 one
  // skater fewer.
  teams[47] = team();
  teams[47].roster[0] |= kStatusInjured << 16;
  teams[47].roster[1] |= kStatusInjured << 16;
  teams[47].roster[27] |= kStatusInjured << 16;
  teams[46] = teams[47];
  // The third injury leaves 46 with 17 healthy skaters, one below the eighteen needed.
  teams[46].roster[2] |= kStatusInjured << 16;

  struct Case {
    const char* name;
    int mode;
    uint8_t userSlot;
    uint8_t home;
    int count;
    int current;
  };
  const Case cases[] = {
      {"league, user slot 2", 3, 2, 0, 4, 2},
      {"league, no user slot", 3, 255, 0, 4, 0},
      {"league, a user slot past the teams but below 48", 4, 10, 0, 4, 0},
      {"exhibition, home team 5", 0, 0, 5, 47, 5},
      {"exhibition, home team 47 (complete)", 0, 0, 47, 47, 46},
      {"exhibition, home team 46 (incomplete)", 0, 0, 46, 47, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.userSlot = c.userSlot;
    uint8_t out[48] = {};
    // Starts at a value no case expects, so a list that fails to set the current row is noticed.
    int current = -1;
    ASSERT_EQ(ELTeamList(c.mode, &h, teams, c.home, out, current), c.count);
    EXPECT_EQ(current, c.current);
    if (c.mode >= 3) {
      EXPECT_EQ(std::memcmp(out, slots, 4), 0) << "slot order";
    } else {
      EXPECT_EQ(out[45], 45);
      // Leaving out 46 moves 47 up to row 46, which is why home team 47 expects current row 46;
      // row and team number differ from here on.
      EXPECT_EQ(out[46], 47) << "47 complete, 46 not";
    }
  }
}

// Outside the hub a season offers no trading rows even with trades allowed, and a group league hub
// drops the trade row but keeps free agents.
TEST(EditLinesRules, TheMenuLadderByModeAndHubMode) {
  struct Case {
    const char* name;
    int mode;
    bool hub, trades;
    std::vector<uint8_t> entries;
  };
  const Case cases[] = {
      {"exhibition", 0, false, false, {kLCTrade, kLCFreeAgents, kLCCreatePlayer, kLCCustomTeam, kLCCoach}},
      {"season hub with trades", 3, true, true, {kLCTrade, kLCFreeAgents, kLCCreatePlayer, kLCCoach}},
      {"group league hub with trades", 6, true, true, {kLCFreeAgents, kLCCreatePlayer, kLCCoach}},
      {"season hub after the deadline", 3, true, false, {kLCCoach}},
      {"season outside the hub", 3, false, true, {kLCInjuries, kLCCoach}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[5] = {};
    const int n = ELMenuEntries(c.mode, c.hub, c.trades, out);
    // Comparing as vectors checks the number of rows and their order together.
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.entries);
  }
}

}  // namespace
