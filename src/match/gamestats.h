// One match's statistics and its game event log.
//
// They live in the statistics part of the game block (6112 bytes from
// offset 2724 of the 26432-byte block), so saved games and highlights carry
// them and the league's game record is built from them. The records are
// packed little-endian images with their offsets checked at compile time.
// The match writes them through the operations below; every writer does
// nothing while a replay re-runs game ticks.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameObject;
struct TeamInGame;

#pragma pack(push, 1)

// Counters of one side (58 bytes).
struct TeamGameStats {
  int16_t shots;            // 0  shots on goal
  int16_t goalsfor;         // 2
  int16_t goalsagainst;     // 4
  int16_t timesshort;       // 6  a power play began against the side
  int16_t shgoalsfor;       // 8
  int16_t shgoalsagainst;   // 10
  int16_t engoalsfor;       // 12 empty-net goals
  int16_t engoalsagainst;   // 14
  int16_t faceoffswon;      // 16
  int16_t faceoffswonzone;  // 18 won on a spot in the attacking zone
  int16_t ppopps;           // 20 power-play opportunities
  int16_t ppgoalsfor;       // 22
  int16_t ppgoalsagainst;   // 24
  int16_t ppseconds;        // 26 game seconds on the power play
  int16_t penalties;        // 28
  int16_t pim;              // 30 penalty minutes
  int16_t zoneseconds;      // 32 seconds with the puck in the attacking zone
  int16_t onetimers;        // 34 one-timer attempts
  int16_t slapshots;        // 36
  int16_t onetimergoals;    // 38
  int16_t breakaways;       // 40
  int16_t flightgoals;      // 42 goals from a shot in flight
  int16_t penshots;         // 44 penalty shots awarded
  int16_t penshotgoals;     // 46
  int16_t hits;             // 48
  int16_t passattempts;     // 50
  int16_t passescompleted;  // 52
  uint8_t shotsbyperiod[4]; // 54 periods 0-2, 3 all overtime
};

// One roster slot's counters (12 bytes). Skater and goalie entries share
// the bytes; the slot's player decides the reading.
struct PlayerGameStats {
  int16_t seconds;                    // 0 seconds on ice
  union {                             // 2
    struct {
      uint8_t goals;                  // 2
      uint8_t assists;                // 3
    } skater;
    int16_t shotsagainst;             // 2-3 goalie
  };
  uint8_t pim;                        // 4 skater minutes; goalie: goals and minutes
  union {                             // 5
    int8_t plusminus;                 //   skater
    uint8_t goalieassists;            //   goalie
  };
  union {                             // 6
    uint8_t ppgoals;                  //   skater
    uint8_t goalsagainst;             //   goalie
  };
  union {                             // 7
    uint8_t shgoals;                  //   skater
    uint8_t engoalsagainst;           //   goalie
  };
  union {                             // 8
    uint32_t packed;                  //   skater: shots 0-13, hits 14-26, goal flags 27-28
    struct {
      uint8_t ofrecord;               // 8  goalie of record
      uint8_t played;                 // 9
      uint8_t spare10;                // 10
      uint8_t spare11;                // 11
    } goalie;
  };
};

// Skater word at offset 8.
inline constexpr uint32_t kPGSShotsMask = 0x3FFF;         // bits 0-13
inline constexpr int kPGSHitsShift = 14;
inline constexpr uint32_t kPGSHitsMask = 0x1FFF;          // bits 14-26
inline constexpr uint32_t kPGSGoAheadGoal = 1u << 27;     // byte 11 bit 3
inline constexpr uint32_t kPGSTyingGoal = 1u << 28;       // byte 11 bit 4

// One record of the game event log (8 bytes).
struct GameEvent {
  uint8_t minutes;  // 0 clock time left in the period (0 for period records)
  uint8_t seconds;  // 1
  uint8_t period;   // 2 running period count
  uint8_t kind;     // 3 0x20 | goal flags, 0x80 penalty, 0x40 period
  union {           // 4
    struct {
      uint8_t side;    // 4 scoring or penalised side
      uint8_t player;  // 5 scorer's or penalised player's roster slot
    } who;
    int16_t value;     // 4-5 period record: 0 start, 1 end
  };
  union {             // 6
    uint8_t assist1;  //   goal: first assist (255 none)
    uint8_t code;     //   penalty: code byte
  };
  union {             // 7
    uint8_t assist2;  //   goal: second assist (255 none)
    uint8_t pflags;   //   penalty: flags byte
  };
};

