// Skater actions: the release windows of shooting and passing animations,
// the choice of pass, shot, deke and wraparound animations, the intercept
// solver that leads a moving receiver, the shot launch with its lift
// against gravity, the release handlers, pick-ups and the puck-carrying
// layer, and two helpers of the puck's physics (board height, glass).
#include <algorithm>
#include <array>
#include <cmath>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/animbank.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "ai/skating.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "match/calltrace.h"
#include "match/cues.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "sound/audio.h"

using namespace movement;

namespace {

// Frames are inclusive. ACTSlapShotCallback holds the wind-up at first and launches at last, while
// startpassanim skips ahead to just before first.
struct ReleaseWindow {
  int16_t id;
  uint8_t first;
  uint8_t last;
};

// The release window of every shooting and passing animation (frames).
constexpr std::array<ReleaseWindow, 33> ShotReleaseTable = {{
    {261, 21, 30}, {262, 17, 27}, {263, 18, 29}, {264, 16, 26}, {265, 15, 18},  {266, 13, 20}, {267, 11, 15},
    {306, 13, 15}, {307, 18, 22}, {310, 30, 32}, {311, 28, 34}, {303, 23, 27},  {302, 24, 27}, {301, 4, 7},
    {304, 9, 16},  {257, 6, 13},  {258, 11, 14}, {259, 7, 11},  {260, 11, 18},  {268, 1, 7},   {269, 11, 13},
    {305, 14, 17}, {300, 9, 12},  {290, 5, 8},   {1544, 5, 7},  {1541, 5, 7},   {1540, 3, 4},  {1542, 4, 6},
    {1543, 0, 2},  {1545, 1, 3},  {1546, 15, 17}, {312, 40, 50}, {315, 12, 18},
}};

// Linear search by animation id. Null means the animation has no release window, which
// ACTShotReleaseFrames turns into -1 for its callers.
const ReleaseWindow* releasewindow(int32_t id) {
  for (const ReleaseWindow& w : ShotReleaseTable)
    if (w.id == id) return &w;
  return nullptr;
}

constexpr int32_t kPuckReach = 168;
constexpr float kFrontScan = 576.0f;

float hdist(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }
float hdist(const GameObject* a, const GameObject* b) { return hdist(a->x - b->x, a->z - b->z); }

GameObject& puckobj() { return gameobjects[kPuck]; }
// A free puck has carrier -1, so the test fails for every player slot once a shot or pass has let
// go.
bool carries(const GameObject* o) { return puckobj().carrier == static_cast<int8_t>(o->index); }
int16_t signedangle(int32_t a) { return angle16(a); }
// The goal line the player attacks.
float attackedgoal(const GameObject* o) { return (o->flags1 & kObjDefendsMinusZ) ? 4272.0f : -4272.0f; }


// The octant (0-7, 0 ahead, counted toward positive angles) of a direction
// relative to the player's facing.
int32_t relativeoctant(const GameObject* o, int16_t direction) {
  // Adding 4096, half an octant, centres octant 0 on the facing instead of starting it there. A
  // difference of 4000 gives 8096 / 8192 = 0, 4096 gives 1, and -4097 wraps to 65535 and gives 7.
  return (static_cast<uint16_t>(angle16(direction - o->facing + 4096)) / 8192) & 7;
}

// The nearest opponent within range; its relative octant in *octant.
const GameObject* nearestopponent(const GameObject* o, float range, int32_t* octant) {
  const int first = GOSide(*o) ? kHomeFirst : kAwayFirst;
  const GameObject* best = nullptr;
  float bestd = range;
  for (int n = first; n < first + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (p.position < 0) continue;
    const float d = hdist(&p, o);
    // The comparison includes equality, so an opponent exactly at the range counts, and of two at
    // the same distance the later slot wins.
    if (d <= bestd) {
      bestd = d;
      best = &p;
    }
  }
  // The octant is written only when somebody was found; otherwise the caller's variable keeps its
  // old value, so callers must initialise it or check the result first.
  if (best && octant) *octant = relativeoctant(o, directionto(o, best->x, best->z));
  return best;
}

// An opponent within 576 outside the octants 3-5 behind him.
const GameObject* frontopponent(const GameObject* o, int32_t* octant) {
  int32_t oct = 0;
  const GameObject* p = nearestopponent(o, kFrontScan, &oct);
  // Only the nearest opponent is judged. When he stands in octants 3 to 5 the answer is null, and
  // no second search is made for one farther away.
  if (!p || (oct >= 3 && oct <= 5)) return nullptr;
  if (octant) *octant = oct;
  return p;
}

// An opponent within 576 in the given absolute octant (of 8192 units around
// octant x 8192) of the player.
bool opponentinoctant(const GameObject* o, int32_t octant) {
  const int first = GOSide(*o) ? kHomeFirst : kAwayFirst;
  for (int n = first; n < first + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (p.position < 0 || hdist(&p, o) > kFrontScan) continue;
    const int32_t oct = (static_cast<uint16_t>(angle16(directionto(o, p.x, p.z) + 4096)) / 8192) & 7;
    // Masking the wanted octant lets callers pass a neighbour without wrapping it themselves: -1
    // becomes 7 and 8 becomes 0.
    if (oct == (octant & 7)) return true;
  }
  return false;
}

// Opponents crowd the side a pass behind him would be played to.
bool crowdedside(const GameObject* o) {
  if (frontopponent(o, nullptr)) return false;
  int32_t i = (static_cast<int32_t>(o->facing) + 4004) / 8192;
  // The C++ remainder keeps the sign of the dividend, so a negative facing needs the extra step:
  // -3 becomes (-3 + 8) % 8 = 5.
  i = ((i % 8) + 8) % 8;
  if (!(o->flags1 & kObjDefendsMinusZ)) i ^= 4;
  if (lefthanded(o)) return opponentinoctant(o, i + 1);
  return opponentinoctant(o, i - 1) || opponentinoctant(o, i - 2);
}

// The pass motion: a goalie stops; a skater skating backward slides on his
// travel heading, otherwise he keeps his speed over the animation's own.
void passmotion(GameObject* o, int32_t id) {
  MotionRecord& m = motionof(o);
  // A goalie leaves before the motion record is touched, so his root scale, speed offset and flags
  // stay as the caller left them.
  if (isgoalie(o)) {
    o->speed = 0.0f;
    return;
  }
  if (backward(o)) {
    m.rootscale = 0.0f;
    m.speedoffset = o->speed * 0.5f;
    m.glideheading = o->direction;
    m.flags4 = static_cast<uint8_t>(m.flags4 & ~kMotion4RootDone);
  } else {
    m.rootscale = 1.0f;
    // The offset is the difference to the animation's nominal speed, so a skater slower than the
    // animation gets a negative one. It depends on the id, which is why the animation must be
    // chosen before this helper is called.
    m.speedoffset = o->speed - ANInfoNominalSpeed(id);
    m.flags4 |= kMotion4RootDone;
  }
}

// Starts a pass or clear animation: not busy, the carry layer gone; a
// carrier's animation starts just before its release window.
void startpassanim(GameObject* o, int32_t id) {
  MotionRecord& m = motionof(o);
  // The contact bit is saved before the reset and the new animation, then put back over whatever
  // those calls left there. ACTReleaseWindup and ACTStartShot both base decisions on it.
  const uint8_t contact = m.flags2 & kMotion2Contact;
  PAResetRootMotion(&m);
  passmotion(o, id);
  PAPlayAnim(o, id, kAnimCallEveryFrame, 1.0f, 0, 0, 0);
  m.flags2 = static_cast<uint8_t>((m.flags2 & ~kMotion2Contact) | contact);
  m.flags1 = static_cast<uint8_t>(m.flags1 & ~kMotion1CarryLayer);
  ANIMSTAT* head = headof(o);
  // When the head animation is not the requested one, the start did not take effect, and moving
  // the frame would disturb another animation. A player without the puck simply plays his from the
  // beginning.
  if (!carries(o) || busy(o) || !head || head->animid != id) return;
  int32_t first = 0, last = 0;
  ACTShotReleaseFrames(id, &first, &last);
  // Cuts the lead-in: animation 258 has the window 11 to 14, so a carrier jumps to frame 10 unless
  // he is already there or beyond. A window starting at frame 0 is left alone by the first test.
  if (first > 0 && head->frame < first - 1) ANSetFrame(head, first - 1);
}

// Drops the goalie's hold on the puck before his pass animation starts. While that flag is set,
// ACTStartPickup and ACTStartCarryLayer both turn a goalie away.
void goaliepassstart(GameObject* o) {
  motionof(o).flags2 = static_cast<uint8_t>(motionof(o).flags2 & ~kMotion2HoldsPuck);
  ARENAFlareOn();
}

bool inscoringposition(const GameObject* o) {
  // Mirrors z so that the attacked goal line lies at +4272 for both teams; the limits below then
  // need only one form.
  const float a = (o->flags1 & kObjDefendsMinusZ) ? o->z : -o->z;
  if (a >= 4272.0f) return false;
  if (a >= 3312.0f) {
    // Close in, the angle off the goal's centre line decides, with 9102 being about 50 degrees. At
    // 480 from the line, x = 480 gives 45 degrees and passes, while x = 600 gives about 51 and
    // fails. Farther out, from 2352 to 3312, a plain width limit of 1056 replaces the angle.
    const int32_t angle = fixatan2(static_cast<int32_t>(std::abs(o->x)), static_cast<int32_t>(4272.0f - a));
    return angle >= 0 && angle <= 9102;
  }
  if (a <= 2352.0f) return false;
  return std::abs(o->x) < 1056.0f;
}

void sidestep(GameObject* o) { CallTrace("PLYBoardReact", static_cast<int>(o->index)); }

}  // namespace

