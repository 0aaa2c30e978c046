// League database files: the set of ZEBORnnn.DBF files, their headers and
// chunk directories in memory, and the operations that read and write
// records, whole chunks, league files and game records.
//
// File 0 holds the built-in teams and players, file 1 the exhibition data,
// files 2..99 saved leagues. Every write (a record, a chunk, an appended
// chunk, a game record, a new league) is all-or-nothing: the file is changed
// as a whole image in memory and written through a temporary file that
// replaces it in one step, so a kill at any moment leaves the old content or
// the new. Leftovers of a kill are removed at start-up. The number-100 temporary file of the older
// delete-then-rename rewrite is put back under its league's number when that
// league's file is missing (the rewrite stopped between the two steps) and is
// removed otherwise.
// Results: 0 ok, 1 not found, 2 error or not initialised, 3 no earlier find,
// 4 no free slot. Readers return the buffer, or null.
//
// Every file is treated as hostile input: headers and directories are
// checked when read (chunk count, types, record sizes, offsets and sizes
// inside the file, chunks in order without overlap), string offsets are
// checked against their chunk, and fixed text fields are always terminated.
#pragma once

#include <cstdint>
#include <string>

#include "shell/dbdate.h"
#include "shell/dbrecords.h"

inline constexpr int DB_OK = 0;
inline constexpr int DB_NOT_FOUND = 1;
inline constexpr int DB_ERROR = 2;
inline constexpr int DB_NO_EARLIER_FIND = 3;
inline constexpr int DB_NO_FREE_SLOT = 4;

inline constexpr int kDBSlots = 100;
inline constexpr int kDBTempFile = 100;

// Pointers to the league caches (owned by the league cache code, which sets
// and clears them). The database layer reads through them when they are set
// and falls back to the files otherwise. DB_init and DB_shutdown free the
// caches (DB_freeLeague), which clears them.
struct DBLeagueCaches {
  db::LeagueHeader* header = nullptr;
  db::TeamRecord* teams = nullptr;      // 50 records
  db::RawTeam* rawTeams = nullptr;      // 48 expanded raw teams
  db::AIRec* aiRecs = nullptr;          // 1294, by player number
  db::InjuryChunk* injuries = nullptr;
  db::ExhibSettings* exhib = nullptr;   // the exhibition settings record
};
extern DBLeagueCaches g_dbCaches;

// Where the files live: the game directory and the CD directory, each
// ending in a path separator; files are under "DB" in the chosen one. Until
// this is called they are the settings' "Game Directory" and "CD Directory".
void DB_setDirectories(const std::string& gameDir, const std::string& cdDir);
// Chooses the CD directory (true) or the game directory as the base.
void DB_useCDDirectory(bool cd);
// The settings values the database reads and changes ("Current Mode",
// "Current League"); null binds the settings record's own (gSettings).
void DB_bindSettings(int32_t* currentMode, int32_t* currentLeague);

// "Current Mode" as bound (0 when unbound).
int32_t DB_currentMode();
// Sets "Current Mode" and "Current League" as bound (a new league made current).
void DB_setCurrentLeague(int32_t mode, int32_t league);
// The exhibition settings record (chunk 11 of file 1), whatever file is
// current; 0 or 2.
int DB_readExhibSettings(db::ExhibSettings* out);
int DB_writeExhibSettings(const db::ExhibSettings& in);

int DB_init();
void DB_shutdown();
bool DB_initialised();
// Full path of file n, or of the "ZEBOR*.DBF" wildcard for a negative n.
const char* DB_fileName(int number);
// Reads and checks the header (and directory) of the file at path into
// header slot 'slot'; 0 or 2.
int DB_readHeader(int slot, const char* path);
// Reads and checks the directory of file 0..99 into buffer (a block from
// DB_allocBlock, or null for a new one) and refreshes the file's header. On
// any failure (no such file, a directory that does not check) the result is
// null and the buffer is freed, whether the caller gave it or not: the
// caller forgets its pointer and holds nothing.
db::DBDirectory* DB_readDirectory(db::DBDirectory* buffer, int number);
int DB_findLeague(const char** name, int* number);
int DB_nextLeague(const char** name, int* number);
int DB_setCurrentFile(const char* name, int number);
int DB_createFile(const char* name, int* number);
int DB_deleteFile(const char* name, int number);
// Record count of the first entry of the type: -1 absent, -2 not initialised.
int32_t DB_chunkRecordCount(uint32_t type);
// Directory entry of a chunk type in lookup order (static file, then the
// current file); null when absent. 'file' receives the file number.
const db::DBChunkEntry* DB_findChunk(uint32_t type, int* file);

