// The 71 skater facts: tonight's scoring, season, career and league lines
// by situation, milestones, streaks, records, rankings and home and road
// splits. Where two thresholds are given as a / b below, a is the regular
// season's and b the playoffs'.
#include <algorithm>

#include "ingame/stattoken_facts.h"
#include "sound/commentary.h"

namespace {

using G = PlayerGameStats;
using C = db::CareerStats;
using S = db::SeasonStats;

// When stgame() is null the reference goes to one static, value-initialised record, so the helpers
// below need no null test of their own.
const db::GameInfo& game() {
  static const db::GameInfo zero{};
  return stgame() ? *stgame() : zero;
}
int today() { return sttoday(game()); }
int exh() { return stexh(game()); }
bool league() { return stleague(game()); }
bool late() { return stperiod() >= 2; }
int name(int index) { return PBPPlayerSpeechId(stplayer(index)); }
// Gate for most of the spoken lines: commentary must be on and the game a league one. The display
// line goes out through STEmit whether or not this holds.
bool colourleague() { return stcolour() && league(); }

// Scope words of the display kinds.
constexpr int kScopeTeam = 0;
constexpr int kScopeCareer = 1;
constexpr int kScopeLeague = 2;

// The line of a fact by its scope.
STLine scopeline(int scope, const C& c, const S& s, int po) {
  // Team and career lines both come out of the career record c, while the league line comes out of
  // the season record s. A scope other than 0 or 1 falls to the league line.
  switch (scope) {
    case kScopeTeam: return stskT(c, po);
    case kScopeCareer: return stskC(c, po);
    default: return stskL(s, po);
  }
}

// ---- tonight ------------------------------------------------------------------------

int p0(const G& g, const C&, const S&, int) { return stgG(g) > 1 || stgG(g) + stgA(g) > 2 ? 2 : 0; }
// A predicate and an emitter of the same number belong together through the two tables at the end:
// the p function returns a grade from 0 to 2, the e function sends the display words and then
// perhaps a spoken line. Here speech needs stcolour() but no league game.
void e0(const G& g, const C&, const S&, int, int i) {
  STEmit(3, {stside(i), stslot(i), stgG(g), stgA(g), stgPPG(g), stgSHG(g)});
  if (stcolour()) stpost(PBPPost255(1, name(i)));
}

int p1(const G& g, const C&, const S&, int) { return stgG(g) >= 3 ? 2 : 0; }


// Searches the event log from its start and stops at the third goal whose side and slot match the
// player. If fewer are found, the remaining times stay 0.
void e1(const G&, const C&, const S&, int, int i) {
  int32_t times[3] = {};
  int found = 0;
  const GameEventLog& log = game().stats.eventlog;
  // The stored count is held between 0 and the log's capacity, so a bad count cannot run the loop
  // past the events array.
  const int count = std::min<int>(std::max<int>(log.count, 0), kEventLogCapacity);
  for (int n = 0; n < count && found < 3; ++n) {
    const GameEvent& e = log.events[n];
    if (!(e.kind & kEventGoal) || e.who.side != stside(i) || e.who.player != stslot(i)) continue;
    // The clock goes in as seconds, so 4 minutes 30 becomes 270, and stmatchtime joins it with the
    // period.
    times[found++] = stmatchtime(e.period, e.minutes * 60 + e.seconds);
  }
  STEmit(7, {stside(i), stslot(i), times[0], times[1], times[2]});
  if (stcolour()) stpost(PBPPost260(1, name(i)));
}

// ---- season, career and league lines (kinds 22 to 28) ----------------------------------------

// The scoring commentary of facts 2 to 4: class by goals per game.
void scoringcomment(STLine l, int i) {
  if (!colourleague()) return;
  // Goals per hundred games in whole numbers: 30 goals in 40 games give 75 and class 2, 31 give 77
  // and class 1. From 26 to 50 the class is 4, below that 8. A line without games counts as 0,
  // which avoids the division and ends in class 8.
  const int q = l[kSkGP] != 0 ? l[kSkG] * 100 / l[kSkGP] : 0;
  const int cls = q >= 76 ? 1 : q > 50 ? 2 : q < 26 ? 8 : 4;
  stpost(PBPPost265(cls, 1, name(i)));
}

void emitscoring(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(22, {stside(i), stslot(i), l[kSkG], l[kSkA], l[kSkGP], l[kSkPM], 0, po, scope, exh(),
              stteambyte(c)});
  scoringcomment(l, i);
}

// A team line with the same goals as the league line is dropped. Otherwise 31 points in the
// regular season or 11 in the playoffs give grade 2, and a smaller nonzero total gives 1.
int p2(const G&, const C& c, const S& s, int po) {
  const STLine t = stskT(c, po);
  if (t[kSkG] == stskL(s, po)[kSkG]) return 0;
  if (t[kSkPTS] > (po ? 10 : 30)) return 2;
  return t[kSkPTS] != 0 ? 1 : 0;
}
int p3(const G&, const C& c, const S&, int po) {
  const STLine l = stskC(c, po);
  // Goals or points alone are enough for grade 2: 251 regular-season goals pass whatever the
  // points. Below that the points alone decide, so 101 give grade 1 and 100 give 0.
  if (po ? (l[kSkG] > 20 || l[kSkPTS] > 40) : (l[kSkG] > 250 || l[kSkPTS] > 500)) return 2;
  return l[kSkPTS] > (po ? 10 : 100) ? 1 : 0;
}
int p4(const G&, const C&, const S& s, int po) {
  const STLine l = stskL(s, po);
  if (l[kSkPTS] == 0 || (po && l[kSkGP] == 0)) return 0;
  // The regular season asks for more than a point a game, the playoffs for more than half a point,
  // rounded down: with 7 playoff games the limit is 3, so 4 points give grade 2 and 3 give 1.
  return l[kSkPTS] > (po ? l[kSkGP] / 2 : l[kSkGP]) ? 2 : 1;
}
void e2(const G&, const C& c, const S& s, int po, int i) { emitscoring(kScopeTeam, c, s, po, i); }
void e3(const G&, const C& c, const S& s, int po, int i) { emitscoring(kScopeCareer, c, s, po, i); }
void e4(const G&, const C& c, const S& s, int po, int i) { emitscoring(kScopeLeague, c, s, po, i); }

void emitpp(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(23, {stside(i), stslot(i), l[kSkG], l[kSkPPG], 0, po, scope, exh(), stteambyte(c)});
  if (colourleague()) stpost(PBPPost266(1, name(i)));
}
// The equality test also covers a player with no such goals on either line. After it, 21 or more
// in the regular season give grade 2 and 1 to 20 give grade 1.
int p5(const G&, const C& c, const S& s, int po) {
  if (!stpowerplay()) return 0;
  const int ppg = stskT(c, po)[kSkPPG];
  if (ppg == stskL(s, po)[kSkPPG]) return 0;
  return ppg > (po ? 5 : 20) ? 2 : ppg != 0 ? 1 : 0;
}
int p6(const G&, const C& c, const S&, int po) {
  if (!stpowerplay()) return 0;
  const int ppg = stskC(c, po)[kSkPPG];
  if (ppg > (po ? 10 : 100)) return 2;
  // Between the limits the two seasons differ: one playoff goal is enough for grade 1, while the
  // regular season needs 31 to 100.
  return (po ? ppg != 0 : ppg > 30) ? 1 : 0;
}
int p7(const G&, const C&, const S& s, int po) {
  if (!stpowerplay()) return 0;
  const STLine l = stskL(s, po);
  const int ppg = l[kSkPPG];
  if (ppg == 0) return 0;
  if (po) return 2;
  // Grade 2 means that more than a tenth of the goals came on the power play: with 3 of them, 29
  // goals in all give 2 and 30 give 1.
  return l[kSkG] < 10 * ppg ? 2 : 1;
}
void e5(const G&, const C& c, const S& s, int po, int i) { emitpp(kScopeTeam, c, s, po, i); }
void e6(const G&, const C& c, const S& s, int po, int i) { emitpp(kScopeCareer, c, s, po, i); }
void e7(const G&, const C& c, const S& s, int po, int i) { emitpp(kScopeLeague, c, s, po, i); }

void emitpk(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(24, {stside(i), stslot(i), l[kSkSHG], 0, po, scope, exh(), stteambyte(c)});
  if (colourleague()) stpost(PBPPost268(1, 1, name(i)));
}
// The short-handed facts 8 to 10 wait for the same stpowerplay() condition as the power-play
// facts. One goal is enough for grade 2 in the playoffs; the regular season needs 6, and 1 to 5
// give grade 1.
int p8(const G&, const C& c, const S& s, int po) {
  if (!stpowerplay()) return 0;
  const int shg = stskT(c, po)[kSkSHG];
  if (shg == stskL(s, po)[kSkSHG] || shg == 0) return 0;
  return po || shg > 5 ? 2 : 1;
}
int p9(const G&, const C& c, const S&, int po) {
  if (!stpowerplay()) return 0;
  const int shg = stskC(c, po)[kSkSHG];
  if (po ? shg != 0 : shg > 10) return 2;
  return !po && shg > 3 ? 1 : 0;
}
// There is no grade 1 here: the league line passes with 4 goals in the regular season or 1 in the
// playoffs, or not at all.
int p10(const G&, const C&, const S& s, int po) {
  if (!stpowerplay()) return 0;
  const int shg = stskL(s, po)[kSkSHG];
  return (po ? shg != 0 : shg > 3) ? 2 : 0;
}
void e8(const G&, const C& c, const S& s, int po, int i) { emitpk(kScopeTeam, c, s, po, i); }
void e9(const G&, const C& c, const S& s, int po, int i) { emitpk(kScopeCareer, c, s, po, i); }
void e10(const G&, const C& c, const S& s, int po, int i) { emitpk(kScopeLeague, c, s, po, i); }

// Game-winning (field kSkGWG, kind 25, the go-ahead flag) and game-tying
// (kSkGTG, kind 26, the tying flag) facts share their rules.
bool clutchflag(const G& g, int field) { return field == kSkGWG ? stgahead(g) : stgtying(g); }
// Needs both the flag for the kind of goal and a late period. The team figure must also be nonzero
// and differ from the league figure.
int clutchteam(const G& g, const C& c, const S& s, int po, int field) {
  if (!clutchflag(g, field) || !late()) return 0;
  const int v = stskT(c, po)[field];
  return v != 0 && v != stskL(s, po)[field] ? 2 : 0;
}
int clutchcareer(const G& g, const C& c, int po, int field) {
  if (!clutchflag(g, field) || !late()) return 0;
  const STLine l = stskC(c, po);
  const int v = l[field];
  if (po) return v != 0 ? 2 : 0;
  if (v > 20 * l[kSkGP]) return 2;
  return v > 10 ? 1 : 0;
}
int clutchleague(const G& g, const S& s, int po, int field) {
  if (!clutchflag(g, field) || !late()) return 0;
  const int v = stskL(s, po)[field];
  return (po ? v != 0 : v > 3) ? 2 : 0;
}
// The field chooses the display kind as well as the value, so a field other than kSkGWG goes out
// as kind 26.
void emitclutch(int scope, int field, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(field == kSkGWG ? 25 : 26, {stside(i), stslot(i), l[field], 0, po, scope, exh(), stteambyte(c)});
  if (!colourleague()) return;
  // Such goals per hundred games, rounded down: in 80 games 9 goals give 11 and class 1, 8 give 10
  // and class 2, and 2 give 2 and class 4.
  const int q = l[kSkGP] != 0 ? l[field] * 100 / l[kSkGP] : 0;
  stpost(PBPPost270(q > 10 ? 1 : q > 2 ? 2 : 4, 1, name(i)));
}
int p11(const G& g, const C& c, const S& s, int po) { return clutchteam(g, c, s, po, kSkGWG); }
int p12(const G& g, const C& c, const S&, int po) { return clutchcareer(g, c, po, kSkGWG); }
int p13(const G& g, const C&, const S& s, int po) { return clutchleague(g, s, po, kSkGWG); }
int p14(const G& g, const C& c, const S& s, int po) { return clutchteam(g, c, s, po, kSkGTG); }
int p15(const G& g, const C& c, const S&, int po) { return clutchcareer(g, c, po, kSkGTG); }
int p16(const G& g, const C&, const S& s, int po) { return clutchleague(g, s, po, kSkGTG); }
void e11(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeTeam, kSkGWG, c, s, po, i); }
void e12(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeCareer, kSkGWG, c, s, po, i); }
void e13(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeLeague, kSkGWG, c, s, po, i); }
void e14(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeTeam, kSkGTG, c, s, po, i); }
void e15(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeCareer, kSkGTG, c, s, po, i); }
void e16(const G&, const C& c, const S& s, int po, int i) { emitclutch(kScopeLeague, kSkGTG, c, s, po, i); }

