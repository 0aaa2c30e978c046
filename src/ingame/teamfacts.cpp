// The 63 team facts: records (also in situations like tonight's), records
// by month and weekday, goals for and against, streaks, the scoring record,
// a recap of earlier games and the last hat trick.
#include "ingame/stattoken_facts.h"
#include "match/playgame.h"
#include "shell/dbdate.h"
#include "sound/commentary.h"

namespace {

using G = TeamGameStats;
using R = db::TeamStatsRecord;
using I = db::GameInfo;

// Byte offsets of the win-loss-tie triples read by the situation facts.
constexpr int kOvertime = 422;
// Triples lie 4 bytes apart, of which bytes3 reads the first three.
constexpr int kLeadOne = 442, kTrailOne = 446, kTiedOne = 450;
constexpr int kLeadTwo = 454, kTrailTwo = 458, kTiedTwo = 462;
constexpr int kOutshooting = 466, kOutshot = 470, kEvenShots = 474;
constexpr int kLastTen = 224;
constexpr int kHome = 114, kRoad = 170;   // 16-bit W, L, T of the regular season

struct Triple {
  int w, l, t;
  // Predicates use this to drop a fact with no games behind it.
  bool empty() const { return w == 0 && l == 0 && t == 0; }
};
Triple bytes3(const R& r, int at) { return {strd8(&r, at), strd8(&r, at + 1), strd8(&r, at + 2)}; }
// Unlike bytes3, which yields 0-255 per count, this reads signed 16-bit words two bytes apart.
Triple words3(const R& r, int at) { return {strd16(&r, at), strd16(&r, at + 2), strd16(&r, at + 4)}; }
Triple phase(const R& r, int po) {
  const db::TeamTotals& h = po ? r.playoffs : r.season;
  return {h.wins, h.losses, h.ties};
}

const R& other(const I& game, int side) { return stteamrecord(game, side ^ 1); }
// Flipping the lowest bit turns side 0 into 1 and back.
const G& tonightother(const I& game, int side) { return game.stats.teams[(side ^ 1) & 1]; }
int P() { return stloggedperiod(); }
int playoffflag() { return PGIsPlayoffGame() ? 1 : 0; }
bool colourleague(const I& game) { return stcolour() && stleague(game); }

// ---- win-loss-tie facts (kind 11 against the other side, kind 12 alone) ------------------------

// What a win-loss-tie fact shows: the side's triple and the other side's.
struct WLTFact {
  // Tells the card which record is shown: the playoff flag (0 or 1) for fact 0, and k + 1 for
  // facts 1-13.
  int mode;
  Triple own;
  Triple theirs;
};

// Pairs the side's record with the other side's record in the mirrored situation: leading against
// trailing, outshooting against outshot, home against road. Tied and even-shots records pair with
// their own kind. ecompare sends both triples, ealone just the first.
WLTFact wltfact(int k, const R& r, const I& game, int side, int po) {
  const R& o = other(game, side);
  switch (k) {
    case 0: return {po, phase(r, po), phase(o, po)};
    case 1: return {2, bytes3(r, kLastTen), bytes3(o, kLastTen)};
    case 2: return {3, bytes3(r, kOvertime), bytes3(o, kOvertime)};
    case 3: return {4, bytes3(r, kLeadOne), bytes3(o, kTrailOne)};
    case 4: return {5, bytes3(r, kLeadTwo), bytes3(o, kTrailTwo)};
    case 5: return {6, bytes3(r, kTrailOne), bytes3(o, kLeadOne)};
    case 6: return {7, bytes3(r, kTrailTwo), bytes3(o, kLeadTwo)};
    case 7: return {8, bytes3(r, kTiedOne), bytes3(o, kTiedOne)};
    case 8: return {9, bytes3(r, kTiedTwo), bytes3(o, kTiedTwo)};
    case 9: return {10, bytes3(r, kOutshot), bytes3(o, kOutshooting)};
    case 10: return {11, bytes3(r, kOutshooting), bytes3(o, kOutshot)};
    case 11: return {12, bytes3(r, kEvenShots), bytes3(o, kEvenShots)};
    case 12: return {13, words3(r, kHome), words3(o, kRoad)};
    default: return {14, words3(r, kRoad), words3(o, kHome)};
  }
}

// Grades are 2 or 0, with nothing between. The tests look at the side's own triple, so the
// opponent's may still be empty when the fact is chosen.
int wltgrade(int k, const G& g, const R& r, const I& game, int side) {
  const G& og = tonightother(game, side);
  // Tonight's score and shot difference, from this side's point of view; negative when behind.
  const int lead = g.goalsfor - g.goalsagainst;
  const int shots = g.shots - og.shots;
  // A situation fact needs three things at once: past games of that type, the matching logged
  // period, and the same state tonight. A side ahead 2-1 in period 1 with a lead-one record of
  // 5-2-0 grades 2.
  const auto situation = [&](int at, int period, bool tonight) {
    return !bytes3(r, at).empty() && P() == period && tonight ? 2 : 0;
  };
  switch (k) {
    // Ten season games must have been played before a last-ten record means anything.
    case 1: return r.season.games >= 10 ? 2 : 0;
    case 2: return !bytes3(r, kOvertime).empty() && P() == 3 ? 2 : 0;
    case 3: return situation(kLeadOne, 1, lead > 0);
    case 4: return situation(kLeadTwo, 2, lead > 0);
    case 5: return situation(kTrailOne, 1, lead < 0);
    case 6: return situation(kTrailTwo, 2, lead < 0);
    case 7: return situation(kTiedOne, 1, lead == 0);
    case 8: return situation(kTiedTwo, 2, lead == 0);
    case 9: return situation(kOutshot, 2, shots < 0);
    case 10: return situation(kOutshooting, 2, shots > 0);
    case 11: return situation(kEvenShots, 2, shots == 0);
    // The home record suits side 0 and the road record side 1, so a side can get just one of the
    // two.
    case 12: return !words3(r, kHome).empty() && side == 0 ? 2 : 0;
    default: return !words3(r, kRoad).empty() && side == 1 ? 2 : 0;
  }
}

// Fact 0 grades on the phase that the playoff flag selects.
template <int K>
int pwlt(const G& g, const R& r, const I& game, int side) {
  // Predicates receive no playoff flag, unlike emitters, so it is asked for here. Fact 0 needs the
  // flag to test the same phase that its emitter will show.
  if (K == 0) return phase(r, playoffflag()).empty() ? 0 : 2;
  return wltgrade(K, g, r, game, side);
}

template <int K>
void ecompare(const G&, const R& r, const I& game, int side, int po) {
  const WLTFact f = wltfact(K, r, game, side, po);
  // The opponent's side number comes second, ahead of the two triples, so the card can label both.
  STEmit(11, {side, side ^ 1, f.own.w, f.own.l, f.own.t, f.theirs.w, f.theirs.l, f.theirs.t, f.mode,
              stexh(game), 0});
}

template <int K>
void ealone(const G&, const R& r, const I& game, int side, int po) {
  const WLTFact f = wltfact(K, r, game, side, po);
  STEmit(12, {side, f.own.w, f.own.l, f.own.t, f.mode, stexh(game), 0});
  // Commentary follows the plain record alone, not the situation facts, and only in a league game
  // with colour on.
  if (K != 0 || !colourleague(game)) return;
  const int w = f.own.w, l = f.own.l;
  // Order matters: the two-to-one tests come first because a 30-10 record would also pass the
  // plus-three test. 30-10 gives 1, 20-12 gives 2, 10-10 gives 4, 12-18 gives 16 and 5-20 gives 8.
  const int cls = 2 * l < w ? 1 : 2 * w < l ? 8 : l + 3 < w ? 2 : w + 3 < l ? 16 : 4;
  stpost(PBPPost285(cls));
}

// ---- calendar facts (kind 13) ----------------------------------------------------------------

// Month index 0 (October) .. 8 (June) of a month 1-12; -1 otherwise.
int monthindex(int month) {
  // October to December become 0-2 and January to June 3-8. July to September give -1, which
  // matches no month fact.
  if (month >= 10) return month - 10;
  if (month >= 1 && month <= 6) return month + 2;
  return -1;
}

template <int M>
int pmonth(const G&, const R& r, const I& game, int) {
  int month = 0;
  DB_splitDate(game.game.day, nullptr, &month, nullptr);
  // The fact is for the current month alone: the game's date must fall in month M and the team
  // must have a record there.
  return !bytes3(r, 262 + 4 * M).empty() && monthindex(month) == M ? 2 : 0;
}
template <int M>
void emonth(const G&, const R& r, const I&, int side, int) {
  // The triples step by 4 bytes and the two word tables by 2. For January (M = 3) the reads are at
  // 274, 308 and 328.
  const Triple t = bytes3(r, 262 + 4 * M);
  STEmit(13, {side, t.w, t.l, t.t, strd16(&r, 302 + 2 * M), strd16(&r, 322 + 2 * M), M, 0});
}

template <int D>
int pweekday(const G&, const R& r, const I& game, int) {
  // Same rule as for months, with the weekday of the game's day.
  return !bytes3(r, 342 + 4 * D).empty() && DB_weekday(game.game.day) == D ? 2 : 0;
}
template <int D>
void eweekday(const G&, const R& r, const I&, int side, int) {
  const Triple t = bytes3(r, 342 + 4 * D);
  // 9 + D places weekdays after the month numbers 0-8, so one token word runs from 0 to 15 for
  // both kinds of record.
  STEmit(13, {side, t.w, t.l, t.t, strd16(&r, 382 + 2 * D), strd16(&r, 402 + 2 * D), 9 + D, 0});
}

// ---- goals facts (kind 14) ---------------------------------------------------------------------

// Goals for and against by period p (0-2, 3 overtime) of a phase.
int periodfor(const R& r, int po, int p) { return strd16(&r, (po ? 526 : 494) + 2 * p); }
// Four words per table, one for each period. The playoff overtime figure, for instance, is at 534
// + 6 = 540.
int periodagainst(const R& r, int po, int p) { return strd16(&r, (po ? 534 : 502) + 2 * p); }

template <int K>
int pgoals(const G&, const R& r, const I&, int) {
  switch (K) {
    case 0: return r.season.goalsFor + r.season.goalsAgainst != 0 ? 2 : 0;
    case 1: return r.season.games >= 10 ? 2 : 0;
    // Overtime uses stperiod with >= 3, so second and later overtimes qualify as well.
    case 5: return periodfor(r, 0, 3) + periodagainst(r, 0, 3) != 0 && stperiod() >= 3 ? 2 : 0;
    // Facts 2, 3 and 4 stand for periods 0, 1 and 2, and come up only while that period is being
    // logged.
    default: return periodfor(r, 0, K - 2) + periodagainst(r, 0, K - 2) != 0 && P() == K - 2 ? 2 : 0;
  }
}

template <int K>
void egoals(const G&, const R& r, const I& game, int side, int po) {
  int gf, ga, mode;
  if (K == 0) {
    const db::TeamTotals& h = po ? r.playoffs : r.season;
    gf = h.goalsFor, ga = h.goalsAgainst, mode = po;
  } else if (K == 1) {
    gf = static_cast<int16_t>(r.lastTenGoalsFor), ga = static_cast<int16_t>(r.lastTenGoalsAgainst), mode = 2;
  } else {
    // Mode 0 or 1 is the phase total and 2 the last ten, so the period facts 2-5 continue with
    // modes 3-6.
    gf = periodfor(r, po, K - 2), ga = periodagainst(r, po, K - 2), mode = K + 1;
  }
  STEmit(14, {side, gf, ga, mode, stexh(game), 0});
  if (!colourleague(game)) return;
  // Integer form of a one-third margin. 90 goals for and 60 against give 80 < 90 and post 1; 70
  // and 60 pass neither test and post 2.
  if (K == 0) stpost(PBPPost287(ga * 4 / 3 < gf ? 1 : gf * 4 / 3 < ga ? 4 : 2));
  // The last-ten margin is 30 percent in floating point: 40 against 30 beats 39 and posts 1, while
  // 35 against 30 posts 2.
  if (K == 1) stpost(PBPPost287(gf > 1.3 * ga ? 1 : ga > 1.3 * gf ? 4 : 2));
}

// ---- streaks, scoring record, recap, last hat trick ----------------------------------------------

template <int K>
int pstreak(const G&, const R& r, const I&, int) {
  const int v = r.streak[K];
  // 11 or more is a strong fact and 6 to 10 a weak one, used when the search for grade 2 finds
  // nothing.
  return v > 10 ? 2 : v >= 6 ? 1 : 0;
}
template <int K>
void estreak(const G&, const R& r, const I& game, int side, int) {
  STEmit(16, {side, K, r.streak[K], r.longest[K], 0});
  if (colourleague(game)) stpost(PBPPost289(K < 2 ? 1 : 2, 1, -1));
}

int p60(const G& g, const R& r, const I&, int) {
  const int most = static_cast<int16_t>(r.mostGoals);
  // Qualifies from one goal short of the record: with a best of 8, tonight's seventh goal is
  // enough. A stored 0 means there is no record to chase.
  return most != 0 && g.goalsfor > most - 2 ? 2 : 0;
}
void e60(const G&, const R& r, const I&, int side, int) {
  STEmit(18, {side, static_cast<int16_t>(r.mostGoals), static_cast<int16_t>(r.mostGoalsGames), 0});
}

int p61(const G&, const R& r, const I&, int) {
  return (playoffflag() ? r.playoffs.games : r.season.games) != 0 ? 2 : 0;
}
// The recap: variant 1-3 drawn (the home side's 2 becomes 1); its three
// bytes of the recap area (counted from offset 236) and its day.
void e61(const G&, const R& r, const I& game, int side, int) {
  // After the next line the home side shows variant 1 two times out of three and variant 3
  // otherwise; the road side gets the three evenly.
  int v = STRandom() % 3 + 1;
  if (side == 0 && v == 2) v = 1;
  static constexpr int kBytes[3][3] = {{0, 1, 2}, {3, 4, 5}, {12, 13, 13}};
  const int* b = kBytes[v - 1];
  const int day = v == 3 ? strdday(&r, 250) : strdday(&r, 232);
  // The variant goes between the first recap byte and the other two. Variant 2 reads offsets 239,
  // 240 and 241 and takes its day from 232.
  STEmit(19, {side, strd8(&r, 236 + b[0]), v, strd8(&r, 236 + b[1]), strd8(&r, 236 + b[2]), day,
              sttoday(game), 0, 0});
}

// Grade 1 at best, so this fact yields to grade 2 facts found in the same search.
int p62(const G&, const R& r, const I&, int) { return stvalidday(strdday(&r, 256)) ? 1 : 0; }
void e62(const G&, const R& r, const I& game, int side, int) {
  const int day = strdday(&r, 256);
  STEmit(21, {side, strd8(&r, 252), day, sttoday(game), 0});
  // The split is at two weeks: a hat trick 14 days ago posts 1, one 13 days ago posts 2.
  if (colourleague(game)) stpost(PBPPost294(sttoday(game) - day > 13 ? 1 : 2));
}

}  // namespace

