// The nearest player (ai/nearest.h).
#include "ai/nearest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/aizones.h"
#include "ai/carrier.h"
#include "ai/checking.h"
#include "ai/defence.h"
#include "ai/goalieai.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/offence.h"
#include "ai/shooting.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/random.h"

using namespace movement;

// Plays the role of the one player per side who deals with the puck. AIObjNearest first settles
// possession, then on a timer compares the team-mates and may pass the role on, and only after
// that steers the player who kept it. AINearestMayChase is the gate: if it agrees, AIChaseTarget
// aims at the puck or its carrier, otherwise a support point is worked out. Depths are mostly
// compared in mirrored z, where negative values are the player's own half whichever way his side
// attacks. Both tables are indexed by checking level minus one, and larger entries let him go
// further.
const std::array<int16_t, 5> PenaltyKillChaseTable = {432, 528, 672, 816, 1056};
const std::array<int16_t, 5> PenaltyKillReachTable = {384, 432, 576, 816, 1008};

namespace {

constexpr int kObjDeflector = 34;

GameObject& puckobj() { return gameobjects[kPuck]; }
bool carries(const GameObject* o) { return puckobj().carrier == static_cast<int8_t>(o->index); }
bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
bool loose() { return puckobj().carrier < 0; }
int skill() { return RulesSkill(rulesoptions); }
bool isplayerindex(int n) { return n >= 0 && n < 12; }
int sideof(const GameObject* o) { return GOSide(*o); }
int firstof(int side) { return side == 1 ? kAwayFirst : kHomeFirst; }
int32_t mz(const GameObject* o, int32_t z) { return AIMirror(o, z); }
// The clamp also keeps level - 1 inside the five-entry tables.
int level(int side) { return std::clamp(AICheckingLevel(side), 1, 5); }
int rating(const GameObject* o, int which) { return std::min<int>(o->ratings[which], 15); }

// Squared quarter distance (dx/4)^2 + (dz/4)^2.
int32_t qdist(float dx, float dz) {
  // Quartering before squaring keeps the numbers small: an offset of 400 and 300 gives 100 * 100 +
  // 75 * 75 = 15625, the square of 500 / 4. Compare it only with values in the same unit.
  const int32_t a = static_cast<int32_t>(dx) / 4, b = static_cast<int32_t>(dz) / 4;
  return a * a + b * b;
}

// The opposing goalie holds the puck.
bool opposinggoalieholds(const GameObject* o) {
  // A negative carrier means nobody holds the puck, so it must be ruled out before it is used as
  // an index.
  const int c = AICarrier();
  return c >= 0 && GOSide(gameobjects[c]) != sideof(o) && gameobjects[c].position == 0;
}
bool owngoalieholds(const GameObject* o) {
  const int c = AICarrier();
  return c >= 0 && GOSide(gameobjects[c]) == sideof(o) && gameobjects[c].position == 0;
}
bool teamhaspuck(const GameObject* o) {
  const int c = AICarrier();
  return c >= 0 && GOSide(gameobjects[c]) == sideof(o);
}

// The formation point of the player by his role (the puck's side test of
// the penalty-kill and defence rules compares it with the puck).
int32_t formationx(GameObject* o) {
  int32_t x = 0, z = 0;
  if (AIZoneBoxPoint(o, &x, &z)) return x;
  // Without a formation point his own x stands in, so the side tests still have a value.
  return o->ix;
}

bool inshotoranim(const GameObject* o) {
  const int32_t id = headid(o);
  return (id >= 257 && id <= 269) || id == 290 || (id >= 301 && id <= 304);
}

}  // namespace

int32_t AIChaseRange(int checking, int32_t n) {
  // Rating 15 gives 5, or 2 when halved, as the shift drops the remainder; rating 0 gives 20 or
  // 10.
  int32_t k = 20 - std::clamp(checking, 0, 15);
  if (n < 0) k >>= 1;
  return std::max<int32_t>(k, 1);
}

bool AIDumpInLoose() {
  const DeflectionPlay& dp = AIDeflectionPlay();
  return loose() && dp.flag != 0 && dp.countdown > 0;
}

int AICarrierInSlot(const GameObject* p) {
  if (!p) return 0;
  return std::abs(p->ix) < 960 && mz(p, p->iz) > 1412 ? 1 : 0;
}

