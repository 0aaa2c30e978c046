// Created players: the points budget, the field rules (jersey numbers,
// birth dates, heights and weights in both unit systems), taking a real
// player over, and storing, refusing, editing and deleting created players
// in the exhibition file.
#include "league/createplayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "league/leaguefixture.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"

namespace {

// Every test starts from this state. The changed flag is cleared last because the setup calls are
// edits too, so a test that finds it set knows its own calls did it. Position 5 gives a goalie,
// and the default of 1 gives a skater.
CPState newPlayer(int position = 1) {
  CPState s;
  CPNewPlayer(s, "Lakeview");
  CPSetPosition(s, position);
  s.changed = false;
  return s;
}

// ---------------------------------------------------------------------------
// The budget.

TEST(CreatePlayerBudget, NewPlayerStartsWithTheWholeBudgetAndRatingZero) {
  const CPState s = newPlayer();
  EXPECT_EQ(CPBudget(0), 204);
  EXPECT_EQ(CPBudget(1), 216);
  EXPECT_EQ(s.remaining, 204);
  // Index 0 is the overall rating and index 8 lies outside the budget. That leaves 17 of the 19
  // attributes to spend on, and a new skater holds 0 in each of them. The 7 in attribute 8 costs
  // nothing.
  for (int k = 0; k < 19; ++k) EXPECT_EQ(CPAttribute(s, 0, k), k == 8 ? 7 : 0) << k;
  const CPState g = newPlayer(5);
  EXPECT_EQ(g.remaining, 216) << "the goalie page has its own buffer and budget";
}

TEST(CreatePlayerBudget, SpendingStopsWhereThePointsRunOut) {
  CPState s = newPlayer();
  const int8_t* list = nullptr;
  // CPBudgeted returns the count and points list at the attribute indices that cost points. The
  // calls below go through this list instead of counting from 1, which would run into attribute 8.
  ASSERT_EQ(CPBudgeted(0, &list), 17);
  EXPECT_EQ(CPSpendPoints(s, list[0], 15), 15);
  EXPECT_EQ(s.remaining, 189);
  // The rating is the budgeted sum divided by 17 in whole numbers, so 15 points still rate 0. When
  // all 204 are spent, 204 / 17 gives the 12 expected further down.
  EXPECT_EQ(CPAttribute(s, 0, 0), 15 / 17);
  // Twelve more attributes at 15 make thirteen in all: 13 * 15 = 195, and 204 - 195 leaves 9. The
  // next request for 15 can therefore be met only in part, and CPSpendPoints returns the value it
  // really set.
  for (int i = 1; i < 13; ++i) ASSERT_EQ(CPSpendPoints(s, list[i], 15), 15) << i;
  EXPECT_EQ(s.remaining, 9);
  EXPECT_EQ(CPSpendPoints(s, list[13], 15), 9) << "the fourteenth stops at 9";
  EXPECT_EQ(s.remaining, 0);
  EXPECT_EQ(CPAttribute(s, 0, list[13]), 9);
  EXPECT_EQ(CPAttribute(s, 0, 0), 12) << "a fully spent skater rates 12";
  EXPECT_EQ(CPSpendPoints(s, list[14], 4), 0) << "nothing left";
  // Lowering gives the points back.
  EXPECT_EQ(CPSpendPoints(s, list[0], 10), 10);
  EXPECT_EQ(s.remaining, 5);
  EXPECT_TRUE(s.changed);
}

TEST(CreatePlayerBudget, SkaterAttributeEightIsOutsideTheBudget) {
  CPState s = newPlayer();
  // Fifteen is granted in full and remaining does not move, so CPSpendPoints must tell this
  // attribute apart from the ones in the budgeted list.
  EXPECT_EQ(CPSpendPoints(s, 8, 15), 15);
  EXPECT_EQ(s.remaining, 204);
  EXPECT_EQ(CPAttribute(s, 0, 8), 15);
}

TEST(CreatePlayerBudget, ADeficitNeverDrivesARatingBelowZero) {
  CPState s = newPlayer();
  for (int k = 1; k <= 18; ++k) CPSetAttribute(s, 0, k, 15);  // a taken-over star
  // The loop wrote the values directly, so the points have to be counted again: 204 - 17 * 15 =
  // -51. Attribute 8 was also set to 15 but has no part in the sum.
  CPRecount(s);
  ASSERT_EQ(s.remaining, 204 - 17 * 15);
  // Giving back attribute 3's own 15 points lifts -51 only to -36, so there is nothing to pay for
  // 14 and the value drops to 0. Without the clamp, the low four bits of -36 would read as a
  // rating of 12.
  EXPECT_EQ(CPSpendPoints(s, 3, 14), 0) << "clamped, not wrapped into the nibble";
  EXPECT_EQ(CPAttribute(s, 0, 3), 0);
  EXPECT_EQ(s.remaining, 204 - 16 * 15) << "the points follow the values";
}

// ---------------------------------------------------------------------------
// Field rules.

struct JerseyCase {
  const char* text;
  // What CPSetJersey returns: 0 when the text is accepted, 999 when it is refused.
  int result;
  // The number held after the call. Refused texts expect 50, the number a new player starts with,
  // which shows that a refusal leaves the field alone.
  int number;
};
class CreatePlayerJersey : public ::testing::TestWithParam<JerseyCase> {};
TEST_P(CreatePlayerJersey, TakesOneToNinetyNineOnly) {
  CPState s = newPlayer();
  EXPECT_EQ(CPSetJersey(s, GetParam().text), GetParam().result);
  EXPECT_EQ(s.jersey, GetParam().number);
}
// The cases are named by index because a gtest name may hold only letters, digits and underscores,
// and one of the texts is empty.
INSTANTIATE_TEST_SUITE_P(Cases, CreatePlayerJersey,
                         ::testing::Values(JerseyCase{"1", 0, 1}, JerseyCase{"99", 0, 99}, JerseyCase{"07", 0, 7},
                                           JerseyCase{"0", 999, 50}, JerseyCase{"", 999, 50},
                                           JerseyCase{"100", 999, 50}, JerseyCase{"4a", 999, 50}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CreatePlayerDates, MonthLengthsFollowTheLeapRule) {
  // Years count from 1900. Year 0 is therefore 1900, which divides by 100 but not by 400 and has a
  // 28-day February, while 96 and 4 are ordinary leap years.
  const struct {
    int year, month, days;
  } cases[] = {{0, 2, 28}, {96, 2, 29}, {97, 2, 28}, {4, 2, 29}, {79, 1, 31}, {79, 4, 30}, {79, 12, 31}};
  for (const auto& c : cases) EXPECT_EQ(CPMonthDays(c.year, c.month), c.days) << c.year << "/" << c.month;
}

// A shorter month or year pulls the stored day down without complaint, as 29 February 1996 becomes
// the 28th in 1997. A typed day that does not fit is refused instead: CPSetDay returns the id of a
// message, or 0 when it accepts the text.
TEST(CreatePlayerDates, YearAndMonthCutTheDay) {
  CPState s = newPlayer();
  CPSetYear(s, 96);
  CPSetMonth(s, 2);
  ASSERT_EQ(CPSetDay(s, "29"), 0);
  CPSetYear(s, 97);
  EXPECT_EQ(s.day, 28);
  ASSERT_EQ(CPSetDay(s, "31"), kCPTextDayTooLarge);
  EXPECT_EQ(s.day, 28) << "a refused day keeps the one before";
  CPSetMonth(s, 3);
  ASSERT_EQ(CPSetDay(s, "31"), 0);
  CPSetMonth(s, 4);
  EXPECT_EQ(s.day, 30);
  EXPECT_EQ(CPSetDay(s, "0"), kCPTextNoDay);
  EXPECT_EQ(CPSetDay(s, ""), kCPTextNoDay);
  EXPECT_EQ(s.day, 30);
}

TEST(CreatePlayerUnits, LadderTextsInBothSystems) {
  // Heights step by one inch from 4'6", so entry 18 is 72 inches. Weights step by 5 lbs from 100,
  // so entry 20 is 200 lbs. Language 0 shows feet and pounds, 1 and 2 metric. Metric values are
  // cut, not rounded: 72 inches is 182.88 cm and reads 1.82m.
  const struct {
    int entry, language;
    bool height;
    const char* text;
  } cases[] = {{18, 0, true, "6'0\""}, {26, 1, true, "2.03m"}, {18, 1, true, "1.82m"}, {0, 1, true, "1.37m"},
               {31, 0, true, "7'1\""}, {10, 1, false, "68 kg"}, {20, 0, false, "200 lbs"}, {0, 2, false, "45 kg"},
               {50, 0, false, "350 lbs"}};
  for (const auto& c : cases) {
    char out[16];
    if (c.height)
      CPHeightText(c.entry, c.language, out, sizeof out);
    else
      CPWeightText(c.entry, c.language, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.entry << " " << c.language;
  }
}

TEST(CreatePlayerFields, NewPlayerDefaultsAndBodyInBothRecords) {
  CPState s = newPlayer();
  EXPECT_EQ(CPPosition(s), 1);
  EXPECT_EQ(s.jersey, 50);
  EXPECT_EQ(s.pool, '0');
  // Bits 3 to 14 of word1 hold the photo number plus 1500, so 1500 here stands for photo 0. The
  // take-over test below stores 1612 and reads back photo 112.
  EXPECT_EQ(s.raw.word1 >> 3 & 0xFFFu, 1500u);
  EXPECT_EQ(s.player.draftWord, 0xFFFF);
  EXPECT_EQ(s.player.birthDay, static_cast<int16_t>(DB_makeDate(79, 1, 1)));
  EXPECT_EQ(CPHeightEntry(s), 18);
  EXPECT_EQ(CPWeightEntry(s), 20);
  // The low 14 bits of word[1] hold the body: height entry in bits 0 to 4, pounds above 100 in
  // bits 5 to 12, and the hand in bit 13. Both the skater and goalie records carry a copy, and the
  // setters must keep the two in step.
  EXPECT_EQ(s.ai[0].word[1] & 0x3FFFu, 18u | 100u << 5) << "6'0\", 200 lbs, hand clear";
  EXPECT_EQ(s.ai[1].word[1] & 0x3FFFu, 18u | 100u << 5 | 1u << 13) << "the goalie's hand set";
  CPSetHeight(s, 26);
  CPSetHand(s, 0);
  // The mask 0x201F picks out the height and the hand bit. Hand 0 is stored as a set bit, and it
  // now reads the same in both records although they started out different.
  EXPECT_EQ(s.ai[0].word[1] & 0x201Fu, 26u | 1u << 13);
  EXPECT_EQ(s.ai[1].word[1] & 0x201Fu, 26u | 1u << 13);
  // Names are cut to their fields.
  CPSetNames(s, "Abcdefghijklmnopqrst", "X");
  // Fifteen letters remain, which leaves room for the terminating zero in a 16-byte field.
  EXPECT_EQ(std::string(s.raw.firstName), "Abcdefghijklmno");
  CPSetPool(s, '1');
  EXPECT_TRUE(s.raw.word0 >> 25 & 1u);
  CPSetPool(s, '0');
  EXPECT_FALSE(s.raw.word0 >> 25 & 1u);
}

// ---------------------------------------------------------------------------
// Taking a real player over.

TEST(CreatePlayerTakeOver, OfferedOnceForARealPlayersNames) {
  std::vector<db::RawPlayer> raws(db::kStaticPlayers);
  db::RawPlayer& real = raws[700];
  // The low 12 bits of word0 are the player number and must match the index 700. The bits above it
  // are set so that the later comparison shows the whole word being carried over.
  real.word0 = 700 | 33u << 12 | 1u << 24;
  real.word1 = 4 | 1612u << 3 | 0x1FFu << 15;
  std::strcpy(real.firstName, "Jalmari");
  std::strcpy(real.lastName, "Koivu");
  CPState s = newPlayer();
  CPSetNames(s, "Jalmari", "Koivu");
  ASSERT_EQ(CPFindRealPlayer(s, raws.data(), db::kStaticPlayers), 700);

  db::PlayerRecord p{};
  std::strcpy(p.homeTown, "Big Lake, Tampere");
  p.birthDay = static_cast<int16_t>(DB_makeDate(1975, 6, 30));
  db::AIRec ai{};
  for (int k = 0; k < 19; ++k) AttrAccessors.skaterSet[k](&ai, 14);
  // The body bits are replaced and the rest of the word is kept, so ratings already written there
  // survive. The values mean entry 20, 210 lbs and the hand bit set.
  ai.word[1] = (ai.word[1] & ~0x3FFFu) | 20u | 110u << 5 | 1u << 13;
  std::vector<db::TeamRecord> teams(db::kTeamRecords);
  // The jersey number comes from the roster word of the team that holds the player, so he needs a
  // place in the table for 44 to be found.
  teams[7].roster[3] = db::makeRosterWord(700, 4, 0, 0, 44);
  CPTakeOverPlayer(s, 700, real, p, ai, teams.data());
  // Of a home town with a comma, the part after it is kept.
  EXPECT_EQ(std::string(s.player.homeTown), "Tampere");
  EXPECT_EQ(CPPosition(s), 4);
  EXPECT_EQ(s.jersey, 44);
  EXPECT_EQ(s.photo, 112);
  EXPECT_EQ(s.year, 75);
  EXPECT_EQ(s.month, 6);
  EXPECT_EQ(s.day, 30);
  EXPECT_EQ(s.raw.word0, real.word0);
  EXPECT_EQ(s.raw.word1, real.word1);
  EXPECT_EQ(CPAttribute(s, 0, 5), 14);
  EXPECT_EQ(s.ai[1].word[1] & 0x3FFFu, 20u | 110u << 5 | 1u << 13) << "body into the other page";
  EXPECT_EQ(s.remaining, 204 - 17 * 14) << "a deficit is kept";
  // The state remembers that these names were dealt with, so a second search finds nothing
  // although the record is still in the table.
  EXPECT_EQ(CPFindRealPlayer(s, raws.data(), db::kStaticPlayers), -1) << "the same names ask no more";
}

// Numbers 1176 to 1203 come just before the created players. No roster here holds them and the
// ratings passed in are all zero, so both the 15s and the jerseys must come from CPTakeOverPlayer
// itself. The jersey goes by place, the number less 1176, but is not equal to it: place 13 wears
// 13, place 0 wears 3.
TEST(CreatePlayerTakeOver, TheLastTwentyEightGetFifteensAndTheirNumbers) {
  db::RawPlayer raw{};
  raw.word0 = 1189;
  raw.word1 = 5 | 1520u << 3;  // place 13, a goalie
  std::strcpy(raw.firstName, "A");
  std::strcpy(raw.lastName, "B");
  std::vector<db::TeamRecord> teams(db::kTeamRecords);
  CPState s = newPlayer();
  CPTakeOverPlayer(s, 1189, raw, db::PlayerRecord{}, db::AIRec{}, teams.data());
  EXPECT_EQ(s.jersey, 13);
  for (int k = 0; k < 19; ++k) {
    EXPECT_EQ(CPAttribute(s, 0, k), 15) << k;
    EXPECT_EQ(CPAttribute(s, 1, k), 15) << k;
  }
  raw.word0 = 1176;
  CPTakeOverPlayer(s, 1176, raw, db::PlayerRecord{}, db::AIRec{}, teams.data());
  EXPECT_EQ(s.jersey, 3);
}

// ---------------------------------------------------------------------------
// Storing created players in the exhibition file.

class CreatePlayerStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DB_setCurrentFile(nullptr, 1), DB_OK);
    DB_freeLeague();
    ASSERT_EQ(DB_loadLeague(), DB_OK);
    ASSERT_NE(g_dbCaches.teams, nullptr);
    ASSERT_NE(DB_cachedRawPlayers(), nullptr);
  }
  // Disarms the disk failure even when an assertion ended the test early, so that it cannot reach
  // into the next test.
  void TearDown() override { dbio::failAfter(-1); }
  // A valid player whose values the tests look for after a reload: position 4, number 17 and 11
  // points in attribute 2.
  static CPState named(const char* first, const char* last) {
    CPState s = newPlayer(4);
    CPSetNames(s, first, last);
    CPSetJersey(s, "17");
    CPSpendPoints(s, 2, 11);
    return s;
  }
  // Pools sit in the team table as records of another layout, hence the cast. The result is the
  // entry's index, or -1 with *word left untouched.
  static int poolEntryOf(int pool, uint32_t player, uint32_t* word) {
    const auto& p = reinterpret_cast<const db::PoolRecord&>(g_dbCaches.teams[db::kPoolZero + pool]);
    for (int e = 0; e < db::kPoolSlots; ++e)
      if (db::rosterUsed(p.entry[e]) && db::rosterPlayer(p.entry[e]) == player) {
        *word = p.entry[e];
        return e;
      }
    return -1;
  }
  leaguetest::LeagueFiles files;
};

