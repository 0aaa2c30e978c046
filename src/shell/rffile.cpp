/*
 * Gives callers handle-based file access on top of the platform file layer. A handle is the host
 * descriptor itself, while its position is kept here: reads and writes look the position up,
 * transfer at that offset, then store the advanced position. Paths are translated to host paths
 * before any host call sees them. Directory searches work from one shared state, filled with the
 * matching names by filefindfirst and walked by filefindnext. The mutex guards the position map
 * but not the search state.
 */
#include "shell/rffile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// The read/write position of each open file.
std::mutex g_lock;
// A handle counts as open while it has an entry here, so calls on an unknown or closed handle fail
// before they reach the host.
std::map<int, uint64_t> g_positions;

// The names are gathered once, at the start of the search, and next is the index of the first one
// not yet handed out. Starting a new search discards the old one.
struct Search {
  bool active = false;
  std::string dir;
  std::vector<std::string> names;
  size_t next = 0;
};
Search g_search;

bool host(const char* path, std::string& out) { return path && plat::translate_path(path, out); }

RFFileHandle open_with(const char* path, uint32_t flags, plat::FileDisposition how) {
  std::string h;
  if (!host(path, h)) return RF_NOFILE;
  bool read = flags & 1, write = flags & 2;
  // With neither access bit set the file is opened for reading, so flags 0 or 4 act like 1.
  if (!read && !write) read = true;
  int fd = plat::file_open(h, read, write, how);
  if (fd < 0) return RF_NOFILE;
  std::lock_guard<std::mutex> g(g_lock);
  g_positions[fd] = 0;
  return fd;
}

// Returns false for a handle that is not open, which is how the other calls validate their handle.
// The lock covers the lookup, not the transfer that follows.
bool position_of(RFFileHandle handle, uint64_t& pos) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_positions.find(handle);
  if (it == g_positions.end()) return false;
  pos = it->second;
  return true;
}

void set_position(RFFileHandle handle, uint64_t pos) {
  std::lock_guard<std::mutex> g(g_lock);
  g_positions[handle] = pos;
}

// Returns false when the entry can't be examined, for instance because it vanished after the names
// were gathered; filefindnext then moves on to the next name.
bool fill(const std::string& dir, const std::string& name, FileFindRecord* record) {
  struct stat st;
  std::string full = dir + "/" + name;
  if (::stat(full.c_str(), &st) != 0) return false;
  std::memset(record, 0, sizeof *record);
  std::snprintf(record->name, sizeof record->name, "%s", name.c_str());
  // A name of 14 characters or more doesn't fit with its terminator, so shortname stays empty
  // rather than cut.
  if (name.size() < sizeof record->shortname) std::snprintf(record->shortname, sizeof record->shortname, "%s", name.c_str());
  // The record's size field has 32 bits, so larger files report 0xFFFFFFFF instead of a wrapped
  // value.
  record->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  return true;
}

}  // namespace

RFFileHandle fileopen(const char* path, uint32_t flags) {
  return open_with(path, flags, plat::FileDisposition::open_existing);
}

RFFileHandle filecreate(const char* path, uint32_t flags) {
  return open_with(path, flags, plat::FileDisposition::create_always);
}

int32_t fileclose(RFFileHandle handle) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    // The entry goes before the descriptor is closed. The host may reuse the number at once, and
    // erasing afterwards could remove the position of a newly opened file. It also lets just one
    // of two closes reach the host; the other returns 0.
    if (g_positions.erase(handle) == 0) return 0;
  }
  plat::file_close(handle);
  return 1;
}

int32_t fileread(RFFileHandle handle, void* buffer, int32_t count, int32_t* got) {
  if (got) *got = 0;
  uint64_t pos = 0;
  if (!position_of(handle, pos) || count < 0 || (!buffer && count > 0)) return RF_READERROR;
  int64_t n = plat::file_pread(handle, buffer, static_cast<size_t>(count), pos);
  if (n < 0) return RF_READERROR;
  // Advances by the bytes actually read, so a short read continues where it stopped.
  set_position(handle, pos + static_cast<uint64_t>(n));
  if (got) *got = static_cast<int32_t>(n);
  // With 10 bytes left, a request for 16 gives RF_OK and 10, and the next gives RF_EOF. A request
  // for 0 bytes is RF_OK even at the end.
  return n == 0 && count > 0 ? RF_EOF : RF_OK;
}

int32_t filewrite(RFFileHandle handle, const void* buffer, int32_t count, int32_t* written) {
  if (written) *written = 0;
  uint64_t pos = 0;
  if (!position_of(handle, pos) || count < 0 || (!buffer && count > 0)) return RF_WRITEERROR;
  int64_t n = plat::file_pwrite(handle, buffer, static_cast<size_t>(count), pos);
  if (n < 0) return RF_WRITEERROR;
  set_position(handle, pos + static_cast<uint64_t>(n));
  if (written) *written = static_cast<int32_t>(n);
  // A short write is an error, yet the position has moved and *written tells how much was stored.
  return n == count ? RF_OK : RF_WRITEERROR;
}

