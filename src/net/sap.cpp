// Game discovery over the discovery port.
#include "net/sap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cmn/bytes.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "net/netlock.h"
#include "platform/clock.h"
#include "platform/udp.h"

namespace {

// Longest wait of the advertiser between two looks at its running flag.
constexpr int kFlagPollMs = 50;

struct Advertiser {
  // Set by the thread itself once it runs; cleared by sapstop, or by the thread when waiting on
  // the socket fails.
  std::atomic<bool> running{false};
  std::atomic<bool> done{true};
  std::atomic<bool> broadcast{false};  // the entry has gone out at least once
  // A created thread has not been joined yet, even if it has already ended.
  bool threadlive = false;
  bool exitregistered = false;
  int socket = -1;
  uint8_t entry[SAP_ENTRYSIZE] = {};
  ThreadRecord thread;
};

Advertiser adv;

bool is_query_for_us(const uint8_t* data, int n) {
  if (n != SAP_QUERYSIZE || getmbe(data, 2) != 1) return false;
  const uint32_t type = getmbe(data + 2, 2);
  return type == SAP_SERVERTYPE || type == SAP_ALLTYPES;
}

// Called by the advertiser thread and by sapstop, which joins that thread first, so entry and
// socket have one user at a time.
void broadcast_entry() {
  const plat::UdpConfig config = plat::udp_config();
  NetLock lock;
  plat::udp_send(adv.socket, config.broadcast_ip, config.sap_port, adv.entry, SAP_ENTRYSIZE);
}

// The advertiser keeps real time even when the engine's clock is stepped:
// other machines expect its broadcasts in their own time.
uint32_t realms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void advertiser_main() {
  uint32_t due = realms() + SAP_FIRSTBROADCAST;
  adv.running.store(true);
  uint8_t datagram[512];
  while (adv.running.load()) {
    // At most 50 ms per wait, so sapstop is noticed soon: with 300 ms left it waits 50, when
    // overdue 0. The network lock is not held meanwhile.
    const int32_t left = std::clamp(plat::clock_diff(due, realms()), 0, kFlagPollMs);
    const int r = plat::udp_wait_readable(adv.socket, left);
    if (r < 0) {
      adv.running.store(false);
      break;
    }
    if (r > 0) {
      uint32_t ip = 0;
      uint16_t port = 0;
      bool ipv4 = false;
      NetLock lock;
      const int n = plat::udp_recv(adv.socket, datagram, sizeof datagram, ip, port, ipv4);
      if (ipv4 && is_query_for_us(datagram, n)) plat::udp_send(adv.socket, ip, port, adv.entry, SAP_ENTRYSIZE);
    }
    if (plat::clock_diff(realms(), due) >= 0) {
      broadcast_entry();
      adv.broadcast.store(true);
      // Counted from now, so a late broadcast does not cause a burst to catch up.
      due = realms() + SAP_PERIOD;
    }
  }
  adv.done.store(true);
}

void join_advertiser() {
  if (!adv.threadlive) return;
  jointhread(&adv.thread);
  adv.threadlive = false;
}

void close_socket() {
  plat::udp_close(adv.socket);
  adv.socket = -1;
}

void stop_at_exit() { sapstop(); }

}  // namespace

