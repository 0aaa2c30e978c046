// The crowd engine: the event envelope update by update, the states and
// what every operation does in each, the layer volumes and bends sent (and
// not sent), and hostile definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "crowd_fixture.h"

namespace {

using sndtest::CrowdSound;

// One level in 16.16 fixed point. Envelope levels, steps and the master volume are kept in this
// form, while the crowd level and the base level are whole numbers.
constexpr int32_t kOne = 65536;

// Event 0 attacks 10 levels an update to 100; the decay lasts 20 updates
// (39719 x 33 / 65536); the wander runs between 40 and 200, rising over 32
// updates and falling over 16. With a base weight of 0 the crowd level is
// the event level.
mkdata::CrowdDescription envelopecrowd() {
  // The common starting point of the tests, which change single fields of it. The numbers are
  // chosen so that the steps come out as whole levels, which lets envelopeat state the course
  // exactly.
  mkdata::CrowdDescription s;
  s.startevent = 0;
  s.baseweight = 0;
  s.lowlevel = 40;
  s.highlevel = 200;
  s.risetime = 32;
  s.falltime = 16;
  s.layers.resize(1);
  // Layer 0 plays sound 0 with a volume curve from 0 at level 0 to 127 at level 511, and a bend of
  // 64 at any level.
  s.layers[0] = {0, {{0, 0}, {511, 127}}, {{0, 64}}};
  s.events.resize(2);
  // 39719 x 33 = 1310727, just above 20 x 65536 = 1310720, so the decay comes to 20 updates. With
  // 39718 the product would fall below and give 19.
  s.events[0] = {true, -1, 100, 400, 10 * kOne, 39719};
  s.events[1] = {true, mkdata::CrowdEventDescription{}.oneshot, 50, 50, kOne, kOne};
  return s;
}

// The level is in whole levels. The phases are 0 for the attack, 1 for the decay, 2 for the rise
// and 3 for the fall of the wander.
struct Expect {
  int32_t level;
  int32_t phase;
};

// The crowd level and phase after update u of envelopecrowd with no spread.
Expect envelopeat(int32_t u) {
  // The steps follow from distance and duration: 60 / 20 = 3 down in the decay, 160 / 32 = 5 up,
  // 160 / 16 = 10 down. The update that reaches a target already reports the next phase, hence the
  // separate lines for 10, 30 and 62. The last line holds up to update 109, as the rise begun at
  // 78 ends at 110.
  if (u < 10) return {10 * u, 0};
  if (u == 10) return {100, 1};
  if (u < 30) return {100 - 3 * (u - 10), 1};
  if (u == 30) return {40, 2};
  if (u < 62) return {40 + 5 * (u - 30), 2};
  if (u == 62) return {200, 3};
  if (u < 78) return {200 - 10 * (u - 62), 3};
  return {40 + 5 * (u - 78), 2};
}

class Crowd : public CrowdSound {
 protected:
  // Keeps the built bytes in the member, so they outlive this call and a test can start the same
  // block again.
  int32_t start(const mkdata::CrowdDescription& crowd) {
    definition = mkdata::mk_crowd(crowd);
    EXPECT_FALSE(definition.empty());
    return sndcrowdstart(bank, definition.data(), definition.size());
  }
  std::vector<uint8_t> definition;
};

TEST_F(Crowd, EnvelopeAttacksDecaysAndWandersAtTheComputedUpdates) {
  ASSERT_EQ(start(envelopecrowd()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  // The start event has set the attack up.
  EXPECT_EQ(sndcrowdview().eventtarget, 100 * kOne);
  EXPECT_EQ(sndcrowdview().eventstep, 10 * kOne);
  for (int32_t u = 1; u <= 100; ++u) {
    run(1);
    const CrowdView v = sndcrowdview();
    const Expect e = envelopeat(u);
    ASSERT_EQ(v.level, e.level) << "update " << u;
    ASSERT_EQ(v.phase, e.phase) << "update " << u;
    // The fixed-point level can be compared exactly because no step has a fraction that rounding
    // could lose.
    ASSERT_EQ(v.eventlevel, e.level * kOne) << "update " << u;
  }
}

TEST_F(Crowd, SeededSpreadsMoveTheWanderTargetsAndDurations) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.lowspread = 30;
  s.highspread = 30;
  s.risespread = 10;
  s.fallspread = 6;
  // The draws the engine makes, in its order: the decay's target, the
  // rise's target and duration, the fall's target and duration.
  seedrandom(99);
  // These lines must draw in the same order as the engine does, since both take numbers from the
  // one generator. Seeding again before the start then gives the engine the very same values.
  const int32_t low1 = 40 + sndrandomspread(30);
  const int32_t high = 200 + sndrandomspread(30);
  const int32_t rise = 32 + sndrandomspread(10);
  const int32_t low2 = 40 + sndrandomspread(30);
  const int32_t fall = 16 + sndrandomspread(6);
  ASSERT_NE(low1, 40);  // the seed draws spreads that show
  ASSERT_NE(rise, 32);
  seedrandom(99);
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);

  // Each phase ends at the first update whose step reaches its target.
  const int32_t decaystep = (100 - low1) * kOne / 20;
  // A step is cut off by integer division, so the count of updates has to be rounded up. With a
  // target of 47 the distance is 53 x 65536 = 3473408 and the step 173670; twenty steps make
  // 3473400, which falls 8 short, so the phase ends at its 21st update.
  const int32_t decayend = 10 + ((100 - low1) * kOne + decaystep - 1) / decaystep;
  const int32_t risestep = (high - low1) * kOne / rise;
  const int32_t riseend = decayend + ((high - low1) * kOne + risestep - 1) / risestep;
  const int32_t fallstep = (high - low2) * kOne / fall;
  const int32_t fallend = riseend + ((high - low2) * kOne + fallstep - 1) / fallstep;
  struct Change {
    int32_t update, phase, level;
  };
  const Change changes[] = {{10, 1, 100}, {decayend, 2, low1}, {riseend, 3, high}, {fallend, 2, low2}};
  int32_t u = 0;
  // Checks both sides of a change: one update earlier the old phase still holds, and the next
  // update brings the new phase and exactly the target level.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.update);
    const int32_t before = sndcrowdview().phase;
    run(c.update - 1 - u);
    EXPECT_EQ(sndcrowdview().phase, before);
    run(1);
    u = c.update;
    EXPECT_EQ(sndcrowdview().phase, c.phase);
    EXPECT_EQ(sndcrowdview().eventlevel, c.level * kOne);
  }
}

