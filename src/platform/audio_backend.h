// Internal: the SDL audio backend's entry points, used by platform/audio.cpp.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/audio.h"

namespace plat::detail {

#ifdef ZEBOR_HAVE_SDL
// Opens an SDL audio device whose thread takes from q under m; paused until
// sdl_audio_pause(false).
bool sdl_audio_open(int32_t layout, int32_t rate, AudioQueue& q, std::mutex& m);
void sdl_audio_pause(bool paused);
void sdl_audio_close();
#endif

}  // namespace plat::detail
