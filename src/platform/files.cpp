/*
 * Game paths become host paths in two steps: a mutex-guarded table of host directories picks the
 * root, then the remaining components are matched one by one against what is on disk. The lexical
 * check for ".." runs before any disk lookup, so a refused path costs no directory scan. Roots
 * must be configured before anything can be translated; the descriptor calls, directory queries
 * and AtomicWriter take host paths and do not consult the table. Writes share one atomic byte
 * budget and one hook pointer, which lets tests cut them off at a chosen point.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace plat {

namespace {

// lock guards every other field. Each directory is stored in the form normal_dir produces, and an
// empty string means that nothing is configured there.
struct Roots {
  std::mutex lock;
  std::array<std::string, 26> drives;  // host directory per drive letter
  // Bit n belongs to drives[n], so drive D is bit 3.
  uint32_t cdrom_mask = 0;
  std::vector<std::string> extra;      // further roots without a letter
  std::string default_root;
};

Roots& roots() {
  static Roots r;
  return r;
}

// Bytes that may still be written; a negative value means no limit. Atomic because write_allowance
// takes its share without a lock.
std::atomic<int64_t> g_write_budget{-1};
std::atomic<FileChangeHook> g_change_hook{nullptr};
std::atomic<bool> g_fail_directory_sync{false};

// ASCII only and independent of the locale: bytes above 0x7F pass unchanged, so accented letters
// must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Splits on '/' and resolves "." and ".." lexically. False when ".." climbs
// above the first component.
bool split_normal(std::string_view path, std::vector<std::string>& parts) {
  size_t i = 0;
  // The bound is <= so that the last component, or the empty one after a trailing slash, takes the
  // same path; i then becomes size + 1 and the loop ends. "a//b/../c" gives a, c.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    // Components are appended to what parts already holds, so callers pass an empty vector;
    // otherwise ".." could remove entries that were there before.
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return true;
}

// A configured host directory in normal form: absolute, no "." or "..", no
// trailing slash (except the file system root itself).
bool normal_dir(std::string_view host_dir, std::string& out) {
  if (host_dir.empty()) return false;
  std::error_code ec;
  // A relative directory is fixed against the working directory at this moment, so a later chdir
  // does not move the root.
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(std::string(host_dir)), ec);
  if (ec) return false;
  std::vector<std::string> parts;
  if (!split_normal(p.string(), parts)) return false;
  out.clear();
  // Rebuilding from the components gives each directory one spelling: "/srv/./game/" becomes
  // "/srv/game". Duplicate detection in files_add_root relies on that.
  for (const auto& part : parts) out += "/" + part;
  // One character pushed, not a string assigned: GCC 12 at -O3 takes the
  // assignment of a literal here for an overlapping copy (-Wrestrict).
  if (out.empty()) out.push_back('/');
  return true;
}

std::string join(const std::string& dir, std::string_view name) {
  std::string r = dir;
  // The check keeps the root "/" from producing "//name".
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

bool exists_entry(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as an entry even when its target is
  // gone.
  return ::lstat(path.c_str(), &st) == 0;
}

// Name of the entry of dir that equals name without regard to case: the exact
// spelling when it exists, else the lowest such name in byte order (so that
// the choice does not depend on directory order). False when none exists.
bool find_case_insensitive(const std::string& dir, std::string_view name, std::string& found) {
  // Trying the exact spelling first avoids reading the directory in the common case.
  if (exists_entry(join(dir, name))) {
    found = name;
    return true;
  }
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be read counts as having no match, and resolve_case then keeps the
  // given spelling.
  if (!d) return false;
  bool any = false;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    // Looking for "save.dat" among "Save.dat" and "SAVE.DAT" picks "SAVE.DAT", since 'A' (65)
    // sorts before 'a' (97).
    if (iequal(entry, name) && (!any || entry < std::string_view(found))) {
      found = entry;
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

// A trailing dot means "no extension", as the game's paths were written for
// DOS file names: "PCCROWDD." names the file PCCROWDD. Only the components
// below a root are touched.
void drop_trailing_dots(std::vector<std::string>& parts) {
  for (std::string& part : parts) {
    const size_t keep = part.find_last_not_of('.');
    // "A.." becomes "A". A component made of dots alone, such as "...", stays as it is, because
    // cutting it would leave an empty name.
    if (keep != std::string::npos) part.resize(keep + 1);
  }
}

// Appends the components to root, matching each existing one without regard
// to case; from the first component that does not exist on, the rest are
// appended as spelled.
std::string resolve_case(const std::string& root, const std::vector<std::string>& parts) {
  std::string cur = root;
  bool walking = true;
  for (const auto& part : parts) {
    std::string found;
    if (walking && find_case_insensitive(cur, part, found)) {
      cur = join(cur, found);
    } else {
      // Nothing can exist below a missing component, so the lookups stop for good. With only "DB"
      // on disk under /g, the components db, NEW, x give /g/DB/NEW/x.
      walking = false;
      cur = join(cur, part);
    }
  }
  return cur;
}

// Whether host components start with the root's components.
bool under_root(const std::vector<std::string>& parts, const std::string& root, size_t& depth) {
  std::vector<std::string> rparts;
  if (!split_normal(root, rparts)) return false;
  if (rparts.size() > parts.size()) return false;
  for (size_t i = 0; i < rparts.size(); ++i) {
    // Whole components are compared, so /srv/game does not hold /srv/game2. Letter case counts
    // here, unlike below a root.
    if (rparts[i] != parts[i]) return false;
  }
  depth = rparts.size();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- roots

void files_reset() {
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto& d : r.drives) d.clear();
  r.cdrom_mask = 0;
  r.extra.clear();
  r.default_root.clear();
}

bool files_map_drive(char letter, std::string_view host_dir, bool cdrom) {
  char up = ascii_upper(letter);
  if (up < 'A' || up > 'Z') return false;
  std::string dir;
  // Normalised before the lock is taken and before anything is stored, so a refused directory
  // leaves the earlier mapping in place.
  if (!normal_dir(host_dir, dir)) return false;
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  r.drives[static_cast<size_t>(up - 'A')] = dir;
  const uint32_t bit = 1u << (up - 'A');
  // Mapping a letter again without cdrom also clears its old CD mark.
  r.cdrom_mask = cdrom ? (r.cdrom_mask | bit) : (r.cdrom_mask & ~bit);
  return true;
}

bool files_drive_is_cdrom(char letter) {
  char up = ascii_upper(letter);
  if (up < 'A' || up > 'Z') return false;
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  return (r.cdrom_mask >> (up - 'A')) & 1u;
}

std::string files_default_root() {
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  return r.default_root;
}

bool files_add_root(std::string_view host_dir) {
  std::string dir;
  if (!normal_dir(host_dir, dir)) return false;
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  // Adding a root a second time changes nothing and still succeeds.
  if (std::find(r.extra.begin(), r.extra.end(), dir) == r.extra.end()) r.extra.push_back(dir);
  return true;
}

bool files_set_default_root(std::string_view host_dir) {
  std::string dir;
  if (!normal_dir(host_dir, dir)) return false;
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  r.default_root = dir;
  return true;
}

bool files_use_install(std::string_view game_dir, std::string_view cd_dir) {
  files_reset();
  // The chain stops at the first failure and nothing is rolled back: if cd_dir is refused, drive C
  // stays mapped and the default root stays empty.
  return files_map_drive('C', game_dir) && files_map_drive('D', cd_dir, true) && files_set_default_root(game_dir);
}

std::string files_drive_root(char letter) {
  char up = ascii_upper(letter);
  if (up < 'A' || up > 'Z') return {};
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  return r.drives[static_cast<size_t>(up - 'A')];
}

uint32_t files_drive_mask() {
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  uint32_t mask = 0;
  for (size_t i = 0; i < r.drives.size(); ++i) {
    // With only C and D mapped the mask is 4 + 8 = 12.
    if (!r.drives[i].empty()) mask |= 1u << i;
  }
  return mask;
}

// ---------------------------------------------------------------- paths

bool translate_path(std::string_view game_path, std::string& host_path) {
  if (game_path.empty()) return false;
  std::string p(game_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  // The system calls take C strings and would stop at an embedded NUL, thus acting on a shorter
  // path than the one checked here.
  if (p.find('\0') != std::string::npos) return false;
  // Network paths ("\\server\share") name no configured root.
  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') return false;

  std::string root;
  std::string_view rest;
  std::vector<std::string> parts;
  {
    Roots& r = roots();
    std::lock_guard<std::mutex> g(r.lock);
    // A one-character path gives 0, which fails the letter test below before p[1] is read.
    char up = p.size() >= 2 ? ascii_upper(p[0]) : 0;
    if (up >= 'A' && up <= 'Z' && p[1] == ':') {
      root = r.drives[static_cast<size_t>(up - 'A')];
      if (root.empty()) return false;
      // "C:DB" and "C:\DB" mean the same: the leading separator only yields an empty component,
      // which split_normal drops. There is no current directory per drive.
      rest = std::string_view(p).substr(2);
    } else if (p[0] == '/') {
      // An absolute host path: accepted only inside a root (the deepest one
      // that holds it, so that its own lookup rules start there).
      std::vector<std::string> all;
      // ".." is resolved before the roots are compared, so "/srv/game/../other" is judged as
      // /srv/other.
      if (!split_normal(p, all)) return false;
      size_t best = 0;
      bool found = false;
      auto consider = [&](const std::string& candidate) {
        size_t depth = 0;
        // found is tested besides the depth because the root "/" has depth 0 and could not win by
        // depth > best alone.
        if (!candidate.empty() && under_root(all, candidate, depth) && (!found || depth > best)) {
          best = depth;
          root = candidate;
          found = true;
        }
      };
      for (const auto& d : r.drives) consider(d);
      for (const auto& d : r.extra) consider(d);
      consider(r.default_root);
      if (!found) return false;
      // For /srv/game/db/x with roots /srv and /srv/game, best is 2 and the parts are db, x.
      parts.assign(all.begin() + static_cast<std::ptrdiff_t>(best), all.end());
      drop_trailing_dots(parts);
      host_path = resolve_case(root, parts);
      return true;
    } else {
      root = r.default_root;
      if (root.empty()) return false;
      rest = p;
    }
  }
  // root is a copy and the lock is released by now, so this branch does its directory lookups
  // without holding up other threads.
  if (!split_normal(rest, parts)) return false;
  drop_trailing_dots(parts);
  host_path = resolve_case(root, parts);
  return true;
}

char path_drive_letter(std::string_view game_path) {
  if (game_path.size() >= 2 && game_path[1] == ':') {
    char up = ascii_upper(game_path[0]);
    // The prefix alone decides, so the letter of an unmapped drive is returned too.
    if (up >= 'A' && up <= 'Z') return up;
  }
  std::string host;
  // translate_path takes the lock itself, so it has to finish before the lock below is taken.
  if (!translate_path(game_path, host)) return 0;
  std::vector<std::string> all;
  if (!split_normal(host, all)) return 0;
  Roots& r = roots();
  std::lock_guard<std::mutex> g(r.lock);
  char best_letter = 0;
  size_t best = 0;
  for (size_t i = 0; i < r.drives.size(); ++i) {
    size_t depth = 0;
    // Testing best_letter lets a drive mapped to "/" (depth 0) win. When two drives share a
    // directory, the lower letter is kept.
    if (!r.drives[i].empty() && under_root(all, r.drives[i], depth) && (best_letter == 0 || depth > best)) {
      best = depth;
      best_letter = static_cast<char>('A' + i);
    }
  }
  return best_letter;
}

// ---------------------------------------------------------------- queries

bool free_space_kb(std::string_view host_path, uint64_t& kb) {
  struct statvfs st;
  if (::statvfs(std::string(host_path).c_str(), &st) != 0) return false;
  // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4000 KB. The product is formed in 64 bits before the division.
  kb = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize) / 1024u;
  return true;
}

// The whole name has to match. For "*.dbf" and "a.b.dbf", the star first takes nothing, then grows
// past "a" and "a.b" until ".dbf" fits. "*.*" requires a dot, so it does not match "README".
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Iterative matcher with one back-track point for the latest '*'.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // On a mismatch the latest star takes one more character and the rest of the pattern starts
      // again. Earlier stars need no retry, because the latest one can absorb whatever they could
      // have.
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool search_directory(std::string_view host_dir, std::string_view pattern,
                      std::vector<std::string>& names, bool with_dirs) {
  std::string dir(host_dir);
  if (dir.empty()) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> found;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (!wildcard_match(pattern, entry)) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is listed, while a dangling link or an entry
    // that has just vanished is skipped.
    if (::stat(join(dir, entry).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || (with_dirs && S_ISDIR(st.st_mode))) found.emplace_back(entry);
  }
  ::closedir(d);
  // readdir promises no order; sorting by bytes makes the result repeatable.
  std::sort(found.begin(), found.end());
  // The caller's list is replaced on success and left alone on the failures above.
  names = std::move(found);
  return true;
}

// ---------------------------------------------------------------- open files

namespace {

// How many of count bytes the write-failure seam lets through.
size_t write_allowance(size_t count) {
  int64_t budget = g_write_budget.load();
  while (budget >= 0) {
    size_t allowed = std::min<size_t>(count, static_cast<size_t>(budget));
    // A failed exchange reloads budget, so the share is worked out again and concurrent writers
    // cannot spend the same bytes. With a budget of 100, two requests for 64 get 64 and 36, and
    // the next gets 0.
    if (g_write_budget.compare_exchange_weak(budget, budget - static_cast<int64_t>(allowed))) return allowed;
  }
  return count;
}

}  // namespace

void files_fail_writes_after(int64_t bytes) { g_write_budget.store(bytes); }

void files_set_change_hook(FileChangeHook hook) { g_change_hook.store(hook); }

void files_change_point() {
  // The pointer is read once, so a hook cleared by another thread between test and call cannot
  // lead to a null call.
  if (FileChangeHook hook = g_change_hook.load()) hook();
}

void files_fail_directory_sync(bool fail) { g_fail_directory_sync.store(fail); }

bool sync_parent_directory(std::string_view host_path) {
  const std::string path(host_path);
  const size_t slash = path.rfind('/');
  // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // Runs ahead of the failure seam, so a sync that is made to fail still counts as a change point.
  files_change_point();
  if (g_fail_directory_sync.load()) return false;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

int file_open(std::string_view host_path, bool read, bool write, FileDisposition disposition) {
  int flags = O_CLOEXEC;
  flags |= (read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case FileDisposition::open_existing:
      break;
    case FileDisposition::create_new:
      flags |= O_CREAT | O_EXCL;
      break;
    case FileDisposition::create_always:
      flags |= O_CREAT | O_TRUNC;
      break;
    case FileDisposition::truncate_existing:
      flags |= O_TRUNC;
      break;
  }
  std::string path(host_path);
  int fd;
  do {
    // The mode matters only when O_CREAT creates the file, and the process umask reduces it
    // further.
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Directories open read-only on this platform; they are no files.
  struct stat st;
  // The check uses the open descriptor, so it concerns the very object that was opened, even if
  // the path is changed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void file_close(int fd) {
  // Accepts the -1 of a failed file_open.
  if (fd >= 0) ::close(fd);
}

int64_t file_pread(int fd, void* buffer, size_t count, uint64_t position) {
  for (;;) {
    // pread leaves the descriptor's own offset alone, so reads at different positions do not
    // disturb each other.
    ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(position));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

int64_t file_pwrite(int fd, const void* buffer, size_t count, uint64_t position) {
  size_t allowed = write_allowance(count);
  // An exhausted budget looks like a full disk, errno included. A count of 0 is no failure and
  // goes on to the loop.
  if (allowed == 0 && count > 0) {
    errno = ENOSPC;
    return -1;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  do {
    files_change_point();
    // 150000 bytes go out as 65536, 65536 and 18928.
    const size_t piece = std::min(allowed - done, kWritePiece);
    ssize_t n = ::pwrite(fd, bytes + done, piece, static_cast<off_t>(position + done));
    if (n < 0) {
      // In a do-while, continue jumps to the condition; done has not changed, so the same piece is
      // tried again.
      if (errno == EINTR) continue;
      // After partial progress the count is returned instead of the error; a caller that goes on
      // with the rest meets the error then.
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < piece) break;
  } while (done < allowed);
  return static_cast<int64_t>(done);
}

bool file_size(int fd, uint64_t& size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Growing a file this way fills the new part with zeros.
bool file_truncate(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool file_free_bytes(int fd, uint64_t& bytes) {
  struct statvfs st;
  if (::fstatvfs(fd, &st) != 0) return false;
  bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
  return true;
}

uint8_t* file_map(int fd, size_t size, bool writable, bool shared) {
  // mmap rejects a length of zero.
  if (size == 0) return nullptr;
  int prot = PROT_READ | (writable ? PROT_WRITE : 0);
  void* view = ::mmap(nullptr, size, prot, shared ? MAP_SHARED : MAP_PRIVATE, fd, 0);
  // mmap reports failure with MAP_FAILED, which is not null, so it is converted for callers that
  // test the pointer.
  return view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
}

void file_unmap(uint8_t* view, size_t size) {
  if (view) ::munmap(view, size);
}

// ---------------------------------------------------------------- atomic replace

AtomicWriter::~AtomicWriter() { discard(); }

bool AtomicWriter::open(std::string_view host_path) {
  // Reusing a writer drops the temporary of an earlier, uncommitted round.
  discard();
  failed_ = false;
  replaced_ = false;
  if (host_path.empty() || host_path.back() == '/') return false;
  target_ = std::string(host_path);
  // The temporary must share the target's directory because rename cannot cross file systems.
  temp_ = target_ + ".tmpXXXXXX";
  // mkstemp writes the chosen name over the X characters in temp_ itself, which is why it gets the
  // writable buffer.
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) {
    temp_.clear();
    return false;
  }
  // The new file keeps the permissions of the one it replaces (the game
  // checks the owner-write bit of its databases).
  struct stat st;
  mode_t mode = (::stat(target_.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  // mkstemp creates the file for its owner alone, so the mode has to be set. If that fails, open
  // still returns true, but each later write and the commit refuse.
  if (::fchmod(fd_, mode) != 0) failed_ = true;
  return true;
}

bool AtomicWriter::write(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || failed_) return false;
  // The whole share is taken up front. If it is short, the allowed part is still written before
  // the writer fails, as on a disk that fills up.
  size_t allowed = write_allowance(bytes.size());
  size_t done = 0;
  while (done < allowed) {
    files_change_point();
    ssize_t n = ::write(fd_, bytes.data() + done, std::min(allowed - done, kWritePiece));
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    // Trying again after a zero-byte write could loop forever; leaving the loop lets the length
    // test below mark the failure.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done != bytes.size()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool AtomicWriter::write(std::string_view text) {
  return write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool AtomicWriter::write_at(uint64_t position, std::span<const uint8_t> bytes) {
  if (fd_ < 0 || failed_) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // file_pwrite draws on the write budget itself, so no share is taken here. It also leaves the
    // append offset alone, so a later write() continues where the last one ended.
    int64_t n = file_pwrite(fd_, bytes.data() + done, bytes.size() - done, position + done);
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AtomicWriter::truncate(uint64_t size) {
  if (fd_ < 0 || failed_) return false;
  // The append offset does not move: after shrinking below it, the next write() leaves a gap of
  // zeros.
  if (!file_truncate(fd_, size)) failed_ = true;
  return !failed_;
}

bool AtomicWriter::commit() {
  if (fd_ < 0) return false;
  files_change_point();
  // The data must be on disk before the rename; otherwise a power cut could leave the target's
  // name on an incomplete file.
  if (failed_ || ::fsync(fd_) != 0) {
    discard();
    return false;
  }
  int fd = fd_;
  // Cleared before close, so that neither discard nor the destructor closes the same number again.
  fd_ = -1;
  const bool closed = ::close(fd) == 0;
  if (closed) files_change_point();
  // close can still report a late write error, so the target is replaced only after it succeeds.
  if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  // The temporary's name no longer exists; clearing it keeps discard from unlinking that path
  // later.
  temp_.clear();
  replaced_ = true;
  // The rename itself is durable only once the directory is synced; a
  // failure there is reported, although the new file is in place.
  return sync_parent_directory(target_);
}

// May be called repeatedly. failed_ and replaced_ keep their values, so the outcome can still be
// read afterwards.
void AtomicWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

// Must not run while a writer for the same path is open, since its live temporary matches the
// pattern as well.
void remove_stale_temporaries(std::string_view host_path) {
  const std::string path(host_path);
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  // Names are collected first and unlinked after the scan, so the directory does not change while
  // it is being read.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    // mkstemp's six characters follow the prefix exactly.
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      stale.emplace_back(dir + "/" + std::string(name));
  }
  ::closedir(d);
  for (const std::string& p : stale) {
    files_change_point();
    ::unlink(p.c_str());
  }
}

bool replace_file(std::string_view host_path, std::span<const uint8_t> bytes) {
  AtomicWriter w;
  // If a step fails, the destructor of w removes the temporary. False can also mean that only the
  // directory sync failed and the new bytes are already in place.
  return w.open(host_path) && w.write(bytes) && w.commit();
}

}  // namespace plat
