/*
 * Checks how a row number of the resource table becomes a path, and how the bytes behind that path
 * are then read. A row lies in a directory or in an archive; the install type, the directory's
 * flag and the language settle the base directory and the final name. The earlier tests mostly
 * compare path strings, while the later ones write small files or use the generated data set and
 * go through RFReadRow and the RFLoad functions. Settings, directory flags and the current archive
 * are global, so a test sets the values it depends on before it calls the resolver.
 */
#include "shell/resfile.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "shell/rfload.h"
#include "mkdata/archive_writer.h"
#include "mkdata/layout.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/userlog.h"
#include "shell_fixture.h"

namespace {

using shelltest::GameDirs;

TEST(ResTable, RowsAsTabled) {
  ASSERT_EQ(kRFFiles.size(), 354u);
  int per_big[kRFBigCount] = {};
  for (size_t i = 0; i < kRFFiles.size(); ++i) {
    const FileEntry& f = kRFFiles[i];
    EXPECT_EQ(f.id, static_cast<int32_t>(i));
    EXPECT_LE(std::strlen(f.name), 12u) << i;
    // A location below RFLOC_BIG is a directory number; from there up it is RFLOC_BIG plus an
    // archive number. Row 0 is let off because it has no location.
    EXPECT_TRUE((f.location >= 0 && f.location < RFLOC_BIG + kRFBigCount && f.location != RFLOC_NONE) || i == 0) << i;
    // The result is used as an index unchecked, so RFRowArchive must stay within 0 to kRFBigCount
    // - 1 even for rows that lie in a plain directory.
    ++per_big[RFRowArchive(f.id)];
  }
  EXPECT_EQ(kRFFiles[0].location, RFLOC_NONE);
  // Entries per archive: logos 49, backgrounds 6, help texts 28, required
  // shapes 8, GUI shapes 2, in-game 1, fluff 9.
  EXPECT_EQ(per_big[RFBIG_FELOGOS], 49);
  EXPECT_EQ(per_big[RFBIG_BACKGND], 6);
  EXPECT_EQ(per_big[RFBIG_HELPFILE], 28);
  EXPECT_EQ(per_big[RFBIG_VREQ], 8);
  EXPECT_EQ(per_big[RFBIG_VGUI], 2);
  EXPECT_EQ(per_big[RFBIG_VUGI], 1);
  EXPECT_EQ(per_big[RFBIG_VFLUFF], 9);
  struct Named {
    int32_t row;
    const char* name;
    int32_t location;
  };
  // Samples from across the table, so that an inserted or dropped row shows up as a shift. The $
  // in a name is where the language letter goes: row 304 becomes H_PTSF.TXT for language 3.
  for (Named n : {Named{1, "M7.FFN", RFDIR_REQUIRED}, Named{7, "FRONT.ENG", RFDIR_GUI},
                  Named{14, "GAMETEXT.SWE", RFDIR_UGI}, Named{20, "GAMEDATA.TMP", RFDIR_ROOT},
                  Named{69, "LOGO48.QFS", RFLOC_BIG + RFBIG_FELOGOS}, Named{73, "RSPCHG.VIV", RFDIR_RINKSPCH},
                  Named{144, "LFXAUXIC.BNK", RFDIR_REQUIRED}, Named{159, "ARENA.VIV", RFDIR_GAMEDATA},
                  Named{270, "UNI0106.VIV", RFDIR_GAMEDATA}, Named{281, "USER.LOG", RFDIR_USER},
                  Named{304, "H_PTS$.TXT", RFLOC_BIG + RFBIG_HELPFILE}, Named{346, "VOLTAROS.DCT", RFDIR_VIDEO},
                  Named{352, "CREDLONG.TXT", RFLOC_BIG + RFBIG_VFLUFF}, Named{353, "TROPHEL.DCT", RFDIR_VIDEO}}) {
    EXPECT_STREQ(kRFFiles[static_cast<size_t>(n.row)].name, n.name);
    EXPECT_EQ(kRFFiles[static_cast<size_t>(n.row)].location, n.location) << n.row;
  }
  for (int32_t i = 0; i < kRFDirCount; ++i) EXPECT_EQ(gRFDirs[static_cast<size_t>(i)].name, kRFDirNames[static_cast<size_t>(i)]);
  EXPECT_STREQ(kRFBigs[RFBIG_HELPFILE].name, "HELPFILE.VIV");
  EXPECT_EQ(kRFBigs[RFBIG_VFLUFF].dir, RFDIR_FEFLUFF);
}

// One call of RFResolveA: the settings to put in place, the row, and what must come back. A null
// archive also demands that the current archive stays empty.
struct ResolveCase {
  const char* label;
  int32_t install_type;
  int32_t gamedata_flag;  // the "GAMEDATA" directory's install flag
  int32_t language;
  int32_t row;
  int32_t kind;          // 0 plain, 1 archive entry, -1 refused
  const char* name;      // {game} and {cd} stand for the two directories
  const char* archive;   // the current archive afterwards, or null
};

const ResolveCase kResolveCases[] = {
    {"install 0 ignores the flags", 0, 0, 0, 159, 0, "{game}GAMEDATA\\ARENA.VIV", nullptr},
    {"CD directory for an unflagged directory", 2, 0, 0, 159, 0, "{cd}GAMEDATA\\ARENA.VIV", nullptr},
    {"flagged directory on the hard disk", 2, 1, 0, 159, 0, "{game}GAMEDATA\\ARENA.VIV", nullptr},
    {"user directory is always on the hard disk", 1, 0, 0, 281, 0, "{game}USER\\USER.LOG", nullptr},
    {"root directory has no name", 1, 0, 0, 20, 0, "{game}GAMEDATA.TMP", nullptr},
    {"row 0 is the base alone", 1, 0, 0, 0, 0, "{game}", nullptr},
    {"language letter in a plain row", 1, 0, 1, 70, 0, "{cd}FESPEECH\\FESPCHS.VIV", nullptr},
    {"archive entry, English", 1, 0, 0, 89, 1, "EDLNE.TXT", "{cd}GUI\\HELPFILE.VIV"},
    {"archive entry, German", 1, 0, 2, 89, 1, "EDLNG.TXT", "{cd}GUI\\HELPFILE.VIV"},
    {"archive entry, install 0", 0, 0, 3, 304, 1, "H_PTSF.TXT", "{game}GUI\\HELPFILE.VIV"},
    {"archive on the hard disk", 1, 0, 0, 15, 1, "ALPHA26.FSH", "{game}REQUIRED\\VREQ.VIV"},
    {"row past the table", 1, 0, 0, 354, -1, "", nullptr},
    {"negative row", 1, 0, 0, -1, -1, "", nullptr},
};

// Replaces the first occurrence of each key, which is enough because an expected path has one
// base. A string without a key, such as a bare entry name, comes back unchanged.
std::string expand(std::string s, const std::string& game, const std::string& cd) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{game}", game}, {"{cd}", cd}}) {
    size_t at = s.find(key);
    if (at != std::string::npos) s.replace(at, key.size(), value);
  }
  return s;
}

