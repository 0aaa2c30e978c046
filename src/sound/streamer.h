// The streamer (prefix AUDStream): the game's one streamed voice, used for
// front-end music, organ tunes, commentary phrases and movie sound. It owns
// the stream reader (15 blocks of a 102400-byte buffer read 8192 bytes at a
// time), attaches the stream voice, queues files by their row of the
// resource-file table and fades the stream volume.
//
// A music queue (AUDPlaylist*) plays a list of entries of one stream file
// through an offsets table; its step runs from the audio layer's service
// task every 10 ticks while it is open.
//
// Results: 0 success; -1 STREAMER is not ready (AUDStreamInit: the driver
// is closed; every call between AUDPause and AUDResume); -2 the sound
// library refused; -4 a negative fade length; -5 the reader could not be
// made or a file could not be queued.
//
// Volumes are percent (0..100); the stream volume byte keeps the last
// volume set as percent x 127 / 100 (100 before the first call).
#pragma once

#include <cstdint>

inline constexpr int32_t kStreamBuffer = 102400;
inline constexpr int32_t kStreamBlocks = 15;
inline constexpr int32_t kStreamReadSize = 8192;
inline constexpr uint32_t kStreamAllocFlags = 768;
inline constexpr int32_t kStreamReverbSend = 96;
inline constexpr int32_t kStreamFadeSteps = 25;
inline constexpr int32_t kStreamShutdownTicks = 20;

int32_t AUDStreamInit();
void AUDStreamShutdown();
// The buffer size of the next AUDStreamInit (positive sizes only).
void AUDStreamSetBufferSize(int32_t bytes);
int32_t AUDStreamHold(int32_t bytes);
// Stops a playing stream, queues the row's file from offset and fades to
// "Music Volume".
int32_t AUDStreamPlay(int32_t row, int32_t offset);
// Queues the row's file behind what is queued; the volume is left alone.
int32_t AUDStreamPlayNoVol(int32_t row, int32_t offset);
int32_t AUDStreamPlayDefault(int32_t row);
int32_t AUDStreamStop();
// 1 when files are queued or the play position (milliseconds left of the
// current file) is above 0.
int32_t AUDStreamIsPlaying();
int32_t AUDStreamGetPos(int32_t* count, int32_t* position);
int32_t AUDStreamSetVolume(int32_t percent, int32_t steps);
int32_t AUDStreamFade(int32_t percent);
int32_t AUDStreamGetVolume();

// ---- the music queue --------------------------------------------------------------

inline constexpr int32_t kPlaylistHoldBytes = 75000;
inline constexpr int32_t kPlaylistFadeSteps = 100;
inline constexpr int32_t kPlaylistFadeTicks = 100;
inline constexpr int32_t kPlaylistNameBytes = 80;

// Jump states.
inline constexpr uint8_t kJumpNone = 0;
inline constexpr uint8_t kJumpPending = 1;
inline constexpr uint8_t kJumpDone = 2;
inline constexpr uint8_t kJumpFadeOut = 255;

// 0 when opened or already open; -2 when the offsets table cannot be
// loaded, -5 for a capacity below 1 or a name that does not fit.
int32_t AUDPlaylistOpen(int32_t capacity, const char* streamfile, const char* offsetsfile);
void AUDPlaylistClose();
int32_t AUDPlaylistSetLoop(int32_t flag);
// -1 not open, -2 full, -3 an entry outside the offsets table (or 0, the
// empty slot).
int32_t AUDPlaylistAdd(int32_t entry);
int32_t AUDPlaylistNext();
int32_t AUDPlaylistHasNext();
void AUDPlaylistClear();
int32_t AUDPlaylistJump(int32_t entry);
int32_t AUDPlaylistFadeOut();

// What the music queue holds, for tests.
struct PlaylistView {
  bool open;
  int32_t capacity, count, position, offsets;
  uint8_t loop, jump;
  bool first;
  int32_t target, deadline;
};
PlaylistView AUDPlaylistView();

// Back to the state before any call (tests and the audio layer's reset):
// the reader freed, the queue closed, the volume byte 100.
void AUDStreamResetState();
