// Game discovery: hosts advertise a service entry under the game's server
// type and a fixed game name, answer service queries and are found by
// machines that broadcast queries and read the replies.
//
// The discovery socket (0x0452 on an IPX network) is the UDP port of the
// setting "IPX Port" (platform/udp.h). Several advertisers on one machine
// share it (SO_REUSEADDR): each gets every broadcast query and answers it
// from its own socket. All SAP numbers are big-endian:
//   query  (4 bytes): u16 1 (general service query), u16 server type
//   reply:  u16 2, then 64-byte entries {u16 type, name 48, network 4,
//           node 6, socket 2, u16 hops}
//   advertised entry (66 bytes): u16 2, one entry; hops 1, 16 withdrawn.
//
// One advertiser per process: sapadvertise starts its thread, sapstop asks
// it to leave (a flag it checks at least every 50 ms), joins it and
// broadcasts the withdrawal.
#pragma once

#include <cstdint>

#include "net/net.h"

constexpr uint16_t SAP_SERVERTYPE = 0x08BE;
constexpr uint16_t SAP_ALLTYPES = 0xFFFF;
constexpr int32_t SAP_QUERYSIZE = 4;
constexpr int32_t SAP_REPLYENTRY = 64;
constexpr int32_t SAP_ENTRYSIZE = 66;
constexpr int32_t SAP_NAMELEN = 48;
constexpr uint32_t SAP_PERIOD = 60000;      // ms between periodic broadcasts
constexpr uint32_t SAP_FIRSTBROADCAST = 4;  // ms after the start

// "KVGAME." and the identifier's fields in lower-case hexadecimal: 42
// characters and a terminator.
void makegamename(const NetGuid* game, char out[43]);
// Broadcasts a general query for the game's server type from the socket:
// 1 when sent.
int32_t sapquery(int socket);
// A datagram an IPX endpoint read while its query runs: 0 unless it came
// from the discovery port and is a reply (type 2). Otherwise every whole
// entry of the game's server type goes to ipxsapentry, and 1 is returned.
// Entries are counted from the length alone ((length - 2) / 64).
int32_t sapparsereply(NetEndpoint* endpoint, const NetAddress* source, const uint8_t* datagram, int32_t length);
// Builds the advertised entry for a name and an own address.
void sapbuildentry(uint8_t out[SAP_ENTRYSIZE], const char* name, const NetAddress* own, uint16_t hops);
// Starts advertising the name (1; also when already running), 0 when the
// discovery socket cannot be had or the thread not started.
int32_t sapadvertise(NetEndpoint* endpoint, const NetAddress* own, const char* name);
// Stops advertising and withdraws the entry; 1.
int32_t sapstop();
// 1 while the advertiser runs.
int32_t sapadvertising();
