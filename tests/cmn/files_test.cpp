/*
 * Tests the file layer from game-style paths down to the bytes on disk, in a scratch tree where
 * drive C is the game and drive D the CD. Tests typically write a real file, work on it through a
 * handle, and compare results with the known bytes. A name missing on disk is looked up in the
 * archive named by setbigfile. That name, the handle table, the directory search and the
 * disk-access hook are global, so tests close their handles and the fixture clears the archive,
 * the hook and leftover handles.
 */
#include "cmn/files.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <thread>

#include "cmn/file_fixture.h"
#include "cmn/archive_form_print.h"
#include "mkdata/archive_writer.h"

namespace {

using namespace filetest;
using mkdata::ArchiveEntry;
using mkdata::ArchiveForm;

class Files : public GameTree {};

// A handle is the complement of its slot: slot 0 gives -1, slot 5 gives -6 and slot 63 gives -64.
// No slot gives 0, which leaves 0 free to mean no handle.
TEST_F(Files, HandlesAreComplementsOfSlotsAndTheTableHolds64) {
  write_file(game_ / "A.DAT", bytes("a"));
  std::vector<int32_t> handles;
  for (int i = 0; i < MAXFILEHANDLES; ++i) {
    int32_t h = 0;
    ASSERT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &h), 1) << i;
    EXPECT_EQ(h, ~i);
    handles.push_back(h);
  }
  // The 77 is there to be overwritten: a failed open must set the handle to 0, not leave the old
  // value.
  int32_t h = 77;
  EXPECT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &h), 0) << "the 65th open fails";
  EXPECT_EQ(h, 0);
  int32_t o = 0, n = 0;
  EXPECT_EQ(openhandle("A.DAT", &h, &o, &n), 0);
  // Closing slot 5 frees handle -6 for the next open.
  ASSERT_EQ(closewinfile(handles[5]), 1);
  ASSERT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &h), 1);
  EXPECT_EQ(h, -6);
  // handles[5] is still -6, which now names the file reopened above, so this loop closes that one
  // too.
  for (int32_t handle : handles) closewinfile(handle);
}

TEST_F(Files, InvalidHandlesFailEverywhere) {
  write_file(game_ / "A.DAT", bytes("abc"));
  int32_t open = 0;
  ASSERT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &open), 1);
  int32_t closed = 0;
  ASSERT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &closed), 1);
  ASSERT_EQ(closewinfile(closed), 1);
  // Covers non-negative values, a handle already closed, slots never opened (-3 and -64), the
  // first value past the table (-65, which would be slot 64) and the extremes of the type.
  for (int32_t h : {0, 1, 5, INT32_MAX, closed, -3, -64, -65, -1000, INT32_MIN}) {
    uint8_t buf[8] = {};
    uint32_t mode = 9;
    EXPECT_EQ(readwinfile(h, buf, 3), 0) << h;
    EXPECT_EQ(writewinfile(h, buf, 3), 0) << h;
    EXPECT_EQ(seekwinfile(h, 1), 0) << h;
    EXPECT_EQ(tellwinfile(h), 0) << h;
    EXPECT_EQ(winfileinfo(h, &mode, nullptr, nullptr, nullptr), 0) << h;
    EXPECT_EQ(lockwinfile(h), 0) << h;
    EXPECT_EQ(unlockwinfile(h), 0) << h;
    EXPECT_EQ(winfileview(h), nullptr) << h;
    EXPECT_EQ(setendwinfile(h, 0), 0) << h;
    EXPECT_EQ(setmirrormode(h, 1), 0) << h;
    EXPECT_EQ(readhandle(h, buf, 3), 0) << h;
    EXPECT_EQ(writehandle(h, buf, 3), 0) << h;
    EXPECT_EQ(seekhandle(h, 1), 0) << h;
    EXPECT_EQ(readblockhandle(h, buf, 1), 0) << h;
    EXPECT_EQ(seekblockhandle(h, 1), 0) << h;
    EXPECT_EQ(closehandle(h), 0) << h;
    EXPECT_EQ(closeblockhandle(h), 0) << h;
    EXPECT_EQ(closewinfile(h), 0) << h;
  }
  // The open file was not disturbed by any of it.
  char buf[4] = {};
  // Reading all three bytes from the start also shows that none of the failed seeks moved this
  // handle.
  EXPECT_EQ(readwinfile(open, buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  closewinfile(open);
}

TEST_F(Files, ReadsStopAtTheEndOfFile) {
  const auto data = pattern(10000);
  write_file(game_ / "DB" / "DATA.BIN", data);
  int32_t h = 0, o = -1, n = 0;
  // The path is in lower case with a backslash while the file is DB/DATA.BIN, so the open has to
  // ignore case.
  ASSERT_EQ(openhandle("db\\data.bin", &h, &o, &n), 1);
  EXPECT_EQ(o, 0);
  EXPECT_EQ(n, 10000);
  std::vector<uint8_t> buf(20000, 0xEE);
  // seekhandle returns the position reached, whereas seekwinfile further down returns 1 for
  // success.
  EXPECT_EQ(seekhandle(h, 9000), 9000);
  EXPECT_EQ(readhandle(h, buf.data(), 5000), 1000) << "a read across the end stops there";
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 9000, 1000));
  EXPECT_EQ(readhandle(h, buf.data(), 10), 0) << "at the end";
  EXPECT_EQ(seekhandle(h, 50000), 10000) << "a seek past the end stops there";
  EXPECT_EQ(readhandle(h, buf.data(), 10), 0);
  EXPECT_EQ(seekhandle(h, 0), 0);
  EXPECT_EQ(readhandle(h, buf.data(), 10000), 10000);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 10000));
  closehandle(h);
}

