/*
 * Exercises the file wrappers on real files in a scratch game directory. The first test follows
 * one handle through writing, seeking, reading and closing, so each check depends on the position
 * the previous call left. The second works on whole files by name and ends with paths outside the
 * game's directories.
 */
#include "shell/rffile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell_fixture.h"

namespace {

class FileWrappers : public shelltest::GameDirs {
 protected:
  std::string game(const char* name) const { return game_.string() + "/" + name; }
};

TEST_F(FileWrappers, ReadWriteSeekAndEnd) {
  RFFileHandle h = filecreate(game("DB\\A.BIN").c_str(), 3);
  ASSERT_EQ(h, RF_NOFILE);  // no DB directory yet
  std::filesystem::create_directories(game_ / "DB");
  // The lower-case path has to reach the upper-case DB directory just made, even on a
  // case-sensitive file system.
  h = filecreate(game("db\\a.bin").c_str(), 3);
  ASSERT_NE(h, RF_NOFILE);
  int32_t n = 0;
  EXPECT_EQ(filewrite(h, "hello", 5, &n), RF_OK);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(filesize(h), 5);
  EXPECT_EQ(fileseek(h, 0, 1), RF_OK);
  char buf[8] = {};
  EXPECT_EQ(fileread(h, buf, 3, &n), RF_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(filereadbyte(h), 'l');
  // Origin 3 counts from the end: 5 - 1 = 4 is the 'o'. Counted from the current position, also 4,
  // the next byte would be 'l' again.
  EXPECT_EQ(fileseek(h, -1, 3), RF_OK);
  EXPECT_EQ(filereadbyte(h), 'o');
  EXPECT_EQ(filereadbyte(h), -1);
  EXPECT_EQ(fileread(h, buf, 3, &n), RF_EOF);
  EXPECT_EQ(fileseek(h, -10, 2), RF_FAIL);
  EXPECT_EQ(fileseek(h, 0, 9), RF_FAIL);
  EXPECT_EQ(fileclose(h), 1);
  EXPECT_EQ(fileclose(h), 0);
  EXPECT_EQ(fileread(h, buf, 1, &n), RF_READERROR);
  EXPECT_EQ(fileopen(game("DB\\NONE.BIN").c_str(), 1), RF_NOFILE);
}

TEST_F(FileWrappers, CopyMoveRenameDeleteAndSearch) {
  std::filesystem::create_directories(game_ / "DB");
  shelltest::write_bytes(game_ / "DB" / "ZEBOR001.DBF", {1, 2, 3});
  shelltest::write_bytes(game_ / "DB" / "ZEBOR002.DBF", {4});
  shelltest::write_bytes(game_ / "DB" / "OTHER.TXT", {5});
  // The last argument decides whether an existing target may be replaced: 0 refuses, 1 overwrites.
  // filerename has no such argument and refuses an existing target.
  EXPECT_EQ(filecopy(game("DB\\ZEBOR001.DBF").c_str(), game("DB\\ZEBOR002.DBF").c_str(), 0), RF_FAIL);
  EXPECT_EQ(filecopy(game("DB\\ZEBOR001.DBF").c_str(), game("DB\\ZEBOR002.DBF").c_str(), 1), RF_OK);
  EXPECT_EQ(shelltest::read_bytes(game_ / "DB" / "ZEBOR002.DBF"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(filerename(game("DB\\ZEBOR002.DBF").c_str(), game("DB\\ZEBOR001.DBF").c_str()), RF_FAIL);
  EXPECT_EQ(filemove(game("DB\\ZEBOR002.DBF").c_str(), game("DB\\ZEBOR003.DBF").c_str(), 0), RF_OK);

  FileFindRecord r{};
  std::set<std::string> found;
  int32_t s = filefindfirst(game("DB\\ZEBOR*.DBF").c_str(), &r);
  ASSERT_EQ(s, 1);
  // filefindfirst has already filled r with the first match, so the body runs before filefindnext.
  // Both matches hold 3 bytes because ZEBOR003 began as the copy of ZEBOR001.
  do {
    found.insert(r.name);
    EXPECT_EQ(r.size, 3u);
  } while (filefindnext(s, &r) == 1);
  filefindclose(s);
  EXPECT_EQ(found, (std::set<std::string>{"ZEBOR001.DBF", "ZEBOR003.DBF"}));
  EXPECT_EQ(filefindfirst(game("DB\\*.XYZ").c_str(), &r), -1);

  EXPECT_EQ(filedelete(game("DB\\ZEBOR003.DBF").c_str()), RF_OK);
  EXPECT_EQ(filedelete(game("DB\\ZEBOR003.DBF").c_str()), RF_FAIL);
  // Paths outside the game's directories are refused.
  EXPECT_EQ(filedelete("/etc/passwd"), RF_FAIL);
  EXPECT_EQ(fileopen("/etc/passwd", 1), RF_NOFILE);
}

}  // namespace
