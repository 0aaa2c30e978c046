// The goal rules: the credit of a shot, whether a goal stands, the crease
// tests and the breakaway foul (ai/goalrules.h).
#include "ai/goalrules.h"

#include <cmath>
#include <cstdlib>

#include "ai/ai.h"
#include "ai/actions.h"
#include "ai/animtables.h"
#include "ai/goaliemove.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/rootmotion.h"
#include "match/goalcredit.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/referee.h"
#include "match/rules.h"

using namespace movement;

namespace {

bool isplayerindex(int n) { return n >= 0 && n < 12; }
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

constexpr int kFightObjective = 28;
constexpr float kGoalPlaneZ = 4272.0f;
constexpr float kMouthFront = 3984.0f;
constexpr float kMouthRadius = 288.0f;

// The side's object playing the roster slot, or the side's first object.
GameObject& creditedshooter(int side) {
  const int slot = teamingame[side].carrierchain[0];
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (slot >= 0 && gameobjects[n].rosterslot == slot) return gameobjects[n];
  return gameobjects[side * 6];
}

bool lasttouchby(int side) {
  const int h = matchstate.lastholder;
  return isplayerindex(h) && GOSide(gameobjects[h]) == side;
}

// A point in the goal mouth of the goal line at lz (+-4272), with a margin.
bool inmouth(float x, float z, float lz, float margin) {
  const float az = std::abs(z);
  if (std::abs(x) > kMouthRadius + margin) return false;
  if (az < kMouthFront - margin || az > kGoalPlaneZ + margin) return false;
  if ((z < 0.0f) != (lz < 0.0f)) return false;
  return std::hypot(x, z - lz) <= kMouthRadius + margin;
}

// The coach's reaction to the new score: a side far behind may pull its
// goalie at the next change; the counts of its line and pair use fall.
void coachreaction() {
  const int16_t d = static_cast<int16_t>(teamingame[0].score - teamingame[1].score);
  const auto react = [](TeamInGame& t, bool pull, bool lowera, bool lowerb, int16_t humans) {
    if (pull && t.coachcounta > 1 && humans == 0 && !(t.linestate & 1)) t.linestate = static_cast<int16_t>(t.linestate | 1);
    if (lowera && t.coachcounta > 1) --t.coachcounta;
    if (lowerb && t.coachcountb > 1) --t.coachcountb;
  };
  react(teamingame[0], d < -3, d < -1, d < 1, matchstate.homectrls);
  react(teamingame[1], d > 3, d > 1, d >= 0, matchstate.awayctrls);
  matchparts.LINECoachByClock(d);
}

// The scorers celebrate (in a shootout only the shooter); a penalised
// team-mate cheers from the box.
void celebrate(int side, int shooter) {
  const bool shootout = PGGameMode() == kModeShootout;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    const int top = topobjective(&o);
    if (top == kObjDoPen) {
      ACTStartBoxCheer(&o);
      continue;
    }
    if (o.position <= 0 || top == kFightObjective) continue;
    o.flags1 = static_cast<uint8_t>(o.flags1 & ~0x04);
    if (top == kObjPenShotWait && !shootout) {
      AIPushObjective(&o, kObjBenchWait);
      AIPushObjective(&o, ::kObjScore);
      AIPushObjective(&o, kObjEBen);
    } else if (!shootout || o.index == shooter) {
      AIPushObjective(&o, ::kObjScore);
    }
  }
}

// The side scored on: faces, the dejected flag, the goalie's reaction.
void dejected(int side) {
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (GOModel(o)) face(&o, 2, 1, 0);
    if (GOMotion(o)) GOMotion(o)->flags1 |= kMotion1Dejected;
    if (o.position == 0) GKGoalReaction(&o);
  }
}

// An offside against the side waits in the whistle queue.
bool offsidequeued(int side) {
  for (const WhistleEntry& e : matchstate.whistlequeue) {
    if (e.type == 0) break;
    const int n = e.object & 0x7F;
    if (e.type == kStopOffside && isplayerindex(n) && GOSide(gameobjects[n]) == side) return true;
  }
  return false;
}

