#include "league/leagueteams.h"

#include <cstring>

#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/strings.h"

namespace {

constexpr int kTextNoOwner = 50;

db::LeagueTeamEntry* entryOf(int slot) {
  db::LeagueHeader* h = LHLoaded();
  if (!h || slot < 0 || slot >= LHTeams(*h)) return nullptr;
  return &h->team[slot];
}

// Copies at most size - 1 characters and terminates; the rest is zeroed.
void copyField(char* dst, size_t size, const char* src) {
  std::memset(dst, 0, size);
  if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}

void setComputerOwner(db::LeagueTeamEntry& e) { copyField(e.owner, sizeof e.owner, STRGet(0, kTextNoOwner)); }

int humanTeams() {
  const db::LeagueHeader* h = LHLoaded();
  int n = 0;
  if (h)
    for (int s = 0; s < LHTeams(*h); ++s) n += LTHuman(h->team[s]);
  return n;
}

}  // namespace

int LCTSRowSlot(int half, int row) {
  const db::LeagueHeader* h = LHLoaded();
  if (!h || row < 0 || row >= LHTeams(*h) / 2 || row >= kLCTSRows) return -1;
  return (half & 1) + 2 * row;
}

int NLScheduleOpponent(int slot) {
  const db::LeagueHeader* h = LHLoaded();
  if (!h) return kNoSlot;
  for (const db::SchedGame& g : LHCurrentSchedule(*h)) {
    if (!SGReal(g) || !SGUnplayed(g)) continue;
    if (g.home == slot) return g.away;
    if (g.away == slot) return g.home;
  }
  return kNoSlot;
}

int LCTSOwnerEntered(int slot, const char* text) {
  db::LeagueTeamEntry* e = entryOf(slot);
  if (!e) return 0;
  if (!text || text[0] == '\0') {
    if (!LTHuman(*e)) setComputerOwner(*e);
    return 0;
  }
  if (LTPaired(*e)) {
    setComputerOwner(*e);
    return kTextTeamPaired;
  }
  // The text may be the field itself (a screen editing it in place): copy
  // it aside before the field is cleared.
  char owner[kLCTSOwnerChars + 1];
  copyField(owner, sizeof owner, text);
  copyField(e->owner, sizeof owner, owner);
  e->flags |= kLTHuman;
  return 0;
}

void LCTSPasswordEntered(int slot, const char* text) {
  db::LeagueTeamEntry* e = entryOf(slot);
  if (!e) return;
  char password[kLCTSPasswordChars + 1];
  copyField(password, sizeof password, text);
  copyField(e->password, sizeof password, password);
}

int LCTSReleaseAsked(int slot) {
  if (humanTeams() <= 1) return kTextLastHumanTeam;
  (void)slot;
  return kTextReleaseQuestion;
}

void LCTSRelease(int slot) {
  db::LeagueTeamEntry* e = entryOf(slot);
  if (!e) return;
  e->flags = 0;
  // A computer opponent paired with it for their game is free again. With
  // no next game there is no opponent to touch.
  const int opponent = NLScheduleOpponent(slot);
  if (db::LeagueTeamEntry* o = entryOf(opponent); o && !LTHuman(*o)) o->flags = 0;
  setComputerOwner(*e);
  SNNextGame(slot, 0);
}

int LCTSContinue() { return humanTeams() > 0 ? 0 : kTextNoHumanTeam; }
