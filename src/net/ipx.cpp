// The IPX transport over UDP.
#include "net/ipx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlock.h"
#include "net/netregistry.h"
#include "net/netservice.h"
#include "net/sap.h"
#include "platform/udp.h"

NetTransport ipxtransport = {
    "DOS IPX compatible",
    {{0xE0, 0xC2, 0x1E, 0x12, 0x9E, 0x49, 0xCF, 0x11, 0xAD, 0x1C, 0x00, 0x20, 0xAF, 0xD3, 0xBD, 0x3F}},
    ipxinit,
    ipxshutdown,
    ipxopen,
    ipxclose,
    ipxport,
    ipxadvertise,
    ipxstopadvertise,
    ipxquery,
    ipxendquery,
    ipxresolve,
    ipxcompare,
    ipxlocaladdress,
    ipxbeforerequest,
    ipxready,
    ipxwaiting,
    ipxsend,
    ipxreceive,
    ipxdrop,
};

namespace {

// -1 until a probe has run, then its answer, 0 or 1.
int32_t probe_answer = -1;
// Backs ipxtransport.name after a named probe, so the table does not depend on the caller's
// string. Holds 32 characters and the terminator.
char probe_name[33];

IpxEndpoint* as_endpoint(NetEndpoint* endpoint) { return static_cast<IpxEndpoint*>(endpoint); }

// Hands a buffer back to the free list.
void release(IpxEndpoint* e, IpxBuffer* x) { queueappend(&e->freelist, x); }

// Reads every waiting datagram into free buffers.
void drain(IpxEndpoint* e) {
  // Stops when no buffer is free, when the receive gives a negative count, or at junk. Each buffer
  // popped is either queued on received or released, so the pool never shrinks.
  for (;;) {
    auto* x = static_cast<IpxBuffer*>(queuepop(&e->freelist));
    if (x == nullptr) return;
    uint32_t ip = 0;
    uint16_t port = 0;
    bool ipv4 = false;
    int n;
    {
      // Scoped to the socket call: parsing and queueing below run without the network mutex.
      NetLock lock;
      n = plat::udp_recv(e->socket, x->data, sizeof x->data, ip, port, ipv4);
    }
    if (n < 0) {
      release(e, x);
      return;
    }
    const NetAddress source = ipxaddress(ip, port);
    // Replies are looked for only while a query is active, and before the tag test. A datagram
    // taken as a reply is used up here and never reaches the received list.
    if (e->wanted[0] != '\0' && ipv4 && sapparsereply(e, &source, x->data, n) != 0) {
      release(e, x);
      continue;
    }
    // Tag 0 is kept off the received list because ipxreceive uses it to report that nothing was
    // there.
    const uint32_t tag = n >= 4 ? getmbe(x->data, 4) : 0;
    if (n < 4 || tag == 0 || !ipv4) {
      // Junk ends the drain, but its buffer goes back: otherwise 256 junk
      // datagrams would leave the endpoint deaf for good.
      release(e, x);
      return;
    }
    x->arrival = getticks();
    // Includes the 4 tag bytes: a datagram of 20 bytes is stored as 20 and delivers a body of 16.
    x->length = n;
    x->source = source;
    x->tag = tag;
    x->dropped = 0;
    queueappend(&e->received, x);
  }
}

// A datagram that arrived at tick 100 is still good at 116 and expired at 117. A dropped one is
// expired at once.
bool expired(const IpxBuffer* x, int32_t now) { return x->dropped != 0 || tickdiff(now, x->arrival + IPX_EXPIRY) > 0; }

}  // namespace

// ---- addresses ------------------------------------------------------------------

NetAddress ipxaddress(uint32_t ip, uint16_t port) {
  // Zero-filled first, so the network number, the last two node bytes and the tail stay 0. Port
  // 0x1234 lands as 0x12, 0x34 in bytes 10 and 11.
  NetAddress a{};
  putmbe(a.bytes + 4, ip, 4);
  putmbe(a.bytes + 10, port, 2);
  return a;
}

uint32_t ipxaddrip(const NetAddress& address) { return getmbe(address.bytes + 4, 4); }
uint16_t ipxaddrport(const NetAddress& address) { return static_cast<uint16_t>(getmbe(address.bytes + 10, 2)); }

// Bytes 4 to 11 are the node and the socket; the network number and the tail do not count.
bool ipxsameaddr(const NetAddress& a, const NetAddress& b) { return std::memcmp(a.bytes + 4, b.bytes + 4, 8) == 0; }

// ---- the table ---------------------------------------------------------------------

int32_t ipxinit() { return 65507; }
int32_t ipxshutdown() { return 1; }

