// The overlay kinds: where each sits, how big its bitmap is, and the
// handler that draws it from the match's state. Handlers draw into the
// selected 8-bit bitmap; colours other than 254 and 255 are converted
// with rgbtopixel.
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "ai/aiservices.h"
#include "arena/hud.h"
#include "arena/hudtexts.h"
#include "arena/statcards.h"
#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "match/gamestats.h"
#include "match/linecoach.h"
#include "match/lineup.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gamefonts.h"

namespace {

using Handler = void (*)(WIND* bitmap, int kind, int a, int b);

// The index of an entry in kKinds is its kind number. OVKindOf hands out the place and OVDrawKind
// calls the handler; the meaning of a and b is up to each handler, so it must match what the
// overlay manager passes for that kind.
struct KindEntry {
  OverlayKind place;
  Handler handler;
};

// The shape files the kinds draw from (none until the game flow hands
// them over).
struct ShapeFiles {
  // The pointers are held as given and are not freed here. While one is null, shape() draws
  // nothing for it, so the handlers can run before OVSetShapeFiles.
  uint8_t* common = nullptr;
  uint8_t* team[2] = {nullptr, nullptr};  // home, away
};
ShapeFiles shapes;

// The tags the kinds draw: from the common overlay shape file, and from a
// team's logo file.
enum CommonTag { kKvsm, kKvbg, kZeb1, kZeb2, kZeb3, kVolt, kSumE, kSumS, kSumG, kSumF, kCommonTagCount };
// The order must follow CommonTag, since its enumerators index this array. The four SUM tags must
// also stay next to each other, because summary() adds the language number 0-3 to kSumE.
constexpr const char* kCommonTags[kCommonTagCount] = {"kvsm", "kvbg", "ZEB1", "ZEB2", "ZEB3",
                                                       "VOLT", "SUME", "SUMS", "SUMG", "SUMF"};
// Indexes kTeamTags, so both must keep the same order.
enum TeamTag { kLogo, kStp1, kStp2, kTiny, kTeam, kTeamTagCount };
constexpr const char* kTeamTags[kTeamTagCount] = {"LOGO", "STP1", "STP2", "TINY", "TEAM"};

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr int kHome = 0, kAway = 1;

// ---- drawing helpers ------------------------------------------------------------------

void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) { fillrect(x, y, w, h, rgbtopixel(rgb)); }
// Fills with the index kOVShadow as it is. Passing it through rgbtopixel, as fill() does with its
// colour, would turn it into an ordinary palette colour.
void shade(int32_t x, int32_t y, int32_t w, int32_t h) { fillrect(x, y, w, h, kOVShadow); }

// The choice stays in force for each later text() and textwidth() until the next call, so a
// handler must select before it draws or measures. The first colour is rgb with its top byte set;
// the second is black.
void font(int32_t number, uint32_t rgb) {
  FONTSelect(number);
  FONTSetColours(0xFF000000u | rgb, 0xFF000000u);
}
void text(int32_t flags, int32_t x, int32_t y, const std::string& s) { FONTDrawString(flags, x, y, s.c_str()); }
// Measures in the font selected at the time, so font() has to come first. A failed measurement
// counts as width 0.
int32_t textwidth(const std::string& s) {
  int32_t w = 0, h = 0;
  if (FONTStringWidth(&w, &h, s.c_str()) != 0) return 0;
  return w;
}

void shape(uint8_t* file, const char* tag, int32_t x, int32_t y) {
  if (file == nullptr) return;
  if (const uint8_t* s = findshape(file, tag)) blitshape(s, x, y);
}

std::string number(int32_t n) { return std::to_string(n); }
// 125 seconds gives "2:05". A negative count would put a minus sign into the parts, so callers
// whose count can drop below zero clamp it first.
std::string minsec(int32_t seconds) {
  const OVArg args[] = {OVNum(seconds / 60), OVNum(seconds % 60)};
  return OVFill("%d:%02d", args);
}

// ---- match data -----------------------------------------------------------------------

