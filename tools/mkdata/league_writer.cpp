#include "mkdata/league_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shell/attributes.h"
#include "shell/dbdate.h"
#include "shell/dbimage.h"
#include "shell/dbrecords.h"
#include "shell/leaguestats.h"
#include "mkdata/writers.h"
#include "platform/files.h"

namespace mkdata {

namespace {

using namespace db;

// ---------------------------------------------------------------------------
// Deterministic random numbers (integer only, so every build gives the
// same bytes).

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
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

constexpr uint64_t kSeed = 0x5A45424F52444231ull;  // fixed: the data set is reproducible

int clampi(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// Player attributes through the game's own accessor table, so that the
// writer and the game agree on where each attribute lives.

void setAttr(AIRec& r, bool goalie, int a, int v) {
  (goalie ? AttrAccessors.goalieSet : AttrAccessors.skaterSet)[a](&r, v);
}
int getAttr(const AIRec& r, bool goalie, int a) {
  return (goalie ? AttrAccessors.goalieGet : AttrAccessors.skaterGet)[a](&r);
}

// ---------------------------------------------------------------------------
// Content sources.

struct TeamSource {
  int id = -1;
  std::string code, name, textName, arena, location;
};

struct NameSource {
  std::vector<std::string> first, lastStart, lastEnd, townStart, townEnd, region;
};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool readTeams(const std::string& path, std::vector<TeamSource>* teams, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  teams->assign(kRawTeams, TeamSource{});
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '|')) f.push_back(trim(part));
    while (f.size() < 6) f.emplace_back();
    TeamSource t;
    t.id = std::atoi(f[0].c_str());
    t.code = f[1];
    t.name = f[2];
    t.textName = f[3];
    t.arena = f[4];
    t.location = f[5];
    if (t.id < 0 || t.id >= kRawTeams || t.code.size() > 3 || t.name.size() > 29 ||
        t.textName.size() > 19 || t.arena.size() > 35 || t.location.size() > 19) {
      *error = "bad team line: " + line;
      return false;
    }
    (*teams)[t.id] = t;
  }
  for (int i = 0; i < kRawTeams; ++i)
    if ((*teams)[i].id != i) {
      *error = "team " + std::to_string(i) + " missing from " + path;
      return false;
    }
  return true;
}

