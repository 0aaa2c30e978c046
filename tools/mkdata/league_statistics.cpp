/*
 * Fills in the league's numbers by simulation. playLastSeason sends the scheduled games one by one
 * through playGame, which draws a score, shares it out among the dressed players as goals,
 * assists, shots, penalties and stars, and books the same figures for both clubs; a GameSheet
 * carries the game from step to step. playSeasonsElsewhere invents season blocks for players
 * outside the clubs. makeCareers has to come last, since a career starts as a copy of the season
 * block. The steps share one random stream, so adding, dropping or moving a draw changes the
 * results after it.
 */
#include "mkdata/league_statistics.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "shell/attributes.h"

namespace mkdata {

namespace {

using namespace db;

// The league and the random stream the statistics are drawn from.
struct StatsGen {
  // Both are references: the credit functions write straight into the caller's league and advance
  // the caller's stream.
  League& lg;
  LeagueRng& rng;
};

// ---------------------------------------------------------------------------
// Statistics blocks.

SkaterStatBlock& skaterSeason(League& lg, int player) { return lg.players[player].season.skater.season; }
// Like skaterSeason, this does not look at the position; the caller must know which kind of block
// the player uses.
GoalieStatBlock& goalieSeason(League& lg, int player) { return lg.players[player].season.goalie.season; }

// The values a goalie block derives from its counts.
void finishGoalieBlock(GoalieStatBlock& g) {
  // Goals against per 60 minutes, in hundredths: 150 goals in 3600 minutes give 150 * 6000 / 3600
  // = 250, meaning 2.50. The save rate is in thousandths: 3 goals on 30 shots give 900. The tests
  // for zero avoid a division by zero and leave 0 and 1000 for a goalie who has not played.
  g.gaa100 = static_cast<int16_t>(g.minutes ? g.goalsAgainst * 6000 / g.minutes : 0);
  g.saveRate = static_cast<int16_t>(g.shotsAgainst ? 1000 - g.goalsAgainst * 1000 / g.shotsAgainst : 1000);
  g.points = static_cast<int16_t>(g.goals + g.assists);
}

void finishSkaterBlock(SkaterStatBlock& b) { b.points = static_cast<int16_t>(b.goals + b.assists); }

// To be called once the counts are final. The derived values are set, not added, so a repeated
// call gives the same result.
void finishSeason(Player& p) {
  if (p.pos == kPosGoalie) {
    finishGoalieBlock(p.season.goalie.season);
  } else {
    finishSkaterBlock(p.season.skater.season);
  }
}

// Adds one game to a team's totals and updates its power-play and
// penalty-killing rates.
void addTotals(TeamTotals& t, int gf, int ga, int ppo, int ppg, int ppga, int shg, int shga, int tsh) {
  t.games++;
  if (gf > ga) t.wins++;
  else if (gf < ga) t.losses++;
  else t.ties++;
  t.goalsFor = static_cast<int16_t>(t.goalsFor + gf);
  t.goalsAgainst = static_cast<int16_t>(t.goalsAgainst + ga);
  t.ppOpportunities = static_cast<int16_t>(t.ppOpportunities + ppo);
  t.ppGoals = static_cast<int16_t>(t.ppGoals + ppg);
  t.ppGoalsAgainst = static_cast<int16_t>(t.ppGoalsAgainst + ppga);
  t.shGoals = static_cast<int16_t>(t.shGoals + shg);
  t.shGoalsAgainst = static_cast<int16_t>(t.shGoalsAgainst + shga);
  t.timesShortHanded = static_cast<int16_t>(t.timesShortHanded + tsh);
  // Both rates are in thousandths: 2 goals on 9 power plays store 222, and 2 conceded in 9 times
  // short-handed store 1000 - 222 = 778. With nothing to divide by they are 0 and 1000.
  t.ppRate = static_cast<int16_t>(t.ppOpportunities ? std::min(1000, t.ppGoals * 1000 / t.ppOpportunities) : 0);
  t.pkRate = static_cast<int16_t>(t.timesShortHanded ? std::max(0, 1000 - t.ppGoalsAgainst * 1000 / t.timesShortHanded) : 1000);
}

// ---------------------------------------------------------------------------
// Last season: the master schedule played game by game, so that team,
// skater and goalie statistics add up.

struct GameLine {
  std::vector<int> skaters;  // roster slots playing
  int goalie = 25;
};

// One game of last season: the two clubs (home first), what each scored
// and who played.
struct GameSheet {
  // In the arrays of two, index 0 is the home side and 1 the away side.
  int side[2] = {};
  int goals[2] = {};
  bool overtime = false;
  GameLine line[2];
  // ppg and shg are parts of goals, not additions to it; drawSpecialTeams keeps their sum within
  // the score.
  int ppo[2] = {}, ppg[2] = {}, shg[2] = {}, shots[2] = {};
  // Indexed by roster slot, not by player number; awardStars ranks the skaters from these two
  // tables.
  int gameGoals[2][kRosterSlots] = {};
  int gamePoints[2][kRosterSlots] = {};
};

// Each club's results in schedule order: +1 win, 0 tie, -1 loss, and the
// goals for and against.
struct SeasonResults {
  // addTeamGames appends to both lists together, so one index means the same game in both;
  // creditLastTen relies on that.
  std::vector<std::vector<int>> results = std::vector<std::vector<int>>(kClubs);
  std::vector<std::vector<std::pair<int, int>>> scores = std::vector<std::vector<std::pair<int, int>>>(kClubs);
};

// Regulars (status 0) count ten times their quality and the goalie in slot 25 forty times: 18
// skaters and a goalie of quality 10 give 1800 + 400 = 2200. Slot 25 must hold a player, as it is
// used directly as an index. The value does not depend on who dresses for the game.
int strength(const League& lg, int club) {
  const Team& t = lg.teams[club];
  int sum = 0;
  for (int s = 0; s < kSkaterSlots; ++s)
    if (t.slot[s] >= 0 && t.status[s] == 0) sum += lg.players[t.slot[s]].quality;
  return sum * 10 + 40 * lg.players[t.slot[25]].quality;
}

// Goals of a side: the sum of 60 chances with the expected goals in
// thousandths spread over them.
int drawGoals(StatsGen& g, int expectedMilli) {
  // 3000 expected thousandths give p = 50, so 60 chances at 50 in 1000 average 3 goals. The
  // division drops the remainder: 2900 gives 48, an average of 2.88.
  const int p = std::clamp(expectedMilli / 60, 5, 400);
  int goals = 0;
  for (int i = 0; i < 60; ++i) goals += g.rng.range(0, 999) < p ? 1 : 0;
  return goals;
}

int offenceWeight(const League& lg, int player) {
  const Player& p = lg.players[player];
  // Squaring widens the gaps: a forward of quality 10 weighs 100, a defender of the same quality 7
  // * 7 = 49. The floor of 1 keeps a player drawable when q is 0.
  const int q = p.quality + (p.pos == kPosDefence ? -3 : 0);
  return std::max(1, q * q);
}

// Who plays: each regular may miss a game; a scratched player of his
// position group (or any scratched skater) takes his place. The goalie is
// the starter most of the time.
GameLine dress(StatsGen& g, int club) {
  const League& lg = g.lg;
  const Team& t = lg.teams[club];
  GameLine line;
  std::vector<int> spare;
  for (int s = 0; s < kSkaterSlots; ++s)
    if (t.slot[s] >= 0 && t.status[s] != 0) spare.push_back(s);
  for (int s = 0; s < kSkaterSlots; ++s) {
    if (t.slot[s] < 0 || t.status[s] != 0) continue;
    // chance() counts in thousandths, so a regular sits out 4.5 percent of the time. Once the
    // spares are used up, no draw is made.
    if (!spare.empty() && g.rng.chance(45)) {
      const int pos = lg.players[t.slot[s]].pos;
      size_t k = 0;
      while (k < spare.size() && lg.players[t.slot[spare[k]]].pos != pos) ++k;
      // With no spare of the same position left, the first on the list steps in. Erasing him below
      // keeps him from dressing in place of two regulars.
      if (k == spare.size()) k = 0;
      line.skaters.push_back(spare[k]);
      spare.erase(spare.begin() + static_cast<long>(k));
    } else {
      line.skaters.push_back(s);
    }
  }
  const int r = g.rng.range(0, 99);
  // Slot 25 plays 70 percent of the games, slot 26 27 percent and slot 27 the remaining 3.
  line.goalie = r < 70 ? 25 : (r < 97 ? 26 : 27);
  if (t.slot[line.goalie] < 0) line.goalie = 26;  // a club with two goalies
  return line;
}

// The score from the clubs' strengths, home ice worth a little; a tie goes
// to overtime a quarter of the time.
void drawScore(StatsGen& g, GameSheet& gs) {
  const int str[2] = {strength(g.lg, gs.side[0]), strength(g.lg, gs.side[1])};
  for (int s = 0; s < 2; ++s) {
    // Equal clubs expect 3050 at home and 2750 away, in thousandths of a goal. Strengths of 2200
    // at home and 2000 away give 3190 + 150 = 3340 and 2636 - 150 = 2486. The clamp below holds
    // lopsided pairings between 1.2 and 5.2 goals.
    const int expected = 2900 * str[s] / std::max(1, str[1 - s]) + (s == 0 ? 150 : -150);
    gs.goals[s] = drawGoals(g, std::clamp(expected, 1200, 5200));
  }
  // The overtime winner is an even draw, whatever the strengths. A tie that is not picked here
  // stays a tie, with overtime left false.
  if (gs.goals[0] == gs.goals[1] && g.rng.chance(250)) {
    gs.goals[g.rng.range(0, 1)]++;
    gs.overtime = true;
  }
}

// Power plays, power-play and short-handed goals, and shots of each side.
void drawSpecialTeams(StatsGen& g, GameSheet& gs) {
  for (int s = 0; s < 2; ++s) {
    gs.ppo[s] = g.rng.range(2, 7);
    // A power play scores 18 percent of the time. The loop ends early once the side's goals are
    // used up, so ppg cannot exceed goals.
    for (int i = 0; i < gs.ppo[s] && gs.ppg[s] < gs.goals[s]; ++i) gs.ppg[s] += g.rng.chance(180) ? 1 : 0;
    gs.shg[s] = (gs.goals[s] > gs.ppg[s] && g.rng.chance(35)) ? 1 : 0;
    // There are at least 18 more shots than goals, so the remainder that creditShotsAndPenalties
    // hands out is never negative.
    gs.shots[s] = gs.goals[s] + g.rng.range(18, 30);
  }
}

// The side of each goal in the order scored; an overtime goal comes last.
std::vector<int> goalOrder(StatsGen& g, const GameSheet& gs) {
  std::vector<int> order;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < gs.goals[s]; ++i) order.push_back(s);
  // A Fisher-Yates shuffle from the back: position i - 1 swaps with one of the first i and is then
  // settled.
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[g.rng.next() % i]);
  if (gs.overtime) {
    const int winner = gs.goals[0] > gs.goals[1] ? 0 : 1;
    // Searching from the back finds the winner's latest goal, and the swap puts it at the end. It
    // is sure to be found, since the winner has at least the overtime goal.
    auto it = std::find(order.rbegin(), order.rend(), winner);
    std::swap(*it, order.back());
  }
  return order;
}

