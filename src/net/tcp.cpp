// The TCP/IP transport and the TCP stream link.
#include "net/tcp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/netlock.h"
#include "net/netregistry.h"
#include "net/netservice.h"
#include "platform/tcp.h"

namespace {

int32_t tcp_port(NetEndpoint* endpoint);
// Fillers for the transport's table: naming, datagram and similar entries that this stream
// transport does not carry out answer 0.
int32_t tcp_none(NetEndpoint*) { return 0; }
int32_t tcp_none_name(NetEndpoint*, const char*) { return 0; }
int32_t tcp_none_addr(NetEndpoint*, const NetAddress*) { return 0; }
int32_t tcp_none_send(NetEndpoint*, const NetAddress*, uint32_t, const void*, int32_t) { return 0; }
int32_t tcp_none_receive(NetEndpoint*, NetAddress*, uint32_t*, void*, int32_t) { return 0; }
int32_t tcp_none_drop(NetEndpoint*, const NetAddress*, uint32_t) { return 0; }

}  // namespace

NetTransport tcptransport = {
    "TCP/IP",
    {{0xA0, 0x3D, 0x5E, 0x36, 0x2B, 0x4F, 0xD2, 0x11, 0x9C, 0x61, 0x00, 0x40, 0x05, 0x2C, 0x7A, 0x10}},
    tcpinit,
    tcpshutdown,
    tcpopen,
    tcpclose,
    tcp_port,
    tcp_none_name,
    tcp_none,
    tcp_none_name,
    tcp_none,
    tcpresolve,
    tcpcompare,
    tcplocaladdress,
    tcp_none_addr,
    tcp_none,
    tcp_none,
    tcp_none_send,
    tcp_none_receive,
    tcp_none_drop,
};

const NetLinkOps tcplinkops = {1, tcplinkopen, tcplinksend, nullptr, tcplinkclose};