TEST_F(CreatePlayerStore, ASavedPlayerIsStoredInHisPool) {
  CPState s = named("Orvo", "Hakala");
  int text = 0;
  ASSERT_EQ(CPSave(s, false, &text), kCPSaved);
  // CPSave picks a free slot and writes its number into the state. Created players are numbered
  // from 1204.
  const uint32_t pn = db::rawPlayerNumber(s.raw.word0);
  ASSERT_GE(pn, 1204u);
  // Read back from the file, not the caches.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  const db::RawPlayer& raw = DB_cachedRawPlayers()[pn];
  EXPECT_STREQ(raw.firstName, "Orvo");
  EXPECT_STREQ(raw.lastName, "Hakala");
  EXPECT_EQ(db::rawPosition(raw.word1), 4u);
  uint32_t word = 0;
  ASSERT_GE(poolEntryOf(0, pn, &word), 0);
  EXPECT_EQ(db::rosterNumber(word), 17u);
  EXPECT_EQ(db::rosterPosition(word), 4u);
  EXPECT_EQ(AttrAccessors.skaterGet[2](&g_dbCaches.aiRecs[pn]), 11);
  db::PlayerRecord p{};
  ASSERT_NE(DB_readRecord(db::kChunkPlayerRecs, pn, &p), nullptr);
  EXPECT_STREQ(p.homeTown, "Lakeview");
  EXPECT_EQ(p.birthDay, static_cast<int16_t>(DB_makeDate(79, 1, 1)));
  EXPECT_TRUE(CPDeletable(g_dbCaches.teams, pn));
}

