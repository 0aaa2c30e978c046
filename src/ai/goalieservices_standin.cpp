// Stand-ins for the AI services the goalie calls (ai/goalieservices.h).
#include "ai/goalieservices.h"

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/animtables.h"
#include "cmn/maths.h"
#include "match/objects.h"
#include "match/puckphysics.h"

// Answers the goalie's calls either with fixed values or by editing the global match records
// directly. Possession passes through the puck's carrier field, which holds the index of the
// player who has it, or -1. The searches walk the six slots of a side, 0 to 5 or 6 to 11, and skip
// whoever fails onice. AIGoalieControllerAway picks a mate and leaves the exchange of control to
// AIGoalieControllerTo.
int32_t AIDeflectionPlayState() { return 0; }

void AIGoalieTakesPuck(GameObject* goalie) {
  // Index 12 and above are not players, so they cannot become the carrier.
  if (!goalie || goalie->index >= 12) return;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = static_cast<int8_t>(goalie->index);
  puck.vx = puck.vy = puck.vz = 0.0f;
  puck.speed = 0.0f;
}

void AIGoalieReleasesPuck(GameObject* goalie, float speed, int32_t direction, int32_t) {
  GameObject& puck = gameobjects[kPuck];
  // A goalie who no longer has the puck must not move it or take it from its new carrier.
  if (!goalie || puck.carrier != goalie->index) return;
  float at[3];
  PKPlayerPoint(goalie, ANPT_PUCK, at);
  puck.carrier = -1;
  puck.x = at[0];
  // The hand can be below the ice in a pose; the puck starts no lower than 0.
  puck.y = at[1] < 0.0f ? 0.0f : at[1];
  puck.z = at[2];
  int32_t s, c;
  // Sine and cosine come scaled by 65536. Direction 0 at speed 50 gives vx 0 and vz 50, straight
  // toward +z.
  fixsincos(direction, s, c);
  puck.vx = speed * static_cast<float>(s) / 65536.0f;
  puck.vz = speed * static_cast<float>(c) / 65536.0f;
  puck.vy = 0.0f;
  puck.speed = speed;
  puck.direction = static_cast<int16_t>(direction);
}

bool AIPlayerDejected(const GameObject*) { return false; }

int32_t AIDeflectionPlaySide() { return -1; }
int32_t AIDeflectionPlayCountdown() { return 0; }
int32_t AIScreenPlayState() { return 0; }

namespace {

// Position 0 is the goalie and a negative one is off the ice, so only skaters pass.
bool onice(const GameObject& o) { return o.index < 12 && o.position > 0; }
// Depth of a skater toward the goal his side attacks.
float depth(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) ? o.z : -o.z; }

template <typename Better>
GameObject* pickskater(int32_t side, Better better) {
  if (side < 0 || side > 1) return nullptr;
  GameObject* best = nullptr;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (!onice(o)) continue;
    // Callers compare strictly, so on a tie the lower index stays.
    if (!best || better(o, *best)) best = &o;
  }
  return best;
}

}  // namespace

GameObject* AIRearmostSkater(int32_t side) {
  return pickskater(side, [](const GameObject& a, const GameObject& b) { return depth(a) < depth(b); });
}

GameObject* AIMostAdvancedSkater(int32_t side) {
  return pickskater(side, [](const GameObject& a, const GameObject& b) { return depth(a) > depth(b); });
}

float AINearestOpponentDistance(const GameObject* player) {
  // With no opponent on the ice this huge value is returned, which reads as nobody near.
  float best = 1.0e9f;
  if (!player || player->index >= 12) return best;
  const int other = 1 - GOSide(*player);
  for (int n = other * 6; n < other * 6 + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (!onice(o)) continue;
    best = std::min(best, std::hypot(o.x - player->x, o.z - player->z));
  }
  return best;
}

int32_t AICarrierPassOrClear(GameObject* carrier) {
  if (!carrier || carrier->index >= 12 || gameobjects[kPuck].carrier != carrier->index) return 0;
  const int side = GOSide(*carrier);
  GameObject* mate = nullptr;
  float best = 0.0f;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (!onice(o) || &o == carrier) continue;
    const float d = std::hypot(o.x - carrier->x, o.z - carrier->z);
    // The comma keeps both assignments under the if.
    if (!mate || d < best) mate = &o, best = d;
  }
  if (!mate) return 0;
  ACTStartPass(carrier, mate);
  return 1;
}

GKInput AIGoalieInput(const GameObject*) { return GKInput{}; }

void AIGoalieControllerTo(GameObject* goalie, GameObject* mate) {
  if (!goalie || !mate || goalie == mate) return;
  const int16_t slot = goalie->controller;
  // The slot indexes ctrlobject below, so a goalie without a controller (-1) stops here.
  if (slot < 0 || slot > 11) return;
  mate->controller = slot;
  mate->flags1 = static_cast<uint8_t>(mate->flags1 | kObjHuman);
  goalie->controller = -1;
  goalie->flags1 = static_cast<uint8_t>(goalie->flags1 & ~kObjHuman);
  matchstate.ctrlobject[slot] = mate->index;
}

void AIGoalieControllerAway(GameObject* goalie) {
  if (!goalie || goalie->index >= 12) return;
  const GameObject& puck = gameobjects[kPuck];
  const int side = GOSide(*goalie);
  GameObject* mate = nullptr;
  float best = 0.0f;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (!onice(o)) continue;
    const float d = std::hypot(o.x - puck.x, o.z - puck.z);
    if (!mate || d < best) mate = &o, best = d;
  }
  // Without a skater on the ice mate is null, and the goalie keeps his controller.
  AIGoalieControllerTo(goalie, mate);
}
