// ".viv" archives: one file holding a directory and the entries' bytes.
//
// Two forms, numbers big-endian:
//  form 2: "BIGF", size (unused), entry count, header length; entries of
//          4-byte offset, 4-byte size, NUL-terminated name;
//  form 1: bytes C0 FB, header length - 4 (16 bits), entry count (16 bits);
//          entries of 3-byte offset, 3-byte size, NUL-terminated name.
// The directory ends at the header length; entries are searched in stored
// order, names compared without regard to case, the first match wins.
//
// Directory images are handed in as spans: every walk stops at the end of the
// bytes given or at the header length, whichever comes first, and a record
// that is cut short inside the header ends the walk as damaged. Where the
// archive's size is known, entries reaching past it are refused as well.
//
// The engine keeps one current archive: the entry opener of the file layer
// ("cmn/files.h") opens a name as a loose file first and otherwise as an
// entry of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

using BigImage = std::span<const uint8_t>;

// Size of the directory buffer of the current archive.
constexpr int32_t kBigFileBufSize = 24000;
// First read of loadbigdirectorya.
constexpr int32_t kBigDirFirstRead = 2704;
// Capacity of the current archive's name buffer, terminator included.
constexpr size_t kBigFileNameSize = 128;

// 1 form 1, 2 form 2, 0 no archive.
int typeofbigfile(BigImage dir);
// Header length (offset where the directory ends); 0 for no archive.
uint32_t bigheadersize(BigImage dir);
// Entry count field; 0 for no archive.
uint32_t bigentrycount(BigImage dir);

// Whether the directory is whole and sound: a known form, a header length
// that holds the fixed header and fits the archive, every record the image
// holds complete and its name terminated before the directory ends, and every
// entry's data inside archive_size. A directory image shorter than its header
// length (a partial read) is checked as far as it goes.
bool bigdirectoryvalid(BigImage dir, uint64_t archive_size);

// Finds an entry by name (case-insensitive; first match) or, when name is
// null, by number (from 0 in stored order). Returns a pointer to the entry's
// name inside the image and writes offset and size; null with both 0 when
// not found or when the walk meets a damaged record first.
const char* locatebigentrya(BigImage dir, const char* name, int32_t number, uint32_t* offset,
                            uint32_t* size, int report);

// Offset of the named entry (0 when absent); its size goes to the current
// archive's last entry size. locatebigoffset0 is the current archive's
// locator.
uint32_t locatebigoffseta(BigImage dir, const char* name, int report);
uint32_t locatebigoffset(BigImage dir, const char* name);
uint32_t locatebigoffset0(BigImage dir, const char* name);

// Whole archive images in memory (the image's size is the archive's size).
// Address of the named entry's data; null when absent or damaged.
const uint8_t* locatebiga(BigImage archive, const char* name, int report);
const uint8_t* locatebig(BigImage archive, const char* name);
const uint8_t* locatebig0(BigImage archive, const char* name);
// Data addresses of each entry of a comma-separated list, in list order
// (null for an absent one), written to out (at most out.size()); returns the
// last one written.
const uint8_t* locatebigsa(BigImage archive, const char* names, std::span<const uint8_t*> out,
                           int report);
const uint8_t* locatebigs(BigImage archive, const char* names, std::span<const uint8_t*> out);
const uint8_t* locatebigs0(BigImage archive, const char* names, std::span<const uint8_t*> out);
// Address of entry n's data; null when n is out of range or damaged.
const uint8_t* bigentryaddress(BigImage archive, int32_t number);
// Copies entry n's name into out (truncated to fit, always terminated) and
// returns out.data(); an empty buffer and null when n is out of range.
const char* bigentryname(BigImage dir, int32_t number, std::span<char> out);

// ------------------------------------------------------------ current archive

// Maps a directory image and a name to the entry's offset, leaving its size
// in the current archive's last entry size.
using BigLocatorFn = uint32_t (*)(BigImage dir, const char* name);

struct BigFileLocator {
  char name[kBigFileNameSize] = {};  // empty when no archive is current
  uint8_t* buf = nullptr;            // "bigfile buf"
  int32_t buflen = 0;                // recorded length: bytes of the last directory read
  BigLocatorFn locator = nullptr;
  uint32_t lastentrysize = 0;
};

BigFileLocator& bigfilelocator();
// Guards the current archive's state against the threads that open files.
std::mutex& bigfilemutex();

// Makes the archive current (".viv" appended when the name has no '.') and
// returns the name buffer; null clears the current archive. A name that does
// not fit the buffer clears it as well (the returned buffer is then empty).
const char* setbigfile(const char* name);
const char* getbigfilename();

// Reads the whole header of an archive file into a named block of its own
// (named after the file, with the given allocation flags). Null when the
// file does not open, is no archive, its directory is damaged or memory runs
// out. The block is freed with freeblock.
uint8_t* loadbigdirectorya(const char* name, uint32_t flags, int report);
uint8_t* loadbigdirectory(const char* name, uint32_t flags);
uint8_t* loadbigdirectory0(const char* name, uint32_t flags);
