// Whole leagues simulated through the season progression: the generated
// 82-game season to its champion, group leagues and a tournament to their
// medallists, the next-game rules and stored records that cannot be used.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "league/gamerecord.h"
#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "league/simulator.h"
#include "shell/dbio.h"
#include "shell/leaguestats.h"

namespace {

using leaguetest::LeagueFiles;

// Valid only while a league is loaded; the pointer is not checked here.
db::LeagueHeader& header() { return *LHLoaded(); }

// Plays the loaded league on until its playoffs or medal round are decided
// (at most 'passes' simulate-and-process passes).
void playToTheEnd(int passes) {
  // One pass is not enough: simulating plays the games that exist, and processing their results
  // then creates the next round, which needs another pass.
  for (int k = 0; k < passes; ++k) {
    // 0xFFFF is the largest 16-bit day, so no game lies after the target. A failed assertion
    // leaves only this helper and the calling test goes on, so callers check the outcome
    // themselves.
    ASSERT_EQ(SNSimToDay(0xFFFF), DB_OK);
    ASSERT_EQ(SNProcessResults(), DB_OK);
    const db::LeagueHeader& h = header();
    // 255 marks a position not yet filled. Seasons and playoff leagues end with a champion at
    // position 30, group leagues and tournaments with the bronze medallist at position 18.
    const bool done = LHType(h) == kLeagueSeason || LHType(h) == kLeaguePlayoffsOnly
                          ? h.bracket[30] != 255
                          : h.bracket[18] != 255;
    if (done) return;
  }
}

struct SeasonResult {
  std::vector<uint8_t> file;
  int goals = 0;
};

// Returns a value, so it cannot use the ASSERT macros, which return without one. It checks with
// EXPECT and leaves early by hand when no league is loaded.
SeasonResult runWholeSeason() {
  SeasonResult out;
  LeagueFiles files;
  EXPECT_TRUE(files.createSeason());
  if (!LHLoaded()) return out;
  const uint16_t firstDay = LHSeasonSchedule(header())[0].day;

  // One call plays every game of a league without human teams.
  EXPECT_EQ(SNSimToDay(firstDay), DB_OK);
  EXPECT_EQ(DB_chunkRecordCount(db::kChunkSeasonGames), 1066);
  // The games are stored but not yet processed. Trading closes only when SNProcessResults takes in
  // the results, so it is still open here.
  EXPECT_TRUE(LHTradesAllowed(header()));
  EXPECT_EQ(SNProcessResults(), DB_OK);

  const db::LeagueHeader& h = header();
  // The middle argument selects the list: 0 for season games, 1 for playoff games as used further
  // down.
  for (int i = 0; i < 1066; ++i) EXPECT_EQ(SNGameProcessed(i, 0, h.processed), 1) << i;
  EXPECT_FALSE(LHTradesAllowed(h)) << "games after 19 March 1998 close trading";
  EXPECT_TRUE(LHPlayoffsStarted(h));
  for (const db::SchedGame& g : LHSeasonSchedule(h)) {
    EXPECT_GE(g.homeGoals, 0);
    out.goals += g.homeGoals + g.awayGoals;
  }
  // Every game counted exactly once: 82 for each club, 1066 in all.
  EXPECT_EQ(DB_LoadLeagueStats(), DB_OK);
  int games = 0, wins = 0, ties = 0;
  for (int t = 0; t < 26; ++t) {
    const db::TeamTotals& s = DB_teamStats(static_cast<uint32_t>(t))->season;
    EXPECT_EQ(s.games, 82) << t;
    games += s.games;
    wins += s.wins;
    ties += s.ties;
  }
  DB_FreeLeagueStats();
  EXPECT_EQ(games, 2 * 1066);
  // A decided game gives one win and a tied game gives two ties, one to each team, so wins plus
  // half the ties equals the number of games.
  EXPECT_EQ(wins + ties / 2, 1066);
  // A set drops duplicates, so a size of 16 proves that no slot was seeded twice.
  std::set<int> seeded(h.bracket, h.bracket + 16);
  EXPECT_EQ(seeded.size(), 16u);

  playToTheEnd(8);
  EXPECT_NE(header().bracket[30], 255) << "a champion at position 30";
  EXPECT_EQ(header().round, 3);
  for (size_t i = 0; i < LHPlayoffSchedule().size(); ++i) {
    const db::SchedGame& g = LHPlayoffSchedule()[i];
    // Games cancelled because their series was already decided are no real games and stay without
    // a score, so they are skipped.
    if (SGReal(g)) {
      EXPECT_FALSE(SGUnplayed(g)) << i;
      EXPECT_NE(g.homeGoals, g.awayGoals) << i;
      EXPECT_EQ(SNGameProcessed(static_cast<int>(i), 1, header().processed), 1) << i;
    }
  }
  // The bytes must be read while the local league files object still exists.
  out.file = files.fileBytes();
  return out;
}

TEST(WholeSeason, GeneratedLeagueRunsToAChampionTheSameEveryTime) {
  const SeasonResult first = runWholeSeason();
  if (HasFailure()) return;
  RecordProperty("goals_per_game_x100", first.goals * 100 / 1066);
  // Hockey scores: 4 to 8 goals a game.
  EXPECT_GE(first.goals, 4 * 1066);
  EXPECT_LE(first.goals, 8 * 1066);
  // The second run creates its league from scratch, so equal bytes also show that nothing left
  // over from the first run influences the result.
  const SeasonResult second = runWholeSeason();
  ASSERT_FALSE(first.file.empty());
  EXPECT_TRUE(first.file == second.file) << "the same league file gives the same bytes";
}

TEST(WholeSeason, PlayoffsOnlyLeagueCrownsAChampion) {
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(7));
  // This one call plays all the rounds, with no separate processing passes by the test.
  ASSERT_EQ(SNSimPlayoffCPU(), DB_OK);
  const db::LeagueHeader& h = header();
  EXPECT_EQ(h.round, 3);
  ASSERT_NE(h.bracket[30], 255);
  EXPECT_TRUE(h.bracket[30] == h.bracket[28] || h.bracket[30] == h.bracket[29]);
  // Each finalist won three series of four wins.
  int seriesWon = 0;
  // Looks at the positions of all four rounds, 0 to 29. The champion holds one position in each,
  // and the fourth series won is the final itself.
  for (int p = 0; p < 30; ++p)
    if (h.bracket[p] == h.bracket[30]) seriesWon += h.seriesWins[p] == 4;
  EXPECT_EQ(seriesWon, 4);
}

