// The local users' devices: conflicts among the game block's local slots,
// the users and key maps made from them, and the keyboard and pad readers.
#include "play_fixture.h"

#include "cmn/joystick.h"
#include "match/devices.h"
#include "match/joysticks.h"
#include "platform/window.h"
#include "shell/userlog.h"

#include <array>
#include <string>
#include <vector>

namespace {

// ---- device conflicts ---------------------------------------------------------

struct ConflictCase {
  std::string name;
  std::vector<std::array<int, 3>> slots;  // side, slot, device (all owned by machine 5)
  bool shootout;
  uint32_t pads;
  std::vector<std::array<int, 3>> kept;   // side, slot, device after the pass
};

std::ostream& operator<<(std::ostream& os, const ConflictCase& c) { return os << c.name; }

class DeviceConflicts : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(DeviceConflicts, KeepOrMoveOrDropEachLocalSlot) {
  const ConflictCase& c = GetParam();
  // The table starts zeroed, and a slot whose user is 0 counts as empty, so the slots a case
  // doesn't list stay out of the pass.
  CtrlSlotTable t{};
  t.localMachine = 5;
  for (const auto& s : c.slots) {
    // Each slot gets a user number of its own, never 0: side 1, slot 2 gives 10 + 6 + 2 = 18.
    // After the pass a 0 therefore means a dropped slot, and another wrong number means users were
    // mixed up.
    t.users[s[0]][s[1]] = static_cast<int16_t>(10 + s[0] * 6 + s[1]);
    t.owner[s[0]][s[1]] = 5;
    t.devices[s[0]][s[1]] = static_cast<uint8_t>(s[2]);
  }
  // A slot of another machine is never touched.
  t.users[1][5] = 99, t.owner[1][5] = 7, t.devices[1][5] = kDevKeyboard;
  CTRLAssignDevices(t, c.shootout, c.pads);
  std::vector<std::array<int, 3>> kept;
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 6; ++slot) {
      // The other machine's slot is checked by itself below. It also names the keyboard, yet a
      // local slot keeps the keyboard in the cases here, so only local slots compete for devices.
      if (side == 1 && slot == 5) continue;
      if (t.users[side][slot] != 0) {
        EXPECT_EQ(t.users[side][slot], 10 + side * 6 + slot);
        kept.push_back({side, slot, t.devices[side][slot]});
      } else {
        // Dropping a slot must clear its device and owner along with its user, so that no
        // half-filled slot remains.
        EXPECT_EQ(t.devices[side][slot], 0);
        EXPECT_EQ(t.owner[side][slot], 0);
      }
    }
  // The slots were gathered by side and then by slot, so the expected list of a case has to be
  // written in that order.
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(t.users[1][5], 99);
  EXPECT_EQ(t.owner[1][5], 7);
}

// Device 0 is the keyboard, 1 the mouse, and 2 + n is pad n, present when bit n of the mask is
// set. In the shared pad case four slots ask for device 2: the first keeps it, the second gets the
// keyboard, the third the mouse, and the fourth is dropped because nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceConflicts,
    ::testing::Values(
        ConflictCase{"OneKeyboard", {{0, 0, 0}}, false, 0, {{0, 0, 0}}},
        ConflictCase{"SecondKeyboardTakesTheMouse", {{0, 0, 0}, {1, 2, 0}}, false, 0, {{0, 0, 0}, {1, 2, 1}}},
        ConflictCase{"ThirdKeyboardIsDropped", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, false, 0,
                     {{0, 0, 0}, {0, 1, 1}}},
        ConflictCase{"AbsentPadFallsBackToTheKeyboard", {{0, 3, 4}}, false, 0b0001, {{0, 3, 0}}},
        ConflictCase{"PresentPadsAreKept", {{0, 0, 2}, {1, 0, 3}}, false, 0b0011, {{0, 0, 2}, {1, 0, 3}}},
        ConflictCase{"ASharedPadGoesToTheFirstSlot", {{0, 0, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2}}, false,
                     0b0001, {{0, 0, 2}, {0, 1, 0}, {0, 2, 1}}},
        ConflictCase{"DeviceBeyondThePadsIsTheKeyboard", {{1, 4, 9}}, false, 0, {{1, 4, 0}}},
        ConflictCase{"MouseFirstThenKeyboard", {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, false, 0,
                     {{0, 0, 1}, {0, 1, 0}}},
        ConflictCase{"ShootoutKeepsOnlyTheFirstLocalSlot", {{0, 2, 2}, {0, 4, 0}, {1, 0, 1}}, true, 0b0001,
                     {{0, 2, 2}}}),
    [](const ::testing::TestParamInfo<ConflictCase>& i) { return i.param.name; });

