// Offside, icing and the two-line pass: tracks of the puck and the players
// played through the touch report and the three watches, and the call each
// gives (type and the player it names), or none.
#include "match/linerules.h"

#include "ai/teamai.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/rules.h"
#include "match/setup.h"

#include "match_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Home players 0-5 attack +z, away players 6-11 attack -z; objects 0 and 6
// are the goalies. Every line rule is on.
class LineRules : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LUInitObjects();
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.position = static_cast<int16_t>(n % 6);
      o.rosterslot = static_cast<uint8_t>(n % 6);
      o.iz = n < 6 ? -600 : 600;
    }
    teamingame[0].onice = teamingame[1].onice = 6;
    for (TeamInGame& t : teamingame) t.carrierchain[0] = t.carrierchain[1] = t.carrierchain[2] = -1;
    matchstate.lastholder = -1;
    rulesoptions = kRulesOffside | kRulesTwoLine | kRulesIcing | 5;
    calls.clear();
    matchparts.RULWhistle = [](GameObject* p, int type, int) {
      calls.emplace_back(type, p ? p->index : -1);
    };
    cues.clear();
    matchparts.EVIcingCall = [](GameObject* p) { cues.push_back(p->index); };
    matchparts.EVBreakawayCall = [](GameObject* p) { cues.push_back(100 + p->index); };
    matchparts.EVTagHide = [] { cues.push_back(-1); };
  }
  static void puckat(int32_t x, int32_t z, int carrier = -1) {
    GameObject& p = gameobjects[kPuck];
    p.prevz = static_cast<int16_t>(p.iz);
    p.ix = x;
    p.iz = z;
    p.carrier = static_cast<int8_t>(carrier);
  }
  static void watches() {
    RULIcingWatch();
    RULBlueLineWatch();
    RULTwoLineWatch();
  }
  static inline std::vector<std::pair<int, int>> calls;  // type, object
  // Cues told: the icing cue's player, 100 + the breakaway cue's carrier,
  // -1 for the tag taken off.
  static inline std::vector<int> cues;
};

using Calls = std::vector<std::pair<int, int>>;

// ---- offside --------------------------------------------------------------------------------

struct OffsideCase {
  const char* name;
  int holder;             // last holder
  int mate;               // a team-mate of the holder placed at matez
  int32_t matez;
  int32_t puckfrom, puckto;
  Calls want;
};

class Offside : public LineRules, public ::testing::WithParamInterface<OffsideCase> {};