TEST_F(Files, BlockHandlesSeekToBlocksAndReadAcrossTheEnd) {
  const auto data = pattern(10000, 7);
  write_file(cd_ / "AUDIO" / "STREAM.ASF", data);
  int32_t h = 0, pos = -1, size = 0, block = 0;
  ASSERT_EQ(openblockhandle("D:\\AUDIO\\stream.asf", &h, &pos, &size, &block), 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(size, 10000);
  EXPECT_EQ(block, 2048);
  EXPECT_EQ(blockhandlefile(h), 0);
  EXPECT_EQ(setmirrormode(h, 1), 0) << "no file is mirrored";
  // Block handles move in whole blocks of 2048 bytes, and a seek rounds down: 5000 becomes 2 *
  // 2048 = 4096.
  EXPECT_EQ(seekblockhandle(h, 5000), 4096);
  std::vector<uint8_t> buf(3 * 2048, 0xEE);
  // Three blocks are 6144 bytes, but only 10000 - 4096 = 5904 remain.
  EXPECT_EQ(readblockhandle(h, buf.data(), 3), 10000 - 4096) << "three blocks asked, the rest of the file read";
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 4096, 10000 - 4096));
  EXPECT_EQ(readblockhandle(h, buf.data(), 1), 0);
  // The end of the file is not rounded: 10000 is no multiple of 2048, yet a seek past the end
  // stops exactly there.
  EXPECT_EQ(seekblockhandle(h, 20000), 10000);
  EXPECT_EQ(seekblockhandle(h, 2047), 0);
  EXPECT_EQ(readblockhandle(h, buf.data(), 1), 2048);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 2048));
  EXPECT_EQ(closeblockhandle(h), 1);
  EXPECT_EQ(openblockhandle0("D:\\AUDIO\\missing.asf", &h, &pos, &size, &block), 0);
  EXPECT_EQ(h, 0);
}

