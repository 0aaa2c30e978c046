// Players and the referee against the boards and the nets (see
// match/boards.h).
#include "match/boards.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/anim.h"
#include "ai/animtables.h"
#include "ai/rootmotion.h"
#include "arena/arena.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/rinkangles.h"
#include "match/rules.h"
#include "sound/audio.h"

uint8_t coldepthorder[13];

namespace {

using rinkangles::absangle;
using rinkangles::angle16;
using rinkangles::fangle;
using rinkangles::sincos;

// A full turn is 65536, so 5461 is 30 degrees: the widest angle between heading and wall normal
// that still counts as skating into the wall.
constexpr int32_t kSkatingIntoWall = 5461;
constexpr float kThudSpeed = 12.0f;
constexpr float kCrashSpeed = 50.0f;
constexpr float kHardCrashSpeed = 56.0f;
constexpr int32_t kThudCountdown = 12;
constexpr int32_t kPuckLockout = 50;
constexpr int kEffectThud = 23;
constexpr int kEffectCrash = 24;
constexpr int kEffectHardCrash = 25;
constexpr int kCrowdCrash = 58;
constexpr int kStopNetOff = 10;

// The net's box: half-width 180, half-depth 88 around the point 88 behind
// the goal line; the stick's frame 216 by 124 around the same point.
constexpr float kBoxHalfWidth = 180.0f;
constexpr float kBoxHalfDepth = 88.0f;
// The stick's frame is the box grown by 36 on every side: 180 + 36 = 216 and 88 + 36 = 124.
constexpr float kFrameHalfWidth = 216.0f;
constexpr float kFrameHalfDepth = 124.0f;

bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }
int32_t roundi(float v) {
  // NaN is the one value unequal to itself; it becomes 0. The clamp keeps the rounded result
  // within int32_t.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9f, 1.0e9f)));
}

// An object without a motion pointer of its own falls back to the shared table slot for its index,
// so callers never get null.
MotionRecord* motionof(GameObject* o) { return GOMotion(*o) ? GOMotion(*o) : &objmotion[GOIndex(*o)]; }
void setcontact(GameObject* o, uint8_t bit) { motionof(o)->flags1 = static_cast<uint8_t>(motionof(o)->flags1 | bit); }
bool fighting(const GameObject& o) { return (o.flags2 & kObjFighting) != 0; }
bool referee(const GameObject& o) { return GOIndex(o) == kReferee; }
bool down(const GameObject& o) {
  const ObjSteering* st = GOSteering(o);
  return st && (st->flags33 & kSteerDown);
}
// The radius doubles as a selector: a test made with exactly kStickRadius turns the body, with
// other radii it moves the body.
bool isstick(float r) { return r == kStickRadius; }

void stickpoint(GameObject* o, float& x, float& z) {
  float p[3];
  PKPlayerPoint(o, ANPT_STIKHEEL, p);
  x = p[0];
  z = p[2];
}

// The wall's steps shared by the straight boards and the corners: the
// bounce, a crash or a thud, the clamp.
int wallhit(GameObject* o, int32_t n) {
  // Speed and heading are saved first because the bounce changes the velocity, and the crash is
  // judged by how he arrived.
  const float speedbefore = o->speed;
  const int32_t headingbefore = o->direction;
  MotionRecord* m = motionof(o);
  const int bounced = PKBounce(o, n);
  // The normal n points out of the rink, so a heading close to n means skating into the wall. A
  // running countdown suppresses both crash and thud, which keeps a player who leans on the boards
  // from triggering them every tick.
  if (bounced && speedbefore > kThudSpeed && absangle(headingbefore - n) <= kSkatingIntoWall && !(m->countdown > 0.0f)) {
    if ((o->flags1 & kObjHuman) && speedbefore > kCrashSpeed && !down(*o)) {
      AUDSFXPlayAux(speedbefore > kHardCrashSpeed ? kEffectHardCrash : kEffectCrash, 100, 0, 0, o->x, o->z);
      if (speedbefore > kHardCrashSpeed) AUDSFXPlay(kCrowdCrash, 0);
      PAResetRootMotion(m);
      PAPlayAnim(o, COLBoardCrashAnim(o, n), 0, 1.0f, -1, 1, 0);
      if (gameobjects[kPuck].carrier == GOIndex(*o)) gameobjects[kPuck].carrier = -1;
      o->countdown = kPuckLockout;
      m->flags2 = static_cast<uint8_t>(m->flags2 | kMotion2BodyContact);
      // A crash ends here, before the clamp and the board contact bit below; the caller has
      // already corrected the position.
      return 1;
    }
    AUDSFXPlayAux(kEffectThud, 100, 0, 0, o->x, o->z);
    m->countdown = static_cast<float>(kThudCountdown);
  }
  const float xl = 2040.0f - o->radius, zl = 4800.0f - o->radius;
  o->x = std::clamp(float{o->x}, -xl, xl);
  o->z = std::clamp(float{o->z}, -zl, zl);
  setcontact(o, kMotionBoardContact);
  return 1;
}

