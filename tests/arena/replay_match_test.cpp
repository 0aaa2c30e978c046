// Whole headless matches watched in replay: every tick re-run in playback
// must give the registered blocks the hash they had when the tick was
// played live, leaving playback must give the live blocks back byte for
// byte, the commentary takes no reports while playback runs, and the match must end on the final hash of a run that never
// watched (kept per seed in tests/fixtures/replay_final_hashes.txt).
//
// When the match itself changes on purpose (AI, rules, physics), write the
// fixture again with
//   ZEBOR_UPDATE_REPLAY_GOLDEN=1 ./test_arena --gtest_filter='ReplayGolden*'
// which plays each seed once without watching and writes its final hash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "test_paths.h"
#include "match/play_fixture.h"

#include "arena/replay.h"
#include "arena/arena_testseam.h"
#include "match/objects.h"
#include "sound/audiolayer.h"
#include "sound/pbpstream.h"

namespace {

uint64_t fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
uint64_t fnv(const std::vector<uint8_t>& v) { return fnv(v.data(), v.size()); }

const char* kFixture = ZEBOR_FIXTURES_DIR "/replay_final_hashes.txt";

std::map<uint32_t, uint64_t> readfixture() {
  std::map<uint32_t, uint64_t> out;
  std::ifstream in(kFixture);
  uint32_t seed;
  std::string hex;
  while (in >> seed >> hex) out[seed] = std::stoull(hex, nullptr, 16);
  return out;
}

// ---- what the watcher keeps ----
std::map<int32_t, uint64_t> livehashes;  // clock after a live tick -> hash
int32_t compared = 0;
int32_t mismatched = 0;
int32_t unknown = 0;
int32_t firstbad = -1;
int32_t sessions = 0;
int32_t sessionfailures = 0;
int32_t restoredwrong = 0;
int32_t audiowrong = 0;  // playback left the audio running, or resumed a pause it found
// Playback left the commentary taking reports, or did not give back the
// state it found (on, or off as the game flow may leave it).
int32_t commentarywrong = 0;
int32_t nextsession = 0;
bool watching = false;
int (*liveflow)() = nullptr;

constexpr int32_t kSpeeds[] = {kRPNormal, kRPDouble, kRPHalf, kRPStep};
constexpr int32_t kSessionTicks[] = {2600, 7000, 11500, 16000};

void observe(int32_t clock, bool playback) {
  const uint64_t h = fnv(RPSnapshotState());
  if (!playback) {
    livehashes[clock] = h;
    return;
  }
  const auto it = livehashes.find(clock);
  if (it == livehashes.end()) {
    ++unknown;
    return;
  }
  ++compared;
  if (it->second != h) {
    ++mismatched;
    if (firstbad < 0) firstbad = clock;
  }
}

// The largest recorded moment before t, -1 when none.
int32_t recordedbefore(int32_t t) {
  auto it = livehashes.lower_bound(t);
  return it == livehashes.begin() ? -1 : std::prev(it)->first;
}

// Seeks and the moves built on them: each lands on a recorded moment (the
// observer compares every tick they re-run), a tick back is one tick back,
// and a second back from a keyframe that restarted play after a stoppage
// lands on the last tick before the stoppage.
int32_t seekfailures = 0;
int32_t restarts = 0;
void seeks() {
  const RPRingView v = RPRing();
  for (int32_t i = 1; i < v.count; ++i) {
    const int32_t k = v.slots[(v.oldest + i) % kRPKeyframeSlots].time;
    if (RPSeek(k) != k) ++seekfailures;
    const int32_t before = recordedbefore(k);
    RPBackSecond();
    const int32_t back = RPPlaybackTime();
    if (before > k - 10000) {
      // Play ran through the second before the keyframe: one second back.
      if (back < k - 10000 || back > k - 10000 + kAnimUnitsPerTick || !livehashes.count(back)) ++seekfailures;
    } else if (before >= 0) {
      // The keyframe restarted play after a stoppage: the last tick of the
      // stretch before it.
      ++restarts;
      if (back != before) ++seekfailures;
    }
    RPSeek(k + 100 * kAnimUnitsPerTick);
    const int32_t p = RPPlaybackTime();
    RPBackTick();
    if (livehashes.count(p - kAnimUnitsPerTick) && RPPlaybackTime() != p - kAnimUnitsPerTick) ++seekfailures;
  }
  RPToStart();
  if (RPPlaybackTime() != v.slots[v.oldest].time) ++seekfailures;
  RPBeforeEnd(2);
  if (RPPlaybackTime() < v.lastevent - 20000 || RPPlaybackTime() > v.lastevent) ++seekfailures;
}

// One viewing of the whole kept recording at a speed, driven as the frame
// loop drives it (a target per frame of 4 timer ticks, then the due ticks).
void watch(int32_t speed) {
  const TickInput keptinput = glinput;
  const int32_t keptticks = timerticks.load();
  const int32_t keptglticks = glticks;
  const std::vector<uint8_t> before = RPSnapshotState();
  // One session begins under a pause (as from the pause menu): leaving
  // playback must leave that pause in place.
  const bool pausedbefore = speed == kRPHalf;
  if (pausedbefore) AUDPause();
  // Another begins with the commentary silenced: it must stay so.
  const bool commentaryoff = speed == kRPDouble;
  if (commentaryoff) PBPDisable();
  RPEnterPlayback();
  if (!RPInPlayback()) return;
  ++sessions;
  if (AUDBlockCount() == 0) ++audiowrong;
  if (PBPIsEnabled()) ++commentarywrong;
  const int32_t start = RPPlaybackTime();
  const int32_t end = RPRing().lastevent;
  int32_t expected = 0;
  for (const auto& [clock, h] : livehashes)
    if (clock > start && clock <= end) ++expected;
  const int32_t comparedbefore = compared;
  if (speed == kRPNormal) RPPlay();
  else if (speed == kRPHalf) RPSlow();
  else if (speed == kRPDouble) RPFast();
  int32_t t = keptticks;
  for (int guard = 0; guard < 400000; ++guard) {
    if (speed == kRPStep) RPTogglePause();
    const int32_t clockbefore = ANGetClock();
    t += 4;
    timerticks.store(t);
    RPUpdateTarget();
    while (RPFeedTick(&glinput)) GLTick();
    if (speed != kRPStep && RPSpeed() == kRPPaused) break;
    if (speed == kRPStep && ANGetClock() == clockbefore) break;
  }
  if (compared - comparedbefore != expected) ++sessionfailures;
  seeks();
  RPLeavePlayback();
  if ((AUDBlockCount() != 0) != pausedbefore) ++audiowrong;
  if (pausedbefore) AUDResume();
  if (PBPIsEnabled() == commentaryoff) ++commentarywrong;
  PBPEnable();
  if (RPSnapshotState() != before) ++restoredwrong;
  glinput = keptinput;
  timerticks.store(keptticks);
  glticks = keptglticks;
}

int watchedflow() {
  const int r = liveflow();
  if (watching && nextsession < 4 && glticks >= kSessionTicks[nextsession] && RPHasReplay() && !RPInPlayback()) {
    watch(kSpeeds[nextsession]);
    ++nextsession;
  }
  return r;
}

class ReplayGolden : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    livehashes.clear();
    compared = mismatched = unknown = sessions = sessionfailures = restoredwrong = audiowrong = nextsession = 0;
    commentarywrong = 0;
    seekfailures = restarts = 0;
    firstbad = -1;
  }
  void TearDown() override {
    RPSetTickObserver(nullptr);
    PlayTest::TearDown();
  }
  // Plays the seed's match; answers the hash of its stored blocks at the end.
  uint64_t play(uint32_t seed, bool watch) {
    PGBuildPlainGame(*block, 2, 3, kShortRules, seed);
    watching = watch;
    liveflow = matchparts.GFUpdate;
    matchparts.GFUpdate = watchedflow;
    RPSetTickObserver(watch ? observe : nullptr);
    PGPrepareGame();
    EXPECT_EQ(PGPlayGame(), 1);
    matchparts.GFUpdate = liveflow;
    std::vector<uint8_t> out(kMatchStoredBytes);
    MatchWriteBlocks(out);
    return fnv(out);
  }
};

