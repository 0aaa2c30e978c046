// The organ's music: the score reader, the plan of the 141 entries made
// from content/music/organ.txt (kinds, lengths, 78 different stoppage
// tunes), the small set's archive read back through a data stream (each
// tune streamed alone from its offset gives exactly its own chunks and
// ends), and on the capture device an organ request that waits for the
// commentary before its tune plays.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "test_paths.h"
#include "audiolayer_fixture.h"
#include "fixtures/case_name.h"
#include "mkdata/music_score.h"
#include "mkdata/music_writer.h"
#include "mkdata/organ_synth.h"
#include "mkdata/stream_writer.h"
#include "sound/cdmanager.h"
#include "sound/datastream.h"
#include "sound/ditties.h"
#include "sound/streamer.h"
#include "sound/streamplay.h"
#include "stream_fixture.h"

namespace {

namespace fs = std::filesystem;

// A score that fails to read is recorded as a failure but does not stop the caller, which goes on
// with whatever the reader left in tunes.
std::vector<mkdata::Tune> score(const char* file) {
  std::ifstream f(fs::path(ZEBOR_SOURCE_DIR) / "content" / "music" / file, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::vector<mkdata::Tune> tunes;
  std::string error;
  EXPECT_TRUE(mkdata::read_score(ss.str(), tunes, &error)) << file << ": " << error;
  return tunes;
}

// ---- the score reader --------------------------------------------------------------

TEST(Score, ReadsNotesChordsRestsLengthsAndRepeats) {
  std::vector<mkdata::Tune> t;
  std::string error;
  // A quarter is 48 ticks, so the dotted eighth is 24 + 12 = 36, the rest 24 and a sixteenth 12.
  // The bracket's two notes taken three times give six events, which with the note and the chord
  // before them make eight; the rest adds time but no event.
  ASSERT_TRUE(mkdata::read_score("# a tune\ntune a\ntempo 90\nmetre 3\n"
                                 "organ: C4/4 F#4+Bb4/8. r/8 [ A0/16 C8/16 ]x3  # done\n"
                                 "drums: k+h/2 c/16\nend\n",
                                 t, &error))
      << error;
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].name, "a");
  EXPECT_EQ(t[0].tempo, 90);
  EXPECT_EQ(t[0].metre, 3);
  const mkdata::ScoreVoice& o = t[0].voices[0];
  ASSERT_EQ(o.events.size(), 8u);
  EXPECT_EQ(o.events[0].pitches, std::vector<int32_t>{60});
  EXPECT_EQ(o.events[0].length, 48);
  EXPECT_EQ(o.events[1].pitches, (std::vector<int32_t>{66, 70}));
  EXPECT_EQ(o.events[1].start, 48);
  EXPECT_EQ(o.events[1].length, 36);
  EXPECT_EQ(o.events[2].start, 48 + 36 + 24) << "the rest takes its time";
  EXPECT_EQ(o.events[2].pitches, std::vector<int32_t>{21});
  EXPECT_EQ(o.events[3].pitches, std::vector<int32_t>{108});
  // Five of the six sixteenths that begin at tick 108 come before event 7, so it starts at 168 and
  // the voice ends at 180.
  EXPECT_EQ(o.events[7].start, 108 + 5 * 12);
  EXPECT_EQ(o.ticks, 108 + 6 * 12);
  const mkdata::ScoreVoice& d = t[0].voices[1];
  EXPECT_EQ(d.instrument, mkdata::Instrument::drums);
  EXPECT_EQ(d.events[0].pitches, (std::vector<int32_t>{mkdata::kHitKick, mkdata::kHitHat}));
  // The longest voice decides: the drums hold only 96 + 12 = 108 ticks against the organ's 180.
  EXPECT_EQ(mkdata::tune_ticks(t[0]), 180);
  // 180 ticks are 3.75 beats of 48; at 90 beats a minute that is 2.5 seconds, or 55125 samples.
  EXPECT_EQ(mkdata::tune_samples(t[0], 22050), 180 * 60 * 22050 / (90 * 48));
}

// One refused score. The error is compared whole, line number included, so rewording a message in
// the reader means changing the table too.
struct BadScore {
  const char* name;
  const char* text;
  const char* error;
};
// Googletest finds this by its argument type and prints the case's name on a failure instead of
// the struct's raw bytes.
void PrintTo(const BadScore& c, std::ostream* os) { *os << c.name; }