class GroupLeague : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(GroupLeague, RunsToGoldSilverAndBronze) {
  const auto [type, teams] = GetParam();
  LeagueFiles files;
  ASSERT_TRUE(files.createGroups(type, teams, type == kLeagueTournament ? 28 : 0));
  playToTheEnd(6);
  const db::LeagueHeader& h = header();
  EXPECT_TRUE(LHPlayoffsStarted(h));
  EXPECT_EQ(h.round, 2);
  // Two equal medallists would collapse into one entry, so three entries mean three different
  // slots.
  std::set<int> medallists = {h.bracket[16], h.bracket[17], h.bracket[18]};
  EXPECT_EQ(medallists.size(), 3u);
  EXPECT_FALSE(medallists.count(255));
  // The first eight records are the whole medal round: four quarter-finals, two semi-finals, the
  // final and the bronze game.
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(SGUnplayed(LHPlayoffSchedule()[static_cast<size_t>(k)])) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Leagues, GroupLeague,
    ::testing::Values(std::pair{kLeagueGroup, 8}, std::pair{kLeagueGroup, 12}, std::pair{kLeagueGroup, 16},
                      std::pair{kLeagueTournament, 8}),
    [](const auto& info) {
      return std::string(info.param.first == kLeagueTournament ? "tournament_" : "group_league_") +
             std::to_string(info.param.second);
    });

// A small season of four slots with a schedule given game by game.
struct NextGameCase {
  const char* name;
  std::vector<std::pair<int, int>> games;  // home, away slots, one a day
  // Slots that get the human flag; the other slots are computer teams.
  std::vector<int> humans;
  int slot;
  // Result of SNNextGame: 1 when the slot's next meeting can be played now, 0 when it cannot.
  int expected;
  std::vector<int> simulated;  // records played by the call
};

class NextGame : public ::testing::TestWithParam<NextGameCase> {};

