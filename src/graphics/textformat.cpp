// The engine's printf-style formatter (declared in fonts.h).
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "graphics/fonts.h"

namespace {

// Output into a fixed buffer: bytes past the room are dropped, the end is
// always terminated.
struct Out {
  // The next byte to write. It stops at last, so a full buffer swallows further output without
  // ending the formatting.
  char* p;
  // With a size of 1 this equals p from the start: no character is stored, yet the terminator
  // still has its place.
  char* last;  // the byte kept for the terminator
  void put(char c) {
    if (p < last) *p++ = c;
  }
  void put(const char* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) put(s[i]);
  }
  void pad(char c, int32_t n) {
    for (int32_t i = 0; i < n; ++i) put(c);
  }
};

struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int32_t width = 0;
  // -1 means that no precision was given, which differs from 0: a value of 0 prints as "0" with
  // the first and as nothing with the second.
  int32_t precision = -1;
};

// Digits of v in a base, most significant first, into buf (at least 33 bytes).
int32_t digits(uint32_t v, uint32_t base, bool upper, char* buf) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Base 2 needs the most room, 32 digits for a 32-bit value.
  char tmp[33];
  int32_t n = 0;
  // The test comes last so that 0 still yields one digit. Digits arrive lowest first and are
  // turned round below; no terminator is added, the count is the result.
  do {
    tmp[n++] = set[v % base];
    v /= base;
  } while (v != 0);
  for (int32_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

// A number: sign or prefix, zeros to the precision, padding to the width.
void number(Out& o, const Spec& s, const char* prefix, const char* body, int32_t n) {
  int32_t zeros = s.precision > n ? s.precision - n : 0;
  if (s.precision == 0 && n == 1 && body[0] == '0') n = 0;  // "%.0d" of 0 prints nothing
  const auto plen = static_cast<int32_t>(std::strlen(prefix));
  int32_t total = plen + zeros + n;
  // Zero padding goes between the prefix and the digits, and a given precision or left alignment
  // switches it off. "%05d" of -42 has prefix 1 and 2 digits, total 3, so two zeros are added:
  // "-0042".
  if (s.zero && !s.left && s.precision < 0 && s.width > total) {
    zeros += s.width - total;
    total = s.width;
  }
  // pad writes nothing for a negative count, so a number longer than its width is printed in full.
  if (!s.left) o.pad(' ', s.width - total);
  o.put(prefix, plen);
  o.pad('0', zeros);
  o.put(body, n);
  if (s.left) o.pad(' ', s.width - total);
}

// The zero flag has no effect here; padding is blanks only. The body is taken by length, so it may
// contain zero bytes.
void text(Out& o, const Spec& s, const char* body, int32_t n) {
  if (!s.left) o.pad(' ', s.width - n);
  o.put(body, n);
  if (s.left) o.pad(' ', s.width - n);
}

}  // namespace

