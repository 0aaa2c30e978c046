// 3-D object files and instances: the load-time check, the fix-up, instance
// creation and release, face lists, materials, look-ups and morphs.
#include "graphics/object.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/wholefile.h"
#include "graphics/hwprims.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"
#include "graphics/swprims.h"

namespace {

// The longest directory prefix orisetdir accepts: 40 characters are taken, 41 are ignored and the
// earlier prefix stays.
constexpr size_t kMaxDirectory = 40;
// Put in front of the name as it stands, with no separator added, so the prefix has to end in its
// own slash or colon.
std::string oridirectory;

const uint8_t* bytesof(const OriHeader* object) { return reinterpret_cast<const uint8_t*>(object); }
uint8_t* bytesof(OriHeader* object) { return reinterpret_cast<uint8_t*>(object); }

// Copying through memcpy lets the bytes sit at any address and avoids reading them through a
// pointer of another type.
int32_t rd32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// ---- the check ----------------------------------------------------------------

// Everything the check needs of one image: its bytes, its size and the header
// fields read once.
struct Image {
  const uint8_t* bytes;
  int64_t size;
  // A copy of the header, so the check reads its fields without asking anything of the image's own
  // alignment.
  OriHeader h;
};

// A table of count records of recsize bytes at offset, 4-aligned, inside the
// file. An empty table may have any offset.
bool tableok(const Image& im, uint32_t offset, int64_t count, int64_t recsize) {
  // A negative count is refused here, which is what lets the later loops trust the header's
  // counts.
  if (count < 0) return false;
  if (count == 0) return true;
  if (offset % 4 != 0) return false;
  // The sum is done in 64 bits: 0x10000000 records of 16 bytes would wrap to 0 in 32 bits and
  // pass. A table may end exactly at the end of the file.
  return static_cast<int64_t>(offset) + count * recsize <= im.size;
}

// Entries entry .. entry+n-1 of the index table lie inside the file.
bool entriesok(const Image& im, int64_t entry, int64_t n) {
  // An empty run passes before its start is looked at, so a record with no entries may hold any
  // start value.
  if (n == 0) return true;
  if (entry < 0 || n < 0 || im.h.indextable % 4 != 0) return false;
  return static_cast<int64_t>(im.h.indextable) + 4 * (entry + n) <= im.size;
}

// Reads without a range test, so entriesok must have accepted the entry first.
int32_t entry(const Image& im, int64_t e) { return rd32(im.bytes + im.h.indextable + 4 * e); }

// n entries from entry, all inside the table and each in [0, limit).
bool indicesok(const Image& im, int64_t first, int64_t n, int64_t limit) {
  // The whole run is tested before the first read; the loop below depends on it.
  if (!entriesok(im, first, n)) return false;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = entry(im, first + i);
    if (v < 0 || v >= limit) return false;
  }
  return true;
}

// A coordinate record is two 4-byte values, so index 2 needs uvs + 24 bytes inside the file. The
// index is widened before 1 is added, which keeps the largest 32-bit index from overflowing.
bool uvok(const Image& im, int32_t index) {
  if (index < 0 || im.h.uvs % 4 != 0) return false;
  return static_cast<int64_t>(im.h.uvs) + 8 * (static_cast<int64_t>(index) + 1) <= im.size;
}