// Multiplying instead of dividing keeps empty lines harmless: without goals neither test can hold
// and the grade is 0, so p18 and p19 need no check first. With 10 goals, 49 shots give grade 2, 50
// give 1 and 100 give 0.
int shootinggrade(STLine l) {
  if (l[kSkSOG] < 5 * l[kSkG]) return 2;
  return l[kSkSOG] < 10 * l[kSkG] ? 1 : 0;
}
int p17(const G&, const C& c, const S& s, int po) {
  const STLine t = stskT(c, po);
  if (t[kSkSOG] == 0 || t[kSkSOG] == stskL(s, po)[kSkSOG]) return 0;
  return shootinggrade(t);
}
int p18(const G&, const C& c, const S&, int po) { return shootinggrade(stskC(c, po)); }
int p19(const G&, const C&, const S& s, int po) { return shootinggrade(stskL(s, po)); }

void emitshooting(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  // The last words run exh, scope, po here, whereas kinds 22 to 26 and 28 send po, scope, exh. The
  // order belongs to the kind, so do not copy the list from a neighbour.
  STEmit(27, {stside(i), stslot(i), l[kSkG], l[kSkSOG], 0, exh(), scope, po, stteambyte(c)});
  const int perGame = l[kSkGP] != 0 ? l[kSkSOG] * 100 / l[kSkGP] : 0;
  // Class by shots per hundred games: 100 shots in 80 games make 125 and class 2, 96 make 120 and
  // class 4, and 50 or less is class 8.
  const int cls = perGame > 200 ? 1 : perGame > 120 ? 2 : perGame <= 50 ? 8 : 4;
  const int h = l[kSkSOG] != 0 ? l[kSkG] * 100 / l[kSkSOG] : 0;
  // h is the scoring percentage cut to a whole number, so 10 goals on 95 shots count as 10 and
  // take this branch although shootinggrade gives them 1. The spoken line here carries the
  // shot-volume class, and for the team scope it does not need a league game.
  if (h <= 10) {
    const bool allowed = scope == kScopeTeam ? stcolour() : colourleague();
    if (allowed) stpost(PBPPost253(cls, 1, name(i)));
    return;
  }
  if (!colourleague()) return;
  // Above 10 percent the career line is spoken just for class 2 and the league line just for class
  // 1; the team line is spoken for each class.
  if ((scope == kScopeCareer && cls != 2) || (scope == kScopeLeague && cls != 1)) return;
  stpost(PBPPost249(1, name(i)));
}
void e17(const G&, const C& c, const S& s, int po, int i) { emitshooting(kScopeTeam, c, s, po, i); }
void e18(const G&, const C& c, const S& s, int po, int i) { emitshooting(kScopeCareer, c, s, po, i); }
void e19(const G&, const C& c, const S& s, int po, int i) { emitshooting(kScopeLeague, c, s, po, i); }

