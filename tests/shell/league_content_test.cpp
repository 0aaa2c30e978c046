// The generated league databases, loaded through the game's own reader and
// checked for content the game relies on.
#include "mkdata/league_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "mkdata/writers.h"
#include "shell/dbdate.h"
#include "shell/dbfile.h"
#include "shell/dbfixture.h"
#include "shell/league_testdb.h"

using namespace db;

namespace {

// Each test gets a freshly written league, opened through DB_init, with the team chunk held in
// teams for the whole test. Player and season records are read one at a time by number through the
// two helpers.
class GeneratedLeague : public ::testing::Test {
 protected:
  // The files have to exist before DB_init opens the database, and the database has to be open
  // before the chunk is read. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dbtest::writeGeneratedLeague(dir));
    ASSERT_EQ(DB_init(), DB_OK);
    uint32_t size = 0;
    teams = static_cast<TeamRecord*>(DB_readChunk(kChunkTeamRecords, &size, nullptr));
    ASSERT_NE(teams, nullptr);
    // The chunk holds 48 teams followed by two player pools, in records of one size. Tests index
    // teams up to 49, so the exact size is settled here first.
    ASSERT_EQ(size, 50u * sizeof(TeamRecord));
  }
  void TearDown() override { DB_freeBlock(reinterpret_cast<void**>(&teams)); }
  // Googletest's ASSERT macros need a void function, so a failed read is only recorded here and
  // the caller goes on with the zeroed record.
  RawPlayer player(uint32_t n) {
    RawPlayer p{};
    EXPECT_NE(DB_readRecord(kChunkRawPlayers, n, &p), nullptr) << n;
    return p;
  }
  // Season statistics are indexed by the player's number, the same number the roster words carry.
  SeasonStats season(uint32_t n) {
    SeasonStats s{};
    EXPECT_NE(DB_readRecord(kChunkSeasonStats, n, &s), nullptr);
    return s;
  }
  dbtest::DBDir dir;
  // The block read by SetUp, owned by the fixture and given back in TearDown.
  TeamRecord* teams = nullptr;
};

// Builds both images twice from the same content and compares them byte for byte, so anything that
// varies from run to run, such as an unseeded generator or uninitialised padding, shows up here.
TEST(LeagueWriter, OutputIsByteIdenticalAcrossRuns) {
  mkdata::LeagueImages a, b;
  std::string error;
  ASSERT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &a, &error)) << error;
  ASSERT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &b, &error)) << error;
  EXPECT_EQ(a.staticFile, b.staticFile);
  EXPECT_EQ(a.exhibitionFile, b.exhibitionFile);
  // Two empty images would also compare equal, so the size is checked as well.
  EXPECT_GT(a.staticFile.size(), 560u);
}

// Compares the two written copies file by file, then opens the database from the CD copy alone.
TEST(LeagueWriter, WritesGameAndCDCopies) {
  dbtest::DBDir dir;
  std::string error;
  ASSERT_TRUE(mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), dir.gameDir(), dir.cdDir(), &error));
  for (const char* name : {"ZEBOR000.DBF", "ZEBOR001.DBF"}) {
    EXPECT_EQ(dbtest::readFile(dir.gameDir() + "DB/" + name), dbtest::readFile(dir.cdDir() + "DB/" + name));
  }
  // The CD copy is readable by the game as well.
  DB_useCDDirectory(true);
  // Both directories point at the CD copy, so a successful DB_init does not depend on the game
  // directory.
  DB_setDirectories(dir.cdDir(), dir.cdDir());
  EXPECT_EQ(DB_init(), DB_OK);
  DB_shutdown();
  // The switch outlives this test's directories, so it is put back for the tests that run after
  // this one in the same process.
  DB_useCDDirectory(false);
}

// The data set's writer table entry: both files under game/DB and cd/DB.
TEST(LeagueWriter, WriterTableEntry) {
  dbtest::DBDir dir;
  // The game directory ends in a slash, so the first parent_path only drops the slash and the
  // second goes up a level: "/t/game/" becomes "/t/game", then "/t", and the set goes to "/t/set".
  const std::filesystem::path out = std::filesystem::path(dir.gameDir()).parent_path().parent_path() / "set";
  mkdata::MkContext ctx{out, out / "game", out / "cd"};
  ASSERT_TRUE(mkdata::write_league(ctx));
  mkdata::LeagueImages a;
  ASSERT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &a, nullptr));
  // One file is checked in each directory: the static image in game/DB here, the exhibition image
  // in cd/DB below.
  EXPECT_EQ(dbtest::readFile((out / "game" / "DB" / "ZEBOR000.DBF").string()), a.staticFile);
  EXPECT_EQ(dbtest::readFile((out / "cd" / "DB" / "ZEBOR001.DBF").string()), a.exhibitionFile);
}

