// Front-end effects over the audio layer: the front-end bank in slot 1,
// its sounds 0 to 12 played by number. Every valid request is also
// recorded (sound/fesfx_testseam.h), heard or not.
#include "sound/fesfx.h"

#include "shell/config.h"
#include "shell/gamemain.h"
#include "sound/audiolayer.h"
#include "sound/fesfx_testseam.h"

namespace {

constexpr int32_t kFrontSlot = 1;
constexpr uint32_t kFrontFlags = 768;
constexpr int32_t kFrontSounds = 13;

bool loaded = false;
std::vector<int32_t> played;

}  // namespace

void FESFXLoad() {
  loaded = false;
  if (nosoundflag != 0) return;
  if (AUDSFXInit() != 0 || AUDSFXLoadBank(kFrontSlot, kFrontFlags) != 0) return;
  AUDSFXSetVolume(gSettings.sound_volume);
  loaded = true;
}

void FESFXFree() {
  if (nosoundflag == 0 && loaded) {
    AUDSFXStopBank(kFrontSlot);
    AUDSFXShutdown();
  }
  loaded = false;
}

int32_t FESFXPlay(int32_t n) {
  if (n < 0 || n >= kFrontSounds) return -1;
  played.push_back(n);
  if (!loaded) return -1;
  return AUDSFXPlayBank(kFrontSlot, n);
}

void FESFXStopEffect(int32_t n) {
  if (loaded && n >= 0 && n < kFrontSounds) AUDSFXStopSound(kFrontSlot, n);
}

void FESFXStopAll() {
  if (loaded) AUDSFXStopBank(kFrontSlot);
}

bool FESFXLoaded() { return loaded; }
std::vector<int32_t>& fesfxplayed() { return played; }
void resetfesfx() { played.clear(); }
