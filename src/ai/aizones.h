// The rink frame every positional rule works in, and the small readings of
// the match they share: mirrored coordinates (a mirrored z grows toward the
// goal the player attacks), the rink-zone bits of each skater, the zone the
// puck is heading for, the players by role and by position, the skater
// counts and the power play.
//
// Rink units, 48 to the foot; x across, z along; goal lines at -4272 and
// +4272, blue lines at -1412 and +1412. A player attacks +z while bit 7 of
// his first flag byte is set.
#pragma once

#include <array>
#include <cstdint>

#include "match/objects.h"

// 1 when the object attacks the +z goal.
inline bool AIAttacksPlus(const GameObject* o) { return (o->flags1 & kObjDefendsMinusZ) != 0; }
// A value in the object's mirrored frame (negated for a player who attacks
// -z); the same call turns a mirrored value back.
inline int32_t AIMirror(const GameObject* o, int32_t v) { return AIAttacksPlus(o) ? v : -v; }
inline float AIMirrorF(const GameObject* o, float v) { return AIAttacksPlus(o) ? v : -v; }
// Whether a side (0 home, 1 away) attacks +z, from its first object.
bool AISideAttacksPlus(int side);

// Rink-zone bits of the zone byte (GameObject::zonebits) and the lateral
// byte (GameObject::lateral).
inline constexpr uint8_t kZoneAttacking = 0x01;
inline constexpr uint8_t kZoneNeutral = 0x02;
inline constexpr uint8_t kZoneOwn = 0x04;
// One depth bit within the zone: own zone 0x40 below -4080, 0x20 to -2132,
// 0x10 to -1412; neutral 0x40 below -932, 0x20 to 932, 0x10 to 1412;
// attacking 0x10 below 2132, 0x20 below 4080, 0x40 beyond.
inline constexpr uint8_t kZoneDepth10 = 0x10;
inline constexpr uint8_t kZoneDepth20 = 0x20;
inline constexpr uint8_t kZoneDepth40 = 0x40;
inline constexpr uint8_t kLateralRight = 0x01;   // mirrored x >= 1020
inline constexpr uint8_t kLateralMiddle = 0x02;
inline constexpr uint8_t kLateralLeft = 0x04;    // mirrored x < -1020

// The zone and lateral bytes for a mirrored position.
uint8_t AIZoneBitsFor(int32_t mirroredx, int32_t mirroredz);
uint8_t AILateralBitsFor(int32_t mirroredx);

// 0 when the puck, 16 ticks ahead, lies in the side's defensive zone, 1 in
// the neutral zone, 2 in its attacking zone.
int AIPuckZone(int side);

// The side's object holding acting position role with a position code of
// 0 or more; the side's object with position code position. Null when none.
GameObject* AIFindByRole(int side, int role);
GameObject* AIFindByPosition(int side, int position);

// A box of x from, x to, z from, z to (bounds included).
struct ZoneBox {
  int32_t x0, x1, z0, z1;
};
bool AIInBox(const GameObject* object, const ZoneBox& box);

// Skaters of a side on the ice (position code above 0), goalies not counted.
int AISkatersOnIce(int side);
// A power play is in force while the two sides' skater counts differ; the
// side with more has it.
bool AIPowerPlayInForce();
bool AIHasPowerPlay(int side);

// The carrier (0-11) when a player holds the puck, else -1: a loose puck
// and one the referee holds count alike.
int AICarrier();
// The side (0, 1) of the player who carries the puck, -1 for none.
int AICarrierSide();
// 1 when the pass under way (pass state not -1) is aimed at a player of
// the side.
bool AIPassToSide(int side);
// "The other team has the puck": an opponent carries it, or it is loose and
// the last pass was not aimed at a team-mate.
bool AIOpponentsHavePuck(int side);
// Leaving for the bench (second flag byte bit 2).
inline bool AILeaving(const GameObject* o) { return (o->flags2 & 0x04) != 0; }
