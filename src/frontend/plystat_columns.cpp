// The column tables of the player statistics screen: the row labels, the
// 18 skater columns and the 21 goalie columns (cell text, order, caption,
// summary). Every function gets the screen's PSState as its data pointer;
// items are player numbers.
#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/plystat.h"
#include "frontend/statcols.h"
#include "shell/strings.h"

namespace {

// Turns player records into the cells, sort order and summaries of the stat table's columns. Each
// column is one ColumnSpec row; valueof reads its number for a player, and cell, compare and
// summary all build on that, so text, order and average share one source. Templates wrap these
// three in plain functions per column, maketables gathers them at compile time, and PSSelectTables
// points the table at the skater or goalie set. A new kind needs a case in both valueof and cell.
enum class Kind : uint8_t {
  Team,       // short name of the team
  Uniform,    // uniform number
  Position,   // position text
  Count,      // a block field
  PlusMinus,  // a block field "%+3d", text 831 for 0
  Percent,    // skaters: block +2 x 1000 / block +18
  GAA,        // goalies: block +4 in hundredths, none without games
  SavePct,    // goalies: block +8 in tenths, none without shots (+16)
  Height,
  Weight,
  Hand,
};

// Chooses how summary averages and prints a column, separately from Kind: columns of Kind::Count
// use Whole, Tenths, TenthsTrunc or Truncated. With None the column gets no summary function.
enum class Sum : uint8_t { None, Whole, WholeSigned, Tenths, TenthsTrunc, Truncated, Percent, GAA, SavePct, Height, Weight };

// The format must suit the kind: Percent, SavePct and GAA pass two integers to it, Count and
// Uniform one. Height, Weight and Hand do not use it, so theirs is empty.
struct ColumnSpec {
  Kind kind;
  int16_t field;     // block offset of the value
  const char* format;
  bool ascending;
  int16_t tiefield;  // second key (descending), -1 none
  int32_t caption;
  Sum summary;
};

// The row order is the column order on screen, and a kept sort column is an index into it. In the
// column of field 6, equal values are ordered by field 2, larger first.
constexpr ColumnSpec kSkater[PS_SKATERCOLUMNS] = {
    {Kind::Team, 0, "%s", true, -1, 787, Sum::None},
    {Kind::Uniform, 0, "%2d", true, -1, 191, Sum::None},
    {Kind::Position, 0, "%s", true, -1, 192, Sum::None},
    {Kind::Count, 0, "%2d", false, -1, 802, Sum::Whole},
    {Kind::Count, 2, "%3d", false, -1, 803, Sum::Whole},
    {Kind::Count, 4, "%3d", false, -1, 804, Sum::Whole},
    {Kind::Count, 6, "%3d", false, 2, 805, Sum::Whole},
    {Kind::Count, 20, "%3d", false, -1, 694, Sum::Whole},
    {Kind::PlusMinus, 8, "%+3d", false, -1, 689, Sum::WholeSigned},
    {Kind::Count, 10, "%2d", false, -1, 814, Sum::Tenths},
    {Kind::Count, 12, "%2d", false, -1, 806, Sum::Tenths},
    {Kind::Count, 14, "%2d", false, -1, 807, Sum::Tenths},
    {Kind::Count, 16, "%2d", false, -1, 808, Sum::Tenths},
    {Kind::Count, 18, "%2d", false, -1, 809, Sum::Whole},
    {Kind::Percent, 0, "%2d.%d", false, -1, 810, Sum::Percent},
    {Kind::Height, 0, "", false, -1, 199, Sum::Height},
    {Kind::Weight, 0, "", false, -1, 200, Sum::Weight},
    {Kind::Hand, 0, "", true, -1, 201, Sum::None},
};

// The offsets count from the goalie block, so the same number can mean another figure than in
// kSkater: the tie field here is 18, where the skaters use 2. The highest offset, 28, still fits
// the 68-byte record in the playoffs: 36 + 28 + 2 = 66.
constexpr ColumnSpec kGoalie[PS_GOALIECOLUMNS] = {
    {Kind::Team, 0, "%s", true, -1, 787, Sum::None},
    {Kind::Uniform, 0, "%2d", true, -1, 191, Sum::None},
    {Kind::Position, 0, "%s", true, -1, 192, Sum::None},
    {Kind::Count, 0, "%2d", false, -1, 802, Sum::Whole},
    {Kind::GAA, 4, "%d.%02d", true, -1, 696, Sum::GAA},
    {Kind::Count, 10, "%2d", false, -1, 674, Sum::Tenths},
    {Kind::Count, 12, "%2d", false, -1, 675, Sum::Tenths},
    {Kind::Count, 14, "%2d", false, -1, 676, Sum::Tenths},
    {Kind::Count, 6, "%4d", true, -1, 678, Sum::Whole},
    {Kind::SavePct, 8, "%2d.%d", false, -1, 811, Sum::SavePct},
    {Kind::Count, 16, "%d", false, -1, 693, Sum::Truncated},
    {Kind::Count, 28, "%2d", false, -1, 698, Sum::Tenths},
    {Kind::Count, 2, "%4d", false, -1, 695, Sum::Whole},
    {Kind::Count, 24, "%3d", false, -1, 694, Sum::Whole},
    {Kind::Count, 26, "%d", false, -1, 813, Sum::TenthsTrunc},
    {Kind::Count, 18, "%3d", false, -1, 803, Sum::Whole},
    {Kind::Count, 20, "%3d", false, -1, 804, Sum::Whole},
    {Kind::Count, 22, "%3d", false, 18, 805, Sum::Whole},
    {Kind::Height, 0, "", false, -1, 199, Sum::Height},
    {Kind::Weight, 0, "", false, -1, 200, Sum::Weight},
    {Kind::Hand, 0, "", true, -1, 812, Sum::None},
};

const PSState* state(void* data) { return static_cast<const PSState*>(data); }

bool valid(int32_t p) { return p >= 0 && p < PS_PLAYERS; }

// A null result covers both missing data and a bad number; the helpers below turn it into empty
// names or class 0.
const db::RawPlayer* rawof(const PSState* s, int32_t p) {
  return (s->data.raw != nullptr && valid(p)) ? &s->data.raw[p] : nullptr;
}
const char* lastname(const PSState* s, int32_t p) {
  const db::RawPlayer* r = rawof(s, p);
  return r != nullptr ? r->lastName : "";
}
const char* firstname(const PSState* s, int32_t p) {
  const db::RawPlayer* r = rawof(s, p);
  return r != nullptr ? r->firstName : "";
}
// One word packs height, weight and hand. Without a record it is 0, which the helpers below read
// as 54 inches, 100 pounds and hand 0.
uint32_t aiword(const PSState* s, int32_t p) {
  return (s->data.ai != nullptr && valid(p)) ? s->data.ai[p].word[1] : 0;
}
// Five bits above a base of 54 give 54 to 85 inches. For the word 2898 the low five bits are 18,
// so 72 inches.
int32_t inches(const PSState* s, int32_t p) { return static_cast<int32_t>(aiword(s, p) & 0x1F) + 54; }
// Eight bits above a base of 100 give 100 to 355 pounds. The word 2898 shifted right by 5 is 90,
// so 190 pounds.
int32_t pounds(const PSState* s, int32_t p) { return static_cast<int32_t>(aiword(s, p) >> 5 & 0xFF) + 100; }
int32_t hand(const PSState* s, int32_t p) { return static_cast<int32_t>(aiword(s, p) >> 13 & 1); }
uint32_t posclass(const PSState* s, int32_t p) {
  const db::RawPlayer* r = rawof(s, p);
  return r != nullptr ? db::rawPosition(r->word1) : 0;
}

int32_t names(const PSState* s, int32_t a, int32_t b) {
  return STCompareNames(lastname(s, a), firstname(s, a), lastname(s, b), firstname(s, b));
}

// A value's sort key and whether it has one (a zero denominator has none).
struct Value {
  int32_t v;
  bool has;
};

// The number is in the column's smallest unit, such as tenths or hundredths, so sorting and
// averaging stay in integers and the point appears only when text is made.
Value valueof(const PSState* s, const ColumnSpec& c, int32_t p) {
  switch (c.kind) {
    case Kind::Team:
      return {valid(p) ? s->place[p].team : PS_NOTEAM, true};
    case Kind::Uniform:
      return {valid(p) ? s->place[p].uniform : 0, true};
    case Kind::Position: {
      // Rank of the classes 0, 1, 4, 5, 2, 3; unknown classes last.
      constexpr int32_t kRank[8] = {0, 1, 4, 5, 2, 3, 6, 6};
      // The table has eight entries, so this relies on classes 0 to 7. Class 4 has rank 2 and
      // class 2 rank 4, so class 4 sorts first.
      return {kRank[posclass(s, p)], true};
    }
    case Kind::Count:
    case Kind::PlusMinus:
      return {PSField(s, p, c.field), true};
    case Kind::Percent: {
      // A count at or below 0 is no denominator (a damaged record).
      const int32_t shots = PSField(s, p, 18);
      if (shots <= 0) return {0, false};
      // Multiplying before dividing keeps one decimal place: 23 of 150 gives 23000 / 150 = 153,
      // shown as 15.3.
      return {PSField(s, p, 2) * 1000 / shots, true};
    }
    case Kind::GAA:
      if (PSField(s, p, 0) <= 0) return {0, false};
      return {PSField(s, p, 4), true};
    case Kind::SavePct:
      if (PSField(s, p, 16) <= 0) return {0, false};
      return {PSField(s, p, 8), true};
    case Kind::Height:
      return {inches(s, p), true};
    case Kind::Weight:
      return {pounds(s, p), true};
    case Kind::Hand:
      return {hand(s, p), true};
  }
  return {0, true};
}

// Sort key: a value without a denominator counts as -1 (descending, last)
// or 1000 for the goals-against average (ascending, last).
int32_t keyof(const PSState* s, const ColumnSpec& c, int32_t p) {
  const Value v = valueof(s, c, p);
  if (v.has) return v.v;
  return c.kind == Kind::GAA ? 1000 : -1;
}

// Splits a scaled integer at the decimal point: 285 with divisor 100 passes 2 and 85, which
// "%d.%02d" prints as 2.85.
void formatsplit(char* out, const char* format, int32_t value, int32_t divisor) {
  STFormat(out, STAT_CELLCHARS, format, value / divisor, value % divisor);
}

// A value without a denominator prints as zero although keyof sorts it last, so a goalie without
// games shows 0.00 below those with a real average.
void cell(const PSState* s, const ColumnSpec& c, int32_t p, char* out) {
  const Value v = valueof(s, c, p);
  switch (c.kind) {
    case Kind::Team: {
      // Players of a pool or without a team have no entry in rawteams, so three blanks fill the
      // cell.
      const char* name = "   ";
      if (v.v >= 0 && v.v < db::kRawTeams && s->data.rawteams != nullptr) name = s->data.rawteams[v.v].code;
      STFormat(out, STAT_CELLCHARS, "%s", name);
      return;
    }
    case Kind::Position: {
      constexpr int32_t kText[8] = {0, 260, 261, 262, 265, 266, 0, 0};
      STFormat(out, STAT_CELLCHARS, "%s", STRGet(0, kText[posclass(s, p)]));
      return;
    }
    case Kind::PlusMinus:
      // The format would print a zero with a plus sign, so zero has its own text.
      if (v.v == 0) {
        STCopy(out, STRGet(0, 831), STAT_CELLCHARS);
      } else {
        STFormat(out, STAT_CELLCHARS, c.format, v.v);
      }
      return;
    case Kind::Percent:
    case Kind::SavePct:
      formatsplit(out, c.format, v.has ? v.v : 0, 10);
      return;
    case Kind::GAA:
      formatsplit(out, c.format, v.has ? v.v : 0, 100);
      return;
    case Kind::Height:
      PSFormatHeight(out, STAT_CELLCHARS, v.v, s->data.language);
      return;
    case Kind::Weight:
      PSFormatWeight(out, STAT_CELLCHARS, v.v, s->data.language);
      return;
    case Kind::Hand:
      STCopy(out, STRGet(0, v.v != 0 ? 203 : 204), STAT_CELLCHARS);
      return;
    case Kind::Uniform:
    case Kind::Count:
      STFormat(out, STAT_CELLCHARS, c.format, v.v);
      return;
  }
}

// Compares the key, then the tie field if there is one, then the names. The ascending flag turns
// the first step alone: ties put the larger field first and names keep one direction. With field 6
// at 40 for both skaters and field 2 at 20 and 15, the one with 20 comes first.
int32_t compare(const PSState* s, const ColumnSpec& c, int32_t a, int32_t b) {
  const int32_t ka = keyof(s, c, a);
  const int32_t kb = keyof(s, c, b);
  if (ka != kb) return c.ascending ? (ka < kb ? -1 : 1) : (kb < ka ? -1 : 1);
  if (c.tiefield >= 0) {
    const int32_t ta = PSField(s, a, c.tiefield);
    const int32_t tb = PSField(s, b, c.tiefield);
    if (ta != tb) return tb < ta ? -1 : 1;
  }
  return names(s, a, b);
}

// Runs over the filtered rows, so the figure follows the current filters. Players without a
// denominator are left out of both sum and count. A percentage is the plain mean of the players'
// own percentages, not weighted by shots: 153 and 101 average to 127, printed as 12.7.
void summary(const PSState* s, const ColumnSpec& c, char* out) {
  int64_t sum = 0;
  int32_t count = 0;
  const int32_t n = s->st.count;
  for (int32_t i = 0; i < n; ++i) {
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
    case Sum::WholeSigned:
      STFormat(out, ST_SUMMARYCHARS, "%+d", STWholeAverage(sum, count));
      return;
    case Sum::Tenths:
      STFormatTenths(out, STTenthsAverage(sum, count));
      return;
    case Sum::TenthsTrunc:
      STFormatTenths(out, STTenthsTruncated(sum, count));
      return;
    case Sum::Truncated:
      // Drops the fraction, so a sum of 7 over 2 players gives 3; the test keeps an empty list
      // from dividing by zero.
      STFormat(out, ST_SUMMARYCHARS, "%d", count > 0 ? static_cast<int32_t>(sum / count) : 0);
      return;
    case Sum::Percent:
    case Sum::SavePct: {
      const int32_t q = STWholeAverage(sum, count);
      STFormat(out, ST_SUMMARYCHARS, "%2d.%d", q / 10, q % 10);
      return;
    }
    case Sum::GAA: {
      const int32_t q = STWholeAverage(sum, count);
      STFormat(out, ST_SUMMARYCHARS, "%d.%02d", q / 100, q % 100);
      return;
    }
    case Sum::Height:
      PSFormatHeight(out, ST_SUMMARYCHARS, STWholeAverage(sum, count), s->data.language);
      return;
    case Sum::Weight: {
      const int32_t lbs = STWholeAverage(sum, count);
      if (s->data.language == 0) {
        STFormat(out, ST_SUMMARYCHARS, "%d lbs", lbs);
      } else {
        STFormat(out, ST_SUMMARYCHARS, "%dkg", static_cast<int32_t>(lbs / 2.2));
      }
      return;
    }
  }
}

// The table calls plain function pointers that carry no column number, so the spec array and the
// index are fixed as template arguments, one function per column.
template <const ColumnSpec* Specs, int Col>
void displayfn(void* data, int32_t item, char* out) {
  cell(state(data), Specs[Col], item, out);
}
template <const ColumnSpec* Specs, int Col>
int32_t comparefn(void* data, int32_t a, int32_t b) {
  return compare(state(data), Specs[Col], a, b);
}
template <const ColumnSpec* Specs, int Col>
void summaryfn(void* data, char* out) {
  summary(state(data), Specs[Col], out);
}

// Both views use this type, sized for the 21 goalie columns. The skater set leaves its last three
// entries null or zero, so readers must stop at tables.n.
struct Tables {
  StatDisplayFn display[PS_GOALIECOLUMNS];
  StatCompareFn compare[PS_GOALIECOLUMNS];
  int32_t caption[PS_GOALIECOLUMNS];
  StatSummaryFn summary[PS_GOALIECOLUMNS];
};

// The folds run once per index in Cols and fill the arrays at compile time. A column with
// Sum::None gets a null summary pointer in place of a function that would write nothing.
template <const ColumnSpec* Specs, int... Cols>
constexpr Tables maketables(std::integer_sequence<int, Cols...>) {
  Tables t{};
  ((t.display[Cols] = displayfn<Specs, Cols>), ...);
  ((t.compare[Cols] = comparefn<Specs, Cols>), ...);
  ((t.caption[Cols] = Specs[Cols].caption), ...);
  ((t.summary[Cols] = Specs[Cols].summary == Sum::None ? nullptr : summaryfn<Specs, Cols>), ...);
  return t;
}

constexpr Tables kSkaterTables = maketables<kSkater>(std::make_integer_sequence<int, PS_SKATERCOLUMNS>{});
constexpr Tables kGoalieTables = maketables<kGoalie>(std::make_integer_sequence<int, PS_GOALIECOLUMNS>{});

}  // namespace

