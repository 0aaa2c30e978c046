/*
 * Decides a game by random draws instead of play. SIMPlayGame has prepareSide turn ratings and
 * last-season lines into weights for both sides, draws the two scores and penalty totals, and
 * spreads them over the skaters, so players' goals follow from the score. The generator,
 * last-season table and work area form one file-wide state that the weights point into, so one
 * game runs at a time. All draws share that generator, so adding or moving one changes what
 * follows for the same seed. Many counters are added to rather than set, so a block needs cleared
 * statistics on entry.
 */
#include "league/simulator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "match/gamestats.h"
#include "shell/dbfile.h"

using namespace db;

namespace {

constexpr int kSkaters = 18;
constexpr int kGoalieSlot = 18;
constexpr int kWorkRecords = 40;
constexpr int kSeasonGames = 82;
constexpr int kFieldMax = 2000;  // last-season fields are clamped to 0..2000

// Line-table entries of the game block's units.
constexpr int kFourthLine = 9;       // 3 entries
// Pair j sits at entry 12 + 2 * j and the one after it, so pair 2 is entries 16 and 17.
constexpr int kPairs = 12;           // 3 pairs of 2
constexpr int kPowerPlay = 18;       // 2 units of 5
constexpr int kPenaltyKill = 38;     // 2 units of 4
constexpr int kStartingGoalie = 52;
constexpr int kBackupGoalie = 53;

struct SimState {
  SIMRandom rng;
  // Set even when the read in SIMPrepare fails, so a failed read is not repeated until SIMRelease.
  bool prepared = false;
  // Indexed by player number; copyLastSeason treats an index past the end as a player without a
  // record.
  std::vector<SeasonStats> lastSeason;  // the exhibition file's chunk 8
  std::array<SeasonStats, kWorkRecords> work{};
};
SimState g_sim;

// The upper bound fits 16 bits, so the cast loses nothing: -5 becomes 0 and 30000 becomes 2000.
int16_t clampField(int v) { return static_cast<int16_t>(std::clamp(v, 0, kFieldMax)); }

void clampBlock(SkaterStatBlock& b) {
  for (int16_t* f : {&b.games, &b.goals, &b.assists, &b.points, &b.ppGoals, &b.shGoals,
                     &b.gwGoals, &b.gtGoals, &b.shots, &b.pim})
    *f = clampField(*f);
}

int rating(const AIRec& ai, int k) { return static_cast<int>(aiRating(ai, k)); }

// Bits 16 and 17 of the rules choose how far totals are cut: code 0 divides by 3, code 1 by 2,
// codes 2 and 3 leave them whole. Goals, penalty minutes and the skaters' shot dice are all
// divided by the result.
int periodDivisor(uint32_t rules) {
  const uint32_t code = (rules >> 16) & 3u;
  return code == 0 ? 3 : code == 1 ? 2 : 1;
}

// A scale in fifths: 5 keeps all penalty minutes and 0 removes them, along with power-play and
// short-handed goals. The cap at 5 also keeps the divisor 6 - frequency in finishGoalie at 1 or
// more.
int penaltyFrequency(uint32_t rules) { return std::min<int>(rules & 7u, 5); }

// Roster slot of a line entry when it names a skater (0..17), else -1.
int skaterAt(const TeamBlock& t, int entry) {
  // Bytes from 18 up give -1, the goalies' 18 and 19 included, so a result of 0 or more can index
  // Side::rate directly.
  const uint8_t v = t.lines[entry];
  return v < kSkaters ? v : -1;
}

bool inEntries(const TeamBlock& t, int first, int count, int slot) {
  for (int e = first; e < first + count; ++e)
    if (t.lines[e] == slot) return true;
  return false;
}

// First unit of 'size' entries (of 'units') that lists the slot; -1 none.
int unitOf(const TeamBlock& t, int first, int units, int size, int slot) {
  for (int u = 0; u < units; ++u)
    if (inEntries(t, first + u * size, size, slot)) return u;
  return -1;
}

uint32_t shotsOf(const PlayerGameStats& p) { return p.packed & kPGSShotsMask; }
void addShots(PlayerGameStats& p, uint32_t n) {
  // Saturates at the mask's maximum; a plain sum could carry into the other bits of the packed
  // word, where flags are kept.
  const uint32_t shots = std::min<uint32_t>(shotsOf(p) + n, kPGSShotsMask);
  p.packed = (p.packed & ~kPGSShotsMask) | shots;
}
// Stops at 255 instead of wrapping: 254 plus a 5-minute major would otherwise read 3.
void addByte(uint8_t& b, int n) { b = static_cast<uint8_t>(std::clamp(b + n, 0, 255)); }

// Draws one of the candidate slots with the given weights (all positive):
// r = rand mod total + 1, walking the list until r fits. -1 when empty.
int weightedDraw(const std::vector<int>& slots, const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights) total += w;
  // Leaves before drawing, so an empty list uses up no random number and the modulo has no zero
  // divisor.
  if (slots.empty() || total <= 0) return -1;
  // With weights 3, 1 and 2, r runs from 1 to 6. An r of 4 is past the first weight, drops to 1,
  // and fits the second slot.
  int r = SIMRand() % total + 1;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (r <= weights[i]) return slots[i];
    r -= weights[i];
  }
  return slots.back();
}

