// A league-sized database set for the league cache, statistics and rating
// tests: four teams with full 28-player rosters (25 skaters, 3 goalies),
// four created players, and helpers to make a league current.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/dbfile.h"
#include "shell/dbfixture.h"
#include "shell/dbimage.h"
#include "shell/leaguecache.h"
#include "shell/leaguestats.h"

namespace leaguetest {

using dbtest::put;
using dbtest::zeroChunk;

// Teams from this number up to 47 exist in the files but have empty rosters and lines.
inline constexpr int kFullTeams = 4;
inline constexpr int kPlayers = kFullTeams * 28;  // static players 0..111

// Player of roster slot s of team t.
inline constexpr uint32_t playerOf(int t, int s) { return static_cast<uint32_t>(28 * t + s); }
// Slots 25 to 27 are goalies; the others cycle through positions 1 to 4, so slot 3 gives 4 and
// slot 4 gives 1 again.
inline constexpr uint32_t positionOfSlot(int s) { return s >= 25 ? 5u : static_cast<uint32_t>(s % 4 + 1); }

// Attribute words of a static player: every nibble differs from player to
// player and from word to word.
inline db::AIRec aiOf(uint32_t p) {
  db::AIRec r{};
  for (int k = 0; k < 3; ++k) {
    // The result depends only on p and k, so tests compute the expected words again instead of
    // storing them. Adding 1 to p matters for player 0: word 0 would otherwise start as zero, stay
    // zero through every step and look like an empty record.
    uint32_t x = (p + 1) * 2654435761u + static_cast<uint32_t>(k) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    r.word[k] = x;
  }
  return r;
}

// Serves both as file content and as the expected value in tests, so a change here moves both
// together. Every team gets its number and empty lines; the first four also get a roster with
// shirt numbers 1 to 28.
inline db::TeamRecord fullTeam(int t) {
  db::TeamRecord r{};
  r.word0 = static_cast<uint32_t>(t);
  std::memset(r.lines, db::kLineEmpty, sizeof(r.lines));
  if (t < kFullTeams) {
    for (int s = 0; s < 28; ++s)
      r.roster[s] = db::makeRosterWord(playerOf(t, s), positionOfSlot(s), 0, 0, s + 1);
    // Roster slots 0 to 17 fill the first eighteen line entries, and entries 52 and 53 name the
    // goalies in slots 25 and 26.
    for (int e = 0; e < 18; ++e) r.lines[e] = static_cast<uint8_t>(e);
    r.lines[52] = 25;
    r.lines[53] = 26;
  }
  if (t == 46 || t == 47) r.word0 |= 0xA500u;  // marks the league-built teams
  return r;
}

inline std::vector<uint8_t> staticFile() {
  std::vector<db::ChunkImage> chunks;
  {
    dbtest::StringChunk s;
    // Room for the fixed records is reserved first, because add puts each string into the same
    // bytes and returns its offset. A record can be stored only once its offsets are known, hence
    // put comes last in the loop.
    s.bytes.assign(48 * sizeof(db::RawTeamDisk), 0);
    for (int t = 0; t < 48; ++t) {
      db::RawTeamDisk r{};
      r.codeOffset = s.add("C" + std::to_string(t));
      r.nameOffset = s.add("Team " + std::to_string(t));
      r.textNameOffset = s.add("T" + std::to_string(t));
      put(s.bytes, t * sizeof(r), r);
    }
    chunks.push_back({db::kChunkRawTeams, 48, 24, s.bytes});
  }
  {
    dbtest::StringChunk s;
    s.bytes.assign(kPlayers * sizeof(db::RawPlayerDisk), 0);
    for (int p = 0; p < kPlayers; ++p) {
      db::RawPlayerDisk r{};
      r.word0 = static_cast<uint32_t>(p);
      // p % 28 turns a player number back into his roster slot, so the position here agrees with
      // the one in the team's roster word.
      r.word1 = positionOfSlot(p % 28);
      r.firstNameOffset = s.add("First" + std::to_string(p));
      r.lastNameOffset = s.add("Last" + std::to_string(p));
      put(s.bytes, p * sizeof(r), r);
    }
    chunks.push_back({db::kChunkRawPlayers, kPlayers, 16, s.bytes});
  }
  db::ChunkImage ai = zeroChunk(db::kChunkAIRecs, kPlayers);
  for (int p = 0; p < kPlayers; ++p) put(ai.bytes, p * 12, aiOf(static_cast<uint32_t>(p)));
  chunks.push_back(ai);
  chunks.push_back(zeroChunk(db::kChunkPlayerRecs, kPlayers));
  return db::buildFileImage(0, "static", chunks);
}

// Created slots 0..3 are used; slot 2 sits in pool '1'.
inline std::vector<uint8_t> exhibitionFile(int usedCreated = 4) {
  std::vector<db::ChunkImage> chunks;
  db::ChunkImage created = zeroChunk(db::kChunkCreatedRaw, db::kCreatedPlayers);
  // The chunk is larger than its records because the names follow them. It must have its final
  // size before the pointer below is taken, since resizing may move the bytes.
  created.bytes.resize(db::kCreatedRawChunkSize, 0);
  auto* c = reinterpret_cast<db::CreatedRawChunk*>(created.bytes.data());
  for (uint32_t i = 0; i < 90; ++i) {
    c->record[i].firstNameOffset = db::createdFirstNameOffset(i);
    c->record[i].lastNameOffset = db::createdLastNameOffset(i);
    // Unused slots still get their name offsets but keep position 0, which is what marks them as
    // free.
    if (static_cast<int>(i) < usedCreated) {
      c->record[i].word0 = (1204 + i) | (i == 2 ? 1u << 25 : 0u);
      c->record[i].word1 = i % 4 + 1;
      std::snprintf(c->names[i].firstName, 16, "Made%u", i);
      std::snprintf(c->names[i].lastName, 16, "Up%u", i);
    }
  }
  chunks.push_back(created);
  db::ChunkImage cai = zeroChunk(db::kChunkCreatedAI, 90);
  for (int i = 0; i < usedCreated; ++i) put(cai.bytes, i * 12, aiOf(1204u + i));
  chunks.push_back(cai);
  chunks.push_back(zeroChunk(db::kChunkCreatedPlayerRecs, 90));
  db::ChunkImage teams = zeroChunk(db::kChunkTeamRecords, db::kTeamRecords);
  // Fills the 48 teams; the records after them are the pools and stay zero, so both start out
  // empty even though created players exist.
  for (int t = 0; t < 48; ++t) put(teams.bytes, t * sizeof(db::TeamRecord), fullTeam(t));
  chunks.push_back(teams);
  chunks.push_back(zeroChunk(db::kChunkSeasonStats, db::kPlayerNumbers));
  chunks.push_back(zeroChunk(db::kChunkCareerStats, db::kPlayerNumbers));
  chunks.push_back(zeroChunk(db::kChunkTeamStats, 48));
  chunks.push_back(zeroChunk(db::kChunkExhibSettings, 1));
  chunks.push_back(zeroChunk(db::kChunkSeasonSchedule, db::kSeasonSchedule));
  return db::buildFileImage(1, "exhibition", chunks);
}

inline db::LeagueHeader leagueHeader() {
  db::LeagueHeader h{};
  h.flags = 3;
  h.games = 0;
  h.seriesLength = 7;
  h.teams = kFullTeams;
  // Maps each schedule slot to the team of the same number, so tests can write team numbers
  // straight into the schedule.
  for (int i = 0; i < 26; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  return h;
}

inline std::string cdFile(const dbtest::DBDir& dir, int n) {
  char name[16];
  std::snprintf(name, sizeof(name), "ZEBOR%03d.DBF", n);
  return dir.cdDir() + "DB/" + name;
}

// Files 0 and 1 in the game directory and on the CD; the database started.
class LeagueTest : public ::testing::Test {
 protected:
  // The files must be in place before DB_init. Both directories start with the same content, so a
  // test that needs to know which was read changes one of them.
  void SetUp() override {
    dbtest::writeFile(dir.file(0), staticFile());
    dbtest::writeFile(dir.file(1), exhibitionFile());
    dbtest::writeFile(cdFile(dir, 0), staticFile());
    dbtest::writeFile(cdFile(dir, 1), exhibitionFile());
    ASSERT_EQ(DB_init(), DB_OK);
  }
  void TearDown() override {
    DB_FreeLeagueStats();
    DB_freeLeague();
  }
  // Creates a season league, makes it current in league mode and loads it.
  int makeLeague() {
    // The league is made current before it is loaded, since loading works on the current file.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    int n = 0;
    db::LeagueHeader h = leagueHeader();
    EXPECT_EQ(DB_createLeague("League", &n, &h), DB_OK);
    EXPECT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
    dir.mode = 3;
    dir.league = n;
    EXPECT_EQ(DB_loadLeague(), DB_OK);
    return n;
  }
  dbtest::DBDir dir;
};

}  // namespace leaguetest
