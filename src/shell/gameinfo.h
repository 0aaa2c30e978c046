// The game block (GameInfo): the 26432-byte description of one match, and its
// first 2724 bytes, the constructed game that network peers exchange.
//
// The block is stored (saved games, highlights) and sent (network set-up) as
// bytes, so every field lies at a fixed offset; the structs below are packed
// and checked. DB_constructGame fills the constructed game from the league
// database; DB_loadConstructedGame prepares the statistics part before play.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/gamestats.h"
#include "shell/dbrecords.h"

namespace db {

#pragma pack(push, 1)

struct DressedPlayer {
  uint32_t word0;          // raw player word 0 (bits 0-11 player number)
  uint32_t word1;          // raw player word 1 (bits 0-2 position)
  char firstName[16];      // upper-cased
  char lastName[16];
  uint8_t number;          // from the roster word
  uint8_t zero41;
  uint8_t injury;          // 1 injury scheduled today; bits 6, 7 set by the match
  uint8_t zero43;
  AIRec ai;
};
static_assert(sizeof(DressedPlayer) == 56);
static_assert(offsetof(DressedPlayer, firstName) == 8);
static_assert(offsetof(DressedPlayer, lastName) == 24);
static_assert(offsetof(DressedPlayer, number) == 40);
static_assert(offsetof(DressedPlayer, injury) == 42);
static_assert(offsetof(DressedPlayer, ai) == 44);

inline constexpr uint8_t kInjuryScheduled = 1;
inline constexpr uint8_t kInjuryInMatch = 0xC0;

struct TeamBlock {
  uint8_t team;
  uint8_t zero1;
  char name[30];
  char code[4];
  char textName[20];
  char arena[36];
  char location[20];
  uint32_t strategy;             // bits 0-13 strategies, 14-17 series situation
  uint8_t lines[kLineEntries];   // dressed indices, 255 empty
  DressedPlayer player[kDressed];
};
static_assert(sizeof(TeamBlock) == 1292);
static_assert(offsetof(TeamBlock, name) == 2);
static_assert(offsetof(TeamBlock, code) == 32);
static_assert(offsetof(TeamBlock, textName) == 36);
static_assert(offsetof(TeamBlock, arena) == 56);
static_assert(offsetof(TeamBlock, location) == 92);
static_assert(offsetof(TeamBlock, strategy) == 112);
static_assert(offsetof(TeamBlock, lines) == 116);
static_assert(offsetof(TeamBlock, player) == 172);

inline constexpr uint16_t kGameVersion = 259;

struct ConstructedGame {
  uint32_t leagueIdentity;   // league header word at 4; 0 outside leagues
  uint16_t version;          // 259
  uint16_t leagueFile;       // 0 outside leagues
  uint32_t savedGame;        // set by the saved-game code
  char leagueName[32];
  uint16_t day;              // DayNumber
  uint16_t schedKind;        // last word of the schedule record
  uint8_t mode;              // "Current Mode"
  uint8_t gameKind;          // 0 outside leagues, 1 season, 2 + playoff round
  uint8_t netRole;
  uint8_t arena;
  uint8_t homeTeam;
  uint8_t awayTeam;
  int16_t source;            // 0 built here, 1 resumed, 2 highlight, 3 network
  TeamBlock side[2];         // home at 56, away at 1348
  uint32_t rules;            // RulesOptions
  int16_t users[2][6];       // 2644, 2656
  uint8_t devices[2][6];     // 2668, 2674
  uint32_t localMachine;     // 2680
  int16_t owner[2][6];       // 2684, 2696
  uint8_t slotState[2][6];  // 2708, 2714: 0 empty, 1 taken, 3 taken and ready
  uint32_t seed;             // 2720
};
static_assert(sizeof(ConstructedGame) == 2724);
static_assert(offsetof(ConstructedGame, version) == 4);
static_assert(offsetof(ConstructedGame, leagueFile) == 6);
static_assert(offsetof(ConstructedGame, savedGame) == 8);
static_assert(offsetof(ConstructedGame, leagueName) == 12);
static_assert(offsetof(ConstructedGame, day) == 44);
static_assert(offsetof(ConstructedGame, schedKind) == 46);
static_assert(offsetof(ConstructedGame, mode) == 48);
static_assert(offsetof(ConstructedGame, gameKind) == 49);
static_assert(offsetof(ConstructedGame, netRole) == 50);
static_assert(offsetof(ConstructedGame, arena) == 51);
static_assert(offsetof(ConstructedGame, homeTeam) == 52);
static_assert(offsetof(ConstructedGame, awayTeam) == 53);
static_assert(offsetof(ConstructedGame, source) == 54);
static_assert(offsetof(ConstructedGame, side) == 56);
static_assert(offsetof(ConstructedGame, side) + sizeof(TeamBlock) == 1348);
static_assert(offsetof(ConstructedGame, rules) == 2640);
static_assert(offsetof(ConstructedGame, users) == 2644);
static_assert(offsetof(ConstructedGame, devices) == 2668);
static_assert(offsetof(ConstructedGame, localMachine) == 2680);
static_assert(offsetof(ConstructedGame, owner) == 2684);
static_assert(offsetof(ConstructedGame, slotState) == 2708);
static_assert(offsetof(ConstructedGame, seed) == 2720);

// Statistics part of the block: the match's TeamGameStats, PlayerGameStats,
// three stars and game event log (match/gamestats.h).
inline constexpr uint32_t kGameStatsSize = static_cast<uint32_t>(kGameStatsBytes);
static_assert(kGameStatsOffset == sizeof(ConstructedGame));
inline constexpr uint32_t kStatsStars = offsetof(GameStatsPart, threestars);
inline constexpr uint32_t kStatsEventCount = offsetof(GameStatsPart, eventlog);
inline constexpr uint32_t kStatsEventLog = offsetof(GameStatsPart, eventlog) + offsetof(GameEventLog, events);

struct GameInfo {
  ConstructedGame game;                 // 0
  GameStatsPart stats;                  // 2724
  TeamStats teamStats[2];               // 8836, 9394
  CareerStats career[2][kDressed];      // 9952, 16832
  SeasonStats season[2][kDressed];      // 23712, 25072
};
static_assert(sizeof(GameInfo) == 26432);
static_assert(offsetof(GameInfo, stats) == 2724);
static_assert(offsetof(GameInfo, stats) + kStatsStars == 3320);
static_assert(offsetof(GameInfo, stats) + kStatsEventCount == 3324);
static_assert(offsetof(GameInfo, stats) + kStatsEventLog == 3328);
static_assert(offsetof(GameInfo, teamStats) == 8836);
static_assert(offsetof(GameInfo, teamStats) + sizeof(TeamStats) == 9394);
static_assert(offsetof(GameInfo, career) == 9952);
static_assert(offsetof(GameInfo, career) + sizeof(CareerStats) * kDressed == 16832);
static_assert(offsetof(GameInfo, season) == 23712);
static_assert(offsetof(GameInfo, season) + sizeof(SeasonStats) * kDressed == 25072);

#pragma pack(pop)

inline constexpr uint32_t kGameInfoSize = sizeof(GameInfo);
inline constexpr uint32_t kConstructedGameSize = sizeof(ConstructedGame);

// PlayerGameStats entry of a side's dressed player inside the block.
inline PlayerGameStats& playerGameStats(GameInfo& g, int side, int dressed) {
  return g.stats.players[side][dressed];
}

}  // namespace db