const db::TeamBlock* teamblock(int side) { return pggame != nullptr ? &pggame->game.side[side] : nullptr; }
// These three read a text field of the side's team block and give an empty string while there is
// no game, so handlers need no check of their own.
std::string shortname(int side) { return teamblock(side) ? OVFieldText(teamblock(side)->code) : ""; }
std::string teamname(int side) { return teamblock(side) ? OVFieldText(teamblock(side)->name) : ""; }
std::string teamtitle(int side) { return teamblock(side) ? OVFieldText(teamblock(side)->textName) : ""; }
// -1 without a game matches none of the team numbers the handlers compare with.
int teamnumber(int side) { return teamblock(side) ? teamblock(side)->team : -1; }
int score(int side) { return teamingame[side].score; }
// The period 0-3, every overtime period counted as 3.
int period() { return std::clamp<int>(matchstate.period, 0, 3); }

// Team numbers index the league's team table (50 teams); a number outside
// it has no place texts.
constexpr int kTeamTable = 50;
// which 0 gives the location, any other value the arena.
std::string placetext(int side, int which) {
  const db::TeamBlock* t = teamblock(side);
  if (t == nullptr || t->team >= kTeamTable) return "";
  return which == 0 ? OVFieldText(t->location) : OVFieldText(t->arena);
}

// The code shown on the intro card: the league's code for teams 0-27,
// "KV" for the two all-star teams 46 and 47, "TEAM" for any other number.
std::string teamcode(int side) {
  const int n = teamnumber(side);
  if (n >= 0 && n <= 27) return shortname(side);
  if (n == 46 || n == 47) return "KV";
  return "TEAM";
}

// A slot outside the dressed roster gives an empty name instead of reading past the player array.
// goalrow() relies on this when it looks up an assist of 255 before testing for it.
std::string lastname(int side, int slot) {
  const db::TeamBlock* t = teamblock(side);
  if (t == nullptr || side < 0 || side > 1 || slot < 0 || slot >= db::kDressed) return "";
  return OVFieldText(t->player[slot].lastName);
}

// Periods 0-2 take consecutive texts from textbase; overtime has its own number because it need
// not follow them. With (133, 120), period 1 gives text 134 and period 3 or later gives text 120.
std::string periodname(int textbase, int overtimetext) {
  return OVText(matchstate.period >= 3 ? overtimetext : textbase + period());
}

// ---- score clocks ---------------------------------------------------------------------

void clockdigits() {
  // x 116 is the middle of the clock box, which starts at 88 and is 56 wide. The caller selects
  // font and colour.
  text(FONT_CENTRE, 116, 36, OVClockText(matchstate.secondsleft, matchstate.tickcountdown));
}

// With redraw 0 the whole clock is painted, as on creation; otherwise only the time box is. Names,
// scores and period therefore stay as they were until the overlay is created again.
void clockright(WIND*, int, int redraw, int) {
  if (redraw == 0) {
    clearwindow(kOVTransparent);
    OVPanelLight(0, 20, 54, 24);
    OVPanelLight(0, 45, 54, 24);
    OVPanelDark(54, 20, 34, 24);
    OVPanelDark(54, 45, 34, 24);
    fill(0, 0, 144, 20, kBlack);
    fill(0, 44, 144, 1, kBlack);
  }
  // The box is wiped on both paths, or the new digits would land on top of the old ones.
  fill(88, 20, 56, 49, kBlack);
  if (redraw == 0) {
    font(1, kBlack);
    text(FONT_CENTRE, 27, 22, shortname(kAway));
    text(FONT_CENTRE, 27, 47, shortname(kHome));
  }
  // Needed on both paths: a full draw has just used black for the names, and a redraw starts with
  // an unknown font. The scores below use this white too.
  font(1, kWhite);
  clockdigits();
  if (redraw == 0) {
    text(FONT_CENTRE, 71, 22, number(score(kAway)));
    text(FONT_CENTRE, 71, 47, number(score(kHome)));
    font(1, kRed);
    text(FONT_RIGHT, 140, 1, periodname(123, 126));
    shape(shapes.common, kCommonTags[kKvsm], 0, 0);
  }
}

