// The announcer's speech in the small data set (zebor-mkdata --small
// --speech): the rink archives hold every clip a match between the named
// teams can ask for, each a speech patch of words then a quiet tail; the
// intro archives hold every name the introduction can form; the clip list;
// the writer's sources and the arena colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "fixtures/speech_data.h"
#include "fixtures/temp_dir.h"
#include "mkdata/announcer_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/league_generator.h"
#include "mkdata/league_sources.h"
#include "mkdata/speech_encoder.h"
#include "mkdata/testsignal.h"
#include "shell/shell_fixture.h"
#include "sound/announcer.h"
#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readfile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string s = ss.str();
  return {s.begin(), s.end()};
}

uint32_t word(const std::vector<uint8_t>& t, int32_t k) {
  const size_t at = static_cast<size_t>(k) * 4;
  return t[at] | t[at + 1] << 8 | t[at + 2] << 16 | static_cast<uint32_t>(t[at + 3]) << 24;
}

// The small data set with speech, shared by the test processes.
const fs::path& smalldata() { return testutil::speech_small_data(); }

#define SKIP_WITHOUT_ESPEAK()                                                         \
  do {                                                                                \
    if (!mkdata::mk_espeak_available()) GTEST_SKIP() << "espeak-ng is not installed"; \
  } while (0)

// The clips a match between the named teams can ask for.
std::vector<int32_t> askedfor(const mkdata::SpeechLeague& league) {
  std::vector<int32_t> k = {0, 2, 3, 4, 7, 8, 9, 10, 11, 12};
  for (int32_t n = 0; n <= 99; ++n) k.push_back(kClipNumberEnd + n), k.push_back(kClipNumberOn + n);
  for (uint16_t p : AUDPenaltyClipTable) k.push_back(p);
  for (int32_t t = 0; t < kClipTeams; ++t)
    for (int32_t f = 0; f < 3; ++f) k.push_back(kClipTeam + 3 * t + f);
  for (const auto& [code, name] : league.players) k.push_back(kClipNameEnd + 2 * code), k.push_back(kClipNameOn + 2 * code);
  return k;
}

// The left channel of a patch played whole through the game's mixer, up
// to the block in which its voice ended (*length frames).
std::vector<int16_t> playpatch(const std::vector<uint8_t>& patchbytes, int32_t* length) {
  std::vector<uint8_t> patch = patchbytes;
  sndresetvoices();
  sndresetbanks();
  EXPECT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
  sndsetopen(true);
  std::vector<uint8_t> bankmemory(static_cast<size_t>(sndnewbanksize(1)));
  const int32_t bank = sndnewbank(1, bankmemory.data());
  int32_t index = -1;
  EXPECT_EQ(sndaddpatchself(bank, &index, patch.data(), patch.size()), 0);
  EffectParams p;
  sndinitfxparams(&p);
  p.bank = static_cast<uint8_t>(bank);
  p.patch = index;
  const int32_t voice = sndplayfx(&p);
  EXPECT_GE(voice, 0);
  std::vector<int16_t> left;
  if (voice >= 0) {
    lockaudio();
    sndchannelsetrate(sndvoiceindex(voice), 0x10000);
    unlockaudio();
    std::vector<int16_t> device(2 * 1024);
    // Ten seconds at most: no clip is that long.
    while (sndvoiceindex(voice) >= 0 && left.size() < 10 * 22050u) {
      sndmixcallback(device.data(), 1024);
      for (size_t i = 0; i < device.size(); i += 2) left.push_back(device[i]);
    }
  }
  *length = static_cast<int32_t>(left.size());
  sndresetbanks();
  sndresetvoices();
  sndresetdriver();
  return left;
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; ++i) e += double(s[i]) * s[i];
  return to > from ? std::sqrt(e / double(to - from)) : 0;
}

