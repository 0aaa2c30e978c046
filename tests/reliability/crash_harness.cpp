/*
 * Runs a write in a forked child, kills the child part way and compares what is left on disk with
 * the content before and after a whole write. run() first makes an unkilled write to learn both
 * contents, the number of change points and the time taken, then draws its kills from those
 * ranges. Parent and child share no memory after the fork, so a pipe carries a ready byte and then
 * the result. Each trial starts from a new copy of the prepared files.
 */
#include "reliability/crash_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/files.h"

namespace crash {

namespace fs = std::filesystem;

namespace {

// The child's count of change points and the point at which it dies.
int64_t g_points = 0;
// Counting starts at 1, so the value 0 matches no point and lets the write run to its end.
int64_t g_killAt = 0;

// SIGKILL cannot be caught, so no destructor, exit handler or stdio flush runs. With g_killAt at
// 3, the first two calls return and the third does not.
void countAndKill() {
  if (++g_points == g_killAt) ::kill(::getpid(), SIGKILL);
}

// What a child tells its parent through a pipe: setup done, then the count
// of change points and whether the write reported success.
struct ChildNews {
  int64_t points = -1;
  int32_t wrote = 0;
};

// A pipe may hand over fewer bytes than asked, hence the loop. End of file also gives false, which
// is how the parent notices that a child died before it reported.
bool readAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Gives up without a word on an error; the parent then finds too few bytes and does not count the
// child as finished.
void writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

enum class Ending { killed, finished, failed };

struct ChildResult {
  // Starts as failed, so that each early return in runChild reports a failure.
  Ending ending = Ending::failed;
  ChildNews news;
  int64_t writeMicros = 0;  // from the end of the child's setup to its exit
};

// Runs the write in a child. killAt > 0: the child dies at that change
// point. delayMicros >= 0: the parent kills it that long after its setup.
ChildResult runChild(const WritePath& path, const fs::path& dir, int64_t killAt, int64_t delayMicros) {
  int fds[2];
  ChildResult result;
  if (::pipe(fds) != 0) return result;
  // The child inherits a copy of the stdio buffers; text still waiting in them could otherwise be
  // printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (!path.setup(dir)) ::_exit(3);
    // Sent after the setup, so that the parent's delay and its time measurement begin with the
    // write.
    const char ready = 'r';
    writeAll(fds[1], &ready, 1);
    // The count starts here and the hook is set after the setup, so files changed by the setup do
    // not shift the numbering of the points.
    g_points = 0;
    g_killAt = killAt;
    plat::files_set_change_hook(countAndKill);
    const bool wrote = path.write();
    plat::files_set_change_hook(nullptr);
    ChildNews news{g_points, wrote ? 1 : 0};
    writeAll(fds[1], &news, sizeof news);
    // No exit handlers: the parent owns the test's state and reports.
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; with it open, a dead child would never show as
  // end of file and the read would hang.
  char ready = 0;
  const bool started = readAll(fds[0], &ready, 1);
  const auto writing = std::chrono::steady_clock::now();
  if (started && delayMicros >= 0) {
    // Splits the delay for nanosleep: 2500000 us become 2 s and 500000 * 1000 ns. The kill may
    // come after the child has exited, but its pid stays taken until waitpid below.
    timespec ts{static_cast<time_t>(delayMicros / 1000000), static_cast<long>(delayMicros % 1000000) * 1000};
    ::nanosleep(&ts, nullptr);
    ::kill(pid, SIGKILL);
  }
  ChildNews news;
  const bool told = started && readAll(fds[0], &news, sizeof news);
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return result;
  result.writeMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - writing).count();
  // The exit status decides, not the attempt to kill: a child that ended before the signal came is
  // finished. Exit code 0 without the full news still counts as failed.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    result.ending = Ending::killed;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && told) {
    result.ending = Ending::finished;
    result.news = news;
  }
  return result;
}

// An error in the removal is ignored, but creating and copying throw, so a trial does not start on
// an incomplete copy.
void copyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

