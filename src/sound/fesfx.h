// Front-end sound effects: the front end's clicks, beeps and swooshes,
// sounds 0 to 12 of the front-end effect bank, played by number.
//
// This header is permanent. Until the front-end effects are built over the
// game's audio layer the bodies are a stand-in (fesfx_standin.cpp) that
// plays nothing and records every effect asked for (sound/fesfx_testseam.h),
// so the GUI's sounds can be tested today.
#pragma once

#include <cstdint>

// Loads the front-end bank (nothing when sound is off).
void FESFXLoad();
void FESFXFree();
// Plays sound n: the effect-queue entry, or -1 when the bank is not loaded
// or n is outside 0..12.
int32_t FESFXPlay(int32_t n);
void FESFXStopEffect(int32_t n);
void FESFXStopAll();
