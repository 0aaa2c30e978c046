// Movie frames at 320 x 240: expanding the bit stream, decoding the
// macroblocks, converting into a 640 x 480 16-bit window doubled with pairs
// widened and rows averaged (mode 3), and the three in one frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmn/memory.h"
#include "graphics/fmv.h"
#include "graphics/windows.h"
#include "graphics_engine.h"
#include "mkdata/movie_writer.h"

namespace {

using benchgfx::Engine;

// One frame of a generated clip, its expanded words and its packed frame.
struct Frame {
  // These initialisers run in declaration order before the constructor body, so the stream and
  // both buffers exist by the time expand() is called.
  std::vector<uint8_t> stream = mkdata::encode_movie_frame(mkdata::movie_clip_frame("GOAL07", 15), mkdata::kMovieQuant);
  std::vector<uint16_t> words = std::vector<uint16_t>(mkdata::kMovieWidth * mkdata::kMovieHeight / 2);
  // Each 32-bit element covers two pixels of a row, hence half the width: 160 x 240 = 38400
  // elements for a 320 x 240 frame.
  std::vector<uint32_t> packed = std::vector<uint32_t>(mkdata::kMovieWidth / 2 * mkdata::kMovieHeight);
  int32_t used = 0;

  int32_t expand() {
    return fmvdecodevlc(stream.data(), static_cast<int32_t>(stream.size()), words.data(),
                        static_cast<int32_t>(words.size()));
  }
  int32_t decode() {
    // Only the words that expand() reported are passed on, so used must be set first and lie
    // between 0 and words.size(), as span::first requires.
    return fmvdecodeframe(std::span(words).first(static_cast<size_t>(used)), packed, mkdata::kMovieWidth,
                          mkdata::kMovieHeight);
  }
  Frame() {
    fmvsetquant(mkdata::kMovieQuant);
    used = expand();
  }
};

void BM_MovieExpand(benchmark::State& state) {
  Frame f;
  for (auto _ : state) benchmark::DoNotOptimize(f.expand());
  // The rate counts compressed bytes read, not the words they expand to.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.stream.size()));
}
BENCHMARK(BM_MovieExpand);

void BM_MovieDecode(benchmark::State& state) {
  Frame f;
  for (auto _ : state) benchmark::DoNotOptimize(f.decode());
}
BENCHMARK(BM_MovieDecode);

void BM_MovieBlitMode3(benchmark::State& state) {
  Engine engine;
  Frame f;
  // Decoded once before the loop, so the timing covers the blit alone and its source holds a real
  // picture.
  f.decode();
  WIND* w = createwindowsimple(640, 480, 16, MEM_VMM);
  setwindow(w);
  for (auto _ : state) benchmark::DoNotOptimize(fmvblitframe(0, 0, f.packed, 320, 240, FMV_DOUBLESMOOTH));
  releasewindow();
}
BENCHMARK(BM_MovieBlitMode3);

void BM_MovieWholeFrame(benchmark::State& state) {
  Engine engine;
  Frame f;
  WIND* w = createwindowsimple(640, 480, 16, MEM_VMM);
  setwindow(w);
  for (auto _ : state) {
    // The count is stored again because decode() takes its input length from it.
    f.used = f.expand();
    f.decode();
    benchmark::DoNotOptimize(fmvblitframe(0, 0, f.packed, 320, 240, FMV_DOUBLESMOOTH));
  }
  // kIsRate divides the count by the elapsed time: 300 frames in 2 seconds show as 150.
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  releasewindow();
}
BENCHMARK(BM_MovieWholeFrame);

}  // namespace
