// The 15 player models of a match and their life: the set-up at match
// start (InitPlayers) and the freeing at its end, positions and headings,
// the stored seated pose, and the penalty-box sitters ("BOGIE" scene
// objects showing models 13 and 14 on the seats of the boxes) with their
// saved slots and the hook that rebuilds them after a replay restore.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/faces.h"
#include "arena/icemachine.h"
#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "arena/rsprite.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/skeleton.h"
#include "match/calltrace.h"
#include "match/objects.h"
#include "shell/resfile.h"

namespace {

struct ModelTable {
  PlayerModel models[PM_MODELS];
  Skeleton* skeleton = nullptr;
  Skeleton* partner = nullptr;  // a second copy: the partner of a linked pair is posed through it
  bool up = false;            // InitPlayers ran, PMFree not yet
  std::vector<float> seated;  // the stored seated pose (pose values)
};
ModelTable table;

// The six sitter slots as replays and saved games keep them (96 bytes),
// and beside them what the scene reads of each: its seat as aligned
// floats and the slot it belongs to.
struct SitterSeat {
  float seat[3] = {};
  int32_t slot = 0;
};
struct SitterState {
  PMSitterSlot slots[PM_SITTERSLOTS];
  SitterSeat seats[PM_SITTERSLOTS];
};
SitterState sitters;

constexpr char kSitterName[] = "BOGIE";

void freesitters() {
  for (int32_t i = 0; i < PM_SITTERSLOTS; ++i) {
    sitters.slots[i] = PMSitterSlot{-1, 1, 0, {0.0f, 0.0f, 0.0f}};
    sitters.seats[i] = SitterSeat{{0.0f, 0.0f, 0.0f}, i};
  }
}

void takeoutmodels() {
  for (int32_t n = 0; n < kNumAnimated; ++n)
    if (playermodels[n] == &table.models[n]) playermodels[n] = nullptr;
  for (PlayerModel& m : table.models) m = PlayerModel{};
}

void freeskeletons() {
  freeskeleton(table.skeleton);
  freeskeleton(table.partner);
  table.skeleton = nullptr;
  table.partner = nullptr;
}

// The stored seated pose into the two sitter models.
void seatsitters() {
  for (int32_t n = PM_REFEREE + 1; n < PM_MODELS; ++n) {
    PlayerModel& m = table.models[n];
    const auto values = std::min(table.seated.size(), static_cast<size_t>(kModelPoseValues));
    std::copy(table.seated.begin(), table.seated.begin() + static_cast<std::ptrdiff_t>(values), m.pose);
  }
}

// Depth of a sitter: its seat seen from the camera, truncated.
int32_t sitterdepth(void* user) {
  const auto* s = static_cast<const SitterSeat*>(user);
  float cam[3];
  RMPointInFront(s->seat, cam, nullptr);
  return static_cast<int32_t>(cam[2]);
}

// A sitter is his side's sitter model placed on the seat, turned half round
// for the drawing (the seated pose faces the other way from a standing
// player's), without face; nothing while the resurfacer is out.
void sitterdraw(void* user) {
  const auto* s = static_cast<const SitterSeat*>(user);
  const PMSitterSlot& slot = sitters.slots[s->slot];
  if (icemachine.active || slot.free != 0) return;
  PlayerModel* m = PMModel(slot.model);
  if (m == nullptr || !m->sitter) return;
  for (int32_t i = 0; i < 3; ++i) m->position[i] = s->seat[i];
  m->x = s->seat[0];
  m->y = s->seat[1];
  m->z = s->seat[2];
  const int16_t heading = m->heading;
  m->heading = static_cast<int16_t>(static_cast<uint16_t>(heading) ^ 0x8000u);
  if (PMBodyTransform(m)) PMBodyDraw(m);
  m->heading = heading;
}

// Enters slot i's scene object; its id is kept in the slot.
void entersitter(int32_t i) {
  PMSitterSlot& slot = sitters.slots[i];
  std::memcpy(sitters.seats[i].seat, slot.seat, sizeof sitters.seats[i].seat);
  sitters.seats[i].slot = i;
  const int32_t id =
      RMAddObject(kSitterName, sitters.seats[i].seat, sitterdepth, sitterdraw, RMT_SITTER, &sitters.seats[i]);
  slot.objectid = static_cast<int16_t>(id);
}

// Takes every sitter object out of the scene: objects of the sitter type
// named "BOGIE", whatever ids the slots hold.
void removesitterobjects() {
  for (int32_t i = scene.count - 1; i >= 0; --i) {
    const SceneObject& o = scene.objects[i];
    if (o.type == RMT_SITTER && std::strncmp(o.name, kSitterName, sizeof o.name) == 0) RMRemoveObject(o.id);
  }
}

}  // namespace