// The stick test of a body already handled: his blade against the same
// boards, for a player on the ice who is not fighting.
int sticktest(GameObject* o, int (*boards)(GameObject*, float, float, float)) {
  // Position 0, the goalie, passes this test; negative positions do not.
  if (o->position < 0 || fighting(*o)) return 0;
  float sx, sz;
  stickpoint(o, sx, sz);
  // Passing kStickRadius sends the board function into its stick branch, which returns without
  // calling back here, so the recursion is one level deep.
  return boards(o, sx, sz, kStickRadius);
}

bool netathome(const GameObject& net) {
  const bool minus = GOIndex(net) == kNetMinusZ;
  // The comparison is exact on purpose of the callers' logic: a net that has slid or turned at all
  // counts as displaced and gets the general push-out in COLNetBody.
  return net.x == 0.0f && net.z == (minus ? -4272.0f : 4272.0f) && net.facing == (minus ? 0 : angle16(0x8000));
}

// Rink point to the net's frame shifted 88 towards the back of the net
// (the box's centre at the origin), and back.
void tobox(const GameObject& net, float x, float z, float& bx, float& bz) {
  // Rotates into the net's axes, then shifts. For the +z net at home (z 4272, facing half a turn,
  // cosine -1) the rink point x 0, z 4360 has rz 88, so bz is -88 + 88 = 0, the box's centre.
  float s, c;
  sincos(net.facing, s, c);
  const float rx = x - net.x, rz = z - net.z;
  bx = rx * c - rz * s;
  bz = rz * c + rx * s + kBoxHalfDepth;
}
void fromrbox(const GameObject& net, float bx, float bz, float& x, float& z) {
  float s, c;
  sincos(net.facing, s, c);
  // Undoes tobox in reverse order: first the shift, then the opposite rotation, then the net's
  // position.
  const float lz = bz - kBoxHalfDepth;
  x = net.x + bx * c + lz * s;
  z = net.z + lz * c - bx * s;
}

// Zero counts as positive, so a push built from this sign always has a direction.
float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void COLResetState() {
  for (int n = 0; n < 13; ++n) coldepthorder[n] = static_cast<uint8_t>(n);
}

// ---- the rink --------------------------------------------------------------------------

int COLRinkCode(int32_t x, int32_t z) {
  // Widened to 64 bits before abs, because the smallest int32_t has no positive counterpart.
  const int64_t ax = std::abs(static_cast<int64_t>(x)), az = std::abs(static_cast<int64_t>(z));
  // Corner arcs have centre (1080, 3840) and radius 960, so they meet the straight boards at 2040
  // and 4800. For (2000, 4500) the offsets are 920 and 660, about 1132 from the centre, which is
  // beyond the arc: code 2.
  if (ax <= 1080 || az <= 3840) return ax > 2040 || az > 4800 ? 1 : 0;
  const int64_t dx = std::min<int64_t>(ax - 1080, INT32_MAX), dz = std::min<int64_t>(az - 3840, INT32_MAX);
  return fixdist(static_cast<int32_t>(dx), static_cast<int32_t>(dz)) > 960 ? 2 : 0;
}

