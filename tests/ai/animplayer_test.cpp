// The animation player: pool, chains, blends, frame advance with its
// callbacks, posing, and the stored pool restored elsewhere.
#include <cmath>
#include <string>
#include <vector>

#include "ai/animcallbacks.h"
#include "player_fixture.h"
#include "sound/audio_testseam.h"

namespace animfx {
namespace {

constexpr int32_t kCat = ANCAT_PUCKH;  // a category no property row forces on these tests
// Ids are built at compile time from the one category, so a test names an entry by its position in
// the installed bank.
constexpr int32_t id(int32_t entry) { return ANMakeId(kCat, entry); }

// Entries of the test bank.
enum : int32_t {
  kStill = 0,      // one frame
  kRun20 = 1,      // looping, 20 frames
  kRun20b = 2,     // looping, 20 frames
  kOnce3 = 3,      // neither loops nor holds, 3 frames
  kHold4 = 4,      // holds, 4 frames
  kRun12 = 5,      // looping, 12 frames
  kOnce10 = 6,     // plain, 10 frames
  kTwoFrame = 7,   // looping, 2 frames: channel fields 0 and 10
  kStillB = 8,     // one frame, other values
  kStillC = 9,
};

// The push order is the entry number: each element must stand at the index its enum constant
// gives, since id() reaches it by position alone. A new entry goes at the end, with its constant,
// or the later ids shift.
std::vector<Entry> testentries() {
  std::vector<Entry> e;
  e.push_back(stillentry("still", {1, 2, 3, 4, 5, 6}));
  e.push_back(countingentry("run20", 20, 6, kAnimDescLoops));
  e.push_back(countingentry("run20b", 20, 6, kAnimDescLoops));
  e.push_back(countingentry("once3", 3, 6));
  Entry hold = countingentry("hold4", 4, 6, kAnimDescHolds);
  hold.frames[3].events = 0x0005;  // the last frame's events
  e.push_back(hold);
  e.push_back(countingentry("run12", 12, 6, kAnimDescLoops));
  e.push_back(countingentry("once10", 10, 6));
  // Overwriting the six fields of frame 1 with 10 gives the pose test a step it can interpolate.
  // Channel 0 then decodes to 10 on frame 0 and to 20 on frame 1.
  Entry two = countingentry("two", 2, 6, kAnimDescLoops);
  two.frames[1].bits.assign(6, 10);
  e.push_back(two);
  e.push_back(stillentry("stillb", {100, 200, 300, 400, 500, 600}));
  e.push_back(stillentry("stillc", {-8, 8, -8, 8, -8, 8}));
  return e;
}

// Counts the calls of the callback per state.
std::vector<int32_t> calledframes;
std::vector<uint16_t> calledevents;
// Frame and events go into two parallel vectors, so index n in both belongs to the same call. They
// are globals because the callback receives only the state; SetUp empties them between tests.
void counting(ANIMSTAT* s) {
  calledframes.push_back(s->frame);
  calledevents.push_back(ANFrameEvents(s));
}

// Gives each test the bank, a new pool and an empty chain. With makepool(62) the tests count 63
// free states when nothing plays, which is the number the leak checks compare against.
class Player : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    banks.install(kCat, testentries());
    makepool(62);
    calledframes.clear();
    calledevents.clear();
  }
  // Zero means an empty chain. The player writes the cell when a head starts and sets it back to 0
  // when the last state is freed, so tests pass its address and look the head up again through
  // ANState.
  AnimChainCell cell = 0;
};

// ---- blends -----------------------------------------------------------------------

struct BlendCase {
  const char* name;
  int32_t frames;       // blend length asked for
  float step;           // weight step of the new head
  int32_t freedafter;   // advances until the old head is freed
};

class Blend : public Player, public ::testing::WithParamInterface<BlendCase> {};

