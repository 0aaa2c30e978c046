// Reading and writing unsigned integers of 1 to 4 bytes in either byte order,
// and upper-casing a string in place.
//
// The engine's own formats (archives, packed images, compressed streams)
// store numbers big-endian; the game's files store them little-endian. Every
// helper touches exactly the n bytes it is given, one at a time, so it works
// at any alignment and never reads or writes outside them. A width outside
// 1..4 reads as 0 and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The n bytes at p as a big-endian number (most significant byte first).
constexpr uint32_t getmbe(const uint8_t* p, int n) {
  if (n < 1 || n > 4) return 0;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The n bytes at p as a little-endian number (least significant byte first).
constexpr uint32_t getmle(const uint8_t* p, int n) {
  if (n < 1 || n > 4) return 0;
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Writes the low n bytes of value at p, most significant first.
constexpr void putmbe(uint8_t* p, uint32_t value, int n) {
  if (n < 1 || n > 4) return;
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// Writes the low n bytes of value at p, least significant first; returns the
// address just after them.
constexpr uint8_t* putmle(uint8_t* p, uint32_t value, int n) {
  if (n < 1 || n > 4) return p;
  for (int i = 0; i < n; ++i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
  return p + n;
}

// Bounds-checked forms for parsers of outside input: false (out untouched)
// when the n bytes at offset do not lie wholly inside buf.
constexpr bool getmbe(std::span<const uint8_t> buf, size_t offset, int n, uint32_t& out) {
  if (n < 1 || n > 4 || offset > buf.size() || buf.size() - offset < static_cast<size_t>(n)) {
    return false;
  }
  out = getmbe(buf.data() + offset, n);
  return true;
}

constexpr bool getmle(std::span<const uint8_t> buf, size_t offset, int n, uint32_t& out) {
  if (n < 1 || n > 4 || offset > buf.size() || buf.size() - offset < static_cast<size_t>(n)) {
    return false;
  }
  out = getmle(buf.data() + offset, n);
  return true;
}

// Turns the ASCII letters a..z into A..Z in place (digits, punctuation and
// bytes above 127 stay as they are) and returns s. A null string is returned
// as it is.
constexpr char* strupper(char* s) {
  if (s == nullptr) return s;
  for (char* c = s; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return s;
}
