/*
 * Picks award winners by passing candidates through compare-and-replace tests, so a winner record
 * holds the best candidate seen so far. AWComputeWinners walks the league's slots, hands roster
 * words and statistics blocks to the AWTry tests, then takes finalists and champion from the
 * bracket. Most tests recompute the holder's keys from the block copied into the record, so that
 * block and its kind must match the award. The remaining functions turn stored numbers into the
 * texts and rows shown under a winner.
 */
#include "frontend/awards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/logos.h"
#include "league/leaguerecords.h"

// The row index is the award number, so the order must match the enum below and the AwardWinners
// array.
const std::array<AwardDef, kAwards> AwardTable = {{
    {728, "tr07", 744, kAwardSkater},
    {735, "tr13", 751, kAwardTeam},
    {734, "tr14", 750, kAwardTeam},
    {736, "tr16", 752, kAwardTeam},
    {721, "tr01", 737, kAwardSkater},
    {733, "tr02", 749, kAwardTeam},
    {727, "tr03", 743, kAwardSkater},
    {1044, "tr04", 746, kAwardSkater},
    {725, "tr05", 741, kAwardGoalie},
    {724, "tr06", 740, kAwardSkater},
    {726, "tr08", 742, kAwardSkaterOrGoalie},
    {722, "tr09", 738, kAwardSkater},
    {1043, "tr10", 739, kAwardSkater},
    {729, "tr11", 745, kAwardGoalie},
    {731, "tr12", 747, kAwardSkater},
    {732, "tr15", 748, kAwardSkaterOrGoalie},
}};

