// The clip sequencer (see clips.h): the ring of queued clips, the sequence
// volume and the step that starts each clip when the one before has little
// enough time left.
#include "sound/clips.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

// One volume level in 16.16; the top volume, 127 x 65536 = 8323072, fits easily in an int32_t.
constexpr int32_t kOne = 65536;

// Zeroed entries would not do: voice 0 differs from kClipNotStarted, so sndclipstate would look it
// up as a started clip.
constexpr std::array<ClipEntry, kClipRing> freshring() {
  std::array<ClipEntry, kClipRing> ring{};
  for (ClipEntry& e : ring) e = ClipEntry{0, 0, 0, kClipNotStarted};
  return ring;
}

struct Sequencer {
  bool installed = false;
  // Atomic because sndclipstart sets it and sndclipstatus reads it without the sound lock.
  std::atomic<bool> playing{false};
  std::array<ClipEntry, kClipRing> ring = freshring();
  int32_t write = 0;
  int32_t read = 0;
  int32_t pending = 0;
  int32_t volume = 0;  // 16.16
  int32_t volumetarget = 0;
  int32_t volumestep = 0;
  int32_t current = -1;
  // Clips can overlap, so the one before may still sound; stops and fades must reach both handles.
  int32_t previous = -1;
};

Sequencer seq;

struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// The entries keep their voice handles, so sndclipstate still answers for clips already started.
void emptyring() {
  seq.write = 0;
  seq.read = 0;
  seq.pending = 0;
}

// sndclipstop's work. Lock held.
void stoplocked() {
  seq.playing = false;
  if (seq.previous >= 0) sndstoplocked(seq.previous);
  if (seq.current >= 0) sndstoplocked(seq.current);
  emptyring();
}

// Takes the oldest pending entry and starts its voice. Lock held; pending must be above 0.
void startentry() {
  ClipEntry& e = seq.ring[static_cast<size_t>(seq.read)];
  seq.read = (seq.read + 1) % kClipRing;
  --seq.pending;
  EffectParams r;
  sndinitfxparams(&r);
  r.bank = e.bank;
  r.patch = e.sound;
  // The sequence volume stays negative after a fade to -1; the clamp makes that 0 instead of
  // letting the cast wrap it to 255.
  r.volume = static_cast<uint8_t>(std::clamp(seq.volume >> 16, 0, 127));
  const int32_t handle = sndplayfx(&r);
  seq.previous = seq.current;
  seq.current = handle >= 0 ? handle : -1;
  // A clip that could not start reads as finished.
  e.voice = handle;
}

void clipendhook() { sndclipend(); }

}  // namespace

int32_t sndclipinit(int32_t volume) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  emptyring();
  seq.playing = false;
  // Checked after the reset: a bad volume still leaves the queue emptied and the playing flag
  // cleared.
  if (volume < 0 || volume > 127) return -8;
  seq.volume = seq.volumetarget = volume * kOne;
  seq.volumestep = 0;
  sndsetclipstep(sndclipstep);
  sndexithooks().clipsequencerend = clipendhook;
  seq.installed = true;
  return 0;
}

int32_t sndclipqueue(int32_t bank, int32_t sound, int32_t threshold) {
  if (!sndisopen()) return -10;
  if (!seq.installed) return -1;
  if (threshold < 0 || bank < 0 || bank > 255) return -8;
  AudioLock lock;
  if (seq.pending >= kClipMaxPending) return -13;
  const int32_t index = seq.write;
  // The cap comes before the narrowing: 40000 is stored as 32767, where a plain cast would give
  // -25536.
  seq.ring[static_cast<size_t>(index)] = ClipEntry{static_cast<uint8_t>(bank), static_cast<int16_t>(std::min(threshold, 32767)),
                                                   sound, kClipNotStarted};
  seq.write = (seq.write + 1) % kClipRing;
  ++seq.pending;
  // The index names a slot, not a clip: after 20 more clips are queued, the same index is in use
  // again.
  return index;
}

// Only raises the flag; sndclipstep does the starting. With nothing queued and no clip sounding,
// the next step clears it again.
int32_t sndclipstart() {
  seq.playing = true;
  return 0;
}

int32_t sndclipstop() {
  if (!sndisopen()) return -10;
  if (!seq.installed) return -1;
  AudioLock lock;
  stoplocked();
  return 0;
}

