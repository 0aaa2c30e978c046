#include "mkdata/league_generator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>

#include "mkdata/league_histories.h"
#include "mkdata/league_statistics.h"
#include "shell/attributes.h"
#include "shell/dbdate.h"
#include "shell/leaguestats.h"

namespace mkdata {

namespace {

using namespace db;

constexpr uint64_t kSeed = 0x5A45424F52444231ull;  // fixed: the data set is reproducible

constexpr int kFirstUnattached = 1174;  // 700 club, 18 x 24 national, 2 x 21 pool players first
constexpr int kUnattachedGoalies = 3;

// Club players take the numbers 0..699 and national-team players start at
// 700: the league code tells them apart by number (a season injures players
// up to 699, a group league from 699 on). 26 clubs of 27 players would reach
// 701, so the last two clubs carry two goalies instead of three.
constexpr int kLastClubPlayer = 699;
constexpr int clubGoalies(int club) { return club >= kClubs - 2 ? 2 : 3; }
constexpr int clubPlayers() {
  int n = 0;
  for (int c = 0; c < kClubs; ++c) n += 24 + clubGoalies(c);
  return n;
}
static_assert(clubPlayers() == kLastClubPlayer + 1);

// Player attributes through the game's own accessor table, so that the
// writer and the game agree on where each attribute lives.
void setAttr(AIRec& r, bool goalie, int a, int v) {
  (goalie ? AttrAccessors.goalieSet : AttrAccessors.skaterSet)[a](&r, v);
}
int getAttr(const AIRec& r, bool goalie, int a) {
  return (goalie ? AttrAccessors.goalieGet : AttrAccessors.skaterGet)[a](&r);
}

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

// The generator's working state: the league being built, the one random
// stream every draw comes from, and the names given so far.
struct LeagueGen {
  explicit LeagueGen(const NameSource& n) : names(n) {}
  const NameSource& names;
  LeagueRng rng{kSeed};
  League lg;
  std::set<std::string> usedNames;
};

// ---------------------------------------------------------------------------
// Players.

// Where a joined word is drawn, its end is drawn before its start.

const std::string& drawWord(LeagueGen& g, const std::vector<std::string>& list) {
  return list[g.rng.next() % list.size()];
}

// A first name and a surname no other player has; returns the surname.
std::string uniqueName(LeagueGen& g, std::string* first) {
  for (;;) {
    *first = drawWord(g, g.names.first);
    const std::string& end = drawWord(g, g.names.lastEnd);
    const std::string last = drawWord(g, g.names.lastStart) + end;
    if (last.size() > 15 || first->size() > 15) continue;
    if (g.usedNames.insert(*first + " " + last).second) return last;
  }
}

// "Town, Region", the town's first letter capital.
std::string homeTown(LeagueGen& g) {
  const std::string& end = drawWord(g, g.names.townEnd);
  std::string town = drawWord(g, g.names.townStart) + end;
  town[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(town[0])));
  return town + ", " + drawWord(g, g.names.region);
}

// Age 19..37: older players are a little more likely among the better ones.
int drawAge(LeagueGen& g, const Player& p) {
  const int age = g.rng.range(19, 34);
  const int older = p.quality > 9 ? g.rng.range(0, 3) : 0;
  return std::clamp(age + older, 19, 37);
}

// A birthday in the given year; the day is drawn before the month.
uint16_t drawBirthday(LeagueGen& g, int year) {
  const int day = g.rng.range(1, 28);
  const int month = g.rng.range(1, 12);
  return DB_makeDate(year, month, day);
}

// The draft word: year - 1900 and the pick; most players were drafted at 18
// or 19, the better ones earlier in the draft.
uint16_t draftWord(LeagueGen& g, const Player& p, int birthYear) {
  if (g.rng.chance(800)) {
    const int draftYear = birthYear + 18 + g.rng.range(0, 1);
    const int pick = std::clamp(g.rng.range(1, 280) - p.quality * 10, 1, 280);
    return static_cast<uint16_t>((draftYear - 1900) | (pick << 7));
  }
  return static_cast<uint16_t>(127 | (511 << 7));  // undrafted
}

// Attributes 1..18 follow the player's quality, shaped by his position;
// attribute 0 is the overall rating.
void makeAttributes(LeagueGen& g, Player& p) {
  const bool goalie = p.pos == kPosGoalie;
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
    int v = p.quality + bias + g.rng.range(-2, 2);
    if (!goalie && (a == 12 || a == 13)) v = g.rng.range(1, 9);  // penalty tendencies
    setAttr(p.ai, goalie, a, std::clamp(v, 0, 15));
  }
  setAttr(p.ai, goalie, 0, std::clamp(p.quality + g.rng.range(-1, 1), 0, 15));
}

