// The host connection pool.
#include "net/pool.h"

#include <array>
#include <cstring>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/netregistry.h"

namespace {

std::array<Queue, NQ_LISTS> lists;
bool ready = false;
NetService* service = nullptr;
NetConnection* records = nullptr;
int32_t count = 0;
int32_t role = 0;
int32_t maxpayload = 64;
int32_t opendeadline = 0;
// Links opened less links released, so a record on the closed list still counts until
// NQReleaseTask handles it.
int32_t opencount = 0;
NQCallback opencallback = nullptr;
NQCallback closecallback = nullptr;
// Neither channel hook is reset by NQInit or NQShutdown, so the layer can be set before the pool
// starts. NQInit calls this one only if it is set by then.
NQChannelOpen channelopen = nullptr;
NQChannelDispatch channeldispatch = nullptr;

int32_t rate() {
  const int32_t r = timerfrequency.load();
  return r > 0 ? r : 120;
}

Queue* list(NQList l) { return &lists[static_cast<size_t>(l)]; }

// The open list is kept in player-number order.
QueueKey by_player(void* item, void*) {
  return static_cast<QueueKey>(static_cast<uint32_t>(static_cast<NetConnection*>(item)->playerslot));
}

NetConnection* record_of(NetLink* link) {
  for (int32_t i = 0; i < count; ++i) {
    if (&records[i].link == link) return &records[i];
  }
  return nullptr;
}

void install(NetConnection* c) {
  c->link.aborttest = NQAbortTest;
  c->link.closed = NQOnLinkClosed;
  c->link.retrycount = NQRetryCount;
  c->link.receive = NQOnReceive;
}

// Back to the free list as a record without a player.
void free_record(NetConnection* c) {
  const auto index = static_cast<int32_t>(c - records);
  c->link.peer = NetLinkPeer{};
  c->link.datablock = c->packet;
  c->playerslot = index;
  c->due = 0;
  std::memset(c->playername, 0, sizeof c->playername);
  install(c);
  queueappend(list(NQ_FREE), c);
}

// A deadline counts as passed only from the tick after it: due 500 is still open at tick 500 and
// passed at 501.
bool passed(int32_t due) { return tickdiff(getticks(), due) > 0; }

bool has_address(Queue* q, const NetAddress* address, NetConnection** found) {
  queuelock(q);
  for (QueueLink* l = q->head; l != nullptr; l = l->next) {
    // The cast relies on the queue link being the first member of NetConnection.
    auto* c = reinterpret_cast<NetConnection*>(l);
    if (netaddrequal(service, &c->link.peer.address, address) != 0) {
      *found = c;
      queueunlock(q);
      return true;
    }
  }
  queueunlock(q);
  return false;
}

void drop_player(NetConnection* c) {
  // Uses the peer address, which free_record clears, so it has to come first.
  killnetplayer(service, &c->link.peer.address);
  free_record(c);
}

}  // namespace

int32_t NQInit(const char* playername, const char* gamename, int32_t n, int32_t, int32_t kind) {
  if (n <= 0 || ready) return -1;
  for (int32_t l = 0; l < NQ_LISTS; ++l) initqueue(&lists[static_cast<size_t>(l)], l == NQ_OPEN ? by_player : nullptr, nullptr);
  // Set before anything can fail, because NQShutdown returns at once when the pool is not ready
  // and would leave the queues behind.
  ready = true;
  // Both callbacks are cleared here, so they must be set after NQInit.
  opencallback = nullptr;
  closecallback = nullptr;
  opencount = 0;
  if (comm_pickprotocol(COMM_IPX) != 0) {
    NQShutdown();
    return -1;
  }
  ipx_register_callbacks(NQAbortTest, NQOnLinkClosed, NQRetryCount, NQOnReceive, NQOnJoin, NQAcceptConnection);
  service = ipx_init(playername);
  records = service != nullptr ? ipx_newgame(gamename, n, kind) : nullptr;
  if (records == nullptr) {
    NQShutdown();
    return -1;
  }
  count = n;
  role = 1;
  // With the packet link's 6-byte header this makes 254 bytes, within its 256-byte datagram
  // buffer.
  maxpayload = 248;
  addsystemtask(NQOpenTask, 10, 10);
  addsystemtask(NQReleaseTask, 100, 5);
  for (int32_t i = 0; i < n; ++i) free_record(&records[i]);
  // Runs last so that the channel layer gets records already on the free list with their slots and
  // callbacks set.
  if (channelopen != nullptr) channelopen(records, n, 1);
  return 0;
}

void NQShutdown() {
  if (!ready) return;
  delsystemtask(NQOpenTask);
  delsystemtask(NQReleaseTask);
  while (auto* c = static_cast<NetConnection*>(queuepop(list(NQ_OPEN)))) linkclose(&c->link);
  while (auto* c = static_cast<NetConnection*>(queuepop(list(NQ_CLOSED)))) linkclose(&c->link);
  if (role == 1) {
    ipx_leave();
    ipx_shutdown();
  } else {
    tcp_shutdown();
  }
  if (records != nullptr) {
    ipx_freeconns(records, count);
    freeblock(records);
  }
  records = nullptr;
  count = 0;
  service = nullptr;
  role = 0;
  opencount = 0;
  comm_reset();
  for (Queue& q : lists) freequeue(&q);
  ready = false;
}

void NQSetOpenCallback(NQCallback function) { opencallback = function; }
void NQSetCloseCallback(NQCallback function) { closecallback = function; }

