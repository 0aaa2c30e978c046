// The mixer's control side: the sound lock, the 100 Hz update driven by the
// second timer thread, the 16 voices and their allocation, release and
// per-update modulation (ramp, envelope, tremolo, vibrato, bend), and the
// volumes and rate steps they hand to the mixer channels.
//
// Where each name lives (files of src/sound/):
//   lockaudio, unlockaudio, sndmixertick  the sound lock and the tick
//              that runs updates: soundlock.cpp
//   sndupdate, sndallocvoices, sndvoicereleased, sndvoice*  the voices:
//              voices.cpp
//   sndchannel*  the mixer channels' control values: channels.cpp
//   sndmixerstart, sndmixersetformat, sndchannelopen, sndmixcallback  the
//              rendering of the channels into the device buffer:
//              mixrender.cpp
//   newcdstream*, getstreamblock, stream*  the data streams: datastream.h
//   sndstream*  the stream playback service and the stream voice's
//              supplier: streamplay.h
//
// Threads: sndmixertick runs on the second timer thread (or the stepping
// thread in stepped time); everything else runs on game threads inside
// lockaudio. A tick that finds the lock held is counted and run by the
// holder when it leaves the lock, so the timer thread never waits for a game
// thread. Functions named *locked here assume the caller holds the lock.
#pragma once

#include <array>
#include <cstdint>

#include "sound/stages.h"

inline constexpr int32_t kVoiceCount = 16;
// Priority bound of the allocation's search: voices at or above it are only
// taken by a request of at least that priority.
inline constexpr int32_t kAllocPriorityBound = 102;

// One envelope segment: duration in updates (negative holds), level 0..127.
struct EnvelopeSegment {
  int32_t duration;
  int32_t level;
};

// One voice's control record (in memory only; never stored).
struct VoiceRecord {
  int32_t handle = 0;  // -1 for a voice reserved by another voice
  uint16_t patch = 0;
  uint8_t bank = 0;
  uint8_t blockspersecond = 15;
  uint8_t state = 0;  // 0 free, 1 playing, 2 group leader whose channel ended
  uint8_t priority = 0;
  uint8_t pan = 64;
  int16_t basepitch = 0;
  int16_t pitch = 0;
  int32_t start = 0;
  int32_t volumestep = 0;    // 16.16
  int32_t volumetarget = 0;  // 16.16
  int32_t volume = 0;        // 16.16, 0..127
  int32_t envelopestep = 0;  // 16.16
  int32_t envelopelevel = 0; // 16.16, 0..127
  int32_t envelopecountdown = 0;
  uint8_t velocityvolume = 127;
  uint8_t outputvolume = 0;
  uint8_t bendposition = 64;
  uint8_t segmentcount = 0;
  uint8_t segmentindex = 0;
  uint8_t reverbamount = 0;
  uint8_t sendlevel = 0;
  uint8_t leader = 0;
  uint8_t group = 0;
  uint8_t tremololength = 0;
  uint8_t vibratolength = 0;
  uint8_t tremoloposition = 0;
  uint8_t vibratoposition = 0;
  int16_t vibratodepth = 0;
  int16_t bendrange = 0;
  uint8_t mainvoice = 0;
  const EnvelopeSegment* envelope = nullptr;
  const int8_t* volumecurve = nullptr;  // 128 entries
  const int8_t* bendcurve = nullptr;    // 128 entries
  const int8_t* tremolotable = nullptr;
  const int8_t* vibratotable = nullptr;
};

// The sample a voice's channel plays and how the voice is placed (in
// memory only; the 16 bytes of the original's record, kept as its fields).
struct VoiceSlot {
  uint16_t samplerate = 22050;
  uint8_t bits = 16;
  uint8_t channels = 1;
  uint8_t codec = 0;
  uint8_t placement = 0;  // 0 stereo, 1 surround (mono samples only)
  uint8_t panmode = 1;    // 1 pan by position, 0 place by angle
  // Surround: the left and right gains of the last placement were
  // negative (phase-inverted).
  uint8_t phaseleft = 0;
  uint8_t phaseright = 0;
  int16_t azimuth = 0;  // a 16-bit turn: 0 ahead, 0x4000 right, 0x8000 behind
  int32_t length = 0;   // samples
};
static_assert(sizeof(VoiceSlot) == 16);

// What a mixer channel is told by the control side: in use, target volumes,
// rate step and send. The sample rendering reads these.
struct MixerChannelControl {
  bool inuse = false;
  int32_t sourcerate = 22050;  // Hz of the sample the channel plays
  // Current volumes 0..127; a surround placement may make one side
  // negative (down to -127): that side plays phase-inverted.
  int32_t left = 0;
  int32_t right = 0;
  int32_t lefttarget = 0;
  int32_t righttarget = 0;
  uint32_t ratestep = 0x10000;  // 16.16 source samples per output sample
  int32_t send = 0;             // 0..127
  // Stopped but still ramping its volumes down to 0 (at most 127 frames)
  // before it falls silent; its voice has been released already.
  bool stopping = false;
};

