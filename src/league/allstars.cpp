/*
 * Ranks the players of all clubs by their season statistics and writes the leaders of each side
 * into the two all-star team records in the league cache. ASBuildTeams drives it: each used roster
 * word becomes an ASEntry with three sort keys and a name key, the entries are sorted per side,
 * and the winners are packed back into roster words. Skaters share one list with the defencemen
 * sorted to its end, so ASFirstDefender works only after the sort. The lines are rebuilt last,
 * from the finished roster.
 */
#include "league/allstars.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using db::SeasonStats;
using db::TeamRecord;

namespace {

constexpr int kFirstAllStarTeam = 26;
constexpr int kForwardSlots = 12;   // roster slots 0-11
constexpr int kDefenceSlot = 12;    // roster slots 12-17
constexpr int kDefenceCount = 6;
constexpr int kGoalieSlot = 25;     // roster slots 25 and 26
constexpr uint32_t kClassMask = 7u << 13;
// Bits of the old slot word that survive a new player; bits 16-19 are in no mask and end up 0.
constexpr uint32_t kKeptBits = (1u << 20) | 0xF0000000u;  // bit 20 and bits 28-31

int cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// The comparators take untyped pointers, so the entry is copied out rather than read in place,
// whatever its alignment.
ASEntry readEntry(const void* p) {
  ASEntry e;
  std::memcpy(&e, p, sizeof e);
  return e;
}

// The player's season record, or zeros when the chunk has none for him.
SeasonStats statsOf(const void* chunk, uint32_t count, uint32_t player) {
  // A player number beyond the chunk keeps these zeros and so ranks as a man without games.
  SeasonStats s{};
  if (chunk && player < count)
    std::memcpy(&s, static_cast<const uint8_t*>(chunk) + player * sizeof(SeasonStats), sizeof s);
  return s;
}

ASEntry entryFor(uint32_t word, const SeasonStats& s, const db::RawPlayer* players) {
  ASEntry e{};
  const uint32_t player = db::rosterPlayer(word);
  e.player = static_cast<uint16_t>(player);
  e.posClass = static_cast<uint8_t>(db::rosterPosition(word));
  e.number = static_cast<uint8_t>(db::rosterNumber(word));
  e.nameKey = players && player < static_cast<uint32_t>(db::kPlayerNumbers)
                  ? ASNameKey(players[player].lastName)
                  : 0;
  if (e.posClass == db::kPosGoalie) {
    const db::GoalieStatBlock& g = s.goalie.season;
    // Goalies sort by the lower figure first, so 32767 puts one without a game behind the others
    // instead of at the top with 0.
    e.key1 = g.games == 0 ? int16_t{32767} : g.gaa100;
    e.key2 = g.shotsAgainst == 0 ? int16_t{0}
                                 : static_cast<int16_t>((g.shotsAgainst - g.goalsAgainst) / g.shotsAgainst);
    e.key3 = g.games;
  } else {
    const db::SkaterStatBlock& k = s.skater.season;
    e.key1 = k.points;
    e.key2 = k.goals;
    e.key3 = k.plusMinus;
  }
  return e;
}

uint32_t allStarWord(uint32_t old, const ASEntry& e) {
  return (old & kKeptBits) | (e.player & 0x1FFFu) | ((e.posClass & 7u) << 13) |
         ((static_cast<uint32_t>(e.number) & 0x7Fu) << 21);
}

bool skaterBefore(const ASEntry& a, const ASEntry& b) { return ASCompareSkaters(&a, &b) < 0; }
bool goalieBefore(const ASEntry& a, const ASEntry& b) { return ASCompareGoalies(&a, &b) < 0; }

}  // namespace

int ASCompareSkaters(const void* pa, const void* pb) {
  const ASEntry a = readEntry(pa), b = readEntry(pb);
  const bool da = a.posClass == db::kPosDefence, dbb = b.posClass == db::kPosDefence;
  if (da != dbb) return da ? 1 : -1;
  // The arguments are swapped so that the larger key goes first: 80 points against 60 gives -1.
  if (int c = cmp(b.key1, a.key1)) return c;
  if (int c = cmp(b.key2, a.key2)) return c;
  if (int c = cmp(b.key3, a.key3)) return c;
  return cmp(a.nameKey, b.nameKey);
}

