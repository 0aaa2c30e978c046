// The local users' devices: which device each local controller slot of the
// game block gets (conflicts resolved), the users made from them with the
// key maps of their user-log records, the slot map, and the three device
// readers that turn a keyboard, the mouse or a pad into the 16-bit sample
// of a controller word (bits 0-9, match/tickinput.h).
//
// The readers run on the sampler's thread under the control timer's lock
// (CTLLock); their per-user state (double taps, command-key latches) is
// reset with the users by CTRLInitDevices.
#pragma once

#include <cstdint>

#include "match/control.h"

namespace db {
struct ConstructedGame;
}

// The game block's controller slots as the device set-up reads and changes
// them (side 0 home, 1 away; slot 0-5).
struct CtrlSlotTable {
  int16_t users[2][6];
  uint8_t devices[2][6];
  int16_t owner[2][6];
  uint32_t localMachine;
};
CtrlSlotTable CTRLSlotTableOf(const db::ConstructedGame& game);
void CTRLSlotTableTo(const CtrlSlotTable& table, db::ConstructedGame& game);

// Resolves device conflicts among the local slots: in shootout mode only the
// first local slot stays; a device above 5 becomes the keyboard; the first
// slot to claim a device keeps it and a later one falls back to the free
// keyboard, else the free mouse, else loses its user (user, device and owner
// cleared). padspresent: bit n set when pad n (device n + 2) is present; an
// absent pad counts as taken from the start.
void CTRLAssignDevices(CtrlSlotTable& table, bool shootout, uint32_t padspresent);

// Pads present now (bit n for pad n): the usable joysticks of the joystick
// block.
uint32_t CTRLPadsPresent();

// Sets up the users of a match from the game block (pggame): every user,
// latch and pop-up count reset, conflicts resolved, then one user per
// accepted local slot with the key map of its device kind copied from the
// user's log record (user 1's record when his cannot be read, the default
// maps when neither can). Refused: a second keyboard or mouse slot, a
// device above 5, an absent pad. Fills the slot map and gives the
// statistics recorder the accepted slots' user numbers.
void CTRLInitDevices();

// Slot map per controller slot (0-5 home, 6-11 away): the local user's
// index, 16 for a slot of another machine, 255 for no user.
inline constexpr uint8_t kSlotRemote = 16;
inline constexpr uint8_t kSlotEmpty = 255;
uint8_t CTRLSlotMap(int slot);

// The device readers (one sample each; the user's per-reader state moves
// on). A keyboard user's map holds scan codes read through
// ctrldevices.keydown; a mouse user's map holds masks of the mouse buttons;
// a pad user's map holds masks of his pad's state word.
uint16_t CTRLReadKeyboard(int user, const CtrlUser& record);
uint16_t CTRLReadMouse(int user, const CtrlUser& record);
uint16_t CTRLReadPad(int user, const CtrlUser& record);
// Dispatches on the user's device.
uint16_t CTRLReadDevice(int user, const CtrlUser& record);
// The real devices: the readers above, the joystick poll and the keyboard.
extern const CtrlDeviceOps ctrlrealdevices;

// Timer ticks within which a direction pressed again after its release
// gives the double-tap bit: keyboard and pads.
inline constexpr int32_t kDoubleTapKeyboard = 10;
inline constexpr int32_t kDoubleTapPad = 12;
// Samples a command key stays latched after its release.
inline constexpr int kCommandLatch = 4;

// Whether the mouse drives the menus (set by the mouse reader for a user
// in a menu mode; read by the key poll).
bool CTRLMouseMenus();
void CTRLSetMouseMenus(bool on);

// Back to no users' reader state and an empty slot map.
void CTRLResetDevices();
