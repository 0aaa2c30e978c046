// Shared set-up of the arena drawing tests: the object files directory with
// a fresh file table, the arena's state reset, the row pool, view and
// software primitives started afresh, and a 640 x 480 8-bit window selected
// under the view's 0.6 field of view. A test adds its own palette, ranges
// and camera after ArenaViewTest::SetUp, and resets its own module before
// ArenaViewTest::TearDown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "cmn/files.h"
#include "graphics/graphics_fixture.h"
#include "graphics/object_fixture.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/swprims.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"
#include "platform/files.h"
#include "fixtures/temp_dir.h"

namespace arenatest {

// The view and the software primitives started afresh over a new 8-bit
// window of the given size, selected under the view's 0.6 field of view;
// none when the window cannot be made or selected.
inline WIND* openview(int32_t width, int32_t height) {
  resetview();
  resetswprims();
  WIND* w = createwindowsimple(width, height, 8, MEM_VMM);
  if (w == nullptr || setwindow(w) != 1) return nullptr;
  setviewfov(0.6f, width, height);
  return w;
}

class ArenaViewTest : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    // Files and their table start afresh: earlier tests may have left a
    // table in memory that is gone.
    closefilehandles();
    plat::files_reset();
    ObjectFilesTest::SetUp();
    if (HasFatalFailure()) return;
    ARENAResetState();
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    window = openview(640, 480);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    gfxtest::removerecorder();
    ARENAResetState();
    resetswprims();
    resetwindows();
    ObjectFilesTest::TearDown();
  }

  // Every pixel of the selected window set to v.
  static void fill(uint8_t v) {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], v, static_cast<size_t>(currentwindow.pitch));
  }
  // How many pixels of the selected window hold v.
  static int32_t count(uint8_t v) {
    int32_t n = 0;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x) n += gfxtest::windowpixel(x, y) == v;
    return n;
  }
  // A model or a shape bank written into the object files directory.
  void writemodel(const std::string& name, const mkdata::OriModel& m) {
    testutil::write_bytes(dir.path() / (name + ".ori"), mkdata::ori_image(m));
  }
  void writebank(const std::string& name, const std::vector<mkdata::MkShape>& shapes) {
    testutil::write_bytes(dir.path() / name, mkdata::mk_shape_file(shapes));
  }

  WIND* window = nullptr;
};

}  // namespace arenatest