int32_t sndclipstatus() {
  if (!sndisopen()) return -10;
  if (!seq.installed) return -1;
  return seq.playing.load() ? 3 : 2;
}

int32_t sndclipstate(int32_t index) {
  if (!sndisopen()) return -10;
  if (index < 0 || index >= kClipRing) return -1;
  AudioLock lock;
  const int32_t voice = seq.ring[static_cast<size_t>(index)].voice;
  if (voice == kClipNotStarted) return 8;
  return sndvoiceindex(voice) >= 0 ? 3 : 7;
}

int32_t sndclippos(int32_t index) {
  if (!sndisopen()) return -10;
  if (index < 0 || index >= kClipRing) return -8;
  AudioLock lock;
  return sndgetpos(seq.ring[static_cast<size_t>(index)].voice);
}

int32_t sndclipvolume(int32_t volume, int32_t updates) {
  if (!sndisopen()) return -10;
  if (volume < -1 || volume > 127) return -8;
  AudioLock lock;
  seq.volumetarget = volume * kOne;
  // From 100 to 0 over 50 updates: -6553600 / 50 = -131072, two levels an update. The division
  // truncates, so a fade may need an extra update: 65536 over 3 gives 21845, which lands on the
  // fourth.
  int32_t step = (seq.volumetarget - seq.volume) / std::max(updates, 1);
  // A fade too small for its length still moves by one unit an update.
  if (step == 0 && seq.volumetarget != seq.volume) step = seq.volumetarget > seq.volume ? 1 : -1;
  seq.volumestep = step;
  return 0;
}

int32_t sndclipend() {
  if (!sndisopen()) return -10;
  if (!seq.installed) return -1;
  AudioLock lock;
  stoplocked();
  sndsetclipstep(nullptr);
  seq.installed = false;
  // Removes the hook only if it is still this sequencer's own.
  if (sndexithooks().clipsequencerend == clipendhook) sndexithooks().clipsequencerend = nullptr;
  return 0;
}

void sndclipstep() {
  // The fade runs before the playing check, so it advances even while no sequence plays.
  if (seq.volumestep != 0) {
    const int64_t next = int64_t{seq.volume} + seq.volumestep;
    const bool reached = seq.volumestep > 0 ? next >= seq.volumetarget : next <= seq.volumetarget;
    seq.volume = reached ? seq.volumetarget : static_cast<int32_t>(next);
    if (reached) seq.volumestep = 0;
    // A fade to 0 goes on playing silently; only a target of -1 gets here.
    if (seq.volume < 0) {
      stoplocked();
    } else {
      const int32_t volume = seq.volume >> 16;
      if (seq.previous >= 0) sndsetvolumelocked(seq.previous, volume);
      if (seq.current >= 0) sndsetvolumelocked(seq.current, volume);
    }
  }
  if (!seq.playing.load()) return;
  if (seq.pending > 0) {
    const ClipEntry& e = seq.ring[static_cast<size_t>(seq.read)];
    // A finished or absent clip has no time left (a negative answer).
    const int32_t left = seq.current >= 0 ? sndtimeleftlocked(seq.current) : -1;
    // With threshold 20, the next clip waits at 35 left and starts at 20. An absent clip's -1 lets
    // even threshold 0 through. At most one clip starts per step.
    if (e.threshold < left) return;
    startentry();
  } else if (seq.current < 0 || sndvoiceindex(seq.current) < 0) {
    // The flag outlasts the queue until the last voice ends, so sndclipstatus reports 3 to the end
    // of the sentence.
    seq.playing = false;
  }
}

ClipView sndclipview() {
  return ClipView{seq.installed, seq.playing.load(), seq.write, seq.read, seq.pending, seq.volume,
                  seq.volumetarget, seq.volumestep, seq.current, seq.previous};
}

ClipEntry sndclipentry(int32_t index) {
  if (index < 0 || index >= kClipRing) return ClipEntry{0, 0, 0, kClipNotStarted};
  return seq.ring[static_cast<size_t>(index)];
}

void sndresetclips() {
  seq.installed = false;
  seq.playing = false;
  // emptyring alone would leave old voice handles in the entries.
  seq.ring = freshring();
  emptyring();
  seq.volume = seq.volumetarget = seq.volumestep = 0;
  seq.current = seq.previous = -1;
}
