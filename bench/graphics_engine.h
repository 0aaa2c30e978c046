// The engine set-up of the graphics benchmarks: a memory manager, the
// engine's default allocation flags and a row pool for the run of one
// benchmark, the windows and the palette reset when it ends.
#pragma once

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"

namespace benchgfx {

struct Engine {
  Engine() {
    initmemman(700, 64 << 20, 0);
    memdefaultflags = MEM_VMM;
    initrow();
  }
  ~Engine() {
    resetwindows();
    resetpalette();
    restorememman();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

}  // namespace benchgfx
