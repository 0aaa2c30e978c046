// Player reactions: check and checked animation handlers, recoveries and
// turns, reaches and pokes, shot blocks, evasive turns and the turn towards
// a point.
#include "match/reactions.h"

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/goaliesave.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "match/boards.h"
#include "match/contact.h"
#include "match/matchparts.h"
#include "match/penalties.h"
#include "match/random.h"
#include "match/rinkangles.h"

using namespace movement;

namespace {

constexpr uint16_t kAnimNoCut = 0x0020;  // the state's flag: not to be cut short

bool carries(const GameObject* o) { return gameobjects[kPuck].carrier == static_cast<int8_t>(o->index); }
// The sign of the angle is weighed against the stick hand: 0x2000 gives true for a right-handed
// player and false for a left-handed one.
bool offhand(const GameObject* o, int32_t d) { return (angle16(d) > 0) != lefthanded(o); }
bool linked(const GameObject* o) { return (motionof(o).flags2 & kMotion2PairLink) != 0; }

// The partner a check links the player to (null when the index is not a
// player's).
GameObject* checkpartner(const GameObject* o) {
  const int32_t p = motionof(o).grapplepartner;
  if (p < 0 || p >= 12 || p == o->index) return nullptr;
  GameObject* partner = &gameobjects[p];
  return hasrecords(partner) ? partner : nullptr;
}

void unlink(GameObject* o) {
  clearbits(motionof(o).flags2, kMotion2PairLink);
  clearbits(o->flags1, kObjBusy);
}

void play(GameObject* o, int32_t anim, float factor, int busyflag) {
  PAResetRootMotion(&motionof(o));
  PAPlayAnim(o, anim, 0, factor, 0, busyflag, 1);
}

// The animation follows from the angle between facing and puck, and the facing is snapped round
// before it starts. When an opponent carries the puck and both players are near the boards, 1053
// or 1054 plays and the facing turns by the full angle.
int32_t reach(GameObject* p, bool fast) {
  if (!hasrecords(p)) return 0;
  const GameObject& puck = gameobjects[kPuck];
  int32_t d = angle16(rinkangles::fangle(puck.x - p->x, puck.z - p->z) - p->facing);
  const int8_t carrier = puck.carrier;
  int32_t anim;
  const bool battle = carrier >= 0 && carrier < 12 && GOSide(gameobjects[carrier]) != GOSide(*p) &&
                      (motionof(p).flags4 & kProxNearBoards) &&
                      hasrecords(&gameobjects[carrier]) && (motionof(&gameobjects[carrier]).flags4 & kProxNearBoards);
  if (battle) {
    anim = offhand(p, d) ? 1054 : 1053;
  } else if (std::abs(d) < 8193) {
    anim = fast ? 1050 : 1046;
  } else {
    d = std::clamp(d, -0x4000, 0x4000);
    // The facing takes only what lies beyond 8192. A puck at 0x3000 (12288) turns it by 4096; one
    // straight behind is first clamped to 16384 and turns it by 8192.
    d += d > 0 ? -8192 : 8192;
    const bool first = (d <= 0 && !lefthanded(p)) || (d > 0 && lefthanded(p));
    anim = first ? (fast ? 1051 : 1047) : (fast ? 1052 : 1048);
  }
  p->facing = angle16(p->facing + d);
  play(p, anim, fast ? 0.5f : 1.0f, 1);
  return anim;
}

}  // namespace

// Penalties are judged only while both players still carry the link flag. Once either has lost it,
// this player just waits for his animation to end and is then released.
void PLYCheckAnimEvent(ANIMSTAT* s) {
  GameObject* o = playerof(s);
  if (!o) return;
  GameObject* partner = checkpartner(o);
  if (!linked(o) || !partner || !linked(partner)) {
    if (finished(s)) {
      unlink(o);
      PAResumeLocomotion(s);
    }
    return;
  }
  if (!finished(s)) {
    // The judgments run on the frames that carry the check's contact event.
    if (s->eventword == 0) return;
    if (s->animid == 1025) RULCheckPenalty(s);
    else if (s->animid >= 1026 && s->animid <= 1028) RULHitPenalty(s);
    return;
  }
  // The partner is released only if he still points back at this player; otherwise he may belong
  // to another pair, whose link and busy flag must stay.
  if (motionof(partner).grapplepartner == o->index) unlink(partner);
  unlink(o);
  PAResumeLocomotion(s);
}