// The new head takes its first weight step inside ANPlayBlend, so a blend of n frames needs only n
// - 1 advances. Over 5 frames the weight is 0.2 at once, then 0.4, 0.6 and 0.8 with two states in
// the chain, and the fourth advance reaches 1.0 and frees the old head.
TEST_P(Blend, NewHeadRampsAndFreesTheOldOne) {
  const BlendCase& c = GetParam();
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  ANIMSTAT* old = ANState(cell);
  AnimRequest b = request(id(kRun12));
  ANPlayBlend(&cell, &b, c.frames);
  ANIMSTAT* fresh = ANState(cell);
  ASSERT_NE(fresh, old);
  EXPECT_FLOAT_EQ(fresh->weight, c.step);
  EXPECT_FLOAT_EQ(fresh->weightstep, c.step);
  EXPECT_TRUE(old->flags & kAnimFollower);
  EXPECT_TRUE(fresh->flags & kAnimLeader);
  for (int32_t advance = 1; advance < c.freedafter; ++advance) {
    tick(&cell);
    ASSERT_EQ(chain(cell).size(), 2u) << "advance " << advance;
    EXPECT_NEAR(fresh->weight, c.step * static_cast<float>(advance + 1), 1e-5f);
  }
  tick(&cell);
  EXPECT_EQ(chain(cell), std::vector<ANIMSTAT*>{fresh});
  EXPECT_FLOAT_EQ(fresh->weight, 1.0f);
  // With no follower left, the leader role and the ramp must both end, or the head would go on
  // being treated as half of a blend.
  EXPECT_FALSE(fresh->flags & (kAnimLeader | kAnimRamp));
}

