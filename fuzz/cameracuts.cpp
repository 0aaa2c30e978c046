// Fuzz target of the camera cut files: the input is split at NUL bytes into
// up to 13 files (file n is the n-th piece; missing pieces are missing
// files) and read as the match start reads them. Every index entry and
// record is then read back, and each cut set is played on the cameras for a
// few frames.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "arena/cameras.h"
#include "arena/sceneparts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::array<std::span<const uint8_t>, CCD_FILES> files{};
  size_t start = 0;
  size_t n = 0;
  for (size_t i = 0; i <= size && n < files.size(); ++i) {
    if (i == size || data[i] == 0) {
      files[n++] = std::span(data + start, i - start);
      start = i + 1;
    }
  }
  CAMResetState();
  CCDLoadFrom(files);
  int32_t sum = 0;
  for (int32_t f = 0; f < CCD_FILES; ++f) {
    const CameraCutIndex& e = CCDIndex(f);
    for (int32_t r = e.first; r < e.first + e.count; ++r) {
      uint8_t bytes[32];
      CCDRecordBytes(CCDRecord(r), bytes);
      for (uint8_t b : bytes) sum += b;
    }
  }
  CAMInit();
  for (int32_t f = 0; f < CCD_FILES; ++f) {
    if (CCDRunnerStart(f) == 0) continue;
    for (int32_t frame = 0; frame < 8 && CCDRunnerTick(1 + frame * 97) != 0; ++frame) {
      CAMTick(0, frame);
      float eye[3], pitch, heading, roll, fov;
      CAMGetViewParams(0, eye, &pitch, &heading, &roll, &fov);
    }
  }
  volatile int32_t keep = sum;
  (void)keep;
  CAMResetState();
  return 0;
}
