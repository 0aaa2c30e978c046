// The controller select screen's slot rules: the device table, cycling a
// slot's device, the four-slot limit, the shootout's one controller a side,
// rebuilding the table from stored slots, the manual goalies, and the
// repair of a league game's stored devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "shell/strings.h"

namespace {

// Zero-filling the entry and copying at most size - 1 characters keeps the name terminated even if
// it is cut.
UserLogListEntry entry(uint32_t number, const char* name) {
  UserLogListEntry e{};
  e.number = number;
  std::strncpy(e.name, name, sizeof e.name - 1);
  return e;
}

// A state with three profiles (records 1, 4, 9), the given joysticks and
// every slot empty, over a zeroed game block of machine 1.
struct Rig {
  CSState s;
  db::ConstructedGame g{};
  // Bit j of the mask is joystick j + 1, which is device j + 2 in the table, so 0b0101 plugs in
  // devices 2 and 4. The default has all four present.
  explicit Rig(uint32_t joysticks = 0xF, int32_t mode = FEMODE_EXHIBITION) {
    s.users = {entry(1, "First"), entry(4, "Anna"), entry(9, "Bert")};
    for (int32_t j = 0; j < kSYSJoysticks; ++j) s.joystickPresent[j] = ((joysticks >> j) & 1) != 0;
    s.mode = mode;
    g.localMachine = 1;
    // The slots must be empty before CSAssignJoysticks runs, because it claims a device for each
    // stored local slot. Here it is left with just marking the entries free or absent.
    for (int32_t k = 0; k < kCSSlots; ++k) CSClearSlot(s, g, k);
    CSAssignJoysticks(s, g);
  }
  // Slots run 0..11 across both sides, six a side: slot 8 is side 1, index 2. The game block is
  // indexed by that pair, the screen state by the flat number.
  uint8_t device(int32_t slot) const { return g.devices[CSSide(slot)][CSSideIndex(slot)]; }
  int16_t user(int32_t slot) const { return g.users[CSSide(slot)][CSSideIndex(slot)]; }
  int16_t owner(int32_t slot) const { return g.owner[CSSide(slot)][CSSideIndex(slot)]; }
  // Stores a slot as the screen finds it before CSAssignJoysticks.
  void store(int32_t slot, int32_t position, uint8_t dev) {
    // The position must be a valid index into the user list. The list index holds this position,
    // while the game block holds the record number found there: position 2 is stored as user 9.
    s.listIndex[slot] = position;
    g.users[CSSide(slot)][CSSideIndex(slot)] = static_cast<int16_t>(s.users[position].number);
    g.devices[CSSide(slot)][CSSideIndex(slot)] = dev;
    // The owner equals the rig's localMachine, so the slot counts as this machine's own. The
    // device table is not touched, so a test that needs it in step calls CSAssignJoysticks
    // afterwards.
    g.owner[CSSide(slot)][CSSideIndex(slot)] = 1;
  }
  // The copy is in device order: keyboard, mouse, then joysticks 1 to 4. An entry holds the number
  // of the slot using the device, or one of the two marks below.
  std::vector<int32_t> table() const { return {s.devices, s.devices + kCSDevices}; }
};

constexpr uint8_t F = CS_DEV_FREE;
constexpr uint8_t A = CS_DEV_ABSENT;

// ---- the device table ------------------------------------------------------------

TEST(CSDeviceTable, ResetMarksMissingJoysticksAbsent) {
  Rig r(0b0101);
  EXPECT_EQ(r.table(), (std::vector<int32_t>{F, F, F, A, F, A}));
}

TEST(CSDeviceTable, ClaimTakesTheAskedDeviceOrJoysticksFirst) {
  Rig r(0b0011);
  // The mouse is still free, so slot 7 gets exactly what it asked for.
  EXPECT_EQ(CSClaimDevice(r.s, CS_DEV_MOUSE, 7), CS_DEV_MOUSE);
  // Mouse taken: joystick 1, then 2, then the keyboard; absent ones never.
  EXPECT_EQ(CSClaimDevice(r.s, CS_DEV_MOUSE, 8), 2);
  EXPECT_EQ(CSClaimDevice(r.s, CS_DEV_MOUSE, 9), 3);
  // Device 4 is joystick 3, which is missing, and joysticks 1 and 2 are taken by now, which leaves
  // the keyboard.
  EXPECT_EQ(CSClaimDevice(r.s, 4, 10), CS_DEV_KEYBOARD);
  // A device number beyond the table gives no claim here, as both the keyboard and the mouse and
  // both present joysticks are held.
  EXPECT_EQ(CSClaimDevice(r.s, 200, 11), -1);
  EXPECT_EQ(r.table(), (std::vector<int32_t>{10, 7, 8, 9, A, A}));
}

TEST(CSDeviceTable, ClaimNextIsCyclicWithTheGivenDeviceLast) {
  Rig r(0b0001);  // keyboard, mouse, joystick 1
  EXPECT_EQ(CSClaimNextDevice(r.s, 2, 0), CS_DEV_KEYBOARD);  // after joystick 1 wraps past 3..5
  EXPECT_EQ(CSClaimNextDevice(r.s, CS_DEV_KEYBOARD, 1), CS_DEV_MOUSE);
  EXPECT_EQ(CSClaimNextDevice(r.s, CS_DEV_MOUSE, 2), 2);
  // All three present devices are taken by now, so the answer is -1 and slot 3 holds nothing.
  EXPECT_EQ(CSClaimNextDevice(r.s, -1, 3), -1);
  Rig q(0);
  // After the mouse come only absent joysticks, then the search wraps to the keyboard. The mouse
  // itself is free too, but as the starting device it would be tried last.
  EXPECT_EQ(CSClaimNextDevice(q.s, CS_DEV_MOUSE, 4), CS_DEV_KEYBOARD);
  EXPECT_EQ(CSClaimNextDevice(q.s, -7, 5), CS_DEV_MOUSE);  // not a device: from the keyboard
}

TEST(CSDeviceTable, ReleaseOnlyFreesTheHoldersDevice) {
  Rig r;
  ASSERT_EQ(CSClaimDevice(r.s, CS_DEV_KEYBOARD, 3), CS_DEV_KEYBOARD);
  // Slot 4 does not hold the keyboard, so its release must leave slot 3's claim standing.
  CSReleaseDevice(r.s, CS_DEV_KEYBOARD, 4);
  EXPECT_EQ(r.s.devices[CS_DEV_KEYBOARD], 3);
  CSReleaseDevice(r.s, 77, 3);  // not a device: ignored
  CSReleaseDevice(r.s, CS_DEV_KEYBOARD, 3);
  EXPECT_EQ(r.s.devices[CS_DEV_KEYBOARD], F);
}

// ---- pressing a slot's device button --------------------------------------------------

struct PressCase {
  const char* name;
  uint32_t joysticks;
  int32_t mode;
  std::vector<std::pair<int32_t, uint8_t>> stored;  // slot, device (user list position 1)
  int32_t slot;
  // In the cases below 12 presses the device button, 19 is the second button and 14 is an event
  // that must change nothing.
  int32_t event;
  std::vector<int32_t> table;  // device table after
  int32_t used;
  // The text number that CSDeviceEvent returns, 0 when there is nothing to tell the player.
  int32_t message;
  int32_t slotDevice;  // device of the pressed slot after, -1: slot empty after
};

class CSPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(CSPress, DeviceTableAndMessage) {
  const PressCase& c = GetParam();
  Rig r(c.joysticks, c.mode);
  // The slots are stored first and then assigned, so the table and the used count agree with them
  // before the event arrives.
  for (auto [slot, dev] : c.stored) r.store(slot, 1, dev);
  CSAssignJoysticks(r.s, r.g);
  EXPECT_EQ(CSDeviceEvent(r.s, r.g, c.slot, c.event), c.message);
  EXPECT_EQ(r.table(), c.table);
  EXPECT_EQ(r.s.used, c.used);
  // An emptied or refused slot must have lost both its list position and its user number.
  if (c.slotDevice < 0) {
    EXPECT_EQ(r.s.listIndex[c.slot], CS_EMPTY);
    EXPECT_EQ(r.user(c.slot), 0);
  } else {
    EXPECT_GE(r.s.listIndex[c.slot], 0);
    EXPECT_EQ(r.device(c.slot), c.slotDevice);
    EXPECT_EQ(r.owner(c.slot), 1);
  }
}

// In AllTakenCyclesBackToOwn four slots hold all four present devices. Slot 2 searches on from
// device 2, finds 3, 0 and 1 taken and ends with 2 again, which needs its own device to be
// claimable in that search. FifthSlotRefused fails on the count although two joysticks are free,
// while NoneFreeForEmptySlot has just three slots used and fails for want of a device.
// ShootoutSideHoldsOne is turned down without a message, yet a used shootout slot may still cycle.
INSTANTIATE_TEST_SUITE_P(
    Table, CSPress,
    ::testing::Values(
        PressCase{"EmptySlotTakesKeyboard", 0xF, 0, {}, 3, 12, {3, F, F, F, F, F}, 1, 0, 0},
        PressCase{"EmptySlotSkipsTakenKeyboard", 0xF, 0, {{0, 0}}, 6, 12, {0, 6, F, F, F, F}, 2, 0, 1},
        PressCase{"UsedSlotCyclesOnward", 0b0011, 0, {{0, 1}}, 0, 12, {F, F, 0, F, A, A}, 1, 0, 2},
        PressCase{"UsedSlotWrapsToKeyboard", 0b0001, 0, {{0, 2}}, 0, 12, {0, F, F, A, A, A}, 1, 0, 0},
        PressCase{"AllTakenCyclesBackToOwn", 0b0011, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 2, 12,
                  {0, 1, 2, 3, A, A}, 4, 0, 2},
        PressCase{"FifthSlotRefused", 0xF, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4, 12,
                  {0, 1, 2, 3, F, F}, 4, CS_TEXT_TOO_MANY, -1},
        PressCase{"NoneFreeForEmptySlot", 0b0001, 0, {{0, 0}, {6, 1}, {7, 2}}, 8, 12, {0, 6, 7, A, A, A}, 3,
                  CS_TEXT_NO_DEVICE, -1},
        PressCase{"ShootoutSideHoldsOne", 0xF, FEMODE_SHOOTOUT, {{0, 0}}, 1, 12, {0, F, F, F, F, F}, 1, 0, -1},
        PressCase{"ShootoutOtherSideFree", 0xF, FEMODE_SHOOTOUT, {{0, 0}}, 6, 12, {0, 6, F, F, F, F}, 2, 0, 1},
        PressCase{"ShootoutUsedSlotCycles", 0xF, FEMODE_SHOOTOUT, {{0, 0}}, 0, 12, {F, 0, F, F, F, F}, 1, 0, 1},
        PressCase{"SecondButtonClearsUsed", 0xF, 0, {{0, 0}, {6, 2}}, 6, 19, {0, F, F, F, F, F}, 1, 0, -1},
        PressCase{"SecondButtonOnEmptyDoesNothing", 0xF, 0, {{0, 0}}, 5, 19, {0, F, F, F, F, F}, 1, 0, -1},
        PressCase{"OtherEventsIgnored", 0xF, 0, {{0, 0}}, 0, 14, {0, F, F, F, F, F}, 1, 0, 0}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST(CSPressSlot, EmptySlotTakesListEntryZeroAndItsLabel) {
  Rig r;
  ASSERT_EQ(CSDeviceEvent(r.s, r.g, 8, CS_EV_PRESS), 0);
  EXPECT_EQ(r.s.listIndex[8], 0);
  // This is the record number of list entry 0, not its position.
  EXPECT_EQ(r.user(8), 1);
  EXPECT_STREQ(r.s.labels[8], "First");
}

TEST(CSPressSlot, UsedSlotKeepsItsUserWhileCycling) {
  Rig r;
  // Position 2 is record 9, so a press that fell back to list entry 0 would show up as user 1.
  r.store(2, 2, CS_DEV_KEYBOARD);
  CSAssignJoysticks(r.s, r.g);
  ASSERT_EQ(CSDeviceEvent(r.s, r.g, 2, CS_EV_PRESS), 0);
  EXPECT_EQ(r.s.listIndex[2], 2);
  EXPECT_EQ(r.user(2), 9);
  EXPECT_EQ(r.device(2), CS_DEV_MOUSE);
}

TEST(CSPressSlot, AnotherMachinesSlotIsRefusedUntouched) {
  Rig r;
  // A slot of another machine holds the complement of that machine's number, here ~7 = -8, which
  // cannot be mistaken for a list position.
  r.s.listIndex[4] = ~7;
  r.g.owner[0][4] = 7;
  r.g.users[0][4] = 3;
  EXPECT_EQ(CSDeviceEvent(r.s, r.g, 4, CS_EV_PRESS), CS_TEXT_OTHER_MACHINE);
  // The second button is refused as well, so a player cannot clear a slot that belongs to another
  // machine.
  EXPECT_EQ(CSDeviceEvent(r.s, r.g, 4, CS_EV_SECOND), CS_TEXT_OTHER_MACHINE);
  EXPECT_EQ(r.s.listIndex[4], ~7);
  EXPECT_EQ(r.user(4), 3);
  EXPECT_EQ(r.table(), (std::vector<int32_t>{F, F, F, F, F, F}));
}

TEST(CSPressSlot, EmptyUserListLeavesTheSlotEmpty) {
  Rig r;
  r.s.users.clear();
  // Every device is free here, yet without a profile to put in the slot the press gives the
  // no-device message.
  EXPECT_EQ(CSDeviceEvent(r.s, r.g, 0, CS_EV_PRESS), CS_TEXT_NO_DEVICE);
  EXPECT_EQ(r.s.listIndex[0], CS_EMPTY);
  EXPECT_EQ(r.s.used, 0);
  // The failed press must not leave a device claimed for a slot that stayed empty.
  EXPECT_EQ(r.table(), (std::vector<int32_t>{F, F, F, F, F, F}));
}

TEST(CSPressSlot, NetworkChangesAreFlaggedForSending) {
  Rig r;
  r.s.network = true;
  ASSERT_EQ(CSDeviceEvent(r.s, r.g, 0, CS_EV_PRESS), 0);
  EXPECT_TRUE(r.s.sendPending);
  // The flag is reset by hand so that the next check sees the effect of the goalie choice alone.
  r.s.sendPending = false;
  CSGoalieChosen(r.s, r.g, 1, 1);
  EXPECT_TRUE(r.s.sendPending);
  Rig local;
  ASSERT_EQ(CSDeviceEvent(local.s, local.g, 0, CS_EV_PRESS), 0);
  EXPECT_FALSE(local.s.sendPending);
}

// ---- rebuilding the table from stored slots ----------------------------------------------

TEST(CSAssign, VisitsSidesAlternatelyAndClearsTheFifth) {
  Rig r;
  // Home 0..2 and road 0..1 stored: the visit order home 0, road 0, home 1,
  // road 1, home 2 makes home 2 the fifth.
  r.store(0, 0, 2);
  r.store(1, 1, 3);
  r.store(2, 2, 4);
  r.store(6, 0, 5);
  r.store(7, 1, CS_DEV_KEYBOARD);
  CSAssignJoysticks(r.s, r.g);
  EXPECT_EQ(r.s.used, 4);
  EXPECT_EQ(r.s.listIndex[2], CS_EMPTY);
  EXPECT_EQ(r.user(2), 0);
  // Clearing the fifth slot also resets its stored device, from 4 to 0.
  EXPECT_EQ(r.device(2), 0);
  // Joystick 3 (entry 4) ends up free, as the slot that wanted it was cleared. The other four
  // devices are held by slots 7, 0, 1 and 6.
  EXPECT_EQ(r.table(), (std::vector<int32_t>{7, F, 0, 1, F, 6}));
}

TEST(CSAssign, TwoSlotsWantingOneJoystick) {
  Rig r(0b0011);
  r.store(0, 0, 2);
  r.store(6, 1, 2);   // wants joystick 1 too: gets joystick 2
  r.store(1, 2, 5);   // joystick 4 missing: the first free by the claim order
  // The visit order is 0, 6, 1, whatever order the slots were stored in. Slot 0 takes joystick 1,
  // slot 6 moves to joystick 2, and slot 1 finds both joysticks gone and gets the keyboard.
  CSAssignJoysticks(r.s, r.g);
  EXPECT_EQ(r.device(0), 2);
  EXPECT_EQ(r.device(6), 3);
  EXPECT_EQ(r.device(1), CS_DEV_KEYBOARD);
  EXPECT_EQ(r.table(), (std::vector<int32_t>{1, F, 0, 6, A, A}));
}

TEST(CSAssign, RemoteAndEmptySlotsClaimNothing) {
  Rig r;
  r.s.listIndex[0] = ~3;
  // Device 0 is also the keyboard's number, so a remote slot that was wrongly counted would show
  // as a taken keyboard.
  r.g.devices[0][0] = 0;
  CSAssignJoysticks(r.s, r.g);
  EXPECT_EQ(r.s.used, 0);
  EXPECT_EQ(r.s.listIndex[0], ~3);
  EXPECT_EQ(r.table(), (std::vector<int32_t>{F, F, F, F, F, F}));
}

// ---- labels and users ------------------------------------------------------------------

TEST(CSLabels, NamesEmptyAndRemoteSlots) {
  Rig r;
  r.store(0, 1, 0);
  r.s.listIndex[6] = ~5;
  // Machine 6 has no name set, so its label is the remote text alone, without the colon.
  r.s.listIndex[7] = ~6;
  std::memcpy(r.s.machineNames[5], "Lisa", 5);
  CSBuildLabels(r.s);
  EXPECT_STREQ(r.s.labels[0], "Anna");
  // The expected text is cut to the label size less its terminator, so the check holds whatever
  // the length of the string table's text.
  EXPECT_EQ(std::string(r.s.labels[1]), std::string(STRGet(0, CS_TEXT_EMPTY_SLOT)).substr(0, kCSLabelSize - 1));
  EXPECT_EQ(std::string(r.s.labels[6]), (std::string(STRGet(0, CS_TEXT_REMOTE_LABEL)) + ": Lisa").substr(0, kCSLabelSize - 1));
  EXPECT_EQ(std::string(r.s.labels[7]), std::string(STRGet(0, CS_TEXT_REMOTE_LABEL)).substr(0, kCSLabelSize - 1));
}

TEST(CSLabels, UnterminatedNamesStayInside) {
  Rig r;
  // The whole name field is filled, leaving no terminator. The label must stop at the end of the
  // field, after 16 characters.
  std::memset(r.s.users[1].name, 'x', sizeof r.s.users[1].name);
  r.store(0, 1, 0);
  r.s.listIndex[6] = ~2;
  std::memset(r.s.machineNames[2], 'm', kCSMachineNameSize);
  // The complement gives machine 200, which must not be used as an index into the names. The label
  // falls back to the remote text.
  r.s.listIndex[7] = ~200;  // no such machine
  CSBuildLabels(r.s);
  EXPECT_EQ(std::string(r.s.labels[0]), std::string(16, 'x'));
  EXPECT_NE(std::string(r.s.labels[6]).find(std::string(16, 'm')), std::string::npos);
  EXPECT_EQ(std::string(r.s.labels[7]), std::string(STRGet(0, CS_TEXT_REMOTE_LABEL)).substr(0, kCSLabelSize - 1));
}

TEST(CSUsers, FindAndStoredPositions) {
  Rig r;
  EXPECT_EQ(CSFindUser(r.s, 9), 2);
  EXPECT_EQ(CSFindUser(r.s, 5), -1);
  EXPECT_EQ(CSStoredUserPosition(r.s, 4), 1);
  EXPECT_EQ(CSStoredUserPosition(r.s, 5), 0);  // deleted since: entry 0
  r.s.users.clear();
  // With no profiles there is no entry 0 to fall back on, so the slot has to be empty.
  EXPECT_EQ(CSStoredUserPosition(r.s, 4), CS_EMPTY);
}

// ---- filling from the settings, the league and the network --------------------------------

TEST(CSFill, FromSettingsWithAMissingUser) {
  Rig r;
  db::ExhibSettings e{};
  e.homeTeam = 12;
  e.awayTeam = 30;
  e.users[0][0] = 4;
  e.devices[0][0] = 3;
  // Side 1, index 2 is slot 8. Its user is not in the list, so the slot falls back to list entry
  // 0.
  e.users[1][2] = 77;  // deleted from the user log since
  e.devices[1][2] = 1;
  e.manualGoalie = 0x8000;
  // The home bit is set beforehand to show that filling clears it, and 0x40 stands for rule bits
  // the fill must leave alone.
  r.g.rules = CS_RULE_HOME_GOALIE | 0x40;
  CSFillFromSettings(r.s, r.g, e, false);
  EXPECT_EQ(r.g.homeTeam, 12);
  EXPECT_EQ(r.g.awayTeam, 30);
  EXPECT_EQ(r.g.rules, CS_RULE_ROAD_GOALIE | 0x40);
  EXPECT_EQ(r.s.listIndex[0], 1);
  EXPECT_EQ(r.owner(0), 1);
  EXPECT_EQ(r.s.listIndex[8], 0);
  // The game block is corrected too: it holds record 1 of the fallback entry, not the stored 77.
  EXPECT_EQ(r.user(8), 1);
  EXPECT_EQ(r.s.listIndex[1], CS_EMPTY);
  // With the last argument true, teams 27 and 26 replace the stored 12 and 30.
  CSFillFromSettings(r.s, r.g, e, true);
  EXPECT_EQ(r.g.homeTeam, 27);
  EXPECT_EQ(r.g.awayTeam, 26);
}

TEST(CSFill, FromSettingsWithNoProfilesLeavesSlotsEmpty) {
  Rig r;
  r.s.users.clear();
  db::ExhibSettings e{};
  e.users[0][0] = 1;
  e.devices[0][0] = 0;
  CSFillFromSettings(r.s, r.g, e, false);
  EXPECT_EQ(r.s.listIndex[0], CS_EMPTY);
  EXPECT_EQ(r.user(0), 0);
}

TEST(CSFill, FromLeagueEntries) {
  Rig r;
  db::LeagueHeader h{};
  // The current game names entries of the league table, not teams. Home entry 3 leads to team 14
  // through slotTeam, and its users and devices come from team[3].
  h.currentGame.home = 3;
  h.currentGame.away = 5;
  h.slotTeam[3] = 14;
  h.slotTeam[5] = 21;
  h.team[3].users[1] = 9;
  h.team[3].devices[1] = 4;
  h.team[3].manualGoalie = static_cast<int16_t>(0xC000);
  // All bits below the top two are set, and the road goalie still has to come out as not manual.
  h.team[5].manualGoalie = 0x3FFF;
  CSFillFromLeague(r.s, r.g, h);
  EXPECT_EQ(r.g.homeTeam, 14);
  EXPECT_EQ(r.g.awayTeam, 21);
  EXPECT_EQ(r.g.rules & (CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE), CS_RULE_HOME_GOALIE);
  EXPECT_EQ(r.s.listIndex[1], 2);
  EXPECT_EQ(r.device(1), 4);
  EXPECT_EQ(r.s.listIndex[0], CS_EMPTY);
}

TEST(CSFill, FromLeagueWithSlotsOutsideTheTable) {
  Rig r;
  db::LeagueHeader h{};
  // Neither 27 nor 200 is an entry of the league table, so no stored users may be read and all
  // twelve slots stay empty.
  h.currentGame.home = 27;
  h.currentGame.away = 200;
  CSFillFromLeague(r.s, r.g, h);
  for (int32_t k = 0; k < kCSSlots; ++k) EXPECT_EQ(r.s.listIndex[k], CS_EMPTY) << k;
}

TEST(CSFill, FromNetworkBlock) {
  Rig r;
  r.g.localMachine = 13;
  r.g.users[0][0] = 9;
  r.g.owner[0][0] = 13;
  r.g.users[0][1] = 55;  // not in this machine's list
  r.g.owner[0][1] = 13;
  // User 2 is not in the local list either, but the slot belongs to machine 4. It becomes ~4
  // instead of falling back to entry 0 as slot 1 does.
  r.g.users[1][0] = 2;
  r.g.owner[1][0] = 4;
  CSFillFromNetwork(r.s, r.g);
  EXPECT_EQ(r.s.listIndex[0], 2);
  EXPECT_EQ(r.s.listIndex[1], 0);
  EXPECT_EQ(r.user(1), 1);
  EXPECT_EQ(r.s.listIndex[6], ~4);
  EXPECT_TRUE(CSSlotRemote(r.s, 6));
  EXPECT_EQ(r.s.listIndex[2], CS_EMPTY);
}

// ---- the manual goalies -----------------------------------------------------------------

TEST(CSGoalies, FollowTheSlotsOfEachSide) {
  Rig r;
  r.g.rules = CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE;
  CSAdjustGoalies(r.s, r.g);  // all empty: both cleared and selectable
  EXPECT_EQ(r.g.rules, 0u);
  EXPECT_TRUE(r.s.goalieSelectable[0]);
  // Five local slots and one remote slot fill the home side. With six used, its manual goalie is
  // switched on and can no longer be chosen, while the road side with one slot keeps its choice.
  for (int32_t i = 0; i < 5; ++i) r.s.listIndex[i] = 0;
  r.s.listIndex[5] = ~3;  // another machine's slot counts as used
  r.s.listIndex[6] = 1;
  r.g.rules = CS_RULE_ROAD_GOALIE;
  CSAdjustGoalies(r.s, r.g);
  EXPECT_EQ(r.g.rules, CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE);
  EXPECT_FALSE(r.s.goalieSelectable[0]);
  EXPECT_TRUE(r.s.goalieSelectable[1]);
  // A choice of 0 clears the bit of side 1 and leaves the home side's bit as it was.
  CSGoalieChosen(r.s, r.g, 1, 0);
  EXPECT_EQ(r.g.rules, CS_RULE_HOME_GOALIE);
}

TEST(CSGoalies, SecondButtonOnLastSlotClearsTheSidesChoice) {
  Rig r;
  ASSERT_EQ(CSDeviceEvent(r.s, r.g, 7, CS_EV_PRESS), 0);
  CSGoalieChosen(r.s, r.g, 1, 1);
  // Slot 7 was the road side's one used slot. Emptying it must drop the side's manual goalie as
  // part of the same event.
  ASSERT_EQ(CSDeviceEvent(r.s, r.g, 7, CS_EV_SECOND), 0);
  EXPECT_EQ(r.g.rules & CS_RULE_ROAD_GOALIE, 0u);
}

// ---- storing the choices ---------------------------------------------------------------------

TEST(CSStore, ExhibitionSettingsAndTheirGoalieBits) {
  Rig r;
  r.store(0, 1, 2);
  r.store(11, 2, 1);
  r.g.rules = CS_RULE_ROAD_GOALIE;
  db::ExhibSettings e{};
  e.homeTeam = 5;
  // The result tells where the choices went: 1 for the exhibition settings, 2 for the league
  // entries, 0 for nowhere.
  ASSERT_EQ(CSStoreChoicesTo(r.s, r.g, &e, nullptr), 1);
  EXPECT_EQ(e.users[0][0], 4);
  EXPECT_EQ(e.devices[0][0], 2);
  // Slot 11 is side 1, index 5, and the settings hold record number 9 rather than list position 2.
  EXPECT_EQ(e.users[1][5], 9);
  EXPECT_EQ(e.devices[1][5], 1);
  EXPECT_EQ(e.manualGoalie, 0x8000);
  // Storing writes the slots and the goalie choice but must keep the team already in the settings.
  EXPECT_EQ(e.homeTeam, 5);
  // Read back, the same choices come out.
  Rig back;
  CSFillFromSettings(back.s, back.g, e, false);
  EXPECT_EQ(back.g.rules & (CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE), CS_RULE_ROAD_GOALIE);
  EXPECT_EQ(back.s.listIndex[11], 2);
}

TEST(CSStore, LeagueEntriesRoundTrip) {
  Rig r(0xF, FEMODE_SEASON);
  r.store(2, 1, 3);
  r.store(6, 2, 0);
  r.g.rules = CS_RULE_HOME_GOALIE;
  db::LeagueHeader h{};
  h.currentGame.home = 1;
  h.currentGame.away = 2;
  ASSERT_EQ(CSStoreChoicesTo(r.s, r.g, nullptr, &h), 2);
  EXPECT_EQ(h.team[1].users[2], 4);
  EXPECT_EQ(h.team[1].devices[2], 3);
  // The field is a signed 16-bit number, so 0xC000 would compare as a negative value without the
  // cast.
  EXPECT_EQ(static_cast<uint16_t>(h.team[1].manualGoalie), 0xC000);
  EXPECT_EQ(h.team[2].users[0], 9);
  EXPECT_EQ(h.team[2].manualGoalie, 0);
  Rig back(0xF, FEMODE_SEASON);
  CSFillFromLeague(back.s, back.g, h);
  EXPECT_EQ(back.g.rules & (CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE), CS_RULE_HOME_GOALIE);
  EXPECT_EQ(back.s.listIndex[2], 1);
  EXPECT_EQ(back.s.listIndex[6], 2);
}

TEST(CSStore, AllStarGameGoesToSettingsAndNetworkStoresNothing) {
  Rig r(0xF, FEMODE_SEASON);
  r.store(0, 1, 0);
  db::LeagueHeader h{};
  // Home entry 27 lies outside the league table, so even in season mode the choices go to the
  // exhibition settings.
  h.currentGame.home = 27;
  db::ExhibSettings e{};
  EXPECT_EQ(CSStoreChoicesTo(r.s, r.g, &e, &h), 1);
  EXPECT_EQ(e.users[0][0], 4);
  // The same call in a network game returns 0 and must leave the fresh settings block as it was.
  r.s.network = true;
  db::ExhibSettings untouched{};
  EXPECT_EQ(CSStoreChoicesTo(r.s, r.g, &untouched, &h), 0);
  EXPECT_EQ(untouched.users[0][0], 0);
}

// ---- repairing a league game's devices ------------------------------------------------------

struct ResolveCase {
  const char* name;
  uint32_t joysticks;
  // With flags 1 a team keeps its users; with 0 the computer plays it and its users are removed.
  uint8_t homeFlags, roadFlags;
  std::vector<int32_t> homeDevices;  // six; -1 no user
  std::vector<int32_t> roadDevices;
  std::vector<int32_t> homeAfter;  // -1 no user after
  std::vector<int32_t> roadAfter;
};

class CSResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(CSResolve, Devices) {
  const ResolveCase& c = GetParam();
  db::LeagueHeader h{};
  h.currentGame.home = 4;
  h.currentGame.away = 9;
  h.team[4].flags = c.homeFlags;
  h.team[9].flags = c.roadFlags;
  for (int32_t i = 0; i < 6; ++i) {
    h.team[4].users[i] = c.homeDevices[i] < 0 ? 0 : static_cast<int16_t>(10 + i);
    // A slot without a user starts with device 3, so the reset to 0 is visible. It also must not
    // reserve joystick 2: in SecondWantingJoystickGetsNextJoystick the road user gets that very
    // device.
    h.team[4].devices[i] = static_cast<uint8_t>(c.homeDevices[i] < 0 ? 3 : c.homeDevices[i]);
    h.team[9].users[i] = c.roadDevices[i] < 0 ? 0 : static_cast<int16_t>(20 + i);
    h.team[9].devices[i] = static_cast<uint8_t>(c.roadDevices[i] < 0 ? 3 : c.roadDevices[i]);
  }
  bool present[kSYSJoysticks];
  for (int32_t j = 0; j < kSYSJoysticks; ++j) present[j] = ((c.joysticks >> j) & 1) != 0;
  CSResolveDevicesIn(h, present);
  for (int32_t i = 0; i < 6; ++i) {
    // A slot without a user counts as -1, matching the notation of the case table.
    EXPECT_EQ(h.team[4].users[i] == 0 ? -1 : h.team[4].devices[i], c.homeAfter[i]) << "home " << i;
    EXPECT_EQ(h.team[9].users[i] == 0 ? -1 : h.team[9].devices[i], c.roadAfter[i]) << "road " << i;
    // A slot without a user holds device 0.
    if (h.team[4].users[i] == 0) {
      EXPECT_EQ(h.team[4].devices[i], 0);
    }
    if (h.team[9].users[i] == 0) {
      EXPECT_EQ(h.team[9].devices[i], 0);
    }
  }
}

// Home slots are served before road slots here, unlike the alternating visits of
// CSAssignJoysticks. In ThenTheKeyboardThenTheMouse home 0 keeps joystick 1, home 1 gets the
// keyboard and road 0 the mouse; alternating would swap the last two. In NothingLeftLosesTheUser
// the home pair uses up the keyboard and mouse, so the road user is dropped. A device number such
// as 200 becomes the keyboard even with all joysticks free, whereas a missing joystick is replaced
// by a present one first.
INSTANTIATE_TEST_SUITE_P(
    Table, CSResolve,
    ::testing::Values(
        ResolveCase{"DistinctDevicesKept", 0xF, 1, 1, {0, 2, -1, -1, -1, -1}, {1, 3, -1, -1, -1, -1},
                    {0, 2, -1, -1, -1, -1}, {1, 3, -1, -1, -1, -1}},
        ResolveCase{"SecondWantingJoystickGetsNextJoystick", 0xF, 1, 1, {2, -1, -1, -1, -1, -1},
                    {2, -1, -1, -1, -1, -1}, {2, -1, -1, -1, -1, -1}, {3, -1, -1, -1, -1, -1}},
        ResolveCase{"ThenTheKeyboardThenTheMouse", 0b0001, 1, 1, {2, 2, -1, -1, -1, -1},
                    {2, -1, -1, -1, -1, -1}, {2, 0, -1, -1, -1, -1}, {1, -1, -1, -1, -1, -1}},
        ResolveCase{"NothingLeftLosesTheUser", 0, 1, 1, {0, 0, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1},
                    {0, 1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
        ResolveCase{"MissingJoystickMoves", 0b0010, 1, 1, {2, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
                    {3, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
        ResolveCase{"ComputerTeamLosesItsUsers", 0xF, 0, 1, {0, 1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1},
                    {-1, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1}},
        ResolveCase{"BadDeviceBecomesKeyboard", 0xF, 1, 1, {200, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
                    {0, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST(CSResolveLeague, AllStarSlotsOutsideTheTableAreLeftAlone) {
  db::LeagueHeader h{};
  h.currentGame.home = 27;
  h.currentGame.away = 26;
  // Entry 0 has flags 0, so its user would be removed if an entry outside the table were mistaken
  // for this one.
  h.team[0].users[0] = 5;
  bool present[kSYSJoysticks] = {true, true, true, true};
  CSResolveDevicesIn(h, present);
  EXPECT_EQ(h.team[0].users[0], 5);
}

}  // namespace

// ---- network helpers -----------------------------------------------------------------

// The light picture of a slot: phase - v + 4 for the light values 1..3, no
// light for an empty slot (0) or anything else a peer's block holds.
TEST(CSLights, PictureByPhaseAndValue) {
  struct Case {
    int32_t phase, v, shape;
  };
  // Phase 0 with value 1 gives 0 - 1 + 4 = 3, and phase 1 with value 3 gives 2. Phases other than
  // 0 and 1 show no light, even for a valid value.
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 3}, {1, 1, 4}, {0, 2, 2}, {1, 2, 3},
                        {0, 3, 1}, {1, 3, 2}, {0, 4, 0}, {1, 255, 0}, {2, 1, 0}, {-1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CSLightShape(c.phase, c.v), c.shape) << c.phase << " " << c.v;
}

// A machine plays a side when it owns a used slot of it with a user; a
// slot of another machine or an empty one does not count.
TEST(CSNetwork, PlaysSideOnlyWithAnOwnUsedSlot) {
  CSState s;
  // No Rig is used here, so the slots are emptied by hand before the first question is asked.
  for (int32_t& p : s.listIndex) p = CS_EMPTY;
  db::ConstructedGame g{};
  g.localMachine = 5;
  EXPECT_FALSE(CSPlaysSide(s, g, 0));
  EXPECT_FALSE(CSPlaysSide(s, g, 1));
  // Road slot 2 belongs to machine 7.
  g.users[1][2] = 3;
  g.owner[1][2] = 7;
  // The list index and the owner are set together, as a slot of another machine appears in both.
  s.listIndex[8] = ~7;
  EXPECT_FALSE(CSPlaysSide(s, g, 1));
  // Home slot 4 is this machine's.
  g.users[0][4] = 2;
  g.owner[0][4] = 5;
  s.listIndex[4] = 0;
  EXPECT_TRUE(CSPlaysSide(s, g, 0));
  EXPECT_FALSE(CSPlaysSide(s, g, 1));
  // A side number outside 0..1 answers false.
  EXPECT_FALSE(CSPlaysSide(s, g, 2));
  EXPECT_FALSE(CSPlaysSide(s, g, -1));
}

// The lobby's names are copied terminated: a 16-byte name without its end
// shows 15 characters.
TEST(CSNetwork, MachineNamesAreTerminatedInTheCopy) {
  CSState s;
  char names[kCSMachines][kCSMachineNameSize] = {};
  // All 16 bytes are filled, so the source has no terminator and the copy has to give up its last
  // character for one.
  std::memset(names[13], 'H', kCSMachineNameSize);
  std::strcpy(names[2], "Two");
  CSCopyMachineNames(s, names);
  EXPECT_EQ(std::string(s.machineNames[13]), std::string(15, 'H'));
  EXPECT_EQ(std::string(s.machineNames[2]), "Two");
  EXPECT_EQ(s.machineNames[0][0], '\0');
}
