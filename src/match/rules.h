// Stoppages, whistles and face-off spots.
//
// Every stoppage and every penalty goes through one call. The whistle only
// queues it (the whistle queue of the match state, 32 entries of type,
// player and severity); the watch run every tick decides when play goes
// dead, picks the face-off spot and holds the stoppage; once the hold has
// run out the queue is served one entry at a time, the most recent call
// first, and the referee acts each served call out through his objectives
// (match/refereeai.h). All of it runs on the main thread inside the game
// tick; the match state fields it keeps are stored with replays, so the
// same inputs give the same stoppages.
//
// RULWhistle, RULPenaltyTick and RULPenaltyShotEnd are reached through the
// match table (match/matchparts.h); the rest is called directly.
#pragma once

#include <cstdint>

struct GameObject;

// Stoppage types of the whistle queue.
inline constexpr int kStopPeriodEnd = 1;
inline constexpr int kStopGameEnd = 2;
inline constexpr int kStopNoReferee = 3;  // end of a penalty shot, broken glass
inline constexpr int kStopIcing = 4;
inline constexpr int kStopOffside = 5;
inline constexpr int kStopTwoLine = 6;
inline constexpr int kStopGoal = 7;
inline constexpr int kStopPuckOut = 8;
inline constexpr int kStopGoalieCover = 9;
inline constexpr int kStopFrozen = 10;
inline constexpr int kStopGoalDisallowed = 11;
inline constexpr int kStopInjury = 13;
inline constexpr int kStopFirstPenalty = 14;
inline constexpr int kStopPenaltyShot = 34;

// Severity flags of a call.
inline constexpr uint8_t kSevMinor = 0x01;
inline constexpr uint8_t kSevDoubleMinor = 0x02;
inline constexpr uint8_t kSevMajor = 0x04;
inline constexpr uint8_t kSevMisconduct = 0x10;

// Play flags this module owns.
inline constexpr uint8_t kPlayFaceoffPending = 0x04;
// Situation flag bit 2: play dead for the replay and the pause menu.
inline constexpr uint8_t kSitReplayPaused = 0x04;

inline constexpr int kWhistleQueueSize = 32;
// Bit 7 of an entry's player byte: the watch has noticed the entry.
inline constexpr uint8_t kWhistleNoticed = 0x80;
// The player byte of a call without a player (period or game end, a puck
// out before anyone touched it): the puck, which is never indexed as a
// player.
inline constexpr uint8_t kWhistleNoPlayer = 13;

// Ticks a noticed stoppage is held before the queue is served (shootout:
// shorter), the penalty hold, the pre-hold delay of a delayed call ended by
// the offender's team touching the puck, and the announcement hold of a
// served penalty shot.
inline constexpr int kStoppageHold = 180;
inline constexpr int kStoppageHoldShootout = 80;
inline constexpr int kPenaltyHold = 64;
inline constexpr int kDelayedPreHold = 40;
inline constexpr int kAnnounceHold = 800;

// The filtered call: dropped while play is dead (unless an injury stoppage
// runs and it is a penalty), during a live penalty shot, for rules that are
// switched off, for a side with 8 in the box or short of players of the
// offender's kind, and by the penalty-frequency roll. player may be null for
// a plain stoppage of type below 14 (then only the whistle runs).
void RULCallPenalty(GameObject* player, int type, int severity);
// 1 when the offender's side can spare him (more than 2 defencemen or more
// than 4 forwards of his list on the ice or on the bench).
int RULPenaltyEligible(const GameObject* player);
// Once per tick: notices new calls, sets the face-off spot and the holds,
// handles the delayed call with the referee's raised arm.
void RULWatchQueue();
// Puts play dead (once per stoppage) and chooses the face-off spot for the
// queue entry at index.
void RULSetFaceoffSpot(int index);
// Serves the queue, last call first, once the stoppage hold has run out.
void RULServeQueue();
// Records a stoppage type (every type but 3): the type the flow and the
// referee read, the referee acting it out (55 for a goal, else 54).
void RULRecordStoppage(int type);
// Closes the referee's eyes when penalties are switched off.
void RULRefereeEyes();
// The penalty clock's per-tick step: the game-second pulse (tick flag bit 6).
void RULPenaltyClock();

// Number of entries in use (up to the first empty one).
int RULQueueCount();
// The entry's object index (0-13).
inline int RULEntryObject(uint8_t playerbyte) { return playerbyte & 0x7F; }
// True when the entry names a player (0-11) rather than the puck.
inline bool RULEntryHasPlayer(uint8_t playerbyte) { return RULEntryObject(playerbyte) < 12; }
