/*
 * Packs and unpacks four-bit player ratings through a table of accessors, and turns stored
 * statistics into team ratings in two stages. DB_computeTeamRatings fills one team's categories
 * from its roster records, goalie results and team totals. DB_rankTeamRatings then compares the
 * listed teams, so their categories must be filled before it runs. That second stage writes the
 * display values and replaces the overall rating of teams 0..25. Both stages look at the cached
 * league header and the current mode, which decide between season and playoff figures and which
 * teams are compared.
 */
#include "shell/attributes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "shell/dbfile.h"

using namespace db;

namespace {

template <uint8_t W, uint8_t S>
int getField(const AIRec* r) {
  // A null record reads as 0, so callers need no check of their own.
  return r ? static_cast<int>((r->word[W] >> S) & 0xFu) : 0;
}

template <uint8_t W, uint8_t S>
void setField(AIRec* r, int v) {
  if (!r) return;
  // Clears the nibble before merging, so old bits cannot survive. Storing 17 keeps 17 & 15 = 1 and
  // does not spill into the neighbouring field.
  r->word[W] = (r->word[W] & ~(0xFu << S)) | ((static_cast<uint32_t>(v) & 0xFu) << S);
}

// Expands the index pack into one function instance per attribute. The four rows must stay in the
// member order of AttrAccessorTable, because the braces fill it by position.
template <size_t... I>
constexpr AttrAccessorTable makeTable(std::index_sequence<I...>) {
  return AttrAccessorTable{{&getField<kSkaterAttrField[I].word, kSkaterAttrField[I].shift>...},
                           {&getField<kGoalieAttrField[I].word, kGoalieAttrField[I].shift>...},
                           {&setField<kSkaterAttrField[I].word, kSkaterAttrField[I].shift>...},
                           {&setField<kGoalieAttrField[I].word, kGoalieAttrField[I].shift>...}};
}

// Borrowed pointer: the game block must stay alive while ratings are computed.
const GameInfo* g_ratingsGame = nullptr;

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative rating.
int16_t int16Of(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

constexpr int kSkaterSlots = 25;

// Sorts the 25 skater slots by key, largest first, and weighs the values:
// 3 for places 1-5, 2 for places 6-10 and 'rest' for places 11-25.
int64_t weightedSum(const int64_t* key, const int64_t* value, int rest) {
  std::array<int, kSkaterSlots> order{};
  std::iota(order.begin(), order.end(), 0);
  // Sorts slot numbers and not the values, because the value weighed can differ from the sort key.
  // Equal keys keep roster order, which makes the sum repeatable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
  int64_t sum = 0;
  for (int place = 0; place < kSkaterSlots; ++place) {
    const int w = place < 5 ? 3 : place < 10 ? 2 : rest;
    sum += w * value[order[place]];
  }
  return sum;
}

// Outside modes 3..7 the answer is false. Inside them a cached league header decides alone, and
// the game block is consulted just when there is no header.
bool playoffsUnderway() {
  const int32_t mode = DB_currentMode();
  if (mode < 3 || mode > 7) return false;
  if (g_dbCaches.header) return (g_dbCaches.header->flags & kLeagueFlagPlayoffs) != 0;
  return g_ratingsGame && g_ratingsGame->game.gameKind > 1;
}

}  // namespace

const AttrAccessorTable AttrAccessors = makeTable(std::make_index_sequence<kAttributes>{});

// Indexed by team number minus 26, with categories 0..5 as columns; team 30 uses row 4.
const int16_t kFixedTeamRatings[22][6] = {
    {2565, 1738, 1747, 785, 300, 1429},  // 26
    {2565, 1738, 1747, 785, 300, 1429},  // 27
    {1039, 1062, 935, 529, 105, 693},    // 28
    {840, 1025, 876, 503, 95, 491},      // 29
    {1920, 1337, 1223, 755, 300, 1000},  // 30
    {1212, 1144, 921, 730, 150, 750},    // 31
    {675, 964, 847, 435, 65, 554},       // 32
    {1061, 1077, 909, 644, 132, 701},    // 33
    {739, 1052, 949, 473, 90, 625},      // 34
    {842, 1206, 1061, 515, 107, 706},    // 35
    {679, 987, 890, 465, 70, 586},       // 36
    {641, 979, 910, 420, 68, 558},       // 37
    {938, 1074, 851, 488, 106, 652},     // 38
    {1052, 1039, 895, 499, 120, 679},    // 39
    {694, 1044, 933, 494, 80, 477},      // 40
    {1204, 1210, 914, 720, 169, 759},    // 41
    {1099, 1080, 1007, 690, 110, 724},   // 42
    {1058, 1145, 1086, 700, 132, 748},   // 43
    {900, 970, 925, 515, 107, 645},      // 44
    {1924, 1325, 1142, 785, 255, 980},   // 45
    {1206, 1206, 1087, 680, 168, 765},   // 46
    {1206, 1206, 1087, 680, 168, 765},   // 47
};

void DB_setRatingsGame(const GameInfo* game) { g_ratingsGame = game; }

void DB_computeTeamRatings(TeamRecord* team) {
  if (!team) return;
  const uint32_t number = team->word0 & 0x7Fu;

  SeasonStats season[kRosterSlots] = {};
  // A failed read counts as all zeros, so the ratings still come out, from empty statistics.
  if (!DB_readTeamRecords(kChunkSeasonStats, team, season)) std::memset(season, 0, sizeof(season));
  TeamStats stats{};
  if (!DB_readRecord(kChunkTeamStats, number, &stats)) stats = TeamStats{};
  AIRec ai[kRosterSlots] = {};
  if (g_dbCaches.aiRecs) {
    for (int i = 0; i < kRosterSlots; ++i) {
      const uint32_t w = team->roster[i];
      // Unused slots and player numbers outside the table keep their zeroed record and add nothing
      // to the sums.
      if (rosterUsed(w) && rosterPlayer(w) < static_cast<uint32_t>(kPlayerNumbers))
        ai[i] = g_dbCaches.aiRecs[rosterPlayer(w)];
    }
  } else if (!DB_readTeamRecords(kChunkAIRecs, team, ai)) {
    std::memset(ai, 0, sizeof(ai));
  }

  const AttrAccessorTable& A = AttrAccessors;
  int64_t key[kSkaterSlots];
  int64_t value[kSkaterSlots];
  int64_t cat[8] = {};

  for (int i = 0; i < kSkaterSlots; ++i) key[i] = value[i] = season[i].skater.season.points;
  cat[0] = weightedSum(key, value, 1);

  for (int i = 0; i < kSkaterSlots; ++i) {
    const AIRec* r = &ai[i];
    key[i] = A.skaterGet[3](r) + A.skaterGet[18](r) + A.skaterGet[5](r);
    // Attribute 1 counts in the value but not in the key, so it cannot change which places the
    // skaters take.
    value[i] = A.skaterGet[1](r) + key[i];
  }
  cat[1] = weightedSum(key, value, 1);

  for (int i = 0; i < kSkaterSlots; ++i) {
    const AIRec* r = &ai[i];
    // This reads bits 9..12 of word 1 directly, since no entry of the skater field table starts at
    // that bit.
    key[i] = value[i] = ((r->word[1] >> 9) & 0xFu) + A.skaterGet[18](r) + A.skaterGet[5](r);
  }
  cat[2] = weightedSum(key, value, 3);

  {
    int64_t g[3];
    int64_t a[3];
    int order[3] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
      g[k] = season[kSkaterSlots + k].goalie.season.games;
      a[k] = season[kSkaterSlots + k].goalie.season.gaa100;
    }
    // Orders the three goalies by games times (1000 - gaa100), so both playing time and a low
    // average move a goalie up. The third one is then left out.
    std::stable_sort(order, order + 3, [&](int x, int y) {
      return g[x] * (1000 - a[x]) > g[y] * (1000 - a[y]);
    });
    const int64_t g1 = g[order[0]], a1 = a[order[0]];
    const int64_t g2 = g[order[1]], a2 = a[order[1]];
    // Average of the first two goalies, weighted by games with the first counted double. With 50
    // games at 250 and 20 games at 300 it is (100 * 750 + 20 * 700) / 120 = 741. No games, or a
    // dividend that is not positive, gives 0.
    const int64_t dividend = 2 * g1 * (1000 - a1) + g2 * (1000 - a2);
    const int64_t divisor = 2 * g1 + g2;
    cat[3] = divisor > 0 && dividend > 0 ? dividend / divisor : 0;
  }

