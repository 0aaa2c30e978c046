/*
 * Applies received league data to the loaded league and prepares the result of a played game for
 * upload. Incoming data is checked before it is stored, in the database, in its caches or in the
 * client state. That state carries the last header received, the bitmap of processed games and a
 * refused check-out from one call to the next. Order matters: block checks are made against the
 * header copy, so NLReceivedSettings comes before the other blocks, and the bitmap must arrive
 * before the game records it gives meaning to. A check-out marks the teams, NLBuildUpload later
 * finds the game, and NLUploaded releases the teams.
 */
#include "net/leagueclient.h"

#include <cstring>
#include <string>

#include "league/gamerecord.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/dbcheck.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"

namespace {

NLClientState state{};

constexpr uint32_t kPeriodBits = 0x30000;  // rules bits 16-17

// Restarts the database on the given file. The old league is freed before the shutdown, and the
// file must be selected before the load. When a step fails, the old league is already gone.
int reload(int number) {
  DB_freeLeague();
  DB_shutdown();
  if (DB_init() != DB_OK) return NL_REFUSED;
  if (DB_setCurrentFile(nullptr, number) != DB_OK) return NL_REFUSED;
  if (DB_loadLeague() != DB_OK) return NL_REFUSED;
  return NL_OK;
}

// Pairs both teams but checks out the opponent only when it is not human. An opponent of -1 or
// past the league's teams is ignored; slot is not checked here, so the caller must have done it.
void markCheckedOut(db::LeagueHeader& h, int slot, int opponent, bool opponentHuman) {
  h.team[slot].flags |= kLTCheckedOut | kLTPaired;
  if (opponent >= 0 && opponent < LHTeams(h)) {
    h.team[opponent].flags |= kLTPaired;
    if (!opponentHuman) h.team[opponent].flags |= kLTCheckedOut;
  }
}

// data must hold kCreatedPlayers records back to back. Record i goes to index kStaticPlayers + i,
// because the created players follow the static ones. Each is copied out first since data need not
// be aligned for T.
template <typename T>
void storeCreated(uint32_t chunk, const uint8_t* data) {
  for (uint32_t i = 0; i < static_cast<uint32_t>(db::kCreatedPlayers); ++i) {
    T record;
    std::memcpy(&record, data + i * sizeof(T), sizeof(T));
    DB_writeRecord(chunk, db::kStaticPlayers + i, &record);
  }
}

}  // namespace

NLClientState& NLState() { return state; }
void NLResetState() { state = NLClientState{}; }

// Stores a whole packed league file and loads it. With fromLink 0 it gets a new file; otherwise it
// replaces the current one, whose number must be at least 2. number is written only on success.
int NLWriteLeagueFile(std::span<const uint8_t> packed, int fromLink, int* number) {
  std::vector<uint8_t> image;
  if (NLPUnpack(packed, NLP_MAXLEAGUEFILE, &image) != NLP_OK || image.empty()) return NL_REFUSED;
  // Must pass before the header is copied out and before a file is created.
  if (DB_checkImage(image.data(), image.size()) != DB_OK) return NL_REFUSED;
  db::DBHeader h;
  std::memcpy(&h, image.data(), sizeof h);
  // The name is used as a C string below, so its last byte is forced to 0.
  h.name[sizeof h.name - 1] = '\0';
  int n = DB_currentFile();
  if (fromLink == 0) {
    if (DB_createFile(h.name, &n) != DB_OK) return NL_REFUSED;
  } else if (n < 2) {
    return NL_REFUSED;
  }
  // The image arrives with another file number; it must carry the one it is stored under here.
  h.fileNumber = static_cast<uint16_t>(n);
  std::memcpy(image.data(), &h, sizeof h);
  dbio::AtomicFile out;
  if (!out.open(DB_fileName(n)) || !out.writeAt(0, image.data(), image.size()) || !out.commit()) {
    out.discard();
    // Only a file created by this call is deleted, never the current file that was to be replaced.
    if (fromLink == 0) DB_deleteFile(nullptr, n);
    return NL_REFUSED;
  }
  if (reload(n) != NL_OK) return NL_REFUSED;
  db::LeagueHeader* lh = LHLoaded();
  if (lh == nullptr) return NL_REFUSED;
  DB_setCurrentLeague(LHType(*lh), n);
  LHSetFlag(*lh, kLHHeldHere, false);
  // Keeps the human bit alone: check-outs and pairings that came with the file are cleared.
  for (db::LeagueTeamEntry& e : lh->team) e.flags &= kLTHuman;
  if (DB_saveLeague() != DB_OK) return NL_REFUSED;
  if (number != nullptr) *number = n;
  return NL_OK;
}

