// The commentary speech sets the data set's compiler makes from
// content/speech/commentary-*.txt, read back through the game's own loaders:
// the sample index and "Speech Bank" fill, the event table, a posted goal
// reaching the stream sample by sample, completeness of every phrase and
// number, name slots, hostile files, the source parser, PBPInit from the
// data files, and a golden commentary log with the placeholder voice.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "fixtures/temp_dir.h"
#include "mkdata/commentary_writer.h"
#include "mkdata/league_generator.h"
#include "mkdata/league_sources.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/shell_fixture.h"
#include "sound/cdmanager.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "sound/audiosubsys.h"
#include "sound/pbpposters.h"
#include "sound/pbpstream.h"
#include "sound/talk.h"

namespace {

namespace fs = std::filesystem;
using mkdata::CommentarySet;

// Opens the file in binary so the bytes come back unchanged on any platform. A file that can't be
// opened gives an empty string, not an error, so it shows up later as a parse failure or a text
// that doesn't match.
std::string readtext(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A parse error is recorded with EXPECT because ASSERT can't be used in a function that returns a
// value. The test is marked failed, but the caller still gets whatever was parsed.
mkdata::CommentarySource source(const char* name) {
  mkdata::CommentarySource src;
  std::string error;
  EXPECT_TRUE(mkdata::mk_parse_commentary(readtext(mkdata::mk_content_dir() / "speech" / name), &src, &error)) << error;
  return src;
}

// Built at the first call and then shared by the whole test process, so player codes and team
// names agree between the compiled sets, the matches and the expected texts.
const mkdata::SpeechLeague& smallleague() {
  static const mkdata::SpeechLeague league = [] {
    mkdata::SpeechLeague l;
    std::string error;
    EXPECT_TRUE(mkdata::mk_speech_league(true, &l, &error)) << error;
    return l;
  }();
  return league;
}

// The small English (language 0) and German (2) sets, placeholder voice.
const CommentarySet& compiled(int32_t language) {
  // Keyed by language. References to std::map elements stay valid when others are added, so a test
  // may hold the English set while the German one is compiled.
  static std::map<int32_t, CommentarySet> sets;
  auto found = sets.find(language);
  if (found != sets.end()) return found->second;
  CommentarySet set;
  std::string error;
  EXPECT_TRUE(mkdata::mk_commentary_set(source(language == 2 ? "commentary-german.txt" : "commentary-english.txt"),
                                        smallleague(), language, mkdata::mk_placeholder_commentary_voice(), &set,
                                        &error))
      << error;
  // The set is stored even when compiling it failed. Only the first test to ask for a language
  // reports the compile error; later ones get the same stored set and fail on its content.
  return sets[language] = set;
}

// What the sample at an offset of the audio file says ("" when none starts
// there), with its reading.
std::string said(const CommentarySet& set, uint32_t offset) {
  // Only an offset at which a sample starts matches, never one inside it. The result has the form
  // text, slash, reading, as in "he scores/2", which is also how the expected lists are written.
  for (const mkdata::CommentarySample& s : set.samples)
    if (s.offset == offset) return s.text + "/" + std::to_string(s.reading);
  return "";
}

// Takes codes in the iteration order of the league's player container. The result is shorter than
// asked for when the players run out, so callers have to know that the league is large enough.
std::vector<int32_t> firstcodes(size_t from, size_t count) {
  std::vector<int32_t> codes;
  for (const auto& [code, name] : smallleague().players) codes.push_back(code);
  std::vector<int32_t> out;
  for (size_t n = from; n < from + count && n < codes.size(); ++n) out.push_back(codes[n]);
  return out;
}

// Returns what follows the last space. For a name without a space rfind gives npos, and npos + 1
// wraps to 0, so the whole name is returned. An unknown code makes at() throw.
std::string surnameof(int32_t code) {
  const std::string& full = smallleague().players.at(code);
  return full.substr(full.rfind(' ') + 1);
}

// Teams 0 and 1 with the small league's first 40 players dressed.
SpeechMatch smallmatch() {
  SpeechMatch m;
  m.hometeam = 0;
  m.awayteam = 1;
  // Needs at least 40 players in the small league, since the loop below indexes without a size
  // check. Codes 0 to 19 go to the home side and 20 to 39 to the away side, so no player is
  // dressed twice.
  const std::vector<int32_t> codes = firstcodes(0, 40);
  for (size_t i = 0; i < 20; ++i) {
    m.home[i] = codes[i];
    m.away[i] = codes[20 + i];
  }
  return m;
}

// Brings up a headless backend with a stepped clock and puts the global sound, settings and tick
// state back after a test. Tests set timerticks themselves, which makes the timing of the speech
// queue the same on any machine.
class CommentaryData : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    // The memory manager is set up once per process: TearDown doesn't release it, so lowmemadr is
    // already set when the next test starts.
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    }
    CDMResetManager();
    CFGSetDefaults(gSettings);
    gSettings.pbp_volume = 50;
    CDMInit();
    PBPResetStream();
    // The call log is global, and ringtexts reads it from the start. A line left by an earlier
    // test would appear as speech of this one.
    commentarycalls().clear();
    timerticks.store(1000);
    // PBPInit saves "PBP Seed": into a store of our own (unnamed: no file).
    REGSetStore(&store_);
  }
  void TearDown() override {
    // Unhooked first, because store_ is a member and dies with the fixture; the global registry
    // must not keep a pointer to it.
    REGSetStore(nullptr);
    spchshutdown();
    PBPResetStream();
    CDMResetManager();
    stoptimer();
    plat::clock_shutdown();
    CFGSetDefaults(gSettings);
    timerticks.store(0);
  }
  // The speech library started as PBPLoadBanks starts it, over a compiled set.
  void load(const CommentarySet& set, int32_t language, const SpeechMatch& m) {
    // The speech library hands over a slot and an offset, which go straight to the game's own
    // queue; the third value is not used here. An ASSERT failing in this helper leaves only the
    // helper, so the test body still runs on.
    spchinit([](int32_t slot, int32_t offset, int32_t) { return PBPQueueSample(slot, offset); }, 1, kPbpDataRate);
    ASSERT_NE(spchsetalloc(PBPAlloc, PBPFree, PBPSpeechSet(language).entries), nullptr);
    spchsetcallbacks(PBPConditionTest, PBPSetParam);
    ASSERT_EQ(spchregisterbank(set.events), 1);
    PBPLoadSpeechBanks(set.index, language, m);
  }
  // Events name a sample by its bank slot, not by its entry number, so tests translate through
  // this after load. An entry that was not filled gives -1, which an event treats as a missing
  // name.
  int32_t slot(size_t entry) { return PBPSpeechBanks()[entry].slot; }
  // What the ring writes of the log say, in order.
  std::vector<std::string> ringtexts(const CommentarySet& set) {
    // "ring write " is 11 characters long, so substr(11) begins at the decimal offset. An offset
    // at which no sample starts adds an empty string, which then breaks the comparison with the
    // expected list.
    std::vector<std::string> out;
    for (const std::string& c : commentarycalls())
      if (c.rfind("ring write ", 0) == 0) out.push_back(said(set, static_cast<uint32_t>(std::stoul(c.substr(11)))));
    return out;
  }
  plat::SettingsStore store_;
};

