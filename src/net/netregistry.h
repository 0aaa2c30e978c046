// The registry of (transport, protocol) pairs, the open net services and the
// dispatchers that reach a service's protocol or transport.
//
// Pairs are registered once per run by the transports' probes, in order, up
// to 8, and never removed (tests reset the registry with netregistryreset).
// initnetservice tries the pairs in registration order: the first whose
// protocol accepts the transport identifier and opens wins. Services are
// used from the main thread; the open-service list is a locked queue.
#pragma once

#include <cstdint>

#include "net/net.h"

constexpr int NET_MAXPAIRS = 8;

// Adds a pair; 0 when the registry is full (or a table is missing).
int32_t registernetpair(const NetTransport* transport, const NetProtocol* protocol);
// Number of registered pairs.
int32_t netpaircount();
// Forgets every pair and closes every open service (tests).
void netregistryreset();

// The request retry interval of the net services in ticks: (timer rate + 9)
// / 10, set by the first initnetservice.
extern int32_t netrequestretry;

// 1 when the transport's identifier is the given one.
int32_t transportmatches(const NetTransport* transport, const NetGuid* identifier);
// Reports the registered transports (see the protocol's enumeration hook);
// returns the last result, 1 when nothing is registered.
int32_t enumnetservices(NetEnumFunc function, void* a, void* b, int32_t longestname);
// Opens the service over the first pair that takes it; the open operation's
// result, 0 when none opened. An open service is closed first.
int32_t initnetservice(NetService* service, NetAcceptFunc accept, const NetGuid* game, const NetGuid* transport,
                       uint16_t port, const char* name, const char* name2);
// Closes an open service: the protocol's close result; 0 when it was not open.
int32_t closenetservice(NetService* service);
// Closes every open service (registered to run at exit).
void closenetservices();
// 1 when the service is on the open-service list.
int32_t netserviceisopen(NetService* service);

// Dispatchers through the service's protocol.
int32_t searchnetgames(NetService* service, NetGameFunc function, int32_t ticks, const char* name);
int32_t setnetgame(NetService* service, const NetAddress* server, const char* password);
int32_t getnetgameinfo(NetService* service, const NetAddress* server, NetGameDesc* out);
int32_t newnetgame(NetService* service, const NetGameDesc* desc, const char* password, NetNewPlayerFunc function);
int32_t setnetgameinfo(NetService* service, const NetGameDesc* desc);
int32_t closenetgame(NetService* service, int32_t drop);
int32_t opennetgame(NetService* service);
// 1 without asking the protocol when the service is not open.
int32_t leavenetgame(NetService* service);
int32_t getnetplayers(NetService* service, const NetAddress* server, NetPlayerFunc function);
int32_t killnetplayer(NetService* service, const NetAddress* player);
// With a link: clears its device state word and stores the service in it
// first. With a null link: the size of the data block the open will use.
int32_t opennetconnection(NetService* service, NetLink* link, int32_t maxpayload, int32_t windowexp);

// Dispatchers through the service's transport.
int32_t netaddrequal(NetService* service, const NetAddress* a, const NetAddress* b);
int32_t netresolve(NetService* service, const char* text, int32_t port, NetAddress* out);
int32_t netaddrport(NetService* service);
