// Software primitive lists, their handlers and the per-face path.
#include "graphics/swprims.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "cmn/random.h"
#include "graphics/polyclip.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/view.h"

namespace {

// ---- drawing state ------------------------------------------------------------------

const OriInstance* drawn = nullptr;  // the instance whose records are drawn
// Set by drawswprims from the instance's OPT_NEARTEST option on each call. The per-face path keeps
// its own copy in cur.
bool nearflag = false;
// Stays as setswmirrored left it from one instance to the next, until it is set again or
// resetswprims clears it.
bool mirrored = false;

enum Side { TWOSIDED, REVERSED, NORMAL };

// Points at an x, y pair. The index is not checked here, so a record's vertices must be valid for
// the instance in drawn.
inline const int32_t* screenof(int32_t index) { return drawn->screenpoints + 2 * index; }

// One vertex at or in front of the near plane drops the whole record; nothing is clipped. The
// negated comparison also drops a depth that is not a number. With nearz 1.0, a depth of exactly
// 1.0 is dropped.
bool behindnear(const SwPrim* p) {
  if (!nearflag) return false;
  for (int32_t i = 0; i < p->count; ++i) {
    if (!(drawn->viewpoints[3 * p->vertices[i] + 2] > view.nearz)) return true;
  }
  return false;
}

// Cross product of the edges at b, twice the signed area of the triangle. The differences are
// taken in 64 bits so they cannot wrap. For a (0,0), b (10,0), c (10,10) it is 10 * -10 - 0 * 0 =
// -100.
int64_t crossof(const int32_t* a, const int32_t* b, const int32_t* c) {
  return (int64_t{c[1]} - b[1]) * (int64_t{a[0]} - b[0]) - (int64_t{c[0]} - b[0]) * (int64_t{a[1]} - b[1]);
}

// The back-face test of a side: whether it draws, and the orientation the
// passed test implies (0 for two-sided).
bool facing(const SwPrim* p, Side side, int64_t& cross, int32_t& hint) {
  // The first three vertices decide for a quad too; the fourth has no say.
  cross = crossof(screenof(p->vertices[0]), screenof(p->vertices[1]), screenof(p->vertices[2]));
  hint = 0;
  if (side == TWOSIDED) return true;
  const bool negative = cross < 0;
  // Unmirrored, a normal face draws when cross is zero or positive and a reversed one when it is
  // negative; mirroring swaps the two. With cross -100 and mirrored set, a normal face draws and
  // gets hint -1.
  const bool draws = (side == REVERSED) == (negative != mirrored);
  if (draws) hint = negative ? -1 : 1;
  return draws;
}

// The handlers pass arrays of 8 values, which suffice because verticesof gives a record at most 4
// vertices.
void gather(const SwPrim* p, int32_t* points) {
  for (int32_t i = 0; i < p->count; ++i) {
    points[2 * i] = screenof(p->vertices[i])[0];
    points[2 * i + 1] = screenof(p->vertices[i])[1];
  }
}

// Unlike the hint from facing, which is 1 for a zero cross product, this keeps zero as 0.
int32_t clamphint(int64_t cross) { return cross > 0 ? 1 : cross < 0 ? -1 : 0; }

// ---- handlers ----------------------------------------------------------------------------

void drawnothing(SwPrim*) {}

// Lines have no facing test. The random variant takes a new colour on each draw, so the record's
// pixel is not read.
template <bool Random>
void linehandler(SwPrim* p) {
  if (behindnear(p)) return;
  const int32_t* a = screenof(p->vertices[0]);
  const int32_t* b = screenof(p->vertices[1]);
  drawline(a[0], a[1], b[0], b[1], Random ? random32() : p->pixel);
}

// Side and span writer are fixed when the handler is picked, so drawing a record does not look at
// the face flags again.
template <Side S, int32_t Writer>
void flathandler(SwPrim* p) {
  if (behindnear(p)) return;
  int64_t cross = 0;
  int32_t hint = 0;
  if (!facing(p, S, cross, hint)) return;
  int32_t points[8];
  gather(p, points);
  drawpoly(p->pixel, p->count, points, hint, Writer);
}

// Without the test, hint stays 0 and no orientation is passed on. Textured types 9 and 16 come
// here as well; their shape and coordinates are not read.
template <Side S, bool Tested>
void randomhandler(SwPrim* p) {
  if (behindnear(p)) return;
  int64_t cross = 0;
  int32_t hint = 0;
  if (Tested && !facing(p, S, cross, hint)) return;
  int32_t points[8];
  gather(p, points);
  drawpoly(random32(), p->count, points, hint, SPAN_SOLID);
}

// The cast holds only for records built as SwPrimTex. swprimhandler gives this handler to types 5
// and 12 alone, and a handler set through swprimsethandler must respect the same rule.
template <Side S, int32_t Mode>
void texhandler(SwPrim* p) {
  if (behindnear(p)) return;
  int64_t cross = 0;
  int32_t hint = 0;
  if (!facing(p, S, cross, hint)) return;
  auto* t = static_cast<SwPrimTex*>(p);
  if (t->shape == nullptr) return;
  int32_t points[8];
  gather(p, points);
  drawpolytex(t->shape, p->count, t->uvs, points, S == TWOSIDED ? 0 : clamphint(cross), Mode);
}

// The two-sided flag wins when a face also carries the reversed flag.
Side sideof(uint32_t flags) {
  if (flags & FACE_TWOSIDED) return TWOSIDED;
  if (flags & FACE_REVERSED) return REVERSED;
  return NORMAL;
}
// Bits 3 to 6 of the flags, so 0 to 15: flags 0x10 give mode 2.
int32_t spanmodeof(uint32_t flags) { return static_cast<int32_t>((flags >> 3) & 0xF); }

// Modes other than 1 and 2 fall back to 0 here, whereas drawface draws nothing for a textured face
// with a mode above 2.
template <Side S>
SwPrimHandler texfor(int32_t mode) {
  if (mode == 2) return texhandler<S, 2>;
  if (mode == 1) return texhandler<S, 1>;
  return texhandler<S, 0>;
}
// Mode 2 alone remaps; mode 1 draws solid like mode 0.
template <Side S>
SwPrimHandler flatfor(int32_t mode) {
  return mode == 2 ? flathandler<S, SPAN_REMAP> : flathandler<S, SPAN_SOLID>;
}

// Vertices a draw type draws; 0 for types that draw nothing.
int32_t verticesof(int32_t type) {
  switch (type) {
    case 1:
    case 2: return 2;
    case 3:
    case 5:
    case 8:
    case 9: return 3;
    case 10:
    case 12:
    case 15:
    case 16: return 4;
    // Zero makes swprimhandler choose drawnothing.
    default: return 0;
  }
}
// Decides which records are allocated as SwPrimTex. Sizing, construction and the patchers' casts
// all rely on this one answer, so a new textured type must be added here first.
bool texturedtype(int32_t type) { return type == 5 || type == 9 || type == 12 || type == 16; }

// Whole texels to 16.16. The shift is done unsigned so that negative values are well defined: -1
// becomes -65536. Bits above the low 16 are lost.
int32_t shifted(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }

SwPrimList* listof(const OriInstance* instance) { return static_cast<SwPrimList*>(instance->softlist); }

// Visits the records of the material's faces.
template <typename Visit>
void eachofmaterial(OriInstance* instance, int32_t material, Visit visit) {
  // An instance without a list is left alone, so the patchers may be called before a list is built
  // or after the build was refused.
  SwPrimList* list = instance != nullptr ? listof(instance) : nullptr;
  if (list == nullptr) return;
  for (int32_t f = 0; f < list->facecount; ++f) {
    SwPrim* p = list->records[f];
    // The material is read from the face itself at the time of the call, not from a copy made when
    // the list was built.
    if (facematerial(p->face->flags) == material) visit(p);
  }
}

}  // namespace

