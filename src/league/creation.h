// Creating a new league: the choices the new-league dialogs and the pairing
// screen gather, the header template filled from them, and SEASCreateLeague,
// which makes the league file, builds its schedule, draws its pre-season
// injuries, saves it and makes it the current league.
//
// Creation is all or nothing: when any step fails the half-made file is
// deleted, the league that was current before is loaded again, the
// settings' mode and league are left alone and the caller is told (it shows
// the message). The new league is saved before SEASCreateLeague returns, so
// a program closed on the next screen keeps the header's final seed and a
// playoffs-only league's first round.
#pragma once

#include <array>
#include <cstdint>

#include "shell/dbrecords.h"

inline constexpr int kLeagueNameChars = 15;  // the name entry's limit
inline constexpr uint32_t kLeagueSeedRange = 16764924;

// What the dialogs and the pairing screen have chosen (kept between them).
struct SEASDialogState {
  char leagueName[kLeagueNameChars + 1] = {};
  int rostersChoice = 0;   // 0 current rosters, 1 original rosters
  int seriesChoice = 0;    // 0-3: best of 7, 5, 3, 1
  int meetingsChoice = 0;  // 0-3: every pair meets 4, 3, 2, 1 times
  int teamsChoice = 0;     // 0-2: 16, 12, 8 teams
  int gamesChoice = 0;     // 0: 82 games, else 25
  int32_t savedMode = 0;   // "Current Mode" when a dialog opened
  std::array<uint8_t, 16> pairing{};  // team ids of the 16 positions, 255 unused
  std::array<uint8_t, 16> nationalList = {30, 45, 43, 42, 36, 28, 38, 44,
                                          41, 31, 33, 29, 34, 35, 37, 32};
};
extern SEASDialogState SEASState;

// The header the new league starts from.
extern db::LeagueHeader SEASTemplate;

inline constexpr std::array<uint8_t, 16> SEASClubPairingList = {6,  7,  8,  0,  18, 20, 9,  5,
                                                                13, 2,  17, 10, 15, 19, 16, 12};
inline constexpr std::array<uint8_t, 26> SEASSeasonSlotTable = {
    0, 1, 3, 2, 5, 4, 6, 10, 7, 12, 8, 13, 9, 14, 11, 15, 18, 16, 20, 17, 21, 19, 23, 22, 24, 25};

// The league creation's random numbers (the run-time generator's kind: state
// x 214013 + 2531011, result bits 16-30), seeded from the tick counter where
// the league is created. Tests seed it to get the same league twice.
void SEASSeedRandom(uint32_t seed);
int SEASRand();

// The type word of a league name: text 485 + type of the front-end strings.
const char* SEASTypeWord(int type);
// The stored name of a league: "\"name\" word", the name cut to 15
// characters; 'out' holds at least 32 characters with the terminator.
void SEASComposeName(char* out, size_t size, const char* name, int type);

// The dialogs' check of an entered name: 0 for a new name, 994 for an empty
// one, 993 when a league file of the full name ("\"name\" word") exists.
inline constexpr int kTextNameEmpty = 994;
inline constexpr int kTextNameTaken = 993;
int SEASCheckName(const char* name, int type);

// The pairing screen's step of a position: the next team id after the one
// it holds, wrapping after 25 to 0 (playoffs, type 4) or after 45 to 0 and
// skipping the all-star teams 26 and 27 (group leagues), repeated while
// another position holds the id. Unused positions (255) hold nothing.
uint8_t SEASNextPairingTeam(const std::array<uint8_t, 16>& positions, int position, int type);

// Resets the template: rules from the exhibition settings, user slot 255,
// round 0, no all-star result yet, flags 0x68, 26 teams, bracket, series
// wins and processed bitmaps cleared, a new seed, every team entry cleared
// with the owner text 50.
void SEASResetTemplate();
// Applies the settings of a league type to the template (after the reset):
// type 3 (games choice, series choice), 4 (series choice), 6 (teams choice,
// meetings choice), 5 and 7 (none). The pairing positions and the national
// team list come from SEASState. False for another type.
bool SEASApplyType(int type, int first, int second);

// Creation results.
inline constexpr int kSEASCreated = 0;
inline constexpr int kSEASNoFreeFile = 4;  // 98 leagues on disk already
inline constexpr int kSEASFailed = 2;      // a read or write failed

// Creates the league (see the header comment): type 3-7, the type's two
// choices as for SEASApplyType, the entered name. The rosters choice is
// SEASState's. The league name buffer is emptied either way. 0, 4 when no
// file number is free, 2 for any other failure.
int SEASCreateLeague(int type, int first, int second, const char* name);

// Loads the caches from the original exhibition file on the CD, with the
// league's created players put back into the free-agent pools.
int DB_restoreOriginalRosters();

// Back to the state at start-up (the dialog choices and the template).
void SEASReset();
