/*
 * Builds, sorts, summarises, draws and dumps the map of memory blocks and compares the results
 * with exact numbers and text columns. Each test shapes a fresh heap with a few allocations and
 * frees, then reads it back as a list, as dump files in a directory of its own, or through a
 * scripted device that supplies keys and records drawn text in globals. The heap and the display's
 * view outlive a single test, so the fixture resets both before and after each one.
 */
#include "cmn/crc.h"
#include "cmn/memdspi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened yields an empty string, so a missing dump shows up as a failed text
// search.
std::string readfile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MemDisplay : public ::testing::Test {
 protected:
  // If the heap can't be created, the ASSERT leaves before dir is set. The test body is then
  // skipped, but TearDown still runs, with an empty path to remove.
  void SetUp() override {
    plat::clock_init(plat::ClockMode::stepped);
    resetmemdisplay();
    // 1400 nodes leave room for the 1300 blocks of the fragmentation test; the arena is 1 MB.
    ASSERT_GT(initmemman(1400, 1 << 20, 0), 0);
    // Process id and test name keep the directories of parallel runs apart, so one run's MEMMAP
    // numbers can't disturb another's.
    dir = fs::path(::testing::TempDir()) / ("memmap_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    resetmemdisplay();
    restorememman();
    fs::remove_all(dir);
    plat::clock_shutdown();
  }
  fs::path dir;
};

TEST_F(MemDisplay, ListHasTheRegionLineBlocksAndGaps) {
  uint8_t* a = static_cast<uint8_t*>(allocblock("alpha", 100, 0));
  void* b = allocblock("beta", 50, 0);
  void* c = allocblock("gamma", 30, 0);
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 100; ++i) a[i] = static_cast<uint8_t>(i);
  freeblock(b);  // a gap between alpha and gamma
  MemDisplayList list;
  buildmemdisplaylist(0, list);
  // The region line, the LOW sentinel, alpha, the gap and gamma make five entries; at least one
  // more must follow for the rest of the region.
  ASSERT_GE(list.count, 6);
  EXPECT_EQ(list.entries[0].type, MemEntryType::region);
  EXPECT_EQ(list.entries[1].type, MemEntryType::block);  // LOW sentinel
  EXPECT_EQ(list.entries[1].crc, 0);
  EXPECT_EQ(list.entries[2].node->data, a);
  // The checksum covers the 100 requested bytes, not the 112 the block occupies.
  EXPECT_EQ(list.entries[2].crc, crc16({static_cast<const uint8_t*>(a), 100}));
  EXPECT_EQ(list.entries[3].type, MemEntryType::gap);
  EXPECT_EQ(memdisplaysize(list.entries[3]), 64);  // 50 rounded to 16
  EXPECT_EQ(memscreenline(list, 2, 2, true).substr(0, 17), "002 alpha        ");
  // With hex off the size reads 64; in hex it would be 40. A gap has no index, so its first
  // columns stay blank.
  EXPECT_EQ(memscreenline(list, 3, 2, false), "     SPACE         64 ");
  EXPECT_FALSE(list.truncated);
  MemDisplaySummary s = memdisplaysummary(list);
  // alpha takes 112 bytes (100 rounded up to 16) and gamma 32 (30 rounded up). The freed beta no
  // longer counts.
  EXPECT_EQ(s.used, 112 + 32);
  EXPECT_GE(s.largest, 64);
}

TEST_F(MemDisplay, AFragmentedRegionFillsTheListWithoutOverflow) {
  std::vector<void*> blocks;
  for (int i = 0; i < 1300; ++i) {
    void* p = allocblock("frag", 16, 0);
    ASSERT_NE(p, nullptr);
    blocks.push_back(p);
  }
  // Freeing the even-numbered blocks leaves 650 blocks and 650 gaps. No two gaps can merge,
  // because a live block stands between them, so the list needs about 1300 entries.
  for (size_t i = 0; i < blocks.size(); i += 2) freeblock(blocks[i]);
  MemDisplayList list;
  buildmemdisplaylist(0, list);
  EXPECT_EQ(list.count, memdisplaymax);
  EXPECT_TRUE(list.truncated);
  std::string name = memdump(dir.string(), 0, true);
  ASSERT_EQ(name, "MEMMAP00.TXT");
}

TEST_F(MemDisplay, DumpTakesTheNextFreeNumber) {
  std::ofstream(dir / "MEMMAP00.TXT") << "x";
  std::ofstream(dir / "MEMMAP01.TXT") << "x";
  allocblock("alpha", 100, 0);
  std::string name = memdump(dir.string(), 0, true);
  EXPECT_EQ(name, "MEMMAP02.TXT");
  std::string text = readfile(dir / name);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Total memory = ", 0), 0u);
  // Hex 70 is 112, the rounded size of alpha; the decimal dump further down shows the same value
  // as 112.
  EXPECT_NE(text.find("Used memory  = 00000070\n"), std::string::npos);
  EXPECT_NE(text.find("IDX NAME              SIZE  ADDRESS FLAGS   FILE           LINE CRC  SNTL\n" +
                      std::string(73, '*') + "\n000 MEM BLOCKS  "),
            std::string::npos);
  EXPECT_NE(text.find("002 alpha               70 "), std::string::npos);
  // This dump takes number 03, since the hex dump has just used 02.
  std::string dec = readfile(dir / memdump(dir.string(), 0, false));
  EXPECT_NE(dec.find("Used memory  = 00000112\n"), std::string::npos);
  EXPECT_NE(dec.find("002 alpha              112 "), std::string::npos);
  // Files 04 to 99 use up the remaining two-digit numbers, so the next dump has to fall back to
  // the xx name.
  for (int n = 4; n < 100; ++n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "MEMMAP%02d.TXT", n);
    std::ofstream(dir / buf) << "x";
  }
  EXPECT_EQ(memdump(dir.string(), 0, true), "MEMMAPxx.TXT");
  // A directory that doesn't exist gives an empty name, which callers can tell from the xx
  // fallback.
  EXPECT_EQ(memdump((dir / "missing").string(), 0, true), "");
}

