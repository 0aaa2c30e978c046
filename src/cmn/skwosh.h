// Skwosh: the engine's byte-aligned LZ77 format, its decoders and its
// encoder.
//
// A stream is a 2-byte header (0x10 0xFB; 0x11 0xFB announces three extra
// bytes that follow it and are skipped), the unpacked size as a 24-bit
// big-endian number, then commands. Each command may carry literal bytes,
// copied from the stream right after the command bytes, and then a copy from
// the output already written, some distance back:
//
//   0x00-0x7F  2 bytes  literals b0&3, copy ((b0>>2)&7)+3, distance ((b0>>5)&3)*256+b1+1
//   0x80-0xBF  3 bytes  literals b1>>6, copy (b0&0x3F)+4, distance (b1&0x3F)*256+b2+1
//   0xC0-0xDF  4 bytes  literals b0&3, copy ((b0>>2)&3)*256+b3+5,
//                       distance (b0&0x10)*4096+b1*256+b2+1
//   0xE0-0xFB  1 byte   literals ((b0&0x1F)+1)*4, no copy
//   0xFC-0xFF  1 byte   literals b0&3, then the stream ends
//
// A copy whose distance is smaller than its length repeats the bytes it has
// just written. League files cross the network in this format, so encoder
// and decoders must stay byte-for-byte as they are.
//
// Every decoder is given the stream's length and the destination's capacity
// and treats the stream as hostile: a stream that would read past its end,
// copy from before the start of the output, write past the unpacked size or
// the destination, or end short of the unpacked size gives DECODEFAIL.
// Bytes may already have been written to the destination by then (never
// beyond the unpacked size), so callers decode into scratch space they are
// prepared to throw away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Result of every decoder when the image is damaged or does not fit.
inline constexpr int32_t DECODEFAIL = -1;

// Largest unpacked size a 24-bit size field can state.
inline constexpr uint32_t SKWMAXSIZE = 0xFFFFFF;

// Decodes a whole stream into dst when decode is non-zero. Returns the
// unpacked size from the header (also when decode is 0, when nothing is
// written), or DECODEFAIL.
int32_t SKWDecodeImage(std::span<const uint8_t> stream, std::span<uint8_t> dst, int decode);

// The network form: decodes like SKWDecodeImage, running the main thread's
// system tasks before every command, and stores the number of stream bytes
// used (header to the end command and its literals) in *consumed (when not
// null; 0 on failure). Returns the unpacked size or DECODEFAIL.
int32_t SKWDecode(std::span<const uint8_t> stream, size_t* consumed, std::span<uint8_t> dst);

// The unpacked size stated by a stream's header (at byte 2, or byte 5 after
// a header whose first byte has bit 0 set); DECODEFAIL when the stream is
// shorter than its header.
int32_t SKWUnpackedSize(std::span<const uint8_t> stream);

// 100 when the first two bytes are 0x10 0xFB or 0x11 0xFB, else 0.
int SKWIdentify(std::span<const uint8_t> stream);

// Number of equal leading bytes of a and b, at most limit.
int32_t SKWMatchLength(const uint8_t* a, const uint8_t* b, int32_t limit);

// Capacity that always holds the encoding of n bytes (header included).
constexpr size_t SKWEncodeBound(size_t n) { return n + n / 112 + 8; }

// Writes the command stream for data into dst (without header). With
// insertfirstonly set only the first position of every match enters the hash
// chains. window is accepted and ignored. Returns the command stream length,
// 0 when the tables cannot be allocated or dst is too small.
int32_t SKWEncodeCore(std::span<const uint8_t> data, std::span<uint8_t> dst, int32_t window,
                      int insertfirstonly);

// Writes 0x10 0xFB, the length as 24-bit big-endian and the commands (with
// insert-first-only set). Returns the stream length, 0 when the data are
// longer than SKWMAXSIZE, dst is too small or the tables cannot be allocated.
int32_t SKWEncode(std::span<const uint8_t> data, std::span<uint8_t> dst);
