// Stand-ins of the arena modules the scene and the frame drawing call
// (sceneparts.h): each call goes on the call trace. So that a drawn frame
// shows the play, the player models and the puck draw flat markers at their
// projected positions.
//
// Of the arena itself only the rink is real: the arena's load reads the
// board model "BRDS_00" from "ARENA.VIV" (its floor holds the rink's lines),
// loads the rink and its lines on it, builds the red and blue line tables
// once the palette is final, and the background pass draws the ice and its
// markings. Boards, glass and crowd are not built yet: the space outside the
// rink is cleared in the surround colour. Without the arena archive the
// background pass lays a flat ice with the rink's outline and lines instead.
#include <cstdint>
#include <string>

#include "arena/aicons.h"
#include "arena/arena.h"
#include "arena/icemachine.h"
#include "arena/particles.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "arena/scoreboard.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "graphics/aalines.h"
#include "graphics/backend.h"
#include "graphics/dispmgr.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/primitives.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

namespace {

float puckposition[3] = {0.0f, 0.0f, 2000.0f};
float pucktrackoffset[3] = {0.0f, 0.0f, 2000.0f};

std::string num(int32_t v) { return std::to_string(v); }

// Colours of the stand-in pictures (0xRRGGBB).
constexpr uint32_t kIce = 0xE8F0F8;
constexpr uint32_t kBoards = 0x303040;
constexpr uint32_t kRedLine = 0xC01010;
constexpr uint32_t kBlueLine = 0x1030C0;
constexpr uint32_t kHome = 0xD02020;
constexpr uint32_t kAway = 0x2040E0;
constexpr uint32_t kReferee = 0x101010;
constexpr uint32_t kPuck = 0x000000;
constexpr uint32_t kShadow = 0x98A0A8;
constexpr uint32_t kScoreboard = 0x202020;  // kept: its palette slot

// A colour as the window or the back end takes it.
uint32_t pixelof(uint32_t rgb) { return active3d != nullptr ? 0xFF000000u | rgb : dmpaletteindex(rgb); }

// A world point on the screen of the view being drawn; false when it lies
// at or before the near plane.
bool toscreen(float x, float y, float z, int32_t* screen) {
  const float p[3] = {x, y, z};
  return RMPointInFront(p, nullptr, screen) != 0;
}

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

// A line on the ice between two world points, when both are in front.
void iceline(float x0, float z0, float x1, float z1, uint32_t rgb) {
  int32_t a[2], b[2];
  if (!toscreen(x0, 0.0f, z0, a) || !toscreen(x1, 0.0f, z1, b)) return;
  if (active3d == nullptr) {
    drawline(a[0], a[1], b[0], b[1], pixelof(rgb));
    return;
  }
  HWVertex va, vb;
  va.x = static_cast<float>(a[0]);
  va.y = static_cast<float>(a[1]);
  vb.x = static_cast<float>(b[0]);
  vb.y = static_cast<float>(b[1]);
  va.colour = vb.colour = pixelof(rgb);
  hwops.hwdrawline(&va, &vb);
}

// A line along z in short pieces, so that the part in front of the camera
// shows even when an end lies behind it.
void icelinez(float x, float z0, float z1, uint32_t rgb) {
  constexpr int kPieces = 24;
  for (int i = 0; i < kPieces; ++i) {
    const float a = z0 + (z1 - z0) * static_cast<float>(i) / kPieces;
    const float b = z0 + (z1 - z0) * static_cast<float>(i + 1) / kPieces;
    iceline(x, a, x, b, rgb);
  }
}
void icelinex(float z, float x0, float x1, uint32_t rgb) {
  constexpr int kPieces = 12;
  for (int i = 0; i < kPieces; ++i) {
    const float a = x0 + (x1 - x0) * static_cast<float>(i) / kPieces;
    const float b = x0 + (x1 - x0) * static_cast<float>(i + 1) / kPieces;
    iceline(a, z, b, z, rgb);
  }
}

uint32_t modelcolour(int32_t n) { return n < 6 ? kHome : (n < 12 ? kAway : kReferee); }

// The stand-in pictures' colours.
constexpr uint32_t kStandInColours[] = {kIce,    kBoards, kRedLine, kBlueLine,   kHome,    kAway,
                                        kReferee, kPuck,  kShadow,  kScoreboard, 0xFFFFFF, 0xFFE040};
constexpr int32_t kStandInColourCount = static_cast<int32_t>(sizeof kStandInColours / sizeof kStandInColours[0]);

void putrgb(uint32_t c, uint8_t* out) {
  out[0] = static_cast<uint8_t>(c >> 16);
  out[1] = static_cast<uint8_t>(c >> 8);
  out[2] = static_cast<uint8_t>(c);
}

// The arena as far as it is built: the board model (whose floor is the
// rink's lines), the rink on it, and the line tables.
struct ArenaModels {
  OriHeader* boardsobject = nullptr;
  OriInstance* boards = nullptr;
  uint8_t* redtable = nullptr;   // "AALIAS" blocks of the red and blue lines
  uint8_t* bluetable = nullptr;
  bool rink = false;             // the rink loaded on the boards
};
ArenaModels arena;

void freelinetables() {
  if (arena.redtable != nullptr) freeblock(arena.redtable);
  if (arena.bluetable != nullptr) freeblock(arena.bluetable);
  arena.redtable = arena.bluetable = nullptr;
}

// Frees the rink, the line tables and the board model.
void freearena() {
  if (arena.rink) RINKFree();
  RINKSetLines(nullptr, nullptr, nullptr);
  freelinetables();
  if (arena.boards != nullptr) orifreeinstance(arena.boards);
  if (arena.boardsobject != nullptr) oripurge(arena.boardsobject);
  arena = ArenaModels{};
}

// The file colour (0xRRGGBB) of a material of the board model; black when
// the model has no such material.
uint32_t boardcolour(const char* material) {
  const int32_t m = arena.boardsobject != nullptr ? orifindmaterial(arena.boardsobject, material) : -1;
  return m >= 0 ? origetmaterial(arena.boardsobject, m)->colour & 0xFFFFFFu : 0u;
}

// The stand-in pictures' colours and the line materials' colours join the
// "render" range before it is built, beside the ice bank's colours.
void addarenacolours() {
  if (scene.renderrange < 0) return;
  uint8_t rgb[3 * (kStandInColourCount + 3)];
  int32_t n = 0;
  for (uint32_t c : kStandInColours) putrgb(c, rgb + 3 * n++);
  for (const char* m : {"fat_red_lines", "fat_blue_lines", "crease"}) putrgb(boardcolour(m), rgb + 3 * n++);
  PAAddFixedColours("arena", scene.renderrange, n, rgb, 0);
}

// Loads the board model and the rink on it from the current archive; the
// rink's lines are the board model's floor.
void loadarena(int32_t type) {
  arena.boardsobject = oriload("BRDS_00", MEM_VMM);
  if (arena.boardsobject == nullptr) return;
  const uint32_t options = active3d != nullptr ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST;
  arena.boards = orinewinstance(arena.boardsobject, MEM_VMM, options);
  if (arena.boards == nullptr) {
    freearena();
    return;
  }
  addarenacolours();
  RINKSetLines(arena.boards, nullptr, nullptr);
  arena.rink = RINKLoad(type) == 1;
  if (arena.rink) RINKInitLines();
}

// The arena's colours once the palette is final: the board materials' pixel
// values, the line tables over the palette, the rink's colours.
void finisharenacolours() {
  oriresetmaterialcolours(arena.boards);
  const int32_t crease = orifindmaterial(arena.boardsobject, "crease");
  if (crease >= 0) rink.creasepixel = arena.boards->materials[crease].pixel;
  rink.surroundpixel = pixelof(kBoards);
  const uint32_t red = boardcolour("fat_red_lines"), blue = boardcolour("fat_blue_lines");
  rinklines.dotpixel = active3d != nullptr ? 0xFF000000u | red : dmpaletteindex(red);
  freelinetables();
  if (active3d == nullptr) {
    uint8_t palette[768];
    PAGatherMask(0xFFFFFFFFu, palette);
    arena.redtable = makeaaliastable((red >> 16) & 0xFF, (red >> 8) & 0xFF, red & 0xFF, palette, MEM_VMM);
    arena.bluetable = makeaaliastable((blue >> 16) & 0xFF, (blue >> 8) & 0xFF, blue & 0xFF, palette, MEM_VMM);
  }
  RINKSetLines(arena.boards, arena.redtable, arena.bluetable);
  RINKIceColoursUsed();
  ARENACrowdPalettes();
}

// The ice and its markings, the space outside the rink in the surround
// colour (the crowd is not built).
void drawrink() {
  if (active3d == nullptr) {
    if (GraphicDetails[GD_CROWD]) clearwindow(rink.surroundpixel);
    RINKDraw();
    if (!GraphicDetails[GD_CROWD]) RINKDrawSurround();
    return;
  }
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  RINKDraw();
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
}

}  // namespace

