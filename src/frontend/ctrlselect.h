// The controller select screen's model: the twelve controller slots of the
// game block (six home, six road), the position of each slot's user in the
// user list, the table of the six input devices (keyboard, mouse,
// joysticks 1..4) and which slot holds each, and the rules that keep them
// consistent (at most four slots of this machine, one slot per device, one
// controller per side in a shootout, the manual-goalie choice of a side
// whose slots are all used or all empty).
//
// The slots themselves live in the game block (users, devices, owners,
// lights, the local machine number, rules bits 12 and 13); the screen state
// below holds what the screen adds to them. Every operation works on a
// state and a game block given to it, so that the rules are exercised
// without a screen; the screen keeps one state (CSScreenState) over
// FEGameBlock().
#pragma once

#include <cstdint>
#include <vector>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"
#include "shell/survey.h"
#include "shell/userlog.h"

inline constexpr int32_t kCSSlots = 12;        // 0..5 home, 6..11 road
inline constexpr int32_t kCSSlotsPerSide = 6;
inline constexpr int32_t kCSDevices = 6;       // keyboard, mouse, joysticks 1..4
inline constexpr int32_t kCSMaxUsed = 4;       // slots of this machine in use
inline constexpr int32_t kCSLabelSize = 40;
inline constexpr int32_t kCSMachines = 14;     // lobby name table, numbers 0..13
inline constexpr int32_t kCSMachineNameSize = 16;

// Devices.
inline constexpr uint8_t CS_DEV_KEYBOARD = 0;
inline constexpr uint8_t CS_DEV_MOUSE = 1;
inline constexpr uint8_t CS_DEV_JOY1 = 2;
inline constexpr uint8_t CS_DEV_JOY4 = 5;
// Device table values other than a slot number.
inline constexpr uint8_t CS_DEV_FREE = 255;
inline constexpr uint8_t CS_DEV_ABSENT = 254;
// List position of an empty slot. A slot owned by another machine holds the
// complement of the owner number (a negative value other than this).
inline constexpr int32_t CS_EMPTY = -1000;

// Rules word bits of the manual goalies.
inline constexpr uint32_t CS_RULE_HOME_GOALIE = 0x1000;
inline constexpr uint32_t CS_RULE_ROAD_GOALIE = 0x2000;

// Texts the rules show.
inline constexpr int32_t CS_TEXT_EMPTY_SLOT = 634;
inline constexpr int32_t CS_TEXT_TOO_MANY = 671;
inline constexpr int32_t CS_TEXT_NO_DEVICE = 672;
inline constexpr int32_t CS_TEXT_OTHER_MACHINE = 859;
inline constexpr int32_t CS_TEXT_EMPTY_NO_DIALOG = 858;
inline constexpr int32_t CS_TEXT_REMOTE_LABEL = 860;

// Device button events the screen passes on.
inline constexpr int32_t CS_EV_PRESS = 12;
inline constexpr int32_t CS_EV_SECOND = 19;

struct CSState {
  int32_t listIndex[kCSSlots] = {};
  std::vector<UserLogListEntry> users;   // the user list (record state 1)
  uint8_t devices[kCSDevices] = {};      // CS_DEV_FREE, CS_DEV_ABSENT or a slot
  bool joystickPresent[kSYSJoysticks] = {};
  int32_t used = 0;
  char labels[kCSSlots][kCSLabelSize] = {};
  // The lobby's machine names (numbers 1..13), shown on another machine's
  // slots.
  char machineNames[kCSMachines][kCSMachineNameSize] = {};
  bool network = false;
  bool sendPending = false;  // network: the choices changed
  bool goalieSelectable[2] = {true, true};
  int32_t mode = 0;          // FEMode when the screen opened
  // Sends the choices packet of the game block (network games); null: none.
  void (*send)(const db::ConstructedGame& g) = nullptr;
};

// Slot helpers: side 0 home, 1 road; index within the side.
inline int32_t CSSide(int32_t slot) { return slot / kCSSlotsPerSide; }
inline int32_t CSSideIndex(int32_t slot) { return slot % kCSSlotsPerSide; }
inline bool CSSlotUsed(const CSState& s, int32_t slot) { return s.listIndex[slot] >= 0; }
inline bool CSSlotEmpty(const CSState& s, int32_t slot) { return s.listIndex[slot] == CS_EMPTY; }
inline bool CSSlotRemote(const CSState& s, int32_t slot) {
  return s.listIndex[slot] < 0 && s.listIndex[slot] != CS_EMPTY;
}

