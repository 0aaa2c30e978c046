/*
 * Exercises the block allocator through allocation, movement, purging, caching, resizing, lookup
 * and guard checks. Most tests run on a small heap that the fixture creates and releases: region 0
 * serves ordinary blocks from the bottom and MEM_HIGH blocks from the top, and region 3 serves
 * MEM_VMM blocks. Expectations are exact addresses, rounded sizes, flags and free-node counts, so
 * a change in placement or rounding shows up at once. The heap is shared by the whole process, so
 * a test that sets it up without the fixture must release it itself.
 */
#include "cmn/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// 512 KB is the smallest arena that initmemman accepts; 16 bytes less is refused.
constexpr int32_t kSmallArena = 524288;

class Memory : public ::testing::Test {
 protected:
  // Of the 64 nodes, four go to the head and tail sentinels of regions 0 and 3, which leaves 60
  // for blocks.
  void SetUp() override { ASSERT_GT(initmemman(64, kSmallArena, 0), 0); }
  void TearDown() override { restorememman(); }

  static const MemRegion& ram() { return *memregion(0); }
  // The sentinels' data pointers mark the two ends of the region, so a block flush with the top
  // has data + size equal to this.
  static uint8_t* ram_top() { return ram().tail->data; }
  static uint8_t* ram_bottom() { return ram().head->data; }
};

// A name that fills the field has no terminator, so the length is capped at MEM_NAMELEN.
std::string name_of(const MemBlock* n) { return std::string(n->name, strnlen(n->name, MEM_NAMELEN)); }

// Byte i is seed + 7 * i modulo 256, so seed 3 gives 3, 10, 17. Since 7 is odd, the pattern
// repeats only after 256 bytes, and a copy shifted by less than that is noticed.
void fill(void* p, int32_t n, uint8_t seed) {
  auto* b = static_cast<uint8_t*>(p);
  for (int32_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
}

bool holds(const void* p, int32_t n, uint8_t seed) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (int32_t i = 0; i < n; ++i) {
    if (b[i] != static_cast<uint8_t>(seed + i * 7)) return false;
  }
  return true;
}

TEST_F(Memory, ArenaIsTheLimitAndRegionsExist) {
  EXPECT_NE(lowmemadr, nullptr);
  EXPECT_NE(memregion(0)->tail, nullptr);
  EXPECT_NE(memregion(3)->tail, nullptr);
  EXPECT_EQ(memregion(1)->tail, nullptr);
  EXPECT_EQ(std::string(ram().head->name, 12), "LOW MB_RAM  ");
  EXPECT_EQ(std::string(ram().tail->name, 12), "HIGH MB_RAM ");
  EXPECT_EQ(ram().tail->flags, MEM_SENTINEL | MEM_HIGH);
  EXPECT_EQ(memregion(3)->head->flags, MEM_VMM | MEM_SENTINEL);
  EXPECT_LE(ram_top(), lowmemadr + kSmallArena);
  // An arena below 512 KB is refused.
  EXPECT_EQ(initmemman(64, kSmallArena - 16, 0), 0);
  // The refused call leaves no usable heap behind, so even 16 bytes fail.
  EXPECT_EQ(allocblock("none", 16, 0), nullptr);
}

TEST_F(Memory, RegionsRoundAsSpecified) {
  struct Case {
    int32_t request;
    uint32_t flags;
    int32_t occupied;
  };
  // Region 0 rounds up to 16 bytes and region 3 to 4096, so 17 becomes 32 and 4097 becomes 8192. A
  // request for zero bytes occupies nothing.
  const Case cases[] = {
      {0, MEM_RAM, 0},      {1, MEM_RAM, 16},       {16, MEM_RAM, 16},      {17, MEM_RAM, 32},
      {100, MEM_RAM, 112},  {1, MEM_VMM, 4096},     {4096, MEM_VMM, 4096},  {4097, MEM_VMM, 8192},
      {5, MEM_RAM | MEM_HIGH, 16},
  };
  for (const auto& c : cases) {
    MemBlock* n = allocblocknode("round", c.request, c.flags);
    ASSERT_NE(n, nullptr) << c.request;
    EXPECT_EQ(n->size, c.occupied) << c.request << " flags " << c.flags;
    EXPECT_EQ(n->reqsize, c.request);
    EXPECT_EQ(n->flags, c.flags);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(n->data) % 16, 0u);
    // Freeing inside the loop gives each case the same empty heap.
    freeblocknode(n);
  }
}