// Builds the endpoint inside one allocated block, with all its buffers on the free list before the
// socket is opened. On failure the queues and the block are freed again and the result is null.
NetEndpoint* ipxopen(uint16_t port, NetService*) {
  void* block = allocblock("socket", static_cast<int32_t>(sizeof(IpxEndpoint)), MEM_VMM);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(IpxEndpoint));
  auto* e = new (block) IpxEndpoint{};
  initqueue(&e->freelist, nullptr, nullptr);
  initqueue(&e->received, nullptr, nullptr);
  for (IpxBuffer& x : e->buffers) queueappend(&e->freelist, &x);
  const plat::UdpConfig config = plat::udp_config();
  e->socket = plat::udp_open(config.bind_ip, port, true);
  uint32_t ip = 0;
  uint16_t bound = 0;
  // The address is read back from the socket because a request for port 0 lets the system choose;
  // own and socketnumber must hold the port really bound.
  if (e->socket < 0 || !plat::udp_local(e->socket, ip, bound)) {
    plat::udp_close(e->socket);
    freequeue(&e->freelist);
    freequeue(&e->received);
    freeblock(block);
    return nullptr;
  }
  e->own = ipxaddress(ip, bound);
  // Written as big-endian bytes; ipxport reads it back the same way.
  putmbe(reinterpret_cast<uint8_t*>(&e->socketnumber), bound, 2);
  return e;
}

// The queues and the socket handle live inside the block, so the block is freed last. The endpoint
// must not be used afterwards.
int32_t ipxclose(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  plat::udp_close(e->socket);
  freequeue(&e->freelist);
  freequeue(&e->received);
  e->~IpxEndpoint();
  freeblock(e);
  return 1;
}

int32_t ipxport(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  return e != nullptr ? static_cast<int32_t>(getmbe(reinterpret_cast<const uint8_t*>(&e->socketnumber), 2)) : 0;
}

int32_t ipxadvertise(NetEndpoint* endpoint, const char* name) {
  IpxEndpoint* e = as_endpoint(endpoint);
  return e != nullptr ? sapadvertise(e, &e->own, name) : 0;
}

int32_t ipxstopadvertise(NetEndpoint*) { return sapstop(); }

int32_t ipxquery(NetEndpoint* endpoint, const char* name) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  // wanted is set before the query goes out, so drain can already recognize the replies. At most
  // 48 characters go into the 49 zeroed bytes, which keeps the terminator. A null name leaves
  // wanted empty: the query is still sent, but drain parses no replies.
  std::memset(e->wanted, 0, sizeof e->wanted);
  if (name != nullptr) std::strncpy(e->wanted, name, IPX_NAMELEN);
  return sapquery(e->socket);
}

int32_t ipxendquery(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  // Clearing the first byte is enough, since drain and ipxsapentry test only that one for an
  // active query.
  if (e != nullptr) e->wanted[0] = '\0';
  return 1;
}

int32_t ipxresolve(NetEndpoint*, const char*, int32_t, NetAddress*) { return 0; }

int32_t ipxcompare(NetEndpoint*, const NetAddress* a, const NetAddress* b) {
  return a != nullptr && b != nullptr && ipxsameaddr(*a, *b) ? 1 : 0;
}

int32_t ipxlocaladdress(NetEndpoint* endpoint, NetAddress* out) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr || out == nullptr) return 0;
  *out = e->own;
  return 1;
}

int32_t ipxbeforerequest(NetEndpoint*, const NetAddress*) { return 0; }

int32_t ipxready(NetEndpoint*) { return 1; }

// A queued datagram answers without a socket call. It counts even when expired or dropped, so 1
// does not promise that ipxreceive will deliver something.
int32_t ipxwaiting(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  if (queuecount(&e->received) > 0) return 1;
  NetLock lock;
  return plat::udp_wait_readable(e->socket, 0) == 1 ? 1 : 0;
}

int32_t ipxsend(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag, const void* data, int32_t length) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  // A long body is cut, not refused: of 300 bytes, 280 go out behind the 4 tag bytes, and the
  // result is 1 when all 284 were sent. Null data sends the tag alone.
  const int32_t body = data != nullptr ? std::clamp(length, 0, IPX_MAXBODY) : 0;
  uint8_t datagram[IPX_MAXDATAGRAM];
  putmbe(datagram, tag, 4);
  if (body > 0) std::memcpy(datagram + 4, data, static_cast<size_t>(body));
  uint32_t ip;
  uint16_t port;
  if (address != nullptr) {
    ip = ipxaddrip(*address);
    port = ipxaddrport(*address);
  } else {
    ip = plat::udp_config().broadcast_ip;
    port = static_cast<uint16_t>(ipxport(e));
  }
  NetLock lock;
  return plat::udp_send(e->socket, ip, port, datagram, static_cast<size_t>(4 + body)) == 4 + body ? 1 : 0;
}

