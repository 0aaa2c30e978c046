// The user statistics screen: column tables, deletion and the screen.
#include "frontend/userstat.h"

#include <cinttypes>
#include <cstring>
#include <new>
#include <utility>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/plystat.h"
#include "frontend/statexport.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/statictext.h"
#include "gui/stattable.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// The kind decides the scale of the numerator in valueof and the format in cell. Plain, Sum2 and
// PlusMinus are counts; the other three are quotients that may have no value.
enum class Kind : uint8_t { Plain, Sum2, Ratio, Saves, GAA, PlusMinus };

struct ColumnSpec {
  Kind kind;
  // Both counters are byte offsets into UserLogRecord, read as 32-bit integers by USCounter.
  int16_t a;   // counter (numerator)
  int16_t b;   // second counter (denominator), -1 none
  int32_t caption;
  bool ascending;
};

// Array order is column order. The two ascending columns, captions 685 and 696, list low figures
// first.
constexpr ColumnSpec kViewA[US_VIEWA_COLUMNS] = {
    {Kind::Plain, 32, -1, 686, false},   {Kind::Plain, 36, -1, 687, false},   {Kind::Sum2, 32, 36, 688, false},
    {Kind::Plain, 44, -1, 692, false},   {Kind::Ratio, 32, 44, 839, false},   {Kind::Plain, 52, -1, 840, false},
    {Kind::Plain, 60, -1, 841, false},   {Kind::Ratio, 60, 52, 842, false},   {Kind::Plain, 64, -1, 843, false},
    {Kind::Plain, 68, -1, 844, false},   {Kind::Ratio, 68, 64, 845, false},   {Kind::Plain, 76, -1, 846, false},
    {Kind::Plain, 80, -1, 694, false},   {Kind::Plain, 92, -1, 679, false},   {Kind::Plain, 96, -1, 680, false},
    {Kind::Plain, 104, -1, 682, false},  {Kind::Plain, 108, -1, 683, false},  {Kind::Plain, 112, -1, 819, false},
    {Kind::Plain, 116, -1, 684, false},  {Kind::Ratio, 92, 112, 681, false},  {Kind::Ratio, 96, 116, 685, true},
    {Kind::Plain, 120, -1, 674, false},  {Kind::Plain, 124, -1, 675, false},  {Kind::Plain, 128, -1, 676, false},
    {Kind::Plain, 132, -1, 977, false},  {Kind::Plain, 136, -1, 978, false},  {Kind::Plain, 140, -1, 848, false},
    {Kind::Plain, 144, -1, 849, false},  {Kind::Ratio, 152, 160, 697, false}, {Kind::Saves, 152, 164, 856, false},
    {Kind::GAA, 152, 164, 696, true},    {Kind::Plain, 168, -1, 698, false},  {Kind::Plain, 172, -1, 850, false},
    {Kind::Plain, 176, -1, 851, false},  {Kind::Plain, 180, -1, 852, false},  {Kind::Plain, 184, -1, 853, false},
    {Kind::Plain, 188, -1, 854, false},  {Kind::Plain, 192, -1, 855, false},
};

// The shorter view has 11 columns against 38 and reads other counters for several of the same
// captions: 686 is the counter at 28 here and at 32 in the first view.
constexpr ColumnSpec kViewB[US_VIEWB_COLUMNS] = {
    {Kind::Plain, 28, -1, 686, false},  {Kind::Plain, 40, -1, 692, false},  {Kind::Ratio, 28, 40, 839, false},
    {Kind::Plain, 48, -1, 840, false},  {Kind::Plain, 56, -1, 841, false},  {Kind::Ratio, 56, 48, 842, false},
    {Kind::Plain, 72, -1, 846, false},  {Kind::PlusMinus, 84, -1, 689, false}, {Kind::Plain, 88, -1, 679, false},
    {Kind::Plain, 100, -1, 682, false}, {Kind::Ratio, 148, 156, 697, false},
};

