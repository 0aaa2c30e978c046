// Fuzz target of the Skwosh decoders and encoder: any stream decodes or
// fails cleanly within its buffer, the network form agrees with the file
// form, and the input itself survives an encode/decode round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/skwosh.h"
#include "fuzz_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);

  // Decode into a buffer of exactly the stated size (bounded), so that any
  // write past it is caught.
  const int32_t stated = SKWUnpackedSize(in);
  const size_t cap = stated > 0 ? std::min<size_t>(static_cast<size_t>(stated), 1 << 20) : 0;
  static FuzzBuffer aBuffer(1 << 20);
  static FuzzBuffer bBuffer(1 << 20);
  const std::span<uint8_t> a = aBuffer.take(cap);
  const std::span<uint8_t> b = bBuffer.take(cap);
  const int32_t na = SKWDecodeImage(in, a, 1);
  size_t used = 0;
  const int32_t nb = SKWDecode(in, &used, b);
  if (na != nb || (cap && std::memcmp(a.data(), b.data(), cap) != 0)) std::abort();
  if (nb >= 0 && (used == 0 || used > size)) std::abort();

  std::vector<uint8_t> packed(SKWEncodeBound(size));
  const int32_t np = SKWEncode(in, packed);
  if (np <= 0 || static_cast<size_t>(np) > packed.size()) std::abort();
  packed.resize(static_cast<size_t>(np));
  std::vector<uint8_t> back(size);
  if (SKWDecodeImage(packed, back, 1) != static_cast<int32_t>(size)) std::abort();
  if (size && std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
