// Building an instance's hardware primitive list, binding textures and
// colours into its vertices, and the batcher.
#include "graphics/hwprims.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "cmn/memory.h"
#include "cmn/random.h"
#include "graphics/hwclip.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"

namespace {

// ---- building -------------------------------------------------------------------------

// One distinct vertex of the merge: a point used with a material and a pair
// of texture-coordinate keys.
struct MergeEntry {
  // Stays false until a face corner first uses the point. A point no face uses still keeps its
  // entry, so vertex number and point number agree below P.
  bool used = false;
  int32_t point = 0;
  int32_t material = 0;
  // Either the object's raw coordinate pair or a corner number 0/1; both 0 for an untextured face.
  // They serve only to tell vertices apart.
  int32_t ukey = 0, vkey = 0;
};

// The merge table: entry p < P is point p's own vertex, clones follow. It
// grows with the object (the fixed tables of old overflowed silently).
struct Merge {
  int32_t points = 0;
  std::vector<MergeEntry> entries;

  // Answers the vertex index for this use of the point, which must lie in 0..points-1. With P = 8,
  // point 3 first used with material 1 answers 3, then with material 2 answers 8 (a new clone),
  // and the same use again finds 8 in the scan.
  int32_t add(int32_t point, int32_t material, int32_t ukey, int32_t vkey) {
    MergeEntry& own = entries[static_cast<size_t>(point)];
    auto same = [&](const MergeEntry& e) {
      return e.point == point && e.material == material && e.ukey == ukey && e.vkey == vkey;
    };
    if (!own.used) {
      own = {true, point, material, ukey, vkey};
      return point;
    }
    if (same(own)) return point;
    for (size_t i = static_cast<size_t>(points); i < entries.size(); ++i) {
      if (same(entries[i])) return static_cast<int32_t>(i);
    }
    // The push may move the entries, so `own` must not be used after it.
    entries.push_back({true, point, material, ukey, vkey});
    return static_cast<int32_t>(entries.size() - 1);
  }
};

// Corner numbers for textured faces without explicit coordinates. The order matches the texel
// corners in hwsetmaterialtexture, so corners kept apart here can later hold different
// coordinates.
constexpr std::array<std::array<int32_t, 2>, 4> kCorners = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Two-sided wins when both flags are set: 0 two-sided, 1 reversed, 2 neither.
uint8_t cullmodeof(uint32_t flags) {
  if (flags & FACE_TWOSIDED) return 0;
  if (flags & FACE_REVERSED) return 1;
  return 2;
}

// Two engine random numbers, the first in the high half.
uint32_t placeholdercolour() {
  // Separate statements fix the order of the two draws; inside one expression the compiler could
  // swap them. Each call advances the engine's random sequence by two.
  const uint32_t high = random32();
  const uint32_t low = random32();
  return (high << 16) | (low & 0xFFFF);
}

// Rounds n up to a multiple of a: alignup(45, 32) is 76 / 32 * 32 = 64.
size_t alignup(size_t n, size_t a) { return (n + a - 1) / a * a; }

// ---- batching ---------------------------------------------------------------------------

constexpr int32_t kBatchIndices = 2000;

// Faces that share one key, collected for a single list call. The vertex and outcode pointers are
// borrowed from an instance's list, so that list must outlive the flush.
struct Batch {
  // Room for 500 quads, 666 triangles or 1000 lines.
  std::array<int32_t, kBatchIndices> indices{};
  int32_t used = 0;        // indices written
  int32_t primitives = 0;  // primitives in the batch
  uint32_t key = 0;
  const HWVertex* vertices = nullptr;
  const uint8_t* outcodes = nullptr;
};
Batch batch;

// The last cull mode and texture level sent, so that repeats cost no state call; -1 matches no
// real value and forces the next one out.
int32_t lastcull = -1;
int32_t lastlevel = -1;
float depthbias = 0.0f;
bool depthbiasset = false;
bool clipflag = true;
bool culloverride = false;

HWPrimList* listof(const OriInstance* instance) { return static_cast<HWPrimList*>(instance->hardlist); }

// Makes the face's key current: cull mode (unless overridden) and texture
// level sent when they change.
void switchkey(const HWFace& face) {
  // Under the override the cull mode still counts in the key, so faces that differ in it alone
  // still go into separate batches.
  if (!culloverride) hwsetcullmode(face.cullmode);
  hwsettexturelevel(face.texturelevel);
  batch.key = hwfacekey(face);
}

// The faces of a material and their vertices.
template <typename Visit>
void forfacesof(OriInstance* instance, int32_t material, Visit visit) {
  HWPrimList* list = listof(instance);
  // Without a list nothing is visited, which is why the callers' visitors use their list pointer
  // untested.
  if (list == nullptr) return;
  for (int32_t f = 0; f < list->facecount; ++f) {
    HWFace& face = list->faces[f];
    if (facematerial(face.face->flags) == material) visit(face);
  }
}

// The hardware entries of the object hooks.
void* buildhook(OriInstance* instance) { return buildhwprimlist(instance, memdefaultflags); }
void freehook(void* list) { freehwprimlist(static_cast<HWPrimList*>(list)); }
// Brings a material's current look into the vertices; a shape takes precedence over the colour. A
// material number out of range is ignored.
void patchhook(OriInstance* instance, int32_t material) {
  if (instance->materials == nullptr || material < 0 || material >= instance->materialcount) return;
  const OriMaterial& m = instance->materials[material];
  if (m.shape != nullptr) {
    hwsetmaterialtexture(instance, material, m.shape);
  } else {
    hwsetmaterialcolour(instance, material, m.colour);
  }
}
void begin(OriInstance* instance, int32_t face, int32_t /*nearflag*/) { hwbeginbatch(instance, face); }

}  // namespace

