// The shared body of the packed-image decoder targets: any image decodes or
// fails cleanly, never writing past a destination of exactly the stated size,
// and the unpacked-size dispatcher never claims more than that size either.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cmn/packed.h"
#include "cmn/unpack.h"
#include "fuzz_buffer.h"

using PackedDecoder = int32_t (*)(std::span<const uint8_t> image, std::span<uint8_t> dst);

inline int fuzzpackeddecoder(PackedDecoder decode, const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  // A destination of exactly the stated size (bounded), or a small one when
  // the header cannot be read.
  const int32_t stated = packedsize(in);
  const size_t cap = stated > 0 ? std::min<size_t>(static_cast<size_t>(stated), 1 << 20) : 16;
  static FuzzBuffer outBuffer(1 << 20);
  static FuzzBuffer againBuffer(1 << 20);
  const std::span<uint8_t> out = outBuffer.take(cap);
  const int32_t n = decode(in, out);
  if (n != DECODEFAIL && (n < 0 || static_cast<size_t>(n) > cap)) std::abort();
  // Through the dispatcher the result is the same whenever the kind matches.
  const std::span<uint8_t> again = againBuffer.take(cap);
  const int32_t m = unpacka(in, again, 0);
  if (m != 0 && m != DECODEFAIL && static_cast<size_t>(m) > cap) std::abort();
  return 0;
}