// A content directory that does not exist must make the build return false and leave a text in
// error, so that the caller has something to print.
TEST(LeagueWriter, MissingContentIsReported) {
  mkdata::LeagueImages a;
  std::string error;
  EXPECT_FALSE(mkdata::buildLeagueImages("/nonexistent", &a, &error));
  EXPECT_FALSE(error.empty());
}

// Fixes the record count of each chunk. The counts hang together: 1294 statistics records are 1204
// players plus 90 created-player slots, 50 team records are 48 teams plus two pools, and 1066
// games are 26 clubs times 82 games, halved because each game has two clubs.
TEST_F(GeneratedLeague, ChunksHaveTheirShape) {
  EXPECT_EQ(DB_chunkRecordCount(kChunkRawTeams), 48);
  EXPECT_EQ(DB_chunkRecordCount(kChunkRawPlayers), 1204);
  EXPECT_EQ(DB_chunkRecordCount(kChunkAIRecs), 1204);
  EXPECT_EQ(DB_chunkRecordCount(kChunkPlayerRecs), 1204);
  EXPECT_EQ(DB_chunkRecordCount(kChunkCreatedRaw), 90);
  EXPECT_EQ(DB_chunkRecordCount(kChunkTeamRecords), 50);
  EXPECT_EQ(DB_chunkRecordCount(kChunkSeasonStats), 1294);
  EXPECT_EQ(DB_chunkRecordCount(kChunkCareerStats), 1294);
  EXPECT_EQ(DB_chunkRecordCount(kChunkTeamStats), 48);
  EXPECT_EQ(DB_chunkRecordCount(kChunkExhibSettings), 1);
  EXPECT_EQ(DB_chunkRecordCount(kChunkSeasonSchedule), 1066);
  // Created-player chunks are empty, with each slot's own name offsets.
  uint32_t size = 0;
  void* c = DB_readChunk(kChunkCreatedRaw, &size, nullptr);
  ASSERT_NE(c, nullptr);
  const auto* created = static_cast<const CreatedRawChunk*>(c);
  for (uint32_t i = 0; i < 90; ++i) {
    // Position 0 marks a slot as empty; the generated players have positions 1 to 5.
    EXPECT_EQ(rawPosition(created->record[i].word1), 0u);
    EXPECT_EQ(created->record[i].firstNameOffset, createdFirstNameOffset(i));
  }
  DB_freeBlock(&c);
  ExhibSettings e{};
  ASSERT_EQ(DB_readExhibSettings(&e), DB_OK);
  EXPECT_LT(e.homeTeam, 48);
  EXPECT_LT(e.awayTeam, 48);
  EXPECT_NE(e.homeTeam, e.awayTeam);
}

// All 48 teams need a name, a text name and a three-letter code of their own. An arena and a
// location are required only of the 26 clubs and of team 37.
TEST_F(GeneratedLeague, TeamsHaveNamesAndClubsArenas) {
  std::set<std::string> codes;
  for (uint32_t t = 0; t < 48; ++t) {
    RawTeam r{};
    ASSERT_NE(DB_readRecord(kChunkRawTeams, t, &r), nullptr);
    EXPECT_GT(std::strlen(r.name), 0u) << t;
    EXPECT_GT(std::strlen(r.textName), 0u) << t;
    EXPECT_EQ(std::strlen(r.code), 3u) << t;
    // The insert reports false when the code is already in the set, which is how a duplicate is
    // found.
    EXPECT_TRUE(codes.insert(r.code).second) << r.code;
    if (t < 26 || t == 37) {
      EXPECT_GT(std::strlen(r.arena), 0u) << t;
    }
    if (t < 26 || t == 37) {
      EXPECT_GT(std::strlen(r.location), 0u) << t;
    }
  }
}

