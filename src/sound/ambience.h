// The crowd ambience (AUDCrowd*, the CROWD sub-system of the audio layer):
// the game's front to the crowd engine (sound/crowd.h). It loads the crowd
// definition (row 116) and the crowd bank (row 117 at "Audio Quality" 2,
// else 132), applies the user's crowd volume, forwards events and fades or
// stops the crowd.
//
// Results: -1 when CROWD is not ready (AUDCrowdInit: when the driver is
// closed), -2 the crowd engine refused, -4 a negative event, -5 a file
// missing. While audio is paused CROWD is not ready and every call answers
// -1. Main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t kCrowdDefinitionRow = 116;
inline constexpr int32_t kCrowdBankRowHigh = 117;
inline constexpr int32_t kCrowdBankRowLow = 132;

// 0 at once when ready. volume is clamped to 0..100, the start level to
// 0..511; the files are loaded with the given flags added to their own.
int32_t AUDCrowdInit(int32_t volume, int32_t level, uint32_t flags);
// volume <= 0 fades out over length updates and marks the crowd faded;
// a positive volume (at most 100) fades a faded crowd back in, else ramps
// the running crowd's loudness to it over length updates.
int32_t AUDCrowdSetVolume(int32_t volume, int32_t length);
// AUDCrowdSetVolume over 25 updates.
int32_t AUDCrowdFade(int32_t volume);
// Percent; also the volume of the effects of bank slots 4 to 14.
int32_t AUDCrowdGetVolume();
int32_t AUDCrowdEvent(int32_t n);
int32_t AUDCrowdSetLevel(int32_t level);
// Fades to silence over 200 updates and has the service task shut the
// crowd down 200 ticks from now.
int32_t AUDCrowdFadeOutStop();
bool AUDCrowdIsStopped();
int32_t AUDCrowdShutdown();
// The service task's part: shuts the crowd down once its stop time has come.
void AUDCrowdServiceStop();
// Frees what the ambience holds and forgets its state (the layer's reset).
void AUDResetAmbience();
// Tests: the faded-out flag and the stop time (0 none).
bool AUDCrowdFadedOut();
int32_t AUDCrowdStopTime();