void makegamename(const NetGuid* game, char out[43]) {
  const uint8_t* g = game->bytes;
  // 7 characters of prefix, 8 + 8 + 8 + 8 digits and 3 dots make 42, plus the terminator 43. The
  // first three fields are little-endian: bytes 78 56 34 12 print as 12345678.
  std::snprintf(out, 43, "KVGAME.%08x.%04x%04x.%02x%02x%02x%02x.%02x%02x%02x%02x", getmle(g, 4), getmle(g + 4, 2),
                getmle(g + 6, 2), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}

int32_t sapquery(int socket) {
  uint8_t query[SAP_QUERYSIZE];
  putmbe(query, 1, 2);
  putmbe(query + 2, SAP_SERVERTYPE, 2);
  const plat::UdpConfig config = plat::udp_config();
  NetLock lock;
  return plat::udp_send(socket, config.broadcast_ip, config.sap_port, query, sizeof query) == SAP_QUERYSIZE ? 1 : 0;
}

int32_t sapparsereply(NetEndpoint* endpoint, const NetAddress* source, const uint8_t* datagram, int32_t length) {
  if (source == nullptr || datagram == nullptr || length < 2) return 0;
  if (ipxaddrport(*source) != plat::udp_config().sap_port || getmbe(datagram, 2) != 2) return 0;
  // A trailing partial entry is ignored by the integer division; a reply with no matching entry
  // still returns 1.
  const int32_t entries = (length - 2) / SAP_REPLYENTRY;
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t* entry = datagram + 2 + i * SAP_REPLYENTRY;
    if (getmbe(entry, 2) != SAP_SERVERTYPE) continue;
    NetAddress address{};
    std::memcpy(address.bytes, entry + 2 + SAP_NAMELEN, 12);
    // A host bound to any address advertises node 0: it is where the reply
    // came from.
    if (ipxaddrip(address) == 0) putmbe(address.bytes + 4, ipxaddrip(*source), 4);
    ipxsapentry(endpoint, &address, entry + 2);
  }
  return 1;
}

void sapbuildentry(uint8_t out[SAP_ENTRYSIZE], const char* name, const NetAddress* own, uint16_t hops) {
  std::memset(out, 0, SAP_ENTRYSIZE);
  putmbe(out, 2, 2);
  putmbe(out + 2, SAP_SERVERTYPE, 2);
  // A name of SAP_NAMELEN characters or more is cut and fills the field without a terminator; a
  // shorter one ends in the zeros set above.
  if (name != nullptr) std::memcpy(out + 4, name, std::min<size_t>(std::strlen(name), SAP_NAMELEN));
  if (own != nullptr) std::memcpy(out + 4 + SAP_NAMELEN, own->bytes, 12);
  putmbe(out + 4 + SAP_NAMELEN + 12, hops, 2);
}

int32_t sapadvertise(NetEndpoint*, const NetAddress* own, const char* name) {
  // An advertiser already running keeps its old name and address.
  if (adv.running.load()) return 1;
  // A thread that stopped on a socket error is still unjoined and its socket open; both are
  // cleared before a new start.
  join_advertiser();
  if (adv.socket >= 0) close_socket();
  const plat::UdpConfig config = plat::udp_config();
  adv.socket = plat::udp_open(config.bind_ip, config.sap_port, true);
  if (adv.socket < 0) return 0;
  uint32_t ip = 0;
  uint16_t port = 0;
  if (!plat::udp_local(adv.socket, ip, port)) {
    close_socket();
    return 0;
  }
  sapbuildentry(adv.entry, name, own, 1);
  // Must be false before the thread starts, or the wait below could end before the thread has run.
  adv.done.store(false);
  adv.broadcast.store(false);
  if (!adv.exitregistered) {
    adv.exitregistered = true;
    atexitfunc(stop_at_exit);
  }
  if (createthread(advertiser_main, 0, 1, &adv.thread) == 0) {
    adv.done.store(true);
    close_socket();
    return 0;
  }
  adv.threadlive = true;
  while (!adv.running.load() && !adv.done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!adv.running.load()) {
    join_advertiser();
    close_socket();
  }
  return adv.running.load() ? 1 : 0;
}

int32_t sapstop() {
  // The order matters: clear the flag, join, and only then change the entry, which the thread
  // sends from.
  adv.running.store(false);
  join_advertiser();
  if (adv.socket >= 0) {
    if (adv.broadcast.load()) {
      // Rewrites the hop count, the entry's last two bytes; in SAP 16 hops means the service is
      // gone. Sent only if listeners may have seen the entry broadcast.
      putmbe(adv.entry + SAP_ENTRYSIZE - 2, 16, 2);
      broadcast_entry();
    }
    close_socket();
  }
  return 1;
}

int32_t sapadvertising() { return adv.running.load() ? 1 : 0; }
