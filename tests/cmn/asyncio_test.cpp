#include "cmn/asyncio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "cmn/file_fixture.h"
#include "mkdata/archive_writer.h"
#include "platform/clock.h"

namespace {

using namespace filetest;

std::atomic<int> g_disk_requests{0};
int32_t holding_hook(int32_t) {
  ++g_disk_requests;
  return 0;
}

std::vector<int32_t> g_completed;
void record_completion(int32_t id, AsyncRequest*) { g_completed.push_back(id); }

class Async : public GameTree {
 protected:
  void SetUp() override {
    GameTree::SetUp();
    for (int i = 0; i < 6; ++i) write_file(game_ / "DATA" / ("F" + std::to_string(i) + ".BIN"), pattern(3000 + i, static_cast<uint8_t>(i)));
    g_completed.clear();
    g_disk_requests = 0;
    ASSERT_NE(initasync(2, MEM_VMM), nullptr);
  }
  void TearDown() override {
    setdiskaccesshook(nullptr);
    closeasync();
    GameTree::TearDown();
  }

  // Waits until the I/O thread has nothing pending and nothing in progress.
  static void wait_idle() {
    while (asyncreading() != 0) std::this_thread::yield();
  }
  // Holds the I/O thread at its first disk request until released.
  static void hold_thread() { setdiskaccesshook(holding_hook); }
  static void wait_held(int requests) {
    while (g_disk_requests.load() < requests) std::this_thread::yield();
  }
};

TEST_F(Async, LoadsCompleteInRequestOrder) {
  hold_thread();
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "DATA\\F" + std::to_string(i) + ".BIN";
    int32_t id = asyncloadcb(name.c_str(), MEM_VMM, record_completion);
    ASSERT_NE(id, 0);
    if (!ids.empty()) {
      EXPECT_EQ(id, ids.back() + 1);
    }
    ids.push_back(id);
  }
  setdiskaccesshook(nullptr);
  wait_idle();
  while (g_completed.size() < ids.size()) asyncdispatch(0, 0);
  EXPECT_EQ(g_completed, ids);
  // Loads into new blocks wait in the done queue for their owners.
  for (int i = 0; i < 4; ++i) {
    MemBlock* block = asyncdone(ids[static_cast<size_t>(i)]);
    ASSERT_NE(block, nullptr) << i;
    ASSERT_EQ(blocknodesize(block), 3000 + i);
    EXPECT_EQ(0, std::memcmp(blockaddress(block), pattern(3000 + static_cast<size_t>(i), static_cast<uint8_t>(i)).data(),
                             static_cast<size_t>(3000 + i)));
    EXPECT_STREQ(std::string(blockname(block), strnlen(blockname(block), MEM_NAMELEN)).c_str(),
                 ("F" + std::to_string(i) + ".BIN").c_str());
    freeblocknode(block);
  }
}

// Busy from the request until its callback has been handed on: waiting,
// being read, and read but not yet dispatched all count. Reading ends
// when the reader has finished, before the callback runs.
TEST_F(Async, BusyUntilTheCallbackHasRun) {
  EXPECT_EQ(asyncbusy(), 0);
  hold_thread();
  const int32_t id = asyncloadcb("DATA\\F0.BIN", MEM_VMM, record_completion);
  ASSERT_NE(id, 0);
  wait_held(1);
  EXPECT_EQ(asyncbusy(), 1);  // being read
  EXPECT_EQ(asyncreading(), 1);
  setdiskaccesshook(nullptr);
  wait_idle();
  EXPECT_EQ(asyncbusy(), 1);  // read, its callback not yet run
  EXPECT_EQ(asyncreading(), 0);
  while (g_completed.empty()) asyncdispatch(0, 0);
  EXPECT_EQ(asyncbusy(), 0);
  closeasync();
  EXPECT_EQ(asyncbusy(), 0);  // no reader
  EXPECT_EQ(asyncreading(), 0);
}

