// Crash harness: a child process performs one write path of the game and is
// killed for real with SIGKILL at a chosen point; a fresh start then checks
// that the stored files load and hold exactly the old content or the new,
// and that no temporary file is left behind.
//
// Kill points are change points of the platform file layer (every piece of a
// write, fsync, rename, unlink): the child counts them through the layer's
// change hook and kills itself at the n-th, so a trial is the same on a
// fast or a busy machine. The points are drawn from a seeded generator. A
// delay mode instead kills the child after a random time from the parent,
// for long runs by hand (scripts/crash.sh); it is never part of ctest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace crash {

struct WritePath {
  std::string name;
  // Parent, once: writes the files as they are before the write into dir.
  std::function<void(const std::filesystem::path& dir)> prepare;
  // Child: starts what the write needs on the files in dir. False when it
  // cannot (the trial then fails).
  std::function<bool(const std::filesystem::path& dir)> setup;
  // Child: the write itself; true when it reported success.
  std::function<bool()> write;
  // Parent: a fresh start on dir; what a user would find (the content in
  // a comparable form), or nothing when the files do not load.
  std::function<std::optional<std::string>(const std::filesystem::path& dir)> observe;
};

enum class Mode { kill_hook, delay };

struct Report {
  int trials = 0;
  int killed = 0;      // children that died by SIGKILL
  int finished = 0;    // children that finished their write first
  int sawOld = 0;
  int sawNew = 0;
  int points = 0;      // change points of one whole write
  std::vector<std::string> problems;  // torn or lost files, leftovers, failed children
};

// Runs 'trials' killed writes of a path in a scratch directory.
Report run(const WritePath& path, int trials, uint32_t seed, Mode mode = Mode::kill_hook);

// Names of leftover temporary files below dir (".tmp" in the name, or the
// database's number-100 file).
std::vector<std::string> leftovers(const std::filesystem::path& dir);

// Trials per path: ZEBOR_CRASH_TRIALS when set, else the given default.
int trialsFromEnvironment(int fallback);
uint32_t seedFromEnvironment(uint32_t fallback);
Mode modeFromEnvironment();

}  // namespace crash
