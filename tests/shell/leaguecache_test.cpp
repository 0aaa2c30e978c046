/*
 * Exercises the league caches against small generated database files: loading and saving, creating
 * and removing players, resetting rosters, and the update after a game. Most tests make a league
 * current, change g_dbCaches or call one DB_ function, and then compare the caches with records
 * read back through DB_readRecord or with the raw file bytes. Cache and file are separate copies,
 * so a change made in one proves nothing about the other until a save, a load or a writing call
 * has run. The caches, the current file and the lineup operations are global, so tests that
 * install operations put an empty set back at their end.
 */
#include "shell/leaguecache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "match/gamestats.h"
#include "match/lineup.h"
#include "shell/dbio.h"
#include "shell/leaguefixture.h"

using namespace leaguetest;

namespace {

// Builds a raw player as a caller would hand it to DB_addCreatedPlayer. The low twelve bits of
// word0 are a placeholder number, and the position sits in the low three bits of word1. The names
// are copied without a length check, so they must fit the record's name arrays.
db::RawPlayer newPlayer(const char* first, const char* last, uint32_t position) {
  db::RawPlayer r{};
  r.word0 = 0xFFFu | (1u << 24);  // the number is replaced
  r.word1 = position | (9u << 3);
  std::strcpy(r.firstName, first);
  std::strcpy(r.lastName, last);
  return r;
}

// Reads a pool from the current file, not from the cache. Pools live in the same chunk as the
// teams, so the chunk id is the one for team records. A failed read marks the test as failed but
// still returns a record, because EXPECT does not stop the function.
db::PoolRecord storedPool(int t) {
  db::PoolRecord r{};
  EXPECT_NE(DB_readRecord(db::kChunkTeamRecords, static_cast<uint32_t>(t), &r), nullptr);
  return r;
}

// The team counterpart of storedPool: same chunk and index, with the record taken as a roster and
// lines.
db::TeamRecord storedTeam(int t) {
  db::TeamRecord r{};
  EXPECT_NE(DB_readRecord(db::kChunkTeamRecords, static_cast<uint32_t>(t), &r), nullptr);
  return r;
}

// Samples each cache at entries from different sources: player 33 comes from the static file, 1207
// is created slot 3 (1204 + 3), and 1208 is the first unused created slot, so its position is 0.
// Attribute record 500 belongs to neither group and has to be zero.
TEST_F(LeagueTest, LoadFillsEveryCacheAndASecondLoadReadsNothing) {
  const int n = makeLeague();
  EXPECT_EQ(DB_loadedLeagueFile(), n);
  ASSERT_NE(g_dbCaches.header, nullptr);
  EXPECT_EQ(g_dbCaches.header->teams, kFullTeams);
  ASSERT_NE(g_dbCaches.teams, nullptr);
  EXPECT_EQ(g_dbCaches.teams[1].roster[3], fullTeam(1).roster[3]);
  ASSERT_NE(g_dbCaches.rawTeams, nullptr);
  EXPECT_STREQ(g_dbCaches.rawTeams[7].name, "Team 7");
  ASSERT_NE(g_dbCaches.aiRecs, nullptr);
  EXPECT_EQ(g_dbCaches.aiRecs[57].word[2], aiOf(57).word[2]);
  EXPECT_EQ(g_dbCaches.aiRecs[500].word[0], 0u);
  EXPECT_EQ(g_dbCaches.aiRecs[1205].word[1], aiOf(1205).word[1]);
  ASSERT_NE(g_dbCaches.injuries, nullptr);
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  ASSERT_NE(raw, nullptr);
  EXPECT_STREQ(raw[33].lastName, "Last33");
  EXPECT_STREQ(raw[1207].firstName, "Made3");
  EXPECT_EQ(db::rawPosition(raw[1208].word1), 0u);
  uint32_t count = 0;
  EXPECT_NE(DB_cachedSchedule(0, &count), nullptr);
  EXPECT_EQ(count, static_cast<uint32_t>(db::kSeasonSchedule));
  EXPECT_NE(DB_cachedSchedule(1, &count), nullptr);
  EXPECT_EQ(count, static_cast<uint32_t>(db::kPlayoffSchedule));

  // makeLeague has already done file operations, so the counter is set up again here; the zero
  // below then speaks for the second load alone.
  dbio::failAfter(-1);
  EXPECT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(dbio::operationCount(), 0);
}

TEST_F(LeagueTest, SaveWritesTheCachesBack) {
  makeLeague();
  // The fixture's roster words have status 0, so setting bit 17 makes rosterStatus read back 2.
  g_dbCaches.teams[2].roster[4] |= 2u << 16;
  g_dbCaches.header->round = 3;
  g_dbCaches.injuries->listOf[40] = 7;
  uint32_t count = 0;
  DB_cachedSchedule(0, &count)[5].homeGoals = 4;
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  // The caches must be dropped before loading again. With them still present DB_loadLeague would
  // read nothing, and the checks below would see the edited memory instead of the file.
  DB_freeLeague();
  EXPECT_EQ(g_dbCaches.teams, nullptr);
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[2].roster[4]), 2u);
  EXPECT_EQ(g_dbCaches.header->round, 3);
  EXPECT_EQ(g_dbCaches.injuries->listOf[40], 7);
  EXPECT_EQ(DB_cachedSchedule(0, &count)[5].homeGoals, 4);
}

