#include "shell/dbimage.h"

#include <algorithm>
#include <cstring>

#include "shell/dbrecords.h"

namespace db {

std::vector<uint8_t> buildFileImage(uint16_t number, const std::string& name,
                                    const std::vector<ChunkImage>& chunks) {
  DBHeader h{};
  DBDirectory d{};
  h.fileNumber = number;
  h.version = kFormatVersion;
  h.chunkCount = static_cast<uint32_t>(std::min<size_t>(chunks.size(), kMaxChunks));
  std::memcpy(h.name, name.data(), std::min<size_t>(name.size(), sizeof(h.name) - 1));
  uint32_t pos = kDataOffset;
  for (uint32_t i = 0; i < h.chunkCount; ++i) {
    const ChunkImage& c = chunks[i];
    d.entry[i].size = static_cast<uint32_t>(c.bytes.size());
    d.entry[i].type = c.type;
    d.entry[i].count = c.count;
    d.entry[i].recordSize = c.recordSize;
    d.entry[i].offset = pos;
    pos += d.entry[i].size;
  }
  h.fileSize = pos;
  std::vector<uint8_t> out(pos, 0);
  std::memcpy(out.data(), &h, sizeof(h));
  std::memcpy(out.data() + kDirectoryOffset, &d, sizeof(d));
  for (uint32_t i = 0; i < h.chunkCount; ++i)
    if (!chunks[i].bytes.empty())
      std::memcpy(out.data() + d.entry[i].offset, chunks[i].bytes.data(), chunks[i].bytes.size());
  return out;
}

}  // namespace db
