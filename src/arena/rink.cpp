// The ice: loading, the ice palette and its shade, the level-of-detail
// handlers of the software path, drawing the ice by the graphic detail
// switches, and the surround outside the rink outline.
#include "arena/rink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "arena/arena.h"
#include "arena/scene.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/floormap.h"
#include "graphics/palblend.h"
#include "graphics/palmanager.h"
#include "graphics/polyclip.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"

RinkState rink;

namespace {

// Creation flags of the "ice" page (16-bit 1:5:5:5 texels, own colours, built).
constexpr uint32_t kIcePageFlags = TXPC_1555 | TXPC_OWNCOLOURS | TXPC_BUILD;
constexpr uint32_t kShapeLoadFlags = MEM_VMM;

constexpr const char* kLogoPieces[20] = {"C200", "C201", "C210", "C211", "C300", "C301", "C302",
                                         "C303", "C310", "C311", "C312", "C313", "C320", "C321",
                                         "C322", "C323", "C330", "C331", "C332", "C333"};
constexpr const char* kCornerNames[4] = {"c3", "c2", "c1", "c0"};

SwPrimHandler adhandler = nullptr;
// The arrays RINKScreenArea reads.
const float* clipview = nullptr;
const int32_t* clipscreen = nullptr;

// The four corners of a quad record as contiguous view and screen points.
void gatherquad(const OriInstance* inst, const SwPrim* prim, float* viewpoints, int32_t* screenpoints) {
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t v = prim->vertices[i];
    std::memcpy(viewpoints + 3 * i, inst->viewpoints + 3 * v, 3 * sizeof(float));
    screenpoints[2 * i] = inst->screenpoints[2 * v];
    screenpoints[2 * i + 1] = inst->screenpoints[2 * v + 1];
  }
}

// A quad with no texture to map: filled flat in the ice colour.
void flatquad(const float* viewpoints, const int32_t* screenpoints) {
  float v[3 * NEARCLIP_MAX];
  int32_t s[2 * NEARCLIP_MAX];
  std::memcpy(v, viewpoints, 12 * sizeof(float));
  std::memcpy(s, screenpoints, 8 * sizeof(int32_t));
  const int32_t n = clipnearpoly(4, v, s, view.nearz);
  if (n >= 3) drawpoly(rink.icepixel, n, s, 0, SPAN_SOLID);
}

void mapquad(const uint8_t* shape, const float* viewpoints, const int32_t* screenpoints) {
  if (shape == nullptr) {
    flatquad(viewpoints, screenpoints);
    return;
  }
  drawtexrect(shape, screenpoints, viewpoints, 0);
}

const uint8_t* primshape(const SwPrim* prim) {
  const int32_t t = prim->drawtype;
  if (t != 5 && t != 9 && t != 12 && t != 16) return nullptr;
  return static_cast<const SwPrimTex*>(prim)->shape;
}

// "0ice": the scratch texture for the quad's size on the screen.
void icelodhandler(SwPrim* prim) {
  if (rink.ice == nullptr || prim->count < 4) return;
  float v[12];
  int32_t s[8];
  gatherquad(rink.ice, prim, v, s);
  mapquad(rink.iceshapes[RINKIceLevel(RINKQuadArea(v, s))], v, s);
}

// The logo pieces: the quad's own texture.
void perspectivehandler(SwPrim* prim) {
  if (rink.ice == nullptr || prim->count < 4) return;
  float v[12];
  int32_t s[8];
  gatherquad(rink.ice, prim, v, s);
  mapquad(primshape(prim), v, s);
}

// Drawing a part from inside a handler: the finer cut of the logo.
void drawfinerlogo(int32_t part, SwPrim* prim) {
  if (part < 0) {
    perspectivehandler(prim);
    return;
  }
  drawinstancepart(rink.ice, part);
}

// "C100": the whole logo when small, else the logo cut into 4 or 16 pieces
// so that the mapper's error stays small.
void centrelogohandler(SwPrim* prim) {
  if (rink.ice == nullptr || prim->count < 4) return;
  float v[12];
  int32_t s[8];
  gatherquad(rink.ice, prim, v, s);
  const int32_t choice = RINKLogoChoice(RINKQuadArea(v, s));
  if (choice == 0) {
    mapquad(primshape(prim), v, s);
  } else {
    drawfinerlogo(choice == 2 ? rink.center16 : rink.center4, prim);
  }
}

