// The spoken phrases of the data set: the phrase file, espeak-ng's output
// through the speech encoder and back (where espeak-ng is installed), and a
// phrase bank played through the game's banks and mixer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "mkdata/bank_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/speech_encoder.h"
#include "mkdata/speech_writer.h"
#include "mkdata/testsignal.h"
#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/speech.h"

namespace {

TEST(SpeechPhrases, LinesAreLanguageVoiceAndText) {
  std::vector<mkdata::Phrase> p;
  ASSERT_TRUE(mkdata::mk_parse_phrases("# a comment\n\nen|en|Hello there.\nfi|fi|Hei|sinä\n", &p));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].language, "en");
  EXPECT_EQ(p[0].voice, "en");
  EXPECT_EQ(p[0].text, "Hello there.");
  EXPECT_EQ(p[1].text, "Hei|sinä");  // only the first two bars divide
  for (const char* bad : {"en|Hello", "|en|Hello", "en||Hello", "en|en|"}) {
    std::vector<mkdata::Phrase> q;
    EXPECT_FALSE(mkdata::mk_parse_phrases(bad, &q)) << bad;
  }
  EXPECT_EQ(mkdata::mk_phrase_bank_name("sv"), "PHRASES.BNK");
  EXPECT_EQ(mkdata::mk_phrase_bank_name("xx"), "");
}