bool readNames(const std::string& path, NameSource* names, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<std::string>* cur = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line == "[first]") cur = &names->first;
    else if (line == "[last-start]") cur = &names->lastStart;
    else if (line == "[last-end]") cur = &names->lastEnd;
    else if (line == "[town-start]") cur = &names->townStart;
    else if (line == "[town-end]") cur = &names->townEnd;
    else if (line == "[region]") cur = &names->region;
    else if (cur) {
      std::stringstream ss(line);
      std::string w;
      while (ss >> w) cur->push_back(w);
    }
  }
  if (names->first.empty() || names->lastStart.empty() || names->lastEnd.empty() ||
      names->townStart.empty() || names->townEnd.empty() || names->region.empty()) {
    *error = "incomplete name lists in " + path;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The generated league in memory.

struct Player {
  int number = 0;
  int pos = 0;       // position code 1..5
  int quality = 0;   // 1..15
  int age = 25;
  std::string first, last, town;
  uint16_t birth = 0;
  uint16_t draft = 0xFFFF;
  bool leftHand = false;
  AIRec ai{};
  SeasonStats season{};
  CareerStats career{};
  int club = -1;     // team that holds his contract (-1 none)
};

struct Team {
  int id = 0;
  uint32_t word0 = 0;
  std::array<int, kRosterSlots> slot{};      // player number, -1 free
  std::array<int, kRosterSlots> status{};    // 0 dressed, 4 scratched
  std::array<int, kRosterSlots> sweater{};
  std::array<uint8_t, kLineEntries> lines{};
  std::array<int16_t, 8> category{};
  std::array<uint8_t, 8> display{};
  Team() {
    slot.fill(-1);
    status.fill(0);
    sweater.fill(0);
    lines.fill(kLineEmpty);
  }
};

struct League {
  std::vector<Player> players;           // 1204, by number
  std::vector<Team> teams;               // 48 teams
  std::vector<int> pool[2];              // free-agent pools '0' and '1'
  std::vector<SchedGame> schedule;       // master schedule, 1066 games
  std::vector<TeamStats> teamStats;      // 48
};

// Conference of a club (8 first, 4 second) from the division table.
int conference(int club) { return kDivisionGroup[club] & 0x0C; }

// National teams' strength: the stronger hockey nations play better players.
int nationalBase(int team) {
  switch (team) {
    case 30: case 45: return 10;
    case 41: case 42: case 43: return 9;
    case 31: case 33: return 8;
    default: return 6;
  }
}

class Generator {
 public:
  Generator(const std::vector<TeamSource>& teams, const NameSource& names)
      : src_(teams), names_(names), rng_(kSeed) {}

  League build() {
    lg_.players.resize(kStaticPlayers);
    lg_.teams.resize(kRawTeams);
    for (int t = 0; t < kRawTeams; ++t) lg_.teams[t].id = t;
    int next = 0;
    // Clubs: 5 centres, 5 left wings, 5 right wings, 9 defencemen, 3 goalies.
    for (int c = 0; c < 26; ++c) next = makeRoster(c, next, 7 + rng_.range(-1, 1), {5, 5, 5, 9}, 3);
    // National teams: 5, 5, 4, 7 skaters and 3 goalies.
    for (int t = 28; t < 46; ++t) next = makeRoster(t, next, nationalBase(t), {5, 5, 4, 7}, 3);
    // Free agents, 21 in each pool.
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 21; ++i) {
        const int pos = i % 7 == 6 ? int(kPosGoalie) : (i % 7 < 4 ? 1 + i % 3 : int(kPosDefence));
        lg_.pool[p].push_back(makePlayer(next++, pos, rng_.range(3, 8), -1));
      }
    // Players 1176..1203 belong to no team.
    while (next < kStaticPlayers) {
      const int i = next - 1176;
      const int pos = i < 3 ? int(kPosGoalie) : 1 + (i % 4);
      makePlayer(next++, pos, rng_.range(10, 13), -1);
    }
    for (int c = 0; c < 26; ++c) buildLines(lg_.teams[c]);
    for (int t = 28; t < 46; ++t) buildLines(lg_.teams[t]);
    makeSchedule();
    simulateSeason();
    for (Player& p : lg_.players)
      if (p.club < 0 || p.club >= 26) independentSeason(p);
    for (Player& p : lg_.players) makeCareer(p);
    makeSelectTeams();
    rateTeams();
    return std::move(lg_);
  }

 private:
  // -------------------------------------------------------------------------
  // Players.

  std::string uniqueName(std::string* first) {
    for (;;) {
      *first = names_.first[rng_.next() % names_.first.size()];
      std::string last = names_.lastStart[rng_.next() % names_.lastStart.size()] +
                         names_.lastEnd[rng_.next() % names_.lastEnd.size()];
      if (last.size() > 15 || first->size() > 15) continue;
      if (usedNames_.insert(*first + " " + last).second) return last;
    }
  }

  int makePlayer(int number, int pos, int quality, int club) {
    Player& p = lg_.players[number];
    p.number = number;
    p.pos = pos;
    p.quality = clampi(quality, 1, 15);
    p.club = club;
    p.last = uniqueName(&p.first);
    std::string town = names_.townStart[rng_.next() % names_.townStart.size()] +
                       names_.townEnd[rng_.next() % names_.townEnd.size()];
    town[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(town[0])));
    p.town = town + ", " + names_.region[rng_.next() % names_.region.size()];
    // Older players are a little more likely among the better ones.
    p.age = clampi(rng_.range(19, 34) + (p.quality > 9 ? rng_.range(0, 3) : 0), 19, 37);
    const int year = 1997 - p.age;
    p.birth = DB_makeDate(year, rng_.range(1, 12), rng_.range(1, 28));
    if (rng_.chance(800)) {
      const int draftYear = year + 18 + rng_.range(0, 1);
      const int pick = clampi(rng_.range(1, 280) - p.quality * 10, 1, 280);
      p.draft = static_cast<uint16_t>((draftYear - 1900) | (pick << 7));
    } else {
      p.draft = static_cast<uint16_t>(127 | (511 << 7));  // undrafted
    }
    p.leftHand = rng_.chance(600);
    makeRatings(p);
    return number;
  }

  void makeRatings(Player& p) {
    const bool goalie = p.pos == kPosGoalie;
    AIRec& r = p.ai;
    r = AIRec{};
    for (int a = 1; a <= 18; ++a) {
      int bias = 0;
      if (goalie) {
        // Goaltending attributes follow the goalie's quality closely.
        const bool key = a == 1 || a == 3 || a == 5 || a == 6 || a == 7 || a == 8;
        bias = key ? 0 : -2;
      } else {
        const bool offence = a == 1 || a == 3 || a == 9 || a == 5 || a == 10 || a == 6;
        if (p.pos == kPosDefence && offence) bias = -2;
        if (a == 8) bias = p.pos == kPosCentre ? 3 : (p.pos == kPosDefence ? 1 : -2);
      }
      int v = p.quality + bias + rng_.range(-2, 2);
      if (!goalie && (a == 12 || a == 13)) v = rng_.range(1, 9);  // penalty tendencies
      setAttr(r, goalie, a, clampi(v, 0, 15));
    }
    setAttr(r, goalie, 0, clampi(p.quality + rng_.range(-1, 1), 0, 15));
    // Word 1, bits 0-15: height (inches - 54), weight (pounds - 100), hand,
    // and a four-value field of skaters.
    const int height = clampi(rng_.range(69, 76) + (p.pos == kPosDefence ? 1 : 0), 66, 80);
    const int weight = 5 * clampi((rng_.range(175, 225) + (p.pos == kPosDefence ? 10 : 0)) / 5, 30, 70);
    uint32_t low = static_cast<uint32_t>(height - 54) | (static_cast<uint32_t>(weight - 100) << 5) |
                   (p.leftHand ? 1u << 13 : 0u) | (goalie ? 0u : static_cast<uint32_t>(rng_.range(0, 3)) << 14);
    r.word[1] = (r.word[1] & 0xFFFF0000u) | low;
  }

  // Makes a team's players: counts of centres, left wings, right wings and
  // defencemen, then goalies. Each group is stored best first.
  int makeRoster(int team, int next, int base, std::array<int, 4> counts, int goalies) {
    Team& t = lg_.teams[team];
    int slot = 0;
    std::set<int> numbers;
    auto sweater = [&](bool goalie) {
      static constexpr int kGoalieNumbers[] = {1, 30, 31, 35, 29, 33, 34, 37, 39, 40};
      if (goalie)
        for (int n : kGoalieNumbers)
          if (numbers.insert(n).second) return n;
      for (;;) {
        const int n = rng_.range(2, 98);
        if (n != 30 && n != 31 && n != 35 && numbers.insert(n).second) return n;
      }
    };
    for (int g = 0; g < 4; ++g) {
      std::vector<int> q;
      for (int i = 0; i < counts[g]; ++i) q.push_back(clampi(base + 3 - i + rng_.range(-1, 1), 2, 15));
      std::sort(q.rbegin(), q.rend());
      for (int i = 0; i < counts[g]; ++i) {
        const int pos = g == 3 ? 4 : g + 1;  // centre, left wing, right wing, defence
        t.slot[slot] = makePlayer(next++, pos, q[i], team);
        t.sweater[slot] = sweater(false);
        const int dressedInGroup = g == 3 ? 6 : 4;
        t.status[slot] = i < dressedInGroup ? 0 : 4;  // the rest are scratched
        ++slot;
      }
    }
    for (int i = 0; i < goalies; ++i) {
      const int s = 25 + i;
      t.slot[s] = makePlayer(next++, kPosGoalie, clampi(base + 3 - 2 * i + rng_.range(-1, 0), 2, 15), team);
      t.sweater[s] = sweater(true);
      t.status[s] = i < 2 ? 0 : 4;
    }
    t.word0 = static_cast<uint32_t>(team) |
              (static_cast<uint32_t>(rng_.range(0, 3)) << 8) | (static_cast<uint32_t>(rng_.range(0, 3)) << 10) |
              (static_cast<uint32_t>(rng_.range(0, 3)) << 12) | (static_cast<uint32_t>(rng_.range(0, 3)) << 14) |
              (static_cast<uint32_t>(rng_.range(1, 4)) << 16) | (static_cast<uint32_t>(rng_.range(1, 4)) << 19);
    return next;
  }

  // Line table of a team with 4 centres, 4 left wings, 4 right wings,
  // 6 defencemen and 2 goalies dressed: lines and units from the best down.
  void buildLines(Team& t) {
    std::vector<int> c, lw, rw, d, g;
    for (int s = 0; s < kRosterSlots; ++s) {
      if (t.slot[s] < 0 || t.status[s] != 0) continue;
      switch (lg_.players[t.slot[s]].pos) {
        case kPosCentre: c.push_back(s); break;
        case kPosLeftWing: lw.push_back(s); break;
        case kPosRightWing: rw.push_back(s); break;
        case kPosDefence: d.push_back(s); break;
        default: g.push_back(s); break;
      }
    }
    auto best = [&](std::vector<int>& v) {
      std::stable_sort(v.begin(), v.end(), [&](int a, int b) {
        return lg_.players[t.slot[a]].quality > lg_.players[t.slot[b]].quality;
      });
    };
    best(c), best(lw), best(rw), best(d), best(g);
    auto& L = t.lines;
    L.fill(kLineEmpty);
    for (int i = 0; i < 4; ++i) {
      L[3 * i] = static_cast<uint8_t>(lw[i]);
      L[3 * i + 1] = static_cast<uint8_t>(c[i]);
      L[3 * i + 2] = static_cast<uint8_t>(rw[i]);
    }
    for (int i = 0; i < 6; ++i) L[12 + i] = static_cast<uint8_t>(d[i]);
    for (int u = 0; u < 2; ++u) {
      const uint8_t five[5] = {uint8_t(lw[u]), uint8_t(c[u]), uint8_t(rw[u]), uint8_t(d[2 * u]), uint8_t(d[2 * u + 1])};
      std::copy(five, five + 5, L.begin() + 18 + 5 * u);
      const uint8_t four[4] = {uint8_t(lw[u]), uint8_t(c[u]), uint8_t(d[2 * u]), uint8_t(d[2 * u + 1])};
      std::copy(four, four + 4, L.begin() + 28 + 4 * u);
      const uint8_t pk[4] = {uint8_t(lw[2 + u]), uint8_t(c[2 + u]), uint8_t(d[2 * u]), uint8_t(d[2 * u + 1])};
      std::copy(pk, pk + 4, L.begin() + 38 + 4 * u);
      const uint8_t pk3[3] = {uint8_t(c[2 + u]), uint8_t(d[2 * u]), uint8_t(d[2 * u + 1])};
      std::copy(pk3, pk3 + 3, L.begin() + 46 + 3 * u);
    }
    L[36] = static_cast<uint8_t>(c[0]);
    L[37] = static_cast<uint8_t>(rw[0]);
    L[52] = static_cast<uint8_t>(g[0]);
    L[53] = static_cast<uint8_t>(g[1]);
  }

  // -------------------------------------------------------------------------
  // Master schedule: 82 rounds of 13 games (every club in each round): three
  // full round robins and seven further rounds; one round a day from
  // 3 October 1997 to 19 April 1998, the all-star day left free. The first
  // round holds the opening game of clubs 0 and 24 abroad.

  void makeSchedule() {
    std::vector<std::vector<std::pair<int, int>>> rounds;
    for (int rep = 0; rep < 4; ++rep) {
      for (int r = 0; r < 25; ++r) {
        if (rep == 3 && r >= 7) break;
        std::vector<std::pair<int, int>> games;
        // Circle method: club 25 fixed, the others rotate.
        for (int i = 0; i < 13; ++i) {
          int a = i == 0 ? 25 : (r + i) % 25;
          int b = (r + 25 - i) % 25;
          if (i == 0) b = r % 25;
          const bool flip = ((rep + r + i) % 2) == 1;
          games.emplace_back(flip ? b : a, flip ? a : b);
        }
        rounds.push_back(games);
      }
    }
    // The opening round: the one in which clubs 0 and 24 meet, their game first.
    for (size_t r = 0; r < rounds.size(); ++r) {
      auto it = std::find_if(rounds[r].begin(), rounds[r].end(), [](const auto& g) {
        return (g.first == 0 && g.second == 24) || (g.first == 24 && g.second == 0);
      });
      if (it != rounds[r].end()) {
        std::rotate(rounds[r].begin(), it, it + 1);
        std::rotate(rounds.begin(), rounds.begin() + static_cast<long>(r), rounds.begin() + static_cast<long>(r) + 1);
        break;
      }
    }
    // Home ice: the club with fewer home games so far, else the one that was
    // away when the two last met; club 0 opens at home.
    int homeGames[26] = {};
    int lastHome[26][26];
    std::memset(lastHome, -1, sizeof(lastHome));
    for (auto& round : rounds)
      for (auto& g : round) {
        int a = g.first, b = g.second;
        bool aHome = homeGames[a] != homeGames[b] ? homeGames[a] < homeGames[b] : lastHome[a][b] != a;
        if (a + b == 24 && (a == 0 || b == 0) && &round == &rounds.front() && &g == &round.front()) aHome = a == 0;
        if (!aHome) std::swap(a, b);
        g = {a, b};
        homeGames[a]++;
        lastHome[a][b] = lastHome[b][a] = a;
      }
    const int first = DB_makeDate(1997, 10, 3);
    const int allStar = DB_makeDate(1998, 1, 17);
    for (size_t r = 0; r < rounds.size(); ++r) {
      int day = first + static_cast<int>(r) * 198 / 81;
      if (day == allStar) ++day;
      for (const auto& g : rounds[r]) {
        SchedGame s{};
        s.home = static_cast<uint8_t>(g.first);
        s.away = static_cast<uint8_t>(g.second);
        s.homeGoals = -1;
        s.awayGoals = -1;
        s.day = static_cast<uint16_t>(day);
        s.kind = 0;
        lg_.schedule.push_back(s);
      }
    }
  }

  // -------------------------------------------------------------------------
  // Last season: the master schedule played game by game, so that team,
  // skater and goalie statistics add up.

  struct GameLine {
    std::vector<int> skaters;  // roster slots playing
    int goalie = 25;
  };

  int strength(int club) {
    const Team& t = lg_.teams[club];
    int sum = 0;
    for (int s = 0; s < 25; ++s)
      if (t.slot[s] >= 0 && t.status[s] == 0) sum += lg_.players[t.slot[s]].quality;
    return sum * 10 + 40 * lg_.players[t.slot[25]].quality;
  }

  // Goals of a side: the sum of 60 chances with the expected goals in
  // thousandths spread over them.
  int drawGoals(int expectedMilli) {
    const int p = clampi(expectedMilli / 60, 5, 400);
    int goals = 0;
    for (int i = 0; i < 60; ++i) goals += rng_.range(0, 999) < p ? 1 : 0;
    return goals;
  }

  SkaterStatBlock& sk(int player) { return lg_.players[player].season.skater.season; }
  GoalieStatBlock& gk(int player) { return lg_.players[player].season.goalie.season; }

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
    t.ppRate = static_cast<int16_t>(t.ppOpportunities ? std::min(1000, t.ppGoals * 1000 / t.ppOpportunities) : 0);
    t.pkRate = static_cast<int16_t>(t.timesShortHanded ? std::max(0, 1000 - t.ppGoalsAgainst * 1000 / t.timesShortHanded) : 1000);
  }

  GameLine dress(int club) {
    const Team& t = lg_.teams[club];
    GameLine g;
    // Each regular may miss a game; a scratched player of his position group
    // (or any scratched skater) takes his place.
    std::vector<int> spare;
    for (int s = 0; s < 25; ++s)
      if (t.slot[s] >= 0 && t.status[s] != 0) spare.push_back(s);
    for (int s = 0; s < 25; ++s) {
      if (t.slot[s] < 0 || t.status[s] != 0) continue;
      if (!spare.empty() && rng_.chance(45)) {
        const int pos = lg_.players[t.slot[s]].pos;
        size_t k = 0;
        while (k < spare.size() && lg_.players[t.slot[spare[k]]].pos != pos) ++k;
        if (k == spare.size()) k = 0;
        g.skaters.push_back(spare[k]);
        spare.erase(spare.begin() + static_cast<long>(k));
      } else {
        g.skaters.push_back(s);
      }
    }
    const int r = rng_.range(0, 99);
    g.goalie = r < 70 ? 25 : (r < 97 ? 26 : 27);
    return g;
  }

  int offenceWeight(int player) {
    const Player& p = lg_.players[player];
    const int q = p.quality + (p.pos == kPosDefence ? -3 : 0);
    return std::max(1, q * q);
  }

  void simulateSeason() {
    lg_.teamStats.assign(kTeamStatRecords, TeamStats{});
    std::vector<std::vector<int>> results(26);  // +1 win, 0 tie, -1 loss; goals kept below
    std::vector<std::vector<std::pair<int, int>>> scores(26);
    for (const SchedGame& sg : lg_.schedule) {
      const int side[2] = {sg.home, sg.away};
      const int str[2] = {strength(side[0]), strength(side[1])};
      int goals[2];
      for (int s = 0; s < 2; ++s) {
        const int expected = 2900 * str[s] / std::max(1, str[1 - s]) + (s == 0 ? 150 : -150);
        goals[s] = drawGoals(clampi(expected, 1200, 5200));
      }
      bool overtime = false;
      if (goals[0] == goals[1] && rng_.chance(250)) {
        goals[rng_.range(0, 1)]++;
        overtime = true;
      }
      GameLine line[2] = {dress(side[0]), dress(side[1])};
      int ppo[2], ppg[2], shg[2], shots[2];
      for (int s = 0; s < 2; ++s) {
        ppo[s] = rng_.range(2, 7);
        ppg[s] = 0;
        for (int i = 0; i < ppo[s] && ppg[s] < goals[s]; ++i) ppg[s] += rng_.chance(180) ? 1 : 0;
        shg[s] = (goals[s] > ppg[s] && rng_.chance(35)) ? 1 : 0;
        shots[s] = goals[s] + rng_.range(18, 30);
      }
      // Goal order, for the winning and tying goals.
      std::vector<int> order;
      for (int s = 0; s < 2; ++s)
        for (int i = 0; i < goals[s]; ++i) order.push_back(s);
      for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng_.next() % i]);
      if (overtime) {
        // The overtime goal comes last.
        const int winner = goals[0] > goals[1] ? 0 : 1;
        auto it = std::find(order.rbegin(), order.rend(), winner);
        std::swap(*it, order.back());
      }
      int gameGoals[2][kRosterSlots] = {};
      int gamePoints[2][kRosterSlots] = {};
      int count[2] = {0, 0};
      int ppLeft[2] = {ppg[0], ppg[1]};
      int shLeft[2] = {shg[0], shg[1]};
      for (size_t k = 0; k < order.size(); ++k) {
        const int s = order[k];
        const Team& t = lg_.teams[side[s]];
        ++count[s];
        const bool pp = ppLeft[s] > 0;
        const bool sh = !pp && shLeft[s] > 0;
        if (pp) --ppLeft[s];
        if (sh) --shLeft[s];
        // Scorer: from the power-play units on a power play, the
        // penalty-killing units short-handed, anyone dressed otherwise.
        std::vector<int> cand;
        if (pp || sh) {
          const int lo = pp ? 18 : 38;
          const int hi = pp ? 28 : 46;
          for (int e = lo; e < hi; ++e)
            if (std::find(line[s].skaters.begin(), line[s].skaters.end(), t.lines[e]) != line[s].skaters.end() &&
                std::find(cand.begin(), cand.end(), t.lines[e]) == cand.end())
              cand.push_back(t.lines[e]);
        }
        if (cand.empty()) cand = line[s].skaters;
        std::vector<int> w;
        for (int slot : cand) w.push_back(offenceWeight(t.slot[slot]));
        const int scorerSlot = cand[static_cast<size_t>(rng_.weighted(w))];
        const int scorer = t.slot[scorerSlot];
        SkaterStatBlock& b = sk(scorer);
        b.goals++;
        b.shots++;
        if (pp) b.ppGoals++;
        if (sh) b.shGoals++;
        gameGoals[s][scorerSlot]++;
        gamePoints[s][scorerSlot]++;
        const int other = 1 - s;
        if (count[s] == goals[other] + 1 && goals[s] > goals[other]) b.gwGoals++;
        if (k + 1 == order.size() && goals[0] == goals[1]) b.gtGoals++;
        // Assists: up to two others.
        int assists = rng_.range(0, 9) < 1 ? 0 : (rng_.range(0, 9) < 3 ? 1 : 2);
        std::vector<int> mates;
        for (int slot : line[s].skaters)
          if (slot != scorerSlot) mates.push_back(slot);
        for (int a = 0; a < assists && !mates.empty(); ++a) {
          std::vector<int> aw;
          for (int slot : mates) {
            const Player& mp = lg_.players[t.slot[slot]];
            aw.push_back(std::max(1, offenceWeight(t.slot[slot]) + getAttr(mp.ai, false, 8) * 4));
          }
          const size_t pick = static_cast<size_t>(rng_.weighted(aw));
          sk(t.slot[mates[pick]]).assists++;
          gamePoints[s][mates[pick]]++;
          mates.erase(mates.begin() + static_cast<long>(pick));
        }
        // Plus/minus on even-strength goals: a forward line and a pair of each side.
        if (!pp) {
          for (int sd = 0; sd < 2; ++sd) {
            const Team& tt = lg_.teams[side[sd]];
            const int delta = sd == s ? 1 : -1;
            int fl = rng_.weighted({4, 3, 2, 1});
            int dp = rng_.weighted({3, 2, 1});
            if (sd == s) {
              // The scorer was on the ice: his own line or pair.
              for (int e = 0; e < 12; ++e)
                if (tt.lines[e] == scorerSlot) fl = e / 3;
              for (int e = 12; e < 18; ++e)
                if (tt.lines[e] == scorerSlot) dp = (e - 12) / 2;
            }
            const uint8_t onIce[5] = {tt.lines[3 * fl], tt.lines[3 * fl + 1], tt.lines[3 * fl + 2],
                                      tt.lines[12 + 2 * dp], tt.lines[13 + 2 * dp]};
            for (uint8_t slot : onIce)
              if (std::find(line[sd].skaters.begin(), line[sd].skaters.end(), slot) != line[sd].skaters.end())
                sk(tt.slot[slot]).plusMinus = static_cast<int16_t>(sk(tt.slot[slot]).plusMinus + delta);
          }
        }
      }
      // Games, the rest of the shots, penalty minutes.
      int pim[2];
      for (int s = 0; s < 2; ++s) {
        const Team& t = lg_.teams[side[s]];
        pim[s] = 2 * ppo[1 - s] + (rng_.chance(120) ? 5 : 0);
        int shotsLeft = shots[s] - goals[s];
        std::vector<int> w;
        for (int slot : line[s].skaters) {
          sk(t.slot[slot]).games++;
          w.push_back(offenceWeight(t.slot[slot]) + 10);
        }
        for (int i = 0; i < shotsLeft; ++i)
          sk(t.slot[line[s].skaters[static_cast<size_t>(rng_.weighted(w))]]).shots++;
        std::vector<int> pw;
        for (int slot : line[s].skaters) pw.push_back(1 + getAttr(lg_.players[t.slot[slot]].ai, false, 12) * 3);
        for (int m = pim[s]; m > 0; m -= 2) {
          SkaterStatBlock& b = sk(t.slot[line[s].skaters[static_cast<size_t>(rng_.weighted(pw))]]);
          b.pim = static_cast<int16_t>(b.pim + std::min(m, m == 5 ? 5 : 2));
          if (m == 5) m = 2;  // a major counts five minutes once
        }
      }
      // Goalies.
      for (int s = 0; s < 2; ++s) {
        const Team& t = lg_.teams[side[s]];
        GoalieStatBlock& g = gk(t.slot[line[s].goalie]);
        g.games++;
        g.minutes = static_cast<int16_t>(g.minutes + (overtime ? 65 : 60));
        g.goalsAgainst = static_cast<int16_t>(g.goalsAgainst + goals[1 - s]);
        g.shotsAgainst = static_cast<int16_t>(g.shotsAgainst + shots[1 - s]);
        if (goals[s] > goals[1 - s]) g.wins++;
        else if (goals[s] < goals[1 - s]) g.losses++;
        else g.ties++;
        if (goals[1 - s] == 0) g.shutouts++;
        if (rng_.chance(25)) g.assists++;
        if (rng_.chance(30)) g.pim = static_cast<int16_t>(g.pim + 2);
      }
      // Three stars: most points, a shutout goalie first.
      std::vector<std::pair<int, int>> star;  // (score, player)
      for (int s = 0; s < 2; ++s) {
        const Team& t = lg_.teams[side[s]];
        for (int slot : line[s].skaters)
          if (gamePoints[s][slot] > 0)
            star.emplace_back(gamePoints[s][slot] * 10 + gameGoals[s][slot] * 3, t.slot[slot]);
        if (goals[1 - s] == 0) star.emplace_back(100, t.slot[line[s].goalie]);
      }
      std::stable_sort(star.begin(), star.end(), [](auto& a, auto& b) { return a.first > b.first; });
      for (size_t i = 0; i < star.size() && i < 3; ++i) {
        Player& p = lg_.players[star[i].second];
        if (p.pos == kPosGoalie) p.season.goalie.season.stars++;
        else p.season.skater.season.stars++;
      }
      // Team statistics.
      for (int s = 0; s < 2; ++s) {
        TeamStats& ts = lg_.teamStats[side[s]];
        const int o = 1 - s;
        addTotals(ts.season, goals[s], goals[o], ppo[s], ppg[s], ppg[o], shg[s], shg[o], ppo[o]);
        addTotals(s == 0 ? ts.homeSeason : ts.awaySeason, goals[s], goals[o], ppo[s], ppg[s], ppg[o], shg[s],
                  shg[o], ppo[o]);
        results[side[s]].push_back(goals[s] > goals[o] ? 1 : (goals[s] < goals[o] ? -1 : 0));
        scores[side[s]].emplace_back(goals[s], goals[o]);
      }
      (void)pim;
    }
    for (int c = 0; c < 26; ++c) {
      TeamStats& ts = lg_.teamStats[c];
      const size_t n = results[c].size();
      int gf = 0, ga = 0;
      for (size_t i = n - 10; i < n; ++i) {
        ts.lastTen[results[c][i] > 0 ? 0 : (results[c][i] < 0 ? 1 : 2)]++;
        gf += scores[c][i].first;
        ga += scores[c][i].second;
      }
      ts.lastTenGoalsFor = static_cast<uint16_t>(gf);
      ts.lastTenGoalsAgainst = static_cast<uint16_t>(ga);
    }
    for (Player& p : lg_.players) {
      if (p.club < 0 || p.club >= 26) continue;
      finishBlocks(p);
    }
  }

  void finishBlocks(Player& p) {
    if (p.pos == kPosGoalie) {
      GoalieStatBlock& g = p.season.goalie.season;
      g.gaa100 = static_cast<int16_t>(g.minutes ? g.goalsAgainst * 6000 / g.minutes : 0);
      g.saveRate = static_cast<int16_t>(g.shotsAgainst ? 1000 - g.goalsAgainst * 1000 / g.shotsAgainst : 1000);
      g.points = static_cast<int16_t>(g.goals + g.assists);
    } else {
      SkaterStatBlock& b = p.season.skater.season;
      b.points = static_cast<int16_t>(b.goals + b.assists);
    }
  }

  // A season played elsewhere (national-team players, free agents and the
  // unattached), scaled from the player's quality.
  void independentSeason(Player& p) {
    const int games = p.club >= 28 ? rng_.range(36, 56) : rng_.range(10, 60);
    if (p.pos == kPosGoalie) {
      GoalieStatBlock& g = p.season.goalie.season;
      g.games = static_cast<int16_t>(games * rng_.range(30, 70) / 100 + 1);
      g.minutes = static_cast<int16_t>(g.games * 60 - rng_.range(0, 40));
      const int gaa = clampi(420 - p.quality * 15 + rng_.range(-40, 40), 150, 500);
      g.goalsAgainst = static_cast<int16_t>(gaa * g.minutes / 6000);
      g.shotsAgainst = static_cast<int16_t>(g.goalsAgainst * 1000 / clampi(100 - p.quality * 2 + rng_.range(-10, 10), 60, 140));
      g.wins = static_cast<int16_t>(g.games * rng_.range(30, 55) / 100);
      g.ties = static_cast<int16_t>(g.games * rng_.range(5, 15) / 100);
      g.losses = static_cast<int16_t>(g.games - g.wins - g.ties);
      g.shutouts = static_cast<int16_t>(std::min<int>(g.wins, rng_.range(0, 4)));
      g.assists = static_cast<int16_t>(rng_.range(0, 2));
      g.pim = static_cast<int16_t>(2 * rng_.range(0, 3));
    } else {
      SkaterStatBlock& b = p.season.skater.season;
      const int rate = std::max(1, (p.quality - (p.pos == kPosDefence ? 4 : 2)) * 4);  // goals per 100 games
      b.games = static_cast<int16_t>(games);
      b.goals = static_cast<int16_t>(games * rate / 100 + rng_.range(0, 3));
      b.assists = static_cast<int16_t>(b.goals * rng_.range(90, 200) / 100 + rng_.range(0, 4));
      b.ppGoals = static_cast<int16_t>(b.goals * rng_.range(0, 35) / 100);
      b.shGoals = static_cast<int16_t>(std::min<int>(b.goals - b.ppGoals, rng_.range(0, 1)));
      b.gwGoals = static_cast<int16_t>(b.goals * rng_.range(0, 20) / 100);
      b.gtGoals = static_cast<int16_t>(std::min<int>(b.goals - b.gwGoals, rng_.range(0, 1)));
      b.shots = static_cast<int16_t>(b.goals * rng_.range(6, 12) + rng_.range(5, 30));
      b.pim = static_cast<int16_t>(2 * rng_.range(2, 40));
      b.plusMinus = static_cast<int16_t>(rng_.range(-12, 12));
      b.stars = static_cast<uint8_t>(rng_.range(0, 5));
    }
    finishBlocks(p);
  }

  // Careers: last season plus earlier seasons of the same kind; the "first"
  // days are unknown and stored as none.
  void makeCareer(Player& p) {
    CareerStats& c = p.career;
    std::memset(&c, 0, sizeof(c));
    c.bytes[kCareerTeamLeft] = 255;
    c.bytes[kCareerTeamLeft + 1] = 255;
    std::memset(c.bytes + 8, 0xFF, 10);  // players traded along and received: none
    const int seasons = clampi(p.age - 20, 0, 16);
    if (p.pos == kPosGoalie) {
      // Career minutes are 16-bit: keep a goalie's earlier seasons short.
      const int goalieSeasons = std::min(seasons, 9);
      const GoalieStatBlock& s = p.season.goalie.season;
      GoalieStatBlock car = s;
      GoalieStatBlock po{};
      for (int k = 0; k < goalieSeasons; ++k) {
        const int games = rng_.range(5, 50);
        const int minutes = games * 59;
        const int ga = minutes * clampi(s.gaa100 + rng_.range(-50, 60), 150, 500) / 6000;
        car.games = static_cast<int16_t>(car.games + games);
        car.minutes = static_cast<int16_t>(std::min(32000, car.minutes + minutes));
        car.goalsAgainst = static_cast<int16_t>(car.goalsAgainst + ga);
        car.shotsAgainst = static_cast<int16_t>(std::min(32000, car.shotsAgainst + ga * 1000 / 100));
        const int w = games * rng_.range(30, 55) / 100;
        const int t = games * rng_.range(5, 15) / 100;
        car.wins = static_cast<int16_t>(car.wins + w);
        car.ties = static_cast<int16_t>(car.ties + t);
        car.losses = static_cast<int16_t>(car.losses + games - w - t);
        car.shutouts = static_cast<int16_t>(car.shutouts + std::min(w, rng_.range(0, 4)));
        if (rng_.chance(450)) {
          const int pg = rng_.range(1, 18);
          po.games = static_cast<int16_t>(po.games + pg);
          po.minutes = static_cast<int16_t>(po.minutes + pg * 60);
          po.goalsAgainst = static_cast<int16_t>(po.goalsAgainst + pg * rng_.range(20, 35) / 10);
          po.shotsAgainst = static_cast<int16_t>(po.shotsAgainst + pg * 28);
          const int pw = pg * rng_.range(30, 70) / 100;
          po.wins = static_cast<int16_t>(po.wins + pw);
          po.losses = static_cast<int16_t>(po.losses + pg - pw);
        }
      }
      auto finish = [](GoalieStatBlock& g) {
        g.gaa100 = static_cast<int16_t>(g.minutes ? g.goalsAgainst * 6000 / g.minutes : 0);
        g.saveRate = static_cast<int16_t>(g.shotsAgainst ? 1000 - g.goalsAgainst * 1000 / g.shotsAgainst : 1000);
        g.points = static_cast<int16_t>(g.goals + g.assists);
      };
      finish(car);
      finish(po);
      c.goalie.career = car;
      c.goalie.careerPlayoffs = po;
      c.goalie.firstGoalDay = 0xFFFF;
      c.goalie.firstAssistDay = 0xFFFF;
      c.goalie.firstShutoutDay = 0xFFFF;
    } else {
      const SkaterStatBlock& s = p.season.skater.season;
      SkaterStatBlock car = s;
      SkaterStatBlock po{};
      const int perGame = s.games ? (s.goals * 1000 / s.games) : 100;
      for (int k = 0; k < seasons; ++k) {
        const int games = rng_.range(30, 82);
        const int goals = games * clampi(perGame + rng_.range(-80, 60), 0, 900) / 1000;
        const int assists = goals * rng_.range(90, 190) / 100 + rng_.range(0, 5);
        const int pp = goals * rng_.range(10, 35) / 100;
        car.games = static_cast<int16_t>(std::min(32000, car.games + games));
        car.goals = static_cast<int16_t>(car.goals + goals);
        car.assists = static_cast<int16_t>(car.assists + assists);
        car.ppGoals = static_cast<int16_t>(car.ppGoals + pp);
        car.shGoals = static_cast<int16_t>(car.shGoals + std::min(goals - pp, rng_.range(0, 1)));
        car.gwGoals = static_cast<int16_t>(car.gwGoals + goals * rng_.range(5, 20) / 100);
        car.shots = static_cast<int16_t>(std::min(32000, car.shots + goals * rng_.range(6, 11) + rng_.range(10, 40)));
        car.pim = static_cast<int16_t>(std::min(32000, car.pim + 2 * rng_.range(3, 50)));
        car.plusMinus = static_cast<int16_t>(car.plusMinus + rng_.range(-10, 12));
        car.stars = static_cast<uint8_t>(std::min(255, car.stars + rng_.range(0, 6)));
        if (rng_.chance(450)) {
          const int pg = rng_.range(4, 22);
          const int pgoals = pg * clampi(perGame, 0, 900) / 1000;
          po.games = static_cast<int16_t>(po.games + pg);
          po.goals = static_cast<int16_t>(po.goals + pgoals);
          po.assists = static_cast<int16_t>(po.assists + pgoals + rng_.range(0, 3));
          po.shots = static_cast<int16_t>(po.shots + pgoals * 8 + rng_.range(2, 15));
          po.pim = static_cast<int16_t>(po.pim + 2 * rng_.range(0, 10));
        }
      }
      car.points = static_cast<int16_t>(car.goals + car.assists);
      po.points = static_cast<int16_t>(po.goals + po.assists);
      c.skater.career = car;
      c.skater.careerPlayoffs = po;
      c.skater.firstGoalDay = 0xFFFF;
    }
  }

  // -------------------------------------------------------------------------
  // All-star teams (27 the first conference, 26 the second) and the two
  // custom teams: copies of club players, 4 centres, 4 left wings, 4 right
  // wings, 6 defencemen and 2 goalies each, all dressed.

  void makeSelectTeams() {
    auto fill = [&](int team, int conf, int skip) {
      Team& t = lg_.teams[team];
      std::vector<int> byPos[6];
      for (int c = 0; c < 26; ++c) {
        if (conf != 0 && conference(c) != conf) continue;
        const Team& club = lg_.teams[c];
        for (int s = 0; s < kRosterSlots; ++s)
          if (club.slot[s] >= 0) byPos[lg_.players[club.slot[s]].pos].push_back(club.slot[s]);
      }
      const int want[6] = {0, 4, 4, 4, 6, 2};
      std::set<int> numbers;
      int skaterSlot = 0;
      int goalieSlot = 25;
      for (int pos = 1; pos <= 5; ++pos) {
        auto& v = byPos[pos];
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) {
          return lg_.players[a].quality > lg_.players[b].quality;
        });
        for (int i = 0; i < want[pos]; ++i) {
          const int pn = v[static_cast<size_t>(skip * want[pos] + i)];
          const int s = pos == kPosGoalie ? goalieSlot++ : skaterSlot++;
          t.slot[s] = pn;
          t.status[s] = 0;
          // The player's club number, unless a team-mate here wears it.
          int n = 0;
          for (const Team& club : lg_.teams)
            for (int k = 0; k < kRosterSlots; ++k)
              if (club.id < 26 && club.slot[k] == pn) n = club.sweater[k];
          while (!numbers.insert(n).second) n = n % 98 + 1;
          t.sweater[s] = n;
        }
      }
      t.word0 = static_cast<uint32_t>(team) | (1u << 16) | (2u << 19);
      buildLines(t);
    };
    fill(27, 8, 0);
    fill(26, 4, 0);
    fill(46, 8, 1);
    fill(47, 4, 1);
  }

  // -------------------------------------------------------------------------
  // Team ratings: the eight categories and the display values, as the
  // game's rating code computes them for the exhibition database.

  void rateTeams() {
    for (int id = 0; id < kRawTeams; ++id) {
      Team& t = lg_.teams[id];
      if (id >= 26) {
        for (int k = 0; k < 6; ++k) t.category[k] = kFixedTeamRatings[id - 26][k];
      } else {
        auto weighted = [&](auto key, auto value, int third) {
          std::vector<std::pair<int, int>> v;
          for (int s = 0; s < 25; ++s) {
            if (t.slot[s] < 0) {
              v.emplace_back(0, 0);
              continue;
            }
            const Player& p = lg_.players[t.slot[s]];
            v.emplace_back(key(p), value(p));
          }
          std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first > b.first; });
          int sum = 0;
          for (int i = 0; i < 25; ++i) sum += v[i].second * (i < 5 ? 3 : (i < 10 ? 2 : third));
          return sum;
        };
        auto pts = [](const Player& p) { return p.pos == kPosGoalie ? 0 : int(p.season.skater.season.points); };
        auto ppg = [](const Player& p) { return p.pos == kPosGoalie ? 0 : int(p.season.skater.season.ppGoals); };
        auto k1 = [](const Player& p) { return getAttr(p.ai, false, 3) + getAttr(p.ai, false, 18) + getAttr(p.ai, false, 5); };
        auto v1 = [&](const Player& p) { return k1(p) + getAttr(p.ai, false, 1); };
        auto k2 = [](const Player& p) {
          return static_cast<int>((p.ai.word[1] >> 9) & 0xF) + getAttr(p.ai, false, 18) + getAttr(p.ai, false, 5);
        };
        t.category[0] = static_cast<int16_t>(weighted(pts, pts, 1));
        t.category[1] = static_cast<int16_t>(weighted(k1, v1, 1));
        t.category[2] = static_cast<int16_t>(weighted(k2, k2, 3));
        std::vector<std::pair<long, const GoalieStatBlock*>> g;
        for (int s = 25; s < 28; ++s)
          if (t.slot[s] >= 0) {
            const GoalieStatBlock& b = lg_.players[t.slot[s]].season.goalie.season;
            g.emplace_back(static_cast<long>(b.games) * (1000 - b.gaa100), &b);
          }
        std::stable_sort(g.begin(), g.end(), [](auto& a, auto& b) { return a.first > b.first; });
        const long g1 = g[0].second->games, a1 = g[0].second->gaa100;
        const long g2 = g[1].second->games, a2 = g[1].second->gaa100;
        const long div = 2 * g1 + g2;
        const long dividend = 2 * g1 * (1000 - a1) + g2 * (1000 - a2);
        t.category[3] = static_cast<int16_t>(div > 0 && dividend > 0 ? dividend / div : 0);
        t.category[4] = static_cast<int16_t>(weighted(ppg, ppg, 1));
        t.category[5] = static_cast<int16_t>((t.category[0] + t.category[1] + t.category[2] + t.category[3] +
                                              t.category[4]) / 5);
      }
      const TeamTotals& tot = lg_.teamStats[id].season;
      t.category[6] = tot.pkRate;
      t.category[7] = tot.ppRate;
    }
    // Display values over teams 0..45; teams 26 and 27 do not move the range.
    const int listed = 46;
    const double weight[5] = {0.22, 0.22, 0.19, 0.22, 0.15};
    int lo[5], hi[5];
    for (int k = 0; k < 5; ++k) {
      lo[k] = 1 << 30;
      hi[k] = -(1 << 30);
      for (int id = 0; id < listed; ++id) {
        if (id == 26 || id == 27) continue;
        lo[k] = std::min<int>(lo[k], lg_.teams[id].category[k]);
        hi[k] = std::max<int>(hi[k], lg_.teams[id].category[k]);
      }
    }
    for (int id = 0; id <= 25; ++id) {
      int overall = 0;
      for (int k = 0; k < 5; ++k) {
        const int range = hi[k] - lo[k] ? hi[k] - lo[k] : 1;
        const int n = ((lg_.teams[id].category[k] - lo[k]) * 1000 + range / 2) / range;
        overall += static_cast<int>(weight[k] * n);
      }
      lg_.teams[id].category[5] = static_cast<int16_t>(overall);
    }
    for (int k = 0; k < 6; ++k) {
      int mn = 1 << 30, mx = -(1 << 30);
      for (int id = 0; id < listed; ++id) {
        if (id == 26 || id == 27) continue;
        mn = std::min<int>(mn, lg_.teams[id].category[k]);
        mx = std::max<int>(mx, lg_.teams[id].category[k]);
      }
      const int range = mx - mn ? mx - mn : 1;
      for (int id = 0; id < listed; ++id)
        lg_.teams[id].display[k] =
            static_cast<uint8_t>(((lg_.teams[id].category[k] - mn) * 36 + range / 2) / range + 10);
    }
    for (int k = 6; k < 8; ++k) {
      std::vector<int> order(listed);
      for (int i = 0; i < listed; ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lg_.teams[a].category[k] > lg_.teams[b].category[k];
      });
      for (int i = 0; i < listed; ++i) {
        const bool same = i > 0 && lg_.teams[order[i]].category[k] == lg_.teams[order[i - 1]].category[k];
        lg_.teams[order[i]].display[k] = same ? lg_.teams[order[i - 1]].display[k] : static_cast<uint8_t>(i);
      }
    }
  }

  const std::vector<TeamSource>& src_;
  const NameSource& names_;
  Rng rng_;
  League lg_;
  std::set<std::string> usedNames_;
};

