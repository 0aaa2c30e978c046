// The player statistics pages of the ring: one team's skaters or goalies
// with their statistics of this game in a table sorted by a chosen column.
// Buttons switch the team, switch skaters and goalies, and cycle the sort
// column; up and down scroll the table's rows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui/drawitem.h"
#include "ingame/gamestat.h"
#include "ingame/pause.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// The name fields have a fixed size and need not end in a zero byte, so the length is limited by
// the field.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// ---- values ----------------------------------------------------------------------

int32_t shots(const PlayerGameStats& p) { return static_cast<int32_t>(p.packed & kPGSShotsMask); }
// Shots and hits share one packed word, the shots in its lowest bits and the hits above them.
int32_t hits(const PlayerGameStats& p) { return static_cast<int32_t>((p.packed >> kPGSHitsShift) & kPGSHitsMask); }
// Read as an unsigned 16-bit number, so a set top bit means a long time and not a negative one.
int32_t seconds(const PlayerGameStats& p) { return static_cast<uint16_t>(p.seconds); }
int32_t saves(const PlayerGameStats& p) { return p.shotsagainst - p.goalsagainst; }
// Shooting percentage in tenths.
int32_t shootingtenths(const PlayerGameStats& p) {
  // 3 goals on 8 shots give 3000 / 8 = 375, shown as "37.5". Without shots the result is 0, which
  // avoids a division by zero.
  return shots(p) == 0 ? 0 : p.skater.goals * 1000 / shots(p);
}
// Save percentage in tenths (-1 without shots for the sort).
int32_t savetenths(const PlayerGameStats& p) {
  // 25 saves on 28 shots give 892, shown as "89.2". The -1 puts a goalie without shots below one
  // who saved none.
  return p.shotsagainst == 0 ? -1 : saves(p) * 1000 / p.shotsagainst;
}
// Goals-against average in hundredths (-1 without time for the sort).
int32_t gaahundredths(const PlayerGameStats& p) {
  // The factor is 3600 seconds times 100 for the two decimals: 3 goals in 3600 seconds give 300,
  // shown as 3.00. The product is formed in 64 bits so that it cannot overflow.
  return seconds(p) == 0 ? -1 : static_cast<int32_t>(int64_t{p.goalsagainst} * 360000 / seconds(p));
}

void two(char* out, size_t size, int32_t v) { std::snprintf(out, size, "%2d", v); }
// The value is in tenths, so 375 prints as "37.5". A negative value, the sort mark for no shots,
// prints as 0.0.
void tenths(char* out, size_t size, int32_t v) {
  if (v < 0) v = 0;
  std::snprintf(out, size, "%2d.%d", v / 10, v % 10);
}
// 754 seconds print as "12:34"; minutes are not split into hours.
void clock(char* out, size_t size, int32_t s) { std::snprintf(out, size, "%d:%02d", s / 60, s % 60); }

using Show = void (*)(const PlayerGameStats&, char*, size_t);
using Sort = int32_t (*)(const PlayerGameStats&);

// Expands to two functions, the display and the sort value, which fill the last two members of a
// GStatColumn from one expression. The expression must call the player's record p, the parameter
// name in both. A column made this way sorts by exactly the number it shows.
#define GSTAT_PLAIN(expr)                                                                   \
  [](const PlayerGameStats& p, char* out, size_t size) { two(out, size, (expr)); },         \
      [](const PlayerGameStats& p) -> int32_t { return (expr); }

// Three pages of skater columns, each entry a title's string number, a display function and a sort
// function. The name column is not listed: it is column 0, so the first entry here is column 1.
const std::vector<GStatColumn> kSkaterPages[3] = {
    {{47, GSTAT_PLAIN(p.skater.goals)},
     {48, GSTAT_PLAIN(p.skater.assists)},
     {49, GSTAT_PLAIN(p.skater.goals + p.skater.assists)},
     {50, GSTAT_PLAIN(p.plusminus)}},
    {{260, GSTAT_PLAIN(p.ppgoals)},
     {261, GSTAT_PLAIN(p.shgoals)},
     {53, GSTAT_PLAIN(shots(p))},
     {457, [](const PlayerGameStats& p, char* out, size_t size) { tenths(out, size, shootingtenths(p)); },
      // Sorted by whole percent: 12.5 and 12.3 are equal.
      [](const PlayerGameStats& p) -> int32_t { return shots(p) == 0 ? -1 : p.skater.goals * 100 / shots(p); }}},
    {{51, GSTAT_PLAIN(p.pim)},
     {569, GSTAT_PLAIN(hits(p))},
     {468, [](const PlayerGameStats& p, char* out, size_t size) { clock(out, size, seconds(p)); },
      [](const PlayerGameStats& p) -> int32_t { return seconds(p); }}},
};

