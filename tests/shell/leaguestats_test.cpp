/*
 * Feeds invented game records into the league statistics and compares the totals, streaks,
 * records, rates and ranks with values the tests work out themselves. A test starts from
 * emptyGame, fills player entries with setSkater and setGoalie and the team summaries by hand, and
 * passes the record to DB_UpdateSGD. That call changes the statistics in memory; the tests read
 * ranks after DB_SaveLeagueStats has run. Entries and summaries are independent inputs, so a test
 * that sets a player's goals must also set the team's. The last-ten figures come from the cached
 * schedule, not from the game records.
 */
#include "shell/leaguestats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/files.h"
#include "shell/dbdate.h"
#include "shell/leaguefixture.h"

using namespace leaguetest;

namespace {

// One player's figures for a game, and also the type used for his running totals. Tests write
// Skater{4, 1} for four goals and one assist, so the order of the first members matters.
struct Skater {
  int goals = 0, assists = 0, pim = 0, pm = 0, pp = 0, sh = 0, shots = 0;
  bool goAhead = false, tying = false;
};

// Packs the figures into the 12-byte entry of a dressed skater. The seconds in bytes 0 and 1 stay
// zero. The plus-minus goes through int8_t, so -2 is stored as 254 and must be read back as
// signed.
void setSkater(db::SGD& g, int s, int i, const Skater& e) {
  uint8_t* p = g.playerStats[s][i];
  std::memset(p, 0, 12);
  p[2] = static_cast<uint8_t>(e.goals);
  p[3] = static_cast<uint8_t>(e.assists);
  p[4] = static_cast<uint8_t>(e.pim);
  p[5] = static_cast<uint8_t>(static_cast<int8_t>(e.pm));
  p[6] = static_cast<uint8_t>(e.pp);
  p[7] = static_cast<uint8_t>(e.sh);
  // The last four bytes are one packed word: shots in the low bits, a fixed 5 at bit 14 and the
  // two flags at bits 27 and 28. Three shots and no flags give 0x14003, so a reader that does not
  // mask the shots would be far off.
  const uint32_t w = static_cast<uint32_t>(e.shots) | (5u << 14) | (e.goAhead ? 1u << 27 : 0u) |
                     (e.tying ? 1u << 28 : 0u);
  std::memcpy(p + 8, &w, 4);
}

struct Goalie {
  int seconds = 0, shotsAgainst = 0, goalsAgainst = 0, goals = 0, assists = 0;
  bool ofRecord = false, played = false;
};

// A goalie's entry has the same 12 bytes but another layout: bytes 2 and 3 are shots against,
// where a skater has goals and assists. It belongs in places 18 and 19 only.
void setGoalie(db::SGD& g, int s, int i, const Goalie& e) {
  uint8_t* p = g.playerStats[s][i];
  std::memset(p, 0, 12);
  const int16_t sec = static_cast<int16_t>(e.seconds);
  const int16_t sa = static_cast<int16_t>(e.shotsAgainst);
  std::memcpy(p, &sec, 2);
  std::memcpy(p + 2, &sa, 2);
  p[4] = static_cast<uint8_t>(e.goals);
  p[5] = static_cast<uint8_t>(e.assists);
  p[6] = static_cast<uint8_t>(e.goalsAgainst);
  p[8] = e.ofRecord;
  p[9] = e.played;
}

// A game record of home against away with the teams' roster slots 0..17
// and goalies 25, 26 dressed; every entry zero.
db::SGD emptyGame(int home, int away, uint16_t day) {
  db::SGD g{};
  g.present = 1;
  g.homeTeam = static_cast<uint8_t>(home);
  g.awayTeam = static_cast<uint8_t>(away);
  g.day = day;
  // 255 means no star. Zero would not do, because it names the home player in place 0.
  g.stars[0] = g.stars[1] = g.stars[2] = 255;
  const int team[2] = {home, away};
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 18; ++i) g.playerNumber[s][i] = static_cast<int16_t>(playerOf(team[s], i));
    g.playerNumber[s][18] = static_cast<int16_t>(playerOf(team[s], 25));
    g.playerNumber[s][19] = static_cast<int16_t>(playerOf(team[s], 26));
  }
  return g;
}

class StatsTest : public LeagueTest {
 protected:
  // The order matters: the fixture writes the files and starts the database, makeLeague loads the
  // league, and only then are its statistics loaded.
  void SetUp() override {
    LeagueTest::SetUp();
    league = makeLeague();
    ASSERT_EQ(DB_LoadLeagueStats(), DB_OK);
  }
  int league = 0;
};

// ---------------------------------------------------------------------------
// A short invented season, checked against totals kept by the test.