PlayerModel* PMModel(int32_t n) { return n >= 0 && n < PM_MODELS ? &table.models[n] : nullptr; }

int32_t PMModelIndex(const PlayerModel* model) {
  for (int32_t n = 0; n < PM_MODELS; ++n)
    if (model == &table.models[n]) return n;
  return -1;
}

const float* PMPosition(PlayerModel* model) { return model != nullptr ? model->position : nullptr; }

const Skeleton* PMModelSkeleton(int32_t model) {
  return table.up && model >= 0 && model < PM_MODELS ? table.skeleton : nullptr;
}

bool RMSceneUp() { return table.up; }

Skeleton* PMPartnerSkeleton() { return table.up ? table.partner : nullptr; }

void PMSetPosition(PlayerModel* model, float x, float y, float z) {
  if (model == nullptr) return;
  model->x = model->position[0] = x;
  model->y = model->position[1] = y;
  model->z = model->position[2] = z;
}

void PMSetHeading(PlayerModel* model, int16_t heading) {
  if (model != nullptr) model->heading = heading;
}

void PMSetSitterPose(const float* pose, int32_t count) {
  if (pose == nullptr || count < 0) return;
  table.seated.assign(pose, pose + count);
  seatsitters();
  // Pictures of seated figures show the old pose.
  RSInvalidate();
}

const std::vector<float>& PMSitterPose() { return table.seated; }

void PMSetGloveState(PlayerModel* model, int hand, int state) {
  // Models are named by their address; tests compare against the model they
  // installed.
  arenacalls().push_back("PMSetGloveState " + std::to_string(reinterpret_cast<uintptr_t>(model)) + " " +
                         std::to_string(hand) + " " + std::to_string(state));
  PMApplyGloveState(model, hand, state);
}

void PMClearModelWords() {
  arenacalls().push_back("PMClearModelWords");
  for (int32_t n = 0; n <= PM_REFEREE; ++n) table.models[n].handpose = 0;
}

// ---- set-up and freeing ----------------------------------------------------------