inline constexpr uint8_t kEventGoal = 0x20;
inline constexpr uint8_t kEventPeriod = 0x40;
inline constexpr uint8_t kEventPenalty = 0x80;
inline constexpr uint8_t kGoalPowerPlay = 1;
inline constexpr uint8_t kGoalShortHanded = 2;
inline constexpr uint8_t kGoalEmptyNet = 4;
inline constexpr int kEventLogCapacity = 256;

// The count and the records of the log.
struct GameEventLog {
  int16_t count;                        // 0
  uint8_t unused2[2];                   // 2
  GameEvent events[kEventLogCapacity];  // 4
};

// The statistics part of the game block (6112 bytes).
struct GameStatsPart {
  TeamGameStats teams[2];          // 0    home, away
  PlayerGameStats players[2][20];  // 116  per side, by roster slot
  uint8_t threestars[3];           // 596  side x 32 + roster slot (255 none)
  uint8_t spare599;                // 599
  GameEventLog eventlog;           // 600
  // Nothing of the match writes the bytes from 2652 on. Saved files carry
  // the commentary's announcement hold in the first four (little-endian,
  // the hold + 1, 0 for none, so files written before it was kept load
  // without a hold); the live block keeps them 0 (arena/savefiles.cpp).
  uint8_t savedannouncehold[4];    // 2652
  uint8_t rest[3456];              // 2656
};

#pragma pack(pop)

// Where the part lies in the game block.
inline constexpr size_t kGameStatsOffset = 2724;
inline constexpr size_t kGameStatsBytes = 6112;

static_assert(sizeof(TeamGameStats) == 58);
static_assert(sizeof(PlayerGameStats) == 12);
static_assert(sizeof(GameEvent) == 8);
static_assert(sizeof(GameEventLog) == 2052);
static_assert(sizeof(GameStatsPart) == kGameStatsBytes);
static_assert(offsetof(GameStatsPart, savedannouncehold) == 2652 && offsetof(GameStatsPart, rest) == 2656);

static_assert(offsetof(TeamGameStats, goalsfor) == 2);
static_assert(offsetof(TeamGameStats, goalsagainst) == 4);
static_assert(offsetof(TeamGameStats, timesshort) == 6);
static_assert(offsetof(TeamGameStats, shgoalsfor) == 8);
static_assert(offsetof(TeamGameStats, shgoalsagainst) == 10);
static_assert(offsetof(TeamGameStats, engoalsfor) == 12);
static_assert(offsetof(TeamGameStats, engoalsagainst) == 14);
static_assert(offsetof(TeamGameStats, faceoffswon) == 16);
static_assert(offsetof(TeamGameStats, faceoffswonzone) == 18);
static_assert(offsetof(TeamGameStats, ppopps) == 20);
static_assert(offsetof(TeamGameStats, ppgoalsfor) == 22);
static_assert(offsetof(TeamGameStats, ppgoalsagainst) == 24);
static_assert(offsetof(TeamGameStats, ppseconds) == 26);
static_assert(offsetof(TeamGameStats, penalties) == 28);
static_assert(offsetof(TeamGameStats, pim) == 30);
static_assert(offsetof(TeamGameStats, zoneseconds) == 32);
static_assert(offsetof(TeamGameStats, onetimers) == 34);
static_assert(offsetof(TeamGameStats, slapshots) == 36);
static_assert(offsetof(TeamGameStats, onetimergoals) == 38);
static_assert(offsetof(TeamGameStats, breakaways) == 40);
static_assert(offsetof(TeamGameStats, flightgoals) == 42);
static_assert(offsetof(TeamGameStats, penshots) == 44);
static_assert(offsetof(TeamGameStats, penshotgoals) == 46);
static_assert(offsetof(TeamGameStats, hits) == 48);
static_assert(offsetof(TeamGameStats, passattempts) == 50);
static_assert(offsetof(TeamGameStats, passescompleted) == 52);
static_assert(offsetof(TeamGameStats, shotsbyperiod) == 54);

