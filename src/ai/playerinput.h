// Player input of controlled players: the helpers that turn a human's
// decoded controller state into a player's skating bursts, passes and
// clears. (The per-tick entry, CTRLPlayerInput, is declared in ai/ai.h.)
#pragma once

#include <cstdint>

struct GameObject;

// Ticks a burst locks out the next one.
inline constexpr int16_t kBurstCooldown = 28;
// A burst in a direction (0-7): only with the cooldown at 0; the speed
// times 1.75, at least half and at most the player's maximum.
void CTRLBurst(GameObject* object, int direction);
// The pass or shot request of a carrier: pass direction := the octant of
// his facing, and the pending-pass (bit 2) or pending-shot (bit 3) bit.
void CTRLPassRequest(GameObject* object);
void CTRLShotRequest(GameObject* object);
inline constexpr uint8_t kPendingPass = 0x04;
inline constexpr uint8_t kPendingShot = 0x08;
// A computer goalie's clearing direction: a diagonal octant up the ice,
// stored as the pass direction and returned.
int AIGoalieClearDir(GameObject* goalie);
// The receiver of a pass in the pass direction: a team-mate on the ice
// within an octant of it, nearest the puck (a human passer prefers the
// exact octant); -1 when none. His distance to the puck into *distance.
int CTRLPickReceiver(GameObject* passer, int32_t* distance);
// The octant of a 16-bit angle.
constexpr int FacingOctant(int32_t angle) { return ((static_cast<uint16_t>(angle) + 0x1000) >> 13) & 7; }