// Every team can dress a valid line-up: 18 skaters and 2 goalies that can
// play, unique numbers, and a stored line table naming only them.
TEST_F(GeneratedLeague, RostersAndLineTablesArePlayable) {
  for (int t = 0; t < 48; ++t) {
    const TeamRecord& r = teams[t];
    SCOPED_TRACE("team " + std::to_string(t));
    // The low seven bits of the first word repeat the team's own index.
    EXPECT_EQ(r.word0 & 0x7F, static_cast<uint32_t>(t));
    std::set<uint32_t> numbers;
    std::set<uint32_t> players;
    int skaters = 0, goalies = 0;
    for (int s = 0; s < kRosterSlots; ++s) {
      const uint32_t w = r.roster[s];
      if (!rosterUsed(w)) continue;
      const uint32_t pn = rosterPlayer(w);
      // Checked fatally because the number is used to read the player's record just below.
      ASSERT_LT(pn, 1204u);
      EXPECT_TRUE(players.insert(pn).second);
      const RawPlayer p = player(pn);
      EXPECT_EQ(rawPosition(p.word1), rosterPosition(w));
      EXPECT_EQ(rawPlayerNumber(p.word0), pn);
      // Roster slots 0 to 24 hold skaters and slots from 25 on hold goalies. The equality tests
      // both directions: no goalie below 25 and no skater from 25 up.
      EXPECT_EQ(s >= 25, rosterPosition(w) == kPosGoalie) << s;
      EXPECT_TRUE(numbers.insert(rosterNumber(w)).second) << "number " << rosterNumber(w);
      EXPECT_GE(rosterNumber(w), 1u);
      EXPECT_LE(rosterNumber(w), 98u);
      EXPECT_TRUE(rosterStatus(w) == 0 || rosterStatus(w) == 4);
      // Only players who can dress count towards the 18 and 2; others may fill further slots. The
      // slot alone decides which counter goes up, which the slot check above makes equal to the
      // position.
      if (rosterDressable(w)) (s < 25 ? skaters : goalies)++;
    }
    EXPECT_EQ(skaters, 18);
    EXPECT_EQ(goalies, 2);
    // The line table stores roster slots, not player numbers. Entries 0 to 51 name skaters, so
    // each must be below 25, and that is settled before it is used as an index.
    for (int e = 0; e < 52; ++e) {
      const uint8_t v = r.lines[e];
      ASSERT_LT(v, 25) << "entry " << e;
      const uint32_t w = r.roster[v];
      EXPECT_TRUE(rosterDressable(w)) << e;
      EXPECT_GE(rosterPosition(w), 1u);
      EXPECT_LE(rosterPosition(w), 4u);
    }
    // Forward lines are left wing, centre, right wing; pairs are defencemen.
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(rosterPosition(r.roster[r.lines[3 * l]]), kPosLeftWing);
      EXPECT_EQ(rosterPosition(r.roster[r.lines[3 * l + 1]]), kPosCentre);
      EXPECT_EQ(rosterPosition(r.roster[r.lines[3 * l + 2]]), kPosRightWing);
    }
    // Entries 12 to 17 are the three defence pairs.
    for (int e = 12; e < 18; ++e) EXPECT_EQ(rosterPosition(r.roster[r.lines[e]]), kPosDefence);
    // Entries 52 and 53 name the two goalies, who must be different men from slots 25 to 27.
    for (int e = 52; e < 54; ++e) {
      ASSERT_GE(r.lines[e], 25);
      ASSERT_LT(r.lines[e], 28);
      EXPECT_TRUE(rosterDressable(r.roster[r.lines[e]]));
    }
    EXPECT_NE(r.lines[52], r.lines[53]);
    EXPECT_EQ(r.lines[54], kLineEmpty);
    EXPECT_EQ(r.lines[55], kLineEmpty);
  }
}