// Word 1, bits 0-15: height (inches - 54), weight (pounds - 100), hand, and
// a four-value field of skaters.
void makeBuild(LeagueGen& g, Player& p) {
  const bool goalie = p.pos == kPosGoalie;
  const int height = std::clamp(g.rng.range(69, 76) + (p.pos == kPosDefence ? 1 : 0), 66, 80);
  const int weight = 5 * std::clamp((g.rng.range(175, 225) + (p.pos == kPosDefence ? 10 : 0)) / 5, 30, 70);
  uint32_t low = static_cast<uint32_t>(height - 54) | (static_cast<uint32_t>(weight - 100) << 5) |
                 (p.leftHand ? 1u << 13 : 0u) | (goalie ? 0u : static_cast<uint32_t>(g.rng.range(0, 3)) << 14);
  p.ai.word[1] = (p.ai.word[1] & 0xFFFF0000u) | low;
}

int makePlayer(LeagueGen& g, int number, int pos, int quality, int club) {
  Player& p = g.lg.players[number];
  p.number = number;
  p.pos = pos;
  p.quality = std::clamp(quality, 1, 15);
  p.club = club;
  p.last = uniqueName(g, &p.first);
  p.town = homeTown(g);
  p.age = drawAge(g, p);
  const int year = 1997 - p.age;
  p.birth = drawBirthday(g, year);
  p.draft = draftWord(g, p, year);
  p.leftHand = g.rng.chance(600);
  p.ai = AIRec{};
  makeAttributes(g, p);
  makeBuild(g, p);
  return number;
}

// ---------------------------------------------------------------------------
// Rosters.

// A sweater number no team-mate wears: goalies' customary numbers first,
// skaters any of 2..98 but those.
int drawSweater(LeagueGen& g, std::set<int>& numbers, bool goalie) {
  static constexpr int kGoalieNumbers[] = {1, 30, 31, 35, 29, 33, 34, 37, 39, 40};
  if (goalie)
    for (int n : kGoalieNumbers)
      if (numbers.insert(n).second) return n;
  for (;;) {
    const int n = g.rng.range(2, 98);
    if (n != 30 && n != 31 && n != 35 && numbers.insert(n).second) return n;
  }
}

// The team word: the team number, four 0..3 style fields from bit 8 up and
// two 1..4 fields at bits 16 and 19, drawn in that order.
// The coach's strategy word from bit 8: offence and defence strategies 0-3,
// power play and penalty kill 0-2 (the values the formations know), then
// the checking and shooting levels 1-5. One draw each, in that order.
uint32_t teamWord0(LeagueGen& g, int team) {
  uint32_t word = static_cast<uint32_t>(team);
  for (int shift = 8; shift <= 14; shift += 2) word |= static_cast<uint32_t>(g.rng.range(0, shift < 12 ? 3 : 2)) << shift;
  for (int shift = 16; shift <= 19; shift += 3) word |= static_cast<uint32_t>(g.rng.range(1, 5)) << shift;
  return word;
}

