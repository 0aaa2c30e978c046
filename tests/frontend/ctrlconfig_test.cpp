// The controller configuration model: key capture (modifier precedence, a
// key moving from its old slot, nameless keys refused), pad buttons
// (lowest bit, a pad of six buttons dropping 7..12), the accept check, the
// pressed-button highlight, and the record copy written only on accept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "fixtures/temp_dir.h"
#include "frontend/ctrlconfig.h"
#include "gui/gui_fixture.h"
#include "platform/files.h"
#include "shell/config.h"

namespace {

// Keys 1..99 have names except 95 (a key the game cannot take).
const char* names(int32_t scan) { return scan == 95 ? "" : "name"; }

// One row gives the modifier scan codes held down, the key waiting in the queue and the slot being
// captured. picked 0 means no key was taken, and result is only compared when picked is not 0.
struct CaptureCase {
  const char* name;
  std::vector<int32_t> held;
  int32_t queued;
  int32_t slot;
  int32_t picked;
  std::vector<uint16_t> keysAfter;  // slots 0..7
  int32_t result;
};

class CCCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CCCapture, HeldAndQueuedKeysIntoTheMap) {
  const CaptureCase& c = GetParam();
  bool held[kCCScanCodes] = {};
  for (int32_t k : c.held) held[k] = true;
  // A held modifier wins over the queued key, and the table fixes the order among modifiers: 74
  // beats 29, 42 and a queued 30, 58 beats both shifts, 54 beats 42, and 56 beats 29. A queued
  // code past the table, such as 300, counts as no key.
  const int32_t key = CCPickKey(held, c.queued);
  EXPECT_EQ(key, c.picked);
  uint16_t map[kULAssignments];
  std::memcpy(map, kULDefaultKeys, sizeof map);
  // With no key picked the assignment is skipped, so keysAfter must then equal the defaults.
  if (key != 0) {
    EXPECT_EQ(CCAssignKey(map, c.slot, key, names), c.result);
  }
  EXPECT_EQ(std::vector<uint16_t>(map, map + kCCKeySlots), c.keysAfter);
  // Slots past the keyboard screen hold 0xFFFF in the defaults, and no capture may change them,
  // not even one that moves a key.
  for (int32_t slot = kCCKeySlots; slot < kULAssignments; ++slot) EXPECT_EQ(map[slot], 0xFFFF);
}

