#include "play_fixture.h"

#include <array>
#include <vector>

#include "match/devices.h"

namespace {

// Scripted devices: each user's next sample, and the keys held.
std::array<uint16_t, kCtrlMaxUsers> devicewords{};
std::array<bool, 256> keysheld{};
uint16_t readscripted(int user, const CtrlUser&) { return devicewords[static_cast<size_t>(user)]; }
void pollnone() {}
int nopads() { return 0; }
int keyscripted(int scan) { return keysheld[static_cast<size_t>(scan & 255)] ? 1 : 0; }

std::vector<int> drainmenu() {
  std::vector<int> out;
  int code;
  while (CTRLGetCommand(&code)) out.push_back(code);
  return out;
}

class ControlTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    devicewords.fill(0);
    keysheld.fill(false);
    ctrldevices = CtrlDeviceOps{readscripted, pollnone, nopads, keyscripted};
    CTRLInit();
    CtrlGameState live;
    live.playlive = true;
    live.linechanges = true;
    CTRLPublishState(live);
  }
  // Takes one sample as the timer callback would (live while started).
  TickInput sample() {
    for (int i = 0; i < 8; ++i) {
      timerticks.fetch_add(1);
      CTLTimerTick();
      TickInput r{};
      if (CTLGetSample(&r)) return r;
    }
    ADD_FAILURE() << "no sample";
    return TickInput{};
  }
};

TEST_F(ControlTest, UsersFillTheirControllerWords) {
  CTRLAddUser(0, 2, kDevKeyboard);
  CTRLAddUser(1, 0, kDevPadFirst);
  devicewords[0] = kCtrlUp | kCtrlButton4;
  devicewords[1] = kCtrlLeft | kCtrlDoubleTap;
  CTLStart();
  const TickInput r = sample();
  EXPECT_EQ(r.word0 & kTickCountMask, 2);
  EXPECT_EQ(r.ctrl[2], kCtrlActive | kCtrlSampled | (2 << kCtrlSlotShift) | kCtrlUp | kCtrlButton4);
  EXPECT_EQ(r.ctrl[6], kCtrlActive | kCtrlSampled | (1 << kCtrlSideShift) | kCtrlLeft | kCtrlDoubleTap);
  for (int i : {0, 1, 3, 4, 5, 7, 8, 9, 10, 11}) EXPECT_EQ(r.ctrl[i], 0) << i;
}

TEST_F(ControlTest, DirectionsTurnWithTheCameraUnlessThePuckFlagIsSet) {
  CTRLAddUser(0, 0, kDevKeyboard);
  devicewords[0] = kCtrlUp;
  CAMSetHeading(3.14159f);  // camera turned round
  CTLStart();
  EXPECT_EQ(sample().ctrl[0] & kCtrlDirMask, kCtrlDown);
  CtrlGameState s = CTRLPublishedState();
  s.puckflag = true;
  CTRLPublishState(s);
  EXPECT_EQ(sample().ctrl[0] & kCtrlDirMask, kCtrlUp);
}

TEST_F(ControlTest, AUserInAMenuKeepsHisSlotButIsInactiveAndPostsEdges) {
  CTRLAddUser(0, 1, kDevKeyboard);
  CTRLSetSideActive(0, kModeMenuNav);
  EXPECT_EQ(CTRLPopups(0), 1);
  CTLStart();
  devicewords[0] = kCtrlUp;
  TickInput r = sample();
  EXPECT_EQ(r.ctrl[1], kCtrlSampled | (1 << kCtrlSlotShift) | kCtrlUp);
  devicewords[0] = kCtrlButton5 | kCtrlUp;
  sample();
  devicewords[0] = kCtrlButton5 | kCtrlUp | kCtrlRight;
  sample();
  devicewords[0] = 0;
  sample();
  // up, select, right with select held, then the releases. (The ring holds
  // 3 commands; the rest are dropped until the menu reads them.)
  EXPECT_EQ(drainmenu(), (std::vector<int>{0, 12, 5}));
  devicewords[0] = kCtrlDown;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{2}));
}

TEST_F(ControlTest, ButtonModePostsPressesAndTheReleaseOfAll) {
  CTRLAddUser(1, 0, kDevPadFirst);
  CTRLSetSideActive(1, kModeMenuButtons);
  CTLStart();
  devicewords[0] = kCtrlRight;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{21}));
  devicewords[0] = kCtrlRight | kCtrlButton4;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{26}));
  devicewords[0] = 0;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{25}));
}

