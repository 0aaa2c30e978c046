// The developer key set: bound only with the developer switch on; each key
// changes the records it names, and does nothing when its condition fails
// (no carrier, no skater on the side it names, no replay playing).
#include "match_fixture.h"

#include "ai/actions.h"
#include "ai/anim.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "cmn/files.h"
#include "cmn/monomem.h"
#include "match/contact.h"
#include "match/devkeys.h"
#include "match/fight.h"
#include "match/gameloop.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/rules.h"
#include "match/tickinput.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every key of the developer set beyond the always-bound camera keys.
std::vector<int32_t> developerkeys() {
  // The binding test walks this list both ways, each key bound with the switch on and unbound with
  // it off. A key that is also bound without the switch must stay off the list.
  std::vector<int32_t> keys = {KeyCtrlF(9), KeyCtrlF(10), kKeyCtrlF11, kKeyAltF12, kKeyShiftF11, kKeyShiftF12, kKeyF12};
  for (int n = 1; n <= 10; ++n) {
    keys.push_back(KeyAltF(n));
    keys.push_back(KeyShiftF(n));
  }
  for (const char c : std::string("\\-aqC!#$%&(*@^pmwyY{[,<}].>sjxftThvPoDngeEXUuIF;k`i/GAbz=BLSd"))
    keys.push_back(c);
  return keys;
}

struct Whistle {
  int object;  // -1 none
  int type;
  int severity;
  // The comparison lets a test match the whole list of whistles at once, so an extra or repeated
  // whistle fails as well as a wrong one.
  bool operator==(const Whistle&) const = default;
};
// GoogleTest finds this by argument lookup and uses it to print a readable whistle when a
// comparison fails.
void PrintTo(const Whistle& w, std::ostream* os) {
  *os << "{object " << w.object << ", type " << w.type << ", severity " << w.severity << "}";
}
std::vector<Whistle> whistles;
void recordwhistle(GameObject* player, int type, int severity) {
  // A whistle without a player is stored as object -1 rather than followed through a null pointer.
  whistles.push_back({player ? static_cast<int>(player->index) : -1, type, severity});
}

// Every player available to both sides' position lists, so that a called
// penalty is never refused for want of a replacement.
const int8_t kAnyone[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1};
// The same list serves both sides and any position; its -1 follows the last entry.
const int8_t* anyonelist(int, int) { return kAnyone; }

std::vector<int> periodprogress;

class DeveloperKeySet : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // Binding leaves a key alone if it already has a handler, so old handlers must go first. The
    // switch comes next, because binding looks at it to decide whether the developer keys are
    // added.
    CTRLClearKeyHandlers();
    KEYSetDeveloperSwitch(1);
    KEYBindGameKeys();
    // The recorders fill global lists, so each test has to start them empty.
    whistles.clear();
    periodprogress.clear();
    // These hooks only record or answer, so a key's whistle can be checked without the stoppage
    // that would follow it.
    matchparts.RULWhistle = recordwhistle;
    matchparts.LINEPositionList = anyonelist;
    matchparts.LUSetPeriodProgress = [](int forced) { periodprogress.push_back(forced); };
    // Objects 0 and 6 are the goalies; 1-5 and 7-11 skaters on the ice.
    for (int n = 0; n < 12; ++n) {
      // Gives every player a known start: object n has position n % 6, so 0 and 6 come out as
      // goalies, all twelve are on the ice, and no controller or countdown is set.
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.position = static_cast<int16_t>(n % 6);
      o.rosterslot = static_cast<uint8_t>(n % 6);
      o.controller = -1;
      o.flags2 = 0;
      o.countdown = 0;
    }
    for (TeamInGame& t : teamingame)
      for (int s = 0; s < 20; ++s) t.rosterstate[s] = kRosterBench;
    matchstate.playflags = 0;  // play live
    rulesoptions = 5;          // every call is made
    gameobjects[kPuck].carrier = -1;
  }
  void TearDown() override {
    // The switch, the handlers and the playback flag are global and would reach into the next
    // test, so they are put back here.
    KEYSetDeveloperSwitch(0);
    CTRLClearKeyHandlers();
    RPForcePlayback(false);
    MatchTest::TearDown();
  }
  static void press(int32_t key) {
    // Calls the bound handler directly, with no key event or polling. If the key is unbound, the
    // assertion fails and returns from this helper before the null pointer is called, but the
    // calling test goes on.
    const CtrlKeyHandler h = CTRLKeyHandlerOf(key);
    ASSERT_NE(h, nullptr) << key;
    h(key);
  }
  static void offtheice(int side) {
    // A position of -1 takes a player off the ice. The loop covers objects 1 to 5 or 7 to 11, so
    // the goalie stays.
    for (int n = side * 6 + 1; n < side * 6 + 6; ++n) gameobjects[n].position = -1;
  }
};

