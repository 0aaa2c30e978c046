#include "mkdata/league_images.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mkdata/faces_writer.h"
#include "shell/dbimage.h"

namespace mkdata {

namespace {

using namespace db;

// Stored records are packed structs of fixed-width fields (their sizes are
// asserted where they are declared): appended as they lie in memory.
template <typename T>
void append(std::vector<uint8_t>& v, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  v.insert(v.end(), p, p + sizeof(T));
}

template <typename T>
ChunkImage chunkOf(uint32_t type, int count) {
  return ChunkImage{type, static_cast<uint32_t>(count), static_cast<uint32_t>(sizeof(T)), {}};
}

// Adds a NUL-terminated string to a chunk's string area, which follows
// 'base' bytes of fixed records; returns its offset in the chunk.
uint32_t addString(std::vector<uint8_t>& area, uint32_t base, const std::string& s) {
  const uint32_t off = base + static_cast<uint32_t>(area.size());
  area.insert(area.end(), s.begin(), s.end());
  area.push_back(0);
  return off;
}

// ---------------------------------------------------------------------------
// The static file.

// Raw teams: the fixed parts, then the strings, short codes first so that
// their offset is the lowest of each record.
ChunkImage rawTeamsChunk(const std::vector<TeamSource>& src) {
  const uint32_t base = kRawTeams * sizeof(RawTeamDisk);
  std::vector<uint8_t> area;
  std::vector<RawTeamDisk> recs(kRawTeams);
  for (int t = 0; t < kRawTeams; ++t) recs[t].codeOffset = addString(area, base, src[t].code);
  for (int t = 0; t < kRawTeams; ++t) {
    RawTeamDisk& r = recs[t];
    r.value1 = static_cast<uint16_t>(t);
    r.value2 = static_cast<uint16_t>(t < 26 ? 0 : (t < 28 ? 1 : (t < 46 ? 2 : 3)));
    r.nameOffset = addString(area, base, src[t].name);
    r.textNameOffset = addString(area, base, src[t].textName);
    if (!src[t].location.empty()) {
      r.arenaOffset = addString(area, base, src[t].arena);
      r.locationOffset = addString(area, base, src[t].location);
    }
  }
  ChunkImage c = chunkOf<RawTeamDisk>(kChunkRawTeams, kRawTeams);
  for (const RawTeamDisk& r : recs) append(c.bytes, r);
  c.bytes.insert(c.bytes.end(), area.begin(), area.end());
  return c;
}

// Raw players: number, hand and position, then the names.
ChunkImage rawPlayersChunk(const League& lg) {
  const uint32_t base = kStaticPlayers * sizeof(RawPlayerDisk);
  std::vector<uint8_t> area;
  std::vector<RawPlayerDisk> recs(kStaticPlayers);
  for (int n = 0; n < kStaticPlayers; ++n) {
    const Player& p = lg.players[n];
    RawPlayerDisk& r = recs[n];
    r.word0 = static_cast<uint32_t>(n) | (static_cast<uint32_t>(n) << 12) | (p.leftHand ? 1u << 24 : 0u);
    r.word1 = static_cast<uint32_t>(p.pos) | (static_cast<uint32_t>(face_for_player(n)) << 3);
    r.firstNameOffset = addString(area, base, p.first);
    r.lastNameOffset = addString(area, base, p.last);
  }
  ChunkImage c = chunkOf<RawPlayerDisk>(kChunkRawPlayers, kStaticPlayers);
  for (const RawPlayerDisk& r : recs) append(c.bytes, r);
  c.bytes.insert(c.bytes.end(), area.begin(), area.end());
  return c;
}

ChunkImage ratingsChunk(const League& lg) {
  ChunkImage c = chunkOf<AIRec>(kChunkAIRecs, kStaticPlayers);
  for (const Player& p : lg.players) append(c.bytes, p.ai);
  return c;
}

ChunkImage playerRecordsChunk(const League& lg) {
  ChunkImage c = chunkOf<PlayerRecord>(kChunkPlayerRecs, kStaticPlayers);
  for (const Player& p : lg.players) {
    PlayerRecord r{};
    std::strncpy(r.homeTown, p.town.c_str(), sizeof(r.homeTown) - 1);
    r.birthDay = static_cast<int16_t>(p.birth);
    r.draftWord = p.draft;
    append(c.bytes, r);
  }
  return c;
}

// ---------------------------------------------------------------------------
// The exhibition file.

// Created players: empty slots with their fixed name offsets, no ratings,
// no birthday and no draft.
void addCreatedPlayerChunks(std::vector<ChunkImage>& chunks) {
  CreatedRawChunk created{};
  for (uint32_t i = 0; i < static_cast<uint32_t>(kCreatedPlayers); ++i) {
    created.record[i].word0 = static_cast<uint32_t>(kStaticPlayers) + i;
    created.record[i].firstNameOffset = createdFirstNameOffset(i);
    created.record[i].lastNameOffset = createdLastNameOffset(i);
  }
  ChunkImage raw = chunkOf<RawPlayerDisk>(kChunkCreatedRaw, kCreatedPlayers);
  append(raw.bytes, created);
  chunks.push_back(std::move(raw));
  ChunkImage ai = chunkOf<AIRec>(kChunkCreatedAI, kCreatedPlayers);
  ai.bytes.assign(kCreatedPlayers * sizeof(AIRec), 0);
  chunks.push_back(std::move(ai));
  ChunkImage records = chunkOf<PlayerRecord>(kChunkCreatedPlayerRecs, kCreatedPlayers);
  for (int i = 0; i < kCreatedPlayers; ++i) {
    PlayerRecord r{};
    r.birthDay = -1;
    r.draftWord = 0xFFFF;
    append(records.bytes, r);
  }
  chunks.push_back(std::move(records));
}

// A team's record; roster words carry the players' position codes.
TeamRecord teamRecord(const League& lg, const Team& t) {
  TeamRecord r{};
  r.word0 = t.word0;
  std::copy(t.lines.begin(), t.lines.end(), r.lines);
  std::copy(t.display.begin(), t.display.end(), r.ratingDisplay);
  std::copy(t.category.begin(), t.category.end(), r.ratingCategory);
  for (int s = 0; s < kRosterSlots; ++s) {
    if (t.slot[s] < 0) continue;
    r.roster[s] = makeRosterWord(static_cast<uint32_t>(t.slot[s]), 0, static_cast<uint32_t>(t.status[s]), 0,
                                 static_cast<uint32_t>(t.sweater[s]));
    r.roster[s] |= static_cast<uint32_t>(lg.players[t.slot[s]].pos) << 13;
  }
  return r;
}

// A free-agent pool: its players in order, numbered from 1.
PoolRecord poolRecord(const League& lg, const std::vector<int>& pool) {
  PoolRecord r{};
  for (size_t i = 0; i < pool.size(); ++i) {
    const Player& pl = lg.players[pool[i]];
    r.entry[i] = makeRosterWord(static_cast<uint32_t>(pl.number), static_cast<uint32_t>(pl.pos), 0, 1,
                                static_cast<uint32_t>(i + 1));
  }
  return r;
}

// The 48 team records, then the two pools in records of the same size.
ChunkImage teamRecordsChunk(const League& lg) {
  ChunkImage c = chunkOf<TeamRecord>(kChunkTeamRecords, kTeamRecords);
  for (int t = 0; t < kRawTeams; ++t) append(c.bytes, teamRecord(lg, lg.teams[t]));
  for (const std::vector<int>& pool : lg.pool) append(c.bytes, poolRecord(lg, pool));
  return c;
}

// Last season's statistics; created players' records are zero.
ChunkImage seasonStatsChunk(const League& lg) {
  ChunkImage c = chunkOf<SeasonStats>(kChunkSeasonStats, kPlayerNumbers);
  for (const Player& p : lg.players) append(c.bytes, p.season);
  c.bytes.resize(static_cast<size_t>(kPlayerNumbers) * sizeof(SeasonStats), 0);
  return c;
}

// Careers; created players' careers name no team left and no trades.
ChunkImage careerStatsChunk(const League& lg) {
  ChunkImage c = chunkOf<CareerStats>(kChunkCareerStats, kPlayerNumbers);
  for (const Player& p : lg.players) append(c.bytes, p.career);
  for (int i = kStaticPlayers; i < kPlayerNumbers; ++i) {
    CareerStats empty{};
    empty.bytes[kCareerTeamLeft] = 255;
    empty.bytes[kCareerTeamLeft + 1] = 255;
    std::memset(empty.bytes + 8, 0xFF, 10);
    empty.skater.firstGoalDay = 0xFFFF;
    append(c.bytes, empty);
  }
  return c;
}

ChunkImage teamStatsChunk(const League& lg) {
  ChunkImage c = chunkOf<TeamStats>(kChunkTeamStats, kTeamStatRecords);
  for (const TeamStats& t : lg.teamStats) append(c.bytes, t);
  return c;
}

// Penalties at level 3, offside, two-line pass, icing, line changes for
// both sides (value 2 of bits 9-10; 3 is not a defined setting),
// injuries, fights, 10-minute periods, skill level 1; the first two clubs
// face each other.
ChunkImage exhibitionSettingsChunk() {
  ExhibSettings e{};
  e.rules = 3u | 0x40u | 0x80u | 0x100u | (2u << 9) | 0x800u | 0x8000u | (1u << 16) | (1u << 25);
  e.homeTeam = 0;
  e.awayTeam = 1;
  ChunkImage c = chunkOf<ExhibSettings>(kChunkExhibSettings, 1);
  append(c.bytes, e);
  return c;
}

ChunkImage scheduleChunk(const League& lg) {
  ChunkImage c = chunkOf<SchedGame>(kChunkSeasonSchedule, kSeasonSchedule);
  for (const SchedGame& g : lg.schedule) append(c.bytes, g);
  return c;
}

}  // namespace

std::vector<uint8_t> staticFileImage(const League& league, const std::vector<TeamSource>& teams) {
  const std::vector<ChunkImage> chunks = {rawTeamsChunk(teams), rawPlayersChunk(league), ratingsChunk(league),
                                          playerRecordsChunk(league)};
  return buildFileImage(0, "ZEBOR static data", chunks);
}

std::vector<uint8_t> exhibitionFileImage(const League& league) {
  std::vector<ChunkImage> chunks;
  addCreatedPlayerChunks(chunks);
  chunks.push_back(teamRecordsChunk(league));
  chunks.push_back(seasonStatsChunk(league));
  chunks.push_back(careerStatsChunk(league));
  chunks.push_back(teamStatsChunk(league));
  chunks.push_back(exhibitionSettingsChunk());
  chunks.push_back(scheduleChunk(league));
  return buildFileImage(1, "ZEBOR exhibition", chunks);
}

}  // namespace mkdata
