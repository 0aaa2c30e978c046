// The streamer and its music queue over the stream playback service.
#include "sound/streamer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "sound/audiolayer.h"
#include "sound/banks.h"
#include "sound/datastream.h"
#include "sound/streamplay.h"

namespace {

// Keeps one stream reader attached to the playback service and feeds it files, either by
// resource-file row or from a music queue of offsets into a single stream file. S holds the reader
// and the wanted volume, and Q the queue's tables and jump state. AUDStreamInit has to succeed
// before the row and volume calls do anything. The queue's own calls mostly go straight to the
// service, and AUDMusicQueueStep, run repeatedly, completes faded jumps and queues the next entry
// once nothing is left to play.
constexpr int32_t kStreamerReady = 3;

struct Streamer {
  CdStream* reader = nullptr;
  int32_t buffersize = kStreamBuffer;
  int32_t volume = 100;  // the stream volume byte, 0..127
};
Streamer S;

struct Playlist {
  int32_t* offsets = nullptr;  // the offsets table, loaded whole
  int32_t offsetcount = 0;
  char* name = nullptr;     // "Streamer Filename"
  int32_t* queue = nullptr;  // "Streamer Queue"
  int32_t capacity = 0;
  int32_t count = 0;
  // The slot AUDPlaylistNext reads next; a slot holding 0 is empty and ends the list.
  int32_t position = 0;
  uint8_t loop = 0;  // 1 open, 2 open and looping
  // True from a clear until the first add, which queues its entry at once.
  bool first = false;
  uint8_t jump = kJumpNone;
  int32_t target = 0;
  int32_t deadline = 0;
};
Playlist Q;

// Ready: a reader, and the layer counts STREAMER ready (not while paused).
// Both, since a resume gives back the flag of a pause taken before a
// shutdown.
bool ready() { return S.reader != nullptr && AUDIsReady(kStreamerReady); }

// The row's path for the stream service; false when it cannot be resolved.
bool resolve(int32_t row, char (&path)[kRFPathSize]) {
  path[0] = 0;
  return RFResolve(path, row) >= 0 && path[0] != 0;
}

bool isopen() { return Q.queue != nullptr; }

// The offset of an entry of the offsets table; -1 outside it.
int32_t entryoffset(int32_t entry) {
  if (entry < 0 || entry >= Q.offsetcount) return -1;
  return Q.offsets[entry];
}

// Holds for the queue's buffer and queues the stream file from an entry.
void queueentry(int32_t entry) {
  const int32_t offset = entryoffset(entry);
  if (offset < 0) return;
  // The hold comes first because the service counts it as the files already queued plus one; taken
  // after the queueing, it would wait for one file too many.
  sndstreamhold(kPlaylistHoldBytes);
  sndstreamqueue(Q.name, offset);
}

bool deadlinepassed(int32_t deadline) { return tickdiff(getticks(), deadline) >= 0; }

}  // namespace

int32_t AUDStreamInit() {
  if (!AUDIsReady(0)) return -1;
  // Ready, or a reader kept across a pause (the resume makes it ready).
  if (S.reader != nullptr) return 0;
  setstreamblocks(kStreamBlocks);
  S.reader = newcdstreama(S.buffersize, kStreamReadSize, kStreamAllocFlags);
  if (S.reader == nullptr) return -5;
  EffectParams p;
  sndinitfxparams(&p);
  // The voice begins silent, so a file queued by AUDStreamPlayNoVol stays unheard until some fade
  // sets a level.
  p.volume = 0;
  p.send = kStreamReverbSend;
  if (sndstreamattach(S.reader, &p) != 0) {
    // A reader left in S would make the next init return 0 without being attached.
    freecdstream(S.reader);
    S.reader = nullptr;
    return -2;
  }
  AUDSetReady(kStreamerReady, true);
  return 0;
}

void AUDStreamShutdown() {
  // The reader is given back whenever it exists, also while a pause has
  // taken the ready flag away: nothing may outlive the shutdown.
  if (S.reader == nullptr) {
    AUDSetReady(kStreamerReady, false);
    return;
  }
  // AUDStreamStop refuses while a pause has taken the ready flag, so the service is then halted
  // directly.
  if (ready()) AUDStreamStop();
  else sndstreamhalt();
  waittickstasks(kStreamShutdownTicks);
  // Detaching gives held blocks back to the reader and makes the service forget it, so it must
  // come before the free.
  sndstreamdetach();
  freecdstream(S.reader);
  S.reader = nullptr;
  AUDSetReady(kStreamerReady, false);
}

