// The arena's draw passes of every view, in the frame drawing's order: clip
// bounds, projection, the ice (and without a crowd the surround), the remap
// table for the shadows, the puck's shadow, the facing tests of the board
// records, the far side (lamps, penalty boxes, benches, the sections facing
// the camera) and, after the scene objects, the near side. Which side of a
// board plane the camera stands on decides what is drawn before the players
// and what after, so no depth buffer is needed. The nets are scene objects
// with their own callbacks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/doors.h"
#include "arena/framedraw.h"
#include "arena/pmodel.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "graphics/aalines.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/dispmgr.h"
#include "graphics/draw2d.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/swprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"

namespace {

// Colours of the flat pictures drawn without the arena archive, and of the
// stand-in markers the frame shows (0xRRGGBB); they join the "render" range.
constexpr uint32_t kIce = 0xE8F0F8;
constexpr uint32_t kBoards = 0x303040;
constexpr uint32_t kRedLine = 0xC01010;
constexpr uint32_t kBlueLine = 0x1030C0;
constexpr uint32_t kShadow = 0x98A0A8;
constexpr uint32_t kFallbackColours[] = {kIce,     kBoards, kRedLine, kBlueLine, 0xD02020, 0x2040E0,
                                         0x101010, 0x000000, kShadow,  0x202020,  0xFFFFFF, 0xFFE040};
constexpr int32_t kFallbackCount = static_cast<int32_t>(sizeof kFallbackColours / sizeof kFallbackColours[0]);

bool toscreen(float x, float y, float z, int32_t* screen) {
  const float p[3] = {x, y, z};
  return RMPointInFront(p, nullptr, screen) != 0;
}

// A line on the ice between two world points, when both are in front.
void iceline(float x0, float z0, float x1, float z1, uint32_t rgb) {
  int32_t a[2], b[2];
  if (!toscreen(x0, 0.0f, z0, a) || !toscreen(x1, 0.0f, z1, b)) return;
  if (active3d == nullptr) {
    drawline(a[0], a[1], b[0], b[1], ARENAPixelOf(rgb));
    return;
  }
  HWVertex va, vb;
  va.x = static_cast<float>(a[0]);
  va.y = static_cast<float>(a[1]);
  vb.x = static_cast<float>(b[0]);
  vb.y = static_cast<float>(b[1]);
  va.colour = vb.colour = ARENAPixelOf(rgb);
  hwops.hwdrawline(&va, &vb);
}

// A straight line in short pieces, so that the part in front of the camera
// shows even when an end lies behind it.
void icelinepieces(float x0, float z0, float x1, float z1, int32_t pieces, uint32_t rgb) {
  for (int32_t i = 0; i < pieces; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(pieces);
    const float b = static_cast<float>(i + 1) / static_cast<float>(pieces);
    iceline(x0 + (x1 - x0) * a, z0 + (z1 - z0) * a, x0 + (x1 - x0) * b, z0 + (z1 - z0) * b, rgb);
  }
}

// Without the arena archive: a flat ice with the outline and the lines.
void drawflatrink() {
  if (active3d == nullptr) clearwindow(ARENAPixelOf(kIce));
  constexpr float kX = 2040.0f, kZ = 4800.0f;
  icelinepieces(-kX, -kZ, -kX, kZ, 24, kBoards);
  icelinepieces(kX, -kZ, kX, kZ, 24, kBoards);
  icelinepieces(-kX, -kZ, kX, -kZ, 12, kBoards);
  icelinepieces(-kX, kZ, kX, kZ, 12, kBoards);
  icelinepieces(-kX, 0.0f, kX, 0.0f, 12, kRedLine);
  icelinepieces(-kX, -1440.0f, kX, -1440.0f, 12, kBlueLine);
  icelinepieces(-kX, 1440.0f, kX, 1440.0f, 12, kBlueLine);
}

// The ice and its markings; in software with the crowd option the space
// outside the rink is cleared first (the crowd is not drawn there),
// without it filled in the surround colour afterwards.
void drawrink() {
  if (active3d == nullptr) {
    if (GraphicDetails[GD_CROWD]) clearwindow(rink.surroundpixel);
    RINKDraw();
    if (GraphicDetails[GD_CROWD]) ARENADrawRoof();
    else RINKDrawSurround();
    return;
  }
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  RINKDraw();
  ARENADrawRoof();
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
}

// With a back end the board pictures' page (the crowd and the roof have
// pages of their own).
void bindboards() {
  if (active3d != nullptr && arena.boardpage >= 0) TXPBindPage(arena.boardpage);
}

// ---- faces of the board model ---------------------------------------------------

const float* viewpoint(int32_t point) { return arena.boards->viewpoints + 3 * point; }

// All corners of a face beyond the near plane.
bool facebeyondnear(int32_t face) {
  OriHeader* object = arena.boardsobject;
  if (face < 0 || face >= object->facecount) return false;
  const OriFace* f = origetface(object, face);
  const int32_t* v = orifacevertices(object, f);
  const int32_t n = facevertexcount(f->flags);
  for (int32_t i = 0; i < n; ++i) {
    if (v[i] < 0 || v[i] >= arena.boards->pointcount) return false;
    if (!(viewpoint(v[i])[2] > view.nearz)) return false;
  }
  return n >= 3;
}

// Twice the signed screen area of a face's first three corners.
int64_t screenarea(int32_t face) {
  OriHeader* object = arena.boardsobject;
  const OriFace* f = origetface(object, face);
  const int32_t* v = orifacevertices(object, f);
  const int32_t* s = arena.boards->screenpoints;
  const int64_t ax = s[2 * v[0]], ay = s[2 * v[0] + 1];
  const int64_t bx = s[2 * v[1]], by = s[2 * v[1] + 1];
  const int64_t cx = s[2 * v[2]], cy = s[2 * v[2] + 1];
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

int32_t listface(int32_t start, int32_t k) { return arena.facelist[static_cast<size_t>(start + k)]; }

// Whether a face of the board model shows an advertisement: its material
// lies in 2-47, has the advertising bit and two more materials after it.
bool isadvert(int32_t face) {
  OriHeader* object = arena.boardsobject;
  const int32_t m = facematerial(origetface(object, face)->flags);
  if (m < kArenaFirstAdMaterial || m > kArenaLastAdMaterial || m + 2 >= object->materialcount) return false;
  return (origetmaterial(object, m)->texture & kArenaAdvertisingBit) != 0;
}

// An advertisement facing the camera: with "Board Ads" its far, middle or
// near picture by the depth of its nearest corner, mapped over the face by
// the face's texture corners; without it (or without a picture) flat in
// the "flatboards" colour like the boards round it.
void drawadvert(int32_t face) {
  OriHeader* object = arena.boardsobject;
  OriInstance* i = arena.boards;
  const OriFace* f = origetface(object, face);
  const int32_t* v = orifacevertices(object, f);
  const int32_t n = facevertexcount(f->flags);
  setclipobject(i->viewpoints, i->screenpoints, nullptr, i->pointcount);
  const uint8_t* shape = nullptr;
  int32_t m = -1;
  if (GraphicDetails[GD_BOARDADS] && n == 4 && facehasuvs(f->flags)) {
    float depth = viewpoint(v[0])[2];
    for (int32_t k = 1; k < n; ++k) depth = std::min(depth, viewpoint(v[k])[2]);
    m = facematerial(f->flags) + ARENAAdStep(depth);
    if (m < i->materialcount) shape = i->materials[m].shape;
  }
  if (shape == nullptr) {
    const int32_t flat = arena.flatmat >= 0 && arena.flatmat < i->materialcount ? arena.flatmat : 0;
    drawpolyclipped(i->materials[flat].pixel, n, v);
    return;
  }
  CallTrace("ARENAAdvert " + std::to_string(face) + " " + std::to_string(m));
  // The face's corners in the far picture's coordinates: 0 stays at the
  // picture's first row or column, anything else is its last.
  const int32_t w = shapewidth(shape), h = shapeheight(shape);
  const int32_t* uvlist = orifaceuvs(object, f);
  int32_t points[8], uvs[8];
  for (int32_t k = 0; k < 4; ++k) {
    points[2 * k] = i->screenpoints[2 * v[k]];
    points[2 * k + 1] = i->screenpoints[2 * v[k] + 1];
    const int32_t* uv = origetuv(object, uvlist[k]);
    uvs[2 * k] = uv[0] > 0 ? w * 65536 - 1 : 0;
    uvs[2 * k + 1] = uv[1] > 0 ? h * 65536 - 1 : 0;
  }
  drawpolytex(shape, 4, uvs, points, 0, 0);
}

// The board faces of a record that pass the face test, drawn flat; the
// advertisements textured.
void drawboardfaces(const ArenaSection& s) {
  for (int32_t k = 0; k < s.boardcount; ++k) {
    const int32_t f = listface(s.boardstart, k);
    if (!facebeyondnear(f)) continue;
    if (isadvert(f)) drawadvert(f);
    else drawinstancefaces(arena.boards, 1, &f);
  }
}

// The painted lines of a record as antialiased polygons in the red-line or
// blue-line edge table.
void drawlinefaces(const ArenaSection& s) {
  SCNPassScope timed(SCNP_LINES);
  OriInstance* i = arena.boards;
  for (int32_t k = 0; k < s.linecount; ++k) {
    const int32_t f = listface(s.linestart, k);
    if (!facebeyondnear(f)) continue;
    const OriFace* face = origetface(arena.boardsobject, f);
    const uint8_t* table = facematerial(face->flags) == arena.redmat ? arena.redtable : arena.bluetable;
    RINKFillPoly(i->viewpoints, i->screenpoints, facevertexcount(face->flags), orifacevertices(arena.boardsobject, face),
                 table);
  }
}

// The top edge of a glass face: the two neighbouring corners standing
// highest.
bool glasstop(int32_t face, int32_t* segment) {
  const OriFace* f = origetface(arena.boardsobject, face);
  const int32_t* v = orifacevertices(arena.boardsobject, f);
  const int32_t n = facevertexcount(f->flags);
  const float* world = arena.boards->worldpoints;
  if (n < 2 || world == nullptr) return false;
  float best = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = v[k], b = v[(k + 1) % n];
    const float y = world[3 * a + 1] + world[3 * b + 1];
    if (k == 0 || y > best) {
      best = y;
      segment[0] = a;
      segment[1] = b;
    }
  }
  return true;
}

// The boards' top edges of a record, 18 thick in the board colour.
void drawboardtops(const ArenaSection& s) {
  OriInstance* i = arena.boards;
  for (int32_t k = 0; k < s.topcount; ++k)
    RINKDrawLine2(i->viewpoints, i->screenpoints, s.topedges[k], arena.boardtable, 18.0f);
}

// The top edges of a record as antialiased lines: the boards' 18 thick in
// the board colour; with the "Glass" option the glass's 6 thick in the
// edge table of the glass look (white turned to the camera, the "glassline"
// colour turned away). The broken pane has no edge.
void drawtopedges(const ArenaSection& s, int32_t look) {
  OriInstance* i = arena.boards;
  drawboardtops(s);
  if (!GraphicDetails[GD_GLASS]) return;
  const uint8_t* table = look ? arena.whitetable : arena.glasslinetable;
  for (int32_t k = 0; k < s.glasscount; ++k) {
    const int32_t f = listface(s.glassstart, k);
    int32_t segment[2];
    if (f != s.broken && facebeyondnear(f) && glasstop(f, segment))
      RINKDrawLine2(i->viewpoints, i->screenpoints, segment, table, 6.0f);
  }
}

// ---- see-through glass (software) --------------------------------------------------

// The glass look: 1 (glass turned to the camera) passes what lies behind
// through the desaturated table, 0 (turned away) through the dim table.
void glasslook(int32_t look) { setremaptable(arenaremaps[look ? ARENA_DESATURATED : ARENA_DIM]); }

// Faces of a list drawn by passing the pixels already on the screen through
// the current remap table; the broken pane is left open (its shards are
// drawn by the glass effect).
void remapfaces(int32_t start, int32_t count, int32_t skip, bool shade) {
  SCNPassScope timed(SCNP_GLASS);
  OriInstance* i = arena.boards;
  setclipobject(i->viewpoints, i->screenpoints, nullptr, i->pointcount);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t f = listface(start, k);
    // An advertisement lies on its board: darkening it too would darken
    // what lies behind twice.
    if (f == skip || !facebeyondnear(f) || (shade && isadvert(f))) continue;
    const OriFace* face = origetface(arena.boardsobject, f);
    const int32_t* v = orifacevertices(arena.boardsobject, face);
    const int32_t n = facevertexcount(face->flags);
    if (shade) drawpolyclippedshade(n, v);
    else drawpolyclippedgen(n, v);
  }
}