// Sources of the match seed and of today's day number (exhibition games);
// null restores the defaults (timer ticks plus a random draw, local date).
void DB_setGameSources(uint32_t (*seed)(), uint16_t (*today)());

// Builds the constructed game of the next match into the block (the whole
// 26432-byte block is allocated with DB_freeBlock-compatible storage when
// none is given). Returns the block, null when the database is unusable.
db::GameInfo* DB_constructGame(db::GameInfo* block);
// The same for a given schedule record: its slots, day and word are put into
// the league header's current game for the call and restored afterwards.
db::GameInfo* DB_constructGameFor(db::GameInfo* block, const db::SchedGame& game);
// The statistics part as a match starts: all zero but the two starting
// goalies, who are the goalies of record and have played (a starter byte
// outside the dressed players flags nobody).
void DB_startGameStats(db::GameInfo* block);
// Zeroes the statistics part, flags the starting goalies and reads the
// statistics records of both teams and their dressed players into the block.
db::GameInfo* DB_loadConstructedGame(db::GameInfo* block);
// Every entry of lines equal to slot becomes dressed in target; 2 when a
// table is missing, else 0.
int DB_translateSlots(const uint8_t* lines, uint8_t* target, uint8_t slot, uint8_t dressed);
// Copies the string and upper-cases ASCII a-z; nothing when either is null.
// The target must hold the source's length plus one.
void upper_strcpy(char* target, const char* source);

// Checks a constructed game received from outside (a network peer, a saved
// file): team numbers, arena, line entries, mode, controllers, terminated
// strings and the load-request word limited to the values a peer may send.
// Returns 0 when it may be used, 2 otherwise. Does not change the block.
int DB_validateConstructedGame(const db::ConstructedGame& game, bool fromPeer);
