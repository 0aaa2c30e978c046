// Saving from the pause menu: the saved-game name table, the typed name's
// editing and comparison, and PAUSESaveGame.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "arena/replay.h"
#include "cmn/files.h"
#include "cmn/timer.h"
#include "ingame/pause.h"
#include "match/cues.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

// Keeps a table of saved-game names beside the numbered user files and writes the current game out
// under one of those numbers. The table is filled by a scan on first need, and both name entry and
// saving ask for that scan before they use it. A typed name is edited key by key, then entered: a
// name already listed is reported back with its index, and a new one is saved under a free number.
// An overwriting save takes its target from the table's current entry, so that must be set
// beforehand.
SavedGameNameTable savedgamenames;

namespace {

constexpr uint32_t kSignature = kSavedGameSignature;
constexpr int kFirstNumber = 100;

std::string userfile(int number) { return RFUserFilePath(number, "GAM"); }

bool sameignoringcase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // True only if both strings end together: "Cup" against "Cup2" stops at the terminator and '2',
  // and fails.
  return *a == *b;
}

}  // namespace

void PAUSESaveResetState() { savedgamenames = SavedGameNameTable{}; }

void PAUSEScanSavedGames() {
  // A count of zero already means scanned, so finding no saves does not cause a rescan.
  if (savedgamenames.count >= 0) return;
  SavedGameNameTable t;
  t.count = 0;
  // Index and file number stay a fixed 100 apart: entry 7 is file 107. An unreadable file leaves
  // its entry blank, and later ones do not move up.
  for (int i = 0; i < kPauseNames; ++i) {
    const std::string path = userfile(kFirstNumber + i);
    uint8_t header[48];
    if (path.empty() || HLTReadHeader(path.c_str(), header, 1) != 0) continue;
    // The name lies at offset 12 of the game block (32 bytes); only the
    // first 12 characters are kept, always terminated.
    std::memcpy(t.names[i], header + 12, kPauseNameLength);
    t.names[i][kPauseNameLength] = 0;
    ++t.count;
  }
  savedgamenames = t;
}

int PAUSEFindName(const char* name) {
  if (!name || !*name) return -1;
  for (int i = 0; i < kPauseNamesCompared; ++i)
    if (savedgamenames.names[i][0] && sameignoringcase(savedgamenames.names[i], name)) return i;
  return -1;
}

bool PAUSENameKey(std::string* name, int32_t key) {
  if (key == 8 || key == 0x5300 || key == 0x4B00) {
    if (name->empty()) return false;
    name->pop_back();
    return true;
  }
  // The range test comes before the cast to char, so larger key codes are never cut down to a
  // wrong character.
  if (key < 32 || key > 255 || key == '%' || key == '\\') return false;
  if (static_cast<int>(name->size()) >= kPauseNameLength) return false;
  name->push_back(static_cast<char>(key));
  return true;
}

// Returns 3 for an empty name, 1 for a name already listed and 2 when there is no room; *match is
// written only with 1.
int PAUSENameEnter(const std::string& name, int* match) {
  if (name.empty()) return 3;
  PAUSEScanSavedGames();
  const int found = PAUSEFindName(name.c_str());
  if (found >= 0) {
    *match = found;
    return 1;
  }
  if (savedgamenames.count >= kPauseNamesCompared) return 2;
  // Every number taken by files the table does not list: refused as a full
  // table, never written over without the question.
  bool anyfree = false;
  for (int i = 0; i < kPauseNames && !anyfree; ++i) {
    const std::string path = userfile(kFirstNumber + i);
    anyfree = !path.empty() && !fileexistsh(path.c_str());
  }
  if (!anyfree) return 2;
  PAUSESaveGame(name.c_str(), 0, 0);
  return 0;
}

int PAUSESaveGame(const char* name, int slot, int overwrite) {
  db::GameInfo* g = pggame;
  if (!g || !name) return 1;
  PAUSEScanSavedGames();
  int number = -1;
  // A nonzero slot is itself the file number, takes precedence over overwrite and leaves the name
  // table untouched.
  if (slot != 0) {
    if (slot < 0 || slot > 999) return 1;
    number = slot;
  } else if (overwrite) {
    const int current = savedgamenames.current;
    if (current < 0 || current >= kPauseNames) return 1;
    // A current entry of 3 gives file 103.
    number = current + kFirstNumber;
  } else {
    for (int i = 0; i < kPauseNames; ++i) {
      if (i > 0) servicesystemtasks(0);
      const std::string path = userfile(kFirstNumber + i);
      if (!path.empty() && !fileexistsh(path.c_str())) {
        number = kFirstNumber + i;
        break;
      }
    }
    if (number < 0) return 1;
  }
  const std::string path = userfile(number);
  if (path.empty()) return 1;

  // The live game block is relabelled for the write, so the fields changed here are kept first.
  db::ConstructedGame& c = g->game;
  const uint32_t keptsignature = c.leagueIdentity;
  const uint16_t keptversion = c.version;
  const uint16_t keptslot = c.leagueFile;
  const int16_t keptkind = c.source;
  char keptname[32];
  std::memcpy(keptname, c.leagueName, sizeof keptname);

  c.leagueIdentity = kSignature;
  c.version = db::kGameVersion;
  c.leagueFile = static_cast<uint16_t>(slot);
  c.source = 1;
  std::memset(c.leagueName, 0, sizeof c.leagueName);
  std::strncpy(c.leagueName, name, sizeof c.leagueName - 1);
  c.savedGame = static_cast<uint32_t>(number);
  EVPutGoalCallInBlock();
  const int32_t written = RPSaveGame(path.c_str());
  EVClearGoalCallInBlock();

  // Put back before the result is tested, so a failed write also leaves the running game with its
  // own values.
  c.leagueIdentity = keptsignature;
  c.version = keptversion;
  c.leagueFile = keptslot;
  c.source = keptkind;
  std::memcpy(c.leagueName, keptname, sizeof keptname);
  if (written != 1) return 1;
  // Only a file that was written goes into the table.
  if (slot == 0 && !overwrite && number - kFirstNumber < kPauseNames) {
    const int index = number - kFirstNumber;
    // Counted only if the entry was blank, so refilling a named one does not count it twice.
    if (savedgamenames.names[index][0] == 0) ++savedgamenames.count;
    std::memset(savedgamenames.names[index], 0, sizeof savedgamenames.names[index]);
    std::strncpy(savedgamenames.names[index], name, kPauseNameLength);
    savedgamenames.current = index;
  }
  return 0;
}
