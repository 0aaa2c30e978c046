// The intro's crossfade: one step of two 640 x 480 16-bit pages into a
// 640 x 480 window (the screen's work per timer tick), at 16 and 15 bits.
// One movie frame at mode 3 (expand, decode and double onto 640 x 480) is
// BM_MovieWholeFrame in movie.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "arena/intro.h"
#include "cmn/memory.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "graphics_engine.h"

namespace {

using benchgfx::Engine;

WIND* page(uint32_t colour) {
  WIND* w = createwindowsimple(640, 480, 16, MEM_VMM);
  setwindow(w);
  clearwindow(colour);
  releasewindow();
  return w;
}

void BM_CrossfadeStep(benchmark::State& state) {
  Engine engine;
  const bool fifteen = state.range(0) != 0;
  WIND* from = page(0x1234);
  WIND* to = page(0xFEDC);
  WIND* screen = createwindowsimple(640, 480, fifteen ? 15 : 16, MEM_VMM);
  setwindow(screen);
  int32_t step = 1;
  for (auto _ : state) {
    FADEBlendPage(to, from, step, fifteen);
    benchmark::ClobberMemory();
    step = step % 15 + 1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 2);
  releasewindow();
}
BENCHMARK(BM_CrossfadeStep)->Arg(0)->Arg(1);

}  // namespace