// Goals against: shots against (+160) minus saves (+152).
constexpr int32_t kShotsAgainst = 160;

const USState* state(void* data) { return static_cast<const USState*>(data); }

// Widens to 64 bits so that the later factors of 600, 1000 and 6000 cannot overflow.
int64_t counter(const USState* s, int32_t item, int32_t offset) { return USCounter(s, item, offset); }

// The fraction is kept undivided so that summary can add numerators and denominators separately.
struct Value {
  int64_t num;  // numerator (or the value)
  int64_t den;  // denominator, 0 none
};

Value valueof(const USState* s, const ColumnSpec& c, int32_t item) {
  switch (c.kind) {
    case Kind::Plain:
    case Kind::PlusMinus:
      // A denominator of 1 lets plain counts pass through hasvalue and keyof like any quotient.
      return {counter(s, item, c.a), 1};
    case Kind::Sum2:
      return {counter(s, item, c.a) + counter(s, item, c.b), 1};
    case Kind::Ratio:
      // The quotient comes out in tenths of a percent: 3 of 8 is 3000 / 8 = 375, printed as 37.5.
      return {counter(s, item, c.a) * 1000, counter(s, item, c.b)};
    case Kind::Saves:
      // The factor gives 60 times the quotient, in tenths: 50 over 120 is 30000 / 120 = 250,
      // printed as 25.0.
      return {counter(s, item, c.a) * 600, counter(s, item, c.b)};
    case Kind::GAA:
      // The numerator is left unscaled, unlike the two kinds above, so keyof, cell and summary
      // each apply their own factor.
      return {(counter(s, item, kShotsAgainst) - counter(s, item, c.a)), counter(s, item, c.b)};
  }
  return {0, 1};
}

// A negative denominator counts as missing too, not just zero.
bool hasvalue(const Value& v) { return v.den > 0; }

// The sort key; a missing denominator is -1.
int64_t keyof(const USState* s, const ColumnSpec& c, int32_t item) {
  const Value v = valueof(s, c, item);
  // Items with no value therefore come last in descending columns and first in ascending ones.
  if (!hasvalue(v)) return -1;
  // Scaling before the integer division keeps the fraction: 3 over 120 gives 25, where the bare
  // division would give 0.
  if (c.kind == Kind::GAA) return v.num * 1000 / v.den;
  return v.num / v.den;
}

const char* nameof(const USState* s, int32_t item) {
  return (item >= 0 && item < s->count) ? s->records[item].name : "";
}