struct Expected {
  // Kept by player or team number. Reading a missing key with [] adds a zero entry, which is the
  // right expectation for a player who was never a star.
  std::map<uint32_t, Skater> skater;
  std::map<uint32_t, int> games, stars, points;
  std::map<uint32_t, std::vector<int>> goalsByGame;
  struct G { int games = 0, minutes = 0, ga = 0, sa = 0, w = 0, l = 0, t = 0, so = 0; };
  std::map<uint32_t, G> goalie;
  struct T { int gp = 0, w = 0, l = 0, t = 0, gf = 0, ga = 0, ppo = 0, ppg = 0, ppga = 0, tsh = 0;
             int homeGames = 0, awayGames = 0; };
  std::map<int, T> team;
};

uint32_t g_seed = 12345;
// Returns 0 to n - 1, so n must be positive. It takes the upper bits because the low bits of such
// a generator repeat quickly. The seed runs on from call to call, so an added call changes
// everything after it; the tests compare with totals built from the same draws.
int rnd(int n) {
  g_seed = g_seed * 1103515245u + 12345u;
  return static_cast<int>((g_seed >> 16) % static_cast<uint32_t>(n));
}

TEST_F(StatsTest, ShortSeasonGivesTotalsRanksAndLastTen) {
  // The six pairings of four teams. They are played four times with home and away swapped every
  // second round, so each team has 12 games, 6 at home and 6 away, which is enough to fill the
  // last ten.
  const int pairs[6][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {0, 3}, {1, 2}};
  constexpr int kGames = 24;
  Expected x;
  uint32_t schedCount = 0;
  db::SchedGame* sched = DB_cachedSchedule(0, &schedCount);
  ASSERT_NE(sched, nullptr);
  // Limits the schedule to the games filled in here; entries past this count are not looked at for
  // the last ten.
  g_dbCaches.header->games = kGames;

  for (int k = 0; k < kGames; ++k) {
    const bool swap = (k / 6) % 2 == 1;
    const int home = pairs[k % 6][swap ? 1 : 0];
    const int away = pairs[k % 6][swap ? 0 : 1];
    const uint16_t day = static_cast<uint16_t>(35720 + 3 * k);
    db::SGD g = emptyGame(home, away, day);
    int goals[2] = {0, 0};
    int shots[2] = {0, 0};
    int pp[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 18; ++i) {
        Skater e;
        e.goals = rnd(4) == 0 ? 1 + rnd(2) : 0;
        e.assists = rnd(3) == 0 ? 1 : 0;
        e.pim = rnd(5) == 0 ? 2 : 0;
        e.pm = rnd(5) - 2;
        // Shots are drawn on top of the goals, so a player never has more goals than shots;
        // likewise a power-play goal is given only to someone who scored.
        e.shots = rnd(4) + e.goals;
        e.pp = e.goals > 0 && rnd(3) == 0 ? 1 : 0;
        setSkater(g, s, i, e);
        goals[s] += e.goals;
        shots[s] += e.shots;
        pp[s] += e.pp;
        const uint32_t pn = static_cast<uint32_t>(g.playerNumber[s][i]);
        Skater& t = x.skater[pn];
        t.goals += e.goals;
        t.assists += e.assists;
        t.pim += e.pim;
        t.pm += e.pm;
        t.pp += e.pp;
        t.shots += e.shots;
        x.games[pn] += 1;
        x.goalsByGame[pn].push_back(e.goals);
      }
    }
    for (int s = 0; s < 2; ++s) {
      db::TeamSummary& sum = g.summary[s];
      sum.goals = static_cast<uint8_t>(goals[s]);
      sum.shots = static_cast<uint8_t>(shots[s]);
      // At least as many opportunities as power-play goals, so the rate of a single game cannot
      // pass 1000.
      sum.ppOpportunities = static_cast<uint8_t>(pp[s] + rnd(3));
      sum.ppGoals = static_cast<uint8_t>(pp[s]);
      // Puts all goals of the game in one of the three regular periods, so the three period totals
      // add up to the goals for.
      sum.periodGoals[k % 3] = sum.goals;
      sum.periodShots[0] = sum.shots;
      Goalie gk;
      gk.seconds = 3600;
      // The goalie faces what the other side's skaters shot and scored, which keeps his entry
      // consistent with the opponent's.
      gk.shotsAgainst = shots[1 - s];
      gk.goalsAgainst = goals[1 - s];
      gk.ofRecord = gk.played = true;
      setGoalie(g, s, 18, gk);
      // The second goalie is dressed but has no seconds and is not marked as played, so this game
      // must not count among his games.
      setGoalie(g, s, 19, Goalie{});
      const uint32_t pn = static_cast<uint32_t>(g.playerNumber[s][18]);
      Expected::G& eg = x.goalie[pn];
      eg.games += 1;
      eg.minutes += 60;
      eg.ga += goals[1 - s];
      eg.sa += shots[1 - s];
      eg.w += goals[s] > goals[1 - s];
      eg.l += goals[s] < goals[1 - s];
      eg.t += goals[s] == goals[1 - s];
      eg.so += goals[1 - s] == 0;
    }
    // Stars: home slot k % 18, away slot (k + 5) % 18, home goalie.
    g.stars[0] = static_cast<uint8_t>(k % 18);
    g.stars[1] = static_cast<uint8_t>(32 + (k + 5) % 18);
    g.stars[2] = 18;
    x.stars[static_cast<uint32_t>(g.playerNumber[0][k % 18])] += 1;
    x.stars[static_cast<uint32_t>(g.playerNumber[1][(k + 5) % 18])] += 1;
    x.stars[static_cast<uint32_t>(g.playerNumber[0][18])] += 1;
    for (int s = 0; s < 2; ++s) {
      Expected::T& t = x.team[s ? away : home];
      t.gp += 1;
      t.w += goals[s] > goals[1 - s];
      t.l += goals[s] < goals[1 - s];
      t.t += goals[s] == goals[1 - s];
      t.gf += goals[s];
      t.ga += goals[1 - s];
      t.ppo += g.summary[s].ppOpportunities;
      t.ppg += pp[s];
      t.ppga += pp[1 - s];
      // The opponent's opportunities are the times this team was short-handed, the base of the
      // penalty-kill rate.
      t.tsh += g.summary[1 - s].ppOpportunities;
      (s ? t.awayGames : t.homeGames) += 1;
    }
    ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
    // The schedule gets the same result as the game record, since the last-ten figures are taken
    // from here.
    sched[k] = db::SchedGame{static_cast<uint8_t>(home), static_cast<uint8_t>(away),
                             static_cast<int8_t>(goals[0]), static_cast<int8_t>(goals[1]), day, 0};
  }

  // Season and career totals of every skater.
  for (const auto& [pn, t] : x.skater) {
    const db::SeasonStats* s = DB_seasonStats(pn);
    const db::CareerStats* c = DB_careerStats(pn);
    ASSERT_NE(s, nullptr);
    const db::SkaterStatBlock& b = s->skater.season;
    EXPECT_EQ(b.games, x.games[pn]);
    EXPECT_EQ(b.goals, t.goals);
    EXPECT_EQ(b.assists, t.assists);
    EXPECT_EQ(b.points, t.goals + t.assists);
    EXPECT_EQ(b.plusMinus, t.pm);
    EXPECT_EQ(b.ppGoals, t.pp);
    EXPECT_EQ(b.shots, t.shots);
    EXPECT_EQ(b.pim, t.pim);
    EXPECT_EQ(b.stars, x.stars[pn]);
    EXPECT_EQ(s->skater.playoffs.games, 0);
    EXPECT_EQ(c->skater.career.goals, t.goals);
    EXPECT_EQ(c->skater.second.points, t.goals + t.assists);
    EXPECT_EQ(c->skater.lastGame.games, 1);
    EXPECT_EQ(c->skater.lastGame.goals, x.goalsByGame[pn].back());
    // Repeats the streak rule over the goals of each game: goals of 1, 2, 0, 1 give one two-goal
    // game, a current streak of 1 and a longest of 2.
    int two = 0, streak = 0, longest = 0;
    for (int gl : x.goalsByGame[pn]) {
      two += gl == 2;
      streak = gl > 0 ? streak + 1 : 0;
      longest = std::max(longest, streak);
    }
    EXPECT_EQ(c->skater.twoGoalGames, two);
    EXPECT_EQ(c->skater.goalStreak, streak);
    EXPECT_EQ(c->skater.longestGoalStreak, longest);
    // The same 18 skaters are dressed for every game of their team, so the run of games equals the
    // games played.
    EXPECT_EQ(c->skater.gamesInRow, x.games[pn]);
    EXPECT_EQ(c->skater.home[0] + c->skater.away[0], t.goals);
  }
  for (const auto& [pn, e] : x.goalie) {
    const db::GoalieStatBlock& b = DB_seasonStats(pn)->goalie.season;
    EXPECT_EQ(b.games, e.games);
    EXPECT_EQ(b.minutes, e.minutes);
    EXPECT_EQ(b.goalsAgainst, e.ga);
    EXPECT_EQ(b.shotsAgainst, e.sa);
    // Goals against per 60 minutes, times 100 and cut to a whole number: 45 goals in 720 minutes
    // give 375, meaning 3.75.
    EXPECT_EQ(b.gaa100, e.ga * 6000 / e.minutes);
    // Saves per thousand shots, with 1000 when there were no shots: 45 goals on 300 shots give
    // 850.
    EXPECT_EQ(b.saveRate, e.sa ? 1000 - e.ga * 1000 / e.sa : 1000);
    EXPECT_EQ(b.wins, e.w);
    EXPECT_EQ(b.losses, e.l);
    EXPECT_EQ(b.ties, e.t);
    EXPECT_EQ(b.shutouts, e.so);
    EXPECT_EQ(b.stars, x.stars[pn]);
    EXPECT_EQ(DB_careerStats(pn)->goalie.career.wins, e.w);
  }
  // The backup goalies were dressed but never played.
  EXPECT_EQ(DB_seasonStats(playerOf(0, 26))->goalie.season.games, 0);
  // All 12 games of the team are counted here instead, since he was dressed for each without
  // playing.
  EXPECT_EQ(DB_careerStats(playerOf(0, 26))->goalie.otherGames, 12);

  for (const auto& [team, e] : x.team) {
    const db::TeamStatsRecord* r = DB_teamStats(static_cast<uint32_t>(team));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->season.games, e.gp);
    EXPECT_EQ(r->season.wins, e.w);
    EXPECT_EQ(r->season.losses, e.l);
    EXPECT_EQ(r->season.ties, e.t);
    EXPECT_EQ(r->season.goalsFor, e.gf);
    EXPECT_EQ(r->season.goalsAgainst, e.ga);
    EXPECT_EQ(r->season.ppRate, e.ppo ? std::min(1000, e.ppg * 1000 / e.ppo) : 0);
    // Counts down from 1000: 3 goals allowed in 12 short-handed situations give 750. Without any
    // the rate is 1000, while the power-play rate above is 0 without opportunities.
    EXPECT_EQ(r->season.pkRate, e.tsh ? std::max(0, 1000 - e.ppga * 1000 / e.tsh) : 1000);
    EXPECT_EQ(r->side[0][0].games, e.homeGames);
    EXPECT_EQ(r->side[1][0].games, e.awayGames);
    int monthGames = 0;
    for (const db::WLT& m : r->month) monthGames += m.wins + m.losses + m.ties;
    // Every game must land in some month, so the days used above have to lie within the months the
    // season covers.
    EXPECT_EQ(monthGames, e.gp);
    int weekdayGoals = 0;
    for (int d = 0; d < 7; ++d) weekdayGoals += r->weekdayGoalsFor[d];
    EXPECT_EQ(weekdayGoals, e.gf);
    EXPECT_EQ(r->periods[0][0] + r->periods[0][1] + r->periods[0][2], e.gf);
  }

  ASSERT_EQ(DB_SaveLeagueStats(), DB_OK);

  // League ranks: places in the order of the value, largest first; goalies
  // take places among the zeros but get no rank; equal values get adjacent,
  // different ranks.
  const int count = db::kPlayerNumbers;
  auto valueOf = [&](uint32_t p, int column) -> int {
    // Goalies keep other figures in the same bytes of the season record, so they are taken as zero
    // instead of being read as skater columns. Numbers from kPlayers up have no roster slot here
    // and are read as they are.
    if (positionOfSlot(static_cast<int>(p % 28)) == 5 && p < static_cast<uint32_t>(kPlayers)) return 0;
    int16_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(DB_seasonStats(p)) + 6 + 2 * column, 2);
    return v;
  };
  // Reads a rank as a 16-bit value at an index into the career record: league ranks start at index
  // 81 and team ranks at 105, one for each column.
  auto rankOf = [&](uint32_t p, int index) {
    int16_t v = 0;
    std::memcpy(&v, DB_careerStats(p)->bytes + 2 * index, 2);
    return static_cast<int>(v);
  };
  for (int column = 0; column < 10; ++column) {
    std::vector<int> seen(count, 0);
    for (uint32_t p = 0; p < static_cast<uint32_t>(kPlayers); ++p) {
      if (positionOfSlot(static_cast<int>(p % 28)) == 5) continue;
      int above = 0, equal = 0;
      for (uint32_t q = 0; q < static_cast<uint32_t>(count); ++q) {
        above += valueOf(q, column) > valueOf(p, column);
        equal += valueOf(q, column) == valueOf(p, column);
      }
      // Ranks start at 0. With three larger values and two equal ones, the player himself
      // included, the rank must be 3 or 4; which of the two is left open.
      const int r = rankOf(p, 81 + column);
      EXPECT_GE(r, above) << "column " << column << " player " << p;
      EXPECT_LT(r, above + equal) << "column " << column << " player " << p;
      // Stops here on a rank that is too large, because it is used as an index on the next line.
      ASSERT_LT(r, count);
      EXPECT_EQ(seen[r]++, 0) << "rank shared in column " << column;
    }
  }
  // Team ranks: the same within each team's roster.
  for (int t = 0; t < kFullTeams; ++t) {
    const int column = 2;  // points
    std::vector<int> seen(28, 0);
    for (int s = 0; s < 25; ++s) {
      const uint32_t p = playerOf(t, s);
      int above = 0, equal = 0;
      for (int o = 0; o < 25; ++o) {
        above += valueOf(playerOf(t, o), column) > valueOf(p, column);
        equal += valueOf(playerOf(t, o), column) == valueOf(p, column);
      }
      const int r = rankOf(p, 105 + column);
      EXPECT_GE(r, above);
      EXPECT_LT(r, above + equal);
      EXPECT_EQ(seen[r]++, 0);
    }
  }

  // Last ten: every team's ten latest played games of the schedule.
  for (int t = 0; t < kFullTeams; ++t) {
    std::vector<std::pair<int, int>> played;
    for (int k = 0; k < kGames; ++k) {
      // Stores each result from the team's own side, its goals first, so home and away games can
      // be added up alike.
      if (sched[k].home == t) played.push_back({sched[k].homeGoals, sched[k].awayGoals});
      if (sched[k].away == t) played.push_back({sched[k].awayGoals, sched[k].homeGoals});
    }
    // Guards the next line, which steps back ten games from the end. The list is in schedule
    // order, so the ones kept are the latest.
    ASSERT_GT(played.size(), 10u);
    played.erase(played.begin(), played.end() - 10);
    int w = 0, l = 0, ti = 0, gf = 0, ga = 0;
    for (auto [f, a] : played) {
      w += f > a;
      l += f < a;
      ti += f == a;
      gf += f;
      ga += a;
    }
    const db::TeamStatsRecord* r = DB_teamStats(static_cast<uint32_t>(t));
    EXPECT_EQ(r->lastTen[0], w);
    EXPECT_EQ(r->lastTen[1], l);
    EXPECT_EQ(r->lastTen[2], ti);
    EXPECT_EQ(r->lastTenGoalsFor, gf);
    EXPECT_EQ(r->lastTenGoalsAgainst, ga);
  }

  // The three chunks reached the file.
  const db::TeamStatsRecord team1 = *DB_teamStats(1);
  const db::CareerStats career5 = *DB_careerStats(5);
  DB_FreeLeagueStats();
  EXPECT_EQ(DB_teamStats(1), nullptr);
  ASSERT_EQ(DB_LoadLeagueStats(), DB_OK);
  EXPECT_EQ(std::memcmp(DB_teamStats(1), &team1, sizeof(team1)), 0);
  EXPECT_EQ(std::memcmp(DB_careerStats(5), &career5, sizeof(career5)), 0);
}