// Same split as clockright: redraw 0 paints everything, any other value only the time.
void clockleft(WIND*, int, int redraw, int) {
  if (redraw == 0) {
    clearwindow(kOVTransparent);
    shade(0, 20, 144, 49);
    fill(0, 0, 144, 20, kBlack);
    shape(shapes.common, kCommonTags[kKvsm], 0, 0);
  } else {
    // Wipes the old digits. The full draw needs no such step, since its shade from x 0 to 143
    // already covers this box.
    shade(88, 20, 56, 49);
  }
  font(1, kWhite);
  if (redraw == 0) {
    text(FONT_CENTRE | FONT_SHADOW, 27, 22, shortname(kAway));
    text(FONT_CENTRE | FONT_SHADOW, 27, 47, shortname(kHome));
    text(FONT_CENTRE | FONT_SHADOW, 71, 22, number(score(kAway)));
    text(FONT_CENTRE | FONT_SHADOW, 71, 47, number(score(kHome)));
  }
  clockdigits();
  if (redraw == 0) {
    font(1, kRed);
    text(FONT_RIGHT, 140, 1, periodname(123, 126));
  }
}

// ---- power play, line bars ------------------------------------------------------------

void powerplay(WIND*, int, int, int homeahead) {
  // homeahead comes from homeadvantage(), which is 1 only when the home side has more players on
  // the ice. Anything else, equal numbers included, shows the away side.
  const int side = homeahead == 1 ? kHome : kAway;
  // Each refresh repaints the whole overlay, because the side shown can change between two
  // refreshes and its logo, name and time with it.
  clearwindow(kOVTransparent);
  shape(shapes.team[side], kTeamTags[kTiny], 0, 0);
  OVPanelLight(32, 0, 50, 24);
  OVPanelLight(82, 0, 75, 48);
  fill(32, 24, 50, 24, kBlack);
  fill(86, 4, 67, 40, kBlack);
  font(2, kWhite);
  // Keeps a negative time left from reaching minsec().
  text(FONT_CENTRE, 120, 8, minsec(std::max(0, AIPowerPlayTimeLeft())));
  font(1, kWhite);
  text(FONT_CENTRE, 57, 26, OVText(131));
  font(1, kBlack);
  text(FONT_CENTRE, 57, 2, shortname(side));
}

void linebar(WIND*, int kind, int, int) {
  // Kinds 8 and 9 share this handler and differ only in the side.
  const int side = kind == 8 ? kHome : kAway;
  // Held to 0-7, the units OVUnitText can name, before it is used to look up the line's energy.
  const int unit = std::clamp<int>(teamingame[side].unit, 0, 7);
  clearwindow(kOVTransparent);
  OVPanelDark(0, 0, 50, 24);
  shade(50, 0, 160, 24);
  font(1, kWhite);
  text(FONT_CENTRE, 25, 2, shortname(side));
  // The width is at most 88, so the bar ends at x 208, inside the shaded strip that ends at 210.
  // Energy 2048 gives width 44 and with it the third colour of OVLineBarColour.
  const int32_t w = OVLineBarWidth(LINEAverageEnergy(side, unit));
  if (w > 0) fill(120, 4, w, 13, OVLineBarColour(w));
  text(FONT_SHADOW, 60, 2, OVText(OVUnitText(unit)));
}

// ---- score banner, tags, message box --------------------------------------------------

void banner(WIND*, int, int, int) {
  shape(shapes.team[kAway], kTeamTags[kLogo], 0, 0);
  shape(shapes.team[kHome], kTeamTags[kLogo], 370, 0);
  OVPanelLight(68, 0, 232, 36);
  OVPanelLight(68, 39, 232, 36);
  OVPanelDark(300, 0, 70, 36);
  OVPanelDark(300, 39, 70, 36);
  // Fills the three rows between the two 36-row panels at 0 and 39. The last band then takes rows
  // 75 to 107, the rest of the 108-row bitmap.
  fill(68, 36, 302, 3, kBlack);
  shade(68, 75, 302, 33);
  fill(300, 75, 70, 33, kBlack);
  font(2, kBlack);
  text(0, 73, 4, teamname(kAway));
  text(0, 73, 43, teamname(kHome));
  font(2, kWhite);
  text(FONT_CENTRE, 335, 4, number(score(kAway)));
  text(FONT_CENTRE, 335, 43, number(score(kHome)));
  font(1, kWhite);
  text(FONT_CENTRE | FONT_SHADOW, 184, 78, periodname(133, 120));
  text(FONT_CENTRE, 335, 78, minsec(std::max<int>(0, matchstate.secondsleft)));
}