int32_t bynames(const USState* s, int32_t a, int32_t b) {
  // The length limit lets a name fill its whole field without a terminator. The comparison is by
  // byte value, so upper and lower case sort apart.
  const int32_t r = std::strncmp(nameof(s, a), nameof(s, b), kULNameSize);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void tenths(char* out, size_t size, const char* format, int64_t q) {
  // The remainder of a negative number is negative in C++, so its sign is dropped: -37 prints as
  // -3.7, not -3.-7.
  STFormat(out, size, format, static_cast<long long>(q / 10), static_cast<long long>(q % 10 < 0 ? -(q % 10) : q % 10));
}
void hundredths(char* out, size_t size, int64_t q) {
  // Two padded digits keep the leading zero: 305 prints as 3.05.
  STFormat(out, size, "%lld.%02lld", static_cast<long long>(q / 100),
           static_cast<long long>(q % 100 < 0 ? -(q % 100) : q % 100));
}

void cell(const USState* s, const ColumnSpec& c, int32_t item, char* out) {
  const Value v = valueof(s, c, item);
  switch (c.kind) {
    case Kind::Plain:
    case Kind::Sum2:
      STFormat(out, STAT_CELLCHARS, "%lld", static_cast<long long>(v.num));
      return;
    case Kind::PlusMinus:
      if (v.num == 0) {
        // Zero has a text of its own, since the %+lld format would print it as +0.
        STCopy(out, STRGet(0, 831), STAT_CELLCHARS);
      } else {
        STFormat(out, STAT_CELLCHARS, "%+lld", static_cast<long long>(v.num));
      }
      return;
    case Kind::Ratio:
    case Kind::Saves:
      tenths(out, STAT_CELLCHARS, "%2lld.%lld", hasvalue(v) ? v.num / v.den : 0);
      return;
    case Kind::GAA:
      // 3 goals over 70 give 18000 / 70 = 257, printed as 2.57. An item with no value prints 0.00.
      hundredths(out, STAT_CELLCHARS, hasvalue(v) ? v.num * 6000 / v.den : 0);
      return;
  }
}

// Equal keys fall back to the name. Two items with the same name compare as equal, so their order
// is left to the sort.
int32_t compare(const USState* s, const ColumnSpec& c, int32_t a, int32_t b) {
  const int64_t ka = keyof(s, c, a), kb = keyof(s, c, b);
  if (ka != kb) return c.ascending ? (ka < kb ? -1 : 1) : (kb < ka ? -1 : 1);
  return bynames(s, a, b);
}

// Quotient columns are pooled, not averaged: 1 of 2 and 1 of 8 give 2 of 10, or 20.0, not the mean
// of 50.0 and 12.5. Items without a denominator add nothing to either sum.
void summary(const USState* s, const ColumnSpec& c, char* out) {
  int64_t num = 0, den = 0;
  const int32_t n = s->st.count;
  for (int32_t i = 0; i < n; ++i) {
    const Value v = valueof(s, c, s->st.order[i]);
    // Counts add to num alone; their average divides by the number of rows n instead of den.
    if (c.kind == Kind::Plain || c.kind == Kind::Sum2 || c.kind == Kind::PlusMinus) {
      num += v.num;
    } else if (hasvalue(v)) {
      num += v.num;
      den += v.den;
    }
  }
  switch (c.kind) {
    case Kind::Plain:
    case Kind::Sum2:
      // Adding n / 2 rounds to the nearest whole number: 7 over 2 rows is (7 + 1) / 2 = 4. An
      // empty table gives 0.
      STFormat(out, ST_SUMMARYCHARS, "%lld", static_cast<long long>(n > 0 ? (num + n / 2) / n : 0));
      return;
    case Kind::PlusMinus: {
      const int64_t avg = n > 0 ? (num + n / 2) / n : 0;
      if (avg == 0) {
        STCopy(out, STRGet(0, 831), ST_SUMMARYCHARS);
      } else {
        STFormat(out, ST_SUMMARYCHARS, "%lld", static_cast<long long>(avg));
      }
      return;
    }
    case Kind::Ratio:
    case Kind::Saves:
      if (den <= 0) {
        tenths(out, ST_SUMMARYCHARS, "%2lld.%lld", 0);
      } else {
        // The summary rounds where the cells truncate: 2 of 3 shows as 66.6 in a cell but as (1 +
        // 2000) / 3 = 667, or 66.7, here.
        tenths(out, ST_SUMMARYCHARS, "%lld.%lld", (den / 2 + num) / den);
      }
      return;
    case Kind::GAA:
      hundredths(out, ST_SUMMARYCHARS, den > 0 ? (den / 2 + num * 6000) / den : 0);
      return;
  }
}

// The column table and the index are both template arguments, so each view and column gets its own
// callback and no column number is needed at run time.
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

// Sized for the larger view. In the smaller one the entries past its 11 columns stay null, so the
// column count set by USSelectTables must go with the tables.
struct Tables {
  StatDisplayFn display[US_VIEWA_COLUMNS];
  StatCompareFn compare[US_VIEWA_COLUMNS];
  int32_t caption[US_VIEWA_COLUMNS];
  StatSummaryFn summary[US_VIEWA_COLUMNS];
};

template <const ColumnSpec* Specs, int... Cols>
constexpr Tables maketables(std::integer_sequence<int, Cols...>) {
  Tables t{};
  ((t.display[Cols] = displayfn<Specs, Cols>), ...);
  ((t.compare[Cols] = comparefn<Specs, Cols>), ...);
  ((t.caption[Cols] = Specs[Cols].caption), ...);
  ((t.summary[Cols] = summaryfn<Specs, Cols>), ...);
  return t;
}

constexpr Tables kTablesA = maketables<kViewA>(std::make_integer_sequence<int, US_VIEWA_COLUMNS>{});
constexpr Tables kTablesB = maketables<kViewB>(std::make_integer_sequence<int, US_VIEWB_COLUMNS>{});

void labeldisplay(void* data, int32_t item, char* out) {
  const USState* s = state(data);
  // The row number is the item's current position, and the name is cut to 15 characters to fit the
  // label.
  STFormat(out, STAT_LABELCHARS, "%2d   %.15s", STRowOf(&s->st, item) + 1, nameof(s, item));
}
int32_t labelcompare(void* data, int32_t a, int32_t b) { return bynames(state(data), a, b); }

}  // namespace

