// Lock-step frames per second through the game server and 12 clients on
// the channel layer: players 1-12 are channels whose link hands every frame
// to a client-side check (number order, word count), the host's own client
// is channel 0 of the loopback pair. Each iteration feeds every player one
// input packet and runs one server tick, which builds one frame and offers
// it to all 13; the counter "frames" is the rate of frames built, "delivered"
// the rate of frames checked by the remote clients.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/channel.h"
#include "net/netserver.h"

namespace {

std::array<uint32_t, COMM_CHANNELS> expected{};
int64_t delivered = 0;

int32_t client_side(NetConnection* c, const uint8_t* data, int32_t length) {
  if (length < 4 || data[0] != COMM_KGAME) return 1;
  if (length > 8) {
    const uint32_t number = getmle(data, 4) >> 8;
    const int32_t n = static_cast<int32_t>(getmle(data + 4, 2) & 15);
    if (number != (expected[static_cast<size_t>(c->playerslot)] & 0xFFFFFFu) || length != 8 + 2 * n) std::abort();
    ++expected[static_cast<size_t>(c->playerslot)];
    ++delivered;
  }
  return 1;
}
void close_nothing(NetConnection*) {}
void nothing() {}
int32_t selected() { return COMM_IPX; }
int32_t release(NetConnection*) { return 0; }
const CommLinkOps ops = {client_side, close_nothing, nothing, selected, release, nothing};

int32_t host_client(uint32_t, const uint8_t*, int32_t, int32_t) { return 1; }

void to_running(NetConnection* conns) {
  ZEBCommResetState();
  NGSResetState();
  ZEBCommSetLinkOps(&ops);
  ZEBCommOpen(1, nullptr);
  ZEBCommLinkLocal();
  ZEBCommSetPacketRecv(0, nullptr, host_client);
  NGSMultiGames(1);
  NGSUrgent(NGSU_CREATE, nullptr, 0, 13);
  db::ConstructedGame g{};
  g.version = db::kGameVersion;
  auto* buffer = static_cast<uint8_t*>(allocblock("comm buff", sizeof g, memdefaultflags));
  std::memcpy(buffer, &g, sizeof g);
  NGSRecvDone(NGST_CREATE, buffer, sizeof g, 13);
  for (int32_t p = 1; p <= 12; ++p) {
    conns[p].playerslot = p;
    NGSOnConnect(&conns[p]);
  }
  // Settle the connections (a step every 200 ticks; the bench moves the
  // tick count itself), then every player takes one slot and is ready.
  for (int32_t i = 0; i < 3; ++i) {
    timerticks.fetch_add(201);
    NGSLobbyTask(0, 0);
  }
  for (int32_t p = 1; p <= 12; ++p) {
    uint8_t choice[NGS_CHOICESIZE] = {};
    choice[2 + (p - 1)] = static_cast<uint8_t>(p);
    choice[14 + (p - 1)] = 1;
    NGSUrgent(NGSU_CHOICE, choice, sizeof choice, p);
  }
  uint8_t one[4] = {1, 0, 0, 0};
  for (int32_t p = 1; p <= 12; ++p) NGSUrgent(NGSU_READY, one, 4, p);
  for (int32_t p = 1; p <= 12; ++p) NGSUrgent(NGSU_INMATCH, nullptr, 0, p);
  NGSServerTick();
  for (int32_t p = 1; p <= 12; ++p) NGSGamePacket(3, nullptr, 0, p);
  NGSServerTick();
}

void BM_LockstepFrames(benchmark::State& state) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready) {
    state.SkipWithError("no memory");
    return;
  }
  static NetConnection conns[COMM_CHANNELS];
  to_running(conns);
  if (NGSGetState() != NGS_RUNNING) {
    state.SkipWithError("the server did not reach the running state");
    return;
  }
  expected.fill(0);
  delivered = 0;
  int64_t built = 0;
  for (auto _ : state) {
    for (int32_t p = 1; p <= 12; ++p) {
      uint8_t in[6];
      putmle(in, 1, 2);
      putmle(in + 2, 4, 2);
      const int32_t side = (p - 1) / 6;
      const int32_t slot = (p - 1) % 6;
      putmle(in + 4, static_cast<uint32_t>(0xC000 | (side << 13) | (slot << 10) | (built & 0x3FF)), 2);
      NGSGamePacket(static_cast<uint32_t>(built), in, 6, p);
    }
    NGSServerTick();
    ++built;
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate);
  state.counters["delivered"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  NGSResetState();
  ZEBCommResetState();
}
BENCHMARK(BM_LockstepFrames);

}  // namespace
