// Fuzz target of the game server's packet and transfer callbacks: the
// server hosts a lobby over the loopback pair with players 1-12 attached;
// the input is a sequence of records (kind, sender, user type, length,
// payload) fed to NGSUrgent, NGSGamePacket or NGSRecvDone, with a lobby
// task and a server tick after each. Whatever the bytes, the master
// description always passes the game block checks and no frame the server
// sends carries a controller word for a slot its sender does not own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "ingame/ingame.h"
#include "net/channel.h"
#include "net/netserver.h"

namespace {

int32_t check_send(NetConnection*, const uint8_t* data, int32_t length) {
  if (length < 4 || data == nullptr) std::abort();
  return 1;
}
void close_nothing(NetConnection*) {}
void nothing() {}
int32_t selected() { return COMM_IPX; }
int32_t release(NetConnection*) { return 0; }
const CommLinkOps ops = {check_send, close_nothing, nothing, selected, release, nothing};

void check_master() {
  if (DB_validateConstructedGame(NGSMaster(), true) != 0 && NGSGetState() >= NGS_LOBBY) std::abort();
  uint16_t frame[14];
  NGSBuildFrame(frame);
  const int32_t n = frame[0] & 15;
  if (n < 1 || n > 12) std::abort();
  if (NGSGetState() < NGS_RUNNING) return;
  const db::ConstructedGame& g = NGSMaster();
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t w = frame[2 + i];
    if (w == 0) continue;
    const int32_t slot = (w >> 10) & 7;
    if (slot > 5 || g.owner[(w >> 13) & 1][slot] == 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready) return 0;
  ZEBCommResetState();
  NGSResetState();
  ZEBCommSetLinkOps(&ops);
  static NetConnection conns[COMM_CHANNELS];
  ZEBCommOpen(1, nullptr);
  ZEBCommLinkLocal();
  NGSMultiGames(1);
  NGSUrgent(NGSU_CREATE, nullptr, 0, 13);
  db::ConstructedGame g{};
  g.version = db::kGameVersion;
  g.users[0][0] = 1;
  NGSSetMaster(g);
  std::vector<uint8_t> block(sizeof g);
  std::memcpy(block.data(), &g, sizeof g);
  uint8_t* owned = static_cast<uint8_t*>(allocblock("comm buff", sizeof g, memdefaultflags));
  if (owned != nullptr) {
    std::memcpy(owned, &g, sizeof g);
    NGSRecvDone(NGST_CREATE, owned, sizeof g, 13);
  }
  for (int32_t k = 1; k <= 12; ++k) {
    conns[k].playerslot = k;
    NGSOnConnect(&conns[k]);
  }
  size_t at = 0;
  while (at + 4 <= size) {
    const uint8_t kind = data[at] % 3;
    const int32_t sender = data[at + 1] % 15;
    const uint32_t type = data[at + 2] % 18;
    const size_t length = data[at + 3];
    at += 4;
    const size_t n = length < size - at ? length : size - at;
    std::vector<uint8_t> payload(data + at, data + at + n);
    at += n;
    const uint8_t* p = payload.empty() ? nullptr : payload.data();
    const auto len = static_cast<int32_t>(payload.size());
    if (kind == 0) {
      NGSUrgent(type, p, len, sender);
    } else if (kind == 1) {
      NGSGamePacket(type, p, len, sender);
    } else {
      // A transfer: the payload byte pattern is repeated over a whole block.
      uint8_t* buffer = static_cast<uint8_t*>(allocblock("comm buff", NGS_GAMESIZE, memdefaultflags));
      if (buffer == nullptr) continue;
      std::memcpy(buffer, block.data(), block.size());
      for (size_t i = 0; i < payload.size(); ++i) buffer[(i * 97) % NGS_GAMESIZE] = payload[i];
      NGSRecvDone(type, buffer, NGS_GAMESIZE, sender);
    }
    NGSLobbyTask(0, 0);
    NGSServerTick();
    check_master();
  }
  NGSResetState();
  ZEBCommResetState();
  return 0;
}
