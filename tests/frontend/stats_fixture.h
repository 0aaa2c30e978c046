// A small league for the statistics screens' tests: a few named players on
// teams 0 and 1, free agents in both pools, one player on no roster, and
// hand-set season figures. Player numbers:
//   10 Ann Berg   centre    team 0, no. 9, rookie
//   11 Bo Aho     defence   team 0, no. 4
//   12 Ada Aho    left wing team 1, no. 17
//   20 Cal Fox    goalie    team 1, no. 30
//   21 Dan Gray   goalie    team 0, no. 1, no games
//   22 Al Fox     goalie    team 1, no. 31
//   30 Eli Dahl   right wing pool 48, rookie bit in the pool entry
//   31 Fay Moe    centre    pool 49
//   40 Gus Nash   centre    on no roster
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/plystat.h"
#include "shell/dbrecords.h"

namespace statstest {

struct League {
  std::vector<uint8_t> stats = std::vector<uint8_t>(static_cast<size_t>(PS_PLAYERS) * PS_STATRECSIZE);
  std::vector<db::RawPlayer> raw = std::vector<db::RawPlayer>(PS_PLAYERS);
  std::vector<db::AIRec> ai = std::vector<db::AIRec>(PS_PLAYERS);
  std::vector<db::TeamRecord> teams = std::vector<db::TeamRecord>(db::kTeamRecords);
  std::vector<db::RawTeam> rawteams = std::vector<db::RawTeam>(db::kRawTeams);
  db::PoolRecord pools[2] = {};
  db::LeagueHeader header{};

  void player(int32_t p, const char* first, const char* last, uint32_t cls, uint32_t heightinches = 72,
              uint32_t pounds = 190, uint32_t hand = 0) {
    raw[p].word0 = static_cast<uint32_t>(p);
    raw[p].word1 = cls;
    std::strncpy(raw[p].firstName, first, sizeof raw[p].firstName - 1);
    std::strncpy(raw[p].lastName, last, sizeof raw[p].lastName - 1);
    ai[p].word[1] = (heightinches - 54) | (pounds - 100) << 5 | hand << 13;
  }
  void roster(int32_t team, int32_t slot, int32_t p, uint32_t cls, uint32_t number, uint32_t rookie = 0) {
    const uint32_t w = db::makeRosterWord(static_cast<uint32_t>(p), cls, 0, rookie, number);
    if (team >= db::kPoolZero) {
      pools[team - db::kPoolZero].entry[slot] = w;
    } else {
      teams[team].roster[slot] = w;
    }
  }
  // The signed 16-bit field at offset 'at' of player p's 68-byte record.
  void stat(int32_t p, int32_t at, int16_t v) {
    uint8_t* b = stats.data() + static_cast<size_t>(p) * PS_STATRECSIZE + at;
    b[0] = static_cast<uint8_t>(v & 0xFF);
    b[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  // Season block fields (block +n is record +4+n).
  void season(int32_t p, int32_t n, int16_t v) { stat(p, 4 + n, v); }

  League() {
    for (int32_t t = 0; t < db::kRawTeams; ++t) {
      std::snprintf(rawteams[t].name, sizeof rawteams[t].name, "Team %d", t);
      std::snprintf(rawteams[t].code, sizeof rawteams[t].code, "T%02d", t);
    }
    player(10, "Ann", "Berg", 1, 72, 190, 1);
    player(11, "Bo", "Aho", 4, 75, 215);
    player(12, "Ada", "Aho", 2, 69, 175);
    player(20, "Cal", "Fox", 5);
    player(21, "Dan", "Gray", 5);
    player(22, "Al", "Fox", 5);
    player(30, "Eli", "Dahl", 3);
    player(31, "Fay", "Moe", 1);
    player(40, "Gus", "Nash", 1);
    roster(0, 0, 10, 1, 9, 1);
    roster(0, 1, 11, 4, 4);
    roster(0, 25, 21, 5, 1);
    roster(1, 0, 12, 2, 17);
    roster(1, 25, 20, 5, 30);
    roster(1, 26, 22, 5, 31);
    roster(db::kPoolZero, 0, 30, 3, 0, 1);
    roster(db::kPoolOne, 0, 31, 1, 0);
    // Skaters: games, goals, assists, points, +/-, shots.
    season(10, 0, 10), season(10, 2, 5), season(10, 4, 3), season(10, 6, 8), season(10, 18, 20);
    season(10, 10, 1);
    season(11, 0, 10), season(11, 2, 2), season(11, 4, 6), season(11, 6, 8), season(11, 8, 3);
    season(11, 10, 2);
    season(12, 0, 8), season(12, 2, 5), season(12, 6, 5), season(12, 18, 10), season(12, 8, -2);
    // Goalies: games, goals-against average (hundredths), shots, save
    // percentage (tenths).
    season(20, 0, 5), season(20, 4, 250), season(20, 16, 100), season(20, 8, 905);
    season(22, 0, 5), season(22, 4, 250), season(22, 16, 50), season(22, 8, 880);
  }

  // A state over this league in a mode (0 exhibition unless given).
  std::unique_ptr<PSState> state(int32_t mode = 0, int32_t language = 0) {
    auto s = std::make_unique<PSState>();
    s->data.stats = stats.data();
    s->data.statcount = PS_PLAYERS;
    s->data.raw = raw.data();
    s->data.ai = ai.data();
    s->data.teams = teams.data();
    s->data.pools[0] = pools[0];
    s->data.pools[1] = pools[1];
    s->data.rawteams = rawteams.data();
    s->data.header = &header;
    s->data.mode = mode;
    s->data.language = language;
    PSLocatePlayers(s.get());
    PSSelectTables(s.get());
    PSBuildTeamList(s.get());
    PSBuildCandidates(s.get());
    return s;
  }
};

}  // namespace statstest