// A view laid over the match state's own bytes, not a separate object: writes through the
// reference land in the match state. The layout of ShotRecord therefore has to stay in step with
// that block.
ShotRecord& ACTShotRecord() { return *reinterpret_cast<ShotRecord*>(matchstate.aiwork879); }

// ---- release windows ------------------------------------------------------------------

void ACTShotReleaseFrames(int32_t animid, int32_t* first, int32_t* last) {
  const ReleaseWindow* w = releasewindow(animid);
  if (first) *first = w ? w->first : -1;
  if (last) *last = w ? w->last : -1;
}

// Rescales the frame window by kAnimUnitsPerTick / period, rounding down. A period of twice
// kAnimUnitsPerTick turns frame 21 into 10. A missing or non-positive period falls back to a
// factor of one, and -1 passes through unscaled as the mark for no window.
void ACTShotReleaseWindow(int32_t animid, int32_t* first, int32_t* last) {
  int32_t f = -1, l = -1;
  ACTShotReleaseFrames(animid, &f, &l);
  const AnimDesc* d = ANDescriptor(animid);
  const int32_t period = d && d->period > 0 ? d->period : kAnimUnitsPerTick;
  if (first) *first = f < 0 ? -1 : f * kAnimUnitsPerTick / period;
  if (last) *last = l < 0 ? -1 : l * kAnimUnitsPerTick / period;
}

int32_t ACTShotReleaseEnd(int32_t animid) {
  int32_t last = -1;
  ACTShotReleaseWindow(animid, nullptr, &last);
  return last;
}

// ---- puck physics helpers -----------------------------------------------------------

int32_t PKBoundaryHeight(float x, float z) {
  // The two ends have the highest boundary. Along the sides only the negative-x stretch within
  // 1440 of the middle is low: at z = 0 the height is 168 for x = -1 but 408 for x = 1.
  if (std::abs(z) >= 3840.0f) return 672;
  if (x < 0.0f && std::abs(z) < 1440.0f) return 168;
  return 408;
}

int PKGlassBreakCheck(GameObject* o) {
  // The forced request is used up on the first call and only lifts the speed past the 200 limit;
  // the random draw below still decides whether the glass breaks.
  if (pkforceglassbreak) {
    pkforceglassbreak = 0;
    o->speed = 210.0f;
  } else if (o->speed < 200.0f) {
    return 0;
  }
  if (GMRandom(50) != 36) return 0;
  AUDSFXPlayAux(39, 100, 0, 0, o->x, o->z);
  ARENAGlassHit(o->x, o->y, o->z, 4.0f);
  return 1;
}

