// The league commissioner: the machine that holds a network league and the
// only one that changes it for good. Its clients (one per channel row
// 1..11) ask for the league file, the settings and schedules, check out a
// team, upload a roster and a result, and synchronise before they leave;
// the rows run the state machine below over the channel layer.
//
// What a client sends is checked before anything is stored (leagueproto.h):
// a roster or result is taken only for the slot this row has checked out
// (row field checkedOut, set by an accepted check-out), a result only for a
// game of the current schedule that this slot plays, and a protected team
// is checked out only after a password proof answered on this connection
// (three wrong proofs close it). Passwords leave the commissioner only as
// markers.
//
// Threads: the receive and send callbacks (CommishRecv*, CommishSendDone,
// CommishFail) run with the channel layer's lock held; CommishConnTask runs
// on the front-end thread and takes the same lock while it reads or changes
// a row, so both sides see whole rows.
#pragma once

#include <cstdint>
#include <vector>

#include "net/leagueproto.h"

struct NetConnection;
struct GUIObject;

// Row states (the texts shown on the commissioner screen name them).
inline constexpr int32_t COMMISH_UNCONNECTED = 0;
inline constexpr int32_t COMMISH_WAITING = 1;
inline constexpr int32_t COMMISH_SENDLEAGUE = 2;
inline constexpr int32_t COMMISH_SENDSETTINGS = 3;
inline constexpr int32_t COMMISH_CHECKOUT = 4;
inline constexpr int32_t COMMISH_DISCONNECTING = 5;
inline constexpr int32_t COMMISH_CHECKIN = 6;
inline constexpr int32_t COMMISH_ROSTER = 7;

inline constexpr int32_t COMMISH_ROWS = 12;

// Check Out Team substates beyond the plain answer: a proof to check, and
// a challenge or wrong-password answer on its way (no broadcast after it).
inline constexpr int32_t COMMISH_SUB_PROOF = 5;
inline constexpr int32_t COMMISH_SUB_AUTHANSWER = 6;

// Texts.
inline constexpr int32_t COMMISH_TEXT_WAIT = 716;
inline constexpr int32_t COMMISH_TEXT_STORING = 788;
inline constexpr int32_t COMMISH_TEXT_CLIENTS = 945;

struct CommishConn {
  int32_t state = COMMISH_UNCONNECTED;
  int32_t shownstate = 0;
  int32_t substate = 0;
  int32_t shownsubstate = 0;
  std::vector<uint8_t> buffer;    // the block being sent to this client
  uint8_t visible = 0;
  uint8_t team = 0;               // slot named by the last 'a'..'z' / 'A'..'Z'
  std::vector<uint8_t> received;  // data kept from the client
  uint8_t checkedout = kNoSlotByte;  // slot of this row's accepted check-out
  // The slot this connection has shown to be its own (an accepted check-out
  // or a proved password) and whether its synchronisation took the full
  // path (1; 2 once that has marked the team's entry, byte 245, as up to
  // date).
  uint8_t ownslot = kNoSlotByte;
  uint8_t fullsync = 0;
  CommishAuth auth{};
  static constexpr uint8_t kNoSlotByte = 255;
};

// What the rows call outside the channel layer. reconnect: after a
// point-to-point client has synchronised, shut the transport down and open
// the line again for the next caller (0 done); leave: leave the
// commissioner screen (when reopening failed). Null entries restore the
// defaults (ConnectReconnect after closing the layer; CommishLeaveScreen).
struct CommishTargets {
  int32_t (*reconnect)() = nullptr;
  void (*leave)() = nullptr;
};
void CommishSetTargets(const CommishTargets* targets);

// The rows (for the screen and tests).
const CommishConn& CommishRow(int32_t row);
// Puts a row in a state and substate (tests and fuzzing).
void CommishSetRowState(int32_t row, int32_t state, int32_t substate);
// All rows back to Unconnected, buffers released, no callbacks.
void CommishResetState();
// Marks rows 0..9 visible and Waiting-ready (the commissioner screen's set-up
// without the screen): rows cleared, chat relay on channels 1..9 and 13.
void CommishSetupRows();

// Pool callbacks: a client connected / went away.
int32_t CommishOnConnect(NetConnection* connection);
int32_t CommishOnDisconnect(NetConnection* connection);

// Channel callbacks of a client row.
int32_t CommishRecvStart(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
int32_t CommishRecv(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
void CommishFail(uint32_t usertype, int32_t channel);
void CommishSendDone(uint32_t usertype, const uint8_t* buffer, int32_t size, int32_t channel);
void CommishChatRelay(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel);

// One frame of a row's work (the commissioner screen runs it every frame
// for each row): the sends and the league changes of the row's state.
int32_t CommishConnTask(int32_t row);
// Packs 'size' bytes into the row's buffer and sends them; size 0 sends an
// empty transfer. 0, or the channel layer's error (the row then fails).
int32_t CommishSendCompressed(const uint8_t* data, int32_t size, int32_t row);
// Urgent '*' to every connected row.
void CommishBroadcastChanged();
// Step 6i: the game records the client lacks, packed.
int32_t CommishSendDiff(int32_t row);
// 1 while any row is connected (leaving is then refused with 945).
int32_t CommishAnyConnected();

// ---- the commissioner's screen (commish_screen.cpp) ----------------------------

// GUI task queued by the connection screen: saves the league, builds the
// screen (title, accept, help, chat box) on backdrop kind 4, links the
// loopback pair, sets the rows up, installs the pool's open and close
// callbacks and the rows task.
int32_t CommishEnter(int32_t arg);
// The exit task: the screen torn down, every row released, the network
// closed, the chat box detached, the league hub queued.
int32_t CommishLeave(int32_t arg);
// GUI task, every frame while the screen is up: each connected row's work
// (CommishConnTask), the player names, the chat lines for the box, and a
// full redraw when a row's state or substate moved.
int32_t CommishRowsTask(int32_t arg);
// The screen's paint hook: the column headers and one line per listed row.
void CommishPaint();
// The screen's objects while it is up (null otherwise).
GUIObject* CommishScreenObjects();
// Queues CommishLeave when the screen is up.
void CommishLeaveScreen();
