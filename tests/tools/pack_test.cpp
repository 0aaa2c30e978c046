// The generator's packing helper: every packing it offers comes back through
// the game's own trailer check and unpacker.
#include "mkdata/pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/crc.h"
#include "cmn/packed.h"

namespace {

std::vector<uint8_t> sample() {
  std::string t;
  for (int i = 0; i < 300; ++i) t += "roster slot " + std::to_string(i % 26) + " line " + std::to_string(i % 4) + "\n";
  std::vector<uint8_t> b(t.begin(), t.end());
  b.insert(b.end(), 500, 0);
  return b;
}

TEST(MkPack, EveryPackingLoadsBack) {
  const std::vector<uint8_t> data = sample();
  for (const char* name : {"none", "skwosh", "huff", "huffdelta", "huffdelta2", "pair", "run"}) {
    mkdata::MkPack pack{};
    ASSERT_TRUE(mkdata::mk_pack_from_name(name, pack)) << name;
    for (bool trailer : {false, true}) {
      const std::vector<uint8_t> stored = mkdata::mk_pack(data, pack, trailer);
      EXPECT_EQ(crcfpresentbytes(stored), trailer ? 1 : 0) << name;
      EXPECT_EQ(crcfvalidbytes(stored), 1) << name;
      ASSERT_GE(stored.size(), trailer ? CRCFSIZE : 0) << name;
      const std::vector<uint8_t> file(stored.begin(), stored.end() - (trailer ? static_cast<long>(CRCFSIZE) : 0));
      if (pack == mkdata::MkPack::none) {
        EXPECT_EQ(packedsize(file), 0);
        EXPECT_EQ(file, data);
        continue;
      }
      ASSERT_EQ(packedsize(file), static_cast<int32_t>(data.size())) << name;
      std::vector<uint8_t> out(data.size());
      EXPECT_EQ(unpack(file, out), static_cast<int32_t>(data.size())) << name;
      EXPECT_EQ(out, data) << name;
      EXPECT_LT(file.size(), data.size()) << name;
    }
  }
  mkdata::MkPack pack{};
  EXPECT_FALSE(mkdata::mk_pack_from_name("zip", pack));
}

}  // namespace
