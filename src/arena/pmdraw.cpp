// Player model drawing decisions: level-of-detail distances and the body
// version for a depth, the software path's paint order of a model's parts
// (joint depth plus a bias by the side the camera sees), and the camera's
// aim point at a player.
#include <algorithm>
#include <climits>
#include <cmath>

#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/hwprims.h"
#include "graphics/palmanager.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/view.h"
#include "match/calltrace.h"

// Settles how each player model is drawn and adds two overlays, a border arrow for a marked model
// out of view and a name plate. One shared table of switch distances, filled by PMSetLODDistances
// from the view's scale, drives the body, stick, glove and visor choices, so it must be refilled
// after the scale or a detail setting changes. For the software path, the quadrant picks biases,
// the part list turns joint depths into keys, and the sort orders them. Both overlays draw through
// the 3-D back end when one is active and otherwise put pixels or text directly.
const float kPMLODBase[PM_LODCOUNT] = {2000, 1200, 1500, 1000, 2500, 1500, 2500, 1000, 3000, 1500, 1800};
// Read only when the distances are set, so a new value has no effect until the next
// PMSetLODDistances call.
float pmdetailmultiplier = 1.0f;
const char* const kPMBodyNames[PM_OBJECTS] = {
    "TORSO0",  "TORSO1",  "TORSO2",  "REFEREE", "PLAYER0", "PLAYER1", "PLAYER2", "GOALIE0",
    "GOALIE1", "GOALIE2", "GLGLOV0", "GRGLOV0", "GLGLOV1", "GRGLOV1", "PGLOV0",  "PGLOV1",
    "FISTS",   "stick0",  "stick1",  "stick2",  "lstick2", "gstick0", "gstick1", "gstick2"};
const char* const kPMPartNames[PM_PARTS] = {"torso", "luarm", "llarm", "lhand", "ruarm", "rlarm",
                                            "rhand", "neck",  "luleg", "llleg", "ruleg", "rlleg",
                                            "head",  "rfoot", "lfoot", "lcuff", "rcuff"};

