// The connection screen's connection logic: the connect procedures of each
// transport, the Go decision, the found-games list and the receive
// callback of every point-to-point or joined connection.
//
// The screen's purpose comes as flags (ConnectEnter):
//   1     join a league as client
//   2     host the league commissioner
//   4     head-to-head game (host or join)
//   0x10  with 1: the league client's link menu instead of its join menu
//   0x20  with 4: a league game between two league machines (kind 2)
//
// Every failure is shown as one message (a front-end text id) through the
// message hook, and the user stays on the screen with the transport still
// chosen. Peer input (the link-level packets of ConnectReceive) is hostile:
// the player name packet stores at most 16 characters and only when it is
// properly ended, and names are only ever shown as plain text.
//
// Threads: ConnectReceive and ConnectLinkClosed run on the link's receive
// path (the secondary timer thread); everything else on the main thread.
// A late handshake packet is answered by a system task on the main thread.
#pragma once

#include <cstdint>

#include "net/comm.h"

// Screen purpose flags.
inline constexpr int32_t CONNECT_LEAGUECLIENT = 1;
inline constexpr int32_t CONNECT_COMMISSIONER = 2;
inline constexpr int32_t CONNECT_HEADTOHEAD = 4;
inline constexpr int32_t CONNECT_LINKMENU = 0x10;
inline constexpr int32_t CONNECT_LEAGUEGAME = 0x20;

inline constexpr int32_t CONNECT_TEXTLEN = 18;      // telephone number, TCP address
inline constexpr int32_t CONNECT_GAMENAMELEN = 14;  // the hosted IPX game's name
inline constexpr int32_t CONNECT_PEERNAMELEN = 16;  // characters kept of a peer's name
inline constexpr int32_t CONNECT_SPEEDS = 4;

// The speed codes of the speed spinner (texts 658-661): 9600, 14400, 28800
// and 57600 bits per second; the default is the last.
inline constexpr int16_t kConnectSpeedCodes[CONNECT_SPEEDS] = {9, 10, 12, 13};

// What the screen holds between the user's choices and the connect.
struct ConnectState {
  int32_t flags = 0;
  int32_t transport = 0;  // chosen protocol bit, 0 none
  int32_t host = 0;       // host-or-join choice: 1 create / host
  int32_t comports[4] = {};
  int32_t comportcount = 0;
  int32_t cableports = 0;  // bit n: COM n+1 is a direct-cable port
  int32_t comchoice = 0;   // index into comports
  int32_t speedchoice = CONNECT_SPEEDS - 1;
  int32_t modemchoice = 0;
  int32_t modemcomport = 0;  // the port for a modem entry without one
  char phone[CONNECT_TEXTLEN + 1] = {};
  char address[CONNECT_TEXTLEN + 1] = {};
  char gamename[CONNECT_GAMENAMELEN + 1] = {};
  int32_t selectedgame = -1;  // row of the found-games list, -1 none
  int32_t searching = 0;
  // The last successful point-to-point connection, for ConnectReconnect.
  int32_t lasttransport = 0;
  int32_t lasthost = 0;
  int32_t lastkind = 0;
};
extern ConnectState connectstate;

// The screen that follows a successful Go.
enum ConnectNext : int32_t {
  CONNECT_NEXT_NONE = 0,      // failure or nothing done: stay
  CONNECT_NEXT_COMMISSIONER,  // the commissioner screen
  CONNECT_NEXT_CLIENTJOIN,    // the league client's join menu
  CONNECT_NEXT_CLIENTLINK,    // the league client's link menu (flag 0x10)
  CONNECT_NEXT_LOBBYHOST,     // FEMultiHost
  CONNECT_NEXT_LOBBYJOIN,     // FEMultiJoin
};

// Back to the state before the first visit (tests, the match-wide reset).
void ConnectResetState();

