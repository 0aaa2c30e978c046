// Stand-ins of the commentary manager (sound/commentary.h): calls recorded,
// nothing queued, nothing said.
#include "sound/commentary.h"

namespace {
std::vector<std::string> calls;
}

std::vector<std::string>& commentarycalls() { return calls; }
void CDMResetState() { calls.clear(); }
void CDMRequest(int mode) { calls.push_back("CDMRequest " + std::to_string(mode)); }
int PBPQueued() { return 0; }
int pbpdispatch() { return 0; }
void AUDMuteCommentary(int muted) { calls.push_back("AUDMuteCommentary " + std::to_string(muted)); }