// Returns record i by value. There is no bounds test here: the table must already have been
// accepted against the file size.
template <typename T>
T record(const Image& im, uint32_t offset, int64_t i) {
  T r;
  std::memcpy(&r, im.bytes + offset + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
  return r;
}

// Like the other check functions, returns an empty string for a pass and a reason otherwise, never
// null, so callers test the first character.
const char* checkfaces(const Image& im) {
  const OriHeader& h = im.h;
  for (int32_t i = 0; i < h.facecount; ++i) {
    const auto f = record<OriFace>(im, h.faces, i);
    const int32_t n = facevertexcount(f.flags);
    if (facematerial(f.flags) >= h.materialcount) return "face material out of range";
    // The limit is the base points and not all points, because an instance's world, view and
    // screen arrays have no room for the delta points behind them.
    if (!indicesok(im, f.vertexlist, n, h.basepoints)) return "face vertex out of range";
    // The successor's face number is stored in the index table directly after the face's own
    // vertices: a triangle with its list at entry 30 uses 30 to 32 and keeps its successor in 33.
    if ((f.flags & FACE_HASNEXT) != 0) {
      // A successor always follows its face, so a chain cannot loop.
      if (!entriesok(im, static_cast<int64_t>(f.vertexlist) + n, 1)) return "face successor outside the index table";
      const int32_t next = entry(im, static_cast<int64_t>(f.vertexlist) + n);
      // With the strict order, face 3 may name face 4 or later, but neither itself nor face 2.
      if (next <= i || next >= h.facecount) return "face successor out of range";
    }
    // The texture list is looked at only for faces that facehasuvs says have one; for the others
    // uvlist may hold anything.
    if (facehasuvs(f.flags)) {
      if (!entriesok(im, f.uvlist, n)) return "face texture list outside the index table";
      for (int32_t k = 0; k < n; ++k) {
        if (!uvok(im, entry(im, static_cast<int64_t>(f.uvlist) + k))) return "texture coordinate out of range";
      }
    }
  }
  return "";
}

const char* checkmaterials(const Image& im) {
  const OriHeader& h = im.h;
  for (int32_t i = 0; i < h.materialcount; ++i) {
    const auto m = record<OriFileMaterial>(im, h.materials, i);
    // Without MAT_BINDINGS the texture word is not read as a binding run, so there is nothing to
    // follow.
    if ((m.texture & MAT_BINDINGS) == 0) continue;
    const int64_t first = materialfirstbinding(m.texture);
    const int64_t count = materialbindingcount(m.texture);
    if (count == 0) continue;
    // Each material's run is measured against the file size by itself. A run starting at binding 5
    // with 3 entries needs texbindings + 64 bytes.
    if (h.texbindings % 4 != 0 || static_cast<int64_t>(h.texbindings) + 8 * (first + count) > im.size) {
      return "texture bindings outside the file";
    }
    for (int64_t b = first; b < first + count; ++b) {
      const auto tb = record<OriTexBinding>(im, h.texbindings, b);
      // orisetdefaultmaterialtextures hands this face number on without a test of its own and
      // relies on this one.
      if (tb.face < 0 || tb.face >= h.facecount) return "texture binding face out of range";
    }
  }
  return "";
}

const char* checklists(const Image& im) {
  const OriHeader& h = im.h;
  for (int32_t i = 0; i < h.morphcount; ++i) {
    const auto m = record<OriMorph>(im, h.morphs, i);
    // The listed points index an instance's world points in the morph functions, so they must be
    // base points.
    if (m.count < 0 || !indicesok(im, m.list, m.count, h.basepoints)) return "morph point out of range";
    // Deltas are read from the object's whole point table, so here the limit is the total: with
    // 120 points, 20 deltas from 100 just fit and 21 do not.
    if (m.count > 0 && (m.firstdelta < 0 || static_cast<int64_t>(m.firstdelta) + m.count > h.totalpoints)) {
      return "morph deltas out of range";
    }
  }
  // Parts name faces when drawn and points when read as point lists.
  const int64_t partlimit = std::max(h.facecount, h.basepoints);
  // Since the limit is the larger of the two counts, a part that passes can still name a number
  // beyond the last face; orisetfacelist leaves those out.
  for (int32_t i = 0; i < h.partcount; ++i) {
    const auto p = record<OriPart>(im, h.parts, i);
    if (p.count < 0) return "part count negative";
    if ((p.flags & PART_RANGE) != 0) {
      if (p.first < 0 || static_cast<int64_t>(p.first) + p.count > partlimit) return "part range out of range";
    } else if (!indicesok(im, p.first, p.count, partlimit)) {
      return "part index out of range";
    }
  }
  for (int32_t i = 0; i < h.namedpointcount; ++i) {
    const auto n = record<OriNamed>(im, h.namedpoints, i);
    if (n.value < 0 || n.value >= h.basepoints) return "named point out of range";
  }
  return "";
}

// A byte offset naming one of the base points (the arrays of an instance
// hold the base points only).
bool basepointoffset(const Image& im, int64_t offset) {
  // Offsets count bytes at 12 per point. With 10 base points 108 is the last one accepted; 112
  // falls inside a point and 120 names point 10, which does not exist.
  return offset >= 0 && offset % 12 == 0 && offset / 12 < im.h.basepoints;
}

const char* checkskinning(const Image& im) {
  const OriHeader& h = im.h;
  for (int32_t i = 0; i < h.bindingcount; ++i) {
    const auto b = record<OriBoneBinding>(im, h.bindings, i);
    if (b.plain < 0 || b.smooth < 0) return "bone binding count negative";
    if (!basepointoffset(im, b.firstpoint)) return "bone binding point out of range";
    // Both counts run from the same first point, so the larger one decides how far the binding
    // reaches. The first point has to exist even when both counts are zero.
    if (b.firstpoint / 12 + std::max<int64_t>(b.plain, b.smooth) > h.basepoints) {
      return "bone binding points out of range";
    }
  }
  // The first term is widened, which makes the whole sum 64-bit; four large counts cannot wrap
  // round to a small number.
  const int64_t pairs = int64_t{h.smoothcounts[0]} + h.smoothcounts[1] + h.smoothcounts[2] + h.smoothcounts[3];
  for (int64_t i = 0; i < pairs; ++i) {
    const auto p = record<OriSmoothPair>(im, h.smoothpairs, i);
    if (!basepointoffset(im, p.a) || !basepointoffset(im, p.b)) return "smoothing pair out of range";
  }
  return "";
}

}  // namespace

// Tells whether uvlist is meaningful. Explicit coordinates work for any vertex count, while the
// plain textured flag counts for triangles alone: a textured quad without FACE_EXPLICITUV has no
// list.
bool facehasuvs(uint32_t flags) {
  if ((flags & FACE_EXPLICITUV) != 0) return true;
  return (flags & FACE_TEXTURED) != 0 && facevertexcount(flags) == 3;
}

