// Who has the puck: every tick the players, the goalies and the referee
// near a low puck are tested for contact (AIPuckContacts), and a contact
// ends in a take-over, a poke, an interception, a deflection, a save, a
// rebound or a bounce off a body. These routines keep the possession
// bookkeeping the rules, the commentary and the controllers read: the
// carrier (puck byte 164, 0-11 a player, 12 the referee, -1 loose; any
// other stored value counts as loose), the last holder and the assist
// chains (through RULPuckTouched), the loose counter (puck offset 86), the
// pass state (puck offset 105) and the contact hold (puck byte 202).
//
// All run on the main thread inside the game tick; every random draw comes
// from GMRandom in a fixed order, replay or not. AIPuckContacts is declared
// in ai/ai.h (the match calls it through its table).
#pragma once

#include <cstdint>

struct GameObject;

// Puck fields by role.
// The carrier of the puck (0..12), or -1 when it is loose; a stored
// carrier outside -1..12 counts as loose.
int PUCKCarrier(const GameObject& puck);
// The possession counter: up while carried, down while loose.
int32_t PUCKCounter(const GameObject& puck);
void PUCKSetCounter(GameObject& puck, int32_t value);
// The contact hold: while non-zero a loose puck is not steered to a stick.
uint8_t& PUCKContactHold(GameObject& puck);

// 1 when the object stands in the puck's contact box (480 both ways for a
// goalie, 336 for anyone else) and the puck is low enough (below 384).
int PUCKInContactBox(const GameObject& puck, const GameObject& object);
// One object's contact with the puck (objects 0..12).
void PUCKContact(GameObject* puck, GameObject* object);
// The player becomes the carrier (also called by the goalie's cover and
// catch).
void PUCKGain(GameObject* player);
// The player reaches a loose puck, or pokes at a carried one.
void PUCKTake(GameObject* puck, GameObject* player);
// The puck is knocked loose (a carried puck never slower than 20).
void PUCKKnockLoose(GameObject* puck);
// A shot in flight is deflected off a stick (aimed at the goal in a screen
// play).
void PUCKDeflect(GameObject* puck);
// A shot in flight glances off a goalie in a save animation: 1 when it did.
int PUCKOffGoalie(GameObject* goalie);
// A loose puck meets a body (a skater or the referee).
void PUCKBodyContact(GameObject* puck, GameObject* object);
// A goalie's save contact with the catch point kind (0..14) his body met.
void PUCKGoalieContact(GameObject* puck, GameObject* goalie, int kind);

// The body of the puck's live objective (pnorm): the possession counter,
// the play's cues, the line watches in their order and the end of a
// penalty shot.
void PUCKPlayTick(GameObject* puck);
