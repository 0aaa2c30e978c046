// The animation player's hot loops, once per frame and once per tick: the
// 13 animated objects' chains posed into their models (ANApplyToModel), and
// one game tick of animation and motion for the 13 objects (PATick). The
// banks are the data set's own; every chain holds a blend of two strides
// and a layer, as during play.
#include <benchmark/benchmark.h>

#include "ai/anim.h"
#include "ai/animload.h"
#include "arena/arena.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "graphics/skeleton.h"
#include "match/match.h"
#include "match/objects.h"
#include "match_data.h"
#include "platform/files.h"

namespace {

// The data set's banks and skeleton, loaded once; 13 objects on the ice with
// their chains filled.
class Animated {
 public:
  Animated() {
    if (!data_.good()) return;
    initthreads();
    if (lowmemadr == nullptr) initmemman(700, 8 << 20, 0);
    MatchResetAll();
    plat::files_reset();
    plat::files_set_default_root(data_.gamedata().string());
    setbigfile("PLYRCOMN.VIV");
    skeleton_ = loadskeleton("player", MEM_VMM);
    setbigfile(nullptr);
    if (!skeleton_ || !ANLLoadFrom(skeleton_, "ANIMS.VIV")) return;
    ANResetRequest();
    ANInit(62, MEM_VMM);
    for (int n = 0; n < kNumAnimated; ++n) {
      models_[n].skeleton = skeleton_;
      playermodels[n] = &models_[n];
    }
    LUInitObjects();
    for (int n = 0; n < kNumAnimated; ++n) {
      GameObject& o = gameobjects[n];
      o.position = n == kReferee ? -1 : static_cast<int16_t>(1 + n % 5);
      o.x = static_cast<float>(-1500 + 240 * n);
      o.z = 0.0f;
      o.ratings[2] = 10;
      objsteering[n].tx = static_cast<int32_t>(o.x);
      objsteering[n].tz = 4000;
      const int32_t stride = n == kReferee ? 3337 : 8;
      PAPlayAnim(&o, stride, 0x20, 1.0f, 0, 0, 1);
      PAPlayAnim(&o, stride + 1, 0x20, 1.0f, 0, 0, 0);
      animrequest.animid = 1;
      animrequest.object = &o;
      animrequest.descriptor = ANDescriptor(1);
      animrequest.callback = nullptr;
      ANPlayLayer(ANState(animchaincells[n]), &animrequest, 0.3f);
    }
    good_ = true;
  }
  ~Animated() {
    MatchResetAll();
    freeskeleton(skeleton_);
    plat::files_reset();
  }
  bool good() const { return good_; }

 private:
  benchdata::MatchData data_;  // first: built before the constructor's body
  Skeleton* skeleton_ = nullptr;
  PlayerModel models_[kNumAnimated];
  bool good_ = false;
};

Animated& animated() {
  static Animated a;
  return a;
}

void BM_ANApplyToModel13(benchmark::State& state) {
  if (!animated().good()) {
    state.SkipWithError("no animation data");
    return;
  }
  for (auto _ : state) {
    for (int n = 0; n < kNumAnimated; ++n) ANApplyToModel(&animchaincells[n], playermodels[n]);
    benchmark::DoNotOptimize(playermodels[0]->pose[0]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNumAnimated);
}
BENCHMARK(BM_ANApplyToModel13);

void BM_PATick13(benchmark::State& state) {
  if (!animated().good()) {
    state.SkipWithError("no animation data");
    return;
  }
  for (auto _ : state) {
    ANAdvanceClock(kAnimUnitsPerTick);
    for (int n = 0; n < kNumAnimated; ++n) PATick(&gameobjects[n]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNumAnimated);
}
BENCHMARK(BM_PATick13);

}  // namespace
