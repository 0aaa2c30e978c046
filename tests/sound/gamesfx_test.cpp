// Game effects by id and crowd reactions by kind over the audio layer; the
// crowd ambience's volumes, fades and timed stop; the front-end effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiolayer_fixture.h"
#include "match/objects.h"

namespace {

using sndtest::AudioLayer;

// The request of the last queue entry taken, as (slot, sound).
std::pair<int32_t, int32_t> lastentry(int32_t before) {
  // The scan runs from the top, so it finds the highest index in use rather than the latest in
  // time. The tests clear the queue first, which makes the two the same for them. With nothing
  // queued the answer is {-1, -1}.
  const EffectQueueEntry* q = AUDQueue();
  for (int32_t i = kAudQueueEntries - 1; i >= 0; --i) {
    if (q[i].voice != -1 && i >= before) return {q[i].slot, q[i].sound};
  }
  return {-1, -1};
}

// Starts the game's sound side afresh for each test, with known volumes and a known listener. The
// crowd reaction tests build on it too.
class GameEffects : public AudioLayer {
 protected:
  void SetUp() override {
    AudioLayer::SetUp();
    // Set before AUDGameStart. The crowd effects are later expected at 60 * 127 / 100 = 76.
    gSettings.crowd_volume = 60;
    AUDGameStart();
    ASSERT_TRUE(AUDIsReady(1));
    ASSERT_TRUE(AUDIsReady(2));
    // The slot of group 4 is asked for after loading, not written down as a number, since the
    // expected entries depend on which variant was loaded.
    variant = AUDSFXLoadedVariant(4);
    // The listener stands at x = 100, z = -200 with heading 0, so the point (100, 800) that play()
    // uses lies 1000 units straight ahead.
    AUDSetListenerSource([] { return AudioListener{100.0f, 600.0f, -200.0f, 0.0f}; });
  }
  void TearDown() override {
    AUDGameStop();
    AudioLayer::TearDown();
  }
  // Plays id at a point 1000 units ahead and answers the entries it took.
  std::vector<std::pair<int32_t, int32_t>> play(int32_t id) {
    // Clears the queue so that the entries collected below belong to this id alone.
    AUDSFXStopAll();
    AUDSFXPlayAux(id, 100, 0, 0, 100.0f, 800.0f);
    // Entries come out in index order. An id that starts two sounds, such as 30, is therefore
    // compared in the order it queued them.
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < kAudQueueEntries; ++i)
      if (AUDQueue()[i].voice != -1) out.emplace_back(AUDQueue()[i].slot, AUDQueue()[i].sound);
    return out;
  }
  int32_t variant = -1;
};

// Walks ids 0 to 82 and compares the whole list of entries, so an extra sound fails as well as a
// missing one. Ids that no branch covers, 59 to 76 and 82, keep an empty list and must be silent.
TEST_F(GameEffects, EveryIdPlaysItsSlotAndSound) {
  // The core ids in order; -1 is silent.
  const int32_t core[49] = {7,  8,  46, 47, 14, 39, 41, -1, 12, 13, -1, 34, 26, 27, 28, 37, 32,
                            33, 30, 45, 31, -1, 24, 16, 17, 18, -2, 9,  2,  3,  -3, 11, 22, 23,
                            15, 49, 48, -1, 50, 52, 51, 0,  1,  35, 53, 36, 43, 11, 29};
  for (int32_t id = 0; id <= 82; ++id) {
    std::vector<std::pair<int32_t, int32_t>> want;
    if (id < 49) {
      // The table's negative entries are not all silent. Id 7 is marked -1 but plays sound 42,
      // while -2 and -3 mark ids 26 and 30, which need cases of their own; 10, 21 and 37 really
      // are silent.
      if (id == 7) want = {{3, 42}};
      else if (id == 26) continue;  // 26 or 27: below
      else if (id == 30) want = {{3, 4}, {variant, 10}};
      else if (core[id] >= 0) want = {{3, core[id]}};
    } else if (id <= 58) {
      // Ids 49 to 58 map to sounds 1 to 10 of the loaded variant, for example 53 to sound 5.
      want = {{variant, id - 48}};
    } else if (id >= 77 && id <= 81) {
      want = {{15, id - 76}};
    }
    EXPECT_EQ(play(id), want) << "id " << id;
  }
  for (const int32_t id : {-1, 83, 1000}) EXPECT_TRUE(play(id).empty()) << "id " << id;
}