INSTANTIATE_TEST_SUITE_P(Lengths, Blend,
                         ::testing::Values(BlendCase{"Over5", 5, 0.2f, 4}, BlendCase{"Over8", 8, 0.125f, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no old head to fade from, the requested length is ignored and the state starts at full
// weight instead of at 0.2.
TEST_F(Player, BlendOnAnEmptyChainPlays) {
  AnimRequest a = request(id(kRun20));
  ANPlayBlend(&cell, &a, 5);
  ASSERT_EQ(chain(cell).size(), 1u);
  EXPECT_FLOAT_EQ(ANState(cell)->weight, 1.0f);
}

// A head that neither loops nor holds cannot supply frames past its end, so the blend is cut to
// what remains. After 8 advances only frames 8 and 9 of 10 are left, and the weight step becomes
// 1/2 instead of 1/5.
TEST_F(Player, BlendIsShortenedToThePlainHeadsLastFrames) {
  AnimRequest a = request(id(kOnce10), 0);
  ANPlay(&cell, &a);
  tick(&cell, 8);
  AnimRequest b = request(id(kRun12));
  ANPlayBlend(&cell, &b, 5);  // two frames left
  EXPECT_FLOAT_EQ(ANState(cell)->weight, 0.5f);
}

TEST_F(Player, BlendFromAFinishedHeldHeadFreezesItOnItsLastFrame) {
  AnimRequest a = request(id(kHold4), 0);
  ANPlay(&cell, &a);
  ANIMSTAT* old = ANState(cell);
  // Puts the state by hand where a finished one stands: frame 4, one past the last index 3. The
  // blend has to bring it back to a frame that exists, and since a frozen frame lasts as long as
  // needed, the length stays 5 and the weight 0.2.
  old->frame = 4;
  old->flags |= kAnimFinished;
  AnimRequest b = request(id(kRun12));
  ANPlayBlend(&cell, &b, 5);
  EXPECT_EQ(old->frame, 3);
  EXPECT_TRUE(old->flags & kAnimFrozen);
  EXPECT_FLOAT_EQ(ANState(cell)->weight, 0.2f);
}

// The old head is not frozen by an ordinary blend. Both states start on frame 0 here, so two
// advances must bring both to frame 2.
TEST_F(Player, BlendDrivesTheOldHeadFrameByFrame) {
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  ANIMSTAT* old = ANState(cell);
  AnimRequest b = request(id(kRun12));
  ANPlayBlend(&cell, &b, 5);
  tick(&cell, 2);
  EXPECT_EQ(old->frame, 2);
  EXPECT_EQ(ANState(cell)->frame, 2);
}

// Equal frame counts are what allows the phase to carry over: 20 against 20 keeps frame 7, while
// 12 against 20 falls back to the requested start, frame 0.
TEST_F(Player, LoopPhaseIsCarriedToAnEqualCycle) {
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  tick(&cell, 7);
  ASSERT_EQ(ANState(cell)->frame, 7);
  AnimRequest b = request(id(kRun20b));
  ANPlayBlend(&cell, &b, 5);
  EXPECT_EQ(ANState(cell)->animid, id(kRun20b));
  EXPECT_EQ(ANState(cell)->frame, 7);

  // A cycle of another length starts where asked.
  AnimRequest c = request(id(kRun12));
  ANPlayBlend(&cell, &c, 5);
  EXPECT_EQ(ANState(cell)->frame, 0);
}

// Blends push new heads to the front, while the layer stays last and does not count towards the
// three. After b and c the chain reads c, b, a, layer; d drops a, the oldest, giving d, c, b,
// layer. No advance runs in between, so the trim depends on the number of states, not on a weight
// running out.
TEST_F(Player, ThirdBlendTrimsToThreeAndLayersSurvive) {
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  AnimRequest layer = request(id(kStill));
  ANIMSTAT* l = ANPlayLayer(ANState(cell), &layer, 0.5f);
  ASSERT_NE(l, nullptr);
  AnimRequest b = request(id(kRun12));
  AnimRequest c = request(id(kRun20b));
  AnimRequest d = request(id(kOnce10));
  ANPlayBlend(&cell, &b, 8);
  ANPlayBlend(&cell, &c, 8);
  EXPECT_EQ(chain(cell).size(), 4u);
  ANPlayBlend(&cell, &d, 8);
  const std::vector<ANIMSTAT*> states = chain(cell);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0]->animid, id(kOnce10));
  EXPECT_EQ(states[1]->animid, id(kRun20b));
  EXPECT_EQ(states[2]->animid, id(kRun12));
  EXPECT_EQ(states[3], l);
  // Its follower was the state just trimmed, so it leads nothing any more.
  EXPECT_FALSE(states[2]->flags & kAnimLeader);
  EXPECT_EQ(ANPoolHead().freecount, 63 - 4);
}

// ---- frame advance and callbacks -------------------------------------------------------

TEST_F(Player, HeldAnimationFiresItsLastEventsEveryPeriod) {
  AnimRequest a = request(id(kHold4), 0x2000 | kAnimHold, counting);
  // The mask decides only whether the callback runs: 0x0005 shares bit 0 with it. The callback
  // still sees the full event word, hence 5 and not 1 below.
  a.eventmask = 0x0001;
  ANPlay(&cell, &a);
  // Drops whatever the start itself recorded, so that only the advances are counted.
  calledframes.clear();
  calledevents.clear();
  tick(&cell, 6);
  ANIMSTAT* s = ANState(cell);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame, 3);
  EXPECT_TRUE(s->flags & kAnimFrozen);
  EXPECT_FALSE(s->flags & kAnimFinished);
  // Frame 3 reached on the third advance, then held for three more.
  EXPECT_EQ(calledframes, (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_EQ(calledevents, (std::vector<uint16_t>{5, 5, 5, 5}));
}

// Frames 0 to 2 exist, so two advances stay inside the animation and are silent, and the third
// reaches 3. The callback must run before the state is freed, as it reads the frame and events
// from it. The later advances work on an empty chain and must neither call again nor free twice.
TEST_F(Player, EndCallbackRunsOnceAndTheStateIsFreed) {
  AnimRequest a = request(id(kOnce3), kAnimCallOnEnd, counting);
  ANPlay(&cell, &a);
  ASSERT_EQ(calledframes.size(), 1u);  // the start calls it once
  calledframes.clear();
  calledevents.clear();
  tick(&cell, 2);
  EXPECT_TRUE(calledframes.empty());
  tick(&cell);
  // Past the last frame: finished, called once with no events, freed.
  EXPECT_EQ(calledframes, std::vector<int32_t>{3});
  EXPECT_EQ(calledevents, std::vector<uint16_t>{0});
  EXPECT_EQ(cell, 0u);
  tick(&cell, 3);
  EXPECT_EQ(calledframes.size(), 1u);
  EXPECT_EQ(ANPoolHead().freecount, 63);
}

// A single ANAdvanceChain call catches up on five elapsed periods one frame at a time. Jumping
// straight to frame 5 would give the right frame but lose the callbacks of frames 1 to 4.
TEST_F(Player, ClockJumpRunsAsManyFramesWithTheirCallbacks) {
  AnimRequest a = request(id(kRun20), kAnimLoop | kAnimCallEveryFrame, counting);
  ANPlay(&cell, &a);
  calledframes.clear();
  ANAdvanceClock(5 * kAnimUnitsPerTick);
  ANAdvanceChain(&cell);
  EXPECT_EQ(calledframes, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ANState(cell)->frame, 5);
}

// The entry's descriptor does not loop; the request flag alone makes it. Three advances go 1, 2,
// 0.
TEST_F(Player, LoopFlagWrapsToFrameZero) {
  AnimRequest a = request(id(kOnce3), kAnimLoop);
  ANPlay(&cell, &a);
  tick(&cell, 3);
  EXPECT_EQ(ANState(cell)->frame, 0);
  EXPECT_FALSE(ANState(cell)->flags & kAnimFinished);
}

// The period is raised to at least 1 clock unit, because a period of 0 would never move the next
// frame time forward. At 1 unit a frame, a clock step of 7 advances exactly 7 frames.
TEST_F(Player, ZeroTimeFactorStillAdvances) {
  AnimRequest a = request(id(kRun20), kAnimLoop);
  a.timefactor = 0.0f;
  ANPlay(&cell, &a);
  EXPECT_EQ(ANState(cell)->period, 1);
  a.timefactor = 0.001f;  // truncates to 0
  ANPlay(&cell, &a);
  EXPECT_EQ(ANState(cell)->period, 1);
  ANAdvanceClock(7);
  ANAdvanceChain(&cell);
  EXPECT_EQ(ANState(cell)->frame, 7);
}

// The read on frame 2 sets the expected value; the same read with the frame at 3 must return it
// again, not data from beyond the three frames.
TEST_F(Player, FinishedStateReadsItsLastFrameOnly) {
  AnimRequest a = request(id(kOnce3), 0);
  ANPlay(&cell, &a);
  ANIMSTAT* s = ANState(cell);
  s->frame = 3;  // past the last frame, as a finished state stands
  s->flags |= kAnimFinished;
  ANSetFlags(s, 0);
  AnimRoot root;
  ANSetFrame(s, 2);
  ANCurrentRoot(s, &root);
  EXPECT_FLOAT_EQ(root.step, 3.0f);
  s->frame = 3;
  ANCurrentRoot(s, &root);
  EXPECT_FLOAT_EQ(root.step, 3.0f);
}

// The pool keeps its last state back. Of 63 states, 61 chains leave 2 and one more start leaves 1;
// from then on play, blend, layer and slave must all fail without touching the chain or the free
// count.
TEST_F(Player, OneFreeStateRefusesEveryStart) {
  std::vector<AnimChainCell> cells(61, 0);
  AnimRequest a = request(id(kRun20));
  for (AnimChainCell& c : cells) ANPlay(&c, &a);
  ASSERT_EQ(ANPoolHead().freecount, 2);
  ANPlay(&cell, &a);
  ASSERT_EQ(ANPoolHead().freecount, 1);
  EXPECT_EQ(ANPoolHead().lowestfree, 1);

  AnimChainCell empty = 0;
  ANPlay(&empty, &a);
  EXPECT_EQ(empty, 0u);
  ANIMSTAT* head = ANState(cell);
  AnimRequest b = request(id(kRun12));
  ANPlayBlend(&cell, &b, 5);
  EXPECT_EQ(chain(cell), std::vector<ANIMSTAT*>{head});
  EXPECT_EQ(ANPlayLayer(head, &b, 0.5f), nullptr);
  // This entry has the head's 20 frames, so only the exhausted pool can refuse it, not the rule on
  // equal lengths.
  AnimRequest same = request(id(kRun20b));
  ANSlave(head, &same, 0.5f);
  EXPECT_EQ(chain(cell), std::vector<ANIMSTAT*>{head});
  EXPECT_EQ(ANPoolHead().freecount, 1);
  // The empty chain is not posed.
  PlayerModel model;
  ANApplyToModel(&empty, &model);
  EXPECT_EQ(model.pose[0], 0.0f);
}

// A follower runs on its master's frame number, so a length of 12 against 20 is refused, and the
// master keeps its full weight. When accepted, the follower starts on the master's frame 4 and its
// weight is taken from the master: 1.0 becomes 0.75 and 0.25.
TEST_F(Player, SlaveNeedsEqualFrameCounts) {
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  tick(&cell, 4);
  ANIMSTAT* master = ANState(cell);
  AnimRequest shorter = request(id(kRun12));
  ANSlave(master, &shorter, 0.25f);
  EXPECT_EQ(chain(cell).size(), 1u);
  EXPECT_FLOAT_EQ(master->weight, 1.0f);
  // A null master must be tolerated as a call that does nothing.
  ANSlave(nullptr, &shorter, 0.25f);

  AnimRequest same = request(id(kRun20b));
  ANSlave(master, &same, 0.25f);
  const std::vector<ANIMSTAT*> states = chain(cell);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1]->frame, 4);
  EXPECT_FLOAT_EQ(master->weight, 0.75f);
  EXPECT_FLOAT_EQ(states[1]->weight, 0.25f);
  EXPECT_TRUE(states[1]->flags & kAnimFollower);
  tick(&cell, 2);
  EXPECT_EQ(states[1]->frame, 6);
}

