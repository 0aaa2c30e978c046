// Shooting: the start of a computer shot (kind, long-shot flag, the
// deflection play that may follow), the shoot objective that times the
// wind-up against the animation's release window (and now and then fakes
// the shot), the wind-up tick human shooters share, the aim slot, the aim
// error, the power and the launch speed, and the breakaway test.
//
// Where the state lives (all of it in stored blocks, so a replay or a saved
// game restored during a wind-up carries on exactly):
//  - the shot-in-progress bit: bit 3 of the match state's pending-action
//    byte (37);
//  - aim slot and power: the pass record's direction (20) and power (18);
//  - shot kind: match state byte 42 (0 wrist, 2 slap);
//  - long-shot flag 244, deflection play 246-252, aim point 254-258;
//  - the wind-up count: the shooter's arrival word (92), +2 a tick;
//  - the fake counter: the shooter's word 100;
//  - the shot requests (two cancel bits, the release request): the
//    shooter's byte 159, written by the shoot objective for a computer
//    shooter and by the player input for a human one.
// The launch itself happens at the release frame of the shot animation
// (ai/actions.h), which reads the speed from the puck's steering record
// and the aim point from the match state.
#pragma once

#include <array>
#include <cstdint>

#include "match/objects.h"

// Rating bytes (0..15) the carrier's decisions read.
inline constexpr int kRatingChecking = 0;
inline constexpr int kRatingPressure = 5;
inline constexpr int kRatingShotChoice = 7;
inline constexpr int kRatingAccuracy = 8;
inline constexpr int kRatingClearing = 9;
inline constexpr int kRatingPower = 10;

// Pending-action bits (match state 37).
inline constexpr uint8_t kPendingPass = 0x04;
inline constexpr uint8_t kPendingShot = 0x08;

// Shot request bits of the shooter's byte 159.
inline constexpr uint8_t kShotCancelRequest = 0x01;  // the shooter fakes: the wind-up is cancelled
inline constexpr uint8_t kShotCancelHeld = 0x02;     // a human shooter let go of the shot
inline constexpr uint8_t kShotReleaseRequest = 0x04;
inline constexpr uint8_t kShotCancelBits = kShotCancelRequest | kShotCancelHeld;

// Shot kinds.
inline constexpr int kShotWrist = 0;
inline constexpr int kShotSlap = 2;

// Aim slots: x offset from the centre of the goal mouth and height.
struct AimSlot {
  int16_t x;
  int16_t height;
};
extern const std::array<AimSlot, 9> AimSlotTable;
// Aim slot by side A (0..2) and height class D (0..3).
extern const std::array<std::array<uint8_t, 4>, 3> AimChoiceTable;

// Stored shot state, read and written by value (the match state is packed).
// The shot kind is AIShotType / AISetShotType (ai/passreception.h).
bool AIShotInProgress();
int16_t AILongShotFlag();
// The fake counter, read and written by value (the object is packed).
inline int16_t AIFakeCounter(const GameObject* shooter) { return shooter->work100; }
inline void AISetFakeCounter(GameObject* shooter, int16_t v) { shooter->work100 = v; }
inline uint8_t& AIShotRequests(GameObject* shooter) { return shooter->unused159; }

// The carrier decides to shoot; nothing while a shot is in progress. Takes
// rand(4) (far only) and rand(12). Objective 17 replaces the top one.
void AIStartShot(GameObject* object);
// A long shot to clear or dump the puck or set up a deflection; rand(12).
void AIStartLongShot(GameObject* object);
// The computer's aim slot (the pass record's direction word).
void AIChooseAimSlot(GameObject* object);
// Aim error, power and launch speed; the animation jumps to its release.
void AIReleaseShot(GameObject* object);
// One wind-up tick: controller -1 for the shoot objective, else the human
// shooter's controller slot.
void AIShotTick(GameObject* object, int controller);
// AIStartWindUp (ai/playerai.h), AIObjShoot (ai/objectives.h) and
// AIBreakawayTest (ai/aiservices.h) are declared where their callers
// look for them.

// The launch speed for a power (after scaling): the base of the shot plus
// the skill's bonus, at most 200.0.
float AIShotLaunchSpeed(int32_t power, bool deflection, int skill);
// The scaled power for a wind-up count.
int16_t AIShotPower(int32_t count, bool deflection, int kind, int powerrating);