// The key is the record's first four bytes, so the order of its leading fields matters. The
// readers take the vertex count from bits 0-7, the texture level from 8-15 and the cull mode from
// 16-23: a quad at level 3 with cull mode 2 has 0x020304 in its low 24 bits.
uint32_t hwfacekey(const HWFace& face) {
  uint32_t key = 0;
  std::memcpy(&key, &face, sizeof key);
  return key;
}

// Works in two stages: faces and merged vertices are gathered in temporary vectors, then, once the
// counts are known, copied into one block. Null when the block would be too large or can't be had.
// Textures and colours are bound afterwards, by the material functions.
HWPrimList* buildhwprimlist(OriInstance* instance, uint32_t flags) {
  OriHeader* object = instance->object;
  const int32_t points = instance->pointcount;
  const int32_t facecount = object->facecount;
  Merge merge;
  merge.points = points;
  merge.entries.resize(static_cast<size_t>(points));
  std::vector<int32_t> indices;
  std::vector<HWFace> faces(static_cast<size_t>(facecount));
  std::vector<size_t> firstindex(static_cast<size_t>(facecount));

  for (int32_t f = 0; f < facecount; ++f) {
    OriFace* face = origetface(object, f);
    const int32_t n = facevertexcount(face->flags);
    const int32_t material = facematerial(face->flags);
    HWFace& rec = faces[static_cast<size_t>(f)];
    rec.vertexcount = static_cast<uint8_t>(n);
    rec.cullmode = cullmodeof(face->flags);
    rec.face = face;
    // Kept as an offset, because the index vector still grows and the final block does not exist
    // yet; it becomes a pointer at the end.
    firstindex[static_cast<size_t>(f)] = indices.size();
    const int32_t* vertices = orifacevertices(object, face);
    const int32_t* uvs = (face->flags & FACE_EXPLICITUV) ? orifaceuvs(object, face) : nullptr;
    for (int32_t k = 0; k < n; ++k) {
      int32_t ukey = 0, vkey = 0;
      if (uvs != nullptr) {
        const int32_t* uv = origetuv(object, uvs[k]);
        ukey = uv[0], vkey = uv[1];
      } else if (face->flags & FACE_TEXTURED) {
        ukey = kCorners[static_cast<size_t>(k & 3)][0], vkey = kCorners[static_cast<size_t>(k & 3)][1];
      }
      indices.push_back(merge.add(vertices[k], material, ukey, vkey));
    }
  }

  // Clones in ascending point order, through the engine's sort: keys are
  // minus the point, sorted descending.
  const auto clones = static_cast<int32_t>(merge.entries.size()) - points;
  // hwprojectinstance walks the clones with one advancing pointer while it counts up the points,
  // so clones must lie in point order. Example with P = 4: clones 4 and 5 belong to points 3 and
  // 1, the keys are -3 and -1, and the sort gives order {1, 0}.
  std::vector<int32_t> order(static_cast<size_t>(clones)), keys(static_cast<size_t>(clones));
  for (int32_t j = 0; j < clones; ++j) {
    order[static_cast<size_t>(j)] = j;
    keys[static_cast<size_t>(j)] = -merge.entries[static_cast<size_t>(points + j)].point;
  }
  shellsort(clones, keys.data(), order.data());
  std::vector<int32_t> sortedat(static_cast<size_t>(clones));
  // Inverts the order, from new place -> old clone to old clone -> new place. In the example index
  // 4 becomes 5 and index 5 becomes 4.
  for (int32_t s = 0; s < clones; ++s) sortedat[static_cast<size_t>(order[static_cast<size_t>(s)])] = s;
  for (int32_t& i : indices) {
    if (i >= points) i = points + sortedat[static_cast<size_t>(i - points)];
  }
  std::vector<int32_t> clonecounts(static_cast<size_t>(points), 0);
  // How many clones each point has; projection copies the point's result that many times.
  for (int32_t j = 0; j < clones; ++j) clonecounts[static_cast<size_t>(merge.entries[static_cast<size_t>(points + j)].point)]++;

  // One block: header, faces, clone-count map, indices, outcodes, then the
  // vertices from a 32-byte boundary.
  const int32_t vertexcount = points + clones;
  size_t size = sizeof(HWPrimList);
  const size_t facesat = alignup(size, alignof(HWFace));
  size = facesat + sizeof(HWFace) * faces.size();
  const size_t mapat = alignup(size, alignof(int32_t));
  size = mapat + sizeof(int32_t) * clonecounts.size();
  const size_t indicesat = size;
  size += sizeof(int32_t) * indices.size();
  const size_t codesat = size;
  size += static_cast<size_t>(vertexcount);
  // Rounding the real address up can skip as many as 31 bytes, which this reserve covers.
  const size_t slack = 32;  // the block's own alignment may be less than 32
  const size_t total = alignup(size, 32) + slack + sizeof(HWVertex) * static_cast<size_t>(vertexcount);
  // The allocator is handed the size as a signed 32-bit number.
  if (total > 0x7FFFFFFF) return nullptr;
  auto* block = static_cast<uint8_t*>(allocblock("PRIMLIST", static_cast<int32_t>(total), flags));
  if (block == nullptr) return nullptr;
  // Also sets the outcodes to 0, which reads as wholly inside until the first projection writes
  // them.
  std::memset(block, 0, total);

  auto* list = new (block) HWPrimList;
  list->facecount = facecount;
  list->built = 1;
  list->faces = reinterpret_cast<HWFace*>(block + facesat);
  list->clonecounts = reinterpret_cast<int32_t*>(block + mapat);
  list->indices = reinterpret_cast<int32_t*>(block + indicesat);
  list->outcodes = block + codesat;
  // Clone outcodes follow the points' just as clone vertices do, so one index serves both arrays.
  list->cloneoutcodes = list->outcodes + points;
  const auto base = reinterpret_cast<uintptr_t>(block);
  // Rounds the address itself, not the offset, since the block may start off a 32-byte boundary.
  // With base 4112 and size 100 the vertices start at 4224, 112 bytes in.
  const uintptr_t verticesat = (base + size + 31) / 32 * 32;
  list->vertices = reinterpret_cast<HWVertex*>(verticesat);
  list->clones = list->vertices + points;
  list->vertexcount = vertexcount;
  list->pointcount = points;
  // An empty vector may answer a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!clonecounts.empty()) std::memcpy(list->clonecounts, clonecounts.data(), sizeof(int32_t) * clonecounts.size());
  if (!indices.empty()) std::memcpy(list->indices, indices.data(), sizeof(int32_t) * indices.size());
  for (int32_t f = 0; f < facecount; ++f) {
    HWFace* rec = new (list->faces + f) HWFace(faces[static_cast<size_t>(f)]);
    rec->indices = list->indices + firstindex[static_cast<size_t>(f)];
  }
  for (int32_t i = 0; i < vertexcount; ++i) {
    HWVertex* v = new (list->vertices + i) HWVertex;
    v->depth = 0.1f;
    v->oow = 1.0f;
    v->colour = placeholdercolour();
    v->colour2 = placeholdercolour();
  }
  return list;
}

