// The animation pickers of the locomotion choice: which stride, stop,
// turn, glide or backward move an object takes for its situation.
//
// Left/right pairs are named here by the side the animation turns toward
// as built (the first of most pairs turns right, toward positive angles);
// byside swaps them for a left-handed player. Where the family of an
// animation is given but not the rule that picks within it (the hockey
// stops, the glides, the referee's backward moves), the pick goes by the
// size and sign of the heading error and by speed, the way the turns do.
#include <algorithm>
#include <cmath>

#include "ai/goaliemove.h"
#include "ai/movement.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "arena/arena.h"
#include "match/random.h"

using namespace movement;

namespace {

constexpr int32_t kSkate(int32_t entry) { return ANMakeId(ANCAT_SKATE, entry); }

bool fresh(const GameObject* o) {
  const TeamInGame* team = GOOwnTeam(*o);
  if (!team || o->rosterslot >= 20) return true;
  return team->energy[o->rosterslot] > 2047;
}

// The distance of the nearest opponent on the ice (a large value for none).
float nearestopponent(const GameObject* o) {
  float best = 1.0e9f;
  if (o->index >= 12) return best;
  const int first = GOSide(*o) ? 0 : 6;
  for (int n = first; n < first + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (p.position < 0) continue;
    best = std::min(best, std::hypot(p.x - o->x, p.z - o->z));
  }
  return best;
}

// The stride phase of the head animation is in its second half.
bool latephase(const GameObject* o) {
  const ANIMSTAT* head = headof(o);
  return head && PAFramePhase(head->animid, head->frame, 0) > 0x7FFF;
}

// Heading away from the centre of the rink.
bool headingoutward(const GameObject* o) {
  float s, c;
  fixsincosf(o->facing, s, c);
  return o->x * s + o->z * c > 0.0f;
}

// The stride style a computer skater draws (0 to 5).
int32_t stridestyle(const GameObject* o) {
  const int32_t h = headid(o);
  if (h == 8 || h == 11) return 1;
  if (inlist(h, {9, 12, 42, 43}) || (h >= 574 && h <= 577)) return 3;
  if (h == 13 || h == 14) return 0;
  if (!fresh(o)) return GMRandom(4);
  if (h == 7 || h == 10 || h == 316) {
    const bool outside = std::abs(o->x) > 1080.0f || std::abs(o->z) > 3840.0f;
    return outside && headingoutward(o) ? GMRandom(4) : 5;
  }
  return GMRandom(6);
}

int32_t heading(const GameObject* o) { return motionof(o).headingerror; }
bool right(const GameObject* o) { return heading(o) >= 0; }

// The turn per frame of a turning cycle, 0 when it does not turn.
float turnperframe(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  const AnimDesc* d = ANDescriptor(id);
  if (!info || !d || d->frames <= 0) return 0.0f;
  return std::abs(static_cast<float>(static_cast<int16_t>(info->summedturn))) / static_cast<float>(d->frames);
}

// A sharp turn: more than 0x6000 to turn, or at speed a target nearer than
// one and a half times the way the gentle turn would need. A turn cycle
// that does not turn leaves only the first test.
bool sharp(const GameObject* o) {
  const float e = static_cast<float>(absangle(heading(o)));
  if (e > 0x6000) return true;
  const float v = o->speed;
  if (v <= 12.0f) return false;
  const float rate = turnperframe(kSkate(backward(o) ? 64 : 16));
  if (rate <= 0.0f) return false;
  return motionof(o).targetdistance < 1.5f * v * e / rate;
}

}  // namespace