void PLYCheckedAnimEvent(ANIMSTAT* s) {
  GameObject* o = playerof(s);
  if (!o) return;
  MotionRecord& m = motionof(o);
  if (s->frame >= 20) clearbits(m.flags2, kMotion2Contact);
  RULInfractionPenalty(s, s->eventword);
  if (finished(s)) {
    PAResumeLocomotion(s);
    return;
  }
  if (s->flags & kAnimNoCut) return;
  const int32_t cut = ANInfoCutFrame(s->animid);
  if (cut == kCueFrameUnset || s->frame < cut) return;
  if (m.movementstate != 0 && m.movementstate != 1) PAResumeLocomotion(s);
}

void PLYRecoverAnimEvent(ANIMSTAT* s) {
  GameObject* o = playerof(s);
  if (!o) return;
  if (s->frame > 27) clearbits(o->flags1, kObjBusy);
  if (carries(o) || finished(s)) PAResumeLocomotion(s);
}

void PLYNullAnimEvent(ANIMSTAT*) {}

void PLYTurnAnimEvent(ANIMSTAT* s) {
  GameObject* o = playerof(s);
  if (!o) return;
  // A finish with the puck leads into one follow-up, 1056 after 1053 and 1055 otherwise. The
  // follow-ups themselves are excluded, or a carrier would restart them at each finish.
  if (finished(s) && carries(o) && s->animid != 1055 && s->animid != 1056) {
    PAPlayAnim(o, s->animid == 1053 ? 1056 : 1055, 0, 1.0f, 0, 0, 1);
    return;
  }
  PADefaultCallback(s);
}

int32_t PLYReachAnim(GameObject* p) { return reach(p, false); }
int32_t PLYReachAnimFast(GameObject* p) { return reach(p, true); }

int PLYReactKind(GameObject* p) {
  if (!hasrecords(p) || p->index >= 12) return -1;
  float lateral = 0.0f;
  const float t = GKPredictShot(p, nullptr, &lateral);
  if (t < 0.0f) return -1;
  const int first = GOSide(*p) ? kAwayFirst : kHomeFirst;
  // One reaction a side at a time: 1060-1064 are the animations PLYStartReaction plays, and the
  // loop covers the player's own team, himself included.
  for (int n = first; n < first + 6; ++n) {
    const int32_t id = headid(&gameobjects[n]);
    if (id >= 1060 && id <= 1064) return -1;
  }
  const GameObject& puck = gameobjects[kPuck];
  // The random draw is made only when objwork2 is below 24, so swapping the two tests would change
  // the random sequence.
  if (std::abs(lateral) < 96.0f) return puck.objwork2 < 24 && GMRandom(2) == 1 ? 3 : 2;
  // The height at arrival is a straight line without gravity: y 24, vy 6 and t 20 give 144, which
  // is already too high.
  if (puck.y + t * puck.vy >= 144.0f) return -1;
  return (lateral > 0.0f) != lefthanded(p) ? 1 : 0;
}

void PLYStartReaction(GameObject* p, int kind) {
  if (!hasrecords(p) || kind < 0 || kind > 3) return;
  MotionRecord& m = motionof(p);
  PAResetRootMotion(&m);
  if (kind <= 1) {
    PAPlayAnim(p, kind == 0 ? 1060 : 1061, 0, 1.0f, 0, 1, 1);
    setbits(steerof(p).flags33, kSteerDown);
  } else {
    const int32_t anim = kind == 2 ? 1063 : (p->speed >= 6.0f ? 1064 : 1062);
    PAPlayAnim(p, anim, 0, 1.0f, 0, 1, 1);
    COLBackwardBit(p);
  }
  m.rootscale = 1.0f;
  setbits(m.flags2, kMotion2Contact);
}

