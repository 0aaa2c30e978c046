// Thin wrappers over the host file calls for the modules that manage their
// own files (the league database, the user log): paths are the game's own
// and go through the platform file layer's translation.
//
// Results: 1 ok; -1 failure, -2 read error, -3 write error, -4 end of file.
#pragma once

#include <cstdint>

constexpr int32_t RF_OK = 1;
constexpr int32_t RF_FAIL = -1;
constexpr int32_t RF_READERROR = -2;
constexpr int32_t RF_WRITEERROR = -3;
constexpr int32_t RF_EOF = -4;

// An open file; -1 is no file.
using RFFileHandle = int32_t;
constexpr RFFileHandle RF_NOFILE = -1;

// flags: bit 0 read access, bit 1 write access (bits 2-3, the share mode,
// have no meaning here).
RFFileHandle fileopen(const char* path, uint32_t flags);
// The same, creating the file or emptying an existing one.
RFFileHandle filecreate(const char* path, uint32_t flags);
int32_t fileclose(RFFileHandle handle);
// 1 with *got bytes read; -4 when nothing was read; -2 on error.
int32_t fileread(RFFileHandle handle, void* buffer, int32_t count, int32_t* got);
int32_t filewrite(RFFileHandle handle, const void* buffer, int32_t count, int32_t* written);
// The byte (0-255); -1 at the end of the file; -2 on error.
int32_t filereadbyte(RFFileHandle handle);
// origin 1 start, 2 current, 3 end. 1, or -1.
int32_t fileseek(RFFileHandle handle, int32_t distance, int32_t origin);
// Size in bytes; -1 on error.
int32_t filesize(RFFileHandle handle);
int32_t filedelete(const char* path);
// Without the flag an existing target makes them fail.
int32_t filecopy(const char* source, const char* target, int32_t overwrite);
int32_t filemove(const char* source, const char* target, int32_t replace);
int32_t filerename(const char* source, const char* target);

struct FileFindRecord {
  char name[260];
  char shortname[14];
  uint32_t size;
};
// One search at a time: the search handle (1), or -1 when nothing matches.
int32_t filefindfirst(const char* pattern, FileFindRecord* record);
// The handle, or -1 when no more match.
int32_t filefindnext(int32_t search, FileFindRecord* record);
void filefindclose(int32_t search);