void AUDStreamSetBufferSize(int32_t bytes) {
  if (bytes > 0) S.buffersize = bytes;
}

int32_t AUDStreamHold(int32_t bytes) {
  if (!ready()) return -1;
  return sndstreamhold(bytes) == 0 ? 0 : -2;
}

int32_t AUDStreamPlay(int32_t row, int32_t offset) {
  if (!ready()) return -1;
  char path[kRFPathSize];
  if (!resolve(row, path)) return -5;
  // Without the stop the new file would wait behind those already queued.
  if (AUDStreamIsPlaying() != 0) AUDStreamStop();
  if (sndstreamqueue(path, offset) != 0) return -5;
  // While no voice has started, this only stores the level the voice will start with.
  AUDStreamFade(gSettings.music_volume);
  return 0;
}

int32_t AUDStreamPlayNoVol(int32_t row, int32_t offset) {
  if (!ready()) return -1;
  char path[kRFPathSize];
  if (!resolve(row, path)) return -5;
  return sndstreamqueue(path, offset) == 0 ? 0 : -5;
}

int32_t AUDStreamPlayDefault(int32_t row) { return AUDStreamPlay(row, 0); }

int32_t AUDStreamStop() {
  if (!ready()) return -1;
  return sndstreamhalt() == 0 ? 0 : -2;
}

int32_t AUDStreamGetPos(int32_t* count, int32_t* position) {
  int32_t files = 0, ms = 0;
  if (ready()) sndstreamgetpos(&files, &ms);
  if (count) *count = files;
  if (position) *position = ms;
  return files > 0 || ms > 0 ? 1 : 0;
}

int32_t AUDStreamIsPlaying() { return AUDStreamGetPos(nullptr, nullptr); }

int32_t AUDStreamSetVolume(int32_t percent, int32_t steps) {
  if (!ready()) return -1;
  if (steps < 0) return -4;
  // 50 percent gives 50 * 127 / 100 = 63. The value is kept even if the service refuses the fade,
  // and the music queue fades back to it after a jump.
  S.volume = std::clamp(percent, 0, 100) * 127 / 100;
  return sndstreamfade(steps, S.volume) == 0 ? 0 : -2;
}

int32_t AUDStreamFade(int32_t percent) { return AUDStreamSetVolume(percent, kStreamFadeSteps); }

int32_t AUDStreamGetVolume() { return ready() ? S.volume : -1; }

// ---- the music queue --------------------------------------------------------------

int32_t AUDPlaylistOpen(int32_t capacity, const char* streamfile, const char* offsetsfile) {
  // An open queue is kept as it is and the new arguments are ignored.
  if (isopen()) return 0;
  if (capacity < 1 || streamfile == nullptr || std::strlen(streamfile) >= kPlaylistNameBytes) return -5;
  void* table = offsetsfile != nullptr ? loadfile0(offsetsfile, kStreamAllocFlags) : nullptr;
  if (table == nullptr) return -2;
  Q = Playlist{};
  Q.offsets = static_cast<int32_t*>(table);
  // Entries are 4 bytes each, so a 400-byte table holds 100.
  Q.offsetcount = blocksize(table) / 4;
  Q.name = static_cast<char*>(allocblock("Streamer Filename", kPlaylistNameBytes, kStreamAllocFlags));
  Q.queue = static_cast<int32_t*>(allocblock("Streamer Queue", capacity * 4, kStreamAllocFlags));
  if (Q.name == nullptr || Q.queue == nullptr) {
    // Close frees whichever blocks were obtained, the loaded table included.
    AUDPlaylistClose();
    return -5;
  }
  std::snprintf(Q.name, kPlaylistNameBytes, "%s", streamfile);
  Q.capacity = capacity;
  Q.loop = 1;
  // Needs the queue and capacity already set, since it zeroes that many slots.
  AUDPlaylistClear();
  Q.jump = kJumpNone;
  return 0;
}

// Frees the tables without halting the stream; the reset Q then reads as closed.
void AUDPlaylistClose() {
  if (Q.offsets) freeblock(Q.offsets);
  if (Q.name) freeblock(Q.name);
  if (Q.queue) freeblock(Q.queue);
  Q = Playlist{};
}