class BadScores : public ::testing::TestWithParam<BadScore> {};

TEST_P(BadScores, AreRefusedWithTheLine) {
  std::vector<mkdata::Tune> t;
  std::string error;
  EXPECT_FALSE(mkdata::read_score(GetParam().text, t, &error));
  EXPECT_EQ(error, GetParam().error);
}

// Lines count from one, and a missing 'end' is reported at the last line. The endless voice nests
// three repeats of 64, each allowed by itself where 65 is not, but together they make 262144 whole
// notes, so the voice's length needs a limit of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScores,
    ::testing::Values(BadScore{"no tune line", "organ: C4/4\n", "line 1: expected 'tune NAME'"},
                      BadScore{"no end", "tune a\norgan: C4/4\n", "line 2: tune 'a' has no 'end'"},
                      BadScore{"no voice", "tune a\nend\n", "line 2: tune 'a' has no voice"},
                      BadScore{"unknown instrument", "tune a\nbanjo: C4/4\nend\n", "line 2: expected 'INSTRUMENT: events'"},
                      BadScore{"note without length", "tune a\norgan: C4\nend\n", "line 2: no length in 'C4'"},
                      BadScore{"odd length", "tune a\norgan: C4/3\nend\n", "line 2: bad length in 'C4/3'"},
                      BadScore{"octave too high", "tune a\norgan: C9/4\nend\n", "line 2: bad note 'C9'"},
                      BadScore{"drum hit on the organ", "tune a\norgan: k/4\nend\n", "line 2: bad note 'k'"},
                      BadScore{"note on the drums", "tune a\ndrums: C4/4\nend\n", "line 2: bad note 'C4'"},
                      BadScore{"open bracket", "tune a\norgan: [ C4/4\nend\n", "line 2: '[' without ']'"},
                      BadScore{"close bracket", "tune a\norgan: C4/4 ]x2\nend\n", "line 2: ']' without '['"},
                      BadScore{"repeat too often", "tune a\norgan: [ C4/4 ]x65\nend\n", "line 2: repeat out of range"},
                      BadScore{"bad repeat", "tune a\norgan: [ C4/4 ]y2\nend\n", "line 2: bad repeat ']y2'"},
                      BadScore{"endless voice", "tune a\norgan: [ [ [ C4/1 ]x64 ]x64 ]x64\nend\n",
                               "line 2: voice too long"},
                      BadScore{"tempo out of range", "tune a\ntempo 1000\nend\n", "line 2: tempo out of range"}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

// These count the tunes as written. The plan makes its 138 organ tunes from the 37, so a tune
// added to or taken from either score changes a number here.
TEST(Score, TheContentScoresRead) {
  EXPECT_EQ(score("organ.txt").size(), 37u);
  EXPECT_EQ(score("frontend.txt").size(), 8u);
}

// ---- the plan -------------------------------------------------------------------------

// What a planned tune plays, as text: equal texts, the same music.
std::string signature(const mkdata::PlannedTune& t) {
  // Name, metre and instrument are left out, so tunes that differ only there count as the same.
  // The drawbars are in: the same notes under other drawbar settings count as another tune.
  std::ostringstream s;
  for (const mkdata::TunePart& p : t.parts) {
    s << p.tune.tempo << ':';
    for (const mkdata::ScoreVoice& v : p.tune.voices) {
      for (const mkdata::ScoreEvent& e : v.events) {
        s << e.start << ',' << e.length;
        for (int32_t n : e.pitches) s << '.' << n;
        s << ' ';
      }
    }
    // Without the cast a uint8_t would be written as a character and not as its number.
    for (uint8_t b : p.options.drawbars) s << int(b);
  }
  return s.str();
}

TEST(DittyPlan, FullSetHoldsEveryEntryAtItsLength) {
  mkdata::DittyPlan plan;
  std::string error;
  ASSERT_TRUE(mkdata::plan_ditties(score("organ.txt"), false, plan, &error)) << error;
  std::set<std::string> regular;
  std::set<int32_t> used;
  for (int32_t e = 0; e < mkdata::kDittyCount; ++e) {
    const int32_t t = plan.entry[static_cast<size_t>(e)];
    // These three entries have no tune. The plan marks them with -1, and so does the archive's
    // index.
    if (e == 86 || e == 87 || e == 136) {
      EXPECT_EQ(t, -1) << e;
      continue;
    }
    // Fatal, because t indexes plan.tunes below and a negative value would become a huge size_t.
    ASSERT_GE(t, 0) << e;
    // In the full set no two entries may point to the same tune; the insert's second is false when
    // t was there already.
    EXPECT_TRUE(used.insert(t).second) << "entry " << e << " shares a tune";
    const mkdata::PlannedTune& p = plan.tunes[static_cast<size_t>(t)];
    const double seconds = static_cast<double>(mkdata::planned_frames(p)) / mkdata::kMusicRate;
    // Entries 3 to 80 are 78 in number, so the set of signatures reaches 78 only if no two of them
    // are equal.
    if (e >= 3 && e <= 80) {
      regular.insert(signature(p));
      EXPECT_GE(seconds, 5) << e;
      EXPECT_LE(seconds, 20) << e;
    } else if (e >= 81 && e <= 85) {
      EXPECT_EQ(p.kind, mkdata::DittyKind::horn);
      EXPECT_GE(seconds, 3) << e;
      EXPECT_LE(seconds, 8) << e;
    } else if (e >= 88 && e <= 109) {
      EXPECT_EQ(p.kind, mkdata::DittyKind::anthem);
      EXPECT_GE(seconds, 30) << e;
      EXPECT_LE(seconds, 90) << e;
    }
  }
  EXPECT_EQ(regular.size(), 78u) << "the 78 stoppage tunes all differ";
  // 141 entries less the three empty ones, with a tune of its own for each.
  EXPECT_EQ(plan.tunes.size(), 138u);
  // Entry 75 is also one of the 78 above, so it must keep to their length and differ from the
  // others too.
  EXPECT_EQ(plan.tunes[static_cast<size_t>(plan.entry[75])].kind, mkdata::DittyKind::resurfacing);
  EXPECT_EQ(plan.tunes[static_cast<size_t>(plan.entry[115])].kind, mkdata::DittyKind::chant);
  EXPECT_EQ(plan.tunes[static_cast<size_t>(plan.entry[137])].kind, mkdata::DittyKind::cup);
  EXPECT_EQ(plan.tunes[static_cast<size_t>(plan.entry[140])].kind, mkdata::DittyKind::rare);
}

TEST(DittyPlan, AMissingTuneIsReported) {
  std::vector<mkdata::Tune> s = score("organ.txt");
  // remove_if only moves the kept tunes forward; erase then cuts off the tail. The plan has to
  // fail and name the tune it lacks.
  s.erase(std::remove_if(s.begin(), s.end(), [](const mkdata::Tune& t) { return t.name == "hymn-4"; }), s.end());
  mkdata::DittyPlan plan;
  std::string error;
  EXPECT_FALSE(mkdata::plan_ditties(s, false, plan, &error));
  EXPECT_EQ(error, "no tune 'hymn-4' in the organ's score");
}

TEST(DittyPlan, RenderingIsTheSameOnEveryRunAndNeverSilent) {
  mkdata::DittyPlan plan;
  ASSERT_TRUE(mkdata::plan_ditties(score("organ.txt"), true, plan, nullptr));
  const mkdata::PlannedTune& horn = plan.tunes[static_cast<size_t>(plan.entry[81])];
  // Two renderings of one planned tune must agree sample for sample, so the synthesis may not
  // depend on anything an earlier run left behind.
  const std::vector<int16_t> a = mkdata::render_planned(horn), b = mkdata::render_planned(horn);
  EXPECT_EQ(a, b);
  // A frame is a left and a right sample, hence the factor of two.
  ASSERT_EQ(static_cast<int64_t>(a.size()), 2 * mkdata::planned_frames(horn));
  int32_t peak = 0;
  for (int16_t s : a) peak = std::max<int32_t>(peak, std::abs(s));
  EXPECT_EQ(peak, 24000) << "normalised";
}

// ---- the small set's archive, read back -------------------------------------------------

// The small set's ditty files, built once.
const mkdata::DittyFiles& smallditties() {
  // The lambda runs on the first call and its result lives until the program ends, so the archive
  // test and the stream test share one build. A failed build counts against the test that called
  // first.
  static const mkdata::DittyFiles files = [] {
    mkdata::DittyPlan plan;
    mkdata::DittyFiles f;
    std::string error;
    EXPECT_TRUE(mkdata::plan_ditties(score("organ.txt"), true, plan, &error)) << error;
    EXPECT_TRUE(mkdata::build_ditties(plan, f, &error)) << error;
    return f;
  }();
  return files;
}

class DittyArchive : public streamtest::StreamFiles {};

TEST_F(DittyArchive, EachTuneStreamedFromItsOffsetGivesItsOwnChunksAndEnds) {
  const mkdata::DittyFiles& f = smallditties();
  ASSERT_EQ(f.index.size(), 141u);
  const std::string name = put("DITTIES.VIV", f.archive);
  // A set, because entries may share a tune in the small set; each different offset is then
  // streamed once.
  std::set<int32_t> offsets;
  for (int32_t e = 0; e < 141; ++e) {
    const int32_t o = f.index[static_cast<size_t>(e)];
    if (e == 86 || e == 87 || e == 136) {
      EXPECT_EQ(o, -1);
    } else {
      EXPECT_GE(o, 500) << e;
      EXPECT_LT(o, static_cast<int32_t>(f.archive.size())) << e;
      offsets.insert(o);
    }
  }
  EXPECT_GE(offsets.size(), 10u);
  for (int32_t o : offsets) {
    // Each offset gets a new stream, so no chunk of the tune before can turn up in what drain
    // returns.
    CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(resetstreamfilewait(s, name.c_str()), 1);
    ASSERT_EQ(appendstreamoffset(s, o), 1);
    const std::vector<streamtest::Seen> got = streamtest::drain(s, 100000);
    const std::vector<streamtest::Seen> want = streamtest::chunksof(f.archive, static_cast<size_t>(o));
    ASSERT_GE(got.size(), 5u) << o;
    EXPECT_EQ(got[0].tag, "SCHl");
    EXPECT_EQ(got[1].tag, "SCCl");
    int32_t blocks = 0;
    // The blocks begin at index 2, after the header and the count. The loop stops at the first
    // chunk that is not SCDl and leaves k on it.
    size_t k = 2;
    for (; k < got.size() && got[k].tag == "SCDl"; ++k) {
      ++blocks;
      ASSERT_EQ(got[k].payload, want[k].payload) << "offset " << o << " block " << blocks;
    }
    EXPECT_EQ(blocks, streamtest::le32(got[1].payload.data())) << "the count of the file's own blocks";
    // Two chunks follow the last block: SCEl and one whose tag is four zero bytes. Reading on past
    // the end would add the next tune's chunks and make got longer.
    ASSERT_EQ(got.size(), k + 2) << "offset " << o << ": the end, then nothing of the next tune";
    EXPECT_EQ(got[k].tag, "SCEl");
    EXPECT_EQ(got[k + 1].tag, std::string(4, '\0'));
    // The header is a streamed stereo IMA file at 22050 Hz; a tune lasts
    // blocks / 15 seconds.
    EXPECT_GE(blocks, 3 * 15);
    // At 15 blocks a second the two bounds, 45 and 1350 blocks, are 3 and 90 seconds.
    EXPECT_LE(blocks, 90 * 15);
    freecdstream(s);
  }
}

// ---- on the capture device -----------------------------------------------------------

class OrganOnTheStream : public sndtest::AudioLayer {
 protected:
  // Exactly one tick of the main loop, then the system tasks.
  static void nexttick() {
    // Polls until the count moves, so that the test can look at the mode between one tick's work
    // and the next.
    const int32_t t = getticks();
    while (getticks() == t) sleepticks(1);
    servicesystemtasks(0);
  }
  void TearDown() override {
    // The other tests of the program keep the layer's own index.
    const mkdata::MkContext ctx = mkdata::mk_context(sndtest::layerdata());
    sndtest::writetestdittyindex(mkdata::mk_dir_path(ctx, 14));
    AudioLayer::TearDown();
  }
};

TEST_F(OrganOnTheStream, AnOrganRequestWaitsForTheCommentaryThenItsTunePlays) {
  // The small set's ditty files as rows 145 and 282 of the layer's data.
  const mkdata::DittyFiles& f = smallditties();
  const mkdata::MkContext ctx = mkdata::mk_context(sndtest::layerdata());
  ASSERT_TRUE(mkdata::mk_write_file(mkdata::mk_dir_path(ctx, 15) / "DITTIES.VIV", f.archive));
  std::vector<uint8_t> index(f.index.size() * 4);
  // The offsets are copied in the machine's own byte order, four bytes each: 141 entries make 564
  // bytes.
  std::memcpy(index.data(), f.index.data(), index.size());
  ASSERT_TRUE(mkdata::mk_write_file(mkdata::mk_dir_path(ctx, 14) / "DITTIES.IDX", index));
  // A commentary phrase: two seconds of a quiet square wave as row 77.
  mkdata::StreamFileSpec phrase;
  // A period is 50 samples, half at 700 and half at -700. The absolute value stays the same
  // throughout, and the search of the capture below knows the phrase by it.
  for (int32_t i = 0; i < 44100; ++i) phrase.samples.push_back(static_cast<int16_t>(i % 50 < 25 ? 700 : -700));
  ASSERT_TRUE(mkdata::mk_write_file(mkdata::mk_dir_path(ctx, 9) / "MENU3.ASF", mkdata::mk_stream_file(phrase).bytes));
  gSettings.organ_volume = 100;
  gSettings.pbp_volume = 100;
  // The other two volumes are zero, so that anything in the capture louder than the phrase can be
  // put down to the horn.
  gSettings.crowd_volume = 0;
  gSettings.sound_volume = 0;
  AUDGameStart();
  ASSERT_TRUE(DITIndexLoaded());
  ASSERT_TRUE(CDMIsActive());
  // Takes mode 1 for the phrase. The mode is how the test follows the tune: 1 while it waits, 3
  // once it is queued.
  ASSERT_EQ(CDMRequest(1, 0), 1);
  ASSERT_EQ(AUDStreamPlayNoVol(77, 0), 0) << "the phrase on the stream";
  AUDStreamFade(100);
  const size_t origin = plat::audio_captured().size();
  DITPlay(DIT_GOALHORN);
  EXPECT_EQ(CDMGetMode(), 1) << "the tune waits";
  const int32_t asked = getticks();
  int32_t queuedat = -1, leftthen = -1;
  size_t capturedthen = 0;
  while (queuedat < 0 && tickdiff(getticks(), asked) < 1200) {
    int32_t files = 0, position = 0;
    // Read before the tick, so leftthen gets the value from just before the mode changed.
    AUDStreamGetPos(&files, &position);
    nexttick();
    if (CDMGetMode() == 3) {
      queuedat = tickdiff(getticks(), asked);
      leftthen = position;
      capturedthen = plat::audio_captured().size();
    }
  }
  // Also fails when the loop gave up after 1200 ticks, as queuedat is then still -1.
  ASSERT_GE(queuedat, 240) << "at least 240 ticks";
  EXPECT_LT(leftthen, 50) << "the phrase had all but ended";
  for (int32_t t = 0; t < 400; ++t) nexttick();
  // The phrase alone (its square wave at 700), then the horn, louder, which
  // starts only after the tune was queued; no stretch of the phrase's
  // square wave sounds once the horn has begun.
  const std::vector<uint8_t>& b = plat::audio_captured();
  size_t firstloud = 0, lastphrase = 0;
  int32_t loud = 0, phrase700 = 0, run = 0;
  for (size_t at = origin; at + 4 <= b.size(); at += 4) {
    // Four bytes are one frame of 16-bit stereo, and only the left sample is looked at. The cast
    // brings the sign back: the bytes 44 FD make 0xFD44, which is -700.
    const int32_t l = static_cast<int16_t>(b[at] | (b[at + 1] << 8));
    // The limit lies above the phrase's 700, so the phrase cannot pass it. Zero means not found
    // yet.
    if (std::abs(l) > 1000 && firstloud == 0) firstloud = at;
    loud += std::abs(l) > 1000;
    run = std::abs(l) == 700 ? run + 1 : 0;
    phrase700 += std::abs(l) == 700;
    // The horn's wave may touch 700 for a moment; only 20 frames in a row count as the phrase.
    if (run >= 20) lastphrase = at;
  }
  EXPECT_GT(phrase700, 30000) << "the phrase played";
  EXPECT_GT(loud, 5000) << "the horn sounded";
  // Both are byte positions from the start of the capture. Had the horn never sounded, firstloud
  // would be 0 and this would fail.
  EXPECT_GE(firstloud, capturedthen) << "not before it was queued";
  EXPECT_LT(lastphrase, firstloud) << "the two never sound together";
  AUDGameStop();
}

}  // namespace