// One side of the game as the draws see it.
struct Side {
  int team = 0;
  int goalie = kGoalieSlot;     // roster slot of the playing goalie
  // Kept in thousandths so integer division does not lose the fraction: 246 summed goals give
  // 3000, or three a game.
  int64_t goalRate = 0;         // summed goals x 1000 / 82
  int64_t penaltyRate = 0;      // summed penalty minutes / 82
  int goals = 0;
  // Minutes still to be handed out; drawPenaltyKinds takes 5 off for each major before the rest
  // become minors.
  int minutes = 0;
  int majors = 0;
  int minors = 0;
  // Starts as majors + minors, then SIMPlayGame takes off the offsetting ones. It feeds the
  // special-teams counts, while the players' minutes come from majors and minors, which stay
  // whole.
  int penalties = 0;
  // Points into g_sim.work, so the next game's prepareSide overwrites what these refer to.
  SkaterStatBlock* rate[kSkaters] = {};
  GoalieStatBlock* goalieRate = nullptr;
};

// Copies the player's last-season record into work-area record 'w'; a
// player without one gets zeros.
void copyLastSeason(const DressedPlayer& p, int w) {
  const uint32_t index = rawPlayerNumber(p.word0);
  if (index < g_sim.lastSeason.size())
    g_sim.work[w] = g_sim.lastSeason[index];
  else
    g_sim.work[w] = SeasonStats{};
}

// Has to run for both sides before any expected goals are computed, because each side's
// expectation uses the other side's goalie.
void prepareSide(const GameInfo& g, int s, bool playoffs, Side& side) {
  const TeamBlock& t = g.game.side[s];
  side.team = t.team;
  // The backup plays about one game in three.
  const int starter = t.lines[kStartingGoalie] == 19 ? 19 : 18;
  // An entry that names no goalie slot falls back to the one the starter does not hold: 37 - 18 is
  // 19 and 37 - 19 is 18.
  const int backup = t.lines[kBackupGoalie] == 18 || t.lines[kBackupGoalie] == 19
                         ? t.lines[kBackupGoalie]
                         : 37 - starter;
  side.goalie = SIMRand() % 100 > 66 ? backup : starter;

  int64_t goals = 0, minutes = 0;
  for (int slot = 0; slot < kSkaters; ++slot) {
    const int w = s * 20 + slot;
    // SIMSkaterRates overwrites the block it is given, so it gets a copy. Working on lastSeason
    // itself would make the next game of a batch start from lines already filled up.
    copyLastSeason(t.player[slot], w);
    SkaterStatBlock* block = SIMSkaterStatsSlot(w, playoffs);
    // The last listing met decides: fourth-line slot j, then pair j.
    bool fourth = false, defence = false;
    for (int j = 0; j < 3; ++j) {
      // A later j beats an earlier one, and within the same j the pair beats the line: a slot in
      // pair 0 and in the third fourth-line entry ends as a fourth-liner.
      if (t.lines[kFourthLine + j] == slot) fourth = true, defence = false;
      if (t.lines[kPairs + 2 * j] == slot || t.lines[kPairs + 2 * j + 1] == slot)
        defence = true, fourth = false;
    }
    SIMSkaterRates(t.player[slot].ai, *block, fourth, defence, playoffs);
    side.rate[slot] = block;
    // Summed after SIMSkaterRates has raised zeros to 1, so the 18 skaters contribute at least 18
    // goals and 18 minutes.
    goals += block->goals;
    minutes += block->pim;
  }
  side.goalRate = goals * 1000 / kSeasonGames;
  side.penaltyRate = minutes / kSeasonGames;
  for (int slot = kGoalieSlot; slot < kDressed; ++slot) copyLastSeason(t.player[slot], s * 20 + slot);
  // Goalies are rated on their season block even in the playoffs, unlike the skaters above.
  side.goalieRate = SIMGoalieStatsSlot(s * 20 + side.goalie);
  SIMGoalieRate(t.player[side.goalie].ai, *side.goalieRate, side.team);
}