int p20(const G&, const C& c, const S& s, int po) {
  const STLine t = stskT(c, po);
  if (t[kSkPIM] == stskL(s, po)[kSkPIM]) return 0;
  // The limits scale with games, which also avoids dividing by zero: over 40 games 161 gives grade
  // 2, 81 gives 1 and 80 gives 0.
  return t[kSkPIM] > 4 * t[kSkGP] ? 2 : t[kSkPIM] > 2 * t[kSkGP] ? 1 : 0;
}
int p21(const G&, const C& c, const S&, int po) {
  const STLine l = stskC(c, po);
  return l[kSkPIM] > 4 * l[kSkGP] ? 2 : l[kSkPIM] > 2 * l[kSkGP] ? 1 : 0;
}
// The league line's grade 1 compares ten times the minutes, as the rule is
// kept.
int p22(const G&, const C&, const S& s, int po) {
  const STLine l = stskL(s, po);
  return l[kSkPIM] > 4 * l[kSkGP] ? 2 : 10 * l[kSkPIM] > 2 * l[kSkGP] ? 1 : 0;
}
void emitpim(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(28, {stside(i), stslot(i), l[kSkPIM], l[kSkGP], 0, po, scope, exh(), stteambyte(c)});
}
void e20(const G&, const C& c, const S& s, int po, int i) { emitpim(kScopeTeam, c, s, po, i); }
void e21(const G&, const C& c, const S& s, int po, int i) { emitpim(kScopeCareer, c, s, po, i); }
void e22(const G&, const C& c, const S& s, int po, int i) { emitpim(kScopeLeague, c, s, po, i); }