// ---- sound lock and timer tick (soundlock.cpp) ------------------------------

void lockaudio();
void unlockaudio();
// Once per timer tick on the second timer thread: runs the updates that are
// due (100 a second at any timer frequency), or counts the tick as deferred
// when a game thread holds the lock.
void sndmixertick();
// Counters for tests and the driver: ticks seen since the last frequency
// change (64 bits: never wraps), updates run, ticks waiting for the holder.
uint64_t sndtickcount();
uint64_t sndupdatecount();
int32_t snddeferredticks();
// Tests only: the tick counter as if that many ticks had run already.
void sndsettickcount(uint64_t ticks, uint64_t updates);

// ---- voices (voices.cpp) ------------------------------------------------------

// The 100 Hz update: counts it, serves the device, steps every playing
// voice. Caller holds the lock (the tick does; tests call it directly).
void sndupdate();
// Hook called first by each update (the device's serve); null for none.
using SoundUpdateHook = void (*)();
void sndsetservehook(SoundUpdateHook hook);

// The clip sequencer's and the crowd's steps, run by each update after the
// serve, clip step first; null removes one. They run under the lock and
// reach voices only through the *locked workers below.
void sndsetclipstep(SoundUpdateHook step);
void sndsetcrowdstep(SoundUpdateHook step);

// Allocates count voices of the mask at a priority; the first chosen voice's
// handle goes to *handle. The first voice index, or -9 with nothing taken.
int32_t sndallocvoices(uint32_t mask, int32_t count, int32_t priority, int32_t* handle);
// The release callback: the channel of voice index has ended.
void sndvoicereleased(int32_t index);
// Stops the voice's channel (and so releases it). Lock held.
void sndvoicestoplocked(int32_t index);
// Index of the voice a handle names, or -8 when the handle is not valid.
int32_t sndvoiceindex(int32_t handle);

// Output volume of a voice, 0..127, from volume, velocity, envelope, master
// volume, tremolo and volume curve.
int32_t sndvoiceoutputvolume(const VoiceRecord& voice);
// Effective pitch in cents from base pitch, bend and vibrato.
int32_t sndvoicepitch(const VoiceRecord& voice);
// Left and right volumes of a placement by pan position p at volume v.
void sndplacebyposition(int32_t p, int32_t v, int32_t* left, int32_t* right);
// Placement by angle: the pan law's sides as magnitudes (0..127).
void sndplacebyangle(int32_t angle, int32_t v, int32_t* left, int32_t* right);
// Surround placement of a mono sample: the pan law's sides, with the phase
// inversion a listener behind the sound hears as "from the rear": behind
// (angles 0x4000..0xBFFF) one side is negative. The slot's phase flags
// carry the last signs: moving within the rear keeps the inverted side
// (no jump in phase), coming from the front inverts the side that was the
// quieter one, and a move to the front removes the inversion. The flags
// are updated.
void sndplacesurround(VoiceSlot& slot, int32_t v, int32_t* left, int32_t* right);
// Rate step of a pitch for a sample rate at the output rate (16.16,
// truncated, at most 0x80000).
uint32_t sndpitchstep(int32_t pitch, int32_t samplerate, int32_t outputrate);

// Recomputes the output volume and the channel's target volumes, or the
// pitch and the channel's rate step, after a voice's inputs changed.
void sndvoicereplace(int32_t index);
void sndvoiceapplypitch(int32_t index);

VoiceRecord& sndvoice(int32_t index);
VoiceSlot& sndvoiceslot(int32_t index);
MixerChannelControl& sndchannel(int32_t index);
// Master volume 0..127 and output rate used by the voices.
void sndsetmastervolumelocked(int32_t volume);
int32_t sndmastervolume();
void sndsetoutputrate(int32_t rate);

// ---- voice operations (voiceops.cpp) ---------------------------------------
//
// Public: each takes the lock, returns -10 while the sound system is not
// open and -8 for an invalid handle or argument. An operation on a voice of
// a group applies to every playing voice of the group.

// The driver's open flag, which every public operation tests.
bool sndisopen();
void sndsetopen(bool open);

int32_t sndstop(int32_t handle);
// 1 when the handle's sound has ended, else 0.
int32_t sndfxdone(int32_t handle);
// Ramp to volume (-1..127) over at least one update; a ramp to -1 stops the
// voice when it falls below 0.
int32_t sndfade(int32_t handle, int32_t updates, int32_t volume);
int32_t sndsetvolume(int32_t handle, int32_t volume);
int32_t sndpitchbend(int32_t handle, int32_t position);
// Send 0 only: the channel's send = level x reverb amount x master reverb
// level / 16129.
int32_t sndsetsend(int32_t handle, int32_t send, int32_t level);
int32_t sndsetreverblevel(int32_t index, int32_t level);
int32_t sndreverblevel();
// Master volume 0..127 (else -8): every playing voice is re-placed.
int32_t sndsetmastervolume(int32_t volume);
// Samples the voice's decoder has delivered (the group leader's); -1 when
// its sound keeps no position (looped or streamed).
int32_t sndgetpos(int32_t handle);
// Play time left in hundredths of a second at the current pitch: the
// largest of a group; 0x7FFFFFFF for a sound with no end (looped or
// streamed); -1024 when no voice of the group plays.
int32_t sndtimeleft(int32_t handle);

