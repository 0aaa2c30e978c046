// Stand-in for the sound driver behind sound/audio.h: no device answers,
// so the game runs without sound; the driver's opening and closing are
// counted for tests (sound/audio_testseam.h).
#include "sound/audio.h"
#include "sound/audio_testseam.h"

namespace {

int32_t driveropens = 0;
int32_t drivercloses = 0;

}  // namespace

int32_t sndcaps(int32_t) { return 0; }

void AUDInit() { ++driveropens; }

void AUDShutdown() { ++drivercloses; }

int32_t AUDStandinInits() { return driveropens; }
int32_t AUDStandinShutdowns() { return drivercloses; }
