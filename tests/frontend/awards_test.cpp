// Award winners over fixture seasons: the candidate tests, their tie rules,
// the goalie thresholds and the playoffs-only league.
#include "frontend/awards.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "mkdata/strings_writer.h"
#include "mkdata/writers.h"
#include "fixtures/string_tables.h"

namespace {

// A league of three slots holding teams 10, 20 and 30.
struct League {
  db::LeagueHeader header{};
  // Teams and their statistics are indexed by team number, not by slot, so the tables are far
  // longer than the three slots in use.
  std::vector<db::TeamRecord> teams = std::vector<db::TeamRecord>(48);
  std::vector<db::TeamStats> teamStats = std::vector<db::TeamStats>(48);
  // Indexed by player number. One player's record holds both his skater or goalie season and his
  // playoffs block.
  std::vector<db::SeasonStats> players = std::vector<db::SeasonStats>(db::kPlayerNumbers);

  // Type 3 offers all sixteen awards and type 4 is the playoffs-only league. The season's length
  // matters for the goalie average, whose threshold depends on it.
  League(int type = 3, int games = 82) {
    header.flags = static_cast<uint8_t>(type);
    header.games = static_cast<int16_t>(games);
    header.teams = 3;
    header.slotTeam[0] = 10;
    header.slotTeam[1] = 20;
    header.slotTeam[2] = 30;
    // 255 matches none of the three slots, so the finalist, champion and playoff scorer awards
    // stay without a winner until a test fills the bracket.
    for (uint8_t& b : header.bracket) b = 255;
  }
  // A skater of slot's team in a roster slot; returns his season block.
  db::SkaterStatBlock& skater(int slot, int k, int player, uint32_t pos = db::kPosCentre, bool rookie = false) {
    // The last argument is the uniform number, two above the roster slot: slot 0 wears 2, which
    // the tie test checks.
    teams[header.slotTeam[slot]].roster[static_cast<size_t>(k)] =
        db::makeRosterWord(static_cast<uint32_t>(player), pos, 0, rookie ? 1 : 0, static_cast<uint32_t>(k + 2));
    // The reference stays valid while the test runs, since the table is not resized. Values
    // written through it after the call count in the next compute().
    return players[static_cast<size_t>(player)].skater.season;
  }
  db::GoalieStatBlock& goalie(int slot, int k, int player) {
    teams[header.slotTeam[slot]].roster[static_cast<size_t>(k)] =
        db::makeRosterWord(static_cast<uint32_t>(player), db::kPosGoalie, 0, 0, 30);
    return players[static_cast<size_t>(player)].goalie.season;
  }
  // Works out the winners afresh from the current data, so a test can change a field and call it
  // again.
  AwardWinners compute() const { return AWComputeWinners({&header, teams, teamStats, players}); }
};

// Hands the block back so that a call can go on to set one more field, as in set(...).plusMinus =
// 40. Fields other than these three keep their values.
db::SkaterStatBlock& set(db::SkaterStatBlock& b, int games, int goals, int points) {
  b.games = static_cast<int16_t>(games);
  b.goals = static_cast<int16_t>(goals);
  b.points = static_cast<int16_t>(points);
  return b;
}

// A whole fixture season: three teams, skaters and goalies, and the winner
// of every award.
TEST(Awards, EveryAwardOfAFixtureSeason) {
  League l;
  auto skater = [&](int slot, int k, int player, uint32_t pos, bool rookie, int games, int goals, int points,
                    int pm, int shots, int pim, int stars) {
    db::SkaterStatBlock& b = set(l.skater(slot, k, player, pos, rookie), games, goals, points);
    b.plusMinus = static_cast<int16_t>(pm), b.shots = static_cast<int16_t>(shots);
    b.pim = static_cast<int16_t>(pim), b.stars = static_cast<uint8_t>(stars);
  };
  auto goalie = [&](int slot, int k, int player, int games, int minutes, int gaa, int wins, int stars) {
    db::GoalieStatBlock& g = l.goalie(slot, k, player);
    g.games = static_cast<int16_t>(games), g.minutes = static_cast<int16_t>(minutes);
    g.gaa100 = static_cast<int16_t>(gaa), g.wins = static_cast<int16_t>(wins);
    g.stars = static_cast<uint8_t>(stars);
  };
  auto record = [&](int team, int w, int lo, int t) {
    db::TeamTotals& s = l.teamStats[static_cast<size_t>(team)].season;
    s.games = 82, s.wins = static_cast<int16_t>(w), s.losses = static_cast<int16_t>(lo), s.ties = static_cast<int16_t>(t);
  };
  skater(0, 0, 100, db::kPosCentre, false, 80, 50, 90, 10, 300, 20, 5);
  // His +30 is the highest field 4 of the season, yet award 6 goes to a forward with +28 because
  // defencemen are left out of it.
  skater(0, 1, 101, db::kPosDefence, false, 82, 10, 60, 30, 150, 60, 2);
  goalie(0, 25, 150, 60, 3600, 250, 35, 7);
  // Points per penalty is points * 100 / (penalties + 2): 7000 / 6 = 1166 here, ahead of 8500 / 12
  // = 708 for player 300.
  skater(1, 0, 200, db::kPosLeftWing, true, 70, 30, 70, 25, 200, 4, 3);
  skater(1, 1, 201, db::kPosDefence, false, 75, 12, 65, 5, 90, 30, 0);
  // Eight stars beat the other goalie's 7 and the best skater's 6, so award 15 goes to a goalie.
  // His average of 2.20 also beats 2.50.
  goalie(1, 25, 250, 50, 3000, 220, 30, 8);
  // The composite is 28 + 82 + 320 / 6 - 10 = 153. The next best is player 200 with 25 + 70 + 33 -
  // 4 = 124.
  skater(2, 0, 300, db::kPosRightWing, false, 82, 55, 85, 28, 320, 10, 6);
  goalie(2, 26, 350, 3, 180, 100, 3, 0);  // too few games for the average
  set(l.players[300].skater.playoffs, 20, 10, 25);
  // Two points a win and one a tie: 97 for team 10, 90 for team 20 and 100 for team 30, which
  // takes the best record.
  record(10, 45, 30, 7);
  record(20, 40, 32, 10);
  record(30, 48, 30, 4);
  // Bracket entries are slots, so 0 means team 10 and 2 means team 30.
  l.header.bracket[28] = 0;
  l.header.bracket[29] = 2;
  l.header.bracket[30] = 2;

  const AwardWinners w = l.compute();
  struct Want {
    int team, player;
  };
  // Indexed by award number. Awards won by a team expect player 0, while the team is given by its
  // number and not its slot.
  const std::array<Want, kAwards> want = {{
      {30, 300},  // 0 playoff points of the champion's skaters
      {10, 0},    // 1 first finalist
      {30, 0},    // 2 second finalist
      {30, 0},    // 3 champion
      {10, 100},  // 4 goals + points: 140 each, fewer games
      {30, 0},    // 5 best record
      {30, 300},  // 6 forwards' field 4
      {30, 300},  // 7 composite 28 + 82 + 53 - 10
      {10, 150},  // 8 goalie wins
      {20, 200},  // 9 rookie points
      {20, 200},  // 10 points per penalty 7000 / 6
      {10, 100},  // 11 points
      {20, 201},  // 12 defence points
      {20, 250},  // 13 goals-against average
      {30, 300},  // 14 goals
      {20, 250},  // 15 three stars
  }};
  for (int a = 0; a < kAwards; ++a) {
    EXPECT_EQ(w[static_cast<size_t>(a)].team, want[static_cast<size_t>(a)].team) << "award " << a;
    EXPECT_EQ(w[static_cast<size_t>(a)].player, want[static_cast<size_t>(a)].player) << "award " << a;
  }
}

TEST(Awards, ScoringTiesGoToFewerGamesThenToTheEarlierHolder) {
  League l;
  set(l.skater(0, 3, 100), 80, 20, 90);
  set(l.skater(1, 0, 200), 78, 30, 90);   // same points, fewer games: wins points
  set(l.skater(2, 1, 300), 78, 30, 90);   // level on both: the earlier holder keeps it
  set(l.skater(0, 5, 101), 60, 40, 70);   // most goals
  const AwardWinners w = l.compute();
  // Three skaters have 90 points. The one with 80 games drops out, and 200 in slot 1 is met before
  // 300 in slot 2.
  EXPECT_EQ(w[11].player, 200);
  EXPECT_EQ(w[11].team, 20);
  EXPECT_EQ(w[11].uniform, 2);
  EXPECT_EQ(w[14].player, 101);
  EXPECT_EQ(w[4].player, 200);  // goals + points 120 vs 120 (slot 2) and 110
}

TEST(Awards, WithinATeamTheLowerRosterSlotKeepsAnExactTie) {
  League l;
  set(l.skater(1, 7, 250), 50, 10, 40);
  set(l.skater(1, 2, 251), 50, 10, 40);
  // Roster order decides, not the order in which the test added them: 251 sits in slot 2 and 250
  // in slot 7.
  EXPECT_EQ(l.compute()[11].player, 251);
}

TEST(Awards, PositionAndRookieFilters) {
  League l;
  set(l.skater(0, 0, 10), 80, 10, 60);
  set(l.skater(0, 1, 11, db::kPosDefence), 80, 5, 45).plusMinus = 40;
  set(l.skater(1, 0, 12, db::kPosDefence), 80, 5, 50);
  set(l.skater(1, 1, 13, db::kPosLeftWing, true), 70, 5, 30).plusMinus = 12;
  set(l.skater(2, 0, 14, db::kPosRightWing, true), 0, 0, 0).plusMinus = 99;  // no games: no counter award
  const AwardWinners w = l.compute();
  // Among defencemen 50 points beat 45; the centre's 60 are not considered.
  EXPECT_EQ(w[12].player, 12);
  EXPECT_EQ(w[12].position, db::kPosDefence);
  EXPECT_EQ(w[6].player, 13);   // the defenceman's +40 does not count
  EXPECT_EQ(w[9].player, 13);
  // The points award takes skaters of every position, so the centre's 60 win it.
  EXPECT_EQ(w[11].player, 10);
}

TEST(Awards, CompositeAndPointsPerPenaltyTiesGoToMoreGames) {
  League l;
  // Composite: field 4 + games + shots / 6 - penalties.
  db::SkaterStatBlock& a = set(l.skater(0, 0, 20), 50, 0, 10);
  a.plusMinus = 10, a.shots = 65, a.pim = 20;  // 10 + 50 + 10 - 20 = 50; ppp 1000 / 22 = 45
  db::SkaterStatBlock& b = set(l.skater(1, 0, 21), 60, 0, 9);
  b.plusMinus = 0, b.shots = 12, b.pim = 12;   // 0 + 60 + 2 - 12 = 50; ppp 900 / 14 = 64
  db::SkaterStatBlock& c = set(l.skater(2, 0, 22), 70, 0, 8);
  c.plusMinus = 0, c.shots = 0, c.pim = 10;    // 60; ppp 800 / 12 = 66, wins ppp
  db::SkaterStatBlock& d = set(l.skater(2, 1, 23), 80, 0, 8);
  d.plusMinus = 0, d.shots = 0, d.pim = 20;    // 60 with more games; ppp 800 / 22 = 36
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[7].player, 23);
  // The winner's value[0] is the score that decided the award and value[1] the tie-break, here the
  // games played.
  EXPECT_EQ(w[7].value[0], 60);
  EXPECT_EQ(w[7].value[1], 80);
  EXPECT_EQ(w[10].player, 22);
  EXPECT_EQ(w[10].value[0], 66);
  // The same ppp with more games takes it.
  set(l.skater(2, 2, 24), 90, 0, 8).pim = 10;
  // 800 / 12 is cut to 66, the same as player 22, so 90 games against 70 decide.
  EXPECT_EQ(l.compute()[10].player, 24);
}

