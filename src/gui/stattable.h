// The sortable statistics grid: a header row, a row-label column and a
// window of data cells over a larger table, scrolled by sliders. The table
// owns no data: each column is a StatColumn whose display function prints a
// data row's cell and whose compare function orders two data rows; the
// table keeps the data-row numbers in display order (the screen's array)
// and sorting reorders that array.
//
// Children (one block "stat thing"): the column bar, the row bar, the
// corner cell, one row label per visible row, for each visible column its
// header and its cells, the vertical slider (identifier 888) and the
// horizontal one (999), placeholders when not needed; after them in the
// same block the StatColumn records and the cells' text buffers.
//
// A click on a header sorts by that column and shows the first rows; a
// click on a row label or a cell sorts (by column 0 or the cell's column)
// keeping the clicked data row on its screen row, within the first and the
// last page. The table's behaviour and user callback then get code 12;
// StatTableClicked holds the clicked data row (-1 after a header click).
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint8_t GUI_KIND_STATTABLE = 10;
inline constexpr int32_t STAT_VSLIDER = 888;
inline constexpr int32_t STAT_HSLIDER = 999;
inline constexpr int32_t STAT_LABELCHARS = 32;
inline constexpr int32_t STAT_CELLCHARS = 12;
inline constexpr uint32_t STAT_BAR = 0x800000AA;
inline constexpr uint32_t STAT_HIGHLIGHT = 0x80AA0000;
inline constexpr uint32_t STAT_TEXT = 0xFFAAAAAA;

// Writes the cell of a data row (at most 11 characters, 31 for column 0).
using StatDisplayFn = void (*)(void* data, int32_t row, char* out);
// Negative, 0 or positive as data row a orders before, with or after b.
using StatCompareFn = int32_t (*)(void* data, int32_t a, int32_t b);

struct StatColumn {
  const char* title = nullptr;
  void* data = nullptr;
  StatDisplayFn display = nullptr;
  StatCompareFn compare = nullptr;
  int32_t flags = 0;  // the justify word of the column's texts
};

// Kind data of a table.
inline int32_t& StatVisibleColumns(GUIObject* t) { return t->kinddata.word[0]; }
inline int32_t& StatVisibleRows(GUIObject* t) { return t->kinddata.word[1]; }
inline int32_t& StatTotalColumns(GUIObject* t) { return t->kinddata.word[2]; }
inline int32_t& StatFirstColumn(GUIObject* t) { return t->kinddata.word[3]; }
inline int32_t& StatTotalRows(GUIObject* t) { return t->kinddata.word[4]; }
inline int32_t& StatFirstRow(GUIObject* t) { return t->kinddata.word[5]; }
inline int32_t& StatTableClicked(GUIObject* t) { return t->kinddata.word[7]; }
inline int16_t* StatRowOrder(GUIObject* t) { return static_cast<int16_t*>(t->kinddata.ptr[0]); }
inline StatColumn* StatColumns(GUIObject* t) { return static_cast<StatColumn*>(t->kinddata.ptr[1]); }
// Column 0 width, column width and row height share word 6.
inline int32_t StatColumn0Width(const GUIObject* t) { return t->kinddata.word[6] & 0xFFFF; }
inline int32_t StatColumnWidth(const GUIObject* t) { return t->kinddata.word[6] >> 16 & 0xFF; }
inline int32_t StatRowHeight(const GUIObject* t) { return t->kinddata.word[6] >> 24 & 0xFF; }

// Children by place.
inline constexpr int32_t STAT_COLUMNBAR = 0;
inline constexpr int32_t STAT_ROWBAR = 1;
inline constexpr int32_t STAT_CORNER = 2;
GUIObject* StatRowLabel(GUIObject* table, int32_t i);
GUIObject* StatHeader(GUIObject* table, int32_t j);    // j from 1
GUIObject* StatCell(GUIObject* table, int32_t j, int32_t i);  // j from 1, i from 0
GUIObject* StatSlider(GUIObject* table, int32_t vertical);

// Visible counts above the totals are held to them. The OR of the
// constructors' results (1 for a null table or order, or when memory is
// short).
int32_t StatTableCreate(GUIObject* table, int32_t x, int32_t y, int32_t totalrows, int32_t totalcolumns,
                        int32_t visiblerows, int32_t visiblecolumns, int32_t column0width, int32_t columnwidth,
                        int32_t rowheight, int32_t substrings, int16_t* order, GUIHandler callback);
int32_t StandingsTableCreate(GUIObject* table, int32_t x, int32_t y, int32_t totalrows, int32_t totalcolumns,
                             int32_t visiblerows, int32_t visiblecolumns, int32_t column0width, int32_t columnwidth,
                             int32_t rowheight, int32_t substrings, int16_t* order, GUIHandler callback);
int32_t StatTableSetColumn0(GUIObject* table, const char* title, void* data, StatDisplayFn display,
                            StatCompareFn compare);
// 1 and nothing written when n is not a data column (1 to total columns).
int32_t InitStatColumn(GUIObject* table, int32_t n, const char* title, void* data, int32_t flags,
                       StatDisplayFn display, StatCompareFn compare);
// Sorts by column n and selects it; 1 for a column outside the table,
// nothing done (0) for a column without a compare function.
int32_t SortStatItem(GUIObject* table, int32_t n);
// Fills the visible texts and places the bars; a column without a display
// function shows empty cells and gives 1.
int32_t SetupStatItem(GUIObject* table);
int32_t StatTableGetCurrent(GUIObject* table, int32_t* column, int32_t* row);
int32_t StatCellCreate(GUIObject* object, char* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                       GUIHandler behaviour);

// The handlers (exposed for tests).
int32_t StatHeaderEvent(GUIObject* cell, int32_t code);
int32_t StatRowLabelEvent(GUIObject* label, int32_t code);
int32_t StatCellEvent(GUIObject* cell, int32_t code);
int32_t StatScrollEvent(GUIObject* slider, int32_t code);
