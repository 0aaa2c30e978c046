#include "shell/rfasync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/asyncio.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/pack.h"
#include "mkdata/archive_writer.h"
#include "shell/resfile.h"
#include "shell_fixture.h"

namespace {

// How long a wait for the reader thread may last before the test gives up on
// it: a bound for a broken reader, never reached by a slow machine.
constexpr auto kReaderLimit = std::chrono::seconds(60);

struct Completion {
  int32_t calls = 0;
  int32_t status = 0;
  void* data = nullptr;
};
Completion g_done;

void on_done(int32_t status, void* data) {
  ++g_done.calls;
  g_done.status = status;
  g_done.data = data;
}

// A reader whose requests stay pending until the test finishes them.
struct Pending {
  std::vector<int32_t> status;  // by id
  bool refuse = false;
};
Pending g_pending;

const RFAsyncReader kPendingReader = {
    .initasync = [](int32_t) { return true; },
    .closeasync = [] { g_pending = Pending{}; },
    .asyncload = [](const char*, uint32_t) -> int32_t {
      if (g_pending.refuse) return -1;
      g_pending.status.push_back(0);
      return static_cast<int32_t>(g_pending.status.size() - 1);
    },
    .asyncopen = [](const char*) { return true; },
    .asyncread = [](int32_t, void*, int32_t) -> int32_t {
      if (g_pending.refuse) return -1;
      g_pending.status.push_back(0);
      return static_cast<int32_t>(g_pending.status.size() - 1);
    },
    .asyncdone = [](int32_t) -> void* { return nullptr; },
    .asyncstatus = [](int32_t id) {
      return id >= 0 && id < static_cast<int32_t>(g_pending.status.size()) ? g_pending.status[static_cast<size_t>(id)] : -1;
    },
    .asynccancel = [](int32_t id) {
      if (id >= 0 && id < static_cast<int32_t>(g_pending.status.size())) g_pending.status[static_cast<size_t>(id)] = -1;
    },
};

class AsyncTable : public shelltest::GameDirs {
 protected:
  void SetUp() override {
    GameDirs::SetUp();
    ASSERT_GT(initmemman(64, 524288, 0), 0);
    g_done = Completion{};
    std::filesystem::create_directories(cd_ / "GAMEDATA");
    std::filesystem::create_directories(cd_ / "PHOTOS");
    std::filesystem::create_directories(cd_ / "GUI");
    shelltest::write_bytes(cd_ / "GAMEDATA" / "ARENA.VIV", {'a', 'r', 'e', 'n', 'a'});
  }
  void TearDown() override {
    RFAsyncShutdown();
    RFAsyncSetReader(nullptr);
    setbigfile(nullptr);
    closefilehandles();
    restorememman();
    GameDirs::TearDown();
  }

  // Runs the reader's dispatch and the poll until the callback came (or a
  // minute passed: the reader is broken, not merely slow).
  static void pump() {
    const int32_t calls = g_done.calls;
    const auto limit = std::chrono::steady_clock::now() + kReaderLimit;
    while (g_done.calls == calls && std::chrono::steady_clock::now() < limit) {
      asyncdispatch(0, 0);
      RFAsyncPoll(0, 0);
      if (g_done.calls == calls) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(AsyncTable, WholeFileLoadCompletesThroughThePoll) {
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), 12);
  EXPECT_EQ(RFAsyncInit(5), 12);  // a second start changes nothing
  void* result = nullptr;
  int32_t slot = RFAsyncLoadById(RFROW_ARENA, &result, 0, on_done);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(g_done.calls, 0);  // completions come only from the poll
  pump();
  ASSERT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, 1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::memcmp(result, "arena", 5), 0);
  EXPECT_EQ(RFAsyncTable()[0].request, -1);
  EXPECT_EQ(RFAsyncCount(0), 0);
  freeblock(result);