TEST(Awards, PlayerWithoutGamesCanWinCompositePenaltyAndStars) {
  League l;
  l.skater(1, 4, 40);  // all zero
  const AwardWinners w = l.compute();
  // These three accept a score of zero and ask for no games played, so the only player in the
  // league wins them.
  for (int award : {7, 10, 15}) EXPECT_EQ(w[static_cast<size_t>(award)].player, 40) << award;
  // The scoring awards skip a skater without games. Awards 9 and 12 would be empty anyway, since
  // he is neither a rookie nor a defenceman.
  for (int award : {4, 6, 9, 11, 12, 14}) EXPECT_EQ(w[static_cast<size_t>(award)].team, -1) << award;
}

TEST(Awards, StarsAreSharedBySkatersAndGoalies) {
  League l;
  set(l.skater(1, 0, 50), 70, 0, 0).stars = 9;
  l.goalie(0, 25, 51).stars = 9;   // met first (slot 0): keeps the exact tie
  // The second call writes the same roster word again and returns the same block, so the stars set
  // above remain.
  l.goalie(0, 25, 51).games = 70;
  AwardWinners w = l.compute();
  EXPECT_EQ(w[15].player, 51);
  EXPECT_EQ(w[15].value[0], 9);
  // One star more now decides, and the order of the slots no longer matters.
  l.players[50].skater.season.stars = 10;
  w = l.compute();
  EXPECT_EQ(w[15].player, 50);
  EXPECT_EQ(w[15].value[1], 70);
}

