// The team statistics screen and the standings rules.
#include "frontend/teamstat.h"

#include <algorithm>
#include <new>
#include <utility>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/plystat.h"
#include "frontend/statexport.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/statictext.h"
#include "league/season.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"

namespace {

// Works out which teams a statistics view lists, how they rank and which standings mark each one
// gets, all from the league header and the raw stat records. TMSelectRows picks the rows by mode
// and filter. TMBuildStandings splits the league slots into two lists by even and odd slot, sorts
// them with TMCompareStandings and then has TMStandingsMark compare each team's worst case with
// the best case of the others. The sorted lists must exist before a mark is asked for, and in mode
// 3 the stored marks in turn affect later comparisons.
uint8_t divisionbits(int32_t team) {
  return team >= 0 && team < static_cast<int32_t>(TeamDivisionTable.size())
             ? TeamDivisionTable[static_cast<size_t>(team)]
             : 0;
}
// Yields 8 or 4 for the two conferences, and 0 for a team outside the division table.
int32_t conferenceof(int32_t team) { return divisionbits(team) & 0x0C; }

const db::LeagueHeader* header(const TMState* s) { return s->data.header; }

int32_t slotcount(const TMState* s) {
  const db::LeagueHeader* h = header(s);
  if (h == nullptr) return 0;
  // The header's team count is capped at the slot table, so loops over slots stay inside it.
  return std::min<int32_t>(h->teams, static_cast<int32_t>(sizeof h->slotTeam));
}

// The league slot of a bracket position, -1 when out of the slot table.
int32_t bracketslot(const TMState* s, int32_t position) {
  const db::LeagueHeader* h = header(s);
  if (h == nullptr || position < 0 || position >= static_cast<int32_t>(sizeof h->bracket)) return -1;
  const int32_t slot = h->bracket[position];
  return slot < static_cast<int32_t>(sizeof h->slotTeam) ? slot : -1;
}

int32_t slotteam(const TMState* s, int32_t slot) {
  const db::LeagueHeader* h = header(s);
  if (h == nullptr || slot < 0 || slot >= static_cast<int32_t>(sizeof h->slotTeam)) return -1;
  // An entry of TM_TEAMS or more counts as an empty slot.
  return h->slotTeam[slot] < TM_TEAMS ? h->slotTeam[slot] : -1;
}

// The slot of a team id, -1 when it holds none.
int32_t slotof(const TMState* s, int32_t team) {
  for (int32_t l = 0; l < slotcount(s); ++l) {
    if (slotteam(s, l) == team) return l;
  }
  return -1;
}

bool playoffsstarted(const TMState* s) {
  return header(s) != nullptr && (header(s)->flags & db::kLeagueFlagPlayoffs) != 0;
}

// Season figures for the standings.
int32_t season(const TMState* s, int32_t team, int32_t n) {
  // Always reads the first half of the record, unlike TMField, so the standings do not change with
  // the view selected in s->season.
  if (s->data.stats == nullptr || team < 0 || team >= s->data.statcount) return 0;
  const uint8_t* b = s->data.stats + static_cast<size_t>(team) * TM_RECORDSIZE + n;
  // Two bytes, low byte first, taken as signed: FE FF gives -2.
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}
// Two points a win plus the field at 6: 40 wins and 5 there make 85.
int32_t points(const TMState* s, int32_t t) { return 2 * season(s, t, 2) + season(s, t, 6); }
int32_t goaldiff(const TMState* s, int32_t t) { return season(s, t, 8) - season(s, t, 10); }
int32_t gamesperteam(const TMState* s) {
  const db::LeagueHeader* h = header(s);
  if (h == nullptr || h->teams == 0) return 0;
  // Each game counts for two teams: 1066 games among 26 teams give 2132 / 26 = 82.
  return 2 * h->games / h->teams;
}
// Wins so far plus all games left: 82 - 70 played + 40 won = 52.
int32_t maxwins(const TMState* s, int32_t t) { return gamesperteam(s) - season(s, t, 0) + season(s, t, 2); }
int32_t maxpoints(const TMState* s, int32_t t) { return 2 * maxwins(s, t) + season(s, t, 6); }

// Whether team o can still finish ahead of team t.
bool canfinishahead(const TMState* s, int32_t o, int32_t t) {
  // Sets the best finish of o against what t has already, as if t lost all its remaining games.
  const int32_t mp = maxpoints(s, o), pt = points(s, t);
  if (mp != pt) return mp > pt;
  const int32_t mw = maxwins(s, o), wt = season(s, t, 2);
  if (mw != wt) return mw > wt;
  // Before the playoffs a full tie counts as a possible overtaking, as goal difference can still
  // change. Afterwards goal difference decides, then the lower id.
  if (!playoffsstarted(s)) return true;
  const int32_t gt = goaldiff(s, t), go = goaldiff(s, o);
  if (gt != go) return gt < go;
  return o < t;
}

int32_t spots(const TMState* s) { return s->data.mode == 3 ? 8 : 4; }

}  // namespace