// Like a blend, the fade takes its first step at once: over 4 frames the weight is 0.75 on return,
// 0.25 after two advances, and the third brings it to 0 and frees the layer. The callback is
// dropped at the start, so a fading layer no longer reports.
TEST_F(Player, FadeOutLowersTheWeightToNothing) {
  AnimRequest a = request(id(kRun20));
  ANPlay(&cell, &a);
  AnimRequest layer = request(id(kRun12), 0x6000, counting);
  ANIMSTAT* l = ANPlayLayer(ANState(cell), &layer, 1.0f);
  ANFadeOut(l, 4);
  EXPECT_FLOAT_EQ(l->weight, 0.75f);
  EXPECT_EQ(l->callback, nullptr);
  tick(&cell, 2);
  EXPECT_FLOAT_EQ(l->weight, 0.25f);
  tick(&cell);
  EXPECT_EQ(chain(cell).size(), 1u);
}

// The selector sits in flag bits 1 and 2, so 0x0006 is 3 and 0x0002 is 1. The sound takes its
// position from the request's object. One entry after a start and one advance also shows that the
// start itself is silent.
TEST_F(Player, FrameSoundOfClassZeroSelectorThree) {
  gameobjects[3].x = 120.0f;
  gameobjects[3].z = -480.0f;
  AnimRequest a = request(id(kRun20), kAnimLoop | kAnimCallEveryFrame | 0x0006);
  a.object = &gameobjects[3];
  ANPlay(&cell, &a);
  tick(&cell);
  ASSERT_EQ(sfxcalls().size(), 1u);
  EXPECT_EQ(sfxcalls()[0], "AUDSFXPlayAux 32 100 120 -480");
  ANClearFlags(ANState(cell), 0x0006);
  ANSetFlags(ANState(cell), 0x0002);  // selector 1: nothing
  tick(&cell);
  EXPECT_EQ(sfxcalls().size(), 1u);
}

