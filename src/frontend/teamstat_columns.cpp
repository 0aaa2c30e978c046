// The 20 columns of the team statistics table and its row labels. Every
// function gets the screen's TMState as its data pointer; items are team
// ids.
#include <cstring>
#include <utility>

#include "frontend/teamstat.h"
#include "shell/strings.h"

namespace {

// Field, Points and PointsPct work on the 16-bit fields of the block TMField selects, and so does
// Percent, whose field already holds tenths. Streak instead reads one byte at an offset from the
// start of the record.
enum class Kind : uint8_t { Field, Points, PointsPct, Percent, Streak };
// Picks the averaging helper used for the summary row. None goes further: maketables then installs
// a null summary function for that column.
enum class Sum : uint8_t { None, Whole, TenthsTrunc, Tenths, PercentAvg };

struct ColumnSpec {
  Kind kind;
  int16_t field;      // block offset, or record offset for streaks
  const char* format;
  bool ascending;
  int16_t denom;      // percentages: the field that must not be 0, -1 none
  int32_t caption;
  Sum summary;
};

// The order here is the column order, and index + 1 is the number TMColumnDisplay takes. The
// standings table picks its columns by that number (1 to 5, 7 and 8), so moving a row here changes
// that table too.
constexpr ColumnSpec kColumns[TM_COLUMNS] = {
    {Kind::Field, 0, "%2d", false, -1, 673, Sum::Whole},
    {Kind::Field, 2, "%2d", false, -1, 674, Sum::Whole},
    {Kind::Field, 4, "%2d", false, -1, 675, Sum::Whole},
    {Kind::Field, 6, "%2d", false, -1, 676, Sum::Whole},
    {Kind::Points, 0, "%2d", false, -1, 688, Sum::Whole},
    {Kind::PointsPct, 0, "%2d.%d", false, -1, 938, Sum::None},
    {Kind::Field, 8, "%3d", false, -1, 677, Sum::Whole},
    {Kind::Field, 10, "%3d", true, -1, 678, Sum::Whole},
    {Kind::Field, 14, "%3d", false, -1, 679, Sum::TenthsTrunc},
    {Kind::Field, 12, "%3d", false, -1, 819, Sum::Whole},
    {Kind::Percent, 18, "%2d.%d", false, 12, 681, Sum::PercentAvg},
    {Kind::Field, 22, "%3d", false, -1, 683, Sum::TenthsTrunc},
    {Kind::Field, 16, "%3d", false, -1, 680, Sum::TenthsTrunc},
    {Kind::Field, 24, "%3d", false, -1, 684, Sum::Whole},
    {Kind::Percent, 26, "%2d.%d", false, -1, 685, Sum::PercentAvg},
    {Kind::Field, 20, "%3d", false, -1, 682, Sum::TenthsTrunc},
    {Kind::Streak, 430, "%2d", false, -1, 815, Sum::Tenths},
    {Kind::Streak, 431, "%2d", false, -1, 816, Sum::Tenths},
    {Kind::Streak, 432, "%2d", false, -1, 818, Sum::Tenths},
    {Kind::Streak, 433, "%2d", false, -1, 817, Sum::Tenths},
};

const TMState* state(void* data) { return static_cast<const TMState*>(data); }

// When has is false the team sorts as -1 and is left out of the average, but its cell still prints
// as zero.
struct Value {
  int32_t v;
  bool has;
};

Value valueof(const TMState* s, const ColumnSpec& c, int32_t t) {
  switch (c.kind) {
    case Kind::Field:
      return {TMField(s, t, c.field), true};
    case Kind::Points:
      return {2 * TMField(s, t, 2) + TMField(s, t, 6), true};
    case Kind::PointsPct: {
      // Sort key (1000 T + 2000 W) / 2 GP; no value without games.
      const int32_t games = TMField(s, t, 0);
      if (games <= 0) return {0, false};
      // The key is in tenths of a percent. With 7 games, 4 wins and 1 tie it is (1000 + 8000) / 14
      // = 642, which the cell prints as 64.2.
      return {(1000 * TMField(s, t, 6) + 2000 * TMField(s, t, 2)) / (2 * games), true};
    }
    case Kind::Percent:
      if (c.denom >= 0 && TMField(s, t, c.denom) == 0) return {0, false};
      return {TMField(s, t, c.field), true};
    case Kind::Streak:
      return {TMRecordByte(s, t, c.field), true};
  }
  return {0, true};
}

// Formats straight from the fields where a value needs two numbers, and from valueof otherwise.
void cell(const TMState* s, const ColumnSpec& c, int32_t t, char* out) {
  const Value v = valueof(s, c, t);
  switch (c.kind) {
    case Kind::PointsPct: {
      const int32_t games = TMField(s, t, 0);
      const int32_t p = 2 * TMField(s, t, 2) + TMField(s, t, 6);
      if (games <= 0) {
        STFormat(out, STAT_CELLCHARS, c.format, 0, 0);
      } else {
        // Whole part and tenth are computed apart, both truncated: 9 points in 7 games give 900 /
        // 14 = 64 and 9000 / 14 % 10 = 2.
        STFormat(out, STAT_CELLCHARS, c.format, p * 100 / (2 * games), p * 1000 / (2 * games) % 10);
      }
      return;
    }
    case Kind::Percent: {
      const int32_t x = v.has ? v.v : 0;
      STFormat(out, STAT_CELLCHARS, c.format, x / 10, x % 10);
      return;
    }
    default:
      STFormat(out, STAT_CELLCHARS, c.format, v.v);
      return;
  }
}

int32_t compare(const TMState* s, const ColumnSpec& c, int32_t a, int32_t b) {
  const Value va = valueof(s, c, a), vb = valueof(s, c, b);
  // Real values in the percentage columns rank above the -1 of a team without one, even when they
  // are 0. The one ascending column is a plain Field, which has a value for every team.
  const int32_t ka = va.has ? va.v : -1, kb = vb.has ? vb.v : -1;
  if (ka != kb) return c.ascending ? (ka < kb ? -1 : 1) : (kb < ka ? -1 : 1);
  // Equal points are settled by the higher win count before the team id is used.
  if (c.kind == Kind::Points) {
    const int32_t wa = TMField(s, a, 2), wb = TMField(s, b, 2);
    if (wa != wb) return wb < wa ? -1 : 1;
  }
  // The team id as last resort keeps two different teams from comparing equal, so the order does
  // not depend on the sort being stable.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Averages over the rows now listed, so the result follows the current filter. Teams without a
// value count neither in the sum nor in the divisor.
void summary(const TMState* s, const ColumnSpec& c, char* out) {
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < s->st.count; ++i) {
    const Value v = valueof(s, c, s->st.order[i]);
    if (!v.has) continue;
    sum += v.v;
    ++count;
  }
  switch (c.summary) {
    case Sum::None:
      return;
    case Sum::Whole:
      STFormat(out, ST_SUMMARYCHARS, "%d", STWholeAverage(sum, count));
      return;
    case Sum::TenthsTrunc:
      STFormatTenths(out, STTenthsTruncated(sum, count));
      return;
    case Sum::Tenths:
      STFormatTenths(out, STTenthsAverage(sum, count));
      return;
    case Sum::PercentAvg:
      // The value is already in tenths: a whole average of it.
      STFormatTenths(out, STWholeAverage(sum, count));
      return;
  }
}

// The table callbacks receive no column number, so each column gets its own instance with the
// index fixed at compile time.
template <int Col>
void displayfn(void* data, int32_t item, char* out) {
  cell(state(data), kColumns[Col], item, out);
}
template <int Col>
int32_t comparefn(void* data, int32_t a, int32_t b) {
  return compare(state(data), kColumns[Col], a, b);
}
template <int Col>
void summaryfn(void* data, char* out) {
  summary(state(data), kColumns[Col], out);
}

struct Tables {
  StatDisplayFn display[TM_COLUMNS];
  StatCompareFn compare[TM_COLUMNS];
  int32_t caption[TM_COLUMNS];
  StatSummaryFn summary[TM_COLUMNS];
};

template <int... Cols>
constexpr Tables maketables(std::integer_sequence<int, Cols...>) {
  Tables t{};
  ((t.display[Cols] = displayfn<Cols>), ...);
  ((t.compare[Cols] = comparefn<Cols>), ...);
  ((t.caption[Cols] = kColumns[Cols].caption), ...);
  ((t.summary[Cols] = kColumns[Cols].summary == Sum::None ? nullptr : summaryfn<Cols>), ...);
  return t;
}

constexpr Tables kTables = maketables(std::make_integer_sequence<int, TM_COLUMNS>{});

void labeldisplay(void* data, int32_t item, char* out) {
  const TMState* s = state(data);
  const char* name = (s->data.rawteams != nullptr && item >= 0 && item < db::kRawTeams)
                         ? s->data.rawteams[item].name
                         : "";
  // The number shown is the team's current row, counted from 1, so it changes with the sort while
  // the item stays the team id.
  STFormat(out, STAT_LABELCHARS, "%2d  %s", STRowOf(&s->st, item) + 1, name);
}

int32_t labelcompare(void*, int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// The tables are shared constants, but data points back at the state that holds st. A copied
// TMState would have callbacks that still read the original.
void TMSelectTables(TMState* s) {
  s->st.tables.n = TM_COLUMNS;
  s->st.tables.display = kTables.display;
  s->st.tables.compare = kTables.compare;
  s->st.tables.caption = kTables.caption;
  s->st.tables.summary = kTables.summary;
  s->st.labelcaption = 96;
  s->st.labeldisplay = labeldisplay;
  s->st.labelcompare = labelcompare;
  s->st.data = s;
}

StatDisplayFn TMColumnDisplay(int32_t c) { return c >= 1 && c <= TM_COLUMNS ? kTables.display[c - 1] : nullptr; }
