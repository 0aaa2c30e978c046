#include "sound/audio.h"
#include "sound/audio_testseam.h"

namespace {

int32_t g_inits = 0;
int32_t g_shutdowns = 0;

}  // namespace

int32_t sndcaps(int32_t) { return 0; }

void AUDInit() { ++g_inits; }

void AUDShutdown() { ++g_shutdowns; }

int32_t AUDStandinInits() { return g_inits; }
int32_t AUDStandinShutdowns() { return g_shutdowns; }
