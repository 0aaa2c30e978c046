#include "shell/dbio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace dbio {

namespace {

int g_failAfter = -1;  // operations left before failures start; -1 never
int g_operations = 0;

// Counts one operation; false when an injected fault is due.
bool step() {
  ++g_operations;
  if (g_failAfter < 0) return true;
  if (g_failAfter == 0) return false;
  --g_failAfter;
  return true;
}

bool equalNoCase(const std::string& a, size_t pos, const std::string& b) {
  if (pos + b.size() > a.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[pos + i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

void syncDirectoryOf(const std::string& hostFile) {
  const std::filesystem::path dir = std::filesystem::path(hostFile).parent_path();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void failAfter(int n) {
  g_failAfter = n;
  g_operations = 0;
}

int operationCount() { return g_operations; }

std::string hostPath(const std::string& gamePath) {
  std::string p = gamePath;
  std::replace(p.begin(), p.end(), '\\', '/');
  // The game names its files in upper case; a file whose name differs only
  // in case is the same file.
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return p;
  std::filesystem::path fp(p);
  const std::string want = fp.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(fp.has_parent_path() ? fp.parent_path() : ".", ec);
  if (ec) return p;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() == want.size() && equalNoCase(name, 0, want)) return entry.path().string();
  }
  return p;
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(const std::string& gamePath, bool write) {
  close();
  if (!step()) return false;
  fd_ = ::open(hostPath(gamePath).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  return fd_ >= 0;
}

bool File::create(const std::string& gamePath) {
  close();
  if (!step()) return false;
  fd_ = ::open(hostPath(gamePath).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool File::readAt(uint64_t pos, void* data, uint64_t size) {
  if (fd_ < 0 || !step()) return false;
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    pos += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

bool File::writeAt(uint64_t pos, const void* data, uint64_t size) {
  if (fd_ < 0 || !step()) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    pos += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

int64_t File::size() {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool File::sync() {
  if (fd_ < 0 || !step()) return false;
  return ::fsync(fd_) == 0;
}

bool File::close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

bool exists(const std::string& gamePath) {
  struct stat st {};
  return ::stat(hostPath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove(const std::string& gamePath) {
  if (!step()) return false;
  return ::unlink(hostPath(gamePath).c_str()) == 0;
}

bool replace(const std::string& from, const std::string& to) {
  if (!step()) return false;
  const std::string dst = hostPath(to);
  if (::rename(hostPath(from).c_str(), dst.c_str()) != 0) return false;
  syncDirectoryOf(dst);
  return true;
}

std::vector<std::string> listMatching(const std::string& gameDir, const std::string& prefix,
                                      const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(hostPath(gameDir), ec);
  if (ec) return names;
  for (const auto& entry : it) {
    std::error_code fec;
    if (!entry.is_regular_file(fec)) continue;
    std::string name = entry.path().filename().string();
    if (name.size() < prefix.size() + suffix.size()) continue;
    if (!equalNoCase(name, 0, prefix) || !equalNoCase(name, name.size() - suffix.size(), suffix))
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dbio
