// A match on the records alone for the positional AI's tests: both sides'
// six players on the ice in their positions (the home side attacks +z),
// linked records, the puck loose at centre, no animation banks. Tests place
// players and the puck with put().
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "match/match.h"
#include "match/objects.h"

namespace rinkfx {

// The records are packed: read fields by value.
template <class T>
T v(T x) {
  return x;
}

inline void put(GameObject& o, float x, float z) {
  o.x = x;
  o.z = z;
  o.ix = static_cast<int32_t>(std::lround(x));
  o.iz = static_cast<int32_t>(std::lround(z));
}

class RinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchResetAll();
    MatchRecordsResetState();
    MatchLinkRecords();
    MatchStateReset();
    for (int n = 0; n < kNumObjects; ++n) gameobjects[n].index = static_cast<uint8_t>(n);
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.flags1 = n >= 6 ? kObjAway : kObjDefendsMinusZ;
      o.position = static_cast<int16_t>(n % 6);
      o.acting = o.position;
      o.rosterslot = static_cast<uint8_t>(n % 6 == 0 ? 18 : n % 6);
      o.inslot = -1;
      o.inposition = -1;
      o.covered = -1;
      o.controller = -1;
      o.radius = 72.0f;
      // Far apart by default: each side in its own end, spread across.
      put(o, -1500.0f + 600.0f * static_cast<float>(n % 6), n < 6 ? -3000.0f : 3000.0f);
    }
    put(gameobjects[0], 0.0f, -4100.0f);
    put(gameobjects[6], 0.0f, 4100.0f);
    gameobjects[kPuck].carrier = -1;
    gameobjects[kPuck].radius = 12.0f;
    put(gameobjects[kPuck], 0.0f, 0.0f);
    matchstate.periodlength = 1200;
    matchstate.secondsleft = 1000;
    for (int side = 0; side < 2; ++side) {
      TeamAIRecord& r = AITeamRecord(side);
      r.shootlevel = 3;
      r.checklevel = 3;
    }
    AITeamThink();
  }
  void TearDown() override { MatchResetAll(); }

  static void carry(int n) { gameobjects[kPuck].carrier = static_cast<int8_t>(n); }
};

}  // namespace rinkfx
