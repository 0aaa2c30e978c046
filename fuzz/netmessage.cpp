// Fuzz target of the net-service receive dispatcher: arbitrary (tag, body,
// sender) against a hosting service and a joined client with a request
// outstanding. Every address the services could answer points at a local
// catcher socket, so nothing leaves the machine. Input: byte 0 chooses the
// receiving side and the outstanding request, byte 1 the tag (one of the
// protocol's or the raw next four bytes), byte 2 the sender; the rest is
// the body, copied to an exact-size buffer.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/ipx.h"
#include "net/netregistry.h"
#include "net/netservice.h"
#include "platform/clock.h"
#include "platform/udp.h"

namespace {

bool ready = false;
NetTransport quiet;  // the IPX transport without discovery
NetService hostservice;
NetService client;
int catcher = -1;
int stranger = -1;
NetAddress catcher_address{};
NetAddress stranger_address{};

int32_t no_advertise(NetEndpoint*, const char*) { return 1; }
int32_t no_stop(NetEndpoint*) { return 1; }
int32_t admit(NetService*, const NetPlayerRecord*, int32_t number) { return number % 3; }
int32_t accept(NetService*, const NetAddress*, uint32_t, const void*) { return 0; }
int32_t game_found(NetService*, const NetGameDesc* d, int32_t players, const NetAddress*) {
  if (players < 1 || players > 33 || d->name[31] != '\0') std::abort();
  return 1;
}
int32_t player_found(NetService*, const NetPlayerRecord* p, int32_t number, int32_t) {
  if (number < 0 || number > 31 || p->name[51] != '\0' || p->name2[19] != '\0') std::abort();
  return number & 1;
}

void start() {
  if (ready) return;
  ready = true;
  if (initmemman(64, 8 << 20, 0) <= 0) std::abort();
  plat::clock_init(plat::ClockMode::stepped);
  inittimer(120);
  plat::UdpConfig c;
  c.sap_port = 1;
  plat::udp_set_config(c);
  quiet = ipxtransport;
  quiet.advertise = no_advertise;
  quiet.stopadvertise = no_stop;
  registernetpair(&quiet, &ipxprotocol);
  catcher = plat::udp_open(0, 0, true);
  uint32_t ip = 0;
  uint16_t port = 0;
  if (catcher < 0 || !plat::udp_local(catcher, ip, port)) std::abort();
  catcher_address = ipxaddress(0x7F000001, port);
  stranger = plat::udp_open(0, 0, true);
  if (stranger < 0 || !plat::udp_local(stranger, ip, port)) std::abort();
  stranger_address = ipxaddress(0x7F000001, port);
  const NetGuid game{};
  if (initnetservice(&hostservice, accept, &game, &quiet.identifier, 0, "host", "h") == 0) std::abort();
  if (initnetservice(&client, accept, &game, &quiet.identifier, 0, "client", "c") == 0) std::abort();
  NetGameDesc d{};
  d.maxplayers = 5;
  if (newnetgame(&hostservice, &d, "XVSFYZCFRW", admit) != 1) std::abort();
}

constexpr std::array<const char*, 14> tags = {"srv", "req", "dec", "add", "rsp", "get", "ply",
                                              "bad", "ola", "bye", "out", "opn", "no!", "dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size < 3) return 0;
  // A fresh table: two players at the catcher's address and a stranger.
  NetServer* h = netserverof(&hostservice);
  h->mask = 0b101;
  netserverentry(h, 0)->player.address = catcher_address;
  netserverentry(h, 0)->keepalive = 3;
  netserverentry(h, 2)->player.address = stranger_address;
  client.serveraddress = catcher_address;
  client.keepalivecountdown = NET_KEEPALIVE;
  client.servercountdown = NET_SERVERCOUNT;

  const bool tohost = (data[0] & 1) != 0;
  NetRequest r;
  r.service = tohost ? &hostservice : &client;
  if ((data[0] & 2) != 0) r.sequence = 5;
  if ((data[0] & 4) != 0) r.searchfunction = game_found;
  if ((data[0] & 8) != 0) r.playerfunction = player_found;

  size_t at = 3;
  uint32_t tag;
  if (data[1] < tags.size()) {
    const char* t = tags[data[1]];
    tag = 0xC5000000u | (uint32_t{static_cast<uint8_t>(t[0])} << 16) | (uint32_t{static_cast<uint8_t>(t[1])} << 8) |
          static_cast<uint8_t>(t[2]);
  } else if (size >= 7) {
    tag = getmbe(data + 3, 4);
    at = 7;
  } else {
    return 0;
  }
  NetAddress sender = catcher_address;
  if ((data[2] & 1) != 0) sender = stranger_address;

  std::vector<uint8_t> body(data + at, data + size);
  nethandlemessage(&r, &sender, tag, body.data(), static_cast<int32_t>(body.size()));
  if (netplayercount(netserverof(&hostservice)) > 4) std::abort();

  uint8_t buf[512];
  uint32_t ip = 0;
  uint16_t port = 0;
  bool ipv4 = false;
  for (int fd : {catcher, stranger}) {
    while (plat::udp_recv(fd, buf, sizeof buf, ip, port, ipv4) >= 0) {
    }
  }
  return 0;
}
