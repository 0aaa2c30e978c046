/*
 * Checks the block that describes a game about to be played, built from the database for
 * exhibition, demo and league games, and the validation of such a block when it comes from
 * elsewhere. The fixture writes a generated league, opens the database and fixes the seed and
 * date, so results are repeatable. Tests choose the kind of game through dir.mode, and league
 * tests first call makeLeague, which points the global cache at the fixture's own header. They
 * then change settings or header fields, build the block and compare it with records read back
 * from the database.
 */
#include "shell/gameinfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "shell/dbfile.h"
#include "shell/dbfixture.h"
#include "shell/league_testdb.h"
#include "shell/leaguecache.h"

using namespace db;

namespace {

// These two stand in for the seed and date sources; the exhibition test expects both values back
// unchanged in the block.
uint32_t fixedSeed() { return 0xC0FFEEu; }
uint16_t fixedToday() { return 35900; }

std::string upper(const char* s) {
  std::string r(s);
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Holds the database directory, the league header and one game block. The block is passed back
// into later builds and freed once in TearDown, so a test must not free it or keep pointers into
// it across builds.
class ConstructGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbtest::writeGeneratedLeague(dir));
    ASSERT_EQ(DB_init(), DB_OK);
    DB_setGameSources(fixedSeed, fixedToday);
  }
  void TearDown() override {
    // This must come before the fixture's members are destroyed, since the global cache still
    // points at the header.
    DB_freeLeague();  // drops the cache pointers the tests set
    // Removes the fixed seed and date so they do not carry over into other tests.
    DB_setGameSources(nullptr, nullptr);
    DB_freeBlock(reinterpret_cast<void**>(&block));
  }
  // A season league of the 26 clubs (slot n = club n), made current, with
  // its header held in the cache pointer.
  void makeLeague(uint8_t mode = 3) {
    header = dbtest::seasonHeader();
    // The low three bits of the flags hold the mode; clearing them with ~7 first keeps the other
    // flags of the prepared header.
    header.flags = static_cast<uint8_t>((header.flags & ~7) | mode);
    int n = 0;
    ASSERT_EQ(DB_createLeague("\"Test\" Season", &n, &header), DB_OK);
    ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
    dir.mode = mode;
    // Because the cache refers to this very object, a test can change a header field and the next
    // build sees it without writing the league file. It also means that the build can change the
    // test's header.
    g_dbCaches.header = &header;
  }
  TeamRecord team(int t) {
    TeamRecord r{};
    EXPECT_NE(DB_readRecord(kChunkTeamRecords, static_cast<uint32_t>(t), &r), nullptr);
    return r;
  }
  GameInfo* game(uint8_t home, uint8_t away, uint16_t day) {
    // The teams are given as schedule slots, which the header maps to team numbers. The last
    // value, 77, is an arbitrary schedule kind that LeagueArenas looks for in the finished block.
    SchedGame g{home, away, -1, -1, day, 77};
    block = DB_constructGameFor(block, g);
    return block;
  }
  // Checks every field of a side's team block against the database.
  void expectSide(const GameInfo& g, int side, int teamNumber) {
    const TeamBlock& b = g.game.side[side];
    const TeamRecord rec = team(teamNumber);
    RawTeam raw{};
    ASSERT_NE(DB_readRecord(kChunkRawTeams, static_cast<uint32_t>(teamNumber), &raw), nullptr);
    EXPECT_EQ(b.team, teamNumber);
    EXPECT_EQ(std::string(b.name), upper(raw.name));
    EXPECT_EQ(std::string(b.code), upper(raw.code));
    EXPECT_EQ(std::string(b.textName), upper(raw.textName));
    // The team record keeps these 14 bits from bit 8 up, while the block has them at bit 0. Bits
    // 14 and up carry the playoff series situation, so they are masked off here and checked in
    // their own test.
    EXPECT_EQ(b.strategy & 0x3FFFu, (rec.word0 >> 8) & 0x3FFFu);
    int dressed = 0;
    int index[kRosterSlots];
    // Filling with 0xFF bytes makes each int -1, which stands for a roster slot that is not
    // dressed.
    std::memset(index, 0xFF, sizeof(index));
    // Repeats the dressing rule independently: roster slots are taken in order, those not
    // dressable are skipped, and it stops after kDressed players. The position in the block is
    // therefore usually lower than the roster slot.
    for (int s = 0; s < kRosterSlots && dressed < kDressed; ++s) {
      const uint32_t w = rec.roster[s];
      if (!rosterDressable(w)) continue;
      const DressedPlayer& p = b.player[dressed];
      RawPlayer rp{};
      ASSERT_NE(DB_readRecord(kChunkRawPlayers, rosterPlayer(w), &rp), nullptr);
      EXPECT_EQ(rawPlayerNumber(p.word0), rosterPlayer(w));
      EXPECT_EQ(p.word1, rp.word1);
      EXPECT_EQ(std::string(p.firstName), upper(rp.firstName));
      EXPECT_EQ(std::string(p.lastName), upper(rp.lastName));
      EXPECT_EQ(p.number, rosterNumber(w));
      AIRec ai{};
      ASSERT_NE(DB_readRecord(kChunkAIRecs, rosterPlayer(w), &ai), nullptr);
      EXPECT_EQ(std::memcmp(&ai, &p.ai, sizeof(ai)), 0);
      index[s] = dressed++;
    }
    EXPECT_EQ(dressed, kDressed);
    for (int e = 0; e < kLineEntries; ++e) {
      const uint8_t v = rec.lines[e];
      // Line entries in the database name roster slots, those in the block name dressed players.
      // In ScheduledInjuries, for instance, roster slot 12 is dressed player 10, so an entry of 12
      // has to become 10. Entries outside the roster, or naming a player who is not dressed,
      // become 255.
      const int want = v < kRosterSlots && index[v] >= 0 ? index[v] : 255;
      EXPECT_EQ(b.lines[e], want) << "entry " << e;
    }
  }
  dbtest::DBDir dir;
  LeagueHeader header{};
  GameInfo* block = nullptr;
};