void COLPushAlong(GameObject* o, int32_t a, float d) {
  float s, c;
  // The sine goes to x and the cosine to z, so angle 0 points along +z and 0x4000 along +x.
  // Nothing here keeps the object in the rink; callers must do that.
  sincos(a, s, c);
  o->x += d * s;
  o->z += d * c;
}

int32_t COLBoardCrashAnim(GameObject* o, int32_t n) {
  // Angle from his facing to the wall: under 45 degrees he meets it face first, over 135 back
  // first, otherwise sideways. With d = 0x4000 and ratings[14] zero both sides of the last
  // comparison are false, which selects side B.
  const int32_t d = angle16(n - o->facing);
  if (std::abs(d) < 8192) return kAnimCrashFace;
  if (std::abs(d) > 0x6000) return kAnimCrashBack;
  const bool mirrored = o->ratings[14] != 0;
  return (d <= 0) == mirrored ? kAnimCrashSideB : kAnimCrashSideA;
}

int COLStickOffBoards(GameObject* o, float sx, float sz) {
  if (COLRinkCode(roundi(sx), roundi(sz)) == 0) return 0;
  const float dx = sx - o->x, dz = sz - o->z;
  // The distance and angle from body to blade are kept, so each trial below swings the blade
  // around the body at the same reach.
  const float f = std::sqrt(dx * dx + dz * dz);
  const int32_t l = fangle(dx, dz);
  bool minus = true, plus = true;
  // A goalie is turned only while he carries the puck, and only towards his heading target;
  // otherwise the blade is reported as handled with nothing changed.
  if (o->position == 0) {
    if (gameobjects[kPuck].carrier != GOIndex(*o)) return 1;
    const ObjSteering* st = GOSteering(*o);
    const int32_t want = st ? angle16(st->headingtarget - o->facing) : 0;
    minus = want < 0;
    plus = !minus;
  }
  // Trial turns grow from 655 (3.6 degrees) in steps of 1820 (10 degrees), the negative side
  // first, so the smallest trial that brings the blade inside wins. If none does, the facing stays
  // as it was and the result is still 1.
  for (int32_t size = 655; size < 0x7FFF; size += 1820) {
    for (int side = 0; side < 2; ++side) {
      const int32_t turn = side == 0 ? -size : size;
      if ((side == 0 && !minus) || (side == 1 && !plus)) continue;
      float s, c;
      sincos(l + turn, s, c);
      if (COLRinkCode(roundi(o->x + f * s), roundi(o->z + f * c)) != 0) continue;
      o->facing = angle16(o->facing + turn);
      // Besides turning, a skater is moved 12 units away from where the blade had been, which
      // gives the stick room; a goalie keeps his place.
      if (o->position != 0) COLPushAlong(o, l - 0x8000, 12.0f);
      return 1;
    }
  }
  return 1;
}

int COLStraightBoards(GameObject* o, float px, float pz, float r) {
  if (!o) return 0;
  const float xl = 2040.0f - r, zl = 4800.0f - r;
  if (std::abs(px) <= xl && std::abs(pz) <= zl) return 0;
  // A body whose start position was already past these limits is left alone here.
  if (std::abs(o->startx) > xl || std::abs(o->startz) > zl) return 0;
  if (isstick(r)) {
    COLStickOffBoards(o, px, pz);
    return 1;
  }
  if (std::abs(px) > xl && std::abs(o->x) > xl) o->x = std::clamp(float{o->x}, -xl, xl);
  if (std::abs(pz) > zl && std::abs(o->z) > zl) o->z = std::clamp(float{o->z}, -zl, zl);
  // Runs after the clamp so the blade is measured from the corrected body position.
  sticktest(o, COLStraightBoards);
  int32_t n;
  // When both limits are exceeded the side wall wins and supplies the normal for the bounce.
  if (std::abs(px) > xl) n = px < 0.0f ? 0xC000 : 0x4000;
  else n = pz < 0.0f ? 0x8000 : 0;
  return wallhit(o, n);
}

