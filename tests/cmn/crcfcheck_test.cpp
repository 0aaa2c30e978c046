/*
 * Puts byte strings through crcfcheck: tests build them in a vector, copy them into a
 * memory-manager node and look at what comes back. The node returns with its trailer removed,
 * returns unchanged, or is released and replaced by null. The fixture starts the memory manager
 * before each test and clears the post-load hook after it, because both are global. A node that
 * survives the check belongs to the test, which frees it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/crc.h"
#include "cmn/memory.h"
#include "cmn/wholefile.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CrcfCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(initmemman(64, 1 << 20, 0), 0); }
  void TearDown() override {
    setpostloadhook(nullptr);
    restorememman();
  }
  static MemBlock* block(const Bytes& b) {
    MemBlock* n = allocblocknode("TRAILER.DAT", static_cast<int32_t>(b.size()), MEM_RAM);
    if (n && !b.empty()) std::memcpy(blockaddress(n), b.data(), b.size());
    return n;
  }
  static Bytes content(const MemBlock* n) {
    const auto* p = static_cast<const uint8_t*>(blockaddress(n));
    return Bytes(p, p + blocknodesize(n));
  }
};

TEST_F(CrcfCheck, GoodTrailerIsStripped) {
  Bytes body{'f', 'a', 'c', 'e', '-', 'o', 'f', 'f'};
  Bytes file = body;
  crcfappend(file);
  MemBlock* n = block(file);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(crcfpresent(n), 1);
  EXPECT_EQ(crcfvalid(n), 1);
  EXPECT_EQ(crcfcheck(n, "TRAILER.DAT", MEM_RAM, 1), n);
  EXPECT_EQ(content(n), body);
  freeblocknode(n);
}

TEST_F(CrcfCheck, WrongCrcFreesTheBlock) {
  Bytes file{'i', 'c', 'i', 'n', 'g'};
  crcfappend(file);
  // Changing a body byte after the trailer was added leaves the trailer in place but makes its CRC
  // disagree.
  file[0] = 'I';
  MemBlock* n = block(file);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(crcfvalid(n), 0);
  // Counted while the block still exists, so one more free node afterwards proves the check
  // released it. The test must not free n again.
  const int32_t freebefore = memfreenodes();
  EXPECT_EQ(crcfcheck(n, "TRAILER.DAT", MEM_RAM, 1), nullptr);
  EXPECT_EQ(memfreenodes(), freebefore + 1);
  EXPECT_EQ(findblockbyname("TRAILER.DAT", MEM_RAM), nullptr);
}

TEST_F(CrcfCheck, ShortAndPlainBlocksPassUnchanged) {
  // Starts with the mark yet is too short for a whole trailer, so it counts as plain data.
  const Bytes eleven{'C', 'R', 'C', 'F', 0, 0, 0, 0xC5, 0xFB, 0, 0};
  MemBlock* n = block(eleven);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(crcfpresent(n), 0);
  EXPECT_EQ(crcfcheck(n, "TRAILER.DAT", MEM_RAM, 1), n);
  EXPECT_EQ(content(n), eleven);
  freeblocknode(n);
  Bytes twelve;
  crcfappend(twelve);  // a trailer over nothing: an empty block
  n = block(twelve);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(crcfcheck(n, "TRAILER.DAT", MEM_RAM, 1), n);
  EXPECT_EQ(blocknodesize(n), 0);
  freeblocknode(n);
  EXPECT_EQ(crcfcheck(nullptr, "TRAILER.DAT", MEM_RAM, 1), nullptr);
}

TEST_F(CrcfCheck, HookInstallAndReset) {
  EXPECT_EQ(getpostloadhook(), &postloadnone);
  installcrcfcheck();
  EXPECT_EQ(getpostloadhook(), &crcfcheck);
  setpostloadhook(nullptr);
  EXPECT_EQ(getpostloadhook(), &postloadnone);
}

}  // namespace