// ---- passes ---------------------------------------------------------------------------

int32_t ACTPassAnim(const GameObject* o, int16_t d, bool crowded) {
  // The angle is widened before taking the absolute value, because the magnitude of -32768 does
  // not fit in 16 bits.
  const int32_t m = std::abs(static_cast<int32_t>(d));
  const bool mirror = lefthanded(o);
  if (isgoalie(o)) {
    if (m <= 8191) return 1542;
    if (!mirror == (d <= 0)) return 1540;
    return m > 16383 ? 1544 : 1541;
  }
  if (m >= 27307) return 300;
  // True when the target lies at zero or a positive angle for a player who is not left-handed, or
  // at a negative angle for a left-handed one. Crowding matters only on the other side: for a
  // right-hander, -20000 with opponents near gives 290, while +20000 gives 259 either way.
  if ((d < 0) != !mirror) return m < 8193 ? 260 : 259;
  if (m > 16384 && crowded) return 290;
  return m < 8193 ? 258 : 257;
}

// The receiver given here only picks the animation and its side. The puck leaves later, in
// ACTPassCallback, which takes its target from the shot record's receiver, so the two have to name
// the same player.
void ACTStartPass(GameObject* passer, GameObject* receiver) {
  if (!passer || !receiver || !hasrecords(passer)) return;
  const int16_t d = signedangle(directionto(passer, receiver->x, receiver->z) - passer->facing);
  const bool crowded = isskater(passer) && std::abs(static_cast<int32_t>(d)) > 16384 && crowdedside(passer);
  const int32_t id = ACTPassAnim(passer, d, crowded);
  if (isgoalie(passer)) goaliepassstart(passer);
  startpassanim(passer, id);
}

// A pass to a spot instead of a player. The point only selects the animation; when the shot record
// names no receiver, ACTPassCallback launches with the speed and heading already in the puck's
// steering record.
void ACTStartPassTo(GameObject* passer, float x, float z) {
  if (!passer || !hasrecords(passer)) return;
  int32_t id = 0;
  if (isgoalie(passer)) {
    id = 1543;
    goaliepassstart(passer);
  } else {
    const int16_t d = signedangle(directionto(passer, x, z) - passer->facing);
    id = (!lefthanded(passer)) != (d < 0) ? 269 : 268;
  }
  startpassanim(passer, id);
}

// Finds the puck velocity of the given speed that meets a receiver moving in a straight line.
// Relative to him the puck must travel along the line between them, which leaves a quadratic in
// one component. With him 30 away on x, moving at 3 on z, and speed 5, the answer is velocity (4,
// 3) and time 7.5. A negative return means no meeting.
float ACTIntercept(float rx, float rz, float ru, float rv, float sx, float sz, float speed, float* vx, float* vz) {
  float dx = rx - sx, dz = rz - sz;
  // Identical positions give no direction to solve for. Past this test at least one difference is
  // nonzero, so after the axis exchange the divisor dx cannot be zero.
  if (dx == 0.0f && dz == 0.0f) return -1.0f;
  // The solution divides by dx; along the rink (|dx| < |dz|) the same
  // equations are solved with the axes exchanged, so a pass straight up
  // the ice is led like any other.
  const bool swap = std::abs(dx) < std::abs(dz);
  float U = ru, V = rv;
  if (swap) {
    std::swap(dx, dz);
    std::swap(U, V);
  }
  const float c = dx * V - dz * U;
  const float D = dx * dx + dz * dz;
  const float r = 2.0f * dz * c;
  const float q = r * r - 4.0f * D * (c * c - speed * speed * dx * dx);
  // A negative discriminant means the speed is too low to meet the receiver anywhere on his line.
  // The output velocity is left unwritten in that case.
  if (q < 0.0f) return -1.0f;
  const float sq = std::sqrt(q);
  const float u1 = (sq - r) / (2.0f * D);
  const float u2 = (-r - sq) / (2.0f * D);
  // Equal components mean the puck never gains on the receiver along this axis; the huge time
  // stands for never and avoids dividing by zero.
  const float t1 = u1 == U ? 10000000.0f : dx / (u1 - U);
  const float t2 = u2 == U ? 10000000.0f : dx / (u2 - U);
  float u = u1, t = t1;
  // Takes the earlier meeting that lies in the future. The second root replaces the first when the
  // first is in the past or when both are ahead and the second is sooner. If both are negative,
  // the negative time goes back to the caller as a failure.
  if ((t1 < 0.0f && t2 > 0.0f) || (t1 > t2 && t2 > 0.0f)) {
    u = u2;
    t = t2;
  }
  float w = (dx * V + dz * (u - U)) / dx;
  // Undoes the axis exchange, so the outputs are in rink axes again. It must follow the line
  // above, which still works with the exchanged values.
  if (swap) std::swap(u, w);
  if (vx) *vx = u;
  if (vz) *vz = w;
  return t;
}