// Lock-free workers of sndstop, sndsetvolume, sndpitchbend and sndtimeleft
// for code that already runs inside the lock (the update's steps): the same
// checks and results, without taking the lock, so that an update never
// re-enters it. The calls of the volume and bend workers are counted.
int32_t sndstoplocked(int32_t handle);
int32_t sndsetvolumelocked(int32_t handle, int32_t volume);
int32_t sndpitchbendlocked(int32_t handle, int32_t position);
int32_t sndtimeleftlocked(int32_t handle);
struct SoundWorkerCalls {
  uint64_t volume = 0;
  uint64_t bend = 0;
};
SoundWorkerCalls sndworkercalls();

// Lays the reverb's four lines out for an output rate: lengths are the
// smallest primes not below rate x 0.1, 0.07, 0.049, 0.0343 (truncated).
// -1 above 22050 Hz, nothing changed; else 0.
int32_t sndreverbsetup(int32_t rate);
// The four lengths sndreverbsetup would use.
std::array<int32_t, 4> sndreverblengths(int32_t rate);

// ---- channels (channels.cpp) ------------------------------------------------

// Stops a channel: the voice-release callback runs for its voice at once,
// and the channel ramps its volumes to 0 in the next mix (at most 127
// frames) before it falls silent, so a stop never clicks. Nothing happens
// to a channel not in use.
void sndchannelstop(int32_t index);
// The callback a channel's end calls with its voice index (the mixer start
// stores sndvoicereleased; null restores it).
using SoundReleaseFn = void (*)(int32_t index);
void sndsetreleasecallback(SoundReleaseFn release);
// Rate step, capped at 0x80000 (8 times).
void sndchannelsetrate(int32_t index, uint32_t step);
// Target volumes, -127..127 (a negative side plays phase-inverted).
void sndchannelsetvolumes(int32_t index, int32_t left, int32_t right);

// ---- rendering (mixrender.cpp) -------------------------------------------
//
// The device pulls audio through sndmixcallback, from inside the serve call
// of sndupdate and so inside the sound lock.

// Mixer start for an output format word: the stage table (float or integer
// set), the output converter and bytes per 256-frame piece from the sample
// bits (8: 1024, 2 or 4: 512, 1: 256), all channels free, the buffers clear
// and the reverb idle. -8 when the sample or rate bits are unusable (and
// nothing changes), else 0.
int32_t sndmixerstart(int32_t format, SoundReleaseFn release);
// A new output format: converter and bytes per piece again; the channels
// keep playing. -8 for unusable sample bits (nothing changes).
int32_t sndmixersetformat(int32_t format);
// Fills frames frames of the current format at buffer: pieces of at most
// 256 frames, each channel with per-frame volume ramps, the reverb while it
// is fed or ringing, then the output converter. Nothing before the start.
void sndmixcallback(void* buffer, int32_t frames);
// Bytes per 256-frame piece of the current format (0 before the start).
int32_t sndmixerpiecebytes();
// Opens channel index for a sound at a sample rate: chain, rate step
// (capped at 0x80000), target volumes and reverb send; the volumes start at
// 0 and ramp to their targets one step a frame. The quality bias plus the
// sound's own adjustment (clamped to 0..100) picks the resampler set. 0, or
// the chain's refusal (-15, -7, -14), -8 for a bad index, -10 before the
// mixer start.
int32_t sndchannelopen(int32_t index, const ChainSound& sound, int32_t samplerate, uint32_t step,
                       int32_t left, int32_t right, int32_t send, int32_t qualityadjust = 0);
// Frames the channel's decoder has delivered, or -1 when it keeps no
// position (looped and streamed sounds) or the channel is not open.
int32_t sndchannelposition(int32_t index);
// The mixer's stage table (tests set its slot 52 before the start to force
// the float set) and pieces since the reverb was last fed.
StageTable& sndmixerstages();
int32_t sndmixerquietpieces();

// ---- internal links between the files --------------------------------------

void sndcountupdate();
void sndresetlock();
void sndresetchannels();
void sndresetvoiceops();
void sndresetmixer();
// Quality bias of the driver (sound/driver.h), read at each channel open.
int32_t sndqualitybias();

// Clears the voices, channels, counters and lock state (sndresetvoices of
// the driver; tests use it between cases).
void sndresetvoices();
