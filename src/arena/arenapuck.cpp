// The puck as the "puck" scene object: its 18 pictures, its tracking point
// and offset, the depth callback, and the draw callback that chooses the
// picture (variant) and draws either that picture on a quad turned along
// the screen direction of the tracking offset or, after a fast move, a
// six-sided streak from the last drawn position to the new one.
#include <cmath>
#include <cstdio>
#include <string>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/framedraw.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/wholefile.h"
#include "graphics/backend.h"
#include "graphics/draw2d.h"
#include "graphics/palmanager.h"
#include "graphics/polyfill.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"

int32_t puckinnet = -1;

namespace {

struct PuckSprite {
  float position[3] = {0.0f, 0.0f, 2000.0f};
  float ice[3] = {0.0f, 0.0f, 2000.0f};
  float offset[3] = {0.0f, 0.0f, 2000.0f};
  float camera[3] = {};          // the tracking point in camera space
  int32_t screen[2] = {};        // where it projects this frame
  bool infront = false;
  int32_t last[2] = {};          // the screen position drawn last
  bool newposition = false;
  bool on = false;
  bool forced = false;
};
PuckSprite puck;
ArenaPuckDrawn drawn;

constexpr float kStreakDistance = 600.0f;
constexpr int32_t kStreakPixels = 40;
// The plain quad drawn without the pictures: this many picture pixels
// across the offset's direction and along it.
constexpr float kPlainWidth = 32.0f, kPlainHeight = 16.0f;
// Views larger than this a side are refused.
constexpr int32_t kLargestView = 64;
// Texture span mode of the software path: the pictures' see-through
// surround skipped.
constexpr int32_t kSeeThrough = 1;

// Why the pictures cannot be used (empty when they can): every view
// "0000" to "0017" present, an 8-bit picture of 1 to 64 pixels a side.
std::string checkviews(uint8_t* file, uint8_t** views) {
  for (int32_t k = 0; k < kArenaPuckViews; ++k) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "00%02d", k);
    uint8_t* view = findshape(file, tag);
    if (view == nullptr) return std::string("refused: no view ") + tag;
    const int32_t w = shapewidth(view), h = shapeheight(view);
    if (shapetype(view) != 0x7B || w < 1 || h < 1 || w > kLargestView || h > kLargestView)
      return std::string("refused: view ") + tag + " is not an 8-bit picture of 1 to 64 pixels a side";
    views[k] = view;
  }
  return {};
}

}  // namespace

void ARENALoadPuck(int32_t type) {
  ARENAFreePuck();
  char name[24];
  std::snprintf(name, sizeof name, "puck_%02d", type);
  // A missing file or one that is no shape file is told to the watcher by
  // the loader.
  uint8_t* file = loadshapefile(name, MEM_VMM);
  if (file == nullptr) return;
  uint8_t* views[kArenaPuckViews] = {};
  const std::string problem = checkviews(file, views);
  if (!problem.empty()) {
    char path[SHAPE_NAMEMAX + 5];
    if (shapefilename(name, path)) reportloadproblem(path, problem.c_str());
    freeblock(file);
    return;
  }
  arena.puckshapes = file;
  for (int32_t k = 0; k < kArenaPuckViews; ++k) arena.puckviews[k] = views[k];
  if (active3d != nullptr) {
    int32_t selected = -1;
    // 1:5:5:5, so that the see-through texels round the disc are keyed out.
    arena.puckpage = arenaaddpage("puck", file, &selected, TXPC_1555);
    arenarestorepage(selected);
  } else {
    PAAddBank(file);
  }
}

void ARENAFreePuck() {
  if (arena.puckpage >= 0) TXPFreePage(arena.puckpage);
  arena.puckpage = -1;
  if (arena.puckshapes != nullptr) {
    PAForgetBank(arena.puckshapes);
    freeblock(arena.puckshapes);
  }
  arena.puckshapes = nullptr;
  for (uint8_t*& view : arena.puckviews) view = nullptr;
}