// Tests a whole image and returns an empty string or the reason for refusal. The extents of the
// tables come first, because the four content checks at the end read records without measuring
// them again.
const char* oricheck(const uint8_t* image, int32_t size) {
  if (image == nullptr || size < static_cast<int32_t>(sizeof(OriHeader))) return "shorter than the header";
  Image im{image, size, {}};
  std::memcpy(&im.h, image, sizeof(OriHeader));
  const OriHeader& h = im.h;
  // The points from basepoints up to totalpoints are extra ones, such as morph deltas, so the
  // total can equal the base count but not be below it.
  if (h.basepoints < 0 || h.totalpoints < h.basepoints) return "point counts";
  if (!tableok(im, h.points, h.totalpoints, 12)) return "points outside the file";
  if (!tableok(im, h.faces, h.facecount, sizeof(OriFace))) return "faces outside the file";
  if (!tableok(im, h.materials, h.materialcount, sizeof(OriFileMaterial))) return "materials outside the file";
  if (!tableok(im, h.morphs, h.morphcount, sizeof(OriMorph))) return "morphs outside the file";
  if (!tableok(im, h.parts, h.partcount, sizeof(OriPart))) return "parts outside the file";
  if (!tableok(im, h.namedpoints, h.namedpointcount, sizeof(OriNamed))) return "named points outside the file";
  if (!tableok(im, h.namedvalues, h.namedvaluecount, sizeof(OriNamed))) return "named values outside the file";
  if (!tableok(im, h.bindings, h.bindingcount, ORI_BINDING_SIZE)) return "bone bindings outside the file";
  const int64_t pairs = int64_t{h.smoothcounts[0]} + h.smoothcounts[1] + h.smoothcounts[2] + h.smoothcounts[3];
  if (!tableok(im, h.smoothpairs, pairs, ORI_SMOOTH_SIZE)) return "smoothing pairs outside the file";
  if (h.texturename != 0) {
    if (h.texturename >= static_cast<uint32_t>(size)) return "texture name outside the file";
    // The search stops at the end of the file. A terminator must be found, because oritexturename
    // hands the name out as a plain C string.
    if (std::memchr(image + h.texturename, 0, static_cast<size_t>(size) - h.texturename) == nullptr) {
      return "texture name not terminated";
    }
  }
  if (const char* why = checkfaces(im); *why) return why;
  if (const char* why = checkmaterials(im); *why) return why;
  if (const char* why = checklists(im); *why) return why;
  if (const char* why = checkskinning(im); *why) return why;
  return "";
}

// ---- loading -------------------------------------------------------------------

void orisetdir(const char* directory) {
  // A null pointer leaves the current prefix in place; an empty string is what removes it.
  if (directory == nullptr) return;
  if (std::strlen(directory) > kMaxDirectory) return;
  oridirectory = directory;
}

namespace {

// The directory prefix, the name with the extension of its own file part
// removed, and ".ori".
std::string oripath(const char* name) {
  std::string n = name;
  // Only what follows the last slash, backslash or colon is searched for a dot, so dots in
  // directory names stay: "cars.v2/body.old" becomes "cars.v2/body.ori" behind the prefix.
  const size_t slash = n.find_last_of("/\\:");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // The first dot counts, not the last: "a.b.c" ends up as "a.ori".
  const size_t dot = n.find('.', start);
  if (dot != std::string::npos) n.resize(dot);
  return oridirectory + n + ".ori";
}

// A block this module converted carries this mark in bytes the file leaves
// unread (the writer stores zeros there). A cached block comes back from the
// memory manager as a copy at a new address, so the mark, not the address,
// tells that its points are floats already. A file that carries the mark
// itself only gets its point bits read as floats: its structure is checked
// all the same.
constexpr uint8_t kFixedMark[8] = {'o', 'r', 'i', 'f', 'i', 'x', 'e', 'd'};
bool isfixedup(const OriHeader* object) {
  return std::memcmp(object->unused116, kFixedMark, sizeof kFixedMark) == 0;
}

}  // namespace

// Loads, checks and converts an object, and returns a block the caller gives back with oripurge. A
// refused file is freed and reported before null is returned; a file that cannot be loaded returns
// null without a report from here.
OriHeader* oriload(const char* name, uint32_t region) {
  if (name == nullptr) return nullptr;
  const std::string path = oripath(name);
  auto* block = static_cast<uint8_t*>(loadfilepack0(path.c_str(), region));
  if (block == nullptr) return nullptr;
  auto* object = reinterpret_cast<OriHeader*>(block);
  // The structure is checked every time: the fix-up changes no count,
  // offset or index, so a block handed back from the cache passes as it did.
  if (const char* why = oricheck(block, blocksize(block)); *why != 0) {
    freeblock(block);
    reportloadproblem(path.c_str(), (std::string("refused: ") + why).c_str());
    return nullptr;
  }
  // Converting twice would destroy the points: 1 becomes 1.0f, whose bits read as an integer are
  // 1065353216. Returning here also leaves the instance count as the block holds it.
  if (isfixedup(object)) return object;
  orifixup(object);
  // A point table that overlaps another table rewrites it in the
  // conversion: the image must still pass as it did.
  if (const char* why = oricheck(block, blocksize(block)); *why != 0) {
    freeblock(block);
    reportloadproblem(path.c_str(), (std::string("refused: ") + why).c_str());
    return nullptr;
  }
  // The mark is set last, after the second check, so a block carries it only once its points are
  // converted and its structure has passed again.
  std::memcpy(object->unused116, kFixedMark, sizeof kFixedMark);
  return object;
}

// Turns the integer points into floats in place. Both are 4 bytes wide, so no offset or size
// changes. It does not test the mark itself, so a caller must not run it twice on one block.
void orifixup(OriHeader* object) {
  object->cleared124 = 0;
  object->instances = 0;
  // The count is read once: a point table may overlap the header's own
  // fields, which the conversion then rewrites.
  const int64_t values = int64_t{object->totalpoints} * 3;
  uint8_t* p = bytesof(object) + object->points;
  for (int64_t i = 0; i < values; ++i, p += 4) {
    const auto f = static_cast<float>(rd32(p));
    // Integers beyond 16777216 in size may be rounded, since a float holds 24 significant bits.
    std::memcpy(p, &f, 4);
  }
}