// Makes a team's players, numbered from next: counts of centres, left
// wings, right wings and defencemen, then goalies. Each group is stored best
// first; 4 forwards of each position, 6 defencemen and 2 goalies are
// dressed, the rest scratched. Returns the next free player number.
int makeRoster(LeagueGen& g, int team, int next, int base, std::array<int, 4> counts, int goalies) {
  Team& t = g.lg.teams[team];
  int slot = 0;
  std::set<int> numbers;
  for (int group = 0; group < 4; ++group) {
    std::vector<int> q;
    for (int i = 0; i < counts[group]; ++i) q.push_back(std::clamp(base + 3 - i + g.rng.range(-1, 1), 2, 15));
    std::sort(q.rbegin(), q.rend());
    for (int i = 0; i < counts[group]; ++i) {
      const int pos = group == 3 ? 4 : group + 1;  // centre, left wing, right wing, defence
      t.slot[slot] = makePlayer(g, next++, pos, q[i], team);
      t.sweater[slot] = drawSweater(g, numbers, false);
      const int dressedInGroup = group == 3 ? 6 : 4;
      t.status[slot] = i < dressedInGroup ? 0 : 4;
      ++slot;
    }
  }
  for (int i = 0; i < goalies; ++i) {
    const int s = kSkaterSlots + i;
    t.slot[s] = makePlayer(g, next++, kPosGoalie, std::clamp(base + 3 - 2 * i + g.rng.range(-1, 0), 2, 15), team);
    t.sweater[s] = drawSweater(g, numbers, true);
    t.status[s] = i < 2 ? 0 : 4;
  }
  t.word0 = teamWord0(g, team);
  return next;
}

// Every player: the clubs' and national teams' rosters, the two free-agent
// pools, and the players of no team.
void makePlayers(LeagueGen& g) {
  League& lg = g.lg;
  lg.players.resize(kStaticPlayers);
  lg.teams.resize(kRawTeams);
  for (int t = 0; t < kRawTeams; ++t) lg.teams[t].id = t;
  int next = 0;
  // Clubs: 5 centres, 5 left wings, 5 right wings, 9 defencemen, 3 goalies
  // (2 in the last two clubs).
  for (int c = 0; c < kClubs; ++c) next = makeRoster(g, c, next, 7 + g.rng.range(-1, 1), {5, 5, 5, 9}, clubGoalies(c));
  // National teams: 5, 5, 4, 7 skaters and 3 goalies.
  for (int t = kFirstNational; t < kNationalEnd; ++t) next = makeRoster(g, t, next, nationalBase(t), {5, 5, 4, 7}, 3);
  // Free agents, 21 in each pool.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 21; ++i) {
      const int pos = i % 7 == 6 ? int(kPosGoalie) : (i % 7 < 4 ? 1 + i % 3 : int(kPosDefence));
      lg.pool[p].push_back(makePlayer(g, next++, pos, g.rng.range(3, 8), -1));
    }
  // The last players belong to no team, drawn goalies first (they are
  // stored with the goalies last by storeUnattachedGoaliesLast).
  while (next < kStaticPlayers) {
    const int i = next - kFirstUnattached;
    const int pos = i < kUnattachedGoalies ? int(kPosGoalie) : 1 + (i % 4);
    makePlayer(g, next++, pos, g.rng.range(10, 13), -1);
  }
}

// ---------------------------------------------------------------------------
// Line tables.

// Stable sort of roster slots, best player first.
void sortByQuality(const League& lg, const Team& t, std::vector<int>& slots) {
  std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) {
    return lg.players[t.slot[a]].quality > lg.players[t.slot[b]].quality;
  });
}