// Only its address matters: the test checks that binding leaves it in place.
void fixedhandler(int32_t) {}

TEST_F(DeveloperKeySet, NoneIsBoundWithTheSwitchOffAndAllWithItOn) {
  // SetUp has already bound the keys with the switch on. The second half clears them and binds
  // again with it off, since turning the switch alone would leave the old handlers.
  for (const int32_t key : developerkeys()) EXPECT_NE(CTRLKeyHandlerOf(key), nullptr) << key;
  CTRLClearKeyHandlers();
  KEYSetDeveloperSwitch(0);
  KEYBindGameKeys();
  for (const int32_t key : developerkeys()) EXPECT_EQ(CTRLKeyHandlerOf(key), nullptr) << key;
  // A key that already has a fixed handler keeps it.
  CTRLClearKeyHandlers();
  // The handler is set before binding, which is the order that shows whether the developer set
  // overwrites a key already taken.
  CTRLSetKeyHandler('f', fixedhandler, 0);
  KEYSetDeveloperSwitch(1);
  KEYBindGameKeys();
  EXPECT_EQ(CTRLKeyHandlerOf('f'), fixedhandler);
}

struct WhistleCase {
  const char* name;
  char key;
  // An object number: 0 to 5 is home, 6 to 11 away, 12 the referee, and -1 means a loose puck.
  int carrier;
  int emptyside;  // side with no skater on the ice, -1 none
  std::vector<Whistle> expected;
};
void PrintTo(const WhistleCase& c, std::ostream* os) { *os << c.name; }

class WhistleKeys : public DeveloperKeySet, public ::testing::WithParamInterface<WhistleCase> {};

TEST_P(WhistleKeys, BlowTheirWhistleOnTheRightPlayer) {
  const WhistleCase& c = GetParam();
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier);
  if (c.emptyside >= 0) offtheice(c.emptyside);
  // A skater leaving the ice is passed over.
  gameobjects[1].flags2 = 0x04;
  // Object 1 is marked as leaving, so the home pick moves on to object 2. That is why the cases
  // expect 2 for the home side and 7 for the away side.
  press(c.key);
  EXPECT_EQ(whistles, c.expected);
}

// The keys choose their player in three ways. With 'n' it is the carrier's own side, or home if no
// player carries, and an empty away side doesn't fall back to home. With 'e', 'E' and 'U' it is
// the side facing the carrier, and 'X' takes the carrier himself. The last two ways do nothing
// without a carrying player.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhistleKeys,
    ::testing::Values(
        WhistleCase{"FrozenOnTheHomeCarriersSide", 'n', 3, -1, {{2, 10, 0}}},
        WhistleCase{"FrozenOnTheAwayCarriersSide", 'n', 9, -1, {{7, 10, 0}}},
        WhistleCase{"FrozenOnTheHomeSideWithoutCarrier", 'n', -1, -1, {{2, 10, 0}}},
        WhistleCase{"FrozenWithTheRefereeHoldingThePuck", 'n', 12, -1, {{2, 10, 0}}},
        WhistleCase{"FrozenWithNoSkaterOnTheSide", 'n', 9, 1, {}},
        WhistleCase{"OtherSideType18", 'e', 3, -1, {{7, 18, 1}}},
        WhistleCase{"OtherSideType19", 'E', 9, -1, {{2, 19, 2}}},
        WhistleCase{"CarrierHimselfType19", 'X', 9, -1, {{9, 19, 1}}},
        WhistleCase{"OtherSideWithoutCarrier", 'e', -1, -1, {}},
        WhistleCase{"OtherSideWithTheRefereeHolding", 'E', 12, -1, {}},
        WhistleCase{"OtherSideWithNoSkaterThere", 'e', 3, 1, {}},
        WhistleCase{"CarrierWhistleWithoutCarrier", 'X', -1, -1, {}},
        WhistleCase{"PenaltyOnTheOtherSide", 'U', 4, -1, {{7, 15, 20}}},
        WhistleCase{"PenaltyWithoutCarrier", 'U', -1, -1, {}},
        WhistleCase{"PenaltyWithNoSkaterThere", 'U', 8, 0, {}}),
    [](const ::testing::TestParamInfo<WhistleCase>& info) { return std::string(info.param.name); });

