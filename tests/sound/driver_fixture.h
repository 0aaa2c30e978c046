// The sound driver's surroundings for tests: the headless window thread,
// the tick timer on the stepped clock, the capture audio device and the
// module registry's own "kvqsnd.dll". Scripted devices replace the library's
// caps and start entries with the functions below.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cmn/cpu.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/soundlib.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace sndtest {

// What the scripted device answers, and what it was asked.
struct ScriptedDevice {
  int32_t directcaps = 0;
  int32_t waveoutcaps = 0;
  int32_t startanswer = 0;
  std::vector<std::string> calls;  // "dcaps", "wcaps", "dstart 808", "dstop", ...
};
inline ScriptedDevice scripted;

inline std::string hex(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(v));
  return text;
}
inline int32_t sdirectcaps(plat::WindowHandle) {
  scripted.calls.push_back("dcaps");
  return scripted.directcaps;
}
inline int32_t swaveoutcaps(plat::WindowHandle) {
  scripted.calls.push_back("wcaps");
  return scripted.waveoutcaps;
}
inline int32_t sdirectstart(int32_t format, plat::WindowHandle, int32_t first) {
  scripted.calls.push_back("dstart " + hex(format) + (first == -1 ? " first" : ""));
  return scripted.startanswer;
}
inline int32_t swaveoutstart(int32_t format, plat::WindowHandle, int32_t first) {
  scripted.calls.push_back("wstart " + hex(format) + (first == -1 ? " first" : ""));
  return scripted.startanswer;
}
inline void sdirectstop() { scripted.calls.push_back("dstop"); }
inline void swaveoutstop() { scripted.calls.push_back("wstop"); }

// Puts the scripted caps, start and stop entries in the library's place.
inline void scriptdevice(int32_t directcaps, int32_t waveoutcaps, int32_t startanswer = 0) {
  scripted = ScriptedDevice{directcaps, waveoutcaps, startanswer, {}};
  plat::module_set_entry(plat::kSoundLibName, "vAUDdirectcaps_", plat::module_fn(sdirectcaps));
  plat::module_set_entry(plat::kSoundLibName, "vAUDwaveoutcaps_", plat::module_fn(swaveoutcaps));
  plat::module_set_entry(plat::kSoundLibName, "vAUDdirectstart_", plat::module_fn(sdirectstart));
  plat::module_set_entry(plat::kSoundLibName, "vAUDwaveoutstart_", plat::module_fn(swaveoutstart));
  plat::module_set_entry(plat::kSoundLibName, "vAUDdirectstop_", plat::module_fn(sdirectstop));
  plat::module_set_entry(plat::kSoundLibName, "vAUDwaveoutstop_", plat::module_fn(swaveoutstop));
}

// Keeps the window thread busy in a handler until released: the window
// thread is silent meanwhile.
inline constexpr uint32_t kBlockMessage = 40001;
inline std::atomic<bool> blockrelease{false};
inline std::atomic<bool> blocking{false};
inline int32_t blockhandler(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  blocking = true;
  while (!blockrelease.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  blocking = false;
  return 1;
}

// A processor that reports MMX, so that the integer stage set can be chosen
// on any machine; the stage table's enable slot then picks the set.
inline const CpuProbe kMmxProbe = {
    [] { return int32_t{1}; },
    [](uint32_t regs[4], uint32_t leaf) {
      regs[0] = regs[1] = regs[2] = regs[3] = 0;
      if (leaf == 0) regs[0] = 1;
      if (leaf == 1) regs[2] = 1u << 23;
    },
    [] { return int32_t{0}; },
    [] { return uint64_t{0}; },
};
inline void usestageset(bool integers) {
  cpusetprobe(&kMmxProbe);
  sndmixerstages().mmxenable = integers ? 1 : 0;
}

// The window thread runs in real time: a wait for it gives up only after a
// minute, a bound no busy machine reaches.
constexpr uint32_t kIdleLimitMs = 60000;

class SoundDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    hwnd = initwindow(640, 480, 0);
    ASSERT_NE(hwnd, 0u);
    plat::module_reset();
    plat::audio_select(plat::AudioBackend::capture);
    sndresetdriver();
    sndresetvoices();
    blockrelease = false;
  }
  void TearDown() override {
    blockrelease = true;
    windowidle(kIdleLimitMs);
    sndexit();
    sndresetdriver();
    sndresetvoices();
    sndmixerstages().mmxenable = 1;
    cpusetprobe(nullptr);
    closemainwindow();
    stoptimer();
    plat::clock_shutdown();
    plat::audio_close();
    plat::audio_select(plat::AudioBackend::none);
    plat::module_reset();
  }
  // Makes the window thread silent until the test ends or releases it.
  static void silencewindow() {
    blockrelease = false;
    setmsghandler(kBlockMessage, blockhandler);
    postwindowmsg(kBlockMessage, 0, 0, 0);
    while (!blocking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static void releasewindow() {
    blockrelease = true;
    ASSERT_TRUE(windowidle(kIdleLimitMs));
  }
  plat::WindowHandle hwnd = 0;
};

}  // namespace sndtest
