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
#include "ai/objectives.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/rules.h"

using namespace movement;

namespace {

// Chooses which animation the goalie plays when he shuffles, stops, idles or has conceded a goal.
// The choosers work on plain values and a draw function, while the object-level functions gather
// those values from his records and the match state and start the result. GKGoalReaction only
// queues a stance in his state; GKKeepStanceWith starts it on a later call once he is slow enough
// and nothing earlier in its order applies. The stance timer in the same state spaces the ambient
// stances and is pushed on when a queued reaction starts.
constexpr uint8_t kControlHurry = kGoalieHurry;
constexpr uint8_t kControlPlayPuck = kGoaliePlayPuck;
// Icing state bits of the match state.
constexpr uint8_t kIcingCrossed = 0x01;
constexpr uint8_t kIcingAttacksPlusZ = 0x02;
constexpr uint8_t kIcingArmed = 0x04;

// He holds the puck in his glove (the hold-in-hand bit the smother sets).
bool holdspuck(const GameObject* goalie) { return (motionof(goalie).flags2 & kMotion2HoldsPuck) != 0; }

// The save and butterfly stances he keeps while the shot threat lasts.
bool savestance(int32_t id) { return inlist(id, {1795, 1796, 1807, 1808, 2058, 2064}); }

}  // namespace

int32_t GKShuffleChoice(int32_t moveangle, bool mirrored, float speed) {
  const int32_t a = angle16(moveangle);
  const int32_t mag = std::abs(a);
  // Mirroring swaps the two sides, so each pair of ids is chosen by this one flag. At angle 16384,
  // not mirrored, it is true: speed 20 gives 1284 and speed 10 gives 1282.
  const bool positiveflip = (a > 0) != mirrored;
  if (mag > 23665) return positiveflip ? 1288 : 1287;
  if (mag < 9102) return positiveflip ? 1286 : 1285;
  // An angle of 0 has already returned above, so this test is simply the opposite of positiveflip:
  // 1281 is the slow partner of 1283, and 1282 of 1284.
  if (speed <= 15.0f) return (a <= 0 && !mirrored) || (a > 0 && mirrored) ? 1281 : 1282;
  return positiveflip ? 1284 : 1283;
}

int32_t GKMoveAnim(const GameObject* goalie) {
  return GKShuffleChoice(motionof(goalie).moveerror, lefthanded(goalie), goalie->speed);
}

int32_t GKIdleChoiceFor(bool holds, float speed, int32_t moveangle, bool mirrored, float x, float z,
                        const std::function<int32_t(int32_t)>& draw) {
  static constexpr int32_t kHolding[] = {2561, 2562, 2563, 2564};
  // Inside this function the name hides the goal line distance used elsewhere in the file, which
  // is why the z test below has literal limits.
  static constexpr int32_t kGoalLine[] = {2568, 2574, 2571};
  static constexpr int32_t kStanding[] = {2566, 2567, 2572, 2573, 2569, 2570, 2565};
  const auto pick = [&](const auto& ids) {
    const int32_t n = static_cast<int32_t>(std::size(ids));
    // The clamp keeps the index inside the table even if a supplied draw goes out of range.
    return ids[std::clamp(draw(n), 0, n - 1)];
  };
  if (holds) return pick(kHolding);
  // GKKeepStanceWith has already returned at speeds above 5.0, so this branch serves other
  // callers.
  if (speed > 5.0f) return GKShuffleChoice(moveangle, mirrored, speed);
  const float az = std::abs(z);
  // The draw stands last in the condition, so it is spent only when he is in the middle of the
  // goal line; moving it would shift the later random numbers.
  if (std::abs(x) < 32.0f && az > 4176.0f && az < 4224.0f && draw(100) < 30) return pick(kGoalLine);
  return pick(kStanding);
}

int32_t GKGoalReactionChance(int32_t period, int32_t ownscore, int32_t otherscore) {
  if (ownscore == 1 && period != 0) return 25 * period + 25;
  // The chance peaks when he trails by exactly one: 2 against 3 gives d = 0 and 125, a certain
  // reaction. At 2 against 5, d = 2 gives 75.
  const int32_t d = std::abs(ownscore - otherscore + 1);
  return d > 3 ? 25 : 125 - 25 * d;
}

int32_t GKGoalReactionFor(int32_t period, int32_t ownscore, int32_t otherscore,
                          const std::function<int32_t(int32_t)>& draw) {
  static constexpr int32_t kReactions[] = {2581, 2582, 2583, 2567, 2586};
  // The comparison lets an equal draw through, so a chance of 25 reacts on draws 0 to 25, which is
  // 26 in 100.
  if (draw(100) > GKGoalReactionChance(period, ownscore, otherscore)) return 0;
  return kReactions[std::clamp(draw(5), 0, 4)];
}

