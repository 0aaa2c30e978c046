// The sound driver (see driver.h): the library binding, format choice, the
// device's open and close on the window thread, and the library-wide
// switches.
#include "sound/driver.h"

#include <atomic>
#include <cstdlib>

#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/display.h"
#include "platform/module.h"
#include "platform/soundlib.h"
#include "sound/mixer.h"

namespace {

// The ten entry points taken by name after the version.
struct SoundDllInterface {
  plat::SoundSetFunctionsFn waveoutsetfunctions = nullptr;
  plat::SoundCapsFn waveoutcaps = nullptr;
  plat::SoundStartFn waveoutstart = nullptr;
  plat::SoundStopFn waveoutstop = nullptr;
  plat::SoundServeFn waveoutserve = nullptr;
  plat::SoundSetFunctionsFn directsetfunctions = nullptr;
  plat::SoundCapsFn directcaps = nullptr;
  plat::SoundStartFn directstart = nullptr;
  plat::SoundStopFn directstop = nullptr;
  plat::SoundServeFn directserve = nullptr;
};

// Window request states: the requester sets pending, the handler moves it
// to running and then to done; a requester that gives up moves pending to
// abandoned, so a late handler does nothing.
constexpr int32_t kRequestDone = 0;
constexpr int32_t kRequestPending = 1;
constexpr int32_t kRequestAbandoned = 2;
constexpr int32_t kRequestRunning = 3;

constexpr int32_t kRequestOpen = 0;
constexpr int32_t kRequestClose = 1;

struct Driver {
  plat::ModuleHandle library = 0;
  bool usable = false;  // loaded with the right version and every entry
  SoundDllInterface dll;
  std::atomic<int32_t> devicestate{kSoundDeviceNone};
  int32_t requesteddevice = -1;
  int32_t requestedformat = 0;
  std::atomic<int32_t> format{0};
  std::atomic<int32_t> outputrate{0};
  std::atomic<int32_t> qualitybias{0};
  int32_t reverbtype = 0;
  int32_t reverbwords[2] = {-1, -1};
  // The window-thread request: its kind, state word and result.
  std::atomic<int32_t> requestkind{kRequestOpen};
  std::atomic<int32_t> requeststate{kRequestDone};
  std::atomic<int32_t> requestresult{0};
  int32_t windowtimeout = kSoundWindowTicks;
  bool exitregistered = false;
  bool tickinstalled = false;
  bool activateinstalled = false;
  SoundExitHooks hooks;
};

Driver driver;

struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

template <class F>
F* entry(plat::ModuleHandle library, const char* name) {
  return plat::module_cast<F>(plat::module_symbol(library, name));
}

// Rate of the first rate bit in the order 0x800, 0x400, 0x1000, 0x2000,
// 0x200, 0x100; 0 when none is set.
int32_t formatrate(int32_t format) { return plat::soundlib_format_rate(format); }

bool reverbtypevalid(int32_t type) {
  switch (type) {
    case 10: case 20: case 30: case 40: case 50: case 100: case 110: case 120: return true;
    default: return false;
  }
}

// The device's start and stop, DirectSound's inside the sound lock.
int32_t devicestart(int32_t first) {
  const plat::WindowHandle window = getmainwindow();
  const int32_t format = driver.format.load();
  switch (driver.devicestate.load()) {
    case kSoundDeviceDirect: {
      AudioLock lock;
      return driver.dll.directstart(format, window, first);
    }
    case kSoundDeviceWaveOut:
      return driver.dll.waveoutstart(format, window, first);
    default:
      return -10;
  }
}

void devicestop(bool locked) {
  switch (driver.devicestate.load()) {
    case kSoundDeviceDirect:
      if (locked) {
        AudioLock lock;
        driver.dll.directstop();
      } else {
        driver.dll.directstop();
      }
      break;
    case kSoundDeviceWaveOut:
      driver.dll.waveoutstop();
      break;
    default:
      break;
  }
}

void exitatprogramend() { sndexit(); }

// Lays the reverb lines out for the output rate when the type is one that
// has lines. The lock keeps the mix away from the lines meanwhile.
int32_t applyreverbtype(int32_t type) {
  if (!reverbtypevalid(type)) return -8;
  AudioLock lock;
  return sndreverbsetup(driver.outputrate.load());
}

// The open steps on the window thread.
int32_t openonwindowthread() {
  driver.devicestate = kSoundDeviceNone;
  const plat::WindowHandle window = getmainwindow();
  const int32_t wanted = driver.requesteddevice;
  if (driver.usable && wanted != kSoundDeviceWaveOut && driver.dll.directcaps(window) > 0) {
    driver.devicestate = kSoundDeviceDirect;
  } else if (wanted == kSoundDeviceDirect) {
    return -10;
  } else {
    const int32_t caps = driver.usable ? driver.dll.waveoutcaps(window) : 0;
    if (caps < 0) return caps;
    if (caps == 0) return -10;
    driver.devicestate = kSoundDeviceWaveOut;
  }
  const int32_t format = driver.requestedformat;
  const int32_t rate = formatrate(format);
  if (rate == 0) return -8;
  driver.format = format;
  driver.outputrate = rate;
  if (!driver.exitregistered) {
    driver.exitregistered = true;
    std::atexit(exitatprogramend);
  }
  {
    AudioLock lock;
    sndsetoutputrate(rate);
    if (sndmixerstart(format, sndvoicereleased) < 0) return -8;
    sndsetservehook(sndserve);
  }
  applyreverbtype(driver.reverbtype);
  // The mixer tick is not installed yet: the first start needs no lock.
  const int32_t started = driver.devicestate == kSoundDeviceDirect
                              ? driver.dll.directstart(format, window, -1)
                              : driver.dll.waveoutstart(format, window, -1);
  if (started < 0) return -1;
  if (!driver.tickinstalled) {
    driver.tickinstalled = true;
    settimerthread2(sndmixertick);
  }
  if (!driver.activateinstalled) {
    driver.activateinstalled = true;
    setactivatehook(sndactivate);
  }
  return 0;
}

// The close steps (on the window thread, or on the caller's thread when
// there is no window). The tick goes first, so no update overlaps the stop.
int32_t closesteps() {
  if (driver.tickinstalled) {
    settimerthread2(nullptr);
    driver.tickinstalled = false;
  }
  if (driver.activateinstalled) {
    setactivatehook(nullptr);
    driver.activateinstalled = false;
  }
  devicestop(false);
  driver.devicestate = kSoundDeviceNone;
  return 0;
}

int32_t sounddevicehandler(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t* result) {
  int32_t expected = kRequestPending;
  // A request given up on, or one already answered by an earlier message.
  if (!driver.requeststate.compare_exchange_strong(expected, kRequestRunning)) return 1;
  driver.requestresult = driver.requestkind.load() == kRequestClose ? closesteps() : openonwindowthread();
  driver.requeststate = kRequestDone;
  if (result != nullptr) *result = 0;
  return 1;
}

// Hands a request to the window thread and waits, bounded, for its answer.
// -16 when it does not come; the request is then abandoned (or, when the
// handler had already begun, waited for). posted is false when the message
// could not be posted at all.
int32_t windowcall(int32_t kind, bool* posted) {
  *posted = true;
  driver.requestkind = kind;
  driver.requestresult = -16;
  const int32_t rc = windowrequest(driver.requeststate, WM_SOUNDDEVICE, static_cast<uint32_t>(kind),
                                   driver.windowtimeout);
  if (rc == 0) return driver.requestresult.load();
  int32_t expected = kRequestPending;
  if (driver.requeststate.compare_exchange_strong(expected, kRequestAbandoned)) {
    *posted = rc != -1 && rc != -2;
    return -16;
  }
  // The handler is running: it finishes what it began.
  while (driver.requeststate.load() == kRequestRunning) timeridle();
  return driver.requestresult.load();
}

int32_t snddeviceopen(int32_t format, int32_t device) {
  driver.requestedformat = format;
  driver.requesteddevice = device;
  loadsounddll();  // a missing library shows up as capability 0
  if (timerfrequency.load() == 0 || getmainwindow() == 0 || !windowthreadrunning()) return -16;
  // Installed once: setting a handler waits for the window mutex, which a
  // window thread stuck in a handler holds.
  if (getmsghandler(WM_SOUNDDEVICE) != sounddevicehandler) setmsghandler(WM_SOUNDDEVICE, sounddevicehandler);
  bool posted = true;
  return windowcall(kRequestOpen, &posted);
}

int32_t snddeviceclose() {
  if (driver.devicestate.load() == kSoundDeviceNone) return -10;
  int32_t result = -16;
  bool posted = false;
  if (windowthreadrunning() && getmainwindow() != 0) {
    result = windowcall(kRequestClose, &posted);
  }
  if (!posted) {
    // No window to ask: the close steps run here.
    result = closesteps();
  }
  if (result == 0) freesounddll();
  return result;
}

}  // namespace

