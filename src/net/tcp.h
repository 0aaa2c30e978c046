// The TCP/IP transport ("TCP/IP") and the TCP stream link.
//
// A frame on the stream is a big-endian u16 payload length and the payload;
// every link payload is one frame. One side listens (the endpoint opened by
// tcpopen); the other connects to a typed address. One accept thread per
// endpoint does all socket I/O after a connection is made: it accepts
// callers (who wait up to 4 seconds to be claimed by a link), completes
// non-blocking connects, reads frames and offers them to the link's receive
// callback (a refused frame stays in the socket and is offered again), and
// finishes partial sends. Socket calls run under the network mutex; the
// thread's pass over the links runs under the link layer's mutex, so a link
// is never released while the thread serves it.
//
// A peer that announces a frame longer than the largest frame we accept is
// treated as broken or hostile: the link closes (closed callback).
//
// Transport addresses: the 16-byte IPv4 socket address {u16 family 2, u16
// port (network order), 4-byte address, 8 zeros} and 4 zero bytes. Two
// addresses are equal when their first 16 bytes are.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "net/net.h"

constexpr int32_t TCP_MAXFRAME = 1024;  // the receive buffer
constexpr int32_t TCP_CLAIMSECONDS = 4;

// The listening endpoint (memory block "socket"). In memory only.
struct TcpEndpoint {
  std::thread thread;  // the accept thread
  int listener = -1;
  uint32_t ownip = 0;    // the listening address: calls go out from it
  uint16_t ownport = 0;
  // Guards the waiting caller and the connecting link's socket word.
  std::mutex mu;
  int accepted = -1;          // a caller waiting to be claimed
  NetAddress acceptedaddr{};  // its address
  int32_t deadline = 0;       // tick by which it must be claimed
  NetLink* connecting = nullptr;
  int connectfailed = -1;     // the connecting socket the thread saw fail
  NetService* service = nullptr;
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> running{0};
};

// The link's data block ("TCPDATA", max payload + 16 bytes), followed by
// the send buffer (2 + max payload bytes).
#pragma pack(push, 1)
struct TcpData {
  int32_t owned;
  uint16_t largest;     // longest frame payload accepted
  uint16_t pending;     // bytes of the send buffer still to send
  int32_t position;     // next byte of the send buffer to send
  uint16_t maxpayload;  // longest payload a send takes
};
#pragma pack(pop)
static_assert(sizeof(TcpData) == 14);
static_assert(offsetof(TcpData, largest) == 4);
static_assert(offsetof(TcpData, pending) == 6);
static_assert(offsetof(TcpData, position) == 8);

extern NetTransport tcptransport;
extern const NetLinkOps tcplinkops;

NetAddress tcpaddress(uint32_t ip, uint16_t port);
uint32_t tcpaddrip(const NetAddress& address);
uint16_t tcpaddrport(const NetAddress& address);

int32_t tcpinit();
int32_t tcpshutdown();
// Listens on port (bound to the "TCP Bind" address); null on failure.
NetEndpoint* tcpopen(uint16_t port, NetService* service);
int32_t tcpclose(NetEndpoint* endpoint);
int32_t tcpresolve(NetEndpoint* endpoint, const char* text, int32_t port, NetAddress* out);
int32_t tcpcompare(NetEndpoint* endpoint, const NetAddress* a, const NetAddress* b);
int32_t tcplocaladdress(NetEndpoint* endpoint, NetAddress* out);

// Link operations. The link's endpoint is its service's (link->peer.service),
// or the argument when the link has no service. A link whose peer address
// has family 0 answers: it waits for a caller. Otherwise it calls, retrying
// until connected or until its abort test says stop. Calls go out from the
// endpoint's listening port, so two ends that call each other at once meet
// on one connection (TCP allows one per pair of addresses): either both
// connects complete (a simultaneous open), or one end's call arrives at the
// other's listener first, that end's own connect is refused as "in use",
// and it takes the waiting caller, whose address is then exactly the wanted
// peer address. When the listening port cannot be used for a second
// (a connection to the peer still closing down), the next attempts go out
// from any port.
int32_t tcplinkopen(NetLink* link, const void* argument, int32_t maxpayload, int32_t windowexp);
// 0 while an earlier frame is still being sent or when the socket cannot
// take the frame now; 1 when the frame is sent or queued for the thread.
int32_t tcplinksend(NetLink* link, const uint8_t* data, int32_t length);
int32_t tcplinkclose(NetLink* link);
// The accept thread's read of one frame from the link's socket: when the
// whole frame is there it is offered to the receive callback and taken
// from the socket only when the callback accepts it. 0 when the connection
// is gone, failed, announced a frame longer than the largest accepted, or
// hung up (hangup non-zero) before the frame was complete; else 1.
int32_t tcpreceiveframe(NetLink* link, int32_t hangup);

// Once per run: 1 when a network is present (see platform/tcp.h), and the
// dotted local address is then in tcplocalhost().
int32_t tcpprobe(const char* name);
void tcpprobereset();
const char* tcplocalhost();
