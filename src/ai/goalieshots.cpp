// The shot harness: shots at a lone computer goalie on the headless clock.
#include "ai/goalieshots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/anim.h"
#include "ai/goalieai.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/objectives.h"
#include "ai/rootmotion.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"

namespace {

// Plays a list of shots one after another against the goalie and tallies how each ends.
// GKShotPlace has to set up the players before GKShotRun, which resets the goalie for each shot,
// lets him settle and hands over to flight. There the puck is moved by hand while tick runs the
// goalie's animation and objective. All of it works on the global match records and the one match
// generator.
constexpr int kGoalie = 0;
constexpr int kShooter = 9;
constexpr int32_t kFlightTicks = 200;

void placeat(GameObject& o, float x, float z, int16_t facing) {
  o.x = x;
  o.y = 0.0f;
  o.z = z;
  o.vx = o.vy = o.vz = 0.0f;
  o.speed = 0.0f;
  o.facing = o.direction = facing;
  // The steering target below is read from the integer position, so this sync comes first; a stale
  // one would send him skating back to his old place.
  ACTSyncIntPos(&o);
  ObjSteering& st = objsteering[o.index];
  st = ObjSteering{};
  st.tx = o.ix;
  st.tz = o.iz;
  st.headingtarget = facing;
}

// The goalie back in his crease stance, his state and objective fresh.
void resetgoalie(GameObject& g) {
  placeat(g, 0.0f, -4176.0f, 0);
  g.flags1 = static_cast<uint8_t>((g.flags1 | kObjDefendsMinusZ) & ~(kObjHuman | kObjBusy));
  g.flags3 = 0;
  // Record 0 belongs to the -z end, which the flag set above makes his.
  std::memset(&matchstate.goaliestate[0], 0, sizeof matchstate.goaliestate[0]);
  ANLInitPlayerAnim(&g);
  PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
  AISetObjective(&g, kObjGoalie);
}

void tick(GameObject& g) {
  ANAdvanceClock(kAnimUnitsPerTick);
  GameObject& puck = gameobjects[kPuck];
  // Start equals present place, so the puck's path has no length during the goalie's turn; flight
  // writes the real start just before moving it.
  puck.startx = puck.x;
  puck.starty = puck.y;
  puck.startz = puck.z;
  PATick(&g);
  AIObjGoalie(&g);
}

enum class Outcome { save, goal, miss };

Outcome flight(GameObject& g, const GKShot& s) {
  GameObject& puck = gameobjects[kPuck];
  const float dx = s.aimx - s.x, dz = -kGoalLine - s.z;
  const float d = std::hypot(dx, dz);
  // Flight time in ticks, so speed must be above 0. From x 0, z -2272 at aim x 0 and speed 40, d
  // is 2000 and t is 50, so vz is -40; an aim height of 108 gives vy (108 - 8) / 50 = 2.
  const float t = d / s.speed;
  puck.carrier = -1;
  puck.x = s.x;
  puck.z = s.z;
  puck.y = 8.0f;
  puck.vx = dx / t;
  puck.vz = dz / t;
  puck.vy = (s.aimy - puck.y) / t;
  puck.speed = s.speed;
  puck.passstate = 0;
  for (int32_t n = 0; n < kFlightTicks; ++n) {
    tick(g);
    if (puck.carrier == kGoalie) return Outcome::save;
    const float z0 = puck.z;
    puck.prevz = static_cast<int16_t>(z0);
    puck.startx = puck.x;
    puck.starty = puck.y;
    puck.startz = puck.z;
    puck.x += puck.vx;
    puck.y = std::max(puck.y + puck.vy, 0.0f);
    puck.z += puck.vz;
    // Contact is tried only near the goalie, and before the goal line check, so a touch on the
    // tick the puck crosses is still a save.
    if (std::abs(puck.x - g.x) <= 480.0f && std::abs(puck.z - g.z) <= 480.0f) {
      if (GKChooseCatchPoint(&g) >= 0 || puck.carrier == kGoalie) return Outcome::save;
    }
    if (puck.z <= -kGoalLine) {
      // Finds where within the step the line was crossed. From z -4260 to -4300, f is 12 / 40 =
      // 0.3, so x going from 100 to 110 crosses at 103. The divisor cannot be 0, since z0 is still
      // in front of the line.
      const float f = (-kGoalLine - z0) / (puck.z - z0);
      const float x = puck.startx + f * (puck.x - puck.startx);
      const float y = puck.starty + f * (puck.y - puck.starty);
      return std::abs(x) < kGoalMouthHalfWidth && y < kGoalMouthHeight ? Outcome::goal : Outcome::miss;
    }
  }
  return Outcome::miss;
}

}  // namespace