namespace {

// Award numbers.
enum : int {
  kPlayoffScorer = 0,
  kFinalistFirst = 1,
  kFinalistSecond = 2,
  kChampion = 3,
  kGoalsPoints = 4,
  kBestRecord = 5,
  kForwardCounter = 6,
  kComposite = 7,
  kGoalieWins = 8,
  kRookie = 9,
  kPointsPerPenalty = 10,
  kPoints = 11,
  kDefencePoints = 12,
  kGoalieAverage = 13,
  kGoals = 14,
  kStars = 15,
};

// Roster slots 0 to 24 are scanned for skaters, slots from 25 on for goalies.
constexpr int kLastSkaterSlot = 24;
constexpr int kFirstGoalieSlot = 25;
constexpr uint32_t kRookieBit = 1u << 20;
// Places in the header's bracket array. The entries found there are league slot indices, not team
// numbers.
constexpr uint8_t kBracketFirstFinalist = 28;
constexpr uint8_t kBracketSecondFinalist = 29;
constexpr uint8_t kBracketChampion = 30;

// Saturates instead of wrapping: 40000 is stored as 32767, where a plain cast would give -25536.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Works for player awards only: takeTeam leaves position at 0, so the team tests look at team ==
// -1 instead.
bool empty(const AwardWinner& w) { return w.position == 0; }

// Copies the bytes out because the packed record gives the block no alignment. An empty record
// yields all zeros, which beats() then ignores.
db::SkaterStatBlock heldSkater(const AwardWinner& w) {
  db::SkaterStatBlock b;
  std::memcpy(&b, w.block, sizeof b);
  return b;
}

db::GoalieStatBlock heldGoalie(const AwardWinner& w) {
  db::GoalieStatBlock b;
  std::memcpy(&b, w.block, sizeof b);
  return b;
}

// The candidate beats the holder on a higher value, or on an equal value
// when its tie key is higher; an exact tie keeps the holder.
bool beats(const AwardWinner& w, int32_t value, int32_t held, int32_t tie, int32_t heldTie) {
  // The first candidate must win whatever his value: a plus/minus of -3 would otherwise lose to
  // the zeros of an empty record.
  if (empty(w)) return true;
  if (value != held) return value > held;
  return tie > heldTie;
}

// Makes the candidate the holder. The position must be non-zero, or the record would still count
// as empty. value[] is left alone, so tests that use it fill it afterwards.
template <typename Block>
void take(AwardWinner& w, const Block& b, uint32_t roster, int team, int position) {
  w.team = static_cast<int16_t>(team);
  w.player = static_cast<int16_t>(db::rosterPlayer(roster));
  w.position = static_cast<int16_t>(position);
  w.uniform = static_cast<int16_t>(db::rosterNumber(roster));
  // A skater block is shorter than a goalie block, so without the clear the tail of an earlier
  // goalie would remain behind it.
  std::memset(w.block, 0, sizeof w.block);
  std::memcpy(w.block, &b, sizeof b);
}

void takeSkater(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  take(w, b, roster, team, static_cast<int>(db::rosterPosition(roster)));
}

// Highest value wins, fewer games on a tie: the scoring tests.
void tryHighFewerGames(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team, int32_t value,
                       int32_t held) {
  // Negating the games turns "fewer" into "higher" for beats(): with 50 goals each, 70 games beat
  // 80 because -70 > -80.
  if (beats(w, value, held, -b.games, -heldSkater(w).games)) takeSkater(w, b, roster, team);
}

// Integer division drops the rest of the shots: +20, 80 games, 200 shots and 30 pim give 20 + 80 +
// 33 - 30 = 103.
int32_t composite(const db::SkaterStatBlock& b) { return b.plusMinus + b.games + b.shots / 6 - b.pim; }

// Points per penalty counter. The counter is never negative in a sound
// league; a negative one read from a damaged file counts as 0 so the
// divisor stays positive.
int32_t pointsPerPenalty(const db::SkaterStatBlock& b) {
  // The added 2 keeps the divisor above zero: 90 points with 28 pim give 9000 / 30 = 300.
  return b.points * 100 / (std::max<int32_t>(b.pim, 0) + 2);
}

db::TeamTotals totalsOf(const AwardWinner& w) {
  db::TeamTotals t;
  std::memcpy(&t, w.block, sizeof t);
  return t;
}

// Replaces the holder without any comparison. The player fields stay zero; the playoff record goes
// into value[] because the block holds only season totals.
void takeTeam(AwardWinner& w, int team, const db::TeamStats& s) {
  w.team = static_cast<int16_t>(team);
  std::memset(w.block, 0, sizeof w.block);
  std::memcpy(w.block, &s.season, sizeof s.season);
  w.value[0] = s.playoffs.wins;
  w.value[1] = s.playoffs.losses;
  w.value[2] = s.playoffs.ties;
}

struct RecordKeys {
  int32_t value, percent, wins;
};
RecordKeys recordKeys(const db::TeamTotals& t) {
  // Two for a win, one for a tie: 40 wins, 30 losses and 10 ties in 80 games give value 90,
  // percent 50, wins 40.
  RecordKeys k{2 * t.wins + t.ties, 0, t.wins};
  // The games test guards the division. A team with nothing but ties keeps percent 0.
  if ((t.wins != 0 || t.losses != 0) && t.games > 0) k.percent = t.wins * 100 / t.games;
  return k;
}

void tryBestRecord(AwardWinner& w, int team, const db::TeamStats& s) {
  const RecordKeys c = recordKeys(s.season);
  bool replace = w.team == -1;
  if (!replace) {
    const RecordKeys h = recordKeys(totalsOf(w));
    // The keys count in order: value, percent, wins. 42-32-6 and 40-30-10 both have value 90, but
    // 52 percent beats 50. A full tie keeps the earlier team.
    replace = c.value > h.value || (c.value == h.value && c.percent > h.percent) ||
              (c.value == h.value && c.percent == h.percent && c.wins > h.wins);
  }
  if (replace) takeTeam(w, team, s);
}

}  // namespace

void AWTryGoals(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (b.games > 0) tryHighFewerGames(w, b, roster, team, b.goals, heldSkater(w).goals);
}

void AWTryGoalsPoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  const db::SkaterStatBlock h = heldSkater(w);
  if (b.games > 0) tryHighFewerGames(w, b, roster, team, b.goals + b.points, h.goals + h.points);
}

// Serves two awards: season points with the season block, and the playoff scorer with the playoff
// block.
void AWTryPoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (b.games > 0) tryHighFewerGames(w, b, roster, team, b.points, heldSkater(w).points);
}

void AWTryDefencePoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (b.games > 0 && db::rosterPosition(roster) == db::kPosDefence)
    tryHighFewerGames(w, b, roster, team, b.points, heldSkater(w).points);
}

// Everyone but defencemen qualifies. The ranking is by plus/minus, so a negative number can win
// when no one is better.
void AWTryForwardCounter(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (b.games > 0 && db::rosterPosition(roster) != db::kPosDefence)
    tryHighFewerGames(w, b, roster, team, b.plusMinus, heldSkater(w).plusMinus);
}

void AWTryRookiePoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (b.games > 0 && (roster & kRookieBit) != 0)
    tryHighFewerGames(w, b, roster, team, b.points, heldSkater(w).points);
}

// The three-star award is shared by skaters and goalies: the holder's count
// and games are kept in value[] since its block may be either kind.
void AWTryStarsSkater(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  if (!beats(w, b.stars, w.value[0], -b.games, -w.value[1])) return;
  takeSkater(w, b, roster, team);
  // The next candidate of either kind is compared with these two numbers, so they must be set on
  // each change of holder.
  w.value[0] = b.stars;
  w.value[1] = b.games;
}

void AWTryStarsGoalie(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team) {
  if (!beats(w, b.stars, w.value[0], -b.games, -w.value[1])) return;
  take(w, b, roster, team, static_cast<int>(db::rosterPosition(roster)));
  w.value[0] = b.stars;
  w.value[1] = b.games;
}

// A tie goes to the player with more games, the reverse of the scoring tests.
void AWTryComposite(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  const db::SkaterStatBlock h = heldSkater(w);
  const int32_t value = composite(b);
  if (!beats(w, value, composite(h), b.games, h.games)) return;
  takeSkater(w, b, roster, team);
  // Kept for the record only. Later candidates are compared with the value recomputed from the
  // block, so the clamp cannot change the winner.
  w.value[0] = clamp16(value);
  w.value[1] = b.games;
}

void AWTryPointsPerPenalty(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team) {
  const db::SkaterStatBlock h = heldSkater(w);
  const int32_t value = pointsPerPenalty(b);
  if (!beats(w, value, pointsPerPenalty(h), b.games, h.games)) return;
  takeSkater(w, b, roster, team);
  w.value[0] = clamp16(value);
  w.value[1] = b.games;
}

void AWTryGoalieWins(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team) {
  if (b.games <= 0) return;
  const db::GoalieStatBlock h = heldGoalie(w);
  // Equal wins are split by shots stopped: 1800 shots less 150 goals is 1650, which beats 1700
  // less 100, or 1600.
  if (beats(w, b.wins, h.wins, b.shotsAgainst - b.goalsAgainst, h.shotsAgainst - h.goalsAgainst))
    take(w, b, roster, team, db::kPosGoalie);
}

// Both divisions truncate, so their order matters: 82 games give 82 / 13 = 6, then 36 / 10 = 3,
// and a goalie needs at least 4 games.
int AWGoalieThreshold(int seasonGames) { return std::max(seasonGames, 0) / 13 * 6 / 10; }

// Lowest stored average wins, more minutes on a tie. A goalie without
// minutes has no average to compare (his stored 0 would beat everyone).
void AWTryGoalieAverage(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team,
                        int seasonGames) {
  if (b.games <= AWGoalieThreshold(seasonGames) || b.minutes <= 0) return;
  const db::GoalieStatBlock h = heldGoalie(w);
  // Negated so that the lowest average ranks highest: 2.10 is stored as 210, and -210 > -250.
  if (beats(w, -b.gaa100, -h.gaa100, b.minutes, h.minutes)) take(w, b, roster, team, db::kPosGoalie);
}

// The literal 4 relies on the playoff scorer, both finalists and the champion being the first four
// awards.
int AWAwardCount(const db::LeagueHeader& h) { return LHType(h) == kLeaguePlayoffsOnly ? 4 : kAwards; }