void InitPlayers(int32_t count, int32_t uniform0, int32_t uniform1) {
  CallTrace("InitPlayers " + std::to_string(count) + " " + std::to_string(uniform0) + " " + std::to_string(uniform1));
  PMFreeBodies();
  freeskeletons();
  takeoutmodels();
  removesitterobjects();
  // 1. With a 3-D back end the models' texture pages, made afresh in a
  // fixed order so that a match never meets a full page table mid-frame;
  // the render-to-sprite cache starts empty.
  if (active3d != nullptr) PMCreatePages();
  RSInit();
  // 2. The common archive; every sitter slot free.
  const bool common = RFSetBigByNameChecked("PLYRCOMN.VIV") != nullptr;
  freesitters();
  // 3. The shared skeleton and a second copy for the partner of a linked
  // pair; a copy that does not match the first is not used.
  if (common) {
    table.skeleton = loadskeleton("player", MEM_VMM);
    table.partner = table.skeleton != nullptr ? loadskeleton("player", MEM_VMM) : nullptr;
    if (table.partner != nullptr && (table.partner->points != table.skeleton->points ||
                                     table.partner->bones != table.skeleton->bones ||
                                     table.partner->rootpoints != table.skeleton->rootpoints)) {
      freeskeleton(table.partner);
      table.partner = nullptr;
    }
  }
  // 5. What replays and saved games keep: the sitter slots, rebuilt by the
  // restore hook, then the records of the first `count` models, which the
  // same hook takes back into the models.
  RPRegisterState(sitters.slots, sizeof sitters.slots, sizeof sitters.slots);
  RPRegisterRestoreHook(PMSittersRestored);
  PMRegisterRecords(count);
  // 6. The 15 models at their start: 0-4 home skaters, 5 the home goalie,
  // 6-10 and 11 the away side's, 12 the referee, 13 and 14 the sitters,
  // standing in the skeleton's rest pose.
  const int32_t posevalues = table.skeleton != nullptr ? std::min(3 * table.skeleton->points, kModelPoseValues) : 0;
  for (int32_t n = 0; n < PM_MODELS; ++n) {
    PlayerModel& m = table.models[n];
    m.skeleton = table.skeleton;
    PMDefaultModel(&m, n);
    if (posevalues > 0) std::copy(table.skeleton->currentpoints, table.skeleton->currentpoints + posevalues, m.pose);
    m.nextblink = 0;
  }
  // 7. Until the animations give one, the seated pose is the rest pose.
  if (table.seated.empty() && posevalues > 0) table.seated.assign(table.models[0].pose, table.models[0].pose + posevalues);
  seatsitters();
  // 4 and 8. Faces, bodies, sticks, the uniforms of both sides and the
  // referee's; then each model's body: home skaters and goalie, away
  // skaters and goalie, the referee, the home and the away sitter.
  if (common) {
    PMLoadCommon(table.skeleton);
    PMLoadUniform(0, uniform0);
    PMLoadUniform(1, uniform1);
    PMLoadUniform(2, 0);
  }
  for (int32_t n = 0; n < PM_MODELS; ++n) {
    PlayerModel* m = &table.models[n];
    if (n == PM_REFEREE) {
      PMSetBody(m, 2, PMK_REFEREE);
    } else if (n > PM_REFEREE) {
      PMSetBody(m, n - PM_REFEREE - 1, PMK_SITTER);
    } else {
      PMSetBody(m, n / 6, n % 6 == 5 ? PMK_GOALIE : PMK_SKATER);
    }
    if (n < kNumAnimated) playermodels[n] = m;
  }
  // 9. No archive current.
  setbigfile(nullptr);
  PMResetMarkers();
  table.up = true;
}

void PMFree() {
  CallTrace("PMFree");
  table.up = false;
  removesitterobjects();
  freesitters();
  PMFreeBodies();
  takeoutmodels();
  PMResetState();
  PMForgetRecords();
  RSFree();
  freeskeletons();
}

void PMResetModels() {
  table.up = false;
  PMFreeBodies();
  freeskeletons();
  takeoutmodels();
  freesitters();
  PMForgetRecords();
  table.seated.clear();
}

// ---- penalty-box sitters ---------------------------------------------------------

int PMAddBogie(int side, float x, float z) {
  if (side != 0 && side != 1) return -1;
  for (int32_t i = 0; i < PM_SITTERSLOTS; ++i) {
    PMSitterSlot& slot = sitters.slots[i];
    if (slot.free == 0) continue;
    slot.free = 0;
    slot.model = static_cast<uint8_t>(PM_REFEREE + 1 + side);
    const float seat[3] = {x, 0.0f, z};
    std::memcpy(slot.seat, seat, sizeof seat);
    entersitter(i);
    return i;
  }
  return -1;
}

void PMRemoveBogie(int handle) {
  if (handle < 0 || handle >= PM_SITTERSLOTS || sitters.slots[handle].free != 0) return;
  RMRemoveObject(sitters.slots[handle].objectid);
  sitters.slots[handle] = PMSitterSlot{-1, 1, 0, {0.0f, 0.0f, 0.0f}};
}

PMSitterSlot* PMSitterSlots() { return sitters.slots; }

int32_t PMSittersRestored() {
  // The models' restored records (a damaged one gives the model's start
  // values); faces are rebuilt from the restored selectors.
  PMRecordsRestored();
  for (PlayerModel& m : table.models) m.facedirty = 1;
  // Restored slots come from a keyframe or a file: a foreign model or a
  // seat that is not a number frees the slot. The stored object ids may
  // belong to other objects by now, so the sitters are found by type and
  // name and entered again.
  PMCheckSitterSlots(sitters.slots);
  removesitterobjects();
  for (int32_t i = 0; i < PM_SITTERSLOTS; ++i) {
    if (sitters.slots[i].free == 0) {
      entersitter(i);
    } else {
      sitters.slots[i] = PMSitterSlot{-1, 1, 0, {0.0f, 0.0f, 0.0f}};
    }
  }
  return 1;
}

