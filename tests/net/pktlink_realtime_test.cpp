// The packet link with real threads: the secondary timer thread polls and
// delivers while the test thread sends. Waits are bounded by a long limit
// and end as soon as everything has arrived.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "platform/clock.h"

namespace {

// Guards got, which the timer thread fills in take while the test thread reads its size.
std::mutex got_mu;
std::vector<std::vector<uint8_t>> got;
std::atomic<int> closed_calls{0};
// Plain pointers shared with the timer thread, so both are set before open_peer is registered and
// not changed afterwards.
NetLink* peer_to_open = nullptr;
const NetDevice* peer_device = nullptr;
// Stays -1 until open_peer has stored what openlink returned, which tells "not run yet" from a
// refusal.
std::atomic<int32_t> peer_result{-1};

int32_t take(NetLink* link, const uint8_t* payload, int32_t length) {
  std::lock_guard lock(got_mu);
  // Only the second end's deliveries are counted.
  if (link == peer_to_open) got.emplace_back(payload, payload + length);
  return 1;
}

void release_on_close(NetLink* link) {
  ++closed_calls;
  linkclose(link);
}

// Takes itself off the task list first, so the second end is opened just once.
int32_t open_peer(int32_t, int32_t) {
  delsystemtask(open_peer);
  peer_result = openlink(peer_to_open, &pktlinkops, peer_device, 120, 4);
  return 0;
}

TEST(PacketLinkRealTime, PayloadsCrossWhileTheTimerThreadPolls) {
  got.clear();
  closed_calls = 0;
  peer_result = -1;
  ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
  plat::clock_init(plat::ClockMode::real);
  inittimer(120);
  LossyConfig config;
  config.seed = 5;
  config.losspermille = 100;
  LossyPair* pair = lossycreate(config);
  NetLink a;
  NetLink b;
  for (NetLink* l : {&a, &b}) {
    l->receive = take;
    l->closed = release_on_close;
  }
  lossyattach(pair, 0, &a);
  lossyattach(pair, 1, &b);
  peer_to_open = &b;
  peer_device = lossydevice(pair);
  // Registered before the first openlink, because that call needs the second end to open while it
  // waits.
  addsystemtask(open_peer, 1, 0);
  ASSERT_EQ(openlink(&a, &pktlinkops, lossydevice(pair), 120, 4), 1);
  ASSERT_EQ(peer_result.load(), 1);

  constexpr int kCount = 300;
  int sent = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  size_t have = 0;
  while (have < static_cast<size_t>(kCount) && std::chrono::steady_clock::now() < limit) {
    while (sent < kCount) {
      std::vector<uint8_t> p(static_cast<size_t>(1 + sent % 120), static_cast<uint8_t>(sent));
      // A refused send leaves sent as it is, so the same payload is built again in the next round.
      if (linksend(&a, p.data(), static_cast<int32_t>(p.size())) == 0) break;
      ++sent;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(got_mu);
    have = got.size();
  }
  {
    std::lock_guard lock(got_mu);
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
      // Length and fill byte together identify a payload: 0 and 256 both fill with 0, but their
      // lengths are 1 and 17.
      EXPECT_EQ(got[static_cast<size_t>(i)], std::vector<uint8_t>(static_cast<size_t>(1 + i % 120), static_cast<uint8_t>(i)));
    }
  }
  // Closing one end closes the other on the timer thread, whose closed
  // callback releases it there.
  EXPECT_EQ(linkclose(&a), 1);
  const auto closelimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Once the count is 0 the timer thread has released b, so its fields can be read here.
  while (linkpolledcount() != 0 && std::chrono::steady_clock::now() < closelimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(closed_calls.load(), 1);
  EXPECT_EQ(linkpolledcount(), 0);
  EXPECT_EQ(b.datablock, nullptr);
  linkexit();
  // The timers stop before the pair and the memory they work on are given up.
  winstoptimer();
  stoptimer();
  plat::clock_shutdown();
  lossydestroy(pair);
  restorememman();
}

}  // namespace