std::vector<GKShot> GKShotList(int32_t count, uint32_t seed, int32_t slowest, int32_t fastest) {
  if (slowest > fastest) std::swap(slowest, fastest);
  slowest = std::max(slowest, 1);
  fastest = std::max(fastest, slowest);
  // Each shot takes five draws in a fixed order; changing the order or adding a draw changes the
  // list for a given seed.
  matchstate.randomstate = seed;
  std::vector<GKShot> shots;
  for (int32_t i = 0; i < count; ++i) {
    GKShot s;
    s.x = static_cast<float>(GMRandom(2401) - 1200);
    s.z = -static_cast<float>(2100 + GMRandom(1501));
    s.aimx = static_cast<float>(GMRandom(401) - 200);
    s.aimy = static_cast<float>(8 + GMRandom(170));
    s.speed = static_cast<float>(slowest + GMRandom(fastest - slowest + 1));
    shots.push_back(s);
  }
  return shots;
}

GameObject* GKShotPlace() {
  MatchLinkRecords();
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    // Both goalies get position 0, the shooter 4 and the rest -1, which takes them off the ice.
    o.position = static_cast<int16_t>(n % 6 == 0 ? 0 : (n == kShooter ? 4 : -1));
    o.acting = o.position;
    o.rosterslot = static_cast<uint8_t>(n % 6);
    o.radius = 72.0f;
    o.controller = -1;
    o.flags1 = static_cast<uint8_t>((n >= 6 ? kObjAway : 0) | (n < 6 ? kObjDefendsMinusZ : 0));
    for (uint8_t& r : o.ratings) r = 10;
    o.ratings[14] = 0;
    placeat(o, -1500.0f + 250.0f * static_cast<float>(n), 3600.0f, 0);
    ANLInitPlayerAnim(&o);
  }
  GameObject& g = gameobjects[kGoalie];
  // Comes after the loop, which has put the goalie in the far row with the others.
  resetgoalie(g);
  return &g;
}

GKShotTally GKShotRun(GameObject* goalie, const std::vector<GKShot>& shots, int32_t skill, uint32_t seed,
                      int32_t settleticks) {
  GKShotTally tally;
  tally.skill = skill;
  if (!goalie) return tally;
  // The level fills three bits, 25 to 27, and the other options stay as they are. It remains set
  // after the run.
  rulesoptions = (rulesoptions & ~(7u << 25)) | (static_cast<uint32_t>(skill & 7) << 25);
  // Seeded once for the whole run, so a shot's outcome also depends on the draws made during
  // earlier shots.
  matchstate.randomstate = seed;
  matchstate.playflags = 0;
  matchstate.shootoutcounter = -1;
  matchstate.penshotlive = 0;
  matchstate.lastholder = -1;
  GameObject& puck = gameobjects[kPuck];
  GameObject& shooter = gameobjects[kShooter];
  for (const GKShot& s : shots) {
    resetgoalie(*goalie);
    placeat(shooter, s.x, s.z - 40.0f, static_cast<int16_t>(0x8000));
    puck.x = s.x;
    puck.y = 0.0f;
    puck.z = s.z;
    puck.vx = puck.vy = puck.vz = 0.0f;
    puck.speed = 0.0f;
    puck.carrier = kShooter;
    for (int32_t n = 0; n < settleticks; ++n) tick(*goalie);
    ++tally.shots;
    switch (flight(*goalie, s)) {
      case Outcome::save: ++tally.saves; break;
      case Outcome::goal: ++tally.goals; break;
      case Outcome::miss: ++tally.misses; break;
    }
  }
  // A save can leave the goalie as carrier; the run ends with a loose puck.
  puck.carrier = -1;
  return tally;
}

std::string GKShotReport(const std::vector<GKShotTally>& tallies) {
  std::string text;
  for (const GKShotTally& t : tallies) {
    char line[160];
    // Misses do not count in the share: 8 saves, 2 goals and 5 misses give 0.800. With nothing on
    // target it prints 0.
    const int32_t ontarget = t.saves + t.goals;
    std::snprintf(line, sizeof line, "skill %d: %d shots, %d saves, %d goals, %d misses, save share %.3f\n", t.skill,
                  t.shots, t.saves, t.goals, t.misses,
                  ontarget ? static_cast<double>(t.saves) / static_cast<double>(ontarget) : 0.0);
    text += line;
  }
  return text;
}
