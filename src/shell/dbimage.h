// Builds the bytes of a whole database file from its chunks: header,
// directory and the chunks laid out one after the other in the given order.
// Used to produce the shipped files 0 and 1 (which the game itself never
// creates) and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {

struct ChunkImage {
  uint32_t type = 0;
  uint32_t count = 0;
  uint32_t recordSize = 0;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> buildFileImage(uint16_t number, const std::string& name,
                                    const std::vector<ChunkImage>& chunks);

}  // namespace db