int32_t PASkateAnim(GameObject* o) {
  const int top = topobjective(o);
  if (trophyceremony()) return ANMakeId(ANCAT_CUP, top == kObjTrophyBearer ? 1 : 2);
  const bool heldslow = holding(o) && o->speed < 1.0f;
  if (isreferee(o)) return reftwin(o, backward(o) || heldslow ? 3383 : 3337);
  if (isgoalie(o)) {
    if (human(o) && !(steerof(o).flags33 & kSteerDown)) return 1553;
    if (!playstopped() || top == kObjScore) return 1299;
    const int32_t h = headid(o);
    if (h == 1296 || h == 1297) return h;
    return latephase(o) ? 1297 : 1296;
  }
  const float v = o->speed;
  if (backward(o) || heldslow) return v <= 35.0f ? 61 : 62;
  if (o->index == humanplayer) {
    const float limit = headid(o) == 271 ? 24.0f + 12.0f : 24.0f + 6.0f;
    if (v <= limit) return 271;
    return std::abs(o->z) <= 2372.0f && nearestopponent(o) > 768.0f ? 316 : 271;
  }
  if (playstopped() && top != kObjScore) {
    const int32_t h = headid(o);
    if (h == 563 || h == 564) return h;
    return latephase(o) ? 564 : 563;
  }
  const int32_t style = stridestyle(o);
  const bool running = !playstopped();
  if (puckvariant(o) || style < 2) {
    if (!fresh(o)) return 13;
    if (v > 35.0f && running) return 11;
    return style != 0 ? 8 : 14;
  }
  if (style > 3) return v > 35.0f && running ? 10 : 7;
  return fresh(o) ? 9 : 12;
}

int32_t PAStopAnim(GameObject* o) {
  const int top = topobjective(o);
  if (trophyceremony()) return ANMakeId(ANCAT_CUP, top == kObjTrophyBearer ? 5 : 6);
  if (isreferee(o)) {
    if (sharpturn(o)) return reftwin(o, 3369);
    return reftwin(o, playstopped() ? 3329 : 3331);
  }
  if (isgoalie(o)) return GKStanceAnim(o);
  if (PAStandStill()) return o->position == 4 && !(steerof(o).flags29 & kSteerNearPuck) ? 3 : 4;
  const bool slowapproach = approachspeed(o) < 40.0f;
  if (backward(o)) return o->index == humanplayer || puckvariant(o) ? 276 : 52;
  if (puckvariant(o)) return playstopped() || slowapproach ? 275 : 270;
  const PlayerModel* model = GOModel(*o);
  const bool nostick = model && !model->stickinhands;
  return nostick || playstopped() || slowapproach ? 2 : 1;
}

int32_t PAHockeyStopAnim(const GameObject* o) {
  if (isgoalie(o)) return human(o) ? 1554 : 1300;
  const bool r = right(o);
  if (isreferee(o)) return reftwin(o, backward(o) ? 3375 : byside(o, r, 3343, 3345));
  const int32_t e = absangle(heading(o));
  if (backward(o)) return e < 8192 ? 55 : byside(o, r, 56, 57);
  if (puckvariant(o)) return e >= 24577 ? 293 : byside(o, r, 291, 292);
  if (playstopped()) return 550;
  if (e >= 24577) return byside(o, r, 23, 24);
  if (e >= 0x4000) return byside(o, r, 21, 22);
  const float fast = ANInfoNominalSpeed(19);
  return fast > 0.0f && o->speed >= fast ? byside(o, r, 19, 20) : byside(o, r, 17, 18);
}

int32_t PATurnAnim(const GameObject* o) {
  const bool r = right(o);
  if (isgoalie(o)) return human(o) ? byside(o, r, 1558, 1559) : byside(o, r, 1302, 1303);
  const bool back = backward(o);
  if (!isreferee(o) && playstopped() && !back && absangle(heading(o)) >= 8193 && o->speed > 6.0f &&
      motionof(o).targetdistance > 960.0f)
    return byside(o, r, 559, 560);
  if (sharp(o)) {
    if (isreferee(o)) return reftwin(o, back ? byside(o, r, 3371, 3373) : byside(o, r, 3333, 3335));
    if (puckvariant(o)) return back ? byside(o, r, 277, 278) : byside(o, r, 273, 274);
    return back ? byside(o, r, 54, 53) : byside(o, r, 5, 6);
  }
  if (isreferee(o)) return reftwin(o, back ? byside(o, r, 3385, 3387) : byside(o, r, 3339, 3341));
  if (back) return byside(o, r, 63, 64);
  return puckvariant(o) ? byside(o, r, 296, 297) : byside(o, r, 15, 16);
}

