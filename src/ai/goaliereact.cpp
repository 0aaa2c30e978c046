// The goalie's reaction to the puck every tick: the butterfly against a long
// wind-up, covering or diving for a loose puck, the return to the middle and
// the save when a shot is due (ai/goaliesave.h).
#include <algorithm>
#include <cmath>

#include "ai/animload.h"
#include "ai/animtables.h"
#include "ai/goaliemove.h"
#include "ai/goaliesave.h"
#include "ai/goalieservices.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "cmn/maths.h"
#include "match/objects.h"

using namespace movement;

namespace {

// Chooses what the goalie does about the puck on a tick. GKReactToShot is the entry: it drops out
// when he should not react, then tries the butterfly, the loose puck, the return to the middle and
// last the save, and the first that starts something ends the tick. The dive and the return share
// eachrecovery, which walks the recovery entries of the save list his current animation allows and
// places their catch points in the rink. GKReactTarget stands apart and only reports the point he
// should watch.
constexpr float kLine = 4272.0f;

float goalline(const GameObject* g) { return (g->flags1 & kObjDefendsMinusZ) ? -kLine : kLine; }

// Null for a loose puck or an index outside the 12 players, so othercarries and owncarries are
// both false then; neither is the negation of the other.
GameObject* carrierof() {
  const int32_t c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? &gameobjects[c] : nullptr;
}
bool othercarries(const GameObject* g) {
  const GameObject* c = carrierof();
  return c && GOSide(*c) != GOSide(*g);
}
bool owncarries(const GameObject* g) {
  const GameObject* c = carrierof();
  return c && GOSide(*c) == GOSide(*g);
}
// Compares signs only, so a puck at exactly z = 0 counts as being in the +z half.
bool puckinotherhalf(const GameObject* g) { return (gameobjects[kPuck].z < 0.0f) != (goalline(g) < 0.0f); }

// A recovery entry of his list and its catch data, in rink axes.
struct Recovery {
  int32_t id;
  float c;
  float x, y, z;  // catch point in rink axes
  float across;   // its across offset, mirrored for a left-handed goalie
};

// Offers f each kind 58 entry in table order and stops at the first nonzero result, so f must
// return nonzero once it has started an animation.
template <typename F>
int32_t eachrecovery(const GameObject* g, F f) {
  const int32_t list = GKSaveCandidates(g);
  // The no-list value 99 must not reach the group tables below, which it would index out of range.
  if (list == kGKNoSaveList) return 0;
  int32_t si, ci;
  fixsincos(g->facing, si, ci);
  const float s = static_cast<float>(si) / 65536.0f, c = static_cast<float>(ci) / 65536.0f;
  const int32_t first = ANSaveGroupStart(list);
  for (int32_t r = first; r < first + kSaveGroupSizes[static_cast<size_t>(list)]; ++r) {
    const int32_t id = SaveAnimTable[static_cast<size_t>(r)].id;
    if (kindof(id) != 58) continue;
    const SaveCatchRecord& cr = SaveCatchTable.records[static_cast<size_t>(r)];
    const float cx = lefthanded(g) ? -cr.point[0] : cr.point[0];
    // Turns the catch point from his axes to the rink's: at facing 0 his forward is +z and his
    // across is +x; at 0x4000 forward is +x and across is -z.
    Recovery rec{id, cr.framef, g->x + cx * c + cr.point[2] * s, g->y + cr.point[1], g->z + cr.point[2] * c - cx * s,
                 cx};
    if (const int32_t started = f(rec)) return started;
  }
  return 0;
}

void slide(GameObject* g, float speed, int32_t heading) {
  MotionRecord& m = motionof(g);
  m.speedoffset = speed;
  m.glideheading = angle16(heading);
  m.flags4 = static_cast<uint8_t>(m.flags4 & ~kMotion4OffsetAdds);
}

}  // namespace

