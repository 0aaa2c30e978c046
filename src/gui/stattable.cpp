/*
 * Builds a sortable table of text cells that shows a window of rows and columns onto a larger data
 * set. The caller's order array maps table positions to data rows, and sorting rearranges that
 * array, not the data. Events change the order, the first row or the first column; SetupStatItem
 * then rewrites the texts of the visible cells from the column records, and repaint draws them.
 * Columns have to be filled in after the table is created and before SetupStatItem first runs. The
 * standings variant has no cell handlers and hides its bars, but scrolls the same way.
 */
#include "gui/stattable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "gui/dialog.h"
#include "gui/menu.h"
#include "gui/slider.h"
#include "gui/statictext.h"

namespace {

// The column the running sort orders by (the C library's sort hands its
// comparator no context).
const StatColumn* g_sortcolumn = nullptr;

// Children lie in this order: two bars, the corner, vr row labels, then for each visible column
// its header and vr cells, then two sliders. With vc 3 and vr 5 that is 2 + 1 + 5 + 3 x 6 + 2 =
// 28, which equals 4 x 6 + 4.
int32_t childcount(int32_t vc, int32_t vr) { return (vc + 1) * (vr + 1) + 4; }
int32_t labelindex(int32_t i) { return 3 + i; }
// Columns count from 1: with vr 5, column 2 has its header at 3 + 5 + 6 = 14 and its cells at 15
// to 19.
int32_t headerindex(int32_t vr, int32_t j) { return 3 + vr + (j - 1) * (vr + 1); }

// Item 1 points at the start of the label's own writable buffer, and cutlabel keeps it there, so
// casting const away is valid for labels built here.
char* labelbuffer(GUIObject* label) { return const_cast<char*>(label->items[1].text); }

// The array holds data row numbers, so the column's compare function gets rows and not positions.
// qsort is not stable: rows that compare equal may end up in any order.
int32_t compareorder(const void* a, const void* b) {
  const int32_t ra = *static_cast<const int16_t*>(a), rb = *static_cast<const int16_t*>(b);
  return g_sortcolumn->compare(g_sortcolumn->data, ra, rb);
}

// The capacity includes the terminator and must be at least 1; a null text is copied as an empty
// one.
void copycut(char* out, const char* text, int32_t capacity) {
  if (text == nullptr) text = "";
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(capacity - 1));
  std::memcpy(out, text, n);
  out[n] = 0;
}

// A display function writes into a roomy scratch line, cut to the cell's
// buffer afterwards, so a long text never runs past the buffer.
int32_t display(const StatColumn& column, int32_t row, char* out, int32_t capacity) {
  // A column without a display function shows empty cells and makes SetupStatItem return 1.
  if (column.display == nullptr) {
    out[0] = 0;
    return 1;
  }
  char scratch[256] = {};
  column.display(column.data, row, scratch);
  // Display functions have these 256 bytes to write in, terminator included; this line ends the
  // text even if the last byte was used.
  scratch[sizeof scratch - 1] = 0;
  copycut(out, scratch, capacity);
  return 0;
}

// The x a text is anchored at: centred, right-aligned or left-aligned. For a width of 60 that
// gives 30, 58 or 2; the centre flag wins when both are set.
int32_t textx(int32_t flags, int32_t width) {
  if (flags & 0x01) return width / 2;
  if (flags & 0x02) return width - 2;
  return 2;
}

// Cuts a row label's text into its items: '@' ends a text and a decimal x
// position follows; '$' moves to the next item.
void cutlabel(GUIObject* label, char* buffer) {
  const int32_t items = label->itemcount - 1;
  // Each item first points at the terminator of the whole text, so items the text does not reach
  // stay empty. This must run before the loop below writes zeros into the buffer. With two items,
  // "AB$12@40" gives item 1 "AB" and item 2 "12" at x 40.
  for (int32_t k = 1; k <= items; ++k) label->items[k].text = buffer + std::strlen(buffer);
  int32_t k = 1;
  if (items >= 1) label->items[1].text = buffer;
  char* p = buffer;
  while (*p != 0) {
    if (*p == '@') {
      *p++ = 0;
      int32_t x = 0;
      while (*p >= '0' && *p <= '9') x = x * 10 + (*p++ - '0');
      // Texts beyond the last item are still scanned but stored nowhere.
      if (k <= items) label->items[k].x = static_cast<int16_t>(x);
      while (*p != 0 && *p != '$') ++p;
    }
    if (*p == '$') {
      *p++ = 0;
      ++k;
      if (k <= items) label->items[k].text = p;
      continue;
    }
    // The scan after an '@' may have stopped on the terminator, and stepping on from there would
    // leave the buffer.
    if (*p != 0 && *p != '@') ++p;
  }
}

