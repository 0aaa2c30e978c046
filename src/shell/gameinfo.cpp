/*
 * Turns the current league or exhibition settings into the constructed game of one match, then
 * prepares the statistics that go with it. constructGame does the main work: it picks the two
 * teams, the rules, the controllers and the arena, and calls buildSide once per side to copy
 * names, dressed players and lines. Records come from the shared g_dbCaches when these are loaded
 * and from the database file otherwise. DB_loadConstructedGame runs on a finished block, because
 * it takes the teams, players and starting goalies from it. DB_validateConstructedGame stands
 * apart and checks a block without touching the database.
 */
#include "shell/gameinfo.h"

#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/walltime.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using namespace db;

namespace {

uint32_t defaultSeed() {
  // Timer ticks plus a draw of a free-running generator: any value will do,
  // the block carries the seed to every machine that plays the match.
  static uint32_t state = 0x2545F491u;
  // Unsigned arithmetic wraps by definition, so overflow is harmless here. The state changes on
  // each call, so two games built within the same timer tick still get different seeds.
  state = state * 1664525u + 1013904223u;
  return plat::clock_ms() * 120u / 1000u + state;
}

uint16_t defaultToday() {
  std::time_t now = static_cast<std::time_t>(plat::wall_time());
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so April 1997 arrives as 97 and 3 and is passed on
  // as 1997 and 4.
  return DB_makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Neither pointer may be null, since constructGame calls them unchecked; DB_setGameSources puts
// the default back when it is given null.
uint32_t (*g_seedSource)() = defaultSeed;
uint16_t (*g_todaySource)() = defaultToday;

constexpr uint32_t kRulesLineChanges = (1u << 9) | (1u << 10);
// Bit 12 belongs to the home side and bit 13 to the away side. Both are cleared and rebuilt from
// the manual goalie settings for each game.
constexpr uint32_t kRulesManualGoalies = (1u << 12) | (1u << 13);
constexpr uint32_t kRulesInjuries = 1u << 11;
// The test is "less than", so day 35711 still gets arena 28 and day 35712 does not.
constexpr uint16_t kArena28LastDay = 35712;  // 10 October 1997
constexpr int kArenaStringsTeam = 37;

// Looks only at the n bytes of the field, so a field without a terminator is detected without
// reading into its neighbour.
bool terminated(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

// Series situation of a team in a playoff game (bits 14-17 of the strategy).
uint32_t seriesSituation(const LeagueHeader& h, int mode, uint8_t homeSlot, uint8_t awaySlot,
                         int side) {
  // Outside the playoffs the bracket is not consulted and the situation is 0.
  if (!(h.flags & kLeagueFlagPlayoffs)) return 0;
  const uint8_t slot = side == 0 ? homeSlot : awaySlot;
  auto between = [&](int a, int b) {
    const uint8_t pa = h.bracket[a];
    const uint8_t pb = h.bracket[b];
    // The pair matches whichever of the two is at home. Two bracket places holding the same slot
    // never count as a pairing.
    return pa != pb && ((homeSlot == pa && awaySlot == pb) || (homeSlot == pb && awaySlot == pa));
  };
  auto deciding = [&](int a, int b) {
    if (!between(a, b)) return false;
    const uint8_t wins = slot == h.bracket[a] ? h.seriesWins[a] : h.seriesWins[b];
    // True when this side is one win short of taking the series: with a length of 7 it needs 4
    // wins, and 7 / 2 gives 3. The result is per side, so at 3-1 only the leading team gets the
    // code.
    return wins == h.seriesLength / 2;
  };
  if (mode == 3 || mode == 4) {
    if (h.round == 2) {
      if (deciding(24, 25)) return 3;
      if (deciding(26, 27)) return 4;
    } else if (h.round == 3) {
      if (deciding(28, 29)) return 2;
    }
  } else if (mode == 6 && h.round == 2) {
    // Here the pairing alone decides, so both sides get the same code whatever the wins are.
    if (between(12, 13)) return 5;
    if (between(14, 15)) return 6;
  }
  return 0;
}

// Like the readers below, copies the record into the caller's storage from the loaded table if
// there is one, else from the file, so buildSide works the same either way.
bool readTeamRecord(int team, TeamRecord* out) {
  if (g_dbCaches.teams) {
    *out = g_dbCaches.teams[team];
    return true;
  }
  return DB_readRecord(kChunkTeamRecords, static_cast<uint32_t>(team), out) != nullptr;
}

bool readRawTeam(int team, RawTeam* out) {
  if (g_dbCaches.rawTeams && team < kRawTeams) {
    *out = g_dbCaches.rawTeams[team];
    return true;
  }
  return DB_readRecord(kChunkRawTeams, static_cast<uint32_t>(team), out) != nullptr;
}

// The loaded league's raw players when they hold this player (a simulated
// season builds thousands of games; one file read per dressed player would
// dominate it), else the record from the file.
bool readRawPlayer(uint32_t player, RawPlayer* out) {
  const RawPlayer* cached = DB_cachedRawPlayers();
  // The entry must also name this player in its own word0; one that names another number falls
  // through to the file read.
  if (cached && player < static_cast<uint32_t>(kPlayerNumbers) &&
      rawPlayerNumber(cached[player].word0) == player) {
    *out = cached[player];
    return true;
  }
  return DB_readRecord(kChunkRawPlayers, player, out) != nullptr;
}

bool readAIRec(uint32_t player, AIRec* out) {
  if (g_dbCaches.aiRecs) {
    *out = g_dbCaches.aiRecs[player];
    return true;
  }
  return DB_readRecord(kChunkAIRecs, player, out) != nullptr;
}

// Bounded upper-cased copy into a fixed field.
void upperField(char* dst, size_t size, const char* src, size_t srcSize) {
  // The source may fill its field without a terminator, so it goes through a zeroed buffer first.
  // At most size - 1 characters survive, 15 for a 16-byte field, which keeps the strcpy inside
  // upper_strcpy within bounds. Clearing dst also leaves no stale bytes after the text, which
  // matters because the block is stored and sent as raw bytes.
  char tmp[64] = {};
  const size_t n = strnlen(src, srcSize < sizeof(tmp) - 1 ? srcSize : sizeof(tmp) - 1);
  std::memcpy(tmp, src, n < size - 1 ? n : size - 1);
  std::memset(dst, 0, size);
  upper_strcpy(dst, tmp);
}

// True when an injury of the player starts on the given day.
bool injuryStarts(const InjuryChunk& inj, uint32_t player, uint16_t day) {
  if (player >= static_cast<uint32_t>(kPlayerNumbers)) return false;
  const uint8_t list = inj.listOf[player];
  // Index 0 means "none" at both levels: list 0 is a player without injuries, and entry 0 within a
  // list is an unused place.
  if (list == 0) return false;
  for (int k = 0; k < 3; ++k) {
    const uint8_t n = inj.lists[list][k];
    if (n != 0 && inj.injuries[n].kind != 0 && inj.injuries[n].startDay == day) return true;
  }
  return false;
}

// Fills one side's team block. False when a record cannot be read or names
// a player outside the database.
bool buildSide(ConstructedGame& g, int side, int team, bool arena28, bool injuriesOn,
               const InjuryChunk* injuries) {
  TeamBlock& b = g.side[side];
  RawTeam raw{};
  TeamRecord rec{};
  if (!readRawTeam(team, &raw) || !readTeamRecord(team, &rec)) return false;
  b.team = static_cast<uint8_t>(team);
  upperField(b.name, sizeof(b.name), raw.name, sizeof(raw.name));
  upperField(b.code, sizeof(b.code), raw.code, sizeof(raw.code));
  upperField(b.textName, sizeof(b.textName), raw.textName, sizeof(raw.textName));
  if (side == 0 && arena28) {
    RawTeam venue{};
    if (!readRawTeam(kArenaStringsTeam, &venue)) return false;
    upperField(b.arena, sizeof(b.arena), venue.arena, sizeof(venue.arena));
    upperField(b.location, sizeof(b.location), venue.location, sizeof(venue.location));
  } else {
    upperField(b.arena, sizeof(b.arena), raw.arena, sizeof(raw.arena));
    upperField(b.location, sizeof(b.location), raw.location, sizeof(raw.location));
  }
  // Bits 8-21 of the team record become bits 0-13. Bits 14-17 are left for constructGame, which
  // adds the series situation afterwards.
  b.strategy = (b.strategy & ~0x3FFFu) | ((rec.word0 >> 8) & 0x3FFFu);

  uint8_t dressedIndex[kRosterSlots];
  // Slots that are never dressed keep kLineEmpty, which is what the line table below relies on.
  std::memset(dressedIndex, kLineEmpty, sizeof(dressedIndex));
  int dressed = 0;
  // Dressed indices are handed out in roster order without gaps. If only slots 0, 2 and 3 are
  // dressable they become 0, 1 and 2, so a line entry of 3 turns into 2 and an entry of 1 into
  // empty. Dressable players beyond kDressed are left out.
  for (int slot = 0; slot < kRosterSlots && dressed < kDressed; ++slot) {
    const uint32_t w = rec.roster[slot];
    if (!rosterDressable(w)) continue;
    const uint32_t pn = rosterPlayer(w);
    // Must come before the reads, because readAIRec indexes its cached table directly with this
    // number.
    if (pn >= static_cast<uint32_t>(kPlayerNumbers)) return false;
    DressedPlayer& p = b.player[dressed];
    RawPlayer rp{};
    AIRec ai{};
    if (!readRawPlayer(pn, &rp) || !readAIRec(pn, &ai)) return false;
    p.word0 = rp.word0;
    p.word1 = rp.word1;
    upperField(p.firstName, sizeof(p.firstName), rp.firstName, sizeof(rp.firstName));
    upperField(p.lastName, sizeof(p.lastName), rp.lastName, sizeof(rp.lastName));
    p.number = static_cast<uint8_t>(rosterNumber(w));
    p.ai = ai;
    dressedIndex[slot] = static_cast<uint8_t>(dressed);

    if (injuriesOn && injuries && injuryStarts(*injuries, pn, g.day)) {
      int healthy = 0;
      for (int s = 0; s < kRosterSlots; ++s) {
        const uint32_t v = rec.roster[s];
        if (rosterUsed(v) && rosterPosition(v) != kPosGoalie && !(rosterStatus(v) & 2)) ++healthy;
      }
      for (int j = 0; j < dressed; ++j)
        if (b.player[j].injury == 0) --healthy;
      if (healthy > 18) p.injury = kInjuryScheduled;
    }
    ++dressed;
  }
  // Line table: roster slots become dressed indices; slots not dressed, and
  // anything that is no roster slot, become empty.
  for (int i = 0; i < kLineEntries; ++i) {
    const uint8_t v = rec.lines[i];
    b.lines[i] = v < kRosterSlots ? dressedIndex[v] : kLineEmpty;
  }
  return true;
}

// A controller with a nonzero user gets owner 1, the same value constructGame gives localMachine;
// one without a user gets 0.
void copyControllers(ConstructedGame& g, const int16_t users[2][6], const uint8_t devices[2][6]) {
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 6; ++i) {
      g.users[s][i] = users[s][i];
      g.devices[s][i] = devices[s][i];
      g.owner[s][i] = users[s][i] != 0 ? 1 : 0;
    }
}

GameInfo* constructGame(GameInfo* block, const SchedGame* override) {
  if (!DB_initialised()) return nullptr;
  // Only a block allocated here is freed on failure. A block supplied by the caller stays the
  // caller's, but its game part has by then been cleared and perhaps partly filled.
  const bool allocated = block == nullptr;
  if (allocated) block = static_cast<GameInfo*>(DB_allocBlock("game data", sizeof(GameInfo)));
  if (!block) return nullptr;
  auto fail = [&]() -> GameInfo* {
    if (allocated) DB_freeBlock(reinterpret_cast<void**>(&block));
    return nullptr;
  };

  ConstructedGame& g = block->game;
  // Clears the constructed game only; the statistics behind it keep what they held until
  // DB_startGameStats or DB_loadConstructedGame runs.
  std::memset(&g, 0, sizeof(g));
  g.version = kGameVersion;
  g.seed = g_seedSource();
  g.localMachine = 1;
  const int mode = DB_currentMode();
  g.mode = static_cast<uint8_t>(mode);
  const bool league = mode >= 3 && mode <= 7;

  ExhibSettings localExhib{};
  ExhibSettings* exhib = g_dbCaches.exhib;
  if (!exhib) {
    if (DB_readExhibSettings(&localExhib) != DB_OK) return fail();
    exhib = &localExhib;
  }
  const int16_t(&exUsers)[2][6] = exhib->users;
  const uint8_t(&exDevices)[2][6] = exhib->devices;

  LeagueHeader localHeader{};
  LeagueHeader* hdr = nullptr;
  SchedGame savedGame{};
  int home = 0;
  int away = 0;
  bool allStar = false;
  if (league) {
    hdr = g_dbCaches.header;
    if (!hdr) {
      uint32_t size = 0;
      if (!DB_readChunkInto(kChunkLeagueHeader, &size, nullptr, &localHeader, sizeof(localHeader)) ||
          size != sizeof(localHeader))
        return fail();
      hdr = &localHeader;
    }
    // The header may be the shared cached one, so its current game is saved before an override
    // replaces it. From here on each exit has to call restore first.
    savedGame = hdr->currentGame;
    if (override) {
      hdr->currentGame.home = override->home;
      hdr->currentGame.away = override->away;
      hdr->currentGame.day = override->day;
      hdr->currentGame.kind = override->kind;
    }
  }
  auto restore = [&]() {
    if (hdr) hdr->currentGame = savedGame;
  };

  if (league) {
    const SchedGame& cur = hdr->currentGame;
    // Playoff round 3 gives 5, the highest kind DB_validateConstructedGame accepts.
    g.gameKind = (hdr->flags & kLeagueFlagPlayoffs) ? static_cast<uint8_t>(2 + hdr->round) : 1;
    if (cur.home == kAllStarHomeSlot) {
      allStar = true;
      home = 27;
      away = 26;
    } else {
      // Slots are checked before they index slotTeam and the team entries. The all-star slot is
      // handled above because it is no index at all and stands for the fixed teams 27 and 26.
      if (cur.home >= 26 || cur.away >= 26) {
        restore();
        return fail();
      }
      home = hdr->slotTeam[cur.home];
      away = hdr->slotTeam[cur.away];
    }
    g.day = cur.day;
    g.schedKind = cur.kind;
    int number = 0;
    const char* name = DB_currentLeagueName(&number);
    g.leagueFile = static_cast<uint16_t>(number);
    // Copies at most one character less than the field; the cleared block supplies the terminator.
    std::strncpy(g.leagueName, name, sizeof(g.leagueName) - 1);
    g.leagueIdentity = hdr->seed;

    uint32_t rules = hdr->rules & ~kRulesManualGoalies;
    if (allStar) {
      rules &= ~kRulesLineChanges;
      // The exhibition settings hold the two flags in bits 14 and 15, home first; they move to
      // rule bits 12 and 13.
      if (exhib->manualGoalie & 0x4000) rules |= 1u << 12;
      if (exhib->manualGoalie & 0x8000) rules |= 1u << 13;
      copyControllers(g, exUsers, exDevices);
    } else {
      const LeagueTeamEntry& he = hdr->team[cur.home];
      const LeagueTeamEntry& ae = hdr->team[cur.away];
      if (he.manualGoalie != 0) rules |= 1u << 12;
      if (ae.manualGoalie != 0) rules |= 1u << 13;
      const int16_t users[2][6] = {{he.users[0], he.users[1], he.users[2], he.users[3], he.users[4],
                                    he.users[5]},
                                   {ae.users[0], ae.users[1], ae.users[2], ae.users[3], ae.users[4],
                                    ae.users[5]}};
      uint8_t devices[2][6];
      std::memcpy(devices[0], he.devices, 6);
      std::memcpy(devices[1], ae.devices, 6);
      copyControllers(g, users, devices);
    }
    // restore puts back only currentGame, so a cached header keeps these rebuilt rules after the
    // call.
    hdr->rules = rules;
    g.rules = rules;
  } else {
    home = exhib->homeTeam;
    away = exhib->awayTeam;
    g.day = g_todaySource();
    uint32_t rules = exhib->rules & ~kRulesManualGoalies;
    if (mode == 1 || mode == 2) rules &= ~kRulesLineChanges;
    if (exhib->manualGoalie & 0x4000) rules |= 1u << 12;
    if (exhib->manualGoalie & 0x8000) rules |= 1u << 13;
    exhib->rules = rules;
    g.rules = rules;
    copyControllers(g, exUsers, exDevices);
  }

  if (mode == 0) {
    g.netRole = exhib->netRole;
    if (exhib->netRole != 0) {
      // The network role is used once: it is cleared as soon as it has been taken over. The file
      // is written only when the settings came from it; otherwise the cached copy carries the
      // change.
      exhib->netRole = 0;
      if (exhib == &localExhib) DB_writeExhibSettings(localExhib);
    }
  }
  // Has to precede the narrowing to a byte and the record reads that use these numbers as indices.
  if (home >= kRawTeams || away >= kRawTeams) {
    restore();
    return fail();
  }
  g.homeTeam = static_cast<uint8_t>(home);
  g.awayTeam = static_cast<uint8_t>(away);

  // Arena.
  bool arena28 = false;
  // Later tests override earlier ones. In mode 3 a meeting of teams 0 and 24 before the cut-off
  // day moves from the home team's arena to 28, and arena28 makes buildSide take the matching
  // strings from team 37.
  if (home < 26) g.arena = static_cast<uint8_t>(home);
  if (mode == 3 && (home == 0 || away == 0) && (home == 24 || away == 24) &&
      g.day < kArena28LastDay) {
    g.arena = 28;
    arena28 = true;
  }
  if (home == 26 || home == 27) g.arena = 26;
  if (home > 27) g.arena = (mode == 5 || mode == 7) ? 27 : 28;

  // Injuries scheduled for this day, in league games with injuries on.
  InjuryChunk localInjuries{};
  const InjuryChunk* injuries = nullptr;
  const bool injuriesOn = league && (g.rules & kRulesInjuries);
  if (injuriesOn) {
    injuries = g_dbCaches.injuries;
    // An unreadable injury chunk does not fail the game: injuries stays null and buildSide
    // schedules none.
    if (!injuries && DB_readChunkInto(kChunkInjuries, nullptr, nullptr, &localInjuries,
                                      sizeof(localInjuries)))
      injuries = &localInjuries;
  }

  const int teams[2] = {home, away};
  // g.day and g.rules must be final by now, since buildSide compares injury start days with g.day
  // and injuriesOn came from the rules.
  for (int s = 0; s < 2; ++s) {
    if (!buildSide(g, s, teams[s], arena28, injuriesOn, injuries)) {
      restore();
      return fail();
    }
    // Reads the slots from currentGame, so it must run before restore. buildSide left these bits
    // zero, so OR is enough: situation 2 adds 0x8000.
    if (league && !allStar && (mode == 3 || mode == 4 || mode == 6))
      g.side[s].strategy |= seriesSituation(*hdr, mode, hdr->currentGame.home,
                                            hdr->currentGame.away, s) << 14;
  }
  restore();
  return block;
}

}  // namespace

void DB_setGameSources(uint32_t (*seed)(), uint16_t (*today)()) {
  g_seedSource = seed ? seed : defaultSeed;
  g_todaySource = today ? today : defaultToday;
}

GameInfo* DB_constructGame(GameInfo* block) { return constructGame(block, nullptr); }

GameInfo* DB_constructGameFor(GameInfo* block, const SchedGame& game) {
  return constructGame(block, &game);
}

void DB_startGameStats(GameInfo* block) {
  if (!block) return;
  std::memset(&block->stats, 0, sizeof(block->stats));
  for (int s = 0; s < 2; ++s) {
    // An empty entry is 255 and fails the range test, so that side starts without a goalie of
    // record.
    const uint8_t starter = block->game.side[s].lines[kStartingGoalieEntry];
    if (starter < kDressed) {
      PlayerGameStats& e = playerGameStats(*block, s, starter);
      e.goalie.ofrecord = 1;
      e.goalie.played = 1;
    }
  }
}

GameInfo* DB_loadConstructedGame(GameInfo* block) {
  if (!block) return nullptr;
  DB_startGameStats(block);
  for (int s = 0; s < 2; ++s) {
    const TeamBlock& b = block->game.side[s];
    // Each record is cleared before its read, so figures from an earlier match do not linger in a
    // reused block. A failed read does not stop the load.
    std::memset(&block->teamStats[s], 0, sizeof(TeamStats));
    DB_readRecord(kChunkTeamStats, b.team, &block->teamStats[s]);
    for (int i = 0; i < kDressed; ++i) {
      std::memset(&block->career[s][i], 0, sizeof(CareerStats));
      std::memset(&block->season[s][i], 0, sizeof(SeasonStats));
      const DressedPlayer& p = b.player[i];
      // An unfilled place is all zero and would otherwise fetch the records of player number 0.
      if (rawPosition(p.word1) == kPosEmpty) continue;
      const uint32_t pn = rawPlayerNumber(p.word0);
      DB_readRecord(kChunkCareerStats, pn, &block->career[s][i]);
      DB_readRecord(kChunkSeasonStats, pn, &block->season[s][i]);
    }
  }
  return block;
}

int DB_translateSlots(const uint8_t* lines, uint8_t* target, uint8_t slot, uint8_t dressed) {
  if (!lines || !target) return 2;
  // Matches against lines but writes to target, so with two separate tables a translated value is
  // not translated again: after slot 5 becomes 2, a later call for slot 2 leaves that entry alone.
  // Entries that do not match stay as they were in target.
  for (int i = 0; i < kLineEntries; ++i)
    if (lines[i] == slot) target[i] = dressed;
  return 0;
}

void upper_strcpy(char* target, const char* source) {
  if (!target || !source) return;
  std::strcpy(target, source);
  // The explicit range keeps the result independent of the locale; bytes outside a-z pass
  // unchanged.
  for (char* p = target; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

int DB_validateConstructedGame(const ConstructedGame& g, bool fromPeer) {
  // Checked first, because the other fields only have their meaning in this version of the layout.
  if (g.version != kGameVersion) return 2;
  if (!terminated(g.leagueName, sizeof(g.leagueName))) return 2;
  if (g.mode > 7 || g.gameKind > 5 || g.netRole > 4 || g.arena > 28) return 2;
  if (g.homeTeam >= kRawTeams || g.awayTeam >= kRawTeams) return 2;
  if (g.leagueFile >= kDBSlots) return 2;
  // A peer may ask for a built game, a resumed league game or a network set-up;
  // playing a highlight is a local decision.
  if (fromPeer ? !(g.source == 0 || g.source == 1 || g.source == 3)
               : (g.source < 0 || g.source > 3))
    return 2;
  const uint8_t teams[2] = {g.homeTeam, g.awayTeam};
  for (int s = 0; s < 2; ++s) {
    const TeamBlock& b = g.side[s];
    // The team number is held twice, in the game and in the side block, and the two must agree.
    if (b.team != teams[s]) return 2;
    if (!terminated(b.name, sizeof(b.name)) || !terminated(b.code, sizeof(b.code)) ||
        !terminated(b.textName, sizeof(b.textName)) || !terminated(b.arena, sizeof(b.arena)) ||
        !terminated(b.location, sizeof(b.location)))
      return 2;
    // Only bits 0-17 are defined: 14 strategy bits and 4 for the series situation.
    if ((b.strategy >> 18) != 0) return 2;
    for (int i = 0; i < kLineEntries; ++i)
      if (b.lines[i] != kLineEmpty && b.lines[i] >= kDressed) return 2;
    for (int i = 0; i < kDressed; ++i) {
      const DressedPlayer& p = b.player[i];
      if (!terminated(p.firstName, sizeof(p.firstName)) ||
          !terminated(p.lastName, sizeof(p.lastName)))
        return 2;
      if (rawPosition(p.word1) > kPosGoalie || p.number > 99) return 2;
      // The player number later selects database records, so it must be in range; empty places are
      // exempt because DB_loadConstructedGame skips them.
      if (rawPosition(p.word1) != kPosEmpty &&
          rawPlayerNumber(p.word0) >= static_cast<uint32_t>(kPlayerNumbers))
        return 2;
    }
    for (int i = 0; i < 6; ++i) {
      if (g.users[s][i] < 0 || g.devices[s][i] > 5) return 2;
      if (g.owner[s][i] < 0 || g.owner[s][i] > 16) return 2;
    }
  }
  return 0;
}