int32_t PAHardTurnAnim(const GameObject* o) {
  const bool r = right(o);
  if (isgoalie(o)) return byside(o, r, 1302, 1303);
  if (isreferee(o)) return reftwin(o, byside(o, r, 3333, 3335));
  return puckvariant(o) ? byside(o, r, 298, 299) : byside(o, r, 42, 43);
}

int32_t PASlowTurnAnim(const GameObject* o) {
  const bool r = right(o);
  const bool wide = absangle(heading(o)) > 0x3FFF;
  if (isgoalie(o)) return byside(o, r, 1302, 1303);
  if (isreferee(o)) return reftwin(o, wide ? byside(o, r, 3357, 3359) : byside(o, r, 3353, 3355));
  return wide ? byside(o, r, 32, 33) : byside(o, r, 30, 31);
}

int32_t PAGlideAnim(const GameObject* o) {
  if (isgoalie(o)) return human(o) ? 1551 : 1298;
  const bool r = right(o);
  const int32_t e = absangle(heading(o));
  const bool back = backward(o);
  if (isreferee(o)) {
    const int32_t base = back ? 3377 : 3347;
    return reftwin(o, e < 2730 ? base : byside(o, r, base + 2, base + 4));
  }
  if (back) return e < 2730 ? 58 : byside(o, r, 59, 60);
  if (puckvariant(o)) return e < 2730 ? 279 : byside(o, r, 280, 281);
  if (e < 2730) return 25;
  return e < 8192 ? byside(o, r, 26, 27) : byside(o, r, 28, 29);
}

int32_t PABackwardAnim(GameObject* o) {
  if (isgoalie(o)) return GKMoveAnim(o);
  // The referee has no shuffle of his own: he takes the skaters', whose
  // root motion carries him to the target whichever way he faces (his
  // backward skate would carry him straight back, away from a target in
  // front of him).
  // The target's bearing from straight behind.
  const int32_t bearing = angle16(directiontotarget(o) - o->facing - 0x8000);
  const bool held = holding(o) && !isreferee(o);
  const bool slow = desiredspeed(o) < 6.0f;
  if (std::abs(bearing) < 8192) return held ? 579 : slow ? 577 : 38;
  if (std::abs(bearing) > 24576 && absangle(o->wantheading - o->facing) > 8192) return held ? 578 : slow ? 576 : 39;
  const bool r = bearing >= 0;
  if (held) return byside(o, r, 580, 581);
  if (slow) return byside(o, r, 574, 575);
  return byside(o, r, 36, 37);
}

int32_t PATurnBackwardAnim(const GameObject* o, int32_t side) {
  if (isreferee(o)) return reftwin(o, byside(o, side != 0, 3361, 3363));
  return byside(o, side != 0, 44, 45);
}

int32_t PATurnForwardAnim(const GameObject* o, int32_t side) {
  const bool r = side != 0;
  if (isreferee(o)) return reftwin(o, byside(o, r, 3365, 3367));
  if (playstopped()) return byside(o, r, 561, 562);
  return puckvariant(o) ? byside(o, r, 288, 289) : byside(o, r, 46, 47);
}

int32_t PABackwardTurnAnim(const GameObject* o) {
  bool first;  // 50, the turn toward positive angles
  const int32_t sense = turnsense(o);
  if (sense == 1) first = false;
  else if (sense == -1) first = true;
  else if (absangle(heading(o)) < 24577) first = heading(o) >= 0;
  else first = AITurnSide(o) != 0;
  if (isreferee(o)) return reftwin(o, byside(o, first, 3385, 3387));
  return byside(o, first, 50, 51);
}

int32_t PABackwardToForwardAnim(const GameObject* o) {
  const bool lefty = lefthanded(o);
  const int32_t sense = turnsense(o);
  const bool first = sense != 0 ? sense == (lefty ? -1 : 1) : (AITurnSide(o) != 0) == lefty;
  if (isreferee(o)) return reftwin(o, first ? 3365 : 3367);
  if (puckvariant(o)) return first ? 286 : 287;
  return first ? 48 : 49;
}
