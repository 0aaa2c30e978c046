// The arena's doors: the two penalty-box doors, the bench doors and the
// resurfacer gate (doors 0 to 7; 6 and 7 the gate). The model's door morphs
// follow the stored state.
//
// The bodies are in arenaload.cpp: the state lives in the arena's replayed
// state block, the board model's morph "door%02d" follows it (weight 1
// closed, 0 open), and each call is recorded in the arena's call record
// ("ARENASetDoor n open").
#pragma once

#include <cstdint>

inline constexpr int32_t kArenaDoors = 8;
// The penalty-box door of a side (0 home, 1 away).
constexpr int32_t ARENABoxDoor(int side) { return side ? 1 : 0; }

// Opens (open nonzero) or closes door n; any other n is ignored.
void ARENASetDoor(int32_t n, int32_t open);
// 1 while door n is open, else 0 (0 for any other n).
int32_t ARENADoorOpen(int32_t n);
// Every door closed (the arena reset calls it).
void ARENADoorsResetState();