// Id 26 plays either its own sound 19 or sound 9, which is what id 27 plays.
TEST_F(GameEffects, Id26IsId27AboutHalfTheTime) {
  int32_t as26 = 0, as27 = 0;
  for (int32_t i = 0; i < 400; ++i) {
    const auto got = play(26);
    ASSERT_EQ(got.size(), 1u);
    as26 += got[0] == std::pair<int32_t, int32_t>{3, 19};
    as27 += got[0] == std::pair<int32_t, int32_t>{3, 9};
  }
  EXPECT_EQ(as26 + as27, 400);
  // With an even draw the count is near 200 of 400 with a standard deviation of 10, so a bound of
  // 150 lies five deviations out and should hardly ever fail by chance.
  EXPECT_GT(as26, 150);
  EXPECT_GT(as27, 150);
}

// The listener is camera 0: the offset and heading of the request follow it.
TEST_F(GameEffects, EffectsArePlacedFromTheListener) {
  AUDSetListenerSource([] { return AudioListener{1000.0f, 300.0f, 0.0f, 3.14159265f / 2}; });
  AUDSFXStopAll();
  AUDSFXPlayAux(0, 100, 0, 0, 1000.0f, 2000.0f);  // 2000 ahead along +z, turned a quarter
  // A quarter of 0x10000 is 0x4000, and the expected azimuth is one below it. The same quarter
  // turn puts the pan at 127, where a centred sound has 64.
  EXPECT_EQ(AUDLastRequest().azimuth, 0x3FFF);
  EXPECT_EQ(AUDLastRequest().pan, 127);
  EXPECT_EQ(AUDLastRequest().surround, 0);
  // The surround flag is expected to be 0 before this setting is turned on, and 1 afterwards for a
  // sound behind the listener.
  gSettings.dolby = 1;
  AUDSetListenerSource([] { return AudioListener{0.0f, 300.0f, 0.0f, -3.14159265f}; });
  AUDSFXPlayAux(0, 100, 0, 0, 0.0f, 2000.0f);  // the heading wraps: now behind
  EXPECT_EQ(AUDLastRequest().surround, 1);
  // Id 0 plays sound 7, and its copy for the rear lies 64 patches higher.
  EXPECT_EQ(AUDLastRequest().patch, 7 + 64) << "the rear copy";
  // Far points and non-numbers are kept finite: silent, no crash.
  AUDSFXPlayAux(0, 100, 0, 0, 1e30f, -1e30f);
  EXPECT_EQ(AUDLastRequest().volume, 0);
}

// AUDSFXPlay takes no position, so pan stays at the middle value 64 whatever the listener is. Id
// 53 gives sound 53 - 48 = 5 of the variant.
TEST_F(GameEffects, CrowdEffectsPlayUnplacedFromTheVariant) {
  AUDSFXStopAll();
  AUDSFXPlay(53, 0);
  EXPECT_EQ(lastentry(0), (std::pair<int32_t, int32_t>{variant, 5}));
  EXPECT_EQ(AUDLastRequest().pan, 64);
  EXPECT_EQ(AUDLastRequest().volume, 60 * 127 / 100) << "the crowd volume";
  AUDSFXStopAll();
  // AUDSFXPlay serves only ids 49 to 58. The neighbours on both sides, 48 and 59, and the core id
  // 0 must queue nothing.
  for (const int32_t id : {48, 59, 0}) AUDSFXPlay(id, 0);
  EXPECT_EQ(lastentry(0).first, -1);
  AUDSFXPlayAux(0, 100, 0, 0, 0, 0);
  // The stop call must also end an effect started through AUDSFXPlayAux.
  AUDSFXStop();
  EXPECT_EQ(lastentry(0).first, -1);
}

// ---- crowd reactions ----------------------------------------------------------------

struct ReactCase {
  int32_t kind, event, group, sound;  // group 0 none, 7 oh, 11 cheer
};

class CrowdReactions : public GameEffects, public ::testing::WithParamInterface<ReactCase> {};

TEST_P(CrowdReactions, KindRaisesItsEventThenPlaysItsGroupSound) {
  const ReactCase& c = GetParam();
  AUDSFXStopAll();
  CRWDReact(c.kind);
  EXPECT_EQ(sndcrowdview().event, c.event);
  // Event 0 is a real event, raised by kind 4, so the number alone would not prove that something
  // happened. The target above 0 does.
  EXPECT_GT(sndcrowdview().eventtarget, 0);
  if (c.group == 0) {
    EXPECT_EQ(lastentry(0).first, -1);
  } else {
    // The slot is looked up from the group at run time, because each group's variant is chosen
    // when it is loaded.
    EXPECT_EQ(lastentry(0), (std::pair<int32_t, int32_t>{AUDSFXLoadedVariant(c.group), c.sound}));
    EXPECT_EQ(AUDLastRequest().volume, 60 * 127 / 100);
  }
}