// Scorer's roster slot: from the power-play units on a power play, the
// penalty-killing units short-handed, anyone dressed otherwise; the better
// forwards more often.
int drawScorer(StatsGen& g, const GameSheet& gs, int s, bool pp, bool sh) {
  const Team& t = g.lg.teams[gs.side[s]];
  const std::vector<int>& playing = gs.line[s].skaters;
  std::vector<int> cand;
  if (pp || sh) {
    // Line table entries 18 to 27 are the power-play units and 38 to 45 the penalty-killing units.
    // A slot can stand in several entries; the second search below lists it once, so that its
    // weight is not multiplied.
    const int lo = pp ? 18 : 38;
    const int hi = pp ? 28 : 46;
    for (int e = lo; e < hi; ++e)
      if (std::find(playing.begin(), playing.end(), t.lines[e]) != playing.end() &&
          std::find(cand.begin(), cand.end(), t.lines[e]) == cand.end())
        cand.push_back(t.lines[e]);
  }
  // Reached for an even-strength goal, and also when nobody from the units is dressed.
  if (cand.empty()) cand = playing;
  std::vector<int> w;
  for (int slot : cand) w.push_back(offenceWeight(g.lg, t.slot[slot]));
  return cand[static_cast<size_t>(g.rng.weighted(w))];
}

