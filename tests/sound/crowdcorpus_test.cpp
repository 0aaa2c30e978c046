// The fuzz corpus of crowd definitions (fuzz/corpus/crowddefinition) is the
// writers' output: a definition's size, the definition and a small crowd
// bank. This test keeps the files equal to it; run it with
// ZEBOR_WRITE_FUZZ_CORPUS=1 to write them after a change to a writer.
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
#include "mkdata/bank_writer.h"
#include "mkdata/crowd_writer.h"
#include "mkdata/testsignal.h"

namespace {

std::vector<uint8_t> crowdbank() {
  std::vector<uint8_t> data;
  std::vector<mkdata::BuiltPatch> patches;
  for (int32_t i = 0; i < 3; ++i) {
    mkdata::PatlSpec spec;
    mkdata::PatlZoneSpec z;
    z.sample = mkdata::mk_plain_sample(mkdata::mk_sine(200, 20 + i, 5000), 1, 22050);
    if (i < 2) {
      z.sample.loopstart = 0;
      z.sample.loopend = z.sample.length - 1;
    }
    z.bendrange = 2;
    spec.zones.push_back(z);
    patches.push_back(mkdata::mk_patl(spec, data));
  }
  return mkdata::mk_bank(patches, data, true);
}

std::vector<uint8_t> input(const std::vector<uint8_t>& definition, const std::vector<uint8_t>& bank) {
  std::vector<uint8_t> out(4);
  const uint32_t n = static_cast<uint32_t>(definition.size());
  std::memcpy(out.data(), &n, 4);
  out.insert(out.end(), definition.begin(), definition.end());
  out.insert(out.end(), bank.begin(), bank.end());
  return out;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> corpus() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  const std::vector<uint8_t> bank = crowdbank();
  mkdata::CrowdDescription s;
  s.baseweight = 30;
  s.lowlevel = 60;
  s.lowspread = 20;
  s.highlevel = 300;
  s.highspread = 40;
  s.risetime = 12;
  s.risespread = 4;
  s.falltime = 9;
  s.fallspread = 3;
  s.layers.resize(2);
  s.layers[0] = {0, {{0, 20}, {511, 127}}, {{0, 60}, {511, 80}}};
  s.layers[1] = {1, {{0, 127}, {300, 10}}, {}};
  s.events.resize(3);
  s.events[0] = {true, -1, 120, 400, 20 << 16, 65536};
  s.events[2] = {true, 2, 300, 500, 40 << 16, 200000};
  files.emplace_back("two_layers.bin", input(mkdata::mk_crowd(s), bank));
  // Events that carry the level far past the tables, with attack steps of
  // 0 and below.
  mkdata::CrowdDescription wild = s;
  wild.baseweight = 0;
  wild.events[0] = {true, 2, 32767, 32767, 0, -5};
  wild.events[2] = {true, -1, -32768, 32767, -65536, 0};
  files.emplace_back("past_the_tables.bin", input(mkdata::mk_crowd(wild), bank));
  // A layer whose table lies one byte past the definition's end.
  std::vector<uint8_t> cut = mkdata::mk_crowd(s);
  cut.pop_back();
  files.emplace_back("table_cut_short.bin", input(cut, bank));
  return files;
}

TEST(CrowdCorpus, FilesAreTheWritersOutput) {
  const std::filesystem::path dir = std::filesystem::path(ZEBOR_SOURCE_DIR) / "fuzz" / "corpus" / "crowddefinition";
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