int AINearestMayChase(GameObject* o, int32_t puckx, int dumpin) {
  if (!o || !isplayerindex(o->index)) return 0;
  const int side = sideof(o);
  const int L = level(side);
  const GameObject& puck = puckobj();
  const int32_t pz = puck.iz;
  const int32_t apz = std::abs(pz);
  const bool dumped = dumpin && AIDumpInLoose();
  const bool pk = AIHasPowerPlay(1 - side);
  const int pks = pk ? AIPenaltyKillStrategy(side) : -1;
  const int32_t d = static_cast<int32_t>(std::hypot(o->x - puck.x, o->z - puck.z));
  // 1. A deflection play keeps the middle clear.
  if (AIDeflectionPlay().flag && isskater(o) && (std::abs(o->ix) < 1560 || std::abs(puck.ix) < 1800)) return 0;
  // 2. Penalty kill 0: a box around the net.
  if (pks == 0) {
    const int32_t limit = PenaltyKillChaseTable[static_cast<size_t>(L - 1)];
    // Depth grows toward his own end. At level 3 the limit is 672, so the puck must lie within 912
    // of the middle and at a depth from 2400 to 4224.
    const int32_t depth = -mz(o, pz);
    if (std::abs(puck.ix) > limit + 240 || depth < 3072 - limit || depth > 3552 + limit) return 0;
  }
  const int32_t fx = formationx(o);
  const bool otherside = (fx < 0) != (puck.ix < 0);
  // 3. Penalty kill 1 or 2: within reach on the formation's side.
  if (pks == 1 || pks == 2) {
    // Distance alone doesn't refuse him: a far puck on the formation's side still passes, and so
    // does a near one on the other side.
    if (d > PenaltyKillReachTable[static_cast<size_t>(L - 1)] && otherside) return 0;
    if (apz < 1412 || apz > 4272) return 0;
  }
  // 4. Defence strategy 2.
  if (!pk && AIDefenceStrategy(side) == 2 && o->acting != 4) {
    if (d > 960 && otherside) return 0;
    // A dump-in lifts only the bound at the end of the rink; the one toward the middle stays.
    if (apz < 1412 || (apz > 4272 && !dumped)) return 0;
  }
  // 5. Never at the opposing goalie.
  if (opposinggoalieholds(o)) return 0;
  // 6. Forwards chase.
  const bool defenceman = o->acting == 1 || o->acting == 2;
  // The rules below concern only the two defencemen, acting 1 and 2.
  if (!defenceman) return 1;
  // 7. The last defender stays back.
  const int c = AICarrier();
  // Off the penalty kill pks is -1, so this rule applies there too; strategy 0 alone skips it.
  if (pks != 0 && AIOpponentsHavePuck(side) && teamanalysis.rearmost[side] == o->index) {
    bool stay = d > 288 && apz < 4080;
    if (stay && c >= 0 && AICarrierInSlot(&gameobjects[c])) stay = false;
    if (stay && c < 0) {
      const TeamInGame& opp = teamingame[1 - side];
      if (isplayerindex(opp.nearest)) {
        const GameObject& n = gameobjects[opp.nearest];
        const int32_t nd = static_cast<int32_t>(std::hypot(n.x - puck.x, n.z - puck.z));
        // With the puck loose he may leave if he is at most 288 farther from it than the nearest
        // opponent: 1000 against 750 lets him go.
        if (d - nd <= 288) stay = false;
      }
    }
    if (stay) return 0;
  }
  // 8. His side of the rink.
  const bool left = o->acting == 1;
  // Uses the projected x from the caller, while the rules above use the present one. It is
  // mirrored so that left means his own left in either direction of attack.
  const bool puckleft = AIMirror(o, puckx) < 0;
  const bool onhisside = left == puckleft;
  bool chase = false;
  if (dumped) {
    chase = onhisside;
  } else {
    if (c >= 0) {
      // He stands before his own net; with the puck deep behind him and his side in the lead,
      // levels 1 to 3 keep him there.
      const bool infront = std::abs(o->ix) < 960 && std::abs(o->iz) > 2842 && mz(o, o->iz) < 0;
      const bool leads = teamingame[side].score > teamingame[1 - side].score;
      if (infront && apz > 4032 && mz(o, pz) < 0 && leads && L <= 3) return 0;
    }
    if (onhisside) {
      chase = true;
    } else {
      GameObject* partner = AIDefencePartner(o);
      if (!partner) return 0;
      // On the wrong side he still goes, unless he is already farther up the ice than his partner
      // and past 1412.
      if (pks != 0 && mz(o, o->iz) > mz(o, partner->iz) && mz(o, o->iz) > 1412) return 0;
      chase = true;
    }
  }
  if (!chase) return 0;
  // 9. The pair swaps when they had crossed.
  AIDefencePairSwap(o);
  return 1;
}