TEST(MemoryBuffer, BufferRegionUsesGranules8And32) {
  // Static storage keeps 64 KB off the stack, and the 64-byte alignment lets the whole buffer be
  // used, so the call returns its full size.
  alignas(64) static uint8_t buffer[64 * 1024];
  ASSERT_EQ(initmemmanbuffer(32, buffer, sizeof buffer), static_cast<int32_t>(sizeof buffer));
  MemBlock* a = allocblocknode("a", 9, 0);
  // The flag selects the larger granule: the same 9 bytes take 32 here and 16 in block a.
  MemBlock* b = allocblocknode("b", 9, MEM_GRANULE2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->size, 16);
  EXPECT_EQ(b->size, 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 32, 0u);
  restorememman();
}

TEST_F(Memory, NamesDropThePathAndKeepTwelveCharacters) {
  // Both kinds of slash count as separators, even when mixed in one path.
  MemBlock* a = allocblocknode("C:\\GAME\\DATA/arena.viv", 10, 0);
  MemBlock* b = allocblocknode("ABCDEFGHIJKLMNOP", 10, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(name_of(a), "arena.viv");
  EXPECT_EQ(std::memcmp(b->name, "ABCDEFGHIJKL", 12), 0);
  EXPECT_EQ(findblockbyname("ABCDEFGHIJKLMNOP", MEM_RAM), b);
  // The lookup cuts its argument to twelve characters as well, so names that differ only after the
  // twelfth match the same block.
  EXPECT_EQ(findblockbyname("ABCDEFGHIJKLxyz", MEM_RAM), b);
  EXPECT_EQ(findblockbyname("dir/arena.viv", MEM_RAM), a);
  // The flags choose the region to search, and this block lives in region 0.
  EXPECT_EQ(findblockbyname("arena.viv", MEM_VMM), nullptr);
}

TEST_F(Memory, ZeroBytesSucceedsAndUsesANode) {
  int32_t nodes = memfreenodes();
  void* p = allocblock("empty", 0, 0);
  EXPECT_NE(p, nullptr);
  // Even an empty block costs a node, so the node pool can run out while memory is still free.
  EXPECT_EQ(memfreenodes(), nodes - 1);
}

TEST_F(Memory, FixedBlockAfterMovableMovesTheMovableBlockToTheTop) {
  MemBlock* m = allocblocknode("movable", 1000, MEM_MOVABLE);
  ASSERT_NE(m, nullptr);
  uint8_t* first = m->data;
  EXPECT_EQ(first, ram_bottom());
  fill(m->data, 1000, 3);
  // A fixed request first packs the movable blocks towards the top, so that fixed blocks gather at
  // the bottom. The node m stays valid, but its data pointer changes and must be read again.
  void* f = allocblock("fixed", 1000, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, first);  // the fixed block takes the lowest gap
  EXPECT_NE(m->data, first);
  EXPECT_EQ(m->data + m->size, ram_top());
  EXPECT_TRUE(holds(m->data, 1000, 3));
  // Another movable request does not pack: it takes the gap above the fixed block.
  MemBlock* m2 = allocblocknode("movable2", 64, MEM_MOVABLE);
  // The fixed block's 1000 bytes are rounded up to 1008, so the gap begins there.
  EXPECT_EQ(m2->data, static_cast<uint8_t*>(f) + 1008);
}

TEST_F(Memory, HighEndBlocksComeFromTheTop) {
  MemBlock* h = allocblocknode("high", 100, MEM_HIGH);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->data + h->size, ram_top());
  MemBlock* h2 = allocblocknode("high2", 32, MEM_HIGH);
  EXPECT_EQ(h2->data + h2->size, h->data);
  // Nodes are linked in address order: h2 lies below h and therefore comes before it.
  EXPECT_EQ(h2->next, h);
  // freeblocksabove stops at the first high-end block.
  void* a = allocblock("a", 16, 0);
  allocblock("b", 16, 0);
  allocblock("c", 16, 0);
  int32_t nodes = memfreenodes();
  freeblocksabove(a);
  // Only b and c are released; a itself stays.
  EXPECT_EQ(memfreenodes(), nodes + 2);
  EXPECT_NE(findblock(a), nullptr);
  EXPECT_NE(findblockbyname("high2", 0), nullptr);
}