// Two players are added, first to pool '1' and then to pool '0', to show that the created slot and
// the pool entry are chosen independently: the slots go up from 1208 to 1209, while each pool is
// searched from its own start.
TEST_F(LeagueTest, CreatedPlayerTakesTheFirstFreeSlotAndNumber) {
  makeLeague();
  // Leave a hole in the pool: the player goes to its first free entry.
  auto* pool = reinterpret_cast<db::PoolRecord*>(&g_dbCaches.teams[db::kPoolZero]);
  pool->entry[0] = db::makeRosterWord(5, 1, 0, 1, 1) | 0x70000000u;
  // An entry counts as free when its low 28 bits are zero, even if bits 28-31 are set. Entry 0
  // above is taken, so this is the first free one in pool '0'.
  pool->entry[1] = 0x30000000u;  // free, with kept high bits
  // Leaves old statistics under number 1208, so that the zero goals read back later show that
  // creating a player also clears the season record of the slot.
  db::SeasonStats dirty{};
  dirty.skater.season.goals = 9;
  ASSERT_EQ(DB_writeRecord(db::kChunkSeasonStats, 1208, &dirty), DB_OK);

  db::RawPlayer r = newPlayer("Anna", "Bee", db::kPosDefence);
  const db::AIRec ai{{0x12345678u, 0x9ABCDEF0u, 0x0F0F0F0Fu}};
  db::PlayerRecord pr{};
  std::strcpy(pr.homeTown, "Somewhere");
  ASSERT_EQ(DB_addCreatedPlayer(&r, &ai, &pr, '1', 23), DB_OK);

  // The caller's record is updated too: the placeholder 0xFFF has become 1208, which is 1204 plus
  // created slot 4, the first one after the four used by the fixture.
  EXPECT_EQ(db::rawPlayerNumber(r.word0), 1208u);
  // Stored records of created slot 4 (player number 1208).
  db::RawPlayer stored{};
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, 1208, &stored), nullptr);
  EXPECT_EQ(db::rawPlayerNumber(stored.word0), 1208u);
  // Bit 25 of word0 records the pool: set for pool '1' here, clear for the pool '0' player at the
  // end of this test. DB_resetRosters relies on it to sort created players back into their pools.
  EXPECT_TRUE(stored.word0 & (1u << 25));
  EXPECT_EQ(db::rawPosition(stored.word1), db::kPosDefence);
  EXPECT_STREQ(stored.lastName, "Bee");
  db::AIRec storedAI{};
  ASSERT_NE(DB_readRecord(db::kChunkAIRecs, 1208, &storedAI), nullptr);
  EXPECT_EQ(std::memcmp(&storedAI, &ai, sizeof(ai)), 0);
  db::PlayerRecord storedPR{};
  ASSERT_NE(DB_readRecord(db::kChunkPlayerRecs, 1208, &storedPR), nullptr);
  EXPECT_STREQ(storedPR.homeTown, "Somewhere");
  db::SeasonStats season{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonStats, 1208, &season), nullptr);
  EXPECT_EQ(season.skater.season.goals, 0);
  // Caches.
  EXPECT_STREQ(DB_cachedRawPlayers()[1208].firstName, "Anna");
  EXPECT_EQ(g_dbCaches.aiRecs[1208].word[0], 0x12345678u);
  // Pool '1' entry 0 (pool '1' was empty).
  const db::PoolRecord stPool = storedPool(db::kPoolOne);
  const uint32_t w = stPool.entry[0];
  EXPECT_EQ(db::rosterPlayer(w), 1208u);
  EXPECT_EQ(db::rosterPosition(w), db::kPosDefence);
  EXPECT_EQ(db::rosterStatus(w), 0u);
  EXPECT_TRUE(w & (1u << 20));
  EXPECT_EQ(db::rosterNumber(w), 23u);

  // The next one into pool '0' fills its free entry 1 and keeps bits 28-31.
  db::RawPlayer r2 = newPlayer("Cy", "Dee", db::kPosCentre);
  ASSERT_EQ(DB_addCreatedPlayer(&r2, &ai, &pr, '0', 4), DB_OK);
  EXPECT_EQ(db::rawPlayerNumber(r2.word0), 1209u);
  EXPECT_EQ(pool->entry[1] & 0xF0000000u, 0x30000000u);
  EXPECT_EQ(db::rosterPlayer(pool->entry[1]), 1209u);
  EXPECT_FALSE(DB_cachedRawPlayers()[1209].word0 & (1u << 25));
}

