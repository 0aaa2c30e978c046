// The audio device's queue policy and the none and capture backends.
#include "platform/audio.h"

#include <algorithm>
#include <mutex>

#include "platform/audio_backend.h"
#include "platform/backend.h"

namespace plat {

namespace {

// queuemutex guards queue alone; the other fields are used without a lock, so only the thread that
// drives the device may touch them.
struct Device {
  AudioBackend selected = AudioBackend::none;
  bool chosen = false;  // selected by audio_select; else the default below
  bool open = false;
  bool started = false;
  int32_t layout = 0;
  int32_t rate = 0;
  int32_t carry = 0;
  AudioPullFn pull = nullptr;
  std::vector<uint8_t> captured;
  std::vector<uint8_t> scratch;
  // The sdl backend's queue, drained by SDL's audio thread under the mutex.
  AudioQueue queue;
  std::mutex queuemutex;
};

Device device;

// Every layout, and 8000 to 44100 Hz, for the capture device.
constexpr int32_t kCaptureCaps = 0x0F | 0x3F00;

}  // namespace

int32_t audio_frame_bytes(int32_t layout) {
  switch (layout) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 2;
    case 8: return 4;
    default: return 0;
  }
}

bool audio_queue_setup(AudioQueue& q, int32_t layout, int32_t rate) {
  const int32_t fb = audio_frame_bytes(layout);
  if (fb == 0 || rate < 1000 || rate > 192000) return false;
  // Assigning a fresh queue also zeroes the under-run count and leaves started false.
  q = AudioQueue{};
  q.layout = layout;
  q.frame_bytes = fb;
  // Multiplied before dividing to keep the precision: 22050 Hz gives 22050 * 4 / 100 = 882 frames.
  q.target_frames = rate * kAudioTargetUpdates / 100;
  return true;
}

// Pulls only the shortfall, in a single call: with a target of 882 frames and 600 queued, 282 are
// rendered.
void audio_queue_serve(AudioQueue& q, AudioPullFn pull) {
  if (!q.started || q.frame_bytes == 0 || pull == nullptr) return;
  const int64_t queued = static_cast<int64_t>(q.bytes.size()) / q.frame_bytes;
  const int64_t missing = q.target_frames - queued;
  if (missing <= 0) return;
  std::vector<uint8_t> piece(static_cast<size_t>(missing * q.frame_bytes));
  pull(piece.data(), static_cast<int32_t>(missing));
  q.bytes.insert(q.bytes.end(), piece.begin(), piece.end());
}

int32_t audio_queue_take(AudioQueue& q, uint8_t* dest, int32_t n) {
  if (n <= 0) return 0;
  // Tested before anything is removed, so a short but non-empty queue is not an under-run: with
  // 100 bytes queued and n = 160, 100 are copied, 60 become silence and the count stays.
  if (q.started && q.bytes.empty()) ++q.underruns;
  const int32_t taken = std::min<int32_t>(n, static_cast<int32_t>(q.bytes.size()));
  std::copy_n(q.bytes.begin(), taken, dest);
  q.bytes.erase(q.bytes.begin(), q.bytes.begin() + taken);
  // 8-bit device samples are unsigned: their silence is 0x80.
  const uint8_t silence = q.layout == 1 || q.layout == 2 ? 0x80 : 0;
  std::fill(dest + taken, dest + n, silence);
  return taken;
}

void audio_queue_start(AudioQueue& q) { q.started = true; }

// The under-run count and the format survive, so the queue can be started again without another
// setup.
void audio_queue_stop(AudioQueue& q) {
  q.started = false;
  q.bytes.clear();
}

// Over time no frame is lost: 11025 Hz from carry 0 yields 110, 110, 110 and 111 frames, with
// carries 25, 50, 75 and 0, which is 441 frames in four updates.
int32_t audio_update_frames(int32_t rate, int32_t* carry) {
  const int32_t total = rate + *carry;
  *carry = total % 100;
  return total / 100;
}

void audio_select(AudioBackend backend) {
  device.selected = backend;
  device.chosen = true;
}