GUIObject* tableof(GUIObject* child) { return child != nullptr ? child->parent : nullptr; }

void repaint(GUIObject* table) {
  MainMenu* menu = GUIGetMenu();
  if (menu == nullptr) return;
  int32_t ox = 0, oy = 0;
  GUIParentOffset(table->parent, &ox, &oy);
  // The standings frame is built 6 smaller than the table each way, so adding 6 gives the table's
  // full rectangle back.
  const int32_t w = table->items != nullptr ? table->items[0].width + 6 : 0;
  const int32_t h = table->items != nullptr ? table->items[0].height + 6 : 0;
  GUIRedrawRect(menu->levels, GUIGetMenuDepth(), ox + table->x, oy + table->y, w, h);
}

// The row is stored before the event is sent so that the user callback can read it; -1 means that
// a header was pressed and not a row.
void notify(GUIObject* table, int32_t row) {
  StatTableClicked(table) = row;
  GUISendEvent(table, GUI_EV_PRESS);
}

void moveslider(GUIObject* table, int32_t vertical, int32_t value) {
  // A slider that was not needed is still a cleared object, which the kind check skips.
  // SliderSetPos does not call back, so StatScrollEvent is not entered from here.
  GUIObject* s = StatSlider(table, vertical);
  if (s != nullptr && s->kind == GUI_KIND_SLIDER) SliderSetPos(s, value);
}

// Sorts by column n keeping data row d at screen row k (from 1), within
// the first and the last page.
void keeprow(GUIObject* table, int32_t n, int32_t k) {
  int16_t* order = StatRowOrder(table);
  const int32_t total = StatTotalRows(table), visible = StatVisibleRows(table);
  const int32_t at = StatFirstRow(table) + k - 1;
  if (at < 0 || at >= total) return;
  // The data row has to be read before sorting, because the sort rewrites the order array.
  const int32_t d = order[at];
  SortStatItem(table, n);
  int32_t p = 0;
  while (p < total && order[p] != d) ++p;
  // Position p should appear at screen row k. With 20 rows, 5 visible, k 3 and p 7 the first row
  // becomes 5, and 7 is the third row shown. With p 1 the sum is -1, clamped to 0, so the row
  // moves up to screen row 2.
  StatFirstRow(table) = std::clamp(p - k + 1, 0, std::max(total - visible, 0));
  // Both bars are set after the sort, which resets the row bar to 0. The column bar is set here as
  // well because SortStatItem leaves it alone when the column has no compare function.
  table->children[STAT_COLUMNBAR].identifier = n;
  table->children[STAT_ROWBAR].identifier = p;
  moveslider(table, 1, StatFirstRow(table));
  SetupStatItem(table);
  notify(table, d);
  repaint(table);
}

