// The data set's sound banks and crowd definition, synthesized from the
// recipes of content/sound/: they load through the game's own loaders,
// carry what the game plays, loop without clicks and come out the same on
// every run; a minute of match audio over them is never silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "test_paths.h"
#include "audiolayer_fixture.h"
#include "mkdata/sound_writer.h"
#include "shell/rfload.h"
#include "sound/banks.h"

namespace {

namespace fs = std::filesystem;

// Opened in binary so the text reaches the parser byte for byte. A file that cannot be opened
// yields an empty string here rather than a failure, so the trouble only shows in whatever the
// caller checks.
std::string readcontent(const char* name) {
  std::ifstream f(fs::path(ZEBOR_SOURCE_DIR) / "content" / "sound" / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Both parses fill the same vector, and the loop count further down takes in sounds of both files,
// so the second call has to add to what the first one left. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::vector<mkdata::SoundRecipe> contentrecipes() {
  std::vector<mkdata::SoundRecipe> r;
  std::string error;
  EXPECT_TRUE(mkdata::mk_sound_parse(readcontent("effects.txt"), &r, &error)) << error;
  EXPECT_TRUE(mkdata::mk_sound_parse(readcontent("crowd.txt"), &r, &error, "sound")) << error;
  return r;
}

// The sound files of the content, made once per test program.
const std::vector<mkdata::SoundFile>& contentfiles() {
  // Synthesis runs once, in whichever test asks first, so a failure is reported in that test
  // alone; later tests get whatever the vector then held.
  static const std::vector<mkdata::SoundFile> files = [] {
    std::vector<mkdata::SoundFile> out;
    std::string error;
    EXPECT_TRUE(mkdata::mk_sound_files(contentrecipes(), readcontent("crowd.txt"), &out, &error)) << error;
    return out;
  }();
  return files;
}

// An installed data set holding the sound files.
const fs::path& contentdata() {
  // Declared before the path below so that it exists when that initializer runs, and static so
  // that the directory object lives as long as the path the tests share.
  static testutil::TempDir dir;
  static const fs::path out = [] {
    const fs::path p = dir.path() / "data";
    const mkdata::MkContext ctx = mkdata::mk_context(p);
    EXPECT_TRUE(mkdata::write_tree(ctx));
    for (const mkdata::SoundFile& f : contentfiles())
      EXPECT_TRUE(mkdata::mk_write_file(mkdata::mk_dir_path(ctx, 14) / f.name, f.bytes));
    return p;
  }();
  return out;
}

// Runs the game's audio start-up over the generated data set. Each test gets a fresh AUDInit and
// its own bank handles, while the files on disk are shared between the tests, which must leave
// them unchanged.
class SoundContent : public sndtest::AudioLayer {
 protected:
  void SetUp() override {
    AudioLayer::SetUp();
    const fs::path& data = contentdata();
    shelltest::point_settings_at(data / "game", data / "cd", 1);
    gSettings.sound_volume = 100;
    gSettings.crowd_volume = 80;
    // Speech and organ are turned down to 0 so that the levels measured below come from the
    // effects and the crowd.
    gSettings.rink_speech_volume = 0;
    gSettings.organ_volume = 0;
    gSettings.audio_quality = 2;
    // Comes after the paths and settings above, so that start-up already sees them. ASSERT ends
    // SetUp here, and the test body is then skipped.
    ASSERT_EQ(AUDInit(-1), 0);
  }
  // The row's file registered as a bank: its handle, -1 when it does not.
  int32_t loadrow(int32_t row) {
    void* image = RFLoadById(row, 0);
    if (image == nullptr) return -1;
    // Recorded before the registration is tried, so that a block whose bank is refused is still
    // freed in TearDown.
    images.push_back(image);
    int32_t handle = -1;
    if (sndregisterbankself(&handle, image, static_cast<size_t>(blocksize(image))) != 8) return -1;
    return handle;
  }
  void TearDown() override {
    // Goes through the slots instead of a list of handles, so banks a test never saw the handle of
    // are released too, and slots a test has already emptied are released again. Banks go before
    // the blocks they were registered from, so none outlasts its memory.
    for (int32_t h = 0; h < kBankSlots; ++h) sndreleasebank(h);
    for (void* i : images) freeblock(i);
    AudioLayer::TearDown();
  }
  std::vector<void*> images;
};

bool hassound(int32_t handle, int32_t n) { return sndbankpatch(handle, n).image != nullptr; }

// One expected bank: its file row, the sound numbers that must be there, and whether each also
// needs a rear copy 64 numbers higher.
struct RowSounds {
  int32_t row;
  std::vector<int32_t> sounds;
  bool rear;
};

TEST_F(SoundContent, EveryBankLoadsWithTheSoundsTheGamePlays) {
  // The gaps, such as 5, 6 and 10, are numbers this test does not ask for. The highest, 53, has
  // its rear copy at 117, still within 0..127.
  const std::vector<int32_t> core = {0,  1,  2,  3,  4,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17,
                                     18, 19, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                     36, 37, 39, 41, 42, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53};
  const std::vector<int32_t> variants = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<int32_t> front = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // These 15 rows and the 16 added by the two loops below make 31, the number of banks the writer
  // is expected to produce. A new bank needs an entry here as well as a new file count.
  std::vector<RowSounds> rows = {{126, core, true},         {141, core, true},         {127, variants, true},
                                 {128, variants, true},     {129, variants, true},     {142, variants, true},
                                 {143, variants, true},     {144, variants, true},     {130, {1, 2, 3, 4, 5}, true},
                                 {131, {0}, false},         {146, front, false},       {147, front, false},
                                 {148, front, false},       {117, {0, 1, 2, 3, 4, 5, 6, 7}, false},
                                 {132, {0, 1, 2, 3, 4, 5, 6, 7}, false}};
  // The two kinds alternate, but the parity swaps between the groups: in 118 to 125 the even rows
  // hold the four sounds, in 133 to 140 the odd ones do.
  for (int32_t row : {118, 120, 122, 124, 133, 135, 137, 139}) rows.push_back({row, {7, 8, 10, 12}, false});
  for (int32_t row : {119, 121, 123, 125, 134, 136, 138, 140}) rows.push_back({row, {0, 1}, false});
  for (const RowSounds& r : rows) {
    const int32_t h = loadrow(r.row);
    // A bank that does not load ends the test, since its handle is of no use; missing sounds are
    // only EXPECTed, so one run lists them all.
    ASSERT_GE(h, 0) << "row " << r.row;
    for (int32_t n : r.sounds) {
      EXPECT_TRUE(hassound(h, n)) << "row " << r.row << " sound " << n;
      if (r.rear) {
        EXPECT_TRUE(hassound(h, n + 64)) << "row " << r.row << " rear copy of " << n;
      }
    }
    // Frees the slot before the next row, so the test does not need as many slots as there are
    // rows. The file's block stays until TearDown.
    sndreleasebank(h);
  }
}

TEST_F(SoundContent, TheCrowdDefinitionBindsToTheCrowdBankAndPlays) {
  ASSERT_EQ(AUDCrowdInit(80, 256, 0), 0) << "PCCROWDD (row 116, named with a trailing dot) and the crowd bank";
  const CrowdView v = sndcrowdview();
  EXPECT_EQ(v.state, kCrowdPlaying);
  EXPECT_EQ(v.layercount, 8);
  for (int32_t l = 0; l < 8; ++l) EXPECT_GE(v.layer[static_cast<size_t>(l)], 0) << "layer " << l;
  for (int32_t e = 0; e < 16; ++e) EXPECT_EQ(AUDCrowdEvent(e), 0) << "event " << e;
  // Set before the second AUDCrowdInit so that this one loads the other bank; the first crowd is
  // shut down in between. SetUp puts the quality back to 2 for the next test.
  gSettings.audio_quality = 1;
  AUDCrowdShutdown();
  ASSERT_EQ(AUDCrowdInit(80, 256, 0), 0) << "the low-quality crowd bank";
}

// A loop's last sample runs on into its first no more steeply than the
// loop moves anywhere inside: the loop point does not click.
TEST(SoundRecipes, LoopsRunSeamlesslyFromTheirEndToTheirStart) {
  int32_t loops = 0;
  for (const mkdata::SoundRecipe& r : contentrecipes()) {
    if (r.envelope != mkdata::SoundEnvelope::loop) continue;
    ++loops;
    for (const int32_t rate : {22050, 11025}) {
      const std::vector<int16_t> s = mkdata::mk_sound_render(r, rate);
      // Also guards front() and back() below, which must not be called on an empty vector.
      ASSERT_GT(s.size(), 100u);
      int32_t inside = 0;
      // The int16_t operands are promoted to int, so even a step of 65535 does not overflow.
      for (size_t i = 1; i < s.size(); ++i) inside = std::max(inside, std::abs(s[i] - s[i - 1]));
      const int32_t wrap = std::abs(s.front() - s.back());
      EXPECT_LE(wrap, inside) << r.name << " at " << rate;
      // Without this a silent loop would pass, its wrap of 0 being no more than its largest step
      // of 0.
      EXPECT_GT(inside, 500) << r.name << " is not silent";
    }
  }
  // Catches recipes that went missing: with no loops at all the checks above would never run.
  EXPECT_EQ(loops, 10) << "eight crowd loops and the two menu hums";
}

// Both syntheses happen in one process, so state left over from the first, such as a generator
// that is not seeded again, would show as a difference.
TEST(SoundRecipes, TheWriterGivesTheSameBytesOnEveryRun) {
  std::vector<mkdata::SoundFile> again;
  std::string error;
  ASSERT_TRUE(mkdata::mk_sound_files(contentrecipes(), readcontent("crowd.txt"), &again, &error)) << error;
  const std::vector<mkdata::SoundFile>& first = contentfiles();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].name, first[i].name);
    // Compared inside EXPECT_TRUE so that a failure prints the file's name and not two whole byte
    // vectors.
    EXPECT_TRUE(again[i].bytes == first[i].bytes) << first[i].name;
  }
  EXPECT_EQ(first.size(), 32u) << "31 banks and the crowd definition";
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The error is the complete message, compared exactly.
struct BadRecipe {
  const char* name;
  const char* text;
  const char* error;
};

