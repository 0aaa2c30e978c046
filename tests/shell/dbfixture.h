// A small database set for the database tests: file 0 with a few teams and
// players, file 1 with team records, statistics and a short master schedule,
// in a fresh temporary directory.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/dbfile.h"
#include "shell/dbimage.h"
#include "shell/dbio.h"

namespace dbtest {

// Builds images of two database files out of typed chunks and writes them into a temporary
// directory that the database module is pointed at. staticFile and exhibitionFile collect
// ChunkImage lists, largely zeroed chunks with recognisable values patched in, and hand them to
// db::buildFileImage. A test constructs a DBDir, calls writeFixture to put both files on disk,
// then uses the database module. Many values are simple functions of a team, player or byte index,
// so a test can compute what it should read back.
inline constexpr int kFixtureTeams = 48;
inline constexpr int kFixturePlayers = 64;

// Overwrites bytes that are already there and never grows the vector, so it must hold at least pos
// + sizeof(T) bytes beforehand. memcpy needs a trivially copyable T but no alignment of pos.
template <typename T>
void put(std::vector<uint8_t>& v, size_t pos, const T& value) {
  std::memcpy(v.data() + pos, &value, sizeof(T));
}

// A chunk with fixed records followed by a string area.
struct StringChunk {
  std::vector<uint8_t> bytes;
  // Returns an offset from the start of the chunk, not of the string area, so the record area must
  // be sized before the first call. "T0" lands right behind the records and takes three bytes with
  // its terminator, so the next string starts 3 further on.
  uint32_t add(const std::string& s) {
    const uint32_t off = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return off;
  }
};

// A file that cannot be opened gives an empty vector, the same result as an empty file.
inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncating first keeps the tail of a longer, older file from surviving behind a shorter image.
// The directory must exist, since ofstream does not create one.
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The type doubles as the index into kRecordSize, so record i starts at i * recordSize.
inline db::ChunkImage zeroChunk(uint32_t type, uint32_t count) {
  db::ChunkImage c;
  c.type = type;
  c.count = count;
  c.recordSize = db::kRecordSize[type];
  c.bytes.assign(static_cast<size_t>(count) * c.recordSize, 0);
  return c;
}

// Team t's roster: players 2t and 2t+1 (a centre and a goalie), numbers 10+t.
inline db::TeamRecord fixtureTeam(int t) {
  db::TeamRecord r{};
  // The team number fills the low byte and 0x2A5 the bits above it: team 5 gets 0x2A505.
  r.word0 = static_cast<uint32_t>(t) | (0x2A5u << 8);
  // Zero is a usable roster index, as lines[1] shows below, so unused entries need the separate
  // empty marker.
  std::memset(r.lines, db::kLineEmpty, sizeof(r.lines));
  // Teams 0 to 23 use up players 0 to 47. Teams 24 to 47 keep an empty roster, and players 48 to
  // 63 belong to no team.
  if (t < 24) {
    r.roster[0] = db::makeRosterWord(2 * t, db::kPosCentre, 0, 0, 10 + t);
    r.roster[25] = db::makeRosterWord(2 * t + 1, db::kPosGoalie, 0, 0, 30 + t);
    r.lines[1] = 0;
    r.lines[52] = 25;
  }
  return r;
}

inline std::vector<uint8_t> staticFile() {
  std::vector<db::ChunkImage> chunks;
  {
    StringChunk s;
    s.bytes.assign(kFixtureTeams * sizeof(db::RawTeamDisk), 0);
    for (int t = 0; t < kFixtureTeams; ++t) {
      db::RawTeamDisk r{};
      r.value1 = static_cast<uint16_t>(0x100 + t);
      r.value2 = 7;
      r.codeOffset = s.add("T" + std::to_string(t));
      r.nameOffset = s.add("Team number " + std::to_string(t));
      r.textNameOffset = s.add("Team" + std::to_string(t));
      // Odd teams keep offset 0 for both texts. No real string can start there because the records
      // occupy the front of the chunk.
      if (t % 2 == 0) {
        r.arenaOffset = s.add("Arena of team " + std::to_string(t));
        r.locationOffset = s.add("Town" + std::to_string(t));
      }
      // The record is filled in a local and stored last, because add can reallocate the buffer and
      // would leave a reference into it dangling.
      put(s.bytes, t * sizeof(r), r);
    }
    chunks.push_back({db::kChunkRawTeams, kFixtureTeams, 24, s.bytes});
  }
  {
    StringChunk s;
    s.bytes.assign(kFixturePlayers * sizeof(db::RawPlayerDisk), 0);
    for (int p = 0; p < kFixturePlayers; ++p) {
      db::RawPlayerDisk r{};
      r.word0 = static_cast<uint32_t>(p) | (1u << 24) | 0xFC000000u;
      // Even players are centres and odd ones goalies, which agrees with the pairs fixtureTeam
      // puts on the rosters.
      r.word1 = (p % 2 ? db::kPosGoalie : db::kPosCentre) | (5u << 3) | 0xFF000000u;
      r.firstNameOffset = s.add("first" + std::to_string(p));
      r.lastNameOffset = s.add("last" + std::to_string(p));
      put(s.bytes, p * sizeof(r), r);
    }
    chunks.push_back({db::kChunkRawPlayers, kFixturePlayers, 16, s.bytes});
  }
  db::ChunkImage ai = zeroChunk(db::kChunkAIRecs, kFixturePlayers);
  for (int p = 0; p < kFixturePlayers; ++p) put(ai.bytes, p * 12, db::AIRec{{uint32_t(p), 0x11111111u, 2}});
  chunks.push_back(ai);
  chunks.push_back(zeroChunk(db::kChunkPlayerRecs, kFixturePlayers));
  return db::buildFileImage(0, "static", chunks);
}

inline std::vector<uint8_t> exhibitionFile() {
  std::vector<db::ChunkImage> chunks;
  db::ChunkImage created = zeroChunk(db::kChunkCreatedRaw, db::kCreatedPlayers);
  // The CreatedRawChunk view below also reaches the name table, so the buffer is set to the full
  // chunk size before the cast.
  created.bytes.resize(db::kCreatedRawChunkSize, 0);
  {
    auto* c = reinterpret_cast<db::CreatedRawChunk*>(created.bytes.data());
    // All 90 records get the name offsets of their own slot, but only slot 1 is given a player and
    // names.
    for (uint32_t i = 0; i < 90; ++i) {
      c->record[i].firstNameOffset = db::createdFirstNameOffset(i);
      c->record[i].lastNameOffset = db::createdLastNameOffset(i);
    }
    c->record[1].word0 = 1205;
    c->record[1].word1 = db::kPosDefence;
    std::strcpy(c->names[1].firstName, "Made");
    std::strcpy(c->names[1].lastName, "Up");
  }
  chunks.push_back(created);
  chunks.push_back(zeroChunk(db::kChunkCreatedAI, 90));
  chunks.push_back(zeroChunk(db::kChunkCreatedPlayerRecs, 90));
  db::ChunkImage teams = zeroChunk(db::kChunkTeamRecords, db::kTeamRecords);
  for (int t = 0; t < 48; ++t) put(teams.bytes, t * sizeof(db::TeamRecord), fixtureTeam(t));
  chunks.push_back(teams);
  db::ChunkImage season = zeroChunk(db::kChunkSeasonStats, db::kPlayerNumbers);
  // The cast keeps the low byte of the player number, so the marks repeat every 256 players.
  for (int p = 0; p < db::kPlayerNumbers; ++p) season.bytes[p * 68 + 4] = static_cast<uint8_t>(p);
  chunks.push_back(season);
  db::ChunkImage career = zeroChunk(db::kChunkCareerStats, db::kPlayerNumbers);
  for (int p = 0; p < db::kPlayerNumbers; ++p) career.bytes[p * 344 + 20] = static_cast<uint8_t>(p);
  chunks.push_back(career);
  db::ChunkImage tstats = zeroChunk(db::kChunkTeamStats, 48);
  for (int t = 0; t < 48; ++t) {
    // Byte b holds b + 1 cut to eight bits: 1 at byte 0, 255 at byte 254, 0 at byte 255 and 46 at
    // byte 557.
    for (int b = 0; b < 558; ++b) tstats.bytes[t * 558 + b] = static_cast<uint8_t>(b + 1);
  }
  chunks.push_back(tstats);
  db::ChunkImage exhib = zeroChunk(db::kChunkExhibSettings, 1);
  {
    db::ExhibSettings e{};
    e.rules = 0x00010000u | (1u << 9) | (1u << 10) | (1u << 12);
    e.users[0][0] = 3;
    e.devices[0][0] = 2;
    e.manualGoalie = 0x8000;
    e.homeTeam = 2;
    e.awayTeam = 5;
    put(exhib.bytes, 0, e);
  }
  chunks.push_back(exhib);
  chunks.push_back(zeroChunk(db::kChunkSeasonSchedule, db::kSeasonSchedule));
  return db::buildFileImage(1, "exhibition", chunks);
}

// A temporary directory holding DB/ZEBOR000.DBF and DB/ZEBOR001.DBF, with the
// database module pointed at it. Removed afterwards.
class DBDir {
 public:
  // The process id and the serial number keep parallel test runs and several objects in one run
  // apart. The module receives the addresses of mode and league, so the object must stay where it
  // is while bound.
  DBDir() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("zebor_db_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "game" / "DB");
    std::filesystem::create_directories(root_ / "cd" / "DB");
    DB_setDirectories((root_ / "game").string() + "/", (root_ / "cd").string() + "/");
    DB_bindSettings(&mode, &league);
  }
  // The module shuts down while its directory and settings still exist, and is then unbound from
  // members about to disappear. Any fault a test left armed is switched off, and the error_code
  // form keeps a failed removal from throwing out of the destructor.
  ~DBDir() {
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    dbio::failAfter(-1);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string file(int n) const {
    char name[16];
    std::snprintf(name, sizeof(name), "ZEBOR%03d.DBF", n);
    return (root_ / "game" / "DB" / name).string();
  }
  std::string dir() const { return (root_ / "game" / "DB").string(); }
  std::string gameDir() const { return (root_ / "game").string() + "/"; }
  std::string cdDir() const { return (root_ / "cd").string() + "/"; }
  // Kept out of the constructor so that a test can also start with an empty directory.
  void writeFixture() {
    writeFile(file(0), staticFile());
    writeFile(file(1), exhibitionFile());
  }
  int32_t mode = 0;
  int32_t league = 0;

 private:
  std::filesystem::path root_;
};

inline db::LeagueHeader seasonHeader() {
  db::LeagueHeader h{};
  h.rules = 0x12345678u;
  h.seed = 777;
  // The bits combine to 0x6B.
  h.flags = 3 | 0x08 | 0x20 | 0x40;
  h.games = 1066;
  h.seriesLength = 7;
  h.teams = 26;
  for (int i = 0; i < 26; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  return h;
}

}  // namespace dbtest
