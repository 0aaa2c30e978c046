// The commentary's speech data and sample stream over a hand-built sample
// index: the binary search, the "Speech Bank" fill lists of both speech
// sets, loading into the speech library, the sample ring (refused when
// full), the feed of one sample every 20 ticks, and the switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "shell/config.h"
#include "sound/audio.h"
#include "sound/cdmanager.h"
#include "sound/cdmanager_testseam.h"
#include "sound/pbpfeed_testseam.h"
#include "sound/commentary.h"
#include "sound/pbpstream.h"
#include "sound/streamplay.h"
#include "talk_fixture.h"

namespace {

using namespace talkfx;

// An index of records {key, size, offset, base}; the data of record n is
// `blobs[n]`, placed after the records.
std::vector<uint8_t> makeindex(const std::vector<uint32_t>& keys, const std::vector<std::vector<uint8_t>>& blobs = {},
                               const std::vector<uint32_t>& bases = {}) {
  std::vector<uint8_t> b(4 + 16 * keys.size());
  const uint32_t count = static_cast<uint32_t>(keys.size());
  std::memcpy(b.data(), &count, 4);
  for (size_t n = 0; n < keys.size(); ++n) {
    const std::vector<uint8_t> blob = n < blobs.size() ? blobs[n] : std::vector<uint8_t>{};
    SpeechIndexRecord r{keys[n], static_cast<uint32_t>(blob.size()), static_cast<uint32_t>(b.size()),
                        n < bases.size() ? bases[n] : 0};
    std::memcpy(b.data() + 4 + 16 * n, &r, 16);
    b.insert(b.end(), blob.begin(), blob.end());
  }
  return b;
}

TEST(PbpIndex, EveryKeyIsFoundAndNoOtherForEveryCount) {
  for (uint32_t count = 1; count <= 12; ++count) {
    std::vector<uint32_t> keys;
    for (uint32_t n = 0; n < count; ++n) keys.push_back(10 + 3 * n);
    const std::vector<uint8_t> index = makeindex(keys);
    for (uint32_t n = 0; n < count; ++n) EXPECT_EQ(PBPFindSample(index, keys[n]), static_cast<int32_t>(n)) << count;
    for (uint32_t k : {0u, 11u, 12u, 10 + 3 * count, 0xFFFFFFFFu}) EXPECT_EQ(PBPFindSample(index, k), -1) << count;
  }
}

TEST(PbpIndex, KeysCompareUnsigned) {
  const std::vector<uint8_t> index = makeindex({5, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u});
  EXPECT_EQ(PBPFindSample(index, 0x80000000u), 2);
  EXPECT_EQ(PBPFindSample(index, 0xFFFFFFF0u), 3);
}

TEST(PbpIndex, AnEmptyOrShortIndexFindsNothing) {
  EXPECT_EQ(PBPFindSample(makeindex({}), 0), -1);
  EXPECT_EQ(PBPFindSample({}, 0), -1);
  std::vector<uint8_t> lying = makeindex({7, 8});
  lying[0] = 3;  // three records claimed, two present
  EXPECT_EQ(PBPFindSample(lying, 7), -1);
  EXPECT_EQ(PBPSpeechKey(3, 701), 3u * 4096 + 701);
  EXPECT_EQ(PBPSpeechKey(1, -1), 4096u + 255);
}

TEST(PbpSets, FilesAndSizesByLanguage) {
  for (int32_t language : {0, 1, 3}) {
    const SpeechSet s = PBPSpeechSet(language);
    EXPECT_EQ(s.audiofile, 84);
    EXPECT_EQ(s.entries, 460);
    EXPECT_EQ(s.firstplayer, 367);
  }
  const SpeechSet g = PBPSpeechSet(2);
  EXPECT_EQ(g.audiofile, 85);
  EXPECT_EQ(g.eventtables, 295);
  EXPECT_EQ(g.sampleindex, 293);
  EXPECT_EQ(g.entries, 200);
  EXPECT_EQ(g.firstplayer, 160);
}

struct TeamCase {
  int32_t language, home, away;
  int64_t key0, key1;
};

class PbpTeams : public ::testing::TestWithParam<TeamCase> {};

TEST_P(PbpTeams, TeamEntries) {
  const TeamCase& c = GetParam();
  SpeechMatch m;
  m.hometeam = c.home;
  m.awayteam = c.away;
  const std::vector<int64_t> keys = PBPSpeechBankKeys(c.language, m);
  EXPECT_EQ(keys[0], c.key0);
  EXPECT_EQ(keys[1], c.key1);
  if (c.language != 2) {
    // Groups 10 and 11 name the teams as they are.
    EXPECT_EQ(keys[456], PBPSpeechKey(10, c.home));
    EXPECT_EQ(keys[457], PBPSpeechKey(10, c.away));
    EXPECT_EQ(keys[458], PBPSpeechKey(11, c.home));
    EXPECT_EQ(keys[459], PBPSpeechKey(11, c.away));
  }
}

constexpr int64_t T(int32_t id) { return 4 * 4096 + id; }

INSTANTIATE_TEST_SUITE_P(Pairs, PbpTeams,
                         ::testing::Values(TeamCase{0, 3, 5, T(3), T(5)}, TeamCase{0, 15, 14, T(49), T(48)},
                                           TeamCase{0, 14, 15, T(48), T(49)}, TeamCase{0, 14, 3, T(14), T(3)},
                                           TeamCase{0, 26, 27, T(27), T(26)}, TeamCase{3, 27, 1, T(26), T(1)},
                                           TeamCase{2, 15, 14, T(15), T(14)}, TeamCase{2, 26, 3, kSpeechNoKey, T(3)},
                                           TeamCase{2, 46, 47, kSpeechNoKey, kSpeechNoKey},
                                           TeamCase{2, 45, 27, T(45), kSpeechNoKey}),
                         [](const auto& info) {
                           return "lang" + std::to_string(info.param.language) + "_" + std::to_string(info.param.home) +
                                  "v" + std::to_string(info.param.away);
                         });

SpeechMatch lineups() {
  SpeechMatch m;
  for (int i = 0; i < 20; ++i) {
    m.home[i] = 690 + i;  // 701..709 are group 3
    m.away[i] = 100 + i;
  }
  return m;
}

TEST(PbpFill, TheLanguageTwoSet) {
  const std::vector<int64_t> k = PBPSpeechBankKeys(2, lineups());
  ASSERT_EQ(k.size(), 200u);
  EXPECT_EQ(k[2], PBPSpeechKey(2, 0));
  EXPECT_EQ(k[159], PBPSpeechKey(2, 157));
  EXPECT_EQ(k[160], PBPSpeechKey(1, 690));
  EXPECT_EQ(k[170], PBPSpeechKey(1, 700));
  EXPECT_EQ(k[171], PBPSpeechKey(3, 701));
  EXPECT_EQ(k[180], PBPSpeechKey(1, 100));
  EXPECT_EQ(k[199], PBPSpeechKey(1, 119));
}

TEST(PbpFill, TheOtherSet) {
  const std::vector<int64_t> k = PBPSpeechBankKeys(0, lineups());
  ASSERT_EQ(k.size(), 460u);
  const std::pair<int, int64_t> want[] = {
      {2, PBPSpeechKey(2, 0)},    {259, PBPSpeechKey(2, 257)}, {260, PBPSpeechKey(6, 0)},   {366, PBPSpeechKey(6, 106)},
      {367, PBPSpeechKey(1, 690)}, {378, PBPSpeechKey(3, 701)}, {387, PBPSpeechKey(1, 100)}, {406, PBPSpeechKey(1, 119)},
      {407, PBPSpeechKey(5, 0)},  {410, PBPSpeechKey(5, 3)},   {411, PBPSpeechKey(7, 0)},   {412, PBPSpeechKey(7, 1)},
      {413, PBPSpeechKey(8, 0)},  {415, PBPSpeechKey(8, 2)},   {416, PBPSpeechKey(9, 690)}, {435, PBPSpeechKey(9, 709)},
      {436, PBPSpeechKey(9, 100)}, {455, PBPSpeechKey(9, 119)}};
  for (const auto& [entry, key] : want) EXPECT_EQ(k[entry], key) << entry;
}

// Empty places (no game block): no team or player key is looked up, not even
// the id 255 a negative id would become; the fixed phrases still are.
TEST(PbpFill, EmptyPlacesNameNobody) {
  SpeechMatch m;
  m.hometeam = m.awayteam = -1;
  m.home.fill(-1);
  m.away.fill(-1);
  for (const int32_t language : {0, 2}) {
    const std::vector<int64_t> k = PBPSpeechBankKeys(language, m);
    const SpeechSet set = PBPSpeechSet(language);
    std::vector<size_t> empty = {0, 1};
    for (int32_t i = 0; i < 40; ++i) empty.push_back(static_cast<size_t>(set.firstplayer + i));
    if (language != 2)
      for (size_t e = 416; e < 460; ++e) empty.push_back(e);
    for (size_t e : empty) EXPECT_EQ(k[e], kSpeechNoKey) << language << " entry " << e;
    EXPECT_EQ(k[2], PBPSpeechKey(2, 0)) << language;
  }
}

// ---- the context callbacks ----

TEST(PbpContext, TheCurrentPlayerCondition) {
  PBPSetParam(3, 12);
  EXPECT_EQ(PBPConditionTest(3, 12), 1);
  EXPECT_EQ(PBPConditionTest(3, 11), 0);
  EXPECT_EQ(PBPConditionTest(2, 12), 0) << "only condition 3";
  PBPSetParam(3, -1);
}

TEST(PbpContext, TheLanguageTwoContext) {
  PBPResetStream();
  const int32_t frequency = timerfrequency.load();
  timerfrequency.store(120);
  timerticks.store(1000);
  PBPContextReportG(1, 44);
  EXPECT_EQ(PBPConditionTestG(1, 44), 1);
  EXPECT_EQ(PBPConditionTestG(1, 45), 0);
  EXPECT_EQ(PBPConditionTestG(2, 0), 1) << "context 2 not in force";
  PBPContextReportG(2, 2);
  timerticks.store(1000 + 599);
  EXPECT_EQ(PBPConditionTestG(2, 0), 0);
  timerticks.store(1000 + 600);
  EXPECT_EQ(PBPConditionTestG(2, 0), 1) << "five seconds";
  timerticks.store(1000);
  PBPContextReportG(2, 1);
  EXPECT_EQ(PBPConditionTestG(2, 0), 1) << "out of force";
  EXPECT_EQ(PBPConditionTestG(3, 0), 0);
  PBPResetStream();
  timerticks.store(0);
  timerfrequency.store(frequency);
}

// ---- loading and the ring ----

class PbpStream : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    CDMResetManager();
    CFGSetDefaults(gSettings);
    gSettings.pbp_volume = 50;
    CDMInit();
    PBPResetStream();
    commentarycalls().clear();
    start(1, kPbpDataRate);
  }
  void TearDown() override {
    spchshutdown();
    PBPResetStream();
    CDMResetManager();
    stoptimer();
    plat::clock_shutdown();
    CFGSetDefaults(gSettings);
  }
  // Loads the "Speech Bank" of team 3 against 5 in the 460-entry set with
  // team 3's name (a one-sample bank, base 0x10000) and phrase id 0 of
  // group 2 (a four-sample bank, base 0x40000); the rest is missing.
  void loadtwo() {
    SpeechMatch m;
    m.hometeam = 3;
    m.awayteam = 5;
    index = makeindex({PBPSpeechKey(2, 0), PBPSpeechKey(4, 3)}, {build(plain(20, 4)), build(plain(40, 1))},
                      {0x40000, 0x10000});
    EXPECT_EQ(PBPLoadSpeechBanks(index, 0, m), 2);
  }
  // The speech library playing into the ring, as the match sets it up.
  static void ringlibrary() {
    spchinit([](int32_t slot, int32_t offset, int32_t) { return PBPQueueSample(slot, offset); }, 1, kPbpDataRate);
    spchsetalloc(alloc, release, 16);
  }
  std::vector<std::string> streamed() {
    std::vector<std::string> out;
    for (const std::string& c : commentarycalls())
      if (c.rfind("stream ", 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<uint8_t> index;
};

TEST_F(PbpStream, LoadingCopiesTheFoundSamplesAndAddsThem) {
  loadtwo();
  const std::vector<SpeechBankEntry>& e = PBPSpeechBanks();
  ASSERT_EQ(e.size(), 460u);
  EXPECT_EQ(e[0].slot, 0) << "team 3 (entry order: 0 first)";
  EXPECT_EQ(e[0].base, 0x10000);
  EXPECT_EQ(e[1].slot, -1) << "team 5 is missing";
  EXPECT_EQ(e[2].slot, 1);
  EXPECT_EQ(e[2].base, 0x40000);
  EXPECT_NE(e[2].data, index.data() + 4 + 32) << "a copy, not the index";
  index.assign(index.size(), 0);  // the index is freed after loading
  EXPECT_EQ(PBPSpeechBanks()[2].data[0], 20) << "bank id kept in the copy";
  EXPECT_TRUE(PBPIsLoaded());
  EXPECT_EQ(PBPFirstPlayerEntry(), 367);
}

TEST_F(PbpStream, RecordsOfSizeZeroOrOutsideTheIndexStayEmpty) {
  SpeechMatch m;
  m.hometeam = 3;
  std::vector<uint8_t> idx = makeindex({PBPSpeechKey(2, 0), PBPSpeechKey(2, 1), PBPSpeechKey(4, 3)},
                                       {{}, build(plain(1, 1)), build(plain(2, 1))});
  // Record 1's data claimed beyond the end.
  const uint32_t far = static_cast<uint32_t>(idx.size());
  std::memcpy(idx.data() + 4 + 16 + 8, &far, 4);
  EXPECT_EQ(PBPLoadSpeechBanks(idx, 0, m), 1);
  EXPECT_EQ(PBPSpeechBanks()[0].slot, 0);
  EXPECT_EQ(PBPSpeechBanks()[2].slot, -1);
  EXPECT_EQ(PBPSpeechBanks()[3].slot, -1);
}

TEST_F(PbpStream, TheRingRefusesWhenFullAndTheFeedLosesNothing) {
  loadtwo();
  EXPECT_EQ(PBPQueueSample(7, 0), -1) << "no entry has slot 7";
  EXPECT_EQ(PBPRingFree(), 19);
  for (int32_t n = 0; n < 19; ++n) EXPECT_EQ(PBPQueueSample(1, n * 256), 0) << n;
  EXPECT_EQ(PBPQueueSample(1, 99 * 256), -1) << "full: a 20th would look empty";
  EXPECT_EQ(PBPRingFree(), 0);
  // One sample every 20 ticks, in order.
  const int32_t t0 = 1000;
  for (int32_t t = 0; t < 19 * 20; ++t) {
    timerticks.store(t0 + t);
    PBPServiceQueue();
    EXPECT_EQ(static_cast<int32_t>(streamed().size()), t / 20 + 1) << t;
  }
  const std::vector<std::string> s = streamed();
  for (int32_t n = 0; n < 19; ++n) EXPECT_EQ(s[n], "stream 84 " + std::to_string(0x40000 + n * 256));
  EXPECT_EQ(PBPRingFree(), 19);
  timerticks.store(0);
}

TEST_F(PbpStream, NothingIsQueuedWhileTheManagerIsHeldOrGone) {
  loadtwo();
  CDMPause();
  EXPECT_EQ(PBPQueueSample(0, 0), -1);
  CDMResume();
  EXPECT_EQ(PBPQueueSample(0, 512), 0);
  EXPECT_EQ(commentarycalls().back(), "ring write " + std::to_string(0x10000 + 512));
  CDMShutdown();
  EXPECT_EQ(PBPQueueSample(0, 0), -1);
  PBPServiceQueue();
  EXPECT_TRUE(streamed().empty()) << "no feed without the manager";
}

TEST_F(PbpStream, NoPhraseIsCommittedWithoutRoomForAWholeOne) {
  std::vector<uint8_t> table = build(Table{100000, 0, {Entry{.code = 4, .phrases = {Phrase{100, 0, 0, 0, {Part{20}}}}}}});
  ringlibrary();
  loadtwo();
  ASSERT_EQ(spchregisterbank(table), 1);
  for (int32_t n = 0; n < 8; ++n) PBPQueueSample(0, 0);
  EXPECT_EQ(PBPRingFree(), 11);
  PBPPost004(1, 2, 3);
  EXPECT_EQ(pbpservice(), 0);
  EXPECT_EQ(PBPQueued(), 1) << "kept for later";
  PBPServiceQueue();  // one read: 12 free
  EXPECT_GT(pbpservice(), 0);
  EXPECT_EQ(PBPRingFree(), 11);
}

TEST_F(PbpStream, ForceServesOnlyWhenEverythingAllows) {
  std::vector<uint8_t> table = build(Table{100000, 0, {Entry{.code = 4, .phrases = {Phrase{100, 0, 0, 0, {Part{20}}}}}}});
  ringlibrary();
  ASSERT_EQ(spchregisterbank(table), 1);
  PBPPost004(1, 2, 3);
  PBPForce();
  EXPECT_EQ(PBPQueued(), 1) << "nothing loaded";
  loadtwo();
  gSettings.pbp_volume = 0;
  PBPForce();
  EXPECT_EQ(PBPQueued(), 1) << "volume 0";
  gSettings.pbp_volume = 50;
  PBPDisable();
  EXPECT_FALSE(PBPIsEnabled());
  PBPForce();
  EXPECT_EQ(PBPQueued(), 1) << "disabled";
  PBPEnable();
  EXPECT_TRUE(PBPIsEnabled());
  PBPForce();
  EXPECT_EQ(PBPQueued(), 0);
  EXPECT_EQ(PBPRingFree(), 18) << "the phrase's one sample is in the ring";
}


// ---- phrases committed onto a playing stream ----

// A model of the stream voice: files queued behind one another, each
// playing `length` ticks, at most kStreamMaxFiles held (a further file is
// refused, as the streamer refuses it).
struct ModelStream {
  std::deque<int32_t> files;  // offsets; the front one plays
  int32_t length = 60, started = 0, now = 0;
  std::vector<int32_t> queued, played;
  int32_t refused = 0;
  void step(int32_t tick) {
    now = tick;
    if (!files.empty() && tick - started >= length) {
      played.push_back(files.front());
      files.pop_front();
      started = tick;
    }
  }
  bool idle() const { return files.size() <= 1 && remainingms() < 50; }
  int32_t remainingms() const {
    if (files.empty()) return 0;
    const int32_t ticks = length * static_cast<int32_t>(files.size()) - (now - started);
    return ticks * 1000 / 120;
  }
};
ModelStream model;

int32_t modelqueue(int32_t, int32_t offset) {
  if (static_cast<int32_t>(model.files.size()) >= kStreamMaxFiles) {
    ++model.refused;
    return -5;
  }
  if (model.files.empty()) model.started = model.now;
  model.files.push_back(offset);
  model.queued.push_back(offset);
  return 0;
}
int32_t modelpos(int32_t* files, int32_t* position) {
  if (files) *files = static_cast<int32_t>(model.files.size());
  if (position) *position = model.remainingms();
  return model.files.empty() ? 0 : 1;
}
int32_t modelstop() {
  model.files.clear();
  return 0;
}
int32_t modelvolume(int32_t, int32_t) { return 0; }

int32_t says() {
  int32_t n = 0;
  for (const std::string& line : commentarycalls()) n += line.rfind("say ", 0) == 0;
  return n;
}

// Each phrase committed: whether the stream was idle then.
std::vector<bool> commitsonidle;
int modelservice() {
  const bool idle = model.idle();
  const int32_t ms = pbpservice();
  if (ms > 0) commitsonidle.push_back(idle);
  return ms;
}

enum class Commit { served, forced, pressed };
struct OnAPlayingStream {
  const char* name;
  Commit kind;
  int32_t length;      // ticks each sample plays
  int32_t events;      // posted at tick 0 (and one more at tick 30 when forced)
  int32_t phrases;     // committed in all
  int32_t onplaying;   // of them while the stream was not idle
};

class PbpOnAPlayingStream : public PbpStream, public ::testing::WithParamInterface<OnAPlayingStream> {
 protected:
  void TearDown() override {
    PBPSetFeedOps(nullptr);
    CDMSetOps(nullptr);
    PbpStream::TearDown();
  }
};

// A scripted match of the commentary over the model stream: the manager's
// service every 10 ticks and the feed every tick, four-sample phrases.
// Served in mode 1 a phrase is committed only on an idle stream; a forced
// phrase (PBPForce) or the manager's pressed mode (2) commits onto a playing
// stream, and its samples queue behind the playing phrase's: every sample
// committed reaches the stream once, in the order committed, none refused,
// even when the phrases outnumber the files the stream holds.
TEST_P(PbpOnAPlayingStream, PhrasesQueueBehindAndNoSampleIsLost) {
  const OnAPlayingStream& c = GetParam();
  std::vector<uint8_t> table = build(
      Table{100000, 0, {Entry{.code = 4, .lifetime = 30000, .phrases = {Phrase{100, 0, 0, 0, {Part{20}, Part{20}, Part{20}, Part{20}}}}}}});
  ringlibrary();
  loadtwo();
  ASSERT_EQ(spchregisterbank(table), 1);
  model = ModelStream{};
  model.length = c.length;
  commitsonidle.clear();
  static const CdmOps ops = {modelqueue, modelqueue, modelstop, modelvolume, modelpos, modelservice};
  static const PbpFeedOps feedops = {modelqueue, modelpos};
  CDMSetOps(&ops);
  PBPSetFeedOps(&feedops);
  const int32_t t0 = 10000;
  timerticks.store(t0);
  CDMRequest(kCdmCommentary, 0);
  if (c.kind == Commit::pressed) CDMRequest(kCdmPressed, 0);
  ASSERT_EQ(CDMGetMode(), c.kind == Commit::pressed ? kCdmPressed : kCdmCommentary);
  for (int32_t n = 0; n < c.events; ++n) PBPPost004(1, 2, n);
  const int32_t end = c.length * 4 * (c.phrases + 1) + 400;
  for (int32_t t = 0; t < end; ++t) {
    timerticks.store(t0 + t);
    model.step(t);
    if (c.kind == Commit::forced && t == 30) {
      PBPPost004(1, 2, 9);
      const bool idle = model.idle();
      const int32_t before = says();
      PBPForce();
      if (says() > before) commitsonidle.push_back(idle);
    }
    if (t % 10 == 0) CDMService(0, 0);
    PBPServiceQueue();
  }
  std::vector<int32_t> written;
  for (const std::string& line : commentarycalls())
    if (line.rfind("ring write ", 0) == 0) written.push_back(std::stoi(line.substr(11)));
  EXPECT_EQ(says(), c.phrases);
  EXPECT_EQ(written.size(), static_cast<size_t>(4 * c.phrases));
  EXPECT_EQ(model.refused, 0) << "a sample refused is lost from its phrase";
  EXPECT_EQ(model.queued, written) << "every sample once, in the order committed";
  EXPECT_EQ(model.played, written) << "played whole, one after another";
  EXPECT_EQ(PBPRingFree(), kPbpRingEntries - 1);
  const int32_t onplaying = static_cast<int32_t>(std::count(commitsonidle.begin(), commitsonidle.end(), false));
  EXPECT_EQ(onplaying, c.onplaying);
  if (c.kind == Commit::served) {
    EXPECT_EQ(onplaying, 0) << "mode 1 commits only on an idle stream";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PbpOnAPlayingStream,
    ::testing::Values(OnAPlayingStream{"ServedInModeOne", Commit::served, 60, 3, 3, 0},
                      OnAPlayingStream{"ForcedInModeOne", Commit::forced, 60, 1, 2, 1},
                      OnAPlayingStream{"PressedShortSamples", Commit::pressed, 60, 8, 8, 4},
                      OnAPlayingStream{"PressedMoreThanTheStreamHolds", Commit::pressed, 600, 8, 8, 4}),
    [](const ::testing::TestParamInfo<OnAPlayingStream>& i) { return std::string(i.param.name); });


// ---- a goal call while an organ tune has the stream ----

constexpr int32_t kTune = 70000;  // the organ tune's offset

struct WhileTheOrganPlays {
  const char* name;
  uint16_t priority;  // of the commentary event posted during the tune
  bool said;          // the phrase is said (the tune is faded out for it)
};

class PbpWhileTheOrganPlays : public PbpStream, public ::testing::WithParamInterface<WhileTheOrganPlays> {
 protected:
  void TearDown() override {
    PBPSetFeedOps(nullptr);
    CDMSetOps(nullptr);
    PbpStream::TearDown();
  }
};

// A scripted match over the model stream: the organ asks for the stream
// while the commentary has it, its tune (offset 70000, 900 ticks long)
// starts once the stream is idle, and at tick 400 an event is posted. A
// goal call (priority 9 and above) takes the stream back: the tune fades and
// stops, and only then is the phrase's sample queued, within the event's
// lifetime; anything less waits behind the tune and expires unsaid.
TEST_P(PbpWhileTheOrganPlays, AGoalCallTakesTheStreamBack) {
  const WhileTheOrganPlays& c = GetParam();
  std::vector<uint8_t> table = build(Table{
      100000, 0, {Entry{.code = 4, .lifetime = 600, .priority = c.priority, .phrases = {Phrase{100, 0, 0, 0, {Part{20}}}}}}});
  ringlibrary();
  loadtwo();
  ASSERT_EQ(spchregisterbank(table), 1);
  model = ModelStream{};
  model.length = 900;
  static bool shared;
  shared = false;
  struct Ops {
    static int32_t queue(int32_t row, int32_t offset) {
      // A commentary sample queued while the tune is still on the stream.
      if (offset != kTune && std::find(model.files.begin(), model.files.end(), kTune) != model.files.end()) shared = true;
      return modelqueue(row, offset);
    }
  };
  static const CdmOps ops = {Ops::queue, Ops::queue, modelstop, modelvolume, modelpos, pbpservice};
  static const PbpFeedOps feedops = {Ops::queue, modelpos};
  CDMSetOps(&ops);
  PBPSetFeedOps(&feedops);
  const int32_t t0 = 20000;
  timerticks.store(t0);
  CDMRequest(kCdmCommentary, 0);
  ASSERT_EQ(CDMRequest(kCdmOrgan, kTune), 1);
  int32_t organat = -1, saidat = -1;
  for (int32_t t = 0; t < 1200; ++t) {
    timerticks.store(t0 + t);
    model.step(t);
    if (t == 400) PBPPost004(1, 2, 3);
    if (t % 10 == 0) CDMService(0, 0);
    PBPServiceQueue();
    if (organat < 0 && CDMGetMode() == kCdmOrgan) organat = t;
    if (saidat < 0 && says() > 0) saidat = t;
  }
  EXPECT_GE(organat, kCdmOrganWait) << "the tune waits its 240 ticks";
  EXPECT_LT(organat, 400) << "and has the stream when the event comes";
  ASSERT_FALSE(model.queued.empty());
  EXPECT_EQ(model.queued.front(), kTune);
  EXPECT_FALSE(shared) << "organ and commentary never share the stream";
  if (c.said) {
    EXPECT_EQ(says(), 1);
    EXPECT_GE(saidat, 400);
    EXPECT_LE(saidat, 400 + kCdmShortFade + kCdmServiceTicks + 10) << "said once the tune has faded";
    EXPECT_EQ(model.queued.size(), 2u) << "the tune, then the phrase's sample";
    EXPECT_TRUE(model.played.empty()) << "the tune was cut, not played out";
    EXPECT_EQ(CDMGetMode(), kCdmCommentary);
  } else {
    EXPECT_EQ(says(), 0);
    EXPECT_EQ(model.queued.size(), 1u);
    EXPECT_EQ(CDMGetMode(), kCdmOrgan);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, PbpWhileTheOrganPlays,
                         ::testing::Values(WhileTheOrganPlays{"GoalCall", 9, true},
                                           WhileTheOrganPlays{"GoalScored", 10, true},
                                           WhileTheOrganPlays{"Save", 8, false},
                                           WhileTheOrganPlays{"Pass", 5, false}),
                         [](const ::testing::TestParamInfo<WhileTheOrganPlays>& i) { return std::string(i.param.name); });

}  // namespace
