/*
 * Loads whole files and single archive entries in the background through a table of slots, each
 * busy slot holding one reader request. RFAsyncInit must run first, since loads are refused while
 * there is no table. A load call resolves its path, queues a request through g_reader and fills a
 * free slot; RFAsyncPoll, a system task installed only while loads are counted, later collects the
 * result, stores the pointer, frees the slot and runs the callback. The default reader turns the
 * engine's completion callbacks into records in g_finished, which the poll consumes.
 */
#include "shell/rfasync.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/asyncio.h"
#include "cmn/memory.h"
#include "cmn/packed.h"
#include "cmn/timer.h"
#include "platform/files.h"
#include "shell/memalloc.h"
#include "shell/resfile.h"

// ---------------------------------------------------------------- the engine's reader
//
// Requests complete through the reader's dispatch task, whose callback
// records how each one ended; the poll then collects them.

namespace {

std::map<int32_t, int32_t> g_finished;  // request id -> 1 done, -1 failed

// A null request counts as failed, just like one marked ASYNC_FAILED.
void on_finished(int32_t id, AsyncRequest* request) {
  g_finished[id] = request && request->kind.load() != ASYNC_FAILED ? 1 : -1;
}

}  // namespace

namespace rfenginereader {

bool initasync(int32_t requests) {
  g_finished.clear();
  return ::initasync(requests, memdefaultflags) != nullptr;
}

void closeasync() {
  ::closeasync();
  g_finished.clear();
}

// The engine's 0 for a refused request becomes -1, the value the queue functions test for and the
// table uses for a free slot.
int32_t asyncload(const char* path, uint32_t flags) {
  const int32_t id = asyncloadcb(path, flags, on_finished);
  return id != 0 ? id : -1;
}

bool asyncopen(const char* path) { return ::asyncopen(path) == 1; }

int32_t asyncread(int32_t offset, void* buffer, int32_t count) {
  const int32_t id = asyncreadcb(offset, buffer, count, on_finished);
  return id != 0 ? id : -1;
}

// Takes the record only on success. A failure stays in g_finished so that the asyncstatus call
// following in the poll can still see it.
void* asyncdone(int32_t id) {
  auto it = g_finished.find(id);
  if (it == g_finished.end() || it->second != 1) return nullptr;
  g_finished.erase(it);
  return blockaddress(::asyncdone(id));
}

// Gives 0 while the request is pending. A final status is handed out once, as reading it erases
// the record, so the caller must act on it at once.
int32_t asyncstatus(int32_t id) {
  auto it = g_finished.find(id);
  if (it == g_finished.end()) return 0;
  const int32_t status = it->second;
  g_finished.erase(it);
  return status;
}

void asynccancel(int32_t id) {
  ::asynccancel(id);
  // Erased after the engine's cancel, so a record made up to that point does not linger.
  g_finished.erase(id);
}

}  // namespace rfenginereader