// Builds a map from player number to the one team or pool that holds him, then uses it to check
// the teams that borrow players. Teams 26, 27, 46 and 47 are left out at first because their
// players also belong to a club.
TEST_F(GeneratedLeague, EveryPlayerBelongsWhereExpected) {
  std::map<uint32_t, int> owner;  // clubs, national teams and pools
  for (int t = 0; t < 46; ++t) {
    if (t == 26 || t == 27) continue;
    for (uint32_t w : teams[t].roster)
      if (rosterUsed(w)) {
        // emplace does not overwrite, so its false result means that the player already has an
        // owner.
        EXPECT_TRUE(owner.emplace(rosterPlayer(w), t).second) << rosterPlayer(w);
      }
  }
  for (int pool = 48; pool < 50; ++pool) {
    // The last two team records are pools with a different layout, so they are read through
    // PoolRecord.
    const auto* p = reinterpret_cast<const PoolRecord*>(&teams[pool]);
    int count = 0;
    for (int i = 0; i < 49; ++i) {
      const uint32_t w = p->entry[i];
      if (!rosterUsed(w)) continue;
      // Pool entries 45 to 48 must be unused; a player found there stops the test.
      ASSERT_LT(i, 45);
      ++count;
      EXPECT_TRUE(w & (1u << 20));
      EXPECT_EQ(rosterNumber(w), static_cast<uint32_t>(count));  // sequence 1, 2, ...
      EXPECT_TRUE(owner.emplace(rosterPlayer(w), pool).second);
    }
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 45);  // room for created players
  }
  EXPECT_EQ(owner.size(), 1174u);  // 700 club, 432 national and 42 pool players
  // Together with the size check this proves the owned numbers are exactly 0 to 1173. The
  // remaining thirty players, 1174 to 1203, are on none of these rosters.
  for (uint32_t n = 0; n < 1174; ++n) EXPECT_EQ(owner.count(n), 1u) << n;
  // All-star and custom teams are drawn from the clubs; 27 from the first
  // conference (division table value 8), 26 from the second.
  const uint8_t conf[26] = {8, 4, 4, 8, 4, 8, 8, 8, 8, 8, 4, 8, 4, 4, 4, 4, 4, 4, 8, 4, 8, 8, 4, 8, 8, 4};
  for (int t : {26, 27, 46, 47})
    for (uint32_t w : teams[t].roster) {
      if (!rosterUsed(w)) continue;
      const int club = owner.at(rosterPlayer(w));
      // The owner must be a club, not a national team or a pool, and the value indexes the 26
      // entries of conf next.
      ASSERT_LT(club, 26);
      if (t == 27 || t == 46) {
        EXPECT_EQ(conf[club], 8);
      }
      if (t == 26 || t == 47) {
        EXPECT_EQ(conf[club], 4);
      }
    }
}

// Goes through all 1204 players, including those no team owns, and checks that the raw, player and
// AI records of one number fit together.
TEST_F(GeneratedLeague, PlayersAreCompleteAndInvented) {
  std::set<std::string> names;
  for (uint32_t n = 0; n < 1204; ++n) {
    const RawPlayer p = player(n);
    EXPECT_GT(std::strlen(p.firstName), 0u);
    EXPECT_GT(std::strlen(p.lastName), 0u);
    EXPECT_TRUE(names.insert(std::string(p.firstName) + " " + p.lastName).second) << n;
    EXPECT_GE(rawPosition(p.word1), 1u);
    EXPECT_LE(rawPosition(p.word1), 5u);
    PlayerRecord r{};
    ASSERT_NE(DB_readRecord(kChunkPlayerRecs, n, &r), nullptr);
    // The home town must end with a zero byte inside its own field, or reading it as a string
    // would run on into the next field.
    EXPECT_NE(std::memchr(r.homeTown, 0, sizeof(r.homeTown)), nullptr);
    EXPECT_GT(std::strlen(r.homeTown), 0u);
    int y = 0, m = 0, d = 0;
    DB_splitDate(static_cast<uint16_t>(r.birthDay), &y, &m, &d);
    EXPECT_GE(y, 1958);
    EXPECT_LE(y, 1978);
    AIRec ai{};
    ASSERT_NE(DB_readRecord(kChunkAIRecs, n, &ai), nullptr);
    EXPECT_GT(aiRating(ai, 0), 0u);  // overall rating
    // Height is stored in five bits as the amount above 54: a stored 18 means 72. The allowed
    // range of 66 to 80 is therefore 12 to 26 as stored.
    const uint32_t height = ai.word[1] & 31;
    const uint32_t weight = (ai.word[1] >> 5) & 255;
    EXPECT_GE(height + 54, 66u);
    EXPECT_LE(height + 54, 80u);
    EXPECT_EQ(weight % 5, 0u);
    // The hand is stored twice, in bit 13 of the AI word and bit 24 of the raw player's first
    // word, and the two must agree.
    EXPECT_EQ(((ai.word[1] >> 13) & 1) != 0, ((p.word0 >> 24) & 1) != 0);  // one hand
  }
}

