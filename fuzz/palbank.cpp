// Fuzz target of the palette manager's reading of shape banks: the palette
// shape of a bank (count and first index straight from the file), the
// histograms of its 8-bit shapes, a range build that remaps it, and the
// remaps of a bank registered after the build.
#include <cstdint>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"

namespace {

bool started() {
  static const bool ok = [] {
    if (initmemman(700, 16 << 20, 0) <= 0) return false;
    memdefaultflags = MEM_VMM;
    return true;
  }();
  return ok;
}

uint8_t* copyof(const uint8_t* data, int32_t n) {
  auto* file = static_cast<uint8_t*>(allocblock("fuzz.fsh", n > 0 ? n : 1, MEM_VMM));
  if (file != nullptr && n > 0) std::memcpy(file, data, static_cast<size_t>(n));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  uint8_t* bank = copyof(data, n);
  if (bank == nullptr) return 0;
  if (shapefilevalid(bank, n) == 0) {
    freeblock(bank);
    return 0;
  }
  uint8_t* late = copyof(data, n);
  resetpalette();
  PAInit();
  const int32_t render = PADefineRange("render", 0, 231);
  PADefineRange("marks", 240, 251);
  uint8_t palette[768];
  PAGetShapefilePal(bank, palette);
  PASelectRange(render);
  PAAddBank(bank);
  PASetFlags(PAF_KEEP254);
  PAAddBank(bank);
  PABuildRanges();
  PAUploadMask(1);
  PAClearFlags(PAF_KEEP254);
  if (late != nullptr) {
    PAAddBank(late);
    PASetMask(3);
    PARemapBankToMask(late);
    PAMapBankToRange(1, late, 200);
    freeblock(late);
  }
  PAInit();
  freeinversetable();
  freeblock(bank);
  return 0;
}
