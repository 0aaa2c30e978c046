// The statistics tokens and cards the game flow shows at face-offs and
// anthems.
//
// This header is permanent; until the stat-token engine is built the
// bodies are stand-ins (tokens_standin.cpp): no card is chosen, no scorer is
// known, the calls are recorded for tests (tokencalls()).
#pragma once

#include <string>
#include <vector>

void STInit();
void STFree();
// A goalie's statistics card (side, roster slot).
void STGoalieCard(int side, int slot);
// Chooses a token for the situations given (10 entries, 255 unused); the
// card number (0-39) or -1 for none.
int STChooseToken(const unsigned char* situations, int count);
// The last goal's scorer as an object index (-1 none), from the token
// record.
int STScorerObject();

std::vector<std::string>& tokencalls();
void STResetState();
