// The commentary manager, the play-by-play queue's dispatch and the crowd
// banks as the match's game flow uses them.
//
// This header is permanent; until the commentary manager is built the
// bodies are stand-ins (commentary_standin.cpp) that record each call for
// tests (commentarycalls()); nothing is said.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace db {
struct DressedPlayer;
}

// The CD stream manager (sound/cdmanager.h) asked for a mode: 0 idle, 1
// commentary, 2 commentary pressed (a statistics card), 3 an organ tune
// (argument: a file row 1..499 or an offset into the ditty file). 1 when
// taken; 0 when the manager is not started or a tune could not start.
int32_t CDMRequest(int32_t mode, int32_t argument = 0);
// The commentary queue's service: starts the next phrase on the stream.
// Stand-in until the queue is built: nothing starts, 0.
int pbpservice();
// 1 while a commentary request is queued.
int PBPQueued();
// Takes the best pending request; 1 when one was taken.
int pbpdispatch();
// Commentary muted (shootout) or not.
void AUDMuteCommentary(int muted);
// The crowd sound banks swapped for the next period (the audio layer's,
// audiolayer.cpp): another variant of each group, never the one loaded.
void AUDSwapCrowdBanks();

// Commentary event posters of the statistics commentary: each builds one
// commentary event (its id and its arguments in order, the rest 0) and
// hands it to the request queue, which always answers 0. Until the queue
// and the posters are built, the stand-ins record "PBPPostNNN a1 a2 ..."
// in commentarycalls() and return 0.
int PBPPost230(int32_t a1, int32_t a2, int32_t a3);
int PBPPost232(int32_t a1, int32_t a2, int32_t a3);
int PBPPost234(int32_t a1, int32_t a2, int32_t a3);
int PBPPost237(int32_t a1, int32_t a2);
int PBPPost239();
int PBPPost241(int32_t a1);
int PBPPost245(int32_t a1, int32_t a2, int32_t a3);
int PBPPost247(int32_t a1, int32_t a2, int32_t a3);
int PBPPost249(int32_t a1, int32_t a2);
int PBPPost250(int32_t a1, int32_t a2, int32_t a3);
int PBPPost253(int32_t a1, int32_t a2, int32_t a3);
int PBPPost255(int32_t a1, int32_t a2);
int PBPPost258(int32_t a1, int32_t a2);
int PBPPost260(int32_t a1, int32_t a2);
int PBPPost262(int32_t a1);
int PBPPost265(int32_t a1, int32_t a2, int32_t a3);
int PBPPost266(int32_t a1, int32_t a2);
int PBPPost268(int32_t a1, int32_t a2, int32_t a3);
int PBPPost270(int32_t a1, int32_t a2, int32_t a3);
int PBPPost272(int32_t a1);
int PBPPost276(int32_t a1, int32_t a2, int32_t a3);
int PBPPost283(int32_t a1);
int PBPPost285(int32_t a1);
int PBPPost287(int32_t a1);
int PBPPost289(int32_t a1, int32_t a2, int32_t a3);
int PBPPost294(int32_t a1);
int PBPPost295(int32_t a1, int32_t a2, int32_t a3);
int PBPPost297(int32_t a1);
int PBPPost301(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost303(int32_t a1);
int PBPPost305(int32_t a1);

// The player's name sample in the first and in the second name set of the
// loaded speech (-1 when none, for a null player or when nothing is
// loaded), the player given by his line-up record in the game block; the
// team name sample of a side (-1 when none). Stand-ins: -1.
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
// n) and its arguments in order. Stand-in: records "PBPEvent n a1 a2 ..."
// (players as "rec" + the record's player number, points as "@" + the
// value they hold) in commentarycalls().
void PBPEvent(uint32_t code, std::initializer_list<PBPArg> args);
// The request mode (0 normal, 1 hurried, 2 the selector's third mode).
void pbpsetmode(int32_t mode);
// Plays the best pending request at once.
void PBPForce();
// The shot kind of a play code or intensity: 1 for 4096, 4 for 4098, 2
// otherwise.
int32_t PBPShotKind(int32_t code);
// A commentary parameter (kind 3: the current player, -1 none).
void PBPSetParam(int32_t kind, int32_t value);
// Position units the running commentary stream has played, and its stop.
int32_t PBPStreamPosition();
void PBPStreamStop();

// The stat-commentary posters the match's cues call (stand-ins as above).
int PBPPost005(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost007(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost104(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost121(int32_t a1, int32_t a2);
int PBPPost131(int32_t a1, int32_t a2, int32_t a3);
int PBPPost132(int32_t a1, int32_t a2);
int PBPPost136(int32_t a1, int32_t a2, int32_t a3);
int PBPPost140();
int PBPPost142(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost145(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost263(int32_t a1);
int PBPPost299();
int PBPPost307(int32_t a1);
int PBPPost309(int32_t a1, int32_t a2);
int PBPPost315(int32_t a1, int32_t a2);
int PBPPost320(int32_t a1, int32_t a2, int32_t a3);
int PBPPost322(int32_t a1, int32_t a2, int32_t a3);
int PBPPost334(int32_t a1, int32_t a2);

std::vector<std::string>& commentarycalls();
void CDMResetState();