namespace {

std::atomic<int32_t> started{0};
// -1 until the first tcpprobe, then its answer, 0 or 1, until tcpprobereset.
int32_t probe_answer = -1;
char local_host[16];

TcpEndpoint* as_endpoint(NetEndpoint* endpoint) { return static_cast<TcpEndpoint*>(endpoint); }
TcpData* as_data(NetLink* link) { return static_cast<TcpData*>(link->datablock); }
// The outgoing frame lies in the same block, directly behind the TcpData. The size computed in
// tcplinkopen must therefore cover the structure, the two length bytes and the largest payload.
uint8_t* send_buffer(TcpData* d) { return reinterpret_cast<uint8_t*>(d) + sizeof(TcpData); }

int32_t tcp_port(NetEndpoint* endpoint) {
  // The first word of the endpoint: its listening socket stands for it.
  return endpoint == nullptr ? 0 : as_endpoint(endpoint)->listener;
}

// One turn of a wait loop: the system tasks, then a tick's sleep.
int32_t wait_turn() {
  const int32_t result = servicesystemtasks(0);
  const int32_t rate = timerfrequency.load();
  // At a rate of 60 this sleeps 16 ms. The lower bound matters above 1000 ticks a second, where
  // the division gives 0.
  sleepms(rate > 0 ? static_cast<uint32_t>(std::max(1, 1000 / rate)) : 1u);
  return result;
}

bool on_list(Queue* list, NetLink* link) { return netqueuehas(list, link); }

// The peer went away or broke the framing: the link closes with its closed
// callback. Called with the layer's mutex held.
void drop_link(NetLink* link) {
  plat::tcp_close(link->peer.devicestate);
  link->peer.devicestate = -1;
  // The link may already be off the open list; its connection is then closed without a callback.
  // Otherwise it is moved to the closed list first, so that the callback finds it where
  // tcplinkclose looks for it.
  if (!on_list(linkopenlist(), link)) return;
  queueremove(linkopenlist(), link);
  link->state.store(NETLINK_CLOSED);
  queueappend(linkclosedlist(), link);
  void (*closed)(NetLink*) = link->closed;
  // The callback may release the link; nothing of it is touched after.
  closed(link);
}

// Sends more of the pending frame. False when the connection failed.
bool send_more(NetLink* link) {
  // Keeps tcplinksend, which takes the same lock, from starting a frame while position and pending
  // change here.
  NetLock lock;
  TcpData* d = as_data(link);
  if (d->pending == 0) return true;
  const int n = plat::tcp_send(link->peer.devicestate, send_buffer(d) + d->position, d->pending);
  if (n == plat::TCP_WOULDBLOCK) return true;
  if (n < 0) {
    d->pending = 0;
    return false;
  }
  // A frame of 102 bytes of which 40 went out has position 40 and pending 62. When the remaining
  // 62 are sent pending is 0 and the next frame may start.
  d->position += n;
  d->pending = static_cast<uint16_t>(d->pending - n);
  return true;
}

int32_t accept_refused(TcpEndpoint* e, const NetAddress& peer) {
  NetService* s = e->service;
  // Without a service or an accept callback every caller is welcome.
  if (s == nullptr || s->accept == nullptr) return 0;
  return s->accept(s, &peer, 0, nullptr) == 0 ? 1 : 0;
}

// The connection as it was before the poll. The descriptor is kept beside the link to tell
// afterwards whether the link still has the same connection.
struct Served {
  NetLink* link;
  int fd;
};

// Step 1: a caller nobody wants or nobody claimed in time goes.
void expire_caller(TcpEndpoint* e) {
  std::lock_guard lock(e->mu);
  if (e->accepted < 0) return;
  // The service is asked again on every turn, so a caller can still be sent away after it was
  // accepted from the listener.
  if (accept_refused(e, e->acceptedaddr) != 0 || tickdiff(getticks(), e->deadline) > 0) {
    plat::tcp_close(e->accepted);
    e->accepted = -1;
  }
}

void take_caller(TcpEndpoint* e) {
  uint32_t ip = 0;
  uint16_t port = 0;
  plat::TcpAcceptResult result;
  int fd;
  {
    NetLock lock;
    fd = plat::tcp_accept(e->listener, ip, port, result);
  }
  // A broken listener ends the accept thread at its next look at the flag.
  if (result == plat::TcpAcceptResult::broken) e->stop.store(1);
  if (fd < 0) return;
  std::lock_guard lock(e->mu);
  // Cannot overwrite a waiting caller: the thread comes here only when none was waiting, and no
  // other code sets this field to a new connection.
  e->accepted = fd;
  e->acceptedaddr = tcpaddress(ip, port);
  const int32_t rate = std::max(1, timerfrequency.load());
  // The time answer or call has to claim the connection, in ticks. After it expire_caller closes
  // the connection.
  e->deadline = getticks() + rate * TCP_CLAIMSECONDS;
}

void check_connect(TcpEndpoint* e, int fd) {
  const int error = plat::tcp_connect_error(fd);
  std::lock_guard lock(e->mu);
  NetLink* link = e->connecting;
  // The descriptor was polled without the mutex; call may have given up this attempt or begun
  // another since.
  if (link == nullptr || link->peer.devicestate != fd) return;
  if (error == 0) {
    link->state.store(1);
    e->connecting = nullptr;
  } else if (error != EINPROGRESS) {
    // Only noted here. call compares the number with its own descriptor, closes it and tries
    // again.
    e->connectfailed = fd;
  }
}

void accept_thread(TcpEndpoint* e) {
  e->running.store(1);
  std::vector<plat::TcpPollEntry> entries;
  // The poll entries have a fixed order: the listener if no caller waits, the connect under way if
  // there is one, then one entry for each served link. The code after the poll relies on that
  // order.
  std::vector<Served> served;
  while (e->stop.load() == 0) {
    expire_caller(e);
    entries.clear();
    served.clear();
    bool waiting;
    int connectfd = -1;
    {
      std::lock_guard lock(e->mu);
      // There is room for one unclaimed caller. While it waits the listener is not polled, and
      // further callers stay in the system's queue.
      waiting = e->accepted >= 0;
      // A connect already noted as failed is left out, since it would be reported again at once
      // until call closes it.
      if (e->connecting != nullptr && e->connectfailed != e->connecting->peer.devicestate) {
        connectfd = e->connecting->peer.devicestate;
      }
    }
    if (!waiting) entries.push_back({e->listener, true, false, false, false, false});
    if (connectfd >= 0) entries.push_back({connectfd, false, true, false, false, false});
    // Ties the two lists together: served[i] belongs to entries[first + i].
    const size_t first = entries.size();
    linklock();
    Queue* open = linkopenlist();
    for (int32_t i = 0; auto* link = static_cast<NetLink*>(queuenth(open, i)); ++i) {
      // Links of other kinds share this list. They must be skipped before as_data, which is right
      // only for a TCP link's data block.
      if (link->ops == nullptr || link->ops->stream == 0 || link->peer.devicestate < 0) continue;
      NetLock lock;
      served.push_back({link, link->peer.devicestate});
      // Writing is polled only while part of a frame is left, because an idle connection is nearly
      // always writable and would end the poll at once.
      entries.push_back({link->peer.devicestate, true, as_data(link)->pending != 0, false, false, false});
    }
    linkunlock();
    if (entries.empty()) {
      sleepms(1);
      continue;
    }
    if (waiting && first == entries.size() && connectfd < 0) sleepms(1);
    // The limit of 10 ms bounds how long a stop request, a claim deadline or a newly opened link
    // goes unnoticed.
    if (plat::tcp_poll(entries.data(), entries.size(), 10) <= 0) continue;
    size_t k = 0;
    // k advances only for entries that were really added, so with a waiting caller the connect is
    // entry 0 instead of 1.
    if (!waiting && entries[k++].readable) take_caller(e);
    if (connectfd >= 0 && entries[k++].writable) check_connect(e, connectfd);
    linklock();
    for (size_t i = 0; i < served.size(); ++i) {
      NetLink* link = served[i].link;
      const plat::TcpPollEntry& x = entries[first + i];
      // The link may have closed (and a new one taken its place) meanwhile.
      if (!on_list(linkopenlist(), link) || link->peer.devicestate != served[i].fd) continue;
      bool alive = true;
      // Input is handled before output; if it ends the link, nothing more is sent on it. The
      // hang-up flag decides whether an incomplete frame may still be waited for.
      if (x.readable) alive = tcpreceiveframe(link, x.hangup ? 1 : 0) != 0;
      if (alive && x.writable) alive = send_more(link);
      if (!alive) drop_link(link);
    }
    linkunlock();
  }
  e->running.store(0);
}

// Takes the waiting caller for the link, under the endpoint's mutex.
bool claim(TcpEndpoint* e, NetLink* link, bool answering) {
  if (e->accepted < 0) return false;
  if (!answering) {
    // The caller's address must be the wanted peer's, port included.
    if (std::memcmp(e->acceptedaddr.bytes, link->peer.address.bytes, 16) != 0) return false;
    // Both sides may be calling each other. The peer's call has arrived, so the link's own attempt
    // is given up and the accepted connection takes its place.
    plat::tcp_close(link->peer.devicestate);
  }
  link->peer.devicestate = e->accepted;
  e->accepted = -1;
  link->state.store(1);
  // Keeps the accept thread from applying a later connect result to a link that is already
  // connected.
  if (e->connecting == link) e->connecting = nullptr;
  return true;
}

int32_t answer(TcpEndpoint* e, NetLink* link) {
  // Waits without a time limit of its own; a caller or the link's abort test ends it. The mutex is
  // free during the test and the pause, so the accept thread can deliver a caller.
  for (;;) {
    {
      std::lock_guard lock(e->mu);
      if (claim(e, link, true)) return 1;
    }
    if (link->aborttest(link) != 0) return 0;
    wait_turn();
  }
}

int32_t call(TcpEndpoint* e, NetLink* link) {
  const uint32_t ip = tcpaddrip(link->peer.address);
  const uint16_t port = tcpaddrport(link->peer.address);
  {
    std::lock_guard lock(e->mu);
    // From here the accept thread polls the attempt's descriptor and sets the state to 1 when the
    // connect completes.
    e->connecting = link;
  }
  // Calling from the listener's own port lets the peer see the address it may itself be calling,
  // which claim compares with the port included.
  bool from_own_port = e->ownport != 0;
  bool stopped = false;
  while (!stopped && link->state.load() != 1) {
    plat::TcpConnectResult result;
    const int fd = from_own_port ? plat::tcp_connect(ip, port, result, e->ownip, e->ownport)
                                 : plat::tcp_connect(ip, port, result);
    {
      std::lock_guard lock(e->mu);
      link->peer.devicestate = fd;
      // Descriptor numbers are reused, so a failure noted for an earlier attempt could otherwise
      // be taken for one of this attempt.
      e->connectfailed = -1;
      if (result == plat::TcpConnectResult::connected) {
        link->state.store(1);
        e->connecting = nullptr;
      }
    }
    // Up to a second for the accept thread to see the connect complete, or,
    // when our port is in use by the peer's call, for that call to arrive.
    const bool in_use = result == plat::TcpConnectResult::in_use;
    const int32_t until = getticks() + std::max(1, timerfrequency.load());
    while (link->state.load() != 1) {
      {
        std::lock_guard lock(e->mu);
        if (claim(e, link, false)) break;
        // Ends the wait early when the attempt is dead: no descriptor, or a failure noted by
        // check_connect. A port in use is the exception, because the peer's call may still arrive.
        if ((fd < 0 && !in_use) || (fd >= 0 && e->connectfailed == fd)) break;
      }
      if (link->aborttest(link) != 0 || wait_turn() < 0) {
        stopped = true;
        break;
      }
      if (tickdiff(getticks(), until) > 0) {
        // The peer's call did not come within the second, so later attempts leave the choice of
        // the local port to the system.
        if (in_use) from_own_port = false;
        break;
      }
    }
    {
      std::lock_guard lock(e->mu);
      // Tested again under the mutex, since the accept thread may have completed the connect after
      // the wait ended. Without this test a good connection would be closed.
      if (link->state.load() == 1) break;
      plat::tcp_close(link->peer.devicestate);
      link->peer.devicestate = -1;
    }
    // A refused or failed attempt: a turn's pause before the next one.
    if (!stopped) stopped = link->aborttest(link) != 0 || wait_turn() < 0;
  }
  std::lock_guard lock(e->mu);
  // On failure the caller may release the link, so the endpoint must not keep pointing to it.
  if (e->connecting == link) e->connecting = nullptr;
  return link->state.load() == 1 ? 1 : 0;
}

}  // namespace

