// The scoring summary: period by period, every goal and every penalty of
// the game so far, read from the game event log. The log comes from the
// game block (a saved game may hold anything): its count is clamped, and a
// record naming no side or roster slot is skipped, never used as an index.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui/drawitem.h"
#include "gui/scrolllist.h"
#include "ingame/gamestat.h"
#include "match/playgame.h"
#include "match/objects.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// Height of one row in pixels. summaryrow uses it for the row's offset, the box height and,
// halved, the vertical centre of the text, so all three move together.
constexpr int kRowH = 22;
constexpr int kVisible = 10;

// An absent string becomes an empty one, because the callers pass the result straight to "%s" or
// build a std::string from it, and neither accepts null.
const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// Stops at the first NUL or at the field's end, whichever comes first, so a name that fills its
// whole array without a terminator is still read within bounds.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A text used as a pattern: its first conversion takes the argument. The
// text comes from a content file, so it is never handed to printf.
std::string fill(const char* pattern, const std::string& argument) {
  // Sized like the row's own text, so whatever setrow copies from here fits without a second cut.
  char out[sizeof GStatSummaryRow::text];
  STRFormat(out, sizeof out, pattern, {argument.c_str()});
  return out;
}

// Text longer than the row is cut at the buffer's end and is still terminated.
void setrow(GStatSummaryRow& row, const std::string& text) {
  std::snprintf(row.text, sizeof row.text, "%s", text.c_str());
}

// Periods count from 0. Periods 0-2 put text 144, 145 or 146 into pattern 121. From period 3 on, a
// league playoff game numbers its overtimes, so period 3 gives 1 and period 4 gives 2, while other
// games get the single text 120.
GStatSummaryRow titlerow(int period, const GStatSummaryInput& in) {
  GStatSummaryRow row;
  row.centred = true;
  if (period < 3) setrow(row, fill(str(121), str(144 + period)));
  else if (in.league && in.playoffs) setrow(row, fill(str(573), std::to_string(period - 2)));
  else setrow(row, str(120));
  return row;
}

// The time shown: the period's length minus the stored time, never below 0.
std::string shown(const GameEvent& e, const GStatSummaryInput& in) {
  // Periods 0-2, and each overtime of a league playoff game, last the regulation length; other
  // extra periods last 300 seconds. With a length of 1200 and a stored 3:20, t is 1200 - 200 =
  // 1000, shown as 16:40.
  const int32_t length = e.period < 3 || (in.league && in.playoffs) ? in.regulation : 300;
  const int32_t t = std::max(0, length - (e.minutes * 60 + e.seconds));
  char out[16];
  std::snprintf(out, sizeof out, "%d:%02d", t / 60, t % 60);
  return out;
}

// Has to pass before side and index reach lastname, earliergoals or the counters, since those
// index their arrays without a check of their own.
bool validplayer(int side, int index) { return side >= 0 && side <= 1 && index >= 0 && index < db::kDressed; }

std::string lastname(const db::GameInfo& g, int side, int index) {
  const db::DressedPlayer& p = g.game.side[side].player[index];
  return field(p.lastName, sizeof p.lastName);
}

std::string abbreviation(const db::GameInfo& g, int side) {
  return field(g.game.side[side].code, sizeof g.game.side[side].code);
}

// An assistant's roster slot, -1 for none (bit 7 set, or beyond the roster).
int assistant(uint8_t detail) { return (detail & 0x80) != 0 || detail >= db::kDressed ? -1 : detail; }

// Bit 0 is tested before bit 1, and bit 2 raises either result by 2: flags 1 give 442, 5 give 444,
// 2 give 443 and 6 give 445. Bit 2 alone gives 441. The 0 returned for no flags tells the caller
// to print no text.
int goaltext(uint8_t kind) {
  const int flags = kind & 7;
  const int raise = (flags & 4) != 0 ? 2 : 0;
  if (flags & 1) return 442 + raise;
  if (flags & 2) return 443 + raise;
  if (flags & 4) return 441;
  return 0;
}

// The two texts of an infraction byte: code in the low 5 bits, severity in
// the top 3.
std::string infraction(uint8_t detail) {
  // Code 1 has complete texts of its own, one per severity; other codes join a name and a severity
  // suffix. Detail 0x45 splits into code 5 and severity 2, so texts 4 and 448 are joined, while
  // 0x41 gives text 453 alone. Code 0 would ask for text -1, so callers filter it out first.
  const int code = detail & 31;
  const int severity = detail >> 5;
  if (code == 1) return str(451 + severity);
  return std::string(str(code - 1)) + str(446 + severity);
}

// The goals a player brought into this game, to which the caller adds those of the log. Slots
// above 17 are read from the goalie half of the record, the others from the skater half.
int earliergoals(const db::GameInfo& g, int side, int index, bool playoffs) {
  const db::SeasonStats& s = g.season[side][index];
  if (index > 17) return playoffs ? s.goalie.playoffs.goals : s.goalie.season.goals;
  return playoffs ? s.skater.playoffs.goals : s.skater.season.goals;
}

}  // namespace