int COLCornerBoards(GameObject* o, float px, float pz, float r) {
  if (!o) return 0;
  if (!(std::abs(px) > r + 1080.0f && std::abs(pz) > r + 3840.0f)) return 0;
  const float cx = px < 0.0f ? -1080.0f : 1080.0f;
  const float cz = pz < 0.0f ? -3840.0f : 3840.0f;
  const float ox = px - cx, oz = pz - cz;
  // The body's centre may go only as far as the arc less its radius.
  const float arc = 960.0f - r;
  if (!(std::sqrt(ox * ox + oz * oz) > arc)) return 0;
  if (isstick(r)) {
    COLStickOffBoards(o, px, pz);
    return 1;
  }
  const int32_t n = fangle(ox, oz);
  float s, c;
  sincos(n, s, c);
  // Moves the centre back along its own radius onto the arc. With r = 60 the arc is 900; an offset
  // of (720, 960) has length 1200 and becomes (540, 720), a move of -180 and -240.
  o->x += arc * s - ox;
  o->z += arc * c - oz;
  sticktest(o, COLCornerBoards);
  return wallhit(o, n);
}

// ---- the nets --------------------------------------------------------------------------

int COLKnockNet(GameObject* o, GameObject* net, int32_t a) {
  if (!o || !net) return 0;
  // The speed needed falls as ratings[0] rises: a rating of 12 needs 72 - 12 = 60.
  if (static_cast<float>(std::lround(o->speed)) < static_cast<float>(72 - o->ratings[0])) return 0;
  if (o->position == 0) return 0;
  // Drawn only after the speed and position tests, so slow contacts use up no random number. A
  // roll below 70 leaves the net in place.
  if (GMRandom(100) < 70) return 0;
  // The contact angle is in the net's frame; adding the net's facing brings it to rink angles for
  // comparison with his heading, which must lie within 60 degrees.
  const int32_t d = angle16(o->direction - (net->facing + a));
  if (std::abs(d) > 10922) return 0;
  if (!playstopped()) matchparts.RULWhistle(o, kStopNetOff, 0);
  net->speed = 0.2f * o->speed;
  net->direction = o->direction;
  // A hit more than 20 degrees off the contact line also spins the net, by 546 (3 degrees) a tick;
  // COLNetSlide lets that spin die away.
  if (std::abs(d) > 3640) {
    MotionRecord* m = motionof(net);
    m->turnpertick = angle16(m->turnpertick + (d < 0 ? 546 : -546));
  }
  return 1;
}

void COLStickOffNetOf(GameObject* o, GameObject* net) {
  if (!o || !net || down(*o)) return;
  float sx, sz;
  stickpoint(o, sx, sz);
  float px, pz, bsx, bsz;
  // In the box's frame the net's sides are parallel to the axes, so the crossings below reduce to
  // one square root per side.
  tobox(*net, o->x, o->z, px, pz);
  tobox(*net, sx, sz, bsx, bsz);
  const float rdx = bsx - px, rdz = bsz - pz;
  const float radius = std::sqrt(rdx * rdx + rdz * rdz);
  if (!(radius > 0.0f)) return;
  const int32_t stickangle = fangle(rdx, rdz);

  // The circle of the blade against the four sides of the frame.
  int32_t rotations[8];
  // Four sides with at most two crossings each fill the eight slots exactly.
  int count = 0;
  const auto consider = [&](float x, float z) {
    if (count < 8) rotations[count++] = angle16(fangle(x - px, z - pz) - stickangle);
  };
  for (float side : {-kFrameHalfWidth, kFrameHalfWidth}) {
    const float dx = side - px;
    // Pythagoras on the circle: with radius 100 and the side 60 away, the crossings lie 80 to
    // either side of the body. A negative value means the circle misses that side.
    const float q = radius * radius - dx * dx;
    if (q < 0.0f) continue;
    const float root = std::sqrt(q);
    for (float z : {pz - root, pz + root})
      if (std::abs(z) <= kFrameHalfDepth) consider(side, z);
  }
  for (float side : {-kFrameHalfDepth, kFrameHalfDepth}) {
    const float dz = side - pz;
    const float q = radius * radius - dz * dz;
    if (q < 0.0f) continue;
    const float root = std::sqrt(q);
    for (float x : {px - root, px + root})
      if (std::abs(x) <= kFrameHalfWidth) consider(x, side);
  }
  if (count == 0) return;

  // The sign of moveerror picks the preferred way to turn. The smallest turn under 45 degrees that
  // way is taken; failing that, the smallest crossing in either direction.
  const int16_t moveangle = motionof(o)->moveerror;
  bool found = false;
  int32_t best = 0;
  for (int k = 0; k < count; ++k) {
    const int32_t rot = rotations[k];
    const bool wanted = moveangle >= 0 ? (rot >= 0 && rot < 8192) : (rot <= 0 && -rot < 8192);
    if (!wanted) continue;
    if (!found || std::abs(rot) < std::abs(best)) best = rot;
    found = true;
  }
  if (!found) {
    best = rotations[0];
    for (int k = 1; k < count; ++k)
      if (std::abs(rotations[k]) < std::abs(best)) best = rotations[k];
  }
  // tobox only rotates and shifts, so a turn measured in the net's frame applies unchanged to the
  // rink facing.
  o->facing = angle16(o->facing + best);
}