// How a message is shown: by default a one-button message box with the
// front-end text; tests record the ids. Null restores the default.
using ConnectMessageFunc = void (*)(int32_t textid);
void ConnectSetMessageHook(ConnectMessageFunc hook);
void ConnectMessage(int32_t textid);

// ---- pure rules ---------------------------------------------------------------------

// Four dot-separated groups of one to three digits, nothing else.
bool ConnectAddressValid(const char* text);
// The text shown for a failed connect's status code; 0: nothing shown.
int32_t ConnectStatusText(int32_t status);
// The transports offered, as protocol bits in ladder order (cable, modem,
// TCP, IPX), from the found ones; the count. TCP is offered to every
// purpose when found.
int32_t ConnectTransportLadder(int32_t available, int32_t out[4]);
// The game kind a connect of this purpose uses (0 head-to-head, 1
// commissioner or league client, 2 league game).
int32_t ConnectKind(int32_t flags);
// The kind of game searched for on IPX: 1 for league clients, 0 for
// head-to-head (flags exactly 4), 2 for league games; -1 none.
int32_t ConnectSearchKind(int32_t flags);
// Stores the name of a '#' name packet ('#', name, '$') as the
// connection's player name: at most 16 characters up to the '$',
// terminated. A packet without '$' stores nothing. 1 when stored.
int32_t ConnectStoreName(NetConnection* connection, const uint8_t* packet, int32_t length);
// Builds the name packet of this machine: '#', name, '$'; its length.
int32_t ConnectNamePacket(const char* name, uint8_t* out, int32_t capacity);

// ---- the connection callbacks -----------------------------------------------------

// Esc held.
int32_t ConnectAbortTest(NetLink* link);
// Before the handshake completes: a refusal is fed to the handshake; then
// the host connection pool's close callback.
void ConnectLinkClosed(NetLink* link);
// 18 retries of one second each over the life of the current connection
// (counted in its record), then give up (0); any other link gets 0.
int32_t ConnectRetryCount(NetLink* link);
int32_t ConnectReceive(NetLink* link, const uint8_t* packet, int32_t length);
// The TCP accept test: only the connection being waited for.
int32_t ConnectAccept(NetService* service, const NetAddress* address, uint32_t tag, const void* body);
void ConnectInstallCallbacks(int32_t withaccept);

// The late handshake answer: pending phase (-1 none) and the system task
// that sends it until the link takes it.
int32_t ConnectAnswerPending();
int32_t ConnectAnswerTask(int32_t arg, int32_t late);

// ---- connecting --------------------------------------------------------------------

// 0 on success; 1 after the procedure has shown its own message.
int32_t ConnectIPX();
int32_t ConnectSerial(int32_t host, int32_t kind);
int32_t ConnectModem(int32_t host, int32_t kind);
int32_t ConnectTCP(int32_t host, int32_t kind);
int32_t ConnectReconnect();

// The found games of the last search (NETGAMEINFO entries) and their count.
NetGameInfo* ConnectFoundGames(int32_t* count);
// Rebuilds the found-games list: searches for games of the screen's kind,
// keeping the selected game at its row when it is found again. The count.
int32_t ClientListCreate(int32_t first);
// The handshake kind of a point-to-point connection (host 1 or 0) for the
// kind of its purpose: a head-to-head game's kind 0 is a league game's 2 on
// both machines of a league game.
int32_t ConnectPointKind(int32_t host, int32_t kind);
// Tests: what a search finds (entries and their count) in place of the
// network's answer; null restores the real search. The entries are copied
// and checked as the network's are.
using ConnectSearchFunc = const NetGameInfo* (*)(int32_t* count, int32_t kind);
void ConnectSetSearch(ConnectSearchFunc search);

// The Go table: saves the settings, connects as the purpose, transport and
// host choice ask and returns the screen to open next (NONE: stay, the
// connect procedure has shown its message). Does nothing while a search
// runs.
ConnectNext ConnectGo();