// ---- building -------------------------------------------------------------------------------

SwPrimHandler swprimhandler(uint32_t flags) {
  const int32_t type = facedrawtype(flags);
  // Surplus vertices are allowed: a type 3 face with five vertices draws its first three. Too few
  // would make fillrecord read past the face's own vertices, so such a face draws nothing.
  if (verticesof(type) == 0 || facevertexcount(flags) < verticesof(type)) return drawnothing;
  const Side side = sideof(flags);
  const int32_t mode = spanmodeof(flags);
  switch (type) {
    case 1: return linehandler<false>;
    case 2: return linehandler<true>;
    case 3:
    case 10:
      return side == TWOSIDED ? flatfor<TWOSIDED>(mode) : side == REVERSED ? flatfor<REVERSED>(mode) : flatfor<NORMAL>(mode);
    case 5:
    case 12:
      return side == TWOSIDED ? texfor<TWOSIDED>(mode) : side == REVERSED ? texfor<REVERSED>(mode) : texfor<NORMAL>(mode);
    case 8:
    case 9:
    case 16:
      // Two-sided faces use the untested variant, since the facing test would pass them anyway.
      return side == TWOSIDED   ? randomhandler<TWOSIDED, false>
             : side == REVERSED ? randomhandler<REVERSED, true>
                                : randomhandler<NORMAL, true>;
    // Draws from either side whatever the side flags say.
    case 15: return randomhandler<NORMAL, false>;
    default: return drawnothing;
  }
}