// The glass of a record; a broken pane that passes the face test is
// replaced by its shards.
void drawglass(const ArenaSection& s) {
  remapfaces(s.glassstart, s.glasscount, s.broken, false);
  if (s.broken >= 0 && facebeyondnear(s.broken)) ARENADrawShards();
}

// Back end: the record's part "side%d" (front) or "bside%d" (back); with a
// broken pane every face of the part but that pane, then the shards. On
// the back the pane is the "glassbk" face in the same place of the ordered
// list; a record whose back glass did not match has no substitution and
// draws its back part whole.
void drawsectionpart(const ArenaSection& s, bool front) {
  const int32_t part = front ? s.part : s.backpart;
  if (part < 0) return;
  if (s.broken < 0) {
    drawinstancepart(arena.boards, part);
    return;
  }
  int32_t skip = front ? s.broken : -1;
  if (!front)
    for (int32_t k = 0; k < s.glasscount && k < s.backglasscount; ++k)
      if (listface(s.glassstart, k) == s.broken) skip = listface(s.backglassstart, k);
  std::vector<int32_t> faces = arenapartfaces(arena.boardsobject, part);
  faces.erase(std::remove(faces.begin(), faces.end(), skip), faces.end());
  drawinstancefaces(arena.boards, static_cast<int32_t>(faces.size()), faces.data());
  if (facebeyondnear(s.broken)) ARENADrawShards();
}