// Follows one goal through both halves of the path: spchsetpending and spchcommit put the samples
// into the ring, then PBPServiceQueue moves them onto the stream as the ticks pass.
TEST_F(CommentaryData, AGoalWithAnAssistReachesTheStreamSampleBySample) {
  const CommentarySet& set = compiled(0);
  const SpeechMatch m = smallmatch();
  load(set, 0, m);
  // Scorer home slot 0, assist home slot 1, excited (2).
  const CommentaryEvent goal{{131, slot(367), slot(368), 2}};
  ASSERT_NE(spchsetpending(goal, 0), 0);
  EXPECT_GT(spchcommit(), 0);
  // The names are expected in reading 0 while the phrase between them has reading 1, which goes
  // with the excitement value 2 in the event. The next test posts 4 and expects reading 2.
  const std::vector<std::string> want = {surnameof(m.home[0]) + "/0", "scores , assisted by/1",
                                         surnameof(m.home[1]) + "/0"};
  EXPECT_EQ(ringtexts(set), want);
  // One sample onto the stream every 20 ticks, from the offsets written.
  std::vector<std::string> ring;
  // Turns the ring lines into the lines the stream should log, so offsets and order can be
  // compared in one go.
  for (const std::string& c : commentarycalls())
    if (c.rfind("ring write ", 0) == 0) ring.push_back("stream 84 " + c.substr(11));
  std::vector<std::string> streamed;
  // Three samples at one every 20 ticks are due at t = 0, 20 and 40, so 60 ticks are enough. Only
  // the last new log line of a service call is kept: if one call streamed two samples, the lists
  // would differ.
  for (int32_t t = 0; t < 60; ++t) {
    timerticks.store(2000 + t);
    const size_t before = commentarycalls().size();
    PBPServiceQueue();
    if (commentarycalls().size() > before) {
      streamed.push_back(commentarycalls().back());
      EXPECT_EQ(t % 20, 0) << "tick " << t;
    }
  }
  EXPECT_EQ(streamed, ring);
}