// Corners run top left, top right, bottom right, bottom left in 16.16. Without a shape only the
// first pair is written and the other three keep their values.
void wholeshapeuvs(const uint8_t* shape, int32_t* uvs) {
  uvs[0] = 0;
  uvs[1] = 0;
  if (shape == nullptr) return;
  // 64 bits keep the products from overflowing: a width of 32768 gives 2147483648 - 1, which fits
  // 32 bits only after the subtraction.
  const int64_t w = shapewidth(shape);
  const int64_t h = shapeheight(shape);
  // One unit below the width, so the coordinate stays in the last column: width 64 gives 4194303,
  // which is still column 63.
  uvs[2] = static_cast<int32_t>(w * 65536 - 1);
  uvs[3] = 0;
  uvs[4] = static_cast<int32_t>(w * 65536 - 1);
  uvs[5] = static_cast<int32_t>(h * 65536 - 1);
  uvs[6] = 0;
  // Start of the last row, not its end: height 32 gives 31 * 65536 = 2031616, the same row 31 that
  // uvs[5] reaches with 2097151.
  uvs[7] = static_cast<int32_t>((h - 1) * 65536);
}

namespace {

// Rounds up to a multiple of a and leaves multiples unchanged: 13 with 8 gives 20 / 8 * 8 = 16.
size_t alignup(size_t v, size_t a) { return (v + a - 1) / a * a; }

// Must agree with the type buildprimlist constructs for the same face.
size_t recordsize(const OriFace* face) {
  return texturedtype(facedrawtype(face->flags)) ? sizeof(SwPrimTex) : sizeof(SwPrim);
}

void fillrecord(OriInstance* instance, int32_t index, SwPrim* p) {
  OriHeader* object = instance->object;
  OriFace* face = origetface(object, index);
  const uint32_t flags = face->flags;
  const int32_t type = facedrawtype(flags);
  // Handler, face and draw type are set before the early return because the patchers read face and
  // drawtype of records that draw nothing too.
  p->handler = swprimhandler(flags);
  p->face = face;
  p->drawtype = type;
  if (p->handler == drawnothing) return;
  p->count = verticesof(type);
  const int32_t* list = orifacevertices(object, face);
  for (int32_t i = 0; i < p->count; ++i) p->vertices[i] = list[i];
  const int32_t material = facematerial(flags);
  // A material number beyond the table counts as no material: pixel 0, and no shape, which makes
  // texhandler skip the record.
  const OriMaterial* m =
      instance->materials != nullptr && material < instance->materialcount ? &instance->materials[material] : nullptr;
  if (type == 1 || type == 3 || type == 10) p->pixel = m != nullptr ? m->pixel : 0;
  if (!texturedtype(type)) return;
  auto* t = static_cast<SwPrimTex*>(p);
  t->shape = m != nullptr ? m->shape : nullptr;
  // Types 5 and 9 use the face's own coordinates whenever it has them; types 12 and 16 also need
  // FACE_EXPLICITUV, and otherwise take the whole shape.
  const bool fromlist = facehasuvs(flags) && (type == 5 || type == 9 || (flags & FACE_EXPLICITUV));
  if (fromlist) {
    const int32_t* uvlist = orifaceuvs(object, face);
    for (int32_t i = 0; i < p->count; ++i) {
      const int32_t* uv = origetuv(object, uvlist[i]);
      // Type 9 values are copied as they stand; the other types are shifted to 16.16.
      t->uvs[2 * i] = type == 9 ? uv[0] : shifted(uv[0]);
      t->uvs[2 * i + 1] = type == 9 ? uv[1] : shifted(uv[1]);
    }
  } else if (type == 12 || type == 16) {
    wholeshapeuvs(t->shape, t->uvs);
  }
}

}  // namespace

