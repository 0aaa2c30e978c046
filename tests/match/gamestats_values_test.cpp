// The edges of the game statistics: the last roster slot that has an entry,
// the last object a whistle entry may name, the penalty types the announcer
// calls, the blue lines of zone time, the pulled goalie's slot and the
// controller slots the statistics recorder is told about.
#include "match/gamestats.h"

#include "match_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> heard;

class GameStatsValues : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    heard.clear();
    LUInitObjects();
    matchparts.EVPenaltyAnnounce = [](GameObject* p, int type, int, int) {
      heard.push_back("announce " + std::to_string(p->index) + " " + std::to_string(type));
    };
    matchparts.STEmitPenaltySummary = [](int, int, int side, int slot, int type, int) {
      heard.push_back("summary " + std::to_string(side) + " " + std::to_string(slot) + " " +
                      std::to_string(type));
    };
  }
  bool same(const GameStatsPart& before) const { return std::memcmp(&before, &stats, sizeof stats) == 0; }
};

TEST_F(GameStatsValues, RosterSlotsUpTo19HaveAnEntry) {
  GameObject& p = gameobjects[8];  // away
  p.flags1 = kObjAway;
  p.rosterslot = 19;
  EVPenaltyStats(&p, 20, 2, 0);
  EXPECT_EQ(stats.players[1][19].pim, 2);
  EXPECT_EQ(v(stats.teams[1].pim), 2);

  p.rosterslot = 20;
  GameStatsPart before = stats;
  EVPenaltyStats(&p, 20, 2, 0);
  EXPECT_EQ(v(stats.teams[1].pim), 4);  // the side still counts it
  before.teams[1] = stats.teams[1];
  EXPECT_TRUE(same(before)) << "no player entry changes";
}

TEST_F(GameStatsValues, AWhistleEntryMayNameObjectsUpTo15) {
  gameobjects[15].rosterslot = 7;
  matchstate.whistlequeue[0] = WhistleEntry{18, 15, 0};
  EVLogPenalty(nullptr, 18, 2);
  EXPECT_EQ(heard, std::vector<std::string>{"summary 0 7 18"});
  heard.clear();
  matchstate.whistlequeue[0] = WhistleEntry{18, 16, 0};
  EVLogPenalty(nullptr, 18, 2);
  EXPECT_TRUE(heard.empty());
}

TEST_F(GameStatsValues, TheAnnouncerCallsPenaltyTypes14To33Except29) {
  GameObject& p = gameobjects[3];
  p.rosterslot = 3;
  for (int type = 10; type <= 36; ++type) {
    heard.clear();
    EVPenaltyStats(&p, type, 2, 0);
    const bool called = type >= 14 && type <= 33 && type != 29;
    EXPECT_EQ(heard, called ? std::vector<std::string>{"announce 3 " + std::to_string(type)}
                            : std::vector<std::string>{})
        << type;
  }
}

// Zone time counts for the carrier's side while the puck is past the blue
// line (|z| above 1412) in the zone the side attacks.
TEST_F(GameStatsValues, ZoneTimeStartsPastTheBlueLine) {
  struct Case {
    int32_t z;
    bool attacksplus;
    int16_t seconds;
  } const cases[] = {
      {1412, true, 0},  {1413, true, 1},  {-1413, true, 0}, {-1412, false, 0},
      {-1413, false, 1}, {1413, false, 0}, {4000, true, 1},
  };
  for (const Case& c : cases) {
    stats.teams[0].zoneseconds = 0;
    GameObject& p = gameobjects[2];
    p.flags1 = c.attacksplus ? kObjDefendsMinusZ : 0;
    gameobjects[kPuck].carrier = 2;
    gameobjects[kPuck].iz = c.z;
    EVCountZoneTime();
    EXPECT_EQ(v(stats.teams[0].zoneseconds), c.seconds) << c.z << (c.attacksplus ? " attacking +z" : " attacking -z");
  }
}

TEST_F(GameStatsValues, TheEmptyNetGoalCountsForThePulledGoaliesSlot) {
  for (int slot : {0, 19}) {
    std::memset(&stats, 0, sizeof stats);
    EVEmptyNetGoal(1, slot);
    EXPECT_EQ(stats.players[0][slot].engoalsagainst, 1) << slot;
    EXPECT_EQ(v(stats.teams[0].engoalsagainst), 1);
    EXPECT_EQ(v(stats.teams[1].engoalsfor), 1);
  }
  for (int slot : {-1, 20}) {
    std::memset(&stats, 0, sizeof stats);
    EVEmptyNetGoal(1, slot);
    GameStatsPart want{};
    want.teams[0].engoalsagainst = 1;
    want.teams[1].engoalsfor = 1;
    EXPECT_EQ(std::memcmp(&want, &stats, sizeof stats), 0) << slot;
  }
}

// A human player is reported by his controller slot (0-11), anybody else as
// the computer of his side (-1 home, -2 away).
TEST_F(GameStatsValues, TheRecorderSlotIsTheControllerOfAHumanPlayer) {
  struct Case {
    bool human;
    bool away;
    int16_t controller;
    int slot;
  } const cases[] = {
      {true, false, 0, 0},   {true, true, 11, 11},  {true, false, 12, -1}, {true, true, -1, -2},
      {false, false, 4, -1}, {false, true, 4, -2},
  };
  for (const Case& c : cases) {
    GameObject& p = gameobjects[5];
    p.flags1 = static_cast<uint8_t>((c.human ? kObjHuman : 0) | (c.away ? kObjAway : 0));
    p.controller = c.controller;
    EXPECT_EQ(EVRecorderSlot(&p), c.slot) << c.human << c.away << " controller " << c.controller;
  }
  EXPECT_EQ(EVRecorderSlot(nullptr), -1);
}

}  // namespace