// Walks the log twice for each period, first for goals and then for penalties. Each period yields
// a title, its goal rows or one "none" row, a penalty heading and the penalty rows. Without a game
// the result is empty; with an empty log it still holds one period.
std::vector<GStatSummaryRow> GSTATSummaryRows(const GStatSummaryInput& in) {
  std::vector<GStatSummaryRow> rows;
  if (!in.game) return rows;
  const db::GameInfo& g = *in.game;
  const GameEventLog& log = g.stats.eventlog;
  const int count = std::clamp<int>(log.count, 0, kEventLogCapacity);
  // The last record decides how many periods are listed, so a last event in period 3 gives four
  // titles. The clamp keeps a damaged period number from producing an endless list.
  int periods = count > 0 ? log.events[count - 1].period + 1 : 1;
  periods = std::clamp(periods, 1, kGStatMaxPeriods);
  // Both the goal counters and the running number live outside the period loop, because they carry
  // on from one period to the next.
  int counters[2][db::kDressed] = {};
  int number = 0;
  for (int p = 0; p < periods; ++p) {
    rows.push_back(titlerow(p, in));
    // Goals of the period, numbered across the game.
    bool anygoal = false;
    for (int i = 0; i < count; ++i) {
      const GameEvent& e = log.events[i];
      // Relies on the log being in period order: the first record of a later period ends the scan,
      // and anything behind it is not looked at in this pass.
      if (e.period > p) break;
      if (e.period != p || (e.kind & kEventGoal) == 0) continue;
      const int side = e.who.side == 0 ? 0 : (e.who.side == 1 ? 1 : -1);
      if (!validplayer(side, e.who.player)) continue;
      anygoal = true;
      const int scorer = e.who.player;
      // Counted up as the goals are met, so a row shows the scorer's total at that moment and not
      // the final one. In a league game a player with 12 earlier goals reads 13 on the first goal
      // and 14 on the second.
      int goals = ++counters[side][scorer];
      if (in.league) goals += earliergoals(g, side, scorer, in.playoffs);
      const int a1 = assistant(e.assist1), a2 = assistant(e.assist2);
      const std::string first = a1 >= 0 ? " (" + lastname(g, side, a1) : "";
      const std::string second = a2 >= 0 ? ", " + lastname(g, side, a2) : "";
      const int kindtext = goaltext(e.kind);
      GStatSummaryRow row;
      std::snprintf(row.text, sizeof row.text, "%2d. %s  %s %d  %s%s%s%s %s", ++number,
                    abbreviation(g, side).c_str(), lastname(g, side, scorer).c_str(), goals, first.c_str(),
                    second.c_str(), a1 >= 0 ? ")" : "", kindtext ? str(kindtext) : "", shown(e, in).c_str());
      rows.push_back(row);
    }
    if (!anygoal) {
      GStatSummaryRow row;
      row.centred = true;
      setrow(row, str(129));
      rows.push_back(row);
    }
    // Penalties of the period.
    std::vector<GStatSummaryRow> penalties;
    // Collected apart from the main rows, because the heading that goes above them depends on
    // whether there are any.
    for (int i = 0; i < count; ++i) {
      const GameEvent& e = log.events[i];
      if (e.period > p) break;
      // A zero infraction code is dropped here, since infraction() subtracts 1 from the code to
      // find its text.
      if (e.period != p || (e.kind & kEventPenalty) == 0 || (e.code & 31) == 0) continue;
      const int side = e.who.side == 0 ? 0 : (e.who.side == 1 ? 1 : -1);
      if (!validplayer(side, e.who.player)) continue;
      // The second infraction byte shares the layout of the first, and a zero code in its low 5
      // bits means there is no second one.
      const bool two = (e.pflags & 31) != 0;
      GStatSummaryRow row;
      std::snprintf(row.text, sizeof row.text, "%s %s (%s%s%s) %s", lastname(g, side, e.who.player).c_str(),
                    abbreviation(g, side).c_str(), infraction(e.code).c_str(), two ? ", " : "",
                    two ? infraction(e.pflags).c_str() : "", shown(e, in).c_str());
      penalties.push_back(row);
    }
    GStatSummaryRow head;
    if (penalties.empty()) {
      head.indent = true;
      setrow(head, std::string(str(45)) + " - " + str(103));
      rows.push_back(head);
    } else {
      setrow(head, std::string(str(45)) + " - ");
      rows.push_back(head);
      rows.insert(rows.end(), penalties.begin(), penalties.end());
    }
  }
  return rows;
}

// Number of scroll positions, 0 when everything fits. Beyond that it is the count of possible top
// rows: 11 rows give 2 and 25 rows give 16.
int32_t GSTATSummaryPositions(int32_t rows) { return rows <= kVisible ? 0 : rows - (kVisible - 1); }

