/*
 * Fills in the detail fields of the career and team-statistics records once the season and career
 * totals exist. One seeded stream is passed by reference through every helper, first for the
 * league clubs' players in vector order, then for the clubs, so the order and number of draws are
 * part of the result. Dates are drawn between the first and last day of the schedule, while counts
 * are derived from the totals or capped by them. Many fields are written by byte offset, so the
 * numbers here must match the record layouts.
 */
#include "mkdata/league_histories.h"

#include <algorithm>
#include <cstring>

#include "shell/dbdate.h"

namespace mkdata {

namespace {

using namespace db;

constexpr uint64_t kHistorySeed = 0x5EA50A5C0FFEEull;

// Stores the low 16 bits, so -1 becomes 0xFFFF and a day above 32767 keeps its bit pattern.
// Nothing checks the offset; both bytes must lie inside the record.
void put16(void* record, int offset, int value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(static_cast<uint8_t*>(record) + offset, &v, 2);
}
// Clamps instead of wrapping: 300 is stored as 255, and -1 becomes 0, so a -1 marker has to go
// through put16.
void put8(void* record, int offset, int value) {
  static_cast<uint8_t*>(record)[offset] = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

struct Days {
  int first = 0;
  int last = 0;
};

// The days of the master schedule.
Days seasonDays(const League& lg) {
  // Starts with first above last, so the first real game sets both ends; if they are still
  // reversed after the loop, the schedule held no games.
  Days d{0xFFFF, 0};
  for (const SchedGame& g : lg.schedule) {
    if (!schedIsGame(g)) continue;
    d.first = std::min<int>(d.first, g.day);
    d.last = std::max<int>(d.last, g.day);
  }
  if (d.first > d.last) d = {DB_makeDate(1997, 10, 1), DB_makeDate(1998, 4, 15)};
  return d;
}

// An opponent club other than the player's own.
int opponent(LeagueRng& rng, int club) {
  // Draws from one club fewer and steps over the player's own, which keeps the odds even with a
  // single draw. For club 5, a draw of 4 stays 4, 5 becomes 6 and 24 becomes 25.
  int o = rng.range(0, kClubs - 2);
  if (o >= club) ++o;
  return o;
}

// Splits n into two parts, the first about share per mille of it.
std::pair<int, int> split(LeagueRng& rng, int n, int share) {
  // With n = 20 and share = 540 the first part is 10 plus -1, 0 or 1, and the second is what
  // remains, so the two add up to n. For n = 0 both are 0, yet a draw is still used.
  const int a = std::clamp(n * share / 1000 + rng.range(-1, 1), 0, std::max(n, 0));
  return {a, std::max(n, 0) - a};
}

// Reads the season and career totals and writes only to the career record. The number of draws
// depends on those totals, so changing one player's statistics shifts the values of everyone after
// him.
void skaterHistory(LeagueRng& rng, Player& p, const Days& d) {
  CareerStats& c = p.career;
  const SkaterStatBlock& s = p.season.skater.season;
  const SkaterStatBlock& car = c.skater.career;
  const int club = std::max(p.club, 0);
  const int games = std::max<int>(s.games, 1);
  // The last game: a share of the season's per-game values.
  SkaterStatBlock& lg = c.skater.lastGame;
  lg = SkaterStatBlock{};
  if (s.games > 0) {
    lg.games = 1;
    // The upper bound is twice the per-game average plus one: 40 goals in 80 games gives 0..2. The
    // season total caps the result below.
    const int g = rng.range(0, 2 * s.goals / games + 1);
    const int a = rng.range(0, 2 * s.assists / games + 1);
    lg.goals = static_cast<int16_t>(std::min<int>(g, s.goals));
    lg.assists = static_cast<int16_t>(std::min<int>(a, s.assists));
    lg.points = static_cast<int16_t>(lg.goals + lg.assists);
    const int pm = rng.range(-2, 2);
    lg.plusMinus = static_cast<int16_t>(pm);
    const int pim = rng.range(0, 3);
    lg.pim = static_cast<int16_t>(s.pim > 0 ? 2 * pim : 0);
    lg.ppGoals = static_cast<int16_t>(lg.goals > 0 && s.ppGoals > 0 ? 1 : 0);
    c.skater.lastGameDay = static_cast<uint16_t>(d.last);
    const int opp = opponent(rng, club);
    c.skater.lastOpponent = static_cast<uint8_t>(opp);
  }
  // Multi-goal and multi-point games, best game and records.
  const int goals = car.goals;
  put8(&c, 155, car.points / 4);
  put8(&c, 156, goals / 8);
  put8(&c, 157, goals / 25);
  put8(&c, 158, goals / 80);
  // The limit matches the divisor above: byte 157 is non-zero exactly from 25 goals on, so the day
  // and opponent are written only when there is something to date. The 80-goal test pairs with
  // byte 158 in the same way.
  if (goals >= 25) {
    const int day = rng.range(d.first, d.last);
    put16(&c, 144, day);
    const int opp = opponent(rng, club);
    put8(&c, 143, opp);
  }
  if (goals >= 80) {
    const int day = rng.range(d.first, d.last);
    put16(&c, 146, day);
    const int opp = opponent(rng, club);
    put8(&c, 148, opp);
    put8(&c, 149, goals >= 300 ? 5 : 4);
  }
  if (car.points > 0) {
    // The bound grows by one per 60 career goals, so 120 goals gives 1..4. The cap at career goals
    // leaves 0 for a player whose points are all assists.
    const int bg = rng.range(1, 2 + goals / 60);
    const int ba = rng.range(1, 3);
    put8(&c, 150, std::min(bg, static_cast<int>(goals)));
    put8(&c, 151, ba);
    const int day = rng.range(d.first, d.last);
    put16(&c, 152, day);
    const int opp = opponent(rng, club);
    put8(&c, 154, opp);
  }
  // The first goal: known for young players with few goals.
  put16(&c, 256, goals > 0 && goals < 10 ? rng.range(d.first, d.last) : -1);
  // Streaks and runs.
  const int gs = rng.range(0, std::min(6, 1 + s.goals / 8));
  const int as = rng.range(0, std::min(6, 1 + s.assists / 8));
  // One longer than the better of the two when both are running: 3 and 2 give 4, but 3 and 0 give
  // 3.
  const int ps = std::max(gs, as) + (gs > 0 && as > 0 ? 1 : 0);
  const int run = std::min<int>(s.games, car.games);
  put16(&c, 258, gs);
  put16(&c, 260, as);
  put16(&c, 262, ps);
  put16(&c, 264, run);
  // Adding at least 2 to the current value keeps the longest streak above it; the larger-of-two
  // test for offset 302 likewise keeps that field from falling below the current run.
  put16(&c, 298, gs + rng.range(2, 8));
  put16(&c, 300, as + rng.range(2, 8));
  put16(&c, 302, std::max<int>(run, car.games / 3));
  // Home and road.
  const auto [hg, rg] = split(rng, s.goals, 540);
  const auto [ha, ra] = split(rng, s.assists, 520);
  put16(&c, 270, hg);
  put16(&c, 272, ha);
  put16(&c, 274, hg + ha);
  put16(&c, 276, rg);
  put16(&c, 278, ra);
  put16(&c, 280, rg + ra);
  // The last game-winning goal.
  if (s.gwGoals > 0) {
    const int day = rng.range(d.first, d.last);
    put16(&c, 282, day);
    const int opp = opponent(rng, club);
    put8(&c, 284, opp);
    put8(&c, 285, 3);
    put8(&c, 286, 2);
  }
  // The fastest goal from the start of a game (seconds).
  if (goals > 0) {
    const int period = rng.range(0, 2);
    const int time = rng.range(6, 240);
    put16(&c, 288, period);
    put16(&c, 290, time);
  }
  // Awards of the last season: the best players.
  if (p.quality >= 13) {
    const int bit = rng.range(0, 9);
    put16(&c, 296, 1 << bit);
  }
}

void goalieHistory(LeagueRng& rng, Player& p, const Days& d) {
  CareerStats& c = p.career;
  const GoalieStatBlock& s = p.season.goalie.season;
  const int club = std::max(p.club, 0);
  GoalieStatBlock& lg = c.goalie.lastGame;
  lg = GoalieStatBlock{};
  if (s.games > 0) {
    lg.games = 1;
    lg.minutes = 60;
    const int sa = rng.range(18, 38);
    const int ga = rng.range(0, 5);
    lg.shotsAgainst = static_cast<int16_t>(sa);
    lg.goalsAgainst = static_cast<int16_t>(ga);
    lg.gaa100 = static_cast<int16_t>(ga * 100);
    // Saves per thousand shots: 3 goals on 30 shots gives 900. The shot count is at least 18, so
    // the division is defined.
    lg.saveRate = static_cast<int16_t>(1000 - ga * 1000 / sa);
    const int result = rng.range(0, 2);
    (result == 0 ? lg.wins : result == 1 ? lg.losses : lg.ties) = 1;
    put16(&c, 324, d.last);
  }
  if (s.shutouts > 0) {
    const int day = rng.range(d.first, d.last);
    put16(&c, 180, day);
    const int own = rng.range(1, 5);
    put8(&c, 183, own);
    const int opp = opponent(rng, club);
    put8(&c, 184, opp);
  } else {
    put16(&c, 180, -1);
  }
  const int w = rng.range(0, 4);
  // The second run is drawn only when the first is 0, so at most one of them is non-zero.
  const int l = w == 0 ? rng.range(0, 4) : 0;
  const int third = rng.range(0, 9);
  put16(&c, 188, w);
  put16(&c, 190, l);
  put16(&c, 192, third);
  put16(&c, 326, -1);
  put16(&c, 328, s.assists > 0 ? rng.range(d.first, d.last) : -1);
  // Equal career and season counts mean that every shutout came last season, so the first one can
  // be dated within it; otherwise -1 is stored.
  put16(&c, 330, s.shutouts > 0 && c.goalie.career.shutouts == s.shutouts ? rng.range(d.first, d.last) : -1);
  put8(&c, 332, s.games / 12);
  put8(&c, 333, s.games / 15);
  put8(&c, 334, s.games / 20);
  const auto [hw, rw] = split(rng, s.wins, 560);
  const auto [hl, rl] = split(rng, s.losses, 450);
  const auto [ht, rt] = split(rng, s.ties, 500);
  put8(&c, 336, hw);
  put8(&c, 337, hl);
  put8(&c, 338, ht);
  put8(&c, 340, rw);
  put8(&c, 341, rl);
  put8(&c, 342, rt);
}

// W, L, T of a team's season split over n parts by weights.
void splitTriples(LeagueRng& rng, TeamStats& t, int base, int n, int16_t wins, int16_t losses, int16_t ties) {
  // Each part takes four bytes from base on: wins, losses, ties and one byte left untouched.
  auto* b = reinterpret_cast<uint8_t*>(&t);
  int left[3] = {wins, losses, ties};
  for (int k = 0; k < n; ++k) {
    for (int v = 0; v < 3; ++v) {
      // Draws up to twice an even share of what is left: 40 wins over 7 parts gives 0..11 for the
      // first. The last part takes the remainder without a draw, which makes the parts add up to
      // the total.
      const int share = k == n - 1 ? left[v] : std::min(left[v], rng.range(0, 2 * left[v] / std::max(1, n - k)));
      b[base + 4 * k + v] = static_cast<uint8_t>(std::clamp(share, 0, 255));
      left[v] -= share;
    }
  }
}

void teamHistory(LeagueRng& rng, TeamStats& t, const Days& d, int club) {
  const TeamTotals& s = t.season;
  // Leaves before any draw, and also protects the divisions by games below.
  if (s.games == 0) return;
  auto* b = reinterpret_cast<uint8_t*>(&t);
  // Recap of earlier games: two days and the bytes of those games.
  put16(b, 232, rng.range(d.first, d.last));
  for (int i = 0; i < 6; ++i) {
    const int v = i % 3 == 0 ? opponent(rng, club) : rng.range(0, 6);
    put8(b, 236 + i, v);
  }
  put8(b, 248, opponent(rng, club));
  put8(b, 249, rng.range(1, 4));
  put16(b, 250, rng.range(d.first, d.last));
  // The last hat trick and the most goals in a game.
  put8(b, 252, opponent(rng, club));
  put16(b, 256, rng.range(d.first, d.last));
  put16(b, 258, rng.range(6, 9));
  put16(b, 260, rng.range(1, 3));
  // Months October to June, weekdays, overtime and the situations.
  splitTriples(rng, t, 262, 7, s.wins, s.losses, s.ties);
  for (int k = 0; k < 7; ++k) {
    // Reads back the bytes just written, so the split has to run first. Goals follow the games
    // played: 12 of 82 games with 246 goals gives 36. Rounding down can leave the sum a little
    // under the season's.
    const int played = b[262 + 4 * k] + b[263 + 4 * k] + b[264 + 4 * k];
    put16(b, 302 + 2 * k, played * s.goalsFor / s.games);
    put16(b, 322 + 2 * k, played * s.goalsAgainst / s.games);
  }
  splitTriples(rng, t, 342, 7, s.wins, s.losses, s.ties);
  for (int k = 0; k < 7; ++k) {
    const int played = b[342 + 4 * k] + b[343 + 4 * k] + b[344 + 4 * k];
    put16(b, 382 + 2 * k, played * s.goalsFor / s.games);
    put16(b, 402 + 2 * k, played * s.goalsAgainst / s.games);
  }
  // With a single part the values are stored as given, without a draw. Ten ties become 5, 3 and 2,
  // the last being the remainder.
  splitTriples(rng, t, 422, 1, static_cast<int16_t>(s.ties / 2), static_cast<int16_t>(s.ties / 3),
               static_cast<int16_t>(s.ties - s.ties / 2 - s.ties / 3));
  splitTriples(rng, t, 442, 3, s.wins, s.losses, s.ties);
  splitTriples(rng, t, 454, 3, s.wins, s.losses, s.ties);
  splitTriples(rng, t, 466, 3, s.wins, s.losses, s.ties);
  // Streaks and their longest.
  for (int k = 0; k < 4; ++k) {
    const int v = rng.range(0, 7);
    const int longest = v + rng.range(2, 9);
    put8(b, 426 + k, v);
    put8(b, 430 + k, longest);
  }
  // Goals by period: a third in each of the first two, a twentieth in
  // overtime, the rest in the third, so that they add up to the season.
  for (int side = 0; side < 2; ++side) {
    const int total = side == 0 ? s.goalsFor : s.goalsAgainst;
    const int base = side == 0 ? 494 : 502;
    put16(b, base, total / 3);
    put16(b, base + 2, total / 3);
    // For 250 goals the four fields are 83, 83, 72 and 12.
    put16(b, base + 4, total - 2 * (total / 3) - total / 20);
    put16(b, base + 6, total / 20);
  }
}

}  // namespace

// Needs the schedule, season lines, careers and team statistics already in place, since everything
// here is derived from them.
void makeHistories(League& league) {
  LeagueRng rng(kHistorySeed);
  const Days d = seasonDays(league);
  for (Player& p : league.players) {
    // Players outside clubs 0..25 use no draws and keep their career records as they were.
    if (p.club < 0 || p.club >= kClubs) continue;
    if (p.pos == kPosGoalie) goalieHistory(rng, p, d);
    else skaterHistory(rng, p, d);
  }
  for (int club = 0; club < kClubs && club < static_cast<int>(league.teamStats.size()); ++club)
    teamHistory(rng, league.teamStats[club], d, club);
}

}  // namespace mkdata
