// Falls (falls.cpp): the handlers of the fall bank (callback classes 19-25
// and 33), the thud and get-up steps they share, and the drag of a player
// linked to a falling partner (declared with the root motion, rootmotion.h).
#pragma once

#include <cstdint>

#include "ai/anim.h"
#include "match/objects.h"

// 1 for a player whose roster state is injured (0x8003) or out (0x8004).
int FALLInjured(const GameObject* player);
// Event bit 0: a thud (effect 29 or 30), unless the skip-thud flag swallows
// it; bit 1: effect 26.
void FALLThud(uint16_t events, GameObject* player);
// Lies on (784) while play is dead or when injured, else gets up by the
// move angle (781-783).
void FALLGetUp(GameObject* player);
// After a fall over the boards: back on the rink side of the boards or the
// end glass he went over, stepping onto the ice from frame 10.
void FALLReenter(GameObject* player);

void FALLDownCallback(ANIMSTAT* state);
void FALLTripCallback(ANIMSTAT* state);
void FALLPairCallback(ANIMSTAT* state);
void FALLGetUpCallback(ANIMSTAT* state);
void FALLLieCallback(ANIMSTAT* state);
void FALLBoardsCallback(ANIMSTAT* state);
void FALLOverBoardsCallback(ANIMSTAT* state);
void FALLStayDownCallback(ANIMSTAT* state);
