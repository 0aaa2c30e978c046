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
bool sceneup = false;
Skeleton* playerskeleton = nullptr;
PlayerModel models[kNumAnimated];
std::vector<float> sitterpose;

void removemodels() {
  for (int n = 0; n < kNumAnimated; ++n) {
    if (playermodels[n] == &models[n]) playermodels[n] = nullptr;
    models[n] = PlayerModel{};
  }
}

std::string number(intptr_t v) { return std::to_string(v); }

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
  sceneup = false;
  PMFreeBodies();
  freeskeleton(playerskeleton);
  playerskeleton = nullptr;
  removemodels();
  PMResetState();
  RSResetState();
  sitterpose.clear();
}

PlayerModel* PMModel(int32_t n) { return n >= 0 && n < kNumAnimated ? &models[n] : nullptr; }

void PMSetPosition(PlayerModel* model, float x, float y, float z) {
  if (!model) return;
  model->x = model->position[0] = x;
  model->y = model->position[1] = y;
  model->z = model->position[2] = z;
}
void PMSetHeading(PlayerModel* model, int16_t heading) {
  if (model) model->heading = heading;
}
void PMSetSitterPose(const float* pose, int32_t count) {
  if (!pose || count < 0) return;
  sitterpose.assign(pose, pose + count);
}
const std::vector<float>& PMSitterPose() { return sitterpose; }

void PMSetGloveState(PlayerModel* model, int hand, int state) {
  // Models are named by their address; tests compare against the model they
  // installed.
  arenalog.push_back("PMSetGloveState " + std::to_string(reinterpret_cast<uintptr_t>(model)) + " " +
                     std::to_string(hand) + " " + std::to_string(state));
  PMApplyGloveState(model, hand, state);
}

void PMClearModelWords() { arenalog.push_back("PMClearModelWords"); }

// ---- player models of the scene --------------------------------------------------

void InitPlayers(int32_t count, int32_t uniform0, int32_t uniform1) {
  CallTrace("InitPlayers " + number(count) + " " + number(uniform0) + " " + number(uniform1));
  // The models' skeleton, the bodies bound to it and the uniforms' colours.
  PMFreeBodies();
  freeskeleton(playerskeleton);
  playerskeleton = nullptr;
  removemodels();
  if (RFSetBigByNameChecked("PLYRCOMN.VIV")) {
    playerskeleton = loadskeleton("player", MEM_VMM);
    PMLoadCommon(playerskeleton);
    PMLoadUniform(0, uniform0);
    PMLoadUniform(1, uniform1);
    PMLoadUniform(2, 0);
  }
  setbigfile(nullptr);
  // The 13 player models, sharing the skeleton, go into the match's table,
  // standing in the skeleton's rest pose: 0-4 home skaters, 5 the home
  // goalie, 6-10 and 11 the away side's, 12 the referee.
  for (int n = 0; n < kNumAnimated; ++n) {
    models[n].skeleton = playerskeleton;
    PMDefaultModel(&models[n], n);
    if (playerskeleton != nullptr) {
      const int32_t values = std::min(3 * playerskeleton->points, kModelPoseValues);
      std::copy(playerskeleton->currentpoints, playerskeleton->currentpoints + values, models[n].pose);
    }
    const int32_t kind = n == 12 ? PMK_REFEREE : (n % 6 == 5 ? PMK_GOALIE : PMK_SKATER);
    PMSetBody(&models[n], n == 12 ? 2 : n / 6, kind);
    playermodels[n] = &models[n];
  }
  RSInit();
  PMResetMarkers();
  sceneup = true;
}

void PMFree() {
  CallTrace("PMFree");
  sceneup = false;
  PMFreeBodies();
  removemodels();
  PMResetState();
  RSFree();
  freeskeleton(playerskeleton);
  playerskeleton = nullptr;
}

const float* PMPosition(PlayerModel* model) { return model != nullptr ? model->position : nullptr; }

const Skeleton* PMModelSkeleton(int32_t model) {
  return sceneup && model >= 0 && model < 15 ? playerskeleton : nullptr;
}
bool RMSceneUp() { return sceneup; }

int32_t PMModelIndex(const PlayerModel* model) {
  for (int n = 0; n < kNumAnimated; ++n)
    if (model == &models[n]) return n;
  return -1;
}


