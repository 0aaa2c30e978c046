/*
 * The first abortmsg call claims the under-way flag, builds one text from the message and the
 * recorded positions, and can break into a debugger. It then shows the box between the lock and
 * unlock hooks and ends the process or hands over to the exit hook. Positions, switches and hooks
 * are plain globals read during that call, so they must be set before it.
 */
#include "cmn/abort.h"

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/msgbox.h"

const char* abortfile = nullptr;
int32_t abortline = 0;
const char* abortcallerfile = nullptr;
int32_t abortcallerline = 0;
int32_t abortshowfile = 1;
int32_t abortdebugger = 0;
AbortLockHook aborthook = nullptr;
AbortUnlockHook abortunlockhook = nullptr;
AbortPreBoxHook abortpreboxhook = nullptr;
AbortExitHook abortexithook = nullptr;

namespace {

std::atomic<bool> g_underway{false};

// Static initialisation runs on the main thread.
const std::thread::id g_main_thread = std::this_thread::get_id();

// Formats in two passes: the first only measures, on a copy because vsnprintf uses up the list it
// is given. The buffer has one extra byte for the terminator, trimmed afterwards. A null format,
// an empty result or a formatting error gives "".
std::string vformat(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), format, args);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  return s;
}

// True when a debugger (any tracer) is attached to this process.
bool debugger_attached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is 10 characters, so "TracerPid:\t1234" parses as 1234 (atoi skips the tab) and 0
    // means no tracer. If the file cannot be opened, the loop never runs and the answer is false.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

}  // namespace

bool abortunderway() { return g_underway.load(); }

void abortreset() { g_underway = false; }

void abortresetall() {
  abortfile = nullptr;
  abortline = 0;
  abortcallerfile = nullptr;
  abortcallerline = 0;
  abortshowfile = 1;
  abortdebugger = 0;
  aborthook = nullptr;
  abortunlockhook = nullptr;
  abortpreboxhook = nullptr;
  abortexithook = nullptr;
  abortreset();
}

void abortmsg(const char* fmt, ...) {
  // exchange sets the flag and returns its old value in one step, so of two threads failing
  // together just one goes on.
  if (g_underway.exchange(true)) return;

  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);

  if (abortshowfile) {
    if (abortfile != nullptr) text += format("FILE %s LINE %d\n", abortfile, abortline);
    if (abortcallerfile != nullptr) {
      text += format("CALLED FROM FILE %s LINE %d\n", abortcallerfile, abortcallerline);
    }
  }

  if (abortdebugger && debugger_attached()) {
    std::fputs(text.c_str(), stderr);
    // Unhandled, SIGTRAP would kill the process before the box appears, hence the tracer check.
    std::raise(SIGTRAP);
  }

  void* lock = aborthook ? aborthook() : nullptr;
  if (abortpreboxhook) abortpreboxhook();
  plat::message_box("Abort message:", text);
  if (lock != nullptr && abortunlockhook) abortunlockhook(lock);

  if (abortexithook) {
    abortexithook(abortexitcode);
    return;
  }
  // _Exit does not flush stdio buffers, so pending output is written out here for both ways of
  // ending.
  std::fflush(nullptr);
  if (std::this_thread::get_id() == g_main_thread) std::exit(abortexitcode);
  std::_Exit(abortexitcode);
}