// Up to two assists from the scorer's team-mates, the better passers more
// often.
void creditAssists(StatsGen& g, GameSheet& gs, int s, int scorerSlot) {
  const Team& t = g.lg.teams[gs.side[s]];
  // No assist in 10 percent of goals, one in 0.9 * 0.3 = 27 percent, two in 63 percent.
  int assists = g.rng.range(0, 9) < 1 ? 0 : (g.rng.range(0, 9) < 3 ? 1 : 2);
  std::vector<int> mates;
  for (int slot : gs.line[s].skaters)
    if (slot != scorerSlot) mates.push_back(slot);
  for (int a = 0; a < assists && !mates.empty(); ++a) {
    std::vector<int> aw;
    for (int slot : mates) {
      const Player& mp = g.lg.players[t.slot[slot]];
      aw.push_back(std::max(1, offenceWeight(g.lg, t.slot[slot]) + AttrAccessors.skaterGet[8](&mp.ai) * 4));
    }
    const size_t pick = static_cast<size_t>(g.rng.weighted(aw));
    skaterSeason(g.lg, t.slot[mates[pick]]).assists++;
    gs.gamePoints[s][mates[pick]]++;
    // Removed from the list, so that one player cannot get both assists on a goal.
    mates.erase(mates.begin() + static_cast<long>(pick));
  }
}

