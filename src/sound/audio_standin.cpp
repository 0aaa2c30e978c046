// Stand-in for the match's audio behind sound/audio.h: calls are recorded
// (sound/audio_testseam.h); nothing is heard.
#include "sound/audio.h"
#include "sound/audio_testseam.h"

#include "match/calltrace.h"

namespace {
std::vector<std::string> calls;
bool running = false;
}  // namespace

std::vector<std::string>& audiocalls() { return calls; }

void AUDResetState() {
  calls.clear();
  running = false;
}

void AUDGameStart() {
  calls.push_back("AUDGameStart");
  running = true;
}

void AUDGameStop() {
  calls.push_back("AUDGameStop");
  running = false;
}

bool AUDGameRunning() { return running; }

void PBPServiceQueue() { CallTrace("PBPServiceQueue"); }

void DITPlay(int32_t kind) {
  calls.push_back("DITPlay " + std::to_string(kind));
  CallTrace("DITPlay", kind);
}

void DITStop() { CallTrace("DITStop"); }