// ---------------------------------------------------------------------------
// File images.

template <typename T>
void append(std::vector<uint8_t>& v, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  v.insert(v.end(), p, p + sizeof(T));
}

uint32_t addString(std::vector<uint8_t>& area, uint32_t base, const std::string& s) {
  const uint32_t off = base + static_cast<uint32_t>(area.size());
  area.insert(area.end(), s.begin(), s.end());
  area.push_back(0);
  return off;
}

std::vector<uint8_t> staticImage(const League& lg, const std::vector<TeamSource>& src) {
  std::vector<ChunkImage> chunks;
  {
    // Raw teams: the fixed parts, then the strings, short codes first so
    // that their offset is the lowest of each record.
    const uint32_t base = kRawTeams * sizeof(RawTeamDisk);
    std::vector<uint8_t> area;
    std::vector<RawTeamDisk> recs(kRawTeams);
    for (int t = 0; t < kRawTeams; ++t) recs[t].codeOffset = addString(area, base, src[t].code);
    for (int t = 0; t < kRawTeams; ++t) {
      RawTeamDisk& r = recs[t];
      r.value1 = static_cast<uint16_t>(t);
      r.value2 = static_cast<uint16_t>(t < 26 ? 0 : (t < 28 ? 1 : (t < 46 ? 2 : 3)));
      r.nameOffset = addString(area, base, src[t].name);
      r.textNameOffset = addString(area, base, src[t].textName);
      if (!src[t].location.empty()) {
        r.arenaOffset = addString(area, base, src[t].arena);
        r.locationOffset = addString(area, base, src[t].location);
      }
    }
    ChunkImage c{kChunkRawTeams, kRawTeams, 24, {}};
    for (const RawTeamDisk& r : recs) append(c.bytes, r);
    c.bytes.insert(c.bytes.end(), area.begin(), area.end());
    chunks.push_back(std::move(c));
  }
  {
    const uint32_t base = kStaticPlayers * sizeof(RawPlayerDisk);
    std::vector<uint8_t> area;
    ChunkImage c{kChunkRawPlayers, kStaticPlayers, 16, {}};
    std::vector<RawPlayerDisk> recs(kStaticPlayers);
    for (int n = 0; n < kStaticPlayers; ++n) {
      const Player& p = lg.players[n];
      RawPlayerDisk& r = recs[n];
      r.word0 = static_cast<uint32_t>(n) | (static_cast<uint32_t>(n) << 12) | (p.leftHand ? 1u << 24 : 0u);
      r.word1 = static_cast<uint32_t>(p.pos) | (static_cast<uint32_t>(n % 1500) << 3);
      r.firstNameOffset = addString(area, base, p.first);
      r.lastNameOffset = addString(area, base, p.last);
    }
    for (const RawPlayerDisk& r : recs) append(c.bytes, r);
    c.bytes.insert(c.bytes.end(), area.begin(), area.end());
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkAIRecs, kStaticPlayers, 12, {}};
    for (const Player& p : lg.players) append(c.bytes, p.ai);
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkPlayerRecs, kStaticPlayers, 44, {}};
    for (const Player& p : lg.players) {
      PlayerRecord r{};
      std::strncpy(r.homeTown, p.town.c_str(), sizeof(r.homeTown) - 1);
      r.birthDay = static_cast<int16_t>(p.birth);
      r.draftWord = p.draft;
      append(c.bytes, r);
    }
    chunks.push_back(std::move(c));
  }
  return buildFileImage(0, "ZEBOR static data", chunks);
}