// Step 7 of the game: majors from fights and from single majors, the rest
// as minors.
void drawPenaltyKinds(Side* side) {
  const int smaller = std::min(side[0].minutes, side[1].minutes);
  // Up to two fights take 5 minutes each from both sides, which is why both need 10: neither can
  // drop below zero. The die allows fights three times in four.
  if (smaller >= 10 && SIMDiceSum(1, 4) >= 2) {
    const int fights = SIMDiceSum(1, 2);
    for (int k = 0; k < fights; ++k)
      for (int s = 0; s < 2; ++s) ++side[s].majors, side[s].minutes -= 5;
  }
  // Two separate chances, one in three each, of a major for one random side. Requiring more than 5
  // minutes leaves at least 1 afterwards.
  for (int k = 0; k < 2; ++k) {
    if (SIMDiceSum(1, 3) != 1) continue;
    Side& s = side[SIMRand() % 2];
    if (s.minutes > 5) ++s.majors, s.minutes -= 5;
  }
  for (int s = 0; s < 2; ++s) {
    // An odd minute is dropped. A side with 17 minutes and one fight has 12 left, so 6 minors and
    // 7 penalties in all.
    side[s].minors = side[s].minutes > 1 ? side[s].minutes / 2 : 0;
    side[s].penalties = side[s].majors + side[s].minors;
  }
}

// Step 9.1: each penalty goes to a skater drawn by penalty minutes.
void givePenalties(GameInfo& g, int s, const Side& side) {
  int sum = 0;
  for (const SkaterStatBlock* r : side.rate) sum += r->pim;
  // A side below 82 summed minutes has no team rate; the draw then spans
  // the skaters' own weights, so it never divides by zero.
  const int range = side.penaltyRate > 0 ? static_cast<int>(kSeasonGames * side.penaltyRate) : sum;
  auto drawSkater = [&] {
    int r = SIMRand() % range + 1;
    for (int slot = 0; slot < kSkaters; ++slot) {
      if (r <= side.rate[slot]->pim) return slot;
      r -= side.rate[slot]->pim;
    }
    // range does not exceed the summed minutes (1000 minutes give a rate of 12 and a range of
    // 984), so the walk finds a skater before it gets here.
    return kSkaters - 1;
  };
  for (int k = 0; k < side.majors; ++k) addByte(g.stats.players[s][drawSkater()].pim, 5);
  for (int k = 0; k < side.minors; ++k) addByte(g.stats.players[s][drawSkater()].pim, 2);
}

// Step 9.2: shots of every skater and the period split of the team's.
void drawShots(GameInfo& g, int s, const Side& side, int D) {
  TeamGameStats& team = g.stats.teams[s];
  // Cleared here and raised again by scoreGoal, so a side's shots must be drawn before its goals
  // or the shots behind the goals are lost.
  team.shots = 0;
  for (int slot = 0; slot < kSkaters; ++slot) {
    // The dice average out near the skater's shots per game: 205 last season gives 250 hundredths,
    // m is 510 at D = 1, and three dice average about 766, or 2 after the division. The + 10 keeps
    // m above zero for the smallest lines.
    const int m = (2 * (side.rate[slot]->shots * 100 / kSeasonGames) + 10) / D;
    int shots = SIMDiceSum(3, m) / 300;
    if (shots == 0 && SIMRand() % 2 == 1) shots = 1;
    addShots(g.stats.players[s][slot], static_cast<uint32_t>(shots));
    team.shots = static_cast<int16_t>(team.shots + shots);
    // Redone after each skater, so the last pass stands, and its two draws per pass belong to the
    // random sequence. Both draws stay below half, so the third period is never negative: with 31
    // shots p1 and p2 reach 14 at most, leaving 3 or more.
    if (team.shots > 1) {
      const int half = team.shots / 2;
      const int p1 = SIMRand() % half;
      const int p2 = SIMRand() % half;
      team.shotsbyperiod[0] = static_cast<uint8_t>(p1);
      team.shotsbyperiod[1] = static_cast<uint8_t>(p2);
      team.shotsbyperiod[2] = static_cast<uint8_t>(team.shots - p1 - p2);
    }
  }
}

// Slots of a unit that are skaters other than the excluded ones.
std::vector<int> unitMembers(const TeamBlock& t, int first, int count,
                             std::initializer_list<int> exclude) {
  std::vector<int> out;
  for (int e = first; e < first + count; ++e) {
    const int slot = skaterAt(t, e);
    if (slot < 0 || std::find(exclude.begin(), exclude.end(), slot) != exclude.end()) continue;
    // A slot listed twice in a unit goes in once; otherwise the skater would get plus/minus twice
    // and a double weight for assists.
    if (std::find(out.begin(), out.end(), slot) == out.end()) out.push_back(slot);
  }
  return out;
}

