// Packet links over the in-memory device pair, on the stepped clock with
// the timer at 120 Hz: the link poll task runs on the thread that moves
// time, so every run is deterministic.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "platform/clock.h"

namespace linktest {

// One end of a test link: the link and what its receive callback saw.
struct End {
  NetLink link;
  std::vector<std::vector<uint8_t>> got;
  bool refuse = false;
  int closedcalls = 0;
  int retrycalls = 0;
  int32_t retrygrant = 0;  // ticks the retry callback grants, once
  bool releaseonclose = false;

  // Back to a fresh, never opened end.
  void reset() {
    link.~NetLink();
    new (&link) NetLink();
    got.clear();
    refuse = false;
    closedcalls = retrycalls = 0;
    retrygrant = 0;
    releaseonclose = false;
  }
};

inline End* ends[2] = {nullptr, nullptr};

inline End* end_of(NetLink* link) {
  for (End* e : ends) {
    if (e != nullptr && &e->link == link) return e;
  }
  return nullptr;
}

inline int32_t on_receive(NetLink* link, const uint8_t* payload, int32_t length) {
  End* e = end_of(link);
  if (e == nullptr || e->refuse) return 0;
  e->got.emplace_back(payload, payload + length);
  return 1;
}

inline void on_closed(NetLink* link) {
  End* e = end_of(link);
  if (e == nullptr) return;
  ++e->closedcalls;
  if (e->releaseonclose) linkclose(link);
}

inline int32_t on_retry(NetLink* link) {
  End* e = end_of(link);
  if (e == nullptr) return 0;
  ++e->retrycalls;
  int32_t grant = e->retrygrant;
  e->retrygrant = 0;
  return grant;
}

// The second end is opened from a system task that the first end's open
// runs while it waits, as the other machine would.
inline NetLink* pending_link = nullptr;
inline const NetDevice* pending_device = nullptr;
inline int32_t pending_payload = 0;
inline int32_t pending_window = 0;
inline int32_t pending_result = -1;

inline int32_t open_pending(int32_t, int32_t) {
  delsystemtask(open_pending);
  pending_result = openlink(pending_link, &pktlinkops, pending_device, pending_payload, pending_window);
  return 0;
}

class LinkFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    ends[0] = &a;
    ends[1] = &b;
  }
  void TearDown() override {
    linkexit();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    lossydestroy(pair);
    pair = nullptr;
    ends[0] = ends[1] = nullptr;
    restorememman();
  }

  void make_pair(const LossyConfig& config) {
    pair = lossycreate(config);
    for (End* e : {&a, &b}) {
      e->link.receive = on_receive;
      e->link.closed = on_closed;
      e->link.retrycount = on_retry;
    }
    lossyattach(pair, 0, &a.link);
    lossyattach(pair, 1, &b.link);
  }

  // Opens both ends; true when both opened.
  bool open_both(int32_t maxpayload, int32_t window) {
    pending_link = &b.link;
    pending_device = lossydevice(pair);
    pending_payload = maxpayload;
    pending_window = window;
    pending_result = -1;
    addsystemtask(open_pending, 1, 0);
    int32_t ra = openlink(&a.link, &pktlinkops, lossydevice(pair), maxpayload, window);
    return ra == 1 && pending_result == 1;
  }

  // One timer tick: the poll task runs once for every open link.
  void tick(int32_t n = 1) { waittickstasks(n); }

  LossyPair* pair = nullptr;
  End a;
  End b;
};

}  // namespace linktest
