// Packed images: recognising them by their header and unpacking them with
// the decoder of their kind.
//
// Header (numbers big-endian): kind byte; signature 0xFB (0x32 is also
// accepted); when bit 0 of the kind is set (kinds 0x4A/0x4B excepted) three
// unused bytes; the 24-bit unpacked size; then the packed data. Kinds,
// compared with bit 0 cleared: 0x10 Skwosh, 0x30 Huffman, 0x32 Huffman with
// a running sum, 0x34 Huffman with a running sum of running sums, 0x46 byte
// pairs, 0x4A run lengths. Anything else is not packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cmn/skwosh.h"

// The kind with bit 0 cleared when the header is one of a packed image, 0
// otherwise (also when the bytes are too short to hold the header).
uint8_t packedkind(std::span<const uint8_t> image);

// Unpacked size of a packed image, 0 when it is not one.
int32_t packedsize(std::span<const uint8_t> image);

// Decodes a packed image by kind into dst. Returns the unpacked size, 0 for
// bytes that are not a packed image (nothing is written), DECODEFAIL for a
// damaged image or one that does not fit dst. The report flag is accepted
// for the engine's calling convention and changes nothing here.
int32_t unpacka(std::span<const uint8_t> image, std::span<uint8_t> dst, int report);
inline int32_t unpack(std::span<const uint8_t> image, std::span<uint8_t> dst) { return unpacka(image, dst, 1); }
inline int32_t unpack0(std::span<const uint8_t> image, std::span<uint8_t> dst) { return unpacka(image, dst, 0); }
