// The IPX transport ("DOS IPX compatible", shown as "IPX" once probed),
// carried over UDP.
//
// An IPX address {network 4, node 6, socket 2 (network order), 8 zeros}
// maps to UDP as: network 0; node = the IPv4 address (4 bytes, network
// order) and 2 zero bytes; socket = the UDP port. Broadcasts go to the
// configured broadcast address on the sending endpoint's own port (see
// platform/udp.h). Two addresses are equal when node and socket are.
//
// A datagram is a big-endian u32 tag and at most 280 body bytes. Each
// endpoint keeps 256 receive buffers that circulate between a free list
// and a received list, so that several readers (the service task, each
// peer link) pick their own datagrams: a reader asking for tag T from
// address A gets everything but the tag-T datagrams of other addresses,
// which stay for their own readers; nobody's datagram lives more than 16
// ticks.
//
// Receive runs on the secondary timer thread, send on any thread; socket
// calls run under the network mutex (net/netlock.h).
#pragma once

#include <cstdint>

#include "cmn/queue.h"
#include "net/net.h"

constexpr int32_t IPX_BUFFERS = 256;
constexpr int32_t IPX_MAXBODY = 280;
constexpr int32_t IPX_MAXDATAGRAM = 4 + IPX_MAXBODY;
constexpr int32_t IPX_EXPIRY = 16;  // ticks a queued datagram waits for its reader
constexpr int32_t IPX_NAMELEN = 48;

// A message tag: 0xC5 and three letters, e.g. nettag("dat").
constexpr uint32_t nettag(const char (&letters)[4]) {
  return 0xC5000000u | (static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2]));
}

struct IpxBuffer {
  QueueLink link;
  int32_t arrival;   // tick of arrival
  int32_t length;    // received bytes, tag included
  NetAddress source;
  uint32_t tag;      // host order
  int32_t dropped;   // set by a drop request: expired
  uint8_t data[IPX_MAXDATAGRAM];
};

struct IpxEndpoint {
  uint16_t socketnumber;            // network order
  char wanted[IPX_NAMELEN + 1];     // the queried game name; empty: no query
  int socket;
  NetAddress own;
  Queue freelist;
  Queue received;
  IpxBuffer buffers[IPX_BUFFERS];
};

// The transport table (its name changes when the probe is given one).
extern NetTransport ipxtransport;

// Addresses.
NetAddress ipxaddress(uint32_t ip, uint16_t port);
uint32_t ipxaddrip(const NetAddress& address);
uint16_t ipxaddrport(const NetAddress& address);
bool ipxsameaddr(const NetAddress& a, const NetAddress& b);

// The table's operations.
int32_t ipxinit();
int32_t ipxshutdown();
NetEndpoint* ipxopen(uint16_t port, NetService* service);
int32_t ipxclose(NetEndpoint* endpoint);
int32_t ipxport(NetEndpoint* endpoint);
int32_t ipxadvertise(NetEndpoint* endpoint, const char* name);
int32_t ipxstopadvertise(NetEndpoint* endpoint);
int32_t ipxquery(NetEndpoint* endpoint, const char* name);
int32_t ipxendquery(NetEndpoint* endpoint);
int32_t ipxresolve(NetEndpoint* endpoint, const char* text, int32_t port, NetAddress* out);
int32_t ipxcompare(NetEndpoint* endpoint, const NetAddress* a, const NetAddress* b);
int32_t ipxlocaladdress(NetEndpoint* endpoint, NetAddress* out);
int32_t ipxbeforerequest(NetEndpoint* endpoint, const NetAddress* server);
int32_t ipxready(NetEndpoint* endpoint);
int32_t ipxwaiting(NetEndpoint* endpoint);
int32_t ipxsend(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag, const void* data, int32_t length);
int32_t ipxreceive(NetEndpoint* endpoint, NetAddress* address, uint32_t* tag, void* buffer, int32_t capacity);
int32_t ipxdrop(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag);

// Once per run: 1 when UDP sockets can be opened, and then registers the
// (IPX transport, IPX protocol) pair and takes the name as the display name.
int32_t ipxprobe(const char* name);
// Tests: the next probe asks again.
void ipxprobereset();

// A reply entry of the game's server type: sends "srv" with the wanted name
// to the entry's address when the entry's 48 name bytes equal the wanted
// name. The name is never read beyond its 48 bytes.
void ipxsapentry(NetEndpoint* endpoint, const NetAddress* entry, const uint8_t* name);

// Tests: buffers on the free list and on the received list.
int32_t ipxfreecount(NetEndpoint* endpoint);
int32_t ipxqueuedcount(NetEndpoint* endpoint);