// Defaults: 72 80 75 77 57 46 45 44.
INSTANTIATE_TEST_SUITE_P(
    Table, CCCapture,
    ::testing::Values(
        CaptureCase{"QueuedKey", {}, 30, 4, 30, {72, 80, 75, 77, 30, 46, 45, 44}, 0},
        CaptureCase{"NothingYet", {}, 0, 4, 0, {72, 80, 75, 77, 57, 46, 45, 44}, 0},
        CaptureCase{"KeypadMinusFirst", {29, 42, 74}, 30, 5, 74, {72, 80, 75, 77, 57, 74, 45, 44}, 0},
        CaptureCase{"CapsBeforeShifts", {54, 58, 42}, 30, 6, 58, {72, 80, 75, 77, 57, 46, 58, 44}, 0},
        CaptureCase{"RightShiftBeforeLeft", {42, 54}, 0, 6, 54, {72, 80, 75, 77, 57, 46, 54, 44}, 0},
        CaptureCase{"AltBeforeCtrl", {29, 56}, 0, 7, 56, {72, 80, 75, 77, 57, 46, 45, 56}, 0},
        CaptureCase{"CtrlBeforeQueue", {29}, 30, 7, 29, {72, 80, 75, 77, 57, 46, 45, 29}, 0},
        CaptureCase{"UsedKeyMoves", {}, 57, 7, 57, {72, 80, 75, 77, 0, 46, 45, 57}, 0},
        CaptureCase{"DirectionKeyMoves", {}, 72, 1, 72, {0, 72, 75, 77, 57, 46, 45, 44}, 0},
        CaptureCase{"SameSlotAgain", {}, 46, 5, 46, {72, 80, 75, 77, 57, 46, 45, 44}, 0},
        CaptureCase{"NamelessRefused", {}, 95, 4, 95, {72, 80, 75, 77, 57, 46, 45, 44}, CC_TEXT_NO_NAME},
        CaptureCase{"QueueOutsideTable", {}, 300, 4, 0, {72, 80, 75, 77, 57, 46, 45, 44}, 0}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST(CCKeys, SlotsOutsideTheKeyboardScreenAreRefused) {
  uint16_t map[kULAssignments];
  std::memcpy(map, kULDefaultKeys, sizeof map);
  // A slot outside 0..7 gets the same refusal code as a nameless key. The whole map is compared
  // afterwards because a write before the range check would land in slot 8 or in front of the
  // array.
  EXPECT_EQ(CCAssignKey(map, 8, 30, names), CC_TEXT_NO_NAME);
  EXPECT_EQ(CCAssignKey(map, -1, 30, names), CC_TEXT_NO_NAME);
  EXPECT_EQ(std::memcmp(map, kULDefaultKeys, sizeof map), 0);
}

TEST(CCKeys, DefaultsRestoreTheActionKeys) {
  uint16_t map[kULAssignments] = {};
  // A marker outside the eight action keys: CCDefaultKeys fills slots 0..7 only, so the 9 has to
  // survive.
  map[8] = 9;
  CCDefaultKeys(map);
  EXPECT_EQ(std::vector<uint16_t>(map, map + 9), (std::vector<uint16_t>{72, 80, 75, 77, 57, 46, 45, 44, 9}));
}

// ---- the pad ---------------------------------------------------------------------------

TEST(CCPad, MasksAndButtons) {
  // Button n sits at bit n + 3, so 1 gives 0x10 and 12 gives 0x8000. Numbers outside 1..12 give an
  // empty mask.
  EXPECT_EQ(CCPadMask(1), 0x10);
  EXPECT_EQ(CCPadMask(12), 0x8000);
  EXPECT_EQ(CCPadMask(0), 0);
  EXPECT_EQ(CCPadMask(13), 0);
  // CCPadButton wants exactly one button bit: 0x400 is bit 10, hence button 7. CCPadPressed
  // accepts several bits and takes the lowest button.
  EXPECT_EQ(CCPadButton(0x400), 7);
  EXPECT_EQ(CCPadButton(0x30), 0);  // two buttons
  EXPECT_EQ(CCPadButton(0x8), 0);
  EXPECT_EQ(CCPadPressed(0x0F), 0);    // bits below 4 are no buttons
  EXPECT_EQ(CCPadPressed(0x1A0), 2);   // lowest of buttons 2, 4, 5
  EXPECT_EQ(CCPadPressed(0x18000), 12);
}

TEST(CCPad, SixButtonsDropSevenToTwelve) {
  uint16_t map[kULAssignments];
  CCDefaultPad(map, 6);
  // Defaults 1 2 3 4 11 7 5 10 9 8 -: only 1..6 stay.
  EXPECT_EQ(std::vector<uint16_t>(map, map + kULAssignments),
            (std::vector<uint16_t>{0, 0, 0, 0, 0x10, 0x20, 0x40, 0x80, 0, 0, 0x100, 0, 0, 0, 0}));
  // Slots 0..2 hold several bits each and are cleared, while the single bit 8 in slot 3 stays.
  // 0x20 and 0x200 are buttons 2 and 6 and stay. 0x800 and 0x8000 are buttons 8 and 12, which a
  // pad of six lacks. 0xFFFF and 0x30 name more than one button and become 0.
  uint16_t stored[kULAssignments] = {5, 6, 7, 8, 0x800, 0x20, 0xFFFF, 0x30, 0x200, 0x8000, 0, 0, 0, 0, 0};
  CCDecodePad(stored, 6);
  EXPECT_EQ(std::vector<uint16_t>(stored, stored + kULAssignments),
            (std::vector<uint16_t>{0, 0, 0, 8, 0, 0x20, 0, 0, 0x200, 0, 0, 0, 0, 0, 0}));
}

TEST(CCPad, ACapturedButtonMovesFromItsSlot) {
  uint16_t map[kULAssignments];
  CCDefaultPad(map, 12);
  // A button may serve one slot at a time, so assigning it also zeroes the slot that had it. Slot
  // 5 is left without a button until another is captured.
  CCAssignPad(map, 4, 2);  // button 2 was slot 5's
  EXPECT_EQ(map[4], 0x20);
  EXPECT_EQ(map[5], 0);
  CCAssignPad(map, 13, 11);  // slot 8 held button 11
  EXPECT_EQ(map[13], 0x4000);
  EXPECT_EQ(map[8], 0);
  // Both calls are ignored without a return code, so the map is the only evidence: slot 3 stays 0
  // and slot 6 keeps button 3 (0x40).
  CCAssignPad(map, 3, 1);  // not a pad slot
  CCAssignPad(map, 6, 13);  // no such button
  EXPECT_EQ(map[3], 0);
  EXPECT_EQ(map[6], 0x40);
}

TEST(CCPad, HighlightHoldsTenTicks) {
  uint16_t map[kULAssignments];
  CCDefaultPad(map, 12);
  // The highlight carries the lit row and its timing from one call to the next, so the steps below
  // depend on their order and on rising tick values.
  CCHighlight h;
  EXPECT_EQ(CCPadHighlightStep(h, map, 0, 100), -1);
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x400, 100), 4);  // button 7: slot 9, row 4
  EXPECT_EQ(CCPadHighlightStep(h, map, 0, 109), 4);
  // Pressing again at 109 restarts the hold. The row is therefore still lit at 118 and goes dark
  // at 119, ten ticks after this press; counted from the press at 100 it would have ended at 110.
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x400, 109), 4);
  EXPECT_EQ(CCPadHighlightStep(h, map, 0, 118), 4);
  EXPECT_EQ(CCPadHighlightStep(h, map, 0, 119), -1);
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x4000, 120), -1);  // button 11: slot 8 is not shown
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x30, 121), -1);    // two buttons at once
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x10, 122), 0);
  // A new press replaces the lit row at once, without waiting for row 0 to use up its ten ticks.
  EXPECT_EQ(CCPadHighlightStep(h, map, 0x20, 123), 1);
}