// New contents take the place of the old file at a successful close. Until then, and after a
// failed write, readers of the name must still get the old bytes.
TEST_F(Files, WrittenFilesReplaceTheOldOneOnlyWhenWhole) {
  write_file(game_ / "USER" / "USER.LOG", bytes("old log"));
  int32_t h = 0, o = 0, n = 0;
  ASSERT_EQ(openwritehandle("USER\\USER.LOG", &h, &o, &n), 1);
  const auto fresh = pattern(9000);
  EXPECT_EQ(writehandle(h, fresh.data(), 9000), 9000);
  EXPECT_EQ(read_file(game_ / "USER" / "USER.LOG"), bytes("old log")) << "unchanged until closed";
  EXPECT_EQ(closehandle(h), 1);
  EXPECT_EQ(read_file(game_ / "USER" / "USER.LOG"), fresh);

  // A write that fails half-way leaves the file as it was.
  ASSERT_EQ(openwritehandle("USER\\USER.LOG", &h, &o, &n), 1);
  // Lets 5000 bytes through before failing, so the 9000-byte write breaks off in the middle.
  plat::files_fail_writes_after(5000);
  // The pattern starts at 1 instead of 0, so it differs from fresh at every position and any new
  // byte reaching the file would show. The result is 0, not the part that was written.
  EXPECT_EQ(writehandle(h, pattern(9000, 1).data(), 9000), 0);
  EXPECT_EQ(closehandle(h), 0) << "the failure is reported";
  // Switches the forced failure off again, as the writes further down have to succeed.
  plat::files_fail_writes_after(-1);
  EXPECT_EQ(read_file(game_ / "USER" / "USER.LOG"), fresh);
  std::vector<std::string> names;
  ASSERT_TRUE(plat::search_directory((game_ / "USER").string(), "*", names));
  EXPECT_EQ(names, std::vector<std::string>{"USER.LOG"}) << "no temporary file left";

  // A new file in a new name.
  ASSERT_EQ(openwritehandle("USER\\NEW.SAV", &h, &o, &n), 1);
  EXPECT_EQ(writehandle(h, "abc", 3), 3);
  // Stepping back and writing one byte replaces just that byte: abc becomes aXc, with the tail
  // kept.
  EXPECT_EQ(seekhandle(h, 1), 1);
  EXPECT_EQ(writehandle(h, "X", 1), 1);
  EXPECT_EQ(closehandle(h), 1);
  EXPECT_EQ(read_file(game_ / "USER" / "NEW.SAV"), bytes("aXc"));
}

TEST_F(Files, ReadWriteFilesGrowAndEnd) {
  write_file(game_ / "DB" / "ZEBOR001.DBF", bytes("0123456789"));
  int32_t h = 0;
  // Opening for both reading and writing keeps the existing ten bytes, which the steps below
  // extend and then cut.
  ASSERT_EQ(openwinfile("C:\\DB\\ZEBOR001.DBF", FILE_READ | FILE_WRITE | FILE_EXACTBLOCK, 0, &h), 1);
  EXPECT_EQ(seekwinfile(h, 8), 1);
  // Starting at 8, the four bytes replace the last two and add two more, so the size becomes 12.
  EXPECT_EQ(writewinfile(h, "ABCD", 4), 4);
  int32_t size = 0;
  winfileinfo(h, nullptr, nullptr, &size, nullptr);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(seekwinfile(h, 5), 1);
  // The file is cut at the current position, 5, and the position then moves to the second
  // argument, 2. That is why five bytes remain although tellwinfile gives 2.
  EXPECT_EQ(setendwinfile(h, 2), 1);
  EXPECT_EQ(tellwinfile(h), 2);
  closewinfile(h);
  EXPECT_EQ(read_file(game_ / "DB" / "ZEBOR001.DBF"), bytes("01234"));
}

TEST_F(Files, MappedFiles) {
  const auto data = pattern(5000, 3);
  write_file(game_ / "GAMEDATA" / "MAP.BIN", data);
  int32_t h = 0, o = -1, n = 0;
  const uint8_t* view = openmaphandle("gamedata\\map.bin", &h, &o, &n);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(o, 0);
  EXPECT_EQ(n, 5000);
  EXPECT_EQ(0, std::memcmp(view, data.data(), 5000));
  EXPECT_EQ(winfileview(h), view);
  // The 0 does not mean that nothing moved: the position becomes 4000 rounded down to a sector,
  // 2048. Code using mapped handles cannot judge a seek by its result.
  EXPECT_EQ(seekwinfile(h, 4000), 0) << "mapped files report no seek";
  EXPECT_EQ(tellwinfile(h), 2048) << "mapped reads use whole sectors";
  uint8_t buf[4000];
  // 4000 bytes are asked for, but only 2952 lie between position 2048 and the end.
  EXPECT_EQ(readwinfile(h, buf, 4000), 5000 - 2048);
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 2048, 5000 - 2048));
  closehandle(h);
  // An empty file cannot be mapped and opens as a plain file.
  write_file(game_ / "EMPTY.BIN", {});
  int32_t plain = 0;
  ASSERT_EQ(openwinfile("EMPTY.BIN", FILEMODE_MAPREAD, 0, &plain), 1);
  uint32_t mode = 0;
  winfileinfo(plain, &mode, nullptr, nullptr, nullptr);
  EXPECT_EQ(mode & FILE_MAPPED, 0u);
  closewinfile(plain);
}

