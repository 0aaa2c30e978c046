// The rules behind the new-league dialogs, the pairing screen and the league
// teams screen: name refusals, the pairing step, owners, passwords,
// releases and continuing to the hub.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "league/creation.h"
#include "league/creationfixture.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"

namespace {

using leaguetest::CreationTest;

// The same question is asked before and after a season of that name is created, so the change from
// 0 to the refusal can only come from the league that now exists.
TEST_F(CreationTest, NamesAreRefusedWhenEmptyOrTakenByALeagueOfTheSameType) {
  EXPECT_EQ(SEASCheckName("", 3), kTextNameEmpty);
  EXPECT_EQ(SEASCheckName(nullptr, 3), kTextNameEmpty);
  EXPECT_EQ(SEASCheckName("Winter", 3), 0);
  ASSERT_EQ(create(3, 1, 0, "Winter"), kSEASCreated);
  EXPECT_EQ(SEASCheckName("Winter", 3), kTextNameTaken);
  EXPECT_EQ(SEASCheckName("Winter", 6), 0) << "the type word is part of the name";
  // The whole name has to match: a longer name that merely begins with the taken "Winter" is still
  // free.
  EXPECT_EQ(SEASCheckName("Winter and more", 3), 0);
}

// One step of the pairing screen: the team at index position of positions is to be replaced, and
// next is the id that must come out.
struct PairingCase {
  const char* name;
  int type;
  std::array<uint8_t, 16> positions;
  int position;
  uint8_t next;
};

// Sixteen different ids with gaps at 1, 3, 4, 11, 14 and from 21 up. The step from 6 therefore has
// to run over 7, 8, 9 and 10 to reach 11, and the step from 19 passes only 20 to reach 21.
constexpr std::array<uint8_t, 16> kClubs = {6, 7, 8, 0, 18, 20, 9, 5, 13, 2, 17, 10, 15, 19, 16, 12};
constexpr std::array<uint8_t, 16> kGroup = {30, 45, 43, 42, 255, 255, 255, 255, 41, 31, 33, 29, 255, 255, 255, 255};

class PairingStep : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairingStep, GivesTheNextFreeTeam) {
  const PairingCase& c = GetParam();
  EXPECT_EQ(SEASNextPairingTeam(c.positions, c.position, c.type), c.next);
}

// The search counts up from the replaced id and takes the first one no other position holds. In
// type 4 it wraps to 0 after 25. In type 6 it runs on to 45 and leaves out 26 and 27, so 25 gives
// 28 although neither of those is held. From 29 it passes 30 and 31, both held, and gives 32.
INSTANTIATE_TEST_SUITE_P(
    Rules, PairingStep,
    ::testing::Values(PairingCase{"playoffs_skips_held_ids", 4, kClubs, 0, 11},  // 7, 8, 9, 10 held
                      PairingCase{"playoffs_wraps_after_25", 4,
                                  {25, 7, 8, 3, 18, 20, 9, 5, 13, 2, 17, 10, 15, 19, 16, 12}, 0, 0},
                      PairingCase{"playoffs_steps_past_held", 4, kClubs, 13, 21},
                      PairingCase{"group_skips_all_star_teams", 6,
                                  {25, 45, 43, 42, 255, 255, 255, 255, 41, 31, 33, 29, 255, 255, 255, 255}, 0,
                                  28},
                      PairingCase{"group_wraps_after_45", 6, kGroup, 1, 0},
                      PairingCase{"group_steps_past_held", 6, kGroup, 11, 32}),
    [](const auto& info) { return std::string(info.param.name); });

class LeagueTeams : public CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    ASSERT_EQ(create(3, 1, 0), kSEASCreated);
  }
  // A reference into the loaded league, so a test can set flags or texts directly and the rules
  // see them at once.
  db::LeagueTeamEntry& entry(int slot) { return LHLoaded()->team[slot]; }
};

// A row stands for slot 2 * row + half, and -1 is returned once that reaches the number of teams:
// half 1, row 13 would be slot 27.
TEST_F(LeagueTeams, RowsShowEvenOrOddSlots) {
  EXPECT_EQ(LCTSRowSlot(0, 0), 0);
  EXPECT_EQ(LCTSRowSlot(0, 12), 24);
  EXPECT_EQ(LCTSRowSlot(1, 0), 1);
  EXPECT_EQ(LCTSRowSlot(1, 12), 25);
  EXPECT_EQ(LCTSRowSlot(1, 13), -1);
  // With 12 teams the last slot is 11, which is half 1, row 5; half 0, row 6 would be slot 12 and
  // has none.
  LHLoaded()->teams = 12;
  EXPECT_EQ(LCTSRowSlot(1, 5), 11);
  EXPECT_EQ(LCTSRowSlot(0, 6), -1);
}