TEST_F(CreatePlayerStore, RefusalsKeepTheFileAsItWas) {
  const std::vector<uint8_t> before = dbtest::readFile(files.dir.file(1));
  CPState s = named("", "Hakala");
  int text = 0;
  EXPECT_EQ(CPSave(s, false, &text), kCPNameMissing);
  EXPECT_EQ(text, kCPTextNameMissing);

  s = named("Orvo", "Hakala");
  // With an entry open in the pool, the refusal that follows can only be due to the player slots.
  reinterpret_cast<db::PoolRecord&>(g_dbCaches.teams[db::kPoolZero]).entry[44] = 0;  // room in pool '0'
  db::RawPlayer* raws = DB_cachedRawPlayers();
  std::vector<db::RawPlayer> keep(raws + 1204, raws + 1294);
  // A slot counts as free while its position, the low three bits of word1, is 0. Setting bit 0
  // makes all 90 look taken.
  for (int i = 0; i < 90; ++i) raws[1204 + i].word1 |= 1;  // every created slot taken
  EXPECT_EQ(CPSave(s, false, &text), kCPNoRoom);
  EXPECT_EQ(text, kCPTextNoRoom);
  // The slots are given back so that the next refusal has the full pool as its one cause. Both
  // refusals return kCPNoRoom and differ only in the text.
  std::copy(keep.begin(), keep.end(), raws + 1204);

  auto& pool = reinterpret_cast<db::PoolRecord&>(g_dbCaches.teams[db::kPoolOne]);
  for (int e = 0; e < db::kPoolSlots; ++e) pool.entry[e] = db::makeRosterWord(100 + e, 1, 0, 1, 1);
  CPSetPool(s, '1');
  EXPECT_EQ(CPSave(s, false, &text), kCPNoRoom);
  EXPECT_EQ(text, kCPTextPoolFull);
  EXPECT_EQ(dbtest::readFile(files.dir.file(1)), before);
}