SwPrimList* buildprimlist(OriInstance* instance, uint32_t region) {
  if (instance == nullptr || instance->object == nullptr || instance->screenpoints == nullptr ||
      instance->viewpoints == nullptr) {
    return nullptr;
  }
  OriHeader* object = instance->object;
  const int32_t faces = object->facecount;
  if (faces <= 0) return nullptr;
  // Header, the record table, then the records.
  const size_t tableat = alignup(sizeof(SwPrimList), alignof(SwPrim*));
  // Measures the list before allocating, so a refused object costs no memory. Each step must match
  // the placement loop below, padding included.
  size_t size = tableat + sizeof(SwPrim*) * static_cast<size_t>(faces);
  for (int32_t f = 0; f < faces; ++f) {
    // Plain records are aligned for SwPrimTex as well, which lets both loops use one alignment.
    size = alignup(size, alignof(SwPrimTex)) + recordsize(origetface(object, f));
    if (size > static_cast<size_t>(PRIMLIST_BYTES)) return nullptr;  // drawn face by face instead
  }
  // Takes the largest permitted block, which is cut to the used size once the records are in
  // place.
  auto* block = static_cast<uint8_t*>(allocblock("PRIMLIST", PRIMLIST_BYTES, region));
  if (block == nullptr) return nullptr;
  // List, table and records are constructed inside the one block and no destructors run later, so
  // their types must not come to own anything.
  auto* list = new (block) SwPrimList;
  list->facecount = faces;
  list->records = reinterpret_cast<SwPrim**>(block + tableat);
  size_t at = tableat + sizeof(SwPrim*) * static_cast<size_t>(faces);
  for (int32_t f = 0; f < faces; ++f) {
    at = alignup(at, alignof(SwPrimTex));
    const bool textured = texturedtype(facedrawtype(origetface(object, f)->flags));
    SwPrim* p = textured ? new (block + at) SwPrimTex : new (block + at) SwPrim;
    at += textured ? sizeof(SwPrimTex) : sizeof(SwPrim);
    list->records[f] = p;
    fillrecord(instance, f, p);
  }
  // The table holds addresses inside the block, so the block has to stay where it is when it
  // shrinks.
  resizeblockaddr(block, static_cast<int32_t>(at));
  return list;
}

// One call releases everything, as the records live in the same block. Null is accepted.
void freeprimlist(void* list) {
  if (list != nullptr) freeblock(list);
}

