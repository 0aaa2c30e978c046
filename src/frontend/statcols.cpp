// The shared column mechanism of the statistics screens.
#include "frontend/statcols.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/statictext.h"
#include "gui/stattable.h"
#include "shell/strings.h"

namespace {

// The rectangle the summary refresh repaints.
constexpr int32_t kSummaryRect[4] = {200, 100, 440, 200};

// A null object is accepted, so callers need not check whether the label was created.
void setvisible(GUIObject* object, bool visible) {
  if (object == nullptr) return;
  if (visible) {
    object->flags |= GUI_VISIBLE;
  } else {
    object->flags &= static_cast<uint8_t>(~GUI_VISIBLE);
  }
}

}  // namespace

// Creates one of two widgets, then fills either in the same way: column 0 with the row labels,
// columns 1 to n from the view's tables. The layout must already be selected, since positions are
// read from it.
void STBuildTable(StatScreen* s) {
  const StatColumnTables& t = s->tables;
  // The widget's results are not acted on: a failed build leaves a table
  // with missing cells, which the screen can still leave.
  if (s->standings != 0) {
    // Every column visible, at most 8 rows, 10 pixels left of the item.
    StandingsTableCreate(s->table, LAYItemX(s->tableitem) - 10, LAYItemY(s->tableitem), s->count, t.n,
                         s->count < 8 ? s->count : 8, t.n, s->labelwidth, 50, 20, 1, s->order, s->callback);
  } else {
    const int32_t visiblerows = s->count < 10 ? s->count : 10;
    const int32_t visiblecolumns = t.n < 8 ? t.n : 8;
    StatTableCreate(s->table, LAYItemX(s->tableitem), LAYItemY(s->tableitem), s->count, t.n, visiblerows,
                    visiblecolumns, s->labelwidth, 50, 20, 1, s->order, s->callback);
  }
  StatTableSetColumn0(s->table, STRGet(0, s->labelcaption), s->data, s->labeldisplay, s->labelcompare);
  // Widget columns count from 1 but the tables from 0, so column 3 takes its caption, display and
  // compare from entry 2.
  for (int32_t m = 1; m <= t.n; ++m) {
    InitStatColumn(s->table, m, STRGet(0, t.caption[m - 1]), s->data, 1, t.display[m - 1],
                   t.compare != nullptr ? t.compare[m - 1] : nullptr);
  }
  // The sort column outlives a change of view: a 9 kept from a wide view becomes 0 in one with six
  // columns, before it is used for sorting.
  if (s->sortcolumn < 0 || s->sortcolumn > t.n) s->sortcolumn = 0;
  SortStatItem(s->table, s->sortcolumn);
  SetupStatItem(s->table);
}

void STCreateSummaryLabel(StatScreen* s, int32_t item) {
  STCopy(s->labeltext, STRGet(0, ST_SUMMARYTEXT), ST_LABELCHARS);
  TextCreateMiddle(s->label, s->labeltext, 320, LAYItemY(item), 100, 30);
  setvisible(s->label, false);
}

void STRefreshSummary(StatScreen* s) {
  if (s->count <= 0) return;
  const int32_t column = s->sortcolumn;
  const StatSummaryFn fn =
      (column > 0 && column <= s->tables.n && s->tables.summary != nullptr) ? s->tables.summary[column - 1]
                                                                             : nullptr;
  if (fn != nullptr) {
    std::memset(s->summary, 0, sizeof s->summary);
    fn(s->data, s->summary);
    // Guarantees a terminated text even if the summary function fills the whole buffer.
    s->summary[ST_SUMMARYCHARS - 1] = '\0';
    char line[64];
    STFormat(line, sizeof line, "%s = %s", STRGet(0, ST_SUMMARYTEXT), s->summary);
    // The label holds 24 characters, so a longer line loses its end, which is the summary value.
    STCopy(s->labeltext, line, ST_LABELCHARS);
    setvisible(s->label, true);
  } else {
    setvisible(s->label, false);
  }
  // Posted after showing and after hiding alike, so that a hidden label is also painted over.
  GUIPostEvent(GUI_EVK_REDRAW, kSummaryRect[0], kSummaryRect[1], kSummaryRect[2], kSummaryRect[3]);
}