// Shared builder of both table kinds. Visible counts are cut to the totals, so a table never has
// more cell rows or columns than data. A failed allocation returns 1 at once and leaves the parts
// built so far attached to the table.
int32_t build(GUIObject* table, int32_t x, int32_t y, int32_t totalrows, int32_t totalcolumns, int32_t vr,
              int32_t vc, int32_t c0w, int32_t cw, int32_t rh, int32_t substrings, int16_t* order,
              GUIHandler callback, bool standings) {
  if (table == nullptr || order == nullptr || totalrows < 0 || totalcolumns < 0) return 1;
  vr = std::clamp(vr, 0, totalrows);
  vc = std::clamp(vc, 0, totalcolumns);
  substrings = std::max(substrings, 0);
  // A margin of 10 on each side, plus 24 where a slider is needed. With 20 rows, 5 visible, a
  // first column of 100 and three of 40, the width is 44 + 100 + 120 = 264; the cells end at 230
  // and the slider starts at 240.
  const int32_t mx = totalrows > vr ? 44 : 20, my = totalcolumns > vc ? 44 : 20;
  const int32_t width = mx + c0w + vc * cw, height = my + rh * (vr + 1);
  int32_t result = 0;
  if (standings) {
    ObjectClear(table);
    table->state = GUI_STATE_NORMAL;
    table->flags = GUI_VISIBLE;
    table->x = static_cast<int16_t>(x);
    table->y = static_cast<int16_t>(y);
    table->items = GPAllocList("standing item", 1);
    if (table->items == nullptr) return 1;
    table->itemcount = 1;
    result |= GPBox(&table->items[0], 0, width - 6, height - 6, 0, -1, 0);
    table->items[0].x = 3;
    table->items[0].y = 3;
  } else {
    result |= BoxCreate(table, x, y, width, height);
  }
  table->kind = GUI_KIND_STATTABLE;
  table->flags |= GUI_SELECTABLE | GUI_GROUP;
  table->callback = callback;
  StatVisibleColumns(table) = vc;
  StatVisibleRows(table) = vr;
  StatTotalColumns(table) = totalcolumns;
  StatFirstColumn(table) = 0;
  StatTotalRows(table) = totalrows;
  StatFirstRow(table) = 0;
  table->kinddata.ptr[0] = order;
  // Three sizes share one word: 16 bits for column 0, 8 for the other columns and 8 for the row
  // height, so the last two must stay below 256. Sizes 100, 40 and 20 give 0x14280064.
  table->kinddata.word[6] = (c0w & 0xFFFF) | (cw & 0xFF) << 16 | (rh & 0xFF) << 24;
  StatTableClicked(table) = -1;

  const int32_t count = childcount(vc, vr);
  // One block holds the child objects, then the column records, then the text buffers, so all
  // three live exactly as long as the children array. The extra column record is column 0, and the
  // corner takes one label buffer. The children's item lists are allocated separately.
  const size_t objects = sizeof(GUIObject) * static_cast<size_t>(count);
  const size_t columns = sizeof(StatColumn) * static_cast<size_t>(totalcolumns + 1);
  const size_t texts = static_cast<size_t>((1 + vr) * STAT_LABELCHARS + vc * (1 + vr) * STAT_CELLCHARS);
  void* block = allocblock("stat thing", static_cast<int32_t>(objects + columns + texts), memdefaultflags);
  if (block == nullptr) return 1;
  auto* children = static_cast<GUIObject*>(block);
  // The block is raw memory, so each object has to be constructed before it is assigned to.
  for (int32_t i = 0; i < count; ++i) new (&children[i]) GUIObject{};
  auto* cols = reinterpret_cast<StatColumn*>(static_cast<uint8_t*>(block) + objects);
  for (int32_t i = 0; i <= totalcolumns; ++i) new (&cols[i]) StatColumn{};
  char* text = static_cast<char*>(block) + objects + columns;
  std::memset(text, 0, texts);
  table->children = children;
  table->childcount = count;
  table->kinddata.ptr[1] = cols;
  for (int32_t i = 0; i < count; ++i) children[i].parent = table;

  const uint32_t bar = standings ? 0 : STAT_BAR;
  const int32_t highlight = standings ? 0 : 12;
  for (int32_t b = 0; b < 2; ++b) {
    GUIObject& o = children[b];
    result |= ObjectsCreate(&o, 10, 10, 1);
    if (o.items == nullptr) return 1;
    const int32_t bw = b == 0 ? cw : c0w + vc * cw;
    const int32_t bh = b == 0 ? rh * (vr + 1) : rh;
    result |= GPBox(&o.items[0], 0, bw, bh, bar, -1, 0);
    // SetupStatItem takes the dynamic flag as the sign that a bar may be shown. The standings bars
    // get neither the flag nor a mask, and so stay hidden.
    if (standings) o.items[0].statemask = 0;
    else o.flags |= GUI_DYNAMIC;
    o.parent = table;
  }
  GUIHandler header = standings ? nullptr : StatHeaderEvent;
  GUIHandler cell = standings ? nullptr : StatCellEvent;
  result |= StatCellCreate(&children[STAT_CORNER], text, 10, 10, c0w, rh, header);
  if (children[STAT_CORNER].items == nullptr) return 1;
  children[STAT_CORNER].items[0].statemask = static_cast<uint8_t>(highlight);
  text += STAT_LABELCHARS;
  for (int32_t i = 0; i < vr; ++i) {
    GUIObject& o = children[labelindex(i)];
    result |= ObjectsCreate(&o, 10, 10 + (i + 1) * rh, 1 + substrings);
    if (o.items == nullptr) return 1;
    o.kind = GUI_KIND_BUTTON;
    o.flags = GUI_VISIBLE | GUI_SELECTABLE;
    // Identifiers carry the screen row, from 1, times 256, plus the visible column: the third row
    // of column 2 is 2 + 768 = 770. The event handlers take them apart with / 256 and % 256, so
    // fewer than 256 columns can be visible.
    o.identifier = (i + 1) * 256;
    o.behaviour = standings ? nullptr : StatRowLabelEvent;
    result |= GPBox(&o.items[0], GP_HITTEST, c0w, rh, STAT_HIGHLIGHT, -1, 0);
    o.items[0].statemask = static_cast<uint8_t>(highlight);
    // All text items start on the same buffer; cutlabel spreads them over its pieces whenever the
    // label is filled.
    for (int32_t k = 1; k <= substrings; ++k) {
      result |= GPText(&o.items[k], 0, text, 0, STAT_TEXT, GP_JUST_MIDDLE, 0, 0);
      o.items[k].x = 2;
      o.items[k].y = static_cast<int16_t>(rh / 2);
    }
    // Without text items the label keeps its buffer in the box item.
    if (substrings == 0) o.items[0].text = text;
    o.parent = table;
    text += STAT_LABELCHARS;
  }
  for (int32_t j = 1; j <= vc; ++j) {
    const int32_t cx = 10 + c0w + (j - 1) * cw;
    GUIObject& h = children[headerindex(vr, j)];
    result |= StatCellCreate(&h, text, cx, 10, cw, rh, header);
    if (h.items == nullptr) return 1;
    h.identifier = j;
    h.items[0].statemask = static_cast<uint8_t>(highlight);
    text += STAT_CELLCHARS;
    for (int32_t i = 0; i < vr; ++i) {
      GUIObject& c = children[headerindex(vr, j) + 1 + i];
      result |= StatCellCreate(&c, text, cx, 10 + (i + 1) * rh, cw, rh, cell);
      if (c.items == nullptr) return 1;
      c.identifier = j + (i + 1) * 256;
      c.items[0].statemask = static_cast<uint8_t>(highlight);
      text += STAT_CELLCHARS;
    }
  }
  // The create calls cleared these objects and with them the parent set earlier. The handlers find
  // their table through it and do nothing without one.
  for (GUIObject* o = children + STAT_CORNER; o < children + count - 2; ++o) o->parent = table;
  GUIObject& vs = children[count - 2];
  GUIObject& hs = children[count - 1];
  if (totalrows > vr) {
    result |= SliderCreate(&vs, 1, width - 24, rh + 10, rh * vr, totalrows, vr, StatScrollEvent);
  }
  if (totalcolumns > vc) {
    result |= SliderCreate(&hs, 0, c0w + 10, height - 24, cw * vc, totalcolumns, vc, StatScrollEvent);
  }
  // The identifiers are set even for a slider that was not created; StatScrollEvent tells the two
  // directions apart by them.
  vs.identifier = STAT_VSLIDER;
  hs.identifier = STAT_HSLIDER;
  vs.parent = table;
  hs.parent = table;
  // Neighbours are indexed up, right, down, left. Cells on the edge of the grid keep a null
  // neighbour on that side, which StatCellEvent takes as the cue to scroll.
  for (int32_t j = 1; j <= vc; ++j) {
    for (int32_t i = 0; i < vr; ++i) {
      GUIObject* c = StatCell(table, j, i);
      if (i + 1 < vr) {
        c->neighbours[2] = StatCell(table, j, i + 1);
        StatCell(table, j, i + 1)->neighbours[0] = c;
      }
      if (j < vc) {
        c->neighbours[1] = StatCell(table, j + 1, i);
        StatCell(table, j + 1, i)->neighbours[3] = c;
      }
    }
  }
  return result;
}

}  // namespace

