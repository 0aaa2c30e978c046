// Shared set-up of the in-game GUI tests: memory, a palette whose 254 and
// 255 take no colour, the game's fonts built in memory, an 8-bit front page
// and a display manager with a full-screen view, and the in-game GUI, the
// menu command ring and the in-game menus' stand-ins reset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "gui/ugi.h"
#include "gui/ugi_testseam.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "match/control.h"
#include "mkdata/font_writer.h"
#include "shell/gamefonts.h"

namespace ugitest {

// The data set's font of a resource row, built in memory.
inline void* fontrow(int32_t row) {
  for (const mkdata::FontRow& r : mkdata::kFontRowsWritten) {
    if (r.row != row) continue;
    std::string error;
    const std::vector<uint8_t> bytes = mkdata::make_font(r.style, &error);
    if (bytes.empty()) return nullptr;
    void* block = allocblock("ugifont", static_cast<int32_t>(bytes.size()), MEM_VMM);
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  return nullptr;
}

// A 6 x 6 x 6 colour cube, then greys; 254 and 255 take no colour.
inline void colourpalette() {
  uint8_t rgb[768] = {};
  for (int i = 0; i < 216; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(51 * (i / 36));
    rgb[3 * i + 1] = static_cast<uint8_t>(51 * (i / 6 % 6));
    rgb[3 * i + 2] = static_cast<uint8_t>(51 * (i % 6));
  }
  for (int i = 216; i < 254; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>((i - 216) * 255 / 37);
  rgb[3 * 254] = 40;
  rgb[3 * 255] = 255;
  rgb[3 * 255 + 2] = 255;
  setpalette(0, 256, rgb);
  for (int i = 0; i < 256; ++i) paletteinuse[i] = i < 254 ? 1 : 0;
}

class UgiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    colourpalette();
    FONTSetLoader(fontrow);
    ASSERT_EQ(FONTInit(), 0);
    front_ = createwindowsimple(640, 480, 8, MEM_VMM);
    ASSERT_NE(front_, nullptr);
    *getfrontpage() = *front_;
    ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
    ASSERT_EQ(DMCreateWindow(640, 480, MEM_VMM), 0);
    DMSelectWindow(0);
    clearwindow(kView);
    releasewindow();
    CTRLClearCommands();
    INGAMEResetState();
    UGIResetState();
  }
  void TearDown() override {
    UGIResetState();
    INGAMEResetState();
    CTRLClearCommands();
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    FONTShutdown();
    FONTSetLoader(nullptr);
    resetwindows();
    resetpalette();
    memdefaultflags = savedflags_;
    restorememman();
  }

  // The frame as the display manager composes it, into a kept window.
  WIND* compose() {
    if (capture_ == nullptr) capture_ = createwindowsimple(640, 480, 8, MEM_VMM);
    DMComposeInto(capture_);
    return capture_;
  }
  uint8_t captured(int32_t x, int32_t y) const { return capture_->pixelbase[capture_->rowtable[y] + x]; }

  static constexpr uint8_t kView = 17;  // the view's pixel value

 private:
  WIND* front_ = nullptr;
  WIND* capture_ = nullptr;
  uint32_t savedflags_ = 0;
};

// Pixel (x, y) of a window's bitmap.
inline uint8_t pixelof(const WIND* w, int32_t x, int32_t y) { return w->pixelbase[w->rowtable[y] + x]; }

}  // namespace ugitest