// The rules run from the most pressing down and the first match returns, so their order is part of
// the result. A goalie who holds the puck passes the carrying rule and is judged by the later
// ones.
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
    // Returns before the request is cleared, so a goalie staying in 2314 keeps his play-the-puck
    // request; the results below in this block drop it.
    if (s.current == 2314 && s.puckloose && !s.outofnet) return 2314;
    if (clearplaypuck) *clearplaypuck = true;
    if (s.puckinotherhalf || s.owncarries) return 1295;
    if (savestance(s.current)) {
      // A save stance lasts only while he is near his target, his move angle is under 45 degrees
      // either way (8192 of 65536) and the puck is in front of the goal lines and within 864.
      const bool keep = s.targetdistance < 88.0f && std::abs(static_cast<int32_t>(angle16(s.moveangle))) <= 8191 &&
                        std::abs(s.puckz) <= kGoalLine && s.puckdistance <= 864.0f;
      return keep ? s.current : 1294;
    }
    const float ax = std::abs(s.x);
    const bool post = ax > 120.0f && ax < 168.0f && std::abs(s.z - goalz) < 28.0f &&
                      std::abs(s.z) < 4288.0f;
    if (!post) return 1294;
    // The defended end turns left and right round, and mirroring swaps them again. Defending minus
    // z, not mirrored, x = -140 gives 1292 and x = 140 gives 1293.
    return ((s.x < 0.0f) != s.defendsminusz) == s.mirrored ? 1292 : 1293;
  }
  return s.hurry ? 1295 : 1557;
}

int32_t GKStanceTransition(int32_t current, int32_t stance, bool shootoutorpenaltyshot, int32_t roll3) {
  // Only 1294 and 2064 look at the stance asked for; the other cases lead out the same way
  // whatever comes next.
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
  const int16_t outofnet = GKWord(state, kGoalieChaseWord);

  GKStanceSituation s;
  s.faceoffsetup = (matchstate.playflags & kPlayFaceoffPending) != 0;
  s.carries = carrier == goalie->index;
  s.current = headid(goalie);
  s.holds = s.carries && holdspuck(goalie);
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
  // The middle band counts as the other half too: for a goalie defending minus z, a puck at -1000
  // passes and one at -1500 does not.
  s.puckinotherhalf = attacking > 0.0f || std::abs(puck.z) <= 1412.0f;
  // The range test must come first, because a loose puck has a negative carrier that cannot index
  // gameobjects.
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
  // Without a transition, or without animation data for it, nothing is started here and the caller
  // gets the plain stance to start.
  if (transition == 0 || !ANInfo(transition)) return stance;
  PAPlayAnim(goalie, transition, 0, 1.0f, 0, 0, 0);
  return transition;
}

namespace {

void clearcontrol(uint8_t* state, uint8_t bits) {
  state[kGoalieFlags0] = static_cast<uint8_t>(state[kGoalieFlags0] & ~bits);
}

// A stance or ambient started by the keeper: not looping, called every frame
// as every goalie stand is, not busy.
void startstance(GameObject* goalie, int32_t id) {
  PAResetRootMotion(GOMotion(*goalie));
  PAPlayAnim(goalie, id, kAnimCallEveryFrame, 1.0f, 0, 0, 0);
}

bool owncarries(const GameObject* goalie) {
  const int32_t carrier = gameobjects[kPuck].carrier;
  return carrier >= 0 && carrier < 12 && GOSide(gameobjects[carrier]) == GOSide(*goalie);
}

// The puck in the half his side attacks, beyond 1412 from centre ice.
bool puckfarinotherhalf(const GameObject* goalie) {
  const float pz = gameobjects[kPuck].z;
  const float attacking = (goalie->flags1 & kObjDefendsMinusZ) ? pz : -pz;
  return attacking > 1412.0f;
}

// An iced puck of the other side lying beyond a goal line, for him to play:
// the icing is armed and has crossed, its side is not his, he is in his net
// and not locked out of playing the puck.
bool icedpucktoplay(const GameObject* goalie, const uint8_t* state) {
  const uint8_t icing = matchstate.icingstate;
  // The armed bit is not tested here; GKKeepStanceWith checks it before it calls.
  if (!(icing & kIcingCrossed)) return false;
  const bool icersattackplusz = (icing & kIcingAttacksPlusZ) != 0;
  const bool heattacksplusz = (goalie->flags1 & kObjDefendsMinusZ) != 0;
  return icersattackplusz != heattacksplusz && GKWord(state, kGoalieChaseWord) == 0 &&
         !(state[kGoalieObjFlags] & kGoaliePlayPuckLock) && std::abs(gameobjects[kPuck].z) > kGoalLine;
}

}  // namespace