// The default is worked out afresh on each call, so until audio_select is called the answer
// follows the window backend.
AudioBackend audio_selected() {
  if (device.chosen) return device.selected;
  // A game in a window plays through SDL; headless runs stay silent.
  return backend_sdl_built() && backend_current() == Backend::sdl ? AudioBackend::sdl : AudioBackend::none;
}

int32_t audio_caps() {
  // SDL converts any of our layouts and rates for the hardware.
  return audio_selected() == AudioBackend::none ? 0 : kCaptureCaps;
}

bool audio_open(int32_t layout, int32_t rate, AudioPullFn pull) {
  if (device.open || audio_selected() == AudioBackend::none) return false;
  if (audio_frame_bytes(layout) == 0 || rate < 8000 || rate > 44100 || pull == nullptr) return false;
  if (audio_selected() == AudioBackend::sdl) {
#ifdef ZEBOR_HAVE_SDL
    // Still held during sdl_audio_open, which therefore must not lock this mutex on the calling
    // thread.
    std::lock_guard<std::mutex> hold(device.queuemutex);
    if (!audio_queue_setup(device.queue, layout, rate)) return false;
    if (!detail::sdl_audio_open(layout, rate, device.queue, device.queuemutex)) return false;
#else
    return false;
#endif
  }
  device.open = true;
  device.started = false;
  device.layout = layout;
  device.rate = rate;
  device.carry = 0;
  device.pull = pull;
  // Emptied here and not in audio_close, so a finished capture can still be read after closing.
  device.captured.clear();
  return true;
}

bool audio_start() {
  if (!device.open) return false;
  device.started = true;
#ifdef ZEBOR_HAVE_SDL
  if (audio_selected() == AudioBackend::sdl) {
    {
      // Released before the device is unpaused, so the SDL thread does not find the mutex held by
      // this call.
      std::lock_guard<std::mutex> hold(device.queuemutex);
      audio_queue_start(device.queue);
    }
    detail::sdl_audio_pause(false);
  }
#endif
  return true;
}

void audio_stop() {
  device.started = false;
#ifdef ZEBOR_HAVE_SDL
  if (audio_selected() == AudioBackend::sdl && device.open) {
    // Paused before the mutex is taken and the queue cleared.
    detail::sdl_audio_pause(true);
    std::lock_guard<std::mutex> hold(device.queuemutex);
    audio_queue_stop(device.queue);
  }
#endif
}

void audio_close() {
  if (!device.open) return;
  // Must run while open is still true, otherwise the SDL branch of audio_stop is skipped and the
  // queue keeps its bytes.
  audio_stop();
#ifdef ZEBOR_HAVE_SDL
  if (audio_selected() == AudioBackend::sdl) detail::sdl_audio_close();
#endif
  device.open = false;
  device.started = false;
  device.pull = nullptr;
}

bool audio_is_open() { return device.open; }

void audio_serve() {
  if (!device.open || !device.started) return;
  if (audio_selected() == AudioBackend::sdl) {
    std::lock_guard<std::mutex> hold(device.queuemutex);
    // pull runs with queuemutex held, so it must not call audio_underruns or audio_queued_bytes,
    // which lock it too.
    audio_queue_serve(device.queue, device.pull);
    return;
  }
  // At 44100 Hz in layout 8 this is 441 frames, so 1764 bytes are appended per call.
  const int32_t frames = audio_update_frames(device.rate, &device.carry);
  const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(audio_frame_bytes(device.layout));
  device.scratch.assign(bytes, 0);
  device.pull(device.scratch.data(), frames);
  device.captured.insert(device.captured.end(), device.scratch.begin(), device.scratch.end());
}

// Refers to the live buffer: the next capture serve may reallocate it and the next successful open
// empties it.
const std::vector<uint8_t>& audio_captured() { return device.captured; }
int64_t audio_underruns() {
  std::lock_guard<std::mutex> hold(device.queuemutex);
  return device.queue.underruns;
}
int32_t audio_queued_bytes() {
  std::lock_guard<std::mutex> hold(device.queuemutex);
  return static_cast<int32_t>(device.queue.bytes.size());
}
// Layout and rate keep their last opened values after a close, and are 0 before the first open.
int32_t audio_open_layout() { return device.layout; }
int32_t audio_open_rate() { return device.rate; }

}  // namespace plat
