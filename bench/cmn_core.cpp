// Inner loops of the engine core: table trigonometry, the engine random
// generator, and the fills and copies used for pictures and rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmn/cpu.h"
#include "cmn/maths.h"
#include "cmn/random.h"

// The arguments move on every pass, so the timing covers many directions and both signs instead of
// one repeated pair. DoNotOptimize keeps the otherwise unused result from being discarded.
static void BM_fixatan2(benchmark::State& state) {
  int32_t a = 1234, b = -5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixatan2(a, b));
    // Stepping through uint32_t makes the wrap well defined. At 977 a pass, a passes the int32_t
    // maximum after about 2.2 million passes, where a signed addition would overflow.
    a = static_cast<int32_t>(static_cast<uint32_t>(a) + 977u);
    b = static_cast<int32_t>(static_cast<uint32_t>(b) - 331u);
  }
}
BENCHMARK(BM_fixatan2);

static void BM_fixdist(benchmark::State& state) {
  int32_t a = 1234, b = -5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixdist(a, b));
    a = static_cast<int32_t>(static_cast<uint32_t>(a) + 977u);
    b = static_cast<int32_t>(static_cast<uint32_t>(b) - 331u);
  }
}
BENCHMARK(BM_fixdist);

static void BM_fixsincos(benchmark::State& state) {
  int32_t angle = 0, s, c;
  for (auto _ : state) {
    fixsincos(angle, s, c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
    // The mask keeps the angle within 0 to 0xFFFF. Because the step is odd, all 65,536 values come
    // up before one repeats.
    angle = (angle + 0x1235) & 0xFFFF;
  }
}
BENCHMARK(BM_fixsincos);

static void BM_random32(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(random32());
}
BENCHMARK(BM_random32);

// A 640 x 480 16-bit page.
static void BM_memfilldword_page(benchmark::State& state) {
  // The 8 spare bytes leave room for the shifted start: offset 3 plus 614,400 bytes ends at
  // 614,403 of 614,408.
  std::vector<uint8_t> page(640 * 480 * 2 + 8);
  for (auto _ : state) {
    memfilldword(page.data() + state.range(0), 640 * 480 * 2, 0x12345678);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_memfilldword_page)->Arg(0)->Arg(3);

static void BM_fastmemmove_page(benchmark::State& state) {
  std::vector<uint8_t> src(640 * 480 * 2 + 8), dst(640 * 480 * 2 + 8);
  getcputype();
  for (auto _ : state) {
    // The source stays one byte into its buffer while the destination starts at 0 or 3, so the two
    // offsets differ modulo 4 in both cases.
    fastmemmove(src.data() + 1, dst.data() + state.range(0), 640 * 480 * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_fastmemmove_page)->Arg(0)->Arg(3);
