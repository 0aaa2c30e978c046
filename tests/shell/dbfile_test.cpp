#include "shell/dbfile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "shell/dbio.h"
#include "shell/dbfixture.h"

using namespace dbtest;

namespace {

struct Freer {
  void operator()(void* p) const { DB_freeBlock(&p); }
};
using Block = std::unique_ptr<void, Freer>;

class DBFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.writeFixture();
    ASSERT_EQ(DB_init(), DB_OK);
  }
  // Creates a season league and makes it current.
  int makeLeague(const char* name = "\"Test\" Season") {
    int n = 0;
    db::LeagueHeader h = seasonHeader();
    EXPECT_EQ(DB_createLeague(name, &n, &h), DB_OK);
    EXPECT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
    return n;
  }
  // The file's header and directory as stored.
  void stored(int n, db::DBHeader* h, db::DBDirectory* d) {
    auto bytes = readFile(dir.file(n));
    ASSERT_GE(bytes.size(), 560u);
    std::memcpy(h, bytes.data(), sizeof(*h));
    std::memcpy(d, bytes.data() + 48, sizeof(*d));
  }
  // No temporary file of a rewrite is left in the database directory.
  void expectNoTemporaryFiles() {
    for (const auto& e : std::filesystem::directory_iterator(dir.dir())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_NE(name, "ZEBOR100.DBF");
    }
  }
  void expectMemoryMatchesFile(int n) {
    db::DBHeader h{};
    db::DBDirectory d{};
    stored(n, &h, &d);
    ASSERT_NE(DB_headerOf(n), nullptr);
    EXPECT_EQ(std::memcmp(&h, DB_headerOf(n), sizeof(h)), 0);
    ASSERT_NE(DB_directoryOf(n), nullptr);
    EXPECT_EQ(std::memcmp(&d, DB_directoryOf(n), sizeof(d)), 0);
  }
  DBDir dir;
};

TEST(DBInit, FailsWithoutFilesZeroAndOne) {
  DBDir dir;
  EXPECT_EQ(DB_init(), DB_ERROR);
  writeFile(dir.file(0), staticFile());
  EXPECT_EQ(DB_init(), DB_ERROR);
  EXPECT_FALSE(DB_initialised());
  EXPECT_EQ(DB_chunkRecordCount(7), -2);
  EXPECT_EQ(DB_readRecord(7, 0, nullptr), nullptr);
  writeFile(dir.file(1), exhibitionFile());
  EXPECT_EQ(DB_init(), DB_OK);
  EXPECT_EQ(DB_init(), DB_OK);
}

TEST(DBInit, DamagedMandatoryFileIsRefused) {
  DBDir dir;
  dir.writeFixture();
  auto bytes = readFile(dir.file(1));
  bytes.resize(bytes.size() - 10);  // truncated
  writeFile(dir.file(1), bytes);
  EXPECT_EQ(DB_init(), DB_ERROR);
}

TEST_F(DBFileTest, ChunkLookupAndCounts) {
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkRawTeams), kFixtureTeams);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkRawPlayers), kFixturePlayers);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkTeamRecords), 50);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkLeagueHeader), -1);
  EXPECT_EQ(DB_currentFile(), 1);
}

TEST_F(DBFileTest, RawTeamStringsExpand) {
  db::RawTeam t{};
  ASSERT_NE(DB_readRecord(db::kChunkRawTeams, 4, &t), nullptr);
  EXPECT_EQ(t.value1, 0x04);  // low byte kept
  EXPECT_EQ(t.value2, 7);
  EXPECT_STREQ(t.name, "Team number 4");
  EXPECT_STREQ(t.code, "T4");
  EXPECT_STREQ(t.textName, "Team4");
  EXPECT_STREQ(t.arena, "Arena of team 4");
  EXPECT_STREQ(t.location, "Town4");
  // A team whose last string offset is 0 has empty arena strings.
  ASSERT_NE(DB_readRecord(db::kChunkRawTeams, 5, &t), nullptr);
  EXPECT_STREQ(t.name, "Team number 5");
  EXPECT_STREQ(t.arena, "");
  EXPECT_STREQ(t.location, "");
  EXPECT_EQ(DB_readRecord(db::kChunkRawTeams, kFixtureTeams, &t), nullptr);
}

TEST_F(DBFileTest, RawPlayerKeepsCallerBitsAndRedirectsCreated) {
  db::RawPlayer p{};
  p.word0 = 0xFFFFFFFFu;
  p.word1 = 0xFFFFFFFFu;
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, 3, &p), nullptr);
  EXPECT_EQ(p.word0, 0xFC000000u | 3u | (1u << 24));  // bits 26-31 of the caller kept
  EXPECT_EQ(p.word1 & 0x00FFFFFFu, db::kPosGoalie | (5u << 3));
  EXPECT_EQ(p.word1 & 0xFF000000u, 0xFF000000u);
  EXPECT_STREQ(p.firstName, "first3");
  EXPECT_STREQ(p.lastName, "last3");
  // Player number 1205, type 1: created slot 1 of chunk 4 of the current file.
  Block b(DB_readRecord(db::kChunkRawPlayers, 1205, nullptr));
  ASSERT_NE(b, nullptr);
  const auto* c = static_cast<const db::RawPlayer*>(b.get());
  EXPECT_EQ(c->word0, 1205u);
  EXPECT_STREQ(c->firstName, "Made");
  EXPECT_STREQ(c->lastName, "Up");
}