// Writes the pass speed and heading into the puck's steering record and returns the rounded travel
// time. ACTPassCallback copies all three into the puck, so it must call here before reading that
// record.
int32_t ACTPassIntercept(GameObject* passer, GameObject* receiver) {
  ObjSteering& pst = objsteering[kPuck];
  float target[3], source[3], body[3] = {receiver->x, receiver->y, receiver->z};
  PKPlayerPoint(receiver, ANPT_STIKHEEL, target);
  PKPlayerPoint(passer, ANPT_STIKHEEL, source);
  // Aims midway between the receiver's body and the heel of his stick, so the puck arrives on his
  // stick side without being played to the very end of his reach.
  const float tx = 0.5f * (target[0] + body[0]);
  const float tz = 0.5f * (target[2] + body[2]);
  // The starting speed is a sixteenth of the distance, so a pass over 640 begins at 40 before the
  // limits below apply.
  float S = hdist(tx - source[0], tz - source[2]) * 0.0625f;
  if (isgoalie(passer)) {
    if (S > AISpeedScale()) S = AISpeedScale() + static_cast<float>(passer->ratings[9]);
  } else {
    // std::clamp requires the lower limit not to exceed the upper one, so the two scales must keep
    // 1.7 times the acceleration below 1.8 times the speed.
    S = std::clamp(S, AIAccelScale() * 1.7f, AISpeedScale() * 1.8f);
  }
  ShotRecord& rec = ACTShotRecord();
  rec.receiverspeed = static_cast<int16_t>(receiver->speed);
  rec.receiverheading = receiver->direction;
  // A receiver slower than 12 is treated as standing still, so the pass goes straight to him
  // without a lead.
  const bool slow = receiver->speed < 12.0f;
  float vx = 0.0f, vz = 0.0f;
  float t = ACTIntercept(tx, tz, slow ? 0.0f : receiver->vx, slow ? 0.0f : receiver->vz, source[0], source[2], S,
                         &vx, &vz);
  // The second attempt uses the top pass speed and the receiver's real velocity, even if he
  // counted as slow before.
  if (t < 0.0f) {
    S = AISpeedScale() * 1.8f;
    t = ACTIntercept(tx, tz, receiver->vx, receiver->vz, source[0], source[2], S, &vx, &vz);
  }
  // With no meeting point at either speed the pass goes straight at the receiver's present
  // position, 25 faster than he is moving. The time returned is 0, not the -1 that ACTPassCallback
  // uses for having no receiver.
  if (t < 0.0f) {
    pst.aiwork20 = receiver->speed + 25.0f;
    pst.headingtarget = directionto(passer, receiver->x, receiver->z);
    return 0;
  }
  float e = 0.0f;
  if (isgoalie(passer)) {
    // The goalie's aiming error shrinks with his rating: 15 gives none, 5 gives 0.2. The same
    // signed amount is added to both velocity components, so it turns the heading but leaves the
    // stored speed unchanged.
    e = static_cast<float>(15 - passer->ratings[9]) * 0.02f;
    if (GMRandom(2)) e = -e;
  }
  pst.aiwork20 = S;
  // fixatan2 takes integers; scaling by 256 keeps the fraction of small components, so 0.5 goes in
  // as 128 instead of 0.
  pst.headingtarget = angle16(fixatan2(static_cast<int32_t>((vx + e) * 256.0f), static_cast<int32_t>((vz + e) * 256.0f)));
  return static_cast<int32_t>(std::lround(t));
}

// ---- shots ----------------------------------------------------------------------------

