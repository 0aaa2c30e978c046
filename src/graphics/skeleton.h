// Skeleton files (".4db"): the named points and bones of the player body,
// the pose values the animations drive and the left-right mirror table.
//
// Loading checks every count and offset; the look-ups by name, the counts
// and mirror partners serve the animation loader; posing (skelupdate) and
// skinning (skelfrominstance, skelapply) serve the player models.
//
// The file (little-endian, offsets from its first byte):
//   +0  not read          +4  point count       +8  pose values
//   +12 root point count  +16 bone count
//   +20 point names (8 bytes each)     +24 rest points (3 floats each)
//   +28 bone names (8 bytes each)      +32 bones (48 bytes each)
//   +36 mirror table: per pose triple the int32 index of its partner
//   +40 bone rest matrices (9 floats each)
//   +44, +48 room for run-time addresses (not read)
// Pose values are three per root point and three per rotation bone (kind 1);
// the root points are the first points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/object.h"

#pragma pack(push, 1)
struct SkelFileHeader {
  uint32_t reserved;
  int32_t points;
  int32_t posevalues;
  int32_t rootpoints;
  int32_t bones;
  uint32_t pointnames;
  uint32_t restpoints;
  uint32_t bonenames;
  uint32_t bonetable;
  uint32_t mirror;
  uint32_t restmatrices;
  uint32_t runtimematrices;
  uint32_t runtimepoints;
};

struct SkelBone {
  int32_t pivot;       // byte offset of the pivot point in a point array
  int32_t firstchild;  // byte offset of the first child point
  uint32_t link8;      // not read
  uint32_t link12;     // not read
  uint32_t unused16;
  uint8_t kind;        // 1 rotation bone; 2..5 direction bones
  uint8_t unused21;
  uint8_t children;    // child point count of a rotation bone
  uint8_t unused23;
  int32_t refs[6];     // direction references A..F: byte offsets into a point array
};
#pragma pack(pop)
static_assert(sizeof(SkelFileHeader) == 52);
static_assert(offsetof(SkelFileHeader, posevalues) == 8);
static_assert(offsetof(SkelFileHeader, pointnames) == 20);
static_assert(offsetof(SkelFileHeader, mirror) == 36);
static_assert(offsetof(SkelFileHeader, restmatrices) == 40);
static_assert(offsetof(SkelFileHeader, runtimepoints) == 48);
static_assert(sizeof(SkelBone) == 48);
static_assert(offsetof(SkelBone, kind) == 20);
static_assert(offsetof(SkelBone, children) == 22);
static_assert(offsetof(SkelBone, refs) == 24);

inline constexpr int32_t kSkelNameLength = 8;
inline constexpr int32_t kSkelBoneRotation = 1;

// A loaded skeleton: the checked file image and the block of bone matrices
// and current points ("SKELMTRX": bones x 9 floats, then points x 3 floats,
// the current points starting as a copy of the rest pose). Without bones
// there is no such block.
//
// bonematrices and currentpoints may be pointed at another area of the same
// layout before posing (each player model keeps its own); the skeleton's own
// block stays in matrixblock and is what freeskeleton gives back.
struct Skeleton {
  uint8_t* file = nullptr;
  int32_t filesize = 0;
  int32_t points = 0;
  int32_t posevalues = 0;
  int32_t rootpoints = 0;
  int32_t bones = 0;
  float* bonematrices = nullptr;
  float* currentpoints = nullptr;
  float* matrixblock = nullptr;
};

// Loads the name cut at its first '.' followed by ".4db" (loose or from the
// current archive) with the region's allocation flags, checks it and fixes
// it up: the child points of rotation bones become offsets from their pivot
// in the rest array. Null when the file cannot be read or is refused (counts
// negative or out of proportion, a table outside the file, a bone reference
// or mirror index out of range, a bone whose pivot neither the root points
// nor an earlier rotation bone places).
Skeleton* loadskeleton(const char* name, uint32_t region);
// The same for an image already read into a block, which the skeleton then
// owns (freed at once when the image is refused).
struct MemBlock;
Skeleton* skelfromblock(MemBlock* block, uint32_t region);
void freeskeleton(Skeleton* skeleton);

// Index of the point whose 8-character name matches exactly (case counts),
// or -1.
int32_t skelfindbone(const Skeleton* skeleton, const char* name);
// Index of the bone whose name matches ignoring case over 8 characters, or -1.
int32_t skelbonebyname(const Skeleton* skeleton, const char* name);

// Name of point i (8 characters, not terminated when all 8 are used).
const char* skelpointname(const Skeleton* skeleton, int32_t point);
const char* skelbonename(const Skeleton* skeleton, int32_t bone);
const SkelBone* skelbone(const Skeleton* skeleton, int32_t bone);
// The rest point i as stored after the fix-up (x, y, z).
const float* skelrestpoint(const Skeleton* skeleton, int32_t point);
// The rest matrix of a bone (9 floats, rows first).
const float* skelrestmatrix(const Skeleton* skeleton, int32_t bone);
// Number of pose triples (pose values / 3) and the mirror partner of one.
int32_t skelposetriples(const Skeleton* skeleton);
int32_t skelmirror(const Skeleton* skeleton, int32_t triple);

// Checks a skeleton image as stored; empty when good, else the reason.
// loadskeleton refuses what this refuses.
const char* skelcheck(const uint8_t* image, int32_t size);

// ---- posing and skinning -------------------------------------------------------
//
// Matrices are 3 x 3 floats, rows first; a point p is carried by a matrix M
// as the row vector p x M (matrixapply).

// Binds the object's bone bindings to the skeleton's bones by name: each
// binding gets its bone's pivot offset and matrix offset, and its smoothing
// count of points in `points` (an array of the object's base points) become
// relative to the skeleton's current pivot point; for direction bones (kind
// 2 and up) they are also expressed in the bone's rest frame (components
// along its rest matrix rows), so that the rest pose puts them back where
// they were. A binding whose bone the skeleton lacks is skipped (its points
// stay as they are and skelapply leaves them alone), with a line on the debug
// output. Returns 1.
int32_t skelfrominstance(OriHeader* object, const Skeleton* skeleton, float* points);
// The same on the object's own points; done once after loading the body.
int32_t skelfrominstancea(OriHeader* object, const Skeleton* skeleton);

// Poses the skeleton into `posed` (points x 3 floats) and its bone matrices:
// the root points of `rootin` rotated by `rootmatrix` plus `rootposition`;
// then each bone in file order: a rotation bone's matrix is the next angle
// triple of `angles` (1024 units a turn, matrixfromangles) times the root
// matrix and carries its child points' offsets of `rest` (the fixed-up rest
// array, skelrestpoint(skeleton, 0)) from the posed pivot; a direction bone's
// matrix is built from the posed points it refers to and moves no point.
// A kind-0 bone neither moves points nor changes its matrix.
void skelupdate(Skeleton* skeleton, const float* rootmatrix, const float* rootposition, const float* rest,
                const float* rootin, const float* angles, float* posed);

// Skins the instance: for each bound binding the plain count (smoothing 0)
// or the smoothing count (non-zero) of world points is carried by the bone's
// matrix, the posed pivot added, into the same points of the view-point
// array; with smoothing the pairs of levels 0 to 3 are then blended in the
// view points. Nothing without bindings or view points; a binding whose
// offsets name no pivot or matrix of this skeleton is skipped.
void skelapply(OriInstance* instance, const Skeleton* skeleton, const float* posed, int32_t smoothing);