// A device that records what is drawn and plays scripted keys.
std::vector<int32_t> g_keys;
// Each entry reads "column,row:text", in drawing order.
std::vector<std::string> g_screen;
int32_t d_size(int32_t t) { return t == 0 ? 80 : t == 1 ? 24 : t == 2 ? 640 : 480; }
void d_text(int32_t c, int32_t r, const char* t) {
  g_screen.push_back(std::to_string(c) + "," + std::to_string(r) + ":" + t);
}
// Once the script is used up, Escape is returned for good, so a display loop ends even with an
// empty script. The marker -1 isn't passed on: the display gets 0x4800 in its place.
int32_t d_key() {
  if (g_keys.empty()) return 0x1B;
  int32_t k = g_keys.front();
  g_keys.erase(g_keys.begin());
  if (k == -1) g_screen.clear();  // marker: start recording afresh
  return k == -1 ? 0x4800 : k;
}
// Clearing leaves the record alone, so one run collects all its screens and a test can pick the
// last one from the tail.
void d_clear() {}
const MemDisplayDevice kDevice = {.size = d_size, .text = d_text, .readkey = d_key, .clear = d_clear};

std::vector<std::string> run(std::vector<int32_t> keys) {
  g_keys = std::move(keys);
  g_screen.clear();
  memsizedisplay(kDevice);
  return g_screen;
}

// The null device draws nothing and answers Escape: the display ends after
// its first screen, and the view is left as it was.
TEST_F(MemDisplay, NullDeviceEndsAtOnce) {
  allocblock("alpha", 100, 0);
  memdisplayview.selected = 1;
  memsizedisplay(MemDisplayDevice{});
  EXPECT_EQ(memdisplayview.selected, 1);
  EXPECT_EQ(memdisplayview.hex, 1);
}

TEST_F(MemDisplay, HexSwitchTwiceShowsTheSameNumbers) {
  allocblock("alpha", 100, 0);
  std::vector<std::string> first = run({});
  std::vector<std::string> twice = run({'H', 'H'});
  // The last screen drawn before Esc after two switches equals the first.
  ASSERT_GE(twice.size(), first.size());
  std::vector<std::string> tail(twice.end() - static_cast<long>(first.size()), twice.end());
  EXPECT_EQ(tail, first);
  // A single switch leaves the other number base on the last screen, so its tail must differ from
  // the first screen.
  std::vector<std::string> once = run({'H'});
  std::vector<std::string> tail1(once.end() - static_cast<long>(first.size()), once.end());
  EXPECT_NE(tail1, first);
}

TEST_F(MemDisplay, SpaceOnAGapOrAPlainBlockDoesNothingAndPDumps) {
  void* a = allocblock("alpha", 100, 0);
  allocblock("beta", 10, 0);
  // Freeing alpha while beta stays in place turns entry 2 into a gap: region line, LOW sentinel,
  // gap, beta.
  freeblock(a);
  memdisplayview.selected = 2;  // the gap after the LOW sentinel
  setmemdumpdir(dir.string());
  std::vector<std::string> s = run({' ', 0x5000, ' ', 'P'});
  for (const std::string& line : s) {
    EXPECT_EQ(line.find("SHAPE"), std::string::npos);
    // "oh no" begins the message for a failed dump, so its absence means that P succeeded.
    EXPECT_EQ(line.find("oh no"), std::string::npos);
  }
  EXPECT_TRUE(fs::exists(dir / "MEMMAP00.TXT"));
  setmemdumpdir((dir / "missing").string());
  s = run({'P'});
  bool shown = false;
  for (const std::string& line : s) shown = shown || line.find("oh no! it didn't dump") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(MemDisplay, SortOrdersBlocksBySizeKeepingTheRegionLineFirst) {
  allocblock("small", 16, 0);
  allocblock("large", 400, 0);
  allocblock("mid", 100, 0);
  MemDisplayList list;
  buildmemdisplaylist(0, list);
  sortmemdisplaylist(list, 1, false);
  EXPECT_EQ(list.entries[0].type, MemEntryType::region);
  // Entry 0 is the region line and isn't ordered by size, so the first pair compared is entries 1
  // and 2.
  for (int32_t i = 2; i < list.count; ++i) {
    EXPECT_GE(memdisplaysize(list.entries[i - 1]), memdisplaysize(list.entries[i]));
  }
  sortmemdisplaylist(list, 0, true);
  EXPECT_EQ(list.entries[0].type, MemEntryType::region);
}

}  // namespace
