/*
 * Gives the engine integer file handles over a table of slots, with transfers placed at a position
 * kept in each slot. Opening claims a slot under the table lock, then does the slow work under the
 * lock of the path's drive, which later transfers on that drive take too. The handle functions
 * above this add a lookup in the current archive when no plain file opens, or count in blocks.
 * Beside them stand path and drive helpers, one shared wildcard search and a wait for permission
 * to use the disk. The first open builds the table; closefilehandles closes whatever is still
 * open.
 */
#include "cmn/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/files.h"

int32_t cdmirroring = 0;

namespace {

constexpr int32_t FD_FREE = -1;
constexpr int32_t FD_RESERVED = -2;
constexpr int32_t DRIVES = 32;

// One slot of the open-file table. Reads and writes are positioned at the
// slot's logical position, so no other user of the descriptor can move the
// file pointer under it.
struct FileSlot {
  int32_t fd;          // FD_FREE, FD_RESERVED while an open is under way, else the descriptor
  uint32_t mode;       // FileMode bits, mapped/mirrored cleared when not set up
  int32_t blocksize;
  int16_t drive;       // 0 = A, selects the drive lock
  uint8_t* view;       // mapped view, or null
  size_t viewsize;
  int32_t position;    // logical position
  int32_t size;        // size at open, grown by writes
  plat::AtomicWriter* replacer;  // set: the file replaces its target when closed
};

// lock guards the claiming of slots and the making of drive locks; a drive lock guards position,
// size and transfers of the open slots on its drive. closewinfile takes the table lock inside the
// drive lock, so no code may wait for a drive lock while holding the table lock.
struct FileTable {
  FileSlot* slots = nullptr;
  int32_t count = 0;
  bool in_block = false;  // slots live in the named block "filehandles"
  Mutex lock = nullptr;
  std::array<Mutex, DRIVES> drivelocks{};
};

FileTable g_table;
// Used when the memory manager is not running (tools, early start-up).
std::array<FileSlot, MAXFILEHANDLES> g_static_slots;

// A handle is the complement of the slot index: slot 0 is -1, slot 5 is -6. That leaves 0 free to
// mean no handle. A slot whose open is still under way is refused too.
FileSlot* slot_of(int32_t handle) {
  if (!g_table.slots || handle >= 0) return nullptr;
  int32_t index = ~handle;
  if (index < 0 || index >= g_table.count) return nullptr;
  FileSlot* s = &g_table.slots[index];
  return s->fd >= 0 ? s : nullptr;
}

Mutex drive_lock(const FileSlot* s) {
  return (s->drive >= 0 && s->drive < DRIVES) ? g_table.drivelocks[static_cast<size_t>(s->drive)] : nullptr;
}

bool on_main_thread() { return isthread(nullptr) == 1; }

// Keeps the game's periodic work going during long transfers.
void step_done() {
  // The transfer loops call this with the drive lock still held, so the tasks run inside that
  // lock.
  if (on_main_thread()) servicesystemtasks(0);
}

int32_t step_size(const FileSlot* s) { return std::max(s->blocksize, FILESTEPSIZE); }

// Drive index that selects the lock of a path's drive.
int16_t drive_index(const char* path) {
  // C: gives 2. Letters outside the table, and the 0 pathdrive returns when it has no letter to
  // offer, share the last lock, index 31.
  char letter = pathdrive(path, nullptr);
  if (letter < 'A' || letter - 'A' >= DRIVES) return DRIVES - 1;
  return static_cast<int16_t>(letter - 'A');
}

void release_slot(FileSlot* s) {
  s->view = nullptr;
  s->viewsize = 0;
  s->replacer = nullptr;
  s->fd = FD_FREE;
}

}  // namespace

// ---------------------------------------------------------------- table

int32_t initfilehandles(int32_t count) {
  if (g_table.slots) return 1;
  if (count <= 0 || count > MAXFILEHANDLES) count = MAXFILEHANDLES;
  if (!g_table.lock) g_table.lock = allocmutex();
  MutexLock guard(g_table.lock);
  if (g_table.slots) return 1;
  void* block = allocblock("filehandles", static_cast<int32_t>(sizeof(FileSlot)) * count, MEM_VMM);
  g_table.in_block = block != nullptr;
  FileSlot* slots = block ? static_cast<FileSlot*>(block) : g_static_slots.data();
  for (int32_t i = 0; i < count; ++i) {
    // Each slot is constructed as free, since a slot left at zero would hold descriptor 0 and look
    // open.
    new (&slots[i]) FileSlot{FD_FREE, 0, 0, 0, nullptr, 0, 0, 0, nullptr};
  }
  g_table.count = count;
  // Set after the slots and the count are ready, because a non-null pointer is the sign that the
  // table is up.
  g_table.slots = slots;
  return 1;
}