void drawswprims(OriInstance* instance, int32_t first, int32_t count) {
  SwPrimList* list = instance != nullptr ? listof(instance) : nullptr;
  if (list == nullptr) return;
  // Handlers receive only the record, so the instance and near flag must be in place before the
  // first one runs. This shared state also means two runs must not overlap.
  drawn = instance;
  nearflag = (instance->options & OPT_NEARTEST) != 0;
  // The range is cut to the list, with the end computed in 64 bits so a huge count cannot wrap.
  // First -2 with count 5 draws records 0 to 2.
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(int64_t{first} + count, list->facecount);
  for (int64_t f = from; f < to; ++f) {
    SwPrim* p = list->records[f];
    p->handler(p);
  }
}

// Read by the facing test while drawing, so it must be set before drawswprims; the records
// themselves do not change.
void setswmirrored(int32_t on) { mirrored = on != 0; }

// ---- patchers ------------------------------------------------------------------------------------

void swprimsethandler(OriInstance* instance, int32_t material, SwPrimHandler handler) {
  // drawswprims calls handlers without a check, so a null one must never reach a record.
  if (handler == nullptr) return;
  eachofmaterial(instance, material, [&](SwPrim* p) { p->handler = handler; });
}

void swprimsetcolour(OriInstance* instance, int32_t material, uint32_t pixel) {
  eachofmaterial(instance, material, [&](SwPrim* p) {
    // The same types that fillrecord gives a pixel. The draw type is tested, not the handler, so
    // this also holds after swprimsethandler.
    if (p->drawtype == 1 || p->drawtype == 3 || p->drawtype == 10) p->pixel = pixel;
  });
}

void swprimsetmaterialshape(OriInstance* instance, int32_t material, uint8_t* shape) {
  eachofmaterial(instance, material, [&](SwPrim* p) {
    if (!texturedtype(p->drawtype)) return;
    auto* t = static_cast<SwPrimTex*>(p);
    t->shape = shape;
    // Whole-shape coordinates depend on the shape's size and must follow the new one; faces with
    // explicit coordinates keep theirs.
    if ((p->drawtype == 12 || p->drawtype == 16) && (p->face->flags & FACE_EXPLICITUV) == 0) {
      wholeshapeuvs(shape, t->uvs);
    }
  });
}

void swprimsetfaceshape(OriInstance* instance, int32_t face, uint8_t* shape) {
  SwPrimList* list = instance != nullptr ? listof(instance) : nullptr;
  if (list == nullptr || face < 0 || face >= list->facecount) return;
  SwPrim* p = list->records[face];
  if (p->drawtype != 12 && p->drawtype != 16) return;
  auto* t = static_cast<SwPrimTex*>(p);
  t->shape = shape;
  // Replaces explicit coordinates too, unlike the change by material above.
  wholeshapeuvs(shape, t->uvs);
}

// u and v are in texels and point is a vertex number of the object, not a corner of the face.
void swprimsetuv(OriInstance* instance, int32_t material, int32_t point, float u, float v) {
  const auto fix = [](float x) {
    const double r = std::nearbyint(static_cast<double>(x) * 65536.0);
    // Values outside 32 bits, and those that are not numbers, become 0, since converting them
    // would be undefined. A u of 1.5 becomes 98304.
    return r >= -2147483648.0 && r < 2147483648.0 ? static_cast<int32_t>(r) : 0;
  };
  eachofmaterial(instance, material, [&](SwPrim* p) {
    if ((p->face->flags & FACE_EXPLICITUV) == 0 || !texturedtype(p->drawtype)) return;
    for (int32_t i = 0; i < p->count; ++i) {
      if (p->vertices[i] != point) continue;
      auto* t = static_cast<SwPrimTex*>(p);
      t->uvs[2 * i] = fix(u);
      t->uvs[2 * i + 1] = fix(v);
      // Ends the visit to this face only: its first matching corner is changed, then the next face
      // is searched.
      return;
    }
  });
}

// ---- the per-face path --------------------------------------------------------------------------