// Row labels: rank in the current order, first initial, last name.
void PSLabelDisplay(void* data, int32_t item, char* out) {
  const PSState* s = state(data);
  const char* first = firstname(s, item);
  const char initial = first[0] != '\0' ? first[0] : ' ';
  STFormat(out, STAT_LABELCHARS, "%4d   %c. %s", STRowOf(&s->st, item) + 1, initial, lastname(s, item));
}

int32_t PSLabelCompare(void* data, int32_t a, int32_t b) { return names(state(data), a, b); }

// Has to run before the table is built and again when goalies changes. The arrays are static
// constants, so switching views allocates and frees nothing.
void PSSelectTables(PSState* s) {
  const Tables& t = s->goalies != 0 ? kGoalieTables : kSkaterTables;
  s->st.tables.n = s->goalies != 0 ? PS_GOALIECOLUMNS : PS_SKATERCOLUMNS;
  s->st.tables.display = t.display;
  s->st.tables.compare = t.compare;
  s->st.tables.caption = t.caption;
  s->st.tables.summary = t.summary;
  s->st.labelcaption = 786;
  s->st.labeldisplay = PSLabelDisplay;
  s->st.labelcompare = PSLabelCompare;
  // The column functions cast this pointer back to PSState, so it must be the state itself and
  // stay valid as long as the table calls them.
  s->st.data = s;
}

// Metric height is worked out in integers and cut to whole centimetres. For 72 inches, 72 * 254 =
// 18288 gives 1 and 8288 / 100 = 82, so 1.82m; in feet the same height is 6'0".
void PSFormatHeight(char* out, int32_t size, int32_t h, int32_t language) {
  if (language == 0) {
    STFormat(out, static_cast<size_t>(size), "%d'%d\"", h / 12, h % 12);
  } else {
    STFormat(out, static_cast<size_t>(size), "%d.%02dm", h * 254 / 10000, h * 254 % 10000 / 100);
  }
}

// Kilograms are pounds divided by 2.2, done in integers and rounded down: 190 pounds give 1900 /
// 22 = 86kg.
void PSFormatWeight(char* out, int32_t size, int32_t w, int32_t language) {
  if (language == 0) {
    STFormat(out, static_cast<size_t>(size), "%d lbs", w);
  } else {
    STFormat(out, static_cast<size_t>(size), "%dkg", w * 10 / 22);
  }
}
