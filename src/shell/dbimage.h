// Whole database files in memory.
//
// buildFileImage lays out the bytes of a file from its chunks: header,
// directory and the chunks one after the other in the given order. It
// produces the shipped files 0 and 1 (which the game itself never creates)
// and test fixtures.
//
// FileImage is a file as the database changes it: every write to a league
// file (a record, a chunk, an appended chunk, a grown game-record chunk) is
// made on an image of the whole file, and the image is then written whole
// through a temporary file that replaces the old file in one step, so that
// a kill at any moment leaves the old content or the new, never a mix. The
// edit operations check everything before they change anything: a refused
// edit leaves the image as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/dbrecords.h"

namespace db {

struct ChunkImage {
  uint32_t type = 0;
  uint32_t count = 0;
  uint32_t recordSize = 0;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> buildFileImage(uint16_t number, const std::string& name,
                                    const std::vector<ChunkImage>& chunks);

// A file's header, its directory and the bytes of chunks 0..chunkCount-1.
// The offsets of the directory are recomputed by fileImageBytes.
struct FileImage {
  DBHeader header{};
  DBDirectory dir{};
  std::vector<std::vector<uint8_t>> chunks;
};

// An empty file of the given number and name (no chunks).
FileImage emptyFileImage(uint16_t number, const char* name);
// Lays the chunks out one after the other in directory order, updating the
// offsets and the file size in the image, and returns the file's bytes.
// Empty when the file would pass 4 GB.
std::vector<uint8_t> fileImageBytes(FileImage& image);
// Overwrites 'size' bytes at 'offset' inside chunk 'index'; false (nothing
// changed) when they do not lie inside the chunk.
bool patchChunk(FileImage& image, uint32_t index, uint64_t offset, const void* data, uint64_t size);
// Replaces the data and record count of chunk 'index'.
bool replaceChunk(FileImage& image, uint32_t index, const void* data, uint32_t size, uint32_t count);
// Adds a chunk after the last one; false when the directory is full.
bool appendChunk(FileImage& image, uint32_t type, const void* data, uint32_t count,
                 uint32_t recordSize, uint32_t size);
// Index of the first chunk of a type, -1 when absent.
int findChunk(const FileImage& image, uint32_t type);

}  // namespace db