TEST(SpeechPhrases, TheContentHasPhrasesInEveryLanguage) {
  std::ifstream in(std::string(ZEBOR_SOURCE_DIR) + "/content/speech/phrases.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<mkdata::Phrase> p;
  ASSERT_TRUE(mkdata::mk_parse_phrases(text.str(), &p));
  std::map<std::string, int32_t> count;
  for (const mkdata::Phrase& ph : p) ++count[ph.language];
  for (const char* language : {"en", "sv", "de", "fi"}) EXPECT_GE(count[language], 2) << language;
  EXPECT_EQ(count.size(), 4u);
}

#define SKIP_WITHOUT_ESPEAK()                                                                   \
  if (!mkdata::mk_espeak_available()) {                                                         \
    GTEST_SKIP() << "espeak-ng is not installed (scripts/setup.sh installs espeak-ng and "      \
                    "libespeak-ng-dev): the espeak round trip is not run";                      \
  }

double energy(const std::vector<float>& v) {
  double e = 0;
  for (float x : v) e += static_cast<double>(x) * x;
  return e;
}

// The library carries a little state from one utterance to the next (the
// same text said again comes out a few samples longer or shorter), so the
// data set is the same on every run because zebor-mkdata says the same
// phrases in the same order from a freshly started library.
TEST(SpeechEspeak, SpeaksTheSameTextAlike) {
  SKIP_WITHOUT_ESPEAK();
  std::vector<int16_t> a, b;
  ASSERT_TRUE(mkdata::mk_espeak_say("Two minutes for tripping.", "en", &a));
  ASSERT_TRUE(mkdata::mk_espeak_say("Two minutes for tripping.", "en", &b));
  EXPECT_NEAR(static_cast<double>(a.size()), static_cast<double>(b.size()), a.size() / 500.0);
  EXPECT_GT(a.size(), 22050u / 2);
  std::vector<int16_t> c;
  EXPECT_FALSE(mkdata::mk_espeak_say("Hello", "no-such-voice-zz", &c));
  EXPECT_TRUE(c.empty());
}

// espeak-ng's speech through the encoder and the game's decoder: energy
// within 2 dB, and the short-time envelope follows: in at least 90% of the
// 20 ms blocks that hold 1/100 of the mean energy or more, the decoded
// block's energy is within 6 dB of the input's.
TEST(SpeechEspeak, RoundTripFollowsTheVoice) {
  SKIP_WITHOUT_ESPEAK();
  for (const auto& [text, voice] : {std::pair{"He shoots, he scores!", "en"}, std::pair{"Tervetuloa areenalle.", "fi"}}) {
    std::vector<int16_t> in;
    ASSERT_TRUE(mkdata::mk_espeak_say(text, voice, &in));
    const std::vector<uint8_t> bytes = mkdata::mk_speech_bytes(mkdata::mk_speech_encode(in));
    struct Area {
      alignas(16) std::array<std::byte, kSpeechArea> bytes{};
    };
    auto area = std::make_unique<Area>();
    const SpeechSource source{bytes.data(), static_cast<int32_t>(bytes.size())};
    DecodeReadFn read = nullptr;
    DecodePositionFn position = nullptr;
    const auto length = static_cast<int32_t>(in.size());
    spchoncef(area->bytes.data(), &source, length, 0, 0, &read, &position);
    std::vector<float> out(in.size() + 256);
    for (int32_t at = 0; at < length; at += 256) {
      void* buffer = out.data() + at;
      ASSERT_EQ(read(area->bytes.data(), 256, &buffer), 0);
    }
    out.resize(in.size());
    const std::vector<float> fin(in.begin(), in.end());
    const double db = 10 * std::log10(energy(out) / energy(fin));
    EXPECT_LT(std::fabs(db), 2.0) << text << ": " << db << " dB";
    constexpr size_t kBlock = 441;
    const double mean = energy(fin) / static_cast<double>(fin.size()) * kBlock;
    int32_t blocks = 0, near = 0;
    for (size_t at = 0; at + kBlock <= fin.size(); at += kBlock) {
      const std::vector<float> bi(fin.begin() + static_cast<ptrdiff_t>(at), fin.begin() + static_cast<ptrdiff_t>(at + kBlock));
      const std::vector<float> bo(out.begin() + static_cast<ptrdiff_t>(at), out.begin() + static_cast<ptrdiff_t>(at + kBlock));
      if (energy(bi) < mean / 100) continue;
      ++blocks;
      if (std::fabs(10 * std::log10(energy(bo) / energy(bi))) < 6.0) ++near;
    }
    EXPECT_GT(blocks, 10);
    EXPECT_GE(near * 10, blocks * 9) << text << ": " << near << " of " << blocks;
    // Compression: well under the 2 bytes a sample of plain 16-bit.
    EXPECT_LT(bytes.size(), in.size());
  }
}

// A bank of two speech patches registered and played like any bank: each
// voice's channel decodes its speech from a shared speech area.
void playsthroughthegame(std::vector<uint8_t> bank) {
  ASSERT_FALSE(bank.empty());
  sndresetvoices();
  sndresetbanks();
  ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
  sndsetopen(true);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, bank.data(), bank.size()), 8);
  std::vector<int32_t> voices;
  for (int32_t patch = 0; patch < 2; ++patch) {
    EffectParams p;
    sndinitfxparams(&p);
    p.bank = static_cast<uint8_t>(handle);
    p.patch = patch;
    voices.push_back(sndplayfx(&p));
    ASSERT_GE(voices.back(), 0) << patch;
    // No device is open: the channel plays at the sample's own rate.
    lockaudio();
    sndchannelsetrate(sndvoiceindex(voices.back()), 0x10000);
    unlockaudio();
  }
  std::vector<int16_t> device(2 * 4096);
  sndmixcallback(device.data(), 4096);
  int32_t peak = 0;
  for (int16_t v : device) peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
  EXPECT_GT(peak, 500);
  EXPECT_GT(sndgetpos(voices[0]), 4000);
  sndresetbanks();
  sndresetvoices();
  sndresetdriver();
}

TEST(SpeechEspeak, APhraseBankPlaysThroughTheGame) {
  SKIP_WITHOUT_ESPEAK();
  const std::vector<mkdata::Phrase> phrases = {{"de", "de", "Tor!"}, {"de", "de", "Zwei Minuten."}};
  playsthroughthegame(mkdata::mk_phrase_bank(phrases, "de"));
}

// The same path without espeak-ng: two generated buzzes as "PT" speech
// patches, one with its data inline and one in the bank's data block.
TEST(SpeechBank, GeneratedSpeechPatchesPlayThroughTheGame) {
  std::vector<mkdata::BuiltPatch> patches;
  std::vector<uint8_t> datablock;
  for (int32_t k = 0; k < 2; ++k) {
    std::vector<int16_t> buzz = mkdata::mk_square(9000, 120 + 40 * k, 8000);
    mkdata::PtZoneSpec zone;
    zone.sample = mkdata::mk_speech_sample(buzz);
    zone.inlinedata = k == 0;
    mkdata::PtSpec spec;
    spec.zones.push_back(zone);
    patches.push_back(mkdata::mk_pt(spec, datablock));
  }
  playsthroughthegame(mkdata::mk_bank(patches, datablock, true));
}

}  // namespace