int32_t loadsounddll() {
  if (driver.library != 0) return 0;
  const plat::ModuleHandle library = plat::module_load(plat::kSoundLibName);
  if (library == 0) return -1;
  driver.library = library;
  driver.usable = false;
  const auto version = entry<int32_t()>(library, "vAUDdllversion_");
  if (version == nullptr) {
    freesounddll();
    return -1;
  }
  if (version() != plat::kSoundLibVersion) return -11;
  SoundDllInterface dll;
  dll.waveoutsetfunctions = entry<void(plat::SoundMixCallback, int32_t, int32_t)>(library, "vAUDwaveoutsetfunctions_");
  dll.waveoutcaps = entry<int32_t(plat::WindowHandle)>(library, "vAUDwaveoutcaps_");
  dll.waveoutstart = entry<int32_t(int32_t, plat::WindowHandle, int32_t)>(library, "vAUDwaveoutstart_");
  dll.waveoutstop = entry<void()>(library, "vAUDwaveoutstop_");
  dll.waveoutserve = entry<void()>(library, "vAUDwaveoutserve_");
  dll.directsetfunctions = entry<void(plat::SoundMixCallback, int32_t, int32_t)>(library, "vAUDdirectsetfunctions_");
  dll.directcaps = entry<int32_t(plat::WindowHandle)>(library, "vAUDdirectcaps_");
  dll.directstart = entry<int32_t(int32_t, plat::WindowHandle, int32_t)>(library, "vAUDdirectstart_");
  dll.directstop = entry<void()>(library, "vAUDdirectstop_");
  dll.directserve = entry<void()>(library, "vAUDdirectserve_");
  const bool complete = dll.waveoutsetfunctions && dll.waveoutcaps && dll.waveoutstart && dll.waveoutstop &&
                        dll.waveoutserve && dll.directsetfunctions && dll.directcaps && dll.directstart &&
                        dll.directstop && dll.directserve;
  if (!complete) {
    // A library without one of its entry points cannot be driven at all.
    freesounddll();
    return -1;
  }
  dll.directsetfunctions(sndmixcallback, 0, 0);
  dll.waveoutsetfunctions(sndmixcallback, 0, 0);
  driver.dll = dll;
  driver.usable = true;
  return 0;
}

