// Front-end sound effects: the front end's clicks, beeps and swooshes,
// sounds 0 to 12 of the front-end effect bank, played by number.
//
// The bodies (fesfx.cpp) play through the game's audio layer (bank slot 1)
// and record every effect asked for (sound/fesfx_testseam.h), so the GUI's
// sounds can be tested whether or not a device is open.
#pragma once

#include <cstdint>

// Starts the effect queue and loads the front-end bank at the "Sound
// Volume" setting (nothing when sound is off). The front-end start calls it.
void FESFXLoad();
void FESFXFree();
// Plays sound n: the effect-queue entry, or -1 when the bank is not loaded
// or n is outside 0..12.
int32_t FESFXPlay(int32_t n);
void FESFXStopEffect(int32_t n);
void FESFXStopAll();
