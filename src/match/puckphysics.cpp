// The puck against the boards, the glass, the nets and the goals (see
// match/puckphysics.h).
#include "match/puckphysics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/anim.h"
#include "ai/animload.h"
#include "ai/animtables.h"
#include "ai/rootmotion.h"
#include "arena/arena.h"
#include "cmn/maths.h"
#include "cmn/timer.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/rinkangles.h"
#include "match/rules.h"
#include "sound/audio.h"

namespace {

using rinkangles::absangle;
using rinkangles::angle16;
using rinkangles::fangle;
using rinkangles::sincos;

// Restitution factors of PKBounce: normal, tangential.
constexpr float kGlassN = 0.6f, kGlassT = 0.4f;
constexpr float kBoardN = 0.25f, kBoardT = 0.985f;
constexpr float kBodyN = 0.2f, kBodyT = 0.95f;
constexpr float kGlassSpeedCap = 50.0f;
constexpr float kGlassImpactSpeed = 160.0f;
constexpr float kMovingAwayKeep = 0.99f;
// Angles run 65536 to the turn, so 910 is about 5 degrees, 0x5555 is 120 degrees and 18204 is
// about 100 degrees.
constexpr int32_t kHeadingClamp = 910;
constexpr int32_t kBackwardLimit = 0x5555;
constexpr int32_t kEffectTurn = 18204;

// Net region and shell.
constexpr float kNetHalfWidth = 200.0f;
constexpr float kShellA = 180.0f;
constexpr float kShellB = 110.0f;
constexpr float kShellGrow = 12.0f;
constexpr float kShellStraightBack = 108.0f;
// The square of 4.75, the radius used for both the posts and the crossbar.
constexpr float kPostRadius2 = 22.5625f;
constexpr float kFrameKeep = 0.3f;

// Outer walls while play is stopped.
constexpr float kWallX = 3000.0f, kWallReachX = 2760.0f;
constexpr float kWallZ = 5760.0f, kWallReachZ = 5520.0f;

// Goalie penalty for a puck sent over the glass, and the animation during
// which a goalie holds the puck at his "puck" point.
constexpr int kPenaltyDelayOfGame = 27;
constexpr int32_t kAnimGoalieHoldPuck = 2563;

// Fixed points standing in for skeleton points that are not resolved
// (model space: x to the side, y up, z ahead of the body).
// The heel stays within 40 ahead, so that a body held inside the boards
// never has its heel pushed through them by these stand-in points alone.
constexpr float kStandinPoints[3][3] = {
    {24.0f, 0.0f, 96.0f},  // "puck"
    {12.0f, 0.0f, 36.0f},  // "stikheel"
    {0.0f, 48.0f, 0.0f},   // "pelvis"
};

bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }
// An object without a motion record of its own falls back to its slot in objmotion, so the contact
// bits can be read and set without a null test.
MotionRecord* motionof(GameObject* o) { return GOMotion(*o) ? GOMotion(*o) : &objmotion[GOIndex(*o)]; }
uint8_t& contactbits(GameObject* o) { return motionof(o)->flags1; }
bool netcontact(GameObject* o) { return (contactbits(o) & kMotionNetContact) != 0; }
void setcontact(GameObject* o, uint8_t bit) { contactbits(o) = static_cast<uint8_t>(contactbits(o) | bit); }

bool ispuck(const GameObject* o) { return GOIndex(*o) == kPuck; }
bool isnet(const GameObject* o) { return GOIndex(*o) == kNetMinusZ || GOIndex(*o) == kNetPlusZ; }
bool loose(const GameObject& puck) { return puck.carrier < 0; }
int topobjective(const GameObject& o) { return o.objcodes[o.objindex & 7]; }

// The object a whistle "on the last puck holder" names: the holder when he
// is a player, else the puck (no player before the first touch).
GameObject* lastholder() {
  // Indices 0 to 11 are the players; -1 and every other value name the puck, so the result is
  // never null.
  const int h = matchstate.lastholder;
  return h >= 0 && h < 12 ? &gameobjects[h] : &gameobjects[kPuck];
}

void playat(int32_t effect, const GameObject& o) { AUDSFXPlayAux(effect, 100, 0, 0, o.x, o.z); }

// The board effect after a bounce: high, on the ice, or the boards.
void boardeffect(const GameObject& puck, int32_t n, float speedbefore) {
  // The heading is the one after the bounce, so this must run after PKBounce. A puck sliding along
  // the wall sits near 90 degrees from n; it has to leave more than about 10 degrees off the wall
  // to be heard.
  if (absangle(puck.direction - n) <= kEffectTurn) return;
  int32_t effect = 12;
  // The speed from before the bounce is passed in because PKBounce has already cut puck.speed by
  // the time the effect is chosen.
  if (puck.y > kGoalMouthHeight) effect = speedbefore > 140.0f ? 14 : 48;
  else if (puck.y < 24.0f) effect = 13;
  playat(effect, puck);
}

// The puck leaves play over the glass (the whistle only while play is
// live), or breaks it (the whistle always): a running penalty shot ended,
// the pass trackers cleared.
void puckoutofplay(bool whistle) {
  if (whistle) matchparts.RULWhistle(lastholder(), kStopPuckOut, 0);
  matchparts.RULPenaltyShotEnd();
  PKClearPassTrackers();
}

void overtheglass(const GameObject& puck) {
  if (!playstopped()) {
    // The penalty needs three things: live play, a last holder in position 0, and a pass state of
    // 1, 2 or 5. It is called before puckoutofplay, which blows the whistle for the same puck.
    const int h = matchstate.lastholder;
    const int pass = puck.passstate;
    if (h >= 0 && h < 12 && gameobjects[h].position == 0 && (pass == 1 || pass == 2 || pass == 5))
      RULCallPenalty(&gameobjects[h], kPenaltyDelayOfGame, 1);
  }
  puckoutofplay(!playstopped());
}

