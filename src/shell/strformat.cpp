/*
 * Expands a text's conversions into a growing string and copies the result, cut to fit, into the
 * caller's buffer. Each conversion takes the next value, which is turned into text according to
 * its own kind, so a mismatch between pattern and values can't misread memory.
 */
#include "shell/strformat.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One conversion of STRFormat: the value as the conversion reads it.
std::string convertArg(char conversion, const STRArg& arg) {
  if (conversion == 'c') {
    // An empty text asked as a letter gives nothing, not a NUL character.
    if (arg.isNumber) return std::string(1, static_cast<char>(arg.number));
    return std::string(arg.text, arg.text[0] != '\0' ? 1 : 0);
  }
  return arg.isNumber ? std::to_string(arg.number) : std::string(arg.text);
}

}  // namespace

void STRFormatArgs(char* out, size_t size, const char* pattern, std::span<const STRArg> args) {
  if (out == nullptr || size == 0) return;
  std::string s;
  size_t next = 0;
  const char* p = pattern != nullptr ? pattern : "";
  while (*p != '\0') {
    if (p[0] != '%') {
      s += *p++;
      continue;
    }
    if (p[1] == '%') {
      s += '%';
      p += 2;
      continue;
    }
    const char* q = p + 1;
    const bool left = *q == '-';
    if (left) ++q;
    const bool zero = !left && *q == '0';
    if (zero) ++q;
    int width = 0;
    // At most two digits are read, so in "%123d" the width is 12 and the '3' makes it no
    // conversion.
    for (int digits = 0; digits < 2 && *q >= '0' && *q <= '9'; ++digits) width = width * 10 + (*q++ - '0');
    if (*q != 's' && *q != 'd' && *q != 'c') {
      // Just the '%' is consumed; what follows is scanned again as ordinary text.
      s += *p++;  // not a conversion: the '%' stands as it is
      continue;
    }
    std::string value = next < args.size() ? convertArg(*q, args[next++]) : std::string();
    if (static_cast<int>(value.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - value.size(), zero && *q == 'd' ? '0' : ' ');
      if (left) {
        value += pad;
      } else if (zero && *q == 'd' && !value.empty() && value[0] == '-') {
        // Zeros go after the sign: -42 under "%05d" becomes "-0042".
        value.insert(1, pad);
      } else {
        value.insert(0, pad);
      }
    }
    s += value;
    p = q + 1;
  }
  const size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}