TEST(Awards, GoalieWinsTieGoesToMoreSaves) {
  League l;
  // Saves are shots against less goals against: 1500 - 150 = 1350 here. Goalie 61 let in more but
  // stopped 1400, so the tie on 35 wins goes to him although this one is met first.
  db::GoalieStatBlock& a = l.goalie(0, 25, 60);
  a.games = 60, a.wins = 35, a.shotsAgainst = 1500, a.goalsAgainst = 150;
  db::GoalieStatBlock& b = l.goalie(1, 26, 61);
  b.games = 60, b.wins = 35, b.shotsAgainst = 1600, b.goalsAgainst = 200;  // 1400 saves vs 1350
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[8].player, 61);
  EXPECT_EQ(w[8].position, db::kPosGoalie);
  EXPECT_EQ(w[8].team, 20);
}

struct ThresholdCase {
  const char* name;
  // Becomes the header's games count, from which the threshold is worked out.
  int seasonGames;
  int goalieGames;
  // Whether the league's one goalie is expected to win award 13; if not, the award has no winner.
  bool eligible;
};
class GoalieAverage : public testing::TestWithParam<ThresholdCase> {};

TEST_P(GoalieAverage, NeedsMoreGamesThanTheThreshold) {
  const ThresholdCase& c = GetParam();
  League l(3, c.seasonGames);
  db::GoalieStatBlock& g = l.goalie(2, 27, 70);
  g.games = static_cast<int16_t>(c.goalieGames);
  // Sixty minutes a game, because a goalie without minutes has no average and would be skipped for
  // that reason instead.
  g.minutes = static_cast<int16_t>(60 * c.goalieGames);
  g.gaa100 = 250;
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[13].team, c.eligible ? 30 : -1);
}

