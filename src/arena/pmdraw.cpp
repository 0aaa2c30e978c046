// Player model drawing decisions: level-of-detail distances and the body
// version for a depth, the software path's paint order of a model's parts
// (joint depth plus a bias by the side the camera sees), and the camera's
// aim point at a player.
#include <cmath>

#include "arena/pmodel.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"
#include "match/calltrace.h"

const float kPMLODBase[PM_LODCOUNT] = {2000, 1200, 1500, 1000, 2500, 1500, 2500, 1000, 3000, 1500, 1800};
float pmdetailmultiplier = 1.0f;
const char* const kPMBodyNames[PM_OBJECTS] = {
    "TORSO0",  "TORSO1",  "TORSO2",  "REFEREE", "PLAYER0", "PLAYER1", "PLAYER2", "GOALIE0",
    "GOALIE1", "GOALIE2", "GLGLOV0", "GRGLOV0", "GLGLOV1", "GRGLOV1", "PGLOV0",  "PGLOV1",
    "FISTS",   "stick0",  "stick1",  "stick2",  "lstick2", "gstick0", "gstick1", "gstick2"};
const char* const kPMPartNames[PM_PARTS] = {"torso", "luarm", "llarm", "lhand", "ruarm", "rlarm",
                                            "rhand", "neck",  "luleg", "llleg", "ruleg", "rlleg",
                                            "head",  "rfoot", "lfoot", "lcuff", "rcuff"};

