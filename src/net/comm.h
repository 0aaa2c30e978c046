// Transport selection and connection set-up: the one entry of network play
// for the connection screens and the host connection pool.
//
// The module finds out which transports the machine offers (protocol bits
// 1 IPX, 2 TCP/IP, 4 modem, 8 direct cable), selects one (which installs
// the send, connect, close and shutdown hooks), and sets up the connection
// the channel layer then uses: a joined or hosted IPX game, a direct TCP
// connection, or a packet link over a serial port. Point-to-point
// connections are confirmed by a three-phase handshake of 9-byte packets
// before any channel traffic flows.
//
// The handshake identification values (league seed, day, teams) only tell
// two machines that they mean the same game; they are no secret and prove
// nobody's identity.
//
// Threads: everything here runs on the front-end thread. The handshake
// state is written by comm_handshakepacket on the link's receive path (the
// secondary timer thread) and read by the waiting loops.
#pragma once

#include <atomic>
#include <cstdint>

#include "cmn/queue.h"
#include "net/modemlist.h"
#include "net/net.h"

constexpr int32_t COMM_IPX = 1;
constexpr int32_t COMM_TCP = 2;
constexpr int32_t COMM_MODEM = 4;
constexpr int32_t COMM_CABLE = 8;

constexpr uint16_t COMM_TCPPORT = 20000;
constexpr int32_t COMM_HANDSHAKESIZE = 9;
constexpr uint8_t COMM_HANDSHAKEMARK = 64;
constexpr uint8_t COMM_REFUSAL = 222;
// The most games one search lists; further answers are not listed.
constexpr int32_t COMM_MAXGAMES = 64;
constexpr int32_t COMM_GAMESGROW = 15;

// Connection status codes (comm_status).
constexpr int16_t COMM_STATUS_NONE = 0;
constexpr int16_t COMM_STATUS_FULL = 3;
constexpr int16_t COMM_STATUS_PHASE0 = 5;  // 5, 6, 7: the peer's phase 0, 1, 2
constexpr int16_t COMM_STATUS_REFUSED = 8;
constexpr int16_t COMM_STATUS_IDS = 9;
constexpr int16_t COMM_STATUS_SAMEROLE = 10;

// Game kinds.
constexpr int32_t COMM_KIND_GAME = 0;
constexpr int32_t COMM_KIND_COMMISSIONER = 1;
constexpr int32_t COMM_KIND_LEAGUEGAME = 2;

// A connection (in memory only): on a pool's list, its point-to-point link
// and who is at the other end.
struct NetConnection {
  QueueLink queue{};
  NetLink link;
  int32_t playerslot = 0;  // channel number
  int32_t due = 0;         // pool: tick by which a pending player must be opened; then retries
  char playername[20] = {};
  // The link's data block: links give it up when they close, so every open
  // hands it back to the link first.
  void* packet = nullptr;
};

// A found game (entries of the "NETGAMEINFO" list).
#pragma pack(push, 1)
struct NetGameInfo {
  NetGameDesc desc;
  uint32_t players;
  NetAddress server;
};
#pragma pack(pop)
static_assert(sizeof(NetGameInfo) == 76);
static_assert(offsetof(NetGameInfo, players) == 52);
static_assert(offsetof(NetGameInfo, server) == 56);

using CommAbortFunc = int32_t (*)(NetLink* link);
using CommClosedFunc = void (*)(NetLink* link);
using CommRetryFunc = int32_t (*)(NetLink* link);
using CommReceiveFunc = int32_t (*)(NetLink* link, const uint8_t* payload, int32_t length);

struct CommState {
  uint8_t gamekind = 0;
  int32_t localplayerid = -1;
  uint8_t ipxopen = 0;
  uint8_t tcpopen = 0;
  void* packetbuffers = nullptr;
  NetNewPlayerFunc newplayer = nullptr;
  NetAcceptFunc accept = nullptr;
  NetConnection* current = nullptr;
  int16_t status = 0;
  uint8_t initialised = 0;
  uint8_t role = 0;  // 1 answering, 0 calling
  CommAbortFunc aborttest = nullptr;
  CommClosedFunc linkclosed = nullptr;
  CommRetryFunc retrycount = nullptr;
  CommReceiveFunc receive = nullptr;
  void* channels = nullptr;
  int32_t channelcount = 0;
  int32_t channelsopen = 0;
  char reply[4] = {'.', '!', '*', '~'};
};
extern CommState commstate;

// The kind names, used as join passwords, and the game identifier.
extern const char* const commkindnames[3];
extern const NetGuid commgameid;

