// The goalie objective (objective 2): per-goal flags, the zone-entry rolls,
// a loose puck, the return to his crease, stopped play, holding and
// freezing the puck, the dump-in watch and the trip behind the net, and
// otherwise his place and the save logic.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/goalieai.h"
#include "ai/goaliemove.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"

using namespace movement;

namespace {

constexpr float kLine = 4272.0f;
constexpr int32_t kHoldTime = 30000;        // 3 s to hold the puck
constexpr int32_t kHoldShortening = 15000;  // a computer goalie in a holding animation: 1.5 s
constexpr int32_t kStopFreeze = 9;          // stoppage type of a frozen puck

int32_t goalsign(const GameObject* g) { return (g->flags1 & kObjDefendsMinusZ) ? -1 : 1; }
int32_t roundi(float v) { return static_cast<int32_t>(std::lround(v)); }
int32_t angleof(float dx, float dz) {
  return angle16(fixatan2(static_cast<int32_t>(std::lround(dx)), static_cast<int32_t>(std::lround(dz))));
}
float distance(const GameObject& a, const GameObject& b) { return std::hypot(a.x - b.x, a.z - b.z); }

GameObject* carrierof() {
  const int32_t c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? &gameobjects[c] : nullptr;
}
bool puckloose() { return carrierof() == nullptr; }
// The point on his side of centre ice (the centre line counts as neither).
bool inhishalf(const GameObject* g, float z) { return static_cast<float>(goalsign(g)) * z > 0.0f; }
bool shootoutorpenaltyshot() { return matchstate.shootoutcounter >= 0 || matchstate.penshotlive != 0; }
bool flag(const uint8_t* gk, size_t at, uint8_t bits) { return (gk[at] & bits) != 0; }
void setflag(uint8_t* gk, size_t at, uint8_t bits, bool on) {
  gk[at] = static_cast<uint8_t>(on ? (gk[at] | bits) : (gk[at] & ~bits));
}

// Skates him to a point with the goalie's plain approach.
void skateto(GameObject* g, int32_t x, int32_t z, int32_t heading) {
  ObjSteering& st = steerof(g);
  st.tx = x;
  st.tz = z;
  st.targetspeed = 0.0f;
  st.approachspeed = 100.0f;
  st.headingtarget = angle16(heading);
}

// 2. The objective starts.
void enter(GameObject* g) {
  g->flags1 = static_cast<uint8_t>(g->flags1 & ~kObjEntered);
  g->objwork2 = 0;
  g->objwork1 = ANGetClock() + kHoldTime;
  uint8_t* gk = GKStateOf(*g);
  GKSetWord(gk, kGoalieChaseWord, 0);
  gk[kGoalieFlags0] = gk[kGoalieFlags1] = gk[kGoalieFlags2] = 0;
  GKSetSecondWord(*g, 0);
  MotionRecord& m = motionof(g);
  m.flags2 = static_cast<uint8_t>(m.flags2 & ~kMotion2HoldsPuck);
}

// 5. A loose puck near him, with no standing, free opponent nearer to it.
void loosepuck(GameObject* g) {
  const GameObject& puck = gameobjects[kPuck];
  if (!puckloose()) return;
  uint8_t* gk = GKStateOf(*g);
  const float d = distance(*g, puck);
  if (d >= (flag(gk, kGoalieFlags1, kGoalieChallenge) ? 864.0f : 480.0f)) return;
  const int other = 1 - GOSide(*g);
  for (int n = other * 6; n < other * 6 + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position <= 0 || busy(&o) || (objsteering[n].flags33 & kSteerDown)) continue;
    if (distance(o, puck) < d) return;
  }
  setflag(gk, kGoalieFlags0, kGoalieLooseOut, true);
}

// 7. Play is stopped: back to the front of his crease, facing up the ice.
void stopped(GameObject* g) {
  ObjSteering& st = steerof(g);
  const int32_t s = goalsign(g);
  skateto(g, 0, s * 4176, s < 0 ? 0 : 0x8000);
  const bool increase = flag(GKStateOf(*g), kGoalieFlags0, kGoalieInCrease);
  // In his crease but farther out than the spot, he backs into it.
  const bool back = increase && std::abs(g->z) < 4176.0f;
  st.flags33 = static_cast<uint8_t>(back ? (st.flags33 | kSteerBackward) : (st.flags33 & ~kSteerBackward));
  GKIdleLook(g);
}

