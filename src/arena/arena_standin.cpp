// Stand-in for the arena presentation behind arena/arena.h and the player
// models the scene builds (sceneparts.h): calls are recorded
// (arena/arena_testseam.h, match/calltrace.h); the models are installed in
// the match's table and carry the shared skeleton; the arena's points are
// real.
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/camindicator.h"
#include "arena/doors.h"
#include "arena/framedraw.h"
#include "arena/pmodel.h"
#include "arena/rsprite.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"

#include <algorithm>
#include <cstdint>

#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/skeleton.h"
#include "match/calltrace.h"
#include "match/objects.h"
#include "shell/resfile.h"

namespace {

std::vector<std::string> arenalog;

}  // namespace

std::vector<std::string>& arenacalls() { return arenalog; }

void ARENAResetState() {
  arenalog.clear();
  ARENADoorsResetState();
  RMResetState();
  SCNResetState();
  SCNPartsResetState();
  RINKResetState();
  CAMResetState();
  CAMIndicatorResetState();
  PMResetModels();
  PMResetState();
  RSResetState();
}