// ---- users from the game block ----------------------------------------------------

// Headless joysticks: n, each with two axes and the given buttons.
void plugjoysticks(int n, int32_t buttons = 4) {
  // Clearing first removes pads left by an earlier call that plugged in more than n.
  plat::headless_joystick_clear();
  for (int j = 0; j < n; ++j) {
    plat::JoystickInfo info;
    info.name = "pad " + std::to_string(j);
    info.buttons = buttons;
    // The value 3 covers both x and y. A pad given the value 1 has no y axis and comes out
    // unusable, as the joystick tests below show.
    info.axes = 3;
    plat::headless_joystick_set(j, info, plat::JoystickState{});
  }
}

class DeviceSetupTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // Once set up, JOYSetup just returns its argument, so without this reset a later test would
    // keep the pads of an earlier one.
    JOYReset();
    plat::headless_joystick_clear();
    // A user directory of the test's own for the user log.
    std::filesystem::create_directories(userdir.path() / "USER");
    // The directory is named before the file roots are set up again, with the closing slash
    // already in place.
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", userdir.path().c_str());
    plat::files_reset();
    RFSetupRoots();
  }
  void TearDown() override {
    JOYReset();
    plat::headless_joystick_clear();
    PlayTest::TearDown();
  }
  // As a fixture member this is built before SetUp and destroyed after TearDown, so its path holds
  // for the whole test.
  testutil::TempDir userdir;
};

// Follows four filled slots of the game block through CTRLInit. The three local ones become users
// 0 to 2, numbered by side and then slot. The remote one gets no user, but its place in the slot
// map is marked.
TEST_F(DeviceSetupTest, LocalSlotsBecomeUsersWithTheKeyMapOfTheirDevice) {
  // A log of three records; record 2 has keys and pad buttons of its own.
  ASSERT_EQ(ULCreate(2), 0);
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(2, &r), nullptr);
  // The three ranges don't overlap, so a key map entry tells which list it came from: 0x204 can
  // only be buttons2[4].
  for (int i = 0; i < kULAssignments; ++i) {
    r.keys[i] = static_cast<uint16_t>(0x10 + i);
    r.buttons[i] = static_cast<uint16_t>(0x100 + i);
    r.buttons2[i] = static_cast<uint16_t>(0x200 + i);
  }
  ASSERT_EQ(ULWriteEntry(&r), 0);
  plugjoysticks(2);
  // The pads must be set up before CTRLInit, which needs to know the ones present to decide
  // whether a slot may keep its pad.
  ASSERT_EQ(JOYSetup(0), 2);

  db::ConstructedGame& g = block->game;
  g.localMachine = 5;
  g.users[0][0] = 2, g.owner[0][0] = 5, g.devices[0][0] = kDevKeyboard;
  g.users[0][3] = 2, g.owner[0][3] = 5, g.devices[0][3] = kDevPadFirst + 1;
  g.users[1][1] = 4, g.owner[1][1] = 9, g.devices[1][1] = kDevMouse;  // another machine's
  g.users[1][4] = 77, g.owner[1][4] = 5, g.devices[1][4] = kDevPadFirst + 3;  // absent pad, no record
  CTRLInit();
  ASSERT_EQ(CTRLUserCount(), 3);
  const CtrlUser k = CTRLUser(0), p = CTRLUser(1), m = CTRLUser(2);
  EXPECT_EQ(k.side, 0);
  EXPECT_EQ(k.slot, 0);
  EXPECT_EQ(k.device, kDevKeyboard);
  // A keyboard user takes the record's keys: entry 0 is 0x10 and entry 14 is 0x10 + 14 = 0x1E.
  EXPECT_EQ(k.keymap[0], 0x10);
  EXPECT_EQ(k.keymap[14], 0x1E);
  EXPECT_EQ(p.slot, 3);
  EXPECT_EQ(p.device, kDevPadFirst + 1);
  EXPECT_EQ(p.keymap[4], 0x204);  // the pad map
  // The absent pad fell back to the mouse; user 77 is not in the log and
  // reads as user 1 (the default maps).
  EXPECT_EQ(m.side, 1);
  EXPECT_EQ(m.slot, 4);
  EXPECT_EQ(m.device, kDevMouse);
  // A mouse user takes the first button list, where a pad user takes the second and a keyboard
  // user the keys. The wrong list would pass the count but fail here.
  for (int i = 0; i < kULAssignments; ++i) EXPECT_EQ(m.keymap[static_cast<size_t>(i)], kULDefaultButtons[i]) << i;
  // The device finally chosen is written back to the game block, not just kept in the user.
  EXPECT_EQ(g.devices[1][4], kDevMouse);

  // The map is indexed by side * 6 + slot, so away slot 4 is entry 10 and holds user 2, while away
  // slot 1 is entry 7 and is marked remote.
  EXPECT_EQ(CTRLSlotMap(0), 0);
  EXPECT_EQ(CTRLSlotMap(3), 1);
  EXPECT_EQ(CTRLSlotMap(7), kSlotRemote);
  EXPECT_EQ(CTRLSlotMap(10), 2);
  for (int s : {1, 2, 4, 5, 6, 8, 9, 11}) EXPECT_EQ(CTRLSlotMap(s), kSlotEmpty) << s;
}

