/*
 * Computes the CRC a byte at a time through a table built at compile time, and uses it to append
 * and check the trailer.
 */
#include "cmn/crc.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint16_t, 256> makecrctable() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

constexpr std::array<uint16_t, 256> kCrcTable = makecrctable();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040, "CRC-16/ARC table");

constexpr uint8_t kCrcfTag[4] = {'C', 'R', 'C', 'F'};

}  // namespace

uint16_t crc16update(uint16_t crc, std::span<const uint8_t> bytes) {
  // Each entry does eight single-bit steps at once; passing the result back in continues a run
  // split across calls.
  for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF]);
  return crc;
}

int crcfpresentbytes(std::span<const uint8_t> file) {
  if (file.size() < CRCFSIZE) return 0;
  return std::memcmp(file.data() + file.size() - CRCFSIZE, kCrcfTag, 4) == 0 ? 1 : 0;
}

int crcfvalidbytes(std::span<const uint8_t> file) {
  if (!crcfpresentbytes(file)) return 1;
  // The tag test has ensured at least 12 bytes, so these subtractions cannot wrap.
  const uint8_t* v = file.data() + file.size() - 4;
  // All 32 bits are compared, so non-zero upper bytes fail.
  const uint32_t stored = uint32_t{v[0]} | (uint32_t{v[1]} << 8) | (uint32_t{v[2]} << 16) | (uint32_t{v[3]} << 24);
  return stored == crc16(file.first(file.size() - CRCFSIZE)) ? 1 : 0;
}

void crcfappend(std::vector<uint8_t>& file) {
  // Taken before the inserts, so it excludes the trailer; 0x1234 is stored as 34 12 00 00.
  const uint16_t crc = crc16(file);
  file.insert(file.end(), std::begin(kCrcfTag), std::end(kCrcfTag));
  file.insert(file.end(), 4, 0);
  file.push_back(static_cast<uint8_t>(crc));
  file.push_back(static_cast<uint8_t>(crc >> 8));
  file.push_back(0);
  file.push_back(0);
}
