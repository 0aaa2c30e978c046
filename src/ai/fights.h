// Fights (fights.cpp): the animations' side of a fight. FIGHTPlayAnim
// starts a fight move, FIGHTDropGloves the glove drop, the class-52
// handler (FIGHTCallback) runs every frame of a fight animation and chains
// the next one at its end, and FIGHTPunchContact resolves a punch at its
// hit frame: reach, clinch, damage and knock-out. Who fights and which
// move a fighter makes is the match's (match/fight.h).
#pragma once

#include <cstdint>

#include "ai/anim.h"
#include "match/objects.h"

// A fighter's fields (no new stored bytes): his opponent is the partner
// byte (104), his strength the first working value (82, signed 32-bit
// hit points) and the knock-out flag bit 2 of the third flag byte. The
// five fight flags of the motion record are listed in ai/actions.h.
inline constexpr uint8_t kObjKnockedOut = 0x04;
static_assert((kObjKnockedOut & (0x01 | 0x02 | 0x80)) == 0, "seated, signal and two-lines bits keep their roles");
static_assert(offsetof(GameObject, partner) == 104 && offsetof(GameObject, objwork1) == 82);
// The records are packed: the strength is read and written by value.
inline int32_t FIGHTStrength(const GameObject* fighter) { return fighter->objwork1; }
inline void FIGHTSetStrength(GameObject* fighter, int32_t strength) { fighter->objwork1 = strength; }
// The opponent of a fighter: a player other than himself, else null.
GameObject* FIGHTOpponent(const GameObject* fighter);

// FIGHTPlayAnim flags: bit 4 force (a busy fighter is interrupted), bit 5
// slow (time factor 0.7, the punch flags cleared), bit 6 busy.
inline constexpr uint32_t kFightForce = 0x10;
inline constexpr uint32_t kFightSlow = 0x20;
inline constexpr uint32_t kFightBusy = 0x40;
void FIGHTPlayAnim(GameObject* fighter, int32_t animid, uint32_t flags);
void FIGHTDropGloves(GameObject* fighter);

// The reach box of a punch: half-widths across and along, and in height.
struct FightReach {
  float across, height;
};
FightReach FIGHTReachBox(int32_t animid);
// 1 for the guard animations, which every punch misses.
int FIGHTIsGuard(int32_t animid);
// Damage, follow-up and crowd reaction of a punch that connects; fresh:
// the opponent's knock-out flag is clear.
struct FightBlow {
  int32_t damage;
  int32_t reaction;   // the opponent's animation, 0 none
  int32_t reach;      // the opponent's reach angle, -1 unchanged
  int32_t crowd;      // crowd reaction when the opponent plays away
};
FightBlow FIGHTBlow(int32_t animid, bool fresh);

void FIGHTPunchContact(GameObject* puncher, ANIMSTAT* state);
// The handler of callback class 52.
void FIGHTCallback(ANIMSTAT* state);