// No ULCreate runs here and the user directory is the test's own, so there is no record to read
// and the keyboard user must still end up with a full key map.
TEST_F(DeviceSetupTest, WithoutALogTheDefaultMapsAreUsed) {
  db::ConstructedGame& g = block->game;
  g.localMachine = 1;
  g.users[1][2] = 3, g.owner[1][2] = 1, g.devices[1][2] = kDevKeyboard;
  CTRLInit();
  ASSERT_EQ(CTRLUserCount(), 1);
  for (int i = 0; i < kULAssignments; ++i) EXPECT_EQ(CTRLUser(0).keymap[static_cast<size_t>(i)], kULDefaultKeys[i]);
  EXPECT_EQ(CTRLSlotMap(8), 0);
}

// ---- the keyboard reader ------------------------------------------------------------

std::array<bool, 512> held{};
// The mask keeps any scan code inside the 512 entries. The helper press() indexes without it, so
// tests must pass codes below 512.
int keyscripted(int scan) { return held[static_cast<size_t>(scan & 511)] ? 1 : 0; }
uint16_t readnone(int, const CtrlUser&) { return 0; }
void pollnone() {}
int nopads() { return 0; }

class KeyboardReaderTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    held.fill(false);
    // The device functions are replaced before CTRLInit and the first read, so real keys and pads
    // can't affect a test.
    ctrldevices = CtrlDeviceOps{readnone, pollnone, nopads, keyscripted};
    CTRLInit();
    // The user sits on side 1, so its commands land in event queue 1 and in the away half of a
    // popped event.
    user = CTRLAddUser(1, 2, kDevKeyboard);
    CTRLSetUserKeys(user, kULDefaultKeys);
  }
  // One sample, the engine's tick counter moved on by `ticks` first.
  uint16_t read(int ticks = 4) {
    // Time moves before the sample, so a press or release counts as happening at the new tick. The
    // default of 4 lies inside the ten-tick double-tap window, and tests that need a clean press
    // pass more.
    timerticks.fetch_add(ticks);
    return CTRLReadKeyboard(user, CTRLUser(user));
  }
  void press(uint16_t scan, bool down = true) { held[scan] = down; }
  int user = -1;
};

// The default keys: arrows, Space, C, X, Z.
constexpr uint16_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kSpace = 0x39, kC = 0x2E,
                   kX = 0x2D, kZ = 0x2C;