TeamRecord teamRecord(const Team& t) {
  TeamRecord r{};
  r.word0 = t.word0;
  std::copy(t.lines.begin(), t.lines.end(), r.lines);
  std::copy(t.display.begin(), t.display.end(), r.ratingDisplay);
  std::copy(t.category.begin(), t.category.end(), r.ratingCategory);
  for (int s = 0; s < kRosterSlots; ++s) {
    if (t.slot[s] < 0) continue;
    r.roster[s] = makeRosterWord(static_cast<uint32_t>(t.slot[s]), 0, static_cast<uint32_t>(t.status[s]), 0,
                                 static_cast<uint32_t>(t.sweater[s]));
  }
  return r;
}

std::vector<uint8_t> exhibitionImage(const League& lg) {
  std::vector<ChunkImage> chunks;
  {
    // Created players: empty slots with their fixed name offsets.
    CreatedRawChunk created{};
    for (uint32_t i = 0; i < static_cast<uint32_t>(kCreatedPlayers); ++i) {
      created.record[i].word0 = static_cast<uint32_t>(kStaticPlayers) + i;
      created.record[i].firstNameOffset = createdFirstNameOffset(i);
      created.record[i].lastNameOffset = createdLastNameOffset(i);
    }
    ChunkImage c{kChunkCreatedRaw, kCreatedPlayers, 16, {}};
    append(c.bytes, created);
    chunks.push_back(std::move(c));
    chunks.push_back({kChunkCreatedAI, kCreatedPlayers, 12, std::vector<uint8_t>(kCreatedPlayers * 12, 0)});
    ChunkImage pr{kChunkCreatedPlayerRecs, kCreatedPlayers, 44, {}};
    for (int i = 0; i < kCreatedPlayers; ++i) {
      PlayerRecord r{};
      r.birthDay = -1;
      r.draftWord = 0xFFFF;
      append(pr.bytes, r);
    }
    chunks.push_back(std::move(pr));
  }
  {
    ChunkImage c{kChunkTeamRecords, kTeamRecords, 196, {}};
    for (int t = 0; t < kRawTeams; ++t) {
      TeamRecord r = teamRecord(lg.teams[t]);
      // Position codes come from the players.
      for (int s = 0; s < kRosterSlots; ++s)
        if (lg.teams[t].slot[s] >= 0)
          r.roster[s] |= static_cast<uint32_t>(lg.players[lg.teams[t].slot[s]].pos) << 13;
      append(c.bytes, r);
    }
    for (int p = 0; p < 2; ++p) {
      PoolRecord pool{};
      for (size_t i = 0; i < lg.pool[p].size(); ++i) {
        const Player& pl = lg.players[lg.pool[p][i]];
        pool.entry[i] = makeRosterWord(static_cast<uint32_t>(pl.number), static_cast<uint32_t>(pl.pos), 0, 1,
                                       static_cast<uint32_t>(i + 1));
      }
      append(c.bytes, pool);
    }
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkSeasonStats, kPlayerNumbers, 68, {}};
    for (const Player& p : lg.players) append(c.bytes, p.season);
    c.bytes.resize(static_cast<size_t>(kPlayerNumbers) * 68, 0);
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkCareerStats, kPlayerNumbers, 344, {}};
    for (const Player& p : lg.players) append(c.bytes, p.career);
    for (int i = kStaticPlayers; i < kPlayerNumbers; ++i) {
      CareerStats empty{};
      empty.bytes[kCareerTeamLeft] = 255;
      empty.bytes[kCareerTeamLeft + 1] = 255;
      std::memset(empty.bytes + 8, 0xFF, 10);
      empty.skater.firstGoalDay = 0xFFFF;
      append(c.bytes, empty);
    }
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkTeamStats, kTeamStatRecords, 558, {}};
    for (const TeamStats& t : lg.teamStats) append(c.bytes, t);
    chunks.push_back(std::move(c));
  }
  {
    ExhibSettings e{};
    // Penalties at level 3, offside, two-line pass, icing, line changes for
    // both sides, injuries, fights, 10-minute periods, skill level 1.
    e.rules = 3u | 0x40u | 0x80u | 0x100u | 0x200u | 0x400u | 0x800u | 0x8000u | (1u << 16) | (1u << 25);
    e.homeTeam = 0;
    e.awayTeam = 1;
    ChunkImage c{kChunkExhibSettings, 1, 46, {}};
    append(c.bytes, e);
    chunks.push_back(std::move(c));
  }
  {
    ChunkImage c{kChunkSeasonSchedule, kSeasonSchedule, 8, {}};
    for (const SchedGame& g : lg.schedule) append(c.bytes, g);
    chunks.push_back(std::move(c));
  }
  return buildFileImage(1, "ZEBOR exhibition", chunks);
}