// Line table of a team with 4 centres, 4 left wings, 4 right wings,
// 6 defencemen and 2 goalies dressed: lines and units from the best down.
void buildLines(const League& lg, Team& t) {
  std::vector<int> c, lw, rw, d, g;
  for (int s = 0; s < kRosterSlots; ++s) {
    if (t.slot[s] < 0 || t.status[s] != 0) continue;
    switch (lg.players[t.slot[s]].pos) {
      case kPosCentre: c.push_back(s); break;
      case kPosLeftWing: lw.push_back(s); break;
      case kPosRightWing: rw.push_back(s); break;
      case kPosDefence: d.push_back(s); break;
      default: g.push_back(s); break;
    }
  }
  for (std::vector<int>* v : {&c, &lw, &rw, &d, &g}) sortByQuality(lg, t, *v);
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

// ---------------------------------------------------------------------------
// Master schedule: 82 rounds of 13 games (every club in each round): three
// full round robins and seven further rounds; one round a day from
// 3 October 1997 to 19 April 1998, the all-star day left free. The first
// round holds the opening game of clubs 0 and 24 abroad.

using Round = std::vector<std::pair<int, int>>;

// The rounds by the circle method (club 25 fixed, the others rotating),
// each pairing's order alternating from round to round.
std::vector<Round> roundRobins() {
  std::vector<Round> rounds;
  for (int rep = 0; rep < 4; ++rep) {
    for (int r = 0; r < 25; ++r) {
      if (rep == 3 && r >= 7) break;
      Round games;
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
  return rounds;
}

// The opening round: the one in which clubs 0 and 24 meet, their game first.
void openWithClubs0And24(std::vector<Round>& rounds) {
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
}

// Home ice: the club with fewer home games so far, else the one that was
// away when the two last met; club 0 opens at home.
void assignHomeIce(std::vector<Round>& rounds) {
  int homeGames[kClubs] = {};
  int lastHome[kClubs][kClubs];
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
}

void makeSchedule(League& lg) {
  std::vector<Round> rounds = roundRobins();
  openWithClubs0And24(rounds);
  assignHomeIce(rounds);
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
      lg.schedule.push_back(s);
    }
  }
}
// ---------------------------------------------------------------------------
// All-star teams (27 the first conference, 26 the second) and the two
// custom teams: copies of club players, 4 centres, 4 left wings, 4 right
// wings, 6 defencemen and 2 goalies each, all dressed.

// The sweater number a player wears for his club (0 when on none).
int clubSweater(const League& lg, int player) {
  int n = 0;
  for (const Team& club : lg.teams)
    for (int k = 0; k < kRosterSlots; ++k)
      if (club.id < kClubs && club.slot[k] == player) n = club.sweater[k];
  return n;
}

// Fills a select team from the clubs of a conference (0: all), each
// position's best players after skipping 'skip' teams' worth of them.
void fillSelectTeam(League& lg, int team, int conf, int skip) {
  Team& t = lg.teams[team];
  std::vector<int> byPos[6];
  for (int c = 0; c < kClubs; ++c) {
    if (conf != 0 && conference(c) != conf) continue;
    const Team& club = lg.teams[c];
    for (int s = 0; s < kRosterSlots; ++s)
      if (club.slot[s] >= 0) byPos[lg.players[club.slot[s]].pos].push_back(club.slot[s]);
  }
  const int want[6] = {0, 4, 4, 4, 6, 2};
  std::set<int> numbers;
  int skaterSlot = 0;
  int goalieSlot = kSkaterSlots;
  for (int pos = 1; pos <= 5; ++pos) {
    auto& v = byPos[pos];
    std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return lg.players[a].quality > lg.players[b].quality; });
    for (int i = 0; i < want[pos]; ++i) {
      const int pn = v[static_cast<size_t>(skip * want[pos] + i)];
      const int s = pos == kPosGoalie ? goalieSlot++ : skaterSlot++;
      t.slot[s] = pn;
      t.status[s] = 0;
      // The player's club number, unless a team-mate here wears it.
      int n = clubSweater(lg, pn);
      while (!numbers.insert(n).second) n = n % 98 + 1;
      t.sweater[s] = n;
    }
  }
  t.word0 = static_cast<uint32_t>(team) | (1u << 16) | (2u << 19);
  buildLines(lg, t);
}

void makeSelectTeams(League& lg) {
  fillSelectTeam(lg, 27, 8, 0);
  fillSelectTeam(lg, 26, 4, 0);
  fillSelectTeam(lg, 46, 8, 1);
  fillSelectTeam(lg, 47, 4, 1);
}

// ---------------------------------------------------------------------------
// Team ratings: the eight categories and the display values, as the
// game's rating code computes them for the exhibition database.