TEST_F(Memory, FreeingTwiceIsRefused) {
  void* a = allocblock("a", 100, 0);
  MemBlock* b = allocblocknode("b", 100, 0);
  void* v = allocblock("v", 100, MEM_VMM);
  // The count rises by one for each real release, so a second free that returned the same node
  // again would show here.
  int32_t nodes = memfreenodes();
  freeblock(a);
  freeblock(a);
  EXPECT_EQ(memfreenodes(), nodes + 1);
  freeblocknode(b);
  freeblocknode(b);
  EXPECT_EQ(memfreenodes(), nodes + 2);
  freeblock(v);
  freeblock(v);
  EXPECT_EQ(memfreenodes(), nodes + 3);
  freeblock(nullptr);
  int32_t inner = 0;
  freeblock(&inner);  // not a block: nothing happens
  EXPECT_EQ(memfreenodes(), nodes + 3);
  // The pool is intact: every node can still be taken.
  int taken = 0;
  while (allocblock("n", 0, 0) != nullptr) ++taken;
  // The count was taken with three blocks live, so nodes + 3 is the whole pool of 60. Requests of
  // zero bytes use up nodes without running out of memory first.
  EXPECT_EQ(taken, nodes + 3);
}

TEST_F(Memory, RunningOutOfNodesFailsCleanly) {
  // Sixty blocks of 16 bytes need only 960 bytes, so the nodes run out long before the arena does.
  while (allocblock("n", 16, 0) != nullptr) {
  }
  EXPECT_EQ(memfreenodes(), 0);
  // All regions draw on one node pool, so a request to region 3 fails too.
  EXPECT_EQ(allocblock("more", 16, MEM_VMM), nullptr);
}

// Fills region 0 so that only purging makes room.
void fill_arena() {
  // memstatus gives the largest request that fits without purging, so one block of that size
  // leaves nothing. A failed ASSERT here returns only from this helper, not from the calling test.
  int32_t left = memstatus();
  ASSERT_GT(left, 0);
  ASSERT_NE(allocblock("filler", left, 0), nullptr);
  ASSERT_EQ(memstatus(), 0);
}

TEST_F(Memory, PurgeOrderIsPriorityThenAge) {
  // The low bits of the flags hold the priority, and MEM_PURGEABLE allows the block to be
  // discarded. The filler lacks that flag and stays.
  ASSERT_NE(allocblock("pri1", 100000, MEM_PURGEABLE | 1), nullptr);
  ASSERT_NE(allocblock("pri2", 100000, MEM_PURGEABLE | 2), nullptr);
  fill_arena();
  // A request of priority 2 may purge only priority 2 and above.
  EXPECT_NE(allocblock("need", 60000, 2), nullptr);
  EXPECT_EQ(findblockbyname("pri2", 0), nullptr);
  EXPECT_NE(findblockbyname("pri1", 0), nullptr);
  // Purging pri2 freed 100000 bytes and "need" took 60000, which leaves 40000. Another 60000 would
  // cost pri1, which a request of priority 2 may not purge.
  EXPECT_EQ(allocblock("need2", 60000, 2), nullptr);
  EXPECT_NE(findblockbyname("pri1", 0), nullptr);
  // Priority 0 may purge anything.
  EXPECT_NE(allocblock("need3", 60000, 0), nullptr);
  EXPECT_EQ(findblockbyname("pri1", 0), nullptr);
}