// The cases sit on both sides of the limit, which must be exceeded and not just reached. In an
// 82-game season the threshold is 3, so 3 games fail and 4 pass; with 25 games it is 0, so a
// single game is enough.
INSTANTIATE_TEST_SUITE_P(Thresholds, GoalieAverage,
                         testing::Values(ThresholdCase{"Season82Games3", 82, 3, false},
                                         ThresholdCase{"Season82Games4", 82, 4, true},
                                         ThresholdCase{"Season25Games0", 25, 0, false},
                                         ThresholdCase{"Season25Games1", 25, 1, true},
                                         ThresholdCase{"Season12Games1", 12, 1, true},
                                         ThresholdCase{"Season0Games0", 0, 0, false}),
                         [](const testing::TestParamInfo<ThresholdCase>& i) { return std::string(i.param.name); });

TEST(Awards, GoalieAverageLowestWinsMoreMinutesOnATie) {
  EXPECT_EQ(AWGoalieThreshold(82), 3);
  EXPECT_EQ(AWGoalieThreshold(25), 0);
  League l(3, 82);
  db::GoalieStatBlock& a = l.goalie(0, 25, 80);
  a.games = 40, a.minutes = 2400, a.gaa100 = 231;
  db::GoalieStatBlock& b = l.goalie(1, 25, 81);
  b.games = 41, b.minutes = 2460, b.gaa100 = 231;   // equal average, more minutes
  db::GoalieStatBlock& c = l.goalie(2, 25, 82);
  c.games = 50, c.minutes = 0, c.gaa100 = 0;        // no minutes: no average
  db::GoalieStatBlock& d = l.goalie(2, 26, 83);
  d.games = 45, d.minutes = 2500, d.gaa100 = 290;
  // Goalies 80 and 81 tie at 2.31, and 2460 minutes beat 2400. Goalie 82's 0.00 would be lowest if
  // it counted, and 83's 2500 minutes do not help a worse average.
  EXPECT_EQ(l.compute()[13].player, 81);
}