void AIChaseTarget(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  ObjSteering& st = steerof(o);
  const GameObject& puck = puckobj();
  const int c = AICarrier();
  int32_t x, z;
  int16_t heading = o->direction;
  if (c < 0) {
    x = puck.ix + puck.ivx / 8192;
    z = puck.iz + puck.ivz / 8192;
  } else {
    const GameObject& k = gameobjects[c];
    x = k.ix + k.ivx / 8192;
    // A carrier cutting inward is not led: at x 900 with 850 predicted, the aim stays at 900.
    // Outward movement is led.
    if (std::abs(k.ix) > std::abs(x)) x = k.ix;
    z = k.iz + k.ivz / 8192;
    // Half a turn is added so that he meets an opposing carrier head-on: 4096 becomes 36864, which
    // wraps to -28672.
    if (GOSide(k) != sideof(o)) heading = angle16(k.direction + 0x8000);
  }
  st.tx = x;
  st.tz = z;
  AIClampTarget(o);
  if (c < 0 || teamhaspuck(o) || topobjective(o) != kObjNearest) AIClearSteerFlag(o);
  else AISetHoldFlag(o);
  st.aiwork8 = o->speed;
  st.inputheading = heading;
  st.targetspeed = 0.0f;
  const int s = skill();
  st.approachspeed = s >= 2 ? 150.0f : (s == 1 ? 120.0f : 100.0f);
  AIFacePuckCarrier(o);
  clearbits(st.flags28, 0x01);
}

