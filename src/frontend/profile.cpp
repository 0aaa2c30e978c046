// The player profile's history look-up, biography lines and career tables.
#include "frontend/profile.h"

#include <algorithm>
#include <cstring>

#include "frontend/dates.h"
#include "frontend/plystat.h"
#include "shell/strings.h"

namespace {

// Builds the value from the lowest byte up, so neither the host's byte order nor the pointer's
// alignment matters. Each byte is widened to unsigned first, since a top byte of 128 or more
// shifted by 24 would overflow a signed int.
int32_t read32(const uint8_t* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// An id with no string becomes "", so the result can go straight to a "%s" or STCopy.
const char* text(int32_t id) {
  const char* t = STRGet(0, id);
  return t != nullptr ? t : "";
}

PROFCareer* careerof(void* data) { return static_cast<PROFCareer*>(data); }

// With no history the count is 0, so item 0 is already the totals row.
bool istotals(const PROFCareer* c, int32_t item) { return item >= c->history.count; }

// The offset of a figure on the page: season fields as stored, playoff
// fields 24 (skaters) or 28 (goalies) further on.
int32_t offsetof_(const PROFCareer* c, int32_t at) { return at + (c->playoffs != 0 ? (c->goalie != 0 ? 28 : 24) : 0); }

// The shift must keep the field inside the record: the goalie's last column, 46, becomes 74 on the
// playoff page, and its two bytes end exactly at 76.
int32_t field(const PROFCareer* c, int32_t item, int32_t at) {
  return PROFRecordField(c->history, item, offsetof_(c, at));
}

// Stored values are added as they stand, a -1 included. Columns where -1 means "not recorded" ask
// anymissing before they show a sum.
int64_t sum(const PROFCareer* c, int32_t at) {
  int64_t s = 0;
  for (int32_t i = 0; i < c->history.count; ++i) s += field(c, i, at);
  return s;
}

// One season without the figure makes its total unknowable, so the first -1 settles the answer.
bool anymissing(const PROFCareer* c, int32_t at) {
  for (int32_t i = 0; i < c->history.count; ++i) {
    if (field(c, i, at) == -1) return true;
  }
  return false;
}

// The totals row last, then the column's order, then the latest season.
int32_t ordered(const PROFCareer* c, int32_t a, int32_t b, int64_t va, int64_t vb) {
  // This test has to come before the values: the totals row has no record, so its key is a
  // meaningless 0 that must not take part in the sort.
  const bool ta = istotals(c, a), tb = istotals(c, b);
  if (ta || tb) return ta == tb ? 0 : (ta ? 1 : -1);
  if (va != vb) return va < vb ? -1 : 1;
  // Offset 2, the year, is read directly and not through field(), because the playoff shift
  // applies to the figures and would land on another field here.
  const int32_t ya = PROFRecordField(c->history, a, 2), yb = PROFRecordField(c->history, b, 2);
  if (ya != yb) return ya > yb ? -1 : 1;
  // Falling back to the item number leaves no two different seasons equal, so the result does not
  // depend on the sort being stable.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- shared cells ----------------------------------------------------------

// A count: "%2d" in a cell, the totals row's format on the sum; -1 (and,
// with 'missing', any -1 in the totals) shows text 627.
template <int32_t At, bool Missing, bool TotalWide>
void countdisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  if (istotals(c, item)) {
    if (Missing && anymissing(c, At)) {
      STCopy(out, text(PROF_NOTAVAILABLE), STAT_CELLCHARS);
    } else {
      // TotalWide pads the sum to two places like the cells above it; without it the sum takes
      // just the digits it needs.
      STFormat(out, STAT_CELLCHARS, TotalWide ? "%2lld" : "%lld", static_cast<long long>(sum(c, At)));
    }
    return;
  }
  const int32_t v = field(c, item, At);
  if (Missing && v == -1) {
    STCopy(out, text(PROF_NOTAVAILABLE), STAT_CELLCHARS);
  } else {
    STFormat(out, STAT_CELLCHARS, "%2d", v);
  }
}

// The values are negated so that the largest comes first. A -1 turns into 1 and sorts behind a
// real zero: 30, 0 and -1 give the keys -30, 0 and 1.
template <int32_t At>
int32_t countcompare(void* data, int32_t a, int32_t b) {
  const PROFCareer* c = careerof(data);
  return ordered(c, a, b, -static_cast<int64_t>(field(c, a, At)), -static_cast<int64_t>(field(c, b, At)));
}

void teamdisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  if (istotals(c, item)) {
    STCopy(out, " ", STAT_CELLCHARS);
    return;
  }
  // The 17th byte stays zero, which terminates a name that fills all 16 bytes of its field.
  char team[17] = {};
  const uint8_t* r = c->history.records + static_cast<size_t>(item) * PROF_RECORDSIZE;
  std::memcpy(team, r + 4, 16);  // not necessarily terminated
  STCopy(out, team, STAT_CELLCHARS);
}

int32_t teamcompare(void* data, int32_t a, int32_t b) {
  const PROFCareer* c = careerof(data);
  // The totals row must leave before the record pointers are formed, as it has no record behind
  // it.
  if (istotals(c, a) || istotals(c, b)) return ordered(c, a, b, 0, 0);
  const uint8_t* ra = c->history.records + static_cast<size_t>(a) * PROF_RECORDSIZE + 4;
  const uint8_t* rb = c->history.records + static_cast<size_t>(b) * PROF_RECORDSIZE + 4;
  const size_t la = strnlen(reinterpret_cast<const char*>(ra), 16), lb = strnlen(reinterpret_cast<const char*>(rb), 16);
  // Compares the length both names share, then puts the shorter first, so "AB" comes before "ABC".
  // The sign of d is then passed to ordered against 0, and equal names fall through to the latest
  // season.
  int32_t d = std::memcmp(ra, rb, std::min(la, lb));
  if (d == 0) d = la < lb ? -1 : (la > lb ? 1 : 0);
  return ordered(c, a, b, d, 0);
}

// ---- skater columns ----------------------------------------------------------

// +/-: a sign always, text 831 for an even figure.
void plusminusdisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  // Here -1 is an ordinary figure and not a marker, so there is no anymissing test.
  const int64_t v = istotals(c, item) ? sum(c, 28) : field(c, item, 28);
  if (v == 0) {
    STCopy(out, text(831), STAT_CELLCHARS);
  } else {
    STFormat(out, STAT_CELLCHARS, istotals(c, item) ? "%+lld" : "%+2lld", static_cast<long long>(v));
  }
}