// Replaces path atomically, so that a league file is never seen half written
// (tests and installers write into a game directory the game may read).
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (!plat::replace_file(path.string(), bytes)) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool buildLeagueImages(const std::string& contentDir, LeagueImages* out, std::string* error) {
  std::string err;
  if (!error) error = &err;
  std::vector<TeamSource> teams;
  NameSource names;
  const std::filesystem::path dir(contentDir);
  if (!readTeams((dir / "league" / "teams.txt").string(), &teams, error) ||
      !readNames((dir / "league" / "names.txt").string(), &names, error))
    return false;
  Generator gen(teams, names);
  const League league = gen.build();
  if (league.schedule.size() != static_cast<size_t>(kSeasonSchedule)) {
    *error = "master schedule has the wrong size";
    return false;
  }
  out->staticFile = staticImage(league, teams);
  out->exhibitionFile = exhibitionImage(league);
  return true;
}

bool writeLeagueDatabases(const std::string& contentDir, const std::string& gameDir, const std::string& cdDir,
                          std::string* error) {
  std::string err;
  if (!error) error = &err;
  LeagueImages images;
  if (!buildLeagueImages(contentDir, &images, error)) return false;
  for (const std::string& base : {gameDir, cdDir}) {
    const std::filesystem::path db = std::filesystem::path(base) / "DB";
    if (!writeBytes(db / "ZEBOR000.DBF", images.staticFile, error) ||
        !writeBytes(db / "ZEBOR001.DBF", images.exhibitionFile, error))
      return false;
  }
  return true;
}

bool write_league(const MkContext& ctx) {
  std::string error;
  if (!writeLeagueDatabases(mk_content_dir().string(), ctx.game.string(), ctx.cd.string(), &error)) {
    std::fprintf(stderr, "zebor-mkdata: league: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