int32_t ACTBehindNetWrap(GameObject* o) {
  // Returns 1 when the wraparound animation was started. The skater must be past the attacked goal
  // line and within 192 of its middle, and must not be gliding backward faster than 6.
  const float goal = attackedgoal(o);
  const bool behind = (goal > 0.0f ? o->z >= 4272.0f : o->z <= -4272.0f) && std::abs(o->x) <= 192.0f;
  if (!behind || (backward(o) && o->speed > 6.0f)) return 0;
  const bool mirror = lefthanded(o);
  // Combines rink end, handedness and the sign of the facing. In both branches the facing snaps to
  // the sideways direction it already leaned to: a right-hander at z = 4300 facing 5000 gets 302
  // and 0x4000, and facing -5000 he gets 303 and 0xC000.
  const bool c = ((o->z > 0.0f) != mirror) != (o->facing < 0);
  int32_t id;
  if (c) {
    id = 302;
    o->facing = static_cast<int16_t>(mirror == (o->z < 0.0f) ? 0x4000 : 0xC000);
  } else {
    id = 303;
    o->facing = static_cast<int16_t>(mirror == (o->z > 0.0f) ? 0x4000 : 0xC000);
  }
  PAResetRootMotion(&motionof(o));
  PAPlayAnim(o, id, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
  return 1;
}

// Returns 1 only when an animation was started here, which ACTStartShot takes as the sign to drop
// its own. A return of 0 can still follow a wind-up begun through AIStartWindUp.
int32_t ACTShootOrDeke(GameObject* o, int32_t forced) {
  if (!o || !hasrecords(o) || !carries(o) || ACTOneTimerPending() || backward(o)) return 0;
  if (ACTBehindNetWrap(o)) return 1;
  const float ax = ACTAimX(), az = ACTAimZ();
  const float D = hdist(ax - o->x, az - o->z);
  const int32_t m = absangle(directionto(o, ax, az) - o->facing);
  // Beyond 120 degrees from the aim point a forced call turns to one of two animations at random,
  // before any rating or distance is looked at.
  if (forced && m > 21845) {
    ACTStartShotAnim(o, GMRandom(2) ? 315 : 304);
    return 1;
  }
  if (human(o) && !forced) return 0;
  // Roughly the number of ticks to the aim point at the present speed. A standing skater gets 0
  // and so fails the minimum of 20 below.
  const int32_t r = o->speed > 0.0f ? static_cast<int32_t>(std::lround(D / o->speed)) : 0;
  const bool scoring = inscoringposition(o);
  if (o->ratings[1] <= 12 || o->ratings[9] <= 12 || r < 20) {
    if (forced) {
      if (scoring && human(o)) AIStartWindUp(o);
      else sidestep(o);
    }
    return 0;
  }
  // One draw serves the whole choice: its range picks the kind of move and its lowest bit picks
  // between paired animations. Drawing again further down would change the odds of each branch.
  const int32_t u = GMRandom(100);
  int32_t id = 0;
  int32_t oct = 0;
  const bool front = frontopponent(o, &oct) != nullptr;
  const bool low = front && oct < 5;
  if (ACTShotRecord().freshpossession && u % 10 == 0) {
    id = 312;
  } else if (scoring || u >= 70 || !forced) {
    // Within 45 degrees of the aim point each range of the draw has its own minimum distance. At
    // distance 900 a draw of 73 gives 305, while 50 needs more than 960 and leaves no move.
    if (scoring && m <= 8192) {
      if (u < 40 && D > 576.0f) id = (u & 1) ? 307 : 306;
      else if (u >= 70 && D > 480.0f) id = 305;
      else if (u >= 40 && u < 70 && D > 960.0f) id = low != !lefthanded(o) ? 310 : 311;
    }
    if (!id) {
      if (forced) sidestep(o);
      return 0;
    }
  } else if (D <= 1200.0f) {
    // Reached only by a forced call from outside the scoring area with a draw below 70. Animations
    // 284 and 285 do not release the puck themselves; ACTWristShotCallback follows them with a
    // shot when the angle allows.
    id = (u & 1) ? 284 : 285;
  } else {
    id = low != !lefthanded(o) ? 313 : 314;
  }
  ACTStartShotAnim(o, id);
  return 1;
}

void ACTStartShotAnim(GameObject* o, int32_t id) {
  if (!o || !hasrecords(o)) return;
  const ANIMSTAT* head = headof(o);
  // Asking again for an animation that is still running does nothing, so repeated calls do not
  // restart it from the first frame.
  if (head && head->animid == id && !(head->flags & kAnimFinished)) return;
  MotionRecord& m = motionof(o);
  PAResetRootMotion(&m);
  if (inlist(id, {284, 285, 308, 309})) {
    PAPlayAnim(o, id, 0, 1.0f, 0, 1, 1);
  } else {
    m.speedoffset = o->speed - ANInfoNominalSpeed(id);
    if (inlist(id, {310, 311, 313, 314})) {
      m.glideheading = o->direction;
      m.flags4 = static_cast<uint8_t>(m.flags4 & ~kMotion4RootDone);
    } else {
      m.flags4 |= kMotion4RootDone;
    }
    PAPlayAnim(o, id, 0, 1.0f, 0, 1, 0);
  }
  // Clearing the bit also ends the carry layer: ACTPuckCarryCallback marks its animation finished
  // as soon as it finds the bit gone.
  m.flags1 = static_cast<uint8_t>(m.flags1 & ~kMotion1CarryLayer);
}

void ACTStartShot(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  const float ax = ACTAimX(), az = ACTAimZ();
  const float D = hdist(ax - o->x, az - o->z);
  const int16_t diff = signedangle(directionto(o, ax, az) - o->facing);
  const int32_t t = std::abs(static_cast<int32_t>(diff));
  const bool forwardside = (diff <= 0) != !lefthanded(o);
  // One side of the body counts as sharp beyond 45 degrees, the other only beyond 135. For a
  // right-hander +10000 is sharp, -10000 is not, and -25000 is again.
  const bool sharp = t > 8192 && (t > 24576 || forwardside);
  // Room for a full wind-up needs no opponent in front, more than 1440 to the aim point and more
  // than 50 ticks to get there; a standing shooter passes the time test without dividing by zero.
  bool space = !frontopponent(o, nullptr) && D > 1440.0f && (o->speed <= 0.0f || D / o->speed > 50.0f);
  int32_t id;
  // A shooter without the puck is waiting for a one-timer. He gets the full wind-up regardless of
  // space, and the deke choice is skipped because it requires the puck.
  if (!carries(o)) {
    space = true;
    id = sharp ? 265 : (o->speed >= 12.0f ? 262 : 261);
  } else {
    if (!ACTShotRecord().freshpossession && !human(o) && ACTShootOrDeke(o, 0)) return;
    space = space && !(m.flags2 & kMotion2Contact);
    if (space) id = sharp ? 265 : (o->speed >= 12.0f ? 262 : 261);
    else if (sharp) id = (D > 719.0f || ACTAimHeight() <= 96) ? 267 : 301;
    else id = 266;
  }
  PAResetRootMotion(&m);
  // Arms the hold: while this is nonzero, ACTSlapShotCallback freezes the animation at the first
  // release frame. ACTReleaseWindup clears it to let the shot go.
  m.turnerror = 1;
  passmotion(o, id);
  PAPlayAnim(o, id, kAnimCallEveryFrame, 1.0f, 0, 0, 0);
  if (space) {
    steerof(o).lookoffset = 0;
    m.flags3 |= kMotion3LayersOff;
  }
}

void ACTReleaseWindup(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  if (!carries(o) && !ACTOneTimerPending()) return;
  if (busy(o) && !(m.flags2 & kMotion2Contact)) return;
  ANIMSTAT* head = headof(o);
  if (!head) return;
  int32_t f = 0, l = 0;
  ACTShotReleaseFrames(head->animid, &f, &l);
  if (f < 0) return;
  // Cleared before the hold flag is lifted, otherwise ACTSlapShotCallback could freeze the
  // animation again at the first release frame.
  m.turnerror = 0;
  ANClearFlags(head, kAnimHold);
  const int32_t n = head->frame;
  // Releasing before the window skips the rest of the wind-up, and the earlier the release, the
  // closer the jump lands to the launch. For 261, with window 21 to 30, frame 7 goes to 21 + 14 *
  // 9 / 21 - 1 = 26 and frame 0 to 29. It stops short of the last frame because the launch fires
  // exactly on that one.
  if (n < f && f > 0) ANSetFrame(head, f + (f - n) * (l - f) / f - 1);
  if (head->animid >= 261 && head->animid <= 264) {
    PlayerModel* model = GOModel(*o);
    PMSetFaceExpression(model, 1);
    PMSetFaceDetail(model, 0);
    PMSetEyesClosed(model, 0);
  }
}

// Takes the hold off before stopping, so no frozen wind-up is left behind. The puck and its
// carrier are not touched.
void ACTAbortShot(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  motionof(o).turnerror = 0;
  if (ANIMSTAT* head = headof(o)) ANClearFlags(head, kAnimHold);
  PAStop(o);
}

// Upward speed for reaching height h after w ticks; w must be greater than zero. The added term
// makes up for a fall that grows by 1.6 each tick. For w = 10 and h = 100, 10 rises to (100 + 88)
// / 10 = 18.8. At w = 40 the correction of 32.8 is cut to 18, giving 20.5.
float ACTShotLift(float w, float h, float dz) {
  float vy = std::min(h / w, 6.0f * w);
  if (w > 2.0f && vy > 0.0f && h > 16.0f && std::abs(dz) < 2929.0f) {
    const float lift = (h + 1.6f * 0.5f * (w + w * w)) / w - vy;
    vy += std::min(lift, 18.0f);
  }
  return vy;
}

// Lets the puck go from the shooter's stick. The speed must already be in the puck's steering
// record and the aim point in the match state, since both are only read here.
void ACTLaunchShot(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  GameObject& puck = puckobj();
  ShotRecord& rec = ACTShotRecord();
  rec.freshcopy = rec.freshpossession ? 1 : 0;
  matchstate.situationflags |= kSitShotInFlight;
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~0x08);
  puck.carrier = -1;
  puck.passstate = kPossNone;
  // An aim 720 or more to the side of the middle marks the puck as loose instead of as a shot with
  // no possession.
  if (std::abs(ACTAimX()) >= 720) puck.passstate = kPossLoose;
  o->countdown = 16;
  MotionRecord& m = motionof(o);
  m.flags1 |= kMotion1IgnorePuck;
  const float speed = objsteering[kPuck].aiwork20;
  puck.speed = speed;
  int16_t dir = puck.direction;
  const float ax = ACTAimX(), ah = ACTAimHeight(), az = ACTAimZ();
  const float dx = ax - puck.x, dz = az - puck.z;
  float vy = 0.0f;
  // Without speed, or with the puck already on the aim point, there is no flight time to divide
  // by. The puck then keeps its old direction and gets no lift.
  if (speed > 0.0001f && (dx != 0.0f || dz != 0.0f)) {
    const float w = hdist(dx, dz) / speed;
    if (w > 0.0f) {
      dir = angle16(fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)));
      vy = ACTShotLift(w, ah, dz);
    }
  }
  puck.direction = dir;
  float s = 0.0f, c = 0.0f;
  fixsincosf(dir, s, c);
  puck.vx = speed * s;
  puck.vz = speed * c;
  puck.vy = vy;
  const int32_t id = headid(o);
  const bool slap = id >= 261 && id <= 265;
  effect(o, isgoalie(o) ? (slap ? 8 : 10) : (slap ? 6 : 7));
  // Clears the one-timer marks after the launch, so the next callback does not treat the same puck
  // as another one arriving.
  ACTSetOneTimerPending(0);
  rec.onetimerhit = 0;
  m.turnerror = 0;
}