TEST_P(NextGame, ReadyOnlyWhenNothingMustComeFirst) {
  const NextGameCase& c = GetParam();
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  for (int s : c.humans) h.team[s].flags |= kLTHuman;
  std::vector<db::SchedGame> games;
  for (const auto& [home, away] : c.games) {
    db::SchedGame g{};
    g.home = static_cast<uint8_t>(home);
    g.away = static_cast<uint8_t>(away);
    g.homeGoals = g.awayGoals = -1;
    // Each game falls one day after the one before, so a lower record index always means an
    // earlier game.
    g.day = static_cast<uint16_t>(35000 + games.size());
    games.push_back(g);
  }
  ASSERT_TRUE(files.create(h, games));
  // The call does more than answer: it may play computer games that stand in the way, which is why
  // the schedule is checked afterwards.
  EXPECT_EQ(SNNextGame(c.slot, 1), c.expected);
  const auto sched = LHSeasonSchedule(header());
  for (size_t i = 0; i < sched.size(); ++i) {
    const bool played = std::find(c.simulated.begin(), c.simulated.end(), static_cast<int>(i)) != c.simulated.end();
    EXPECT_EQ(!SGUnplayed(sched[i]), played) << "record " << i;
  }
  const auto& entry = header().team;
  // The paired flag must appear on the asking slot exactly when the meeting is ready.
  EXPECT_EQ((entry[c.slot].flags & kLTPaired) != 0, c.expected == 1);
}

// In computer_games_first, slot 1 has two computer games before it meets human slot 0; both are
// played and the answer is 1. In computer_opponent_owes_another_human, slot 1 must first face
// human slot 3, a game that cannot be simulated, so the answer is 0. In computer_opponent_ready,
// game 1 comes later and is left unplayed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextGame,
    ::testing::Values(
        NextGameCase{"two_humans_meet_first", {{0, 1}, {2, 3}}, {0, 1}, 0, 1, {}},
        NextGameCase{"human_opponent_owes_another_human", {{1, 2}, {0, 1}}, {0, 1, 2}, 0, 0, {}},
        NextGameCase{"computer_games_first", {{1, 2}, {3, 1}, {0, 1}}, {0}, 0, 1, {0, 1}},
        NextGameCase{"computer_opponent_owes_another_human", {{1, 3}, {0, 1}}, {0, 3}, 0, 0, {}},
        NextGameCase{"computer_opponent_ready", {{0, 2}, {1, 3}}, {0}, 0, 1, {}},
        NextGameCase{"no_human_team_in_the_meeting", {{0, 2}, {1, 3}}, {}, 0, 0, {}},
        // Simulated but not yet processed: the score stays unplayed.
        NextGameCase{"no_games_left", {{1, 2}}, {0}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredRecords, BadRecordsCountAsMissing) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  // Teams differ from slots on purpose: schedules name slots while game records name teams, so
  // record 0, slot 0 v 3, must hold teams 10 and 13.
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i + 10);
  std::vector<db::SchedGame> games(3);
  for (size_t i = 0; i < games.size(); ++i) {
    games[i] = db::SchedGame{static_cast<uint8_t>(i), 3, -1, -1, static_cast<uint16_t>(35000 + i), 0};
  }
  ASSERT_TRUE(files.create(h, games));
  auto record = [](int home, int away, int hg, int ag) {
    db::SGD r{};
    r.present = 1;
    r.homeTeam = static_cast<uint8_t>(home);
    r.awayTeam = static_cast<uint8_t>(away);
    r.summary[0].goals = static_cast<uint8_t>(hg);
    r.summary[1].goals = static_cast<uint8_t>(ag);
    // Filling with 0xFF sets every player number to -1, which the validation accepts; -2 is
    // refused in the table test below.
    std::memset(r.playerNumber, 0xFF, sizeof r.playerNumber);
    return r;
  };
  const db::SGD good = record(10, 13, 3, 2);
  // Record 1 is slot 1 v 3, so teams 11 and 13 are expected and the away team 12 does not match.
  const db::SGD wrongTeams = record(11, 12, 1, 0);
  const db::SGD score = record(12, 13, 200, 1);
  ASSERT_EQ(DB_writeGameRecord(0, &good, 0), DB_OK);
  // Writing accepts unusable records too; they are turned down only when the results are
  // processed.
  ASSERT_EQ(DB_writeGameRecord(0, &wrongTeams, 1), DB_OK);
  ASSERT_EQ(DB_writeGameRecord(0, &score, 2), DB_OK);
  ASSERT_EQ(SNProcessResults(), DB_OK);
  const auto sched = LHSeasonSchedule(header());
  EXPECT_EQ(sched[0].homeGoals, 3);
  EXPECT_EQ(sched[0].awayGoals, 2);
  EXPECT_EQ(sched[1].homeGoals, -1);
  EXPECT_EQ(sched[2].homeGoals, -1);
  EXPECT_EQ(SNGameProcessed(0, 0, header().processed), 1);
  // A refused record is not marked as processed, so the next pass looks at it again. That is what
  // lets the corrected record below count.
  EXPECT_EQ(SNGameProcessed(1, 0, header().processed), 0);
  EXPECT_EQ(SNGameProcessed(2, 0, header().processed), 0);
  EXPECT_FALSE(LHPlayoffsStarted(header())) << "a missing result blocks the seeding";
  // A corrected record is taken on the next pass.
  const db::SGD fixed = record(12, 13, 1, 4);
  ASSERT_EQ(DB_writeGameRecord(0, &fixed, 2), DB_OK);
  ASSERT_EQ(SNProcessResults(), DB_OK);
  EXPECT_EQ(LHSeasonSchedule(header())[2].awayGoals, 4);
  EXPECT_EQ(SNGameProcessed(1, 0, header().processed), 0);
}

