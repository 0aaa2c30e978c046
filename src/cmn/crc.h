// CRC-16 and the optional "CRCF" file trailer.
//
// crc16 is the reflected CRC with polynomial 0xA001 (the table of the common
// CRC-16/ARC) started at 0xFBC5 with no final inversion; network frames use
// it too.
//
// A file may end in a 12-byte trailer: the characters "CRCF", four bytes
// that are not checked, and a little-endian 32-bit value holding the CRC-16
// of every byte before the trailer (upper 16 bits 0). Loads check and strip
// it; a file without it is taken as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint16_t CRC16INIT = 0xFBC5;
inline constexpr size_t CRCFSIZE = 12;

// Continues a CRC over more bytes.
uint16_t crc16update(uint16_t crc, std::span<const uint8_t> bytes);
// CRC of a byte run from the initial value.
inline uint16_t crc16(std::span<const uint8_t> bytes) { return crc16update(CRC16INIT, bytes); }

// 1 when the bytes are at least 12 long and their last 12 start with "CRCF".
int crcfpresentbytes(std::span<const uint8_t> file);
// 0 when a trailer is present and its stored value is not the CRC of the
// bytes before it; 1 otherwise (also when there is no trailer).
int crcfvalidbytes(std::span<const uint8_t> file);
// Appends a trailer for the bytes already in file.
void crcfappend(std::vector<uint8_t>& file);
