// The other packed-image decoders: Huffman (kinds 0x30, 0x32, 0x34, with
// first- and second-order delta), byte-pair (0x46) and run-length (0x4A).
//
// Each takes the whole image (header included) and the destination, and
// returns the unpacked size from the header, or DECODEFAIL when the image is
// damaged: it would read past its end, write past the unpacked size or the
// destination's capacity, its Huffman code lengths do not add up to a
// complete code, a byte-pair code expands into itself, or the data end short
// of the unpacked size. Nothing is ever written past the unpacked size.
//
// Huffman image, one bit stream read most significant bit first:
//   16 bits type (0x30FB, 0x32FB, 0x34FB; with bit 8 set 24 more bits are
//   skipped), 24 bits unpacked size, 8 bits escape symbol, the code-length
//   counts for lengths 1, 2, 3 ... until the code space is full, the
//   symbols, then the coded data. Counts, symbols and escape arguments are
//   numbers in the form written by huffputnumber.
//
// Byte-pair image: 0x46 0xFB (0x47 0xFB: three extra bytes follow), 24-bit
//   unpacked size, escape byte, number of pair codes n, n definitions (code,
//   first, second), coded bytes ending with the escape byte and 0.
//
// Run-length image: 0x4A (or 0x4B) 0xFB, 24-bit unpacked size, commands c
//   with count n = c & 0x3F and form c >> 6: 0 n bytes as they are; 1 fill
//   byte f, n copies of f (f becomes the current fill); 2 n copies of the
//   current fill (0 at first); 3 base byte e and n/2 bytes: e, then n-1 bytes
//   of e's high nibble with the next 4-bit value, high nibble first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cmn/skwosh.h"

int32_t huffdecode(std::span<const uint8_t> image, std::span<uint8_t> dst);
int32_t pairdecode(std::span<const uint8_t> image, std::span<uint8_t> dst);
int32_t rundecode(std::span<const uint8_t> image, std::span<uint8_t> dst);
