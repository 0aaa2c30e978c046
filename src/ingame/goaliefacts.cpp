// The 37 goalie facts: saves and shutouts tonight, season and career lines,
// streaks, firsts, relief appearances and home and road records.
#include "ingame/stattoken_facts.h"
#include "sound/commentary.h"

namespace {

using G = PlayerGameStats;
using C = db::CareerStats;
using S = db::SeasonStats;

// Falls back to an all-zero record when stgame() is null, so today(), exh() and colourleague() can
// read a game without a check. The fallback is static because the function returns a reference
// that must outlive the call.
const db::GameInfo& game() {
  static const db::GameInfo zero{};
  return stgame() ? *stgame() : zero;
}
int today() { return sttoday(game()); }
int exh() { return stexh(game()); }
// Gate for commentary drawn from season or career lines: it needs both stcolour() and a league
// game. The cards about tonight, e0 and e1, test stcolour() alone.
bool colourleague() { return stcolour() && stleague(game()); }
int name(int index) { return PBPPlayerSpeechId(stplayer(index)); }

constexpr int kScopeTeam = 0;
constexpr int kScopeCareer = 1;
constexpr int kScopeLeague = 2;

// Picks the line a card reports on. Team and career scope read the CareerStats record, while any
// other value reads SeasonStats, so a new scope needs its own case or it silently becomes the
// league line.
STLine scopeline(int scope, const C& c, const S& s, int po) {
  switch (scope) {
    case kScopeTeam: return stgoT(c, po);
    case kScopeCareer: return stgoC(c, po);
    default: return stgoL(s, po);
  }
}
int saves(STLine l) { return l[kGoSA] - l[kGoGA]; }

// ---- tonight ----------------------------------------------------------------------------

int p0(const G& g, const C&, const S&, int) { return stgSA(g) - stgGA(g) > 20 ? 2 : 0; }
void e0(const G& g, const C&, const S&, int, int i) {
  STEmit(2, {stside(i), stslot(i), stgGA(g), stgSA(g)});
  if (stcolour()) stpost(PBPPost237(1, name(i)));
}

// Needs logged period 2 with at most 299 seconds left and no goal against; exactly 300 seconds
// still gives 0.
int p1(const G& g, const C&, const S&, int) {
  return stloggedperiod() == 2 && stsecondsleft() < 300 && stgGA(g) == 0 ? 2 : 0;
}
void e1(const G& g, const C&, const S&, int, int i) {
  // The time as a time of the match, as the card's time format reads it
  // (the goal times of a hat trick are written the same way).
  STEmit(6, {stside(i), stslot(i), stgSA(g) - stgGA(g), stmatchtime(stloggedperiod(), stsecondsleft())});
  if (stcolour()) stpost(PBPPost258(1, name(i)));
}

// ---- the league season --------------------------------------------------------------------

int p2(const G&, const C&, const S&, int) { return 1; }
void e2(const G&, const C&, const S& s, int po, int i) {
  const STLine l = stgoL(s, po);
  STEmit(42, {stside(i), stslot(i), l[kGoMIN], l[kGoGP], l[kGoGA], l[kGoGAA], l[kGoSV], l[kGoW], l[kGoL],
              l[kGoT], 0, po, exh()});
}

// Grades saves per game by multiplying the games out, which keeps fractions and never divides by
// zero games. Over 10 games, 251 saves grade 2, 201 to 250 grade 1, and 200 grade 0.
int savesgrade(STLine l) {
  if (saves(l) > 25 * l[kGoGP]) return 2;
  return saves(l) > 20 * l[kGoGP] ? 1 : 0;
}
int p3(const G&, const C&, const S& s, int po) { return savesgrade(stgoL(s, po)); }
void e3(const G&, const C&, const S& s, int po, int i) {
  const STLine l = stgoL(s, po);
  STEmit(43, {stside(i), stslot(i), saves(l), l[kGoGP], 0, po, exh()});
}

// A single goal gives the top grade whatever the assists; without one, it takes five assists to
// reach 1.
int p4(const G&, const C&, const S& s, int po) {
  const STLine l = stgoL(s, po);
  return l[kGoG] != 0 ? 2 : l[kGoA] > 4 ? 1 : 0;
}
void e4(const G&, const C&, const S& s, int po, int i) {
  const STLine l = stgoL(s, po);
  STEmit(44, {stside(i), stslot(i), l[kGoG], l[kGoA], 0, po, exh()});
  if (colourleague()) stpost(PBPPost239());
}

int p5(const G&, const C&, const S& s, int po) {
  const int pim = stgoL(s, po)[kGoPIM];
  return pim > 10 ? 2 : pim != 0 ? 1 : 0;
}
void e5(const G&, const C&, const S& s, int po, int i) {
  STEmit(45, {stside(i), stslot(i), stgoL(s, po)[kGoPIM], 0, po, exh()});
}

int p6(const G&, const C&, const S& s, int po) {
  const int so = stgoL(s, po)[kGoSO];
  return so > 1 ? 2 : so != 0 ? 1 : 0;
}
// This card's argument list ends with exh() before po, the reverse of kinds 42 to 45, so the lists
// can't be copied from one to the other.
void e6(const G&, const C&, const S& s, int po, int i) {
  const STLine l = stgoL(s, po);
  STEmit(46, {stside(i), stslot(i), l[kGoSO], l[kGoGP], 0, exh(), po});
  if (!colourleague()) return;
  // Whole percent of games that were shutouts, rounded down, with zero games read as 0. One in 9
  // gives 11 and posts code 1; one in 10 gives exactly 10 and posts code 2.
  const int q = l[kGoGP] != 0 ? l[kGoSO] * 100 / l[kGoGP] : 0;
  stpost(PBPPost241(q <= 10 ? 2 : 1));
}

// ---- goals-against average, record and save percentage (kinds 47-49) -----------------------------

// The average's bounds stay as the rule has them (2500 and 4000, that is
// 25.00 and 40.00 goals a game).
int gaagrade(STLine l) {
  const int gaa = l[kGoGAA];
  // Must come first: a zero average would otherwise pass the test below and earn the top grade.
  if (gaa == 0) return 0;
  return gaa < 2500 ? 2 : gaa < 4000 ? 1 : 0;
}
int p7(const G&, const C& c, const S&, int po) { return gaagrade(stgoC(c, po)); }
int p9(const G&, const C&, const S& s, int po) { return gaagrade(stgoL(s, po)); }
// Shared by the three scopes. The scope both selects the line and travels in the card, so the
// figures and their label can't disagree.
void emitgaa(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(47, {stside(i), stslot(i), l[kGoGAA], l[kGoGP], scope, 0, exh(), po, stteambyte(c)});
  if (colourleague()) stpost(PBPPost250(l[kGoGAA] >= 200 ? 1 : 2, 1, name(i)));
}
void e7(const G&, const C& c, const S& s, int po, int i) { emitgaa(kScopeCareer, c, s, po, i); }
void e8(const G&, const C& c, const S& s, int po, int i) { emitgaa(kScopeTeam, c, s, po, i); }
void e9(const G&, const C& c, const S& s, int po, int i) { emitgaa(kScopeLeague, c, s, po, i); }

int p10(const G&, const C& c, const S&, int po) {
  const STLine l = stgoC(c, po);
  return l[kGoW] + l[kGoL] + l[kGoT] != 0 ? 1 : 0;
}
int p12(const G&, const C&, const S& s, int po) {
  const STLine l = stgoL(s, po);
  return l[kGoW] + 2 * l[kGoL] != 0 ? 1 : 0;
}
void emitrecord(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  const int w = l[kGoW], lo = l[kGoL], t = l[kGoT];
  STEmit(48, {stside(i), stslot(i), w, lo, t, l[kGoGP], scope, 0, exh(), po, stteambyte(c)});
  if (!colourleague()) return;
  // The order matters, since a record passing the first test usually passes the second too. 10-4-0
  // gives 4 because 8 < 10; 10-6-0 fails that but has more wins than losses and gives 1; 6-6-0
  // gives 2.
  const int cls = 2 * lo < w + t ? 4 : lo < w ? 1 : 2;
  stpost(PBPPost245(cls, 1, name(i)));
}
void e10(const G&, const C& c, const S& s, int po, int i) { emitrecord(kScopeCareer, c, s, po, i); }
void e11(const G&, const C& c, const S& s, int po, int i) { emitrecord(kScopeTeam, c, s, po, i); }
void e12(const G&, const C& c, const S& s, int po, int i) { emitrecord(kScopeLeague, c, s, po, i); }

int p13(const G&, const C& c, const S&, int po) {
  const STLine l = stgoC(c, po);
  return l[kGoSA] == 0 ? 0 : savesgrade(l);
}
int p15(const G&, const C&, const S& s, int po) {
  const STLine l = stgoL(s, po);
  return l[kGoSA] == 0 ? 0 : savesgrade(l);
}
void emitsv(int scope, const C& c, const S& s, int po, int i) {
  const STLine l = scopeline(scope, c, s, po);
  STEmit(49, {stside(i), stslot(i), l[kGoSV], l[kGoGP], scope, 0, exh(), po, stteambyte(c)});
  if (colourleague()) stpost(PBPPost237(1, name(i)));
}
void e13(const G&, const C& c, const S& s, int po, int i) { emitsv(kScopeCareer, c, s, po, i); }
void e14(const G&, const C& c, const S& s, int po, int i) { emitsv(kScopeTeam, c, s, po, i); }
void e15(const G&, const C& c, const S& s, int po, int i) { emitsv(kScopeLeague, c, s, po, i); }

// ---- last game, last shutout, streaks ---------------------------------------------------------

int p16(const G&, const C& c, const S&, int) { return stgoLG(c)[kGoGP] != 0 ? 2 : 0; }
void e16(const G&, const C& c, const S&, int, int i) {
  const STLine lg = stgoLG(c);
  // A tie counts as a tie even when the line also holds a win.
  const int result = lg[kGoT] != 0 ? 2 : lg[kGoW] != 0 ? 0 : 1;
  // The result code is 0 for a win, 1 for a loss and 2 for a tie; a line with neither win nor tie
  // counts as a loss. The post below maps these to 1, 2 and 8.
  STEmit(50, {stside(i), stslot(i), result, lg[kGoGA], lg[kGoSA], 0, strdday(&c, 324), today()});
  if (colourleague()) stpost(PBPPost232(result == 2 ? 8 : result == 0 ? 1 : 2, 1, name(i)));
}

// A stored day of -1 means there is no earlier day to report, so the card is held back even with
// no goal against tonight.
int p17(const G& g, const C& c, const S&, int) {
  return stloggedperiod() == 2 && stgGA(g) == 0 && strdday(&c, 180) != -1 ? 2 : 0;
}
void e17(const G&, const C& c, const S&, int, int i) {
  const int day = strdday(&c, 180);
  STEmit(51, {stside(i), stslot(i), day, today(), strd8(&c, 184), strd8(&c, 183)});
  if (!colourleague()) return;
  // Days elapsed choose the post: more than 20 gives 1, 3 to 20 gives 2, and 2 or fewer gives 4.
  // Day 100 seen on day 110 is 10 days, hence 2.
  const int since = today() - day;
  stpost(PBPPost234(since > 20 ? 1 : since > 2 ? 2 : 4, 1, name(i)));
}

int p18(const G&, const C& c, const S&, int) { return strd16(&c, 188) >= 3 ? 2 : 0; }
int p19(const G&, const C& c, const S&, int) { return strd16(&c, 190) >= 3 ? 2 : 0; }
int p20(const G&, const C& c, const S&, int) { return strd16(&c, 192) >= 7 ? 2 : 0; }
void e18(const G&, const C& c, const S&, int, int i) {
  STEmit(52, {stside(i), stslot(i), 0, strd16(&c, 188), strd16(&c, 188)});
}
void e19(const G&, const C& c, const S&, int, int i) {
  STEmit(52, {stside(i), stslot(i), 1, strd16(&c, 190), strd16(&c, 190)});
}
// The streak code sent here is 3, not 2, so it doesn't follow on from the 0 and 1 of e18 and e19.
void e20(const G&, const C& c, const S&, int, int i) {
  STEmit(52, {stside(i), stslot(i), 3, strd16(&c, 192), strd16(&c, 192)});
}

// Top-ten cards (never graded above 0): category 0-6, no rank is kept for
// goalies, so the rank word is 0 and the value the career line's field of
// that category.
template <int Cat>
void etop(const G&, const C& c, const S&, int po, int i) {
  // Cat is both the category sent and the index into the career line, so reordering the line's
  // first seven fields would change what these cards show.
  STEmit(53, {stside(i), stslot(i), Cat, 0, stgoC(c, po)[Cat], 0, po, exh()});
}

// ---- firsts, relief, home and road -----------------------------------------------------------

int p28(const G& g, const C& c, const S&, int) {
  // Without a valid stored day there is nothing to tell. With one, the fact is worth 1, and a goal
  // by the goalie tonight lifts it to 2.
  if (!stvalidday(strdday(&c, 326))) return 0;
  return stgGoalieG(g) != 0 ? 2 : 1;
}
int p29(const G& g, const C& c, const S&, int) { return stvalidday(strdday(&c, 328)) && stgGoalieA(g) != 0 ? 2 : 0; }
int p30(const G& g, const C& c, const S&, int) { return stvalidday(strdday(&c, 330)) && stgGA(g) == 0 ? 2 : 0; }
template <int W>
void efirst(const G&, const C& c, const S&, int, int i) {
  // The days lie two bytes apart, so W 0, 1 and 2 read 326, 328 and 330, the same offsets p28, p29
  // and p30 test.
  STEmit(54, {stside(i), stslot(i), W, strdday(&c, 326 + 2 * W), today()});
}

int p31(const G& g, const C& c, const S&, int) { return strd8(&c, 332) != 0 && stgGA(g) > 4 ? 2 : 0; }
int p32(const G& g, const C& c, const S&, int) { return strd8(&c, 333) != 0 && stgfinished(g) == 0 ? 2 : 0; }
int p33(const G& g, const C& c, const S&, int) { return strd8(&c, 334) != 0 && stgTOI(g) > 3500 ? 2 : 0; }
template <int W>
void ehook(const G&, const C& c, const S&, int, int i) {
  // W picks one of three adjacent bytes, 332 to 334, matching p31 to p33 in order.
  STEmit(55, {stside(i), stslot(i), W, strd8(&c, 332 + W), 0});
}

// Sums three adjacent bytes, wins, losses and ties, so zero means no decisions at home (336) or on
// the road (340).
int wlt(const C& c, int at) { return strd8(&c, at) + strd8(&c, at + 1) + strd8(&c, at + 2); }
int p34(const G&, const C& c, const S&, int) { return wlt(c, 336) != 0 ? 2 : 0; }
int p35(const G&, const C& c, const S&, int) { return wlt(c, 340) != 0 ? 2 : 0; }
// The first match wins, so a strong home record hides the road one. Home 10-4 gives 4 at once, as
// 8 < 10. Home 6-4 with road 1-1 fails both ratio tests and gives 1, as 1 + 4 < 6. With no
// decisions at all every test fails and the result is 32.
int homeroadclass(const C& c) {
  const int hw = strd8(&c, 336), hl = strd8(&c, 337), rw = strd8(&c, 340), rl = strd8(&c, 341);
  if (2 * hl < hw) return 4;
  if (2 * rl < rw) return 8;
  if (rw + 4 < hw) return 1;
  if (hw + 4 < rw) return 2;
  if (hl + rl < hw + rw) return 16;
  return 32;
}
template <int W>
void ehomeroad(const G&, const C& c, const S&, int, int i) {
  const int at = W == 0 ? 336 : 340;
  STEmit(56, {stside(i), stslot(i), W, strd8(&c, at), strd8(&c, at + 1), strd8(&c, at + 2), exh(), 0});
  // The class weighs both records, so the home and the road card post the same code for a goalie.
  if (colourleague()) stpost(PBPPost230(homeroadclass(c), 1, name(i)));
}

void e36(const G&, const C& c, const S&, int, int i) { stemitacquisition(c, i); }

}  // namespace

