// The puck and the players through a whole headless match: every tick the
// puck's physics and the boards keep every object finite and inside the
// arena, the dropped puck falls, bounces and comes to rest, and the same
// seed gives the same match.
#include "match/boards.h"
#include "match/puckphysics.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct PuckWatch {
  int ticks = 0;
  int bad = 0;          // ticks with an object not finite or out of the arena
  int outofboards = 0;  // live ticks with the loose puck outside the boards
  float highest = 0.0f;
  int landed = 0;       // ticks the loose puck came down onto the ice
  int resting = 0;      // ticks the loose puck lay still on the ice
  float lasty = 0.0f;
};
PuckWatch watch;

bool finitepos(const GameObject& o) {
  return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(o.vx) &&
         std::isfinite(o.vz) && std::isfinite(o.speed);
}

void watchedupdate() {
  PKUpdate();
  ++watch.ticks;
  const GameObject& puck = gameobjects[kPuck];
  for (int n = 0; n <= kPuck; ++n) {
    const GameObject& o = gameobjects[n];
    if (!finitepos(o) || std::abs(o.x) > 6000.0f || std::abs(o.z) > 20000.0f) ++watch.bad;
  }
  if (puck.carrier >= 0) return;
  const bool live = (matchstate.playflags & kPlayStopped) == 0;
  if (live && (std::abs(puck.x) > 2040.0f || std::abs(puck.z) > 4800.0f)) ++watch.outofboards;
  watch.highest = std::max(watch.highest, float{puck.y});
  if (watch.lasty > 0.0f && puck.y == 0.0f) ++watch.landed;
  if (puck.y == 0.0f && puck.speed == 0.0f) ++watch.resting;
  watch.lasty = puck.y;
}

class PuckMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    watch = PuckWatch{};
    starttimer();
  }
  void play() {
    PGPrepareGame();
    matchparts.PKUpdate = watchedupdate;
    EXPECT_EQ(PGPlayGame(), 1);
  }
};

TEST_F(PuckMatch, PuckStaysInTheArenaFallsBouncesAndRests) {
  play();
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_GT(watch.ticks, 1000);
  EXPECT_EQ(watch.bad, 0);
  EXPECT_EQ(watch.outofboards, 0);
  // Dropped from the referee's hand at 192: it fell to the ice ...
  EXPECT_GT(watch.highest, 100.0f);
  EXPECT_GT(watch.landed, 0);
  // ... and lay still there.
  EXPECT_GT(watch.resting, 0);
}

TEST_F(PuckMatch, TheSameSeedGivesTheSamePuck) {
  play();
  const GameObject first = gameobjects[kPuck];
  const PuckWatch firstwatch = watch;
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  watch = PuckWatch{};
  play();
  EXPECT_EQ(std::memcmp(&first, &gameobjects[kPuck], kObjectStoredBytes), 0);
  EXPECT_EQ(firstwatch.landed, watch.landed);
  EXPECT_EQ(firstwatch.resting, watch.resting);
}

}  // namespace