TEST_F(ControlTest, PopupKeysAreReadFromTheKeyboardWhileAHomePopupIsOpen) {
  CTRLAddUser(0, 0, kDevKeyboard);
  CTRLSetSideActive(0, kModeMenuNav);
  CTLStart();
  keysheld[kScanUp] = true;
  keysheld[kScanDown] = true;  // up takes precedence
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{0}));
  keysheld[kScanUp] = false;
  keysheld[kScanDown] = false;
  keysheld[kScanEnter] = true;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{12, 8}));
}

// A keyboard user whose own map holds the arrows and Enter: his word posts
// them, the straight read does not post them again (one press, one row).
TEST_F(ControlTest, PopupKeysInTheUsersOwnMapArePostedOnce) {
  const int user = CTRLAddUser(0, 0, kDevKeyboard);
  std::array<uint16_t, kCtrlKeySlots> keys{};
  keys.fill(0xFFFF);
  keys[0] = kScanUp;
  keys[1] = kScanDown;
  keys[4] = kScanEnter;
  CTRLSetUserKeys(user, keys.data());
  ctrldevices.read = CTRLReadDevice;  // the word from the keys held
  CTRLSetSideActive(0, kModeMenuNav);
  CTLStart();
  keysheld[kScanDown] = true;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{2}));
  keysheld[kScanDown] = false;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{10}));
  keysheld[kScanEnter] = true;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{12}));
  // Right is not in his map: read straight from the keyboard (the straight
  // read comes before the users' words).
  keysheld[kScanEnter] = false;
  keysheld[kScanRight] = true;
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{1, 13}));
}

TEST_F(ControlTest, TeamEventsGoIntoWordZeroHomeAndAway) {
  CTRLAddUser(0, 0, kDevKeyboard);
  CTRLAddUser(1, 0, kDevMouse);
  CTRLPushEvent(0, 3, kCmdDefence0 + 2);
  CTRLPushEvent(1, 7, kCmdChecking0 + 1);
  CTLStart();
  const TickInput r = sample();
  EXPECT_EQ(TickHomeCommand(r.word0), kCmdDefence0 + 2);
  EXPECT_EQ(TickAwayCommand(r.word0), kCmdChecking0 + 1);
  EXPECT_EQ(r.word0 & kTickCountMask, 2);
}

TEST_F(ControlTest, EventsWaitWhileTheTimerIsHalted) {
  CTRLAddUser(0, 0, kDevKeyboard);
  CTRLPushEvent(0, 0, kCmdOffence0 + 1);
  // Halted: the sampler runs for the menus, but takes no team event.
  for (int i = 0; i < 20; ++i) {
    timerticks.fetch_add(1);
    CTLTimerTick();
  }
  EXPECT_EQ(CTRLQueuedEvents(0), 1);
  CTLStart();
  EXPECT_EQ(TickHomeCommand(sample().word0), kCmdOffence0 + 1);
  EXPECT_EQ(CTRLQueuedEvents(0), 0);
}