// Draws up to two assistants among the candidates with weights assists + 1:
// none when the first die comes up 1, one when the second does.
void drawAssists(GameInfo& g, int s, const Side& side, std::vector<int> candidates, int noneDie,
                 int oneDie, GameEvent& event) {
  // Callers pass 20 and 4 for special teams: one goal in 20 is unassisted, and one in 4 of the
  // others stops at a single assist. At even strength the dice are 8 and 2.
  if (SIMDiceSum(1, noneDie) == 1) return;
  uint8_t* assistOut[2] = {&event.assist1, &event.assist2};
  for (int k = 0; k < 2; ++k) {
    if (k == 1 && SIMDiceSum(1, oneDie) == 1) return;
    std::vector<int> weights;
    for (int slot : candidates) weights.push_back(side.rate[slot]->assists + 1);
    const int a = weightedDraw(candidates, weights);
    // No candidates left; the remaining assist fields keep the 255 that scoreGoal put there for
    // nobody.
    if (a < 0) return;
    addByte(g.stats.players[s][a].skater.assists, 1);
    *assistOut[k] = static_cast<uint8_t>(a);
    // Removed from this by-value list so that one skater cannot take both assists of a goal.
    candidates.erase(std::find(candidates.begin(), candidates.end(), a));
  }
}

void addPlusMinus(GameInfo& g, int s, const std::vector<int>& slots, int delta) {
  for (int slot : slots) {
    int8_t& pm = g.stats.players[s][slot].plusminus;
    pm = static_cast<int8_t>(std::clamp(pm + delta, -128, 127));
  }
}

// Step 9.3 to 9.5: one goal of side s.
void scoreGoal(GameInfo& g, int s, const Side* sides, int frequency) {
  const Side& side = sides[s];
  const int o = 1 - s;
  const TeamBlock& t = g.game.side[s];
  // The scorer, by last season's goals. A draw that runs past the last
  // skater (a rounding gap) credits the last skater, never a goalie.
  int r = SIMRand() % static_cast<int>(side.goalRate * kSeasonGames / 1000 + 1) + 1;
  // The range is built from the rounded rate, so it can end one past the weights: 246 goals give a
  // rate of 3000 and r up to 247. With 250 goals the rate is 3048, r stops at 250 and there is no
  // gap.
  int scorer = kSkaters - 1;
  for (int slot = 0; slot < kSkaters; ++slot) {
    if (r <= side.rate[slot]->goals) {
      scorer = slot;
      break;
    }
    r -= side.rate[slot]->goals;
  }
  GameEventLog& log = g.stats.eventlog;
  GameEvent spare{};
  // With a full log the goal goes into a throwaway event, so the counters and the draws below
  // still run as usual.
  GameEvent& event = log.count >= 0 && log.count < kEventLogCapacity ? log.events[log.count] : spare;
  event = GameEvent{};
  event.period = static_cast<uint8_t>(SIMRand() % 3);
  event.kind = kEventGoal;
  event.who.side = static_cast<uint8_t>(s);
  event.who.player = static_cast<uint8_t>(scorer);
  event.assist1 = event.assist2 = 255;
  if (log.count >= 0 && log.count < kEventLogCapacity) ++log.count;
  PlayerGameStats& p = g.stats.players[s][scorer];
  addByte(p.skater.goals, 1);
  // A goal is also a shot, for the skater and for the team alike; finishGoalie later sums the
  // skaters' shots to get the goalie's shots against.
  addShots(p, 1);
  ++g.stats.teams[s].shots;

  // Power-play or short-handed goal.
  const SkaterStatBlock& rate = *side.rate[scorer];
  const int ppUnit = unitOf(t, kPowerPlay, 2, 5, scorer);
  const int pkUnit = unitOf(t, kPenaltyKill, 2, 4, scorer);
  bool powerPlay = false, shortHanded = false;
  if ((ppUnit >= 0 || pkUnit >= 0) && frequency != 0) {
    // The chance is the scorer's share of such goals, scaled by the penalty setting: 10 of 40
    // goals at frequency 3 give 6 * 1000 / 40 = 150 in 1000. The division relies on SIMSkaterRates
    // leaving goals at 1 or more. A scorer on both kinds of unit who misses here gets a second
    // draw for a short-handed goal.
    if (ppUnit >= 0 && SIMRand() % 1000 < (rate.ppGoals * frequency / 5) * 1000 / rate.goals)
      powerPlay = true;
    else if (pkUnit >= 0 && SIMRand() % 1000 < (rate.shGoals * frequency / 5) * 1000 / rate.goals)
      shortHanded = true;
  }
  if (powerPlay) {
    addByte(p.ppgoals, 1);
    ++g.stats.teams[s].ppgoalsfor;
    ++g.stats.teams[o].ppgoalsagainst;
    drawAssists(g, s, side, unitMembers(t, kPowerPlay + 5 * ppUnit, 5, {scorer}), 20, 4, event);
    // Power-play goals give no plus or minus, so they leave before that part.
    return;
  }
  if (shortHanded) {
    addByte(p.shgoals, 1);
    ++g.stats.teams[s].shgoalsfor;
    ++g.stats.teams[o].shgoalsagainst;
  }
  // Plus/minus: the scorer's line and pair (random ones when he is on
  // none), then a random line and pair of the other side.
  int line = unitOf(t, 0, 4, 3, scorer);
  if (line < 0) line = SIMRand() % 4;
  int pair = unitOf(t, kPairs, 3, 2, scorer);
  if (pair < 0) pair = SIMRand() % 3;
  const std::vector<int> ownLine = unitMembers(t, 3 * line, 3, {});
  const std::vector<int> ownPair = unitMembers(t, kPairs + 2 * pair, 2, {});
  addPlusMinus(g, s, ownLine, 1);
  addPlusMinus(g, s, ownPair, 1);
  const TeamBlock& ot = g.game.side[o];
  const int oLine = SIMRand() % 4;
  const int oPair = SIMRand() % 3;
  addPlusMinus(g, o, unitMembers(ot, 3 * oLine, 3, {}), -1);
  addPlusMinus(g, o, unitMembers(ot, kPairs + 2 * oPair, 2, {}), -1);
  if (shortHanded) {
    // A short-handed goal takes its assists from the penalty-killing unit
    // only, so it never gets more than two.
    drawAssists(g, s, side, unitMembers(t, kPenaltyKill + 4 * pkUnit, 4, {scorer}), 20, 4, event);
    return;
  }
  // Even-strength assists come from the scorer's own line and pair, each skater once and the
  // scorer left out, so usually four candidates.
  std::vector<int> mates = ownLine;
  for (int slot : ownPair)
    if (std::find(mates.begin(), mates.end(), slot) == mates.end()) mates.push_back(slot);
  mates.erase(std::remove(mates.begin(), mates.end(), scorer), mates.end());
  drawAssists(g, s, side, mates, 8, 2, event);
}

