// The stat table over a fixture of ten data rows and six data columns:
// value(row, column) = (row x (column + 3)) mod 11, distinct within each
// column. Column 0 labels the row "P<row>" with its team "T<row mod 3>".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "gui/slider.h"
#include "gui/stattable.h"
#include "gui_fixture.h"

namespace {

using guitest::FrontEndTest;

constexpr int32_t kRows = 10, kColumns = 6;
// The factor runs from 3 to 9 and 11 is prime, so no two of the ten rows share a value in a
// column. Sorting therefore never meets a tie and each expected order is unique. Example: value(2,
// 1) = 2 x 4 mod 11 = 8.
int32_t value(int32_t row, int32_t column) { return row * (column + 3) % 11; }

// One string carries two texts: "$" separates them and the number after "@" is the x position. Row
// 3 gives "P3@4$T0@90", which the table shows as "P3" at 4 and "T0" at 90.
void showlabel(void*, int32_t row, char* out) { std::sprintf(out, "P%d@4$T%d@90", row, row % 3); }
int32_t byrow(void*, int32_t a, int32_t b) { return a - b; }
// The data pointer is the column number itself, cast to a pointer, so it must never be
// dereferenced.
void shownumber(void* data, int32_t row, char* out) {
  std::sprintf(out, "%d", value(row, static_cast<int32_t>(reinterpret_cast<intptr_t>(data))));
}
// Both arguments are data rows, not places in the sorted order. The values lie between 0 and 10,
// so the difference cannot overflow.
int32_t bynumber(void* data, int32_t a, int32_t b) {
  const auto c = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
  return value(a, c) - value(b, c);
}
// The text has 37 characters, more than the 11 a cell keeps and the 31 a row label keeps.
void showlong(void*, int32_t, char* out) { std::strcpy(out, "a text far longer than any cell holds"); }

// Index 0 is the title of the corner, and the indexes from 1 match the data column numbers.
const char* const kTitles[kColumns + 1] = {"Player", "G", "A", "P", "PIM", "S", "PCT"};

class StatTableTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The order starts as the identity, so position and data row agree until a sort changes them.
    std::iota(order_.begin(), order_.end(), int16_t{0});
  }
  void TearDown() override {
    GUIFreeObjects(objects_, 1);
    FrontEndTest::TearDown();
  }
  // Builds a filled table in the order the calls need: create, describe the columns, sort, then
  // fill the visible window. It is called once per test, because TearDown frees just the one
  // object that objects_ points to.
  GUIObject* build(int32_t visiblerows = 4, int32_t visiblecolumns = 3, bool standings = false) {
    objects_ = GUIAllocObjects("test table", 1);
    GUIObject* t = &objects_[0];
    // The table works on the vector's own storage, so a sort shows up in order_ directly. The
    // vector must not be resized while the table exists.
    const int32_t r = standings ? StandingsTableCreate(t, 40, 60, kRows, kColumns, visiblerows, visiblecolumns, 120,
                                                       40, 16, 2, order_.data(), nullptr)
                                : StatTableCreate(t, 40, 60, kRows, kColumns, visiblerows, visiblecolumns, 120, 40,
                                                  16, 2, order_.data(), nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(StatTableSetColumn0(t, kTitles[0], nullptr, showlabel, byrow), 0);
    for (int32_t c = 1; c <= kColumns; ++c) {
      // Column 4 cannot be sorted.
      EXPECT_EQ(InitStatColumn(t, c, kTitles[c], reinterpret_cast<void*>(static_cast<intptr_t>(c)), GP_JUST_CENTRE,
                               shownumber, c == 4 ? nullptr : bynumber),
                0);
    }
    // Selects column 0. Its compare function orders by row number, so the order stays 0 to 9.
    EXPECT_EQ(SortStatItem(t, 0), 0);
    EXPECT_EQ(SetupStatItem(t), 0);
    return t;
  }
  // Both indexes are places on the screen: j counts the visible columns from 1, and i the visible
  // rows from 0. What the cell holds depends on the first column, the first row and the sorted
  // order.
  std::string cell(GUIObject* t, int32_t j, int32_t i) { return StatCell(t, j, i)->items[1].text; }
  // Returns a copy, so that an order taken before a click can be compared with the one after it.
  std::vector<int16_t> order() const { return {order_.begin(), order_.end()}; }

  GUIObject* objects_ = nullptr;
  std::vector<int16_t> order_ = std::vector<int16_t>(kRows);
};