// ---- addresses ------------------------------------------------------------------

NetAddress tcpaddress(uint32_t ip, uint16_t port) {
  // Bytes 0 and 1 hold the family, 2 and 3 the port, 4 to 7 the address. The rest must be zero,
  // because addresses are compared over 16 bytes.
  NetAddress a{};
  a.bytes[0] = 2;  // AF_INET, little-endian as the socket address holds it
  putmbe(a.bytes + 2, port, 2);
  putmbe(a.bytes + 4, ip, 4);
  return a;
}

uint32_t tcpaddrip(const NetAddress& address) { return getmbe(address.bytes + 4, 4); }
uint16_t tcpaddrport(const NetAddress& address) { return static_cast<uint16_t>(getmbe(address.bytes + 2, 2)); }

// ---- the transport ------------------------------------------------------------------

int32_t tcpinit() {
  started.fetch_add(1);
  // No datagram service: the largest frame is the receive buffer's.
  return TCP_MAXFRAME;
}

int32_t tcpshutdown() {
  int32_t n = started.load();
  // Lowers the count but not below 0. If two callers meet at a count of 1, one succeeds; the
  // other's failed exchange reloads n as 0 and it returns 0.
  while (n > 0 && !started.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? 1 : 0;
}

NetEndpoint* tcpopen(uint16_t port, NetService* service) {
  void* block = allocblock("socket", static_cast<int32_t>(sizeof(TcpEndpoint)), MEM_VMM);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(TcpEndpoint));
  auto* e = new (block) TcpEndpoint{};
  e->service = service;
  e->listener = plat::tcp_listen(plat::tcp_config().bind_ip, port);
  // The address and port are read back from the listener; call uses them as the source of outgoing
  // connections.
  if (e->listener >= 0 && plat::tcp_local(e->listener, e->ownip, e->ownport)) {
    try {
      e->thread = std::thread(accept_thread, e);
    } catch (...) {
      e->thread = std::thread();
    }
  }
  // A running thread is the one sign of success, so a failed listen, a failed address query and a
  // failed thread start all end here.
  if (!e->thread.joinable()) {
    plat::tcp_close(e->listener);
    e->~TcpEndpoint();
    freeblock(block);
    return nullptr;
  }
  // The thread sets running first. If the listener breaks at once, running may be 0 again before
  // it is seen here, and the stop test ends the wait.
  while (e->running.load() == 0 && e->stop.load() == 0) {
    servicesystemtasks(0);
    sleepms(1);
  }
  return e;
}

