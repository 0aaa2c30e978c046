// The net-service protocols: the IPX protocol that speaks tagged datagrams
// between machines (games hosted, found, joined; peer links opened through
// the service's endpoint) and the TCP protocol, whose services only listen
// and open direct stream links.
//
// Messages on IPX are a big-endian tag (nettag) and a body whose numbers are
// big-endian, except the request counter of "bye" (little-endian). Every
// body is checked for its exact length before it is read; a message of the
// wrong length is ignored. Names copied from a peer are always terminated
// in our copy.
//
// Threads: the service task (netservicetask, on the secondary timer
// thread), the link polls and the peer device's reads dispatch received
// messages; the operations run on the main thread and wait with the system
// tasks running. The hosted-game table, the pending request and the
// countdowns are changed under the module's mutex, never held while a
// caller waits.
#pragma once

#include <cstdint>

#include "net/net.h"

extern const NetProtocol ipxprotocol;
extern const NetProtocol tcpprotocol;
// The byte device under IPX packet links {258, 176, datagram}.
extern const NetDevice ipxpeerdevice;

// Keep-alive reload of a player (host) and of a joined client, and the
// server countdown reload, in ticks.
constexpr int32_t NET_KEEPALIVE = 450;
constexpr int32_t NET_SERVERCOUNT = 100;
constexpr int32_t NET_MAXPLAYERS = 32;

// Body lengths of the messages that carry one.
constexpr int32_t NETMSG_DEC = 172;
constexpr int32_t NETMSG_REQ = 172;
constexpr int32_t NETMSG_ADD = 136;
constexpr int32_t NETMSG_RSP = 32;
constexpr int32_t NETMSG_GET = 28;
constexpr int32_t NETMSG_PLY = 120;
constexpr int32_t NETMSG_BYE = 24;

// Join answers ("rsp" codes).
constexpr int32_t NETJOIN_ADMITTED = 1;
constexpr int32_t NETJOIN_PASSWORD = -1;
constexpr int32_t NETJOIN_FULL = -2;
constexpr int32_t NETJOIN_REFUSED = -3;

// A request waiting for its answer (in memory only).
struct NetRequest {
  uint32_t sequence = 0;  // 0: none outstanding
  int32_t answered = 0;   // 0, 1 or the answer code
  uint32_t answervalue = 0;
  NetService* service = nullptr;
  NetGameFunc searchfunction = nullptr;
  NetPlayerFunc playerfunction = nullptr;
  NetGameDesc description{};
};

// One player of a hosted game. Entry i is player number i + 1.
struct NetServerEntry {
  NetPlayerRecord player;
  int32_t keepalive;
  int32_t slot;
};
static_assert(sizeof(NetServerEntry) == 100);

// The hosted game (block "NETSRVR", followed by maxplayers - 1 entries).
struct NetServer {
  NetService* service;
  int32_t closed;
  char name[48];       // advertised name, terminated
  char password[17];   // first byte 0: none
  NetNewPlayerFunc newplayer;
  uint32_t mask;       // bit i: entry i in use
  NetGameDesc description;
  int32_t entries;     // max players - 1
};
inline NetServerEntry* netserverentry(NetServer* server, int32_t i) {
  return reinterpret_cast<NetServerEntry*>(server + 1) + i;
}

// Sends a request to the service's server and waits, with the system tasks
// running, until it is answered or `timeout` ticks pass; retried every
// netrequestretry ticks. The answer is in the record.
void netrequest(NetService* service, NetRequest* request, uint32_t tag, uint8_t* body, int32_t length,
                int32_t timeout);
// The receive dispatcher: one message from `sender`. `request` is the
// pending request, or a zeroed record carrying only the service.
void nethandlemessage(NetRequest* request, const NetAddress* sender, uint32_t tag, const uint8_t* body,
                      int32_t length);
// One tick of one service (receive and keep-alives), and of every open
// IPX service (the secondary timer callback).
void netservicetask(NetService* service);
void netservicetasks();

// The hosted game of a service (null when it hosts nothing) and the number
// of players in its mask.
NetServer* netserverof(NetService* service);
int32_t netplayercount(const NetServer* server);
// Forgets the module's state (tests): the request counter and the open
// IPX services count. Services must be closed first.
void netservicereset();