void freehwprimlist(HWPrimList* list) {
  // The header sits at the start of the block, so this one call releases every array with it. An
  // instance's hardlist pointer is not cleared here.
  if (list != nullptr) freeblock(list);
}

void hwsetmaterialtexture(OriInstance* instance, int32_t material, const uint8_t* shape) {
  if (shape == nullptr) return;
  const OriHeader* object = instance->object;
  HWPrimList* list = listof(instance);
  // One byte, because the level is part of the face key.
  const auto level = static_cast<uint8_t>(TXPShapeLevel(shape));
  // Corners lie on the last texel, not past it: a shape 64 wide gives 63.
  const auto right = static_cast<float>(shapewidth(shape) - 1);
  const auto bottom = static_cast<float>(shapeheight(shape) - 1);
  const std::array<std::array<float, 2>, 4> corners = {{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}}};
  forfacesof(instance, material, [&](HWFace& face) {
    // Alters the face's key, so it also decides which faces can share a batch.
    face.texturelevel = level;
    const int32_t* uvs = (face.face->flags & FACE_EXPLICITUV) ? orifaceuvs(object, face.face) : nullptr;
    for (int32_t k = 0; k < face.vertexcount; ++k) {
      HWVertex& v = list->vertices[face.indices[k]];
      if (uvs != nullptr) {
        const int32_t* uv = origetuv(object, uvs[k]);
        v.u = TXPShapeU(shape, static_cast<float>(uv[0]));
        v.v = TXPShapeV(shape, static_cast<float>(uv[1]));
      } else {
        v.u = TXPShapeU(shape, corners[static_cast<size_t>(k & 3)][0]);
        v.v = TXPShapeV(shape, corners[static_cast<size_t>(k & 3)][1]);
      }
      // Replaces whatever colour the vertex had, including the random one from the build.
      v.colour = 0xFFFFFFFFu;
      v.colour2 = 0;
    }
  });
}