// Uses no fixture, so no database is open and both calls have to return null instead of a block.
TEST(ConstructGameNoDatabase, GivesNull) {
  EXPECT_EQ(DB_constructGame(nullptr), nullptr);
  EXPECT_EQ(DB_loadConstructedGame(nullptr), nullptr);
}

TEST_F(ConstructGame, ExhibitionGame) {
  dir.mode = 0;
  block = DB_constructGame(nullptr);
  ASSERT_NE(block, nullptr);
  const ConstructedGame& g = block->game;
  ExhibSettings e{};
  ASSERT_EQ(DB_readExhibSettings(&e), DB_OK);
  EXPECT_EQ(g.version, 259);
  EXPECT_EQ(g.seed, 0xC0FFEEu);
  EXPECT_EQ(g.mode, 0);
  EXPECT_EQ(g.gameKind, 0);
  EXPECT_EQ(g.day, 35900);  // today
  EXPECT_EQ(g.schedKind, 0);
  EXPECT_EQ(g.leagueFile, 0);
  EXPECT_EQ(g.leagueIdentity, 0u);
  EXPECT_EQ(g.homeTeam, e.homeTeam);
  EXPECT_EQ(g.awayTeam, e.awayTeam);
  EXPECT_EQ(g.arena, e.homeTeam);  // a club plays at home
  // Bits 12 and 13 are left out of the comparison because the build sets them itself from the
  // manual goalie settings, bit 12 for the home side and bit 13 for the away side.
  EXPECT_EQ(g.rules, e.rules & ~((1u << 12) | (1u << 13)));
  EXPECT_EQ(g.localMachine, 1u);
  EXPECT_EQ(g.source, 0);
  expectSide(*block, 0, e.homeTeam);
  expectSide(*block, 1, e.awayTeam);
  // Goalies are dressed last, the starter in entry 52.
  EXPECT_EQ(g.side[0].lines[52], 18);
  EXPECT_EQ(rawPosition(g.side[0].player[18].word1), kPosGoalie);
  EXPECT_EQ(rawPosition(g.side[0].player[19].word1), kPosGoalie);
  EXPECT_EQ(DB_validateConstructedGame(g, true), 0);

  // The statistics part: zeroed, starting goalies flagged, records read.
  std::memset(&block->stats, 0xAB, sizeof(block->stats));
  ASSERT_EQ(DB_loadConstructedGame(block), block);
  const auto* bytes = reinterpret_cast<const uint8_t*>(block);
  // Player entries are 12 bytes each, 20 to a side, starting 116 bytes into the statistics at
  // 2724. The home starter's flag is at 2840 + 18 * 12 + 8 = 3064, and the away starter's is 20 *
  // 12 = 240 bytes further on.
  EXPECT_EQ(bytes[2724 + 116 + 18 * 12 + 8], 1);  // starting goalie: of record, played
  EXPECT_EQ(bytes[2724 + 116 + 18 * 12 + 9], 1);
  EXPECT_EQ(bytes[2724 + 116 + 20 * 12 + 18 * 12 + 8], 1);
  EXPECT_EQ(bytes[2724 + 116 + 0 * 12 + 8], 0);
  EXPECT_EQ(block->stats.eventlog.count, 0);
  // The first byte after the 40 player entries: 2840 + 40 * 12 = 3320.
  EXPECT_EQ(bytes[3320], 0);
  for (int s = 0; s < 2; ++s) {
    TeamStats ts{};
    ASSERT_NE(DB_readRecord(kChunkTeamStats, g.side[s].team, &ts), nullptr);
    EXPECT_EQ(std::memcmp(&ts, &block->teamStats[s], sizeof(ts)), 0);
    for (int i = 0; i < kDressed; ++i) {
      const uint32_t pn = rawPlayerNumber(g.side[s].player[i].word0);
      CareerStats c{};
      SeasonStats ss{};
      ASSERT_NE(DB_readRecord(kChunkCareerStats, pn, &c), nullptr);
      ASSERT_NE(DB_readRecord(kChunkSeasonStats, pn, &ss), nullptr);
      EXPECT_EQ(std::memcmp(&c, &block->career[s][i], sizeof(c)), 0);
      EXPECT_EQ(std::memcmp(&ss, &block->season[s][i], sizeof(ss)), 0);
    }
  }
}