TEST_F(CommentaryData, AMissingNameFallsBackToAPhraseWithoutIt) {
  const CommentarySet& set = compiled(0);
  load(set, 0, smallmatch());
  // No scorer sample (-1): only "he scores" fits.
  const CommentaryEvent goal{{131, -1, slot(368), 4}};
  // With 0 and 1 as the second argument the event is refused, because those wordings need the
  // scorer's name. Only 2 leaves something pending to commit.
  EXPECT_EQ(spchsetpending(goal, 0), 0);
  EXPECT_EQ(spchsetpending(goal, 1), 0);
  ASSERT_NE(spchsetpending(goal, 2), 0);
  spchcommit();
  EXPECT_EQ(ringtexts(set), (std::vector<std::string>{"he scores/2"}));
}

// The values of an event choose the samples directly. In event 142 the 7 and the 42 are spoken as
// numbers; in event 7 the set bit 9 picks "elbowing" from a list.
TEST_F(CommentaryData, NumbersAndPicksComeFromTheEventsValues) {
  const CommentarySet& set = compiled(0);
  load(set, 0, smallmatch());
  ASSERT_NE(spchsetpending(CommentaryEvent{{142, 7, 42, 2, 1}}, 0), 0);
  spchcommit();
  ASSERT_NE(spchsetpending(CommentaryEvent{{7, 4, 1 << 9, slot(0), slot(367), 0}}, 0), 0);
  spchcommit();
  // The log holds both commits, so the first four texts belong to event 142 and the last three to
  // event 7.
  EXPECT_EQ(ringtexts(set), (std::vector<std::string>{"7/0", "minutes/0", "42/0", "seconds to go/0",
                                                       surnameof(smallmatch().home[0]) + "/0",
                                                       "goes to the box for/2", "elbowing/2"}));
  // A number beyond the rows, or no bit of the pick, leaves the part unfilled.
  EXPECT_EQ(spchsetpending(CommentaryEvent{{142, 100, 1, 2, 1}}, 0), 0);
  EXPECT_EQ(spchsetpending(CommentaryEvent{{7, 4, 1 << 7, slot(0), slot(367), 0}}, 0), 0);
}

TEST_F(CommentaryData, EveryPhraseAndNumberIsInBothSets) {
  for (const int32_t language : {0, 2}) {
    const CommentarySet& set = compiled(language);
    std::set<std::string> have;
    // The same text and reading form as said() gives, so one set lookup answers whether a phrase
    // exists in a reading.
    for (const mkdata::CommentarySample& s : set.samples) have.insert(s.text + "/" + std::to_string(s.reading));
    const mkdata::CommentarySource src = source(language == 2 ? "commentary-german.txt" : "commentary-english.txt");
    for (const mkdata::CommentaryEventSource& e : src.events)
      for (const mkdata::CommentaryAlternative& a : e.alternatives)
        for (const mkdata::CommentarySlot& s : a.slots) {
          // A plain text part is checked by its own text, other parts by their list of choices. A
          // part with no choices adds nothing to check here. An alternative marked once needs
          // reading 0 only; the others need readings 0, 1 and 2. Empty choices are skipped because
          // they have no sample to find.
          std::vector<std::string> texts = s.choices;
          if (s.kind == mkdata::CommentarySlot::kText) texts = {s.text};
          for (const std::string& t : texts)
            for (int32_t r = 0; r < (a.once ? 1 : 3); ++r)
              if (!t.empty()) {
                EXPECT_TRUE(have.count(t + "/" + std::to_string(r))) << language << " " << t << " " << r;
              }
        }
    // Numbers are looked up in reading 0 alone, from 0 up to but not including kCommentaryNumbers.
    for (int32_t n = 0; n < mkdata::kCommentaryNumbers; ++n)
      EXPECT_TRUE(have.count(std::to_string(n) + "/0")) << language << " number " << n;
  }
}

