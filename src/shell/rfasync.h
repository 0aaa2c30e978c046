// The asynchronous load table of the resource-file table: up to 12 loads by
// row (whole files, or archive entries read and optionally unpacked) queued
// with an asynchronous reader and completed by a system task on the main
// thread, which stores each result through the caller's pointer and calls
// the caller's callback.
#pragma once

#include <cstdint>

constexpr int32_t kRFAsyncSlots = 12;

// Load modes.
constexpr uint8_t RFLOAD_WHOLE = 0;
constexpr uint8_t RFLOAD_UNPACK = 1;  // archive entry read, then unpacked
constexpr uint8_t RFLOAD_STORED = 2;  // archive entry read as stored

// status 1 and the data (null for whole-file loads, whose data went through
// the result pointer), or -1 and null when the load failed or was cancelled.
using RFLoadCallback = void (*)(int32_t status, void* data);

struct LoadTableEntry {
  int32_t request;  // the reader's request id; -1 = free slot
  void** out;       // the caller's result pointer
  RFLoadCallback callback;
  uint8_t mode;
  void* block;      // modes 1 and 2: the block read into
  int32_t length;   // modes 1 and 2: the bytes read
};

// The engine's asynchronous reader (cmn/asyncio.h) in the form the table
// needs, each named after the engine function it calls. Its dispatch task (a
// system task) completes the requests.
namespace rfenginereader {
bool initasync(int32_t requests);
void closeasync();
int32_t asyncload(const char* path, uint32_t flags);
bool asyncopen(const char* path);
int32_t asyncread(int32_t offset, void* buffer, int32_t count);
void* asyncdone(int32_t id);
int32_t asyncstatus(int32_t id);
void asynccancel(int32_t id);
}  // namespace rfenginereader

// What the table needs of an asynchronous reader. Request ids are 0 or more;
// -1 is a refusal.
struct RFAsyncReader {
  bool (*initasync)(int32_t requests) = rfenginereader::initasync;
  void (*closeasync)() = rfenginereader::closeasync;
  // Whole file into a new block.
  int32_t (*asyncload)(const char* path, uint32_t flags) = rfenginereader::asyncload;
  // The file later reads come from.
  bool (*asyncopen)(const char* path) = rfenginereader::asyncopen;
  int32_t (*asyncread)(int32_t offset, void* buffer, int32_t count) = rfenginereader::asyncread;
  // Loads: the data once finished (then forgotten), else null.
  void* (*asyncdone)(int32_t id) = rfenginereader::asyncdone;
  // 1 finished, 0 pending, -1 failed or unknown.
  int32_t (*asyncstatus)(int32_t id) = rfenginereader::asyncstatus;
  void (*asynccancel)(int32_t id) = rfenginereader::asynccancel;
};
// The reader in use from now on; nullptr restores the engine's.
void RFAsyncSetReader(const RFAsyncReader* reader);

// Starts the reader with twice as many requests and allocates the "LOAD
// TABLE"; the slot count (a second call returns it and does nothing), 0 when
// it cannot start.
int32_t RFAsyncInit(int32_t slots);
// Empties the count (stopping the poll task), frees the table, closes the
// reader.
void RFAsyncShutdown();
// Slot number, or -1 (table full, entry absent or empty, reader refused).
int32_t RFAsyncLoadById(int32_t row, void** out, uint32_t flags, RFLoadCallback callback);
// An entry of the archive named by file row row (an archive file such as
// "SPHOTO.VIV"), read and unpacked when unpack is set.
int32_t RFAsyncLoadByName(int32_t row, const char* name, int32_t unpack, void** out, uint32_t flags,
                          RFLoadCallback callback);
int32_t RFAsyncLoadFile(const char* path, void** out, uint32_t flags, RFLoadCallback callback);
// "l%03d.fsh" from BPHOTO.VIV (large) or "s%03d.fsh" from SPHOTO.VIV,
// unpacked; numbers outside 0..2000 load photo 2000.
int32_t RFLoadPhoto(int32_t photo, int32_t large, void** out, uint32_t flags, RFLoadCallback callback);
// asyncopen of the row's resolved path (its archive's path for an archive
// entry): 1 when queued, 0 otherwise.
int32_t RFAsyncOpenById(int32_t row);
// 1 when a queued load was cancelled (its result pointer cleared, its
// callback called with -1), 0 for a free slot or one outside the table.
int32_t RFAsyncCancel(int32_t slot);
// Adjusts the count of queued loads (0 resets it), adding the poll task when
// it becomes non-zero and removing it when it becomes zero. The new count.
int32_t RFAsyncCount(int32_t change);
// The poll task (every 25 ticks while loads are queued).
int32_t RFAsyncPoll(int32_t arg, int32_t late);

// Tests and diagnostics: the table (null before RFAsyncInit) and its size.
const LoadTableEntry* RFAsyncTable();
int32_t RFAsyncTableSize();