TEST_F(StatTableTest, GeometryFollowsTheVisibleWindow) {
  GUIObject* t = build();
  EXPECT_EQ(t->kind, GUI_KIND_STATTABLE);
  EXPECT_EQ(t->flags & 0x0B, 0x0B);
  // The grid has one extra column for the row labels and one extra row for the headers, 4 x 5 = 20
  // children, and four more follow: 24.
  EXPECT_EQ(t->childcount, (3 + 1) * (4 + 1) + 4);
  // Both sliders: margins of 44.
  EXPECT_EQ(t->items[0].width, 44 + 120 + 3 * 40 - 6);
  EXPECT_EQ(t->items[0].height, 44 + 16 * 5 - 6);
  GUIObject* v = StatSlider(t, 1);
  GUIObject* h = StatSlider(t, 0);
  EXPECT_EQ(v->kind, GUI_KIND_SLIDER);
  EXPECT_EQ(v->identifier, STAT_VSLIDER);
  EXPECT_EQ(v->x, 44 + 120 + 120 - 24);
  EXPECT_EQ(SliderTotal(v), kRows);
  EXPECT_EQ(h->identifier, STAT_HSLIDER);
  EXPECT_EQ(h->y, 44 + 80 - 24);
  EXPECT_EQ(StatCell(t, 2, 3)->x, 10 + 120 + 40);
  EXPECT_EQ(StatCell(t, 2, 3)->y, 10 + 4 * 16);
  // The identifier packs the visible column in the low byte and the grid row above it. The header
  // is grid row 0, so visible row 3 is grid row 4 and the value is 2 + 4 x 256 = 1026.
  EXPECT_EQ(StatCell(t, 2, 3)->identifier, 2 + 4 * 256);
  // The neighbour indexes run clockwise from the top: 0 is up, 1 right, 2 down and 3 left.
  EXPECT_EQ(StatCell(t, 2, 1)->neighbours[2], StatCell(t, 2, 2));
  EXPECT_EQ(StatCell(t, 2, 2)->neighbours[0], StatCell(t, 2, 1));
  EXPECT_EQ(StatCell(t, 2, 1)->neighbours[1], StatCell(t, 3, 1));
  EXPECT_EQ(StatCell(t, 3, 1)->neighbours[3], StatCell(t, 2, 1));
  EXPECT_EQ(StatRowLabel(t, 0)->neighbours[1], nullptr) << "labels are not linked";
}

TEST_F(StatTableTest, AllRowsVisibleMeansNoVerticalSliderAndATwentyPixelMargin) {
  GUIObject* t = build(kRows, 3);
  EXPECT_NE(StatSlider(t, 1)->kind, GUI_KIND_SLIDER);
  // The child keeps its place and identifier even though no slider is made in it.
  EXPECT_EQ(StatSlider(t, 1)->identifier, STAT_VSLIDER);
  EXPECT_EQ(t->items[0].width + 6, 20 + 120 + 3 * 40) << "the frame ends 20 after the last column";
}

TEST_F(StatTableTest, TextsOfLabelsHeadersAndCells) {
  GUIObject* t = build();
  EXPECT_STREQ(t->children[STAT_CORNER].items[1].text, "Player");
  GUIObject* label = StatRowLabel(t, 3);
  EXPECT_STREQ(label->items[1].text, "P3");
  EXPECT_EQ(label->items[1].x, 4);
  EXPECT_STREQ(label->items[2].text, "T0");
  EXPECT_EQ(label->items[2].x, 90);
  EXPECT_STREQ(StatHeader(t, 2)->items[1].text, "A");
  EXPECT_EQ(StatHeader(t, 2)->items[1].justify, GP_JUST_CENTRE | GP_JUST_MIDDLE);
  EXPECT_EQ(StatHeader(t, 2)->items[1].x, 20) << "centred in the 40-pixel column";
  EXPECT_EQ(cell(t, 1, 2), std::to_string(value(2, 1)));
}

TEST_F(StatTableTest, AHeaderClickWithFirstColumnThreeSortsByColumnFive) {
  GUIObject* t = build();
  // A first column of f shows the columns from f + 1, so 3 puts columns 4, 5 and 6 in the window.
  // SetupStatItem has to follow, because assigning the value does not refill the children.
  StatFirstColumn(t) = 3;
  StatFirstRow(t) = 2;
  ASSERT_EQ(SetupStatItem(t), 0);
  StatHeaderEvent(StatHeader(t, 2), GUI_EV_PRESS);
  // Column 5: value = 8 x row mod 11, ascending.
  EXPECT_EQ(order(), (std::vector<int16_t>{0, 7, 3, 6, 2, 9, 5, 1, 8, 4}));
  // A header click goes back to the top of the table, whereas a cell click tries to keep its row
  // in place.
  EXPECT_EQ(StatFirstRow(t), 0);
  // The values start at -1, which is no valid answer, so an output left unwritten would be
  // noticed.
  int32_t column = -1, row = -1;
  ASSERT_EQ(StatTableGetCurrent(t, &column, &row), 0);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(SliderValue(StatSlider(t, 1)), 0);
  EXPECT_EQ(cell(t, 2, 0), "0");
  EXPECT_EQ(cell(t, 2, 1), "1");
  EXPECT_STREQ(StatRowLabel(t, 1)->items[1].text, "P7");
  // A header click has no data row under it, which is reported as -1.
  EXPECT_EQ(StatTableClicked(t), -1);
  // The column bar sits over the second visible column.
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].x, 120 + 40);
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].statemask, 1);
}

