// The clip sequencer: a queue of sound clips (effects of the banks) played
// one after another, each starting once the clip before it has at most a
// given time left, so that recorded words join into a sentence with a
// chosen overlap or gap. One volume serves the whole sequence and can be
// faded. The arena announcer builds its announcements with it.
//
// The queue is a ring of 20 entries; at most 19 are pending at once. The
// step runs inside the 100 Hz sound update, after the device's serve: the
// first clip starts at the first update after sndclipstart, and each clip
// plays from the next update's serve on.
//
// Results: the sound library's codes: 0 or an entry index, -1 not
// installed, -8 bad argument, -10 sound not open, -13 queue full.
//
// Threads: queueing, stopping, fading and ending take the sound lock; the
// step runs under it and stops, sets volumes and reads time left only
// through the lock-free workers (sound/mixer.h). Starting a clip from the
// step re-enters the (recursive) lock through the bank's start, which is
// safe: the update's own tick is marked busy, so no deferred tick runs
// inside it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kClipRing = 20;
inline constexpr int32_t kClipMaxPending = 19;
inline constexpr int32_t kClipNotStarted = -100;

// One queued clip (12 bytes; kept in memory only).
struct ClipEntry {
  uint8_t bank;        // bank handle
  int16_t threshold;   // starts once the clip before has no more than this many hundredths left
  int32_t sound;       // sound number in the bank
  int32_t voice;       // voice handle; kClipNotStarted until started
};
static_assert(sizeof(ClipEntry) == 12);
static_assert(offsetof(ClipEntry, threshold) == 2 && offsetof(ClipEntry, sound) == 4 && offsetof(ClipEntry, voice) == 8);

// Empties the ring and stops playing; then volume 0..127 (else -8), no
// ramp; installs the step and the clip end of the shutdown; 0.
int32_t sndclipinit(int32_t volume);
// Queues a clip: its entry index; -8 a negative threshold or a bank handle
// outside 0..255, -13 with 19 entries pending. Thresholds above 32767 are
// taken as 32767.
int32_t sndclipqueue(int32_t bank, int32_t sound, int32_t threshold);
// Sets the playing flag: the next step starts the first pending clip; 0.
int32_t sndclipstart();
// Stops the previous and the current clip, empties the ring, clears the
// playing flag; 0.
int32_t sndclipstop();
// 3 while playing, 2 otherwise.
int32_t sndclipstatus();
// Entry index 0..19: 8 not started, 3 playing, 7 finished; -1 otherwise.
int32_t sndclipstate(int32_t index);
// Samples played of the entry's voice (sndgetpos); -8 an index outside
// 0..19.
int32_t sndclippos(int32_t index);
// Fades the sequence volume to volume (-1..127, else -8) over updates (at
// least 1); a fade to -1 stops the sequence once the volume falls below 0.
int32_t sndclipvolume(int32_t volume, int32_t updates);
// Stops the sequence, removes the step and the end hook; 0.
int32_t sndclipend();

// The clip step of the sound update. Lock held.
void sndclipstep();

// What the sequencer holds, for tests.
struct ClipView {
  bool installed;
  bool playing;
  int32_t write;
  int32_t read;
  int32_t pending;
  int32_t volume;  // 16.16
  int32_t volumetarget;
  int32_t volumestep;
  int32_t current;   // voice handles, -1 none
  int32_t previous;
};
ClipView sndclipview();
ClipEntry sndclipentry(int32_t index);

// Forgets the sequencer without touching voices or hooks (tests).
void sndresetclips();