void closefilehandles() {
  if (!g_table.slots) return;
  for (int32_t i = 0; i < g_table.count; ++i) {
    // Done before the table lock is taken, because closewinfile takes a drive lock first and the
    // table lock after it.
    if (g_table.slots[i].fd >= 0) closewinfile(~i);
  }
  {
    MutexLock guard(g_table.lock);
    if (g_table.in_block) freeblock(g_table.slots);
    g_table.slots = nullptr;
    g_table.count = 0;
    for (auto& m : g_table.drivelocks) {
      freemutex(m);
      m = nullptr;
    }
  }
  freemutex(g_table.lock);
  g_table.lock = nullptr;
}

// ---------------------------------------------------------------- open and close

int32_t openwinfile(const char* path, uint32_t mode, int32_t blocksize, int32_t* handle) {
  if (handle) *handle = 0;
  if (!path || !handle) return 0;
  initfilehandles(MAXFILEHANDLES);
  if (std::strlen(path) > static_cast<size_t>(MAXFILEPATH)) return 0;

  FileSlot* s = nullptr;
  int32_t index = -1;
  {
    MutexLock guard(g_table.lock);
    for (int32_t i = 0; i < g_table.count; ++i) {
      if (g_table.slots[i].fd == FD_FREE) {
        index = i;
        s = &g_table.slots[i];
        // Reserving under the lock keeps other threads off this slot while slot_of still refuses
        // it, so the lock can be dropped before the slow file calls.
        s->fd = FD_RESERVED;
        break;
      }
    }
    if (!s) return 0;
    s->drive = drive_index(path);
    if (!g_table.drivelocks[static_cast<size_t>(s->drive)]) {
      g_table.drivelocks[static_cast<size_t>(s->drive)] = allocmutex();
    }
  }
  s->mode = mode;
  MutexLock drive(drive_lock(s));

  std::string host;
  if (!plat::translate_path(path, host)) {
    release_slot(s);
    return 0;
  }
  const bool read = (mode & (FILE_READ | FILE_MAPPED)) != 0;
  const bool write = (mode & FILE_WRITE) != 0;
  // FILE_READ wins over the create and replace bits and asks for an existing file. Without it,
  // create with replace makes or overwrites, create alone wants a new file, and replace alone
  // empties an existing one.
  plat::FileDisposition disposition = plat::FileDisposition::open_existing;
  if (mode & FILE_READ) {
    disposition = plat::FileDisposition::open_existing;
  } else if (mode & FILE_CREATE) {
    disposition = (mode & FILE_REPLACE) ? plat::FileDisposition::create_always : plat::FileDisposition::create_new;
  } else if (mode & FILE_REPLACE) {
    disposition = plat::FileDisposition::truncate_existing;
  }

  int fd = -1;
  if (disposition == plat::FileDisposition::create_always && !read) {
    // A file rewritten whole goes to a temporary beside it and takes the old
    // file's place only when closed after every write succeeded.
    auto* replacer = new (std::nothrow) plat::AtomicWriter;
    // If the temporary cannot be opened, fd stays -1 and the open fails below; the old file is not
    // overwritten in place instead.
    if (replacer && replacer->open(host)) {
      s->replacer = replacer;
      fd = replacer->native_handle();
    } else {
      delete replacer;
    }
  } else {
    fd = plat::file_open(host, read, write, disposition);
  }
  if (fd < 0) {
    release_slot(s);
    return 0;
  }

  const int32_t sector = FILESECTORSIZE;
  // Other sizes become whole sectors: one byte more than a sector gives two, and 0 gives one.
  // FILE_EXACTBLOCK keeps the caller's value, and a value of 0 turns off the rounding in
  // seekwinfile.
  if (mode & FILE_EXACTBLOCK) {
    s->blocksize = blocksize;
  } else if (blocksize > sector) {
    s->blocksize = (blocksize + sector - 1) / sector * sector;
  } else {
    s->blocksize = sector;
  }
  s->view = nullptr;
  s->viewsize = 0;
  s->position = 0;
  uint64_t size = 0;
  plat::file_size(fd, size);
  // Positions and sizes are 32-bit, so a larger file is seen only up to 2147483647 bytes.
  s->size = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));

  // Mapping falls back silently to a plain file; reading ahead into memory
  // (mirroring) is not built, so its bit is always cleared.
  s->mode &= ~FILE_MIRRORED;
  if ((mode & FILE_MAPPED) && !s->replacer) {
    const bool writable = write;
    const bool shared = read && write;
    s->view = plat::file_map(fd, static_cast<size_t>(s->size), writable, shared || !writable);
    if (s->view) {
      s->viewsize = static_cast<size_t>(s->size);
    } else {
      s->mode &= ~FILE_MAPPED;
    }
  } else {
    s->mode &= ~FILE_MAPPED;
  }
  // From here slot_of accepts the handle, so the other fields have to be filled in before this.
  s->fd = fd;
  *handle = ~index;
  return 1;
}

