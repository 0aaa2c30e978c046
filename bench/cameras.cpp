// The cameras' share of a drawn frame: CAMTick of all four slots while
// each blends from one game camera to another (the most work a frame can
// ask: both records of every slot updated, 7 springs of up to 120
// sub-steps each), and the blended view read back as the frame drawing
// reads it. No allocation happens on this path.

#include <benchmark/benchmark.h>

#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/sceneparts.h"

namespace {

void setupblends() {
  ARENAResetState();
  CAMInit();
  RMSetPuckPos(300.0f, 0.0f, 1200.0f, 0.0f, 0.0f, 0.0f);
  for (int32_t slot = 0; slot < CAM_SLOTS; ++slot) {
    CAMSelect(slot, 2);
    CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
    CAMTransition(2, 0);
    CAMSelect(slot, 5 + slot);
    CAMTransition(3, 30000);
  }
}

void BM_CameraTickFourBlends(benchmark::State& state) {
  setupblends();
  const auto ticks = static_cast<int32_t>(state.range(0));
  float eye[3], pitch, heading, roll, fov;
  for (auto _ : state) {
    for (int32_t slot = 0; slot < CAM_SLOTS; ++slot) {
      CAMTick(slot, ticks);
      CAMGetViewParams(slot, eye, &pitch, &heading, &roll, &fov);
    }
    benchmark::DoNotOptimize(eye);
    if (CAMSlot(0).shown.countdown < 100) setupblends();
  }
  ARENAResetState();
}
BENCHMARK(BM_CameraTickFourBlends)->Arg(1)->Arg(4)->Arg(12);

}  // namespace