// Keeps the received header in state.copy and carries selected fields over into the loaded one.
// The changes stay in memory; nothing is saved here.
int NLReceivedSettings(const uint8_t* data, int32_t size) {
  if (data == nullptr || NLCheckBlock(NLPBlock::Header, data, size, state.copy) != NLP_OK) return NL_REFUSED;
  db::LeagueHeader copy;
  std::memcpy(&copy, data, sizeof copy);
  db::LeagueHeader* h = LHLoaded();
  if (h == nullptr) return NL_REFUSED;
  if (copy.games < 0 || copy.games > NLP_MAXSEASONGAMES) return NL_REFUSED;
  state.copy = copy;
  state.havecopy = 1;
  // With another seed the copy stays in state, but the loaded header is not touched.
  if (copy.seed != h->seed) return NL_GIVEUP;
  // Takes the two period bits and no others: local rules 0x10005 with received 0x2FFFF become
  // 0x20005.
  h->rules = (h->rules & ~kPeriodBits) | (copy.rules & kPeriodBits);
  for (int i = 0; i < NLP_SLOTS; ++i) {
    db::LeagueTeamEntry& e = h->team[i];
    const db::LeagueTeamEntry& c = copy.team[i];
    std::memcpy(e.owner, c.owner, sizeof e.owner);
    e.owner[sizeof e.owner - 1] = '\0';
    std::memcpy(e.password, c.password, sizeof e.password);
    e.password[sizeof e.password - 1] = '\0';
    // The local check-out and pairing bits survive. The received ones remain in state.copy, where
    // NLRefusalText looks for them.
    e.flags = static_cast<uint8_t>((e.flags & ~kLTHuman) | (c.flags & kLTHuman));
  }
  std::memcpy(h->bracket, copy.bracket, sizeof h->bracket);
  std::memcpy(h->seriesWins, copy.seriesWins, sizeof h->seriesWins);
  LHSetFlag(*h, kLHPlayoffs, LHPlayoffsStarted(copy));
  // games is not taken over here; NLReceivedSchedule sets it from the records that arrive.
  h->round = copy.round;
  return NL_OK;
}

int NLReceivedSchedule(int playoff, const uint8_t* data, int32_t size) {
  const NLPBlock block = playoff ? NLPBlock::PlayoffSchedule : NLPBlock::SeasonSchedule;
  if (NLCheckBlock(block, data, size, state.copy) != NLP_OK) return NL_REFUSED;
  uint32_t count = 0;
  db::SchedGame* s = DB_cachedSchedule(playoff, &count);
  const uint32_t records = static_cast<uint32_t>(size) / NLP_SCHEDRECORD;
  // A league of playoffs only has no season schedule: its empty one is taken.
  if (records > 0 && (s == nullptr || records > count)) return NL_REFUSED;
  // A block shorter than the cached schedule replaces only its first records. For a season, games
  // then takes the received count.
  if (size > 0) std::memcpy(s, data, static_cast<size_t>(size));
  if (!playoff) {
    db::LeagueHeader* h = LHLoaded();
    if (h != nullptr) h->games = static_cast<int16_t>(records);
  }
  return NL_OK;
}

// The two bytes are the answer and the slot. Returns the answer, or -1 when the message is
// malformed or no league is loaded, in which case nothing changes.
int NLCheckOutAnswer(const uint8_t* data, int32_t size) {
  db::LeagueHeader* h = LHLoaded();
  if (data == nullptr || size != 2 || h == nullptr) return -1;
  const int slot = data[1];
  if (slot >= LHTeams(*h)) return -1;
  if (data[0] == NLP_ACCEPTED) {
    const int opponent = NLScheduleOpponent(slot);
    const bool human = opponent >= 0 && opponent < LHTeams(*h) && LTHuman(h->team[opponent]);
    markCheckedOut(*h, slot, opponent, human);
    // The received copy gets the same marks, so a later NLRefusalText sees this check-out as well.
    markCheckedOut(state.copy, slot, opponent, human);
    h->team[slot].gameState = 1;
    state.copy.team[slot].gameState = 1;
    // NLBuildUpload finds the team to report through this.
    h->userSlot = static_cast<uint8_t>(slot);
    DB_saveLeague();
    return NLP_ACCEPTED;
  }
  if (data[0] == NLP_REFUSED) {
    // Remembered for NLRefusalText; the league itself is unchanged.
    state.refused = 1;
    state.refusedslot = static_cast<uint8_t>(slot);
    return NLP_REFUSED;
  }
  if (data[0] == NLP_WRONGPASSWORD) return NLP_WRONGPASSWORD;
  return -1;
}

