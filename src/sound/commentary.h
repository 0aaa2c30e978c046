// The commentary manager, the play-by-play queue's dispatch and the crowd
// banks as the match's game flow uses them.
//
// This header is permanent; until the commentary manager is built the
// bodies are stand-ins (commentary_standin.cpp) that record each call for
// tests (commentarycalls()); nothing is said.
#pragma once

#include <cstdint>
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

std::vector<std::string>& commentarycalls();
void CDMResetState();