// Null when the object names no texture file. The name goes to the loader as stored, without the
// directory prefix of orisetdir.
uint8_t* oriloadtextures(const OriHeader* object, uint32_t region) {
  if (object == nullptr || object->texturename == 0) return nullptr;
  return loadshapefile(oritexturename(object), region);
}

// The instance count is not consulted. Free the instances first: they may read their points
// straight from this block, and orifreeinstance writes to its header.
void oripurge(OriHeader* object) {
  if (object == nullptr) return;
  freeblock(object);
}

void resetobjects() {
  oridirectory.clear();
  resetoriprimhooks();
}

// ---- reading -------------------------------------------------------------------

float* origetpoint(OriHeader* object, int32_t i) {
  // The index counts points of three floats. The values are floats only after orifixup has run;
  // like the getters below, this one tests no range and relies on oricheck.
  return reinterpret_cast<float*>(bytesof(object) + object->points) + 3 * i;
}
OriFace* origetface(OriHeader* object, int32_t i) {
  return reinterpret_cast<OriFace*>(bytesof(object) + object->faces) + i;
}
const OriFileMaterial* origetmaterial(const OriHeader* object, int32_t i) {
  return reinterpret_cast<const OriFileMaterial*>(bytesof(object) + object->materials) + i;
}
const OriMorph* origetmorph(const OriHeader* object, int32_t i) {
  return reinterpret_cast<const OriMorph*>(bytesof(object) + object->morphs) + i;
}
const OriPart* origetpart(const OriHeader* object, int32_t i) {
  return reinterpret_cast<const OriPart*>(bytesof(object) + object->parts) + i;
}
const OriTexBinding* origettexbinding(const OriHeader* object, int32_t i) {
  return reinterpret_cast<const OriTexBinding*>(bytesof(object) + object->texbindings) + i;
}
OriBoneBinding* origetbinding(OriHeader* object, int32_t i) {
  return reinterpret_cast<OriBoneBinding*>(bytesof(object) + object->bindings) + i;
}
const OriSmoothPair* origetsmoothpair(const OriHeader* object, int32_t i) {
  return reinterpret_cast<const OriSmoothPair*>(bytesof(object) + object->smoothpairs) + i;
}
namespace {
// The number is an entry of the index table, not a byte offset. Face vertices, face texture lists,
// morph points and part lists all start from such a number.
const int32_t* indexentry(const OriHeader* object, int32_t e) {
  return reinterpret_cast<const int32_t*>(bytesof(object) + object->indextable) + e;
}
}  // namespace
const int32_t* orifacevertices(const OriHeader* object, const OriFace* face) {
  return indexentry(object, face->vertexlist);
}
const int32_t* orifaceuvs(const OriHeader* object, const OriFace* face) { return indexentry(object, face->uvlist); }
const int32_t* origetuv(const OriHeader* object, int32_t i) {
  // A coordinate is a pair of integers, hence two steps for one index.
  return reinterpret_cast<const int32_t*>(bytesof(object) + object->uvs) + 2 * i;
}
const char* oritexturename(const OriHeader* object) {
  // An object without a texture gives an empty string, so the result can be used without a null
  // test.
  if (object->texturename == 0) return "";
  return reinterpret_cast<const char*>(bytesof(object) + object->texturename);
}

// ---- primitive-list stand-ins -------------------------------------------------------

namespace {
// A null list is enough to switch list work off: orinewinstance stores it, and the material and
// release functions skip their hooks when the list pointer is null.
void* nolist(OriInstance*) { return nullptr; }
void freenolist(void*) {}
void nopatch(OriInstance*, int32_t) {}
void nofacetexture(OriInstance*, int32_t, uint8_t*) {}
void nofaceuv(OriInstance*, int32_t, int32_t, float, float) {}
void noprojection(OriInstance*) {}
void nodrawrun(OriInstance*, int32_t, int32_t) {}
void nobegin(OriInstance*, int32_t, int32_t) {}
void noadd(OriInstance*, int32_t) {}
void noflush() {}
void nomirror(int32_t) {}
void nosetup(OriInstance*) {}
int32_t noface(int32_t) { return 0; }
// The entries are matched by position, so their order must follow the fields of OriPrimHooks;
// moving a field there means moving its entry here.
constexpr OriPrimHooks kStandinHooks{nolist,    freenolist, nolist,    freenolist, nopatch,  nopatch,
                                     nofacetexture, nofaceuv, nofaceuv, noprojection, nodrawrun, nobegin,
                                     noadd,     noflush,    nodrawrun, nomirror,   nosetup,  noface};
}  // namespace

namespace {
// The hardware and the software list modules fill their entries.
OriPrimHooks defaultprimhooks() {
  OriPrimHooks hooks = kStandinHooks;
  hwfillprimhooks(hooks);
  swfillprimhooks(hooks);
  return hooks;
}
}  // namespace

// Filled during static initialisation, so the two fill functions may run before globals of other
// source files are constructed and must not depend on them.
OriPrimHooks oriprimhooks = defaultprimhooks();
void resetoriprimhooks() { oriprimhooks = defaultprimhooks(); }

// ---- instances -----------------------------------------------------------------------

