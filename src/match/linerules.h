// The three line rules: offside, icing and the two-line pass.
//
// Every touch of the puck by a player is reported to RULPuckTouched, which
// records who had the puck last and where, keeps the assist chain of the
// toucher's side and judges a waiting icing, a two-line pass and a flagged
// offside. The puck's per-tick objective runs the three watches after its
// own work, in this order: the icing watch (did the iced puck cross the far
// goal line), the blue-line watch (an attacker already in the zone the
// puck enters makes his side offside) and the two-line watch (who was over
// the red line when the puck crossed it). Each rule has its option bit in
// the rules word; the calls go through RULCallPenalty with the types 4, 5
// and 6 and no severity. Everything judged here is stored match state.
#pragma once

#include <cstdint>

struct GameObject;

// Rink lines along z.
inline constexpr int32_t kBlueLineZ = 1412;
inline constexpr int32_t kGoalLineZ = 4272;
inline constexpr int32_t kPuckRadius = 12;
// Where a player counts as beyond a line: the blue line's zone starts at
// 1455, the red line's at 24 (both skates over the line).
inline constexpr int32_t kBlueZoneZ = 1455;
inline constexpr int32_t kRedZoneZ = 24;

// Icing state bits (match state byte 45).
inline constexpr uint8_t kIcingCrossed = 0x01;
inline constexpr uint8_t kIcingPlusZ = 0x02;
inline constexpr uint8_t kIcingArmed = 0x04;
inline constexpr uint8_t kIcingCalled = 0x80;
// Side flags: keep the assist chain once; the side is offside.
inline constexpr uint8_t kSideKeepChain = 0x08;
inline constexpr uint8_t kSideOffside = 0x10;
// Situation flag bit 7: an attacker is in the zone ahead of the puck.
inline constexpr uint8_t kSitOffsideSignal = 0x80;
// Second flag byte bit 7: over the red line when the puck last crossed it;
// third flag byte bit 7: two lines ahead of the puck.
inline constexpr uint8_t kObjOverRedLine = 0x80;
inline constexpr uint8_t kObjTwoLinesAhead = 0x80;

// 1 when the player (0-11, on the ice) is beyond the line whose zone starts
// at zonez in the direction he attacks.
int RULInZone(const GameObject* player, int32_t zonez);

void RULPuckTouched(GameObject* player);
int RULTwoLinePass(const GameObject* receiver);
int RULOffsideOnTouch(GameObject* player, int previousholder);
int RULOffsideOnGoalieTouch(const GameObject* goalie);
void RULIcingWatch();
void RULBlueLineWatch();
void RULTwoLineWatch();
