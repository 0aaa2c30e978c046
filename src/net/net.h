// Network play: the operation tables every transport, protocol, link and
// byte device fills, and the records they pass between them.
//
// Where each prefix lives (files of src/net/):
//   Net* records, tables      this header
//   enumnetservices, initnetservice, closenetservice(s), the dispatchers
//   searchnetgames .. netaddrport, registernetpair
//                             netregistry.h / netregistry.cpp
//   linkinit, openlink, linkpolltask, linksend, linkclose, linkcloseall,
//   netqueuehas
//                             netlink.h / netlink.cpp
//   pkt*, sequnwrap           the reliable packet link: pktlink.h / pktlink.cpp
//   ipx*                      the IPX transport over UDP: ipx.h / ipx.cpp
//   sap*, makegamename        game discovery: sap.h / sap.cpp
//   tcp*                      the TCP/IP transport and stream link: tcp.h / tcp.cpp
//   serial*                   COM ports, the port thread and the cable link
//                             (serialdevice, openseriallink): serial.h / .cpp
//   modem*, openmodemlink     the AT-command dialogue, the modem device and
//                             link: modem.h / modem.cpp
//   MODEM*                    the installed modems list: modemlist.h / .cpp
//   netlock                   the network mutex: netlock.h / netlock.cpp
//   lossy*                    an in-memory device pair with injected faults
//                             (tests, benchmarks): lossydevice.h / .cpp
//   ipxprotocol, tcpprotocol, net* (netrequest, nethandlemessage,
//   netservicetask), ipxpeerdevice
//                             the net-service protocols: netservice.h / .cpp
//   comm_, ipx_ and tcp_ with underscores, serial_open, modem_open,
//   serial_connect, modem_connect, waitticks
//                             transport selection, connection set-up and the
//                             handshake: comm.h / comm.cpp
//   NQ*                       the host connection pool: pool.h / pool.cpp
//   ZEBComm*, CommChannel, NetPlayerNames
//                             the channel layer: channel.h / channel.cpp
//   NGS*                      the network game server and lobby:
//                             netserver.h / netserver.cpp
//   NGC*                      the in-game lock-step client: netclient.h /
//                             netclient.cpp
//   FEMulti*                  the front end's multiplayer lobby: lobby.h /
//                             lobby.cpp
//   NetPeriodic*              periodic work on a thread or the secondary
//                             timer (the client's sender, the server's
//                             ticks): periodic.h / periodic.cpp
//
// Records that travel (addresses, game descriptions, player records) have
// fixed layouts and size asserts. The tables and the service and link
// records hold pointers and live only in memory. Every table is complete:
// an operation a transport does not have is a function that reports
// failure (0), so callers never test a slot for null. The one exception the
// link layer knows of is the poll entry of NetLinkOps, whose absence means
// "this link needs no polling".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "cmn/queue.h"

// ---- records that travel ----------------------------------------------------

// A transport address: 20 bytes only the transport interprets.
struct NetAddress {
  uint8_t bytes[20];
};
static_assert(sizeof(NetAddress) == 20);

// The description of a hosted game.
#pragma pack(push, 1)
struct NetGameDesc {
  char name[32];
  uint32_t maxpacket;
  uint32_t windowexp;
  uint32_t kind;
  uint32_t reserved;
  uint32_t maxplayers;  // 0 means 32
};
#pragma pack(pop)
static_assert(sizeof(NetGameDesc) == 52);
static_assert(offsetof(NetGameDesc, maxpacket) == 32);
static_assert(offsetof(NetGameDesc, maxplayers) == 48);

// A player as the net service knows him.
#pragma pack(push, 1)
struct NetPlayerRecord {
  NetAddress address;
  char name[52];
  char name2[20];
};
#pragma pack(pop)
static_assert(sizeof(NetPlayerRecord) == 92);
static_assert(offsetof(NetPlayerRecord, name) == 20);
static_assert(offsetof(NetPlayerRecord, name2) == 72);

// A 16-byte identifier in GUID layout (u32, u16, u16 little-endian, 8 bytes).
struct NetGuid {
  uint8_t bytes[16];
};
static_assert(sizeof(NetGuid) == 16);

