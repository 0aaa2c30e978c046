#include "ai/animcallbacks.h"

#include "ai/goaliemove.h"
#include "match/referee.h"

namespace {

constexpr std::array<AnimCallback, kAnimCallbackClasses> buildtable() {
  std::array<AnimCallback, kAnimCallbackClasses> t{};
  for (AnimCallback& c : t) c = ANCallbackStandin;
  t[0] = PADefaultCallback;
  t[1] = PAStopCallback;
  t[2] = PABackwardCallback;
  t[3] = PAForwardCallback;
  t[4] = PASkateSoundCallback;
  t[5] = PASkidCallback;
  t[34] = GKShuffleCallback;
  t[35] = GKPlainCallback;
  t[36] = GKPuckCallback;
  t[37] = GKSmotherCallback;
  t[38] = GKStandCallback;
  t[39] = GKHoldCallback;
  t[40] = GKDiveCallback;
  t[41] = GKSaveRecoverCallback;
  t[42] = GKButterflyCallback;
  t[43] = GKRecoverCallback;
  t[44] = GKActionCallback;
  t[45] = GKButterflyRecoverCallback;
  t[46] = GKGetUpCallback;
  t[47] = ACTRefPuckHandEvent;
  t[48] = ACTRefDropPuckEvent;
  t[49] = ACTRefNewPuckEvent;
  t[50] = ACTRefPickupEvent;
  t[51] = GKSaveCallback;
  return t;
}

}  // namespace

const std::array<AnimCallback, kAnimCallbackClasses> AnimCallbackTable = buildtable();

AnimCallback ANCallbackOfClass(int32_t callbackclass) {
  if (callbackclass < 0 || callbackclass >= kAnimCallbackClasses) return nullptr;
  return AnimCallbackTable[static_cast<size_t>(callbackclass)];
}

int32_t ANClassOfCallback(AnimCallback callback) {
  if (!callback) return -1;
  for (int32_t c = 0; c < kAnimCallbackClasses; ++c)
    if (AnimCallbackTable[static_cast<size_t>(c)] == callback) return c;
  return -1;
}

void ANCallbackStandin(ANIMSTAT* state) {
  if (state && (state->flags & kAnimFinished)) PAResumeLocomotion(state);
}
