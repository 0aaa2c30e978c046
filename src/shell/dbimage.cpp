/*
 * Turns a database file into bytes and edits one in memory. A file is laid out as header,
 * directory, then chunk data from kDataOffset, packed in directory order without gaps. One path
 * builds the bytes straight from a chunk list; the other keeps a FileImage whose chunks are found
 * by type, patched, replaced or appended by index, and then serialised. Edits leave offsets and
 * the file size stale, so only fileImageBytes yields a consistent file.
 */
#include "shell/dbimage.h"

#include <algorithm>
#include <cstring>

namespace db {

// Chunks beyond kMaxChunks are dropped, and a long name is cut so that the zeroed header keeps its
// terminator.
std::vector<uint8_t> buildFileImage(uint16_t number, const std::string& name,
                                    const std::vector<ChunkImage>& chunks) {
  DBHeader h{};
  DBDirectory d{};
  h.fileNumber = number;
  h.version = kFormatVersion;
  h.chunkCount = static_cast<uint32_t>(std::min<size_t>(chunks.size(), kMaxChunks));
  std::memcpy(h.name, name.data(), std::min<size_t>(name.size(), sizeof(h.name) - 1));
  // Running offset: chunks of 100 and 40 bytes land at kDataOffset and kDataOffset + 100, and the
  // file size becomes kDataOffset + 140.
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

FileImage emptyFileImage(uint16_t number, const char* name) {
  FileImage image;
  image.header.fileSize = kDataOffset;
  image.header.fileNumber = number;
  image.header.version = kFormatVersion;
  if (name) {
    // Stops one byte short of the field, leaving room for the terminator.
    size_t n = 0;
    while (n + 1 < sizeof(image.header.name) && name[n] != '\0') ++n;
    std::memcpy(image.header.name, name, n);
  }
  return image;
}

// Recomputes the layout inside the image itself, so the caller's directory and header change too.
// An empty result means failure.
std::vector<uint8_t> fileImageBytes(FileImage& image) {
  const uint32_t chunks = static_cast<uint32_t>(image.chunks.size());
  // 64 bits wide so that the sum cannot wrap before the check against the 32-bit file size.
  uint64_t pos = kDataOffset;
  for (uint32_t i = 0; i < chunks; ++i) {
    image.dir.entry[i].offset = static_cast<uint32_t>(pos);
    image.dir.entry[i].size = static_cast<uint32_t>(image.chunks[i].size());
    pos += image.chunks[i].size();
    if (pos > 0xFFFFFFFFull) return {};
  }
  image.header.chunkCount = chunks;
  image.header.fileSize = static_cast<uint32_t>(pos);
  std::vector<uint8_t> out(static_cast<size_t>(pos), 0);
  if (out.size() < kDataOffset) return {};
  std::memcpy(out.data(), &image.header, sizeof(image.header));
  std::memcpy(out.data() + kDirectoryOffset, &image.dir, sizeof(image.dir));
  for (uint32_t i = 0; i < chunks; ++i)
    if (!image.chunks[i].empty())
      std::memcpy(out.data() + image.dir.entry[i].offset, image.chunks[i].data(), image.chunks[i].size());
  return out;
}

bool patchChunk(FileImage& image, uint32_t index, uint64_t offset, const void* data, uint64_t size) {
  if (index >= image.chunks.size() || !data) return false;
  std::vector<uint8_t>& c = image.chunks[index];
  // Subtracting avoids the overflow that offset + size could have: in a 100-byte chunk, offset 90
  // with size 20 fails because 20 > 10.
  if (offset > c.size() || size > c.size() - offset) return false;
  if (size != 0) std::memcpy(c.data() + offset, data, static_cast<size_t>(size));
  return true;
}

// The type and record size stay as they were; null data is accepted only with size 0, which
// empties the chunk.
bool replaceChunk(FileImage& image, uint32_t index, const void* data, uint32_t size, uint32_t count) {
  if (index >= image.chunks.size() || (!data && size != 0)) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  image.chunks[index].assign(p, p + size);
  image.dir.entry[index].size = size;
  image.dir.entry[index].count = count;
  return true;
}

bool appendChunk(FileImage& image, uint32_t type, const void* data, uint32_t count,
                 uint32_t recordSize, uint32_t size) {
  if (image.chunks.size() >= static_cast<size_t>(kMaxChunks) || (!data && size != 0)) return false;
  const uint32_t i = static_cast<uint32_t>(image.chunks.size());
  const auto* p = static_cast<const uint8_t*>(data);
  image.chunks.emplace_back(p, p + size);
  // The offset stays unset until serialisation.
  image.dir.entry[i] = DBChunkEntry{};
  image.dir.entry[i].size = size;
  image.dir.entry[i].type = type;
  image.dir.entry[i].count = count;
  image.dir.entry[i].recordSize = recordSize;
  image.header.chunkCount = i + 1;
  return true;
}

// With duplicate types the first entry wins; -1 means absent.
int findChunk(const FileImage& image, uint32_t type) {
  for (size_t i = 0; i < image.chunks.size(); ++i)
    if (image.dir.entry[i].type == type) return static_cast<int>(i);
  return -1;
}

}  // namespace db