namespace {

// ---------------------------------------------------------------- the table

RFAsyncReader g_reader;
LoadTableEntry* g_table = nullptr;
int32_t g_slots = 0;
int32_t g_count = 0;

int32_t free_slot() {
  for (int32_t i = 0; i < g_slots; ++i) {
    if (g_table[i].request == -1) return i;
  }
  return -1;
}

// Clears the slot and lowers the count, which removes the poll task when this was the last load.
// Callers copy the entry first if they still need its fields.
void release(LoadTableEntry& e) {
  e = LoadTableEntry{-1, nullptr, nullptr, 0, nullptr, 0};
  RFAsyncCount(-1);
}

// Offset and length of an entry of the archive at path; false when the
// archive or the entry cannot be found.
bool locate_entry(const char* archive, const char* name, uint32_t& offset, uint32_t& length) {
  std::string host;
  if (!plat::translate_path(archive, host)) return false;
  int fd = plat::file_open(host, true, false, plat::FileDisposition::open_existing);
  if (fd < 0) return false;
  uint64_t size = 0;
  std::vector<uint8_t> dir(16, 0);
  bool ok = plat::file_size(fd, size) && plat::file_pread(fd, dir.data(), dir.size(), 0) == 16;
  uint32_t header = ok ? bigheadersize(dir) : 0;
  // The header size comes from the file, so it is bounded by the file's size and by 16 MiB before
  // it sizes the buffer for the second, full read.
  ok = ok && header >= 6 && header <= size && header <= (16u << 20);
  if (ok) {
    dir.assign(header, 0);
    ok = plat::file_pread(fd, dir.data(), dir.size(), 0) == static_cast<int64_t>(header);
  }
  plat::file_close(fd);
  return ok && bigdirectoryvalid(dir, size) && locatebigentrya(dir, name, 0, &offset, &length, 0) != nullptr;
}

// Queues a read of an archive entry into a new block named tag.
int32_t queue_entry(const char* archive, const char* name, const char* tag, uint8_t mode, void** out,
                    uint32_t flags, RFLoadCallback callback) {
  int32_t slot = free_slot();
  if (slot < 0) return -1;
  uint32_t offset = 0, length = 0;
  if (!locate_entry(archive, name, offset, length) || length == 0 || length > 0x7FFFFFFF) return -1;
  void* block = MEMAlloc(tag, static_cast<int32_t>(length), flags);
  if (!block) return -1;
  int32_t id = -1;
  if (g_reader.asyncopen(archive)) id = g_reader.asyncread(static_cast<int32_t>(offset), block, static_cast<int32_t>(length));
  if (id < 0) {
    freeblock(block);
    return -1;
  }
  g_table[slot] = LoadTableEntry{id, out, callback, mode, block, static_cast<int32_t>(length)};
  // A stored entry's address is published before its bytes arrive; the contents are valid only
  // once the callback reports 1. Unpacked and whole loads set out on completion instead.
  if (mode == RFLOAD_STORED && out) *out = block;
  RFAsyncCount(1);
  return slot;
}

int32_t queue_whole(const char* path, void** out, uint32_t flags, RFLoadCallback callback) {
  int32_t slot = free_slot();
  if (slot < 0) return -1;
  int32_t id = g_reader.asyncload(path, flags);
  if (id < 0) return -1;
  g_table[slot] = LoadTableEntry{id, out, callback, RFLOAD_WHOLE, nullptr, 0};
  RFAsyncCount(1);
  return slot;
}

void fail_slot(LoadTableEntry& e) {
  // The copy survives release, and the callback runs last, so it finds the slot free and may queue
  // another load into it.
  LoadTableEntry done = e;
  if (done.block) freeblock(done.block);
  if (done.out) *done.out = nullptr;
  release(e);
  if (done.callback) done.callback(-1, nullptr);
}

}  // namespace

void RFAsyncSetReader(const RFAsyncReader* reader) { g_reader = reader ? *reader : RFAsyncReader{}; }

const LoadTableEntry* RFAsyncTable() { return g_table; }
int32_t RFAsyncTableSize() { return g_slots; }

int32_t RFAsyncInit(int32_t slots) {
  if (g_table) return g_slots;
  if (slots <= 0 || slots > 1024) return 0;
  // Two reader requests are reserved per slot: 12 slots give 24.
  if (!g_reader.initasync(slots * 2)) return 0;
  g_table = static_cast<LoadTableEntry*>(
      MEMAlloc("LOAD TABLE", static_cast<int32_t>(sizeof(LoadTableEntry)) * slots, memdefaultflags));
  if (!g_table) {
    g_reader.closeasync();
    return 0;
  }
  for (int32_t i = 0; i < slots; ++i) g_table[i] = LoadTableEntry{-1, nullptr, nullptr, 0, nullptr, 0};
  g_slots = slots;
  return slots;
}

void RFAsyncShutdown() {
  // A change of 0 resets the count and removes the poll task before the table goes away. Loads
  // still pending are then dropped without their callbacks, their out pointers set to null.
  RFAsyncCount(0);
  if (g_table) {
    for (int32_t i = 0; i < g_slots; ++i) {
      if (g_table[i].request != -1) {
        g_reader.asynccancel(g_table[i].request);
        if (g_table[i].block) freeblock(g_table[i].block);
        if (g_table[i].out) *g_table[i].out = nullptr;
      }
    }
    freeblock(g_table);
  }
  g_table = nullptr;
  g_slots = 0;
  g_reader.closeasync();
}

// The poll task follows the count: going from 0 to 1 installs it, going from 1 to 0 removes it.
// The count never drops below 0.
int32_t RFAsyncCount(int32_t change) {
  int32_t before = g_count;
  g_count = change == 0 ? 0 : g_count + change;
  if (g_count < 0) g_count = 0;
  if (before == 0 && g_count > 0) addsystemtask(RFAsyncPoll, 25, 10);
  if (before > 0 && g_count == 0) delsystemtask(RFAsyncPoll);
  return g_count;
}

