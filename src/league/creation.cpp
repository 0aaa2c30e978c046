/*
 * Creates a league file from the choices held in SEASState. SEASCreateLeague resets the shared
 * SEASTemplate header, shapes it by league type, loads a source league, makes a new file from it,
 * builds the schedule and reloads the result before writing the final header. A failure after the
 * template stage deletes the new file and brings the previous league back. The random generator
 * here supplies the league seeds, and SEASResetTemplate reseeds it from the tick counter on each
 * run.
 */
#include "league/creation.h"

#include <cstdio>
#include <cstring>

#include "cmn/timer.h"
#include "league/injuries.h"
#include "league/leaguerecords.h"
#include "league/schedule.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

using db::LeagueHeader;

SEASDialogState SEASState;
LeagueHeader SEASTemplate{};

namespace {

uint32_t g_randState = 1;

constexpr int kTextTypeWordBase = 485;
constexpr int kTextNoOwner = 50;

// Copies at most size - 1 characters and terminates; the rest is zeroed.
void copyField(char* dst, size_t size, const char* src) {
  // A null src leaves an empty string. Size must be at least 1, since size - 1 is unsigned.
  std::memset(dst, 0, size);
  if (src) std::strncpy(dst, src, size - 1);
}

uint32_t drawSeed() { return static_cast<uint32_t>(SEASRand()) % kLeagueSeedRange; }

// Puts back the league that was current before a failed creation: its file
// current again and, when it was loaded, loaded again from its file.
void restorePrevious(int current, int loaded) {
  DB_freeLeague();
  // DB_loadLeague reads the current file, so the loaded league's file is selected first; the file
  // that was current may be a different one and is selected last. Negative numbers mean there was
  // none and are skipped.
  if (loaded >= 0 && DB_setCurrentFile(nullptr, loaded) == DB_OK) DB_loadLeague();
  if (current >= 0) DB_setCurrentFile(nullptr, current);
}

// The caches of the new league are complete: header, team records and, for
// every type but playoffs-only, the season schedule.
bool newLeagueLoaded(int type) {
  if (!LHLoaded() || !g_dbCaches.teams || !g_dbCaches.injuries) return false;
  uint32_t count = 0;
  if (type != kLeaguePlayoffsOnly && !DB_cachedSchedule(0, &count)) return false;
  return DB_cachedSchedule(1, &count) != nullptr;
}

// The data the new file is made from: the original exhibition league from
// the CD, or the exhibition file's league as it stands now.
int loadSourceLeague() {
  if (SEASState.rostersChoice == 1) {
    DB_freeLeague();
    return DB_restoreOriginalRosters();
  }
  if (DB_setCurrentFile(nullptr, 0) != DB_OK) return DB_ERROR;
  DB_freeLeague();
  return DB_loadLeague();
}

}  // namespace

void SEASSeedRandom(uint32_t seed) { g_randState = seed; }