void COLStickOffNet(GameObject* o) {
  if (!o) return;
  COLStickOffNetOf(o, &gameobjects[o->z < 0.0f ? kNetMinusZ : kNetPlusZ]);
}

int COLNetBody(GameObject* o, GameObject* net, float px, float pz, float r) {
  if (!o || !net) return 0;
  const bool home = netathome(*net);

  // A goalie cannot back into his own net.
  if (o->position < 1 && !(playstopped() && !home)) {
    // With both the tested z and the start z no deeper than 4268, there is no net contact for him
    // at all.
    if (!(std::abs(pz) > 4268.0f || std::abs(o->startz) > 4268.0f)) return 0;
    const float az = std::abs(o->z), paz = std::abs(o->startz);
    // Catches the tick in which he moves deeper across the goal line between the posts. He is put
    // back at 4268 and loses only the velocity towards the net, so he can still slide sideways or
    // skate out.
    if (std::abs(px) <= r + 144.0f && az >= 4268.0f && paz <= 4272.0f && az > paz) {
      const float side = sign(o->z);
      o->z = side * 4268.0f;
      if (o->vz * side > 0.0f) o->vz = 0.0f;
      setcontact(o, kMotionNetContact);
      return 1;
    }
  }

  // A cheap rejection around the net's position before the sine and cosine are needed.
  if (std::abs(px - net->x) > r + 228.0f || std::abs(pz - net->z) > r + 228.0f) return 0;
  float bx, bz;
  tobox(*net, px, pz, bx, bz);
  const float wx = r + kBoxHalfWidth, wz = r + kBoxHalfDepth;
  if (std::abs(bx) >= wx || std::abs(bz) >= wz) return 0;

  if (isstick(r)) {
    COLStickOffNetOf(o, net);
    return 1;
  }

  const int32_t a = fangle(bx, bz);
  COLKnockNet(o, net, angle16(a - 0x8000));
  const bool athome = netathome(*net);
  if (bx == 0.0f) {
    // The extra 4 units place him clear of the box, so the same position does not count as contact
    // again.
    bz = sign(bz) * (wz + 4.0f);
  } else if (bz == 0.0f) {
    bx = sign(bx) * (wx + 4.0f);
  } else {
    // Compares how far out he is relative to each half-size. With r = 60 the limits are 240 and
    // 148; bx 60 and bz 111 give 0.25 against 0.75, so he leaves through the front or back.
    const float qz = std::abs(bz) / wz, qx = std::abs(bx) / wx;
    if (athome && qz > qx) {
      // The side is taken from where he started, not from where he is now: a fast body may already
      // be past the middle and would otherwise be pushed out on the far side.
      float prevx, prevz;
      tobox(*net, o->startx, o->startz, prevx, prevz);
      bz = sign(prevz) * (wz + 4.0f);
      bx += sign(bx) * 4.0f;
    } else if (athome && qz < qx) {
      bx = sign(bx) * (wx + 4.0f);
      bz += sign(bz) * 4.0f;
    } else {
      float s, c;
      sincos(a, s, c);
      // Used for a displaced net or equal ratios. This distance is never shorter than the one from
      // the centre to the box's edge along angle a, so the point always lands outside.
      const float dist = std::abs(wz * c) + std::abs(wx * s) + 4.0f;
      bx = dist * s;
      bz = dist * c;
    }
  }
  float x, z;
  fromrbox(*net, bx, bz, x, z);
  // The bounce expects a normal pointing from the body into the obstacle, so the outward contact
  // angle is turned to rink angles and reversed.
  PKBounce(o, angle16(a + net->facing - 0x8000));
  o->x = x;
  o->z = z;
  setcontact(o, kMotionNetContact);
  const PlayerModel* model = GOModel(*o);
  if (o->position >= 0 && !fighting(*o) && model && model->stickinhands) {
    float sx, sz;
    stickpoint(o, sx, sz);
    // Tests the blade from the new body position; the stick radius keeps this call from reaching
    // this point again.
    COLNetBody(o, net, sx, sz, kStickRadius);
  }
  return 1;
}

