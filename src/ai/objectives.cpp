#include "ai/objectives.h"

#include "ai/ai.h"
#include "ai/faceoff.h"
#include "ai/stoppage.h"
#include "match/calltrace.h"
#include "match/objects.h"
#include "match/refereeai.h"

namespace {

constexpr std::array<AIObjectiveHandler, kObjectiveSlots> makedefaults() {
  std::array<AIObjectiveHandler, kObjectiveSlots> t{};
  // Player objectives not built yet, and the empty slots, run the stand-in
  // (which does nothing); code 0 is never dispatched.
  for (AIObjectiveHandler& h : t) h = AIObjStandIn;
  t[0] = AIObjNothing;
  t[1] = AIObjInitPer;
  t[2] = AIObjGoalie;
  t[6] = AIObjGotoFaceoff;
  t[7] = AIObjFaceoff;
  t[8] = AIObjFaceoffPlayer;
  t[21] = AIObjBenchWait;
  t[24] = AIObjScore;
  t[25] = AIObjPenShotWait;
  t[30] = AIObjAnthem;
  t[32] = AIObjCupBearer;
  t[33] = AIObjCupFollow;
  t[48] = AIObjNothing;
  t[49] = AIObjRefNorm;
  t[50] = AIObjRefGotoFaceoff;
  t[51] = AIObjRefFaceoff;
  t[52] = AIObjRefPickup;
  t[53] = AIObjRefGetNewPuck;
  t[54] = AIObjRefCallPenalty;
  t[55] = AIObjRefPointGoal;
  t[56] = AIObjRefPenShot;
  t[64] = AIObjNothing;
  t[65] = AIObjPNorm;
  t[66] = AIObjPFaceof;
  t[67] = AIObjPFaceof2;
  t[68] = AIObjPCupControl;
  t[69] = AIObjPOffPlay;
  return t;
}

void setentered(GameObject* o) { o->flags1 = static_cast<uint8_t>(o->flags1 | kObjEntered); }

}  // namespace

extern constexpr std::array<AIObjectiveHandler, kObjectiveSlots> objectivetabledefaults = makedefaults();
constinit std::array<AIObjectiveHandler, kObjectiveSlots> objectivetable = objectivetabledefaults;

void AIObjectivesResetState() { objectivetable = objectivetabledefaults; }

int AITopObjective(const GameObject* o) { return o ? o->objcodes[o->objindex & 7] : 0; }

void AIRunObjective(GameObject* o, int code) {
  CallTrace("Objective", o ? static_cast<int>(o->index) : -1);
  // Codes come from the stored objects: one outside the table runs nothing.
  if (!o || code <= 0 || code >= kObjectiveSlots) return;
  objectivetable[static_cast<size_t>(code)](o);
}

void AISetObjective(GameObject* o, int code) {
  if (!o) return;
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  setentered(o);
}

void AIPushObjective(GameObject* o, int code) {
  CallTrace("AIPushObjective", o ? static_cast<int>(o->index) : -1);
  if (!o) return;
  // A code already on top is not pushed again, only restarted.
  if (o->objcodes[o->objindex & 7] != code) o->objindex = static_cast<uint8_t>((o->objindex - 1) & 7);
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  setentered(o);
}

void AIPopObjective(GameObject* o) {
  if (!o) return;
  o->objindex = static_cast<uint8_t>((o->objindex + 1) & 7);
  setentered(o);
}

void AIResetToPosition(GameObject* o) {
  if (!o || o->position < 0 || o->position > 6) return;
  o->acting = o->position;
  AISetObjective(o, defaultobjectivebyposition[static_cast<size_t>(o->position)]);
}