// Position is the fact number and must match stteamemitters entry for entry: 0-13 compare, 14-27
// stand alone, 28-36 months, 37-43 weekdays, 44-55 goals, 56-59 streaks, then 60-62. The record
// predicates appear twice because the same condition serves both card kinds.
const std::array<STTeamPredicate, kSTTeamFacts> stteampredicates = {
    pwlt<0>, pwlt<1>, pwlt<2>, pwlt<3>, pwlt<4>, pwlt<5>, pwlt<6>, pwlt<7>, pwlt<8>, pwlt<9>, pwlt<10>,
    pwlt<11>, pwlt<12>, pwlt<13>,
    pwlt<0>, pwlt<1>, pwlt<2>, pwlt<3>, pwlt<4>, pwlt<5>, pwlt<6>, pwlt<7>, pwlt<8>, pwlt<9>, pwlt<10>,
    pwlt<11>, pwlt<12>, pwlt<13>,
    pmonth<0>, pmonth<1>, pmonth<2>, pmonth<3>, pmonth<4>, pmonth<5>, pmonth<6>, pmonth<7>, pmonth<8>,
    pweekday<0>, pweekday<1>, pweekday<2>, pweekday<3>, pweekday<4>, pweekday<5>, pweekday<6>,
    pgoals<0>, pgoals<1>, pgoals<2>, pgoals<3>, pgoals<4>, pgoals<5>,
    pgoals<0>, pgoals<1>, pgoals<2>, pgoals<3>, pgoals<4>, pgoals<5>,
    pstreak<0>, pstreak<1>, pstreak<2>, pstreak<3>, p60, p61, p62};