// Plus/minus of an even-strength goal: a forward line and a defence pair of
// each side, the scorer's own line and pair for his side.
void creditPlusMinus(StatsGen& g, const GameSheet& gs, int s, int scorerSlot) {
  for (int sd = 0; sd < 2; ++sd) {
    const Team& tt = g.lg.teams[gs.side[sd]];
    const std::vector<int>& playing = gs.line[sd].skaters;
    const int delta = sd == s ? 1 : -1;
    // Both draws are made for the scorer's side too, even if his own line or pair replaces them
    // below, so the number of draws per goal stays the same.
    int fl = g.rng.weighted({4, 3, 2, 1});
    int dp = g.rng.weighted({3, 2, 1});
    if (sd == s) {
      for (int e = 0; e < 12; ++e)
        if (tt.lines[e] == scorerSlot) fl = e / 3;
      for (int e = 12; e < 18; ++e)
        if (tt.lines[e] == scorerSlot) dp = (e - 12) / 2;
    }
    const uint8_t onIce[5] = {tt.lines[3 * fl], tt.lines[3 * fl + 1], tt.lines[3 * fl + 2],
                              tt.lines[12 + 2 * dp], tt.lines[13 + 2 * dp]};
    // The line table names regulars, some of whom may be sitting out. Those are passed over, so a
    // side can have fewer than five players credited.
    for (uint8_t slot : onIce)
      if (std::find(playing.begin(), playing.end(), slot) != playing.end()) {
        SkaterStatBlock& b = skaterSeason(g.lg, tt.slot[slot]);
        b.plusMinus = static_cast<int16_t>(b.plusMinus + delta);
      }
  }
}

// Every goal in order: scorer, game-winning and game-tying goals, assists
// and plus/minus.
void creditGoals(StatsGen& g, GameSheet& gs) {
  const std::vector<int> order = goalOrder(g, gs);
  int count[2] = {0, 0};
  int ppLeft[2] = {gs.ppg[0], gs.ppg[1]};
  int shLeft[2] = {gs.shg[0], gs.shg[1]};
  for (size_t k = 0; k < order.size(); ++k) {
    const int s = order[k];
    const int other = 1 - s;
    ++count[s];
    // A side's power-play goals are used up first, then its short-handed one, so these kinds fall
    // on its earliest goals in the order.
    const bool pp = ppLeft[s] > 0;
    const bool sh = !pp && shLeft[s] > 0;
    if (pp) --ppLeft[s];
    if (sh) --shLeft[s];
    const int scorerSlot = drawScorer(g, gs, s, pp, sh);
    SkaterStatBlock& b = skaterSeason(g.lg, g.lg.teams[gs.side[s]].slot[scorerSlot]);
    b.goals++;
    b.shots++;
    if (pp) b.ppGoals++;
    if (sh) b.shGoals++;
    gs.gameGoals[s][scorerSlot]++;
    gs.gamePoints[s][scorerSlot]++;
    // The winner's goal that is one more than the loser's final total: in a 5-3 game, the winner's
    // fourth.
    if (count[s] == gs.goals[other] + 1 && gs.goals[s] > gs.goals[other]) b.gwGoals++;
    // In a tied game the last goal made it level. A 0-0 game has no goals and does not enter the
    // loop.
    if (k + 1 == order.size() && gs.goals[0] == gs.goals[1]) b.gtGoals++;
    creditAssists(g, gs, s, scorerSlot);
    // Short-handed goals count for plus/minus as well; power-play goals do not.
    if (!pp) creditPlusMinus(g, gs, s, scorerSlot);
  }
}