void AIObjNearest(GameObject* o) {
  if (!o || !isplayerindex(o->index) || !hasrecords(o)) return;
  const int side = sideof(o);
  TeamInGame& team = teamingame[side];
  GameObject& puck = puckobj();
  if (!carries(o)) o->arrival = 10;
  if (o->flags1 & kObjEntered) {
    clearbits(o->flags1, kObjEntered);
    team.nearestword = static_cast<int8_t>(o->index);
    // A zero timer makes the comparison of team-mates run on this very call.
    o->objwork1 = 0;
    o->objwork2 = 0;
    PassWork& pw = AIPassWork();
    if (pw.screenstate < 4 && isplayerindex(pw.screenpasser) && GOSide(gameobjects[pw.screenpasser]) == side)
      pw.screenstate = 0;
    if (matchstate.passreceiver == o->index) {
      matchstate.onetimerrequest = 0;
      matchstate.passreceived = 0;
    }
  }
  // 2. He has the puck.
  if (carries(o)) {
    if (o->position == 0) {
      AIObjGoalie(o);
    } else if (human(o)) {
      if (AIGiveAndGoState(side) != 2) {
        AIJoinRush(o);
        AIScreenShotCheck(o);
      }
    } else if (!inshotoranim(o)) {
      matchparts.AIPushObjective(o, kObjPuckC);
    }
    return;
  }
  // 3. The decision: hand the role on to the best-placed team-mate.
  bool decision = false;
  int deepest = -1;
  int32_t own = 0;
  // Two are taken per call, so a reload of 30 lasts 15 calls.
  o->objwork1 -= 2;
  if (o->objwork1 <= 0) {
    decision = true;
    o->objwork1 = AIDecisionReload(o);
    team.chasedist = 0;
    const int c = AICarrier();
    int winner = -1;
    int32_t best = 0;
    // A team-mate with the puck wins without a search, but a goalie is never handed the role
    // further down.
    if (c >= 0 && GOSide(gameobjects[c]) == side) {
      winner = c;
      best = qdist(gameobjects[c].x - puck.x, gameobjects[c].z - puck.z);
    } else if (!(matchstate.penshotlive && matchstate.penshooter == o->index)) {
      // Human players are passed over as candidates unless the whole side is human.
      bool allhuman = true;
      for (int n = firstof(side); n < firstof(side) + 6; ++n)
        if (gameobjects[n].position >= 0 && !human(&gameobjects[n])) allhuman = false;
      // Dividing by 4096 looks twice as far ahead as AIChaseTarget does with 8192.
      const float ax = puck.x + static_cast<float>(puck.ivx / 8192);
      const float az = puck.z + static_cast<float>(puck.ivz / 8192);
      int32_t deepz = 0;
      for (int n = firstof(side); n < firstof(side) + 6; ++n) {
        GameObject& m = gameobjects[n];
        if (m.position <= 0 || AILeaving(&m) || m.countdown > 0) continue;
        if (human(&m) && !allhuman) continue;
        const int32_t z = mz(&m, m.iz);
        // The deepest man is noted before the busy and zone tests, so he may be someone who can't
        // take the role himself.
        if (std::abs(m.iz) < 4272 && (deepest < 0 || z < deepz)) {
          deepest = n;
          deepz = z;
        }
        if (busy(&m)) continue;
        const int32_t q = qdist(m.x - ax, m.z - az);
        int32_t bx = 0, bz = 0;
        const bool forward = m.acting >= 3;
        if (forward && AIZoneBoxPoint(&m, &bx, &bz) && loose() && !AIInBox(&m, ZoneBoxTable[m.acting])) continue;
        if (!AIManToManAllowsChase(&m, AIPuckZone(side))) continue;
        // On equal distances the lower index stays the winner.
        if (winner < 0 || q < best) {
          winner = n;
          best = q;
        }
      }
    }
    if (winner >= 0) {
      team.chasedist = best;
      if (winner == o->index) own = best;
      GameObject& w = gameobjects[winner];
      // The role moves only in live play. He returns at once after giving it up, as the rest of
      // the function steers its holder.
      if (winner != o->index && w.position > 0 && !AILeaving(&w) && live()) {
        clearbits(w.flags1, kObjPuckOrReceiving);
        matchparts.AIPushObjective(&w, kObjNearest);
        AIPopObjective(o);
        return;
      }
    }
  }
  // 4.
  if (busy(o)) return;
  if (!live()) {
    if (AIPreObjective(o)) return;
    AIDeadPlayIdle(o);
    return;
  }
  // Human players take part in the handover above but are not steered below.
  if (human(o)) return;
  // 5. A pass to a team-mate is on its way: support the attack.
  if (loose() && AIPassToSide(side) && matchstate.passreceiver != o->index) {
    if (o->acting < 3) AIDefenceAttackTarget(o);
    else AIForwardAttackTarget(o);
    return;
  }
  // 6. The chase decision.
  if (decision) {
    if (AIDumpInLoose()) {
      o->arrival = 1000;
    } else {
      int32_t n = 2;
      bool unchanged = false;
      // own is a squared quarter distance, so 240 stands for about 62 units and 720 for about 107.
      const bool close = own < 240 || (own < 720 && puck.speed < 25.0f) ||
                         (o->position > 2 && AIPuckZone(side) == 2);
      if (close) {
        n = 0;
        if (o->position <= 2) {
          if (deepest == o->index) {
            unchanged = true;
          } else {
            // Better ratings shrink r: three fives give 17, three fifteens give 2. Any draw but
            // zero skips the chase draw.
            const int32_t r = (50 - rating(o, kRatingPressure) - rating(o, kRatingChecking) -
                               rating(o, kRatingPositioning)) / 2;
            if (GMRandom(GMRandomRange(std::max(r, 0))) != 0) unchanged = true;
          }
        }
      }
      if (!unchanged) {
        if (puck.speed < 10.0f) --n;
        // Each threshold passed takes one off: a puck loose with a count of 650 loses three,
        // turning 2 into -1 and halving the draw's range.
        for (int32_t t : {200, 400, 600, 800, 1000})
          if (loose() && puck.objwork2 > t) --n;
        if (AIPowerPlayInForce()) {
          if (AIHasPowerPlay(side)) n -= o->acting < 3 ? 3 : 4;
          else n += 2;
        }
        if (GMRandom(AIChaseRange(o->ratings[kRatingChecking], n)) < 1) o->arrival = 300;
      }
    }
  }
  // 7. The own goalie has the puck: fan out.
  if (owngoalieholds(o)) {
    if (o->acting < 3) {
      AIDefenceTarget(o);
    } else {
      ObjSteering& st = steerof(o);
      st.tx = o->ix < 0 ? -1020 : 1020;
      st.tz = mz(o, -3696);
      st.targetspeed = 25.0f;
      st.approachspeed = 100.0f;
    }
    AILookForCheck(o);
    return;
  }
  // 8. The chase counter.
  const bool offside = (team.sideflags & kSideOffside) != 0;
  bool chase = false;
  // Offside ends the test at once, so chase stays false and he falls through to the positions
  // below.
  if (offside || (AICarrier() >= 0 && !teamhaspuck(o) && --o->arrival <= 0)) {
    o->arrival = 0;
  } else {
    const int32_t px = puck.ix + puck.ivx / 4096;
    chase = AINearestMayChase(o, px, 1) != 0;
    if (!chase) o->arrival = 0;
  }
  if (chase) {
    AIChaseTarget(o);
    AILookForCheck(o);
    return;
  }
  // 9. Short-handed with the puck deep in his own half.
  if (AIHasPowerPlay(1 - side) && mz(o, puck.iz) < -1412 && o->acting >= 3) {
    AIForwardDefenceTarget(o);
    AILookForCheck(o);
    return;
  }
  // 10. The support point.
  const int32_t ahx = puck.ix + puck.ivx / 4096;
  const int32_t ahz = puck.iz + puck.ivz / 4096;
  // Halfway between the projected puck and -4032: a puck at 1000 gives -1516.
  int32_t z = (mz(o, ahz) + -4032) / 2;
  const int c = AICarrier();
  // If he is already behind a carrier in the slot and nearly in line with him, he keeps his depth
  // instead of leaving for the midpoint.
  if (c >= 0 && AICarrierInSlot(&gameobjects[c]) && std::abs(o->ix - gameobjects[c].ix) < 336 &&
      mz(o, o->iz) < mz(o, gameobjects[c].iz))
    z = mz(o, o->iz);
  // This chiefly catches the depth kept above, since the midpoint exceeds 1364 only for a
  // projected puck at 6762 or more.
  if (z > 1364) z = 1172;
  int32_t x = 0;
  // Asked without the dump-in allowance, and a yes may swap the defence pair here too. It shades
  // him toward the puck's side, 1000 giving 750; a no leaves him on the centre line.
  if (AINearestMayChase(o, ahx, 0)) {
    x = ahx * 3 / 4;
  } else if (AIHasPowerPlay(1 - side) && AIPenaltyKillStrategy(side) == 0) {
    z = std::max(z, -4080);
  }
  const int32_t apz = std::abs(mz(o, puck.iz));
  if (apz < std::abs(z) && std::abs(puck.ix) < 768 && std::abs(mz(o, puck.iz) - z) > 240) {
    if (std::abs(x) < 240) z = std::clamp(z, -3696, 3696);
    else if (std::abs(x) < 480) z = std::clamp(z, -3984, 3984);
  }
  if (opposinggoalieholds(o)) z = std::clamp(z, -1412, 1412);
  // Back to rink coordinates, after all the limits that are meant in mirrored ones. x came
  // straight from the puck and needs no turning.
  z = mz(o, z);
  if (AIDeflectionPlay().flag && isplayerindex(matchstate.lastholder) &&
      GOSide(gameobjects[matchstate.lastholder]) == side && std::abs(o->ix) < 1896) {
    // He goes to the boards the puck is moving toward, or those on its side if it has no sideways
    // speed. This must follow the mirroring, as his own z is already a rink coordinate.
    x = (puck.vx < 0.0f || (puck.vx == 0.0f && puck.ix <= 0)) ? -1944 : 1944;
    z = o->iz;
  }
  ObjSteering& st = steerof(o);
  st.tx = x;
  st.tz = z;
  if (loose() || teamhaspuck(o)) AIClearSteerFlag(o);
  else AISetHoldFlag(o);
  AIClampTarget(o);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  st.targetspeed = 25.0f;
  st.approachspeed = 110.0f;
  AIUpdateLook(o);
  AILookForCheck(o);
}