void GKReactTarget(const GameObject* goalie, int32_t* x, int32_t* z) {
  const GameObject& puck = gameobjects[kPuck];
  int32_t tx = static_cast<int32_t>(std::lround(puck.x)), tz = static_cast<int32_t>(std::lround(puck.z));
  // No deflection play runs until the team AI has one.
  if (AIDeflectionPlayState() < 3 && othercarries(goalie) &&
      (GKStateOf(*goalie)[kGoalieFlags1] & kGoalieChallenge)) {
    const ANIMSTAT* head = headof(goalie);
    if (head && head->descriptor && head->descriptor->motion != 0) {
      const GameObject* c = carrierof();
      tx = static_cast<int32_t>(std::lround(c->x));
      tz = static_cast<int32_t>(std::lround(c->z));
    }
  }
  if (x) *x = tx;
  if (z) *z = tz;
}

void GKReactToShot(GameObject* goalie) {
  if (!hasrecords(goalie)) return;
  const GameObject& puck = gameobjects[kPuck];
  const int32_t current = headid(goalie);
  if (busy(goalie)) return;
  // Within this range of animations he ignores the puck as long as he was its last holder.
  if (current >= 1540 && current <= 1546 && matchstate.lastholder == goalie->index) return;
  if (owncarries(goalie) || playstopped() || puckinotherhalf(goalie)) return;
  uint8_t* gk = GKStateOf(*goalie);
  // A long wind-up: down into the butterfly in time.
  if (const GameObject* c = carrierof(); c && othercarries(goalie) && current == 1294 &&
                                         !(gk[kGoalieFlags1] & kGoalieChallenge) &&
                                         std::hypot(puck.x - goalie->x, puck.z - goalie->z) <= 864.0f &&
                                         kindof(headid(c)) == 23) {
    PAPlayAnim(goalie, 2058, kAnimCallEveryFrame, 1.0f, 0, 0, 0);
    return;
  }
  // At most one of these can act: the first needs a puck without a carrier, the second one carried
  // by the other side.
  if (GKLoosePuck(goalie) || GKReturnToCentre(goalie)) return;
  GKTriggerView v;
  v.goalline = goalline(goalie);
  v.px = puck.x;
  v.pz = puck.z;
  v.vx = puck.vx;
  v.vz = puck.vz;
  v.speed = puck.speed;
  v.distance = std::hypot(puck.x - goalie->x, puck.z - goalie->z);
  v.alongz = std::abs(puck.z - goalie->z);
  // With force 0 the save may still be refused, for example as too early; the test then simply
  // runs again on a later tick.
  if (GKSaveDue(v)) GKStartSave(goalie, 0);
}

int32_t GKLoosePuck(GameObject* goalie) {
  if (!hasrecords(goalie)) return 0;
  const GameObject& puck = gameobjects[kPuck];
  if (puck.carrier >= 0 || puck.speed > 12.0f) return 0;
  const float d = std::hypot(puck.x - goalie->x, puck.z - goalie->z);
  // A low puck that is not rising is either covered or left alone; it never leads to a dive.
  if (puck.y < 16.0f && puck.vy <= 0.0f) {
    const int32_t a = angle16(directionto(goalie, puck.x, puck.z) - goalie->facing);
    // Within 96 he covers at any angle; from 96 to 144 only if the puck is less than about 60
    // degrees off his facing (10922 of 65536).
    if (d < 96.0f || (d < 144.0f && std::abs(a) < 10922)) {
      if (d >= 96.0f) {
        // Turns at most 45 degrees at once: with the puck 10000 to one side he turns 8192 and
        // smothers still 1808 off. The steering target follows so that it agrees with the new
        // facing.
        goalie->facing = angle16(goalie->facing + std::clamp(a, -8192, 8192));
        steerof(goalie).headingtarget = goalie->facing;
      }
      GKStartSmother(goalie);
      return headid(goalie);
    }
    return 0;
  }
  const uint8_t* gk = GKStateOf(*goalie);
  const bool shootout = matchstate.shootoutcounter >= 0 || matchstate.penshotlive != 0;
  // A higher or rising puck is dived for only in front of the goal line, outside shootouts and
  // penalty shots, with the loose-out flag set, a zero chase word and a distance above 192 but
  // below 480.
  if (std::abs(puck.z) > kLine || shootout || !(gk[kGoalieFlags0] & kGoalieLooseOut) || d >= 480.0f ||
      GKWord(gk, kGoalieChaseWord) != 0)
    return 0;
  return d > 192.0f ? GKDiveForPuck(goalie) : 0;
}

