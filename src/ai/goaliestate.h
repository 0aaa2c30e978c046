// The goalie state of each end, kept in the match state (GoalieState,
// bytes 59-102, 22 bytes an end; match/objects.h lays it out) so that
// replays and saved games restore it. Record 0 is the state of the goalie
// who defends the goal at z = -4272 (end flag set), record 1 the other. The
// code here reads the record as bytes at the offsets below, which the
// asserts tie to the typed record.
//
//   +0  goal-flag byte 0, the goalie-control byte: bit 0 going behind the
//       net for a dump-in (the hurry of the skating), bit 1 the dump-in goes
//       wide (the play-the-puck request), bits 2 and 3 the side he stops it
//       on (stances 1547, 1548), bit 4 near his goal (root motion steers him
//       as a goalie), bit 5 in his crease, bit 6 a controlled goalie outside
//       his allowed area (no braking), bit 7 go out for a loose puck
//   +1  goal-flag byte 1, the look flags of the idle movement; bit 7
//       challenger (comes farther out)
//   +2  goal-flag byte 2, the second control byte: bit 0 zone-entry rolls
//       made, bit 1 arrived behind the net, bit 2 weak (armed: may save
//       against a carried puck), bit 3 recovery allowed (cleared while he
//       is not busy)
//   +3  pending stance (int16, an animation id, 0 none)
//   +5  out-of-net (chase) word (int16)
//   +7  stance timer (int32, animation clock)
//   +11 look timer (int32, animation clock)
//   +15 hand-over time (int32)
//   +19 goalie-objective flags: bit 0 play-the-puck lock
//   +20 the goalie objective's second word (int16; it is only ever cleared,
//       when the objective starts)
// The predicted x of a dump-in (one for both ends) lives in the match
// state's dumpinx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/objects.h"

inline constexpr size_t kGoalieFlags0 = 0;
inline constexpr size_t kGoalieFlags1 = 1;
inline constexpr size_t kGoalieFlags2 = 2;
inline constexpr size_t kGoaliePendingStance = 3;
inline constexpr size_t kGoalieChaseWord = 5;
inline constexpr size_t kGoalieStanceTimer = 7;
inline constexpr size_t kGoalieLookTimer = 11;
inline constexpr size_t kGoalieHandOver = 15;
inline constexpr size_t kGoalieObjFlags = 19;
inline constexpr size_t kGoalieSecondWord = 20;
inline constexpr size_t kGoalieStateUsed = 22;
inline constexpr size_t kGoalieStateBytes = sizeof(GoalieState);
static_assert(kGoalieStateBytes == 22);
static_assert(kGoalieStateUsed <= kGoalieStateBytes);
static_assert(kGoalieSecondWord + 2 == kGoalieStateUsed && kGoalieObjFlags + 1 == kGoalieSecondWord && kGoalieHandOver + 4 == kGoalieObjFlags && kGoalieLookTimer + 4 == kGoalieHandOver &&
              kGoalieStanceTimer + 4 == kGoalieLookTimer && kGoalieChaseWord + 2 == kGoalieStanceTimer &&
              kGoaliePendingStance + 2 == kGoalieChaseWord && kGoalieFlags2 + 1 == kGoaliePendingStance);
static_assert(offsetof(MatchState, goaliestate) == 59 && sizeof(MatchState::goaliestate) == 44);
static_assert(offsetof(GoalieState, flags0) == kGoalieFlags0 && offsetof(GoalieState, flags1) == kGoalieFlags1 &&
              offsetof(GoalieState, flags2) == kGoalieFlags2 && offsetof(GoalieState, pendingstance) == kGoaliePendingStance &&
              offsetof(GoalieState, chaseword) == kGoalieChaseWord &&
              offsetof(GoalieState, stancetimer) == kGoalieStanceTimer &&
              offsetof(GoalieState, looktimer) == kGoalieLookTimer && offsetof(GoalieState, handover) == kGoalieHandOver &&
              offsetof(GoalieState, objflags) == kGoalieObjFlags && offsetof(GoalieState, secondword) == kGoalieSecondWord);