TEST_F(LeagueTeams, AnOwnerNameMakesATeamHumanUnlessItIsPaired) {
  EXPECT_EQ(LCTSContinue(), kTextNoHumanTeam);
  EXPECT_EQ(LCTSOwnerEntered(4, "An owner with a long name"), 0);
  EXPECT_TRUE(LTHuman(entry(4)));
  EXPECT_STREQ(entry(4).owner, "An owner with ") << "cut to 14 characters";
  EXPECT_EQ(LCTSContinue(), 0);

  // The pairing is written straight into the entry, as the refusal depends on this flag alone.
  entry(5).flags = kLTPaired;
  EXPECT_EQ(LCTSOwnerEntered(5, "Late"), kTextTeamPaired);
  EXPECT_FALSE(LTHuman(entry(5)));
  EXPECT_STREQ(entry(5).owner, STRGet(0, 50));

  // An empty name: a computer team shows the computer's text again, a human
  // team keeps its owner.
  std::strcpy(entry(6).owner, "typed");
  EXPECT_EQ(LCTSOwnerEntered(6, ""), 0);
  EXPECT_STREQ(entry(6).owner, STRGet(0, 50));
  EXPECT_EQ(LCTSOwnerEntered(4, ""), 0);
  EXPECT_TRUE(LTHuman(entry(4)));
  EXPECT_STREQ(entry(4).owner, "An owner with ");
}

TEST_F(LeagueTeams, PasswordsAreCutToEightCharacters) {
  LCTSPasswordEntered(3, "secretpassword");
  EXPECT_STREQ(entry(3).password, "secretpa");
  EXPECT_EQ(entry(3).unused1[0], 0) << "nothing written past the field";
}

// LCTSReleaseAsked only picks the text to show, a refusal or the question; the release itself is
// done by LCTSRelease.
TEST_F(LeagueTeams, TheLastHumanTeamCannotBeReleased) {
  ASSERT_EQ(LCTSOwnerEntered(2, "One"), 0);
  EXPECT_EQ(LCTSReleaseAsked(2), kTextLastHumanTeam);
  ASSERT_EQ(LCTSOwnerEntered(9, "Two"), 0);
  EXPECT_EQ(LCTSReleaseAsked(2), kTextReleaseQuestion);
}

TEST_F(LeagueTeams, ReleasingUnpairsTheComputerOpponentOfItsNextGame) {
  // No game of the new season has been played, so the first game of the schedule is the next one
  // for both of its teams.
  const db::SchedGame first = LHSeasonSchedule(*LHLoaded())[0];
  const int slot = first.home, opponent = first.away;
  ASSERT_EQ(NLScheduleOpponent(slot), opponent);
  ASSERT_EQ(LCTSOwnerEntered(slot, "Owner"), 0);
  // The flags are added with |= to keep the human flag that the owner name has just set; the
  // release must then clear all three.
  entry(slot).flags |= kLTPaired | kLTCheckedOut;
  entry(opponent).flags = kLTPaired;
  LCTSRelease(slot);
  EXPECT_EQ(entry(slot).flags, 0);
  EXPECT_EQ(entry(opponent).flags, 0);
  EXPECT_STREQ(entry(slot).owner, STRGet(0, 50));

  // A human opponent stays paired.
  ASSERT_EQ(LCTSOwnerEntered(slot, "Owner"), 0);
  ASSERT_EQ(LCTSOwnerEntered(opponent, "Human"), 0);
  // The pairing has to come after the owner name, because LCTSOwnerEntered refuses a team that is
  // already paired.
  entry(opponent).flags |= kLTPaired;
  LCTSRelease(slot);
  EXPECT_EQ(entry(opponent).flags, kLTHuman | kLTPaired);
}

TEST_F(LeagueTeams, ATeamWithoutANextGameUnpairsNobody) {
  // Giving every game a 1-1 score marks the whole schedule as played, which leaves no team a next
  // game.
  for (db::SchedGame& g : LHSeasonSchedule(*LHLoaded())) g.homeGoals = g.awayGoals = 1;
  EXPECT_EQ(NLScheduleOpponent(3), kNoSlot);
  ASSERT_EQ(LCTSOwnerEntered(3, "Owner"), 0);
  entry(0).flags = kLTPaired;
  LCTSRelease(3);
  EXPECT_EQ(entry(0).flags, kLTPaired) << "slot 0 is nobody's opponent here";
}

}  // namespace

// Here the text passed in and the field to be filled are the same memory. Emptying the field
// before reading the text would lose the name or the password.
TEST_F(LeagueTeams, ATextEditedInThePlaceOfTheFieldsIsKept) {
  // A screen may edit the header's own fields: the texts are the fields.
  std::strcpy(entry(8).owner, "Inplace");
  EXPECT_EQ(LCTSOwnerEntered(8, entry(8).owner), 0);
  EXPECT_STREQ(entry(8).owner, "Inplace");
  std::strcpy(entry(8).password, "pw12");
  LCTSPasswordEntered(8, entry(8).password);
  EXPECT_STREQ(entry(8).password, "pw12");
}