// ---- accept ------------------------------------------------------------------------------

TEST(CCAccept, MissingActionSlots) {
  uint16_t keys[kULAssignments];
  std::memcpy(keys, kULDefaultKeys, sizeof keys);
  EXPECT_EQ(CCAcceptCheck(CC_KIND_KEYS, keys), 0);
  keys[4] = 0;
  // The result tells which action slot is empty: 494 for slot 4, 495 for slot 5 and 496 for both.
  // 0 means the map can be accepted.
  EXPECT_EQ(CCAcceptCheck(CC_KIND_KEYS, keys), 494);
  keys[5] = 0;
  EXPECT_EQ(CCAcceptCheck(CC_KIND_KEYS, keys), 496);
  keys[4] = 30;
  EXPECT_EQ(CCAcceptCheck(CC_KIND_KEYS, keys), 495);
  uint16_t pad[kULAssignments] = {};
  pad[4] = 0x10;
  // The pad check looks for a real button bit and not just a non-zero value, so slot 5 still
  // counts as missing here.
  pad[5] = 0x8;  // below 16: no button
  EXPECT_EQ(CCAcceptCheck(CC_KIND_PAD, pad), 495);
  pad[5] = 0x8000;
  EXPECT_EQ(CCAcceptCheck(CC_KIND_PAD, pad), 0);
}

// ---- the record copy ---------------------------------------------------------------------

class CCRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must point into the temporary directory before ULOpen runs, so that the log is
    // created there.
    guitest::pointsettingsat(tmp_.path());
    std::filesystem::create_directories(tmp_.path() / "game" / "USER");
    log_ = tmp_.path() / "game" / "USER" / "USER.LOG";
    ASSERT_GT(initmemman(64, 1 << 20, 0), 0);
    UserLogHeader h{};
    // The directory is new and holds no log, so this open also creates the default one that the
    // tests read and compare.
    ASSERT_EQ(ULOpen(&h), UL_OPENED);
  }
  void TearDown() override {
    restorememman();
    plat::files_reset();
    // gSettings is global and would otherwise carry this test's paths into the next one.
    CFGSetDefaults(gSettings);
  }
  std::vector<uint8_t> logbytes() const {
    // Reads the file itself, not the log code's view of it. A missing file gives an empty vector,
    // which is why the cancel test first asserts that the bytes are not empty.
    std::ifstream in(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  testutil::TempDir tmp_;
  std::filesystem::path log_;
};

TEST_F(CCRecord, CancelLeavesTheLogByteIdentical) {
  const std::vector<uint8_t> before = logbytes();
  ASSERT_FALSE(before.empty());
  CCSession s;
  ASSERT_EQ(CCOpenSession(&s, 1, 0, 0), 0);
  EXPECT_EQ(s.kind, CC_KIND_KEYS);
  // The edits go to the session's own map. The log changes only through CCWriteRecord, so dropping
  // the session is all that a cancel takes.
  ASSERT_EQ(CCAssignKey(s.map(), 4, 30, names), 0);
  ASSERT_EQ(CCAssignKey(s.map(), 0, 31, names), 0);
  CCSession pad;
  ASSERT_EQ(CCOpenSession(&pad, 1, 3, 6), 0);
  CCAssignPad(pad.map(), 7, 2);
  // Cancel: nothing written.
  EXPECT_EQ(logbytes(), before);
}

TEST_F(CCRecord, AcceptWritesTheDecodedCopy) {
  CCSession s;
  ASSERT_EQ(CCOpenSession(&s, 1, 2, 4), 0);
  EXPECT_EQ(s.kind, CC_KIND_PAD);
  EXPECT_EQ(std::vector<uint16_t>(s.map(), s.map() + 8), (std::vector<uint16_t>{0, 0, 0, 0, 0x10, 0x20, 0x40, 0x80}));
  // Button 3 moves from slot 6 to slot 9, which was empty because its default, button 7, does not
  // exist on a pad of four.
  CCAssignPad(s.map(), 9, 3);
  ASSERT_EQ(CCWriteRecord(s), 0);
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(1, &r), nullptr);
  EXPECT_EQ(r.buttons2[9], 0x40);
  EXPECT_EQ(r.buttons2[6], 0);
  EXPECT_EQ(r.buttons2[8], 0);  // button 11 does not exist on a four-button pad
  // Accepting a pad session must leave the record's keyboard table as it was.
  EXPECT_EQ(std::memcmp(r.keys, kULDefaultKeys, sizeof r.keys), 0);
}

TEST_F(CCRecord, MouseDevicesAndMissingRecordsOpenNothing) {
  CCSession s;
  // Devices 1, 6 and -1 have no button map to edit, and record 77 is not in the log. Each case
  // returns -1.
  EXPECT_EQ(CCOpenSession(&s, 1, 1, 0), -1);
  EXPECT_EQ(CCOpenSession(&s, 1, 6, 0), -1);
  EXPECT_EQ(CCOpenSession(&s, 77, 0, 0), -1);
  EXPECT_EQ(CCOpenSession(&s, 1, -1, 0), -1);
}

}  // namespace