void tag(WIND* bitmap, int kind, int, int) {
  // Kinds 11, 12, 13, 15 and 16 give texts 136, 137, 138, 140 and 141. Kind 20 would give 145 by
  // the same sum, so its text 143 is picked separately.
  const std::string s = OVText(kind == 20 ? 143 : kind + 125);
  font(1, kBlack);
  // The panel is fitted to the text with 5 pixels on each side, so the font must already be
  // selected here.
  const int32_t c = textwidth(s) + 10;
  OVPanelLight(0, 0, c, bitmap->height);
  text(FONT_CENTRE | FONT_MIDDLE, c / 2, bitmap->height / 2 + 2, s);
  // Clears what the panel leaves over on the right. Text that fills the bitmap leaves nothing, and
  // the width would not be positive.
  if (c < bitmap->width) fillrect(c, 0, bitmap->width - c, bitmap->height, kOVTransparent);
}

void messagebox(WIND* bitmap, int, int, int) {
  OVPanelLight(0, 0, bitmap->width, bitmap->height);
  font(2, kBlack);
  // 170 is half of the 340-wide bitmap, and 27 is half its height of 50 plus 2, the same offset
  // tag() uses.
  text(FONT_CENTRE | FONT_MIDDLE, 170, 27, OVText(589));
}

// ---- line-up page ---------------------------------------------------------------------

void lineup(WIND*, int, int side, int forwards) {
  // Any side but 0 is taken as the away side, so the value can index shapes.team below.
  side = side != 0 ? kAway : kHome;
  clearwindow(kOVShadow);
  OVPanelLight(68, 0, 536, 36);
  fill(68, 36, 536, 36, kBlack);
  shape(shapes.team[side], kTeamTags[kLogo], 0, 0);
  if (shapes.team[side] != nullptr) {
    // The home side uses STP1 and the away side STP2; the strip is left out if the file lacks the
    // tag.
    if (const uint8_t* strip = findshape(shapes.team[side], kTeamTags[side == kHome ? kStp1 : kStp2])) {
      // The shape is drawn again at each row from 108 to 391, which makes a column down to the
      // last row of the 392-row bitmap.
      for (int32_t y = 108; y <= 391; ++y) blitshape(strip, 0, y);
    }
  }
  // The strip's foot is cut off by the triangle (0, 320), (68, 392), (0, 392).
  for (int32_t y = 320; y < 392; ++y) {
    // The cut widens by 68 pixels over 72 rows: row 356 gives 36 * 68 / 72 = 34. Rows 320 and 321
    // round down to 0 and are skipped.
    const int32_t w = (y - 320) * 68 / 72;
    if (w > 0) fillrect(0, y, w, 1, kOVTransparent);
  }
  font(2, kBlack);
  text(FONT_CENTRE, 336, 4, teamtitle(side));
  font(2, kWhite);
  text(FONT_CENTRE | FONT_SHADOW, 336, 40, OVText(forwards ? 221 : 222));
  const db::TeamBlock* t = teamblock(side);
  font(2, 0xFFFF50);
  if (forwards) {
    text(FONT_CENTRE | FONT_SHADOW, 140, 87, OVText(223));
    text(FONT_CENTRE | FONT_SHADOW, 310, 87, OVText(224));
    text(FONT_CENTRE | FONT_SHADOW, 480, 87, OVText(225));
  } else {
    text(FONT_CENTRE | FONT_SHADOW, 220, 87, OVText(223));
    text(FONT_CENTRE | FONT_SHADOW, 450, 87, OVText(225));
  }
  // Without a game the page keeps its frame and column headings but lists no names.
  if (t == nullptr) return;
  font(2, kWhite);
  const int across = forwards ? 3 : 2;
  const int first = forwards ? kLUForwardLines : kLUDefencePairs;
  // Twelve forwards make four rows of three, six defencemen three rows of two.
  const int count = forwards ? 12 : 6;
  for (int i = 0; i < count; ++i) {
    const int j = i / across, k = i % across;
    const int x = forwards ? 140 + 170 * k : 220 + 230 * k;
    // Forward entry 7 has j = 2 and k = 1, so it is drawn at x 310, y 249. The lines array holds
    // roster slots, and lastname() leaves the place empty for a slot out of range.
    text(0, x, 117 + 66 * j, lastname(side, t->lines[first + i]));
  }
}