void advertisinghandler(SwPrim* prim) {
  if (adhandler != nullptr) {
    adhandler(prim);
    return;
  }
  perspectivehandler(prim);
}

void sethandler(const char* material, SwPrimHandler handler) {
  const int32_t m = orifindmaterial(rink.iceobject, material);
  if (m >= 0) swprimsethandler(rink.ice, m, handler);
}

uint8_t* bankshape(const char* tag) { return rink.bank != nullptr ? findshape(rink.bank, tag) : nullptr; }

// The first colours of the bank's "!pal" shape (3 bytes each); false when
// the bank has no palette shape of at least 8 colours.
bool palettecolours(uint8_t* out24) {
  uint8_t pal[768];
  if (bankshape("!pal") == nullptr) return false;
  PAGetShapefilePal(rink.bank, pal);
  std::memcpy(out24, pal, 24);
  return true;
}

void unload() {
  if (rink.circle != nullptr) orifreeinstance(rink.circle);
  if (rink.crease != nullptr) orifreeinstance(rink.crease);
  if (rink.ice != nullptr) orifreeinstance(rink.ice);
  oripurge(rink.circleobject);
  oripurge(rink.creaseobject);
  oripurge(rink.iceobject);
  if (rink.page >= 0) TXPFreePage(rink.page);
  rink = RinkState{};
}

// The outline points of the lines instance: near-clipped into v and s
// (room for NEARCLIP_MAX points); the count left.
int32_t clippedoutline(float* v, int32_t* s) {
  const OriInstance* lines = rinklines.lines;
  if (lines == nullptr || lines->viewpoints == nullptr || lines->screenpoints == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < rink.outlinecount; ++i) {
    const int32_t p = rink.outline[i];
    if (p < 0 || p >= lines->pointcount) continue;
    std::memcpy(v + 3 * n, lines->viewpoints + 3 * p, 3 * sizeof(float));
    s[2 * n] = lines->screenpoints[2 * p];
    s[2 * n + 1] = lines->screenpoints[2 * p + 1];
    ++n;
  }
  if (n < 3) return 0;
  return clipnearpoly(n, v, s, view.nearz);
}

// The flat ice: the outline filled with the ice's pixel value. Leaving the
// textured ice puts the flat shade back into the palette once.
void drawflatice() {
  float v[3 * NEARCLIP_MAX];
  int32_t s[2 * NEARCLIP_MAX];
  const int32_t n = clippedoutline(v, s);
  if (rink.shadeapplied) {
    rink.shadeapplied = 0;
    RINKSetIceShade(rink.shade, 1);
  }
  if (n >= 3) drawpoly(rink.icepixel, n, s, 0, SPAN_SOLID);
}

// Floor depths from n points of the ice.
void floordepthfrom(const int32_t* points, int32_t n) {
  float v[3 * 12];
  int32_t s[2 * 12];
  int32_t k = 0;
  for (int32_t i = 0; i < n && k < 12; ++i) {
    const int32_t p = points != nullptr ? points[i] : i;
    if (p < 0 || p >= rink.ice->pointcount) continue;
    std::memcpy(v + 3 * k, rink.ice->viewpoints + 3 * p, 3 * sizeof(float));
    s[2 * k] = rink.ice->screenpoints[2 * p];
    s[2 * k + 1] = rink.ice->screenpoints[2 * p + 1];
    ++k;
  }
  if (k >= 3) setfloordepth(k, v, s);
}

void projectice() {
  instancetransform(rink.ice);
  const int32_t behind = instanceproject(rink.ice);
  if (behind & 1) {
    rink.ice->options |= OPT_NEARTEST;
  } else {
    rink.ice->options &= ~OPT_NEARTEST;
  }
  RINKSetClipArrays(rink.ice->viewpoints, rink.ice->screenpoints);
}

void drawpartif(int32_t part) {
  if (part >= 0) drawinstancepart(rink.ice, part);
}

}  // namespace

void RINKSetLines(OriInstance* lines, const uint8_t* redtable, const uint8_t* bluetable) {
  rinklines.lines = lines;
  rinklines.red = redtable;
  rinklines.blue = bluetable;
}