// A section seen from behind: its boards darken what lies behind them and
// its glass dims it; nothing is hidden.
// The side boards' painted lines darken too; then the top edges.
void drawsectionfrombehind(const ArenaSection& s, bool lines) {
  setremaptable(arenaremaps[ARENA_DARK]);
  remapfaces(s.boardstart, s.boardcount, -1, true);
  if (lines) remapfaces(s.linestart, s.linecount, -1, true);
  if (GraphicDetails[GD_GLASS]) {
    glasslook(0);
    drawglass(s);
  }
  drawtopedges(s, 0);
}

void drawdoorrow(int32_t row) {
  const ArenaSection& s = arena.sections[kArenaFirstDoorRow + row];
  if (!s.inview) return;
  CallTrace("ARENADrawDoorRow " + std::to_string(row));
  if (active3d != nullptr) {
    drawsectionpart(s, s.facing != 0);
    return;
  }
  // Software: the row's glass in the look of its facing (see-through, the
  // broken pane as shards), then its board face when it faces the camera.
  if (GraphicDetails[GD_GLASS]) {
    uint8_t kept[256];
    getremaptable(kept);
    glasslook(s.facing);
    drawglass(s);
    setremaptable(kept);
  }
  if (s.facing) drawboardfaces(s);
  drawboardtops(s);
}