TEST_F(DeveloperKeySet, DEndsTheClockOnlyWhenItsWhistleCanBlow) {
  matchstate.secondsleft = 300;
  matchstate.tickcountdown = 9;
  // Nobody carries the puck, so the key looks to the home side. With no home skater on the ice it
  // finds nobody to whistle and must leave both clock values alone.
  offtheice(0);
  press('D');
  EXPECT_EQ(v(matchstate.secondsleft), 300);
  EXPECT_EQ(v(matchstate.tickcountdown), 9);
  EXPECT_TRUE(whistles.empty());
  // One skater back on the ice is enough: the same key now whistles object 4 and runs the clock
  // out.
  gameobjects[4].position = 3;
  press('D');
  EXPECT_EQ(v(matchstate.secondsleft), 0);
  EXPECT_EQ(v(matchstate.tickcountdown), 2);
  EXPECT_EQ(whistles, (std::vector<Whistle>{{4, 10, 0}}));
  // "n" leaves the clock alone.
  matchstate.secondsleft = 300;
  // This whistle can blow too, so the untouched clock shows that ending the period belongs to 'D'
  // alone.
  press('n');
  EXPECT_EQ(v(matchstate.secondsleft), 300);
}

TEST_F(DeveloperKeySet, TheContactCounterStepsAndSetsTheSeverity) {
  struct Case {
    uint8_t before, after;
    int severity;
  };
  gameobjects[kPuck].carrier = 8;
  // The counter moves up to the next of 3, 6, 9 and 10, and the new step sets the severity: 5
  // becomes 6 with severity 4, and 8 becomes 9 with 16. From 9 on it ends at 10 with 20, and even
  // 200 is brought back to 10.
  for (const Case c : {Case{0, 3, 1}, Case{2, 3, 1}, Case{3, 6, 4}, Case{5, 6, 4}, Case{6, 9, 16}, Case{8, 9, 16},
                       Case{9, 10, 20}, Case{10, 10, 20}, Case{200, 10, 20}}) {
    whistles.clear();
    // The counter is kept in the referee's condition field, so it is set there before each press.
    gameobjects[kReferee].condition = c.before;
    press('u');
    EXPECT_EQ(gameobjects[kReferee].condition, c.after) << int{c.before};
    // The carrier is away player 8, so the whistle goes to the first home skater, object 1, who is
    // not leaving the ice here.
    EXPECT_EQ(whistles, (std::vector<Whistle>{{1, 24, c.severity}})) << int{c.before};
  }
  // Without a carrier the counter stays.
  gameobjects[kPuck].carrier = -1;
  gameobjects[kReferee].condition = 4;
  whistles.clear();
  press('u');
  EXPECT_EQ(gameobjects[kReferee].condition, 4);
  EXPECT_TRUE(whistles.empty());
}

// The carrier takes the shot; the fouler is the one whistled.
TEST_F(DeveloperKeySet, IAwardsThePenaltyShotToTheCarryingSkater) {
  GameObject& carrier = gameobjects[9];
  // Slot 14 and controller 7 differ from what SetUp gives anyone, so the values stored for the
  // shot can only come from this carrier.
  carrier.rosterslot = 14;
  carrier.controller = 7;
  gameobjects[kPuck].carrier = 9;
  matchstate.penshooter = -1;
  press('I');
  EXPECT_EQ(v(matchstate.penshooter), 9);
  EXPECT_EQ(v(matchstate.penshooterslot), 14);
  EXPECT_EQ(v(matchstate.penshooteraway), 1);
  EXPECT_EQ(v(matchstate.ctrlpenwork[1]), 7);
  // The whistle names object 1, the first skater of the other side, while the shot belongs to
  // object 9. Both get the countdown of 32, and the puck is let go.
  EXPECT_EQ(whistles, (std::vector<Whistle>{{1, kStopPenaltyShot, 0}}));
  EXPECT_EQ(v(carrier.countdown), 32);
  EXPECT_EQ(v(gameobjects[1].countdown), 32);
  EXPECT_EQ(gameobjects[kPuck].carrier, -1);
}