// Indexed by fact number, in step with the emitters below. Null entries mark facts with no
// predicate here: the team-scope cards 8, 11 and 14, the top-ten cards 21 to 27, and 36.
const std::array<STPlayerPredicate, kSTGoalieFacts> stgoaliepredicates = {
    p0,  p1,      p2,      p3,      p4,      p5,      p6,      p7,      nullptr, p9,  p10, nullptr, p12,
    p13, nullptr, p15,     p16,     p17,     p18,     p19,     p20,     nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, p28, p29,     p30,     p31,     p32,     p33,     p34, p35, nullptr};

// Entry n must emit the fact that predicate n grades, so insert or remove in both tables together.
// An initialiser that is too short still compiles and leaves null pointers at the end.
const std::array<STPlayerEmitter, kSTGoalieFacts> stgoalieemitters = {
    e0,        e1,        e2,        e3,        e4,        e5,        e6,        e7,       e8,
    e9,        e10,       e11,       e12,       e13,       e14,       e15,       e16,      e17,
    e18,       e19,       e20,       etop<0>,   etop<1>,   etop<2>,   etop<3>,   etop<4>,  etop<5>,
    etop<6>,   efirst<0>, efirst<1>, efirst<2>, ehook<0>,  ehook<1>,  ehook<2>,  ehomeroad<0>,
    ehomeroad<1>, e36};
