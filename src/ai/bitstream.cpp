/*
 * Reads and writes unsigned fields of up to 25 bits, lowest bit first, through one file-wide
 * cursor, and picks the field width for a range of float values. A stream has to be set before any
 * read; the overload taking a non-const pointer also opens it for writing. Reads and writes
 * advance the same position, so saving and restoring it is how a caller looks elsewhere and
 * returns. The width calculation leaves the cursor alone.
 */
#include "ai/bitstream.h"

#include <cmath>

namespace {

// The current stream. writable is null while the stream was set read-only.
struct BitStream {
  const uint8_t* buffer = nullptr;
  uint8_t* writable = nullptr;
  uint32_t position = 0;
};

BitStream bitstream;

// A field can start at bit 7 of its first byte, and 7 + 25 = 32 bits is what the four-byte load in
// getbits holds.
constexpr int32_t kMaxBits = 25;

// Reading a whole int16 out of a float, clamped so that the conversion is
// defined for any input.
int16_t truncint16(float value) {
  // The negated test also catches NaN, which fails every comparison and so becomes -32768.
  if (!(value > -32768.0f)) return -32768;
  if (value >= 32767.0f) return 32767;
  return static_cast<int16_t>(value);
}

}  // namespace

// Entry w is 1 / (2^w - 1), the size of one step when a range of 1 is spread over w bits.
const float kWidthReciprocal[kMaxChannelWidth + 1] = {
    0.0f,           1.0f,           1.0f / 3.0f,     1.0f / 7.0f,     1.0f / 15.0f,    1.0f / 31.0f,
    1.0f / 63.0f,   1.0f / 127.0f,  1.0f / 255.0f,   1.0f / 511.0f,   1.0f / 1023.0f,  1.0f / 2047.0f,
    1.0f / 4095.0f, 1.0f / 8191.0f, 1.0f / 16383.0f, 1.0f / 32767.0f,
};

void setbitbuf(const void* buffer) { setbitbufpos(buffer, 0); }
void setbitbuf(void* buffer) { setbitbufpos(buffer, 0); }

void setbitbufpos(const void* buffer, uint32_t position) {
  bitstream.buffer = static_cast<const uint8_t*>(buffer);
  bitstream.writable = nullptr;
  bitstream.position = position;
}

void setbitbufpos(void* buffer, uint32_t position) {
  bitstream.buffer = static_cast<const uint8_t*>(buffer);
  bitstream.writable = static_cast<uint8_t*>(buffer);
  bitstream.position = position;
}

void savebitpos(BitStreamPos* record) {
  if (!record) return;
  record->buffer = bitstream.buffer;
  record->position = bitstream.position;
}

void restorebitpos(const BitStreamPos* record) {
  if (!record) return;
  // A saved stream comes back read-only unless it is the stream being
  // written, which keeps its write access.
  const bool same = bitstream.writable && record->buffer == bitstream.buffer;
  uint8_t* writable = same ? bitstream.writable : nullptr;
  bitstream.buffer = record->buffer;
  bitstream.writable = writable;
  bitstream.position = record->position;
}

void alignbitbuf() {
  // Rounds up to whole bytes: position 13 moves the base by 2 bytes, and so does 16.
  const uint32_t bytes = (bitstream.position + 7) / 8;
  bitstream.buffer += bytes;
  if (bitstream.writable) bitstream.writable += bytes;
  bitstream.position = 0;
}

BitStreamPos bitbufpos() { return BitStreamPos{bitstream.buffer, bitstream.position}; }

uint32_t getbits(int32_t n) {
  if (n <= 0 || n > kMaxBits) return 0;
  // Four bytes are loaded whatever n is, so the buffer needs three readable bytes after the one
  // holding the position.
  const uint8_t* p = bitstream.buffer + bitstream.position / 8;
  const uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  const uint32_t value = (word >> (bitstream.position % 8)) & ((1u << n) - 1u);
  bitstream.position += static_cast<uint32_t>(n);
  return value;
}

void putbits(int32_t value, int32_t n) {
  if (n < 0 || n > kMaxBits || !bitstream.writable) return;
  const int32_t top = static_cast<int32_t>((1u << n) - 1u);
  // Values outside the field saturate instead of wrapping: with n = 3, 9 is written as 7 and -1 as
  // 0.
  uint32_t bits = static_cast<uint32_t>(value < 0 ? 0 : value > top ? top : value);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t& byte = bitstream.writable[bitstream.position / 8];
    const uint8_t mask = static_cast<uint8_t>(1u << (bitstream.position % 8));
    byte = static_cast<uint8_t>((bits & 1u) ? byte | mask : byte & ~mask);
    bits >>= 1;
    ++bitstream.position;
  }
}

int32_t quantiserange(const float* values, int32_t count, int32_t stride, float tolerance, int16_t* base,
                      int16_t* range) {
  float lowest = 9999.0f;
  float highest = -9999.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float v = values[static_cast<ptrdiff_t>(i) * stride];
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
  }
  const int16_t b = truncint16(lowest + 0.5f);
  const int16_t r = truncint16(highest - static_cast<float>(b) + 0.5f);
  if (base) *base = b;
  if (range) *range = r;
  // A flat channel needs no bits, as its base says it all; a count of 0 also ends here, with
  // highest still below lowest.
  if (r <= 0) return 0;
  // Finds the narrowest width whose step is within tolerance. For values 10 to 110 and tolerance
  // 1, r is 100: 6 bits give 100/63, about 1.59, and 7 give 100/127, about 0.79, so 7 is returned.
  // If no width is enough, the result is kMaxChannelWidth + 1.
  int32_t width = 1;
  while (width <= kMaxChannelWidth && static_cast<float>(r) * kWidthReciprocal[width] > tolerance) ++width;
  return width;
}