TEST_F(Async, AFullTableRefuses) {
  hold_thread();
  std::vector<uint8_t> buf(4000);
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(asyncloadinto("DATA\\F0.BIN", buf.data()));
    ASSERT_NE(ids.back(), 0) << i;
  }
  wait_held(1);
  EXPECT_EQ(asyncload("DATA\\F1.BIN", MEM_VMM), 0);
  EXPECT_EQ(asyncread(0, buf.data(), 10), 0);
  EXPECT_EQ(queuecount(&asyncreader()->pendingq), 3) << "nothing more was queued";
  setdiskaccesshook(nullptr);
  wait_idle();
  for (int32_t id : ids) EXPECT_EQ(asyncstatus(id), 1);
  EXPECT_NE(asyncload("DATA\\F1.BIN", MEM_VMM), 0) << "collected requests are free again";
}

TEST_F(Async, CancellingAPendingRequestDoesNoIo) {
  hold_thread();
  std::vector<uint8_t> first(4000), second(4000, 0xEE);
  const int32_t a = asyncloadinto("DATA\\F0.BIN", first.data());
  const int32_t b = asyncloadinto("DATA\\F1.BIN", second.data());
  wait_held(1);  // a is in progress, waiting for disk time; b is pending
  asynccancel(b);
  grantdiskaccess();
  wait_idle();
  EXPECT_EQ(g_disk_requests.load(), 1) << "the cancelled request never asked for the disk";
  EXPECT_EQ(second, std::vector<uint8_t>(4000, 0xEE));
  EXPECT_EQ(asyncstatus(b), 0);
  EXPECT_EQ(asyncdone(a), asyncreader()->sentinel);
  EXPECT_EQ(0, std::memcmp(first.data(), pattern(3000).data(), 3000));
}

TEST_F(Async, CancellingTheRequestInProgressFailsIt) {
  hold_thread();
  const int32_t a = asyncload("DATA\\F2.BIN", MEM_VMM);
  wait_held(1);
  asynccancel(a);  // gives up its wait for the disk and releases it
  EXPECT_EQ(asyncreader()->inprogress.load(), nullptr);
  EXPECT_EQ(asyncstatus(a), 0);
  EXPECT_EQ(findblockbyname("F2.BIN", MEM_VMM), nullptr) << "its block was freed";
}

TEST_F(Async, AMissingFileFails) {
  const int32_t a = asyncload("DATA\\NOFILE.BIN", MEM_VMM);
  const int32_t b = asyncload("DATA\\NOFILE.BIN", MEM_VMM);
  ASSERT_NE(a, 0);
  wait_idle();
  EXPECT_EQ(asyncstatus(a), -1);
  EXPECT_EQ(asyncdone(b), nullptr);
  EXPECT_EQ(asyncstatus(b), 0) << "asyncdone released it";
}

TEST_F(Async, CollectingTwiceGivesNothingTheSecondTime) {
  std::vector<uint8_t> buf(4000);
  const int32_t a = asyncload("DATA\\F3.BIN", MEM_VMM);
  const int32_t b = asyncloadinto("DATA\\F4.BIN", buf.data());
  wait_idle();
  MemBlock* block = asyncdone(a);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(asyncdone(a), nullptr);
  EXPECT_EQ(asyncstatus(a), 0);
  freeblocknode(block);
  EXPECT_EQ(asyncstatus(b), 1);
  EXPECT_EQ(asyncstatus(b), 0);
  EXPECT_EQ(asyncdone(b), nullptr);
  EXPECT_EQ(0, std::memcmp(buf.data(), pattern(3004, 4).data(), 3004));
}

