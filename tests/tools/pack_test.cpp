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
  // A long run of zeros, so that the run packing too has something to shrink: each packing but
  // none must end up smaller than the data.
  b.insert(b.end(), 500, 0);
  return b;
}

TEST(MkPack, EveryPackingLoadsBack) {
  const std::vector<uint8_t> data = sample();
  for (const char* name : {"none", "skwosh", "huff", "huffdelta", "huffdelta2", "pair", "run"}) {
    mkdata::MkPack pack{};
    ASSERT_TRUE(mkdata::mk_pack_from_name(name, pack)) << name;
    for (bool trailer : {false, true}) {
      const std::vector<uint8_t> file = mkdata::mk_pack(data, pack, trailer);
      std::vector<uint8_t> out;
      if (pack == mkdata::MkPack::none) {
        EXPECT_EQ(packedsize(file), 0);
        out = file;
      } else {
        const int32_t n = packedsize(file);
        // Stops here on zero or less, since a negative size cast to size_t would ask resize for a
        // huge buffer.
        ASSERT_GT(n, 0) << name;
        out.resize(static_cast<size_t>(n));
        EXPECT_EQ(unpack(file, out), n) << name;
        EXPECT_LT(file.size(), data.size()) << name;
      }
      // The trailer is on the unpacked bytes, as the loaders check it.
      EXPECT_EQ(crcfpresentbytes(out), trailer ? 1 : 0) << name;
      // Expected to be 1 without a trailer as well, so only the presence check above tells the two
      // cases apart.
      EXPECT_EQ(crcfvalidbytes(out), 1) << name;
      // Keeps the end of the range below from falling before its beginning.
      ASSERT_GE(out.size(), trailer ? CRCFSIZE : 0) << name;
      const std::vector<uint8_t> body(out.begin(), out.end() - (trailer ? static_cast<long>(CRCFSIZE) : 0));
      EXPECT_EQ(body, data) << name;
    }
  }
  mkdata::MkPack pack{};
  EXPECT_FALSE(mkdata::mk_pack_from_name("zip", pack));
}

}  // namespace