// The heading rules of a player (or the referee) after a bounce.
void playerheading(GameObject* o, int32_t n, int16_t oldheading) {
  // o->direction still holds the heading from before the bounce here, and the glide rules below
  // may read it, so they must run before the direction is taken from the new velocity.
  MotionRecord* m = GOMotion(*o);
  if (m && m->speedoffset > 0.0f) {
    const bool follow = (m->flags4 & kMotion4OffsetAdds) != 0;
    const int32_t b = follow ? o->direction : m->glideheading;
    const int32_t d = angle16(b - n);
    // Less than a quarter turn from n means the glide points into the wall. It is turned to run
    // along the wall on the side it already leaned to: at 45 degrees (d = 0x2000) it becomes n +
    // 0x4000 and keeps about 0.71 of its speed offset.
    if (std::abs(d) < 0x4000) {
      m->glideheading = angle16(d > 0 ? n + 0x4000 : n - 0x4000);
      m->flags4 = static_cast<uint8_t>(m->flags4 | kMotion4OffsetAdds);
      // The glide keeps its component along the wall: a length, so the
      // size of the sine (the accumulator already points the way).
      float s, c;
      sincos(d, s, c);
      m->speedoffset *= std::abs(s);
    }
  }
  o->direction = fangle(o->vx, o->vz);
  // The body follows the change of heading by at most about 5 degrees per bounce: a heading thrown
  // round by 0x2000 turns the facing by just 910. The movement can therefore end up far from the
  // facing, and the backward flag is set afresh below from that difference.
  const int32_t change = std::clamp(static_cast<int32_t>(angle16(o->direction - oldheading)), -kHeadingClamp, kHeadingClamp);
  o->facing = angle16(o->facing + change);
  if (ObjSteering* st = GOSteering(*o)) {
    if (absangle(o->direction - o->facing) > kBackwardLimit) st->flags33 = static_cast<uint8_t>(st->flags33 | kSteerBackward);
    else st->flags33 = static_cast<uint8_t>(st->flags33 & ~kSteerBackward);
  }
}

// The point of the (1 - t) rest of a path, and the board clamp.
void clampinboards(GameObject* o) {
  // The limits are for the object's centre, one radius inside the boards. The rounded corners are
  // not considered here; PKKeepInRink handles those.
  const float xl = kBoardHalfWidth - o->radius;
  const float zl = kBoardHalfLength - o->radius;
  o->x = std::clamp(float{o->x}, -xl, xl);
  o->z = std::clamp(float{o->z}, -zl, zl);
}

}  // namespace

// ---- state words -------------------------------------------------------------------------

int32_t pkforceglassbreak = 0;

// Both words must hold the same value: -1 when the puck is in no net, 1 for the net at -z and 0
// for the one at +z. The shell tests read lasttouch to decide whether the puck meets the net from
// inside or outside.
void PKSetNetTracker(int32_t value) {
  matchstate.lasttouch = value;
  puckinnet = value;
}

int16_t PKPassTracker(int which) {
  int16_t v;
  // The second tracker starts at byte 3, an odd offset for a 16-bit value, so it is copied
  // bytewise instead of being read through a pointer.
  std::memcpy(&v, matchstate.work921 + (which ? 3 : 0), sizeof v);
  return v;
}

void PKSetPassTracker(int which, int16_t value) { std::memcpy(matchstate.work921 + (which ? 3 : 0), &value, sizeof value); }

void PKClearPassTrackers() {
  PKSetPassTracker(0, 0);
  PKSetPassTracker(1, 0);
  matchstate.onetimerrequest = 0;
}

// The tilt lives at a fixed byte offset inside the puck's entry of objmotion; the assertion below
// keeps the four bytes within the record.
int32_t PKPuckTilt2() {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&objmotion[kPuck]) + kPuckTilt2At, sizeof v);
  return v;
}

namespace {
void setpucktilt2(int32_t v) { std::memcpy(reinterpret_cast<uint8_t*>(&objmotion[kPuck]) + kPuckTilt2At, &v, sizeof v); }
static_assert(kPuckTilt2At + 4 <= static_cast<int>(sizeof(MotionRecord)));
}  // namespace

void PKResetState() { pkforceglassbreak = 0; }

// ---- bounce ------------------------------------------------------------------------------

int PKBounce(GameObject* o, int32_t n) {
  // The heading n points from the rink towards the wall. The result is 1 after a real bounce and 0
  // when the velocity was left unreflected: no object, a puck that went out of play, or one not
  // moving into the wall.
  if (!o) return 0;
  float s, c;
  sincos(n, s, c);
  // N is the velocity away from the wall, negative while moving into it, and T the velocity along
  // it. Putting them back with N unchanged in sign is what reverses the motion. With n = 0x4000
  // and a puck at vx 100, vz 50 on the boards, N = -100 and T = -50 become -25 and -49.25, giving
  // vx -25 and vz 49.25.
  float N = -(o->vx * s + o->vz * c);
  float T = o->vx * c - o->vz * s;
  const bool puck = ispuck(o);
  // The net contact bit must be set before the call: a puck hitting the net above board height
  // would otherwise be tested against the glass.
  const bool net = puck && netcontact(o);

  bool glass = false;
  if (puck && o->y > kBoardTop && !net) {
    // The order matters: a puck above the glass leaves play before the glass itself is tested for
    // breaking, and only a puck that passes both tests rebounds from it.
    const int32_t boundary = PKBoundaryHeight(o->x, o->z);
    if (o->y > static_cast<float>(boundary)) {
      overtheglass(*o);
      return 0;
    }
    if (PKGlassBreakCheck(o)) {
      matchstate.puckwork55 = 1;
      puckoutofplay(true);
      return 0;
    }
    glass = true;
  }

  // Already moving away from or along the wall: reflecting now would drive the object back into
  // it. A puck just loses one percent of its speed, with vx and vz as they were.
  if (N >= 0.0f) {
    if (puck) o->speed *= kMovingAwayKeep;
    return 0;
  }

  if (glass) {
    N *= kGlassN;
    T *= kGlassT;
    PKSetSpin(o);
    if (o->vy > 0.0f) o->vy *= 0.5f;
    // The shake starts now: the arena fades it by the ticks since this one.
    if (o->speed > kGlassImpactSpeed) ARENAGlassImpact(o->x, o->y, o->z, 1.7f, getticks());
  } else if (puck) {
    N *= kBoardN;
    T *= kBoardT;
  } else {
    N *= kBodyN;
    T *= kBodyT;
  }

  o->vx = T * c + N * s;
  o->vz = N * c - T * s;

  const int16_t oldheading = o->direction;
  const bool fighting = (o->flags2 & 0x01) != 0;
  // The puck, the nets and a player with bit 0x01 of flags2 set simply take the heading of the new
  // velocity; everyone else goes through the slower turning rules.
  if (puck || isnet(o) || fighting) o->direction = fangle(o->vx, o->vz);
  else playerheading(o, n, oldheading);

  const float length = std::sqrt(o->vx * o->vx + o->vz * o->vz);
  // A bounce may not add speed. The speed word is lowered to the length of the new velocity but
  // stays as it is when it was already smaller, and the glass caps it at 50.
  o->speed = std::min(float{o->speed}, length);
  if (glass) o->speed = std::min(float{o->speed}, kGlassSpeedCap);

  if (puck) {
    if (loose(*o) && !net && N < -1024.0f) {
      o->vy = -static_cast<float>(GMRandom(8));
      PKSetSpin(o);
    }
    // A rebound ends a penalty shot when the puck is loose or lies beyond the goal line; a carried
    // puck in front of the line leaves the attempt running.
    if (loose(*o) || std::abs(o->z) > kGoalLine) matchparts.RULPenaltyShotEnd();
    PKClearPassTrackers();
  }
  return 1;
}

