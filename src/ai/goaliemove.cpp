// The goalie's shuffle, stance, ambient and goal-reaction pickers
// (ai/goaliemove.h).
#include "ai/goaliemove.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ai/anim.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/rules.h"

using namespace movement;

namespace {

constexpr float kGoalLine = 4272.0f;

constexpr int kObjBench = 23;
constexpr uint8_t kControlHurry = 0x01;     // goal-flag byte 0
constexpr uint8_t kControlPlayPuck = 0x02;  // goal-flag byte 0

// The save and butterfly stances he keeps while the shot threat lasts.
bool savestance(int32_t id) { return inlist(id, {1795, 1796, 1807, 1808, 2058, 2064}); }

}  // namespace

int32_t GKShuffleChoice(int32_t moveangle, bool mirrored, float speed) {
  const int32_t a = angle16(moveangle);
  const int32_t mag = std::abs(a);
  const bool positiveflip = (a > 0) != mirrored;
  if (mag > 23665) return positiveflip ? 1288 : 1287;
  if (mag < 9102) return positiveflip ? 1286 : 1285;
  if (speed <= 15.0f) return (a <= 0 && !mirrored) || (a > 0 && mirrored) ? 1281 : 1282;
  return positiveflip ? 1284 : 1283;
}

int32_t GKMoveAnim(const GameObject* goalie) {
  return GKShuffleChoice(motionof(goalie).moveerror, lefthanded(goalie), goalie->speed);
}

int32_t GKIdleChoiceFor(bool holds, float speed, int32_t moveangle, bool mirrored, float x, float z,
                        const std::function<int32_t(int32_t)>& draw) {
  static constexpr int32_t kHolding[] = {2561, 2562, 2563, 2564};
  static constexpr int32_t kGoalLine[] = {2568, 2574, 2571};
  static constexpr int32_t kStanding[] = {2566, 2567, 2572, 2573, 2569, 2570, 2565};
  const auto pick = [&](const auto& ids) {
    const int32_t n = static_cast<int32_t>(std::size(ids));
    return ids[std::clamp(draw(n), 0, n - 1)];
  };
  if (holds) return pick(kHolding);
  if (speed > 5.0f) return GKShuffleChoice(moveangle, mirrored, speed);
  const float az = std::abs(z);
  if (std::abs(x) < 32.0f && az > 4176.0f && az < 4224.0f && draw(100) < 30) return pick(kGoalLine);
  return pick(kStanding);
}

int32_t GKGoalReactionChance(int32_t period, int32_t ownscore, int32_t otherscore) {
  if (ownscore == 1 && period != 0) return 25 * period + 25;
  const int32_t d = std::abs(ownscore - otherscore + 1);
  return d > 3 ? 25 : 125 - 25 * d;
}

int32_t GKGoalReactionFor(int32_t period, int32_t ownscore, int32_t otherscore,
                          const std::function<int32_t(int32_t)>& draw) {
  static constexpr int32_t kReactions[] = {2581, 2582, 2583, 2567, 2586};
  if (draw(100) > GKGoalReactionChance(period, ownscore, otherscore)) return 0;
  return kReactions[std::clamp(draw(5), 0, 4)];
}

