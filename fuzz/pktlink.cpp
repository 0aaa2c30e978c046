// Fuzz target of the packet link's receive path: the input's first byte
// chooses the device kind, the window and whether deliveries are refused;
// the rest is cut into chunks (each preceded by its length byte) that
// arrive one poll apart. Whatever the bytes, the link keeps its invariants:
// every frame buffer is on exactly one list and deliveries come in order.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"

namespace {

uint32_t delivered = 0;
bool refuse = false;

int32_t on_receive(NetLink*, const uint8_t* payload, int32_t length) {
  if (refuse) return 0;
  if (length < 1 || length > 255 || payload == nullptr) std::abort();
  ++delivered;
  return 1;
}

void check(NetLink* link) {
  PktBlock* b = pktblock(link);
  if (b == nullptr) return;
  const int32_t n = 1 << (b->windowexp - 1);
  if (queuecount(&b->freesend) + queuecount(&b->sent) != n - 1) std::abort();
  if (queuecount(&b->slots) + queuecount(&b->received) != n - 1) std::abort();
  if (b->nextexpected != delivered + 1) std::abort();
  if (b->recvfill < 0 || b->recvfill > b->recvsize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  linkinit();
  LossyConfig config;
  config.datagram = data[0] & 1;
  refuse = (data[0] & 2) != 0;
  delivered = 0;
  LossyPair* pair = lossycreate(config);
  NetLink link;
  link.receive = on_receive;
  link.ackinterval = 2;
  link.resendinterval = 6;
  link.retrycount = [](NetLink*) -> int32_t { return 0; };
  link.closed = [](NetLink*) {};
  lossyattach(pair, 1, &link);
  // The caller's own block, as a host that opens many links would give it.
  const int32_t window = 2 + ((data[0] >> 2) & 7);
  const int32_t maxpayload = 6 + (data[0] >> 5) * 30;
  std::vector<uint64_t> block(static_cast<size_t>(pktblocksize(lossydevice(pair), maxpayload, window)) / 8 + 1);
  link.datablock = block.data();
  if (pktsetup(&link, lossydevice(pair), maxpayload, window) == 0) std::abort();
  link.state.store(PKT_SILENCE);
  size_t at = 1;
  while (at < size && link.state.load() != 0) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    lossyinject(pair, 1, std::span<const uint8_t>(data + at + 1, n));
    at += 1 + n;
    pktpoll(&link);
    check(&link);
  }
  pktclose(&link);
  if (link.datablock != nullptr) std::abort();
  lossydestroy(pair);
  return 0;
}