std::string scratchName(const std::string& what) {
  return "zebor_crash_" + std::to_string(::getpid()) + "_" + what;
}

}  // namespace

std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name == "ZEBOR100.DBF")
      names.push_back(e.path().lexically_relative(dir).string());
  }
  return names;
}

// Problems are collected and do not stop the run, except when the write fails even without a kill:
// then there is no new content to compare with, and the report comes back with no trials.
Report run(const WritePath& path, int trials, uint32_t seed, Mode mode) {
  Report report;
  const fs::path base = fs::temp_directory_path() / scratchName(path.name);
  const fs::path before = base / "before";
  const fs::path work = base / "work";
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::create_directories(before);
  path.prepare(before);

  // The old content, and the new one after a write that was not killed.
  copyTree(before, work);
  const std::optional<std::string> oldState = path.observe(work);
  copyTree(before, work);
  // With killAt 0 and a negative delay neither side kills the child.
  const ChildResult whole = runChild(path, work, 0, -1);
  const int64_t micros = whole.writeMicros;
  const std::optional<std::string> newState = path.observe(work);
  if (!oldState || !newState || whole.ending != Ending::finished || !whole.news.wrote ||
      whole.news.points <= 0) {
    report.problems.push_back(path.name + ": the write does not work without a kill");
    fs::remove_all(base, ec);
    return report;
  }
  if (*oldState == *newState) report.problems.push_back(path.name + ": the write changes nothing");
  report.points = static_cast<int>(whole.news.points);

  std::mt19937 rng(seed);
  for (int t = 0; t < trials; ++t) {
    int64_t killAt = 0;
    int64_t delay = -1;
    if (mode == Mode::kill_hook) {
      // The first and the last point always, the rest spread at random.
      killAt = t == 0 ? 1 : t == 1 ? whole.news.points
                                   : std::uniform_int_distribution<int64_t>(1, whole.news.points)(rng);
    } else {
      // The upper limit is the time of the whole write, so some children may finish before their
      // kill.
      delay = std::uniform_int_distribution<int64_t>(0, std::max<int64_t>(micros, 1))(rng);
    }
    copyTree(before, work);
    const ChildResult child = runChild(path, work, killAt, delay);
    ++report.trials;
    const std::string where = path.name + (killAt ? " killed at point " + std::to_string(killAt)
                                                  : " killed after " + std::to_string(delay) + " us");
    if (child.ending == Ending::failed) {
      report.problems.push_back(where + ": the child failed");
      continue;
    }
    if (child.ending == Ending::killed) ++report.killed;
    if (child.ending == Ending::finished) ++report.finished;
    // The fresh start comes before the search for leftovers, so a temporary file that it removes
    // itself is not reported.
    const std::optional<std::string> seen = path.observe(work);
    if (!seen) {
      report.problems.push_back(where + ": the files no longer load");
    } else if (*seen == *newState) {
      ++report.sawNew;
    } else if (*seen == *oldState && child.ending == Ending::killed) {
      // Old content is accepted just from a killed child; one that finished reported its write
      // done and must show the new content.
      ++report.sawOld;
    } else {
      report.problems.push_back(where + ": the content is neither the old nor the new (torn)");
    }
    for (const std::string& name : leftovers(work))
      report.problems.push_back(where + ": left behind " + name);
  }
  fs::remove_all(base, ec);
  return report;
}

// Text that is not a number reads as 0, and like a negative number it gives the fallback.
int trialsFromEnvironment(int fallback) {
  const char* v = std::getenv("ZEBOR_CRASH_TRIALS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// Base 0 takes prefixes: "0x10" is 16 and "010" is 8. Text without a number gives seed 0, not the
// fallback.
uint32_t seedFromEnvironment(uint32_t fallback) {
  const char* v = std::getenv("ZEBOR_CRASH_SEED");
  return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 0)) : fallback;
}

Mode modeFromEnvironment() {
  const char* v = std::getenv("ZEBOR_CRASH_MODE");
  return v && std::string(v) == "delay" ? Mode::delay : Mode::kill_hook;
}

}  // namespace crash
