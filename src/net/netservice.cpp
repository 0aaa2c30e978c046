// The IPX net-service protocol, the IPX peer device and the TCP protocol.
#include "net/netservice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "net/netlink.h"
#include "net/netregistry.h"
#include "net/pktlink.h"
#include "net/sap.h"
#include "net/tcp.h"

namespace {

// Runs the lobby protocol over a datagram transport and lets links share the same endpoint, with a
// thinner set of operations for TCP. An operation such as a join fills a NetRequest, makes it the
// service's pending request and resends its message until an answer arrives or time runs out.
// Incoming messages are read by the periodic service task while no link is open and by the peer
// device's read otherwise; both pass them to nethandlemessage, which picks the host or the client
// side by whether a hosted game exists. Countdowns refilled by traffic decide when a player or a
// server is gone.
constexpr uint32_t TAG_SRV = nettag("srv");
constexpr uint32_t TAG_REQ = nettag("req");
constexpr uint32_t TAG_DEC = nettag("dec");
constexpr uint32_t TAG_ADD = nettag("add");
constexpr uint32_t TAG_RSP = nettag("rsp");
constexpr uint32_t TAG_GET = nettag("get");
constexpr uint32_t TAG_PLY = nettag("ply");
constexpr uint32_t TAG_BAD = nettag("bad");
constexpr uint32_t TAG_OLA = nettag("ola");
constexpr uint32_t TAG_BYE = nettag("bye");
constexpr uint32_t TAG_OUT = nettag("out");
constexpr uint32_t TAG_OPN = nettag("opn");
constexpr uint32_t TAG_NO = nettag("no!");
constexpr uint32_t TAG_DAT = nettag("dat");

// Guards the hosted-game tables, the pending requests, the countdowns and
// the list of open IPX services. Recursive: in stepped time the service
// task runs inside the waits of the operations, on the same thread.
std::recursive_mutex mu;
// Guards the busy counts (device open and close).
std::mutex busy_mu;

// Shared by the services, so two outstanding requests carry different sequences even when they
// belong to different services. It advances only in netrequest, under mu.
uint32_t request_counter = 0;
constexpr int MAX_SERVICES = 32;
// Open services sit in the first free place; a null place is free. The service task walks this
// table, so a service must leave it before its endpoint is closed.
std::array<NetService*, MAX_SERVICES> ipx_services{};
// The first open initialises the transport and installs the service task; the close that brings
// this back to 0 undoes both.
int32_t ipx_open_count = 0;
// One callback for the whole device, not one per link: the latest peer_open sets it for the links
// already open too.
NetReceivedFunc peer_received = nullptr;

// Ticks per second, with 120 standing in while the timer frequency is zero or negative, so
// intervals derived from it never divide down from nothing.
int32_t rate() {
  const int32_t r = timerfrequency.load();
  return r > 0 ? r : 120;
}

// Returns 0 when the service has no endpoint, which callers treat like a send the transport could
// not take.
int32_t send_to(NetService* s, const NetAddress* to, uint32_t tag, const void* body, int32_t length) {
  if (s->endpoint == nullptr) return 0;
  return s->transport->send(s->endpoint, to, tag, body, length);
}

bool same_address(NetService* s, const NetAddress* a, const NetAddress* b) { return netaddrequal(s, a, b) != 0; }

// Copies a peer's name field into a terminated field of our own.
void copy_name(char* out, size_t size, const uint8_t* in) {
  // The sender may have left out the terminator, so the last byte is overwritten; a name that
  // fills the field loses its final character.
  std::memcpy(out, in, size);
  out[size - 1] = '\0';
}

// Clears the field first, so a shorter text leaves no old bytes behind in a record that later goes
// out whole. Null gives an empty field.
void copy_text(char* out, size_t size, const char* in) {
  std::memset(out, 0, size);
  if (in != nullptr) std::strncpy(out, in, size - 1);
}

// Reads the address from 0, the first name from 20 and the second from 72. write_player sends the
// structure as it lies in memory, so NetPlayerRecord must keep exactly these offsets.
NetPlayerRecord read_player(const uint8_t* p) {
  NetPlayerRecord r{};
  std::memcpy(r.address.bytes, p, sizeof r.address.bytes);
  copy_name(r.name, sizeof r.name, p + 20);
  copy_name(r.name2, sizeof r.name2, p + 72);
  return r;
}

void write_player(uint8_t* p, const NetPlayerRecord& r) { std::memcpy(p, &r, sizeof r); }

void reload_server(NetService* s) {
  // Zero means the server has ended the game and must stay zero; late data from it may extend a
  // running countdown but not restart a finished one.
  if (s->servercountdown != 0) s->servercountdown = NET_SERVERCOUNT;
}

// ---- the game description on the wire -----------------------------------------

void write_description(uint8_t* b, uint32_t sequence, const NetAddress& server, const NetGuid& game,
                       const NetGameDesc& d, uint32_t mask) {
  // Clears the whole message, so the gap between the player limit at 88 and the mask at 108 goes
  // out as zeros and not as stack contents.
  std::memset(b, 0, NETMSG_DEC);
  putmbe(b, sequence, 4);
  std::memcpy(b + 4, server.bytes, 20);
  // The first three GUID fields are little-endian in memory and big-endian on the wire: bytes 78
  // 56 34 12 are read as 0x12345678 and written as 12 34 56 78. The last eight bytes have no byte
  // order and are copied as they are.
  putmbe(b + 24, getmle(game.bytes, 4), 4);
  putmbe(b + 28, getmle(game.bytes + 4, 2), 2);
  putmbe(b + 30, getmle(game.bytes + 6, 2), 2);
  std::memcpy(b + 32, game.bytes + 8, 8);
  std::memcpy(b + 40, d.name, 32);
  putmbe(b + 72, d.maxpacket, 4);
  putmbe(b + 76, d.windowexp, 4);
  putmbe(b + 80, d.kind, 4);
  putmbe(b + 84, d.reserved, 4);
  putmbe(b + 88, d.maxplayers, 4);
  putmbe(b + 108, mask, 4);
}

// Takes the same offsets as write_description but leaves the sequence, the addresses and the
// player mask to the caller. The body must already be known to be NETMSG_DEC long.
NetGameDesc read_description(const uint8_t* b) {
  NetGameDesc d{};
  copy_name(d.name, sizeof d.name, b + 40);
  d.maxpacket = getmbe(b + 72, 4);
  d.windowexp = getmbe(b + 76, 4);
  d.kind = getmbe(b + 80, 4);
  d.reserved = getmbe(b + 84, 4);
  d.maxplayers = getmbe(b + 88, 4);
  return d;
}

// ---- the hosted game ----------------------------------------------------------------

// The entry of a sender; -1 when it has none.
int32_t find_entry(NetService* s, NetServer* h, const NetAddress* who) {
  for (int32_t i = 0; i < h->entries; ++i) {
    // The mask bit decides whether an entry is in use. A dropped entry keeps its old address, so
    // comparing addresses without the bit would find players who have left.
    if ((h->mask & (1u << i)) != 0 && same_address(s, &netserverentry(h, i)->player.address, who)) return i;
  }
  return -1;
}

// Clearing the bit frees the slot for the next join; the record itself stays in place until it is
// overwritten.
void drop_entry(NetServer* h, int32_t i) {
  h->mask &= ~(1u << i);
  netserverentry(h, i)->keepalive = 0;
}

// Echoes the request's first 24 bytes, by which the client matches the sequence and learns the
// server address. The slot is filled in only for an admission and stays zero for the other codes.
void reply_rsp(NetService* s, const NetAddress* to, const uint8_t* add, int32_t code, int32_t slot) {
  uint8_t b[NETMSG_RSP] = {};
  std::memcpy(b, add, 24);  // the request's sequence and server address
  putmbe(b + 24, static_cast<uint32_t>(code), 4);
  if (code == NETJOIN_ADMITTED) putmbe(b + 28, static_cast<uint32_t>(slot), 4);
  send_to(s, to, TAG_RSP, b, sizeof b);
}

void host_add(NetService* s, NetServer* h, const NetAddress* sender, const uint8_t* body) {
  // A join is resent until it is answered, so the same player may ask again after being admitted.
  // It then gets its existing slot back, without a second entry or a second call of newplayer.
  int32_t i = find_entry(s, h, sender);
  if (i >= 0) {
    reply_rsp(s, sender, body, NETJOIN_ADMITTED, netserverentry(h, i)->slot);
    return;
  }
  if (netplayercount(h) >= h->entries) {
    reply_rsp(s, sender, body, NETJOIN_FULL, 0);
    return;
  }
  // The password field is compared over at most 16 characters, because a password of full length
  // arrives without a terminator. A game with no password skips the test.
  if (h->password[0] != '\0' && std::strncmp(reinterpret_cast<const char*>(body + 24), h->password, 16) != 0) {
    reply_rsp(s, sender, body, NETJOIN_PASSWORD, 0);
    return;
  }
  // Takes the lowest free slot. The full test above guarantees that one exists, so i ends below
  // entries: with mask 0b1011 and 5 entries it stops at 2.
  i = 0;
  while (i < h->entries && (h->mask & (1u << i)) != 0) ++i;
  NetServerEntry* e = netserverentry(h, i);
  e->player = read_player(body + 40);
  // The address the message came from replaces the one in the body, since later lookups compare
  // against the sender.
  e->player.address = *sender;
  e->keepalive = NET_KEEPALIVE;
  e->slot = i;
  h->mask |= 1u << i;
  // The bit is set before the callback, so netplayercount already includes the newcomer while it
  // runs; a refusal takes the entry out again. Player numbers start at 1 here because 0 is the
  // host. The callback runs with mu held.
  if (h->newplayer != nullptr && h->newplayer(s, &e->player, i + 1) == 0) {
    drop_entry(h, i);
    reply_rsp(s, sender, body, NETJOIN_REFUSED, 0);
    return;
  }
  reply_rsp(s, sender, body, NETJOIN_ADMITTED, i);
}

void host_get(NetService* s, NetServer* h, const NetAddress* sender, const uint8_t* body) {
  const auto index = static_cast<int32_t>(getmbe(body + 24, 4));
  const NetPlayerRecord* found = nullptr;
  // Index -1 names the host, who has no entry in the table. An index outside the table or with its
  // bit clear gets a "bad" reply, which echoes the request so that the client can still match the
  // sequence.
  if (index == -1) {
    found = &s->own;
  } else if (index >= 0 && index < h->entries && (h->mask & (1u << index)) != 0) {
    found = &netserverentry(h, index)->player;
  }
  if (found == nullptr) {
    send_to(s, sender, TAG_BAD, body, NETMSG_GET);
    return;
  }
  // The reply is the request followed by the record, so NETMSG_PLY must be NETMSG_GET plus the
  // size of NetPlayerRecord.
  uint8_t b[NETMSG_PLY];
  std::memcpy(b, body, NETMSG_GET);
  write_player(b + NETMSG_GET, *found);
  send_to(s, sender, TAG_PLY, b, sizeof b);
}

void handle_host(NetRequest* r, NetServer* h, const NetAddress* sender, uint32_t tag, const uint8_t* body,
                 int32_t length) {
  NetService* s = r->service;
  // Looked up once for the whole switch; -1 marks a sender who is not in the game, whose
  // keepalives and goodbyes are then ignored.
  const int32_t i = find_entry(s, h, sender);
  switch (tag) {
    case TAG_OLA:
    case TAG_DAT:
      if (i >= 0) netserverentry(h, i)->keepalive = NET_KEEPALIVE;
      break;
    case TAG_BYE:
      if (length == NETMSG_BYE && i >= 0) drop_entry(h, i);
      break;
    case TAG_OUT:
      if (i >= 0) drop_entry(h, i);
      break;
    case TAG_REQ:
      if (length == NETMSG_REQ) {
        uint8_t b[NETMSG_DEC];
        // Returns the request's own sequence. A name query below is answered with sequence 0
        // instead, and that is how the client tells a search result from the answer to a direct
        // request.
        write_description(b, getmbe(body, 4), s->serveraddress, s->game, h->description, h->mask);
        send_to(s, sender, TAG_DEC, b, sizeof b);
      }
      break;
    case TAG_SRV: {
      // One byte longer than the longest name taken from the message, so the copy is terminated
      // even when the field arrives full.
      char wanted[IPX_NAMELEN + 1] = {};
      std::memcpy(wanted, body, static_cast<size_t>(std::min(length, IPX_NAMELEN)));
      // A closed game has an empty name and so gives no answer to name queries.
      if (h->name[0] != '\0' && std::strncmp(wanted, h->name, 32) == 0) {
        uint8_t b[NETMSG_DEC];
        write_description(b, 0, s->serveraddress, s->game, h->description, h->mask);
        send_to(s, sender, TAG_DEC, b, sizeof b);
      }
      break;
    }
    case TAG_ADD:
      if (length == NETMSG_ADD) host_add(s, h, sender, body);
      break;
    case TAG_GET:
      if (length == NETMSG_GET) host_get(s, h, sender, body);
      break;
    default:
      break;
  }
}

void handle_client(NetRequest* r, const NetAddress* sender, uint32_t tag, const uint8_t* body, int32_t length) {
  NetService* s = r->service;
  // Compares with the server this service last chose or joined, so the address must be set before
  // a request goes out; otherwise the answer would be dropped as coming from a stranger.
  const bool fromserver = same_address(s, sender, &s->serveraddress);
  switch (tag) {
    case TAG_OLA:
      // Echoes the server's keepalive, which is what refills this player's entry on the host. Once
      // either countdown has reached zero the echo stops, and the host lets the entry run out.
      if (s->keepalivecountdown != 0 && s->servercountdown != 0 && fromserver) {
        s->keepalivecountdown = NET_KEEPALIVE;
        send_to(s, sender, TAG_OLA, nullptr, 0);
      }
      break;
    case TAG_DAT:
      if (fromserver) reload_server(s);
      break;
    case TAG_BYE:
    case TAG_OUT:
      // Only the server may end our game: anybody else on the segment
      // could otherwise throw every player out.
      if (fromserver && (tag == TAG_OUT || length == NETMSG_BYE)) {
        s->keepalivecountdown = 0;
        s->servercountdown = 0;
      }
      break;
    case TAG_DEC: {
      if (length != NETMSG_DEC) break;
      const uint32_t sequence = getmbe(body, 4);
      // A description is taken in two cases: sequence 0 while a search is running, from any
      // sender, or the outstanding sequence from the chosen server when no search is running.
      // Anything else, such as a late answer to an earlier request, is dropped.
      const bool search = sequence == 0 && r->sequence == 0 && r->searchfunction != nullptr;
      const bool answer = r->searchfunction == nullptr && r->sequence != 0 && sequence == r->sequence && fromserver;
      if (!search && !answer) break;
      if (answer) reload_server(s);
      r->description = read_description(body);
      r->answered = 1;
      r->answervalue = getmbe(body + 108, 4);
      if (search) {
        // The mask covers the table only, so the host is added: mask 0b1011 gives 3 + 1 = 4
        // players.
        const int32_t players = std::popcount(r->answervalue) + 1;
        // A callback returning 0 ends the search: clearing the function makes ipx_search leave its
        // loop and makes further descriptions fail the test above.
        if (r->searchfunction(s, &r->description, players, sender) == 0) r->searchfunction = nullptr;
      }
      break;
    }
    case TAG_RSP: {
      if (length != NETMSG_RSP || !fromserver || r->sequence == 0 || getmbe(body, 4) != r->sequence) break;
      const auto code = static_cast<int32_t>(getmbe(body + 24, 4));
      if (code != NETJOIN_ADMITTED && code != NETJOIN_PASSWORD && code != NETJOIN_FULL && code != NETJOIN_REFUSED)
        break;
      r->answered = code;
      r->answervalue = getmbe(body + 28, 4);
      // Sequence 0 closes the request, so a second reply to a resent join is ignored.
      r->sequence = 0;
      if (code == NETJOIN_ADMITTED) {
        std::memcpy(s->serveraddress.bytes, body + 4, 20);
        // Nonzero countdowns with no hosted game are what is_joined takes as being in a game, so
        // they are set only on admission.
        s->keepalivecountdown = NET_KEEPALIVE;
        s->servercountdown = NET_SERVERCOUNT;
      }
      break;
    }
    case TAG_PLY:
    case TAG_BAD: {
      // A "bad" reply is the echoed request and so has the request's length, not that of a player
      // reply.
      if (length != (tag == TAG_PLY ? NETMSG_PLY : NETMSG_GET) || !fromserver) break;
      reload_server(s);
      if (r->sequence == 0 || getmbe(body, 4) != r->sequence || r->playerfunction == nullptr) break;
      if (tag == TAG_PLY) {
        const auto index = static_cast<int32_t>(getmbe(body + 24, 4));
        if (index < -1 || index >= NET_MAXPLAYERS - 1) break;
        const NetPlayerRecord player = read_player(body + NETMSG_GET);
        // Wire index -1 is the host and becomes player 0 with the last argument 1; table index 4
        // becomes player 5 with 0. Returning 0 clears the function, which ipx_listplayers reads as
        // a stop.
        if (r->playerfunction(s, &player, index + 1, index == -1 ? 1 : 0) == 0) r->playerfunction = nullptr;
      }
      // Also reached for "bad", without calling the function: a player who left after the mask was
      // fetched is skipped and the listing goes on.
      r->answered = 1;
      r->sequence = 0;
      break;
    }
    default:
      break;
  }
}

// Waits one tick with the system tasks running; their result.
int32_t wait_tick() {
  // Running the tasks here lets the service task receive the awaited answer on this same thread.
  // mu should not be held by the caller when another thread runs that task, or the answer could
  // not be handled. A negative result asks the waiting operation to give up.
  const int32_t result = servicesystemtasks(0);
  timeridle();
  return result;
}

NetRequest* pending_of(NetService* s) { return static_cast<NetRequest*>(s->pendingrequest); }

// The request usually lives on the caller's stack, so it must be set back to null before the
// caller returns. The lock keeps a message from being handled with it at that moment.
void set_pending(NetService* s, NetRequest* r) {
  std::lock_guard lock(mu);
  s->pendingrequest = r;
}

bool answered(NetRequest* r) {
  std::lock_guard lock(mu);
  return r->answered != 0;
}

// Dispatches one received message with the service's pending request, or a
// zeroed one. Called with the module's mutex held.
void dispatch(NetService* s, const NetAddress* sender, uint32_t tag, const uint8_t* body, int32_t length) {
  NetRequest temporary;
  temporary.service = s;
  // With nothing pending the handlers still get a request to work on; its zero sequence and null
  // functions make them drop answers nobody waits for, while keepalives and goodbyes still work.
  NetRequest* r = pending_of(s) != nullptr ? pending_of(s) : &temporary;
  nethandlemessage(r, sender, tag, body, length);
}

// A host also has a running keepalive countdown, so the hosted game must be ruled out first.
bool is_joined(const NetService* s) { return s->hostedgame == nullptr && s->keepalivecountdown != 0; }

// ---- IPX protocol operations ------------------------------------------------------------

int32_t ipx_leave_game(NetService* s);

int32_t ipx_open(NetService* s, const NetGuid* game, const NetGuid*, uint16_t port, const char* name,
                 const char* name2) {
  std::unique_lock lock(mu);
  const bool first = ipx_open_count == 0;
  // The table place is found before the transport is touched, so a full table fails with nothing
  // to undo.
  auto slot = std::find(ipx_services.begin(), ipx_services.end(), nullptr);
  if (slot == ipx_services.end()) return 0;
  if (first && s->transport->init() == 0) return 0;
  s->endpoint = s->transport->open(port, s);
  if (s->endpoint == nullptr) {
    // Only the open that initialised the transport shuts it down again; other services may still
    // be using it.
    if (first) s->transport->shutdown();
    return 0;
  }
  s->transport->localaddress(s->endpoint, &s->own.address);
  s->open = 1;
  if (game != nullptr) s->game = *game;
  copy_text(s->own.name, sizeof s->own.name, name);
  copy_text(s->own.name2, sizeof s->own.name2, name2);
  *slot = s;
  ++ipx_open_count;
  // The service task takes mu itself, so the lock is released before the task is handed to the
  // timer.
  lock.unlock();
  if (first) winaddtimer(netservicetasks);
  return 250;
}

int32_t ipx_close(NetService* s) {
  if (s->endpoint == nullptr) return 0;
  // Must come before the endpoint goes, because leaving sends the goodbye messages through it.
  if (s->hostedgame != nullptr || s->keepalivecountdown != 0) ipx_leave_game(s);
  // Makes peer_poll report 0, which is how links on this endpoint learn to let go and bring
  // busycount down.
  s->open = 0;
  // Links still using the endpoint close at their next poll; a link that
  // never lets go does not hold the close up for more than two seconds.
  const int32_t limit = rate() * 2;
  for (int32_t waited = 0; waited < limit; ++waited) {
    {
      std::lock_guard busy(busy_mu);
      if (s->busycount == 0) break;
    }
    wait_tick();
  }
  bool last = false;
  {
    // Leaving the table and closing the endpoint happen under one lock, so the service task cannot
    // read from an endpoint that is being closed.
    std::lock_guard lock(mu);
    auto slot = std::find(ipx_services.begin(), ipx_services.end(), s);
    if (slot != ipx_services.end()) *slot = nullptr;
    s->transport->close(s->endpoint);
    s->endpoint = nullptr;
    last = --ipx_open_count == 0;
  }
  if (last) {
    windeltimer(netservicetasks);
    s->transport->shutdown();
  }
  return 1;
}

// Collects descriptions through the callback until the time is up, the callback returns 0 or a
// system task asks to stop. The result tells whether the query was started, not whether a game was
// found.
int32_t ipx_search(NetService* s, NetGameFunc function, int32_t ticks, const char*) {
  if (s->endpoint == nullptr) return 0;
  char name[43];
  makegamename(&s->game, name);
  NetRequest r;
  r.service = s;
  r.searchfunction = function;
  set_pending(s, &r);
  const int32_t deadline = getticks() + ticks;
  int32_t queried = s->transport->query(s->endpoint, name);
  for (;;) {
    if (tickdiff(getticks(), deadline) >= 0) break;
    {
      std::lock_guard lock(mu);
      if (r.searchfunction == nullptr) break;
    }
    if (wait_tick() < 0) break;
    // A query the transport refused is tried again each tick; once it has been accepted it is not
    // repeated here.
    if (queried == 0) queried = s->transport->query(s->endpoint, name);
  }
  if (queried != 0) s->transport->endquery(s->endpoint);
  set_pending(s, nullptr);
  return queried;
}

int32_t ipx_join(NetService* s, const NetAddress* server, const char* password) {
  if (server == nullptr || s->endpoint == nullptr) return 0;
  // Joining the current server again is a success without any traffic; joining another one leaves
  // the current game first.
  if (is_joined(s)) {
    if (same_address(s, server, &s->serveraddress)) return 1;
    ipx_leave_game(s);
  }
  uint8_t b[NETMSG_ADD] = {};
  {
    std::lock_guard lock(mu);
    // Set before sending, since netrequest sends to this address and handle_client accepts the
    // reply only from it.
    s->serveraddress = *server;
  }
  std::memcpy(b + 4, server->bytes, 20);
  // Fills the 16 bytes from 24 to 39; a password of 16 characters has no terminator there, which
  // matches the host's bounded comparison. The first four bytes of the message are left for the
  // sequence.
  if (password != nullptr) std::strncpy(reinterpret_cast<char*>(b + 24), password, 16);
  write_player(b + 40, s->own);
  NetRequest r;
  r.service = s;
  netrequest(s, &r, TAG_ADD, b, sizeof b, rate() * 2);
  // 0 means no answer came in two seconds; otherwise this is the host's join code, which may be a
  // refusal.
  return r.answered;
}

// Exactly one of: an address given and not joined (it becomes the server),
// or no address and joined.
bool choose_server(NetService* s, const NetAddress* server) {
  const bool joined = is_joined(s);
  if (server != nullptr && !joined) {
    std::lock_guard lock(mu);
    s->serveraddress = *server;
    return true;
  }
  return server == nullptr && joined;
}

// Works for a server given by address before joining, or for the current one when the address is
// null. An answer is waited for up to two seconds.
int32_t ipx_describe(NetService* s, const NetAddress* server, NetGameDesc* out) {
  if (s->endpoint == nullptr || !choose_server(s, server)) return 0;
  uint8_t b[NETMSG_REQ] = {};
  NetRequest r;
  r.service = s;
  netrequest(s, &r, TAG_REQ, b, sizeof b, rate() * 2);
  if (r.answered == 0) return 0;
  if (out != nullptr) *out = r.description;
  return 1;
}

int32_t ipx_newgame(NetService* s, const NetGameDesc* desc, const char* password, NetNewPlayerFunc function) {
  if (s->endpoint == nullptr || desc == nullptr) return 0;
  if (is_joined(s)) ipx_leave_game(s);
  NetGameDesc d = *desc;
  d.name[sizeof d.name - 1] = '\0';
  // The player mask has 32 bits: the host and at most 31 entries.
  if (d.maxplayers == 0 || d.maxplayers > NET_MAXPLAYERS) d.maxplayers = NET_MAXPLAYERS;
  // The host takes one place of the limit without an entry: a limit of 8 gives a table of 7, a
  // limit of 1 an empty one in which each join finds the game full.
  const auto entries = static_cast<int32_t>(d.maxplayers) - 1;
  // Header and table are one block, so a single freeblock releases the game and its entries.
  const auto size = static_cast<int32_t>(sizeof(NetServer) + sizeof(NetServerEntry) * static_cast<size_t>(entries));
  void* block = allocblock("NETSRVR", size, memdefaultflags);
  if (block == nullptr) return 0;
  std::memset(block, 0, static_cast<size_t>(size));
  auto* h = static_cast<NetServer*>(block);
  h->service = s;
  h->newplayer = function;
  h->description = d;
  h->entries = entries;
  copy_text(h->password, sizeof h->password, password);
  makegamename(&s->game, h->name);
  {
    // The game is in place before it is advertised, so a player who answers the advertisement at
    // once finds it. If advertising fails, the same fields are put back before the block is freed.
    std::lock_guard lock(mu);
    s->keepalivecountdown = NET_KEEPALIVE;
    s->servercountdown = NET_SERVERCOUNT;
    s->serveraddress = s->own.address;
    s->hostedgame = h;
  }
  if (s->transport->advertise(s->endpoint, h->name) == 0) {
    std::lock_guard lock(mu);
    s->hostedgame = nullptr;
    s->keepalivecountdown = 0;
    s->servercountdown = 0;
    freeblock(block);
    return 0;
  }
  return 1;
}

int32_t ipx_setdescription(NetService* s, const NetGameDesc* desc) {
  std::lock_guard lock(mu);
  NetServer* h = netserverof(s);
  if (h == nullptr || desc == nullptr) return 0;
  // Kept apart because the whole description is overwritten on the next line.
  const uint32_t maxplayers = h->description.maxplayers;
  h->description = *desc;
  h->description.name[sizeof h->description.name - 1] = '\0';
  // The table was sized for the first description.
  h->description.maxplayers = maxplayers;
  return 1;
}

int32_t ipx_closegame(NetService* s, int32_t drop) {
  NetServer* h = netserverof(s);
  if (h == nullptr) return 0;
  // Closing hides the game but keeps its players; a second call does not stop the advertisement
  // twice. With drop set, the block is released as well, and pointers from netserverof are then
  // dead.
  if (h->closed == 0) {
    s->transport->stopadvertise(s->endpoint);
    std::lock_guard lock(mu);
    // The empty name silences name queries, and the closed flag makes the service task leave the
    // entries' countdowns alone.
    h->name[0] = '\0';
    h->closed = 1;
  }
  if (drop != 0) {
    std::lock_guard lock(mu);
    s->hostedgame = nullptr;
    freeblock(h);
  }
  return 1;
}

int32_t ipx_opengame(NetService* s) {
  NetServer* h = netserverof(s);
  if (h == nullptr || h->closed == 0) return 0;
  char name[48];
  makegamename(&s->game, name);
  // Advertised first, so a failure leaves the game closed and unchanged.
  if (s->transport->advertise(s->endpoint, name) == 0) return 0;
  std::lock_guard lock(mu);
  // Copies the full 48-byte buffer, so the name field in NetServer must be at least that long.
  std::memcpy(h->name, name, sizeof name);
  h->closed = 0;
  // A value below 2 makes the next service pass send keepalives at once, so the players can answer
  // early. The entries start from a full countdown for the same reason: nothing was exchanged on
  // their behalf while the game was closed.
  s->servercountdown = 1;
  for (int32_t i = 0; i < h->entries; ++i) netserverentry(h, i)->keepalive = NET_KEEPALIVE;
  return 1;
}

int32_t ipx_leave_game(NetService* s) {
  // Nothing to leave counts as success, so callers need not check first.
  if (s->keepalivecountdown == 0 && s->hostedgame == nullptr) return 1;
  uint8_t b[NETMSG_BYE] = {};
  if (NetServer* h = netserverof(s)) {
    if (h->closed == 0) s->transport->stopadvertise(s->endpoint);
    std::lock_guard lock(mu);
    // The receiving handlers look only at the sender and the length of this message, so it must be
    // exactly NETMSG_BYE long.
    putmle(b, request_counter, 4);
    std::memcpy(b + 4, s->serveraddress.bytes, 20);
    for (int32_t i = 0; i < h->entries; ++i) {
      if ((h->mask & (1u << i)) == 0) continue;
      // The goodbye goes out before the entry is dropped, while its address is still in use.
      send_to(s, &netserverentry(h, i)->player.address, TAG_BYE, b, sizeof b);
      drop_entry(h, i);
    }
    s->hostedgame = nullptr;
    freeblock(h);
  } else {
    std::lock_guard lock(mu);
    putmle(b, request_counter, 4);
    std::memcpy(b + 4, s->serveraddress.bytes, 20);
    send_to(s, &s->serveraddress, TAG_BYE, b, sizeof b);
  }
  std::lock_guard lock(mu);
  // Cleared for host and client alike; without this a former host would look joined once
  // hostedgame is null.
  s->keepalivecountdown = 0;
  s->servercountdown = 0;
  return 1;
}

// Keeps the table index beside the copied record, because gaps in the table would otherwise change
// the player numbers.
struct ListedEntry {
  NetPlayerRecord player;
  int32_t index;
};

// For the hosted game the result is the number of callbacks that returned nonzero, the host
// included. For a remote game it is 1 when the listing finished or the callback stopped it, and 0
// when a request went unanswered.
int32_t ipx_listplayers(NetService* s, const NetAddress* server, NetPlayerFunc function) {
  if (s->endpoint == nullptr || function == nullptr) return 0;
  if (netserverof(s) != nullptr) {
    // Our own game: copy the table first, the callbacks run unlocked.
    std::array<ListedEntry, NET_MAXPLAYERS> listed{};
    int32_t count = 0;
    {
      std::lock_guard lock(mu);
      NetServer* h = netserverof(s);
      for (int32_t i = 0; i < h->entries; ++i) {
        if ((h->mask & (1u << i)) != 0) listed[static_cast<size_t>(count++)] = {netserverentry(h, i)->player, i};
      }
    }
    int32_t calls = 0;
    if (function(s, &s->own, 0, 1) == 0) return 0;
    ++calls;
    for (int32_t k = 0; k < count; ++k) {
      const ListedEntry& e = listed[static_cast<size_t>(k)];
      if (function(s, &e.player, e.index + 1, 0) == 0) break;
      ++calls;
    }
    return calls;
  }
  if (!choose_server(s, server)) return 0;
  uint8_t req[NETMSG_REQ] = {};
  NetRequest r;
  r.service = s;
  netrequest(s, &r, TAG_REQ, req, sizeof req, rate() * 2);
  if (r.answered == 0) return 0;
  const uint32_t mask = r.answervalue;
  // Set only after the description has come, as the player requests below reuse the same request
  // object.
  r.playerfunction = function;
  // Asks for the host first, then each set bit: mask 0b101 leads to requests for -1, 0 and 2,
  // reported as players 0, 1 and 3. Each is a separate request with its own sequence and time
  // limit.
  for (int32_t index = -1; index < NET_MAXPLAYERS - 1; ++index) {
    if (index >= 0 && (mask & (1u << index)) == 0) continue;
    uint8_t b[NETMSG_GET] = {};
    std::memcpy(b + 4, s->serveraddress.bytes, 20);
    putmbe(b + 24, static_cast<uint32_t>(index), 4);
    r.answered = 0;
    netrequest(s, &r, TAG_GET, b, sizeof b, rate() * 2);
    if (r.answered == 0) return 0;
    if (r.playerfunction == nullptr) break;
  }
  return 1;
}

// Tells the player it is out, then frees its slot; the client zeroes its countdowns on that
// message and so is no longer joined. An address without an entry changes nothing.
int32_t ipx_killplayer(NetService* s, const NetAddress* player) {
  std::lock_guard lock(mu);
  NetServer* h = netserverof(s);
  if (h == nullptr || player == nullptr) return 0;
  const int32_t i = find_entry(s, h, player);
  if (i >= 0) {
    send_to(s, &netserverentry(h, i)->player.address, TAG_OUT, nullptr, 0);
    drop_entry(h, i);
  }
  return 0;
}

int32_t ipx_openconnection(NetService*, NetLink* link, int32_t maxpayload, int32_t windowexp) {
  if (link != nullptr) {
    const int32_t r = rate();
    // Intervals the caller has set are kept. At 120 ticks per second the defaults are 4 for
    // acknowledgements and 8 for requests and resends; the lower bound of 1 matters on slow
    // timers, where 18 / 30 would give 0.
    if (link->ackinterval == 0) link->ackinterval = std::max(1, r / 30);
    if (link->requestinterval == 0) link->requestinterval = std::max(1, r / 15);
    if (link->resendinterval == 0) link->resendinterval = std::max(1, r / 15);
    link->kind = NETLINK_IPX;
  }
  return openlink(link, &pktlinkops, &ipxpeerdevice, maxpayload, windowexp);
}

// ---- the IPX peer device ------------------------------------------------------------------

NetService* peer_service(NetLink* link) { return link->peer.service; }

int32_t peer_open(NetLink* link, NetReceivedFunc received) {
  peer_received = received;
  NetService* s = peer_service(link);
  if (s == nullptr || s->endpoint == nullptr) {
    link->peer.devicestate = 0;
    return 0;
  }
  // Discards data frames still queued from this peer, so an earlier link's frames do not reach the
  // new one.
  s->transport->drop(s->endpoint, &link->peer.address, TAG_DAT);
  {
    std::lock_guard busy(busy_mu);
    // A nonzero count stops the service task from receiving on this endpoint; from here on
    // peer_read handles the lobby messages as well.
    ++s->busycount;
  }
  // Negative means opening, 1 means data has arrived from the peer, and 0 means closed. peer_write
  // counts further down from here.
  link->peer.devicestate = -1;
  return 1;
}

int32_t peer_close(NetLink* link) {
  NetService* s = peer_service(link);
  if (s != nullptr) {
    {
      std::lock_guard busy(busy_mu);
      if (s->busycount > 0) --s->busycount;
    }
    // Frames left in the queue have no reader any more once this link is gone.
    if (s->endpoint != nullptr) s->transport->drop(s->endpoint, &link->peer.address, TAG_DAT);
  }
  link->peer.devicestate = 0;
  return 1;
}

int32_t peer_poll(NetLink* link) {
  NetService* s = peer_service(link);
  if (s == nullptr || s->endpoint == nullptr) return 0;
  if (peer_received != nullptr && s->transport->waiting(s->endpoint) != 0) peer_received(link);
  // Reports 0 once the link is closed or ipx_close has cleared the service's open flag.
  return link->peer.devicestate != 0 && s->open != 0 ? 1 : 0;
}

int32_t peer_room(NetLink* link) {
  NetService* s = peer_service(link);
  // Offers 258 bytes or nothing, the same size as in the device table below; the two must change
  // together.
  return s != nullptr && s->endpoint != nullptr && s->transport->ready(s->endpoint) != 0 ? 258 : 0;
}

int32_t peer_waiting(NetLink* link) {
  NetService* s = peer_service(link);
  return s != nullptr && s->endpoint != nullptr ? s->transport->waiting(s->endpoint) : 0;
}

int32_t peer_read(NetLink* link, uint8_t* buffer, int32_t capacity) {
  NetService* s = peer_service(link);
  if (s == nullptr || s->endpoint == nullptr) return 0;
  uint8_t body[IPX_MAXBODY];
  for (;;) {
    // Both values are reset on each pass because receive replaces them with what it found. Tag 0
    // afterwards means the queue holds nothing more for this caller.
    NetAddress from = link->peer.address;
    uint32_t tag = TAG_DAT;
    const int32_t n = s->transport->receive(s->endpoint, &from, &tag, body, sizeof body);
    if (tag == 0) break;
    {
      std::lock_guard lock(mu);
      // Data frames are dispatched too, before being returned: they refill the keepalive
      // countdowns, so a busy link counts as a sign of life.
      dispatch(s, &from, tag, body, n);
    }
    if (tag == TAG_DAT) {
      // The first data frame proves that the peer has the link, and peer_write stops asking for
      // it.
      link->peer.devicestate = 1;
      // A frame longer than the buffer is cut to its capacity. Without a buffer the frame is used
      // up and 0 is returned.
      const int32_t copied = std::min(n, std::max(capacity, 0));
      if (buffer != nullptr && copied > 0) std::memcpy(buffer, body, static_cast<size_t>(copied));
      return buffer != nullptr ? copied : 0;
    }
    // Only our peer may refuse our link.
    if (tag == TAG_NO && same_address(s, &from, &link->peer.address)) link->state.store(NETLINK_CLOSED);
  }
  bool idle;
  {
    std::lock_guard busy(busy_mu);
    idle = s->busycount == 0;
  }
  // With no link open on the service nobody will read data frames, so those from any sender are
  // cleared out.
  if (idle) s->transport->drop(s->endpoint, nullptr, TAG_DAT);
  return 0;
}

int32_t peer_write(NetLink* link, const uint8_t* data, int32_t length) {
  NetService* s = peer_service(link);
  if (s == nullptr || s->endpoint == nullptr) return 0;
  uint32_t tag = TAG_DAT;
  bool request = false;
  if (link->peer.devicestate < 0) {
    // From -1, four writes lead to -2, -3, -4 and -5; the fourth falls below -4 and sends the
    // request.
    --link->peer.devicestate;
    if (link->peer.devicestate < -4) {
      // Every fourth write while opening asks the peer for the link.
      s->transport->send(s->endpoint, &link->peer.address, TAG_OPN, nullptr, 0);
      tag = TAG_OPN;
      request = true;
    }
  }
  const int32_t sent = s->transport->send(s->endpoint, &link->peer.address, tag, data, length);
  // Starts the count again only when the send worked; after a failure the state stays below -4, so
  // the next write asks again.
  if (sent != 0 && request) link->peer.devicestate = -1;
  return sent != 0 ? length : 0;
}

// ---- TCP protocol operations ----------------------------------------------------------

int32_t tcp_enum(NetEnumFunc, void*, void*, int32_t) { return 1; }

// Each TCP open initialises the transport and each close shuts it down, unlike IPX, where only the
// first open and the last close do so. The result of init is handed on as the success value.
int32_t tcp_open(NetService* s, const NetGuid* game, const NetGuid*, uint16_t port, const char* name,
                 const char* name2) {
  const int32_t started = s->transport->init();
  if (started == 0) return 0;
  s->endpoint = s->transport->open(port, s);
  if (s->endpoint == nullptr) {
    s->transport->shutdown();
    return 0;
  }
  s->transport->localaddress(s->endpoint, &s->own.address);
  s->open = 1;
  if (game != nullptr) s->game = *game;
  copy_text(s->own.name, sizeof s->own.name, name);
  copy_text(s->own.name2, sizeof s->own.name2, name2);
  return started;
}

int32_t tcp_close(NetService* s) {
  if (s->endpoint != nullptr) s->transport->close(s->endpoint);
  s->endpoint = nullptr;
  s->open = 0;
  s->transport->shutdown();
  return 1;
}

int32_t tcp_openconnection(NetService*, NetLink* link, int32_t maxpayload, int32_t windowexp) {
  if (link != nullptr) link->kind = NETLINK_TCP;
  return openlink(link, &tcplinkops, nullptr, maxpayload, windowexp);
}

// A TCP service is never asked to find, host or join games.
int32_t tcp_search(NetService*, NetGameFunc, int32_t, const char*) { return 0; }
int32_t tcp_join(NetService*, const NetAddress*, const char*) { return 0; }
int32_t tcp_describe(NetService*, const NetAddress*, NetGameDesc*) { return 0; }
int32_t tcp_newgame(NetService*, const NetGameDesc*, const char*, NetNewPlayerFunc) { return 0; }
int32_t tcp_setdesc(NetService*, const NetGameDesc*) { return 0; }
int32_t tcp_closegame(NetService*, int32_t) { return 0; }
// Fills two places in the table below, those where IPX has ipx_opengame and ipx_leave_game.
int32_t tcp_service(NetService*) { return 0; }
int32_t tcp_list(NetService*, const NetAddress*, NetPlayerFunc) { return 0; }
int32_t tcp_kill(NetService*, const NetAddress*) { return 0; }

}  // namespace