// ---- boards ------------------------------------------------------------------------------

int PKCornerBoards(GameObject* puck) {
  if (!puck) return 0;
  const float R = puck->radius;
  if (!(std::abs(puck->x) > kBoardHalfWidth - (R + kCornerRadius) &&
        std::abs(puck->z) > kBoardHalfLength - (R + kCornerRadius)))
    return 0;
  const float cx = puck->x > 0.0f ? kCornerCentreX : -kCornerCentreX;
  const float cz = puck->z > 0.0f ? kCornerCentreZ : -kCornerCentreZ;
  // The puck's centre may move on a circle smaller than the corner arc by its own radius, so the
  // path is tested against r as if the puck were a point.
  const float r = kCornerRadius - R;
  const float ox = puck->x - cx, oz = puck->z - cz;
  if (std::sqrt(ox * ox + oz * oz) <= r) return 0;

  const float px = puck->startx - cx, pz = puck->startz - cz;
  const float dx = puck->x - puck->startx, dz = puck->z - puck->startz;
  // The crossing solves |p + t d| = r for the tick's path, t running from 0 at the start to 1 at
  // the end. With r 100 and a path along x from 90 to 110, a = 400, b = 3600 and cc = -1900, so t
  // = (4000 - 3600) / 800 = 0.5 and the contact is at 100.
  const float a = dx * dx + dz * dz;
  if (!(a > 0.0f)) return 0;
  const float b = 2.0f * (px * dx + pz * dz);
  const float cc = px * px + pz * pz - r * r;
  const float D = b * b - 4.0f * a * cc;
  float t = 0.0f;
  if (D >= 0.0f) {
    const float root = std::sqrt(D);
    // The larger root is where a path from inside leaves the circle. If neither root falls within
    // the tick, t stays 0 and the start of the path serves as the contact point.
    t = (root - b) / (2.0f * a);
    if (t < 0.0f || t > 1.0f) {
      t = (-b - root) / (2.0f * a);
      if (t < 0.0f || t > 1.0f) t = 0.0f;
    }
  }
  const float qx = px + t * dx, qz = pz + t * dz;

  // A carried puck is held at the contact point without a bounce; its velocity belongs to its
  // carrier.
  if (!loose(*puck)) {
    puck->x = cx + qx;
    puck->z = cz + qz;
    return 1;
  }
  const int32_t n = fangle(qx, qz);
  const float speedbefore = puck->speed;
  const int bounced = PKBounce(puck, n);
  puck->x = cx + qx + (1.0f - t) * dx;
  puck->z = cz + qz + (1.0f - t) * dz;
  // Without a bounce the puck stays at the end of its path and is not clamped, so one that cleared
  // the glass can fly on. The 1 still tells PKUpdate that the corner dealt with it.
  if (!bounced) return 1;
  boardeffect(*puck, n, speedbefore);
  clampinboards(puck);
  return 1;
}

// The sides are tested before the ends, and one call bounces off one wall at most. PKUpdate runs
// the corner test first, so a puck beyond both limits has normally been handled there.
int PKStraightBoards(GameObject* puck) {
  if (!puck) return 0;
  const float xl = kBoardHalfWidth - puck->radius;
  const float zl = kBoardHalfLength - puck->radius;
  if (std::abs(puck->x) <= xl && std::abs(puck->z) <= zl) return 0;

  int32_t n;
  float t, contactx, contactz;
  if (std::abs(puck->x) > xl) {
    // No velocity across the wall means there is no crossing to find, and the division below would
    // be by zero.
    if (puck->vx == 0.0f) return 0;
    const float wall = puck->x < 0.0f ? -xl : xl;
    n = puck->x < 0.0f ? 0xC000 : 0x4000;
    if (!loose(*puck)) {
      puck->x = wall;
      return 1;
    }
    // t is the distance past the wall measured in velocities: 6 units beyond with vx 24 gives
    // 0.25, so the contact lies a quarter of vz back along z.
    t = (puck->x - wall) / puck->vx;
    contactx = wall;
    contactz = puck->z - t * puck->vz;
  } else {
    if (puck->vz == 0.0f) return 0;
    const float wall = puck->z < 0.0f ? -zl : zl;
    n = puck->z < 0.0f ? 0x8000 : 0;
    if (!loose(*puck)) {
      puck->z = wall;
      return 1;
    }
    t = (puck->z - wall) / puck->vz;
    contactx = puck->x - t * puck->vx;
    contactz = wall;
  }

  const float speedbefore = puck->speed;
  // With no bounce the position is left beyond the boards on purpose of the return value alone:
  // the wall counts as handled, but neither the sound nor the clamp applies.
  if (!PKBounce(puck, n)) return 1;
  puck->x = contactx + (1.0f - t) * puck->vx;
  puck->z = contactz + (1.0f - t) * puck->vz;
  boardeffect(*puck, n, speedbefore);
  puck->x = std::clamp(float{puck->x}, -xl, xl);
  puck->z = std::clamp(float{puck->z}, -zl, zl);
  return 1;
}