AwardWinners AWComputeWinners(const AwardLeague& league) {
  AwardWinners w{};
  // The zero fill alone would name team 0, a valid table index, as the winner.
  for (AwardWinner& a : w) a.team = -1;
  if (league.header == nullptr) return w;
  const db::LeagueHeader& h = *league.header;
  const int slots = LHTeams(h);
  // These lookups return null past the end of a table, so a short or missing table skips
  // candidates rather than reading beyond it.
  const auto roster = [&](int t) -> const db::TeamRecord* {
    return t < static_cast<int>(league.teams.size()) ? &league.teams[static_cast<size_t>(t)] : nullptr;
  };
  const auto stats = [&](int t) -> const db::TeamStats* {
    return t < static_cast<int>(league.teamStats.size()) ? &league.teamStats[static_cast<size_t>(t)] : nullptr;
  };
  const auto player = [&](uint32_t word) -> const db::SeasonStats* {
    const uint32_t p = db::rosterPlayer(word);
    return p < league.playerStats.size() ? &league.playerStats[p] : nullptr;
  };

  // In a playoffs-only league this pass is skipped and awards 4 to 15 keep team -1.
  if (LHType(h) == kLeagueSeason) {
    for (int i = 0; i < slots; ++i) {
      const int t = LHSlotTeam(h, i);
      // Needs no roster, so it runs before the roster check below can skip the team.
      if (const db::TeamStats* s = stats(t)) tryBestRecord(w[kBestRecord], t, *s);
      const db::TeamRecord* r = roster(t);
      if (r == nullptr) continue;
      for (int k = 0; k <= kLastSkaterSlot; ++k) {
        const uint32_t word = r->roster[static_cast<size_t>(k)];
        const db::SeasonStats* p = player(word);
        if (!db::rosterUsed(word) || p == nullptr) continue;
        const db::SkaterStatBlock& b = p->skater.season;
        AWTryGoalsPoints(w[kGoalsPoints], b, word, t);
        AWTryPoints(w[kPoints], b, word, t);
        AWTryDefencePoints(w[kDefencePoints], b, word, t);
        AWTryForwardCounter(w[kForwardCounter], b, word, t);
        AWTryRookiePoints(w[kRookie], b, word, t);
        // Skaters are tried before goalies, so on an exact tie within a team the skater keeps the
        // award.
        AWTryStarsSkater(w[kStars], b, word, t);
        AWTryGoals(w[kGoals], b, word, t);
        AWTryComposite(w[kComposite], b, word, t);
        AWTryPointsPerPenalty(w[kPointsPerPenalty], b, word, t);
      }
      for (int k = kFirstGoalieSlot; k < db::kRosterSlots; ++k) {
        const uint32_t word = r->roster[static_cast<size_t>(k)];
        const db::SeasonStats* p = player(word);
        // The position decides here, not the slot: anyone but a goalie in these slots is passed
        // over.
        if (db::rosterPosition(word) != db::kPosGoalie || p == nullptr) continue;
        const db::GoalieStatBlock& b = p->goalie.season;
        AWTryGoalieWins(w[kGoalieWins], b, word, t);
        AWTryGoalieAverage(w[kGoalieAverage], b, word, t, h.games);
        AWTryStarsGoalie(w[kStars], b, word, t);
      }
    }
  }

  for (int i = 0; i < slots; ++i) {
    const int t = LHSlotTeam(h, i);
    const db::TeamStats* s = stats(t);
    if (s == nullptr) continue;
    // The bracket is matched against the slot index i. These tests are independent, so a slot that
    // is both finalist and champion fills both records.
    if (i == h.bracket[kBracketFirstFinalist]) takeTeam(w[kFinalistFirst], t, *s);
    if (i == h.bracket[kBracketSecondFinalist]) takeTeam(w[kFinalistSecond], t, *s);
    // From here on only the champion's slot remains, so the playoff scorer comes from the
    // champion's roster.
    if (i != h.bracket[kBracketChampion]) continue;
    takeTeam(w[kChampion], t, *s);
    const db::TeamRecord* r = roster(t);
    if (r == nullptr) continue;
    for (int k = 0; k <= kLastSkaterSlot; ++k) {
      const uint32_t word = r->roster[static_cast<size_t>(k)];
      const db::SeasonStats* p = player(word);
      if (db::rosterUsed(word) && p != nullptr) AWTryPoints(w[kPlayoffScorer], p->skater.playoffs, word, t);
    }
  }
  return w;
}

