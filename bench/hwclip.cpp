// The hardware drawing layers without hardware: triangle lists through the
// clipper (most triangles inside the screen, some straddling an edge or the
// near plane) and a palette range build of 1000 colours into 232 entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/hwclip.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"

namespace {

// Times two jobs that need no graphics card: clipping a fixed list of 2000 triangles, and building
// a 232-entry palette range from 1000 colours. The clipper's output ends in a back end whose
// callbacks only add to the shared counter, so rasterizing adds nothing to the time. Both
// benchmarks make their input before the timed loop and reset the global state after it.
int32_t drawn = 0;
int32_t countlist(int32_t n, const HWVertex*, const int32_t*) { return drawn += n, 1; }
int32_t counttriangle(const HWVertex*, const HWVertex*, const HWVertex*) { return ++drawn, 1; }

// A back end that only counts what reaches it.
void installcounter() {
  BackEndOps ops{};
  ops.hwdrawtrianglelist = countlist;
  ops.hwdrawtriangle = counttriangle;
  setbackendrow(3, ops);
  set3ddevice(3);
}

void BM_TriangleListClip(benchmark::State& state) {
  installcounter();
  setclipviewport(640.0f, 480.0f, 1.0f, 0.00005f);
  const int32_t count = 2000;
  std::vector<HWVertex> vertices;
  std::vector<int32_t> indices;
  std::vector<uint8_t> codes;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f; };
  for (int32_t t = 0; t < count; ++t) {
    const float cx = -60.0f + next() * 760.0f, cy = -60.0f + next() * 600.0f;
    for (int32_t k = 0; k < 3; ++k) {
      HWVertex v;
      v.x = cx + next() * 40.0f, v.y = cy + next() * 40.0f;
      // The first corner of every 50th triangle, 40 in 2000, gets 2.0, above the 1.0 passed to
      // setclipviewport; other corners stay between 0.01 and 0.11.
      v.oow = (t % 50 == 0 && k == 0) ? 2.0f : 0.01f + next() * 0.1f;
      v.u = next(), v.v = next();
      indices.push_back(static_cast<int32_t>(vertices.size()));
      vertices.push_back(v);
      codes.push_back(vertexoutcode(v));
    }
  }
  for (auto _ : state) {
    // Restarting at zero each pass keeps the 32-bit sum from overflowing in a long run.
    drawn = 0;
    drawtrianglelist3d(count, vertices.data(), indices.data(), codes.data());
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(state.iterations() * count);
  resetbackends();
}
BENCHMARK(BM_TriangleListClip);

void BM_PaletteRangeBuild(benchmark::State& state) {
  initmemman(700, 16 << 20, 0);
  memdefaultflags = MEM_VMM;
  std::vector<uint8_t> rgb;
  for (int32_t i = 0; i < 1000; ++i) {
    // The casts wrap modulo 256, so the colours repeat every 256 entries: colour 256 is 0, 0, 0
    // again, like colour 0.
    rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), static_cast<uint8_t>(i * 5)});
  }
  for (auto _ : state) {
    PAInit();
    const int32_t range = PADefineRange("render", 0, 231);
    // Four batches of 250 colours, 750 bytes each; the last starts at byte 2250 of 3000.
    for (int32_t h = 0; h < 4; ++h) PAAddFixedColours("fix", range, 250, rgb.data() + 750 * h, 0);
    PABuildRange(range);
    benchmark::DoNotOptimize(paletteranges[range].colours[1]);
  }
  PAInit();
  resetpalette();
  restorememman();
}
BENCHMARK(BM_PaletteRangeBuild)->Unit(benchmark::kMillisecond);

}  // namespace