TEST(StoredRecords, ValidationTable) {
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i + 10);
  // Slots 1 and 2 stand for teams 11 and 12 through slotTeam, which are the teams of the base
  // record below.
  const db::SchedGame game{1, 2, -1, -1, 35000, 0};
  // 27 and 26 are no slots of this four-slot league; such a record must carry the same two numbers
  // as its teams.
  const db::SchedGame allStar{27, 26, -1, -1, 35811, 0};
  struct Case {
    const char* name;
    void (*change)(db::SGD&);
    // With a null game the teams are not compared with any schedule, so even team 40 passes.
    const db::SchedGame* game;
    int expected;
  };
  // Each case changes one thing in a valid record. The limits are tested from both sides: 99 goals
  // pass and 100 fail, player number 1293 passes and 1294 fails.
  const Case cases[] = {
      {"good", [](db::SGD&) {}, &game, DB_OK},
      {"no_schedule_check", [](db::SGD& r) { r.homeTeam = 40; }, nullptr, DB_OK},
      {"absent", [](db::SGD& r) { r.present = 0; }, &game, DB_ERROR},
      {"ninety_nine_goals", [](db::SGD& r) { r.summary[1].goals = 99; }, &game, DB_OK},
      {"hundred_goals", [](db::SGD& r) { r.summary[1].goals = 100; }, &game, DB_ERROR},
      {"home_team_differs", [](db::SGD& r) { r.homeTeam = 12; }, &game, DB_ERROR},
      {"away_team_differs", [](db::SGD& r) { r.awayTeam = 11; }, &game, DB_ERROR},
      {"last_player_number", [](db::SGD& r) { r.playerNumber[1][19] = 1293; }, &game, DB_OK},
      {"player_number_past_the_end", [](db::SGD& r) { r.playerNumber[1][19] = 1294; }, &game, DB_ERROR},
      {"negative_player_number", [](db::SGD& r) { r.playerNumber[0][0] = -2; }, &game, DB_ERROR},
      {"all_star_teams", [](db::SGD& r) { r.homeTeam = 27, r.awayTeam = 26; }, &allStar, DB_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::SGD r{};
    r.present = 1;
    r.homeTeam = 11;
    r.awayTeam = 12;
    std::memset(r.playerNumber, 0xFF, sizeof r.playerNumber);
    c.change(r);
    EXPECT_EQ(DB_validateGameRecord(&r, c.game, &h), c.expected);
  }
}

TEST(Batches, AFailedSaveLeavesFileAndMemoryAsTheyWere) {
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(7));
  const std::vector<uint8_t> before = files.fileBytes();
  // A copy and not a reference, so that it can be compared with the header in memory after the
  // failed call.
  db::LeagueHeader copy = header();
  dbio::failAfter(0);
  EXPECT_EQ(SNSimPlayoffCPU(), DB_ERROR) << "a pass that stores nothing stops and reports";
  // Ends the simulated disk failure. It must come before the retry below, which has to write
  // again.
  dbio::failAfter(-1);
  EXPECT_EQ(files.fileBytes(), before);
  ASSERT_NE(LHLoaded(), nullptr);
  EXPECT_EQ(std::memcmp(&header(), &copy, sizeof copy), 0);
  // With the disk back the same call finishes the playoffs.
  EXPECT_EQ(SNSimPlayoffCPU(), DB_OK);
  EXPECT_NE(header().bracket[30], 255);
}

