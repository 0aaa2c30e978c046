/*
 * Brings whole files into memory blocks or caller buffers, and writes them back. The block loaders
 * try restoreblock first, then go to the disk by one of two routes, a plain read or a memory
 * mapping that can be unpacked, and both routes end in the post-load hook. The buffer loaders skip
 * the hook, and loadfileunpack also skips the cache, asking packedprobe for the unpacked size
 * before it reads anything. Each function that opens a handle closes it before it returns. The one
 * piece of state kept here is the load-problem watcher, which the mapped route notifies.
 */
#include "cmn/wholefile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <span>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/packed.h"

namespace {

// The hook is looked up on each call, so a newly installed one takes effect from the next load.
MemBlock* runhook(MemBlock* block, const char* name, uint32_t flags, int32_t report) {
  return getpostloadhook()(block, name, flags, report);
}

std::atomic<LoadProblemWatcher> problemwatcher{nullptr};

}  // namespace

void setloadproblemwatcher(LoadProblemWatcher watcher) { problemwatcher.store(watcher); }

// Does nothing without a watcher or a name. The watcher is read once into a local, so a change by
// another thread cannot turn it null between the test and the call.
void reportloadproblem(const char* name, const char* problem) {
  const LoadProblemWatcher watcher = problemwatcher.load();
  if (watcher == nullptr || name == nullptr) return;
  // The archive by its file name alone, as the data set's lists name it.
  const char* archive = getbigfilename();
  if (archive == nullptr) archive = "";
  // Each separator moves the start past itself, so the last one wins: "data/set/a.big" is passed
  // on as "a.big".
  for (const char* p = archive; *p != 0; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') archive = p + 1;
  watcher(archive, name, problem != nullptr ? problem : "");
}

// The hook runs on every path, including for a block restored from the cache and for null after a
// failure, so an installed hook must cope with both.
MemBlock* loadfileblocka(const char* name, uint32_t flags, int32_t report) {
  MemBlock* block = restoreblock(name);
  if (!block) {
    waitdiskaccess(LOADCOST);
    int32_t handle = 0;
    int32_t offset = 0;
    int32_t size = 0;
    if (openhandlea(name, &handle, &offset, &size, report)) {
      if (size > 0) block = allocblocknode(name, size, flags);
      if (block) {
        // The cost grows with the size once it is known: 45000 bytes ask for 200 + 45000 / 450 =
        // 300.
        waitdiskaccess(LOADCOST + size / LOADCOSTDIVISOR);
        // A short read would hand out a block with a stale tail: fail.
        if (readhandle(handle, blockaddress(block), size) != size) {
          freeblocknode(block);
          block = nullptr;
        }
      }
      closehandle(handle);
    }
  }
  return runhook(block, name, flags, report);
}

MemBlock* loadfileblock(const char* name, uint32_t flags) { return loadfileblocka(name, flags, 1); }
MemBlock* loadfileblock0(const char* name, uint32_t flags) { return loadfileblocka(name, flags, 0); }

void* loadfilea(const char* name, uint32_t flags, int32_t report) {
  MemBlock* block = loadfileblocka(name, flags, report);
  return block ? blockaddress(block) : nullptr;
}
void* loadfile(const char* name, uint32_t flags) { return loadfilea(name, flags, 1); }
void* loadfile0(const char* name, uint32_t flags) { return loadfilea(name, flags, 0); }

// The watcher hears of a missing file or a failed unpacking whatever the report flag says. A
// failed allocation or an empty file gives null without telling it.
MemBlock* loadfilepackcore(const char* name, uint32_t flags, int32_t report) {
  MemBlock* block = restoreblock(name);
  if (!block) {
    int32_t handle = 0;
    int32_t offset = 0;
    int32_t size = 0;
    const uint8_t* bytes = openmaphandlea(name, &handle, &offset, &size, report);
    if (bytes == nullptr) reportloadproblem(name, "not found");
    if (bytes) {
      const std::span<const uint8_t> image(bytes, static_cast<size_t>(std::max(size, 0)));
      const int32_t unpacked = packedsize(image);
      if (unpacked > 0) {
        block = allocblocknode(name, unpacked, flags);
        if (block) {
          std::span<uint8_t> dst(static_cast<uint8_t*>(blockaddress(block)), static_cast<size_t>(unpacked));
          // Anything but exactly the announced size counts as damage, so a partly decoded block is
          // never handed out.
          if (unpacka(image, dst, report) != unpacked) {
            freeblocknode(block);
            block = nullptr;
            reportloadproblem(name, "does not unpack");
          }
        }
      } else if (size > 0) {
        block = allocblocknode(name, size, flags);
        if (block) std::memcpy(blockaddress(block), bytes, static_cast<size_t>(size));
      }
      // The mapped bytes are the source for both the unpacking and the copy, so the handle is
      // closed only after them.
      closehandle(handle);
    }
  }
  return runhook(block, name, flags, report);
}

MemBlock* loadfilepackblock(const char* name, uint32_t flags) { return loadfilepackcore(name, flags, 1); }
MemBlock* loadfilepackblock0(const char* name, uint32_t flags) { return loadfilepackcore(name, flags, 0); }

void* loadfilepacka(const char* name, uint32_t flags, int32_t report) {
  MemBlock* block = loadfilepackcore(name, flags, report);
  return block ? blockaddress(block) : nullptr;
}
void* loadfilepack(const char* name, uint32_t flags) { return loadfilepacka(name, flags, 1); }
void* loadfilepack0(const char* name, uint32_t flags) { return loadfilepacka(name, flags, 0); }

void* loadfilebufa(const char* name, void* buffer, int32_t capacity, int32_t report) {
  if (!buffer || capacity < 0) return nullptr;
  // A cached block too large for the buffer stays cached.
  if (const MemBlock* cached = findcachedblock(name, MEM_RAM)) {
    if (blocknodesize(cached) > capacity) return nullptr;
    if (MemBlock* block = restoreblock(name)) {
      const int32_t size = blocknodesize(block);
      if (size > capacity) {
        freeblocknode(block);
        return nullptr;
      }
      std::memcpy(buffer, blockaddress(block), static_cast<size_t>(size));
      freeblocknode(block);
      return buffer;
    }
  }
  waitdiskaccess(LOADBUFCOST);
  int32_t handle = 0;
  int32_t offset = 0;
  int32_t size = 0;
  if (!openhandlea(name, &handle, &offset, &size, report)) return nullptr;
  void* result = nullptr;
  if (size > 0 && size <= capacity) {
    waitdiskaccess(LOADBUFCOST + size / LOADCOSTDIVISOR);
    if (readhandle(handle, buffer, size) == size) result = buffer;
  }
  closehandle(handle);
  return result;
}

void* loadfilebuf(const char* name, void* buffer, int32_t capacity) { return loadfilebufa(name, buffer, capacity, 1); }
void* loadfilebuf0(const char* name, void* buffer, int32_t capacity) { return loadfilebufa(name, buffer, capacity, 0); }

int32_t loadfileunpack(const char* name, void* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  int32_t handle = 0;
  int32_t offset = 0;
  int32_t size = 0;
  if (!openhandle0(name, &handle, &offset, &size)) return 0;
  int32_t result = 0;
  const int32_t unpacked = size > 0 ? packedprobe(handle, offset, size) : 0;
  // Held in 64 bits so that adding the slack cannot overflow for sizes near the 32-bit limit.
  const int64_t largest = std::max(unpacked, size);
  if (unpacked > 0 && largest + UNPACKSLACK <= capacity) {
    auto* base = static_cast<uint8_t*>(buffer);
    // The stored bytes end exactly at largest + UNPACKSLACK, leaving the decoder room to write
    // from the front. With 1000 stored and 3000 unpacked bytes, reading starts at 2256 and ends at
    // 3256, the least capacity accepted.
    uint8_t* start = base + (largest - size + UNPACKSLACK);
    if (readhandle(handle, start, size) == size) {
      const std::span<const uint8_t> image(start, static_cast<size_t>(size));
      // packedprobe returns the stored size for a plain file, so its answer does not tell the two
      // kinds apart; the header is examined again here.
      if (packedsize(image) == 0) {
        // Not packed: the caller gets its bytes at the buffer's start.
        std::memmove(base, start, static_cast<size_t>(size));
        result = size;
      } else if (unpacka(image, std::span(base, static_cast<size_t>(unpacked)), 0) == unpacked) {
        result = unpacked;
      }
    }
  }
  closehandle(handle);
  return result;
}

int32_t packedprobe(int32_t handle, int32_t offset, int32_t size) {
  seekhandle(handle, offset);
  std::array<uint8_t, 256> head{};
  // Never asks for more than the 256 bytes of head: size 264 or more reads 256, size 100 reads 92,
  // and size 10 reads the minimum of 8.
  const int32_t want = size < 264 ? std::max(size - 8, 8) : 256;
  const int32_t got = readhandle(handle, head.data(), want);
  // Rewinds before the result is tested, so the caller's next read starts at the entry even when
  // this one failed.
  seekhandle(handle, offset);
  if (got <= 0) return 0;
  // Only the entry's own bytes count, never what follows it.
  const int32_t n = std::min(got, std::max(size, 0));
  const int32_t unpacked = packedsize(std::span<const uint8_t>(head.data(), static_cast<size_t>(n)));
  return unpacked ? unpacked : size;
}

int32_t savefilea(const char* name, const void* buffer, int32_t count, int32_t /*report*/) {
  // A count of 0 is accepted even with a null buffer and returns 0 on success as well.
  if (count < 0 || (count > 0 && !buffer)) return 0;
  int32_t handle = 0;
  int32_t offset = 0;
  int32_t size = 0;
  if (!openwritehandle(name, &handle, &offset, &size)) return 0;
  const int32_t written = count > 0 ? writehandle(handle, buffer, count) : 0;
  // Closing commits the replacement; it refuses when anything went short,
  // and the old file then stays as it was.
  if (!closehandle(handle) || written != count) return 0;
  return written;
}

// savefilea ignores the report flag, so this and savefile0 behave alike.
int32_t savefile(const char* name, const void* buffer, int32_t count) { return savefilea(name, buffer, count, 1); }
int32_t savefile0(const char* name, const void* buffer, int32_t count) { return savefilea(name, buffer, count, 0); }

int32_t savefileblocka(const char* name, const MemBlock* block, int32_t report) {
  if (!block) return 0;
  return savefilea(name, blockaddress(block), blocknodesize(block), report);
}
int32_t savefileblock(const char* name, const MemBlock* block) { return savefileblocka(name, block, 1); }
int32_t savefileblock0(const char* name, const MemBlock* block) { return savefileblocka(name, block, 0); }
