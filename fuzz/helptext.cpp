// Fuzz target for the help text splitter: any bytes give lines that start
// inside the text's block and end before its end, and the text is never
// read or written past the bytes loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/memory.h"
#include "gui/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready || size > 40000) return 0;
  if (HelpSetText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)) != 0) return 0;
  if (HelpTextSplit() != 0) std::abort();
  const int32_t count = HelpLineCount();
  if (count < 1) std::abort();
  const char* first = HelpLine(0);
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* line = HelpLine(i);
    if (line < first || line > first + size) std::abort();
    total = static_cast<size_t>(line - first) + std::strlen(line);
    if (total > size) std::abort();
  }
  HelpFreeText();
  return 0;
}
