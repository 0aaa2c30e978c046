// The controller configuration screens' model (ctrlconfig.h).
#include "frontend/ctrlconfig.h"

#include <cstring>

#include "shell/strings.h"

namespace {

constexpr int32_t kFirstButtonBit = 4;
constexpr int32_t kFirstAction = 4;
constexpr int32_t kSecondAction = 5;
constexpr uint16_t kPadPresent = 16;  // a pad mask of at least this holds a button
constexpr int32_t kDevicePad1 = 2;
constexpr int32_t kDevicePad4 = 5;

bool keyslot(int32_t slot) { return slot >= 0 && slot < kCCKeySlots; }
bool padslot(int32_t slot) { return slot >= kFirstAction && slot < kULAssignments; }

}  // namespace

// Button 1 gives 16 and button 12 gives 0x8000, the top bit of the 16-bit map entry. Other numbers
// give 0, the value of an empty slot.
uint16_t CCPadMask(int32_t button) {
  if (button < 1 || button > kCCPadButtons) return 0;
  return static_cast<uint16_t>(1u << (button + 3));
}

// Compares whole masks, so one with two buttons, such as 0x30, matches none and gives 0.
int32_t CCPadButton(uint16_t mask) {
  for (int32_t n = 1; n <= kCCPadButtons; ++n) {
    if (mask == CCPadMask(n)) return n;
  }
  return 0;
}

// With several buttons down the lowest wins: 0x60 gives button 2.
int32_t CCPadPressed(uint32_t word) {
  for (int32_t i = 0; i < kCCPadButtons; ++i) {
    if ((word & (1u << (kFirstButtonBit + i))) != 0) return i + 1;
  }
  return 0;
}

void CCDecodePad(uint16_t map[kULAssignments], int32_t buttons) {
  map[0] = map[1] = map[2] = 0;
  for (int32_t slot = kFirstAction; slot < kULAssignments; ++slot) {
    const int32_t n = CCPadButton(map[slot]);
    // On a pad with 8 buttons, 0x1000 (button 9) is cleared here. The map itself changes, so a
    // later save stores the cleared slot.
    if (n == 0 || n > buttons) map[slot] = 0;
  }
}

void CCDefaultKeys(uint16_t map[kULAssignments]) {
  // Writes just the keyboard screen's slots; the rest of the map keeps its values.
  for (int32_t slot = 0; slot < kCCKeySlots; ++slot) map[slot] = kULDefaultKeys[slot];
}

void CCDefaultPad(uint16_t map[kULAssignments], int32_t buttons) {
  std::memcpy(map, kULDefaultButtons2, sizeof(uint16_t) * kULAssignments);
  // Decoding after the copy removes defaults for buttons this pad does not have.
  CCDecodePad(map, buttons);
}

// Held keys are looked at before the queue, in a fixed order, so holding Shift and Ctrl together
// yields a Shift.
int32_t CCPickKey(const bool held[kCCScanCodes], int32_t queued) {
  if (held[CC_SCAN_KEYPAD_MINUS]) return CC_SCAN_KEYPAD_MINUS;
  static constexpr int32_t kModifiers[] = {CC_SCAN_CAPS, CC_SCAN_RSHIFT, CC_SCAN_LSHIFT, CC_SCAN_ALT, CC_SCAN_CTRL};
  for (int32_t scan : kModifiers) {
    if (held[scan]) return scan;
  }
  return queued > 0 && queued < kCCScanCodes ? queued : 0;
}

const char* CCKeyName(int32_t scan) {
  if (scan <= 0 || scan >= kCCScanCodes) return "";
  const char* name = STRGet(0, CC_TEXT_KEY_NAMES + scan);
  return name != nullptr ? name : "";
}

int32_t CCAssignKey(uint16_t map[kULAssignments], int32_t slot, int32_t scan, const char* (*name)(int32_t scan)) {
  if (!keyslot(slot) || scan <= 0 || scan >= kCCScanCodes) return CC_TEXT_NO_NAME;
  // A key drives one control: it leaves the slot that held it.
  for (int32_t other = 0; other < kCCKeySlots; ++other) {
    if (map[other] == scan) map[other] = 0;
  }
  // The name is only tested for being non-empty; the map stores the scan code, which the range
  // check above has kept to 1..255.
  const char* keyname = (name != nullptr ? name : CCKeyName)(scan);
  if (keyname == nullptr || keyname[0] == '\0') return CC_TEXT_NO_NAME;
  map[slot] = static_cast<uint16_t>(scan);
  return 0;
}

void CCAssignPad(uint16_t map[kULAssignments], int32_t slot, int32_t button) {
  const uint16_t mask = CCPadMask(button);
  // Without the mask test, a bad button number would write 0 and wipe the chosen slot.
  if (!padslot(slot) || mask == 0) return;
  for (int32_t other = kFirstAction; other < kULAssignments; ++other) {
    if (map[other] == mask) map[other] = 0;
  }
  map[slot] = mask;
}

int32_t CCAcceptCheck(int32_t kind, const uint16_t map[kULAssignments]) {
  auto present = [&](int32_t slot) { return kind == CC_KIND_PAD ? map[slot] >= kPadPresent : map[slot] != 0; };
  // Bit 0 marks slot 4 missing and bit 1 slot 5, so m picks one of three consecutive texts: both
  // missing gives 493 + 3 = 496.
  const int32_t m = (present(kFirstAction) ? 0 : 1) | (present(kSecondAction) ? 0 : 2);
  return m == 0 ? 0 : CC_TEXT_MISSING + m;
}

int32_t CCPadHighlightStep(CCHighlight& h, const uint16_t map[kULAssignments], uint32_t word, uint32_t now) {
  for (int32_t row = 0; row < kCCPadRows; ++row) {
    const uint16_t mask = map[kCCPadRowSlot[row]];
    // An empty slot is skipped because an idle pad's word of 0 would match it. The match is exact,
    // so two buttons held together light no row unless a stored mask equals both.
    if (mask != 0 && word == mask) {
      h.row = row;
      h.tick = now;
      return h.row;
    }
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFE to 8 is 10
  // ticks, and the highlight goes.
  if (h.row >= 0 && now - h.tick >= static_cast<uint32_t>(kCCHighlightTicks)) h.row = -1;
  return h.row;
}

// Kind and button count are set before the record is read, so after -1 the session may be half
// filled and must not be used.
int32_t CCOpenSession(CCSession* session, uint32_t record, int32_t device, int32_t padButtons) {
  if (session == nullptr) return -1;
  if (device == 0) {
    session->kind = CC_KIND_KEYS;
  } else if (device >= kDevicePad1 && device <= kDevicePad4) {
    session->kind = CC_KIND_PAD;
  } else {
    return -1;
  }
  session->buttons = padButtons;
  if (ULReadEntry(record, &session->record) == nullptr) return -1;
  // Only the copy is decoded; the stored record stays as it was until CCWriteRecord.
  if (session->kind == CC_KIND_PAD) CCDecodePad(session->record.buttons2, padButtons);
  return 0;
}

// Writes the record alone; the session's kind and button count are not saved.
int32_t CCWriteRecord(const CCSession& session) { return ULWriteEntry(&session.record); }
