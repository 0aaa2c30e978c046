// A switchable record of the calls a match makes into the services that
// stand in for parts not built yet (and of the steps of the game tick), in
// the order they happen. Tests switch it on to check the order of a tick;
// it is off otherwise, so a whole match costs nothing extra.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct GameObject;

extern bool calltraceon;

// Appends "name" or "name arg" while the trace is on.
void CallTrace(std::string_view name);
void CallTrace(std::string_view name, int arg);
// Appends "name index" with the object's index (-1 for none).
void CallTrace(std::string_view name, const GameObject* object);

std::vector<std::string>& calltrace();
// The trace off and empty.
void CallTraceResetState();