// The expected first row is position - (screenrow - 1), held between 0 and 6. In "kept" that is 2
// - 0 = 2. In "clampedAtTheStart" 1 - 3 = -2 becomes 0, and in "clampedAtTheEnd" 9 - 2 = 7 becomes
// 6.
struct KeepCase {
  const char* name;
  int32_t firstrow;
  int32_t screenrow;  // from 1
  int32_t clicked;    // the data row under the click
  int32_t position;   // its place after sorting by column 1
  int32_t after;      // first row afterwards
};
// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes.
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class KeepRow : public StatTableTest, public ::testing::WithParamInterface<KeepCase> {};

// Column 1: value = 4 x row mod 11, so sorted the rows are
// 0, 3, 6, 9, 1, 4, 7, 2, 5, 8; with four rows shown the last page starts at 6.
TEST_P(KeepRow, ACellClickKeepsTheRowOnItsScreenRowWithinThePages) {
  const KeepCase& c = GetParam();
  GUIObject* t = build();
  StatFirstRow(t) = c.firstrow;
  ASSERT_EQ(SetupStatItem(t), 0);
  // The case counts screen rows from 1 but StatCell counts them from 0.
  StatCellEvent(StatCell(t, 1, c.screenrow - 1), GUI_EV_PRESS);
  EXPECT_EQ(order(), (std::vector<int16_t>{0, 3, 6, 9, 1, 4, 7, 2, 5, 8}));
  EXPECT_EQ(StatTableClicked(t), c.clicked);
  EXPECT_EQ(StatFirstRow(t), c.after);
  EXPECT_EQ(SliderValue(StatSlider(t, 1)), c.after);
  int32_t column = -1, row = -1;
  StatTableGetCurrent(t, &column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, c.position);
  const std::string label = "P" + std::to_string(c.clicked);
  // The clicked row is looked up where it ended up. In "clampedAtTheEnd" this is 9 - 6 = 3, so the
  // row moved from the third to the fourth screen row.
  EXPECT_EQ(StatRowLabel(t, c.position - c.after)->items[1].text, label);
}

INSTANTIATE_TEST_SUITE_P(Clicks, KeepRow,
                         ::testing::Values(KeepCase{"kept", 6, 1, 6, 2, 2}, KeepCase{"keptAtTheLastPage", 3, 3, 5, 8, 6},
                                           KeepCase{"keptAtTheTop", 6, 4, 9, 3, 0},
                                           KeepCase{"clampedAtTheStart", 0, 4, 3, 1, 0},
                                           KeepCase{"clampedAtTheEnd", 6, 3, 8, 9, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatTableTest, ARowLabelClickSortsByColumnZeroAndKeepsTheRow) {
  GUIObject* t = build();
  ASSERT_EQ(SortStatItem(t, 1), 0);
  // Position 4 + 1 = 5 of the column 1 order 0, 3, 6, 9, 1, 4, ... holds data row 4. Sorted by
  // column 0 it stands at position 4, and keeping it on the second screen row gives 4 - 1 = 3 as
  // first row.
  StatFirstRow(t) = 4;
  ASSERT_EQ(SetupStatItem(t), 0);
  StatRowLabelEvent(StatRowLabel(t, 1), GUI_EV_PRESS);  // row 4 of the column-1 order
  EXPECT_EQ(order(), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(StatTableClicked(t), 4);
  EXPECT_EQ(StatFirstRow(t), 3);
  int32_t column = -1, row = -1;
  StatTableGetCurrent(t, &column, &row);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].x, 0);
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].width, 120);
  // The header takes the first 16 pixels, so screen row 1 is the third grid row and its bar starts
  // at 32.
  EXPECT_EQ(t->children[STAT_ROWBAR].items[0].y, 2 * 16);
}

