// The standings table's columns and row labels. Items are team ids; the
// figures are the season block of each team's statistics record.
#include <algorithm>

#include "frontend/teamstat.h"
#include "shell/strings.h"

namespace {

const TMState* state(void* data) { return static_cast<const TMState*>(data); }

// The league slot holding a team, -1 when none does.
int32_t slotof(const TMState* s, int32_t team) {
  const db::LeagueHeader* h = s->data.header;
  if (h == nullptr) return -1;
  const int32_t slots = std::min<int32_t>(h->teams, static_cast<int32_t>(sizeof h->slotTeam));
  for (int32_t l = 0; l < slots; ++l) {
    if (h->slotTeam[l] == team) return l;
  }
  return -1;
}

// "%d-%d-%d" of the byte triple (wins, losses, ties) at 'at' of the record.
void record(const TMState* s, int32_t team, int32_t at, char* out) {
  STFormat(out, STAT_CELLCHARS, "%d-%d-%d", TMRecordByte(s, team, at), TMRecordByte(s, team, at + 1),
           TMRecordByte(s, team, at + 2));
}

void lastten(void* data, int32_t team, char* out) { record(state(data), team, 224, out); }

// The record against the divisions of the team's own side: an odd slot
// plays in the divisions 0x40 (+478) and 0x80 (+482), an even slot in 0x10
// (+486) and 0x20 (+490).
void divisionrecord(void* data, int32_t team, char* out) {
  const TMState* s = state(data);
  const int32_t slot = slotof(s, team);
  const int32_t first = slot >= 0 && (slot & 1) != 0 ? 478 : 486;
  int32_t sum[3] = {};
  for (int32_t k = 0; k < 3; ++k) sum[k] = TMRecordByte(s, team, first + k) + TMRecordByte(s, team, first + 4 + k);
  STFormat(out, STAT_CELLCHARS, "%d-%d-%d", sum[0], sum[1], sum[2]);
}

void labeldisplay(void* data, int32_t team, char* out) {
  const TMState* s = state(data);
  const char* name = (s->data.rawteams != nullptr && team >= 0 && team < db::kRawTeams)
                         ? s->data.rawteams[team].name
                         : "";
  const int32_t mark = team >= 0 && team < TM_TEAMS && s->marks[team] != 0 ? s->marks[team] : ' ';
  STFormat(out, STAT_LABELCHARS, "%c  %2d %.*s", mark, STRowOf(&s->st, team) + 1,
           static_cast<int>(sizeof s->data.rawteams[0].name), name);
}

int32_t labelcompare(void* data, int32_t a, int32_t b) { return TMCompareStandings(state(data), a, b); }

constexpr int32_t kCaptions[TM_STANDINGSCOLUMNS] = {673, 674, 675, 676, 688, 677, 678, 891, 892};

struct Tables {
  StatDisplayFn display[TM_STANDINGSCOLUMNS];
};

Tables maketables() {
  Tables t{};
  constexpr int32_t kFrom[7] = {1, 2, 3, 4, 5, 7, 8};  // statistics columns shown
  for (int32_t i = 0; i < 7; ++i) t.display[i] = TMColumnDisplay(kFrom[i]);
  t.display[7] = lastten;
  t.display[8] = divisionrecord;
  return t;
}

const Tables& tables() {
  static const Tables t = maketables();
  return t;
}

}  // namespace

void TMSelectStandingsTables(TMState* s) {
  s->st.tables.n = s->data.mode == 3 ? TM_STANDINGSCOLUMNS : TM_STANDINGSCOLUMNS - 1;
  s->st.tables.display = tables().display;
  s->st.tables.compare = nullptr;
  s->st.tables.caption = kCaptions;
  s->st.tables.summary = nullptr;
  s->st.labelcaption = 96;
  s->st.labeldisplay = labeldisplay;
  s->st.labelcompare = labelcompare;
  s->st.data = s;
}
