// Grapplers on the software path. Two linked models standing close would
// each be painted whole, one over the other, though their arms reach round
// each other; without a depth buffer the only way to get that right is one
// paint order for the parts of both bodies. So the farther of the two draws
// both, part by part, each part keyed by the view depth of the joint it
// hangs on plus a bias by the side the camera sees (PMBuildPartList), and
// the nearer draws nothing. The partner is posed through the second copy of
// the skeleton into a buffer of its own, so that both sets of joints are at
// hand while the parts are painted.
#include <cmath>
#include <cstdint>

#include "arena/faces.h"
#include "arena/pmodel.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "graphics/object.h"
#include "graphics/skeleton.h"
#include "graphics/view.h"

namespace {

float posedbuffers[2][PM_POSEDVALUES];

// The model's position seen from the camera.
void viewposition(const PlayerModel* model, float* out) { RMPointInFront(model->position, out, nullptr); }

// The model is drawn by the scene this frame: one of its player objects.
bool inscene(const PlayerModel* model) {
  for (int32_t i = 0; i < scene.count; ++i) {
    const SceneObject& o = scene.objects[i];
    if (o.type == RMT_PLAYER && o.user == model && o.draw != nullptr) return true;
  }
  return false;
}

// View depth of a named point of the posed skeleton; the model's own depth
// when the skeleton lacks it.
float jointdepth(const Skeleton* skel, const float* posed, const char* name, float fallback) {
  const int32_t i = skel != nullptr ? skelfindbone(skel, name) : -1;
  if (i < 0 || 3 * i + 2 >= PM_POSEDVALUES || i >= skel->points) return fallback;
  return posed[3 * i + 2];
}

PMJointDepths jointdepths(const Skeleton* skel, const float* posed, float fallback) {
  auto d = [&](const char* name) { return jointdepth(skel, posed, name, fallback); };
  return PMJointDepths{d("lwrist"), d("lelbow"), d("rwrist"), d("relbow"),   d("lknee"),    d("lhip"),     d("rknee"),
                       d("rhip"),   d("head"),   d("back"),   d("stikbutt"), d("stikheel"), d("rankle"), d("lankle")};
}

// Appends the posed model's parts to the list with keys base + 2 x depth.
int32_t listparts(PlayerModel* model, const Skeleton* skel, const float* posed, int32_t base, PMPartEntry* out) {
  float cam[3];
  viewposition(model, cam);
  const int32_t angle = fixatan2(static_cast<int32_t>(std::lround(cam[0])), static_cast<int32_t>(std::lround(cam[2])));
  const int32_t quadrant = PMQuadrant(angle, model->heading);
  const bool stick = model->stickinhands && (model->cup || PMBodyInstance(model, 2) != nullptr);
  return PMBuildPartList(jointdepths(skel, posed, cam[2]), model->goalie, model->sitter, stick ? 1 : 0,
                         model->lefthanded, quadrant, base, out);
}

// Draws one named part of a chosen instance (which: 0 body, 1 overlay).
bool drawnamed(PlayerModel* model, int32_t which, int32_t name) {
  OriInstance* inst = PMBodyInstance(model, which);
  const PMBodyChoice c = PMChosenBodies(model);
  const int32_t part = PMBodyPart(which == 0 ? c.body : c.overlay, name);
  if (inst == nullptr || part < 0) return false;
  drawinstancepart(inst, part);
  return true;
}

// A lower arm: the overlay's cuff goes under the sleeve of a bare fist and
// over the arm of a glove.
void lowerarm(PlayerModel* model, int32_t arm, int32_t cuff) {
  const bool fists = model->hands[0] != 0;
  if (fists) drawnamed(model, 1, cuff);
  drawnamed(model, 0, arm);
  if (!fists) drawnamed(model, 1, cuff);
}

// The head: a goalie's neck and helmet; anyone else's visor from inside,
// neck and head, the face when near, the visor from outside.
void head(PlayerModel* model) {
  OriInstance* visor = PMChosenBodies(model).visor && !model->goalie ? PMVisorInstance(model) : nullptr;
  if (visor != nullptr) {
    if (PMPoseBound(model, visor) == 0) visor = nullptr;
    else oriresetmaterialcolours(visor);
  }
  if (visor != nullptr) drawinstancemirrored(visor);
  drawnamed(model, 0, PMN_NECK);
  drawnamed(model, 0, PMN_HEAD);
  const OriInstance* body = PMBodyInstance(model, 0);
  if (!model->goalie && !model->sitter && !model->cup && body != nullptr && body->depth < PMLODDistance(3))
    PMDrawFace(model);
  if (visor != nullptr) drawinstance(visor);
}

void drawpart(PlayerModel* model, int32_t part) {
  switch (part) {
    case PMP_LLARM: lowerarm(model, PMN_LLARM, PMN_LCUFF); break;
    case PMP_RLARM: lowerarm(model, PMN_RLARM, PMN_RCUFF); break;
    case PMP_LUARM: drawnamed(model, 0, PMN_LUARM); break;
    case PMP_RUARM: drawnamed(model, 0, PMN_RUARM); break;
    case PMP_LSHIN: drawnamed(model, 0, PMN_LLLEG); break;
    case PMP_LTHIGH: drawnamed(model, 0, PMN_LULEG); break;
    case PMP_RSHIN: drawnamed(model, 0, PMN_RLLEG); break;
    case PMP_RTHIGH: drawnamed(model, 0, PMN_RULEG); break;
    case PMP_HEAD: head(model); break;
    case PMP_TORSO: drawnamed(model, 0, PMN_TORSO); break;
    // The overlay's hand (glove, fist, catcher or blocker), else the body's.
    case PMP_RHAND: if (!drawnamed(model, 1, PMN_RHAND)) drawnamed(model, 0, PMN_RHAND); break;
    case PMP_LHAND: if (!drawnamed(model, 1, PMN_LHAND)) drawnamed(model, 0, PMN_LHAND); break;
    case PMP_STICK:
      if (model->cup) {
        PMDrawCup(model);
      } else if (OriInstance* stick = PMBodyInstance(model, 2)) {
        oriresetmaterialcolours(stick);
        drawinstance(stick);
      }
      break;
    case PMP_RFOOT: drawnamed(model, 0, PMN_RFOOT); break;
    case PMP_LFOOT: drawnamed(model, 0, PMN_LFOOT); break;
    default: break;
  }
}

}  // namespace