// ---- reach tests ------------------------------------------------------------------------

int32_t ACTOneTimerReach(GameObject* puck, GameObject* player) {
  // Measures along the ice only, so the puck's height plays no part; a distance of exactly 168
  // still counts.
  return puck && player && hdist(puck, player) <= static_cast<float>(kPuckReach) ? 1 : 0;
}

int32_t ACTDeflectReach(GameObject* puck, GameObject* player) {
  if (!puck || !player || isreferee(player)) return 0;
  const int obj = topobjective(player);
  // A puck at twice the speed scale or more is out of reach for anyone whose top objective is not
  // 34.
  if (obj != 34 && puck->speed >= AISpeedScale() * 2.0f) return 0;
  float heel[3];
  PKPlayerPoint(player, ANPT_STIKHEEL, heel);
  if (std::abs(puck->y - heel[1]) > (obj == kObjPassReceiver ? 192.0f : 96.0f)) return 0;
  const float hx = 0.5f * (heel[0] + player->x), hz = 0.5f * (heel[2] + player->z);
  // The reach is four times this value, measured from midway between body and stick heel: 60 for a
  // carried puck, 240 for a pass receiver or a slow puck, 180 for objective 34 and 156 otherwise.
  // The order of the tests matters, since a carried puck overrides the rest.
  float h = 39.0f;
  if (puck->carrier >= 0) h = 15.0f;
  else if (obj == kObjPassReceiver || puck->speed < AISpeedScale()) h = 60.0f;
  else if (obj == 34) h = 45.0f;
  // A side effect of asking: with a free puck that passed the earlier tests, the deflection aim is
  // cleared even if the distance then turns out too great.
  if (puck->carrier < 0) ACTShotRecord().deflectionaim = 0;
  return hdist(puck->x - hx, puck->z - hz) <= 4.0f * h ? 1 : 0;
}

// ---- pick-ups and the carry layer ----------------------------------------------------

namespace {

// A pick-up may start only from a base animation that can carry a layer, and not while another
// pick-up is running; ACTPuckPickupCallback clears that bit when it ends.
bool canpickup(GameObject* o) {
  if (!hasrecords(o) || busy(o) || (motionof(o).flags2 & kMotion2Pickup)) return false;
  const int32_t id = headid(o);
  return PAIsLocomotionAnim(id) || kindof(id) == 13;
}

}  // namespace

int32_t ACTPickupToPuck(GameObject* o) {
  if (!o || !canpickup(o)) return 0;
  const GameObject& puck = puckobj();
  // Closer than 32 the direction to the puck says little, so no reaching animation is chosen and 0
  // is returned.
  if (hdist(&puck, o) < 32.0f) return 0;
  const int16_t d = signedangle(directionto(o, puck.x, puck.z) - o->facing);
  const int32_t m = std::abs(static_cast<int32_t>(d));
  if (m <= 8191) return 521;
  if (m > 24576) return 522;
  return (d > 0) != lefthanded(o) ? 523 : 524;
}

int32_t ACTPickupSide(GameObject* o) {
  if (!o || !canpickup(o)) return 0;
  // The side comes from the direction the puck travels relative to the facing, not from where it
  // lies as in ACTPickupToPuck.
  const int16_t d = signedangle(puckobj().direction - o->facing);
  return (!lefthanded(o)) != (d <= 0) ? 525 : 526;
}

void ACTStartPickup(GameObject* o, int32_t id) {
  if (!o || !hasrecords(o) || isreferee(o)) return;
  MotionRecord& m = motionof(o);
  if (isgoalie(o) && (m.flags2 & kMotion2HoldsPuck)) return;
  ANIMSTAT* head = headof(o);
  const AnimDesc* d = ANDescriptor(id);
  if (!head || !d) return;
  PAResetRootMotion(&m);
  // The request is one shared record, so every field is set here before the play call; a field
  // left out would carry over from the previous request.
  animrequest.animid = id;
  animrequest.object = o;
  animrequest.descriptor = d;
  animrequest.flags = static_cast<uint16_t>(kAnimCallEveryFrame | (lefthanded(o) ? kAnimMirrored : 0));
  // Starts at frame 4 to shorten the reach, or on the last frame of an animation too short to have
  // one.
  animrequest.startframe = std::min<int32_t>(4, d->frames - 1);
  animrequest.scale = GOModel(*o) ? GOModel(*o)->bodyscale : 1.0f;
  animrequest.timefactor = 1.0f;
  animrequest.callback = ANCallbackOfClass(d->callback);
  ANPlayLayer(head, &animrequest, 0.8f);
  // The pick-up bit keeps canpickup and ACTStartCarryLayer from starting anything over this layer
  // until its callback clears it.
  m.flags2 |= kMotion2Pickup;
  m.flags1 = static_cast<uint8_t>(m.flags1 & ~kMotion1CarryLayer);
}

