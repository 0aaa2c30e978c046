// The league database's file access: reads, renames that must never replace
// a file, removal, directory listing and the fault injection the crash tests
// rely on.
#include "shell/dbio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/temp_dir.h"

namespace {

using shelltest::read_bytes;
using shelltest::TempDir;
using shelltest::write_bytes;

// Exercises the file layer on real files in a temporary directory that is new for each test. A
// test plants its bytes with write_bytes, acts through dbio, and checks file contents with
// read_bytes. Fault injection and the file roots outlast a single test, so TearDown resets both
// even when a test stops halfway.
class DbioTest : public ::testing::Test {
 protected:
  // These tests use host paths directly: the untranslated form, with no
  // file roots configured.
  void SetUp() override { plat::files_reset(); }
  void TearDown() override {
    dbio::failAfter(-1);
    plat::files_reset();
  }
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  TempDir dir;
};

TEST_F(DbioTest, HostPathTurnsBackslashesIntoSlashesBeforeRootsAreSet) {
  EXPECT_EQ(dbio::hostPath("DB\\ZEBOR001.DBF"), "DB/ZEBOR001.DBF");
}

// Each byte is its offset plus one, so three bytes from offset 2 must be 3, 4 and 5. A read of
// three from offset 4 would need seven bytes and fails as a whole instead of returning a part.
TEST_F(DbioTest, ReadAtReadsTheBytesAtAnOffsetAndFailsOnAShortRead) {
  write_bytes(dir.path() / "f", {1, 2, 3, 4, 5, 6});
  dbio::File f;
  ASSERT_TRUE(f.open(path("f"), false));
  EXPECT_EQ(f.size(), 6);
  uint8_t got[3] = {};
  ASSERT_TRUE(f.readAt(2, got, 3));
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[2], 5);
  EXPECT_FALSE(f.readAt(4, got, 3)) << "only two bytes remain";
  EXPECT_FALSE(f.readAt(7, got, 1)) << "past the end";
}

TEST_F(DbioTest, OpeningAMissingFileFailsAndLeavesNothingOpen) {
  dbio::File f;
  EXPECT_FALSE(f.open(path("missing"), false));
  EXPECT_FALSE(f.isOpen());
  uint8_t b = 0;
  EXPECT_FALSE(f.readAt(0, &b, 1));
  // The size of a file that is not open is -1, which keeps it distinct from an empty file's 0.
  EXPECT_EQ(f.size(), -1);
}

TEST_F(DbioTest, RenameMovesTheFileAndReportsSuccess) {
  write_bytes(dir.path() / "from", {9, 8, 7});
  ASSERT_TRUE(dbio::rename(path("from"), path("to")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "from"));
  EXPECT_EQ(read_bytes(dir.path() / "to"), (std::vector<uint8_t>{9, 8, 7}));
}

// A plain POSIX rename silently replaces its target, so the refusal has to come from dbio. The
// files differ in length and content, which makes a lost source or an overwritten target visible.
TEST_F(DbioTest, RenameNeverReplacesAnExistingFile) {
  write_bytes(dir.path() / "from", {1});
  write_bytes(dir.path() / "to", {2, 2});
  EXPECT_FALSE(dbio::rename(path("from"), path("to")));
  EXPECT_EQ(read_bytes(dir.path() / "from"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(read_bytes(dir.path() / "to"), (std::vector<uint8_t>{2, 2}));
}

TEST_F(DbioTest, RenameOfAMissingFileFails) {
  EXPECT_FALSE(dbio::rename(path("nothing"), path("to")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "to"));
}

TEST_F(DbioTest, RemoveDeletesAFileAndFailsWhenThereIsNone) {
  write_bytes(dir.path() / "f", {1});
  EXPECT_TRUE(dbio::exists(path("f")));
  EXPECT_TRUE(dbio::remove(path("f")));
  EXPECT_FALSE(dbio::exists(path("f")));
  EXPECT_FALSE(dbio::remove(path("f")));
}

TEST_F(DbioTest, ExistsIsFalseForADirectory) {
  std::filesystem::create_directories(dir.path() / "sub");
  EXPECT_FALSE(dbio::exists(path("sub")));
}

// ZEBOR.TMP shares the prefix but not the extension. The names come back in their own case, and
// the expected order is the same whether or not sorting ignores case. A missing directory gives an
// empty list, not an error.
TEST_F(DbioTest, ListMatchingIgnoresCaseAndSortsTheNames) {
  for (const char* name : {"zebor002.dbf", "ZEBOR001.DBF", "other.txt", "ZEBOR.TMP"})
    write_bytes(dir.path() / name, {0});
  EXPECT_EQ(dbio::listMatching(dir.path().string(), "ZEBOR*.DBF"),
            (std::vector<std::string>{"ZEBOR001.DBF", "zebor002.dbf"}));
  EXPECT_TRUE(dbio::listMatching(path("nowhere"), "*").empty());
}

// The block ends the discarded writer's life before a second one opens the same path. The new
// contents are shorter than the old, so a write in place would leave a third byte behind.
TEST_F(DbioTest, AnAtomicFileReplacesTheOldContentsOnlyOnCommit) {
  write_bytes(dir.path() / "f", {1, 1, 1});
  {
    dbio::AtomicFile a;
    ASSERT_TRUE(a.open(path("f")));
    const uint8_t data[2] = {5, 6};
    ASSERT_TRUE(a.writeAt(0, data, 2));
    a.discard();
  }
  EXPECT_EQ(read_bytes(dir.path() / "f"), (std::vector<uint8_t>{1, 1, 1}));
  dbio::AtomicFile a;
  ASSERT_TRUE(a.open(path("f")));
  const uint8_t data[2] = {5, 6};
  ASSERT_TRUE(a.writeAt(0, data, 2));
  ASSERT_TRUE(a.commit());
  EXPECT_TRUE(a.replaced());
  EXPECT_EQ(read_bytes(dir.path() / "f"), (std::vector<uint8_t>{5, 6}));
}

TEST_F(DbioTest, InjectedFaultsStartAfterTheGivenNumberOfOperations) {
  write_bytes(dir.path() / "f", {1, 2});
  dbio::failAfter(1);
  dbio::File f;
  ASSERT_TRUE(f.open(path("f"), false));  // operation 1 succeeds
  uint8_t b = 0;
  EXPECT_FALSE(f.readAt(0, &b, 1));  // operation 2 fails
  EXPECT_FALSE(dbio::rename(path("f"), path("g")));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "f"));
  // Refused operations count too: the open, the failed read and the failed rename make three. The
  // exists check goes through the standard library and adds nothing.
  EXPECT_EQ(dbio::operationCount(), 3);
  // Switching the faults off revives the handle that was already open; no second open is needed.
  dbio::failAfter(-1);
  EXPECT_TRUE(f.readAt(1, &b, 1));
  EXPECT_EQ(b, 2);
}

TEST_F(DbioTest, AnInjectedFaultAtCommitLeavesTheOldFile) {
  write_bytes(dir.path() / "f", {1, 1});
  dbio::AtomicFile a;
  ASSERT_TRUE(a.open(path("f")));
  const uint8_t data[1] = {7};
  ASSERT_TRUE(a.writeAt(0, data, 1));
  // A budget of 0 makes the very next operation fail. It is set only after the open and the write,
  // so the fault falls on the commit.
  dbio::failAfter(0);
  EXPECT_FALSE(a.commit());
  dbio::failAfter(-1);
  EXPECT_FALSE(a.replaced());
  EXPECT_EQ(read_bytes(dir.path() / "f"), (std::vector<uint8_t>{1, 1}));
}

}  // namespace