// The engine calls these without a null check, so an entry must exist for each fact. The goals
// emitters fill two runs, 44-49 and 50-55, each with its own grade, so marking one used leaves its
// twin available.
const std::array<STTeamEmitter, kSTTeamFacts> stteamemitters = {
    ecompare<0>, ecompare<1>, ecompare<2>, ecompare<3>, ecompare<4>, ecompare<5>, ecompare<6>,
    ecompare<7>, ecompare<8>, ecompare<9>, ecompare<10>, ecompare<11>, ecompare<12>, ecompare<13>,
    ealone<0>, ealone<1>, ealone<2>, ealone<3>, ealone<4>, ealone<5>, ealone<6>,
    ealone<7>, ealone<8>, ealone<9>, ealone<10>, ealone<11>, ealone<12>, ealone<13>,
    emonth<0>, emonth<1>, emonth<2>, emonth<3>, emonth<4>, emonth<5>, emonth<6>, emonth<7>, emonth<8>,
    eweekday<0>, eweekday<1>, eweekday<2>, eweekday<3>, eweekday<4>, eweekday<5>, eweekday<6>,
    egoals<0>, egoals<1>, egoals<2>, egoals<3>, egoals<4>, egoals<5>,
    egoals<0>, egoals<1>, egoals<2>, egoals<3>, egoals<4>, egoals<5>,
    estreak<0>, estreak<1>, estreak<2>, estreak<3>, e60, e61, e62};
