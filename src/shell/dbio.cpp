/*
 * Turns game paths into host paths and carries out reads, whole-file replacement, removal and
 * renaming on them. Reads go through a File that owns one descriptor; new contents go through an
 * AtomicFile, opened, written and then committed. Most calls first pass a shared gate that counts
 * them and can make them fail on demand; closing, size queries, existence checks and listings
 * bypass it. The gate's counters are plain globals without locking.
 */
#include "shell/dbio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cmn/timer.h"

namespace dbio {

namespace {

int g_failAfter = -1;  // operations left before failures start; -1 never
int g_operations = 0;

// Counts one operation; false when an injected fault is due.
bool step() {
  // Counted before the checks, so refused operations are included in the total.
  ++g_operations;
  if (g_failAfter < 0) return true;
  // The counter stays at 0, so later calls fail too: with failAfter(2), two steps pass and the
  // third and all following fail until a reset.
  if (g_failAfter == 0) return false;
  --g_failAfter;
  return true;
}

bool rootsConfigured() { return !plat::files_default_root().empty() || plat::files_drive_mask() != 0; }

}  // namespace

void failAfter(int n) {
  g_failAfter = n;
  g_operations = 0;
}

int operationCount() { return g_operations; }

std::string hostPath(const std::string& gamePath) {
  if (rootsConfigured()) {
    std::string host;
    return plat::translate_path(gamePath, host) ? host : std::string();
  }
  std::string p = gamePath;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

File::~File() { close(); }

// The source gives up its descriptor, or both destructors would close it.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and lose it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(const std::string& gamePath, bool write) {
  close();
  // Long database work keeps the cooperative system tasks running.
  servicesystemtasks(0);
  if (!step()) return false;
  const std::string host = hostPath(gamePath);
  if (host.empty()) return false;
  fd_ = plat::file_open(host, true, write, plat::FileDisposition::open_existing);
  return fd_ >= 0;
}

bool File::readAt(uint64_t pos, void* data, uint64_t size) {
  if (fd_ < 0 || !step()) return false;
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const int64_t n = plat::file_pread(fd_, p, size, pos);
    // Zero means end of file, so a read past the end fails; the buffer may already be partly
    // filled.
    if (n <= 0) return false;
    p += n;
    pos += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

int64_t File::size() {
  uint64_t s = 0;
  if (fd_ < 0 || !plat::file_size(fd_, s)) return -1;
  return static_cast<int64_t>(s);
}

bool File::close() {
  if (fd_ < 0) return true;
  plat::file_close(fd_);
  fd_ = -1;
  return true;
}

bool AtomicFile::open(const std::string& gamePath) {
  servicesystemtasks(0);
  if (!step()) return false;
  const std::string host = hostPath(gamePath);
  return !host.empty() && writer_.open(host);
}

bool AtomicFile::writeAt(uint64_t pos, const void* data, uint64_t size) {
  if (!step()) {
    // The writer never sees an injected failure, so it has to be told.
    writer_.mark_failed();
    return false;
  }
  return writer_.write_at(pos, std::span<const uint8_t>(static_cast<const uint8_t*>(data), size));
}

bool AtomicFile::commit() {
  if (!step()) {
    writer_.discard();
    return false;
  }
  return writer_.commit();
}

bool exists(const std::string& gamePath) {
  const std::string host = hostPath(gamePath);
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove(const std::string& gamePath) {
  if (!step()) return false;
  const std::string host = hostPath(gamePath);
  if (host.empty()) return false;
  plat::files_change_point();
  return ::unlink(host.c_str()) == 0;
}

bool rename(const std::string& fromGamePath, const std::string& toGamePath) {
  if (!step()) return false;
  const std::string from = hostPath(fromGamePath);
  const std::string to = hostPath(toGamePath);
  struct stat st {};
  // POSIX rename replaces an existing target silently, so the target is looked up first.
  if (from.empty() || to.empty() || ::stat(to.c_str(), &st) == 0) return false;
  plat::files_change_point();
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  return plat::sync_parent_directory(to);
}

std::vector<std::string> listMatching(const std::string& gameDir, const std::string& pattern) {
  std::vector<std::string> names;
  const std::string host = hostPath(gameDir);
  // A failed search gives the same empty list as no match.
  if (host.empty() || !plat::search_directory(host, pattern, names)) names.clear();
  return names;
}

}  // namespace dbio
