/*
 * Tests loading, unpacking, caching and saving of whole files against real files in a temporary
 * directory. Each test writes its input with plain C++ streams, then loads it through the engine's
 * own paths such as DATA\PLAIN.DAT, so the two ways to the disk check each other. Loaded bytes are
 * compared as copies, length included, and the test then frees the block. The memory manager, the
 * drive mapping and the load hook are global state, so they are set up before each test and taken
 * down after it in a fixed order.
 */
#include "cmn/wholefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmn/crc.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/pack.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kArena = 4 << 20;
// A cached file: region 0, purgeable with priority 1.
constexpr uint32_t kCached = MEM_RAM | MEM_PURGEABLE | 1;

// Adds whole lines until there are at least n bytes, then cuts to exactly n. The text depends on n
// alone, so two calls give the same bytes, and sample(500) is the start of sample(2000). The
// repeating lines also give the packers something to shrink.
Bytes sample(size_t n) {
  Bytes b;
  std::string t;
  for (int i = 0; t.size() < n; ++i) t += "goalie pulled with " + std::to_string(i % 60) + " seconds left\n";
  t.resize(n);
  return Bytes(t.begin(), t.end());
}

// Takes its argument by value, so the caller's bytes stay without a trailer and can serve as the
// expected content after loading.
Bytes withtrailer(Bytes b) {
  crcfappend(b);
  return b;
}