void PKKeepInRink(GameObject* o) {
  // This corrects the position without touching the velocity, and is skipped for an object whose
  // current objective code is 1.
  if (!o || topobjective(*o) == 1) return;
  const float R = o->radius;
  const float ax = std::abs(o->x), az = std::abs(o->z);
  if (ax > kCornerCentreX - R && az > kCornerCentreZ - R) {
    const float cx = o->x > 0.0f ? kCornerCentreX : -kCornerCentreX;
    const float cz = o->z > 0.0f ? kCornerCentreZ : -kCornerCentreZ;
    const float r = kCornerRadius - R;
    const float dx = o->x - cx, dz = o->z - cz;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d > r) {
      // The object is pulled back along the line to the corner's centre: with r 100 and d 125 the
      // offset shrinks by 0.8. d is above r here, and r is positive for anything smaller than the
      // corner, so the division is sound.
      o->x = cx + dx * (r / d);
      o->z = cz + dz * (r / d);
      setcontact(o, kMotionBoardContact);
    }
    return;
  }
  const float xl = kBoardHalfWidth - R, zl = kBoardHalfLength - R;
  if (ax <= xl && az <= zl) return;
  // An object that was already outside when the tick began is left alone; the clamp is for one
  // that crossed the boards during this tick.
  if (std::abs(o->startx) > xl || std::abs(o->startz) > zl) return;
  setcontact(o, kMotionBoardContact);
  o->x = std::clamp(float{o->x}, -xl, xl);
  o->z = std::clamp(float{o->z}, -zl, zl);
}

void PKHitStands(GameObject* puck) {
  // Dropping y to 0 also keeps the sounds to one landing: a second call, for the other axis or on
  // the next tick, finds the puck down and just holds its speed at 0.
  if (puck->y > 0.0f) {
    puck->y = 0.0f;
    playat(36, *puck);
    AUDSFXRandomMutter(77 + GMRandom(4), 0, 100, puck->x, puck->z);
  }
  puck->speed = 0.0f;
}

void PKOuterWalls(GameObject* puck) {
  if (!puck) return;
  // During live play nothing may leave the rink, so the boards apply here too. The far walls in
  // the stands take over once play is stopped.
  if (!playstopped()) {
    PKKeepInRink(puck);
    return;
  }
  if (puck->x > kWallReachX) {
    puck->x = kWallX;
    PKHitStands(puck);
  } else if (puck->x < -kWallReachX) {
    puck->x = -kWallX;
    PKHitStands(puck);
  }
  if (puck->z > kWallReachZ) {
    puck->z = kWallZ;
    PKHitStands(puck);
  } else if (puck->z < -kWallReachZ) {
    puck->z = -kWallZ;
    PKHitStands(puck);
  }
}

// ---- spin and sound ---------------------------------------------------------------------

void PKSetSpin(GameObject* puck) {
  if (puck->speed < 10.0f && puck->y < 1.0f) {
    PKStopSpin(puck);
    return;
  }
  const float speed = puck->speed;
  // The speed is brought into 0 to 32767 before the conversion, so the random range is never
  // negative or too large.
  const int32_t whole = speed >= 32767.0f ? 32767 : static_cast<int32_t>(std::max(speed, 0.0f));
  const int32_t r = GMRandom(whole);
  // The base rate is a twelfth of half a turn, about -2731, raised by a random share of up to
  // roughly the same again. Speed 99 with a draw of 50 gives a factor of 1.5 and a spin of -4096.
  const float spin = -32768.0f * (1.0f + static_cast<float>(r) / (speed + 1.0f)) / 12.0f;
  PASetPuckSpinRate(static_cast<int32_t>(spin));
}

void PKStopSpin(GameObject*) {
  PASetPuckSpinRate(0);
  const int32_t tilt = angle16(PAPuckSpinAngle());
  // The puck comes to rest flat on whichever face is nearer: a tilt within a quarter turn of 0
  // becomes 0, while 20000, for example, becomes half a turn.
  PASetPuckSpinAngle(std::abs(tilt) < 16385 ? 0 : -32768);
  setpucktilt2(0);
}

void PKNetSound(GameObject* puck, int32_t n) {
  if (loose(*puck) && puck->y <= 8.0f && puck->speed >= 12.0f && absangle(puck->direction - n) > kEffectTurn)
    playat(22, *puck);
}

// ---- the goals -----------------------------------------------------------------------------

namespace {

bool netathome(const GameObject& net) {
  // The comparisons are exact, so the least shift or turn makes the net count as moved. At home
  // the net at -z faces 0 and the one at +z faces half a turn.
  const bool minus = GOIndex(net) == kNetMinusZ;
  return net.x == 0.0f && net.z == (minus ? -kGoalLine : kGoalLine) && net.facing == (minus ? 0 : angle16(0x8000));
}

// 1 for the net at -z, 0 for the net at +z: the tracker's value for a puck
// held in it.
int32_t trackerfor(const GameObject& net) { return GOIndex(net) == kNetMinusZ ? 1 : 0; }

// The roof: a puck crossing the height of the net's top this tick bounces
// off it. Returns the new height; *stop when it came to rest on the roof.
float roofbounce(GameObject* puck, float prevy, bool& stop) {
  stop = false;
  // f is the part of the tick before the roof was reached. The caller has checked that the two
  // heights lie on different sides, so the divisor is not 0. Falling from 10 above to 10 below at
  // vy -20 gives f = 0.5, vy = 10 and a new height 5 above the roof.
  const float f = (kGoalMouthHeight - prevy) / (puck->y - prevy);
  puck->vy = -0.5f * puck->vy;
  float y = kGoalMouthHeight + (1.0f - f) * puck->vy;
  if (prevy <= kGoalMouthHeight) {
    // A puck hitting from below is kept at least 1 under the roof, so it stays on its own side and
    // the caller goes on to the goal tests. One from above is kept at least 1 over it, and rests
    // when it rebounds at less than 4.
    y = std::min(y, kGoalMouthHeight - 1.0f);
  } else {
    if (puck->vy < 4.0f) stop = true;
    y = std::max(y, kGoalMouthHeight + 1.0f);
  }
  return y;
}

// The shell step shared by both frames: contact point and normal in the
// frame of the test, turned into rink coordinates by (rotate, ox, oz).
struct NetFrame {
  // The defaults make the rink itself the frame, which is how a net at home is tested. For a moved
  // net the origin is the net's position, local z is 0 at its front and runs negative towards its
  // back.
  float s = 0.0f, c = 1.0f;  // sine and cosine of the net's facing
  float ox = 0.0f, oz = 0.0f;  // the frame's origin in rink coordinates
  int32_t facing = 0;
  void torink(float lx, float lz, float& x, float& z) const {
    x = ox + lx * c + lz * s;
    z = oz + lz * c - lx * s;
  }
  void tolocal(float x, float z, float& lx, float& lz) const {
    const float rx = x - ox, rz = z - oz;
    lx = rx * c - rz * s;
    lz = rz * c + rx * s;
  }
};

int shellbounce(GameObject* puck, const NetFrame& frame, float x0, float z0, float x1, float z1, float refz,
                int goalscored, int32_t straightback) {
  PKShellContact contact{};
  if (!PKNetShellPath(x0, z0, x1, z1, refz, goalscored, &contact)) return 0;
  // The normal is taken as the heading from the shell's centre to the contact point. Within 108 of
  // the middle the back counts as flat and the caller's straight heading is used.
  int32_t n = fangle(contact.x, contact.z);
  if (std::abs(contact.x) < kShellStraightBack) n = straightback;
  float v[3] = {contact.x, 0.0f, contact.z};
  // Inside the net the contact is moved 12 towards the centre and n already points at the netting.
  // Outside it is moved 12 outwards and n is reversed, because the netting then lies towards the
  // centre. Either way the puck ends on the side it came from.
  if (goalscored || matchstate.lasttouch >= 0) {
    PKVecShrink12(v);
  } else {
    PKVecGrow12(v);
    n = angle16(n - 0x8000);
  }
  const int32_t rinkn = angle16(n + frame.facing);
  // The bit is set before PKBounce, which reads it to leave out the glass tests.
  setcontact(puck, kMotionNetContact);
  PKBounce(puck, rinkn);
  PKNetSound(puck, rinkn);
  // The net takes more speed after the bounce: half of it on the ice, 70 percent in the air. This
  // comes after PKNetSound, which needs the speed before the cut.
  puck->speed *= puck->y < 0.0001f ? 0.5f : 0.3f;
  float x, z;
  frame.torink(v[0], refz + v[2], x, z);
  puck->x = x;
  puck->z = z;
  return 1;
}

bool crossesroof(float y, float prevy) { return (y > kGoalMouthHeight) != (prevy > kGoalMouthHeight); }

}  // namespace

