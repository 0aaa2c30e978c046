// The seven-parameter spring block every camera record carries: each
// parameter follows the value the camera logic asks for through a heavily
// damped spring (or snaps to it, which is how cuts are made).
#include <algorithm>
#include <cmath>

#include "arena/cameras.h"

float camcurrentfov = 0.5235988f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kSpeedLimits[CM_PARAMS] = {100.0f, 100.0f, 100.0f, 0.0785398f, 0.0785398f, 0.0785398f, 0.0314159f};
constexpr int32_t kMaxTicks = 12;  // longer frames are simulated as 12 ticks
constexpr int32_t kSubSteps = 10;  // per timer tick
constexpr float kStep = 0.1f;

// Ten sub-steps of 0.1 per tick. The distance moves with the velocity from
// before each sub-step; the new velocity is clamped to the speed limit.
void runspring(CameraParam& p, int32_t ticks) {
  const int32_t n = std::min(ticks, kMaxTicks) * kSubSteps;
  float d = p.current - p.target;
  float v = p.velocity;
  for (int32_t i = 0; i < n; ++i) {
    float next = v - kStep * (p.damping * v + p.stiffness * d);
    next = std::clamp(next, -p.speedlimit, p.speedlimit);
    d = d + kStep * v;
    v = next;
  }
  p.current = p.target + d;
  p.velocity = v;
}

}  // namespace

void CMInit(CameraParamBlock& block) {
  for (int32_t i = 0; i < CM_PARAMS; ++i) {
    CameraParam& p = block.parm[i];
    p = CameraParam{};
    p.speedlimit = kSpeedLimits[i];
  }
  block.parm[CM_FOV].current = 0.5235988f;
  block.parm[CM_FOV].target = 0.5235988f;
}

void CMUpdateParm(CameraParamBlock& block, int32_t ticks, int32_t index, float value, int32_t mode) {
  if (index < 0 || index >= CM_PARAMS) return;
  if (mode != CM_FOLLOW && mode != CM_SNAP) return;
  CameraParam& p = block.parm[index];
  if (!std::isfinite(value)) value = p.target;
  if (index >= CM_PITCH && index <= CM_ROLL) {
    // Turn the short way: move the current angle by a full turn when the
    // new value lies more than half a turn away.
    if (p.current - value > kPi)
      p.current -= kTwoPi;
    else if (p.current - value < -kPi)
      p.current += kTwoPi;
  }
  if (ticks < 1) ticks = 1;
  if (mode == CM_FOLLOW) {
    p.target = value;
    runspring(p, ticks);
  } else {
    p.velocity = 0.0f;
    p.current = value;
    p.target = value;
  }
}

void CMUpdatePos(CameraParamBlock& block, int32_t ticks, const float* point, int32_t mode) {
  for (int32_t i = 0; i < 3; ++i) CMUpdateParm(block, ticks, CM_EYEX + i, point[i], mode);
}

void CMUpdateAngles(CameraParamBlock& block, int32_t ticks, float pitch, float heading, int32_t mode) {
  CMUpdateParm(block, ticks, CM_PITCH, pitch, mode);
  CMUpdateParm(block, ticks, CM_HEADING, heading, mode);
}

void CMUpdateFov(CameraParamBlock& block, int32_t ticks, float fov, int32_t mode) {
  CMUpdateParm(block, ticks, CM_FOV, fov, mode);
  camcurrentfov = block.parm[CM_FOV].current;
}
