// The sound services the rest of the game calls: the sound driver (the
// device probe, opening and closing the driver), the game's audio start and
// stop around a match, game effects and crowd reactions, the commentary
// queue and the organ.
//
// Where each prefix lives (files of src/sound/):
//   sndcaps    the device probe of the sound driver: driver.h, driver.cpp
//   AUD*       the game's audio layer (driver, effect banks and queue,
//              pause, service, the match's audio): audiolayer.h,
//              audiolayer.cpp; the crowd ambience AUDCrowd*: ambience.h
//   AUDSFXPlayAux, AUDSFXPlay, AUDSFXRandomMutter, AUDSFXStop, CRWDReact*
//              game effects and crowd reactions: this header; gamesfx.cpp
//   DIT*       the organ: ditties.h, ditties.cpp; the streamer and the CD
//              manager: streamer.h, cdmanager.h (audiosubsys.h lists them)
//   PBP*       stand-ins meanwhile: audiosubsys.h, audio_standin.cpp
//   Tests watch the game-facing calls through audio_testseam.h.
//   snd* sample chain  the stage table, decoders, resamplers, mix steps,
//              output converters and reverb: stages.h (its own index lists
//              the files)
//   snd* banks and patches  sndregisterbank, sndplayfx and the rest of the
//              bank table: banks.h, banks.cpp; the "PATl" and "PT" patch
//              forms, preparing and starting them: patches.h, patches.cpp
//   sndcrowd*  the crowd engine over "CRDl" definitions: crowd.h, crowd.cpp
//   sndclip*   the clip sequencer: clips.h, clips.cpp
#pragma once

#include <cstdint>

// ---- the sound driver -----------------------------------------------------------

// Capability bits of the sound device (-1 any device); 0 when none answers.
int32_t sndcaps(int32_t device);
// Opens the sound driver with the format chosen by "Audio Quality" (the
// shell's start-up form of AUDInit(-1), sound/audiolayer.h).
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

// A game sound effect (0 to 82) at a rink point, heard from camera 0; ids
// outside 0..82 and silent ids play nothing. The volume and the two zero
// arguments are accepted and ignored: effects play at the user's volumes.
void AUDSFXPlayAux(int32_t effect, int32_t volume, int32_t a, int32_t b, float x, float z);
// A crowd effect (49 to 58) of the loaded game-effect variant, unplaced.
void AUDSFXPlay(int32_t effect, int32_t a);
// Stops every effect (a period start, the replay controls).
void AUDSFXStop();
// A crowd reaction, kind 1 to 15: the crowd event first, then the reaction
// sound of the oh or cheer group; other kinds do nothing.
void CRWDReact(int32_t kind);
// A player mutter (77 to 81) at a rink point; as AUDSFXPlayAux.
void AUDSFXRandomMutter(int32_t effect, int32_t a, int32_t volume, float x, float z);

struct GameObject;
// Crowd reactions to a shot by where the shooter is, and to a player (the
// referee, a skater of the away flag, anyone else); silent while the puck's
// current objective is 68.
void CRWDReactShot(const GameObject* object);
void CRWDReactPlayer(const GameObject* object);

// Where effects are heard from: camera 0's position (rink units; y the
// height) and heading in radians. A stand-in camera at centre ice until the
// cameras hand theirs over through AUDSetListenerSource.
struct AudioListener {
  float x, y, z;
  float heading;
};
using AudioListenerFn = AudioListener (*)();
// Null restores the stand-in.
void AUDSetListenerSource(AudioListenerFn source);

// Back to the state before any match: no game audio running (the
// match-wide reset calls it).
void AUDResetState();