// The goalies' pages, built like the skaters' ones. Pages differ in length, so code using them
// must take the column count from the vector.
const std::vector<GStatColumn> kGoaliePages[3] = {
    {{54, GSTAT_PLAIN(p.shotsagainst)},
     {470, GSTAT_PLAIN(saves(p))},
     {471, [](const PlayerGameStats& p, char* out, size_t size) { tenths(out, size, savetenths(p)); },
      [](const PlayerGameStats& p) -> int32_t { return savetenths(p); }}},
    {{46, GSTAT_PLAIN(p.goalsagainst)},
     {96,
      [](const PlayerGameStats& p, char* out, size_t size) {
        // A goalie without ice time has the mark -1 and is shown as 0.00.
        const int32_t v = gaahundredths(p);
        if (v < 0) std::snprintf(out, size, "%d.%02d", 0, 0);
        else std::snprintf(out, size, "%3d.%02d", v / 100, v % 100);
      },
      [](const PlayerGameStats& p) -> int32_t {
        // Sorts by thousandths, one digit finer than the display. Two goals in 3590 and in 3600
        // seconds both show 2.00 but sort as 2005 and 2000.
        return seconds(p) == 0 ? -1 : static_cast<int32_t>(int64_t{p.goalsagainst} * 3600000 / seconds(p));
      }},
     {469, GSTAT_PLAIN(p.engoalsagainst)}},
    {{47, GSTAT_PLAIN(p.pim)}, {48, GSTAT_PLAIN(p.goalieassists)},
     {468, [](const PlayerGameStats& p, char* out, size_t size) { clock(out, size, seconds(p)); },
      [](const PlayerGameStats& p) -> int32_t { return seconds(p); }}},
};

#undef GSTAT_PLAIN

// Last name then first name, byte by byte, unsigned.
int comparenames(const db::DressedPlayer& a, const db::DressedPlayer& b) {
  // The zero byte between the names makes a shorter last name come first whatever the first name:
  // "Ab" sorts before "Abe" because 0 is less than 'e'. It also lets one comparison cover both
  // names.
  const std::string ka = field(a.lastName, sizeof a.lastName) + '\0' + field(a.firstName, sizeof a.firstName);
  const std::string kb = field(b.lastName, sizeof b.lastName) + '\0' + field(b.firstName, sizeof b.firstName);
  const size_t n = std::min(ka.size(), kb.size());
  const int c = std::memcmp(ka.data(), kb.data(), n);
  if (c != 0) return c;
  // When one key is the beginning of the other, the shorter comes first; 0 means that both names
  // are the same.
  return ka.size() < kb.size() ? -1 : (ka.size() > kb.size() ? 1 : 0);
}

}  // namespace

// A page outside 0 to 2 falls back to the first one. The caller gets its own copy of the column
// list.
std::vector<GStatColumn> GSTATPlayerColumns(bool goalies, int page) {
  if (page < 0 || page > 2) page = 0;
  return goalies ? kGoaliePages[page] : kSkaterPages[page];
}

