// Fuzz target of the shape-file loader's check and of everything that reads
// a file it accepts: the directory look-ups, the attachment finders, the
// flip, conversion to every type and the blits into windows of every depth.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

namespace {

bool started() {
  // The lambda runs once per process and its result is kept, so after a failed start every later
  // input returns at once.
  static const bool ok = [] {
    if (initmemman(700, 16 << 20, 0) <= 0) return false;
    memdefaultflags = MEM_VMM;
    return initrow() == 1;
  }();
  return ok;
}

void drawall(uint8_t* shape) {
  static const int32_t depths[] = {4, 8, 15, 16, 24, 32};
  for (int32_t depth : depths) {
    WIND* w = createwindowsimple(24, 16, depth, MEM_VMM);
    if (w == nullptr) continue;
    setwindow(w);
    // The three positions push the shape over different edges of the 24 by 16 window: x -3 crosses
    // the left, y -4 the top, and at 20,10 anything wider than 4 or taller than 6 crosses the
    // right or bottom.
    blitshape(shape, -3, 2);
    putshapetrans(shape, 5, -4);
    putshaperemap(shape, 20, 10);
    releasewindow();
    freewindow(w);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  // An empty input still gets a one-byte block, while the check below is told the true length, 0.
  auto* file = static_cast<uint8_t*>(allocblock("fuzz.fsh", n > 0 ? n : 1, MEM_VMM));
  if (file == nullptr) return 0;
  if (size > 0) std::memcpy(file, data, size);
  if (shapefilevalid(file, n) == 0) {
    freeblock(file);
    return 0;
  }
  const int32_t count = numshapes(file);
  for (int32_t i = 0; i < count && i < 64; ++i) {
    uint8_t* shape = getshape(file, static_cast<uint32_t>(i));
    uint32_t tag = 0;
    getshapetag(file, static_cast<uint32_t>(i), &tag);
    char name[5] = {};
    std::memcpy(name, &tag, 4);
    // The look-up takes a C string, so a tag holding a zero byte would be cut short; only tags
    // with four nonzero bytes must be found. With duplicate tags, any match passes.
    if (findshape(file, name) == nullptr && name[0] != 0 && name[1] != 0 && name[2] != 0 && name[3] != 0) std::abort();
    getshapeclut(shape);
    getshapehotspots(shape);
    if (const uint8_t* text = getshapecomment(shape)) (void)std::strlen(reinterpret_cast<const char*>(text));
    uint32_t clut[256];
    uint16_t clut16[256];
    getclutptr(shape, clut);
    getclut16ptr(shape, clut16);
    getclut16aptr(shape, clut);
    // Larger shapes skip conversion, drawing and flip, which bounds the work per input; their
    // look-ups have already run.
    if (shapewidth(shape) > 256 || shapeheight(shape) > 256) continue;
    for (uint8_t target : {SHAPE_4, SHAPE_8, SHAPE_15, SHAPE_16, SHAPE_24, SHAPE_32, SHAPE_16A, SHAPE_15BGR}) {
      if (uint8_t* out = convshp(shape, target, 0, 1)) freeblock(out);
    }
    drawall(shape);
    horizflip(shape);
  }
  freeblock(file);
  return 0;
}
