// Players on and off the ice: objective 23 "bench" (off for a line change;
// seated, the incoming player takes the object), 22 "eben" (the incoming
// player steps onto the ice), 26 "gamemiscon" (an ejected player leaves),
// 18 "penalty", 19 "dopen" and 20 "epen" (to the penalty box, serving,
// back on the ice); the pre-game row, the box entry and whether a trailing
// side keeps its goalie pulled at a stoppage. The handlers are declared in
// ai/objectives.h, AIAnthemPlace in ai/aiservices.h.
//
// Everything these objectives keep from one tick to the next lives in the
// stored blocks: the box counter in the object's first working value, the
// steps in the flag bytes and the objective stack, the box occupancy in the
// match state, the doors in the arena state.
#pragma once

#include <cstdint>

#include "match/objects.h"

// Rink points of the bench door and the penalty box.
inline constexpr int32_t kAIBenchDoorX = -1896;
inline constexpr float kAIBenchSeatX = -1924.8f;
inline constexpr float kAIBenchStepOutX = -2184.0f;
inline constexpr int32_t kAIBenchFirstTargetX = -1320;
inline constexpr int32_t kAIBoxApproachX = 1746;
inline constexpr int32_t kAIBoxSeatX = 1986;
inline constexpr int32_t kAIBoxLeaveTargetX = 840;
// A penalised player is seated at the latest this many ticks after the call.
inline constexpr int32_t kAIBoxEntryTicks = 400;
// Sound effects of the box door opening and closing.
inline constexpr int32_t kAIDoorOpenEffect = 41;
inline constexpr int32_t kAIDoorCloseEffect = 42;

// Flag bits these objectives use (the object's three flag bytes).
inline constexpr uint8_t kObjFlags1OffIce = 0x04;      // first byte bit 2: off the ice (no puck contact)
inline constexpr uint8_t kObjFlags1Bit4 = 0x10;        // first byte bit 4: the AI's, cleared on stepping on
inline constexpr uint8_t kObjFlags2Leaving = 0x04;     // second byte bit 2: leaving the ice
inline constexpr uint8_t kObjFlags2Penalised = 0x10;   // second byte bit 4: called for a penalty
inline constexpr uint8_t kObjFlags2AwayFromPlay = 0x20;  // second byte bit 5: at the box or in the row
inline constexpr uint8_t kObjFlags3Benched = 0x10;     // third byte bit 4: seated at the bench door
inline constexpr uint8_t kObjFlags3ChangeBits = 0x18;  // third byte bits 3 and 4

// The z of a side's penalty box.
constexpr int32_t AIBoxZ(int side) { return side ? 420 : -410; }

// The bench door as the player's steering target (one rand(5) draw for
// the z), heading toward -x, standing speed; approach as given.
void AIBenchDoorTarget(GameObject* player, float approach);
// The player sits down in his side's penalty box: objective 19, the seat,
// the door, the queue entry (made once).
void AIEnterBox(GameObject* player);
// 1 when a pulled goalie of the side stays off at a stoppage.
int AIKeepGoaliePulled(int side);
// A side's controller slot a player entering the ice may take: the first
// slot of the side bound to nobody, else the slot whose player was sent
// off; -1 when the side has none.
int AIFreeControllerSlot(int side);