int SEASRand() {
  // The unsigned state wraps modulo 2^32, and bits 16 to 30 form the result, 0 to 32767. From
  // state 1 the next state is 2745024, which returns 41.
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

const char* SEASTypeWord(int type) { return STRGet(0, kTextTypeWordBase + type); }

void SEASComposeName(char* out, size_t size, const char* name, int type) {
  char entered[kLeagueNameChars + 1];
  copyField(entered, sizeof entered, name);
  std::snprintf(out, size, "\"%s\" %s", entered, SEASTypeWord(type));
}

int SEASCheckName(const char* name, int type) {
  if (!name || name[0] == '\0') return kTextNameEmpty;
  // Same buffer size as fullName in SEASCreateLeague, so a long name is cut at the same point in
  // both and the lookup tests the name that would be stored.
  char full[33];
  SEASComposeName(full, sizeof full, name, type);
  const char* found = full;
  int number = 0;
  return DB_findLeague(&found, &number) == DB_OK ? kTextNameTaken : 0;
}

uint8_t SEASNextPairingTeam(const std::array<uint8_t, 16>& positions, int position, int type) {
  const bool groups = type != kLeaguePlayoffsOnly;
  const int last = groups ? 45 : 25;
  auto taken = [&](int id) {
    for (int p = 0; p < 16; ++p)
      if (p != position && positions[static_cast<size_t>(p)] == id) return true;
    return false;
  };
  // A position outside 0 to 15 starts from id 0, so the first candidate is 1.
  int id = position >= 0 && position < 16 ? positions[static_cast<size_t>(position)] : 0;
  // At most one turn through the ids: 16 positions never hold them all.
  for (int step = 0; step <= last; ++step) {
    id = id >= last ? 0 : id + 1;
    // Ids 26 and 27 are not offered: stepping on from 25 gives 28. Playoffs-only wraps from 25 to
    // 0 and never gets here.
    if (groups && (id == 26 || id == 27)) id = 28;
    if (!taken(id)) break;
  }
  return static_cast<uint8_t>(id);
}

void SEASResetTemplate() {
  LeagueHeader& t = SEASTemplate;
  t = LeagueHeader{};
  db::ExhibSettings exhib{};
  // If the settings can't be read, the rules stay at their LeagueHeader defaults.
  if (DB_readExhibSettings(&exhib) == DB_OK) t.rules = exhib.rules;
  t.userSlot = kNoSlot;
  t.round = 0;
  t.allStarHomeGoals = 255;
  t.allStarAwayGoals = 255;
  t.flags = kLHTrades | kLHHeldHere | kLHCreated;
  t.games = 0;
  t.seriesLength = 0;
  t.teams = kLeagueSlots;
  SEASSeedRandom(static_cast<uint32_t>(getticks()));
  t.seed = drawSeed();
  for (db::LeagueTeamEntry& e : t.team) {
    e = db::LeagueTeamEntry{};
    copyField(e.owner, sizeof e.owner, STRGet(0, kTextNoOwner));
  }
}

// Run SEASResetTemplate first, as two flags are carried over from the template and the rest are
// replaced. The meaning of first and second depends on the type. An unknown type returns false and
// changes nothing.
bool SEASApplyType(int type, int first, int second) {
  LeagueHeader& t = SEASTemplate;
  const uint8_t kept = t.flags & (kLHCreated | kLHHeldHere);
  auto pairedSlots = [&](int half) {
    for (int i = 0; i < half; ++i) {
      t.slotTeam[2 * i] = SEASState.pairing[i];
      t.slotTeam[2 * i + 1] = SEASState.pairing[i + 8];
    }
  };
  switch (type) {
    case kLeagueSeason:
      t.flags = static_cast<uint8_t>(kept | kLHTrades | kLeagueSeason);
      t.games = static_cast<int16_t>(13 * (first == 0 ? 82 : 25));
      // Choices 0 to 3 give series of 7, 5, 3 and 1 games.
      t.seriesLength = static_cast<int16_t>(7 - 2 * (second & 3));
      t.teams = kLeagueSlots;
      std::memcpy(t.slotTeam, SEASSeasonSlotTable.data(), SEASSeasonSlotTable.size());
      if (first != 0) t.allStarHomeGoals = t.allStarAwayGoals = 100;
      return true;
    case kLeaguePlayoffsOnly:
      t.flags = static_cast<uint8_t>(kept | kLHPlayoffs | kLeaguePlayoffsOnly);
      t.games = 0;
      t.seriesLength = static_cast<int16_t>(7 - 2 * (first & 3));
      t.teams = 16;
      pairedSlots(8);
      t.round = 0;
      for (int i = 0; i < 16; ++i) t.bracket[i] = static_cast<uint8_t>(i);
      return true;
    case kLeagueGroup: {
      const int n = 16 - 4 * (first < 0 || first > 2 ? 0 : first);
      const int m = 4 - (second & 3);
      t.flags = static_cast<uint8_t>(kept | kLeagueGroup);
      // Two groups of n / 2 teams, each pair meeting m times. With n = 16 and m = 4 that is 4 * 8
      // * 7 = 224 games.
      t.games = static_cast<int16_t>(m * (n / 2) * (n / 2 - 1));
      t.seriesLength = 0;
      t.teams = static_cast<uint8_t>(n);
      // With n = 12 this takes pairing entries 0-5 and 8-13, one half for the even slots and the
      // other for the odd ones.
      pairedSlots(n / 2);
      SEASState.meetingsChoice = second & 3;
      return true;
    }
    case kLeagueTournament:
    case kLeagueGroupsOnly:
      t.flags = static_cast<uint8_t>(kept | type);
      t.games = 12;
      t.seriesLength = 0;
      t.teams = 8;
      // Sixteen slots filled from the list; only slots 0-7 take part.
      for (int i = 0; i < 8; ++i) {
        t.slotTeam[2 * i] = SEASState.nationalList[i];
        t.slotTeam[2 * i + 1] = SEASState.nationalList[i + 8];
      }
      // Choice 3 stands for one meeting per pair, which matches the 12 games: 1 * 4 * 3.
      SEASState.meetingsChoice = 3;
      return true;
    default:
      return false;
  }
}

int DB_restoreOriginalRosters() { return DB_loadOriginalLeague(); }

int SEASCreateLeague(int type, int first, int second, const char* name) {
  char fullName[33];
  SEASComposeName(fullName, sizeof fullName, name, type);
  // Cleared only after fullName is composed, so name may point at this very buffer.
  SEASState.leagueName[0] = '\0';

  SEASResetTemplate();
  if (!SEASApplyType(type, first, second)) return kSEASFailed;

  const int prevCurrent = DB_currentFile();
  const int prevLoaded = DB_loadedLeagueFile();
  int number = -1;
  // Undoes everything: the new file (when made) goes, the old league returns.
  auto fail = [&](int result) {
    // Files 0 and 1 are never deleted here; number stays -1 until a file has been made.
    if (number >= 2) DB_deleteFile(nullptr, number);
    restorePrevious(prevCurrent, prevLoaded);
    return result;
  };

  if (loadSourceLeague() != DB_OK) return fail(kSEASFailed);
  const int made = DB_createLeague(fullName, &number, &SEASTemplate);
  if (made == DB_NO_FREE_SLOT) return fail(kSEASNoFreeFile);
  if (made != DB_OK) return fail(kSEASFailed);
  if (DB_setCurrentFile(nullptr, number) != DB_OK) return fail(kSEASFailed);
  if (SEASBuildSchedule(type) != DB_OK) return fail(kSEASFailed);
  // Drops the source league's caches so that the checks and later steps work on what the new file
  // really holds.
  DB_freeLeague();
  if (DB_loadLeague() != DB_OK || !newLeagueLoaded(type)) return fail(kSEASFailed);
  if (INJGenerateSeason() != DB_OK) return fail(kSEASFailed);

  // Replaces the seed drawn in SEASResetTemplate. The whole template then overwrites the loaded
  // header, so this has to come before the save.
  SEASTemplate.seed = drawSeed();
  *LHLoaded() = SEASTemplate;
  if (type == kLeaguePlayoffsOnly) SNMakePlayoffRound(0);
  if (DB_saveLeague() != DB_OK) return fail(kSEASFailed);
  // Reached only once the save has succeeded, so a failed creation never becomes the current
  // league of its type.
  DB_setCurrentLeague(type, number);
  return kSEASCreated;
}

void SEASReset() {
  SEASState = SEASDialogState{};
  SEASTemplate = LeagueHeader{};
  g_randState = 1;
}