void ACTStartCarryLayer(GameObject* o) {
  if (!o || !hasrecords(o) || isreferee(o) || !carries(o)) return;
  MotionRecord& m = motionof(o);
  // The last test makes repeated calls harmless: a carry layer already marked as running is not
  // restarted.
  if ((isgoalie(o) && (m.flags2 & kMotion2HoldsPuck)) || (m.flags2 & kMotion2Pickup) ||
      (m.flags1 & kMotion1CarryLayer))
    return;
  ANIMSTAT* head = headof(o);
  const int32_t id = isgoalie(o) ? 1552 : 272;
  const AnimDesc* d = ANDescriptor(id);
  if (!head || !d) return;
  animrequest.animid = id;
  animrequest.object = o;
  animrequest.descriptor = d;
  animrequest.flags =
      static_cast<uint16_t>(kAnimLoop | kAnimCallEveryFrame | (lefthanded(o) ? kAnimMirrored : 0));
  // Starts the loop at a frame matched to the base animation's present one, so the stick layer
  // joins the stride in progress.
  animrequest.startframe = PASyncFrame(id, head->animid, head->frame);
  animrequest.scale = GOModel(*o) ? GOModel(*o)->bodyscale : 1.0f;
  animrequest.timefactor = 1.0f;
  animrequest.callback = ANCallbackOfClass(d->callback);
  ANPlayLayer(head, &animrequest, 1.0f);
  m.flags1 |= kMotion1CarryLayer;
}

void ACTResumeSkating(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  if (ANIMSTAT* head = headof(o)) PAResumeLocomotion(head);
}

void ACTPuckPickupCallback(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  const bool holdsgoalie = isgoalie(o) && (m.flags2 & kMotion2HoldsPuck);
  // The pick-up goes on only while it is unfinished and the base animation is still skating; a
  // goalie who now holds the puck ends it at once.
  if (!(state->flags & kAnimFinished) && PAIsLocomotionAnim(headid(o)) && !holdsgoalie) return;
  ANSetFlags(state, kAnimFinished);
  m.flags2 = static_cast<uint8_t>(m.flags2 & ~kMotion2Pickup);
  m.flags1 = static_cast<uint8_t>(m.flags1 & ~kMotion1CarryLayer);
  // Both bits have to be cleared first, because ACTStartCarryLayer refuses while either is set.
  // The player must still have the puck by now, as it may have been lost during the reach.
  if (carries(o) && (m.flags2 & kMotion2PoseValid)) ACTStartCarryLayer(o);
}

void ACTPuckCarryCallback(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  const int32_t base = headid(o);
  // A goalie passes the locomotion test below whatever his base animation is, so his passing
  // animations 1540 to 1546 have to be excluded here.
  const bool shooting = (base >= 257 && base <= 269) || base == 290 || (base >= 300 && base <= 304) ||
                        (base >= 1540 && base <= 1546);
  const bool locomotion = isgoalie(o) || (PAIsLocomotionAnim(base) && !inlist(base, {2, 30, 31, 32, 33, 316}));
  // The layer survives only while all of these hold; losing the puck, starting a pick-up or having
  // the bit cleared elsewhere is enough to finish it.
  if (!(state->flags & kAnimFinished) && carries(o) && !shooting && !(m.flags2 & kMotion2Pickup) &&
      (m.flags1 & kMotion1CarryLayer) && locomotion)
    return;
  ANSetFlags(state, kAnimFinished);
  m.flags1 = static_cast<uint8_t>(m.flags1 & ~kMotion1CarryLayer);
}

// ---- release handlers ---------------------------------------------------------------

namespace {

// Aims at the middle of the attacked goal line (the aiming of the player
// AI then fills the launch speed).
void aimatgoal(GameObject* o) {
  ACTSetAim(0, 0, static_cast<int16_t>(attackedgoal(o)));
  ACTShotRecord().aimkind = 64;
  CallTrace("AIShotAim", static_cast<int>(o->index));
}

// Reverses the expression and detail values that ACTReleaseWindup sets for the full wind-ups.
void faceafter(GameObject* o) {
  PlayerModel* model = GOModel(*o);
  PMSetFaceExpression(model, 0);
  PMSetFaceDetail(model, 1);
  PMSetEyesClosed(model, 0);
}

}  // namespace

void ACTSlapShotCallback(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  if (state->flags & kAnimFinished) {
    faceafter(o);
    PAResumeLocomotion(state);
    return;
  }
  int32_t f = 0, l = 0;
  ACTShotReleaseFrames(state->animid, &f, &l);
  GameObject& puck = puckobj();
  bool hit = false;
  // One-timer: once the puck is within reach the swing jumps to the launch frame, the shooter
  // briefly becomes the carrier, and the launch below follows in the same call.
  if (ACTOneTimerPending() && ACTOneTimerReach(&puck, o)) {
    if (state->frame < l) {
      aimatgoal(o);
      ANSetFrame(state, l);
    }
    puck.carrier = static_cast<int8_t>(o->index);
    ACTShotRecord().onetimerhit = 1;
    hit = true;
  } else if (ACTOneTimerPending() && state->frame >= l + 4) {
    // The chance to hit a one-timer lapses four frames after the launch frame, so a late puck is
    // no longer struck by a finished swing.
    ACTSetOneTimerPending(0);
  }
  if (state->frame == l && (carries(o) || hit)) {
    ACTLaunchShot(o);
    ANClearFlags(state, kAnimHold);
  } else if (state->frame == f && m.turnerror != 0) {
    if (carries(o) || ACTOneTimerPending()) {
      // Freezes the swing at the top until ACTReleaseWindup lifts the hold, either with the puck
      // on his stick or while he waits for it.
      ANSetFlags(state, kAnimHold);
    } else if (puck.carrier < 0 || (puck.carrier < 12 && GOSide(gameobjects[puck.carrier]) == GOSide(*o))) {
      // With the puck loose or on a teammate's stick he swings through without stopping. If an
      // opponent has it, the branch below abandons the shot instead.
      m.turnerror = 0;
      ANClearFlags(state, kAnimHold);
    } else {
      ACTAbortShot(o);
      return;
    }
  }
  // Ends early past its cut frame while he is moving on.
  const int32_t cut = ANInfoCutFrame(state->animid);
  if (cut > 0 && cut != kCueFrameUnset && state->frame > cut && m.movementstate != 0 && m.movementstate != 1) {
    ANSetFlags(state, kAnimFinished);
    faceafter(o);
    PAStop(o);
  }
}