TEST_F(DBFileTest, TeamRecordsFollowTheRoster) {
  db::TeamRecord t = fixtureTeam(3);
  Block b(DB_readTeamRecords(db::kChunkSeasonStats, &t, nullptr));
  ASSERT_NE(b, nullptr);
  const auto* recs = static_cast<const uint8_t*>(b.get());
  EXPECT_EQ(recs[0 * 68 + 4], 6);    // player 6 in slot 0
  EXPECT_EQ(recs[25 * 68 + 4], 7);   // player 7 in slot 25
  EXPECT_EQ(recs[1 * 68 + 4], 0);    // free slot: zero record
  EXPECT_EQ(DB_readTeamRecords(db::kChunkTeamRecords, &t, nullptr), nullptr);
}

// A roster slot whose record cannot be read is zeroed on its own: the other
// players of the team keep their records.
TEST_F(DBFileTest, AnUnreadableRosterSlotIsZeroedAlone) {
  db::TeamRecord t = fixtureTeam(3);  // players 6 (slot 0) and 7 (slot 25)
  t.roster[3] = db::makeRosterWord(5000, db::kPosCentre, 0, 0, 1);  // outside every chunk
  t.roster[4] = db::makeRosterWord(100, db::kPosCentre, 0, 0, 2);   // past file 0's 64 players
  std::vector<db::RawPlayer> raw(db::kRosterSlots);
  std::memset(static_cast<void*>(raw.data()), 0xAB, raw.size() * sizeof(db::RawPlayer));
  ASSERT_EQ(DB_readTeamRecords(db::kChunkRawPlayers, &t, raw.data()), raw.data());
  EXPECT_STREQ(raw[0].firstName, "first6");
  EXPECT_STREQ(raw[25].lastName, "last7");
  const db::RawPlayer zero{};
  for (int slot : {1, 3, 4, 27}) EXPECT_EQ(std::memcmp(&raw[slot], &zero, sizeof zero), 0) << slot;

  Block stats(DB_readTeamRecords(db::kChunkSeasonStats, &t, nullptr));
  ASSERT_NE(stats, nullptr);
  const auto* recs = static_cast<const uint8_t*>(stats.get());
  EXPECT_EQ(recs[0 * 68 + 4], 6);
  EXPECT_EQ(recs[3 * 68 + 4], 0);
  EXPECT_EQ(recs[4 * 68 + 4], 100);  // a season record exists for every player number
  EXPECT_EQ(recs[25 * 68 + 4], 7);
}

TEST_F(DBFileTest, WriteRecordRulesAndCreatedOffsets) {
  db::TeamRecord t = fixtureTeam(9);
  t.word0 |= 0x40000000u;
  EXPECT_EQ(DB_writeRecord(db::kChunkTeamRecords, 9, &t), DB_OK);
  db::TeamRecord back{};
  ASSERT_NE(DB_readRecord(db::kChunkTeamRecords, 9, &back), nullptr);
  EXPECT_EQ(std::memcmp(&t, &back, sizeof(t)), 0);
  EXPECT_EQ(DB_writeRecord(db::kChunkTeamRecords, 50, &t), DB_ERROR);
  for (uint32_t type : {0u, 1u, 11u, 12u, 13u, 18u})
    EXPECT_EQ(DB_writeRecord(type, 0, &t), DB_ERROR) << type;

  // A created player's raw record always carries its slot's name offsets.
  db::RawPlayer p{};
  p.word0 = 1204 + 7;
  p.word1 = db::kPosLeftWing;
  std::memset(p.firstName, 'x', sizeof(p.firstName));  // unterminated
  std::strcpy(p.lastName, "Seven");
  EXPECT_EQ(DB_writeRecord(db::kChunkRawPlayers, 1204 + 7, &p), DB_OK);
  uint32_t size = 0;
  Block chunk(DB_readChunk(db::kChunkCreatedRaw, &size, nullptr));
  ASSERT_NE(chunk, nullptr);
  ASSERT_EQ(size, db::kCreatedRawChunkSize);
  const auto* c = static_cast<const db::CreatedRawChunk*>(chunk.get());
  EXPECT_EQ(c->record[7].firstNameOffset, 1440u + 32 * 7);
  EXPECT_EQ(c->record[7].lastNameOffset, 1456u + 32 * 7);
  EXPECT_EQ(DB_rawPlayerName(chunk.get(), size, 7, 0), std::string(15, 'x'));
  EXPECT_EQ(DB_rawPlayerName(chunk.get(), size, 7, 1), "Seven");
}