int32_t TMField(const TMState* s, int32_t team, int32_t n) {
  // The other view's fields lie 28 bytes further on, so field 2 is read at 30. The bound check
  // leaves room for both bytes.
  const int32_t at = (s->season != 0 ? 0 : 28) + n;
  if (s->data.stats == nullptr || team < 0 || team >= s->data.statcount || at < 0 || at + 2 > TM_RECORDSIZE) return 0;
  const uint8_t* b = s->data.stats + static_cast<size_t>(team) * TM_RECORDSIZE + at;
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

int32_t TMRecordByte(const TMState* s, int32_t team, int32_t at) {
  if (s->data.stats == nullptr || team < 0 || team >= s->data.statcount || at < 0 || at >= TM_RECORDSIZE) return 0;
  return s->data.stats[static_cast<size_t>(team) * TM_RECORDSIZE + at];
}

void TMSelectRows(TMState* s) {
  const int32_t mode = s->data.mode;
  // Candidates: (team, league slot) pairs of the mode and view.
  std::pair<int32_t, int32_t> teams[32];
  int32_t n = 0;
  auto addslot = [&](int32_t slot) {
    const int32_t t = slotteam(s, slot);
    // Empty slots are skipped, and the limit keeps the candidates within the 32 pairs.
    if (t >= 0 && n < 32) teams[n++] = {t, slot};
  };
  if (mode <= 2) {
    for (int32_t t = 0; t < 26; ++t) teams[n++] = {t, t};
  } else {
    // At most one of the two counts becomes nonzero: teams come either from the league slots or
    // from the bracket positions. In mode 6, outside the season view and before the playoffs, both
    // stay 0 and the table is empty.
    int32_t bracket = 0;
    int32_t slots = 0;
    if (mode == 3) {
      (s->season != 0 ? slots : bracket) = s->season != 0 ? slotcount(s) : 16;
    } else if (mode == 4) {
      bracket = 16;
    } else if (mode == 5 || mode == 7) {
      (s->season != 0 ? slots : bracket) = 8;
    } else if (mode == 6) {
      if (s->season != 0) {
        slots = slotcount(s);
      } else if (playoffsstarted(s)) {
        bracket = 8;
      }
    }
    for (int32_t l = 0; l < std::min(slots, slotcount(s)); ++l) addslot(l);
    for (int32_t p = 0; p < bracket; ++p) addslot(bracketslot(s, p));
  }
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto [t, slot] = teams[i];
    bool pass = true;
    if (s->filter == 1 && mode <= 4) {
      // Mode 4 tells conferences apart by even and odd slot, the lower modes by the division
      // table.
      pass = mode == 4 ? (slot & 1) == s->conference : conferenceof(t) == (s->conference == 0 ? 8 : 4);
    } else if (s->filter == 1) {
      pass = (slot & 1) == s->group;
    } else if (s->filter == 2) {
      constexpr uint8_t kDivisions[4] = {0x10, 0x20, 0x40, 0x80};
      pass = (divisionbits(t) & 0xF0) == kDivisions[s->division & 3];
    }
    if (pass && count < TM_TEAMS) s->rows[count++] = static_cast<int16_t>(t);
  }
  s->st.order = s->rows;
  s->st.count = count;
}

