// Transport selection, the connection records and the three connection
// kinds (IPX games, TCP, cable and modem).
#include "net/comm.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "net/modem.h"
#include "net/netlink.h"
#include "net/netregistry.h"
#include "net/serial.h"
#include "net/tcp.h"
#include "platform/tcp.h"

// Runs network play over one transport chosen at run time, reached through four function pointers.
// The probes collect the usable protocols as bits, comm_pickprotocol sets the hooks for one of
// them, and comm_send, comm_connect, comm_close and comm_shutdown then forward through those
// hooks. IPX play hosts, searches for and joins games through the shared service object. TCP,
// cable and modem work on the single record in commstate.current and finish connecting with a
// handshake, in which comm_handshakepacket leaves its verdict in hs_state for the waiting
// comm_handshake. Callbacks must be registered before a service or link is opened, because both
// take them from commstate at that moment.
CommState commstate;

// Indexed by game kind 0 to 2. Hosting, searching and joining pass the same entry for a kind, so
// both ends need identical strings.
const char* const commkindnames[3] = {"XVSFYZCFRW", "LMDJMBPSPRB", "RUJLJXXIEW"};
// {37355B40-BD63-11D0-A658-00609703D530}
const NetGuid commgameid = {{0x40, 0x5B, 0x35, 0x37, 0x63, 0xBD, 0xD0, 0x11, 0xA6, 0x58, 0x00, 0x60, 0x97, 0x03,
                             0xD5, 0x30}};

namespace {

using SendHook = int32_t (*)(NetConnection*, const uint8_t*, int32_t);
using ConnectHook = int32_t (*)(NetConnection*, int32_t);
using CloseHook = void (*)(NetConnection*);
using ShutdownHook = void (*)();

int32_t selected = 0;
// Protocol bits, only added to by the probes; comm_init and comm_reset start them over.
int32_t available = 0;
// Counts links opened by joining, by TCP and by serial connects. Records of an IPX host are not
// counted.
int16_t connections = 0;
// The four hooks stay null until a protocol is picked; until then comm_send returns 0 and
// comm_connect returns 1.
SendHook send_hook = nullptr;
ConnectHook connect_hook = nullptr;
CloseHook close_hook = nullptr;
ShutdownHook shutdown_hook = nullptr;

// IPX and TCP share this one object, and each shutdown replaces it with a fresh one.
NetService service;
NetGuid ipx_id{};
NetGuid tcp_id{};
NetGameDesc host_desc{};
// One block of found_capacity entries, of which the first found_count are filled.
NetGameInfo* found = nullptr;
int32_t found_count = 0;
int32_t found_capacity = 0;
int32_t wanted_kind = 0;
// Searches since the service was last shut down. ipx_joingame refuses while it is 0, so a search
// has to come before a join.
int32_t searches = 0;
char local_host[20] = {};
uint16_t tcp_port = 0;  // a test's override of both ports; 0: none

int32_t rate() {
  const int32_t r = timerfrequency.load();
  // Before the timer has a frequency the rate is taken as 120 ticks a second, so waits derived
  // from it do not shrink to nothing.
  return r > 0 ? r : 120;
}

// The clamp keeps the index inside the table: kind 7 gives entry 2 and kind -1 gives entry 0.
const char* kind_name(int32_t kind) { return commkindnames[std::clamp(kind, 0, 2)]; }

void clear_hooks() {
  send_hook = nullptr;
  connect_hook = nullptr;
  close_hook = nullptr;
  shutdown_hook = nullptr;
}

// The pointers are copied, so registering new callbacks does not reach an existing record until
// this runs on it again. The connect loops therefore call it before every open.
void install_callbacks(NetConnection* c) {
  c->link.aborttest = commstate.aborttest;
  c->link.closed = commstate.linkclosed;
  c->link.retrycount = commstate.retrycount;
  c->link.receive = commstate.receive;
}

// A cleared connection record with a data block of `size` bytes (none when
// size is 0).
NetConnection* new_connection(const char* tag, const char* buffertag, int32_t size) {
  void* block = allocblock(tag, static_cast<int32_t>(sizeof(NetConnection)), memdefaultflags);
  if (block == nullptr) return nullptr;
  // The record is constructed inside a raw block, so it has to be destroyed by an explicit
  // destructor call followed by freeblock, never by delete.
  auto* c = new (block) NetConnection{};
  if (size > 0) {
    c->packet = allocblock(buffertag, size, memdefaultflags);
    if (c->packet == nullptr) {
      c->~NetConnection();
      freeblock(block);
      return nullptr;
    }
  }
  install_callbacks(c);
  return c;
}

// Frees a connection record: its packet buffer, then the record.
void comm_freeconn(NetConnection* c) {
  if (c == nullptr) return;
  // Dropped before the memory goes, so commstate.current never points at a freed record.
  if (commstate.current == c) commstate.current = nullptr;
  // The packet must be a block of its own. Records from ipx_allocconns point into one shared block
  // and are given back through ipx_freeconns instead.
  if (c->packet != nullptr) freeblock(c->packet);
  c->~NetConnection();
  freeblock(c);
}

void free_found() {
  if (found != nullptr) freeblock(found);
  found = nullptr;
  found_count = 0;
  found_capacity = 0;
}

// ---- hooks -------------------------------------------------------------------------------

int32_t comm_sendpacket(NetConnection* c, const uint8_t* data, int32_t length) {
  return linksend(&c->link, data, length);
}

int32_t comm_serialsend(NetConnection* c, const uint8_t* data, int32_t length) {
  int32_t result = 0;
  // Tries up to six times in a row without waiting and stops at the first nonzero result; 0 means
  // that all six were refused.
  for (int32_t i = 0; i < 6 && result == 0; ++i) result = linksend(&c->link, data, length);
  return result;
}

void comm_closeconn(NetConnection* c) {
  // A link that is already closed is closed again only while it still sits on the closed list.
  if (c->link.state.load() != NETLINK_CLOSED || netqueuehas(linkclosedlist(), &c->link)) linkclose(&c->link);
}

void comm_closelink(NetConnection* c) { linkclose(&c->link); }

void comm_serialshutdown() {
  // The link is a member of the record, so links are closed before the record is freed.
  linkcloseall();
  comm_freeconn(commstate.current);
  commstate.current = nullptr;
}

int32_t comm_servicefound(const NetGuid* identifier, const char* name, int32_t) {
  if (identifier == nullptr || name == nullptr) return 1;
  // The identifier kept here is the one ipx_init or tcp_init later opens the service with. Names
  // are compared without regard to case, and other services are ignored.
  if (strcasecmp(name, "IPX") == 0) {
    ipx_id = *identifier;
    available |= COMM_IPX;
  } else if (strcasecmp(name, "TCP") == 0) {
    tcp_id = *identifier;
    available |= COMM_TCP;
  }
  return 1;
}

int32_t comm_probemodems() {
  int32_t count = 0;
  MODEMList(&count);
  if (count > 0) available |= COMM_MODEM;
  MODEMFreeList();
  return count;
}

// A link's data block is the connection's own; links drop the pointer when
// they close, so it is handed back before every open.
void give_block(NetConnection* c) { c->link.datablock = c->packet; }

// A player record names this machine: its socket is ours and its node is
// ours, or ours is "any address" (an endpoint bound to every interface
// knows only its port; the host reports the address it saw).
bool is_own_address(NetService* s, const NetAddress& a) {
  if (netaddrequal(s, &a, &s->own.address) != 0) return true;
  return ipxaddrip(s->own.address) == 0 && ipxaddrport(s->own.address) == ipxaddrport(a);
}

}  // namespace

