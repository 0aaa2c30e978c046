// Stand-in for the replay menu and the replay camera key behind
// arena/replay.h: calls are recorded in the arena's log
// (arena/arena_testseam.h); the menu never opens.
#include <string>

#include "arena/arena_testseam.h"
#include "arena/replay.h"

namespace {
bool replaymenuopen = false;
void note(std::string text) { arenacalls().push_back(std::move(text)); }
}  // namespace

void RPMResetState() { replaymenuopen = false; }
bool RPMIsOpen() { return replaymenuopen; }
int RPMOpen(intptr_t) {
  note("RPMOpen");
  return 0;
}
void RPMRefreshView(int32_t mode) { note("RPMRefreshView " + std::to_string(mode)); }
void RPCameraKey(int32_t key) { note("RPCameraKey " + std::to_string(key)); }