// Intersects the tick's path with an ellipse centred on x 0, z refz, 180 across and 110 deep, each
// 12 larger when the tracker says the puck is outside. The contact's z is relative to refz.
// Heading straight in at x 0 from 150 to 100 in front of the centre, it meets the outer shell at
// 122 with t = 0.56.
int PKNetShellPath(float x0, float z0, float x1, float z1, float refz, int goalscored, PKShellContact* contact) {
  const float grow = matchstate.lasttouch == -1 ? kShellGrow : 0.0f;
  const float A = kShellA + grow, B = kShellB + grow;
  const float A2 = A * A, B2 = B * B;
  const float px = x0, pz = z0 - refz;
  const float dx = x1 - x0, dz = z1 - z0;
  float t1, t2;
  if (dx == 0.0f) {
    // No movement across: x stays; solve for z.
    if (dz == 0.0f) return 0;
    // A negative value means the path runs past the side of the ellipse and cannot meet it.
    const float q = B2 * (1.0f - px * px / A2);
    if (q < 0.0f) return 0;
    const float root = std::sqrt(q);
    t1 = (-root - pz) / dz;
    t2 = (root - pz) / dz;
  } else if (std::abs(dz / dx) > 10.0f) {
    // Steep path: x as a function of z, x = px + k (z - pz).
    const float k = dx / dz;
    const float e = px - k * pz;  // x at z = 0
    const float qa = k * k / A2 + 1.0f / B2;
    const float qb = 2.0f * k * e / A2;
    const float qc = e * e / A2 - 1.0f;
    const float D = qb * qb - 4.0f * qa * qc;
    if (D < 0.0f) return 0;
    const float root = std::sqrt(D);
    t1 = ((-qb - root) / (2.0f * qa) - pz) / dz;
    t2 = ((-qb + root) / (2.0f * qa) - pz) / dz;
  } else {
    // z as a function of x, z = pz + k (x - px).
    const float k = dz / dx;
    const float e = pz - k * px;  // z at x = 0
    const float qa = 1.0f / A2 + k * k / B2;
    const float qb = 2.0f * k * e / B2;
    const float qc = e * e / B2 - 1.0f;
    const float D = qb * qb - 4.0f * qa * qc;
    if (D < 0.0f) return 0;
    const float root = std::sqrt(D);
    t1 = ((-qb - root) / (2.0f * qa) - px) / dx;
    t2 = ((-qb + root) / (2.0f * qa) - px) / dx;
  }
  // The order of the two roots depends on the direction of travel, so they are sorted: t1 is the
  // entry into the ellipse and t2 the exit.
  if (t1 > t2) std::swap(t1, t2);
  if (!std::isfinite(t1) || !std::isfinite(t2)) return 0;
  const auto inpath = [](float t) { return t >= 0.0f && t <= 1.0f; };
  float t;
  // After a goal the puck has come in through the open front, so the entry is ignored and the
  // exit, where it strikes the netting from inside, is the one that counts.
  if (goalscored) {
    if (!inpath(t2)) return 0;
    t = t2;
  } else if (inpath(t1)) {
    t = t1;
  } else if (inpath(t2)) {
    // A negative t2 means the path began beyond the shell although the tracker has the puck in the
    // net. Accepting it puts the puck back on the shell instead of letting it slip through.
    t = t2;
  } else if (t2 < 0.0f && matchstate.lasttouch >= 0) {
    t = t2;
  } else {
    return 0;
  }
  contact->x = px + t * dx;
  contact->t = t;
  contact->z = pz + t * dz;
  return 1;
}

int PKNetShell(GameObject* puck, float refz, int goalscored, PKShellContact* contact) {
  return PKNetShellPath(puck->startx, puck->startz, puck->x, puck->z, refz, goalscored, contact);
}