TEST_F(Async, ReadsOfTheOpenedFile) {
  std::vector<uint8_t> buf(100, 0xEE);
  const int32_t none = asyncread(0, buf.data(), 10);
  wait_idle();
  EXPECT_EQ(asyncstatus(none), -1) << "no file opened";

  // An archive entry: reads count from the entry's start.
  std::vector<mkdata::ArchiveEntry> list = {{"ONE.BIN", bytes("first")}, {"TWO.BIN", pattern(500, 9)}};
  std::string error;
  ASSERT_TRUE(mkdata::write_archive((game_ / "PACK.VIV").string(), mkdata::ArchiveForm::form2, list, &error));
  setbigfile("PACK");
  ASSERT_EQ(asyncopen("two.bin"), 1);
  const int32_t a = asyncreadcb(100, buf.data(), 50, record_completion);
  const int32_t b = asyncreadstart(buf.data() + 50, 10);
  const int32_t past = asyncread(480, buf.data() + 60, 40);
  wait_idle();
  while (g_completed.empty()) asyncdispatch(0, 0);
  EXPECT_EQ(g_completed, std::vector<int32_t>{a});
  EXPECT_EQ(asyncstatus(a), 0) << "a callback request is released by the dispatch";
  EXPECT_EQ(asyncstatus(b), 1);
  EXPECT_EQ(asyncstatus(past), -1) << "a read past the end fails";
  const auto two = pattern(500, 9);
  EXPECT_EQ(0, std::memcmp(buf.data(), two.data() + 100, 50));
  EXPECT_EQ(0, std::memcmp(buf.data() + 50, two.data(), 10));
  ASSERT_EQ(asyncopen(nullptr), 1);
  wait_idle();
  EXPECT_EQ(asyncreader()->handle, 0);
  EXPECT_EQ(asyncloadchunk(), 0);
}

// The reader opens entries of the current archive while the main thread does
// the same: both see whole, right entries.
TEST_F(Async, ArchiveEntriesLoadWhileTheMainThreadOpensOthers) {
  std::vector<mkdata::ArchiveEntry> list;
  for (int i = 0; i < 8; ++i) list.push_back({"ENTRY" + std::to_string(i) + ".BIN", pattern(1000 + 100 * static_cast<size_t>(i), static_cast<uint8_t>(i))});
  std::string error;
  ASSERT_TRUE(mkdata::write_archive((game_ / "PACK.VIV").string(), mkdata::ArchiveForm::form1, list, &error));
  setbigfile("PACK");
  for (int round = 0; round < 5; ++round) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(asyncload(list[static_cast<size_t>(i)].name.c_str(), MEM_VMM));
    for (int k = 0; k < 20; ++k) {
      const auto& e = list[4 + static_cast<size_t>(k % 4)];
      int32_t h = 0, o = 0, n = 0;
      ASSERT_EQ(openhandle(e.name.c_str(), &h, &o, &n), 1);
      std::vector<uint8_t> buf(static_cast<size_t>(n));
      EXPECT_EQ(readhandle(h, buf.data(), n), n);
      EXPECT_EQ(buf, e.data);
      closehandle(h);
    }
    wait_idle();
    for (int i = 0; i < 4; ++i) {
      MemBlock* block = asyncdone(ids[static_cast<size_t>(i)]);
      ASSERT_NE(block, nullptr);
      const auto& want = list[static_cast<size_t>(i)].data;
      ASSERT_EQ(blocknodesize(block), static_cast<int32_t>(want.size()));
      EXPECT_EQ(0, std::memcmp(blockaddress(block), want.data(), want.size()));
      freeblocknode(block);
    }
  }
}

// A slow reader: the I/O thread holds each request it takes until the
// clock's stepping thread waits for it (settles) or the step is over
// without waiting. A reader this slow finishes a read within a step only
// when the step waits for it.
std::atomic<bool> g_step_over{false};
std::atomic<int> g_served{0};
void slow_serve(const AsyncRequest*) {
  while (!plat::clock_settling() && !g_step_over.load()) std::this_thread::yield();
  ++g_served;
}

class SteppedAsync : public Async {
 protected:
  void SetUp() override {
    plat::clock_init(plat::ClockMode::stepped);
    Async::SetUp();
    g_step_over = false;
    g_served = 0;
    setasyncservehook(slow_serve);
  }
  void TearDown() override {
    g_step_over = true;
    setasyncservehook(nullptr);
    Async::TearDown();
    plat::clock_shutdown();
  }
  // One step of the clock; whether every request queued before it was read
  // when it returned.
  static bool step_read_all(uint32_t ms) {
    g_step_over = false;
    plat::clock_sleep(ms);
    const bool read = asyncreading() == 0;
    g_step_over = true;
    return read;
  }
};