// Kinds 1 to 15, each once. Kinds 1 and 2 give the same result, kinds 10 to 12 raise different
// events with the same cheer, and rows with group 0 raise their event without a sound.
INSTANTIATE_TEST_SUITE_P(Table, CrowdReactions,
                         ::testing::Values(ReactCase{1, 2, 11, 7}, ReactCase{2, 2, 11, 7}, ReactCase{3, 4, 0, 0},
                                           ReactCase{4, 0, 7, 0}, ReactCase{5, 1, 7, 1}, ReactCase{6, 5, 0, 0},
                                           ReactCase{7, 6, 0, 0}, ReactCase{8, 7, 11, 8}, ReactCase{9, 8, 11, 10},
                                           ReactCase{10, 9, 11, 12}, ReactCase{11, 10, 11, 12},
                                           ReactCase{12, 11, 11, 12}, ReactCase{13, 3, 0, 0},
                                           ReactCase{14, 13, 0, 0}, ReactCase{15, 14, 0, 0}),
                         [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST_F(GameEffects, OtherKindsDoNothingAndAMissingGroupStillRaisesTheEvent) {
  AUDSFXStopAll();
  const CrowdView before = sndcrowdview();
  // 0 and 16 are the values just outside the table of kinds. The event and its target must both
  // stay as they were.
  for (const int32_t kind : {0, 16, -3}) {
    CRWDReact(kind);
    EXPECT_EQ(sndcrowdview().event, before.event) << kind;
    EXPECT_EQ(sndcrowdview().eventtarget, before.eventtarget) << kind;
    EXPECT_EQ(lastentry(0).first, -1) << kind;
  }
  // Frees the cheer bank first, then reacts with kind 11, which would play from it. Event 10 must
  // still be raised, with nothing queued.
  AUDSFXFreeBank(AUDSFXLoadedVariant(11));
  CRWDReact(11);
  EXPECT_EQ(sndcrowdview().event, 10);
  EXPECT_EQ(lastentry(0).first, -1);
}

struct ShotCase {
  const char* name;
  uint8_t flags;  // bit 7: attacks +z; bit 6: away flag
  float x, z;
  int index;
  int32_t shot, player;  // the kinds of CRWDReactShot and CRWDReactPlayer
};

// Needs no sound layer, since it checks only the logged CRWDReact calls. The object table is
// global, so it is zeroed before and after each case to keep positions and flags from leaking into
// other tests.
class Reactions : public ::testing::TestWithParam<ShotCase> {
 protected:
  void SetUp() override {
    std::memset(gameobjects, 0, sizeof gameobjects);
    audiocalls().clear();
  }
  void TearDown() override { std::memset(gameobjects, 0, sizeof gameobjects); }
};

TEST_P(Reactions, ByWhereTheObjectIs) {
  const ShotCase& c = GetParam();
  GameObject& o = gameobjects[c.index];
  o.index = static_cast<uint8_t>(c.index);
  o.flags1 = c.flags;
  o.x = c.x;
  o.z = c.z;
  CRWDReactShot(&o);
  CRWDReactPlayer(&o);
  // Each call logs exactly one reaction, in call order: the shot's kind first, then the player's.
  EXPECT_EQ(audiocalls(), (std::vector<std::string>{"CRWDReact " + std::to_string(c.shot),
                                                    "CRWDReact " + std::to_string(c.player)}));
  // Quiet while the puck's objective is 68.
  audiocalls().clear();
  GameObject& puck = gameobjects[kPuck];
  // The objective is read through objindex. Putting 68 in entry 2 and pointing the index there
  // shows that the current entry counts, not the first.
  puck.objindex = 2;
  puck.objcodes[2] = 68;
  CRWDReactShot(&o);
  CRWDReactPlayer(&o);
  EXPECT_TRUE(audiocalls().empty());
}

// Positions count relative to the attacked end, so z = -2000 attacking +z and z = 2000 attacking
// -z are both the own end. In the slot rows x = -576 still counts as inside, while 700 is wide.
// The player's kind stays 4 for object 1 wherever it stands, but for the away object it changes
// between z = 1412 and 3000.
INSTANTIATE_TEST_SUITE_P(
    Table, Reactions,
    ::testing::Values(ShotCase{"own_end_plus", 0x80, 0, -2000, 1, 6, 4},
                      ShotCase{"own_end_minus", 0x00, 0, 2000, 1, 6, 4},
                      ShotCase{"neutral", 0x80, 0, 1000, 1, 7, 4},
                      ShotCase{"point", 0x80, 0, 2000, 1, 8, 4},
                      ShotCase{"behind_net", 0x00, 0, -4400, 1, 8, 4},
                      ShotCase{"slot", 0x80, 500, 3000, 1, 10, 4},
                      ShotCase{"slot_edge", 0x00, -576, -2372, 1, 10, 4},
                      ShotCase{"wide", 0x80, 700, 3000, 1, 9, 4},
                      ShotCase{"away_deep", 0xC0, 0, 3000, 7, 10, 10},
                      ShotCase{"away_shallow", 0xC0, 0, 1412, 7, 8, 9},
                      ShotCase{"away_minus", 0x40, 0, -3000, 7, 10, 10},
                      ShotCase{"referee", 0x00, 0, 0, kReferee, 7, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the crowd ambience ---------------------------------------------------------------

class Ambience : public AudioLayer {
 protected:
  // Only the audio layer is started here. Each test starts the crowd itself, so that the state
  // before AUDCrowdInit can be tested too.
  void SetUp() override {
    AudioLayer::SetUp();
    ASSERT_EQ(AUDInit(-1), 0);
  }
};

TEST_F(Ambience, StartClampsVolumeAndLevel) {
  EXPECT_EQ(AUDCrowdEvent(1), -1) << "not ready";
  struct Case {
    int32_t volume, level, wantvolume, wantlevel;
  };
  // Volume is held to 0..100 and level to 0..511. Each case shuts the crowd down at its end,
  // because a second AUDCrowdInit on a running crowd just answers 0.
  for (const Case c : {Case{150, 600, 100, 511}, Case{-20, -5, 0, 0}, Case{40, 300, 40, 300}}) {
    ASSERT_EQ(AUDCrowdInit(c.volume, c.level, 0), 0);
    EXPECT_EQ(AUDCrowdInit(c.volume, c.level, 0), 0) << "already ready";
    EXPECT_EQ(AUDCrowdGetVolume(), c.wantvolume);
    EXPECT_EQ(sndcrowdview().basetarget, c.wantlevel);
    // The master volume is kept with 16 fraction bits, so the upper half is the 0..127 value:
    // volume 40 gives 40 * 127 / 100 = 50.
    EXPECT_EQ(sndcrowdview().master >> 16, c.wantvolume * 127 / 100);
    EXPECT_EQ(AUDCrowdSetLevel(900), 0);
    EXPECT_EQ(sndcrowdview().basetarget, 511);
    // A negative event gets its own code, -4, distinct from the -1 of a crowd that is not ready.
    EXPECT_EQ(AUDCrowdEvent(-1), -4);
    EXPECT_EQ(AUDCrowdShutdown(), 0);
    EXPECT_TRUE(AUDCrowdIsStopped());
  }
}

TEST_F(Ambience, ZeroThenFortyFadesOutThenBackIn) {
  ASSERT_EQ(AUDCrowdInit(80, 256, 0), 0);
  ASSERT_EQ(AUDCrowdSetVolume(0, 10), 0);
  EXPECT_TRUE(AUDCrowdFadedOut());
  // The volume reads 0 as soon as the fade is asked for, while the state still says fading out.
  // Only after the run past the fade's 10 does it become faded out.
  EXPECT_EQ(AUDCrowdGetVolume(), 0);
  EXPECT_EQ(sndcrowdview().state, kCrowdFadingOut);
  run(15);
  EXPECT_EQ(sndcrowdview().state, kCrowdFadedOut);
  ASSERT_EQ(AUDCrowdSetVolume(40, 10), 0);
  EXPECT_FALSE(AUDCrowdFadedOut());
  EXPECT_EQ(sndcrowdview().state, kCrowdPlaying) << "faded back in, not ramped from a stopped crowd";
  EXPECT_EQ(AUDCrowdGetVolume(), 40);
  run(15);
  EXPECT_EQ(sndcrowdview().master >> 16, 50);
  EXPECT_GE(sndcrowdview().layer[0], 0) << "the layers play again";
}

// A running crowd follows a new volume by a ramp of the crowd's own master
// volume, never by handing its bank handle to a voice operation.
TEST_F(Ambience, ALiveChangeRampsTheCrowdsMasterVolume) {
  ASSERT_EQ(AUDCrowdInit(100, 256, 0), 0);
  const CrowdView before = sndcrowdview();
  ASSERT_EQ(AUDCrowdSetVolume(50, 20), 0);
  EXPECT_LT(sndcrowdview().masterstep, 0);
  run(10);
  const int32_t half = sndcrowdview().master >> 16;
  // Halfway through a fade of 20 from 127 to 63 the master must lie strictly between the two,
  // which rules out a jump at either end.
  EXPECT_GT(half, 63);
  EXPECT_LT(half, 127);
  run(15);
  EXPECT_EQ(sndcrowdview().master >> 16, 63);
  EXPECT_EQ(sndcrowdview().state, kCrowdPlaying);
  EXPECT_EQ(sndcrowdview().layer, before.layer) << "the same layer voices play on";
  // 120 is above the range, so the fade must end at volume 100 and a master of 127.
  ASSERT_EQ(AUDCrowdFade(120), 0);
  run(30);
  EXPECT_EQ(sndcrowdview().master >> 16, 127);
  EXPECT_EQ(AUDCrowdGetVolume(), 100);
}

TEST_F(Ambience, FadeOutStopEndsTheCrowdAfter200Ticks) {
  ASSERT_EQ(AUDCrowdInit(100, 256, 0), 0);
  timerticks.store(5000);
  ASSERT_EQ(AUDCrowdFadeOutStop(), 0);
  EXPECT_EQ(AUDCrowdStopTime(), 5200);
  // One tick before the stop time the crowd must still run, and at 5200 exactly it must end. The
  // stop happens inside AUDService, so it is called after each change of the clock.
  timerticks.store(5199);
  AUDService();
  EXPECT_FALSE(AUDCrowdIsStopped());
  timerticks.store(5200);
  AUDService();
  EXPECT_TRUE(AUDCrowdIsStopped());
  EXPECT_EQ(sndcrowdview().state, kCrowdNone);
  EXPECT_EQ(AUDCrowdStopTime(), 0);
}

TEST_F(Ambience, AMissingFileLeavesTheCrowdStopped) {
  const std::filesystem::path d = mkdata::mk_dir_path(mkdata::mk_context(sndtest::layerdata()), 14);
  std::filesystem::rename(d / "PCCROWDD", d / "PCCROWDD.away");
  EXPECT_EQ(AUDCrowdInit(50, 256, 0), -5);
  // The file goes back before the remaining checks, because the later start in this test, and
  // others that use the same data, need it.
  std::filesystem::rename(d / "PCCROWDD.away", d / "PCCROWDD");
  EXPECT_TRUE(AUDCrowdIsStopped());
  EXPECT_EQ(AUDCrowdInit(50, 256, 0), 0) << "and a later start works";
}

// ---- front-end effects --------------------------------------------------------------------

TEST_F(AudioLayer, FrontEndEffectsPlayFromSlotOne) {
  ASSERT_EQ(AUDInit(-1), 0);
  gSettings.sound_volume = 70;
  FESFXLoad();
  ASSERT_TRUE(FESFXLoaded());
  EXPECT_EQ(AUDSFXGetVolume(), 70);
  // The return value is the queue entry taken, so the first two effects answer 0 and 1 whatever
  // their numbers are.
  EXPECT_EQ(FESFXPlay(2), 0);
  EXPECT_EQ(FESFXPlay(6), 1);
  EXPECT_EQ(AUDQueue()[1].slot, 1);
  EXPECT_EQ(AUDQueue()[1].sound, 6);
  EXPECT_EQ(FESFXPlay(13), -1);
  EXPECT_EQ(FESFXPlay(-1), -1);
  // The refused numbers 13 and -1 leave no record, so only the two valid requests are listed.
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{2, 6}));
  // Stops by effect number, not by entry: effect 6 sits in entry 1, and entry 0 must go on
  // playing.
  FESFXStopEffect(6);
  EXPECT_EQ(int32_t{AUDQueue()[1].voice}, -1);
  EXPECT_NE(int32_t{AUDQueue()[0].voice}, -1);
  FESFXStopAll();
  EXPECT_EQ(int32_t{AUDQueue()[0].voice}, -1);
  FESFXFree();
  EXPECT_FALSE(FESFXLoaded());
  EXPECT_FALSE(AUDIsReady(1));
  EXPECT_EQ(FESFXPlay(2), -1);
}

TEST_F(AudioLayer, WithoutASoundDeviceFrontEndEffectsLoadNothing) {
  nosoundflag = 1;
  FESFXLoad();
  EXPECT_FALSE(FESFXLoaded());
  EXPECT_FALSE(AUDIsReady(1));
  // Numbers 0 to 12 are the whole valid range. Each play fails with -1, yet all 13 requests are
  // recorded.
  for (int32_t n = 0; n <= 12; ++n) EXPECT_EQ(FESFXPlay(n), -1);
  EXPECT_EQ(fesfxplayed().size(), 13u) << "the requests are still recorded";
}

}  // namespace