TEST_F(Memory, HigherPriorityGoesFirstAndOlderFirstOnEqualPriority) {
  ASSERT_NE(allocblock("old1", 50000, MEM_PURGEABLE | 1), nullptr);
  ASSERT_NE(allocblock("young1", 50000, MEM_PURGEABLE | 1), nullptr);
  ASSERT_NE(allocblock("top2", 50000, MEM_PURGEABLE | 2), nullptr);
  fill_arena();
  // Each successful call discards one block and returns 1. The argument is the lowest priority it
  // may touch.
  EXPECT_EQ(purgeblock(0), 1);
  EXPECT_EQ(findblockbyname("top2", 0), nullptr);
  EXPECT_EQ(purgeblock(0), 1);
  EXPECT_EQ(findblockbyname("old1", 0), nullptr);
  EXPECT_NE(findblockbyname("young1", 0), nullptr);
  // Only young1 is left, with priority 1: out of reach for a limit of 2, but taken with a limit of
  // 1. After that nothing is purgeable and the result is 0.
  EXPECT_EQ(purgeblock(2), 0);
  EXPECT_EQ(purgeblock(1), 1);
  EXPECT_EQ(purgeblock(0), 0);
}

TEST_F(Memory, RestoreByNameTakesBackACachedBlock) {
  MemBlock* mov = allocblocknode("mov", 4000, MEM_MOVABLE);
  ASSERT_NE(mov, nullptr);
  MemBlock* file = allocblocknode("DIR\\level.dat", 3000, 0);
  ASSERT_NE(file, nullptr);
  fill(file->data, 3000, 11);
  // Caching keeps the contents but lets the allocator discard the block when it needs room; 3
  // becomes its purge priority.
  cacheblock(file, 3);
  EXPECT_EQ(file->flags, MEM_PURGEABLE | 3u);
  EXPECT_EQ(findcachedblock("level.dat", 0), file);
  EXPECT_EQ(findcachedblock("mov", 0), nullptr);

  // The name is matched without its path, so another directory still finds the block. The checks
  // look at name, size and contents and don't require the same node back.
  MemBlock* back = restoreblock("other\\level.dat");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(name_of(back), "level.dat");
  EXPECT_EQ(back->flags & MEM_PURGEABLE, 0u);
  EXPECT_EQ(back->reqsize, 3000);
  EXPECT_TRUE(holds(back->data, 3000, 11));
  // No longer cached: a second restore finds nothing.
  EXPECT_EQ(restoreblock("level.dat"), nullptr);

  // Once purged, restore finds nothing and the loader reads the file again.
  cacheblock(back, 1);
  EXPECT_EQ(purgeblock(0), 1);
  EXPECT_EQ(restoreblock("level.dat"), nullptr);
  EXPECT_EQ(restoreblockdata("level.dat"), nullptr);
}

TEST_F(Memory, RestoredMovableBlockStaysWhereItIs) {
  MemBlock* m = allocblocknode("cache", 500, MEM_MOVABLE);
  uint8_t* at = m->data;
  cacheblock1(m);
  EXPECT_EQ(restoreblock("cache"), m);
  EXPECT_EQ(m->data, at);
  // Restoring clears only the purgeable bit. The 1 comes from cacheblock1.
  EXPECT_EQ(m->flags, MEM_MOVABLE | 1u);  // the priority bits stay
}

TEST_F(Memory, ResizeInPlaceByMovingAndByRoom) {
  MemBlock* a = allocblocknode("a", 100, 0);
  fill(a->data, 100, 5);
  EXPECT_EQ(resizeblock(a, 40), 40);  // smaller: always in place
  EXPECT_EQ(a->size, 48);
  EXPECT_EQ(resizeblock(a, 1000), 1000);  // the room above is free
  MemBlock* b = allocblocknode("b", 100, 0);
  // Block b now lies directly above a, so the 1104 bytes needed don't fit. A refused resize
  // returns 0 and leaves the block as it was.
  EXPECT_EQ(resizeblock(a, 1100), 0);  // fixed, fixed neighbour: no room
  EXPECT_EQ(a->reqsize, 1000);
  // Only 40 bytes are compared, because the shrink to 40 gave up the rest.
  EXPECT_TRUE(holds(a->data, 40, 5));
  EXPECT_EQ(resizeblockaddr(&b->data[1], 10), 0);  // not a block start

  // A movable block hemmed in by a fixed one moves to a fresh block.
  MemBlock* m = allocblocknode("m", 64, MEM_MOVABLE);
  MemBlock* f = allocblocknode("f", 64, 0);  // packs m to the top first
  ASSERT_NE(f, nullptr);
  MemBlock* g = allocblocknode("g", 64, MEM_HIGH);  // right below m at the top
  ASSERT_NE(g, nullptr);
  fill(m->data, 64, 9);
  // The move must be invisible to holders of the node: m keeps its name and serial while its data
  // goes elsewhere.
  uint32_t serial = m->serial;
  EXPECT_EQ(resizeblock(m, 5000), 5000);
  EXPECT_EQ(name_of(m), "m");
  EXPECT_EQ(m->serial, serial);
  EXPECT_EQ(m->reqsize, 5000);
  EXPECT_TRUE(holds(m->data, 64, 9));
  EXPECT_EQ(findblockbyname("RESIZE", 0), nullptr);
  // The largest size in place.
  int32_t room = resizeblock(b, -1);
  EXPECT_GE(room, 100);
  EXPECT_EQ(room % 16, 0);
}

