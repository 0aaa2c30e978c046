// Helpers of the pass receiver's objective (14): the computer receiver's
// one-timer decision, the end of a pass reception and a small reset.
#pragma once

#include <cstdint>

struct GameObject;

// 1 when a computer receiver shoots the arriving pass as a one-timer. The
// match random draw it makes is made whenever the rule reaches it, also
// where its result cannot change the answer, so that the random stream
// does not depend on the outcome.
int32_t AIOneTimerChoice(GameObject* receiver);
// The end of a pass reception: while the puck is still on its way (loose,
// arrival counter -32 or more) only a requested one-timer winds up;
// otherwise the pass is complete or lost, the receiver's objective 14 is
// popped and the reception words are cleared.
void AIPassReceived(GameObject* receiver);
// Clears the match state's pass-reception word when it is set.
void AIClearReceiveWord();

// The shot type of the next shot (0 wrist, 2 slap): the stored shot kind
// of ai/shooting.h.
void AISetShotType(int32_t type);
int32_t AIShotType();
