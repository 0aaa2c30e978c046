// The resource-file table: the game never names a data file by path but by
// its row of a fixed table of 354 files (the file id). A row lies in one of
// 16 data directories, on the hard disk or on the CD as the installation put
// it, or inside one of 7 archives, which then becomes the current archive.
// On top sit loaders by row, an asynchronous load table of 12 slots, player
// photos and thin wrappers over the host file calls.
//
// Paths are formed the game's way ("<base>GAMEDATA\ARENA.VIV", the base
// being the "Game Directory" or "CD Directory" setting); the platform file
// layer translates them, so both separators work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kRFRowCount = 354;
constexpr int32_t kRFDirCount = 16;
constexpr int32_t kRFBigCount = 8;  // archive rows 0 (none) to 7
// Size of a resolved path buffer, terminator included.
constexpr size_t kRFPathSize = 260;

// The longest base directory ("Game Directory", "CD Directory") with which
// every path the table forms fits, archive paths included (the engine keeps
// the current archive's path in kBigFileNameSize bytes: the base, at most 20
// characters of directory and archive name, the terminator).
constexpr size_t kRFBaseDirectoryMax = 100;

// Row locations: 0..15 a directory, 16 none (row 0 only), 17..23 an entry of
// archive row location - 16.
constexpr int32_t RFLOC_NONE = 16;
constexpr int32_t RFLOC_BIG = 16;

// Directory indices.
enum : int32_t {
  RFDIR_ROOT = 0,
  RFDIR_DB = 1,
  RFDIR_USER = 2,
  RFDIR_GAMEDATA = 3,
  RFDIR_VIDEO = 4,
  RFDIR_GUI = 5,
  RFDIR_UGI = 6,
  RFDIR_FESPEECH = 7,
  RFDIR_RINKSPCH = 8,
  RFDIR_FEAUDIO = 9,
  RFDIR_FEFLUFF = 10,
  RFDIR_PBP = 11,
  RFDIR_COLOUR = 12,
  RFDIR_PHOTOS = 13,
  RFDIR_REQUIRED = 14,
  RFDIR_DITTIES = 15,
};

// Archive rows.
enum : int32_t {
  RFBIG_NONE = 0,
  RFBIG_FELOGOS = 1,
  RFBIG_BACKGND = 2,
  RFBIG_HELPFILE = 3,
  RFBIG_VREQ = 4,
  RFBIG_VGUI = 5,
  RFBIG_VUGI = 6,
  RFBIG_VFLUFF = 7,
};

// A few rows named by the code.
enum : int32_t {
  RFROW_FRONT_ENG = 7,
  RFROW_GAMETEXT_ENG = 11,
  RFROW_SPHOTO = 87,
  RFROW_BPHOTO = 88,
  RFROW_HELP_FIRST = 89,
  RFROW_ARENA = 159,
  RFROW_USERLOG = 281,
  RFROW_TROPHY = 353,
};

// The data directories' names, by directory index.
inline constexpr std::array<std::string_view, kRFDirCount> kRFDirNames = {
    ".",       "DB",      "USER",   "GAMEDATA", "VIDEO", "GUI",    "UGI",      "FESPEECH",
    "RINKSPCH", "FEAUDIO", "FEFLUFF", "PBP",      "COLOUR", "PHOTOS", "REQUIRED", "DITTIES",
};

struct DirEntry {
  char name[13];
  int16_t index;
  int32_t on_hard_disk;
};

struct BigEntry {
  char name[13];
  int32_t dir;
};

struct FileEntry {
  int32_t id;
  char name[13];  // 8.3; '$' stands for the language letter
  int32_t location;
};

// The directories with their names; the on-hard-disk flags are those of the
// installation (RFReadInstallDirs).
extern std::array<DirEntry, kRFDirCount> gRFDirs;
extern const std::array<BigEntry, kRFBigCount> kRFBigs;
extern const std::array<FileEntry, kRFRowCount> kRFFiles;

// Directories the game always reads from the hard disk: ".", "DB", "USER"
// and "REQUIRED" (their install flags are forced to 1).
constexpr bool RFAlwaysOnHardDisk(int32_t dir) {
  return dir == RFDIR_ROOT || dir == RFDIR_DB || dir == RFDIR_USER || dir == RFDIR_REQUIRED;
}

// The directory a row's file lives in: its own, or its archive's. -1 for row
// 0 and rows out of range.
int32_t RFRowDirectory(int32_t row);
// The archive row holding a row (1..7), or 0 for a plain file.
int32_t RFRowArchive(int32_t row);

// The language letter of the "Language" setting: E, S, G or F.
char RFLangLetter();
// Replaces every '$' of name by the language letter; returns name.
char* RFLangName(char* name);

// Resolves a row into out (kRFPathSize bytes): 0 with the full path of a
// plain file; 1 with the bare entry name of an archive entry, its archive
// made current (its path kept in archive_path when given). -1 for a row out
// of range or a path that does not fit.
int32_t RFResolveA(char* out, int32_t row, char* archive_path);
inline int32_t RFResolve(char* out, int32_t row) { return RFResolveA(out, row, nullptr); }
// CD directory (when cd is set and the install type is not 0) or game
// directory, then the directory name and "\" (none for "."). 0, or -1 when
// the index is out of range or the path does not fit.
int32_t RFBuildDirPath(char* out, int32_t dir, int32_t cd);
// The path of the user's numbered file "ZEBOR%03d.<extension>" (a saved game
// "GAM" or a highlight "HLT") in the user directory; empty for a number
// outside 0-999, an extension of more than three characters or a directory
// that cannot be built.
std::string RFUserFilePath(int32_t number, const char* extension);
// The archive's full path into out; -1 for an archive row out of 1..7.
int32_t RFArchivePath(char* out, int32_t big);
// Makes archive row big current (16 or 0: none) and returns its path (null
// for none or a bad row).
const char* RFSetBigById(int32_t big);
// Resolves a row naming an archive file and makes it current.
const char* RFSetBigByRow(int32_t row);
// The first row of that file name (case ignored), resolved and made current;
// null clears the current archive.
const char* RFSetBigByName(const char* name);
// The same, but null when no row has the name or the file does not exist.
const char* RFSetBigByNameChecked(const char* name);
// The current archive's path ("" when none).
const char* RFCurrentBig();

// Lets the platform file layer accept the paths this table forms: the
// "Game Directory" becomes the default root (relative paths resolve against
// it) and the "CD Directory" a further root, when they are host paths. False
// when neither could be set.
bool RFSetupRoots();

// Reads the 16 on-hard-disk flags from the settings store (unchanged when a
// value is absent), then forces ".", "DB", "USER" and "REQUIRED" to 1.
void RFReadInstallDirs();

// Reads a row's bytes whole, plain file or archive entry, into out. False
// when the file or the entry cannot be read.
bool RFReadRow(int32_t row, std::vector<uint8_t>& out);
