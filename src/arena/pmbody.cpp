// Player bodies: the skater and goalie objects of "PLYRCOMN.VIV" bound to
// the shared skeleton, one instance per scene model, posed from the
// model's skeleton points every frame and drawn in its uniform's colours.
#include <cmath>
#include <cstring>

#include "arena/pmodel.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/wholefile.h"
#include "graphics/backend.h"
#include "graphics/object.h"
#include "graphics/skeleton.h"
#include "graphics/view.h"

namespace {

struct BodyState {
  Skeleton* skeleton = nullptr;                   // shared, posed model by model
  OriHeader* bodies[PM_BODYKINDS] = {};           // skater, goalie
  OriInstance* instances[kPlayerModels] = {};     // one per scene model
  uint32_t uniform[3][2] = {};                    // per side: body and trim colour
  float posed[3 * 64] = {};
};
BodyState bodystate;

// Colours of a side when no uniform could be read: dark blue, white, and
// the referee's black and white.
constexpr uint32_t kFallbackUniform[3][2] = {{0x1B4F8C, 0xF2F2F2}, {0xF2F2F2, 0x1B4F8C}, {0x101010, 0xF0F0F0}};

void freeinstance(int32_t n) {
  if (bodystate.instances[n] != nullptr) orifreeinstance(bodystate.instances[n]);
  bodystate.instances[n] = nullptr;
}

// Uniform u's colours from the table image; false when the image is not
// a table or has no such entry.
bool uniformcolours(const uint8_t* data, int32_t size, int32_t u, uint32_t* out) {
  if (data == nullptr || size < 8 || std::memcmp(data, "UNIC", 4) != 0) return false;
  int32_t count = 0;
  std::memcpy(&count, data + 4, 4);
  if (count < 0 || u < 0 || u >= count || static_cast<int64_t>(size) < 8 + 8 * (static_cast<int64_t>(u) + 1))
    return false;
  std::memcpy(out, data + 8 + 8 * u, 8);
  out[0] &= 0xFFFFFFu;
  out[1] &= 0xFFFFFFu;
  return true;
}

}  // namespace

int32_t PMUniformColours(const uint8_t* table, int32_t size, int32_t number, uint32_t* out) {
  return uniformcolours(table, size, number, out) ? 1 : 0;
}

int32_t PMLoadCommon(Skeleton* skeleton) {
  PMFreeBodies();
  // A skeleton with more points than the posed buffer holds, or more root
  // points than a model's pose carries, cannot be posed: no bodies.
  if (skeleton == nullptr || skeleton->points * 3 > static_cast<int32_t>(std::size(bodystate.posed)) ||
      skeleton->rootpoints * 3 > kModelPoseValues)
    return 0;
  bodystate.skeleton = skeleton;
  static constexpr const char* kNames[PM_BODYKINDS] = {"skater", "goalie"};
  int32_t loaded = 0;
  for (int32_t k = 0; k < PM_BODYKINDS; ++k) {
    OriHeader* body = oriload(kNames[k], MEM_VMM);
    if (body == nullptr) continue;
    bodystate.bodies[k] = body;
    ++loaded;
  }
  return loaded;
}

void PMLoadUniform(int32_t side, int32_t number) {
  if (side < 0 || side > 2) return;
  // A missing or refused table or number: the side's default uniform (1
  // home, 2 away, 0 the referee), and without that built-in colours.
  const int32_t fallback = side == 2 ? 0 : side + 1;
  MemBlock* block = loadfilepackblock0("unicolr.dat", MEM_VMM);
  const uint8_t* data = block != nullptr ? block->data : nullptr;
  const int32_t size = block != nullptr ? block->reqsize : 0;
  uint32_t c[2];
  if (uniformcolours(data, size, number, c) || uniformcolours(data, size, fallback, c)) {
    bodystate.uniform[side][0] = c[0];
    bodystate.uniform[side][1] = c[1];
  } else {
    bodystate.uniform[side][0] = kFallbackUniform[side][0];
    bodystate.uniform[side][1] = kFallbackUniform[side][1];
  }
  if (block != nullptr) freeblock(block->data);
}

uint32_t PMUniformRGB(int32_t side, int32_t which) {
  if (side < 0 || side > 2 || which < 0 || which > 1) return 0;
  return bodystate.uniform[side][which];
}