TEST_F(StatsTest, EqualPointsGetAdjacentLeagueRanks) {
  db::SGD g = emptyGame(0, 1, 35720);
  // Both players have five points, 4 + 1 and 2 + 3, but different goals, so they tie in one column
  // and are clearly ordered in another.
  setSkater(g, 0, 3, Skater{4, 1});
  setSkater(g, 1, 6, Skater{2, 3});
  g.summary[0].goals = 4;
  g.summary[1].goals = 2;
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  ASSERT_EQ(DB_SaveLeagueStats(), DB_OK);
  auto rank = [](uint32_t p, int index) {
    int16_t v = 0;
    std::memcpy(&v, DB_careerStats(p)->bytes + 2 * index, 2);
    return v;
  };
  const int a = rank(playerOf(0, 3), 81 + 2);  // points column
  const int b = rank(playerOf(1, 6), 81 + 2);
  // Either player may come first, but they must take ranks 0 and 1 and not share one.
  EXPECT_EQ(std::min(a, b), 0);
  EXPECT_EQ(std::max(a, b), 1);
  EXPECT_EQ(rank(playerOf(0, 3), 81), 0);  // goals: 4 beats 2
  EXPECT_EQ(rank(playerOf(1, 6), 81), 1);
  // Team ranks count within each team.
  EXPECT_EQ(rank(playerOf(0, 3), 105 + 2), 0);
  EXPECT_EQ(rank(playerOf(1, 6), 105 + 2), 0);
}

