// The players' scene callbacks: a model's depth and drawing as a "player"
// object, and its shadow or controller ring on the ice. A model without a
// body (no player data installed) is drawn as a flat square in its side's
// colour so that a frame still shows the play.
#include <cstdint>

#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "graphics/backend.h"
#include "graphics/dispmgr.h"
#include "graphics/draw2d.h"
#include "graphics/palmanager.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"

namespace {

// Colours of the squares standing for models without a body and of their
// round shadow (0xRRGGBB).
constexpr uint32_t kHome = 0xD02020;
constexpr uint32_t kAway = 0x2040E0;
constexpr uint32_t kReferee = 0x101010;
constexpr uint32_t kShadow = 0x98A0A8;

// A colour as the window or the back end takes it.
uint32_t pixelof(uint32_t rgb) { return active3d != nullptr ? 0xFF000000u | rgb : dmpaletteindex(rgb); }

// A filled square of side 2r centred on the point (its size falls with the
// distance), in software or through the back end.
void marker(float x, float y, float z, float radius, uint32_t rgb) {
  const float p[3] = {x, y, z};
  float cam[3];
  int32_t s[2];
  if (!RMPointInFront(p, cam, s)) return;
  int32_t r = static_cast<int32_t>(radius * view.fscale / cam[2]);
  if (r < 1) r = 1;
  if (r > 64) r = 64;
  if (active3d == nullptr) {
    fillrect(s[0] - r, s[1] - r, 2 * r, 2 * r, pixelof(rgb));
    return;
  }
  HWVertex v[4];
  const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = static_cast<float>(s[0]) + xs[i] * static_cast<float>(r);
    v[i].y = static_cast<float>(s[1]) + ys[i] * static_cast<float>(r);
    v[i].depth = 1.0f / cam[2];
    v[i].oow = 1.0f / cam[2];
    v[i].colour = pixelof(rgb);
  }
  hwops.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
}

uint32_t modelcolour(int32_t n) { return n < 6 ? kHome : (n < 12 ? kAway : kReferee); }

}  // namespace


void PMResetMaterials() { CallTrace("PMResetMaterials"); }

// A model with a body is posed and drawn as that body; without one (no
// player data) a marker stands in.
int32_t PMTransform(void* user) {
  auto* m = static_cast<PlayerModel*>(user);
  if (PMBodyTransform(m)) return PMBodyDepth(m);
  float cam[3];
  RMPointInFront(m->position, cam, nullptr);
  return static_cast<int32_t>(cam[2]);
}
void PMDraw(void* user) {
  auto* m = static_cast<PlayerModel*>(user);
  const int32_t n = PMModelIndex(m);
  CallTrace("PMDraw", n);
  if (PMHasBody(m)) {
    // In software a grappler close to his partner is drawn with him, part
    // by part, by the farther of the two.
    PlayerModel* partner = nullptr;
    const int32_t role = active3d == nullptr ? PMLinkRole(m, &partner) : 0;
    if (role < 0) return;
    if (role > 0 && PMDrawLinkedPair(m, partner) != 0) return;
    PMBodyDraw(m);
    return;
  }
  marker(m->position[0], m->position[1] + 48.0f, m->position[2], 28.0f, modelcolour(n));
}
// On the rink: a controlled player gets the large ring in his slot's
// colour (an indicator without a slot white; in software the palette's
// nearest colour), every other player with a body his translucent shadow
// of body and joint quads (0x40404040 for the back end, the translucency
// table in software), and one without a body a round translucent shadow.
void PMDrawShadow(PlayerModel* model) {
  CallTrace("PMDrawShadow", PMModelIndex(model));
  if (rink.loaded) {
    const int32_t slot = model->indicatorslot;
    if ((slot >= 0 && slot < PM_MARKERSLOTS) || model->indicatoron) {
      const int32_t s = slot >= 0 && slot < PM_MARKERSLOTS ? slot : -1;
      const uint32_t pixel = active3d != nullptr ? PMMarkerColour3D(s) : pixelof(PMMarkerRGB(s));
      RINKDrawLargeShadow(model->position, static_cast<int32_t>(pixel));
      return;
    }
    float quads[PM_SHADOWQUADS][4][3];
    float cam[3];
    RMPointInFront(model->position, cam, nullptr);
    const int32_t n = PMHasBody(model) ? PMShadowQuads(model, cam[2], quads, PM_SHADOWQUADS) : 0;
    if (n == 0) {
      RINKDrawLargeShadow(model->position, static_cast<int32_t>(active3d != nullptr ? 0x80000000u | kShadow : pixelof(kShadow)));
      return;
    }
    const uint32_t colour = active3d != nullptr ? 0x40404040u : 0x40u;
    for (int32_t q = 0; q < n; ++q) {
      int32_t screen[8];
      bool infront = true;
      for (int32_t k = 0; k < 4 && infront; ++k) infront = RMPointInFront(quads[q][k], cam, screen + 2 * k) != 0;
      if (infront) HW2DPolygon(colour, 4, screen, 0, SPAN_REMAP);
    }
    return;
  }
  marker(model->position[0], 0.0f, model->position[2], 24.0f, kShadow);
}