int32_t filereadbyte(RFFileHandle handle) {
  uint8_t b = 0;
  int32_t got = 0;
  int32_t r = fileread(handle, &b, 1, &got);
  // RF_EOF (-4) becomes -1 here, distinct from a zero byte, which returns 0, and from RF_READERROR
  // (-2).
  if (r == RF_EOF) return -1;
  if (r != RF_OK || got != 1) return RF_READERROR;
  return b;
}

int32_t fileseek(RFFileHandle handle, int32_t distance, int32_t origin) {
  uint64_t pos = 0, size = 0;
  if (!position_of(handle, pos)) return RF_FAIL;
  int64_t base = 0;
  switch (origin) {
    case 1: base = 0; break;
    case 2: base = static_cast<int64_t>(pos); break;
    case 3:
      if (!plat::file_size(handle, size)) return RF_FAIL;
      base = static_cast<int64_t>(size);
      break;
    default: return RF_FAIL;
  }
  // The sum is made in 64 bits so it can't overflow. In a 100-byte file, origin 3 with distance
  // -10 gives 90. A target before the start fails and leaves the position alone; one past the end
  // is accepted.
  int64_t to = base + distance;
  if (to < 0) return RF_FAIL;
  set_position(handle, static_cast<uint64_t>(to));
  return RF_OK;
}

int32_t filesize(RFFileHandle handle) {
  uint64_t pos = 0, size = 0;
  if (!position_of(handle, pos) || !plat::file_size(handle, size) || size > 0x7FFFFFFF) return -1;
  return static_cast<int32_t>(size);
}

int32_t filedelete(const char* path) {
  std::string h;
  return host(path, h) && ::unlink(h.c_str()) == 0 ? RF_OK : RF_FAIL;
}

int32_t filecopy(const char* source, const char* target, int32_t overwrite) {
  std::string from, to;
  if (!host(source, from) || !host(target, to)) return RF_FAIL;
  struct stat st;
  if (!overwrite && ::stat(to.c_str(), &st) == 0) return RF_FAIL;
  int fd = plat::file_open(from, true, false, plat::FileDisposition::open_existing);
  if (fd < 0) return RF_FAIL;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  // The copy passes through memory in one piece, so files of 1 GiB or more are refused. A failed
  // or short read means the target is never replaced.
  bool ok = plat::file_size(fd, size) && size < (1u << 30);
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = plat::file_pread(fd, bytes.data(), bytes.size(), 0) == static_cast<int64_t>(size);
  }
  plat::file_close(fd);
  return ok && plat::replace_file(to, bytes) ? RF_OK : RF_FAIL;
}

int32_t filemove(const char* source, const char* target, int32_t replace) {
  std::string from, to;
  if (!host(source, from) || !host(target, to)) return RF_FAIL;
  struct stat st;
  if (!replace && ::stat(to.c_str(), &st) == 0) return RF_FAIL;
  // POSIX rename replaces an existing target by itself, hence the check above. It also fails
  // across file systems, which gives RF_FAIL.
  return ::rename(from.c_str(), to.c_str()) == 0 ? RF_OK : RF_FAIL;
}

int32_t filerename(const char* source, const char* target) { return filemove(source, target, 0); }

int32_t filefindfirst(const char* pattern, FileFindRecord* record) {
  // Cleared before the arguments are checked, so a failed start leaves no earlier search running.
  g_search = Search{};
  if (!pattern || !record) return -1;
  std::string p = pattern;
  // "SAVE\\*.DB" splits into "SAVE" and "*.DB". Without a separator the directory is "."; with a
  // leading one the directory part is empty and is looked up as "\\".
  size_t cut = p.find_last_of("\\/");
  std::string dir_part = cut == std::string::npos ? std::string(".") : p.substr(0, cut);
  std::string name_part = cut == std::string::npos ? p : p.substr(cut + 1);
  std::string dir;
  if (!host(dir_part.empty() ? "\\" : dir_part.c_str(), dir)) return -1;
  if (!plat::search_directory(dir, name_part, g_search.names)) return -1;
  g_search.dir = dir;
  g_search.active = true;
  // filefindnext refuses an inactive search, so active must be set before this call fetches the
  // first match.
  return filefindnext(1, record) == 1 ? 1 : -1;
}

int32_t filefindnext(int32_t search, FileFindRecord* record) {
  if (search != 1 || !g_search.active || !record) return -1;
  while (g_search.next < g_search.names.size()) {
    // next advances whether or not fill succeeds, so an unreadable entry is skipped and not
    // retried forever.
    if (fill(g_search.dir, g_search.names[g_search.next++], record)) return 1;
  }
  return -1;
}

void filefindclose(int32_t search) {
  if (search == 1) g_search = Search{};
}