TEST_F(GameDirs, ResolvesRowsByInstallTypeFlagsAndLanguage) {
  const std::string game = game_.string() + "/", cd = cd_.string() + "/";
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(c.label);
    shelltest::point_settings_at(game_, cd_, c.install_type, c.language);
    gRFDirs[RFDIR_GAMEDATA].on_hard_disk = c.gamedata_flag;
    // Clears the archive left by the previous case; otherwise a plain row following an archive
    // entry could not be checked for an empty current archive.
    RFSetBigById(RFBIG_NONE);
    char name[kRFPathSize];
    char archive[kRFPathSize] = {};
    EXPECT_EQ(RFResolveA(name, c.row, archive), c.kind);
    // For a refused row the expected name is empty, so the resolver must terminate the buffer even
    // when it returns -1.
    EXPECT_EQ(std::string(name), expand(c.name, game, cd));
    if (c.archive) {
      EXPECT_EQ(std::string(RFCurrentBig()), expand(c.archive, game, cd));
      EXPECT_EQ(std::string(archive), expand(c.archive, game, cd));
    } else {
      EXPECT_STREQ(RFCurrentBig(), "");
    }
  }
}

TEST_F(GameDirs, DirectoryAndArchivePaths) {
  const std::string game = game_.string() + "/", cd = cd_.string() + "/";
  char out[kRFPathSize];
  // The last argument asks for the CD with 1 and the hard disk with 0. Install type 0 overrides a
  // request for the CD, as the call after the settings change shows.
  EXPECT_EQ(RFBuildDirPath(out, RFDIR_VIDEO, 1), 0);
  EXPECT_EQ(std::string(out), cd + "VIDEO\\");
  EXPECT_EQ(RFBuildDirPath(out, RFDIR_VIDEO, 0), 0);
  EXPECT_EQ(std::string(out), game + "VIDEO\\");
  EXPECT_EQ(RFBuildDirPath(out, RFDIR_ROOT, 0), 0);
  EXPECT_EQ(std::string(out), game);
  EXPECT_EQ(RFBuildDirPath(out, 16, 0), -1);
  gSettings.install_type = 0;
  EXPECT_EQ(RFBuildDirPath(out, RFDIR_VIDEO, 1), 0);
  EXPECT_EQ(std::string(out), game + "VIDEO\\");
  gSettings.install_type = 1;
  EXPECT_EQ(RFArchivePath(out, RFBIG_VFLUFF), 0);
  EXPECT_EQ(std::string(out), cd + "FEFLUFF\\VFLUFF.VIV");
  // Archive numbers run from 1 to 7, so 0 and 8 are the nearest values on either side that must be
  // refused.
  EXPECT_EQ(RFArchivePath(out, 0), -1);
  EXPECT_EQ(RFArchivePath(out, 8), -1);

  EXPECT_EQ(std::string(RFSetBigById(RFBIG_VUGI)), cd + "UGI\\VUGI.VIV");
  // A failed selection also drops the archive chosen before it, here VUGI.VIV, so later reads
  // cannot go on using the old one by mistake.
  EXPECT_EQ(RFSetBigById(16), nullptr);
  EXPECT_STREQ(RFCurrentBig(), "");
  // Archive names match without regard to case, and the path carries the table's spelling rather
  // than the caller's.
  EXPECT_EQ(std::string(RFSetBigByName("backgnd.viv")), cd + "GUI\\BACKGND.VIV");
  EXPECT_EQ(RFSetBigByName("NOSUCH.VIV"), nullptr);
  EXPECT_EQ(RFSetBigByName(nullptr), nullptr);
  EXPECT_STREQ(RFCurrentBig(), "");
  // The checked form wants the file to exist.
  EXPECT_EQ(RFSetBigByNameChecked("BACKGND.VIV"), nullptr);
  shelltest::write_bytes(cd_ / "GUI" / "BACKGND.VIV", {1});
  EXPECT_EQ(std::string(RFSetBigByNameChecked("backgnd.viv")), cd + "GUI\\BACKGND.VIV");
  // Selects an archive that is itself a plain row of the table, so its path comes from the row's
  // directory and name.
  EXPECT_EQ(std::string(RFSetBigByRow(RFROW_ARENA)), cd + "GAMEDATA\\ARENA.VIV");
}