TEST(Days, LastResultAndDayBeforeNextGame) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  std::vector<db::SchedGame> games = {
      {0, 1, 2, 1, 35000, 0}, {2, 3, -1, -1, 35002, 0}, {1, 2, 4, 4, 35003, 0}, {3, 0, -1, -1, 35005, 0}};
  ASSERT_TRUE(files.create(h, games));
  // The latest day with a score counts, even though the game on 35002 before it is still unplayed.
  EXPECT_EQ(SNLastResultDay(), 35003);
  // The earliest unplayed game is on 35002, so the answer is the day before it, 35001.
  EXPECT_EQ(SNDayBeforeNextGame(), 35001);
}

TEST(TeamMask, EditableTeams) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(20 + i);
  // Slot 2 is team 22, human and checked out, which makes it the one league team that cannot be
  // edited in hub mode.
  h.team[2].flags = kLTHuman | kLTCheckedOut;
  h.team[1].spareFlag = 1;
  h.userSlot = 3;
  ASSERT_TRUE(files.create(h, std::vector<db::SchedGame>{db::SchedGame{0, 1, -1, -1, 35000, 0}}));
  SNSetHubMode();
  // Refills the global mask for the current mode, so it is called again after each change below.
  SNUserTeamMask();
  for (int t = 0; t < 48; ++t) EXPECT_EQ(EditableTeamMask[static_cast<size_t>(t)], t == 20 || t == 21 || t == 23) << t;
  SNClearHubMode();
  SNUserTeamMask();
  // Outside hub mode only the team of userSlot 3, team 23, stays editable.
  for (int t = 0; t < 48; ++t) EXPECT_EQ(EditableTeamMask[static_cast<size_t>(t)], t == 23) << t;
  files.dir.mode = 0;
  SNUserTeamMask();
  for (int t = 0; t < 48; ++t) EXPECT_EQ(EditableTeamMask[static_cast<size_t>(t)], 1) << t;
  SNClearTeamMarks();
  EXPECT_EQ(header().team[1].spareFlag, 0);
}

}  // namespace

namespace {

using leaguetest::meeting;

// Reads the season game record itself and not the schedule, so it sees a simulated game before its
// result is processed. A failed read counts as not stored.
bool stored(int index) {
  db::SGD r{};
  return DB_readRecord(db::kChunkSeasonGames, static_cast<uint32_t>(index), &r) && r.present == 1;
}

TEST(ComputerGames, TeamsMeetingAHeldBackTeamAreHeldBackToo) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 6, 7);
  for (int i = 0; i < 6; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  h.team[0].flags = kLTHuman;
  // Holding back spreads in schedule order: the human game holds slot 1, its next game holds slot
  // 2, and that one holds slot 3. Slots 4 and 5 meet none of them and may play.
  ASSERT_TRUE(files.create(h, {meeting(0, 1, 35000), meeting(1, 2, 35001), meeting(2, 3, 35002),
                               meeting(4, 5, 35003), meeting(5, 4, 35009)}));
  ASSERT_EQ(SNSimCPUGames(35005), DB_OK);
  EXPECT_FALSE(stored(0)) << "a human game is never simulated here";
  EXPECT_FALSE(stored(1)) << "slot 1 waits for its game against the human team";
  EXPECT_FALSE(stored(2)) << "slot 2 met a held-back team";
  EXPECT_TRUE(stored(3));
  EXPECT_FALSE(stored(4)) << "after the target day";
  // Stored, not yet processed: the schedule still shows it unplayed.
  EXPECT_TRUE(SGUnplayed(LHSeasonSchedule(header())[3]));
  ASSERT_EQ(SNProcessResults(), DB_OK);
  EXPECT_FALSE(SGUnplayed(LHSeasonSchedule(header())[3]));
}