TEST_F(Memory, ResizeInRegion3KeepsTheContents) {
  MemBlock* v = allocblocknode("v", 100, MEM_VMM);
  fill(v->data, 100, 1);
  // 3000 bytes still fit the first 4096, while 10000 need three such units, 12288.
  EXPECT_EQ(resizeblock(v, 3000), 3000);
  EXPECT_EQ(v->size, 4096);
  EXPECT_EQ(resizeblock(v, 10000), 10000);
  EXPECT_EQ(v->size, 12288);
  EXPECT_TRUE(holds(v->data, 100, 1));
}

TEST_F(Memory, LookupsByStartAndByInterior) {
  auto* p = static_cast<uint8_t*>(allocblock("look", 100, 0));
  auto* v = static_cast<uint8_t*>(allocblock("lookv", 100, MEM_VMM));
  EXPECT_NE(findblock(p), nullptr);
  EXPECT_EQ(findblock(p + 10), nullptr);
  EXPECT_EQ(findblockanywhere(p + 10), findblock(p));
  // Byte 100 lies in the padding up to 112. An interior lookup covers only the requested bytes, so
  // the last match is at offset 99.
  EXPECT_EQ(findblockanywhere(p + 100), nullptr);  // past the requested bytes
  EXPECT_EQ(findblockanywhere(v + 99), findblock(v));
  EXPECT_EQ(blocksize(p), 100);
  EXPECT_EQ(blocksize(p + 1), 0);
}

TEST_F(Memory, GallocFramesAndDoubleFree) {
  int32_t before = galloccount();
  auto* p = static_cast<uint8_t*>(galloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(galloccount(), before + 1);
  // Eight bytes precede the caller's pointer, starting with "GMEM", and "GEND" follows directly
  // after the requested bytes. The underlying block therefore starts at p - 8.
  EXPECT_EQ(std::memcmp(p - 8, "GMEM", 4), 0);
  EXPECT_EQ(std::memcmp(p + 100, "GEND", 4), 0);
  MemBlock* n = findblock(p - 8);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(name_of(n), "galloc");
  EXPECT_EQ(n->flags, MEM_VMM);
  EXPECT_EQ(gfree(p), 1);
  EXPECT_EQ(gfree(p), 0);
  EXPECT_EQ(galloccount(), before);
  // Unlike allocblock, galloc refuses a size of zero.
  EXPECT_EQ(galloc(0), nullptr);
  EXPECT_EQ(galloc(-5), nullptr);

  auto* q = static_cast<uint8_t*>(galloc(10));
  // Offset 10 holds the G of "GEND". With the mark damaged, gfree returns 0 and keeps the block;
  // putting the G back makes it freeable again.
  q[10] = 'X';  // damaged tail
  EXPECT_EQ(gfree(q), 0);
  EXPECT_NE(findblock(q - 8), nullptr);
  q[10] = 'G';
  EXPECT_EQ(gfree(q), 1);
}

TEST_F(Memory, StatisticsAndLargestPurgeableRun) {
  allocblock("fixed", 1000, 0);
  allocblock("mov", 2000, MEM_MOVABLE);
  allocblock("purge", 3000, MEM_PURGEABLE | 1);
  // The totals use occupied sizes: 1000 counts as 1008 and 3000 as 3008, while 2000 is already a
  // multiple of 16.
  EXPECT_EQ(memfixed(), 1008);
  EXPECT_EQ(memmovable(), 2000);
  EXPECT_EQ(mempurgeable(), 3008);
  int32_t total = static_cast<int32_t>(ram_top() - ram_bottom());
  EXPECT_EQ(memfree(), total - 1008 - 2000 - 3008);
  EXPECT_EQ(memstatus(), memfree());  // one gap once the movable blocks are packed
  EXPECT_EQ(memlargestpurgeable(0), memfree() + 3008);
}

TEST_F(Memory, GuardTailsAreCheckedInAGuardedRegion) {
  // The region still refers to this buffer when TearDown runs, so it must outlive the test body.
  alignas(16) static uint8_t buffer[8192];
  // The value 0x100 identifies the region, and the allocation below passes it to land there. The
  // final 1 turns on guard tails.
  initregion("GUARDED", 0x100, buffer, buffer + sizeof buffer, 16, 16, 1);
  MemBlock* n = allocblocknode("g", 10, 0x100);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->size, 16);
  EXPECT_NE(n->flags & MEM_GUARDED, 0u);
  EXPECT_EQ(checkblocktail(n), 1);
  EXPECT_EQ(checkalltails(), 1);
  // The guard starts right after the 10 requested bytes, inside the 16 occupied, so this write
  // damages its first byte.
  n->data[10] = 0;
  EXPECT_EQ(checkblocktail(n), 0);
  EXPECT_EQ(checkalltails(), 0);
  freeblocknode(n);
}