// Step 10: the game-winning or game-tying goal. Draws until a skater with a
// goal comes up; none is drawn when no candidate has one.
void flagDecidingGoal(GameInfo& g, const Side* sides) {
  auto hasGoal = [&](int s, int slot) { return g.stats.players[s][slot].skater.goals > 0; };
  if (sides[0].goals == sides[1].goals) {
    if (sides[0].goals == 0) return;
    bool any = false;
    for (int k = 0; k < 2 * kSkaters; ++k) any = any || hasGoal(k / kSkaters, k % kSkaters);
    if (!any) return;
    for (;;) {
      // One number covers both sides: k = 25 is side 1, slot 7.
      const int k = SIMRand() % (2 * kSkaters);
      if (!hasGoal(k / kSkaters, k % kSkaters)) continue;
      // The flag is toggled, so it ends up set only if it was clear on entry.
      g.stats.players[k / kSkaters][k % kSkaters].packed ^= kPGSTyingGoal;
      return;
    }
  }
  const int w = sides[0].goals > sides[1].goals ? 0 : 1;
  bool any = false;
  for (int slot = 0; slot < kSkaters; ++slot) any = any || hasGoal(w, slot);
  if (!any) return;
  for (;;) {
    const int slot = SIMRand() % kSkaters;
    if (!hasGoal(w, slot)) continue;
    g.stats.players[w][slot].packed ^= kPGSGoAheadGoal;
    return;
  }
}

