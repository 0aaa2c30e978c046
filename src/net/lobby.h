// The front end's multiplayer lobby: the time between a connection being
// made (the connection screen) and the controller select screen starting
// the match. On every machine it talks to the game server on channel 0 of
// the channel layer; on the host channel 0 is the loopback to the server
// running on the same machine (channel 13).
//
// Host: FEMultiHost starts the server, asks it to create the game (urgent
// 0), answers its game packet 0 with the game description (FEMultiSendGame,
// transfer 0) and, once that is sent, opens the controller select screen.
// Joining machine: FEMultiJoin asks whether a game is open (urgent 2), asks
// for it (urgent 7), takes the description (transfer 8; a league game is
// checked against the local league, merged with this machine's side and
// sent back as transfer 15) and opens the controller select screen. Later
// transfers keep the description (15), the player names (16) and the
// controller part (9) up to date. A game that cannot be joined, or a peer
// that goes away before the controller screen is open, leaves the lobby:
// text 975, the network closed, back to the connection screen (or the
// league's next-game screen in a league mode).
//
// Everything the server sends is hostile: transfers have exactly the size
// of their type (refused at the start otherwise), descriptions pass
// DB_validateConstructedGame (as from a peer) before they are taken, player
// numbers are 1..13, and copied names are terminated.
//
// Threads: the channel callbacks (FEMultiOn*) run on the secondary timer
// thread with the channel layer's lock held (on the host also inside the
// pump or the server's sends). They change the lobby's values and the game
// block under that lock, send on the layer, and raise requests; the lobby's
// poll task (a GUI task on the main thread, added by FEMultiSetup) turns the
// requests into GUI tasks and chat lines. Every other entry is main thread
// only.
//
// The screens the lobby leads to or steers (the network controller select
// screen, the next-game screen, the connection screen) are reached through
// a target table, so that tests can watch what was called.
#pragma once

#include <cstdint>

struct NetConnection;

// Lobby states.
inline constexpr int16_t FEMULTI_NONE = 0;
inline constexpr int16_t FEMULTI_UPLOADED = 1;  // the creator's description is on its way
inline constexpr int16_t FEMULTI_OPEN = 2;      // the game is open

// Front-end texts of the lobby.
inline constexpr int32_t FEMULTI_TEXT_WAIT = 716;      // creating, progress boxes
inline constexpr int32_t FEMULTI_TEXT_REFUSED = 975;   // the game cannot be joined
inline constexpr int32_t FEMULTI_TEXT_JOINING = 1500;  // asking the host for its game

// Ticks of the lobby's waits, and the ticks after the final description
// after which one start delay is counted.
inline constexpr int32_t FEMULTI_HOSTWAIT = 60;
inline constexpr int32_t FEMULTI_JOINWAIT = 200;
inline constexpr int32_t FEMULTI_REFUSEDWAIT = 200;
inline constexpr int32_t FEMULTI_STARTDELAY = 300;

// What the lobby calls in the screens around it.
struct FEMultiTargets {
  // The controller select screen in its network mode (argument 8).
  int32_t (*csopen)(int32_t arg) = nullptr;
  // Its exit task (argument 2: start the match).
  int32_t (*csclose)(int32_t kind) = nullptr;
  // Ends the controller screen's current network step.
  void (*netstepdone)() = nullptr;
  // The controller screen's queued network step (game packet 13).
  void (*queuenettask)() = nullptr;
  // The controller screen's prompt task (game packet 14), added as a task.
  int32_t (*netprompt)(int32_t arg) = nullptr;
  // Refreshes the controller screen's slots from the game block.
  void (*refreshslots)() = nullptr;
  // Rebuilds the controller screen's slot labels (new names).
  void (*redrawslots)() = nullptr;
  // The league's next-game screen and the connection screen (enter tasks).
  int32_t (*nextgame)(int32_t arg) = nullptr;
  int32_t (*connect)(int32_t flags) = nullptr;
  // Shows a front-end text in a static pop-up.
  void (*popup)(int32_t textid) = nullptr;
};
// Null restores the defaults: the controller select screen's network
// variant (CSOpen, CSClose and its network steps), LPOpen and ConnectEnter.
void FEMultiSetTargets(const FEMultiTargets* targets);

// ---- entries ----------------------------------------------------------------------

// GUI task of the connection screen on the hosting machine (removes
// itself): the server's pool callbacks, the loopback pair, the server,
// the lobby as host, its menu and pop-up (text 716), a 60-tick wait with
// the system tasks running, then urgent 0 (create) on channel 0.
int32_t FEMultiHost(int32_t arg);
// GUI task of the connection screen on a joining machine (removes itself):
// the lobby as client, the pool's close callback, the menu and pop-up, a
// 200-tick wait with the system tasks running, then urgent 2 (query).
int32_t FEMultiJoin(int32_t arg);
// Installs the channel-0 callbacks and sets the lobby up as host (1) or
// client (0); adds the lobby's poll task.
void FEMultiSetup(int32_t host);
int32_t FEMultiInLobby();
void FEMultiResetReadyCount();
// The start delays counted while in a lobby, 1 outside one.
int32_t FEMultiReadyCount();
// GUI task (added on game packet 0): the creator's upload. Removes itself
// once the channel took the transfer (or the lobby is left).
int32_t FEMultiSendGame(int32_t arg);

// ---- channel-0 callbacks --------------------------------------------------------------

void FEMultiOnSendDone(uint32_t usertype, const uint8_t* buffer, int32_t size, int32_t channel);
// Accepts the transfers the server sends with exactly their sizes (8 and
// 15: 2724 bytes, 9: 84, 16: 224); 0 refuses anything else.
int32_t FEMultiOnTransferStart(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
// A failed transfer either way: the controller screen's current step ends.
void FEMultiOnTransferFail(uint32_t usertype, int32_t channel);
void FEMultiOnChat(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel);
int32_t FEMultiOnPacket(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel);
// Always releases the buffer and returns 1.
int32_t FEMultiOnTransfer(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
// The pool's close callback of a joining machine (removes itself); 1.
int32_t FEMultiConnectionLost(NetConnection* connection);

// ---- tasks, for tests ---------------------------------------------------------------

// The poll task: requests of the callbacks become GUI tasks; received chat
// lines reach the chat box; the slots are refreshed when they changed; a
// start delay is counted when its time has come.
int32_t FEMultiPollTask(int32_t arg);
// Leaving the lobby (a GUI task, removes itself).
int32_t FEMultiLeaveTask(int32_t arg);

// ---- inspection, for the controller screen and tests --------------------------------

struct FEMultiInfo {
  int16_t lobbystate;
  uint16_t inlobby;
  uint16_t slotschanged;
  int16_t startdelays;
  uint16_t started;
  uint16_t csopen;
  uint16_t joined;
  int32_t ownnumber;
  int32_t box;  // progress box showing: 0 none, 1 receiving, 2 sending
};
FEMultiInfo FEMultiState();
// Back to the state of a program that never entered a lobby (tests and
// the match-wide reset).
void FEMultiResetState();
