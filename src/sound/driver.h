// The sound driver: opens and closes the output device through the sound
// library "kvqsnd.dll" (platform/soundlib.h, found through the module
// registry), chooses the output format, binds the mixer's callback to the
// library and owns the switches every sound operation tests: the open flag
// (sndisopen, sound/mixer.h), the device state, the output format and rate,
// the master volume and the quality bias. Its shutdown stops every voice and
// runs the other sound modules' end hooks in a fixed order.
//
// Threads: the device is opened and closed on the window thread (message
// 33280); the requester waits for the handler's done flag for at most
// kSoundWindowTicks timer ticks and answers -16 when it does not come, and
// a request given up on is never carried out later. The mixer tick runs on
// the second timer thread while the device is open. DirectSound start, stop
// and activation calls are made inside the sound lock; waveOut calls are
// not; the first start and the final stop run on the window thread while
// the mixer tick is not installed. The close never runs holding the lock.
//
// Results: 0, a count or a word, or the sound library's negative codes (-1
// failure, -8 bad argument or no usable format, -10 not open or no device,
// -11 wrong library version, -16 no window or timer, or the window thread
// did not answer).
#pragma once

#include <cstdint>

// Device states.
inline constexpr int32_t kSoundDeviceNone = 0;
inline constexpr int32_t kSoundDeviceDirect = 128;
inline constexpr int32_t kSoundDeviceWaveOut = 129;

// How long a requester waits for the window thread to open or close the
// device: five seconds of ticks (and of real time). Tests that make the
// window thread silent shorten it with sndsetwindowtimeout.
inline constexpr int32_t kSoundWindowTicks = 600;
void sndsetwindowtimeout(int32_t ticks);

// Loads the library: 0 (also when already loaded), -1 when it is missing
// or lacks an entry point (nothing stays loaded then), -11 for a version
// other than 0x30000 (the library stays loaded but unused).
int32_t loadsounddll();
// Unloads the library; 0.
int32_t freesounddll();
// Capability word of a device (128 DirectSound, 129 waveOut, anything else
// DirectSound, then waveOut when it answers 0), ORed with 0x10000 when not
// 0; 0 when there is no device or no usable library.
int32_t sndcaps(int32_t device);
// The format to open for a request (-1: anything the device offers): the
// preferred sample layout (8, 2, 4, 1) and rate (22050, 32000, 16000,
// 44100, 11025, 8000 Hz) both have, plus bit 17 when an explicit request
// and the capability both have it. 0 when nothing fits.
int32_t sndchooseformat(int32_t request, int32_t device);
// Opens the sound system: 0 (also when already open), or the failure of the
// device's open with everything it took given back.
int32_t sndinit(int32_t request, int32_t device);
// Stops every voice, runs the end hooks (clip sequencer, crowd, banks with
// -1, stream), closes the device; the open flag is cleared only when the
// close succeeded. -10 when not open, else the close's result.
int32_t sndexit();
// A new format chosen for a request (none: -8), set with sndsetformat.
int32_t sndreopen(int32_t request, int32_t device);
// Switches an open system to a format and device (-1: DirectSound when it
// answers, else waveOut). The format's rate and sample bits and the device
// are checked first: -8 changes nothing. -10 when not open, -1 when the
// device refused to start, else 0.
int32_t sndsetformat(int32_t format, int32_t device);
int32_t sndstartdevice();
int32_t sndstopdevice();
// The window activation hook: 1 starts the device again, 0 stops it.
void sndactivate(int32_t active);
// The current device's serve (the mixer's update calls it).
void sndserve();
// Stored as given; clamped to 0..100 when a voice starts; above 25 the
// interpolating resamplers are used.
void sndsetqualitybias(int32_t value);
// Types 10, 20, 30, 40, 50, 100, 110, 120 lay the reverb lines out for the
// output rate (0, or -1 above 22050 Hz); any other value changes nothing
// (-8).
int32_t sndsetreverbtype(int32_t type);
// Reverb index 0 only (else -8): stores the type and the two words (the
// game passes -1), applies the type, then the level (0 when the type is 0).
int32_t sndsetreverb(int32_t index, int32_t level, int32_t type, int32_t word1, int32_t word2);

int32_t snddevicestate();
int32_t sndformat();
int32_t sndoutputrate();

// The other sound modules' parts of the shutdown, each null until its owner
// sets it; sndexit calls them in field order.
struct SoundExitHooks {
  void (*clipsequencerend)() = nullptr;
  void (*crowdend)() = nullptr;
  int32_t (*releasebanks)(int32_t bank) = nullptr;  // called with -1: all
  void (*streamdetach)() = nullptr;
};
SoundExitHooks& sndexithooks();

// Tests: forgets the driver's state (library, device, hooks) without
// closing anything; the library is freed when loaded.
void sndresetdriver();
