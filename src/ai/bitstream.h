// The bit stream of the animation banks, and the encoder's quantisation rule.
//
// Frame records of a bank pack their channel values as bit fields, least
// significant bit first. The engine keeps one current stream: a buffer
// address and a bit position. A reader sets the stream before it reads; the
// state is shared, so decoders never interleave (everything runs on the main
// thread).
//
// getbits reads the 32-bit little-endian word at buffer + position / 8 and
// takes n bits from bit position % 8 of it, so n is at most 25 and the four
// bytes from the field's first byte must lie inside the buffer: banks keep
// three bytes of padding after their last frame for this (the loader checks
// it). putbits writes bit by bit and never touches a byte past the last bit.
#pragma once

#include <cstdint>
#include <span>

// The stream's position: the buffer and the bit offset into it.
struct BitStreamPos {
  const uint8_t* buffer = nullptr;
  uint32_t position = 0;
};

// Reading: sets the buffer, bit position 0. The stream cannot be written
// after a read-only set.
void setbitbuf(const void* buffer);
// Writing as well as reading.
void setbitbuf(void* buffer);
void setbitbufpos(const void* buffer, uint32_t position);
void setbitbufpos(void* buffer, uint32_t position);
// Copies the current pair to and from a record.
void savebitpos(BitStreamPos* record);
void restorebitpos(const BitStreamPos* record);
// Moves the buffer to the next whole byte (one byte further when the
// position is not a multiple of 8) and sets position 0.
void alignbitbuf();
// The current pair.
BitStreamPos bitbufpos();

// The next n bits (0 <= n <= 25) as an unsigned number; the position
// advances by n. n outside 0..25 reads nothing and returns 0.
uint32_t getbits(int32_t n);
// Writes value clamped to 0 .. 2^n - 1 as n bits (0 <= n <= 25), least
// significant first, advancing the position. Nothing happens on a stream
// set read-only or for n outside 0..25.
void putbits(int32_t value, int32_t n);

// The largest bit width a channel may have, and the table of reciprocals
// 1 / (2^w - 1) the decoders multiply with (entry 0 is 0).
inline constexpr int32_t kMaxChannelWidth = 15;
extern const float kWidthReciprocal[kMaxChannelWidth + 1];

// One channel's quantisation: count floats taken stride floats apart. The
// minimum (starting from 9999.0) and maximum (from -9999.0) give
// base = trunc(minimum + 0.5) and range = trunc(maximum - base + 0.5), both
// int16. Returns the smallest width w (0 upward) whose step range / (2^w - 1)
// is not above tolerance; a range of 0 gives 0. A range that no width up to
// 15 reaches gives 16, which no bank may hold.
//
// The truncation turns a negative minimum toward zero (-3.7 gives base -3),
// so a value can lie up to one unit below the base; decoding with the width
// chosen here is off by at most tolerance + 1 (see the tests).
int32_t quantiserange(const float* values, int32_t count, int32_t stride, float tolerance, int16_t* base,
                      int16_t* range);
