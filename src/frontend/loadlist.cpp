// The load list and the saved-game title table (loadlist.h).
#include "frontend/loadlist.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "arena/replay.h"
#include "frontend/frontend_testseam.h"
#include "frontend/screens.h"
#include "platform/files.h"
#include "shell/dbfile.h"
#include "shell/resfile.h"
#include "shell/rffile.h"
#include "shell/strings.h"

namespace {

// Finds the league files and saved games on disk, checks them and merges them into the single list
// the load pop-up shows. Saved games pass from a directory search through the name parser and the
// header reader; leagues come from the database's own enumeration. FLBuildEntries joins the two by
// number, and FLDeleteEntry relies on the number table it fills. The title table is shared state:
// a negative count means it still has to be scanned, and both the scan and the list builder write
// titles into it.
constexpr int32_t kUserDirectory = 2;
constexpr int32_t kFirstLeagueFile = 2;
constexpr int32_t kLastLeagueFile = 99;
constexpr int32_t kSavedHeaderSize = 48;
constexpr size_t kPrefixSize = 5;  // "ZEBOR"

FLTitleTable titles;

// Gives an empty string when the directory cannot be built. Callers append file names directly, so
// the path has to end in its separator.
std::string userdirectory() {
  char dir[260] = "";
  if (RFBuildDirPath(dir, kUserDirectory, 0) != 0) return {};
  return dir;
}

std::string savedpath(int32_t number) { return RFUserFilePath(number, "GAM"); }

// Assembles the value byte by byte, so neither alignment nor host byte order matters: 78 56 34 12
// gives 0x12345678.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The names matching "ZEBOR???.GAM" in the user directory, in directory
// order. The search is finished before any file is opened.
std::vector<std::string> savednames() {
  std::vector<std::string> names;
  const std::string dir = userdirectory();
  if (dir.empty()) return names;
  FileFindRecord record{};
  const std::string pattern = dir + "ZEBOR???.GAM";
  int32_t search = filefindfirst(pattern.c_str(), &record);
  while (search == 1) {
    // Forces a terminator, because the name is read as a C string on the next line.
    record.name[sizeof record.name - 1] = '\0';
    names.emplace_back(record.name);
    if (filefindnext(search, &record) != 1) break;
  }
  filefindclose(1);
  return names;
}

// A saved game's header: its signature (HLTReadHeader) and its version.
bool readsaved(const std::string& path, FLSavedFile* out) {
  // 48 bytes reach exactly to the end of the four-byte stamp at offset 44.
  uint8_t header[kSavedHeaderSize] = {};
  if (HLTReadHeader(path.c_str(), header, 1) != 0) return false;
  // Low byte first: version 259 is stored as 03 01. Any other version rejects the file before the
  // output is touched.
  const uint16_t version = static_cast<uint16_t>(header[kFLHeaderVersion] | header[kFLHeaderVersion + 1] << 8);
  if (version != kFLSavedVersion) return false;
  std::memcpy(out->title, header + kFLHeaderTitle, kFLHeaderTitleSize);
  // The title comes from the file and may lack a terminator; its last byte is given up for one.
  out->title[kFLHeaderTitleSize - 1] = '\0';
  out->time = static_cast<std::time_t>(le32(header + kFLHeaderStamp));
  return true;
}

// tm counts years from 1900 and months from 0, so 98 and 0 become 1998 and 1. If the conversion
// fails, the date keeps the zeros of the fresh entry.
void setdate(FLEntry& e, std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return;
  e.year = static_cast<uint16_t>(local.tm_year + 1900);
  e.month = static_cast<uint16_t>(local.tm_mon + 1);
  e.day = static_cast<uint16_t>(local.tm_mday);
}

// The number must have passed titlenumber, since it indexes the table unchecked: 100 is slot 0,
// 198 is slot 98. Clearing the slot first and copying at most 12 characters keeps it terminated.
void settitle(FLTitleTable& table, int32_t number, const char* title) {
  char* slot = table.titles[number - kFLTitleFirst];
  std::memset(slot, 0, kFLTitleSize);
  std::memcpy(slot, title, strnlen(title, kFLTitleSize - 1));
}

bool titlenumber(int32_t number) { return number >= kFLTitleFirst && number < kFLTitleFirst + kFLTitleCount; }

int32_t deleteleaguefile(int32_t number) { return DB_deleteFile(nullptr, number) == DB_OK ? 0 : -1; }

// An empty path means no file name could be formed, and counts as a failed delete.
int32_t deletesavedfile(int32_t number) {
  const std::string path = savedpath(number);
  return !path.empty() && filedelete(path.c_str()) == RF_OK ? 0 : -1;
}

}  // namespace