// Door rows 2 and 5, then 3 and 4 while closed: they stand in the gaps of
// the -x board and go with it.
void drawbenchdoorrows() {
  drawdoorrow(2);
  drawdoorrow(5);
  if (!ARENADoorOpen(3)) drawdoorrow(3);
  if (!ARENADoorOpen(4)) drawdoorrow(4);
}

void drawpart(int32_t part, const char* name) {
  if (part < 0) return;
  CallTrace(std::string("ARENAPart ") + name);
  drawinstancepart(arena.boards, part);
}

// A lamp as a sprite scaled with the depth, its hot spot at the point.
void drawlamp(int32_t point, const uint8_t* shape, const char* name) {
  CallTrace(std::string("ARENALamp ") + name);
  float p[3], cam[3];
  int32_t screen[2];
  if (shape == nullptr || !arenapoint(point, p) || !RMPointInFront(p, cam, screen)) return;
  const float scale = 1.2f * projectscale(cam[2]);
  const float w = static_cast<float>(shapewidth(shape)) * scale, h = static_cast<float>(shapeheight(shape)) * scale;
  const float x = static_cast<float>(screen[0]) - static_cast<float>(shapecentrex(shape)) * scale;
  const float y = static_cast<float>(screen[1]) - static_cast<float>(shapecentrey(shape)) * scale;
  if (x + w < 0.0f || y + h < 0.0f || x > 640.0f || y > 480.0f) return;
  HW2DSprite(shape, x, y, w, h, cam[2]);
}

// The lamps of one end: the +z end (end 1: rlite1, glite1) lit by side 0,
// the -z end (end 0) by side 1. At the +z end the goal lamp comes first
// when the camera's x is at most 0; at the -z end the penalty lamp does.
void drawlamps(int32_t end) {
  const bool lit = ARENAGoalLightLit(end == 1 ? 0 : 1) != 0;
  const uint8_t* goal = arena.lampshapes[lit ? 1 : 0];
  const uint8_t* penalty = arena.lampshapes[2];
  const bool goalfirst = (end == 1) == (view.camerapos[0] <= 0.0f);
  const char* gname = end == 1 ? "rlite1" : "rlite0";
  const char* pname = end == 1 ? "glite1" : "glite0";
  if (goalfirst) {
    drawlamp(arena.rlite[end], goal, gname);
    drawlamp(arena.glite[end], penalty, pname);
  } else {
    drawlamp(arena.glite[end], penalty, pname);
    drawlamp(arena.rlite[end], goal, gname);
  }
}

