// A match with its records linked, the nets at home and the puck loose at
// centre ice, with the whistle, the penalty-shot end, the goal handling and
// the post cue recorded instead of acted on.
#pragma once

#include "match/boards.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match_fixture.h"
#include "sound/audio_testseam.h"

#include "cmn/maths.h"

#include <cmath>
#include <string>
#include <vector>

struct PuckCalls {
  std::vector<std::pair<int, int>> whistles;  // (object index, type)
  int penaltyshotends = 0;
  std::vector<int> goals;  // net object index
  int postcalls = 0;
};
inline PuckCalls puckcalls;

class PuckTest : public MatchTest {
 public:
  void SetUp() override {
    MatchTest::SetUp();
    puckcalls = PuckCalls{};
    MatchLinkRecords();
    for (int n = 0; n < kNumObjects; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.radius = n == kPuck ? 12.0f : 72.0f;
      o.position = n < 12 ? static_cast<int16_t>(1 + n % 6) : (n == kReferee ? int16_t{-1} : int16_t{-1});
    }
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    puck.objcodes[0] = 65;
    placenet(kNetMinusZ, 0.0f, -4272.0f, 0);
    placenet(kNetPlusZ, 0.0f, 4272.0f, static_cast<int16_t>(0x8000));
    matchstate.lasttouch = -1;
    matchstate.lastholder = -1;
    matchparts.RULWhistle = [](GameObject* p, int type, int) {
      puckcalls.whistles.emplace_back(p ? static_cast<int>(p->index) : -1, type);
    };
    matchparts.RULPenaltyShotEnd = [] { ++puckcalls.penaltyshotends; };
    matchparts.RULGoalScored = [](GameObject* net) { puckcalls.goals.push_back(net->index); };
    matchparts.EVPostCall = [] { ++puckcalls.postcalls; };
  }

  static void placenet(int n, float x, float z, int16_t facing) {
    GameObject& net = gameobjects[n];
    net.x = x;
    net.z = z;
    net.ix = static_cast<int32_t>(x);
    net.iz = static_cast<int32_t>(z);
    net.facing = facing;
  }

  // The object moved this tick from (x0, y0, z0) by (vx, vy, vz), moving at
  // the length of (vx, vz) along its direction.
  static void moved(GameObject& o, float x0, float y0, float z0, float vx, float vy, float vz) {
    o.startx = x0;
    o.starty = y0;
    o.startz = z0;
    o.x = x0 + vx;
    o.y = y0 + vy;
    o.z = z0 + vz;
    o.vx = vx;
    o.vy = vy;
    o.vz = vz;
    o.speed = std::sqrt(vx * vx + vz * vz);
    o.direction = static_cast<int16_t>(fixatan2(static_cast<int32_t>(vx * 65536.0f), static_cast<int32_t>(vz * 65536.0f)));
    o.ivz = static_cast<int32_t>(vz * 65536.0f);
    o.ix = static_cast<int32_t>(std::lround(o.x));
    o.iz = static_cast<int32_t>(std::lround(o.z));
  }

  static std::vector<std::string> effects() { return sfxcalls(); }
  static bool played(const std::string& prefix) {
    for (const std::string& s : sfxcalls())
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  static bool finite(const GameObject& o) {
    return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(o.vx) &&
           std::isfinite(o.vy) && std::isfinite(o.vz) && std::isfinite(o.speed);
  }
};