// ---- name banner, intro card ----------------------------------------------------------

void namebanner(WIND*, int, int, int) {
  // Kept in named strings so that the pointers passed to OVStr stay valid until OVFormat has run.
  const std::string away = teamname(kAway), home = teamname(kHome);
  const OVArg names[] = {OVStr(away.c_str()), OVStr(home.c_str())};
  const std::string a = OVFormat(115, names);
  const std::string first = placetext(kHome, 0), second = placetext(kHome, 1);
  // A home team with number 14 shows its location alone, without the arena.
  const std::string b = teamnumber(kHome) == 14 ? first : first + "   " + second;
  font(2, kBlack);
  // Each line is measured in the font it is later drawn in: font 2 for a, font 1 for b. A change
  // of font in one place needs the same change in the other.
  const int32_t wa = textwidth(a);
  font(1, kWhite);
  const int32_t wb = textwidth(b);
  // The banner is at least 336 wide and leaves 20 pixels on each side of the longer line: widths
  // 400 and 350 give 440. Bitmap columns to the right keep the transparent fill from the slot's
  // creation.
  const int32_t w = std::max({336, wa + 40, wb + 40});
  fill(0, 0, w, 28, kBlack);
  shade(0, 64, w, 32);
  OVPanelLight(0, 28, w, 36);
  shape(shapes.common, kCommonTags[kKvbg], 5, 5);
  // Uses font 1 in white, still selected from measuring b, so this line must come before the next
  // font() call.
  text(FONT_CENTRE | FONT_SHADOW, w / 2, 68, b);
  font(2, kBlack);
  text(FONT_CENTRE, w / 2, 32, a);
  font(2, kRed);
  text(FONT_RIGHT, w - 10, 2, OVText(116));
}

void introcard(WIND*, int, int, int) {
  clearwindow(kOVTransparent);
  fill(100, 0, 300, 36, kBlack);
  shade(100, 72, 300, 36);
  OVPanelLight(100, 36, 300, 36);
  shape(shapes.common, kCommonTags[kZeb3], 0, 0);
  shape(shapes.common, kCommonTags[kVolt], 400, 0);
  shape(shapes.team[kAway], kTeamTags[kLogo], 0, 108);
  shape(shapes.team[kHome], kTeamTags[kLogo], 0, 216);
  OVPanelLight(68, 108, 432, 36);
  OVPanelLight(68, 216, 432, 36);
  fill(68, 144, 432, 72, kBlack);
  fill(68, 252, 432, 72, kBlack);
  // The TEAM shapes go on after the black bars, which would otherwise cover them.
  shape(shapes.team[kAway], kTeamTags[kTeam], 68, 152);
  shape(shapes.team[kHome], kTeamTags[kTeam], 68, 260);
  shade(0, 324, 500, 22);
  font(2, kBlack);
  text(FONT_CENTRE, 250, 38, placetext(kHome, 1));
  text(0, 75, 112, teamcode(kAway));
  text(0, 75, 220, teamcode(kHome));
  font(2, kWhite);
  text(0, 300, 4, "ZEB");
  font(2, kRed);
  text(0, 350, 4, "OR");
  shape(shapes.common, kCommonTags[kKvbg], 120, 7);
  font(1, kWhite);
  // Periods 0-2 give texts 117 to 119 and overtime gives 120, the overtime text of the banner. The
  // name is then put into pattern 130.
  const std::string name = OVText(117 + period());
  const OVArg args[] = {OVStr(name.c_str())};
  text(FONT_CENTRE | FONT_SHADOW, 250, 80, OVFormat(130, args));
  text(FONT_CENTRE | FONT_SHADOW, 250, 326, placetext(kHome, 0));
  font(3, kRed);
  text(FONT_RIGHT, 475, 134, number(score(kAway)));
  text(FONT_RIGHT, 475, 242, number(score(kHome)));
}

// ---- period summary -------------------------------------------------------------------