GUIObject* StatRowLabel(GUIObject* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= StatVisibleRows(table)) return nullptr;
  return &table->children[labelindex(i)];
}

// Here j is a screen column from 1, not a data column; add the first column to get the latter.
GUIObject* StatHeader(GUIObject* table, int32_t j) {
  if (table == nullptr || j < 1 || j > StatVisibleColumns(table)) return nullptr;
  return &table->children[headerindex(StatVisibleRows(table), j)];
}

// A column's cells directly follow its header, so row i is found by stepping from there; i counts
// from 0.
GUIObject* StatCell(GUIObject* table, int32_t j, int32_t i) {
  GUIObject* h = StatHeader(table, j);
  if (h == nullptr || i < 0 || i >= StatVisibleRows(table)) return nullptr;
  return h + 1 + i;
}

// The sliders are the last two children, the vertical one first. The object returned may be a
// cleared one when everything fits.
GUIObject* StatSlider(GUIObject* table, int32_t vertical) {
  if (table == nullptr || table->children == nullptr) return nullptr;
  return &table->children[table->childcount - (vertical ? 2 : 1)];
}

// Item 0 is the hit-testable highlight box and item 1 the text. The buffer stays the caller's and
// must outlive the cell, since SetupStatItem later writes new text through item 1.
int32_t StatCellCreate(GUIObject* object, char* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                       GUIHandler behaviour) {
  if (object == nullptr) return 1;
  ObjectsCreate(object, x, y, 2);
  if (object->items == nullptr) return 1;
  object->kind = GUI_KIND_BUTTON;
  object->flags = GUI_VISIBLE | GUI_SELECTABLE;
  object->behaviour = behaviour;
  int32_t result = GPBox(&object->items[0], GP_HITTEST, width, height, STAT_HIGHLIGHT, -1, 0);
  object->items[0].statemask = 12;
  result |= GPText(&object->items[1], 0, buffer, 0, STAT_TEXT, GP_JUST_MIDDLE, 0, 0);
  object->items[1].x = 2;
  object->items[1].y = static_cast<int16_t>(height / 2);
  return result;
}