// Returns 0 for a bad handle, and also when the temporary could not take its target's place, so a
// writer has to check the result. The handle is dead in either case.
int32_t closewinfile(int32_t handle) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  int32_t result = 1;
  {
    MutexLock drive(drive_lock(s));
    plat::file_unmap(s->view, s->viewsize);
    if (s->replacer) {
      if (!s->replacer->commit()) result = 0;
      delete s->replacer;
    } else {
      plat::file_close(s->fd);
    }
    MutexLock guard(g_table.lock);
    release_slot(s);
  }
  return result;
}

// ---------------------------------------------------------------- transfers

int32_t readwinfile(int32_t handle, void* buffer, int32_t count) {
  FileSlot* s = slot_of(handle);
  if (!s || !buffer || count <= 0) return 0;
  MutexLock drive(drive_lock(s));
  // The request is cut to what is left: at position 900 of a 1000-byte file, 300 becomes 100. At
  // the end of the file the result is 0, the same as for an error.
  s->position = std::clamp(s->position, 0, s->size);
  count = std::min(count, s->size - s->position);
  if (count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  if (s->view) {
    std::memcpy(out, s->view + s->position, static_cast<size_t>(count));
    s->position += count;
    return count;
  }
  int32_t total = 0;
  while (total < count) {
    // Unmapped reads go in steps of the block size or FILESTEPSIZE, whichever is larger. A failed
    // step makes the whole call return 0, though earlier steps have already moved the position and
    // filled part of the buffer.
    const int32_t want = std::min(step_size(s), count - total);
    const int64_t got = plat::file_pread(s->fd, out + total, static_cast<size_t>(want),
                                         static_cast<uint64_t>(s->position));
    if (got < 0) return 0;
    s->position = std::min(s->position + static_cast<int32_t>(got), s->size);
    total += static_cast<int32_t>(got);
    step_done();
    if (got < want) break;
  }
  return total;
}

int32_t writewinfile(int32_t handle, const void* buffer, int32_t count) {
  FileSlot* s = slot_of(handle);
  if (!s || !buffer || count <= 0) return 0;
  MutexLock drive(drive_lock(s));
  s->position = std::clamp(s->position, 0, s->size);
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (s->view) {
    // A view cannot grow, so the write is cut at its end: 50 bytes at position 980 of 1000 store
    // 20.
    count = std::min(count, static_cast<int32_t>(s->viewsize) - s->position);
    if (count <= 0) return 0;
    std::memcpy(s->view + s->position, in, static_cast<size_t>(count));
    s->position += count;
    return count;
  }
  int32_t total = 0;
  while (total < count) {
    const int32_t want = std::min(step_size(s), count - total);
    int64_t put;
    if (s->replacer) {
      put = s->replacer->write_at(static_cast<uint64_t>(s->position),
                                  std::span<const uint8_t>(in + total, static_cast<size_t>(want)))
                ? want
                : -1;
    } else {
      put = plat::file_pwrite(s->fd, in + total, static_cast<size_t>(want), static_cast<uint64_t>(s->position));
    }
    if (put < 0) {
      // A replaced file that missed a write must not take the old one's place.
      if (s->replacer) s->replacer->mark_failed();
      return 0;
    }
    s->position += static_cast<int32_t>(put);
    // Overwriting old bytes leaves the size alone; only a write past the end raises it.
    s->size = std::max(s->size, s->position);
    total += static_cast<int32_t>(put);
    step_done();
    if (put < want) break;
  }
  return total;
}

// Rounds down to a whole block, then clamps to the file: with 2048-byte blocks, 5000 becomes 4096,
// or 3000 if the file has 3000 bytes. Negative positions become 0. A mapped file gives 0 although
// its position moved; tellwinfile shows where it is.
int32_t seekwinfile(int32_t handle, int32_t position) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  MutexLock drive(drive_lock(s));
  if (s->blocksize > 0 && position > 0) position = position / s->blocksize * s->blocksize;
  s->position = std::clamp(position, 0, s->size);
  return s->view ? 0 : 1;
}