TEST_F(Files, PathsOutsideTheGameAreRefused) {
  // The file really exists one level above the game directory, so the two climbing paths fail
  // because they leave the tree, not because nothing is there.
  write_file(base_ / "SECRET.TXT", bytes("x"));
  int32_t h = 0, o = 0, n = 0;
  for (const char* path : {"..\\SECRET.TXT", "C:\\..\\SECRET.TXT", "E:\\SECRET.TXT", "/etc/passwd"}) {
    EXPECT_EQ(openhandle0(path, &h, &o, &n), 0) << path;
    EXPECT_EQ(filelength0(path), 0) << path;
  }
  std::string long_name(300, 'A');
  EXPECT_EQ(openwinfile(long_name.c_str(), FILEMODE_READ, 0, &h), 0);
}

// ------------------------------------------------------------ archives through handles

std::vector<ArchiveEntry> entries() {
  // PUCK.FSH and puck.fsh differ only in case, so both match the same lookup. Their sizes, 10 and
  // 15 bytes, tell which one was opened.
  return {{"PUCK.FSH", bytes("puck shape")},
          {"Arena.O", pattern(7000)},
          {"puck.fsh", bytes("the second puck")},
          {"BANNER.FSH", bytes("banner")}};
}

void write_archive(const fs::path& path, ArchiveForm form, const std::vector<ArchiveEntry>& list) {
  fs::create_directories(path.parent_path());
  std::string error;
  // ASSERT_TRUE needs a function returning void and leaves only this helper. The calling test
  // carries on, so a failed write is followed by further failures there.
  ASSERT_TRUE(mkdata::write_archive(path.string(), form, list, &error)) << error;
}

// Same scratch tree, but each test runs once per directory form, which it gets from GetParam.
class FilesArchive : public GameTree, public ::testing::WithParamInterface<ArchiveForm> {};

TEST_P(FilesArchive, NamesAbsentOnDiskOpenFromTheCurrentArchive) {
  write_archive(game_ / "GAMEDATA" / "ARENA.VIV", GetParam(), entries());
  int32_t h = 0, o = 0, n = 0;
  // The same open fails here and succeeds after setbigfile, which shows that the data comes from
  // the archive.
  EXPECT_EQ(openhandle("Arena.O", &h, &o, &n), 0) << "no current archive";
  // The added extension is lower case while the file on disk is ARENA.VIV; the opens below work
  // because case is ignored.
  EXPECT_STREQ(setbigfile("GAMEDATA\\ARENA"), "GAMEDATA\\ARENA.viv");
  for (const char* name : {"Arena.O", "ARENA.O", "arena.o"}) {
    ASSERT_EQ(openhandle(name, &h, &o, &n), 1) << name;
    EXPECT_GT(o, 0);
    EXPECT_EQ(n, 7000);
    // Positions count from the start of the archive, not of the entry: the handle opens at o, and
    // the n bytes from there are the entry.
    EXPECT_EQ(tellwinfile(h), o);
    std::vector<uint8_t> buf(n);
    EXPECT_EQ(readhandle(h, buf.data(), n), n);
    EXPECT_EQ(buf, pattern(7000));
    closehandle(h);
  }
  // Duplicates resolve to the first entry.
  ASSERT_EQ(openhandle0("Puck.Fsh", &h, &o, &n), 1);
  EXPECT_EQ(n, 10);
  closehandle(h);
  EXPECT_EQ(filelength("banner.fsh"), 6);
  EXPECT_EQ(fileexistsh("BANNER.FSH"), 1);
  EXPECT_EQ(fileexistsh("NOTHERE.FSH"), 0);
  // The view points at the entry itself, so the caller must not add o to it.
  const uint8_t* view = openmaphandle("arena.o", &h, &o, &n);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(n, 7000);
  EXPECT_EQ(0, std::memcmp(view, pattern(7000).data(), 7000));
  closehandle(h);
}