// Scene objects in a box (the bench and box occupants).
void drawoccupants(float x0, float x1, float z0, float z1) {
  RMDrawObjectsInBox(0, std::floor(x0), std::floor(x1), std::floor(z0), std::floor(z1));
}

float namedz(int32_t point, float fallback) {
  float p[3];
  return arenapoint(point, p) ? p[2] : fallback;
}
float namedx(int32_t point, float fallback) {
  float p[3];
  return arenapoint(point, p) ? p[0] : fallback;
}

// With the "Benches" option, the seated figures on bench n's named seats,
// in seat order or reversed (the far end first). In software they are seen
// through the glass look the bench side has in force (1), which is given
// back after; a back end gets the boards' page bound again, since the
// figures bind their uniform's.
void drawbenchfigures(int32_t n, bool reversed) {
  if (!GraphicDetails[GD_BENCHES]) return;
  const int32_t count = arena.benchseats[n];
  if (count <= 0) return;
  uint8_t kept[256];
  if (active3d == nullptr) getremaptable(kept);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t seat = reversed ? count - 1 - k : k;
    float p[3];
    if (!arenapoint(arena.benchseat[n][seat], p)) continue;
    CallTrace("BenchFigure " + std::to_string(n) + " " + std::to_string(seat));
    PMDrawBenchFigure(n, p, view.camerapos, seat);
  }
  if (active3d == nullptr) setremaptable(kept);
  else if (arena.boardpage >= 0) TXPBindPage(arena.boardpage);
}

// The benches along -x: walls, exits and the two benches' occupants in an
// order that depends on where the camera stands. A bench's seated figures
// come before the scene objects standing in its box.
void drawbenchside() {
  CallTrace("ARENADrawBenchSide");
  const float cx = view.camerapos[0], cz = view.camerapos[2];
  const float bx = namedx(arena.benchx, arena.minx - 480.0f);
  const float zb0 = namedz(arena.benchz[0], -1440.0f), zb1 = namedz(arena.benchz[1], 1440.0f);
  const float minx = std::floor(arena.minx);
  auto bench = [&](int32_t n, bool reversed = false) {
    drawbenchfigures(n, reversed);
    if (n == 0) drawoccupants(minx - 500.0f, minx, zb0, 0.0f);
    else drawoccupants(minx - 500.0f, minx, 0.0f, zb1);
  };
  auto exits = [&]() {
    if (cz <= 0.0f) {
      drawpart(arena.exits[1], "p_exit1");
      drawpart(arena.exits[0], "p_exit0");
    } else {
      drawpart(arena.exits[0], "p_exit0");
      drawpart(arena.exits[1], "p_exit1");
    }
  };
  // In software the walls' glass is seen turned to the camera (glass look
  // 1) until the camera stands beyond a bench's end or behind the benches:
  // from there the glass still to come is turned away (glass look 0).
  const bool soft = active3d == nullptr;
  uint8_t kept[256];
  auto look = [&](int32_t n) {
    if (!soft) return;
    CallTrace("ARENAGlassLook " + std::to_string(n));
    glasslook(n);
  };
  if (soft) getremaptable(kept);
  look(1);
  if (cx > bx) {
    exits();
    drawpart(arena.benchparts[3], "benchbck");
  }
  if (cz <= 0.0f) {
    drawpart(arena.benchparts[1], "benchz1");
    bench(1, true);
    drawpart(arena.benchparts[2], "benchdiv");
    if (cz < zb0) {
      bench(0);
      look(0);
    }
    drawpart(arena.benchparts[0], "benchz0");
    if (cz >= zb0) bench(0);
  } else {
    drawpart(arena.benchparts[0], "benchz0");
    bench(0, true);
    drawpart(arena.benchparts[2], "benchdiv");
    if (cz > zb1) {
      bench(1);
      look(0);
    }
    drawpart(arena.benchparts[1], "benchz1");
    if (cz <= zb1) bench(1);
  }
  if (cx <= bx) {
    look(0);
    drawpart(arena.benchparts[3], "benchbck");
    exits();
  }
  if (soft) setremaptable(kept);
}

