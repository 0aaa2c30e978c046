// Net services over loopback UDP in one process, on the stepped clock: the
// service task of every open service runs on the thread that moves time,
// so a host and its joiners answer each other inside the waits of the
// operations. Each tick also lets a millisecond of real time pass, so that
// a datagram sent on loopback has arrived before the receiver looks (a
// request waits 240 ticks for its answer).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "net/netlink.h"
#include "net/netregistry.h"
#include "net/netservice.h"
#include "net/sap.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "udp_fixture.h"

namespace servicetest {

constexpr uint32_t kLoopback = 0x7F000001;
inline const NetGuid kGame = {{0x40, 0x5B, 0x35, 0x37, 0x63, 0xBD, 0xD0, 0x11, 0xA6, 0x58, 0x00, 0x60, 0x97, 0x03,
                               0xD5, 0x30}};

inline int32_t pace(int32_t, int32_t) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

// A message read from a raw socket.
struct Message {
  uint32_t tag = 0;
  std::vector<uint8_t> body;
  uint16_t port = 0;
};

class ServiceFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 16 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    udptest::configure();
    netregistryreset();
    netservicereset();
    registernetpair(&ipxtransport, &ipxprotocol);
    addsystemtask(pace, 1, 0);
  }
  void TearDown() override {
    for (NetService* s : services) closenetservice(s);
    linkexit();
    netregistryreset();
    for (int fd : raws) plat::udp_close(fd);
    delsystemtask(pace);
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }

  // Opens a service on any port; its accept callback is `accept`.
  NetService* open(NetAcceptFunc accept = nullptr, const char* name = "player") {
    auto* s = new (&pool[services.size()]) NetService{};
    EXPECT_EQ(initnetservice(s, accept, &kGame, &ipxtransport.identifier, 0, name, "second"), 250);
    services.push_back(s);
    return s;
  }
  static NetAddress address_of(NetService* s) { return ipxaddress(kLoopback, ipxaddrport(s->own.address)); }

  // Hosts a game for `maxplayers` with the password.
  static bool host(NetService* s, uint32_t maxplayers, const char* password, NetNewPlayerFunc f = nullptr) {
    NetGameDesc d{};
    std::strncpy(d.name, "rink", sizeof d.name - 1);
    d.maxpacket = 248;
    d.windowexp = 4;
    d.maxplayers = maxplayers;
    return newnetgame(s, &d, password, f) == 1;
  }

  void tick(int32_t n = 1) { waittickstasks(n); }

  // A raw UDP socket standing for another machine.
  int raw() {
    int fd = plat::udp_open(0, 0, true);
    EXPECT_GE(fd, 0);
    raws.push_back(fd);
    return fd;
  }
  static NetAddress address_of_raw(int fd) {
    uint32_t ip = 0;
    uint16_t port = 0;
    plat::udp_local(fd, ip, port);
    return ipxaddress(kLoopback, port);
  }
  static void send_raw(int fd, NetService* to, uint32_t tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> d(4 + body.size());
    putmbe(d.data(), tag, 4);
    if (!body.empty()) std::memcpy(d.data() + 4, body.data(), body.size());
    plat::udp_send(fd, kLoopback, ipxaddrport(to->own.address), d.data(), d.size());
  }
  // The next message on a raw socket other than "ola", running ticks while
  // waiting (at most `ticks`); tag 0 when none came.
  Message receive_raw(int fd, int32_t ticks = 30) {
    for (int32_t t = 0; t <= ticks; ++t) {
      while (plat::udp_wait_readable(fd, 0) == 1) {
        uint8_t buf[512];
        uint32_t ip = 0;
        uint16_t port = 0;
        bool ipv4 = false;
        int n = plat::udp_recv(fd, buf, sizeof buf, ip, port, ipv4);
        if (n < 4) continue;
        Message m;
        m.tag = getmbe(buf, 4);
        m.body.assign(buf + 4, buf + n);
        m.port = port;
        if (m.tag == nettag("ola")) continue;
        return m;
      }
      tick();
    }
    return {};
  }

  // An "add" body as a joining machine sends it.
  static std::vector<uint8_t> add_body(uint32_t sequence, const char* password, const char* name) {
    std::vector<uint8_t> b(NETMSG_ADD, 0);
    putmbe(b.data(), sequence, 4);
    std::strncpy(reinterpret_cast<char*>(b.data() + 24), password, 16);
    std::strncpy(reinterpret_cast<char*>(b.data() + 60), name, 51);
    return b;
  }

  std::vector<NetService*> services;
  std::vector<int> raws;
  NetService pool[12];
};

}  // namespace servicetest