// Changes the stored exhibition settings and follows them into the block. An entry with a user
// number gets owner 1 and an entry without one gets 0. The network role is used up by one build:
// it is copied into the block and cleared in the stored settings.
TEST_F(ConstructGame, ExhibitionSettingsDriveRulesAndControllers) {
  ExhibSettings e{};
  ASSERT_EQ(DB_readExhibSettings(&e), DB_OK);
  e.users[0][1] = 4;
  e.devices[0][1] = 2;
  e.users[1][0] = 7;
  // This value concerns the away side alone, so the block must have rule bit 13 set and bit 12
  // clear.
  e.manualGoalie = 0x8000;
  e.netRole = 3;
  e.homeTeam = 30;
  e.awayTeam = 31;
  ASSERT_EQ(DB_writeExhibSettings(e), DB_OK);
  dir.mode = 0;
  block = DB_constructGame(nullptr);
  ASSERT_NE(block, nullptr);
  const ConstructedGame& g = block->game;
  EXPECT_EQ(g.users[0][1], 4);
  EXPECT_EQ(g.devices[0][1], 2);
  EXPECT_EQ(g.owner[0][1], 1);
  EXPECT_EQ(g.owner[0][0], 0);
  EXPECT_EQ(g.owner[1][0], 1);
  EXPECT_FALSE(g.rules & (1u << 12));
  EXPECT_TRUE(g.rules & (1u << 13));
  EXPECT_EQ(g.netRole, 3);
  EXPECT_EQ(g.arena, 28);  // a national team at home outside tournaments
  ExhibSettings after{};
  ASSERT_EQ(DB_readExhibSettings(&after), DB_OK);
  EXPECT_EQ(after.netRole, 0);  // cleared once the game is built
  // Attract demo and shootout: no line changes.
  dir.mode = 2;
  ASSERT_NE(DB_constructGame(block), nullptr);
  EXPECT_EQ(block->game.rules & ((1u << 9) | (1u << 10)), 0u);
  // The first build cleared the stored role, so the second finds 0 even though the same block,
  // which held 3, is used again.
  EXPECT_EQ(block->game.netRole, 0);
}