// The stepped clock does not move on while a request queued before the
// step is still being read: each load reaches the dispatch at the same
// step however slow the reader thread is.
TEST_F(SteppedAsync, AStepEndsWithTheReadsQueuedBeforeItDone) {
  std::vector<uint8_t> buf(4000, 0xEE);
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = plat::clock_ms();
    const std::string name = "DATA\\F" + std::to_string(i) + ".BIN";
    const int32_t into = asyncloadinto(name.c_str(), buf.data());
    const int32_t block = asyncloadcb(name.c_str(), MEM_VMM, record_completion);
    ASSERT_NE(into, 0);
    ASSERT_NE(block, 0);
    EXPECT_TRUE(step_read_all(8)) << "step " << i;
    EXPECT_EQ(plat::clock_ms(), before + 8);
    EXPECT_EQ(asyncstatus(into), 1) << "step " << i;
    EXPECT_EQ(0, std::memcmp(buf.data(), pattern(3000 + static_cast<size_t>(i), static_cast<uint8_t>(i)).data(),
                             3000 + static_cast<size_t>(i)));
    asyncdispatch(0, 0);
    EXPECT_EQ(g_completed, std::vector<int32_t>{block}) << "step " << i;
    g_completed.clear();
    MemBlock* node = asyncdone(block);
    ASSERT_NE(node, nullptr);
    freeblocknode(node);
  }
  EXPECT_EQ(g_served.load(), 6);
}

// A read queued by a callback of the clock is read before the next callback
// runs, though both fall in one step.
int32_t g_loaded = 0;
int32_t g_seen = -2;
void queue_load(void*) { g_loaded = asyncload("DATA\\F5.BIN", MEM_VMM); }
void look_at_load(void*) { g_seen = asyncreading() == 0 ? asyncstatus(g_loaded) : 0; }

TEST_F(SteppedAsync, AReadQueuedByACallbackIsDoneWhenTheNextRuns) {
  plat::clock_schedule(3, queue_load, nullptr);
  plat::clock_schedule(4, look_at_load, nullptr);
  EXPECT_TRUE(step_read_all(10));
  EXPECT_NE(g_loaded, 0);
  EXPECT_EQ(g_seen, 1) << "the read had not been done when the next callback ran";
}

// A request that waits for disk time the program grants (a stream player
// pacing the disk) holds no step: granting may need time to move on.
TEST_F(SteppedAsync, ARequestWaitingForDiskTimeDoesNotHoldTheClock) {
  setasyncservehook(nullptr);
  hold_thread();
  const int32_t id = asyncload("DATA\\F1.BIN", MEM_VMM);
  ASSERT_NE(id, 0);
  wait_held(1);
  const uint32_t before = plat::clock_ms();
  plat::clock_sleep(8);
  EXPECT_GE(plat::clock_diff(plat::clock_ms(), before), 8);
  EXPECT_EQ(asyncreading(), 1) << "still waiting for disk time";
  EXPECT_EQ(asyncreader()->givenup.load(), nullptr) << "the step waited for it until the limit";
  grantdiskaccess();
  wait_idle();
  MemBlock* node = asyncdone(id);
  ASSERT_NE(node, nullptr);
  freeblocknode(node);
}

TEST_F(Async, CloseReleasesWhatIsLeft) {
  hold_thread();
  std::vector<uint8_t> buf(4000);
  asyncloadinto("DATA\\F0.BIN", buf.data());
  asyncload("DATA\\F1.BIN", MEM_VMM);
  asyncload("DATA\\F2.BIN", MEM_VMM);
  wait_held(1);
  closeasync();
  EXPECT_EQ(asyncreader(), nullptr);
  EXPECT_EQ(findblockbyname("asyncfile", MEM_VMM), nullptr);
  EXPECT_EQ(findblockbyname("asyncreader", MEM_VMM), nullptr);
  EXPECT_EQ(asyncload("DATA\\F1.BIN", MEM_VMM), 0);
  ASSERT_NE(initasync(2, MEM_VMM), nullptr) << "starts again";
}

}  // namespace
