// Stand-in for the arena model's doors (arena/doors.h): the state is kept
// and every call recorded; no morph is moved.
#include <array>
#include <string>

#include "arena/arena_testseam.h"
#include "arena/doors.h"

namespace {

std::array<uint8_t, kArenaDoors> doorstate{};

}  // namespace

void ARENASetDoor(int32_t n, int32_t open) {
  arenacalls().push_back("ARENASetDoor " + std::to_string(n) + " " + std::to_string(open ? 1 : 0));
  if (n < 0 || n >= kArenaDoors) return;
  doorstate[static_cast<size_t>(n)] = open ? 1 : 0;
}

int32_t ARENADoorOpen(int32_t n) {
  return n >= 0 && n < kArenaDoors ? doorstate[static_cast<size_t>(n)] : 0;
}

void ARENADoorsResetState() { doorstate.fill(0); }