// The entries are positional and must follow the member order of NetProtocol. The null in second
// place means that IPX has no counterpart to tcp_enum, so a caller must test it before calling.
const NetProtocol ipxprotocol = {
    0,
    nullptr,
    ipx_open,
    ipx_close,
    ipx_search,
    ipx_join,
    ipx_describe,
    ipx_newgame,
    ipx_setdescription,
    ipx_closegame,
    ipx_opengame,
    ipx_leave_game,
    ipx_listplayers,
    ipx_killplayer,
    ipx_openconnection,
};

const NetProtocol tcpprotocol = {
    1,
    tcp_enum,
    tcp_open,
    tcp_close,
    tcp_search,
    tcp_join,
    tcp_describe,
    tcp_newgame,
    tcp_setdesc,
    tcp_closegame,
    tcp_service,
    tcp_service,
    tcp_list,
    tcp_kill,
    tcp_openconnection,
};

const NetDevice ipxpeerdevice = {
    peer_open, peer_close, peer_poll, peer_room, peer_waiting, peer_read, peer_write, 258, 176, 1,
};

// The result stays valid only while mu is held or the game cannot be closed, since closing and
// leaving free the block.
NetServer* netserverof(NetService* service) {
  return service != nullptr ? static_cast<NetServer*>(service->hostedgame) : nullptr;
}

