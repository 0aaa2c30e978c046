// Fuzz target of the lock-step client's receive path: the input is a
// sequence of game packets (user type byte, length byte, payload) handed to
// NGCReceive, after ten synchronisations have started the client, with a
// frame read after each. Whatever the bytes, the queue stays within its
// bounds and every tick input read holds only words of real slots.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cmn/memory.h"
#include "match/tickinput.h"
#include "net/netclient.h"

namespace {

void nothing() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready) return 0;
  NGCResetState();
  ngcpauseops = NGCPauseOps{nothing, nothing, nothing, nothing};
  const uint8_t sync[4] = {0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) NGCReceive(0, sync, 4, 0);
  size_t at = 0;
  while (at + 2 <= size) {
    const uint32_t type = data[at] & 7;
    const size_t length = data[at + 1] & 31;
    at += 2;
    const size_t n = length < size - at ? length : size - at;
    std::vector<uint8_t> payload(data + at, data + at + n);
    at += n;
    NGCReceive(type, payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()), 0);
    if (NGCQueued() < 0 || NGCQueued() >= NGC_QUEUE) std::abort();
    TickInput record{};
    if (NGCReadFrame(&record) == 1) {
      for (int i = 0; i < 12; ++i) {
        const uint16_t w = record.ctrl[i];
        if (w != 0 && (((w >> kCtrlSideShift) & 1) * 6 + ((w >> kCtrlSlotShift) & 7)) != i) std::abort();
      }
    }
  }
  NGCResetState();
  return 0;
}
