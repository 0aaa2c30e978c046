// Fuzz target for the engine's formatter: any format (its conversions fed
// with strings, whose addresses also serve as the numbers) must stay inside
// the output buffer and terminate it.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/fonts.h"

namespace {

char* format(char* out, int32_t size, const char* f, ...) {
  va_list args;
  va_start(args, f);
  char* end = vtextformat(out, size, f, args);
  va_end(args);
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the output size; the rest is the format, cut after
  // 12 conversions (each takes at most three arguments: width, precision,
  // value) so that the 40 arguments passed always suffice.
  const int32_t outsize = data[0] % 64;
  std::string f;
  int32_t conversions = 0;
  for (size_t i = 1; i < size && conversions < 12; ++i) {
    if (data[i] == 0) break;
    if (data[i] == '%') ++conversions;
    f.push_back(static_cast<char>(data[i]));
  }
  static const char s[] = "fuzz";
  char* out = static_cast<char*>(std::malloc(static_cast<size_t>(outsize) + 1));
  char* end = format(out, outsize, f.c_str(), s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s,
                     s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s);
  if (outsize > 0 && (end < out || end >= out + outsize || *end != 0 || std::strlen(out) != static_cast<size_t>(end - out))) {
    std::abort();
  }
  std::free(out);
  return 0;
}