// Text of one cell. The index is the player's place among the dressed players, not the table row,
// so rows must first go through GSTATPlayerOrder. Column 0 is the initial, a point and the last
// name, with a space for a missing first name. Arguments out of range give an empty text.
std::string GSTATPlayerCell(const db::GameInfo& g, int side, bool goalies, int page, int column, int index) {
  if (side < 0 || side > 1 || index < 0 || index >= db::kDressed) return "";
  if (column == 0) {
    const db::DressedPlayer& p = g.game.side[side].player[index];
    const std::string first = field(p.firstName, sizeof p.firstName);
    return std::string(1, first.empty() ? ' ' : first[0]) + "." + field(p.lastName, sizeof p.lastName);
  }
  const std::vector<GStatColumn> columns = GSTATPlayerColumns(goalies, page);
  if (column < 1 || column > static_cast<int>(columns.size())) return "";
  // The display functions get the buffer's size and write with snprintf, so a long value is cut
  // off instead of running past the end.
  char out[kGStatCellBytes] = {};
  columns[static_cast<size_t>(column - 1)].show(g.stats.players[side][index], out, sizeof out);
  return out;
}

// Returns player indices in display order: 0 to 17 for skaters, 18 and 19 for goalies. The largest
// value comes first and equal values go by name. With column 0, or one the page lacks, the names
// alone decide. A bad side gives the indices unsorted.
std::vector<int> GSTATPlayerOrder(const db::GameInfo& g, int side, bool goalies, int page, int column) {
  std::vector<int> rows;
  for (int i = goalies ? 18 : 0; i < (goalies ? 20 : 18); ++i) rows.push_back(i);
  if (side < 0 || side > 1) return rows;
  const std::vector<GStatColumn> columns = GSTATPlayerColumns(goalies, page);
  const Sort value =
      column >= 1 && column <= static_cast<int>(columns.size()) ? columns[static_cast<size_t>(column - 1)].sortvalue
                                                                 : nullptr;
  const PlayerGameStats* stats = g.stats.players[side];
  const db::DressedPlayer* players = g.game.side[side].player;
  std::sort(rows.begin(), rows.end(), [&](int a, int b) {
    if (value) {
      const int32_t va = value(stats[a]), vb = value(stats[b]);
      if (va != vb) return va > vb;
    }
    const int c = comparenames(players[a], players[b]);
    if (c != 0) return c < 0;
    // The index settles players with equal values and names, so the order is the same after each
    // sort.
    return a < b;
  });
  return rows;
}

// ---- the page ------------------------------------------------------------------------

