// The transport registry, the open-service list and the dispatchers.
#include "net/netregistry.h"

#include <array>
#include <cstring>

#include "cmn/threads.h"
#include "cmn/timer.h"
#include "net/netlink.h"

// Zero means not set yet. make_service_list computes a value only when it finds zero, so one
// stored before the first initnetservice is kept.
int32_t netrequestretry = 0;

namespace {

struct NetPair {
  const NetTransport* transport;
  const NetProtocol* protocol;
};

// The first pair_count entries are valid, and their order is the order in which initnetservice and
// enumnetservices try them. The tables are held by pointer, so they must outlive their
// registration.
std::array<NetPair, NET_MAXPAIRS> pairs{};
int32_t pair_count = 0;

Queue open_services;
// True from initqueue to freequeue. netserviceisopen and closenetservices test it so that they
// never touch a list that is not set up.
bool services_ready = false;
bool exit_registered = false;

void make_service_list() {
  if (services_ready) return;
  initqueue(&open_services, nullptr, nullptr);
  services_ready = true;
  // This flag survives closenetservices, so a list that is freed and made again does not register
  // the exit hook a second time.
  if (!exit_registered) {
    exit_registered = true;
    atexitfunc(closenetservices);
  }
  // The added 9 rounds the tenth of a second up: a timer rate of 62 gives 71 / 10 = 7 ticks, a
  // rate of 60 gives 6.
  if (netrequestretry == 0) netrequestretry = (timerfrequency.load() + 9) / 10;
}

// A dispatcher needs a service that has been through initnetservice.
bool has_protocol(const NetService* service) { return service != nullptr && service->protocol != nullptr; }
bool has_transport(const NetService* service) { return service != nullptr && service->transport != nullptr; }

}  // namespace

int32_t registernetpair(const NetTransport* transport, const NetProtocol* protocol) {
  if (transport == nullptr || protocol == nullptr || pair_count >= NET_MAXPAIRS) return 0;
  pairs[static_cast<size_t>(pair_count++)] = NetPair{transport, protocol};
  return 1;
}

int32_t netpaircount() { return pair_count; }

// Closing also frees the service list, and the zeroed retry interval makes the next initnetservice
// compute it again from the timer rate.
void netregistryreset() {
  closenetservices();
  pairs = {};
  pair_count = 0;
  netrequestretry = 0;
}

int32_t transportmatches(const NetTransport* transport, const NetGuid* identifier) {
  if (transport == nullptr || identifier == nullptr) return 0;
  return std::memcmp(transport->identifier.bytes, identifier->bytes, sizeof identifier->bytes) == 0 ? 1 : 0;
}

int32_t enumnetservices(NetEnumFunc function, void* a, void* b, int32_t longestname) {
  int32_t result = 1;
  // A zero result from a hook or from the callback ends the walk and becomes the return value. A
  // pair without a hook is passed over when longestname is above 32, and the result so far stands.
  for (int32_t i = 0; i < pair_count && result != 0; ++i) {
    const NetPair& p = pairs[static_cast<size_t>(i)];
    if (p.protocol->enumhook != nullptr) {
      result = p.protocol->enumhook(function, a, b, longestname);
    } else if (longestname <= 32 && function != nullptr) {
      result = function(&p.transport->identifier, p.transport->name, 250);
    }
  }
  return result;
}

int32_t netserviceisopen(NetService* service) {
  if (!services_ready || service == nullptr) return 0;
  return netqueuehas(&open_services, service) ? 1 : 0;
}

int32_t initnetservice(NetService* service, NetAcceptFunc accept, const NetGuid* game, const NetGuid* transport,
                       uint16_t port, const char* name, const char* name2) {
  if (service == nullptr) return 0;
  make_service_list();
  // The close has to come before the structure is cleared below, because it reaches the protocol
  // through the pointer stored in the service.
  if (netserviceisopen(service) != 0) closenetservice(service);
  *service = NetService{};
  for (int32_t i = 0; i < pair_count; ++i) {
    const NetPair& p = pairs[static_cast<size_t>(i)];
    // The pair is stored before the open, so the protocol's open already finds its transport and
    // accept function in the service. Each further attempt overwrites them with the next pair.
    service->transport = p.transport;
    service->protocol = p.protocol;
    service->accept = accept;
    // A pair without an enumeration hook must match the identifier exactly. One with a hook skips
    // this test, and its open gets the identifier to judge for itself.
    if (p.protocol->enumhook == nullptr && transportmatches(p.transport, transport) == 0) continue;
    int32_t result = p.protocol->open(service, game, transport, port, name, name2);
    if (result != 0) {
      // Only a successful open puts the service on the list, so closenetservices closes nothing
      // that failed to open.
      queueappend(&open_services, service);
      return result;
    }
  }
  return 0;
}