TEST_F(DBFileTest, ReadChunkIntoRefusesSmallBuffer) {
  std::vector<uint8_t> small(100);
  uint32_t size = 0;
  EXPECT_EQ(DB_readChunkInto(db::kChunkTeamRecords, &size, nullptr, small.data(), 100), nullptr);
  std::vector<uint8_t> big(9800);
  uint32_t count = 0;
  EXPECT_EQ(DB_readChunkInto(db::kChunkTeamRecords, &size, &count, big.data(), 9800), big.data());
  EXPECT_EQ(size, 9800u);
  EXPECT_EQ(count, 50u);
}

TEST_F(DBFileTest, FindAndNextLeague) {
  const char* name = nullptr;
  int n = 0;
  EXPECT_EQ(DB_nextLeague(&name, &n), DB_NO_EARLIER_FIND);
  const int a = makeLeague("\"A\" Season");
  const int b = makeLeague("\"B\" Season");
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  name = nullptr;
  n = 0;
  ASSERT_EQ(DB_findLeague(&name, &n), DB_OK);  // the lowest used slot from 1
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(name, "exhibition");
  ASSERT_EQ(DB_nextLeague(&name, &n), DB_OK);
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(name, "\"A\" Season");
  ASSERT_EQ(DB_nextLeague(&name, &n), DB_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(DB_nextLeague(&name, &n), DB_NOT_FOUND);
  const char* want = "\"B\" Season";
  n = 0;
  EXPECT_EQ(DB_findLeague(&want, &n), DB_OK);
  EXPECT_EQ(n, 3);
  n = 2;
  EXPECT_EQ(DB_findLeague(&want, &n), DB_NOT_FOUND);  // number and name must agree
  int number = 0;
  EXPECT_STREQ(DB_currentLeagueName(&number), "\"B\" Season");
  EXPECT_EQ(number, 3);
}

TEST_F(DBFileTest, CreateLeagueWritesEveryChunk) {
  const int n = makeLeague();
  const db::DBHeader* h = DB_headerOf(n);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->chunkCount, 13u);
  EXPECT_EQ(h->version, 291);
  const uint32_t types[] = {12, 4, 5, 6, 9, 7, 10, 8, 13, 14, 15, 16, 17};
  const db::DBDirectory* d = DB_directoryOf(n);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(d->entry[i].type, types[i]);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkInjuries), 1294);
  EXPECT_EQ(std::filesystem::file_size(dir.file(n)), h->fileSize);
  expectMemoryMatchesFile(n);

  // Team statistics start a new season: this season moved to last season.
  db::TeamStats ts{};
  ASSERT_NE(DB_readRecord(db::kChunkTeamStats, 4, &ts), nullptr);
  const auto* raw = reinterpret_cast<const uint8_t*>(&ts);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[56], 1);      // old byte 0 (value 1)
  EXPECT_EQ(raw[111], 56);    // old byte 55
  EXPECT_EQ(raw[112], 0);
  EXPECT_EQ(raw[224], 225);   // kept
  EXPECT_EQ(raw[261], 262 % 256);
  EXPECT_EQ(raw[262], 0);
  // Careers copied; season statistics zeroed.
  uint8_t career[344];
  ASSERT_NE(DB_readRecord(db::kChunkCareerStats, 17, career), nullptr);
  EXPECT_EQ(career[20], 17);
  uint8_t season[68];
  ASSERT_NE(DB_readRecord(db::kChunkSeasonStats, 17, season), nullptr);
  EXPECT_EQ(season[4], 0);
  // Created players came along.
  db::RawPlayer p{};
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, 1205, &p), nullptr);
  EXPECT_STREQ(p.firstName, "Made");
}

TEST_F(DBFileTest, PlayoffsOnlyLeagueHasNoSeasonSchedule) {
  int n = 0;
  db::LeagueHeader h = seasonHeader();
  h.flags = 4 | 0x10;
  ASSERT_EQ(DB_createLeague("po", &n, &h), DB_OK);
  ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonSchedule), -1);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkPlayoffSchedule), 105);
}