// ---- the handshake -----------------------------------------------------------------------

namespace {

// 0 while no verdict has come, 1 accepted, 2 refused or given up.
std::atomic<int32_t> hs_state{0};
std::atomic<int32_t> hs_done{1};
// The phase this side is in; a packet that carries another phase is refused.
std::atomic<int32_t> hs_expected{0};
uint8_t id_a = 0;
uint8_t id_b = 0;
uint16_t id_c = 0;
uint16_t id_d = 0;
// Ticks allowed for one whole handshake, counted from its start and not from the last packet. 7200
// ticks are 60 seconds at 120 ticks a second.
int32_t hs_limit = 60 * 120;

bool esc_read() {
  for (;;) {
    // Empties the key queue until Esc turns up, so other keys pressed during the wait are thrown
    // away.
    const int32_t key = readkeycode();
    if (key == 0) return false;
    if ((key & 0xFF) == 27) return true;
  }
}

// The connection screen's abort test, or the overall limit.
bool aborted(NetConnection* c, int32_t start) {
  // The registered callback is asked first and can end the wait at any time; without one only the
  // time limit applies.
  if (commstate.aborttest != nullptr && commstate.aborttest(&c->link) != 0) return true;
  return tickdiff(getticks(), start) >= hs_limit;
}

void wait_tick() {
  // System tasks keep running while a caller waits; every wait loop here goes through this
  // function.
  servicesystemtasks(0);
  timeridle();
}

}  // namespace