// The penalty boxes along +x. The strip behind the boards is shared at
// z = 0 between box 0 (-z) and box 1 (+z), as the benches share theirs.
void drawpenaltyside() {
  CallTrace("ARENADrawPenaltySide");
  const float cx = view.camerapos[0], cz = view.camerapos[2];
  const float px = namedx(arena.penboxt[0], arena.maxx + 480.0f);
  const float zt0 = namedz(arena.penboxt[0], -24.0f), zt1 = namedz(arena.penboxt[1], 24.0f);
  const float zz0 = namedz(arena.penboxz[0], -480.0f), zz1 = namedz(arena.penboxz[1], 480.0f);
  const float maxx = std::floor(arena.maxx);
  auto box = [&](int32_t n) {
    if (n == 0) drawoccupants(maxx, maxx + 500.0f, std::floor(arena.minz), 0.0f);
    else drawoccupants(maxx, maxx + 500.0f, 0.0f, std::floor(arena.maxz));
  };
  // Each divider with its door row: an open door is drawn before or after
  // the divider by the camera's side of it.
  auto t1 = [&]() {
    const bool open = ARENADoorOpen(1) != 0;
    if (open && cz < zt1) drawdoorrow(1);
    drawpart(arena.penparts[3], "penboxt1");
    if (open && cz >= zt1) drawdoorrow(1);
  };
  auto t0 = [&]() {
    const bool open = ARENADoorOpen(0) != 0;
    if (open && cz >= zt0) drawdoorrow(0);
    drawpart(arena.penparts[2], "penboxt0");
    if (open && cz < zt0) drawdoorrow(0);
  };
  auto closedrows = [&]() {
    if (!ARENADoorOpen(1)) drawdoorrow(1);
    if (!ARENADoorOpen(0)) drawdoorrow(0);
  };
  if (cx >= arena.maxx) closedrows();
  if (cx < px) drawpart(arena.penparts[4], "penback");
  if (cz <= 0.0f) {
    drawpart(arena.penparts[1], "penboxz1");
    box(1);
    t1();
    if (cz < zt0) t0();
    if (cz < zz0) box(0);
    drawpart(arena.penparts[0], "penboxz0");
    if (cz >= zz0) box(0);
    if (cz >= zt0) t0();
  } else {
    drawpart(arena.penparts[0], "penboxz0");
    box(0);
    t0();
    if (cz > zt1) t1();
    if (cz > zz1) box(1);
    drawpart(arena.penparts[1], "penboxz1");
    if (cz <= zz1) box(1);
    if (cz <= zt1) t1();
  }
  if (cx < arena.maxx) closedrows();
  if (cx >= px) drawpart(arena.penparts[4], "penback");
}

// The sections whose inner face looks at the camera.
void drawinnersections() {
  CallTrace("ARENADrawInnerSections");
  if (view.camerapos[2] > arena.minz) drawpart(arena.exits[2], "z_exit");
  if (active3d != nullptr) {
    hwops.hwsetstate(HWSTATE_DEPTH, 0);
    drawbenchdoorrows();
    for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
      const ArenaSection& s = arena.sections[r];
      if (s.inview && s.facing) drawsectionpart(s, true);
    }
    hwops.hwsetstate(HWSTATE_DEPTH, 1);
    return;
  }
  // The glass of the sections facing the camera first: see-through, the
  // boards in front of it drawn after.
  uint8_t kept[256];
  getremaptable(kept);
  if (GraphicDetails[GD_GLASS]) {
    glasslook(1);
    for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
      const ArenaSection& s = arena.sections[r];
      if (s.inview && s.facing) drawglass(s);
    }
  }
  setremaptable(kept);
  for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
    const ArenaSection& s = arena.sections[r];
    if (!s.inview || !s.facing) continue;
    if (r == 0) drawbenchdoorrows();
    drawboardfaces(s);
  }
  // Then their painted lines and top edges.
  for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
    const ArenaSection& s = arena.sections[r];
    if (!s.inview || !s.facing) continue;
    drawlinefaces(s);
    drawtopedges(s, 1);
  }
}

