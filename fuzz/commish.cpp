// Fuzz target of the commissioner's rows: the input is cut into steps, each
// a row (1..11), a state (0..7), a substate, a user type and a block that
// CommishRecv receives in that state, followed by the row's task and a send
// done. No league is loaded, so every step that needs one falls back to
// Waiting. Whatever the bytes, a row's state stays 0..7 and nothing is read
// or written outside the blocks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/memory.h"
#include "net/channel.h"
#include "net/commish.h"

namespace {

int32_t send_nowhere(NetConnection*, const uint8_t*, int32_t) { return 1; }
void close_nothing(NetConnection*) {}
void nothing() {}
int32_t selected() { return COMM_IPX; }
int32_t release(NetConnection*) { return 0; }
const CommLinkOps ops = {send_nowhere, close_nothing, nothing, selected, release, nothing};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready) return 0;
  ZEBCommResetState();
  ZEBCommSetLinkOps(&ops);
  static NetConnection conns[COMM_CHANNELS];
  for (int32_t k = 0; k < COMM_CHANNELS; ++k) conns[k].playerslot = k;
  ZEBCommOpen(1, nullptr);
  CommishResetState();
  for (int32_t k = 1; k < COMMISH_ROWS; ++k) CommishOnConnect(&conns[k]);
  size_t at = 0;
  while (at + 5 <= size) {
    const int32_t row = 1 + data[at] % (COMMISH_ROWS - 1);
    const int32_t state = data[at + 1] % 8;
    const int32_t substate = data[at + 2] % 22;
    const uint32_t type = data[at + 3] % 3;
    const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
    at += 5;
    CommishSetRowState(row, state, substate);
    uint8_t* buffer = nullptr;
    if (length > 0) {
      buffer = static_cast<uint8_t*>(std::malloc(length));
      std::memcpy(buffer, data + at, length);
    }
    at += length;
    CommishRecvStart(type, buffer, static_cast<int32_t>(length), row);
    // Receive buffers come from the engine's allocator (the callback frees
    // them with ZEBCommFreeBuffer).
    uint8_t* owned = nullptr;
    if (length > 0) {
      owned = static_cast<uint8_t*>(allocblock("comm buff", static_cast<int32_t>(length), memdefaultflags));
      std::memcpy(owned, buffer, length);
    }
    std::free(buffer);
    CommishRecv(type, owned, static_cast<int32_t>(length), row);
    CommishConnTask(row);
    CommishSendDone(type, nullptr, 0, row);
    CommishConnTask(row);
    const CommishConn& r = CommishRow(row);
    if (r.state < 0 || r.state > 7) std::abort();
  }
  CommishResetState();
  ZEBCommResetState();
  return 0;
}
