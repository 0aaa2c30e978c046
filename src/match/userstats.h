// The statistics recorder: the cumulative records of the local users who
// play a match.
//
// When the controllers are set up, the user-log record of each local
// controller slot's user is read into a table (slots 0-5 home, 6-11 away;
// a slot without a local user has no record). The match's bookkeeping
// counts events into the records (SREC*): a slot counter belongs to the
// acting slot's user, a side counter to every user of that side. At the end
// of the match SRECEndOfGame credits the result and writes each record back
// to the user log.
//
// Several slots may name the same user (local players without a profile
// fall back to user 1): the table keeps one record per user number, every
// slot counts into it, and it is written once. Nothing is counted during
// replay playback, so watching a replay never counts a match again.
//
// Slot arguments: the acting controller slot 0-11, or -1 (home) / -2 (away)
// for an event of the computer's players, which counts only for the side.
// Side arguments: 0 home, 1 away.
#pragma once

#include <cstdint>

struct UserLogRecord;

inline constexpr int kSrecSlots = 12;

// Reads the record of each slot's user (users[slot] < 0: no local user).
// A record that cannot be read is replaced by user 1's; when that cannot be
// read either the slot has no record.
void SRECLoadUsers(const int32_t users[kSrecSlots]);
// Back to no records (the match-wide reset calls it).
void SRECResetState();
// The record a slot counts into, null when it has none (tests, the front
// end's summary).
const UserLogRecord* SRECRecord(int slot);
// A 32-bit counter of a record by its byte offset.
int32_t SRECCounter(const UserLogRecord& record, int offset);

void SRECGoal(int slot);
void SRECTeamAssist(int side);
void SRECShot(int slot);
void SRECOneTimerGoal(int slot);
void SRECFaceoff(int side);
void SRECFaceoffWin(int side);
void SRECPlusMinus(int slot, int value);
void SRECPowerPlayGoal(int slot);
void SRECPowerPlayGoalAgainst(int side);
void SRECShortHandedGoal(int slot);
void SRECShortHandedGoalAgainst(int side);
void SRECWin(int side);
void SRECLoss(int side);
void SRECTie(int side);
void SRECSave(int slot);
void SRECShotFaced(int slot);
void SRECMinutes(int side, int minutes);
void SRECShutout(int side);
void SRECSeriesWin2(int side);
void SRECSeriesWin3(int side);
void SRECSeriesWin4(int side);
void SRECSeriesWin5(int side);
void SRECSeriesWin6(int side);
void SRECSeriesLoss5(int side);
// (SRECEndOfGame, SRECPenaltyMinutes, SRECPowerPlay, SRECShortHanded,
// SRECSetupPlay and SRECHit are reached through the match table,
// match/matchparts.h.)