// Games played, the shots that did not score, and penalty minutes (two for
// each power play of the other side, now and then a major), the rougher
// players penalised more often.
void creditShotsAndPenalties(StatsGen& g, const GameSheet& gs) {
  for (int s = 0; s < 2; ++s) {
    const Team& t = g.lg.teams[gs.side[s]];
    const std::vector<int>& playing = gs.line[s].skaters;
    const int pim = 2 * gs.ppo[1 - s] + (g.rng.chance(120) ? 5 : 0);
    // creditGoals has already counted a shot for each goal, so just the rest are handed out here.
    const int shotsLeft = gs.shots[s] - gs.goals[s];
    std::vector<int> w;
    for (int slot : playing) {
      skaterSeason(g.lg, t.slot[slot]).games++;
      // The added 10 spreads shots more evenly than goals: weights of 100 and 49 become 110 and
      // 59.
      w.push_back(offenceWeight(g.lg, t.slot[slot]) + 10);
    }
    for (int i = 0; i < shotsLeft; ++i)
      skaterSeason(g.lg, t.slot[playing[static_cast<size_t>(g.rng.weighted(w))]]).shots++;
    std::vector<int> pw;
    for (int slot : playing) pw.push_back(1 + AttrAccessors.skaterGet[12](&g.lg.players[t.slot[slot]].ai) * 3);
    // Minutes go out in twos until five are left, which are one major: 9 becomes 2, 2 and 5.
    // Setting m to 2 afterwards lets the loop step end it at 0. Without a major the total is even
    // and never meets 5.
    for (int m = pim; m > 0; m -= 2) {
      SkaterStatBlock& b = skaterSeason(g.lg, t.slot[playing[static_cast<size_t>(g.rng.weighted(pw))]]);
      b.pim = static_cast<int16_t>(b.pim + std::min(m, m == 5 ? 5 : 2));
      if (m == 5) m = 2;  // a major counts five minutes once
    }
  }
}

void creditGoalies(StatsGen& g, const GameSheet& gs) {
  for (int s = 0; s < 2; ++s) {
    const Team& t = g.lg.teams[gs.side[s]];
    const int own = gs.goals[s], against = gs.goals[1 - s];
    // The dressed goalie takes the whole game, so his decision is the club's, and the shots he
    // faces are those drawn for the other side.
    GoalieStatBlock& b = goalieSeason(g.lg, t.slot[gs.line[s].goalie]);
    b.games++;
    b.minutes = static_cast<int16_t>(b.minutes + (gs.overtime ? 65 : 60));
    b.goalsAgainst = static_cast<int16_t>(b.goalsAgainst + against);
    b.shotsAgainst = static_cast<int16_t>(b.shotsAgainst + gs.shots[1 - s]);
    if (own > against) b.wins++;
    else if (own < against) b.losses++;
    else b.ties++;
    if (against == 0) b.shutouts++;
    if (g.rng.chance(25)) b.assists++;
    if (g.rng.chance(30)) b.pim = static_cast<int16_t>(b.pim + 2);
  }
}

// Three stars: most points, a shutout goalie first.
void awardStars(League& lg, const GameSheet& gs) {
  // A point is worth 10 and a goal 3 more: two goals and an assist score 36, three assists 30. A
  // shutout's 100 beats even seven goals, which score 91.
  std::vector<std::pair<int, int>> star;  // (score, player)
  for (int s = 0; s < 2; ++s) {
    const Team& t = lg.teams[gs.side[s]];
    for (int slot : gs.line[s].skaters)
      if (gs.gamePoints[s][slot] > 0)
        star.emplace_back(gs.gamePoints[s][slot] * 10 + gs.gameGoals[s][slot] * 3, t.slot[slot]);
    if (gs.goals[1 - s] == 0) star.emplace_back(100, t.slot[gs.line[s].goalie]);
  }
  // A stable sort keeps equal scores in the order they were added, home side first. With fewer
  // than three candidates, fewer stars are given.
  std::stable_sort(star.begin(), star.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < star.size() && i < 3; ++i) {
    Player& p = lg.players[star[i].second];
    if (p.pos == kPosGoalie) p.season.goalie.season.stars++;
    else p.season.skater.season.stars++;
  }
}

void addTeamGames(League& lg, const GameSheet& gs, SeasonResults& season) {
  for (int s = 0; s < 2; ++s) {
    const int o = 1 - s;
    const int club = gs.side[s];
    TeamStats& ts = lg.teamStats[club];
    // The other side's power plays are this side's times short-handed, and its special goals are
    // the ones this side conceded.
    addTotals(ts.season, gs.goals[s], gs.goals[o], gs.ppo[s], gs.ppg[s], gs.ppg[o], gs.shg[s], gs.shg[o], gs.ppo[o]);
    addTotals(s == 0 ? ts.homeSeason : ts.awaySeason, gs.goals[s], gs.goals[o], gs.ppo[s], gs.ppg[s], gs.ppg[o],
              gs.shg[s], gs.shg[o], gs.ppo[o]);
    season.results[club].push_back(gs.goals[s] > gs.goals[o] ? 1 : (gs.goals[s] < gs.goals[o] ? -1 : 0));
    season.scores[club].emplace_back(gs.goals[s], gs.goals[o]);
  }
}

