// The channel layer over an in-memory link on the stepped clock: every
// packet a channel hands to a connection is recorded and, when the
// connection has a wire, dispatched at once to the channel at its other end
// (so two channels of one host play two machines). The pump runs as the
// system task it is, inside waittickstasks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/channel.h"
#include "platform/clock.h"

namespace channeltest {

struct Sent {
  int32_t slot;
  std::vector<uint8_t> bytes;
  uint8_t kind() const { return bytes.empty() ? 0xFF : bytes[0]; }
  uint32_t usertype() const { return bytes.size() < 4 ? 0 : getmle(bytes.data(), 4) >> 8; }
};

inline std::vector<Sent> sent;
inline int32_t protocolbit = COMM_IPX;
inline bool refusing = false;
// wire[slot]: the channel that receives what the connection of that slot
// sends; -1 none.
inline int32_t wire[COMM_CHANNELS];
inline std::vector<int32_t> closedslots;
inline int32_t shutdowns = 0;
inline int32_t poolshutdowns = 0;
inline std::vector<int32_t> released;

inline int32_t fake_send(NetConnection* c, const uint8_t* data, int32_t length) {
  if (refusing) return 0;
  sent.push_back(Sent{c->playerslot, std::vector<uint8_t>(data, data + length)});
  const int32_t to = wire[c->playerslot];
  if (to >= 0) return ZEBCommDispatch(to, data, length);
  return 1;
}
inline void fake_close(NetConnection* c) { closedslots.push_back(c->playerslot); }
inline void fake_shutdown() { ++shutdowns; }
inline int32_t fake_selected() { return protocolbit; }
inline int32_t fake_release(NetConnection* c) {
  released.push_back(c->playerslot);
  return 0;
}
inline void fake_poolshutdown() { ++poolshutdowns; }

inline const CommLinkOps fakeops = {fake_send, fake_close, fake_shutdown, fake_selected, fake_release,
                                    fake_poolshutdown};

class ChannelFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    ZEBCommResetState();
    ZEBCommSetLinkOps(&fakeops);
    sent.clear();
    closedslots.clear();
    released.clear();
    shutdowns = poolshutdowns = 0;
    refusing = false;
    protocolbit = COMM_IPX;
    for (int32_t& w : wire) w = -1;
    for (int32_t k = 0; k < COMM_CHANNELS; ++k) {
      conns[k].playerslot = k;
      std::snprintf(conns[k].playername, sizeof conns[k].playername, "player%d", k);
    }
  }
  void TearDown() override {
    ZEBCommResetState();
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }

  // A host on the protocol with the loopback pair and the given remote
  // channels attached.
  void open_host(int32_t bit, std::initializer_list<int32_t> remotes) {
    protocolbit = bit;
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
    ZEBCommLinkLocal();
    for (int32_t k : remotes) ZEBCommAttach(&conns[k]);
  }
  void open_client(int32_t bit) {
    protocolbit = bit;
    ASSERT_EQ(ZEBCommOpen(0, &conns[0]), 0);
  }
  // Joins the connections of two host channels to each other.
  void join(int32_t a, int32_t b) {
    wire[a] = b;
    wire[b] = a;
  }

  void tick(int32_t n = 1) { waittickstasks(n); }

  static std::vector<Sent> of_kind(uint8_t kind) {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.kind() == kind) out.push_back(s);
    return out;
  }

  NetConnection conns[COMM_CHANNELS];
};

}  // namespace channeltest