// ---- last game, milestones and records -------------------------------------------------------

int p23(const G&, const C& c, const S&, int) {
  const STLine lg = stskLG(c);
  int n = 0;
  // Counts how many of the seven fields are nonzero, not their sum: three goals alone count once
  // and fail, while a goal and an assist make two and pass. kSkPM is sent by e23 but not counted.
  for (int f : {kSkG, kSkA, kSkPIM, kSkGWG, kSkGTG, kSkPPG, kSkSHG}) n += lg[f] != 0;
  return n >= 2 ? 2 : 0;
}
void e23(const G&, const C& c, const S&, int, int i) {
  const STLine lg = stskLG(c);
  // strd8 and strdday take offsets into the career record, here and in the facts below, so a
  // change to that record's layout must be carried into these numbers by hand.
  STEmit(29, {stside(i), stslot(i), strd8(&c, 142), lg[kSkG], lg[kSkA], lg[kSkPIM], lg[kSkPM],
              lg[kSkGWG], lg[kSkGTG], lg[kSkPPG], lg[kSkSHG], 0, strdday(&c, 140), today()});
}

// Milestones: the career total after tonight at an exact nonzero multiple.
int milestone(int total, int step) { return league() && total > 0 && total % step == 0 ? 2 : 0; }
// Adds tonight's figures to the career line of the current season type, so regular season and
// playoffs reach their milestones separately. With 98 goals before, 2 tonight make 100 and pass;
// with 99 before, 2 make 101 and the milestone is stepped over. The default case counts tonight as
// one more game.
int mstotal(int which, const G& g, const C& c, int po) {
  const STLine l = stskC(c, po);
  switch (which) {
    case 0: return l[kSkG] + stgG(g);
    case 1: return l[kSkA] + stgA(g);
    case 2: return l[kSkPTS] + stgG(g) + stgA(g);
    case 3: return l[kSkPIM] + stgPIM(g);
    case 4: return l[kSkPPG] + stgPPG(g);
    case 5: return l[kSkSHG] + stgSHG(g);
    default: return l[kSkGP] + 1;
  }
}
// Both arrays are indexed by the case numbers of mstotal, so their order must change together with
// that switch.
constexpr int kMilestoneStep[7] = {100, 100, 100, 500, 100, 50, 100};
constexpr int kMilestoneClass[7] = {1, 2, 4, 4, 4, 4, 4};
template <int W>
int pmilestone(const G& g, const C& c, const S&, int po) {
  return milestone(mstotal(W, g, c, po), kMilestoneStep[W]);
}
template <int W>
void emilestone(const G& g, const C& c, const S&, int po, int i) {
  STEmit(30, {stside(i), stslot(i), W, mstotal(W, g, c, po), stskC(c, po)[kSkGP] + 1});
  if (stcolour()) stpost(PBPPost272(kMilestoneClass[W]));
}

