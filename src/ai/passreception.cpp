// The pass receiver's helpers: the one-timer decision, the end of a pass
// reception and the reset of the reception word.
#include "ai/passreception.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/playerai.h"
#include "match/gamestats.h"
#include "match/random.h"

using namespace movement;

namespace {

// Decides whether a computer receiver shoots an arriving pass at once, and closes the reception
// when the puck is taken or the pass has run out. AIOneTimerChoice only gives an answer, from the
// receiver's place, the goalie and random draws. AIPassReceived acts: it starts the wind-up while
// the puck is loose and a one-timer is requested, and otherwise undoes what the pass left in
// matchstate, the receiver's flag and his objective. Both turn away a null object or an index of
// 12 or more.
bool powerplayside(int32_t side) {
  const uint8_t f = matchstate.situationflags;
  return (f & kSitPowerPlay) && ((f & kSitAwayAdvantage) != 0) == (side == 1);
}

// The opponents' goalie: the first of their six objects at position 0.
const GameObject* opposinggoalie(const GameObject* o) {
  // An away player (side 1) searches objects 0 to 5, a home player 6 to 11.
  const int first = GOSide(*o) ? 0 : 6;
  for (int n = first; n < first + 6; ++n)
    if (gameobjects[n].position == 0) return &gameobjects[n];
  return nullptr;
}

bool inwindup(const GameObject* o) {
  const int32_t id = headid(o);
  return id >= 261 && id <= 265;
}

// The side's give-and-go state: int32 at match state offset 736 (home)
// and 740 (away).
void cleargivego(int32_t side) {
  static_assert(offsetof(MatchState, carriertrack) == 736 && sizeof(MatchState::carriertrack) >= 8);
  const int32_t none = 0;
  std::memcpy(&matchstate.carriertrack[side == 1 ? 4 : 0], &none, sizeof none);
}

}  // namespace

int32_t AIOneTimerChoice(GameObject* o) {
  if (!o || o->index >= 12) return 0;
  const int32_t side = GOSide(*o);
  const TeamInGame& own = teamingame[side];
  if (powerplayside(side) && own.onice >= 6 && AIPowerPlayStrategy(side) == 0 && o->acting != 3 && o->acting != 4)
    return 0;
  const bool plusz = (o->flags1 & kObjDefendsMinusZ) != 0;
  const float az = std::abs(o->z);
  // For a player attacking plus z, z = 2000 passes both tests, while z = -2000 fits the distance
  // band but fails this one.
  const bool attackinghalf = plusz ? o->z >= 0.0f : o->z < 0.0f;
  if (!(az > 1412.0f && az < 4176.0f) || !attackinghalf) return 0;
  const GameObject* g = opposinggoalie(o);
  if (!g) return 0;  // the goalie is pulled
  int32_t e = 3;
  if (o->ix != g->ix) {
    if (std::abs(g->ix) > 144 && AIInShootingArea(o)) return 1;
    if (std::abs(g->ix) > 48) e = 2;
  }
  if (AIPowerPlay1Point(o)) {
    if (o->acting == 3 || o->acting == 5) return GMRandom(100) < 24 ? 1 : 0;
    if (o->acting == 1 || o->acting == 2) return GMRandom(150) < 25 ? 1 : 0;
    return GMRandom(e) < 25 ? 1 : 0;
  }
  const bool area = AIInShootingArea(o) != 0;
  const int32_t draw = GMRandom(e);
  return area && draw == 0 ? 1 : 0;
}

void AIPassReceived(GameObject* o) {
  if (!o || o->index >= 12) return;
  const GameObject& puck = gameobjects[kPuck];
  const int32_t counter = puck.arrival;
  if (puck.carrier < 0 && counter >= -32) {
    // The wind-up test keeps repeated calls from starting the shot again on later ticks.
    if (matchstate.onetimerrequest && !inwindup(o) && counter >= -5) {
      AISetShotType(2);
      AIStartWindUp(o);
      EVCountSetupPlay(o);
    }
    return;
  }
  const bool carries = puck.carrier == o->index;
  if (carries) AIPassDone(o);
  else matchstate.passreceiver = -1;
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjPuckOrReceiving);
  // Popped only from the top of the stack, so an objective pushed above it is not removed by
  // mistake.
  if (AITopObjective(o) == kObjPassReceiver) AIPopObjective(o);
  if (!carries) cleargivego(GOSide(*o));
  // The abort reads the request that is cleared below, so it has to come first.
  if (matchstate.onetimerrequest && inwindup(o)) ACTAbortShot(o);
  AIClearReceiveWord();
  matchstate.onetimerrequest = 0;
}

void AIClearReceiveWord() {
  if (matchstate.passreceived) matchstate.passreceived = 0;
}