namespace {

// State of the per-face path, separate from the record path's variables. The arrays are borrowed,
// so they must outlive the drawing that uses them.
struct FaceState {
  OriInstance* instance = nullptr;
  const float* viewpoints = nullptr;
  const int32_t* screenpoints = nullptr;
  const int32_t* uvtable = nullptr;
  int32_t pointcount = 0;
  bool nearflag = false;
  bool altrows = false;
};
FaceState cur;

// The per-face path checks vertex numbers on each use, unlike the records, which read the screen
// points directly.
bool pointsok(int32_t n, const int32_t* vertices) {
  if (cur.screenpoints == nullptr) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (vertices[i] < 0 || vertices[i] >= cur.pointcount) return false;
  }
  return true;
}

// All or nothing: one bad vertex gives 0 and leaves points unwritten. The caller's array needs
// room for n pairs.
int32_t gatherface(int32_t n, const int32_t* vertices, int32_t* points) {
  if (n < 0 || n > CLIP_MAX || !pointsok(n, vertices)) return 0;
  for (int32_t i = 0; i < n; ++i) {
    points[2 * i] = cur.screenpoints[2 * vertices[i]];
    points[2 * i + 1] = cur.screenpoints[2 * vertices[i] + 1];
  }
  return n;
}

// Texture coordinates of the face from the object's table, shifted to 16.16.
void faceuvs(const OriFace* face, int32_t n, int32_t* uvs) {
  const int32_t* list = orifaceuvs(cur.instance->object, face);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* uv = origetuv(cur.instance->object, list[i]);
    uvs[2 * i] = shifted(uv[0]);
    uvs[2 * i + 1] = shifted(uv[1]);
  }
}

using FaceHandler = int32_t (*)(const OriFace* face, const uint8_t* shape);

int32_t drawfacenull(const OriFace*, const uint8_t*) { return 0; }
int32_t drawfacenull2(const OriFace*, const uint8_t*) { return 0; }

template <int32_t Mode>
int32_t drawfaceuv(const OriFace* face, const uint8_t* shape) {
  // A face with more than four vertices draws its first four, which also keeps the arrays of 8
  // values in bounds.
  const int32_t n = std::min(facevertexcount(face->flags), 4);
  if (n < 3 || !facehasuvs(face->flags)) return 0;
  int32_t points[8];
  int32_t uvs[8];
  if (gatherface(n, orifacevertices(cur.instance->object, face), points) == 0) return 0;
  faceuvs(face, n, uvs);
  return drawpolytex(shape, n, uvs, points, 0, Mode);
}

template <int32_t Mode>
int32_t drawfaceshape(const OriFace* face, const uint8_t* shape) {
  // The whole shape is stretched over the first four vertices, so faces with fewer draw nothing.
  if (facevertexcount(face->flags) < 4) return 0;
  int32_t points[8];
  if (gatherface(4, orifacevertices(cur.instance->object, face), points) == 0) return 0;
  return drawshapequad(shape, points, 0, Mode);
}

// Row x 3 + span mode.
constexpr FaceHandler FaceHandlers[12] = {
    drawfacenull,     drawfacenull,     drawfacenull2,     // textured triangles
    drawfaceuv<0>,    drawfaceuv<1>,    drawfaceuv<2>,     // explicit coordinates
    drawfacenull,     drawfacenull,     drawfacenull2,     // alternate rows
    drawfaceshape<0>, drawfaceshape<1>, drawfaceshape<2>,  // the material's whole shape
};

}  // namespace

// Replaces the point arrays but keeps the instance and its options. Both arrays need at least
// pointcount points, because that is the limit the vertex checks use.
void setclipobject(const float* viewpoints, const int32_t* screenpoints, const int32_t* uvtable, int32_t pointcount) {
  cur.viewpoints = viewpoints;
  cur.screenpoints = screenpoints;
  cur.uvtable = uvtable;
  cur.pointcount = pointcount;
}