int32_t PMLinkRole(const PlayerModel* model, PlayerModel** partner) {
  if (partner != nullptr) *partner = nullptr;
  const int32_t n = PMModelIndex(model);
  if (n < 0 || n > PM_REFEREE || model->linked > PM_REFEREE || model->linked == n) return 0;
  PlayerModel* other = PMModel(model->linked);
  // Both ways linked, both with bodies, both drawn by the scene: a partner
  // the scene does not draw would take the nearer one with it.
  if (other == nullptr || other->linked != n || !PMHasBody(model) || !PMHasBody(other) || !inscene(model) ||
      !inscene(other))
    return 0;
  float a[3], b[3];
  viewposition(model, a);
  viewposition(other, b);
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  if (!(dx * dx + dy * dy + dz * dz <= PM_LINKRANGE * PM_LINKRANGE)) return 0;
  // The nearer draws nothing; at equal depth the lower model number draws.
  if (a[2] < b[2] || (a[2] == b[2] && n > model->linked)) return -1;
  if (partner != nullptr) *partner = other;
  return 1;
}

int32_t PMDrawLinkedPair(PlayerModel* model, PlayerModel* partner) {
  if (model == nullptr || partner == nullptr || model == partner) return 0;
  // The model through the shared skeleton, the partner through the second
  // one, each into a buffer of its own.
  Skeleton* second = PMPartnerSkeleton();
  if (PMPoseWith(model, nullptr, posedbuffers[0]) == 0 || PMPoseWith(partner, second, posedbuffers[1]) == 0) return 0;
  const Skeleton* shared = PMBodySkeleton();
  PMPartEntry parts[2 * PMP_COUNT];
  int32_t count = listparts(model, shared, posedbuffers[0], 0, parts);
  count += listparts(partner, second != nullptr ? second : shared, posedbuffers[1], 1, parts + count);
  PMSortParts(count, parts);
  for (PlayerModel* m : {model, partner}) {
    PMDressInstance(PMBodyInstance(m, 0), m);
    PMDressInstance(PMBodyInstance(m, 1), m);
  }
  for (int32_t i = 0; i < count; ++i) drawpart((parts[i].key & 1) != 0 ? partner : model, parts[i].part);
  return 1;
}