namespace {

// Where the path from (du, dz), relative to the centre of a round bar of the
// goal frame, meets the bar along the velocity (vu, vz): the crossing nearer
// the start. A velocity along one axis is solved on that axis alone (zstill:
// the puck has no whole-unit z speed). False when the line misses the bar.
bool PKBarCrossing(float du, float dz, float vu, float vz, bool zstill, float& iu, float& iz) {
  float au, az, bu, bz;
  if (std::abs(vu) < 0.0001f) {
    au = bu = du;
    const float root = std::sqrt(std::max(kPostRadius2 - du * du, 0.0f));
    az = root;
    bz = -root;
  } else if (zstill) {
    az = bz = dz;
    const float root = std::sqrt(std::max(kPostRadius2 - dz * dz, 0.0f));
    au = root;
    bu = -root;
  } else {
    const float m = vz / vu;
    // The path is the line z = m u + c, put into the circle's equation. From (-10, -10) with m = 1
    // the line meets the bar at about 3.36 and -3.36 on both axes, and the nearer point, -3.36, is
    // taken.
    const float c = dz - du * m;
    const float qa = m * m + 1.0f, qb = 2.0f * c * m, qc = c * c - kPostRadius2;
    const float D = qb * qb - 4.0f * qa * qc;
    if (D < 0.0f) return false;
    const float root = std::sqrt(D);
    au = (-qb + root) / (2.0f * qa);
    bu = (-qb - root) / (2.0f * qa);
    az = m * au + c;
    bz = m * bu + c;
  }
  const float da = (au - du) * (au - du) + (az - dz) * (az - dz);
  const float db = (bu - du) * (bu - du) + (bz - dz) * (bz - dz);
  iu = da <= db ? au : bu;
  iz = da <= db ? az : bz;
  return true;
}

}  // namespace

// The path is tested relative to the post's centre in the x-z plane. When it misses, 0 is returned
// and the puck is unchanged.
int PKPostHit(GameObject* puck, float pcx, float pcz) {
  float ix, iz;
  if (!PKBarCrossing(puck->startx - pcx, puck->startz - pcz, puck->vx, puck->vz, puck->ivz == 0, ix, iz)) return 0;
  puck->x = pcx + ix;
  puck->z = pcz + iz;
  const int32_t n = fangle(ix, iz);
  puck->speed *= kFrameKeep;
  // Mirrors the heading about the normal n: a puck coming straight at the post, at n + 0x8000,
  // leaves at n. The velocity is then rebuilt from this heading and the reduced speed so that the
  // three agree.
  puck->direction = angle16(2 * n - puck->direction - 0x8000);
  float s, c;
  sincos(puck->direction, s, c);
  puck->vx = puck->speed * s;
  puck->vz = puck->speed * c;
  puck->vy = static_cast<float>(GMRandom(20) - 10);
  return 1;
}

// The same reflection as PKPostHit but in the y-z plane, with height in the place of x. vx is
// kept, so the speed and heading on the ice have to be worked out again from vx and the new vz.
int PKCrossbarHit(GameObject* puck, float cy, float cz) {
  float iy, iz;
  if (!PKBarCrossing(puck->starty - cy, puck->startz - cz, puck->vy, puck->vz, puck->ivz == 0, iy, iz)) return 0;
  puck->y = cy + iy;
  puck->z = cz + iz;
  const int32_t n = fangle(iy, iz);
  const int32_t a = angle16(2 * n - fangle(puck->vy, puck->vz) - 0x8000);
  const float length = std::sqrt(puck->vy * puck->vy + puck->vz * puck->vz) * kFrameKeep;
  float s, c;
  sincos(a, s, c);
  puck->vy = length * s;
  puck->vz = length * c;
  puck->speed = std::sqrt(puck->vx * puck->vx + puck->vz * puck->vz);
  puck->direction = fangle(puck->vx, puck->vz);
  return 1;
}

// Tests the path against a net standing at home, in this order: roof, scoring plane with its posts
// and crossbar, then netting. It returns 1 when the puck was deflected or held and 0 when it moves
// on freely.
int PKGoalMouth(GameObject* puck, GameObject* net) {
  if (!puck || !net) return 0;
  const bool minusnet = GOIndex(*net) == kNetMinusZ;
  const float sign = minusnet ? -1.0f : 1.0f;
  const float R = puck->radius;
  // The scoring plane lies one puck radius beyond 4280, so the centre crosses it when the whole
  // puck is past that distance.
  const float G = 4280.0f + R;

  // Which net: that of the puck's half, and for a carried puck only the
  // net its carrier attacks.
  if ((puck->z < 0.0f) != minusnet) return 0;
  if (puck->carrier >= 0 && puck->carrier < 12) {
    const bool attacksplus = (gameobjects[puck->carrier].flags1 & kObjDefendsMinusZ) != 0;
    if (attacksplus == minusnet) return 0;
  }

  const float y = puck->y, py = puck->starty;
  const float az = std::abs(puck->z), paz = std::abs(puck->startz);
  // Each test drops a path whose start and end are both beyond the same side of the net. A path
  // with its ends on different sides is kept, as a fast puck may pass through within one tick.
  if (y > kGoalMouthHeight && py > kGoalMouthHeight) return 0;
  if (az < kGoalLine && paz < kGoalLine) return 0;
  if (az > kNetBack && paz > kNetBack) return 0;
  if (puck->x > kNetHalfWidth && puck->startx > kNetHalfWidth) return 0;
  if (puck->x < -kNetHalfWidth && puck->startx < -kNetHalfWidth) return 0;

  // The roof.
  if (crossesroof(y, py)) {
    bool rests = false;
    const float newy = roofbounce(puck, py, rests);
    if (rests) {
      puck->speed = 0.0f;
      matchparts.RULWhistle(&gameobjects[kPuck], kStopPuckOut, 0);
    }
    puck->y = newy;
    if (newy >= kGoalMouthHeight) return 1;
  }

  int goalscored = 0;
  if (az != paz) {
    if (paz <= G && G < az) {
      // Crossing the scoring plane inwards.
      const float f = (G - paz) / (az - paz);
      const float xc = puck->startx + f * (puck->x - puck->startx);
      const float yc = puck->starty + f * (puck->y - puck->starty);
      if (std::abs(xc) < kGoalMouthHalfWidth && yc < kGoalMouthHeight) {
        matchparts.RULGoalScored(net);
        goalscored = 1;
        // The tracker is set before the shell test below, which then uses the inner shell. The
        // code goes on to that test so that a hard shot is stopped by the back of the net in the
        // same tick.
        PKSetNetTracker(trackerfor(*net));
        PKClearPassTrackers();
      } else if (std::abs(xc) < kPostBandOuter && yc < kCrossbarBandTop) {
        PKSetSpin(puck);
        playat(15, *puck);
        matchparts.EVPostCall();
        if (yc >= kGoalMouthHeight) PKCrossbarHit(puck, yc, sign * kGoalLine);
        else PKPostHit(puck, xc > 0.0f ? kPostCentreX : -kPostCentreX, sign * kGoalLine);
        // After the deflection the puck may still lie between the posts and behind the plane,
        // which also counts as a goal.
        if (std::abs(puck->x) < kPostCentreX && std::abs(puck->z) > G) {
          matchparts.RULGoalScored(net);
          // Otherwise a penalty shot goes on only while the puck is in front of the plane and 160
          // times its z velocity would carry it past one.
          PKSetNetTracker(trackerfor(*net));
        } else if (std::abs(puck->z) > G || !(std::abs(puck->z + 160.0f * puck->vz) > G)) {
          matchparts.RULPenaltyShotEnd();
        }
        PKClearPassTrackers();
        return 1;
      } else {
        matchparts.RULPenaltyShotEnd();
        PKClearPassTrackers();
      }
    } else if (G < paz && paz <= kNetBack && az <= G) {
      // Leaving outwards: back out through the mouth, or past the frame.
      const float f = (G - paz) / (az - paz);
      const float xc = puck->startx + f * (puck->x - puck->startx);
      const float yc = puck->starty + f * (puck->y - puck->starty);
      if (std::abs(xc) < kGoalMouthHalfWidth && yc < kGoalMouthHeight) {
        // Leaving through the mouth meets no netting, so the puck is marked as outside and the
        // shell test is skipped.
        PKSetNetTracker(-1);
        return 0;
      }
    } else if (!(az > G || paz > G)) {
      return 0;
    }
  }

  // The net's shell.
  const float h = std::clamp(float{puck->y}, 0.0f, kGoalMouthHeight);
  // The centre of the shell moves towards the rink with height, by 1 for every 6: 4320 on the ice,
  // 4316 at a height of 24.
  const float refz = sign * (4320.0f - h / 6.0f);
  NetFrame rink;
  return shellbounce(puck, rink, puck->startx, puck->startz, puck->x, puck->z, refz, goalscored,
                     minusnet ? 0x8000 : 0);
}