// A percentage in tenths as "%2d.%d"; negative figures show 0.0.
void tenths(char* out, int64_t q) {
  // Without the floor at zero, the remainder of a negative figure would print a second minus sign
  // after the point. For ordinary input, 125 gives "12.5" and 50 gives " 5.0".
  q = std::max<int64_t>(q, 0);
  STFormat(out, STAT_CELLCHARS, "%2lld.%lld", static_cast<long long>(q / 10), static_cast<long long>(q % 10));
}

// Shooting percentage: the stored tenths in a cell; goals x 1000 / shots
// from the sums in the totals row.
void shootingdisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  if (!istotals(c, item)) {
    const int32_t v = field(c, item, 42);
    tenths(out, v == -1 ? 0 : v);
    return;
  }
  if (anymissing(c, 40)) {
    STCopy(out, text(PROF_NOTAVAILABLE), STAT_CELLCHARS);
    return;
  }
  const int64_t g = sum(c, 22), s = sum(c, 40);
  // Multiplying before dividing keeps the tenths in whole numbers: 30 goals on 240 shots is 30000
  // / 240 = 125, shown as "12.5". No shots gives 0 instead of a division by zero.
  tenths(out, s > 0 ? g * 1000 / s : 0);
}

// ---- goalie columns ----------------------------------------------------------