class ReplayGoldenSeed : public ReplayGolden, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReplayGoldenSeed, EveryTickReRunsToItsLiveStateAndTheMatchEndsAsUnwatched) {
  const uint32_t seed = GetParam();
  if (std::getenv("ZEBOR_UPDATE_REPLAY_GOLDEN")) {
    const uint64_t h = play(seed, false);
    std::map<uint32_t, uint64_t> all = readfixture();
    all[seed] = h;
    std::ofstream out(kFixture);
    for (const auto& [s, v] : all) {
      char line[64];
      std::snprintf(line, sizeof line, "%u %016llx\n", s, static_cast<unsigned long long>(v));
      out << line;
    }
    GTEST_SKIP() << "fixture written";
  }
  const std::map<uint32_t, uint64_t> golden = readfixture();
  ASSERT_TRUE(golden.count(seed)) << "no final hash for seed " << seed << " in " << kFixture;
  const uint64_t h = play(seed, true);
  EXPECT_EQ(sessions, 4);
  EXPECT_GT(compared, 3000);
  EXPECT_EQ(mismatched, 0) << "first at clock " << firstbad;
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(sessionfailures, 0);
  EXPECT_EQ(restoredwrong, 0);
  EXPECT_EQ(audiowrong, 0) << "playback must pause the audio and give back the pause state it found";
  EXPECT_EQ(commentarywrong, 0) << "playback must silence the commentary and give back the state it found";
  EXPECT_EQ(seekfailures, 0);
  EXPECT_GT(restarts, 0) << "no keyframe after a stoppage was stepped back from";
  EXPECT_EQ(h, golden.at(seed)) << "the match ended elsewhere than unwatched (if the match changed on purpose, "
                                   "write the fixture again: see the top of this file)";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayGoldenSeed, ::testing::Values(12345u, 777u, 2026u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