// tag and address work both ways: on entry they choose, on return they hold the tag and source of
// the datagram taken. A return of 0 can also be a datagram without a body, so the caller tells
// them apart by the tag, which is 0 only when nothing was taken.
int32_t ipxreceive(NetEndpoint* endpoint, NetAddress* address, uint32_t* tag, void* buffer, int32_t capacity) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  // Without a tag this is 0, which no queued datagram carries, so nothing is passed over for its
  // address.
  const uint32_t wantedtag = tag != nullptr ? *tag : 0;
  drain(e);
  const int32_t now = getticks();
  IpxBuffer* taken = nullptr;
  int32_t i = 0;
  while (auto* x = static_cast<IpxBuffer*>(queuenth(&e->received, i))) {
    if (expired(x, now)) {
      // Removal moves the next datagram to index i, so i is not advanced.
      queueremove(&e->received, x);
      release(e, x);
      continue;
    }
    if (x->tag == wantedtag && address != nullptr && !ipxsameaddr(x->source, *address)) {
      ++i;
      continue;
    }
    queueremove(&e->received, x);
    taken = x;
    break;
  }
  if (taken == nullptr) {
    if (tag != nullptr) *tag = 0;
    return 0;
  }
  if (address != nullptr) *address = taken->source;
  if (tag != nullptr) *tag = taken->tag;
  // A body longer than capacity is cut and its rest is lost with the release below. A negative
  // capacity counts as 0, which keeps the clamp's bounds in order.
  int32_t n = std::clamp(taken->length - 4, 0, std::max(capacity, 0));
  if (buffer == nullptr) n = 0;
  if (n > 0) std::memcpy(buffer, taken->data + 4, static_cast<size_t>(n));
  release(e, taken);
  return n;
}

// Only marks the matching datagrams, with a null address matching every source. Their buffers
// return to the free list when a later ipxreceive walks over them.
int32_t ipxdrop(NetEndpoint* endpoint, const NetAddress* address, uint32_t tag) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr) return 0;
  queuelock(&e->received);
  for (QueueLink* q = e->received.head; q != nullptr; q = q->next) {
    // Valid because link is the first member of IpxBuffer.
    auto* x = reinterpret_cast<IpxBuffer*>(q);
    if (x->tag == tag && (address == nullptr || ipxsameaddr(x->source, *address))) {
      x->dropped = 1;
      x->arrival = 0;
    }
  }
  queueunlock(&e->received);
  return 1;
}

// ---- probe and discovery hook -----------------------------------------------------

int32_t ipxprobe(const char* name) {
  // Both answers stick, so the pair is registered at most once between resets.
  if (probe_answer >= 0) return probe_answer;
  // Port 0 lets the system pick a free one; the socket only proves that one can be opened.
  int fd = plat::udp_open(plat::udp_config().bind_ip, 0, true);
  if (fd < 0) {
    probe_answer = 0;
    return 0;
  }
  plat::udp_close(fd);
  registernetpair(&ipxtransport, &ipxprotocol);
  if (name != nullptr) {
    std::memset(probe_name, 0, sizeof probe_name);
    std::strncpy(probe_name, name, sizeof probe_name - 1);
    ipxtransport.name = probe_name;
  }
  probe_answer = 1;
  return 1;
}

// Forgets the answer and the display name; the registered pair is left as it is.
void ipxprobereset() {
  probe_answer = -1;
  ipxtransport.name = "DOS IPX compatible";
}

void ipxsapentry(NetEndpoint* endpoint, const NetAddress* entry, const uint8_t* name) {
  IpxEndpoint* e = as_endpoint(endpoint);
  if (e == nullptr || entry == nullptr || name == nullptr || e->wanted[0] == '\0') return;
  // Compares up to and including the terminator, so "abc" does not match "abcd", and bytes after
  // the zero are ignored. A name that fills all 48 bytes matches without one.
  for (int i = 0; i < IPX_NAMELEN; ++i) {
    if (name[i] != static_cast<uint8_t>(e->wanted[i])) return;
    if (name[i] == 0) break;
  }
  // The terminator is sent too: at most 49 bytes, well under IPX_MAXBODY.
  const size_t length = std::strlen(e->wanted) + 1;
  ipxsend(e, entry, nettag("srv"), e->wanted, static_cast<int32_t>(length));
}

// Together with ipxqueuedcount this gives IPX_BUFFERS whenever no call holds a buffer.
int32_t ipxfreecount(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  return e != nullptr ? queuecount(&e->freelist) : 0;
}

int32_t ipxqueuedcount(NetEndpoint* endpoint) {
  IpxEndpoint* e = as_endpoint(endpoint);
  return e != nullptr ? queuecount(&e->received) : 0;
}