int32_t AUDPlaylistSetLoop(int32_t flag) {
  if (!isopen()) return -1;
  Q.loop = flag != 0 ? 2 : 1;
  return 0;
}

int32_t AUDPlaylistAdd(int32_t entry) {
  if (!isopen()) return -1;
  if (Q.count >= Q.capacity) return -2;
  if (entry <= 0 || entry >= Q.offsetcount) return -3;
  Q.queue[Q.count++] = entry;
  if (Q.first) {
    queueentry(entry);
    Q.first = false;
    // Steps past the entry just queued, so the step does not play it a second time.
    ++Q.position;
  }
  return 0;
}

int32_t AUDPlaylistNext() {
  if (!isopen()) return 0;
  // The capacity test comes first, as a full queue has no empty slot to stop at. With 7 and 9 in
  // four slots and looping on, calls give 7, 9, then slot 2 is empty and 7 comes again.
  if (Q.position >= Q.capacity || Q.queue[Q.position] == 0) {
    if (Q.loop != 2 || Q.count == 0) return 0;
    Q.position = 0;
  }
  return Q.queue[Q.position++];
}

// Must agree with AUDPlaylistNext, because the step asks here before taking an entry.
int32_t AUDPlaylistHasNext() {
  if (!isopen()) return 0;
  if (Q.loop == 2 && Q.count > 0) return 1;
  return Q.position < Q.capacity && Q.queue[Q.position] != 0 ? 1 : 0;
}

void AUDPlaylistClear() {
  if (!isopen()) return;
  std::fill(Q.queue, Q.queue + Q.capacity, 0);
  Q.count = Q.position = 0;
  Q.first = true;
  AUDStreamStop();
}

// Only starts the fade and records the target; the step makes the switch after the deadline.
// S.volume and the queue position stay unchanged, so the list later resumes where it was.
int32_t AUDPlaylistJump(int32_t entry) {
  if (!isopen()) return -1;
  sndstreamfade(kPlaylistFadeSteps, 0);
  Q.jump = kJumpPending;
  Q.target = entry;
  Q.deadline = getticks() + kPlaylistFadeTicks;
  return 0;
}

int32_t AUDPlaylistFadeOut() {
  // Acts only while a jump state is set; a pending jump is replaced and its target is never
  // queued.
  if (!isopen() || Q.jump == kJumpNone) return -1;
  sndstreamfade(kPlaylistFadeSteps, 0);
  Q.jump = kJumpFadeOut;
  Q.deadline = getticks() + kPlaylistFadeTicks;
  return 0;
}

bool AUDMusicQueueOpen() { return isopen(); }

void AUDMusicQueueStep() {
  if (!isopen()) return;
  if (Q.jump == kJumpPending && deadlinepassed(Q.deadline)) {
    // Halting empties the service, so the target starts at once instead of behind the old file.
    sndstreamhalt();
    queueentry(Q.target);
    Q.jump = kJumpDone;
    sndstreamfade(kPlaylistFadeSteps, S.volume);
  }
  if (Q.jump == kJumpFadeOut && deadlinepassed(Q.deadline)) {
    Q.jump = kJumpNone;
    // The position then reads as zero, so the code below can queue the next entry in this same
    // step.
    sndstreamhalt();
    sndstreamfade(kPlaylistFadeSteps, S.volume);
  }
  int32_t files = 0, ms = 0;
  sndstreamgetpos(&files, &ms);
  // At volume 0 nothing is taken from the queue, so the list waits in place until the volume is
  // raised.
  if (files == 0 && ms <= 0 && AUDPlaylistHasNext() != 0 && S.volume != 0) {
    if (Q.jump == kJumpDone) Q.jump = kJumpNone;
    queueentry(AUDPlaylistNext());
  }
  if (S.volume == 0 && AUDStreamIsPlaying() != 0) sndstreamhalt();
}

PlaylistView AUDPlaylistView() {
  return {isopen(), Q.capacity, Q.count, Q.position, Q.offsetcount, Q.loop, Q.jump, Q.first, Q.target, Q.deadline};
}

void AUDStreamResetState() {
  AUDPlaylistClose();
  if (S.reader != nullptr) {
    sndstreamdetach();
    freecdstream(S.reader);
  }
  // Also puts the buffer size back to its default.
  S = Streamer{};
}
