// The controller configuration screens' model: the keyboard map and the pad
// map of a user's profile, edited in a copy of the user-log record and
// written back only on accept.
//
// Control slots: 0 up, 1 down, 2 left, 3 right, 4..7 the four action
// controls, 8..14 further pad controls. The keyboard map (record +196)
// holds scan codes (0 none); the pad map (record +256) holds button masks,
// button n (1..12) as 1 << (n + 3), 0 none. A key can be assigned only when
// it has a name (text 521 + scan code).
#pragma once

#include <cstdint>

#include "shell/userlog.h"

inline constexpr int32_t CC_KIND_KEYS = 0;
inline constexpr int32_t CC_KIND_PAD = 2;
inline constexpr int32_t kCCPadButtons = 12;
inline constexpr int32_t kCCKeySlots = 8;       // slots 0..7 on the keyboard screen
inline constexpr int32_t kCCHighlightTicks = 10;

inline constexpr int32_t CC_TEXT_KEY_NAMES = 521;
inline constexpr int32_t CC_TEXT_NO_NAME = 611;
inline constexpr int32_t CC_TEXT_MISSING = 493;  // + 1 slot 4, + 2 slot 5, + 3 both

// Scan codes the capture looks at first.
inline constexpr int32_t CC_SCAN_KEYPAD_MINUS = 74;
inline constexpr int32_t CC_SCAN_CAPS = 58;
inline constexpr int32_t CC_SCAN_RSHIFT = 54;
inline constexpr int32_t CC_SCAN_LSHIFT = 42;
inline constexpr int32_t CC_SCAN_ALT = 56;
inline constexpr int32_t CC_SCAN_CTRL = 29;
inline constexpr int32_t kCCScanCodes = 256;

// The pad screen's shown slots, in row order.
inline constexpr int32_t kCCPadRows = 8;
inline constexpr int32_t kCCPadRowSlot[kCCPadRows] = {4, 5, 6, 7, 9, 10, 11, 13};

uint16_t CCPadMask(int32_t button);
// The button of a mask holding exactly one of bits 4..15, else 0.
int32_t CCPadButton(uint16_t mask);
// The button of a pad's button word: its lowest set bit among 4..15, else 0.
int32_t CCPadPressed(uint32_t word);

// A stored pad map shown for a pad of so many buttons: slots 0..2 cleared;
// each of slots 4..14 keeps its button only when that is a single button
// no higher than the count.
void CCDecodePad(uint16_t map[kULAssignments], int32_t buttons);
// The defaults button: the default keyboard map into slots 0..7, or the
// default pad map decoded for the pad.
void CCDefaultKeys(uint16_t map[kULAssignments]);
void CCDefaultPad(uint16_t map[kULAssignments], int32_t buttons);

// The key a capture takes this frame: keypad minus when held; else the
// first held of Caps Lock, right Shift, left Shift, Alt, Ctrl; else the
// queued key (0 none). 0 when there is none.
int32_t CCPickKey(const bool held[kCCScanCodes], int32_t queued);
// The name of a key (text 521 + scan code); "" for one that cannot be
// assigned.
const char* CCKeyName(int32_t scan);
// A captured key for a slot 0..7: a slot 0..7 already holding it is
// emptied; then the slot takes it when it has a name. 0, or text 611 (the
// slot unchanged). name: the key names (null: CCKeyName).
int32_t CCAssignKey(uint16_t map[kULAssignments], int32_t slot, int32_t scan,
                    const char* (*name)(int32_t scan) = nullptr);
// A captured pad button for a slot 4..14: the slot holding exactly that
// button is emptied and the chosen slot takes it.
void CCAssignPad(uint16_t map[kULAssignments], int32_t slot, int32_t button);

// Accept's check of the action slots 4 and 5: 0 when both are set (pad: a
// mask of 16 or more; keyboard: nonzero), else text 493 + m.
int32_t CCAcceptCheck(int32_t kind, const uint16_t map[kULAssignments]);

// The pressed-button highlight of the pad screen, one frame: the row of the
// shown slot whose mask equals the word is highlighted and its tick noted;
// 10 ticks after the last match the highlight goes. Returns the row (-1
// none).
struct CCHighlight {
  int32_t row = -1;
  uint32_t tick = 0;
};
int32_t CCPadHighlightStep(CCHighlight& h, const uint16_t map[kULAssignments], uint32_t word, uint32_t now);

// The screen's session over the record copy.
struct CCSession {
  int32_t kind = CC_KIND_KEYS;
  int32_t buttons = 0;  // the pad's button count
  UserLogRecord record{};
  uint16_t* map() { return kind == CC_KIND_PAD ? record.buttons2 : record.keys; }
};
// Reads the copy of a user-log record for a device (0 keyboard, 2..5 pads)
// and decodes the pad map. The record number and the device travel apart:
// any record number the log holds can be edited. 0, or -1 when the record
// cannot be read or the device is neither.
int32_t CCOpenSession(CCSession* session, uint32_t record, int32_t device, int32_t padButtons);
// Writes the copy back: 0, or -1.
int32_t CCWriteRecord(const CCSession& session);

// ---- the screens (ctrlconfig_screen.cpp) ---------------------------------------------

struct GUIObject;

// What the screens read from outside: the key names, and a pad's button
// word (bits 4..15 the buttons) and button count by joystick index.
// Tests put their own in place; CCSetServices(nullptr) restores these.
struct CCServices {
  const char* (*keyName)(int32_t scan);
  uint32_t (*padWord)(int32_t joystick);
  int32_t (*padButtons)(int32_t joystick);
};
CCServices CCDefaultServices();
void CCSetServices(const CCServices* services);

// The user-log record the next configuration screen edits. The controller
// select screen sets it before queueing CCOpenKeys or CCOpenPad with the
// slot's device (0 keyboard, 2..5 pads) as the argument, so that record
// numbers of any size reach the screen whole.
void CCSetTargetUser(uint32_t record);
// Enter tasks (argument: the device); they remove themselves. A record
// that cannot be read goes straight back to the controller select screen.
int32_t CCOpenKeys(int32_t device);
int32_t CCOpenPad(int32_t device);
// Exit task of both.
int32_t CCClose(int32_t arg);
// Row buttons (event 12): the row is chosen and highlighted and its
// capture starts under a message box.
int32_t CCRowPressed(GUIObject* object, int32_t event);
// Capture tasks (argument: the slot), one at a time; Esc ends them with
// the slot unchanged.
int32_t CCCaptureKey(int32_t slot);
int32_t CCCapturePad(int32_t slot);
// The pad screen's pressed-button highlight, every frame while no capture
// runs (nothing on the keyboard screen).
int32_t CCPadHighlight(int32_t arg);
int32_t CCLabelSet(GUIObject* object, int32_t event);
int32_t CCDefaults(GUIObject* object, int32_t event);
// Accept (event 17): with an action control missing a warning asks first;
// its accept saves all the same.
int32_t CCAccept(GUIObject* object, int32_t event);
void CCSaveAndLeave();
// Cancel (event 17): back without writing.
int32_t CCCancel(GUIObject* object, int32_t event);

// For tests: what the open screen shows.
struct CCView {
  bool open = false;
  int32_t kind = CC_KIND_KEYS;
  bool capturing = false;
  int32_t chosen = -1;
  GUIObject* objects = nullptr;
  uint16_t map[kULAssignments] = {};
  char rows[8][32] = {};
};
CCView CCCurrentView();
