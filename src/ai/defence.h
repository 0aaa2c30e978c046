// Where computer skaters stand while the other team has the puck: the
// defensive positional objectives (3 defd, 4 wingd, 5 centerd, 15 covero,
// 16 coverd, declared in ai/objectives.h), their targets by the team's
// defence and penalty-kill strategies, the clamp that keeps every target on
// the ice and out of the nets, the offside hold, and the facing and look
// rules the positional objectives share.
//
// Every target is computed from scratch on the tick its timer runs out and
// handed to the steering record; the timers and the links live in the
// stored object (see the homes in match/objects.h).
#pragma once

#include <cstdint>

#include "ai/aizones.h"

// Rating bytes the positional objectives reload their timers from.
inline constexpr int kRatingDecision = 3;
inline constexpr int kRatingPositioning = 4;

// Zone boxes of acting positions 1..5 for a team that defends +z.
extern const ZoneBox ZoneBoxTable[6];
// The acting position of the opponent each acting position takes man to
// man (index 1..5).
extern const int8_t ManToManPairs[6];

// The timer reload: the rating, halved at skill 2 for the decision timer.
int32_t AIDecisionReload(const GameObject* object);
int32_t AIPositioningReload(const GameObject* object);

void AIFacePuckCarrier(GameObject* object);  // declared also in ai/aiservices.h
void AIUpdateLook(GameObject* object);
int AIPuckLeftOfFacing(const GameObject* object);

void AIDefenceTarget(GameObject* object);
void AIForwardDefenceTarget(GameObject* object);
void AIClampTarget(GameObject* object);
void AIOffsideHold(const GameObject* object, int32_t* x, int32_t* z);

// Formation helpers: 1 with the point in x, z when the rule applies.
int AIZoneBoxPoint(const GameObject* object, int32_t* x, int32_t* z);
int AIManToManPoint(const GameObject* object, int32_t* x, int32_t* z, int* opponent);
int AIDefenceStrategy2Point(const GameObject* object, int32_t* x, int32_t* z);
int AIPenaltyKill0Point(GameObject* object, int32_t* x, int32_t* z);
int AIPenaltyKill1Point(GameObject* object, int32_t* x, int32_t* z);
int AIPenaltyKill2Point(GameObject* object, int32_t* x, int32_t* z);
// 0 when a man-to-man player must stay with his man rather than chase.
int AIManToManAllowsChase(const GameObject* object, int zonestate);

// The watched object of the steering record (an object 1..11 or none).
void AISetWatched(GameObject* object, int watched);
void AIClearWatched(GameObject* object);
// Drops a cover link on both sides.
void AIDropCoverLinks(GameObject* object);
// The positional handlers' common start: busy, pre-check, dead play,
// person-controlled; on entry both timers zeroed. 1 when the handler goes
// on with its own work.
int AIPositionalStart(GameObject* object);