FLTitleTable& FLTitles() { return titles; }

int32_t FLParseSavedName(const char* name) {
  // 12 is 5 + 3 + 4 characters. Checking it first keeps the fixed indexing below inside the
  // string.
  if (name == nullptr || std::strlen(name) != 12) return -1;
  static constexpr char kPrefix[] = "ZEBOR";
  for (size_t i = 0; i < kPrefixSize; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != kPrefix[i]) return -1;
  }
  int32_t number = 0;
  for (size_t i = kPrefixSize; i < kPrefixSize + 3; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    // Builds the number digit by digit: "104" goes 1, 10, 104. Leading zeros are accepted, so
    // "007" gives 7.
    number = number * 10 + (name[i] - '0');
  }
  static constexpr char kSuffix[] = ".GAM";
  for (size_t i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[kPrefixSize + 3 + i])) != kSuffix[i]) return -1;
  }
  return number;
}

std::vector<FLSavedFile> FLListSavedFiles() {
  std::vector<FLSavedFile> files;
  const std::string dir = userdirectory();
  for (const std::string& name : savednames()) {
    const int32_t number = FLParseSavedName(name.c_str());
    if (number < 0) continue;
    FLSavedFile f{};
    f.number = number;
    // A file with a bad header stays in the result with good false; the list builder and the title
    // scan skip it.
    f.good = readsaved(dir + name, &f);
    files.push_back(f);
  }
  return files;
}

std::vector<FLLeagueFile> FLListLeagueFiles() {
  std::vector<FLLeagueFile> files;
  const char* name = nullptr;
  int number = 0;
  int found = DB_findLeague(&name, &number);
  while (found == DB_OK) {
    if (number >= kFirstLeagueFile && number <= kLastLeagueFile) {
      FLLeagueFile f{number, {}, 0};
      // Reads at most 32 characters, so a name without a terminator in that space is still
      // bounded.
      if (name != nullptr) f.name.assign(name, strnlen(name, 32));
      std::string host;
      struct stat st {};
      const char* path = DB_fileName(number);
      // The time stays 0 when the path cannot be translated or the file cannot be examined; the
      // league is listed all the same.
      if (path != nullptr && plat::translate_path(path, host) && ::stat(host.c_str(), &st) == 0) f.time = st.st_mtime;
      files.push_back(f);
    }
    // Cleared so that a league reported without a name cannot inherit the previous one's.
    name = nullptr;
    found = DB_nextLeague(&name, &number);
  }
  return files;
}

