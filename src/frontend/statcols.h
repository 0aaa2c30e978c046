// Statistics column tables (prefix ST): the one mechanism the statistics
// screens share to fill the GUI's stat table widget. A screen describes
// each view by four parallel tables indexed by data column (display,
// compare, caption text id, summary), keeps the row index array, the sort
// column and the summary label, and calls STBuildTable / STRebuildTable /
// STTableEvent / STRefreshSummary.
//
// Every display, compare and summary function of a screen receives the
// screen's own state as its data pointer, so the functions read whatever
// the current view needs. Compare functions are total (ties broken by
// name or id), so the widget's unstable sort gives one order.
//
// The average helpers are the rounding rules every summary uses; each
// returns 0 for a count of 0 and never divides by zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/stattable.h"

struct GUIObject;

// Writes at most 9 characters into the screen's 10-byte summary buffer.
using StatSummaryFn = void (*)(void* data, char* out);

struct StatColumnTables {
  int32_t n = 0;                           // data columns of the view
  const StatDisplayFn* display = nullptr;  // n entries
  const StatCompareFn* compare = nullptr;  // n entries, or null: no column re-sorts
  const int32_t* caption = nullptr;        // n text ids (slot 0)
  const StatSummaryFn* summary = nullptr;  // n entries, null entries allowed
};

inline constexpr int32_t ST_SUMMARYCHARS = 10;
inline constexpr int32_t ST_LABELCHARS = 25;
inline constexpr int32_t ST_SUMMARYTEXT = 633;
inline constexpr int32_t ST_EV_REBUILT = 100;

// The part of a screen's state the mechanism works on.
struct StatScreen {
  GUIObject* table = nullptr;
  GUIObject* label = nullptr;      // the summary label (a static text)
  int16_t* order = nullptr;        // row index array, 'count' entries
  int32_t count = 0;
  int32_t sortcolumn = 0;          // 0..n
  void* data = nullptr;            // handed to every column function
  StatColumnTables tables;
  int32_t labelcaption = 0;        // caption text of column 0
  StatDisplayFn labeldisplay = nullptr;
  StatCompareFn labelcompare = nullptr;
  int32_t tableitem = 0;           // layout item of the table
  int32_t labelwidth = 0;          // row-label width
  GUIHandler callback = nullptr;   // the screen's table callback
  int32_t standings = 0;           // built as the standings table (all columns shown)
  char summary[ST_SUMMARYCHARS] = {};
  char labeltext[ST_LABELCHARS] = {};
};

// Builds the table at the layout item's position (the layout is selected)
// and sorts it by the current sort column.
void STBuildTable(StatScreen* screen);
// Creates the hidden summary label at x 320 and the y of a layout item.
void STCreateSummaryLabel(StatScreen* screen, int32_t item);
// The table callback's work: code 12 takes the widget's current column as
// the sort column, then 12 and 100 refresh the summary; other codes do
// nothing.
void STTableEvent(StatScreen* screen, int32_t code);
// Shows "<text 633> = <summary>" when there are items, the sort column is
// above 0 and has a summary function; hides the label otherwise.
void STRefreshSummary(StatScreen* screen);
// Frees the table's items and children, selects the layout again, builds
// the table (keeping the sort column), hides the label and repaints; the
// caller then sends event 100. The last repaint covers 'redraw' (x, y, w, h).
void STRebuildTable(StatScreen* screen, const char* layout, const int32_t redraw[4]);

// Whole average: (sum + count / 2) / count.
int32_t STWholeAverage(int64_t sum, int32_t count);
// Tenths average: (count / 2 + 10 sum) / count (a value in tenths).
int32_t STTenthsAverage(int64_t sum, int32_t count);
// Tenths, truncated: sum x 10 / count.
int32_t STTenthsTruncated(int64_t sum, int32_t count);
// "%d.%d" of a value in tenths (the sign kept on the whole part).
void STFormatTenths(char* out, int32_t tenths);
// snprintf into a bounded buffer: the text is cut to fit (cells and
// summaries have fixed capacities). The length the text would have had.
int32_t STFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Copies a text into a cell buffer of 'capacity' bytes, cut and terminated.
void STCopy(char* out, const char* text, int32_t capacity);
// Orders by name: last name, then first name (byte-wise, ascending).
int32_t STCompareNames(const char* lasta, const char* firsta, const char* lastb, const char* firstb);
// The position of an item in the row index array (0 when absent).
int32_t STRowOf(const StatScreen* screen, int32_t item);
