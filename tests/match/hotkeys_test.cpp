// The match's hot keys: the camera keys and Tab bound for every match, and
// the developer keys that change match records once the developer switch is
// on.
#include "match_fixture.h"

#include "ai/teamai.h"
#include "arena/present.h"
#include "arena/cameras.h"
#include "arena/sceneparts.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "match/playgame.h"

#include <string>
#include <vector>

namespace {

// Keys are tested through the handler table: a test binds the game's keys, looks up the handler of
// a key and calls it directly, without polling a keyboard, then reads the match records or camera
// slot 0 that the handler changed. The handler table and the developer switch are global, so the
// table is cleared before and after each test and the switch is turned off at the end.
// DeveloperKeys adds the developer keys by turning the switch on before it binds.
class HotKeys : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    CTRLClearKeyHandlers();
    presentcalls().clear();
  }
  void TearDown() override {
    KEYSetDeveloperSwitch(0);
    CTRLClearKeyHandlers();
    MatchTest::TearDown();
  }
  // Presses a key through its bound handler; false when it has none.
  static bool press(int32_t key) {
    const CtrlKeyHandler h = CTRLKeyHandlerOf(key);
    if (!h) return false;
    h(key);
    return true;
  }
};

// Does nothing; the test only compares its address with what the table holds.
void fixedhandler(int32_t) {}

TEST_F(HotKeys, TheCameraKeysAndTabAreBoundForEveryMatchAndKeepFixedHandlers) {
  // Bound ahead of the game's own keys, so KEYBindGameKeys finds Ctrl+F2 taken and must leave it
  // alone while it binds the other seven.
  CTRLSetKeyHandler(KeyCtrlF(2), fixedhandler, 0);
  KEYBindGameKeys();
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(CTRLKeyHandlerOf(KeyCtrlF(n)), n == 2 ? fixedhandler : KEYCameraKey) << n;
  EXPECT_EQ(CTRLKeyHandlerOf(kKeyTab), KEYReverseCamera);
  // Not replaceable once bound.
  CTRLSetKeyHandler(KeyCtrlF(1), fixedhandler, 1);
  EXPECT_EQ(CTRLKeyHandlerOf(KeyCtrlF(1)), KEYCameraKey);
  // The developer keys stay unbound with the switch off.
  for (const int32_t key : {KeyCtrlF(9), KeyCtrlF(10), kKeyCtrlF11, int32_t{'w'}, int32_t{'g'}, kKeyF12})
    EXPECT_EQ(CTRLKeyHandlerOf(key), nullptr) << key;
}

TEST_F(HotKeys, ACameraKeyCutsTheMainCameraToItsModeOnThePuck) {
  struct Case {
    int32_t key;
    int mode;
    const char* name;  // Ctrl+F10 names mode 11, which keeps the name it finds
  };
  CAMInit();
  // Ctrl+Fn selects mode n + 1, so Ctrl+F8 gives mode 9. The order of the cases matters: the last
  // one expects the name left behind by the Ctrl+F8 case before it.
  for (const Case c : {Case{KeyCtrlF(1), 2, "High Center 1"}, Case{KeyCtrlF(3), 4, "High Center 3"},
                       Case{KeyCtrlF(8), 9, "Low Sideline"}, Case{KeyCtrlF(10), 11, "Low Sideline"}}) {
    // The handler is called directly, so Ctrl+F10 can be tried here although it is bound only with
    // the developer switch on.
    KEYCameraKey(c.key);
    EXPECT_EQ(playsettings.camera, c.mode) << c.key;
    const CameraRecord& shown = CAMSlot(0).shown;
    EXPECT_STREQ(shown.name, c.name) << c.key;
    EXPECT_EQ(shown.targets[0], CAMT_PUCK) << c.key;
    EXPECT_EQ(shown.targetcount, 1) << c.key;
    EXPECT_EQ(shown.aimmode, 1) << c.key;
    // A cut: nothing waits, the view is already where the mode puts it.
    EXPECT_EQ(shown.transitionstate, CAMS_IDLE) << c.key;
    EXPECT_EQ(CAMActiveSlot(), 0) << c.key;
  }
  EXPECT_TRUE(presentcalls().empty());
}

