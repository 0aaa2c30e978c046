// The load list: every league database file (numbers 2..99; file 1, the
// exhibition file, is never listed) and every saved game "ZEBOR%03d.GAM" of
// the user directory, with its kind and date, for the load and delete
// pop-up; and the saved-game title table the in-game save menu shares.
//
// A saved game whose number is a league file's number is that league's
// game in progress: it is shown as text 996 after the league's name and is
// not listed on its own. Saved games are outside input: a name that is not
// exactly "ZEBOR" + three digits + ".GAM", or a header that cannot be read
// or does not carry the saved-game signature and version, is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

inline constexpr int32_t kFLNameSize = 60;
inline constexpr int32_t kFLNumbers = 200;     // the number table: files 0..199
inline constexpr int32_t kFLTitleFirst = 100;  // standalone saved games 100..198
inline constexpr int32_t kFLTitleCount = 99;
inline constexpr int32_t kFLTitleSize = 13;    // 12 characters and a terminator
inline constexpr int32_t kFLHeaderTitle = 12;  // offset of the title in a saved game's header
inline constexpr int32_t kFLHeaderTitleSize = 32;
inline constexpr int32_t kFLHeaderStamp = 44;  // offset of the file time
inline constexpr int32_t kFLHeaderVersion = 4;
inline constexpr uint16_t kFLSavedVersion = 259;

inline constexpr uint8_t FL_KIND_LEAGUE = 1;
inline constexpr uint8_t FL_KIND_SAVED = 2;

// Number table values.
inline constexpr uint8_t FL_NUMBER_LEAGUE = 1;
inline constexpr uint8_t FL_NUMBER_IN_PROGRESS = 2;

// Texts.
inline constexpr int32_t FL_TEXT_IN_PROGRESS = 996;
inline constexpr int32_t FL_TEXT_CURRENT_LEAGUE = 1019;

#pragma pack(push, 1)
struct FLEntry {
  char name[kFLNameSize];
  uint8_t kind;
  uint16_t number;  // saved game number (kind 2)
  uint16_t year;
  uint16_t month;   // 1..12
  uint16_t day;
  uint8_t league;   // league file number (kind 1)
};
#pragma pack(pop)
static_assert(sizeof(FLEntry) == 70);
static_assert(offsetof(FLEntry, kind) == 60);
static_assert(offsetof(FLEntry, number) == 61);
static_assert(offsetof(FLEntry, year) == 63);
static_assert(offsetof(FLEntry, month) == 65);
static_assert(offsetof(FLEntry, day) == 67);
static_assert(offsetof(FLEntry, league) == 69);

// The saved-game title table shared with the in-game save menu.
struct FLTitleTable {
  int32_t count = -1;    // standalone saved games 100..198; -1 not scanned yet
  int32_t current = -1;  // number - 100 of the saved game being played; -1 none
  char titles[kFLTitleCount][kFLTitleSize] = {};
};
FLTitleTable& FLTitles();

// What the list is built from.
struct FLLeagueFile {
  int32_t number;
  std::string name;
  std::time_t time;  // the file's modification time
};
struct FLSavedFile {
  int32_t number;
  bool good;  // the header read correctly
  char title[kFLHeaderTitleSize];
  std::time_t time;  // the time in its header
};

// The number of a saved game's file name: "ZEBOR" + three digits + ".GAM"
// (letters in any case), else -1.
int32_t FLParseSavedName(const char* name);
// The saved games of the user directory in directory order, headers read.
std::vector<FLSavedFile> FLListSavedFiles();
// The league files 2..99 in number order.
std::vector<FLLeagueFile> FLListLeagueFiles();

// The list from the files: leagues first (a league with a saved game of its
// number shows text 996 after its name), then the good standalone saved
// games in directory order. numbers receives the number table; standalone
// the count of good standalone saved games. The titles of saved games
// 100..198 go into titles when given.
std::vector<FLEntry> FLBuildEntries(const std::vector<FLLeagueFile>& leagues, const std::vector<FLSavedFile>& saved,
                                    uint8_t numbers[kFLNumbers], int32_t* standalone, FLTitleTable* titles);

// Nonzero when a league file after the first exists or the user directory
// holds a file matching "ZEBOR???.GAM".
int32_t FLAnythingToLoad();
// Fills the title table from the saved games 100..198 once (while its count
// is negative).
void FLScanSavedGames();

// The removals a delete makes, replaceable for tests: a league's database
// file and a saved game's file, each 0 when removed.
struct FLDeleteOps {
  int32_t (*deleteLeague)(int32_t number);
  int32_t (*deleteSaved)(int32_t number);
};
FLDeleteOps FLDefaultDeleteOps();
// Whether an entry may be deleted: 0, or text 1019 for the league in use
// (a league mode and its number is "Current League").
int32_t FLDeleteRefusal(const FLEntry& entry, int32_t mode, int32_t currentLeague);
// Deletes the files of entry index and removes it from the list (later
// entries move up). A league's game in progress is removed only after the
// league file itself was. 0, or -1 when the index is out of range or the
// file could not be removed (the entry then stays).
int32_t FLDeleteEntry(std::vector<FLEntry>& list, int32_t index, const uint8_t numbers[kFLNumbers],
                      const FLDeleteOps& ops);