TEST_F(DeveloperKeySet, INeedsACarryingSkaterAndAFouler) {
  struct Case {
    const char* what;
    int carrier;
    int emptyside;
  };
  // The case that empties the home side must stay last, because offtheice() is not undone between
  // rounds.
  for (const Case c : {Case{"a goalie carries", 6, -1}, Case{"nobody carries", -1, -1},
                       Case{"no skater to foul", 9, 0}}) {
    gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier);
    if (c.emptyside >= 0) offtheice(c.emptyside);
    matchstate.penshooter = -1;
    press('I');
    EXPECT_EQ(v(matchstate.penshooter), -1) << c.what;
    EXPECT_TRUE(whistles.empty()) << c.what;
    // A refused key must not take the puck away either, so the carrier has to be the same as
    // before.
    EXPECT_EQ(gameobjects[kPuck].carrier, c.carrier) << c.what;
  }
}

TEST_F(DeveloperKeySet, FSetsUpATestShotAtTheGoal) {
  // Three players cover the limit on z: 3000 is pulled in to 1440, -4100 to -1440, and 1412 is
  // already inside and stays. The start position moves with the player.
  gameobjects[3].z = 3000.0f;
  gameobjects[6].z = -4100.0f;
  gameobjects[8].z = 1412.0f;
  gameobjects[kPuck].carrier = 3;
  press('F');
  EXPECT_FLOAT_EQ(v(gameobjects[3].z), 1440.0f);
  EXPECT_FLOAT_EQ(v(gameobjects[3].startz), 1440.0f);
  EXPECT_FLOAT_EQ(v(gameobjects[6].z), -1440.0f);
  EXPECT_FLOAT_EQ(v(gameobjects[8].z), 1412.0f);
  // All twelve players get the countdown, goalies included, not just those who were moved.
  for (int n = 0; n < 12; ++n) EXPECT_EQ(v(gameobjects[n].countdown), 30) << n;
  const GameObject& p = gameobjects[kPuck];
  // The puck leaves its carrier and is placed at a fixed spot with a fixed speed, so the shot is
  // the same wherever the carrier stood.
  EXPECT_EQ(p.carrier, -1);
  EXPECT_FLOAT_EQ(v(p.x), 480.0f);
  EXPECT_FLOAT_EQ(v(p.z), 2400.0f);
  EXPECT_FLOAT_EQ(v(p.speed), 100.0f);
  // Up the rink and a little to -x: toward the middle of the +z goal.
  EXPECT_EQ(v(p.direction), -2618);
}

TEST_F(DeveloperKeySet, TogglesFlipAndFlipBack) {
  struct Case {
    const char* name;
    char key;
    std::function<int()> read;
  };
  // The debug level is a global that this test changes, so the old value is kept and put back at
  // the end.
  const int32_t level = debuglevel.load();
  debuglevel.store(0);
  playsettings.detail = 6;
  const std::vector<Case> cases = {
      {"debug level", 'k', [] { return debuglevel.load(); }},
      {"hard hits", '`', [] { return colhardhits; }},
      {"forced injury", 'i', [] { return RULInjuryForced() ? 1 : 0; }},
      {"extra viewport", '/', [] { return playsettings.detail; }},
      {"glass break", 'G', [] { return pkforceglassbreak; }},
      {"fixed celebration", 'A', [] { return actforcecheer; }},
      {"extrapolation", 'b', [] { return paextrapolate; }},
      {"z", 'z', [] { return KEYDeveloperToggle('z'); }},
      {"=", '=', [] { return KEYDeveloperToggle('='); }},
      {"B", 'B', [] { return KEYDeveloperToggle('B'); }},
      {"L", 'L', [] { return KEYDeveloperToggle('L'); }},
      {"S", 'S', [] { return KEYDeveloperToggle('S'); }},
  };
  // The pairs are matched to the cases by index, as the value before and after one press, so both
  // lists must keep the same order and length. Extrapolation is the one that starts at 1, and
  // detail goes from 6 to 7.
  const std::vector<std::pair<int, int>> expected = {{0, 3}, {0, 1}, {0, 1}, {6, 7}, {0, 1}, {0, 1},
                                                     {1, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.read(), expected[i].first) << c.name;
    press(c.key);
    EXPECT_EQ(c.read(), expected[i].second) << c.name;
    // Only this key's flag moved.
    for (size_t j = 0; j < cases.size(); ++j)
      if (j != i) {
        // This holds only because the second press puts each flag back before the next case
        // starts.
        EXPECT_EQ(cases[j].read(), expected[j].first) << c.name << " moved " << cases[j].name;
      }
    press(c.key);
    EXPECT_EQ(c.read(), expected[i].first) << c.name;
  }
  // Any nonzero debug level goes to 0.
  debuglevel.store(2);
  // A level of 2 is neither of the two values the key switches between. It goes to 0, not to 3.
  press('k');
  EXPECT_EQ(debuglevel.load(), 0);
  debuglevel.store(level);
}