TEST_P(Offside, IsJudgedWhenThePuckCrossesTheBlueLine) {
  const OffsideCase& c = GetParam();
  matchstate.lastholder = static_cast<int16_t>(c.holder);
  if (c.mate >= 0) gameobjects[c.mate].iz = c.matez;
  puckat(0, c.puckfrom, c.holder);
  puckat(0, c.puckto, c.holder);
  watches();
  EXPECT_EQ(calls, c.want);
  if (c.holder >= 0) {
    const bool flagged = (teamingame[c.holder / 6].sideflags & kSideOffside) != 0;
    EXPECT_EQ(flagged, !c.want.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Offside,
    ::testing::Values(
        OffsideCase{"CarriedInWithAMateAlreadyPast1455", 1, 3, 1500, 1390, 1430, {{5, 3}}},
        OffsideCase{"MateOnTheLineIsOnside", 1, 3, 1454, 1390, 1430, {}},
        OffsideCase{"PuckNotYetOver", 1, 3, 1500, 1390, 1420, {}},
        OffsideCase{"AlreadyInTheZoneBeforeThisTick", 1, 3, 1500, 1430, 1500, {}},
        OffsideCase{"AwayAttackingMinusZ", 7, 8, -1500, -1390, -1430, {{5, 8}}},
        OffsideCase{"AMateOfTheOtherSideInTheZoneDoesNotCount", 7, 2, 1500, 1390, 1430, {}},
        OffsideCase{"NobodyHasTouchedThePuckYet", -1, 3, 1500, 1390, 1430, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineRules, OffsideIsOnlyCalledWithTheOptionOn) {
  rulesoptions &= ~kRulesOffside;
  matchstate.lastholder = 1;
  gameobjects[3].iz = 1500;
  puckat(0, 1390, 1);
  puckat(0, 1430, 1);
  watches();
  EXPECT_TRUE(calls.empty());
}

TEST_F(LineRules, AFlaggedSideIsCalledOnTheNextTouchAndClearedWhenItLeavesTheZone) {
  teamingame[0].sideflags = kSideOffside;
  gameobjects[3].iz = 1500;
  RULBlueLineWatch();
  EXPECT_EQ(teamingame[0].sideflags & kSideOffside, kSideOffside);  // still in the zone
  matchstate.lastholder = 1;
  RULPuckTouched(&gameobjects[9]);  // the defenders touch: the attackers are called
  EXPECT_EQ(calls, (Calls{{5, 0}}));
  calls.clear();
  gameobjects[3].iz = 1400;
  RULBlueLineWatch();
  EXPECT_EQ(teamingame[0].sideflags & kSideOffside, 0);
}

TEST_F(LineRules, ThePuckBroughtInByTheOtherSideClearsTheFlagAndTheTag) {
  teamingame[0].sideflags = kSideOffside;
  gameobjects[3].iz = 1500;  // still in the zone: the flag would stay
  matchstate.lastholder = 7;
  puckat(0, 1390, 7);
  puckat(0, 1430, 7);
  RULBlueLineWatch();
  EXPECT_EQ(teamingame[0].sideflags & kSideOffside, 0);
  EXPECT_EQ(cues, (std::vector<int>{-1}));
  EXPECT_TRUE(calls.empty());
  // Nobody has touched the puck since the face-off: nobody of the side can
  // have brought it in either.
  cues.clear();
  teamingame[0].sideflags = kSideOffside;
  matchstate.lastholder = -1;
  puckat(0, 1390);
  puckat(0, 1430);
  RULBlueLineWatch();
  EXPECT_EQ(teamingame[0].sideflags & kSideOffside, 0);
  EXPECT_EQ(cues, (std::vector<int>{-1}));
  EXPECT_TRUE(calls.empty());
}

struct BreakawayCase {
  const char* name;
  int16_t flag;             // breakaway flag before the tick, and a breakaway on the ice
  int16_t before;           // the copy word before the tick
  int32_t puckfrom, puckto;  // the carrier's puck, object 4 carrying
  unsigned rules;
  int16_t copy;             // the copy word after the watch
  std::vector<int> cued;
};

class Breakaway : public LineRules, public ::testing::WithParamInterface<BreakawayCase> {};

TEST_P(Breakaway, IsToldAsThePuckCrossesABlueLine) {
  const BreakawayCase& c = GetParam();
  rulesoptions = c.rules;
  matchstate.breakaway = c.flag;
  matchstate.breakawaycopy = c.before;
  matchstate.lastholder = 4;
  puckat(0, c.puckfrom, 4);
  puckat(0, c.puckto, 4);
  // The breakaway test reads the ice: the carrier (object 4, attacking +z)
  // at the puck in live play, and the other side's rearmost skater behind
  // him (a breakaway) or between him and the goal (none).
  for (int n = 0; n < 6; ++n) gameobjects[n].flags1 |= kObjDefendsMinusZ;
  gameobjects[4].z = gameobjects[kPuck].z = static_cast<float>(c.puckto);
  gameobjects[9].z = c.flag ? -4000.0f : 4000.0f;
  teamanalysis.rearmost[1] = 9;
  RULBlueLineWatch();
  EXPECT_EQ(v(matchstate.breakawaycopy), c.copy);
  EXPECT_EQ(cues, c.cued);
  EXPECT_TRUE(calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Breakaway,
    ::testing::Values(
        BreakawayCase{"OverTheAttackingBlueLine", 1, 0, 1390, 1430, kRulesOffside, 1, {104}},
        // Out of his own zone: the other side cannot be offside there any more.
        BreakawayCase{"OverHisOwnBlueLine", 1, 0, -1390, -1430, kRulesOffside, 1, {104, -1}},
        BreakawayCase{"WithoutTheOffsideRule", 1, 0, 1390, 1430, 0, 1, {104}},
        BreakawayCase{"NoBreakawayClearsTheCopy", 0, 1, 1390, 1430, kRulesOffside, 0, {}},
        BreakawayCase{"NoLineCrossedAnOldCopyStays", 0, 1, 1500, 1600, kRulesOffside, 1, {}},
        BreakawayCase{"NoLineCrossedTheCopyIsRenewed", 1, 0, 1500, 1600, kRulesOffside, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A breakaway that ends while nobody crosses a line ends the flag with the
// copy word; a flag left standing sent every later carrier of either side
// into the breakaway objective (and a shot) at his next decision.
struct BreakawayEndCase {
  const char* name;
  float rearmostz;  // the other side's rearmost skater (the carrier stands at 2000)
  int carrier;      // who has the puck: 4 the attacker, -1 nobody
  int16_t flag;     // breakaway flag and copy word after the watch
};

class BreakawayEnd : public LineRules, public ::testing::WithParamInterface<BreakawayEndCase> {};

TEST_P(BreakawayEnd, TheFlagFollowsTheBreakawayTest) {
  const BreakawayEndCase& c = GetParam();
  matchstate.breakaway = 1;
  matchstate.breakawaycopy = 1;
  matchstate.lastholder = 4;
  puckat(0, 2000, c.carrier);
  puckat(0, 2000, c.carrier);
  for (int n = 0; n < 6; ++n) gameobjects[n].flags1 |= kObjDefendsMinusZ;
  gameobjects[4].z = gameobjects[kPuck].z = 2000.0f;
  gameobjects[9].z = c.rearmostz;
  teamanalysis.rearmost[1] = 9;
  RULBlueLineWatch();
  EXPECT_EQ(v(matchstate.breakawaycopy), c.flag);
  EXPECT_EQ(v(matchstate.breakaway), c.flag);
  EXPECT_TRUE(cues.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BreakawayEnd,
    ::testing::Values(BreakawayEndCase{"StillAlone", 1500.0f, 4, 1},
                      BreakawayEndCase{"CaughtByADefender", 2500.0f, 4, 0},
                      BreakawayEndCase{"ThePuckLost", 1500.0f, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineRules, AGoaliesTouchCallsOffsideOnTheOtherSidesLastHolder) {
  matchstate.situationflags = kSitOffsideSignal;
  matchstate.lastholder = 2;
  puckat(0, 3000);
  EXPECT_EQ(RULOffsideOnGoalieTouch(&gameobjects[6]), 1);
  EXPECT_EQ(calls, (Calls{{5, 2}}));
  calls.clear();
  EXPECT_EQ(RULOffsideOnGoalieTouch(&gameobjects[0]), 0);  // his own side's holder
  matchstate.lastholder = -1;
  EXPECT_EQ(RULOffsideOnGoalieTouch(&gameobjects[6]), 0);
  EXPECT_TRUE(calls.empty());
}

// ---- icing ------------------------------------------------------------------------------------

struct IcingCase {
  const char* name;
  int homeonice, awayonice;
  int32_t shotz;         // where the home skater (object 2) plays the puck
  int32_t overx;         // x where the puck crosses the far goal line
  int toucher;           // who touches it next
  Calls want;
  std::vector<int> cued;  // the touches the icing cue was told of
};

class Icing : public LineRules, public ::testing::WithParamInterface<IcingCase> {};

TEST_P(Icing, IsCalledOnTheShooterWhenADefendingSkaterTouchesFirst) {
  const IcingCase& c = GetParam();
  teamingame[0].onice = static_cast<int16_t>(c.homeonice);
  teamingame[1].onice = static_cast<int16_t>(c.awayonice);
  puckat(0, c.shotz, 2);
  RULPuckTouched(&gameobjects[2]);
  puckat(c.overx, 3000);
  watches();
  puckat(c.overx, 4300);
  watches();
  RULPuckTouched(&gameobjects[c.toucher]);
  EXPECT_EQ(calls, c.want);
  EXPECT_EQ(cues, c.cued);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Icing,
    ::testing::Values(
        IcingCase{"EvenStrengthDefenderTouches", 6, 6, -500, 1000, 8, {{4, 2}}, {8}},
        IcingCase{"OnThePowerPlay", 6, 5, -500, 1000, 8, {{4, 2}}, {8}},
        IcingCase{"ShortHandedMayIce", 5, 6, -500, 1000, 8, {}, {}},
        IcingCase{"FromBeyondTheRedLine", 6, 6, 200, 1000, 8, {}, {}},
        IcingCase{"IntoTheGoalMouth", 6, 6, -500, 300, 8, {}, {}},
        IcingCase{"BesideTheGoalMouth", 6, 6, -500, 301, 8, {{4, 2}}, {8}},
        IcingCase{"TheDefendingGoalieCancelsIt", 6, 6, -500, 1000, 6, {}, {}},
        IcingCase{"TheIcingSideGetsThereFirst", 6, 6, -500, 1000, 4, {}, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineRules, ACancelledIcingIsNotCalledByALaterTouch) {
  puckat(0, -500, 2);
  RULPuckTouched(&gameobjects[2]);
  puckat(1000, 4300);
  watches();
  RULPuckTouched(&gameobjects[6]);  // the goalie plays it
  RULPuckTouched(&gameobjects[8]);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(matchstate.icingstate & kIcingArmed, 0);
}

// ---- the two-line pass ------------------------------------------------------------------------

struct TwoLineCase {
  const char* name;
  int32_t passz;      // where the passer (object 1) plays the puck
  int32_t receiverz;  // the receiver (object 4) when the puck crosses the red line
  int32_t pickupz;    // where he is and the puck is when he takes it
  Calls want;
};

class TwoLine : public LineRules, public ::testing::WithParamInterface<TwoLineCase> {};

TEST_P(TwoLine, IsCalledOnThePasser) {
  const TwoLineCase& c = GetParam();
  gameobjects[1].iz = c.passz;
  puckat(0, c.passz, 1);
  RULPuckTouched(&gameobjects[1]);
  gameobjects[4].iz = c.receiverz;
  puckat(0, -30);
  watches();
  puckat(0, 40);
  watches();
  gameobjects[4].iz = c.pickupz;
  puckat(0, c.pickupz);
  RULPuckTouched(&gameobjects[4]);
  EXPECT_EQ(calls, c.want);
  // A two-line pass is not recorded: the passer stays the last holder.
  EXPECT_EQ(v(matchstate.lastholder), c.want.empty() ? 4 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoLine,
    ::testing::Values(
        TwoLineCase{"FromBehindTheBlueLineToAMateOverTheRedLine", -1500, 300, 600, {{6, 1}}},
        TwoLineCase{"TheMateSkatesOverAfterThePuck", -1500, -100, 600, {}},
        TwoLineCase{"FromInsideTheNeutralZone", -1000, 300, 600, {}},
        TwoLineCase{"MateOnTheRedLineIsNotOver", -1500, 23, 600, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AheadCase {
  const char* name;
  int carrier;         // carrying the puck at puckz
  int32_t puckz;
  int mate;            // the player judged, at matez moving matevz a tick
  int32_t matez, matevz;
  bool ahead;
};

class TwoLinesAhead : public LineRules, public ::testing::WithParamInterface<AheadCase> {};

// Where the player will be in 32 ticks against where the carrier has the
// puck: two lines between them makes him an illegal receiver.
TEST_P(TwoLinesAhead, FollowsTheCarriersSideAndTheProjection) {
  const AheadCase& c = GetParam();
  puckat(0, c.puckz, c.carrier);
  gameobjects[c.mate].iz = c.matez;
  gameobjects[c.mate].ivz = c.matevz * 65536;  // units a tick, 16.16
  RULTwoLineWatch();
  EXPECT_EQ(gameobjects[c.mate].flags3 & kObjTwoLinesAhead, c.ahead ? kObjTwoLinesAhead : 0);
  puckat(0, c.puckz);  // loose: nobody is ahead of a carrier
  RULTwoLineWatch();
  EXPECT_EQ(gameobjects[c.mate].flags3 & kObjTwoLinesAhead, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoLinesAhead,
    ::testing::Values(AheadCase{"BehindHisBlueLineMateProjectedOverRed", 1, -1500, 4, -200, 8, true},
                      AheadCase{"BehindHisBlueLineMateShortOfRed", 1, -1500, 4, -200, 0, false},
                      AheadCase{"InHisHalfMatePastTheFarBlueLine", 1, -500, 4, 1413, 0, true},
                      AheadCase{"InHisHalfMateOnTheFarBlueLine", 1, -500, 4, 1412, 0, false},
                      AheadCase{"OverRedMateDeep", 1, 100, 4, 3000, 0, false},
                      AheadCase{"AnOpponentIsNeverAhead", 1, -1500, 10, -3000, 0, false},
                      AheadCase{"AwayBehindHisBlueLineMateProjectedOverRed", 7, 1500, 10, 200, -8,
                                true},
                      AheadCase{"AwayBehindHisBlueLineMateShortOfRed", 7, 1500, 10, 200, 0, false},
                      AheadCase{"AwayInHisHalfMatePastTheFarBlueLine", 7, 500, 10, -1413, 0, true},
                      AheadCase{"AwayInHisHalfMateBetweenTheLines", 7, 500, 10, -1000, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the touch record ---------------------------------------------------------------------------

TEST_F(LineRules, TouchesKeepTheAssistChain) {
  auto chain = [] {
    const TeamInGame& t = teamingame[0];
    return std::vector<int>{t.carrierchain[0], t.carrierchain[1], t.carrierchain[2]};
  };
  RULPuckTouched(&gameobjects[1]);
  RULPuckTouched(&gameobjects[2]);
  EXPECT_EQ(chain(), (std::vector<int>{2, 1, -1}));
  RULPuckTouched(&gameobjects[1]);
  EXPECT_EQ(chain(), (std::vector<int>{1, 2, -1}));  // not twice in the chain
  RULPuckTouched(&gameobjects[3]);
  EXPECT_EQ(chain(), (std::vector<int>{3, 1, 2}));
  teamingame[0].sideflags = kSideKeepChain;
  RULPuckTouched(&gameobjects[4]);
  EXPECT_EQ(chain(), (std::vector<int>{4, 1, 2}));
  EXPECT_EQ(teamingame[0].sideflags & kSideKeepChain, 0);
  EXPECT_EQ(v(matchstate.lastholder), 4);
}

TEST_F(LineRules, NothingIsRecordedWhilePlayIsDead) {
  matchstate.lastholder = 2;
  matchstate.playflags = kPlayStopped;
  gameobjects[3].ix = 77;
  RULPuckTouched(&gameobjects[3]);
  EXPECT_EQ(v(matchstate.lastholder), 2);
  EXPECT_NE(v(matchstate.holderx), 77);
}

}  // namespace
