// "kvqsnd.dll": the sound library's entry points over the audio device
// (see soundlib.h).
#include "platform/soundlib.h"

#include <array>

#include "platform/audio.h"
#include "platform/module.h"

namespace plat {

namespace {

// Each family keeps its own mix callback, null until its setfunctions entry is called. A start
// before that is refused with -1, so setfunctions has to come first.
SoundMixCallback directcallback = nullptr;
SoundMixCallback waveoutcallback = nullptr;

int32_t version() { return kSoundLibVersion; }

void directsetfunctions(SoundMixCallback callback, int32_t, int32_t) { directcallback = callback; }
void waveoutsetfunctions(SoundMixCallback callback, int32_t, int32_t) { waveoutcallback = callback; }

int32_t caps(WindowHandle) { return audio_caps(); }

// Opens the device for the format (again when it is open with another one)
// and starts it.
int32_t start(int32_t format, SoundMixCallback callback) {
  const int32_t layout = soundlib_format_layout(format);
  const int32_t rate = soundlib_format_rate(format);
  // All three checks come before the device is touched, so a refused start leaves a device that is
  // already playing as it was.
  if (layout == 0 || rate == 0 || callback == nullptr) return -1;
  // A device open at 22050 and asked for 44100 is closed here and reopened below. With the same
  // layout and rate both steps are skipped and the open device is just started.
  if (audio_is_open() && (audio_open_layout() != layout || audio_open_rate() != rate)) audio_close();
  if (!audio_is_open() && !audio_open(layout, rate, callback)) return -1;
  return audio_start() ? 0 : -1;
}

int32_t directstart(int32_t format, WindowHandle, int32_t) { return start(format, directcallback); }
int32_t waveoutstart(int32_t format, WindowHandle, int32_t) { return start(format, waveoutcallback); }
void stop() { audio_stop(); }
void serve() { audio_serve(); }
void unload() { audio_close(); }

}  // namespace

int32_t soundlib_format_layout(int32_t format) {
  // The layout is the low four bits and must be a single bit: 0x802 gives 2, while 0x803 has two
  // bits set and gives 0, which start refuses.
  const int32_t bits = format & 0xF;
  return (bits == 1 || bits == 2 || bits == 4 || bits == 8) ? bits : 0;
}

int32_t soundlib_format_rate(int32_t format) {
  struct RateBit {
    int32_t bit;
    int32_t rate;
  };
  // The table order is the priority, not the order of the rates: 0xC00 has two rate bits set and
  // yields 22050, because 0x800 is tested before 0x400.
  constexpr std::array<RateBit, 6> kRates = {
      {{0x800, 22050}, {0x400, 16000}, {0x1000, 32000}, {0x2000, 44100}, {0x200, 11025}, {0x100, 8000}}};
  for (const RateBit& r : kRates) {
    if ((format & r.bit) != 0) return r.rate;
  }
  return 0;
}

void soundlib_register() {
  // Both families share caps, stop and serve, since there is one device behind them. Only
  // setfunctions and start differ, by the callback they use.
  const std::array<ModuleExport, 11> exports = {{
      {"vAUDdllversion_", module_fn(version)},
      {"vAUDwaveoutsetfunctions_", module_fn(waveoutsetfunctions)},
      {"vAUDwaveoutcaps_", module_fn(caps)},
      {"vAUDwaveoutstart_", module_fn(waveoutstart)},
      {"vAUDwaveoutstop_", module_fn(stop)},
      {"vAUDwaveoutserve_", module_fn(serve)},
      {"vAUDdirectsetfunctions_", module_fn(directsetfunctions)},
      {"vAUDdirectcaps_", module_fn(caps)},
      {"vAUDdirectstart_", module_fn(directstart)},
      {"vAUDdirectstop_", module_fn(stop)},
      {"vAUDdirectserve_", module_fn(serve)},
  }};
  module_register(kSoundLibName, exports, unload);
}

}  // namespace plat