namespace {

constexpr int kNameW = 145, kValueW = 43, kRowH = 20;
constexpr int kTableX = 128, kTableY = 80;
constexpr uint32_t kBarColour = 0xFF0000AA;  // dark blue

// The page's working state, rebuilt when the team, the mode or the page changes. The cells point
// into texts and the buttons are given pointers into buttontexts, so these strings must stay in
// place while the objects are in use.
struct Table {
  std::vector<int> order;
  std::vector<GStatColumn> columns;
  int32_t visible = 0;
  GUIObject* bars = nullptr;   // the column bar and the row bar, ahead of the cells
  GUIObject* cells = nullptr;  // (visible + 1) x (columns + 1) cells, row-major
  int32_t cellcount = 0;
  std::vector<std::string> texts;  // one per cell
  std::string buttontexts[3];
};
Table table;

// Stays -1 until the screen has been built once; the redraw and rebuild functions test for that.
int32_t tableobject = -1;  // the table's object in the screen block

// A non-zero teamshown means side 0, the reverse of what an index would suggest, so tables per
// side must be indexed through this function.
int side() { return gstat.teamshown != 0 ? 0 : 1; }

// Must run after a change of team, mode, page or sort column and before filltable, which reads the
// order. Without a match the old order stays.
void sortrows() {
  if (!pggame) return;
  table.order = GSTATPlayerOrder(*pggame, side(), gstat.goaliemode != 0, gstat.page, gstat.sortcolumn);
}

// With four columns the table is 145 + 4 * 43 = 317 wide.
int32_t tablewidth() { return kNameW + kValueW * static_cast<int32_t>(table.columns.size()); }
// Column 3 starts at 145 + 2 * 43 = 231; column 0, the name, at 0.
int32_t columnx(int32_t c) { return c <= 0 ? 0 : kNameW + kValueW * (c - 1); }

// The column bar stands under the sort column (its id the column), the
// row bar under the selected row (its id the row, the header row here).
void placebars() {
  if (!table.bars) return;
  GUIObject& column = table.bars[0];
  column.identifier = gstat.sortcolumn;
  column.x = static_cast<int16_t>(columnx(gstat.sortcolumn));
  const int32_t w = gstat.sortcolumn == 0 ? kNameW : kValueW;
  // Both boxes of the bar need the new width, since the name column is wider than the value
  // columns.
  for (int i = 0; column.items && i < column.itemcount; ++i) column.items[i].width = static_cast<int16_t>(w);
  GUIObject& row = table.bars[1];
  row.identifier = 0;
  row.y = 0;
}

// A bar: a box in the panel colour with the dark-blue box over it.
int32_t makebar(GUIObject* bar, GUIObject* parent, int32_t w, int32_t h) {
  if (UGPCreatePanel(bar, 0, 0, 0, 0, 2) != 0) return 1;
  bar->parent = parent;
  UGPBox(&bar->items[0], 0, w, h, UGP_PANELFILL, -1, 0);
  UGPBox(&bar->items[1], 0, w, h, kBarColour, -1, 0);
  return 0;
}

// Writes every cell's text and colour for the current first row and sort.
void filltable() {
  // The bars are placed here too, so one call brings the whole table in line with the current sort
  // column.
  placebars();
  const int32_t cols = static_cast<int32_t>(table.columns.size()) + 1;
  for (int32_t r = 0; r <= table.visible; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      // Row-major index, the header being row 0. With five cells per row, row 2 column 3 is cell
      // 13.
      const size_t k = static_cast<size_t>(r * cols + c);
      if (k >= table.texts.size() || !table.cells) continue;
      std::string text;
      if (r == 0) {
        text = str(c == 0 ? 356 : table.columns[static_cast<size_t>(c - 1)].title);
      } else {
        // Row 1 shows the player at gstat.first, so with first = 3 it is order[3]. Rows beyond the
        // end of the order stay blank.
        const size_t row = static_cast<size_t>(gstat.first + r - 1);
        if (row < table.order.size() && pggame)
          text = GSTATPlayerCell(*pggame, side(), gstat.goaliemode != 0, gstat.page, c, table.order[row]);
      }
      // The text is stored in the table before its pointer is taken, because the item keeps the
      // pointer and the local string ends with this pass. The name column is not highlighted when
      // it is the sort column.
      table.texts[k] = text;
      GUIObject& cell = table.cells[k];
      if (cell.items && cell.itemcount >= 2) {
        cell.items[1].text = table.texts[k].c_str();
        cell.items[1].colour = c != 0 && c == gstat.sortcolumn ? UGP_YELLOW : UGP_WHITE;
      }
    }
  }
}

// Rewrites the cells and redraws the table's object alone. It does not sort, which suits
// scrolling; the sort button calls sortrows first.
void refilltable() {
  filltable();
  int32_t count = 0;
  GUIObject* objects = GSTATObjects(&count);
  if (objects && tableobject >= 0 && tableobject < count) UGIDrawObjects(&objects[tableobject], 1);
}

