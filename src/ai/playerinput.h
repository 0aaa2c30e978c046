// Player input of controlled players: the per-tick entry CTRLPlayerInput
// (declared in ai/ai.h) and the helpers that turn a human's decoded
// controller state (cmapinput, match/matchparts.h) into a player's skating,
// bursts, passes, shots, checks and clears.
//
// Where the state lives (stored blocks only):
//  - per controller slot: the shot hold counter (564), the goalie-switch-done
//    flag (640) and the A hold counter (688), through PCTLShotHold and its
//    neighbours (match/playercontrol.h);
//  - per side: the give-and-go words at 736 (AIGiveAndGoState, ai/carrier.h);
//  - the pass record (direction 20, target object 22, flip target 24/26,
//    pass speed 18, pass kind 28) and the pending bits of 37;
//  - the shot kind (42) and the quick-shot flag (43), ai/carrier.h;
//  - the one-timer request (105), ai/actions.h;
//  - the stick-check-used flag (636, one per possession, cleared by the
//    team AI while the puck is loose and at every puck drop);
//  - the skip request word (923);
//  - the deflection request: the screen play's state and passer (852, 854).
#pragma once

#include <cstdint>

#include "ai/shooting.h"  // the pending-pass and pending-shot bits

struct GameObject;

// Ticks a burst locks out the next one.
inline constexpr int16_t kBurstCooldown = 28;
// A burst in a direction (0-7): only with the cooldown at 0; the speed
// times 1.75, at least half and at most the player's maximum.
void CTRLBurst(GameObject* object, int direction);
// Skating input of a skater (goalies are left alone): heading and approach
// speed from the direction (8 or more: none), the steering target ahead of
// him while he is human-steered this tick, then the hold-position rule.
void CTRLSteer(GameObject* object, int direction);
// A burst of a player without the puck: the pushed direction of a human,
// else his facing's octant; then the steering and the body-check search.
void CTRLBurstFree(GameObject* object);
// The burst the slot's hold record asks for (double tap or button E held);
// 1 when one was run.
int CTRLTryBurst(GameObject* object, int slot);
// The pass or shot request of a carrier: pass direction := the octant of
// his facing, and the pending-pass (bit 2) or pending-shot (bit 3) bit.
void CTRLPassRequest(GameObject* object);
void CTRLShotRequest(GameObject* object);
// A human carrier's pass with button A: waits while A is held without a
// direction, cancels when A is let go before a direction was given, starts
// the give-and-go when A is still held, then dispatches to the receiver in
// the pass direction (a drop pass straight back, a free pass with none).
void CTRLHumanPass(GameObject* passer, int slot);
// A computer goalie's clearing direction: a diagonal octant up the ice,
// stored as the pass direction and returned.
int AIGoalieClearDir(GameObject* goalie);
// A goalie's flip into a point 200 ahead in the pass direction.
void CTRLGoalieClear(GameObject* goalie);
// A goalie holding the puck with a shot pending: B changed clears it,
// otherwise the pushed direction is consumed.
void CTRLGoalieShot(GameObject* goalie);
// The receiver of a pass in the pass direction: a team-mate on the ice
// within an octant of it, nearest the puck (a human passer prefers the
// exact octant); -1 when none. His distance to the puck into *distance.
int CTRLPickReceiver(GameObject* passer, int32_t* distance);
// The octant of a 16-bit angle.
constexpr int FacingOctant(int32_t angle) { return ((static_cast<uint16_t>(angle) + 0x1000) >> 13) & 7; }

// Places the steering target ahead of the player along his input heading,
// far enough that he keeps skating that way until the next tick's input.
void ACTSteerTargetAhead(GameObject* object);
inline constexpr int32_t kSteerAheadDistance = 480;

// The stick-check-used flag (one check per possession for a whole side).
bool CTRLStickCheckUsed();
void CTRLSetStickCheckUsed(bool used);
// The skip request word the second face-off puck state's C press sets.
int CTRLSkipRequest();
// Per-slot A hold ticks past which a held A hands the controller to the
// goalie (manual goalie) and past which a give-and-go's return is due.
inline constexpr int32_t kTakeGoalieHold = 16;
inline constexpr int32_t kGiveAndGoHold = 8;
// Shot hold ticks past which B starts a slap shot.
inline constexpr int32_t kSlapShotHold = 8;
