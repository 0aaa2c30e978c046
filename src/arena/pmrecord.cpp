// The player models as replays and saved games keep them: the 55-byte
// record of each of the first n models (position to linked model), packed
// beside the models because PlayerModel has another layout. The registry
// asks for a capture before it copies its blocks out, and the sitters'
// restore hook (the models' one hook) takes the records back after every
// restore.
//
// Position and heading are stored as the tick leaves them: the display
// position of the model's object without any lateness, which is where the
// frame loop places the model when it draws that tick. The value the last
// drawn frame left in the model depends on how many frames ran (a replay
// re-runs ticks without drawing between them), so storing it would make
// the same tick store different bytes live and in a replay.
#include <cstdint>

#include "ai/anim.h"
#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/replay.h"
#include "match/objects.h"

namespace {

inline constexpr int32_t kRecordedModels = kNumAnimated;
static_assert(kRecordedModels == PM_REFEREE + 1);

struct RecordState {
  PMModelRecord records[kRecordedModels] = {};
  int32_t count = 0;  // models 0 .. count - 1 are registered
};
RecordState recordstate;

}  // namespace

int32_t PMRegisterRecords(int32_t count) {
  recordstate = RecordState{};
  if (count > kRecordedModels) count = kRecordedModels;
  // Without the capture the blocks would carry stale records: no capture,
  // no blocks.
  if (count <= 0 || RPRegisterCaptureHook(PMCaptureRecords) == 0) return 0;
  int32_t n = 0;
  while (n < count && RPRegisterState(&recordstate.records[n], sizeof(PMModelRecord), sizeof(PMModelRecord)) != 0) ++n;
  recordstate.count = n;
  return n;
}

void PMCaptureRecords() {
  for (int32_t n = 0; n < recordstate.count; ++n) {
    const PlayerModel* m = PMModel(n);
    if (m == nullptr) continue;
    PMModelRecord r;
    PMPackRecord(m, &r);
    AnimVec3 p{};
    int16_t heading = 0;
    PADisplayPosition(&gameobjects[n], &p, &heading, 0.0f);
    r.position[0] = p.x;
    r.position[1] = p.y;
    r.position[2] = p.z;
    r.heading = heading;
    recordstate.records[n] = r;
  }
}

int32_t PMRecordsRestored() {
  int32_t reset = 0;
  for (int32_t n = 0; n < recordstate.count; ++n) {
    PlayerModel* m = PMModel(n);
    if (m == nullptr) continue;
    if (PMUnpackRecord(&recordstate.records[n], m, n) == 0) ++reset;
    PMPackRecord(m, &recordstate.records[n]);
  }
  return reset;
}

PMModelRecord* PMRecord(int32_t n) { return n >= 0 && n < recordstate.count ? &recordstate.records[n] : nullptr; }

void PMForgetRecords() { recordstate = RecordState{}; }