// Changes the first colour only; texture level, coordinates and the second colour stay as they
// were.
void hwsetmaterialcolour(OriInstance* instance, int32_t material, uint32_t colour) {
  HWPrimList* list = listof(instance);
  forfacesof(instance, material, [&](HWFace& face) {
    for (int32_t k = 0; k < face.vertexcount; ++k) list->vertices[face.indices[k]].colour = colour;
  });
}

// Moves one coordinate of the object's table in every corner of the material that refers to it.
// Only the vertices change, so a later hwsetmaterialtexture puts the table's values back.
void hwsetfaceuv(OriInstance* instance, int32_t material, int32_t coordinate, float u, float v) {
  if (instance->materials == nullptr || material < 0 || material >= instance->materialcount) return;
  const uint8_t* shape = instance->materials[material].shape;
  if (shape == nullptr) return;
  const OriHeader* object = instance->object;
  HWPrimList* list = listof(instance);
  forfacesof(instance, material, [&](HWFace& face) {
    if ((face.face->flags & FACE_EXPLICITUV) == 0) return;
    const int32_t* uvs = orifaceuvs(object, face.face);
    for (int32_t k = 0; k < face.vertexcount; ++k) {
      if (uvs[k] != coordinate) continue;
      HWVertex& vertex = list->vertices[face.indices[k]];
      vertex.u = TXPShapeU(shape, u);
      vertex.v = TXPShapeV(shape, v);
    }
  });
}

void hwdrawprims(OriInstance* instance, int32_t first, int32_t count) {
  HWPrimList* list = listof(instance);
  if (list == nullptr || count <= 0 || first < 0 || first >= list->facecount) return;
  // Trims the run to the list: 10 faces, first 8 and count 5 draw 2. Subtracting avoids the
  // overflow that first + count could give.
  count = std::min(count, list->facecount - first);
  hwbeginbatch(instance, first);
  for (int32_t f = first; f < first + count; ++f) hwaddprim(instance, f);
  hwflushbatch();
}

// Call before hwaddprim. Anything still queued is discarded, not drawn, so an earlier batch must
// be flushed first.
void hwbeginbatch(OriInstance* instance, int32_t face) {
  HWPrimList* list = listof(instance);
  batch.used = batch.primitives = 0;
  if (list == nullptr || face < 0 || face >= list->facecount) return;
  const HWFace& rec = list->faces[face];
  batch.vertices = list->vertices;
  batch.outcodes = list->outcodes;
  if (!culloverride) hwsetcullmode(rec.cullmode);
  // The level is bound even when it seems unchanged: another layer may have
  // bound a texture since.
  lastlevel = -1;
  hwsettexturelevel(rec.texturelevel);
  batch.key = hwfacekey(rec);
}