// The sections seen from behind: with a back end their back parts; in
// software a board seen from behind hides nothing but darkens what lies
// behind it, and its glass (with the "Glass" option) dims it.
void drawoutersections() {
  CallTrace("ARENADrawOuterSections");
  if (active3d != nullptr) {
    hwops.hwsetstate(HWSTATE_DEPTH, 0);
    bindboards();
    for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
      const ArenaSection& s = arena.sections[r];
      if (s.inview && !s.facing) drawsectionpart(s, false);
    }
    hwops.hwsetstate(HWSTATE_DEPTH, 1);
  } else {
    uint8_t kept[256];
    getremaptable(kept);
    for (int32_t r = 0; r < kArenaFirstDoorRow; ++r) {
      const ArenaSection& s = arena.sections[r];
      if (!s.inview || s.facing) continue;
      drawsectionfrombehind(s, r == 0 || r == 2);
      // The door rows in the gaps of the -x board go with it.
      if (r != 0) continue;
      for (int32_t row : {2, 5, 3, 4}) {
        const ArenaSection& d = arena.sections[kArenaFirstDoorRow + row];
        if (d.inview && (row == 2 || row == 5 || !ARENADoorOpen(row))) drawsectionfrombehind(d, false);
      }
    }
    setremaptable(kept);
  }
  if (view.camerapos[2] <= arena.minz) drawpart(arena.exits[2], "z_exit");
}

}  // namespace

int32_t ARENAAdStep(float depth) { return depth < 1000.0f ? 2 : depth < 4000.0f ? 1 : 0; }

uint32_t ARENAPixelOf(uint32_t rgb) { return active3d != nullptr ? 0xFF000000u | rgb : dmpaletteindex(rgb); }

