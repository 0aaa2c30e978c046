// The goalie's shot prediction, save trigger, save lists and contact
// geometry (ai/goaliesave.h).
#include "ai/goaliesave.h"

#include <cmath>

#include "ai/movementutil.h"
#include "cmn/maths.h"
#include "match/objects.h"

namespace {

constexpr float kGoalLineZ = 4272.0f;

constexpr GKSaveEntry kList0[] = {{1799, 1}, {1801, 4}, {1803, 0}, {1805, 1}};
constexpr GKSaveEntry kList1[] = {{1800, 1}, {1802, 6}, {1804, 0}, {1806, 1}};
constexpr GKSaveEntry kList2[] = {{1797, 4}, {1798, 6}, {2049, 0}, {2050, 1}, {2051, 2}, {2052, 1},
                                  {2053, 2}, {2054, 0}, {2057, 0}, {2055, 9}, {2056, 9}};
constexpr GKSaveEntry kList3[] = {{2058, 2}, {1795, 4}, {1796, 6}, {1809, 0}, {1810, 0}, {1811, 0}, {1812, 1},
                                  {1813, 2}, {1814, 2}, {1815, 2}, {1816, 2}, {1817, 9}, {1818, 13}, {1819, 14},
                                  {1820, 1}, {1821, 1}, {1822, 1}, {1823, 4}, {1824, 6}, {1825, 4}, {1826, 6},
                                  {1827, 8}, {1828, 4}, {1829, 6}, {1830, 0}, {1831, 9}, {1832, 9}};
constexpr std::array<GKSaveList, 4> kLists{{{kList0, 4}, {kList1, 4}, {kList2, 11}, {kList3, 27}}};
static_assert(std::size(kList0) + std::size(kList1) + std::size(kList2) + std::size(kList3) == 46);

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

const std::array<GKSaveList, 4>& GKSaveLists() { return kLists; }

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