// Both 16-bit ids are stored low byte first: 0x1234 puts 0x34 in byte 5 and 0x12 in byte 6.
// comm_handshakepacket reads the same offsets, so the two must change together.
void comm_buildhandshake(uint8_t out[COMM_HANDSHAKESIZE], int32_t phase, int32_t role) {
  out[0] = COMM_HANDSHAKEMARK;
  out[1] = static_cast<uint8_t>(phase);
  out[2] = static_cast<uint8_t>(role);
  out[3] = id_a;
  out[4] = id_b;
  out[5] = static_cast<uint8_t>(id_c);
  out[6] = static_cast<uint8_t>(id_c >> 8);
  out[7] = static_cast<uint8_t>(id_d);
  out[8] = static_cast<uint8_t>(id_d >> 8);
}

// The arguments come in the order c, d, b, a, which is not their order in the packet. The ids are
// compared in phase 2 only, and there all four must match the peer's.
void comm_sethandshakeids(uint16_t c, uint16_t d, uint8_t b, uint8_t a) {
  id_c = c;
  id_d = d;
  id_b = b;
  id_a = a;
}

// A limit of 0 or less becomes 1, since with 0 the first test would already count as expired.
void comm_sethandshakelimit(int32_t ticks) { hs_limit = std::max(1, ticks); }
int32_t comm_handshakedone() { return hs_done.load(); }
int32_t comm_handshakestate() { return hs_state.load(); }

// Role 1 speaks first and waits for a verdict; role 0 waits for a good packet and then answers.
// The result is 0 on acceptance and 1 otherwise, and on failure a non-null connection has been
// closed.
int32_t comm_handshake(int32_t, int32_t role, int32_t phase, NetConnection* c) {
  if (c == nullptr) return 1;
  uint8_t packet[COMM_HANDSHAKESIZE];
  comm_buildhandshake(packet, phase, role);
  // The phase is set before the old verdict is cleared, so a packet arriving right after the clear
  // is judged against the new phase.
  hs_expected.store(phase);
  hs_state.store(0);
  hs_done.store(0);
  // Drops earlier key presses, so that an old Esc does not cancel this attempt.
  flushkeys();
  const int32_t start = getticks();
  if (role == 1) {
    waitticks(rate() / 2);
    int32_t sent = comm_send(c, packet, sizeof packet);
    // A refused send is repeated every quarter second, 30 ticks at a rate of 120, until it is
    // taken or the wait is cancelled.
    while (sent == 0 && !esc_read() && !aborted(c, start)) {
      waitticks(rate() / 4);
      sent = comm_send(c, packet, sizeof packet);
    }
    // If nothing was ever sent there is no answer to wait for, and a state still at 0 counts as
    // failure below.
    if (sent != 0) {
      while (hs_state.load() == 0) {
        if (keydown(1) != 0 || aborted(c, start)) {
          hs_state.store(2);
          break;
        }
        wait_tick();
      }
    }
  } else {
    while (hs_state.load() == 0) {
      if (esc_read() || aborted(c, start)) break;
      wait_tick();
    }
    if (hs_state.load() == 1) {
      int32_t sent = comm_send(c, packet, sizeof packet);
      // The state is tested again on each round because a later packet can turn the acceptance
      // into a refusal while the answer is still unsent.
      while (sent == 0 && hs_state.load() == 1 && !esc_read() && !aborted(c, start)) {
        waitticks(rate() / 4);
        sent = comm_send(c, packet, sizeof packet);
      }
      // The peer never got the answer, so this side must not report success on its own.
      if (sent == 0) hs_state.store(2);
    }
  }
  // Only state 1 is success; both 0, meaning cancelled without a verdict, and 2 give 1.
  const int32_t result = hs_state.load() == 1 ? 0 : 1;
  hs_done.store(1);
  // The link is closed here, so a caller that tries again has to open it anew.
  if (result != 0) comm_close(c);
  return result;
}