int32_t StatTableCreate(GUIObject* table, int32_t x, int32_t y, int32_t totalrows, int32_t totalcolumns,
                        int32_t visiblerows, int32_t visiblecolumns, int32_t column0width, int32_t columnwidth,
                        int32_t rowheight, int32_t substrings, int16_t* order, GUIHandler callback) {
  return build(table, x, y, totalrows, totalcolumns, visiblerows, visiblecolumns, column0width, columnwidth,
               rowheight, substrings, order, callback, false);
}

int32_t StandingsTableCreate(GUIObject* table, int32_t x, int32_t y, int32_t totalrows, int32_t totalcolumns,
                             int32_t visiblerows, int32_t visiblecolumns, int32_t column0width, int32_t columnwidth,
                             int32_t rowheight, int32_t substrings, int16_t* order, GUIHandler callback) {
  return build(table, x, y, totalrows, totalcolumns, visiblerows, visiblecolumns, column0width, columnwidth,
               rowheight, substrings, order, callback, true);
}

int32_t StatTableSetColumn0(GUIObject* table, const char* title, void* data, StatDisplayFn display,
                            StatCompareFn compare) {
  if (table == nullptr || StatColumns(table) == nullptr) return 1;
  // Title and data are kept as pointers, so both must outlive the table. Column 0 feeds the row
  // labels and the corner, and stays in place when the others scroll.
  StatColumns(table)[0] = StatColumn{title, data, display, compare, 0};
  return 0;
}

int32_t InitStatColumn(GUIObject* table, int32_t n, const char* title, void* data, int32_t flags,
                       StatDisplayFn display, StatCompareFn compare) {
  if (table == nullptr || StatColumns(table) == nullptr || n < 1 || n > StatTotalColumns(table)) return 1;
  // The middle flag is added because the cell texts are anchored at half the row height.
  StatColumns(table)[n] = StatColumn{title, data, display, compare, flags | GP_JUST_MIDDLE};
  return 0;
}

// Sorts the order array and brings column n into view, but neither moves the first row nor refills
// any text. Callers follow it with SetupStatItem and a repaint.
int32_t SortStatItem(GUIObject* table, int32_t n) {
  if (table == nullptr || StatColumns(table) == nullptr || n < 0 || n > StatTotalColumns(table)) return 1;
  const StatColumn& column = StatColumns(table)[n];
  // An unsortable column counts as success and leaves the order, the bars and the window
  // untouched.
  if (column.compare == nullptr) return 0;
  // Set just for the length of the sort, so a compare function must not start another table sort.
  g_sortcolumn = &column;
  std::qsort(StatRowOrder(table), static_cast<size_t>(StatTotalRows(table)), sizeof(int16_t), compareorder);
  g_sortcolumn = nullptr;
  table->children[STAT_ROWBAR].identifier = 0;
  table->children[STAT_COLUMNBAR].identifier = n;
  const int32_t first = StatFirstColumn(table), visible = StatVisibleColumns(table);
  int32_t now = first;
  // Visible are the columns first + 1 to first + visible. With first 2 and 4 visible (3 to 6),
  // column 9 moves first to 5 (6 to 9), and column 2 moves it to 1 (2 to 5). Column 0 never
  // scrolls, so it changes nothing.
  if (n > first + visible) now = n - visible;
  // A column left of the window becomes its first visible column.
  else if (n > 0 && n <= first) now = n - 1;
  if (now != first) {
    StatFirstColumn(table) = now;
    moveslider(table, 0, now);
  }
  return 0;
}