int32_t GKKeepStanceWith(GameObject* goalie, const std::function<int32_t(int32_t)>& draw) {
  if (!hasrecords(goalie)) return 0;
  MotionRecord& m = motionof(goalie);
  uint8_t* state = GKStateOf(*goalie);
  const ANIMSTAT* head = headof(goalie);
  const int32_t current = head ? head->animid : -1;
  const bool unfinished = head && !(head->flags & kAnimFinished);

  // 1. Save, handling, smother and shuffle animations run out first.
  if (m.countdown == 0.0f && unfinished) {
    const int32_t kind = kindof(current);
    if (kind == 50 || kind == 52 || kind == 55 || kind == 71 || busy(goalie)) return 1;
  }

  // 2. A hurried stop to one side.
  const uint8_t control = state[kGoalieFlags0];
  if (control & kControlHurry) {
    // The request bit is cleared as it is used, so one request starts one stop. If both are set,
    // 1548 goes first and 1547 waits for a later call.
    if (control & kGoalieStop1548) {
      clearcontrol(state, kGoalieStop1548);
      startstance(goalie, 1548);
      return 1;
    }
    if (control & kGoalieStop1547) {
      clearcontrol(state, kGoalieStop1547);
      startstance(goalie, 1547);
      return 1;
    }
  }

  // 3. Playing the puck: only while an armed icing waits in live play with
  // the puck loose; otherwise the request lapses.
  const bool carried = gameobjects[kPuck].carrier >= 0;
  if (!(matchstate.icingstate & kIcingArmed) || carried || playstopped() || matchstate.stoppagetype != 0) {
    clearcontrol(state, kControlPlayPuck);
  } else if (current == 1294 && ((state[kGoalieFlags0] & kControlPlayPuck) || icedpucktoplay(goalie, state))) {
    startstance(goalie, 2588);
    return 1;
  }

  // 4. Still moving: the caller's stance.
  if (goalie->speed > 5.0f) return 0;

  // 5. A queued stance (a goal reaction) starts now and holds off the
  // ambients for three seconds.
  const int32_t clock = ANGetClock();
  // A reaction stays queued while the steps above return first. The word is cleared before the
  // stance starts, so it plays once.
  if (const int16_t pending = GKWord(state, kGoaliePendingStance); pending != 0) {
    GKSetLong(state, kGoalieStanceTimer, clock + 30000);
    GKSetWord(state, kGoaliePendingStance, 0);
    startstance(goalie, pending);
    return 1;
  }

  // 6. Ambients, spaced by the stance timer.
  if (clock < GKLong(state, kGoalieStanceTimer)) return 0;
  // Half the calls past the timer put the next try off by 12500 to 28250 clock units. The other
  // half leave the timer alone, so if a test below fails, the next call draws again. These draws
  // come before the place and objective tests, so reordering them changes the random sequence.
  if (draw(2) == 0) {
    GKSetLong(state, kGoalieStanceTimer, clock + draw(10) * 1750 + 12500);
    return 0;
  }
  if (topobjective(goalie) == kObjBench) return 0;
  const float goalz = (goalie->flags1 & kObjDefendsMinusZ) ? -kGoalLine : kGoalLine;
  if (std::hypot(goalie->x, goalie->z - goalz) > 288.0f || std::abs(goalie->z) > kGoalLine) return 0;
  if (!playstopped()) {
    static constexpr int32_t kWatching[] = {2580, 2566, 2570, 2569, 2573, 2572, 2586};
    // In live play an ambient needs a computer goalie whose own side carries the puck more than
    // 1412 into the half it attacks.
    if (!puckfarinotherhalf(goalie) || !owncarries(goalie) || human(goalie)) return 0;
    startstance(goalie, kWatching[std::clamp(draw(7), 0, 6)]);
    return 1;
  }
  if (topobjective(goalie) == kObjAnthem) return 0;
  // The referee is about to drop the puck: he stays ready.
  if ((matchstate.playflags & kPlayFaceoffPending) && topobjective(&gameobjects[kReferee]) == kObjRefFaceoff &&
      gameobjects[kPuck].countdown <= 90)
    return 0;
  const bool holds = gameobjects[kPuck].carrier == goalie->index && holdspuck(goalie);
  startstance(goalie, GKIdleChoiceFor(holds, goalie->speed, m.moveerror, lefthanded(goalie), goalie->x, goalie->z,
                                      draw));
  return 1;
}

int32_t GKKeepStance(GameObject* goalie) { return GKKeepStanceWith(goalie, GMRandom); }

void GKGoalReaction(GameObject* goalie) {
  if (!goalie || !isgoalie(goalie)) return;
  const int side = GOSide(*goalie);
  const int32_t pending = GKGoalReactionFor(matchstate.period, teamingame[side].score, teamingame[1 - side].score,
                                            GMRandom);
  // A result of 0 writes nothing, so a reaction queued earlier and not yet started stays in place.
  if (pending != 0) GKSetWord(GKStateOf(*goalie), kGoaliePendingStance, static_cast<int16_t>(pending));
}