struct NetService;
struct NetLink;

// ---- transports ----------------------------------------------------------------

// Endpoints are the transport's own records; callers hold them opaquely.
using NetEndpoint = void;

struct NetTransport {
  const char* name;
  NetGuid identifier;
  // 0 starts the system's network layer: the maximum datagram size, 0 on failure.
  int32_t (*init)();
  int32_t (*shutdown)();
  // 2 (port, owning service): the endpoint, null on failure.
  NetEndpoint* (*open)(uint16_t port, NetService* service);
  int32_t (*close)(NetEndpoint* endpoint);
  int32_t (*port)(NetEndpoint* endpoint);
  int32_t (*advertise)(NetEndpoint* endpoint, const char* name);
  int32_t (*stopadvertise)(NetEndpoint* endpoint);
  int32_t (*query)(NetEndpoint* endpoint, const char* name);
  int32_t (*endquery)(NetEndpoint* endpoint);
  int32_t (*resolve)(NetEndpoint* endpoint, const char* text, int32_t port, NetAddress* out);
  // 10: 1 when the two addresses name the same place.
  int32_t (*compare)(NetEndpoint* endpoint, const NetAddress* a, const NetAddress* b);
  int32_t (*localaddress)(NetEndpoint* endpoint, NetAddress* out);
  int32_t (*beforerequest)(NetEndpoint* endpoint, const NetAddress* server);
  int32_t (*ready)(NetEndpoint* endpoint);
  int32_t (*waiting)(NetEndpoint* endpoint);
  // 15: address null broadcasts; non-zero when sent.
  int32_t (*send)(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag, const void* data, int32_t length);
  // 16: in: the wanted address and tag; out: the sender and the tag (0: nothing).
  // Returns the body length copied.
  int32_t (*receive)(NetEndpoint* endpoint, NetAddress* address, uint32_t* tag, void* buffer, int32_t capacity);
  int32_t (*drop)(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag);
};

// ---- net-service protocols ------------------------------------------------------

// The callback of enumnetservices: (transport identifier, transport name, 250).
using NetEnumFunc = int32_t (*)(const NetGuid* identifier, const char* name, int32_t value);
using NetEnumHook = int32_t (*)(NetEnumFunc function, void* a, void* b, int32_t longestname);
// A found game: (service, description, player count, host address) -> non-zero to go on.
using NetGameFunc = int32_t (*)(NetService* service, const NetGameDesc* desc, int32_t players, const NetAddress* host);
// A listed player: (service, record, player number, is host) -> non-zero to go on.
using NetPlayerFunc = int32_t (*)(NetService* service, const NetPlayerRecord* player, int32_t number, int32_t ishost);
// A joiner: (service, record, player number) -> non-zero to admit.
using NetNewPlayerFunc = int32_t (*)(NetService* service, const NetPlayerRecord* player, int32_t number);
// A connection request: (service, peer address, tag, body) -> non-zero to accept.
using NetAcceptFunc = int32_t (*)(NetService* service, const NetAddress* peer, uint32_t tag, const void* body);

struct NetProtocol {
  uint32_t connectionoriented;  // 1: the service task leaves these services alone
  NetEnumHook enumhook;         // non-null: the protocol also accepts any transport
  int32_t (*open)(NetService* service, const NetGuid* game, const NetGuid* transport, uint16_t port,
                  const char* name, const char* name2);
  int32_t (*close)(NetService* service);
  int32_t (*searchgames)(NetService* service, NetGameFunc function, int32_t ticks, const char* name);
  int32_t (*join)(NetService* service, const NetAddress* server, const char* password);
  int32_t (*getdescription)(NetService* service, const NetAddress* server, NetGameDesc* out);
  int32_t (*newgame)(NetService* service, const NetGameDesc* desc, const char* password, NetNewPlayerFunc function);
  int32_t (*setdescription)(NetService* service, const NetGameDesc* desc);
  int32_t (*closegame)(NetService* service, int32_t drop);
  int32_t (*opengame)(NetService* service);
  int32_t (*leave)(NetService* service);
  int32_t (*listplayers)(NetService* service, const NetAddress* server, NetPlayerFunc function);
  int32_t (*killplayer)(NetService* service, const NetAddress* player);
  // 12: with a null link, the size of the link's data block.
  int32_t (*openconnection)(NetService* service, NetLink* link, int32_t maxpayload, int32_t windowexp);
};