int ASCompareGoalies(const void* pa, const void* pb) {
  const ASEntry a = readEntry(pa), b = readEntry(pb);
  const bool ga = a.posClass == db::kPosGoalie, gb = b.posClass == db::kPosGoalie;
  if (ga != gb) return ga ? -1 : 1;
  if (int c = cmp(a.key1, b.key1)) return c;
  if (int c = cmp(b.key2, a.key2)) return c;
  if (int c = cmp(b.key3, a.key3)) return c;
  return cmp(a.nameKey, b.nameKey);
}

int ASFirstDefender(std::span<const ASEntry> skaters) {
  for (size_t i = 0; i < skaters.size(); ++i)
    if (skaters[i].posClass == db::kPosDefence) return static_cast<int>(i);
  return static_cast<int>(skaters.size());
}

// "Fox" gives 5, 14 and 23, so the key is 5 x 1024 + 14 x 32 + 23 = 5591. Once the terminator is
// met no further byte is read; a null name gives 0.
uint16_t ASNameKey(const char* lastName) {
  uint32_t key = 0;
  bool ended = lastName == nullptr;
  for (int i = 0; i < 3; ++i) {
    uint32_t letter = 0;
    if (!ended && lastName[i] != '\0')
      letter = (static_cast<uint32_t>(static_cast<uint8_t>(lastName[i]) & ~0x20u) - 'A') & 0x1Fu;
    else
      ended = true;
    key = (key << 5) | letter;
  }
  return static_cast<uint16_t>(key);
}

int ASSideOfTeam(int team) {
  if (team < 0 || team >= static_cast<int>(TeamDivisionTable.size())) return -1;
  return (TeamDivisionTable[static_cast<size_t>(team)] & 0x0C) == 8 ? 1 : 0;
}

void ASBuildTeams() {
  db::LeagueHeader* h = LHLoaded();
  TeamRecord* teams = g_dbCaches.teams;
  if (!h || !teams) return;
  const db::RawPlayer* players = DB_cachedRawPlayers();
  uint32_t size = 0, count = 0;
  void* stats = DB_readChunk(db::kChunkSeasonStats, &size, &count);
  // The count is also held to what the block's size can contain, since statsOf relies on it as its
  // bound.
  count = std::min<uint32_t>(count, size / sizeof(SeasonStats));

  std::vector<ASEntry> skaters[2], goalies[2];
  // Staying within the division table means ASSideOfTeam cannot return -1, which would be used as
  // an array index below.
  const int clubs = std::min(LHTeams(*h), static_cast<int>(TeamDivisionTable.size()));
  for (int t = 0; t < clubs; ++t) {
    const int side = ASSideOfTeam(t);
    for (uint32_t word : teams[t].roster) {
      const uint32_t cls = db::rosterPosition(word);
      // Class 0 is an unused roster slot.
      if (cls == 0 || cls > db::kPosGoalie) continue;
      const ASEntry e = entryFor(word, statsOf(stats, count, db::rosterPlayer(word)), players);
      (cls == db::kPosGoalie ? goalies : skaters)[side].push_back(e);
    }
  }
  // The entries hold copies of the keys, so the chunk can go before the sort.
  DB_freeBlock(&stats);

  for (int s = 0; s < 2; ++s) {
    // Players equal in every key keep their club and roster order.
    std::stable_sort(skaters[s].begin(), skaters[s].end(), skaterBefore);
    std::stable_sort(goalies[s].begin(), goalies[s].end(), goalieBefore);
    TeamRecord& team = teams[kFirstAllStarTeam + s];
    // Every slot is emptied first, so places the lists cannot fill stay at class 0 instead of
    // keeping last time's player.
    for (uint32_t& w : team.roster) w &= ~kClassMask;
    const std::vector<ASEntry>& sk = skaters[s];
    for (int i = 0; i < kForwardSlots && i < static_cast<int>(sk.size()); ++i)
      team.roster[i] = allStarWord(team.roster[i], sk[static_cast<size_t>(i)]);
    // With no defenceman this is the list's size, and the loop below does nothing.
    const int firstD = ASFirstDefender(sk);
    for (int i = 0; i < kDefenceCount && firstD + i < static_cast<int>(sk.size()); ++i)
      team.roster[kDefenceSlot + i] =
          allStarWord(team.roster[kDefenceSlot + i], sk[static_cast<size_t>(firstD + i)]);
    for (int i = 0; i < 2 && i < static_cast<int>(goalies[s].size()); ++i)
      team.roster[kGoalieSlot + i] =
          allStarWord(team.roster[kGoalieSlot + i], goalies[s][static_cast<size_t>(i)]);
    LINEUPClear(&team);
    LINEUPAuto(&team);
  }
}