int32_t GKStanceChoice(const GKStanceSituation& s, bool* clearplaypuck) {
  if (clearplaypuck) *clearplaypuck = false;
  if (s.faceoffsetup) return 1295;
  if (s.carries && !s.holds) return 1556;
  if (s.playdead) {
    if (s.speed > 12.0f) return 1557;
    return s.current == 2064 ? 2065 : 1291;
  }
  const float goalz = s.defendsminusz ? -kGoalLine : kGoalLine;
  const float nearby = std::hypot(s.x, s.z - goalz);
  if (!s.bench && std::abs(s.z) <= kGoalLine && nearby <= 864.0f) {
    if (s.current == 2314 && s.puckloose && !s.outofnet) return 2314;
    if (clearplaypuck) *clearplaypuck = true;
    if (s.puckinotherhalf || s.owncarries) return 1295;
    if (savestance(s.current)) {
      const bool keep = s.targetdistance < 88.0f && std::abs(static_cast<int32_t>(angle16(s.moveangle))) <= 8191 &&
                        std::abs(s.puckz) <= kGoalLine && s.puckdistance <= 864.0f;
      return keep ? s.current : 1294;
    }
    const float ax = std::abs(s.x);
    const bool post = ax > 120.0f && ax < 168.0f && std::abs(s.z - goalz) < 28.0f &&
                      std::abs(s.z) < 4288.0f;
    if (!post) return 1294;
    return ((s.x < 0.0f) != s.defendsminusz) == s.mirrored ? 1292 : 1293;
  }
  return s.hurry ? 1295 : 1557;
}

int32_t GKStanceTransition(int32_t current, int32_t stance, bool shootoutorpenaltyshot, int32_t roll3) {
  switch (current) {
    case 1291:
      if (shootoutorpenaltyshot) return 2575;
      return 2575 + std::clamp(roll3, 0, 2);
    case 1294: return stance == 1291 ? 2578 : 0;
    case 1807: return 1793;
    case 1808: return 1794;
    case 2064: return stance == 2065 ? 2062 : 2059;
    case 2065: return 2063;
    case 2313: return 2312;
    case 2314: return 2587;
    case 2585: return 2579;
    default: return 0;
  }
}

int32_t GKStanceAnim(GameObject* goalie) {
  const GameObject& puck = gameobjects[kPuck];
  const int32_t carrier = puck.carrier;
  uint8_t* state = GKStateOf(*goalie);
  int16_t outofnet;
  std::memcpy(&outofnet, state + kGoalieChaseWord, sizeof outofnet);

  GKStanceSituation s;
  s.faceoffsetup = (matchstate.playflags & kPlayFaceoffPending) != 0;
  s.carries = carrier == goalie->index;
  // He holds the puck while he carries it in a smother or hold animation.
  s.current = headid(goalie);
  s.holds = s.carries && kindof(s.current) == 55;
  s.playdead = playstopped();
  s.speed = goalie->speed;
  s.bench = topobjective(goalie) == kObjBench;
  s.x = goalie->x;
  s.z = goalie->z;
  s.defendsminusz = (goalie->flags1 & kObjDefendsMinusZ) != 0;
  s.mirrored = lefthanded(goalie);
  s.puckloose = carrier < 0;
  s.outofnet = outofnet != 0;
  // His side attacks +z when he defends -z.
  const float attacking = s.defendsminusz ? puck.z : -puck.z;
  s.puckinotherhalf = attacking > 0.0f || std::abs(puck.z) <= 1412.0f;
  s.owncarries = carrier >= 0 && carrier < 12 && GOSide(gameobjects[carrier]) == GOSide(*goalie);
  s.targetdistance = motionof(goalie).targetdistance;
  s.moveangle = motionof(goalie).moveerror;
  s.puckz = puck.z;
  s.puckdistance = std::hypot(puck.x - goalie->x, puck.z - goalie->z);
  s.hurry = (state[kGoalieFlags0] & kControlHurry) != 0;

  bool clearplaypuck = false;
  const int32_t stance = GKStanceChoice(s, &clearplaypuck);
  if (clearplaypuck) state[kGoalieFlags0] = static_cast<uint8_t>(state[kGoalieFlags0] & ~kControlPlayPuck);
  // Only the step after 1291 draws, so the match generator advances only there.
  const bool shootout = matchstate.shootoutcounter >= 0 || matchstate.penshotlive != 0;
  const int32_t roll = s.current == 1291 && !shootout ? GMRandom(3) : 0;
  const int32_t transition = GKStanceTransition(s.current, stance, shootout, roll);
  if (transition == 0 || !ANInfo(transition)) return stance;
  PAPlayAnim(goalie, transition, 0, 1.0f, 0, 0, 0);
  return transition;
}