std::array<int32_t, 8> PLYOctantDistances(const GameObject* p) {
  std::array<int32_t, 8> out;
  out.fill(65535);
  const int first = GOSide(*p) ? kHomeFirst : kAwayFirst;
  for (int n = first; n < first + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position < 0 || (o.flags1 & kObjOutOfRink)) continue;
    const float dx = o.x - p->x, dz = o.z - p->z;
    const int32_t d = static_cast<int32_t>(std::min(std::sqrt(dx * dx + dz * dz), 65535.0f));
    // Adding half an octant rounds to the nearest one: 0x0FFF falls in octant 0, 0x1000 in octant
    // 1, and 0xF000 wraps back to 0. The angles are the rink's, not relative to the player's
    // facing.
    const int k = ((static_cast<uint16_t>(rinkangles::fangle(dx, dz)) + 0x1000) >> 13) & 7;
    out[static_cast<size_t>(k)] = std::min(out[static_cast<size_t>(k)], d);
  }
  return out;
}

// Weighs the octant he faces and its two neighbours, the first being one up for a right-handed
// player and one down for a left-handed one. Facing 0x4000 gives k = 2, so a right-hander has
// first 3 and second 1.
int PLYEvadeTurn(GameObject* p) {
  if (!hasrecords(p)) return 0;
  const std::array<int32_t, 8> dist = PLYOctantDistances(p);
  const int k = ((static_cast<uint16_t>(p->facing) + 0x1000) >> 13) & 7;
  const int first = lefthanded(p) ? (k + 7) & 7 : (k + 1) & 7;
  const int second = lefthanded(p) ? (k + 1) & 7 : (k + 7) & 7;
  auto blocked = [&](int o) { return dist[static_cast<size_t>(o)] < 720; };
  const bool ahead = blocked(k), b1 = blocked(first), b2 = blocked(second);
  if (!ahead && !b1 && !b2) return 0;
  if (!ahead && b1 && b2) return 0;
  // Here s marks the first side as the crowded one. The distances decide only when nothing but the
  // way ahead is blocked; otherwise b1 does, so s is also true when all three are blocked.
  bool s = dist[static_cast<size_t>(first)] < dist[static_cast<size_t>(second)];
  if (!(ahead && !b1 && !b2)) s = b1;
  const bool slow = (ahead && b1 && b2) || p->speed < 12.0f;
  int32_t anim;
  if (backward(p)) anim = slow ? (s ? 65 : 66) : (s ? 67 : 68);
  else if (carries(p)) anim = slow ? (s ? 294 : 295) : (s ? 282 : 283);
  else anim = slow ? (s ? 34 : 35) : (s ? 40 : 41);
  play(p, anim, 1.0f, 0);
  return 1;
}

void PLYTurnReact(GameObject* p, GameObject* target) {
  if (!hasrecords(p) || !target) return;
  const int32_t d = angle16(fixatan2(target->ix - p->ix, target->iz - p->iz) - p->facing);
  const bool s = offhand(p, d);
  const bool deep = (motionof(p).flags4 & kProxDeepCorner) != 0;
  const bool slow = p->speed < 12.0f;
  const bool back = backward(p);
  MotionRecord& m = motionof(p);
  PAResetRootMotion(&m);
  int32_t anim;
  bool backturn = false;
  if (std::abs(d) < 5461) {
    static constexpr int32_t ahead[6] = {1040, 1031, 1032, 1034, 1033, 1035};
    anim = deep && slow ? 1043 : ahead[GMRandom(6)];
  } else if (back && p->speed > 12.0f) {
    anim = s ? 1038 : 1039;
    // The offset is his speed less the animation's nominal one: 18 against 10 gives 8. It is set
    // after PAResetRootMotion so the reset cannot overwrite it, and backturn keeps the fixed -7.5
    // below from replacing it.
    m.speedoffset = p->speed - ANInfoNominalSpeed(anim);
    backturn = true;
  } else if (deep && slow) {
    anim = s ? 1045 : 1044;
  } else {
    static constexpr int32_t offside[3] = {1041, 1036, 1029};
    static constexpr int32_t onside[3] = {1042, 1037, 1030};
    anim = (s ? offside : onside)[GMRandom(3)];
  }
  if (back && !backturn) m.speedoffset = -7.5f;
  PAPlayAnim(p, anim, 0, 1.0f, 0, 1, 1);
}