// Goals-against average in hundredths, -1 without minutes.
int64_t gaa(int64_t against, int64_t minutes) {
  if (minutes <= 0) return -1;
  // 6000 is 60 minutes times 100 for the hundredths: 150 goals in 3600 minutes is 900000 / 3600 =
  // 250, shown as "2.50".
  return std::max<int64_t>(against, 0) * 6000 / minutes;
}
void gaadisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  const bool t = istotals(c, item);
  // The totals row works from summed goals and summed minutes, so long seasons weigh more than
  // they would in a mean of the averages.
  const int64_t q = t ? gaa(sum(c, 30), sum(c, 28)) : gaa(field(c, item, 30), field(c, item, 28));
  if (q < 0) {
    STCopy(out, text(PROF_NOTAVAILABLE), STAT_CELLCHARS);
  } else {
    STFormat(out, STAT_CELLCHARS, "%lld.%02lld", static_cast<long long>(q / 100), static_cast<long long>(q % 100));
  }
}
int32_t gaacompare(void* data, int32_t a, int32_t b) {
  const PROFCareer* c = careerof(data);
  // A low average is the better one, so the key is not negated. A season without minutes gets
  // 10000, that is 100.00, and sorts behind averages below that.
  auto key = [&](int32_t i) -> int64_t {
    if (istotals(c, i)) return 0;
    const int64_t q = gaa(field(c, i, 30), field(c, i, 28));
    return q < 0 ? 10000 : q;
  };
  return ordered(c, a, b, key(a), key(b));
}

// Save percentage in tenths, -1 without shots.
int64_t savepct(int64_t against, int64_t shots) {
  if (shots <= 0) return -1;
  // 80 goals on 1000 shots gives 920, or "92.0". The clamp holds odd records within 0 to 100.0
  // percent, as when more goals than shots are stored.
  return std::clamp<int64_t>((shots - against) * 1000 / shots, 0, 1000);
}
void savedisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  // A stored -1 for shots shows the "not available" text, while zero shots passes this test and
  // ends up as 0.0.
  if (istotals(c, item) ? anymissing(c, 38) : field(c, item, 38) == -1) {
    STCopy(out, text(PROF_NOTAVAILABLE), STAT_CELLCHARS);
    return;
  }
  const int64_t q = istotals(c, item) ? savepct(sum(c, 30), sum(c, 38)) : savepct(field(c, item, 30), field(c, item, 38));
  tenths(out, q < 0 ? 0 : q);
}
int32_t savecompare(void* data, int32_t a, int32_t b) {
  const PROFCareer* c = careerof(data);
  // Seasons without shots have the key -1, which negation turns into 1, so they sort behind a true
  // 0.0 percent.
  auto key = [&](int32_t i) -> int64_t { return istotals(c, i) ? 0 : savepct(field(c, i, 30), field(c, i, 38)); };
  return ordered(c, a, b, -key(a), -key(b));
}

// The display, compare and caption arrays of a view are parallel: entry i of each describes the
// same column. A column must be added, moved or removed in all three, and in the column count.
constexpr StatDisplayFn kSkaterDisplay[PROF_SKATERCOLUMNS] = {
    teamdisplay,
    countdisplay<20, true, true>,
    countdisplay<22, false, true>,
    countdisplay<24, false, true>,
    countdisplay<26, false, true>,
    plusminusdisplay,
    countdisplay<30, false, true>,
    countdisplay<32, false, true>,
    countdisplay<34, false, true>,
    countdisplay<36, false, true>,
    countdisplay<38, false, true>,
    countdisplay<40, true, true>,
    shootingdisplay};
constexpr StatCompareFn kSkaterCompare[PROF_SKATERCOLUMNS] = {
    teamcompare,      countcompare<20>, countcompare<22>, countcompare<24>, countcompare<26>,
    countcompare<28>, countcompare<30>, countcompare<32>, countcompare<34>, countcompare<36>,
    countcompare<38>, countcompare<40>, countcompare<42>};
constexpr int32_t kSkaterCaption[PROF_SKATERCOLUMNS] = {787, 673, 686, 687, 688, 689, 690,
                                                        691, 807, 808, 694, 809, 810};