TEST_F(LeagueTest, FullPoolRefusesAndWritesNothing) {
  const int n = makeLeague();
  auto* pool = reinterpret_cast<db::PoolRecord*>(&g_dbCaches.teams[db::kPoolZero]);
  // Entry 0 holds player number 0 and still has to count as taken, so a zero player number alone
  // does not make an entry free. The pool is filled in the cache only, which means the refusal
  // must come from the cached pool.
  for (int e = 0; e < db::kPoolSlots; ++e) pool->entry[e] = db::makeRosterWord(e, 2, 0, 1, e + 1);
  const db::TeamRecord before = g_dbCaches.teams[db::kPoolZero];
  const auto file = dbtest::readFile(dir.file(n));
  db::RawPlayer r = newPlayer("No", "Room", db::kPosCentre);
  const db::AIRec ai{};
  const db::PlayerRecord pr{};
  dbio::failAfter(-1);
  EXPECT_EQ(DB_addCreatedPlayer(&r, &ai, &pr, '0', 1), DB_NO_FREE_SLOT);
  EXPECT_EQ(dbtest::readFile(dir.file(n)), file);
  EXPECT_EQ(std::memcmp(&before, &g_dbCaches.teams[db::kPoolZero], sizeof(before)), 0);
  // The created slot was available, so a check of the pool made too late would have left this
  // player in it.
  EXPECT_EQ(db::rawPosition(DB_cachedRawPlayers()[1208].word1), 0u);
}

// The database's shut-down frees the league caches itself: nothing of a
// loaded league outlives it, and a later start-up begins with no caches.
TEST_F(LeagueTest, ShutdownFreesTheCaches) {
  // The fixture has already started the database. Shutting it down first gives a block count with
  // nothing loaded, which the count after the second shutdown must equal.
  DB_shutdown();
  const int idle = DB_blocksInUse();
  ASSERT_EQ(DB_init(), DB_OK);
  makeLeague();
  ASSERT_NE(DB_cachedRawPlayers(), nullptr);
  DB_shutdown();
  EXPECT_EQ(DB_blocksInUse(), idle);
  EXPECT_EQ(DB_loadedLeagueFile(), -1);
  EXPECT_EQ(DB_cachedRawPlayers(), nullptr);
  EXPECT_EQ(DB_cachedSchedule(0, nullptr), nullptr);
  EXPECT_EQ(g_dbCaches.header, nullptr);
  EXPECT_EQ(g_dbCaches.teams, nullptr);
  EXPECT_EQ(g_dbCaches.rawTeams, nullptr);
  EXPECT_EQ(g_dbCaches.aiRecs, nullptr);
  EXPECT_EQ(g_dbCaches.injuries, nullptr);
  ASSERT_EQ(DB_init(), DB_OK);
  EXPECT_EQ(DB_loadedLeagueFile(), -1);
}