// Every chunk type of a league round-trips through write and read, in place
// and with a changed size.
TEST_F(DBFileTest, ChunkRoundTripsOfEveryType) {
  makeLeague();
  const uint32_t types[] = {4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17};
  uint32_t seed = 1;
  for (uint32_t type : types) {
    uint32_t size = 0;
    uint32_t count = 0;
    Block old(DB_readChunk(type, &size, &count));
    ASSERT_NE(old, nullptr) << type;
    // Same size: written in place.
    std::vector<uint8_t> data(size);
    for (auto& b : data) b = static_cast<uint8_t>(seed = seed * 1103515245u + 12345u);
    if (type == 4) {
      data.assign(size, 0);
      auto* c = reinterpret_cast<db::CreatedRawChunk*>(data.data());
      c->record[3].word0 = 1207;
      c->record[3].word1 = 1;
      c->record[3].firstNameOffset = 9999;  // replaced by the slot's own offset
      std::strcpy(c->names[3].firstName, "Round");
    }
    ASSERT_EQ(DB_writeChunk(type, data.data(), size, count), DB_OK) << type;
    uint32_t size2 = 0;
    uint32_t count2 = 0;
    Block back(DB_readChunk(type, &size2, &count2));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(size2, size);
    ASSERT_EQ(count2, count);
    if (type == 4) {
      const auto* c = static_cast<const db::CreatedRawChunk*>(back.get());
      EXPECT_EQ(c->record[3].firstNameOffset, 1440u + 96);
      EXPECT_EQ(DB_rawPlayerName(back.get(), size2, 3, 0), "Round");
    } else if (size != 0) {
      EXPECT_EQ(std::memcmp(back.get(), data.data(), size), 0) << type;
    }
  }
  // Changed sizes go through the rewrite.
  for (uint32_t type : {7u, 14u, 16u, 12u}) {
    const uint32_t rs = db::kRecordSize[type];
    const uint32_t count = type == 12 ? 1 : 3;
    std::vector<uint8_t> data(rs * count + (type == 12 ? 0 : rs));  // one spare record's room
    for (auto& b : data) b = static_cast<uint8_t>(seed = seed * 1103515245u + 12345u);
    ASSERT_EQ(DB_writeChunk(type, data.data(), static_cast<uint32_t>(data.size()), count), DB_OK);
    uint32_t size = 0;
    uint32_t cnt = 0;
    Block back(DB_readChunk(type, &size, &cnt));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(size, data.size());
    EXPECT_EQ(cnt, count);
    EXPECT_EQ(std::memcmp(back.get(), data.data(), size), 0);
  }
  expectMemoryMatchesFile(DB_currentFile());
  // The exhibition settings are written to file 1 whatever file is current.
  db::ExhibSettings e{};
  e.homeTeam = 11;
  ASSERT_EQ(DB_writeChunk(db::kChunkExhibSettings, &e, sizeof(e), 1), DB_OK);
  EXPECT_GE(DB_currentFile(), 2);
  db::ExhibSettings back{};
  ASSERT_EQ(DB_readExhibSettings(&back), DB_OK);
  EXPECT_EQ(back.homeTeam, 11);
}

TEST_F(DBFileTest, LongerChunkShiftsLaterChunks) {
  const int n = makeLeague();
  const db::DBDirectory before = *DB_directoryOf(n);
  const uint32_t oldSize = DB_headerOf(n)->fileSize;
  std::vector<uint8_t> raw(before.entry[9].size);  // season schedule, a later chunk
  {
    uint32_t size = 0;
    Block s(DB_readChunk(db::kChunkSeasonSchedule, &size, nullptr));
    std::memcpy(raw.data(), s.get(), size);
  }
  std::vector<db::TeamRecord> teams(51);
  for (int t = 0; t < 51; ++t) teams[t] = fixtureTeam(t % 48);
  ASSERT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 51 * 196, 51), DB_OK);
  expectNoTemporaryFiles();
  const db::DBDirectory& after = *DB_directoryOf(n);
  for (int i = 0; i < 13; ++i) {
    if (i <= 5)
      EXPECT_EQ(after.entry[i].offset, before.entry[i].offset) << i;
    else
      EXPECT_EQ(after.entry[i].offset, before.entry[i].offset + 196) << i;
  }
  EXPECT_EQ(DB_headerOf(n)->fileSize, oldSize + 196);
  EXPECT_EQ(std::filesystem::file_size(dir.file(n)), oldSize + 196);
  const db::DBChunkEntry& last = after.entry[10];  // playoff schedule, the last chunk with data
  EXPECT_EQ(last.offset + last.size, oldSize + 196);
  expectMemoryMatchesFile(n);
  uint32_t size = 0;
  Block s(DB_readChunk(db::kChunkSeasonSchedule, &size, nullptr));
  EXPECT_EQ(std::memcmp(s.get(), raw.data(), size), 0);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkTeamRecords), 51);
}