// ---- the device table ----------------------------------------------------------------

// Resets the table: keyboard and mouse free, present joysticks free, missing
// joysticks CS_DEV_ABSENT.
void CSResetDevices(CSState& s);
// Takes the device for the slot when it is free, otherwise the first free
// one in the order joystick 1..4, keyboard, mouse. The device taken, or -1.
int32_t CSClaimDevice(CSState& s, int32_t device, int32_t slot);
// Takes the first free device in the cyclic order keyboard, mouse, joystick
// 1..4 starting right after the given one (so that it comes last), or at
// the keyboard when the given one is not a device. The device, or -1.
int32_t CSClaimNextDevice(CSState& s, int32_t after, int32_t slot);
// Frees the device only when the table holds that slot for it.
void CSReleaseDevice(CSState& s, int32_t device, int32_t slot);

// ---- the slots -------------------------------------------------------------------------

// The user list position of a user-log record number, -1 when not listed.
int32_t CSFindUser(const CSState& s, int32_t user);
// Empties a slot: list position CS_EMPTY, user, owner and device 0.
void CSClearSlot(CSState& s, db::ConstructedGame& g, int32_t slot);
// Gives a slot of this machine the user of a list position (and its
// record number).
void CSSetSlotUser(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t position);
// The list position a stored user of this machine takes: its own, entry 0
// when it has left the list, CS_EMPTY when the list is empty.
int32_t CSStoredUserPosition(const CSState& s, int32_t user);

// Rebuilds the device table from the slots, visiting home 0, road 0,
// home 1, road 1, ... road 5: each slot of this machine claims its own
// device; a slot beyond the fourth or without a device is emptied.
void CSAssignJoysticks(CSState& s, db::ConstructedGame& g);
// The twelve labels: the user's name, text 634 for an empty slot, text 860
// (with the machine's name when known) for another machine's slot.
void CSBuildLabels(CSState& s);
// After a slot change: a side with an empty slot may choose its manual
// goalie; a side with all six slots empty has it cleared; a side with all
// six used has it set and fixed.
void CSAdjustGoalies(CSState& s, db::ConstructedGame& g);
// The goalie spinner of a side chose (0 first, 1 second choice).
void CSGoalieChosen(CSState& s, db::ConstructedGame& g, int32_t side, int32_t choice);

// A device button event on a slot (12 press, 19 second button). Returns
// the message text to show, 0 for none.
int32_t CSDeviceEvent(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t event);

// Fills the slots of a local exhibition or shootout game (or the season's
// all-star game) from the exhibition settings: users, devices, owner 1,
// rules bits 12 and 13 from the settings' manual-goalie bits, teams.
void CSFillFromSettings(CSState& s, db::ConstructedGame& g, const db::ExhibSettings& e, bool allStar);
// Fills the slots of a local league game from the league header's current
// game and its two team entries.
void CSFillFromLeague(CSState& s, db::ConstructedGame& g, const db::LeagueHeader& h);
// Fills the slots of a network game from the game block itself.
void CSFillFromNetwork(CSState& s, db::ConstructedGame& g);
// Whether this machine plays a side: it owns a slot of that side with a
// user.
bool CSPlaysSide(const CSState& s, const db::ConstructedGame& g, int32_t side);
// Takes the lobby's machine names (numbers 0..13, 16 bytes each); every
// copy is terminated.
void CSCopyMachineNames(CSState& s, const char names[kCSMachines][kCSMachineNameSize]);
// The light picture (1..4, "LT01".."LT04") of a slot with light value v in
// blink phase 0 or 1: phase - v + 4 for v 1..3, 0 (no light) otherwise.
int32_t CSLightShape(int32_t phase, int32_t v);
// The joystick presence from the joystick list (a negative index: absent).
void CSSetJoysticks(CSState& s, const JoystickInfo* table);

// Writes the slots back: the exhibition settings (modes 0..2 and the
// all-star game) or the two league team entries. Nothing in a network
// game. Returns 1 when the exhibition settings changed, 2 when the league
// header changed, 0 otherwise; the caller writes what changed.
int32_t CSStoreChoicesTo(const CSState& s, const db::ConstructedGame& g, db::ExhibSettings* e,
                         db::LeagueHeader* h);

