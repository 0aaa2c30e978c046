// The one door through which the engine's core reports a fatal error.
//
// Reports text (a message already formatted) as recorded at (file, line),
// shows it in an "Abort message:" box and ends the program with a non-zero
// exit code. A second report while one is under way returns at once.
#pragma once

#include <cstdint>

void fatalerror(const char* file, int32_t line, const char* text);

// Called just before the box is shown (the timer empties its tick
// callbacks there so that nothing runs behind the box).
using PreAbortHook = void (*)();
void setpreaborthook(PreAbortHook hook);
PreAbortHook getpreaborthook();

// Tests: the hook receives every report instead of the program ending.
using FatalHook = void (*)(const char* file, int32_t line, const char* text);
void setfatalhook(FatalHook hook);