void RINKSetAdHandler(SwPrimHandler handler) { adhandler = handler; }

int32_t RINKIceLevel(int64_t area) {
  if (area > 4096) return 0;
  if (area >= 1025) return 1;
  return 2;
}

int32_t RINKLogoChoice(int64_t area) {
  if (area < 4096) return 0;
  return area > 16383 ? 2 : 1;
}

void RINKSetClipArrays(const float* viewpoints, const int32_t* screenpoints) {
  clipview = viewpoints;
  clipscreen = screenpoints;
}

int64_t RINKQuadArea(const float* viewpoints, const int32_t* screenpoints) {
  for (int32_t i = 0; i < 4; ++i) {
    if (!(viewpoints[3 * i + 2] > view.nearz)) return RINK_NEARAREA;
  }
  int64_t twice = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t j = (i + 1) % 4;
    twice += static_cast<int64_t>(screenpoints[2 * i]) * screenpoints[2 * j + 1] -
             static_cast<int64_t>(screenpoints[2 * j]) * screenpoints[2 * i + 1];
  }
  return (twice < 0 ? -twice : twice) / 2;
}

int64_t RINKScreenArea(int32_t n, const int32_t* vertices) {
  if (clipview == nullptr || clipscreen == nullptr || n < 3) return 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!(clipview[3 * vertices[i] + 2] > view.nearz)) return RINK_NEARAREA;
  }
  int64_t twice = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = vertices[i], b = vertices[(i + 1) % n];
    twice += static_cast<int64_t>(clipscreen[2 * a]) * clipscreen[2 * b + 1] -
             static_cast<int64_t>(clipscreen[2 * b]) * clipscreen[2 * a + 1];
  }
  return (twice < 0 ? -twice : twice) / 2;
}

int32_t RINKLoad(int32_t variant) {
  unload();
  rink.backend = active3d != nullptr ? 1 : 0;
  // 1. The page, the ice object.
  rink.page = TXPCreatePage("ice", kIcePageFlags);
  if (rink.page >= 0) TXPSelectPage(rink.page);
  servicesystemtasks(0);
  rink.iceobject = oriload(rink.backend ? "icex" : "ice", MEM_VMM);
  servicesystemtasks(0);
  // 2. The bank of this arena.
  char name[32];
  std::snprintf(name, sizeof name, rink.backend ? "icex_%02d.fsh" : "ice_%02d.fsh", variant);
  rink.bank = TXPLoadShapeFile(name, kShapeLoadFlags);
  TXPUploadIfDirty();
  if (rink.iceobject == nullptr || rink.bank == nullptr) {
    unload();
    return 0;
  }
  // 3. The instance, its textures.
  rink.ice = orinewinstance(rink.iceobject, MEM_VMM, rink.backend ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST);
  if (rink.ice == nullptr) {
    unload();
    return 0;
  }
  orisetdefaultmaterialtextures(rink.ice, rink.bank);
  if (rink.backend) {
    rink.ice->options |= OPT_NEARTEST;
  } else {
    rink.ice->options &= ~OPT_NEARTEST;
  }
  // 4. The ice colour and the parts.
  const int32_t newice = orifindmaterial(rink.iceobject, "newice");
  if (newice >= 0) {
    const uint32_t c = origetmaterial(rink.iceobject, newice)->colour;
    rink.icergb[0] = static_cast<uint8_t>(c >> 16);
    rink.icergb[1] = static_cast<uint8_t>(c >> 8);
    rink.icergb[2] = static_cast<uint8_t>(c);
  }
  rink.center4 = orifindpart(rink.iceobject, "center4");
  rink.icepolys = orifindpart(rink.iceobject, "icepolys");
  rink.ads = orifindpart(rink.iceobject, "ads");
  // 5. The circle and crease models of the back end.
  if (rink.backend) {
    rink.circleobject = oriload("focircle", MEM_VMM);
    rink.creaseobject = oriload("crease", MEM_VMM);
    const uint32_t options = ORI_SOFTLIST | ORI_HARDLIST;
    if (rink.circleobject != nullptr) rink.circle = orinewinstance(rink.circleobject, MEM_VMM, options);
    if (rink.creaseobject != nullptr) rink.crease = orinewinstance(rink.creaseobject, MEM_VMM, options);
    for (OriInstance* inst : {rink.circle, rink.crease}) {
      if (inst == nullptr) continue;
      inst->options |= OPT_NEARTEST;
      oriresetmaterialcolours(inst);
    }
    if (rink.circle != nullptr) {
      rink.circlepart = orifindpart(rink.circleobject, "circle");
      orisetdefaultmaterialtextures(rink.circle, rink.bank);
    }
  }
  // 6. The software path: palette, histogram, handlers, textures by size.
  for (int32_t i = 0; i < 8; ++i) std::memcpy(rink.icepalette + 24 + 3 * i, rink.icergb, 3);
  if (!rink.backend) {
    palettecolours(rink.icepalette);
    uint8_t pal[768];
    PAGetShapefilePal(rink.bank, pal);
    PAAddBankHist("center", scene.renderrange, rink.bank, pal, 8, 32, 0);
    PASetRangeColours(scene.icerange, rink.icepalette + 24);
    sethandler("0ice", icelodhandler);
    sethandler("C100", centrelogohandler);
    for (const char* piece : kLogoPieces) sethandler(piece, perspectivehandler);
    sethandler("AD01", advertisinghandler);
    sethandler("AD02", advertisinghandler);
    rink.center1 = orifindpart(rink.iceobject, "center1");
    rink.center16 = orifindpart(rink.iceobject, "center16");
    rink.iceshapes[0] = bankshape("ICE0");
    rink.iceshapes[1] = bankshape("ICE1");
    rink.iceshapes[2] = bankshape("ICE2");
  }
  // 7. The rink outline and the ice corners.
  rink.outlinecount = 0;
  if (rinklines.lines != nullptr) {
    for (int32_t i = 0; i < RINK_MAXOUTLINE; ++i) {
      char point[8];
      std::snprintf(point, sizeof point, "r%02d", i);
      const int32_t p = orilocatenamedpoint(rinklines.lines, point);
      if (p < 0) break;
      rink.outline[rink.outlinecount++] = p;
    }
  }
  for (int32_t i = 0; i < 4; ++i) rink.corners[i] = orifindnamedpoint(rink.iceobject, kCornerNames[i]);
  rink.loaded = 1;
  return 1;
}