TEST_F(GameDirs, UserFilesAreNumberedInTheUserDirectory) {
  // Saved games and highlights live in the game directory's user folder
  // even on a CD install.
  const std::string user = game_.string() + "/USER\\";
  // The number is padded to three digits, which limits it to 0 through 999. A longer extension, a
  // null one or a number out of range gives an empty string instead of a path.
  const struct {
    int32_t number;
    const char* extension;
    std::string expected;
  } cases[] = {
      {0, "GAM", user + "ZEBOR000.GAM"},     {7, "HLT", user + "ZEBOR007.HLT"},
      {100, "GAM", user + "ZEBOR100.GAM"},   {999, "HLT", user + "ZEBOR999.HLT"},
      {-1, "GAM", ""},                       {1000, "GAM", ""},
      {5, "GAME", ""},                       {5, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + (c.extension ? c.extension : "(none)"));
    EXPECT_EQ(RFUserFilePath(c.number, c.extension), c.expected);
  }
}

TEST_F(GameDirs, PathsThatDoNotFitAreRefused) {
  // Leaves the CD directory a valid string that is nearly full, so appending the 18 characters of
  // GAMEDATA\ARENA.VIV overruns the limit. The result must then be an empty string, not a
  // truncated path that might name another file.
  std::memset(gSettings.cd_directory, 'a', kCfgDirectorySize - 5);
  gSettings.cd_directory[kCfgDirectorySize - 5] = 0;
  char out[kRFPathSize];
  EXPECT_EQ(RFResolve(out, RFROW_ARENA), -1);
  EXPECT_STREQ(out, "");
  // The entry name is short, but the row is still refused because the path of its archive does not
  // fit.
  EXPECT_EQ(RFResolve(out, 89), -1);
  EXPECT_EQ(RFResolve(out, RFROW_USERLOG), 0);  // on the hard disk
}