// Every sample is a whole chunked file: header, data of the placeholder's
// length (441 frames a character), end, and the size-0 chunk closing it.
TEST_F(CommentaryData, EverySampleIsAClosedChunkedFileOfItsTextsLength) {
  const CommentarySet& set = compiled(2);
  ASSERT_FALSE(set.samples.empty());
  for (const mkdata::CommentarySample& s : set.samples) {
    // Samples start on 256-byte boundaries, and the range check after it comes before any byte of
    // the sample is read.
    ASSERT_EQ(s.offset % 256, 0u) << s.text;
    ASSERT_LE(static_cast<size_t>(s.offset) + s.bytes, set.audio.size());
    size_t at = s.offset;
    std::vector<std::string> tags;
    int64_t frames = 0;
    // Walks the chunks: a tag of four bytes, then a size of four bytes that counts the whole chunk
    // including those eight. Size 0 marks the closing chunk and ends the walk before its tag is
    // recorded, so the last tag seen is the one before it.
    for (;;) {
      ASSERT_LE(at + 8, set.audio.size());
      uint32_t size = 0;
      std::memcpy(&size, set.audio.data() + at + 4, 4);
      if (size == 0) break;
      const std::string tag(reinterpret_cast<const char*>(set.audio.data() + at), 4);
      tags.push_back(tag);
      // A data chunk carries its frame count right after the eight header bytes. The counts are
      // added up because a sample may be spread over several data chunks.
      if (tag == "SCDl") {
        int32_t n = 0;
        std::memcpy(&n, set.audio.data() + at + 8, 4);
        frames += n;
      }
      at += size;
    }
    EXPECT_EQ(tags.front(), "SCHl") << s.text;
    EXPECT_EQ(tags.back(), "SCEl") << s.text;
    // The walk stops at the start of the closing chunk, so its 8 bytes are added before comparing
    // with the recorded length.
    EXPECT_EQ(at + 8 - s.offset, s.bytes) << s.text;
    // A text of 5 characters gives 5 x 441 = 2205 frames, and an empty one still gets 441. size()
    // counts bytes, so a letter stored in two bytes counts twice.
    EXPECT_EQ(frames, static_cast<int64_t>(std::max<size_t>(1, s.text.size())) * 441) << s.text;
  }
  // The same header for all (no voice restart between the samples of a phrase).
  const auto header = [&](uint32_t offset) {
    // Copies the whole first chunk of a sample, using the size stored 4 bytes in, so that headers
    // are compared byte for byte.
    uint32_t size = 0;
    std::memcpy(&size, set.audio.data() + offset + 4, 4);
    return std::vector<uint8_t>(set.audio.begin() + offset, set.audio.begin() + offset + size);
  };
  for (const mkdata::CommentarySample& s : set.samples) EXPECT_EQ(header(s.offset), header(set.samples[0].offset));
}

struct TeamPairCase {
  const char* name;
  int32_t language, home, away;
  int32_t homenamed, awaynamed;  // the team whose name is said, -1 none
};
// Deriving from WithParamInterface as well as the fixture lets parameterized cases run on the same
// set-up as the plain tests.
class CommentaryTeams : public CommentaryData, public ::testing::WithParamInterface<TeamPairCase> {};

TEST_P(CommentaryTeams, TheTeamEntriesNameTheRightTeams) {
  const TeamPairCase& c = GetParam();
  const CommentarySet& set = compiled(c.language);
  SpeechMatch m;
  m.hometeam = c.home;
  m.awayteam = c.away;
  load(set, c.language, m);
  std::map<int32_t, std::string> names;
  // Keyed by the team's own index and not by its place in the list, because the cases give team
  // indexes.
  for (const mkdata::SpeechLeague::Team& t : smallleague().teams) names[t.index] = t.name;
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t want = side == 0 ? c.homenamed : c.awaynamed;
    const SpeechBankEntry& e = PBPSpeechBanks()[static_cast<size_t>(side)];
    // A side without a recorded name must leave its entry unfilled; a wrong team's name there
    // would be worse than none.
    if (want < 0) {
      EXPECT_EQ(e.slot, -1) << side;
      continue;
    }
    ASSERT_GE(e.slot, 0) << side;
    EXPECT_EQ(said(set, static_cast<uint32_t>(e.base)), names[want] + "/0") << side;
  }
  // Only the larger English table has these entries; the German one ends at 200. Even entries are
  // the home team and odd ones the away team, 456 and 457 in reading 1, 458 and 459 in reading 2.
  // Entry 457 is thus the away team in reading 1.
  if (c.language != 2)
    for (size_t entry = 456; entry < 460; ++entry) {
      const int32_t team = entry % 2 == 0 ? c.home : c.away;
      EXPECT_EQ(said(set, static_cast<uint32_t>(PBPSpeechBanks()[entry].base)),
                names[team] + (entry < 458 ? "/1" : "/2"))
          << entry;
    }
}