void drawfacesetup(OriInstance* instance) {
  // Clearing first means a null instance leaves no old one behind, and drawface then returns 0.
  cur = FaceState{};
  if (instance == nullptr) return;
  cur.instance = instance;
  cur.nearflag = (instance->options & OPT_NEARTEST) != 0;
  cur.altrows = (instance->options & OPT_ALTHANDLERS) != 0;
  const OriHeader* object = instance->object;
  setclipobject(instance->viewpoints, instance->screenpoints,
                object->uvs != 0 ? origetuv(object, 0) : nullptr, instance->pointcount);
}

// Answers 1 in doubt: missing view points, a vertex number out of range or a depth that is not a
// number all count as behind.
int32_t anybehindnear(int32_t n, const int32_t* vertices) {
  if (cur.viewpoints == nullptr) return 1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = vertices[i];
    if (k < 0 || k >= cur.pointcount || !(cur.viewpoints[3 * k + 2] > view.nearz)) return 1;
  }
  return 0;
}

// Returns 0 for unusable vertices as well as for a flat triangle; drawface then drops a normal
// face.
int64_t facearea(const int32_t* vertices) {
  if (!pointsok(3, vertices)) return 0;
  const int32_t* s = cur.screenpoints;
  return crossof(s + 2 * vertices[0], s + 2 * vertices[1], s + 2 * vertices[2]);
}

int32_t drawpolyclipped(uint32_t pixel, int32_t n, const int32_t* vertices) {
  int32_t points[2 * CLIP_MAX];
  // Two vertices make a line, which reports 1 once its points are valid; polygons return what
  // drawpoly answers.
  if (n == 2) {
    if (gatherface(2, vertices, points) == 0) return 0;
    drawline(points[0], points[1], points[2], points[3], pixel);
    return 1;
  }
  if (n < 3 || gatherface(n, vertices, points) == 0) return 0;
  return drawpoly(pixel, n, points, 0, SPAN_SOLID);
}

namespace {
// The count can differ from n: a triangle with one vertex behind the plane becomes a quad. Callers
// therefore need room for NEARCLIP_MAX points and must go on with the returned count.
int32_t nearclipped(int32_t n, const int32_t* vertices, int32_t* points) {
  if (cur.viewpoints == nullptr || cur.screenpoints == nullptr) return 0;
  return clipnearpolytex(n, vertices, cur.viewpoints, cur.screenpoints, cur.pointcount,
                         static_cast<float>(view.nearzint), points);
}
}  // namespace

int32_t drawpolynearclipped(uint32_t pixel, int32_t n, const int32_t* vertices) {
  int32_t points[2 * NEARCLIP_MAX];
  n = nearclipped(n, vertices, points);
  // Fewer than three corners means nothing was left in front of the plane, or that the points were
  // not set.
  return n >= 3 ? drawpoly(pixel, n, points, 0, SPAN_SOLID) : 0;
}

// Remaps the pixels already there, so no colour is needed and 0 is passed.
int32_t drawpolyclippedshade(int32_t n, const int32_t* vertices) {
  int32_t points[2 * CLIP_MAX];
  if (n < 3 || gatherface(n, vertices, points) == 0) return 0;
  return drawpoly(0, n, points, 0, SPAN_REMAP);
}

// The remapping counterpart of drawpolynearclipped: a face crossing the near plane is cut, not
// dropped.
int32_t drawpolyclippedgen(int32_t n, const int32_t* vertices) {
  int32_t points[2 * NEARCLIP_MAX];
  n = nearclipped(n, vertices, points);
  return n >= 3 ? drawpoly(0, n, points, 0, SPAN_REMAP) : 0;
}