TEST_P(FilesArchive, LooseFilesOverrideOnlyInsideTheGame) {
  write_archive(game_ / "GAMEDATA" / "ARENA.VIV", GetParam(), entries());
  setbigfile("GAMEDATA\\ARENA.VIV");
  // A file of the entry's name in the process's working directory is not
  // taken for the entry.
  const fs::path elsewhere = base_ / "ELSEWHERE";
  write_file(elsewhere / "BANNER.FSH", bytes("planted by someone else"));
  // The working directory belongs to the whole process. It is put back at the end, before the
  // fixture deletes the tree it points into.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(elsewhere);
  int32_t h = 0, o = 0, n = 0;
  ASSERT_EQ(openhandle("BANNER.FSH", &h, &o, &n), 1);
  // Six bytes is the archive's "banner"; the planted file has 23.
  EXPECT_EQ(n, 6);
  closehandle(h);
  // One in the game's own directory does override it.
  write_file(game_ / "BANNER.FSH", bytes("loose banner"));
  ASSERT_EQ(openhandle("BANNER.FSH", &h, &o, &n), 1);
  // Offset 0 and twelve bytes identify the loose file, since an entry inside an archive has an
  // offset above 0.
  EXPECT_EQ(o, 0);
  EXPECT_EQ(n, 12);
  closehandle(h);
  fs::current_path(old_cwd);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FilesArchive, ::testing::Values(ArchiveForm::form1, ArchiveForm::form2),
                         [](const auto& info) { return info.param == ArchiveForm::form1 ? "Form1" : "Form2"; });

TEST_F(Files, DamagedArchivesOpenNothing) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(mkdata::build_archive(ArchiveForm::form2, entries(), image));
  ASSERT_FALSE(image.empty());
  image.pop_back();  // the last entry now runs past the end
  write_file(game_ / "BAD.VIV", image);
  setbigfile("BAD");
  int32_t h = 0, o = 0, n = 0;
  EXPECT_EQ(openhandle("PUCK.FSH", &h, &o, &n), 0) << "a damaged archive is refused, not followed";
  EXPECT_EQ(h, 0);
  // The directory loader must refuse the same damage as the opener does.
  EXPECT_EQ(loadbigdirectory("BAD.VIV", MEM_VMM), nullptr);
  // Nothing is left open.
  std::vector<int32_t> handles;
  // Filling the whole table is the leak test: had one refused open above kept its handle, one of
  // these 64 would fail.
  for (int i = 0; i < MAXFILEHANDLES; ++i) {
    ASSERT_EQ(openwinfile("BAD.VIV", FILEMODE_READ, 0, &h), 1);
    handles.push_back(h);
  }
  for (int32_t handle : handles) closewinfile(handle);
}

// The opener reads at most 24000 directory bytes: entries whose records lie
// beyond them are not found, and the cut record is not taken for damage.
TEST_F(Files, EntriesBeyondTheDirectoryBufferAreNotFound) {
  std::vector<ArchiveEntry> list;
  for (int i = 0; i < 1500; ++i) {
    std::string name = "ENTRY" + std::to_string(i);
    // Padding every name to 20 characters makes the records equally long, which the index
    // arithmetic below relies on. Underscores keep ENTRY1 and ENTRY10 distinct.
    name.resize(20, '_');
    list.push_back({name, bytes("e")});
  }
  write_archive(game_ / "BIGDIR.VIV", ArchiveForm::form2, list);
  setbigfile("BIGDIR");
  int32_t h = 0, o = 0, n = 0;
  ASSERT_EQ(openhandle(list[0].name.c_str(), &h, &o, &n), 1);
  closehandle(h);
  EXPECT_EQ(bigfilelocator().buflen, kBigFileBufSize);
  // After 16 header bytes each record takes 29: the 20-character name and 9 more. With 24000
  // bytes, 23984 / 29 gives 827 whole records, so index 826 is the last one inside; it ends at
  // byte 23999 and the next record is cut after one byte.
  const size_t last_inside = (kBigFileBufSize - 16) / 29 - 1;
  ASSERT_EQ(openhandle(list[last_inside].name.c_str(), &h, &o, &n), 1);
  closehandle(h);
  EXPECT_EQ(openhandle(list[last_inside + 1].name.c_str(), &h, &o, &n), 0);
  EXPECT_EQ(openhandle(list.back().name.c_str(), &h, &o, &n), 0);
  // The whole directory is there for the directory loader.
  uint8_t* dir = loadbigdirectory("BIGDIR.VIV", MEM_VMM);
  ASSERT_NE(dir, nullptr);
  // The first 16 bytes are enough to learn the directory's size; the outer image then spans all of
  // it, so the last of the 1500 entries can be found.
  EXPECT_NE(locatebigentrya(BigImage(dir, bigheadersize(BigImage(dir, 16))), list.back().name.c_str(), 0, nullptr,
                            nullptr, 0),
            nullptr);
  freeblock(dir);
}