TEST_F(DeveloperKeySet, FForcesTheNextFight) {
  // Checked first, so that the 1 seen afterwards must come from the key.
  ASSERT_EQ(fightstate.forced, 0);
  press('f');
  EXPECT_EQ(fightstate.forced, 1);
  EXPECT_EQ(v(matchstate.fightwork282), 1000);
}

TEST_F(DeveloperKeySet, TheRenderScaleKeysStepByOne) {
  // The scale is compared with its value at the start, so the test doesn't depend on a particular
  // default.
  const int32_t start = CTRLRenderScale();
  press('t');
  press('t');
  EXPECT_EQ(CTRLRenderScale(), start + 2);
  press('T');
  EXPECT_EQ(CTRLRenderScale(), start + 1);
}

TEST_F(DeveloperKeySet, JCyclesTheTestShotsOnlyWithACarrier) {
  press('j');
  EXPECT_EQ(KEYTestShotIndex(), 0);
  // The referee counts as no carrier here, just as a loose puck does, so the index must not move.
  gameobjects[kPuck].carrier = 12;  // the referee's puck
  press('j');
  EXPECT_EQ(KEYTestShotIndex(), 0);
  gameobjects[kPuck].carrier = 4;
  for (int n = 1; n <= kTestShots; ++n) {
    press('j');
    // The index wraps by the number of test shots, and the last of the kTestShots presses brings
    // it back to 0.
    EXPECT_EQ(KEYTestShotIndex(), n % kTestShots) << n;
  }
}

TEST_F(DeveloperKeySet, PStartsAStoppedControlTimerAndHaltsARunningOne) {
  // The key switches between two states, so the test needs to know that the timer starts out
  // stopped.
  ASSERT_EQ(CTLIsStopped(), 1);
  press('p');
  EXPECT_EQ(CTLIsStopped(), 0);
  press('p');
  EXPECT_EQ(CTLIsStopped(), 1);
}

TEST_F(DeveloperKeySet, ThePlaybackKeysActOnlyDuringPlayback) {
  struct Case {
    char key;
    int32_t before, after;
  };
  const std::vector<Case> cases = {{'#', kRPPaused, kRPNormal}, {'$', kRPNormal, kRPHalf}, {'%', kRPHalf, kRPDouble},
                                   {'@', kRPNormal, kRPPaused}, {'@', kRPPaused, kRPStep}};
  // Each key is pressed twice from the same speed, first outside playback, where nothing may
  // change, and then inside. The two '@' rows show that it pauses running playback but steps one
  // that is already paused.
  for (const Case c : cases) {
    RPForcePlayback(false);
    RPSetSpeed(c.before);
    press(c.key);
    EXPECT_EQ(RPSpeed(), c.before) << c.key << " outside playback";
    RPForcePlayback(true);
    press(c.key);
    EXPECT_EQ(RPSpeed(), c.after) << c.key;
  }
  // The seeking keys change nothing outside playback.
  RPForcePlayback(false);
  // A time away from 0 lets a wrong seek show in either direction.
  RPSetPlaybackTime(5000);
  for (const char key : {'&', '(', ')', '*', '^'}) {
    press(key);
    EXPECT_EQ(RPPlaybackTime(), 5000) << key;
  }
}