namespace {

// Kept at file scope because the rows' draw items are given pointers into these texts. It must not
// be changed while the list is on screen; the next opening replaces it as a whole.
std::vector<GStatSummaryRow> shownrows;

int32_t stay(GUIObject*, int32_t) { return 0; }

// Returns non-zero when the panel could not be made, and the caller gathers that into its result.
// The index has to lie within shownrows, which is therefore filled first.
int32_t summaryrow(GUIObject* o, int32_t i) {
  if (UGPCreatePanel(o, 0, i * kRowH, 0, 0, 3) != 0) return 1;
  o->flags |= GUI_SELECTABLE;
  o->callback = stay;
  const GStatSummaryRow& row = shownrows[static_cast<size_t>(i)];
  GUIDrawItem* it = o->items;
  UGPBox(&it[0], 0, 500, kRowH, UGP_PANELFILL, -1, 0);
  const int32_t justify = row.centred ? GP_JUST_CENTRE | GP_JUST_MIDDLE : GP_JUST_MIDDLE;
  const int32_t x = row.centred ? 250 : 20 + (row.indent ? 10 : 0);
  // The same text is placed twice in different colours, and the state masks let just one of them
  // show: white for normal or pressed, yellow for focused.
  for (int k = 0; k < 2; ++k) {
    UGPText(&it[1 + k], 0, row.text, 1, k == 0 ? UGP_WHITE : UGP_YELLOW, justify, 0, 0);
    it[1 + k].statemask = k == 0 ? GUI_STATE_NORMAL | GUI_STATE_PRESSED : GUI_STATE_FOCUSED;
    it[1 + k].x = static_cast<int16_t>(x);
    it[1 + k].y = kRowH / 2;
  }
  return 0;
}

// Outlives titlepanel for the same reason as shownrows: the title item is handed its character
// pointer.
std::string titletext;

int32_t titlepanel(GUIObject* o) {
  if (UGPCreatePanel(o, 0, 0, 0, 0, 6) != 0) return 1;
  GUIDrawItem* it = o->items;
  // The maker's label, the league shape and the language's heading shape.
  gstatframe::shapeitem(&it[0], "VOLT", 0);
  gstatframe::shapeitem(&it[1], "ZEB3", 0);
  it[1].x = 400;
  UGPPanelBg(&it[2], 0, 300, 50, 0, 0);
  it[2].x = 100;
  titletext = str(gstat.periodend ? 472 : 369);
  UGPText(&it[3], 0, titletext.c_str(), 2, UGP_BLACK, GP_JUST_CENTRE | GP_JUST_MIDDLE, 0, 0);
  it[3].x = 250;
  it[3].y = 30;
  static constexpr const char* kHeadings[4] = {"SUME", "SUMS", "SUMG", "SUMF"};
  // A language outside 0-3 falls back to the first heading, so the setting never indexes past the
  // table.
  const int32_t language = gSettings.language >= 0 && gSettings.language <= 3 ? gSettings.language : 0;
  gstatframe::shapeitem(&it[4], kHeadings[language], 0);
  it[4].x = 110;
  it[4].y = 50;
  UGPBox(&it[5], 0, 500, 230, UGP_PANELFILL, -1, 0);
  it[5].y = 108;
  return 0;
}

}  // namespace

// Gathers the match settings, turns the log into rows and wraps each in a GUI object for the
// scroll list. Failures are added up in r and passed to show, so the later steps run even after
// one has failed.
int GSTATSummaryScreen(intptr_t argument) {
  // 0 title panel, 1 list, 2 navigation panel, 3-5 buttons.
  GUIObject* o = gstatframe::begin(GSTATSummaryScreen, argument, kGStatSummary, 6);
  if (!o) return 0;
  GStatSummaryInput in;
  in.game = pggame;
  in.league = PGGameMode() >= 3 && PGGameMode() <= 7;
  in.playoffs = PGIsPlayoffGame();
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: in.regulation = 300; break;
    case 1: in.regulation = 600; break;
    default: in.regulation = 1200; break;
  }
  shownrows = GSTATSummaryRows(in);
  const int32_t n = static_cast<int32_t>(shownrows.size());
  int32_t r = titlepanel(&o[0]);
  // Without a game there are no rows and nothing is allocated; that case and a failed allocation
  // both end as r = 1.
  GUIObject* rows = n > 0 ? GUIAllocObjects("gameEvents", n) : nullptr;
  if (!rows) {
    r = 1;
  } else {
    for (int32_t i = 0; i < n; ++i) r |= summaryrow(&rows[i], i);
    r |= UGPCreateScrollList(&o[1], rows, n, 0, 108, 500, 292, SCROLLLIST_VERTICAL, kVisible, nullptr);
  }
  r |= gstatframe::nav(2);
  gstatframe::setlist(1, GSTATSummaryPositions(n));
  gstatframe::show(r, argument);
  return 0;
}
