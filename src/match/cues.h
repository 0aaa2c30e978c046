// Play-by-play and crowd cues: the match tells the commentary, the crowd,
// the arena announcer and the heads-up display what happened; it never
// speaks itself. Each cue posts a commentary code (0xA0000000 + n) with its
// arguments to PBPEvent, asks for a crowd reaction or effect, an announcer
// sentence, an overlay or a stat-commentary event, and keeps the little
// state of goalcue (match/goalcredit.h).
//
// The cues the rest of the match calls through its table are declared in
// match/matchparts.h; this header adds the cues called directly, the
// penalty table the commentary data reuses, and the test seams.
//
// Replay playback runs every cue again with the re-run ticks: the match
// generator's draws of a cue are made whether or not playback is on (a
// replay that skipped one would draw a different sequence from the match it
// re-runs); only counters, log records and the steps marked "not in
// playback" are skipped. Chances that only change what is said or heard
// take the cues' own run-time generator, never the match generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/announcer.h"

struct GameObject;
struct TeamInGame;
namespace db {
struct DressedPlayer;
}

// ---- the penalty table ---------------------------------------------------------
// Per penalty type 14-27: the commentary code its speech is keyed by and the
// announcer's clip code (the penalty kind in the low byte; EVPenaltyAnnounce
// sets the minutes variant in the second byte).
struct PenaltyCueEntry {
  uint16_t speechcode;
  int32_t clipcode;
};
inline constexpr int kPenaltyCueFirst = 14;
inline constexpr int kPenaltyCueLast = 27;
extern const std::array<PenaltyCueEntry, kPenaltyCueLast - kPenaltyCueFirst + 1> PenaltyCueTable;
// The penalty's bit mask of a speech code: 0x7000-0x7006 give 1..64,
// 0x7007-0x700D 256..0x4000, 0x700E 0x10000; 0 for any other code.
int32_t EVPenaltyMask(int32_t speechcode);
// The announcer clip code of a type, minutes and flag; -1 for no clip.
int32_t EVPenaltyClip(int type, int minutes, int flag);

// ---- cues called directly ------------------------------------------------------
void EVPassSpeedCall(GameObject* passer, GameObject* receiver);
void EVStickCall(GameObject* player, int code);
void EVCrowdReact10();
void EVLineChangeCue(GameObject* player);
void EVLineChangeSay(GameObject* player, int code);
void EVAutoGoaliePullCall();
void EVExtraAttackerOn(GameObject* player);
void EVGoaliePulledCall(GameObject* goalie);
void EVFightStartCall();
void EVFightCall();
void EVFlushCommentary();
void EVSayPlayerName(GameObject* player);
void EVShowLineBar(int side);
void EVRequestSkip();
void EVFaceoffReady();
void EVPenaltyFlowFlag();
void EVSetPlayCode(int code);
void EVCrowdByPlay(GameObject* carrier);
void EVPairEvent(GameObject* a, GameObject* b, int kind);
void EVPairBoardHitA(GameObject* a, GameObject* b);
void EVPairBoardHitB(GameObject* a, GameObject* b);
void EVPairCarrierHit(GameObject* a, GameObject* b);
void EVPairBodyCheck(GameObject* a, GameObject* b);
void EVSetClockThresholds();
int EVObjectIndex(GameObject* object);
// Empty hooks of the penalty objective, the penalty shot's end and the
// referee (the last passes its argument back).
void EVPenaltyHook(GameObject* player);
void EVPenaltyShotEndHook();
int EVRefereeHook(int argument);

// The clock thresholds of the clock commentary (game seconds left).
struct ClockThresholds {
  int32_t first = 0;
  int32_t second = 0;
};
extern ClockThresholds evclockthresholds;
// The announcer delay setting D: the goal call is due 6 x D timer ticks
// after the referee points at the goal.
extern int32_t evannouncerdelay;

// The announcer's goal call across a saved game: an 8-byte record in the
// saved game block's unused statistics tail (GameStatsPart::rest, first
// bytes). Byte 0: 0 none, 1 a call queued and not yet said, 2 the referee
// still owes the call (he had not reached his spot); 1 side (0 home,
// 1 away); 2 scorer's roster slot; 3 and 4 the assists' slots (255 none);
// 5 zero; 6-7 timer ticks until the queued call is due (little-endian).
inline constexpr size_t kGoalCallRecordBytes = 8;
inline constexpr uint8_t kGoalCallQueued = 1;
inline constexpr uint8_t kGoalCallOwedByReferee = 2;
// The longest wait a record may hold: 6 x the announcer delay's largest
// value a file can ask for.
inline constexpr int32_t kGoalCallLongestWait = 6 * 1000;
// Writes the record of the goal call pending now (all zero when none).
void EVStoreGoalCall(uint8_t* record);
// Puts the record's goal call back after a resume: a queued call is queued
// again with the wait it had left, an owed one gives the goal's players
// back for the referee's arrival. 1 restored, 0 none, -1 a record that is
// not sound (ignored; nothing changes).
int EVRestoreGoalCall(const uint8_t* record);
// Timer tick at which the queued goal call is due, -1 when none waits.
int EVGoalCallDue();
// The record in the live game block (pggame): written there just before a
// save writes the block and cleared right after (the live block keeps the
// tail zero); taken after a resume (restored, then cleared). Nothing
// without a game block.
void EVPutGoalCallInBlock();
void EVClearGoalCallInBlock();
int EVTakeGoalCallFromBlock();

// The player's line-up record in the game block, by his side and roster
// slot; null for a slot outside 0..19 or a side without a team block.
const db::DressedPlayer* EVPlayerRecord(const GameObject* player);

// Tests: the announcer entry the cues call (AUDSpeechPlay unless replaced;
// EVCueResetState puts it back), the run-time generator's next number.
using EVSpeechPlayFn = int32_t (*)(int32_t kind, const SpeechArgs& args);
extern EVSpeechPlayFn evspeechplay;
int32_t EVRunTimeRandom();