// Before a league game: repairs the users and devices of both team entries
// of the current game (non-human entries lose theirs; two slots wanting one
// device: the later moves to a free joystick, the keyboard, the mouse, or
// loses its user). present: the joysticks present.
void CSResolveDevicesIn(db::LeagueHeader& h, const bool present[kSYSJoysticks]);

// ---- the screen (local variant; ctrlscreen.cpp) -------------------------------------------

// The state of the open screen.
CSState& CSScreenState();
// Enter task: return index r (0 FEReturnScreen, 1 the shootout set-up, 2
// the league next-game screen; the other screens of the index are not
// built here and return to FEReturnScreen).
int32_t CSOpen(int32_t r);
// Exit task: kind 0 leave, 1 start a local game.
int32_t CSClose(int32_t kind);
// Writes the slots back to the exhibition settings or the league header.
void CSStoreChoices();
void CSPaint();
// Before a league game: repairs the devices of the current game's league
// entries with the joysticks present (league modes only).
void CSResolveLeagueDevices();
// 1 while the screen is open.
int32_t CSIsOpen();
// Marks the next CSOpen as the way back from a configuration screen: it
// pops the input layer and repaints instead of building the screen.
void CSSetReturning();
// Refreshes the twelve slots' labels and pictures and the goalie spinners
// after the dialogs changed the slots.
void CSRefreshScreen();

// ---- the network variant (ctrlscreen.cpp) ---------------------------------------------
//
// CSOpen builds it when the game block's network role is set (layout
// "ex_multi.lay"): the chat box, the slot lights, in league modes the ready
// button. The lobby calls CSRefreshSlots, CSRedrawSlots, CSQueueNetTask,
// CSNetPromptTask and CSNetStepDone from its main-thread tasks.

// Task, every frame while the screen is open: sends the choices when they
// changed, then the ready packets the start button asked for; a packet the
// channel refuses (busy) is offered again next frame, in the same order.
int32_t CSNetSendTask(int32_t arg);
// The controller choices packet (urgent 4 on channel 0); left pending when
// the channel is busy.
void CSSendChoices();
// The ready packet (urgent 12 on channel 0) with the ready value; the
// channel layer's answer (COMM_OK when taken).
int32_t CSSendReady();
// New controls or a new game block arrived: the slots follow the game block.
void CSRefreshSlots();
// The machine names arrived: the labels are rebuilt.
void CSRedrawSlots();
// A simulate proposal (game packet 13) arrived: queues CSStartProposeTask.
void CSQueueNetTask();
// Task: this machine proposed -> the simulate wait; the other side
// proposed -> the question 970 (agree sends 13, refuse 14).
int32_t CSStartProposeTask(int32_t arg);
// Task: the simulate wait (600 ticks with a progress box on machine 13),
// then the next league game is simulated and the step is over.
int32_t CSStartWaitTask(int32_t arg);
// Task (game packet 14 arrived): the proposal was refused, text 969.
int32_t CSNetPromptTask(int32_t arg);
// The network step is over (text 944 for 200 ticks when the screen is
// open); the screen leaves on its next frame, or CSOpen leaves at once.
void CSNetStepDone();
// The screens a network game's screen leaves for (a head-to-head game: the
// connection screen with argument 4; a league game: the next-game screen);
// null restores ConnectEnter and LPOpenNextGame (tests watch them).
using CSExitTask = int32_t (*)(int32_t arg);
void CSSetNetworkExits(CSExitTask connect, CSExitTask nextgame);
// For tests: the step-done and proposal flags, the lights' blink phase.
int32_t CSNetStepDoneFlag();
int32_t CSProposalPending();
int32_t CSLightPhase();
// The slot lights' pictures: the bank "LIT.FSH" of this row ("LT01".."LT04").
inline constexpr int32_t kCSLightBankRow = 149;
// Where the network screen's lights come from: nothing yet (the bank is
// loading), the bank's pictures, or boxes in their colours when the bank is
// missing or damaged.
enum class CSLightSource : int32_t { Loading, Bank, Boxes };
CSLightSource CSLightsFrom();
// The picture slot k's light shows now: 1..4 for "LT01".."LT04", 0 none.
int32_t CSLightShown(int32_t slot);
