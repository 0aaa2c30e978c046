// Tests: what the match asked of the game's audio (the layer keeps a record
// of the game-facing calls whether or not anything sounds) and what the
// stand-in sub-systems (audio_standin.cpp) were asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Recorded calls of the match's audio, oldest first, e.g. "DITPlay 259",
// "CRWDReact 10", "AUDGameStart".
std::vector<std::string>& audiocalls();
// True between AUDGameStart and AUDGameStop.
bool AUDGameRunning();

// Effects played through AUDSFXPlayAux since the reset: how many, and the
// first 256 of them ("AUDSFXPlayAux effect volume x z", x and z truncated;
// also "AUDSFXPlay effect 0" and "AUDSFXRandomMutter effect volume x z").
int32_t AUDSFXCount();
std::vector<std::string>& sfxcalls();

// The stand-in sub-systems' calls, e.g. "AUDStreamInit", "AUDSpeechInit 4",
// "CDMInit", "PBPInit".
std::vector<std::string>& audiostandincalls();