// ---- selection ------------------------------------------------------------------
int32_t comm_init();
void comm_reset();
int32_t comm_probe();
int32_t comm_probenet();
// 1 (and bit 8 available) when no modem answers on the port.
int32_t comm_checkport(int32_t port);
// 1 when the bit is not available (nothing changes); 0 when selected.
int32_t comm_pickprotocol(int32_t bit);
int32_t comm_available();
int32_t comm_selected();
int32_t comm_send(NetConnection* connection, const uint8_t* data, int32_t length);
int32_t comm_connect(NetConnection* connection, int32_t phase);
void comm_close(NetConnection* connection);
void comm_shutdown();
int16_t comm_status();
NetConnection* comm_currentconn();
const char* comm_hostaddress();
int16_t comm_connectioncount();
void ipx_register_callbacks(CommAbortFunc aborttest, CommClosedFunc linkclosed, CommRetryFunc retrycount,
                            CommReceiveFunc receive, NetNewPlayerFunc newplayer, NetAcceptFunc accept);
void comm_sethandshakeids(uint16_t c, uint16_t d, uint8_t b, uint8_t a);
// The net service record shared by IPX and TCP.
NetService* comm_service();

// ---- IPX games -----------------------------------------------------------------
NetService* ipx_init(const char* playername);
void ipx_shutdown();
// The connection records of a hosted game (one per player), null on failure.
NetConnection* ipx_newgame(const char* name, int32_t players, int32_t kind);
NetConnection* ipx_allocconns(int32_t n);
void ipx_freeconns(NetConnection* records, int32_t n);
int32_t ipx_closegame();
void ipx_leave();
// The found games (block "NETGAMEINFO"), null when none; the list stays
// valid until the next search or ipx_shutdown.
NetGameInfo* ipx_searchgames(int32_t* count, int32_t kind);
int32_t server_search_func(NetService* service, const NetGameDesc* desc, int32_t players, const NetAddress* address);
NetConnection* ipx_joingame(const NetGameInfo* entry, int32_t* playerid, int32_t kind);
int32_t comm_playerfound(NetService* service, const NetPlayerRecord* player, int32_t number, int32_t ishost);
int32_t comm_openclientlink(const NetGameInfo* entry);
int32_t comm_searchcount();

// ---- TCP -------------------------------------------------------------------------
NetService* tcp_init(const char* playername);
void tcp_shutdown();
int32_t comm_settcphost(const char* address);
NetConnection* tcp_connect(const char* address, int32_t phase);
// The ports of TCP connections: the service listens on the configured
// "TCP Port" and calls go to "TCP Call Port" (the same port unless set;
// both COMM_TCPPORT by default, see platform/tcp.h).
uint16_t comm_tcplistenport();
uint16_t comm_tcpcallport();
// Tests: one port for listening and calling in place of the configured
// ones (0: the configuration again).
void comm_settcpport(uint16_t port);

// ---- cable and modem ---------------------------------------------------------------
struct CommSerialSetup {
  uint16_t role;  // low byte: 1 answering, 0 calling
  int16_t port;   // COM index (0 = COM1)
  int16_t speed;
};
NetConnection* serial_open(const CommSerialSetup* setup);
NetConnection* modem_open(const ModemEntry* entry);
int32_t serial_connect(NetConnection* connection, int32_t phase);
int32_t modem_connect(NetConnection* connection, int32_t phase);

void waitticks(int32_t n);

// ---- the handshake -------------------------------------------------------------------
// 0 when both ends agreed, 1 otherwise (the connection is then closed). It
// ends early when Esc is read or held, or when the registered abort test
// says so for the connection's link.
int32_t comm_handshake(int32_t bit, int32_t role, int32_t phase, NetConnection* connection);
// A payload received while the handshake runs: exactly 9 bytes, or the one
// refusal byte 222; anything else is ignored.
void comm_handshakepacket(const uint8_t* packet, int32_t length);
// 1 once the last handshake has ended (the receive path then stops feeding
// packets to comm_handshakepacket).
int32_t comm_handshakedone();
// 0 waiting, 1 agreed, 2 failed.
int32_t comm_handshakestate();
// Builds this side's packet for a phase and role.
void comm_buildhandshake(uint8_t out[COMM_HANDSHAKESIZE], int32_t phase, int32_t role);
// The longest a handshake waits for its peer when no abort test is
// registered, in ticks (default 60 seconds).
void comm_sethandshakelimit(int32_t ticks);
