// Fuzz target of the channel layer's receive entry: the input's first byte
// chooses the transport, host or client and whether done callbacks take
// their buffers; the rest is cut into packets (each preceded by a channel
// byte and a length byte) dispatched in turn, with a pump run after each.
// Whatever the bytes, a transfer never holds more than it announced, never
// more than the layer accepts, and a completed buffer is exactly its size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cmn/memory.h"
#include "net/channel.h"

namespace {

int32_t protocolbit = COMM_IPX;
bool refuse = false;

int32_t send_nowhere(NetConnection*, const uint8_t*, int32_t) { return 1; }
void close_nothing(NetConnection*) {}
void nothing() {}
int32_t selected() { return protocolbit; }
int32_t release(NetConnection*) { return 0; }
const CommLinkOps ops = {send_nowhere, close_nothing, nothing, selected, release, nothing};

int32_t on_done(uint32_t, uint8_t* buffer, int32_t size, int32_t channel) {
  const CommChannel c = ZEBCommChannelState(channel);
  if (size < 0 || static_cast<uint32_t>(size) != c.received || (size > 0 && buffer == nullptr)) std::abort();
  if (refuse) return 0;
  ZEBCommFreeBuffer(buffer);
  return 1;
}
int32_t on_start(uint32_t, uint8_t*, int32_t size, int32_t) { return size < 100000 ? 1 : 0; }
void on_urgent(uint32_t, const uint8_t* data, int32_t length, int32_t) {
  if (length < 0 || (length > 0 && data == nullptr)) std::abort();
}
int32_t on_game(uint32_t, const uint8_t*, int32_t length, int32_t) { return length & 1; }

void check() {
  for (int32_t k = 0; k < ZEBCommChannelCount(); ++k) {
    const CommChannel c = ZEBCommChannelState(k);
    if (c.received > c.recvsize || c.recvsize > static_cast<uint32_t>(COMM_MAXTRANSFER)) std::abort();
    if (c.recvstate == COMM_ACTIVE && c.recvsize > 0 && c.recvbuffer == nullptr) std::abort();
    if (c.recvpercent < 0 || c.recvpercent > 100) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready || size == 0) return 0;
  ZEBCommResetState();
  ZEBCommSetLinkOps(&ops);
  protocolbit = (data[0] & 1) != 0 ? COMM_IPX : COMM_TCP;
  refuse = (data[0] & 2) != 0;
  const bool host = (data[0] & 4) != 0;
  static NetConnection conns[COMM_CHANNELS];
  for (int32_t k = 0; k < COMM_CHANNELS; ++k) conns[k].playerslot = k;
  ZEBCommOpen(host ? 1 : 0, &conns[0]);
  if (host) {
    ZEBCommLinkLocal();
    for (int32_t k = 1; k < 13; ++k) ZEBCommAttach(&conns[k]);
  }
  for (int32_t k = 0; k < ZEBCommChannelCount(); ++k) {
    ZEBCommSetRecv(k, on_done, on_start, nullptr);
    ZEBCommSetPacketRecv(k, on_urgent, on_game);
  }
  size_t at = 1;
  while (at + 2 <= size) {
    const int32_t channel = static_cast<int8_t>(data[at]) % 16;
    const size_t length = data[at + 1];
    at += 2;
    const size_t n = length < size - at ? length : size - at;
    std::vector<uint8_t> packet(data + at, data + at + n);
    ZEBCommDispatch(channel, packet.empty() ? nullptr : packet.data(), static_cast<int32_t>(packet.size()));
    at += n;
    check();
    ZEBCommPump(0, 0);
    check();
  }
  ZEBCommResetState();
  return 0;
}