TEST_F(Crowd, EventAtOrAboveItsPeakKeepsTheEnvelopeButPlaysItsOneShot) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.events[1].oneshot = sndtest::kOneShot;  // peak 50
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(90), 0);
  // Five updates of 10 levels bring the attack to 50, equal to the peak of event 1. The second
  // round runs no update and repeats the event at the same level, which must add another one-shot
  // voice and still leave the envelope alone.
  for (const int32_t updates : {5, 0}) {  // level 50 (the peak), then 50 again
    run(updates);
    const CrowdView before = sndcrowdview();
    ASSERT_EQ(before.eventlevel, 50 * kOne);
    const int32_t voices = playingvoices();
    EXPECT_EQ(sndcrowdevent(1), 0);
    const CrowdView after = sndcrowdview();
    EXPECT_EQ(after.eventtarget, before.eventtarget);
    EXPECT_EQ(after.eventstep, before.eventstep);
    EXPECT_EQ(after.phase, before.phase);
    EXPECT_EQ(after.event, 0);
    EXPECT_EQ(playingvoices(), voices + 1);
  }
  // The one-shots play at the master volume.
  int32_t oneshots = 0;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    if (sndvoice(i).state == 0 || sndvoice(i).patch != sndtest::kOneShot) continue;
    ++oneshots;
    EXPECT_EQ(sndvoice(i).volume, 90 * kOne);
  }
  EXPECT_EQ(oneshots, 2);
  // Below the peak (the decay from 100 passes it at update 27) the same
  // event takes the envelope over.
  run(22);
  // Five updates and then 22 make 27, where the level is 100 - 3 x 17 = 49; at update 26 it was
  // still 52.
  ASSERT_LT(sndcrowdview().eventlevel, 50 * kOne);
  EXPECT_EQ(sndcrowdevent(1), 0);
  EXPECT_EQ(sndcrowdview().event, 1);
  EXPECT_EQ(sndcrowdview().phase, 0);
  EXPECT_EQ(sndcrowdview().eventtarget, 50 * kOne);
}

