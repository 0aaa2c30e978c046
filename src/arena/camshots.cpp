// The named shots of camera_shots.h: fixed points about the puck copy of
// the scene, or a game camera mode pinned on a view.
#include <cmath>
#include <cstring>

#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/scene.h"

namespace {

// Where a fixed shot stands: a fixed point, or an offset from the puck on
// some axes (the flags say which axes follow); what it aims at: the puck,
// or another camera target.
struct Shot {
  const char* name;
  float x, y, z;
  bool followx, followz;
  float fov;  // half-angle, radians
  CameraTargetId aim = CAMT_PUCK;
};

constexpr float kFov = 0.45f;

constexpr Shot kShots[] = {
    {"broadcast", -3600.0f, 1400.0f, 0.0f, false, true, kFov},         // high above the -x side, level with the play
    {"behind-minus-net", 0.0f, 520.0f, -5700.0f, false, false, kFov},  // behind the -z net
    {"behind-plus-net", 0.0f, 520.0f, 5700.0f, false, false, kFov},    // behind the +z net
    {"bench-low", -2300.0f, 140.0f, 0.0f, false, true, kFov},          // by the benches, at eye height
    {"glass-plus-x", 2500.0f, 260.0f, 0.0f, false, true, kFov},        // outside the +x glass
    {"rafters", 0.0f, 5200.0f, -600.0f, true, true, kFov},             // far above the ice
    {"inset", 0.0f, 420.0f, -900.0f, true, true, 0.35f},               // close behind the puck (150 x 100 inset)
    // Below the -z side of the scoreboard, looking up at it.
    {"scoreboard", 0.0f, 1600.0f, -2600.0f, false, false, kFov, CAMT_SCOREBOARD},
};
constexpr int32_t kFixedShots = static_cast<int32_t>(sizeof kShots / sizeof kShots[0]);
// The camera shots follow the fixed ones: "camera" (the view shows its
// camera as the game drives it), then "cam2" ... "cam9".
constexpr int32_t kFirstMode = 1;  // "camera" pins no mode
constexpr const char* kCameraShots[] = {"camera", "cam2", "cam3", "cam4", "cam5",
                                        "cam6",   "cam7", "cam8", "cam9"};
constexpr int32_t kCameraShotCount = static_cast<int32_t>(sizeof kCameraShots / sizeof kCameraShots[0]);

struct Pin {
  int32_t shot = 0;
  bool fixed = false;  // stands at `at` instead of the shot's point
  float at[3] = {};
};

Pin pins[4];

bool validslot(int32_t slot) { return slot >= 0 && slot < 4; }

}  // namespace

int32_t CAMShotCount() { return kFixedShots + kCameraShotCount; }

const char* CAMShotName(int32_t shot) {
  if (shot >= 0 && shot < kFixedShots) return kShots[shot].name;
  if (shot >= kFixedShots && shot < CAMShotCount()) return kCameraShots[shot - kFixedShots];
  return nullptr;
}

int32_t CAMFindShot(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < CAMShotCount(); ++i)
    if (std::strcmp(name, CAMShotName(i)) == 0) return i;
  return -1;
}

int32_t CAMSetShot(int32_t slot, int32_t shot) {
  if (!validslot(slot) || shot < 0 || shot >= CAMShotCount()) return 0;
  pins[slot].shot = shot;
  return 1;
}

int32_t CAMSetFixed(int32_t slot, const float* position) {
  if (!validslot(slot)) return 0;
  pins[slot].fixed = position != nullptr;
  for (int i = 0; i < 3; ++i) pins[slot].at[i] = position != nullptr ? position[i] : 0.0f;
  return 1;
}

void CAMShotsResetState() {
  // Every view shows its camera slot as the game drives it; a fixed shot
  // is only ever chosen on purpose (the match runner, tests).
  for (Pin& p : pins) p = Pin{};
  for (Pin& p : pins) p.shot = kFixedShots;
}

bool CAMShotPinned(int32_t slot) { return validslot(slot) && (pins[slot].fixed || pins[slot].shot < kFixedShots); }

int32_t CAMShotMode(int32_t slot) {
  if (!validslot(slot) || pins[slot].fixed || pins[slot].shot <= kFixedShots) return -1;
  return pins[slot].shot - kFixedShots + kFirstMode;
}

bool CAMShotView(int32_t slot, float* position, float* pitch, float* heading, float* fifth, float* fov) {
  if (!validslot(slot)) return false;
  const Pin& p = pins[slot];
  if (!p.fixed && p.shot >= kFixedShots) return false;
  const Shot& shot = kShots[p.shot < kFixedShots ? p.shot : 0];
  const float* t = scene.puckpos;
  position[0] = shot.followx ? t[0] + shot.x : shot.x;
  position[1] = shot.y;
  position[2] = shot.followz ? t[2] + shot.z : shot.z;
  if (p.fixed)
    for (int i = 0; i < 3; ++i) position[i] = p.at[i];
  // Aim at the shot's target: heading h looks along (-sin h, 0, cos h), a
  // negative pitch looks down.
  float aim[3] = {t[0], t[1], t[2]};
  if (shot.aim != CAMT_PUCK) CAMTargetPosition(aim, shot.aim);
  const float dx = aim[0] - position[0], dy = aim[1] - position[1], dz = aim[2] - position[2];
  *heading = std::atan2(-dx, dz);
  *pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
  *fifth = 0.0f;
  *fov = shot.fov;
  return true;
}