TEST_F(HotKeys, ACameraKeyDuringAFightOrCtrlF11ChangesNothing) {
  CAMInit();
  playsettings.camera = 5;
  KEYCameraKey(kKeyCtrlF11);
  // The fight bit is set only after Ctrl+F11 was tried, so each refusal is tested for its own
  // reason. Without the fight, Ctrl+F3 would have set mode 4.
  gameobjects[kPuck].flags2 = 0x01;  // a fight runs
  KEYCameraKey(KeyCtrlF(3));
  EXPECT_EQ(playsettings.camera, 5);
  EXPECT_STREQ(CAMSlot(0).shown.name, "ZINGER-CAM (tm)");
  EXPECT_EQ(CAMSlot(0).shown.targets[0], CAMT_NONE);
  EXPECT_TRUE(presentcalls().empty());
}

TEST_F(HotKeys, TabTwiceLeavesTheReverseSettingAsItWas) {
  KEYBindGameKeys();
  playsettings.reversecam = 0;
  // The main view's camera record is mirrored by each press.
  auto reversed = [] {
    const CameraSlot& s = CAMSlot(0);
    // Packs both mirror bits into one number, shown as 2 and pending as 1, so a change in either
    // one is noticed and the final comparison needs both back as they were.
    return s.shown.reversed * 2 + s.pending.reversed;
  };
  const int start = reversed();
  ASSERT_TRUE(press(kKeyTab));
  EXPECT_EQ(playsettings.reversecam, 1);
  EXPECT_NE(reversed(), start);
  ASSERT_TRUE(press(kKeyTab));
  EXPECT_EQ(playsettings.reversecam, 0);
  EXPECT_EQ(reversed(), start);
}

// The key's choice outlives the camera it mirrored: the flow selects new
// cameras after goals and face-offs, and each is mirrored while the setting
// is on (and a built camera, mode 1, never).
TEST_F(HotKeys, TabKeepsLaterCamerasMirrored) {
  KEYBindGameKeys();
  playsettings.reversecam = 0;
  CAMInit();
  ASSERT_TRUE(press(kKeyTab));
  CAMSelect(0, 3);
  EXPECT_EQ(CAMSlot(0).pending.reversed, 1);
  // Mode 1 is selected while the setting is still on, which proves that the exception comes from
  // the mode and not from the setting.
  CAMSelect(0, 1);
  EXPECT_EQ(CAMSlot(0).pending.reversed, 0);
  ASSERT_TRUE(press(kKeyTab));
  CAMSelect(0, 3);
  EXPECT_EQ(CAMSlot(0).pending.reversed, 0);
}

// The switch must be on before KEYBindGameKeys runs, since the binding leaves the developer keys
// out while it is off.
class DeveloperKeys : public HotKeys {
 protected:
  void SetUp() override {
    HotKeys::SetUp();
    KEYSetDeveloperSwitch(1);
    KEYBindGameKeys();
  }
};

TEST_F(DeveloperKeys, WDropsThePuckOverTheBoards) {
  // The puck starts with a carrier so that the test shows the key also takes it away from him.
  gameobjects[kPuck].carrier = 4;
  ASSERT_TRUE(press('w'));
  const GameObject& p = gameobjects[kPuck];
  EXPECT_EQ(p.carrier, -1);
  EXPECT_FLOAT_EQ(v(p.x), 2036.0f);
  EXPECT_FLOAT_EQ(v(p.y), 960.0f);
  EXPECT_FLOAT_EQ(v(p.z), 192.0f);
  EXPECT_FLOAT_EQ(v(p.startz), 192.0f);
  EXPECT_FLOAT_EQ(v(p.speed), 200.0f);
  EXPECT_EQ(v(p.direction), 0x4000);
}

