// File layer of the platform: turns the paths the game forms into host paths,
// answers free-space and directory-search queries, and replaces rewritten
// files atomically.
//
// Paths the game forms look like "DB\ZEBOR001.DBF", "C:\ZEBOR\USER\USER.LOG"
// or "gamedata/arena.viv". They are translated against configured roots:
//  - a drive prefix "X:" selects the root mapped to drive X;
//  - an absolute host path is accepted when it lies inside a configured root;
//  - any other path is relative to the default root (never the process's
//    working directory).
// Backslashes and slashes both separate components, "." and ".." are resolved
// lexically, and a path that climbs out of its root, names an unmapped drive
// or lies outside every root is refused. Every component that exists on disk
// is matched without regard to letter case; components that do not exist yet
// keep their spelling (so that a file can be created under that name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- roots

// Forgets every root, drive mapping and the default root.
void files_reset();
// Maps drive letter (either case) to a host directory, which also becomes a
// root; cdrom marks the drive as the game's CD. False for a letter outside
// A..Z or an empty directory.
bool files_map_drive(char letter, std::string_view host_dir, bool cdrom = false);
bool files_drive_is_cdrom(char letter);
// Adds a host directory inside which absolute host paths are accepted.
bool files_add_root(std::string_view host_dir);
// Sets the directory that relative paths are resolved against (also a root).
bool files_set_default_root(std::string_view host_dir);
std::string files_default_root();
// The installed game: drive C and the default root are the game directory,
// drive D (a CD drive) the CD directory. Earlier roots are forgotten. False
// when either directory is empty.
bool files_use_install(std::string_view game_dir, std::string_view cd_dir);
// Host directory of a mapped drive letter; empty when unmapped.
std::string files_drive_root(char letter);
// Bit mask of the mapped drives (bit 0 = A).
uint32_t files_drive_mask();

// ---------------------------------------------------------------- paths

// Translates a game path into a host path. False (out untouched) when the path
// is refused: empty, a drive that is not mapped, a network path, escaping its
// root through "..", or outside every configured root.
bool translate_path(std::string_view game_path, std::string& host_path);

// Drive letter ('A'..'Z') whose root holds the game path: the path's own
// drive prefix, else the mapped drive whose root contains the translated
// path (the longest such root); 0 when none.
char path_drive_letter(std::string_view game_path);

// ---------------------------------------------------------------- queries

// Free space, in KB available to this process, of the file system holding
// the host directory (or file). False when the query fails.
bool free_space_kb(std::string_view host_path, uint64_t& kb);

// Case-insensitive wildcard match: '*' any run of characters, '?' exactly one.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Names (not paths) of the entries of a host directory matching the pattern,
// sorted; plain files only unless with_dirs. False when the directory cannot
// be read.
bool search_directory(std::string_view host_dir, std::string_view pattern,
                      std::vector<std::string>& names, bool with_dirs = false);

// ---------------------------------------------------------------- open files

// Plain descriptors of host files for the engine's file table.
enum class FileDisposition : uint8_t {
  open_existing,      // fail when absent
  create_new,         // fail when present
  create_always,      // create, or empty an existing file
  truncate_existing,  // empty an existing file, fail when absent
};

// Descriptor, or -1.
int file_open(std::string_view host_path, bool read, bool write, FileDisposition disposition);
void file_close(int fd);
// Bytes moved (fewer at end of file), -1 on error. Interrupted calls are
// retried. Writes obey the write-failure seam below.
int64_t file_pread(int fd, void* buffer, size_t count, uint64_t position);
int64_t file_pwrite(int fd, const void* buffer, size_t count, uint64_t position);
// Writes are made in pieces of at most this many bytes (see the change hook).
inline constexpr size_t kWritePiece = 64 * 1024;
bool file_size(int fd, uint64_t& size);
bool file_truncate(int fd, uint64_t size);
bool file_free_bytes(int fd, uint64_t& bytes);
// Maps a whole file into memory: read-only, shared read-write, or private
// copy-on-write. Null when it cannot be mapped (an empty file cannot).
uint8_t* file_map(int fd, size_t size, bool writable, bool shared);
void file_unmap(uint8_t* view, size_t size);

// ---------------------------------------------------------------- atomic replace

// Writes a file through a temporary file in the same directory, which takes
// the place of the old file only once every byte was written and flushed to
// disk. Any failure leaves the old file as it was and removes the temporary.
// Paths are host paths (translate game paths first).
class AtomicWriter {
 public:
  AtomicWriter() = default;
  ~AtomicWriter();  // discards an uncommitted temporary file
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Creates the temporary file beside host_path. False on failure.
  bool open(std::string_view host_path);
  // Appends bytes; false (and the writer is failed) on any short write.
  bool write(std::span<const uint8_t> bytes);
  bool write(std::string_view text);
  // Writes at a byte position of the temporary file (for writers that go
  // back to patch what they wrote).
  bool write_at(uint64_t position, std::span<const uint8_t> bytes);
  bool truncate(uint64_t size);
  // Marks the writer failed: commit will refuse.
  void mark_failed() { failed_ = true; }
  // Flushes, syncs and renames the temporary over the target, then syncs the
  // directory so that the rename survives a power cut. False when anything
  // failed since open (the old file is then untouched) or when the
  // directory sync failed (the new file is in place: replaced() tells).
  bool commit();
  // The temporary took the target's place in the last commit.
  bool replaced() const { return replaced_; }
  // Drops the temporary file without touching the target.
  void discard();

  bool is_open() const { return fd_ >= 0; }
  int native_handle() const { return fd_; }
  bool failed() const { return failed_; }
  const std::string& temp_path() const { return temp_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  bool replaced_ = false;
  std::string target_;
  std::string temp_;
};

// Whole-buffer form of AtomicWriter.
bool replace_file(std::string_view host_path, std::span<const uint8_t> bytes);

// Removes the temporary files that writers of host_path left behind when
// the program was killed before their rename ("NAME.tmpXXXXXX" beside
// it). Called when a file is loaded, so that a kill leaves nothing for long.
void remove_stale_temporaries(std::string_view host_path);

// Test seam: after this many more bytes have been written (by atomic writers
// and file_pwrite), every further write fails as if the disk were full. -1
// turns it off.
void files_fail_writes_after(int64_t bytes);

// Syncs the directory that holds a host path (after a rename in it); false
// when the directory cannot be opened or synced.
bool sync_parent_directory(std::string_view host_path);

// Crash-test seam: the hook runs before every system call that changes a
// stored file through this layer and the database's file access (each
// piece of a write, fsync, rename, unlink, directory sync). A crash test
// counts the calls and kills its own process with SIGKILL at the n-th, a
// real kill at a chosen point. Writes go in pieces of kWritePiece bytes, so
// the hook fires inside a large write as well, where a kill also stops the
// kernel's copy. Null turns it off.
using FileChangeHook = void (*)();
void files_set_change_hook(FileChangeHook hook);
void files_change_point();
// Test seam: every directory sync fails while set.
void files_fail_directory_sync(bool fail);

}  // namespace plat