TEST_F(Files, CurrentArchiveNames) {
  EXPECT_STREQ(setbigfile("ARENA"), "ARENA.viv");
  EXPECT_STREQ(getbigfilename(), "ARENA.viv");
  // The full length is available as soon as an archive is named, even though no such file exists
  // here.
  EXPECT_EQ(bigfilelocator().buflen, kBigFileBufSize);
  EXPECT_STREQ(setbigfile("arena.viv"), "arena.viv");
  // A name that already has an extension keeps it; .viv is added where there is none.
  EXPECT_STREQ(setbigfile("a.b"), "a.b");
  EXPECT_STREQ(setbigfile(nullptr), "");
  // Passing null ends the use of an archive and takes the buffer away from the locator as well.
  EXPECT_EQ(bigfilelocator().buf, nullptr);
  const std::string too_long(kBigFileNameSize - 4, 'N');  // no room for ".viv"
  EXPECT_STREQ(setbigfile(too_long.c_str()), "");
  // One character shorter than the name refused above: with .viv it is kBigFileNameSize - 1 long,
  // leaving exactly the terminator's byte.
  const std::string fits(kBigFileNameSize - 5, 'N');
  EXPECT_EQ(std::string(setbigfile(fits.c_str())), fits + ".viv");
}

// A form-1 directory of exactly 2704 bytes loads with the first read, one of
// 2705 needs the second.
TEST_F(Files, DirectoryLoaderReadsTheWholeHeader) {
  // Exactly the first read, one byte more, and a size well beyond it.
  for (uint32_t target : {2704u, 2705u, 9000u}) {
    std::vector<ArchiveEntry> list;
    // The form's fixed part is 6 bytes, and each record adds 7 plus its name length.
    uint32_t header = 6;
    int i = 0;
    while (header < target) {
      // Name lengths chosen so that the directory ends exactly at target.
      const uint32_t left = target - header;
      // A full record takes 27 bytes and is used only while at least 11 would remain, so the
      // closing record has a name of 4 or more characters and E with its number is not cut. For
      // 2704, 99 full records reach 2679 and the last, with an 18-character name, takes the other
      // 25.
      size_t len = left >= 7 + 20 + 11 ? 20 : left - 7;
      std::string name = "E" + std::to_string(i++);
      name.resize(len, 'X');
      list.push_back({name, bytes("d")});
      header += 7 + static_cast<uint32_t>(len);
    }
    std::vector<uint8_t> image;
    ASSERT_TRUE(mkdata::build_archive(ArchiveForm::form1, list, image));
    // Confirms the sum above against the builder, since a target missed by one byte would test the
    // wrong side of the limit.
    ASSERT_EQ(bigheadersize(image), target);
    write_file(game_ / "DIR.VIV", image);
    uint8_t* dir = loadbigdirectory("DIR.VIV", MEM_VMM);
    ASSERT_NE(dir, nullptr) << target;
    // The block is at least as big as the first read, and grows to the exact directory size beyond
    // that.
    EXPECT_EQ(blocksize(dir), static_cast<int32_t>(std::max(target, 2704u)));
    EXPECT_EQ(0, std::memcmp(dir, image.data(), target));
    BigImage img(dir, target);
    EXPECT_NE(locatebigentrya(img, list.back().name.c_str(), 0, nullptr, nullptr, 0), nullptr);
    freeblock(dir);
  }
  write_file(game_ / "NOTBIG.VIV", bytes("this is no archive at all"));
  EXPECT_EQ(loadbigdirectory0("NOTBIG.VIV", MEM_VMM), nullptr);
  EXPECT_EQ(loadbigdirectory0("MISSING.VIV", MEM_VMM), nullptr);
}

