// Stand-in for the sound services the game's main function calls: the
// sound device probe and the opening and closing of the sound driver around
// the trophy movie.
//
// The real sound driver replaces this file in place. Until then no sound
// library exists, so the probe finds no device and the game runs without
// sound; the driver calls are counted so that callers' tests can see them.
#pragma once

#include <cstdint>

// Capability bits of the sound device (-1 any device); 0 when none answers.
int32_t sndcaps(int32_t device);
// Opens the sound driver with the format chosen by "Audio Quality".
void AUDInit();
// Stops everything and closes the sound driver.
void AUDShutdown();

// Tests: calls of AUDInit and AUDShutdown so far.
int32_t AUDStandinInits();
int32_t AUDStandinShutdowns();