// Works in two passes, because a league's row needs to know about its saved game before it is
// written. With leagues 5 and 7 and saved games 5 and 104, numbers[5] becomes 2 and numbers[7]
// stays 1; the list is 5 with the suffix, 7, then 104, and standalone is 1.
std::vector<FLEntry> FLBuildEntries(const std::vector<FLLeagueFile>& leagues, const std::vector<FLSavedFile>& saved,
                                    uint8_t numbers[kFLNumbers], int32_t* standalone, FLTitleTable* table) {
  std::memset(numbers, 0, kFLNumbers);
  for (const FLLeagueFile& l : leagues) {
    if (l.number >= kFirstLeagueFile && l.number <= kLastLeagueFile) numbers[l.number] = FL_NUMBER_LEAGUE;
  }
  // A saved game of a league's number is its game in progress.
  int32_t count = 0;
  for (const FLSavedFile& s : saved) {
    if (!s.good || s.number < 0) continue;
    // The bound matters because three digits reach 999 while the table ends at 199. Larger numbers
    // count as standalone.
    if (s.number < kFLNumbers && numbers[s.number] != 0) {
      numbers[s.number] = FL_NUMBER_IN_PROGRESS;
    } else {
      ++count;
    }
  }

  std::vector<FLEntry> list;
  for (const FLLeagueFile& l : leagues) {
    if (l.number < kFirstLeagueFile || l.number > kLastLeagueFile) continue;
    FLEntry e{};
    const char* progress = numbers[l.number] == FL_NUMBER_IN_PROGRESS ? STRGet(0, FL_TEXT_IN_PROGRESS) : "";
    std::snprintf(e.name, sizeof e.name, "%s%s", l.name.c_str(), progress != nullptr ? progress : "");
    e.kind = FL_KIND_LEAGUE;
    e.league = static_cast<uint8_t>(l.number);
    setdate(e, l.time);
    list.push_back(e);
  }
  for (const FLSavedFile& s : saved) {
    if (!s.good || s.number < 0) continue;
    if (s.number < kFLNumbers && numbers[s.number] != 0) continue;
    FLEntry e{};
    std::memcpy(e.name, s.title, kFLHeaderTitleSize);
    e.name[kFLHeaderTitleSize - 1] = '\0';
    e.kind = FL_KIND_SAVED;
    e.number = static_cast<uint16_t>(s.number);
    setdate(e, s.time);
    list.push_back(e);
    // Number 199 and those below 100 can be listed but have no title slot.
    if (table != nullptr && titlenumber(s.number)) settitle(*table, s.number, e.name);
  }
  if (standalone != nullptr) *standalone = count;
  return list;
}

// Opens no saved-game header: a matching file name is enough, so this answers faster than building
// the list.
int32_t FLAnythingToLoad() {
  const char* name = nullptr;
  int number = 0;
  int found = DB_findLeague(&name, &number);
  while (found == DB_OK) {
    if (number >= kFirstLeagueFile) return 1;
    name = nullptr;
    found = DB_nextLeague(&name, &number);
  }
  return savednames().empty() ? 0 : 1;
}

void FLScanSavedGames() {
  frontendcalls().push_back("FLScanSavedGames");
  // Zero also counts as scanned, so an empty result is not searched for again until FLResetLoaded.
  if (titles.count >= 0) return;
  int32_t count = 0;
  for (const FLSavedFile& f : FLListSavedFiles()) {
    // The table has no place for other numbers.
    if (!f.good || !titlenumber(f.number)) continue;
    settitle(titles, f.number, f.title);
    ++count;
  }
  titles.count = count;
}

void FLResetLoaded() {
  titles.current = -1;
  // Turns an empty scan back into "not scanned", so the next FLScanSavedGames looks again. A
  // positive count is kept.
  if (titles.count == 0) titles.count = -1;
}

FLDeleteOps FLDefaultDeleteOps() { return FLDeleteOps{deleteleaguefile, deletesavedfile}; }

int32_t FLDeleteRefusal(const FLEntry& entry, int32_t mode, int32_t currentLeague) {
  // Modes above 2 are the league modes. A standalone saved game is never refused.
  if (entry.kind == FL_KIND_LEAGUE && mode > 2 && entry.league == currentLeague) return FL_TEXT_CURRENT_LEAGUE;
  return 0;
}

int32_t FLDeleteEntry(std::vector<FLEntry>& list, int32_t index, const uint8_t numbers[kFLNumbers],
                      const FLDeleteOps& ops) {
  if (index < 0 || index >= static_cast<int32_t>(list.size())) return -1;
  const FLEntry& e = list[static_cast<size_t>(index)];
  if (e.kind == FL_KIND_LEAGUE) {
    if (ops.deleteLeague(e.league) != 0) return -1;
    // The league is gone: its game in progress goes too (a failure here
    // leaves an orphan saved game, which the next scan lists on its own).
    if (numbers[e.league] == FL_NUMBER_IN_PROGRESS) ops.deleteSaved(e.league);
  } else {
    if (ops.deleteSaved(e.number) != 0) return -1;
  }
  // Comes last because e refers to the element being erased. Indices held by the caller shift:
  // after erasing 2, the old 3 is 2.
  list.erase(list.begin() + index);
  return 0;
}
