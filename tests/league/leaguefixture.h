// League files for the season tests, made through the database layer from
// the generated data set: a season of the 26 clubs on the master schedule,
// a playoffs-only league of 16 clubs, group leagues of 8, 12 or 16 teams
// and a tournament of 8 national teams.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/league_testdb.h"

namespace leaguetest {

inline db::LeagueHeader baseHeader(int type, int teams, int seriesLength) {
  db::LeagueHeader h{};
  h.rules = 0x20003;  // penalty frequency 3, 20-minute periods
  h.seed = 4242;
  h.flags = static_cast<uint8_t>(type | kLHCreated | kLHTrades | kLHHeldHere);
  h.seriesLength = static_cast<int16_t>(seriesLength);
  h.teams = static_cast<uint8_t>(teams);
  h.userSlot = kNoSlot;
  h.allStarHomeGoals = 100;
  h.allStarAwayGoals = 100;
  std::memset(h.bracket, 255, sizeof h.bracket);
  return h;
}

// An unplayed season game between two slots.
inline db::SchedGame meeting(int home, int away, uint16_t day) {
  db::SchedGame g{};
  g.home = static_cast<uint8_t>(home);
  g.away = static_cast<uint8_t>(away);
  g.homeGoals = g.awayGoals = -1;
  g.day = day;
  return g;
}

// Group games: every pair of a group (same slot parity) meets twice.
inline std::vector<db::SchedGame> groupSchedule(int teams, uint16_t firstDay, uint16_t kind) {
  std::vector<db::SchedGame> out;
  for (int leg = 0; leg < 2; ++leg)
    for (int a = 0; a < teams; ++a)
      for (int b = a + 2; b < teams; b += 2) {
        db::SchedGame g{};
        g.home = static_cast<uint8_t>(leg ? b : a);
        g.away = static_cast<uint8_t>(leg ? a : b);
        g.homeGoals = g.awayGoals = -1;
        g.day = static_cast<uint16_t>(firstDay + out.size() / 4);
        g.kind = kind;
        out.push_back(g);
      }
  return out;
}

class LeagueFiles {
 public:
  LeagueFiles() {
    ok_ = dbtest::writeGeneratedLeague(dir) && DB_init() == DB_OK;
    LINEUPInstallLeagueOps();
  }
  ~LeagueFiles() {
    SNReset();
    DB_freeLeague();
  }

  // Creates the league from the exhibition data and loads it; 'season'
  // replaces the season schedule (the master schedule when empty and the
  // league is a season).
  bool create(db::LeagueHeader header, std::vector<db::SchedGame> season = {}) {
    if (!ok_) return false;
    if (DB_setCurrentFile(nullptr, 1) != DB_OK) return false;
    DB_freeLeague();
    if (DB_loadLeague() != DB_OK) return false;
    if (season.empty() && (header.flags & kLHTypeMask) == kLeagueSeason) {
      uint32_t size = 0, count = 0;
      void* master = DB_readChunk(db::kChunkSeasonSchedule, &size, &count);
      if (!master) return false;
      season.resize(count);
      std::memcpy(season.data(), master, count * sizeof(db::SchedGame));
      DB_freeBlock(&master);
    }
    if ((header.flags & kLHTypeMask) != kLeaguePlayoffsOnly)
      header.games = static_cast<int16_t>(season.size());
    if (DB_createLeague("Test league", &number, &header) != DB_OK) return false;
    dir.mode = header.flags & kLHTypeMask;
    dir.league = number;
    if (DB_setCurrentFile(nullptr, number) != DB_OK) return false;
    DB_freeLeague();
    if (DB_loadLeague() != DB_OK) return false;
    uint32_t count = 0;
    if (db::SchedGame* s = DB_cachedSchedule(0, &count)) {
      if (season.size() > count) return false;
      std::memcpy(s, season.data(), season.size() * sizeof(db::SchedGame));
    }
    if ((header.flags & kLHTypeMask) == kLeaguePlayoffsOnly) SNMakePlayoffRound(0);
    return DB_saveLeague() == DB_OK;
  }

  bool createSeason() { return create(seasonHeader()); }
  static db::LeagueHeader seasonHeader() {
    db::LeagueHeader h = baseHeader(kLeagueSeason, 26, 7);
    for (int i = 0; i < 26; ++i) h.slotTeam[i] = static_cast<uint8_t>(i);
    return h;
  }
  bool createPlayoffs(int seriesLength) {
    db::LeagueHeader h = baseHeader(kLeaguePlayoffsOnly, 16, seriesLength);
    h.flags |= kLHPlayoffs;
    for (int i = 0; i < 16; ++i) {
      h.slotTeam[i] = static_cast<uint8_t>(i);
      h.bracket[i] = static_cast<uint8_t>(i);
    }
    return create(h);
  }
  bool createGroups(int type, int teams, int firstTeam) {
    db::LeagueHeader h = baseHeader(type, teams, 0);
    for (int i = 0; i < teams; ++i) h.slotTeam[i] = static_cast<uint8_t>(firstTeam + i);
    return create(h, groupSchedule(teams, kDayTournamentStart, 1840));
  }

  std::vector<uint8_t> fileBytes() const { return dbtest::readFile(dir.file(number)); }

  dbtest::DBDir dir;
  int number = 0;

 private:
  bool ok_ = false;
};

}  // namespace leaguetest
