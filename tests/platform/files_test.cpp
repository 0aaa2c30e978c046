/*
 * Runs the file layer on real files in a scratch tree: translating DOS-style paths to host paths,
 * matching wildcards, listing directories and replacing files atomically. Drive mappings, the
 * default root, the simulated failures and the change hook are shared by the process, so they are
 * set for a test and put back after it. The replacement tests translate a game path, write through
 * replace_file or AtomicWriter, some of them under a failure, and then read the target back to see
 * whether the old or the new contents are there.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, so a
// comparison with known text also proves that the file is there.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A scratch game tree: GAME/DB/ZEBOR001.DBF, GAME/User/Profile.dat and a CD
// tree beside it, with drive C mapped to the game tree and D to the CD.
class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs and tests apart; what an earlier run with the same id
    // left behind is removed first.
    base_ = fs::temp_directory_path() /
            ("zebor_files_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    game_ = base_ / "GAME";
    cd_ = base_ / "CD";
    write_all(game_ / "DB" / "ZEBOR001.DBF", "league");
    write_all(game_ / "User" / "Profile.dat", "profile");
    write_all(cd_ / "GameData" / "ARENA.VIV", "arena");
    write_all(base_ / "secret.txt", "outside");
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', game_.string()));
    ASSERT_TRUE(plat::files_map_drive('d', cd_.string()));
    ASSERT_TRUE(plat::files_set_default_root(game_.string()));
  }
  void TearDown() override {
    plat::files_fail_writes_after(-1);
    plat::files_reset();
    fs::remove_all(base_);
  }

  fs::path base_, game_, cd_;
};

TEST_F(PlatformFiles, EveryFormOfTheSamePathOpensTheFile) {
  const std::string expected = (game_ / "DB" / "ZEBOR001.DBF").string();
  // Letter case, slash direction, doubled separators, single-dot parts and a drive with or without
  // a root slash make no difference, and a step up is allowed while it stays below the root. The
  // result has the spelling on disk, which a case-sensitive host needs to open the file.
  for (std::string_view form : {"DB\\ZEBOR001.DBF", "db/zebor001.dbf", "C:\\DB\\ZEBOR001.DBF",
                                "c:/db/Zebor001.dbf", "C:DB\\ZEBOR001.DBF", ".\\DB\\.\\zebor001.DBF",
                                "DB\\..\\db\\ZEBOR001.DBF", "DB\\\\ZEBOR001.DBF"}) {
    std::string host;
    ASSERT_TRUE(plat::translate_path(form, host)) << form;
    EXPECT_EQ(host, expected) << form;
    EXPECT_EQ(read_all(host), "league") << form;
  }
  std::string host;
  ASSERT_TRUE(plat::translate_path((game_ / "db" / "ZEBOR001.dbf").string(), host));
  EXPECT_EQ(host, expected);
}

// A trailing dot means "no extension", as on the DOS names the game forms:
// in relative, drive and absolute forms alike, and only below the root.
TEST_F(PlatformFiles, ATrailingDotNamesTheFileWithoutExtension) {
  write_all(game_ / "DB" / "PCCROWDD", "crowd");
  const std::string expected = (game_ / "DB" / "PCCROWDD").string();
  // More than one dot is dropped, and so is a dot that ends a directory part.
  for (const std::string& form : {std::string("DB\\PCCROWDD."), std::string("C:\\DB\\pccrowdd.."),
                                  (game_ / "DB" / "PCCROWDD.").string(), std::string("DB.\\PCCROWDD")}) {
    std::string host;
    ASSERT_TRUE(plat::translate_path(form, host)) << form;
    EXPECT_EQ(host, expected) << form;
  }
}

TEST_F(PlatformFiles, OtherDrivesAndMissingNames) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("D:\\GAMEDATA\\arena.viv", host));
  EXPECT_EQ(read_all(host), "arena");
  // A name that does not exist yet keeps its spelling below the last
  // existing directory, so it can be created.
  ASSERT_TRUE(plat::translate_path("user\\NEW\\SAVE.DAT", host));
  EXPECT_EQ(host, (game_ / "User" / "NEW" / "SAVE.DAT").string());
}

TEST_F(PlatformFiles, EscapingAndForeignPathsAreRefused) {
  // A refusal must leave the output as it was, so a caller may keep an earlier value in it.
  const std::string before = "unchanged";
  // Refused are climbing above the root in relative, drive-relative or rooted form, a drive with
  // no mapping, a server share, an empty path and a host path outside the mapped trees. Two steps
  // up from DB leave the root; one would not.
  for (std::string_view form : {"..\\secret.txt", "DB\\..\\..\\secret.txt", "C:\\..\\secret.txt",
                                "C:..\\secret.txt", "E:\\anything", "\\\\server\\share\\x", "",
                                "/etc/passwd"}) {
    std::string host = before;
    EXPECT_FALSE(plat::translate_path(form, host)) << form;
    EXPECT_EQ(host, before) << form;
  }
  std::string host;
  EXPECT_FALSE(plat::translate_path((game_ / ".." / "secret.txt").string(), host));
  plat::files_reset();
  EXPECT_FALSE(plat::translate_path("DB\\ZEBOR001.DBF", host)) << "no default root: refused";
}

TEST_F(PlatformFiles, DriveLetters) {
  EXPECT_EQ(plat::path_drive_letter("c:\\x"), 'C');
  // A path without a letter goes with C, whose tree is the default root here; the host path after
  // it gets the letter of the tree that holds it.
  EXPECT_EQ(plat::path_drive_letter("GAMEDATA"), 'C');
  EXPECT_EQ(plat::path_drive_letter((cd_ / "GameData").string()), 'D');
  // Bits count from A = 0, so C and D are bits 2 and 3 and the mask is 4 + 8 = 12.
  EXPECT_EQ(plat::files_drive_mask(), (1u << 2) | (1u << 3));
  EXPECT_EQ(plat::files_drive_root('c'), game_.string());
}

TEST_F(PlatformFiles, InstallRoots) {
  // One call maps C and D, makes the game tree the default root and marks D as a CD-ROM; an empty
  // game path is refused.
  ASSERT_TRUE(plat::files_use_install(game_.string(), cd_.string()));
  std::string host;
  ASSERT_TRUE(plat::translate_path("db\\zebor001.dbf", host));
  EXPECT_EQ(read_all(host), "league");
  ASSERT_TRUE(plat::translate_path("D:\\GAMEDATA\\ARENA.VIV", host));
  EXPECT_EQ(read_all(host), "arena");
  EXPECT_TRUE(plat::files_drive_is_cdrom('D'));
  EXPECT_FALSE(plat::files_drive_is_cdrom('C'));
  EXPECT_EQ(plat::files_default_root(), game_.string());
  EXPECT_FALSE(plat::files_use_install("", cd_.string()));
}

TEST_F(PlatformFiles, FreeSpace) {
  uint64_t kb = 0;
  ASSERT_TRUE(plat::free_space_kb(game_.string(), kb));
  EXPECT_GT(kb, 0u);
  EXPECT_FALSE(plat::free_space_kb((base_ / "missing" / "dir").string(), kb));
}

TEST(PlatformWildcard, PatternTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Case is ignored, ? takes exactly one character and * any number, none included. Unlike in DOS,
  // *.* does not match everything: it needs a real dot, so noext fails. The pattern must cover the
  // whole name, so a*b*c fails on aXXbYY for want of a c at the end.
  const Case cases[] = {
      {"*", "anything.txt", true},      {"*.*", "ZEBOR001.DBF", true},
      {"*.*", "noext", false},          {"ZEBOR???.DBF", "zebor001.dbf", true},
      {"ZEBOR???.DBF", "ZEBOR01.DBF", false}, {"ZEB*.TGA", "ZEB007.tga", true},
      {"ZEB*.TGA", "ZEB007.TGA.bak", false},  {"*.TGA", ".TGA", true},
      {"MEMMAP??.TXT", "MEMMAP01.TXT", true}, {"MEMMAP??.TXT", "MEMMAP1.TXT", false},
      {"REPLAY.???", "replay.001", true},     {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},             {"", "", true},
      {"", "x", false},                       {"**", "", true},
      {"?", "", false},                       {"*a", "bbba", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST_F(PlatformFiles, SearchListsMatchingPlainFilesSorted) {
  write_all(game_ / "User" / "ZEB002.TGA", "b");
  write_all(game_ / "User" / "zeb001.tga", "a");
  write_all(game_ / "User" / "ZEB003.BMP", "c");
  fs::create_directories(game_ / "User" / "ZEB999.TGA");  // a directory
  std::vector<std::string> names;
  ASSERT_TRUE(plat::search_directory((game_ / "User").string(), "ZEB*.TGA", names));
  // Sorted by byte value, where Z comes before z, so 002 stands ahead of 001.
  EXPECT_EQ(names, (std::vector<std::string>{"ZEB002.TGA", "zeb001.tga"}));
  // The last argument lets directories in, which adds ZEB999.TGA. The old contents of names are
  // replaced, or there would be 5.
  ASSERT_TRUE(plat::search_directory((game_ / "User").string(), "ZEB*.TGA", names, true));
  EXPECT_EQ(names.size(), 3u);
  EXPECT_FALSE(plat::search_directory((game_ / "nowhere").string(), "*", names));
}

TEST_F(PlatformFiles, AtomicReplaceWritesWholeFile) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("DB\\ZEBOR001.DBF", host));
  const std::string text = "new league contents";
  ASSERT_TRUE(plat::replace_file(host, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
  EXPECT_EQ(read_all(host), text);
  // No temporary file is left behind.
  std::vector<std::string> names;
  ASSERT_TRUE(plat::search_directory((game_ / "DB").string(), "*", names));
  EXPECT_EQ(names, std::vector<std::string>{"ZEBOR001.DBF"});
}

TEST_F(PlatformFiles, SimulatedWriteFailureLeavesOldFileIntact) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("DB\\ZEBOR001.DBF", host));
  ::chmod(host.c_str(), 0640);
  const std::string text(10000, 'x');
  // All below the 10000 bytes of text: failure before the first byte, after one, in the middle and
  // one byte short of the end.
  for (int64_t budget : {0, 1, 4096, 9999}) {
    plat::files_fail_writes_after(budget);
    EXPECT_FALSE(plat::replace_file(host, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
        << budget;
    EXPECT_EQ(read_all(host), "league") << budget;
  }
  plat::files_fail_writes_after(-1);
  std::vector<std::string> names;
  ASSERT_TRUE(plat::search_directory((game_ / "DB").string(), "*", names));
  EXPECT_EQ(names, std::vector<std::string>{"ZEBOR001.DBF"});

  // The streaming writer: failure in the middle, then a good run that keeps
  // the file's permissions.
  {
    plat::AtomicWriter w;
    ASSERT_TRUE(w.open(host));
    // Set after the open and just large enough for abc: the first write uses up the 3 bytes, the
    // second fails, and a commit after a failed write refuses to replace the file.
    plat::files_fail_writes_after(3);
    EXPECT_TRUE(w.write(std::string_view("abc")));
    EXPECT_FALSE(w.write(std::string_view("def")));
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(read_all(host), "league");
  }
  plat::files_fail_writes_after(-1);
  {
    plat::AtomicWriter w;
    ASSERT_TRUE(w.open(host));
    EXPECT_TRUE(w.write(std::string_view("part1 ")));
    EXPECT_TRUE(w.write(std::string_view("part2")));
    EXPECT_EQ(read_all(host), "league") << "target untouched before commit";
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(read_all(host), "part1 part2");
  struct stat st;
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  // The mode set at the top has to be carried over, because the rename puts a different file, with
  // its own mode, in the target's place.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PlatformFiles, UncommittedWriterIsDiscarded) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("DB\\ZEBOR001.DBF", host));
  std::string temp;
  {
    plat::AtomicWriter w;
    ASSERT_TRUE(w.open(host));
    // Copied while the writer exists, since it is gone by the time the path is checked; leaving
    // the scope without a commit removes the temporary.
    temp = w.temp_path();
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_TRUE(w.write(std::string_view("never committed")));
  }
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(read_all(host), "league");
  // A writer into a directory that does not exist fails to open.
  plat::AtomicWriter w;
  EXPECT_FALSE(w.open((game_ / "NODIR" / "x.dat").string()));
  EXPECT_FALSE(w.commit());
}

// A directory sync that fails after the rename is reported: the new file is
// in place, but it may not survive a power cut.
TEST_F(PlatformFiles, AFailedDirectorySyncIsReported) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("DB\\ZEBOR001.DBF", host));
  plat::files_fail_directory_sync(true);
  plat::AtomicWriter w;
  ASSERT_TRUE(w.open(host));
  ASSERT_TRUE(w.write(std::string_view("renamed")));
  // A false here does not mean that the old file is still in place; replaced() tells the two cases
  // apart.
  EXPECT_FALSE(w.commit());
  plat::files_fail_directory_sync(false);
  EXPECT_TRUE(w.replaced());
  EXPECT_EQ(read_all(host), "renamed");
  // A good commit reports success and replaced().
  plat::AtomicWriter again;
  ASSERT_TRUE(again.open(host));
  EXPECT_FALSE(again.replaced());
  ASSERT_TRUE(again.write(std::string_view("synced")));
  EXPECT_TRUE(again.commit());
  EXPECT_TRUE(again.replaced());
}

// Temporaries a killed writer left beside a file go when the file is loaded;
// names that only look alike stay.
TEST_F(PlatformFiles, StaleTemporariesOfOneFileAreRemoved) {
  const fs::path dir = game_ / "User";
  // A match is the file's own name, then .tmp and exactly six characters: AB is too short, ABCDEFG
  // too long, and other.reg belongs to another file.
  for (const char* name : {"settings.reg.tmpA1b2C3", "settings.reg.tmp000000", "settings.reg.tmpAB",
                           "settings.reg.tmpABCDEFG", "other.reg.tmpA1b2C3", "settings.reg"})
    write_all(dir / name, "x");
  plat::remove_stale_temporaries((dir / "settings.reg").string());
  std::vector<std::string> names;
  ASSERT_TRUE(plat::search_directory(dir.string(), "*", names));
  EXPECT_EQ(names, (std::vector<std::string>{"Profile.dat", "other.reg.tmpA1b2C3", "settings.reg",
                                             "settings.reg.tmpAB", "settings.reg.tmpABCDEFG"}));
}

int g_changePoints = 0;

// Large writes are made in pieces, with a change point before each, so that
// a crash test can stop one half-way as a kill stops the kernel's copy.
TEST_F(PlatformFiles, LargeWritesGoInPiecesWithAChangePointEach) {
  std::string host;
  ASSERT_TRUE(plat::translate_path("DB\\ZEBOR001.DBF", host));
  std::string text(3 * plat::kWritePiece + 100, '\0');
  // i * 7 alone repeats every 256 bytes, so a piece written at the wrong offset could look right;
  // the i / 251 term shifts the pattern along the file.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 251);
  const int fd = plat::file_open(host, true, true, plat::FileDisposition::truncate_existing);
  ASSERT_GE(fd, 0);
  g_changePoints = 0;
  plat::files_set_change_hook([] { ++g_changePoints; });
  EXPECT_EQ(plat::file_pwrite(fd, text.data(), text.size(), 0), static_cast<int64_t>(text.size()));
  // Three full pieces and the 100 bytes left over.
  EXPECT_EQ(g_changePoints, 4);
  plat::file_close(fd);
  EXPECT_EQ(read_all(host), text);
  // The atomic writer: its pieces, the fsync, the rename and the directory sync.
  g_changePoints = 0;
  EXPECT_TRUE(plat::replace_file(host, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
  EXPECT_EQ(g_changePoints, 4 + 3);
  // The hook stays set until it is cleared, and other tests write files too.
  plat::files_set_change_hook(nullptr);
  EXPECT_EQ(read_all(host), text);
}

}  // namespace
