// The camera target indicator: a ring on the ice under the point the
// interactive camera looks at, green while that point is locked on the puck,
// a net or a player, red while it is free or on anything else.
#include "arena/camindicator.h"

#include "arena/aicons.h"
#include "arena/cameras.h"
#include "arena/framedraw.h"
#include "arena/sceneparts.h"
#include "match/calltrace.h"

namespace {
int32_t indicatorflag = 0;
}  // namespace

void CAMIndicatorShow() {
  const float* t = CAMGetTargetPoint(0);
  float* u = CAMUserPoint();
  for (int i = 0; i < 3; ++i) u[i] = t[i];
  indicatorflag = 1;
}

void CAMIndicatorHide() { indicatorflag = 0; }
int32_t CAMIndicatorShown() { return indicatorflag; }

uint32_t CAMIndicatorColour(CameraTargetId id) {
  const bool locked = id == 0 || id == 1 || id == 2 || (id >= CAMT_MODEL0 && id <= CAMT_LAST);
  return locked ? 0xFF00AA00u : 0xFFAA0000u;
}

int32_t CAMIndicatorPlace(const SceneCamera& camera, const float* userpoint, float* p) {
  p[0] = userpoint[0];
  p[1] = 0.0f;
  p[2] = userpoint[2];
  const float d[3] = {p[0] - camera.position[0], p[1] - camera.position[1], p[2] - camera.position[2]};
  // Row vector times matrix: the depth is the third column.
  const float z = d[0] * camera.matrix[2] + d[1] * camera.matrix[5] + d[2] * camera.matrix[8];
  return z < 50.0f ? 0 : 1;
}

void CAMIndicatorDraw() {
  CallTrace("CAMIndicatorDraw");
  if (indicatorflag == 0) return;
  float p[3];
  if (CAMIndicatorPlace(scenecamera, CAMUserPoint(), p) == 0) return;
  AICDraw1(0, p, 1.5f, CAMIndicatorColour(CAMUserTargetId()));
}

void CAMIndicatorResetState() { indicatorflag = 0; }