  // A missing file fails in the reader: the callback hears -1.
  result = &g_done;
  ASSERT_EQ(RFAsyncLoadById(RFROW_TROPHY, &result, 0, on_done), 0);
  pump();
  EXPECT_EQ(g_done.calls, 2);
  EXPECT_EQ(g_done.status, -1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(RFAsyncTable()[0].request, -1);
}

TEST_F(AsyncTable, ArchiveEntriesStoredAndUnpacked) {
  std::vector<uint8_t> photo(3000);
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i / 7);
  std::vector<mkdata::ArchiveEntry> entries = {
      {"s2000.fsh", packimage(PACKRUN, photo)},
      {"s012.fsh", packimage(PACKPAIR, photo)},
  };
  ASSERT_TRUE(mkdata::write_archive((cd_ / "PHOTOS" / "SPHOTO.VIV").string(), mkdata::ArchiveForm::form2, entries));
  std::vector<mkdata::ArchiveEntry> help = {{"EDLNE.TXT", {'h', 'i'}}, {"EMPTYE.TXT", {}}};
  ASSERT_TRUE(mkdata::write_archive((cd_ / "GUI" / "HELPFILE.VIV").string(), mkdata::ArchiveForm::form1, help));
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), 12);

  void* text = nullptr;
  ASSERT_EQ(RFAsyncLoadById(89, &text, 0, on_done), 0);
  void* stored = text;
  pump();
  EXPECT_EQ(g_done.status, 1);
  EXPECT_EQ(g_done.data, stored);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::memcmp(text, "hi", 2), 0);
  freeblock(text);

  for (int32_t number : {2500, -3, 12}) {
    SCOPED_TRACE(number);
    void* out = nullptr;
    g_done = Completion{};
    ASSERT_GE(RFLoadPhoto(number, 0, &out, 0, on_done), 0);
    pump();
    ASSERT_EQ(g_done.status, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(blocksize(out), 3000);
    EXPECT_EQ(std::memcmp(out, photo.data(), photo.size()), 0);
    EXPECT_EQ(std::string(blockname(findblock(out)), 10), "big decomp");
    freeblock(out);
  }
  // A large photo that does not exist, and an empty entry, are refused.
  void* out = nullptr;
  EXPECT_EQ(RFLoadPhoto(1, 1, &out, 0, on_done), -1);
  EXPECT_EQ(RFLoadPhoto(1, 0, &out, 0, on_done), -1);
  EXPECT_EQ(RFAsyncLoadByName(RFROW_HELP_FIRST, "EMPTYE.TXT", 0, &out, 0, on_done), -1);
}

TEST_F(AsyncTable, ThirteenthLoadIsRefusedAndCancelCoversEverySlot) {
  RFAsyncSetReader(&kPendingReader);
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), 12);
  void* results[13] = {};
  for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(RFAsyncLoadById(RFROW_ARENA, &results[i], 0, on_done), i);
  EXPECT_EQ(RFAsyncLoadById(RFROW_ARENA, &results[12], 0, on_done), -1);
  RFAsyncPoll(0, 0);
  EXPECT_EQ(g_done.calls, 0);  // all still pending

  // Slot 11 lies past the count once loads finish out of order: cancel
  // must still reach it.
  g_pending.status[0] = -1;  // the first load fails
  RFAsyncPoll(0, 0);
  EXPECT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, -1);
  for (int32_t i = 1; i < 11; ++i) EXPECT_EQ(RFAsyncCancel(i), 1) << i;
  EXPECT_EQ(RFAsyncCount(0), 0);  // the count says nothing is queued
  results[11] = &g_done;
  EXPECT_EQ(RFAsyncCancel(11), 1);
  EXPECT_EQ(results[11], nullptr);
  EXPECT_EQ(g_done.status, -1);
  EXPECT_EQ(RFAsyncCancel(11), 0);  // free now
  EXPECT_EQ(RFAsyncCancel(12), 0);
  EXPECT_EQ(RFAsyncCancel(-1), 0);

  // A refusing reader frees the slot it would have taken.
  g_pending.refuse = true;
  EXPECT_EQ(RFAsyncLoadById(RFROW_ARENA, &results[0], 0, on_done), -1);
  EXPECT_EQ(RFAsyncTable()[0].request, -1);
}

TEST_F(AsyncTable, OpenByRowThenReadAsynchronously) {
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), 12);
  EXPECT_EQ(RFAsyncOpenById(0), 0);
  ASSERT_EQ(RFAsyncOpenById(RFROW_ARENA), 1);
  char buf[3] = {};
  int32_t id = asyncread(1, buf, 3);
  ASSERT_NE(id, 0);
  int32_t status = 0;
  const auto limit = std::chrono::steady_clock::now() + kReaderLimit;
  while (status == 0 && std::chrono::steady_clock::now() < limit) {
    status = asyncstatus(id);
    if (status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::string(buf, 3), "ren");
}

TEST_F(AsyncTable, NothingBeforeInitOrAfterShutdown) {
  void* out = nullptr;
  EXPECT_EQ(RFAsyncLoadById(RFROW_ARENA, &out, 0, on_done), -1);
  EXPECT_EQ(RFAsyncCancel(0), 0);
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), 12);
  RFAsyncShutdown();
  EXPECT_EQ(RFAsyncTable(), nullptr);
  EXPECT_EQ(RFAsyncLoadById(RFROW_ARENA, &out, 0, on_done), -1);
}

}  // namespace