TEST_F(CreatePlayerStore, AFailedWriteStoresNothingAndLeavesTheCachesAlone) {
  const std::vector<uint8_t> before = dbtest::readFile(files.dir.file(1));
  const db::TeamRecord pool = g_dbCaches.teams[db::kPoolZero];
  CPState s = named("Orvo", "Hakala");
  // The disk gives out after one operation, so the save breaks off partway and what was already
  // done must not show in the file.
  dbio::failAfter(1);
  int text = 0;
  EXPECT_EQ(CPSave(s, false, &text), kCPWriteFailed);
  dbio::failAfter(-1);
  EXPECT_EQ(dbtest::readFile(files.dir.file(1)), before);
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[db::kPoolZero], &pool, sizeof pool), 0);
  EXPECT_TRUE(s.changed) << "the screen keeps its edits";
  EXPECT_EQ(CPSave(s, false, &text), kCPSaved) << "and saves once the disk works";
}

TEST_F(CreatePlayerStore, EditingChangesNamesNumberAndRatingsAndDeletingFreesTheSlot) {
  CPState s = named("Orvo", "Hakala");
  int text = 0;
  ASSERT_EQ(CPSave(s, false, &text), kCPSaved);
  const uint32_t pn = db::rawPlayerNumber(s.raw.word0);
  // CPLoadCreated and CPDelete take the slot counted from 0, not the player number.
  const int slot = static_cast<int>(pn) - 1204;

  db::RawPlayer raw{};
  db::PlayerRecord p{};
  db::AIRec ai{};
  ASSERT_NE(DB_readRecord(db::kChunkRawPlayers, pn, &raw), nullptr);
  ASSERT_NE(DB_readRecord(db::kChunkPlayerRecs, pn, &p), nullptr);
  ASSERT_NE(DB_readRecord(db::kChunkAIRecs, pn, &ai), nullptr);
  CPState e;
  CPLoadCreated(e, slot, raw, p, ai, g_dbCaches.teams);
  EXPECT_TRUE(e.edit);
  EXPECT_EQ(e.jersey, 17);
  EXPECT_EQ(e.pool, '0');
  EXPECT_FALSE(e.inTeam);
  EXPECT_EQ(e.remaining, 204 - 11);
  // A null last name leaves the stored one as it is, which the reload below confirms.
  CPSetNames(e, "Aarne", nullptr);
  ASSERT_EQ(CPSetJersey(e, "8"), 0);
  // The amount is the new value, not an addition: attribute 2 goes from 11 down to 3.
  CPSpendPoints(e, 2, 3);
  ASSERT_EQ(CPSave(e, false, &text), kCPSaved);

  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_STREQ(DB_cachedRawPlayers()[pn].firstName, "Aarne");
  EXPECT_STREQ(DB_cachedRawPlayers()[pn].lastName, "Hakala");
  EXPECT_EQ(AttrAccessors.skaterGet[2](&g_dbCaches.aiRecs[pn]), 3);
  uint32_t word = 0;
  ASSERT_GE(poolEntryOf(0, pn, &word), 0);
  EXPECT_EQ(db::rosterNumber(word), 8u);

  ASSERT_EQ(CPDelete(slot, '0'), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(poolEntryOf(0, pn, &word), -1);
  // Position 0 is what marks the slot as free for another created player.
  EXPECT_EQ(db::rawPosition(DB_cachedRawPlayers()[pn].word1), 0u);
}

TEST_F(CreatePlayerStore, ACreatedPlayerOnACustomTeamIsNotDeletable) {
  CPState s = named("Orvo", "Hakala");
  int text = 0;
  ASSERT_EQ(CPSave(s, false, &text), kCPSaved);
  const uint32_t pn = db::rawPlayerNumber(s.raw.word0);
  // The player is put on team 46 in the cached table alone, which is enough because CPDeletable
  // and CPLoadCreated judge by the table they are given.
  g_dbCaches.teams[46].roster[0] = db::makeRosterWord(pn, 4, 0, 0, 17);
  EXPECT_FALSE(CPDeletable(g_dbCaches.teams, pn));
  db::RawPlayer raw = DB_cachedRawPlayers()[pn];
  CPState e;
  CPLoadCreated(e, static_cast<int>(pn) - 1204, raw, db::PlayerRecord{}, db::AIRec{}, g_dbCaches.teams);
  EXPECT_TRUE(e.inTeam) << "position and number are fixed";
  // The place is the team index plus one, so team 46 gives 47.
  EXPECT_EQ(e.where, 47);
}

}  // namespace
