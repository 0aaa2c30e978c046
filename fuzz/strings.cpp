// String files: every look-up of a damaged file is either a terminated text
// inside the file or the placeholder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "shell/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> image(data, size);
  int32_t count = STRTableCount(image);
  if (count < 0 || static_cast<size_t>(count) * 4 > size) __builtin_trap();
  STRSetTable(0, image);
  for (int32_t n = -2; n < count + 2 && n < 4096; ++n) {
    const char* text = STRGet(0, n);
    if (std::strlen(text) > size && text != kSTRPlaceholder) __builtin_trap();
  }
  STRFreeTable(0);
  return 0;
}