// A weight of 512 out of 512 gives the mix entirely to the base level. The envelope still runs
// underneath, as the last check shows.
TEST_F(Crowd, FullBaseWeightLeavesTheEventOutOfTheMix) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.baseweight = 100;
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  EXPECT_EQ(sndcrowdview().weight, 512);
  ASSERT_EQ(sndcrowdlevel(30), 0);
  // The base climbs 4 levels an update and stops on its target: 28 after seven updates, then 30
  // and not 32.
  for (int32_t u = 1; u <= 40; ++u) {
    run(1);
    const CrowdView v = sndcrowdview();
    ASSERT_EQ(v.baselevel, std::min(4 * u, 30));
    ASSERT_EQ(v.level, v.baselevel) << "update " << u;
  }
  EXPECT_GT(sndcrowdview().eventlevel, 0);
}

TEST_F(Crowd, BlendWeighsEventAndBase) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.baseweight = 25;  // w = 128
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  ASSERT_EQ(sndcrowdlevel(400), 0);
  run(10);  // event 100, base 40
  EXPECT_EQ(sndcrowdview().weight, 128);
  // 25 percent of 512 is 128, which leaves 384 for the event. (100 x 384 + 40 x 128) >> 9 = 43520
  // / 512 = 85.
  EXPECT_EQ(sndcrowdview().level, (100 * 384 + 40 * 128) >> 9);
}

TEST_F(Crowd, WeightAboveAHundredPercentCountsAsAHundred) {
  std::vector<uint8_t> bytes = mkdata::mk_crowd(envelopecrowd());
  // Written into the finished block because byte 7 holds the weight as a percentage. The engine
  // has to limit it itself, or the event's share of the mix would become negative.
  bytes[7] = 250;
  ASSERT_EQ(sndcrowdstart(bank, bytes.data(), bytes.size()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  EXPECT_EQ(sndcrowdview().weight, 512);
  run(10);
  EXPECT_EQ(sndcrowdview().level, 0);  // the base level alone
}

TEST_F(Crowd, BaseLevelFallsFourAnUpdateAndLandsOnItsTarget) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.baseweight = 100;
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  ASSERT_EQ(sndcrowdlevel(10), 0);
  // The way up goes 4, 8, 10. The way down below goes 6, 2, 1, so the last step is shortened in
  // both directions and never overshoots.
  run(3);
  EXPECT_EQ(sndcrowdview().baselevel, 10);
  ASSERT_EQ(sndcrowdlevel(1), 0);
  run(1);
  EXPECT_EQ(sndcrowdview().baselevel, 6);
  run(1);
  EXPECT_EQ(sndcrowdview().baselevel, 2);
  run(1);
  EXPECT_EQ(sndcrowdview().baselevel, 1);
  EXPECT_EQ(sndcrowdview().level, 1);
}

TEST_F(Crowd, FadeOutOverNoUpdatesStopsTheLayersAtTheNextUpdate) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.layers.resize(3);
  // Layer 1 is left without a definition on purpose: two voices play, and the gap between the used
  // layers must not confuse starting or stopping them.
  s.layers[2] = {2, {{0, 100}}, {}};
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  run(3);
  EXPECT_EQ(playingvoices(), 2);
  ASSERT_EQ(sndcrowdfadeout(0), 0);
  EXPECT_EQ(sndcrowdview().state, kCrowdFadingOut);
  const CrowdView before = sndcrowdview();
  // The call itself only changes the state. The voices are stopped by the update that follows,
  // even when the fade lasts no updates.
  run(1);
  const CrowdView v = sndcrowdview();
  EXPECT_EQ(v.state, kCrowdFadedOut);
  EXPECT_EQ(v.master, 0);
  EXPECT_EQ(playingvoices(), 0);
  for (int32_t layer : v.layer) EXPECT_EQ(layer, -1);
  // Nothing more that update: the envelope did not move.
  EXPECT_EQ(v.eventlevel, before.eventlevel);
}