TEST_F(KeyboardReaderTest, MappedKeysGiveTheirBits) {
  struct Case {
    uint16_t scan;
    uint16_t bit;
  };
  // Each key is pressed alone and then released. The steps of 100 ticks keep the double-tap bit
  // out of the result.
  for (const Case c : {Case{kUp, kCtrlUp}, Case{kDown, kCtrlDown}, Case{kLeft, kCtrlLeft},
                       Case{kRight, kCtrlRight}, Case{kSpace, kCtrlButton5}, Case{kC, kCtrlButton4},
                       Case{kX, kCtrlButton6}, Case{kZ, kCtrlButton7}}) {
    press(c.scan);
    EXPECT_EQ(read(100), c.bit) << std::hex << c.scan;
    press(c.scan, false);
    EXPECT_EQ(read(100), 0);
  }
  // Slot 14 (bit 8) once mapped.
  std::array<uint16_t, 15> keys;
  // The defaults are copied because CTRLSetUserKeys takes a whole map, while only slot 14 is to
  // differ.
  std::copy(kULDefaultKeys, kULDefaultKeys + 15, keys.begin());
  keys[14] = 0x1E;
  CTRLSetUserKeys(user, keys.data());
  press(0x1E);
  press(kUp);
  press(kRight);
  EXPECT_EQ(read(100), kCtrlButton8 | kCtrlUp | kCtrlRight);
}

TEST_F(KeyboardReaderTest, OppositeDirectionsCancel) {
  // The axes cancel separately: up and down together give nothing while left still counts. Adding
  // right empties the other axis too, and letting go of down brings up back at once.
  press(kUp), press(kDown), press(kLeft);
  EXPECT_EQ(read(), kCtrlLeft);
  press(kRight);
  EXPECT_EQ(read(), 0);
  press(kDown, false);
  EXPECT_EQ(read(), kCtrlUp);
}

TEST_F(KeyboardReaderTest, ADirectionPressedAgainWithinTenTicksIsADoubleTap) {
  press(kRight);
  EXPECT_EQ(read(), kCtrlRight);
  press(kRight, false);
  EXPECT_EQ(read(), 0);  // released at this tick
  press(kRight);
  // The release was seen at the read before, so this press comes exactly ten ticks later, the last
  // tick that still counts.
  EXPECT_EQ(read(10), kCtrlRight | kCtrlDoubleTap);
  EXPECT_EQ(read(40), kCtrlRight | kCtrlDoubleTap) << "held for the rest of the press";
  press(kRight, false);
  EXPECT_EQ(read(), 0);
  press(kRight);
  EXPECT_EQ(read(11), kCtrlRight) << "eleven ticks is too late";
  // Another direction's release does not count.
  press(kRight, false);
  EXPECT_EQ(read(), 0);
  press(kUp);
  // Four ticks after the release of right is well inside the window, yet up gives no double tap,
  // because each direction keeps its own release time.
  EXPECT_EQ(read(4), kCtrlUp);
}

TEST_F(KeyboardReaderTest, ACommandKeyPushesOnceUntilUpForFourSamples) {
  std::array<uint16_t, 15> keys;
  std::copy(kULDefaultKeys, kULDefaultKeys + 15, keys.begin());
  // Slots 8 to 12 of the key map hold the commands, in the order of the table below, and give no
  // bits in the input word.
  keys[8] = 0x22, keys[9] = 0x26, keys[10] = 0x2F, keys[11] = 0x19, keys[12] = 0x13;
  CTRLSetUserKeys(user, keys.data());
  // Each command key and its command, for the away side.
  const std::array<std::pair<uint16_t, int>, 5> table = {
      {{0x22, kCmdGoaliePull}, {0x26, kCmdLinePopup}, {0x2F, kCmdCoachPopup}, {0x19, kCmdPause}, {0x13, kCmdReplay}}};
  for (const auto& [scan, command] : table) {
    press(scan);
    read();
    int home = 0, away = 0;
    const uint16_t w = CTRLPopEvent(&home, &away);
    EXPECT_EQ(TickAwayCommand(w), command);
    EXPECT_EQ(away, user);
    press(scan, false);
    // Four samples with the key up free its latch, so that the next round starts fresh.
    for (int i = 0; i < 4; ++i) read();
  }
  press(0x22);
  for (int i = 0; i < 5; ++i) read();  // held: one push
  EXPECT_EQ(CTRLQueuedEvents(1), 1);
  press(0x22, false);
  // Three samples up are one too few: the next press is taken as the same one and the queue stays
  // at one event. Only after four does a press push the second.
  for (int i = 0; i < 3; ++i) read();
  press(0x22);
  read();  // up for only three samples: latched still
  EXPECT_EQ(CTRLQueuedEvents(1), 1);
  press(0x22, false);
  for (int i = 0; i < 4; ++i) read();
  press(0x22);
  read();
  EXPECT_EQ(CTRLQueuedEvents(1), 2);
  EXPECT_EQ(CTRLQueuedEvents(0), 0);
}

