/*
 * Loads skeletons, poses them and carries the points of a bound object along with their bones.
 * skelfromblock accepts a file image only if skelcheck finds no fault, then turns the child points
 * into offsets from their pivots. skelfrominstance does the like for an object's points, once,
 * while the skeleton still holds its rest pose. For each pose skelupdate then fills the bone
 * matrices and posed points, and skelapply uses both, so it has to run after. The accessors read
 * the tables inside the image and check no index, relying on skelcheck and on the caller.
 */
#include "graphics/skeleton.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/monomem.h"
#include "cmn/wholefile.h"

namespace {

// Far more than any body needs; keeps every table size well inside 32 bits.
constexpr int32_t kSkelMaxPoints = 4096;
// With both limits the matrix block made in skelfromblock is at most 4096 x 36 + 4096 x 12 =
// 196608 bytes.
constexpr int32_t kSkelMaxBones = 4096;
// Point references in the file are byte offsets: divided by 12 they give a point index, divided by
// 4 a float index.
constexpr int32_t kPointBytes = 12;
constexpr int32_t kMatrixFloats = 9;

SkelFileHeader header(const uint8_t* image) {
  SkelFileHeader h;
  std::memcpy(&h, image, sizeof h);
  return h;
}

SkelBone boneat(const uint8_t* image, const SkelFileHeader& h, int32_t i) {
  SkelBone b;
  std::memcpy(&b, image + h.bonetable + static_cast<size_t>(i) * sizeof(SkelBone), sizeof b);
  return b;
}

// Written as a subtraction so that offset plus length can never wrap.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// A byte offset naming a point of an array of points.
bool pointoffset(int32_t offset, int32_t points) {
  // With 12-byte points, 24 names point 2; 25 and -1 are refused.
  return offset >= 0 && offset % kPointBytes == 0 && offset / kPointBytes < points;
}

// Stored names fill a fixed field and may lack a terminator. Two names match when they end
// together or agree over the whole field, so the extra characters of a longer name are ignored.
bool namesmatch(const char* stored, const char* name, bool ignorecase) {
  for (int k = 0; k < kSkelNameLength; ++k) {
    // tolower needs an unsigned character value; a negative char would be undefined.
    const unsigned char a = static_cast<unsigned char>(stored[k]);
    const unsigned char b = static_cast<unsigned char>(name[k]);
    if (ignorecase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    if (b == 0) return true;
  }
  return true;
}

float* floatsat(uint8_t* image, uint32_t offset) { return reinterpret_cast<float*>(image + offset); }

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// Returns an empty string for a sound image and otherwise the reason, never null, so callers test
// the first character. Each table is proved to lie inside the image before anything is read from
// it.
const char* skelcheck(const uint8_t* image, int32_t size) {
  if (!image || size < static_cast<int32_t>(sizeof(SkelFileHeader))) return "shorter than the header";
  const SkelFileHeader h = header(image);
  const uint64_t n = static_cast<uint64_t>(size);
  if (h.points < 1 || h.points > kSkelMaxPoints) return "point count out of range";
  if (h.bones < 0 || h.bones > kSkelMaxBones) return "bone count out of range";
  if (h.rootpoints < 0 || h.rootpoints > h.points) return "root point count out of range";
  if (!inside(h.pointnames, 8ull * h.points, n)) return "point names outside the file";
  if (!inside(h.restpoints, 12ull * h.points, n)) return "rest points outside the file";
  // These tables are later read in place through float and SkelBone pointers. The name tables hold
  // only bytes and need no alignment.
  if (h.bonetable % 4 != 0 || h.restpoints % 4 != 0 || h.mirror % 4 != 0 || h.restmatrices % 4 != 0) {
    return "a table is not aligned";
  }
  if (h.bones > 0) {
    if (!inside(h.bonenames, 8ull * h.bones, n)) return "bone names outside the file";
    if (!inside(h.bonetable, 48ull * h.bones, n)) return "bones outside the file";
    if (!inside(h.restmatrices, 36ull * h.bones, n)) return "bone matrices outside the file";
  }
  // Posing places the root points, then each rotation bone's children in
  // bone order: a bone's pivot must already be placed when its turn comes.
  std::vector<uint8_t> placed(static_cast<size_t>(h.points), 0);
  // Root points occupy the first places of the point array and are placed before any bone.
  for (int32_t p = 0; p < h.rootpoints; ++p) placed[static_cast<size_t>(p)] = 1;
  int32_t rotationbones = 0;
  for (int32_t i = 0; i < h.bones; ++i) {
    const SkelBone b = boneat(image, h, i);
    if (b.kind > 5) return "unknown bone kind";
    if (!pointoffset(b.pivot, h.points)) return "bone pivot out of range";
    if (!placed[static_cast<size_t>(b.pivot / kPointBytes)]) return "bone pivot placed by no earlier bone";
    if (b.kind <= kSkelBoneRotation) {
      // firstchild is looked at only when there are children, so a bone without any may hold any
      // value there.
      if (b.children > 0 && (!pointoffset(b.firstchild, h.points) ||
                             b.firstchild / kPointBytes + b.children > h.points)) {
        return "bone children out of range";
      }
      // Only rotation bones place their children during posing, so only they can make a point
      // usable as a later pivot.
      if (b.kind == kSkelBoneRotation) {
        ++rotationbones;
        for (int32_t c = 0; c < b.children; ++c) placed[static_cast<size_t>(b.firstchild / kPointBytes + c)] = 1;
      }
    } else {
      // directionmatrix indexes the posed points with these offsets without a further test.
      for (int32_t r : b.refs) {
        if (!pointoffset(r, h.points)) return "bone reference out of range";
      }
    }
  }
  // Three values for each root point and each rotation bone: 2 root points and 5 rotation bones
  // need 21 values, or 7 triples.
  if (h.posevalues != 3 * (h.rootpoints + rotationbones)) return "pose values do not match the points and bones";
  const int32_t triples = h.posevalues / 3;
  if (!inside(h.mirror, 4ull * triples, n)) return "mirror table outside the file";
  for (int32_t t = 0; t < triples; ++t) {
    int32_t partner;
    std::memcpy(&partner, image + h.mirror + 4ull * t, 4);
    if (partner < 0 || partner >= triples) return "mirror partner out of range";
  }
  // The fix-up rewrites the rest points in place: they may share their bytes
  // with no other table and not with the header.
  const uint64_t rest0 = h.restpoints, rest1 = rest0 + 12ull * h.points;
  // Ranges are half-open, so a table may start exactly where the rest points end, and an empty one
  // overlaps nothing.
  auto apart = [&](uint64_t from, uint64_t bytes) { return bytes == 0 || from + bytes <= rest0 || rest1 <= from; };
  if (!apart(0, sizeof(SkelFileHeader)) || !apart(h.pointnames, 8ull * h.points) ||
      !apart(h.mirror, 4ull * triples)) {
    return "rest points overlap another table";
  }
  if (h.bones > 0 && (!apart(h.bonenames, 8ull * h.bones) || !apart(h.bonetable, 48ull * h.bones) ||
                      !apart(h.restmatrices, 36ull * h.bones))) {
    return "rest points overlap another table";
  }
  return "";
}

Skeleton* loadskeleton(const char* name, uint32_t region) {
  if (!name || !*name) return nullptr;
  // The extension is cut in the file's own name only: a directory may hold
  // a '.' ("home.local/player").
  std::string path = name;
  const size_t slash = path.find_last_of("/\\:");
  // Everything from the first dot of the file name goes: "home.local/player.v2.dat" becomes
  // "home.local/player.4db".
  if (const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1); dot != std::string::npos) {
    path.erase(dot);
  }
  path += ".4db";
  MemBlock* block = loadfilepackblock0(path.c_str(), region);
  if (!block) return nullptr;
  return skelfromblock(block, region);
}

// Takes over the block: on failure it is freed here, on success the skeleton keeps its address and
// freeskeleton releases it.
Skeleton* skelfromblock(MemBlock* block, uint32_t region) {
  if (!block) return nullptr;
  auto* image = static_cast<uint8_t*>(blockaddress(block));
  const int32_t size = blocknodesize(block);
  // The reason text is dropped; the caller sees only a null result.
  if (*skelcheck(image, size) != 0) {
    freeblocknode(block);
    return nullptr;
  }
  const SkelFileHeader h = header(image);
  void* record = allocblock("SKELETON", static_cast<int32_t>(sizeof(Skeleton)), region);
  if (!record) {
    freeblocknode(block);
    return nullptr;
  }
  // Built in place in memory from allocblock, which is why freeskeleton calls the destructor by
  // hand before freeing the block.
  auto* s = new (record) Skeleton{};
  s->file = image;
  s->filesize = size;
  s->points = h.points;
  s->posevalues = h.posevalues;
  s->rootpoints = h.rootpoints;
  s->bones = h.bones;
  if (h.bones > 0) {
    // One block holds the matrices and then the points: 2 bones and 10 points take 72 + 120 = 192
    // bytes, with the points starting at float 18.
    const int32_t bytes = h.bones * kMatrixFloats * 4 + h.points * kPointBytes;
    auto* matrices = static_cast<float*>(allocblock("SKELMTRX", bytes, region));
    if (!matrices) {
      freeblock(record);
      freeblocknode(block);
      return nullptr;
    }
    s->matrixblock = matrices;
    s->bonematrices = matrices;
    s->currentpoints = matrices + h.bones * kMatrixFloats;
    // Bones that posing never sets (kind 0) keep the identity.
    for (int32_t i = 0; i < h.bones; ++i) std::memcpy(matrices + i * kMatrixFloats, kIdentity, sizeof kIdentity);
    // Must come before the loop below, which overwrites the rest points in the image while reading
    // their absolute positions from this copy.
    std::memcpy(s->currentpoints, image + h.restpoints, static_cast<size_t>(h.points) * kPointBytes);
    // Child points of rotation bones are kept as offsets from their pivot in
    // the rest array; the current points keep the absolute rest pose.
    float* rest = floatsat(image, h.restpoints);
    // Because both operands come from the untouched copy, a pivot that is itself another bone's
    // child still counts with its absolute position, whatever the order of the bones.
    for (int32_t i = 0; i < h.bones; ++i) {
      const SkelBone b = boneat(image, h, i);
      if (b.kind > kSkelBoneRotation) continue;
      const float* pivot = s->currentpoints + b.pivot / 4;
      for (int32_t c = 0; c < b.children; ++c) {
        const int32_t at = b.firstchild / 4 + 3 * c;
        for (int k = 0; k < 3; ++k) rest[at + k] = s->currentpoints[at + k] - pivot[k];
      }
    }
  }
  return s;
}

void freeskeleton(Skeleton* skeleton) {
  if (!skeleton) return;
  // The skeleton's own block: the matrix address may point elsewhere.
  if (skeleton->matrixblock) freeblock(skeleton->matrixblock);
  // Saved first, since the record that holds it is freed before the file.
  uint8_t* file = skeleton->file;
  skeleton->~Skeleton();
  freeblock(skeleton);
  if (file) freeblock(file);
}

// Searches the point names, not the bone names, and returns a point index; case matters here,
// unlike in skelbonebyname.
int32_t skelfindbone(const Skeleton* skeleton, const char* name) {
  if (!skeleton || !name) return -1;
  for (int32_t i = 0; i < skeleton->points; ++i) {
    if (namesmatch(skelpointname(skeleton, i), name, false)) return i;
  }
  return -1;
}

int32_t skelbonebyname(const Skeleton* skeleton, const char* name) {
  if (!skeleton || !name) return -1;
  for (int32_t i = 0; i < skeleton->bones; ++i) {
    if (namesmatch(skelbonename(skeleton, i), name, true)) return i;
  }
  return -1;
}

// The 8-byte field may have no terminator, so print it with a length limit.
const char* skelpointname(const Skeleton* skeleton, int32_t point) {
  return reinterpret_cast<const char*>(skeleton->file + header(skeleton->file).pointnames + 8 * point);
}

const char* skelbonename(const Skeleton* skeleton, int32_t bone) {
  return reinterpret_cast<const char*>(skeleton->file + header(skeleton->file).bonenames + 8 * bone);
}

const SkelBone* skelbone(const Skeleton* skeleton, int32_t bone) {
  return reinterpret_cast<const SkelBone*>(skeleton->file + header(skeleton->file).bonetable) + bone;
}

// After loading, a child point of a rotation bone is an offset from its pivot here; absolute rest
// positions are in currentpoints until a pose is written over them.
const float* skelrestpoint(const Skeleton* skeleton, int32_t point) {
  return reinterpret_cast<const float*>(skeleton->file + header(skeleton->file).restpoints) + 3 * point;
}

const float* skelrestmatrix(const Skeleton* skeleton, int32_t bone) {
  return reinterpret_cast<const float*>(skeleton->file + header(skeleton->file).restmatrices) + kMatrixFloats * bone;
}

int32_t skelposetriples(const Skeleton* skeleton) { return skeleton ? skeleton->posevalues / 3 : 0; }

// The triple must be below skelposetriples; the partner returned is within that range too, as
// skelcheck has tested it.
int32_t skelmirror(const Skeleton* skeleton, int32_t triple) {
  int32_t partner;
  std::memcpy(&partner, skeleton->file + header(skeleton->file).mirror + 4 * triple, 4);
  return partner;
}

// ---- posing and skinning ---------------------------------------------------------

namespace {

Vector pointat(const float* points, int32_t byteoffset) {
  const float* p = points + byteoffset / 4;
  return {p[0], p[1], p[2]};
}

// Takes a point index, unlike pointat, which takes a byte offset.
void storepoint(float* points, int32_t index, const Vector& v) {
  float* p = points + 3 * index;
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

Matrix matrixof(const float* m) {
  Matrix r;
  std::memcpy(r.m, m, sizeof r.m);
  return r;
}

// The matrix of a direction bone (kinds 2 to 5) from the posed points its
// references name.
Matrix directionmatrix(const SkelBone& b, const float* posed) {
  auto ref = [&](int32_t k) { return pointat(posed, b.refs[k]); };
  auto between = [&](int32_t from, int32_t to) {
    Vector d;
    vecsub(ref(to), ref(from), d);
    return d;
  };
  // The first reference pair gives the main direction. Kind 4 uses it as the second vector and
  // gets its first row from a cross product; the other kinds use it, normalized, as the first row.
  const Vector a = between(0, 1);
  Vector row0, v;
  if (b.kind == 4) {
    veccrossnormal(between(4, 5), a, row0);
    v = a;
  } else {
    vecnormalize(a, row0);
    if (b.kind == 5) {
      veccross(between(2, 3), between(4, 5), v);
    } else {
      v = between(2, 3);
    }
  }
  Vector row1, row2;
  // row1 is at right angles to row0 and v, and row2 to both rows. v therefore only fixes the turn
  // about row0 and need not be perpendicular to it.
  veccrossnormal(row0, v, row1);
  veccross(row0, row1, row2);
  return {{row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z}};
}

// A binding's offsets name a pivot point and a bone matrix of this skeleton.
bool bindingbound(const OriBoneBinding& b, const Skeleton* skeleton) {
  // Also turns away the -1 that skelfrominstance stores for an unknown bone. Matrix offsets step
  // by 36 bytes, so bone 2 is 72.
  return pointoffset(b.pivot, skeleton->points) && b.matrix >= 0 && b.matrix % (kMatrixFloats * 4) == 0 &&
         b.matrix / (kMatrixFloats * 4) < skeleton->bones;
}

}  // namespace

// Rewrites the points in place, so it may run only once over a given set: a second run would
// subtract the pivots again. The result is 1 in every case, even for null arguments or bones that
// were not found.
int32_t skelfrominstance(OriHeader* object, const Skeleton* skeleton, float* points) {
  if (object == nullptr || skeleton == nullptr || points == nullptr) return 1;
  for (int32_t i = 0; i < object->bindingcount; ++i) {
    OriBoneBinding* b = origetbinding(object, i);
    const int32_t bone = skelbonebyname(skeleton, b->bone);
    if (bone < 0 || skeleton->currentpoints == nullptr) {
      // Unbound: skelapply leaves these points alone.
      b->pivot = -1;
      b->matrix = -1;
      monoprint("skelfrominstance: no bone %.8s\n", b->bone);
      continue;
    }
    const SkelBone* sb = skelbone(skeleton, bone);
    b->pivot = sb->pivot;
    b->matrix = bone * kMatrixFloats * 4;
    // Read from currentpoints because the rest array may hold this point only as an offset. A pose
    // written into currentpoints before this call would shift the binding.
    const Vector pivot = pointat(skeleton->currentpoints, sb->pivot);
    const Matrix restframe = matrixof(skelrestmatrix(skeleton, bone));
    // Converts the smooth count of points from firstpoint on; skelapply takes either this count or
    // the plain one from the same start.
    for (int32_t k = 0; k < b->smooth; ++k) {
      const int32_t index = b->firstpoint / kPointBytes + k;
      Vector p = pointat(points, index * kPointBytes);
      vecsub(p, pivot, p);
      // Bones of a lower kind keep the plain offset, the same form that child points have in the
      // rest array.
      if (sb->kind >= 2) {
        // Components along the rest rows: the inverse of the rest rotation,
        // so that the rest pose carries the point back to where it was.
        Matrix inverse;
        transposematrix(restframe, inverse);
        matrixapply(p, inverse, p);
      }
      storepoint(points, index, p);
    }
  }
  return 1;
}

int32_t skelfrominstancea(OriHeader* object, const Skeleton* skeleton) {
  // Tested here as well, since the object's points are looked up before skelfrominstance can check
  // it.
  if (object == nullptr) return 1;
  return skelfrominstance(object, skeleton, origetpoint(object, 0));
}

// Poses the root points first and then works through the bones in file order, writing matrices
// into the skeleton and absolute points into posed. rest must hold pivot-relative child points, as
// skelfromblock leaves them, and angles three values for each rotation bone. No argument is tested
// for null.
void skelupdate(Skeleton* skeleton, const float* rootmatrix, const float* rootposition, const float* rest,
                const float* rootin, const float* angles, float* posed) {
  const Matrix root = matrixof(rootmatrix);
  const Vector position{rootposition[0], rootposition[1], rootposition[2]};
  for (int32_t i = 0; i < skeleton->rootpoints; ++i) {
    Vector p = pointat(rootin, i * kPointBytes);
    matrixapply(p, root, p);
    vecadd(p, position, p);
    storepoint(posed, i, p);
  }
  // Counts rotation bones only, so angles has no gaps: a direction bone between two rotation bones
  // takes no triple, and they read floats 0 to 2 and 3 to 5.
  int32_t triple = 0;
  for (int32_t i = 0; i < skeleton->bones; ++i) {
    const SkelBone* b = skelbone(skeleton, i);
    float* out = skeleton->bonematrices + i * kMatrixFloats;
    if (b->kind == kSkelBoneRotation) {
      const float* a = angles + 3 * triple++;
      Matrix m;
      matrixfromangles(m, a[0], a[1], a[2]);
      // Only the root matrix is combined with the angles. No parent bone's rotation enters, so
      // each bone's angles are relative to the root and not to the bone before it.
      mulmatrix(m, root, m);
      std::memcpy(out, m.m, sizeof m.m);
      // Already placed by a root point or an earlier bone, which skelcheck guarantees; sorting the
      // bones differently would break this.
      const Vector pivot = pointat(posed, b->pivot);
      for (int32_t c = 0; c < b->children; ++c) {
        const int32_t index = b->firstchild / kPointBytes + c;
        Vector p = pointat(rest, index * kPointBytes);
        matrixapply(p, m, p);
        vecadd(p, pivot, p);
        storepoint(posed, index, p);
      }
    } else if (b->kind >= 2) {
      // A direction bone places no points. Its matrix follows from the points as they stand at
      // this turn of the loop, so the order of the bones matters here too.
      const Matrix m = directionmatrix(*b, posed);
      std::memcpy(out, m.m, sizeof m.m);
    }
  }
}

// Reads worldpoints and writes viewpoints, so it can be repeated for each pose without error
// building up. worldpoints must hold the bone-relative points that skelfrominstance makes, and
// instance and its object must not be null.
void skelapply(OriInstance* instance, const Skeleton* skeleton, const float* posed, int32_t smoothing) {
  OriHeader* object = instance->object;
  if (object->bindingcount == 0 || instance->viewpoints == nullptr || skeleton == nullptr) return;
  if (skeleton->bonematrices == nullptr) return;
  for (int32_t i = 0; i < object->bindingcount; ++i) {
    const OriBoneBinding* b = origetbinding(object, i);
    // The view points of an unbound entry keep whatever they held.
    if (!bindingbound(*b, skeleton)) continue;
    const Matrix m = matrixof(skeleton->bonematrices + b->matrix / 4);
    const Vector pivot = pointat(posed, b->pivot);
    const int32_t n = smoothing ? b->smooth : b->plain;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t index = b->firstpoint / kPointBytes + k;
      Vector p = pointat(instance->worldpoints, index * kPointBytes);
      matrixapply(p, m, p);
      vecadd(p, pivot, p);
      storepoint(instance->viewpoints, index, p);
    }
  }
  if (!smoothing) return;
  // Runs on across the levels, because all pairs stand in one list sorted by level: counts of 3,
  // 2, 0, 1 give level 0 pairs 0 to 2, level 1 pairs 3 and 4, and level 3 pair 5.
  int32_t pair = 0;
  for (int32_t level = 0; level < 4; ++level) {
    // The weights add up to one: 8/9 and 1/9 at level 0, 5/9 and 4/9 at level 3.
    const float keep = static_cast<float>(8 - level) / 9.0f;
    const float take = static_cast<float>(level + 1) / 9.0f;
    for (int32_t k = 0; k < object->smoothcounts[level]; ++k, ++pair) {
      const OriSmoothPair* sp = origetsmoothpair(object, pair);
      float* a = instance->viewpoints + sp->a / 4;
      const float* b = instance->viewpoints + sp->b / 4;
      // Only point a moves, and in place, so a later pair that names it blends the already
      // smoothed position; the order of the pairs affects the result.
      for (int32_t c = 0; c < 3; ++c) a[c] = a[c] * keep + b[c] * take;
    }
  }
}