// 8. The hold deadline; true when he froze the puck.
bool holddeadline(GameObject* g) {
  GameObject& puck = gameobjects[kPuck];
  const int32_t now = ANGetClock();
  if (puck.carrier != g->index) {
    g->objwork1 = now + kHoldTime;
    return false;
  }
  const int32_t current = headid(g);
  int32_t t = g->objwork1;
  if (current == 1560 || current == 2066) {
    if (!human(g)) t -= kHoldShortening;
  } else if (g->speed > 0.0001f && !flag(GKStateOf(*g), kGoalieFlags0, kGoalieInCrease)) {
    g->objwork1 += 166;
    t = g->objwork1;
  }
  if (std::abs(g->z) >= 3312.0f && now <= t) return false;
  matchparts.RULWhistle(g, kStopFreeze, 0);
  puck.speed = 0.0f;
  puck.vx = puck.vy = puck.vz = 0.0f;
  return true;
}

// 10. The dump-in watch of a computer goalie.
void dumpinwatch(GameObject* g) {
  GameObject& puck = gameobjects[kPuck];
  uint8_t* gk = GKStateOf(*g);
  if (!puckloose()) {
    setflag(gk, kGoalieFlags0, kGoalieBehindNet | kGoalieStop1547 | kGoalieStop1548, false);
    setflag(gk, kGoalieFlags2, kGoalieArrived, false);
    return;
  }
  const int32_t s = goalsign(g);
  if (static_cast<float>(s) * puck.vz <= 0.0f || shootoutorpenaltyshot()) return;
  if (flag(gk, kGoalieFlags0, kGoalieBehindNet | kGoalieWide)) return;
  const int side = GOSide(*g);
  const bool deflection = AIDeflectionPlaySide() == 1 - side;
  bool acts = deflection && AIDeflectionPlayCountdown() <= 147;
  if (!acts && std::abs(static_cast<int32_t>(puck.prevz)) <= 706 && static_cast<float>(s) * puck.z > 706.0f) {
    const GameObject* adv = AIMostAdvancedSkater(1 - side);
    if (!adv) {
      acts = true;
    } else {
      const float d = distance(*adv, puck);
      acts = (puck.speed > std::max(float{adv->speed}, 28.0f) && d > 576.0f) || d > 1344.0f;
    }
  }
  if (!acts) return;
  const float goalline = static_cast<float>(s) * kLine;
  const float xg = puck.x + (goalline - puck.z) / puck.vz * puck.vx;
  auto deep = [&](const GameObject* o) { return o && static_cast<float>(s) * o->z > 1412.0f; };
  const GKDumpIn c = GKDumpInChoice(xg, deep(AIRearmostSkater(side)), deep(AIMostAdvancedSkater(1 - side)),
                                    AIDeflectionPlayState() != 0);
  if (c.wide) {
    setflag(gk, kGoalieFlags0, kGoalieWide, true);
    setflag(gk, kGoalieFlags0, kGoalieBehindNet, false);
  } else if (c.behind) {
    setflag(gk, kGoalieFlags0, kGoalieBehindNet, true);
    setflag(gk, kGoalieFlags2, kGoalieArrived, false);
    matchstate.dumpinx = roundi(xg);
  } else if (c.stay) {
    setflag(gk, kGoalieFlags0, kGoalieBehindNet, false);
  }
}