// Works out the reason for the last refusal, testing in turn for no opponent, the slot's own team
// checked out, and the opponent checked out; what remains is a pairing. Returns 0 and leaves first
// and second unset when there was no refusal or no league is loaded.
int32_t NLRefusalText(int* first, int* second) {
  const db::LeagueHeader* h = LHLoaded();
  if (!state.refused || h == nullptr) return 0;
  const int slot = state.refusedslot;
  const int opponent = NLScheduleOpponent(slot);
  *first = slot;
  *second = opponent;
  if (opponent < 0 || opponent >= LHTeams(*h)) return NL_TEXT_NOGAME;
  if (LTCheckedOut(state.copy.team[slot])) return NL_TEXT_CHECKEDOUT;
  if (LTCheckedOut(state.copy.team[opponent])) {
    *first = opponent;
    return NL_TEXT_CHECKEDOUT;
  }
  return NL_TEXT_PAIRED;
}

// Returns 1 with roster and result filled, or 0 with both untouched. Only a userSlot whose
// gameState is 2 has something to upload.
int NLBuildUpload(db::TeamRecord* roster, NLPResult* result) {
  db::LeagueHeader* h = LHLoaded();
  if (h == nullptr || h->userSlot >= LHTeams(*h) || g_dbCaches.teams == nullptr) return 0;
  const int slot = h->userSlot;
  if (h->team[slot].gameState != 2) return 0;
  const auto schedule = LHCurrentSchedule(*h);
  const int playoffs = LHPlayoffsStarted(*h) ? 1 : 0;
  // Walks backwards to find the slot's latest processed game: with games at 3, 10 and 17, and 17
  // not yet processed, 10 is taken.
  for (size_t i = schedule.size(); i-- > 0;) {
    const db::SchedGame& g = schedule[i];
    if (!SGReal(g) || (g.home != slot && g.away != slot)) continue;
    if (!SNGameProcessed(static_cast<int>(i), playoffs, h->processed)) continue;
    NLPResult r{};
    r.index = static_cast<int32_t>(i);
    r.slot = slot;
    // The schedule index is also the record number, in the chunk of the season or the playoffs.
    if (DB_readRecord(playoffs ? db::kChunkPlayoffGames : db::kChunkSeasonGames, static_cast<uint32_t>(i),
                      &r.game) == nullptr)
      return 0;
    const uint8_t own = LHSlotTeam(*h, slot);
    const uint8_t other = r.game.homeTeam == own ? r.game.awayTeam : r.game.homeTeam;
    // The record names teams, not slots, so the opponent's slot is looked up by its team. If none
    // has it, nothing is uploaded.
    r.opponent = -1;
    for (int s = 0; s < LHTeams(*h); ++s)
      if (LHSlotTeam(*h, s) == other && s != slot) r.opponent = s;
    if (r.opponent < 0 || own >= 50) return 0;
    *roster = g_dbCaches.teams[own];
    *result = r;
    return 1;
  }
  return 0;
}

// Ends the check-out after a successful upload. With gameState back at 0, NLBuildUpload does not
// offer the game again.
void NLUploaded(const NLPResult& result) {
  db::LeagueHeader* h = LHLoaded();
  if (h == nullptr || result.slot < 0 || result.slot >= LHTeams(*h)) return;
  const uint8_t clear = static_cast<uint8_t>(~(kLTCheckedOut | kLTPaired));
  h->team[result.slot].flags &= clear;
  h->team[result.slot].gameState = 0;
  // An opponent that is not human was checked out along with the slot, so it is released with it.
  // A human one keeps its flags.
  if (result.opponent >= 0 && result.opponent < LHTeams(*h) && !LTHuman(h->team[result.opponent]))
    h->team[result.opponent].flags &= clear;
  DB_saveLeague();
}