int32_t tcpclose(NetEndpoint* endpoint) {
  if (endpoint == nullptr) return 0;
  TcpEndpoint* e = as_endpoint(endpoint);
  e->stop.store(1);
  // The thread uses both descriptors and the endpoint itself, so it must have ended before they
  // are closed and freed. After the join no lock is needed.
  e->thread.join();
  plat::tcp_close(e->listener);
  plat::tcp_close(e->accepted);
  e->~TcpEndpoint();
  freeblock(endpoint);
  return 1;
}

int32_t tcpresolve(NetEndpoint*, const char* text, int32_t port, NetAddress* out) {
  uint32_t ip = 0;
  if (out == nullptr || !plat::tcp_resolve(text, ip)) return 0;
  *out = tcpaddress(ip, static_cast<uint16_t>(port));
  return 1;
}

int32_t tcpcompare(NetEndpoint*, const NetAddress* a, const NetAddress* b) {
  // The compared bytes include the port, so two programs on one machine have different addresses.
  return std::memcmp(a->bytes, b->bytes, 16) == 0 ? 1 : 0;
}

int32_t tcplocaladdress(NetEndpoint* endpoint, NetAddress* out) {
  uint32_t ip = 0;
  uint16_t port = 0;
  if (endpoint == nullptr || out == nullptr || !plat::tcp_local(as_endpoint(endpoint)->listener, ip, port)) return 0;
  *out = tcpaddress(ip, port);
  return 1;
}

