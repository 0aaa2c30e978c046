// Custom team rules on hand-made team tables, and the hidden team built
// both on a made-up player list and on the small data set's exhibition
// file, where it must be stored exactly as it plays.
#include "league/customteam.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "league/trade.h"
#include "match/lineup.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/gameinfo.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"
#include "league/leaguefixture.h"

namespace {

using Table = std::vector<db::TeamRecord>;

constexpr uint32_t kSkater = db::kPosCentre, kGoalie = db::kPosGoalie;

// A team with 'skaters' skaters in slots 0.. and 'goalies' goalies in slots
// 25.., players numbered from 'first' (skaters) and first + 50 (goalies).
void fill(db::TeamRecord& t, int skaters, int goalies, uint32_t first) {
  std::memset(t.roster, 0, sizeof t.roster);
  std::memset(t.lines, 255, sizeof t.lines);
  for (int i = 0; i < skaters; ++i)
    t.roster[i] = db::makeRosterWord(first + i, 1 + i % 4, 0, 0, 1 + i);
  for (int i = 0; i < goalies; ++i) t.roster[25 + i] = db::makeRosterWord(first + 50 + i, kGoalie, 0, 0, 30 + i);
}

Table table() {
  Table t(db::kTeamRecords);
  for (auto& r : t) std::memset(r.lines, 255, sizeof r.lines);
  // Club 0: a full roster of 25 skaters and 3 goalies, players 100...
  fill(t[0], 25, 3, 100);
  t[0].roster[3] |= 1u << 17;  // one injured skater
  return t;
}

int count(const Table& t, int team, bool goalies) {
  int s = 0, g = 0;
  TPCountRoster(t.data(), team, &s, &g);
  return goalies ? g : s;
}

struct AddCase {
  const char* name;
  int skaters, goalies;  // the custom team before
  int sourceSlot;        // in club 0
  int result;
  int slot;              // where the player lands (-1: nowhere)
};

class CTAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(CTAdd, CopiesTheWordIntoTheFirstEmptySlotOfItsKindOrRefuses) {
  const AddCase& c = GetParam();
  Table t = table();
  fill(t[46], c.skaters, c.goalies, 400);
  const Table before = t;
  const uint32_t word = t[0].roster[c.sourceSlot];
  EXPECT_EQ(CTAddRule(t.data(), 46, 0, c.sourceSlot), c.result);
  EXPECT_EQ(std::memcmp(&t[0], &before[0], sizeof t[0]), 0) << "the player stays on his club";
  if (c.slot < 0) {
    EXPECT_EQ(std::memcmp(&t[46], &before[46], sizeof t[46]), 0);
    return;
  }
  EXPECT_EQ(t[46].roster[c.slot], word) << "copied unchanged, number and injury included";
  const bool goalie = db::rosterPosition(word) == kGoalie;
  EXPECT_EQ(count(t, 46, goalie), (goalie ? c.goalies : c.skaters) + 1);
  const bool ready = count(t, 46, false) >= 18 && count(t, 46, true) >= 2;
  EXPECT_EQ(LINEUPValidate(&t[46]), ready ? 1 : 0) << "a ready team gets its lines";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CTAdd,
    ::testing::Values(AddCase{"FirstSkater", 0, 0, 0, 0, 0}, AddCase{"FirstGoalie", 0, 0, 25, 0, 25},
                      AddCase{"InjuredSkaterCopied", 5, 0, 3, 0, 5},
                      AddCase{"EighteenthSkaterWithTwoGoalies", 17, 2, 0, kCTTextReady, 17},
                      AddCase{"SecondGoalieWithEighteenSkaters", 18, 1, 26, kCTTextReady, 26},
                      AddCase{"NineteenthSkaterIsNoNews", 18, 2, 0, 0, 18},
                      AddCase{"ThirdGoalieIsNoNews", 18, 2, 27, 0, 27},
                      AddCase{"EighteenthSkaterWithoutGoalies", 17, 0, 0, 0, 17},
                      AddCase{"TwentySixthSkater", 25, 2, 0, kTPTextTooManySkaters, -1},
                      AddCase{"FourthGoalie", 10, 3, 25, kTPTextTooManyGoalies, -1},
                      AddCase{"SlotPastTheRoster", 0, 0, 28, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CTAddRule, APlayerAlreadyOnTheTeamIsNotAddedTwice) {
  Table t = table();
  fill(t[46], 3, 0, 400);
  ASSERT_EQ(CTAddRule(t.data(), 46, 0, 7), 0);
  const db::TeamRecord once = t[46];
  EXPECT_EQ(CTAddRule(t.data(), 46, 0, 7), -1);
  EXPECT_EQ(std::memcmp(&t[46], &once, sizeof once), 0);
  EXPECT_EQ(count(t, 46, false), 4);
}

TEST(CTAddRule, AHoleIsFilledFirstAndAPoolServesItsFirst28Slots) {
  Table t = table();
  fill(t[47], 6, 0, 400);
  t[47].roster[2] = 0;
  // Pool '0' (record 48) with a skater in slot 27 and one in slot 30.
  auto& pool = reinterpret_cast<db::PoolRecord&>(t[48]);
  pool.entry[27] = db::makeRosterWord(900, kSkater, 0, 1, 44);
  pool.entry[30] = db::makeRosterWord(901, kSkater, 0, 1, 45);
  EXPECT_EQ(CTAddRule(t.data(), 47, 48, 27), 0);
  EXPECT_EQ(t[47].roster[2], pool.entry[27]);
  EXPECT_EQ(CTAddRule(t.data(), 47, 48, 30), -1) << "slots past 27 are not offered";
  EXPECT_EQ(CTAddRule(t.data(), 45, 0, 0), -1) << "only teams 46 and 47 are custom";
  EXPECT_EQ(CTAddRule(t.data(), 46, 30, 0), -1) << "not a source";
}

struct RemoveCase {
  const char* name;
  int skaters, goalies;
  bool nextGame;
  int slot;
  int result;
  bool removed;
};

class CTRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(CTRemove, KeepsTheNextGamesTeamPlayableAndSaysWhenReadinessIsLost) {
  const RemoveCase& c = GetParam();
  Table t = table();
  fill(t[46], c.skaters, c.goalies, 400);
  if (c.skaters >= 18 && c.goalies >= 2) {
    LINEUPClear(&t[46]);
    LINEUPAuto(&t[46]);
  }
  const db::TeamRecord before = t[46];
  EXPECT_EQ(CTRemoveRule(t.data(), 46, c.slot, c.nextGame), c.result);
  if (!c.removed) {
    EXPECT_EQ(std::memcmp(&t[46], &before, sizeof before), 0);
    return;
  }
  EXPECT_FALSE(db::rosterUsed(t[46].roster[c.slot]));
  const bool ready = count(t, 46, false) >= 18 && count(t, 46, true) >= 2;
  if (ready) {
    EXPECT_EQ(LINEUPValidate(&t[46]), 1) << "still ready: lines rebuilt";
  }
  for (uint8_t e : t[46].lines) EXPECT_NE(e, c.slot) << "no line keeps the empty slot";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CTRemove,
    ::testing::Values(RemoveCase{"NextGameKeepsTwoGoalies", 20, 2, true, 25, kCTTextKeepGoalies, false},
                      RemoveCase{"NextGameKeeps18Skaters", 18, 3, true, 0, kCTTextKeepSkaters, false},
                      RemoveCase{"NextGameMayDropTheThirdGoalie", 18, 3, true, 27, 0, true},
                      RemoveCase{"NextGameMayDropThe19thSkater", 19, 2, true, 4, 0, true},
                      RemoveCase{"ReadyTeamLosesASkater", 18, 2, false, 0, kCTTextNoLongerSkaters, true},
                      RemoveCase{"ReadyTeamLosesAGoalie", 18, 2, false, 26, kCTTextNoLongerGoalies, true},
                      RemoveCase{"StillReady", 20, 3, false, 5, 0, true},
                      RemoveCase{"NeverReady", 10, 1, false, 2, 0, true},
                      RemoveCase{"EmptySlot", 10, 1, false, 20, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CTInNextGame, EitherSideOfTheExhibitionGame) {
  db::ExhibSettings s{};
  s.homeTeam = 47;
  s.awayTeam = 3;
  EXPECT_TRUE(CTInNextGame(s, 47));
  EXPECT_FALSE(CTInNextGame(s, 46));
  s.awayTeam = 46;
  EXPECT_TRUE(CTInNextGame(s, 46));
}

TEST(TPTeamComplete, CountsTheLiveTableInjuredIncluded) {
  Table t = table();
  struct {
    int skaters, goalies;
    int32_t want;
  } const cases[] = {{18, 2, 1}, {17, 3, 0}, {25, 1, 0}, {25, 3, 1}, {0, 0, 0}};
  db::TeamRecord* saved = g_dbCaches.teams;
  g_dbCaches.teams = t.data();
  for (const auto& c : cases) {
    fill(t[47], c.skaters, c.goalies, 400);
    t[47].roster[0] |= 1u << 17;
    EXPECT_EQ(TPTeamComplete(47), c.want) << c.skaters << " skaters, " << c.goalies << " goalies";
  }
  EXPECT_EQ(TPTeamComplete(48), 0) << "a pool is no team";
  EXPECT_EQ(TPTeamComplete(-1), 0);
  g_dbCaches.teams = nullptr;
  EXPECT_EQ(TPTeamComplete(0), 0) << "nothing loaded";
  g_dbCaches.teams = saved;
}

TEST(CTSourceTeam, ClubsThenThePools) {
  EXPECT_EQ(CTSourceTeam(0), 0);
  EXPECT_EQ(CTSourceTeam(25), 25);
  EXPECT_EQ(CTSourceTeam(26), db::kPoolZero);
  EXPECT_EQ(CTSourceTeam(27), db::kPoolOne);
  EXPECT_EQ(CTSourceTeam(28), -1);
  EXPECT_EQ(CTSourceTeam(-1), -1);
}

// ---- the hidden team ---------------------------------------------------------------

// Players 1176..1203 as positions; 0 marks a place that is no player.
std::vector<db::RawPlayer> rawPlayers(const std::array<uint32_t, 28>& positions) {
  std::vector<db::RawPlayer> raw(db::kPlayerNumbers);
  for (int i = 0; i < 28; ++i) raw[1176 + i].word1 = positions[i];
  return raw;
}

int rating(const db::AIRec& r, bool goalie, int k) {
  return goalie ? AttrAccessors.goalieGet[k](&r) : AttrAccessors.skaterGet[k](&r);
}

TEST(CTBuildHiddenRoster, PinsEverySlotAndRating) {
  // Goalies at places 2, 13 and 20, the rest skaters.
  std::array<uint32_t, 28> pos{};
  for (int i = 0; i < 28; ++i) pos[i] = 1 + i % 4;
  pos[2] = pos[13] = pos[20] = kGoalie;
  const auto raw = rawPlayers(pos);
  std::vector<db::AIRec> ai(db::kPlayerNumbers);
  for (int p = 1176; p < 1204; ++p)
    for (int k = 0; k < kAttributes; ++k) {
      AttrAccessors.skaterSet[k](&ai[p], 5);
      AttrAccessors.goalieSet[k](&ai[p], 5);
    }
  // Player 1188 (place 12, skater slot 11) rates 15 in one attribute and
  // is raised to 13: a rating is never lowered by the raise.
  AttrAccessors.skaterSet[4](&ai[1188], 15);
  Table t = table();
  for (uint32_t& w : t[46].roster) w = 0xA0000000u | db::makeRosterWord(7, 2, 2, 1, 50);
  EXPECT_EQ(CTBuildHiddenRoster(t.data(), raw.data(), ai.data()), 28);
  // Skater slots in place order skipping the goalies; goalies 25, 26, 27.
  const int goalieSlot[3] = {25, 26, 27};
  int skater = 0, goalie = 0;
  int playerInSlot[28] = {};
  for (int place = 0; place < 28; ++place) {
    const int slot = pos[place] == kGoalie ? goalieSlot[goalie++] : skater++;
    const uint32_t number = place == 13 ? 13 : kCTHiddenJersey[place];
    const uint32_t want = 0xA0000000u | db::makeRosterWord(1176 + place, pos[place], 0, kCTHiddenRookie[place], number);
    // The line-up may scratch the players it does not dress (status bits).
    EXPECT_EQ(t[46].roster[slot] & ~(0xFu << 16), want) << "place " << place << " slot " << slot;
    playerInSlot[slot] = 1176 + place;
  }
  EXPECT_EQ(LINEUPValidate(&t[46]), 1) << "the team has its lines";
  // Ratings by slot: raised, then three set to 14.
  std::array<int, 28> want{};
  want.fill(5);
  for (int s : {25, 8, 12, 19, 20, 23}) want[s] = 15;
  for (int s : {11}) want[s] = 13;
  for (int s : {1, 26, 24}) want[s] = 14;
  for (int s = 0; s < 28; ++s) {
    const bool g = s >= 25;
    for (int k = 0; k < kAttributes; ++k) {
      const int w = (s == 11 && k == 4) ? 15 : want[s];
      ASSERT_EQ(rating(ai[playerInSlot[s]], g, k), w) << "slot " << s << " attribute " << k;
    }
  }
  // Only the 28 players' ratings move.
  EXPECT_EQ(ai[1175].word[0] | ai[1175].word[1] | ai[1175].word[2], 0u);
}

TEST(CTBuildHiddenRoster, AnotherMixNeverOverrunsTheSlots) {
  std::array<uint32_t, 28> pos{};
  pos.fill(kGoalie);  // 28 goalies: three placed
  pos[27] = 0;        // not a player
  auto raw = rawPlayers(pos);
  std::vector<db::AIRec> ai(db::kPlayerNumbers);
  Table t = table();
  EXPECT_EQ(CTBuildHiddenRoster(t.data(), raw.data(), ai.data()), 3);
  for (int s = 0; s < 25; ++s) EXPECT_FALSE(db::rosterUsed(t[46].roster[s]));
  EXPECT_EQ(db::rosterPlayer(t[46].roster[27]), 1178u);
  pos.fill(kSkater);  // 28 skaters: 25 placed
  raw = rawPlayers(pos);
  EXPECT_EQ(CTBuildHiddenRoster(t.data(), raw.data(), ai.data()), 25);
  EXPECT_EQ(db::rosterPlayer(t[46].roster[24]), 1200u);
  EXPECT_FALSE(db::rosterUsed(t[46].roster[25]));
}

// On the small data set's exhibition file: the hidden team is stored as it
// plays, and a failed store changes nothing.
TEST(CTHiddenTeam, IsStoredWithItsLinesAndExactlyThe28Ratings) {
  leaguetest::LeagueFiles files;
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  ASSERT_NE(g_dbCaches.aiRecs, nullptr);
  const std::vector<db::AIRec> aiBefore(g_dbCaches.aiRecs, g_dbCaches.aiRecs + db::kPlayerNumbers);
  const db::TeamRecord team46 = g_dbCaches.teams[46], team47 = g_dbCaches.teams[47];
  // A failed store leaves memory as it was.
  dbio::failAfter(0);
  EXPECT_EQ(CTHiddenTeam(), DB_ERROR);
  dbio::failAfter(-1);
  EXPECT_EQ(std::memcmp(g_dbCaches.aiRecs, aiBefore.data(), aiBefore.size() * sizeof(db::AIRec)), 0);
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[46], &team46, sizeof team46), 0);
  ASSERT_EQ(CTHiddenTeam(), DB_OK);
  const db::TeamRecord built = g_dbCaches.teams[46];
  const std::vector<db::AIRec> aiBuilt(g_dbCaches.aiRecs, g_dbCaches.aiRecs + db::kPlayerNumbers);
  // Every used slot holds one of the 28 with his jersey by place.
  for (uint32_t w : built.roster) {
    if (!db::rosterUsed(w)) continue;
    const int place = static_cast<int>(db::rosterPlayer(w)) - kCTHiddenFirst;
    ASSERT_TRUE(place >= 0 && place < kCTHiddenCount);
    EXPECT_EQ(db::rosterNumber(w), place == 13 ? 13u : kCTHiddenJersey[place]);
  }
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[46], &built, sizeof built), 0) << "stored with the lines it plays";
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[47], &team47, sizeof team47), 0);
  for (int p = 0; p < db::kPlayerNumbers; ++p) {
    const bool listed = p >= 1176 && p < 1204;
    ASSERT_EQ(std::memcmp(&g_dbCaches.aiRecs[p], listed ? &aiBuilt[p] : &aiBefore[p], sizeof(db::AIRec)), 0)
        << "player " << p;
  }
}