// The pairs come in both orders where a mix-up of home and away, or of neighbouring team numbers,
// would otherwise go unseen. The name becomes part of the test name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CommentaryTeams,
    ::testing::Values(TeamPairCase{"English_3_5", 0, 3, 5, 3, 5}, TeamPairCase{"English_derby_15_14", 0, 15, 14, 15, 14},
                      TeamPairCase{"English_derby_14_15", 0, 14, 15, 14, 15},
                      TeamPairCase{"English_26_27_swapped_ids", 0, 26, 27, 26, 27},
                      TeamPairCase{"English_27_4", 0, 27, 4, 27, 4}, TeamPairCase{"German_3_5", 2, 3, 5, 3, 5},
                      TeamPairCase{"German_26_47_unnamed", 2, 26, 47, -1, -1},
                      TeamPairCase{"German_46_27_unnamed", 2, 46, 27, -1, -1},
                      TeamPairCase{"German_15_14", 2, 15, 14, 15, 14}),
    [](const ::testing::TestParamInfo<TeamPairCase>& i) { return std::string(i.param.name); });

// Every player of every team of the whole league has a name in both sets
// (and the second set in English), and every index key is found. A voice of
// one sample keeps the whole league cheap.
TEST(CommentaryNames, EveryPlayerOfEveryTeamHasANameSlot) {
  mkdata::LeagueSources sources;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &sources, &error)) << error;
  const mkdata::League league = mkdata::generateLeague(sources);
  mkdata::SpeechLeague whole;
  ASSERT_TRUE(mkdata::mk_speech_league(false, &whole, &error)) << error;
  // Gives a single sample for any text, so compiling the whole league costs almost no audio while
  // the index is still complete.
  const mkdata::CommentaryVoice tick = [](const std::string&, int32_t, std::vector<int16_t>* s) {
    *s = {1};
    return true;
  };
  for (const int32_t language : {0, 2}) {
    CommentarySet set;
    ASSERT_TRUE(mkdata::mk_commentary_set(
        source(language == 2 ? "commentary-german.txt" : "commentary-english.txt"), whole, language, tick, &set, &error))
        << error;
    for (const mkdata::Team& t : league.teams)
      for (int32_t code : t.slot) {
        // A negative code is an empty roster slot. Codes above 700 have their names in key group
        // 3, the rest in group 1: code 700 is looked up in group 1 and 701 in group 3.
        if (code < 0) continue;
        EXPECT_GE(PBPFindSample(set.index, PBPSpeechKey(code > 700 ? 3 : 1, code)), 0) << language << " " << code;
        if (language != 2) {
          EXPECT_GE(PBPFindSample(set.index, PBPSpeechKey(9, code)), 0) << code;
        }
      }
    // The index starts with a 4-byte count, followed by records of 16 bytes whose first field is
    // the key; record 2 therefore begins at byte 4 + 32 = 36. Finding a key must give back its own
    // record number, which also proves that no key occurs twice.
    uint32_t count = 0;
    std::memcpy(&count, set.index.data(), 4);
    for (uint32_t n = 0; n < count; ++n) {
      uint32_t key = 0;
      std::memcpy(&key, set.index.data() + 4 + 16 * n, 4);
      EXPECT_EQ(PBPFindSample(set.index, key), static_cast<int32_t>(n));
    }
  }
}

// ---- hostile files ----