TEST_F(Crowd, FadeOutRampsTheLayersDownAndFadeInBringsThemBackSilent) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.baseweight = 100;
  // A single curve point gives the same volume at all levels, so what the voice does below comes
  // from the master volume alone.
  s.layers[0].volume = {{0, 127}};
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(127), 0);
  run(1);
  const int32_t voice = sndvoiceindex(sndcrowdview().layer[0]);
  ASSERT_GE(voice, 0);
  // Table value times master, shifted by 23, is the whole-number volume: 127 x 127 / 128 is 126
  // after cutting off. The voice holds its volume in 16.16, so only the upper part is compared.
  EXPECT_EQ(sndvoice(voice).volume >> 16, (127 * 127 * kOne) >> 23);
  ASSERT_EQ(sndcrowdfadeout(4), 0);
  // -127 x 65536 / 4 a step; the layer follows the master.
  for (int32_t u = 1; u <= 3; ++u) {
    // The master loses 31.75 a step. After the first it is 95.25, and 127 x 95.25 / 128 gives a
    // layer volume of 94.
    run(1);
    const int32_t master = 127 * kOne - u * (127 * kOne / 4);
    EXPECT_EQ(sndcrowdview().master, master);
    EXPECT_EQ(sndvoice(voice).volume >> 16, (127 * master) >> 23);
  }
  // The fourth step brings the master to 0, and that same update stops the layers.
  run(1);
  EXPECT_EQ(sndcrowdview().state, kCrowdFadedOut);
  EXPECT_EQ(playingvoices(), 0);

  ASSERT_EQ(sndcrowdfadein(2), 0);
  EXPECT_EQ(sndcrowdview().state, kCrowdPlaying);
  ASSERT_EQ(playingvoices(), 1);
  // The fade-out ended the old voice, so the index has to be looked up again through the new
  // handle.
  const int32_t again = sndvoiceindex(sndcrowdview().layer[0]);
  ASSERT_GE(again, 0);
  EXPECT_EQ(sndvoice(again).volume, 0);  // started silent
  run(1);
  EXPECT_EQ(sndcrowdview().master, 127 * kOne / 2);
  run(1);
  EXPECT_EQ(sndcrowdview().master, 127 * kOne);
  EXPECT_EQ(sndcrowdview().masterstep, 0);
  EXPECT_EQ(sndvoice(again).volume >> 16, (127 * 127 * kOne) >> 23);
}

TEST_F(Crowd, LevelTargetOutsideTheTablesIsRefused) {
  // The curve tables have 512 entries, so only 0 to 511 can serve as an index. No crowd is started
  // here: the base target can be set in advance.
  EXPECT_EQ(sndcrowdlevel(512), -8);
  EXPECT_EQ(sndcrowdlevel(-1), -8);
  EXPECT_EQ(sndcrowdlevel(511), 0);
  EXPECT_EQ(sndcrowdview().basetarget, 511);
  EXPECT_EQ(sndcrowdlevel(0), 0);
}