void NQSetChannelLayer(NQChannelOpen open, NQChannelDispatch dispatch) {
  channelopen = open;
  channeldispatch = dispatch;
}

int32_t NQReleaseConn(NetConnection* c) {
  // A successful queueremove is what lets the record move, so a second call returns 1 and the
  // record cannot enter the closed list twice. The link itself is closed later by NQReleaseTask.
  if (!ready || c == nullptr || queueremove(list(NQ_OPEN), c) == 0) return 1;
  queueappend(list(NQ_CLOSED), c);
  return 0;
}

int32_t NQCallOpen(NetConnection* c) { return opencallback != nullptr ? opencallback(c) : 0; }
int32_t NQCallClose(NetConnection* c) { return closecallback != nullptr ? closecallback(c) : 0; }

int32_t NQOnJoin(NetService*, const NetPlayerRecord* player, int32_t number) {
  if (!ready || player == nullptr) return 0;
  auto* c = static_cast<NetConnection*>(queuepop(list(NQ_FREE)));
  if (c == nullptr) return 0;
  c->link.peer.address = player->address;
  c->playerslot = number;
  // Eight seconds to ask for a link: 960 ticks at 120 a second. NQOpenTask keeps this deadline
  // over failed tries.
  c->due = getticks() + rate() * 8;
  std::memcpy(c->playername, player->name2, sizeof c->playername);
  c->playername[sizeof c->playername - 1] = '\0';
  queueappend(list(NQ_PENDING), c);
  return 1;
}

int32_t NQAcceptConnection(NetService*, const NetAddress* address, uint32_t, const void*) {
  if (!ready || role != 1 || address == nullptr) return 0;
  NetConnection* c = nullptr;
  if (has_address(list(NQ_PENDING), address, &c)) {
    // Only the lists change here, as opening waits for the peer; NQOpenTask does that.
    queueremove(list(NQ_PENDING), c);
    queueappend(list(NQ_OPENREQUESTED), c);
    return 1;
  }
  // A request still in flight when our side opened must not be refused:
  // the refusal would close the peer's fresh link.
  if (has_address(list(NQ_OPENREQUESTED), address, &c) || has_address(list(NQ_OPEN), address, &c)) return 1;
  return 0;
}

int32_t NQAbortTest(NetLink*) {
  // A host gives up on the clock, at the deadline NQOpenTask set; otherwise pending keys are read
  // until Escape (27) turns up or none are left.
  if (role == 1) return passed(opendeadline) ? 1 : 0;
  for (int32_t key = readkeycode(); key != 0; key = readkeycode()) {
    if ((key & 0xFF) == 27) return 1;
  }
  return 0;
}

void NQOnLinkClosed(NetLink* link) {
  NetConnection* c = record_of(link);
  // Acts only on a record still on the open list. NQShutdown and NQReleaseTask take records off
  // their list before linkclose, so a close they start cannot queue the record again.
  if (c != nullptr && queueremove(list(NQ_OPEN), c) != 0) queueappend(list(NQ_CLOSED), c);
}

int32_t NQOnReceive(NetLink* link, const uint8_t* payload, int32_t length) {
  NetConnection* c = record_of(link);
  if (c == nullptr || channeldispatch == nullptr) return 1;
  return channeldispatch(c->playerslot, payload, length);
}

int32_t NQRetryCount(NetLink* link) {
  NetConnection* c = record_of(link);
  if (c == nullptr) return 0;
  // On an open link due is a retry counter, not a deadline. The first call loads 8 and returns one
  // second; the next seven, finding 8 down to 2, do the same; the ninth finds 1, returns 0 and
  // leaves due at 0, so a later call starts a new round.
  if (c->due == 0) {
    c->due = 8;
    return rate();
  }
  const int32_t was = c->due--;
  return was == 1 ? 0 : rate();
}

int32_t NQOpenTask(int32_t, int32_t) {
  if (!ready) return 0;
  while (auto* c = static_cast<NetConnection*>(queuepop(list(NQ_OPENREQUESTED)))) {
    opendeadline = getticks() + rate();
    c->link.datablock = c->packet;
    install(c);
    if (opennetconnection(service, &c->link, maxpayload, 4) != 0) {
      // Ends the join deadline and arms NQRetryCount, which treats 0 as a fresh start.
      c->due = 0;
      queueinsert(list(NQ_OPEN), c);
      ++opencount;
      NQCallOpen(c);
    } else if (passed(c->due)) {
      drop_player(c);
    } else {
      // Back to pending with the old deadline, so the player may ask again within his eight
      // seconds.
      queueappend(list(NQ_PENDING), c);
    }
  }
  return 0;
}

int32_t NQReleaseTask(int32_t, int32_t) {
  if (!ready) return 0;
  while (auto* c = static_cast<NetConnection*>(queuepop(list(NQ_CLOSED)))) {
    linkclose(&c->link);
    killnetplayer(service, &c->link.peer.address);
    --opencount;
    // The callback still sees who the record served.
    NQCallClose(c);
    free_record(c);
  }
  auto* oldest = static_cast<NetConnection*>(queuenth(list(NQ_PENDING), 0));
  if (oldest != nullptr && passed(oldest->due)) {
    queueremove(list(NQ_PENDING), oldest);
    drop_player(oldest);
  }
  return 0;
}

Queue* NQQueue(NQList l) { return ready && l >= 0 && l < NQ_LISTS ? list(l) : nullptr; }
int32_t NQOpenCount() { return opencount; }