static_assert(offsetof(PlayerGameStats, skater) == 2);
static_assert(offsetof(PlayerGameStats, shotsagainst) == 2);
static_assert(offsetof(PlayerGameStats, pim) == 4);
static_assert(offsetof(PlayerGameStats, plusminus) == 5);
static_assert(offsetof(PlayerGameStats, goalieassists) == 5);
static_assert(offsetof(PlayerGameStats, ppgoals) == 6);
static_assert(offsetof(PlayerGameStats, goalsagainst) == 6);
static_assert(offsetof(PlayerGameStats, shgoals) == 7);
static_assert(offsetof(PlayerGameStats, engoalsagainst) == 7);
static_assert(offsetof(PlayerGameStats, packed) == 8);
static_assert(offsetof(PlayerGameStats, goalie) == 8);

static_assert(offsetof(GameEvent, seconds) == 1);
static_assert(offsetof(GameEvent, period) == 2);
static_assert(offsetof(GameEvent, kind) == 3);
static_assert(offsetof(GameEvent, who) == 4 && offsetof(GameEvent, value) == 4);
static_assert(offsetof(GameEvent, assist1) == 6 && offsetof(GameEvent, code) == 6);
static_assert(offsetof(GameEvent, assist2) == 7 && offsetof(GameEvent, pflags) == 7);

static_assert(offsetof(GameEventLog, events) == 4);

// Offsets in the game block: home and away team stats at 2724 and 2782,
// player stats at 2840 and 3080, the three stars at 3320, the log count at
// 3324 and the records at 3328.
static_assert(kGameStatsOffset + offsetof(GameStatsPart, teams) == 2724);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, teams) + sizeof(TeamGameStats) == 2782);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, players) == 2840);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, players) + 20 * sizeof(PlayerGameStats) ==
              3080);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, threestars) == 3320);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, eventlog) == 3324);
static_assert(kGameStatsOffset + offsetof(GameStatsPart, eventlog) +
                  offsetof(GameEventLog, events) ==
              3328);
static_assert(kGameStatsOffset + kGameStatsBytes == 8836);

// The statistics part of the game block being played; set when the match
// is prepared. Every operation below does nothing while it is null.
extern GameStatsPart* gamestats;
// Back to the state before any match: no statistics part (the match-wide
// reset calls it).
void EVResetState();

// Packed skater counters of offset 8: shots wrap at 16384, hits at 8192;
// each update leaves the other bits alone.
int PGSShots(const PlayerGameStats& entry);
int PGSHits(const PlayerGameStats& entry);
void PGSAddShot(PlayerGameStats& entry);
void PGSAddHit(PlayerGameStats& entry);

// Log writers. Each appends one record; 1 when stored, 0 when the log
// already holds 256 records (nothing is written then).
int AddGoalEvent(int secondsleft, int periodcount, int side, int scorer, int assist1, int assist2,
                 int strength);
int EVAddPenalty(int secondsleft, int periodcount, int side, int slot, uint8_t code,
                 uint8_t flags);
int EVAddPeriod(int periodcount, int16_t value);

// Code and flags bytes of a penalty record for a penalty type (14-33) and
// its duration value.
uint8_t EVPenaltyCode(int type, int duration);
uint8_t EVPenaltyFlags(int type, int duration);

// A penalty is assessed: logs it (types 14 and above, not during playback),
// then sets the announcement hold and hands the newest whistle-queue entry
// to the stat-token penalty summary.
void EVLogPenalty(GameObject* player, int type, int duration);
// Penalty counters of the player's side and entry; the announcer's call.
void EVPenaltyStats(GameObject* player, int type, int minutes, int flag);
// A power play begins.
void EVPowerPlayStart(TeamInGame* advantaged, TeamInGame* other);
// Once per live game second: power-play and attacking-zone seconds.
void EVCountPowerPlayTime();
void EVCountZoneTime();
// Single counters.
void EVCountSetupPlay(GameObject* player);
void EVCountPassAttempt(GameObject* passer);
// A pass taken by a team-mate; a breakaway; a penalty shot awarded to the
// side.
void EVCountPassCompleted(GameObject* receiver);
void EVCountBreakaway(GameObject* carrier);
void EVCountPenaltyShot(int side);
void EVCountTeamStat(GameObject* player);
void EVCountHit(GameObject* player);
// Empty-net goal against the side that pulled its goalie: the pulled
// goalie's entry, the conceding side's and the scoring side's counters, each
// once per goal.
void EVEmptyNetGoal(int scoringside, int pulledgoalieslot);
// The recorder's index of an object: its controller slot (0-11) when a
// person controls it (first flag byte bit 3), else -1 (home) or -2 (away).
int EVRecorderSlot(const GameObject* object);
