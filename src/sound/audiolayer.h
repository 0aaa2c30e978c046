// The game's audio layer (prefix AUD): the game's single door to the sound
// library. It opens and closes the driver, keeps a table of loaded effect
// banks, plays effects on a 16-entry effect queue at the user's volumes
// (positioned sounds with stereo or surround placement), pauses and resumes
// all audio, runs one service task every 10 ticks and starts and stops the
// whole in-game audio set for a match.
//
// Where the layer lives (files of src/sound/):
//   AUDInit ... AUDSFX* AUDPause AUDService AUDBigFile* AUDGame*
//              audiolayer.cpp
//   AUDSFXPlayAux, AUDSFXPlay, CRWDReact*  game effects and crowd
//              reactions: gamesfx.cpp (declared in sound/audio.h)
//   AUDCrowd*  the crowd ambience over the crowd engine: ambience.h,
//              ambience.cpp
//   FESFX*     front-end effects: fesfx.h, fesfx.cpp
//   AUDSpeech* the arena announcer: announcer.h, announcer.cpp
//   AUDStream*, AUDPlaylist*  the streamer and its music queue: streamer.h,
//              streamer.cpp; CDM* the CD stream manager: cdmanager.h,
//              cdmanager.cpp; DIT* the organ: ditties.h, ditties.cpp
//   The commentary start is a stand-in meanwhile (audio_standin.cpp);
//   tests see its calls through audio_testseam.h.
//
// Volumes are given in percent (0..100) and handed to the library as
// percent x 127 / 100. Results: 0 success, -1 sub-system not ready, -2 the
// library refused, -4 bad slot, -5 a file or block could not be loaded, -6
// a voice could not be started (or a slot outside 0..16 in AUDSFXLoadBank).
// Everything runs on the main thread; AUDService runs from the cooperative
// system-task loop, never beside game code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- the bank slots ---------------------------------------------------------------

inline constexpr int32_t kAudSlots = 18;  // 0..17; slot 17 is never loaded
inline constexpr int32_t kAudLoadableSlots = 17;
inline constexpr int32_t kAudClipSlot = 16;  // also the one-shot clip's
inline constexpr int32_t kAudMenuSlot = 2;   // the only slot heard while paused

// The file rows of slots 0..16: the first at "Audio Quality" 2, the second
// otherwise; -1 for none.
struct AudioBankSlotFiles {
  int16_t quality2;
  int16_t other;
};
inline constexpr std::array<AudioBankSlotFiles, kAudLoadableSlots> AudioBankSlotTable = {{
    {-1, -1},                                   // 0 none
    {146, 146},                                 // 1 front-end effects
    {148, 148},                                 // 2 in-game menu effects
    {126, 141},                                 // 3 core game effects
    {127, 142}, {128, 143}, {129, 144},         // 4..6 game effect variants
    {119, 119}, {121, 121}, {123, 123}, {125, 125},  // 7..10 the oh group
    {118, 118}, {120, 120}, {122, 122}, {124, 124},  // 11..14 the cheer group
    {130, 130},                                 // 15 player mutters
    {131, 131},                                 // 16 period horn
}};

// One entry of the effect queue ("SFX Queue"), stored packed.
#pragma pack(push, 1)
struct EffectQueueEntry {
  uint8_t slot;
  uint8_t sound;
  int32_t voice;  // -1 free; 0 a silent effect the next reap frees
};
#pragma pack(pop)
inline constexpr int32_t kAudQueueEntries = 16;
static_assert(sizeof(EffectQueueEntry) == 6);
static_assert(offsetof(EffectQueueEntry, sound) == 1 && offsetof(EffectQueueEntry, voice) == 2);
static_assert(sizeof(EffectQueueEntry) * kAudQueueEntries == 96);

// ---- the driver ---------------------------------------------------------------------

