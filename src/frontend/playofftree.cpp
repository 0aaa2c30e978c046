// The bracket answers and what the tree screens show of the bracket.
#include "frontend/playofftree.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "league/leaguerecords.h"
#include "shell/dbfile.h"

namespace {

constexpr int32_t kEntries = 32;
// Bounds the index into rawTeams; a slotTeam value at or above it names no team.
constexpr int32_t kTeams = 48;

// The slot at entry e, or -1 when the entry is outside the bracket or holds
// no slot of the league (a header read from a file is not trusted).
int32_t entryslot(const db::LeagueHeader& h, int32_t e) {
  if (e < 0 || e >= kEntries) return -1;
  const int32_t slot = h.bracket[e];
  return slot < kLeagueSlots ? slot : -1;
}

}  // namespace

int32_t PTWinsNeeded(const db::LeagueHeader& h) {
  const int32_t length = h.seriesLength < 1 ? 1 : h.seriesLength;
  // Integer division rounds down before the 1 is added: length 7 gives 3 + 1 = 4 wins, length 1
  // gives 1.
  return length / 2 + 1;
}

bool PTEntryDecided(const db::LeagueHeader& h, int32_t e) {
  if (e < 0 || e >= kEntries) return false;
  // Looks at this entry's own wins only, so callers ask about both entries of a pair to learn
  // whether their series is over.
  return h.seriesWins[e] >= PTWinsNeeded(h);
}

int32_t PTMedalGamesDecidedIn(const db::LeagueHeader& h) {
  int32_t bits = 0;
  if (PTEntryDecided(h, 12) || PTEntryDecided(h, 13)) bits |= 1;
  if (PTEntryDecided(h, 14) || PTEntryDecided(h, 15)) bits |= 2;
  return bits;
}

int32_t PTThirdRoundDecidedIn(const db::LeagueHeader& h) {
  const bool upper = PTEntryDecided(h, 24) || PTEntryDecided(h, 25);
  const bool lower = PTEntryDecided(h, 26) || PTEntryDecided(h, 27);
  return upper && lower ? 1 : 0;
}

int32_t PTLeagueOverIn(const db::LeagueHeader& h, int32_t mode) {
  if (mode == FEMODE_SEASON || mode == FEMODE_PLAYOFFS) return PTEntryDecided(h, 28) || PTEntryDecided(h, 29) ? 1 : 0;
  // 3 means both bits are set; a single decided medal game gives 1 or 2 and the league goes on.
  return PTMedalGamesDecidedIn(h) == 3 ? 1 : 0;
}

int32_t PTMedalGamesDecided() {
  const db::LeagueHeader* h = LHLoaded();
  return h != nullptr ? PTMedalGamesDecidedIn(*h) : 0;
}

int32_t PTThirdRoundDecided() {
  const db::LeagueHeader* h = LHLoaded();
  return h != nullptr ? PTThirdRoundDecidedIn(*h) : 0;
}

int32_t PTLeagueOver() {
  const db::LeagueHeader* h = LHLoaded();
  return h != nullptr ? PTLeagueOverIn(*h, FEMode()) : 0;
}

int32_t PTVisibleEntries(bool tournament, int32_t round) {
  if (tournament) {
    switch (round) {
      case 0: return 8;
      case 1: return 12;
      case 2: return 16;
      default: return 31;
    }
  }
  switch (round) {
    case 0: return 16;
    case 1: return 24;
    case 2: return 28;
    case 3: return 30;
    // Any other round, a negative one included, shows entries 0 to 30.
    default: return 31;
  }
}

int32_t PTSeed(int32_t n) {
  const int32_t g = n <= 16 ? 8 : (n <= 24 ? 4 : 2);
  const int32_t k = (n - 1) % g;
  // The remainder keeps the sign of n - 1, so n = 0 gives -1, which becomes 7 and seed 8. In
  // range, n = 17 gives 0 % 4 + 1 = 1 and n = 24 gives 23 % 4 + 1 = 4.
  return (k < 0 ? k + g : k) + 1;
}

std::string PTEntryName(const db::LeagueHeader& h, int32_t e) {
  const int32_t slot = entryslot(h, e);
  if (slot < 0 || g_dbCaches.rawTeams == nullptr) return {};
  const int32_t team = h.slotTeam[slot];
  if (team >= kTeams) return {};
  const char* name = g_dbCaches.rawTeams[team].textName;
  // strnlen stops at the field's size, so a name that fills textName without a terminator is not
  // read past its end.
  return std::string(name, strnlen(name, sizeof g_dbCaches.rawTeams[team].textName));
}

std::string PTEntryText(const db::LeagueHeader& h, int32_t e) {
  char text[64];
  // An entry outside the bracket counts as 0 wins and has an empty name, so its text is just the
  // spaces and the 0.
  const int32_t wins = e >= 0 && e < kEntries ? h.seriesWins[e] : 0;
  std::snprintf(text, sizeof text, "%s  %d ", PTEntryName(h, e).c_str(), static_cast<int>(wins));
  return text;
}

bool PTEntryHuman(const db::LeagueHeader& h, int32_t e) {
  const int32_t slot = entryslot(h, e);
  // The slot test must come first: entryslot's -1 would otherwise index h.team.
  return slot >= 0 && LTHuman(h.team[slot]);
}

int32_t PTInitialScrollPlayoffs(const db::LeagueHeader& h) {
  if (h.userSlot == kNoSlot) return 0;
  // Tested before the user's side, so a decided third round wins over it; -304 is half the limit,
  // the middle of the tree.
  if (PTThirdRoundDecidedIn(h) != 0) return -304;
  return (h.userSlot & 1) != 0 ? -PT_PLAYOFF_LIMIT : 0;
}

int32_t PTInitialScrollTournament(const db::LeagueHeader& h) {
  if (h.userSlot == kNoSlot) return 0;
  if (PTMedalGamesDecidedIn(h) != 0) return -247;
  for (int32_t e = 0; e < 8; ++e)
    if (h.bracket[e] == h.userSlot) return e < 4 ? 0 : -PT_TOURNAMENT_LIMIT;
  return 0;
}

int32_t PTEdgeScrollDelta(int32_t limit, int32_t o, int32_t x, int32_t y) {
  if (x > 610 && y >= 79 && y <= 435) {
    // The offset falls towards -limit, and scrolling stops within 2 of it. Past this test at least
    // 3 remain, so the slow step of 2 cannot overshoot.
    if (o <= 2 - limit) return 0;
    if (x < 633) return -2;
    const int32_t room = limit + o;  // how far the tree may still move left
    // The fast step is cut to the room left: with limit 608 and o = -605, room is 3 and the tree
    // lands exactly on -608.
    return room < 8 ? -room : -8;
  }
  if (x < 30 && y >= 70 && y < 420) {
    if (o >= -2) return 0;
    if (x > 7) return 2;
    // Mirrors the right edge: o = -5 returns 5 and ends at 0, while o = -20 returns the full 8.
    return o >= -8 ? -o : 8;
  }
  return 0;
}
