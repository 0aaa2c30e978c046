// Tests only: what the sound stand-ins (audio_standin.cpp,
// sound_standin.cpp) were asked and the state they keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Recorded calls of the match's audio, oldest first, e.g. "DITPlay 259".
std::vector<std::string>& audiocalls();
// True between AUDGameStart and AUDGameStop.
bool AUDGameRunning();
// Calls of AUDInit and AUDShutdown so far.
int32_t AUDStandinInits();
int32_t AUDStandinShutdowns();

// Effects played through AUDSFXPlayAux since the reset: how many, and the
// first 256 of them ("AUDSFXPlayAux effect volume x z", x and z truncated).
int32_t AUDSFXCount();
std::vector<std::string>& sfxcalls();