TEST_F(LeagueTest, FullCreatedTableRefusesAndWritesNothing) {
  // All 90 created slots are in use, numbers 1204 to 1293. The database was started on the file
  // with four players, so it is restarted to work from this one.
  dbtest::writeFile(dir.file(1), exhibitionFile(90));
  DB_shutdown();
  ASSERT_EQ(DB_init(), DB_OK);
  const auto file = dbtest::readFile(dir.file(1));
  db::RawPlayer r = newPlayer("No", "Slot", db::kPosCentre);
  const db::AIRec ai{};
  const db::PlayerRecord pr{};
  // Without caches the pool and the created players are read from the file.
  EXPECT_EQ(DB_addCreatedPlayer(&r, &ai, &pr, '0', 1), DB_ERROR);
  // A full created table gives DB_ERROR, while a full pool gives DB_NO_FREE_SLOT; in both cases
  // the file stays byte for byte the same.
  EXPECT_EQ(dbtest::readFile(dir.file(1)), file);
  EXPECT_EQ(DB_addCreatedPlayer(&r, &ai, &pr, 'x', 1), DB_ERROR);
}

TEST_F(LeagueTest, RemoveCreatedPlayerClearsPoolEntryAndSlot) {
  makeLeague();
  db::RawPlayer r = newPlayer("Gone", "Soon", db::kPosLeftWing);
  const db::AIRec ai{};
  const db::PlayerRecord pr{};
  ASSERT_EQ(DB_addCreatedPlayer(&r, &ai, &pr, '0', 7), DB_OK);
  auto* pool = reinterpret_cast<db::PoolRecord*>(&g_dbCaches.teams[db::kPoolZero]);
  // Sets high bits in the cached entry only. Removal has to clear the low 28 bits and keep these,
  // and since the stored entry is expected to show them too, the cached word is what gets written.
  pool->entry[0] |= 0x50000000u;
  EXPECT_EQ(DB_removeCreatedPlayer(1208, '0'), DB_OK);
  EXPECT_EQ(pool->entry[0], 0x50000000u);
  EXPECT_EQ(db::rawPosition(DB_cachedRawPlayers()[1208].word1), 0u);
  db::RawPlayer stored{};
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, 1208, &stored), nullptr);
  EXPECT_EQ(db::rawPosition(stored.word1), 0u);
  // A removed slot keeps its player number; position 0 is what marks it as free, and the names are
  // emptied.
  EXPECT_EQ(db::rawPlayerNumber(stored.word0), 1208u);
  EXPECT_EQ(stored.firstName[0], '\0');
  const db::PoolRecord stPool = storedPool(db::kPoolZero);
  EXPECT_EQ(stPool.entry[0], 0x50000000u);
  // The freed slot is the next one used.
  db::RawPlayer again = newPlayer("Back", "Again", db::kPosCentre);
  ASSERT_EQ(DB_addCreatedPlayer(&again, &ai, &pr, '0', 8), DB_OK);
  EXPECT_EQ(db::rawPlayerNumber(again.word0), 1208u);

  // The numbers just outside the created range: 1204 is the first created player and 1293 the
  // last.
  EXPECT_EQ(DB_removeCreatedPlayer(1203, '0'), DB_ERROR);
  EXPECT_EQ(DB_removeCreatedPlayer(1294, '0'), DB_ERROR);
}

// Teams 46 and 47 are built by the league and do not come from the CD, so edits to them must
// survive the reset, while the emptied roster slot of team 1 is filled again.
TEST_F(LeagueTest, ResetRostersRestoresTheCDTeamsAndRebuildsPools) {
  makeLeague();
  g_dbCaches.teams[1].roster[0] = 0;
  g_dbCaches.teams[46].roster[0] = 0x1234u;
  g_dbCaches.teams[47].word0 = 47 | 0xBEEF00u;
  ASSERT_EQ(DB_resetRosters(), DB_OK);
  EXPECT_EQ(g_dbCaches.teams[1].roster[0], fullTeam(1).roster[0]);
  EXPECT_EQ(g_dbCaches.teams[46].roster[0], 0x1234u);
  EXPECT_EQ(g_dbCaches.teams[47].word0, 47 | 0xBEEF00u);
  // Created slots 0, 1, 3 go to pool '0' numbered 1..3; slot 2 to pool '1'.
  const auto& p0 = *reinterpret_cast<const db::PoolRecord*>(&g_dbCaches.teams[db::kPoolZero]);
  const auto& p1 = *reinterpret_cast<const db::PoolRecord*>(&g_dbCaches.teams[db::kPoolOne]);
  // Numbers 1204, 1205 and 1207 are created slots 0, 1 and 3, whose positions are slot % 4 + 1,
  // giving 1, 2 and 4. Slot 2 is missing because its bit 25 sends it to pool '1', where the
  // numbering starts at 1 again.
  const uint32_t expect0[3] = {1204, 1205, 1207};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(db::rosterPlayer(p0.entry[i]), expect0[i]);
    EXPECT_EQ(db::rosterNumber(p0.entry[i]), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(db::rosterPosition(p0.entry[i]), static_cast<uint32_t>(expect0[i] - 1204) % 4 + 1);
    EXPECT_TRUE(p0.entry[i] & (1u << 20));
  }
  // Entries after the last created player must be empty, so the pool is rebuilt from nothing and
  // not merely overwritten at the front.
  EXPECT_EQ(p0.entry[3], 0u);
  EXPECT_EQ(db::rosterPlayer(p1.entry[0]), 1206u);
  EXPECT_EQ(db::rosterNumber(p1.entry[0]), 1u);
  // Written to the league file, and the module is back on the game directory.
  const db::TeamRecord stored = storedTeam(1);
  EXPECT_EQ(stored.roster[0], fullTeam(1).roster[0]);
  EXPECT_EQ(storedTeam(46).roster[0], 0x1234u);
  // Files 0 and 1 are the static and exhibition files, so a created league has number 2 or higher.
  EXPECT_GE(DB_currentFile(), 2);
  EXPECT_NE(DB_headerOf(DB_currentFile()), nullptr);
}