constexpr StatDisplayFn kGoalieDisplay[PROF_GOALIECOLUMNS] = {
    teamdisplay,
    countdisplay<20, true, false>,
    countdisplay<22, false, true>,
    countdisplay<24, false, true>,
    countdisplay<26, false, true>,
    // Minutes: four places in cells and totals.
    [](void* data, int32_t item, char* out) {
      const PROFCareer* c = careerof(data);
      const int64_t v = istotals(c, item) ? sum(c, 28) : field(c, item, 28);
      STFormat(out, STAT_CELLCHARS, "%4lld", static_cast<long long>(v));
    },
    countdisplay<30, false, true>,
    gaadisplay,
    savedisplay,
    countdisplay<36, false, true>,
    countdisplay<38, true, true>,
    countdisplay<40, false, false>,
    countdisplay<42, false, false>,
    countdisplay<44, false, false>,
    countdisplay<46, false, false>};
constexpr StatCompareFn kGoalieCompare[PROF_GOALIECOLUMNS] = {
    teamcompare,      countcompare<20>, countcompare<22>, countcompare<24>, countcompare<26>,
    countcompare<28>, countcompare<30>, gaacompare,       savecompare,      countcompare<36>,
    countcompare<38>, countcompare<40>, countcompare<42>, countcompare<44>, countcompare<46>};
constexpr int32_t kGoalieCaption[PROF_GOALIECOLUMNS] = {787, 673, 674, 675, 676, 695, 678, 696,
                                                        811, 698, 809, 686, 687, 688, 694};
// Sized for the wider goalie view, so the same all-null array serves both views.
constexpr StatSummaryFn kNoSummary[PROF_GOALIECOLUMNS] = {};

}  // namespace

PROFHistory PROFFindHistory(const uint8_t* file, int64_t size, int32_t p) {
  // The size test guarantees the whole index is present, so both reads of the entry below stay
  // inside the file.
  if (file == nullptr || p < 0 || p >= PROF_HISTORYPLAYERS || size < PROF_INDEXSIZE) return {};
  const uint8_t* entry = file + static_cast<size_t>(p) * 8;
  const int32_t count = read32(entry);
  const int32_t offset = read32(entry + 4);
  if (count <= 0 || count > PROF_MAXSEASONS || offset < PROF_INDEXSIZE) return {};
  // Worked out in 64 bits, since a damaged offset near the 32-bit limit would otherwise wrap and
  // pass the test. Three records at offset 10352 end at 10580, and the file must be at least that
  // long.
  const int64_t end = static_cast<int64_t>(offset) + static_cast<int64_t>(count) * PROF_RECORDSIZE;
  if (end > size) return {};
  // The result points into the caller's file image, which must outlive it.
  return PROFHistory{file + offset, count};
}

int32_t PROFPageCount(int32_t p, const PROFHistory& history) {
  if (p < 0 || p >= PROF_HISTORYPLAYERS || history.count <= 0) return 2;
  return PROFRecordField(history, 0, 2) > 0 ? 4 : 2;
}

