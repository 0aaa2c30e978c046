/*
 * Maps an animation's callback class number to the function that handles its events, and back
 * again. The table is built once from a fixed list and is constant afterwards, so both look-ups
 * only read it. The index is the class number itself, so moving a handler to another slot changes
 * which animations reach it.
 */
#include "ai/animcallbacks.h"

#include "ai/goaliemove.h"
#include "ai/actions.h"
#include "ai/falls.h"
#include "ai/fights.h"
#include "match/reactions.h"
#include "match/referee.h"

namespace {

constexpr std::array<AnimCallback, kAnimCallbackClasses> buildtable() {
  std::array<AnimCallback, kAnimCallbackClasses> t{};
  // Filling every slot first means that a class added by raising kAnimCallbackClasses, but not
  // listed below, gets a working handler and not a null pointer.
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
  t[6] = ACTPassCallback;
  t[7] = ACTSlapShotCallback;
  t[8] = ACTPuckCarryCallback;
  t[9] = ACTWristShotCallback;
  t[10] = ACTStepOnIceCallback;
  t[11] = ACTBenchSitCallback;
  t[12] = ACTFaceoffCallback;
  t[13] = ACTInterferenceCallback;
  t[14] = ACTPlainCallback;
  t[15] = ACTCelebrateCallback;
  t[16] = ACTGrimaceCallback;
  t[17] = ACTLookLayerCallback;
  t[18] = ACTReachLayerCallback;
  t[19] = FALLDownCallback;
  t[20] = FALLTripCallback;
  t[21] = FALLPairCallback;
  t[22] = FALLGetUpCallback;
  t[23] = FALLLieCallback;
  t[24] = FALLBoardsCallback;
  t[25] = FALLOverBoardsCallback;
  t[26] = ACTIdleCallback;
  t[27] = PLYCheckAnimEvent;
  t[28] = PLYCheckedAnimEvent;
  t[29] = PLYRecoverAnimEvent;
  t[30] = PLYNullAnimEvent;
  t[31] = PLYTurnAnimEvent;
  t[32] = ACTPuckPickupCallback;
  t[33] = FALLStayDownCallback;
  t[47] = ACTRefPuckHandEvent;
  t[48] = ACTRefDropPuckEvent;
  t[49] = ACTRefNewPuckEvent;
  t[50] = ACTRefPickupEvent;
  t[51] = GKSaveCallback;
  t[52] = FIGHTCallback;
  t[53] = ACTCheerCallback;
  return t;
}

}  // namespace

const std::array<AnimCallback, kAnimCallbackClasses> AnimCallbackTable = buildtable();

AnimCallback ANCallbackOfClass(int32_t callbackclass) {
  // Classes 0 to 53 are valid; callers must be ready for null with any other number.
  if (callbackclass < 0 || callbackclass >= kAnimCallbackClasses) return nullptr;
  return AnimCallbackTable[static_cast<size_t>(callbackclass)];
}

int32_t ANClassOfCallback(AnimCallback callback) {
  if (!callback) return -1;
  // Searches upward, so a handler entered under several classes would give the lowest one.
  for (int32_t c = 0; c < kAnimCallbackClasses; ++c)
    if (AnimCallbackTable[static_cast<size_t>(c)] == callback) return c;
  return -1;
}

void ANCallbackStandin(ANIMSTAT* state) {
  // Calls made while the animation is still running do nothing; only the finished flag hands the
  // object back to locomotion.
  if (state && (state->flags & kAnimFinished)) PAResumeLocomotion(state);
}