void playGame(StatsGen& g, const SchedGame& sg, SeasonResults& season) {
  GameSheet gs;
  gs.side[0] = sg.home;
  gs.side[1] = sg.away;
  // The score comes first because the special-teams goals must fit inside it. creditGoals needs
  // the lines and those goals, and it fills the per-game tables that awardStars reads.
  drawScore(g, gs);
  gs.line[0] = dress(g, gs.side[0]);
  gs.line[1] = dress(g, gs.side[1]);
  drawSpecialTeams(g, gs);
  creditGoals(g, gs);
  creditShotsAndPenalties(g, gs);
  creditGoalies(g, gs);
  awardStars(g.lg, gs);
  addTeamGames(g.lg, gs, season);
}

// Each club's record and goals over its last ten games.
void creditLastTen(League& lg, const SeasonResults& season) {
  for (int c = 0; c < kClubs; ++c) {
    TeamStats& ts = lg.teamStats[c];
    const std::vector<int>& results = season.results[c];
    const size_t n = results.size();
    int gf = 0, ga = 0;
    // Each club needs at least ten games, since n - 10 is unsigned and would wrap below zero.
    // lastTen holds wins, losses and ties in that order.
    for (size_t i = n - 10; i < n; ++i) {
      ts.lastTen[results[i] > 0 ? 0 : (results[i] < 0 ? 1 : 2)]++;
      gf += season.scores[c][i].first;
      ga += season.scores[c][i].second;
    }
    ts.lastTenGoalsFor = static_cast<uint16_t>(gf);
    ts.lastTenGoalsAgainst = static_cast<uint16_t>(ga);
  }
}

// A season played elsewhere, scaled from the player's quality.
void independentGoalieSeason(StatsGen& g, Player& p, int games) {
  GoalieStatBlock& b = p.season.goalie.season;
  b.games = static_cast<int16_t>(games * g.rng.range(30, 70) / 100 + 1);
  b.minutes = static_cast<int16_t>(b.games * 60 - g.rng.range(0, 40));
  // In hundredths of a goal: quality 10 with no variation gives 420 - 150 = 270. Over 1260 minutes
  // that is 270 * 1260 / 6000 = 56 goals.
  const int gaa = std::clamp(420 - p.quality * 15 + g.rng.range(-40, 40), 150, 500);
  b.goalsAgainst = static_cast<int16_t>(gaa * b.minutes / 6000);
  // The divisor is goals per thousand shots: quality 10 gives 80, so 56 goals mean 700 shots and a
  // save rate of 920.
  b.shotsAgainst =
      static_cast<int16_t>(b.goalsAgainst * 1000 / std::clamp(100 - p.quality * 2 + g.rng.range(-10, 10), 60, 140));
  b.wins = static_cast<int16_t>(b.games * g.rng.range(30, 55) / 100);
  b.ties = static_cast<int16_t>(b.games * g.rng.range(5, 15) / 100);
  // Wins and ties take at most 55 + 15 percent of the games, so losses cannot go negative.
  b.losses = static_cast<int16_t>(b.games - b.wins - b.ties);
  b.shutouts = static_cast<int16_t>(std::min<int>(b.wins, g.rng.range(0, 4)));
  b.assists = static_cast<int16_t>(g.rng.range(0, 2));
  b.pim = static_cast<int16_t>(2 * g.rng.range(0, 3));
}

void independentSkaterSeason(StatsGen& g, Player& p, int games) {
  SkaterStatBlock& b = p.season.skater.season;
  // A forward of quality 12 gets (12 - 2) * 4 = 40 and a defender 32: in 50 games, 20 or 16 goals
  // before the random extra.
  const int rate = std::max(1, (p.quality - (p.pos == kPosDefence ? 4 : 2)) * 4);  // goals per 100 games
  b.games = static_cast<int16_t>(games);
  b.goals = static_cast<int16_t>(games * rate / 100 + g.rng.range(0, 3));
  // Drawn in its own statement because C++ does not fix which operand of a sum is evaluated first;
  // two draws in one expression could swap between compilers.
  const int assistRate = g.rng.range(90, 200);
  b.assists = static_cast<int16_t>(b.goals * assistRate / 100 + g.rng.range(0, 4));
  b.ppGoals = static_cast<int16_t>(b.goals * g.rng.range(0, 35) / 100);
  // Capped at what the power-play goals leave, so the two kinds together stay within goals. The
  // game-tying goals below are capped the same way.
  b.shGoals = static_cast<int16_t>(std::min<int>(b.goals - b.ppGoals, g.rng.range(0, 1)));
  b.gwGoals = static_cast<int16_t>(b.goals * g.rng.range(0, 20) / 100);
  b.gtGoals = static_cast<int16_t>(std::min<int>(b.goals - b.gwGoals, g.rng.range(0, 1)));
  const int shotsPerGoal = g.rng.range(6, 12);
  b.shots = static_cast<int16_t>(b.goals * shotsPerGoal + g.rng.range(5, 30));
  b.pim = static_cast<int16_t>(2 * g.rng.range(2, 40));
  b.plusMinus = static_cast<int16_t>(g.rng.range(-12, 12));
  b.stars = static_cast<uint8_t>(g.rng.range(0, 5));
}

