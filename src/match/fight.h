// The match's side of a fight that the fight animations call: the fight
// record's contact note and a fighter's next move. The fight logic (who
// fights, the fighters' moves, the outcome) lives with the match; until it
// lands these are stand-ins (fight_standin.cpp) that record their calls in
// the call trace.
#pragma once

#include <cstdint>

struct GameObject;

// A punch came within reach (the fighters closer than 384): the fight
// record notes the animation clock and the contact flag of the puncher's
// side.
void FIGHTNoteContact(const GameObject* puncher, int32_t clock);
// The fighter chooses his next fight move.
void FIGHTMoveChoice(GameObject* fighter);
// A body check's hit of the given strength may start a fight: 1 when one
// started (the stand-in starts none).
int FIGHTAfterHit(GameObject* hitter, GameObject* victim, int32_t impact);
