// Our sound library, registered in the module registry as "kvqsnd.dll":
// the version entry "vAUDdllversion_" (0x30000) and ten entry points, a
// DirectSound family ("vAUDdirect*") and a waveOut family ("vAUDwaveout*"),
// both over the one platform audio device (platform/audio.h). The library
// gets audio only from the host's mix callback, which the device pulls from
// inside serve.
//
//   setfunctions (mix callback, 0, 0)  remembers the family's callback
//   caps (window)     the device's capability word (layout bits 0..3, rate
//                     bits 8..13), 0 when there is no device
//   start (format, window, first)  opens the device for the format's layout
//                     and rate (again when the format changed) and starts
//                     it; -1 when refused, else 0
//   stop ()           stops the device (it stays open)
//   serve ()          feeds the device through the mix callback
//
// Freeing the last load of the module closes the device.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace plat {

inline constexpr int32_t kSoundLibVersion = 0x30000;
inline constexpr const char* kSoundLibName = "kvqsnd.dll";

using SoundMixCallback = void (*)(void* buffer, int32_t frames);
using SoundVersionFn = int32_t (*)();
using SoundSetFunctionsFn = void (*)(SoundMixCallback callback, int32_t, int32_t);
using SoundCapsFn = int32_t (*)(WindowHandle window);
using SoundStartFn = int32_t (*)(int32_t format, WindowHandle window, int32_t first);
using SoundStopFn = void (*)();
using SoundServeFn = void (*)();

// Registers "kvqsnd.dll" (the module registry calls it for its built-ins).
void soundlib_register();

// Layout and rate of a format word: the layout bits 0..3 as given when
// exactly one is set, else 0; the rate of the first rate bit found in the
// order 0x800, 0x400, 0x1000, 0x2000, 0x200, 0x100, else 0.
int32_t soundlib_format_layout(int32_t format);
int32_t soundlib_format_rate(int32_t format);

}  // namespace plat
