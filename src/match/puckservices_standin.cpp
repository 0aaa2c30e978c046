// Stand-in for the goal handling that the puck's physics calls
// (match/puckphysics.h): it records its call and stops play with a goal
// whistle until the goal rules land. The board height, the glass and the
// release windows are the skater actions' (ai/shots.cpp).
#include "match/puckphysics.h"

#include "ai/goaliemove.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/rules.h"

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