namespace {

// Where each array of an instance block lies, from the block's start.
struct InstanceLayout {
  int32_t copycount = 0;  // points copied into an own or separate source array
  // An offset of -1 means the array is not in the block; orinewinstance then uses a shared array
  // or a null pointer.
  int64_t source = -1, world = -1, second = -1, view = -1, fixedscreen = -1, screen = -1, facelist = -1,
          materials = -1, end = 0;
};

// Works out sizes and offsets without allocating. The size query and the creation both use it, so
// they cannot disagree about a block.
InstanceLayout layoutof(const OriHeader* object, uint32_t options) {
  InstanceLayout l;
  const int64_t n = object->basepoints;
  // The delta points are copied only when source and world are both the instance's own. With 10
  // base points and 14 in all, that makes a source array of 168 bytes and a world array of 120;
  // with its own source alone, the source takes 120.
  l.copycount = (options & ORI_OWNSOURCE) && (options & ORI_OWNWORLD) ? object->totalpoints : object->basepoints;
  int64_t at = sizeof(OriInstance);
  // Hands out the current offset and moves on by the given bytes, so the arrays lie in the order
  // of the calls below.
  auto take = [&at](int64_t bytes) {
    const int64_t here = at;
    at += bytes;
    return here;
  };
  if (options & ORI_OWNSOURCE) l.source = take(12 * int64_t{l.copycount});
  if (options & ORI_OWNWORLD) l.world = take(12 * n);
  if (options & ORI_OWNSECOND) l.second = take(12 * n);
  // View and screen points can each be dropped by a flag of their own or together by
  // ORI_NOVIEWSCREEN. View points take three 4-byte values, screen points two.
  if (!(options & (ORI_NOVIEW | ORI_NOVIEWSCREEN))) l.view = take(12 * n);
  if (options & ORI_FIXEDSCREEN) l.fixedscreen = take(8 * n);
  if (!(options & (ORI_NOSCREEN | ORI_NOVIEWSCREEN))) l.screen = take(8 * n);
  if (!(options & ORI_NOFACELIST)) l.facelist = take(4 * int64_t{object->facecount});
  // Rounding up adds alignment less one, then divides and multiplies: with an alignment of 8,
  // offset 300 becomes 304 and 304 stays.
  if (!(options & ORI_NOMATERIALS)) {
    // The material entries hold pointers: their table starts aligned.
    at = (at + alignof(OriMaterial) - 1) / alignof(OriMaterial) * alignof(OriMaterial);
    l.materials = take(static_cast<int64_t>(sizeof(OriMaterial)) * object->materialcount);
  }
  l.end = at;
  return l;
}

// Translates creation options into the flags kept in the instance. Options missing from the table,
// such as those that drop an array, are not recorded.
uint32_t optionword(const OriHeader* object, uint32_t options) {
  static constexpr uint32_t kMap[][2] = {
      {ORI_OWNWORLD, OPT_OWNWORLD},   {ORI_OWNSECOND, OPT_OWNSECOND}, {ORI_FIXEDSCREEN, OPT_FIXEDSCREEN},
      {ORI_SOFTLIST, OPT_SOFTLIST},   {ORI_RECORD10, OPT_RECORD10},   {ORI_RECORD20, OPT_RECORD20},
      {ORI_HARDLIST, OPT_HARDLIST},   {ORI_OWNSOURCE, OPT_OWNSOURCE},
  };
  uint32_t word = 0;
  for (const auto& m : kMap) {
    if (options & m[0]) word |= m[1];
  }
  if (object->kind == 'F') word |= OPT_KINDF;
  return word;
}

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

int32_t oriinstancesize(const OriHeader* object, uint32_t options) {
  // The sum is kept in 64 bits, so a block too large for the memory manager's 32-bit size shows up
  // as -1 and not as a wrapped number.
  const int64_t end = layoutof(object, options).end;
  return end > INT32_MAX ? -1 : static_cast<int32_t>(end);
}

// Creates an instance that borrows the object and is released with orifreeinstance. Returns null
// for a null object, an oversized layout or a failed allocation, with nothing left allocated and
// the object unchanged.
OriInstance* orinewinstance(OriHeader* object, uint32_t region, uint32_t options) {
  if (object == nullptr) return nullptr;
  const InstanceLayout l = layoutof(object, options);
  if (l.end > INT32_MAX) return nullptr;
  float* separate = nullptr;
  if (options & ORI_SEPARATESOURCE) {
    // At least one byte is asked for, so an object without points does not request an empty block.
    separate = static_cast<float*>(allocblock("3dpoints", std::max(1, 12 * l.copycount), region));
    if (separate == nullptr) return nullptr;
    std::memcpy(separate, origetpoint(object, 0), 12 * static_cast<size_t>(l.copycount));
  }
  auto* block = static_cast<uint8_t*>(allocblock("ORI_INST", static_cast<int32_t>(l.end), region));
  if (block == nullptr) {
    if (separate) freeblock(separate);
    return nullptr;
  }
  // Clearing the whole block gives the arrays behind the record a defined content; the constructor
  // on the next line covers the record alone.
  std::memset(block, 0, static_cast<size_t>(l.end));
  auto* inst = new (block) OriInstance{};
  // Raised only once both allocations have succeeded, so the failure returns above need not undo
  // it.
  object->instances++;
  inst->object = object;
  inst->pointcount = object->basepoints;
  inst->separatesource = separate;
  auto at = [block](int64_t offset) { return offset < 0 ? nullptr : block + offset; };
  if (l.source >= 0) {
    inst->sourcepoints = reinterpret_cast<float*>(at(l.source));
    std::memcpy(inst->sourcepoints, origetpoint(object, 0), 12 * static_cast<size_t>(l.copycount));
  } else if (separate) {
    inst->sourcepoints = separate;
  } else {
    // With no copy the instance reads the object's own points, so writing to its source points
    // changes them for the object as well.
    inst->sourcepoints = origetpoint(object, 0);
  }
  // Arrays that were not asked for fall back on the one before: world on source, second on world.
  // Code writing to one of them may therefore be writing to another.
  inst->worldpoints = l.world >= 0 ? reinterpret_cast<float*>(at(l.world)) : inst->sourcepoints;
  inst->secondpoints = l.second >= 0 ? reinterpret_cast<float*>(at(l.second)) : inst->worldpoints;
  inst->viewpoints = reinterpret_cast<float*>(at(l.view));
  inst->fixedscreenpoints = reinterpret_cast<int32_t*>(at(l.fixedscreen));
  inst->screenpoints = reinterpret_cast<int32_t*>(at(l.screen));
  inst->facelist = reinterpret_cast<int32_t*>(at(l.facelist));
  if (l.materials >= 0) {
    inst->materials = reinterpret_cast<OriMaterial*>(at(l.materials));
    for (int32_t i = 0; i < object->materialcount; ++i) new (inst->materials + i) OriMaterial{};
    // One past the last material, the end mark for walking the table.
    inst->materialsend = inst->materials + object->materialcount;
  }
  std::memcpy(inst->matrix, kIdentity, sizeof kIdentity);
  // Without a list the length is the full face count, chained faces included, and facelist stays
  // null.
  if (options & ORI_NOFACELIST) {
    inst->facelistlength = object->facecount;
  } else {
    orisetfacelist(inst, -1);
  }
  // The own world array holds zeros until now; this starts it at the source position.
  if (options & ORI_OWNWORLD) {
    std::memcpy(inst->worldpoints, inst->sourcepoints, 12 * static_cast<size_t>(inst->pointcount));
  }
  // Must be set before the colours at the end: hasmaterial compares with it, and a count of 0
  // would refuse every material.
  inst->materialcount = object->materialcount;
  if (options & ORI_SOFTLIST) inst->softlist = oriprimhooks.buildprimlist(inst);
  if (options & ORI_HARDLIST) inst->hardlist = oriprimhooks.buildhwlist(inst);
  inst->options = optionword(object, options);
  // Runs after the lists are built, because a new colour is also written into whichever lists
  // exist.
  oriresetmaterialcolours(inst);
  return inst;
}

// Releases the lists before the instance that holds them. The object must still be loaded, since
// its count is lowered first; the object itself is not freed.
void orifreeinstance(OriInstance* instance) {
  if (instance == nullptr) return;
  instance->object->instances--;
  if (instance->softlist) oriprimhooks.freeprimlist(instance->softlist);
  if ((instance->options & OPT_HARDLIST) && instance->hardlist) oriprimhooks.freehwlist(instance->hardlist);
  // The separate source block is made for this instance alone, so it goes
  // with it.
  if (instance->separatesource) freeblock(instance->separatesource);
  // The record was constructed inside a memory-manager block, so its destructor is called by hand
  // and the block goes back to the manager, not to delete.
  instance->~OriInstance();
  freeblock(instance);
}

void orisetinstancematrix(OriInstance* instance, const float* matrix) {
  std::memcpy(instance->matrix, matrix, sizeof instance->matrix);
  // The flag tells a matrix that was set from the identity given at creation. Setting a position
  // raises no flag.
  instance->options |= OPT_MATRIX;
}

void orisetinstancepos(OriInstance* instance, const float* position) {
  std::memcpy(instance->position, position, sizeof instance->position);
}

void oricopypoints(OriInstance* instance) {
  // Without an own world array both pointers are the same, and there is nothing to copy.
  if ((instance->options & OPT_OWNWORLD) == 0) return;
  std::memcpy(instance->worldpoints, instance->sourcepoints, 12 * static_cast<size_t>(instance->pointcount));
}

// The scale starts from the object's points and not from the current ones, so on an instance with
// copied points a factor of 2 followed by 3 gives 3, not 6.
void oriscalepoints(OriInstance* instance, float factor) {
  // Every point of the object, deltas included, but never past the source
  // array: an own copy of only the base points holds no deltas.
  OriHeader* object = instance->object;
  int32_t count = object->totalpoints;
  if ((instance->options & OPT_OWNSOURCE) && (instance->options & OPT_OWNWORLD) == 0) count = object->basepoints;
  // A separate block tells its own capacity: 120 bytes are 10 points.
  if (instance->separatesource) count = blocksize(instance->separatesource) / 12;
  const float* from = origetpoint(object, 0);
  for (int32_t i = 0; i < 3 * count; ++i) instance->sourcepoints[i] = from[i] * factor;
  // Brings an own world array up to date, which also drops any morph added to it before.
  oricopypoints(instance);
}

// Selects the faces in the instance's list: those of one part, or for a part number out of range,
// such as -1, all that are not chained. Does nothing for an instance made without a list.
void orisetfacelist(OriInstance* instance, int32_t part) {
  const OriHeader* object = instance->object;
  if (instance->facelist == nullptr) return;
  int32_t n = 0;
  if (part < 0 || part >= object->partcount) {
    for (int32_t i = 0; i < object->facecount; ++i) {
      // With five faces of which face 2 is chained, the list becomes 0, 1, 3, 4. A part's list is
      // not filtered this way and keeps the chained faces it names.
      if ((origetface(instance->object, i)->flags & FACE_CHAINED) == 0) instance->facelist[n++] = i;
    }
  } else {
    const OriPart* p = origetpart(object, part);
    // The list has room for every face once; a part's index naming no face
    // is left out.
    for (int32_t k = 0; k < p->count && n < object->facecount; ++k) {
      // A range with first 10 and count 3 gives 10, 11, 12; otherwise first is the index-table
      // entry where the part's numbers start.
      const int32_t face = (p->flags & PART_RANGE) ? p->first + k : indexentry(object, p->first)[k];
      if (face >= 0 && face < object->facecount) instance->facelist[n++] = face;
    }
  }
  // May be less than the part's count, as skipped numbers leave no gap.
  instance->facelistlength = n;
}

// ---- materials -------------------------------------------------------------------

uint32_t orirgbtopixel(uint32_t colour) {
  // While an inverse table exists the pixel is a table look-up by red, green and blue; 0x40FF8000
  // looks up 255, 128, 0, and the top byte plays no part.
  if (inversetable != nullptr) {
    return inversetable[inversecell((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)];
  }
  return rgbtopixel(colour);
}

namespace {
// The shared guard of the material setters, which silently ignore a bad number or an instance made
// without materials.
bool hasmaterial(const OriInstance* instance, int32_t material) {
  return instance->materials != nullptr && material >= 0 && material < instance->materialcount;
}
void patchboth(OriInstance* instance, int32_t material) {
  if (instance->softlist) oriprimhooks.patchsoftmaterial(instance, material);
  if (instance->hardlist) oriprimhooks.patchhwmaterial(instance, material);
}
}  // namespace

void orisetmaterialcolour(OriInstance* instance, int32_t material, uint32_t colour) {
  if (!hasmaterial(instance, material)) return;
  // A colour with an empty top byte gets 0x40 there: 0x00FF0000 is stored as 0x40FF0000, while
  // 0x80FF0000 stays. A top byte of zero therefore cannot be set through this function.
  if (colour < 0x1000000) colour |= 0x40000000;
  instance->materials[material].colour = colour;
  instance->materials[material].pixel = orirgbtopixel(colour);
  patchboth(instance, material);
}

void oriresetmaterialcolours(OriInstance* instance) {
  if (instance->materials == nullptr) return;
  for (int32_t i = 0; i < instance->materialcount; ++i) {
    const OriFileMaterial* m = origetmaterial(instance->object, i);
    // Textured materials are passed over and keep their present colour and shape.
    if ((m->texture & MAT_TEXTURED) == 0) orisetmaterialcolour(instance, i, m->colour);
  }
}

// Gives the material a fixed palette index and loads that palette entry with the material's stored
// colour, so the colour has to be set beforehand. A later colour change computes the pixel anew
// and replaces the index.
void orisetmaterialindex(OriInstance* instance, int32_t material, int32_t index) {
  if (!hasmaterial(instance, material) || index < 0 || index > 255) return;
  instance->materials[material].pixel = static_cast<uint32_t>(index);
  // The hardware list is not told: only the pixel changed, and the colour word stays as it was.
  if (instance->softlist) oriprimhooks.patchsoftmaterial(instance, material);
  const uint32_t c = instance->materials[material].colour;
  const uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  setpalette(index, 1, rgb);
}

void orisetmaterialshape(OriInstance* instance, int32_t material, uint8_t* shape) {
  if (!hasmaterial(instance, material)) return;
  // The pointer is stored, not the shape's data, so the shape file must stay loaded while the
  // material uses it.
  instance->materials[material].shape = shape;
  patchboth(instance, material);
}

void orisetmaterialcallback(OriInstance* instance, int32_t material, OriDrawCallback callback) {
  if (!hasmaterial(instance, material)) return;
  instance->materials[material].callback = callback;
}

void orisetfaceuv(OriInstance* instance, int32_t material, int32_t point, float u, float v) {
  // The material number goes to the hooks untested, unlike in the setters above.
  if (instance->softlist) oriprimhooks.setsoftfaceuv(instance, material, point, u, v);
  if (instance->hardlist) oriprimhooks.sethwfaceuv(instance, material, point, u, v);
}

// Looks up each textured material's shape by a four-character tag. A shape that is not found
// leaves the material or face as it was, and the result is 0 either way.
int32_t orisetdefaultmaterialtextures(OriInstance* instance, uint8_t* shapefile) {
  if (instance->materials == nullptr || shapefile == nullptr) return 0;
  const OriHeader* object = instance->object;
  for (int32_t i = 0; i < instance->materialcount; ++i) {
    const OriFileMaterial* m = origetmaterial(object, i);
    if ((m->texture & MAT_TEXTURED) == 0) continue;
    // The fifth byte stays zero and ends the tag, because the copies below write four bytes.
    char tag[5] = {};
    if (m->texture & MAT_BINDINGS) {
      // Bindings give single faces a texture of their own, and this path does so in the software
      // list alone; without one the material is skipped.
      if (instance->softlist == nullptr) continue;
      const int32_t first = materialfirstbinding(m->texture);
      for (int32_t b = first; b < first + materialbindingcount(m->texture); ++b) {
        const OriTexBinding* tb = origettexbinding(object, b);
        std::memcpy(tag, tb->tag, 4);
        if (uint8_t* shape = findshape(shapefile, tag)) oriprimhooks.setsoftfacetexture(instance, tb->face, shape);
      }
      continue;
    }
    // A material without a tag uses the first four characters of its name, so "wheel" looks for
    // "whee".
    std::memcpy(tag, m->tag[0] != 0 ? m->tag : m->name, 4);
    if (uint8_t* shape = findshape(shapefile, tag)) orisetmaterialshape(instance, i, shape);
  }
  return 0;
}

// ---- look-ups -----------------------------------------------------------------------

namespace {

// Compares without regard to case over at most 8 characters, as a stored name of full length has
// no terminator. A longer search name matches on its first 8: "frontwheel" finds "frontwhe".
bool samename(const char* stored, const char* name) {
  for (int32_t i = 0; i < 8; ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be.
    const auto a = static_cast<unsigned char>(stored[i]);
    const auto b = static_cast<unsigned char>(name[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
    // Both names end here. If only one had ended, the comparison above would have returned
    // already, so neither is read past its terminator.
    if (a == 0) return true;
  }
  return true;
}

template <typename T>
int32_t findnamed(const OriHeader* object, uint32_t offset, int32_t count, const char* name) {
  if (object == nullptr || name == nullptr) return -1;
  const auto* records = reinterpret_cast<const T*>(bytesof(object) + offset);
  // The first match wins when names repeat, and -1 means none.
  for (int32_t i = 0; i < count; ++i) {
    if (samename(records[i].name, name)) return i;
  }
  return -1;
}

}  // namespace

int32_t orifindmaterial(const OriHeader* object, const char* name) {
  return findnamed<OriFileMaterial>(object, object->materials, object->materialcount, name);
}
int32_t orilocatematerial(const OriInstance* instance, const char* name) {
  return orifindmaterial(instance->object, name);
}
int32_t orifindpart(const OriHeader* object, const char* name) {
  return findnamed<OriPart>(object, object->parts, object->partcount, name);
}
int32_t orilocatepart(const OriInstance* instance, const char* name) { return orifindpart(instance->object, name); }
int32_t orifindnamedpoint(const OriHeader* object, const char* name) {
  const int32_t i = findnamed<OriNamed>(object, object->namedpoints, object->namedpointcount, name);
  // Gives the value stored under the name, here a point index, and not the record's position in
  // the table.
  return i < 0 ? -1 : reinterpret_cast<const OriNamed*>(bytesof(object) + object->namedpoints)[i].value;
}
int32_t orilocatenamedpoint(const OriInstance* instance, const char* name) {
  return orifindnamedpoint(instance->object, name);
}
int32_t orifindnamedvalue(const OriInstance* instance, const char* name) {
  const OriHeader* object = instance->object;
  const int32_t i = findnamed<OriNamed>(object, object->namedvalues, object->namedvaluecount, name);
  // A stored value of -1 looks the same as a missing name, as oricheck sets no limits on named
  // values.
  return i < 0 ? -1 : reinterpret_cast<const OriNamed*>(bytesof(object) + object->namedvalues)[i].value;
}
int32_t orilocatemorph(const OriInstance* instance, const char* name) {
  return findnamed<OriMorph>(instance->object, instance->object->morphs, instance->object->morphcount, name);
}

int32_t origetpartpoints(const OriHeader* object, int32_t part, int32_t* count, const int32_t** list) {
  // For a bad part number the outputs are left untouched, so the caller has to test the result
  // before using them.
  if (part < 0 || part >= object->partcount) return 0;
  const OriPart* p = origetpart(object, part);
  *count = p->count;
  *list = (p->flags & PART_RANGE) ? nullptr : indexentry(object, p->first);
  return p->count;
}
int32_t origetpartpointsinst(const OriInstance* instance, int32_t part, int32_t* count, const int32_t** list) {
  return origetpartpoints(instance->object, part, count, list);
}
// The first number is a face or point number only when the part has PART_RANGE; for other parts it
// is a position in the index table, and origetpartpoints gives the list itself.
int32_t origetpartrange(const OriHeader* object, int32_t part, int32_t* count, int32_t* first) {
  if (part < 0 || part >= object->partcount) return 0;
  const OriPart* p = origetpart(object, part);
  *count = p->count;
  *first = p->first;
  return p->count;
}

// ---- morphs ----------------------------------------------------------------------------

void oriaddmorph(OriInstance* instance, int32_t morph, float weight) {
  OriHeader* object = instance->object;
  if (weight == 0.0f || morph < 0 || morph >= object->morphcount) return;
  const OriMorph* m = origetmorph(object, morph);
  const int32_t* points = indexentry(object, m->list);
  for (int32_t k = 0; k < m->count; ++k) {
    // Delta k belongs to the k-th listed point, whatever that point's own number is.
    const float* d = origetpoint(object, m->firstdelta + k);
    float* w = instance->worldpoints + 3 * points[k];
    for (int32_t c = 0; c < 3; ++c) w[c] += weight == 1.0f ? d[c] : d[c] * weight;
  }
}

// Places the listed points at source plus weighted delta, replacing what was there: source 10 and
// delta 4 at 0.5 give 12 however often it is called. That needs an own world array; otherwise
// source and world are the same points and the calls add up. Where two morphs share a point, the
// later call wins, so further ones go through oriaddmorph.
void orisetmorph(OriInstance* instance, int32_t morph, float weight) {
  OriHeader* object = instance->object;
  if (morph < 0 || morph >= object->morphcount) return;
  const OriMorph* m = origetmorph(object, morph);
  const int32_t* points = indexentry(object, m->list);
  for (int32_t k = 0; k < m->count; ++k) {
    const float* d = origetpoint(object, m->firstdelta + k);
    const float* s = instance->sourcepoints + 3 * points[k];
    float* w = instance->worldpoints + 3 * points[k];
    for (int32_t c = 0; c < 3; ++c) {
      // A weight of zero is real work here, unlike in oriaddmorph: it puts the listed points back
      // to their source position.
      if (weight == 0.0f) {
        w[c] = s[c];
      } else {
        w[c] = s[c] + (weight == 1.0f ? d[c] : d[c] * weight);
      }
    }
  }
}