TEST_F(CommentaryData, ATruncatedEventTableIsRefusedWhole) {
  const CommentarySet& set = compiled(0);
  // No sample callback is needed, since this test registers tables but never commits speech.
  spchinit(nullptr, 1, kPbpDataRate);
  for (size_t cut : {size_t{0}, size_t{12}, size_t{16}, set.events.size() / 2, set.events.size() - 4,
                     set.events.size() - 1}) {
    const std::vector<uint8_t> part(set.events.begin(), set.events.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_EQ(spchregisterbank(part), 0) << cut;
  }
  // Nothing of a refused table may remain. The same library must then still accept the complete
  // table, which shows that the refusals left no state behind.
  EXPECT_TRUE(spchfindentry(131).empty());
  EXPECT_EQ(spchregisterbank(set.events), 1);
  EXPECT_FALSE(spchfindentry(131).empty());
}

// A case uses either half of these fields: with at set to SIZE_MAX the file is cut to keep bytes,
// otherwise the four bytes of value are written at that position and keep is ignored.
struct IndexDamage {
  const char* name;
  size_t at;      // byte to overwrite (from the start; SIZE_MAX: truncate instead)
  uint32_t value;
  size_t keep;    // bytes kept when truncating
};

TEST_F(CommentaryData, ADamagedIndexLoadsOnlyWhatHolds) {
  const CommentarySet& set = compiled(0);
  uint32_t count = 0;
  std::memcpy(&count, set.index.data(), 4);
  spchinit(nullptr, 1, kPbpDataRate);
  spchsetalloc(PBPAlloc, PBPFree, 460);
  // The number of entries the undamaged index fills, taken as the yardstick for the damaged ones.
  const int32_t whole = PBPLoadSpeechBanks(set.index, 0, smallmatch());
  spchshutdown();
  // Positions 4 + 4 and 4 + 8 are the size and offset fields of record 0, so that damage costs one
  // entry. Damage to the count, or a cut that takes the sample data away, must load nothing at
  // all.
  const std::vector<IndexDamage> cases = {
      {"empty", SIZE_MAX, 0, 0},
      {"count only", SIZE_MAX, 0, 4},
      {"half the records", SIZE_MAX, 0, 4 + 16 * (count / 2)},
      {"records without data", SIZE_MAX, 0, 4 + 16 * count},
      {"count beyond the file", 0, 0x10000000u, 0},
      {"first size huge", 4 + 4, 0xFFFFFFF0u, 0},
      {"first offset beyond", 4 + 8, 0x7FFFFFFFu, 0},
  };
  for (const IndexDamage& d : cases) {
    // Starts from a fresh copy and a newly started library, so damage from one case can't leak
    // into the next.
    std::vector<uint8_t> index = set.index;
    if (d.at == SIZE_MAX)
      index.resize(d.keep);
    else
      std::memcpy(index.data() + d.at, &d.value, 4);
    PBPResetStream();
    spchinit(nullptr, 1, kPbpDataRate);
    spchsetalloc(PBPAlloc, PBPFree, 460);
    const int32_t loaded = PBPLoadSpeechBanks(index, 0, smallmatch());
    // Record 0 (the smallest name code, home slot 0) fills one entry only.
    EXPECT_EQ(loaded, d.at == 8 || d.at == 12 ? whole - 1 : 0) << d.name;
    for (const SpeechBankEntry& e : PBPSpeechBanks())
      if (e.slot >= 0) {
        EXPECT_NE(e.data, nullptr) << d.name;
      }
    spchshutdown();
  }
}

// Here the index record is intact and the bank it points to is wrong, so the fault can only be
// found by checking the bank's own table against its size.
TEST_F(CommentaryData, ABankWhoseTableOverrunsItIsNotAdded) {
  const CommentarySet& set = compiled(0);
  std::vector<uint8_t> index = set.index;
  // Record 0 is group 1's first name; its bank claims 255 samples.
  uint32_t offset = 0;
  std::memcpy(&offset, index.data() + 4 + 8, 4);
  index[offset + 3] = 255;
  uint32_t key = 0;
  std::memcpy(&key, index.data() + 4, 4);
  spchinit(nullptr, 1, kPbpDataRate);
  spchsetalloc(PBPAlloc, PBPFree, 460);
  PBPLoadSpeechBanks(index, 0, smallmatch());
  // Lists the key each entry asks for. The keys are 64-bit signed values, so a negative one can
  // never equal the unsigned 32-bit key it is compared with below.
  const std::vector<int64_t> keys = PBPSpeechBankKeys(0, smallmatch());
  int32_t checked = 0;
  for (size_t e = 0; e < keys.size(); ++e)
    if (keys[e] == key) {
      EXPECT_EQ(PBPSpeechBanks()[e].slot, -1) << e;
      ++checked;
    }
  // Makes sure the loop met the damaged bank at all; without this the test would pass if no entry
  // asked for that key.
  EXPECT_GT(checked, 0);
}

// ---- the source ----

struct BadSource {
  const char* name;
  const char* text;
};
class CommentarySourceErrors : public ::testing::TestWithParam<BadSource> {};

// Pins the refusal and the presence of a message, and leaves the wording of the message free.
TEST_P(CommentarySourceErrors, AreRefusedWithTheLine) {
  mkdata::CommentarySource src;
  std::string error;
  EXPECT_FALSE(mkdata::mk_parse_commentary(GetParam().text, &src, &error));
  EXPECT_FALSE(error.empty());
}

// ThirteenParts is counted as seven texts, a to g, with six name slots between them. The sources
// are otherwise well formed, so that one mistake is the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentarySourceErrors,
    ::testing::Values(BadSource{"NoVoice", "event 1\nalt 100 : hello\n"},
                      BadSource{"AltBeforeEvent", "voice en\nalt 100 : hello\n"},
                      BadSource{"EventWithoutAlternative", "voice en\nevent 1\n"},
                      BadSource{"EventTwice", "voice en\nevent 1\nalt 1 : a\nevent 1\nalt 1 : b\n"},
                      BadSource{"WeightAbove100", "voice en\nevent 1\nalt 101 : a\n"},
                      BadSource{"ContextIndexZero", "voice en\nevent 1\nalt 1 : {name 0}\n"},
                      BadSource{"ContextIndex12", "voice en\nevent 1\nalt 1 : {number 12}\n"},
                      BadSource{"UnknownSlot", "voice en\nevent 1\nalt 1 : {goalie 1}\n"},
                      BadSource{"UnclosedSlot", "voice en\nevent 1\nalt 1 : {name 1\n"},
                      BadSource{"ThirteenParts",
                                "voice en\nevent 1\nalt 1 : a {name 1} b {name 1} c {name 1} d {name 1} e {name 1} f "
                                "{name 1} g\n"},
                      BadSource{"NinePairs", "voice en\nevent 1\npair 1 1\npair 1 1\npair 1 1\npair 1 1\npair 1 1\n"
                                             "pair 1 1\npair 1 1\npair 1 1\npair 1 1\nalt 1 : a\n"},
                      BadSource{"OnceWithASlot", "voice en\nevent 1\nalt 1 once : {name 1}\n"},
                      BadSource{"ChanceAbove100", "voice en\nevent 1 chance 101\nalt 1 : a\n"},
                      BadSource{"UnknownLine", "voice en\nsay hello\n"}),
    [](const ::testing::TestParamInfo<BadSource>& i) { return std::string(i.param.name); });

