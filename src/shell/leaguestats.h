// League statistics: the season (68 bytes) and career (344 bytes) records of
// every player number and the team statistics (558 bytes) of every team,
// held in memory while a league is current. After each league game its game
// record (SGD) is added into them; when a day's results are stored the
// players are ranked, the last-ten records recomputed from the schedules and
// the three chunks written back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/dbrecords.h"

namespace db {

#pragma pack(push, 1)

// Wins, losses and ties of one split (the fourth byte is not used).
struct WLT {
  uint8_t wins;
  uint8_t losses;
  uint8_t ties;
  uint8_t unused;
};
static_assert(sizeof(WLT) == 4);

// The team statistics record (chunk 10) with every field the statistics
// fill; the same bytes as TeamStats.
struct TeamStatsRecord {
  TeamTotals season;              // 0
  TeamTotals playoffs;            // 28
  TeamTotals lastSeason;          // 56
  TeamTotals lastPlayoffs;        // 84
  TeamTotals side[2][2];          // 112: [home, away][regular, playoffs]
  uint8_t lastTen[3];             // 224 wins, losses, ties
  uint8_t unused227;
  uint16_t lastTenGoalsFor;       // 228
  uint16_t lastTenGoalsAgainst;   // 230
  uint16_t lastWinDay[2];         // 232 home, away
  uint8_t lastWin[2][3];          // 236 opponent, own goals, opponent's goals
  uint16_t shutoutGoalie;         // 242
  uint8_t shutoutOpponent;        // 244
  uint8_t shutoutGoals;           // 245
  uint16_t shutoutDay;            // 246
  uint8_t tieOpponent;            // 248
  uint8_t tieGoals;               // 249
  uint16_t tieDay;                // 250
  uint8_t hatTrickOpponent;       // 252 three goals by one player, away
  uint8_t unused253;
  uint16_t hatTrickPlayer;        // 254
  uint16_t hatTrickDay;           // 256
  uint16_t mostGoals;             // 258
  uint16_t mostGoalsGames;        // 260
  WLT month[10];                  // 262
  int16_t monthGoalsFor[10];      // 302
  int16_t monthGoalsAgainst[10];  // 322
  WLT weekday[10];                // 342, entries 7..9 not used
  int16_t weekdayGoalsFor[10];    // 382
  int16_t weekdayGoalsAgainst[10];  // 402
  uint8_t overtime[3];            // 422
  uint8_t unused425;
  uint8_t streak[4];              // 426 wins, unbeaten, winless, losses
  uint8_t longest[4];             // 430
  WLT scoredFirst;                // 434
  WLT opponentFirst;              // 438
  WLT afterFirst[3];              // 442 leading, trailing, tied
  WLT afterSecond[3];             // 454
  WLT shots[3];                   // 466 more, fewer, equal
  WLT division[4];                // 478 groups 0x40, 0x80, 0x10, 0x20
  int16_t periods[2][16];         // 494 regular, 526 playoffs
};
static_assert(sizeof(TeamStatsRecord) == sizeof(TeamStats));
static_assert(offsetof(TeamStatsRecord, side) == 112);
static_assert(offsetof(TeamStatsRecord, lastTen) == 224);
static_assert(offsetof(TeamStatsRecord, lastTenGoalsFor) == 228);
static_assert(offsetof(TeamStatsRecord, lastWinDay) == 232);
static_assert(offsetof(TeamStatsRecord, lastWin) == 236);
static_assert(offsetof(TeamStatsRecord, shutoutGoalie) == 242);
static_assert(offsetof(TeamStatsRecord, shutoutDay) == 246);
static_assert(offsetof(TeamStatsRecord, tieOpponent) == 248);
static_assert(offsetof(TeamStatsRecord, tieDay) == 250);
static_assert(offsetof(TeamStatsRecord, hatTrickOpponent) == 252);
static_assert(offsetof(TeamStatsRecord, hatTrickPlayer) == 254);
static_assert(offsetof(TeamStatsRecord, hatTrickDay) == 256);
static_assert(offsetof(TeamStatsRecord, mostGoals) == 258);
static_assert(offsetof(TeamStatsRecord, month) == 262);
static_assert(offsetof(TeamStatsRecord, monthGoalsFor) == 302);
static_assert(offsetof(TeamStatsRecord, monthGoalsAgainst) == 322);
static_assert(offsetof(TeamStatsRecord, weekday) == 342);
static_assert(offsetof(TeamStatsRecord, weekdayGoalsFor) == 382);
static_assert(offsetof(TeamStatsRecord, weekdayGoalsAgainst) == 402);
static_assert(offsetof(TeamStatsRecord, overtime) == 422);
static_assert(offsetof(TeamStatsRecord, streak) == 426);
static_assert(offsetof(TeamStatsRecord, longest) == 430);
static_assert(offsetof(TeamStatsRecord, scoredFirst) == 434);
static_assert(offsetof(TeamStatsRecord, opponentFirst) == 438);
static_assert(offsetof(TeamStatsRecord, afterFirst) == 442);
static_assert(offsetof(TeamStatsRecord, afterSecond) == 454);
static_assert(offsetof(TeamStatsRecord, shots) == 466);
static_assert(offsetof(TeamStatsRecord, division) == 478);
static_assert(offsetof(TeamStatsRecord, periods) == 494);

#pragma pack(pop)

// Rank columns: the ten skater statistics goals .. penalty minutes of the
// season record's regular-season block (offsets 6, 8 .. 24) and playoff
// block (30 .. 48). League rank k of the regular season goes to career
// int16 81 + k, of the playoffs to 93 + k; team ranks to 105 + k and 117 + k.
inline constexpr int kRankColumns = 10;
inline constexpr int kCareerLeagueRank = 81;
inline constexpr int kCareerLeaguePlayoffRank = 93;
inline constexpr int kCareerTeamRank = 105;
inline constexpr int kCareerTeamPlayoffRank = 117;

// Division group (high nibble) of teams 0..25; later teams have none.
inline constexpr uint8_t kDivisionGroup[26] = {
    0x1a, 0x46, 0x46, 0x19, 0x46, 0x2a, 0x1a, 0x2a, 0x2a, 0x19, 0x86, 0x1a, 0x45,
    0x86, 0x86, 0x86, 0x45, 0x86, 0x2a, 0x46, 0x2a, 0x1a, 0x86, 0x29, 0x19, 0x86};

// Month index of a day: October 0 .. December 2, January 3 .. July 9; -1 for
// August and September, where league schedules have no games.
int DB_monthIndex(uint16_t day);

}  // namespace db