void comm_handshakepacket(const uint8_t* p, int32_t length) {
  if (p == nullptr) return;
  // Only role 0 records a reason in commstate.status; role 1 just sees the attempt fail.
  const bool calling = commstate.role == 0;
  if (length == 1 && p[0] == COMM_REFUSAL) {
    hs_state.store(2);
    if (calling) commstate.status = COMM_STATUS_REFUSED;
    return;
  }
  // A packet of another length is ignored and leaves the verdict as it was.
  if (length != COMM_HANDSHAKESIZE) return;
  // The two ends need different roles. This test comes before the mark is looked at, so an equal
  // role byte decides the outcome whatever the first byte is.
  if (p[2] == commstate.role) {
    hs_state.store(2);
    if (calling) commstate.status = COMM_STATUS_SAMEROLE;
    return;
  }
  if (p[0] == COMM_HANDSHAKEMARK && p[1] <= 2) {
    if (p[1] != hs_expected.load()) {
      hs_state.store(2);
      // The status tells which phase the peer is in: with phase 1 expected and a 2 received, it
      // becomes COMM_STATUS_PHASE0 + 2.
      if (calling) commstate.status = static_cast<int16_t>(COMM_STATUS_PHASE0 + p[1]);
      return;
    }
    if (p[1] == 2) {
      const bool same = (p[5] | (p[6] << 8)) == id_c && (p[7] | (p[8] << 8)) == id_d && p[4] == id_b && p[3] == id_a;
      if (!same) {
        hs_state.store(2);
        if (calling) commstate.status = COMM_STATUS_IDS;
        return;
      }
    }
    hs_state.store(1);
    return;
  }
  // A refusal may also come in a packet of full length. Any other first byte leaves the verdict
  // open.
  if (p[0] == COMM_REFUSAL) {
    hs_state.store(2);
    if (calling) commstate.status = COMM_STATUS_REFUSED;
  }
}

void waitticks(int32_t n) {
  // Measured as a difference from the start tick. With n of 0 or less it returns at once without
  // running the system tasks.
  const int32_t start = getticks();
  while (tickdiff(getticks(), start) < n) wait_tick();
}

// ---- selection ----------------------------------------------------------------------------

int32_t comm_init() {
  // Later calls do nothing, so a protocol already picked survives them until comm_reset clears the
  // flag.
  if (commstate.initialised != 0) return 0;
  commstate.initialised = 1;
  selected = 0;
  available = 0;
  clear_hooks();
  connections = 0;
  return 0;
}

void comm_reset() {
  selected = 0;
  available = COMM_CABLE;
  commstate.initialised = 0;
  clear_hooks();
}

int32_t comm_probe() {
  comm_probemodems();
  return comm_probenet();
}

int32_t comm_probenet() {
  ipxprobe("IPX");
  if (tcpprobe("TCP") != 0) {
    available |= COMM_TCP;
    // The cleared buffer and the copy of one byte less than its size keep the text terminated,
    // even when the address is too long.
    std::memset(local_host, 0, sizeof local_host);
    std::strncpy(local_host, tcplocalhost(), sizeof local_host - 1);
  } else {
    // An empty text makes comm_hostaddress return null.
    local_host[0] = '\0';
  }
  enumnetservices(comm_servicefound, nullptr, nullptr, 32);
  return available;
}

// Returns 1 only for a port that opens and on which no modem is detected; such a port makes cable
// play available.
int32_t comm_checkport(int32_t port) {
  if (serialopen(port) < 0) return 0;
  serialsetbaud(port, 13, 0, 0, 3);
  const int32_t modem = modemescape(port);
  // Closed before the modem result is looked at, so the port is released on both outcomes.
  serialclose(port);
  if (modem != 0) return 0;
  available |= COMM_CABLE;
  return 1;
}

int32_t comm_pickprotocol(int32_t bit) {
  commstate.status = 0;
  // Takes exactly one available bit. The second test rejects masks with several bits: 6 & 5 is 4,
  // while 4 & 3 is 0. On a refusal the earlier selection and hooks stay.
  if ((bit & available) == 0 || (bit & (bit - 1)) != 0) return 1;
  selected = bit;
  switch (bit) {
    case COMM_IPX:
      send_hook = comm_sendpacket;
      // The network protocols have no connect hook; their links are made by ipx_joingame and
      // tcp_connect, and comm_connect returns 1.
      connect_hook = nullptr;
      close_hook = comm_closeconn;
      shutdown_hook = ipx_shutdown;
      break;
    case COMM_TCP:
      send_hook = comm_sendpacket;
      connect_hook = nullptr;
      close_hook = comm_closeconn;
      shutdown_hook = tcp_shutdown;
      break;
    case COMM_MODEM:
      send_hook = comm_serialsend;
      connect_hook = modem_connect;
      close_hook = comm_closelink;
      shutdown_hook = comm_serialshutdown;
      break;
    default:
      send_hook = comm_serialsend;
      connect_hook = serial_connect;
      close_hook = comm_closelink;
      shutdown_hook = comm_serialshutdown;
      break;
  }
  return 0;
}

int32_t comm_available() { return available; }
int32_t comm_selected() { return selected; }

int32_t comm_send(NetConnection* c, const uint8_t* data, int32_t length) {
  // 0 means not sent, which is what the handshake retries on.
  if (send_hook == nullptr || c == nullptr) return 0;
  return send_hook(c, data, length);
}

