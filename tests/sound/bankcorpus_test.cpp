// The fuzz corpus of the sound bank loader (fuzz/corpus/soundbank) is the
// bank writer's output: this test keeps the two equal. Run it with
// ZEBOR_WRITE_FUZZ_CORPUS=1 to write the files after a change to the writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_paths.h"
#include "mkdata/adpcm_encoder.h"
#include "mkdata/bank_writer.h"
#include "mkdata/testsignal.h"

namespace {

std::vector<std::pair<std::string, std::vector<uint8_t>>> corpus() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  const std::vector<int16_t> tone = mkdata::mk_sine(300, 30, 8000);

  // A "PATl" patch of two zones (plain and looped XA) and a "PT" patch of
  // IMA data in the block, with every table.
  {
    std::vector<uint8_t> data;
    mkdata::PatlSpec patl;
    mkdata::PatlZoneSpec low;
    low.keyhigh = 59;
    low.sample = mkdata::mk_plain_sample(tone, 1, 22050);
    low.volumecurve = std::vector<int8_t>(128, 100);
    low.envelope = {{5, 100}, {-1, 60}};
    mkdata::PatlZoneSpec high;
    high.keylow = 60;
    high.sample = mkdata::mk_plain_sample(tone, 1, 11025);
    mkdata::XaEncoderState xa;
    high.sample.data = mkdata::mk_xa_encode(tone, 1, xa);
    high.sample.codec = 7;
    high.sample.loopstart = 56;
    high.sample.loopend = 250;
    patl.zones = {low, high};
    mkdata::PtSpec pt;
    mkdata::PtZoneSpec z;
    z.tags = {{12, 40}, {13, 10}, {36, 20}, {37, 2}};
    z.sample = mkdata::mk_plain_sample(tone, 1, 44100);
    mkdata::ImaEncoderState ima;
    z.sample.data = mkdata::mk_ima_encode(tone, 1, ima);
    z.sample.codec = 2;
    z.pantable = std::vector<int8_t>(128, 64);
    z.tremolo = std::vector<int8_t>(16, 100);
    z.vibrato = std::vector<int8_t>(8, 70);
    z.envelope = std::vector<mkdata::Segment>{{20, 127}, {30, 0}};
    pt.zones = {z};
    files.emplace_back("patl_and_pt.bnk",
                       mkdata::mk_bank({mkdata::mk_patl(patl, data), mkdata::mk_pt(pt, data)}, data, true));
  }
  // Two "PT" zones on one key with inline stereo XA and plain data.
  {
    std::vector<uint8_t> data;
    mkdata::PtSpec pt;
    mkdata::PtZoneSpec a;
    const auto stereo = mkdata::mk_stereo(tone, mkdata::mk_noise(300, 4, 3000));
    a.sample = mkdata::mk_plain_sample(stereo, 2, 22050);
    mkdata::XaEncoderState xa;
    a.sample.data = mkdata::mk_xa_encode(stereo, 2, xa);
    a.sample.codec = 7;
    a.inlinedata = true;
    mkdata::PtZoneSpec b;
    b.sample = mkdata::mk_plain_sample(tone, 1, 22050);
    b.inlinedata = true;
    b.placement = 1;
    pt.zones = {a, b};
    files.emplace_back("pt_group_inline.bnk", mkdata::mk_bank({mkdata::BuiltPatch{}, mkdata::mk_pt(pt, data)}, data, true));
  }
  // A bank without patches.
  files.emplace_back("empty.bnk", mkdata::mk_bank({mkdata::BuiltPatch{}, mkdata::BuiltPatch{}}, {}, true));
  return files;
}

TEST(SoundBankCorpus, FilesAreTheWritersOutput) {
  const std::filesystem::path dir = std::filesystem::path(ZEBOR_SOURCE_DIR) / "fuzz" / "corpus" / "soundbank";
  const bool write = std::getenv("ZEBOR_WRITE_FUZZ_CORPUS") != nullptr;
  if (write) std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : corpus()) {
    SCOPED_TRACE(name);
    if (write) {
      std::ofstream out(dir / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good());
    }
    std::ifstream in(dir / name, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
  }
}

}  // namespace