// While the timer is halted under a menu (the pause menu, the replay menu
// or the shoot-out screen), a pause command at the head of a side's queue
// (Escape's hot key) is taken at once and closes the menu through the
// cancel command of the side whose users are in the menu; any other head
// waits, and so does everything while no menu is up.
TEST_F(ControlTest, APauseCommandReachesTheMenuWhileTheTimerIsHalted) {
  struct Case {
    const char* name;
    bool pause, replay, shootout;
    int userside;     // the local user's side (his users are in the menu)
    int eventside;    // the side whose queue gets the events
    bool pausefirst;  // the pause command at the head, else behind a strategy
    std::vector<int> posted;
    int left;  // events still queued
  } cases[] = {
      {"pause menu, home Escape", true, false, false, 0, 0, true, {18}, 0},
      {"pause menu, away user", true, false, false, 1, 1, true, {26}, 0},
      {"replay menu", false, true, false, 0, 0, true, {18}, 0},
      {"shoot-out screen", false, false, true, 0, 0, true, {18}, 0},
      {"no menu up", false, false, false, 0, 0, true, {}, 1},
      {"pause behind a strategy", true, false, false, 0, 0, false, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTRLShutdown();
    CTRLInit();
    UGIClearProcesses();
    CTRLAddUser(c.userside, 0, kDevKeyboard);
    CtrlGameState s;
    s.pauseactive = c.pause;
    s.replaymenu = c.replay;
    s.shootoutscreen = c.shootout;
    CTRLPublishState(s);
    if (c.pause) CTRLSetSideActive(2, kModeMenuNav);
    CTLHalt();
    if (!c.pausefirst) CTRLPushEvent(c.eventside, 0, kCmdOffence0 + 1);
    CTRLPushEvent(c.eventside, 7, kCmdPause);
    for (int i = 0; i < 20; ++i) {
      timerticks.fetch_add(1);
      CTLTimerTick();
    }
    EXPECT_EQ(drainmenu(), c.posted);
    EXPECT_EQ(CTRLQueuedEvents(c.eventside), c.left);
    EXPECT_FALSE(UGIHasProcess(PAUSEOpen, 0)) << "a second pause menu was queued";
  }
}

TEST_F(ControlTest, CommandsTheControlLayerActsOnLeaveTheWord) {
  struct Case {
    int side;
    int command;
    bool localuser;
    int kept;
  } cases[] = {
      {0, kCmdPause, true, 0},          {0, kCmdReplay, true, 0},
      {0, kCmdLinePopup, true, 0},      {1, kCmdLinePopupUnit0 + 2, true, 0},
      {0, kCmdCoachPopup0 + 1, true, 0}, {1, kCmdGoaliePull, false, 0},
      {1, kCmdGoaliePull, true, kCmdGoaliePull}, {0, kCmdLineChange0 + 1, true, kCmdLineChange0 + 1},
      {0, kCmdShooting0 + 4, true, kCmdShooting0 + 4}, {0, kCmdPause, false, kCmdPause},
  };
  for (const Case& c : cases) {
    CTRLShutdown();
    CTRLInit();
    UGIClearProcesses();
    if (c.localuser) CTRLAddUser(c.side, 0, kDevKeyboard);
    CTRLPushEvent(c.side, 7, c.command);
    CTLHalt();
    CTLStart();
    const TickInput r = sample();
    const int kept = c.side ? TickAwayCommand(r.word0) : TickHomeCommand(r.word0);
    EXPECT_EQ(kept, c.kept) << c.side << " " << c.command;
  }
}

TEST_F(ControlTest, PauseOpensTheMenuAndALinePopupOpensOncePlayIsLive) {
  CTRLAddUser(0, 0, kDevKeyboard);
  CTRLPushEvent(0, 7, kCmdPause);
  CTRLPushEvent(0, 7, kCmdLinePopup);
  CTLStart();
  sample();
  EXPECT_TRUE(UGIHasProcess(PAUSEOpen, 0));
  sample();
  EXPECT_TRUE(UGIHasProcess(LCHGLineChangePopup, 0));
  EXPECT_EQ(CTRLPopups(0), 1);
  // With the pop-up open the key goes to it as a menu command.
  CTRLPushEvent(0, 7, kCmdLinePopupUnit0 + 1);
  sample();
  EXPECT_EQ(drainmenu(), (std::vector<int>{28}));
}

TEST_F(ControlTest, AFullEventQueueDropsTheNewest) {
  for (int i = 0; i < 100; ++i) CTRLPushEvent(0, 0, 19 + (i % 4));
  EXPECT_EQ(CTRLQueuedEvents(0), kCtrlEventQueue - 1);
  int homeuser = -1, awayuser = -1;
  EXPECT_EQ(TickHomeCommand(CTRLPopEvent(&homeuser, &awayuser)), 19);
  EXPECT_EQ(homeuser, 0);
  EXPECT_EQ(awayuser, 7);
}

TEST_F(ControlTest, UsersComeFromTheLocalSlotsOfTheGameBlock) {
  db::ConstructedGame& g = block->game;
  g.localMachine = 5;
  g.users[0][0] = 2, g.owner[0][0] = 5, g.devices[0][0] = kDevKeyboard;
  g.users[0][3] = 3, g.owner[0][3] = 5, g.devices[0][3] = kDevKeyboard;  // a second keyboard
  g.users[1][1] = 4, g.owner[1][1] = 9, g.devices[1][1] = kDevMouse;     // another machine's
  g.users[1][4] = 6, g.owner[1][4] = 5, g.devices[1][4] = kDevPadFirst + 1;  // no pad present
  g.users[1][5] = 7, g.owner[1][5] = 5, g.devices[1][5] = 9;             // no such device
  CTRLInit();
  // The second keyboard moves to the mouse; the absent pad and the unknown
  // device find keyboard and mouse taken and lose their users.
  ASSERT_EQ(CTRLUserCount(), 2);
  EXPECT_EQ(CTRLUser(0).side, 0);
  EXPECT_EQ(CTRLUser(0).slot, 0);
  EXPECT_EQ(CTRLUser(0).device, kDevKeyboard);
  EXPECT_EQ(CTRLUser(1).side, 0);
  EXPECT_EQ(CTRLUser(1).slot, 3);
  EXPECT_EQ(CTRLUser(1).device, kDevMouse);
  EXPECT_EQ(g.users[1][4], 0);
  EXPECT_EQ(g.users[1][5], 0);
  EXPECT_EQ(g.users[1][1], 4);
}

}  // namespace