// ---------------------------------------------------------------------------
// Single games.

TEST_F(StatsTest, ScorelessTieIsATieAndAShutoutForBothOnce) {
  db::SGD g = emptyGame(2, 3, 35730);
  for (int s = 0; s < 2; ++s) {
    Goalie gk;
    // 3900 seconds are 65 minutes, a full game with overtime.
    gk.seconds = 3900;
    gk.shotsAgainst = 20;
    gk.ofRecord = gk.played = true;
    setGoalie(g, s, 18, gk);
  }
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  for (int s = 0; s < 2; ++s) {
    const int team = s ? 3 : 2;
    const db::TeamStatsRecord* r = DB_teamStats(static_cast<uint32_t>(team));
    EXPECT_EQ(r->season.games, 1);
    EXPECT_EQ(r->season.ties, 1);
    EXPECT_EQ(r->season.wins + r->season.losses, 0);
    EXPECT_EQ(r->side[s][0].ties, 1);
    EXPECT_EQ(r->tieOpponent, s ? 2 : 3);
    EXPECT_EQ(r->tieGoals, 0);
    EXPECT_EQ(r->tieDay, 35730);
    EXPECT_EQ(r->shutoutOpponent, s ? 2 : 3);
    EXPECT_EQ(r->shutoutGoals, 0);
    EXPECT_EQ(r->shutoutDay, 35730);
    EXPECT_EQ(r->shutoutGoalie, playerOf(team, 25));
    // A tie extends the unbeaten and the winless run at once, while the runs of wins and losses
    // stay at 0.
    EXPECT_EQ(r->streak[1], 1);  // unbeaten
    EXPECT_EQ(r->streak[2], 1);  // winless
    EXPECT_EQ(r->streak[0] + r->streak[3], 0);
    // Zero goals still count as the team's best in its first game, so the number of games with
    // that best is 1 and not 0.
    EXPECT_EQ(r->mostGoals, 0);
    EXPECT_EQ(r->mostGoalsGames, 1);
    EXPECT_EQ(r->afterFirst[2].ties, 1);
    EXPECT_EQ(r->shots[2].ties, 1);
    const db::GoalieStatBlock& b = DB_seasonStats(playerOf(team, 25))->goalie.season;
    EXPECT_EQ(b.ties, 1);
    EXPECT_EQ(b.shutouts, 1);
    EXPECT_EQ(b.minutes, 65);
    const db::CareerGoalie& c = DB_careerStats(playerOf(team, 25))->goalie;
    EXPECT_EQ(c.lastShutoutDay, 35730);
    EXPECT_EQ(c.lastShutoutShots, 20);
  }
}

