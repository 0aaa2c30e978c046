// The rules of the league hub: the team-management offers and the mapping
// of a ladder row, the team the hub continues with, and the simulate
// dialog's days and rounds modes on small leagues.
#include "league/hubrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/dbfile.h"

namespace {

using leaguetest::LeagueFiles;
using leaguetest::meeting;

// Checks which screens the hub offers, which team it continues with and how far its simulate
// dialog plays, using small leagues instead of the screen itself. A test creates league files, and
// the rules then work on the loaded league that header() reads, so header() may only be called
// once a league has been created. The simulate tests go in a fixed order: LCSimMenuRange describes
// the slider, LCSimAccept plays up to a position, and a new range shows what is left.
db::LeagueHeader& header() { return *LHLoaded(); }

// Collects the entry behind each row from the top, so a test can compare a whole ladder at once.
std::vector<int> entries(const LCOffer& o) {
  std::vector<int> out;
  for (int i = 0; i < o.count; ++i) out.push_back(LCOfferEntry(o, i));
  return out;
}

struct OfferCase {
  const char* name;
  int mode;
  bool trades;
  std::vector<int> entries;
};

class HubOffer : public ::testing::TestWithParam<OfferCase> {};

// A row outside the ladder, on either side, must give -1 and not a neighbouring entry.
TEST_P(HubOffer, RowsOpenTheScreensTheyName) {
  const OfferCase& c = GetParam();
  const LCOffer o = LCHubOffer(c.mode, c.trades);
  EXPECT_EQ(entries(o), c.entries);
  EXPECT_EQ(LCOfferEntry(o, o.count), -1);
  EXPECT_EQ(LCOfferEntry(o, -1), -1);
  for (int i = 0; i < o.count; ++i) {
    EXPECT_NE(LCOfferEntry(o, i), kLCCustomTeam) << "the hub never offers the custom team";
    EXPECT_NE(LCOfferEntry(o, i), kLCInjuries) << "nor the injury report";
  }
}

// The numbers are entry ids in row order: 0 trade, 1 free agents, 2 create player, 3 edit lines, 5
// coach. Rows close up when entries drop out, so row 0 means trade in one ladder and edit lines in
// another; that is why rows are mapped through the offer.
INSTANTIATE_TEST_SUITE_P(
    Modes, HubOffer,
    ::testing::Values(OfferCase{"SeasonTrading", 3, true, {0, 1, 2, 3, 5}},
                      OfferCase{"SeasonAfterDeadline", 3, false, {3, 5}},
                      OfferCase{"GroupsTrading", 6, true, {1, 2, 3, 5}},
                      OfferCase{"GroupsNoTrades", 6, false, {3, 5}},
                      // A trade flag in another league type offers no trade row
                      // that would open another screen.
                      OfferCase{"PlayoffsWithTradeFlag", 4, true, {3, 5}},
                      OfferCase{"TournamentWithTradeFlag", 5, true, {3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NextGameOffer, EditLinesCoachAndInjuries) {
  EXPECT_EQ(entries(LCNextGameOffer()), (std::vector<int>{3, 5, 6}));
  // The text table is indexed by entry id, not by ladder row, so a change to the ids must move the
  // texts along with them.
  EXPECT_EQ(kLCTeamScreenTexts[kLCInjuries], 869);
  EXPECT_EQ(kLCTeamScreenTexts[kLCTrade], 105);
}

class HubLeague : public ::testing::Test {
 protected:
  // Four teams; the flags of each slot's entry.
  bool makeSeason(std::vector<db::SchedGame> season, std::array<uint8_t, 4> flags, uint8_t userSlot) {
    db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
    for (int i = 0; i < 4; ++i) {
      // Slot 0 holds team 4 and slot 3 holds team 7, so no slot number equals its team number and
      // mixing up the two would show.
      h.slotTeam[i] = static_cast<uint8_t>(i + 4);
      h.team[i].flags = flags[static_cast<size_t>(i)];
    }
    h.userSlot = userSlot;
    return files_.create(h, std::move(season));
  }
  LeagueFiles files_;
};

struct ContinueCase {
  const char* name;
  std::array<uint8_t, 4> flags;
  uint8_t userSlot;
  int dialog;       // candidates left to the dialog
  uint8_t slotAfter;
};

class HubContinue : public HubLeague, public ::testing::WithParamInterface<ContinueCase> {};

// A dialog count of 0 means the choice is settled and the user slot is written. With several
// candidates the count is returned and the slot stays at 255 until the dialog sets it.
TEST_P(HubContinue, ChoosesTheUserTeam) {
  const ContinueCase& c = GetParam();
  ASSERT_TRUE(makeSeason({meeting(0, 1, 35000)}, c.flags, c.userSlot));
  EXPECT_EQ(LCChooseUserTeam(), c.dialog);
  EXPECT_EQ(header().userSlot, c.slotAfter);
}

// A checked-out human team is not a candidate, nor may it stay the user team.
constexpr uint8_t H = kLTHuman, HC = kLTHuman | kLTCheckedOut;
// In UserCheckedOut the user slot 0 has left, slot 2 is the only human team remaining, and so the
// slot becomes 2 without a dialog. With nobody left it is cleared to 255.
INSTANTIATE_TEST_SUITE_P(
    Table, HubContinue,
    ::testing::Values(ContinueCase{"UserTeamKept", {H, 0, H, 0}, 2, 0, 2},
                      ContinueCase{"OneCandidate", {0, HC, H, 0}, 255, 0, 2},
                      ContinueCase{"UserCheckedOut", {HC, 0, H, 0}, 0, 0, 2},
                      ContinueCase{"UserNotHuman", {0, 0, 0, H}, 1, 0, 3},
                      ContinueCase{"SlotPastTheLeague", {0, H, 0, 0}, 30, 0, 1},
                      ContinueCase{"NoHumanLeft", {0, HC, 0, 0}, 1, 0, 255},
                      ContinueCase{"SeveralForTheDialog", {H, 0, H, H}, 255, 3, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubLeague, DaysModeStopsAtTheChosenDay) {
  // Slot 0 is human: its last game keeps the rest of the season unsimulated.
  ASSERT_TRUE(makeSeason({meeting(1, 2, 35000), meeting(2, 3, 35002), meeting(3, 1, 35005), meeting(0, 1, 35009)},
                         {H, 0, 0, 0}, 0));
  // Days 35000 to 35009 counted inclusively give ten positions; days without a game count too.
  LCSimRange r = LCSimMenuRange();
  EXPECT_FALSE(r.rounds);
  EXPECT_EQ(r.firstDay, 35000) << "nothing played: the first record's day";
  EXPECT_EQ(r.positions, 10);
  EXPECT_EQ(LCSimTargetDay(r, 2), 35002);
  EXPECT_EQ(LCSimTargetDay(r, 99), 35009) << "past the slider: its last position";
  // Position 2 is day 35002 itself, so the game on that day is played and the next one, on 35005,
  // is not.
  ASSERT_EQ(LCSimAccept(r, 2), DB_OK);
  const std::span<db::SchedGame> s = LHSeasonSchedule(header());
  EXPECT_FALSE(SGUnplayed(s[0]));
  EXPECT_FALSE(SGUnplayed(s[1]));
  EXPECT_TRUE(SGUnplayed(s[2]));
  EXPECT_TRUE(SGUnplayed(s[3]));
  EXPECT_EQ(SNGameProcessed(1, 0, header().processed), 1);
  EXPECT_EQ(LCSimResultDay(), 35002) << "the date box shows the last result";

  // The range has to be fetched again, since the old one still starts at 35000. From 35005 to
  // 35009 five positions remain.
  r = LCSimMenuRange();
  EXPECT_EQ(r.firstDay, 35005) << "the day of the first unplayed game";
  EXPECT_EQ(r.positions, 5);
}

// The first game is on the deadline day, so position 1 plays through the day after it. The same
// offer call then returns two rows instead of five, because the answer follows the league's state.
TEST_F(HubLeague, TheLadderLosesTradesOnceASimulationPassesTheDeadline) {
  ASSERT_TRUE(makeSeason({meeting(1, 2, kDayTradeDeadline), meeting(2, 3, kDayTradeDeadline + 1),
                          meeting(0, 1, kDayTradeDeadline + 5)},
                         {H, 0, 0, 0}, 0));
  EXPECT_EQ(LCHubOffer(kLeagueSeason, LHTradesAllowed(header())).count, 5);
  const LCSimRange r = LCSimMenuRange();
  ASSERT_EQ(LCSimAccept(r, 1), DB_OK);
  EXPECT_EQ(entries(LCHubOffer(kLeagueSeason, LHTradesAllowed(header()))), (std::vector<int>{3, 5}));
}

class HubRounds : public ::testing::TestWithParam<int> {};

TEST_P(HubRounds, EachPositionSimulatesThatManyRounds) {
  const int position = GetParam();
  // This fixture carries only the parameter, so the test creates its own league files.
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(1));
  // Human teams everywhere: the computer's own playoff simulation never
  // runs on past the rounds asked for.
  for (int i = 0; i < 16; ++i) header().team[i].flags = kLTHuman;
  // Position 0 already plays one round, so position p plays p + 1. Position 1 leaves the league at
  // round 2 with 3 - 1 = 2 positions to go.
  const LCSimRange r = LCSimMenuRange();
  ASSERT_TRUE(r.rounds);
  EXPECT_EQ(r.positions, 4);
  // Round texts are consecutive ids, 761 for position 0 up to 764 for position 3.
  EXPECT_EQ(LCSimRoundText(r, 0), 761);
  EXPECT_EQ(LCSimRoundText(r, 3), 764);
  ASSERT_EQ(LCSimAccept(r, position), DB_OK);
  const db::LeagueHeader& h = header();
  // After the last round there is no next one to compare, so this case asks whether the league is
  // over.
  if (position == 3) {
    EXPECT_TRUE(LCLeagueOver(h)) << "the last position ends the playoffs";
  } else {
    EXPECT_FALSE(LCLeagueOver(h));
    EXPECT_EQ(h.round, position + 1) << "round " << position << " played to its end";
    EXPECT_EQ(LCSimMenuRange().positions, 3 - position);
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, HubRounds, ::testing::Values(0, 1, 3),
                         [](const auto& info) { return "Position" + std::to_string(info.param); });

// The playoffs flag alone switches a season league to rounds. Four rounds less 200 would be
// negative, so the count is held at one and the slider keeps a position.
TEST_F(HubLeague, ARoundPastTheLastStillGivesOnePosition) {
  ASSERT_TRUE(makeSeason({meeting(0, 1, 35000)}, {H, 0, 0, 0}, 0));
  LHSetFlag(header(), kLHPlayoffs, true);
  header().round = 200;
  const LCSimRange r = LCSimMenuRange();
  EXPECT_TRUE(r.rounds);
  EXPECT_EQ(r.positions, 1);
}

}  // namespace