int32_t tcpreceiveframe(NetLink* link, int32_t hangup) {
  // Returns 1 to keep the link and 0 to have it dropped. Bytes are only peeked at until a whole
  // frame is there and taken, so no partial input is stored. For a payload of 100 the frame is 102
  // bytes; if 60 have arrived, all stay in the socket and the next turn looks again.
  NetLock lock;
  TcpData* d = as_data(link);
  uint8_t frame[2 + TCP_MAXFRAME];
  const int fd = link->peer.devicestate;
  int n = plat::tcp_peek(fd, frame, 2);
  if (n == 0 || n == plat::TCP_FAILED) return 0;
  // Part of the length is not an error while the connection lives. After a hang-up the rest cannot
  // come, so the link is given up.
  if (n < 2) return hangup == 0 ? 1 : 0;
  const int32_t length = static_cast<int32_t>(getmbe(frame, 2));
  // Also protects the local buffer: largest is set to TCP_MAXFRAME, which is what frame holds
  // behind the two length bytes.
  if (length > d->largest) return 0;
  n = plat::tcp_peek(fd, frame, static_cast<size_t>(length) + 2);
  if (n == 0 || n == plat::TCP_FAILED) return 0;
  if (n < length + 2) return hangup == 0 ? 1 : 0;
  if (link->receive(link, frame + 2, length) == 0) return 1;  // offered again next turn
  // The frame leaves the socket only after the receiver took it, so a refusal loses nothing.
  n = plat::tcp_recv(fd, frame, static_cast<size_t>(length) + 2);
  return n == length + 2 ? 1 : 0;
}

// ---- the link ---------------------------------------------------------------------