// Whatever step of a rewrite fails, the league stays readable, the file and
// the in-memory directory agree, and the leftover temporary file is removed
// at the next start-up.
TEST_F(DBFileTest, CrashDuringRewriteNeverLosesTheLeague) {
  std::vector<db::TeamRecord> teams(52);
  for (int t = 0; t < 52; ++t) teams[t] = fixtureTeam(t % 48);
  // Count the file operations of one whole rewrite on a scratch league.
  makeLeague("scratch");
  dbio::failAfter(-1);
  ASSERT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 52 * 196, 52), DB_OK);
  const int total = dbio::operationCount();
  ASSERT_GT(total, 8);
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  const int n = makeLeague();
  // Fail at the start, around the header, in the middle, at the sync and
  // at the rename; the last point is the first that succeeds.
  const int points[] = {0, 1, 2, 3, 4, total / 2, total - 3, total - 2, total - 1, total};
  for (int k : points) {
    dbio::failAfter(k);
    const int r = DB_writeChunk(db::kChunkTeamRecords, teams.data(), 52 * 196, 52);
    dbio::failAfter(-1);
    const bool done = r == DB_OK;
    EXPECT_EQ(done, k == total) << k;
    expectMemoryMatchesFile(n);
    // Simulate a crash at this point: temporary files may be left behind.
    if (!done) {
      writeFile(dir.file(100), {1, 2, 3});
      writeFile(dir.file(n) + ".tmpA1b2C3", {4, 5, 6});
    }
    DB_shutdown();
    dir.mode = 3;
    dir.league = n;
    ASSERT_EQ(DB_init(), DB_OK);
    expectNoTemporaryFiles();
    ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK) << k;
    EXPECT_EQ(DB_chunkRecordCount(db::kChunkTeamRecords), done ? 52 : 50) << k;
    db::TeamRecord t{};
    ASSERT_NE(DB_readRecord(db::kChunkTeamRecords, 3, &t), nullptr);
    EXPECT_EQ(t.roster[0], fixtureTeam(3).roster[0]);
    uint32_t size = 0;
    Block hdr(DB_readChunk(db::kChunkLeagueHeader, &size, nullptr));
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(static_cast<db::LeagueHeader*>(hdr.get())->seed, 777u);
  }
}

// DB_readDirectory frees the buffer it was given on every failure, so that
// a caller forgets its pointer and holds nothing.
TEST_F(DBFileTest, ReadDirectoryFreesTheBufferOnFailure) {
  const int damaged = makeLeague("damaged");
  auto bytes = readFile(dir.file(damaged));
  bytes.resize(bytes.size() - 1);  // the last chunk runs past the end
  writeFile(dir.file(damaged), bytes);
  struct Case {
    const char* what;
    int number;
  };
  const Case cases[] = {{"negative", -1}, {"past the slots", 100}, {"free slot", 50}, {"damaged", damaged}};
  for (const Case& c : cases) {
    void* buffer = DB_allocBlock("DB chunk", sizeof(db::DBDirectory));
    ASSERT_NE(buffer, nullptr);
    const int held = DB_blocksInUse();
    EXPECT_EQ(DB_readDirectory(static_cast<db::DBDirectory*>(buffer), c.number), nullptr) << c.what;
    EXPECT_EQ(DB_blocksInUse(), held - 1) << c.what;
  }
  // Success keeps the buffer, fills it and takes the file's header as it is
  // on disk now.
  auto exhibition = readFile(dir.file(1));
  exhibition[offsetof(db::DBHeader, name)] = 'E';
  writeFile(dir.file(1), exhibition);
  Block ok(DB_allocBlock("DB chunk", sizeof(db::DBDirectory)));
  const int held = DB_blocksInUse();
  EXPECT_EQ(DB_readDirectory(static_cast<db::DBDirectory*>(ok.get()), 1), ok.get());
  EXPECT_EQ(DB_blocksInUse(), held);
  EXPECT_EQ(std::memcmp(ok.get(), DB_directoryOf(1), sizeof(db::DBDirectory)), 0);
  EXPECT_STREQ(DB_headerOf(1)->name, "Exhibition");
}

// The older way of rewriting a league deletes the league file and then
// renames the whole new image, file 100, to its name. Stopped between the
// two, file 100 is the only copy of the league and comes back under the
// number its header names.
TEST_F(DBFileTest, InterruptedOldStyleRewriteIsPutBack) {
  const int n = makeLeague("\"Kept\" Season");
  DB_shutdown();
  for (int file : {n, 1}) {
    const auto image = readFile(dir.file(file));
    std::filesystem::rename(dir.file(file), dir.file(100));
    ASSERT_EQ(DB_init(), DB_OK) << file;
    EXPECT_EQ(readFile(dir.file(file)), image) << file;
    EXPECT_FALSE(std::filesystem::exists(dir.file(100))) << file;
    const char* name = nullptr;
    int found = file;
    ASSERT_EQ(DB_findLeague(&name, &found), DB_OK) << file;
    EXPECT_STREQ(name, file == 1 ? "exhibition" : "\"Kept\" Season");
    DB_shutdown();
  }
}

// With its league file in place, file 100 is a leftover: it goes and the
// league file stays as it was.
TEST_F(DBFileTest, LeftoverOldStyleTemporaryFileIsRemoved) {
  const int n = makeLeague("\"Kept\" Season");
  DB_shutdown();
  const auto image = readFile(dir.file(n));
  auto stale = image;
  stale[offsetof(db::DBHeader, name)] ^= 0x20;  // another name, the same number
  writeFile(dir.file(100), stale);
  ASSERT_EQ(DB_init(), DB_OK);
  EXPECT_FALSE(std::filesystem::exists(dir.file(100)));
  EXPECT_EQ(readFile(dir.file(n)), image);
}

