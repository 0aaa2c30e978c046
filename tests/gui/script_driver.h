// The scripted headless driver: plays an input script (platform/
// inputscript.h) into the headless platform one frame at a time on the
// stepped clock and captures the presented frame at the script's named
// points.
//
// Each frame: the events due by the frame's tick go to the headless window
// (keys, pointer) or the in-memory joysticks, the driver waits until the
// window thread has taken them, the caller's frame function runs (a
// front-end frame or a match frame), then every shot due by that tick
// captures the presented frame. Frames are one timer tick apart. The run
// stops at the script's end event, when the caller's frame function
// returns false, or after a bound of frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "gui/title_band.h"
#include "cmn/asyncio.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "platform/display.h"
#include "platform/inputscript.h"
#include "platform/window.h"

namespace guitest {

class ScriptDriver {
 public:
  // False (with the parser's message) when the script is refused.
  bool load(const std::string& text, std::string* error = nullptr) {
    events_.clear();
    next_ = 0;
    return plat::parse_input_script(text, &events_, error);
  }

  // Runs frames; frame() returns false to stop. The captures by name.
  std::map<std::string, std::vector<uint8_t>> run(const std::function<bool()>& frame, int32_t maxframes = 20000) {
    std::map<std::string, std::vector<uint8_t>> shots;
    const int32_t start = timerticks.load();
    for (int32_t i = 0; i < maxframes; ++i) {
      if (i > 0) advance(1);
      const int32_t now = timerticks.load() - start;
      bool ended = false;
      bool any = false;
      std::vector<std::string> due;
      while (next_ < events_.size() && events_[next_].tick <= now) {
        const plat::ScriptEvent& e = events_[next_++];
        switch (e.kind) {
          case plat::ScriptKind::key:
            EXPECT_TRUE(plat::headless_key(e.scan, e.extended, e.down));
            any = true;
            break;
          case plat::ScriptKind::mouse:
            EXPECT_TRUE(plat::headless_mouse(e.x, e.y, e.buttons));
            any = true;
            break;
          case plat::ScriptKind::joystick: {
            plat::JoystickInfo info;
            info.name = "Scripted joystick";
            info.buttons = 32;
            info.axes = 3;
            plat::JoystickState s;
            s.axis[0] = static_cast<uint32_t>(e.x);
            s.axis[1] = static_cast<uint32_t>(e.y);
            s.buttons = e.buttons;
            plat::headless_joystick_set(e.joystick, info, s);
            break;
          }
          case plat::ScriptKind::shot:
            due.push_back(e.name);
            break;
          case plat::ScriptKind::end:
            ended = true;
            break;
          case plat::ScriptKind::frames:
            plat::display_set_scene_frames(e.down);
            break;
          case plat::ScriptKind::wait:
          case plat::ScriptKind::pace:
            // Waits meet another process; this driver's frames are its own.
            ADD_FAILURE() << "wait and pace are for game runs, not the test driver";
            break;
        }
      }
      if (any) {
        EXPECT_TRUE(windowidle(60000));
      }
      if (ended) break;
      const bool more = frame();
      for (const std::string& name : due) shots[name] = plat::presented_frame_tga();
      if (!more) break;
    }
    return shots;
  }

  // The clock moves on by TICKS; then the asynchronous reader is let finish
  // what it was asked for, so each load reaches its callback at the first
  // frame after it was queued, not when the reader thread happened to run.
  static void advance(int32_t ticks) {
    const int32_t target = timerticks.load() + ticks;
    while (tickdiff(target, timerticks.load()) > 0) timeridle();
    while (asyncreading() != 0) std::this_thread::yield();
  }

 private:
  std::vector<plat::ScriptEvent> events_;
  size_t next_ = 0;
};

// The capture compared byte for byte with tests/fixtures/golden/NAME.tga;
// ZEBOR_UPDATE_GOLDEN=1 writes the golden image again (only on purpose,
// after looking at it). The capture is also left in the build tree's
// images/ for inspection.
inline void expectscriptgolden(const std::string& name, const std::vector<uint8_t>& got) {
  namespace fs = std::filesystem;
  ASSERT_FALSE(got.empty()) << name << ": nothing was presented";
  const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images";
  fs::create_directories(dir);
  std::ofstream(dir / (name + ".tga"), std::ios::binary)
      .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "fixtures" / "golden" / (name + ".tga");
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  std::ifstream in(golden, std::ios::binary);
  const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(got == want) << name << " differs from " << golden;
}

}  // namespace guitest