void STTableEvent(StatScreen* s, int32_t code) {
  if (code == GUI_EV_PRESS) {
    int32_t column = 0;
    int32_t row = 0;
    StatTableGetCurrent(s->table, &column, &row);
    // Kept in the screen's state so that the summary and a later rebuild use the column the widget
    // now reports.
    s->sortcolumn = column;
    STRefreshSummary(s);
  } else if (code == ST_EV_REBUILT) {
    STRefreshSummary(s);
  }
}

// Rebuilds in place: remember focus and parent, free what the table owns, reset the object, build
// it again, then restore the focus. The object's address stays the same, so pointers to it remain
// valid.
void STRebuildTable(StatScreen* s, const char* layout, const int32_t redraw[4]) {
  GUIObject* focus = GUIGetFocus();
  MainMenu* menu = GUIGetMenu();
  // The table object stays in the screen's array; only what it owns goes.
  GUIObject* table = s->table;
  if (table->children != nullptr) GUIFreeObjects(table->children, table->childcount);
  if (table->items != nullptr) freeblock(table->items);
  // The reset below wipes every field, so the parent link is saved first and put back afterwards.
  GUIObject* const parent = table->parent;
  *table = GUIObject{};
  table->parent = parent;
  LAYSelect(layout);
  STBuildTable(s);
  // The old summary belongs to the previous view; the label stays hidden until STRefreshSummary
  // runs again.
  setvisible(s->label, false);
  GUIPostEvent(GUI_EVK_REDRAW, kSummaryRect[0], kSummaryRect[1], kSummaryRect[2], kSummaryRect[3]);
  if (menu != nullptr) {
    GUIMarkOverlaps(menu->levels, MENU_LEVELS);
    if (focus != nullptr) GUISetFocus(menu, focus);
  }
  GUIPostEvent(GUI_EVK_REDRAW, redraw[0], redraw[1], redraw[2], redraw[3]);
  LAYRelease();
}

// Adding half the count rounds a non-negative sum to nearest: 7 over 2 gives (7 + 1) / 2 = 4.
int32_t STWholeAverage(int64_t sum, int32_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>((sum + count / 2) / count);
}

// Rounds in tenths: 2 over 3 gives (1 + 20) / 3 = 7, shown as 0.7, where STTenthsTruncated gives
// 20 / 3 = 6.
int32_t STTenthsAverage(int64_t sum, int32_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>((count / 2 + 10 * sum) / count);
}

int32_t STTenthsTruncated(int64_t sum, int32_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>(sum * 10 / count);
}

// The buffer must hold ST_SUMMARYCHARS bytes; 125 becomes "12.5".
void STFormatTenths(char* out, int32_t tenths) {
  STFormat(out, ST_SUMMARYCHARS, "%d.%d", tenths / 10, tenths % 10);
}

// A null text is copied as an empty one, and a capacity of 0 or less leaves the buffer untouched.
// Passing the text as an argument keeps its percent signs literal.
void STCopy(char* out, const char* text, int32_t capacity) {
  if (capacity <= 0) return;
  if (text == nullptr) text = "";
  STFormat(out, static_cast<size_t>(capacity), "%s", text);
}

// First names count only when the last names are equal; strcmp's result is reduced to -1, 0 or 1.
int32_t STCompareNames(const char* lasta, const char* firsta, const char* lastb, const char* firstb) {
  const int32_t last = std::strcmp(lasta, lastb);
  if (last != 0) return last < 0 ? -1 : 1;
  const int32_t first = std::strcmp(firsta, firstb);
  return first < 0 ? -1 : (first > 0 ? 1 : 0);
}

// Because 0 is also the first row, a caller cannot tell an absent item from the one at the top.
int32_t STRowOf(const StatScreen* s, int32_t item) {
  for (int32_t i = 0; i < s->count; ++i) {
    if (s->order[i] == item) return i;
  }
  return 0;
}

int32_t STFormat(char* out, size_t size, const char* format, ...) {
  if (size == 0) return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  return n;
}
