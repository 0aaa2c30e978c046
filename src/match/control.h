// The in-game control layer's part that the tick input rests on: the local
// users and their devices, the two team event queues, the menu command ring,
// the open pop-up counts and the controller sampler that fills each tick
// input on the secondary timer thread.
//
// Threads: the sampler runs on the secondary timer thread under the control
// timer's lock (CTLLock); everything here that the sampler reads and the
// main thread changes (users, pop-up counts) is changed under that lock too.
// The team event queues and the menu command ring are pushed from both
// threads (hot keys on the main thread, command keys and menu edges on the
// sampler) and so carry their own small locks. What the sampler needs to
// know of the match (play live, the puck's flag, the menus, the rules) is
// published by the main thread as one atomic snapshot (CTRLPublishState)
// instead of being read from the match records while the game tick writes
// them.
#pragma once

#include <array>
#include <cstdint>

struct TickInput;

inline constexpr int kCtrlMaxUsers = 12;
inline constexpr int kCtrlEventQueue = 64;
inline constexpr int kCtrlMenuRing = 4;  // 3 usable

// Devices: 0 keyboard, 1 mouse, 2-5 pad number + 2.
inline constexpr int kDevKeyboard = 0;
inline constexpr int kDevMouse = 1;
inline constexpr int kDevPadFirst = 2;
inline constexpr int kDevPadLast = 5;

// User modes: 0 play, 1 menu navigation, 2 menu buttons.
inline constexpr int kModePlay = 0;
inline constexpr int kModeMenuNav = 1;
inline constexpr int kModeMenuButtons = 2;

struct CtrlUser {
  uint8_t side;      // 0 home, 1 away
  uint8_t slot;      // controller slot within the side, 0-5
  uint8_t device;
  uint8_t mode;
  uint16_t prevword; // bits 0-9 of the last sampled word (menu edges)
  // Key map slots: 0 up, 1 down, 2 left, 3 right, 4 and 5 the two select
  // buttons (word bits 5 and 4), 6 and 7 buttons (bits 6 and 7), 8 goalie
  // pull, 9 line-change pop-up, 10 coach pop-up, 11 pause, 12 replay menu,
  // 13 camera, 14 button (bit 8). A scan code for a keyboard user, a button
  // mask for the others; 0xFFFF not mapped.
  std::array<uint16_t, 15> keymap;
};
inline constexpr int kCtrlKeySlots = 15;

// The device readers: each gives a user's 16-bit sample (controller word
// bits 0-9). A driver table: the null driver (ctrlnodevices) reads nothing
// and sees no joystick and no key; the control layer's keyboard, mouse and
// pad readers replace it as a whole, so the slots are named for the
// operation. Every slot always holds an operation.
struct CtrlDeviceOps {
  uint16_t (*read)(int user, const CtrlUser& record);
  void (*joypoll)();
  int (*joysticks)();         // nonzero when joysticks are in use
  int (*keydown)(int scancode);  // a key held now (pop-up keys)
};
extern CtrlDeviceOps ctrldevices;  // ctrlrealdevices (match/devices.h) at start
extern const CtrlDeviceOps ctrlnodevices;

// Key scan codes read directly while a home pop-up is open.
inline constexpr int kScanEnter = 0x1C;
inline constexpr int kScanUp = 0x48;
inline constexpr int kScanDown = 0x50;
inline constexpr int kScanLeft = 0x4B;
inline constexpr int kScanRight = 0x4D;

// Starts the layer for a match: the control timer operations reset, queues
// and rings cleared, the sampler installed and the users set up from the
// game block's local controller slots; the statistics recorder reads the
// user record of each accepted slot (SRECLoadUsers, match/userstats.h).
void CTRLInit();
// Stops it: operations reset, users, queues and rings cleared.
void CTRLShutdown();
// Back to the state before any match: no user, queues and rings empty, no
// camera key, nothing published (the match-wide reset calls it; the device
// readers are left as they are plugged in).
void CTRLResetState();

// Adds a local user (no key mapped); his index, or -1 when 12 exist or the
// slot is bad.
int CTRLAddUser(int side, int slot, int device);
// Gives a user his key map (the device kind's 15 entries of his record).
void CTRLSetUserKeys(int user, const uint16_t* keys);
int CTRLUserCount();
CtrlUser CTRLUser(int user);
// Puts the users of side 0 or 1 (all for 2 and above) into a mode,
// recounts the open pop-ups and clears the menu commands.
void CTRLSetSideActive(int side, int mode);
// Local users per side.
void CTRLCountUsers(int* home, int* away);
// Open pop-ups of a side.
int CTRLPopups(int side);

// Team event queues (home: user | command << 4; away: user | command << 10).
void CTRLPushEvent(int side, int user, int command);
// Pops one event from each queue: the commands in word 0's bits 4-15 and
// the two issuing users (7 when a queue was empty).
uint16_t CTRLPopEvent(int* homeuser, int* awayuser);
// Takes the head of a side's team event queue only when it is a pause
// command (true then); used while the timer is halted under a menu.
bool CTRLPopPauseEvent(int side);
int CTRLQueuedEvents(int side);

// Menu command ring.
void CTRLPostCommand(int code);
// 1 and the oldest command, 0 when empty.
int CTRLGetCommand(int* code);
void CTRLClearCommands();

// The camera-key operation and its request.
void CTRLSetCameraKey(void (*operation)(int32_t key));
using CtrlCameraKey = void (*)(int32_t key);
CtrlCameraKey CTRLCameraKey();

// What the sampler knows of the match, published by the main thread.
struct CtrlGameState {
  bool playlive = false;
  bool puckflag = false;        // the puck's second flag byte, bit 0
  bool linechanges = false;     // rules: line changes on
  bool shootout = false;
  bool playback = false;
  bool pauseactive = false;
  bool replaymenu = false;
  bool hasreplay = false;
  bool shootoutscreen = false;
  uint8_t netrole = 0;
};
void CTRLPublishState(const CtrlGameState& state);
// Publishes the state from the match records and the menus (main thread).
void CTRLPublishMatchState();
CtrlGameState CTRLPublishedState();

// The sampler (installed by CTRLInit).
void CTRLReadControllers(TickInput* record);
