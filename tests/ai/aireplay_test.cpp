// The positional AI keeps everything it carries from one tick to the next
// in the stored match blocks: the blocks written mid-play and read back give
// the same next 300 ticks as running on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ai/ai.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "match/objects.h"
#include "match/random.h"
#include "rink_fixture.h"

namespace {

using rinkfx::put;

// The players skate a fixed step toward their steering targets; the puck
// goes with its carrier or lies still; every 40 ticks the match draw hands
// it to someone or makes it loose, and names a receiver now and then.
void movetargets() {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position < 0) continue;
    const float dx = static_cast<float>(objsteering[n].tx) - o.x;
    const float dz = static_cast<float>(objsteering[n].tz) - o.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float step = d > 24.0f ? 24.0f / d : 1.0f;
    const int32_t oldz = o.iz;
    put(o, o.x + dx * step, o.z + dz * step);
    o.ivz = (o.iz - oldz) * 65536;
    o.direction = static_cast<int16_t>(std::atan2(dx, dz) * 10430.378f);
  }
  GameObject& puck = gameobjects[kPuck];
  if (puck.carrier >= 0 && puck.carrier < 12) {
    const GameObject& c = gameobjects[puck.carrier];
    put(puck, c.x, c.z);
  }
}

void tick(int t) {
  AITeamThink();
  AIDeflectionPlayTick();
  if (t % 40 == 0) {
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = static_cast<int8_t>(GMRandom(13) - 1);
    matchstate.passreceiver = static_cast<int16_t>(GMRandom(3) == 0 ? GMRandom(12) : -1);
  }
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    AITeamPlayReact(&o);
    if (o.position < 0) continue;
    if (o.position > 0) AIUpdateZoneBits(&o);
    AIRunObjective(&o, AITopObjective(&o));
  }
  movetargets();
}

std::vector<uint8_t> blocks() {
  std::vector<uint8_t> out(kMatchStoredBytes);
  MatchWriteBlocks(out);
  return out;
}

class AIReplayTest : public rinkfx::RinkTest {
 protected:
  void SetUp() override {
    RinkTest::SetUp();
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      for (uint8_t& r : o.ratings) r = static_cast<uint8_t>(4 + n % 7);
      AIResetToPosition(&o);
    }
    rulesoptions |= kRulesOffside;
    matchstate.randomstate = 12345;
    AITeamRecord(0).defence = 1;
    AITeamRecord(1).offence = 1;
  }
};

TEST_F(AIReplayTest, StoredBlocksRestoredRunTheSameNext300Ticks) {
  for (int t = 0; t < 100; ++t) tick(t);
  const std::vector<uint8_t> saved = blocks();
  std::vector<std::vector<uint8_t>> first;
  for (int t = 100; t < 400; ++t) {
    tick(t);
    first.push_back(blocks());
  }
  // Something moved and something was decided along the way.
  EXPECT_NE(first.front(), first.back());

  ASSERT_TRUE(MatchReadBlocks(saved));
  AITeamResetState();  // what is not stored is recomputed before use
  for (int t = 100; t < 400; ++t) {
    tick(t);
    ASSERT_EQ(blocks(), first[static_cast<size_t>(t - 100)]) << "tick " << t;
  }
}

}  // namespace
