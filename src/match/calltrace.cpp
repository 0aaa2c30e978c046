/*
 * Collects call names, with an optional number, as text lines in one shared list that grows only
 * while the switch is on; callers read it through calltrace() and reset switch and list together.
 */
#include "match/calltrace.h"

#include "match/objects.h"

bool calltraceon = false;

namespace {
std::vector<std::string> entries;
}

std::vector<std::string>& calltrace() { return entries; }

void CallTraceResetState() {
  calltraceon = false;
  entries.clear();
}

void CallTrace(std::string_view name) {
  if (calltraceon) entries.emplace_back(name);
}

void CallTrace(std::string_view name, int arg) {
  if (!calltraceon) return;
  std::string s(name);
  s += ' ';
  s += std::to_string(arg);
  entries.push_back(std::move(s));
}

void CallTrace(std::string_view name, const GameObject* object) {
  CallTrace(name, object ? static_cast<int>(object->index) : -1);
}
