// Writers of packed images, the counterparts of the decoders that unpacka
// dispatches to. The data generator packs content with them and the tests
// use them to make images of every kind; the engine itself only ever packs
// Skwosh streams (SKWEncode).
//
// Every writer returns the whole image, header included, or an empty vector
// when the data are longer than a 24-bit size field can state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Kinds of packed image, as stored in the first byte of the header.
inline constexpr uint8_t PACKSKWOSH = 0x10;
inline constexpr uint8_t PACKHUFF = 0x30;
inline constexpr uint8_t PACKHUFFDELTA = 0x32;
inline constexpr uint8_t PACKHUFFDELTA2 = 0x34;
inline constexpr uint8_t PACKPAIR = 0x46;
inline constexpr uint8_t PACKRUN = 0x4A;

// Huffman image of kind 0x30, 0x32 or 0x34 (the latter two store the first
// or second differences of the data).
std::vector<uint8_t> huffencode(std::span<const uint8_t> data, uint8_t kind);
// Byte-pair image (kind 0x46).
std::vector<uint8_t> pairencode(std::span<const uint8_t> data);
// Run-length image (kind 0x4A).
std::vector<uint8_t> runencode(std::span<const uint8_t> data);
// Image of the given kind (one of the six above).
std::vector<uint8_t> packimage(uint8_t kind, std::span<const uint8_t> data);