TEST(Awards, BestRecordKeys) {
  League l;
  auto totals = [&](int team, int games, int w, int lo, int t) {
    db::TeamTotals& s = l.teamStats[static_cast<size_t>(team)].season;
    s.games = static_cast<int16_t>(games), s.wins = static_cast<int16_t>(w);
    s.losses = static_cast<int16_t>(lo), s.ties = static_cast<int16_t>(t);
  };
  totals(10, 82, 40, 30, 12);   // 92 points, 48 %
  totals(20, 80, 41, 29, 10);   // 92 points, 51 %: wins
  // The percentage is a whole number: 4200 / 82 and 4100 / 80 both come to 51. With 92 points each
  // as well, 42 wins against 41 settle it.
  totals(30, 82, 42, 32, 8);    // 92 points, 51 %, more wins: wins
  l.teamStats[30].playoffs.wins = 7;
  AwardWinners w = l.compute();
  EXPECT_EQ(w[5].team, 30);
  // The value kept for this award is the team's playoff wins, not one of the keys that decided it.
  EXPECT_EQ(w[5].value[0], 7);
  // With no games there is nothing to divide by, so the percentage counts as 0. Team 20 has the
  // same 92 points and wins on its 51.
  totals(30, 0, 0, 0, 92);      // 92 points from ties only: second key 0
  totals(10, 0, 0, 0, 0);
  w = l.compute();
  EXPECT_EQ(w[5].team, 20);
}

TEST(Awards, FinalistsChampionAndPlayoffScorer) {
  League l;
  l.header.bracket[28] = 2;
  l.header.bracket[29] = 0;
  l.header.bracket[30] = 2;
  l.teamStats[30].playoffs = {};
  l.teamStats[30].playoffs.wins = 16;
  // Unlike the 16 playoff wins, so the champion's value shows which block it was read from.
  l.teamStats[30].season.wins = 50;
  set(l.skater(2, 0, 90), 80, 50, 100).games = 80;          // season block only
  set(l.players[91].skater.playoffs, 20, 8, 25);
  l.skater(2, 1, 91);
  set(l.players[92].skater.playoffs, 22, 9, 30);            // not on the champion's roster
  // Slot 0 is the beaten finalist, so his 30 playoff points do not count and 91 wins with 25.
  l.skater(0, 0, 92);
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[1].team, 30);
  EXPECT_EQ(w[2].team, 10);
  EXPECT_EQ(w[3].team, 30);
  EXPECT_EQ(w[3].value[0], 16);
  EXPECT_EQ(w[0].player, 91);
}

