// Creating leagues through SEASCreateLeague on the generated data set: the
// header of each type, the schedule written, the league saved whole, the
// name and the settings; and creations that cannot finish (no free file
// number, a failing disk) leaving the current league as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "league/creation.h"
#include "league/creationfixture.h"
#include "league/leaguerecords.h"
#include "league/schedule.h"
#include "shell/dbio.h"

namespace {

using db::LeagueHeader;
using db::SchedGame;
using leaguetest::CreationTest;

struct TypeCase {
  const char* name;
  int type, first, second;
  uint8_t flags;
  int games, seriesLength, teams;
  uint8_t allStarHome, allStarAway;
  uint16_t firstDay;  // of the season schedule (0: none)
};

const TypeCase kTypes[] = {
    {"season82_best7", 3, 0, 0, 0x6B, 1066, 7, 26, 255, 255, 0},
    {"season25_best3", 3, 1, 2, 0x6B, 325, 3, 26, 100, 100, 0},
    {"playoffs_best5", 4, 1, 0, 0x5C, 0, 5, 16, 255, 255, 0},
    {"group16_4", 6, 0, 0, 0x4E, 224, 0, 16, 255, 255, kDayTournamentStart},
    {"group12_4", 6, 1, 0, 0x4E, 120, 0, 12, 255, 255, kDayTournamentStart},
    {"group8_1", 6, 2, 3, 0x4E, 12, 0, 8, 255, 255, kDayTournamentStart},
    {"tournament", 5, 0, 0, 0x4D, 12, 0, 8, 255, 255, kDayTournamentStart},
    {"groups_only", 7, 0, 0, 0x4F, 12, 0, 8, 255, 255, kDayGroupsOnlyStart},
};

bool sameGame(const SchedGame& a, const SchedGame& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CreateEachType : public CreationTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(CreateEachType, WritesTheTypesHeaderAndScheduleAndSavesThemWhole) {
  const TypeCase& c = GetParam();
  ASSERT_EQ(create(c.type, c.first, c.second, "Winter"), kSEASCreated);
  int number = 0;
  EXPECT_EQ(std::string(DB_currentLeagueName(&number)), "\"Winter\" " + std::string(SEASTypeWord(c.type)));
  EXPECT_EQ(number, 2);
  EXPECT_EQ(DB_loadedLeagueFile(), 2);
  EXPECT_EQ(dir.mode, c.type);
  EXPECT_EQ(dir.league, 2);
  EXPECT_EQ(SEASState.leagueName[0], '\0');

  const LeagueHeader live = *LHLoaded();
  EXPECT_EQ(live.flags, c.flags);
  EXPECT_EQ(live.games, c.games);
  EXPECT_EQ(live.seriesLength, c.seriesLength);
  EXPECT_EQ(live.teams, c.teams);
  EXPECT_EQ(live.allStarHomeGoals, c.allStarHome);
  EXPECT_EQ(live.allStarAwayGoals, c.allStarAway);
  EXPECT_EQ(live.userSlot, 255);
  EXPECT_LT(live.seed, kLeagueSeedRange);
  for (const db::LeagueTeamEntry& e : live.team) {
    EXPECT_EQ(e.flags, 0);
    EXPECT_STREQ(e.owner, STRGet(0, 50));
  }
  for (int i = 0; i < c.teams / 2; ++i) {
    switch (c.type) {
      case 3:
        EXPECT_EQ(live.slotTeam[2 * i], SEASSeasonSlotTable[2 * i]);
        break;
      case 5:
      case 7:
        EXPECT_EQ(live.slotTeam[2 * i], SEASState.nationalList[i]);
        EXPECT_EQ(live.slotTeam[2 * i + 1], SEASState.nationalList[i + 8]);
        break;
      default:
        EXPECT_EQ(live.slotTeam[2 * i], SEASState.pairing[i]);
        EXPECT_EQ(live.slotTeam[2 * i + 1], SEASState.pairing[i + 8]);
    }
  }

  const std::span<SchedGame> season = LHSeasonSchedule(live);
  ASSERT_EQ(season.size(), static_cast<size_t>(c.games));
  for (const SchedGame& g : season) {
    ASSERT_TRUE(SGReal(g));
    ASSERT_LT(g.home, c.teams);
    ASSERT_LT(g.away, c.teams);
  }
  if (c.firstDay != 0) {
    EXPECT_EQ(season.front().day, c.firstDay);
  }
  if (c.type == 4) {
    // The first round is in the playoff schedule, seeds 1 v 8 of the first
    // conference (slots 0 and 14) first.
    const SchedGame g = LHPlayoffSchedule()[0];
    EXPECT_EQ(g.home, 0);
    EXPECT_EQ(g.away, 14);
    EXPECT_EQ(g.day, kDayFirstPlayoff);
  }

  // What is on disk is what is in memory: load the file again from scratch.
  std::vector<SchedGame> playoff(LHPlayoffSchedule().begin(), LHPlayoffSchedule().end());
  std::vector<SchedGame> seasonCopy(season.begin(), season.end());
  DB_shutdown();
  ASSERT_EQ(DB_init(), DB_OK);
  ASSERT_EQ(DB_setCurrentFile(nullptr, 2), DB_OK);
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  ASSERT_NE(LHLoaded(), nullptr);
  EXPECT_EQ(std::memcmp(LHLoaded(), &live, sizeof live), 0) << "the header on disk is the live one";
  const std::span<SchedGame> reread = LHSeasonSchedule(*LHLoaded());
  ASSERT_EQ(reread.size(), seasonCopy.size());
  EXPECT_TRUE(std::equal(reread.begin(), reread.end(), seasonCopy.begin(), sameGame));
  const std::span<SchedGame> playoffReread = LHPlayoffSchedule();
  ASSERT_EQ(playoffReread.size(), playoff.size());
  EXPECT_TRUE(std::equal(playoffReread.begin(), playoffReread.end(), playoff.begin(), sameGame));
}

INSTANTIATE_TEST_SUITE_P(Types, CreateEachType, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreationTest, TheNameIsCutToFifteenCharactersAndRefusedNowhereElse) {
  ASSERT_EQ(create(3, 0, 0, "A name much longer than fifteen"), kSEASCreated);
  EXPECT_EQ(std::string(DB_currentLeagueName(nullptr)), "\"A name much lon\" " + std::string(SEASTypeWord(3)));
}

TEST_F(CreationTest, OriginalRostersComeFromTheCDCopy) {
  // The exhibition file on disk gets a changed roster; the CD's copy keeps
  // the generated one, and a league of original rosters is made from that.
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  const uint32_t original = g_dbCaches.teams[3].roster[0];
  g_dbCaches.teams[3].roster[0] = g_dbCaches.teams[3].roster[1];
  ASSERT_EQ(DB_writeChunk(db::kChunkTeamRecords, g_dbCaches.teams, sizeof(db::TeamRecord) * 50, 50), DB_OK);
  DB_freeLeague();

  SEASState.rostersChoice = 1;
  ASSERT_EQ(create(3, 0, 0), kSEASCreated);
  EXPECT_EQ(g_dbCaches.teams[3].roster[0], original);
  SEASState.rostersChoice = 0;
  ASSERT_EQ(create(3, 0, 0), kSEASCreated);
  EXPECT_EQ(DB_loadedLeagueFile(), 3);
  EXPECT_NE(g_dbCaches.teams[3].roster[0], original);
}

// Loads league n as the current one, as the front end has it between screens.
void loadLeague(int n) {
  ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  ASSERT_NE(LHLoaded(), nullptr);
}

TEST_F(CreationTest, WithNoFreeFileNumberTheCurrentLeagueIsLeftAlone) {
  ASSERT_EQ(create(3, 1, 0, "Kept"), kSEASCreated);
  for (int n = 3; n < 100; ++n) dbtest::writeFile(dir.file(n), {1, 2, 3});  // damaged leagues
  DB_shutdown();
  ASSERT_EQ(DB_init(), DB_OK);
  loadLeague(2);
  LHLoaded()->userSlot = 7;  // a change in memory the failed creation must not lose
  const LeagueHeader before = *LHLoaded();
  const std::vector<uint8_t> fileBefore = dbtest::readFile(dir.file(2));

  EXPECT_EQ(create(6, 0, 0, "Full"), kSEASNoFreeFile);
  EXPECT_EQ(DB_currentFile(), 2);
  EXPECT_EQ(DB_loadedLeagueFile(), 2);
  EXPECT_EQ(dir.mode, 3);
  EXPECT_EQ(dir.league, 2);
  ASSERT_NE(LHLoaded(), nullptr);
  EXPECT_EQ(dbtest::readFile(dir.file(2)), fileBefore) << "nothing written into the current league";
  EXPECT_EQ(LHLoaded()->games, before.games);
  EXPECT_EQ(SEASState.leagueName[0], '\0');
}

TEST_F(CreationTest, AFailingDiskWritesIntoNoOtherLeague) {
  // Count the operations of a whole creation, then fail the disk at points
  // spread over it: the result says so, the settings still name the league
  // that was current, and neither it nor the exhibition file was written
  // (a creation that went on after a failed step wrote its schedule into
  // whatever file was current).
  ASSERT_EQ(create(3, 1, 0, "First"), kSEASCreated);
  loadLeague(2);
  dbio::failAfter(1 << 30);
  ASSERT_EQ(create(6, 2, 3, "Counted"), kSEASCreated);
  const int total = dbio::operationCount();
  dbio::failAfter(-1);
  ASSERT_EQ(DB_deleteFile(nullptr, 3), DB_OK);
  ASSERT_GT(total, 10);
  const std::vector<uint8_t> league = dbtest::readFile(dir.file(2));
  const std::vector<uint8_t> exhibition = dbtest::readFile(dir.file(1));

  for (int k = 0; k < 8; ++k) {
    const int after = total * k / 8;
    SCOPED_TRACE(after);
    DB_shutdown();
    ASSERT_EQ(DB_init(), DB_OK);
    dir.mode = 3;
    dir.league = 2;
    loadLeague(2);
    dbio::failAfter(after);
    EXPECT_EQ(create(6, 2, 3, "Failing"), kSEASFailed);
    dbio::failAfter(-1);
    EXPECT_EQ(dir.mode, 3);
    EXPECT_EQ(dir.league, 2);
    EXPECT_EQ(dbtest::readFile(dir.file(2)), league);
    EXPECT_EQ(dbtest::readFile(dir.file(1)), exhibition);
    // The disk failed for the clean-up as well: remove what it left.
    std::filesystem::remove(dir.file(3));
  }
}

}  // namespace

namespace {

TEST_F(CreationTest, GeneratedRostersKeepClubAndNationalPlayerNumbersApart) {
  // Seasons injure players up to 699 and group leagues from 699 on, so
  // every club player must be numbered up to 699 and every national-team
  // player from 699 on.
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  uint32_t highestClub = 0, lowestNational = 0xFFFF;
  for (int t = 0; t < 46; ++t) {
    if (t == 26 || t == 27) continue;  // the all-star teams hold club players
    for (uint32_t w : g_dbCaches.teams[t].roster) {
      if (!db::rosterUsed(w)) continue;
      if (t < 26) highestClub = std::max(highestClub, db::rosterPlayer(w));
      else lowestNational = std::min(lowestNational, db::rosterPlayer(w));
    }
  }
  EXPECT_EQ(highestClub, 699u);
  EXPECT_EQ(lowestNational, 700u);
}

}  // namespace