// Every operation in every state: its result and the state it leaves.
TEST_F(Crowd, EveryOperationInEveryState) {
  // The columns of result and next are the states 0 to 4: none, started, playing, faded out,
  // fading out. Fade-in, for example, is accepted in 3 and 4 and leads back to 2, while in the
  // other states it returns -1 and changes nothing.
  struct Op {
    const char* name;
    std::function<int32_t()> call;
    int32_t result[5];
    int32_t next[5];
  };
  const Op ops[] = {
      {"start", [this] { return sndcrowdstart(bank, definition.data(), definition.size()); },
       {0, -1, -1, -1, -1}, {1, 1, 2, 3, 4}},
      {"play", [] { return sndcrowdplay(100); }, {-1, 0, -1, -1, -1}, {0, 2, 2, 3, 4}},
      {"event", [] { return sndcrowdevent(0); }, {-1, -1, 0, -1, -1}, {0, 1, 2, 3, 4}},
      {"level", [] { return sndcrowdlevel(200); }, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
      {"fadeout", [] { return sndcrowdfadeout(10); }, {-1, -1, 0, -1, -1}, {0, 1, 4, 3, 4}},
      {"fadein", [] { return sndcrowdfadein(10); }, {-1, -1, -1, 0, 0}, {0, 1, 2, 2, 2}},
      {"stoplayers", [] { return sndcrowdstoplayers(); }, {-1, -1, 0, 0, -1}, {0, 1, 1, 1, 4}},
      {"end", [] { return sndcrowdend(); }, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  // Layer voices playing in each state after the operation.
  auto layersplaying = [](int32_t state) { return state == 2 || state == 4 ? 1 : 0; };
  // One layer, and an event 0 without a one-shot, so the number of voices playing tells directly
  // whether the layers run.
  definition = mkdata::mk_crowd(envelopecrowd());
  for (const Op& op : ops) {
    for (int32_t state = 0; state < 5; ++state) {
      SCOPED_TRACE(std::string(op.name) + " in state " + std::to_string(state));
      // Ends whatever the round before left, which brings any state back to 0. The voice check
      // after it catches an operation that left a voice behind.
      sndcrowdend();
      for (int32_t i = 0; i < kVoiceCount; ++i) ASSERT_EQ(sndvoice(i).state, 0);
      if (state >= 1) {
        ASSERT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), 0);
      }
      if (state >= 2) {
        ASSERT_EQ(sndcrowdplay(100), 0);
      }
      // The faded-out state can't be entered directly: a fade over no updates is asked for, and
      // one update completes it.
      if (state == 3) {
        ASSERT_EQ(sndcrowdfadeout(0), 0);
        run(1);
      }
      // No update is run after this call, so the fade of 10 updates stays in progress while the
      // operation is tried.
      if (state == 4) {
        ASSERT_EQ(sndcrowdfadeout(10), 0);
      }
      ASSERT_EQ(sndcrowdview().state, state);
      EXPECT_EQ(op.call(), op.result[state]);
      const int32_t next = op.next[state];
      EXPECT_EQ(sndcrowdview().state, next);
      EXPECT_EQ(playingvoices(), layersplaying(next));
    }
  }
  sndcrowdend();
  EXPECT_EQ(playingvoices(), 0);
}

TEST_F(Crowd, ClosedSoundAnswersMinusTen) {
  definition = mkdata::mk_crowd(envelopecrowd());
  ASSERT_EQ(sndexit(), 0);
  // No crowd is installed, so most of these calls would otherwise return -1. The -10 shows that
  // the check for closed sound comes before those for state and arguments.
  EXPECT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), -10);
  EXPECT_EQ(sndcrowdplay(100), -10);
  EXPECT_EQ(sndcrowdevent(0), -10);
  EXPECT_EQ(sndcrowdlevel(10), -10);
  EXPECT_EQ(sndcrowdfadeout(1), -10);
  EXPECT_EQ(sndcrowdfadein(1), -10);
  EXPECT_EQ(sndcrowdstoplayers(), -10);
  EXPECT_EQ(sndcrowdend(), -10);
}