TEST_F(DeveloperKeySet, BangEntersPlaybackOrLeavesItAndRebasesTheFrameLoop) {
  arenacalls().clear();
  glrebaserequest = 0;
  press('!');
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{"RPEnterPlayback"}));
  EXPECT_EQ(glrebaserequest, 0);
  arenacalls().clear();
  RPForcePlayback(true);
  press('!');
  // Calling front() on an empty vector is undefined, so the test stops here if nothing was
  // recorded. Other calls may follow the first, and only leaving playback asks for the rebase.
  ASSERT_FALSE(arenacalls().empty());
  EXPECT_EQ(arenacalls().front(), "RPLeavePlayback");
  EXPECT_EQ(glrebaserequest, 1);
}

TEST_F(DeveloperKeySet, TheDetailKeysWorkTheEngineSwitches) {
  struct Step {
    int32_t key;
    int32_t switches;  // bit n: switch n on
    std::vector<int> progress;
  };
  // The steps run in sequence, each from the switches the last one left. Alt+Fn works switch n -
  // 1, so Alt+F10 flips bit 9: 0b101 becomes 0x205. The progress list builds up over the run, and
  // its single entry shows that only the second step forced it.
  const std::vector<Step> steps = {
      {KeyAltF(2), 0b110, {}},     // 1 off: 1 and 2 on
      {KeyAltF(2), 0b100, {1}},    // 1 on: off, forced period progress
      {KeyAltF(3), 0b000, {1}},    // 2 on: 1 and 2 off
      {KeyAltF(3), 0b100, {1}},    // 2 off: on
      {KeyAltF(1), 0b101, {1}},    // the others toggle their own switch
      {KeyAltF(10), 0x205, {1}},
      {KeyAltF(1), 0x204, {1}},
      {KeyAltF(10), 0b100, {1}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    press(steps[i].key);
    EXPECT_EQ(KEYDetailSwitches(), steps[i].switches) << i;
    EXPECT_EQ(periodprogress, steps[i].progress) << i;
  }
}

TEST_F(DeveloperKeySet, TheMatchResetClearsTheDeveloperState) {
  // The test shot key needs a carrier; without one the index would already be 0 and the check
  // after the reset would prove nothing.
  gameobjects[kPuck].carrier = 4;
  press('j');
  press('z');
  press(KeyAltF(5));
  press('i');
  // Makes sure the key took effect, or the reset would have nothing to clear.
  ASSERT_TRUE(RULInjuryForced());
  MatchResetAll();
  EXPECT_FALSE(RULInjuryForced()) << "a forced injury must not carry over into the next match";
  EXPECT_EQ(KEYTestShotIndex(), 0);
  EXPECT_EQ(KEYDeveloperToggle('z'), 0);
  EXPECT_EQ(KEYDetailSwitches(), 0);
}

// Both keys name the same file of the user directory; without a recorded
// match there is nothing to save and no file appears.
TEST_F(DeveloperKeySet, YAndShiftYUseOneSaveFileOfTheUserDirectory) {
  const std::string path = KEYSaveGamePath();
  // Without this check a path shorter than nine characters would make the subtraction below wrap
  // around and substr throw.
  ASSERT_GT(path.size(), 9u);  // a directory, then the name
  EXPECT_EQ(path.substr(path.size() - 9), "save1.dat");
  press('y');
  EXPECT_EQ(fileexistsh(path.c_str()), 0);
  // Drops whatever 'y' recorded, so that the list compared next belongs to 'Y' alone. The resume
  // call gets the full path even though the file doesn't exist.
  arenacalls().clear();
  press('Y');
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{"RPResumeGame " + path}));
}

using DeveloperKeySetDeathTest = DeveloperKeySet;
TEST_F(DeveloperKeySetDeathTest, AltF12EndsTheProgramWithCodeZero) {
  // In this style the child process starts the test program again and runs just this test, so
  // SetUp binds the keys there too. The exit ends only the child, and a handler that returned
  // would fail the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(press(kKeyAltF12), ::testing::ExitedWithCode(0), "");
}

}  // namespace