// ------------------------------------------------------------ drives, directories, search

TEST_F(Files, DriveNumbersAndRoots) {
  struct Case {
    const char* path;
    int32_t drive;
    const char* root;
  };
  // Drives count from A as 0 in either case, and -1 means no drive letter. The root keeps the
  // path's own case and slash, and for a network path it reaches through the share name.
  const Case cases[] = {
      {"A:", 0, "A:"},          {"c:\\zebor", 2, "c:\\"},   {"Z:/x", 25, "Z:/"},
      {"1:\\", -1, ""},         {"GAMEDATA", -1, ""},       {"", -1, ""},
      {"\\\\srv\\share\\dir\\f", -1, "\\\\srv\\share\\"}, {"\\\\srv", -1, "\\\\srv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drivenumber(c.path), c.drive) << c.path;
    char root[64];
    EXPECT_STREQ(pathroot(c.path, root, sizeof root), c.root) << c.path;
  }
  char small[3];
  // Three bytes hold two characters and the terminator, so the root is cut short but still
  // terminated.
  EXPECT_STREQ(pathroot("C:\\ZEBOR", small, sizeof small), "C:");
  // One bit per drive number: C is bit 2 and D is bit 3.
  EXPECT_EQ(logicaldrives(), (1u << 2) | (1u << 3));
  EXPECT_EQ(iscdromdrive(3), 1);
  EXPECT_EQ(iscdromdrive(2), 0);
  char root[8];
  EXPECT_EQ(pathdrive("GAMEDATA\\X", root), 'C');
  EXPECT_STREQ(root, "C:\\");
  // A full host path is traced back to the drive whose mapped directory contains it.
  EXPECT_EQ(pathdrive((cd_ / "AUDIO").string().c_str(), root), 'D');
  plat::files_reset();
  ASSERT_TRUE(plat::files_map_drive('C', game_.string()));
  // Added without a letter, after the reset dropped the old D mapping.
  ASSERT_TRUE(plat::files_add_root(cd_.string()));
  EXPECT_EQ(pathdrive((cd_ / "AUDIO").string().c_str(), root), 'D') << "the letter after the last drive";
}

TEST_F(Files, DirectoriesAndFreeSpace) {
  fs::create_directories(game_ / "User");
  char buf[512];
  ASSERT_EQ(getdirectory(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), game_.string());
  // The request says USER but the directory is User, and the path read back has the spelling found
  // on disk.
  ASSERT_EQ(setdirectory("USER"), 1);
  ASSERT_EQ(getdirectory(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), (game_ / "User").string());
  ASSERT_EQ(currentdirpath(buf, "X.DAT", sizeof buf), 1);
  EXPECT_EQ(std::string(buf), (game_ / "User" / "X.DAT").string());
  // Five bytes cannot hold the path, so the call fails.
  EXPECT_EQ(currentdirpath(buf, "X.DAT", 5), 0);
  EXPECT_EQ(setdirectory("..\\..\\.."), 0) << "the directory cannot leave the roots";
  EXPECT_EQ(setdirectory("NOWHERE"), 0);
  EXPECT_EQ(setdirectory("C:\\"), 1);
  EXPECT_GT(freebytes("C:\\"), 0u);
  EXPECT_EQ(freebytes("Q:\\"), 0u);
  // The file need not exist: the part that does is given its spelling on disk, and new.dat stays
  // as typed.
  ASSERT_EQ(fullpathname("c:\\user\\new.dat", buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), (game_ / "User" / "new.dat").string());
  EXPECT_EQ(fullpathname("Q:\\X", buf, sizeof buf), 0);
  // On failure the buffer holds the path as it was passed in.
  EXPECT_STREQ(buf, "Q:\\X");

  write_file(game_ / "A.DAT", bytes("abc"));
  int32_t h = 0;
  ASSERT_EQ(openwinfile("A.DAT", FILEMODE_READ, 0, &h), 1);
  uint32_t mode = 0;
  int32_t block = -1, size = 0;
  uint64_t free = 0;
  EXPECT_EQ(winfileinfo(h, &mode, &block, &size, &free), 1);
  EXPECT_EQ(mode, FILEMODE_READ);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(size, 3);
  EXPECT_GT(free, 0u);
  closewinfile(h);
}

TEST_F(Files, SearchIsOneAtATime) {
  write_file(game_ / "DB" / "ZEBOR002.DBF", bytes("2"));
  write_file(game_ / "DB" / "zebor001.dbf", bytes("1"));
  write_file(game_ / "DB" / "ZEBOR01.DBF", bytes("x"));
  write_file(game_ / "DB" / "OTHER.TXT", bytes("x"));
  fs::create_directories(game_ / "DB" / "ZEBOR003.DBF");
  // Each question mark stands for one character, so ZEBOR01.DBF is left out, and ZEBOR003.DBF is
  // skipped because it is a directory. ZEBOR002 comes before zebor001, as capitals precede small
  // letters in byte order.
  const char* first = findfirstfile("DB\\ZEBOR???.DBF");
  ASSERT_NE(first, nullptr);
  // Results carry the directory as the pattern spelled it, so they can be passed straight to an
  // open call.
  EXPECT_STREQ(first, "DB\\ZEBOR002.DBF");
  const char* next = findnextfile();
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "DB\\zebor001.dbf");
  EXPECT_EQ(findnextfile(), nullptr);
  // Asking again after the end keeps giving null and does not restart the search.
  EXPECT_EQ(findnextfile(), nullptr);
  // A new search ends the previous one.
  ASSERT_NE(findfirstfile("db\\*.dbf"), nullptr);
  ASSERT_NE(findfirstfile("C:\\DB\\*.TXT"), nullptr);
  EXPECT_STREQ(findfirstfile("C:\\DB\\*.TXT"), "C:\\DB\\OTHER.TXT");
  EXPECT_EQ(findnextfile(), nullptr);
  EXPECT_EQ(findfirstfile("NOWHERE\\*.*"), nullptr);
  EXPECT_EQ(findfirstfile("..\\*"), nullptr);
}

