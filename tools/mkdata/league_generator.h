// The league the data set's databases hold, generated in memory from the
// readable sources and a fixed seed: 1204 players with names and ratings;
// club and national-team rosters with their line tables; the free-agent
// pools; a master schedule; the statistics (league_statistics.h: last
// season played out game by game, careers); the all-star and custom teams;
// and the team ratings the game shows.
//
// The same sources give the same league on every run and every build: all
// arithmetic is integer and every random draw comes from one seeded stream,
// in a fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/league_sources.h"
#include "shell/dbrecords.h"

namespace mkdata {

struct Player {
  int number = 0;
  int pos = 0;      // position code 1..5
  int quality = 0;  // 1..15
  int age = 25;
  std::string first, last, town;
  uint16_t birth = 0;
  uint16_t draft = 0xFFFF;
  bool leftHand = false;
  db::AIRec ai{};
  db::SeasonStats season{};
  db::CareerStats career{};
  int club = -1;  // team that holds his contract (-1 none)
};

struct Team {
  int id = 0;
  uint32_t word0 = 0;
  std::array<int, db::kRosterSlots> slot{};    // player number, -1 free
  std::array<int, db::kRosterSlots> status{};  // 0 dressed, 4 scratched
  std::array<int, db::kRosterSlots> sweater{};
  std::array<uint8_t, db::kLineEntries> lines{};
  std::array<int16_t, 8> category{};
  std::array<uint8_t, 8> display{};
  Team() {
    slot.fill(-1);
    status.fill(0);
    sweater.fill(0);
    lines.fill(db::kLineEmpty);
  }
};

struct League {
  std::vector<Player> players;          // 1204, by number
  std::vector<Team> teams;              // 48 teams
  std::vector<int> pool[2];             // free-agent pools '0' and '1'
  std::vector<db::SchedGame> schedule;  // master schedule, 1066 games
  std::vector<db::TeamStats> teamStats; // 48
};

// Team numbers and roster slots the generator gives a meaning.
inline constexpr int kClubs = 26;          // teams 0..25 play the league season
inline constexpr int kFirstNational = 28;  // national teams 28..45
inline constexpr int kNationalEnd = 46;
inline constexpr int kSkaterSlots = 25;    // roster slots 0..24; 25..27 hold goalies

// The generator's one random stream (integer only, so every build gives the
// same numbers). Every draw of the league comes from it, in a fixed order:
// drawing one number more or fewer anywhere changes everything after it.
// No expression draws twice: C++ leaves the order of evaluating operands and
// arguments to the compiler, so each draw is a statement of its own.
struct LeagueRng {
  uint64_t s;
  explicit LeagueRng(uint64_t seed) : s(seed) {}
  uint32_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
  // Uniform in lo..hi inclusive.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
  bool chance(int perMille) { return static_cast<int>(next() % 1000) < perMille; }
  // Index drawn with the given non-negative weights (uniform when all are 0).
  int weighted(const std::vector<int>& w) {
    long total = 0;
    for (int v : w) total += v;
    if (total <= 0) return range(0, static_cast<int>(w.size()) - 1);
    long r = static_cast<long>(next() % static_cast<uint32_t>(total));
    for (size_t i = 0; i < w.size(); ++i) {
      if (r < w[i]) return static_cast<int>(i);
      r -= w[i];
    }
    return static_cast<int>(w.size()) - 1;
  }
};

League generateLeague(const LeagueSources& sources);

}  // namespace mkdata
