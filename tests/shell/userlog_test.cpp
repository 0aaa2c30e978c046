/*
 * Tests the user log, a file with a 48-byte header followed by 288-byte records, through the UL
 * calls and by looking at the stored bytes. The first call that needs a missing log creates it
 * with two default records, so the records a test adds start at number 2. A record is summed and
 * rotated by one bit when it is added, and turned back and checked when it is read. Deleting only
 * marks a record free, and the header's total and live counts tell the next addition whether there
 * is a number to reuse. The fixture gives each test its own directory and a running memory
 * manager.
 */
#include "shell/userlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "platform/files.h"
#include "shell_fixture.h"

namespace {

class UserLog : public shelltest::GameDirs {
 protected:
  void SetUp() override {
    GameDirs::SetUp();
    // Records and lists that the log allocates come from this memory manager, so it must be
    // running before a test body starts.
    ASSERT_GT(initmemman(64, 524288, 0), 0);
    log_ = game_ / "USER" / "USER.LOG";
    std::filesystem::create_directories(log_.parent_path());
  }
  void TearDown() override {
    // The write limit is global, so it is lifted here even if the test that set it ended early.
    plat::files_fail_writes_after(-1);
    restorememman();
    GameDirs::TearDown();
  }

  std::vector<uint8_t> file() const { return shelltest::read_bytes(log_); }

  // Fills a record with bytes that depend on the seed, so that mixed-up records show. Seed 7 gives
  // keys 0x0707, 0x0708 and so on. Number and state stay 0 because ULAddEntry assigns them.
  static UserLogRecord make(const char* name, uint8_t seed) {
    UserLogRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    for (size_t i = 0; i < sizeof r.profile; ++i) r.profile[i] = static_cast<uint8_t>(seed + 31 * i);
    for (int i = 0; i < kULAssignments; ++i) r.keys[i] = static_cast<uint16_t>(seed * 257 + i);
    r.profile_byte = static_cast<int8_t>(seed);
    return r;
  }

  std::filesystem::path log_;
};

TEST_F(UserLog, AFreshLogHoldsTheTwoDefaultRecords) {
  ASSERT_FALSE(std::filesystem::exists(log_));
  UserLogHeader h{};
  ASSERT_EQ(ULOpen(&h), UL_OPENED);
  EXPECT_EQ(h.version, 101u);
  EXPECT_EQ(h.signature, 0xBEEFu);
  EXPECT_EQ(h.count, 2u);
  EXPECT_EQ(h.live, 2u);
  EXPECT_EQ(file().size(), 48u + 2 * 288u);
  for (uint32_t i = 0; i < 2; ++i) {
    UserLogRecord r{};
    ASSERT_NE(ULReadEntry(i, &r), nullptr);
    EXPECT_EQ(r.number, i);
    EXPECT_EQ(r.state, i == 0 ? UL_USED_FIRST : UL_USED);
    EXPECT_EQ(r.flags, 0);
    EXPECT_STREQ(r.name, "VOLTAROS");
    EXPECT_EQ(r.profile_byte, static_cast<int8_t>(i) - 1);
    EXPECT_EQ(std::memcmp(r.keys, kULDefaultKeys, sizeof r.keys), 0);
    EXPECT_EQ(std::memcmp(r.buttons, kULDefaultButtons, sizeof r.buttons), 0);
    EXPECT_EQ(std::memcmp(r.buttons2, kULDefaultButtons2, sizeof r.buttons2), 0);
    for (uint8_t b : r.profile) EXPECT_EQ(b, 0);
  }
  // The default controls, spot-checked as stored bytes.
  std::vector<uint8_t> f = file();
  // Offsets inside record 1, past the header and record 0. The tables hold 16-bit values stored
  // low byte first, so 2 * 6 reaches the low byte of entry 6 and 2 * 8 + 1 the high byte of entry
  // 8.
  EXPECT_EQ(f[48 + 288 + 196], 0x48);
  EXPECT_EQ(f[48 + 288 + 226 + 2 * 6], 4);
  EXPECT_EQ(f[48 + 288 + 256 + 2 * 8 + 1], 0x40);  // 0x4000
}

TEST_F(UserLog, CreateNamesRecordsWithNumbersWhenMoreThanTwo) {
  // The argument is one less than the number of records made: 3 gives four, numbered 0 to 3. The
  // number in a name counts from 1, so record 3 is called 4.
  ASSERT_EQ(ULCreate(3), 0);
  UserLogHeader h{};
  ASSERT_EQ(ULOpen(&h), UL_OPENED);
  EXPECT_EQ(h.count, 4u);
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(3, &r), nullptr);
  EXPECT_STREQ(r.name, "VOLTAROS 4");
  EXPECT_EQ(r.profile_byte, 2);
  EXPECT_EQ(ULCreate(-1), -1);
}