TEST_F(Player, SoundClassBeyondTheTablePlaysNothing) {
  AnimRequest a = request(id(kRun20), kAnimLoop | kAnimCallEveryFrame | 0x0006);
  a.object = &gameobjects[3];
  ANPlay(&cell, &a);
  // A reference into the global table, changed while the animation is running. The sound class is
  // looked up on each frame and not copied at the start, so the new value counts from the next
  // advance.
  AnimInfo& info = AnimInfoTable[static_cast<size_t>(ANGlobalIndex(id(kRun20)))];
  info.soundclass = 23;  // 23 x 3 + 3 = 72: one past the table
  tick(&cell);
  info.soundclass = 9;  // 9 x 3 + 3 = 30: effect 8
  tick(&cell);
  ASSERT_EQ(sfxcalls().size(), 1u);
  // Tests the prefix only, since this test sets no position for the object.
  EXPECT_EQ(sfxcalls()[0].rfind("AUDSFXPlayAux 8 100 ", 0), 0u);
  info.soundclass = 0;
}

// ---- posing -----------------------------------------------------------------------------

TEST_F(Player, HeadFollowerAndLayerWeightsMix) {
  AnimRequest a = request(id(kStill));
  ANPlay(&cell, &a);
  AnimRequest b = request(id(kStillB));
  ANSlave(ANState(cell), &b, 0.75f);  // head 0.25, follower 0.75
  AnimRequest c = request(id(kStillC));
  ANPlayLayer(ANState(cell), &c, 0.5f);
  float pose[80] = {};
  ANApplyToPose(ANState(cell), nullptr, pose);
  const float still[6] = {1, 2, 3, 4, 5, 6};
  const float stillb[6] = {100, 200, 300, 400, 500, 600};
  const float stillc[6] = {-8, 8, -8, 8, -8, 8};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(pose[k], 0.25f * still[k] + 0.75f * stillb[k] + 0.5f * stillc[k]) << k;
}