// Step 12: the playing goalie's line, injuries and the special-teams counts.
void finishGoalie(GameInfo& g, int s, const Side* sides, int frequency) {
  const Side& side = sides[s];
  const int o = 1 - s;
  PlayerGameStats& gp = g.stats.players[s][side.goalie];
  // A side that lost by exactly two has one chance in ten of having given up an empty-net goal.
  if (sides[o].goals - side.goals == 2 && SIMRand() % 10 == 0) gp.engoalsagainst = 1;
  if (side.goals > 2 && SIMRand() % 50 == 0) gp.goalieassists = 1;
  // The second draw makes goalie penalties follow the penalty setting: one game in 30 at frequency
  // 5, about one in 180 at frequency 0.
  if (SIMRand() % 30 == 0 && SIMRand() % (6 - frequency) == 0) {
    // The goalie's penalty minutes: the 16-bit field at +10 of his entry.
    const int16_t minutes = 2;
    std::memcpy(reinterpret_cast<uint8_t*>(&gp) + 10, &minutes, sizeof minutes);
  }
  gp.goalsagainst = static_cast<uint8_t>(std::clamp(sides[o].goals, 0, 255));
  const uint32_t code = (g.game.rules >> 16) & 3u;
  gp.seconds = static_cast<int16_t>(code == 0 ? 900 : code == 1 ? 1800 : 3600);
  gp.goalie.ofrecord = 1;
  uint32_t against = 0;
  // Reads the other side's skaters, so the goals of both sides have to be scored before this runs.
  for (int slot = 0; slot < kSkaters; ++slot) against += shotsOf(g.stats.players[o][slot]);
  gp.shotsagainst = static_cast<int16_t>(std::min<uint32_t>(against, 32767));
  // Creates no injuries; with this rule bit set it only marks the existing ones.
  if (g.game.rules & 0x800u) {
    for (int slot = 0; slot < kSkaters; ++slot) {
      uint8_t& injury = g.game.side[s].player[slot].injury;
      if (injury != 0) injury |= kInjuryInMatch;
    }
  }
  TeamGameStats& team = g.stats.teams[s];
  // A side's penalties are its own times short-handed and the opponent's power-play chances, both
  // after the offsetting ones are taken off.
  team.timesshort = static_cast<int16_t>(team.timesshort + side.penalties);
  team.ppopps = static_cast<int16_t>(team.ppopps + sides[o].penalties);
}

// Step 13: up to three stars, the most points and the best goalies first.
void chooseStars(GameInfo& g, const Side* sides) {
  uint8_t* stars = g.stats.threestars;
  stars[0] = stars[1] = stars[2] = 255;
  int chosen = 0;
  auto pick = [&](int s, int slot) {
    const uint8_t code = static_cast<uint8_t>(s * 32 + slot);
    // A player who qualifies at one level also qualifies at the later ones, so repeats are refused
    // here, as is a fourth star.
    if (chosen >= 3 || std::find(stars, stars + chosen, code) != stars + chosen) return;
    stars[chosen++] = code;
  };
  // The bar falls from 6 points at level 0 to 1 point at level 5. A goalie enters at level 0 with
  // a shutout and at level 1 with one goal against. Within a level side 0 is looked at first, and
  // places nobody earns stay 255.
  for (int level = 0; level <= 5 && chosen < 3; ++level) {
    for (int s = 0; s < 2; ++s) {
      for (int slot = 0; slot < kSkaters; ++slot) {
        const PlayerGameStats& p = g.stats.players[s][slot];
        if (p.skater.goals + p.skater.assists > 5 - level) pick(s, slot);
      }
      const int goalsAgainst = sides[1 - s].goals;
      if (goalsAgainst <= level && goalsAgainst < 2) pick(s, sides[s].goalie);
    }
  }
}

}  // namespace

void SIMSeedRandom(uint32_t seed) { g_sim.rng.seed(seed); }
int SIMRand() { return g_sim.rng.next(); }

int SIMDiceSum(int n, int m) {
  if (n <= 0 || m <= 0) return 0;
  int sum = 0;
  for (int k = 0; k < n; ++k) sum += SIMRand() % m + 1;
  return sum;
}

int SIMAverageDraw(int a, int n) {
  if (a <= 0 || n <= 0) return 0;
  int64_t sum = 0;
  // The draws average about a, and several of them pull the result towards it: with a = 3000, four
  // draws from 0 to 5999 seldom average near either end. The 64-bit product keeps 2 * a from
  // overflowing.
  for (int k = 0; k < n; ++k) sum += SIMRand() % (2 * static_cast<int64_t>(a));
  return static_cast<int>(sum / n);
}

// Scales a side's own expected goals only, not the goals it gives up.
int SIMTeamFactor(int teamId) {
  switch (teamId) {
    case 1: case 3: case 23: case 24: case 31: case 33: case 41: case 42: case 43: case 45:
      return 90;
    case 28: case 29: case 32: case 34: case 35: case 36: case 37: case 38: case 39: case 40:
    case 44:
      return 80;
    default:
      return 100;
  }
}

