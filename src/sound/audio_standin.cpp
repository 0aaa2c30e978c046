// The audio layer's log of stand-in calls (sound/audio_testseam.h). The
// commentary data it starts around a match are built (pbpstream.cpp) and
// record their calls in the commentary log instead, so nothing writes here
// now.
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/audiosubsys.h"

namespace {
std::vector<std::string> standins;
}  // namespace

std::vector<std::string>& audiostandincalls() { return standins; }

