// The SDL2 audio device: SDL's audio thread drains the device queue that
// serve tops up (the queue policy is in platform/audio.cpp). SDL converts
// our layout and rate to whatever the hardware plays.
#include <SDL.h>

#include "platform/audio_backend.h"

namespace plat::detail {

namespace {

SDL_AudioDeviceID deviceid = 0;
AudioQueue* queue = nullptr;
std::mutex* queuemutex = nullptr;

void SDLCALL drain(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> hold(*queuemutex);
  audio_queue_take(*queue, stream, len);
}

}  // namespace

bool sdl_audio_open(int32_t layout, int32_t rate, AudioQueue& q, std::mutex& m) {
  if (deviceid != 0) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  queue = &q;
  queuemutex = &m;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = (layout == 1 || layout == 2) ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = (layout == 2 || layout == 8) ? 2 : 1;
  want.samples = 512;
  want.callback = drain;
  SDL_AudioSpec have{};
  deviceid = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (deviceid == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void sdl_audio_pause(bool paused) {
  if (deviceid != 0) SDL_PauseAudioDevice(deviceid, paused ? 1 : 0);
}

void sdl_audio_close() {
  if (deviceid == 0) return;
  SDL_CloseAudioDevice(deviceid);
  deviceid = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat::detail
