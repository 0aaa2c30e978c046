// Stand-in for the game's opening and closing of the sound driver behind
// sound/audio.h (the game's audio layer replaces it); the calls are counted
// for tests (sound/audio_testseam.h). The device probe sndcaps is the real
// driver's (sound/driver.cpp).
#include "sound/audio.h"
#include "sound/audio_testseam.h"

namespace {

int32_t driveropens = 0;
int32_t drivercloses = 0;

}  // namespace

void AUDInit() { ++driveropens; }

void AUDShutdown() { ++drivercloses; }

int32_t AUDStandinInits() { return driveropens; }
int32_t AUDStandinShutdowns() { return drivercloses; }