// During a blend the follower's share comes from the leader: 1 - 0.2 = 0.8. Channel 0 gives 0.2 x
// 10 + 0.8 x 14 = 13.2.
TEST_F(Player, BlendLeaderSharesTheRestWithItsFollower) {
  AnimRequest a = request(id(kRun20), kAnimLoop);
  ANPlay(&cell, &a);
  tick(&cell, 4);
  AnimRequest b = request(id(kRun12));  // a blend of 5: the new head at 0.2
  ANPlayBlend(&cell, &b, 5);
  float pose[80] = {};
  ANApplyToPose(ANState(cell), nullptr, pose);
  // Channel k decodes to 10 (k + 1) + frame: run12 stands on frame 0, the
  // old head on frame 4.
  for (int k = 0; k < 6; ++k)
    EXPECT_FLOAT_EQ(pose[k], 0.2f * 10.0f * (k + 1) + 0.8f * (10.0f * (k + 1) + 4.0f)) << k;
}

// The scale applies after decoding, to base and frame part alike: channel 0 on frame 3 gives 2 x
// (10 + 3) = 26.
TEST_F(Player, ScaleMultipliesEveryDecodedValue) {
  AnimRequest a = request(id(kRun20));
  a.scale = 2.0f;
  a.startframe = 3;
  ANPlay(&cell, &a);
  float pose[80] = {};
  ANApplyToPose(ANState(cell), nullptr, pose);
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(pose[k], 2.0f * (10.0f * (k + 1) + 3.0f)) << k;
}

TEST_F(Player, MirroredHeadSwapsPartnersAndNegatesX) {
  // Two root points (0, 1) that mirror each other.
  std::vector<uint8_t> image = buildskeleton({"origin", "puck"}, {1, 0});
  ASSERT_STREQ(skelcheck(image.data(), static_cast<int32_t>(image.size())), "");
  Skeleton skeleton;
  // The skeleton only points into the image, so the vector must outlive it. Two points of three
  // values make the six pose values.
  skeleton.file = image.data();
  skeleton.filesize = static_cast<int32_t>(image.size());
  skeleton.points = 2;
  skeleton.posevalues = 6;
  skeleton.rootpoints = 2;
  // Point 0 takes point 1's values and the other way round, with the sign of x turned: (1, 2, 3)
  // and (4, 5, 6) become (-4, 5, 6) and (-1, 2, 3).
  AnimRequest a = request(id(kStill), 0x6000 | kAnimMirrored);
  ANPlay(&cell, &a);
  float pose[80] = {};
  ANApplyToPose(ANState(cell), &skeleton, pose);
  EXPECT_EQ(std::vector<float>(pose, pose + 6), (std::vector<float>{-4, 5, 6, -1, 2, 3}));
}

TEST_F(Player, PoseHalfwayBetweenFrames) {
  AnimRequest a = request(id(kTwoFrame), kAnimLoop);
  ANPlay(&cell, &a);
  ANIMSTAT* s = ANState(cell);
  float pose[80] = {};
  // The weight of the current frame is the time left until nexttime divided by the period, so at
  // nexttime the following frame counts alone. Half a period is an integer division: a period of 5
  // would give 2/5 and a value of 16 instead of 15.
  ANApplyToPoseAt(s, nullptr, pose, s->nexttime - s->period / 2);
  // Frame 0 decodes to 10 (channel 0) and frame 1 to 20: halfway 15, up to
  // the rounding of half a period.
  const float f = static_cast<float>(s->period / 2) / static_cast<float>(s->period);
  EXPECT_FLOAT_EQ(pose[0], f * 10.0f + (1.0f - f) * 20.0f);
  ANApplyToPoseAt(s, nullptr, pose, s->nexttime);
  EXPECT_FLOAT_EQ(pose[0], 20.0f);
  tick(&cell);
  ANApplyToPoseAt(s, nullptr, pose, s->nexttime);
  EXPECT_FLOAT_EQ(pose[0], 10.0f);  // the frame after the last of a loop is frame 0
}