int COLNearNets(GameObject* o) {
  if (!o) return 0;
  const int nets[2] = {kNetPlusZ, kNetMinusZ};
  for (int k = 0; k < 2; ++k) {
    GameObject* net = &gameobjects[nets[k]];
    if (std::abs(static_cast<int64_t>(o->ix) - net->ix) > 288 || std::abs(static_cast<int64_t>(o->iz) - net->iz) > 288)
      continue;
    int hit = COLNetBody(o, net, o->x, o->z, o->radius);
    // The blade is tried only when the body missed, because a body hit already tests the stick
    // itself.
    if (!hit && !referee(*o) && !fighting(*o)) {
      float sx, sz;
      stickpoint(o, sx, sz);
      hit = COLNetBody(o, net, sx, sz, kStickRadius);
    }
    if (hit) return k == 0 ? 1 : 2;
  }
  return 0;
}

// ---- the tick's tests ------------------------------------------------------------------

int COLBoards(GameObject* o) {
  if (!o) return 0;
  MotionRecord* m = motionof(o);
  // Cleared before any early return, so the contact bits describe this tick only.
  m->flags1 = static_cast<uint8_t>(m->flags1 & ~(kMotionBoardContact | kMotionNetContact));
  if (o->flags1 & kObjOutOfRink) return 0;
  const int64_t ax = std::abs(static_cast<int64_t>(o->ix)), az = std::abs(static_cast<int64_t>(o->iz));
  const bool stickable = !referee(*o) && !fighting(*o);
  int hit = 0;
  // At least 240 from the boards only the nets can matter, and the board tests are skipped.
  if ((ax <= 1080 && az <= 4560) || (az <= 3840 && ax <= 1800)) {
    hit = COLNearNets(o);
  } else {
    int (*boards)(GameObject*, float, float, float) = (ax <= 1080 || az <= 3840) ? COLStraightBoards : COLCornerBoards;
    hit = boards(o, o->x, o->z, o->radius);
    if (!hit && stickable) {
      float sx, sz;
      stickpoint(o, sx, sz);
      hit = boards(o, sx, sz, kStickRadius);
    }
    if (!hit) hit = COLNearNets(o);
  }
  // Runs even without a hit, while the integer position is refreshed only after one.
  PKKeepInRink(o);
  if (!hit) return 0;
  ACTSyncIntPos(o);
  return 1;
}

void COLNetSlide(GameObject* net) {
  CallTrace("COLNetSlide", net);
  if (!net) return;
  MotionRecord* m = motionof(net);
  if (m->turnpertick == 0 && !(net->speed != 0.0f)) return;
  // The physics step takes the 0.2 of friction off the speed.
  if (net->speed > 0.0f) PAPhysicsStep(net);
  net->facing = angle16(net->facing + m->turnpertick);
  const int32_t turn = m->turnpertick;
  // The spin loses 46 a tick and stops at zero without changing sign. From 546 it lasts 12 ticks
  // and turns the net 3516 in all, about 19 degrees.
  m->turnpertick = static_cast<int16_t>(turn > 0 ? std::max(turn - 46, 0) : std::min(turn + 46, 0));
}