const uint8_t* ARENAPuckView(int32_t variant) {
  return variant >= 0 && variant < kArenaPuckViews ? arena.puckviews[variant] : nullptr;
}

int32_t ARENAPuckVariant(const float* u) {
  constexpr double kPi = 3.14159265358979323846;
  const double a = std::atan2(std::sqrt(double{u[0]} * u[0] + double{u[1]} * u[1]), double{u[2]});
  const auto e = static_cast<int64_t>(std::llround(65536.0 * (1.0 - 1.0 / 18.0 + (kPi / 2.0 - a) / kPi)));
  const int64_t wrapped = ((e % 65536) + 65536) % 65536;
  auto t = static_cast<int32_t>(std::floor(9.0 * static_cast<double>(wrapped) / 65536.0 + 0.5));
  if (u[2] < 0.0f) t += 9;
  return t > 17 ? 17 : t;
}

void ARENASetPuckTrack(const float* position, const float* offset) {
  const float dx = position[0] - puck.position[0], dy = position[1] - puck.position[1],
              dz = position[2] - puck.position[2];
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < kStreakDistance) puck.forced = true;
  puck.newposition = true;
  for (int i = 0; i < 3; ++i) {
    puck.position[i] = position[i];
    puck.offset[i] = offset[i];
  }
  puck.ice[0] = position[0];
  puck.ice[1] = 0.0f;
  puck.ice[2] = position[2];
}

const float* ARENAPuckPosition() { return puck.position; }

void ARENAFlareOn() {
  arenacalls().push_back("ARENAFlareOn");
  puck.on = true;
  puck.forced = true;
}
void ARENAFlareOff() {
  arenacalls().push_back("ARENAFlareOff");
  puck.on = false;
}
void ARENAFlareRefresh() { puck.forced = true; }
bool ARENAFlareIsOn() { return puck.on; }

int32_t ARENAPuckDepth(void*) {
  puck.infront = RMPointInFront(puck.position, puck.camera, puck.screen) != 0;
  return static_cast<int32_t>(std::lround(puck.camera[2]));
}

void ARENAPuckDraw(void*) {
  CallTrace("ARENAPuckDraw");
  // In software a puck in a net is drawn by that net, between its halves.
  if (puckinnet >= 0 && active3d == nullptr) {
    drawn = ArenaPuckDrawn{};
    return;
  }
  ARENAPuckDrawInNet();
}

namespace {

// The forced flag cleared and the screen position kept after each draw.
void finishdraw() {
  puck.forced = false;
  puck.last[0] = puck.screen[0];
  puck.last[1] = puck.screen[1];
}

// A view on the quad of four screen corners: with a back end a translucent
// textured quad from the page "puck" (the page selected before stays
// selected), in software mapped onto the polygon, its surround see-through.
// False when nothing could be drawn.
bool drawview(const uint8_t* view, const float* corners) {
  if (active3d != nullptr) {
    if (arena.puckpage < 0) return false;
    const int32_t selected = texturepagestate.current;
    TXPBindPage(arena.puckpage);
    const int32_t done = HW2DShadow(view, corners, puck.camera[2]);
    arenarestorepage(selected);
    return done != 0;
  }
  int32_t points[8];
  for (int k = 0; k < 8; ++k) points[k] = static_cast<int32_t>(std::lround(corners[k]));
  drawshapequad(view, points, 0, kSeeThrough);
  return true;
}

}  // namespace