// Keeps the games the skater played and fills the missing ones, up to 82, at a pace taken from his
// ratings. The results serve as weights for the draws, so they need to be positive and in
// proportion rather than true totals.
void SIMSkaterRates(const AIRec& ai, SkaterStatBlock& b, bool fourthLine, bool defence,
                    bool playoffs) {
  clampBlock(b);
  // Offensive base from skating, puck and shooting ratings.
  const int S = rating(ai, 3) + rating(ai, 4) + rating(ai, 6) + rating(ai, 12) + rating(ai, 16) +
                rating(ai, 17);
  int f = std::max(0, (16 * S - 230) * kSeasonGames / 1000);
  if (fourthLine) f /= 2;
  const int g = rating(ai, 20);
  // Rating 20 moves the base between assists and goals: f = 59 with g = 5 gives 24 assists and 41
  // goals before the + 1 below.
  int assistRate = (g + 2) * f / 17;
  int goalRate = (17 - g) * f / 17;
  if (defence) goalRate /= 2;
  int penaltyRate = 15 * rating(ai, 5) + 2 * rating(ai, 13) + 10;
  assistRate = std::max(assistRate + 1, 1);
  goalRate = std::max(goalRate + 1, 1);
  penaltyRate = std::max(penaltyRate + 1, 1);
  const int shotRate = 10 * goalRate;

  int games = b.games, goals = b.goals, assists = b.assists, shots = b.shots, pim = b.pim;
  int pp = b.ppGoals, sh = b.shGoals;
  // A short playoff line stands for more games than it shows.
  if (playoffs && games <= 28) {
    // With 28 games this reaches 84, so nothing is filled in; 12 games become 36 and half of the
    // missing 46 are added.
    pim *= 3, games *= 3, pp *= 5, sh *= 3, goals *= 3, assists *= 3, shots *= 3;
  }
  int w = kSeasonGames - games;
  if (playoffs) w /= 2;
  // A skater with no games gets 81 games at his rated pace, or 41 in the playoffs.
  w = std::clamp(w, 0, kSeasonGames - 1);
  // The cap uses the games on record, so it has to come before games grows by w.
  if (shots > 10 * games) shots = 10 * games;
  shots += shotRate * w / kSeasonGames;
  games += w;
  // 20 goals in 62 games with a goal rate of 42 gain 42 * 20 / 82 = 10, for 30 in all.
  goals += goalRate * w / kSeasonGames;
  assists += assistRate * w / kSeasonGames;
  pim += penaltyRate * w / kSeasonGames;
  if (!defence) assists *= 2;
  // Zero becomes 1 because scoreGoal divides by goals and the penalty draw needs a positive range.
  auto atLeastOne = [](int v) { return v == 0 ? 1 : v; };
  b.games = static_cast<int16_t>(atLeastOne(games));
  b.shots = static_cast<int16_t>(atLeastOne(shots));
  b.goals = static_cast<int16_t>(atLeastOne(goals));
  b.assists = static_cast<int16_t>(atLeastOne(assists));
  b.pim = static_cast<int16_t>(atLeastOne(pim));
  b.ppGoals = static_cast<int16_t>(pp);
  b.shGoals = static_cast<int16_t>(sh);
}

void SIMGoalieRate(const AIRec& ai, GoalieStatBlock& b, int teamId) {
  const int G = rating(ai, 3) + rating(ai, 4) + rating(ai, 13) + rating(ai, 14) + rating(ai, 15) +
                rating(ai, 16);
  int c = 450 - 2 * G;
  if (teamId == 0) c -= 75;
  if (teamId == 2 || teamId == 7) c -= 50;
  if (teamId == 13 || teamId == 17) c -= 100;
  const int games = std::clamp<int>(b.games, 0, kSeasonGames);
  const int average = std::clamp<int>(b.gaa100, 0, kFieldMax);
  b.games = static_cast<int16_t>(games);
  // An average weighted by games, in hundredths: 41 games at 300 and a rated 250 for the other 41
  // give 275.
  b.gaa100 = static_cast<int16_t>((games * average + c * (kSeasonGames - games)) / kSeasonGames);
}

int SIMPrepare() {
  if (g_sim.prepared) return DB_OK;
  const int remembered = DB_currentFile();
  int result = DB_ERROR;
  g_sim.lastSeason.clear();
  if (DB_setCurrentFile(nullptr, 0) == DB_OK) {
    uint32_t size = 0, count = 0;
    void* chunk = DB_readChunk(kChunkSeasonStats, &size, &count);
    if (chunk) {
      // Takes the smaller of the stated count and what the chunk's size can hold, so the copy
      // stays inside the block.
      const uint32_t n = std::min<uint32_t>(count, size / sizeof(SeasonStats));
      g_sim.lastSeason.resize(n);
      if (n) std::memcpy(g_sim.lastSeason.data(), chunk, n * sizeof(SeasonStats));
      DB_freeBlock(&chunk);
      result = DB_OK;
    }
  }
  if (remembered > 0) DB_setCurrentFile(nullptr, remembered);
  g_sim.work = {};
  g_sim.prepared = true;
  return result;
}