// A disk that fills up during a rewrite: the league file and the directory in
// memory stay as they were, and the temporary file is gone.
TEST_F(DBFileTest, DiskFullDuringRewrite) {
  const int n = makeLeague();
  const auto before = readFile(dir.file(n));
  std::vector<db::TeamRecord> teams(53);
  for (int t = 0; t < 53; ++t) teams[t] = fixtureTeam(t % 48);
  for (int64_t bytes : {int64_t(0), int64_t(100), int64_t(20000), int64_t(before.size())}) {
    plat::files_fail_writes_after(bytes);
    EXPECT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 53 * 196, 53), DB_ERROR) << bytes;
    plat::files_fail_writes_after(-1);
    EXPECT_EQ(readFile(dir.file(n)), before);
    expectMemoryMatchesFile(n);
    expectNoTemporaryFiles();
  }
  EXPECT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 53 * 196, 53), DB_OK);
}

TEST_F(DBFileTest, GameRecordsExtendWithZeroRecords) {
  makeLeague();
  db::SGD g{};
  g.present = 1;
  g.homeTeam = 4;
  ASSERT_EQ(DB_writeGameRecord(0, &g, 5), DB_OK);
  uint32_t size = 0;
  uint32_t count = 0;
  Block c(DB_readChunk(db::kChunkSeasonGames, &size, &count));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(size, 6u * 608);
  const auto* recs = static_cast<const db::SGD*>(c.get());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(recs[i].present, 0) << i;
  EXPECT_EQ(recs[5].homeTeam, 4);
  // An index inside the chunk is written in place.
  g.homeTeam = 9;
  ASSERT_EQ(DB_writeGameRecord(0, &g, 2), DB_OK);
  db::SGD back{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, 2, &back), nullptr);
  EXPECT_EQ(back.homeTeam, 9);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonGames), 6);
  expectMemoryMatchesFile(DB_currentFile());
}

TEST_F(DBFileTest, GameRecordOutsideTheScheduleIsRefused) {
  const int n = makeLeague();
  const uint32_t size = DB_headerOf(n)->fileSize;
  db::SGD g{};
  EXPECT_EQ(DB_writeGameRecord(0, &g, 1066), DB_ERROR);
  EXPECT_EQ(DB_writeGameRecord(1, &g, 105), DB_ERROR);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 0xFFFFFFFFu), DB_ERROR);
  EXPECT_EQ(DB_headerOf(n)->fileSize, size);
  // Not a league: refused.
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 0), DB_ERROR);
}

TEST_F(DBFileTest, PlayoffRecordsMoveChunk17ToTheEnd) {
  const int n = makeLeague();
  db::SGD g{};
  g.present = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    g.day = static_cast<uint16_t>(100 + i);
    ASSERT_EQ(DB_writeGameRecord(0, &g, i), DB_OK);
  }
  g.day = 500;
  ASSERT_EQ(DB_writeGameRecord(1, &g, 1), DB_OK);
  const db::DBDirectory& d = *DB_directoryOf(n);
  const db::DBChunkEntry& po = d.entry[12];
  const db::DBChunkEntry& se = d.entry[11];
  EXPECT_EQ(po.type, 17u);
  EXPECT_EQ(po.count, 2u);
  EXPECT_EQ(po.offset, se.offset + se.size);
  EXPECT_EQ(po.offset + po.size, DB_headerOf(n)->fileSize);
  expectMemoryMatchesFile(n);

  // Growing chunk 16 now that chunk 17 holds records rewrites the file
  // instead of writing over chunk 17.
  g.day = 103;
  ASSERT_EQ(DB_writeGameRecord(0, &g, 3), DB_OK);
  expectNoTemporaryFiles();
  db::SGD back{};
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, i, &back), nullptr);
    EXPECT_EQ(back.day, 100 + i);
  }
  ASSERT_NE(DB_readRecord(db::kChunkPlayoffGames, 1, &back), nullptr);
  EXPECT_EQ(back.day, 500);
  ASSERT_NE(DB_readRecord(db::kChunkPlayoffGames, 0, &back), nullptr);
  EXPECT_EQ(back.present, 0);
  expectMemoryMatchesFile(n);
  // And the file still passes the start-up checks.
  DB_shutdown();
  ASSERT_EQ(DB_init(), DB_OK);
  ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonGames), 4);
}

TEST_F(DBFileTest, CreateFileWhenEverySlotIsUsed) {
  for (int i = 2; i < 100; ++i) {
    int n = 0;
    ASSERT_EQ(DB_createFile(("L" + std::to_string(i)).c_str(), &n), DB_OK);
    ASSERT_EQ(n, i);
  }
  int n = 0;
  db::LeagueHeader h = seasonHeader();
  EXPECT_EQ(DB_createLeague("full", &n, &h), DB_NO_FREE_SLOT);
  expectNoTemporaryFiles();
}

