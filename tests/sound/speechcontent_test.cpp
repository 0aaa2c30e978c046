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

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cmn/archive.h"
#include "mkdata/announcer_writer.h"
#include "mkdata/espeak.h"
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

// The small data set with speech (zebor-mkdata --small --speech), which
// takes minutes under the sanitizers: written once into the build tree and
// shared by the test processes, written again only when zebor-mkdata or
// the content it reads has changed (their sizes and times are the stamp).
// A run writes beside the set and renames it into place.
fs::path writesmall(const fs::path& out) {
  const std::string cmd =
      std::string("\"") + ZEBOR_BINARY_DIR + "/zebor-mkdata\" --small --speech \"" + out.string() + "\" >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return out;
}

// What the small set is made from: zebor-mkdata and the content it reads
// (each file's name, size and time).
std::string toolstamp() {
  std::vector<fs::path> from = {fs::path(ZEBOR_BINARY_DIR) / "zebor-mkdata"};
  for (const char* dir : {"speech", "league"}) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(mkdata::mk_content_dir() / dir, ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    from.insert(from.end(), files.begin(), files.end());
  }
  std::string stamp;
  for (const fs::path& p : from) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    const auto time = fs::last_write_time(p, ec).time_since_epoch().count();
    stamp += p.filename().string() + " " + std::to_string(size) + " " + std::to_string(time) + "\n";
  }
  return stamp;
}

// Holds an exclusive lock on a file while it lives: the test processes that
// ctest runs side by side write the shared set one at a time.
struct FileLock {
  int fd;
  explicit FileLock(const fs::path& p) : fd(::open(p.c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~FileLock() {
    if (fd >= 0) ::close(fd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
};

const fs::path& smalldata() {
  static const fs::path data = [] {
    const fs::path root = fs::path(ZEBOR_BINARY_DIR) / "speech-small";
    std::error_code ec;
    fs::create_directories(root, ec);
    const FileLock lock(root / "lock");
    const fs::path stamp = root / "stamp";
    const std::string want = toolstamp();
    std::ifstream in(stamp);
    const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (have == want && fs::exists(root / "data")) return root / "data";
    const fs::path mine = root / "new";
    fs::remove_all(mine, ec);
    writesmall(mine);
    fs::remove_all(root / "data", ec);
    fs::rename(mine, root / "data", ec);
    std::ofstream(stamp, std::ios::trunc) << want;
    return root / "data";
  }();
  return data;
}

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