int32_t comm_connect(NetConnection* c, int32_t phase) {
  // Here nonzero is the failure, the reverse of comm_send.
  if (connect_hook == nullptr || c == nullptr) return 1;
  return connect_hook(c, phase);
}

void comm_close(NetConnection* c) {
  if (close_hook != nullptr && c != nullptr) close_hook(c);
  connections = 0;
}

void comm_shutdown() {
  if (shutdown_hook != nullptr) shutdown_hook();
}

int16_t comm_status() {
  const int16_t s = commstate.status;
  // Reading clears the status, so each reason is reported once.
  commstate.status = 0;
  return s;
}

NetConnection* comm_currentconn() { return commstate.current; }
const char* comm_hostaddress() { return local_host[0] != '\0' ? local_host : nullptr; }
int16_t comm_connectioncount() { return connections; }
NetService* comm_service() { return &service; }
int32_t comm_searchcount() { return searches; }

void ipx_register_callbacks(CommAbortFunc aborttest, CommClosedFunc linkclosed, CommRetryFunc retrycount,
                            CommReceiveFunc receive, NetNewPlayerFunc newplayer, NetAcceptFunc accept) {
  // Only stores the pointers. The accept callback is handed over when a service is initialised, so
  // it has to be registered before ipx_init or tcp_init.
  commstate.aborttest = aborttest;
  commstate.linkclosed = linkclosed;
  commstate.retrycount = retrycount;
  commstate.receive = receive;
  commstate.newplayer = newplayer;
  commstate.accept = accept;
}

// ---- IPX games -------------------------------------------------------------------------------

NetService* ipx_init(const char* playername) {
  // A service that is still open is shut down first, which frees the current connection and the
  // search results.
  if (commstate.ipxopen != 0) ipx_shutdown();
  if ((available & COMM_IPX) == 0) return nullptr;
  if (initnetservice(&service, commstate.accept, &commgameid, &ipx_id, 0, playername, playername) == 0)
    return nullptr;
  // IPX games run no handshake, so it counts as done from the start.
  hs_done.store(1);
  free_found();
  ++commstate.ipxopen;
  servicesystemtasks(0);
  linkinit();
  return &service;
}

void ipx_shutdown() {
  if (commstate.ipxopen == 0) return;
  closenetservice(&service);
  // Has to come before the current record is freed below, since that record contains its link.
  linkcloseall();
  service = NetService{};
  commstate.localplayerid = -1;
  commstate.ipxopen = 0;
  connections = 0;
  comm_freeconn(commstate.current);
  free_found();
  searches = 0;
}

// Returns an array of n records owned by the caller. Their packet buffers are slices of one block,
// kept in commstate.packetbuffers until ipx_freeconns.
NetConnection* ipx_allocconns(int32_t n) {
  if (n <= 0) return nullptr;
  // With a null link the call opens nothing and only tells how large a data block must be.
  int32_t size = opennetconnection(&service, nullptr, selected == COMM_IPX ? 248 : 64, 4);
  if (size <= 0) return nullptr;
  // Rounds up to a multiple of 16, so 100 becomes 112 and each slice starts at a multiple of 16
  // from the block's start.
  size = (size + 15) & ~15;
  auto* blocks = static_cast<uint8_t*>(allocblock("PKTDATA", size * n, memdefaultflags));
  if (blocks == nullptr) return nullptr;
  auto* records =
      static_cast<NetConnection*>(allocblock("GAMECONN", static_cast<int32_t>(sizeof(NetConnection)) * n, memdefaultflags));
  if (records == nullptr) {
    freeblock(blocks);
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    NetConnection* c = new (&records[i]) NetConnection{};
    c->packet = blocks + static_cast<ptrdiff_t>(size) * i;
    c->link.datablock = c->packet;
    c->playerslot = i;
    install_callbacks(c);
  }
  commstate.packetbuffers = blocks;
  return records;
}

// Frees the packet block but not the records, which the caller frees afterwards. The records lose
// their pointers first, so none still refers to the freed block.
void ipx_freeconns(NetConnection* records, int32_t n) {
  if (records != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      NetConnection& c = records[i];
      c.packet = nullptr;
      c.link.datablock = nullptr;
      c.link.aborttest = nullptr;
      c.link.closed = nullptr;
      c.link.retrycount = nullptr;
      c.link.receive = nullptr;
    }
  }
  if (commstate.packetbuffers != nullptr) freeblock(commstate.packetbuffers);
  commstate.packetbuffers = nullptr;
}