TEST_F(StatsTest, MultiGoalGamesAreCountedByClass) {
  const uint32_t p = playerOf(1, 2);
  // Games of exactly two and three goals have their own counters; four or more share one, so 4 and
  // 5 both count there. The later big games do not move the hat-trick day, which stays at the game
  // with exactly three.
  const int goalsPerGame[] = {2, 3, 4, 5, 1};
  for (int k = 0; k < 5; ++k) {
    db::SGD g = emptyGame(0, 1, static_cast<uint16_t>(35740 + k));
    setSkater(g, 1, 2, Skater{goalsPerGame[k], 1});
    g.summary[1].goals = static_cast<uint8_t>(goalsPerGame[k]);
    ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
    // Checked right after the three-goal game, before the later games of the loop can change the
    // team's record.
    if (k == 1) {
      // An away player's three goals are the team's away hat trick.
      const db::TeamStatsRecord* r = DB_teamStats(1);
      EXPECT_EQ(r->hatTrickPlayer, p);
      EXPECT_EQ(r->hatTrickOpponent, 0);
      EXPECT_EQ(r->hatTrickDay, 35741);
    }
  }
  const db::CareerSkater& c = DB_careerStats(p)->skater;
  EXPECT_EQ(c.twoGoalGames, 1);
  EXPECT_EQ(c.threeGoalGames, 1);
  EXPECT_EQ(c.fourGoalGames, 2);
  EXPECT_EQ(c.hatTrickDay, 35741);
  EXPECT_EQ(c.hatTrickOpponent, 0);
  // The five-goal game, k = 3, replaces the four-goal game of the day before.
  EXPECT_EQ(c.fourGoalDay, 35743);
  EXPECT_EQ(c.fiveGoals, 5);
  EXPECT_EQ(c.multiPointGames, 5);
  EXPECT_EQ(c.bestGoals, 5);
  EXPECT_EQ(c.bestAssists, 1);
  EXPECT_EQ(c.bestDay, 35743);
  EXPECT_EQ(c.goalStreak, 5);
  EXPECT_EQ(c.longestGoalStreak, 5);
  EXPECT_EQ(c.away[0], 15);
  // Points scored away: 15 goals and one assist in each of the five games.
  EXPECT_EQ(c.away[2], 20);
}