TEST(SpeechContent, RinkArchivesHoldEveryClipAMatchAsksForAsSpeechWithAQuietTail) {
  SKIP_WITHOUT_ESPEAK();
  const fs::path& data = smalldata();
  mkdata::SpeechLeague league;
  std::string error;
  ASSERT_TRUE(mkdata::mk_speech_league(true, &league, &error)) << error;
  ASSERT_GE(league.players.size(), 40u) << "the players of teams 0 and 1";
  for (char letter : {'E', 'G'}) {
    const std::string base = std::string("RSPCH") + letter;
    fs::path archive, index, sizes;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data)) {
      const std::string n = e.path().filename().string();
      if (n == base + ".VIV") archive = e.path();
      if (n == base + ".IDX") index = e.path();
      if (n == base + ".SIZ") sizes = e.path();
    }
    ASSERT_FALSE(archive.empty() || index.empty() || sizes.empty()) << base;
    const std::vector<uint8_t> viv = readfile(archive), idx = readfile(index), siz = readfile(sizes);
    ASSERT_EQ(idx.size(), static_cast<size_t>(kRinkClipCount) * 4);
    ASSERT_EQ(siz.size(), idx.size());
    const std::vector<int32_t> want = askedfor(league);
    for (int32_t k : want) {
      const uint32_t o = word(idx, k), n = word(siz, k);
      ASSERT_GT(o, 0u) << base << " clip " << k;
      ASSERT_GT(n, 0u) << base << " clip " << k;
      ASSERT_LE(uint64_t{o} + n, viv.size()) << base << " clip " << k;
    }
    // A sample of clips of every kind: speech, then at least a second of
    // reverberation falling to quiet; two seconds at least in all.
    for (int32_t k : {0, 12, kClipNumberEnd + 99, kClipNumberOn + 7, 248, kClipTeam + 3 * 47 + 2,
                      kClipNameEnd + 2 * league.players.begin()->first}) {
      const uint32_t o = word(idx, k), n = word(siz, k);
      const std::vector<uint8_t> patch(viv.begin() + o, viv.begin() + o + n);
      int32_t length = 0;
      const std::vector<int16_t> s = playpatch(patch, &length);
      ASSERT_GE(length, 2 * 22050 - 1024) << base << " clip " << k;
      ASSERT_LT(length, 10 * 22050) << base << " clip " << k << " ends";
      const double words = rms(s, 0, static_cast<size_t>(length) - 22050);
      const double last = rms(s, static_cast<size_t>(length) - 11025, static_cast<size_t>(length));
      EXPECT_GT(words, 300) << base << " clip " << k << " is speech";
      EXPECT_LT(last, words / 20) << base << " clip " << k << " ends quiet";
    }
  }
}

TEST(SpeechContent, IntroArchivesHoldEveryNameTheIntroductionCanForm) {
  SKIP_WITHOUT_ESPEAK();
  const fs::path& data = smalldata();
  mkdata::SpeechLeague league;
  std::string error;
  ASSERT_TRUE(mkdata::mk_speech_league(true, &league, &error)) << error;
  for (char letter : {'E', 'S', 'G', 'F'}) {
    const std::string name = std::string("FESPCH") + letter + ".VIV";
    fs::path archive;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data))
      if (e.path().filename() == name) archive = e.path();
    ASSERT_FALSE(archive.empty()) << name;
    const std::vector<uint8_t> viv = readfile(archive);
    std::vector<std::string> names;
    for (const mkdata::SpeechLeague::Team& t : league.teams) {
      if (!league.introduced(t.index)) continue;  // the small set introduces teams 0 and 1
      if (t.index < 46)
        for (int32_t n = 1; n <= AUDIntroCount(t.index); ++n) names.push_back("TI" + t.code + std::to_string(n) + ".PAT");
      names.push_back("TA" + t.code + ".PAT");
      names.push_back("TH" + t.code + ".PAT");
    }
    for (int32_t n = 1; n <= 4; ++n) names.push_back("TIKV" + std::to_string(n) + ".PAT");
    for (int32_t n = 1; n <= 7; ++n) names.push_back("TIGAME" + std::to_string(n) + ".PAT");
    for (const char* c : AUDIntroContexts) names.push_back(std::string(c) + ".PAT");
    for (const std::string& n : names) {
      uint32_t offset = 0, size = 0;
      EXPECT_NE(locatebigentrya(viv, n.c_str(), 0, &offset, &size, 0), nullptr) << name << " " << n;
      EXPECT_GT(size, 0u) << name << " " << n;
    }
  }
}