void RINKFree() { unload(); }

void RINKSetIceShade(int32_t shade, int32_t updatecrowd) {
  rink.shade = shade;
  if (rink.backend || active3d != nullptr || fadestate.active) return;
  const uint8_t* flat = rink.icepalette + 24;
  const uint8_t* textured = rink.icepalette;
  if (GraphicDetails[GD_ICETEXTURE]) {
    PABlendRange(scene.icerange, flat, textured, shade);
  } else {
    PAFillRangeBlend(scene.icerange, 7, flat, textured, shade);
  }
  if (updatecrowd) ARENACrowdPalettes();
}

const uint8_t* RINKIceColoursUsed() {
  if (rink.backend || rink.ice == nullptr) return rink.coloursused.data();
  oriresetmaterialcolours(rink.ice);
  rink.icepixel = RINK_ICEPIXEL;
  PAMapBankToRange(scene.icerange, rink.bank, 0);
  rink.coloursused.fill(0);
  for (int32_t i = 0; i < numshapes(rink.bank); ++i) {
    const uint8_t* shape = getshape(rink.bank, static_cast<uint32_t>(i));
    if (shape == nullptr || shapetype(shape) != palettemanager.shapetype) continue;
    const int32_t w = shapewidth(shape), h = shapeheight(shape);
    const uint8_t* p = shapepixels(shape);
    for (int64_t k = 0; w > 0 && h > 0 && k < static_cast<int64_t>(w) * h; ++k) rink.coloursused[p[k]] = 1;
  }
  if (rinklines.red != nullptr) rink.coloursused[rinklines.red[0]] = 1;
  if (rinklines.blue != nullptr) rink.coloursused[rinklines.blue[0]] = 1;
  rink.coloursused[rink.creasepixel & 0xFF] = 1;
  return rink.coloursused.data();
}