// Negative puts a first. Falling back to the id leaves 0 for a team compared with itself, which
// gives std::sort the strict order it needs.
int32_t TMCompareStandings(const TMState* s, int32_t a, int32_t b) {
  int32_t pa = points(s, a), pb = points(s, b);
  if (s->data.mode == 3 && a >= 0 && a < TM_TEAMS && b >= 0 && b < TM_TEAMS) {
    const bool same = conferenceof(a) == conferenceof(b);
    // Lifts a marked team over an unmarked one of its conference: 80 points with 'y' count as 280
    // and beat 95. Two marked teams compare by their real points.
    if (same && s->marks[a] == 'y' && s->marks[b] != 'y') pa += 200;
    if (same && s->marks[b] == 'y' && s->marks[a] != 'y') pb += 200;
  }
  if (pa != pb) return pa > pb ? -1 : 1;
  // With equal points the team that has played fewer games ranks higher.
  const int32_t ga = season(s, a, 0), gb = season(s, b, 0);
  if (ga != gb) return ga < gb ? -1 : 1;
  const int32_t wa = season(s, a, 2), wb = season(s, b, 2);
  if (wa != wb) return wa > wb ? -1 : 1;
  const int32_t da = goaldiff(s, a), db_ = goaldiff(s, b);
  if (da != db_) return da > db_ ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);  // equal in all four: the lower id
}

// Gives 'y' when no division rival can pass the team, 'x' when a spot is certain, 'z' when the
// last spot is out of reach, a blank when still open and 0 for a team without a slot.
uint8_t TMStandingsMark(const TMState* s, int32_t team) {
  const int32_t slot = slotof(s, team);
  if (slot < 0) return 0;
  const int32_t* arr = s->conf[slot & 1];
  const int32_t count = s->confcount[slot & 1];
  const int32_t n = spots(s);
  if (s->data.mode == 3) {
    bool clinched = true;
    for (int32_t l = 0; l < slotcount(s) && clinched; ++l) {
      const int32_t o = slotteam(s, l);
      if (o < 0 || o == team || (divisionbits(o) & 0xF0) != (divisionbits(team) & 0xF0)) continue;
      if (canfinishahead(s, o, team)) clinched = false;
    }
    if (clinched) return 'y';
  }
  int32_t position = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (arr[i] == team) position = i;
  }
  if (position >= 0 && position < n) {
    int32_t ahead = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (arr[i] != team && canfinishahead(s, arr[i], team)) ++ahead;
    }
    // With 8 spots, 7 teams able to finish ahead still leave the eighth for this one; 8 such teams
    // do not.
    if (ahead < n) return 'x';
  }
  // Fewer teams than spots: the last spot is always within reach.
  if (n - 1 >= count) return ' ';
  // The team now in the last spot sets the target: its present points, then its present wins,
  // against this team's maximum.
  const int32_t last = arr[n - 1];
  const int32_t mp = maxpoints(s, team), lp = points(s, last);
  if (mp > lp || (mp == lp && maxwins(s, team) >= season(s, last, 2))) return ' ';
  return 'z';
}

void TMBuildStandings(TMState* s) {
  // Old marks have to go before the sort, or the comparison would still give last time's 'y' teams
  // their bonus.
  std::fill(std::begin(s->marks), std::end(s->marks), uint8_t{0});
  s->confcount[0] = s->confcount[1] = 0;
  for (int32_t l = 0; l < slotcount(s); ++l) {
    const int32_t t = slotteam(s, l);
    int32_t& c = s->confcount[l & 1];
    if (t >= 0 && c < TM_CONFERENCE) s->conf[l & 1][c++] = t;
  }
  for (int32_t k = 0; k < 2; ++k) {
    std::sort(s->conf[k], s->conf[k] + s->confcount[k],
              [s](int32_t a, int32_t b) { return TMCompareStandings(s, a, b) < 0; });
  }
  // Stored only after both lists are sorted, so conf keeps the order without the 'y' bonus, while
  // later calls of TMCompareStandings apply it.
  uint8_t marks[TM_TEAMS] = {};
  for (int32_t t = 0; t < TM_TEAMS; ++t) marks[t] = TMStandingsMark(s, t);
  std::copy(std::begin(marks), std::end(marks), s->marks);
}