TEST_F(UserLog, AddedRecordReadsBackAsAdded) {
  UserLogRecord in = make("Ann", 7);
  ASSERT_EQ(ULAddEntry(&in), 0);
  EXPECT_EQ(in.number, 2u);  // appended: the counts were equal
  EXPECT_EQ(in.state, UL_USED);
  UserLogHeader h{};
  ASSERT_EQ(ULOpen(&h), UL_OPENED);
  EXPECT_EQ(h.count, 3u);
  EXPECT_EQ(h.live, 3u);
  // Stored rotated, with flag bit 0.
  std::vector<uint8_t> f = file();
  EXPECT_EQ(f[48 + 2 * 288 + 6] & 1, 1);
  // Without a buffer to fill, ULReadEntry allocates the record as a block named newul, which the
  // caller must free.
  UserLogRecord* out = ULReadEntry(2, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->flags, 0);
  // The comparison covers all 288 bytes, so ULAddEntry must also have left the final number, state
  // and sum in the caller's record, and its flags unrotated.
  EXPECT_EQ(std::memcmp(out, &in, sizeof in), 0);
  EXPECT_EQ(std::string(blockname(findblock(out)), 5), "newul");
  freeblock(out);
  EXPECT_EQ(ULReadEntry(3, nullptr), nullptr);
}

TEST_F(UserLog, AddingAfterADeletionReusesTheNumber) {
  UserLogRecord a = make("Ann", 1), b = make("Bo", 2), c = make("Cy", 3);
  ASSERT_EQ(ULAddEntry(&a), 0);
  ASSERT_EQ(ULAddEntry(&b), 0);
  // Deletion needs both the name, in either case, and the number to match the same record. Ann is
  // number 2 and Bo number 3, so each of these pairs mixes two records.
  EXPECT_EQ(ULDeleteEntry("ann", 3), -1);  // wrong number
  EXPECT_EQ(ULDeleteEntry("Bo", 2), -1);   // wrong name
  ASSERT_EQ(ULDeleteEntry("ANN", 2), 0);
  UserLogHeader h{};
  ASSERT_EQ(ULOpen(&h), UL_OPENED);
  // The freed record stays in the file and in the total count; just the live count drops. That
  // difference, 3 against 4, is what makes the next addition reuse number 2.
  EXPECT_EQ(h.count, 4u);
  EXPECT_EQ(h.live, 3u);
  UserLogRecord freed{};
  ASSERT_NE(ULReadEntry(2, &freed), nullptr);
  EXPECT_EQ(freed.state, UL_FREE);
  EXPECT_EQ(freed.number, 2u);
  ASSERT_EQ(ULAddEntry(&c), 0);
  EXPECT_EQ(c.number, 2u);
  ASSERT_EQ(ULOpen(&h), UL_OPENED);
  EXPECT_EQ(h.count, 4u);
  EXPECT_EQ(h.live, 4u);
  // The state-2 record cannot be deleted.
  EXPECT_EQ(ULDeleteEntry("VOLTAROS", 0), -1);
}

// Tries 286 bytes with four masks each, 1144 damaged logs in all. The record is still returned
// each time, with UL_BADSUM set, so callers must look at the flags. The first six bytes, which are
// not rotated, are covered by the sum too.
TEST_F(UserLog, EveryChangedByteIsCaughtByTheSum) {
  UserLogRecord in = make("Dee", 9);
  ASSERT_EQ(ULAddEntry(&in), 0);
  const std::vector<uint8_t> good = file();
  const size_t at = 48 + 288 * in.number;
  for (size_t i = 0; i < 288; ++i) {
    if (i == 6 || i == 7) continue;  // the flags say how to read the rest
    for (uint8_t x : {0x01, 0x80, 0xFF, 0x5A}) {
      std::vector<uint8_t> bad = good;
      bad[at + i] ^= x;
      shelltest::write_bytes(log_, bad);
      UserLogRecord r{};
      ASSERT_NE(ULReadEntry(in.number, &r), nullptr);
      EXPECT_TRUE(r.flags & UL_BADSUM) << "byte " << i << " xor " << int(x);
    }
  }
  shelltest::write_bytes(log_, good);
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(in.number, &r), nullptr);
  EXPECT_EQ(r.flags, 0);
}