TEST_F(Memory, CompactionCallsPackBothWays) {
  MemBlock* a = allocblocknode("a", 100, MEM_MOVABLE);
  MemBlock* b = allocblocknode("b", 100, MEM_MOVABLE);
  fill(b->data, 100, 2);
  // Freeing a opens a gap below b, which gives compactdown something to move.
  freeblocknode(a);
  EXPECT_EQ(compactdown(), 1);
  EXPECT_EQ(b->data, ram_bottom());
  EXPECT_EQ(compactup(), 1);
  EXPECT_EQ(b->data + b->size, ram_top());
  // The result tells whether anything moved; b is already at the top, so the second call returns
  // 0.
  EXPECT_EQ(compactup(), 0);
  EXPECT_TRUE(holds(b->data, 100, 2));
}

TEST(MemoryHelpers, BlockNameCompare) {
  EXPECT_EQ(blocknamecmp("abc", "abc", 12), 0);
  EXPECT_EQ(blocknamecmp("abcX", "abcY", 3), 0);
  EXPECT_LT(blocknamecmp("abc", "abd", 12), 0);
  // Comparison ends at a shared terminator, so the differing x and y are never reached.
  EXPECT_EQ(blocknamecmp("a\0x", "a\0y", 3), 0);
  // Bytes compare as unsigned: 255 - 97 gives 158, where signed characters would give a negative
  // result.
  EXPECT_EQ(blocknamecmp("\xff", "a", 1), 0xff - 'a');
}

TEST_F(Memory, ThreadsAllocateAndFreeTogether) {
  std::atomic<int> failures{0};
  // Each worker fills its blocks with its own id, so a block handed to two threads can show up as
  // a foreign first byte.
  auto worker = [&](int id) {
    std::vector<uint8_t*> mine;
    for (int i = 0; i < 200; ++i) {
      // Every third request goes to region 3; the others alternate between the top and bottom of
      // region 0, so the threads contend at both ends.
      uint32_t flags = (i % 3 == 0) ? MEM_VMM : ((i % 2) ? MEM_HIGH : 0);
      auto* p = static_cast<uint8_t*>(allocblock("work", 64 + i, flags));
      if (p == nullptr) continue;
      std::memset(p, id, static_cast<size_t>(64 + i));
      mine.push_back(p);
      // A worker holds at most nine blocks, so four workers need no more than 36 of the 60 nodes.
      if (mine.size() > 8) {
        if (mine.front()[0] != id) failures.fetch_add(1);
        freeblock(mine.front());
        mine.erase(mine.begin());
      }
    }
    for (uint8_t* p : mine) freeblock(p);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back(worker, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // All 60 nodes are back, so no release was lost or counted twice.
  EXPECT_EQ(memfreenodes(), 60);
}

}  // namespace