// Takes the first entry that fits, not the nearest, so table order decides between several.
int32_t GKDiveForPuck(GameObject* goalie) {
  if (!hasrecords(goalie)) return 0;
  const GameObject& puck = gameobjects[kPuck];
  return eachrecovery(goalie, [&](const Recovery& r) -> int32_t {
    // Straight-line prediction at the catch frame, without gravity. The height stops at the ice: y
    // = 20 falling 3 per tick for 10 frames gives 0, not -10.
    const float px = puck.x + r.c * puck.vx;
    const float py = std::max(puck.y + r.c * puck.vy, 0.0f);
    const float pz = puck.z + r.c * puck.vz;
    // A box test on each axis, tighter in height than along the ice.
    if (std::abs(px - r.x) >= 72.0f || std::abs(py - r.y) >= 48.0f || std::abs(pz - r.z) >= 72.0f) return 0;
    PAResetRootMotion(&motionof(goalie));
    PAPlayAnim(goalie, r.id, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
    // Catch frames of 1 or less get no slide, which also keeps the division below from a zero or
    // tiny divisor.
    if (r.c > 1.0f) {
      // Speed is the distance spread over the catch frames, at most 12: 90 units in 10 frames
      // gives 9, while 96 in 6 would need 16 and is held to 12. Scaling by 65536 before the cast
      // keeps the fractions, so a short offset still has an accurate heading.
      const float dx = r.x - goalie->x, dz = r.z - goalie->z;
      slide(goalie, std::min(std::hypot(dx, dz) / r.c, 12.0f),
            fixatan2(static_cast<int32_t>(dx * 65536.0f), static_cast<int32_t>(dz * 65536.0f)));
    }
    return r.id;
  });
}

// Acts only when he is at least 96 off the middle and an opponent has the puck within 864 of the
// goal he defends, not behind the goal line.
int32_t GKReturnToCentre(GameObject* goalie) {
  if (!hasrecords(goalie) || std::abs(goalie->x) < 96.0f) return 0;
  const GameObject* c = carrierof();
  if (!c || !othercarries(goalie) || std::abs(c->z) > kLine || topobjective(c) == 23) return 0;
  // The carrier near the goal this goalie defends.
  if (std::hypot(c->x, c->z - goalline(goalie)) > 864.0f) return 0;
  const int32_t current = headid(goalie);
  const int32_t kind = kindof(current);
  const uint8_t* gk = GKStateOf(*goalie);
  const bool stance = kind == 57 || kind == 59 || kind == 71 || inlist(current, {1807, 1808, 2064});
  // A stance alone is not enough: he must also be challenging or armed.
  const bool ready = (gk[kGoalieFlags1] & kGoalieChallenge) || (gk[kGoalieFlags2] & kGoalieArmed);
  if (!stance || !ready) return 0;
  const float x = goalie->x;
  return eachrecovery(goalie, [&](const Recovery& r) -> int32_t {
    if ((r.across > 0.0f) == (x > 0.0f) || r.across == 0.0f) return 0;
    PAResetRootMotion(&motionof(goalie));
    PAPlayAnim(goalie, r.id, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
    const float after = x + r.across;
    if (r.c > 1.0f && (after > 0.0f) == (x > 0.0f)) {
      // Slide the rest of the way to the middle over the catch frames.
      slide(goalie, std::min(std::abs(after) / r.c, 12.0f), after >= 0.0f ? 0xC000 : 0x4000);
    }
    return r.id;
  });
}