// Creates the bars and cells for the current mode and page and fills them. With panel set it first
// creates the table's own panel; rebuild passes false to keep the existing one and just resize its
// box.
int32_t buildcells(GUIObject* o, bool panel) {
  table.columns = GSTATPlayerColumns(gstat.goaliemode != 0, gstat.page);
  // Skaters scroll through 10 visible rows, while the two goalies fit without scrolling.
  table.visible = gstat.goaliemode != 0 ? 2 : 10;
  const int32_t cols = static_cast<int32_t>(table.columns.size()) + 1;
  // The header counts as a row: a skater page with four columns has 11 * 5 = 55 cells, and the two
  // bars are allocated on top of that.
  table.cellcount = (table.visible + 1) * cols;
  // Sized once, before pointers into the strings are handed out; resizing later would leave the
  // cells pointing at freed memory.
  table.texts.assign(static_cast<size_t>(table.cellcount), std::string());
  const int32_t width = kNameW + kValueW * (cols - 1);
  if (panel && UGPCreatePanel(o, kTableX, kTableY, 0, 0, 1) != 0) return 1;
  if (!o->items || o->itemcount < 1) return 1;
  UGPBox(&o->items[0], 0, width, kRowH * (table.visible + 1), UGP_PANELFILL, -1, 0);
  table.bars = GUIAllocObjects("gamestat cells", table.cellcount + 2);
  if (!table.bars) return 1;
  // Bars and cells are one allocation, so they are freed together through the parent's children
  // pointer and not through this one.
  table.cells = table.bars + 2;
  o->children = table.bars;
  o->childcount = table.cellcount + 2;
  int32_t r = makebar(&table.bars[0], o, kValueW, kRowH * (table.visible + 1));
  r |= makebar(&table.bars[1], o, tablewidth(), kRowH);
  for (int32_t row = 0; row <= table.visible; ++row) {
    for (int32_t c = 0; c < cols; ++c) {
      GUIObject& cell = table.cells[row * cols + c];
      const int32_t x = c == 0 ? 0 : kNameW + kValueW * (c - 1);
      const int32_t w = c == 0 ? kNameW : kValueW;
      r |= UGPCreatePanel(&cell, x, row * kRowH, 0, 0, 2);
      cell.parent = o;
      // The column is in the low eight bits and the row above them: row 2 column 3 is 515.
      cell.identifier = c + 256 * row;
      if (!cell.items) continue;
      // One less in each direction leaves a thin line between neighbouring cells.
      UGPBox(&cell.items[0], 0, w - 1, kRowH - 1, UGP_PANELFILL, -1, 0);
      const bool centred = c != 0;
      UGPText(&cell.items[1], 0, "", 1, UGP_WHITE, (centred ? GP_JUST_CENTRE : 0) | GP_JUST_MIDDLE, 0, 0);
      cell.items[1].x = static_cast<int16_t>(centred ? w / 2 : 2);
      cell.items[1].y = kRowH / 2;
    }
  }
  // Sorting comes first because filltable looks the players up in the sorted order.
  sortrows();
  filltable();
  return r;
}

// The side panel's items: the shown team's logo at (0, 0) and its colour
// stripe from y 108 down.
void sidepanel(GUIObject* o) {
  if (!o->items || o->itemcount < 2) return;
  gstatframe::logoitem(&o->items[0], side());
  // The stripe is 292 high, so from y 108 it reaches down to 400.
  gstatframe::stripeitem(&o->items[1], side(), 400 - 108);
  o->items[1].y = 108;
}

// The page's own buttons (sort, skaters/goalies, team), after the bar's.
constexpr int32_t kSortButton = 6, kModeButton = 7, kTeamButton = 8;

// Chooses the labels for the current team and mode. It has to run again after either changes and
// before the texts are given to the buttons.
void settexts() {
  table.buttontexts[0] = str(552);
  table.buttontexts[1] = str(gstat.goaliemode != 0 ? 328 : 467);
  table.buttontexts[2] = str(gstat.teamshown != 0 ? 239 : 240);
}

// Rebuilds the table objects for the current state, keeping the focus.
void rebuild() {
  // The caller must have set the new team, mode, page, first row and sort column in gstat, since
  // the cells are filled from them here.
  int32_t count = 0;
  GUIObject* objects = GSTATObjects(&count);
  if (!objects || tableobject < 0 || tableobject >= count) return;
  GUIObject* focus = UGIGetHomeFocus();
  GUIObject& o = objects[tableobject];
  // The old cells are freed and their pointers cleared before the new ones are made, so a failed
  // allocation leaves null pointers that placebars and filltable check.
  if (o.children) UGIFreeObjects(o.children, o.childcount);
  o.children = nullptr;
  o.childcount = 0;
  table.cells = nullptr;
  table.bars = nullptr;
  buildcells(&o, false);
  settexts();
  // The three buttons have consecutive object numbers in the same order as their texts.
  for (int i = 0; i < 3; ++i) UGPTextButtonSetText(&objects[kSortButton + i], table.buttontexts[i].c_str());
  // The home menu is set again with the focus object saved above, so the player stays on the
  // button just pressed.
  UGISetHomeMenu(UGIGetHomeMenu(), focus);
  UGIRedrawHomeMenu();
}

