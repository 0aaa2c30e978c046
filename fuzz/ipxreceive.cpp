// Fuzz target of the IPX receive path: the input is cut into datagrams
// (each preceded by its length byte) that another socket sends to an
// endpoint on the loopback; the first byte picks the reader's tag filter
// and whether a discovery query runs. Whatever arrives, every receive
// buffer stays on exactly one list and no body exceeds its datagram.
#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "net/ipx.h"
#include "platform/udp.h"

namespace {

bool ready = false;
NetEndpoint* endpoint = nullptr;
int sender = -1;

void start() {
  if (ready) return;
  ready = true;
  if (initmemman(64, 8 << 20, 0) <= 0) std::abort();
  plat::UdpConfig c;
  c.sap_port = 1;  // no discovery traffic of other programs reaches the parse
  plat::udp_set_config(c);
  endpoint = ipxopen(0, nullptr);
  sender = plat::udp_open(0, 0, true);
  if (endpoint == nullptr || sender < 0) std::abort();
}

void check() {
  if (ipxfreecount(endpoint) + ipxqueuedcount(endpoint) != IPX_BUFFERS) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size == 0) return 0;
  const uint32_t tags[4] = {0, nettag("dat"), nettag("bye"), 0xC5000000u};
  const uint32_t wanted = tags[data[0] & 3];
  if ((data[0] & 4) != 0) {
    ipxquery(endpoint, "KVGAME.fuzz");
  } else {
    ipxendquery(endpoint);
  }
  const uint16_t port = static_cast<uint16_t>(ipxport(endpoint));
  size_t at = 1;
  while (at < size) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    plat::udp_send(sender, 0x7F000001, port, data + at + 1, n);
    at += 1 + n;
    pollfd p{static_cast<IpxEndpoint*>(endpoint)->socket, POLLIN, 0};
    ::poll(&p, 1, 1000);
    NetAddress from = ipxaddress(0x7F000001, (data[0] & 8) != 0 ? port : 9);
    uint32_t tag = wanted;
    uint8_t body[IPX_MAXBODY + 16];
    const int32_t capacity = (data[0] & 16) != 0 ? 3 : IPX_MAXBODY;
    const int32_t got = ipxreceive(endpoint, &from, &tag, body, capacity);
    if (got < 0 || got > capacity || (tag == 0 && got != 0)) std::abort();
    check();
  }
  // Leave nothing queued for the next input.
  ipxdrop(endpoint, nullptr, wanted);
  for (int i = 0; i < IPX_BUFFERS; ++i) {
    uint32_t tag = 0;
    NetAddress from{};
    uint8_t body[IPX_MAXBODY];
    ipxreceive(endpoint, &from, &tag, body, sizeof body);
    if (tag == 0) break;
  }
  check();
  return 0;
}
