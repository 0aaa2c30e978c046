/*
 * Keeps a fixed table of operation and argument pairs and runs them, with no input, menu or
 * drawing work. An added pair takes the first empty slot, and it is dropped when it is null,
 * already present or finds no room. UGIRunProcesses copies one slot at a time under the lock,
 * calls it unlocked, and removes the pair when the call returns 0.
 */
#include "gui/ugi.h"
#include "gui/ugi_testseam.h"

#include <array>
#include <mutex>

#include "match/calltrace.h"

namespace {

struct Entry {
  UGIProcess operation = nullptr;
  intptr_t argument = 0;
};

std::mutex listlock;
std::array<Entry, kUGIProcesses> processes{};

}  // namespace

void UGIInit() { UGIClearProcesses(); }

void UGIResetState() { UGIClearProcesses(); }

void UGIAddProcess(UGIProcess operation, intptr_t argument) {
  if (!operation) return;
  std::lock_guard guard(listlock);
  for (const Entry& e : processes)
    if (e.operation == operation && e.argument == argument) return;
  for (Entry& e : processes) {
    if (e.operation) continue;
    e = Entry{operation, argument};
    return;
  }
}

void UGIRemoveProcess(UGIProcess operation, intptr_t argument) {
  std::lock_guard guard(listlock);
  for (Entry& e : processes)
    if (e.operation == operation && e.argument == argument) e = Entry{};
}

void UGIClearProcesses() {
  std::lock_guard guard(listlock);
  processes.fill(Entry{});
}

void UGIRunProcesses() {
  CallTrace("UGIRunProcesses");
  // The walk reads the live table, so a process added to a later slot runs in this same walk,
  // while one placed in an earlier slot waits for the next call.
  for (size_t i = 0; i < processes.size(); ++i) {
    Entry e;
    {
      std::lock_guard guard(listlock);
      e = processes[i];
    }
    // The lock is not held while a process runs: processes add and remove
    // processes.
    if (!e.operation) continue;
    if (e.operation(e.argument) == 0) UGIRemoveProcess(e.operation, e.argument);
  }
}

int UGIProcessCount() {
  std::lock_guard guard(listlock);
  int n = 0;
  for (const Entry& e : processes) n += e.operation ? 1 : 0;
  return n;
}

bool UGIHasProcess(UGIProcess operation, intptr_t argument) {
  std::lock_guard guard(listlock);
  for (const Entry& e : processes)
    if (e.operation == operation && e.argument == argument) return true;
  return false;
}