// Counts table entries without the host: mask 0b0110 gives 2, though three people are in the game.
int32_t netplayercount(const NetServer* server) { return server != nullptr ? std::popcount(server->mask) : 0; }

// Sends the body until an answer, the time limit or a stop from the system tasks. It returns
// nothing; callers read r->answered, which stays 0 without an answer. The first four bytes of the
// body are overwritten with the sequence, hence the minimum length.
void netrequest(NetService* s, NetRequest* r, uint32_t tag, uint8_t* body, int32_t length, int32_t timeout) {
  if (s == nullptr || r == nullptr || body == nullptr || length < 4) return;
  {
    std::lock_guard lock(mu);
    r->service = s;
    r->answered = 0;
    ++request_counter;
    if (request_counter == 0) request_counter = 1;  // 0 means "none outstanding"
    // One sequence serves all resends, so an answer to any of the copies completes the request.
    r->sequence = request_counter;
    putmbe(body, r->sequence, 4);
  }
  if (s->endpoint != nullptr) s->transport->beforerequest(s->endpoint, &s->serveraddress);
  set_pending(s, r);
  const int32_t deadline = getticks() + timeout;
  // Without a configured value this is a tenth of a second rounded up: (120 + 9) / 10 = 12 ticks,
  // or about 20 sends in a two-second limit.
  const int32_t retry = netrequestretry > 0 ? netrequestretry : (rate() + 9) / 10;
  while (!answered(r) && tickdiff(getticks(), deadline) < 0) {
    const int32_t sent = send_to(s, &s->serveraddress, tag, body, length);
    // A send the transport did not take is tried again after one tick instead of a full retry
    // interval.
    const int32_t pause = sent != 0 ? retry : 1;
    bool stop = false;
    for (int32_t t = 0; t < pause && !answered(r) && tickdiff(getticks(), deadline) < 0; ++t) {
      if (wait_tick() < 0) {
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  set_pending(s, nullptr);
}

void nethandlemessage(NetRequest* request, const NetAddress* sender, uint32_t tag, const uint8_t* body,
                      int32_t length) {
  if (request == nullptr || request->service == nullptr || sender == nullptr) return;
  if (body == nullptr || length < 0) length = 0;
  static const uint8_t empty[1] = {0};
  // The handlers may then pass or copy from body without a null test; the length of 0 keeps the
  // length-checked messages from reading it.
  if (body == nullptr) body = empty;
  NetService* s = request->service;
  std::lock_guard lock(mu);
  // Link requests are settled before the split into host and client, as either side may be asked
  // for a link. Without an accept function, or when it returns 0, the peer gets a refusal.
  if (tag == TAG_OPN) {
    if (s->accept == nullptr || s->accept(s, sender, tag, body) == 0) send_to(s, sender, TAG_NO, nullptr, 0);
    return;
  }
  if (NetServer* h = netserverof(s)) {
    handle_host(request, h, sender, tag, body, length);
  } else {
    handle_client(request, sender, tag, body, length);
  }
}

void netservicetask(NetService* s) {
  if (s == nullptr || s->protocol == nullptr || s->protocol->connectionoriented != 0) return;
  std::lock_guard lock(mu);
  int32_t busy;
  {
    // busy_mu is taken inside mu here, so code holding busy_mu must not go on to take mu.
    std::lock_guard b(busy_mu);
    busy = s->busycount;
  }
  // While a link is open the link's own reads drain the endpoint, and the joined client's
  // countdown below stands still too.
  if (busy == 0 && s->endpoint != nullptr && s->open != 0) {
    uint8_t body[IPX_MAXBODY];
    for (;;) {
      // Asking for "dat" from nobody leaves every link's frames queued.
      NetAddress from{};
      uint32_t tag = TAG_DAT;
      const int32_t n = s->transport->receive(s->endpoint, &from, &tag, body, sizeof body);
      if (tag == 0) break;
      if (tag == TAG_DAT) continue;
      dispatch(s, &from, tag, body, n);
    }
    if (s->hostedgame == nullptr && s->keepalivecountdown > 0) --s->keepalivecountdown;
  }
  NetServer* h = netserverof(s);
  if (h == nullptr || h->closed != 0 || h->mask == 0) return;
  bool turn = false;
  // Counts down to 1 and then fires, so the players get a keepalive once in NET_SERVERCOUNT
  // passes.
  if (s->servercountdown >= 2) {
    --s->servercountdown;
  } else {
    s->servercountdown = NET_SERVERCOUNT;
    turn = true;
  }
  for (int32_t i = 0; i < h->entries; ++i) {
    if ((h->mask & (1u << i)) == 0) continue;
    NetServerEntry* e = netserverentry(h, i);
    // Tested before the decrement: a countdown of 3 survives three silent passes and the entry is
    // dropped on the fourth.
    if (e->keepalive == 0) {
      drop_entry(h, i);
      continue;
    }
    --e->keepalive;
    if (turn) send_to(s, &e->player.address, TAG_OLA, nullptr, 0);
  }
}

// Holds mu over the whole walk, so no service can be opened or closed in the middle;
// netservicetask takes it again, which the recursive mutex allows.
void netservicetasks() {
  std::lock_guard lock(mu);
  for (NetService* s : ipx_services) {
    if (s != nullptr) netservicetask(s);
  }
}

// Resets only the module's own tables and counters. Endpoints, hosted games and the installed
// timer task are not released here, so services should be closed first.
void netservicereset() {
  std::lock_guard lock(mu);
  request_counter = 0;
  ipx_services = {};
  ipx_open_count = 0;
  peer_received = nullptr;
}