TEST_F(GameDirs, InstallFlagsFromTheSettings) {
  plat::SettingsStore store;
  plat::settings_parse(store,
                       "[SOFTWARE\\Korvane\\ZEBOR]\n\"GAMEDATA\"=dword:00000001\n\"DB\"=dword:00000000\n"
                       "\"VIDEO\"=dword:00000000\n");
  REGSetStore(&store);
  // Both flags start at 1 so the two outcomes can be told apart: VIDEO has a stored 0 that must
  // replace it, while GUI has no stored value and must keep it.
  gRFDirs[RFDIR_VIDEO].on_hard_disk = 1;
  gRFDirs[RFDIR_GUI].on_hard_disk = 1;
  RFReadInstallDirs();
  // The store is a local object, so the global pointer to it has to be cleared before the test
  // returns.
  REGSetStore(nullptr);
  EXPECT_EQ(gRFDirs[RFDIR_GAMEDATA].on_hard_disk, 1);
  EXPECT_EQ(gRFDirs[RFDIR_DB].on_hard_disk, 1);     // forced
  EXPECT_EQ(gRFDirs[RFDIR_VIDEO].on_hard_disk, 0);
  EXPECT_EQ(gRFDirs[RFDIR_GUI].on_hard_disk, 1);    // absent: unchanged
  EXPECT_EQ(gRFDirs[RFDIR_ROOT].on_hard_disk, 1);
  EXPECT_EQ(gRFDirs[RFDIR_USER].on_hard_disk, 1);
  EXPECT_EQ(gRFDirs[RFDIR_REQUIRED].on_hard_disk, 1);
}

