// Stand-in for the match's side of a fight (match/fight.h) until it lands:
// the calls are traced; no move is chosen and no contact is kept.
#include "match/fight.h"

#include "match/calltrace.h"

void FIGHTNoteContact(const GameObject* puncher, int32_t) { CallTrace("FIGHTNoteContact", puncher); }
void FIGHTMoveChoice(GameObject* fighter) { CallTrace("FIGHTMoveChoice", fighter); }
int FIGHTAfterHit(GameObject* hitter, GameObject*, int32_t) {
  CallTrace("FIGHTAfterHit", hitter);
  return 0;
}
