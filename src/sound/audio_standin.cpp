// Stand-in for the match's audio behind sound/audio.h: calls are recorded
// (sound/audio_testseam.h); nothing is heard.
#include "sound/audio.h"
#include "sound/audio_testseam.h"

#include "match/calltrace.h"

namespace {
std::vector<std::string> calls;
bool running = false;
std::vector<std::string> sfx;
int32_t sfxcount = 0;
constexpr size_t kSfxKept = 256;
}  // namespace

std::vector<std::string>& audiocalls() { return calls; }

void AUDResetState() {
  calls.clear();
  running = false;
  sfx.clear();
  sfxcount = 0;
}

void AUDSFXPlayAux(int32_t effect, int32_t volume, int32_t, int32_t, float x, float z) {
  ++sfxcount;
  if (sfx.size() < kSfxKept)
    sfx.push_back("AUDSFXPlayAux " + std::to_string(effect) + " " + std::to_string(volume) + " " +
                  std::to_string(static_cast<int32_t>(x)) + " " + std::to_string(static_cast<int32_t>(z)));
}

void CRWDReact(int32_t kind) { calls.push_back("CRWDReact " + std::to_string(kind)); }

void AUDSFXPlay(int32_t effect, int32_t a) {
  ++sfxcount;
  if (sfx.size() < kSfxKept) sfx.push_back("AUDSFXPlay " + std::to_string(effect) + " " + std::to_string(a));
}

void AUDSFXRandomMutter(int32_t effect, int32_t, int32_t volume, float x, float z) {
  ++sfxcount;
  if (sfx.size() < kSfxKept)
    sfx.push_back("AUDSFXRandomMutter " + std::to_string(effect) + " " + std::to_string(volume) + " " +
                  std::to_string(static_cast<int32_t>(x)) + " " + std::to_string(static_cast<int32_t>(z)));
}

int32_t AUDSFXCount() { return sfxcount; }
std::vector<std::string>& sfxcalls() { return sfx; }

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
