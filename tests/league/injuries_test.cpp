// Pre-season injuries of new leagues made from the generated data set: how
// many, how long, who and when, listed at most three a player, and on disk
// after the creation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "league/creationfixture.h"
#include "league/injuries.h"
#include "league/leaguerecords.h"

namespace {

using db::InjuryChunk;
using db::SchedGame;
using leaguetest::CreationTest;

// type, first and second go to create() unchanged. count is what INJSeasonCount must give for the
// created league, and also the highest injury number that may be in use.
struct InjuryCase {
  const char* name;
  int type, first, second;
  int count;
};

class PreSeasonInjuries : public CreationTest, public ::testing::WithParamInterface<InjuryCase> {};

// The first team record whose roster holds the player in a used slot.
int teamOf(int player) {
  // The lowest record number wins for a player held by two records. The -1 for a player on no
  // roster matches no slot in the caller, so its slot assertion fails.
  for (int t = 0; t < db::kTeamRecords; ++t)
    for (uint32_t w : g_dbCaches.teams[t].roster)
      if (db::rosterUsed(w) && static_cast<int>(db::rosterPlayer(w)) == player) return t;
  return -1;
}

// The chunk leads from a player to a list to injury numbers, so the first pass inverts that into
// playerOf. The second pass can then go through the injuries by number and still know whose each
// one is.
TEST_P(PreSeasonInjuries, FollowTheRulesOfTheLeagueType) {
  const InjuryCase& c = GetParam();
  ASSERT_EQ(create(c.type, c.first, c.second), kSEASCreated);
  const db::LeagueHeader& h = *LHLoaded();
  const InjuryChunk& chunk = *g_dbCaches.injuries;
  EXPECT_EQ(INJSeasonCount(h.games), c.count);

  // Every injury 1..count is filled and listed once, none after it.
  std::vector<int> playerOf(256, -1);
  int unlisted = 0, fullLists = 0;
  for (int p = 0; p < db::kPlayerNumbers; ++p) {
    const int list = chunk.listOf[p];
    if (list == 0) continue;
    for (uint8_t n : chunk.lists[list]) {
      if (n == 0) continue;
      // This also catches two players sharing one list number, since the shared list would be
      // walked once for each of them.
      ASSERT_EQ(playerOf[n], -1) << "injury " << int(n) << " listed twice";
      playerOf[n] = p;
    }
    // A filled third place means the list is full; the total is needed at the end to account for
    // unlisted injuries.
    fullLists += chunk.lists[list][2] != 0;
  }
  for (int n = 1; n < 256; ++n) {
    const db::Injury& inj = chunk.injuries[n];
    // With a count of 4, for example, numbers 5 to 255 must have length 0.
    if (n > c.count) {
      EXPECT_EQ(inj.length, 0) << n;
      continue;
    }
    SCOPED_TRACE(n);
    // The low seven bits are the kind and the top bit marks an injury as begun: 0x85 would be kind
    // 5, begun.
    const int kind = inj.kind & 0x7F;
    EXPECT_EQ(inj.kind & 0x80, 0) << "not begun";
    ASSERT_LT(kind, kInjuryKinds);
    EXPECT_GE(inj.length, INJMinLength(kind));
    EXPECT_LE(inj.length, INJMaxLength(kind));
    const int player = playerOf[n];
    if (player < 0) {
      // Only a player whose three places are taken leaves an injury unlisted.
      ++unlisted;
      continue;
    }
    // This bound and the one for type 6 both include kINJLastClubPlayer itself; type 5 has no
    // bound on the player number.
    if (c.type == 3 || c.type == 4) {
      EXPECT_LE(player, kINJLastClubPlayer);
    }
    if (c.type == 6) {
      EXPECT_GE(player, kINJLastClubPlayer);
    }
    EXPECT_NE(db::rawPosition(DB_cachedRawPlayers()[player].word1), db::kPosGoalie);
    const int team = teamOf(player);
    int slot = -1;
    // The schedule names slots, not team records, so the team has to be translated before its
    // games can be looked up.
    for (int s = 0; s < h.teams; ++s)
      if (h.slotTeam[s] == team) slot = s;
    ASSERT_GE(slot, 0) << "player " << player << " of team " << team << " plays in the league";
    // In a playoffs-only league the injuries share one fixed start day, so the season schedule is
    // not consulted.
    if (c.type == 4) {
      EXPECT_EQ(inj.startDay, kDayFirstPlayoff);
      continue;
    }
    bool onGameDay = false;
    for (const SchedGame& g : LHSeasonSchedule(h))
      onGameDay |= (g.home == slot || g.away == slot) && g.day == inj.startDay;
    EXPECT_TRUE(onGameDay) << "start day " << inj.startDay << " is a game day of slot " << slot;
  }

  if (unlisted > 0) {

    EXPECT_GT(fullLists, 0);

  }

  // The file holds them.
  const InjuryChunk live = chunk;
  // The comparison needs the copy taken above because chunk and h refer to the loaded league,
  // which is released here and read again from disk.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(std::memcmp(g_dbCaches.injuries, &live, sizeof live), 0);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Types, PreSeasonInjuries,
                         ::testing::Values(InjuryCase{"season82", 3, 0, 0, 244},
                                           InjuryCase{"season25", 3, 1, 0, 77},
                                           InjuryCase{"playoffs", 4, 0, 0, 4},
                                           InjuryCase{"group16_4", 6, 0, 0, 54},
                                           InjuryCase{"group12_1", 6, 1, 3, 10},
                                           InjuryCase{"tournament", 5, 0, 0, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InjuryTables, LengthBoundsFollowTheDurations) {
  // Kind 0 (1, 2): 3 + rand mod 14, so 3..16; kind 84 (16, 20): 21..55.
  EXPECT_EQ(INJMinLength(0), 3);
  EXPECT_EQ(INJMaxLength(0), 16);
  EXPECT_EQ(INJMinLength(84), 21);
  EXPECT_EQ(INJMaxLength(84), 55);
  int kinds = 0;
  // Both ends of a group are included, hence the + 1. The sum and the two end checks together
  // expose a gap or an overlap, unless one hides another of equal size.
  for (const INJGroup& g : INJGroups) kinds += g.last - g.first + 1;
  EXPECT_EQ(kinds, kInjuryKinds);
  EXPECT_EQ(INJGroups.front().first, kInjuryFirstText);
  EXPECT_EQ(INJGroups.back().last, kInjuryFirstText + kInjuryKinds - 1);
}

TEST_F(CreationTest, AGroupLeagueWithNobodyToInjureGetsNoInjuries) {
  // Clubs only: a group league injures players from 699 on, which no club
  // of the first sixteen holds. The draws must end, with no injury made.
  for (int i = 0; i < 16; ++i) SEASState.pairing[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  ASSERT_EQ(SEASCreateLeague(6, 0, 0, "Clubs"), kSEASCreated);
  const InjuryChunk& chunk = *g_dbCaches.injuries;
  for (int n = 0; n < 256; ++n) EXPECT_EQ(chunk.injuries[n].length, 0);
  for (int p = 0; p < db::kPlayerNumbers; ++p) EXPECT_EQ(chunk.listOf[p], 0);
}

}  // namespace

namespace {

// Starts from a created season with its drawn injuries wiped, so a test can hand out list and
// injury numbers from 1. The roster status bits are separate and are set by the tests themselves.
class InjuryReport : public leaguetest::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    ASSERT_EQ(create(3, 1, 0), kSEASCreated);
    *g_dbCaches.injuries = InjuryChunk{};
  }
  // Gives the player list 'list' with the given injuries (numbers 1, 2, ...
  // from 'first').
  void injure(uint32_t player, int list, int first, std::initializer_list<db::Injury> injuries) {
    InjuryChunk& c = *g_dbCaches.injuries;
    // Number 0 stands for no list and no injury, so list and first must be at least 1. A list has
    // three places, and callers must keep their number ranges apart or later calls overwrite
    // earlier injuries.
    c.listOf[player] = static_cast<uint8_t>(list);
    int place = 0;
    for (const db::Injury& inj : injuries) {
      c.injuries[first] = inj;
      c.lists[list][place++] = static_cast<uint8_t>(first++);
    }
  }
};

TEST_F(InjuryReport, ShowsBegunInjuriesInEffectOnTheDay) {
  db::TeamRecord& team = g_dbCaches.teams[4];
  const uint16_t day = 36000;
  const uint32_t a = db::rosterPlayer(team.roster[0]);
  team.roster[0] |= 2u << 16;  // injured
  injure(a, 1, 1,
         {{35990, 0x80 | 5, 10},    // ends on the day: shown
          {36000, 0x80 | 6, 10},    // starts on the day: not yet
          {35995, 7, 20}});         // not begun: not shown
  const uint32_t b = db::rosterPlayer(team.roster[1]);
  team.roster[1] |= 1u << 16;  // out, no injury in effect
  // 35000 + 5 ends long before day 36000. The player is still reported because the roster status
  // decides who is listed, and the injuries only decide what is shown under the name.
  injure(b, 2, 4, {{35000, 0x80 | 1, 5}});

  INJReport r;
  INJCollectReport(4, day, r);
  EXPECT_EQ(r.day, day);
  ASSERT_EQ(r.count, 2);
  // The report packs the player number above a four-bit status, here 2 from the roster word.
  EXPECT_EQ(r.players[0].playerStatus, a * 16 + 2);
  ASSERT_EQ(r.players[0].shownCount, 1);
  EXPECT_EQ(r.players[0].shown[0], 1);
  EXPECT_EQ(r.players[1].playerStatus, b * 16 + 1);
  EXPECT_EQ(r.players[1].shownCount, 0);
  // The second player has nothing to show and adds no lines: 1 + 2 x 1 + 1 = 4 comes from the
  // first alone.
  EXPECT_EQ(INJReportLines(r), 4) << "name, two lines for the injury, an empty line";
}

TEST_F(InjuryReport, ListsTheFirstEightPlayersOutInRosterOrder) {
  db::TeamRecord& team = g_dbCaches.teams[4];
  for (int s = 0; s < 10; ++s) {
    team.roster[s] |= 2u << 16;
    // Player s gets list s + 1 and injuries 3s + 1 to 3s + 3, so nothing overlaps: the last, s =
    // 9, uses list 10 and injuries 28 to 30.
    injure(db::rosterPlayer(team.roster[s]), s + 1, 3 * s + 1,
           {{35990, 0x80 | 1, 30}, {35991, 0x80 | 2, 30}, {35992, 0x80 | 3, 30}});
  }
  INJReport r;
  INJCollectReport(4, 36000, r);
  ASSERT_EQ(r.count, kINJReportPlayers);
  for (int i = 0; i < kINJReportPlayers; ++i) {
    EXPECT_EQ(r.players[i].playerStatus >> 4, db::rosterPlayer(team.roster[i])) << i;
    EXPECT_EQ(r.players[i].shownCount, 3);
  }
  // Each player takes 1 + 2 x 3 + 1 = 8 lines, and eight players are listed.
  EXPECT_EQ(INJReportLines(r), 8 * 8);
}

TEST_F(InjuryReport, TheDayIsTheSlotsNextUnplayedGame) {
  const db::SchedGame first = LHSeasonSchedule(*LHLoaded())[0];
  EXPECT_EQ(INJReportDay(first.home), first.day);
  // Goals of -1 mark an unplayed game, so a 2-2 score in all of the slot's games leaves it no next
  // one. The report day then falls back to the day of the last result.
  for (db::SchedGame& g : LHSeasonSchedule(*LHLoaded()))
    if (g.home == first.home || g.away == first.home) g.homeGoals = g.awayGoals = 2;
  EXPECT_EQ(INJReportDay(first.home), SNLastResultDay());
}

}  // namespace