// The log's goals: entries bounded by the log's capacity; a goal of a side
// other than 0 or 1 counts for nobody.
const GameEventLog* eventlog() { return gamestats != nullptr ? &gamestats->eventlog : nullptr; }
// A count outside the log's capacity can't take the loops past the events array.
int logcount(const GameEventLog& log) { return std::clamp<int>(log.count, 0, kEventLogCapacity); }
// The goal bit alone is not enough: an entry that also has the penalty or period bit is not a
// goal.
bool isgoal(const GameEvent& e) { return (e.kind & kEventGoal) != 0 && (e.kind & (kEventPenalty | kEventPeriod)) == 0; }
// Puts all overtime goals in column 3, in step with period(), so the two can be compared.
int goalperiod(const GameEvent& e) { return std::min<int>(e.period, 3); }

// Period length in seconds. goalrow() needs it to turn time left into time played.
int periodlength() {
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: return 300;
    case 1: return 600;
    default: return 1200;
  }
}

// row is the place on the page, 0-2: y becomes 158, 218 or 278, with team, scorer and time 30
// pixels above the assists.
void goalrow(const GameEvent& e, int row) {
  const int side = e.who.side;
  // Such a goal has no team to name, so its row stays blank.
  if (side > 1) return;
  const int y = 158 + 60 * row;
  text(0, 50, y - 30, shortname(side));
  text(0, 150, y - 30, lastname(side, e.who.player));
  // 255 is "none"; any other value past the roster leaves the assists out.
  auto bad = [](uint8_t slot) { return slot != 255 && slot >= db::kDressed; };
  // Either assist may be the only one, so each is tested by itself, and the last branch picks the
  // one that is set.
  const bool one = e.assist1 != 255, two = e.assist2 != 255;
  const std::string a1 = lastname(side, e.assist1), a2 = lastname(side, e.assist2);
  if (bad(e.assist1) || bad(e.assist2)) {
    // nothing
  } else if (!one && !two) {
    text(0, 150, y, OVText(128));
  } else if (one && two) {
    const OVArg args[] = {OVStr(a1.c_str()), OVStr(a2.c_str())};
    text(0, 150, y, OVFill("(%s,%s)", args));
  } else {
    const std::string& only = one ? a1 : a2;
    const OVArg args[] = {OVStr(only.c_str())};
    text(0, 150, y, OVFill("(%s)", args));
  }
  const uint8_t flags = e.kind & 7;
  // Bits 0 and 1 of the kind select texts 260 and 261.
  for (int bit = 0; bit < 2; ++bit) {
    if (flags & (1 << bit)) {
      const std::string kindtext = OVText(260 + bit);
      const OVArg args[] = {OVStr(kindtext.c_str())};
      text(0, 300, y, OVFill("(%s)", args));
    }
  }
  if (flags & kGoalEmptyNet) text(0, 300, y, OVText(441));
  // The log stores time left. In a 1200-second period, a goal logged at 12:30 has 750 seconds left
  // and is shown as 7:30. A time longer than the period is shown as 0:00.
  const int left = e.minutes * 60 + e.seconds;
  text(0, 400, y - 30, minsec(std::max(0, periodlength() - left)));
}