// The horn has gone: the end of the period or of the game waits in the
// whistle queue. The clock's call is queued on the tick the clock reaches
// 0:00, before the objects move, and play goes dead only when the watch
// notices it on the next tick; a puck crossing the line in between crossed
// it after the horn.
bool periodendcalled() {
  for (const WhistleEntry& e : matchstate.whistlequeue) {
    if (e.type == 0) break;
    if (e.type == kStopPeriodEnd || e.type == kStopGameEnd) return true;
  }
  return false;
}

}  // namespace

void AICreditShotOnGoal(int reason) {
  MatchState& ms = matchstate;
  if (reason == 0) ms.lastshooter = ms.lastholder;
  if (!(ms.situationflags & kSitShotInFlight)) return;
  ms.situationflags = static_cast<uint8_t>(ms.situationflags & ~kSitShotInFlight);
  if (ms.playflags & kPlayStopped) return;
  // No shooter (after a period end, or at the trophy): nothing to credit.
  const int s = ms.lastshooter;
  if (!isplayerindex(s)) return;
  GameObject& shooter = gameobjects[s];
  if (offsidequeued(GOSide(shooter))) return;
  const bool plusend = gameobjects[kPuck].z > 0.0f;
  if (plusend != attacksplusz(shooter)) return;
  EVShotOnGoal(&shooter, reason == 1 ? 1 : 0);
}

void RULGoalScored(GameObject*) {
  MatchState& ms = matchstate;
  if (ms.playflags & kPlayStopped) return;
  // No goal after the horn. Counting it would also lose the clock's call:
  // the goal's release of a penalised player drops every plain stoppage
  // from the queue, so the game's end was never noticed, and a game
  // already over waited for ever for a face-off that never came.
  if (periodendcalled()) return;
  goalcue.side = goalcue.strength = 0;
  goalcue.scorer = goalcue.assist1 = goalcue.assist2 = -1;

  const GameObject& puck = gameobjects[kPuck];
  const int s = (puck.z < 0.0f ? 1 : 0) ^ ((ms.playflags & kPlayEndsSwitched) ? 1 : 0);
  const int other = 1 - s;
  // The credited shooter is the last shooter the shot credit reads.
  GameObject& shooter = creditedshooter(s);
  ms.lastshooter = shooter.index;

  const bool offside = (teamingame[s].sideflags & kSideOffside) ||
                       ((ms.situationflags & kSitOffsideSignal) && !lasttouchby(s));
  bool disallowed = offside;
  if (ms.penshotlive) {
    if (s != ms.penshooteraway) {
      matchparts.RULPenaltyShotEnd();
      return;
    }
    // The shooter's goal stands whatever the lines say: the blue-line
    // watch still flags his side offside when he carries the puck into
    // the zone (only the call is skipped during a penalty shot), and a
    // shootout whose goals were all called back was never decided.
    disallowed = false;
  } else if (!offside) {
    disallowed = RULDelayedPenaltyOnScorers(s) || RULCreaseViolation(s) >= 0;
    if (disallowed) AICreditShotOnGoal(1);
  }
  if (disallowed) {
    AISetObjective(&gameobjects[kPuck], kObjPuckNothing);
    if (offside) RULCallPenalty(&shooter, kStopOffside, 0);
    matchparts.RULWhistle(&gameobjects[other * 6], kStopGoalDisallowed, 0);
    ACTRefSignal(&gameobjects[kReferee], kStopGoalDisallowed);
    return;
  }

  ms.situationflags |= kSitShotInFlight;
  AICreditShotOnGoal(1);
  EVGoalScored();
  if (ms.penshotlive) {
    ms.penshotsetup = 0;
    ms.penshottaken = 0;
  } else {
    RULReleaseOnGoal(s);
  }
  ms.breakaway = 0;
  ms.onetimerrequest = 0;

  dejected(other);
  // The shootout's shooter: the taker word once his run started holds no
  // object any more, and then the credited shooter is he.
  celebrate(s, isplayerindex(ms.penshooter) ? ms.penshooter : shooter.index);

  matchparts.RULWhistle(&gameobjects[other * 6], kStopGoal, 0);
  matchparts.RULPenaltyShotEnd();
  AISetObjective(&gameobjects[kReferee], kObjRefNorm);
  ms.penshotlive = 0;
  coachreaction();
}

