// Whole headless matches with the animation player: every animated object
// always has a head animation, and the same seed gives the same registered
// blocks, the animation pool and chain cells included.
#include "play_fixture.h"

#include <vector>

namespace {

int32_t headlessticks = 0;
int32_t checkedticks = 0;
std::vector<uint8_t> endsnapshot;

// Runs at the start of every tick's object update; keeps the registered
// blocks as they stand (the last tick's survive the match).
void checkheads() {
  ++checkedticks;
  endsnapshot = RPSnapshotState();
  for (int n = 0; n < kNumAnimated; ++n) {
    if (!ANState(animchaincells[n])) {
      ++headlessticks;
      break;
    }
  }
}

class AnimatedMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    headlessticks = 0;
    checkedticks = 0;
    endsnapshot.clear();
    starttimer();
  }
  std::vector<uint8_t> play() {
    PGPrepareGame();
    matchparts.AITeamThink = checkheads;
    EXPECT_EQ(PGPlayGame(), 1);
    return endsnapshot;
  }
};

TEST_F(AnimatedMatch, NoAnimatedObjectIsEverWithoutAHeadAnimation) {
  const std::vector<uint8_t> blocks = play();
  EXPECT_GT(checkedticks, 1000);
  EXPECT_EQ(headlessticks, 0);
  EXPECT_EQ(v(matchstate.endstate), 2);
  // The pool never ran out: the lowest free count stayed above 1.
  EXPECT_GT(ANLastLowestFree(), 1);
  EXPECT_LT(ANLastLowestFree(), 63);
}

TEST_F(AnimatedMatch, TheSameSeedGivesTheSameRegisteredBlocksPoolIncluded) {
  const std::vector<uint8_t> first = play();
  // Pool head, 63 states, then the match's own blocks.
  const size_t poolbytes = sizeof(AnimPoolHead) + 63 * static_cast<size_t>(kAnimStoredStateBytes);
  ASSERT_GT(first.size(), poolbytes + sizeof animchaincells);
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  std::memset(&matchstate, 0xAA, sizeof matchstate);
  const std::vector<uint8_t> second = play();
  ASSERT_EQ(second.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + static_cast<ptrdiff_t>(poolbytes), second.begin()));
  EXPECT_EQ(second, first);
  // Some state of the pool is in use at the end.
  AnimPoolHead head;
  std::memcpy(&head, first.data(), sizeof head);
  EXPECT_EQ(head.statecount, 63);
  EXPECT_LT(head.freecount, 63);
}

}  // namespace
