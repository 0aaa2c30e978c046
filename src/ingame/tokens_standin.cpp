// Stand-ins of the stat-token engine's cards (ingame/tokens.h).
#include "ingame/tokens.h"

namespace {
// The recorded calls in order, one string each; tokencalls hands out the list itself, not a copy.
std::vector<std::string> calls;
}

std::vector<std::string>& tokencalls() { return calls; }
void STResetState() { calls.clear(); }
void STInit() { calls.push_back("STInit"); }
void STFree() { calls.push_back("STFree"); }
void STGoalieCard(int side, int slot) {
  calls.push_back("STGoalieCard " + std::to_string(side) + " " + std::to_string(slot));
}
// -1 means that no fact was chosen.
int STChooseToken(const unsigned char*, int) { return -1; }
int STScorerObject() { return -1; }
