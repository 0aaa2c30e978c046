/*
 * Keeps one league file's records in memory in g_cache and shares some of the pointers with other
 * readers through g_dbCaches. DB_loadLeague fills the blocks, other code changes them in place,
 * and DB_saveLeague writes part of them back as one group. cachesLive, which tests the raw teams
 * block, decides whether a function works on the memory copy or goes to the file. The
 * created-player functions change file and caches side by side. DB_postGameUpdate changes rosters
 * and injuries in the caches alone, so those changes reach the file with the next DB_saveLeague.
 */
#include "shell/leaguecache.h"

#include <algorithm>
#include <cstring>

#include "match/gamestats.h"
#include "shell/dbfile.h"
#include "shell/leaguestats.h"

using namespace db;

namespace {

// Set in word 0 of a created player's raw record when he belongs to pool '1'. DB_addCreatedPlayer
// stores it and rebuildPools reads it, so the pool can be restored from the player's own record
// after the pool entries are replaced.
constexpr uint32_t kCreatedPoolBit = 1u << 25;
constexpr uint32_t kRosterFreeAgentBit = 1u << 20;
// The top four bits of a roster word stay with the entry, not with the player. Filling or clearing
// an entry masks with this value, so 0x3000A123 becomes 0x30000000 when cleared.
constexpr uint32_t kRosterKeptBits = 0xF0000000u;
constexpr uint32_t kStatusInjured = 2u << 16;
constexpr uint8_t kInjuryHappened = 0x80;
// Byte 11 is the top byte of the little-endian word at byte 8, so 0x20 there is bit 29 of that
// word. That keeps it clear of the shot count in bits 0 to 13 and the two goal flags in bits 27
// and 28. DB_UpdateSGD tests the same bit.
constexpr uint8_t kSGDInjured = 0x20;  // byte 11 of a game entry
// Places 0 to 17 of a side are skaters; the places from 18 up to kDressed are goalies.
constexpr int kSkaters = 18;

// Each pointer owns its block and can be null on its own, because one chunk that fails to load
// does not stop the others. Test the pointer you need as well as cachesLive().
struct CacheState {
  int loadedFile = -1;
  LeagueHeader* header = nullptr;
  TeamRecord* teams = nullptr;        // 50
  SchedGame* season = nullptr;
  uint32_t seasonCount = 0;
  SchedGame* playoff = nullptr;
  uint32_t playoffCount = 0;
  RawTeam* rawTeams = nullptr;        // 48
  RawPlayer* rawPlayers = nullptr;    // 1294
  uint32_t rawPlayerCount = 0;
  AIRec* aiRecs = nullptr;            // 1294
  uint32_t aiCount = 0;
  InjuryChunk* injuries = nullptr;
};

CacheState g_cache;
DBLineupOps g_lineup;

// DB_freeBlock takes the address of a void pointer, so the typed pointer goes through a local and
// is then cleared here.
template <typename T>
void freeCache(T*& p) {
  void* v = p;
  DB_freeBlock(&v);
  p = nullptr;
}

// Publishes the caches to the database layer's readers.
void publish() {
  // These are copies of pointers, not of data, so publish() has to run again whenever one of these
  // blocks is replaced; otherwise readers keep the address of a freed block. The schedules and raw
  // players are not shared this way and are reached through the DB_cached functions.
  g_dbCaches.header = g_cache.header;
  g_dbCaches.teams = g_cache.teams;
  g_dbCaches.rawTeams = g_cache.rawTeams;
  g_dbCaches.aiRecs = g_cache.aiRecs;
  g_dbCaches.injuries = g_cache.injuries;
}

// The caches are loaded once the raw teams are; DB_freeLeague (also called by
// the database's start-up and shut-down) forgets them.
bool cachesLive() { return g_cache.rawTeams != nullptr; }

// Reads a whole chunk into a new block of exactly 'want' bytes (zero-filled
// beyond the chunk); null when the chunk is missing or larger.
template <typename T>
T* readChunkBlock(uint32_t type, uint32_t want, uint32_t* count) {
  void* block = DB_allocBlock("DB records", want);
  if (!block) return nullptr;
  uint32_t size = 0;
  uint32_t n = 0;
  if (!DB_readChunkInto(type, &size, &n, block, want)) {
    DB_freeBlock(&block);
    return nullptr;
  }
  if (count) *count = n;
  return static_cast<T*>(block);
}

// Cuts the name to n - 1 characters, so the last byte stays zero: with n = 4, "Smith" is stored as
// "Smi". At most n - 1 bytes of src are read, so src may fill its field without a terminator.
void copyName(char* dst, const char* src, size_t n) {
  std::memset(dst, 0, n);
  size_t len = 0;
  while (len + 1 < n && src[len] != '\0') ++len;
  std::memcpy(dst, src, len);
}

int poolIndex(char pool) {
  if (pool == '0') return kPoolZero;
  if (pool == '1') return kPoolOne;
  return -1;
}

// The player's injuries (at most three), by injury number; false when he
// has no injury list.
bool injuriesOf(const InjuryChunk& inj, uint32_t player, uint8_t out[3]) {
  if (player >= static_cast<uint32_t>(kPlayerNumbers)) return false;
  // List number 0 means the player has no list, so used lists start at 1. The numbers returned may
  // name an Injury whose kind is 0; both callers skip those.
  const uint8_t list = inj.listOf[player];
  if (list == 0) return false;
  for (int k = 0; k < 3; ++k) out[k] = inj.lists[list][k];
  return true;
}

// Marks the injuries of the player that start on 'day' as having happened.
void markInjuriesHappened(InjuryChunk& inj, uint32_t player, uint16_t day) {
  uint8_t n[3];
  if (!injuriesOf(inj, player, n)) return;
  for (uint8_t k : n) {
    Injury& i = inj.injuries[k];
    if (i.kind != 0 && i.startDay == day) i.kind |= kInjuryHappened;
  }
}

// True when every injury of the player is over or does not apply on 'day'.
bool recovered(const InjuryChunk& inj, uint32_t player, uint16_t day) {
  uint8_t n[3];
  if (!injuriesOf(inj, player, n)) return true;
  for (uint8_t k : n) {
    const Injury& i = inj.injuries[k];
    if (i.kind == 0) continue;
    // An injury covers startDay to startDay + length, both included. With startDay 100 and length
    // 5, day 105 still returns false and day 106 counts as over; day 99 is skipped by the next
    // test. The sum is made in 32 bits, so a late start day cannot wrap.
    if (static_cast<uint32_t>(i.startDay) + i.length < day) continue;
    if (i.startDay > day) continue;
    return false;
  }
  return true;
}

// The created players' raw records: from the cache when loaded, else from
// chunk 4. False when neither is available.
bool createdPlayers(RawPlayer out[kCreatedPlayers]) {
  if (cachesLive() && g_cache.rawPlayers) {
    // Created players have the numbers from kStaticPlayers (1204) to 1293, so created index 0 is
    // player 1204. Callers get a copy, which they can still use after the cache has been reloaded.
    std::copy(g_cache.rawPlayers + kStaticPlayers, g_cache.rawPlayers + kPlayerNumbers, out);
    return true;
  }
  uint32_t size = 0;
  uint32_t count = 0;
  RawPlayer* names = DB_loadCreatedPlayerNames(&size, &count);
  if (!names) return false;
  std::copy(names, names + kCreatedPlayers, out);
  void* v = names;
  DB_freeBlock(&v);
  return true;
}

int usedEntries(const PoolRecord& p) {
  int n = 0;
  for (int i = 0; i < kPoolSlots; ++i)
    if (rosterUsed(p.entry[i])) ++n;
  return n;
}

// Puts every used created player into pool '0' (word 0 bit 25 clear) or
// '1', appended after the entries the pools already hold.
void rebuildPools(TeamRecord* teams, const RawPlayer created[kCreatedPlayers]) {
  // The two pools are neighbouring team records viewed as PoolRecord; pools[p] relies on '1'
  // following '0' directly.
  auto* pools = reinterpret_cast<PoolRecord*>(teams + kPoolZero);
  int count[2] = {usedEntries(pools[0]), usedEntries(pools[1])};
  for (int i = 0; i < kCreatedPlayers; ++i) {
    const RawPlayer& r = created[i];
    const uint32_t pos = rawPosition(r.word1);
    if (pos == kPosEmpty) continue;
    const int p = (r.word0 & kCreatedPoolBit) ? 1 : 0;
    // A full pool leaves the player out, though his created record stays. The loop goes on because
    // the other pool may still have room.
    if (count[p] >= kPoolSlots) continue;
    PoolRecord& pool = pools[p];
    for (int e = 0; e < kPoolSlots; ++e) {
      if (rosterUsed(pool.entry[e])) continue;
      // The count is raised first because it becomes the player's number in the pool: with 3
      // entries in use, the next player gets 4. He goes into the first unused entry, wherever that
      // is.
      ++count[p];
      pool.entry[e] = (pool.entry[e] & kRosterKeptBits) |
                      makeRosterWord(static_cast<uint32_t>(kStaticPlayers + i), pos, 0, 1,
                                     static_cast<uint32_t>(count[p]));
      break;
    }
  }
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// ---------------------------------------------------------------------------
// Loading and saving.

db::RawPlayer* DB_cachedRawPlayers() { return cachesLive() ? g_cache.rawPlayers : nullptr; }

db::SchedGame* DB_cachedSchedule(int playoff, uint32_t* count) {
  if (!cachesLive()) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = playoff ? g_cache.playoffCount : g_cache.seasonCount;
  return playoff ? g_cache.playoff : g_cache.season;
}

int DB_loadedLeagueFile() { return cachesLive() ? g_cache.loadedFile : -1; }

RawPlayer* DB_loadCreatedPlayerNames(uint32_t* size, uint32_t* count) {
  uint32_t sz = 0;
  uint32_t n = 0;
  CreatedRawChunk chunk{};
  // A shorter chunk would fit the buffer, so the size is compared as well; otherwise its missing
  // tail would be taken as zeroed players.
  if (!DB_readChunkInto(kChunkCreatedRaw, &sz, &n, &chunk, sizeof(chunk)) ||
      sz != kCreatedRawChunkSize)
    return nullptr;
  auto* out = static_cast<RawPlayer*>(DB_allocBlock("DB created", sizeof(RawPlayer) * kCreatedPlayers));
  if (!out) return nullptr;
  for (int i = 0; i < kCreatedPlayers; ++i) {
    out[i].word0 = chunk.record[i].word0;
    out[i].word1 = chunk.record[i].word1;
    copyName(out[i].firstName, chunk.names[i].firstName, sizeof(out[i].firstName));
    copyName(out[i].lastName, chunk.names[i].lastName, sizeof(out[i].lastName));
  }
  if (size) *size = sz;
  if (count) *count = n;
  return out;
}

// Joins the static and created chunks into one array indexed by player number. The count is a sum
// and not an end index: with 1000 static records it is 1090, yet the created players still sit at
// 1204 to 1293.
RawPlayer* DB_loadRawPlayers(uint32_t* count) {
  uint32_t size = 0;
  uint32_t n = 0;
  void* chunk = DB_readChunk(kChunkRawPlayers, &size, &n);
  if (!chunk) return nullptr;
  uint32_t csize = 0;
  uint32_t ccount = 0;
  RawPlayer* created = DB_loadCreatedPlayerNames(&csize, &ccount);
  auto* out = static_cast<RawPlayer*>(DB_allocBlock("raw players", sizeof(RawPlayer) * kPlayerNumbers));
  if (!created || !out) {
    DB_freeBlock(&chunk);
    void* c = created;
    DB_freeBlock(&c);
    void* o = out;
    DB_freeBlock(&o);
    return nullptr;
  }
  n = std::min<uint32_t>(n, kStaticPlayers);
  const auto* disk = static_cast<const RawPlayerDisk*>(chunk);
  for (uint32_t i = 0; i < n; ++i) {
    out[i].word0 = disk[i].word0;
    out[i].word1 = disk[i].word1;
    if (rawPosition(disk[i].word1) == kPosEmpty) continue;
    const std::string first = DB_rawPlayerName(chunk, size, i, 0);
    const std::string last = DB_rawPlayerName(chunk, size, i, 1);
    copyName(out[i].firstName, first.c_str(), sizeof(out[i].firstName));
    copyName(out[i].lastName, last.c_str(), sizeof(out[i].lastName));
  }
  std::copy(created, created + kCreatedPlayers, out + kStaticPlayers);
  DB_freeBlock(&chunk);
  void* c = created;
  DB_freeBlock(&c);
  if (count) *count = n + kCreatedPlayers;
  return out;
}

// Both chunks are read straight into their parts of one block, so record i belongs to player
// number i as in DB_loadRawPlayers. If either read fails the block is released and nothing is
// returned.
AIRec* DB_loadAIRecs(uint32_t* count) {
  auto* out = static_cast<AIRec*>(DB_allocBlock("ai recs", sizeof(AIRec) * kPlayerNumbers));
  if (!out) return nullptr;
  uint32_t n = 0;
  uint32_t c = 0;
  // Chunks too large for their range are refused by the bounded reads.
  if (!DB_readChunkInto(kChunkAIRecs, nullptr, &n, out, sizeof(AIRec) * kStaticPlayers) ||
      !DB_readChunkInto(kChunkCreatedAI, nullptr, &c, out + kStaticPlayers,
                        sizeof(AIRec) * kCreatedPlayers)) {
    void* v = out;
    DB_freeBlock(&v);
    return nullptr;
  }
  if (count) *count = std::min<uint32_t>(n, kStaticPlayers) + std::min<uint32_t>(c, kCreatedPlayers);
  return out;
}

void DB_freeLeague() {
  // The shared pointers are cleared before the blocks are freed, so readers are not left with
  // addresses of freed memory.
  g_dbCaches = DBLeagueCaches{};
  freeCache(g_cache.header);
  freeCache(g_cache.teams);
  freeCache(g_cache.season);
  freeCache(g_cache.playoff);
  freeCache(g_cache.rawTeams);
  freeCache(g_cache.rawPlayers);
  freeCache(g_cache.aiRecs);
  freeCache(g_cache.injuries);
  g_cache = CacheState{};
}

int DB_loadLeague() {
  if (!DB_initialised()) return DB_ERROR;
  const int file = DB_currentFile();
  // A repeated call for the same file keeps the blocks as they are, unsaved changes included. Call
  // DB_freeLeague first to force a fresh read.
  if (cachesLive() && g_cache.loadedFile == file) return DB_OK;
  g_cache.loadedFile = -1;

  freeCache(g_cache.header);
  g_cache.header = readChunkBlock<LeagueHeader>(kChunkLeagueHeader, sizeof(LeagueHeader), nullptr);

  freeCache(g_cache.rawTeams);
  g_cache.rawTeams = static_cast<RawTeam*>(DB_allocBlock("League Teams", sizeof(RawTeam) * kRawTeams));
  if (g_cache.rawTeams) {
    // A team that cannot be read becomes an empty record instead of failing the load, so team
    // numbers still index the array.
    for (int t = 0; t < kRawTeams; ++t)
      if (!DB_readRecord(kChunkRawTeams, static_cast<uint32_t>(t), &g_cache.rawTeams[t]))
        g_cache.rawTeams[t] = RawTeam{};
  }

  freeCache(g_cache.teams);
  g_cache.teams = readChunkBlock<TeamRecord>(kChunkTeamRecords, sizeof(TeamRecord) * kTeamRecords, nullptr);

  freeCache(g_cache.season);
  g_cache.seasonCount = 0;
  g_cache.season = readChunkBlock<SchedGame>(kChunkSeasonSchedule, sizeof(SchedGame) * kSeasonSchedule,
                                       &g_cache.seasonCount);
  freeCache(g_cache.playoff);
  g_cache.playoffCount = 0;
  g_cache.playoff = readChunkBlock<SchedGame>(kChunkPlayoffSchedule, sizeof(SchedGame) * kPlayoffSchedule,
                                        &g_cache.playoffCount);

  freeCache(g_cache.aiRecs);
  g_cache.aiRecs = DB_loadAIRecs(&g_cache.aiCount);
  freeCache(g_cache.rawPlayers);
  g_cache.rawPlayers = DB_loadRawPlayers(&g_cache.rawPlayerCount);

  freeCache(g_cache.injuries);
  g_cache.injuries = readChunkBlock<InjuryChunk>(kChunkInjuries, sizeof(InjuryChunk), nullptr);

  publish();
  // Only the raw teams decide success, since cachesLive() depends on them. The result can be DB_OK
  // while another pointer is null.
  if (!g_cache.rawTeams) return DB_ERROR;
  g_cache.loadedFile = file;
  return DB_OK;
}

int DB_saveLeague() {
  // The file number must match, so that one file's data is not written over another's. After
  // DB_loadOriginalLeague the number is -1, which keeps the CD's data from being saved into a
  // numbered file.
  if (!cachesLive() || g_cache.loadedFile != DB_currentFile()) return DB_ERROR;
  int result = DB_OK;
  // The league's chunks are stored together or not at all.
  DB_beginWrites();
  // A block that was not loaded is skipped and is no error; its chunk keeps what the file holds.
  // The raw teams, raw players and ratings are not written here.
  auto write = [&](uint32_t type, const void* data, uint32_t size, uint32_t count) {
    if (data && DB_writeChunk(type, data, size, count) != DB_OK) result = DB_ERROR;
  };
  write(kChunkLeagueHeader, g_cache.header, sizeof(LeagueHeader), 1);
  write(kChunkTeamRecords, g_cache.teams, sizeof(TeamRecord) * kTeamRecords, kTeamRecords);
  write(kChunkSeasonSchedule, g_cache.season, g_cache.seasonCount * sizeof(SchedGame), g_cache.seasonCount);
  write(kChunkPlayoffSchedule, g_cache.playoff, g_cache.playoffCount * sizeof(SchedGame), g_cache.playoffCount);
  write(kChunkInjuries, g_cache.injuries, sizeof(InjuryChunk), 1);
  const int stored = DB_endWrites(result == DB_OK);
  return result != DB_OK ? result : stored;
}

// ---------------------------------------------------------------------------
// Free agents and created players.

PoolRecord* DB_readFreeAgents(char pool, PoolRecord* buffer) {
  const int team = poolIndex(pool);
  if (team < 0) return nullptr;
  const bool allocated = buffer == nullptr;
  // A block made here belongs to the caller, who frees it with DB_freeBlock. A buffer passed in
  // stays the caller's and is not freed on failure.
  if (allocated) buffer = static_cast<PoolRecord*>(DB_allocBlock("free agents", sizeof(PoolRecord)));
  if (!buffer) return nullptr;
  if (!DB_readRecord(kChunkTeamRecords, static_cast<uint32_t>(team), buffer)) {
    if (allocated) {
      void* v = buffer;
      DB_freeBlock(&v);
    }
    return nullptr;
  }
  return buffer;
}

// Writes to the file only. When the league is cached, the pool in g_cache.teams must be changed
// too, or the next DB_saveLeague stores the old pool again; the functions below therefore pass the
// cached record itself.
int DB_writeFreeAgents(char pool, const PoolRecord* record) {
  const int team = poolIndex(pool);
  if (team < 0 || !record) return DB_ERROR;
  return DB_writeRecord(kChunkTeamRecords, static_cast<uint32_t>(team), record);
}

int DB_addCreatedPlayer(RawPlayer* raw, const AIRec* ai, const PlayerRecord* player, char pool,
                        uint32_t number) {
  const int team = poolIndex(pool);
  if (!raw || !ai || !player || team < 0 || !DB_initialised()) return DB_ERROR;

  // Find room first: a full pool or a full created-player table writes
  // nothing.
  PoolRecord local{};
  PoolRecord* poolRec = nullptr;
  // The cached pool comes first because it can hold changes not yet saved. poolRec points into the
  // cache or at local, so the entry set further down changes the copy that is in use.
  if (cachesLive() && g_cache.teams)
    poolRec = reinterpret_cast<PoolRecord*>(&g_cache.teams[team]);
  else if (DB_readFreeAgents(pool, &local))
    poolRec = &local;
  if (!poolRec) return DB_ERROR;
  int entry = -1;
  for (int e = 0; e < kPoolSlots && entry < 0; ++e)
    if (!rosterUsed(poolRec->entry[e])) entry = e;
  if (entry < 0) return DB_NO_FREE_SLOT;

  RawPlayer created[kCreatedPlayers];
  if (!createdPlayers(created)) return DB_ERROR;
  int slot = -1;
  for (int i = 0; i < kCreatedPlayers && slot < 0; ++i)
    if (rawPosition(created[i].word1) == kPosEmpty) slot = i;
  if (slot < 0) return DB_ERROR;

  // Slot 5 gives player number 1204 + 5 = 1209. The low 12 bits of word 0 hold the number, and the
  // caller's own record is changed so that it carries it too.
  const uint32_t pn = static_cast<uint32_t>(kStaticPlayers + slot);
  raw->word0 = (raw->word0 & ~0xFFFu) | pn;
  // The pool flag goes into the stored record as well, so that a roster
  // reset after a reload puts the player back into the same pool.
  if (pool != '0') raw->word0 |= kCreatedPoolBit;
  // The player's records and his pool entry are stored together or not at
  // all.
  DB_beginWrites();
  int result = DB_writeRecord(kChunkCreatedRaw, static_cast<uint32_t>(slot), raw);
  if (cachesLive() && g_cache.rawPlayers) {
    RawPlayer& r = g_cache.rawPlayers[pn];
    r.word0 = raw->word0;
    r.word1 = raw->word1;
    copyName(r.firstName, raw->firstName, sizeof(r.firstName));
    copyName(r.lastName, raw->lastName, sizeof(r.lastName));
  }

  result |= DB_writeRecord(kChunkCreatedAI, static_cast<uint32_t>(slot), ai);
  if (cachesLive() && g_cache.aiRecs) g_cache.aiRecs[pn] = *ai;
  result |= DB_writeRecord(kChunkCreatedPlayerRecs, static_cast<uint32_t>(slot), player);
  // The number may have belonged to a player removed earlier, and DB_removeCreatedPlayer leaves
  // his statistics in place. Zero records go to the file, and DB_clearPlayerStats clears the
  // loaded ones, which would otherwise bring the old totals back at the next save.
  const SeasonStats zeroSeason{};
  const CareerStats zeroCareer{};
  result |= DB_writeRecord(kChunkSeasonStats, pn, &zeroSeason);
  result |= DB_writeRecord(kChunkCareerStats, pn, &zeroCareer);
  DB_clearPlayerStats(pn);

  uint32_t& w = poolRec->entry[entry];
  w = (w & kRosterKeptBits) | makeRosterWord(pn, rawPosition(raw->word1), 0, 1, number);
  result |= DB_writeFreeAgents(pool, poolRec);
  const int stored = DB_endWrites(result == DB_OK);
  return result != DB_OK ? result : stored;
}

int DB_removeCreatedPlayer(uint32_t playerNumber, char pool) {
  // A static player has no created slot, so lower numbers are refused; the subtraction of
  // kStaticPlayers further down relies on this.
  if (playerNumber < static_cast<uint32_t>(kStaticPlayers) ||
      playerNumber >= static_cast<uint32_t>(kPlayerNumbers) || !DB_initialised())
    return DB_ERROR;
  // The pool entry and the freed slot are stored together.
  DB_beginWrites();
  int result = DB_OK;
  const int team = poolIndex(pool);
  PoolRecord local{};
  PoolRecord* poolRec = nullptr;
  if (team >= 0 && cachesLive() && g_cache.teams)
    poolRec = reinterpret_cast<PoolRecord*>(&g_cache.teams[team]);
  else if (team >= 0 && DB_readFreeAgents(pool, &local))
    poolRec = &local;
  if (!poolRec) {
    result = DB_ERROR;
  } else {
    for (int e = 0; e < kPoolSlots; ++e) {
      uint32_t& w = poolRec->entry[e];
      if (rosterUsed(w) && rosterPlayer(w) == playerNumber) {
        w &= kRosterKeptBits;
        result |= DB_writeFreeAgents(pool, poolRec);
        break;
      }
    }
  }
  if (cachesLive() && g_cache.rawPlayers) g_cache.rawPlayers[playerNumber].word1 &= ~7u;
  RawPlayer empty{};
  empty.word0 = playerNumber & 0xFFFu;
  result |= DB_writeRecord(kChunkCreatedRaw, playerNumber - kStaticPlayers, &empty);
  result |= DB_endWrites(true);
  return result;
}

// ---------------------------------------------------------------------------
// The CD's copy of the exhibition file.

int DB_resetRosters() {
  if (!DB_initialised()) return DB_ERROR;
  // With live caches the reset changes the cached team records in place and writes from them.
  // Otherwise it works on a block of its own, and 'own' is set just in that case so that the
  // cached block is not freed.
  TeamRecord* teams = cachesLive() ? g_cache.teams : nullptr;
  void* own = nullptr;
  if (!teams) {
    teams = readChunkBlock<TeamRecord>(kChunkTeamRecords, sizeof(TeamRecord) * kTeamRecords, nullptr);
    own = teams;
    if (!teams) return DB_ERROR;
  }
  const TeamRecord keep[2] = {teams[46], teams[47]};

  TeamRecord fresh[kTeamRecords] = {};
  // The CD's records go into a separate array, so a failed read leaves the teams untouched. The CD
  // file is left again before createdPlayers and the final write, which are meant for the current
  // file.
  bool ok = DB_enterCDExhibition() == DB_OK;
  if (ok) {
    ok = DB_readChunkInto(kChunkTeamRecords, nullptr, nullptr, fresh, sizeof(fresh)) != nullptr;
    DB_leaveCDExhibition();
  }
  if (!ok) {
    DB_freeBlock(&own);
    return DB_ERROR;
  }
  fresh[46] = keep[0];
  fresh[47] = keep[1];
  std::copy(std::begin(fresh), std::end(fresh), teams);

  RawPlayer created[kCreatedPlayers];
  int result = DB_OK;
  if (createdPlayers(created))
    rebuildPools(teams, created);
  else
    result = DB_ERROR;
  result |= DB_writeChunk(kChunkTeamRecords, teams, sizeof(TeamRecord) * kTeamRecords, kTeamRecords);
  DB_freeBlock(&own);
  return result;
}

int DB_loadOriginalLeague() {
  if (!DB_initialised()) return DB_ERROR;
  // The created players stay those of the current file.
  RawPlayer created[kCreatedPlayers];
  const bool haveCreated = createdPlayers(created);
  if (DB_enterCDExhibition() != DB_OK) return DB_ERROR;
  // Forces a real load: with the old number left in place, DB_loadLeague could take the caches for
  // the file it is asked for and return at once.
  g_cache.loadedFile = -1;
  int result = DB_loadLeague();
  DB_leaveCDExhibition();
  // The caches now hold the CD's data and belong to no file on disk; the
  // created players stay the current file's, as a new league copies them.
  g_cache.loadedFile = -1;
  if (cachesLive()) {
    // DB_loadLeague filled both blocks from the CD. They are read again now that the current file
    // is back, which replaces the static players as well as the created ones. publish() follows
    // because the ratings block has a new address.
    freeCache(g_cache.rawPlayers);
    g_cache.rawPlayers = DB_loadRawPlayers(&g_cache.rawPlayerCount);
    freeCache(g_cache.aiRecs);
    g_cache.aiRecs = DB_loadAIRecs(&g_cache.aiCount);
    publish();
  }
  if (!haveCreated) result |= DB_ERROR;
  if (g_cache.teams && haveCreated) rebuildPools(g_cache.teams, created);
  return result;
}

// ---------------------------------------------------------------------------
// The post-game update.

void DB_setLineupOps(const DBLineupOps& ops) { g_lineup = ops; }

namespace lineupstandin {
int LINEUPClear(TeamRecord*) { return 0; }
void LINEUPNormalizeFlags(TeamRecord*) {}
int LINEUPAuto(TeamRecord*) { return 0; }
}  // namespace lineupstandin

void DB_markInjuriesHappened(uint32_t player, uint16_t day) {
  if (g_dbCaches.injuries) markInjuriesHappened(*g_dbCaches.injuries, player, day);
}

void DB_buildTeamSummary(const TeamGameStats* stats, TeamSummary* summary, const GameEvent* log,
                         int eventCount, int side) {
  if (!stats || !summary) return;
  const uint8_t keep[3] = {summary->unused[0], summary->unused[1], summary->unused[2]};
  *summary = TeamSummary{};
  std::memcpy(summary->unused, keep, sizeof(keep));
  summary->goals = clampByte(stats->goalsfor);
  summary->ppOpportunities = clampByte(stats->ppopps);
  summary->ppGoals = clampByte(stats->ppgoalsfor);
  summary->shGoals = clampByte(stats->shgoalsfor);
  summary->shots = clampByte(stats->shots);
  summary->penalties = clampByte(stats->penalties);
  summary->pim = clampByte(stats->pim);
  for (int p = 0; p < 4; ++p) summary->periodShots[p] = stats->shotsbyperiod[p];

  // The count comes from the match block, so it is limited to the log's capacity before it bounds
  // the loop.
  const int count = log ? std::clamp(eventCount, 0, kEventLogCapacity) : 0;
  int overtime = 0;
  int firstGoalSide = -1;
  int goals[4] = {};
  for (int i = 0; i < count; ++i) {
    const GameEvent& e = log[i];
    // Periods count from 0, so anything above 2 is overtime. Every kind of event counts, not only
    // goals, which lets DB_addTeamGame recognise an overtime without a goal.
    if (e.period > 2) ++overtime;
    if ((e.kind & 0xE0) != kEventGoal) continue;
    if (firstGoalSide < 0) firstGoalSide = e.who.side;
    // All overtimes share the last cell: a goal in period 5 goes to min(5, 3) = 3. In a goalless
    // game firstGoalSide stays -1, so neither side gets scoredFirst.
    if (e.who.side == side) ++goals[std::min<int>(e.period, 3)];
  }
  summary->overtimeEvents = clampByte(overtime);
  for (int p = 0; p < 4; ++p) summary->periodGoals[p] = clampByte(goals[p]);
  summary->scoredFirst = firstGoalSide == side ? 1 : 0;
}

int DB_postGameUpdate(const GameInfo* game, SGD* record) {
  if (!game || !record) return DB_ERROR;
  const ConstructedGame& g = game->game;
  const int teamOf[2] = {g.homeTeam, g.awayTeam};
  // Team numbers index the team records: a block naming anything but a
  // team is refused before anything changes.
  if (teamOf[0] >= kRawTeams || teamOf[1] >= kRawTeams) return DB_ERROR;

  GameStatsPart stats;
  std::memcpy(&stats, &game->stats, sizeof(stats));
  *record = SGD{};
  for (int s = 0; s < 2; ++s)
    DB_buildTeamSummary(&stats.teams[s], &record->summary[s], stats.eventlog.events,
                        stats.eventlog.count, s);
  std::memcpy(record->playerStats, &stats.players, sizeof(record->playerStats));
  record->homeTeam = g.homeTeam;
  record->awayTeam = g.awayTeam;
  std::memcpy(record->stars, stats.threestars, sizeof(record->stars));
  record->day = g.day;
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kDressed; ++i) {
      const DressedPlayer& p = g.side[s].player[i];
      // An undressed place carries no player: -1 rather than player 0.
      record->playerNumber[s][i] = rawPosition(p.word1) == kPosEmpty
                                       ? int16_t{-1}
                                       : static_cast<int16_t>(rawPlayerNumber(p.word0));
    }
  }
  // DB_UpdateSGD refuses a record in which this is zero.
  record->present = 1;