TEST_F(DeveloperKeys, TheStrategyKeysStepEachStrategyOfOneSideAndWrap) {
  // A strategy runs from 0 to 3: the home defence starts at 3 and must wrap to 0, while the away
  // power play steps from 1 to 2. The away offence, still 0 at the end, shows that the home
  // offence key leaves the other side alone.
  AITeamRecord(0).defence = 3;
  AITeamRecord(1).powerplay = 1;
  for (const char c : {'{', '[', ',', '<', '.'}) ASSERT_TRUE(press(c)) << c;
  EXPECT_EQ(v(AITeamRecord(0).offence), 1);
  EXPECT_EQ(v(AITeamRecord(0).defence), 0);
  EXPECT_EQ(v(AITeamRecord(0).powerplay), 1);
  EXPECT_EQ(v(AITeamRecord(0).penaltykill), 1);
  EXPECT_EQ(v(AITeamRecord(1).powerplay), 2);
  EXPECT_EQ(v(AITeamRecord(1).offence), 0);
}

TEST_F(DeveloperKeys, HAndVPlaceThePuckAtTheEndsAsThePlayersSeeThem) {
  struct Case {
    char key;
    bool switched;
    float z;
  };
  // Switched ends flip the sign: 'h' puts the puck at +4260 normally and at -4260 when switched,
  // and 'v' does the opposite.
  for (const Case c : {Case{'h', false, 4260.0f}, Case{'v', false, -4260.0f}, Case{'h', true, -4260.0f},
                       Case{'v', true, 4260.0f}}) {
    matchstate.playflags = c.switched ? kPlayEndsSwitched : 0;
    ASSERT_TRUE(press(c.key));
    EXPECT_FLOAT_EQ(v(gameobjects[kPuck].z), c.z) << c.key << c.switched;
  }
}

TEST_F(DeveloperKeys, PEndsThePeriodAndGTheGame) {
  matchstate.secondsleft = 100;
  matchstate.tickcountdown = 9;
  ASSERT_TRUE(press('P'));
  EXPECT_EQ(v(matchstate.secondsleft), 0);
  EXPECT_EQ(v(matchstate.tickcountdown), 0);
  struct Case {
    int16_t home, away;
    int16_t period;
  };
  // The period index depends on the score: a 2-2 tie ends the game in period 3, a 3-1 lead in
  // period 2. As the tie comes first, the second case also shows that the key sets the period
  // outright, bringing it back from 3 to 2.
  for (const Case c : {Case{2, 2, 3}, Case{3, 1, 2}}) {
    // Cleared for each case, as the game-over bit left by the first press would let the second
    // check pass by itself.
    matchstate.playflags = 0;
    teamingame[0].score = c.home;
    teamingame[1].score = c.away;
    ASSERT_TRUE(press('g'));
    EXPECT_EQ(v(matchstate.period), c.period);
    EXPECT_EQ(v(matchstate.periodcount), c.period);
    EXPECT_NE(matchstate.playflags & kPlayGameOver, 0);
  }
}

TEST_F(DeveloperKeys, TheShiftedFunctionKeysToggleOneObjectsSteeringBit) {
  struct Case {
    int32_t key;
    int object;
  };
  for (const Case c : {Case{KeyShiftF(1), 0}, Case{KeyShiftF(10), 9}, Case{kKeyShiftF11, 10},
                       Case{kKeyShiftF12, 11}, Case{kKeyF12, 12}}) {
    // Another bit is already set, so going from 0x10 to 0x11 and back shows that the key flips bit
    // 0 and keeps the rest.
    objsteering[c.object].aiwork44 = 0x10;
    ASSERT_TRUE(press(c.key)) << c.key;
    EXPECT_EQ(objsteering[c.object].aiwork44, 0x11) << c.key;
    ASSERT_TRUE(press(c.key));
    EXPECT_EQ(objsteering[c.object].aiwork44, 0x10) << c.key;
  }
}

TEST_F(DeveloperKeys, TheExtraCameraKeysAreBoundAndCtrlF11DoesNothing) {
  EXPECT_EQ(CTRLKeyHandlerOf(KeyCtrlF(9)), KEYCameraKey);
  EXPECT_EQ(CTRLKeyHandlerOf(kKeyCtrlF11), KEYCameraKey);
  playsettings.camera = 3;
  ASSERT_TRUE(press(KeyCtrlF(9)));
  // Ctrl+F9 follows the same n + 1 rule and gives mode 10, which the Ctrl+F11 press after it must
  // leave in place.
  EXPECT_EQ(playsettings.camera, 10);
  ASSERT_TRUE(press(kKeyCtrlF11));
  EXPECT_EQ(playsettings.camera, 10);
}

}  // namespace