TEST_F(DBFileTest, DeleteCurrentLeagueFallsBackToExhibition) {
  const int n = makeLeague();
  EXPECT_EQ(DB_deleteFile(nullptr, 1), DB_NOT_FOUND);
  EXPECT_EQ(DB_deleteFile(nullptr, 0), DB_NOT_FOUND);  // number 0 finds file 1, never deleted
  EXPECT_EQ(DB_deleteFile(nullptr, n), DB_OK);
  EXPECT_EQ(DB_currentFile(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file(n)));
  EXPECT_EQ(DB_headerOf(n), nullptr);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkTeamRecords), 50);
}

TEST_F(DBFileTest, ModeFallsBackWhenTheSavedLeagueIsMissing) {
  DB_shutdown();
  dir.mode = 3;
  dir.league = 7;
  ASSERT_EQ(DB_init(), DB_OK);
  EXPECT_EQ(dir.mode, 0);
}

// Hostile files: each damaged league is skipped at start-up while the rest of
// the database stays usable.
TEST_F(DBFileTest, DamagedLeaguesAreSkipped) {
  const int n = makeLeague();
  const auto good = readFile(dir.file(n));
  DB_shutdown();
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"chunk count", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 8, 17); }},
      {"file size", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 0, uint32_t(f.size() + 1)); }},
      {"truncated", [](std::vector<uint8_t>& f) { f.pop_back(); }},
      {"offset", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 48 + 16, 0xFFFFFF00u); }},
      {"size", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 48, 0x7FFFFFFFu); }},
      {"record size", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 48 + 32 * 5 + 12, 200u); }},
      {"count", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 48 + 32 * 5 + 8, 0x40000000u); }},
      {"type", [](std::vector<uint8_t>& f) { put<uint32_t>(f, 48 + 32 * 3 + 4, 99u); }},
      {"overlap", [](std::vector<uint8_t>& f) {
         uint32_t off = 0;
         std::memcpy(&off, f.data() + 48 + 32 * 2 + 16, 4);
         put<uint32_t>(f, 48 + 32 * 3 + 16, off);
       }},
      {"short", [](std::vector<uint8_t>& f) { f.resize(100); }},
  };
  for (const Case& c : cases) {
    auto bad = good;
    c.damage(bad);
    writeFile(dir.file(n), bad);
    writeFile(dir.file(n + 1), good);  // an intact league beside it
    ASSERT_EQ(DB_init(), DB_OK) << c.what;
    EXPECT_EQ(DB_setCurrentFile(nullptr, n), DB_NOT_FOUND) << c.what;
    EXPECT_EQ(DB_setCurrentFile(nullptr, n + 1), DB_OK) << c.what;
    EXPECT_EQ(DB_chunkRecordCount(db::kChunkLeagueHeader), 1) << c.what;
    // The damaged file is not reused for a new league.
    int created = 0;
    ASSERT_EQ(DB_createFile("new", &created), DB_OK);
    EXPECT_NE(created, n);
    EXPECT_EQ(readFile(dir.file(n)), bad) << c.what;
    EXPECT_EQ(DB_deleteFile(nullptr, created), DB_OK);
    DB_shutdown();
  }
}

TEST_F(DBFileTest, BadStringOffsetIsRefused) {
  DB_shutdown();
  auto f = readFile(dir.file(0));
  // Raw team 2's name offset beyond its chunk.
  db::DBDirectory d{};
  std::memcpy(&d, f.data() + 48, sizeof(d));
  put<uint32_t>(f, d.entry[0].offset + 2 * 24 + 4, d.entry[0].size + 5);
  // Raw player 1's last name at the very end of its chunk, unterminated.
  put<uint32_t>(f, d.entry[1].offset + 1 * 16 + 12, d.entry[1].size - 1);
  f[d.entry[1].offset + d.entry[1].size - 1] = 'Q';
  writeFile(dir.file(0), f);
  ASSERT_EQ(DB_init(), DB_OK);
  db::RawTeam t{};
  EXPECT_EQ(DB_readRecord(db::kChunkRawTeams, 2, &t), nullptr);
  EXPECT_NE(DB_readRecord(db::kChunkRawTeams, 3, &t), nullptr);
  db::RawPlayer p{};
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, 1, &p), nullptr);
  EXPECT_STREQ(p.lastName, "Q");
  uint32_t size = 0;
  Block chunk(DB_readChunk(db::kChunkRawTeams, &size, nullptr));
  EXPECT_EQ(DB_rawTeamString(chunk.get(), size, 2, 0), "");
  EXPECT_EQ(DB_rawTeamString(chunk.get(), size, 3, 1), "T3");
  EXPECT_EQ(DB_rawTeamString(chunk.get(), size, 1000, 1), "");
}