void ARENAPuckDrawInNet() {
  SCNPassScope timed(SCNP_PUCK);
  drawn = ArenaPuckDrawn{};
  if (!puck.on || !puck.infront) return;
  if (!puck.newposition || scene.extraviews > 0) puck.forced = true;
  puck.newposition = false;
  // The variant: the tracking offset turned into camera space.
  float u[3];
  matrixapplyf(puck.offset, view.camera, u);
  drawn.variant = ARENAPuckVariant(u);
  const float scale = projectscale(puck.camera[2]);
  const int32_t mx = std::abs(puck.screen[0] - puck.last[0]), my = std::abs(puck.screen[1] - puck.last[1]);
  if ((mx < kStreakPixels && my < kStreakPixels) || puck.forced) {
    // The picture of this view on a quad centred on the puck, its top
    // toward the screen direction of the offset; an offset that projects
    // to the puck's own point has no direction and leaves the picture
    // upright.
    float dirx = 0.0f, diry = -1.0f;
    const float tip[3] = {puck.position[0] + puck.offset[0], puck.position[1] + puck.offset[1],
                          puck.position[2] + puck.offset[2]};
    int32_t tipscreen[2];
    if (RMPointInFront(tip, nullptr, tipscreen)) {
      const float dx = static_cast<float>(tipscreen[0] - puck.screen[0]),
                  dy = static_cast<float>(tipscreen[1] - puck.screen[1]);
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len > 0.0f) {
        dirx = dx / len;
        diry = dy / len;
      }
    }
    float s = 0.45f * scale;
    if (s < 0.04f) s = 0.04f;
    const uint8_t* view = ARENAPuckView(drawn.variant);
    const float hw = 0.5f * s * (view != nullptr ? static_cast<float>(shapewidth(view)) : kPlainWidth);
    const float hh = 0.5f * s * (view != nullptr ? static_cast<float>(shapeheight(view)) : kPlainHeight);
    const float cx = static_cast<float>(puck.screen[0]), cy = static_cast<float>(puck.screen[1]);
    // Top-left, top-right, bottom-right, bottom-left of the picture; its
    // right is the top turned a quarter clockwise on the screen.
    const float up[2] = {dirx * hh, diry * hh}, right[2] = {-diry * hw, dirx * hw};
    const float sr[4] = {-1, 1, 1, -1}, su[4] = {1, 1, -1, -1};
    float corners[8];
    for (int k = 0; k < 4; ++k) {
      corners[2 * k] = cx + sr[k] * right[0] + su[k] * up[0];
      corners[2 * k + 1] = cy + sr[k] * right[1] + su[k] * up[1];
      drawn.points[2 * k] = static_cast<int32_t>(std::lround(corners[2 * k]));
      drawn.points[2 * k + 1] = static_cast<int32_t>(std::lround(corners[2 * k + 1]));
    }
    drawn.kind = 1;
    drawn.count = 4;
    drawn.view = view;
    if (view != nullptr && drawview(view, corners)) {
      finishdraw();
      return;
    }
    drawn.view = nullptr;
  } else {
    // A streak joining the last and the new position: each corner 25 w to
    // either side in x and 15 w in y of the two positions, w in 16.16.
    const auto w = static_cast<int32_t>(65536.0f * 0.55f * scale);
    const int32_t ox = static_cast<int32_t>((int64_t{25} * w) >> 16), oy = static_cast<int32_t>((int64_t{15} * w) >> 16);
    const int32_t* a = puck.last;
    const int32_t* b = puck.screen;
    // The six corners of the hull of two boxes, chosen by the direction of
    // the motion.
    const int32_t sx = b[0] >= a[0] ? 1 : -1, sy = b[1] >= a[1] ? 1 : -1;
    const int32_t pts[12] = {a[0] - sx * ox, a[1] - sy * oy, a[0] + sx * ox, a[1] - sy * oy,
                             b[0] + sx * ox, b[1] - sy * oy, b[0] + sx * ox, b[1] + sy * oy,
                             b[0] - sx * ox, b[1] + sy * oy, a[0] - sx * ox, a[1] + sy * oy};
    for (int k = 0; k < 12; ++k) drawn.points[k] = pts[k];
    drawn.kind = 2;
    drawn.count = 6;
  }
  HW2DPolygon(ARENAPixelOf(0x000000), drawn.count, drawn.points, 0, 0);
  finishdraw();
}

const ArenaPuckDrawn& ARENAPuckLastDrawn() { return drawn; }

void ARENAPuckResetState() {
  puck = PuckSprite{};
  drawn = ArenaPuckDrawn{};
  puckinnet = -1;
}
