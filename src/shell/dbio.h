// The league database's file access, kept in one place so that it can be
// moved onto the resource-file table's file wrappers and the platform file
// layer without touching the database logic.
//
// Paths are given in the game's form (backslash separators); they are turned
// into host paths by the platform's file layer. Every operation reports
// success as true.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace dbio {

// Host path of a game path. Once the platform's file roots are configured the
// platform translates (and may refuse: empty result); before that the game
// path is taken as a host path with backslashes turned into slashes.
std::string hostPath(const std::string& gamePath);

// One open file; closed when it goes out of scope.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // An existing file, for reading or for reading and writing. (The database
  // never writes a file in place: new contents go through AtomicFile.)
  bool open(const std::string& gamePath, bool write);
  bool isOpen() const { return fd_ >= 0; }
  // A whole read at an absolute position; a short transfer fails.
  bool readAt(uint64_t pos, void* data, uint64_t size);
  // Size of the file in bytes, -1 on failure.
  int64_t size();
  bool close();

 private:
  int fd_ = -1;
};

// A file written whole beside its target and put in its place in one step
// (written, synced, renamed): a crash leaves the old file or the new one.
class AtomicFile {
 public:
  bool open(const std::string& gamePath);
  bool writeAt(uint64_t pos, const void* data, uint64_t size);
  // Puts the new file in place; false (old file untouched) on any failure.
  bool commit();
  void discard() { writer_.discard(); }
  // The new file took the old one's place (true after a commit that then
  // failed only to make the rename durable).
  bool replaced() const { return writer_.replaced(); }

 private:
  plat::AtomicWriter writer_;
};

bool exists(const std::string& gamePath);
bool remove(const std::string& gamePath);
// Gives a file a new name in the same directory (replacing nothing: false
// when the new name exists), made durable by a sync of the directory; a
// failed sync of the directory is reported as false although the file has
// its new name.
bool rename(const std::string& fromGamePath, const std::string& toGamePath);
// Names (not paths) of the files in a directory matching a wildcard pattern
// ('*', '?'), compared without regard to case, sorted.
std::vector<std::string> listMatching(const std::string& gameDir, const std::string& pattern);

// Fault injection for tests: after 'n' more successful operations (opens,
// reads, writes, syncs, renames, removes) every operation fails until reset
// with -1. Simulates a crash or a full disk at each point of a rewrite.
void failAfter(int n);
// Operations counted since the last failAfter call.
int operationCount();

}  // namespace dbio