TEST(SpeechContent, ClipListNamesEveryArchiveEntry) {
  SKIP_WITHOUT_ESPEAK();
  const fs::path& data = smalldata();
  std::ifstream in(data / "speech-clips.txt");
  std::string line;
  std::map<std::string, int32_t> perarchive;
  while (std::getline(in, line)) {
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    ASSERT_GT(line.size(), b + 1) << "a clip without text: " << line;
    ++perarchive[line.substr(0, a)];
  }
  // Two rink archives of the same clips, four intro archives of the same
  // names.
  ASSERT_EQ(perarchive.size(), 6u);
  EXPECT_EQ(perarchive["RSPCHE.VIV"], perarchive["RSPCHG.VIV"]);
  for (const char* n : {"FESPCHS.VIV", "FESPCHG.VIV", "FESPCHF.VIV"}) EXPECT_EQ(perarchive[n], perarchive["FESPCHE.VIV"]) << n;
}

// Two runs of the writer on one machine, each in its own process, write the
// same bytes: the shared set was written by one run, a second writes
// beside it now, and their speech archives, tables and clip lists agree.
TEST(SpeechContent, TwoRunsOfTheWriterWriteTheSameBytes) {
  SKIP_WITHOUT_ESPEAK();
  const fs::path& first = smalldata();
  const testutil::TempDir tmp;
  const fs::path second = tmp.path() / "again";
  ASSERT_TRUE(testutil::write_data_set("--small --speech", second));
  // Each speech file of the first set, by its place in the set.
  std::map<std::string, fs::path> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(first)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("RSPCH", 0) == 0 || n.rfind("FESPCH", 0) == 0 || n == "speech-clips.txt")
      files[e.path().lexically_relative(first).string()] = e.path();
  }
  // Two archives with two tables each, four intro archives, the list.
  ASSERT_EQ(files.size(), 2u * 3 + 4 + 1);
  for (const auto& [place, path] : files) {
    const std::vector<uint8_t> a = readfile(path), b = readfile(second / place);
    ASSERT_FALSE(a.empty()) << place;
    EXPECT_EQ(a.size(), b.size()) << place;
    EXPECT_TRUE(a == b) << place << " differs between two runs";
  }
}

// The speech of the same utterance becomes the same bytes (espeak-ng gives
// the same utterances in the same order the same samples in a fresh
// process, which is how every run of zebor-mkdata starts).
TEST(SpeechContent, SameSpeechGivesTheSameClip) {
  const std::vector<int16_t> dry = mkdata::mk_sine(6000, 80, 5000);
  const std::vector<uint8_t> a = mkdata::mk_clip_patch(mkdata::mk_speech_sample(mkdata::mk_arena_voice(dry)));
  const std::vector<uint8_t> b = mkdata::mk_clip_patch(mkdata::mk_speech_sample(mkdata::mk_arena_voice(dry)));
  EXPECT_TRUE(a == b);
}

// ---- the writer's parts ----

TEST(SpeechSources, AnnouncerAndIntroSourcesParseAndEveryKindIsRequired) {
  for (const char* f : {"announcer-english.txt", "announcer-german.txt"}) {
    std::stringstream ss;
    ss << std::ifstream(mkdata::mk_content_dir() / "speech" / f).rdbuf();
    mkdata::AnnouncerSource s;
    std::string error;
    ASSERT_TRUE(mkdata::mk_parse_announcer(ss.str(), &s, &error)) << f << ": " << error;
    // Without its last kind the source is refused.
    std::string text = ss.str();
    text.erase(text.find("name-on|"));
    EXPECT_FALSE(mkdata::mk_parse_announcer(text, &s, &error)) << f;
  }
  for (const char* f : {"intro-english.txt", "intro-swedish.txt", "intro-german.txt", "intro-finnish.txt"}) {
    std::stringstream ss;
    ss << std::ifstream(mkdata::mk_content_dir() / "speech" / f).rdbuf();
    mkdata::IntroSource s;
    std::string error;
    ASSERT_TRUE(mkdata::mk_parse_intro(ss.str(), &s, &error)) << f << ": " << error;
    EXPECT_FALSE(mkdata::mk_parse_intro(ss.str() + "context|TIXYZ|Unknown.\n", &s, &error)) << f;
  }
  mkdata::AnnouncerSource s;
  EXPECT_FALSE(mkdata::mk_parse_announcer("voice|en\nfixed|15|a number is not fixed\n", &s, nullptr));
  EXPECT_FALSE(mkdata::mk_parse_announcer("penalty|14|no kind 14\n", &s, nullptr));
}