int32_t freesounddll() {
  if (driver.library != 0) plat::module_free(driver.library);
  driver.library = 0;
  driver.usable = false;
  driver.dll = SoundDllInterface{};
  return 0;
}

int32_t sndcaps(int32_t device) {
  loadsounddll();
  if (!driver.usable) return 0;
  const plat::WindowHandle window = getmainwindow();
  int32_t answer;
  if (device == kSoundDeviceDirect) {
    answer = driver.dll.directcaps(window);
  } else if (device == kSoundDeviceWaveOut) {
    answer = driver.dll.waveoutcaps(window);
  } else {
    answer = driver.dll.directcaps(window);
    if (answer == 0) answer = driver.dll.waveoutcaps(window);
  }
  return answer != 0 ? (answer | 0x10000) : 0;
}

int32_t sndchooseformat(int32_t request, int32_t device) {
  const int32_t caps = sndcaps(device);
  if (caps <= 0) return 0;
  const int32_t common = request == -1 ? caps : (caps & request);
  constexpr int32_t kSamples[] = {8, 2, 4, 1};
  constexpr int32_t kRates[] = {0x800, 0x1000, 0x400, 0x2000, 0x200, 0x100};
  int32_t sample = 0;
  for (int32_t s : kSamples) {
    if ((common & s) != 0) {
      sample = s;
      break;
    }
  }
  int32_t rate = 0;
  for (int32_t r : kRates) {
    if ((common & r) != 0) {
      rate = r;
      break;
    }
  }
  if (sample == 0 || rate == 0) return 0;
  int32_t format = sample | rate;
  if (request != -1 && (request & caps & 0x20000) != 0) format |= 0x20000;
  return format;
}

int32_t sndinit(int32_t request, int32_t device) {
  if (sndisopen()) return 0;
  sndresetvoices();
  const int32_t format = sndchooseformat(request, device);
  const int32_t rc = snddeviceopen(format, device);
  if (rc < 0) {
    // Give back what the open took: the device (when it got one) and the
    // library.
    if (driver.devicestate.load() != kSoundDeviceNone) {
      bool posted = false;
      if (windowthreadrunning() && getmainwindow() != 0) windowcall(kRequestClose, &posted);
      if (!posted) closesteps();
    }
    freesounddll();
    return rc;
  }
  sndsetopen(true);
  return 0;
}