int RULDelayedPenaltyOnScorers(int side) {
  if (!(matchstate.playflags & kPlayDelayedCall) || !lasttouchby(side)) return 0;
  for (const WhistleEntry& e : matchstate.whistlequeue) {
    if (e.type == 0) break;
    const int n = e.object & 0x7F;
    if (e.type >= kStopFirstPenalty && isplayerindex(n) && GOSide(gameobjects[n]) == side &&
        gameobjects[n].position >= 0)
      return 1;
  }
  return 0;
}

int RULCreaseViolation(int side) {
  if (RulesPenaltyFrequency(rulesoptions) == 0 || !lasttouchby(side)) return -1;
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position > 0 && gameobjects[n].crease) return n;
  return -1;
}

void AIPuckGoalMouthTest(GameObject* puck) {
  if (!puck) return;
  const float r = std::round(puck->radius);
  puck->crease = 255;
  if (inmouth(puck->x, puck->z, -kGoalPlaneZ, r)) puck->crease = 1;
  else if (inmouth(puck->x, puck->z, kGoalPlaneZ, r)) puck->crease = 0;
}

int AICreaseTest(GameObject* player, int end) {
  if (!player || std::abs(player->x) > 576.0f || std::abs(player->z) < 3696.0f) return 0;
  const float lz = end == 0 ? kGoalPlaneZ : -kGoalPlaneZ;
  if ((player->z < 0.0f) != (lz < 0.0f)) return 0;
  for (int32_t joint : {ANPT_CATCH0 + 5, ANPT_CATCH0 + 7}) {
    int32_t at[3];
    ACTJointPosInt(player, joint, at);
    const float x = static_cast<float>(at[0]), z = static_cast<float>(at[2]);
    if (std::abs(x) <= kMouthRadius && std::abs(z) > kMouthFront && std::abs(z) <= kGoalPlaneZ &&
        (z < 0.0f) == (lz < 0.0f) && std::hypot(x, z - lz) <= kMouthRadius)
      return 1;
  }
  return 0;
}

void AIUpdateCreaseFlag(GameObject* player) {
  if (!player) return;
  const int end = (player->flags1 & kObjDefendsMinusZ) ? 0 : 1;
  if (!player->crease) {
    if (gameobjects[kPuck].crease == (end == 0 ? 0 : 1)) return;
    if (hasrecords(player) && kindof(headid(player)) == 23) return;
  }
  player->crease = static_cast<uint8_t>(AICreaseTest(player, end));
}

int RULBreakawayFoulCall(GameObject* fouler, GameObject* carrier) {
  if (!fouler || !carrier || fouler->position == 0 || !isplayerindex(carrier->index)) return 0;
  const int r = RULBreakawayFoul(carrier);
  if (r == 0) return 0;
  if (r == 99) {
    matchparts.RULGoalScored(nullptr);
    return 1;
  }
  MatchState& ms = matchstate;
  const int side = GOSide(*carrier);
  ms.penshooter = carrier->index;
  ms.penshooterslot = carrier->rosterslot;
  ms.penshooteraway = static_cast<int16_t>(side);
  ms.ctrlpenwork[side] = carrier->controller;
  RULCallPenalty(fouler, kStopPenaltyShot, 0);
  gameobjects[kPuck].carrier = -1;
  fouler->countdown = 32;
  carrier->countdown = 32;
  return 1;
}
