// The team AI: one record per side refreshed before the objects move each
// game tick (the strategies the coach set, the on-ice map by acting
// position, the play call of this tick), the analysis values every computer
// player reads (most advanced and rearmost skaters, the carrier's weak-side
// team-mate, the shooting-area and shot-lane flags, the block flag) and the
// two set plays: the deflection play after a long shot and the screen play
// around a deflector in front of the net.
//
// The records live in the stored match state (offsets 768 and 806), so a
// replay restores them with the match; the analysis values are recomputed
// every tick before anything reads them and are not stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/objects.h"

#pragma pack(push, 1)
struct TeamAIRecord {
  int32_t team;          // 0  0 home, 1 away
  uint8_t playcall;      // 4  0 none, 12 double team, 21 two-on-one
  uint8_t playarg[3];    // 5  the carrier; first defender or other attacker; second defender or defender
  int32_t shootlevel;    // 8  1..5 as stored (clamp before a table lookup)
  int32_t checklevel;    // 12 1..5 as stored
  uint8_t rolemap[6];    // 16 object by acting position 0..5, 255 none
  int32_t offence;       // 22 strategies 0..3 as stored (taken modulo 4)
  int32_t defence;       // 26
  int32_t powerplay;     // 30
  int32_t penaltykill;   // 34
};
#pragma pack(pop)
static_assert(sizeof(TeamAIRecord) == 38 && sizeof(TeamAIRecord) == sizeof(MatchState::teamai[0]));
static_assert(offsetof(TeamAIRecord, playcall) == 4 && offsetof(TeamAIRecord, playarg) == 5);
static_assert(offsetof(TeamAIRecord, shootlevel) == 8 && offsetof(TeamAIRecord, checklevel) == 12);
static_assert(offsetof(TeamAIRecord, rolemap) == 16 && offsetof(TeamAIRecord, offence) == 22);
static_assert(offsetof(TeamAIRecord, defence) == 26 && offsetof(TeamAIRecord, powerplay) == 30);
static_assert(offsetof(TeamAIRecord, penaltykill) == 34);

inline constexpr uint8_t kPlayDoubleTeam = 12;
inline constexpr uint8_t kPlayTwoOnOne = 21;

// The record of side 0 (home) or 1 (away); the side is taken modulo 2.
TeamAIRecord& AITeamRecord(int side);
// Levels clamped to 1..5 and strategies taken modulo 4, as every reader
// uses them (a loaded record may hold anything).
int AIShootingLevel(int side);
int AICheckingLevel(int side);
int AIOffenceStrategy(int side);
int AIDefenceStrategy(int side);
int AIPowerPlayStrategy(int32_t side);  // declared also in ai/playerai.h
int AIPenaltyKillStrategy(int side);

// Analysis values of this tick (not stored; recomputed before use).
struct TeamAnalysis {
  int8_t mostadvanced[2];  // object, -1 none
  float advancedz[2];      // his z, 32 ticks ahead when he skates that way
  int8_t rearmost[2];      // object, -1 none
  int8_t weakside;         // the carrier's weak-side team-mate, -1 none
  uint8_t shootingarea;    // the carrier stands in the shooting area
  uint8_t shotlane;        // his shot lane holds no opponent but the goalie
  uint8_t blockflag;       // a shot block or stick check started this tick
};
extern TeamAnalysis teamanalysis;

// The deflection play (match state 246-252) and the screen play (852-864).
#pragma pack(push, 1)
struct DeflectionPlay {
  int16_t flag;      // 246
  int16_t follow;    // 248
  int16_t countdown; // 250
  int16_t shooter;   // 252
};
struct PassWork {
  float handoverspeed;     // 844 -100.0 when none
  int16_t handoverheading; // 848
  int16_t allowedtaker;    // 850 -1 after a reception ends
  int16_t screenstate;     // 852 0 none, 2 to his spot, 3 in place, 4 shot on its way
  int16_t screenpasser;    // 854
  int16_t deflector;       // 856
  int16_t screencountdown; // 858
  int16_t spotx;           // 860
  int16_t spotz;           // 862
  int16_t placed;          // 864
};
#pragma pack(pop)
static_assert(sizeof(DeflectionPlay) == 8 && sizeof(PassWork) == 22 &&
              sizeof(PassWork) == sizeof(MatchState::aiwork844));
static_assert(offsetof(PassWork, handoverheading) == 4 && offsetof(PassWork, allowedtaker) == 6);
static_assert(offsetof(PassWork, screenstate) == 8 && offsetof(PassWork, placed) == 20);
DeflectionPlay& AIDeflectionPlay();
PassWork& AIPassWork();

// The carrier of the puck when a player (0-11) holds it, else -1 (loose, or
// held by the referee, which counts as no carrier for the team AI).
int AIPuckCarrier();

// The on-ice map of a side from its objects with a position code 0..5.
void AIBuildRoleMap(int side);
// The play call of the side with the puck.
void AITeamAnalysis(TeamAIRecord& record);
// The opposing skaters within 960 of the player (stored in out, at most
// 6), their count.
int AINearbyOpponents(const GameObject* player, int8_t* out);
void AIRearmostSkaters();
void AIWeakSideMate();
// 1 when the octant from the carrier toward the goal he attacks holds no
// opponent other than the opposing goalie.
int AIShotLaneOpen(const GameObject* carrier);
// The strategy handed to the commentary's team hook; an empty operation.
void EVTeamHook(int side, int strategy);

void AIChooseDeflector(int side);
void AIScreenShotCheck(GameObject* carrier);

// Back to the state before any match.
void AITeamResetState();