struct ArenaCase {
  uint8_t home, away;
  uint16_t day;
  uint8_t arena;
  bool venueStrings;  // home arena strings of raw team 37
};

TEST_F(ConstructGame, LeagueArenas) {
  makeLeague();
  RawTeam venue{};
  ASSERT_NE(DB_readRecord(kChunkRawTeams, 37, &venue), nullptr);
  // The first two rows show that teams 0 and 24 meet at arena 28 on day 35711 whichever is at
  // home; a day later the same pair plays at the home club's arena. The other rows pair team 5
  // with other clubs and get the home arena too.
  const ArenaCase cases[] = {
      {0, 24, 35711, 28, true},  {24, 0, 35711, 28, true}, {0, 24, 35712, 0, false},
      {5, 7, 35705, 5, false},   {0, 5, 35705, 0, false},
  };
  for (const ArenaCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.home) + "-" + std::to_string(c.away) + " day " + std::to_string(c.day));
    ASSERT_NE(game(c.home, c.away, c.day), nullptr);
    const ConstructedGame& g = block->game;
    EXPECT_EQ(g.arena, c.arena);
    EXPECT_EQ(g.day, c.day);
    EXPECT_EQ(g.schedKind, 77);
    EXPECT_EQ(g.gameKind, 1);
    EXPECT_EQ(g.leagueIdentity, 777u);
    EXPECT_STREQ(g.leagueName, "\"Test\" Season");
    EXPECT_GE(g.leagueFile, 2);
    RawTeam home{};
    ASSERT_NE(DB_readRecord(kChunkRawTeams, c.home, &home), nullptr);
    // At the special venue only the arena and location strings come from raw team 37. The rest of
    // the home side's block is still its own, as expectSide confirms.
    const RawTeam& strings = c.venueStrings ? venue : home;
    EXPECT_EQ(std::string(g.side[0].arena), upper(strings.arena));
    EXPECT_EQ(std::string(g.side[0].location), upper(strings.location));
    expectSide(*block, 0, c.home);
    expectSide(*block, 1, c.away);
  }
  // The header's current game is left as it was.
  EXPECT_EQ(header.currentGame.day, 0);
  EXPECT_EQ(header.currentGame.home, 0);
  EXPECT_EQ(header.currentGame.kind, 0);
}

TEST_F(ConstructGame, AllStarAndTournamentArenas) {
  makeLeague();
  // Both bits are set beforehand so that finding them clear in the block shows the all-star build
  // removed them.
  header.rules |= (1u << 9) | (1u << 10);
  ASSERT_NE(game(27, 26, 35811), nullptr);
  EXPECT_EQ(block->game.homeTeam, 27);
  EXPECT_EQ(block->game.awayTeam, 26);
  // The arena is 26 although team 27 is at home, so here it does not follow the home team.
  EXPECT_EQ(block->game.arena, 26);
  EXPECT_EQ(block->game.rules & ((1u << 9) | (1u << 10)), 0u);
  expectSide(*block, 0, 27);
  // National teams: the neutral arenas of tournaments and of other leagues.
  header.slotTeam[0] = 30;
  header.slotTeam[1] = 45;
  for (uint8_t mode : {5, 7, 6}) {
    // The header's mode bits and the directory's mode are changed together so that both agree on
    // the kind of league.
    header.flags = static_cast<uint8_t>((header.flags & ~7) | mode);
    dir.mode = mode;
    ASSERT_NE(game(0, 1, 35836), nullptr);
    EXPECT_EQ(block->game.arena, mode == 6 ? 28 : 27) << int(mode);
    EXPECT_EQ(block->game.mode, mode);
  }
}