// ---- PBPInit from the data files ----

class CommentaryInit : public CommentaryData {
 protected:
  // The speech and the files go first, while the timer, clock and CD manager that the base class
  // takes down are still there. Some tests have already called PBPShutdown, so a second call has
  // to be harmless.
  void TearDown() override {
    PBPShutdown();
    plat::files_reset();
    CommentaryData::TearDown();
  }
};

TEST_F(CommentaryInit, PBPInitLoadsTheSetOfTheLanguageAndAdvancesTheSeed) {
  testutil::TempDir tmp;
  mkdata::MkContext ctx = mkdata::mk_context(tmp.path() / "data");
  ctx.small = true;
  ASSERT_TRUE(mkdata::write_tree(ctx));
  ASSERT_TRUE(mkdata::write_commentary(ctx));
  EXPECT_TRUE(fs::exists(ctx.out / "commentary-samples.txt"));
  for (const int32_t language : {0, 2}) {
    shelltest::point_settings_at(ctx.game, ctx.cd, 1, language);
    // Set again in each round because PBPInit advances it: 41 becomes 42, and the speech library's
    // seed word must hold the same new value.
    gSettings.pbp_seed = 41;
    PBPInit();
    EXPECT_EQ(gSettings.pbp_seed, 42);
    EXPECT_EQ(spchword(kTalkWordSeed), 42);
    EXPECT_EQ(spchword(kTalkWordRate), 4410);
    EXPECT_TRUE(PBPIsLoaded());
    EXPECT_TRUE(PBPIsEnabled());
    EXPECT_EQ(PBPSpeechBanks().size(), language == 2 ? 200u : 460u);
    EXPECT_FALSE(spchfindentry(131).empty()) << language;
    // Without a game block no player or team is named; the fixed phrases
    // are there.
    EXPECT_GE(PBPSpeechBanks()[2].slot, 0);
    EXPECT_EQ(PBPTeamSpeechId(0), -1);
    EXPECT_EQ(PBPTeamSpeechId(1), -1);
    EXPECT_EQ(PBPSpeechBanks()[static_cast<size_t>(PBPFirstPlayerEntry())].slot, -1);
    // Shutting down has to drop the event table too, or the second language would start with the
    // events of the first.
    PBPShutdown();
    EXPECT_FALSE(PBPIsLoaded());
    EXPECT_TRUE(spchfindentry(131).empty());
  }
}