// ---- the net service --------------------------------------------------------------

struct NetService {
  QueueLink link{};  // the open-service list
  const NetProtocol* protocol = nullptr;
  const NetTransport* transport = nullptr;
  NetEndpoint* endpoint = nullptr;  // null while closed
  NetAcceptFunc accept = nullptr;
  void* hostedgame = nullptr;
  void* pendingrequest = nullptr;
  NetAddress serveraddress{};
  NetPlayerRecord own{};
  NetGuid game{};
  int32_t open = 0;
  int32_t servercountdown = 0;
  int32_t keepalivecountdown = 0;
  int32_t busycount = 0;
};

// ---- links and byte devices -------------------------------------------------------

// The received-data function a device's poll calls when data is waiting.
using NetReceivedFunc = void (*)(NetLink* link);

// The byte device under a packet link.
struct NetDevice {
  int32_t (*open)(NetLink* link, NetReceivedFunc received);
  int32_t (*close)(NetLink* link);
  int32_t (*poll)(NetLink* link);  // non-zero while usable
  int32_t (*room)(NetLink* link);  // bytes that can be written now
  int32_t (*waiting)(NetLink* link);
  int32_t (*read)(NetLink* link, uint8_t* buffer, int32_t capacity);
  int32_t (*write)(NetLink* link, const uint8_t* data, int32_t length);
  uint16_t fixedroom;     // reported by datagram devices
  uint8_t minpayload;
  uint8_t datagram;       // 1: every read returns one whole datagram
};

struct NetLinkOps {
  uint32_t stream;  // 1: a stream link (TCP), 0: the packet link
  int32_t (*open)(NetLink* link, const void* argument, int32_t maxpayload, int32_t windowexp);
  int32_t (*send)(NetLink* link, const uint8_t* data, int32_t length);
  int32_t (*poll)(NetLink* link);  // null: the link is not polled
  int32_t (*close)(NetLink* link);
};

// Link kinds.
constexpr int32_t NETLINK_IPX = 0;
constexpr int32_t NETLINK_TCP = 1;
constexpr int32_t NETLINK_CABLE = 3;
constexpr int32_t NETLINK_MODEM = 4;

// Link states besides the silence countdown of an open packet link.
constexpr int32_t NETLINK_CLOSED = 0;
constexpr int32_t NETLINK_OPENING = 1000000000;

// Device part of IPX-peer and TCP links.
struct NetLinkPeer {
  NetAddress address{};
  int32_t devicestate = 0;  // IPX peer: open state; TCP: the socket
  NetService* service = nullptr;
};

// Device part of cable and modem links (the modem uses all of it). The port
// index names the device's own port record.
struct NetLinkPort {
  int32_t open = 0;
  int32_t port = 0;
  int32_t speed = 0;
  int32_t parity = 0;
  int32_t stopbits = 0;
  int32_t databits = 0;  // data bits minus five
  int32_t speakeroff = 0;
  int32_t tone = 0;
  const char* init[3] = {nullptr, nullptr, nullptr};
  const char* dial = nullptr;
  const char* number = nullptr;  // null: answer
};

struct NetLink {
  QueueLink link{};  // the open-link or closed-link list
  // Written by the poll task and by the sending thread.
  std::atomic<int32_t> state{NETLINK_CLOSED};
  int32_t kind = 0;
  const NetLinkOps* ops = nullptr;
  void* datablock = nullptr;
  int32_t (*aborttest)(NetLink* link) = nullptr;
  void (*closed)(NetLink* link) = nullptr;
  int32_t (*retrycount)(NetLink* link) = nullptr;
  int32_t (*receive)(NetLink* link, const uint8_t* payload, int32_t length) = nullptr;
  int32_t ackinterval = 0;
  int32_t requestinterval = 0;
  int32_t resendinterval = 0;
  // The device part: peer links use `peer`, cable, modem and in-memory
  // device links use `port`.
  NetLinkPeer peer;
  NetLinkPort port;
};