// Handles a press on the page's own three buttons and passes other events to the frame's common
// handler.
int32_t pagebutton(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS) return gstatframe::event(o, code);
  int32_t count = 0;
  GUIObject* objects = GSTATObjects(&count);
  if (!objects) return 1;
  if (o == &objects[kSortButton]) {
    // Cycles through the names and each column: with four columns the values run 0, 1, 2, 3, 4 and
    // back to 0.
    gstat.sortcolumn = (gstat.sortcolumn + 1) % (static_cast<int32_t>(table.columns.size()) + 1);
    sortrows();
    refilltable();
  } else if (o == &objects[kModeButton]) {
    // Skaters and goalies have different columns and row counts, so page, scroll position and sort
    // column all start over.
    gstat.page = 0;
    gstat.goaliemode = gstat.goaliemode != 0 ? 0 : 1;
    gstat.first = 0;
    gstat.sortcolumn = 0;
    rebuild();
    // The scroll limit depends on the mode and must be set anew: goalies get 0, which allows no
    // scrolling.
    gstatframe::setlist(-1, gstat.goaliemode != 0 ? 0 : 9);
    UGIRedrawHomeMenu();
  } else if (o == &objects[kTeamButton]) {
    // Both teams have the same columns, so page and sort column are kept and just the scroll
    // position goes back to the top.
    gstat.teamshown = gstat.teamshown != 0 ? 0 : 1;
    gstat.first = 0;
    sidepanel(&objects[0]);
    rebuild();
    gstatframe::setlist(-1, gstat.goaliemode != 0 ? 0 : 9);
    UGIRedrawHomeMenu();
  }
  return 1;
}

}  // namespace

int GSTATPlayersScreen(intptr_t argument) {
  // 0 side panel, 1 title, 2 navigation panel, 3-5 left, back, right,
  // 6-8 sort, skaters/goalies, team, 9 the table.
  GUIObject* o = gstatframe::begin(GSTATPlayersScreen, argument, kGStatPlayers, 10);
  if (!o) return 0;
  // The sort column is reset at each opening, while the mode and the page are used as gstat holds
  // them. It must be set before buildcells sorts.
  gstat.sortcolumn = 0;
  tableobject = 9;
  int32_t r = UGPCreatePanel(&o[0], 0, 0, 0, 0, 2);
  if (r == 0) sidepanel(&o[0]);
  r |= gstatframe::title(&o[1], 39, false);
  r |= gstatframe::nav(2);
  // Fills the label strings that the button calls below take their pointers from.
  settexts();
  r |= UGPCreateTextButton(&o[kSortButton], table.buttontexts[0].c_str(), 156, 400 - 62 + 31, 64, 24, pagebutton);
  r |= UGPCreateTextButton(&o[kModeButton], table.buttontexts[1].c_str(), 236, 400 - 62 + 31, 64, 24, pagebutton);
  r |= UGPCreateTextButton(&o[kTeamButton], table.buttontexts[2].c_str(), 316, 400 - 62 + 31, 64, 24, pagebutton);
  GUIObject* left = gstatframe::button(0);
  GUIObject* back = gstatframe::button(1);
  GUIObject* right = gstatframe::button(2);
  // Places the frame's three buttons around the page's own and links all six from left to right.
  // The ends have no outer neighbour. If one button is missing, nothing is moved or linked.
  if (left && back && right) {
    left->x = 88;
    back->x = 396;
    back->y = static_cast<int16_t>(400 - 62 + 31);
    right->x = 488;
    GUIObject* chain[6] = {left, &o[kSortButton], &o[kModeButton], &o[kTeamButton], back, right};
    for (int i = 0; i < 6; ++i) {
      chain[i]->neighbours[GUI_EV_LEFT] = i > 0 ? chain[i - 1] : nullptr;
      chain[i]->neighbours[GUI_EV_RIGHT] = i < 5 ? chain[i + 1] : nullptr;
    }
  }
  r |= buildcells(&o[9], true);
  // Gives the frame the function that rewrites the table, and then the scroll range for the
  // current mode; both need the table built above.
  gstatframe::setrefill(refilltable);
  gstatframe::setlist(-1, gstat.goaliemode != 0 ? 0 : 9);
  gstatframe::show(r, argument);
  return 0;
}