TEST_F(LeagueTest, ResetRostersFailsWithoutTheCDFile) {
  makeLeague();
  std::filesystem::remove(cdFile(dir, 1));
  // Damages the cached roster so that a partial reset would be visible: after the failure the slot
  // must still be 0, and the current file must be the league again.
  g_dbCaches.teams[1].roster[0] = 0;
  EXPECT_EQ(DB_resetRosters(), DB_ERROR);
  EXPECT_EQ(g_dbCaches.teams[1].roster[0], 0u);
  EXPECT_GE(DB_currentFile(), 2);
}

TEST_F(LeagueTest, OriginalLeagueComesFromTheCD) {
  // The game directory's exhibition teams differ from the CD's.
  db::TeamRecord changed = fullTeam(2);
  // Clears one roster slot in the game directory's file only. The CD copy still has player 61
  // there (28 * 2 + 5), so the slot tells which of the two files was read.
  changed.roster[5] = 0;
  ASSERT_EQ(DB_writeRecord(db::kChunkTeamRecords, 2, &changed), DB_OK);
  ASSERT_EQ(DB_loadOriginalLeague(), DB_OK);
  ASSERT_NE(g_dbCaches.teams, nullptr);
  EXPECT_EQ(g_dbCaches.teams[2].roster[5], fullTeam(2).roster[5]);
  const auto& p1 = *reinterpret_cast<const db::PoolRecord*>(&g_dbCaches.teams[db::kPoolOne]);
  EXPECT_EQ(db::rosterPlayer(p1.entry[0]), 1206u);
  EXPECT_EQ(DB_currentFile(), 1);
  // Nothing was written, and a load of the current file reads it afresh.
  EXPECT_EQ(storedTeam(2).roster[5], 0u);
  // File 1 is current and caches exist, yet this load must not be skipped as a repeated one: the
  // caches came from the CD, and the cleared slot has to appear.
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(g_dbCaches.teams[2].roster[5], 0u);
}

// ---------------------------------------------------------------------------
// Post-game update.

db::DressedPlayer dressed(uint32_t player, uint32_t position) {
  // The rest of the record stays zero, which includes the injury byte; tests that need an injury
  // set it afterwards.
  db::DressedPlayer p{};
  p.word0 = player;
  p.word1 = position;
  return p;
}

// A finished game of team 0 (home) against team 1 on 'day', dressing roster
// slots 0..17 and 25..26 of each team.
db::GameInfo playedGame(uint16_t day) {
  db::GameInfo g{};
  g.game.homeTeam = 0;
  g.game.awayTeam = 1;
  g.game.day = day;
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 18; ++i) g.game.side[s].player[i] = dressed(playerOf(s, i), positionOfSlot(i));
    // Dressed places 18 and 19 are the goalies: 25 + i - 18 gives roster slots 25 and 26, so slot
    // 27 is left undressed.
    for (int i = 18; i < 20; ++i)
      g.game.side[s].player[i] = dressed(playerOf(s, 25 + i - 18), db::kPosGoalie);
  }
  return g;
}

// Returns a reference into the game itself, so changes made through it are what DB_postGameUpdate
// later sees. The reference is valid only as long as g is.
GameStatsPart& statsOf(db::GameInfo& g) {
  static_assert(sizeof(GameStatsPart) == sizeof(g.stats));
  return g.stats;
}