int32_t USCounter(const USState* s, int32_t item, int32_t offset) {
  // Every byte of the counter must lie inside the record, so the last valid offset is the record
  // size minus 4. Anything outside reads as 0, which valueof then treats as an ordinary count.
  if (s->records == nullptr || item < 0 || item >= s->count || offset < 0 ||
      offset + 4 > static_cast<int32_t>(sizeof(UserLogRecord))) {
    return 0;
  }
  int32_t v = 0;
  // Copying the bytes avoids an unaligned or wrongly typed read at an arbitrary offset.
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&s->records[item]) + offset, sizeof v);
  return v;
}

// The count is copied and the order is shared by pointer, so this must run again after s->count
// changes; otherwise the table keeps the old number of rows.
void USSelectTables(USState* s) {
  const Tables& t = s->viewa != 0 ? kTablesA : kTablesB;
  s->st.tables.n = s->viewa != 0 ? US_VIEWA_COLUMNS : US_VIEWB_COLUMNS;
  s->st.tables.display = t.display;
  s->st.tables.compare = t.compare;
  s->st.tables.caption = t.caption;
  s->st.tables.summary = t.summary;
  s->st.labelcaption = 238;
  s->st.labeldisplay = labeldisplay;
  s->st.labelcompare = labelcompare;
  s->st.data = s;
  s->st.order = s->order;
  s->st.count = s->count;
}

void USFlipView(USState* s) {
  s->viewa = s->viewa != 0 ? 0 : 1;
  // A column number from the longer view may not exist in the shorter one, and the same number
  // means another column, so the sort goes back to column 0 before the tables are switched.
  s->st.sortcolumn = 0;
  USSelectTables(s);
}

// Resets to 1 every slot that holds the given user number. Modes up to 2 search the exhibition
// settings and higher modes the league header; the structure not needed may be null, and a null
// one that is needed leaves nothing to do.
void USReleaseSlots(int32_t mode, uint32_t number, db::ExhibSettings* exhib, db::LeagueHeader* header) {
  if (mode <= 2) {
    if (exhib == nullptr) return;
    for (auto& side : exhib->users) {
      for (int16_t& slot : side) {
        // Going through uint16_t stops sign extension: a slot stored as -2 must match the number
        // 65534, not 4294967294.
        if (static_cast<uint32_t>(static_cast<uint16_t>(slot)) == number) slot = 1;
      }
    }
    return;
  }
  if (header == nullptr) return;
  // Goes through the whole team array rather than stopping at the league's team count, so entries
  // not in use are reset as well.
  for (db::LeagueTeamEntry& team : header->team) {
    for (int16_t& slot : team.users) {
      if (static_cast<uint32_t>(static_cast<uint16_t>(slot)) == number) slot = 1;
    }
  }
}
