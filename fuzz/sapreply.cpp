// Fuzz target of the discovery reply parser. Entry addresses are pointed at
// a local catcher socket first, so that no "srv" leaves the machine; names,
// types and lengths are the input's own. The first byte chooses the wanted
// name: the game name, or 48 letters with no terminator room to spare.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "net/ipx.h"
#include "net/sap.h"
#include "platform/udp.h"

namespace {

bool ready = false;
NetEndpoint* endpoint = nullptr;
int catcher = -1;
uint16_t catcher_port = 0;

void start() {
  if (ready) return;
  ready = true;
  if (initmemman(64, 8 << 20, 0) <= 0) std::abort();
  plat::UdpConfig c;
  c.sap_port = 1;
  plat::udp_set_config(c);
  endpoint = ipxopen(0, nullptr);
  catcher = plat::udp_open(0, 0, true);
  uint32_t ip = 0;
  if (endpoint == nullptr || catcher < 0 || !plat::udp_local(catcher, ip, catcher_port)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size == 0) return 0;
  const NetGuid game = {{0x40, 0x5B, 0x35, 0x37, 0x63, 0xBD, 0xD0, 0x11, 0xA6, 0x58, 0x00, 0x60, 0x97, 0x03, 0xD5, 0x30}};
  char name[43];
  makegamename(&game, name);
  std::string wanted = (data[0] & 1) != 0 ? std::string(48, 'K') : std::string(name);
  std::strncpy(static_cast<IpxEndpoint*>(endpoint)->wanted, wanted.c_str(), IPX_NAMELEN);
  // An exact-size copy, so that the sanitizer sees any read past the end.
  std::vector<uint8_t> datagram(data + 1, data + size);
  for (size_t at = 2; at + SAP_REPLYENTRY <= datagram.size(); at += SAP_REPLYENTRY) {
    putmbe(datagram.data() + at + 2 + SAP_NAMELEN + 4, 0x7F000001, 4);
    putmbe(datagram.data() + at + 2 + SAP_NAMELEN + 10, catcher_port, 2);
  }
  const NetAddress source = ipxaddress(0x7F000001, (data[0] & 2) != 0 ? 1 : 2);
  const int32_t r = sapparsereply(endpoint, &source, datagram.data(), static_cast<int32_t>(datagram.size()));
  if (r != 0 && r != 1) std::abort();
  // Empty the catcher.
  uint8_t buf[512];
  uint32_t ip = 0;
  uint16_t port = 0;
  bool ipv4 = false;
  while (plat::udp_recv(catcher, buf, sizeof buf, ip, port, ipv4) >= 0) {
  }
  return 0;
}