// Returns the address of the terminator, so a caller can append from there. The size includes the
// terminator; a null buffer or a size below 1 writes nothing and hands the buffer pointer back.
char* vtextformat(char* out, int32_t size, const char* format, va_list args) {
  if (out == nullptr || size <= 0) return out;
  Out o{out, out + size - 1};
  if (format == nullptr) {
    *o.p = 0;
    return o.p;
  }
  for (const char* f = format; *f != 0; ++f) {
    if (*f != '%') {
      o.put(*f);
      continue;
    }
    ++f;
    Spec s;
    // Flags may come in any order and repeat. A leading 0 is consumed here as a flag, so "%08x"
    // leaves 8 for the width.
    for (;; ++f) {
      if (*f == '-') {
        s.left = true;
      } else if (*f == '+') {
        s.plus = true;
      } else if (*f == ' ') {
        s.space = true;
      } else if (*f == '0') {
        s.zero = true;
      } else if (*f == '#') {
        s.alt = true;
      } else {
        break;
      }
    }
    // A width may come from the arguments, where a negative one means left alignment. Written
    // digits are capped at 4096 after each step, which keeps the multiplication by ten from
    // overflowing.
    if (*f == '*') {
      s.width = va_arg(args, int);
      if (s.width < 0) {
        s.left = true;
        // INT32_MIN has no positive counterpart, so it counts as no width.
        s.width = s.width == INT32_MIN ? 0 : -s.width;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') s.width = std::min<int32_t>(s.width * 10 + (*f++ - '0'), 4096);
    }
    if (*f == '.') {
      ++f;
      // A point without digits means precision 0, not the absence of one.
      s.precision = 0;
      if (*f == '*') {
        s.precision = va_arg(args, int);
        if (s.precision < 0) s.precision = -1;
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') s.precision = std::min<int32_t>(s.precision * 10 + (*f++ - '0'), 4096);
      }
    }
    while (*f == 'h' || *f == 'l') ++f;
    // The format ended inside a specification: stop before ++f could step past its terminator.
    if (*f == 0) break;
    // Large enough for the longest body built here, the 32 digits of "%b"; digits and the loops
    // below do no bounds check of their own.
    char buf[40];
    switch (*f) {
      case 'd':
      case 'i':
      case 'D': {
        const int32_t v = va_arg(args, int32_t);
        // Negating as unsigned gives INT32_MIN its magnitude 2147483648, where a signed negation
        // would overflow.
        const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        const int32_t n = digits(mag, 10, false, buf);
        number(o, s, v < 0 ? "-" : s.plus ? "+" : s.space ? " " : "", buf, n);
        break;
      }
      case 'u':
      case 'U': {
        const int32_t n = digits(va_arg(args, uint32_t), 10, false, buf);
        number(o, s, "", buf, n);
        break;
      }
      case 'o':
      case 'O': {
        const uint32_t v = va_arg(args, uint32_t);
        const int32_t n = digits(v, 8, false, buf);
        // The prefix is left off for 0. "%#o" of 8 gives "010".
        number(o, s, s.alt && v != 0 ? "0" : "", buf, n);
        break;
      }
      case 'x':
      case 'X': {
        const uint32_t v = va_arg(args, uint32_t);
        const int32_t n = digits(v, 16, *f == 'X', buf);
        number(o, s, s.alt && v != 0 ? (*f == 'X' ? "0X" : "0x") : "", buf, n);
        break;
      }
      case 'p': {
        const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        const char* set = "0123456789abcdef";
        char tmp[2 * sizeof(uintptr_t)];
        int32_t n = 0;
        // digits takes only 32 bits, so a pointer is converted here, four bits at a time. The test
        // on n makes a null pointer print one 0.
        for (uintptr_t r = v; n == 0 || r != 0; r >>= 4) tmp[n++] = set[r & 15];
        for (int32_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
        number(o, s, "", buf, n);
        break;
      }
      case 'b': {
        const int32_t n = digits(va_arg(args, uint32_t), 2, false, buf);
        number(o, s, "", buf, n);
        break;
      }
      case 'c': {
        // The argument's bytes, most significant first: exactly precision
        // bytes, or from the highest non-zero byte until nothing is left.
        uint32_t v = va_arg(args, uint32_t);
        int32_t n = 0;
        if (s.precision >= 0) {
          // Zero bytes are kept in this form, and a precision above 4 counts as 4. "%.2c" of
          // 0x4142 gives "AB".
          for (int32_t k = std::min(s.precision, 4) - 1; k >= 0; --k) buf[n++] = static_cast<char>(v >> (8 * k));
        } else {
          for (int32_t k = 3; k >= 0 && v != 0; --k) {
            const uint32_t byte = (v >> (8 * k)) & 255;
            // Only leading zero bytes are skipped. 0x41004200 gives 'A', a zero byte and 'B'; then
            // v is 0 and the loop ends, so the trailing zero byte is not output. An argument of 0
            // gives no bytes.
            if (byte == 0 && n == 0) continue;
            buf[n++] = static_cast<char>(byte);
            v &= ~(0xFFu << (8 * k));
          }
        }
        text(o, s, buf, n);
        break;
      }
      case 's': {
        const char* str = va_arg(args, const char*);
        if (str == nullptr) str = "null";
        int32_t n = 0;
        while (str[n] != 0 && (s.precision < 0 || n < s.precision)) ++n;
        text(o, s, str, n);
        break;
      }
      case 'f': {
        // 16.16 fixed point: the integer part, then up to the precision's
        // digits of the fraction (at most 5), or without a precision until
        // the fraction runs out.
        const int32_t v = va_arg(args, int32_t);
        const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        int32_t n = digits(mag >> 16, 10, false, buf);
        uint32_t frac = mag & 0xFFFF;
        const int32_t most = s.precision >= 0 ? std::min(s.precision, 5) : 5;
        if (frac != 0 || s.precision > 0) {
          buf[n++] = '.';
          for (int32_t i = 0; i < most && (s.precision >= 0 || frac != 0); ++i) {
            // Each multiplication by ten moves the next decimal digit above bit 16. 0x18000 has
            // the fraction 0x8000; times ten that is 0x50000, so the digit is 5 and nothing
            // remains: "1.5". Further digits are cut off, not rounded.
            frac *= 10;
            buf[n++] = static_cast<char>('0' + (frac >> 16));
            frac &= 0xFFFF;
          }
        }
        Spec plain = s;
        // The precision has been spent on the fraction. Passed on, it would make number add
        // leading zeros by the length of the whole body and ignore the zero flag.
        plain.precision = -1;
        number(o, plain, v < 0 ? "-" : s.plus ? "+" : s.space ? " " : "", buf, n);
        break;
      }
      // An unknown letter prints as itself and takes no argument; "%%" prints its percent sign
      // this way.
      default: o.put(*f); break;
    }
  }
  *o.p = 0;
  return o.p;
}

char* textformat(char* out, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* end = vtextformat(out, size, format, args);
  va_end(args);
  return end;
}