// The advanced seed is saved with the settings when they came from the
// store; settings set up by hand are never written.
TEST_F(CommentaryInit, TheSeedIsSavedOnlyWithSettingsFromTheStore) {
  testutil::TempDir tmp;
  shelltest::point_settings_at(tmp.path(), tmp.path(), 1, 0);
  REGSetStore(&store_);
  gSettings.pbp_seed = 9;
  PBPInit();
  PBPShutdown();
  EXPECT_EQ(gSettings.pbp_seed, 10);
  int32_t stored = -1;
  EXPECT_NE(REGReadDword(&stored, "PBP Seed"), 0) << "nothing written";
  // Settings read from the store: the seed goes back into it.
  CFGSave(gSettings);
  // Saving and loading again is what marks the settings as coming from the store. From here
  // PBPInit must both advance the seed from 10 to 11 and write the 11 back.
  ASSERT_EQ(CFGLoad(gSettings), 0);
  ASSERT_TRUE(CFGFromStore());
  PBPInit();
  EXPECT_EQ(gSettings.pbp_seed, 11);
  ASSERT_EQ(REGReadDword(&stored, "PBP Seed"), 0);
  EXPECT_EQ(stored, 11);
  CFGSetDefaults(gSettings);
  EXPECT_FALSE(CFGFromStore());
}

TEST_F(CommentaryInit, PBPInitWithoutFilesLoadsNothingAndSaysNothing) {
  testutil::TempDir tmp;
  fs::create_directories(tmp.path() / "game");
  fs::create_directories(tmp.path() / "cd");
  shelltest::point_settings_at(tmp.path() / "game", tmp.path() / "cd", 1, 0);
  // Zero stands for a seed not yet chosen, so PBPInit takes the current tick count, 777 here,
  // instead of adding one.
  gSettings.pbp_seed = 0;
  timerticks.store(777);
  PBPInit();
  EXPECT_EQ(gSettings.pbp_seed, 777) << "the tick counter seeds the first game";
  EXPECT_TRUE(spchfindentry(131).empty());
  // Posting with no speech loaded must be harmless: the service finds nothing to say and returns
  // 0.
  PBPPost132(0, 1);
  EXPECT_EQ(pbpservice(), 0);
}

// ---- a golden commentary log ----

TEST_F(CommentaryData, TheLogOfAScriptedSequenceIsStable) {
  const CommentarySet& set = compiled(0);
  load(set, 0, smallmatch());
  const auto s = [&](size_t e) { return slot(e); };
  std::vector<std::string> log;
  // Pairs of tick and event. They must stand in rising tick order and below 1600, because the loop
  // compares only the next one for equality; an entry out of order would never be posted and would
  // block those after it.
  const std::vector<std::pair<int32_t, CommentaryEvent>> script = {
      {0, {{104, s(386), s(406), s(0), s(1), 0}}},
      {100, {{7, 2, 1 << 2, s(1), s(390), 0}}},
      {300, {{131, s(370), s(371), 4}}},
      {320, {{136, s(372), 1, s(0)}}},
      {600, {{142, 5, 30, 2, 1}}},
      {900, {{145, s(1), s(0), 2, 3, 1}}},
      {1200, {{132, s(388), 2}}},
  };
  size_t next = 0;
  for (int32_t t = 0; t < 1600; ++t) {
    // The tick moves before anything is posted or serviced, so all calls in a round see the same
    // time. Service runs every tenth tick, and only when the free count is one below the ring's
    // size, which is how an empty ring reads.
    timerticks.store(5000 + t);
    while (next < script.size() && script[next].first == t) pbppostevent(script[next++].second);
    // The CD manager's service when the stream has taken the ring.
    if (t % 10 == 0 && PBPRingFree() == kPbpRingEntries - 1) pbpservice();
    PBPServiceQueue();
  }
  // Adds the spoken text to ring writes, since a bare offset in the golden file would tell a
  // reader nothing.
  for (const std::string& c : commentarycalls()) {
    if (c.rfind("ring write ", 0) == 0)
      log.push_back(c + " " + said(set, static_cast<uint32_t>(std::stoul(c.substr(11)))));
    else
      log.push_back(c);
  }
  std::string got;
  for (const std::string& l : log) got += l + "\n";
  // Rewrite with: ZEBOR_UPDATE_GOLDEN=1 ./test_sound --gtest_filter='CommentaryData.TheLogOfAScriptedSequenceIsStable'
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/sound/golden/commentary-english.log";
  // When rewriting, the file is read back right after, so the comparison below passes on that run;
  // look at the changed log before keeping it.
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << got;
  }
  EXPECT_EQ(got, readtext(golden));
  // Guards against an empty log agreeing with an empty golden file: the goal must really have been
  // spoken.
  EXPECT_NE(got.find("say 131"), std::string::npos);
}

}  // namespace
