#include "ai/animcallbacks.h"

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
  t[47] = ACTRefPuckHandEvent;
  t[48] = ACTRefDropPuckEvent;
  t[49] = ACTRefNewPuckEvent;
  t[50] = ACTRefPickupEvent;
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