// The 25 skater slots sorted by key, largest first, their values weighed 3
// for places 1-5, 2 for places 6-10 and 'third' for the rest.
template <typename Key, typename Value>
int weightedSkaterSum(const League& lg, const Team& t, Key key, Value value, int third) {
  std::vector<std::pair<int, int>> v;
  for (int s = 0; s < kSkaterSlots; ++s) {
    if (t.slot[s] < 0) {
      v.emplace_back(0, 0);
      continue;
    }
    const Player& p = lg.players[t.slot[s]];
    v.emplace_back(key(p), value(p));
  }
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first > b.first; });
  int sum = 0;
  for (int i = 0; i < kSkaterSlots; ++i) sum += v[i].second * (i < 5 ? 3 : (i < 10 ? 2 : third));
  return sum;
}

// Goaltending: the goals-against averages of the two goalies with the most
// games (weighed by games, the first twice).
int16_t goaltendingRating(const League& lg, const Team& t) {
  std::vector<std::pair<long, const GoalieStatBlock*>> g;
  for (int s = kSkaterSlots; s < kRosterSlots; ++s)
    if (t.slot[s] >= 0) {
      const GoalieStatBlock& b = lg.players[t.slot[s]].season.goalie.season;
      g.emplace_back(static_cast<long>(b.games) * (1000 - b.gaa100), &b);
    }
  std::stable_sort(g.begin(), g.end(), [](auto& a, auto& b) { return a.first > b.first; });
  const long g1 = g[0].second->games, a1 = g[0].second->gaa100;
  const long g2 = g[1].second->games, a2 = g[1].second->gaa100;
  const long div = 2 * g1 + g2;
  const long dividend = 2 * g1 * (1000 - a1) + g2 * (1000 - a2);
  return static_cast<int16_t>(div > 0 && dividend > 0 ? dividend / div : 0);
}

// Categories 0..5 of a team rated from its roster.
void rateFromRoster(const League& lg, Team& t) {
  auto pts = [](const Player& p) { return p.pos == kPosGoalie ? 0 : int(p.season.skater.season.points); };
  auto ppg = [](const Player& p) { return p.pos == kPosGoalie ? 0 : int(p.season.skater.season.ppGoals); };
  auto k1 = [](const Player& p) {
    return getAttr(p.ai, false, 3) + getAttr(p.ai, false, 18) + getAttr(p.ai, false, 5);
  };
  auto v1 = [&](const Player& p) { return k1(p) + getAttr(p.ai, false, 1); };
  auto k2 = [](const Player& p) {
    return static_cast<int>((p.ai.word[1] >> 9) & 0xF) + getAttr(p.ai, false, 18) + getAttr(p.ai, false, 5);
  };
  t.category[0] = static_cast<int16_t>(weightedSkaterSum(lg, t, pts, pts, 1));
  t.category[1] = static_cast<int16_t>(weightedSkaterSum(lg, t, k1, v1, 1));
  t.category[2] = static_cast<int16_t>(weightedSkaterSum(lg, t, k2, k2, 3));
  t.category[3] = goaltendingRating(lg, t);
  t.category[4] = static_cast<int16_t>(weightedSkaterSum(lg, t, ppg, ppg, 1));
  t.category[5] =
      static_cast<int16_t>((t.category[0] + t.category[1] + t.category[2] + t.category[3] + t.category[4]) / 5);
}

// Display values and overall ratings are ranked over teams 0..45; teams 26
// and 27 get display values but do not move the range.
constexpr int kListedTeams = 46;
bool movesRange(int team) { return team != 26 && team != 27; }

// The overall rating of the clubs: their categories 0..4 placed in the
// range of the listed teams and weighed.
void rateOverall(League& lg) {
  const double weight[5] = {0.22, 0.22, 0.19, 0.22, 0.15};
  int lo[5], hi[5];
  for (int k = 0; k < 5; ++k) {
    lo[k] = 1 << 30;
    hi[k] = -(1 << 30);
    for (int id = 0; id < kListedTeams; ++id) {
      if (!movesRange(id)) continue;
      lo[k] = std::min<int>(lo[k], lg.teams[id].category[k]);
      hi[k] = std::max<int>(hi[k], lg.teams[id].category[k]);
    }
  }
  for (int id = 0; id < kClubs; ++id) {
    int overall = 0;
    for (int k = 0; k < 5; ++k) {
      const int range = hi[k] - lo[k] ? hi[k] - lo[k] : 1;
      const int n = ((lg.teams[id].category[k] - lo[k]) * 1000 + range / 2) / range;
      overall += static_cast<int>(weight[k] * n);
    }
    lg.teams[id].category[5] = static_cast<int16_t>(overall);
  }
}

