#include "graphics/skeleton.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "cmn/memory.h"
#include "cmn/wholefile.h"

namespace {

// Far more than any body needs; keeps every table size well inside 32 bits.
constexpr int32_t kSkelMaxPoints = 4096;
constexpr int32_t kSkelMaxBones = 4096;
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

bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// A byte offset naming a point of an array of points.
bool pointoffset(int32_t offset, int32_t points) {
  return offset >= 0 && offset % kPointBytes == 0 && offset / kPointBytes < points;
}

bool namesmatch(const char* stored, const char* name, bool ignorecase) {
  for (int k = 0; k < kSkelNameLength; ++k) {
    const unsigned char a = static_cast<unsigned char>(stored[k]);
    const unsigned char b = static_cast<unsigned char>(name[k]);
    if (ignorecase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    if (b == 0) return true;
  }
  return true;
}

float* floatsat(uint8_t* image, uint32_t offset) { return reinterpret_cast<float*>(image + offset); }

}  // namespace

const char* skelcheck(const uint8_t* image, int32_t size) {
  if (!image || size < static_cast<int32_t>(sizeof(SkelFileHeader))) return "shorter than the header";
  const SkelFileHeader h = header(image);
  const uint64_t n = static_cast<uint64_t>(size);
  if (h.points < 1 || h.points > kSkelMaxPoints) return "point count out of range";
  if (h.bones < 0 || h.bones > kSkelMaxBones) return "bone count out of range";
  if (h.rootpoints < 0 || h.rootpoints > h.points) return "root point count out of range";
  if (!inside(h.pointnames, 8ull * h.points, n)) return "point names outside the file";
  if (!inside(h.restpoints, 12ull * h.points, n)) return "rest points outside the file";
  if (h.bonetable % 4 != 0 || h.restpoints % 4 != 0 || h.mirror % 4 != 0 || h.restmatrices % 4 != 0) {
    return "a table is not aligned";
  }
  if (h.bones > 0) {
    if (!inside(h.bonenames, 8ull * h.bones, n)) return "bone names outside the file";
    if (!inside(h.bonetable, 48ull * h.bones, n)) return "bones outside the file";
    if (!inside(h.restmatrices, 36ull * h.bones, n)) return "bone matrices outside the file";
  }
  int32_t rotationbones = 0;
  for (int32_t i = 0; i < h.bones; ++i) {
    const SkelBone b = boneat(image, h, i);
    if (b.kind > 5) return "unknown bone kind";
    if (b.kind <= kSkelBoneRotation) {
      rotationbones += b.kind == kSkelBoneRotation;
      if (!pointoffset(b.pivot, h.points)) return "bone pivot out of range";
      if (b.children > 0 && (!pointoffset(b.firstchild, h.points) ||
                             b.firstchild / kPointBytes + b.children > h.points)) {
        return "bone children out of range";
      }
    } else {
      for (int32_t r : b.refs) {
        if (!pointoffset(r, h.points)) return "bone reference out of range";
      }
    }
  }
  if (h.posevalues != 3 * (h.rootpoints + rotationbones)) return "pose values do not match the points and bones";
  const int32_t triples = h.posevalues / 3;
  if (!inside(h.mirror, 4ull * triples, n)) return "mirror table outside the file";
  for (int32_t t = 0; t < triples; ++t) {
    int32_t partner;
    std::memcpy(&partner, image + h.mirror + 4ull * t, 4);
    if (partner < 0 || partner >= triples) return "mirror partner out of range";
  }
  return "";
}

Skeleton* loadskeleton(const char* name, uint32_t region) {
  if (!name || !*name) return nullptr;
  std::string path = name;
  if (const size_t dot = path.find('.'); dot != std::string::npos) path.erase(dot);
  path += ".4db";
  MemBlock* block = loadfilepackblock0(path.c_str(), region);
  if (!block) return nullptr;
  auto* image = static_cast<uint8_t*>(blockaddress(block));
  const int32_t size = blocknodesize(block);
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
  auto* s = new (record) Skeleton{};
  s->file = image;
  s->filesize = size;
  s->points = h.points;
  s->posevalues = h.posevalues;
  s->rootpoints = h.rootpoints;
  s->bones = h.bones;
  if (h.bones > 0) {
    const int32_t bytes = h.bones * kMatrixFloats * 4 + h.points * kPointBytes;
    auto* matrices = static_cast<float*>(allocblock("SKELMTRX", bytes, region));
    if (!matrices) {
      freeblock(record);
      freeblocknode(block);
      return nullptr;
    }
    s->bonematrices = matrices;
    s->currentpoints = matrices + h.bones * kMatrixFloats;
    std::memcpy(s->currentpoints, image + h.restpoints, static_cast<size_t>(h.points) * kPointBytes);
    // Child points of rotation bones are kept as offsets from their pivot in
    // the rest array; the current points keep the absolute rest pose.
    float* rest = floatsat(image, h.restpoints);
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
  if (skeleton->bonematrices) freeblock(skeleton->bonematrices);
  uint8_t* file = skeleton->file;
  skeleton->~Skeleton();
  freeblock(skeleton);
  if (file) freeblock(file);
}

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

const char* skelpointname(const Skeleton* skeleton, int32_t point) {
  return reinterpret_cast<const char*>(skeleton->file + header(skeleton->file).pointnames + 8 * point);
}

const char* skelbonename(const Skeleton* skeleton, int32_t bone) {
  return reinterpret_cast<const char*>(skeleton->file + header(skeleton->file).bonenames + 8 * bone);
}

const SkelBone* skelbone(const Skeleton* skeleton, int32_t bone) {
  return reinterpret_cast<const SkelBone*>(skeleton->file + header(skeleton->file).bonetable) + bone;
}

const float* skelrestpoint(const Skeleton* skeleton, int32_t point) {
  return reinterpret_cast<const float*>(skeleton->file + header(skeleton->file).restpoints) + 3 * point;
}

int32_t skelposetriples(const Skeleton* skeleton) { return skeleton ? skeleton->posevalues / 3 : 0; }

int32_t skelmirror(const Skeleton* skeleton, int32_t triple) {
  int32_t partner;
  std::memcpy(&partner, skeleton->file + header(skeleton->file).mirror + 4 * triple, 4);
  return partner;
}