// ULRotateOut stores the sum in the last byte and then moves bytes 24 to 287 right by one bit as a
// ring. The order matters, because the sum's lowest bit wraps round to the top of byte 24.
TEST(UserLogRotation, RoundTripsAndMovesBitsAsABigEndianString) {
  UserLogRecord r{};
  auto* b = reinterpret_cast<uint8_t*>(&r);
  for (size_t i = 0; i < 288; ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  r.flags = 0;
  UserLogRecord before = r;
  ULRotateOut(r);
  EXPECT_EQ(r.flags, UL_ROTATED);
  // Byte 24's new top bit is byte 287's lowest (the sum written first).
  const uint8_t sum = ULByteSum(before);
  EXPECT_EQ(b[24] >> 7, sum & 1);
  EXPECT_EQ(b[24] & 0x7F, before.profile[0] >> 1);
  // With this pattern bytes 24 and 25 start as 0x83 and 0xA8. Byte 25 becomes 0x54 with the low
  // bit of 0x83 on top, which is 0xD4.
  EXPECT_EQ(b[25], static_cast<uint8_t>((before.profile[1] >> 1) | (before.profile[0] << 7)));
  EXPECT_EQ(std::memcmp(b, &before, 6), 0);  // the head is not rotated
  ULRotateIn(r);
  before.sum = sum;
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  // A record stored without rotation is read as it is.
  UserLogRecord plain = before;
  ULRotateIn(plain);
  EXPECT_EQ(std::memcmp(&plain, &before, sizeof plain), 0);
}

TEST_F(UserLog, LongNameIsCutTo15) {
  UserLogRecord in = make("", 4);
  // The name field is 16 bytes at offset 8, so 20 letters leave no terminating zero and cover four
  // profile bytes. Going through the record's address keeps the copy within one object.
  std::memcpy(reinterpret_cast<char*>(&in) + 8, "ABCDEFGHIJKLMNOPQRST", 20);  // runs into the profile
  ASSERT_EQ(ULAddEntry(&in), 0);
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(in.number, &r), nullptr);
  EXPECT_STREQ(r.name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(ULFindByName("abcdefghijklmno", nullptr), static_cast<int32_t>(in.number));
}

TEST_F(UserLog, FindAndListWalkUsedRecordsOnly) {
  UserLogRecord a = make("Pat", 1), b = make("Kim", 2), c = make("pat", 3);
  ASSERT_EQ(ULAddEntry(&a), 0);
  ASSERT_EQ(ULAddEntry(&b), 0);
  ASSERT_EQ(ULAddEntry(&c), 0);
  UserLogRecord r{};
  EXPECT_EQ(ULFindByName("PAT", &r), 2);
  // ULFindNext goes on from the record in r, looking for the same name after its number, and
  // refills r with what it finds. Record 4 is found because case does not count.
  EXPECT_EQ(ULFindNext(&r), 4);
  EXPECT_EQ(r.profile_byte, 3);
  EXPECT_EQ(ULFindNext(&r), -1);
  // Searching by name does find the state-2 record 0, unlike the list below, which leaves it out.
  EXPECT_EQ(ULFindByName("VOLTAROS", &r), 0);
  EXPECT_EQ(ULFindNext(&r), 1);
  EXPECT_EQ(ULFindByName("nobody", &r), -1);

  ASSERT_EQ(ULDeleteEntry("Kim", 3), 0);
  int32_t count = 0;
  UserLogListEntry* list = ULListEntries(&count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 3);  // VOLTAROS (state 1), Pat, pat; not the state-2 record
  // Packed entries: copy the fields out before comparing.
  uint32_t first = list[0].number, third = list[2].number;
  int8_t third_byte = list[2].profile_byte;
  EXPECT_EQ(first, 1u);
  EXPECT_STREQ(list[1].name, "Pat");
  EXPECT_EQ(third, 4u);
  EXPECT_EQ(third_byte, 3);
  EXPECT_EQ(std::string(blockname(findblock(list)), 9), "ulentries");
  freeblock(list);
}

TEST_F(UserLog, ListIsBoundedByItsAllocation) {
  UserLogRecord a = make("Pat", 1), b = make("Kim", 2);
  ASSERT_EQ(ULAddEntry(&a), 0);
  ASSERT_EQ(ULAddEntry(&b), 0);
  // A live count lower than the used records.
  std::vector<uint8_t> f = file();
  // Byte 12 is the low byte of the live count. Three records would qualify for the list, but it is
  // allocated from this count and must stop after one entry.
  f[12] = 1;
  shelltest::write_bytes(log_, f);
  int32_t count = 0;
  UserLogListEntry* list = ULListEntries(&count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(blocksize(list), static_cast<int32_t>(sizeof(UserLogListEntry)));
  freeblock(list);
}

TEST_F(UserLog, WriteEntryStoresAsIsAtItsPlace) {
  UserLogRecord r{};
  ASSERT_NE(ULReadEntry(1, &r), nullptr);
  std::snprintf(r.name, sizeof r.name, "Renamed");
  ASSERT_EQ(ULWriteEntry(&r), 0);
  std::vector<uint8_t> f = file();
  // ULWriteEntry neither rotates nor sums again, so the file holds exactly the caller's bytes.
  EXPECT_EQ(std::memcmp(f.data() + 48 + 288, &r, sizeof r), 0);
  // Numbers 0 and 1 exist; 2 equals the count, and ULWriteEntry does not extend the log.
  r.number = 2;
  EXPECT_EQ(ULWriteEntry(&r), -1);
  EXPECT_EQ(file(), f);
}

TEST_F(UserLog, UnreadableLogIsReportedNotRecreated) {
  std::filesystem::create_directories(log_);  // exists, but is no file
  UserLogRecord a = make("Ann", 1);
  EXPECT_EQ(ULOpen(nullptr), UL_FAILED);
  EXPECT_EQ(ULAddEntry(&a), -1);
  EXPECT_TRUE(std::filesystem::is_directory(log_));
}

// One header byte to overwrite: where it is, and its new value.
struct RefusedCase {
  const char* label;
  size_t offset;
  uint8_t value;
};

// Each case spoils one header field of a log with two records. A count of 3 would need 912 bytes
// where the file has 624. No call may repair or replace such a log, so the bytes are compared
// after all of them.
TEST_F(UserLog, ForeignOrDamagedLogsAreRefusedAndKept) {
  ASSERT_EQ(ULOpen(nullptr), UL_OPENED);
  const std::vector<uint8_t> good = file();
  for (RefusedCase c : {RefusedCase{"version", 0, 102}, RefusedCase{"signature", 4, 0xEE},
                        RefusedCase{"count past the file", 8, 3}, RefusedCase{"live above count", 12, 3}}) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    shelltest::write_bytes(log_, bad);
    UserLogRecord a = make("Ann", 1);
    EXPECT_EQ(ULOpen(nullptr), UL_REFUSED);
    EXPECT_EQ(ULAddEntry(&a), -1);
    EXPECT_EQ(ULDeleteEntry("VOLTAROS", 1), -1);
    EXPECT_EQ(ULReadEntry(0, &a), nullptr);
    EXPECT_EQ(file(), bad);
  }
  // Three bytes are too short even for the header; this too is refused, not taken for a missing
  // log.
  shelltest::write_bytes(log_, {1, 2, 3});
  EXPECT_EQ(ULOpen(nullptr), UL_REFUSED);
  EXPECT_EQ(file().size(), 3u);
}

TEST_F(UserLog, FailedWriteLeavesTheOldLog) {
  ASSERT_EQ(ULOpen(nullptr), UL_OPENED);
  const std::vector<uint8_t> before = file();
  plat::files_fail_writes_after(100);
  UserLogRecord a = make("Ann", 1);
  EXPECT_EQ(ULAddEntry(&a), -1);
  plat::files_fail_writes_after(-1);
  // Comparing the whole file also catches an addition that got only part of its data written.
  EXPECT_EQ(file(), before);
}

}  // namespace
