// The commentary manager, the play-by-play queue's dispatch and the crowd
// banks as the match's game flow uses them.
//
// This header is permanent; until the commentary manager is built the
// bodies are stand-ins (commentary_standin.cpp) that record each call for
// tests (commentarycalls()); nothing is said.
#pragma once

#include <string>
#include <vector>

// The commentary manager's mode (1 commentary, 2 with a statistics card).
void CDMRequest(int mode);
// 1 while a commentary request is queued.
int PBPQueued();
// Takes the best pending request; 1 when one was taken.
int pbpdispatch();
// Commentary muted (shootout) or not.
void AUDMuteCommentary(int muted);
// The crowd sound banks swapped for the next period (the audio layer's,
// audiolayer.cpp): another variant of each group, never the one loaded.
void AUDSwapCrowdBanks();

std::vector<std::string>& commentarycalls();
void CDMResetState();