int32_t tellwinfile(int32_t handle) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  MutexLock drive(drive_lock(s));
  return s->position;
}

// The return value speaks only for the free-space query. With a good handle the other outputs are
// filled in even when it is 0, and the open functions below count on that.
int32_t winfileinfo(int32_t handle, uint32_t* mode, int32_t* blocksize, int32_t* size, uint64_t* freebytes) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  MutexLock drive(drive_lock(s));
  if (mode) *mode = s->mode;
  if (blocksize) *blocksize = s->blocksize;
  if (size) *size = s->size;
  uint64_t free = 0;
  const bool ok = plat::file_free_bytes(s->fd, free);
  if (freebytes) *freebytes = ok ? free : 0;
  return ok ? 1 : 0;
}

// Returns with the drive lock held, so transfers by other threads on that drive wait until
// unlockwinfile. The unlock finds the lock through the handle and therefore has to come before
// closewinfile.
int32_t lockwinfile(int32_t handle) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  lockmutex(drive_lock(s));
  return 1;
}

int32_t unlockwinfile(int32_t handle) {
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  unlockmutex(drive_lock(s));
  return 1;
}

// Null for a file that is not mapped. The pointer is good only until closewinfile unmaps the view.
const uint8_t* winfileview(int32_t handle) {
  FileSlot* s = slot_of(handle);
  return s ? s->view : nullptr;
}

// Ends the file at the current position; the argument is only where to go afterwards, with
// seekwinfile's rounding. That seek takes the same drive lock again, so the lock must let its
// owner re-enter. Mapped files are refused.
int32_t setendwinfile(int32_t handle, int32_t position) {
  FileSlot* s = slot_of(handle);
  if (!s || s->view) return 0;
  MutexLock drive(drive_lock(s));
  const bool ok = s->replacer ? s->replacer->truncate(static_cast<uint64_t>(s->position))
                              : plat::file_truncate(s->fd, static_cast<uint64_t>(s->position));
  if (ok) s->size = s->position;
  seekwinfile(handle, position);
  return ok ? 1 : 0;
}

int32_t setmirrormode(int32_t /*handle*/, int32_t /*on*/) {
  // No file is ever mirrored (see cdmirroring).
  return 0;
}

// ---------------------------------------------------------------- engine handles