namespace {

// All zero until PMSetLODDistances runs; until then any positive depth gets body level 0.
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

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, where a plain cast would cut towards
// zero.
int32_t roundi(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// Larger distances keep the finer bodies further out. With an fscale of 500 and a multiplier of 1
// the scale is 1, and the table holds the base values unchanged; reduced software detail then
// brings the 2500 of entry 6 down to 825.
void PMSetLODDistances() {
  CallTrace("PMSetLODDistances");
  float scale = view.fscale * 0.002f * pmdetailmultiplier;
  // Reduced player detail is a software choice: a back end draws full detail.
  if (active3d == nullptr && GraphicDetails[GD_PLAYERDETAIL] == 0) scale *= 0.33f;
  for (int32_t i = 0; i < PM_LODCOUNT; ++i) loddistances[i] = kPMLODBase[i] * scale;
}

float PMLODDistance(int32_t index) { return index >= 0 && index < PM_LODCOUNT ? loddistances[index] : 0.0f; }

// Levels rise as the model comes nearer. At a scale of 1, a depth of 2600 gives 0, 2000 gives 1
// and 1800 gives 2, as a depth equal to a limit counts as near. Entry 6 has to stay above entry
// 10, or level 1 is never chosen.
int32_t PMBodyLevel(float depth) {
  if (depth > loddistances[6]) return 0;
  if (depth > loddistances[10]) return 1;
  return 2;
}

PMBodyChoice PMChooseBodies(const PlayerModel* model, float depth) {
  PMBodyChoice c;
  if (model == nullptr) return c;
  const int32_t level = PMBodyLevel(depth);
  // The stick has its own limits, entries 4 and 5, so its level can differ from the body's: at a
  // scale of 1, a depth of 1700 gives body level 2 but stick level 1.
  if (model->stickinhands && !model->referee) {
    int32_t stick = 2;
    // Stick level 0 exists for software only; with a back end the far stick stays at level 1.
    if (active3d == nullptr && depth > loddistances[4])
      stick = 0;
    else if (depth > loddistances[5])
      stick = 1;
    // Only the nearest skater stick has a left-handed form. Goalies and the coarser levels use the
    // same stick for both hands.
    if (model->goalie)
      c.stick = PMB_GSTICK0 + stick;
    else
      c.stick = stick == 2 && model->lefthanded ? PMB_LSTICK2 : PMB_STICK0 + stick;
  }
  // Leaves before any overlay or visor is set; the stick was already ruled out above.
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
  // The three levels are reached by adding to the first body's index, so the bodies of a kind must
  // keep consecutive indices.
  c.body = PMB_PLAYER0 + level;
  if (model->hands[0])
    c.overlay = PMB_FISTS;
  else
    c.overlay = level < 2 ? PMB_PGLOV0 : PMB_PGLOV1;
  c.visor = model->visor && level > 0 ? 1 : 0;
  return c;
}

// A full turn is 0x10000, and the mask wraps negative differences. Adding 0x2000, an eighth of a
// turn, centres each quadrant on its axis: differences from -0x2000 to 0x1FFF give 0, and 0x2000
// gives 1.
int32_t PMQuadrant(int32_t cameraangle, int32_t heading) {
  return static_cast<int32_t>((static_cast<uint32_t>(cameraangle - heading + 0x2000) & 0xFFFFu) >> 14) & 3;
}

int32_t PMPartBias(int32_t goalie, int32_t quadrant, int32_t slot) {
  if (slot < 0 || slot >= 14) return 0;
  return kBias[goalie ? 1 : 0][quadrant & 3][slot];
}

// Writes 12 entries, one more with a stick and two more for the feet of a standing skater, so out
// needs room for 15. The return value is the number written, and the order here is not the paint
// order.
int32_t PMBuildPartList(const PMJointDepths& d, int32_t goalie, int32_t sitter, int32_t stick, int32_t lefthanded,
                        int32_t quadrant, int32_t base, PMPartEntry* out) {
  int32_t n = 0;
  auto add = [&](int32_t part, float depth, int32_t biasslot) {
    const int32_t bias = biasslot < 0 ? 0 : PMPartBias(goalie, quadrant, biasslot);
    // Doubling leaves every key with the parity of base. With base 0, a left wrist at 1000.4 and a
    // skater in quadrant 1, the lower arm's bias of -30 gives 2 * (1000 - 30) = 1940.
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
  // A hand uses the same wrist depth as its lower arm, so the bias alone decides which of the two
  // comes first.
  add(PMP_RHAND, d.rwrist, 9);
  add(PMP_LHAND, d.lwrist, 8);
  if (stick) add(PMP_STICK, (d.stikbutt + d.stikheel) * 0.5f, lefthanded ? 11 : 10);
  if (!goalie && !sitter) {
    add(PMP_RFOOT, d.rankle, 13);
    add(PMP_LFOOT, d.lankle, 12);
  }
  return n;
}

// Keys and parts are split into parallel arrays for the sort and joined again afterwards. The
// arrays hold two models' worth of parts; entries beyond that keep their place.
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

// Aims at full head height up to a distance of 500, then sinks evenly to half height at 2000,
// where both formulas meet without a jump. At 1250 the factor is 1 - 750 / 3000 = 0.75.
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

int32_t PMArrowPlace(float viewx, float viewz, int32_t centrex, int32_t centrey, int32_t halfwidth,
                     int32_t halfheight, int32_t* x, int32_t* y) {
  const int32_t angle = fixatan2(static_cast<int32_t>(std::lround(viewx)), static_cast<int32_t>(std::lround(-viewz)));
  float sine = 0.0f, cosine = 0.0f;
  // The direction is reduced to a unit vector, so only the bearing of the point counts and not its
  // distance.
  fixsincosf(angle, sine, cosine);
  // Scaled until the first border (less 8 pixels) is met.
  const float limitx = static_cast<float>(std::max(halfwidth - 8, 0));
  const float limity = static_cast<float>(std::max(halfheight - 8, 0));
  float t = 1e9f;
  // The smaller factor marks the border met first. With half sizes 160 and 100 the limits are 152
  // and 92; for sine 0.6 and cosine 0.8 the factors are 253.3 and 115, so the offset is (69, 92).
  // The tests skip a division by almost zero, and both parts cannot be that small at once.
  if (std::fabs(sine) > 1e-6f) t = std::min(t, limitx / std::fabs(sine));
  if (std::fabs(cosine) > 1e-6f) t = std::min(t, limity / std::fabs(cosine));
  *x = centrex + roundi(sine * t);
  *y = centrey + roundi(cosine * t);
  // Rounds to the nearest quarter turn in the same way as PMQuadrant; the result selects the
  // software arrow shape.
  return static_cast<int32_t>((static_cast<uint32_t>(angle + 0x2000) & 0xFFFFu) >> 14);
}

void PMDrawOffscreenArrow(PlayerModel* model) {
  CallTrace("PMDrawOffscreenArrow", PMModelIndex(model));
  if (model == nullptr || palettemanager.level <= 0x7FFF) return;
  const int32_t slot = model->indicatorslot;
  if (slot < 0 || slot >= PM_MARKERSLOTS) return;
  // In view when his chest projects into the window.
  const float chest[3] = {model->position[0], model->position[1] + 120.0f, model->position[2]};
  float cam[3];
  int32_t s[2];
  const int32_t left = view.centrex - view.halfwidth, top = view.centrey - view.halfheight;
  // The screen position is read only after the call succeeds, but cam is used below even when it
  // fails, so RMPointInFront must fill cam for points behind the viewer too.
  if (RMPointInFront(chest, cam, s) && s[0] >= left && s[0] < left + 2 * view.halfwidth && s[1] >= top &&
      s[1] < top + 2 * view.halfheight)
    return;
  int32_t x = 0, y = 0;
  const int32_t quadrant =
      PMArrowPlace(cam[0], cam[2], view.centrex, view.centrey, view.halfwidth, view.halfheight, &x, &y);
  // In software the quadrant's arrow of "marks", its tip on the point, in
  // the slot's palette entry.
  if (const uint8_t* mark = active3d == nullptr ? PMMarkShape(quadrant) : nullptr) {
    const int32_t left = x - shapecentrex(mark), top = y - shapecentrey(mark);
    const uint32_t pixel = static_cast<uint32_t>(PM_MARKERPALETTE + slot);
    for (int32_t row = 0; row < shapeheight(mark); ++row) {
      const uint8_t* src = shapepixels(mark) + row * shaperowbytes(mark);
      // Source value 0 is transparent, and the others all take the slot's single colour.
      for (int32_t col = 0; col < shapewidth(mark); ++col)
        if (src[col] != 0) putpixel(left + col, top + row, pixel);
    }
    return;
  }
  // An arrowhead 12 pixels long pointing along the direction from the
  // centre, its tip at the arrow's point.
  const float dx = static_cast<float>(x - view.centrex), dy = static_cast<float>(y - view.centrey);
  const float len = std::sqrt(dx * dx + dy * dy);
  // An arrow exactly at the centre has no direction; it then points down the screen instead of
  // dividing by zero.
  const float ux = len > 0 ? dx / len : 0.0f, uy = len > 0 ? dy / len : 1.0f;
  const float tip[2] = {static_cast<float>(x), static_cast<float>(y)};
  const float base[2] = {tip[0] - 12.0f * ux, tip[1] - 12.0f * uy};
  // The base corners lie 7 pixels to either side, at right angles to the direction. A tip at (160,
  // 192) pointing down gives (153, 180) and (167, 180).
  const float corners[3][2] = {
      {tip[0], tip[1]}, {base[0] - 7.0f * uy, base[1] + 7.0f * ux}, {base[0] + 7.0f * uy, base[1] - 7.0f * ux}};
  if (active3d != nullptr) {
    HWVertex v[4];
    // The back end takes quads, so the last corner is repeated to make a triangle.
    const int32_t order[4] = {0, 1, 2, 2};
    for (int32_t i = 0; i < 4; ++i) {
      v[i].x = corners[order[i]][0];
      v[i].y = corners[order[i]][1];
      v[i].depth = 0.0f;
      v[i].oow = 1.0f;
      v[i].colour = PMMarkerColour3D(slot);
    }
    hwops.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
    return;
  }
  int32_t poly[6];
  // Starting from inverted extremes lets the first corner set both ends of the box that limits the
  // pixel scan.
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (int32_t i = 0; i < 3; ++i) {
    poly[2 * i] = roundi(corners[i][0]);
    poly[2 * i + 1] = roundi(corners[i][1]);
    x0 = std::min(x0, poly[2 * i]);
    x1 = std::max(x1, poly[2 * i]);
    y0 = std::min(y0, poly[2 * i + 1]);
    y1 = std::max(y1, poly[2 * i + 1]);
  }
  // The inside test wants one winding: the reversed triangle covers the other.
  const int32_t reversed[6] = {poly[0], poly[1], poly[4], poly[5], poly[2], poly[3]};
  const uint32_t pixel = static_cast<uint32_t>(PM_MARKERPALETTE + slot);
  for (int32_t py = y0; py <= y1; ++py)
    for (int32_t px = x0; px <= x1; ++px)
      if (pointinpoly(px, py, 3, poly) || pointinpoly(px, py, 3, reversed)) putpixel(px, py, pixel);
}

// Software: the name in the built-in font, centred 10 pixels below the
// model's projected position, black over a grey copy one pixel right and
// up; with a 3-D back end the model's plate of the "TAGS" page there. The
// plate's model is dropped once its time is over.
void PMDrawNamePlate() {
  CallTrace("PMDrawNamePlate");
  if (!GraphicDetails[GD_NAMES] || palettemanager.level <= 0x7FFF) return;
  // Reached only past the test above, so the plate's time is not checked while names are off or
  // the palette level is low.
  const PlayerModel* m = PMNamePlateUpdate(getticks());
  if (m == nullptr || m->name[0] == '\0') return;
  float cam[3];
  int32_t s[2];
  if (!RMPointInFront(m->position, cam, s) || cam[2] < 50.0f) return;
  if (active3d != nullptr) {
    // A quad cut from the model's row of the "TAGS" page, centred the same
    // way, nearest to the viewer.
    int32_t width = 0;
    // The row is the plate's top line within the page, in texels, and a negative one means there
    // is nothing to draw.
    const int32_t row = PMPageNameTag(PMModelIndex(m), m->name, &width);
    if (row < 0 || PMBindPage(PMPG_TAGS) == 0) return;
    const float x0 = static_cast<float>(s[0] - (width - 2) / 2), y0 = static_cast<float>(s[1] + 10);
    const float w = static_cast<float>(width), h = static_cast<float>(PMPG_TAGROW);
    // The same corners serve as pixel offsets and texel offsets, so one texel covers one pixel.
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float texel = 1.0f / static_cast<float>(PMPG_PAGESIZE);
    HWVertex v[4];
    for (int32_t i = 0; i < 4; ++i) {
      v[i].x = x0 + corners[i][0];
      v[i].y = y0 + corners[i][1];
      v[i].depth = 0.0f;
      v[i].oow = 1.0f;
      v[i].colour = 0xFFFFFFFFu;
      v[i].u = corners[i][0] * texel;
      v[i].v = (static_cast<float>(row) + corners[i][1]) * texel;
    }
    hwops.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
    hwforgettexturelevel();
    return;
  }
  setfont(builtinfont());
  const int32_t x = s[0] - textwidth256(m->name) / 2, y = s[1] + 10;
  // The grey copy has to be printed first so that the black text lies over it.
  settextcolour(dmpaletteindex(0x808080u), 0);
  printat(m->name, x + 1, y - 1);
  settextcolour(dmpaletteindex(0x000000u), 0);
  printat(m->name, x, y);
}