// Passes on exactly two goals tonight; a third one takes the fact away again and lets p1 pass
// instead.
int p31(const G& g, const C& c, const S&, int) { return stgG(g) == 2 && stvalidday(strdday(&c, 144)) ? 2 : 0; }
void e31(const G&, const C& c, const S&, int, int i) {
  STEmit(31, {stside(i), stslot(i), strd8(&c, 143), strdday(&c, 144), today()});
}

int p32(const G& g, const C& c, const S&, int) { return stgahead(g) && stvalidday(strdday(&c, 282)) ? 2 : 0; }
void e32(const G&, const C& c, const S&, int, int i) {
  const int day = strdday(&c, 282);
  STEmit(32, {stside(i), stslot(i), strd8(&c, 284), day, today()});
  if (!colourleague()) return;
  const int since = today() - day;
  // The order of the tests matters, since class 2 is what the others leave: 31 days or more give
  // 4, 16 to 30 give 1, 0 to 3 give 8, and 4 to 15 give 2.
  const int cls = since > 30 ? 4 : since >= 16 ? 1 : since < 4 ? 8 : 2;
  stpost(PBPPost276(cls, 1, name(i)));
}

int p33(const G& g, const C& c, const S&, int) {
  const int five = strd8(&c, 149);
  // Equalling the stored figure is enough, but both it and tonight's goals must be at least 4.
  // With 5 stored, 4 goals tonight fail and 5 pass.
  return stgG(g) > 3 && five > 3 && stgG(g) >= five && stvalidday(strdday(&c, 146)) ? 2 : 0;
}
void e33(const G&, const C& c, const S&, int, int i) {
  // Kind 33 is shared with e34; the third word, 0 here and 1 there, tells the two apart.
  STEmit(33, {stside(i), stslot(i), 0, strd8(&c, 149), strd8(&c, 148), strdday(&c, 146), today()});
}
int bestgame(const C& c) { return strd8(&c, 150) + strd8(&c, 151); }
int p34(const G& g, const C& c, const S&, int) {
  const int b = bestgame(c);
  // An empty record sums to 0, which any player would equal, so it is ruled out first. With stored
  // bytes 2 and 3, five points tonight pass.
  return b > 0 && stgG(g) + stgA(g) >= b && stvalidday(strdday(&c, 152)) ? 2 : 0;
}
void e34(const G&, const C& c, const S&, int, int i) {
  STEmit(33, {stside(i), stslot(i), 1, bestgame(c), strd8(&c, 154), strdday(&c, 152), today()});
}