// 11. Behind the net for a dump-in.
void behindnet(GameObject* g) {
  const GameObject& puck = gameobjects[kPuck];
  uint8_t* gk = GKStateOf(*g);
  g->flags3 = static_cast<uint8_t>((g->flags3 | kGoaliePulled) & ~kGoalieReturning);
  const int32_t s = goalsign(g);
  const int32_t side = matchstate.dumpinx < 0 ? -1 : 1;
  const bool atnet = std::abs(g->x) < 432.0f && std::abs(g->z) > 4128.0f;
  const int32_t sx = side * (atnet ? 480 : 528);
  const int32_t sz = s * (atnet ? 4176 : 4800 - roundi(g->radius));
  ObjSteering& st = steerof(g);
  if (!flag(gk, kGoalieFlags2, kGoalieArrived)) {
    const float d = std::hypot(static_cast<float>(sx) - g->x, static_cast<float>(sz) - g->z);
    if (d > 48.0f) {
      const int32_t heading = angleof(static_cast<float>(sx) - g->x, static_cast<float>(sz) - g->z);
      if (absangle(heading - g->facing) <= 9102) {
        skateto(g, sx, sz, heading);
        if (d >= 120.0f && d <= 240.0f && distance(*g, puck) <= 864.0f) {
          // Seen from the goalie at -z, a stop at positive x asks for 1547.
          const bool first = sx * -s > 0;
          setflag(gk, kGoalieFlags0, first ? kGoalieStop1547 : kGoalieStop1548, true);
        }
      } else {
        // Facing too far off: he turns on the spot first.
        skateto(g, roundi(g->x), roundi(g->z), heading);
      }
      return;
    }
    setflag(gk, kGoalieFlags2, kGoalieArrived, true);
  }
  const bool towardstop = puck.vx * (static_cast<float>(sx) - puck.x) + puck.vz * (static_cast<float>(sz) - puck.z) > 0.0f;
  if (puckloose() && puck.speed > 6.0f && static_cast<float>(s) * puck.z > kLine && towardstop) {
    skateto(g, roundi(g->x), roundi(g->z), side > 0 ? 0x4000 : 0xC000);
    st.headingtarget = static_cast<int16_t>(side > 0 ? 0x4000 : 0xC000);
    return;
  }
  if ((!towardstop && distance(*g, puck) > 144.0f) || !puckloose() || puck.speed <= 6.0f) {
    setflag(gk, kGoalieFlags0, kGoalieBehindNet, false);
    setflag(gk, kGoalieFlags2, kGoalieArrived, false);
  }
}

// 12. Back to his crease round the net; true while he skates.
bool returning(GameObject* g) {
  const int32_t s = goalsign(g);
  if (std::abs(g->z) > 4368.0f || std::abs(g->x) > 432.0f) {
    const int32_t px = g->x < 0.0f ? -384 : 384, pz = s * 4320;
    skateto(g, px, pz, angleof(static_cast<float>(px) - g->x, static_cast<float>(pz) - g->z));
    return true;
  }
  g->flags3 = static_cast<uint8_t>(g->flags3 & ~kGoalieReturning);
  return false;
}

// 14. He carries the puck in his half.
void carrying(GameObject* g) {
  const bool holds = kindof(headid(g)) == 55;
  const float d = AINearestOpponentDistance(g);
  const uint8_t* gk = GKStateOf(*g);
  if (!holds && d < 336.0f) {
    GKStartSmother(g);
    return;
  }
  if (holds && d > 480.0f) {
    GKReleaseHold(g);
    return;
  }
  if (!holds && d > 576.0f && flag(gk, kGoalieFlags0, kGoalieInCrease) && AICarrierPassOrClear(g)) return;
  if (!(g->flags3 & kGoalieReturning) && !holds) GKPositionTarget(g, 0, goalsign(g) * 4176);
}

}  // namespace

GKDumpIn GKDumpInChoice(float xg, bool owndeep, bool opponentdeep, bool deflection) {
  GKDumpIn c;
  const float ax = std::abs(xg);
  if (owndeep || ax < 1896.0f) {
    c.wide = ax >= 240.0f;
    return c;
  }
  if ((ax > 2184.0f && !deflection) || opponentdeep)
    c.stay = true;
  else
    c.behind = true;
  return c;
}

