#include "shell/memalloc.h"

#include <gtest/gtest.h>

#include "cmn/memory.h"

namespace {

TEST(MemAlloc, RegionChoiceBySize) {
  struct Case {
    int32_t size;
    uint32_t flags, want;
  };
  const Case cases[] = {
      {20000, 0x000, 0x300},  // waste 6
      {4096, 0x000, 0x000},   // a whole page counts a page of waste: 256
      {100, 0x000, 0x000},    // waste 10229
      {65536, 0x000, 0x300},  // waste 16
      {8192, 0x1200, 0x1200}, // waste 128: keeps region 2
      {40960, 0x1200, 0x1300},  // waste 25: region 3, bit 12 kept
      {0, 0x1234, 0x1234},
      {-5, 0x0200, 0x0200},
      {21000, 0x0F38, 0x0338},  // waste (4096 - 520) * 256 / 21000 = 43; other bits pass
      {20480, 0x0100, 0x0100},  // 5 pages: waste 4096 * 256 / 20480 = 51, not below
      {20481, 0x0100, 0x0100},  // one byte past a page: waste 4095 * 256 / 20481 = 51
      {24575, 0x0100, 0x0300},  // one byte short of six pages: waste 0
      {0x7FFFFFFF, 0x0000, 0x0300},
  };
  for (const Case& c : cases) EXPECT_EQ(MEMRegionFlags(c.size, c.flags), c.want) << c.size;
}

TEST(MemAlloc, AllocatesNamedBlocksInTheChosenRegion) {
  ASSERT_GT(initmemman(64, 524288, 0), 0);
  void* small = MEMAlloc("small", 100, 0);
  void* large = MEMAlloc("large", 65536, 0);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(blockflags(findblock(small)) & MEM_REGIONMASK, 0u);
  EXPECT_EQ(blockflags(findblock(large)) & MEM_REGIONMASK, MEM_VMM);
  EXPECT_EQ(std::string(blockname(findblock(large)), 5), "large");
  freeblock(small);
  freeblock(large);
  restorememman();
}

}  // namespace
