// The computer puck carrier (objective 9) and the pass machinery the
// carrier, the goalie and human passers share: the pass-lane cache, the
// pass choice, the three kinds of pass (to a receiver, a drop pass, into a
// point), the clear and dump targets, the give-and-go, the shot decision,
// the dump for a line change, the delayed offside and the regroup, the
// drive to the net and the power play's time left.
//
// Where the state lives (stored blocks only):
//  - the pass record in the match state: power 18, direction or aim slot
//    20, receiver 22, target point 24/26, pass state 28 (0 to a receiver,
//    2 drop pass, 10 into a point, 99 clear or dump, -1 none), the
//    pending-pass bit of 37; the receiver the pass animation reads is the
//    shot record's receiver byte (880), also where the team AI names a
//    preset receiver;
//  - the give-and-go words at 736 (play state), 744 (return target) and
//    752 (human-started flag), one int32 per side, home first;
//  - the best-pass start index: one per side, byte 195 of the side's
//    record (the match state's bytes at 879 hold the shot record);
//  - the quick-shot flag (byte 43) and the clear's play code (byte 44);
//  - the pass-lane cache in each player's bytes 107-158 (PassLaneCache);
//  - the decision timer (82), the fake counter (100), the driving-the-net
//    bit (bit 0 of the steering record's byte 34).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "match/objects.h"

// The pass-lane cache of a player: per octant around him (0 toward the goal
// he attacks) the distance to the nearest opposing skater in it and that
// skater's index (-1 none, distance kLaneClear); the nearest opponent not
// behind him (octants 6, 7, 0, 1, 2) with his distance and octant.
#pragma pack(push, 1)
struct PassLaneCache {
  int32_t distance[8];   // 107
  int8_t object[8];      // 139
  int32_t frontdistance; // 147
  int8_t frontobject;    // 151
  int8_t frontoctant;    // 152
  uint8_t spare[6];      // 153
};
#pragma pack(pop)
static_assert(sizeof(PassLaneCache) == sizeof(GameObject::passlane));
static_assert(offsetof(PassLaneCache, object) == 32 && offsetof(PassLaneCache, frontdistance) == 40);
static_assert(offsetof(PassLaneCache, frontobject) == 44 && offsetof(PassLaneCache, frontoctant) == 45);
static_assert(offsetof(GameObject, passlane) + offsetof(PassLaneCache, frontdistance) == 147);
inline constexpr int32_t kLaneClear = 0x7FFFFFFF;

// The cache of a player (bytes 107-158 of his object).
PassLaneCache& AIPassLanes(GameObject* player);

// Pass states (match state 28).
inline constexpr int16_t kPassNone = -1;
inline constexpr int16_t kPassToReceiver = 0;
inline constexpr int16_t kPassDrop = 2;
inline constexpr int16_t kPassToPoint = 10;
inline constexpr int16_t kPassClear = 99;
int16_t AIPassState();
void AISetPassState(int16_t state);

// Give-and-go words of a side (0 home, 1 away).
int32_t AIGiveAndGoState(int side);
int32_t AIGiveAndGoTarget(int side);
int32_t AIGiveAndGoHuman(int side);
void AISetGiveAndGo(int side, int32_t state, int32_t target, int32_t human);

// The quick-shot flag a human's shot button sets; the clear's play code
// (0x9000 short pass, 0x9001 / 0x9002 own zone, 0x8000 / 0x8002 neutral
// and attacking zone; 0 none).
bool AIQuickShot();
void AISetQuickShot(bool on);
int32_t AIClearPlayCode();

// The side's best-pass start index (0..5).
int16_t AIBestPassStart(int side);

// Carrying points by position code and the short-pass offsets by octant.
struct RinkPoint {
  int16_t x;
  int16_t z;
};
extern const std::array<RinkPoint, 7> CarryPointTable;
extern const std::array<RinkPoint, 8> PassOffsetTable;

// The team situation of a side the pass choice reads.
struct PassSituation {
  bool o0 = false;  // even strength, offence strategy 0
  bool o2 = false;  // even strength, offence strategy 2
  bool p0 = false;  // power play with six on the ice, strategy 0
  bool p1 = false;
  bool p2 = false;
};
PassSituation AIPassSituation(int side);

// Fills the cache; returns the nearest not-behind distance.
int32_t AIPassLaneDistances(GameObject* player);
int AIOpponentInCone(const GameObject* receiver, const GameObject* opponent, int32_t halfangle);
// 1 when nothing blocks the pass line from the carrier to the candidate.
int AIPassLineClear(const GameObject* carrier, const GameObject* candidate);

int AITryPass(GameObject* carrier);
int AIBestPass(GameObject* carrier);
void AIPassTo(GameObject* passer, GameObject* receiver);
int AIDropPassAllowed(GameObject* passer, GameObject* receiver);
void AIReleasePass(GameObject* passer, GameObject* receiver);
void AIDropPass(GameObject* passer, GameObject* receiver);
void AIClearTarget(GameObject* passer);
void AIPassToPoint(GameObject* passer, int32_t x, int32_t z);
int AIGiveAndGoChance(GameObject* passer, GameObject* receiver);
int AIConsiderShot(GameObject* carrier);
// The range of the shot draw (a shot when rand(range) <= 8), 0 when the
// carrier does not consider a shot from where he is; refreshes his lanes.
int32_t AIShotRange(GameObject* carrier);
int AICarrierLineChange(GameObject* carrier);
void AIDelayedOffsideCheck(GameObject* carrier);
int AIBeyondLine(const GameObject* player, int32_t line);
int AIDelayedOffsideRegroup(GameObject* carrier);
int AIDriveToNet(GameObject* carrier);
// AIPowerPlayTimeLeft is declared in ai/aiservices.h; AIObjPuckC in
// ai/objectives.h.

// The delayed-offside bit (a side flag of the puck's line watch).
bool AIDelayedOffsidePending();