TEST_F(Crowd, EndAndExitLeaveNoVoice) {
  ASSERT_EQ(start(envelopecrowd()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  run(2);
  EXPECT_EQ(playingvoices(), 1);
  // The hook is set while a crowd is installed, so that closing the sound can end it. sndcrowdend
  // must clear it again, or a later exit would call into a crowd that is gone.
  EXPECT_EQ(sndexithooks().crowdend != nullptr, true);
  ASSERT_EQ(sndcrowdend(), 0);
  EXPECT_EQ(playingvoices(), 0);
  EXPECT_EQ(sndexithooks().crowdend, nullptr);
  // The step is gone: updates change nothing.
  const CrowdView v = sndcrowdview();
  run(3);
  EXPECT_EQ(sndcrowdview().eventlevel, v.eventlevel);

  ASSERT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  // Exit without ending the crowd first: the hook has to stop the voices, reset the state and
  // remove itself.
  ASSERT_EQ(sndexit(), 0);
  EXPECT_EQ(sndcrowdview().state, kCrowdNone);
  EXPECT_EQ(playingvoices(), 0);
  EXPECT_EQ(sndexithooks().crowdend, nullptr);
}

// Two layers with their own curves: every update the voices carry the
// tables' values at the crowd level and master volume, and a value is sent
// only when it changed.
TEST_F(Crowd, LayersGetTheirTablesValuesAndOnlyChangesAreSent) {
  mkdata::CrowdDescription s;
  s.startevent = 5;  // inactive: the crowd starts still
  s.baseweight = 100;
  s.layers.resize(4);
  s.layers[0] = {0, {{0, 0}, {511, 127}}, {{0, 40}, {511, 90}}};
  s.layers[3] = {3, {{0, 127}, {511, 0}}, {}};
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(110), 0);
  EXPECT_EQ(sndcrowdview().layercount, 4);
  // The engine's own built tables serve as the reference, so the test checks the lookup and the
  // sending, not how a curve is drawn between its points.
  const int8_t* volumes[2] = {sndcrowdtable(0, false), sndcrowdtable(3, false)};
  const int8_t* bends[2] = {sndcrowdtable(0, true), sndcrowdtable(3, true)};
  ASSERT_NE(volumes[0], nullptr);
  ASSERT_EQ(sndcrowdtable(1, false), nullptr);
  EXPECT_EQ(bends[0][511], 90);
  const int32_t voices[2] = {sndvoiceindex(sndcrowdview().layer[0]), sndvoiceindex(sndcrowdview().layer[3])};
  ASSERT_GE(voices[0], 0);
  ASSERT_GE(voices[1], 0);

  // 255 lies outside the range of the table values, so the first update counts as a change for
  // both layers, volume and bend alike.
  int32_t lastvolume[2] = {255, 255};
  int32_t lastbend[2] = {255, 255};
  int32_t sends = 0;
  // Runs one update and compares the worker's call counters before and after with the number of
  // values that differ from the last ones. Both a repeated send and a missed one make the counts
  // disagree.
  auto check = [&](int32_t u) {
    const SoundWorkerCalls before = sndworkercalls();
    run(1);
    const SoundWorkerCalls after = sndworkercalls();
    const int32_t level = sndcrowdview().level;
    int32_t volumesent = 0;
    int32_t bendsent = 0;
    for (int k = 0; k < 2; ++k) {
      // With a master of 110 a table value of 127 becomes 127 x 110 / 128 = 109. Neighbouring
      // levels often give the same number, and those must not be sent again.
      const int32_t volume = (volumes[k][level] * 110 * kOne) >> 23;
      const int32_t bend = bends[k][level];
      ASSERT_EQ(sndvoice(voices[k]).volume >> 16, volume) << "update " << u << " layer " << k;
      ASSERT_EQ(sndvoice(voices[k]).bendposition, bend) << "update " << u << " layer " << k;
      volumesent += volume != lastvolume[k];
      bendsent += bend != lastbend[k];
      lastvolume[k] = volume;
      lastbend[k] = bend;
    }
    ASSERT_EQ(after.volume - before.volume, static_cast<uint64_t>(volumesent)) << "update " << u;
    ASSERT_EQ(after.bend - before.bend, static_cast<uint64_t>(bendsent)) << "update " << u;
    sends += volumesent + bendsent;
  };
  for (int32_t u = 0; u < 5; ++u) check(u);
  EXPECT_EQ(sends, 4);  // the first update sends all four, then nothing
  ASSERT_EQ(sndcrowdlevel(511), 0);
  // At 4 levels an update the way from 0 to 511 takes 128 updates, the last a short one, so these
  // 135 include some at rest.
  for (int32_t u = 5; u < 140; ++u) check(u);
  EXPECT_EQ(sndcrowdview().level, 511);
  EXPECT_GT(sends, 40);
  // The bound is the first four sends plus four values for each of the 128 moving updates, which
  // is what sending without comparing would cost.
  EXPECT_LT(sends, 4 + 4 * 128);  // unchanged values were held back
}

// ---- hostile definitions ------------------------------------------------------

struct Hostile {
  // The change works on the finished bytes, past the checks of the builder, and result is the code
  // sndcrowdstart must then return.
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  int32_t result;
};

// memcpy makes the write independent of alignment. The caller sees to it that four bytes from that
// position lie inside the block.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

class CrowdHostile : public CrowdSound, public ::testing::WithParamInterface<Hostile> {};

TEST_P(CrowdHostile, DefinitionIsRefusedCleanlyOrAccepted) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.layers.resize(2);
  s.layers[1] = {1, {{0, 50}}, {{0, 64}}};
  std::vector<uint8_t> bytes = mkdata::mk_crowd(s);
  GetParam().change(bytes);
  const std::vector<uint8_t> before = bytes;
  const int32_t rc = sndcrowdstart(bank, bytes.data(), bytes.size());
  EXPECT_EQ(rc, GetParam().result);
  if (rc < 0) {
    // A refusal must come before the block is written to, so the caller's data is the same as
    // before the call.
    EXPECT_EQ(bytes, before);  // nothing written
    EXPECT_EQ(sndcrowdview().state, kCrowdNone);
    return;
  }
  // Accepted: only the flag changed, and the crowd plays.
  EXPECT_EQ(bytes[5], 1);
  // Byte 5 is the flag that sndcrowdstart sets. Putting the old value back allows the rest of the
  // block to be compared in one step.
  bytes[5] = before[5];
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(sndcrowdplay(100), 0);
  run(20);
  EXPECT_EQ(sndcrowdend(), 0);
}