TEST_F(StatTableTest, AColumnWithoutCompareKeepsTheOrderAndTheSelection) {
  GUIObject* t = build();
  ASSERT_EQ(SortStatItem(t, 1), 0);
  const std::vector<int16_t> before = order();
  StatFirstColumn(t) = 3;
  StatFirstRow(t) = 3;
  ASSERT_EQ(SetupStatItem(t), 0);
  StatHeaderEvent(StatHeader(t, 1), GUI_EV_PRESS);  // column 4
  EXPECT_EQ(order(), before);
  int32_t column = -1, row = -1;
  StatTableGetCurrent(t, &column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(StatFirstRow(t), 0) << "the first row still goes back to 0";
  // The window still starts at column 4, so the refused sort changes neither the selection nor the
  // columns on show.
  EXPECT_EQ(cell(t, 1, 0), std::to_string(value(before[0], 4)));
}

TEST_F(StatTableTest, ColumnsOutsideTheTableAreRefused) {
  GUIObject* t = build();
  EXPECT_EQ(InitStatColumn(t, 0, "X", nullptr, 0, shownumber, bynumber), 1);
  // The refused call must leave the column's description alone, since column 0 is set through
  // StatTableSetColumn0.
  EXPECT_EQ(StatColumns(t)[0].display, showlabel) << "column 0 untouched";
  EXPECT_EQ(InitStatColumn(t, kColumns + 1, "X", nullptr, 0, shownumber, bynumber), 1);
  EXPECT_EQ(SortStatItem(t, kColumns + 1), 1);
  EXPECT_EQ(SortStatItem(t, -1), 1);
  EXPECT_EQ(StatTableGetCurrent(nullptr, nullptr, nullptr), 1);
}

TEST_F(StatTableTest, AColumnWithoutDisplayShowsEmptyCells) {
  GUIObject* t = build();
  ASSERT_EQ(InitStatColumn(t, 2, "A", nullptr, 0, nullptr, nullptr), 0);
  // The return value 1 reports the missing display function, but filling goes on with the other
  // columns.
  EXPECT_EQ(SetupStatItem(t), 1);
  EXPECT_EQ(cell(t, 2, 0), "");
  EXPECT_EQ(cell(t, 1, 0), "0") << "the other columns are filled";
}

TEST_F(StatTableTest, LongTextsAreCutToTheirBuffers) {
  GUIObject* t = build();
  ASSERT_EQ(InitStatColumn(t, 1, "A very long title", nullptr, 0, showlong, nullptr), 0);
  ASSERT_EQ(StatTableSetColumn0(t, "Player", nullptr, showlong, nullptr), 0);
  ASSERT_EQ(SetupStatItem(t), 0);
  EXPECT_EQ(cell(t, 1, 0), "a text far ");
  EXPECT_STREQ(StatHeader(t, 1)->items[1].text, "A very long");
  EXPECT_EQ(std::strlen(StatRowLabel(t, 0)->items[1].text), 31u);
}

TEST_F(StatTableTest, ScrollingRefillsTheWindow) {
  GUIObject* t = build();
  GUIObject* v = StatSlider(t, 1);
  // Setting the slider does not move the table by itself; the scroll event reads the slider and
  // refills the window. Both the held and the release event do this.
  SliderSetPos(v, 5);
  StatScrollEvent(v, GUI_EV_HELD);
  EXPECT_EQ(StatFirstRow(t), 5);
  EXPECT_STREQ(StatRowLabel(t, 0)->items[1].text, "P5");
  GUIObject* h = StatSlider(t, 0);
  SliderSetPos(h, 2);
  StatScrollEvent(h, GUI_EV_RELEASE);
  EXPECT_EQ(StatFirstColumn(t), 2);
  EXPECT_STREQ(StatHeader(t, 1)->items[1].text, "P");
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].statemask, 1) << "column 0 stays selected";
  // Sorting by a column right of the window scrolls it into view.
  ASSERT_EQ(SortStatItem(t, 6), 0);
  // Three columns are visible, so column 6 becomes the last one in view with a first column of 6 -
  // 3 = 3. The slider is moved along with it.
  EXPECT_EQ(StatFirstColumn(t), 3);
  EXPECT_EQ(SliderValue(h), 3);
}

TEST_F(StatTableTest, TheStandingsVariantOnlyShows) {
  GUIObject* t = build(4, 3, true);
  EXPECT_EQ(t->itemcount, 1);
  EXPECT_EQ(t->items[0].colour, 0u);
  // Without a behaviour a click has nothing to call, although build could still sort this table
  // through SortStatItem.
  EXPECT_EQ(StatCell(t, 1, 0)->behaviour, nullptr);
  EXPECT_EQ(StatHeader(t, 1)->behaviour, nullptr);
  EXPECT_EQ(StatRowLabel(t, 0)->behaviour, nullptr);
  EXPECT_EQ(StatCell(t, 1, 0)->items[0].statemask, 0);
  EXPECT_EQ(t->children[STAT_COLUMNBAR].items[0].statemask, 0);
  EXPECT_EQ(t->children[STAT_COLUMNBAR].flags & GUI_DYNAMIC, 0);
  EXPECT_EQ(StatSlider(t, 1)->kind, GUI_KIND_SLIDER) << "only the sliders react";
}

}  // namespace
