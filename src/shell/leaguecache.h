// League caches: the current league's (or the exhibition file's) header,
// team records, schedules, raw teams, raw players, attribute ratings and
// injuries held in memory, so that the league code, the front end and the
// match set-up read and change them without going to the file. Also the
// created players in the free-agent pools, the roster reset from the CD's
// copy of the exhibition file, and the post-game update that turns a
// finished league game into its game record (SGD) and applies injuries.
//
// Results as the database layer's: 0 ok, 2 error, 4 no free slot.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

struct TeamGameStats;
struct GameEvent;

// Loads every cache from the current file unless it is the loaded one; 0,
// or 2 when the raw teams block could not be made.
int DB_loadLeague();
// Writes back the header, team records, both schedules and the injuries;
// 0, or 2 when a write failed (or nothing is loaded).
int DB_saveLeague();
// Frees every cache, clears the database layer's pointers to them
// (g_dbCaches) and forgets the loaded file. DB_init and DB_shutdown call it.
void DB_freeLeague();
// Number of the file whose caches are loaded, -1 none.
int DB_loadedLeagueFile();

// The raw players of all 1294 player numbers (names held in the records),
// a new block the caller frees with DB_freeBlock; count = static players +
// created players. Null when chunk 1 or 4 cannot be read.
db::RawPlayer* DB_loadRawPlayers(uint32_t* count);
// The 90 created players' raw records with their names, a new block of 90
// records; size (bytes of chunk 4) and count (its records) returned.
db::RawPlayer* DB_loadCreatedPlayerNames(uint32_t* size, uint32_t* count);
// The attribute ratings of all 1294 player numbers (zeros where no player
// exists), a new block; count = static + created.
db::AIRec* DB_loadAIRecs(uint32_t* count);

// Cached data (null when not loaded).
db::RawPlayer* DB_cachedRawPlayers();   // 1294 records
db::SchedGame* DB_cachedSchedule(int playoff, uint32_t* count);

// Free-agent pools '0' and '1' (team records 48 and 49).
db::PoolRecord* DB_readFreeAgents(char pool, db::PoolRecord* buffer);
int DB_writeFreeAgents(char pool, const db::PoolRecord* record);

// Adds a created player to the first free created slot and the first free
// entry of the pool: 0, 2 (no free created slot, a record missing) or 4 (the
// pool is full). Nothing is written when the result is 2 or 4 for want of a
// slot. 'raw' gets its player number.
int DB_addCreatedPlayer(db::RawPlayer* raw, const db::AIRec* ai, const db::PlayerRecord* player,
                        char pool, uint32_t number);
// Removes a created player (1204..1293) from the pool and frees his slot.
int DB_removeCreatedPlayer(uint32_t playerNumber, char pool);

// Rosters back to the CD's copy of the exhibition file, keeping teams 46 and
// 47; the pools are rebuilt from the created players and chunk 7 written.
int DB_resetRosters();
// The name the roster screens' reset button uses for DB_resetRosters.
inline int DB_restoreAllStarTeams() { return DB_resetRosters(); }
// Loads the caches from the CD's copy of the exhibition file and rebuilds
// the pools in the cache; nothing is written.
int DB_loadOriginalLeague();

// Fills a side's 20-byte summary from its TeamGameStats and the event log.
void DB_buildTeamSummary(const TeamGameStats* stats, db::TeamSummary* summary,
                         const GameEvent* log, int eventCount, int side);
// Builds the game record of the match just played from the game block and
// applies its injuries and recoveries to the cached team records and
// injuries; 0, or 2 when the block names teams outside the league.
int DB_postGameUpdate(const db::GameInfo* game, db::SGD* record);

// Marks the cached injuries of the player that start on 'day' as having
// happened in a played game (nothing when no injuries are cached).
void DB_markInjuriesHappened(uint32_t player, uint16_t day);

// Stand-ins for the line-up operations until the line-up code lands: they
// leave the team record as it is (and return 0).
namespace lineupstandin {
int LINEUPClear(db::TeamRecord* team);
void LINEUPNormalizeFlags(db::TeamRecord* team);
int LINEUPAuto(db::TeamRecord* team);
}  // namespace lineupstandin

// The line-up operations the post-game update needs on a changed team
// (clear the line table, normalise the slot states, build automatic lines),
// each field named after the function it holds. They belong to the line-up
// code, which installs them; until then the stand-ins leave the line tables
// as they are.
struct DBLineupOps {
  int (*LINEUPClear)(db::TeamRecord* team) = lineupstandin::LINEUPClear;
  void (*LINEUPNormalizeFlags)(db::TeamRecord* team) = lineupstandin::LINEUPNormalizeFlags;
  int (*LINEUPAuto)(db::TeamRecord* team) = lineupstandin::LINEUPAuto;
};
void DB_setLineupOps(const DBLineupOps& ops);
