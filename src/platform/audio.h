// The audio device under the sound library: a device is opened for a sample
// layout (1 8-bit mono, 2 8-bit stereo, 4 16-bit mono, 8 16-bit stereo) and
// a rate, started and stopped, and fed only by serve, which pulls rendered
// frames from the mixer through the pull function given at open.
//
// Backends: none (capability 0: the game runs silent), capture (headless:
// each serve pulls exactly one 100 Hz update's frames, rate / 100 with the
// fraction carried, and keeps every byte for tests and the WAV writer), and
// sdl (a queue the SDL audio thread drains; see AudioQueue).
//
// AudioQueue is the latency policy of a real device: serve tops the queue up
// to a target fill of a few updates and never past it, so a stalled consumer
// neither grows memory nor leaves stale sound queued; a consumer that finds
// the queue empty while started counts one under-run and gets silence, and
// the next serve refills to the target only, with no burst to make up lost
// time. Stop clears the queue.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

// Fills frames frames of the open layout at dest.
using AudioPullFn = void (*)(void* dest, int32_t frames);

// Target fill of a queued device, in 100 Hz updates.
inline constexpr int32_t kAudioTargetUpdates = 4;

// Bytes per frame of a layout, 0 for anything else.
int32_t audio_frame_bytes(int32_t layout);

struct AudioQueue {
  std::deque<uint8_t> bytes;
  int32_t layout = 0;
  int32_t frame_bytes = 0;
  int32_t target_frames = 0;  // serve fills up to this, never past it
  bool started = false;
  int64_t underruns = 0;
};

// Sets the queue up for a layout and rate: empty, stopped, target
// kAudioTargetUpdates updates of frames. False for a bad layout or rate.
bool audio_queue_setup(AudioQueue& q, int32_t layout, int32_t rate);
// Tops the queue up to its target through pull; nothing when stopped.
void audio_queue_serve(AudioQueue& q, AudioPullFn pull);
// The consumer's side: takes n bytes into dest, silence (0x80 for 8-bit
// layouts, 0 else) for what the queue lacks. A take that finds the queue
// empty while started counts an under-run. Returns the bytes taken from
// the queue.
int32_t audio_queue_take(AudioQueue& q, uint8_t* dest, int32_t n);
void audio_queue_start(AudioQueue& q);
// Stops and clears the queue.
void audio_queue_stop(AudioQueue& q);

// The capture device's per-update pull: frames of the next update at rate,
// carrying the remainder of rate / 100 in *carry (0..99).
int32_t audio_update_frames(int32_t rate, int32_t* carry);

// ---- the device -------------------------------------------------------------

enum class AudioBackend { none, capture, sdl };

// Chooses the backend used by the next open. Until a choice is made: sdl
// when the window backend is sdl, else none (headless runs stay silent).
void audio_select(AudioBackend backend);
AudioBackend audio_selected();
// Capability word of the selected backend: layout bits 0..3 and rate bits
// 8..13 as the sound library's format word; 0 when there is no device.
int32_t audio_caps();
// Opens the device; false when it is refused (bad layout or rate, no
// device, a device already open).
bool audio_open(int32_t layout, int32_t rate, AudioPullFn pull);
bool audio_start();
void audio_stop();
void audio_close();
bool audio_is_open();
// Feeds the device: capture pulls one update's frames; sdl tops its queue
// up; none does nothing.
void audio_serve();
// Everything the capture device has pulled since it was opened.
const std::vector<uint8_t>& audio_captured();
// The sdl backend's queue: under-runs so far and bytes waiting.
int64_t audio_underruns();
int32_t audio_queued_bytes();
int32_t audio_open_layout();
int32_t audio_open_rate();

// ---- WAV files (wav.cpp) --------------------------------------------------

// The image of a PCM WAV file holding device bytes of a layout at a rate
// (8-bit samples unsigned, 16-bit signed little-endian, as the device
// holds them). Empty for a bad layout or rate, data that is not whole
// frames, or data too long for the file's 32-bit sizes.
std::vector<uint8_t> audio_wav_image(int32_t layout, int32_t rate, std::span<const uint8_t> data);
// Writes that image to a file, replacing it atomically; false when the
// image is empty or the file could not be written whole.
bool audio_write_wav(std::string_view host_path, int32_t layout, int32_t rate, std::span<const uint8_t> data);

}  // namespace plat