TEST_F(ConstructGame, PlayoffKindAndSeriesSituation) {
  makeLeague();
  header.flags |= kLeagueFlagPlayoffs;
  header.round = 2;
  header.seriesLength = 7;
  // Opponents sit next to each other in the bracket, and seriesWins uses the same index. Round 2
  // reads the pair at 24 and 25, round 3 the pair at 28 and 29.
  header.bracket[24] = 3;
  header.bracket[25] = 8;
  header.seriesWins[24] = 3;  // one win from the series
  header.seriesWins[25] = 1;
  ASSERT_NE(game(8, 3, 35910), nullptr);
  EXPECT_EQ(block->game.gameKind, 4);
  EXPECT_EQ(block->game.side[0].strategy >> 14, 0u);  // team in slot 8 has 1 win
  // The top bits of the strategy word tell how the series stands. In a best of seven, three wins
  // are one short of the four needed: that side gets 3 and its opponent with one win gets 0. At
  // three wins each, both sides get 2.
  EXPECT_EQ(block->game.side[1].strategy >> 14, 3u);
  header.round = 3;
  header.bracket[28] = 3;
  header.bracket[29] = 8;
  header.seriesWins[28] = 3;
  header.seriesWins[29] = 3;
  ASSERT_NE(game(3, 8, 35930), nullptr);
  EXPECT_EQ(block->game.side[0].strategy >> 14, 2u);
  EXPECT_EQ(block->game.side[1].strategy >> 14, 2u);
  EXPECT_EQ(block->game.gameKind, 5);
}

TEST_F(ConstructGame, TwentyFirstPlayerIsNotDressed) {
  makeLeague();
  TeamRecord t = team(3);
  ASSERT_EQ(t.roster[4] >> 16 & 0xF, 4u);  // a scratched centre
  // Bits 16 to 19 of a roster word hold the status that kept this player out; at zero he can be
  // dressed. That makes 21 candidates for 20 places.
  t.roster[4] &= ~(0xFu << 16);           // now dressable: 19 skaters, 2 goalies
  t.lines[36] = 4;                         // and named in the line table
  // Unlike the header, which is seen through the cache pointer, the changed team record has to be
  // written back before the build can find it.
  ASSERT_EQ(DB_writeRecord(kChunkTeamRecords, 3, &t), DB_OK);
  ASSERT_NE(game(3, 4, 35720), nullptr);
  const TeamBlock& b = block->game.side[0];
  EXPECT_EQ(b.lines[36], 4);               // slot 4 is the fifth dressed player
  EXPECT_EQ(b.lines[52], 19);              // starting goalie: the 20th dressed
  EXPECT_EQ(b.lines[53], 255);             // the 21st, the backup goalie, is not dressed
  EXPECT_EQ(b.lines[54], 255);
  EXPECT_EQ(rawPlayerNumber(b.player[4].word0), rosterPlayer(t.roster[4]));
  expectSide(*block, 0, 3);
}