void GKCreaseFlags(GameObject* g) {
  if (!g || g->index >= 12) return;
  uint8_t* gk = GKStateOf(*g);
  setflag(gk, kGoalieFlags0, kGoalieNearGoal | kGoalieInCrease | kGoalieLooseOut, false);
  const float s = static_cast<float>(goalsign(g));
  const float az = std::abs(g->z);
  if (topobjective(g) != kObjBench && az <= kLine) {
    const float d = std::hypot(g->x, g->z - s * kLine);
    if (d <= 288.0f) {
      setflag(gk, kGoalieFlags0, kGoalieNearGoal | kGoalieInCrease, true);
      return;
    }
    if (d <= 864.0f) {
      setflag(gk, kGoalieFlags0, kGoalieNearGoal, true);
      return;
    }
  }
  // Behind his goal line near the net, but not inside its mouth.
  if (s * g->z >= kLine && std::abs(g->x) <= 864.0f && !(az <= 4448.0f && std::abs(g->x) <= 144.0f))
    setflag(gk, kGoalieFlags0, kGoalieNearGoal, true);
}

void GKZoneEntryRolls(GameObject* g, const std::function<int32_t(int32_t)>& draw) {
  uint8_t* gk = GKStateOf(*g);
  const GameObject& puck = gameobjects[kPuck];
  if (inhishalf(g, puck.z) && std::abs(puck.z) > 1412.0f) {
    if (flag(gk, kGoalieFlags2, kGoalieRolled)) return;
    if (draw(44) + 6 < g->ratings[11]) setflag(gk, kGoalieFlags1, kGoalieChallenge, true);
    if (RulesSkill(rulesoptions) <= 1 && draw(200) < 40 - 2 * g->ratings[4])
      setflag(gk, kGoalieFlags2, kGoalieWeak, true);
    setflag(gk, kGoalieFlags2, kGoalieRolled, true);
    return;
  }
  setflag(gk, kGoalieFlags1, kGoalieChallenge, false);
  setflag(gk, kGoalieFlags2, kGoalieRolled | kGoalieWeak, false);
}

void AIObjGoalie(GameObject* g) {
  if (!hasrecords(g)) return;
  // 1. The pre-check of the positional objectives.
  if (AIPreObjective(g)) return;
  // 2. Entry.
  if (g->flags1 & kObjEntered) enter(g);
  uint8_t* gk = GKStateOf(*g);
  // 3. Crease flags.
  GKCreaseFlags(g);
  if (!busy(g)) setflag(gk, kGoalieFlags2, kGoalieRecovery, false);
  // 4, 5. The zone-entry rolls; a loose puck near him.
  GKZoneEntryRolls(g, GMRandom);
  loosepuck(g);
  // 6. Pulled out of position: returning until he is in his crease.
  if (g->flags3 & kGoaliePulled) g->flags3 = static_cast<uint8_t>((g->flags3 | kGoalieReturning) & ~kGoaliePulled);
  if ((g->flags3 & kGoalieReturning) && flag(gk, kGoalieFlags0, kGoalieInCrease))
    g->flags3 = static_cast<uint8_t>(g->flags3 & ~kGoalieReturning);
  // 7. Play stopped (not while the referee waits to drop the puck late in
  // its arrival count).
  if (playstopped() &&
      !(topobjective(&gameobjects[kReferee]) == kObjRefFaceoff && gameobjects[kPuck].arrival <= 90)) {
    stopped(g);
    return;
  }
  // 8. Holding the puck: the deadline and the freeze.
  if (holddeadline(g)) return;
  // 9. A person drives him.
  if (human(g)) {
    GKControlTick(g);
    return;
  }
  // 10-12. Dump-ins, behind the net, returning.
  dumpinwatch(g);
  if (flag(gk, kGoalieFlags0, kGoalieBehindNet)) {
    behindnet(g);
    return;
  }
  if ((g->flags3 & kGoalieReturning) && returning(g)) return;
  const GameObject& puck = gameobjects[kPuck];
  // 13. The puck in the other half.
  if (!inhishalf(g, puck.z)) {
    GKPositionTarget(g, 0, roundi(puck.z));
    return;
  }
  // 14. He carries it in his half.
  if (puck.carrier == g->index) {
    carrying(g);
    return;
  }
  // 15. His place for the puck, then the save logic.
  if (g->flags3 & kGoaliePulled) return;
  GKPositionAndReact(g);
}

void GKPositionAndReact(GameObject* g) {
  int32_t tx = 0, tz = 0;
  GKReactTarget(g, &tx, &tz);
  GKPositionTarget(g, tx, tz);
  GKReactToShot(g);
}
