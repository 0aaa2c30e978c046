// The controller select screen's user choices and profiles, and the
// controller choices that machines of a network game exchange.
//
// A user (a profile of the user log) holds at most one slot; choosing a
// user for a slot takes the user out of any other slot of this machine.
// Profiles are created with the default key, button and command tables of
// the user log, at most 30 of them; list entry 0 can neither be renamed nor
// deleted. After the user list is re-read every used slot finds its user's
// new list position again.
//
// The choices packet (40 bytes) carries the twelve slots of the sender's
// game block; a packet that does not describe valid slots (a machine number
// outside 1..13, a slot owner outside 1..13, a device above 5, an empty
// slot with an owner or device, a goalie byte other than 0 or 1) is
// refused whole and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/ctrlselect.h"

inline constexpr int32_t kCSMaxProfiles = 30;
// The screen's shape bank "CFIGSTUF.FSH": the mouse dialog's picture "MS01".
inline constexpr int32_t kCSShapeBankRow = 110;
inline constexpr int32_t CS_ROW_NO_USER = -1;

inline constexpr int32_t CS_TEXT_PROFILE_LIMIT = 963;
inline constexpr int32_t CS_TEXT_NO_RENAME = 668;
inline constexpr int32_t CS_TEXT_NO_DELETE = 847;

// ---- users and profiles ------------------------------------------------------------

// Reads the user list from the user log; each used slot of this machine
// takes its user's new position (entry 0 when the user is gone, emptied
// when the list is). The number of list entries.
int32_t CSReadUserList(CSState& s, db::ConstructedGame& g);
// Empties every slot of this machine holding the user (device released,
// label text 634). The number of slots emptied. In a network game a change
// is sent at once.
int32_t CSDropUser(CSState& s, db::ConstructedGame& g, int32_t user);
// The user dialog closed with a choice for the slot: the no-user row
// (CS_ROW_NO_USER) empties it; a user row gives it that user, taken out of
// any other slot first. Sends the choices in a network game.
void CSUserChosen(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t row);

// Nonzero when the name holds nothing but blanks.
bool CSNameIsBlank(const char* name);
// A new profile's record: zeroed, the name (at most 15 characters) and the
// default key, button and command tables.
void CSNewProfileRecord(UserLogRecord* record, const char* name);
// Creates a profile and re-reads the list: 0 with its list position, text
// 963 at the limit, -1 for a blank name or a log that cannot be written.
int32_t CSNewProfile(CSState& s, db::ConstructedGame& g, const char* name, int32_t* position);
// Renames the profile of a list position: 0, text 668 for entry 0, -1 for
// a blank name, a position outside the list or a failed write.
int32_t CSRenameProfile(CSState& s, int32_t position, const char* name);
// Deletes the profile of a list position (after the question was
// answered): the current slot holding it falls back to entry 0, any other
// slot holding it is emptied. 0, text 847 for entry 0, -1 for a position
// outside the list or a failed delete.
int32_t CSDeleteProfile(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t position);

// The mouse dialog's answer: button-map entries 4 and 5 of the record
// (1 and 2 without a swap, 2 and 1 with one). The swap state the dialog
// opens with: 0 when entry 5 holds 2, else 1.
int32_t CSMouseSwapState(const UserLogRecord& record);
void CSMouseApply(UserLogRecord* record, int32_t swapState);

// ---- the network choices ------------------------------------------------------------

inline constexpr uint8_t CS_PKT_CHOICES = 4;
inline constexpr uint8_t CS_PKT_READY = 12;
inline constexpr uint8_t CS_PKT_PROPOSE = 13;
inline constexpr uint8_t CS_PKT_REFUSE = 14;
inline constexpr int32_t kCSLowestMachine = 1;
inline constexpr int32_t kCSHighestMachine = 13;

#pragma pack(push, 1)
struct CSChoicesPacket {
  uint16_t machine;                // the sender (game block offset 2680)
  uint8_t user[kCSSlots];          // low byte of each slot's user number
  uint8_t device[kCSSlots];
  uint8_t owner[kCSSlots];         // low byte of each slot's owner
  uint8_t homeGoalie;              // rules bit 12 as 0 or 1
  uint8_t roadGoalie;              // rules bit 13 as 0 or 1
};
#pragma pack(pop)
static_assert(sizeof(CSChoicesPacket) == 40);
static_assert(offsetof(CSChoicesPacket, user) == 2);
static_assert(offsetof(CSChoicesPacket, device) == 14);
static_assert(offsetof(CSChoicesPacket, owner) == 26);
static_assert(offsetof(CSChoicesPacket, homeGoalie) == 38);
static_assert(offsetof(CSChoicesPacket, roadGoalie) == 39);

CSChoicesPacket CSBuildChoices(const db::ConstructedGame& g);
// Checks a received body: 0 with the packet, -1 refused.
int32_t CSParseChoices(const uint8_t* body, size_t size, CSChoicesPacket* out);
// Stores a checked packet into the game block: the slots the sender owns
// now or owned until now, and the goalie choices.
void CSApplyChoices(db::ConstructedGame& g, const CSChoicesPacket& p);
// The ready packet's body (the 32-bit value 1) and its check.
inline constexpr size_t kCSReadySize = 4;
void CSBuildReady(uint8_t body[kCSReadySize]);
int32_t CSParseReady(const uint8_t* body, size_t size);

// ---- the dialogs as screens (ctrldialogs_screen.cpp) --------------------------------

struct GUIObject;

// The slot whose label was pressed (the user dialog works on it).
int32_t CSCurrentSlot();
void CSSetCurrentSlot(int32_t slot);
// Task: the user dialog over the controller screen for the current slot,
// its user's row selected (argument 0; a rebuild over a changed list
// passes -1 and keeps the row it was given).
int32_t CSUserDialog(int32_t arg);
// Close callback: a nonzero result applies the selected row to the slot
// (the no-user row empties it) and stores the choices.
void CSUserDialogClosed(void* userdata, int32_t result);
bool CSUserDialogOpen();
// The profile name dialog: a new profile (isnew 1) or a new name for the
// selected one.
int32_t CSNameDialog(GUIObject* object, int32_t isnew);
// Task: the mouse-button dialog of the selected user: the picture "MS01" of
// the screen's shape bank (kCSShapeBankRow, held while the dialog is open;
// a plain box of its size when the bank is missing or damaged) and the two
// button labels.
int32_t CSMouseDialog(int32_t arg);
bool CSMouseDialogOpen();
// Whether the open mouse dialog shows the picture (else its box).
bool CSMouseDialogHasPicture();
// Task: hands the selected user (through CCSetTargetUser) and the current
// slot's device to the keyboard (argument 0) or the pad (1) configuration
// screen, over an input layer of its own. The screen comes back through
// CSOpen, which pops the layer.
int32_t CSConfigTask(int32_t pad);