// Good games: (tonight's test, count byte of the career record).
bool goodtonight(int w, const G& g) {
  // Cases 1 to 3 exclude one another, but case 0 overlaps them: two goals tonight satisfy both
  // case 0 and case 1, so two of these facts can pass together.
  switch (w) {
    case 0: return stgG(g) + stgA(g) > 1;
    case 1: return stgG(g) == 2;
    case 2: return stgG(g) == 3;
    default: return stgG(g) > 3;
  }
}
// W picks both tonight's test and the stored count at offset 155 + W, so the four counts must lie
// side by side in the order of the goodtonight cases. A stored count of 0 fails the fact.
template <int W>
int pgood(const G& g, const C& c, const S&, int) {
  return goodtonight(W, g) && strd8(&c, 155 + W) != 0 ? 2 : 0;
}
template <int W>
void egood(const G&, const C& c, const S&, int, int i) {
  STEmit(34, {stside(i), stslot(i), W, strd8(&c, 155 + W), 0});
}

// ---- rankings ---------------------------------------------------------------------------------

// Category 0-10 to the stat-line field: games, then goals .. shots.
constexpr int kRankField[11] = {kSkGP, kSkG, kSkA, kSkPTS, kSkPM, kSkPIM, kSkPPG, kSkSHG, kSkGWG, kSkGTG, kSkSOG};

// Four tables of 16-bit ranks start at offsets 160, 184, 208 and 232, regular season before
// playoffs for each ranking. They lie 24 bytes apart, room for 12 entries, so a field number of 12
// or more would read into the next table. Entries follow the stat-line fields, not the categories,
// hence the step through kRankField.
int rank(const C& c, int ranking, int po, int category) {
  const int base = ranking == 0 ? (po ? 184 : 160) : (po ? 232 : 208);
  return strd16(&c, base + 2 * kRankField[category]);
}
int rankvalue(const S& s, int po, int category) { return stskL(s, po)[kRankField[category]]; }