void summary(WIND*, int, int page, int) {
  const int current = period();
  clearwindow(kOVShadow);
  OVPanelLight(100, 0, 280, 36);
  OVPanelLight(0, 310, 480, 30);
  fill(100, 36, 280, 72, kBlack);
  // A language outside 0-3 falls back to 0, so the tag index stays within the four SUM tags.
  const int language = gSettings.language >= 0 && gSettings.language <= 3 ? gSettings.language : 0;
  shape(shapes.common, kCommonTags[kSumE + language], 100, 36);
  shape(shapes.common, kCommonTags[kZeb1], 0, 0);
  shape(shapes.common, kCommonTags[kZeb2], 380, 0);
  font(2, kBlack);
  const std::string name = periodname(123, 126);
  const OVArg args[] = {OVStr(name.c_str())};
  text(FONT_CENTRE, 240, 4, OVFormat(121, args));
  font(1, kBlack);
  text(0, 15, 314, OVText(122));
  text(FONT_CENTRE, 200, 314, OVText(123));
  text(FONT_CENTRE, 250, 314, OVText(124));
  text(FONT_CENTRE, 300, 314, OVText(125));
  text(FONT_CENTRE, 400, 314, OVText(127));

  // Goals by side, then by period, with all of overtime in column 3.
  std::array<std::array<int, 4>, 2> goals{};
  const GameEventLog* log = eventlog();
  if (log != nullptr) {
    for (int i = 0; i < logcount(*log); ++i) {
      const GameEvent& e = log->events[i];
      // The side is tested before it indexes goals, which has room for two.
      if (isgoal(e) && e.who.side <= 1) ++goals[e.who.side][static_cast<size_t>(goalperiod(e))];
    }
  }
  font(1, kWhite);
  // Periods still to come get no figure rather than a 0. Period 2 is drawn at x 300.
  for (int p = 0; p <= current; ++p) {
    text(FONT_CENTRE | FONT_SHADOW, 200 + 50 * p, 344, number(goals[kAway][static_cast<size_t>(p)]));
    text(FONT_CENTRE | FONT_SHADOW, 200 + 50 * p, 374, number(goals[kHome][static_cast<size_t>(p)]));
  }
  // Totals are added up from the log rather than read from the teams' scores, so they agree with
  // the columns beside them.
  auto total = [&](int side) { return goals[side][0] + goals[side][1] + goals[side][2] + goals[side][3]; };
  text(FONT_CENTRE | FONT_SHADOW, 400, 344, number(total(kAway)));
  text(FONT_CENTRE | FONT_SHADOW, 400, 374, number(total(kHome)));
  text(FONT_SHADOW, 25, 344, teamname(kAway));
  text(FONT_SHADOW, 25, 374, teamname(kHome));

  // n counts the current period's goals of both sides, and the page shows those from 3 * page to 3
  // * page + 2. On page 1, goal n = 4 goes to row 1.
  int n = 0, drawn = 0;
  if (log != nullptr) {
    for (int i = 0; i < logcount(*log); ++i) {
      const GameEvent& e = log->events[i];
      if (!isgoal(e) || goalperiod(e) != current) continue;
      if (n >= 3 * page && n < 3 * page + 3) {
        goalrow(e, n - 3 * page);
        ++drawn;
      }
      ++n;
    }
  }
  // Shown for a period without goals, and also for a page past the last goal.
  if (drawn == 0) text(FONT_CENTRE | FONT_SHADOW, 240, 200, OVText(129));
}

// The kind numbers not used draw nothing.
void notdrawn(WIND*, int, int, int) {}

void statcard(WIND* bitmap, int, int, int) { OVStatCard(bitmap); }
void shootercard(WIND* bitmap, int, int, int) { OVShooterCard(bitmap); }

// The manager passes side 0 for kind 25 and side 1 for kind 26.
void meter(WIND* bitmap, int, int side, int) { OVDrawMeter(bitmap, side); }

// Uses a handler that does nothing instead of a null one, because OVDrawKind calls the handler
// without testing it.
constexpr KindEntry kNone{{0, 0, 0, 0}, notdrawn};

// Kind numbers are positions here, so an entry added or removed in the middle renumbers all that
// follow, along with the numbers used in tag(), linebar() and the manager's requests. Leaving
// entries out at the end would still compile but give them null handlers.
constexpr std::array<KindEntry, kOVKinds> kKinds{{
    {{496, 0, 144, 69}, clockright},   // 0
    {{10, 10, 144, 69}, clockleft},    // 1
    {{400, 10, 200, 150}, powerplay},  // 2
    kNone, kNone, kNone, kNone, kNone,  // 3-7
    {{320, 10, 300, 24}, linebar},     // 8
    {{10, 10, 300, 24}, linebar},      // 9
    {{20, 370, 438, 108}, banner},     // 10
    {{10, 90, 130, 28}, tag},          // 11
    {{10, 90, 130, 28}, tag},          // 12
    {{10, 90, 130, 28}, tag},          // 13
    kNone,                             // 14
    {{10, 90, 140, 28}, tag},          // 15
    {{10, 90, 130, 28}, tag},          // 16
    kNone, kNone,                      // 17, 18
    {{10, 370, 550, 108}, statcard},   // 19
    {{10, 90, 130, 28}, tag},          // 20
    {{20, 50, 604, 392}, lineup},      // 21
    {{20, 360, 600, 96}, namebanner},  // 22
    {{70, 40, 500, 346}, introcard},   // 23
    {{70, 40, 480, 400}, summary},     // 24
    {{5, 20, 300, 31}, meter},         // 25
    {{335, 20, 300, 31}, meter},       // 26
    {{10, 370, 500, 108}, shootercard},   // 27
    {{150, 200, 340, 50}, messagebox}, // 28
}};

}  // namespace