int32_t tcplinkopen(NetLink* link, const void* argument, int32_t maxpayload, int32_t) {
  // Length and two-byte prefix together must fit the 16-bit pending field: 65533 gives 65535.
  if (maxpayload < 0 || maxpayload > 65535 - 2) return 0;
  const int32_t size = maxpayload + 16;
  // A null link only asks for the block size, for callers that bring their own data block.
  if (link == nullptr) return size;
  NetService* s = link->peer.service;
  // Without a service the argument is taken as the endpoint itself.
  auto* e = static_cast<TcpEndpoint*>(s != nullptr ? s->endpoint : const_cast<void*>(argument));
  if (e == nullptr) return 0;
  void* block = link->datablock;
  int32_t owned = 0;
  if (block == nullptr) {
    block = allocblock("TCPDATA", size, memdefaultflags);
    // Remembers who allocated the block, so that a block supplied by the caller is not freed on
    // failure or in tcplinkclose.
    owned = 1;
  }
  if (block == nullptr) return 0;
  std::memset(block, 0, static_cast<size_t>(size));
  link->datablock = block;
  TcpData* d = as_data(link);
  d->owned = owned;
  d->largest = static_cast<uint16_t>(TCP_MAXFRAME);
  d->maxpayload = static_cast<uint16_t>(maxpayload);
  link->peer.devicestate = -1;
  link->state.store(NETLINK_CLOSED);
  // An address with family 0 names no peer, so the link waits for a caller. One built by
  // tcpaddress has a 2 there and is called.
  const bool answering = getmbe(link->peer.address.bytes, 2) == 0;
  const int32_t result = answering ? answer(e, link) : call(e, link);
  if (result == 1) {
    linklock();
    // The accept thread serves links from this list, so the link goes on it only when connected
    // and its data block is ready.
    queueappend(linkopenlist(), link);
    linkunlock();
    return 1;
  }
  link->state.store(NETLINK_CLOSED);
  link->datablock = nullptr;
  if (owned != 0) freeblock(block);
  return 0;
}

int32_t tcplinksend(NetLink* link, const uint8_t* data, int32_t length) {
  TcpData* d = as_data(link);
  if (d == nullptr || length < 0 || length > d->maxpayload) return 0;
  NetLock lock;
  // One frame at a time: while the previous one is partly unsent the answer is 0 and the caller
  // must offer the data again. Appending would break the stream's framing.
  if (d->pending != 0 || link->peer.devicestate < 0) return 0;
  uint8_t* out = send_buffer(d);
  putmbe(out, static_cast<uint32_t>(length), 2);
  if (length > 0) std::memcpy(out + 2, data, static_cast<size_t>(length));
  const int n = plat::tcp_send(link->peer.devicestate, out, static_cast<size_t>(length) + 2);
  // Nothing went out and pending is still 0, so the caller may offer the same frame again.
  if (n == plat::TCP_WOULDBLOCK) return 0;
  if (n < 0) return 1;  // the thread sees the broken connection and closes the link
  d->position = n;
  // What is left for send_more: a payload of 100 makes 102 bytes, and if 40 were sent, position is
  // 40 and pending 62. The 1 returned means taken over, not delivered.
  d->pending = static_cast<uint16_t>(length + 2 - n);
  return 1;
}

int32_t tcplinkclose(NetLink* link) {
  linklock();
  // An open link passes through the closed list, so it shares the release below with a link that
  // drop_link already closed.
  if (queueremove(linkopenlist(), link) != 0) {
    plat::tcp_close(link->peer.devicestate);
    link->peer.devicestate = -1;
    link->state.store(NETLINK_CLOSED);
    queueappend(linkclosedlist(), link);
  }
  // On neither list means already released or never opened; returning here keeps the data block
  // from being freed twice.
  if (queueremove(linkclosedlist(), link) == 0) {
    linkunlock();
    return 0;
  }
  TcpData* d = as_data(link);
  void* block = link->datablock;
  // Read before the block goes, since the flag lies inside it.
  const bool owned = d->owned != 0;
  link->datablock = nullptr;
  linkunlock();
  if (owned) freeblock(block);
  return 1;
}

// ---- probe ---------------------------------------------------------------------------

int32_t tcpprobe(const char*) {
  // A negative finding is kept as well: a network that appears later is noticed only after
  // tcpprobereset.
  if (probe_answer >= 0) return probe_answer;
  char dotted[16] = {};
  probe_answer = plat::tcp_network_present(plat::tcp_config().bind_ip, dotted, sizeof dotted) ? 1 : 0;
  if (probe_answer == 1) {
    std::memcpy(local_host, dotted, sizeof local_host);
    registernetpair(&tcptransport, &tcpprotocol);
  }
  return probe_answer;
}

void tcpprobereset() {
  probe_answer = -1;
  local_host[0] = '\0';
}

const char* tcplocalhost() { return local_host; }