void independentSeason(StatsGen& g, Player& p) {
  const int games = p.club >= kFirstNational ? g.rng.range(36, 56) : g.rng.range(10, 60);
  if (p.pos == kPosGoalie) {
    independentGoalieSeason(g, p, games);
  } else {
    independentSkaterSeason(g, p, games);
  }
  // The season functions above fill in counts; the points and goalie rates are derived from them
  // here.
  finishSeason(p);
}

// ---------------------------------------------------------------------------
// Careers.

void goalieCareer(StatsGen& g, Player& p, int seasons) {
  // Career minutes are 16-bit: keep a goalie's earlier seasons short.
  const int goalieSeasons = std::min(seasons, 9);
  const GoalieStatBlock& s = p.season.goalie.season;
  // A copy, so the career already includes last season and the loop adds the earlier ones.
  GoalieStatBlock car = s;
  GoalieStatBlock po{};
  for (int k = 0; k < goalieSeasons; ++k) {
    const int games = g.rng.range(5, 50);
    const int minutes = games * 59;
    // Earlier seasons vary around last season's average: at 270 with no variation, 40 games are
    // 2360 minutes and 106 goals. The shots below are ten per goal.
    const int ga = minutes * std::clamp(s.gaa100 + g.rng.range(-50, 60), 150, 500) / 6000;
    car.games = static_cast<int16_t>(car.games + games);
    car.minutes = static_cast<int16_t>(std::min(32000, car.minutes + minutes));
    car.goalsAgainst = static_cast<int16_t>(car.goalsAgainst + ga);
    car.shotsAgainst = static_cast<int16_t>(std::min(32000, car.shotsAgainst + ga * 1000 / 100));
    const int w = games * g.rng.range(30, 55) / 100;
    const int t = games * g.rng.range(5, 15) / 100;
    car.wins = static_cast<int16_t>(car.wins + w);
    car.ties = static_cast<int16_t>(car.ties + t);
    car.losses = static_cast<int16_t>(car.losses + games - w - t);
    car.shutouts = static_cast<int16_t>(car.shutouts + std::min(w, g.rng.range(0, 4)));
    // A playoff run follows 45 percent of the earlier seasons. Its games are split into wins and
    // losses, with no ties.
    if (g.rng.chance(450)) {
      const int pg = g.rng.range(1, 18);
      po.games = static_cast<int16_t>(po.games + pg);
      po.minutes = static_cast<int16_t>(po.minutes + pg * 60);
      po.goalsAgainst = static_cast<int16_t>(po.goalsAgainst + pg * g.rng.range(20, 35) / 10);
      po.shotsAgainst = static_cast<int16_t>(po.shotsAgainst + pg * 28);
      const int pw = pg * g.rng.range(30, 70) / 100;
      po.wins = static_cast<int16_t>(po.wins + pw);
      po.losses = static_cast<int16_t>(po.losses + pg - pw);
    }
  }
  // The copied block still has last season's average, save rate and points, so they are worked out
  // again from the summed counts.
  finishGoalieBlock(car);
  finishGoalieBlock(po);
  CareerStats& c = p.career;
  c.goalie.career = car;
  c.goalie.careerPlayoffs = po;
  c.goalie.firstGoalDay = 0xFFFF;
  c.goalie.firstAssistDay = 0xFFFF;
  c.goalie.firstShutoutDay = 0xFFFF;
}

