// Fuzz target of the skeleton loader and of everything that reads a
// skeleton it accepts: the fix-up, posing with the rest pose as root input,
// and binding and skinning a small object with one binding per bone (up to
// four), with and without smoothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "graphics/object.h"
#include "graphics/skeleton.h"

namespace {

bool started() {
  static const bool ok = [] {
    if (initmemman(700, 16 << 20, 0) <= 0) return false;
    memdefaultflags = MEM_VMM;
    return true;
  }();
  return ok;
}

void put32(std::vector<uint8_t>& out, size_t at, int32_t v) { std::memcpy(out.data() + at, &v, 4); }

// An object of `points` points (a line along x), one binding per bone named
// as the skeleton names it, each over the first points, and one smoothing
// pair per level.
OriHeader* bodyfor(const Skeleton* s, int32_t points) {
  const int32_t bindings = std::min(s->bones, 4);
  const size_t pointsat = 128;
  const size_t bindingsat = pointsat + 12 * static_cast<size_t>(points);
  const size_t pairsat = bindingsat + 28 * static_cast<size_t>(bindings);
  std::vector<uint8_t> image(pairsat + 4 * 8, 0);
  put32(image, 20, points);
  put32(image, 24, points);
  put32(image, 28, static_cast<int32_t>(pointsat));
  for (int32_t i = 0; i < points; ++i) put32(image, pointsat + 12 * static_cast<size_t>(i), 10 * i);
  put32(image, 88, bindings);
  put32(image, 92, static_cast<int32_t>(bindingsat));
  for (int32_t b = 0; b < bindings; ++b) {
    const size_t at = bindingsat + 28 * static_cast<size_t>(b);
    std::memcpy(image.data() + at, skelbonename(s, b), 8);
    put32(image, at + 8, points / 2);
    put32(image, at + 12, points);
  }
  for (int32_t level = 0; level < 4; ++level) {
    image[108 + static_cast<size_t>(level)] = 1;
    put32(image, pairsat + 8 * static_cast<size_t>(level), 12 * (level % points));
    put32(image, pairsat + 8 * static_cast<size_t>(level) + 4, 12 * (points - 1));
  }
  put32(image, 112, static_cast<int32_t>(pairsat));
  if (*oricheck(image.data(), static_cast<int32_t>(image.size())) != 0) return nullptr;
  auto* block = static_cast<uint8_t*>(allocblock("body.ori", static_cast<int32_t>(image.size()), MEM_VMM));
  if (block == nullptr) return nullptr;
  std::memcpy(block, image.data(), image.size());
  auto* object = reinterpret_cast<OriHeader*>(block);
  orifixup(object);
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  MemBlock* block = allocblocknode("fuzz.4db", std::max(n, 1), MEM_VMM);
  if (block == nullptr) return 0;
  if (size > 0) std::memcpy(blockaddress(block), data, size);
  Skeleton* s = skelfromblock(block, MEM_VMM);
  if (s == nullptr) return 0;
  for (int32_t i = 0; i < s->points; ++i) (void)skelfindbone(s, skelpointname(s, i));
  for (int32_t t = 0; t < skelposetriples(s); ++t) (void)skelmirror(s, t);

  const auto points = static_cast<size_t>(s->points);
  std::vector<float> rootin(3 * points, 0.0f), posed(3 * points, 0.0f);
  for (size_t i = 0; i < 3 * points; ++i) rootin[i] = skelrestpoint(s, 0)[i];
  std::vector<float> angles(static_cast<size_t>(3 * std::max(skelposetriples(s), 1)), 64.0f);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float zero[3] = {};
  skelupdate(s, identity, zero, skelrestpoint(s, 0), rootin.data(), angles.data(), posed.data());

  if (OriHeader* body = bodyfor(s, 6)) {
    skelfrominstancea(body, s);
    if (OriInstance* inst = orinewinstance(body, MEM_VMM, 0x0001)) {
      skelapply(inst, s, posed.data(), 0);
      skelapply(inst, s, posed.data(), 1);
      orifreeinstance(inst);
    }
    freeblock(body);
  }
  freeskeleton(s);
  return 0;
}