// Last season was played game by game: team and player statistics agree.
TEST_F(GeneratedLeague, StatisticsAreConsistent) {
  // League totals over the 26 clubs, compared after the loop.
  long wins = 0, losses = 0, gf = 0, ga = 0;
  for (int c = 0; c < 26; ++c) {
    SCOPED_TRACE("club " + std::to_string(c));
    TeamStats ts{};
    ASSERT_NE(DB_readRecord(kChunkTeamStats, static_cast<uint32_t>(c), &ts), nullptr);
    EXPECT_EQ(ts.season.games, 82);
    EXPECT_EQ(ts.season.wins + ts.season.losses + ts.season.ties, 82);
    EXPECT_EQ(ts.homeSeason.games + ts.awaySeason.games, 82);
    EXPECT_EQ(ts.lastTen[0] + ts.lastTen[1] + ts.lastTen[2], 10);
    EXPECT_LE(ts.season.ppGoals, ts.season.goalsFor);
    wins += ts.season.wins;
    losses += ts.season.losses;
    gf += ts.season.goalsFor;
    ga += ts.season.goalsAgainst;
    long goals = 0, goalieGA = 0, goalieW = 0, goalieL = 0, goalieT = 0, goalieGames = 0;
    for (int s = 0; s < kRosterSlots; ++s) {
      const uint32_t w = teams[c].roster[s];
      if (!rosterUsed(w)) continue;
      const SeasonStats st = season(rosterPlayer(w));
      CareerStats car{};
      ASSERT_NE(DB_readRecord(kChunkCareerStats, rosterPlayer(w), &car), nullptr);
      if (rosterPosition(w) == kPosGoalie) {
        const GoalieStatBlock& g = st.goalie.season;
        goalieGA += g.goalsAgainst;
        goalieW += g.wins;
        goalieL += g.losses;
        goalieT += g.ties;
        goalieGames += g.wins + g.losses + g.ties;
        EXPECT_EQ(g.games, g.wins + g.losses + g.ties);
        if (g.minutes) {
          // Goals against per 60 minutes, times 100, in whole numbers: 150 goals in 3000 minutes
          // give 300, and 100 in 2700 give 222 with the fraction dropped. A goalie without minutes
          // is skipped to avoid dividing by zero.
          EXPECT_EQ(g.gaa100, g.goalsAgainst * 6000 / g.minutes);
        }
        EXPECT_LE(g.shutouts, g.wins + g.ties);
        EXPECT_GE(car.goalie.career.games, g.games);
        // No goalie has scored; the history knows the first assist of one
        // who assisted last season, and the first shutout of one whose
        // shutouts all came last season.
        EXPECT_EQ(car.goalie.firstGoalDay, 0xFFFF);
        EXPECT_EQ(car.goalie.firstAssistDay != 0xFFFF, g.assists > 0) << "assists " << g.assists;
        // With 2 shutouts last season and 2 in the career the first one has a day; with 2 of 5 it
        // stays 0xFFFF, because the first came in an earlier season.
        EXPECT_EQ(car.goalie.firstShutoutDay != 0xFFFF, g.shutouts > 0 && car.goalie.career.shutouts == g.shutouts)
            << "shutouts " << g.shutouts << " of " << car.goalie.career.shutouts;
      } else {
        const SkaterStatBlock& b = st.skater.season;
        goals += b.goals;
        EXPECT_EQ(b.points, b.goals + b.assists);
        // A goal cannot be both a power-play and a short-handed one, so even their sum stays
        // within the goals.
        EXPECT_LE(b.ppGoals + b.shGoals, b.goals);
        EXPECT_LE(b.gwGoals, b.goals);
        EXPECT_GE(b.shots, b.goals);
        EXPECT_LE(b.games, 82);
        EXPECT_GE(car.skater.career.games, b.games);
        EXPECT_GE(car.skater.career.goals, b.goals);
        EXPECT_EQ(car.skater.career.points, car.skater.career.goals + car.skater.career.assists);
        // The generated history knows the first goal of a player with a
        // few career goals; nobody else's.
        const int careergoals = car.skater.career.goals;
        // Career totals of 1 to 9 goals have a day for the first goal; 0 goals and 10 or more keep
        // 0xFFFF.
        if (careergoals > 0 && careergoals < 10) {
          EXPECT_NE(car.skater.firstGoalDay, 0xFFFF) << "career goals " << careergoals;
        } else {
          EXPECT_EQ(car.skater.firstGoalDay, 0xFFFF) << "career goals " << careergoals;
        }
      }
    }
    // The roster's skaters must account for every goal of the club, so a scorer missing from the
    // roster would break the sum.
    EXPECT_EQ(goals, ts.season.goalsFor);
    EXPECT_EQ(goalieGA, ts.season.goalsAgainst);
    EXPECT_EQ(goalieW, ts.season.wins);
    EXPECT_EQ(goalieL, ts.season.losses);
    EXPECT_EQ(goalieT, ts.season.ties);
    // Exactly one goalie is credited with the result of each of the 82 games.
    EXPECT_EQ(goalieGames, 82);
    // Ratings shown to users lie in their range.
    for (int k = 0; k < 6; ++k) {
      EXPECT_GE(teams[c].ratingDisplay[k], 10);
      EXPECT_LE(teams[c].ratingDisplay[k], 46);
    }
  }
  // Each win is another club's loss and each goal for is another club's goal against, so the
  // league totals must match. Ties stay out of both sides.
  EXPECT_EQ(wins, losses);
  EXPECT_EQ(gf, ga);
  // A plausible scoring level: 2.5 to 3.6 goals per team and game.
  EXPECT_GT(gf, 26 * 82 * 25 / 10);
  // The 26 clubs play 2132 team games, so the total must lie above 5330 and below 7675 goals.
  EXPECT_LT(gf, 26 * 82 * 36 / 10);
}