namespace {

// Opens name as an entry of the current archive: the directory is read into
// the archive's buffer, checked against the archive's size, and the handle is
// left at the entry.
int32_t open_archive_entry(const char* name, uint32_t mode, int32_t* handle, int32_t* offset, int32_t* size) {
  // The current archive is shared by every thread that opens files (the main
  // thread and the asynchronous reader): its state is taken and updated under
  // its lock, but the directory is read outside it, so that no file lock is
  // ever awaited while holding it.
  BigFileLocator& big = bigfilelocator();
  // A private copy, because another thread may switch archives once the lock is dropped.
  char archive[kBigFileNameSize];
  int32_t want = 0;
  BigLocatorFn locator = nullptr;
  {
    std::lock_guard<std::mutex> guard(bigfilemutex());
    if (big.name[0] == '\0' || !big.locator || !big.buf) return 0;
    std::memcpy(archive, big.name, sizeof archive);
    want = big.buflen;
    locator = big.locator;
  }
  int32_t h = 0;
  if (!openwinfile(archive, mode, 0, &h)) return 0;
  int32_t archive_size = 0;
  winfileinfo(h, nullptr, nullptr, &archive_size, nullptr);
  std::vector<uint8_t> dir(static_cast<size_t>(std::max(want, 0)));
  const int32_t got = want > 0 ? readwinfile(h, dir.data(), want) : 0;
  uint32_t entry_offset = 0, entry_size = 0;
  {
    std::lock_guard<std::mutex> guard(bigfilemutex());
    // The bytes read become the recorded length while the archive stays current.
    if (big.buf && std::strcmp(big.name, archive) == 0) {
      if (got > 0) std::memcpy(big.buf, dir.data(), static_cast<size_t>(got));
      big.buflen = got;
    }
    // The lookup uses this call's own copy of the directory, which belongs to h even if the
    // current archive has changed meanwhile.
    BigImage image(dir.data(), static_cast<size_t>(got));
    if (got > 0 && bigdirectoryvalid(image, static_cast<uint64_t>(archive_size))) {
      entry_offset = locator(image, name);
      // The entry's size comes back through shared state, so it is read under the same lock as the
      // locator call.
      entry_size = big.lastentrysize;
    }
  }
  if (entry_offset == 0) {
    closewinfile(h);
    return 0;
  }
  seekwinfile(h, static_cast<int32_t>(entry_offset));
  // seekwinfile may have rounded or clamped the position, so an unmapped handle that is not
  // exactly on the entry is refused. A mapped one is read through its view and needs no exact
  // position.
  if (tellwinfile(h) != static_cast<int32_t>(entry_offset) && !winfileview(h)) {
    closewinfile(h);
    return 0;
  }
  *handle = h;
  *offset = static_cast<int32_t>(entry_offset);
  *size = static_cast<int32_t>(entry_size);
  return 1;
}

}  // namespace

// A plain file is tried first, so it hides an archive entry of the same name. For an entry the
// handle is the archive's own: reads can run on past the entry, so the caller must stop after size
// bytes and count positions from offset. The last argument is ignored, which makes openhandle and
// openhandle0 behave alike.
int32_t openhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* size, int32_t /*report*/) {
  int32_t h = 0, o = 0, n = 0;
  if (handle) *handle = 0;
  if (offset) *offset = 0;
  if (size) *size = 0;
  if (!name) return 0;
  if (openwinfile(name, FILEMODE_READ, 0, &h)) {
    // The size comes with the slot; only the free-space part of the query
    // can fail, and it does not matter here.
    winfileinfo(h, nullptr, nullptr, &n, nullptr);
  } else if (!open_archive_entry(name, FILEMODE_READ, &h, &o, &n)) {
    return 0;
  }
  if (handle) *handle = h;
  if (offset) *offset = o;
  if (size) *size = n;
  return 1;
}
int32_t openhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size) {
  return openhandlea(name, handle, offset, size, 1);
}
int32_t openhandle0(const char* name, int32_t* handle, int32_t* offset, int32_t* size) {
  return openhandlea(name, handle, offset, size, 0);
}

int32_t openwritehandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size) {
  if (offset) *offset = 0;
  if (size) *size = 0;
  int32_t h = 0;
  const int32_t ok = name ? openwinfile(name, FILEMODE_CREATE, 0, &h) : 0;
  if (handle) *handle = h;
  return ok;
}

// The pointer leads to the file's first byte or to the entry inside the mapped archive, and holds
// until the handle is closed. The caller must stay within size, since the archive's view goes on
// after the entry.
const uint8_t* openmaphandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* size,
                              int32_t /*report*/) {
  int32_t h = 0, o = 0, n = 0;
  if (handle) *handle = 0;
  if (offset) *offset = 0;
  if (size) *size = 0;
  if (!name) return nullptr;
  const uint8_t* data = nullptr;
  if (openwinfile(name, FILEMODE_MAPREAD, 0, &h)) {
    winfileinfo(h, nullptr, nullptr, &n, nullptr);
    data = winfileview(h);
  } else if (open_archive_entry(name, FILEMODE_MAPREAD, &h, &o, &n)) {
    data = winfileview(h);
    if (data) data += o;
  } else {
    return nullptr;
  }
  // openwinfile accepts a file it could not map, but here that is a failure. The archive is not
  // tried after a plain file that opened without a view.
  if (!data) {
    closewinfile(h);
    return nullptr;
  }
  if (handle) *handle = h;
  if (offset) *offset = o;
  if (size) *size = n;
  return data;
}
const uint8_t* openmaphandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size) {
  return openmaphandlea(name, handle, offset, size, 1);
}
const uint8_t* openmaphandle0(const char* name, int32_t* handle, int32_t* offset, int32_t* size) {
  return openmaphandlea(name, handle, offset, size, 0);
}