// Reads chunks 9, 8 and 10 of the current file; 0, or 2 (nothing loaded).
int DB_LoadLeagueStats();
// Adds one game record into the loaded records; 0, or 2 when nothing is
// loaded or the record is absent or names teams outside the statistics.
// Players whose numbers lie outside the records are skipped.
int DB_UpdateSGD(const db::SGD* record, int playoff);
// Ranks, last-ten records, then writes chunks 8, 9 and 10 as one group:
// all three are stored or none; 0, or 2 (also when nothing is loaded).
int DB_SaveLeagueStats();
void DB_FreeLeagueStats();
void DB_setStatsLoaded(int flag);
bool DB_statsLoaded();

void DB_rankLeague(db::CareerStats* career, const db::SeasonStats* season, uint32_t count);
void DB_rankTeams(db::CareerStats* career, const db::SeasonStats* season, uint32_t count);
void DB_lastTenGames();

// The loaded records (null when not loaded or out of range).
db::SeasonStats* DB_seasonStats(uint32_t player);
db::CareerStats* DB_careerStats(uint32_t player);
db::TeamStatsRecord* DB_teamStats(uint32_t team);
// A new created player starts with zero records (nothing when not loaded).
void DB_clearPlayerStats(uint32_t player);

// Adds a skater's game entry (12 bytes) into his records.
void DB_addSkaterGame(const uint8_t* entry, db::SeasonStats* season, db::CareerStats* career,
                      int playoff, int side, uint16_t day, uint8_t opponent, int ownGoals,
                      int opponentGoals);
// A goalie of record (entry byte 8) gets the win, loss or tie of the score.
void DB_addGoalieGame(const uint8_t* entry, db::SeasonStats* season, db::CareerStats* career,
                      int playoff, int side, uint16_t day, uint8_t opponent, int ownGoals,
                      int opponentGoals);
// Adds one game into a team's statistics.
void DB_addTeamGame(const db::TeamSummary* own, const db::TeamSummary* opponent,
                    db::TeamStatsRecord* record, int playoff, int side, uint16_t day,
                    uint8_t opponentTeam);