// Stores one checked block as a single batch of writes, whose end decides the result. Raw players,
// AI records and rosters also go into their caches when those are loaded, to keep memory and file
// in step. Other block kinds store nothing.
int NLReceivedSyncBlock(NLPBlock block, const uint8_t* data, int32_t size) {
  if (NLCheckBlock(block, data, size, state.copy) != NLP_OK) return NL_REFUSED;
  DB_beginWrites();
  switch (block) {
    case NLPBlock::CreatedRaw: {
      db::RawPlayer* cache = DB_cachedRawPlayers();
      for (uint32_t i = 0; i < static_cast<uint32_t>(db::kCreatedPlayers); ++i) {
        db::RawPlayer raw;
        std::memcpy(&raw, data + i * sizeof raw, sizeof raw);
        // Received names may lack a terminator, so it is set before both the file and the cache
        // get the record.
        raw.firstName[sizeof raw.firstName - 1] = '\0';
        raw.lastName[sizeof raw.lastName - 1] = '\0';
        DB_writeRecord(db::kChunkRawPlayers, db::kStaticPlayers + i, &raw);
        if (cache != nullptr) cache[db::kStaticPlayers + i] = raw;
      }
      break;
    }
    case NLPBlock::CreatedAI:
      storeCreated<db::AIRec>(db::kChunkAIRecs, data);
      if (g_dbCaches.aiRecs != nullptr)
        std::memcpy(&g_dbCaches.aiRecs[db::kStaticPlayers], data, static_cast<size_t>(size));
      break;
    case NLPBlock::CreatedOrigins: storeCreated<db::PlayerRecord>(db::kChunkPlayerRecs, data); break;
    case NLPBlock::CreatedStats: storeCreated<db::SeasonStats>(db::kChunkSeasonStats, data); break;
    case NLPBlock::CreatedCareers: storeCreated<db::CareerStats>(db::kChunkCareerStats, data); break;
    case NLPBlock::TradedCareers:
      // The block's last byte is never read as part of a record: two records need 2 *
      // NLP_CAREERSIZE + 1 bytes.
      for (int32_t at = 0; at + NLP_CAREERSIZE <= size - 1; at += NLP_CAREERSIZE) {
        db::CareerStats c;
        std::memcpy(&c, data + at, sizeof c);
        int32_t index;
        // The first four bytes give the record number and also stay part of the stored record.
        std::memcpy(&index, data + at, sizeof index);
        DB_writeRecord(db::kChunkCareerStats, static_cast<uint32_t>(index), &c);
      }
      break;
    // Kept in memory only, for NLReceivedSGDs.
    case NLPBlock::Bitmap: std::memcpy(state.commishbitmap, data, NLP_BITMAPSIZE); break;
    case NLPBlock::Rosters:
      for (uint32_t t = 0; t < 50; ++t) {
        db::TeamRecord r;
        std::memcpy(&r, data + t * sizeof r, sizeof r);
        if (g_dbCaches.teams != nullptr) g_dbCaches.teams[t] = r;
        DB_writeRecord(db::kChunkTeamRecords, t, &r);
      }
      break;
    default: break;
  }
  return DB_endWrites(true) == DB_OK ? NL_OK : NL_REFUSED;
}

// The records carry no game numbers of their own here. They are matched by position to the games
// that state.commishbitmap has and the loaded league lacks.
int NLReceivedSGDs(std::span<const uint8_t> packed) {
  std::vector<uint8_t> records;
  if (NLPUnpack(packed, NLP_MAXGAMESBLOCK, &records) != NLP_OK) return NL_REFUSED;
  if (records.size() % sizeof(db::SGD) != 0) return NL_REFUSED;
  db::LeagueHeader* h = LHLoaded();
  if (h == nullptr) return NL_REFUSED;
  // The games the records stand for, decided before anything is stored.
  uint32_t local[NLP_BITMAPSIZE / 4] = {};
  // A zero-padded copy, so the search leaves the header's own bitmap alone.
  std::memcpy(local, h->processed, sizeof h->processed);
  std::vector<int> games;
  for (int i = 0; i < NLP_MAXGAMERECORDS; ++i) {
    const int game = SNFirstMissingGame(local, state.commishbitmap);
    if (game < 0) break;
    games.push_back(game);
  }
  // Three missing games with two records are refused before any write, since the records could not
  // be assigned.
  if (games.size() != records.size() / sizeof(db::SGD)) return NL_REFUSED;
  DB_beginWrites();
  for (size_t k = 0; k < games.size(); ++k) {
    db::SGD record;
    std::memcpy(&record, records.data() + k * sizeof record, sizeof record);
    // A record that fails the check is skipped, but k still advances, so the following ones keep
    // their games.
    if (DB_validateGameRecord(&record, nullptr, nullptr) != DB_OK) continue;
    // Playoff games are numbered from NLP_PLAYOFFBASE up: NLP_PLAYOFFBASE + 4 is playoff record 4.
    const bool playoff = games[k] >= NLP_PLAYOFFBASE;
    DB_writeGameRecord(playoff ? 1 : 0, &record,
                       static_cast<uint32_t>(playoff ? games[k] - NLP_PLAYOFFBASE : games[k]));
  }
  if (DB_endWrites(true) != DB_OK) return NL_REFUSED;
  // Runs after the batch has ended, so the new records are written before the results are worked
  // out and the league is saved.
  SNProcessResults();
  DB_saveLeague();
  return NL_OK;
}

// Without a loaded league the block is all zeros, as if no game had been processed.
std::vector<uint8_t> NLLocalBitmap() {
  std::vector<uint8_t> out(NLP_BITMAPSIZE, 0);
  // The header's bitmaps fill the block's first words; the rest is 0.
  if (const db::LeagueHeader* h = LHLoaded()) std::memcpy(out.data(), h->processed, sizeof h->processed);
  return out;
}