int32_t sndexit() {
  if (!sndisopen()) return -10;
  {
    AudioLock lock;
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      const VoiceRecord& v = sndvoice(i);
      if (v.state != 0 && v.handle != -1) sndvoicestoplocked(i);
    }
  }
  const SoundExitHooks hooks = driver.hooks;
  if (hooks.clipsequencerend != nullptr) hooks.clipsequencerend();
  if (hooks.crowdend != nullptr) hooks.crowdend();
  if (hooks.releasebanks != nullptr) hooks.releasebanks(-1);
  if (hooks.streamdetach != nullptr) hooks.streamdetach();
  // Never inside the lock: a mixer tick waiting for it must not hold up
  // the close, which removes that tick.
  const int32_t rc = snddeviceclose();
  // A failed close leaves the system open (and its lock in service).
  if (rc == 0) sndsetopen(false);
  return rc;
}

int32_t sndreopen(int32_t request, int32_t device) {
  if (!sndisopen()) return -10;
  const int32_t format = sndchooseformat(request, device);
  if (format == 0) return -8;
  return sndsetformat(format, device);
}

int32_t sndsetformat(int32_t format, int32_t device) {
  if (!sndisopen()) return -10;
  const int32_t rate = formatrate(format);
  if (rate == 0 || (format & 0xF) == 0) return -8;
  if (device != -1 && device != kSoundDeviceDirect && device != kSoundDeviceWaveOut) return -8;
  devicestop(true);
  driver.format = format;
  driver.outputrate = rate;
  {
    AudioLock lock;
    sndsetoutputrate(rate);
    sndmixersetformat(format);
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      const VoiceRecord& v = sndvoice(i);
      if (v.state != 0 && v.handle != -1) sndvoiceapplypitch(i);
    }
  }
  // The reverb's lines are sized for the output rate.
  if (reverbtypevalid(driver.reverbtype)) applyreverbtype(driver.reverbtype);
  int32_t target = device;
  if (device == -1) target = sndcaps(kSoundDeviceDirect) >= 1 ? kSoundDeviceDirect : kSoundDeviceWaveOut;
  driver.devicestate = target;
  return devicestart(0) < 0 ? -1 : 0;
}

int32_t sndstartdevice() {
  if (!sndisopen()) return -10;
  devicestart(0);
  return 0;
}

int32_t sndstopdevice() {
  if (!sndisopen()) return -10;
  devicestop(true);
  return 0;
}

void sndactivate(int32_t active) {
  if (driver.devicestate.load() == kSoundDeviceNone) return;
  if (active != 0) {
    devicestart(0);
  } else {
    devicestop(true);
  }
}

void sndserve() {
  switch (driver.devicestate.load()) {
    case kSoundDeviceDirect: driver.dll.directserve(); break;
    case kSoundDeviceWaveOut: driver.dll.waveoutserve(); break;
    default: break;
  }
}

void sndsetqualitybias(int32_t value) { driver.qualitybias = value; }
int32_t sndqualitybias() { return driver.qualitybias.load(); }

int32_t sndsetreverbtype(int32_t type) {
  if (!reverbtypevalid(type)) return -8;
  driver.reverbtype = type;
  return applyreverbtype(type);
}

int32_t sndsetreverb(int32_t index, int32_t level, int32_t type, int32_t word1, int32_t word2) {
  if (!sndisopen()) return -10;
  if (index != 0) return -8;
  driver.reverbtype = type;
  driver.reverbwords[0] = word1;
  driver.reverbwords[1] = word2;
  if (reverbtypevalid(type)) applyreverbtype(type);
  return sndsetreverblevel(0, type == 0 ? 0 : level);
}

int32_t snddevicestate() { return driver.devicestate.load(); }
int32_t sndformat() { return driver.format.load(); }
int32_t sndoutputrate() { return driver.outputrate.load(); }
SoundExitHooks& sndexithooks() { return driver.hooks; }
void sndsetwindowtimeout(int32_t ticks) { driver.windowtimeout = ticks > 0 ? ticks : kSoundWindowTicks; }

void sndresetdriver() {
  freesounddll();
  driver.devicestate = kSoundDeviceNone;
  driver.requesteddevice = -1;
  driver.requestedformat = 0;
  driver.format = 0;
  driver.outputrate = 0;
  driver.qualitybias = 0;
  driver.reverbtype = 0;
  driver.reverbwords[0] = -1;
  driver.reverbwords[1] = -1;
  driver.requeststate = kRequestDone;
  driver.requestresult = 0;
  driver.tickinstalled = false;
  driver.activateinstalled = false;
  driver.hooks = SoundExitHooks{};
  driver.windowtimeout = kSoundWindowTicks;
}