TEST_F(StatsTest, GoalieNotOfRecordGetsNoDecision) {
  const uint32_t relief = playerOf(0, 26);
  db::SGD g = emptyGame(0, 1, 35750);
  Goalie starter;
  starter.seconds = 2400;
  starter.ofRecord = starter.played = true;
  setGoalie(g, 0, 18, starter);
  Goalie r;
  r.seconds = 1200;
  r.shotsAgainst = 9;
  r.goalsAgainst = 1;
  // Neither flag is set for him, yet his 1200 seconds make it a game played: it counts as a relief
  // game of 20 minutes, with no win, loss or tie.
  setGoalie(g, 0, 19, r);
  g.summary[0].goals = 3;
  g.summary[1].goals = 1;
  // Give the relief goalie a running streak first.
  DB_careerStats(relief)->goalie.winStreak = 4;
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  const db::GoalieStatBlock& b = DB_seasonStats(relief)->goalie.season;
  EXPECT_EQ(b.games, 1);
  EXPECT_EQ(b.minutes, 20);
  EXPECT_EQ(b.wins + b.losses + b.ties, 0);
  const db::CareerGoalie& c = DB_careerStats(relief)->goalie;
  // Without a decision the streak is neither extended nor ended.
  EXPECT_EQ(c.winStreak, 4);
  EXPECT_EQ(c.reliefGames, 1);
  EXPECT_EQ(c.homeRecord[0], 0);
  EXPECT_EQ(DB_seasonStats(playerOf(0, 25))->goalie.season.wins, 1);
  // The starter played 40 minutes: the game counts as a short one and he still gets the win.
  EXPECT_EQ(DB_careerStats(playerOf(0, 25))->goalie.shortGames, 1);
}