// ---- joysticks ----------------------------------------------------------------------

class JoystickTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    JOYReset();
    plat::headless_joystick_clear();
  }
  void TearDown() override {
    JOYReset();
    plat::headless_joystick_clear();
    PlayTest::TearDown();
  }
};

TEST_F(JoystickTest, FiveReportedGiveFourInAFourHundredByteBlock) {
  // The fifth pad is left out of the count, and asking for its state gives null instead of reading
  // past the last record.
  plugjoysticks(5);
  ASSERT_EQ(JOYSetup(0), 4);
  EXPECT_EQ(JOYCount(), 4);
  const void* block = JOYState(0);
  EXPECT_EQ(blocksize(block), 400);
  EXPECT_EQ(std::string(blockname(findblock(block))), "JSTICKS");
  // The states come first, four of 56 bytes each, so the calibrations begin at byte 224 and have
  // the remaining 176 bytes of the 400.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(JOYCalibration(0)) - reinterpret_cast<const uint8_t*>(block), 4 * 56);
  EXPECT_EQ(JOYState(4), nullptr);
  const JoyState& s = *JOYState(3);
  // The button count is stored from bit 2 up, beside the usable flag: four buttons add 4 << 2 =
  // 16.
  EXPECT_EQ(s.flags, kJoyUsable | (4 << 2));
  EXPECT_STREQ(s.name, "pad 3");
  const JoyCalibration& c = *JOYCalibration(3);
  // The mask has one bit for each reported button, so four give 0xF. The centre is half of the
  // full range 0xFFFF, and the dead zone a quarter of it, both rounded down.
  EXPECT_EQ(c.buttonmask, 0xF);
  EXPECT_EQ(c.seen, 15);
  EXPECT_EQ(c.xmax, 0xFFFF);
  EXPECT_EQ(c.xcentre, 0x7FFF);
  EXPECT_EQ(c.ydead, 0x3FFF);
  // Later calls give back their argument.
  EXPECT_EQ(JOYSetup(9), 9);
}

TEST_F(JoystickTest, OneButtonOrAMissingAxisIsNeverUsable) {
  plat::headless_joystick_clear();
  plat::JoystickInfo one{"one", 1, 3};
  plat::JoystickInfo noy{"no y", 4, 1};
  plat::JoystickInfo good{"good", 2, 3};
  plat::headless_joystick_set(0, one, {});
  plat::headless_joystick_set(1, noy, {});
  plat::headless_joystick_set(2, good, {});
  // Unusable pads still count and keep their index, so the good pad stays number 2. The mask of
  // present pads leaves them out, hence 0b100.
  ASSERT_EQ(JOYSetup(0), 3);
  EXPECT_EQ(JOYState(0)->flags, 0);
  EXPECT_EQ(JOYState(1)->flags, 0);
  EXPECT_EQ(JOYState(2)->flags & kJoyUsable, kJoyUsable);
  EXPECT_EQ(CTRLPadsPresent(), 0b100u);
}

TEST_F(JoystickTest, AxesPointAtAQuarterOfTheRange) {
  plugjoysticks(1);
  ASSERT_EQ(JOYSetup(0), 1);
  struct Case {
    uint32_t x, y;
    uint16_t want;
  };
  for (const Case c : {Case{16383, 32768, kJoyLeft}, Case{16384, 32768, 0}, Case{49151, 32768, kJoyRight},
                       Case{49150, 32768, 0}, Case{32768, 16383, kJoyUp}, Case{32768, 49150, 0},
                       Case{32768, 49151, kJoyDown}, Case{0, 65535, kJoyLeft | kJoyDown}}) {
    // The raw axes are written straight into the calibration record and decoded without a poll,
    // which allows exact values on both sides of each limit. Left starts at 16383 and right at
    // 49151, while one step nearer the centre gives nothing.
    JOYCalibration(0)->lastx = static_cast<int32_t>(c.x);
    JOYCalibration(0)->lasty = static_cast<int32_t>(c.y);
    JOYDecode(0, 0);
    EXPECT_EQ(JOYState(0)->state, c.want) << c.x << "," << c.y;
  }
  // Buttons beyond the reported ones are masked off.
  JOYCalibration(0)->lastx = JOYCalibration(0)->lasty = 32768;
  // Four buttons give the mask 0xF, so 0x35 is cut to 0x05. Button bits start at bit 4 of the
  // state, which makes it 0x50.
  JOYDecode(0, 0x35);
  EXPECT_EQ(JOYState(0)->state, 0x50);
}