TEST_F(DBFileTest, FailedAppendLeavesHeaderAndFileInStep) {
  int n = 0;
  ASSERT_EQ(DB_createFile("x", &n), DB_OK);
  std::vector<uint8_t> data(6732, 1);
  dbio::failAfter(2);
  EXPECT_EQ(DB_appendChunk(n, db::kChunkLeagueHeader, data.data(), 1, 6732, 6732), DB_ERROR);
  dbio::failAfter(-1);
  // The stored header may lag behind written data, never run ahead of it.
  DB_shutdown();
  ASSERT_EQ(DB_init(), DB_OK);
  ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkLeagueHeader), -1);
  EXPECT_EQ(DB_appendChunk(n, db::kChunkLeagueHeader, data.data(), 1, 6732, 6732), DB_OK);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkLeagueHeader), 1);
  EXPECT_EQ(DB_appendChunk(1, db::kChunkLeagueHeader, data.data(), 1, 6732, 6732), DB_ERROR);
}

// A group's writes reach the file together when it ends, or not at all.
TEST_F(DBFileTest, AWriteGroupStoresEverythingOrNothing) {
  const int n = makeLeague();
  std::vector<db::TeamRecord> teams(50);
  for (int t = 0; t < 50; ++t) teams[t] = fixtureTeam((t + 5) % 48);
  db::SGD g{};
  g.present = 1;
  g.day = 77;
  const auto before = readFile(dir.file(n));

  // Abandoned: nothing changes on disk or in memory.
  ASSERT_EQ(DB_beginWrites(), DB_OK);
  EXPECT_TRUE(DB_inWriteGroup());
  EXPECT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 50 * 196, 50), DB_OK);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 4), DB_OK);
  EXPECT_EQ(readFile(dir.file(n)), before) << "nothing is written before the group ends";
  EXPECT_EQ(DB_endWrites(false), DB_ERROR);
  EXPECT_FALSE(DB_inWriteGroup());
  EXPECT_EQ(readFile(dir.file(n)), before);
  expectMemoryMatchesFile(n);

  // A write of the group that fails (here: its file cannot be read) fails
  // the whole group, even when the caller would commit.
  ASSERT_EQ(DB_beginWrites(), DB_OK);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 4), DB_OK);
  ASSERT_EQ(DB_beginWrites(), DB_OK);  // nested: the outer end decides
  dbio::failAfter(0);
  EXPECT_EQ(DB_writeExhibSettings(db::ExhibSettings{}), DB_ERROR);
  dbio::failAfter(-1);
  EXPECT_EQ(DB_endWrites(true), DB_ERROR);
  EXPECT_EQ(DB_endWrites(true), DB_ERROR);
  EXPECT_EQ(readFile(dir.file(n)), before);

  // Committed: both writes are there, in one file written once.
  ASSERT_EQ(DB_beginWrites(), DB_OK);
  EXPECT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams.data(), 50 * 196, 50), DB_OK);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 4), DB_OK);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 1), DB_OK) << "a record inside the grown chunk of the group";
  EXPECT_EQ(DB_endWrites(true), DB_OK);
  expectMemoryMatchesFile(n);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonGames), 5);
  db::SGD back{};
  for (uint32_t i : {1u, 4u}) {
    ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, i, &back), nullptr);
    EXPECT_EQ(back.day, 77) << i;
  }
  ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, 2, &back), nullptr);
  EXPECT_EQ(back.present, 0);
  db::TeamRecord t{};
  ASSERT_NE(DB_readRecord(db::kChunkTeamRecords, 0, &t), nullptr);
  EXPECT_EQ(t.word0, fixtureTeam(5).word0);
  EXPECT_EQ(DB_endWrites(true), DB_ERROR) << "no group is open";
  expectNoTemporaryFiles();
}

// When the directory cannot be synced after the rename, the write is
// reported as failed, and the database's header and directory follow what
// is on disk (the new file).
TEST_F(DBFileTest, AFailedDirectorySyncIsReported) {
  const int n = makeLeague();
  db::SGD g{};
  g.day = 9;
  plat::files_fail_directory_sync(true);
  EXPECT_EQ(DB_writeGameRecord(0, &g, 2), DB_ERROR);
  plat::files_fail_directory_sync(false);
  expectMemoryMatchesFile(n);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonGames), 3);
}

// A league whose file cannot be written leaves no file and no slot behind.
TEST_F(DBFileTest, ANewLeagueAppearsWholeOrNotAtAll) {
  int n = -1;
  db::LeagueHeader h = seasonHeader();
  plat::files_fail_writes_after(100000);
  EXPECT_EQ(DB_createLeague("Never", &n, &h), DB_ERROR);
  plat::files_fail_writes_after(-1);
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file(2)));
  expectNoTemporaryFiles();
  const char* name = nullptr;
  int found = 0;
  EXPECT_EQ(DB_findLeague(&name, &found), DB_OK);
  EXPECT_EQ(found, 1) << "only the exhibition file";
  EXPECT_EQ(makeLeague("Second try"), 2);
}

}  // namespace