// Display values of categories 0..5: 10..46 across the listed teams' range.
void scaleDisplays(League& lg) {
  for (int k = 0; k < 6; ++k) {
    int mn = 1 << 30, mx = -(1 << 30);
    for (int id = 0; id < kListedTeams; ++id) {
      if (!movesRange(id)) continue;
      mn = std::min<int>(mn, lg.teams[id].category[k]);
      mx = std::max<int>(mx, lg.teams[id].category[k]);
    }
    const int range = mx - mn ? mx - mn : 1;
    for (int id = 0; id < kListedTeams; ++id)
      lg.teams[id].display[k] = static_cast<uint8_t>(((lg.teams[id].category[k] - mn) * 36 + range / 2) / range + 10);
  }
}

// Display values of the special-teams rates (categories 6 and 7): the
// team's rank, best first, equal rates sharing a rank.
void rankDisplays(League& lg) {
  for (int k = 6; k < 8; ++k) {
    std::vector<int> order(kListedTeams);
    for (int i = 0; i < kListedTeams; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lg.teams[a].category[k] > lg.teams[b].category[k]; });
    for (int i = 0; i < kListedTeams; ++i) {
      const bool same = i > 0 && lg.teams[order[i]].category[k] == lg.teams[order[i - 1]].category[k];
      lg.teams[order[i]].display[k] = same ? lg.teams[order[i - 1]].display[k] : static_cast<uint8_t>(i);
    }
  }
}

void rateTeams(League& lg) {
  for (int id = 0; id < kRawTeams; ++id) {
    Team& t = lg.teams[id];
    if (id >= kClubs) {
      for (int k = 0; k < 6; ++k) t.category[k] = kFixedTeamRatings[id - kClubs][k];
    } else {
      rateFromRoster(lg, t);
    }
    const TeamTotals& tot = lg.teamStats[id].season;
    t.category[6] = tot.pkRate;
    t.category[7] = tot.ppRate;
  }
  rateOverall(lg);
  scaleDisplays(lg);
  rankDisplays(lg);
}

// The last 28 players (1176-1203) are the hidden team's fixed list, which
// wants 25 skaters and 3 goalies with the goalies in its last three places,
// so that each player's roster slot is his place in the list. The players of
// no team are drawn goalies first; they are stored rotated (skaters from
// 1174, goalies at 1201-1203) once everything is drawn, so that no draw of
// the data set changes its order. They are on no roster or pool, so only
// their numbers move.
void storeUnattachedGoaliesLast(League& lg) {
  static_assert(kStaticPlayers - kFirstUnattached == 30);
  const auto first = lg.players.begin() + kFirstUnattached;
  std::rotate(first, first + kUnattachedGoalies, lg.players.end());
  for (int n = kFirstUnattached; n < kStaticPlayers; ++n) lg.players[static_cast<size_t>(n)].number = n;
}

}  // namespace

League generateLeague(const LeagueSources& sources) {
  LeagueGen g(sources.names);
  makePlayers(g);
  for (int c = 0; c < kClubs; ++c) buildLines(g.lg, g.lg.teams[c]);
  for (int t = kFirstNational; t < kNationalEnd; ++t) buildLines(g.lg, g.lg.teams[t]);
  makeSchedule(g.lg);
  playLastSeason(g.lg, g.rng);
  playSeasonsElsewhere(g.lg, g.rng);
  makeCareers(g.lg, g.rng);
  makeHistories(g.lg);
  makeSelectTeams(g.lg);
  rateTeams(g.lg);
  storeUnattachedGoaliesLast(g.lg);
  return std::move(g.lg);
}

}  // namespace mkdata
