// The commentary manager, the play-by-play queue's dispatch and the crowd
// banks as the match's game flow uses them.
//
// This header is permanent. The request queue (pbpqueue.h), the posters
// (pbpposters.h), the speech library (talk.h) and the speech data with the
// sample stream (pbpstream.h) are built, and so is the play-by-play entry
// (pbpevents.h), which records each report in the commentary log
// (commentary_testseam.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sound/pbpposters.h"
#include "sound/pbpqueue.h"

namespace db {
struct DressedPlayer;
}

// The CD stream manager (sound/cdmanager.h) asked for a mode: 0 idle, 1
// commentary, 2 commentary pressed (a statistics card), 3 an organ tune
// (argument: a file row 1..499 or an offset into the ditty file). 1 when
// taken; 0 when the manager is not started or a tune could not start.
int32_t CDMRequest(int32_t mode, int32_t argument = 0);
// Commentary muted (shootout) or not.
void AUDMuteCommentary(int muted);
// The crowd sound banks swapped for the next period (the audio layer's,
// audiolayer.cpp): another variant of each group, never the one loaded.
void AUDSwapCrowdBanks();

// The player's name sample in the first and in the second name set of the
// loaded speech (-1 when none, for a null player, a player dressed for
// neither side, or when nothing is loaded; the second set: also -1 for the
// "Language" 2 set), the player given by his line-up record in the game
// block; the team name sample of a side (-1 when none).
int PBPPlayerSpeechId(const db::DressedPlayer* player);
int PBPPlayerSpeechIdAlt(const db::DressedPlayer* player);
int PBPTeamSpeechId(int side);

// ---- the play-by-play entry and the commentary controls the match calls ----

// One argument of a play-by-play report: a number, a player's line-up
// record in the game block, or a rink coordinate passed by address (the
// commentary reads it when it takes the report; the address may be a field
// of a packed record, so it is read bytewise).
struct PBPArg {
  enum Kind : uint8_t { kValue, kPlayer, kPoint, kPoint16 };
  Kind kind = kValue;
  int32_t value = 0;
  const db::DressedPlayer* player = nullptr;
  const int32_t* point = nullptr;
  const int16_t* point16 = nullptr;
  PBPArg(int32_t v) : value(v) {}  // NOLINT: numbers pass as they are
  PBPArg(const db::DressedPlayer* p) : kind(kPlayer), player(p) {}  // NOLINT
  PBPArg(const int32_t* p) : kind(kPoint), point(p) {}  // NOLINT
  PBPArg(const int16_t* p) : kind(kPoint16), point16(p) {}  // NOLINT
};
// The match's report of what happened: a play-by-play code (0xA0000000 +
// n) and its arguments in order (play code last); at most one commentary event
// (sound/pbpevents.h). Logged as "PBPEvent n a1 a2 ..." in commentarycalls()
// (players as "rec" + the record's player number, points "@" + the value).
void PBPEvent(uint32_t code, std::initializer_list<PBPArg> args);
// Plays the best pending request at once.
void PBPForce();
// The shot kind of a play code or intensity: 1 for 4096, 4 for 4098, 2
// otherwise.
int32_t PBPShotKind(int32_t code);
// A commentary parameter, also the speech library's context report: kind 3
// remembers the current player (-1 none); kinds 4 and 5 set the first or
// the second random time point to the game clock's seconds left minus 75 to
// 104 (drawn from the commentary's generator, never the match's) and, when
// that point is below 60, recompute the clock commentary's thresholds.
// Other kinds are ignored.
void PBPSetParam(int32_t kind, int32_t value);
// What PBPSetParam remembers.
struct PbpParams {
  int32_t currentplayer;
  int32_t timepoint[2];
};
PbpParams PBPParams();
// The stream's play position (sndstreamgetpos), and its stop. The goal and
// the period end cut longer commentary short when the position is beyond
// 1800 or 3000.
int32_t PBPStreamPosition();
bool PBPStreamPast1800();
bool PBPStreamPast3000();
void PBPStreamStop();


// Empties the commentary log (commentary_testseam.h) at a match reset.
void CDMResetState();