TEST(SpeechSources, RinkTextsPutEachKindAtItsClipNumber) {
  mkdata::AnnouncerSource src;
  src.voice = "en";
  src.fixed = {{0, "zero"}, {4, "assisted by"}};
  src.numberend = "number {n}.";
  src.numberon = "number {n},";
  src.nameend = "{name}.";
  src.nameon = "{name},";
  src.team = {"{team} goal", "{team} penalty", "{team} shot"};
  for (size_t k = 0; k < src.penalty.size(); ++k) src.penalty[k] = "foul" + std::to_string(k);
  src.variant = {"two for {penalty}.", "two for {penalty}, flagged.", "four for {penalty}.", "five for {penalty}.",
                 "five for {penalty}, out."};
  mkdata::SpeechLeague league;
  league.teams = {{0, "HVN", "Harbour Haven"}, {47, "CU2", "Custom Two"}};
  league.players = {{0, "Ann Ek"}, {4095, "Bo Lind"}};
  const std::map<int32_t, std::string> t = mkdata::mk_rink_texts(src, league);
  EXPECT_EQ(t.at(0), "zero");
  EXPECT_EQ(t.at(15), "number 0.");
  EXPECT_EQ(t.at(117 + 99), "number 99,");
  EXPECT_EQ(t.at(218), "two for foul0.");
  EXPECT_EQ(t.at(217), "two for foul0, flagged.");
  EXPECT_EQ(t.at(248), "five for foul13, out.");
  EXPECT_EQ(t.at(287), "Harbour Haven goal");
  EXPECT_EQ(t.at(287 + 3 * 47 + 1), "Custom Two penalty");
  EXPECT_EQ(t.at(434), "Ann Ek.");
  EXPECT_EQ(t.at(435), "Ann Ek,");
  EXPECT_EQ(t.at(434 + 2 * 4095), "Bo Lind.");
  EXPECT_EQ(t.count(1), 0u);
  EXPECT_EQ(mkdata::mk_pronounce("Ek, Ekberg-Ek.", {{"Ek", "Eck"}}), "Eck, Ekberg-Eck.");
}

