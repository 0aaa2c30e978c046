// User log images: the check accepts only images whose counts it holds, and
// every record of an accepted image reads back (un-rotated, sum checked)
// without reaching outside it. A rotated record whose sum checks is stored
// again as exactly the bytes that were read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/userlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UserLogHeader h{};
  if (ULCheckImage(data, size, &h) != UL_OPENED) return 0;
  if (kULHeaderSize + uint64_t{h.count} * kULRecordSize > size || h.live > h.count) __builtin_trap();
  for (uint32_t i = 0; i < h.count; ++i) {
    const uint8_t* stored = data + kULHeaderSize + kULRecordSize * i;
    UserLogRecord r;
    std::memcpy(&r, stored, sizeof r);
    const uint16_t flags = r.flags;
    ULRotateIn(r);
    if ((flags & UL_ROTATED) && !(flags & UL_BADSUM) && !(r.flags & UL_BADSUM)) {
      UserLogRecord again = r;
      ULRotateOut(again);
      if (std::memcmp(&again, stored, sizeof again) != 0) __builtin_trap();
    }
  }
  return 0;
}