template <int R, int Cat>
int prank(const G&, const C& c, const S& s, int po) {
  if (Cat == 0) return 0;
  // Categories 6 and 7 are the power-play and short-handed goals, which wait for stpowerplay() as
  // facts 5 to 10 do.
  if ((Cat == 6 || Cat == 7) && !stpowerplay()) return 0;
  // Stored ranks below 10 pass. The value must also be nonzero, so a good rank with nothing scored
  // is left out.
  if (rank(c, R, po, Cat) >= 10 || rankvalue(s, po, Cat) == 0) return 0;
  return R == 0 ? 2 : 1;
}
template <int R, int Cat>
void erank(const G&, const C& c, const S& s, int po, int i) {
  STEmit(35, {stside(i), stslot(i), R, po, Cat, rank(c, R, po, Cat), rankvalue(s, po, Cat),
              stskL(s, po)[kSkGP]});
  if (!colourleague()) return;
  // Of the ranking facts just categories 9 and 10, game-tying goals and shots, have a spoken line;
  // the others are display only.
  if (Cat == 9) stpost(PBPPost247(1, 1, name(i)));
  if (Cat == 10) stpost(PBPPost253(1, 1, name(i)));
}

// ---- firsts, streaks, splits, awards ---------------------------------------------------------------

int p61(const G& g, const C& c, const S&, int) {
  // Regular-season and playoff goals are added together here, unlike in the milestones. Tonight's
  // goals are not in the sum, so a player with 9 before tonight still passes.
  const int careergoals = stskC(c, 0)[kSkG] + stskC(c, 1)[kSkG];
  return careergoals < 10 && stgG(g) > 0 && stvalidday(strdday(&c, 256)) ? 1 : 0;
}
void e61(const G&, const C& c, const S&, int, int i) { STEmit(36, {stside(i), stslot(i), strdday(&c, 256)}); }

// Five or more give grade 2, 3 or 4 give grade 1. p65 reads a larger count and has its own scale,
// 101 and 51.
int streakgrade(int v) { return v > 4 ? 2 : v >= 3 ? 1 : 0; }
int p62(const G&, const C& c, const S&, int) { return streakgrade(strd16(&c, 258)); }
int p63(const G&, const C& c, const S&, int) { return streakgrade(strd16(&c, 260)); }
int p64(const G&, const C& c, const S&, int) { return streakgrade(strd16(&c, 262)); }
int p65(const G&, const C& c, const S&, int) {
  const int v = strd16(&c, 264);
  return v > 100 ? 2 : v >= 51 ? 1 : 0;
}
// Facts 62 to 65 share kind 37, and the third word, 0 to 3, says which of them it is.
void e62(const G&, const C& c, const S&, int, int i) {
  STEmit(37, {stside(i), stslot(i), 0, strd16(&c, 258), strd16(&c, 298), 0});
}
void e63(const G&, const C& c, const S&, int, int i) {
  STEmit(37, {stside(i), stslot(i), 1, strd16(&c, 260), strd16(&c, 300), 0});
}
void e64(const G&, const C& c, const S&, int, int i) {
  STEmit(37, {stside(i), stslot(i), 2, strd16(&c, 262), strd16(&c, 262), 0});
}
void e65(const G&, const C& c, const S&, int, int i) {
  STEmit(37, {stside(i), stslot(i), 3, strd16(&c, 264), strd16(&c, 302), 0});
  if (stcolour()) stpost(PBPPost283(1));
}

int p66(const G&, const C& c, const S&, int) { return strd16(&c, 274) != 0 ? 1 : 0; }
int p67(const G&, const C& c, const S&, int) { return strd16(&c, 280) != 0 ? 1 : 0; }
// Both split facts send the same four figures and differ in the word which. The spoken class
// compares the two sums: 5 + 7 against 4 + 6 gives class 1, and equal sums give class 2.
void emitsplit(int which, const C& c, int i) {
  const int hg = strd16(&c, 270), ha = strd16(&c, 272), rg = strd16(&c, 276), ra = strd16(&c, 278);
  STEmit(38, {stside(i), stslot(i), which, hg, ha, rg, ra});
  if (colourleague()) stpost(PBPPost295(rg + ra < hg + ha ? 1 : 2, 1, name(i)));
}
void e66(const G&, const C& c, const S&, int, int i) { emitsplit(0, c, i); }
void e67(const G&, const C& c, const S&, int, int i) { emitsplit(1, c, i); }