// Appends a goal to the log and raises its count. Periods count from zero, so 3 is the first
// overtime. There is no check against the log's capacity; the few events of these tests stay well
// below it.
void addGoal(GameStatsPart& st, int period, int side) {
  GameEvent& e = st.eventlog.events[st.eventlog.count++];
  e = GameEvent{};
  e.period = static_cast<uint8_t>(period);
  e.kind = kEventGoal;
  e.who.side = static_cast<uint8_t>(side);
}

// Needs no database: the summary is computed from a team's counters and the event log alone. The
// counters give the totals, and the log gives goals by period, overtime events and who scored
// first.
TEST(TeamSummary, FromCountersAndTheLog) {
  db::GameInfo g{};
  GameStatsPart& st = statsOf(g);
  st.teams[1] = TeamGameStats{};
  st.teams[1].goalsfor = 3;
  st.teams[1].ppopps = 4;
  st.teams[1].ppgoalsfor = 1;
  st.teams[1].shgoalsfor = 300;  // clamped into the byte
  st.teams[1].shots = 31;
  st.teams[1].penalties = 5;
  st.teams[1].pim = 12;
  const uint8_t perPeriod[4] = {10, 9, 8, 4};
  std::memcpy(st.teams[1].shotsbyperiod, perPeriod, 4);
  addGoal(st, 1, 0);  // home scores first
  addGoal(st, 1, 1);
  addGoal(st, 2, 1);
  GameEvent& pen = st.eventlog.events[st.eventlog.count++];
  pen = GameEvent{};
  pen.period = 3;
  pen.kind = kEventPenalty;
  addGoal(st, 4, 1);  // second overtime period

  db::TeamSummary s{};
  DB_buildTeamSummary(&st.teams[1], &s, st.eventlog.events, st.eventlog.count, 1);
  EXPECT_EQ(s.goals, 3);
  // Counts log events from period 3 on, of either side and any kind: here the penalty in period 3
  // and the goal in period 4.
  EXPECT_EQ(s.overtimeEvents, 2);
  EXPECT_EQ(s.ppOpportunities, 4);
  EXPECT_EQ(s.ppGoals, 1);
  EXPECT_EQ(s.shGoals, 255);
  EXPECT_EQ(s.shots, 31);
  EXPECT_EQ(s.penalties, 5);
  EXPECT_EQ(s.pim, 12);
  EXPECT_EQ(std::memcmp(s.periodShots, perPeriod, 4), 0);
  // The away goals fall in periods 0, 1 and 4 of the log's later entries as 1, 2 and 4. There are
  // four places, so the goal of period 4 is counted in the last one together with the first
  // overtime.
  const uint8_t goals[4] = {0, 1, 1, 1};
  EXPECT_EQ(std::memcmp(s.periodGoals, goals, 4), 0);
  EXPECT_EQ(s.scoredFirst, 0);
  db::TeamSummary h{};
  DB_buildTeamSummary(&st.teams[0], &h, st.eventlog.events, st.eventlog.count, 0);
  EXPECT_EQ(h.scoredFirst, 1);
  EXPECT_EQ(h.periodGoals[1], 1);
  // A count beyond the log's capacity reads no further than the log.
  DB_buildTeamSummary(&st.teams[0], &h, st.eventlog.events, 30000, 0);
  EXPECT_EQ(h.scoredFirst, 1);
  // With no events nobody has scored first, so the flag stays 0 for the home team as well.
  db::TeamSummary none{};
  DB_buildTeamSummary(&st.teams[0], &none, st.eventlog.events, 0, 0);
  EXPECT_EQ(none.scoredFirst, 0);
}