// Offsets of layer 1's tables (fields at 300 and 332) and the block's size.
constexpr size_t kVolume1 = 300;
constexpr size_t kPitch1 = 332;

// The table offsets count from their own field: at field 300, -300 means the start of the block
// and -301 the byte before it. A table is 512 bytes long, so size - 300 - 512 ends exactly with
// the block and one more runs past it. Fields 304 and 336 belong to an unused layer, whose offsets
// must not be judged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrowdHostile,
    ::testing::Values(
        Hostile{"intact", [](std::vector<uint8_t>&) {}, 0},
        Hostile{"magic", [](std::vector<uint8_t>& b) { b[3] = 'L'; }, -7},
        Hostile{"version1", [](std::vector<uint8_t>& b) { b[4] = 1; }, -11},
        Hostile{"version3", [](std::vector<uint8_t>& b) { b[4] = 3; }, -11},
        Hostile{"shorter_than_header", [](std::vector<uint8_t>& b) { b.resize(359); }, -7},
        Hostile{"table_cut_short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, -7},
        Hostile{"volume_before_block", [](std::vector<uint8_t>& b) { put32(b, kVolume1, -301); }, -7},
        Hostile{"volume_one_past", [](std::vector<uint8_t>& b) { put32(b, kVolume1, static_cast<int32_t>(b.size() - kVolume1 - 511)); }, -7},
        Hostile{"volume_at_the_end", [](std::vector<uint8_t>& b) { put32(b, kVolume1, static_cast<int32_t>(b.size() - kVolume1 - 512)); }, 0},
        Hostile{"volume_at_the_start", [](std::vector<uint8_t>& b) { put32(b, kVolume1, -300); }, 0},
        Hostile{"pitch_far_out", [](std::vector<uint8_t>& b) { put32(b, kPitch1, 0x7FFFFFFF); }, -7},
        Hostile{"pitch_far_before", [](std::vector<uint8_t>& b) { put32(b, kPitch1, INT32_MIN); }, -7},
        Hostile{"unused_layer_garbage", [](std::vector<uint8_t>& b) { put32(b, 304, 0x7FFFFFFF); put32(b, 336, -99999); }, 0},
        Hostile{"already_flagged", [](std::vector<uint8_t>& b) { b[5] = 1; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Crowd, SecondStartWhileInstalledIsRefusedAndReuseWritesNothingTwice) {
  ASSERT_EQ(start(envelopecrowd()), 0);
  std::vector<uint8_t> other = mkdata::mk_crowd(envelopecrowd());
  EXPECT_EQ(sndcrowdstart(bank, other.data(), other.size()), -1);
  EXPECT_EQ(other[5], 0);
  const std::vector<uint8_t> used = definition;
  ASSERT_EQ(sndcrowdend(), 0);
  ASSERT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), 0);
  EXPECT_EQ(definition, used);
  // While a crowd is installed the state is checked before the pointer, so null gives -1. Once it
  // has ended, the same call gets as far as the block and returns -7.
  EXPECT_EQ(sndcrowdstart(bank, nullptr, 1000), -1);
  ASSERT_EQ(sndcrowdend(), 0);
  EXPECT_EQ(sndcrowdstart(bank, nullptr, 1000), -7);
}

TEST_F(Crowd, PeakPastTheTablesPlaysClampedToTheLastLevel) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.events[0] = {true, -1, 30000, 32000, 100 * kOne, kOne};
  // Silent up to level 510 and full at 511, so a volume above 0 proves that the last table entry
  // is the one read.
  s.layers[0].volume = {{0, 0}, {510, 0}, {511, 127}};
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(127), 0);
  EXPECT_EQ(sndcrowdview().eventtarget, 511 * kOne);
  // At 100 levels an update the event stands at 500 after five and reaches the limit of 511 with
  // the sixth.
  for (int32_t u = 1; u <= 6; ++u) {
    run(1);
    ASSERT_LE(sndcrowdview().level, 511);
  }
  EXPECT_EQ(sndcrowdview().level, 511);
  const int32_t voice = sndvoiceindex(sndcrowdview().layer[0]);
  EXPECT_EQ(sndvoice(voice).volume >> 16, (127 * 127 * kOne) >> 23);
}