// The data set's players 1176-1203 are the hidden team's 25 skaters and 3
// goalies (the goalies last), so the built team is complete and plays: it
// can be chosen for an exhibition game and the game is set up with it.
TEST(CTHiddenTeam, IsCompleteAndAnExhibitionGameIsSetUpWithIt) {
  leaguetest::LeagueFiles files;
  ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  ASSERT_NE(raw, nullptr);
  for (int p = kCTHiddenFirst; p < kCTHiddenFirst + kCTHiddenCount; ++p)
    EXPECT_EQ(db::rawPosition(raw[p].word1) == kGoalie, p >= 1201) << "player " << p;

  ASSERT_EQ(CTHiddenTeam(), DB_OK);
  EXPECT_EQ(TPTeamComplete(46), 1);
  const db::TeamRecord& team = g_dbCaches.teams[46];
  // Every slot is filled, and each player's slot is his place in the list.
  for (int s = 0; s < db::kRosterSlots; ++s) {
    ASSERT_TRUE(db::rosterUsed(team.roster[s])) << "slot " << s;
    EXPECT_EQ(db::rosterPlayer(team.roster[s]), static_cast<uint32_t>(kCTHiddenFirst + s)) << "slot " << s;
    EXPECT_EQ(db::rosterPosition(team.roster[s]) == kGoalie, s >= 25) << "slot " << s;
  }
  EXPECT_EQ(LINEUPValidate(&g_dbCaches.teams[46]), 1);
  // The goalie rated 15 (slot 25) starts.
  EXPECT_EQ(team.lines[52], 25);

  db::ExhibSettings e{};
  ASSERT_EQ(DB_readExhibSettings(&e), DB_OK);
  e.homeTeam = 46;
  e.awayTeam = 3;
  ASSERT_EQ(DB_writeExhibSettings(e), DB_OK);
  db::GameInfo* block = DB_constructGame(nullptr);
  ASSERT_NE(block, nullptr);
  const db::ConstructedGame& g = block->game;
  EXPECT_EQ(g.homeTeam, 46);
  EXPECT_EQ(g.side[0].team, 46);
  EXPECT_EQ(DB_validateConstructedGame(g, true), 0);
  // 18 skaters and the two goalies dressed, all from the list; the starter
  // is the goalie of slot 25.
  for (int i = 0; i < db::kDressed; ++i) {
    const uint32_t number = db::rawPlayerNumber(g.side[0].player[i].word0);
    EXPECT_GE(number, static_cast<uint32_t>(kCTHiddenFirst)) << "dressed " << i;
    EXPECT_LT(number, static_cast<uint32_t>(kCTHiddenFirst + kCTHiddenCount)) << "dressed " << i;
    EXPECT_EQ(db::rawPosition(g.side[0].player[i].word1) == kGoalie, i >= 18) << "dressed " << i;
  }
  EXPECT_EQ(db::rawPlayerNumber(g.side[0].player[g.side[0].lines[52]].word0), 1201u);
  void* freed = block;
  DB_freeBlock(&freed);
}

}  // namespace