int32_t drawface(int32_t index) {
  OriInstance* instance = cur.instance;
  if (instance == nullptr) return 0;
  OriHeader* object = instance->object;
  int32_t result = 0;
  // A successor always has a higher index, so a chain ends.
  while (index >= 0 && index < object->facecount) {
    OriFace* face = origetface(object, index);
    const uint32_t flags = face->flags;
    const int32_t n = facevertexcount(flags);
    const int32_t* vertices = orifacevertices(object, face);
    // The successor's face index is stored right behind the vertices: entry 3 for a triangle.
    const int32_t next = (flags & FACE_HASNEXT) ? vertices[n] : -1;
    // Ends the whole chain, not just this face, and returns the result of the faces already drawn.
    if (cur.nearflag && anybehindnear(n, vertices)) return result;
    // Chained faces skip the test, so they depend on the face that led to them: when that one is
    // rejected, the return keeps them from being drawn.
    if ((flags & (FACE_TWOSIDED | FACE_CHAINED)) == 0) {
      const int64_t area = facearea(vertices);
      // A normal face needs a positive area. A zero area drops it but still lets a reversed face
      // draw.
      if ((flags & FACE_REVERSED) ? area > 0 : area <= 0) return result;
    }
    const int32_t material = facematerial(flags);
    const OriMaterial* m =
        instance->materials != nullptr && material < instance->materialcount ? &instance->materials[material] : nullptr;
    // A callback takes over from shape and colour. Its 0 stops the chain and discards earlier
    // results.
    if (m != nullptr && m->callback != nullptr) {
      result = m->callback(instance, face);
      if (result == 0) return 0;
    } else if ((flags & FACE_TEXTURED) && m != nullptr && m->shape != nullptr) {
      // Picks the row of FaceHandlers. A quad with explicit coordinates, no alternate rows and
      // mode 2 gives 1 * 3 + 2 = 5, drawfaceuv<2>.
      int32_t row = 3;
      if (n == 3) {
        row = 0;
      } else if (flags & FACE_EXPLICITUV) {
        row = cur.altrows ? 2 : 1;
      } else if (cur.altrows) {
        row = 2;
      }
      const int32_t mode = spanmodeof(flags);
      // A mode above 2 would select another row or run past the table. The 0 does not stop the
      // chain.
      result = mode <= 2 ? FaceHandlers[row * 3 + mode](face, m->shape) : 0;
    } else {
      // Also reached by textured faces whose material has no shape yet; they appear in its plain
      // colour, or in pixel 0 without a material.
      result = drawpolyclipped(m != nullptr ? m->pixel : 0, n, vertices);
    }
    // Ends the chain without a successor too, as next is then -1.
    if (next <= index) break;
    index = next;
  }
  return result;
}

// ---- the instance services -------------------------------------------------------------------

namespace {
void* buildhook(OriInstance* instance) { return buildprimlist(instance, memdefaultflags); }
void patchhook(OriInstance* instance, int32_t material) {
  if (instance == nullptr || instance->materials == nullptr || material < 0 || material >= instance->materialcount) {
    return;
  }
  const OriMaterial& m = instance->materials[material];
  // The colour is pushed even for textured materials; swprimsetcolour skips the records that do
  // not use it.
  swprimsetcolour(instance, material, m.pixel);
  // A material bound face by face keeps its faces' shapes while it has none.
  if (m.shape != nullptr) swprimsetmaterialshape(instance, material, m.shape);
}
}  // namespace

// Fills in the software entries only and leaves any other hooks as they were.
void swfillprimhooks(OriPrimHooks& hooks) {
  hooks.buildprimlist = buildhook;
  hooks.freeprimlist = freeprimlist;
  hooks.patchsoftmaterial = patchhook;
  hooks.setsoftfacetexture = swprimsetfaceshape;
  hooks.setsoftfaceuv = swprimsetuv;
  hooks.drawswprims = drawswprims;
  hooks.setswmirrored = setswmirrored;
  hooks.drawfacesetup = drawfacesetup;
  hooks.drawface = drawface;
}

// Drops the borrowed pointers so none outlives its instance. Lists are not freed here, and
// drawface draws nothing until the next drawfacesetup.
void resetswprims() {
  drawn = nullptr;
  nearflag = false;
  mirrored = false;
  cur = FaceState{};
}
