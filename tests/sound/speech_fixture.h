// Hand-assembled speech streams for the speech decoder's tests: bits in
// reading order, headers and frames built field by field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace speechtest {

// Bits appended lowest first, as the decoder reads them.
struct BitString {
  std::vector<uint8_t> bytes;
  int64_t count = 0;

  void bit(uint32_t b) {
    if (count % 8 == 0) bytes.push_back(0);
    if (b != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (1u << (count % 8)));
    ++count;
  }
  // A field of n bits, lowest first (bits above 31 are 0).
  void put(uint32_t value, int32_t n) {
    for (int32_t i = 0; i < n; ++i) bit(i < 32 ? (value >> i) & 1u : 0u);
  }
  // A code written in reading order ("1101": 1 first).
  void code(const std::string& s) {
    for (char c : s) bit(c == '1' ? 1 : 0);
  }
  void append(const BitString& other) {
    for (int64_t i = 0; i < other.count; ++i) bit((other.bytes[static_cast<size_t>(i / 8)] >> (i % 8)) & 1u);
  }
};

struct Header {
  uint32_t halfrate = 0;
  uint32_t thresholdbits = 0;  // threshold = 32 - this
  uint32_t g = 0;
  uint32_t r = 0;
};

inline void putheader(BitString& b, const Header& h) {
  b.put(h.halfrate, 1);
  b.put(h.thresholdbits, 4);
  b.put(h.g, 4);
  b.put(h.r, 6);
}

struct Subframe {
  uint32_t lagbits = 0;
  uint32_t pitchgain = 0;  // 0..15
  uint32_t gainindex = 0;
  uint32_t phase = 0;   // half-rate only
  uint32_t single = 1;  // half-rate only
  std::string excitation;  // codes in reading order
  int32_t values = 0;      // values the codes make; zeros fill the rest
};

// Indices that make every coefficient 0: i0 = 0 (mode 1) or 32 (mode 0);
// k1..k3 index 32, k4..k11 5-bit index 16.
struct Coefficients {
  uint32_t i0 = 0;
  std::array<uint32_t, 3> k13 = {32, 32, 32};
  std::array<uint32_t, 8> k411 = {16, 16, 16, 16, 16, 16, 16, 16};
};

// A frame: the coefficients, then four sub-frames. Each sub-frame's
// excitation is its codes followed by zeros for the rest of its values (a 0
// bit in mode 0, "00" in mode 1, which the codes must leave in context 0 or
// 1 alike).
inline void putframe(BitString& b, const Coefficients& c, const std::array<Subframe, 4>& subframes, bool halfrate,
                     int32_t mode) {
  b.put(c.i0, 6);
  for (uint32_t k : c.k13) b.put(k, 6);
  for (uint32_t k : c.k411) b.put(k, 5);
  for (const Subframe& s : subframes) {
    b.put(s.lagbits, 8);
    b.put(s.pitchgain, 4);
    b.put(s.gainindex, 6);
    if (halfrate) {
      b.put(s.phase, 1);
      b.put(s.single, 1);
    }
    b.code(s.excitation);
    const int32_t count = halfrate ? 54 : 108;
    b.put(0, (count - s.values) * (mode == 1 ? 2 : 1));
  }
}

}  // namespace speechtest