class RecipeErrors : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(RecipeErrors, AreReportedWithTheirLine) {
  std::vector<mkdata::SoundRecipe> out;
  std::string error;
  std::vector<mkdata::SoundFile> files;
  const bool read = mkdata::mk_sound_parse(GetParam().text, &out, &error);
  // Some mistakes are found by the parser, others may only surface when the files are made. The &&
  // keeps the second step from running after a failed parse, so the first message stands.
  const bool made = read && mkdata::mk_sound_files(out, "", &files, &error);
  EXPECT_FALSE(made);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_TRUE(files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecipeErrors,
    ::testing::Values(
        BadRecipe{"short_line", "\nfxcore 1 tap modal perc 100 100", "line 2: a sound takes bank, number, name, generator, envelope, pitch, length, seed"},
        BadRecipe{"generator", "fxcore 1 tap hum perc 100 100 1", "line 1: unknown generator hum"},
        BadRecipe{"envelope", "fxcore 1 tap tone bang 100 100 1", "line 1: unknown envelope bang"},
        BadRecipe{"number", "fxcore 128 tap tone perc 100 100 1", "line 1: sound number 128 is not 0..127"},
        BadRecipe{"pitch", "fxcore 1 tap tone perc 0 100 1", "line 1: pitch 0 is not 1..20000 Hz"},
        BadRecipe{"length", "fxcore 1 tap tone perc 100 99999 1", "line 1: length 99999 is not 5..20000 ms"},
        BadRecipe{"option", "fxcore 1 tap tone perc 100 100 1 loud=3", "line 1: unknown option loud"},
        BadRecipe{"option_value", "fxcore 1 tap tone perc 100 100 1 level=x", "line 1: level takes a number 0..100000"},
        BadRecipe{"vowels", "fxcore 1 tap vowel perc 100 100 1 vowels=xy", "line 1: vowels takes letters of a e i o u"},
        BadRecipe{"bank", "nobank 1 tap tone perc 100 100 1", "line 1: unknown bank nobank"},
        BadRecipe{"twice", "front 1 a tone perc 100 100 1\nfront 1 b tone perc 100 100 1",
                  "line 2: sound 1 of bank front given twice"},
        BadRecipe{"rear_room", "fxcore 64 a tone perc 100 100 1",
                  "line 1: a positioned sound is numbered below 64 (its rear copy is 64 on)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A minute of match audio over the generated banks: the crowd never falls
// silent, and a big reaction makes it louder than it was just before.
TEST_F(SoundContent, AMinuteOfMatchAudioIsNeverSilentAndCheersAreLouder) {
  // SetUp has already started the audio; it is shut down so that AUDGameStart has to bring it up
  // by itself.
  AUDShutdown();
  AUDGameStart();
  ASSERT_TRUE(AUDIsReady(2));
  const size_t second = 22050 * 4;  // bytes of a second of 16-bit stereo at 22050 Hz
  // The byte offsets below are only right at this rate, so another one ends the test.
  ASSERT_EQ(plat::audio_open_rate(), 22050);
  // The capture may already hold earlier output, so the windows are counted from here.
  const size_t start = plat::audio_captured().size();
  double before = 0, after = 0;
  for (int32_t s = 0; s < 60; ++s) {
    if (s == 30) {
      // Taken before the reaction is triggered: at s = 30 the last two seconds captured are 28 and
      // 29.
      before = rms(plat::audio_captured().size() - 2 * second).first;
      CRWDReact(11);
    }
    // A few effects of play, as a match makes them.
    if (s % 5 == 0) AUDSFXPlayAux(2, 100, 0, 0, 200.0f, 1500.0f);
    if (s % 7 == 0) AUDSFXPlayAux(40, 100, 0, 0, 0.0f, 0.0f);
    // The ten rounds have to add up to one captured second, because window s is looked up at start
    // + s * second.
    for (int32_t t = 0; t < 10; ++t) {
      run(10);
      AUDService();
    }
    const auto [l, r] = rms(start + s * second, start + (s + 1) * second);
    EXPECT_GT(l + r, 400.0) << "second " << s;
    // Seconds 30 and 31, the two that follow the reaction. Only the left side is compared, as in
    // the level before.
    if (s == 31) after = rms(plat::audio_captured().size() - 2 * second).first;
  }
  EXPECT_GT(after, before * 1.2) << "before " << before << " after " << after;
  AUDGameStop();
}

}  // namespace