TEST_F(LeagueTest, PostGameUpdateBuildsTheRecord) {
  makeLeague();
  db::GameInfo g = playedGame(35900);
  GameStatsPart& st = statsOf(g);
  st.teams[0].goalsfor = 2;
  st.teams[1].goalsfor = 1;
  addGoal(st, 0, 1);
  addGoal(st, 1, 0);
  addGoal(st, 2, 0);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 20; ++i) st.players[s][i].seconds = static_cast<int16_t>(100 * s + i);
  st.threestars[0] = 3;
  // A star is a dressed place, with 32 added for the away team, so 50 is the away goalie in place
  // 18.
  st.threestars[1] = 32 + 18;
  st.threestars[2] = 7;
  g.game.side[1].player[19] = db::DressedPlayer{};  // an empty place

  db::SGD rec{};
  ASSERT_EQ(DB_postGameUpdate(&g, &rec), DB_OK);
  EXPECT_EQ(rec.present, 1);
  EXPECT_EQ(rec.homeTeam, 0);
  EXPECT_EQ(rec.awayTeam, 1);
  EXPECT_EQ(rec.day, 35900);
  EXPECT_EQ(rec.stars[1], 50);
  EXPECT_EQ(rec.summary[0].goals, 2);
  EXPECT_EQ(rec.summary[1].scoredFirst, 1);
  EXPECT_EQ(rec.summary[0].periodGoals[2], 1);
  EXPECT_EQ(rec.playerNumber[0][5], static_cast<int16_t>(playerOf(0, 5)));
  EXPECT_EQ(rec.playerNumber[1][18], static_cast<int16_t>(playerOf(1, 25)));
  // An empty place is stored as -1, because 0 is a real player number.
  EXPECT_EQ(rec.playerNumber[1][19], -1);
  int16_t secs = 0;
  // The first two bytes of a player's entry hold the seconds; the entry is a byte array, so the
  // value is copied out and not read through a cast pointer.
  std::memcpy(&secs, rec.playerStats[1][7], 2);
  EXPECT_EQ(secs, 107);
}

TEST_F(LeagueTest, PostGameUpdateRefusesTeamsOutsideTheLeague) {
  makeLeague();
  db::GameInfo g = playedGame(35900);
  g.game.awayTeam = 49;
  // The home team is valid, so its unchanged record shows that both team numbers are checked
  // before either team is touched.
  const db::TeamRecord before = g_dbCaches.teams[0];
  db::SGD rec{};
  rec.present = 7;
  EXPECT_EQ(DB_postGameUpdate(&g, &rec), DB_ERROR);
  EXPECT_EQ(std::memcmp(&before, &g_dbCaches.teams[0], sizeof(before)), 0);
  g.game.awayTeam = 200;
  EXPECT_EQ(DB_postGameUpdate(&g, &rec), DB_ERROR);
}

// One injury of 'length' days for the player, starting on 'start'.
void scheduleInjury(uint32_t player, int list, int number, uint16_t start, uint8_t length) {
  // Follows the chunk's two steps: the player's listOf entry names a list, and the list names the
  // injury. Each player needs a list and an injury number of his own, or a later call would
  // replace an earlier injury.
  db::InjuryChunk& inj = *g_dbCaches.injuries;
  inj.listOf[player] = static_cast<uint8_t>(list);
  inj.lists[list][0] = static_cast<uint8_t>(number);
  inj.injuries[number] = db::Injury{start, 3, length};
}