// An award number out of range gets the player text.
int32_t AWNoWinnerText(int award) {
  if (award < 0 || award >= kAwards) return kAWTextNoPlayer;
  return AwardTable[static_cast<size_t>(award)].kind == kAwardTeam ? kAWTextNoTeam : kAWTextNoPlayer;
}

int AWPhotoNumber(uint32_t rawWord1) { return std::min<int>((rawWord1 >> 3) & 0xFFFu, 2000); }

// 245 gives "2.45" and 205 gives "2.05". Clamping first keeps a minus sign out of the remainder.
std::string AWFormatAverage(int16_t value) {
  const int v = std::max<int>(value, 0);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d.%02d", v / 100, v % 100);
  return buffer;
}

// 905 gives "90.5".
std::string AWFormatSaveFraction(int16_t value) {
  const int v = std::max<int>(value, 0);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d.%01d", v / 10, v % 10);
  return buffer;
}

uint32_t AWBandColour(int team) { return FETeamColour(team); }

AWDescription AWSplitDescription(const char* text) {
  AWDescription d;
  if (text == nullptr) return d;
  constexpr size_t kLineLength = 99;
  std::string line;
  // The loop has no end condition because the terminator must also store the last line. An empty
  // text therefore gives one empty line, while null gives a count of 0.
  for (const char* c = text;; ++c) {
    if (*c == '^' || *c == '\0') {
      if (d.count < static_cast<int32_t>(d.line.size())) d.line[static_cast<size_t>(d.count++)] = line;
      line.clear();
      // Once six lines are full, the rest of the text is dropped.
      if (*c == '\0' || d.count == static_cast<int32_t>(d.line.size())) break;
    } else if (line.size() < kLineLength) {
      line += *c;
    }
  }
  return d;
}

namespace {

// Labels, x positions and the values of the matching row function are paired by index, so all
// three must change together.
constexpr std::array<int32_t, 3> kTeamLabels = {674, 675, 676};
constexpr std::array<int32_t, 3> kTeamX = {288, 320, 352};
constexpr std::array<int32_t, 9> kSkaterLabels = {673, 686, 687, 688, 689, 690, 691, 692, 694};
constexpr std::array<int32_t, 9> kSkaterX = {213, 238, 264, 287, 313, 343, 372, 399, 428};
constexpr std::array<int32_t, 8> kGoalieLabels = {673, 674, 675, 676, 695, 678, 696, 811};
constexpr std::array<int32_t, 8> kGoalieX = {196, 228, 254, 279, 307, 337, 374, 419};

std::string number(int32_t v) { return std::to_string(v); }

}  // namespace

// The spans point at constants with static storage, so callers may keep them.
AWStatColumns AWTeamColumns() { return {kTeamLabels, kTeamX}; }
AWStatColumns AWSkaterColumns() { return {kSkaterLabels, kSkaterX}; }
AWStatColumns AWGoalieColumns() { return {kGoalieLabels, kGoalieX}; }

std::vector<std::string> AWTeamRow(const db::TeamTotals& t) {
  return {number(t.wins), number(t.losses), number(t.ties)};
}

std::vector<std::string> AWSkaterRow(const db::SkaterStatBlock& b) {
  return {number(b.games),   number(b.goals),   number(b.assists), number(b.points), number(b.plusMinus),
          number(b.ppGoals), number(b.shGoals), number(b.shots),   number(b.pim)};
}

// The last two values are stored scaled and need their own formatting; the order follows
// kGoalieLabels.
std::vector<std::string> AWGoalieRow(const db::GoalieStatBlock& b) {
  return {number(b.games),   number(b.wins),         number(b.losses),          number(b.ties),
          number(b.minutes), number(b.goalsAgainst), AWFormatAverage(b.gaa100), AWFormatSaveFraction(b.saveRate)};
}