TEST_F(GameDirs, ReadsPlainRowsAndArchiveEntries) {
  shelltest::write_bytes(cd_ / "GAMEDATA" / "ARENA.VIV", {1, 2, 3});
  std::vector<mkdata::ArchiveEntry> entries = {{"EDLNE.TXT", {'e', 'n'}}, {"EDLNG.TXT", {'d', 'e'}}};
  std::filesystem::create_directories(cd_ / "GUI");
  ASSERT_TRUE(mkdata::write_archive((cd_ / "GUI" / "HELPFILE.VIV").string(), mkdata::ArchiveForm::form1, entries));
  std::vector<uint8_t> out;
  ASSERT_TRUE(RFReadRow(RFROW_ARENA, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(RFReadRow(89, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{'e', 'n'}));
  // The same row now picks the other entry of the same archive, so the language must be applied at
  // each read and not remembered from the first.
  gSettings.language = 2;
  ASSERT_TRUE(RFReadRow(89, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{'d', 'e'}));
  gSettings.language = 1;
  EXPECT_FALSE(RFReadRow(89, out));  // no Swedish entry
  // The archive exists but was written without this row's entry. The two reads after it fail for
  // other reasons: row 0 names no file, and the trophy file was never created.
  EXPECT_FALSE(RFReadRow(90, out));
  EXPECT_FALSE(RFReadRow(0, out));
  EXPECT_FALSE(RFReadRow(RFROW_TROPHY, out));
}

// Adds the engine's memory manager to the directory fixture, for tests whose loaders return
// allocated blocks.
class RowLoads : public GameDirs {
 protected:
  void SetUp() override {
    // The base fixture comes up first and goes down last. If the assertion below fails, the test
    // body is skipped but TearDown still runs.
    GameDirs::SetUp();
    // Room for the largest row loaded whole: the backdrop archive of the
    // generated data set is about 12 MB.
    ASSERT_GT(initmemman(200, 64 << 20, 0), 0);
  }
  void TearDown() override {
    setbigfile(nullptr);
    closefilehandles();
    restorememman();
    GameDirs::TearDown();
  }
};

TEST_F(RowLoads, PlainRowsAndArchiveEntriesLoadWhole) {
  shelltest::write_bytes(cd_ / "GAMEDATA" / "ARENA.VIV", {1, 2, 3});
  std::filesystem::create_directories(cd_ / "GUI");
  std::vector<mkdata::ArchiveEntry> entries = {{"EDLNE.TXT", {'e', 'n'}}, {"EDLNG.TXT", {'d', 'e', 'u'}}};
  ASSERT_TRUE(mkdata::write_archive((cd_ / "GUI" / "HELPFILE.VIV").string(), mkdata::ArchiveForm::form2, entries));
  // The loader returns a block that the caller owns and must release with freeblock. Its size is
  // the exact file length, 3 bytes here, with no padding counted.
  auto* arena = static_cast<uint8_t*>(RFLoadById(RFROW_ARENA, 0));
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(blocksize(arena), 3);
  EXPECT_EQ(arena[2], 3);
  freeblock(arena);
  gSettings.language = 2;
  auto* help = static_cast<char*>(RFLoadById(89, 0));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(std::string(help, 3), "deu");
  freeblock(help);
  // The entry is two bytes long, so the zeroed buffer supplies the terminator that the string
  // comparison needs.
  char buf[8] = {};
  gSettings.language = 0;
  EXPECT_EQ(RFLoadBufById(89, buf, sizeof buf), buf);
  EXPECT_EQ(std::string(buf), "en");
  EXPECT_EQ(RFLoadById(RFROW_TROPHY, 0), nullptr);  // missing
  EXPECT_EQ(RFLoadById(0, 0), nullptr);
  EXPECT_EQ(RFLoadById(kRFRowCount, 0), nullptr);
}

TEST(ResTable, EveryArchivePathFitsTheEnginesArchiveName) {
  for (int32_t big = 1; big < kRFBigCount; ++big) {
    const BigEntry& b = kRFBigs[static_cast<size_t>(big)];
    // Adds directory name, one separator and file name: GUI\HELPFILE.VIV is 3 + 1 + 12 = 16. The
    // strict comparison below keeps a byte free for the terminating null on top of the longest
    // base directory.
    size_t rel = kRFDirNames[static_cast<size_t>(b.dir)].size() + 1 + std::strlen(b.name);
    EXPECT_LT(kRFBaseDirectoryMax + rel, kBigFileNameSize) << b.name;
  }
}

TEST_F(RowLoads, GeneratedRowsWithContentLoadThroughTheGamesLoaders) {
  const std::filesystem::path& data = shelltest::mkdata_output();
  shelltest::point_settings_at(data / "game", data / "cd", mkdata::kInstallType);
  for (int32_t row : std::initializer_list<int32_t>{7, 8, 9, 10, 11, 12, 13, 14, RFROW_USERLOG, 4, 70, 87, 88, 109,
                                                   111, 145, 158, 159, 270}) {
    void* p = RFLoadById(row, 0);
    EXPECT_NE(p, nullptr) << row << " " << kRFFiles[static_cast<size_t>(row)].name;
    // Freeing each block at once means the heap has to hold one row at a time, not the sum of the
    // list.
    if (p) freeblock(p);
  }
}

// Every row that names a file exists in the generated data set, in every
// language, and reads through the table's own loader.
TEST_F(GameDirs, GeneratedDataSetHoldsEveryRow) {
  const std::filesystem::path& data = shelltest::mkdata_output();
  for (int32_t lang = 0; lang < 4; ++lang) {
    shelltest::point_settings_at(data / "game", data / "cd", mkdata::kInstallType, lang);
    for (const FileEntry& f : kRFFiles) {
      std::string_view n = f.name;
      // Leaves out the rows that name no single file: row 0, names containing a question mark and
      // names that end in a dot.
      if (f.id == 0 || n.find('?') != std::string_view::npos || n.ends_with('.')) continue;
      std::vector<uint8_t> out;
      EXPECT_TRUE(RFReadRow(f.id, out)) << f.id << " " << f.name << " language " << lang;
    }
  }
  // Archive files no writer fills yet are archives without entries.
  std::vector<uint8_t> faces;
  // The settings still point at the generated data with language 3 from the last pass of the loop,
  // and the reads below depend on that.
  ASSERT_TRUE(RFReadRow(305, faces));
  EXPECT_EQ(typeofbigfile(faces), 2);
  EXPECT_EQ(bigentrycount(faces), 0u);
  // The small-photo archive holds the photo frame and a photo per player.
  std::vector<uint8_t> photos;
  ASSERT_TRUE(RFReadRow(RFROW_SPHOTO, photos));
  EXPECT_EQ(typeofbigfile(photos), 2);
  // More than 1204 means at least 1205 entries: the frame and 1204 photos.
  EXPECT_GT(bigentrycount(photos), 1204u);
  uint32_t offset = 0, size = 0;
  EXPECT_NE(locatebigentrya(photos, "EDITFRAM.FSH", 0, &offset, &size, 0), nullptr);
  // The user log of the data set is a fresh log.
  std::vector<uint8_t> log;
  ASSERT_TRUE(RFReadRow(RFROW_USERLOG, log));
  EXPECT_EQ(log, ULDefaultImage(1));
  UserLogHeader h{};
  // ULOpen is given no path, so it relies on the settings above to find the log. A fresh log
  // already counts two live records.
  EXPECT_EQ(ULOpen(&h), UL_OPENED);
  EXPECT_EQ(h.live, 2u);
}

}  // namespace