int32_t closenetservice(NetService* service) {
  // The list is asked first, so a null or never opened service returns here before its protocol
  // pointer is used.
  if (netserviceisopen(service) == 0) return 0;
  int32_t result = service->protocol->close(service);
  queueremove(&open_services, service);
  return result;
}

void closenetservices() {
  if (!services_ready) return;
  // Takes the head until the list is empty. The removal is what moves the loop on, whatever the
  // protocol's close returns.
  while (auto* service = static_cast<NetService*>(queuenth(&open_services, 0))) {
    service->protocol->close(service);
    queueremove(&open_services, service);
  }
  freequeue(&open_services);
  services_ready = false;
}

// ---- dispatchers -------------------------------------------------------------

int32_t searchnetgames(NetService* service, NetGameFunc function, int32_t ticks, const char* name) {
  return has_protocol(service) ? service->protocol->searchgames(service, function, ticks, name) : 0;
}

int32_t setnetgame(NetService* service, const NetAddress* server, const char* password) {
  return has_protocol(service) ? service->protocol->join(service, server, password) : 0;
}

int32_t getnetgameinfo(NetService* service, const NetAddress* server, NetGameDesc* out) {
  return has_protocol(service) ? service->protocol->getdescription(service, server, out) : 0;
}

int32_t newnetgame(NetService* service, const NetGameDesc* desc, const char* password, NetNewPlayerFunc function) {
  return has_protocol(service) ? service->protocol->newgame(service, desc, password, function) : 0;
}

int32_t setnetgameinfo(NetService* service, const NetGameDesc* desc) {
  return has_protocol(service) ? service->protocol->setdescription(service, desc) : 0;
}

int32_t closenetgame(NetService* service, int32_t drop) {
  return has_protocol(service) ? service->protocol->closegame(service, drop) : 0;
}

int32_t opennetgame(NetService* service) {
  return has_protocol(service) ? service->protocol->opengame(service) : 0;
}

int32_t leavenetgame(NetService* service) {
  // This asks the open list, not has_protocol as the other game calls do, so leaving a service
  // that has been closed counts as success.
  if (netserviceisopen(service) == 0) return 1;
  return service->protocol->leave(service);
}

int32_t getnetplayers(NetService* service, const NetAddress* server, NetPlayerFunc function) {
  return has_protocol(service) ? service->protocol->listplayers(service, server, function) : 0;
}

int32_t killnetplayer(NetService* service, const NetAddress* player) {
  return has_protocol(service) ? service->protocol->killplayer(service, player) : 0;
}

int32_t opennetconnection(NetService* service, NetLink* link, int32_t maxpayload, int32_t windowexp) {
  if (!has_protocol(service)) return 0;
  if (link != nullptr) {
    // Written before the protocol runs, so that its open already finds the owning service in the
    // link's peer address.
    link->peer.devicestate = 0;
    link->peer.service = service;
  }
  return service->protocol->openconnection(service, link, maxpayload, windowexp);
}

// A service without a transport also gives 0, the same answer a failed comparison would give.
int32_t netaddrequal(NetService* service, const NetAddress* a, const NetAddress* b) {
  return has_transport(service) ? service->transport->compare(service->endpoint, a, b) : 0;
}

int32_t netresolve(NetService* service, const char* text, int32_t port, NetAddress* out) {
  return has_transport(service) ? service->transport->resolve(service->endpoint, text, port, out) : 0;
}

int32_t netaddrport(NetService* service) {
  return has_transport(service) ? service->transport->port(service->endpoint) : 0;
}