void ACTWristShotCallback(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  if (!o || !hasrecords(o)) return;
  const int32_t id = state->animid;
  if (!(state->flags & kAnimFinished)) {
    // The launch follows the animation's event bit instead of the frame table. Animations 284 and
    // 285 are left out because their shot comes from the follow-up started below.
    if ((state->eventword & 0x02) && carries(o) && id != 284 && id != 285) {
      aimatgoal(o);
      ACTLaunchShot(o);
    }
    return;
  }
  steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerDown);
  if ((id == 284 || id == 285) && std::abs(o->z) < 4272.0f) {
    const int16_t diff = signedangle(directionto(o, 0.0f, attackedgoal(o)) - o->facing);
    // After the move he shoots only if the goal is within about 60 degrees of his facing;
    // otherwise he goes back to skating.
    if (std::abs(static_cast<int32_t>(diff)) <= 10922) {
      if ((!lefthanded(o)) != (diff <= 0)) {
        ACTStartShotAnim(o, 301);
      } else {
        int32_t e = 0;
        ACTShotReleaseWindow(307, nullptr, &e);
        ACTStartShotAnim(o, 307);
        // Starts 307 two frames before the end value of its release window, so the shot follows
        // the move almost at once without a second wind-up.
        if (ANIMSTAT* head = headof(o); head && head->animid == 307 && e >= 2) ANSetFrame(head, e - 2);
      }
      // Returning here keeps the locomotion call below from replacing the shot that was just
      // started.
      return;
    }
  }
  PAResumeLocomotion(state);
}

void ACTPassCallback(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  if (!o || !hasrecords(o)) return;
  const int32_t id = state->animid;
  if (state->flags & kAnimFinished) {
    PAResumeLocomotion(state);
    return;
  }
  const uint16_t ev = state->eventword;
  if (ev & 0x04) effect(o, id == 1543 ? 32 : 44);
  if (ev & 0x08) effect(o, 32);
  int32_t f = 0, l = 0;
  ACTShotReleaseFrames(id, &f, &l);
  if (!carries(o)) {
    // When the puck is gone, an animation without a release window ends at once, while one listed
    // in the table plays to its end.
    if (f < 0) ANSetFlags(state, kAnimFinished);
    return;
  }
  const bool atframe = id == 268 || id == 269 || (id >= 1540 && id <= 1546);
  // Animations 268, 269 and 1540 to 1546 release on the last frame of their window; the others
  // wait for the event bit.
  if (atframe ? state->frame != l : !(ev & 0x02)) return;
  GameObject& puck = puckobj();
  puck.carrier = -1;
  o->countdown = 16;
  motionof(o).flags1 |= kMotion1IgnorePuck;
  const int8_t r = ACTShotRecord().receiver;
  // The stored receiver must be one of the twelve player slots and not the passer himself;
  // otherwise the puck is sent off without a target.
  GameObject* receiver = r >= 0 && r < 12 && r != static_cast<int8_t>(o->index) ? &gameobjects[r] : nullptr;
  // The intercept time is the puck's arrival count: the receiver's
  // objective counts it down and gives the pass up only once it has run out.
  puck.arrival = receiver && hasrecords(receiver) ? ACTPassIntercept(o, receiver) : -1;
  // Read only after ACTPassIntercept, which writes the speed and heading into this same record.
  // Without a receiver the values placed there beforehand are used.
  const ObjSteering& pst = objsteering[kPuck];
  puck.speed = pst.aiwork20;
  int16_t dir = pst.headingtarget;
  // A goalie's clear never goes into his own net: a direction between the
  // posts is turned out past the nearer post.
  if (isgoalie(o) && std::abs(o->z) < 4272.0f) {
    const float own = (o->flags1 & kObjDefendsMinusZ) ? -4272.0f : 4272.0f;
    const int16_t left = angle16(fixatan2(static_cast<int32_t>(-200.0f - puck.x), static_cast<int32_t>(own - puck.z)));
    const int16_t right = angle16(fixatan2(static_cast<int32_t>(200.0f - puck.x), static_cast<int32_t>(own - puck.z)));
    const int16_t lo = std::min(left, right), hi = std::max(left, right);
    const bool toward = absangle(dir - directionto(&puck, 0.0f, own)) < 0x4000;
    if (toward && signedangle(dir - lo) >= 0 && signedangle(hi - dir) >= 0) {
      const bool nearlo = absangle(dir - lo) <= absangle(hi - dir);
      dir = nearlo ? angle16(lo - 0x4000) : angle16(hi + 0x4000);
    }
  }
  puck.direction = dir;
  float s = 0.0f, c = 0.0f;
  fixsincosf(dir, s, c);
  puck.vx = puck.speed * s;
  puck.vz = puck.speed * c;
  // Passes to a spot by 268 and 269 rise at 25 or more, so they leave the ice; other passes may
  // come out nearly flat.
  puck.vy = static_cast<float>((id == 268 || id == 269) ? 25 + GMRandom(15) : GMRandom(25));
  effect(o, isgoalie(o) ? ((id == 1545 || id == 1546) ? 46 : 8) : 4);
  if (!receiver) {
    puck.passstate = kPossLoose;
    return;
  }
  puck.passstate = kPossPass;
  // The receiver gets his new objective first, then his movement and animation are stopped so that
  // he can turn to the incoming puck.
  AIPushObjective(receiver, kObjPassReceiver);
  motionof(receiver).movementstate = 0;
  PAStop(receiver);
  CallTrace("EVPassSpeedCall", static_cast<int>(o->index));
  EVPassSpeedCall(o, receiver);
}
