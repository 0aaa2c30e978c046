// Record layouts of the league database files (ZEBORnnn.DBF).
//
// Every record here is stored on disk (and some travel over the network or
// inside saved games), so each layout is byte-exact: packed structs of
// fixed-width little-endian fields, with the size and every named offset
// checked at compile time. Records that held string addresses in memory keep
// the stored offsets instead; accessors in dbfile.h resolve them with bounds
// checks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "database records are little-endian structs read and written as bytes");

namespace db {

// ---------------------------------------------------------------------------
// Counts and player numbering.

inline constexpr int kStaticPlayers = 1204;     // player numbers 0..1203
inline constexpr int kCreatedPlayers = 90;      // player numbers 1204..1293
inline constexpr int kPlayerNumbers = kStaticPlayers + kCreatedPlayers;  // 1294
inline constexpr int kTeamRecords = 50;         // teams 0..47, pools 48 and 49
inline constexpr int kRawTeams = 48;            // raw teams 0..47
inline constexpr int kTeamStatRecords = 48;
inline constexpr int kSeasonSchedule = 1066;
inline constexpr int kPlayoffSchedule = 105;
inline constexpr int kRosterSlots = 28;
inline constexpr int kPoolSlots = 45;
inline constexpr int kDressed = 20;
inline constexpr int kLineEntries = 56;
inline constexpr int kStartingGoalieEntry = 52;
inline constexpr uint8_t kLineEmpty = 255;
inline constexpr int kPoolZero = 48;            // team record of pool '0'
inline constexpr int kPoolOne = 49;             // team record of pool '1'

// Chunk types.
enum ChunkType : uint32_t {
  kChunkRawTeams = 0,
  kChunkRawPlayers = 1,
  kChunkAIRecs = 2,
  kChunkPlayerRecs = 3,
  kChunkCreatedRaw = 4,
  kChunkCreatedAI = 5,
  kChunkCreatedPlayerRecs = 6,
  kChunkTeamRecords = 7,
  kChunkSeasonStats = 8,
  kChunkCareerStats = 9,
  kChunkTeamStats = 10,
  kChunkExhibSettings = 11,
  kChunkLeagueHeader = 12,
  kChunkInjuries = 13,
  kChunkSeasonSchedule = 14,
  kChunkPlayoffSchedule = 15,
  kChunkSeasonGames = 16,
  kChunkPlayoffGames = 17,
};
inline constexpr int kChunkTypes = 18;

// Stored record size of each chunk type.
inline constexpr uint32_t kRecordSize[kChunkTypes] = {
    24, 16, 12, 44, 16, 12, 44, 196, 68, 344, 558, 46, 6732, 1, 8, 8, 608, 608};

// Size of the created-player raw chunk: 90 records, then 90 name blocks.
inline constexpr uint32_t kCreatedRawChunkSize = 90 * 16 + 90 * 32;  // 4320
inline constexpr uint32_t kCreatedNameBase = 90 * 16;                // 1440
inline constexpr uint32_t kInjuryChunkSize = 3088;

// In-memory sizes of the records that DB_readRecord expands.
inline constexpr uint32_t kRawTeamMemSize = 112;
inline constexpr uint32_t kRawPlayerMemSize = 40;

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// File header and chunk directory.

struct DBHeader {
  uint32_t fileSize;     // 560 + chunk sizes; 0 in the header table = free slot
  uint16_t fileNumber;
  uint16_t version;      // 291 when created
  uint32_t chunkCount;   // directory entries in use, at most 16
  uint32_t reserved;
  char name[32];         // league name, NUL-terminated, zero-filled
};
static_assert(sizeof(DBHeader) == 48);
static_assert(offsetof(DBHeader, fileNumber) == 4);
static_assert(offsetof(DBHeader, version) == 6);
static_assert(offsetof(DBHeader, chunkCount) == 8);
static_assert(offsetof(DBHeader, reserved) == 12);
static_assert(offsetof(DBHeader, name) == 16);

struct DBChunkEntry {
  uint32_t size;         // bytes
  uint32_t type;
  uint32_t count;        // records
  uint32_t recordSize;
  uint32_t offset;       // from the start of the file
  uint8_t zero[12];
};
static_assert(sizeof(DBChunkEntry) == 32);
static_assert(offsetof(DBChunkEntry, type) == 4);
static_assert(offsetof(DBChunkEntry, count) == 8);
static_assert(offsetof(DBChunkEntry, recordSize) == 12);
static_assert(offsetof(DBChunkEntry, offset) == 16);

inline constexpr int kMaxChunks = 16;
struct DBDirectory {
  DBChunkEntry entry[kMaxChunks];
};
static_assert(sizeof(DBDirectory) == 512);

inline constexpr uint32_t kDirectoryOffset = 48;
inline constexpr uint32_t kDataOffset = 560;
inline constexpr uint16_t kFormatVersion = 291;

// ---------------------------------------------------------------------------
// Raw teams (chunk 0).

// Stored form: fixed part; the strings lie in the same chunk.
struct RawTeamDisk {
  uint16_t value1;
  uint16_t value2;
  uint32_t nameOffset;       // team name, up to 29 characters
  uint32_t codeOffset;       // short code, up to 3; the lowest offset
  uint32_t textNameOffset;   // name used in match texts, up to 19
  uint32_t arenaOffset;      // arena name, up to 35, used when the next is non-zero
  uint32_t locationOffset;   // arena location, up to 19; 0 = no arena strings
};
static_assert(sizeof(RawTeamDisk) == 24);
static_assert(offsetof(RawTeamDisk, value2) == 2);
static_assert(offsetof(RawTeamDisk, nameOffset) == 4);
static_assert(offsetof(RawTeamDisk, codeOffset) == 8);
static_assert(offsetof(RawTeamDisk, textNameOffset) == 12);
static_assert(offsetof(RawTeamDisk, arenaOffset) == 16);
static_assert(offsetof(RawTeamDisk, locationOffset) == 20);

// Expanded form (112 bytes), as the league cache and the game block hold it.
struct RawTeam {
  uint8_t value1;
  uint8_t value2;
  char name[30];
  char code[4];
  char textName[20];
  char arena[36];
  char location[20];
};
static_assert(sizeof(RawTeam) == kRawTeamMemSize);
static_assert(offsetof(RawTeam, name) == 2);
static_assert(offsetof(RawTeam, code) == 32);
static_assert(offsetof(RawTeam, textName) == 36);
static_assert(offsetof(RawTeam, arena) == 56);
static_assert(offsetof(RawTeam, location) == 92);

// ---------------------------------------------------------------------------
// Raw players (chunk 1; created players chunk 4).

// Word 0: bits 0-11 player number, 12-23 spoken-name number, 24 hand,
// 25 created player held in pool '1'. Word 1: bits 0-2 position, 3-14 face
// picture, 15-23 commentary flags.
struct RawPlayerDisk {
  uint32_t word0;
  uint32_t word1;
  uint32_t firstNameOffset;  // from the chunk's start, up to 15 characters
  uint32_t lastNameOffset;
};
static_assert(sizeof(RawPlayerDisk) == 16);
static_assert(offsetof(RawPlayerDisk, word1) == 4);
static_assert(offsetof(RawPlayerDisk, firstNameOffset) == 8);
static_assert(offsetof(RawPlayerDisk, lastNameOffset) == 12);

struct RawPlayer {
  uint32_t word0;
  uint32_t word1;
  char firstName[16];
  char lastName[16];
};
static_assert(sizeof(RawPlayer) == kRawPlayerMemSize);
static_assert(offsetof(RawPlayer, firstName) == 8);
static_assert(offsetof(RawPlayer, lastName) == 24);

inline constexpr uint32_t kRawWord0Mask = 0x03FFFFFFu;  // bits 0-25 carried
inline constexpr uint32_t kRawWord1Mask = 0x00FFFFFFu;  // bits 0-23 carried

enum Position : uint32_t {
  kPosEmpty = 0,
  kPosCentre = 1,
  kPosLeftWing = 2,
  kPosRightWing = 3,
  kPosDefence = 4,
  kPosGoalie = 5,
};

inline constexpr uint32_t rawPlayerNumber(uint32_t word0) { return word0 & 0xFFFu; }
inline constexpr uint32_t rawPosition(uint32_t word1) { return word1 & 7u; }

// Created-player chunk: 90 raw records, then 90 name blocks.
struct CreatedNameBlock {
  char firstName[16];
  char lastName[16];
};
struct CreatedRawChunk {
  RawPlayerDisk record[kCreatedPlayers];
  CreatedNameBlock names[kCreatedPlayers];
};
static_assert(sizeof(CreatedRawChunk) == kCreatedRawChunkSize);
static_assert(offsetof(CreatedRawChunk, names) == kCreatedNameBase);

inline constexpr uint32_t createdFirstNameOffset(uint32_t slot) { return 1440 + 32 * slot; }
inline constexpr uint32_t createdLastNameOffset(uint32_t slot) { return 1456 + 32 * slot; }

// ---------------------------------------------------------------------------
// Attribute ratings (chunks 2 and 5): 24 four-bit ratings in three words.

struct AIRec {
  uint32_t word[3];
};
static_assert(sizeof(AIRec) == 12);

inline constexpr uint32_t aiRating(const AIRec& r, int n) {
  return (r.word[n / 8] >> (4 * (n % 8))) & 0xFu;
}
inline constexpr void aiSetRating(AIRec& r, int n, uint32_t v) {
  const uint32_t shift = 4 * (n % 8);
  r.word[n / 8] = (r.word[n / 8] & ~(0xFu << shift)) | ((v & 0xFu) << shift);
}

// ---------------------------------------------------------------------------
// Player record (chunks 3 and 6).

struct PlayerRecord {
  char homeTown[40];     // up to 39 characters
  int16_t birthDay;      // DayNumber, -1 none
  uint16_t draftWord;    // bits 0-6 a year - 1900 (127 none), bits 7-15 a number (511 none)
};
static_assert(sizeof(PlayerRecord) == 44);
static_assert(offsetof(PlayerRecord, birthDay) == 40);
static_assert(offsetof(PlayerRecord, draftWord) == 42);

// ---------------------------------------------------------------------------
// Roster word: one entry of a team roster or a free-agent pool.
//   bits 0-12 player number, 13-15 position, 16-19 status (bit 1 injured),
//   20 free-agent/rookie bit, 21-27 uniform or sequence number, 28-31 kept.

inline constexpr uint32_t rosterPlayer(uint32_t w) { return w & 0x1FFFu; }
inline constexpr uint32_t rosterPosition(uint32_t w) { return (w >> 13) & 7u; }
inline constexpr uint32_t rosterStatus(uint32_t w) { return (w >> 16) & 0xFu; }
inline constexpr uint32_t rosterNumber(uint32_t w) { return (w >> 21) & 0x7Fu; }
inline constexpr bool rosterUsed(uint32_t w) { return rosterPosition(w) != 0; }
inline constexpr bool rosterDressable(uint32_t w) { return rosterUsed(w) && rosterStatus(w) <= 1; }
inline constexpr uint32_t makeRosterWord(uint32_t player, uint32_t position, uint32_t status,
                                         uint32_t flag20, uint32_t number) {
  return (player & 0x1FFFu) | ((position & 7u) << 13) | ((status & 0xFu) << 16) |
         ((flag20 & 1u) << 20) | ((number & 0x7Fu) << 21);
}

// ---------------------------------------------------------------------------
// Team record (chunk 7, 50 records).

struct TeamRecord {
  uint32_t word0;               // bits 0-6 team number, 8-21 strategies
  uint8_t lines[kLineEntries];  // roster slots of lines and units, 255 empty
  uint8_t ratingDisplay[8];
  int16_t ratingCategory[8];
  uint32_t roster[kRosterSlots];  // 0..24 skaters, 25..27 goalies
};
static_assert(sizeof(TeamRecord) == 196);
static_assert(offsetof(TeamRecord, lines) == 4);
static_assert(offsetof(TeamRecord, ratingDisplay) == 60);
static_assert(offsetof(TeamRecord, ratingCategory) == 68);
static_assert(offsetof(TeamRecord, roster) == 84);

// A free-agent pool uses the whole record as 49 roster words (0..44 used).
struct PoolRecord {
  uint32_t entry[49];
};
static_assert(sizeof(PoolRecord) == sizeof(TeamRecord));

// Line table entries (units of the line code): forward lines 0..11,
// defence pairs 12..17, power-play units 18..27, penalty-kill units 28..35,
// the rest used by the line-up code, 52 starting goalie, 53 backup goalie.
inline constexpr int kLineForwards = 0;
inline constexpr int kLineDefence = 12;
inline constexpr int kLinePowerPlay = 18;
inline constexpr int kLinePenaltyKill = 28;
inline constexpr int kLineBackupGoalie = 53;

// ---------------------------------------------------------------------------
// Exhibition settings (chunk 11 of file 1).

struct ExhibSettings {
  uint32_t rules;
  int16_t users[2][6];     // side 1 (home) at 4, side 2 (away) at 16
  uint8_t devices[2][6];   // at 28 and 34
  uint16_t manualGoalie;   // bit 14 side 1, bit 15 side 2
  uint8_t unused;
  uint8_t homeTeam;
  uint8_t awayTeam;
  uint8_t netRole;
};
static_assert(sizeof(ExhibSettings) == 46);
static_assert(offsetof(ExhibSettings, users) == 4);
static_assert(offsetof(ExhibSettings, devices) == 28);
static_assert(offsetof(ExhibSettings, manualGoalie) == 40);
static_assert(offsetof(ExhibSettings, homeTeam) == 43);
static_assert(offsetof(ExhibSettings, awayTeam) == 44);
static_assert(offsetof(ExhibSettings, netRole) == 45);

// ---------------------------------------------------------------------------
// League header (chunk 12) and schedules (chunks 14 and 15).

struct SchedGame {
  uint8_t home;        // league slot
  uint8_t away;        // equal to home: no game; 255 both: cancelled
  int8_t homeGoals;    // -1 not played
  int8_t awayGoals;
  uint16_t day;        // DayNumber
  uint16_t kind;       // word of the league code, carried into the game block
};
static_assert(sizeof(SchedGame) == 8);
static_assert(offsetof(SchedGame, homeGoals) == 2);
static_assert(offsetof(SchedGame, day) == 4);
static_assert(offsetof(SchedGame, kind) == 6);

inline constexpr bool schedIsGame(const SchedGame& g) {
  return g.home != g.away && g.home != 255 && g.away != 255;
}
inline constexpr bool schedPlayed(const SchedGame& g) { return g.homeGoals != -1; }

struct LeagueTeamEntry {
  uint8_t flags;
  char owner[15];
  char password[9];
  uint8_t unused1[199];
  int16_t users[6];
  uint8_t devices[6];
  int16_t manualGoalie;
  uint8_t gameState;
  uint8_t spareFlag;
  uint8_t unused2[2];
};
static_assert(sizeof(LeagueTeamEntry) == 248);
static_assert(offsetof(LeagueTeamEntry, owner) == 1);
static_assert(offsetof(LeagueTeamEntry, password) == 16);
static_assert(offsetof(LeagueTeamEntry, users) == 224);
static_assert(offsetof(LeagueTeamEntry, devices) == 236);
static_assert(offsetof(LeagueTeamEntry, manualGoalie) == 242);
static_assert(offsetof(LeagueTeamEntry, gameState) == 244);

inline constexpr uint32_t kLeagueTypeMask = 7;
inline constexpr uint32_t kLeagueFlagPlayoffs = 0x10;
inline constexpr uint8_t kAllStarHomeSlot = 27;

struct LeagueHeader {
  uint32_t rules;
  uint32_t seed;                // league seed, copied into the game block
  uint8_t flags;                // bits 0-2 type, 0x10 playoffs under way
  uint8_t unused9[3];
  int16_t games;                // season schedule records in use
  int16_t seriesLength;
  uint8_t teams;                // league slots in use
  uint8_t userSlot;
  uint8_t round;
  uint8_t allStarHomeGoals;
  uint8_t allStarAwayGoals;
  uint8_t unused21;
  uint8_t slotTeam[26];
  uint8_t bracket[32];
  uint8_t seriesWins[32];
  uint32_t processed[39];
  uint8_t unused268[4];
  LeagueTeamEntry team[26];
  SchedGame currentGame;
  int32_t currentGameIndex;
};
static_assert(sizeof(LeagueHeader) == 6732);
static_assert(offsetof(LeagueHeader, seed) == 4);
static_assert(offsetof(LeagueHeader, flags) == 8);
static_assert(offsetof(LeagueHeader, games) == 12);
static_assert(offsetof(LeagueHeader, seriesLength) == 14);
static_assert(offsetof(LeagueHeader, teams) == 16);
static_assert(offsetof(LeagueHeader, round) == 18);
static_assert(offsetof(LeagueHeader, slotTeam) == 22);
static_assert(offsetof(LeagueHeader, bracket) == 48);
static_assert(offsetof(LeagueHeader, seriesWins) == 80);
static_assert(offsetof(LeagueHeader, processed) == 112);
static_assert(offsetof(LeagueHeader, team) == 272);
static_assert(offsetof(LeagueHeader, currentGame) == 6720);
static_assert(offsetof(LeagueHeader, currentGameIndex) == 6728);

// ---------------------------------------------------------------------------
// Injuries (chunk 13, read and written whole).

struct Injury {
  uint16_t startDay;
  uint8_t kind;      // 0 none; bit 7 set once it happened in a played game
  uint8_t length;    // days
};
static_assert(sizeof(Injury) == 4);

struct InjuryChunk {
  uint8_t listOf[kPlayerNumbers];  // injury list of each player number, 0 none
  uint8_t unused[2];
  uint8_t lists[256][3];
  Injury injuries[256];
};
static_assert(sizeof(InjuryChunk) == kInjuryChunkSize);
static_assert(offsetof(InjuryChunk, lists) == 1296);
static_assert(offsetof(InjuryChunk, injuries) == 2064);

// ---------------------------------------------------------------------------
// Statistics records (chunks 8, 9 and 10). Only the parts the database layer
// and the generated content fill are named; the statistics code reads the
// rest by offset.

struct SkaterStatBlock {
  int16_t games;
  int16_t goals;
  int16_t assists;
  int16_t points;
  int16_t plusMinus;
  int16_t ppGoals;
  int16_t shGoals;
  int16_t gwGoals;     // games with goal flag bit 27 (game-winning goals)
  int16_t gtGoals;     // games with goal flag bit 28 (game-tying goals)
  int16_t shots;
  int16_t pim;
  uint8_t stars;
  uint8_t unused;
};
static_assert(sizeof(SkaterStatBlock) == 24);
static_assert(offsetof(SkaterStatBlock, shots) == 18);
static_assert(offsetof(SkaterStatBlock, pim) == 20);
static_assert(offsetof(SkaterStatBlock, stars) == 22);

struct GoalieStatBlock {
  int16_t games;
  int16_t minutes;
  int16_t gaa100;       // goals-against average x 100
  int16_t goalsAgainst;
  int16_t saveRate;     // thousandths
  int16_t wins;
  int16_t losses;
  int16_t ties;
  int16_t shotsAgainst;
  int16_t goals;
  int16_t assists;
  int16_t points;
  int16_t pim;          // the game entry's int16 at 10, summed
  int16_t emptyNetAgainst;
  int16_t shutouts;
  uint8_t stars;
  uint8_t unused;
};
static_assert(sizeof(GoalieStatBlock) == 32);
static_assert(offsetof(GoalieStatBlock, shotsAgainst) == 16);
static_assert(offsetof(GoalieStatBlock, shutouts) == 28);
static_assert(offsetof(GoalieStatBlock, stars) == 30);

// Season record (chunk 8, 68 bytes, one per player number).
struct SeasonStats {
  uint32_t word0;
  union {
    struct {
      SkaterStatBlock season;    // at 4
      SkaterStatBlock playoffs;  // at 28
      uint8_t unused52[16];
    } skater;
    struct {
      GoalieStatBlock season;    // at 4
      GoalieStatBlock playoffs;  // at 36
    } goalie;
  };
};
static_assert(sizeof(SeasonStats) == 68);

// Career record (chunk 9, 344 bytes, one per player number).
struct CareerSkater {
  uint8_t head[20];              // trade bookkeeping (subsystem 11)
  SkaterStatBlock career;        // 20
  SkaterStatBlock careerPlayoffs;  // 44
  SkaterStatBlock second;        // 68
  SkaterStatBlock secondPlayoffs;  // 92
  SkaterStatBlock lastGame;      // 116
  uint16_t lastGameDay;          // 140
  uint8_t lastOpponent;          // 142
  uint8_t hatTrickOpponent;      // 143
  uint16_t hatTrickDay;          // 144
  uint16_t fourGoalDay;          // 146
  uint8_t fourGoalOpponent;      // 148
  uint8_t fiveGoals;             // 149
  uint8_t bestGoals;             // 150
  uint8_t bestAssists;           // 151
  uint16_t bestDay;              // 152
  uint8_t bestOpponent;          // 154
  uint8_t multiPointGames;       // 155
  uint8_t twoGoalGames;          // 156
  uint8_t threeGoalGames;        // 157
  uint8_t fourGoalGames;         // 158
  uint8_t unused159[3];
  int16_t leagueRank[24];        // 162: int16 81+k regular season, 93+k playoffs
  int16_t teamRank[22];          // 210: int16 105+k and 117+k
  uint8_t unused254[2];
  uint16_t firstGoalDay;         // 256, 0xFFFF none
  int16_t goalStreak;            // 258
  int16_t assistStreak;
  int16_t pointStreak;
  int16_t gamesInRow;
  int16_t pointlessStreak;
  int16_t longestPointless;      // 268
  int16_t home[3];               // 270
  int16_t away[3];               // 276
  uint16_t goAheadDay;           // 282
  uint8_t goAhead[3];            // 284
  uint8_t unused287[11];
  int16_t longestGoalStreak;     // 298
  int16_t longestAssistStreak;   // 300
  int16_t longestGamesRun;       // 302
  uint8_t unused304[40];
};
static_assert(sizeof(CareerSkater) == 344);
static_assert(offsetof(CareerSkater, career) == 20);
static_assert(offsetof(CareerSkater, lastGame) == 116);
static_assert(offsetof(CareerSkater, lastGameDay) == 140);
static_assert(offsetof(CareerSkater, hatTrickDay) == 144);
static_assert(offsetof(CareerSkater, fourGoalOpponent) == 148);
static_assert(offsetof(CareerSkater, bestDay) == 152);
static_assert(offsetof(CareerSkater, fourGoalGames) == 158);
static_assert(offsetof(CareerSkater, leagueRank) == 162);
static_assert(offsetof(CareerSkater, teamRank) == 210);
static_assert(offsetof(CareerSkater, firstGoalDay) == 256);
static_assert(offsetof(CareerSkater, longestPointless) == 268);
static_assert(offsetof(CareerSkater, goAheadDay) == 282);
static_assert(offsetof(CareerSkater, longestGoalStreak) == 298);
static_assert(offsetof(CareerSkater, longestGamesRun) == 302);

struct CareerGoalie {
  uint8_t head[20];
  GoalieStatBlock career;          // 20
  GoalieStatBlock careerPlayoffs;  // 52
  GoalieStatBlock second;          // 84
  GoalieStatBlock secondPlayoffs;  // 116
  GoalieStatBlock lastGame;        // 148
  uint16_t lastShutoutDay;         // 180
  uint8_t lastShutoutShots;        // 182
  uint8_t lastShutoutGoals;        // 183
  uint8_t lastShutoutOpponent;     // 184
  uint8_t lastOpponent;            // 185
  uint8_t lastScore[2];            // 186
  int16_t winStreak;               // 188
  int16_t lossStreak;              // 190
  uint8_t unused192[132];
  uint16_t lastGameDay;            // 324
  uint16_t firstGoalDay;           // 326, 0xFFFF none
  uint16_t firstAssistDay;         // 328
  uint16_t firstShutoutDay;        // 330
  uint8_t shortGames;              // 332
  uint8_t reliefGames;             // 333
  uint8_t otherGames;              // 334
  uint8_t unused335;
  uint8_t homeRecord[3];           // 336
  uint8_t unused339;
  uint8_t awayRecord[3];           // 340
  uint8_t unused343;
};
static_assert(sizeof(CareerGoalie) == 344);
static_assert(offsetof(CareerGoalie, career) == 20);
static_assert(offsetof(CareerGoalie, lastGame) == 148);
static_assert(offsetof(CareerGoalie, lastShutoutDay) == 180);
static_assert(offsetof(CareerGoalie, winStreak) == 188);
static_assert(offsetof(CareerGoalie, lastGameDay) == 324);
static_assert(offsetof(CareerGoalie, firstShutoutDay) == 330);
static_assert(offsetof(CareerGoalie, homeRecord) == 336);
static_assert(offsetof(CareerGoalie, awayRecord) == 340);

union CareerStats {
  CareerSkater skater;
  CareerGoalie goalie;
  uint8_t bytes[344];
};
static_assert(sizeof(CareerStats) == 344);

// Career bookkeeping written by trades (+4 last trade, +6 team left ...).
inline constexpr uint32_t kCareerTradeNumber = 4;
inline constexpr uint32_t kCareerTeamLeft = 6;

struct TeamTotals {
  int16_t games;
  int16_t wins;
  int16_t losses;
  int16_t ties;
  int16_t goalsFor;
  int16_t goalsAgainst;
  int16_t ppOpportunities;
  int16_t ppGoals;
  int16_t ppGoalsAgainst;
  int16_t ppRate;          // thousandths
  int16_t shGoals;
  int16_t shGoalsAgainst;
  int16_t timesShortHanded;
  int16_t pkRate;          // thousandths
};
static_assert(sizeof(TeamTotals) == 28);

struct TeamStats {
  TeamTotals season;            // 0
  TeamTotals playoffs;          // 28
  TeamTotals lastSeason;        // 56
  TeamTotals lastPlayoffs;      // 84
  TeamTotals homeSeason;        // 112
  TeamTotals homePlayoffs;      // 140
  TeamTotals awaySeason;        // 168
  TeamTotals awayPlayoffs;      // 196
  uint8_t lastTen[3];           // 224
  uint8_t unused227;
  uint16_t lastTenGoalsFor;     // 228
  uint16_t lastTenGoalsAgainst; // 230
  uint8_t rest[558 - 232];      // 232..557, statistics code
};
static_assert(sizeof(TeamStats) == 558);
static_assert(offsetof(TeamStats, lastSeason) == 56);
static_assert(offsetof(TeamStats, homeSeason) == 112);
static_assert(offsetof(TeamStats, awaySeason) == 168);
static_assert(offsetof(TeamStats, lastTen) == 224);
static_assert(offsetof(TeamStats, lastTenGoalsFor) == 228);

// Team statistics byte ranges that a new league starts afresh (the rest is
// kept): 0..55 moved to 56..111, then these zeroed.
inline constexpr uint32_t kTeamStatsKeepBegin = 224;
inline constexpr uint32_t kTeamStatsKeepEnd = 262;

// ---------------------------------------------------------------------------
// Game record (chunks 16 and 17).

struct TeamSummary {
  uint8_t goals;
  uint8_t overtimeEvents;
  uint8_t ppOpportunities;
  uint8_t ppGoals;
  uint8_t shGoals;
  uint8_t shots;
  uint8_t penalties;
  uint8_t pim;
  uint8_t periodShots[4];
  uint8_t periodGoals[4];
  uint8_t scoredFirst;
  uint8_t unused[3];
};
static_assert(sizeof(TeamSummary) == 20);
static_assert(offsetof(TeamSummary, periodShots) == 8);
static_assert(offsetof(TeamSummary, periodGoals) == 12);
static_assert(offsetof(TeamSummary, scoredFirst) == 16);

inline constexpr uint32_t kPlayerGameStatsSize = 12;

struct SGD {
  uint8_t present;
  uint8_t homeTeam;
  uint8_t awayTeam;
  uint8_t stars[3];
  uint16_t day;
  TeamSummary summary[2];                                // 8, 28
  uint8_t playerStats[2][kDressed][kPlayerGameStatsSize];  // 48, 288
  int16_t playerNumber[2][kDressed];                     // 528, 568
};
static_assert(sizeof(SGD) == 608);
static_assert(offsetof(SGD, stars) == 3);
static_assert(offsetof(SGD, day) == 6);
static_assert(offsetof(SGD, summary) == 8);
static_assert(offsetof(SGD, playerStats) == 48);
static_assert(offsetof(SGD, playerNumber) == 528);

#pragma pack(pop)

}  // namespace db
