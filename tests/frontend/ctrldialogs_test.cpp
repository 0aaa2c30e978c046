// The controller select screen's user choices and profiles over a real
// user log, the mouse dialog's answer, and the choices and ready packets
// machines exchange (hostile bodies refused).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "fixtures/temp_dir.h"
#include "frontend/ctrldialogs.h"
#include "gui/gui_fixture.h"
#include "platform/files.h"
#include "shell/config.h"

namespace {

// Runs the profile calls against a real log in a temporary directory. A slot's state is split: s_
// holds the list position, label and device claims, while g_ holds the record number, device and
// owning machine. The tests check both sides because a call that updates only one leaves them
// disagreeing.
class CSProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::pointsettingsat(tmp_.path());
    std::filesystem::create_directories(tmp_.path() / "game" / "USER");
    log_ = tmp_.path() / "game" / "USER" / "USER.LOG";
    ASSERT_GT(initmemman(64, 1 << 20, 0), 0);
    g_.localMachine = 1;
    for (int32_t k = 0; k < kCSSlots; ++k) CSClearSlot(s_, g_, k);
    // With every joystick marked present, the tests can claim devices 2 and up without hardware.
    for (bool& p : s_.joystickPresent) p = true;
    CSResetDevices(s_);
    ASSERT_EQ(CSReadUserList(s_, g_), 1);  // the default log: one listed profile
  }
  void TearDown() override {
    restorememman();
    plat::files_reset();
    CFGSetDefaults(gSettings);
  }
  int32_t add(const char* name) {
    int32_t position = -1;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this helper
    // returns an int32_t. After a failure the position stays -1.
    EXPECT_EQ(CSNewProfile(s_, g_, name, &position), 0) << name;
    return position;
  }
  // Puts list position p into slot k on device d, as a press would.
  void take(int32_t k, int32_t p, uint8_t d) {
    // The claim comes first, so a refused device leaves the slot untouched. The steps after it
    // must all be done together, or the list position, game block and used count would no longer
    // match.
    ASSERT_EQ(CSClaimDevice(s_, d, k), d);
    s_.listIndex[k] = p;
    // The game block stores the record number and not the list position. Positions shift when a
    // profile is deleted, but the number stays with its record.
    g_.users[CSSide(k)][CSSideIndex(k)] = static_cast<int16_t>(s_.users[static_cast<size_t>(p)].number);
    g_.devices[CSSide(k)][CSSideIndex(k)] = d;
    g_.owner[CSSide(k)][CSSideIndex(k)] = 1;
    ++s_.used;
  }
  int16_t user(int32_t k) const { return g_.users[CSSide(k)][CSSideIndex(k)]; }
  std::vector<uint8_t> logbytes() const {
    std::ifstream in(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testutil::TempDir tmp_;
  std::filesystem::path log_;
  CSState s_;
  db::ConstructedGame g_{};
};

TEST_F(CSProfiles, ChoosingAUserHeldElsewhereClearsThatSlot) {
  const int32_t anna = add("Anna");
  take(0, 0, CS_DEV_KEYBOARD);
  take(6, anna, CS_DEV_MOUSE);
  // Slot 0 keeps its device and takes Anna, while slot 6 loses user, device and claim, since a
  // user can sit in one slot only. The used count falls from 2 to 1.
  CSUserChosen(s_, g_, 0, anna);
  EXPECT_EQ(s_.listIndex[0], anna);
  EXPECT_EQ(user(0), static_cast<int16_t>(s_.users[static_cast<size_t>(anna)].number));
  EXPECT_EQ(g_.devices[0][0], CS_DEV_KEYBOARD);
  EXPECT_STREQ(s_.labels[0], "Anna");
  EXPECT_EQ(s_.listIndex[6], CS_EMPTY);
  EXPECT_EQ(user(6), 0);
  EXPECT_EQ(s_.devices[CS_DEV_MOUSE], CS_DEV_FREE);
  EXPECT_EQ(s_.used, 1);
}

TEST_F(CSProfiles, ChoosingTheSlotsOwnUserKeepsIt) {
  const int32_t anna = add("Anna");
  take(3, anna, 2);
  // The search for another holder must pass over the slot itself, or choosing the same user again
  // would free device 2 and empty slot 3.
  CSUserChosen(s_, g_, 3, anna);
  EXPECT_EQ(s_.listIndex[3], anna);
  EXPECT_EQ(s_.devices[2], 3);
  EXPECT_EQ(s_.used, 1);
}

TEST_F(CSProfiles, TheNoUserRowEmptiesTheSlot) {
  take(2, 0, 3);
  CSUserChosen(s_, g_, 2, CS_ROW_NO_USER);
  EXPECT_EQ(s_.listIndex[2], CS_EMPTY);
  EXPECT_EQ(s_.devices[3], CS_DEV_FREE);
  EXPECT_EQ(s_.used, 0);
}

TEST_F(CSProfiles, DeletingTheCurrentSlotsUserFallsBackToEntryZero) {
  const int32_t anna = add("Anna");
  const int32_t bert = add("Bert");
  const int32_t cleo = add("Cleo");
  take(0, bert, CS_DEV_KEYBOARD);
  take(7, cleo, CS_DEV_MOUSE);
  // Kept before the delete, because the number identifies Cleo after her list position has
  // changed.
  const int16_t cleonumber = user(7);
  // The third argument is the current slot. If its user is deleted it falls back to entry 0 and
  // keeps its device, whereas any other slot holding the deleted user is emptied.
  ASSERT_EQ(CSDeleteProfile(s_, g_, 0, bert), 0);
  EXPECT_EQ(s_.users.size(), 3u);
  EXPECT_EQ(s_.listIndex[0], 0);
  EXPECT_EQ(user(0), static_cast<int16_t>(s_.users[0].number));
  EXPECT_EQ(g_.devices[0][0], CS_DEV_KEYBOARD);
  // Cleo moved up one place in the list; her slot follows her.
  EXPECT_EQ(user(7), cleonumber);
  // The stored position has to be corrected after the delete: with Cleo at position 3 and Bert
  // removed from 2, slot 7 must now say 2.
  EXPECT_EQ(s_.listIndex[7], cleo - 1);
  EXPECT_STREQ(s_.labels[7], "Cleo");
  (void)anna;
}

TEST_F(CSProfiles, DeletingAnotherSlotsUserEmptiesThatSlot) {
  const int32_t anna = add("Anna");
  take(0, 0, CS_DEV_KEYBOARD);
  take(6, anna, 2);
  ASSERT_EQ(CSDeleteProfile(s_, g_, 0, anna), 0);
  EXPECT_EQ(s_.listIndex[6], CS_EMPTY);
  EXPECT_EQ(s_.devices[2], CS_DEV_FREE);
  EXPECT_EQ(s_.listIndex[0], 0);
  EXPECT_EQ(s_.used, 1);
}

TEST_F(CSProfiles, EntryZeroIsProtected) {
  const std::vector<uint8_t> before = logbytes();
  EXPECT_EQ(CSDeleteProfile(s_, g_, 0, 0), CS_TEXT_NO_DELETE);
  EXPECT_EQ(CSRenameProfile(s_, 0, "Other"), CS_TEXT_NO_RENAME);
  // Position 5 is past the end of a list of one and gives -1, unlike the protected entry, which
  // gives a text code.
  EXPECT_EQ(CSDeleteProfile(s_, g_, 0, 5), -1);
  EXPECT_EQ(logbytes(), before);
}

TEST_F(CSProfiles, ABlankNameCreatesNothing) {
  const std::vector<uint8_t> before = logbytes();
  // 99 is a marker: a refused name must leave the caller's position as it was.
  int32_t position = 99;
  EXPECT_EQ(CSNewProfile(s_, g_, "   ", &position), -1);
  EXPECT_EQ(CSNewProfile(s_, g_, "", &position), -1);
  EXPECT_EQ(position, 99);
  EXPECT_EQ(s_.users.size(), 1u);
  EXPECT_EQ(logbytes(), before);
  const int32_t anna = add("Anna");
  EXPECT_EQ(CSRenameProfile(s_, anna, "  "), -1);
  EXPECT_STREQ(s_.users[static_cast<size_t>(anna)].name, "Anna");
}

TEST_F(CSProfiles, TheThirtyFirstProfileIsRefused) {
  // The default log already lists one profile, so 29 additions reach the limit of 30.
  for (int32_t i = 1; i < kCSMaxProfiles; ++i) add(("P" + std::to_string(i)).c_str());
  ASSERT_EQ(s_.users.size(), 30u);
  const std::vector<uint8_t> before = logbytes();
  EXPECT_EQ(CSNewProfile(s_, g_, "Thirty-one", nullptr), CS_TEXT_PROFILE_LIMIT);
  EXPECT_EQ(s_.users.size(), 30u);
  EXPECT_EQ(logbytes(), before);
}

TEST_F(CSProfiles, ANewProfileHoldsTheDefaultTablesAndARenameKeepsThem) {
  const int32_t p = add("A name much longer than fifteen");
  const uint32_t number = s_.users[static_cast<size_t>(p)].number;
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(number, &r), nullptr);
  // The name is cut to its first 15 characters.
  EXPECT_STREQ(r.name, "A name much lon");
  const uint16_t keys[15] = {72, 80, 75, 77, 57, 46, 45, 44, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const uint16_t buttons[15] = {0, 0, 0, 0, 1, 2, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  // Pad masks for slots 4..13, in button order 1 2 3 4 11 7 5 10 9 8. Button 11, for example, is
  // bit 14, or 0x4000.
  const uint16_t masks[15] = {0, 0, 0, 0, 0x10, 0x20, 0x40, 0x80, 0x4000, 0x400, 0x100, 0x2000, 0x1000, 0x800, 0};
  EXPECT_EQ(std::memcmp(r.keys, keys, sizeof keys), 0);
  EXPECT_EQ(std::memcmp(r.buttons, buttons, sizeof buttons), 0);
  EXPECT_EQ(std::memcmp(r.buttons2, masks, sizeof masks), 0);
  // Differs from the default 57, so a rename that rebuilt the record instead of changing only its
  // name would show up below.
  r.keys[4] = 30;
  ASSERT_EQ(ULWriteEntry(&r), 0);
  ASSERT_EQ(CSRenameProfile(s_, p, "Dora"), 0);
  UserLogRecord after{};
  ASSERT_NE(ULReadEntry(number, &after), nullptr);
  EXPECT_STREQ(after.name, "Dora");
  EXPECT_EQ(after.keys[4], 30);
  EXPECT_STREQ(s_.users[static_cast<size_t>(p)].name, "Dora");
}

TEST_F(CSProfiles, ANetworkDropSendsOnce) {
  // Static so that the lambda can count without a capture, and set to 0 again on the next line
  // because the value outlives one run of the test.
  static int32_t sends = 0;
  sends = 0;
  s_.network = true;
  s_.sendPending = true;
  s_.send = [](const db::ConstructedGame&) { ++sends; };
  const int32_t anna = add("Anna");
  take(1, anna, 2);
  // No slot holds this record number, so nothing is dropped and nothing is sent, although a send
  // is pending.
  EXPECT_EQ(CSDropUser(s_, g_, 12345), 0);
  EXPECT_EQ(sends, 0);
  EXPECT_EQ(CSDropUser(s_, g_, user(1)), 1);
  EXPECT_EQ(sends, 1);
  // The drop's own send also settles the pending one, so the same choices do not go out twice.
  EXPECT_FALSE(s_.sendPending);
}

TEST_F(CSProfiles, AnEmptiedLogEmptiesTheSlots) {
  take(0, 0, CS_DEV_KEYBOARD);
  std::filesystem::remove(log_);
  // The file exists but is no log. The read then lists no users, and slot 0 must give up its user
  // and device, as its list position would point into an empty list.
  std::ofstream(log_, std::ios::binary) << "not a user log";
  EXPECT_EQ(CSReadUserList(s_, g_), 0);
  EXPECT_EQ(s_.listIndex[0], CS_EMPTY);
  EXPECT_EQ(s_.devices[CS_DEV_KEYBOARD], CS_DEV_FREE);
  EXPECT_EQ(s_.used, 0);
}

// ---- the mouse dialog ----------------------------------------------------------------------

TEST(CSMouse, SwapStateAndAnswer) {
  UserLogRecord r{};
  r.buttons[5] = 2;
  r.buttons[4] = 1;
  // State 0 is button slot 4 holding 1 and slot 5 holding 2; state 1 is the reverse.
  EXPECT_EQ(CSMouseSwapState(r), 0);
  CSMouseApply(&r, 0);  // accepted without a swap: still 2 and 1
  EXPECT_EQ(r.buttons[5], 2);
  EXPECT_EQ(r.buttons[4], 1);
  CSMouseApply(&r, 1);
  EXPECT_EQ(r.buttons[5], 1);
  EXPECT_EQ(r.buttons[4], 2);
  EXPECT_EQ(CSMouseSwapState(r), 1);
}

// ---- the choices packet ------------------------------------------------------------------

db::ConstructedGame sample() {
  db::ConstructedGame g{};
  g.localMachine = 3;
  g.users[0][1] = 0x105;  // the low byte travels
  g.devices[0][1] = 4;
  g.owner[0][1] = 3;
  g.users[1][5] = 2;
  g.devices[1][5] = 1;
  // Slot 11 is the last slot and 13 the highest machine number a packet may carry, so the sample
  // covers both upper limits.
  g.owner[1][5] = 13;
  // 0x40 stands for the rule bits that are not part of the packet. The receiver must keep its own.
  g.rules = CS_RULE_ROAD_GOALIE | 0x40;
  return g;
}

TEST(CSChoices, BuiltAtTheirOffsets) {
  const CSChoicesPacket p = CSBuildChoices(sample());
  // The body is 40 bytes: the machine number in two bytes, low byte first, then twelve bytes each
  // of users, devices and owners, then the home and road goalie flags. A slot is side * 6 + index,
  // so users[1][5] lands at 2 + 11.
  uint8_t body[40];
  std::memcpy(body, &p, sizeof body);
  EXPECT_EQ(body[0], 3);
  EXPECT_EQ(body[1], 0);
  EXPECT_EQ(body[2 + 1], 0x05);
  EXPECT_EQ(body[14 + 1], 4);
  EXPECT_EQ(body[26 + 1], 3);
  EXPECT_EQ(body[2 + 11], 2);
  EXPECT_EQ(body[14 + 11], 1);
  EXPECT_EQ(body[26 + 11], 13);
  EXPECT_EQ(body[38], 0);
  EXPECT_EQ(body[39], 1);
}

struct HostileCase {
  const char* name;
  size_t offset;  // byte changed (ignored when size differs)
  uint8_t value;
  size_t size;
};

class CSHostileChoices : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CSHostileChoices, Refused) {
  const HostileCase& c = GetParam();
  const CSChoicesPacket good = CSBuildChoices(sample());
  // Larger than any size in the table, so the 41-byte case still points at memory the test owns.
  std::vector<uint8_t> body(48, 0);
  std::memcpy(body.data(), &good, sizeof good);
  // Only rows with the right size change a byte; the short and long rows must fail on length
  // alone.
  if (c.size == sizeof good) body[c.offset] = c.value;
  CSChoicesPacket out{};
  out.machine = 77;
  EXPECT_EQ(CSParseChoices(body.data(), c.size, &out), -1);
  EXPECT_EQ(out.machine, 77);  // nothing stored
}

// The rows sit just outside the limits: machine 0 and 14, device 6, owner 0 and 14, goalie 2. A 1
// in the machine's high byte makes 3 into 259. Slot 0 is empty in the sample, so a device or owner
// there contradicts its missing user.
INSTANTIATE_TEST_SUITE_P(
    Table, CSHostileChoices,
    ::testing::Values(HostileCase{"Short", 0, 0, 39}, HostileCase{"Long", 0, 0, 41},
                      HostileCase{"MachineZero", 0, 0, 40}, HostileCase{"MachineFourteen", 0, 14, 40},
                      HostileCase{"MachineHighByte", 1, 1, 40}, HostileCase{"DeviceSix", 14 + 1, 6, 40},
                      HostileCase{"OwnerZero", 26 + 1, 0, 40}, HostileCase{"OwnerFourteen", 26 + 11, 14, 40},
                      HostileCase{"EmptySlotWithDevice", 14 + 0, 1, 40},
                      HostileCase{"EmptySlotWithOwner", 26 + 0, 3, 40}, HostileCase{"GoalieTwo", 38, 2, 40}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(CSChoices, RoundTripAndApplyOnlyTheSendersSlots) {
  const CSChoicesPacket built = CSBuildChoices(sample());
  CSChoicesPacket p{};
  ASSERT_EQ(CSParseChoices(reinterpret_cast<const uint8_t*>(&built), sizeof built, &p), 0);
  EXPECT_EQ(std::memcmp(&p, &built, sizeof p), 0);

  // The receiver's block: slot 1 free, slot 11 held by machine 13, slot 4
  // held by the sender until now, slot 2 held by machine 7.
  db::ConstructedGame mine{};
  mine.localMachine = 13;
  mine.users[1][5] = 2;
  mine.devices[1][5] = 1;
  mine.owner[1][5] = 13;
  mine.users[0][4] = 9;
  mine.devices[0][4] = 2;
  mine.owner[0][4] = 3;
  mine.users[0][2] = 6;
  mine.owner[0][2] = 7;
  mine.rules = CS_RULE_HOME_GOALIE | 0x40;
  CSChoicesPacket claim = p;
  claim.user[2] = 4;  // the sender claims machine 7's slot
  claim.owner[2] = 3;
  // The sender may fill free slots and change or release its own. Slot 4 is empty in the packet
  // and belongs to machine 3, so it is released; the claim on slot 2 is ignored because machine 7
  // owns it.
  CSApplyChoices(mine, claim);
  EXPECT_EQ(mine.users[0][1], 5);
  EXPECT_EQ(mine.devices[0][1], 4);
  EXPECT_EQ(mine.owner[0][1], 3);
  EXPECT_EQ(mine.users[0][4], 0);  // released by the sender
  EXPECT_EQ(mine.owner[0][4], 0);
  EXPECT_EQ(mine.users[0][2], 6);  // machine 7 keeps its slot
  EXPECT_EQ(mine.owner[0][2], 7);
  EXPECT_EQ(mine.users[1][5], 2);
  EXPECT_EQ(mine.owner[1][5], 13);
  // The goalie bits are replaced by the sender's, so home gives way to road, and 0x40 stays.
  EXPECT_EQ(mine.rules, CS_RULE_ROAD_GOALIE | 0x40);
}

TEST(CSReady, BodyAndCheck) {
  // Filled with 9 so that a byte CSBuildReady left unwritten would keep a non-zero value.
  uint8_t body[kCSReadySize] = {9, 9, 9, 9};
  CSBuildReady(body);
  EXPECT_EQ(CSParseReady(body, sizeof body), 0);
  // The body is still valid here; the length alone causes the refusal.
  EXPECT_EQ(CSParseReady(body, 3), -1);
  body[2] = 1;
  EXPECT_EQ(CSParseReady(body, sizeof body), -1);
  EXPECT_EQ(CSParseReady(nullptr, 4), -1);
}

}  // namespace
