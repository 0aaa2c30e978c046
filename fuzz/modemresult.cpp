// Fuzz target of the modem result recognition that modemwaitresult runs on
// every byte a modem sends: any output ends in a code of the result table,
// a number 0..9 in numeric mode, or a give-up within the line's length.
// The first byte chooses whether numeric mode is on at the start.
#include <cstdint>
#include <cstdlib>

#include "net/modem.h"

namespace {

bool known(int32_t code) {
  static constexpr int32_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 17, 23, 25, 26, 27, 35, 36, 107};
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  modemresetstate();
  if (size == 0) return 0;
  if ((data[0] & 1) != 0) {
    ModemScan start;
    for (uint8_t b : {uint8_t{'\r'}, uint8_t{'0'}, uint8_t{'\r'}}) modemscanbyte(start, b);
    if (modemnumericmode() != 1) std::abort();
  }
  ModemScan scan;
  for (size_t i = 1; i < size; ++i) {
    const int32_t code = modemscanbyte(scan, data[i]);
    if (code == -1) {
      if (scan.length >= MODEM_MAXLINE) std::abort();
      continue;
    }
    if (code == -2) {
      if (scan.length != MODEM_MAXLINE) std::abort();
    } else if (!known(code)) {
      std::abort();
    }
    scan = ModemScan{};
  }
  modemresetstate();
  return 0;
}
