// Shape blits at 640 x 480 (the screen), the inverse colour map and the
// direct colour search.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "graphics_engine.h"

namespace {

using benchgfx::Engine;

uint8_t* screenshape(uint8_t type) {
  const int32_t bytes = shaperowbytesof(type, 640) * 480;
  auto* s = static_cast<uint8_t*>(allocblock("benchshape", SHAPE_HEADER + bytes, MEM_VMM));
  std::memset(s, 0, SHAPE_HEADER);
  s[0] = type;
  s[4] = 640 & 255;
  s[5] = 640 >> 8;
  s[6] = 480 & 255;
  s[7] = 480 >> 8;
  for (int32_t i = 0; i < bytes; ++i) s[SHAPE_HEADER + i] = static_cast<uint8_t>(i * 7);
  return s;
}

// (shape type, window depth, family): 0 opaque, 1 transparent.
void BM_Blit640x480(benchmark::State& state) {
  Engine engine;
  const auto type = static_cast<uint8_t>(state.range(0));
  const auto depth = static_cast<int32_t>(state.range(1));
  uint8_t* shape = screenshape(type);
  WIND* w = createwindowsimple(640, 480, depth, MEM_VMM);
  setwindow(w);
  for (auto _ : state) {
    if (state.range(2) == 0) {
      blitshape(shape, 0, 0);
    } else {
      putshapetrans(shape, 0, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  releasewindow();
  freewindow(w);
  freeblock(shape);
}
BENCHMARK(BM_Blit640x480)
    ->Args({SHAPE_16, 16, 0})
    ->Args({SHAPE_8, 8, 0})
    ->Args({SHAPE_8, 16, 0})
    ->Args({SHAPE_8, 16, 1})
    ->Args({SHAPE_32, 16, 1})
    ->Args({SHAPE_4, 16, 0});

void BM_InverseTable(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    uint8_t* t = buildinversetable(currentpalette);
    benchmark::DoNotOptimize(t);
    freeblock(t);
  }
}
BENCHMARK(BM_InverseTable);

void BM_ClosestColour(benchmark::State& state) {
  Engine engine;
  uint32_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(closestcolour(c));
    c += 0x010307;
  }
}
BENCHMARK(BM_ClosestColour);

}  // namespace