// Gives each test an empty DATA directory, a fresh memory manager and the trailer check. Anything
// a test changes globally must be undone here or by the test itself.
class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time from sharing a directory.
    base_ = fs::temp_directory_path() / ("zebor_wholefile_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut off may have left files under the same name, and tests for missing files
    // need a clean start.
    fs::remove_all(base_);
    fs::create_directories(base_ / "DATA");
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', base_.string()));
    ASSERT_TRUE(plat::files_set_default_root(base_.string()));
    ASSERT_GT(initmemman(200, kArena, 0), 0);
    // From here on loads check and strip a trailer; a test that wants the stored bytes must remove
    // the hook.
    installcrcfcheck();
  }
  void TearDown() override {
    setpostloadhook(nullptr);
    // The file table lives in a memory block: close it before the manager goes.
    closefilehandles();
    restorememman();
    // Lifts any write limit, so that a simulated full disk cannot carry over into the next test.
    plat::files_fail_writes_after(-1);
    plat::files_reset();
    fs::remove_all(base_);
  }

  // Replaces a file of the same name. Binary mode keeps the bytes exact, which packed images need.
  void put(const std::string& name, const Bytes& b) {
    std::ofstream f(base_ / "DATA" / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes get(const std::string& name) {
    std::ifstream f(base_ / "DATA" / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Copies the block, so the result stays valid after the block is freed.
  static Bytes content(const MemBlock* b) {
    const auto* p = static_cast<const uint8_t*>(blockaddress(b));
    return Bytes(p, p + blocknodesize(b));
  }

  fs::path base_;
};

TEST_F(WholeFile, LoadsAPlainFileIntoANamedBlock) {
  const Bytes data = sample(10000);
  put("PLAIN.DAT", data);
  MemBlock* b = loadfileblock("DATA\\PLAIN.DAT", MEM_VMM);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(content(b), data);
  // The block is named after the file without its directory. The length is bounded by MEM_NAMELEN,
  // so a name that fills the field needs no closing zero.
  EXPECT_STREQ(std::string(blockname(b), strnlen(blockname(b), MEM_NAMELEN)).c_str(), "PLAIN.DAT");
  freeblocknode(b);
  // Lower case and a forward slash reach the same file. This call gives the data address and not
  // the block, hence the other free function below.
  void* p = loadfile0("data/plain.dat", MEM_VMM);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
  freeblock(p);
}

TEST_F(WholeFile, MissingOrEmptyFilesFail) {
  put("EMPTY.DAT", {});
  EXPECT_EQ(loadfileblock("DATA\\EMPTY.DAT", MEM_VMM), nullptr);
  EXPECT_EQ(loadfileblock("DATA\\NONE.DAT", MEM_VMM), nullptr);
  EXPECT_EQ(loadfilepackblock("DATA\\NONE.DAT", MEM_VMM), nullptr);
  EXPECT_EQ(loadfilepackblock("DATA\\EMPTY.DAT", MEM_VMM), nullptr);
}

TEST_F(WholeFile, TrailerIsCheckedAndStripped) {
  const Bytes data = sample(3000);
  put("GOOD.DAT", withtrailer(data));
  Bytes bad = withtrailer(data);
  // One changed bit in the data is enough: the trailer still holds the value for the unchanged
  // bytes.
  bad[100] ^= 0x20;
  put("BAD.DAT", bad);
  MemBlock* good = loadfileblock("DATA\\GOOD.DAT", MEM_VMM);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(content(good), data);
  freeblocknode(good);
  EXPECT_EQ(loadfileblock("DATA\\BAD.DAT", MEM_VMM), nullptr);
  // Without the hook the file comes as stored, trailer and all.
  setpostloadhook(nullptr);
  MemBlock* raw = loadfileblock("DATA\\BAD.DAT", MEM_VMM);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(content(raw), bad);
  freeblocknode(raw);
}

TEST_F(WholeFile, TrailerEdgeSizes) {
  // Exactly a trailer over nothing: an empty block.
  put("TWELVE.DAT", withtrailer({}));
  MemBlock* b = loadfileblock("DATA\\TWELVE.DAT", MEM_VMM);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(blocknodesize(b), 0);
  freeblocknode(b);
  // Eleven bytes are never a trailer.
  const Bytes eleven{'C', 'R', 'C', 'F', 0, 0, 0, 0xC5, 0xFB, 0, 0};
  put("ELEVEN.DAT", eleven);
  b = loadfileblock("DATA\\ELEVEN.DAT", MEM_VMM);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(content(b), eleven);
  freeblocknode(b);
  // A stored value with upper bits set always fails.
  Bytes upper = withtrailer(sample(40));
  // The last byte of the file belongs to the stored value, and 0x80 sets its top bit.
  upper.back() = 0x80;
  put("UPPER.DAT", upper);
  EXPECT_EQ(loadfileblock("DATA\\UPPER.DAT", MEM_VMM), nullptr);
}

TEST_F(WholeFile, CachedBlockIsReusedWithoutDiskAccess) {
  const Bytes data = sample(5000);
  put("CACHE.DAT", data);
  MemBlock* first = loadfileblock("DATA\\CACHE.DAT", MEM_RAM);
  ASSERT_NE(first, nullptr);
  // From here the cache may purge the block, so the test does not use first again.
  cacheblock(first, 1);
  // The file is gone from the disk: only the cache can answer.
  fs::remove(base_ / "DATA" / "CACHE.DAT");
  MemBlock* again = loadfileblock("DATA\\CACHE.DAT", MEM_RAM);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(content(again), data);
  // A hit hands the cached block to the caller, who now owns it and must free it.
  EXPECT_EQ(blockflags(again) & MEM_PURGEABLE, 0u);
  // Taken back: a second load finds neither cache nor file.
  EXPECT_EQ(loadfileblock("DATA\\CACHE.DAT", MEM_RAM), nullptr);
  freeblocknode(again);
}

TEST_F(WholeFile, PackedFilesUnpackByKind) {
  const Bytes data = sample(20000);
  for (uint8_t kind : {PACKSKWOSH, PACKHUFF, PACKHUFFDELTA, PACKHUFFDELTA2, PACKPAIR, PACKRUN}) {
    // The trailer is packed along with the data, so it can be checked only after unpacking.
    // Expecting plain data back proves both steps ran, in that order.
    put("PACKED.DAT", packimage(kind, withtrailer(data)));
    MemBlock* b = loadfilepackblock("DATA\\PACKED.DAT", MEM_VMM);
    ASSERT_NE(b, nullptr) << int(kind);
    EXPECT_EQ(content(b), data) << int(kind);
    freeblocknode(b);
  }
  // A file that is not packed is copied as it is.
  put("PLAIN.DAT", data);
  void* p = loadfilepack("DATA\\PLAIN.DAT", MEM_VMM);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
  freeblock(p);
}

TEST_F(WholeFile, DamagedPackedFilesFail) {
  const Bytes data = sample(8000);
  const Bytes full = packimage(PACKSKWOSH, data);
  // Guards the iterator arithmetic in the next line, which needs more than 20 bytes.
  ASSERT_GT(full.size(), 20u);
  const Bytes cut(full.begin(), full.end() - 20);
  put("CUT.DAT", cut);
  EXPECT_EQ(loadfilepackblock("DATA\\CUT.DAT", MEM_VMM), nullptr);
  // A good image of data whose inner trailer is wrong.
  Bytes inner = withtrailer(data);
  // The change is made before packing, so the image unpacks well and only the trailer check can
  // refuse it.
  inner[5] ^= 1;
  put("INNER.DAT", packimage(PACKSKWOSH, inner));
  EXPECT_EQ(loadfilepackblock("DATA\\INNER.DAT", MEM_VMM), nullptr);
}

TEST_F(WholeFile, LoadIntoBufferRespectsCapacity) {
  const Bytes data = sample(1000);
  put("BUF.DAT", data);
  Bytes buf(1000 + 16, 0xEE);
  EXPECT_EQ(loadfilebuf("DATA\\BUF.DAT", buf.data(), 1000), buf.data());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
  Bytes small(999 + 16, 0xEE);
  EXPECT_EQ(loadfilebuf("DATA\\BUF.DAT", small.data(), 999), nullptr);
  // A refused load writes nothing at all, not even the 999 bytes that would have fitted.
  EXPECT_EQ(small, Bytes(999 + 16, 0xEE));
  EXPECT_EQ(loadfilebuf("DATA\\NONE.DAT", buf.data(), 1000), nullptr);
}

TEST_F(WholeFile, LoadIntoBufferTakesTheCachedBlock) {
  const Bytes data = sample(700);
  put("BUFC.DAT", data);
  MemBlock* b = loadfileblock("DATA\\BUFC.DAT", MEM_RAM);
  ASSERT_NE(b, nullptr);
  cacheblock(b, 1);
  fs::remove(base_ / "DATA" / "BUFC.DAT");
  // Too small: the cached block stays cached.
  Bytes small(100);
  EXPECT_EQ(loadfilebuf("DATA\\BUFC.DAT", small.data(), 100), nullptr);
  // The refused copy must not use up the block, or the next load would have no source, the file
  // being gone.
  ASSERT_NE(findcachedblock("BUFC.DAT", MEM_RAM), nullptr);
  Bytes buf(700);
  EXPECT_EQ(loadfilebuf("DATA\\BUFC.DAT", buf.data(), 700), buf.data());
  EXPECT_EQ(buf, data);
  // The block was freed after the copy.
  EXPECT_EQ(findblockbyname("BUFC.DAT", MEM_RAM), nullptr);
}

TEST_F(WholeFile, UnpackInPlace) {
  const Bytes data = sample(30000);
  for (uint8_t kind : {PACKSKWOSH, PACKHUFF, PACKPAIR, PACKRUN}) {
    const Bytes img = packimage(kind, data);
    put("INPLACE.DAT", img);
    // Image and output share one buffer, so it must hold the larger of the two plus the slack.
    // With 30000 bytes of data and a smaller image that is 30000 + UNPACKSLACK.
    const size_t room = std::max(data.size(), img.size()) + UNPACKSLACK;
    Bytes buf(room);
    EXPECT_EQ(loadfileunpack("DATA\\INPLACE.DAT", buf.data(), static_cast<int32_t>(room)),
              static_cast<int32_t>(data.size()))
        << int(kind);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin())) << int(kind);
    // One byte short of the room: refused.
    EXPECT_EQ(loadfileunpack("DATA\\INPLACE.DAT", buf.data(), static_cast<int32_t>(room - 1)), 0);
  }
  // A plain file lands at the buffer's start.
  put("PLAIN.DAT", data);
  Bytes buf(data.size() + UNPACKSLACK);
  EXPECT_EQ(loadfileunpack("DATA\\PLAIN.DAT", buf.data(), static_cast<int32_t>(buf.size())),
            static_cast<int32_t>(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
  EXPECT_EQ(loadfileunpack("DATA\\NONE.DAT", buf.data(), static_cast<int32_t>(buf.size())), 0);
}

TEST_F(WholeFile, ProbeReportsUnpackedSize) {
  const Bytes data = sample(4000);
  put("PROBE.DAT", packimage(PACKHUFF, data));
  put("TINY.DAT", Bytes{0x10, 0xFB, 0, 0});
  int32_t h = 0, off = 0, size = 0;
  ASSERT_EQ(openhandle("DATA\\PROBE.DAT", &h, &off, &size), 1);
  EXPECT_EQ(packedprobe(h, off, size), 4000);
  closehandle(h);
  ASSERT_EQ(openhandle("DATA\\TINY.DAT", &h, &off, &size), 1);
  // For a file that is not packed the probe gives its stored size, here the four bytes of
  // TINY.DAT.
  EXPECT_EQ(packedprobe(h, off, size), 4);  // a header cut short is not packed
  closehandle(h);
}

TEST_F(WholeFile, SavesReplaceAtomically) {
  const Bytes old = sample(500);
  const Bytes now = sample(2000);
  put("SAVE.DAT", old);
  EXPECT_EQ(savefile("DATA\\SAVE.DAT", now.data(), static_cast<int32_t>(now.size())), 2000);
  EXPECT_EQ(get("SAVE.DAT"), now);

  MemBlock* b = allocblocknode("SAVEBLK", 300, MEM_VMM);
  ASSERT_NE(b, nullptr);
  std::memset(blockaddress(b), 'x', 300);
  // The length comes from the block itself, and the result is the number of bytes saved; 0 means
  // failure.
  EXPECT_EQ(savefileblock("DATA\\SAVE.DAT", b), 300);
  EXPECT_EQ(get("SAVE.DAT"), Bytes(300, 'x'));
  freeblocknode(b);

  // The disk fills up halfway: the old file stays whole.
  plat::files_fail_writes_after(100);
  // The 2000 bytes break off after 100, yet the 300 bytes saved before must still be there,
  // neither cut nor mixed with new ones.
  EXPECT_EQ(savefile0("DATA\\SAVE.DAT", now.data(), static_cast<int32_t>(now.size())), 0);
  plat::files_fail_writes_after(-1);
  EXPECT_EQ(get("SAVE.DAT"), Bytes(300, 'x'));
  // A save does not create the missing directory; it fails.
  EXPECT_EQ(savefile("DATA\\NODIR\\SAVE.DAT", now.data(), 10), 0);
}

// The watcher hears of each load that failed for want of the file or
// because its packed image does not unpack, with the name asked for; a
// load that succeeds, and any load without a watcher, is not reported.
std::vector<std::string> heard;
// The watcher is a plain function and carries no state of its own, so it records into a global
// list. Bars join the three parts; for these loose files the archive part is empty, so each entry
// starts with a bar.
void hear(const char* archive, const char* name, const char* problem) {
  heard.push_back(std::string(archive) + "|" + name + "|" + problem);
}

TEST_F(WholeFile, FailedLoadsAreToldToTheWatcher) {
  // The list outlives a single test, so it is emptied first.
  heard.clear();
  const Bytes data = sample(8000);
  const Bytes full = packimage(PACKSKWOSH, data);
  put("CUT.DAT", Bytes(full.begin(), full.end() - 20));
  put("GOOD.DAT", full);
  setloadproblemwatcher(hear);
  EXPECT_EQ(loadfilepackblock0("DATA\\NONE.DAT", MEM_VMM), nullptr);
  EXPECT_EQ(loadfilepackblock("DATA\\CUT.DAT", MEM_VMM), nullptr);
  MemBlock* good = loadfilepackblock0("DATA\\GOOD.DAT", MEM_VMM);
  ASSERT_NE(good, nullptr);
  freeblocknode(good);
  setloadproblemwatcher(nullptr);
  EXPECT_EQ(loadfilepackblock0("DATA\\NONE.DAT", MEM_VMM), nullptr);
  // Exactly two entries: the good load and the last missing file, asked for after the watcher was
  // removed, added none.
  EXPECT_EQ(heard, (std::vector<std::string>{"|DATA\\NONE.DAT|not found", "|DATA\\CUT.DAT|does not unpack"}));
}

}  // namespace