TEST_F(StatsTest, CareerGoalieMinutesSaturate) {
  const uint32_t gk = playerOf(2, 25);
  db::CareerGoalie& c = DB_careerStats(gk)->goalie;
  // Another 60 minutes would make 32800, more than the 32767 a signed 16-bit field can hold. The
  // total has to stop there; wrapped around it would be negative, and so would the average.
  c.career.minutes = 32740;
  c.career.goalsAgainst = 2000;
  db::SGD g = emptyGame(2, 3, 35760);
  Goalie e;
  e.seconds = 3600;
  e.goalsAgainst = 2;
  e.ofRecord = e.played = true;
  setGoalie(g, 0, 18, e);
  g.summary[1].goals = 2;
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  EXPECT_EQ(c.career.minutes, 32767);
  // The average is worked out from the limited minutes: 2002 * 6000 / 32767 is 366.
  EXPECT_EQ(c.career.gaa100, 2002 * 6000 / 32767);
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  EXPECT_EQ(c.career.minutes, 32767);
  EXPECT_GT(c.career.gaa100, 0);
}

TEST_F(StatsTest, RatesWithoutOpportunities) {
  db::SGD g = emptyGame(0, 1, 35770);
  g.summary[0].ppOpportunities = 0;
  g.summary[1].ppOpportunities = 0;
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  EXPECT_EQ(DB_teamStats(0)->season.ppRate, 0);
  EXPECT_EQ(DB_teamStats(0)->season.pkRate, 1000);
  // Playoff games go to the playoff blocks only.
  g.summary[0].ppOpportunities = 4;
  g.summary[0].ppGoals = 1;
  // The second argument selects the playoffs. One goal in four opportunities gives 250 to the
  // scoring team and 750 to the penalty kill of the other.
  ASSERT_EQ(DB_UpdateSGD(&g, 1), DB_OK);
  EXPECT_EQ(DB_teamStats(0)->playoffs.ppRate, 250);
  EXPECT_EQ(DB_teamStats(1)->playoffs.pkRate, 750);
  EXPECT_EQ(DB_teamStats(0)->season.games, 1);
  EXPECT_EQ(DB_teamStats(0)->playoffs.games, 1);
  EXPECT_EQ(DB_seasonStats(playerOf(0, 0))->skater.playoffs.games, 1);
}