NetConnection* ipx_newgame(const char* name, int32_t players, int32_t kind) {
  if (commstate.ipxopen == 0 || players <= 0) return nullptr;
  NetConnection* records = ipx_allocconns(players);
  if (records == nullptr) return nullptr;
  commstate.gamekind = static_cast<uint8_t>(std::clamp(kind, 0, 2));
  host_desc = NetGameDesc{};
  // The descriptor was just zeroed and its last byte is not written, so a long name is cut and
  // still terminated.
  if (name != nullptr) std::strncpy(host_desc.name, name, sizeof host_desc.name - 1);
  host_desc.maxpacket = 248;
  host_desc.windowexp = 4;
  host_desc.kind = commstate.gamekind;
  host_desc.reserved = 0;
  // The host is player 0 and has no record: room for one joiner per record.
  host_desc.maxplayers = static_cast<uint32_t>(players + 1);
  if (newnetgame(&service, &host_desc, kind_name(kind), commstate.newplayer) == 0) {
    ipx_freeconns(records, players);
    freeblock(records);
    records = nullptr;
  }
  // Closing and reopening restarts the advertising.
  closenetgame(&service, 0);
  opennetgame(&service);
  return records;
}

int32_t ipx_closegame() { return commstate.ipxopen != 0 ? closenetgame(&service, 0) : 1; }

void ipx_leave() {
  if (commstate.ipxopen == 0) return;
  // Leaving first tells every player "bye" at once; the game record goes
  // with it, so the close that follows only makes sure it is gone.
  leavenetgame(&service);
  closenetgame(&service, 1);
}

int32_t server_search_func(NetService* s, const NetGameDesc* desc, int32_t players, const NetAddress* address) {
  if (desc == nullptr || address == nullptr) return 1;
  // A server already in the list is skipped, so repeated answers do not produce duplicate entries.
  for (int32_t i = 0; i < found_count; ++i) {
    if (netaddrequal(s, &found[i].server, address) != 0) return 1;
  }
  if (found_count == found_capacity) {
    // Forged answers must not grow the list without end: at the cap the
    // search stops.
    if (found_capacity >= COMM_MAXGAMES) return 0;
    const int32_t capacity = std::min(found_capacity + COMM_GAMESGROW, COMM_MAXGAMES);
    auto* grown = static_cast<NetGameInfo*>(
        allocblock("NETGAMEINFO", static_cast<int32_t>(sizeof(NetGameInfo)) * capacity, memdefaultflags));
    // A failed allocation ends the search but leaves the old list intact, as it is freed only
    // after its entries are copied.
    if (grown == nullptr) return 0;
    if (found_count > 0) std::memcpy(grown, found, sizeof(NetGameInfo) * static_cast<size_t>(found_count));
    if (found != nullptr) freeblock(found);
    found = grown;
    found_capacity = capacity;
  }
  if (desc->kind != static_cast<uint32_t>(wanted_kind)) return 1;
  NetGameInfo& e = found[found_count++];
  e.desc = *desc;
  // The name comes from another machine, so its end is forced here.
  e.desc.name[sizeof e.desc.name - 1] = '\0';
  e.players = static_cast<uint32_t>(std::max(players, 0));
  e.server = *address;
  return 1;
}

// The returned array stays owned here and is valid until the next search or shutdown; callers must
// not free it. When nothing is found the result is null and the count 0.
NetGameInfo* ipx_searchgames(int32_t* count, int32_t kind) {
  if (count != nullptr) *count = 0;
  if (commstate.ipxopen == 0) return nullptr;
  free_found();
  found = static_cast<NetGameInfo*>(
      allocblock("NETGAMEINFO", static_cast<int32_t>(sizeof(NetGameInfo)) * COMM_GAMESGROW, memdefaultflags));
  if (found == nullptr) return nullptr;
  found_capacity = COMM_GAMESGROW;
  commstate.gamekind = static_cast<uint8_t>(std::clamp(kind, 0, 2));
  wanted_kind = kind;
  searchnetgames(&service, server_search_func, rate() / 2, kind_name(kind));
  if (count != nullptr) *count = found_count;
  ++searches;
  if (found_count == 0) {
    free_found();
    return nullptr;
  }
  return found;
}

int32_t comm_playerfound(NetService* s, const NetPlayerRecord* player, int32_t number, int32_t ishost) {
  if (player == nullptr || commstate.current == nullptr) return 1;
  // The host's record supplies the address to link to; among the others, the one that matches this
  // machine supplies the local player number.
  if (ishost != 0) {
    // A host bound to every interface knows only its port; the address we
    // reach it at is the server address the answers came from.
    const bool any = ipxaddrip(player->address) == 0 && ipxaddrport(player->address) == ipxaddrport(s->serveraddress);
    commstate.current->link.peer.address = any ? s->serveraddress : player->address;
  } else if (is_own_address(s, player->address)) {
    commstate.localplayerid = number;
  }
  return 1;
}