int32_t readhandle(int32_t handle, void* buffer, int32_t count) { return readwinfile(handle, buffer, count); }
int32_t writehandle(int32_t handle, const void* buffer, int32_t count) {
  return writewinfile(handle, buffer, count);
}
// Returns the position reached, which rounding may put before the one asked for. A 0 can be a
// failure, a mapped handle or a real seek to the start.
int32_t seekhandle(int32_t handle, int32_t position) {
  if (!seekwinfile(handle, position)) return 0;
  return tellwinfile(handle);
}
int32_t closehandle(int32_t handle) { return closewinfile(handle); }

// A missing file and an empty one both give 0; fileexistsh tells them apart. Entries of the
// current archive count too.
int32_t filelengtha(const char* name, int32_t report) {
  int32_t h = 0, o = 0, n = 0;
  if (!openhandlea(name, &h, &o, &n, report)) return 0;
  closehandle(h);
  return n;
}
int32_t filelength(const char* name) { return filelengtha(name, 1); }
int32_t filelength0(const char* name) { return filelengtha(name, 0); }

int32_t fileexistsh(const char* name) {
  int32_t h = 0, o = 0, n = 0;
  if (!openhandle0(name, &h, &o, &n)) return 0;
  closehandle(h);
  return 1;
}

// ---------------------------------------------------------------- block handles

int32_t openblockhandlea(const char* name, int32_t* handle, int32_t* position, int32_t* size,
                         int32_t* blocksize, int32_t /*report*/) {
  if (handle) *handle = 0;
  if (position) *position = 0;
  if (size) *size = 0;
  if (blocksize) *blocksize = 0;
  if (!name) return 0;
  // Files on the CD would ask to be read ahead into memory when the switch
  // were on; it stays off and mirroring is not built, so this is a request
  // that openwinfile turns into a plain block file.
  uint32_t mode = FILEMODE_BLOCKREAD;
  int32_t drive = drivenumber(name);
  if (cdmirroring && drive >= 0 && iscdromdrive(drive)) mode = FILEMODE_MIRRORREAD;
  int32_t h = 0;
  // Archives are not searched here, so the position handed back stays 0.
  if (!openwinfile(name, mode, 0, &h)) return 0;
  int32_t n = 0, b = 0;
  winfileinfo(h, nullptr, &b, &n, nullptr);
  if (handle) *handle = h;
  if (size) *size = n;
  if (blocksize) *blocksize = b;
  return 1;
}
int32_t openblockhandle(const char* name, int32_t* handle, int32_t* position, int32_t* size, int32_t* blocksize) {
  return openblockhandlea(name, handle, position, size, blocksize, 1);
}
int32_t openblockhandle0(const char* name, int32_t* handle, int32_t* position, int32_t* size,
                         int32_t* blocksize) {
  return openblockhandlea(name, handle, position, size, blocksize, 0);
}

int32_t readblockhandlea(int32_t handle, void* buffer, int32_t blocks, int32_t /*report*/) {
  uint32_t mode = 0;
  int32_t blocksize = 0;
  FileSlot* s = slot_of(handle);
  if (!s) return 0;
  winfileinfo(handle, &mode, &blocksize, nullptr, nullptr);
  // Tested before multiplying: with 2048-byte blocks the limit is 1048575, as one block more would
  // make 2147483648 and overflow. The read's result is in bytes, not blocks.
  if (blocksize <= 0 || blocks <= 0 || blocks > INT32_MAX / blocksize) return 0;
  return readwinfile(handle, buffer, blocks * blocksize);
}
int32_t readblockhandle(int32_t handle, void* buffer, int32_t blocks) {
  return readblockhandlea(handle, buffer, blocks, 1);
}
int32_t readblockhandle0(int32_t handle, void* buffer, int32_t blocks) {
  return readblockhandlea(handle, buffer, blocks, 0);
}

// The position is a byte offset, not a block number, and is rounded down to the start of its
// block.
int32_t seekblockhandlea(int32_t handle, int32_t position, int32_t /*report*/) {
  if (!seekwinfile(handle, position)) return 0;
  return tellwinfile(handle);
}
int32_t seekblockhandle(int32_t handle, int32_t position) { return seekblockhandlea(handle, position, 1); }
int32_t seekblockhandle0(int32_t handle, int32_t position) { return seekblockhandlea(handle, position, 0); }
int32_t closeblockhandle(int32_t handle) { return closewinfile(handle); }
int32_t blockhandlefile(int32_t /*handle*/) { return 0; }