void* DB_readRecord(uint32_t type, uint32_t index, void* buffer);
// The records of a chunk type (1/4, 2/5, 3/6, 8, 9) for the 28 roster slots
// of a team, in slot order, into buffer (a new block when null). A free slot,
// and a used slot whose record cannot be read, gives a zero record; null only
// for another type, no team or before DB_init.
void* DB_readTeamRecords(uint32_t type, const db::TeamRecord* team, void* buffer);
void* DB_readChunk(uint32_t type, uint32_t* size, uint32_t* count);
// As DB_readChunk into a given buffer of 'capacity' bytes (a new block when
// buffer is null); null when the chunk does not fit.
void* DB_readChunkInto(uint32_t type, uint32_t* size, uint32_t* count, void* buffer,
                       uint32_t capacity);
int DB_writeRecord(uint32_t type, uint32_t index, const void* record);
int DB_writeTeamRecords(uint32_t type, const db::TeamRecord* team, const void* records);
int DB_writeChunk(uint32_t type, const void* data, uint32_t size, uint32_t count);
int DB_appendChunk(int file, uint32_t type, const void* data, uint32_t count,
                   uint32_t recordSize, uint32_t size);
int DB_createLeague(const char* name, int* number, const db::LeagueHeader* header);
int DB_writeGameRecord(int playoff, const db::SGD* record, uint32_t index);
// Groups the writes of one save that must agree (the statistics of a game
// day, a created player's records): between DB_beginWrites and DB_endWrites
// every write is made on one image per file, and DB_endWrites puts the
// images in place, each in one step, when 'commit' is true and no write of
// the group failed; otherwise nothing is written. Groups nest; the outermost
// DB_endWrites writes. Readers inside a group still see the stored files,
// not the group's pending writes. DB_endWrites returns 0, or 2 when nothing
// (or, for a group that spans files, not every file) was written.
int DB_beginWrites();
int DB_endWrites(bool commit);
bool DB_inWriteGroup();
// Blocks returned by the readers are freed here.
void DB_freeBlock(void** block);
void* DB_allocBlock(const char* tag, uint32_t size);
// Blocks allocated and not yet freed through the two calls above (tests use
// it to see that a failing call frees what it should).
int DB_blocksInUse();
const char* DB_currentLeagueName(int* number);
int DB_currentFile();

// Makes the CD's copy of the exhibition file the current file for a while
// (roster resets and the original league read it): the base directory
// becomes the CD directory, only two header slots are in use (file 0's
// header copied, file 1's read from the CD) and file 1's directory is the CD
// file's. DB_leaveCDExhibition restores the directories, the header table,
// the current file and the slot count. 0, or 2 with nothing changed.
int DB_enterCDExhibition();
void DB_leaveCDExhibition();

// Strings of chunks that carry a string area, resolved from the stored
// offsets with bounds checks: an offset outside the chunk gives "".
// which: 0 team name, 1 code, 2 match-text name, 3 arena, 4 location.
std::string DB_rawTeamString(const void* chunk, uint32_t chunkSize, uint32_t index, int which);
// which: 0 first name, 1 last name.
std::string DB_rawPlayerName(const void* chunk, uint32_t chunkSize, uint32_t index, int which);

// In-memory header and directory of a file, for tests and diagnostics.
const db::DBHeader* DB_headerOf(int number);
const db::DBDirectory* DB_directoryOf(int number);