TEST(Awards, PlayoffsOnlyLeagueOffersFourAwards) {
  League l(4);
  l.header.bracket[28] = 1;
  l.header.bracket[29] = 2;
  l.header.bracket[30] = 1;
  set(l.skater(1, 0, 95), 60, 30, 60);
  set(l.players[95].skater.playoffs, 10, 5, 12);
  EXPECT_EQ(AWAwardCount(l.header), 4);
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[0].player, 95);
  EXPECT_EQ(w[1].team, 20);
  EXPECT_EQ(w[2].team, 30);
  EXPECT_EQ(w[3].team, 20);
  // Player 95 has 60 season points and would win several of these in a full season; the league's
  // type alone shuts them off.
  for (int a = 4; a < kAwards; ++a) EXPECT_EQ(w[static_cast<size_t>(a)].team, -1) << a;
  // Type 3 brings back all sixteen awards with the same bracket and statistics.
  l.header.flags = 3;
  EXPECT_EQ(AWAwardCount(l.header), 16);
}

TEST(Awards, BracketEntryMatchingNoSlotLeavesNoWinner) {
  League l;
  l.header.bracket[30] = 7;   // beyond the three slots
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[3].team, -1);
  // The playoff scorer is sought on the champion's roster, so without a champion there is none.
  EXPECT_EQ(w[0].team, -1);
  // The screen's band still needs a colour when there is no team, so -1 gets a fixed one.
  EXPECT_EQ(AWBandColour(w[3].team), 0xFF808080u);
}

TEST(Awards, HostileRostersAndCountersAreSkipped) {
  League l;
  // The count in the header must not carry the search past the end of the slot table.
  l.header.teams = 200;  // more slots than a league holds
  // A player number beyond the statistics table: ignored.
  l.teams[10].roster[0] = db::makeRosterWord(5000, db::kPosCentre, 0, 0, 9);
  db::SkaterStatBlock& b = set(l.skater(1, 0, 7), 10, 1, 5);
  b.pim = -2;  // would divide by zero: counted as no penalties
  const AwardWinners w = l.compute();
  EXPECT_EQ(w[11].player, 7);
  // Two is added to the penalties before dividing, so -2 would give zero. Taken as 0 it gives 500
  // / 2 = 250.
  EXPECT_EQ(w[10].value[0], 250);
}

TEST(Awards, NoWinnerMessagesAreTextsOfTheAwardsKind) {
  for (int a = 0; a < kAwards; ++a) {
    // Awards 1, 2, 3 and 5 go to teams and the other twelve to players; the message has to match.
    const bool team = a == 1 || a == 2 || a == 3 || a == 5;
    EXPECT_EQ(AWNoWinnerText(a), team ? kAWTextNoTeam : kAWTextNoPlayer) << a;
  }
}

// Every text the awards show exists in each language; descriptions split
// into at most six lines of at most 99 characters.
TEST(Awards, TextsExistInEveryLanguage) {
  for (const char* language : {"english", "finnish", "german", "swedish"}) {
    mkdata::StringSource source;
    std::string error;
    ASSERT_TRUE(testutil::read_string_source(std::string("front-") + language + ".txt", source, &error)) << error;
    std::vector<int32_t> ids = {kAWTextNoTeam, kAWTextNoPlayer};
    for (const AwardDef& a : AwardTable) {
      ids.push_back(a.ladderText);
      ids.push_back(a.descriptionText);
      // Checked before the text is used: a missing one read as empty would have no lines and pass
      // both limits below.
      ASSERT_TRUE(source.count(a.descriptionText)) << language << " " << a.descriptionText;
      std::stringstream lines(source[a.descriptionText]);
      std::string line;
      int count = 0;
      while (std::getline(lines, line, '^')) {
        ++count;
        EXPECT_LE(line.size(), 99u) << language << " " << a.descriptionText;
      }
      EXPECT_LE(count, 6) << language << " " << a.descriptionText;
    }
    for (int32_t id : ids) EXPECT_FALSE(source[id].empty()) << language << " " << id;
  }
}