  TeamRecord* teams = cachesLive() ? g_cache.teams : nullptr;
  InjuryChunk* injuries = cachesLive() ? g_cache.injuries : nullptr;
  bool newInjuries[2] = {false, false};
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kSkaters; ++i) {
      const DressedPlayer& p = g.side[s].player[i];
      if (!(p.injury & kInjuryInMatch) || rawPosition(p.word1) == kPosEmpty) continue;
      record->playerStats[s][i][11] |= kSGDInjured;
      const uint32_t pn = rawPlayerNumber(p.word0);
      // The flag in the game record is already set; a number out of range only skips the roster
      // and injury tables.
      if (pn >= static_cast<uint32_t>(kPlayerNumbers)) continue;
      newInjuries[s] = true;
      if (teams) {
        TeamRecord& t = teams[teamOf[s]];
        for (uint32_t& w : t.roster)
          if (rosterUsed(w) && rosterPlayer(w) == pn) w |= kStatusInjured;
      }
      if (injuries) markInjuriesHappened(*injuries, pn, g.day);
    }
  }

  bool recoveries[2] = {false, false};
  // Recoveries come after the new injuries. An injury in the player's list that starts today makes
  // recovered() return false, so the status set above stays.
  if (teams && injuries) {
    for (int s = 1; s >= 0; --s) {
      TeamRecord& t = teams[teamOf[s]];
      for (uint32_t& w : t.roster) {
        if (!rosterUsed(w) || !(w & kStatusInjured)) continue;
        if (recovered(*injuries, rosterPlayer(w), g.day)) {
          w &= ~kStatusInjured;
          recoveries[s] = true;
        }
      }
    }
  }

  if (teams) {
    for (int s = 0; s < 2; ++s) {
      TeamRecord* t = &teams[teamOf[s]];
      // A team with no change in its injuries keeps its lines. For the others the order matters:
      // the line table is cleared, slot states are normalised if somebody was newly hurt, and the
      // lines are built last from the result.
      if (!newInjuries[s] && !recoveries[s]) continue;
      g_lineup.LINEUPClear(t);
      if (newInjuries[s]) g_lineup.LINEUPNormalizeFlags(t);
      g_lineup.LINEUPAuto(t);
    }
  }
  return DB_OK;
}