// Walks the 1066 games once, checking each as it goes and counting games per club, home games and
// meetings, then checks the counts.
TEST_F(GeneratedLeague, MasterScheduleIsAFullSeason) {
  uint32_t size = 0;
  void* c = DB_readChunk(kChunkSeasonSchedule, &size, nullptr);
  ASSERT_NE(c, nullptr);
  const auto* games = static_cast<const SchedGame*>(c);
  int played[26] = {}, home[26] = {};
  // Pairs of club and day: a second insert of the same pair means a club would play twice on one
  // day.
  std::set<std::pair<int, int>> teamDay;
  int meet[26][26] = {};
  for (int i = 0; i < 1066; ++i) {
    const SchedGame& g = games[i];
    ASSERT_LT(g.home, 26);
    ASSERT_LT(g.away, 26);
    ASSERT_NE(g.home, g.away);
    // A score of -1 marks a game not yet played.
    EXPECT_EQ(g.homeGoals, -1);
    EXPECT_EQ(g.awayGoals, -1);
    EXPECT_GE(g.day, DB_makeDate(1997, 10, 1));
    EXPECT_LT(g.day, 35904);  // before the playoffs
    EXPECT_NE(g.day, 35811);  // the all-star day is free
    EXPECT_TRUE(teamDay.insert({g.home, g.day}).second);
    EXPECT_TRUE(teamDay.insert({g.away, g.day}).second);
    played[g.home]++;
    played[g.away]++;
    home[g.home]++;
    // Counted in both directions, so meet[t][u] is the number of games between two clubs wherever
    // they were played.
    meet[g.home][g.away]++;
    meet[g.away][g.home]++;
    if (i > 0) {
      // Games are stored in order of day; several may share one day.
      EXPECT_GE(g.day, games[i - 1].day);
    }
  }
  for (int t = 0; t < 26; ++t) {
    EXPECT_EQ(played[t], 82);
    // Half of 82 is 41, so home games may be off balance by at most four either way.
    EXPECT_GE(home[t], 37);
    EXPECT_LE(home[t], 45);
    for (int u = 0; u < 26; ++u)
      if (u != t) {
        // Three games against each of the 25 others make 75, which leaves 7 of a club's 82 for
        // further meetings.
        EXPECT_GE(meet[t][u], 3);
      }
  }
  // The season opens abroad: clubs 0 and 24 before 10 October 1997.
  EXPECT_EQ(games[0].home, 0);
  EXPECT_EQ(games[0].away, 24);
  EXPECT_LT(games[0].day, 35712);
  DB_freeBlock(&c);
}

}  // namespace