TEST_F(LeagueTest, InjuriesBeginAndHealOnTheirDays) {
  makeLeague();
  // The operations are lambdas without captures, so the counters must be static to be reachable
  // from them. They are set to zero below because static values outlive a run of the test.
  static int normalised;
  static int rebuilt;
  normalised = 0;
  rebuilt = 0;
  DBLineupOps ops;
  // Fills the lines with 255, and LINEUPAuto below only counts, so 255 left in a team's lines
  // shows that its lineup was cleared.
  ops.LINEUPClear = [](db::TeamRecord* t) {
    std::memset(t->lines, 255, sizeof(t->lines));
    return 0;
  };
  ops.LINEUPNormalizeFlags = [](db::TeamRecord*) { ++normalised; };
  ops.LINEUPAuto = [](db::TeamRecord*) {
    ++rebuilt;
    return 0;
  };
  DB_setLineupOps(ops);

  const uint16_t start = 36000;
  const uint8_t length = 5;
  const uint32_t skater = playerOf(1, 4);   // away dressed index 4
  const uint32_t goalie = playerOf(0, 25);  // home goalie, dressed index 18
  scheduleInjury(skater, 1, 1, start, length);
  scheduleInjury(goalie, 2, 2, start, length);

  db::GameInfo g = playedGame(start);
  // Both players have an injury scheduled for this day. The value 0x40 makes it begin; the
  // goalie's 0x80 does not, so his status, his stored entry and the injury's kind stay as they
  // were.
  g.game.side[1].player[4].injury = 0x40;
  g.game.side[0].player[18].injury = 0x80;
  db::SGD rec{};
  ASSERT_EQ(DB_postGameUpdate(&g, &rec), DB_OK);
  EXPECT_EQ(rec.playerStats[1][4][11] & 0x20, 0x20);
  EXPECT_EQ(rec.playerStats[0][18][11] & 0x20, 0);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[1].roster[4]) & 2u, 2u);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[0].roster[25]) & 2u, 0u);
  // A begun injury gets the top bit in its kind: 3 becomes 0x83.
  EXPECT_EQ(g_dbCaches.injuries->injuries[1].kind, 0x83);
  EXPECT_EQ(g_dbCaches.injuries->injuries[2].kind, 3);
  EXPECT_EQ(normalised, 1);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(g_dbCaches.teams[1].lines[0], 255);
  EXPECT_EQ(g_dbCaches.teams[0].lines[0], 0);

  // Games on the following days: injured through start + length, healed in
  // the first game after it.
  for (uint16_t day = start + 1; day <= start + length + 1; ++day) {
    // Plays days 36001 to 36006. With start 36000 and length 5 the player is still injured on
    // 36005 and is healed by the game on 36006.
    db::GameInfo next = playedGame(day);
    ASSERT_EQ(DB_postGameUpdate(&next, &rec), DB_OK);
    const bool injured = db::rosterStatus(g_dbCaches.teams[1].roster[4]) & 2u;
    EXPECT_EQ(injured, day <= start + length) << "day " << day;
  }
  // One rebuild when the injury began and one when it healed; the days between cause none, and
  // healing does not normalise the flags again.
  EXPECT_EQ(rebuilt, 2);
  EXPECT_EQ(normalised, 1);
  // The counting operations would otherwise stay installed for the tests that follow.
  DB_setLineupOps(DBLineupOps{});
}

// Runs the same kind of injury with the real lineup functions. The injured skater was in the
// starting lines, so a healthy one has to take his place for the team to have 18 skaters and 2
// goalies again.
TEST_F(LeagueTest, NewInjuryRebuildsAValidLineupThroughTheLineupOps) {
  makeLeague();
  LINEUPInstallLeagueOps();
  const uint16_t start = 36000;
  const uint32_t skater = playerOf(1, 4);  // away roster slot 4
  scheduleInjury(skater, 1, 1, start, 5);
  db::GameInfo g = playedGame(start);
  g.game.side[1].player[4].injury = 0x40;
  db::SGD rec{};
  ASSERT_EQ(DB_postGameUpdate(&g, &rec), DB_OK);
  db::TeamRecord& t = g_dbCaches.teams[1];
  EXPECT_EQ(LINEUPValidate(&t), 1);
  EXPECT_EQ(LINEUPCountSkaters(&t), 18);
  EXPECT_EQ(LINEUPCountGoalies(&t), 2);
  EXPECT_EQ(db::rosterStatus(t.roster[4]), 6u) << "injured and scratched";
  // Line entries are roster slot numbers, so 4 here would mean the injured player is still in use.
  for (int e = 0; e < 54; ++e) EXPECT_NE(t.lines[e], 4) << "entry " << e;
  DB_setLineupOps(DBLineupOps{});
}

TEST_F(LeagueTest, InjuredWithoutScheduleRecoversAtOnceAndOthersHeal) {
  makeLeague();
  // A player already injured whose injury was over long ago recovers in the
  // next game of his team; one whose injury has not started yet as well.
  g_dbCaches.teams[0].roster[2] |= 2u << 16;
  scheduleInjury(playerOf(0, 2), 3, 3, 35000, 4);
  g_dbCaches.teams[1].roster[7] |= 2u << 16;
  scheduleInjury(playerOf(1, 7), 4, 4, 36100, 4);
  g_dbCaches.teams[1].roster[8] |= 2u << 16;
  // This injury runs from 35990 for 30 days and covers day 36000, so the player stays out. The one
  // in list 3 was over by about 35004, and the one in list 4 starts 100 days after the game.
  scheduleInjury(playerOf(1, 8), 5, 5, 35990, 30);
  db::GameInfo g = playedGame(36000);
  db::SGD rec{};
  ASSERT_EQ(DB_postGameUpdate(&g, &rec), DB_OK);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[0].roster[2]) & 2u, 0u);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[1].roster[7]) & 2u, 0u);
  EXPECT_EQ(db::rosterStatus(g_dbCaches.teams[1].roster[8]) & 2u, 2u);
}

}  // namespace