TEST_F(StatsTest, OutOfRangeNumbersAreSkippedOrRefused) {
  db::SGD g = emptyGame(0, 1, 35780);
  // 5000 and -1 replace players 0 and 1, and 1294 is the first number past the last player. Such
  // places are skipped one by one, so the player in place 2 still gets his game.
  g.playerNumber[0][0] = 5000;
  g.playerNumber[0][1] = -1;
  g.playerNumber[1][18] = 1294;
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  EXPECT_EQ(DB_seasonStats(playerOf(0, 2))->skater.season.games, 1);
  EXPECT_EQ(DB_seasonStats(0)->skater.season.games, 0);
  EXPECT_EQ(DB_seasonStats(1)->skater.season.games, 0);

  const db::TeamStatsRecord before = *DB_teamStats(0);
  db::SGD bad = emptyGame(0, 1, 35781);
  // An invalid team refuses the whole record, unlike an invalid player, and the valid home team
  // must not change either.
  bad.awayTeam = 48;
  EXPECT_EQ(DB_UpdateSGD(&bad, 0), DB_ERROR);
  EXPECT_EQ(std::memcmp(&before, DB_teamStats(0), sizeof(before)), 0);
  // With valid teams again, the record is refused only because it is not marked as present.
  bad.present = 0;
  bad.awayTeam = 1;
  EXPECT_EQ(DB_UpdateSGD(&bad, 0), DB_ERROR);
}

// The three statistics chunks describe the same games: a save that cannot
// be written whole stores none of them, and says so.
TEST_F(StatsTest, ASaveThatCannotBeWrittenStoresNoChunk) {
  const db::SGD g = emptyGame(0, 1, 35780);
  ASSERT_EQ(DB_UpdateSGD(&g, 0), DB_OK);
  const std::vector<uint8_t> before = dbtest::readFile(dir.file(league));
  // Enough room for a part of the file only.
  plat::files_fail_writes_after(static_cast<int64_t>(before.size() / 2));
  EXPECT_EQ(DB_SaveLeagueStats(), DB_ERROR);
  // Lifts the limit before anything else is written; left in place it would also make the second
  // save fail.
  plat::files_fail_writes_after(-1);
  EXPECT_EQ(dbtest::readFile(dir.file(league)), before);
  // The failed save leaves the statistics in memory, so the same save works once writing is
  // possible again.
  ASSERT_EQ(DB_SaveLeagueStats(), DB_OK);
  db::SeasonStats s{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonStats, playerOf(0, 2), &s), nullptr);
  EXPECT_EQ(s.skater.season.games, 1);
  db::TeamStatsRecord t{};
  ASSERT_NE(DB_readRecord(db::kChunkTeamStats, 1, &t), nullptr);
  EXPECT_EQ(t.season.games, 1);
}

TEST_F(StatsTest, LastTenSkipsBadSlotsAndSumsShortRuns) {
  uint32_t n = 0;
  db::SchedGame* sched = DB_cachedSchedule(0, &n);
  g_dbCaches.header->games = 6;
  sched[0] = {0, 1, 3, 1, 35720, 0};
  sched[1] = {1, 0, 2, 2, 35721, 0};
  sched[2] = {0, 30, 9, 0, 35722, 0};    // slot outside the league
  sched[3] = {2, 2, 5, 0, 35723, 0};     // no game
  sched[4] = {0, 2, -1, 0, 35724, 0};    // not played
  sched[5] = {200, 0, 1, 1, 35725, 0};   // slot outside every table
  sched[6] = {0, 1, 7, 0, 35726, 0};     // beyond the season's game count
  // Called directly on the schedule, with no game record and no save. Team 0 keeps a 3-1 win at
  // home and a 2-2 tie away, which makes 3 + 2 goals for and 1 + 2 against.
  DB_lastTenGames();
  const db::TeamStatsRecord* r = DB_teamStats(0);
  EXPECT_EQ(r->lastTen[0], 1);
  EXPECT_EQ(r->lastTen[1], 0);
  EXPECT_EQ(r->lastTen[2], 1);
  EXPECT_EQ(r->lastTenGoalsFor, 5);
  EXPECT_EQ(r->lastTenGoalsAgainst, 3);
  EXPECT_EQ(DB_teamStats(2)->lastTen[0] + DB_teamStats(2)->lastTen[1], 0);
}

// October is month 0 and the count goes on over the new year, so January is 3 and July 9. August
// lies outside the season and gives -1.
TEST(MonthIndex, SeasonMonths) {
  EXPECT_EQ(db::DB_monthIndex(DB_makeDate(1997, 10, 1)), 0);
  EXPECT_EQ(db::DB_monthIndex(DB_makeDate(1997, 12, 31)), 2);
  EXPECT_EQ(db::DB_monthIndex(DB_makeDate(1998, 1, 1)), 3);
  EXPECT_EQ(db::DB_monthIndex(DB_makeDate(1998, 7, 15)), 9);
  EXPECT_EQ(db::DB_monthIndex(DB_makeDate(1998, 8, 15)), -1);
}

}  // namespace