// Works like PKGoalMouth but in the net's own frame, and crossing the mouth of a moved net scores
// nothing: it sets the tracker and ends a penalty shot. A net still at home is passed on to
// PKGoalMouth.
int PKGoalMouthMoved(GameObject* puck, GameObject* net) {
  if (!puck || !net) return 0;
  if (netathome(*net)) return PKGoalMouth(puck, net);

  NetFrame frame;
  frame.facing = net->facing;
  sincos(net->facing, frame.s, frame.c);
  frame.ox = net->x;
  frame.oz = net->z;
  float lx, lz, plx, plz;
  frame.tolocal(puck->x, puck->z, lx, lz);
  frame.tolocal(puck->startx, puck->startz, plx, plz);

  const float y = puck->y, py = puck->starty;
  if (y > kGoalMouthHeight && py > kGoalMouthHeight) return 0;
  if (lz > 0.0f && plz > 0.0f) return 0;
  if (lz < -176.0f && plz < -176.0f) return 0;
  if (lx > kNetHalfWidth && plx > kNetHalfWidth) return 0;
  if (lx < -kNetHalfWidth && plx < -kNetHalfWidth) return 0;

  if (crossesroof(y, py)) {
    bool rests = false;
    puck->y = roofbounce(puck, py, rests);
    if (puck->y >= kGoalMouthHeight) return 1;
  }

  if (lz != plz) {
    if (plz >= 0.0f && lz < 0.0f) {
      // Local z is positive in front of the net, so coming from 30 in front to 10 behind gives f =
      // 30 / 40 = 0.75.
      const float f = plz / (plz - lz);
      const float xc = plx + f * (lx - plx);
      const float yc = puck->starty + f * (puck->y - puck->starty);
      if (std::abs(xc) < kGoalMouthHalfWidth && yc < kGoalMouthHeight) {
        PKSetNetTracker(trackerfor(*net));
        matchparts.RULPenaltyShotEnd();
        PKClearPassTrackers();
      } else if (std::abs(xc) < kPostBandOuter && yc < kCrossbarBandTop) {
        PKSetSpin(puck);
        playat(15, *puck);
        matchparts.EVPostCall();
        puck->vy = static_cast<float>(GMRandom(20) - 10);
        matchparts.RULPenaltyShotEnd();
        PKClearPassTrackers();
        return 1;
      }
    } else if (plz < 0.0f && lz >= 0.0f) {
      const float f = plz / (plz - lz);
      const float xc = plx + f * (lx - plx);
      const float yc = puck->starty + f * (puck->y - puck->starty);
      if (std::abs(xc) < kGoalMouthHalfWidth && yc < kGoalMouthHeight) {
        PKSetNetTracker(-1);
        return 0;
      }
    }
  }

  const float h = std::clamp(float{puck->y}, 0.0f, kGoalMouthHeight);
  return shellbounce(puck, frame, plx, plz, lx, lz, -48.0f + h / 6.0f, 0, 0x8000);
}

int PKNets(GameObject* puck) {
  if (!puck) return 0;
  // Nets can be off their places while play is stopped, so the test that follows the net's
  // position and facing is used then. The result is 1 for the net at +z, 2 for the one at -z and 0
  // for neither.
  const auto test = playstopped() ? PKGoalMouthMoved : PKGoalMouth;
  if (test(puck, &gameobjects[kNetPlusZ])) return 1;
  if (test(puck, &gameobjects[kNetMinusZ])) return 2;
  return 0;
}

// ---- the tick ------------------------------------------------------------------------------

void PKUpdate() {
  CallTrace("PKUpdate");
  GameObject* puck = &gameobjects[kPuck];
  MotionRecord* m = motionof(puck);
  // The contacts belong to one tick. A net contact left from the last one would make PKBounce skip
  // the glass.
  m->flags1 = static_cast<uint8_t>(m->flags1 & ~(kMotionBoardContact | kMotionNetContact));

  const float az = std::abs(puck->z), paz = std::abs(puck->startz);
  const bool atgoal = (az >= kGoalLine || paz >= kGoalLine) && !(az > 4464.0f && paz > 4464.0f) &&
                      (std::abs(puck->x) <= 240.0f || std::abs(puck->startx) <= 240.0f);
  // The tracker is cleared every tick, except when play is stopped and the path touches the area
  // round a goal. That exception is what keeps a puck in the net once it is there.
  if (!(playstopped() && atgoal)) PKSetNetTracker(-1);

  if (puck->carrier == kReferee) return;

  // Once the puck is out of play the boards and nets no longer hold it, and it travels on to the
  // outer walls. Otherwise the first test that reports a hit ends the chain, and any hit means the
  // shot is no longer in flight.
  if (matchstate.stoppagetype != kStopPuckOut) {
    if (!PKCornerBoards(puck) && !PKStraightBoards(puck) && !PKNets(puck)) {
      PKKeepInRink(puck);
      return;
    }
    matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags & ~kSitShotInFlight);
  }
  PKOuterWalls(puck);
  ACTSyncIntPos(puck);
}

