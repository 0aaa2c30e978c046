// The commentary parameters: the current player read by the context test,
// and the two random time points of the clock commentary.
#include <string>

#include "match/cues.h"
#include "match/objects.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "sound/talk.h"

namespace {
PbpParams P{-1, {0, 0}};
}  // namespace

void PBPSetParam(int32_t kind, int32_t value) {
  commentarycalls().push_back("PBPSetParam " + std::to_string(kind) + " " + std::to_string(value));
  if (kind == 3) {
    P.currentplayer = value;
    return;
  }
  if (kind != 4 && kind != 5) return;
  // The commentary's own generator, so what is said never moves a match draw.
  const int32_t point = matchstate.secondsleft - (75 + spchrandom(30));
  P.timepoint[kind - 4] = point;
  if (point < 60) EVSetClockThresholds();
}

PbpParams PBPParams() { return P; }