// ---- setters the game calls ------------------------------------------------------
// The face, stance and link calls go on the presentation's call record,
// which the fight and action tests read.

namespace {
void record(const std::string& text) { presentcalls().push_back(text); }
}  // namespace

void PMSetEyesClosed(PlayerModel* model, int closed) {
  record("PMSetEyesClosed " + std::to_string(closed));
  PMApplyEyesClosed(model, closed);
}

void PMSetFaceExpression(PlayerModel* model, int expression) {
  record("PMSetFaceExpression " + std::to_string(expression));
  PMApplyFaceExpression(model, expression);
}

void PMSetFaceDetail(PlayerModel* model, int on) {
  record("PMSetFaceDetail " + std::to_string(on));
  PMApplyFaceDetail(model, on);
}

// The stick-in-hands flag: the stick is chosen, drawn, sorted among the
// parts and shadowed while it is set. It also steers the stop animation
// and the stick's net contact, so it is part of the models' stored
// records.
void PMSetStanceFlag(PlayerModel* model) {
  record("PMSetStanceFlag");
  if (model != nullptr) model->stickinhands = 1;
}

void PMClearStanceFlag(PlayerModel* model) {
  record("PMClearStanceFlag");
  if (model != nullptr) model->stickinhands = 0;
}

void PMLinkPair(PlayerModel* model, PlayerModel* partner) {
  record("PMLinkPair");
  PMApplyLink(model, partner);
}

void PMUnlinkAll(PlayerModel*) { PMApplyUnlinkAll(); }

void PMSetModelKind(PlayerModel* model, int32_t goalie) {
  const int32_t n = PMModelIndex(model);
  if (n < 0 || n >= PM_REFEREE) return;
  PMSetBody(model, n > 5 ? 1 : 0, goalie != 0 ? PMK_GOALIE : PMK_SKATER);
}

void PMSetAltBody(PlayerModel* model, int32_t lefthanded) {
  if (PMModelIndex(model) < 0) return;
  model->lefthanded = lefthanded != 0 ? 1 : 0;
  // A goalie's catcher and blocker change hands with a new body; a
  // skater's stick set follows the flag when his bodies are chosen.
  if (model->goalie) PMSetBody(model, model->side, PMK_GOALIE);
}

void PMSetHandedness(PlayerModel* model, int32_t hand) {
  if (PMModelIndex(model) >= 0) model->lefthanded = hand != 0 ? 1 : 0;
}

void PMSetModelScale(PlayerModel* model, float scale) {
  if (PMModelIndex(model) < 0) return;
  // Every pose value is multiplied by it: a scale that is not a number or
  // far from a player's size would throw the body off the screen.
  model->bodyscale = std::isfinite(scale) && scale >= PM_MINSCALE && scale <= PM_MAXSCALE ? scale : 1.0f;
}

void PMSetPlayerLook(PlayerModel* model, const PMPlayerLook& look) {
  const int32_t n = PMModelIndex(model);
  if (n < 0 || n >= PM_REFEREE) return;
  const bool goalie = look.kind == kModelGoalie;
  PMSetModelKind(model, goalie ? 1 : 0);
  PMSetAltBody(model, look.altbody);
  // The roster's name may fill its 16 bytes without a terminator.
  char name[sizeof look.name + 1] = {};
  std::memcpy(name, look.name, sizeof look.name);
  PMSetNameNumber(model, name, look.number);
  if (goalie) {
    // A goalie shows no face; his side's mask when the roster names one.
    if (look.mask > 0 && PMMaskNumber(model->side) != look.mask) PMLoadMask(model->side, look.mask);
  } else {
    PMSetFace(model, look.face);
    PMSetHandedness(model, look.hand);
  }
  PMSetModelScale(model, look.scale);
}