TEST(ComputerGames, RecordsOutsideTheLeagueAreLeftAlone) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  // Slot 9 does not exist in a league of four. Its game is skipped without holding back slot 2,
  // whose game a day later is still played.
  ASSERT_TRUE(files.create(h, {meeting(0, 1, 35000), meeting(2, 9, 35001), meeting(2, 3, 35002)}));
  ASSERT_EQ(SNSimToDay(35002), DB_OK);
  EXPECT_TRUE(stored(0));
  EXPECT_FALSE(stored(1));
  EXPECT_TRUE(stored(2));
}

TEST(ComputerGames, TradingClosesWithTheFirstGameAfterTheDeadline) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
  h.team[3].flags = kLTHuman;  // keeps the season from being simulated whole
  // The human team's only game comes last, so it holds back neither of the two computer games
  // before it.
  ASSERT_TRUE(files.create(h, {meeting(0, 1, kDayTradeDeadline), meeting(1, 2, kDayTradeDeadline + 1),
                               meeting(3, 0, kDayTradeDeadline + 2)}));
  ASSERT_EQ(SNSimCPUGames(kDayTradeDeadline), DB_OK);
  ASSERT_EQ(SNProcessResults(), DB_OK);
  EXPECT_FALSE(SGUnplayed(LHSeasonSchedule(header())[0]));
  EXPECT_TRUE(LHTradesAllowed(header())) << "a game on 19 March keeps trading open";
  // Moving the target by one day admits the game between slots 1 and 2, and processing that result
  // closes trading.
  ASSERT_EQ(SNSimCPUGames(kDayTradeDeadline + 1), DB_OK);
  ASSERT_EQ(SNProcessResults(), DB_OK);
  EXPECT_FALSE(LHTradesAllowed(header()));
}

TEST(SingleGame, StoresTheGameAndItsScoreAtOnce) {
  LeagueFiles files;
  db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
  for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i + 4);
  ASSERT_TRUE(files.create(h, {meeting(2, 1, 35000), meeting(0, 3, 35001)}));
  auto live = std::make_unique<db::GameInfo>();
  // The game block must be built from the schedule record before SNSimGame can play it; slots 0
  // and 3 become teams 4 and 7.
  ASSERT_NE(DB_constructGameFor(live.get(), LHSeasonSchedule(header())[1]), nullptr);
  ASSERT_EQ(SNSimGame(live.get(), 1), DB_OK);
  const db::SchedGame& g = LHSeasonSchedule(header())[1];
  db::SGD r{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, 1, &r), nullptr);
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.homeTeam, 4);
  EXPECT_EQ(r.awayTeam, 7);
  // Unlike SNSimCPUGames, which leaves the schedule unplayed until processing, this call writes
  // the score into the schedule itself.
  EXPECT_EQ(g.homeGoals, r.summary[0].goals);
  EXPECT_EQ(g.awayGoals, r.summary[1].goals);
  EXPECT_EQ(SNGameProcessed(1, 0, header().processed), 0) << "processing comes later";
  // The game a day earlier stays unplayed: only the record asked for is simulated.
  EXPECT_TRUE(SGUnplayed(LHSeasonSchedule(header())[0]));
}

}  // namespace

namespace {

TEST(SimulatorFiles, PrepareReadsTheExhibitionFileAndKeepsTheLeagueCurrent) {
  LeagueFiles files;
  ASSERT_TRUE(files.createSeason());
  ASSERT_EQ(DB_currentFile(), files.number);
  ASSERT_EQ(SIMPrepare(), DB_OK);
  EXPECT_TRUE(SIMPrepared());
  EXPECT_EQ(DB_currentFile(), files.number);
  // The exhibition file's last season: a generated club skater has games.
  const db::SkaterStatBlock before = *SIMSkaterStatsSlot(0, 0);
  auto block = std::make_unique<db::GameInfo>();
  ASSERT_NE(DB_constructGameFor(block.get(), LHSeasonSchedule(header())[0]), nullptr);
  SIMPlayGame(block.get(), 0, 1);
  EXPECT_NE(std::memcmp(&before, SIMSkaterStatsSlot(0, 0), sizeof before), 0);
  EXPECT_EQ(SIMSkaterStatsSlot(0, 0)->games, 82) << "a regular-season line filled up to 82 games";
  SIMRelease();
  EXPECT_FALSE(SIMPrepared());
}

}  // namespace