TEST_F(Crowd, NegativeRiseAndLevelsStayWithinTheTables) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.events[0] = {true, -1, -30000, 100, 100 * kOne, kOne};
  s.lowlevel = -3000;
  s.highlevel = 3000;
  s.risetime = -5;
  s.falltime = 0;
  ASSERT_EQ(start(s), 0);
  ASSERT_EQ(sndcrowdplay(127), 0);
  // Long enough to pass through several phases. Negative or zero durations and targets far outside
  // the range must neither stall the engine nor let a level leave 0 to 511, as it is used as a
  // table index.
  for (int32_t u = 1; u <= 50; ++u) {
    run(1);
    const CrowdView v = sndcrowdview();
    ASSERT_GE(v.level, 0);
    ASSERT_LE(v.level, 511);
    ASSERT_GE(v.eventlevel, 0);
    ASSERT_LE(v.eventlevel, 511 * kOne);
  }
}

struct AttackCase {
  const char* name;
  int32_t step;
  int32_t updates;  // to reach the target of 100
};

class CrowdAttack : public CrowdSound, public ::testing::WithParamInterface<AttackCase> {};

// Stops one update short to show that the attack is still running, then takes the last one. For
// the huge step that first run is of no updates at all.
TEST_P(CrowdAttack, ReachesItsTarget) {
  mkdata::CrowdDescription s = envelopecrowd();
  s.events[0].attackstep = GetParam().step;
  std::vector<uint8_t> bytes = mkdata::mk_crowd(s);
  ASSERT_EQ(sndcrowdstart(bank, bytes.data(), bytes.size()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  run(GetParam().updates - 1);
  EXPECT_EQ(sndcrowdview().phase, 0);
  run(1);
  EXPECT_EQ(sndcrowdview().phase, 1);
  EXPECT_EQ(sndcrowdview().eventlevel, 100 * kOne);
}

// A step of zero or less would never reach the target, so one level an update is used in its place
// and 100 updates are needed. The huge step must land on the target without overflowing the sum.
INSTANTIATE_TEST_SUITE_P(Cases, CrowdAttack,
                         ::testing::Values(AttackCase{"zero_takes_a_level_an_update", 0, 100},
                                           AttackCase{"negative_takes_a_level_an_update", -5 * kOne, 100},
                                           AttackCase{"half_level", kOne / 2, 200},
                                           AttackCase{"huge", 0x7FFFFFFF, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tells the two kinds of refusal apart: -8 for an argument out of range or an inactive event, -1
// for a call that doesn't fit the state, such as playing twice.
TEST_F(Crowd, EventArgumentsAreChecked) {
  ASSERT_EQ(start(envelopecrowd()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  EXPECT_EQ(sndcrowdevent(-1), -8);
  EXPECT_EQ(sndcrowdevent(16), -8);
  EXPECT_EQ(sndcrowdevent(2), -8);  // inactive
  EXPECT_EQ(sndcrowdevent(1), 0);
  EXPECT_EQ(sndcrowdplay(100), -1);
  EXPECT_EQ(sndcrowdend(), 0);
  ASSERT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), 0);
  // The master volume goes from 0 to 127. The crowd is only started at this point, so the -8 comes
  // from the argument and not from the state.
  EXPECT_EQ(sndcrowdplay(128), -8);
  EXPECT_EQ(sndcrowdplay(-1), -8);
}

}  // namespace