void COLBoardProximity(GameObject* o) {
  CallTrace("COLBoardProximity", o);
  if (!o) return;
  MotionRecord* m = motionof(o);
  // Half a turn, directly behind him, is the value left when no board is near.
  m->boardangle = angle16(0x8000);
  m->flags4 = static_cast<uint8_t>(m->flags4 & ~kProxNearBoards);
  const int64_t x = o->ix, z = o->iz;
  const int64_t ax = std::abs(x), az = std::abs(z);
  int32_t b;
  if (ax > 1080 && az > 3840) {
    const int32_t dx = static_cast<int32_t>(std::min<int64_t>(ax - 1080, INT32_MAX));
    const int32_t dz = static_cast<int32_t>(std::min<int64_t>(az - 3840, INT32_MAX));
    // 720 is 240 short of the 960 arc, matching the 1800 and 4560 limits of the straight boards.
    if (fixdist(dx, dz) < 720) return;
    b = fixatan2(x < 0 ? -dx : dx, z < 0 ? -dz : dz);
  } else if (ax >= 1800) {
    b = x > 0 ? 0x4000 : 0xC000;
  } else if (az >= 4560) {
    b = z > 0 ? 0 : 0x8000;
  } else {
    return;
  }
  int32_t c = o->facing;
  const ObjSteering* st = GOSteering(*o);
  // A player skating backward is measured by where he is going; at a standstill, by the direction
  // behind his back.
  if (st && (st->flags33 & kSteerBackward)) c = o->speed == 0.0f ? angle16(o->facing + 0x8000) : o->direction;
  const int32_t rel = angle16(b - c);
  m->boardangle = static_cast<int16_t>(rel);
  // The angle is stored for any nearby board, but the flag is set only when the board lies within
  // 75 degrees of his way.
  if (std::abs(rel) <= 13653) m->flags4 = static_cast<uint8_t>(m->flags4 | kProxNearBoards);
}

void COLCornerZone(GameObject* o) {
  CallTrace("COLCornerZone", o);
  if (!o) return;
  MotionRecord* m = motionof(o);
  const int64_t ax = std::abs(static_cast<int64_t>(o->ix)), az = std::abs(static_cast<int64_t>(o->iz));
  const bool deep = ax >= 288 && az >= 4080 && az <= 4560;
  m->flags4 = static_cast<uint8_t>(deep ? (m->flags4 | kProxDeepCorner) : (m->flags4 & ~kProxDeepCorner));
}

void COLNetProximity(GameObject* o) {
  CallTrace("COLNetProximity", o);
  if (!o) return;
  MotionRecord* m = motionof(o);
  const int64_t ax = std::abs(static_cast<int64_t>(o->ix)), az = std::abs(static_cast<int64_t>(o->iz));
  bool beside = false;
  if (ax >= 384 && az >= 3792 && az <= 4320) {
    const GameObject& net = gameobjects[o->iz < 0 ? kNetMinusZ : kNetPlusZ];
    const int64_t dx = static_cast<int64_t>(o->ix) - net.ix, dz = static_cast<int64_t>(o->iz) - net.iz;
    // The differences are 64-bit and are limited before the narrowing, so extreme coordinates
    // cannot wrap round into a small distance.
    const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -INT32_MAX, INT32_MAX)); };
    beside = fixdist(clamp32(dx), clamp32(dz)) <= 480;
  }
  m->flags4 = static_cast<uint8_t>(beside ? (m->flags4 | kProxBesideNet) : (m->flags4 & ~kProxBesideNet));
}

void COLDepthSort() {
  CallTrace("COLDepthSort");
  int order[13];
  for (int n = 0; n < 13; ++n) order[n] = n;
  // A Shell sort: for 13 objects the gaps are 4, then 1. It orders indices by integer z, largest
  // first.
  int gap = 1;
  while (gap * 3 + 1 < 13) gap = gap * 3 + 1;
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < 13; ++i) {
      const int item = order[i];
      int j = i;
      while (j >= gap && gameobjects[order[j - gap]].iz < gameobjects[item].iz) {
        order[j] = order[j - gap];
        j -= gap;
      }
      order[j] = item;
    }
  }
  // Inverts the permutation: if object 7 sorted first, order[0] is 7 and coldepthorder[7] becomes
  // 0.
  for (int rank = 0; rank < 13; ++rank) coldepthorder[order[rank]] = static_cast<uint8_t>(rank);
}
