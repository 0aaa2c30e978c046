// Stand-in of the cameras the scene and the frame drawing use
// (sceneparts.h): each of the four slots shows one of a table of named
// shots, placed about the point the slot follows (parameter 12, the puck
// copy of the scene) and aimed at it. The calls go on the call trace.
#include <cmath>
#include <cstring>
#include <string>

#include "arena/camera_shots.h"
#include "arena/sceneparts.h"
#include "match/calltrace.h"

namespace {

// Where a shot stands: a fixed point, or an offset from the followed point
// on some axes (the flags say which axes follow).
struct Shot {
  const char* name;
  float x, y, z;
  bool followx, followz;
  float fov;  // radians
};

constexpr float kFov = 0.9f;

constexpr Shot kShots[] = {
    {"broadcast", -3600.0f, 1400.0f, 0.0f, false, true, kFov},     // high above the -x side, level with the play
    {"behind-minus-net", 0.0f, 520.0f, -5700.0f, false, false, kFov},  // behind the -z net
    {"behind-plus-net", 0.0f, 520.0f, 5700.0f, false, false, kFov},    // behind the +z net
    {"bench-low", -2300.0f, 140.0f, 0.0f, false, true, kFov},      // by the benches, at eye height
    {"glass-plus-x", 2500.0f, 260.0f, 0.0f, false, true, kFov},    // outside the +x glass
    {"rafters", 0.0f, 5200.0f, -600.0f, true, true, kFov},         // far above the ice
    {"inset", 0.0f, 420.0f, -900.0f, true, true, 0.7f},            // close behind the puck (150 x 100 inset)
};
constexpr int32_t kShotCount = static_cast<int32_t>(sizeof kShots / sizeof kShots[0]);

struct CameraSlot {
  int32_t shot = 0;
  bool fixed = false;  // stands at `at` instead of the shot's point
  float at[3] = {};
  int32_t mode = 2;
  const float* follow = nullptr;
  int32_t ticks = 0;  // timer ticks shown
};

CameraSlot slots[4];
int32_t active = 0;
const float kNoPoint[3] = {0.0f, 0.0f, 0.0f};

bool validslot(int32_t slot) { return slot >= 0 && slot < 4; }

}  // namespace

int32_t CAMShotCount() { return kShotCount; }
const char* CAMShotName(int32_t shot) { return shot >= 0 && shot < kShotCount ? kShots[shot].name : nullptr; }

int32_t CAMFindShot(const char* name) {
  for (int32_t i = 0; i < kShotCount; ++i)
    if (name != nullptr && std::strcmp(name, kShots[i].name) == 0) return i;
  return -1;
}

int32_t CAMSetShot(int32_t slot, int32_t shot) {
  if (!validslot(slot) || shot < 0 || shot >= kShotCount) return 0;
  slots[slot].shot = shot;
  return 1;
}

int32_t CAMSetFixed(int32_t slot, const float* position) {
  if (!validslot(slot)) return 0;
  slots[slot].fixed = position != nullptr;
  for (int i = 0; i < 3; ++i) slots[slot].at[i] = position != nullptr ? position[i] : 0.0f;
  return 1;
}

void CAMResetState() {
  for (CameraSlot& s : slots) s = CameraSlot{};
  // The main view starts on the broadcast shot, the extra views on the
  // close inset shot.
  for (int32_t i = 1; i < 4; ++i) slots[i].shot = CAMFindShot("inset");
  active = 0;
}

void CAMInit() {
  CallTrace("CAMInit");
  // The shots chosen stay (a runner picks one before the match).
  for (CameraSlot& s : slots) {
    const CameraSlot kept = s;
    s = CameraSlot{};
    s.shot = kept.shot;
    s.fixed = kept.fixed;
    for (int i = 0; i < 3; ++i) s.at[i] = kept.at[i];
  }
  active = 0;
}

void CAMSelect(int32_t slot, int32_t mode) {
  CallTrace("CAMSelect " + std::to_string(slot) + " " + std::to_string(mode));
  if (!validslot(slot)) return;
  active = slot;
  slots[slot].mode = mode;
}

void CAMSetParam(int32_t id, const float* value) {
  CallTrace("CAMSetParam " + std::to_string(id));
  if (id == 12) slots[active].follow = value;
}

void CAMTransition(int32_t kind, int32_t ticks) {
  CallTrace("CAMTransition " + std::to_string(kind) + " " + std::to_string(ticks));
}

void CAMTick(int32_t slot, int32_t ticks) {
  CallTrace("CAMTick " + std::to_string(slot) + " " + std::to_string(ticks));
  if (validslot(slot)) slots[slot].ticks += ticks;
}

const void* CAMGetView(int32_t slot) { return validslot(slot) ? &slots[slot] : nullptr; }

void CAMGetViewParams(int32_t slot, float* position, float* pitch, float* heading, float* fifth, float* fov) {
  const CameraSlot& s = slots[validslot(slot) ? slot : 0];
  const Shot& shot = kShots[s.shot];
  const float* t = s.follow != nullptr ? s.follow : kNoPoint;
  position[0] = shot.followx ? t[0] + shot.x : shot.x;
  position[1] = shot.y;
  position[2] = shot.followz ? t[2] + shot.z : shot.z;
  if (s.fixed)
    for (int i = 0; i < 3; ++i) position[i] = s.at[i];
  // Aim at the followed point: heading h looks along (-sin h, 0, cos h), a
  // negative pitch looks down (the frame drawing's camera matrix).
  const float dx = t[0] - position[0], dy = t[1] - position[1], dz = t[2] - position[2];
  *heading = std::atan2(-dx, dz);
  *pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
  *fifth = 0.0f;
  *fov = shot.fov;
}

void CAMIndicatorDraw() { CallTrace("CAMIndicatorDraw"); }
