// Stand-ins for the sub-systems the audio layer starts around a match
// (sound/audiosubsys.h) and for the commentary queue and the organ
// (sound/audio.h): each call is recorded for tests; nothing is heard.
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/audiosubsys.h"

#include "match/calltrace.h"

namespace {
std::vector<std::string> standins;
void note(const char* what) { standins.emplace_back(what); }
}  // namespace

std::vector<std::string>& audiostandincalls() { return standins; }

int32_t AUDStreamInit() {
  note("AUDStreamInit");
  return 0;
}
void AUDStreamShutdown() { note("AUDStreamShutdown"); }
void AUDStreamFade(int32_t volume, int32_t length) {
  standins.push_back("AUDStreamFade " + std::to_string(volume) + " " + std::to_string(length));
}
void DITLoadIndex() { note("DITLoadIndex"); }
void DITFreeIndex() { note("DITFreeIndex"); }
void CDMInit() { note("CDMInit"); }
void CDMShutdown() { note("CDMShutdown"); }
void CDMPause() { note("CDMPause"); }
void CDMResume() { note("CDMResume"); }
void PBPInit() { note("PBPInit"); }
void PBPShutdown() { note("PBPShutdown"); }
bool AUDMusicQueueOpen() { return false; }
void AUDMusicQueueStep() {}

void PBPServiceQueue() { CallTrace("PBPServiceQueue"); }

void DITPlay(int32_t kind) {
  audiocalls().push_back("DITPlay " + std::to_string(kind));
  CallTrace("DITPlay", kind);
}

void DITStop() { CallTrace("DITStop"); }