  for (int i = 0; i < kSkaterSlots; ++i) key[i] = value[i] = season[i].skater.season.ppGoals;
  cat[4] = weightedSum(key, value, 1);

  // Clamped before averaging, so category 5 is the mean of the values that are actually stored.
  for (int c = 0; c < 5; ++c) cat[c] = int16Of(cat[c]);
  cat[5] = (cat[0] + cat[1] + cat[2] + cat[3] + cat[4]) / 5;

  const TeamTotals& totals = playoffsUnderway() ? stats.playoffs : stats.season;
  cat[6] = totals.pkRate;
  cat[7] = totals.ppRate;

  // Overwrites categories 0..5 only; the penalty-kill and power-play rates still come from the
  // team statistics.
  if (number >= 26 && number <= 47)
    for (int c = 0; c < 6; ++c) cat[c] = kFixedTeamRatings[number - 26][c];

  for (int c = 0; c < 8; ++c) team->ratingCategory[c] = int16Of(cat[c]);
}

void DB_rankTeamRatings(TeamRecord* teams, int allTeams) {
  if (!teams) return;
  std::vector<int> listed;
  const int32_t mode = DB_currentMode();
  const LeagueHeader* h = g_dbCaches.header;
  if (mode >= 3 && mode <= 7 && h) {
    // The 26 limit bounds the walk over the league slots whatever the header's team count says.
    const int slots = std::min<int>(h->teams, 26);
    // League slots name team records: anything outside them is skipped.
    for (int s = 0; s < slots; ++s)
      if (h->slotTeam[s] < kRawTeams) listed.push_back(h->slotTeam[s]);
  } else {
    const int last = allTeams ? 47 : 45;
    for (int t = 0; t <= last; ++t) listed.push_back(t);
  }

  int64_t minOf[6] = {};
  int64_t rangeOf[6] = {};
  // Weights of categories 0..4 in the overall rating, in hundredths.
  static constexpr int kWeight[5] = {22, 22, 19, 22, 15};

  // The order of categories matters: 0..4 must leave their minimum and range behind before 5
  // combines them.
  for (int c = 0; c < 8; ++c) {
    if (c == 5) {
      for (int t : listed) {
        // Teams above 25 keep the category 5 they already have.
        if (t > 25) continue;
        int64_t overall = 0;
        for (int k = 0; k < 5; ++k) {
          // Puts each category on a 0..1000 scale, rounded, before weighting. With minimum 600 and
          // range 900, a value of 1050 gives 500, and a weight of 22 adds 110. The weights total
          // 100, so a team that leads everywhere reaches 1000.
          const int64_t n =
              ((teams[t].ratingCategory[k] - minOf[k]) * 1000 + rangeOf[k] / 2) / rangeOf[k];
          overall += kWeight[k] * n / 100;
        }
        teams[t].ratingCategory[5] = int16Of(overall);
      }
    }
    if (c <= 5) {
      // Teams 26 and 27 (the all-star pair) get display values but do not
      // move the scale.
      bool any = false;
      int64_t lo = 0, hi = 0;
      for (int t : listed) {
        if (t == 26 || t == 27) continue;
        const int64_t v = teams[t].ratingCategory[c];
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
      }
      // When all values are equal the range becomes 1, which avoids a division by zero and
      // displays 10 for each team on the scale.
      const int64_t range = hi > lo ? hi - lo : 1;
      minOf[c] = lo;
      rangeOf[c] = range;
      for (int t : listed) {
        // Maps the lowest team to 10 and the highest to 46, rounding between; halfway through a
        // range of 1000 gives 28.
        const int64_t d = ((teams[t].ratingCategory[c] - lo) * 36 + range / 2) / range + 10;
        // All-star teams can fall outside the scale: keep them in the byte.
        teams[t].ratingDisplay[c] = static_cast<uint8_t>(std::clamp<int64_t>(d, 0, 255));
      }
    } else {
      // Categories 6 and 7 display a rank, not a scaled value, with 0 as the best.
      std::vector<int> order = listed;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return teams[a].ratingCategory[c] > teams[b].ratingCategory[c];
      });
      int rank = 0;
      for (size_t place = 0; place < order.size(); ++place) {
        // Ties share a rank and the next team takes its place number: 30, 20, 20, 10 rank as 0, 1,
        // 1, 3.
        if (place > 0 && teams[order[place]].ratingCategory[c] !=
                             teams[order[place - 1]].ratingCategory[c])
          rank = static_cast<int>(place);
        teams[order[place]].ratingDisplay[c] = static_cast<uint8_t>(std::min(rank, 255));
      }
    }
  }
}

// Outside league modes this covers teams 0..45, leaving out 46 and 47.
void DB_rankTeamRatingsAll(TeamRecord* teams) { DB_rankTeamRatings(teams, 0); }