int32_t comm_openclientlink(const NetGameInfo* entry) {
  // A link that is already open counts as success and is left alone.
  if (connections != 0) return 0;
  NetConnection* c = commstate.current;
  if (c == nullptr || entry == nullptr) return 1;
  if (c->packet == nullptr) {
    const int32_t size = opennetconnection(&service, nullptr, 248, 4);
    c->packet = size > 0 ? allocblock("PKTDATA", size, memdefaultflags) : nullptr;
    if (c->packet == nullptr) return 1;
  }
  install_callbacks(c);
  give_block(c);
  // The host's values are only accepted up to the local limits: a maxpacket of 1000 becomes 248
  // and a windowexp of 9 becomes 7. Smaller values are kept.
  const auto maxpacket = static_cast<int32_t>(std::min<uint32_t>(entry->desc.maxpacket, 248));
  const auto window = static_cast<int32_t>(std::min<uint32_t>(entry->desc.windowexp, 7));
  if (opennetconnection(&service, &c->link, maxpacket, window) == 0) return 1;
  ++connections;
  return 0;
}

NetConnection* ipx_joingame(const NetGameInfo* entry, int32_t* playerid, int32_t kind) {
  if (commstate.ipxopen == 0 || searches == 0 || entry == nullptr) return nullptr;
  commstate.gamekind = static_cast<uint8_t>(std::clamp(kind, 0, 2));
  const int32_t code = setnetgame(&service, &entry->server, kind_name(kind));
  if (code != 1) {
    // Only a full game gets a status of its own; other failures just return null.
    if (code == -2) commstate.status = COMM_STATUS_FULL;
    return nullptr;
  }
  // The old connection is given up only once the new game has been selected.
  comm_freeconn(commstate.current);
  // Made without a packet buffer; comm_openclientlink allocates it when it finds none.
  NetConnection* c = new_connection("CLIENT", "PKTDATA", 0);
  if (c == nullptr) return nullptr;
  // Must be set before the players are listed, because comm_playerfound writes the host's address
  // into the current record.
  commstate.current = c;
  commstate.localplayerid = -1;
  if (getnetplayers(&service, nullptr, comm_playerfound) == 0 || comm_openclientlink(entry) != 0) {
    comm_freeconn(c);
    return nullptr;
  }
  // Stays -1 when no player record matched this machine.
  if (playerid != nullptr) *playerid = commstate.localplayerid;
  return c;
}

// ---- TCP ------------------------------------------------------------------------------------

void comm_settcpport(uint16_t port) { tcp_port = port; }

uint16_t comm_tcplistenport() { return tcp_port != 0 ? tcp_port : plat::tcp_config().port; }

uint16_t comm_tcpcallport() { return tcp_port != 0 ? tcp_port : plat::tcp_call_port(plat::tcp_config()); }

NetService* tcp_init(const char* playername) {
  if (commstate.tcpopen != 0) tcp_shutdown();
  if (initnetservice(&service, commstate.accept, &commgameid, &tcp_id, comm_tcplistenport(), playername, playername) == 0)
    return nullptr;
  ++commstate.tcpopen;
  servicesystemtasks(0);
  linkinit();
  comm_freeconn(commstate.current);
  const int32_t size = opennetconnection(&service, nullptr, 64, 4);
  NetConnection* c = new_connection("CLIENT", "PKTDATA", size);
  if (c == nullptr) {
    closenetservice(&service);
    commstate.tcpopen = 0;
    return nullptr;
  }
  commstate.current = c;
  // Marks the handshake as still to come, unlike ipx_init.
  hs_done.store(0);
  return &service;
}

void tcp_shutdown() {
  if (commstate.tcpopen == 0) return;
  linkcloseall();
  closenetservice(&service);
  service = NetService{};
  commstate.localplayerid = -1;
  commstate.tcpopen = 0;
  connections = 0;
  comm_freeconn(commstate.current);
}

int32_t comm_settcphost(const char* address) {
  NetConnection* c = commstate.current;
  if (address == nullptr || c == nullptr) return 0;
  return netresolve(&service, address, comm_tcpcallport(), &c->link.peer.address) != 0 ? 1 : 0;
}

