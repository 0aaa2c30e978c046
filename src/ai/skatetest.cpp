// The steering harness: a lone skater skates a script of steering targets
// through PATick on the headless clock.
#include "ai/skatetest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "ai/skating.h"
#include "match/objects.h"

namespace {

constexpr int kSkater = 1;
// Arrival radius around a leg's target, measured straight from his float position: a skater 90
// units off in x and 30 in z (about 95) has arrived.
constexpr float kReach = 96.0f;

// From (0, -3000) facing +z: up the ice, back the way he came, a stop at a
// point, a retreat skated backward, and a glide from a stand.
constexpr std::array<SkateLeg, 5> kScript = {{
    {"straight run", 0, 1800, 0, 40.0f, 30.0f, 100.0f, false, false, 240},
    {"U-turn", 0, -1800, static_cast<int16_t>(0x8000), 40.0f, 30.0f, 100.0f, false, false, 300},
    {"hockey stop", 600, -3000, static_cast<int16_t>(0x8000), 40.0f, 0.0f, 100.0f, false, true, 300},
    {"backward run", 600, -1800, static_cast<int16_t>(0x8000), 20.0f, 0.0f, 100.0f, true, true, 400},
    {"glide", 1500, 0, 0, 10.0f, 0.0f, 100.0f, false, false, 400},
}};

bool finite(const GameObject& o) {
  return std::isfinite(o.x) && std::isfinite(o.z) && std::isfinite(o.speed) && std::isfinite(o.y);
}

// Copies one leg into his steering record. Every target and speed field is overwritten, so nothing
// of the previous leg's order survives, but position, speed and motion state carry over.
void steer(GameObject& o, const SkateLeg& leg) {
  ObjSteering& st = objsteering[o.index];
  st.tx = leg.x;
  st.tz = leg.z;
  st.headingtarget = leg.heading;
  st.targetspeed = leg.targetspeed;
  st.aiwork8 = leg.desiredspeed;
  st.approachspeed = leg.approachspeed;
  // Only the follow bit is dropped; the other bits of the byte keep their state between legs.
  st.flags29 = static_cast<uint8_t>(st.flags29 & ~kSteerFollow);
  if (leg.hold) AISetSteerFlag(&o);
  else AIClearSteerFlag(&o);
  PASetSkateSpeed(&o);
}

}  // namespace

std::span<const SkateLeg> SkateTestScript() { return kScript; }

GameObject* SkateTestPlace() {
  GameObject& o = gameobjects[kSkater];
  o.position = 3;
  o.acting = 3;
  o.rosterslot = 3;
  o.ratings[2] = 10;
  o.ratings[14] = 0;
  o.flags1 = kObjDefendsMinusZ;
  o.flags2 = 0;
  o.x = 0.0f;
  o.y = 0.0f;
  o.z = -3000.0f;
  o.vx = o.vy = o.vz = 0.0f;
  o.speed = 0.0f;
  o.facing = o.direction = 0;
  o.radius = 72.0f;
  ACTSyncIntPos(&o);
  MatchLinkRecords();
  // A blank record removes flags and speeds left by an earlier run, so repeated runs start from
  // the same steering state.
  objsteering[kSkater] = ObjSteering{};
  // His own spot is the first target. This reads the integer position, so it has to come after
  // ACTSyncIntPos.
  objsteering[kSkater].tx = o.ix;
  objsteering[kSkater].tz = o.iz;
  ANLInitPlayerAnim(&o);
  return &o;
}

// Skates the legs back to back without placing him again, so the order of the legs matters: each
// begins where the last one ended. A null skater gives an empty result.
std::vector<SkateLegResult> SkateTestRun(GameObject* o, std::span<const SkateLeg> legs, std::vector<float>* positions) {
  std::vector<SkateLegResult> results;
  if (!o) return results;
  for (const SkateLeg& leg : legs) {
    SkateLegResult r;
    r.name = leg.name;
    steer(*o, leg);
    // The cap root motion holds him to while play runs.
    r.speedcap = PAMaxSpeed(o);
    // Counting from 1 makes the break leave the number of ticks used. A missed leg with a budget
    // of 240 leaves the loop at 241, which the min below brings back to 240.
    for (r.ticks = 1; r.ticks <= leg.budget; ++r.ticks) {
      ANAdvanceClock(kAnimUnitsPerTick);
      PATick(o);
      const int32_t kind = GOMotion(*o)->motionkind;
      // Stores a kind only when it differs from the last one stored: 4, 4, 7, 4 is kept as 4, 7,
      // 4.
      if (r.kinds.empty() || r.kinds.back() != kind) r.kinds.push_back(kind);
      r.topspeed = std::max(r.topspeed, float{o->speed});
      // Once cleared, this stays false for the leg. The leg goes on, but a NaN position fails the
      // distance test and so cannot count as reached.
      if (!finite(*o)) r.finite = false;
      if (objsteering[o->index].flags33 & kSteerBackward) ++r.backwardticks;
      if (positions) {
        positions->push_back(float{o->x});
        positions->push_back(float{o->z});
      }
      const float d = std::hypot(static_cast<float>(leg.x) - o->x, static_cast<float>(leg.z) - o->z);
      // Without settle, one tick inside the radius is enough at any speed; with it he must also be
      // below speed 1 on that same tick.
      if (d <= kReach && (!leg.settle || o->speed < 1.0f)) {
        r.reached = true;
        break;
      }
    }
    r.ticks = std::min(r.ticks, leg.budget);
    results.push_back(std::move(r));
  }
  return results;
}

std::string SkateTestReport(const std::vector<SkateLegResult>& results) {
  std::string text;
  for (const SkateLegResult& r : results) {
    char line[192];
    std::snprintf(line, sizeof line, "%-13s %s in %3d ticks (%3d backward), top speed %5.1f (cap %5.1f)%s, motion kinds",
                  r.name.c_str(), r.reached ? "reached" : "MISSED ", r.ticks, r.backwardticks,
                  static_cast<double>(r.topspeed), static_cast<double>(r.speedcap), r.finite ? "" : ", NOT FINITE");
    text += line;
    // The kinds go to the string, not the fixed line buffer, so a long list is not cut off.
    for (int32_t k : r.kinds) text += " " + std::to_string(k);
    text += "\n";
  }
  return text;
}