void skaterCareer(StatsGen& g, Player& p, int seasons) {
  const SkaterStatBlock& s = p.season.skater.season;
  SkaterStatBlock car = s;
  SkaterStatBlock po{};
  // Goals per thousand games, so 20 goals in 80 games are 250 and a 60-game season yields about
  // 15. It is taken once from last season, so the variation does not build up from year to year.
  const int perGame = s.games ? (s.goals * 1000 / s.games) : 100;
  for (int k = 0; k < seasons; ++k) {
    const int games = g.rng.range(30, 82);
    const int goals = games * std::clamp(perGame + g.rng.range(-80, 60), 0, 900) / 1000;
    const int assistRate = g.rng.range(90, 190);
    const int assists = goals * assistRate / 100 + g.rng.range(0, 5);
    const int pp = goals * g.rng.range(10, 35) / 100;
    // 32000 stays below the 16-bit limit of 32767, so a long career stops growing instead of
    // wrapping to a negative count.
    car.games = static_cast<int16_t>(std::min(32000, car.games + games));
    car.goals = static_cast<int16_t>(car.goals + goals);
    car.assists = static_cast<int16_t>(car.assists + assists);
    car.ppGoals = static_cast<int16_t>(car.ppGoals + pp);
    car.shGoals = static_cast<int16_t>(car.shGoals + std::min(goals - pp, g.rng.range(0, 1)));
    car.gwGoals = static_cast<int16_t>(car.gwGoals + goals * g.rng.range(5, 20) / 100);
    const int shotsPerGoal = g.rng.range(6, 11);
    car.shots = static_cast<int16_t>(std::min(32000, car.shots + goals * shotsPerGoal + g.rng.range(10, 40)));
    car.pim = static_cast<int16_t>(std::min(32000, car.pim + 2 * g.rng.range(3, 50)));
    car.plusMinus = static_cast<int16_t>(car.plusMinus + g.rng.range(-10, 12));
    // Stars are stored in eight bits, hence the cap of 255.
    car.stars = static_cast<uint8_t>(std::min(255, car.stars + g.rng.range(0, 6)));
    if (g.rng.chance(450)) {
      const int pg = g.rng.range(4, 22);
      // The playoffs use the plain scoring rate, without the yearly variation: 12 games at 250
      // give 3 goals.
      const int pgoals = pg * std::clamp(perGame, 0, 900) / 1000;
      po.games = static_cast<int16_t>(po.games + pg);
      po.goals = static_cast<int16_t>(po.goals + pgoals);
      po.assists = static_cast<int16_t>(po.assists + pgoals + g.rng.range(0, 3));
      po.shots = static_cast<int16_t>(po.shots + pgoals * 8 + g.rng.range(2, 15));
      po.pim = static_cast<int16_t>(po.pim + 2 * g.rng.range(0, 10));
    }
  }
  finishSkaterBlock(car);
  finishSkaterBlock(po);
  CareerStats& c = p.career;
  c.skater.career = car;
  c.skater.careerPlayoffs = po;
  c.skater.firstGoalDay = 0xFFFF;
}

void makeCareer(StatsGen& g, Player& p) {
  CareerStats& c = p.career;
  // Clearing has to come first: the marker bytes and the career blocks are written into the
  // cleared record afterwards.
  std::memset(&c, 0, sizeof(c));
  c.bytes[kCareerTeamLeft] = 255;
  c.bytes[kCareerTeamLeft + 1] = 255;
  std::memset(c.bytes + 8, 0xFF, 10);  // players traded along and received: none
  // One earlier season for each year past 20: age 28 gives 8, and from 36 on it stays at 16. At 20
  // or younger the career is last season alone.
  const int seasons = std::clamp(p.age - 20, 0, 16);
  if (p.pos == kPosGoalie) {
    goalieCareer(g, p, seasons);
  } else {
    skaterCareer(g, p, seasons);
  }
}

}  // namespace

void playLastSeason(League& league, LeagueRng& rng) {
  StatsGen g{league, rng};
  // The team statistics start from zero here, but the players' season blocks do not: the credit
  // functions add to whatever they hold, so those must come in cleared.
  league.teamStats.assign(kTeamStatRecords, TeamStats{});
  SeasonResults season;
  for (const SchedGame& sg : league.schedule) playGame(g, sg, season);
  creditLastTen(league, season);
  // Done after the last game because the points and rates depend on the final counts.
  for (Player& p : league.players)
    if (p.club >= 0 && p.club < kClubs) finishSeason(p);
}

void playSeasonsElsewhere(League& league, LeagueRng& rng) {
  StatsGen g{league, rng};
  // The exact opposite of the club test in playLastSeason, so between them the two functions
  // finish each player's season once.
  for (Player& p : league.players)
    if (p.club < 0 || p.club >= kClubs) independentSeason(g, p);
}

void makeCareers(League& league, LeagueRng& rng) {
  StatsGen g{league, rng};
  for (Player& p : league.players) makeCareer(g, p);
}

}  // namespace mkdata
