// Fuzz target of the TCP link's frame reader: the input is what a peer
// wrote on the stream before hanging up (the first byte chooses whether the
// receive callback refuses every other offer). The reader reads it through
// a local socket pair until it reports the connection gone. Whatever the
// bytes, every delivered frame fits the largest accepted frame, is a frame
// the stream really held, and the reading ends.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/tcp.h"

namespace {

const uint8_t* stream = nullptr;
size_t stream_size = 0;
size_t consumed = 0;
bool refuse_odd = false;
int offers = 0;

int32_t on_receive(NetLink*, const uint8_t* payload, int32_t length) {
  if (length < 0 || length > TCP_MAXFRAME) std::abort();
  // The frame offered is the next one on the stream.
  if (consumed + 2 + static_cast<size_t>(length) > stream_size) std::abort();
  if (((stream[consumed] << 8) | stream[consumed + 1]) != length) std::abort();
  if (length > 0 && std::memcmp(payload, stream + consumed + 2, static_cast<size_t>(length)) != 0) std::abort();
  if (refuse_odd && ++offers % 2 == 1) return 0;
  consumed += 2 + static_cast<size_t>(length);
  return 1;
}

struct Block {
  TcpData header;
  uint8_t send[2 + 64];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  refuse_odd = (data[0] & 1) != 0;
  stream = data + 1;
  stream_size = std::min<size_t>(size - 1, 8192);
  consumed = 0;
  offers = 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  if (stream_size > 0 && write(fds[1], stream, stream_size) != static_cast<ssize_t>(stream_size)) std::abort();
  close(fds[1]);
  Block block{};
  block.header.largest = TCP_MAXFRAME;
  block.header.maxpayload = 64;
  NetLink link;
  link.datablock = &block;
  link.receive = on_receive;
  link.peer.devicestate = fds[0];
  // Each turn takes a frame, refuses one or ends the reading; a stream of
  // n bytes holds at most n / 2 frames.
  const size_t limit = 2 * (stream_size / 2 + 2);
  size_t turns = 0;
  while (tcpreceiveframe(&link, 1) != 0) {
    if (++turns > limit) std::abort();
  }
  close(fds[0]);
  return 0;
}