// ---------------------------------------------------------------- drives and directories

int32_t drivenumber(const char* path) {
  // Goes by spelling alone: c:\x and C:\x both give 2, and a path without letter and colon gives
  // -1. pathdrive asks the platform instead.
  if (!path || !path[0] || path[1] != ':') return -1;
  char c = path[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

int32_t iscdromdrive(int32_t drive) {
  if (drive < 0 || drive > 25) return 0;
  return plat::files_drive_is_cdrom(static_cast<char>('A' + drive)) ? 1 : 0;
}

uint32_t logicaldrives() { return plat::files_drive_mask(); }

char pathdrive(const char* path, char* root) {
  if (root) root[0] = '\0';
  if (!path) return 0;
  char letter = plat::path_drive_letter(path);
  if (letter == 0) {
    // Not under a mapped drive: the letter after the last existing one, as
    // for a network share.
    const uint32_t mask = logicaldrives();
    int32_t last = -1;
    // With drives C and D the mask is 0x0C, last ends at 3 and the letter is E. With no drives
    // last stays -1 and the letter is A.
    for (int32_t i = 0; i < 32; ++i) {
      if (mask & (1u << i)) last = i;
    }
    if (last + 1 >= 32) return 0;
    letter = static_cast<char>('A' + last + 1);
  }
  if (root) {
    root[0] = letter;
    root[1] = ':';
    root[2] = '\\';
    root[3] = '\0';
  }
  return letter;
}

char* pathroot(const char* path, char* root, int32_t capacity) {
  if (!root || capacity <= 0) return root;
  root[0] = '\0';
  if (!path) return root;
  std::string_view p(path);
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  size_t end = 0;
  const bool letter = p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (letter && p[1] == ':') {
    end = (p.size() >= 3 && sep(p[2])) ? 3 : 2;
  } else if (p.size() >= 2 && sep(p[0]) && sep(p[1])) {
    // \\server\share\ : up to and including the separator after the share.
    size_t server_end = 2;
    while (server_end < p.size() && !sep(p[server_end])) ++server_end;
    size_t share_end = server_end + 1;
    while (share_end < p.size() && !sep(p[share_end])) ++share_end;
    // For a bare \\srv, share_end starts at 6 in a path of 5 characters; the minimum brings end
    // back to 5.
    end = std::min(share_end + 1, p.size());
  }
  end = std::min(end, static_cast<size_t>(capacity - 1));
  std::memcpy(root, path, end);
  root[end] = '\0';
  return root;
}

// Returns 1 with the translated host path. If that fails or does not fit, the result is 0 but the
// buffer holds the path as given, cut to fit.
int32_t fullpathname(const char* path, char* buffer, int32_t length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  if (!path) return 0;
  std::string host;
  if (plat::translate_path(path, host) && host.size() < static_cast<size_t>(length)) {
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return 1;
  }
  size_t n = std::min({std::strlen(path), static_cast<size_t>(MAXFILEPATH), static_cast<size_t>(length - 1)});
  std::memcpy(buffer, path, n);
  buffer[n] = '\0';
  return 0;
}

int32_t setdirectory(const char* path) {
  std::string host;
  if (!path || !plat::translate_path(path, host)) return 0;
  std::vector<std::string> probe;
  if (!plat::search_directory(host, "", probe)) return 0;  // must be a readable directory
  return plat::files_set_default_root(host) ? 1 : 0;
}

int32_t getdirectory(char* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  std::string dir = plat::files_default_root();
  // At most 511 characters are returned, even into a larger buffer. A longer path gives 0 and an
  // empty string, not a cut one.
  if (dir.empty() || dir.size() >= static_cast<size_t>(std::min(capacity, 512))) return 0;
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return 1;
}

int32_t currentdirpath(char* buffer, const char* name, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  std::string dir = plat::files_default_root();
  if (dir.empty()) return 0;
  std::string full = dir + "/" + (name ? name : "");
  if (full.size() >= static_cast<size_t>(capacity)) return 0;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return 1;
}

uint64_t freebytes(const char* rootpath) {
  std::string host;
  if (!rootpath || !plat::translate_path(rootpath, host)) return 0;
  uint64_t kb = 0;
  if (!plat::free_space_kb(host, kb)) return 0;
  return kb * 1024u;
}

namespace {

struct FileSearch {
  std::string dirpart;  // the pattern's directory part, as the game spelled it
  std::vector<std::string> names;
  size_t next = 0;
  char found[MAXFILEPATH + 1] = {};
};

// One search serves the whole process, without a lock. A new findfirstfile drops the old search,
// and a returned name lasts only until the next call.
FileSearch g_search;

const char* next_found() {
  while (g_search.next < g_search.names.size()) {
    const std::string full = g_search.dirpart + g_search.names[g_search.next++];
    if (full.size() <= static_cast<size_t>(MAXFILEPATH)) {
      std::memcpy(g_search.found, full.c_str(), full.size() + 1);
      return g_search.found;
    }
  }
  return nullptr;
}

}  // namespace

const char* findfirstfile(const char* pattern) {
  g_search = FileSearch{};
  if (!pattern) return nullptr;
  std::string_view p(pattern);
  const size_t cut = p.find_last_of("\\:/");
  const std::string dirpart(cut == std::string_view::npos ? std::string_view() : p.substr(0, cut + 1));
  const std::string_view wildcard = cut == std::string_view::npos ? p : p.substr(cut + 1);
  std::string host;
  if (!plat::translate_path(dirpart.empty() ? std::string_view(".") : std::string_view(dirpart), host)) {
    return nullptr;
  }
  if (!plat::search_directory(host, wildcard, g_search.names)) return nullptr;
  g_search.dirpart = dirpart;
  return next_found();
}

const char* findnextfile() { return next_found(); }

// ---------------------------------------------------------------- disk-access wait

namespace {

std::atomic<DiskAccessHook> g_diskhook{nullptr};
std::atomic<int32_t> g_granted{0};
std::atomic<EventHandle> g_grantevent{nullptr};

void signal_grant() {
  // The flag goes up before the event, so a thread woken by the event already finds the grant.
  g_granted.store(1);
  if (EventHandle e = g_grantevent.load()) setevent(e);
}

}  // namespace

void setdiskaccesshook(DiskAccessHook hook) {
  g_diskhook.store(hook);
  // Whoever waits for a grant from the removed hook would wait forever.
  if (!hook) signal_grant();
}

int32_t requestdiskaccess(int32_t cost) {
  // The event is made on the first request and then kept. If two threads race here, the loser
  // closes its spare.
  if (!g_grantevent.load()) {
    EventHandle fresh = newevent();
    EventHandle expected = nullptr;
    if (!g_grantevent.compare_exchange_strong(expected, fresh)) closeevent(fresh);
  }
  if (DiskAccessHook hook = g_diskhook.load()) {
    // Cleared before the hook runs, because the hook may grant at once and a later clear would
    // wipe that out.
    g_granted.store(0);
    return hook(cost);
  }
  signal_grant();
  return 1;
}

void grantdiskaccess() { signal_grant(); }

int32_t diskaccessgranted() { return g_granted.load(); }

void waitdiskaccess(int32_t cost) {
  // The wait sleeps in ticks, so it is skipped while the timer has no rate, and also when there is
  // no hook to ask.
  if (!g_diskhook.load() || timerfrequency.load() == 0) return;
  requestdiskaccess(cost);
  waitdiskgrant();
}

void waitdiskgrant() {
  // A removed hook ends the wait as well as a grant does.
  if (on_main_thread()) {
    while (!g_granted.load() && g_diskhook.load()) {
      servicesystemtasks(0);
      sleepticks(1);
    }
    return;
  }
  waitdiskgrantwhile(nullptr, nullptr);
}

int32_t waitdiskgrantwhile(int32_t (*still_wanted)(void* arg), void* arg) {
  // A grant already given wins over still_wanted: the loop is not entered and the result is 1. A 0
  // means the caller gave up first.
  while (!g_granted.load() && g_diskhook.load()) {
    if (still_wanted && !still_wanted(arg)) return 0;
    if (EventHandle e = g_grantevent.load()) {
      // Waits one tick at a time, so a change in still_wanted is noticed even when no event comes.
      waiteventticks(e, 1);
    } else {
      sleepticks(1);
    }
  }
  return 1;
}