// What the full data set speaks (the clip lists, not spoken here): every
// clip a match between any two generated teams can ask for, in both rink
// languages, and every name the introduction can form for every team in
// all four intro languages. The small set keeps every fixed clip, phrase,
// number, penalty and team, but names and introduces teams 0 and 1 only.
TEST(SpeechSources, FullClipListsHoldEveryClipOfEveryGeneratedTeam) {
  std::string error;
  mkdata::LeagueSources sources;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &sources, &error)) << error;
  const mkdata::League generated = mkdata::generateLeague(sources);
  mkdata::SpeechLeague full, small;
  ASSERT_TRUE(mkdata::mk_speech_league(false, &full, &error)) << error;
  ASSERT_TRUE(mkdata::mk_speech_league(true, &small, &error)) << error;
  ASSERT_EQ(full.teams.size(), static_cast<size_t>(kClipTeams));
  // Every rostered player has a name code within the tables; the small set
  // names exactly the players of teams 0 and 1.
  std::set<int32_t> firsttwo;
  for (const mkdata::Team& t : generated.teams)
    for (int n : t.slot) {
      if (n < 0) continue;
      EXPECT_EQ(full.players.count(n), 1u) << "team " << t.id << " player " << n;
      EXPECT_LT(n, kClipNameCodes);
      if (t.id == 0 || t.id == 1) firsttwo.insert(n);
    }
  ASSERT_FALSE(firsttwo.empty());
  std::set<int32_t> named;
  for (const auto& [code, name] : small.players) named.insert(code);
  EXPECT_EQ(named, firsttwo);

  for (const char* f : {"announcer-english.txt", "announcer-german.txt"}) {
    std::stringstream ss;
    ss << std::ifstream(mkdata::mk_content_dir() / "speech" / f).rdbuf();
    mkdata::AnnouncerSource src;
    ASSERT_TRUE(mkdata::mk_parse_announcer(ss.str(), &src, &error)) << f << ": " << error;
    const std::map<int32_t, std::string> texts = mkdata::mk_rink_texts(src, full);
    for (int32_t k : askedfor(full)) EXPECT_EQ(texts.count(k), 1u) << f << " clip " << k;
    // Sentence-ending and continuing forms differ (final stop or comma).
    const int32_t c = full.players.begin()->first;
    EXPECT_EQ(texts.at(kClipNameEnd + 2 * c).back(), '.') << f;
    EXPECT_EQ(texts.at(kClipNameOn + 2 * c).back(), ',') << f;
    EXPECT_EQ(texts.at(kClipNumberEnd + 42).back(), '.') << f;
    EXPECT_EQ(texts.at(kClipNumberOn + 42).back(), ',') << f;
    // The small list is the full one without the other teams' names.
    const std::map<int32_t, std::string> few = mkdata::mk_rink_texts(src, small);
    for (const auto& [k, text] : texts) {
      if (k < kClipNameEnd) {
        EXPECT_EQ(few.count(k), 1u) << f << " clip " << k;
      }
    }
    size_t names = 0;
    for (const auto& [k, text] : few) names += k >= kClipNameEnd;
    EXPECT_EQ(names, 2 * firsttwo.size()) << f;
  }

  for (const char* f : {"intro-english.txt", "intro-swedish.txt", "intro-german.txt", "intro-finnish.txt"}) {
    std::stringstream ss;
    ss << std::ifstream(mkdata::mk_content_dir() / "speech" / f).rdbuf();
    mkdata::IntroSource src;
    ASSERT_TRUE(mkdata::mk_parse_intro(ss.str(), &src, &error)) << f << ": " << error;
    const std::map<std::string, std::string> texts = mkdata::mk_intro_texts(src, full);
    const std::map<std::string, std::string> few = mkdata::mk_intro_texts(src, small);
    for (const mkdata::SpeechLeague::Team& t : full.teams) {
      std::vector<std::string> names = {"TA" + t.code + ".PAT", "TH" + t.code + ".PAT"};
      if (t.index < 46)
        for (int32_t n = 1; n <= AUDIntroCount(t.index); ++n) names.push_back("TI" + t.code + std::to_string(n) + ".PAT");
      for (const std::string& n : names) {
        EXPECT_EQ(texts.count(n), 1u) << f << " " << n;
        EXPECT_EQ(few.count(n), t.index <= 1 ? 1u : 0u) << f << " " << n;
      }
    }
    for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(few.count("TIKV" + std::to_string(n) + ".PAT"), 1u) << f;
  }
}

TEST(SpeechSources, ArenaVoiceEndsInASecondOfFallingReverberation) {
  // Half a second of a steady buzz.
  const std::vector<int16_t> dry = mkdata::mk_sine(11025, 50, 8000);
  const std::vector<int16_t> wet = mkdata::mk_arena_voice(dry);
  ASSERT_GE(wet.size(), 2u * 22050);
  ASSERT_GE(wet.size(), dry.size() + 22050);
  const double words = rms(wet, 0, dry.size());
  EXPECT_GT(words, 1000);
  // The slap echo sounds right after the words, and the end is quiet.
  EXPECT_GT(rms(wet, dry.size(), dry.size() + 1500), words / 10);
  EXPECT_LT(rms(wet, wet.size() - 11025, wet.size()), words / 100);
  // A long utterance still gets more than a second after it.
  const std::vector<int16_t> longer = mkdata::mk_arena_voice(std::vector<int16_t>(3 * 22050, 1000));
  EXPECT_GE(longer.size(), 4u * 22050);
}

}  // namespace
