// Whole-file loads and saves.
//
// Loaders of every kind bring a whole file (loose, or an entry of the
// current archive) into a named memory block, unpacking packed images on the
// way, or into a caller's buffer, and write a buffer or a block back. A load
// first takes back a cached (purgeable) block of the file's name left by an
// earlier load, so a file already in memory costs no disk access. Every load
// into a block ends in the engine-wide post-load hook, where the engine
// installs the check of the optional "CRCF" trailer (crcfcheck): a good
// trailer is stripped, a bad one fails the load.
//
// Operations ending in "a" take a final report flag that only reaches the
// allocation and the hook; the plain name passes 1, the name ending in 0
// passes 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/memory.h"

// The post-load hook: gets the loaded block (or null), the file name, the
// allocation flags and the report flag; returns the block to hand out.
using PostLoadHook = MemBlock* (*)(MemBlock* block, const char* name, uint32_t flags, int32_t report);

// Passes the block on unchanged (the hook until the engine installs its own).
MemBlock* postloadnone(MemBlock* block, const char* name, uint32_t flags, int32_t report);
void setpostloadhook(PostLoadHook hook);  // null restores postloadnone
PostLoadHook getpostloadhook();
// Installs crcfcheck as the post-load hook.
void installcrcfcheck();

// A watcher told of every load that fails for want of the file or because
// its bytes were refused (a damaged packed image; a model or shape file a
// loader's check turned away): the file name, the archive it was looked
// for in ("" for a loose file) and the problem. One watcher at a time; the
// scene set-up installs one so that its missing files are named.
using LoadProblemWatcher = void (*)(const char* archive, const char* name, const char* problem);
void setloadproblemwatcher(LoadProblemWatcher watcher);  // null: none
// Tells the watcher, if one is installed, of a failed load of name from the
// current archive.
void reportloadproblem(const char* name, const char* problem);

// Disk-time costs asked of the disk-access wait.
inline constexpr int32_t LOADCOST = 200;
inline constexpr int32_t LOADBUFCOST = 400;
inline constexpr int32_t LOADCOSTDIVISOR = 450;

// The whole file as stored, in a block named after it, after the hook; null
// when the file is missing or empty, cannot be read whole, or the block
// cannot be had.
MemBlock* loadfileblocka(const char* name, uint32_t flags, int32_t report);
MemBlock* loadfileblock(const char* name, uint32_t flags);
MemBlock* loadfileblock0(const char* name, uint32_t flags);
void* loadfilea(const char* name, uint32_t flags, int32_t report);
void* loadfile(const char* name, uint32_t flags);
void* loadfile0(const char* name, uint32_t flags);

// The file unpacked (packed images decoded straight from a memory mapping,
// other files copied), after the hook; null also for a damaged packed image.
MemBlock* loadfilepackcore(const char* name, uint32_t flags, int32_t report);
MemBlock* loadfilepackblock(const char* name, uint32_t flags);
MemBlock* loadfilepackblock0(const char* name, uint32_t flags);
void* loadfilepacka(const char* name, uint32_t flags, int32_t report);
void* loadfilepack(const char* name, uint32_t flags);
void* loadfilepack0(const char* name, uint32_t flags);

// The file as stored into buffer (capacity bytes); a cached block of the
// name is copied and freed instead. Returns buffer, or null when the file
// is missing, empty, larger than the capacity or cannot be read whole. The
// hook is not called.
void* loadfilebufa(const char* name, void* buffer, int32_t capacity, int32_t report);
void* loadfilebuf(const char* name, void* buffer, int32_t capacity);
void* loadfilebuf0(const char* name, void* buffer, int32_t capacity);

// Bytes loadfileunpack needs for a file: max(unpacked, stored) + 256.
inline constexpr int32_t UNPACKSLACK = 256;
// Unpacks a file in place in buffer: the stored bytes are read to the end of
// the room (256 bytes past max(unpacked, stored)) and decoded to the start.
// Returns the unpacked size with the data at the buffer's start (a file that
// is not packed is moved there as it is); 0 on failure, also when the room
// exceeds capacity.
int32_t loadfileunpack(const char* name, void* buffer, int32_t capacity);

// Unpacked size of the entry at offset (its size when it is not packed);
// 0 when its first bytes cannot be read. Leaves the handle at offset.
int32_t packedprobe(int32_t handle, int32_t offset, int32_t size);

// Creates or empties the file and writes the bytes through the platform's
// atomic replace: the old file stays whole unless every byte was written.
// Returns the bytes written, 0 on any failure.
int32_t savefileblocka(const char* name, const MemBlock* block, int32_t report);
int32_t savefileblock(const char* name, const MemBlock* block);
int32_t savefileblock0(const char* name, const MemBlock* block);
int32_t savefilea(const char* name, const void* buffer, int32_t count, int32_t report);
int32_t savefile(const char* name, const void* buffer, int32_t count);
int32_t savefile0(const char* name, const void* buffer, int32_t count);

// The trailer check on blocks: crcfpresent is 1 when the block is at least
// 12 bytes long and its last 12 start with "CRCF"; crcfvalid is 0 when a
// trailer is present and its CRC differs, 1 otherwise.
int32_t crcfpresent(const MemBlock* block);
int32_t crcfvalid(const MemBlock* block);
// The post-load hook: no block, null; no trailer, the block unchanged; a
// good trailer, the block shrunk by the 12 trailer bytes; a bad one, the
// block freed and null.
MemBlock* crcfcheck(MemBlock* block, const char* name, uint32_t flags, int32_t report);