int32_t ARENAFallbackColours(uint8_t* rgb) {
  for (int32_t i = 0; i < kFallbackCount; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(kFallbackColours[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(kFallbackColours[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(kFallbackColours[i]);
  }
  return kFallbackCount;
}

void ARENAStandInColours() {
  if (scene.renderrange < 0) return;
  uint8_t rgb[256 * 3] = {};
  ARENAFallbackColours(rgb);
  PASetRangeColours(scene.renderrange, rgb);
}

void ARENATakeClipBounds() {
  CallTrace("ARENATakeClipBounds");
  aaclipfromwindow();
}

void ARENAProjectModels() {
  CallTrace("ARENAProjectModels");
  if (arena.boards == nullptr) return;
  // The board model is also the rink's lines: one projection serves both.
  if (arena.rink) {
    RINKProjectLines();
  } else {
    instancetransform(arena.boards);
    instanceproject(arena.boards);
  }
  ARENAProjectCrowd();
  ARENASweepSpotlights();
}

void ARENADrawBackground() {
  CallTrace("ARENADrawBackground");
  if (arena.rink) {
    drawrink();
    return;
  }
  drawflatrink();
}

void ARENASetRemap() {
  CallTrace("ARENASetRemap");
  if (active3d == nullptr && arena.loaded) setremaptable(arenaremaps[ARENA_ARENAREMAP]);
}

void ARENADrawPuckShadow() {
  CallTrace("ARENADrawPuckShadow");
  if (!ARENAFlareIsOn() || !GraphicDetails[GD_REFLECTIONS]) return;
  const float* p = ARENAPuckPosition();
  if (arena.rink) {
    RINKDrawShadow(p, static_cast<int32_t>(active3d != nullptr ? 0x80404040u : ARENAPixelOf(0x404040)));
  }
}

// In view and facing flags of the 34 records for this view.
void ARENADrawCrowd() {
  CallTrace("ARENADrawCrowd");
  if (arena.boards == nullptr) return;
  const float cx = view.camerapos[0], cz = view.camerapos[2];
  const bool boardfacing[4] = {cx >= arena.minx, cz >= arena.minz, cx <= arena.maxx, cz <= arena.maxz};
  for (int32_t r = 0; r < kArenaRecords; ++r) {
    ArenaSection& s = arena.sections[r];
    s.inview = s.facing = 0;
    if (r < 4) {
      s.facing = boardfacing[r] ? 1 : 0;
      for (int32_t k = 0; k < s.boardcount && !s.inview; ++k)
        if (facebeyondnear(listface(s.boardstart, k))) s.inview = 1;
      continue;
    }
    if (s.boardcount == 0) continue;
    const int32_t first = listface(s.boardstart, 0);
    if (active3d != nullptr) {
      s.inview = 1;
      s.facing = screenarea(first) < 0 ? 1 : 0;
    } else if (facebeyondnear(first)) {
      s.inview = 1;
      s.facing = screenarea(first) < 0 ? 1 : 0;
    }
  }
  ARENADrawCrowdModel();
}

void ARENADrawFarSide() {
  CallTrace("ARENADrawFarSide");
  if (arena.boards == nullptr) return;
  const float cx = view.camerapos[0], cz = view.camerapos[2];
  bindboards();
  if (cz <= arena.maxz) drawlamps(1);
  if (cz >= arena.minz) drawlamps(0);
  if (cx <= arena.maxx) drawpenaltyside();
  if (cx >= arena.minx) drawbenchside();
  drawinnersections();
}

void ARENADrawNearSide() {
  CallTrace("ARENADrawNearSide");
  if (arena.boards == nullptr) return;
  const float cx = view.camerapos[0], cz = view.camerapos[2];
  ARENADrawRoofNear();
  drawoutersections();
  if (cx > arena.maxx) drawpenaltyside();
  if (cx < arena.minx) drawbenchside();
  if (cz > arena.maxz) drawlamps(1);
  if (cz < arena.minz) drawlamps(0);
}

// ---- the nets ---------------------------------------------------------------------

namespace {

int32_t goalof(void* user) { return user != nullptr && *static_cast<const intptr_t*>(user) == 1 ? 1 : 0; }
int32_t highdetail[2] = {};

// Chooses the detail, transforms and projects the net; null when missing.
OriInstance* netinstance(int32_t goal) {
  const float dx = arena.netpos[goal][0] - view.camerapos[0], dz = arena.netpos[goal][2] - view.camerapos[2];
  const bool high = std::sqrt(dx * dx + dz * dz) < 3000.0f;
  highdetail[goal] = high ? 1 : 0;
  ArenaNet& net = high ? arena.hinet : arena.lonet;
  OriInstance* i = net.instance[goal];
  if (i == nullptr) return nullptr;
  instancetransform(i);
  instanceproject(i);
  return i;
}

ArenaNet& netof(int32_t goal) { return highdetail[goal] ? arena.hinet : arena.lonet; }

// Camera-space z of a named point of the net's instance.
float postz(OriInstance* i, int32_t point) {
  if (point < 0 || point >= i->pointcount) return 0.0f;
  return i->viewpoints[3 * point + 2];
}

bool netinview(OriInstance* i) {
  for (int32_t p = 0; p < i->pointcount; ++p)
    if (i->viewpoints[3 * p + 2] > view.nearz) return true;
  return false;
}

int32_t halfdepth(void* user, bool back) {
  const int32_t goal = goalof(user);
  OriInstance* i = netinstance(goal);
  if (i == nullptr || !netinview(i)) return -1;
  const ArenaNet& net = netof(goal);
  const float l = postz(i, net.lpost), r = postz(i, net.rpost);
  const float key = back ? (l > r ? l : r) : (l > r ? r : l);
  return static_cast<int32_t>(std::lround(key));
}

// A half of the net: the parts by which post is nearer; the back half
// draws the mesh and top, the front half the posts and the crossbar, the
// puck in this net between them.
void drawhalf(void* user, bool back) {
  SCNPassScope timed(SCNP_BOARDS);
  const int32_t goal = goalof(user);
  ArenaNet& net = netof(goal);
  OriInstance* i = net.instance[goal];
  if (i == nullptr) return;
  const bool leftnear = postz(i, net.lpost) < postz(i, net.rpost);
  if (back) {
    drawinstancepart(i, net.parts[3]);
    drawinstancepart(i, net.parts[4]);
    drawinstancepart(i, net.parts[5]);
    return;
  }
  if (puckinnet == goal) {
    CallTrace("ARENANetPuck " + std::to_string(goal));
    ARENAPuckDrawInNet();
  }
  drawinstancepart(i, net.parts[leftnear ? 1 : 0]);
  drawinstancepart(i, net.parts[2]);
  drawinstancepart(i, net.parts[leftnear ? 0 : 1]);
}

}  // namespace

int32_t ARENANetHighDetail(int32_t goal) { return goal == 0 || goal == 1 ? highdetail[goal] : 0; }

int32_t ARENANetDepth(void* user) {
  OriInstance* i = netinstance(goalof(user));
  return i != nullptr ? i->depth : -1;
}
void ARENANetDraw(void* user) {
  const int32_t goal = goalof(user);
  OriInstance* i = netof(goal).instance[goal];
  if (i == nullptr) return;
  hwops.hwsetstate(HWSTATE_CULL, 0);
  drawinstance(i);
  hwops.hwsetstate(HWSTATE_CULL, 1);
}
int32_t ARENANetBackDepth(void* user) { return halfdepth(user, true); }
int32_t ARENANetFrontDepth(void* user) { return halfdepth(user, false); }
void ARENANetBackDraw(void* user) { drawhalf(user, true); }
void ARENANetFrontDraw(void* user) { drawhalf(user, false); }
