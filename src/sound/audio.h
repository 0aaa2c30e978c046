// The sound services the rest of the game calls: the sound driver (the
// device probe, opening and closing the driver), the game's audio start and
// stop around a match, the commentary queue and the organ.
//
// Where each prefix lives (files of src/sound/):
//   sndcaps    the device probe of the sound driver: driver.h, driver.cpp
//   AUDInit, AUDShutdown  the game's opening and closing of the driver:
//              this header; stand-ins in sound_standin.cpp
//   AUDGame*, AUDResetState  the match's audio: this header; stand-ins in
//              audio_standin.cpp
//   PBP*       play-by-play commentary queue: this header; audio_standin.cpp
//   DIT*       organ ditties: this header; audio_standin.cpp
//   Tests watch the stand-ins through audio_testseam.h.
//   snd* sample chain  the stage table, decoders, resamplers, mix steps,
//              output converters and reverb: stages.h (its own index lists
//              the files)
//   snd* banks and patches  sndregisterbank, sndplayfx and the rest of the
//              bank table: banks.h, banks.cpp; the "PATl" and "PT" patch
//              forms, preparing and starting them: patches.h, patches.cpp
//   sndcrowd*  the crowd engine over "CRDl" definitions: crowd.h, crowd.cpp
//   sndclip*   the clip sequencer: clips.h, clips.cpp
//
// This header is permanent. Until the sound subsystem is built its bodies
// are stand-ins: the driver (sound_standin.cpp) finds no device, so the game
// runs without sound, and counts its calls; the match's audio
// (audio_standin.cpp) records its calls. Tests see both through
// sound/audio_testseam.h.
#pragma once

#include <cstdint>

// ---- the sound driver -----------------------------------------------------------

// Capability bits of the sound device (-1 any device); 0 when none answers.
int32_t sndcaps(int32_t device);
// Opens the sound driver with the format chosen by "Audio Quality".
void AUDInit();
// Stops everything and closes the sound driver.
void AUDShutdown();

// ---- the match's audio ------------------------------------------------------------

// Starts and stops the game's sound for a match.
void AUDGameStart();
void AUDGameStop();
// Streams the next queued commentary sample when due.
void PBPServiceQueue();
// Organ ditty of a kind; DITStop silences the organ.
void DITPlay(int32_t kind);
void DITStop();

// A game sound effect (0 to 82) at a rink point, volume 0 to 100.
void AUDSFXPlayAux(int32_t effect, int32_t volume, int32_t a, int32_t b, float x, float z);
// A crowd effect (49 to 58) of the current crowd bank.
void AUDSFXPlay(int32_t effect, int32_t a);
// A crowd reaction, kind 1 to 15 (2 boo, 8 to 10 cheers, 11 big cheer).
void CRWDReact(int32_t kind);
// A game effect at a rink point used for a crowd mutter.
void AUDSFXRandomMutter(int32_t effect, int32_t a, int32_t volume, float x, float z);

// Back to the state before any match: no game audio running (the
// match-wide reset calls it).
void AUDResetState();