// ---- helpers --------------------------------------------------------------------------------

void PKVecGrow12(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  // A vector without length has no direction to grow in and is left alone; this also avoids
  // dividing by zero. The y slot is not used.
  if (!(length > 0.0f)) return;
  const float k = (length + 12.0f) / length;
  v[0] *= k;
  v[2] *= k;
}

void PKVecShrink12(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  if (!(length > 0.0f)) return;
  // The length stops at 0, so a vector of 8 becomes 0 instead of turning round to point the other
  // way.
  const float k = std::max(length - 12.0f, 0.0f) / length;
  v[0] *= k;
  v[2] *= k;
}

void PKPlayerPoint(GameObject* player, int32_t namedpoint, float* out) {
  const int32_t point = namedpoint >= 0 && namedpoint < kAnimNamedPoints ? AnimNamedPoint[static_cast<size_t>(namedpoint)] : -1;
  // The skeleton is used when the point is resolved and the player has both a model and a motion;
  // otherwise a fixed point is turned by his facing. At facing 0x4000 the "puck" point, 24 to the
  // side and 96 ahead, lands at x + 96, z - 24.
  if (point >= 0 && GOModel(*player) && GOMotion(*player)) {
    ACTJointPos(player, point, out);
    return;
  }
  const int row = namedpoint == ANPT_PUCK ? 0 : (namedpoint == ANPT_STIKHEEL ? 1 : 2);
  const float mirror = player->ratings[14] ? -1.0f : 1.0f;
  const float jx = kStandinPoints[row][0] * mirror, jy = kStandinPoints[row][1], jz = kStandinPoints[row][2];
  float s, c;
  sincos(player->facing, s, c);
  out[0] = player->x + jx * c + jz * s;
  out[1] = player->y + jy;
  out[2] = player->z + jz * c - jx * s;
}

int PKInReleaseWindow(GameObject* player) {
  if (!player) return 0;
  const AnimChainCell* cell = objectlinks[GOIndex(*player)].chainhead;
  // Every animation in the player's chain is looked at, since a shot need not be at its head. One
  // whose release end is negative has no window, and the frame is cut to a whole number before the
  // comparison.
  for (const ANIMSTAT* s = cell ? ANState(*cell) : nullptr; s; s = ANNext(s)) {
    const int32_t id = s->animid;
    const bool shot = (id >= 257 && id <= 269) || id == 290 || (id >= 301 && id <= 304);
    if (!shot) continue;
    const int32_t end = ACTShotReleaseEnd(id);
    if (end >= 0 && static_cast<int32_t>(s->frame) < end) return 1;
  }
  return 0;
}

void PKAttachToStick() {
  CallTrace("PKAttachToStick");
  GameObject& puck = gameobjects[kPuck];
  const int carrier = puck.carrier;
  if (carrier < 0 || carrier >= 12) return;
  GameObject& p = gameobjects[carrier];
  const MotionRecord* m = GOMotion(p);
  const bool holding = p.position == 0 && m && (m->flags2 & kMotion2HoldsPuck);
  const AnimChainCell* cell = objectlinks[carrier].chainhead;
  const ANIMSTAT* head = cell ? ANState(*cell) : nullptr;
  // Without an animation the id is 0, which leads to the "puck" point below.
  const int32_t id = head ? head->animid : 0;

  float point[3];
  if (holding) {
    if (id == kAnimGoalieHoldPuck) {
      PKPlayerPoint(&p, ANPT_PUCK, point);
    } else if (GOModel(p) && GOMotion(p) && head) {
      ACTJointPos(&p, p.ratings[14] ? 1 : 0, point);
    } else {
      PKPlayerPoint(&p, ANPT_PUCK, point);
    }
  } else if (p.position != 0 && PKInReleaseWindow(&p)) {
    // During a shot's release window the puck is taken to the heel of the stick, whatever the
    // animation at the head of the chain.
    PKPlayerPoint(&p, ANPT_STIKHEEL, point);
  } else if (id < 512 || (id >= 800 && id <= 805)) {
    PKPlayerPoint(&p, ANPT_PUCK, point);
  } else {
    PKPlayerPoint(&p, ANPT_STIKHEEL, point);
  }
  puck.x = point[0];
  puck.z = point[2];
  // The height of the point counts only for a goalie holding the puck; on a stick it is kept on
  // the ice. The carrier's velocity is copied because the board tests read it from the puck.
  puck.y = holding ? point[1] : 0.0f;
  puck.vx = p.vx;
  puck.vz = p.vz;
  puck.vy = 0.0f;
  ACTSyncIntPos(&puck);
}

int PKInNetArea(GameObject* o) {
  if (!o) return 0;
  // An object at exactly z 0 is measured against the net at -z. The net's present position and
  // facing are used, so this also holds for a moved net.
  const GameObject& net = gameobjects[o->z <= 0.0f ? kNetMinusZ : kNetPlusZ];
  NetFrame frame;
  sincos(net.facing, frame.s, frame.c);
  frame.ox = net.x;
  frame.oz = net.z;
  float lx, lz;
  frame.tolocal(o->x, o->z, lx, lz);
  if (lz < -176.0f || lz > 0.0f || std::abs(lx) > kNetHalfWidth) return 0;
  const float e = matchstate.lasttouch == -1 ? 12.0f : 0.0f;
  const float zp = lz + 48.0f;
  // A cheap box round the ellipse, which is smaller on both axes, so nothing inside it is lost.
  // The ellipse is the ice-level shell, centred 48 behind the net's front: 90 across and 55 deep
  // from there gives 0.25 + 0.25, which is inside.
  if (std::abs(lx) > 228.0f + e || std::abs(zp) > 228.0f + e) return 0;
  const float a = kShellA + e, b = kShellB + e;
  return lx * lx / (a * a) + zp * zp / (b * b) <= 1.0f ? 1 : 0;
}

int PKInReach(GameObject* player) {
  if (!player) return 0;
  // Within reach means closer than 144 and less than about 55 degrees to either side of the
  // player's facing; both limits are exclusive.
  return player->puckdist < 144 && absangle(player->puckangle - player->facing) < 10012 ? 1 : 0;
}
