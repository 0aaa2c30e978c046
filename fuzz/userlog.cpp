// User log images: the check accepts only images whose counts it holds, and
// every record of an accepted image reads back (un-rotated, sum checked)
// without reaching outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/userlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UserLogHeader h{};
  if (ULCheckImage(data, size, &h) != UL_OPENED) return 0;
  if (kULHeaderSize + uint64_t{h.count} * kULRecordSize > size || h.live > h.count) __builtin_trap();
  for (uint32_t i = 0; i < h.count; ++i) {
    UserLogRecord r;
    std::memcpy(&r, data + kULHeaderSize + kULRecordSize * i, sizeof r);
    uint16_t flags = r.flags;
    ULRotateIn(r);
    if (flags & UL_ROTATED) {
      // Storing it again gives the bytes that were read.
      UserLogRecord again = r;
      again.flags = static_cast<uint16_t>(again.flags & ~UL_BADSUM);
      uint8_t sum = again.sum;
      ULRotateOut(again);
      if (!(r.flags & UL_BADSUM) && again.sum != sum) __builtin_trap();
    }
  }
  return 0;
}