int32_t PROFRecordField(const PROFHistory& history, int32_t i, int32_t at) {
  if (history.records == nullptr || i < 0 || i >= history.count || at < 0 || at + 2 > PROF_RECORDSIZE) return 0;
  const uint8_t* b = history.records + static_cast<size_t>(i) * PROF_RECORDSIZE + at;
  // Going through int16_t restores the sign: the bytes FF FF read as -1, the value the columns
  // test for.
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

// The goalie flag must be set before this call. The tables point at constant arrays, so nothing
// has to be freed.
void PROFSelectTables(PROFCareer* c) {
  if (c->goalie != 0) {
    c->tables = StatColumnTables{PROF_GOALIECOLUMNS, kGoalieDisplay, kGoalieCompare, kGoalieCaption, kNoSummary};
  } else {
    c->tables = StatColumnTables{PROF_SKATERCOLUMNS, kSkaterDisplay, kSkaterCompare, kSkaterCaption, kNoSummary};
  }
}

void PROFSeasonDisplay(void* data, int32_t item, char* out) {
  const PROFCareer* c = careerof(data);
  if (istotals(c, item)) {
    STCopy(out, text(c->label), STAT_LABELCHARS);
    return;
  }
  // A season is named by the two years it spans: 1999 is "99/100".
  const int32_t y = (PROFRecordField(c->history, item, 2) % 100 + 100) % 100;
  // The double remainder above keeps y within 0 to 99 even for a negative stored year: -1 gives
  // 99.
  STFormat(out, STAT_LABELCHARS, "%d/%02d", y, y + 1);
}

int32_t PROFSeasonCompare(void* data, int32_t a, int32_t b) { return ordered(careerof(data), a, b, 0, 0); }

void PROFFormatName(char* out, const char* first, size_t firstsize, const char* last, size_t lastsize) {
  // The measured lengths serve as "%.*s" precisions, so formatting never reads beyond a field that
  // has no terminator.
  const int fl = static_cast<int>(first != nullptr ? strnlen(first, firstsize) : 0);
  const int ll = static_cast<int>(last != nullptr ? strnlen(last, lastsize) : 0);
  STFormat(out, PROF_NAMECHARS, "%.*s %.*s", fl, first != nullptr ? first : "", ll, last != nullptr ? last : "");
}

int32_t PROFBioLines(const PROFBio& bio, char lines[PROF_BIOLINES][PROF_BIOCHARS]) {
  // Five bits of height cover 54 to 85 inches.
  const int32_t h = (bio.height & 31) + 54;
  const int32_t w = bio.weight + 100;
  const bool metric = bio.language != 0;
  int32_t n = 0;
  if (metric) {
    // One inch is 254 hundredths of a centimetre. For 72 inches, 18288 / 10000 gives 1 and 18288 /
    // 100 % 100 gives 82, shown as "1.82m"; the rest is cut off, not rounded.
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %d.%02dm", text(199), h * 254 / 10000, h * 254 / 100 % 100);
  } else {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %d'%d\"", text(199), h / 12, h % 12);
  }
  if ((bio.weight & 0xFF) == 255) {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(200), text(PROF_NOTAVAILABLE));
  } else if (metric) {
    // 2.2 pounds to the kilogram in whole numbers: 200 pounds is 2000 / 22 = 90kg.
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %dkg", text(200), w * 10 / 22);
  } else {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %d lbs.", text(200), w);
  }
  STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(bio.goalie != 0 ? 202 : 201), text(bio.hand != 0 ? 203 : 204));
  if (bio.birthday < 0) {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(834), text(PROF_NOTAVAILABLE));
  } else {
    char date[40] = {};
    DATEFormatDay(date, sizeof date, static_cast<uint16_t>(bio.birthday));
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(834), date);
  }
  STCopy(lines[n++], text(623), PROF_BIOCHARS);
  const int town = static_cast<int>(strnlen(bio.hometown, 39));
  if (town == 0) {
    STCopy(lines[n++], text(PROF_NOTAVAILABLE), PROF_BIOCHARS);
  } else {
    STFormat(lines[n++], PROF_BIOCHARS, "%.*s", town, bio.hometown);
  }
  // A draft word of 218 holds year 218 & 127 = 90 and number 218 >> 7 = 1. The default 0xFFFF
  // splits into 127 and 511, so both lines show "not available".
  const int32_t year = bio.draft & 0x7F, number = bio.draft >> 7;
  if (year == 127) {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(626), text(PROF_NOTAVAILABLE));
  } else {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %d", text(626), year + 1900);
  }
  if (number == 511) {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(832), text(PROF_NOTAVAILABLE));
  } else {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %d", text(832), number);
  }
  if (bio.mode >= 3 && bio.traded > 0 && bio.teamleft != 255) {
    STFormat(lines[n++], PROF_BIOCHARS, "%s:  %s", text(833), bio.teamleftname != nullptr ? bio.teamleftname : "");
  }
  // Eight lines are written whatever the data, and the trade line makes nine, which fills
  // PROF_BIOLINES exactly. A further line needs that constant and PROF_BIOY to grow.
  return n;
}