void SIMRelease() {
  if (!g_sim.prepared) return;
  g_sim.lastSeason.clear();
  g_sim.lastSeason.shrink_to_fit();
  g_sim.prepared = false;
}

bool SIMPrepared() { return g_sim.prepared; }

void SIMSetLastSeason(const SeasonStats* records, uint32_t count) {
  // Leaves the prepared flag alone, so a SIMPrepare that has not yet run would still replace these
  // records.
  g_sim.lastSeason.assign(records, records ? records + count : records);
}

SkaterStatBlock* SIMSkaterStatsSlot(int slot, int playoffs) {
  SeasonStats& r = g_sim.work[static_cast<size_t>(std::clamp(slot, 0, kWorkRecords - 1))];
  return playoffs ? &r.skater.playoffs : &r.skater.season;
}

GoalieStatBlock* SIMGoalieStatsSlot(int slot) {
  return &g_sim.work[static_cast<size_t>(std::clamp(slot, 0, kWorkRecords - 1))].goalie.season;
}

void SIMPlayGame(GameInfo* block, int playoffs, uint32_t seed) {
  if (!block) return;
  GameInfo& g = *block;
  g.stats.eventlog.count = 0;
  const int D = periodDivisor(g.game.rules);
  const int frequency = penaltyFrequency(g.game.rules);
  SIMSeedRandom(seed);

  Side sides[2];
  for (int s = 0; s < 2; ++s) prepareSide(g, s, playoffs != 0, sides[s]);

  // Expected goals (in thousandths) from the own attack and the other goalie.
  int expected[2];
  for (int s = 0; s < 2; ++s) {
    // The average is in hundredths, so x 10 brings it to the thousandths of goalRate. An average
    // of 300 against a rate of 3000 gives 3000, then 3480 for a team of factor 100.
    const int64_t base = (sides[1 - s].goalieRate->gaa100 * 10 + sides[s].goalRate) >> 1;
    expected[s] = static_cast<int>(static_cast<double>(base) * SIMTeamFactor(sides[s].team) * 1.16 / 100.0);
  }
  // Adding 500 rounds to whole goals, and only then does the period divisor cut the score.
  for (int s = 0; s < 2; ++s) sides[s].goals = (SIMAverageDraw(expected[s], 4) + 500) / 1000 / D;
  // One score in ten is replaced by a flat draw, 0 to 9 for a full game and 0 to 2 when D is 3, so
  // upsets happen.
  for (int s = 0; s < 2; ++s)
    if (SIMRand() % 10 == 0) sides[s].goals = SIMRand() % (10 / D);

  // Playoff ties are always broken and spend no die on the question; otherwise half of them stand.
  // Side 0 wins the extra goal three times in five.
  if (sides[0].goals == sides[1].goals && (playoffs || SIMDiceSum(1, 4) < 3)) {
    if (SIMDiceSum(1, 5) >= 3)
      ++sides[0].goals;
    else
      ++sides[1].goals;
  }

  for (int s = 0; s < 2; ++s) {
    const int64_t minutes = std::max<int64_t>(0, SIMDiceSum(1, 20) + sides[s].penaltyRate - 10);
    // With a rate of 15 and a roll of 12 there are 17 minutes; frequency 3 at D = 1 leaves 10.
    sides[s].minutes = static_cast<int>(std::min<int64_t>(minutes, 10000) / D * frequency / 5);
  }
  drawPenaltyKinds(sides);
  if (sides[0].penalties > 1 && sides[1].penalties > 1) {
    const int smaller = std::min(sides[0].penalties, sides[1].penalties);
    // Capping the draw cancels the whole smaller count about half the time: with 4 it runs from 0
    // to 7, and 4 to 7 all give 4.
    const int d = std::min(SIMRand() % (2 * smaller), smaller);
    sides[0].penalties -= d;
    sides[1].penalties -= d;
  }

  for (int s = 0; s < 2; ++s) {
    givePenalties(g, s, sides[s]);
    drawShots(g, s, sides[s], D);
    for (int k = 0; k < sides[s].goals; ++k) scoreGoal(g, s, sides, frequency);
  }
  // Needs the goals of both sides handed out, since it picks among skaters who have scored.
  flagDecidingGoal(g, sides);
  for (int s = 0; s < 2; ++s) {
    g.stats.teams[s].goalsfor = static_cast<int16_t>(sides[s].goals);
    g.stats.teams[s].goalsagainst = static_cast<int16_t>(sides[1 - s].goals);
  }
  for (int s = 0; s < 2; ++s) finishGoalie(g, s, sides, frequency);
  chooseStars(g, sides);
}