TEST_F(ConstructGame, ScheduledInjuries) {
  makeLeague();
  const TeamRecord t = team(2);
  InjuryChunk inj{};
  // An injury is reached in three steps: listOf gives the player's list, the list holds injury
  // numbers, and the injury record starts with its day. The second player's number is in the third
  // place of his list, so the search must go past empty entries.
  inj.listOf[rosterPlayer(t.roster[0])] = 1;   // dressed first
  inj.listOf[rosterPlayer(t.roster[12])] = 2;  // dressed eleventh
  inj.listOf[rosterPlayer(t.roster[1])] = 3;   // an injury on another day
  inj.lists[1][0] = 1;
  inj.lists[2][2] = 2;
  inj.lists[3][0] = 3;
  inj.injuries[1] = {35720, 5, 3};
  inj.injuries[2] = {35720, 9, 10};
  inj.injuries[3] = {35721, 9, 10};
  // The cache now points at this local object, so it must outlive each build in the test.
  g_dbCaches.injuries = &inj;

  struct Case {
    bool injuriesOn;
    uint8_t first, eleventh, second;
  };
  // Rule bit 11 switches scheduled injuries on and off. The second dressed player stays at 0 in
  // both cases because his injury is dated a day later than the game.
  for (const Case c : {Case{true, 1, 0, 0}, Case{false, 0, 0, 0}}) {
    header.rules = c.injuriesOn ? (header.rules | (1u << 11)) : (header.rules & ~(1u << 11));
    ASSERT_NE(game(2, 5, 35720), nullptr);
    const TeamBlock& b = block->game.side[0];
    // 24 healthy skaters: the first dressed player is spared (24 > 18); by
    // the eleventh, ten dressed players leave too few.
    EXPECT_EQ(b.player[0].injury, c.first);
    EXPECT_EQ(b.player[10].injury, c.eleventh);
    EXPECT_EQ(b.player[1].injury, c.second);
    // Shows that position 10 really holds the man with the scheduled injury, so the 0 above is a
    // decision about him and not about someone else.
    EXPECT_EQ(rawPlayerNumber(b.player[10].word0), rosterPlayer(t.roster[12]));
  }
  // Exhibition games never flag injuries.
  dir.mode = 0;
  // The injury table is still in the cache here, so the zeros come from the mode and not from
  // missing data.
  block = DB_constructGame(block);
  for (const DressedPlayer& p : block->game.side[0].player) EXPECT_EQ(p.injury, 0);
}

TEST_F(ConstructGame, LeagueControllersFromTeamEntries) {
  makeLeague();
  // League games take controllers from the header's entry for each team instead of the exhibition
  // settings. Entry 6 plays at home and fills side 0, entry 9 fills side 1. Only entry 6 asks for
  // a manual goalie, so just bit 12 is set.
  header.team[6].users[2] = 5;
  header.team[6].devices[2] = 3;
  header.team[6].manualGoalie = 1;
  header.team[9].users[0] = 2;
  ASSERT_NE(game(6, 9, 35720), nullptr);
  const ConstructedGame& g = block->game;
  EXPECT_EQ(g.users[0][2], 5);
  EXPECT_EQ(g.devices[0][2], 3);
  EXPECT_EQ(g.owner[0][2], 1);
  EXPECT_EQ(g.users[1][0], 2);
  EXPECT_TRUE(g.rules & (1u << 12));
  EXPECT_FALSE(g.rules & (1u << 13));
  EXPECT_EQ(header.rules, g.rules);  // the league's word is changed in place
}

TEST_F(ConstructGame, BadScheduleSlotsAreRefused) {
  makeLeague();
  // Two ways to be refused: slot 30 is itself invalid, while slot 4 below is valid but leads to a
  // team number that does not exist. Either way the result is null and the header's current game
  // stays untouched.
  EXPECT_EQ(game(30, 2, 35720), nullptr);
  header.slotTeam[4] = 200;  // no such team
  EXPECT_EQ(game(4, 2, 35720), nullptr);
  EXPECT_EQ(header.currentGame.home, 0);
}