TEST(Awards, DescriptionSplitsAtCarets) {
  // The empty part between the two carets keeps a line of its own, so the fourth part lands at
  // index 3.
  AWDescription d = AWSplitDescription("First line^second^^fourth");
  ASSERT_EQ(d.count, 4);
  EXPECT_EQ(d.line[0], "First line");
  EXPECT_EQ(d.line[2], "");
  EXPECT_EQ(d.line[3], "fourth");
  // Parts beyond the sixth are dropped and not joined to the last line.
  d = AWSplitDescription("1^2^3^4^5^6^7^8");
  EXPECT_EQ(d.count, 6);
  EXPECT_EQ(d.line[5], "6");
  d = AWSplitDescription(std::string(150, 'x').append("^y").c_str());
  EXPECT_EQ(d.line[0].size(), 99u);
  EXPECT_EQ(d.line[1], "y");
  EXPECT_EQ(AWSplitDescription(nullptr).count, 0);
}

TEST(Awards, StatisticsRowsPickTheirFields) {
  // Each field gets its own value, so a column reading the wrong one shows up in the comparison.
  db::SkaterStatBlock s{};
  s.games = 1, s.goals = 2, s.assists = 3, s.points = 4, s.plusMinus = -5, s.ppGoals = 6, s.shGoals = 7;
  // The values 70 and 80 belong to no column and must not appear in the row.
  s.gwGoals = 70, s.gtGoals = 80, s.shots = 9, s.pim = 10;
  const std::vector<std::string> skater = {"1", "2", "3", "4", "-5", "6", "7", "9", "10"};
  EXPECT_EQ(AWSkaterRow(s), skater);
  db::GoalieStatBlock g{};
  // Averages are kept in hundredths and save rates in tenths of a percent, so 205 shows as 2.05
  // and 915 as 91.5.
  g.games = 30, g.minutes = 1800, g.gaa100 = 205, g.goalsAgainst = 61, g.saveRate = 915;
  g.wins = 20, g.losses = 8, g.ties = 2;
  const std::vector<std::string> goalie = {"30", "20", "8", "2", "1800", "61", "2.05", "91.5"};
  EXPECT_EQ(AWGoalieRow(g), goalie);
  db::TeamTotals t{};
  t.wins = 44, t.losses = 30, t.ties = 8;
  EXPECT_EQ(AWTeamRow(t), (std::vector<std::string>{"44", "30", "8"}));
  // Labels and positions are matched to row entries by index, so the counts have to agree.
  EXPECT_EQ(AWSkaterColumns().label.size(), skater.size());
  EXPECT_EQ(AWGoalieColumns().x.size(), goalie.size());
  EXPECT_EQ(AWTeamColumns().x[1], 320);
}

TEST(Awards, ShownValues) {
  EXPECT_EQ(AWFormatAverage(205), "2.05");
  EXPECT_EQ(AWFormatAverage(5), "0.05");
  // A negative average is shown as zero.
  EXPECT_EQ(AWFormatAverage(-40), "0.00");
  EXPECT_EQ(AWFormatSaveFraction(905), "90.5");
  // The number sits above the lowest three bits, which are ignored. Anything over 2000 is held at
  // 2000, as with 2001 and 4095 below.
  EXPECT_EQ(AWPhotoNumber(1999u << 3), 1999);
  EXPECT_EQ(AWPhotoNumber(2001u << 3 | 7u), 2000);
  EXPECT_EQ(AWPhotoNumber(0xFFFu << 3), 2000);
}

TEST(Awards, HistoryHasSixInventedWinnersPerAward) {
  std::set<std::string> names;
  for (int a = 0; a < kAwards; ++a) {
    const auto lines = AWFormatHistory(a);
    // The newest season comes first and each line goes back one year, so the sixth is 91/92.
    EXPECT_EQ(lines[0].rfind("96/97 ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("91/92 ", 0), 0u);
    for (int s = 0; s < kAwardHistorySeasons; ++s) {
      EXPECT_FALSE(AWPastWinner(a, s).empty());
      names.insert(AWPastWinner(a, s));
    }
  }
  // Sixteen awards with six seasons each give 96 entries, so some names may repeat.
  EXPECT_GT(names.size(), 60u);  // varied, not one name repeated
  // Award 16 and season 6 are each one past the end and give an empty name.
  EXPECT_TRUE(AWPastWinner(16, 0).empty());
  EXPECT_TRUE(AWPastWinner(0, 6).empty());
}

}  // namespace
