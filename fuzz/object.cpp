// Fuzz target of the object-file check and of everything that reads a file
// it accepts: the fix-up, instances of every array layout, face lists of
// every part, the look-ups, morphs, the transform, projection and sort, and
// the face lists handed to the drawing paths.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/object.h"
#include "graphics/view.h"

namespace {

// Drawing services that check every face they are handed against the
// object being drawn: the software list is a stand-in, the hardware list is
// the real one (built and projected from the accepted file), and the
// drawing entries check instead of drawing.
const OriHeader* drawn = nullptr;
int listtoken = 0;
void checkface(int32_t face) {
  if (face < 0 || face >= drawn->facecount) std::abort();
}
void checkrun(OriInstance*, int32_t first, int32_t count) {
  if (count <= 0) return;
  checkface(first);
  checkface(first + count - 1);
}
void installcheckinghooks() {
  oriprimhooks.buildprimlist = [](OriInstance*) -> void* { return &listtoken; };
  oriprimhooks.freeprimlist = [](void*) {};
  oriprimhooks.hwdrawprims = checkrun;
  oriprimhooks.drawswprims = checkrun;
  oriprimhooks.hwbeginbatch = [](OriInstance*, int32_t face, int32_t) { checkface(face); };
  oriprimhooks.hwaddprim = [](OriInstance*, int32_t face) { checkface(face); };
  oriprimhooks.drawface = [](int32_t face) -> int32_t {
    checkface(face);
    return 1;
  };
}

bool started() {
  static const bool ok = [] {
    if (initmemman(700, 16 << 20, 0) <= 0) return false;
    memdefaultflags = MEM_VMM;
    setviewfov(0.7f, 640, 480);
    installcheckinghooks();
    return true;
  }();
  return ok;
}

void useinstance(OriHeader* object, uint32_t options) {
  OriInstance* inst = orinewinstance(object, MEM_VMM, options);
  if (inst == nullptr) return;
  for (int32_t part = -1; part < object->partcount && part < 16; ++part) orisetfacelist(inst, part);
  orisetfacelist(inst, -1);
  for (int32_t m = 0; m < object->morphcount && m < 8; ++m) {
    oriaddmorph(inst, m, 0.5f);
    orisetmorph(inst, m, 1.0f);
    orisetmorph(inst, m, 0.0f);
  }
  for (int32_t m = 0; m < object->materialcount && m < 8; ++m) orisetmaterialcolour(inst, m, 0x123456);
  oriscalepoints(inst, 2.0f);
  instancetransform(inst);
  instanceproject(inst);
  orisortallfaces(inst);
  drawinstance(inst);
  drawinstanceprims(inst);
  drawinstancemirrored(inst);
  for (int32_t part = -1; part <= object->partcount && part < 16; ++part) drawinstancepart(inst, part);
  int32_t count = 0, first = 0;
  const int32_t* list = nullptr;
  for (int32_t p = 0; p < object->partcount && p < 16; ++p) {
    origetpartpoints(object, p, &count, &list);
    origetpartrange(object, p, &count, &first);
  }
  orifindnamedvalue(inst, "a");
  orilocatemorph(inst, "a");
  orifreeinstance(inst);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  if (*oricheck(data, n) != 0) return 0;
  auto* block = static_cast<uint8_t*>(allocblock("fuzz.ori", n, MEM_VMM));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  auto* object = reinterpret_cast<OriHeader*>(block);
  orifixup(object);
  // As oriload: an image whose conversion rewrote its own tables is refused.
  if (*oricheck(block, n) != 0) {
    freeblock(block);
    return 0;
  }
  for (int32_t f = 0; f < object->facecount; ++f) {
    const OriFace* face = origetface(object, f);
    const int32_t* v = orifacevertices(object, face);
    for (int32_t k = 0; k < facevertexcount(face->flags); ++k) {
      if (v[k] < 0 || v[k] >= object->basepoints) std::abort();
    }
    if (facehasuvs(face->flags)) {
      const int32_t* uv = orifaceuvs(object, face);
      for (int32_t k = 0; k < facevertexcount(face->flags); ++k) (void)origetuv(object, uv[k])[1];
    }
  }
  (void)oritexturename(object);
  orifindmaterial(object, "a");
  orifindpart(object, "a");
  orifindnamedpoint(object, "a");
  drawn = object;
  useinstance(object, 0x08);
  useinstance(object, 0x48);
  useinstance(object, 0x8F);
  useinstance(object, 0x0200 | 0x0400 | 0x0800);
  useinstance(object, 0x2001);
  freeblock(block);
  return 0;
}