namespace {

float loddistances[PM_LODCOUNT] = {};

// Biases of the part slots 0-13 (lower arms, upper arms, thighs, shins,
// hands, stick right- and left-handed, feet) by goalie and quadrant.
// Goalie feet are never sorted: their values in quadrant 3 are unused.
constexpr int8_t kBias[2][4][14] = {
    {{30, 30, 10, 10, 50, 50, 60, 60, 50, 50, 30, 30, 50, 50},
     {-30, 10, -10, 10, 50, 70, 60, 80, -30, 30, -30, 20, 50, 70},
     {-30, -30, -10, -10, 70, 70, 80, 80, -50, -50, -30, -30, 60, 60},
     {10, -30, 10, -10, 70, 50, 80, 60, 30, -30, 20, -30, 70, 50}},
    {{30, 30, 20, 20, 40, 40, 50, 50, 10, 10, 30, 30, -30, -10},
     {-30, -10, -10, 10, 60, 80, -10, 30, -50, -30, -30, -30, -10, -30},
     {-30, -30, -10, -10, 70, 70, -10, -10, -50, -50, -30, -30, 30, 30},
     {-10, -30, 10, -10, 80, 60, 30, -10, -30, -50, -30, -30, 0, 0}},
};

int32_t roundi(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void PMSetLODDistances() {
  CallTrace("PMSetLODDistances");
  float scale = view.fscale * 0.002f * pmdetailmultiplier;
  // Reduced player detail is a software choice: a back end draws full detail.
  if (active3d == nullptr && GraphicDetails[GD_PLAYERDETAIL] == 0) scale *= 0.33f;
  for (int32_t i = 0; i < PM_LODCOUNT; ++i) loddistances[i] = kPMLODBase[i] * scale;
}

float PMLODDistance(int32_t index) { return index >= 0 && index < PM_LODCOUNT ? loddistances[index] : 0.0f; }

int32_t PMBodyLevel(float depth) {
  if (depth > loddistances[6]) return 0;
  if (depth > loddistances[10]) return 1;
  return 2;
}

PMBodyChoice PMChooseBodies(const PlayerModel* model, float depth) {
  PMBodyChoice c;
  if (model == nullptr) return c;
  const int32_t level = PMBodyLevel(depth);
  if (model->stickinhands && !model->referee) {
    int32_t stick = 2;
    if (active3d == nullptr && depth > loddistances[4])
      stick = 0;
    else if (depth > loddistances[5])
      stick = 1;
    if (model->goalie)
      c.stick = PMB_GSTICK0 + stick;
    else
      c.stick = stick == 2 && model->lefthanded ? PMB_LSTICK2 : PMB_STICK0 + stick;
  }
  if (model->referee) {
    c.body = PMB_REFEREE;
    return c;
  }
  if (model->goalie) {
    c.body = PMB_GOALIE0 + level;
    if (model->lefthanded)
      c.overlay = level < 2 ? PMB_GLGLOV0 : PMB_GLGLOV1;
    else
      c.overlay = level < 2 ? PMB_GRGLOV0 : PMB_GRGLOV1;
    return c;
  }
  c.body = PMB_PLAYER0 + level;
  if (model->hands[0])
    c.overlay = PMB_FISTS;
  else
    c.overlay = level < 2 ? PMB_PGLOV0 : PMB_PGLOV1;
  c.visor = model->visor && level > 0 ? 1 : 0;
  return c;
}

int32_t PMQuadrant(int32_t cameraangle, int32_t heading) {
  return static_cast<int32_t>((static_cast<uint32_t>(cameraangle - heading + 0x2000) & 0xFFFFu) >> 14) & 3;
}

int32_t PMPartBias(int32_t goalie, int32_t quadrant, int32_t slot) {
  if (slot < 0 || slot >= 14) return 0;
  return kBias[goalie ? 1 : 0][quadrant & 3][slot];
}

int32_t PMBuildPartList(const PMJointDepths& d, int32_t goalie, int32_t sitter, int32_t stick, int32_t lefthanded,
                        int32_t quadrant, int32_t base, PMPartEntry* out) {
  int32_t n = 0;
  auto add = [&](int32_t part, float depth, int32_t biasslot) {
    const int32_t bias = biasslot < 0 ? 0 : PMPartBias(goalie, quadrant, biasslot);
    out[n++] = PMPartEntry{base + 2 * (roundi(depth) + bias), part};
  };
  add(PMP_LLARM, d.lwrist, 0);
  add(PMP_LUARM, d.lelbow, 2);
  add(PMP_RLARM, d.rwrist, 1);
  add(PMP_RUARM, d.relbow, 3);
  add(PMP_LSHIN, d.lknee, 6);
  add(PMP_LTHIGH, d.lhip, 4);
  add(PMP_RSHIN, d.rknee, 7);
  add(PMP_RTHIGH, d.rhip, 5);
  add(PMP_HEAD, d.head, -1);
  add(PMP_TORSO, d.back, -1);
  add(PMP_RHAND, d.rwrist, 9);
  add(PMP_LHAND, d.lwrist, 8);
  if (stick) add(PMP_STICK, (d.stikbutt + d.stikheel) * 0.5f, lefthanded ? 11 : 10);
  if (!goalie && !sitter) {
    add(PMP_RFOOT, d.rankle, 13);
    add(PMP_LFOOT, d.lankle, 12);
  }
  return n;
}

void PMSortParts(int32_t n, PMPartEntry* parts) {
  if (n <= 1) return;
  int32_t keys[2 * PMP_COUNT], values[2 * PMP_COUNT];
  if (n > 2 * PMP_COUNT) n = 2 * PMP_COUNT;
  for (int32_t i = 0; i < n; ++i) {
    keys[i] = parts[i].key;
    values[i] = parts[i].part;
  }
  shellsort(n, keys, values);
  for (int32_t i = 0; i < n; ++i) parts[i] = PMPartEntry{keys[i], values[i]};
}

void PMHeadTarget(const PlayerModel* model, float headheight, const float* point, float* out) {
  const float dx = model->position[0] - point[0];
  const float dy = model->position[1] - point[1];
  const float dz = model->position[2] - point[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  float s = 1.0f;
  if (d > 2000.0f)
    s = 0.5f;
  else if (d > 500.0f)
    s = 1.0f - (d - 500.0f) / 3000.0f;
  out[0] = model->position[0];
  out[1] = model->position[1] + headheight * s;
  out[2] = model->position[2];
}

// Software: the name in the built-in font, centred 10 pixels below the
// model's projected position, black over a grey copy one pixel right and
// up. The plate's model is dropped once its time is over.
void PMDrawNamePlate() {
  CallTrace("PMDrawNamePlate");
  if (!GraphicDetails[GD_NAMES] || palettemanager.level <= 0x7FFF) return;
  const PlayerModel* m = PMNamePlateUpdate(getticks());
  if (m == nullptr || m->name[0] == '\0' || active3d != nullptr) return;
  float cam[3];
  int32_t s[2];
  if (!RMPointInFront(m->position, cam, s) || cam[2] < 50.0f) return;
  setfont(builtinfont());
  const int32_t x = s[0] - textwidth256(m->name) / 2, y = s[1] + 10;
  settextcolour(dmpaletteindex(0x808080u), 0);
  printat(m->name, x + 1, y - 1);
  settextcolour(dmpaletteindex(0x000000u), 0);
  printat(m->name, x, y);
}