// Opens the driver (0, at once when already open; -1 when the device cannot
// be opened). The shell's start-up service form takes no request (-1).
int32_t AUDInit(int32_t request);
// Shuts the ready sub-systems down (SFX, CROWD, STREAMER, SPEECH) and closes
// the driver; a no-op when closed.
void AUDShutdown();
// n: 0 driver, 1 SFX, 2 CROWD, 3 STREAMER, 4 SPEECH; false for every n
// while the driver is closed.
bool AUDIsReady(int32_t n);
// The sub-systems' own modules mark themselves ready (n 1..4) here.
void AUDSetReady(int32_t n, bool ready);
int32_t AUDSetMasterVolume(int32_t percent);
int32_t AUDGetMasterVolume();
// kind 0, 1, 2: the format words 0x2008, 0x12008, 0x2004; else word.
int32_t AUDSetFormat(int32_t kind, int32_t word);
int32_t AUDReverbOn();
int32_t AUDReverbOff();

// ---- effect banks and the queue -------------------------------------------------

int32_t AUDSFXInit();
int32_t AUDSFXShutdown();
int32_t AUDSFXLoadBank(int32_t slot, uint32_t flags);
int32_t AUDSFXFreeBank(int32_t slot);
void AUDSFXSetVolume(int32_t percent);
int32_t AUDSFXGetVolume();
// The queue entry, -6 when none is free or the library refused; 0 without
// playing for an empty slot or, except slot 2, while paused.
int32_t AUDSFXPlayBank(int32_t slot, int32_t sound);
int32_t AUDSFXPlayBankKey(int32_t slot, int32_t sound, int32_t percent);
int32_t AUDSFXPlayBankPan(int32_t slot, int32_t sound, int32_t percent);
// A sound placed by its offset from the listener (dx, height, dz in rink
// units) and the listener's 16-bit heading: the voice handle (0 for a
// silent one), -6 when no entry is free or the library refused. Surround
// plays the rear copy (sound + 64) for sounds behind the listener.
int32_t AUDSFXPlayStereo(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading);
int32_t AUDSFXPlaySurround(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading);
int32_t AUDSFXStopSound(int32_t slot, int32_t sound);
int32_t AUDSFXStopBank(int32_t slot);
int32_t AUDSFXStopAll();
// The lowest loaded slot of a variant group (4..6, 7..10, 11..14), -1 when
// none; any other slot answers for slot 0 only (never loaded).
int32_t AUDSFXLoadedVariant(int32_t slot);
int32_t AUDSFXReap();

// ---- pause ------------------------------------------------------------------------------

// One level: the first pause saves the ready flags and keeps only SFX ready
// (so menu clicks on slot 2 play and effects can be stopped); one resume
// restores them. AUDPause answers the driver-open flag.
int32_t AUDPause();
void AUDResume();
// Nonzero while paused (other modules' audio-paused test).
int32_t AUDBlockCount();

// ---- the service task and the one-shot clip --------------------------------------

int32_t AUDService();
// The announcer hands over a clip file image for slot 16 (the layer owns it
// from now on): the next service registers it and plays its sound 0, and
// frees it once it has finished. -1 while another clip is pending or
// playing (the image is then left to the caller).
int32_t AUDClipLoaded(void* image);
// 0 idle, 1 loaded, 2 playing.
int32_t AUDClipState();

// ---- the current archive's directory -------------------------------------------------

// 1 when the directory of the current archive (setbigfile) is in memory.
int32_t AUDBigFileReadDir();
// 1 with the entry's length and offset when the current archive has it.
int32_t AUDBigFileFind(const char* name, int32_t* length, int32_t* offset);

// ---- the match ------------------------------------------------------------------------

void AUDGameFadeOut(int32_t streamtoo);
void AUDGameSetVolumes();

// Tests: a loaded slot's bank handle (-1 when empty), the queue (null
// while SFX is not ready) and the last play request the layer made (also
// a silent one, which reaches no voice).
int32_t AUDSlotHandle(int32_t slot);
const EffectQueueEntry* AUDQueue();
struct EffectParams;
const EffectParams& AUDLastRequest();

// ---- resets ---------------------------------------------------------------------------

// Closes whatever the layer holds and forgets its state (tests, between
// cases). AUDResetState (sound/audio.h) only clears the match's records.
void AUDResetLayer();
// The game effects' record of calls (sfxcalls) and listener source.
void AUDResetGameEffects();
