// Stand-ins for the services of the shot code, the goal rules and the
// arena that the puck's physics calls (match/puckphysics.h): the board
// height and the glass-break check as the shot code gives them, the release
// windows of the shooting and passing animations (frames of 333 clock
// units), and the goal handling, which records its call and stops play with
// a goal whistle until the goal rules land.
#include "match/puckphysics.h"

#include <array>
#include <cmath>

#include "ai/goaliemove.h"
#include "arena/arena.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/rules.h"
#include "sound/audio.h"

namespace {

struct ReleaseWindow {
  int16_t id;
  uint8_t first;
  uint8_t last;
};

// The release window of every shooting and passing animation (frames).
constexpr std::array<ReleaseWindow, 33> kReleaseWindows = {{
    {261, 21, 30}, {262, 17, 27}, {263, 18, 29}, {264, 16, 26}, {265, 15, 18}, {266, 13, 20},  {267, 11, 15},
    {306, 13, 15}, {307, 18, 22}, {310, 30, 32}, {311, 28, 34}, {303, 23, 27}, {302, 24, 27},  {301, 4, 7},
    {304, 9, 16},  {257, 6, 13},  {258, 11, 14}, {259, 7, 11},  {260, 11, 18}, {268, 1, 7},    {269, 11, 13},
    {305, 14, 17}, {300, 9, 12},  {290, 5, 8},   {1544, 5, 7},  {1541, 5, 7},  {1540, 3, 4},   {1542, 4, 6},
    {1543, 0, 2},  {1545, 1, 3},  {1546, 15, 17}, {312, 40, 50}, {315, 12, 18},
}};

const ReleaseWindow* releasewindow(int32_t id) {
  for (const ReleaseWindow& w : kReleaseWindows)
    if (w.id == id) return &w;
  return nullptr;
}

}  // namespace

int32_t PKBoundaryHeight(float x, float z) {
  if (std::abs(z) >= 3840.0f) return 672;
  if (x < 0.0f && std::abs(z) < 1440.0f) return 168;
  return 408;
}

int PKGlassBreakCheck(GameObject* o) {
  if (pkforceglassbreak) {
    pkforceglassbreak = 0;
    o->speed = 210.0f;
  } else if (o->speed < 200.0f) {
    return 0;
  }
  if (GMRandom(50) != 36) return 0;
  AUDSFXPlayAux(39, 100, 0, 0, o->x, o->z);
  ARENAGlassHit(o->x, o->y, o->z, 4.0f);
  return 1;
}

void ACTShotReleaseWindow(int32_t animid, int32_t* first, int32_t* last) {
  const ReleaseWindow* w = releasewindow(animid);
  if (first) *first = w ? w->first * 333 : -1;
  if (last) *last = w ? w->last * 333 : -1;
}

int32_t ACTShotReleaseEnd(int32_t animid) {
  int32_t last = -1;
  ACTShotReleaseWindow(animid, nullptr, &last);
  return last;
}

// Until the goal rules land: the call is recorded and, while play is live,
// play stops with a goal whistle, so a scored puck stays in the net, and the
// goalie of the end the puck went in may react.
void RULGoalScored(GameObject* net) {
  CallTrace("RULGoalScored", net);
  if (matchstate.playflags & kPlayStopped) return;
  const bool minusend = gameobjects[kPuck].z < 0.0f;
  for (int n = 0; n < 12; ++n) {
    GameObject& p = gameobjects[n];
    if (p.position == 0 && ((p.flags1 & kObjDefendsMinusZ) != 0) == minusend) GKGoalReaction(&p);
  }
  matchparts.RULWhistle(nullptr, kStopGoal, 0);
}
