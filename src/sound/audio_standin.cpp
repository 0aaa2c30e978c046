// Stand-ins for the commentary data the audio layer starts around a match
// (sound/audiosubsys.h): each call is recorded for tests; nothing is
// loaded. The per-frame feed is built (pbpstream.cpp).
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/audiosubsys.h"

namespace {
std::vector<std::string> standins;
void note(const char* what) { standins.emplace_back(what); }
}  // namespace

std::vector<std::string>& audiostandincalls() { return standins; }

void PBPInit() { note("PBPInit"); }
void PBPShutdown() { note("PBPShutdown"); }