void PMSetBody(PlayerModel* model, int32_t side, int32_t kind) {
  const int32_t n = PMModelIndex(model);
  if (n < 0) return;
  model->sitter = model->referee = 0;
  model->goalie = 0;
  model->side = static_cast<uint8_t>(side < 0 || side > 2 ? 0 : side);
  if (kind == PMK_GOALIE) model->goalie = 1;
  if (kind == PMK_REFEREE) {
    model->referee = 1;
  }
  freeinstance(n);
  OriHeader* body = bodystate.bodies[kind == PMK_GOALIE ? 1 : 0];
  if (body == nullptr) return;
  // Each instance keeps its own copy of the body's points and binds that
  // copy, so the loaded file is never converted (a cached file handed back
  // on the next load is never converted twice).
  OriInstance* inst = orinewinstance(body, MEM_VMM, ORI_OWNWORLD | (active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST));
  if (inst == nullptr) return;
  skelfrominstance(body, bodystate.skeleton, inst->worldpoints);
  bodystate.instances[n] = inst;
}

int32_t PMHasBody(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 && bodystate.instances[n] != nullptr && bodystate.skeleton != nullptr ? 1 : 0;
}

int32_t PMBodyTransform(PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  OriInstance* inst = n >= 0 ? bodystate.instances[n] : nullptr;
  Skeleton* skel = bodystate.skeleton;
  if (inst == nullptr || skel == nullptr) return 0;
  // The body turned by the model's heading, then into the camera's frame;
  // its origin where the model stands, seen from the camera.
  Matrix turn{};
  rotymatrix(turn, model->heading);
  float combined[9];
  mulmatrixf(turn.m, view.camera, combined);
  const float rel[3] = {model->position[0] - view.camerapos[0], model->position[1] - view.camerapos[1],
                        model->position[2] - view.camerapos[2]};
  float offset[3];
  matrixapplyf(rel, view.camera, offset);
  inst->depth = static_cast<int32_t>(std::lround(offset[2]));
  // The pose holds the skeleton's points in body space, three values each.
  skelupdate(skel, combined, offset, skelrestpoint(skel, 0), model->pose, nullptr, bodystate.posed);
  skelapply(inst, skel, bodystate.posed, 0);
  if (instanceproject(inst) & 1) {
    inst->options |= OPT_NEARTEST;
  } else {
    inst->options &= ~OPT_NEARTEST;
  }
  orisortallfaces(inst);
  return 1;
}

int32_t PMBodyDepth(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 && bodystate.instances[n] != nullptr ? bodystate.instances[n]->depth : 0;
}

int32_t PMBodyPointCount(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 && bodystate.instances[n] != nullptr ? bodystate.instances[n]->pointcount : 0;
}

const float* PMBodyViewPoint(const PlayerModel* model, int32_t i) {
  const int32_t n = PMModelIndex(model);
  const OriInstance* inst = n >= 0 ? bodystate.instances[n] : nullptr;
  if (inst == nullptr || inst->viewpoints == nullptr || i < 0 || i >= inst->pointcount) return nullptr;
  return inst->viewpoints + 3 * i;
}

void PMBodyDraw(PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  OriInstance* inst = n >= 0 ? bodystate.instances[n] : nullptr;
  if (inst == nullptr) return;
  const int32_t side = model->referee ? 2 : (model->side > 2 ? 0 : model->side);
  const uint32_t body = 0xFF000000u | bodystate.uniform[side][0];
  const uint32_t trim = 0xFF000000u | bodystate.uniform[side][1];
  // Pixel values follow the palette of the moment: the file's colours
  // again, then the side's.
  oriresetmaterialcolours(inst);
  static constexpr const char* kBody[] = {"TORB", "helmet"};
  for (const char* name : kBody) {
    const int32_t m = orilocatematerial(inst, name);
    if (m >= 0) orisetmaterialcolour(inst, m, body);
  }
  const int32_t t = orilocatematerial(inst, "trim");
  if (t >= 0) orisetmaterialcolour(inst, t, trim);
  drawinstance(inst);
}

void PMFreeBodies() {
  for (int32_t n = 0; n < kPlayerModels; ++n) freeinstance(n);
  for (OriHeader*& body : bodystate.bodies) {
    oripurge(body);
    body = nullptr;
  }
  bodystate.skeleton = nullptr;
}