void SCNPartsResetState() {
  freearena();
  SBResetState();
  AICResetState();
  PARTResetState();
  ICEMResetState();
  puckposition[0] = puckposition[1] = 0.0f;
  puckposition[2] = 2000.0f;
  pucktrackoffset[0] = pucktrackoffset[1] = 0.0f;
  pucktrackoffset[2] = 2000.0f;
}

// The arena's real parts load from "ARENA.VIV" when the data set has it:
// the rink on the board model, and the scoreboard of this arena number.
int32_t ARENALoad(int32_t type, int32_t value) {
  CallTrace("ARENALoad " + num(type) + " " + num(value));
  freearena();
  if (RFSetBigByNameChecked("ARENA.VIV") != nullptr) {
    loadarena(type);
    SBSetArena(nullptr, -1, scene.renderrange);
    SBLoad(type);
  }
  setbigfile(nullptr);
  return 1;
}
void ARENAFree() {
  CallTrace("ARENAFree");
  freearena();
  SBFree();
}
void ARENATakeClipBounds() {
  CallTrace("ARENATakeClipBounds");
  aaclipfromwindow();
}
// With the rink, its colours and the line tables (the stand-in colours were
// built into the "render" range with it). Without it the stand-in pictures'
// colours become the first entries of the "render" range, so that the
// view's palette can show them.
void ARENAFinishColours() {
  CallTrace("ARENAFinishColours");
  if (arena.rink) {
    finisharenacolours();
    return;
  }
  if (scene.renderrange < 0) return;
  uint8_t rgb[256 * 3] = {};
  int32_t i = 0;
  for (uint32_t c : kStandInColours) putrgb(c, rgb + 3 * i++);
  PASetRangeColours(scene.renderrange, rgb);
}
void ARENASetPuckTrack(const float* position, const float* offset) {
  for (int i = 0; i < 3; ++i) {
    puckposition[i] = position[i];
    pucktrackoffset[i] = offset[i];
  }
}
const float* ARENAPuckPosition() { return puckposition; }