// With an address this side calls as role 0; with null it takes role 1 and starts with a cleared
// peer address. Null comes back on failure, and once an open or a call has failed the current
// record is freed too.
NetConnection* tcp_connect(const char* address, int32_t phase) {
  NetConnection* c = commstate.current;
  if (c == nullptr || commstate.tcpopen == 0) return nullptr;
  if (address != nullptr) {
    if (netresolve(&service, address, comm_tcpcallport(), &c->link.peer.address) == 0) return nullptr;
    commstate.role = 0;
  } else {
    c->link.peer.address = NetAddress{};
    commstate.role = 1;
  }
  c->playerslot = commstate.role;
  for (;;) {
    // Repeated on every round because a failed handshake has closed the link, and a closed link
    // has lost its data block.
    install_callbacks(c);
    give_block(c);
    if (opennetconnection(&service, &c->link, 64, 4) == 0) {
      comm_freeconn(c);
      return nullptr;
    }
    if (comm_handshake(COMM_TCP, commstate.role, phase, c) == 0) break;
    if (commstate.role == 0) {
      comm_freeconn(c);
      return nullptr;
    }
    // Forgets the peer of the failed attempt, so the next round is not tied to it.
    c->link.peer.address = NetAddress{};
  }
  // The calling side holds back three seconds, 360 ticks at a rate of 120, before it returns; role
  // 1 returns at once.
  if (commstate.role == 0) waitticks(rate() * 3);
  ++connections;
  return c;
}

// ---- cable and modem ----------------------------------------------------------------------

NetConnection* serial_open(const CommSerialSetup* setup) {
  if (setup == nullptr) return nullptr;
  // Asks only for the block size. A negative answer is turned into 0 below and gives a record
  // without a buffer.
  const int32_t size = openseriallink(nullptr, 64, 5);
  NetConnection* c = new_connection("serial conn", "serial packet", std::max(size, 0));
  if (c == nullptr) return nullptr;
  // Only the low byte of the role counts: 0x0100 gives role 0, and any nonzero low byte gives role
  // 1.
  const auto role = static_cast<uint8_t>(setup->role & 0xFF);
  c->link.port.port = setup->port;
  c->link.port.speed = setup->speed;
  c->link.port.parity = 0;
  c->link.port.stopbits = 0;
  c->link.port.databits = 3;
  c->playerslot = role != 0 ? 1 : 0;
  commstate.role = role != 0 ? 1 : 0;
  linkinit();
  // The previous record is freed only after the new one exists, so a failed allocation leaves it
  // in place.
  comm_freeconn(commstate.current);
  commstate.current = c;
  hs_done.store(0);
  return c;
}

NetConnection* modem_open(const ModemEntry* entry) {
  if (entry == nullptr) return nullptr;
  // An answering modem takes role 1 and a dialling one role 0.
  CommSerialSetup setup{static_cast<uint16_t>(entry->answer != 0 ? 1 : 0), static_cast<int16_t>(entry->comport), 13};
  NetConnection* c = serial_open(&setup);
  if (c == nullptr) return nullptr;
  NetLinkPort& p = c->link.port;
  p.speakeroff = entry->speaker == 0 ? 1 : 0;
  p.tone = entry->tone;
  p.init[0] = entry->init;
  // An answering modem gets neither a dial command nor a number.
  if (entry->answer != 0) {
    p.dial = nullptr;
    p.number = nullptr;
  } else {
    p.dial = entry->dialcommand;
    p.number = entry->number;
  }
  return c;
}

namespace {

int32_t serial_or_modem_connect(NetConnection* c, int32_t phase, bool modem) {
  if (c == nullptr) return 1;
  hs_done.store(0);
  int32_t result = 1;
  const int32_t role = commstate.role;
  // Role 0 makes one attempt. Role 1 opens the link again after each failed handshake and leaves
  // only on success or when the open itself fails.
  for (;;) {
    install_callbacks(c);
    give_block(c);
    const int32_t opened = modem ? openmodemlink(&c->link, 64, 5) : openseriallink(&c->link, 64, 5);
    if (opened == 0) {
      if (!modem) commstate.status = COMM_STATUS_REFUSED;
      // Nonzero in every case: either the initial 1 or the result of a failed handshake.
      return result;
    }
    result = comm_handshake(modem ? COMM_MODEM : COMM_CABLE, role, phase, c);
    if (result == 0) {
      ++connections;
      // Role 0 waits before it returns, three seconds on a modem and two on a cable: 360 or 240
      // ticks at a rate of 120.
      if (role == 0) waitticks(rate() * (modem ? 3 : 2));
      return 0;
    }
    if (role == 0) return 1;
  }
}

}  // namespace

int32_t serial_connect(NetConnection* c, int32_t phase) { return serial_or_modem_connect(c, phase, false); }
int32_t modem_connect(NetConnection* c, int32_t phase) { return serial_or_modem_connect(c, phase, true); }
