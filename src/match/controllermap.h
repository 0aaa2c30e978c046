// Controller mapping: each tick the controller words of the tick input are
// bound to players (a slot that comes up takes a player of its side, one
// that goes away lets its player go) and, when an object is updated, its
// slot's word is decoded into the input words the player input reads
// (cmapinput, match/matchparts.h). CMAPAssignControllers, CMAPReadController
// and CMAPNearestPlayer are declared with the match's services.
#pragma once

#include <cstdint>

// The held-direction record of a slot (MatchState offset 372, 16 bytes).
struct CtrlHoldRecord {
  int32_t prevdirection;  // 0
  int32_t direction;      // 4  the direction held while the hold is on
  int32_t counter;        // 8
  int32_t state;          // 12 4 while bit 6 or the double-tap bit is set, else 0
};
static_assert(sizeof(CtrlHoldRecord) == 16);
CtrlHoldRecord CMAPHoldRecord(int slot);
void CMAPSetHoldRecord(int slot, const CtrlHoldRecord& record);

// Decoded button codes (one per tick, in this priority).
inline constexpr int32_t kInputBothSelect = 0x40;  // word bits 4 and 5
inline constexpr int32_t kInputB = 0x20;           // bit 5
inline constexpr int32_t kInputA = 0x10;           // bit 4
inline constexpr int32_t kInputD = 0x80;           // bit 7
inline constexpr int32_t kInputE = 0x100;          // bit 6
inline constexpr int32_t kInputButtons = 0x1F0;
inline constexpr int32_t kInputNoDirection = 8;

// A slot's decoded input (direction 0-7 or 8, plus one button code); the
// slot's hold record takes the direction while bit 6 or bit 9 is set.
int32_t CMAPDecode(int slot);
// The controller slot that takes over when a player hands his controller
// on: of the slot's side, the first slot whose player is the last holder
// and whose lock is free, else the side's first slot; -1 when the side has
// no controller or that slot is locked to a position that has a player.
int CMAPNextPlayer(int slot);
// The raw controller word of the current tick input.
uint16_t CMAPControllerWord(int slot);

// The hooks run when a side's human count changes.
void CMAPHumansPresent(int side);
void CMAPHumansGone(int side);

// Position locks: the slot's lock byte (bit 7 away, low bits position + 1,
// 0 none) and the slot + 1 locked to a side's position (0 none).
int CMAPSlotLock(int slot);
int CMAPPositionLock(int side, int position);