// The reference points to static data and stays valid. An unknown kind gives a place of zero size,
// the same as an unused one.
const OverlayKind& OVKindOf(int kind) {
  static constexpr OverlayKind none{0, 0, 0, 0};
  if (kind < 0 || kind >= kOVKinds) return none;
  return kKinds[static_cast<size_t>(kind)].place;
}

// The handlers draw into whichever window is selected, so the bitmap is selected first and the
// handler skipped if that fails. The caller's window state comes back either way.
void OVDrawKind(WIND* bitmap, int kind, int a, int b) {
  if (bitmap == nullptr || kind < 0 || kind >= kOVKinds) return;
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(bitmap)) kKinds[static_cast<size_t>(kind)].handler(bitmap, kind, a, b);
  restorewindowstate(&saved);
}

std::span<const char* const> OVCommonShapeTags() { return kCommonTags; }
std::span<const char* const> OVTeamShapeTags() { return kTeamTags; }

uint8_t* OVTeamShapeFile(int side) { return side == 0 || side == 1 ? shapes.team[side] : nullptr; }

// Replaces all three at once. Only the pointers are kept, so the files must stay loaded until
// other pointers or nulls are set here. Overlays already drawn keep their pixels until their next
// redraw.
void OVSetShapeFiles(uint8_t* common, uint8_t* home, uint8_t* away) {
  shapes.common = common;
  shapes.team[0] = home;
  shapes.team[1] = away;
}

// From a minute up the text is minutes and seconds, below that seconds and tenths: 75 seconds
// gives "1:15", and 42 seconds with 8 sixteenths gives "42.5".
std::string OVClockText(int secondsleft, int sixteenths) {
  const int m = secondsleft / 60, s = secondsleft % 60;
  if (m > 0) return minsec(secondsleft);
  // One sixteenth would round down to "0.0" while time is still left. Two sixteenths come to 0.1
  // by the division as well.
  if (s == 0 && (sixteenths == 1 || sixteenths == 2)) return "0.1";
  const OVArg args[] = {OVNum(s), OVNum(sixteenths * 10 / 16)};
  return OVFill("%d.%d", args);
}

// Scales 0-4096 to 0-88 pixels; clamping first keeps the bar inside its strip.
int32_t OVLineBarWidth(int32_t energy) { return std::clamp(energy, 0, 4096) * 88 / 4096; }

// The steps are the quarters of the full width 88: 22, 44 and 66.
uint32_t OVLineBarColour(int32_t width) {
  if (width < 22) return 0xCA0C07;
  if (width < 44) return 0xFF4F02;
  if (width <= 65) return 0xFFE502;
  return 0x01A905;
}

// Each of the groups 0-3, 4-5 and 6-7 starts again at text 104, so units 0, 4 and 6 share one
// name.
int OVUnitText(int unit) {
  unit = std::clamp(unit, 0, 7);
  if (unit <= 3) return unit + 104;
  if (unit <= 5) return unit + 100;
  return unit + 98;
}

// Uses the same goal and period tests as summary(), so the number of pages fits what it draws.
int OVSummaryPageCount() {
  const GameEventLog* log = eventlog();
  int g = 0;
  if (log != nullptr) {
    for (int i = 0; i < logcount(*log); ++i) {
      if (isgoal(log->events[i]) && goalperiod(log->events[i]) == period()) ++g;
    }
  }
  // Three goals fit on one page: 3 goals need 1 page, 7 need 3. Without goals there is still one
  // page, which carries the message that summary() draws then.
  return g > 0 ? (g - 1) / 3 + 1 : 1;
}