inline constexpr uint8_t kGoalieBehindNet = 0x01;  // goal-flag byte 0
inline constexpr uint8_t kGoalieNearGoal = 0x10;   // goal-flag byte 0
inline constexpr uint8_t kGoalieArrived = 0x02;    // goal-flag byte 2
inline constexpr uint8_t kGoalieHurry = 0x01;      // goal-flag byte 0: hurry
inline constexpr uint8_t kGoaliePlayPuck = 0x02;   // goal-flag byte 0: play the puck (2588)
inline constexpr uint8_t kGoalieStop1547 = 0x04;   // goal-flag byte 0: stop-side stance 1547
inline constexpr uint8_t kGoalieStop1548 = 0x08;   // goal-flag byte 0: stop-side stance 1548
inline constexpr uint8_t kGoalieNoBrake = 0x40;    // goal-flag byte 0
inline constexpr uint8_t kGoalieLooseOut = 0x80;   // goal-flag byte 0: may leave for a loose puck
inline constexpr uint8_t kGoalieChallenge = 0x80;  // goal-flag byte 1 (look flags)
inline constexpr uint8_t kGoalieRecovery = 0x08;   // goal-flag byte 2: recovery allowed
inline constexpr uint8_t kGoalieArmed = 0x04;      // goal-flag byte 2: may save against a carried puck
inline constexpr uint8_t kGoaliePlayPuckLock = 0x01;  // goalie-objective flags
inline constexpr uint8_t kGoalieWide = 0x02;       // goal-flag byte 0: the dump-in goes wide
inline constexpr uint8_t kGoalieInCrease = 0x20;   // goal-flag byte 0
inline constexpr uint8_t kGoalieOutside = 0x40;    // goal-flag byte 0: a controlled goalie outside his area
inline constexpr uint8_t kGoalieRolled = 0x01;     // goal-flag byte 2: zone-entry rolls made
inline constexpr uint8_t kGoalieWeak = kGoalieArmed;  // goal-flag byte 2: the weak roll
// Look flags (goal-flag byte 1) of the idle movement.
inline constexpr uint8_t kLookStickOut = 0x01;
inline constexpr uint8_t kLookStickIn = 0x02;
inline constexpr uint8_t kLookRight = 0x04;
inline constexpr uint8_t kLookLeft = 0x08;
inline constexpr uint8_t kLookCentre = 0x10;
inline constexpr uint8_t kLookFast = 0x20;
inline constexpr uint8_t kLookSlow = 0x40;
inline constexpr uint8_t kLookMoving = 0x7F;
// The motion record's clean-catch flag (flag byte 2): the goalie's catching
// wrist took the puck cleanly.
inline constexpr uint8_t kMotion2CleanCatch = 0x80;

// Little-endian fields of a goalie record.
inline int16_t GKWord(const uint8_t* state, size_t at) {
  return static_cast<int16_t>(state[at] | (state[at + 1] << 8));
}
inline void GKSetWord(uint8_t* state, size_t at, int16_t v) {
  state[at] = static_cast<uint8_t>(v & 0xFF);
  state[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline int32_t GKLong(const uint8_t* state, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(state[at]) | (static_cast<uint32_t>(state[at + 1]) << 8) |
                              (static_cast<uint32_t>(state[at + 2]) << 16) |
                              (static_cast<uint32_t>(state[at + 3]) << 24));
}
inline void GKSetLong(uint8_t* state, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) state[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

// The record of the end an object defends (by its end flag).
inline int GKEndOf(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) ? 0 : 1; }
inline uint8_t* GKStateOf(const GameObject& o) {
  return reinterpret_cast<uint8_t*>(&matchstate.goaliestate[GKEndOf(o)]);
}
// The objective's second word of the end he defends.
inline int16_t GKSecondWord(const GameObject& o) { return matchstate.goaliestate[GKEndOf(o)].secondword; }
inline void GKSetSecondWord(const GameObject& o, int16_t v) { matchstate.goaliestate[GKEndOf(o)].secondword = v; }
inline uint8_t GKControlByte(const GameObject& o) { return GKStateOf(o)[kGoalieFlags0]; }
inline uint8_t GKSecondControlByte(const GameObject& o) { return GKStateOf(o)[kGoalieFlags2]; }
inline void GKSetControlBits(const GameObject& o, uint8_t bits, bool on) {
  uint8_t& b = GKStateOf(o)[kGoalieFlags0];
  b = static_cast<uint8_t>(on ? (b | bits) : (b & ~bits));
}
