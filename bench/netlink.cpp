// Payloads per second through the packet link over the in-memory device
// pair, both ways at once: each iteration fills both windows and polls both
// ends once (one timer tick). Arguments: datagram (1) or stream (0) device,
// loss in per mille. The counter "payloads" is the rate of delivered ones.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"

namespace {

int64_t delivered = 0;
int32_t count_payload(NetLink*, const uint8_t*, int32_t) {
  ++delivered;
  return 1;
}
int32_t keep_alive(NetLink*) { return 400; }

void BM_PacketLinkPayloads(benchmark::State& state) {
  linkinit();
  LossyConfig config;
  config.datagram = static_cast<int32_t>(state.range(0));
  config.losspermille = static_cast<int32_t>(state.range(1));
  LossyPair* pair = lossycreate(config);
  constexpr int32_t kPayload = 100;
  constexpr int32_t kWindow = 5;
  NetLink ends[2];
  std::vector<std::vector<uint64_t>> blocks;
  for (int i = 0; i < 2; ++i) {
    NetLink& l = ends[i];
    l.receive = count_payload;
    l.retrycount = keep_alive;
    l.closed = [](NetLink*) {};
    l.ackinterval = 2;
    l.resendinterval = 6;
    lossyattach(pair, i, &l);
    blocks.emplace_back(static_cast<size_t>(pktblocksize(lossydevice(pair), kPayload, kWindow)) / 8 + 1);
    l.datablock = blocks.back().data();
    pktsetup(&l, lossydevice(pair), kPayload, kWindow);
    l.state.store(PKT_SILENCE);
  }
  std::vector<uint8_t> payload(kPayload);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  delivered = 0;
  for (auto _ : state) {
    for (NetLink& l : ends) {
      while (pktsend(&l, payload.data(), kPayload) != 0) {
      }
    }
    pktpoll(&ends[0]);
    pktpoll(&ends[1]);
  }
  state.counters["payloads"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  state.counters["per_tick"] = static_cast<double>(delivered) / static_cast<double>(state.iterations());
  for (NetLink& l : ends) pktclose(&l);
  lossydestroy(pair);
}

BENCHMARK(BM_PacketLinkPayloads)->ArgsProduct({{1, 0}, {0, 200}})->ArgNames({"datagram", "loss"});

}  // namespace