TEST_F(JoystickTest, APolledPadIsDecodedAndAFailedPollClearsIt) {
  plugjoysticks(2);
  ASSERT_EQ(JOYSetup(0), 2);
  plat::JoystickState left;
  left.axis[0] = 0;
  left.buttons = 0b10;
  plat::headless_joystick_set(1, plat::JoystickInfo{"pad 1", 4, 3}, left);
  JOYPoll();
  EXPECT_EQ(JOYState(1)->state, kJoyLeft | 0x20);
  EXPECT_EQ(JOYState(0)->state, 0);
  // A failed poll takes away the usable flag as well as the state. Later polls skip the pad, so
  // plugging it in again changes nothing until the joysticks are reset.
  plat::headless_joystick_unplug(1);
  JOYPoll();
  EXPECT_EQ(JOYState(1)->flags & kJoyUsable, 0);
  EXPECT_EQ(JOYState(1)->state, 0) << "a stuck direction would keep steering";
  plat::headless_joystick_set(1, plat::JoystickInfo{"pad 1", 4, 3}, left);
  JOYPoll();
  EXPECT_EQ(JOYState(1)->state, 0) << "not polled again in this run";
}

TEST_F(JoystickTest, LongNamesAreCut) {
  plat::headless_joystick_clear();
  plat::headless_joystick_set(0, plat::JoystickInfo{std::string(200, 'n'), 2, 3}, {});
  ASSERT_EQ(JOYSetup(0), 1);
  // The cut name must still end in a zero byte, since the string is built by reading up to it.
  EXPECT_EQ(std::string(JOYState(0)->name), std::string(49, 'n'));
}

TEST_F(JoystickTest, ThePadReaderTakesDirectionsButtonsAndCommands) {
  plugjoysticks(1, 12);
  ASSERT_EQ(JOYSetup(0), 1);
  ctrldevices = ctrlrealdevices;
  CTRLInit();
  const int user = CTRLAddUser(0, 1, kDevPadFirst);
  CTRLSetUserKeys(user, kULDefaultButtons2);
  // The test writes the decoded state itself, so the reader is checked without axes, calibration
  // or polling. Button n is bit 4 + n.
  JoyState& s = *JOYState(0);
  s.state = kJoyUp | kJoyLeft | 0x10 | 0x40;  // button 0 (slot 4), button 2 (slot 6)
  EXPECT_EQ(CTRLReadDevice(user, CTRLUser(user)), kCtrlUp | kCtrlLeft | kCtrlButton5 | kCtrlButton6);
  s.state = 0x20;  // button 1: slot 5
  // This read has no direction held, so it also marks the release of up. The next press, 12 ticks
  // later, is the last that counts for a pad, against ten ticks on the keyboard.
  EXPECT_EQ(CTRLReadDevice(user, CTRLUser(user)), kCtrlButton4);
  // Up again inside 12 ticks: a double tap.
  timerticks.fetch_add(12);
  s.state = kJoyUp;
  EXPECT_EQ(CTRLReadDevice(user, CTRLUser(user)), kCtrlUp | kCtrlDoubleTap);
  // Button 10 (0x4000, slot 8) pulls the goalie, once.
  s.state = 0x4000;
  // The button is held over two reads, but only one event may come of it: the queue is empty after
  // a single pop.
  CTRLReadDevice(user, CTRLUser(user));
  CTRLReadDevice(user, CTRLUser(user));
  int home = 0, away = 0;
  EXPECT_EQ(TickHomeCommand(CTRLPopEvent(&home, &away)), kCmdGoaliePull);
  EXPECT_EQ(CTRLQueuedEvents(0), 0);
}

}  // namespace