// ---- the stored pool ----------------------------------------------------------------------

TEST_F(Player, RestoredAtAnotherAddressDecodesTheSameFrames) {
  AnimRequest a = request(id(kRun20), kAnimLoop, PADefaultCallback);
  a.object = &gameobjects[2];
  ANPlay(&animchaincells[2], &a);
  tick(&animchaincells[2], 3);
  AnimRequest b = request(id(kRun20b), kAnimLoop);
  ANPlayBlend(&animchaincells[2], &b, 5);
  AnimRequest c = request(id(kStillC));
  ANPlayLayer(ANState(animchaincells[2]), &c, 0.5f);
  float before[80] = {};
  ANApplyToPose(ANState(animchaincells[2]), nullptr, before);
  // The match's blocks are registered too (chain cells among them).
  RPRegisterGameState();
  const std::vector<uint8_t> saved = RPSnapshotState();

  // A new pool at another address, with other work in it.
  void* shift = allocblock("SHIFT", 4096, MEM_VMM);
  RPInit();
  makepool(62);
  RPRegisterGameState();
  AnimChainCell other = 0;
  // Unrelated work in the new pool, which the restore has to replace completely.
  AnimRequest d = request(id(kOnce10));
  ANPlay(&other, &d);
  ASSERT_EQ(RPRestoreState(saved), 1);
  const std::vector<ANIMSTAT*> states = chain(animchaincells[2]);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0]->descriptor, ANDescriptor(id(kRun20b)));
  EXPECT_EQ(states[0]->callback, nullptr);
  EXPECT_EQ(states[1]->callback, PADefaultCallback);
  EXPECT_EQ(states[1]->object, &gameobjects[2]);
  float after[80] = {};
  ANApplyToPose(states[0], nullptr, after);
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(after[k], before[k]) << k;
  // Storing the restored pool must give the same bytes although it lives elsewhere, so no raw
  // address may get into the stored form.
  EXPECT_EQ(RPSnapshotState(), saved);
  freeblock(shift);
}

struct CorruptCase {
  const char* name;
  size_t offset;   // within the first state's stored part, after the 24-byte head
  uint32_t value;
};

class CorruptPool : public Player, public ::testing::WithParamInterface<CorruptCase> {};

// Spoils one 4-byte field of an otherwise valid snapshot. A refusal must come before anything is
// written: the live state is compared through a second snapshot and through the head's own
// descriptor and frame.
TEST_P(CorruptPool, IsRefusedWithNothingChanged) {
  AnimRequest a = request(id(kRun20), kAnimLoop);
  ANPlay(&animchaincells[0], &a);
  tick(&animchaincells[0], 2);
  RPRegisterGameState();
  const std::vector<uint8_t> good = RPSnapshotState();
  std::vector<uint8_t> bad = good;
  std::memcpy(bad.data() + 24 + GetParam().offset, &GetParam().value, 4);
  // Guards against a case whose value equals the stored one, which would leave the snapshot valid
  // and test nothing.
  ASSERT_NE(bad, good);
  ANIMSTAT* head = ANState(animchaincells[0]);
  const AnimDesc* desc = head->descriptor;
  EXPECT_EQ(RPRestoreState(bad), 0);
  EXPECT_EQ(RPSnapshotState(), good);
  EXPECT_EQ(head->descriptor, desc);
  EXPECT_EQ(head->frame, 2);
}

// The word at offset 4 holds the frame in its low half and the period in its high half. The frame
// case therefore keeps a nonzero period beside frame 50 of a 20-frame animation, and the period
// case keeps the valid frame 2, so that each has a single reason to be refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, CorruptPool,
    ::testing::Values(CorruptCase{"NextOutsideThePool", 28, 64}, CorruptCase{"PrevOutsideThePool", 32, 1000},
                      CorruptCase{"IdOfNoLoadedBank", 36, static_cast<uint32_t>(ANMakeId(ANCAT_FIGHT, 3))},
                      CorruptCase{"FrameBeyondTheAnimation", 4, 50u | (333u << 16)},
                      CorruptCase{"ObjectBeyondTheAnimated", 40, 14},
                      CorruptCase{"CallbackClassBeyondTheTable", 44, 55},
                      CorruptCase{"ZeroPeriod", 4, 0x00000002}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace animfx
