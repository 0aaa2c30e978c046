// Fatal errors: abortmsg shows the message with the source position the
// caller recorded and ends the program with a non-zero exit code.
//
// Callers record their position just before the call:
//   abortfile = "inittmr"; abortline = 424;
//   abortmsg("inittimer - FAILED TO INITIALIZE MULTIMEDIA TIMER.\n");
#pragma once

#include <cstdint>

// Source position of the failing check, and of its caller (null: none).
extern const char* abortfile;
extern int32_t abortline;
extern const char* abortcallerfile;
extern int32_t abortcallerline;

// 1 (at load): append the recorded positions to the message.
extern int32_t abortshowfile;
// 0 (at load): 1 passes the message to an attached debugger and breaks into
// it before the box is shown (nothing happens when no debugger is attached).
extern int32_t abortdebugger;

// Hooks, each null until its owner installs it:
// - aborthook: the display's lock hook; hides the main window and returns a
//   lock (or null) that is held while the box is shown;
// - abortunlockhook: leaves the lock aborthook returned, after the box;
// - abortpreboxhook: installed by the tick timer; empties its tick callbacks
//   so that nothing runs on the timer while the box is up.
using AbortLockHook = void* (*)();
using AbortUnlockHook = void (*)(void* lock);
using AbortPreBoxHook = void (*)();
extern AbortLockHook aborthook;
extern AbortUnlockHook abortunlockhook;
extern AbortPreBoxHook abortpreboxhook;

// The exit code of a fatal error.
inline constexpr int32_t abortexitcode = 3;

// Tests: when set, called with the exit code in place of ending the program,
// and abortmsg then returns. The abort stays under way (see abortreset).
using AbortExitHook = void (*)(int32_t code);
extern AbortExitHook abortexithook;

// Fatal error. Formats the message (printf style), appends
// "FILE %s LINE %d\n" (and "CALLED FROM FILE %s LINE %d\n") when
// abortshowfile is set and a position is recorded, shows it in a box titled
// "Abort message:" and ends the program with abortexitcode: through the
// run-time library's exit on the main thread (exit functions run), at once
// on any other thread. A call made while an abort is already under way (from
// a hook, or another thread) returns at once.
[[gnu::format(printf, 1, 2)]] void abortmsg(const char* format, ...);

// True once an abort has begun; it is never cleared except by abortreset.
bool abortunderway();
// Tests: forget a finished abort so that the next one runs again (safe to
// call from the exit hook: nothing else changes).
void abortreset();
// Tests: the whole module back to its state at load: no recorded positions,
// abortshowfile 1, abortdebugger 0, every hook null, no abort under way.
void abortresetall();