int32_t ARENAPuckDepth(void*) {
  float cam[3];
  RMPointInFront(puckposition, cam, nullptr);
  return static_cast<int32_t>(cam[2]);
}
void ARENAPuckDraw(void*) {
  CallTrace("ARENAPuckDraw");
  marker(puckposition[0], puckposition[1], puckposition[2], 12.0f, kPuck);
}

void ARENAFrameUpdate(int32_t now) {
  CallTrace("ARENAFrameUpdate");
  if (scoreboard.loaded) SBSetTime(now);
  ICEMUpdate(now);
}
void ARENAProjectModels() {
  CallTrace("ARENAProjectModels");
  if (arena.rink) RINKProjectLines();  // the board model, whose floor is the lines
}

void ARENADrawBackground() {
  CallTrace("ARENADrawBackground");
  if (arena.rink) {
    drawrink();
    return;
  }
  if (active3d == nullptr) clearwindow(pixelof(kIce));
  constexpr float kX = 2040.0f, kZ = 4800.0f;
  icelinez(-kX, -kZ, kZ, kBoards);
  icelinez(kX, -kZ, kZ, kBoards);
  icelinex(-kZ, -kX, kX, kBoards);
  icelinex(kZ, -kX, kX, kBoards);
  icelinex(0.0f, -kX, kX, kRedLine);
  icelinex(-1440.0f, -kX, kX, kBlueLine);
  icelinex(1440.0f, -kX, kX, kBlueLine);
}

void ARENASetRemap() { CallTrace("ARENASetRemap"); }
void ARENADrawPuckShadow() {
  CallTrace("ARENADrawPuckShadow");
  marker(puckposition[0], 0.0f, puckposition[2], 10.0f, kShadow);
}
void ARENADrawCrowd() { CallTrace("ARENADrawCrowd"); }
void ARENADrawFarSide() { CallTrace("ARENADrawFarSide"); }
void ARENADrawNearSide() { CallTrace("ARENADrawNearSide"); }

void PMLoadMask(int32_t side, int32_t mask) { CallTrace("PMLoadMask " + num(side) + " " + num(mask)); }
void PMSetFace(PlayerModel* model, int32_t face) {
  CallTrace("PMSetFace " + num(PMModelIndex(model)) + " " + num(face));
}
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
    PMBodyDraw(m);
    return;
  }
  marker(m->position[0], m->position[1] + 48.0f, m->position[2], 28.0f, modelcolour(n));
}
// On the rink a round shadow on the ice under the marker: in software
// solid in the shadow colour, with a back end translucent (half alpha,
// which as a pixel value is negative).
void PMDrawShadow(PlayerModel* model) {
  CallTrace("PMDrawShadow", PMModelIndex(model));
  if (arena.rink) {
    uint32_t pixel = active3d != nullptr ? 0x80000000u | kShadow : pixelof(kShadow);
    // A controlled player's ring in his slot's colour, an indicator without
    // a slot in white; in software the palette's nearest colour.
    const int32_t slot = model->indicatorslot;
    if ((slot >= 0 && slot < PM_MARKERSLOTS) || model->indicatoron) {
      const int32_t s = slot >= 0 && slot < PM_MARKERSLOTS ? slot : -1;
      pixel = active3d != nullptr ? PMMarkerColour3D(s) : pixelof(PMMarkerRGB(s));
    }
    RINKDrawLargeShadow(model->position, static_cast<int32_t>(pixel));
    return;
  }
  marker(model->position[0], 0.0f, model->position[2], 24.0f, kShadow);
}
void PMDrawOffscreenArrow(PlayerModel* model) { CallTrace("PMDrawOffscreenArrow", PMModelIndex(model)); }
