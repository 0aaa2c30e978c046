// Team line-ups: what every line-table entry of a team record stands for,
// which roster players are dressed, when a line-up is valid, and the
// automatic line-up that dresses 18 skaters and 2 goalies and fills every
// empty entry by position and rating.
//
// Called by the front end on the records it edits and, through the league
// cache's line-up operations (LINEUPInstallLeagueOps), by the post-game
// update on teams with new injuries or recoveries. Every operation accepts a
// null record and then does nothing (LINEUPClear returns 1). Ratings come
// from the cached "ai recs" (g_dbCaches.aiRecs); a player without one rates 1.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"

// Line-table entries of the units (team record and game block alike).
inline constexpr int kLUForwardLines = 0;     // 4 lines x (LW, C, RW)
inline constexpr int kLUDefencePairs = 12;    // 3 pairs x 2
inline constexpr int kLUFiveMan = 18;         // 2 units x (LW, C, RW, D, D)
inline constexpr int kLUFourManPP = 28;       // 2 units x (LW, C, D, D)
inline constexpr int kLUExtraAttackers = 36;  // 2 forwards
inline constexpr int kLUFourManPK = 38;       // 2 units x (LW, C, D, D)
inline constexpr int kLUThreeMan = 46;        // 2 units x (F, D, D)
inline constexpr int kLUGoalies = 52;         // starting, backup
inline constexpr int kLUEmpty = 255;

// Roster position codes and status bits.
inline constexpr uint32_t kPosCentre = 1, kPosLeftWing = 2, kPosRightWing = 3, kPosDefence = 4,
                          kPosGoalie = 5;
inline constexpr uint32_t kStatusInjured = 2, kStatusScratched = 4;

// One roster slot in the automatic line-up's work list. Roster slot 100 or
// 101 marks an entry the dressing steps may not dress.
struct LineWorkEntry {
  int32_t rating = 0;
  int16_t rosterSlot = 0;
  uint8_t uses = 0;
  uint8_t selectable = 0;
};

int LINEUPClear(db::TeamRecord* team);
int LINEUPCountSkaters(const db::TeamRecord* team);
int LINEUPCountGoalies(const db::TeamRecord* team);
// Stops at the first bad entry among 0..53 and empties it.
int LINEUPHasBadSlot(db::TeamRecord* team);
int LINEUPHasBadLine(const db::TeamRecord* team);
int LINEUPHasBadGoalie(const db::TeamRecord* team);
// 1 valid, 0 not; may empty one bad entry (LINEUPHasBadSlot runs first).
int LINEUPValidate(db::TeamRecord* team);
void LINEUPNormalizeFlags(db::TeamRecord* team);
void LINEUPDropIneligible(db::TeamRecord* team);
void LINEUPDressSkaters(db::TeamRecord* team);
void LINEUPDressGoalies(db::TeamRecord* team);
// The automatic line-up; returns 0. A valid line-up is left as it is.
int LINEUPAuto(db::TeamRecord* team);

// Attribute 0 of the player's cached ratings plus 1 (1..16).
int LINEUPRating(uint32_t rosterWord);

// Comparators over work entries (negative: the first goes first). They read
// the roster of the record set by LINEUPSetCompareTeam (LINEUPAuto sets it).
void LINEUPSetCompareTeam(const db::TeamRecord* team);
int LINEUPCmpUndress(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpDress(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpSlot(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpGoalie(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpForward3(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpCentre(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpLeftWing(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpRightWing(const LineWorkEntry& a, const LineWorkEntry& b);
int LINEUPCmpDefence(const LineWorkEntry& a, const LineWorkEntry& b);

// Uses of each roster slot by one group of entries (work list of 28).
void LINEUPCountUsesLines(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesFiveMan(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesFourManPP(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesFourManPK(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesThreeMan(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesExtra(const db::TeamRecord* team, LineWorkEntry* work);
void LINEUPCountUsesGoalies(const db::TeamRecord* team, LineWorkEntry* work);

// Installs clear, normalise and auto as the league cache's line-up
// operations; called at start-up before any league is loaded.
void LINEUPInstallLeagueOps();