int32_t RFAsyncLoadById(int32_t row, void** out, uint32_t flags, RFLoadCallback callback) {
  // The slot check comes before resolving, because resolving an archive entry changes the current
  // archive.
  if (!g_table || free_slot() < 0) return -1;
  char name[kRFPathSize];
  char archive[kRFPathSize];
  int32_t kind = RFResolveA(name, row, archive);
  if (kind < 0 || row == 0) return -1;
  if (kind == 1) return queue_entry(archive, name, name, RFLOAD_STORED, out, flags, callback);
  return queue_whole(name, out, flags, callback);
}

int32_t RFAsyncLoadByName(int32_t row, const char* name, int32_t unpack, void** out, uint32_t flags,
                          RFLoadCallback callback) {
  if (!g_table || !name || free_slot() < 0) return -1;
  char archive[kRFPathSize];
  // Only 0 is accepted: the row must name a plain file, here the archive itself, not an entry
  // inside one.
  if (RFResolve(archive, row) != 0) return -1;
  RFSetBigByRow(row);
  return queue_entry(archive, name, name, unpack ? RFLOAD_UNPACK : RFLOAD_STORED, out, flags, callback);
}

int32_t RFAsyncLoadFile(const char* path, void** out, uint32_t flags, RFLoadCallback callback) {
  if (!g_table || !path) return -1;
  return queue_whole(path, out, flags, callback);
}

int32_t RFLoadPhoto(int32_t photo, int32_t large, void** out, uint32_t flags, RFLoadCallback callback) {
  // Numbers outside 0 to 2000 fall back to photo 2000. Large photo 7 becomes "l007.fsh", small
  // photo 2500 becomes "s2000.fsh".
  if (photo < 0 || photo > 2000) photo = 2000;
  char name[16];
  std::snprintf(name, sizeof name, large ? "l%03d.fsh" : "s%03d.fsh", photo);
  return RFAsyncLoadByName(large ? RFROW_BPHOTO : RFROW_SPHOTO, name, 1, out, flags, callback);
}

int32_t RFAsyncOpenById(int32_t row) {
  char name[kRFPathSize];
  char archive[kRFPathSize];
  int32_t kind = RFResolveA(name, row, archive);
  if (kind < 0 || row == 0) return 0;
  return g_reader.asyncopen(kind == 1 ? archive : name) ? 1 : 0;
}

// A cancelled load ends like a failed one: block freed, out set to null, callback given -1.
// Returns 0 if the slot held no load.
int32_t RFAsyncCancel(int32_t slot) {
  // Every slot of the table can hold a load, whatever the count says.
  if (!g_table || slot < 0 || slot >= g_slots || g_table[slot].request == -1) return 0;
  g_reader.asynccancel(g_table[slot].request);
  fail_slot(g_table[slot]);
  return 1;
}

int32_t RFAsyncPoll(int32_t, int32_t) {
  if (!g_table) return 0;
  for (int32_t i = 0; i < g_slots; ++i) {
    LoadTableEntry& e = g_table[i];
    if (e.request == -1) continue;
    if (e.mode == RFLOAD_WHOLE) {
      // Success is asked for first, then failure; a request with neither stays for the next poll.
      // The callback of a whole load gets null data, so the address is available only through out.
      void* data = g_reader.asyncdone(e.request);
      if (data) {
        LoadTableEntry done = e;
        if (done.out) *done.out = data;
        release(e);
        if (done.callback) done.callback(1, nullptr);
      } else if (g_reader.asyncstatus(e.request) < 0) {
        fail_slot(e);
      }
      continue;
    }
    int32_t status = g_reader.asyncstatus(e.request);
    if (status < 0) {
      fail_slot(e);
      continue;
    }
    if (status == 0) continue;
    LoadTableEntry done = e;
    void* data = done.block;
    if (done.mode == RFLOAD_UNPACK) {
      std::span<const uint8_t> packed(static_cast<const uint8_t*>(done.block), static_cast<size_t>(done.length));
      int32_t unpacked = packedsize(packed);
      void* into = unpacked > 0 ? MEMAlloc("big decomp", unpacked, memdefaultflags) : nullptr;
      // On failure the new block is freed here and the packed one by fail_slot. The unpacked size
      // must match the announced size exactly.
      if (!into || unpack(packed, std::span(static_cast<uint8_t*>(into), static_cast<size_t>(unpacked))) != unpacked) {
        if (into) freeblock(into);
        fail_slot(e);
        continue;
      }
      freeblock(done.block);
      data = into;
    }
    if (done.out) *done.out = data;
    // Released before the callback, which may reuse this slot; e must not be used after that.
    release(e);
    if (done.callback) done.callback(1, data);
  }
  return 0;
}
