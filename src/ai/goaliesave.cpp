// The goalie's shot prediction, save trigger, save lists and contact
// geometry (ai/goaliesave.h).
#include "ai/goaliesave.h"

#include <algorithm>
#include <cmath>

#include "ai/animload.h"
#include "ai/animtables.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "cmn/maths.h"
#include "match/objects.h"
#include "match/random.h"

namespace {

constexpr float kGoalLineZ = 4272.0f;

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

float GKPredictShotFrom(const GKShotView& v, int32_t* side, float* lateral) {
  if (side) *side = 0;
  if (lateral) *lateral = 0.0f;
  if (v.playdead) return -1.0f;
  if ((v.pz < 0.0f) != (v.goalline < 0.0f)) return -1.0f;
  // Bound for his goal line, soon enough and near enough the goal.
  const float togoal = v.goalline - v.pz;
  if (v.vz == 0.0f || (togoal > 0.0f) != (v.vz > 0.0f)) return -1.0f;
  const float t0 = togoal / v.vz;
  if (t0 < 0.0f || t0 > 100.0f || std::abs(v.px + v.vx * t0) > 240.0f) return -1.0f;
  // When it crosses the line through him across his facing.
  int32_t s, c;
  fixsincos(v.facing, s, c);
  const float sf = static_cast<float>(s) / 65536.0f;
  const float cf = static_cast<float>(c) / 65536.0f;
  const float dx = v.px - v.gx;
  const float dz = v.pz - v.gz;
  const float closing = v.vx * sf + v.vz * cf;
  if (closing == 0.0f) return -1.0f;
  const float t = -(dx * sf + dz * cf) / closing;
  if (t < 0.0f) return -1.0f;
  const float l = (dx + t * v.vx) * cf - (dz + t * v.vz) * sf;
  if (side) {
    const float a = std::abs(l);
    const int32_t code = a < 72.0f ? 0 : a < 144.0f ? 8192 : 16384;
    *side = l <= 0.0f ? -code : code;
  }
  if (lateral) *lateral = l;
  return t;
}

float GKPredictShot(const GameObject* goalie, int32_t* side, float* lateral) {
  if (!goalie) return -1.0f;
  const GameObject& puck = gameobjects[kPuck];
  GKShotView v;
  v.playdead = movement::playstopped();
  v.goalline = (goalie->flags1 & kObjDefendsMinusZ) ? -kGoalLineZ : kGoalLineZ;
  v.px = puck.x;
  v.pz = puck.z;
  v.vx = puck.vx;
  v.vz = puck.vz;
  v.gx = goalie->x;
  v.gz = goalie->z;
  v.facing = goalie->facing;
  return GKPredictShotFrom(v, side, lateral);
}

bool GKSaveDue(const GKTriggerView& v) {
  const float d = v.goalline - v.pz;
  // Moving away from his goal line.
  if ((v.vz > 0.0f && d < 0.0f) || (v.vz < 0.0f && d > 0.0f)) return false;
  if (std::abs(v.vz) > 0.0001f) {
    if (d == 0.0f || std::abs(100.0f * v.vz) < std::abs(d)) return false;
    const float t = d / v.vz;
    if (t > 100.0f) return false;
    return std::abs(v.px + v.vx * t) <= 192.0f;
  }
  if ((v.speed > 12.0f && v.alongz > 144.0f) || v.distance > 480.0f) return false;
  return std::abs(v.pz) <= kGoalLineZ;
}

int32_t GKSaveCandidatesFor(int32_t animid, int32_t kind, int32_t frame, int32_t frames) {
  if (kind == 58) return kGKNoSaveList;
  if (animid == 2058 && frame < frames - 5) return 3;
  if (kind == 59) return 2;
  if (movement::inlist(animid, {1795, 1799, 1803, 1805, 1807})) return 0;
  if (movement::inlist(animid, {1796, 1800, 1804, 1806, 1808})) return 1;
  if (movement::inlist(animid, {2058, 2061, 2064})) return 2;
  if (animid == 2306 || animid == 2307) return kGKNoSaveList;
  return 3;
}

float GKPuckApproachFrom(const float p[3], const float v[3], float offset[3]) {
  const float vv = dot3(v, v);
  if (vv < 1.0f) {
    for (int i = 0; i < 3; ++i) offset[i] = v[i] - p[i];
    return -1.0f;
  }
  const float t = dot3(p, v) / vv;
  for (int i = 0; i < 3; ++i) offset[i] = t < 0.0f ? v[i] - p[i] : t * v[i] - p[i];
  return t;
}

float GKSegmentDistance(const float point[3], const float segment[3], float s2, float foot[3]) {
  if (s2 < 1.0f) {
    for (int i = 0; i < 3; ++i) foot[i] = segment[i];
    return std::sqrt(dot3(point, point));
  }
  const float u = dot3(point, segment) / s2;
  if (u < 0.0f || u > 1.0f) return kGKNoContact;
  float gap[3];
  for (int i = 0; i < 3; ++i) {
    foot[i] = u * segment[i];
    gap[i] = point[i] - foot[i];
  }
  return std::sqrt(dot3(gap, gap));
}

// ---- the save choice --------------------------------------------------------------

int32_t GKMistakeChance(int32_t skill, int32_t rating) {
  if (skill == 0) return 30 - 2 * rating;
  const int32_t base = 15 - rating;
  return base < 0 ? -((-base) >> skill) : base >> skill;
}

float GKTimeFactor(float t, float c, int32_t skill, bool recovery) {
  const float d = t - c;
  float k = 1.0f;
  if (d != 0.0f && c != 0.0f && (skill == 2 || !recovery)) {
    // The factor stretches every frame's period, so the catch frame comes
    // after c k ticks: k = t / c brings it onto the puck, whichever comes
    // first (d / c + 1 is the same value). A late puck slows the save (up
    // to 2.0), an early one speeds it up.
    k = d / c + 1.0f;
    k = std::min(k, recovery ? 1.0f : 2.0f);
    k = std::max(k, skill == 0 ? 1.0f : 0.6f);
  }
  return k;
}

int32_t GKSaveCandidates(const GameObject* goalie) {
  const ANIMSTAT* head = goalie ? movement::headof(goalie) : nullptr;
  if (!head) return 3;
  const AnimDesc* d = head->descriptor;
  return GKSaveCandidatesFor(head->animid, movement::kindof(head->animid), head->frame, d ? d->frames : 0);
}

namespace {

struct SavePick {
  int32_t record = -1;  // index into the save tables
  float error = 0.0f;
};

int32_t findinlist(int32_t list, int32_t id) {
  const int32_t first = ANSaveGroupStart(list);
  for (int32_t r = first; r < first + kSaveGroupSizes[static_cast<size_t>(list)]; ++r)
    if (SaveAnimTable[static_cast<size_t>(r)].id == id) return r;
  return -1;
}

}  // namespace

int32_t GKStartSaveWith(GameObject* goalie, int32_t force, const std::function<int32_t(int32_t)>& draw) {
  using namespace movement;
  if (!hasrecords(goalie)) return 0;
  const GameObject& puck = gameobjects[kPuck];
  uint8_t* gk = GKStateOf(*goalie);
  const bool armed = (gk[kGoalieFlags2] & kGoalieArmed) != 0;
  const bool carried = puck.carrier >= 0;
  const float gap = std::hypot(puck.x - goalie->x, puck.z - goalie->z);
  // 1. A carried puck far out only when he is armed for it.
  if (!force && carried && gap > 192.0f && !armed) return 0;
  // 2. The list his animation allows.
  const int32_t list = GKSaveCandidates(goalie);
  if (list == kGKNoSaveList) return 0;
  // 3. When and where the puck passes him.
  const float p[3] = {goalie->x - puck.x, 0.0f, goalie->z - puck.z};
  const float v[3] = {puck.vx, puck.vy, puck.vz};
  float m[3];
  float t = GKPuckApproachFrom(p, v, m);
  if (!force && t > static_cast<float>(SaveCatchTable.latestframe[static_cast<size_t>(list)]) + 1.0f) return 0;
  // 4. Its offset in his own axes, its height, the direction to it now.
  int32_t si, ci;
  fixsincos(goalie->facing, si, ci);
  const float sf = static_cast<float>(si) / 65536.0f;
  const float cf = static_cast<float>(ci) / 65536.0f;
  const float lx = m[0] * cf - m[2] * sf;
  const float lz = m[2] * cf + m[0] * sf;
  const float h = puck.vy >= 0.0001f ? puck.y + t * puck.vy : puck.y;
  const float dist = std::hypot(lx, lz);
  const int32_t hdir = angle16(directionto(goalie, puck.x, puck.z) - goalie->facing);
  if (!force && dist > 480.0f) return 0;
  const bool mirrored = lefthanded(goalie);
  const int32_t skill = RulesSkill(rulesoptions);

  // 5. The forced picks.
  int32_t forcedid = 0;
  const int32_t carrier = puck.carrier;
  const bool othercarries = carrier >= 0 && carrier < 12 && GOSide(gameobjects[carrier]) != GOSide(*goalie);
  if (othercarries && puck.speed < 6.0f && gap <= 96.0f) {
    if (list == 2) forcedid = draw(2) == 0 ? 2053 : 2051;
    else if (list == 3) forcedid = 1816;
  } else if (list == 3 && std::abs(static_cast<int32_t>(hdir)) < 5461) {
    if (dist < 64.0f) {
      forcedid = h > 152.0f ? 1817 : h > 20.0f ? 2058 : 1827;
    } else if (dist < 104.0f && h < 32.0f) {
      const int32_t a = angle16(fixatan2(static_cast<int32_t>(lx), static_cast<int32_t>(lz)));
      if (std::abs(a) > 10922 && std::abs(a) < 21845) forcedid = (a > 0) == mirrored ? 1795 : 1796;
    }
  }
  SavePick chosen;
  if (forcedid != 0) chosen.record = findinlist(list, forcedid);

  if (chosen.record < 0) {
    // 6. Score every entry: the distance of its catch point from where the
    // puck passes, height counted double; in time when the catch comes
    // before the puck does (or can be sped up enough).
    SavePick intime{-1, 0.0f}, overall{-1, 0.0f};
    const float q = skill > 0 ? 0.6f : 1.0f;
    const int32_t first = ANSaveGroupStart(list);
    for (int32_t r = first; r < first + kSaveGroupSizes[static_cast<size_t>(list)]; ++r) {
      const int32_t id = SaveAnimTable[static_cast<size_t>(r)].id;
      if ((id == 1825 || id == 1826) && draw(100) >= 16) continue;
      const bool recovery = kindof(id) == 58;
      if (recovery && (carried || (intime.record >= 0 && intime.error < 40.0f))) continue;
      const SaveCatchRecord& cr = SaveCatchTable.records[static_cast<size_t>(r)];
      const float cx = mirrored ? -cr.point[0] : cr.point[0];
      const float c = cr.framef;
      const float error = std::hypot(cx - lx, cr.point[2] - lz) + 2.0f * std::abs(cr.point[1] - h);
      const bool ontime = c - 2.0f < t || (q * c < t && !(recovery && skill < 2));
      if (ontime && (intime.record < 0 || error <= intime.error)) intime = SavePick{r, error};
      if (overall.record < 0 || error <= overall.error) overall = SavePick{r, error};
    }
    // 7. Nothing near enough: no save.
    if (overall.record < 0) return 0;
    if (!force && overall.error > 384.0f) return 0;
    chosen = intime.record >= 0 && intime.error <= 384.0f ? intime : overall;
  }

  const int32_t record = chosen.record;
  const SaveAnimRecord& entry = SaveAnimTable[static_cast<size_t>(record)];
  const SaveCatchRecord& cr = SaveCatchTable.records[static_cast<size_t>(record)];
  const int32_t id = entry.id;
  const bool recovery = kindof(id) == 58;
  const float c = cr.framef;
  // 8. Misjudging the time by two to four ticks.
  const int32_t rating = goalie->ratings[GKJointRating(entry.joint & 0x1F, mirrored)];
  if (draw(100) < GKMistakeChance(skill, rating)) {
    const float shift = static_cast<float>(draw(3) + 2);
    t += draw(2) == 0 ? shift : -shift;
  }
  // 9. Too early: choose again on a later tick.
  const float d = t - c;
  if (!force && std::lround(d) > 2) return 0;
  // 10. The time factor.
  const float k = GKTimeFactor(t, c, skill, recovery);
  // 11. The slide toward the catch point.
  MotionRecord& mo = motionof(goalie);
  PAResetRootMotion(&mo);
  if (skill > 0 && !armed && c > 1.0f) {
    const float cx = mirrored ? -cr.point[0] : cr.point[0];
    const float gx = lx - cx, gz = lz - cr.point[2];
    const float cap = static_cast<float>(goalie->ratings[1] / 2 + 2 * skill + 12);
    mo.speedoffset = std::min(std::hypot(gx, gz) / (k * c), cap);
    mo.glideheading =
        angle16(fixatan2(static_cast<int32_t>(gx * 65536.0f), static_cast<int32_t>(gz * 65536.0f)) + goalie->facing);
    mo.flags4 = static_cast<uint8_t>(mo.flags4 & ~kMotion4OffsetAdds);
  }
  // 12. Start it.
  PAPlayAnim(goalie, id, kAnimCallEveryFrame, k, 0, 1, 0);
  return id;
}

int32_t GKStartSave(GameObject* goalie, int32_t force) { return GKStartSaveWith(goalie, force, GMRandom); }