// Brings the bars and all visible texts in line with the current order and window. The first row
// and column must already be within range, since the order and the columns are indexed from them
// unchecked.
int32_t SetupStatItem(GUIObject* table) {
  if (table == nullptr || StatColumns(table) == nullptr) return 1;
  int32_t result = 0;
  StatColumn* columns = StatColumns(table);
  int16_t* order = StatRowOrder(table);
  const int32_t vc = StatVisibleColumns(table), vr = StatVisibleRows(table);
  const int32_t first = StatFirstColumn(table), firstrow = StatFirstRow(table);
  const int32_t c0w = StatColumn0Width(table), cw = StatColumnWidth(table), rh = StatRowHeight(table);

  GUIObject& colbar = table->children[STAT_COLUMNBAR];
  GUIDrawItem& cb = colbar.items[0];
  const int32_t selected = colbar.identifier;
  // A bar scrolled out of view has mask 0, so the mask alone could not tell it from one that is
  // never shown; the dynamic flag lets it come back.
  const uint8_t shown = cb.statemask != 0 || (colbar.flags & GUI_DYNAMIC) ? 1 : 0;
  if (selected == 0) {
    cb.x = 0;
    cb.width = static_cast<int16_t>(c0w);
    cb.statemask = shown;
  } else {
    // The bar's screen column. With column 6 selected, first 4, a first column of 100 and others
    // of 40, s is 2 and x is 140, relative to the bar object at 10.
    const int32_t s = selected - first;
    if (s <= 0 || s > vc) {
      cb.statemask = 0;
    } else {
      cb.x = static_cast<int16_t>((s - 1) * cw + c0w);
      cb.width = static_cast<int16_t>(cw);
      cb.statemask = shown;
    }
  }
  // The bar's item may have changed place and width, so its bounds are worked out afresh.
  colbar.bounds = GUIRect{};
  int32_t ox = 0, oy = 0;
  GUIParentOffset(&colbar, &ox, &oy);
  GPBounds(ox, oy, colbar.items, colbar.itemcount, 0xFF, &colbar.bounds);

  GUIObject& rowbar = table->children[STAT_ROWBAR];
  // The row bar's identifier is a position in the order, not a data row. Position 7 with first row
  // 5 gives r 2, and with rows 20 high y is 60, one row being taken by the headers.
  const int32_t r = rowbar.identifier - firstrow;
  const uint8_t rshown = (rowbar.flags & GUI_DYNAMIC) ? 1 : 0;
  if (r >= 0 && r < vr) {
    rowbar.items[0].y = static_cast<int16_t>((r + 1) * rh);
    rowbar.items[0].statemask = rshown;
  } else {
    rowbar.items[0].statemask = 0;
  }

  GUIObject& corner = table->children[STAT_CORNER];
  copycut(const_cast<char*>(corner.items[1].text), columns[0].title, STAT_LABELCHARS);
  for (int32_t i = 0; i < vr; ++i) {
    GUIObject* label = StatRowLabel(table, i);
    char* buffer = label->itemcount > 1 ? labelbuffer(label) : const_cast<char*>(label->items[0].text);
    if (buffer == nullptr) continue;
    // The text is written anew on each call because cutlabel has put terminators into the previous
    // one.
    result |= display(columns[0], order[firstrow + i], buffer, STAT_LABELCHARS);
    cutlabel(label, buffer);
  }
  for (int32_t j = 1; j <= vc; ++j) {
    const int32_t c = first + j;
    const StatColumn& column = columns[c];
    GUIObject* header = StatHeader(table, j);
    copycut(const_cast<char*>(header->items[1].text), column.title, STAT_CELLCHARS);
    header->items[1].justify = static_cast<int16_t>(column.flags);
    // The anchor has to change together with the justification, as another data column may now be
    // shown in this cell.
    header->items[1].x = static_cast<int16_t>(textx(column.flags, cw));
    for (int32_t i = 0; i < vr; ++i) {
      GUIObject* cell = StatCell(table, j, i);
      result |= display(column, order[firstrow + i], const_cast<char*>(cell->items[1].text), STAT_CELLCHARS);
      cell->items[1].justify = static_cast<int16_t>(column.flags);
      cell->items[1].x = static_cast<int16_t>(textx(column.flags, cw));
    }
  }
  return result != 0 ? 1 : 0;
}