// A constructed game from outside is checked field by field.
TEST_F(ConstructGame, ValidationOfReceivedGames) {
  dir.mode = 0;
  block = DB_constructGame(nullptr);
  ASSERT_NE(block, nullptr);
  const ConstructedGame good = block->game;
  ASSERT_EQ(DB_validateConstructedGame(good, true), 0);
  ConstructedGame fromFile = good;
  // The second argument tells whether the game came from a peer. The same source value is accepted
  // from a file and refused from a peer.
  fromFile.source = 2;
  EXPECT_EQ(DB_validateConstructedGame(fromFile, false), 0);
  EXPECT_EQ(DB_validateConstructedGame(fromFile, true), 2);  // a peer cannot ask for a highlight

  // Each entry breaks one field, often by the smallest step: line entry 20 is one past the last
  // dressed player, and mode 8 is one past the three-bit range. The names are filled to the last
  // byte, which leaves no terminating zero.
  const std::vector<std::pair<const char*, std::function<void(ConstructedGame&)>>> bad = {
      {"version", [](ConstructedGame& g) { g.version = 258; }},
      {"home team", [](ConstructedGame& g) { g.homeTeam = 48; }},
      {"away team", [](ConstructedGame& g) { g.awayTeam = 200; }},
      {"team block", [](ConstructedGame& g) { g.side[1].team = 3; }},
      {"arena", [](ConstructedGame& g) { g.arena = 29; }},
      {"mode", [](ConstructedGame& g) { g.mode = 8; }},
      {"kind", [](ConstructedGame& g) { g.gameKind = 6; }},
      {"line entry", [](ConstructedGame& g) { g.side[0].lines[5] = 20; }},
      {"goalie entry", [](ConstructedGame& g) { g.side[1].lines[52] = 77; }},
      {"device", [](ConstructedGame& g) { g.devices[1][3] = 6; }},
      {"user", [](ConstructedGame& g) { g.users[0][0] = -1; }},
      {"owner", [](ConstructedGame& g) { g.owner[0][0] = 99; }},
      {"source", [](ConstructedGame& g) { g.source = 9; }},
      {"name", [](ConstructedGame& g) { std::memset(g.leagueName, 'A', sizeof(g.leagueName)); }},
      {"team name", [](ConstructedGame& g) { std::memset(g.side[0].name, 'B', sizeof(g.side[0].name)); }},
      {"player name", [](ConstructedGame& g) { std::memset(g.side[1].player[7].lastName, 'C', 16); }},
      {"strategy", [](ConstructedGame& g) { g.side[0].strategy |= 1u << 20; }},
      {"position", [](ConstructedGame& g) { g.side[0].player[2].word1 |= 7; }},
      {"sweater", [](ConstructedGame& g) { g.side[0].player[2].number = 100; }},
      {"league file", [](ConstructedGame& g) { g.leagueFile = 100; }},
  };
  for (const auto& [what, change] : bad) {
    // Starting from a fresh copy each time keeps the changes apart, so a failure points to the one
    // field named in the message.
    ConstructedGame g = good;
    change(g);
    EXPECT_EQ(DB_validateConstructedGame(g, true), 2) << what;
  }
}

TEST(UpperStrcpy, CopiesAndUpperCases) {
  char out[16] = {};
  upper_strcpy(out, "abc-Xyz 9");
  EXPECT_STREQ(out, "ABC-XYZ 9");
  // A null on either side is ignored, and the text copied earlier must still be there afterwards.
  upper_strcpy(nullptr, "a");
  upper_strcpy(out, nullptr);
  EXPECT_STREQ(out, "ABC-XYZ 9");
  uint8_t lines[56];
  uint8_t target[56];
  std::memset(lines, 255, sizeof(lines));
  std::memset(target, 255, sizeof(target));
  lines[3] = 7;
  lines[40] = 7;
  lines[41] = 8;
  // Looks for slot 7 in the first array and writes 2 at the same places in the second: entries 3
  // and 40 change, while entry 41 holds 8 and stays 255. With separate arrays, a position written
  // by one call cannot be mistaken for a roster slot by the next.
  EXPECT_EQ(DB_translateSlots(lines, target, 7, 2), 0);
  EXPECT_EQ(target[3], 2);
  EXPECT_EQ(target[40], 2);
  EXPECT_EQ(target[41], 255);
  EXPECT_EQ(DB_translateSlots(nullptr, target, 7, 2), 2);
}

}  // namespace