void hwaddprim(OriInstance* instance, int32_t face) {
  HWPrimList* list = listof(instance);
  if (list == nullptr || face < 0 || face >= list->facecount) return;
  const HWFace& rec = list->faces[face];
  batch.vertices = list->vertices;
  batch.outcodes = list->outcodes;
  if (hwfacekey(rec) != batch.key) {
    // The flush must come before the switch: queued faces need the state and the vertex count of
    // their own key.
    hwflushbatch();
    switchkey(rec);
  }
  // The key is unchanged here, so the state already set holds for the next batch too.
  if (batch.used + rec.vertexcount > kBatchIndices) hwflushbatch();
  for (int32_t k = 0; k < rec.vertexcount; ++k) batch.indices[static_cast<size_t>(batch.used++)] = rec.indices[k];
  batch.primitives++;
}

void hwflushbatch() {
  if (batch.primitives == 0) return;
  const int32_t n = batch.primitives;
  // One count fits the whole batch, since every face in it has the same key.
  const int32_t vertexcount = static_cast<int32_t>(batch.key & 0xFF);
  const int32_t* indices = batch.indices.data();
  if (clipflag) {
    switch (vertexcount) {
      case 4: drawquadlist3d(n, batch.vertices, indices, batch.outcodes); break;
      case 3: drawtrianglelist3d(n, batch.vertices, indices, batch.outcodes); break;
      case 2: drawlinelist3d(n, batch.vertices, indices, batch.outcodes); break;
      // Faces with any other vertex count are dropped without drawing.
      default: break;
    }
  } else {
    switch (vertexcount) {
      case 4: hwops.hwdrawquadlist(n, batch.vertices, indices); break;
      case 3: hwops.hwdrawtrianglelist(n, batch.vertices, indices); break;
      case 2: hwops.hwdrawlinelist(n, batch.vertices, indices); break;
      default: break;
    }
  }
  batch.used = batch.primitives = 0;
}

// Takes the key apart again and sets both states through the caches. The cull override is not
// consulted here.
void hwsetprimstate(uint32_t key) {
  hwsetcullmode(static_cast<int32_t>((key >> 16) & 0xFF));
  hwsettexturelevel(static_cast<int32_t>((key >> 8) & 0xFF));
}

// The cache knows only modes sent through here; a cull state set directly on the back end goes
// unnoticed.
void hwsetcullmode(int32_t mode) {
  if (mode == lastcull) return;
  lastcull = mode;
  hwops.hwsetstate(HWSTATE_CULL, static_cast<uintptr_t>(mode));
}

void hwsettexturelevel(int32_t level) {
  if (level == lastlevel) return;
  lastlevel = level;
  // Level 0 means untextured and switches texturing off; other levels are bound by the texture
  // pages.
  if (level == 0) {
    hwops.hwsetstate(HWSTATE_TEXTURE, 0);
  } else {
    TXPBindLevel(level);
  }
}

// To be called when something else has bound a texture; the next level is then sent even if it
// equals the last one.
void hwforgettexturelevel() { lastlevel = -1; }

void hwsetzbias(float value) {
  // The factor is 1/64000, the same that projection applies to z, so the bias is given in units of
  // z: 64 becomes 0.001.
  depthbias = value * 1.5625e-05f;
  depthbiasset = value != 0.0f;
}
float hwzbias() { return depthbias; }
bool hwzbiasset() { return depthbiasset; }

// When off, flushes skip the outcodes and go straight to the back end, which clips nothing, so the
// faces must lie wholly on the screen.
void hwsetclipflag(int32_t on) { clipflag = on != 0; }
// While on, the batcher leaves the cull mode alone and the caller's choice stands.
void hwsetculloverride(int32_t on) { culloverride = on != 0; }

// Local adapters are used where the hook's signature or behaviour differs; the other functions are
// installed directly.
void hwfillprimhooks(OriPrimHooks& hooks) {
  hooks.buildhwlist = buildhook;
  hooks.freehwlist = freehook;
  hooks.patchhwmaterial = patchhook;
  hooks.sethwfaceuv = hwsetfaceuv;
  hooks.projecthw = hwprojectinstance;
  hooks.hwdrawprims = hwdrawprims;
  hooks.hwbeginbatch = begin;
  hooks.hwaddprim = hwaddprim;
  hooks.hwflushbatch = hwflushbatch;
}

// Resets this module's memory only and sends nothing to the back end. With both caches at -1 the
// next cull mode and level go out whatever the board holds.
void resethwprims() {
  batch.used = batch.primitives = 0;
  batch.key = 0;
  batch.vertices = nullptr;
  batch.outcodes = nullptr;
  lastcull = -1;
  lastlevel = -1;
  depthbias = 0.0f;
  depthbiasset = false;
  clipflag = true;
  culloverride = false;
}