int p68(const G&, const C& c, const S&, int) {
  const int time = strd16(&c, 290);
  // A stored 0 counts as no entry, so the fact passes for 1 to 99.
  return time != 0 && time < 100 ? 1 : 0;
}
void e68(const G&, const C& c, const S&, int, int i) {
  STEmit(39, {stside(i), stslot(i), strd16(&c, 288), strd16(&c, 290)});
  if (stcolour()) stpost(PBPPost297(1));
}

// The cast keeps the value between 0 and 65535, so a set top bit does not make it negative.
int awardbits(const C& c) { return static_cast<uint16_t>(strd16(&c, 296)); }
int p69(const G&, const C& c, const S&, int) { return awardbits(c) != 0 ? 1 : 0; }
void e69(const G&, const C& c, const S&, int, int i) {
  // The lowest set bit among the first ten wins: bits 1 and 2 together send 1. The start value 10
  // is what goes out when none of the ten is set.
  int index = 10;
  for (int b = 0; b < 10; ++b)
    if (awardbits(c) & (1 << b)) {
      index = b;
      break;
    }
  STEmit(40, {stside(i), stslot(i), index});
}

void e70(const G&, const C& c, const S&, int, int i) { stemitacquisition(c, i); }

}  // namespace

// The position in the list is the fact number: 24 to 30 are the milestones, 35 to 38 the good
// games, 39 to 49 and 50 to 60 the two rankings. Entries 39, 50 and 70 are null, so a caller must
// test an entry before calling it. An entry left out would shift all later facts against their
// emitters and leave a null at the end without a compile error.
const std::array<STPlayerPredicate, kSTSkaterFacts> stskaterpredicates = {
    p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23,
    pmilestone<0>, pmilestone<1>, pmilestone<2>, pmilestone<3>, pmilestone<4>, pmilestone<5>, pmilestone<6>,
    p31, p32, p33, p34, pgood<0>, pgood<1>, pgood<2>, pgood<3>,
    nullptr, prank<0, 1>, prank<0, 2>, prank<0, 3>, prank<0, 4>, prank<0, 5>, prank<0, 6>, prank<0, 7>,
    prank<0, 8>, prank<0, 9>, prank<0, 10>,
    nullptr, prank<1, 1>, prank<1, 2>, prank<1, 3>, prank<1, 4>, prank<1, 5>, prank<1, 6>, prank<1, 7>,
    prank<1, 8>, prank<1, 9>, prank<1, 10>,
    p61, p62, p63, p64, p65, p66, p67, p68, p69, nullptr};

// Must keep the order of the predicate table position by position. Unlike there, each entry is
// filled, including the three whose predicate is null.
const std::array<STPlayerEmitter, kSTSkaterFacts> stskateremitters = {
    e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15, e16, e17, e18, e19, e20, e21, e22, e23,
    emilestone<0>, emilestone<1>, emilestone<2>, emilestone<3>, emilestone<4>, emilestone<5>, emilestone<6>,
    e31, e32, e33, e34, egood<0>, egood<1>, egood<2>, egood<3>,
    erank<0, 0>, erank<0, 1>, erank<0, 2>, erank<0, 3>, erank<0, 4>, erank<0, 5>, erank<0, 6>, erank<0, 7>,
    erank<0, 8>, erank<0, 9>, erank<0, 10>,
    erank<1, 0>, erank<1, 1>, erank<1, 2>, erank<1, 3>, erank<1, 4>, erank<1, 5>, erank<1, 6>, erank<1, 7>,
    erank<1, 8>, erank<1, 9>, erank<1, 10>,
    e61, e62, e63, e64, e65, e66, e67, e68, e69, e70};
