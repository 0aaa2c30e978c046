/*
 * Sends a fatal report either to an installed hook, after which the caller carries on, or through
 * the pre-abort hook and message box to process exit.
 */
#include "cmn/abortseam.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmn/threads.h"
#include "platform/msgbox.h"

namespace {

std::atomic<PreAbortHook> pre_abort{nullptr};
std::atomic<FatalHook> fatal_hook{nullptr};
std::atomic<bool> aborting{false};

}  // namespace

void setpreaborthook(PreAbortHook hook) { pre_abort.store(hook); }
PreAbortHook getpreaborthook() { return pre_abort.load(); }
void setfatalhook(FatalHook hook) { fatal_hook.store(hook); }

void fatalerror(const char* file, int32_t line, const char* text) {
  // Tested before the aborting flag is touched, so a hooked report leaves it clear and later
  // reports still arrive.
  if (FatalHook hook = fatal_hook.load()) {
    hook(file, line, text);
    return;
  }
  // The exchange lets one thread through; a report raised by the pre-abort hook or the box returns
  // here instead of recursing.
  if (aborting.exchange(true)) return;
  std::string message = text != nullptr ? text : "";
  if (file != nullptr) {
    char where[96];
    std::snprintf(where, sizeof where, "FILE %s LINE %d\n", file, static_cast<int>(line));
    message += where;
  }
  if (PreAbortHook hook = pre_abort.load()) hook();
  std::fflush(stdout);
  plat::message_box("Abort message:", message);
  std::fflush(stderr);
  // The main thread leaves through the exit functions (they stop the timer
  // threads); any other thread ends the process at once.
  if (isthread(nullptr) != 0) std::exit(1);
  std::_Exit(1);
}