void RINKDraw() {
  if (!rink.loaded || rink.ice == nullptr) {
    RINKDrawLines();
    return;
  }
  if (rink.backend) {
    instancetransform(rink.ice);
    if (instanceproject(rink.ice) & 1) {
      rink.ice->options |= OPT_NEARTEST;
    } else {
      rink.ice->options &= ~OPT_NEARTEST;
    }
    TXPBindPage(rink.page);
    drawinstance(rink.ice);
    RINKDrawLines();
    return;
  }
  RINKProjectLines();
  if (rinklines.lines != nullptr) rinklines.lines->options &= ~OPT_NEARTEST;
  if (GraphicDetails[GD_ICETEXTURE]) {
    if (!rink.shadeapplied) {
      rink.shadeapplied = 1;
      RINKSetIceShade(rink.shade, 1);
    }
    projectice();
    floordepthfrom(rink.corners, 4);
    drawpartif(rink.icepolys);
    drawpartif(rink.center1);
    if (GraphicDetails[GD_ICELOGOS]) drawpartif(rink.ads);
  } else {
    drawflatice();
    if (GraphicDetails[GD_ICELOGOS]) {
      projectice();
      // The line depths come from the ice's corners, as on the textured
      // path: the model's first points need not outline the ice plane, and
      // then a table left from an earlier frame decided where the logos
      // landed (zoomed ads when the ice was never drawn textured).
      floordepthfrom(rink.corners, 4);
      drawpartif(rink.center1);
      drawpartif(rink.ads);
    }
  }
  RINKDrawLines();
}

void RINKDrawSurround() {
  RINKProjectLines();
  float v[3 * NEARCLIP_MAX];
  int32_t s[2 * NEARCLIP_MAX];
  const int32_t n = clippedoutline(v, s);
  const WIND& w = currentwindow;
  int32_t top = 0, bottom = 0;
  if (n >= 3) {
    for (int32_t i = 0; i < n; ++i) s[2 * i + 1] -= 2;
    for (int32_t i = 1; i < n; ++i) {
      if (s[2 * i + 1] < s[2 * top + 1]) top = i;
      if (s[2 * i + 1] > s[2 * bottom + 1]) bottom = i;
    }
  }
  const bool visible = n >= 3 && s[2 * bottom + 1] >= w.clipy0 && s[2 * top + 1] < w.clipy1;
  if (!visible) {
    clearwindow(0);
    return;
  }
  const int32_t ytop = s[2 * top + 1], ybottom = s[2 * bottom + 1];
  const uint32_t colour = rink.surroundpixel;
  const int32_t width = w.clipx1 - w.clipx0;
  if (ytop > w.clipy0) fillrect(w.clipx0, w.clipy0, width, ytop - w.clipy0, colour);
  if (ybottom < w.clipy1) fillrect(w.clipx0, ybottom, width, w.clipy1 - ybottom, colour);
  // The sides: the outline from its top point to its bottom point one way
  // round, and the other way round; the chain lying further left is closed
  // far off the screen on the left, the other on the right.
  int32_t chains[2][2 * (NEARCLIP_MAX + 2)];
  int32_t lengths[2] = {0, 0};
  int64_t sums[2] = {0, 0};
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t dir = c == 0 ? 1 : -1;
    int32_t k = 0;
    for (int32_t i = top;; i = (i + dir + n) % n) {
      chains[c][2 * k] = s[2 * i];
      chains[c][2 * k + 1] = s[2 * i + 1];
      sums[c] += s[2 * i];
      ++k;
      if (i == bottom || k >= n) break;
    }
    lengths[c] = k;
  }
  const int32_t leftchain = sums[0] * lengths[1] <= sums[1] * lengths[0] ? 0 : 1;
  for (int32_t c = 0; c < 2; ++c) {
    int32_t* poly = chains[c];
    int32_t k = lengths[c];
    const int32_t far = c == leftchain ? -999 : 999;
    poly[2 * k] = far;
    poly[2 * k + 1] = ybottom;
    poly[2 * k + 2] = far;
    poly[2 * k + 3] = ytop;
    k += 2;
    drawpoly(colour, k, poly, 0, SPAN_SOLID);
  }
}

void RINKResetState() {
  unload();
  rink = RinkState{};
  rinklines = RinkLines{};
  rinkcounts = RinkDrawCounts{};
  adhandler = nullptr;
  clipview = nullptr;
  clipscreen = nullptr;
  RINKResetTemplates();
}