// The row returned is a position in the order array; look it up there to get the data row. Either
// output may be null.
int32_t StatTableGetCurrent(GUIObject* table, int32_t* column, int32_t* row) {
  if (table == nullptr || table->children == nullptr) return 1;
  if (column != nullptr) *column = table->children[STAT_COLUMNBAR].identifier;
  if (row != nullptr) *row = table->children[STAT_ROWBAR].identifier;
  return 0;
}

int32_t StatHeaderEvent(GUIObject* cell, int32_t code) {
  GUIObject* table = tableof(cell);
  if (table == nullptr || code != GUI_EV_PRESS) return 0;
  // The header knows its screen column, so the first column is added. This is done before the
  // sort, which may move the first column.
  const int32_t n = cell == &table->children[STAT_CORNER] ? 0 : cell->identifier + StatFirstColumn(table);
  SortStatItem(table, n);
  // A header press goes back to the top of the newly sorted list, unlike a press on a cell or
  // label, which keeps its row in view.
  StatFirstRow(table) = 0;
  moveslider(table, 1, 0);
  SetupStatItem(table);
  notify(table, -1);
  repaint(table);
  return 0;
}

int32_t StatRowLabelEvent(GUIObject* label, int32_t code) {
  GUIObject* table = tableof(label);
  if (table == nullptr || code != GUI_EV_PRESS) return 0;
  keeprow(table, 0, label->identifier / 256);
  return 0;
}

int32_t StatCellEvent(GUIObject* cell, int32_t code) {
  GUIObject* table = tableof(cell);
  if (table == nullptr) return 0;
  if (code == GUI_EV_PRESS) {
    keeprow(table, cell->identifier % 256 + StatFirstColumn(table), cell->identifier / 256);
    return 0;
  }
  // The direction codes double as neighbour indices. A direction with a neighbour needs no
  // scrolling, so the handler leaves it alone.
  if (code < GUI_EV_UP || code > GUI_EV_LEFT || cell->neighbours[code] != nullptr) return 0;
  // The last first row that still fills the window: 20 rows with 5 visible give 15. It is 0 when
  // all rows fit.
  const int32_t maxrow = std::max(StatTotalRows(table) - StatVisibleRows(table), 0);
  const int32_t maxcol = std::max(StatTotalColumns(table) - StatVisibleColumns(table), 0);
  const int32_t dr = code == GUI_EV_UP ? -1 : code == GUI_EV_DOWN ? 1 : 0;
  const int32_t dc = code == GUI_EV_LEFT ? -1 : code == GUI_EV_RIGHT ? 1 : 0;
  const int32_t row = std::clamp(StatFirstRow(table) + dr, 0, maxrow);
  const int32_t col = std::clamp(StatFirstColumn(table) + dc, 0, maxcol);
  // At the edge of the data the clamp changes nothing, and the refill and repaint are spared.
  if (row == StatFirstRow(table) && col == StatFirstColumn(table)) return 0;
  StatFirstRow(table) = row;
  StatFirstColumn(table) = col;
  moveslider(table, 1, row);
  moveslider(table, 0, col);
  SetupStatItem(table);
  repaint(table);
  return 0;
}

int32_t StatScrollEvent(GUIObject* slider, int32_t code) {
  GUIObject* table = tableof(slider);
  if (table == nullptr || (code != GUI_EV_PRESS && code != GUI_EV_RELEASE && code != GUI_EV_HELD)) return 0;
  // A reference, so the assignment below moves the table's own first row or first column.
  int32_t& first = slider->identifier == STAT_VSLIDER ? StatFirstRow(table) : StatFirstColumn(table);
  // Events that did not move the value, such as the end of a drag, stop here without a repaint.
  if (SliderValue(slider) == first) return 0;
  first = SliderValue(slider);
  SetupStatItem(table);
  repaint(table);
  return 0;
}
