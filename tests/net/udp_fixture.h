// Loopback UDP for the IPX and discovery tests. Waits are bounded by a long
// limit and end as soon as what they wait for has arrived.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdint>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "platform/clock.h"
#include "platform/udp.h"

namespace udptest {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kLimitMs = 10000;

// A discovery port of this process's own, so that test runs in parallel do
// not hear each other's queries.
inline uint16_t own_sap_port() { return static_cast<uint16_t>(30000 + getpid() % 20000); }

inline void configure() {
  plat::UdpConfig c;
  c.sap_port = own_sap_port();
  plat::udp_set_config(c);
}

// Calls step until it returns true or the limit passes; true when it did.
template <typename Step>
bool eventually(Step step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
  while (std::chrono::steady_clock::now() < end) {
    if (step()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// One datagram from a raw socket (bounded wait); empty when none came.
inline std::vector<uint8_t> recv_raw(int fd, uint16_t* from_port = nullptr) {
  std::vector<uint8_t> buf(1024);
  if (plat::udp_wait_readable(fd, kLimitMs) != 1) return {};
  uint32_t ip = 0;
  uint16_t port = 0;
  bool ipv4 = false;
  int n = plat::udp_recv(fd, buf.data(), buf.size(), ip, port, ipv4);
  if (n < 0) return {};
  buf.resize(static_cast<size_t>(n));
  if (from_port != nullptr) *from_port = port;
  return buf;
}

class UdpFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    configure();
  }
  void TearDown() override {
    for (NetEndpoint* e : endpoints) ipxclose(e);
    for (int fd : raws) plat::udp_close(fd);
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }

  NetEndpoint* endpoint() {
    NetEndpoint* e = ipxopen(0, nullptr);
    EXPECT_NE(e, nullptr);
    if (e != nullptr) endpoints.push_back(e);
    return e;
  }
  int raw(uint16_t port = 0) {
    int fd = plat::udp_open(0, port, true);
    EXPECT_GE(fd, 0);
    raws.push_back(fd);
    return fd;
  }
  static NetAddress address_of(NetEndpoint* e) {
    NetAddress a{};
    ipxlocaladdress(e, &a);
    return ipxaddress(kLoopback, ipxaddrport(a));
  }
  static NetAddress address_of_raw(int fd) {
    uint32_t ip = 0;
    uint16_t port = 0;
    plat::udp_local(fd, ip, port);
    return ipxaddress(kLoopback, port);
  }

  std::vector<NetEndpoint*> endpoints;
  std::vector<int> raws;
};

}  // namespace udptest