// ------------------------------------------------------------ disk-access wait

std::atomic<int> g_hook_calls{0};
// Returning 0 withholds the grant, so the request stays pending until grantdiskaccess is called or
// the hook is removed.
int32_t holding_hook(int32_t) {
  ++g_hook_calls;
  return 0;
}

TEST_F(Files, DiskAccessWithoutHookIsGrantedAtOnce) {
  EXPECT_EQ(requestdiskaccess(200), 1);
  EXPECT_EQ(diskaccessgranted(), 1);
  waitdiskgrant();  // returns at once
  setdiskaccesshook(holding_hook);
  g_hook_calls = 0;
  EXPECT_EQ(requestdiskaccess(200), 0);
  EXPECT_EQ(diskaccessgranted(), 0);
  EXPECT_EQ(g_hook_calls.load(), 1);
  grantdiskaccess();
  EXPECT_EQ(diskaccessgranted(), 1);
  // Must come after the grant: this thread is the only one here, so nothing else could end the
  // wait.
  waitdiskgrant();
  setdiskaccesshook(nullptr);
}

TEST_F(Files, RemovingTheHookReleasesAWaiter) {
  g_hook_calls = 0;
  setdiskaccesshook(holding_hook);
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    requestdiskaccess(400);
    waitdiskgrant();
    released = true;
  });
  // The waiter stays until something happens...
  while (g_hook_calls.load() == 0) std::this_thread::yield();
  EXPECT_FALSE(released.load());
  // ...and the hook going away ends its wait.
  setdiskaccesshook(nullptr);
  // The thread uses released by reference, so it has to finish before the check and before the
  // variable goes away. A waiter that was not released would hang the test here.
  waiter.join();
  EXPECT_TRUE(released.load());
}

}  // namespace
